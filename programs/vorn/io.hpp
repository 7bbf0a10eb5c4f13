#pragma once
// Every read and write of the `vorn` tool: files and standard input read in chunks with a
// cap, standard output written with every result checked, and --out files written beside
// their target and renamed into place, so that a failed write leaves no file behind and a
// link is replaced, never followed.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <vorn/core/secret.hpp>

namespace vorn_cli {

/// What an input over the cap is told.
inline constexpr const char* too_large_text = "larger than 1 MiB, the most the tool reads";

/// Opens `path` for reading ("-": standard input). Throws input_error naming `input`.
int open_for_reading(const std::string& input, const std::string& path);
/// Warns on standard error when `fd` is a regular file that others can read.
void warn_if_readable_by_others(int fd, const std::string& input, const std::string& path);

/// Reads `fd` to its end, handing each chunk to `sink`, and closes it unless it is standard
/// input, on every way out. The chunk buffer is wiped, since it may hold a secret. Throws
/// input_error naming `input` when a read fails.
void read_fd(int fd, const std::string& input,
             const std::function<void(const char*, size_t)>& sink);
/// Appends the whole of the file `path` ('-': standard input) to `into`, which never grows,
/// after warning when others can read the file. Throws input_error naming `input` when it
/// cannot be opened, and naming `source` when it holds more than `into` can (too_large_text)
/// or a read fails.
void read_secret_file(const std::string& input, const std::string& path, const std::string& source,
                      vorn::secret_buffer& into);
/// read_fd of the file `path`, or of standard input for "-".
void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink);
/// The bytes of a file, or of standard input for "-", at most `limit` of them; more is
/// refused with `too_large` (default: too_large_text).
std::string read_file(const std::string& input, const std::string& path, size_t limit,
                      const std::string& too_large = too_large_text);

/// Writes all of `data` to `fd`, again after an interruption and when it would block;
/// returns the errno of the first failure, or 0.
int write_fd(int fd, std::string_view data);

/// True when `path` names standard output: "" or "-".
inline bool is_stdout(const std::string& path) { return path.empty() || path == "-"; }

/// Writes all of `data` to standard output. Throws input_error "cannot write standard
/// output: <reason>" (exit 2) when a write fails.
void write_stdout(std::string_view data);
/// Closes standard output at the end of a run, which reports a write the system deferred.
/// Throws as write_stdout.
void close_stdout();

/// Refuses, before any work, an --out file that exists when `force` is not given, and a
/// directory. Throws input_error naming `input`.
void check_output(const std::string& input, const std::string& path, bool force);
/// Writes `data` to the file `path`, or to standard output (see is_stdout). A file is written
/// in full beside its target, with mode 600 when it `holds_secret` and 644 under the umask
/// otherwise, synced, and then renamed onto `path`: with `force` over what is there (a link
/// is replaced, not followed), without it only when nothing is. A device or a pipe is
/// written to directly. A secret on a standard output that is a file others can read draws
/// a warning. Throws input_error naming `input` and the file on any failure, and then leaves
/// no new file behind.
void write_output(const std::string& input, const std::string& path, std::string_view data,
                  bool holds_secret, bool force);

}  // namespace vorn_cli
