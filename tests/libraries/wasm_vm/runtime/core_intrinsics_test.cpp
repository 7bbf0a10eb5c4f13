// Traps, memory growth and size, call tracing, type texts and the registration at load.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>

#include "../log_capture.hpp"
#include "trap.hpp"

namespace {

using namespace Runtime;
using Cause = Runtime::Exception::Cause;
using IR::FunctionType;
using IR::ResultType;
using IR::ValueType;
using vorn::testing::LogCapture;
using vorn::testing::trapCause;

// The intrinsics take pointers as i64 arguments. Going through uintptr_t keeps the address bits
// unchanged.
template <typename T>
int64_t address(T* p) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p));
}

// An index out of bounds has no cause of its own name here: it is reported as undefinedElement,
// the same cause that a call through an empty table element gets below.
TEST(TrapIntrinsics, EachRaisesItsCause) {
  EXPECT_EQ(trapCause(accessViolationTrapnone), Cause::accessViolation);
  EXPECT_EQ(trapCause(divideByZeroOrIntegerOverflowTrapnone), Cause::divideByZeroOrIntegerOverflow);
  EXPECT_EQ(trapCause(unreachableTrapnone), Cause::reachedUnreachable);
  EXPECT_EQ(trapCause(indirectCallIndexOutOfBoundsnone), Cause::undefinedElement);
}

// Its address belongs to no registered intrinsic, so the log has to describe it as <unknown>.
void notAnIntrinsic() {}

