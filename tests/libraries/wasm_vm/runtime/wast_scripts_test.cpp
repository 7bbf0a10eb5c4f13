// The WebAssembly test suite's float scripts, run through the registered intrinsics: every
// assert_return and assert_trap of min, max, ceil, floor, trunc, nearest and the trapping
// float-to-integer conversions, as tests/vectors/wasm-spec/ tabulates them.
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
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
  // All three are compared as text with the table's cells, so the operand must be spelled as in
  // the table, down to the case of its hex digits.
  const char* file;
  const char* invoke;
  const char* operands;
};
// Truncated, the operand below is -2147483648, which fits an i32. An entry that matches no row of
// its file fails the test, so the list cannot go stale.
const Exception kExpectedDifferences[] = {
    {"conversions.tsv", "i32.trunc_f64_s", "f64:c1e00000001ccccd"},  // -2147483648.9
};

// --- the tables ---------------------------------------------------------------------------

struct Value {
  ValueType type;
  // Kept as bits because a floating-point comparison could not tell -0 from +0 or one NaN from
  // another. The 32-bit types use the low half.
  uint64_t bits;
};

// What an assertion accepts: a result, or a trap.
struct Expected {
  ValueType type = ValueType::any;
  // The kind decides which fields count: bits only for exact, cause only for trap. A trap leaves
  // type at any.
  enum { exact, canonicalNaN, arithmeticNaN, trap } kind = exact;
  uint64_t bits = 0;
  Cause cause{};
};

// One row: the script's line, the invoked operation, its operands and what it must give.
struct Row {
  // The cells are kept as text beside the parsed args for failure messages and for matching
  // kExpectedDifferences.
  std::string id, invoke, operands;
  std::vector<Value> args;
  Expected expected;
};

// A separator at the end adds no empty part, so a final newline makes no extra row. Empty parts in
// the middle are kept, and an empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

ValueType typeNamed(const std::string& name) {
  static const std::map<std::string, ValueType> types = {{"i32", ValueType::i32},
                                                         {"i64", ValueType::i64},
                                                         {"f32", ValueType::f32},
                                                         {"f64", ValueType::f64}};
  auto it = types.find(name);
  if (it == types.end()) throw std::runtime_error("unknown type " + name);
  return it->second;
}

// "f32:3f800000": a type and its value's bits in hex.
Value parseValue(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) throw std::runtime_error("bad value " + text);
  // Needs a name of its own, since end points into this string after the conversion.
  const std::string digits = text.substr(colon + 1);
  char* end = nullptr;
  const uint64_t bits = std::strtoull(digits.c_str(), &end, 16);
  // The empty case has its own check: strtoull then leaves end at the terminating NUL, which looks
  // like a complete parse.
  if (digits.empty() || *end) throw std::runtime_error("bad value " + text);
  return {typeNamed(text.substr(0, colon)), bits};
}

// Reads a trap name, a type with a NaN class such as "f32:nan:canonical", or a plain value. An
// unknown trap name falls through to parseValue and throws there, because its tail is not hex.
Expected parseExpected(const std::string& text) {
  Expected e;
  if (text == "trap:integer_overflow" || text == "trap:invalid_conversion") {
    e.kind = Expected::trap;
    e.cause = text == "trap:integer_overflow" ? Cause::divideByZeroOrIntegerOverflow
                                              : Cause::invalidConversionToInteger;
  } else if (text.ends_with(":nan:canonical") || text.ends_with(":nan:arithmetic")) {
    e.type = typeNamed(text.substr(0, 3));
    e.kind = text.ends_with("canonical") ? Expected::canonicalNaN : Expected::arithmeticNaN;
  } else {
    const Value v = parseValue(text);
    e.type = v.type;
    e.bits = v.bits;
  }
  return e;
}

// The rows of a table, after its header line.
std::vector<Row> readTable(const std::string& text) {
  std::vector<Row> rows;
  std::vector<std::string> lines = split(text, '\n');
  if (lines.empty() || lines[0] != "id\top\toperands\texpected")
    throw std::runtime_error("not a table");
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = split(lines[i], '\t');
    // An operation without operands still has four cells, the third one empty, and gets no args.
    if (cells.size() != 4)
      throw std::runtime_error("row " + std::to_string(i) + " has not 4 cells");
    Row r{cells[0], cells[1], cells[2], {}, parseExpected(cells[3])};
    for (const std::string& v : split(cells[2], ' ')) r.args.push_back(parseValue(v));
    rows.push_back(std::move(r));
  }
  return rows;
}

