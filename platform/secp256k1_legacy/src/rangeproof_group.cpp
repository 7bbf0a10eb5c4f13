/*
 * Supplies the public-point arithmetic, commitment encoding and keyed or streamed hashing that the
 * commitment and range-proof code builds on. Points move between three forms: the library's opaque
 * key with an infinity flag, affine coordinates for batched addition, and 33 compressed bytes,
 * which both the batch writes and the recovery-based double multiplication reads. Two results are
 * computed on first use and then shared by all threads: the generator H, and per exponent a table
 * of its multiples, which itself starts from H. The hash objects allocate in their constructors,
 * where failure can only be recorded, so callers check ok() before using them.
 */
#include "rangeproof_group.hpp"

#include "field.hpp"

#include <mutex>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <secp256k1_recovery.h>

#include <vorn/core/ctime.hpp>

namespace secp256k1_legacy::detail {
namespace {

// The text whose hash, with a one-byte counter appended, gives H's X coordinate.
constexpr char h_seed[] = "vorn Pedersen commitment generator H";

// Try-and-increment: hashes the text with counter 0, 1, 2 and so on, and takes the first digest
// that is an X coordinate on the curve, with the even Y. The result is fixed by the text alone, so
// changing the text, the counter's place or the parity changes H and with it the meaning of
// existing commitments.
point lift_h(const ::secp256k1_context* ctx) {
  point h;
  for (unsigned counter = 0; counter < 256; ++counter) {
    unsigned char in[sizeof h_seed];
    std::memcpy(in, h_seed, sizeof h_seed - 1);
    // The counter takes the place of the string's terminating zero, which sizeof counts, so the
    // hashed length is the text plus one byte.
    in[sizeof h_seed - 1] = static_cast<unsigned char>(counter);
    unsigned char x[32];
    SHA256(in, sizeof in, x);
    if (lift(ctx, x, 0, h)) return h;
  }
  return h;  // unreachable: about half of all X values lie on the curve
}

}  // namespace

void wipe(void* p, size_t n) { OPENSSL_cleanse(p, n); }

// The static's initialisation is thread-safe, and `ctx` is used only by the call that performs it.
const point& generator_h(const ::secp256k1_context* ctx) {
  static const point h = lift_h(ctx);
  return h;
}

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
  // The library's combine requires at least one input; with none left, `r` keeps its default,
  // infinity.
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
  // Key creation rejects a zero scalar, so zero is answered here with the default infinity.
  if (x.is_zero()) return r;
  unsigned char b[32];
  x.to_bytes(b);
  r.inf = !::secp256k1_ec_pubkey_create(ctx, &r.pk, b);
  wipe(b, sizeof b);
  return r;
}

point mul_pub(const ::secp256k1_context* ctx, const point& p, const scalar& x) {
  point r;
  if (p.inf || x.is_zero()) return r;
  unsigned char b[32];
  x.to_bytes(b);
  // The library multiplies in place, so it is given a copy and `p` stays unchanged.
  r.pk = p.pk;
  r.inf = !::secp256k1_ec_pubkey_tweak_mul(ctx, &r.pk, b);
  return r;
}

affine affine_of(const ::secp256k1_context* ctx, const point& p) {
  unsigned char xy[65];
  size_t len = sizeof xy;
  (void)::secp256k1_ec_pubkey_serialize(ctx, xy, &len, &p.pk, SECP256K1_EC_UNCOMPRESSED);
  // The uncompressed form is one prefix byte, X at offset 1 and Y at offset 33.
  affine a;
  (void)field::from_bytes(xy + 1, a.x);
  (void)field::from_bytes(xy + 33, a.y);
  return a;
}

compressed compress(const ::secp256k1_context* ctx, const point& p) {
  compressed c;
  c.inf = p.inf;
  serialize(ctx, p, c.ser);
  return c;
}

