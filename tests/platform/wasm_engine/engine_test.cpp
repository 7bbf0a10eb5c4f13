// The engine's own contracts: the numbers of the trap causes, which compiled code uses, and
// the default log sink, which writes each line whole.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_engine/ir.hpp>
#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_engine/runtime.hpp>

namespace {

using Cause = Runtime::Exception::Cause;

TEST(Trap, EachCauseHasTheNumberCompiledCodeUsesAndItsWords) {
  const struct {
    // The first number in a row must equal the enumerator's own value, and the words must match
    // both describeCause and the tail of the exception's text: cause 3 has to read "wasm trap:
    // integer overflow or divide by zero".
    Cause cause;
    int value;
    const char* words;
  } causes[] = {
      {Cause::unknown, 0, "unknown"},
      {Cause::accessViolation, 1, "access violation"},
      {Cause::divideByZeroOrIntegerOverflow, 3, "integer overflow or divide by zero"},
      {Cause::invalidConversionToInteger, 4, "invalid conversion to integer"},
      {Cause::reachedUnreachable, 6, "reached unreachable code"},
      {Cause::indirectCallSignatureMismatch, 7, "indirect call signature mismatch"},
      {Cause::undefinedElement, 8, "undefined table element"},
  };
  for (const auto& c : causes) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(static_cast<int>(c.cause), c.value);
    EXPECT_EQ(Runtime::describeCause(c.cause), c.words);
    // causeException has to leave by throwing. If it came back, the failure is recorded and the
    // loop still goes on to the next cause.
    try {
      Runtime::causeException(c.cause);
      ADD_FAILURE() << "returned";
    } catch (const Runtime::Exception& e) {
      EXPECT_EQ(e.cause(), c.cause);
      EXPECT_EQ(std::string(e.what()), std::string("wasm trap: ") + c.words);
    }
  }
  // Numbers that the table above does not name: 2 and 5 fall in its gaps, 9 and 255 past its end.
  // The text carries the number, so 2 gives "unknown cause 2", distinct from the plain "unknown"
  // of cause 0.
  for (int unused : {2, 5, 9, 255})
    EXPECT_EQ(Runtime::describeCause(static_cast<Cause>(unused)),
              "unknown cause " + std::to_string(unused));
}

// One object per signature, whatever its length, so that signatures compare by pointer; the
// three forms of get agree.
TEST(FunctionType, EverySignatureIsInternedOnce) {
  using IR::ResultType;
  using IR::ValueType;
  std::vector<ValueType> params;
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    for (ResultType r : {ResultType::none, ResultType::i32, ResultType::f64}) {
      const IR::FunctionType* t = IR::FunctionType::get(r, params);
      // A fresh copy of the vector, so the match must come from the contents and not from where
      // the list is stored.
      EXPECT_EQ(IR::FunctionType::get(r, std::vector<ValueType>(params)), t);
      EXPECT_EQ(t->ret, r);
      EXPECT_EQ(t->parameters, params);
      if (n == 0) {
        EXPECT_EQ(IR::FunctionType::get(r), t);
      }
      // A braced list has its length fixed in the source, so this form is compared only in the
      // round where params holds two types.
      if (n == 2) {
        EXPECT_EQ(IR::FunctionType::get(r, {params[0], params[1]}), t);
      }
      // The same types plus one more: a shared prefix must not be enough to match.
      std::vector<ValueType> longer = params;
      longer.push_back(ValueType::i64);
      EXPECT_NE(IR::FunctionType::get(r, longer), t);
    }
    // Added after the checks, so round n sees exactly n parameters. In round 7 their numbers are
    // 0, 1, 2, 3, 4, 0, 1.
    params.push_back(static_cast<ValueType>(n % 5));
  }
  // The same two types in the other order make another signature.
  EXPECT_NE(IR::FunctionType::get(ResultType::none, {ValueType::i32, ValueType::i64}),
            IR::FunctionType::get(ResultType::none, {ValueType::i64, ValueType::i32}));
}

// Neither function is called here; the registry test needs only their addresses.
void first() {}
void second() {}

