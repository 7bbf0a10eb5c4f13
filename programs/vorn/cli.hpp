#pragma once
// What every command of the `vorn` tool shares: how a command is registered, how its result
// is written (text or JSON), how an input error is reported, and the readers of each text
// form. Secrets are read only through `secret_source`, never from the command line.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <vorn/core/hash.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>

namespace vorn_cli {

using json = nlohmann::ordered_json;

/// Exit statuses: success or a check that holds, a check that does not, bad usage or input.
enum status : int { status_ok = 0, status_false = 1, status_bad = 2 };

/// Bad usage or input: names the input and says what is wrong with it. The text must never
/// hold a secret or the committed value.
class input_error : public std::runtime_error {
 public:
  input_error(std::string input, const std::string& why)
      : std::runtime_error(why), _input(std::move(input)) {}
  const std::string& input() const { return _input; }

 private:
  std::string _input;
};

/// The text of a library exception for an error line: its first message, rendered.
std::string library_message(const std::exception& e);

/// Secrets for one run, read from standard input or a file, one per line. Blank lines are
/// skipped; lines past those a command needs are ignored, so that the output of `key new`
/// is itself a key file. The buffer is wiped when the source goes away.
class secret_source {
 public:
  /// Reads from `path`, or from standard input when it is empty. Nothing is read until the
  /// first call of `next`.
  explicit secret_source(std::string path);
  ~secret_source();
  secret_source(const secret_source&) = delete;
  secret_source& operator=(const secret_source&) = delete;

  /// A secret of 32 bytes written as 64 hex digits. `what` names it in prompts and errors.
  /// Throws input_error when no line is left or the line is not 64 hex digits.
  struct secret32 {
    vorn::sha256 value;
    std::string where;  ///< "standard input line 2" and the like, for error messages
    ~secret32();
  };
  secret32 next(const std::string& what);
  /// True when another secret line follows (on a terminal: until an empty line).
  bool more(const std::string& what);

  /// Whether `text` holds any line read so far (case-insensitively), for scrubbing messages.
  bool mentions_secret(std::string_view text) const;
  /// True when the secrets come from standard input, which then holds nothing else.
  bool uses_stdin() const { return _path.empty(); }

 private:
  void load();
  std::string where(size_t line) const;

  std::string _path;
  bool _loaded = false;
  bool _tty = false;
  std::string _buffer;                            // all secret text read, wiped on destruction
  std::vector<std::pair<size_t, size_t>> _lines;  // offset and length of each non-blank line
  std::vector<size_t> _line_numbers;
  size_t _next = 0;
};

/// The state of one run: the output mode, the command being run and its secret source.
class context {
 public:
  bool json_output = false;
  std::string command;  ///< "proof sign" and the like

  /// The secret source of this run, made on first use from `--secret-file` (empty or "-":
  /// standard input).
  secret_source& secrets(const std::string& path);
  /// Registers text that error messages must not repeat (the committed value).
  void sensitive(std::string text) { _sensitive.push_back(std::move(text)); }
  /// `message`, or a neutral text when it mentions a secret or a sensitive value.
  std::string scrub(const std::string& message) const;

  /// Writes `j` as one JSON object, or `text` (each line ended by a newline).
  void emit(const json& j, const std::string& text) const;

 private:
  std::unique_ptr<secret_source> _secrets;
  std::vector<std::string> _sensitive;
};

/// Adds a command that runs `run` when it is chosen; `run` returns the exit status. The
/// command gets `--json`.
CLI::App* add_command(CLI::App& parent, context& ctx, const std::string& name,
                      const std::string& description, std::function<int()> run);
/// Sets the text under a command's help, wrapped to the width of the option list.
void set_footer(CLI::App* app, const std::string& text);
/// The function registered for `app`, or null when `app` is a group of commands.
const std::function<int()>* command_action(const CLI::App* app);

enum class curve { k1, r1 };
/// Adds `--curve k1|r1` (default k1).
void add_curve_option(CLI::App* app, std::string& value);
curve parse_curve(const std::string& value);
const char* curve_name(curve c);
/// Adds `--secret-file PATH`.
void add_secret_file_option(CLI::App* app, std::string& path);
/// True when the `--secret-file` value leaves the secrets on standard input.
inline bool secrets_on_stdin(const std::string& path) { return path.empty() || path == "-"; }

// Readers of the text forms. Each throws input_error naming `input`.

/// Hex text (upper or lower case) as bytes.
std::vector<char> parse_hex(const std::string& input, const std::string& text);
/// 64 hex digits (a digest or an offset).
vorn::sha256 parse_digest(const std::string& input, const std::string& text);
/// A decimal number from 0 to 2^64 - 1. Errors never repeat the text, which may be the
/// committed value.
uint64_t parse_u64(const std::string& input, const std::string& text);
int64_t parse_i64(const std::string& input, const std::string& text);
/// 66 hex digits of a commitment whose X is a point of the curve.
vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text);
/// A K1 public key text that is a point of secp256k1.
vorn::ecc::public_key parse_k1_public(const std::string& input, const std::string& text);
/// An R1 public key text that is a point of P-256.
vorn::crypto::r1::public_key parse_r1_public(const std::string& input, const std::string& text);

/// The private key of a secret line, checked to be in [1, n) for its curve.
vorn::ecc::private_key k1_private(const secret_source::secret32& s);
vorn::crypto::r1::private_key r1_private(const secret_source::secret32& s);
/// A blinding factor, checked to be below the secp256k1 order.
void check_blind(const secret_source::secret32& s);

/// Feeds the bytes of a file, or of standard input for "-", to `sink` in chunks. Throws
/// input_error naming `input` when the file cannot be read.
void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink);
/// The bytes of a file, or of standard input for "-".
std::string read_file(const std::string& input, const std::string& path);
/// The SHA-256 of a file's bytes (standard input for "-").
vorn::sha256 sha256_of_file(const std::string& input, const std::string& path);

std::string to_hex(const void* data, size_t size);
template <typename T, size_t N>
std::string to_hex(const vorn::array<T, N>& a) {
  return to_hex(a.data, sizeof(a.data));
}
/// The text form of a private key: its variant form, the secret as 64 hex digits.
std::string private_text(const vorn::ecc::private_key& k);
std::string private_text(const vorn::crypto::r1::private_key& k);

// Command groups.
void add_key_commands(CLI::App& app, context& ctx);
void add_commitment_commands(CLI::App& app, context& ctx);
void add_format_commands(CLI::App& app, context& ctx);

}  // namespace vorn_cli
