// fixed_real.json, names.json and chain_identity.json: the fixed-point text both ways and its
// arithmetic, the 64-bit name encoding, and the chain identifier's two forms.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/config.hpp>
#include <velqa/chain/name.hpp>
#include <vorn/core/raw.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/fixed_real.hpp>

#include "vectors.hpp"

namespace conformance {
namespace {

using vorn::fixed_real;
using vorn::uint128;

// Both 64-bit halves are all ones, so this is 2^128 - 1, the largest raw value.
constexpr uint128 max_fixed(~uint64_t(0), ~uint64_t(0));
// The raw count that stands for 1.
constexpr uint64_t e18 = fixed_real::scale;

// Gives the count of units and not the decimal text: 1.5 comes out as 1500000000000000000.
std::string raw(const fixed_real& v) { return std::string(v.fixed); }

// --- fixed-point -------------------------------------------------------------------------

void add_parse(vector_file& f, const std::string& id, const std::string& text,
               const std::string& reason = "") {
  // Assigned inside the refusal lambda and read by the outcome lambda, so the text is parsed only
  // once.
  fixed_real value;
  const auto refused = refusal([&] { value = fixed_real(text); });
  // Two yes-or-no answers are compared: the message about the first character must appear exactly
  // when the reason is "start". "-1" gives true on both sides, while a number that is too large
  // gives false on both, which only proves that its message is a different one.
  require(!refused || (*refused == "*c == '.': ") == (reason == "start"),
          id + ": refused for " + refused.value_or(""));
  f.add(with_outcome({{"id", id}, {"type", "parse"}, {"text", text}}, refused.has_value(), reason,
                     [&] {
                       return json{{"fixed", raw(value)}, {"printed", std::string(value)}};
                     }));
}

// Checks that printing loses nothing before the vector is added. A raw value of 1 passes only if
// its last decimal is printed.
void add_print(vector_file& f, const std::string& id, const uint128& fixed) {
  const fixed_real v = fixed_real::from_fixed(fixed);
  require(fixed_real(std::string(v)) == v, id + ": the printed text parses back");
  f.add({{"id", id}, {"type", "print"}, {"fixed", std::string(fixed)}, {"text", std::string(v)}});
}

// `op` serves as the vector's type and also selects the operator. A name other than multiply,
// divide or add is treated as subtraction.
void add_operation(vector_file& f, const std::string& op, const std::string& id, const uint128& a,
                   const uint128& b, const std::string& reason = "") {
  // `x` is changed in place, so after the call it holds either the result or, on a refusal, what
  // the operation left behind.
  fixed_real x = fixed_real::from_fixed(a);
  const fixed_real y = fixed_real::from_fixed(b);
  const bool refused = throws([&] {
    if (op == "multiply")
      x *= y;
    else if (op == "divide")
      x /= y;
    else if (op == "add")
      x += y;
    else
      x -= y;
  });
  // A refused operation must not leave a half-made value in its left operand, so `x` still has to
  // hold `a`.
  require(!refused || x.fixed == a, id + ": a refused operation leaves its operand");
  f.add(with_outcome({{"id", id}, {"type", op}, {"a", std::string(a)}, {"b", std::string(b)}},
                     refused, reason, [&] {
                       return json{{"result", raw(x)}};
                     }));
}

// The conversion drops the fraction: raw 2900000000000000000, which is 2.9, has the integer part
// 2.
void add_integer_part(vector_file& f, const std::string& id, const uint128& fixed,
                      const std::string& reason = "") {
  uint64_t integer = 0;
  const bool refused = throws([&] { integer = fixed_real::from_fixed(fixed).to_uint64(); });
  f.add(with_outcome({{"id", id}, {"type", "integer_part"}, {"fixed", std::string(fixed)}}, refused,
                     reason, [&] {
                       return json{{"integer", dec(integer)}};
                     }));
}

void write_fixed(const std::filesystem::path& dir) {
  vector_file f("fixed_real.json",
                "The fixed-point real: texts parsed (value as the raw count of 10^-18 units, "
                "and its text) or refused, raw values printed, products, quotients, sums and "
                "differences of raw values, and integer parts. docs/formats.md describes every "
                "field.");
  // This is 2^128 - 1 with the point set before its last 18 digits.
  const std::string max_text = "340282366920938463463.374607431768211455";
  // These carry no reason, so they are expected to parse, even where other characters follow the
  // number. The text with a NUL is given its length of 4, or it would end at the NUL, and its
  // literal is split so that "\0" and "3" are not read as one octal escape.
  const std::vector<std::pair<std::string, std::string>> parsed = {
      {"one-and-a-half", "1.5"},
      {"point-five", ".5"},
      {"five-point", "5."},
      {"lone-point", "."},
      {"zero", "0"},
      {"integer", "7"},
      {"point-zero-five", "0.05"},
      {"trailing-zeros", "00.500"},
      {"letters-after", "12abc"},
      {"two-points", "1.2.3"},
      {"exponent-ignored", "1e5"},
      {"comma-ignored", "1,5"},
      {"blank-after", "2 3"},
      {"nul-ends-the-text", std::string("12\0"
                                        "3",
                                        4)},
      {"smallest", "0.000000000000000001"},
      {"nineteen-digits", "0.0000000000000000019"},
      {"many-digits", "0.1234567890123456789012345678901234567890"},
      {"many-nines", "0.99999999999999999999999"},
      {"u64-max", "18446744073709551615"},
      {"u64-max-plus-1", "18446744073709551616"},
      {"leading-zeros", "00000000000000000000000000000000001.25"},
      {"largest-integer", "340282366920938463463"},
      {"largest", max_text},
      {"largest-with-more-digits", max_text + "999"},
  };
  for (const auto& [name, text] : parsed) add_parse(f, "parse-" + name, text);
  // Each of these begins with something that is neither a digit nor a point, or has no first
  // character at all. The three escaped bytes are the UTF-8 form of a full-width digit one, which
  // must not count as a digit.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"empty", ""},
      {"minus", "-1"},
      {"plus", "+1"},
      {"blank", " 1"},
      {"letter", "a1"},
      {"non-ascii-digit", "\xef\xbc\x91"},
      {"nul-first", std::string("\0"
                                "1",
                                2)},
  };
  for (const auto& [name, text] : refused) add_parse(f, "parse-" + name, text, "start");
  // One more than the largest integer part. It is refused even without a fraction, since the
  // largest value ends in .374607431768211455.
  add_parse(f, "parse-integer-too-large", "340282366920938463464", "too-large");
  add_parse(f, "parse-integer-far-too-large", "1000000000000000000000000", "too-large");
  // The integer part fits by itself, but the fraction is one unit too high: the raw value would be
  // 2^128.
  add_parse(f, "parse-fraction-too-large", "340282366920938463463.374607431768211456", "too-large");

