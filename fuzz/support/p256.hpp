#pragma once
// P-256 as OpenSSL sees it, for the R1 targets' cross-checks.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <cstring>

#include <vorn/crypto/openssl_handles.hpp>

namespace fuzz::p256 {

inline const EC_GROUP* group() {
  static const vorn::ec_group g(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  return g;
}

inline const BIGNUM* order() {
  static const BIGNUM* const n = EC_GROUP_get0_order(group());
  return n;
}

/// The point OpenSSL decodes from `len` bytes, or null when it refuses them.
inline EC_POINT* decode(const void* bytes, size_t len) {
  EC_POINT* p = EC_POINT_new(group());
  if (p &&
      !EC_POINT_oct2point(group(), p, static_cast<const unsigned char*>(bytes), len, nullptr)) {
    EC_POINT_free(p);
    p = nullptr;
  }
  return p;
}

/// `p` in `len` (33 or 65) bytes; all zero for the point at infinity.
inline void encode(const EC_POINT* p, unsigned char* out, size_t len) {
  std::memset(out, 0, len);
  EC_POINT_point2oct(group(), p,
                     len == 33 ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED, out,
                     len, nullptr);
}

}  // namespace fuzz::p256
