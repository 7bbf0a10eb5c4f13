// The WebAssembly test suite's float scripts, run through the registered intrinsics: every
// assert_return and assert_trap of min, max, ceil, floor, trunc, nearest and the trapping
// float-to-integer conversions.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <testdata.hpp>
#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>

#include "trap.hpp"

namespace {

using IR::ResultType;
using IR::ValueType;
using Cause = Runtime::Exception::Cause;

// Where the intrinsics knowingly differ from the suite: the signed lower bound is tested on
// the operand, so these f64 operands in (-2^31 - 1, -2^31) trap with integer overflow.
struct Exception {
  const char* file;
  const char* invoke;
  const char* argument;
};
const Exception kExpectedDifferences[] = {
    {"conversions.wast", "i32.trunc_f64_s", "-2147483648.9"},
};

// --- a reader for the scripts' s-expressions ---------------------------------------------

struct Sexpr {
  bool isList = false;
  bool isString = false;
  std::string atom;
  std::vector<Sexpr> items;
  size_t line = 0;
};

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  std::vector<Sexpr> readAll() {
    std::vector<Sexpr> forms;
    for (skip(); i_ < s_.size(); skip()) forms.push_back(read());
    return forms;
  }

 private:
  void fail(const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line_) + ": " + what);
  }
  void skip() {
    while (i_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
        if (s_[i_++] == '\n') ++line_;
      } else if (s_.compare(i_, 2, ";;") == 0) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (s_.compare(i_, 2, "(;") == 0) {
        int depth = 0;
        do {
          if (i_ + 1 >= s_.size()) fail("unterminated block comment");
          if (s_.compare(i_, 2, "(;") == 0) ++depth, i_ += 2;
          else if (s_.compare(i_, 2, ";)") == 0) --depth, i_ += 2;
          else if (s_[i_++] == '\n') ++line_;
        } while (depth > 0);
      } else {
        return;
      }
    }
  }
  Sexpr read() {
    Sexpr e;
    e.line = line_;
    if (s_[i_] == '(') {
      e.isList = true;
      ++i_;
      for (skip(); i_ < s_.size() && s_[i_] != ')'; skip()) e.items.push_back(read());
      if (i_ >= s_.size()) fail("unclosed list");
      ++i_;
    } else if (s_[i_] == ')') {
      fail("unexpected )");
    } else if (s_[i_] == '"') {
      e.isString = true;
      for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
        if (s_[i_] == '\\') ++i_;
        e.atom += s_[i_];
      }
      if (i_++ >= s_.size()) fail("unterminated string");
    } else {
      while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && s_[i_] != '(' &&
             s_[i_] != ')' && s_[i_] != ';')
        e.atom += s_[i_++];
    }
    return e;
  }

  const std::string& s_;
  size_t i_ = 0;
  size_t line_ = 1;
};

// --- constants ----------------------------------------------------------------------------

struct Value {
  ValueType type;
  uint64_t bits;
};

// What an assert_return accepts.
struct Expected {
  ValueType type;
  enum { exact, canonicalNaN, arithmeticNaN } kind;
  uint64_t bits = 0;
};

std::string withoutUnderscores(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
  return s;
}

uint64_t parseInt(const std::string& literal, unsigned width) {
  std::string s = withoutUnderscores(literal);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[0] == '-', s.erase(0, 1);
  int base = s.rfind("0x", 0) == 0 ? 16 : 10;
  char* end = nullptr;
  errno = 0;
  uint64_t v = std::strtoull(s.c_str(), &end, base);
  if (errno || *end || s.empty()) throw std::runtime_error("bad integer " + literal);
  if (negative) v = 0 - v;
  return width == 32 ? v & 0xFFFFFFFFu : v;
}

uint64_t parseFloat(const std::string& literal, bool isF32) {
  std::string s = withoutUnderscores(literal);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[0] == '-', s.erase(0, 1);
  const uint64_t sign = isF32 ? uint64_t(1) << 31 : uint64_t(1) << 63;
  const uint64_t exponent = isF32 ? 0x7F800000u : 0x7FF0000000000000u;
  const uint64_t quiet = isF32 ? 0x400000u : uint64_t(1) << 51;
  uint64_t bits;
  if (s == "inf") {
    bits = exponent;
  } else if (s == "nan") {
    bits = exponent | quiet;
  } else if (s.rfind("nan:0x", 0) == 0) {
    uint64_t payload = std::strtoull(s.c_str() + 6, nullptr, 16);
    if (payload == 0 || payload >= quiet * 2) throw std::runtime_error("bad NaN " + literal);
    bits = exponent | payload;
  } else {
    char* end = nullptr;
    bits = isF32 ? std::bit_cast<uint32_t>(std::strtof(s.c_str(), &end))
                 : std::bit_cast<uint64_t>(std::strtod(s.c_str(), &end));
    if (*end || s.empty()) throw std::runtime_error("bad float " + literal);
  }
  return negative ? bits | sign : bits;
}

