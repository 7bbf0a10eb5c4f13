// R1 operations while OpenSSL runs out of memory: each one fails loudly or gives the right
// result, and the lazily built P-256 group and field keep no failure. A test binary of its
// own, since it replaces OpenSSL's allocator for the whole process.
#include <atomic>
#include <cstdlib>
#include <new>

#include <openssl/crypto.h>

#include "r1_test.hpp"

namespace {

using namespace r1_test;
namespace detail = vorn::crypto::r1::detail;

// Allocations left before one fails: -1 for none, 0 for every one from now on. A positive
// count fails that one allocation only.
std::atomic<long> countdown{-1};
std::atomic<bool> failed{false};
bool fail_now() {
  long c = countdown.load();
  if (c < 0) return false;
  if (c == 0) return true;
  if (countdown.fetch_sub(1) == 1) {
    countdown = -1;
    failed = true;
    return true;
  }
  return false;
}

void* maybe_malloc(size_t n, const char*, int) { return fail_now() ? nullptr : std::malloc(n); }
void* maybe_realloc(void* p, size_t n, const char*, int) {
  return fail_now() ? nullptr : std::realloc(p, n);
}
void plain_free(void* p, const char*, int) { std::free(p); }

// OpenSSL takes an allocator only before its first allocation.
const bool installed = CRYPTO_set_mem_functions(maybe_malloc, maybe_realloc, plain_free);

TEST(R1Memory, LazyStaticsBuiltWhileMemoryRunsOutAreBuiltAgainLater) {
  ASSERT_TRUE(installed);
  // OpenSSL's own one-time state, which would keep a failure, is made before memory runs out.
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum v, y;
  ASSERT_TRUE(ctx && v && y && BN_set_word(v, 4));
  {
    vorn::ec_group warm(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    ASSERT_TRUE(warm);
  }
  ERR_clear_error();

  countdown = 0;
  const EC_GROUP* group_while_failing = detail::p256_group();
  const bool root_while_failing = detail::p256_sqrt(y, v);
  countdown = -1;
  ERR_clear_error();

  EXPECT_EQ(group_while_failing, nullptr);
  EXPECT_FALSE(root_while_failing);
  EXPECT_NE(detail::p256_group(), nullptr);
  ASSERT_TRUE(detail::p256_sqrt(y, v));
  vorn::ssl_bignum square;
  ASSERT_TRUE(BN_mod_sqr(square, y, field_prime(), ctx));
  EXPECT_TRUE(BN_is_word(square, 4));
}

/// Runs `op` with the first, second, third... allocation failing, until it runs without
/// reaching the failing one. Each run must throw a vorn::exception or give `expected`.
template <typename T>
void each_allocation_failing(const std::string& name, const std::function<T()>& op,
                             const T& expected) {
  SCOPED_TRACE(name);
  for (long k = 1; k < 20000; ++k) {
    failed = false;
    countdown = k;
    try {
      const T result = op();
      countdown = -1;
      if (!failed) {
        EXPECT_GT(k, 1) << "the operation allocates nothing";
        EXPECT_EQ(result, expected) << "with no allocation failing";
        return;
      }
      EXPECT_EQ(result, expected) << "allocation " << k << " failed unnoticed";
    } catch (const vorn::exception&) {
      countdown = -1;
    }
    ERR_clear_error();
  }
  ADD_FAILURE() << "did not finish";
}

// A copy that OpenSSL cannot duplicate throws and leaves its target as it was: an empty copy
// of a key would pass for one.
TEST(R1Memory, ACopyThatCannotBeMadeThrowsAndChangesNothing) {
  ASSERT_TRUE(installed);
  const r1::private_key key = r1::private_key::regenerate(vorn::sha256::hash("key"));
  const r1::public_key pub = key.get_public_key();
  const r1::private_key other = r1::private_key::regenerate(vorn::sha256::hash("other"));
  int thrown_copies = 0;
  for (long k = 1; k < 200; ++k) {
    r1::private_key target = other;
    r1::public_key target_pub = other.get_public_key();
    failed = false;
    countdown = k;
    try {
      const r1::private_key copy(key);
      const r1::public_key copy_pub(pub);
      target = key;
      target_pub = pub;
      countdown = -1;
      EXPECT_EQ(copy.get_secret(), key.get_secret()) << k;
      EXPECT_EQ(copy_pub.serialize(), pub.serialize()) << k;
      EXPECT_EQ(target.get_secret(), key.get_secret()) << k;
      EXPECT_EQ(target_pub.serialize(), pub.serialize()) << k;
      if (!failed) break;
    } catch (const std::bad_alloc&) {
      countdown = -1;
      ++thrown_copies;
      EXPECT_TRUE(target.get_secret() == other.get_secret() ||
                  target.get_secret() == key.get_secret())
          << k;
    }
    ERR_clear_error();
  }
  EXPECT_GT(thrown_copies, 0);
}

TEST(R1Memory, EveryFailedAllocationIsReportedOrHarmless) {
  ASSERT_TRUE(installed);
  const r1::private_key key = r1::private_key::regenerate(vorn::sha256::hash("key"));
  const r1::public_key pub = key.get_public_key();
  const r1::public_key_data pub_data = pub.serialize();
  const r1::private_key other = r1::private_key::regenerate(vorn::sha256::hash("other"));
  const vorn::sha256 digest = vorn::sha256::hash("digest");
  const vorn::sha256 seed = vorn::sha256::hash("seed");
  const r1::compact_signature sig = key.sign_compact(digest);

  using secret_and_point = std::pair<vorn::sha256, r1::public_key_data>;
  auto of = [](const r1::private_key& k) {
    return secret_and_point(k.get_secret(), k.get_public_key().serialize());
  };
  each_allocation_failing<secret_and_point>(
      "regenerate", [&] { return of(r1::private_key::regenerate(key.get_secret())); }, of(key));
  each_allocation_failing<secret_and_point>(
      "generate_from_seed", [&] { return of(r1::private_key::generate_from_seed(seed, digest)); },
      of(r1::private_key::generate_from_seed(seed, digest)));

  r1::public_key mutable_pub = pub;
  const r1::public_key_data sum = pub.add(digest).serialize();
  each_allocation_failing<r1::public_key_data>(
      "add", [&] { return pub.add(digest).serialize(); }, sum);
  each_allocation_failing<r1::public_key_data>(
      "mult", [&] { return mutable_pub.mult(digest).serialize(); }, sum);
  each_allocation_failing<r1::public_key_data>(
      "recovery", [&] { return r1::public_key(sig, digest, true).serialize(); }, pub_data);
  each_allocation_failing<r1::public_key_data>(
      "decoding", [&] { return r1::public_key(pub_data).serialize(); }, pub_data);
  each_allocation_failing<r1::public_key_point_data>(
      "uncompressed form", [&] { return pub.serialize_ecc_point(); }, pub.serialize_ecc_point());
  each_allocation_failing<std::string>(
      "text", [&] { return r1::public_key::from_base58(pub.to_base58()).to_base58(); },
      pub.to_base58());
  each_allocation_failing<vorn::sha512>(
      "shared secret", [&] { return key.get_shared_secret(other.get_public_key()); },
      key.get_shared_secret(other.get_public_key()));
  // Signatures are random: a result must recover to the signer, with its s in the low half.
  // The check itself must not allocate through OpenSSL.
  const vorn::sha256 half = to_digest(half_order());
  auto signs = [&] {
    const r1::compact_signature c = key.sign_compact(digest);
    return std::memcmp(&c[33], half.data(), 32) <= 0 &&
           r1::public_key(c, digest, true).serialize() == pub_data;
  };
  each_allocation_failing<bool>("sign_compact", signs, true);
}

}  // namespace
