// The four shapes in which errors are raised, tested and annotated.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <vorn/exception.hpp>

namespace {

// A value that counts its conversions, to show that passing checks build nothing.
struct counted {
  int v;
};
// Shared by the whole binary, so the fixture sets it back to zero before each test.
int conversions = 0;
// Found through the argument's type when a macro turns a counted into a variant, so each
// conversion adds one here.
void to_variant(const counted& c, vorn::variant& out) {
  ++conversions;
  out = vorn::variant(c.v);
}

// Holds its own copies of the texts, so a recorded trip does not depend on how long the caller's
// pointers stay valid.
struct trip {
  std::string file, expression;
  uint32_t line = 0;
};
std::vector<trip> trips;
// The recorder is installed as a plain function and has no object to write to, hence the global
// list.
void record(const char* file, uint32_t line, const char* expression) {
  trips.push_back({file, expression, line});
}

class ErrorFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    trips.clear();
    conversions = 0;
    // Installing a recorder hands back the one it replaces, which TearDown puts back.
    previous = vorn::set_assert_trip_recorder(record);
  }
  void TearDown() override {
    vorn::set_assert_trip_recorder(previous);
    // The flag is global and some tests switch it on without switching it off. TearDown also runs
    // after a failed ASSERT has left the test early, so the setting cannot leak into the next
    // test.
    vorn::enable_record_assert_trip = false;
  }
  vorn::assert_trip_recorder previous = nullptr;
};

// Runs f and returns what it threw by value as vorn::exception. The copy keeps the code, name and
// log but loses the derived class, so tests that care about the class use their own handlers.
template <typename F>
vorn::exception caught(F f) {
  try {
    f();
  } catch (const vorn::exception& e) {
    return e;
  }
  // FAIL() returns without a value and so cannot be used in a function that returns an exception;
  // this records the failure and lets the function go on to return a default one.
  ADD_FAILURE() << "nothing was thrown";
  return vorn::exception();
}

TEST_F(ErrorFrame, AssertionFormatsAndArguments) {
  int hi = 3;
  auto without = caught([&] { VORN_ASSERT(hi == 0); });
  ASSERT_EQ(without.get_log().size(), 1u);
  EXPECT_EQ(without.code(), 10);
  EXPECT_EQ(without.name(), "assert_exception");
  EXPECT_STREQ(without.what(), "Assert Exception");
  // With no message given, the format is still the condition followed by a colon and a space.
  EXPECT_EQ(without.get_log()[0].get_format(), "hi == 0: ");
  EXPECT_EQ(without.get_log()[0].get_data().size(), 0u);
  EXPECT_EQ(without.get_log()[0].get_context().level(), vorn::log_level::error);
  // The assertion sits in a lambda, whose function name is operator().
  EXPECT_EQ(without.get_log()[0].get_context().method(), "operator()");

  // The uneven spacing is deliberate: turning the condition into text collapses it to "hi < 2".
  // The argument "twice" is not used by the format but is still kept in the data, as 2 * 3 = 6.
  auto with = caught([&] { VORN_ASSERT( hi  < 2, "hi is ${hi}", ("hi", hi)("twice", 2 * hi)); });
  const auto& m = with.get_log()[0];
  EXPECT_EQ(m.get_format(), "hi < 2: hi is ${hi}");  // the condition as the preprocessor spells it
  ASSERT_EQ(m.get_data().size(), 2u);
  EXPECT_EQ(m.get_data()[0].first, "hi");
  EXPECT_EQ(m.get_data()[1].second.as_int64(), 6);
  EXPECT_EQ(m.get_message(), "hi < 2: hi is 3");
  EXPECT_EQ(m.get_context().file(), __FILE__);
}

TEST_F(ErrorFrame, PassingChecksBuildNothing) {
  counted c{1};
  VORN_ASSERT(c.v == 1, "${c}", ("c", c));
  VELQA_ASSERT(c.v == 1, vorn::exception, "${c}", ("c", c));
  // The capture macro supplies the catch clauses, so it must directly follow the closing brace of
  // a try block. Nothing is thrown here, so c is never converted.
  try {
    (void)c;
  }
  VORN_CAPTURE_AND_RETHROW((c))
  EXPECT_EQ(conversions, 0);
  EXPECT_TRUE(trips.empty());
}