TEST(IndirectCallSignatureMismatch, LogsBothSignaturesThenTraps) {
  const FunctionType* expected = FunctionType::get(ResultType::none, {ValueType::i32});
  TableInstance table;
  // Elements 0 to 2 are left as resize() makes them, and index 0 serves as the empty element. Only
  // 3 and 4 are filled in.
  table.elements.resize(5);
  table.elements[3] = {FunctionType::get(ResultType::i32, {ValueType::i64, ValueType::i64}),
                       reinterpret_cast<const void*>(&notAnIntrinsic)};
  table.elements[4] = {FunctionType::get(ResultType::f64, {ValueType::f64}),
                       reinterpret_cast<const void*>(&floatCeilf64f64)};
  struct Case {
    int32_t index;
    Cause cause;
    std::string line;
  };
  // An element without a type traps as undefinedElement, while one with a different type traps as
  // a signature mismatch. Both write the log line first. Element 4 holds the code of a registered
  // intrinsic, so its line names that host function instead of <unknown>.
  const Case cases[] = {
      {0, Cause::undefinedElement,
       "call_indirect signature mismatch: expected (i32)->() at index 0 but got nullptr "
       "(<unknown>)\n"},
      {3, Cause::indirectCallSignatureMismatch,
       "call_indirect signature mismatch: expected (i32)->() at index 3 but got (i64,i64)->i32 "
       "(<unknown>)\n"},
      {4, Cause::indirectCallSignatureMismatch,
       "call_indirect signature mismatch: expected (i32)->() at index 4 but got (f64)->f64 "
       "(host function coreIntrinsics.floatCeil)\n"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps earlier lines out of the count below, and its destructor
    // puts the previous sink back.
    LogCapture log;
    EXPECT_EQ(trapCause([&] {
                indirectCallSignatureMismatchnonei32i64i64(c.index, address(expected),
                                                           address(&table));
              }),
              c.cause);
    // Must be an ASSERT, because the next checks index the first element of both vectors.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], c.line);
    EXPECT_EQ(log.categories[0], Log::Category::debug);
  }
}

TEST(GrowMemory, ReportsThePreviousSizeOrMinusOne) {
  struct Case {
    const char* what;
    uint64_t pages, engineMax;
    int32_t delta, result;
    uint64_t pagesAfter;
  };
  // On success the result is the size before growing: 65535 pages plus 1 reports 65535 and leaves
  // 65536. With a delta of 2 the total would be 65537, so the result is -1 and the page count
  // stays at 65535.
  const Case cases[] = {
      {"to the limit", 65535, 65536, 1, 65535, 65536},
      {"by nothing", 17, 65536, 0, 17, 17},
      {"past the limit", 65535, 65536, 2, -1, 65535},
      // The engine would grow it, but the result must not pass 65536 pages, and a memory is
      // not grown when -1 is reported.
      {"past the limit, engine allows", 65535, 1 << 20, 2, -1, 65535},
      {"engine refuses", 10, 12, 3, -1, 10},
      {"negative delta", 10, 1 << 20, -1, -1, 10},  // 2^64 - 1 pages, refused by the engine
  };
  for (const Case& c : cases) {
    MemoryInstance memory{c.pages, c.engineMax};
    EXPECT_EQ(_growMemoryi32i32i64(c.delta, address(&memory)), c.result) << c.what;
    // Checked for the refused rows too, since a -1 with a changed page count would tell the caller
    // that nothing had happened when it had.
    EXPECT_EQ(memory.numPages, c.pagesAfter) << c.what;
  }
}

TEST(CurrentMemory, ReportsPagesCappedAt32Bits) {
  MemoryInstance memory{17, 65536};
  EXPECT_EQ(_currentMemoryi32i64(address(&memory)), 17);
  // 2^33 pages do not fit in 32 bits. Plain truncation would give 0, so the expected -1 shows that
  // the count is capped at the largest unsigned value instead.
  MemoryInstance huge{uint64_t(1) << 33, uint64_t(1) << 34};
  EXPECT_EQ(_currentMemoryi32i64(address(&huge)), -1);  // 4294967295 as i32
}

TEST(MemoryIntrinsics, RefuseANullMemory) {
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types, and the loop over a braced list needs one common type.
  for (auto call : {+[] { _growMemoryi32i32i64(1, 0); }, +[] { (void)_currentMemoryi32i64(0); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "quarn assert: memory");
    }
  }
}

TEST(DebugIntrinsics, TraceEntryAndExitPerThread) {
  LogCapture log;
  FunctionInstance f{"f", nullptr, nullptr};
  // The depth is compared with its value at the start, because the counter belongs to the thread
  // and outlives a single test.
  const int64_t depth = indentLevel;
  debugEnterFunctionnonei64(address(&f));
  EXPECT_EQ(indentLevel, depth + 1);
  // Starts at -1 so that the 0 expected below can only come from the new thread. join() makes the
  // write visible before it is read.
  int64_t otherThread = -1;
  std::thread([&] { otherThread = indentLevel; }).join();
  EXPECT_EQ(otherThread, 0);
  debugExitFunctionnonei64(address(&f));
  EXPECT_EQ(indentLevel, depth);
  debugBreaknone();
  // The whole list is compared, so the order of the lines counts as well as their text, and any
  // additional line fails the test.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"ENTER: f\n", "EXIT:  f\n",
                                      "================== coreIntrinsics.debugBreak\n"}));
}

TEST(TypeText, SignaturesAndCodes) {
  // An empty parameter list and a missing result are both written as (), which gives ()->().
  EXPECT_EQ(IR::asString(FunctionType::get(ResultType::none)), "()->()");
  EXPECT_EQ(IR::asString(FunctionType::get(ResultType::f32, {ValueType::i32, ValueType::i64})),
            "(i32,i64)->f32");
  EXPECT_EQ(IR::asString(std::vector<ValueType>{ValueType::any, ValueType::f64}), "(any,f64)");
  EXPECT_STREQ(IR::asString(ValueType::f32), "f32");
  EXPECT_STREQ(IR::asString(ResultType::none), "()");
}

// EXPECT_DEATH runs its statement in a child process and matches the text against that process's
// stderr, so the abort does not end the test run. The DeathTest suffix makes googletest run this
// suite before the ordinary ones, ahead of tests that start threads.
TEST(TypeTextDeathTest, AnUnknownCodeAborts) {
  EXPECT_DEATH((void)IR::asString(static_cast<ValueType>(5)), "reached unreachable code");
  EXPECT_DEATH((void)IR::asString(static_cast<ResultType>(9)), "reached unreachable code");
}

