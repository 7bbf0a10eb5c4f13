#pragma once
// The exit statuses of the `vorn` tool and the errors that carry them to main().
#include <stdexcept>
#include <string>

namespace vorn_cli {

/// Exit statuses: success; a check of well-formed input that fails; input that cannot be
/// what it claims to be (and usage errors, and a failed write); an internal error.
enum status : int { status_ok = 0, status_false = 1, status_bad = 2, status_internal = 3 };

/// A run that ends with an error line: names the input at fault (an option, an argument,
/// "standard input line 2") and says what is wrong with it. The text must never hold a
/// secret or the committed value. Exit status 2 unless made by check_failed.
class input_error : public std::runtime_error {
 public:
  input_error(std::string input, const std::string& why, status exit = status_bad)
      : std::runtime_error(why), _input(std::move(input)), _exit(exit) {}
  /// The input at fault; empty when the error concerns none (a write to standard output).
  const std::string& input() const noexcept { return _input; }
  /// The exit status the run ends with.
  status exit_status() const noexcept { return _exit; }

 private:
  std::string _input;
  status _exit;
};

/// Well-formed input whose check fails (a signature that recovers no key, a nonce that does
/// not open a proof): an error line, and exit status 1.
inline input_error check_failed(std::string input, const std::string& why) {
  return input_error(std::move(input), why, status_false);
}

}  // namespace vorn_cli
