#pragma once
// Big-number reference for the layer's limb arithmetic: exact integers from Boost, which share
// no code with the limb code under test, and the 256-bit values at which carries and borrows
// turn.
#include <algorithm>
#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "random.hpp"

namespace layer_reference {

using big = boost::multiprecision::cpp_int;

inline const big two_256 = big(1) << 256;
inline const big prime = two_256 - (big(1) << 32) - 977;
inline const big order("0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");

/// The number held by four little-endian limbs.
template <typename Limb>
big of_limbs(const Limb* v) {
  big x = 0;
  for (int i = 3; i >= 0; --i) x = (x << 64) | big(v[i]);
  return x;
}
/// The four little-endian limbs of x (below 2^256).
template <typename Limb>
void to_limbs(const big& x, Limb* v) {
  for (int i = 0; i < 4; ++i)
    v[i] = static_cast<Limb>(static_cast<uint64_t>((x >> (64 * i)) & ~uint64_t{0}));
}
/// A value of a limb type (the field, the scalars) holding x (below 2^256) in its limbs.
template <typename T>
T with_limbs(const big& x) {
  T t;
  to_limbs(x, t.v);
  return t;
}
/// x modulo m, as a non-negative number.
inline big mod(const big& x, const big& m) {
  big r = x % m;
  return r < 0 ? r + m : r;
}
/// x^-1 modulo a prime m (zero for zero).
inline big inverse(const big& x, const big& m) {
  return boost::multiprecision::powm(mod(x, m), m - 2, m);
}

/// A uniformly drawn 256-bit number.
inline big random_256() {
  uint64_t v[4];
  for (auto& w : v) w = vorn::testing::random_u64();
  return of_limbs(v);
}

/// The 32 big-endian bytes at `b` as a number.
inline big of_bytes(const unsigned char* b) {
  big x;
  boost::multiprecision::import_bits(x, b, b + 32);
  return x;
}
/// x (below 2^256) as 32 big-endian bytes.
inline void to_bytes(const big& x, unsigned char* b) {
  for (int i = 0; i < 32; ++i)
    b[31 - i] = static_cast<unsigned char>(static_cast<unsigned>((x >> (8 * i)) & 0xFF));
}
/// x in hexadecimal, for failure messages.
inline std::string hex(const big& x) { return "0x" + x.str(0, std::ios_base::hex); }

/// 256-bit numbers whose limbs are the words at which carries turn (0, 1, 2^32 - 1, 2^63,
/// 2^64 - 1 and the folding constant `c`'s low word), each in one limb with the others all
/// zero or all ones, then the whole-number edges around 0, c, the modulus m and 2^256.
inline std::vector<big> edge_values(const big& m) {
  const big c = two_256 - m;
  const uint64_t words[] = {0,
                            1,
                            0xFFFFFFFFull,
                            uint64_t{1} << 63,
                            ~uint64_t{0},
                            static_cast<uint64_t>(c & ~uint64_t{0})};
  std::vector<big> out;
  for (int limb = 0; limb < 4; ++limb)
    for (uint64_t w : words)
      for (uint64_t rest : {uint64_t{0}, ~uint64_t{0}}) {
        uint64_t v[4] = {rest, rest, rest, rest};
        v[limb] = w;
        out.push_back(of_limbs(v));
      }
  for (const big& base : {big(0), c, m, two_256})
    for (int d = -2; d <= 2; ++d)
      if (base + d >= 0 && base + d < two_256) out.push_back(base + d);
  out.push_back(big(1) << 255);
  out.push_back(two_256 - (big(1) << 129));
  out.push_back(m >> 1);
  out.push_back((m >> 1) + 1);
  out.push_back(2 * c);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace layer_reference