TEST_F(ErrorFrame, TripIsRecordedOnlyWhenEnabledWithTheBareCondition) {
  int x = 1;
  // The first failure happens with recording off and must leave the list empty; the same failure
  // after the switch adds exactly one entry.
  caught([&] { VORN_ASSERT(x == 2, "no"); });
  EXPECT_TRUE(trips.empty());
  vorn::enable_record_assert_trip = true;
  caught([&] { VORN_ASSERT(x == 2, "no"); });
  ASSERT_EQ(trips.size(), 1u);
  // The recorder gets the condition alone, while the log format for the same failure would be "x
  // == 2: no".
  EXPECT_EQ(trips[0].expression, "x == 2");
  EXPECT_EQ(trips[0].file, __FILE__);
}

TEST_F(ErrorFrame, PlainThrowAndChainAssertionCarryTheMessageAlone) {
  // Recording is switched on so that the empty list at the end proves these two macros do not
  // report trips, and not merely that recording was off.
  vorn::enable_record_assert_trip = true;
  auto plain = caught([] { VORN_THROW_EXCEPTION(vorn::exception, "get private key failed"); });
  EXPECT_EQ(plain.code(), 0);
  EXPECT_EQ(plain.name(), "exception");
  EXPECT_STREQ(plain.what(), "unspecified");
  EXPECT_EQ(plain.get_log()[0].get_format(), "get private key failed");
  EXPECT_EQ(plain.get_log()[0].get_context().level(), vorn::log_level::error);

  auto chain =
      caught([] { VELQA_ASSERT(1 + 1 == 3, vorn::assert_exception, "sum is ${s}", ("s", 2)); });
  // The code 10 comes from the exception class passed to the macro. Unlike VORN_ASSERT, this macro
  // does not put the condition in front of the message.
  EXPECT_EQ(chain.code(), 10);
  EXPECT_EQ(chain.get_log()[0].get_format(), "sum is ${s}");
  EXPECT_TRUE(trips.empty());
}

// An operation in the shape of a division that asserts inside a capture.
struct divider;
// Declared ahead of the struct because the capture inside operator/= converts both operands to
// variants; the body has to wait until divider is complete.
void to_variant(const divider& d, vorn::variant& out);
struct divider {
  int value;
  divider& operator/=(const divider& o) {
    try {
      // The check comes before the division, so a refused divisor leaves value unchanged.
      VORN_ASSERT(o.value > 0, "Divide by Zero");
      value /= o.value;
      return *this;
    }
    // No return is needed after this, since the macro's handlers end by throwing. The sequence
    // (*this)(o) becomes two arguments named by their own text, "*this" and "o".
    VORN_CAPTURE_AND_RETHROW((*this)(o))
  }
};
void to_variant(const divider& d, vorn::variant& out) { out = vorn::variant(d.value); }

TEST_F(ErrorFrame, AssertionInsideCaptureLeavesWithTwoMessages) {
  divider a{7}, zero{0};
  try {
    a /= zero;
    FAIL();
  } catch (const vorn::assert_exception& e) {
    ASSERT_EQ(e.get_log().size(), 2u);
    EXPECT_EQ(e.get_log()[0].get_format(), "o.value > 0: Divide by Zero");
    EXPECT_EQ(e.get_log()[0].get_context().level(), vorn::log_level::error);
    EXPECT_EQ(e.get_log()[0].get_context().method(), "operator/=");
    // The capture adds its message after the assertion's instead of replacing it. It was given no
    // text, so its format is empty and only the operands are carried, at warn level.
    const auto& capture = e.get_log()[1];
    EXPECT_EQ(capture.get_format(), "");
    EXPECT_EQ(capture.get_context().level(), vorn::log_level::warn);
    EXPECT_EQ(capture.get_context().method(), "operator/=");
    ASSERT_EQ(capture.get_data().size(), 2u);
    EXPECT_EQ(capture.get_data()[0].first, "*this");
    EXPECT_EQ(capture.get_data()[1].first, "o");
    EXPECT_EQ(capture.get_data()[1].second.as_int64(), 0);
  }
}

// Runs t inside the logging capture. The default digest of 5 gives later tests a known value to
// find in the rendered message.
template <typename Thrower>
void captured(Thrower t, int digest = 5) {
  try {
    t();
  }
  VORN_CAPTURE_LOG_AND_RETHROW(debug, "digest: ${digest}", (digest))
}

