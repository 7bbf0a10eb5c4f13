// DER and compact signing, DER verification and the compact form of OpenSSL signatures.
#include "r1_test.hpp"

#include <openssl/ecdsa.h>

#include <guarded.hpp>

namespace {

using namespace r1_test;

/// The length of the DER encoding at the start of a signature container.
size_t der_length(const r1::der_signature& sig) { return 2 + static_cast<unsigned char>(sig[1]); }

TEST(R1Sign, DerSignaturesAreZeroPaddedAndVerifyWhateverTheirLength) {
  r1::private_key key = random_key();
  r1::public_key pub = key.get_public_key();
  bool shorter_seen = false;
  for (int i = 0; i < 48; ++i) {
    vorn::sha256 digest = vorn::sha256::hash(std::to_string(i));
    r1::der_signature sig = key.sign(digest);
    ASSERT_EQ(sig[0], 0x30);
    size_t len = der_length(sig);
    ASSERT_LE(len, sig.size());
    shorter_seen |= len < sig.size();
    for (size_t j = len; j < sig.size(); ++j) ASSERT_EQ(sig[j], 0) << j;
    EXPECT_TRUE(pub.verify(digest, sig)) << "DER length " << len;
    EXPECT_TRUE(key.verify(digest, sig)) << "DER length " << len;
  }
  EXPECT_TRUE(shorter_seen);
}

TEST(R1Sign, VerifyRefusesOtherDigestsKeysAndMalformedContainers) {
  r1::private_key key = random_key();
  r1::public_key pub = key.get_public_key();
  vorn::sha256 digest = vorn::sha256::hash("message");
  r1::der_signature sig = key.sign(digest);
  EXPECT_FALSE(pub.verify(vorn::sha256::hash("other"), sig));
  EXPECT_FALSE(random_key().get_public_key().verify(digest, sig));
  EXPECT_FALSE(r1::public_key().verify(digest, sig));
  EXPECT_FALSE(r1::private_key().verify(digest, sig));

  auto with = [&](size_t at, char value) {
    r1::der_signature s = sig;
    s[at] = value;
    return s;
  };
  const std::vector<std::pair<std::string, r1::der_signature>> malformed = {
      {"all zero", r1::der_signature()},
      {"SET instead of SEQUENCE", with(0, 0x31)},
      {"long-form length", with(1, static_cast<char>(0x81))},
      {"header claims 73 bytes", with(1, 71)},
      {"header claims 129 bytes", with(1, 0x7f)},
      {"header and r claim 129 bytes",
       [&] {
         r1::der_signature s = with(1, 0x7f);
         s[3] = 0x7b;  // r runs to byte 126, past the container
         return s;
       }()},
      {"header claims fewer bytes than r and s take", with(1, sig[1] - 1)},
  };
  // Each against a guard page, so that a read past its 72 bytes, by OpenSSL's parser too,
  // faults.
  for (const auto& [name, s] : malformed) {
    const vorn::testing::guarded<r1::der_signature> alone(s);
    EXPECT_FALSE(pub.verify(digest, *alone)) << name;
  }
}

TEST(R1Sign, SigningTheSameDigestTwiceDiffers) {
  r1::private_key key = random_key();
  vorn::sha256 digest = vorn::sha256::hash("twice");
  EXPECT_NE(key.sign(digest), key.sign(digest));
  EXPECT_NE(key.sign_compact(digest), key.sign_compact(digest));
}

TEST(R1Sign, EmptyKeySignsNothing) {
  vorn::sha256 digest = vorn::sha256::hash("x");
  EXPECT_EQ(thrown<vorn::assert_exception>([&] { (void)r1::private_key().sign(digest); }),
            "buf_len == sizeof(sig): ");
  size_t messages = 0;
  EXPECT_EQ(thrown<vorn::assert_exception>([&] { (void)r1::private_key().sign_compact(digest); },
                                           &messages),
            "my->_key != nullptr: ");
  EXPECT_EQ(messages, 2u);
  try {
    (void)r1::private_key().sign_compact(digest);
  } catch (const vorn::exception& e) {
    const vorn::log_message& context = e.get_log().back();
    EXPECT_EQ(context.get_format(), "sign ${digest}");
    EXPECT_EQ(context.get_context().level(), vorn::log_level::warn);
    EXPECT_EQ(context.get_message(), "sign " + digest.str());
  }
}

TEST(R1Sign, CompactSignaturesHaveLowSAndRecoverTheSigner) {
  const bn half = half_order();
  for (int i = 0; i < 64; ++i) {
    r1::private_key key = random_key();
    vorn::sha256 digest = vorn::sha256::hash("digest " + std::to_string(i));
    r1::compact_signature c = key.sign_compact(digest);
    ASSERT_GE(c[0], 31);
    ASSERT_LE(c[0], 34);
    ASSERT_LE(BN_cmp(from_bytes(&c[33], 32), half), 0);
    ASSERT_EQ(r1::public_key(c, digest, true).serialize(), key.get_public_key().serialize()) << i;
  }
}

/// An OpenSSL signature of `digest` by `key`, with its s replaced by n - s when `high` asks
/// for the high half.
vorn::ecdsa_sig raw_signature(const r1::private_key& key, const vorn::sha256& digest, bool high) {
  vorn::ec_group g(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  vorn::ec_key k(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  bn priv = from_bytes(key.get_secret().data(), 32);
  EC_KEY_set_private_key(k, priv);
  ECDSA_SIG* sig = ECDSA_do_sign(reinterpret_cast<const unsigned char*>(digest.data()), 32, k);
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  bool is_high = BN_cmp(s, half_order()) > 0;
  if (is_high != high) {
    bn other;
    BN_sub(other, order(), s);
    ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(other));
  }
  return vorn::ecdsa_sig(sig);
}

/// An OpenSSL key that holds the scalar of `key`.
vorn::ec_key signer(const r1::private_key& key) {
  vorn::ec_key k(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  EC_KEY_set_private_key(k, from_bytes(key.get_secret().data(), 32));
  return vorn::ec_key(k.release());
}

TEST(R1Sign, CompactFormNormalisesAHighS) {
  r1::private_key key = random_key();
  vorn::sha256 digest = vorn::sha256::hash("high s");
  vorn::ecdsa_sig sig = raw_signature(key, digest, true);
  const BIGNUM* s_before = nullptr;
  ECDSA_SIG_get0(sig, nullptr, &s_before);
  bn low;
  BN_sub(low, order(), s_before);

  vorn::ec_key k = signer(key);
  r1::compact_signature c =
      r1::signature_from_ecdsa(k, key.get_public_key().serialize(), sig, digest);
  EXPECT_EQ(BN_cmp(from_bytes(&c[33], 32), low), 0);
  const BIGNUM* s_after = nullptr;
  ECDSA_SIG_get0(sig, nullptr, &s_after);
  EXPECT_EQ(BN_cmp(s_after, low), 0);
  EXPECT_EQ(r1::public_key(c, digest, true).serialize(), key.get_public_key().serialize());
}

TEST(R1Sign, CompactFormNeedsTheSignersKey) {
  r1::private_key key = random_key();
  vorn::sha256 digest = vorn::sha256::hash("who");
  vorn::ecdsa_sig sig = raw_signature(key, digest, false);
  vorn::ec_key k = signer(key);
  r1::public_key_data undecodable;
  undecodable[0] = 0x05;
  for (const r1::public_key_data& wrong :
       {random_key().get_public_key().serialize(), undecodable, r1::public_key_data()}) {
    EXPECT_EQ(thrown([&] { (void)r1::signature_from_ecdsa(k, wrong, sig, digest); }),
              "unable to construct recoverable key");
  }
  EXPECT_EQ(thrown<vorn::assert_exception>([&] {
              (void)r1::signature_from_ecdsa(nullptr, key.get_public_key().serialize(), sig,
                                             digest);
            }),
            "key != nullptr: no key to take the group from");
  vorn::ecdsa_sig none(nullptr);
  EXPECT_EQ(thrown<vorn::assert_exception>([&] {
              (void)r1::signature_from_ecdsa(k, key.get_public_key().serialize(), none, digest);
            }),
            "signature != nullptr: no signature to convert");
}

/// The first recovery id whose recovery gives `key`, by trying all four; -1 when none does.
int first_recovering_id(r1::compact_signature c, const vorn::sha256& digest,
                        const r1::public_key_data& key) {
  for (int i = 0; i < 4; ++i) {
    c[0] = static_cast<unsigned char>(31 + i);
    try {
      if (r1::public_key(c, digest, true).serialize() == key) return i;
    } catch (const vorn::exception&) {
    }
  }
  return -1;
}

TEST(R1Sign, RecoveryIdIsTheFirstThatReproducesTheKey) {
  for (int i = 0; i < 24; ++i) {
    r1::private_key key = random_key();
    vorn::sha256 digest = vorn::sha256::hash(std::to_string(i));
    r1::compact_signature c = key.sign_compact(digest);
    EXPECT_EQ(c[0] - 31, first_recovering_id(c, digest, key.get_public_key().serialize()));
  }
}

/// A signature (r, s) of `digest` made on purpose, with its nonce point R at x = r + j·n
/// (j = 0 or 1) and a y of the given parity, so that its recovery id is 2j + parity; `q` is
/// the key it belongs to, Q = r⁻¹(s·R − e·G), compressed. r is the smallest value above 0
/// for which such a point exists; for j = 1, that puts R.x in [n, p).
struct made_signature {
  bn r;
  bn s{"1234567890abcdef"};
  vorn::sha256 digest = vorn::sha256::hash("beyond");
  r1::public_key_data q;
};
made_signature signature_with_nonce_at(int j, int parity) {
  vorn::bn_ctx ctx(BN_CTX_new());
  const bn n = order();
  made_signature m;
  bn x;
  BN_set_word(x, 0);
  if (j) BN_copy(x, n);
  vorn::ec_point R(EC_POINT_new(group()));
  do BN_add_word(x, 1);
  while (!EC_POINT_set_compressed_coordinates(group(), R, x, parity, ctx));
  ERR_clear_error();
  if (j) {
    BN_sub(m.r, x, n);
  } else {
    BN_copy(m.r, x);
  }
  const bn e = from_bytes(m.digest.data(), 32);
  bn rinv, u1, u2;
  BN_mod_inverse(rinv, m.r, n, ctx);
  BN_mod_mul(u2, m.s, rinv, n, ctx);
  BN_mod_mul(u1, e, rinv, n, ctx);
  BN_mod_sub(u1, n, u1, n, ctx);
  vorn::ec_point Q(EC_POINT_new(group()));
  EC_POINT_mul(group(), Q, u1, R, u2, ctx);
  EC_POINT_point2oct(group(), Q, POINT_CONVERSION_COMPRESSED,
                     reinterpret_cast<unsigned char*>(m.q.data), m.q.size(), ctx);
  return m;
}

vorn::ecdsa_sig ecdsa_of(const BIGNUM* r, const BIGNUM* s) {
  ECDSA_SIG* sig = ECDSA_SIG_new();
  ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(s));
  return vorn::ecdsa_sig(sig);
}

TEST(R1Sign, RecoveryIdsTwoAndThreeForANoncePointBeyondTheOrder) {
  vorn::ec_key k(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  for (int parity = 0; parity < 2; ++parity) {
    SCOPED_TRACE(parity);
    const made_signature m = signature_with_nonce_at(1, parity);
    ASSERT_LT(BN_num_bits(m.r), 64);
    // With the key's point: the id from the nonce point rebuilt once.
    vorn::ecdsa_sig sig = ecdsa_of(m.r, m.s);
    r1::compact_signature c = r1::signature_from_ecdsa(k, m.q, sig, m.digest);
    EXPECT_EQ(c[0], 31 + 2 + parity);
    EXPECT_EQ(first_recovering_id(c, m.digest, m.q), 2 + parity);
    EXPECT_EQ(r1::public_key(c, m.digest, true).serialize(), m.q);
    // With the encoding alone: the trial search, which must go on to ids 2 and 3.
    vorn::ecdsa_sig by_trial = ecdsa_of(m.r, m.s);
    EXPECT_EQ(r1::detail::signature_from_ecdsa(k, nullptr, &m.q, by_trial, m.digest), c);
  }
}

TEST(R1Sign, OutOfRangeValuesGoThroughTheTrialSearch) {
  vorn::ec_key k(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  for (int parity = 0; parity < 2; ++parity) {
    SCOPED_TRACE(parity);
    // r + n names the same scalar as r, but the nonce point has x = r: no point with x = r + n
    // is the one that signed, and the trial search finds nothing.
    const made_signature low = signature_with_nonce_at(0, parity);
    bn r_plus_n;
    BN_add(r_plus_n, low.r, order());
    vorn::ecdsa_sig shifted = ecdsa_of(r_plus_n, low.s);
    EXPECT_EQ(thrown([&] { (void)r1::signature_from_ecdsa(k, low.q, shifted, low.digest); }),
              "unable to construct recoverable key");
    // A nonce point at x = r + n, given as r + n itself: the trial finds it at id 0 or 1,
    // and the compact form keeps r + n.
    const made_signature high = signature_with_nonce_at(1, parity);
    bn x;
    BN_add(x, high.r, order());
    vorn::ecdsa_sig as_x = ecdsa_of(x, high.s);
    const r1::compact_signature c = r1::signature_from_ecdsa(k, high.q, as_x, high.digest);
    EXPECT_EQ(c[0], 31 + parity);
    EXPECT_EQ(BN_cmp(from_bytes(&c[1], 32), x), 0);
    EXPECT_EQ(r1::public_key(c, high.digest, true).serialize(), high.q);
  }
  r1::private_key key = random_key();
  vorn::sha256 digest = vorn::sha256::hash("range");
  vorn::ecdsa_sig sig = raw_signature(key, digest, false);
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig, nullptr, &s);
  // More than 256 bits: refused before the signature is touched.
  bn big("1" + std::string(64, '0'));
  vorn::ecdsa_sig oversized(ECDSA_SIG_new());
  ECDSA_SIG_set0(oversized, BN_dup(big), BN_dup(s));
  EXPECT_EQ(thrown([&] {
              (void)r1::signature_from_ecdsa(k, key.get_public_key().serialize(), oversized,
                                             digest);
            }),
            "Unable to sign");
  const BIGNUM* kept = nullptr;
  ECDSA_SIG_get0(oversized, &kept, nullptr);
  EXPECT_EQ(BN_cmp(kept, big), 0);
}

}  // namespace
