// fixed_real from text, against an exact reading of the same text: the digits before the
// '.' and the first 18 after it, up to the first character that fits neither (or a NUL),
// give value·10^18, which must fit 128 bits. A text that starts with neither a digit nor a
// '.' is refused by the assertion, a value that does not fit by a plain exception. What is
// read is written back in the canonical text form, which reads back to the same value.
#include <string>

#include <vorn/exception.hpp>
#include <vorn/fixed_real.hpp>

#include "fuzz.hpp"

namespace {

using u128 = unsigned __int128;

struct reading {
  enum { refused, too_large, value } what;
  u128 fixed;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

reading read_exactly(const std::string& text) {
  const char* c = text.c_str();
  if (!is_digit(*c) && *c != '.') return {reading::refused, 0};
  u128 value = 0;
  bool overflow = false;
  for (; is_digit(*c); ++c) {
    overflow = overflow || __builtin_mul_overflow(value, u128(10), &value) ||
               __builtin_add_overflow(value, u128(*c - '0'), &value);
  }
  u128 scaled = 0;
  overflow = overflow || __builtin_mul_overflow(value, u128(1000000000000000000ull), &scaled);
  if (*c == '.') {
    ++c;
    uint64_t unit = 100000000000000000ull;  // the place of the first fractional digit
    for (; is_digit(*c) && unit; ++c, unit /= 10)
      overflow = overflow || __builtin_add_overflow(scaled, u128(*c - '0') * unit, &scaled);
  }
  if (overflow) return {reading::too_large, 0};
  return {reading::value, scaled};
}

// The canonical text of value / 10^18.
std::string canonical(u128 fixed) {
  u128 integer = fixed / 1000000000000000000ull;
  uint64_t fraction = static_cast<uint64_t>(fixed % 1000000000000000000ull);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(integer % 10)));
    integer /= 10;
  } while (integer);
  std::string frac(18, '0');
  for (int i = 17; i >= 0; --i, fraction /= 10) frac[i] = static_cast<char>('0' + fraction % 10);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return digits + "." + frac;
}

u128 native(const vorn::uint128& v) { return (u128(v.hi) << 64) | v.lo; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const reading expected = read_exactly(text);
  try {
    const vorn::fixed_real value(text);
    FUZZ_CHECK(expected.what == reading::value, "read \"" + text + "\", which is refused or too large");
    FUZZ_CHECK(native(value.fixed) == expected.fixed, "\"" + text + "\" read as " + std::string(value.fixed));
    const std::string written = value;
    FUZZ_CHECK(written == canonical(expected.fixed), "\"" + text + "\" written as \"" + written + "\"");
    FUZZ_CHECK(vorn::fixed_real(written) == value, "\"" + written + "\" does not read back");

    vorn::variant v;
    vorn::to_variant(value, v);
    FUZZ_CHECK(v.is_string() && v.get_string() == written);
    vorn::fixed_real back;
    vorn::from_variant(v, back);
    FUZZ_CHECK(back == value);

    const u128 integer = expected.fixed / 1000000000000000000ull;
    try {
      FUZZ_CHECK(value.to_uint64() == static_cast<uint64_t>(integer));
      FUZZ_CHECK(integer >> 64 == 0, "to_uint64 of an integer part of 2^64 or more");
    } catch (const vorn::assert_exception& e) {
      FUZZ_CHECK(integer >> 64 != 0, fuzz::describe(e));
      FUZZ_CHECK(fuzz::first_format(e) == "hi == 0: ", fuzz::describe(e));
    }
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(expected.what == reading::refused, "\"" + text + "\": " + fuzz::describe(e));
    FUZZ_CHECK(fuzz::first_format(e) == "*c == '.': ", fuzz::describe(e));
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(expected.what == reading::too_large, "\"" + text + "\": " + fuzz::describe(e));
  }
  return 0;
}
