// Shifts of big-endian byte strings by bytes and by bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vorn/crypto/digest_shift.hpp>

namespace {

using bytes = std::vector<unsigned char>;

// The pointer type selects the overload: char pointers shift by bits, unsigned char pointers by
// whole bytes. The casts are therefore what makes this helper count in bits.
bytes bit_shift(bool left, bytes in, unsigned i) {
  // The filler 0xee makes a byte that the shift leaves unwritten show up as a mismatch.
  bytes out(in.size(), 0xee);
  auto* src = reinterpret_cast<const char*>(in.data());
  auto* dst = reinterpret_cast<char*>(out.data());
  left ? vorn::detail::shift_l(src, dst, in.size(), i)
       : vorn::detail::shift_r(src, dst, in.size(), i);
  return out;
}

bytes byte_shift(bool left, bytes in, unsigned i) {
  bytes out(in.size(), 0xee);
  left ? vorn::detail::shift_l(in.data(), out.data(), in.size(), i)
       : vorn::detail::shift_r(in.data(), out.data(), in.size(), i);
  return out;
}

// The unit of by depends on the helper that receives it, bits or bytes.
struct shift_case {
  bool left;
  bytes in;
  unsigned by;
  bytes out;
};

TEST(DigestShift, Bits) {
  // Bits cross byte borders with the first byte as the most significant. Shifting 12 34 56 left by
  // 12 skips one byte and then moves four bits: 0x34 << 4 joined with 0x56 >> 4 gives 0x45, then
  // 0x60, then a zero. Counts at or above the total width give zeros.
  const shift_case cases[] = {
      {true, {0x81, 0x01}, 1, {0x02, 0x02}},
      {false, {0x81, 0x01}, 1, {0x40, 0x80}},
      {true, {0x12, 0x34, 0x56}, 0, {0x12, 0x34, 0x56}},
      {false, {0x12, 0x34, 0x56}, 0, {0x12, 0x34, 0x56}},
      {true, {0x12, 0x34, 0x56}, 8, {0x34, 0x56, 0x00}},
      {false, {0x12, 0x34, 0x56}, 8, {0x00, 0x12, 0x34}},
      {true, {0x12, 0x34, 0x56}, 12, {0x45, 0x60, 0x00}},
      {false, {0x12, 0x34, 0x56}, 12, {0x00, 0x01, 0x23}},
      {false, {0xff, 0x80}, 4, {0x0f, 0xf8}},  // no sign fill
      {false, {0x80}, 7, {0x01}},
      {true, {0xff, 0xff}, 15, {0x80, 0x00}},
      {true, {0xff, 0xff}, 16, {0x00, 0x00}},
      {false, {0xff, 0xff}, 100, {0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bit_shift(c.left, c.in, c.by), c.out) << (c.left ? "left " : "right ") << c.by;
  }
}

TEST(DigestShift, Bytes) {
  // Counts equal to the length (4) and beyond it (9) must clear the output instead of reading
  // outside the input.
  const shift_case cases[] = {
      {true, {1, 2, 3, 4}, 1, {2, 3, 4, 0}},  {false, {1, 2, 3, 4}, 1, {0, 1, 2, 3}},
      {true, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},  {true, {1, 2, 3, 4}, 4, {0, 0, 0, 0}},
      {false, {1, 2, 3, 4}, 9, {0, 0, 0, 0}}, {false, {0xff, 0x80}, 1, {0x00, 0xff}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byte_shift(c.left, c.in, c.by), c.out) << (c.left ? "left " : "right ") << c.by;
  }
}

TEST(DigestShift, BitShiftByEightEqualsByteShiftByOne) {
  bytes in = {0xde, 0xad, 0xbe, 0xef, 0x01};
  // Eight bits make one byte, so both overloads must agree here, which ties their directions
  // together.
  EXPECT_EQ(bit_shift(true, in, 8), byte_shift(true, in, 1));
  EXPECT_EQ(bit_shift(false, in, 8), byte_shift(false, in, 1));
}

TEST(DigestShift, EmptyInputTouchesNothing) {
  unsigned char guard = 0x5a;
  char cguard = 0x5a;
  // A length of zero must write nothing, even in place. An unsigned length minus one would wrap
  // around here, so the empty case has to be settled before such arithmetic.
  vorn::detail::shift_l(&guard, &guard, 0, 3);
  vorn::detail::shift_r(&guard, &guard, 0, 3);
  vorn::detail::shift_l(&cguard, &cguard, 0, 3);
  // Eleven bits means one whole byte and three bits, so this also covers an empty input with a
  // byte offset.
  vorn::detail::shift_r(&cguard, &cguard, 0, 11);
  EXPECT_EQ(guard, 0x5a);
  EXPECT_EQ(cguard, 0x5a);
}

}  // namespace
