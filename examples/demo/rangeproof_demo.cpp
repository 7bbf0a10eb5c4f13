// Hiding amounts in commitments, checking that they balance, and proving their range.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <openssl/rand.h>

#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>

#include "demo.hpp"
#include "hex.hpp"

using demo::holds;

namespace {

using namespace vorn::ecc;

// Follows two hidden amounts, 1250 and 370, from commitment through balance check to range proof.
// Random blinding factors and a nonce are drawn once and kept in a shared story object, along with
// the commitments and the proof. Order matters: section 25 fills in the commitments that 26, 27
// and 29 use, and section 27 makes the proof that 28 and 29 read. A section moved ahead of its
// source would work on unset data.
vorn::sha256 random_factor() {
  vorn::sha256 f;
  // The top byte stays small so that the factor is certainly below the group order.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(f.data()), 32) != 1)
    throw std::runtime_error("no randomness");
  f.data()[0] &= 0x7F;
  return f;
}

// Shared by the sections, which run in order.
struct story {
  vorn::sha256 blind_a = random_factor(), blind_b = random_factor(), nonce = random_factor();
  uint64_t a = 1250, b = 370;
  commitment_type ca, cb;
  std::vector<char> proof;
};
// Built on the first call, which happens inside a section, so a failure to get randomness is
// thrown where main can catch and report it, not during static initialization.
story& the_story() {
  static story s;
  return s;
}

}  // namespace

DEMO_SECTION(25, "Committing to two amounts") {
  story& s = the_story();
  s.ca = blind(s.blind_a, s.a);
  s.cb = blind(s.blind_b, s.b);
  std::printf("%llu hidden as %s\n%llu hidden as %s\n", (unsigned long long)s.a,
              demo::hex(s.ca).c_str(), (unsigned long long)s.b, demo::hex(s.cb).c_str());
  std::printf("the same amount with the same blind gives the same commitment: %s\n",
              holds(blind(s.blind_a, s.a) == s.ca) ? "yes" : "NO");
}

DEMO_SECTION(26, "They balance against a third commitment") {
  story& s = the_story();
  // Amounts alone do not make commitments balance: the blinding factors must add up too, so the
  // total is committed under the sum of both.
  vorn::sha256 blind_sum_ab = blind_sum({s.blind_a, s.blind_b}, 2);
  commitment_type total = blind(blind_sum_ab, s.a + s.b);
  std::printf("%llu + %llu against a commitment to %llu: %s\n", (unsigned long long)s.a,
              (unsigned long long)s.b, (unsigned long long)(s.a + s.b),
              holds(verify_sum({s.ca, s.cb}, {total}, 0)) ? "balanced" : "NOT balanced");
  // One too many: 1250 + 370 = 1620 against 1621. The sums agree again only when the excess of -1
  // is counted in.
  commitment_type wrong = blind(blind_sum_ab, s.a + s.b + 1);
  std::printf("against a commitment to %llu: %s; with an excess of -1: %s\n",
              (unsigned long long)(s.a + s.b + 1),
              holds(!verify_sum({s.ca, s.cb}, {wrong}, 0)) ? "not balanced" : "BALANCED",
              holds(verify_sum({s.ca, s.cb}, {wrong}, -1)) ? "balanced" : "NOT balanced");
}

DEMO_SECTION(27, "Proving that a hidden amount lies in a range") {
  story& s = the_story();
  s.proof = range_proof_sign(1000, s.ca, s.blind_a, s.nonce, 1, 16, s.a);
  uint64_t lo = 0, hi = 0;
  // verify_range must come first in this chain, because it fills in lo and hi, which the
  // comparisons then read.
  bool ok = holds(verify_range(lo, hi, s.ca, s.proof) && lo <= s.a && s.a <= hi);
  std::printf("a %zu-byte proof for the first commitment: %s, the amount lies in [%llu, %llu]\n",
              s.proof.size(), ok ? "valid" : "INVALID", (unsigned long long)lo,
              (unsigned long long)hi);
  // A proof is tied to its commitment, so it must fail for any other.
  std::printf("the same proof for the second commitment: %s\n",
              holds(!verify_range(lo, hi, s.cb, s.proof)) ? "rejected" : "VALID");
}

DEMO_SECTION(28, "What the proof says about itself") {
  range_proof_summary info = range_get_info(the_story().proof);
  unsigned long long step = 1;
  // The step is ten to the power of the exponent: 1 gives 10, and 0 leaves it at 1.
  for (int i = 0; i < info.exp; ++i) step *= 10;
  std::printf("exponent %d, %d mantissa bits, range [%llu, %llu] in steps of %llu\n", info.exp,
              info.mantissa, (unsigned long long)info.min_value, (unsigned long long)info.max_value,
              step);
  try {
    (void)range_get_info({});
    holds(false);
  } catch (const vorn::assert_exception& e) {
    std::printf("an empty proof is refused: %s\n", e.get_log().front().get_message().c_str());
  }
}

DEMO_SECTION(29, "Opening the proof with its nonce") {
  story& s = the_story();
  vorn::sha256 blind_out;
  uint64_t value = 0, lo = 0, hi = 0;
  std::string message;
  const bool opened =
      verify_range_proof_rewind(blind_out, value, message, s.nonce, lo, hi, s.ca, s.proof);
  // Opening must give back both secrets, the amount and the blinding factor, exactly as section 25
  // used them.
  std::printf("the nonce opens it: amount %llu, blinding factor %s\n", (unsigned long long)value,
              holds(opened && value == s.a && blind_out == s.blind_a) ? "recovered" : "WRONG");
  // A fresh random factor stands in as the wrong nonce. Refusal is expected as an exception, so
  // even a plain false return ends in holds(false).
  try {
    (void)verify_range_proof_rewind(blind_out, value, message, random_factor(), lo, hi, s.ca,
                                    s.proof);
    std::printf("another nonce opened it\n");
    holds(false);
  } catch (const vorn::assert_exception&) {
    std::printf("another nonce cannot open it\n");
  }
}
