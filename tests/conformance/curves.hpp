#pragma once
// The curve constants the vectors are built around, as the hex a reader checks them against.
#include <string>

namespace conformance {

struct curve_constants {
  const char* name;   // "k1" or "r1"
  const char* order;  // n, 64 hex digits
  const char* order_minus_1;
  const char* order_minus_2;
  const char* half_order;  // floor(n / 2)
  const char* prime;       // p
};

inline constexpr curve_constants k1_curve = {
    "k1",
    "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
    "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140",
    "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd036413f",
    "7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0",
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
};

inline constexpr curve_constants r1_curve = {
    "r1",
    "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551",
    "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550",
    "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc63254f",
    "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8",
    "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
};

/// 32 bytes whose last is `last` and the others zero, as hex.
inline std::string small_scalar(unsigned last) {
  static const char* digits = "0123456789abcdef";
  return std::string(62, '0') + digits[(last >> 4) & 15] + digits[last & 15];
}

}  // namespace conformance
