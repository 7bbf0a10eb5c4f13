#pragma once
// The K1 key implementations, shared by the K1 sources. Every constructor makes sure the
// library is initialised, so that any key in existence implies a context.
#include <cstring>

#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/crypto/k1.hpp>

namespace vorn::ecc::detail {

/// Makes sure, once per process, that the curve-library context exists and OpenSSL is
/// initialised.
void _init_lib();

/// The secret, wiped when the key is destroyed. A move copies it like a copy does, so a
/// moved-from key keeps its secret; `my->_key != empty_priv` and the key's `==` compare in
/// constant time. A copy never throws: its source exists, so `_init_lib` has run to the end
/// and only reads its statics' guards.
class private_key_impl {
 public:
  private_key_impl();
  private_key_impl(const private_key_impl& o) noexcept;
  private_key_impl& operator=(const private_key_impl& o) noexcept = default;

  vorn::secret<32> _key;
};

/// The 32 bytes of `s` as the digest type the key's interface hands out.
inline vorn::sha256 to_digest(const vorn::secret<32>& s) {
  vorn::sha256 out;
  std::memcpy(out.data(), s.data(), s.size());
  return out;
}

/// The 33 compressed bytes; copies never throw, for the reason private_key_impl's do not.
class public_key_impl {
 public:
  public_key_impl();
  public_key_impl(const public_key_impl& o) noexcept;
  public_key_impl& operator=(const public_key_impl& o) noexcept = default;

  public_key_data _key;
};

}  // namespace vorn::ecc::detail
