// The decimal text of uint128 against an independent conversion, the big-integer round trip,
// and the text of fixed_real for every raw value, which reads back to the same value.
//
// Input: 16 bytes, the high word then the low word, big-endian.
#include <sstream>
#include <string>

#include <vorn/core/bigint.hpp>
#include <vorn/fixed_real.hpp>
#include <vorn/uint128.hpp>

#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint64_t hi = in.u64(), lo = in.u64();
  const vorn::uint128 value(hi, lo);

  unsigned __int128 v = (static_cast<unsigned __int128>(hi) << 64) | lo;
  std::string expected;
  do {
    expected.insert(expected.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v);
  const std::string text = value;
  FUZZ_CHECK(text == expected, text + " instead of " + expected);
  std::ostringstream os;
  os << value;
  FUZZ_CHECK(os.str() == text);

  const vorn::bigint big = value;
  FUZZ_CHECK(vorn::uint128(big) == value, "the big-integer form does not come back");
  FUZZ_CHECK(big.limb(0) == lo && big.limb(1) == hi && big.limb_count() <= 2);

  const vorn::fixed_real real = vorn::fixed_real::from_fixed(value);
  const std::string real_text = real;
  FUZZ_CHECK(vorn::fixed_real(real_text).fixed == value, "\"" + real_text + "\" reads back as another value");
  return 0;
}
