// A first program: sign with K1 and recover the signer, sign and verify with R1, commit to
// an amount and prove its range, multiply two decimal amounts, and read an error.
#include <cstdio>
#include <string>
#include <vector>

#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>
#include <vorn/fixed_real.hpp>

int main() {
  const vorn::sha256 digest = vorn::sha256::hash("pay 10 to alice");

  // K1: a compact signature names its signer; anyone can recover the public key from it.
  const auto k1_key = vorn::ecc::private_key::generate();
  const vorn::ecc::compact_signature k1_sig = k1_key.sign_compact(digest);
  const vorn::ecc::public_key signer(k1_sig, digest);
  const bool recovered = signer == k1_key.get_public_key();
  std::printf("K1: the signer is recovered from the signature: %s\n", recovered ? "yes" : "no");

  // R1: a DER signature is checked against the public key.
  auto r1_key = vorn::crypto::r1::private_key::generate();
  const vorn::crypto::r1::der_signature r1_sig = r1_key.sign(digest);
  auto r1_pub = r1_key.get_public_key();
  const bool verified = r1_pub.verify(digest, r1_sig);
  std::printf("R1: the signature verifies: %s\n", verified ? "yes" : "no");

  // A commitment hides 1250 under a blinding factor; the proof shows that it lies in a
  // range without telling it. Real blinds and nonces are secret random numbers.
  const vorn::ecc::blind_factor_type blind = vorn::sha256::hash("blinding factor");
  const vorn::ecc::blind_factor_type nonce = vorn::sha256::hash("proof nonce");
  const vorn::ecc::commitment_type commitment = vorn::ecc::blind(blind, 1250);
  const std::vector<char> proof =
      vorn::ecc::range_proof_sign(0, commitment, blind, nonce, 0, 16, 1250);
  uint64_t min = 0, max = 0;
  const bool in_range = vorn::ecc::verify_range(min, max, commitment, proof);
  std::printf("range proof of %zu bytes: %s, the amount lies in [%llu, %llu]\n", proof.size(),
              in_range ? "valid" : "INVALID", static_cast<unsigned long long>(min),
              static_cast<unsigned long long>(max));

  // Decimal amounts with 18 fractional digits, exact; made from text or integers.
  const vorn::fixed_real price("19.99"), quantity(3);
  const vorn::fixed_real total = price * quantity;
  std::printf("19.99 x 3 = %s\n", std::string(total).c_str());

  // Failures throw. what() is only the kind of error; the log says what was wrong.
  try {
    (void)vorn::ecc::public_key::from_base58("not a key");
  } catch (const vorn::exception& e) {
    std::printf("from_base58(\"not a key\"): %s\n", e.get_log().front().get_message().c_str());
  }

  return recovered && verified && in_range && total == vorn::fixed_real("59.97") ? 0 : 1;
}
