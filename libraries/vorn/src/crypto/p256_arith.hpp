#pragma once
// The P-256 arithmetic behind the R1 keys: the group that new keys copy, an inverse modulo
// a prime for public values, and square roots in the field, each faster than OpenSSL's
// generic call for the same result.
#include <openssl/bn.h>
#include <openssl/ec.h>

namespace vorn::crypto::r1::detail {

/// The P-256 group, made on first use and afterwards only read. Null when OpenSSL cannot
/// make it; the next call tries again.
const EC_GROUP* p256_group();

/// Sets `out` to a⁻¹ mod m for an odd m of at most 256 bits and 0 < a < m, and returns true.
/// Returns false for any other a or m, or when OpenSSL fails. Its time depends on the
/// values: for public ones (signatures, digests) only.
bool inverse_public(BIGNUM* out, const BIGNUM* a, const BIGNUM* m);

/// Sets `y` to v^((p+1)/4) mod p, for p the P-256 prime: the square root of v that
/// BN_mod_sqrt gives, by a fixed chain of products on the project's limbs. Returns false,
/// leaving `y` unspecified, when v is not in [0, p), v is no square modulo p, or OpenSSL
/// cannot write `y`. Its time depends on v: for public values only.
bool p256_sqrt(BIGNUM* y, const BIGNUM* v);

/// Sets R to the point of the P-256 `group` whose x-coordinate is x and whose y has the
/// parity y_bit, as EC_POINT_set_compressed_coordinates does. Returns false when x is not in
/// [0, p), there is no such point, or OpenSSL fails. Its time depends on x: for public values
/// only.
bool p256_set_compressed(const EC_GROUP* group, EC_POINT* R, const BIGNUM* x, int y_bit,
                         BN_CTX* ctx);

}  // namespace vorn::crypto::r1::detail