// Deduces the signature from its argument, so functions of different types can share one column of
// the table below.
template <typename Signature>
void* code(Signature* f) {
  return reinterpret_cast<void*>(f);
}

TEST(Registration, ThirtyIntrinsicsInOrderWithTheirSignatures) {
  using V = ValueType;
  using R = ResultType;
  struct Row {
    const char* name;
    // Compared by pointer below, which works only if FunctionType::get returns the same object for
    // equal signatures.
    const FunctionType* type;
    void* code;
  };
  // The parameter type is spelled out because a braced list such as {V::f32, V::f32} could not be
  // deduced for an auto parameter.
  auto t = [](R r, std::initializer_list<V> p) { return FunctionType::get(r, p); };
  // The order of the rows is part of the check, as getAll() is compared with them index by index.
  // Names repeat: floatMin occurs for f32 and f64, and each floatToInt name occurs four times, so
  // only name and type together identify an entry.
  const Row rows[] = {
      {"coreIntrinsics.floatMin", t(R::f32, {V::f32, V::f32}), code(floatMinf32f32f32)},
      {"coreIntrinsics.floatMin", t(R::f64, {V::f64, V::f64}), code(floatMinf64f64f64)},
      {"coreIntrinsics.floatMax", t(R::f32, {V::f32, V::f32}), code(floatMaxf32f32f32)},
      {"coreIntrinsics.floatMax", t(R::f64, {V::f64, V::f64}), code(floatMaxf64f64f64)},
      {"coreIntrinsics.floatCeil", t(R::f32, {V::f32}), code(floatCeilf32f32)},
      {"coreIntrinsics.floatCeil", t(R::f64, {V::f64}), code(floatCeilf64f64)},
      {"coreIntrinsics.floatFloor", t(R::f32, {V::f32}), code(floatFloorf32f32)},
      {"coreIntrinsics.floatFloor", t(R::f64, {V::f64}), code(floatFloorf64f64)},
      {"coreIntrinsics.floatTrunc", t(R::f32, {V::f32}), code(floatTruncf32f32)},
      {"coreIntrinsics.floatTrunc", t(R::f64, {V::f64}), code(floatTruncf64f64)},
      {"coreIntrinsics.floatNearest", t(R::f32, {V::f32}), code(floatNearestf32f32)},
      {"coreIntrinsics.floatNearest", t(R::f64, {V::f64}), code(floatNearestf64f64)},
      {"coreIntrinsics.floatToSignedInt", t(R::i32, {V::f32}), code(floatToSignedInti32f32)},
      {"coreIntrinsics.floatToSignedInt", t(R::i32, {V::f64}), code(floatToSignedInti32f64)},
      {"coreIntrinsics.floatToSignedInt", t(R::i64, {V::f32}), code(floatToSignedInti64f32)},
      {"coreIntrinsics.floatToSignedInt", t(R::i64, {V::f64}), code(floatToSignedInti64f64)},
      {"coreIntrinsics.floatToUnsignedInt", t(R::i32, {V::f32}), code(floatToUnsignedInti32f32)},
      {"coreIntrinsics.floatToUnsignedInt", t(R::i32, {V::f64}), code(floatToUnsignedInti32f64)},
      {"coreIntrinsics.floatToUnsignedInt", t(R::i64, {V::f32}), code(floatToUnsignedInti64f32)},
      {"coreIntrinsics.floatToUnsignedInt", t(R::i64, {V::f64}), code(floatToUnsignedInti64f64)},
      {"coreIntrinsics.divideByZeroOrIntegerOverflowTrap", t(R::none, {}),
       code(divideByZeroOrIntegerOverflowTrapnone)},
      {"coreIntrinsics.unreachableTrap", t(R::none, {}), code(unreachableTrapnone)},
      {"coreIntrinsics.accessViolationTrap", t(R::none, {}), code(accessViolationTrapnone)},
      {"coreIntrinsics.indirectCallSignatureMismatch", t(R::none, {V::i32, V::i64, V::i64}),
       code(indirectCallSignatureMismatchnonei32i64i64)},
      {"coreIntrinsics.indirectCallIndexOutOfBounds", t(R::none, {}),
       code(indirectCallIndexOutOfBoundsnone)},
      {"coreIntrinsics.growMemory", t(R::i32, {V::i32, V::i64}), code(_growMemoryi32i32i64)},
      {"coreIntrinsics.currentMemory", t(R::i32, {V::i64}), code(_currentMemoryi32i64)},
      {"coreIntrinsics.debugEnterFunction", t(R::none, {V::i64}), code(debugEnterFunctionnonei64)},
      {"coreIntrinsics.debugExitFunction", t(R::none, {V::i64}), code(debugExitFunctionnonei64)},
      {"coreIntrinsics.debugBreak", t(R::none, {}), code(debugBreaknone)},
  };
  initCoreIntrinsics();
  const std::vector<const Intrinsics::Function*> all = Intrinsics::getAll();
  // Guards the loop, which runs over the registry's size but also indexes the 30 rows. A larger
  // registry would read past their end.
  ASSERT_EQ(all.size(), 30u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->name(), rows[i].name) << i;
    EXPECT_EQ(all[i]->type(), rows[i].type) << i << " " << IR::asString(all[i]->type());
    EXPECT_EQ(all[i]->code(), rows[i].code) << i;
    // Looking up by name and type has to lead back to the very same object, not just to an equal
    // one.
    EXPECT_EQ(Intrinsics::find(rows[i].name, rows[i].type), all[i]) << i;
  }
}

