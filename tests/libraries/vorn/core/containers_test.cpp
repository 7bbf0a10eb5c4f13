// Fixed-size arrays, the inline holder, packing, and the OpenSSL handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/obj_mac.h>

#include <vorn/array.hpp>
#include <vorn/crypto/openssl_handles.hpp>
#include <vorn/fwd.hpp>
#include <vorn/raw.hpp>

namespace {

using point = vorn::array<char, 33>;

TEST(Array, ZeroByDefaultAndComparedByEveryByte) {
  point a, b;
  EXPECT_EQ(a, b);
  // The first, middle and last positions expose a comparison that stops early or misses the final
  // byte.
  for (size_t i : {size_t(0), size_t(16), size_t(32)}) {
    point c;
    c.data[i] = 1;
    EXPECT_NE(a, c) << i;
  }
  static_assert(sizeof(point) == 33 && std::is_trivially_copyable_v<point>);
  static_assert(point::size() == 33);
}

// A shorter blob overwrites only the front of the array, a longer one is cut at 33 bytes, and an
// empty one clears the whole array instead of leaving it alone.
TEST(Array, FromVariantCopiesWhatFitsAndZeroesOnEmpty) {
  point filled;
  // The fill runs from 0xa0 to 0xc0, so a kept byte can't be mistaken for a copied 1 or a cleared
  // 0.
  for (size_t i = 0; i < 33; ++i) filled.data[i] = static_cast<char>(0xa0 + i);

  point a = filled;
  vorn::from_variant(vorn::variant(std::vector<char>(10, 1)), a);
  for (size_t i = 0; i < 33; ++i) EXPECT_EQ(a.data[i], i < 10 ? 1 : filled.data[i]) << i;

  std::vector<char> forty(40);
  for (size_t i = 0; i < 40; ++i) forty[i] = static_cast<char>(i);
  vorn::from_variant(vorn::variant(forty), a);
  for (size_t i = 0; i < 33; ++i) EXPECT_EQ(a.data[i], static_cast<char>(i));

  // Refilling first makes sure that the zeros compared below come from the empty blob.
  a = filled;
  vorn::from_variant(vorn::variant(std::vector<char>()), a);
  EXPECT_EQ(a, point());

  vorn::variant v(filled);
  EXPECT_EQ(v.get_blob().size(), 33u);
  point back;
  vorn::from_variant(v, back);
  EXPECT_EQ(back, filled);
}

TEST(Min, ReturnsTheSecondOnATie) {
  unsigned long x = 4, y = 4, z = 3;
  // The values are equal, so only the addresses can tell which argument was returned. std::min
  // would return the first here.
  EXPECT_EQ(&vorn::min(x, y), &y);
  EXPECT_EQ(&vorn::min(z, y), &z);
}

struct secret_impl {
  vorn::array<char, 32> key;
};

TEST(Fwd, CopiesAndMovesKeepTheBytesInline) {
  using holder = vorn::fwd<secret_impl, 32, double>;
  static_assert(sizeof(holder) == 32 && alignof(holder) == alignof(double));
  // The third parameter sets the alignment: with an 8-byte double, 33 bytes round up to 40.
  static_assert(sizeof(vorn::fwd<point, 33, double>) == 40);
  holder a;
  // The extra parentheses keep the comma of the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(a->key, (vorn::array<char, 32>()));
  a->key.data[31] = 9;
  holder b(a);
  holder c(std::move(a));
  EXPECT_EQ(b->key.data[31], 9);
  EXPECT_EQ(c->key.data[31], 9);
  EXPECT_EQ(a->key.data[31], 9);  // a moved key is copied; the source keeps its value
  holder d;
  d = std::move(b);
  EXPECT_EQ((*d).key.data[31], 9);
  secret_impl other;
  other.key.data[0] = 5;
  d = other;
  EXPECT_EQ(d->key.data[0], 5);
}

// A write member taking a pointer and a length is all that packing these two types asks of a
// stream.
struct recording_stream {
  std::string bytes;
  void write(const char* d, uint32_t n) { bytes.append(d, n); }
};

TEST(Pack, ArrayThenDigestFeedsTheirBytesInOrder) {
  point p;
  p.data[0] = 2;
  p.data[32] = 7;
  vorn::sha256 h = vorn::sha256::hash("x");
  recording_stream s;
  vorn::raw::pack(s, p);
  vorn::raw::pack(s, h);
  // 33 + 32 = 65, so neither type writes a length in front of its bytes.
  ASSERT_EQ(s.bytes.size(), 65u);
  EXPECT_EQ(s.bytes.substr(0, 33), std::string(p.data, 33));
  EXPECT_EQ(s.bytes.substr(33), std::string(h.data(), 32));

  // The encoder serves as a stream as well, so values can be hashed without first being packed
  // into a buffer, with the same digest.
  vorn::sha256::encoder e;
  vorn::raw::pack(e, p);
  vorn::raw::pack(e, h);
  EXPECT_EQ(e.result(), vorn::sha256::hash(s.bytes));
}

TEST(OpenSslHandles, ConvertToTheOwnedPointerAndReleaseOnce) {
  {
    // The inner scope runs the four destructors here, on null pointers.
    vorn::ec_group none(nullptr);
    vorn::ec_point no_point(nullptr);
    vorn::ecdsa_sig no_sig(nullptr);
    vorn::bn_ctx no_ctx(nullptr);
    EXPECT_EQ(static_cast<EC_GROUP*>(none), nullptr);
  }
  EC_GROUP* raw = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  // From here the handle owns the group, so raw serves only for comparison and must not be freed.
  vorn::ec_group group(raw);
  const vorn::ec_group& cgroup = group;
  EXPECT_EQ(static_cast<EC_GROUP*>(group), raw);
  EXPECT_EQ(static_cast<const EC_GROUP*>(cgroup), raw);
  // The handle converts to a plain pointer for the C call. Being declared after the group, the
  // point is released before it.
  vorn::ec_point point(EC_POINT_new(group));
  EXPECT_NE(static_cast<EC_POINT*>(point), nullptr);
  vorn::ssl_bignum n;
  EXPECT_TRUE(BN_is_zero(n));

  // The signature releases the numbers installed last; the ones they replaced were released
  // by ECDSA_SIG_set0. Under the sanitizers a double release or a leak fails this test.
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  // A successful ECDSA_SIG_set0 takes ownership of both numbers, so the test must not free them
  // itself.
  BIGNUM *r1 = BN_new(), *s1 = BN_new(), *r2 = BN_new(), *s2 = BN_new();
  ASSERT_EQ(ECDSA_SIG_set0(sig, r1, s1), 1);
  ASSERT_EQ(ECDSA_SIG_set0(sig, r2, s2), 1);
  EXPECT_EQ(ECDSA_SIG_get0_r(sig), r2);
}

}  // namespace
