// The public key: empty-key refusals, point encodings, recovery from compact signatures,
// tweak addition, base58 text and fingerprint.
#include <set>

#include <vorn/core/base58.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/key_text.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;
using vorn::ecc::public_key_data;
using vorn::ecc::public_key_point_data;

const char* const generator = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
// Tag 04, then X, then Y. Y ends in b8 and is even, which agrees with the tag 02 of the compressed
// form above.
const char* const generator_uncompressed =
    "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
const char* const n_hex = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";

public_key g() { return public_key(array_of<33>(generator)); }
// 33 bytes that are no curve point: X = 5 has no Y on secp256k1.
public_key not_a_point() {
  return public_key(
      array_of<33>("020000000000000000000000000000000000000000000000000000000000000005"));
}

// These three strings are expected message text. They tell apart the curve operation that failed,
// and must match the library's wording exactly.
const std::string recover_call =
    "secp256k1_ecdsa_recover_compact( detail::_get_context(), (unsigned char*) digest.data(), "
    "(unsigned char*) c.begin() + 1, (unsigned char*) my->_key.begin(), (int*) &pk_len, 1, "
    "(*c.begin() - 27) & 3 ): ";
const std::string tweak_add_call =
    "secp256k1_ec_pubkey_tweak_add( detail::_get_context(), (unsigned char*) new_key.begin(), "
    "new_key.size(), (unsigned char*) digest.data() ): ";
const std::string decompress_call =
    "secp256k1_ec_pubkey_decompress( detail::_get_context(), (unsigned char *) dat.begin(), "
    "(int*) &pk_len ): ";

TEST(K1PublicKey, EmptyKeyIsRefusedByEveryEncoding) {
  const public_key empty;
  EXPECT_FALSE(empty.valid());
  const std::string msg = "my->_key != empty_pub: ";
  expect_assert([&] { (void)empty.serialize(); }, msg, "serialize");
  expect_assert([&] { (void)empty.serialize_ecc_point(); }, msg, "serialize_ecc_point");
  expect_assert([&] { (void)empty.add(vorn::sha256()); }, msg, "add");
  expect_assert([&] { (void)empty.to_base58(); }, msg, "to_base58");
  // Fingerprint, child and the variant conversion have no check of their own in the expected
  // place: they fail inside serialize, the first thing they need. The four calls above are
  // expected to refuse under their own names.
  expect_assert([&] { (void)empty.fingerprint(); }, msg, "serialize");
  expect_assert([&] { (void)empty.child(vorn::sha256()); }, msg, "serialize");
  expect_assert(
      [&] {
        vorn::variant v;
        vorn::to_variant(empty, v);
      },
      msg, "serialize");
}

TEST(K1PublicKey, AnyNonZeroBytesAreValidUntilACurveOperation) {
  // valid() looks only for a nonzero byte, and serialize and from_key_data pass the bytes through.
  // The bad point comes to light only when Y is needed, to decompress or to add; 5^3 + 7 = 132 has
  // no square root in the field.
  const public_key k = not_a_point();
  EXPECT_TRUE(k.valid());
  EXPECT_EQ(
      hex(k.serialize()),
      hex(array_of<33>("020000000000000000000000000000000000000000000000000000000000000005")));
  EXPECT_EQ(public_key::from_key_data(k.serialize()), k);
  expect_assert([&] { (void)k.serialize_ecc_point(); }, decompress_call, "serialize_ecc_point");
  expect_assert([&] { (void)k.add(vorn::sha256::hash("t")); }, tweak_add_call, "add");
}

// Valid means not all zero, whichever byte is set; keys order as their bytes do, so that they
// can key ordered containers.
TEST(K1PublicKey, ValidityAndOrderFollowEveryByte) {
  // First, second and last byte: a check that looked at the tag alone, or stopped before the end,
  // would call one of these keys empty.
  for (size_t at : {0, 1, 32}) {
    public_key_data d;
    d.data[at] = 1;
    EXPECT_TRUE(public_key(d).valid()) << at;
  }
  EXPECT_FALSE(public_key(public_key_data()).valid());
  // The first bytes decide, 02 against 03, while the last bytes, 05 against 01, point the other
  // way. A comparison running from the wrong end would reverse the order.
  const public_key low(
      array_of<33>("020000000000000000000000000000000000000000000000000000000000000005"));
  const public_key high(
      array_of<33>("030000000000000000000000000000000000000000000000000000000000000001"));
  EXPECT_TRUE(low < high);
  EXPECT_FALSE(high < low);
  // A key must not be less than itself, or std::set could not recognise duplicates.
  EXPECT_FALSE(low < low);
  const std::set<public_key> keys = {high, low, g()};
  // The generator starts 02 79, so it sorts between low, which starts 02 00, and high, which
  // starts 03.
  EXPECT_EQ(*keys.begin(), low);
  EXPECT_EQ(*keys.rbegin(), high);
}

