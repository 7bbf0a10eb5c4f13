#pragma once
// What a call threw: the one check of the tests that an operation fails, with which exception
// and in which words.
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include <vorn/exception.hpp>

namespace vorn::testing {

/// The first log message of `e` with its arguments filled in: the raised error's own words,
/// before any context was added. Empty when `e` has no message.
inline std::string first_message(const vorn::exception& e) {
  return e.get_log().empty() ? std::string() : e.get_log().front().get_message();
}

/// The format of the first log message of the `Ex` (or a class derived from it) that `f`
/// throws; "<no message>", "<nothing thrown>" or "<other exception: what>" otherwise.
/// `messages`, when given, receives the number of log messages of the exception caught.
template <typename Ex = vorn::exception>
std::string thrown(const std::function<void()>& f, size_t* messages = nullptr) {
  try {
    f();
  } catch (const Ex& e) {
    if (messages) *messages = e.get_log().size();
    return e.get_log().empty() ? "<no message>" : e.get_log().front().get_format();
  } catch (const std::exception& e) {
    return std::string("<other exception: ") + e.what() + ">";
  }
  return "<nothing thrown>";
}

/// Runs `f`, which must throw exactly `E` (not a class derived from it) whose first log
/// message has `format` and, when `method` is given, that method in its context. Adds a test
/// failure for anything else; an exception outside the vorn family passes through.
template <typename E>
void expect_failure(const std::function<void()>& f, const std::string& format,
                    const std::string& method = "") {
  try {
    f();
    ADD_FAILURE() << "no exception; expected \"" << format << "\"";
  } catch (const vorn::exception& e) {
    EXPECT_EQ(typeid(e), typeid(E)) << e.to_detail_string();
    ASSERT_FALSE(e.get_log().empty());
    EXPECT_EQ(e.get_log().front().get_format(), format);
    if (!method.empty()) {
      EXPECT_EQ(e.get_log().front().get_context().method(), method);
    }
  }
}

/// expect_failure for an assertion.
inline void expect_assert(const std::function<void()>& f, const std::string& format,
                          const std::string& method = "") {
  expect_failure<vorn::assert_exception>(f, format, method);
}

}  // namespace vorn::testing
