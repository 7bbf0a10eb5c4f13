// Key objects, their byte and text forms, generation and copying.
#include "r1_test.hpp"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <vorn/core/base58.hpp>
#include <vorn/crypto/key_text.hpp>

namespace {

using namespace r1_test;

// The generator: the public key of the secret 1 (its y is odd).
const char* generator_compressed =
    "036b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";

/// An x coordinate with no point on the curve.
bn x_off_curve() {
  bn x;
  vorn::ec_point p(EC_POINT_new(group()));
  // Counts x up from 1 for as long as OpenSSL finds a point, and stops at the first x for which
  // the curve equation has no y. That last failure leaves an entry in the error queue, which is
  // cleared before returning.
  for (BN_set_word(x, 1); EC_POINT_set_compressed_coordinates(group(), p, x, 0, nullptr);)
    BN_add_word(x, 1);
  ERR_clear_error();
  return x;
}

TEST(R1Keys, EmptyKeysEncodeAsZerosAndZeroPrefixesDecodeAsEmpty) {
  r1::public_key empty;
  EXPECT_FALSE(empty.valid());
  EXPECT_EQ(empty.serialize(), r1::public_key_data());
  EXPECT_EQ(empty.serialize_ecc_point(), r1::public_key_point_data());

  // Whatever follows a zero first byte is ignored.
  r1::public_key_data short_form;
  r1::public_key_point_data long_form;
  // Filling from index 1 leaves the prefix byte at zero, so these differ from the all-zero
  // encoding only in bytes the decoder must not look at.
  std::memset(short_form.data + 1, 0x5a, 32);
  std::memset(long_form.data + 1, 0x5a, 64);
  EXPECT_FALSE(r1::public_key(short_form).valid());
  EXPECT_FALSE(r1::public_key(long_form).valid());
  EXPECT_FALSE(r1::public_key(r1::public_key_data()).valid());
}

TEST(R1Keys, DecodersRefuseWhatIsNoPointInTheirForm) {
  r1::public_key_point_data g =
      r1::private_key::regenerate(to_digest(bn("1"))).get_public_key().serialize_ecc_point();
  r1::public_key_point_data off_curve = g;
  off_curve[64] ^= 1;
  r1::public_key_data no_x;
  no_x[0] = 0x02;
  BN_bn2binpad(x_off_curve(), reinterpret_cast<unsigned char*>(no_x.data + 1), 32);
  r1::public_key_data compressed_g = array_of<33>(unhex(generator_compressed));

  std::vector<std::pair<std::string, std::function<void()>>> cases;
  for (unsigned char prefix : {0x04, 0x01, 0xff}) {
    r1::public_key_data d = compressed_g;
    d[0] = static_cast<char>(prefix);
    cases.emplace_back("33 bytes with prefix " + std::to_string(prefix),
                       [d] { r1::public_key{d}; });
  }
  cases.emplace_back("x not on the curve", [no_x] { r1::public_key{no_x}; });
  cases.emplace_back("65 bytes off the curve", [off_curve] { r1::public_key{off_curve}; });
  r1::public_key_point_data compressed_prefix = g;
  compressed_prefix[0] = 0x02;
  cases.emplace_back("65 bytes with prefix 2",
                     [compressed_prefix] { r1::public_key{compressed_prefix}; });

  for (auto& [name, decode] : cases) {
    SCOPED_TRACE(name);
    try {
      decode();
      ADD_FAILURE() << "decoded";
    } catch (const vorn::exception& e) {
      EXPECT_EQ(e.code(), 0);
      EXPECT_EQ(e.get_log().front().get_format(), "error decoding public key");
      const vorn::variant* reason = e.get_log().front().get_data().find("s");
      ASSERT_NE(reason, nullptr);
      // OpenSSL's own words for the failure, of its curve routines.
      EXPECT_NE(reason->as_string().find("elliptic curve routines"), std::string::npos)
          << reason->as_string();
      EXPECT_EQ(e.get_log().front().get_context().method(), "public_key");
    }
  }
}

TEST(R1Keys, EncodingsRoundTrip) {
  for (int i = 0; i < 8; ++i) {
    r1::public_key key = random_key().get_public_key();
    r1::public_key_point_data point = key.serialize_ecc_point();
    r1::public_key_data compressed = key.serialize();
    EXPECT_EQ(point[0], 0x04);
    EXPECT_TRUE(compressed[0] == 0x02 || compressed[0] == 0x03);
    // Both forms hold x in bytes 1 to 32, after the prefix.
    EXPECT_EQ(std::memcmp(point.data + 1, compressed.data + 1, 32), 0);
    // The parity of y decides the prefix.
    EXPECT_EQ(compressed[0] - 2, point[64] & 1);
    EXPECT_EQ(r1::public_key(point).serialize(), compressed);
    // The compressed form holds no y, so getting the full point back shows that y was recomputed
    // with the right parity.
    EXPECT_EQ(r1::public_key(compressed).serialize_ecc_point(), point);
    // Serializing a second time shows that the earlier calls left the key unchanged.
    EXPECT_EQ(key.serialize(), compressed);
  }
  EXPECT_EQ(r1::public_key(array_of<33>(unhex(generator_compressed))).serialize(),
            array_of<33>(unhex(generator_compressed)));
}

TEST(R1Keys, TextForm) {
  r1::public_key key = random_key().get_public_key();
  std::string text = key.to_base58();
  EXPECT_EQ(r1::public_key::from_base58(text).serialize(), key.serialize());

  // The payload is the key and the first four bytes of its SHA-256.
  std::vector<char> payload = vorn::from_base58(text);
  // 33 key bytes and 4 checksum bytes.
  ASSERT_EQ(payload.size(), 37u);
  vorn::sha256 check = vorn::sha256::hash(payload.data(), 33);
  EXPECT_EQ(std::memcmp(payload.data() + 33, check.data(), 4), 0);

  std::vector<char> bad_check = payload;
  // Alters the last checksum byte but keeps the length at 37, so decoding gets past the size check
  // and fails on the comparison.
  bad_check[36] ^= 1;
  EXPECT_EQ(thrown<vorn::assert_exception>(
                [&] { (void)r1::public_key::from_base58(vorn::to_base58(bad_check)); }),
            "memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0: ");
  try {
    (void)r1::public_key::from_base58(vorn::to_base58(bad_check));
  } catch (const vorn::assert_exception& e) {
    EXPECT_EQ(e.get_log().front().get_context().method(), "from_base58");
  }
  // 36 drops the last checksum byte and 38 appends a byte of value 7. Both must fail on size,
  // before any checksum is compared.
  for (size_t len : {36, 38}) {
    std::vector<char> other(payload);
    other.resize(len, 7);
    EXPECT_EQ(thrown<vorn::assert_exception>(
                  [&] { (void)r1::public_key::from_base58(vorn::to_base58(other)); }),
              "s == sizeof(data): ")
        << len;
  }
  EXPECT_EQ(thrown<vorn::assert_exception>([] { (void)r1::public_key::from_base58(""); }),
            "s == sizeof(data): ");
  // The character 0 is not in the base58 alphabet. Any exception will do here; its text is not
  // fixed.
  EXPECT_NE(thrown([&] { (void)r1::public_key::from_base58(text + "0"); }), "<nothing thrown>");

  // The longest text of 37 bytes is read; anything longer is refused unread.
  const std::string longest = vorn::to_base58(std::vector<char>(37, char(0xff)));
  EXPECT_EQ(longest.size(), vorn::crypto::detail::checksummed_key_text_max);
  EXPECT_EQ(thrown<vorn::assert_exception>([&] { (void)r1::public_key::from_base58(longest); }),
            "memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0: ");
  // The first is one character over the limit. The run of zeros is not base58 at all, yet must
  // give the size message, which shows that the length is tested before the characters are.
  for (const std::string& too_long :
       {longest + "2", std::string(100000, 'z'), std::string(100000, '0')})
    EXPECT_EQ(thrown<vorn::assert_exception>([&] { (void)r1::public_key::from_base58(too_long); }),
              "s == sizeof(data): ");

  // An all-zero key carries a checksum too and reads back as the empty key.
  EXPECT_FALSE(r1::public_key::from_base58(r1::public_key().to_base58()).valid());
}

// The system's randomness: two keys differ, and each is a whole key that its secret makes
// again. Every other test draws its keys from the seeded source instead.
TEST(R1Keys, GenerateMakesDistinctWholeKeys) {
  r1::private_key a = r1::private_key::generate();
  r1::private_key b = r1::private_key::generate();
  EXPECT_NE(a.get_secret(), b.get_secret());
  EXPECT_EQ(r1::private_key::regenerate(a.get_secret()).get_public_key().serialize(),
            a.get_public_key().serialize());
}

TEST(R1Keys, SecretsRegenerateTheirKeys) {
  // An empty private key reports the all-zero digest as its secret.
  EXPECT_EQ(r1::private_key().get_secret(), vorn::sha256());

  r1::private_key key = random_key();
  r1::private_key again = r1::private_key::regenerate(key.get_secret());
  EXPECT_EQ(again.get_secret(), key.get_secret());
  EXPECT_EQ(again.get_public_key().serialize(), key.get_public_key().serialize());

  // A small scalar comes back right-aligned; 1 is the generator's secret.
  vorn::sha256 one = to_digest(bn("1"));
  r1::private_key small = r1::private_key::regenerate(one);
  EXPECT_EQ(small.get_secret(), one);
  EXPECT_EQ(small.get_public_key().serialize(), array_of<33>(unhex(generator_compressed)));

  vorn::sha256 short_secret =
      to_digest(bn("00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00"));
  // The secret starts with zero bytes, which a big number does not store. They have to be put back
  // on the left, or the secret would come out shifted.
  EXPECT_EQ(r1::private_key::regenerate(short_secret).get_secret(), short_secret);
  EXPECT_EQ(short_secret.data()[0], 0);
}

// A scalar of 0 modulo n would give the point at infinity as the public key, under which a
// forged signature verifies: no way of making a key makes one.
TEST(R1Keys, NoKeyHasAScalarOfZeroModuloTheOrder) {
  bn n_minus_1(order());
  BN_sub_word(n_minus_1, 1);
  const vorn::sha256 one = to_digest(bn("1"));
  const std::vector<std::pair<std::string, std::function<void()>>> refused = {
      {"secret 0", [] { (void)r1::private_key::regenerate(vorn::sha256()); }},
      {"secret n", [] { (void)r1::private_key::regenerate(to_digest(order())); }},
      {"seed n - 1, offset 1",
       [&] { (void)r1::private_key::generate_from_seed(to_digest(n_minus_1), one); }},
      {"seed 0, offset 0",
       [] { (void)r1::private_key::generate_from_seed(vorn::sha256(), vorn::sha256()); }},
  };
  for (const auto& [name, make] : refused)
    EXPECT_EQ(thrown(make), "unable to regenerate key") << name;
  // Their neighbours are keys.
  EXPECT_TRUE(r1::private_key::regenerate(to_digest(n_minus_1)).get_public_key().valid());
  EXPECT_EQ(r1::private_key::generate_from_seed(to_digest(order()), one).get_secret(), one);
}

TEST(R1Keys, SeedPlusOffsetModuloTheOrder) {
  vorn::sha256 seed = vorn::sha256::hash("seed");
  vorn::sha256 offset = vorn::sha256::hash("offset");
  r1::private_key a = r1::private_key::generate_from_seed(seed, offset);
  // Addition commutes, so swapping seed and offset must give the same key.
  EXPECT_EQ(a.get_secret(), r1::private_key::generate_from_seed(offset, seed).get_secret());

  bn sum;
  vorn::bn_ctx ctx(BN_CTX_new());
  BN_mod_add(sum, from_bytes(seed.data(), 32), from_bytes(offset.data(), 32), order(), ctx);
  EXPECT_EQ(a.get_secret(), to_digest(sum));
  EXPECT_EQ(a.get_public_key().serialize(),
            r1::private_key::regenerate(to_digest(sum)).get_public_key().serialize());

  // A zero offset returns the seed itself, which holds because this seed is below n.
  EXPECT_EQ(r1::private_key::generate_from_seed(seed, vorn::sha256()).get_secret(), seed);

  // Both at the top of the range: the sum wraps around n.
  bn n_minus_1(order());
  BN_sub_word(n_minus_1, 1);
  bn n_minus_2(order());
  BN_sub_word(n_minus_2, 2);
  bn n_minus_3(order());
  BN_sub_word(n_minus_3, 3);
  // (n - 1) + (n - 2) is 2n - 3, and taking n off once leaves n - 3.
  EXPECT_EQ(
      r1::private_key::generate_from_seed(to_digest(n_minus_1), to_digest(n_minus_2)).get_secret(),
      to_digest(n_minus_3));

  // Inputs not below n: 2^256 - 1 twice is above 2n, so n comes off twice.
  const bn top(std::string(64, 'F'));
  const bn five("5");
  // top + 5 is 2^256 + 4, so the carry out of 256 bits must be kept; one subtraction of n then
  // suffices. n + 5 reduces to 5.
  for (const auto& [s, o] : {std::pair(top, top), std::pair(top, five), std::pair(order(), five)}) {
    bn expected;
    ASSERT_TRUE(BN_mod_add(expected, s, o, order(), ctx));
    EXPECT_EQ(r1::private_key::generate_from_seed(to_digest(s), to_digest(o)).get_secret(),
              to_digest(expected));
  }

  // Against the big-number formula on hashed inputs, every other one lifted to n or more.
  vorn::sha256 x = vorn::sha256::hash("x");
  for (int i = 0; i < 64; ++i) {
    // y is derived before x is altered, and the next x is derived from y, so each round has new
    // inputs while the whole run stays repeatable.
    vorn::sha256 y = vorn::sha256::hash(x.data(), 32);
    // The order of P-256 starts with 32 one bits followed by 32 zero bits, so setting the first
    // four bytes to 0xff lifts the value to n or above unless the next four bytes are all zero.
    if (i % 2) std::memset(x.data(), 0xff, 4);
    bn expected;
    ASSERT_TRUE(
        BN_mod_add(expected, from_bytes(x.data(), 32), from_bytes(y.data(), 32), order(), ctx));
    EXPECT_EQ(r1::private_key::generate_from_seed(x, y).get_secret(), to_digest(expected)) << i;
    x = vorn::sha256::hash(y.data(), 32);
  }
}

TEST(R1Keys, CopiesAreDeepAndOnlyMoveAssignmentEmptiesTheSource) {
  r1::private_key key = random_key();
  const vorn::sha256 secret = key.get_secret();
  r1::public_key pub = key.get_public_key();
  const r1::public_key_data point = pub.serialize();

  r1::private_key moved_from_key(std::move(key));
  EXPECT_EQ(key.get_secret(), secret);
  EXPECT_EQ(moved_from_key.get_secret(), secret);
  r1::public_key moved_from_pub(std::move(pub));
  EXPECT_TRUE(pub.valid());
  EXPECT_EQ(moved_from_pub.serialize(), point);

  r1::private_key assigned;
  assigned = std::move(key);
  EXPECT_EQ(assigned.get_secret(), secret);
  EXPECT_EQ(key.get_secret(), vorn::sha256());
  r1::public_key assigned_pub;
  assigned_pub = std::move(pub);
  EXPECT_EQ(assigned_pub.serialize(), point);
  EXPECT_FALSE(pub.valid());

  // Copy assignment: from a key, from itself, from an empty key.
  r1::private_key other = random_key();
  other = assigned;
  EXPECT_EQ(other.get_secret(), secret);
  r1::private_key& self = other;
  other = self;
  EXPECT_EQ(other.get_secret(), secret);
  other = r1::private_key();
  EXPECT_EQ(other.get_secret(), vorn::sha256());
  EXPECT_EQ(assigned.get_secret(), secret);

  r1::public_key other_pub = random_key().get_public_key();
  other_pub = assigned_pub;
  EXPECT_EQ(other_pub.serialize(), point);
  other_pub = r1::public_key();
  EXPECT_FALSE(other_pub.valid());
  EXPECT_TRUE(assigned_pub.valid());

  // The emptied sources take a key again and work as any key.
  key = r1::private_key::regenerate(secret);
  pub = key.get_public_key();
  EXPECT_EQ(pub.serialize(), point);
  const vorn::sha256 digest = vorn::sha256::hash("again");
  EXPECT_TRUE(pub.verify(digest, key.sign(digest)));
  // Only move assignment takes a key over; the rest duplicate it, which may fail.
  static_assert(std::is_nothrow_move_assignable_v<r1::private_key> &&
                std::is_nothrow_move_assignable_v<r1::public_key>);
}

TEST(R1Keys, EmptyPrivateKeyHasNoPublicKey) {
  // An empty private key throws instead of handing back an empty public key.
  EXPECT_EQ(thrown([] { (void)r1::private_key().get_public_key(); }),
            "cannot take the public key of an empty private key");
}

TEST(R1Keys, VariantForms) {
  r1::private_key key = random_key();
  vorn::variant v(key);
  // The variant made from a private key can be read as a plain digest, which is the secret itself,
  // as well as a key.
  EXPECT_EQ(v.as<vorn::sha256>(), key.get_secret());
  EXPECT_EQ(v.as<r1::private_key>().get_secret(), key.get_secret());

  r1::public_key pub = key.get_public_key();
  vorn::variant pv(pub);
  // A public key's variant reads as its 33-byte compressed form.
  EXPECT_EQ(pv.as<r1::public_key_data>(), pub.serialize());
  EXPECT_EQ(pv.as<r1::public_key>().serialize(), pub.serialize());

  // Empty keys must survive the trip as empty keys rather than be refused on the way back.
  EXPECT_FALSE(vorn::variant(r1::public_key()).as<r1::public_key>().valid());
  EXPECT_EQ(vorn::variant(r1::private_key()).as<r1::private_key>().get_secret(), vorn::sha256());
}

}  // namespace