  add_print(f, "print-zero", uint128(0));
  add_print(f, "print-one-unit", uint128(1));
  add_print(f, "print-one", uint128(e18));
  // A tenth is 10^17 units, so its digit belongs right after the point, while the single unit
  // above needs 17 zeros before it.
  add_print(f, "print-tenth", uint128(e18 / 10));
  add_print(f, "print-1.23", uint128(123) * uint128(e18 / 100));
  // The largest raw value that fits in the low 64 bits. The next case, with 1 in the high half and
  // 0 in the low, is the first that needs both halves.
  add_print(f, "print-raw-2-64-minus-1", uint128(~uint64_t(0)));
  add_print(f, "print-raw-2-64", uint128(1, 0));
  add_print(f, "print-largest", max_fixed);

  // These are raw counts, so `one` is 10^18 and `unit` is the smallest step, 10^-18.
  const uint128 one(e18), two = uint128(2) * one, three = uint128(3) * one;
  const uint128 half(e18 / 2), unit(1);
  const uint128 third = uint128(333333333333333333ull);
  const uint128 u64_max_value = uint128(~uint64_t(0)) * one;
  add_operation(f, "multiply", "multiply-2-by-3", two, three);
  add_operation(f, "multiply", "multiply-1.5-by-1.5", one + half, one + half);
  // The exact product is 10^-36, far below one unit. The next case gives exactly half a unit,
  // where truncating and rounding up would differ.
  add_operation(f, "multiply", "multiply-units-truncate", unit, unit);
  add_operation(f, "multiply", "multiply-half-unit-truncates", half, unit);
  // 3 times 0.333333333333333333 is exactly 0.999999999999999999; it must not turn into 1.
  add_operation(f, "multiply", "multiply-3-by-third", three, third);
  add_operation(f, "multiply", "multiply-zero-by-largest", uint128(0), max_fixed);
  // The result fits, but the raw product before division by 10^18 needs about 188 bits, so it
  // cannot be formed in 128.
  add_operation(f, "multiply", "multiply-largest-by-1", max_fixed, one);
  // 18 times the largest 64-bit integer is 332041393326771929070, still below the limit of
  // 340282366920938463463. A factor of 19 would exceed it.
  add_operation(f, "multiply", "multiply-u64-max-by-18", u64_max_value, uint128(18) * one);
  // The extra unit in the factor adds about 3.4 * 10^20 units to a value that is already the
  // largest.
  add_operation(f, "multiply", "multiply-largest-by-1-and-a-unit", max_fixed, one + unit,
                "overflow");
  add_operation(f, "multiply", "multiply-u64-max-by-itself", u64_max_value, u64_max_value,
                "overflow");
  add_operation(f, "divide", "divide-1-by-3", one, three);
  // The digits go on as 6, so the last place tells truncation from rounding. For 1 by 3 both would
  // give the same result.
  add_operation(f, "divide", "divide-2-by-3", two, three);
  add_operation(f, "divide", "divide-7-by-2", uint128(7) * one, two);
  add_operation(f, "divide", "divide-unit-by-2", unit, two);
  // The quotient is 10^18, or 10^36 as a raw count, which still fits in 128 bits.
  add_operation(f, "divide", "divide-1-by-unit", one, unit);
  add_operation(f, "divide", "divide-largest-by-1", max_fixed, one);
  // Dividing by a half doubles the value, so the largest cannot be represented any more.
  add_operation(f, "divide", "divide-largest-by-half", max_fixed, half, "overflow");
  add_operation(f, "divide", "divide-1-by-0", one, uint128(0), "divide-by-zero");
  add_operation(f, "divide", "divide-0-by-0", uint128(0), uint128(0), "divide-by-zero");
  add_operation(f, "add", "add-1-and-2", one, two);
  // No reason is given, so a result is expected here and not a refusal as with multiply and
  // divide. Modulo 2^128 the largest value plus one unit is 0, and 0 minus one unit is the largest
  // value.
  add_operation(f, "add", "add-wraps", max_fixed, unit);
  add_operation(f, "subtract", "subtract-2-from-3", three, two);
  add_operation(f, "subtract", "subtract-wraps", one, two);
  add_operation(f, "subtract", "subtract-unit-from-0", uint128(0), unit);

