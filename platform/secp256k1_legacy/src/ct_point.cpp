/*
 * Binds the point arithmetic to secp256k1: the operators and mul_add forward to the curve
 * template, while comparison, affine conversion and encoding work here with masks instead of
 * branches on point values. A result stays projective until to_affine, whose infinity masks
 * compress then takes. The generator and both comb tables are function-local statics, initialised
 * once on first call and read-only afterwards.
 */
#include "ct_point.hpp"

#include <cstring>
#include <vector>

#include "commitment_point.hpp"

namespace secp256k1_legacy::detail {

proj operator+(const proj& a, const proj& b) { return secp256k1_curve::add(a, b); }
proj operator+(const proj& a, const affine& b) { return secp256k1_curve::add(a, b); }
proj operator-(const proj& a) { return proj{a.x, -a.y, a.z}; }
proj twice(const proj& a) { return secp256k1_curve::twice(a); }

// Compares x·Z and y·Z with X and Y, which spares an inversion. The infinity mask keeps a point
// with Z = 0 from ever matching.
uint64_t equal_mask(const proj& a, const affine& b) {
  field bx = b.x * a.z, by = b.y * a.z;  // of a's Z, which may be secret
  const uint64_t m = equal_mask(a.x, bx) & equal_mask(a.y, by) & ~a.infinity_mask();
  vorn::secure_clear(bx);
  vorn::secure_clear(by);
  return m;
}

void to_affine(const proj* in, size_t count, affine* out, uint64_t* infinity) {
  if (count == 0) return;
  // Montgomery's trick with Z = 1 in place of Z = 0, whose point is then marked instead.
  const field one = field::from_u64(1);
  std::vector<field> prefix(count);
  field running = one;
  for (size_t k = 0; k < count; ++k) {
    infinity[k] = in[k].infinity_mask();
    prefix[k] = running;
    running = running * field::select(infinity[k], one, in[k].z);
  }
  // With Z values 2 and 3, prefix holds 1 and 2 and running ends at 6. Going backwards, 1/6·2
  // gives 1/3, then 1/6·3 leaves 1/2 for point 0.
  field inv = running.inverse(), z, zinv;
  for (size_t k = count; k-- > 0;) {
    z = field::select(infinity[k], one, in[k].z);
    zinv = inv * prefix[k];
    inv = inv * z;
    out[k].x = field::select(infinity[k], field{}, in[k].x * zinv);
    out[k].y = field::select(infinity[k], field{}, in[k].y * zinv);
  }
  // Products and inverses of the Z of points that may hold secrets.
  vorn::secure_wipe(prefix.data(), prefix.size() * sizeof(field));
  vorn::secure_clear(running);
  vorn::secure_clear(inv);
  vorn::secure_clear(z);
  vorn::secure_clear(zinv);
}

void compress(const affine& a, uint64_t infinity, unsigned char out[33]) {
  a.x.to_bytes(out + 1);
  out[0] = static_cast<unsigned char>(0x02 | a.y.is_odd());
  // The mask must be all ones or zero, as its low byte is inverted: all ones gives 0x00, zero
  // gives 0xFF.
  const unsigned char keep = static_cast<unsigned char>(~infinity);
  for (int i = 0; i < 33; ++i) out[i] &= keep;
}

const affine& generator_g() {
  static const affine g = [] {
    static const unsigned char xy[64] = {
        0x79, 0xBE, 0x66, 0x7E, 0xF9, 0xDC, 0xBB, 0xAC, 0x55, 0xA0, 0x62, 0x95, 0xCE,
        0x87, 0x0B, 0x07, 0x02, 0x9B, 0xFC, 0xDB, 0x2D, 0xCE, 0x28, 0xD9, 0x59, 0xF2,
        0x81, 0x5B, 0x16, 0xF8, 0x17, 0x98, 0x48, 0x3A, 0xDA, 0x77, 0x26, 0xA3, 0xC4,
        0x65, 0x5D, 0xA4, 0xFB, 0xFC, 0x0E, 0x11, 0x08, 0xA8, 0xFD, 0x17, 0xB4, 0x48,
        0xA6, 0x85, 0x54, 0x19, 0x9C, 0x47, 0xD0, 0x8F, 0xFB, 0x10, 0xD4, 0xB8};
    affine a;
    (void)field::from_bytes(xy, a.x);
    (void)field::from_bytes(xy + 32, a.y);
    return a;
  }();
  return g;
}

const comb_table& comb_g() {
  static const comb_table table = secp256k1_curve::comb(generator_g());
  return table;
}

const comb_table& comb_h(const ::secp256k1_context* ctx) {
  // Only the first call's ctx is used; later calls return the same table whatever they pass.
  static const comb_table table = secp256k1_curve::comb(affine_of(ctx, generator_h(ctx)));
  return table;
}

proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows) {
  return secp256k1_curve::mul_add(acc, table, x, windows);
}

proj mul_gh(const ::secp256k1_context* ctx, const scalar& a, const scalar& b, int b_windows) {
  proj ag = mul_add(proj{}, comb_g(), a);
  // With 13 windows b must be below 2^64, since 5·13 − 1 = 64.
  proj r = mul_add(ag, comb_h(ctx), b, b_windows);
  vorn::secure_clear(ag);
  return r;
}

}  // namespace secp256k1_legacy::detail
