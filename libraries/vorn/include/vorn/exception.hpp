#pragma once
// The exception family and the four shapes in which errors are raised, tested and annotated:
//
//   VORN_ASSERT(cond [, format [, ("name", value)...]])
//       Assertion. On failure: record the trip (when enabled), then throw
//       vorn::assert_exception with the format "<cond as written>: <format>" at level 4.
//   VORN_THROW_EXCEPTION(type, format [, ("name", value)...])
//       Plain throw of `type` with the format unchanged, at level 4.
//   VELQA_ASSERT(cond, type, format [, ("name", value)...])
//       Chain assertion: on failure, a plain throw of `type`; no trip, no condition text.
//   try { ... } VORN_CAPTURE_AND_RETHROW((value)(value)...)
//   try { ... } VORN_CAPTURE_LOG_AND_RETHROW(level, format, (value)(value)...)
//       Capture on the way out: a vorn::exception gains a message holding the values (named
//       by their source text) and travels on; a std::exception becomes a vorn::exception with
//       code 13; anything else becomes vorn::unhandled_exception;
//       boost::interprocess::bad_alloc passes untouched. The values form a non-empty
//       Boost.Preprocessor sequence; each is named by its source text ("*this", "o").
//
// Messages and values are built only on the failure path.
#include <memory>
#include <string>
#include <typeinfo>

#include <boost/interprocess/exceptions.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/stringize.hpp>

#include <vorn/core/exception_base.hpp>

namespace vorn {

/// A failed assertion: code 10, "assert_exception", "Assert Exception".
class assert_exception : public exception {
 public:
  /// The code of this class.
  static constexpr int64_t code_value = 10;

  /// An exception with this class's code, name and description, and one message.
  explicit assert_exception(log_message&& message)
      : exception(std::move(message), code_value, "assert_exception", "Assert Exception") {}
  /// A copy with its own copy of the log.
  assert_exception(const assert_exception& o) = default;
  ~assert_exception() override = default;

  /// Throws a copy as assert_exception when `code()` is 10; otherwise defers to
  /// vorn::exception::dynamic_rethrow_exception(). Never returns.
  [[noreturn]] void dynamic_rethrow_exception() const override {
    if (code() == code_value) throw assert_exception(*this);
    exception::dynamic_rethrow_exception();
  }
  /// A heap copy of this object, as assert_exception, in a single allocation.
  std::shared_ptr<exception> dynamic_copy_exception() const override {
    return std::make_shared<assert_exception>(*this);
  }
};

namespace detail {

/// The name that the capture of a std::exception gives the vorn::exception it makes.
inline std::string std_exception_name() { return typeid(std::exception).name(); }

}  // namespace detail
}  // namespace vorn

// Splits the optional "format, values" tail of the assertion macros.
#define VORN_DETAIL_FORMAT(...) VORN_DETAIL_FORMAT_(__VA_ARGS__ __VA_OPT__(, ) "", "")
#define VORN_DETAIL_FORMAT_(FORMAT, ...) FORMAT
#define VORN_DETAIL_VALUES(...) VORN_DETAIL_VALUES_(__VA_ARGS__ __VA_OPT__(, ), , )
#define VORN_DETAIL_VALUES_(FORMAT, VALUES, ...) VALUES

#define VORN_ASSERT(COND, ...)                                                                     \
  do {                                                                                             \
    if (!(COND)) [[unlikely]] {                                                                    \
      if (::vorn::enable_record_assert_trip)                                                       \
        ::vorn::record_assert_trip(__FILE__, __LINE__, #COND);                                     \
      throw ::vorn::assert_exception(                                                              \
          ::vorn::log_message(VORN_LOG_CONTEXT(error), #COND ": " VORN_DETAIL_FORMAT(__VA_ARGS__), \
                              ::vorn::mutable_variant_object() VORN_DETAIL_VALUES(__VA_ARGS__)));  \
    }                                                                                              \
  } while (0)

#define VORN_THROW_EXCEPTION(TYPE, FORMAT, ...)                   \
  throw TYPE(::vorn::log_message(VORN_LOG_CONTEXT(error), FORMAT, \
                                 ::vorn::mutable_variant_object() __VA_ARGS__))

#define VELQA_ASSERT(COND, TYPE, FORMAT, ...)          \
  do {                                                 \
    if (!(COND)) [[unlikely]] {                        \
      VORN_THROW_EXCEPTION(TYPE, FORMAT, __VA_ARGS__); \
    }                                                  \
  } while (0)

#define VORN_DETAIL_CAPTURE_VALUE(r, data, VALUE) \
  (BOOST_PP_STRINGIZE(VALUE), ::vorn::variant(VALUE))

#define VORN_CAPTURE_LOG_AND_RETHROW(LEVEL, FORMAT, VALUES)                                    \
  catch (const ::boost::interprocess::bad_alloc&) {                                            \
    throw;                                                                                     \
  }                                                                                            \
  catch (::vorn::exception & vorn_captured) {                                                  \
    vorn_captured.append_log(                                                                  \
        ::vorn::log_message(VORN_LOG_CONTEXT(LEVEL), FORMAT,                                   \
                            ::vorn::mutable_variant_object()                                   \
                                BOOST_PP_SEQ_FOR_EACH(VORN_DETAIL_CAPTURE_VALUE, _, VALUES))); \
    throw;                                                                                     \
  }                                                                                            \
  catch (const std::exception& vorn_captured) {                                                \
    std::string vorn_what = vorn_captured.what();                                              \
    throw ::vorn::exception(                                                                   \
        ::vorn::log_message(VORN_LOG_CONTEXT(LEVEL), std::string("${what}: ") + FORMAT,        \
                            ::vorn::mutable_variant_object() BOOST_PP_SEQ_FOR_EACH(            \
                                VORN_DETAIL_CAPTURE_VALUE, _, VALUES)("what", vorn_what)),     \
        13, ::vorn::detail::std_exception_name(), vorn_what);                                  \
  }                                                                                            \
  catch (...) {                                                                                \
    throw ::vorn::unhandled_exception(                                                         \
        ::vorn::log_message(VORN_LOG_CONTEXT(LEVEL), FORMAT,                                   \
                            ::vorn::mutable_variant_object()                                   \
                                BOOST_PP_SEQ_FOR_EACH(VORN_DETAIL_CAPTURE_VALUE, _, VALUES)),  \
        std::current_exception());                                                             \
  }

#define VORN_CAPTURE_AND_RETHROW(VALUES) VORN_CAPTURE_LOG_AND_RETHROW(warn, "", VALUES)
