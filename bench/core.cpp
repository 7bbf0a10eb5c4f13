// Hashing through the core services against OpenSSL's one-shot SHA256.
#include <vector>

#include <openssl/sha.h>

#include <vorn/core/hash.hpp>

#include "harness.hpp"

namespace {

// Both sides hash this one buffer and fetch it through the same call, so that cost falls on each
// alike.
const std::vector<char>& kib() {
  static const std::vector<char> data(1024, 'x');
  return data;
}

void sha256_1KiB(benchmark::State& state) {
  for (auto _ : state) {
    vorn::sha256 h = vorn::sha256::hash(kib().data(), 1024);
    benchmark::DoNotOptimize(h);
  }
}

void sha256_1KiB_baseline(benchmark::State& state) {
  unsigned char out[32];
  for (auto _ : state) {
    SHA256(reinterpret_cast<const unsigned char*>(kib().data()), 1024, out);
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

VORN_BENCHMARK("core/sha256_1KiB", sha256_1KiB);
VORN_BENCHMARK("core/sha256_1KiB/baseline", sha256_1KiB_baseline);
// Ten percent is left for the wrapper: against a baseline of 500 ns, up to 550 ns passes.
VORN_BENCH_RELATION(limit("core/sha256_1KiB", 1.1));
