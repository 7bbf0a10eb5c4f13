#pragma once
// Integers modulo the secp256k1 field prime p, for adding public points in affine form with
// one shared inversion. Only public values pass through here, so the code may branch.
#include <cstdint>

#include "rangeproof_scalar.hpp"

namespace secp256k1_legacy::detail {

struct field {
  uint64_t v[4] = {0, 0, 0, 0};  // little-endian limbs, below p

  static constexpr uint64_t p[4] = {0xFFFFFFFEFFFFFC2Full, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull,
                                    0xFFFFFFFFFFFFFFFFull};
  static constexpr uint64_t c = 0x1000003D1ull;  // 2^256 - p

  /// 32 big-endian bytes, which must encode a number below p (a library-written coordinate).
  static field from_bytes(const unsigned char* b) {
    field f;
    load_be(b, f.v);
    return f;
  }
  void to_bytes(unsigned char* b) const { store_be(v, b); }
  bool is_odd() const { return v[0] & 1; }
  friend bool operator==(const field& a, const field& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] && a.v[3] == b.v[3];
  }

  friend field operator+(const field& a, const field& b) {
    uint64_t s[5];
    s[4] = add_wide(a.v, b.v, s);
    return reduce(s);
  }
  friend field operator-(const field& a, const field& b) {
    // a + (p - b); p - b is below 2^256 and a + it below 2p.
    field nb;
    unsigned __int128 borrow = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned __int128 d = static_cast<unsigned __int128>(p[i]) - b.v[i] - borrow;
      nb.v[i] = static_cast<uint64_t>(d);
      borrow = (d >> 64) & 1;
    }
    return a + nb;
  }
  friend field operator*(const field& a, const field& b) {
    uint64_t w[8];
    mul_wide(a.v, b.v, w);
    // hi·2^256 + lo = hi·c + lo (mod p)
    uint64_t s[5];
    unsigned __int128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned __int128 t = static_cast<unsigned __int128>(w[i + 4]) * c + w[i] + carry;
      s[i] = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
    s[4] = static_cast<uint64_t>(carry);
    return reduce(s);
  }

  /// a^(p-2) = a^-1 for a non-zero a.
  field inverse() const {
    const uint64_t e[4] = {p[0] - 2, p[1], p[2], p[3]};
    field result, base = *this;
    result.v[0] = 1;
    for (int i = 0; i < 256; ++i) {
      if ((e[i / 64] >> (i % 64)) & 1) result = result * base;
      base = base * base;
    }
    return result;
  }

 private:
  // s[4]·2^256 + s[0..4) below 2^256·2^64, brought below p.
  static field reduce(uint64_t* s) {
    while (s[4]) {
      unsigned __int128 t = static_cast<unsigned __int128>(s[4]) * c;
      s[4] = 0;
      for (int i = 0; i < 4; ++i) {
        t += s[i];
        s[i] = static_cast<uint64_t>(t);
        t >>= 64;
      }
      s[4] = static_cast<uint64_t>(t);
    }
    field f;
    for (int i = 0; i < 4; ++i) f.v[i] = s[i];
    // At most one subtraction: the value is below 2^256 < 2p.
    bool ge = true;
    for (int i = 3; i >= 0; --i) {
      if (f.v[i] != p[i]) {
        ge = f.v[i] > p[i];
        break;
      }
    }
    if (ge) {
      unsigned __int128 borrow = 0;
      for (int i = 0; i < 4; ++i) {
        unsigned __int128 d = static_cast<unsigned __int128>(f.v[i]) - p[i] - borrow;
        f.v[i] = static_cast<uint64_t>(d);
        borrow = (d >> 64) & 1;
      }
    }
    return f;
  }
};

}  // namespace secp256k1_legacy::detail
