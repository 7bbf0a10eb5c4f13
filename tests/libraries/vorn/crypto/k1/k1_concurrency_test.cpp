// Threads that start together each make their first K1 key, sign and recover: the shared
// context and OpenSSL must be made once, safely, under that race.
#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "k1_test_util.hpp"
#include "race.hpp"

namespace {

TEST(K1Concurrency, FirstUseFromManyThreadsAtOnce) {
  const int threads = 8;
  std::atomic<int> succeeded{0};
  // Each thread's own slot: what it caught, so that a failure says why.
  std::vector<std::string> errors(threads);
  vorn::testing::race(threads, [&](int i) {
    try {
      const auto key =
          vorn::ecc::private_key::regenerate(vorn::sha256::hash("thread " + std::to_string(i)));
      bool ok = true;
      for (int j = 0; j < 20; ++j) {
        const auto digest = vorn::sha256::hash(std::to_string(i * 100 + j));
        const auto sig = key.sign_compact(digest, true);
        ok = ok && vorn::ecc::public_key(sig, digest, true) == key.get_public_key();
      }
      if (ok) succeeded.fetch_add(1);
    } catch (const vorn::exception& e) {
      errors[i] = e.to_detail_string();
    } catch (const std::exception& e) {
      errors[i] = e.what();
    } catch (...) {
      errors[i] = "an exception of unknown type";
    }
  });
  EXPECT_EQ(succeeded.load(), threads);
  for (int i = 0; i < threads; ++i) EXPECT_EQ(errors[i], "") << "thread " << i;
}

}  // namespace
