#pragma once
// The K1 key implementations, shared by the K1 sources. Every constructor makes sure the
// library is initialised, so that any key in existence implies a context.
#include <cstddef>

#include <vorn/core/ctime.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/crypto/k1.hpp>

namespace vorn::ecc::detail {

/// Makes sure, once per process, that the curve-library context exists and OpenSSL is
/// initialised.
void _init_lib();

/// True when the `n` bytes at `a` and `b` are equal, in a time that does not depend on
/// where they differ. The result is marked public: it only ever decides a throw or is
/// handed back as the answer of a comparison.
inline bool equal_in_constant_time(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  unsigned char difference = 0;
  for (size_t i = 0; i < n; ++i) difference |= x[i] ^ y[i];
  return vorn::ctime::declassify(difference) == 0;
}

/// A secret: the bytes of a vorn::sha256, compared in constant time. The comparisons take
/// precedence over the digest's own, so `my->_key != empty_priv` and the key's `==` never
/// stop at the first differing byte.
class secret_bytes : public vorn::sha256 {
 public:
  secret_bytes() = default;
  explicit secret_bytes(const vorn::sha256& s) : vorn::sha256(s) {}
  secret_bytes& operator=(const vorn::sha256& s) {
    vorn::sha256::operator=(s);
    return *this;
  }

  friend bool operator==(const secret_bytes& a, const vorn::sha256& b) {
    return equal_in_constant_time(a.data(), b.data(), a.data_size());
  }
  friend bool operator!=(const secret_bytes& a, const vorn::sha256& b) { return !(a == b); }
  // Two secrets: without it, a == b and its reversed form would be equally good matches.
  friend bool operator==(const secret_bytes& a, const secret_bytes& b) {
    return a == static_cast<const vorn::sha256&>(b);
  }
};

class private_key_impl {
 public:
  private_key_impl();
  private_key_impl(const private_key_impl& o);
  private_key_impl& operator=(const private_key_impl& o) = default;

  secret_bytes _key;
};

class public_key_impl {
 public:
  public_key_impl();
  public_key_impl(const public_key_impl& o);
  public_key_impl& operator=(const public_key_impl& o) = default;

  public_key_data _key;
};

}  // namespace vorn::ecc::detail
