// The core intrinsics and their registration at load.
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_engine/runtime.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>

namespace Runtime {

// Kept per thread, so that traces running on different threads do not change each other's depth.
// debugEnterFunction raises it after logging and debugExitFunction lowers it before logging, so
// the two lines of a matched pair are logged at the same depth.
thread_local int64_t indentLevel = 0;

namespace {

// The unsigned integer as wide as Float, because std::bit_cast demands equal sizes. Everything
// that is not 4 bytes wide maps to uint64_t, so the helpers below fit float and double only.
template <typename Float>
using Bits = std::conditional_t<sizeof(Float) == 4, uint32_t, uint64_t>;

// Sets the most significant significand bit: a signalling NaN becomes quiet, payload kept.
template <typename Float>
Float quietNaN(Float value) {
  // digits counts the implicit leading bit, which is not stored. For float it is 24, so the top
  // stored significand bit is 24 - 2 = 22; for double it is 53, which gives bit 51.
  constexpr Bits<Float> quietBit = Bits<Float>(1) << (std::numeric_limits<Float>::digits - 2);
  // The OR leaves the sign and the other payload bits alone: 0x7fa00000 becomes 0x7fe00000, and a
  // NaN that is already quiet stays the same. Pass only NaNs, since the bit changes ordinary
  // numbers too: 1.0f would become 1.5f.
  return std::bit_cast<Float>(std::bit_cast<Bits<Float>>(value) | quietBit);
}

// The NaN tests must come first. Every ordered comparison with a NaN is false, so a NaN would
// otherwise reach the bit comparison at the end, which is meant for equal operands.
template <typename Float>
Float floatMin(Float left, Float right) {
  if (left != left) return quietNaN(left);
  if (right != right) return quietNaN(right);
  if (left < right) return left;
  if (right < left) return right;
  // Equal: the larger pattern is the one with the sign bit, so -0 wins over +0.
  return std::bit_cast<Bits<Float>>(right) > std::bit_cast<Bits<Float>>(left) ? right : left;
}

template <typename Float>
Float floatMax(Float left, Float right) {
  if (left != left) return quietNaN(left);
  if (right != right) return quietNaN(right);
  if (left > right) return left;
  if (right > left) return right;
  // Reached only for equal operands. For -0 and +0 the float patterns are 0x80000000 and 0, and
  // the smaller one, +0, wins. Equal nonzero operands have identical patterns, so either may be
  // returned.
  return std::bit_cast<Bits<Float>>(right) < std::bit_cast<Bits<Float>>(left) ? right : left;
}

// NaNs are handled before the library call, so their resulting bits do not depend on how the
// library treats them. The same holds for the three rounding helpers that follow.
template <typename Float>
Float floatCeil(Float value) {
  return value != value ? quietNaN(value) : std::ceil(value);
}
template <typename Float>
Float floatFloor(Float value) {
  return value != value ? quietNaN(value) : std::floor(value);
}
template <typename Float>
Float floatTrunc(Float value) {
  return value != value ? quietNaN(value) : std::trunc(value);
}
// nearbyint rather than rint: it does not raise the inexact flag.
template <typename Float>
Float floatNearest(Float value) {
  // nearbyint follows the thread's current rounding mode. Ties go to even under the default mode,
  // so 2.5 gives 2 and 3.5 gives 4; another mode would change the results.
  return value != value ? quietNaN(value) : std::nearbyint(value);
}

// Both checks must precede the cast, because converting a NaN or an out-of-range value to an
// integer is undefined in C++. They rely on causeException not returning.
template <typename Int, typename Float, bool isUnsigned>
Int floatToInt(Float value, Float minValue, Float maxValue) {
  // Tested apart from the range: a NaN fails the range comparisons as well and would then be
  // reported as an overflow.
  if (value != value) causeException(Exception::Cause::invalidConversionToInteger);
  // The lower bound is exclusive for unsigned results and inclusive for signed ones. For uint32_t,
  // -0.5 is accepted and truncates to 0, while -1 is refused; for int32_t, -2147483648 itself is
  // accepted.
  const bool inRange =
      isUnsigned ? minValue < value && value < maxValue : minValue <= value && value < maxValue;
  if (!inRange) causeException(Exception::Cause::divideByZeroOrIntegerOverflow);
  return static_cast<Int>(value);
}

// The bounds that compiled code relies on: [-2^(n-1), 2^(n-1)) for n-bit signed results and
// (-1, 2^n) for unsigned ones, compared with the operand itself. They are exact in both types.
template <typename Int, typename Float>
constexpr Float upperBound() {
  // digits excludes the sign bit, so int32_t doubles 31 times to 2^31 and uint32_t 32 times to
  // 2^32. The bound is one past the largest integer because a power of two is exact in float,
  // whereas 2147483647 would round up to 2147483648.
  Float power = 1;
  for (int i = 0; i < std::numeric_limits<Int>::digits; ++i) power *= 2;
  return power;
}
template <typename Int, typename Float>
constexpr Float lowerBound() {
  return std::is_unsigned_v<Int> ? Float(-1) : -upperBound<Int, Float>();
}
// These checks pin the computed bounds at compile time, so a change to the helpers that shifts a
// limit fails the build.
static_assert(lowerBound<int32_t, double>() == -2147483648.0 &&
              upperBound<int32_t, float>() == 2147483648.0f);
static_assert(lowerBound<int64_t, float>() == -9223372036854775808.0f);
static_assert(upperBound<uint32_t, double>() == 4294967296.0 &&
              lowerBound<uint64_t, double>() == -1.0);
static_assert(upperBound<uint64_t, double>() == 18446744073709551616.0);

// Int must be named by the caller, while Float is deduced from the argument. The signedness of Int
// selects both the bounds and the way the lower one is compared.
template <typename Int, typename Float>
Int convertWithBounds(Float value) {
  return floatToInt<Int, Float, std::is_unsigned_v<Int>>(value, lowerBound<Int, Float>(),
                                                         upperBound<Int, Float>());
}

}  // namespace

float floatMinf32f32f32(float left, float right) { return floatMin(left, right); }
double floatMinf64f64f64(double left, double right) { return floatMin(left, right); }
float floatMaxf32f32f32(float left, float right) { return floatMax(left, right); }
double floatMaxf64f64f64(double left, double right) { return floatMax(left, right); }
float floatCeilf32f32(float value) { return floatCeil(value); }
double floatCeilf64f64(double value) { return floatCeil(value); }
float floatFloorf32f32(float value) { return floatFloor(value); }
double floatFloorf64f64(double value) { return floatFloor(value); }
float floatTruncf32f32(float value) { return floatTrunc(value); }
double floatTruncf64f64(double value) { return floatTrunc(value); }
float floatNearestf32f32(float value) { return floatNearest(value); }
double floatNearestf64f64(double value) { return floatNearest(value); }

int32_t floatToSignedInti32f32(float value) { return convertWithBounds<int32_t>(value); }
int32_t floatToSignedInti32f64(double value) { return convertWithBounds<int32_t>(value); }
int64_t floatToSignedInti64f32(float value) { return convertWithBounds<int64_t>(value); }
int64_t floatToSignedInti64f64(double value) { return convertWithBounds<int64_t>(value); }
// The unsigned results travel as the bit pattern of the signed integer of their width.
int32_t floatToUnsignedInti32f32(float value) {
  // The conversion back is modulo 2^32: 3000000000 is returned as -1294967296, which holds the
  // same 32 bits.
  return static_cast<int32_t>(convertWithBounds<uint32_t>(value));
}
int32_t floatToUnsignedInti32f64(double value) {
  return static_cast<int32_t>(convertWithBounds<uint32_t>(value));
}
int64_t floatToUnsignedInti64f32(float value) {
  return static_cast<int64_t>(convertWithBounds<uint64_t>(value));
}
int64_t floatToUnsignedInti64f64(double value) {
  return static_cast<int64_t>(convertWithBounds<uint64_t>(value));
}

void divideByZeroOrIntegerOverflowTrapnone() {
  causeException(Exception::Cause::divideByZeroOrIntegerOverflow);
}
void unreachableTrapnone() { causeException(Exception::Cause::reachedUnreachable); }
void accessViolationTrapnone() { causeException(Exception::Cause::accessViolation); }
void indirectCallIndexOutOfBoundsnone() { causeException(Exception::Cause::undefinedElement); }

void indirectCallSignatureMismatchnonei32i64i64(int32_t index, int64_t expectedSignature,
                                                int64_t table) {
  const auto* instance = reinterpret_cast<const TableInstance*>(table);
  const TableInstance::Element& element = instance->elements.data()[static_cast<int64_t>(index)];
  // Stays in the log line if the lookup finds nothing to put in its place.
  std::string description = "<unknown>";
  LLVMJIT::describeInstructionPointer(reinterpret_cast<uintptr_t>(element.code), description);
  const std::string expected =
      IR::asString(reinterpret_cast<const IR::FunctionType*>(expectedSignature));
  // asString dereferences its argument, so an element without a signature needs its own text.
  const std::string actual = element.signature ? IR::asString(element.signature) : "nullptr";
  Log::printf(Log::Category::debug,
              "call_indirect signature mismatch: expected %s at index %u but got %s (%s)\n",
              expected.c_str(), static_cast<unsigned>(index), actual.c_str(), description.c_str());
  // The code pointer decides the cause, not the signature: an empty element counts as undefined
  // rather than as mismatched.
  causeException(element.code ? Exception::Cause::indirectCallSignatureMismatch
                              : Exception::Cause::undefinedElement);
}

int32_t _growMemoryi32i32i64(int32_t deltaPages, int64_t memory) {
  auto* instance = reinterpret_cast<MemoryInstance*>(memory);
  if (!instance) throw std::runtime_error("quarn assert: memory");
  // Widening through int64_t keeps the sign, so -1 becomes 2^64 - 1 rather than 4294967295.
  const uint64_t delta = static_cast<uint64_t>(static_cast<int64_t>(deltaPages));
  // Tested before growing, so that a memory is never grown while -1 is reported. The sum
  // wraps for a negative delta, which the engine then refuses.
  constexpr uint64_t maxPages = 65536;
  // With 65530 pages, a delta of 6 reaches 65536 and passes, while 7 gives -1. With 2 pages and a
  // delta of -3, the sum wraps to 2^64 - 1 and is refused here; with 10 pages and -1 it wraps to 9
  // and goes on to growMemory.
  if (getMemoryNumPages(instance) + delta > maxPages) return -1;
  return static_cast<int32_t>(growMemory(instance, delta));
}

int32_t _currentMemoryi32i64(int64_t memory) {
  auto* instance = reinterpret_cast<MemoryInstance*>(memory);
  if (!instance) throw std::runtime_error("quarn assert: memory");
  const uint64_t pages = getMemoryNumPages(instance);
  // Capped before narrowing, since a plain cast would turn 2^32 pages into 0. The cap itself reads
  // as -1 in the signed result.
  return static_cast<int32_t>(pages > UINT32_MAX ? UINT32_MAX : pages);
}

void debugEnterFunctionnonei64(int64_t function) {
  Log::printf(Log::Category::debug, "ENTER: %s\n",
              reinterpret_cast<const FunctionInstance*>(function)->name.c_str());
  ++indentLevel;
}

void debugExitFunctionnonei64(int64_t function) {
  // Lowered first, to mirror the enter function. Calls must be paired on the same thread for the
  // depth to return to its earlier value.
  --indentLevel;
  Log::printf(Log::Category::debug, "EXIT:  %s\n",
              reinterpret_cast<const FunctionInstance*>(function)->name.c_str());
}

void debugBreaknone() {
  Log::printf(Log::Category::debug, "================== coreIntrinsics.debugBreak\n");
}

void initCoreIntrinsics() {}

// Registered in this order at load and released in reverse at exit. Without parameter
// types the signature comes from the one-argument FunctionType::get.
#define VORN_INTRINSIC(FUNCTION, OPERATION, RESULT, ...)                         \
  static Intrinsics::Function FUNCTION##Function(                                \
      "coreIntrinsics." OPERATION,                                               \
      IR::FunctionType::get(IR::ResultType::RESULT __VA_OPT__(, {__VA_ARGS__})), \
      reinterpret_cast<void*>(&FUNCTION))

