// Base58 of 64 KiB through the core services against the same conversion done with OpenSSL's
// big numbers, one word of ten digits at a time. Both are quadratic in the length; the goal
// is that 64 KiB takes well under a second either way, so a quarter of one at most.
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/bn.h>

#include <vorn/core/base58.hpp>

#include "harness.hpp"

namespace {

// The position of a character is its digit value, '1' being 0 and 'z' 57. encode_baseline indexes
// it by remainder and decode_baseline searches it to get the digit back.
const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Ten is the most digits one 64-bit word can take: 58^11 is about 2.5e19, above the word's limit
// of 1.8e19.
constexpr BN_ULONG base10 = 430804206899405824ull;  // 58^10

// The fixed seed gives the same 64 KiB in each run, so timings can be compared between runs.
const std::vector<char>& bytes() {
  static const std::vector<char> data = [] {
    std::vector<char> d(64 * 1024);
    std::mt19937_64 rng(42);
    for (char& c : d) c = static_cast<char>(rng());
    d[0] = 1;  // no leading zero byte: all of it is the number
    return d;
  }();
  return data;
}
const std::string& text() {
  static const std::string t = vorn::to_base58(bytes());
  return t;
}

void encode(benchmark::State& state) {
  for (auto _ : state) {
    std::string t = vorn::to_base58(bytes());
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

void encode_baseline(benchmark::State& state) {
  for (auto _ : state) {
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes().data()),
                          static_cast<int>(bytes().size()), nullptr);
    std::string t;
    while (!BN_is_zero(n)) {
      // Divides n in place and returns the remainder, which holds the lowest ten digits still to
      // be written.
      BN_ULONG r = BN_div_word(n, base10);
      // Writes ten digits, lowest first, even when r has fewer: 59 gives "22" and then eight '1'.
      // Inner chunks need those zeros to keep their place; after the last chunk they are padding,
      // which the loop below pops.
      for (int i = 0; i < 10; ++i, r /= 58) t += alphabet[r % 58];
    }
    while (t.size() > 1 && t.back() == '1') t.pop_back();
    std::string out(t.rbegin(), t.rend());
    BN_free(n);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

void decode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<char> b = vorn::from_base58(text());
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

void decode_baseline(benchmark::State& state) {
  // Taken before the loop so that making the text is not timed here.
  const std::string& t = text();
  for (auto _ : state) {
    BIGNUM* n = BN_new();
    BN_zero(n);
    for (size_t i = 0; i < t.size();) {
      BN_ULONG chunk = 0, factor = 1;
      // factor grows with the digits really read, so a short last chunk shifts n by the right
      // amount: "21" gives chunk 58 and factor 3364.
      for (size_t end = std::min(t.size(), i + 10); i < end; ++i, factor *= 58)
        chunk = chunk * 58 + static_cast<BN_ULONG>(std::string_view(alphabet).find(t[i]));
      BN_mul_word(n, factor);
      BN_add_word(n, chunk);
    }
    std::vector<char> b(static_cast<size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(b.data()));
    BN_free(n);
    benchmark::DoNotOptimize(b);
  }
  // Counts decoded bytes, not characters of text, so the rate compares with that of encoding.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes().size()));
}

}  // namespace

VORN_BENCHMARK("core/base58_encode_64KiB", encode)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("core/base58_encode_64KiB/baseline", encode_baseline)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("core/base58_decode_64KiB", decode)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("core/base58_decode_64KiB/baseline", decode_baseline)->Unit(benchmark::kMillisecond);
VORN_BENCH_RELATION(limit("core/base58_encode_64KiB", 1.0));
VORN_BENCH_RELATION(limit("core/base58_decode_64KiB", 1.0));
// The goal is in milliseconds and stands beside the ratio: a median of 200 ms shows as 0.80.
VORN_BENCH_RELATION(goal("core/base58_encode_64KiB", 250));
VORN_BENCH_RELATION(goal("core/base58_decode_64KiB", 250));