ValueType typeOfConst(const std::string& op) {
  static const std::map<std::string, ValueType> types = {
      {"i32.const", ValueType::i32}, {"i64.const", ValueType::i64},
      {"f32.const", ValueType::f32}, {"f64.const", ValueType::f64}};
  auto it = types.find(op);
  if (it == types.end()) throw std::runtime_error("not a constant: " + op);
  return it->second;
}

Value parseValue(const Sexpr& e) {
  if (!e.isList || e.items.size() != 2) throw std::runtime_error("bad constant");
  ValueType t = typeOfConst(e.items[0].atom);
  const std::string& v = e.items[1].atom;
  bool isInt = t == ValueType::i32 || t == ValueType::i64;
  return {t, isInt ? parseInt(v, t == ValueType::i32 ? 32 : 64) : parseFloat(v, t == ValueType::f32)};
}

Expected parseExpected(const Sexpr& e) {
  ValueType t = typeOfConst(e.items.at(0).atom);
  const std::string& v = e.items.at(1).atom;
  if (v == "nan:canonical") return {t, Expected::canonicalNaN};
  if (v == "nan:arithmetic") return {t, Expected::arithmeticNaN};
  return {t, Expected::exact, parseValue(e).bits};
}

bool matches(const Expected& e, uint64_t bits) {
  const bool isF32 = e.type == ValueType::f32;
  const uint64_t magnitude = isF32 ? 0x7FFFFFFFu : 0x7FFFFFFFFFFFFFFFu;
  const uint64_t canonical = isF32 ? 0x7FC00000u : 0x7FF8000000000000u;
  switch (e.kind) {
    case Expected::canonicalNaN: return (bits & magnitude) == canonical;
    case Expected::arithmeticNaN: return (bits & canonical) == canonical;
    case Expected::exact: return bits == e.bits;
  }
  return false;
}

// --- calling the intrinsics ---------------------------------------------------------------

// The export name and the result type of an invoked operation, or none if the scripts'
// operation is not one the intrinsics carry.
struct Target {
  std::string exportName;
  ResultType result;
};

std::optional<Target> targetOf(const std::string& invoke, const std::vector<Value>& args) {
  static const std::map<std::string, std::string> rounding = {
      {"min", "floatMin"},     {"max", "floatMax"},     {"ceil", "floatCeil"},
      {"floor", "floatFloor"}, {"trunc", "floatTrunc"}, {"nearest", "floatNearest"}};
  // iNN.trunc_fMM_s and _u; the saturating forms are not intrinsics.
  const std::string result = invoke.substr(0, 4), rest = invoke.size() > 4 ? invoke.substr(4) : "";
  if ((result == "i32." || result == "i64.") &&
      (rest == "trunc_f32_s" || rest == "trunc_f64_s" || rest == "trunc_f32_u" || rest == "trunc_f64_u")) {
    return Target{rest.back() == 's' ? "coreIntrinsics.floatToSignedInt" : "coreIntrinsics.floatToUnsignedInt",
                  result == "i32." ? ResultType::i32 : ResultType::i64};
  }
  std::string op = invoke;
  if (op.rfind("f32.", 0) == 0 || op.rfind("f64.", 0) == 0) op.erase(0, 4);
  auto it = rounding.find(op);
  if (it == rounding.end() || args.empty()) return std::nullopt;
  return Target{"coreIntrinsics." + it->second, static_cast<ResultType>(args[0].type)};
}

template <typename T>
T as(const Value& v) {
  if constexpr (sizeof(T) == 4) return std::bit_cast<T>(static_cast<uint32_t>(v.bits));
  else return std::bit_cast<T>(v.bits);
}
template <typename T>
uint64_t bitsOf(T v) {
  if constexpr (sizeof(T) == 4) return std::bit_cast<uint32_t>(v);
  else return std::bit_cast<uint64_t>(v);
}

