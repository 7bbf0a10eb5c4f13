#include "ct_point.hpp"

#include <cstring>
#include <vector>

#include "rangeproof_group.hpp"

namespace secp256k1_legacy::detail {
namespace {

constexpr uint32_t b3 = 21;  // 3·b for y^2 = x^3 + 7

// All ones when the small values a and b are equal.
uint64_t equal_small(uint64_t a, uint64_t b) { return 0 - (((a ^ b) - 1) >> 63); }

affine select_entry(const affine* row, uint64_t digit) {
  affine r;
  for (uint64_t j = 0; j < 15; ++j) {
    uint64_t m = equal_small(digit, j + 1);
    for (int i = 0; i < 4; ++i) {
      r.x.v[i] |= row[j].x.v[i] & m;
      r.y.v[i] |= row[j].y.v[i] & m;
    }
  }
  return r;
}

comb_table build_comb(const affine& base) {
  // Rows of (v + 1)·16^k·P in projective form, then one conversion for the whole table.
  std::vector<proj> all(64 * 15);
  proj row_base = proj::from(base);
  for (int k = 0; k < 64; ++k) {
    proj cur = row_base;
    for (int v = 0; v < 15; ++v) {
      all[k * 15 + v] = cur;
      cur = cur + row_base;
    }
    row_base = cur;  // 16·(16^k·P)
  }
  std::vector<uint64_t> inf(all.size());
  comb_table t;
  to_affine(all.data(), all.size(), &t.entry[0][0], inf.data());
  return t;
}

}  // namespace

proj operator+(const proj& a, const proj& b) {
  field t0 = a.x * b.x, t1 = a.y * b.y, t2 = a.z * b.z;
  field t3 = (a.x + a.y) * (b.x + b.y) - (t0 + t1);  // X1·Y2 + X2·Y1
  field t4 = (a.y + a.z) * (b.y + b.z) - (t1 + t2);  // Y1·Z2 + Y2·Z1
  field y3 = (a.x + a.z) * (b.x + b.z) - (t0 + t2);  // X1·Z2 + X2·Z1
  t0 = t0 + t0 + t0;
  t2 = mul_small(t2, b3);
  field z3 = t1 + t2;
  t1 = t1 - t2;
  y3 = mul_small(y3, b3);
  proj r;
  r.x = t3 * t1 - t4 * y3;
  r.y = t1 * z3 + y3 * t0;
  r.z = z3 * t4 + t0 * t3;
  return r;
}

proj operator+(const proj& a, const affine& b) {
  field t0 = a.x * b.x, t1 = a.y * b.y;
  field t3 = (b.x + b.y) * (a.x + a.y) - (t0 + t1);  // X1·Y2 + X2·Y1
  field t4 = b.y * a.z + a.y;                        // Y1 + Y2·Z1
  field y3 = b.x * a.z + a.x;                        // X1 + X2·Z1
  t0 = t0 + t0 + t0;
  field t2 = mul_small(a.z, b3);
  field z3 = t1 + t2;
  t1 = t1 - t2;
  y3 = mul_small(y3, b3);
  proj r;
  r.x = t3 * t1 - t4 * y3;
  r.y = t1 * z3 + y3 * t0;
  r.z = z3 * t4 + t0 * t3;
  return r;
}

proj operator-(const proj& a) { return proj{a.x, -a.y, a.z}; }

proj twice(const proj& a) {
  field t0 = a.y.square();
  field z3 = t0 + t0;
  z3 = z3 + z3;
  z3 = z3 + z3;  // 8·Y^2
  field t1 = a.y * a.z;
  field t2 = mul_small(a.z.square(), b3);
  proj r;
  field x3 = t2 * z3;
  field y3 = t0 + t2;
  r.z = t1 * z3;
  t2 = t2 + t2 + t2;
  t0 = t0 - t2;
  r.y = t0 * y3 + x3;
  x3 = t0 * (a.x * a.y);
  r.x = x3 + x3;
  return r;
}

uint64_t equal_mask(const proj& a, const affine& b) {
  return equal_mask(a.x, b.x * a.z) & equal_mask(a.y, b.y * a.z) & ~a.infinity_mask();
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
  field inv = running.inverse();
  for (size_t k = count; k-- > 0;) {
    field z = field::select(infinity[k], one, in[k].z);
    field zinv = inv * prefix[k];
    inv = inv * z;
    out[k].x = field::select(infinity[k], field{}, in[k].x * zinv);
    out[k].y = field::select(infinity[k], field{}, in[k].y * zinv);
  }
}

void compress(const affine& a, uint64_t infinity, unsigned char out[33]) {
  a.x.to_bytes(out + 1);
  out[0] = static_cast<unsigned char>(0x02 | a.y.is_odd());
  const unsigned char keep = static_cast<unsigned char>(~infinity);
  for (int i = 0; i < 33; ++i) out[i] &= keep;
}

const comb_table& comb_g() {
  static const comb_table table = [] {
    static const unsigned char g[64] = {
        0x79, 0xBE, 0x66, 0x7E, 0xF9, 0xDC, 0xBB, 0xAC, 0x55, 0xA0, 0x62, 0x95, 0xCE,
        0x87, 0x0B, 0x07, 0x02, 0x9B, 0xFC, 0xDB, 0x2D, 0xCE, 0x28, 0xD9, 0x59, 0xF2,
        0x81, 0x5B, 0x16, 0xF8, 0x17, 0x98, 0x48, 0x3A, 0xDA, 0x77, 0x26, 0xA3, 0xC4,
        0x65, 0x5D, 0xA4, 0xFB, 0xFC, 0x0E, 0x11, 0x08, 0xA8, 0xFD, 0x17, 0xB4, 0x48,
        0xA6, 0x85, 0x54, 0x19, 0x9C, 0x47, 0xD0, 0x8F, 0xFB, 0x10, 0xD4, 0xB8};
    affine base;
    (void)field::from_bytes(g, base.x);
    (void)field::from_bytes(g + 32, base.y);
    return build_comb(base);
  }();
  return table;
}

const comb_table& comb_h(const ::secp256k1_context* ctx) {
  static const comb_table table = build_comb(affine_of(ctx, generator_h(ctx)));
  return table;
}

proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows) {
  proj r = acc;
  for (int k = 0; k < windows; ++k) {
    uint64_t digit = (x.v[k / 16] >> (4 * (k % 16))) & 15;
    proj sum = r + select_entry(table.entry[k], digit);
    // A zero digit adds nothing; the sum with the empty entry is computed and dropped.
    r = proj::select(equal_small(digit, 0), r, sum);
  }
  return r;
}

proj mul_gh(const ::secp256k1_context* ctx, const scalar& a, const scalar& b, int b_windows) {
  return mul_add(mul_add(proj{}, comb_g(), a), comb_h(ctx), b, b_windows);
}

}  // namespace secp256k1_legacy::detail