using enum IR::ValueType;

// The first type is the result and the rest are parameters. They must match the C++ function by
// hand, because the cast to void* hides any difference from the compiler. The f32 and f64 variants
// share one operation name, so only the signature tells them apart.
VORN_INTRINSIC(floatMinf32f32f32, "floatMin", f32, f32, f32);
VORN_INTRINSIC(floatMinf64f64f64, "floatMin", f64, f64, f64);
VORN_INTRINSIC(floatMaxf32f32f32, "floatMax", f32, f32, f32);
VORN_INTRINSIC(floatMaxf64f64f64, "floatMax", f64, f64, f64);
VORN_INTRINSIC(floatCeilf32f32, "floatCeil", f32, f32);
VORN_INTRINSIC(floatCeilf64f64, "floatCeil", f64, f64);
VORN_INTRINSIC(floatFloorf32f32, "floatFloor", f32, f32);
VORN_INTRINSIC(floatFloorf64f64, "floatFloor", f64, f64);
VORN_INTRINSIC(floatTruncf32f32, "floatTrunc", f32, f32);
VORN_INTRINSIC(floatTruncf64f64, "floatTrunc", f64, f64);
VORN_INTRINSIC(floatNearestf32f32, "floatNearest", f32, f32);
VORN_INTRINSIC(floatNearestf64f64, "floatNearest", f64, f64);
VORN_INTRINSIC(floatToSignedInti32f32, "floatToSignedInt", i32, f32);
VORN_INTRINSIC(floatToSignedInti32f64, "floatToSignedInt", i32, f64);
VORN_INTRINSIC(floatToSignedInti64f32, "floatToSignedInt", i64, f32);
VORN_INTRINSIC(floatToSignedInti64f64, "floatToSignedInt", i64, f64);
// Registered with signed-looking i32 and i64 results because WebAssembly value types carry no
// signedness.
VORN_INTRINSIC(floatToUnsignedInti32f32, "floatToUnsignedInt", i32, f32);
VORN_INTRINSIC(floatToUnsignedInti32f64, "floatToUnsignedInt", i32, f64);
VORN_INTRINSIC(floatToUnsignedInti64f32, "floatToUnsignedInt", i64, f32);
VORN_INTRINSIC(floatToUnsignedInti64f64, "floatToUnsignedInt", i64, f64);
VORN_INTRINSIC(divideByZeroOrIntegerOverflowTrapnone, "divideByZeroOrIntegerOverflowTrap", none);
VORN_INTRINSIC(unreachableTrapnone, "unreachableTrap", none);
VORN_INTRINSIC(accessViolationTrapnone, "accessViolationTrap", none);
// The two i64 parameters carry the addresses of the expected signature and of the table.
VORN_INTRINSIC(indirectCallSignatureMismatchnonei32i64i64, "indirectCallSignatureMismatch", none,
               i32, i64, i64);