// Calls `f` with C++ types taken from its registered signature.
uint64_t call(const Intrinsics::Function& f, const std::vector<Value>& a) {
  using Intrinsics::codeAs;
  const std::string sig = IR::asString(f.type());
  if (sig == "(f32,f32)->f32") return bitsOf(codeAs<float(float, float)>(f)(as<float>(a[0]), as<float>(a[1])));
  if (sig == "(f64,f64)->f64") return bitsOf(codeAs<double(double, double)>(f)(as<double>(a[0]), as<double>(a[1])));
  if (sig == "(f32)->f32") return bitsOf(codeAs<float(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->f64") return bitsOf(codeAs<double(double)>(f)(as<double>(a[0])));
  if (sig == "(f32)->i32") return bitsOf(codeAs<int32_t(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->i32") return bitsOf(codeAs<int32_t(double)>(f)(as<double>(a[0])));
  if (sig == "(f32)->i64") return bitsOf(codeAs<int64_t(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->i64") return bitsOf(codeAs<int64_t(double)>(f)(as<double>(a[0])));
  throw std::runtime_error("no caller for " + sig);
}

std::optional<Cause> causeOfMessage(const std::string& message) {
  if (message == "integer overflow") return Cause::divideByZeroOrIntegerOverflow;
  if (message == "invalid conversion to integer") return Cause::invalidConversionToInteger;
  return std::nullopt;
}

// --- the scripts --------------------------------------------------------------------------

class WastScripts : public ::testing::TestWithParam<const char*> {};

TEST_P(WastScripts, IntrinsicsAgreeWithTheScript) {
  VORN_REQUIRE_TESTDATA(dir, "wasm-spec");
  const std::string file = GetParam();
  if (!std::filesystem::exists(dir / file)) GTEST_SKIP() << file << " is not in " << dir;
  Runtime::initCoreIntrinsics();
  const std::string text = vorn::testing::read_file(dir / file);
  std::vector<Sexpr> forms;
  ASSERT_NO_THROW(forms = Reader(text).readAll()) << file;

  size_t returns = 0, traps = 0;
  std::set<std::string> differencesSeen;
  for (const Sexpr& form : forms) {
    if (!form.isList || form.items.empty()) continue;
    const std::string& kind = form.items[0].atom;
    if (kind != "assert_return" && kind != "assert_trap") continue;
    const std::string where = file + ":" + std::to_string(form.line);
    const Sexpr& invoke = form.items.at(1);
    if (!invoke.isList || invoke.items.at(0).atom != "invoke") continue;  // a module trap
    const std::string& name = invoke.items.at(1).atom;
    std::vector<Value> args;
    try {
      for (size_t i = 2; i < invoke.items.size(); ++i) args.push_back(parseValue(invoke.items[i]));
    } catch (const std::exception& e) {
      ADD_FAILURE() << where << ": " << e.what();
      continue;
    }
    std::optional<Target> target = targetOf(name, args);
    if (!target) continue;
    std::vector<ValueType> params;
    for (const Value& v : args) params.push_back(v.type);
    const Intrinsics::Function* f =
        Intrinsics::find(target->exportName, IR::FunctionType::get(target->result, params));
    if (!f) {
      ADD_FAILURE() << where << ": no intrinsic " << target->exportName << " for " << name;
      continue;
    }

    bool expectedDifference = false;
    for (const Exception& x : kExpectedDifferences)
      if (file == x.file && name == x.invoke && invoke.items.size() == 3 &&
          invoke.items[2].items.at(1).atom == x.argument)
        expectedDifference = true;

    std::optional<uint64_t> result;
    std::optional<Cause> cause = vorn::testing::trapCause([&] { result = call(*f, args); });
    if (expectedDifference) {
      differencesSeen.insert(name + " " + invoke.items[2].items[1].atom);
      EXPECT_EQ(cause, Cause::divideByZeroOrIntegerOverflow) << where << ": expected to trap";
      continue;
    }
    if (kind == "assert_return") {
      ++returns;
      if (cause) {
        ADD_FAILURE() << where << ": trapped: " << Runtime::describeCause(*cause);
        continue;
      }
      ASSERT_EQ(form.items.size(), 3u) << where;
      Expected expected = parseExpected(form.items[2]);
      EXPECT_TRUE(matches(expected, *result))
          << where << ": got 0x" << std::hex << *result << ", expected 0x" << expected.bits;
    } else {
      ++traps;
      std::optional<Cause> want = causeOfMessage(form.items.at(2).atom);
      ASSERT_TRUE(want) << where << ": unknown trap message " << form.items[2].atom;
      EXPECT_EQ(cause, want) << where;
    }
  }
  std::set<std::string> differencesListed;
  for (const Exception& x : kExpectedDifferences)
    if (file == x.file) differencesListed.insert(std::string(x.invoke) + " " + x.argument);
  EXPECT_EQ(differencesSeen, differencesListed) << "a listed difference is not in the script";
  EXPECT_GT(returns + traps, 0u) << "no assertion of the intrinsics' operations in " << file;
  RecordProperty("assert_return", static_cast<int>(returns));
  RecordProperty("assert_trap", static_cast<int>(traps));
}

INSTANTIATE_TEST_SUITE_P(Scripts, WastScripts,
                         ::testing::Values("f32.wast", "f64.wast", "conversions.wast", "float_misc.wast"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