TEST(K1PublicKey, UncompressedFormRoundTripsForBothParities) {
  EXPECT_EQ(hex(g().serialize_ecc_point()), generator_uncompressed);
  EXPECT_EQ(public_key(array_of<65>(generator_uncompressed)), g());
  bool seen[2] = {false, false};
  // Tries keys from hashed counters until both parities of Y have been met. Each parity turns up
  // about half the time, so the loop is short.
  for (int i = 0; !(seen[0] && seen[1]); ++i) {
    const public_key k =
        private_key::regenerate(vorn::sha256::hash(std::to_string(i))).get_public_key();
    // The tag is 2 for an even Y and 3 for an odd one, so subtracting 2 gives index 0 or 1.
    seen[k.serialize()[0] - 2] = true;
    const public_key_point_data point = k.serialize_ecc_point();
    EXPECT_EQ(point[0], 4);
    EXPECT_EQ(std::memcmp(point.begin() + 1, k.serialize().begin() + 1, 32), 0);
    // Going back to 33 bytes must rebuild the tag from the parity of Y, which is why the loop
    // needs both.
    EXPECT_EQ(public_key(point), k);
  }
}

TEST(K1PublicKey, UncompressedConstructorRefusesNonPoints) {
  // A first byte of 0 gives the empty key without an exception, whatever the other 64 bytes hold.
  // A caller has to ask valid() to notice.
  public_key_point_data zero_first = array_of<65>(generator_uncompressed);
  zero_first[0] = 0;
  EXPECT_FALSE(public_key(zero_first).valid());

  public_key_point_data off_curve = array_of<65>(generator_uncompressed);
  // For a given X only Y and its negation lie on the curve, so changing the last bit of Y leaves
  // it.
  off_curve[64] ^= 1;
  public_key_point_data compressed_tag = array_of<65>(generator_uncompressed);
  // Tag 2 announces a 33-byte point, which contradicts the 65 bytes given.
  compressed_tag[0] = 2;
  for (const auto& bad : {off_curve, compressed_tag})
    expect_assert([&] { public_key k(bad); }, "key: ", "public_key");
}

TEST(K1Recovery, HeaderIsCheckedFirstAndItsCompressedBitIgnored) {
  const private_key k = private_key::regenerate(vorn::sha256::hash("k"));
  const auto digest = vorn::sha256::hash("d");
  compact_signature sig = k.sign_compact(digest, true);
  // Signing writes 31 + recovery id, so subtracting 31 gives the id, 0 to 3.
  const int recid = sig[0] - 31;
  // 26 and 35 lie just outside the accepted range 27 to 34; 0 and 255 are the extremes of a byte.
  for (int header : {0, 26, 35, 255}) {
    compact_signature bad = sig;
    bad[0] = header;
    bad[1] = 0x80;  // not canonical either: the header fails first
    expect_failure<vorn::exception>([&] { public_key p(bad, digest, true); },
                                    "unable to reconstruct public key from signature",
                                    "public_key");
  }
  compact_signature legacy = sig;
  // Recovery uses (header - 27) & 3, which drops the 4 that marks a compressed key. With id 1,
  // headers 28 and 32 both give 1, so both recover the same key.
  legacy[0] = 27 + recid;
  EXPECT_EQ(public_key(legacy, digest, true), k.get_public_key());
  EXPECT_EQ(public_key(sig, digest, true), k.get_public_key());
  // Another recovery id gives another key, or none.
  compact_signature other = sig;
  // Flipping the lowest bit of the id selects the other parity of Y for the nonce point while r
  // and s stay as they are. Either outcome passes, a different key or a refusal; only the signer's
  // own key would be wrong.
  other[0] = 31 + (recid ^ 1);
  try {
    EXPECT_NE(public_key(other, digest, true), k.get_public_key());
  } catch (const vorn::assert_exception&) {
  }
}

TEST(K1Recovery, CanonicalFlagAndUnrecoverableSignatures) {
  // A genuine signature whose r has its top bit set: refused only when canonical is asked.
  const private_key k = private_key::regenerate(vorn::sha256::hash("k"));
  vorn::sha256 digest;
  compact_signature sig;
  // Signs new digests until r starts with a set top bit. Canonical signing would never return such
  // a signature, so the flag has to be false.
  for (int i = 0; !(sig[1] & 0x80); ++i) {
    digest = vorn::sha256::hash("high r " + std::to_string(i));
    sig = k.sign_compact(digest, false);
  }
  expect_assert([&] { public_key p(sig, digest, true); },
                "is_canonical( c ): signature is not canonical", "public_key");
  EXPECT_EQ(public_key(sig, digest, false), k.get_public_key());

  // ECDSA needs r and s between 1 and n - 1. The three copies break this with r = 0, r = n and s =
  // 0 but keep a valid header, so the refusal comes from recovery itself.
  compact_signature zero_r = sig;
  for (int i = 1; i <= 32; ++i) zero_r[i] = 0;
  compact_signature r_is_n = sig;
  auto n = array_of<32, unsigned char>(n_hex);
  std::memcpy(r_is_n.begin() + 1, n.begin(), 32);
  compact_signature zero_s = sig;
  for (int i = 33; i <= 64; ++i) zero_s[i] = 0;
  for (const auto& bad : {zero_r, zero_s, r_is_n})
    expect_assert([&] { public_key p(bad, digest, false); }, recover_call, "public_key");
}

