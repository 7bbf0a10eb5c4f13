#pragma once
// The intrinsics that compiled contract code calls, exported under "coreIntrinsics." and the
// operation's name, and the text forms of WebAssembly types used in their diagnostics.
//
// Each function is named by its operation, its result type ("none" without result) and its
// parameter types. i64 parameters that carry runtime objects hold their addresses. Unsigned
// conversions return the bit pattern of the unsigned result in the integer of the same width.
// Traps are raised through Runtime::causeException (which throws Runtime::Exception) and so
// never return.
#include <cstdint>
#include <string>
#include <vector>

#include <vorn/wasm_engine/ir.hpp>

namespace Runtime {

///@{
/// Minimum and maximum. A NaN operand (the left one first) gives that NaN made quiet, payload
/// kept. Between operands that compare equal, min gives -0 over +0 and max gives +0 over -0.
[[nodiscard]] float floatMinf32f32f32(float left, float right);
[[nodiscard]] double floatMinf64f64f64(double left, double right);
[[nodiscard]] float floatMaxf32f32f32(float left, float right);
[[nodiscard]] double floatMaxf64f64f64(double left, double right);
///@}

///@{
/// Rounding to an integral value in the operand's precision: ceil toward +inf, floor toward
/// -inf, trunc toward zero, nearest to even on ties. A NaN gives that NaN made quiet; a zero
/// result keeps the operand's sign.
[[nodiscard]] float floatCeilf32f32(float value);
[[nodiscard]] double floatCeilf64f64(double value);
[[nodiscard]] float floatFloorf32f32(float value);
[[nodiscard]] double floatFloorf64f64(double value);
[[nodiscard]] float floatTruncf32f32(float value);
[[nodiscard]] double floatTruncf64f64(double value);
[[nodiscard]] float floatNearestf32f32(float value);
[[nodiscard]] double floatNearestf64f64(double value);
///@}

///@{
/// Conversion to an integer, truncating toward zero. A NaN traps with
/// invalidConversionToInteger (4); an operand outside the accepted range traps with
/// divideByZeroOrIntegerOverflow (3). Accepted: signed i32 -2^31 <= v < 2^31, signed i64
/// -2^63 <= v < 2^63, unsigned i32 -1 < v < 2^32, unsigned i64 -1 < v < 2^64. The signed lower
/// bound applies to the operand itself, so an f64 in (-2^31 - 1, -2^31) traps for i32.
[[nodiscard]] int32_t floatToSignedInti32f32(float value);
[[nodiscard]] int32_t floatToSignedInti32f64(double value);
[[nodiscard]] int64_t floatToSignedInti64f32(float value);
[[nodiscard]] int64_t floatToSignedInti64f64(double value);
[[nodiscard]] int32_t floatToUnsignedInti32f32(float value);
[[nodiscard]] int32_t floatToUnsignedInti32f64(double value);
[[nodiscard]] int64_t floatToUnsignedInti64f32(float value);
[[nodiscard]] int64_t floatToUnsignedInti64f64(double value);
///@}

///@{
/// Each traps with the cause its name says: divideByZeroOrIntegerOverflow (3),
/// reachedUnreachable (6), accessViolation (1), and for an index outside the table
/// undefinedElement (8).
void divideByZeroOrIntegerOverflowTrapnone();
void unreachableTrapnone();
void accessViolationTrapnone();
void indirectCallIndexOutOfBoundsnone();
///@}

/// Called when the function at `index` of the table at address `table` lacks the signature
/// (`const IR::FunctionType*` at address `expectedSignature`) that a call_indirect expects.
/// `index` must lie inside the table. Logs the expected and the found signature (category
/// debug), then traps with indirectCallSignatureMismatch (7), or with undefinedElement (8) when
/// the element holds no function.
void indirectCallSignatureMismatchnonei32i64i64(int32_t index, int64_t expectedSignature,
                                                int64_t table);

/// memory.grow on the Runtime::MemoryInstance at address `memory`, `deltaPages` taken as
/// sign-extended. Returns the previous page count, or -1 when the memory would pass 65536
/// pages (then it is not grown) or the engine refuses. Throws std::runtime_error ("quarn
/// assert: memory") for a null address.
int32_t _growMemoryi32i32i64(int32_t deltaPages, int64_t memory);
/// memory.size of the Runtime::MemoryInstance at address `memory`, capped at 4294967295 and
/// returned as i32. Throws std::runtime_error ("quarn assert: memory") for a null address.
[[nodiscard]] int32_t _currentMemoryi32i64(int64_t memory);

///@{
/// Call tracing of the Runtime::FunctionInstance at address `function`: enter logs
/// "ENTER: <name>" and deepens indentLevel; exit undoes that and logs "EXIT:  <name>".
void debugEnterFunctionnonei64(int64_t function);
void debugExitFunctionnonei64(int64_t function);
///@}
/// Logs "================== coreIntrinsics.debugBreak".
void debugBreaknone();

/// The calling thread's trace nesting depth; starts at 0.
extern thread_local int64_t indentLevel;

/// Does nothing: the intrinsics register themselves when the program loads. A program that
/// links the static library calls it so that the linker keeps the registrations.
void initCoreIntrinsics();

}  // namespace Runtime

namespace IR {

/// "any", "i32", "i64", "f32", "f64". Aborts the process (Errors::unreachable) for any other
/// value.
[[nodiscard]] const char* asString(ValueType type);
/// "()" for no result, else as for ValueType. Aborts the process for any other value.
[[nodiscard]] const char* asString(ResultType type);
/// "(" and the types separated by "," without spaces, then ")".
[[nodiscard]] std::string asString(const std::vector<ValueType>& types);
/// The parameter list, "->" and the result: "(i32,i64)->f32", "()->()".
[[nodiscard]] std::string asString(const FunctionType* type);

}  // namespace IR

namespace Errors {

/// Writes the printf-formatted message to standard error (no newline added), flushes it and
/// aborts the process.
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// fatalf("reached unreachable code\n").
[[noreturn]] void unreachable();

}  // namespace Errors
