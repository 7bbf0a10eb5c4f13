#include "public_point.hpp"

#include <cstring>
#include <vector>

#include <secp256k1_recovery.h>

#include <vorn/core/secret.hpp>

#include "commitment_point.hpp"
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

point sum(const ::secp256k1_context* ctx, const point* pts, size_t count) {
  std::vector<const ::secp256k1_pubkey*> ins;
  ins.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (!pts[i].inf) ins.push_back(&pts[i].pk);
  point r;
  if (!ins.empty()) r.inf = !::secp256k1_ec_pubkey_combine(ctx, &r.pk, ins.data(), ins.size());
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

compressed compress(const ::secp256k1_context* ctx, const point& p) {
  compressed c;
  c.inf = p.inf;
  // A failed encoding leaves zeros, from which no point parses: whatever reads it fails.
  if (!serialize(ctx, p, c.ser)) c.inf = false;
  return c;
}

void add_batch(const ::secp256k1_context* ctx, const point* a, const point* b, size_t count,
               compressed* out) {
  constexpr size_t most = 4 * max_rings;
  if (count > most) {
    for (size_t k = 0; k < count; ++k) out[k] = compress(ctx, add(ctx, a[k], b[k]));
    return;
  }
  field ax[most], ay[most], bx[most], by[most], inv[most];
  bool affine[most];
  field running;
  running.v[0] = 1;
  for (size_t k = 0; k < count; ++k) {
    affine[k] = false;
    if (a[k].inf || b[k].inf) {
      out[k] = compress(ctx, a[k].inf ? b[k] : a[k]);
      continue;
    }
    unsigned char xa[65], xb[65];
    if (!encode_uncompressed(ctx, a[k], xa) || !encode_uncompressed(ctx, b[k], xb)) {
      out[k] = compress(ctx, add(ctx, a[k], b[k]));
      continue;
    }
    // The library writes coordinates below p, which every read accepts.
    (void)field::from_bytes(xa + 1, ax[k]);
    (void)field::from_bytes(xa + 33, ay[k]);
    (void)field::from_bytes(xb + 1, bx[k]);
    (void)field::from_bytes(xb + 33, by[k]);
    if (equal_mask(ax[k], bx[k])) {
      out[k] = compress(ctx, add(ctx, a[k], b[k]));
      continue;
    }
    affine[k] = true;
    inv[k] = running;  // product of the earlier denominators
    running = running * (bx[k] - ax[k]);
  }
  // One inversion, then each denominator's inverse from the running products.
  field acc = running.inverse();
  for (size_t k = count; k-- > 0;) {
    if (!affine[k]) continue;
    field d = bx[k] - ax[k];
    field dinv = acc * inv[k];
    acc = acc * d;
    field lambda = (by[k] - ay[k]) * dinv;
    field x3 = lambda * lambda - ax[k] - bx[k];
    field y3 = lambda * (ax[k] - x3) - ay[k];
    out[k].inf = false;
    out[k].ser[0] = y3.is_odd() ? 0x03 : 0x02;
    x3.to_bytes(out[k].ser + 1);
  }
}

bool mul_add_pub(const ::secp256k1_context* ctx, const compressed& p, const scalar& s,
                 const scalar& e, point& out) {
  if (p.inf || e.is_zero()) {
    out = mul_g(ctx, s);
    return true;
  }
  // Recovery computes r^-1·(s'·R - z·G) for the point R with X = r (+ n when the recovery id
  // has bit 1) and the parity in bit 0. With R = P, s' = -e·r and z = -s·r it yields s·G - e·P.
  const unsigned char* ser = p.ser;
  scalar r = scalar::from_bytes_mod(ser + 1);
  if (r.is_zero()) {
    // P's X is n itself, a point on the curve that no signature can name: two plain calls.
    point q;
    if (!::secp256k1_ec_pubkey_parse(ctx, &q.pk, ser, 33)) return false;
    q.inf = false;
    out = add(ctx, mul_g(ctx, s), mul_pub(ctx, q, -e));
    return true;
  }
  scalar tmp;
  int recid = (ser[0] == 0x03 ? 1 : 0) | (scalar::from_bytes(ser + 1, tmp) ? 0 : 2);
  unsigned char sig[64], msg[32];
  r.to_bytes(sig);
  (-(e * r)).to_bytes(sig + 32);
  (-(s * r)).to_bytes(msg);
  ::secp256k1_ecdsa_recoverable_signature rs;
  if (!::secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &rs, sig, recid)) return false;
  // R is on the curve and both scalars are valid, so a zero result means infinity.
  out.inf = !::secp256k1_ecdsa_recover(ctx, &out.pk, &rs, msg);
  return true;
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
