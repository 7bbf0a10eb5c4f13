#include <vorn/core/base58.hpp>

#include <array>
#include <cstdint>
#include <cstring>

#include <vorn/core/exception_base.hpp>

namespace vorn {
namespace {

const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

__extension__ typedef unsigned __int128 u128;

// Both directions work on 64-bit limbs and ten base-58 digits at a time: 58^10 is the largest
// power of 58 below 2^64, so each step of the quadratic loops moves 8 bytes or 10 digits
// instead of one.
constexpr uint64_t pow58(int k) { return k == 0 ? 1 : 58 * pow58(k - 1); }
constexpr int limb_digits = 10;
constexpr uint64_t limb_base = pow58(limb_digits);

// Division of a two-limb number by limb_base through a precomputed reciprocal (Möller and
// Granlund, "Improved division by invariant integers", 2011), since the compiler turns a
// 128-by-64-bit division into a call to a generic routine. The divisor is shifted so that its
// top bit is set, as the method needs.
constexpr int norm_shift = 5;
constexpr uint64_t norm_base = limb_base << norm_shift;
static_assert(norm_base >> 63 == 1 && norm_base >> norm_shift == limb_base);
constexpr uint64_t reciprocal =
    static_cast<uint64_t>(((static_cast<u128>(~norm_base) << 64) | ~uint64_t{0}) / norm_base);

// (hi * 2^64 + lo) / limb_base for hi < limb_base; the remainder replaces hi.
inline uint64_t divide(uint64_t& hi, uint64_t lo) {
  const uint64_t u1 = (hi << norm_shift) | (lo >> (64 - norm_shift));
  const uint64_t u0 = lo << norm_shift;
  const u128 p = static_cast<u128>(reciprocal) * u1 + ((static_cast<u128>(u1) << 64) | u0);
  uint64_t q = static_cast<uint64_t>(p >> 64) + 1;
  uint64_t r = u0 - q * norm_base;
  // Taken about half the time, so by a mask rather than a branch that would be mispredicted.
  const uint64_t over = -static_cast<uint64_t>(r > static_cast<uint64_t>(p));
  q += over;
  r += over & norm_base;
  if (r >= norm_base) [[unlikely]] {
    ++q;
    r -= norm_base;
  }
  hi = r >> norm_shift;
  return q;
}

}  // namespace

std::string to_base58(const char* data, size_t length) {
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  size_t zeros = 0;
  while (zeros < length && in[zeros] == 0) ++zeros;
  std::string out(zeros, '1');
  if (zeros == length) return out;

  // The number as 64-bit limbs, most significant first.
  const size_t n = length - zeros;
  std::vector<uint64_t> number((n + 7) / 8);
  for (size_t i = 0; i < n; ++i) {
    uint64_t& limb = number[number.size() - 1 - i / 8];
    limb |= uint64_t{in[length - 1 - i]} << (8 * (i % 8));
  }
  // Divided by 58^10 until nothing is left; the remainders are the base-58^10 limbs, least
  // significant first. log(256) / log(58) < 1.366: enough of them for n bytes. Each sweep
  // over the limbs divides four times, each division one word behind the one before, so
  // that the four chains of remainders run side by side.
  std::vector<uint64_t> limbs;
  limbs.reserve(n * 1366 / 10000 + 5);
  for (size_t top = 0; top < number.size();) {
    uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    for (size_t i = top; i < number.size(); ++i)
      number[i] = divide(r3, divide(r2, divide(r1, divide(r0, number[i]))));
    limbs.insert(limbs.end(), {r0, r1, r2, r3});
    while (top < number.size() && number[top] == 0) ++top;
  }
  // The last sweep may have divided zero.
  while (limbs.back() == 0) limbs.pop_back();

  char digits[limb_digits];
  auto put = [&](uint64_t limb, bool all) {
    int k = limb_digits;
    while (k > 0 && (all || limb != 0)) {
      digits[--k] = alphabet[limb % 58];
      limb /= 58;
    }
    out.append(digits + k, digits + limb_digits);
  };
  out.reserve(zeros + limbs.size() * limb_digits);
  put(limbs.back(), false);
  for (size_t i = limbs.size() - 1; i-- > 0;) put(limbs[i], true);
  return out;
}

std::string to_base58(const std::vector<char>& data) { return to_base58(data.data(), data.size()); }

std::vector<char> from_base58(const std::string& text) {
  static const auto index = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 58; ++i)
      t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  for (size_t i = 0; i < text.size(); ++i) {
    if (index[static_cast<unsigned char>(text[i])] < 0) {
      throw exception(log_message(
          VORN_LOG_CONTEXT(error),
          "base58 text has the character '${c}' at position ${pos}, which is not in the alphabet",
          mutable_variant_object()("c", std::string(1, text[i]))("pos", i)));
    }
  }
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '1') ++zeros;
  std::vector<char> out(zeros, 0);
  if (zeros == text.size()) return out;

  // The number as 64-bit limbs, least significant first, multiplied by 58^k and added to for
  // each chunk of k digits. The first chunk is the short one so that the others are full.
  // log(58) / log(2^64) < 0.0916: enough limbs for the digits.
  const size_t n = text.size() - zeros;
  std::vector<uint64_t> limbs;
  limbs.reserve(n * 916 / 10000 + 2);
  size_t i = zeros;
  for (size_t k = (n - 1) % limb_digits + 1; i < text.size(); k = limb_digits) {
    uint64_t carry = 0;
    for (size_t end = i + k; i < end; ++i)
      carry = carry * 58 + static_cast<uint64_t>(index[static_cast<unsigned char>(text[i])]);
    const uint64_t factor = pow58(static_cast<int>(k));
    for (uint64_t& limb : limbs) {
      const u128 t = static_cast<u128>(limb) * factor + carry;
      limb = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    if (carry != 0) limbs.push_back(carry);
  }

  // Big-endian bytes without the top limb's leading zeros; the top limb is not zero, since
  // the digits after the leading 1s begin with a nonzero one.
  int top_bytes = 8;
  while (top_bytes > 1 && (limbs.back() >> (8 * (top_bytes - 1))) == 0) --top_bytes;
  out.reserve(zeros + static_cast<size_t>(top_bytes) + (limbs.size() - 1) * 8);
  for (int b = top_bytes; b-- > 0;) out.push_back(static_cast<char>(limbs.back() >> (8 * b)));
  for (size_t l = limbs.size() - 1; l-- > 0;)
    for (int b = 8; b-- > 0;) out.push_back(static_cast<char>(limbs[l] >> (8 * b)));
  return out;
}

size_t from_base58(const std::string& text, char* out, size_t capacity) {
  std::vector<char> bytes = from_base58(text);
  size_t n = bytes.size() < capacity ? bytes.size() : capacity;
  if (n != 0) std::memcpy(out, bytes.data(), n);
  return bytes.size();
}

}  // namespace vorn
