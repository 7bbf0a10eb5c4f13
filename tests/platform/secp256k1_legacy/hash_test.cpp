// The layer's HMAC-SHA256, whose kept key pads serve many MACs and new keys, against OpenSSL's
// one-shot HMAC: key lengths 0..64, messages in pieces, a key replaced between MACs, and output
// written over its own input.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "hash.hpp"
#include "random.hpp"

namespace {

using secp256k1_legacy::detail::hmac_sha256;
using bytes = std::vector<unsigned char>;

bytes random_bytes(size_t n) {
  bytes b(n);
  for (auto& x : b) x = static_cast<unsigned char>(vorn::testing::random_u64());
  return b;
}

bytes reference(const bytes& key, const bytes& msg) {
  // OpenSSL refuses a null key even of length 0.
  static const unsigned char none = 0;
  bytes out(32);
  unsigned int len = 0;
  EXPECT_NE(HMAC(EVP_sha256(), key.empty() ? &none : key.data(), static_cast<int>(key.size()),
                 msg.empty() ? &none : msg.data(), msg.size(), out.data(), &len),
            nullptr);
  return out;
}

TEST(Hmac, MatchesOpenSslForEveryKeyLengthAndMessagesInPieces) {
  for (size_t key_len = 0; key_len <= 64; ++key_len) {
    bytes key = random_bytes(key_len);
    hmac_sha256 h(key.data(), key.size());
    // Messages around the block edges (55, 56, 64) and a long one, each cut in three pieces.
    for (size_t len : {size_t{0}, size_t{1}, size_t{32}, size_t{55}, size_t{56}, size_t{64},
                       size_t{97}, size_t{300}}) {
      SCOPED_TRACE("key " + std::to_string(key_len) + ", message " + std::to_string(len));
      bytes msg = random_bytes(len), out(32);
      const size_t a = len / 3, b = len / 2;
      ASSERT_TRUE(
          h.mac({{msg.data(), a}, {msg.data() + a, b - a}, {msg.data() + b, len - b}}, out.data()));
      EXPECT_EQ(out, reference(key, msg));
    }
  }
}

TEST(Hmac, ANewKeyAndAnOutputOverItsInputAsTheNoncesUseThem) {
  bytes k(32, 0x00), v(32, 0x01);
  hmac_sha256 h(k.data(), 32);
  for (int round = 0; round < 5; ++round) {
    const bytes want_k = reference(k, v), want_v = reference(want_k, v);
    ASSERT_TRUE(h.mac(v.data(), 32, k.data()));
    EXPECT_EQ(k, want_k);
    h.set_key(k.data(), 32);
    ASSERT_TRUE(h.mac(v.data(), 32, v.data()));  // V = HMAC_K(V) in place
    EXPECT_EQ(v, want_v);
  }
}

TEST(Hmac, AKeyLongerThanABlockIsRefused) {
  bytes key(65, 0x0b), out(32, 0xAA);
  hmac_sha256 h(key.data(), key.size());
  EXPECT_FALSE(h.ok());
  EXPECT_FALSE(h.mac(key.data(), 1, out.data()));
  EXPECT_EQ(out, bytes(32, 0));
}

}  // namespace
