// The fixed-point real and the 128-bit integer against the same work done directly: the
// product and quotient on Boost's uint256_t, the text form with std::from_chars and
// std::to_chars, and the integer arithmetic on the compiler's unsigned __int128.
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include <vorn/fixed_real.hpp>

#include "harness.hpp"

namespace {

using boost::multiprecision::uint256_t;
using vorn::fixed_real;
using vorn::uint128;
__extension__ typedef unsigned __int128 native;

constexpr uint64_t scale = fixed_real::scale;
constexpr size_t count = 64;  // operands cycled through, so that no result is foreseeable

// Amounts as they occur: integer parts from 0 to a billion with 0 to 18 fractional digits.
fixed_real amount(std::mt19937_64& rng) {
  static const uint64_t tops[] = {1, 1000, 1000000, 1000000000};
  const uint64_t integer = rng() % tops[rng() % 4];
  uint64_t unit = 1, digits = rng() % 19;
  for (uint64_t k = digits; k < 18; ++k) unit *= 10;
  const uint64_t fraction = rng() % (scale / unit) * unit;
  return fixed_real(integer) + fixed_real::from_fixed(uint128(fraction));
}

struct operands {
  std::vector<fixed_real> a, b;
  std::vector<std::string> text;
  operands() {
    std::mt19937_64 rng(42);
    for (size_t i = 0; i < count; ++i) {
      a.push_back(amount(rng));
      fixed_real d = amount(rng);
      b.push_back(d == fixed_real(0) ? fixed_real(1) : d);
      text.push_back(std::string(a.back()));
    }
  }
};
const operands& ops() {
  static const operands o;
  return o;
}

// Runs `step` on operand i = 0, 1, ... count - 1, 0, ... once per iteration.
template <typename Step>
void cycle(benchmark::State& state, Step step) {
  size_t i = 0;
  for (auto _ : state) {
    step(i);
    i = (i + 1) % count;
  }
}

uint256_t wide(const uint128& v) { return (uint256_t(v.hi) << 64) | v.lo; }
uint128 narrow(const uint256_t& v) {
  return uint128(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v));
}

void fixed_mul(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    fixed_real r = o.a[i] * o.b[i];
    benchmark::DoNotOptimize(r);
  });
}

void fixed_mul_baseline(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    uint128 r = narrow(wide(o.a[i].fixed) * wide(o.b[i].fixed) / uint256_t(scale));
    benchmark::DoNotOptimize(r);
  });
}

void fixed_div(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    fixed_real r = o.a[i] / o.b[i];
    benchmark::DoNotOptimize(r);
  });
}

void fixed_div_baseline(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    uint128 r = narrow(wide(o.a[i].fixed) * uint256_t(scale) / wide(o.b[i].fixed));
    benchmark::DoNotOptimize(r);
  });
}

void fixed_parse(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    fixed_real r(o.text[i]);
    benchmark::DoNotOptimize(r);
  });
}

void fixed_parse_baseline(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    const std::string& t = o.text[i];
    const char* end = t.data() + t.size();
    uint64_t integer = 0, fraction = 0;
    auto r = std::from_chars(t.data(), end, integer);
    if (r.ptr != end && *r.ptr == '.') std::from_chars(r.ptr + 1, end, fraction);
    benchmark::DoNotOptimize(integer);
    benchmark::DoNotOptimize(fraction);
  });
}

void fixed_to_string(benchmark::State& state) {
  cycle(state, [&o = ops()](size_t i) {
    std::string s = o.a[i];
    benchmark::DoNotOptimize(s);
  });
}

void fixed_to_string_baseline(benchmark::State& state) {
  const operands& o = ops();
  std::vector<uint64_t> integer, fraction;
  for (const fixed_real& v : o.a) {
    integer.push_back(v.to_uint64());
    fraction.push_back((v.fixed % uint128(scale)).lo);
  }
  cycle(state, [&](size_t i) {
    char buf[48], digits[20];
    char* p = std::to_chars(buf, buf + sizeof buf, integer[i]).ptr;
    *p++ = '.';
    const size_t n = static_cast<size_t>(
        std::to_chars(digits, digits + sizeof digits, fraction[i]).ptr - digits);
    std::memset(p, '0', 18 - n);
    std::memcpy(p + 18 - n, digits, n);
    benchmark::DoNotOptimize(buf);
  });
}

// Integers of every width from 1 to 128 bits; divisors nonzero.
struct words {
  std::vector<uint128> a, b;
  words() {
    std::mt19937_64 rng(7);
    auto pick = [&] {
      const native v = (native(rng()) << 64 | rng()) >> (rng() % 128);
      return uint128(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v) | 1);
    };
    for (size_t i = 0; i < count; ++i) a.push_back(pick()), b.push_back(pick());
  }
};
const words& ws() {
  static const words w;
  return w;
}
native to_native(const uint128& v) { return native(v.hi) << 64 | v.lo; }

// Both results are handed over as two words in registers: a 16-byte struct would otherwise
// go through memory while the built-in type stays in a register pair.
void keep(uint128 v) {
  benchmark::DoNotOptimize(v.hi);
  benchmark::DoNotOptimize(v.lo);
}
void keep(native v) {
  uint64_t hi = static_cast<uint64_t>(v >> 64), lo = static_cast<uint64_t>(v);
  benchmark::DoNotOptimize(hi);
  benchmark::DoNotOptimize(lo);
}

// A chain of products, so that each waits for the last, as in a polynomial hash.
void u128_mul(benchmark::State& state) {
  uint128 acc(1);
  cycle(state, [&w = ws(), &acc](size_t i) {
    acc = acc * w.a[i] + w.b[i];
    keep(acc);
  });
}

void u128_mul_baseline(benchmark::State& state) {
  native acc = 1;
  cycle(state, [&w = ws(), &acc](size_t i) {
    acc = acc * to_native(w.a[i]) + to_native(w.b[i]);
    keep(acc);
  });
}

void u128_div(benchmark::State& state) {
  cycle(state, [&w = ws()](size_t i) { keep(w.a[i] / w.b[i]); });
}

void u128_div_baseline(benchmark::State& state) {
  cycle(state, [&w = ws()](size_t i) { keep(to_native(w.a[i]) / to_native(w.b[i])); });
}

}  // namespace

VORN_BENCHMARK("fixed/mul", fixed_mul);
VORN_BENCHMARK("fixed/mul/baseline", fixed_mul_baseline);
VORN_BENCH_RELATION(limit("fixed/mul", 1.0));
VORN_BENCHMARK("fixed/div", fixed_div);
VORN_BENCHMARK("fixed/div/baseline", fixed_div_baseline);
VORN_BENCH_RELATION(limit("fixed/div", 1.0));
VORN_BENCHMARK("fixed/parse", fixed_parse);
VORN_BENCHMARK("fixed/parse/baseline", fixed_parse_baseline);
VORN_BENCH_RELATION(limit("fixed/parse", 2.0));
VORN_BENCHMARK("fixed/to_string", fixed_to_string);
VORN_BENCHMARK("fixed/to_string/baseline", fixed_to_string_baseline);
VORN_BENCH_RELATION(limit("fixed/to_string", 2.0));
VORN_BENCHMARK("u128/mul", u128_mul);
VORN_BENCHMARK("u128/mul/baseline", u128_mul_baseline);
VORN_BENCH_RELATION(limit("u128/mul", 1.2));
VORN_BENCHMARK("u128/div", u128_div);
VORN_BENCHMARK("u128/div/baseline", u128_div_baseline);
VORN_BENCH_RELATION(limit("u128/div", 1.2));
