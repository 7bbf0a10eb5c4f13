#include "commitment_point.hpp"

#include <cstring>
#include <mutex>

#include <openssl/sha.h>

#include <vorn/core/ctime.hpp>

namespace secp256k1_legacy::detail {
namespace {

// The text whose hash, with a one-byte counter appended, gives H's X coordinate.
constexpr char h_seed[] = "vorn Pedersen commitment generator H";

point lift_h(const ::secp256k1_context* ctx) {
  point h;
  for (unsigned counter = 0; counter < 256; ++counter) {
    unsigned char in[sizeof h_seed];
    std::memcpy(in, h_seed, sizeof h_seed - 1);
    // The counter takes the place of the text's terminating zero, which sizeof counts, so exactly
    // the text plus one byte is hashed.
    in[sizeof h_seed - 1] = static_cast<unsigned char>(counter);
    unsigned char x[32];
    if (!SHA256(in, sizeof in, x)) break;
    // The first counter whose hash is a valid X wins, with parity bit 0. Another order or parity
    // would give a different H, and existing commitments would no longer open.
    if (lift(ctx, x, 0, h)) return h;
  }
  return h;  // infinity: only a failed hash gets here, as about half of all X values lie on the
             // curve
}

}  // namespace

const point& generator_h(const ::secp256k1_context* ctx) {
  static const point h = lift_h(ctx);
  return h;
}

proj commit(const ::secp256k1_context* ctx, const scalar& blind, uint64_t value) {
  return mul_gh(ctx, blind, scalar::from_u64(value), comb_value_windows);
}

bool write_commitment(const proj& c, unsigned char out[33]) {
  affine a;
  uint64_t inf;
  to_affine(&c, 1, &a, &inf);
  // A finished commitment is public.
  vorn::ctime::declassify(&a, sizeof a);
  vorn::ctime::declassify(&inf, sizeof inf);
  // Infinity arises, for one, when blind and value are both zero; `out` is then left unwritten.
  if (inf) return false;
  compress(a, 0, out);
  // compress leaves 0x02 or 0x03, whose low bit is the parity of Y: 0x03 becomes 0x08 | 1 = 0x09.
  out[0] = static_cast<unsigned char>(commitment_prefix | (out[0] & 1));
  return true;
}

bool parse_commitment(const ::secp256k1_context* ctx, const unsigned char in[33], point& out) {
  if ((in[0] & 0xFE) != commitment_prefix) return false;
  return lift(ctx, in + 1, in[0] & 1, out);
}

bool parse_commitment(const unsigned char in[33], public_affine& out) {
  if ((in[0] & 0xFE) != commitment_prefix) return false;
  return lift(in + 1, in[0] & 1, out);
}

const public_affine& generator_h_affine(const ::secp256k1_context* ctx) {
  static const public_affine h = [ctx] {
    const affine a = affine_of(ctx, generator_h(ctx));
    return public_affine{a.x, a.y, false};
  }();
  return h;
}

const h_row* h_multiples(const ::secp256k1_context* ctx, int exp) {
  static std::once_flag once[19];
  static h_row rows[19][max_rings];
  std::call_once(once[exp], [&] {
    uint64_t scale = 1;
    for (int i = 0; i < exp; ++i) scale *= 10;
    // j·M_i·H for every row and j = 1..4 (the fourth starts the next row), then one
    // conversion to affine form.
    jacobian multiples[max_rings][4];
    jacobian m = double_mul(generator_h_affine(ctx), scalar::from_u64(scale), scalar{});
    for (int i = 0; i < max_rings; ++i) {
      multiples[i][0] = m;
      multiples[i][1] = twice(m);
      multiples[i][2] = add(multiples[i][1], m);
      multiples[i][3] = twice(multiples[i][1]);
      m = multiples[i][3];
    }
    public_affine a[max_rings][4];
    to_affine(&multiples[0][0], 4 * max_rings, &a[0][0]);
    for (int i = 0; i < max_rings; ++i) {
      h_row& row = rows[exp][i];
      for (int j = 1; j < 4; ++j) {
        row.multiple[j] = affine{a[i][j - 1].x, a[i][j - 1].y};
        row.digit[j] = proj::from(row.multiple[j]);
      }
    }
  });
  return rows[exp];
}

}  // namespace secp256k1_legacy::detail
