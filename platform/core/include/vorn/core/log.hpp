#pragma once
// Log levels, contexts and messages: where an error was raised and what it says.
#include <cstdint>
#include <string>

#include <vorn/core/variant.hpp>

namespace vorn {

/// A severity. Raised errors use `error` (4), context added on the way out `warn` (3),
/// and the one capture that formats its values into its message `debug` (1).
class log_level {
 public:
  /// The levels, from the least severe.
  enum values { all = 0, debug = 1, info = 2, warn = 3, error = 4, off = 5 };
  /// The level `v`; `off` by default.
  constexpr log_level(values v = off) : _value(v) {}
  /// The level's number (0 to 5).
  constexpr int value() const { return _value; }
  /// The level's number, as value().
  constexpr operator int() const { return _value; }
  /// The level's name ("debug", "warn", "error", ...).
  const char* name() const;

 private:
  int _value;
};

/// Where a message was raised: level, source file, line and unqualified method name.
class log_context {
 public:
  /// A context; null texts are kept as empty ones. Throws std::bad_alloc.
  log_context(log_level level, const char* file, uint64_t line, const char* method);

  /// The message's severity.
  log_level level() const { return _level; }
  /// The path of the source file that raised it, from the source root.
  const std::string& file() const { return _file; }
  /// Its line in that file.
  uint64_t line() const { return _line; }
  /// The unqualified name of the function that raised it.
  const std::string& method() const { return _method; }

 private:
  log_level _level;
  std::string _file;
  uint64_t _line;
  std::string _method;
};

/// A message: a context, a format with `${name}` placeholders and the arguments that
/// fill them. The format is kept as given; placeholders are filled only by `get_message`.
class log_message {
 public:
  /// A message; nothing is formatted yet.
  log_message(log_context context, std::string format, variant_object args = {});

  /// Where it was raised.
  const log_context& get_context() const { return _context; }
  /// The format as given, placeholders unfilled.
  const std::string& get_format() const { return _format; }
  /// The arguments, in the order given.
  const variant_object& get_data() const { return _args; }

  /// The format with every `${name}` replaced by the text of the argument of that name.
  /// A placeholder without an argument stays as written. Never throws but for allocation.
  [[nodiscard]] std::string get_message() const;

 private:
  log_context _context;
  std::string _format;
  variant_object _args;
};

}  // namespace vorn

/// The context of the line that expands it, at level LEVEL (an enumerator of log_level).
#define VORN_LOG_CONTEXT(LEVEL) \
  ::vorn::log_context(::vorn::log_level::LEVEL, __FILE__, __LINE__, __func__)
