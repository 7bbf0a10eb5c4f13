// vorn::secret and the wipe and comparison it is built on.
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>

namespace {

using bytes32 = vorn::secret<32>;

// Fills 32 consecutive byte values from first upward: counting(1) gives 1 to 32 and counting(0x80)
// gives 0x80 to 0x9F. The starts used here put no zero byte in the pattern, so a single byte left
// unwiped shows up in all_zero.
bytes32 counting(unsigned char first) {
  unsigned char b[32];
  for (int i = 0; i < 32; ++i) b[i] = static_cast<unsigned char>(first + i);
  return bytes32::from_bytes(b);
}

bool all_zero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

TEST(Secret, CopiesKeepTheBytesAndMovesWipeTheirSource) {
  const bytes32 made;
  EXPECT_TRUE(made.is_zero());

  bytes32 a = counting(1);
  EXPECT_EQ(a.data()[0], 1);
  EXPECT_EQ(a.data()[31], 32);
  bytes32 copy = a;
  EXPECT_TRUE(copy == a);

  bytes32 moved = std::move(a);
  EXPECT_TRUE(moved == copy);
  EXPECT_TRUE(a.is_zero());

  bytes32 assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(assigned == copy);
  EXPECT_TRUE(moved.is_zero());
  assigned = assigned;  // self-assignment keeps the bytes
  assigned = std::move(assigned);
  EXPECT_TRUE(assigned == copy);

  assigned.wipe();
  EXPECT_TRUE(assigned.is_zero());
}

TEST(Secret, DestructionWipesTheStorage) {
  alignas(bytes32) unsigned char storage[sizeof(bytes32)];
  auto* s = new (storage) bytes32(counting(0x80));
  ASSERT_FALSE(all_zero(storage, sizeof storage));
  s->~bytes32();
  // Reads the raw storage rather than the object, whose lifetime has ended. The storage is a local
  // array that outlives the destructor call, so what the destructor left there can still be
  // inspected.
  EXPECT_TRUE(all_zero(storage, sizeof storage));
}

// A difference in any one byte, or in one bit of it, makes two values unequal; the comparison
// against a digest of the same size works either way round.
TEST(Secret, ComparesEveryByteWithSecretsAndDigests) {
  const bytes32 base = counting(7);
  vorn::sha256 same;
  std::memcpy(same.data(), base.data(), 32);
  EXPECT_TRUE(base == same);
  EXPECT_TRUE(same == base);
  EXPECT_FALSE(base != same);
  for (int i = 0; i < 32; ++i) {
    for (unsigned char bit : {0x01, 0x80}) {
      bytes32 other = base;
      other.data()[i] ^= bit;
      vorn::sha256 digest = same;
      digest.data()[i] ^= static_cast<char>(bit);
      EXPECT_FALSE(other == base) << i;
      EXPECT_TRUE(other != base) << i;
      EXPECT_TRUE(base != digest) << i;
      EXPECT_FALSE(digest == base) << i;
      EXPECT_FALSE(vorn::equal_in_constant_time(other.data(), base.data(), 32)) << i;
      EXPECT_FALSE(other.is_zero());
    }
  }
  // With length 0 there is nothing to differ, so the comparison gives true.
  EXPECT_TRUE(vorn::equal_in_constant_time(base.data(), same.data(), 0));
  EXPECT_TRUE(bytes32() == vorn::sha256());
}

TEST(Secret, SecureClearWipesPlainData) {
  struct limbs {
    unsigned long long w[4];
    unsigned char tail[3];
  } v = {{~0ull, 1, 2, 3}, {4, 5, 6}};
  vorn::secure_clear(v);
  // The check spans sizeof v, so it covers any padding after the three tail bytes as well as the
  // members.
  EXPECT_TRUE(all_zero(reinterpret_cast<const unsigned char*>(&v), sizeof v));
  unsigned char buf[5] = {1, 2, 3, 4, 5};
  // Wiping 3 bytes from offset 1 must leave both neighbours alone: 1, 2, 3, 4, 5 becomes 1, 0, 0,
  // 0, 5.
  vorn::secure_wipe(buf + 1, 3);
  EXPECT_EQ(buf[0], 1);
  EXPECT_TRUE(all_zero(buf + 1, 3));
  EXPECT_EQ(buf[4], 5);
  // A null pointer with length 0 has to be accepted without a crash.
  vorn::secure_wipe(nullptr, 0);
}

// is_zero is true for zeros only: one set bit anywhere, the first and the last byte
// included, makes it false.
TEST(Secret, IsZeroLooksAtEveryByte) {
  EXPECT_TRUE(vorn::secret<32>().is_zero());
  for (size_t at : {0, 1, 16, 31}) {
    for (unsigned char bit : {0x01, 0x80}) {
      vorn::secret<32> s;
      s.data()[at] = bit;
      EXPECT_FALSE(s.is_zero()) << at;
    }
  }
  vorn::secret<1> one;
  EXPECT_TRUE(one.is_zero());
  one.data()[0] = 2;
  EXPECT_FALSE(one.is_zero());
}

// A run-time-sized secret: it never grows past its capacity (growth would leave a copy in a
// freed block), shortening wipes what it drops, and a move leaves the source empty.
TEST(SecretBuffer, HoldsAtMostItsCapacityAndWipesWhatItDrops) {
  vorn::secret_buffer b(6);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.capacity(), 6u);
  b.append("abcd", 4);
  b.push_back('e');
  EXPECT_EQ(std::memcmp(b.data(), "abcde", 5), 0);
  EXPECT_THROW(b.append("fg", 2), std::length_error);
  EXPECT_EQ(b.size(), 5u);
  b.push_back('f');
  EXPECT_THROW(b.push_back('g'), std::length_error);

  const unsigned char* storage = b.data();
  b.truncate(2);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_TRUE(all_zero(storage + 2, 4));
  b.truncate(3);
  EXPECT_EQ(b.size(), 2u);

  vorn::secret_buffer moved = std::move(b);
  EXPECT_EQ(moved.data(), storage);
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_THROW(b.push_back('x'), std::length_error);

  EXPECT_TRUE(moved == vorn::secret_buffer::from_bytes("ab", 2));
  EXPECT_FALSE(moved == vorn::secret_buffer::from_bytes("ac", 2));
  EXPECT_FALSE(moved == vorn::secret_buffer::from_bytes("abc", 3));
  EXPECT_TRUE(vorn::secret_buffer() == vorn::secret_buffer(4));
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_TRUE(all_zero(storage, 6));
  moved = vorn::secret_buffer::from_bytes("xyz", 3);
  EXPECT_EQ(moved.capacity(), 3u);
}

}  // namespace
