// range_proofs.json: range proofs with everything that made them, what they prove and what
// rewinding gives, rewinds that fail and signings that are refused; malformed_proofs.json:
// proofs that a verifier refuses, each with the rule that refuses it.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <vorn/crypto/range_proof.hpp>

#include "curves.hpp"
#include "vectors.hpp"

namespace conformance {
namespace {

namespace k1 = vorn::ecc;
using commitment = vorn::ecc::commitment_type;
using proof_bytes = std::vector<char>;

// Gives 1 for e of 0 or less. 10^19 is the largest power that fits 64 bits; the callers stay at
// 18, where even 15 times the power still fits.
uint64_t pow10(int e) {
  uint64_t p = 1;
  for (int i = 0; i < e; ++i) p *= 10;
  return p;
}

// What the signer is asked for. exp and min_bits are requests, and the proof may end up with other
// values, which made_proof holds.
struct proof_case {
  std::string name;
  uint64_t min_value, value;
  int exp, min_bits;
  bool zero_blind = false;
};

// A finished proof with its inputs as hex. min, max, exp and mantissa are read back from the
// proof, not copied from the request.
struct made_proof {
  std::string commitment_hex, nonce_hex, blind_hex;
  proof_bytes proof;
  uint64_t min = 0, max = 0;
  int exp = 0, mantissa = 0;
};

// The position of a case is the index its blind and nonce are seeded with, so inserting one
// changes every proof after it, while one added at the very end leaves the others as they were.
// Names are keys too: the malformed proofs and the failing rewinds look up cases such as
// "mantissa-3" and "exact", and a missing name throws.
std::vector<proof_case> proof_cases() {
  // 2^62 is the smallest value that needs 63 bits, so top + 12345 fits exactly that mantissa.
  const uint64_t top = uint64_t{1} << 62;
  // With an exponent, only the value above the minimum divided by 10^exp is covered by digits: 999
  // at exponent 3 gives 0, and 123456789 gives 123456, which needs 17 bits. The narrowed cases ask
  // for 64 bits where the range would pass 2^64 - 1. With a minimum of u64_max - 999 there is room
  // for 999 more, so 9 bits (511) fit and 10 bits (1023) do not.
  std::vector<proof_case> cases = {
      {"exact", 0, 42, -1, 0},
      {"exact-min-bits-ignored", 7, u64_max, -1, 20},
      {"mantissa-0-exp-0", 500, 500, 0, 0},
      {"mantissa-0-low-digits-only", 0, 999, 3, 0},
      {"value-0-64-bits", 0, 0, 0, 64},
      {"value-max-64-bits", 0, u64_max, 0, 0},
      {"mantissa-1", 0, 1, 0, 1},
      {"mantissa-2", 0, 3, 0, 2},
      {"mantissa-3", 0, 5, 0, 3},
      {"mantissa-8-top", 0, 255, 0, 8},
      {"mantissa-16-above-value", 0, 5, 0, 16},
      {"mantissa-17", 0, 70000, 0, 17},
      {"mantissa-18", 0, 131072, 0, 18},
      {"mantissa-19", 0, 300000, 0, 19},
      {"mantissa-33", 0, uint64_t{1} << 32, 0, 0},
      {"mantissa-63", 0, top + 12345, 0, 63},
      {"min-above-0", 1000, 1234, 0, 16},
      {"value-at-min", 1000, 1000, 0, 8},
      {"narrowed-min-1", 1, 1 + 12345, 0, 64},
      {"narrowed-exp-1", 0, 10 * 77 + 3, 1, 64},
      {"narrowed-large-min", u64_max - 999, u64_max - 994, 0, 64},
      {"narrowed-large-min-exp-1", u64_max - 10000, u64_max - 10000 + 25, 1, 64},
      {"exp-3-17-bits", 0, 123456789, 3, 0},
      {"exp-9-33-bits", 0, 5000000000ull + 17, 9, 33},
      {"exp-18-top", 0, 15 * pow10(18), 18, 4},
      {"blind-zero-at-min", 500, 500, 0, 2, true},
      {"blind-zero", 0, 77, 0, 3, true},
  };
  // Every exponent, with low digits where there are any.
  for (int e = 0; e <= 18; ++e)
    cases.push_back({"exp-" + std::to_string(e), 7, 7 + 5 * pow10(e) + pow10(e) / 3, e, 3});
  // For the cases from the loop the value minus 7, divided by 10^e, is 5 and needs 3 bits. At
  // exponent 1 the value is 7 + 50 + 3 = 60, so 53 lies above the minimum and leaves 3 as a low
  // digit. At exponent 0 the third rounds down to 0. At 18 the top of the range is 7 + 7*10^18,
  // which still fits 64 bits.
  return cases;
}

// Signs the case and then has the library verify, describe and rewind the proof. The results must
// agree with each other and with the inputs, so a proof that reaches the file has passed all
// three.
made_proof make(const proof_case& c, unsigned i) {
  made_proof m;
  const vorn::sha256 blind = c.zero_blind ? vorn::sha256() : seeded("proof blind", i);
  const vorn::sha256 nonce = seeded("proof nonce", i);
  const commitment commit = k1::blind(blind, c.value);
  m.proof = k1::range_proof_sign(c.min_value, commit, blind, nonce, static_cast<int8_t>(c.exp),
                                 static_cast<uint8_t>(c.min_bits), c.value);
  m.commitment_hex = hex(commit);
  m.nonce_hex = hex_of(nonce);
  m.blind_hex = hex_of(blind);
  // Starts as an empty range: no value is both at least 1 and at most 0, so bounds that were never
  // filled in could not pass the check that the range holds the value.
  uint64_t lo = 1, hi = 0;
  require(k1::verify_range(lo, hi, commit, m.proof), c.name + ": verifies");
  const k1::range_proof_summary info = k1::range_get_info(m.proof);
  require(info.min_value == lo && info.max_value == hi, c.name + ": info agrees with verify");
  require(lo <= c.value && c.value <= hi, c.name + ": the range holds the value");
  m.min = lo;
  m.max = hi;
  m.exp = info.exp;
  m.mantissa = info.mantissa;
  // Rewinding with the signer's nonce has to give back the value, the blind, an empty message and
  // the same range. write_range_proofs relies on this when it writes the case's own inputs as the
  // rewind result.
  vorn::sha256 blind_out;
  uint64_t value_out = 0, rlo = 0, rhi = 0;
  std::string message;
  require(k1::verify_range_proof_rewind(blind_out, value_out, message, nonce, rlo, rhi, commit,
                                        m.proof) &&
              value_out == c.value && blind_out == blind && message.empty() && rlo == lo &&
              rhi == hi,
          c.name + ": rewinds");
  return m;
}

// Any exception inside the lambda counts as the refusal, including one from decoding the hex
// arguments, so these must be well formed: 66 digits for the commitment and 64 for the blind. The
// reason is the caller's statement. The values used, such as 19, -2 and 65, fit the narrow types
// they are cast to and reach the signer unchanged.
void add_sign_refused(vector_file& f, const std::string& id, uint64_t min_value, uint64_t value,
                      int exp, int min_bits, const std::string& blind_hex,
                      const std::string& commit_hex, const std::string& reason) {
  const vorn::sha256 nonce = seeded("refused nonce", 0);
  require(throws([&] {
            (void)k1::range_proof_sign(min_value, bytes_of<33>(commit_hex), digest(blind_hex),
                                       nonce, static_cast<int8_t>(exp),
                                       static_cast<uint8_t>(min_bits), value);
          }),
          id + ": signing is refused");
  f.add({{"id", id},
         {"type", "sign_refused"},
         {"value", dec(value)},
         {"min_value", dec(min_value)},
         {"exp", exp},
         {"min_bits", min_bits},
         {"blind", blind_hex},
         {"nonce", hex_of(nonce)},
         {"commitment", commit_hex},
         {"reason", reason}});
}

// The refusal has to be an exception. A rewind that merely returned false would fail the check, as
// its result is dropped.
void add_rewind_refused(vector_file& f, const std::string& id, const std::string& commit_hex,
                        const proof_bytes& proof, const std::string& nonce_hex,
                        const std::string& reason) {
  vorn::sha256 blind_out;
  uint64_t value_out = 0, lo = 0, hi = 0;
  std::string message;
  require(throws([&] {
            (void)k1::verify_range_proof_rewind(blind_out, value_out, message, digest(nonce_hex),
                                                lo, hi, bytes_of<33>(commit_hex), proof);
          }),
          id + ": rewinding is refused");
  f.add({{"id", id},
         {"type", "rewind_refused"},
         {"commitment", commit_hex},
         {"proof", hex(proof)},
         {"nonce", nonce_hex},
         {"reason", reason}});
}

// --- malformed proofs --------------------------------------------------------------------

struct malformed {
  // base names the valid proof it was made from, change says in words what was altered, and reason
  // is the rule expected to refuse it.
  std::string id, base, change, reason;
  std::string commitment_hex;
  proof_bytes proof;
};

// Overwrites 32 bytes in the order the hex is read. Nothing is inserted, so the length stays, and
// at + 32 must not pass the end.
void put_number(proof_bytes& p, size_t at, const std::string& hex32) {
  const vorn::sha256 n = digest(hex32);
  std::memcpy(p.data() + at, n.data(), 32);
}

// The minimum fills bytes 2 to 9 with the highest byte first: i = 0 shifts by 56 into byte 2, and
// i = 7 shifts by 0 into byte 9. A minimum of 1 therefore sets byte 9 alone and clears the rest.
// The proof must have its 10 header bytes.
void put_min(proof_bytes& p, uint64_t min) {
  for (int i = 0; i < 8; ++i) p[2 + i] = static_cast<char>(min >> (56 - 8 * i));
}

std::vector<malformed> malformed_cases(const std::map<std::string, made_proof>& made) {
  std::vector<malformed> out;
  // Each case starts from a copy of the commitment and proof of its base, so changes never add up
  // and the proofs in made stay valid for the next case. mutate runs at once, which lets some of
  // the lambdas refer to made.
  auto add = [&](const std::string& id, const std::string& base, const std::string& change,
                 const std::string& reason, auto mutate) {
    const made_proof& m = made.at(base);
    malformed x{id, base, change, reason, m.commitment_hex, m.proof};
    mutate(x);
    out.push_back(x);
  };
  // The three-bit proof: 10 header bytes, 1 parity byte, the X of one digit commitment at 11,
  // e_0 at 43 and six s values from 75.
  const std::string m3 = "mantissa-3";
  // The strings are captured by value, because the returned lambda outlives the arguments it was
  // made from.
  auto commit_with = [](const std::string& prefix, const std::string& x) {
    return [=](malformed& m) { m.commitment_hex = prefix + x; };
  };
  // Dropping two digits removes the prefix byte and leaves X, so the first two cases change
  // nothing but the prefix. The two after them keep the prefix 08 and change X.
  const std::string m3_x = made.at(m3).commitment_hex.substr(2);
  add("commitment-key-prefix", m3, "commitment prefix 02", "commitment", commit_with("02", m3_x));
  add("commitment-prefix-0a", m3, "commitment prefix 0a", "commitment", commit_with("0a", m3_x));
  add("commitment-x-is-p", m3, "commitment X = p", "commitment", commit_with("08", k1_curve.prime));
  add("commitment-not-a-point", m3, "commitment X = 5, no point", "commitment",
      commit_with("08", small_scalar(5)));
  add("short-empty", m3, "no bytes", "short", [](malformed& m) { m.proof.clear(); });
  add("short-9-bytes", m3, "the first 9 bytes", "short", [](malformed& m) { m.proof.resize(9); });
  // Byte 0 is read as a signed number. 19 is one above the largest exponent that is signed here,
  // and 0xfe, or -2, is one below the -1 of an exact proof.
  add("exponent-19", m3, "byte 0 = 0x13", "exponent", [](malformed& m) { m.proof[0] = 19; });
  add("exponent-minus-2", m3, "byte 0 = 0xfe", "exponent",
      [](malformed& m) { m.proof[0] = static_cast<char>(0xFE); });
  add("exponent-minus-128", m3, "byte 0 = 0x80", "exponent",
      [](malformed& m) { m.proof[0] = static_cast<char>(0x80); });
  add("mantissa-65", m3, "byte 1 = 65", "mantissa", [](malformed& m) { m.proof[1] = 65; });
  add("mantissa-255", m3, "byte 1 = 0xff", "mantissa",
      [](malformed& m) { m.proof[1] = static_cast<char>(0xFF); });
  add("exact-with-mantissa", "mantissa-1", "byte 0 = 0xff (exponent -1) with mantissa 1",
      "exact-mantissa", [](malformed& m) { m.proof[0] = static_cast<char>(0xFF); });
  // One bit allows a maximum of min + 1, and with min at 2^64 - 1 that is 2^64, which no longer
  // fits.
  add("range-wraps", "mantissa-1", "min = 2^64 - 1 with mantissa 1", "range",
      [](malformed& m) { put_min(m.proof, u64_max); });
  add("range-one-over", m3, "byte 0 = 18 and min = 2^64 - 7*10^18: the maximum is 2^64", "range",
      [](malformed& m) {
        // Three mantissa bits allow 7 steps of 10^18. This minimum puts the maximum at exactly
        // 2^64, one too many. The next case takes a minimum lower by 1, so its header is accepted
        // and only the signature fails.
        m.proof[0] = 18;
        put_min(m.proof, u64_max - 7 * pow10(18) + 1);
      });
  add("range-at-limit", m3, "byte 0 = 18 and min = 2^64 - 1 - 7*10^18: fits, but signed otherwise",
      "closing", [](malformed& m) {
        m.proof[0] = 18;
        put_min(m.proof, u64_max - 7 * pow10(18));
      });
  add("length-one-more", m3, "a zero byte appended", "length",
      [](malformed& m) { m.proof.push_back(0); });
  add("length-one-less", m3, "the last byte dropped", "length",
      [](malformed& m) { m.proof.pop_back(); });
  // resize fills the added bytes with zeros.
  add("length-exact-plus-32", "exact", "32 zero bytes appended", "length",
      [](malformed& m) { m.proof.resize(m.proof.size() + 32); });
  // Three bits make two digits, and only one of them has a commitment in the proof, so bit 0 of
  // the parity byte is used and bits 1 to 7 must be zero.
  for (int bit = 1; bit < 8; ++bit)
    add("parity-padding-mantissa-3-bit-" + std::to_string(bit), m3,
        "bit " + std::to_string(bit) + " of byte 10 set", "parity-padding",
        [bit](malformed& m) { m.proof[10] = static_cast<char>(m.proof[10] | (1 << bit)); });
  // Nineteen bits make ten digits and nine commitments. Their parity bits fill byte 10 and take
  // bit 0 of byte 11, which leaves bits 1 to 7 of byte 11 as padding.
  for (int bit = 1; bit < 8; ++bit)
    add("parity-padding-mantissa-19-bit-" + std::to_string(bit), "mantissa-19",
        "bit " + std::to_string(bit) + " of byte 11 set", "parity-padding",
        [bit](malformed& m) { m.proof[11] = static_cast<char>(m.proof[11] | (1 << bit)); });
  // Sixty-four bits make 32 digits and 31 commitments, so of the four parity bytes, 10 to 13, just
  // the top bit of the last is unused.
  add("parity-padding-64-bits-bit-7", "value-max-64-bits", "bit 7 of byte 13 set", "parity-padding",
      [](malformed& m) { m.proof[13] = static_cast<char>(m.proof[13] | 0x80); });
  // The negated point is still a point, so decoding accepts it and the fault only shows when the
  // signature is closed. The same goes for the X of G further down.
  add("parity-used-bit-flipped", m3, "bit 0 of byte 10 flipped: the digit commitment negated",
      "closing", [](malformed& m) { m.proof[10] = static_cast<char>(m.proof[10] ^ 1); });
  add("digit-x-is-p", m3, "X of the digit commitment = p", "digit-point",
      [](malformed& m) { put_number(m.proof, 11, k1_curve.prime); });
  add("digit-x-all-ones", m3, "X of the digit commitment = 2^256 - 1", "digit-point",
      [](malformed& m) { put_number(m.proof, 11, std::string(64, 'f')); });
  add("digit-not-a-point", m3, "X of the digit commitment = 5, no point", "digit-point",
      [](malformed& m) { put_number(m.proof, 11, small_scalar(5)); });
  add("digit-other-point", m3, "X of the digit commitment = X of G", "closing", [](malformed& m) {
    put_number(m.proof, 11, "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
  });
  // n is the first s out of range. The case "scalar-changed" puts n - 1 in the same place, the
  // largest s that is read, so that one gets as far as the closing check.
  add("scalar-is-order", m3, "the first s = n", "scalar",
      [](malformed& m) { put_number(m.proof, 75, k1_curve.order); });
  add("scalar-all-ones", m3, "the last s = 2^256 - 1", "scalar",
      [](malformed& m) { put_number(m.proof, m.proof.size() - 32, std::string(64, 'f')); });
  add("scalar-changed", m3, "the first s = n - 1", "closing",
      [](malformed& m) { put_number(m.proof, 75, k1_curve.order_minus_1); });
  // Byte 74 is the last of the 32 bytes of e_0, so the change is its lowest bit.
  add("e0-bit-flipped", m3, "bit 0 of e_0 flipped", "closing",
      [](malformed& m) { m.proof[43 + 31] = static_cast<char>(m.proof[43 + 31] ^ 1); });
  // Unlike an s value, e_0 is not refused for being n or more, so the reason is "closing" and
  // range_get_info has to accept this proof.
  add("e0-all-ones", m3, "e_0 = 2^256 - 1, not below n", "closing",
      [](malformed& m) { put_number(m.proof, 43, std::string(64, 'f')); });
  add("min-changed", m3, "min = 1", "closing", [](malformed& m) { put_min(m.proof, 1); });
  add("other-commitment", m3, "the commitment of another proof", "closing",
      [&](malformed& m) { m.commitment_hex = made.at("mantissa-2").commitment_hex; });
  add("exact-other-commitment", "exact", "the commitment of another proof", "closing",
      [&](malformed& m) { m.commitment_hex = made.at("mantissa-0-exp-0").commitment_hex; });
  add("64-bits-last-byte-flipped", "value-max-64-bits", "bit 0 of the last byte flipped", "closing",
      [](malformed& m) { m.proof.back() = static_cast<char>(m.proof.back() ^ 1); });
  return out;
}

// Needs made to be complete, since malformed_cases looks up its base proofs there by name.
void write_malformed(const std::filesystem::path& dir,
                     const std::map<std::string, made_proof>& made) {
  vector_file f("malformed_proofs.json",
                "Range proofs that a verifier refuses, each made from a valid proof of "
                "range_proofs.json by one change, with the identifier of the rule in "
                "docs/range_proof.md that refuses it.");
  for (const malformed& m : malformed_cases(made)) {
    uint64_t lo = 0, hi = 0;
    const commitment c = bytes_of<33>(m.commitment_hex);
    // verify_range has to return false here. An exception from it would leave the function instead
    // of counting as a refusal.
    require(!k1::verify_range(lo, hi, c, m.proof), m.id + ": refused");
    // The encoding rules are the ones that range_get_info applies too.
    const bool encoding = m.reason != "commitment" && m.reason != "closing";
    // The equality works in both directions: an encoding fault must make range_get_info throw, and
    // a commitment or closing fault must not, because that function is given no commitment. A new
    // reason counts as an encoding fault unless it is added to the test above.
    require(throws([&] { (void)k1::range_get_info(m.proof); }) == encoding,
            m.id + ": range_get_info refuses exactly the encoding faults");
    f.add({{"id", m.id},
           {"type", "malformed_proof"},
           {"based_on", m.base},
           {"change", m.change},
           {"commitment", m.commitment_hex},
           {"proof", hex(m.proof)},
           {"reason", m.reason}});
  }
  f.write(dir);
}

}  // namespace

void write_range_proofs(const std::filesystem::path& dir) {
  vector_file f("range_proofs.json",
                "Range proofs on secp256k1 with the parameters, blind and nonce that made them, "
                "the commitment, what each proves and what rewinding gives; rewinds that fail "
                "and signings that are refused. docs/range_proof.md describes the format.");
  // Keeps each proof under its case's name for the failing rewinds below and for write_malformed.
  std::map<std::string, made_proof> made;
  unsigned i = 0;
  for (const proof_case& c : proof_cases()) {
    // The counter advances once per case, so each proof gets a blind and a nonce of its own.
    const made_proof m = make(c, i++);
    made[c.name] = m;
    f.add({{"id", c.name},
           {"type", "proof"},
           {"value", dec(c.value)},
           {"min_value", dec(c.min_value)},
           {"exp", c.exp},
           {"min_bits", c.min_bits},
           {"blind", m.blind_hex},
           {"nonce", m.nonce_hex},
           {"commitment", m.commitment_hex},
           {"proof", hex(m.proof)},
           {"length", m.proof.size()},
           {"proven",
            {{"exp", m.exp}, {"mantissa", m.mantissa}, {"min", dec(m.min)}, {"max", dec(m.max)}}},
           {"rewind", {{"value", dec(c.value)}, {"blind", m.blind_hex}, {"message", ""}}}});
  }
  // Rewinds that fail: another nonce, and a proof that does not hold for the commitment.
  const made_proof& m3 = made.at("mantissa-3");
  // Index 1000 is far above those the proofs are seeded with, so this nonce made none of them. The
  // next call uses a nonce that did make a proof, but another one.
  add_rewind_refused(f, "rewind-other-nonce", m3.commitment_hex, m3.proof,
                     hex_of(seeded("proof nonce", 1000)), "nonce");
  add_rewind_refused(f, "rewind-other-proofs-nonce", m3.commitment_hex, m3.proof,
                     made.at("mantissa-2").nonce_hex, "nonce");
  const made_proof& exact = made.at("exact");
  add_rewind_refused(f, "rewind-exact-other-nonce", exact.commitment_hex, exact.proof,
                     hex_of(seeded("proof nonce", 1001)), "nonce");
  // The nonce is the right one for this proof, so the commitment is the only thing that does not
  // match, and the reason is "invalid" and not "nonce".
  add_rewind_refused(f, "rewind-other-commitment", made.at("mantissa-2").commitment_hex, m3.proof,
                     m3.nonce_hex, "invalid");

  // Signings that are refused.
  const vorn::sha256 b = seeded("refused blind", 0);
  const std::string bh = hex_of(b);
  // Commits to v under the shared blind. Most calls below pass the commitment of their own value,
  // so that the argument under test is what gets refused.
  auto c = [&](uint64_t v) { return hex(k1::blind(b, v)); };
  add_sign_refused(f, "sign-value-below-min", 10, 9, 0, 8, bh, c(9), "value-below-min");
  add_sign_refused(f, "sign-exp-19", 0, 5, 19, 8, bh, c(5), "exp");
  add_sign_refused(f, "sign-exp-minus-2", 0, 5, -2, 8, bh, c(5), "exp");
  add_sign_refused(f, "sign-min-bits-65", 0, 5, 0, 65, bh, c(5), "min-bits");
  // u64_max divided by 10^18 is 18, which needs 5 bits. Five bits reach 31*10^18, beyond 2^64 - 1,
  // while four reach only 15, so no mantissa fits.
  add_sign_refused(f, "sign-no-range", 0, u64_max, 18, 0, bh, c(u64_max), "no-range");
  add_sign_refused(f, "sign-blind-is-order", 0, 5, 0, 8, k1_curve.order, c(5), "blind");
  // The commitment is well formed but is to 6, while the value signed is 5. The call after it has
  // the right X and a wrong prefix.
  add_sign_refused(f, "sign-commitment-of-other-value", 0, 5, 0, 8, bh, c(6), "commitment");
  add_sign_refused(f, "sign-commitment-key-prefix", 0, 5, 0, 8, bh, "02" + c(5).substr(2),
                   "commitment");
  f.write(dir);
  write_malformed(dir, made);
}

}  // namespace conformance