  add_integer_part(f, "integer-part-2.9", uint128(29) * uint128(e18 / 10));
  add_integer_part(f, "integer-part-half", half);
  // The added half shows that a fraction does not push the largest 64-bit integer out of range.
  add_integer_part(f, "integer-part-u64-max", u64_max_value + half);
  // 2^64 is the first integer part that needs more than 64 bits, although the raw value itself
  // still fits in 128.
  add_integer_part(f, "integer-part-2-64", uint128(1, 0) * one, "integer-too-large");
  f.write(dir);
}

// --- names -------------------------------------------------------------------------------

std::string value_text(uint64_t v) {
  // Room for "0x", 16 digits and the closing NUL.
  char buf[19];
  // Leading zeros are kept, so 1 becomes 0x0000000000000001. The cast is needed because uint64_t
  // need not be the type that the format expects.
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

void add_name(vector_file& f, const std::string& id, const std::string& text,
              const std::string& reason = "") {
  const bool refused = !velqa::chain::is_valid_name(text);
  // is_valid_name and string_to_name must agree on each text, so one cannot change its rules
  // without the other.
  require(refused == throws([&] { (void)velqa::chain::string_to_name(text); }),
          id + ": string_to_name throws exactly for an invalid name");
  f.add(with_outcome({{"id", id}, {"type", "encode"}, {"text", text}}, refused, reason, [&] {
    // The decoded text is recorded next to the input and is not required to equal it.
    const uint64_t value = velqa::chain::string_to_name(text);
    return json{{"value", value_text(value)}, {"decoded", velqa::chain::name_to_string(value)}};
  }));
}

void write_names(const std::filesystem::path& dir) {
  vector_file f("names.json",
                "The chain's 64-bit names: texts encoded (with the text the value decodes to) "
                "or refused, and values decoded. docs/formats.md describes every field.");
  namespace config = velqa::chain::config;
  // Pairs each text with the constant from the chain's configuration, so the vectors also tie
  // those constants to the encoding.
  const std::vector<std::pair<std::string, uint64_t>> constants = {
      {"velqa", config::system_account_name},
      {"velqa.null", config::null_account_name},
      {"velqa.prods", config::producers_account_name},
      {"prod.major", config::majority_producers_permission_name},
      {"prod.minor", config::minority_producers_permission_name},
      {"velqa.auth", config::velqa_auth_scope},
      {"velqa.all", config::velqa_all_scope},
      {"active", config::active_name},
      {"owner", config::owner_name},
      {"velqa.any", config::velqa_any_name},
      {"velqa.code", config::velqa_code_name},
  };
  for (const auto& [text, value] : constants) {
    // Checked before the vector is added, so a constant that does not match its text stops the
    // generator.
    require(velqa::chain::string_to_name(text) == value, text + ": the constant's value");
    add_name(f, "name-" + text, text);
  }
  // A name draws on 32 symbols: the dot, 1 to 5 and a to z. Twelve characters of 5 bits leave 4
  // bits of the 64, so a thirteenth can only be one of 16: the dot, 1 to 5 or a to j. The last
  // three texts together go through the digits and letters.
  const std::vector<std::pair<std::string, std::string>> valid = {
      {"empty", ""},
      {"one-letter", "a"},
      {"digit-1", "1"},
      {"digit-5", "5"},
      {"inner-dot", "a.b"},
      {"trailing-dots", "abc.."},
      {"leading-dot", ".abc"},
      {"thirteen-dots", "............."},
      {"twelve-z", "zzzzzzzzzzzz"},
      {"largest", "zzzzzzzzzzzzj"},
      {"thirteenth-dot", "aaaaaaaaaaaa."},
      {"thirteenth-1", "aaaaaaaaaaaa1"},
      {"thirteenth-a", "aaaaaaaaaaaaa"},
      {"thirteenth-j", "aaaaaaaaaaaaj"},
      {"all-symbols", "12345abcdefgh"},
      {"rest-of-the-alphabet", "ijklmnopqrst"},
      {"last-letters", "uvwxyz"},
  };
  for (const auto& [name, text] : valid) add_name(f, "name-" + name, text);
  // The third item is the reason. Fourteen upper-case letters break two rules and are listed under
  // "length", so that reason comes before "character". The NUL text needs its explicit length, or
  // it would be read as just "a".
  const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
      {"thirteenth-k", "aaaaaaaaaaaak", "thirteenth"},
      {"thirteenth-z", "aaaaaaaaaaaaz", "thirteenth"},
      {"fourteen-characters", "aaaaaaaaaaaaaa", "length"},
      {"fourteen-dots", "..............", "length"},
      {"fourteen-with-bad-character", "AAAAAAAAAAAAAA", "length"},
      {"upper-case", "Active", "character"},
      {"digit-6", "a6", "character"},
      {"digit-0", "0", "character"},
      {"hyphen", "a-b", "character"},
      {"blank", "a b", "character"},
      {"non-ascii", "\xc3\xa9", "character"},
      {"nul", std::string("a\0b", 3), "character"},
  };
  for (const auto& [name, text, reason] : refused) add_name(f, "name-" + name, text, reason);

  // The braces give each literal the same type, which the list in the loop needs.
  for (uint64_t value :
       {uint64_t{0}, uint64_t{1}, uint64_t{0xf}, uint64_t{0x10}, uint64_t{0x8000000000000000},
        ~uint64_t{0}, uint64_t{0xdaa3630000000001}, uint64_t{0x0800000000000000}}) {
    // The id is made from the value, so different values get different ids. string_to_name must
    // accept the decoded text, or generation stops here.
    const std::string text = velqa::chain::name_to_string(value);
    // `round_trips` states whether encoding the text gives the value back. It is recorded and not
    // required, so a value that does not survive the trip can be listed as well.
    f.add({{"id", "decode-" + value_text(value)},
           {"type", "decode"},
           {"value", value_text(value)},
           {"text", text},
           {"round_trips", velqa::chain::string_to_name(text) == value}});
  }
  f.write(dir);
}

// --- chain identifiers -------------------------------------------------------------------

void add_packed(vector_file& f, const std::string& id, const std::string& bytes_hex,
                const std::string& reason = "") {
  const std::vector<unsigned char> b = vorn::testing::unhex(bytes_hex);
  // Filled by the unpacking below and read by the outcome lambda when the bytes were accepted.
  velqa::chain::chain_identity cid;
  const auto refused = refusal([&] {
    cid = vorn::raw::unpack<velqa::chain::chain_identity>(std::vector<char>(b.begin(), b.end()));
  });
  // The message about zero must appear exactly when the reason is "zero". For "length" this only
  // proves that some other refusal took place.
  require(!refused || (*refused == "chain_identity cannot be zero") == (reason == "zero"),
          id + ": refused for " + refused.value_or(""));
  f.add(with_outcome({{"id", id}, {"type", "packed"}, {"bytes", bytes_hex}}, refused.has_value(),
                     reason, [&] {
                       vorn::variant text;
                       vorn::to_variant(cid, text);
                       return json{{"text", text.as_string()}};
                     }));
}

// Unlike add_packed, this compares the reason in full: hex_text_refusal turns the library's
// message into one of the reasons used in the vectors.
void add_text(vector_file& f, const std::string& id, const std::string& text,
              const std::string& reason = "") {
  velqa::chain::chain_identity cid;
  const auto refused = refusal([&] { vorn::from_variant(vorn::variant(text), cid); });
  require(!refused || hex_text_refusal(*refused) == reason,
          id + ": refused for " + refused.value_or(""));
  // Records both the bytes and the text written back, so the vector for upper-case input also
  // shows which case the library writes.
  f.add(with_outcome(
      {{"id", id}, {"type", "text"}, {"text", text}}, refused.has_value(), reason, [&] {
        vorn::variant written;
        vorn::to_variant(cid, written);
        return json{{"bytes", hex(cid.data(), cid.data_size())}, {"written", written.as_string()}};
      }));
}

void write_chain_identities(const std::filesystem::path& dir) {
  vector_file f("chain_identity.json",
                "Chain identifiers: the packed form (32 bytes) read or refused, and the text "
                "form (64 hex digits) read or refused. docs/formats.md describes every field.");
  // The identifier comes from a seed, so each run gives the same vectors.
  const vorn::sha256 genesis = seeded("chain", 0);
  const std::string h = hex(genesis.data(), 32);
  std::string upper = h;
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string zero(64, '0'), last_one = std::string(63, '0') + "1";
  add_packed(f, "packed-seeded", h);
  // A single non-zero bit in the last byte, or in the first byte as in the next case, is enough
  // for an identifier to count as not zero. A check that looked at only part of the bytes would
  // fail one of them.
  add_packed(f, "packed-last-byte-1", last_one);
  add_packed(f, "packed-first-byte-only", "80" + std::string(62, '0'));
  add_packed(f, "packed-zero", zero, "zero");
  // 62 hex digits make 31 bytes, one too few. The next case is one byte too long and must be
  // refused too, not read up to 32 bytes.
  add_packed(f, "packed-31-bytes", h.substr(0, 62), "length");
  add_packed(f, "packed-33-bytes", h + "00", "length");
  add_packed(f, "packed-empty", "", "length");
  add_text(f, "text-seeded", h);
  add_text(f, "text-upper-case", upper);
  // The text form accepts zero although the packed form refuses it, so the two readers must not be
  // given one shared rule.
  add_text(f, "text-zero", zero);
  add_text(f, "text-63-digits", h.substr(0, 63), "length");
  add_text(f, "text-65-digits", h + "0", "length");
  add_text(f, "text-empty", "", "length");
  // One digit is replaced and the length stays 64, so the refusal can only be about the digit.
  add_text(f, "text-not-hex", h.substr(0, 40) + "x" + h.substr(41), "digit");
  // The prefix takes the place of two digits and keeps the length at 64. The "x" is then an
  // invalid digit: prefixes are not accepted.
  add_text(f, "text-prefixed", "0x" + h.substr(0, 62), "digit");
  f.write(dir);
}

}  // namespace

// The three writers share no state, and each one writes a file of its own.
void write_values(const std::filesystem::path& dir) {
  write_fixed(dir);
  write_names(dir);
  write_chain_identities(dir);
}

}  // namespace conformance