TEST(Registration, IntrinsicsAreCallableThroughTheRegistry) {
  // The second argument is a null function pointer that is never called; only its type matters.
  // From it come the IR type used for the lookup and the C++ signature under which the code is
  // returned.
  auto lookUp = [](const char* name, auto* signature) {
    using Signature = std::remove_pointer_t<decltype(signature)>;
    const Intrinsics::Function* f = Intrinsics::find(name, Intrinsics::typeOf<Signature>());
    // Throws instead of returning null, since the callers below call the result at once.
    if (!f) throw std::logic_error(std::string("not registered: ") + name);
    return Intrinsics::codeAs<Signature>(*f);
  };
  EXPECT_EQ(lookUp("coreIntrinsics.floatMax", (double (*)(double, double)) nullptr)(-1.0, 2.0),
            2.0);
  // 2.5 lies halfway between 2 and 3 and goes to the even neighbour, 2.
  EXPECT_EQ(lookUp("coreIntrinsics.floatNearest", (float (*)(float)) nullptr)(2.5f), 2.0f);
  EXPECT_EQ(lookUp("coreIntrinsics.floatToUnsignedInt", (int64_t(*)(double)) nullptr)(3.9), 3);
  EXPECT_EQ(trapCause([&] { lookUp("coreIntrinsics.unreachableTrap", (void (*)()) nullptr)(); }),
            Cause::reachedUnreachable);
  // Growing 2 pages by 3 returns the old size, 2, and leaves 5, which is within the limit of 10.
  MemoryInstance memory{2, 10};
  EXPECT_EQ(lookUp("coreIntrinsics.growMemory", (int32_t(*)(int32_t, int64_t)) nullptr)(
                3, address(&memory)),
            2);
  EXPECT_EQ(memory.numPages, 5u);
  // No such overload, and a C++ signature that is not the registered one.
  EXPECT_EQ(
      Intrinsics::find("coreIntrinsics.floatMin", Intrinsics::typeOf<float(double, double)>()),
      nullptr);
  const Intrinsics::Function* min =
      Intrinsics::find("coreIntrinsics.floatMin",
                       FunctionType::get(ResultType::f32, {ValueType::f32, ValueType::f32}));
  ASSERT_NE(min, nullptr);
  // codeAs compares the requested signature with the registered one. Without that, the f32 code
  // would be called with f64 arguments, which is undefined behaviour.
  EXPECT_THROW((void)Intrinsics::codeAs<double(double, double)>(*min), std::invalid_argument);
}

}  // namespace
