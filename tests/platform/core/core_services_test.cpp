// The core services: digests, base58, dynamic values, messages and unpacking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include <vorn/core/base58.hpp>
#include <vorn/core/bigint.hpp>
#include <vorn/core/exception_base.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/raw.hpp>
#include <vorn/core/variant.hpp>

#include <failure.hpp>
#include <random.hpp>

namespace {

// The digits come out in lowercase, two per byte, so the result can be compared directly with the
// lowercase tables below.
std::string hex(const std::vector<char>& v) { return vorn::to_hex(v.data(), v.size()); }
// The buffer is sized from the text, two digits to a byte. An odd length or a character that is
// not a digit makes from_hex throw, so the rounding down of the halved size does not reach the
// caller.
std::vector<char> unhex(const std::string& h) {
  std::vector<char> out(h.size() / 2);
  vorn::from_hex(h, out.data(), out.size());
  return out;
}
std::string upper(std::string s) {
  // toupper is undefined for negative arguments other than EOF, and a plain char above 0x7f may be
  // negative, hence the step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
using vorn::testing::first_message;

TEST(Digests, KnownAnswers) {
  EXPECT_EQ(vorn::sha256::hash("abc").str(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(vorn::sha256::hash("").str(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(vorn::sha512::hash("abc").str(),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(vorn::ripemd160::hash("abc", 3).str(), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

TEST(Digests, EncoderMatchesOneShotAcrossWrites) {
  std::string text(1000, 'q');
  vorn::sha256::encoder e;
  // The text is fed in pieces of 7 that do not divide it evenly: 142 pieces cover 994 characters,
  // and the last write, at i = 994, takes the remaining 6. Without the min it would read past the
  // end of the text.
  for (size_t i = 0; i < text.size(); i += 7)
    e.write(text.data() + i, static_cast<uint32_t>(std::min<size_t>(7, text.size() - i)));
  EXPECT_EQ(e.result(), vorn::sha256::hash(text));
  // The same encoder is used for a second message. Its digest must be that of "abc" alone, with
  // nothing carried over from the 1000 characters before.
  e.reset();
  e.write("abc", 3);
  EXPECT_EQ(e.result(), vorn::sha256::hash("abc"));
}

TEST(Digests, DefaultIsZeroAndOrderIsBytewise) {
  vorn::sha256 zero, one;
  EXPECT_EQ(zero.str(), std::string(64, '0'));
  // Byte 31 is the last one, so this is the smallest digest above zero, with the text 00...01.
  one.data()[31] = 1;
  EXPECT_NE(zero, one);
  EXPECT_LT(zero, one);
  vorn::sha256 high;
  // As a signed char 0x80 is -128, so a signed comparison would sort this digest below the other
  // two.
  high.data()[0] = static_cast<char>(0x80);
  EXPECT_LT(one, high);  // byte 0 is the most significant, and compares unsigned
}

// Equality must look at every byte: a pair that differs in any one of them is unequal.
TEST(Digests, EqualityLooksAtEveryByte) {
  // The first byte, the last byte, and one that is not at the start of a 4 or 8 byte word, so a
  // comparison by words that skips part of its input is caught too.
  for (size_t i : {size_t{0}, size_t{17}, size_t{31}}) {
    vorn::sha256 a, b;
    b.data()[i] = 1;
    EXPECT_FALSE(a == b) << i;
    EXPECT_TRUE(a != b) << i;
    // With the byte set back the two must be equal again: the answer depends on the present bytes
    // alone.
    b.data()[i] = 0;
    EXPECT_TRUE(a == b) << i;
  }
  // The other two digest types are tried at their last byte, 63 of 64 and 19 of 20, where a
  // comparison that stops too early would miss the difference.
  vorn::sha512 a, b;
  b.data()[63] = 1;
  EXPECT_NE(a, b);
  vorn::ripemd160 c, d;
  d.data()[19] = 1;
  EXPECT_NE(c, d);
}

TEST(Digests, VariantRoundTripAndBadText) {
  vorn::sha256 h = vorn::sha256::hash("x");
  vorn::variant v(h);
  EXPECT_EQ(v.as_string(), h.str());
  EXPECT_EQ(v.as<vorn::sha256>(), h);
  // Uppercase digits are accepted on input by both the variant conversion and the constructor,
  // while str() gives lowercase.
  EXPECT_EQ(vorn::variant(upper(h.str())).as<vorn::sha256>(), h);
  EXPECT_EQ(vorn::sha256(upper(h.str())), h);
  for (const char* bad : {"", "00",
                          "zz"
                          "00000000000000000000000000000000000000000000000000000000000000"}) {
    EXPECT_THROW((void)vorn::variant(bad).as<vorn::sha256>(), vorn::exception) << bad;
  }
  // The bad digit is the last of 64. A decoder that wrote straight into the target would have
  // changed 31 bytes of it before the failure, so the text has to be decoded completely before the
  // target is assigned.
  vorn::sha256 kept = h;
  EXPECT_THROW(vorn::from_variant(vorn::variant(std::string(63, 'a') + "g"), kept),
               vorn::exception);
  EXPECT_EQ(kept, h);
}

// A digest's text may be a K1 secret: a refused text is named by its length and the place
// of its first bad digit, and no part of it reaches the exception.
TEST(Digests, RefusedTextIsNeverEchoed) {
  const std::string secret = "3b975cf6f0ebec4a77f16af554bb4580e89f8e252efd547c83d872830242ba3c";
  // The first case has the right length and one bad digit at index 40; the others contain only hex
  // digits and fail on their length. The doubled text has 128 digits, which is valid for a sha512
  // but must still be refused for a sha256.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {secret.substr(0, 40) + "x" + secret.substr(41),
       "64 characters has a non-hex character at position 40"},
      {secret.substr(0, 63), "got 63 characters"},
      {secret + "7", "got 65 characters"},
      {secret + secret, "got 128 characters"},
  };
  for (const auto& c : cases) {
    // Both ways from text to digest are tried, since a message that leaks through either one would
    // be enough to expose the text.
    for (int via_variant : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.says << (via_variant ? " (variant)" : " (constructor)"));
      try {
        if (via_variant)
          (void)vorn::variant(c.text).as<vorn::sha256>();
        else
          vorn::sha256{c.text};
        ADD_FAILURE() << "accepted";
      } catch (const vorn::exception& e) {
        const std::string detail = e.to_detail_string();
        EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
        // The text is cut into consecutive pieces of 8 characters, and none of them may occur in
        // the detail text. Any echoed run of 15 characters contains at least one whole piece, so a
        // partial echo of that length is found as well.
        for (size_t at = 0; at + 8 <= c.text.size(); at += 8)
          EXPECT_EQ(detail.find(c.text.substr(at, 8)), std::string::npos) << detail;
      }
    }
  }
  // The same 64 digits are half a sha512, and twice the text is a whole one: the required length
  // follows the type asked for, not the value.
  EXPECT_THROW((void)vorn::variant(secret).as<vorn::sha512>(), vorn::exception);
  EXPECT_EQ(vorn::variant(secret + secret).as<vorn::sha512>().str(), secret + secret);
}

// The hex member must be lowercase, because it is compared with the output of hex().
struct base58_case {
  const char* hex;
  const char* text;
};

TEST(Base58, KnownTexts) {
  // A leading zero byte becomes one '1', so 0000 gives "11". Other bytes are read as one
  // big-endian number: 0x61 is 97 = 1 * 58 + 39, and the digits 1 and 39 are written '2' and 'g'.
  const base58_case cases[] = {
      {"", ""},
      {"00", "1"},
      {"0000", "11"},
      {"61", "2g"},
      {"626262", "a3gV"},
      {"636363", "aPEr"},
      {"516b6fcd0f", "ABnLTmg"},
      {"00000000000000000000", "1111111111"},
      {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
      {"48656c6c6f20576f726c6421", "2NEpo7TZRRrLZSi2U"},
  };
  for (const auto& c : cases) {
    std::vector<char> bytes = unhex(c.hex);
    EXPECT_EQ(vorn::to_base58(bytes), c.text) << c.hex;
    EXPECT_EQ(hex(vorn::from_base58(c.text)), c.hex) << c.text;
  }
}

// The first character outside the alphabet is named with its position, wherever it stands:
// among the leading 1s, after them, or before a second bad one.
TEST(Base58, RefusesCharactersOutsideTheAlphabet) {
  // pos is a zero-based index into the text. In "zz0O" both of the last characters are bad and the
  // one at 2 is reported. The case with a NUL is built with an explicit length, since a plain
  // literal would end before it.
  const struct {
    std::string text;
    char c;
    uint64_t pos;
  } cases[] = {
      {"0", '0', 0},        {"O", 'O', 0},
      {"I", 'I', 0},        {"l", 'l', 0},
      {"2g!", '!', 2},      {"a3 gV", ' ', 2},
      {"11l", 'l', 2},      {"1+1", '+', 1},
      {"zz0O", '0', 2},     {std::string("2\0", 2), '\0', 1},
      {"2\xff", '\xff', 1},
  };
  for (const auto& c : cases) {
    try {
      (void)vorn::from_base58(c.text);
      ADD_FAILURE() << c.text;
    } catch (const vorn::exception& e) {
      // The unfilled format and its arguments are checked separately instead of the rendered text,
      // so characters such as NUL and 0xff can be compared exactly.
      const vorn::log_message& m = e.get_log().front();
      EXPECT_EQ(m.get_format(),
                "base58 text has the character '${c}' at position ${pos}, "
                "which is not in the alphabet")
          << c.text;
      const vorn::variant *ch = m.get_data().find("c"), *pos = m.get_data().find("pos");
      // find() returns null for a name that is absent, so this must stop the test before the
      // pointers are used.
      ASSERT_TRUE(ch && pos) << c.text;
      EXPECT_EQ(ch->as_string(), std::string(1, c.c)) << c.text;
      EXPECT_EQ(pos->as_uint64(), c.pos) << c.text;
    }
  }
}

TEST(Base58, NeverWritesPastTheBufferAndReportsTheFullLength) {
  std::string text = vorn::to_base58(std::vector<char>(40, 7));
  // The buffer is one byte larger than the capacity of 33 passed below, so buf[33] serves as a
  // guard and must keep its 0x5a.
  char buf[34];
  std::memset(buf, 0x5a, sizeof buf);
  EXPECT_EQ(vorn::from_base58(text, buf, 33), 40u);
  EXPECT_EQ(buf[33], 0x5a);
  // The last byte within the capacity is written: a short buffer is filled to its end, not left
  // empty.
  EXPECT_EQ(buf[32], 7);
  // With no room at all the length is still reported; "1" stands for a single zero byte.
  EXPECT_EQ(vorn::from_base58("1", buf, 0), 1u);
}

// The codec against a plain big-number conversion, one digit at a time, on random inputs of
// every length up to a few limbs and some longer ones, with leading zeros or 1s, and on the
// extreme values of each length (all 0xff, all 'z', a power of 58) where the carries of the
// limb arithmetic are largest.
namespace b58 {
using boost::multiprecision::cpp_int;
const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Reads the bytes as one big-endian number, takes base 58 digits off its low end and reverses
// them. For the bytes 00 61 there is one leading zero and n = 97; 97 % 58 = 39 gives 'g', then 1
// gives '2', and the result is "12g". Empty input gives an empty text.
std::string reference_encode(const std::vector<char>& bytes) {
  // Leading zero bytes leave the number unchanged, so they have to be counted separately or their
  // '1' characters would be lost.
  size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  cpp_int n = 0;
  // Where char is signed, 0xff would otherwise add -1 instead of 255.
  for (char b : bytes) n = n * 256 + static_cast<unsigned char>(b);
  std::string digits;
  for (; n != 0; n /= 58) digits += alphabet[static_cast<int>(n % 58)];
  return std::string(zeros, '1') + std::string(digits.rbegin(), digits.rend());
}

// The inverse of reference_encode. "12g" has one leading '1' and n = 1 * 58 + 39 = 97, which gives
// back the bytes 00 61. The characters must all come from the alphabet: strchr returns null for
// others, and the subtraction would then be meaningless.
std::vector<char> reference_decode(const std::string& text) {
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '1') ++zeros;
  cpp_int n = 0;
  for (char c : text) n = n * 58 + static_cast<int>(std::strchr(alphabet, c) - alphabet);
  std::vector<char> bytes;
  for (; n != 0; n >>= 8) bytes.push_back(static_cast<char>(static_cast<unsigned>(n & 0xff)));
  // The bytes are still in reverse order here, lowest first, so zeros added at the end come out in
  // front.
  bytes.insert(bytes.end(), zeros, 0);
  return {bytes.rbegin(), bytes.rend()};
}

std::vector<size_t> lengths() {
  std::vector<size_t> l;
  // Every length up to 96 is covered, then lengths on and around powers of two, and a few larger
  // ones.
  for (size_t n = 0; n <= 96; ++n) l.push_back(n);
  for (size_t n : {127, 128, 129, 255, 256, 257, 1000, 1024, 2049}) l.push_back(n);
  return l;
}
}  // namespace b58

TEST(Base58, BytesAgreeWithABigNumberReference) {
  for (size_t n : b58::lengths()) {
    // Kind 0 is random, kind 1 is all 0xff, kinds 2 to 4 are random with up to three zeros in
    // front, and kind 5 is the same with everything between the first and last byte cleared.
    for (int kind = 0; kind < 6; ++kind) {
      std::vector<char> bytes(n);
      vorn::testing::random_bytes(bytes.data(), n);
      if (kind == 1) std::fill(bytes.begin(), bytes.end(), char(0xff));
      const size_t zeros = kind < 2 ? 0 : vorn::testing::random_u64() % 4;
      // The minimum keeps the fill inside the vector when the length is smaller than the number of
      // zeros drawn.
      std::fill_n(bytes.begin(), std::min(zeros, n), 0);
      if (kind == 5 && n > 2) std::fill(bytes.begin() + 1, bytes.end() - 1, 0);  // sparse
      const std::string text = vorn::to_base58(bytes);
      // The inputs are random, so a failure prints the bytes needed to repeat it, and ASSERT ends
      // the test at the first one.
      ASSERT_EQ(text, b58::reference_encode(bytes)) << hex(bytes);
      ASSERT_EQ(vorn::from_base58(text), bytes) << text;
    }
  }
}

TEST(Base58, TextsAgreeWithABigNumberReference) {
  for (size_t n : b58::lengths()) {
    // Kind 0 is all 'z', the largest value of its length; kind 1 is a power of 58; the rest are
    // random digits with up to three 1s forced in front.
    for (int kind = 0; kind < 5; ++kind) {
      std::string text(n, 'z');
      if (kind >= 2)
        for (char& c : text) c = b58::alphabet[vorn::testing::random_u64() % 58];
      // '2' is the digit 1 and '1' is the digit 0, so for n = 3 the text "211" stands for 58 * 58
      // = 3364. With n = 1 the second replace covers no characters.
      if (kind == 1 && n > 0) text.replace(0, 1, "2").replace(1, n - 1, n - 1, '1');  // 58^(n-1)
      const size_t ones = kind < 2 ? 0 : vorn::testing::random_u64() % 4;
      // As many characters are put in as are taken out, so the text keeps its length n.
      text.replace(0, std::min(ones, n), std::min(ones, n), '1');
      const std::vector<char> bytes = vorn::from_base58(text);
      ASSERT_EQ(hex(bytes), hex(b58::reference_decode(text))) << text;
      // Encoding must restore the very same text, leading 1s included, because those were decoded
      // to zero bytes and not dropped.
      ASSERT_EQ(vorn::to_base58(bytes), text) << hex(bytes);
    }
  }
}

// Every byte value both ways, upper, lower and mixed case alike.
TEST(Hex, EveryByteBothWaysInEitherCase) {
  std::string bytes, lower;
  for (int b = 0; b < 256; ++b) {
    // Two digits and the NUL that snprintf puts after them.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    // Appended as a single char, so the zero byte at b = 0 becomes part of the string.
    bytes += static_cast<char>(b);
    lower += two;
  }
  EXPECT_EQ(vorn::to_hex(bytes.data(), bytes.size()), lower);
  for (const std::string& text : {lower, upper(lower)}) {
    std::string out(256, '\0');
    EXPECT_EQ(vorn::from_hex(text, out.data(), out.size()), 256u);
    EXPECT_EQ(out, bytes);
  }
  // The casts are needed inside braces: where char is signed, 0xff does not fit in it and the
  // implicit narrowing would not compile. "aBcDeF" also mixes the two cases within one pair of
  // digits.
  const struct {
    const char* text;
    std::vector<char> bytes;
  } cases[] = {
      {"", {}},
      {"FF", {char(0xff)}},
      {"aBcDeF", {char(0xab), char(0xcd), char(0xef)}},
      {"09Af", {0x09, char(0xaf)}},
  };
  for (const auto& c : cases) EXPECT_EQ(unhex(c.text), c.bytes) << c.text;
}

// The whole text is checked, also past the capacity; the position named is that of the first
// bad character, and the characters next to each digit range are bad.
TEST(Hex, BadCharacterIsNamedByItsPosition) {
  // The characters '/', ':', '@', 'G', '`' and 'g' stand directly beside '0', '9', 'A', 'F', 'a'
  // and 'f' in ASCII. In "0011223344gg" the capacity of 2 is used up after four digits, yet the
  // error at position 10 must still be found; the last case has no capacity at all.
  const struct {
    std::string text;
    size_t capacity;
    size_t position;
  } cases[] = {
      {"g0", 1, 0},
      {"0g", 1, 1},
      {"00/0", 2, 2},
      {"00:0", 2, 2},
      {"00@0", 2, 2},
      {"00G0", 2, 2},
      {"00`0", 2, 2},
      {"00 0", 2, 2},
      {std::string("0\0", 2), 1, 1},
      {"0\xff", 1, 1},
      {"abcdef0x", 4, 7},
      {"zz00zz", 3, 0},
      {"0011zz33", 4, 4},
      {"0011223344gg", 2, 10},
      {"00112233445566778899aabbccddeeffG0", 0, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " capacity " << c.capacity);
    std::vector<char> out(c.capacity);
    try {
      vorn::from_hex(c.text, out.data(), out.size());
      ADD_FAILURE() << "accepted";
    } catch (const vorn::exception& e) {
      EXPECT_EQ(first_message(e), "hex text of " + std::to_string(c.text.size()) +
                                      " characters has a non-hex character at position " +
                                      std::to_string(c.position));
    }
  }
  try {
    // An odd count is refused even with no buffer to write to, so the length check does not depend
    // on the capacity.
    vorn::from_hex("abc", nullptr, 0);
    ADD_FAILURE() << "odd length accepted";
  } catch (const vorn::exception& e) {
    EXPECT_EQ(first_message(e), "hex text has an odd number of digits (3)");
  }
}

// A text longer than the buffer fills the buffer, touches nothing after it and reports the
// whole count, so that callers can refuse it.
TEST(Hex, NeverWritesPastTheBufferAndReportsTheFullLength) {
  // Four guard bytes follow the capacity, and the text holds the bytes 1 to 8, so byte i must be i
  // + 1. With a capacity of 3 the buffer reads 1, 2, 3 and then four times 0x5a, while the result
  // is still 8.
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
    std::vector<char> buf(capacity + 4, 0x5a);
    EXPECT_EQ(vorn::from_hex("0102030405060708", buf.data(), capacity), 8u) << capacity;
    for (size_t i = 0; i < buf.size(); ++i)
      EXPECT_EQ(buf[i], i < capacity ? char(i + 1) : 0x5a)
          << "capacity " << capacity << " byte " << i;
  }
}

// The text of every kind of value; a double's has the 17 digits that give it back exactly.
TEST(Variant, TextOfEveryKindOfValue) {
  // With 17 significant digits the difference between the decimal in the source and the nearest
  // double becomes visible, as in the final 1 for 0.1; 1.5 is exact and stays short. A blob is
  // written as hex digits.
  const std::pair<vorn::variant, const char*> texts[] = {
      {vorn::variant(), "null"},
      {vorn::variant(false), "false"},
      {vorn::variant(INT64_MIN), "-9223372036854775808"},
      {vorn::variant(UINT64_MAX), "18446744073709551615"},
      {vorn::variant(0.1), "0.10000000000000001"},
      {vorn::variant(1.5), "1.5"},
      {vorn::variant(-2e300), "-2.0000000000000001e+300"},
      {vorn::variant(vorn::blob{}), ""},
      {vorn::variant(vorn::blob{0, char(0xab)}), "00ab"},
      {vorn::variant(vorn::mutable_variant_object()), "{}"},
  };
  for (const auto& [v, text] : texts) EXPECT_EQ(v.as_string(), text) << text;
  // The length is given explicitly so that the NUL belongs to the value, and the text must keep
  // what follows it.
  EXPECT_EQ(vorn::variant(std::string("a\0b", 3)).as_string(), std::string("a\0b", 3));
  // A null C string, const or not, is stored as an empty string and is not dereferenced. The casts
  // pick the constructor, since a bare nullptr gives a null variant instead.
  EXPECT_EQ(vorn::variant(static_cast<const char*>(nullptr)).get_string(), "");
  EXPECT_EQ(vorn::variant(static_cast<char*>(nullptr)).get_string(), "");
  const vorn::variant exact(0.1);
  // Parsing the text returns the same double, bit for bit, which fewer than 17 digits would not
  // ensure for every value.
  EXPECT_EQ(std::stod(exact.as_string()), 0.1);
  std::string out;
  vorn::from_variant(vorn::variant(42), out);
  EXPECT_EQ(out, "42");
  vorn::variant v;
  vorn::to_variant(std::string("t"), v);
  EXPECT_EQ(v.get_string(), "t");
}

// Each integer reader names the type it was asked for, from any type it cannot read.
TEST(Variant, IntegerReadersNameTheTypeAskedFor) {
  const vorn::variant cannot[] = {vorn::variant(), vorn::variant(vorn::blob{1}),
                                  vorn::variant(vorn::variants{}),
                                  vorn::variant(vorn::mutable_variant_object())};
  // Runs parallel to the array above: entry i is the type name that the message must give for
  // value i.
  const char* const held[] = {"null", "blob", "array", "object"};
  for (size_t i = 0; i < std::size(cannot); ++i) {
    for (const char* wanted : {"int64", "uint64"}) {
      try {
        if (std::string(wanted) == "int64")
          (void)cannot[i].as_int64();
        else
          (void)cannot[i].as_uint64();
        ADD_FAILURE() << held[i];
      } catch (const vorn::exception& e) {
        EXPECT_EQ(first_message(e), std::string("variant holds a ") + held[i] +
                                        ", which cannot be read as " + wanted);
      }
    }
  }
  // Trailing characters, a sign without digits, and a leading space, which strtoull would have
  // skipped, are all refused. 18446744073709551616 is 2^64, one more than a uint64 can hold, and
  // must be refused rather than wrapped or clamped.
  for (const char* text : {"12x", "", "-", "18446744073709551616", " 1"}) {
    try {
      (void)vorn::variant(text).as_uint64();
      ADD_FAILURE() << text;
    } catch (const vorn::exception& e) {
      EXPECT_EQ(first_message(e), std::string("\"") + text + "\" is not a valid uint64");
    }
  }
  EXPECT_EQ(vorn::variant("-12").as_int64(), -12);
  EXPECT_EQ(vorn::variant(true).as_uint64(), 1u);
  // Unlike texts and doubles, an integer of the other signedness is not checked for range. It is
  // converted modulo 2^64, so -1 and 18446744073709551615 turn into each other.
  EXPECT_EQ(vorn::variant(int64_t(-1)).as_uint64(), UINT64_MAX);
  EXPECT_EQ(vorn::variant(UINT64_MAX).as_int64(), -1);
}

TEST(Variant, ValuesAndTexts) {
  EXPECT_TRUE(vorn::variant().is_null());
  EXPECT_EQ(vorn::variant(42).as_string(), "42");
  EXPECT_EQ(vorn::variant(uint64_t(18446744073709551615ull)).as_uint64(), 18446744073709551615ull);
  EXPECT_EQ(vorn::variant(-5).as_int64(), -5);
  EXPECT_EQ(vorn::variant("17").as_uint64(), 17u);
  EXPECT_EQ(vorn::variant(true).as_string(), "true");
  EXPECT_EQ(vorn::variant(std::vector<char>{1, 2, char(0xff)}).as_string(), "0102ff");
  // The call operator adds an entry and returns the object so that calls can be chained; the text
  // lists the entries in the order they were added.
  vorn::variant obj(vorn::mutable_variant_object()("a", 1)("b", "x"));
  EXPECT_EQ(obj.as_string(), R"({"a":1,"b":"x"})");
  EXPECT_THROW((void)vorn::variant("12x").as_uint64(), vorn::exception);
  // The as_ readers convert, the get_ ones do not: an integer has a text through as_string(), but
  // get_string() on it throws.
  EXPECT_THROW(vorn::variant(3).get_string(), vorn::exception);
}

// A double reads as an integer when its truncation fits, and throws otherwise: converting
// it anyway would be undefined behaviour.
TEST(Variant, DoubleToIntegerOnlyWithinTheRange) {
  // NaN compares false with everything, so a check for "below the minimum or above the maximum"
  // would let it through. The check must require that the value lies inside the range.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both powers are exact as doubles. INT64_MAX and UINT64_MAX are not and round up to them, so
  // the upper limits have to be exclusive.
  const double two63 = 9223372036854775808.0, two64 = 18446744073709551616.0;
  // An empty optional means that the read must throw. -0.5 truncates to 0 and is therefore valid
  // even as a uint64, while -1.0 is not. Just below 2^63 doubles are 1024 apart, hence
  // 9223372036854774784; just below 2^64 they are 2048 apart. -2^63 itself still fits an int64.
  const struct {
    double value;
    std::optional<int64_t> as_int64;
    std::optional<uint64_t> as_uint64;
  } cases[] = {
      {-1.9, -1, std::nullopt},
      {-1.0, -1, std::nullopt},
      {-0.5, 0, 0},
      {2.9, 2, 2},
      {-two63, INT64_MIN, std::nullopt},
      {std::nextafter(two63, 0.0), 9223372036854774784, 9223372036854774784u},
      {two63, std::nullopt, 9223372036854775808u},
      {std::nextafter(two64, 0.0), std::nullopt, 18446744073709549568u},
      {two64, std::nullopt, std::nullopt},
      {1e300, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
      {nan, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value);
    const vorn::variant v(c.value);
    if (c.as_int64) {
      EXPECT_EQ(v.as_int64(), *c.as_int64);
    } else {
      try {
        (void)v.as_int64();
        ADD_FAILURE() << "read as int64";
      } catch (const vorn::exception& e) {
        // The message shows the value as as_string() writes it, so the expected text follows the
        // same digits.
        EXPECT_EQ(first_message(e),
                  "the double " + v.as_string() + " is outside the range of int64");
      }
    }
    if (c.as_uint64) {
      EXPECT_EQ(v.as_uint64(), *c.as_uint64);
    } else {
      try {
        (void)v.as_uint64();
        ADD_FAILURE() << "read as uint64";
      } catch (const vorn::exception& e) {
        EXPECT_EQ(first_message(e),
                  "the double " + v.as_string() + " is outside the range of uint64");
      }
    }
  }
}

// A getter of the wrong type names both types, the last of them included; the right one
// gives back what was stored.
TEST(Variant, EachGetterReadsItsOwnTypeAndNamesBothTypesOtherwise) {
  // The index of each value is its type_id, and names below runs in the same order; the loop
  // relies on both.
  const vorn::variant values[] = {
      vorn::variant(),
      vorn::variant(true),
      vorn::variant(int64_t(-3)),
      vorn::variant(uint64_t(3)),
      vorn::variant(2.5),
      vorn::variant("text"),
      vorn::variant(vorn::blob{1, 2}),
      vorn::variant(vorn::variants{vorn::variant(1), vorn::variant("a")}),
      vorn::variant(vorn::mutable_variant_object()("k", 1)),
  };
  const char* const names[] = {"null",   "bool", "int64", "uint64", "double",
                               "string", "blob", "array", "object"};
  // The type ids run from 0 to object_type. A new type placed before object_type stops the build
  // until the table has a value for it; one added after it would go unnoticed here.
  static_assert(std::size(values) == vorn::variant::object_type + 1);
  const struct {
    const char* wanted;
    vorn::variant::type_id reads;
    // The lambdas discard what the getters return, which gives getters of different result types
    // one signature.
    std::function<void(const vorn::variant&)> get;
  } getters[] = {
      {"string", vorn::variant::string_type, [](const vorn::variant& v) { (void)v.get_string(); }},
      {"blob", vorn::variant::blob_type, [](const vorn::variant& v) { (void)v.get_blob(); }},
      {"array", vorn::variant::array_type, [](const vorn::variant& v) { (void)v.get_array(); }},
      {"object", vorn::variant::object_type, [](const vorn::variant& v) { (void)v.get_object(); }},
  };
  for (size_t t = 0; t < std::size(values); ++t) {
    // Stops at once if the table is out of step with the enum, since the type names expected below
    // would then be wrong too.
    ASSERT_EQ(values[t].get_type(), static_cast<vorn::variant::type_id>(t));
    for (const auto& g : getters) {
      SCOPED_TRACE(testing::Message() << names[t] << " read as " << g.wanted);
      if (g.reads == values[t].get_type()) {
        EXPECT_NO_THROW(g.get(values[t]));
        continue;
      }
      try {
        g.get(values[t]);
        ADD_FAILURE() << "read";
      } catch (const vorn::exception& e) {
        EXPECT_EQ(first_message(e), std::string("variant holds a ") + names[t] +
                                        ", which cannot be read as " + g.wanted);
      }
    }
  }
  // The fixed indexes 5 to 8 are the string, blob, array and object in the table above.
  EXPECT_EQ(values[7].get_array().size(), 2u);
  EXPECT_EQ(values[7].get_array()[1].get_string(), "a");
  EXPECT_EQ(values[7].as_string(), R"([1,"a"])");
  EXPECT_EQ(values[8].get_object().size(), 1u);
  EXPECT_EQ(values[6].get_blob(), (vorn::blob{1, 2}));
  EXPECT_EQ(values[5].get_string(), "text");
}

// as_bool reads bools, integers and the two words, and nothing else; texts of arrays and
// objects quote their strings and escape what would end them.
TEST(Variant, BoolsAndTheTextsOfArraysAndObjects) {
  const std::pair<vorn::variant, bool> reads[] = {
      {vorn::variant(true), true},        {vorn::variant(false), false},
      {vorn::variant(int64_t(-1)), true}, {vorn::variant(int64_t(0)), false},
      {vorn::variant(uint64_t(2)), true}, {vorn::variant(uint64_t(0)), false},
      {vorn::variant("true"), true},      {vorn::variant("false"), false},
  };
  for (const auto& [v, b] : reads) EXPECT_EQ(v.as_bool(), b) << v.as_string();
  // Texts are matched exactly, so "TRUE" and "1" are refused although nonzero integers read as
  // true. A double is refused even when it is a whole number.
  const std::pair<vorn::variant, const char*> refused[] = {
      {vorn::variant(), "null"},
      {vorn::variant(1.0), "double"},
      {vorn::variant("TRUE"), "string"},
      {vorn::variant("1"), "string"},
      {vorn::variant(""), "string"},
      {vorn::variant(vorn::blob{1}), "blob"},
      {vorn::variant(vorn::variants{}), "array"},
  };
  for (const auto& [v, type] : refused) {
    try {
      (void)v.as_bool();
      ADD_FAILURE() << v.as_string();
    } catch (const vorn::exception& e) {
      EXPECT_EQ(first_message(e),
                std::string("variant holds a ") + type + ", which cannot be read as bool");
    }
  }
  // Quotes and backslashes are escaped in keys as well as in values, a null is written without
  // quotes, and an empty array inside an object keeps its place as [].
  const vorn::variant nested(vorn::variants{
      vorn::variant("a\"b"), vorn::variant("c\\d"), vorn::variant(),
      vorn::variant(vorn::mutable_variant_object()("k\"", "v\\")("n", -2)("e", vorn::variants{}))});
  EXPECT_EQ(nested.as_string(), R"(["a\"b","c\\d",null,{"k\"":"v\\","n":-2,"e":[]}])");
}

// A moved-from value is left in a state that every operation accepts: it reads as empty,
// copies, is assigned to and grows again.
TEST(MovedFrom, ExceptionsAndVariantsAreUsableAgain) {
  vorn::exception e(vorn::log_message(VORN_LOG_CONTEXT(error), "first"), 7, "seven", "Seven");
  vorn::exception taken(std::move(e));
  EXPECT_EQ(taken.code(), 7);
  EXPECT_EQ(e.code(), 0);
  EXPECT_EQ(e.name(), "");
  EXPECT_STREQ(e.what(), "");
  EXPECT_TRUE(e.get_log().empty());
  // Copying from an emptied exception, and assigning from it below, must work without a log to
  // copy.
  const vorn::exception copy_of_empty(e);
  EXPECT_TRUE(copy_of_empty.get_log().empty());
  vorn::exception assigned_from_empty = taken;
  assigned_from_empty = e;
  EXPECT_EQ(assigned_from_empty.code(), 0);
  EXPECT_NO_THROW((void)e.to_string());
  // Appending to an emptied exception builds a fresh one around the new message: nothing of
  // "first" returns, and the name and description are the defaults of an exception made from a
  // message alone.
  e.append_log(vorn::log_message(VORN_LOG_CONTEXT(warn), "again"));
  ASSERT_EQ(e.get_log().size(), 1u);
  EXPECT_EQ(e.get_log()[0].get_message(), "again");
  // Started again as a plain exception.
  EXPECT_EQ(e.code(), 0);
  EXPECT_EQ(e.name(), "exception");
  EXPECT_STREQ(e.what(), "unspecified");
  // A copy, not a move: taken must keep its code and name for the move assignment further down.
  e = taken;
  EXPECT_EQ(e.code(), 7);
  EXPECT_EQ(first_message(e), "first");
  vorn::exception moved_again;
  // Move assignment has to empty its source in the same way as the move constructor does.
  moved_again = std::move(taken);
  EXPECT_EQ(moved_again.name(), "seven");
  EXPECT_EQ(taken.code(), 0);

  vorn::variant v(vorn::variants{vorn::variant("x")});
  vorn::variant w(std::move(v));
  EXPECT_TRUE(v.is_null());
  // Assigning into the moved-from variant fills it again, and w keeps its array because this is a
  // copy.
  v = w;
  EXPECT_EQ(v, w);
  // Here w already holds an array of its own, which is replaced by the one taken from v.
  w = std::move(v);
  EXPECT_TRUE(v.is_null());
  v = vorn::variant("again");
  EXPECT_EQ(v.get_string(), "again");
  EXPECT_EQ(w.get_array()[0].get_string(), "x");
}

TEST(Variant, BlobFromHexTextAndCopies) {
  vorn::variant v("00ff10");
  // A string read as bytes is decoded as hex, the form in which as_string() writes a blob, so
  // "00ff10" gives three bytes.
  EXPECT_EQ(v.as<std::vector<char>>(), (std::vector<char>{0, char(0xff), 0x10}));
  EXPECT_THROW(vorn::variant("0g").as<std::vector<char>>(), vorn::exception);
  EXPECT_THROW(vorn::variant("abc").as<std::vector<char>>(), vorn::exception);
  vorn::variant a(std::string("text")), b;
  // The copy is made before a is moved away and must keep the text afterwards; a itself is null
  // from then on.
  b = a;
  vorn::variant c(std::move(a));
  EXPECT_EQ(b, c);
  EXPECT_TRUE(a.is_null());
}

TEST(LogLevel, EachLevelHasItsNumberAndName) {
  // The order matters: the position in this table is the number expected for the level, from all =
  // 0 to off = 5.
  const std::pair<vorn::log_level::values, const char*> levels[] = {
      {vorn::log_level::all, "all"},     {vorn::log_level::debug, "debug"},
      {vorn::log_level::info, "info"},   {vorn::log_level::warn, "warn"},
      {vorn::log_level::error, "error"}, {vorn::log_level::off, "off"},
  };
  for (size_t i = 0; i < std::size(levels); ++i) {
    const vorn::log_level level(levels[i].first);
    EXPECT_EQ(level.value(), static_cast<int>(i));
    EXPECT_EQ(static_cast<int>(level), static_cast<int>(i));
    EXPECT_STREQ(level.name(), levels[i].second);
  }
  EXPECT_STREQ(vorn::log_level().name(), "off");
  // Null file and method pointers are allowed and read back as empty texts.
  const vorn::log_context none(vorn::log_level::info, nullptr, 3, nullptr);
  EXPECT_EQ(none.file(), "");
  EXPECT_EQ(none.method(), "");
  EXPECT_EQ(none.line(), 3u);
}

// The recorder is called with the file, line and condition; a null one puts back the default,
// which writes one line to standard error.
namespace trip {
// The recorder is a plain function pointer and cannot capture anything, so what it was given is
// kept here for the test to read.
std::string seen;
void record(const char* file, uint32_t line, const char* expression) {
  seen = std::string(file) + ":" + std::to_string(line) + ":" + expression;
}
}  // namespace trip

TEST(AssertTrip, TheRecorderCanBeReplacedAndPutBack) {
  // Setting a recorder returns the one that was in place. It is saved so that the test can put it
  // back at the end.
  const vorn::assert_trip_recorder original = vorn::set_assert_trip_recorder(trip::record);
  vorn::record_assert_trip("f.cpp", 12, "a == b");
  EXPECT_EQ(trip::seen, "f.cpp:12:a == b");
  EXPECT_EQ(vorn::set_assert_trip_recorder(nullptr), &trip::record);
  // Capturing has to begin before the trip, or the line would go to the real standard error.
  testing::internal::CaptureStderr();
  vorn::record_assert_trip("g.cpp", 7, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "assertion tripped: x at g.cpp:7\n");
  // Unchanged since the first trip, which shows that the replaced recorder was not called a second
  // time.
  EXPECT_EQ(trip::seen, "f.cpp:12:a == b");
  // This check also restores the saved recorder, so later tests in the process run with it. The
  // checks before it are EXPECTs, which do not leave the test, so a failure among them does not
  // skip this step.
  EXPECT_NE(vorn::set_assert_trip_recorder(original), &trip::record);
}

TEST(LogMessage, FillsPlaceholdersWhenRendered) {
  // Three things happen at once: known names are replaced, with the string filled in without
  // quotes, a name without an argument stays as written, and a "${" that is not closed is plain
  // text.
  vorn::log_message m(VORN_LOG_CONTEXT(warn), "x=${x}, y=${y}, missing=${nope}, open=${",
                      vorn::mutable_variant_object()("x", 1)("y", "two"));
  EXPECT_EQ(m.get_format(), "x=${x}, y=${y}, missing=${nope}, open=${");
  // An empty name is a placeholder without an argument too, and what follows it is read on.
  const vorn::log_message empty(VORN_LOG_CONTEXT(warn), "a${}b ${x}}",
                                vorn::mutable_variant_object()("x", 1));
  // A placeholder ends at the first closing brace, so the second brace after x remains in the
  // text.
  EXPECT_EQ(empty.get_message(), "a${}b 1}");
  EXPECT_EQ(m.get_message(), "x=1, y=two, missing=${nope}, open=${");
  EXPECT_EQ(m.get_context().level(), vorn::log_level::warn);
  // GoogleTest puts the body of a TEST into a method called TestBody, which is the function the
  // context macro sees here.
  EXPECT_EQ(m.get_context().method(), "TestBody");
}

// Equal values of the same type compare equal; any other value or type does not.
TEST(Variant, EqualityComparesTypeAndValue) {
  // The last two pairs differ in type alone or nearly so: the number 1 as int64 and as uint64, and
  // null against false.
  const std::vector<std::pair<vorn::variant, vorn::variant>> differing = {
      {vorn::variant(true), vorn::variant(false)},
      {vorn::variant(int64_t(1)), vorn::variant(int64_t(2))},
      {vorn::variant(uint64_t(1)), vorn::variant(uint64_t(2))},
      {vorn::variant(1.5), vorn::variant(2.5)},
      {vorn::variant("a"), vorn::variant("b")},
      {vorn::variant(vorn::blob{1}), vorn::variant(vorn::blob{2})},
      {vorn::variant(vorn::variants{vorn::variant(1)}), vorn::variant(vorn::variants{})},
      {vorn::variant(vorn::mutable_variant_object()("a", 1)),
       vorn::variant(vorn::mutable_variant_object()("a", 2))},
      {vorn::variant(int64_t(1)), vorn::variant(uint64_t(1))},
      {vorn::variant(), vorn::variant(false)},
  };
  for (const auto& [a, b] : differing) {
    SCOPED_TRACE(a.as_string() + " against " + b.as_string());
    // Compared with a copy, so that the result cannot rest on both sides being the same object.
    // The unequal pairs are tried in both orders.
    EXPECT_TRUE(a == vorn::variant(a));
    EXPECT_TRUE(b == vorn::variant(b));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b == a);
  }
  EXPECT_TRUE(vorn::variant() == vorn::variant(nullptr));
}

// Each refusal of a digest text names the digest's type, and an odd number of digits is
// refused as such from one digit on.
TEST(Digests, RefusalsNameTheTypeAndTheLength) {
  vorn::sha256 h256;
  vorn::sha512 h512;
  // thrown() yields the format with its placeholders unfilled, whereas first_message() below gives
  // the rendered text with the type and the numbers in it.
  EXPECT_EQ(vorn::testing::thrown([&] { vorn::from_variant(vorn::variant("00"), h512); }),
            "${type} text must be ${n} hex digits, got ${length} characters");
  try {
    vorn::from_variant(vorn::variant("00"), h512);
  } catch (const vorn::exception& e) {
    EXPECT_EQ(first_message(e), "sha512 text must be 128 hex digits, got 2 characters");
  }
  try {
    vorn::from_variant(vorn::variant(std::string(63, '0')), h256);
  } catch (const vorn::exception& e) {
    EXPECT_EQ(first_message(e), "sha256 text must be 64 hex digits, got 63 characters");
  }
  for (size_t n : {1, 3, 65}) {
    // Room for 40 bytes is more than the 32 whole pairs in 65 digits, so the capacity plays no
    // part in the refusal.
    char out[40];
    try {
      (void)vorn::from_hex(std::string(n, 'a'), out, sizeof out);
      ADD_FAILURE() << n;
    } catch (const vorn::exception& e) {
      EXPECT_EQ(first_message(e),
                "hex text has an odd number of digits (" + std::to_string(n) + ")");
    }
  }
}

// set() replaces the value of the first entry of that name, and appends only a new name.
TEST(Variant, SetReplacesTheFirstEntryOfItsName) {
  vorn::mutable_variant_object o;
  // The call operator appends without looking for the name, which leaves two entries called "a".
  // After the two set() calls the entries are a = 9, b = 2, a = 3, c = 4.
  o("a", 1)("b", 2)("a", 3);
  o.set("a", 9).set("c", 4);
  const vorn::variant_object done(o);
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[0].first, "a");
  EXPECT_EQ(done[0].second.as_int64(), 9);
  EXPECT_EQ(done[2].second.as_int64(), 3);
  EXPECT_EQ(done[3].first, "c");
  // Lookup returns the first entry of a name, the same one that set() changed, so the second "a"
  // with its 3 is reachable by index but not by name.
  EXPECT_EQ(done.find("a")->as_int64(), 9);
  EXPECT_EQ(done.find("missing"), nullptr);
}

TEST(Exception, TextsHoldTheNameCodeDescriptionAndEveryMessage) {
  vorn::exception e(vorn::log_message(VORN_LOG_CONTEXT(error), "first ${x}",
                                      vorn::mutable_variant_object()("x", 1)),
                    7, "seven", "Seven things");
  e.append_log(vorn::log_message(VORN_LOG_CONTEXT(warn), "second"));
  // The name with its code and the description come first, then the messages in the order they
  // were appended, with placeholders filled in and a newline after each.
  EXPECT_EQ(e.to_string(), "seven (7)\nSeven things\nfirst 1\nsecond\n");
  const std::string detail = e.to_detail_string();
  // rfind with position 0 can match only at the very start, so this tests for a prefix. What
  // follows the level on that line is left open.
  EXPECT_EQ(detail.rfind("seven (7): Seven things\n  [error] ", 0), 0u);
  // In the detail text the arguments of a message stand as an object on a line of their own below
  // the rendered message.
  EXPECT_NE(detail.find("\n    first 1\n    {\"x\":1}\n  [warn] "), std::string::npos);
}

TEST(Exception, CopiesOwnTheirLogAndRethrowAsRoot) {
  vorn::exception e(vorn::log_message(VORN_LOG_CONTEXT(error), "first"));
  EXPECT_EQ(e.code(), 0);
  EXPECT_EQ(e.name(), "exception");
  EXPECT_STREQ(e.what(), "unspecified");
  // The copy must have a log of its own: if the two shared one, the append below would show up in
  // e as well.
  vorn::exception copy = e;
  copy.append_log(vorn::log_message(VORN_LOG_CONTEXT(warn), "second"));
  EXPECT_EQ(e.get_log().size(), 1u);
  EXPECT_EQ(copy.get_log().size(), 2u);
  // The dynamic copy carries both messages, and rethrowing from it gives an exception that can be
  // caught as vorn::exception.
  auto dyn = copy.dynamic_copy_exception();
  EXPECT_EQ(dyn->get_log().size(), 2u);
  EXPECT_THROW(dyn->dynamic_rethrow_exception(), vorn::exception);
  std::string detail = copy.to_detail_string();
  EXPECT_NE(detail.find("first"), std::string::npos);
  EXPECT_NE(detail.find("[warn]"), std::string::npos);
}

// Four raw bytes with a validation step. The counter lies outside the range described by data()
// and data_size(), so it takes no input bytes and starts at 0 for each new value.
struct validated {
  char bytes[4];
  // Mutable because reflector_init() is const and still has to count its calls.
  mutable int checks = 0;
  char* data() { return bytes; }
  static constexpr size_t data_size() { return 4; }
  void reflector_init() const {
    ++checks;
    if (bytes[0] == 0) throw std::runtime_error("zero");
  }
};

TEST(Unpack, ValidatesEachValueAndRefusesShortOrLongInput) {
  validated v = vorn::raw::unpack<validated>({1, 2, 3, 4});
  // Exactly one: the value was validated, and not a second time on its way out of unpack.
  EXPECT_EQ(v.checks, 1);
  // The exception thrown by the validation reaches the caller with its own type, not wrapped in
  // another.
  EXPECT_THROW(vorn::raw::unpack<validated>({0, 2, 3, 4}), std::runtime_error);
  EXPECT_EQ(vorn::testing::thrown([] {
              (void)vorn::raw::unpack<validated>({1, 2, 3});
            }),
            "unpack: needed ${n} bytes but only ${left} remain");
  EXPECT_EQ(vorn::testing::thrown([] {
              (void)vorn::raw::unpack<validated>({1, 2, 3, 4, 5});
            }),
            "unpack: ${n} bytes left over after the value");
}

// Reads of every size against every number of bytes left, each on a heap block of its own
// so that the sanitizer run sees a read past it; a refused read takes nothing.
TEST(Unpack, AStreamReadsExactlyWhatRemainsAndNoMore) {
  for (size_t size = 0; size <= 9; ++size) {
    // n goes one past the largest size, so even the fullest stream gets a read that must be
    // refused.
    for (size_t n = 0; n <= 10; ++n) {
      SCOPED_TRACE(testing::Message() << n << " of " << size);
      std::vector<char> bytes(size);
      // The bytes are numbered from 1, so a copy that starts at the wrong place is noticed, and
      // none of them equals the filler 'x'.
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i + 1);
      vorn::datastream s(bytes.data(), size);
      // One byte more than is read, so out[n] is a guard against writing too far.
      std::vector<char> out(n + 1, 'x');
      if (n <= size) {
        s.read(out.data(), n);
        EXPECT_EQ(s.remaining(), size - n);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, bytes.begin()));
      } else {
        try {
          s.read(out.data(), n);
          ADD_FAILURE() << "read";
        } catch (const vorn::exception& e) {
          EXPECT_EQ(first_message(e), "unpack: needed " + std::to_string(n) + " bytes but only " +
                                          std::to_string(size) + " remain");
        }
        // A refusal must come before any copying: the position in the stream and the whole output
        // stay as they were, without a partial read of the bytes that were there.
        EXPECT_EQ(s.remaining(), size);
        EXPECT_EQ(out, std::vector<char>(n + 1, 'x'));
      }
      EXPECT_EQ(out[n], 'x');
    }
  }
}

TEST(Bigint, ExactBeyond128Bits) {
  // (2^128 - 1)^2 / (2^128 - 1) comes back exactly.
  std::vector<char> ones(16, char(0xff));
  // Sixteen bytes of 0xff are 2^128 - 1. b keeps that value while a is changed in place.
  vorn::bigint a(ones.data(), ones.size()), b = a;
  a *= b;
  // The square is 2^256 - 2^129 + 1, which needs all 256 bits. Arithmetic cut to 128 bits would
  // leave just 1, and the comparison with b below would fail.
  EXPECT_EQ(a.bit_length(), 256u);
  EXPECT_GT(a, b);
  a /= b;
  EXPECT_EQ(a, b);
  // The bytes come back as 16, giving 32 digits, with no zero byte added in front although the top
  // bit is set.
  EXPECT_EQ(hex(a.bytes()), std::string(32, 'f'));
  // Dividing by zero is reported as an exception of the library and not left to the processor.
  EXPECT_THROW(a /= vorn::bigint(uint64_t(0)), vorn::exception);
}

}  // namespace
