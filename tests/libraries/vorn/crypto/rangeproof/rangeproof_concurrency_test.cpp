// Threads that start together each commit to a value, prove its range, verify and rewind the
// proof: the generator H, the multiples of H for each exponent (several threads share each)
// and the hashing they use are built on first use, and must be built once under that race.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "race.hpp"

#include <vorn/crypto/range_proof.hpp>

namespace {

using namespace vorn::ecc;

TEST(RangeProofConcurrency, FirstProofsFromManyThreadsAtOnce) {
  const int threads = 8;
  std::vector<int> ok(threads, 0);
  vorn::testing::race(threads, [&](int i) {
    const blind_factor_type b = vorn::sha256::hash("blind " + std::to_string(i));
    const blind_factor_type nonce = vorn::sha256::hash("nonce " + std::to_string(i));
    const uint64_t value = 1000 + 37 * static_cast<uint64_t>(i);
    const commitment_type commit = blind(b, value);
    const std::vector<char> proof =
        range_proof_sign(0, commit, b, nonce, static_cast<int8_t>(i % 3), 8, value);
    uint64_t min = 0, max = 0;
    blind_factor_type b_out;
    uint64_t value_out = 0;
    std::string message;
    ok[i] = verify_range(min, max, commit, proof) && min <= value && value <= max &&
            verify_range_proof_rewind(b_out, value_out, message, nonce, min, max, commit, proof) &&
            b_out == b && value_out == value;
  });
  for (int i = 0; i < threads; ++i) EXPECT_TRUE(ok[i]) << "thread " << i;
}

}  // namespace