TEST(K1PublicKey, AddIsPointPlusTweakTimesGenerator) {
  // G + 1 * G = 2G, a point whose coordinates are well known.
  const public_key two_g =
      g().add(digest_of("0000000000000000000000000000000000000000000000000000000000000001"));
  EXPECT_EQ(hex(two_g.serialize()),
            "02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5");

  const public_key before = g();
  const public_key k = before;
  // The first two tweaks are refused, not reduced: n modulo n would be 0 and would give G back.
  // The third is in range, but its sum is n * G, the point at infinity, which has no 33-byte
  // encoding.
  for (const char* tweak : {n_hex,  // not below the order
                            "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
                            // G + (n-1)G is the point at infinity
                            "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140"}) {
    expect_assert([&] { (void)k.add(digest_of(tweak)); }, tweak_add_call, "add");
    // add returns a new key, so a refused tweak must leave the source key untouched.
    EXPECT_EQ(k, before);
  }
}

TEST(K1PublicKey, Base58TextRoundTripsAndChecksItsLengthAndChecksum) {
  const public_key k = private_key::regenerate(vorn::sha256::hash("text")).get_public_key();
  const std::string text = k.to_base58();
  EXPECT_EQ(text, public_key::to_base58(k.serialize()));
  EXPECT_EQ(public_key::from_base58(text), k);

  std::vector<char> payload = vorn::from_base58(text);
  // 33 key bytes and a checksum of 4, the first bytes of the SHA-256 of the key.
  ASSERT_EQ(payload.size(), 37u);
  EXPECT_EQ(std::memcmp(payload.data() + 33, vorn::sha256::hash(payload.data(), 33).data(), 4), 0);

  std::vector<char> bad_check = payload;
  // Only the checksum changes. The size stays 37, so the length check passes and the comparison
  // has to fail.
  bad_check[36] ^= 1;
  expect_assert(
      [&] { (void)public_key::from_base58(vorn::to_base58(bad_check)); },
      "memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0: ", "from_base58");
  // 36 and 38 bytes, one on either side of the right size. The length is refused before any
  // checksum is compared.
  const std::vector<char> shorter(payload.begin(), payload.end() - 1);
  std::vector<char> longer = payload;
  longer.push_back(0);
  for (const auto& wrong : {shorter, longer})
    expect_assert([&] { (void)public_key::from_base58(vorn::to_base58(wrong)); },
                  "s == sizeof(data): ", "from_base58");
  EXPECT_THROW(public_key::from_base58(text + "0"), vorn::exception);  // '0' is not base58

  // The longest text of 37 bytes is read; anything longer is refused unread.
  const std::string longest = vorn::to_base58(std::vector<char>(37, char(0xff)));
  EXPECT_EQ(longest.size(), vorn::crypto::detail::checksummed_key_text_max);
  expect_assert(
      [&] { (void)public_key::from_base58(longest); },
      "memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0: ", "from_base58");
  // The run of '0' characters, which are not base58, fails on the length too: the size of the text
  // is judged before its characters.
  for (const std::string& too_long :
       {longest + "2", std::string(100000, 'z'), std::string(100000, '0')})
    expect_assert([&] { (void)public_key::from_base58(too_long); },
                  "s == sizeof(data): ", "from_base58");
}

TEST(K1PublicKey, FingerprintIsTheLeadingHash160Bytes) {
  // HASH160 of the compressed generator starts 751e76e8.
  EXPECT_EQ(g().fingerprint(), 0x751e76e8u);
}

TEST(K1PublicKey, VariantRoundTrip) {
  vorn::variant v;
  vorn::to_variant(g(), v);
  public_key back;
  vorn::from_variant(v, back);
  EXPECT_EQ(back, g());

  // An empty byte string reads as 33 zeros, the empty key; a value of another kind throws.
  vorn::from_variant(vorn::variant(std::vector<char>()), back);
  // back held the generator until this read, so being empty now shows that the old key was
  // overwritten.
  EXPECT_FALSE(back.valid());
  EXPECT_THROW(vorn::from_variant(vorn::variant(uint64_t(7)), back), vorn::exception);
}

}  // namespace
