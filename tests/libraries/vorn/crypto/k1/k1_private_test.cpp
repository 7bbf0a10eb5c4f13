// The private key: empty-key refusals, generation and import, seed derivation, public key,
// deterministic compact signing and the canonical rule.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <type_traits>
#include <vector>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/openssl_handles.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;

// The order n of the group. A usable secret lies between 1 and n - 1, so n is the smallest number
// refused for being too large and n - 1 the largest that still works.
const char* const n_hex = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
const char* const n_minus_1 = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";
const char* const one = "0000000000000000000000000000000000000000000000000000000000000001";
// Compressed form: the tag 02 says that Y is even, and the 32 bytes of X follow.
const char* const generator = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";

// Expected message text, not a call made here. It has to follow the library's wording, spacing
// included, so a change to that expression there means changing this string too.
const std::string create_call =
    "secp256k1_ec_pubkey_create( detail::_get_context(), (unsigned char*) pub.begin(), "
    "(int*) &pk_len, (unsigned char*) my->_key.data(), 1 ): ";
const std::string sign_call =
    "secp256k1_ecdsa_sign_compact( detail::_get_context(), (unsigned char*) digest.data(), "
    "(unsigned char*) result.begin() + 1, (unsigned char*) my->_key.data(), "
    "extended_nonce_function, &counter, &recid ): ";

TEST(K1PrivateKey, EmptyKeyIsRefusedByEveryUseOfTheSecret) {
  const private_key empty;
  EXPECT_EQ(empty.get_secret(), vorn::sha256());
  EXPECT_EQ(empty.get_secret(), vorn::ecc::empty_priv);
  expect_assert([&] { (void)empty.get_public_key(); },
                "my->_key != empty_priv: ", "get_public_key");
  expect_assert([&] { (void)empty.sign_compact(vorn::sha256::hash("m")); },
                "my->_key != empty_priv: ", "sign_compact");
  // The place expected is get_public_key and not child: deriving a child asks for the public key,
  // and the refusal comes from there.
  expect_assert([&] { (void)empty.child(vorn::sha256()); },
                "my->_key != empty_priv: ", "get_public_key");
}

TEST(K1PrivateKey, SecretOneGivesTheGenerator) {
  // The public key is the secret times G, so a secret of 1 has to give G itself, with no
  // arithmetic that could hide a wrong base point.
  const public_key pub = private_key::regenerate(digest_of(one)).get_public_key();
  EXPECT_EQ(hex(pub.serialize()), generator);
}

TEST(K1PrivateKey, SecretNotBelowTheOrderIsStoredButRefusedWhenUsed) {
  // The two ends of the unusable range: n itself and 2^256 - 1. Import neither throws nor reduces
  // them, so the stored text comes back unchanged; the range is checked only when the curve code
  // gets the secret.
  for (const char* s :
       {n_hex, "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"}) {
    const private_key k = private_key::regenerate(digest_of(s));
    EXPECT_EQ(k.get_secret().str(), s);
    expect_assert([&] { (void)k.get_public_key(); }, create_call, "get_public_key");
    expect_assert([&] { (void)k.sign_compact(vorn::sha256::hash("m")); }, sign_call,
                  "sign_compact");
  }
}

TEST(K1PrivateKey, SeedDerivationAddsModuloTheOrder) {
  const auto seed = vorn::sha256::hash("seed");
  const auto offset = vorn::sha256::hash("offset");
  // Addition commutes, so swapping seed and offset must not change the key.
  EXPECT_EQ(private_key::generate_from_seed(seed, offset).get_secret(),
            private_key::generate_from_seed(offset, seed).get_secret());
  // A zero offset gives back the seed only because this fixed seed is below n; a larger one would
  // come back reduced.
  EXPECT_EQ(private_key::generate_from_seed(seed, vorn::sha256()).get_secret(), seed);
  // (n - 1) + 1 = n, which reduces to 0. The result is the empty key rather than an exception, so
  // a caller learns of it only by comparing or by using the key.
  EXPECT_EQ(private_key::generate_from_seed(digest_of(n_minus_1), digest_of(one)).get_secret(),
            vorn::ecc::empty_priv);
  // (n-1) + (n-1) = n - 2 after one reduction; 2 + (n-1) = 1 is right-aligned with zeros.
  EXPECT_EQ(private_key::generate_from_seed(digest_of(n_minus_1), digest_of(n_minus_1))
                .get_secret()
                .str(),
            "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd036413f");
  EXPECT_EQ(private_key::generate_from_seed(
                digest_of("0000000000000000000000000000000000000000000000000000000000000002"),
                digest_of(n_minus_1))
                .get_secret()
                .str(),
            one);
}

