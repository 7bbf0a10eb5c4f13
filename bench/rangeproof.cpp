// 64-bit range proofs against the floor for checking their 128 ring members: 128 ECDSA
// verifications on the current libsecp256k1, each one double multiplication. The verifier's
// own double multiplication keeps verifying and rewinding close to that floor. Signing runs in
// constant time and gives every ring the same steps whatever its digit, twice the chain of a
// verification, each step two fixed-base combs; it is held to a quarter above a verification.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <secp256k1.h>

#include <vorn/crypto/range_proof.hpp>

#include "harness.hpp"

namespace {

using namespace vorn::ecc;

// The inputs the proof benchmarks share, built once by proof64(). Constant fill bytes make the
// proof's inputs the same in each run.
struct fixture {
  blind_factor_type blind, nonce;
  uint64_t value = 0x0123456789ABCDEFull;
  commitment_type commit;
  std::vector<char> proof;

  fixture() {
    std::memset(blind.data(), 0x5C, 32);
    std::memset(nonce.data(), 0xA3, 32);
    // The qualified name is needed because the member blind hides the function of that name. The
    // commitment must be ready before the proof, which is signed over it.
    commit = vorn::ecc::blind(blind, value);
    proof = range_proof_sign(0, commit, blind, nonce, 0, 64, value);
  }
};

const fixture& proof64() {
  static const fixture f;
  return f;
}

void verify_64(benchmark::State& state) {
  const fixture& f = proof64();
  for (auto _ : state) {
    uint64_t lo, hi;
    // lo and hi are only written to, so they start without a value; the verdict alone is kept.
    bool ok = verify_range(lo, hi, f.commit, f.proof);
    benchmark::DoNotOptimize(ok);
  }
}

void verify_64_baseline(benchmark::State& state) {
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  std::vector<secp256k1_pubkey> keys(128);
  std::vector<secp256k1_ecdsa_signature> sigs(128);
  std::vector<std::array<unsigned char, 32>> msgs(128);
  for (int i = 0; i < 128; ++i) {
    unsigned char sk[32];
    // Keys are filled with 0x01 to 0x80, so none is zero and all lie below the group order, as a
    // valid secret key must. The messages run from 0x80 to 0xFF, so all 128 differ.
    std::memset(sk, i + 1, 32);
    std::memset(msgs[i].data(), 0x80 + i, 32);
    if (!secp256k1_ec_pubkey_create(ctx, &keys[i], sk) ||
        !secp256k1_ecdsa_sign(ctx, &sigs[i], msgs[i].data(), sk, nullptr, nullptr))
      state.SkipWithError("baseline setup failed");
  }
  for (auto _ : state) {
    int ok = 1;
    // ok is combined without leaving early, so each iteration performs all 128 verifications
    // whatever their results.
    for (int i = 0; i < 128; ++i)
      ok &= secp256k1_ecdsa_verify(ctx, &sigs[i], msgs[i].data(), &keys[i]);
    benchmark::DoNotOptimize(ok);
  }
  secp256k1_context_destroy(ctx);
}

void sign_64(benchmark::State& state) {
  const fixture& f = proof64();
  for (auto _ : state) {
    std::vector<char> proof = range_proof_sign(0, f.commit, f.blind, f.nonce, 0, 64, f.value);
    benchmark::DoNotOptimize(proof);
  }
}

void rewind_64(benchmark::State& state) {
  const fixture& f = proof64();
  for (auto _ : state) {
    blind_factor_type b;
    uint64_t v, lo, hi;
    std::string msg;
    // Takes the same nonce the fixture signed with, which rewinding needs to get the blinding
    // factor and value back out of the proof.
    bool ok = verify_range_proof_rewind(b, v, msg, f.nonce, lo, hi, f.commit, f.proof);
    benchmark::DoNotOptimize(ok);
  }
}

}  // namespace

VORN_BENCHMARK("rangeproof/verify_64", verify_64)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("rangeproof/verify_64/baseline", verify_64_baseline)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("rangeproof/sign_64", sign_64)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("rangeproof/rewind_64", rewind_64)->Unit(benchmark::kMillisecond);
VORN_BENCH_RELATION(limit("rangeproof/verify_64", 1.1));
VORN_BENCH_RELATION(relate("rangeproof/sign_64", "rangeproof/verify_64", 1.25));
VORN_BENCH_RELATION(relate("rangeproof/rewind_64", "rangeproof/verify_64", 1.1));
VORN_BENCH_RELATION(relate("rangeproof/rewind_64", "rangeproof/verify_64/baseline", 1.15));