// A canonical NaN has only the quiet bit set in its fraction, with either sign: ffc00000 matches
// for f32. An arithmetic NaN needs the quiet bit but may carry more, so 7fc00001 matches only that
// kind and 7f800001 neither.
bool matches(const Expected& e, uint64_t bits) {
  const bool isF32 = e.type == ValueType::f32;
  const uint64_t magnitude = isF32 ? 0x7FFFFFFFu : 0x7FFFFFFFFFFFFFFFu;
  const uint64_t canonical = isF32 ? 0x7FC00000u : 0x7FF8000000000000u;
  switch (e.kind) {
    case Expected::canonicalNaN:
      return (bits & magnitude) == canonical;
    case Expected::arithmeticNaN:
      return (bits & canonical) == canonical;
    case Expected::exact:
      return bits == e.bits;
    case Expected::trap:
      // A call that returned cannot satisfy an expected trap; the test compares causes itself.
      return false;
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

// A conversion names its result type first: "i32.trunc_f64_s" becomes floatToSignedInt giving i32.
// The other operations may have a type prefix, which is dropped, and their result has the type of
// the first operand. The operand types in the name are not used for the lookup; the row's values
// supply them.
std::optional<Target> targetOf(const std::string& invoke, const std::vector<Value>& args) {
  static const std::map<std::string, std::string> rounding = {
      {"min", "floatMin"},     {"max", "floatMax"},     {"ceil", "floatCeil"},
      {"floor", "floatFloor"}, {"trunc", "floatTrunc"}, {"nearest", "floatNearest"}};
  // iNN.trunc_fMM_s and _u; the saturating forms are not intrinsics.
  const std::string result = invoke.substr(0, 4), rest = invoke.size() > 4 ? invoke.substr(4) : "";
  if ((result == "i32." || result == "i64.") && (rest == "trunc_f32_s" || rest == "trunc_f64_s" ||
                                                 rest == "trunc_f32_u" || rest == "trunc_f64_u")) {
    return Target{rest.back() == 's' ? "coreIntrinsics.floatToSignedInt"
                                     : "coreIntrinsics.floatToUnsignedInt",
                  result == "i32." ? ResultType::i32 : ResultType::i64};
  }
  std::string op = invoke;
  if (op.rfind("f32.", 0) == 0 || op.rfind("f64.", 0) == 0) op.erase(0, 4);
  auto it = rounding.find(op);
  if (it == rounding.end() || args.empty()) return std::nullopt;
  // The cast relies on both enumerations giving a shared type the same number.
  return Target{"coreIntrinsics." + it->second, static_cast<ResultType>(args[0].type)};
}

template <typename T>
T as(const Value& v) {
  // bit_cast requires equal sizes, so a 32-bit value is first cut to its low half.
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<T>(static_cast<uint32_t>(v.bits));
  else
    return std::bit_cast<T>(v.bits);
}
template <typename T>
uint64_t bitsOf(T v) {
  // Going through uint32_t keeps the upper half zero: an i32 of -1 gives ffffffff, as the table
  // writes it, and not a sign-extended 64-bit value.
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<uint32_t>(v);
  else
    return std::bit_cast<uint64_t>(v);
}

// Calls `f` with C++ types taken from its registered signature.
uint64_t call(const Intrinsics::Function& f, const std::vector<Value>& a) {
  using Intrinsics::codeAs;
  // The C++ type must be exactly that of the registered function, since a call through another
  // function type is undefined. The operands are not counted here: the caller found f by a
  // signature built from these same values.
  const std::string sig = IR::asString(f.type());
  if (sig == "(f32,f32)->f32")
    return bitsOf(codeAs<float(float, float)>(f)(as<float>(a[0]), as<float>(a[1])));
  if (sig == "(f64,f64)->f64")
    return bitsOf(codeAs<double(double, double)>(f)(as<double>(a[0]), as<double>(a[1])));
  if (sig == "(f32)->f32") return bitsOf(codeAs<float(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->f64") return bitsOf(codeAs<double(double)>(f)(as<double>(a[0])));
  if (sig == "(f32)->i32") return bitsOf(codeAs<int32_t(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->i32") return bitsOf(codeAs<int32_t(double)>(f)(as<double>(a[0])));
  if (sig == "(f32)->i64") return bitsOf(codeAs<int64_t(float)>(f)(as<float>(a[0])));
  if (sig == "(f64)->i64") return bitsOf(codeAs<int64_t(double)>(f)(as<double>(a[0])));
  // trapCause catches only Runtime::Exception, so this error leaves the test as a failure and is
  // not taken for a trap.
  throw std::runtime_error("no caller for " + sig);
}

// --- the scripts --------------------------------------------------------------------------

class WastScripts : public ::testing::TestWithParam<const char*> {};

TEST_P(WastScripts, IntrinsicsAgreeWithTheScript) {
  const std::string file = GetParam();
  VORN_REQUIRE_TESTDATA(path, "wasm-spec", file);
  Runtime::initCoreIntrinsics();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = readTable(vorn::testing::read_file(path))) << file;

  size_t returns = 0, traps = 0;
  std::set<std::string> differencesSeen;
  for (const Row& row : rows) {
    const std::string where = file + ":" + row.id + " " + row.invoke + " " + row.operands;
    std::optional<Target> target = targetOf(row.invoke, row.args);
    if (!target) {
      // An unknown operation fails instead of being skipped, so no row of a table goes unchecked
      // unnoticed.
      ADD_FAILURE() << where << ": not an operation of the intrinsics";
      continue;
    }
    std::vector<ValueType> params;
    for (const Value& v : row.args) params.push_back(v.type);
    // The name alone is not enough: floatMin, for one, is looked up for f32 and for f64, and the
    // signature tells them apart.
    const Intrinsics::Function* f =
        Intrinsics::find(target->exportName, IR::FunctionType::get(target->result, params));
    if (!f) {
      ADD_FAILURE() << where << ": no intrinsic " << target->exportName << " for " << row.invoke;
      continue;
    }

    bool expectedDifference = false;
    for (const Exception& x : kExpectedDifferences)
      if (file == x.file && row.invoke == x.invoke && row.operands == x.operands)
        expectedDifference = true;

    std::optional<uint64_t> result;
    // A trap leaves the lambda before the assignment, so once trapCause returns, exactly one of
    // result and cause is set.
    std::optional<Cause> cause = vorn::testing::trapCause([&] { result = call(*f, row.args); });
    if (expectedDifference) {
      differencesSeen.insert(row.invoke + " " + row.operands);
      // The difference itself is asserted: if the intrinsic stops trapping on this operand, the
      // row fails and the entry has to go. Such rows count neither as returns nor as traps.
      EXPECT_EQ(cause, Cause::divideByZeroOrIntegerOverflow) << where << ": expected to trap";
      continue;
    }
    if (row.expected.kind != Expected::trap) {
      ++returns;
      if (cause) {
        ADD_FAILURE() << where << ": trapped: " << Runtime::describeCause(*cause);
        // There is no result to compare after a trap, so the row must end before *result is read.
        continue;
      }
      EXPECT_TRUE(matches(row.expected, *result))
          << where << ": got 0x" << std::hex << *result << ", expected 0x" << row.expected.bits;
    } else {
      ++traps;
      // A call that returned leaves cause empty, which equals no cause, so a missing trap fails
      // here as well.
      EXPECT_EQ(cause, row.expected.cause) << where;
    }
  }
  // Each script runs as its own test, so only the entries for this file are expected; for the
  // others both sets are empty.
  std::set<std::string> differencesListed;
  for (const Exception& x : kExpectedDifferences)
    if (file == x.file) differencesListed.insert(std::string(x.invoke) + " " + x.operands);
  EXPECT_EQ(differencesSeen, differencesListed) << "a listed difference is not in the script";
  // Without this a table holding only its header line would pass.
  EXPECT_GT(returns + traps, 0u) << "no assertion of the intrinsics' operations in " << file;
  RecordProperty("assert_return", static_cast<int>(returns));
  RecordProperty("assert_trap", static_cast<int>(traps));
  std::cout << file << ": " << returns << " results, " << traps << " traps, "
            << differencesSeen.size() << " listed differences\n";
}

INSTANTIATE_TEST_SUITE_P(Scripts, WastScripts,
                         ::testing::Values("f32.tsv", "f64.tsv", "conversions.tsv",
                                           "float_misc.tsv"),
                         [](const auto& info) {
                           // Test names may not contain a point, so "float_misc.tsv" becomes
                           // "float_misc".
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