TEST_F(ErrorFrame, CaptureTurnsStandardExceptionsIntoCode13) {
  struct case_ {
    std::function<void()> thrower;
    std::string what;
  };
  const case_ cases[] = {
      {[] { throw std::runtime_error("boom"); }, "boom"},
      {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
  };
  for (const auto& c : cases) {
    try {
      captured(c.thrower);
      // The handler for the derived class comes first; after the vorn::exception handler it would
      // never be reached.
      FAIL();
    } catch (const vorn::assert_exception&) {
      FAIL() << "became an assertion";
    } catch (const vorn::exception& e) {
      EXPECT_EQ(e.code(), 13);
      // The name is that of std::exception itself, the type the macro catches, and not of the
      // class thrown, such as std::runtime_error.
      EXPECT_EQ(e.name(), typeid(std::exception).name());
      EXPECT_EQ(std::string(e.what()), c.what);
      ASSERT_EQ(e.get_log().size(), 1u);
      const auto& m = e.get_log()[0];
      // The capture puts "${what}: " before the caller's format and adds the matching argument
      // after the caller's own. For the first case this renders as "boom: digest: 5".
      EXPECT_EQ(m.get_format(), "${what}: digest: ${digest}");
      EXPECT_EQ(m.get_context().level(), vorn::log_level::debug);
      ASSERT_EQ(m.get_data().size(), 2u);
      EXPECT_EQ(m.get_data()[0].first, "digest");
      EXPECT_EQ(m.get_data()[1].first, "what");
      EXPECT_EQ(m.get_message(), c.what + ": digest: 5");
    }
  }
}

TEST_F(ErrorFrame, CapturePassesInterprocessBadAllocAndWrapsForeignExceptions) {
  // This class also derives from std::exception, so without separate treatment it would become
  // code 13 like the cases above; callers that catch it by type rely on it passing through
  // unchanged.
  EXPECT_THROW(captured([] { throw boost::interprocess::bad_alloc(); }),
               boost::interprocess::bad_alloc);
  try {
    // An int has no what() to read, so the capture keeps the original inside an
    // unhandled_exception, from which it can be thrown again as an int.
    captured([] { throw 42; });
    FAIL();
  } catch (const vorn::unhandled_exception& e) {
    EXPECT_EQ(e.get_log()[0].get_format(), "digest: ${digest}");
    EXPECT_THROW(std::rethrow_exception(e.get_inner_exception()), int);
    // Copied and rethrown, it stays what it is, with the foreign exception inside.
    const auto copy = e.dynamic_copy_exception();
    try {
      copy->dynamic_rethrow_exception();
    } catch (const vorn::unhandled_exception& again) {
      EXPECT_EQ(again.code(), vorn::unhandled_exception::code_value);
      EXPECT_EQ(again.get_log().size(), e.get_log().size());
      EXPECT_THROW(std::rethrow_exception(again.get_inner_exception()), int);
    } catch (...) {
      ADD_FAILURE() << "rethrown as another class";
    }
  }
}

TEST_F(ErrorFrame, CaptureKeepsTheClassCodeAndEarlierMessages) {
  try {
    // The thrown object is already a vorn exception, so the capture appends its own message and
    // lets the same class continue, with "inner" still first.
    captured([] { VORN_THROW_EXCEPTION(vorn::assert_exception, "inner"); });
    FAIL();
  } catch (const vorn::assert_exception& e) {
    ASSERT_EQ(e.get_log().size(), 2u);
    EXPECT_EQ(e.get_log()[0].get_format(), "inner");
    EXPECT_EQ(e.get_log()[1].get_format(), "digest: ${digest}");
  }
}

TEST_F(ErrorFrame, DynamicRethrowFollowsTheCode) {
  vorn::assert_exception a(vorn::log_message(VORN_LOG_CONTEXT(error), "x"));
  EXPECT_THROW(a.dynamic_rethrow_exception(), vorn::assert_exception);
  auto copy = a.dynamic_copy_exception();
  EXPECT_THROW(copy->dynamic_rethrow_exception(), vorn::assert_exception);
  EXPECT_NE(dynamic_cast<vorn::assert_exception*>(copy.get()), nullptr);

  // An assert_exception whose code is not 10 defers to the root: it comes back as a plain
  // vorn::exception.
  struct recoded : vorn::assert_exception {
    recoded() : vorn::assert_exception(vorn::log_message(VORN_LOG_CONTEXT(error), "y")) {
      // Assigning through the base replaces the code, name and text while the object remains an
      // assert_exception. The rethrow compares 77 with the class's 10, finds no match and throws
      // the root class instead.
      static_cast<vorn::exception&>(*this) = vorn::exception(77, "other", "other");
    }
  } r;
  try {
    r.dynamic_rethrow_exception();
  } catch (const vorn::assert_exception&) {
    FAIL() << "rethrown as assert_exception";
  } catch (const vorn::exception& e) {
    EXPECT_EQ(e.code(), 77);
  }
}

}  // namespace
