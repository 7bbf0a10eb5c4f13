// Minimum, maximum, rounding and the trapping float-to-integer conversions.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include <vorn/wasm_vm/core_intrinsics.hpp>

#include "trap.hpp"

namespace {

using namespace Runtime;
using Cause = Runtime::Exception::Cause;
using vorn::testing::trapCause;

// NaNs are kept as bit patterns because the tests depend on the exact payload and quiet bit. The
// first two differ only in the quiet bit, so the second is what the first becomes once made quiet.
constexpr uint64_t kF64SignallingNaN1 = 0x7FF0000000000001;  // payload 1, quiet bit clear
constexpr uint64_t kF64QuietNaN1 = 0x7FF8000000000001;
constexpr uint32_t kF32SignallingNaN = 0xFFA00000;  // negative, payload 0x200000
constexpr uint32_t kF32QuietNaNA = 0x7FC00001, kF32QuietNaNB = 0x7FC00002;

double f64(uint64_t bits) { return std::bit_cast<double>(bits); }
float f32(uint32_t bits) { return std::bit_cast<float>(bits); }
// Results are compared as bits, since == calls 0.0 and -0.0 equal and a NaN unequal even to
// itself.
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

TEST(FloatMinMax, SignedZerosNaNsAndOrder) {
  const double inf = INFINITY;
  struct Case {
    double left, right;
    uint64_t min, max;
  };
  // The zero rows come in both orders because the two zeros compare equal: a plain `left < right ?
  // left : right` would return whichever operand stood on one fixed side. A NaN on either side
  // wins over a number, for minimum and maximum alike.
  const Case cases[] = {
      {0.0, -0.0, bits(-0.0), bits(0.0)},
      {-0.0, 0.0, bits(-0.0), bits(0.0)},
      {-inf, inf, bits(-inf), bits(inf)},
      {3.0, 3.0, bits(3.0), bits(3.0)},
      {-2.0, 1.5, bits(-2.0), bits(1.5)},
      {1.0, f64(kF64QuietNaN1), kF64QuietNaN1, kF64QuietNaN1},
      {f64(kF64SignallingNaN1), 2.0, kF64QuietNaN1, kF64QuietNaN1},  // made quiet, payload kept
      {2.0, f64(kF64SignallingNaN1), kF64QuietNaN1, kF64QuietNaN1},
      {f64(kF64QuietNaN1), f64(0xFFF8000000000002), kF64QuietNaN1, kF64QuietNaN1},  // left wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(floatMinf64f64f64(c.left, c.right)), c.min) << c.left << " " << c.right;
    EXPECT_EQ(bits(floatMaxf64f64f64(c.left, c.right)), c.max) << c.left << " " << c.right;
    // The same in single precision where the value exists there.
    if (!std::isnan(c.left) && !std::isnan(c.right)) {
      // c.min holds the bits of a double, so it is turned back into a value before being narrowed.
      // The operands left after the NaN check are all exact in single precision.
      EXPECT_EQ(bits(floatMinf32f32f32(float(c.left), float(c.right))), bits(float(f64(c.min))));
      EXPECT_EQ(bits(floatMaxf32f32f32(float(c.left), float(c.right))), bits(float(f64(c.max))));
    }
  }
  // 0x400000 is the quiet bit of a float: 0xFFA00000 becomes 0xFFE00000, with sign and payload
  // kept.
  EXPECT_EQ(bits(floatMinf32f32f32(f32(kF32SignallingNaN), 1.0f)), kF32SignallingNaN | 0x400000u);
  EXPECT_EQ(bits(floatMaxf32f32f32(1.0f, f32(kF32SignallingNaN))), kF32SignallingNaN | 0x400000u);
  EXPECT_EQ(bits(floatMinf32f32f32(f32(kF32QuietNaNA), f32(kF32QuietNaNB))), kF32QuietNaNA);
  // The operands are swapped compared with the line above, so a choice by payload instead of by
  // position would fail one of the two.
  EXPECT_EQ(bits(floatMaxf32f32f32(f32(kF32QuietNaNB), f32(kF32QuietNaNA))), kF32QuietNaNB);
}

TEST(FloatRounding, SignsOfZeroTiesAndNaNs) {
  struct Case {
    double (*f64op)(double);
    // Null where the input has no exact single-precision form; the loop then skips that half.
    float (*f32op)(float);
    double in, out;
  };
  // Needs 53 significant bits, while a float has 24, so its row has no single-precision operation.
  const double big = 4503599627370497.0;  // 2^52 + 1: no fractional part
  // Ties go to the even neighbour: 2.5 gives 2, but 3.5 gives 4. Results that round to zero from
  // below keep their sign, as with -0.5 and -0.7.
  const Case cases[] = {
      {floatNearestf64f64, floatNearestf32f32, 2.5, 2.0},
      {floatNearestf64f64, floatNearestf32f32, 3.5, 4.0},
      {floatNearestf64f64, floatNearestf32f32, 1.5, 2.0},
      {floatNearestf64f64, floatNearestf32f32, 0.5, 0.0},
      {floatNearestf64f64, floatNearestf32f32, -0.5, -0.0},
      {floatNearestf64f64, floatNearestf32f32, -2.7, -3.0},
      {floatCeilf64f64, floatCeilf32f32, -0.5, -0.0},
      {floatCeilf64f64, floatCeilf32f32, 1.25, 2.0},
      {floatFloorf64f64, floatFloorf32f32, -0.0, -0.0},
      {floatFloorf64f64, floatFloorf32f32, -1.25, -2.0},
      {floatTruncf64f64, floatTruncf32f32, -0.7, -0.0},
      {floatTruncf64f64, floatTruncf32f32, 7.9, 7.0},
      {floatTruncf64f64, floatTruncf32f32, -INFINITY, -INFINITY},
      {floatCeilf64f64, nullptr, big, big},
  };
  for (const Case& c : cases) {
    // The bit comparison is what tells -0.0 from 0.0 in the rows that expect a negative zero.
    EXPECT_EQ(bits(c.f64op(c.in)), bits(c.out)) << c.in;
    if (c.f32op) {
      EXPECT_EQ(bits(c.f32op(float(c.in))), bits(float(c.out))) << c.in;
    }
  }
  // Each rounding operation must hand a signalling NaN back as quiet with its payload unchanged.
  for (auto op : {floatCeilf64f64, floatFloorf64f64, floatTruncf64f64, floatNearestf64f64})
    EXPECT_EQ(bits(op(f64(kF64SignallingNaN1))), kF64QuietNaN1);
  for (auto op : {floatCeilf32f32, floatFloorf32f32, floatTruncf32f32, floatNearestf32f32})
    EXPECT_EQ(bits(op(f32(kF32SignallingNaN))), kF32SignallingNaN | 0x400000u);
}

TEST(FloatToInt, BoundsAndTraps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Powers of two are exact as doubles and as floats, so the bounds are not blurred by rounding.
  const double two63 = 9223372036854775808.0, two64 = 18446744073709551616.0;
  struct Case {
    const char* what;
    // One common signature lets all eight conversions share a table. The lambdas below narrow the
    // operand where the intrinsic takes a float and widen the result to 64 bits.
    int64_t (*convert)(double);
    double in;
    std::optional<int64_t> out;  // none: traps with `cause`
    Cause cause;
  };
  auto i32f32 = [](double v) -> int64_t { return floatToSignedInti32f32(float(v)); };
  auto i32f64 = [](double v) -> int64_t { return floatToSignedInti32f64(v); };
  auto i64f32 = [](double v) -> int64_t { return floatToSignedInti64f32(float(v)); };
  auto i64f64 = [](double v) -> int64_t { return floatToSignedInti64f64(v); };
  // Unsigned results are expected as the signed integer with the same bits: 4294967295 appears as
  // -1 and 2^31 as INT32_MIN.
  auto u32f32 = [](double v) -> int64_t { return floatToUnsignedInti32f32(float(v)); };
  auto u32f64 = [](double v) -> int64_t { return floatToUnsignedInti32f64(v); };
  auto u64f32 = [](double v) -> int64_t { return floatToUnsignedInti64f32(float(v)); };
  auto u64f64 = [](double v) -> int64_t { return floatToUnsignedInti64f64(v); };
  const auto overflow = Cause::divideByZeroOrIntegerOverflow;
  const auto invalid = Cause::invalidConversionToInteger;
  // The largest operands below a bound follow from the spacing of the format: 128 for a float just
  // below 2^31, 2048 for a double just below 2^64, and 1024 just below 2^63. Unsigned conversions
  // accept operands above -1, so -0.9 gives 0 while -1 traps. Rows with a result leave the cause
  // as {}, which is not read for them.
  const Case cases[] = {
      {"i32<-f32 largest below 2^31", i32f32, 2147483520.0, 2147483520, {}},
      {"i32<-f32 2^31", i32f32, 2147483648.0, std::nullopt, overflow},
      {"i32<-f32 -2^31", i32f32, -2147483648.0, INT32_MIN, {}},
      {"i32<-f32 NaN", i32f32, nan, std::nullopt, invalid},
      {"i32<-f64 2^31-0.1", i32f64, 2147483647.9, 2147483647, {}},
      {"i32<-f64 -2^31", i32f64, -2147483648.0, INT32_MIN, {}},
      // The lower bound applies to the operand, not its truncation.
      {"i32<-f64 -2^31-0.5", i32f64, -2147483648.5, std::nullopt, overflow},
      {"i32<-f64 -inf", i32f64, -INFINITY, std::nullopt, overflow},
      {"u32<-f64 -0.9", u32f64, -0.9, 0, {}},
      {"u32<-f64 -1", u32f64, -1.0, std::nullopt, overflow},
      {"u32<-f64 2^32-0.1", u32f64, 4294967295.9, int32_t(-1), {}},
      {"u32<-f64 2^32", u32f64, 4294967296.0, std::nullopt, overflow},
      {"u32<-f32 NaN", u32f32, -nan, std::nullopt, invalid},
      {"u32<-f32 2^31", u32f32, 2147483648.0, INT32_MIN, {}},
      {"u64<-f64 2^63", u64f64, two63, INT64_MIN, {}},
      {"u64<-f64 largest below 2^64", u64f64, two64 - 2048, int64_t(uint64_t(0) - 2048), {}},
      {"u64<-f64 2^64", u64f64, two64, std::nullopt, overflow},
      {"u64<-f32 -0.5", u64f32, -0.5, 0, {}},
      {"u64<-f32 2^64", u64f32, two64, std::nullopt, overflow},
      {"i64<-f32 -2^63", i64f32, -two63, INT64_MIN, {}},
      {"i64<-f32 2^63", i64f32, two63, std::nullopt, overflow},
      {"i64<-f64 largest below 2^63", i64f64, two63 - 1024, INT64_MAX - 1023, {}},
      {"i64<-f64 NaN", i64f64, nan, std::nullopt, invalid},
  };
  for (const Case& c : cases) {
    // Tests whether a result is expected, not whether it is nonzero: an expected 0 still takes
    // this branch.
    if (c.out) {
      EXPECT_EQ(c.convert(c.in), *c.out) << c.what;
    } else {
      // NaN and out-of-range operands trap with different causes, so the cause is compared and not
      // just the fact of a trap.
      EXPECT_EQ(trapCause([&] { c.convert(c.in); }), c.cause) << c.what;
    }
  }
}

}  // namespace