void add_batch(const ::secp256k1_context* ctx, const point* a, const point* b, size_t count,
               compressed* out) {
  // Bounds the stack arrays below at 4 * 32 = 128 pairs; a larger batch is added pair by pair,
  // with the same results.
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
    unsigned char xy[65];
    size_t len = 65;
    (void)::secp256k1_ec_pubkey_serialize(ctx, xy, &len, &a[k].pk, SECP256K1_EC_UNCOMPRESSED);
    (void)field::from_bytes(xy + 1, ax[k]);
    (void)field::from_bytes(xy + 33, ay[k]);
    len = 65;
    (void)::secp256k1_ec_pubkey_serialize(ctx, xy, &len, &b[k].pk, SECP256K1_EC_UNCOMPRESSED);
    (void)field::from_bytes(xy + 1, bx[k]);
    (void)field::from_bytes(xy + 33, by[k]);
    // With equal X the denominator bx - ax would be zero, and a single zero factor would make the
    // shared product zero and spoil the inverse for the whole batch. Such pairs must stay out of
    // the product.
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
  // Going backwards, `acc` is the inverse of the product of denominators up to and including pair
  // k. With d0, d1, d2 it starts as 1/(d0·d1·d2); times inv[2] = d0·d1 this gives 1/d2, and times
  // d2 it becomes 1/(d0·d1) for pair 1. Skipped pairs never entered the product, so they must be
  // skipped here too.
  for (size_t k = count; k-- > 0;) {
    if (!affine[k]) continue;
    field d = bx[k] - ax[k];
    field dinv = acc * inv[k];
    acc = acc * d;
    // The chord formula for two points with different X; only the parity of Y is kept, as the
    // compressed prefix.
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
  // Recovery rejects a signature whose second half is zero, which e = 0 would produce, so this
  // case needs its own path.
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
  // Bit 0 is P's parity. Bit 1 is set when X is not below n: X = n + 5 gives r = 5, and the bit
  // tells recovery to add n back.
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

void serialize(const ::secp256k1_context* ctx, const point& p, unsigned char out[33]) {
  if (p.inf) {
    std::memset(out, 0, 33);
    return;
  }
  size_t len = 33;
  (void)::secp256k1_ec_pubkey_serialize(ctx, out, &len, &p.pk, SECP256K1_EC_COMPRESSED);
}

bool lift(const ::secp256k1_context* ctx, const unsigned char x[32], int odd, point& out) {
  unsigned char ser[33];
  ser[0] = odd ? 0x03 : 0x02;
  std::memcpy(ser + 1, x, 32);
  out.inf = !::secp256k1_ec_pubkey_parse(ctx, &out.pk, ser, 33);
  return !out.inf;
}

proj commit(const ::secp256k1_context* ctx, const scalar& blind, uint64_t value) {
  return mul_gh(ctx, blind, scalar::from_u64(value), 16);
}

bool write_commitment(const proj& c, unsigned char out[33]) {
  affine a;
  uint64_t inf;
  to_affine(&c, 1, &a, &inf);
  // A finished commitment is public.
  vorn::ctime::declassify(&a, sizeof a);
  vorn::ctime::declassify(&inf, sizeof inf);
  // Infinity has to be refused before compressing, since it has no coordinates to write.
  if (inf) return false;
  compress(a, 0, out);
  // Keeps only the parity bit of the compressed prefix: 0x02 becomes 0x08 and 0x03 becomes 0x09.
  out[0] = static_cast<unsigned char>(commitment_prefix | (out[0] & 1));
  return true;
}

bool parse_commitment(const ::secp256k1_context* ctx, const unsigned char in[33], point& out) {
  // Masking the low bit accepts 0x08 and 0x09 alike; 0x0A, for instance, fails. That low bit is
  // then the parity for the lift.
  if ((in[0] & 0xFE) != commitment_prefix) return false;
  return lift(ctx, in + 1, in[0] & 1, out);
}

// `exp` indexes the static tables unchecked, so it must be in 0..18. Each exponent is built once,
// on first request, and the returned pointer stays valid and its rows unchanged afterwards.
const h_row* h_multiples(const ::secp256k1_context* ctx, int exp) {
  static std::once_flag once[19];
  static h_row rows[19][max_rings];
  std::call_once(once[exp], [&] {
    uint64_t scale = 1;
    for (int i = 0; i < exp; ++i) scale *= 10;
    point cur = mul_pub(ctx, generator_h(ctx), scalar::from_u64(scale));
    // `cur` is 10^exp·4^i·H. For exp = 2 and i = 1 it is 400·H, the row holds 400, 800, 1200 and
    // 1600 times H, and the last of these starts row 2.
    for (int i = 0; i < max_rings; ++i) {
      h_row& row = rows[exp][i];
      row.pos[0] = cur;
      row.pos[1] = add(ctx, cur, cur);
      row.pos[2] = add(ctx, row.pos[1], cur);
      row.pos[3] = add(ctx, row.pos[1], row.pos[1]);
      for (int j = 0; j < 4; ++j) row.neg[j] = negate(ctx, row.pos[j]);
      // Starts at 1 because digit j is pos[j - 1]; digit[0], the zero multiple, keeps its default
      // value.
      for (int j = 1; j < 4; ++j) row.digit[j] = proj::from(affine_of(ctx, row.pos[j - 1]));
      cur = row.pos[3];
    }
  });
  return rows[exp];
}

sha256_stream::sha256_stream() : _ctx(EVP_MD_CTX_new()) {}
sha256_stream::~sha256_stream() { EVP_MD_CTX_free(_ctx); }
// Must come before the first write of each message; calling it again after finish reuses the same
// context for the next one.
void sha256_stream::begin() { EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr); }
void sha256_stream::write(const void* data, size_t length) { EVP_DigestUpdate(_ctx, data, length); }
void sha256_stream::finish(unsigned char out[32]) {
  unsigned int len = 32;
  EVP_DigestFinal_ex(_ctx, out, &len);
}

namespace {
EVP_MAC* hmac_method() {
  // Fetched once and kept for the life of the process, so later keyings skip the provider lookup.
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}
}  // namespace

hmac_sha256::hmac_sha256(const unsigned char* key, size_t key_length) : _ctx(nullptr) {
  if (!hmac_method()) return;
  _ctx = EVP_MAC_CTX_new(hmac_method());
  if (!_ctx) return;
  char digest[] = "SHA256";
  OSSL_PARAM params[2] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                          OSSL_PARAM_construct_end()};
  if (!EVP_MAC_init(_ctx, key, key_length, params)) {
    // A context that could not be keyed is dropped, so ok() is true only when the key is in place.
    EVP_MAC_CTX_free(_ctx);
    _ctx = nullptr;
  }
}

hmac_sha256::~hmac_sha256() { EVP_MAC_CTX_free(_ctx); }

bool hmac_sha256::mac(const unsigned char* data, size_t length, unsigned char out[32]) const {
  // Works on a copy, so the keyed state stays untouched and can serve further messages without
  // being keyed again.
  EVP_MAC_CTX* c = EVP_MAC_CTX_dup(_ctx);
  if (!c) return false;
  size_t len = 0;
  bool ok = EVP_MAC_update(c, data, length) && EVP_MAC_final(c, out, &len, 32) && len == 32;
  EVP_MAC_CTX_free(c);
  return ok;
}

}  // namespace secp256k1_legacy::detail
