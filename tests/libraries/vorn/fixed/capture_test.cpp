// What leaves the product and the quotient when the big-integer work inside them fails.
// The linker sends the module's calls of bigint::operator*= here (--wrap), so a failure
// can be raised from inside the real operators.
#include <functional>
#include <new>
#include <typeinfo>

#include <gtest/gtest.h>
#include <boost/interprocess/exceptions.hpp>

#include <vorn/core/bigint.hpp>
#include <vorn/fixed_real.hpp>

namespace {
// Runs ahead of each wrapped multiplication. While it is empty the calls go straight to the real
// operator.
std::function<void()> inject;
}

// With --wrap the linker binds the original symbol to the __wrap_ name and makes the original
// reachable as __real_. The mangled name has to match bigint::operator*= exactly, and the object
// arrives as an explicit first argument.
extern "C" vorn::bigint& __real__ZN4vorn6bigintmLERKS0_(vorn::bigint* self, const vorn::bigint& o);
extern "C" vorn::bigint& __wrap__ZN4vorn6bigintmLERKS0_(vorn::bigint* self, const vorn::bigint& o) {
  if (inject) inject();
  return __real__ZN4vorn6bigintmLERKS0_(self, o);
}

namespace {

using vorn::fixed_real;

class Capture : public ::testing::TestWithParam<bool> {
 protected:
  // The hook is global, so it is cleared here to keep one test's failure from reaching the next.
  void TearDown() override { inject = nullptr; }
  // Runs the product (parameter true) or the quotient of 2.5 and 4; the operand must not change.
  void run() {
    fixed_real a("2.5");
    // The destructor runs while the exception unwinds, so the operand is checked even though run()
    // never gets past the failing operator. It refers to a, which therefore has to be declared
    // first.
    struct restore {
      fixed_real& a;
      ~restore() { EXPECT_EQ(std::string(a), "2.5"); }
    } check{a};
    // Both operators multiply big integers inside, the quotient too, so the one hook can fail
    // either of them.
    GetParam() ? a *= fixed_real(4) : a /= fixed_real(4);
  }
  const char* method() const { return GetParam() ? "operator*=" : "operator/="; }
};

TEST_P(Capture, WorksWhenNothingFails) {
  fixed_real a("2.5");
  GetParam() ? a *= fixed_real(4) : a /= fixed_real(4);
  EXPECT_EQ(std::string(a), GetParam() ? "10." : "0.625");
}

TEST_P(Capture, StandardExceptionBecomesCode13) {
  inject = [] { throw std::bad_alloc(); };
  try {
    run();
    FAIL() << "no exception";
  } catch (const vorn::exception& e) {
    // The handler would also take derived types; typeid pins the exact one.
    EXPECT_EQ(typeid(e), typeid(vorn::exception));
    EXPECT_EQ(e.code(), 13);
    // The name recorded is that of std::exception, the type it was caught as, not of
    // std::bad_alloc. What was thrown shows only in the what text.
    EXPECT_EQ(e.name(), typeid(std::exception).name());
    EXPECT_STREQ(e.what(), std::bad_alloc().what());
    ASSERT_EQ(e.get_log().size(), 1u);
    const auto& m = e.get_log()[0];
    EXPECT_EQ(m.get_format(), "${what}: ");
    EXPECT_EQ(m.get_context().level(), 3);
    EXPECT_EQ(m.get_context().method(), method());
    const auto& values = m.get_data();
    // The two operands as text, followed by the text of the exception.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, "*this");
    EXPECT_EQ(values[0].second.as_string(), "2.5");
    EXPECT_EQ(values[1].first, "o");
    EXPECT_EQ(values[1].second.as_string(), "4.");
    EXPECT_EQ(values[2].first, "what");
    EXPECT_EQ(m.get_message(), std::string(std::bad_alloc().what()) + ": ");
  }
}

TEST_P(Capture, InterprocessBadAllocPassesUntouched) {
  // This type is let through as it is, unlike std::bad_alloc above, which gets converted.
  inject = [] { throw boost::interprocess::bad_alloc(); };
  EXPECT_THROW(run(), boost::interprocess::bad_alloc);
}

TEST_P(Capture, LibraryExceptionGainsTheOperands) {
  inject = [] { throw vorn::exception(vorn::log_message(VORN_LOG_CONTEXT(error), "inner"), 77); };
  try {
    run();
    FAIL() << "no exception";
  } catch (const vorn::exception& e) {
    EXPECT_EQ(e.code(), 77);
    // The capture appends to the exception it caught: the original message stays first, the
    // operands come second, and the code 77 is kept.
    ASSERT_EQ(e.get_log().size(), 2u);
    EXPECT_EQ(e.get_log()[0].get_format(), "inner");
    EXPECT_EQ(e.get_log()[1].get_data().size(), 2u);
    EXPECT_EQ(e.get_log()[1].get_context().method(), method());
  }
}

TEST_P(Capture, ForeignExceptionIsKept) {
  inject = [] { throw 42; };
  try {
    run();
    FAIL() << "no exception";
  } catch (const vorn::unhandled_exception& e) {
    // A thrown int carries no text, so the entry holds just the two operands. The int itself
    // travels as the inner exception and can be rethrown.
    ASSERT_EQ(e.get_log().size(), 1u);
    EXPECT_EQ(e.get_log()[0].get_data().size(), 2u);
    try {
      std::rethrow_exception(e.get_inner_exception());
    } catch (int i) {
      EXPECT_EQ(i, 42);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ProductAndQuotient, Capture, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "product" : "quotient"; });

}  // namespace
