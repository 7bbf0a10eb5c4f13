#pragma once
// Benchmark registration and the relations the summary table checks.
//
// A benchmark "<area>/<op>" is compared with "<area>/<op>/baseline" when that exists: the
// same work done directly with the dependency, in the same binary. `limit` sets the largest
// acceptable ratio of such a pair; `relate` compares any two benchmarks, optionally per item
// (time divided by the items each iteration processed, from SetItemsProcessed). `goal` sets
// the largest acceptable median in milliseconds, for a goal stated in time.
#include <string>

#include <benchmark/benchmark.h>

namespace vorn::bench {

/// Sets the largest acceptable ratio of `name` to its baseline.
int limit(const std::string& name, double max_ratio);
/// Sets the largest acceptable median time of `name`, in milliseconds.
int goal(const std::string& name, double max_ms);
/// Compares `name` with `reference`; `per_item` compares the time per processed item.
int relate(const std::string& name, const std::string& reference, double max_ratio,
           bool per_item = false);

}  // namespace vorn::bench

#define VORN_BENCH_CONCAT_(a, b) a##b
#define VORN_BENCH_CONCAT(a, b) VORN_BENCH_CONCAT_(a, b)
/// Registers `FN` (void(benchmark::State&)) under `NAME`; further calls may follow, e.g.
/// VORN_BENCHMARK("core/x", fn)->Threads(8).
#define VORN_BENCHMARK(NAME, FN)                                                      \
  static ::benchmark::internal::Benchmark* VORN_BENCH_CONCAT(vorn_bench_, __LINE__) = \
      ::benchmark::RegisterBenchmark(NAME, FN)
/// Declares a relation at static initialisation.
#define VORN_BENCH_RELATION(CALL) \
  static const int VORN_BENCH_CONCAT(vorn_bench_relation_, __LINE__) = ::vorn::bench::CALL