// BN_hex2bn allocates the number because b starts as null. The caller owns the result, and each
// use here hands it straight to an ssl_bignum.
BIGNUM* number(const std::string& hex) {
  BIGNUM* b = nullptr;
  EXPECT_TRUE(BN_hex2bn(&b, hex.c_str()));
  return b;
}
// Reads the digest as a big-endian number of 32 bytes. The null last argument makes OpenSSL
// allocate the result, which the caller owns as with the overload above.
BIGNUM* number(const vorn::sha256& bytes) {
  return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), 32, nullptr);
}
// Pads with zeros on the left, so 1 becomes 31 zero bytes and then 01. BN_bn2binpad returns -1 for
// a number that needs more than 32 bytes, which fails the expectation instead of cutting the
// number short.
vorn::sha256 bytes_of(const BIGNUM* b) {
  vorn::sha256 out;
  EXPECT_EQ(BN_bn2binpad(b, reinterpret_cast<unsigned char*>(out.data()), 32), 32);
  return out;
}

// The seed sum against the big-number formula (a + b) mod n: on every pair of edges, at
// random, and on sums of exactly n and 2n.
TEST(K1PrivateKey, SeedSumAgreesWithTheBigNumberFormula) {
  vorn::bn_ctx ctx(BN_CTX_new());
  const vorn::ssl_bignum n(number(n_hex));
  const vorn::ssl_bignum top(number(std::string(64, 'f')));  // 2^256 - 1
  vorn::ssl_bignum two_n;
  // 2n needs 257 bits, so it cannot pass through bytes_of. It serves only as a term from which the
  // 32-byte addends are computed.
  ASSERT_TRUE(BN_lshift1(two_n, n));
  // The edges are 0, 1, 2^256 - 1 and 2^255, and the loop below adds n - 2 to n + 2. These nine
  // values make 81 ordered pairs.
  std::vector<vorn::sha256> edges = {
      vorn::sha256(), digest_of(one), bytes_of(top),
      bytes_of(vorn::ssl_bignum(number("8" + std::string(63, '0'))))};
  for (long d : {-2, -1, 0, 1, 2}) {
    vorn::ssl_bignum v(BN_dup(n));
    // The word functions take an unsigned amount, so the sign of d picks the function. Even n + 2
    // fits in 32 bytes, since n lies more than 2^128 below 2^256.
    ASSERT_TRUE(d < 0 ? BN_sub_word(v, -d) : BN_add_word(v, d));
    edges.push_back(bytes_of(v));
  }
  std::vector<std::pair<vorn::sha256, vorn::sha256>> pairs;
  for (const auto& a : edges)
    for (const auto& b : edges) pairs.emplace_back(a, b);
  // a in (2n - 2^256, 2^256) is what leaves 2n - a below 2^256 too.
  vorn::ssl_bignum span;
  // With T = 2^256 - 1, the first step gives 2n - T and the second T - (2n - T) = 2T - 2n. That is
  // how many values a can take when both a and 2n - a have to fit in 32 bytes.
  ASSERT_TRUE(BN_sub(span, two_n, top) && BN_sub(span, top, span));
  // Each round adds three pairs: one of free random numbers, one that sums to exactly n and one
  // that sums to exactly 2n. Random pairs alone would practically never hit the last two cases.
  for (int i = 0; i < 300; ++i) {
    vorn::ssl_bignum a, b;
    ASSERT_TRUE(BN_rand(a, 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    ASSERT_TRUE(BN_rand(b, 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    pairs.emplace_back(bytes_of(a), bytes_of(b));
    // a lies in 0 to n - 1, so b = n - a lies in 1 to n. Both fit in 32 bytes.
    ASSERT_TRUE(BN_rand_range(a, n) && BN_sub(b, n, a));
    pairs.emplace_back(bytes_of(a), bytes_of(b));
    // The draw below span is subtracted from T = 2^256 - 1, which puts a between 2n - T + 1 and T.
    // Then b = 2n - a lies between 2n - T and T - 1, so neither addend overflows 32 bytes.
    ASSERT_TRUE(BN_rand_range(a, span) && BN_sub(a, top, a) && BN_sub(b, two_n, a));
    pairs.emplace_back(bytes_of(a), bytes_of(b));
  }
  int empty = 0;
  for (const auto& [a, b] : pairs) {
    vorn::ssl_bignum sum;
    // The sum may need 257 bits, as for two addends of 2^256 - 1, and a BIGNUM keeps that carry.
    // BN_nnmod then gives the remainder in 0 to n - 1, the reference for code that works on
    // 32-byte values.
    ASSERT_TRUE(BN_add(sum, vorn::ssl_bignum(number(a)), vorn::ssl_bignum(number(b))) &&
                BN_nnmod(sum, sum, n, ctx));
    const vorn::sha256 secret = private_key::generate_from_seed(a, b).get_secret();
    ASSERT_EQ(secret, bytes_of(sum)) << a.str() << " + " << b.str();
    empty += secret == vorn::ecc::empty_priv;
  }
  // The 300 rounds give two empty keys each. The bound is not an equality because edge pairs such
  // as 0 + 0 or 1 + (n - 1) add more.
  EXPECT_GE(empty, 600);  // every sum of n or 2n gives the empty key
}

TEST(K1PrivateKey, GeneratedKeysAreDistinctAndUsable) {
  const private_key a = private_key::generate();
  const private_key b = private_key::generate();
  EXPECT_NE(a.get_secret(), b.get_secret());
  EXPECT_TRUE(a.get_public_key().valid());
}

// Without the private part the key has its curve but no secret number, which is the case
// get_secret has to refuse.
EC_KEY* openssl_key(int nid, bool with_private) {
  EC_KEY* k = EC_KEY_new_by_curve_name(nid);
  if (with_private) {
    EXPECT_TRUE(k && EC_KEY_generate_key(k));
  }
  return k;
}

// The sanitizer build reports a leak if a refused key is not freed.
TEST(K1PrivateKey, ImportReadsTheSecretAndRefusesForeignKeys) {
  EC_KEY* k = openssl_key(NID_secp256k1, true);
  // A get0 call lends a pointer into k, so bn is not freed here and is valid only while k lives.
  // Its value is copied to expected before k is given away.
  const BIGNUM* bn = EC_KEY_get0_private_key(k);
  vorn::sha256 expected;
  BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(expected.data()), 32);
  // This static call only reads k, so it has to come before the constructor on the next line,
  // which takes the key over. Neither k nor bn may be used after that.
  EXPECT_EQ(private_key::get_secret(k), expected);
  EXPECT_EQ(private_key(k).get_secret(), expected);

  EXPECT_EQ(private_key::get_secret(nullptr), vorn::sha256());
  // Short numbers are right-aligned in the 32 bytes.
  for (const char* small : {"1", "1ff", "ffffffffffffffffffffffffffffff"}) {
    // OpenSSL copies the number into the key, so n keeps its own. For 1ff the digest must end in
    // the bytes 01 ff after 30 zeros; copying from the left would give another secret.
    EC_KEY* short_key = EC_KEY_new_by_curve_name(NID_secp256k1);
    const vorn::ssl_bignum n(number(small));
    ASSERT_TRUE(short_key && EC_KEY_set_private_key(short_key, n));
    EXPECT_EQ(private_key(short_key).get_secret(), bytes_of(n)) << small;
  }
  expect_failure<vorn::exception>([] { private_key k(openssl_key(NID_secp256k1, false)); },
                                  "get private key failed", "get_secret");
  try {
    // A fixed secret: a random one has fewer than 48 significant bytes once in 256 draws.
    EC_KEY* p384 = EC_KEY_new_by_curve_name(NID_secp384r1);
    // 96 hex digits with a leading 7 make a number of exactly 48 significant bytes, which is below
    // the order of P-384.
    const vorn::ssl_bignum secret(number(std::string(96, '7')));
    ASSERT_TRUE(p384 && EC_KEY_set_private_key(p384, secret));
    private_key refused(p384);
    ADD_FAILURE() << "a 48-byte secret was accepted";
  } catch (const vorn::exception& e) {
    // The catch clause also takes derived classes, so the exact type is compared separately.
    EXPECT_EQ(typeid(e), typeid(vorn::exception));
    EXPECT_NE(e.to_string().find("48 bytes is longer than the 32 bytes"), std::string::npos)
        << e.to_string();
  }
}

TEST(K1PrivateKey, KeysAreEqualExactlyWhenEveryByteOfTheirSecretsIs) {
  const vorn::sha256 secret = vorn::sha256::hash("k");
  // Flips the lowest bit of one byte, the smallest difference two secrets can have. The bytes
  // tried below are the first, a middle one and the last, so a comparison that stops early or
  // skips the start is noticed.
  auto flipped = [&](int byte) {
    vorn::sha256 s = secret;
    s.data()[byte] ^= 1;
    return private_key::regenerate(s);
  };
  const private_key k = private_key::regenerate(secret);
  EXPECT_TRUE(k == private_key::regenerate(secret));
  EXPECT_FALSE(k != private_key::regenerate(secret));
  for (int byte : {0, 15, 31}) {
    EXPECT_FALSE(k == flipped(byte)) << byte;
    EXPECT_TRUE(k != flipped(byte)) << byte;
  }
  EXPECT_FALSE(k == private_key());
  // A default key and one made from a zero digest are the same value: no separate flag marks a key
  // as unset.
  EXPECT_TRUE(private_key() == private_key::regenerate(vorn::sha256()));
}

// Copies and moves keep the secret on both sides, never throw, and the moved-from key signs
// as before.
TEST(K1PrivateKey, MovedFromKeysKeepTheirSecretAndSign) {
  static_assert(std::is_nothrow_move_constructible_v<private_key> &&
                std::is_nothrow_move_assignable_v<private_key> &&
                std::is_nothrow_copy_constructible_v<private_key> &&
                std::is_nothrow_move_constructible_v<vorn::ecc::public_key> &&
                std::is_nothrow_move_assignable_v<vorn::ecc::public_key>);
  const vorn::sha256 secret = vorn::sha256::hash("moved");
  const vorn::sha256 digest = vorn::sha256::hash("digest");
  private_key k = private_key::regenerate(secret);
  const vorn::ecc::compact_signature sig = k.sign_compact(digest);
  private_key taken(std::move(k));
  private_key assigned;
  assigned = std::move(taken);
  // Two of the three keys have been moved from: k by construction and taken by assignment.
  // Comparing with a signature made before the moves works because signing the same digest with
  // the same key is deterministic.
  for (const private_key* p : {&k, &taken, &assigned}) {
    EXPECT_EQ(p->get_secret(), secret);
    EXPECT_EQ(p->sign_compact(digest), sig);
  }
  vorn::ecc::public_key pub = k.get_public_key();
  vorn::ecc::public_key pub_taken(std::move(pub));
  EXPECT_EQ(pub, pub_taken);
  // pub has been moved from as well, yet must still equal the key recovered from the signature.
  EXPECT_EQ(vorn::ecc::public_key(sig, digest), pub);
}

TEST(K1PrivateKey, VariantRoundTripKeepsTheSecret) {
  const private_key k = private_key::regenerate(vorn::sha256::hash("k"));
  vorn::variant v;
  vorn::to_variant(k, v);
  // Starts empty, so the secret compared below can only have come from the variant.
  private_key back;
  vorn::from_variant(v, back);
  EXPECT_EQ(back.get_secret(), k.get_secret());
}

TEST(K1Signing, IsDeterministicCanonicalAndRecoverable) {
  const private_key k = private_key::regenerate(vorn::sha256::hash("signer"));
  const public_key pub = k.get_public_key();
  for (int i = 0; i < 16; ++i) {
    const auto digest = vorn::sha256::hash("message " + std::to_string(i));
    const compact_signature sig = k.sign_compact(digest, true);
    EXPECT_EQ(sig, k.sign_compact(digest, true));
    EXPECT_TRUE(public_key::is_canonical(sig)) << hex(sig);
    // The header is 27 + 4 + recovery id, where the 4 marks a compressed key. Ids 0 to 3 therefore
    // give 31 to 34.
    EXPECT_GE(sig[0], 31);
    EXPECT_LE(sig[0], 34);
    EXPECT_EQ(public_key(sig, digest, true), pub);

    // Without the canonical demand the first signature is taken as it is. It may break the rule,
    // so recovery below must also be told not to check.
    const compact_signature first = k.sign_compact(digest, false);
    EXPECT_EQ(first, k.sign_compact(digest, false));
    EXPECT_EQ(public_key(first, digest, false), pub);
  }
}

TEST(K1Signing, CanonicalRuleReadsOnlyTheLeadingBytesOfRAndS) {
  struct rule_case {
    unsigned char r0, r1, s0, s1;
    bool canonical;
  };
  // Each half needs a clear top bit in its first byte, and a first byte of 0 is allowed only if
  // the next byte has its top bit set. So 00 80 passes, 00 7f fails as a needless zero, and 80 00
  // fails for its top bit. The rows vary one half while the other stays good, except the first and
  // last.
  const rule_case cases[] = {
      {0x7f, 0x00, 0x7f, 0x00, true},  {0x00, 0x80, 0x01, 0x00, true},
      {0x00, 0x7f, 0x01, 0x00, false}, {0x80, 0x00, 0x01, 0x00, false},
      {0x01, 0x00, 0x00, 0x80, true},  {0x01, 0x00, 0x00, 0x7f, false},
      {0x01, 0x00, 0x80, 0x00, false}, {0x00, 0x00, 0x00, 0x00, false},
  };
  for (const auto& c : cases) {
    for (unsigned char header : {0, 27, 31, 200}) {
      // Bytes 1 to 32 hold r and 33 to 64 hold s. The filler 0x55 stays in the remaining bytes,
      // and the headers include 0 and 200, which recovery would refuse, to show that the rule
      // ignores the header.
      compact_signature sig;
      for (auto& b : sig) b = 0x55;
      sig[0] = header;
      sig[1] = c.r0;
      sig[2] = c.r1;
      sig[33] = c.s0;
      sig[34] = c.s1;
      EXPECT_EQ(public_key::is_canonical(sig), c.canonical)
          << int(c.r0) << " " << int(c.r1) << " " << int(c.s0) << " " << int(c.s1);
    }
  }
}

}  // namespace