// A name is listed once per signature while its registration lives; a second registration
// of both, or one missing a part, is refused and leaves the first in place.
TEST(Registry, OneFunctionPerNameAndSignature) {
  using IR::ResultType;
  using IR::ValueType;
  const IR::FunctionType* unary = IR::FunctionType::get(ResultType::none, {ValueType::i32});
  const IR::FunctionType* nullary = IR::FunctionType::get(ResultType::none);
  void* code = reinterpret_cast<void*>(&first);
  {
    // The inner block bounds the registrations: both objects are destroyed at its end, which the
    // two lookups after it rely on. A lookup yields the address of the registered object itself.
    const Intrinsics::Function f("test.registry", unary, code);
    EXPECT_EQ(Intrinsics::find("test.registry", unary), &f);
    EXPECT_EQ(Intrinsics::find("test.registry", nullary), nullptr);
    try {
      const Intrinsics::Function again("test.registry", unary, reinterpret_cast<void*>(&second));
      ADD_FAILURE() << "registered twice";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(),
                   "intrinsic \"test.registry\" is already registered with this signature");
    }
    EXPECT_EQ(Intrinsics::find("test.registry", unary), &f);
    const Intrinsics::Function other("test.registry", nullary, reinterpret_cast<void*>(&second));
    EXPECT_EQ(Intrinsics::find("test.registry", nullary), &other);
    EXPECT_EQ(Intrinsics::find("test.registry", unary), &f);
    // Each row has one null part: the name, the signature, then the code. The casts give all rows
    // one tuple type, which the braced list needs.
    for (const auto& bad :
         {std::make_tuple(static_cast<const char*>(nullptr), unary, code),
          std::make_tuple("test.bad", static_cast<const IR::FunctionType*>(nullptr), code),
          std::make_tuple("test.bad", unary, static_cast<void*>(nullptr))})
      EXPECT_THROW(Intrinsics::Function(std::get<0>(bad), std::get<1>(bad), std::get<2>(bad)),
                   std::invalid_argument);
    EXPECT_EQ(Intrinsics::find("test.bad", unary), nullptr);
  }
  EXPECT_EQ(Intrinsics::find("test.registry", unary), nullptr);
  EXPECT_EQ(Intrinsics::find("test.registry", nullary), nullptr);
}

// Growth stops at the memory's limit, also for a memory already past it; a refused growth
// changes nothing.
TEST(Memory, GrowsUpToItsLimitAndNoFurther) {
  // The result is the page count before growth, or -1 for a refusal. From 2 pages with a limit of
  // 5, adding 3 returns 2 and leaves 5, while adding 4 returns -1 and leaves 2. At 10 pages even a
  // growth of 0 is refused. In the last row 1 + UINT64_MAX wraps to 0, so a limit check on the
  // plain sum would let it through.
  const struct {
    uint64_t pages, max, delta;
    int64_t result;
    uint64_t after;
  } cases[] = {
      {0, 5, 5, 0, 5},
      {2, 5, 3, 2, 5},
      {2, 5, 4, -1, 2},
      {5, 5, 0, 5, 5},
      {5, 5, 1, -1, 5},
      {10, 5, 0, -1, 10},
      {10, 5, 1, -1, 10},
      {0, 65536, 65536, 0, 65536},
      {1, 65536, UINT64_MAX, -1, 1},
  };
  for (const auto& c : cases) {
    Runtime::MemoryInstance m;
    m.numPages = c.pages;
    m.maxPages = c.max;
    EXPECT_EQ(Runtime::growMemory(&m, c.delta), c.result) << c.pages << "+" << c.delta;
    EXPECT_EQ(Runtime::getMemoryNumPages(&m), c.after);
  }
}

// Lines of every length up to and past the sizes a formatter buffers, on the sink a program
// gets by default.
TEST(Log, DefaultSinkWritesEachLineWholeToStandardError) {
  Log::setSink(nullptr);
  for (const char* one : {"x", "\n"}) {
    testing::internal::CaptureStderr();
    Log::printf(Log::Category::debug, "%s", one);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), one);
  }
  // Lengths on either side of 16, 256 and 4096, then one far longer. The cycling letters show a
  // lost, repeated or misplaced piece, which a run of one letter could hide.
  for (size_t n : {0, 1, 2, 15, 16, 17, 255, 256, 257, 4095, 4096, 4097, 70000}) {
    std::string text(n, 'x');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
    testing::internal::CaptureStderr();
    Log::printf(Log::Category::debug, "%s|%d\n", text.c_str(), 42);
    // An empty line must add nothing to the captured text.
    Log::printf(Log::Category::error, "%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "|42\n") << n;
  }
}

TEST(Log, ASinkSeesTheFormattedLineAndAnEmptySinkRestoresTheDefault) {
  std::string seen;
  // Starts as a category other than the one logged first, so the check for debug passes only if
  // the sink has set it.
  Log::Category category = Log::Category::metrics;
  Log::setSink([&](Log::Category c, const std::string& line) {
    category = c;
    seen = line;
  });
  Log::printf(Log::Category::debug, "%s=%u%c", "n", 7u, '\n');
  EXPECT_EQ(seen, "n=7\n");
  EXPECT_EQ(category, Log::Category::debug);
  for (Log::Category c : {Log::Category::error, Log::Category::metrics, Log::Category::debug}) {
    Log::printf(c, "x");
    EXPECT_EQ(category, c);
  }
  // setSink hands back the sink it replaces, here the lambda. The lambda refers to this test's
  // locals, so it must be taken out before they go.
  Log::Sink mine = Log::setSink(nullptr);
  ASSERT_TRUE(mine);
  testing::internal::CaptureStderr();
  Log::printf(Log::Category::debug, "back\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");
  // Still the text of the loop's last line: "back" went to standard error and not to the replaced
  // sink.
  EXPECT_EQ(seen, "x");
}

}  // namespace
