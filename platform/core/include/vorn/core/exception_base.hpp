#pragma once
// vorn::exception: the root of the library's exception family. It carries a code, a
// short name, a description and the ordered log of messages added while it travelled.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <vorn/core/log.hpp>

namespace vorn {

/// The root of every error the library raises. Copies share nothing: each copy owns its
/// own list of messages.
class exception : public std::exception {
 public:
  /// The code of this class: 0.
  static constexpr int64_t code_value = 0;

  /// An exception with one message. Code 0, name "exception" and description
  /// "unspecified" are those of a plain throw of this class.
  explicit exception(log_message&& message, int64_t code = 0, const std::string& name = "exception",
                     const std::string& description = "unspecified");
  /// An exception without messages.
  explicit exception(int64_t code = 0, const std::string& name = "exception",
                     const std::string& description = "unspecified");
  /// A copy with its own copy of the log. Throws std::bad_alloc.
  exception(const exception& o);
  /// Takes the log over. `o` is left empty: code 0, empty name and description, no messages
  /// (append_log starts it again as a plain exception).
  exception(exception&& o) noexcept;
  /// Replaces this exception by a copy of `o`. Throws std::bad_alloc, leaving this unchanged.
  exception& operator=(const exception& o);
  /// Takes `o`'s log over, as the move constructor does.
  exception& operator=(exception&& o) noexcept;
  ~exception() override;

  /// The description given at construction.
  const char* what() const noexcept override;
  /// Throws a copy of this object as the most derived class whose code matches `code()`;
  /// here, as vorn::exception. Never returns.
  [[noreturn]] virtual void dynamic_rethrow_exception() const;
  /// A heap copy of this object as its own class.
  [[nodiscard]] virtual std::shared_ptr<exception> dynamic_copy_exception() const;

  /// The code given at construction.
  int64_t code() const;
  /// The short name given at construction ("exception", "assert_exception", ...).
  const std::string& name() const;
  /// Appends a copy of `message` at the end of the log.
  void append_log(log_message message);
  /// The messages in the order they were added; the first is the constructor's.
  const std::vector<log_message>& get_log() const;

  /// "name (code)\n", the description on a line, then each message, rendered, on a line of
  /// its own.
  [[nodiscard]] std::string to_string() const;
  /// Each message with its level, file, line and method, then its rendered text and its
  /// arguments, one message per paragraph.
  [[nodiscard]] std::string to_detail_string() const;

 private:
  struct impl;
  std::unique_ptr<impl> my;
};

/// A foreign exception of no known kind, wrapped with the context it travelled through.
/// Keeps the original in `get_inner_exception()`.
class unhandled_exception : public exception {
 public:
  /// The code of this class: 1.
  static constexpr int64_t code_value = 1;

  /// An exception with code 1, name "unhandled_exception" and one message, keeping `inner`, the
  /// foreign exception in flight.
  unhandled_exception(log_message&& message, std::exception_ptr inner);
  /// A copy that shares the foreign exception.
  unhandled_exception(const unhandled_exception& o) = default;
  ~unhandled_exception() override;

  [[noreturn]] void dynamic_rethrow_exception() const override;
  std::shared_ptr<exception> dynamic_copy_exception() const override;

  /// The foreign exception this one wraps.
  std::exception_ptr get_inner_exception() const { return _inner; }

 private:
  std::exception_ptr _inner;
};

/// When true, each failed assertion first calls `record_assert_trip`. Read without
/// synchronisation: set it before threads start.
extern bool enable_record_assert_trip;

/// Records a failed assertion (file, line, the condition's text) and returns. The default
/// recorder writes one line to standard error.
void record_assert_trip(const char* file, uint32_t line, const char* expression);

/// A recorder of failed assertions: the file, the line and the condition's text.
using assert_trip_recorder = void (*)(const char* file, uint32_t line, const char* expression);
/// Replaces the recorder called by `record_assert_trip`; returns the previous one.
/// Null restores the default.
assert_trip_recorder set_assert_trip_recorder(assert_trip_recorder recorder);

}  // namespace vorn
