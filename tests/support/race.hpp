#pragma once
// Starts threads together, for the tests that race the first use of shared state.
#include <atomic>
#include <thread>
#include <vector>

namespace vorn::testing {

/// Runs body(i) for i = 0 … threads - 1, each on its own thread; every thread waits until all
/// have started, so that the bodies begin as nearly at once as the scheduler allows. Returns
/// when all have finished.
template <typename Body>
void race(int threads, Body body) {
  std::atomic<int> waiting{threads};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      body(i);
    });
  }
  for (auto& t : pool) t.join();
}

}  // namespace vorn::testing
