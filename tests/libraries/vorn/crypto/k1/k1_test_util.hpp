#pragma once
// The shared test helpers the K1 tests use, and the digest of a hex text.
#include <string>

#include <vorn/crypto/k1.hpp>

#include <arrays.hpp>
#include <failure.hpp>
#include <hex.hpp>

namespace k1test {

using vorn::testing::array_of;
using vorn::testing::expect_assert;
using vorn::testing::expect_failure;
using vorn::testing::hex;
using vorn::testing::unhex;

inline vorn::sha256 digest_of(const std::string& h) { return vorn::sha256(h); }

}  // namespace k1test