VORN_INTRINSIC(indirectCallIndexOutOfBoundsnone, "indirectCallIndexOutOfBounds", none);
VORN_INTRINSIC(_growMemoryi32i32i64, "growMemory", i32, i32, i64);
VORN_INTRINSIC(_currentMemoryi32i64, "currentMemory", i32, i64);
VORN_INTRINSIC(debugEnterFunctionnonei64, "debugEnterFunction", none, i64);
VORN_INTRINSIC(debugExitFunctionnonei64, "debugExitFunction", none, i64);
VORN_INTRINSIC(debugBreaknone, "debugBreak", none);

#undef VORN_INTRINSIC

}  // namespace Runtime

namespace IR {

const char* asString(ValueType type) {
  switch (type) {
    case ValueType::any:
      return "any";
    case ValueType::i32:
      return "i32";
    case ValueType::i64:
      return "i64";
    case ValueType::f32:
      return "f32";
    case ValueType::f64:
      return "f64";
  }
  // Reached only if the value is none of the enumerators. With no default case, compilers can warn
  // when a new enumerator is not handled here.
  Errors::unreachable();
}

const char* asString(ResultType type) {
  switch (type) {
    case ResultType::none:
      // Written like an empty parameter list, so that a function without a result still has text
      // after the arrow.
      return "()";
    case ResultType::i32:
      return "i32";
    case ResultType::i64:
      return "i64";
    case ResultType::f32:
      return "f32";
    case ResultType::f64:
      return "f64";
  }
  Errors::unreachable();
}

// The comma goes before each element but the first, so an empty list gives "()" and two types give
// "(i32,i64)".
std::string asString(const std::vector<ValueType>& types) {
  std::string text = "(";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i) text += ',';
    text += asString(types[i]);
  }
  return text + ")";
}

// The pointer is dereferenced without a test, so callers must pass a real type.
std::string asString(const FunctionType* type) {
  return asString(type->parameters) + "->" + asString(type->ret);
}

}  // namespace IR

namespace Errors {

void fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

void unreachable() { fatalf("reached unreachable code\n"); }

}  // namespace Errors
