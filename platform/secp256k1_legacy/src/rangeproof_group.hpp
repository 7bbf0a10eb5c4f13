#pragma once
// Public points, the second generator H, the commitment encoding and the hashes shared by the
// commitment and range-proof calls. A `point` is the current library's, handled by its fast
// variable-time calls, so it only ever holds public data; points that still hold secrets are
// the layer's own (ct_point.hpp). The library cannot represent the point at
// infinity, so `point` carries it as a flag and every sum handles it explicitly.
#include <cstddef>
#include <cstdint>

#include <openssl/evp.h>

#include "context.hpp"
#include "ct_point.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy::detail {

struct point {
  ::secp256k1_pubkey pk{};
  bool inf = true;
};

/// Commitment prefixes: 0x08 for an even Y, 0x09 for an odd one, never a public key's.
constexpr unsigned char commitment_prefix = 0x08;

/// H, lifted once from the hash of a fixed text (documented with the proof format).
const point& generator_h(const ::secp256k1_context* ctx);

/// a + b, handling infinity on either side and in the result (public values: the library's
/// combine is used).
point add(const ::secp256k1_context* ctx, const point& a, const point& b);
point negate(const ::secp256k1_context* ctx, const point& a);
/// The sum of `count` public points in one call to the library's combine, which works in
/// projective form and so passes through partial sums at infinity; infinite inputs are
/// skipped and an infinite result is reported as such.
point sum(const ::secp256k1_context* ctx, const point* pts, size_t count);

/// x·G for a public x (zero gives infinity).
point mul_g(const ::secp256k1_context* ctx, const scalar& x);
/// x·P for public x and P, through the library's variable-time multiplication.
point mul_pub(const ::secp256k1_context* ctx, const point& p, const scalar& x);
/// The affine coordinates of a public point (which must not be infinity).
affine affine_of(const ::secp256k1_context* ctx, const point& p);

/// A public point in the form the recovery call reads: compressed bytes, or infinity.
struct compressed {
  unsigned char ser[33] = {};
  bool inf = true;
};
compressed compress(const ::secp256k1_context* ctx, const point& p);

/// out[k] = a[k] + b[k] for `count` pairs of public points, in affine form with one field
/// inversion for the whole batch. Pairs with equal X (a doubling, or a sum at infinity), which
/// honest proofs never meet, are added by the library instead.
void add_batch(const ::secp256k1_context* ctx, const point* a, const point* b, size_t count,
               compressed* out);

/// s·G - e·P for public s, e and P: one variable-time double multiplication through the
/// library's recovery call (two plain calls when P's X is n, which recovery cannot take).
/// False only when `p` is not a point.
bool mul_add_pub(const ::secp256k1_context* ctx, const compressed& p, const scalar& s,
                 const scalar& e, point& out);

/// The 33-byte compressed form; 33 zero bytes for infinity.
void serialize(const ::secp256k1_context* ctx, const point& p, unsigned char out[33]);
/// Lifts a point from its X coordinate and Y parity; false when X is not on the curve.
bool lift(const ::secp256k1_context* ctx, const unsigned char x[32], int odd, point& out);

/// C = blind·G + value·H, in constant time.
proj commit(const ::secp256k1_context* ctx, const scalar& blind, uint64_t value);
/// Writes a commitment that is now public; false for infinity, which has no encoding. The
/// point is marked public for the constant-time check before anything reads it.
bool write_commitment(const proj& c, unsigned char out[33]);
/// Reads a 33-byte commitment; false for a wrong prefix or an X that is not on the curve.
bool parse_commitment(const ::secp256k1_context* ctx, const unsigned char in[33], point& out);

/// The multiples of H that the rings of exponent `exp` (0..18) need, computed once:
/// row i holds j·10^exp·4^i·H for j = 1..4, its negations, and j = 0..3 in the layer's own
/// form for selection by a secret digit.
struct h_row {
  point pos[4];   // (j+1)·M_i·H
  point neg[4];   // -(j+1)·M_i·H
  proj digit[4];  // j·M_i·H, j = 0..3
};
constexpr int max_rings = 32;
const h_row* h_multiples(const ::secp256k1_context* ctx, int exp);

/// SHA-256 over several pieces, reusing one OpenSSL context.
class sha256_stream {
 public:
  sha256_stream();
  sha256_stream(const sha256_stream&) = delete;
  sha256_stream& operator=(const sha256_stream&) = delete;
  ~sha256_stream();
  bool ok() const { return _ctx != nullptr; }
  void begin();
  void write(const void* data, size_t length);
  void finish(unsigned char out[32]);

 private:
  EVP_MD_CTX* _ctx;
};

/// HMAC-SHA256 keyed once; each `derive` is one HMAC of a short label.
class hmac_sha256 {
 public:
  hmac_sha256(const unsigned char* key, size_t key_length);
  hmac_sha256(const hmac_sha256&) = delete;
  hmac_sha256& operator=(const hmac_sha256&) = delete;
  ~hmac_sha256();
  bool ok() const { return _ctx != nullptr; }
  bool mac(const unsigned char* data, size_t length, unsigned char out[32]) const;

 private:
  EVP_MAC_CTX* _ctx;
};

/// secp256k1_rangeproof_sign without its check that `blind` and `value` open `commit`. Given
/// a commitment to another value, it yields a proof whose implied digit lies outside its ring
/// and which must not verify; tests use it as a forger.
int rangeproof_sign_unchecked(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                              uint64_t min_value, const unsigned char* commit,
                              const unsigned char* blind, const unsigned char* nonce, int exp,
                              int min_bits, uint64_t value);

/// Erases secrets in a way the optimiser keeps.
void wipe(void* p, size_t n);

}  // namespace secp256k1_legacy::detail
