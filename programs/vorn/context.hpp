#pragma once
// The state of one run of the `vorn` tool: the output mode, the command being run, its
// secret source, and the writers of its results and of its error line.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "errors.hpp"
#include "secrets.hpp"

namespace vorn_cli {

using json = nlohmann::ordered_json;

/// `j` as one line of JSON text, with a newline. Bytes that are not UTF-8 (from a file
/// name) are replaced, never thrown on.
std::string json_line(const json& j);

/// One field of a result: its name, its text, and whether it is secret.
struct field {
  const char* name;
  std::string_view value;
  bool secret = false;
};

class context {
 public:
  bool json_output = false;
  std::string command;  ///< "proof sign" and the like

  /// The secret source of this run, made on first use from `--secret-file` (empty or "-":
  /// standard input).
  secret_source& secrets(const std::string& path);
  /// True when the secrets come from standard input, which then carries nothing else.
  static bool secrets_on_stdin(const std::string& path) { return path.empty() || path == "-"; }

  /// Writes `j` as one JSON object, or `text`, to standard output. Throws input_error when
  /// the write fails.
  void emit(const json& j, std::string_view text) const;
  /// Writes a result that may hold a secret: under --json the object of `fields` (strings),
  /// else the concatenated `text`, to standard output or, when `out` names a file, `text` to
  /// that file (mode 600 when `holds_secret`, see write_output) and, under --json, the
  /// fields that are not secret and "out" to standard output. What holds a secret is built
  /// in one secret buffer, written and wiped.
  void emit_result(std::initializer_list<field> fields,
                   std::initializer_list<std::string_view> text, const std::string& out = "",
                   bool force = false, bool holds_secret = false) const;
  /// Writes one error line (or one JSON object) on standard error, naming `input` and saying
  /// `why`, with control bytes escaped and never a secret; returns `exit`.
  int fail(int exit, const std::string& input, const std::string& why) const;

 private:
  std::unique_ptr<secret_source> _secrets;
};

}  // namespace vorn_cli
