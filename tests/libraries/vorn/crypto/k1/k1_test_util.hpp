#pragma once
// Byte helpers and the failure check shared by the K1 tests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>

#include <hex.hpp>

namespace k1test {

using vorn::testing::hex;
using vorn::testing::unhex;

/// The array whose bytes are `h` (which must have exactly N bytes).
template <typename T, size_t N>
vorn::array<T, N> bytes_of(const std::string& h) {
  auto b = unhex(h);
  EXPECT_EQ(b.size(), N) << h;
  vorn::array<T, N> a;
  std::memcpy(a.data, b.data(), std::min(b.size(), N));
  return a;
}

inline vorn::sha256 digest_of(const std::string& h) { return vorn::sha256(h); }

/// Runs `fn`, which must throw exactly `E` (not a derived class) whose first log message
/// has `format` and, when given, the method `method`.
template <typename E>
void expect_failure(const std::function<void()>& fn, const std::string& format,
                    const std::string& method = "") {
  try {
    fn();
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

inline void expect_assert(const std::function<void()>& fn, const std::string& format,
                          const std::string& method = "") {
  expect_failure<vorn::assert_exception>(fn, format, method);
}

}  // namespace k1test
