#pragma once
// The one random source of the randomized tests. It is seeded once per process, from
// VORN_TEST_SEED when that is set and from the system's entropy otherwise, and it prints the
// seed on first use, so that any failure can be replayed by running the same test with the
// printed value: VORN_TEST_SEED=<seed> ctest -R <test>.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace vorn::testing {

/// The seed of this process's random source.
inline uint64_t test_seed() {
  static const uint64_t seed = [] {
    uint64_t s = 0;
    if (const char* text = std::getenv("VORN_TEST_SEED"); text && *text) {
      s = std::stoull(text, nullptr, 0);
    } else {
      std::random_device rd;
      s = (static_cast<uint64_t>(rd()) << 32) | rd();
    }
    std::fprintf(stderr, "random tests seeded with VORN_TEST_SEED=%llu\n",
                 static_cast<unsigned long long>(s));
    return s;
  }();
  return seed;
}

/// The process's random source; every randomized test draws from it.
inline std::mt19937_64& random_source() {
  static std::mt19937_64 rng(test_seed());
  return rng;
}

/// A uniformly drawn 64-bit value.
inline uint64_t random_u64() { return random_source()(); }

/// Fills the `n` bytes at `p` from the source.
inline void random_bytes(void* p, size_t n) {
  auto* out = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < n; i += 8) {
    uint64_t v = random_u64();
    for (size_t j = i; j < n && j < i + 8; ++j, v >>= 8) out[j] = static_cast<unsigned char>(v);
  }
}

/// A value of a fixed-size byte type (vorn::array, vorn::sha256 and the like) drawn from the
/// source.
template <typename Bytes>
Bytes random_array() {
  Bytes b{};
  random_bytes(&b[0], b.size() * sizeof(b[0]));
  return b;
}

}  // namespace vorn::testing
