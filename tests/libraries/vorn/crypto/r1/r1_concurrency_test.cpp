// Threads that start together each make their first R1 key: by decoding a public key, by
// regenerating a private key and signing, or by recovering a key from a compact signature.
// The statics behind them (OpenSSL's initialisation for each kind of key, the P-256 group that
// new keys copy, the field constants of recovery) must be built once, under that race.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "race.hpp"

#include <vorn/crypto/r1.hpp>

namespace {

namespace r1 = vorn::crypto::r1;

template <typename Array>
Array from_hex(const std::string& hex) {
  Array a;
  vorn::from_hex(hex, reinterpret_cast<char*>(a.data), sizeof(a.data));
  return a;
}

TEST(R1Concurrency, FirstKeysOfEveryKindFromManyThreadsAtOnce) {
  // A key, a digest and its compact signature by the key, written down beforehand so that no
  // static is made before the threads start.
  const vorn::sha256 secret("f1c1c6ac7f9608499c487b014a6b6a86830f95f291922943088cdd049f4ac246");
  const vorn::sha256 digest("d7619f5113d5e97542fc277503376bce1ee5f41e6b4a88f23ba64b53c476c7e3");
  const auto compact = from_hex<r1::compact_signature>(
      "2059feb1162f5dd732a2805c3739818e3bfec176ca35cacab695bcba075cda24f34df110c412f831d66c5fba8c2d"
      "7ec02b2a"
      "0271104ffa7b161807c233a2a91daa");
  const auto pub = from_hex<r1::public_key_data>(
      "02400dc993a71428b77916429e9f86bb03454300deb3713ed6ccdb8d78832e7b31");

  const int threads = 9;
  std::vector<int> ok(threads, 0);
  vorn::testing::race(threads, [&](int i) {
    bool good = true;
    for (int step = 0; step < 3; ++step) {
      switch ((i + step) % 3) {
        case 0:
          good = good && r1::public_key(pub).serialize() == pub;
          break;
        case 1: {
          r1::private_key key = r1::private_key::regenerate(secret);
          good = good && key.get_public_key().serialize() == pub &&
                 key.verify(digest, key.sign(digest));
          break;
        }
        case 2:
          good = good && r1::public_key(compact, digest).serialize() == pub;
          break;
      }
    }
    ok[i] = good;
  });
  for (int i = 0; i < threads; ++i) EXPECT_TRUE(ok[i]) << "thread " << i;
}

}  // namespace
