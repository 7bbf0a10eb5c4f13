#include "public_point.hpp"

#include <cstring>

#include <vorn/core/secret.hpp>

#include "field.hpp"

namespace secp256k1_legacy::detail {
namespace {

// The 65-byte uncompressed form of a finite point; false when the library cannot encode it.
bool encode_uncompressed(const ::secp256k1_context* ctx, const point& p, unsigned char xy[65]) {
  size_t len = 65;
  return !p.inf &&
         ::secp256k1_ec_pubkey_serialize(ctx, xy, &len, &p.pk, SECP256K1_EC_UNCOMPRESSED) &&
         len == 65;
}

}  // namespace

point add(const ::secp256k1_context* ctx, const point& a, const point& b) {
  if (a.inf) return b;
  if (b.inf) return a;
  point r;
  const ::secp256k1_pubkey* ins[2] = {&a.pk, &b.pk};
  // Both summands are valid, so the only failure is a sum at infinity.
  r.inf = !::secp256k1_ec_pubkey_combine(ctx, &r.pk, ins, 2);
  return r;
}

point negate(const ::secp256k1_context* ctx, const point& a) {
  point r = a;
  // Negation cannot fail for a valid key.
  if (!r.inf && !::secp256k1_ec_pubkey_negate(ctx, &r.pk)) r.inf = true;
  return r;
}

point mul_g(const ::secp256k1_context* ctx, const scalar& x) {
  point r;
  if (x.is_zero()) return r;
  unsigned char b[32];
  x.to_bytes(b);
  r.inf = !::secp256k1_ec_pubkey_create(ctx, &r.pk, b);
  vorn::secure_wipe(b, sizeof b);
  return r;
}

point mul_pub(const ::secp256k1_context* ctx, const point& p, const scalar& x) {
  point r;
  if (p.inf || x.is_zero()) return r;
  unsigned char b[32];
  x.to_bytes(b);
  r.pk = p.pk;
  r.inf = !::secp256k1_ec_pubkey_tweak_mul(ctx, &r.pk, b);
  return r;
}

affine affine_of(const ::secp256k1_context* ctx, const point& p) {
  unsigned char xy[65];
  affine a;
  if (!encode_uncompressed(ctx, p, xy)) return a;
  // The library writes coordinates below p, which every read accepts.
  (void)field::from_bytes(xy + 1, a.x);
  (void)field::from_bytes(xy + 33, a.y);
  return a;
}

bool serialize(const ::secp256k1_context* ctx, const point& p, unsigned char out[33]) {
  if (p.inf) {
    std::memset(out, 0, 33);
    return true;
  }
  size_t len = 33;
  if (::secp256k1_ec_pubkey_serialize(ctx, out, &len, &p.pk, SECP256K1_EC_COMPRESSED) && len == 33)
    return true;
  std::memset(out, 0, 33);
  return false;
}

bool lift(const ::secp256k1_context* ctx, const unsigned char x[32], int odd, point& out) {
  unsigned char ser[33];
  ser[0] = odd ? 0x03 : 0x02;
  std::memcpy(ser + 1, x, 32);
  out.inf = !::secp256k1_ec_pubkey_parse(ctx, &out.pk, ser, 33);
  return !out.inf;
}

}  // namespace secp256k1_legacy::detail
