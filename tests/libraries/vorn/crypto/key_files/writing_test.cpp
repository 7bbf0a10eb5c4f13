// Writing key files: what is written, in every format, encoding and with a passphrase, the
// openssl command reads with the same secret and point; a public key is the very bytes openssl
// writes; and a key that is not one is refused before anything is encoded.
#include <string>

#include "key_files_test.hpp"

namespace key_files_test {
namespace {

// Each row of written_as is one way of writing a private key, and the parameterised test runs the
// rows on both curves. A test draws a secret, takes its point from point_of, and passes both to
// kf::write_private, or the point alone to kf::write_public. What comes out goes to the openssl
// command through files made with put, back into kf::read, or both, and is compared with the
// numbers it began with. The last test gives the same writers bad input and looks at the refusal
// instead.
struct written_as {
  const char* name;
  kf::private_format format;
  kf::encoding as;
  bool encrypted;
};

// Encryption appears with pkcs8 only: write_private refuses a passphrase for sec1, as
// refuses_what_is_no_key checks.
const written_as layouts[] = {
    {"pkcs8_pem", kf::private_format::pkcs8, kf::encoding::pem, false},
    {"pkcs8_der", kf::private_format::pkcs8, kf::encoding::der, false},
    {"sec1_pem", kf::private_format::sec1, kf::encoding::pem, false},
    {"sec1_der", kf::private_format::sec1, kf::encoding::der, false},
    {"encrypted_pkcs8_pem", kf::private_format::pkcs8, kf::encoding::pem, true},
    {"encrypted_pkcs8_der", kf::private_format::pkcs8, kf::encoding::der, true},
};

class openssl_reads_what_is_written
    : public openssl_test,
      public ::testing::WithParamInterface<std::tuple<written_as, kf::curve>> {};

TEST_P(openssl_reads_what_is_written, with_the_same_secret_and_point) {
  const auto& [layout, c] = GetParam();
  const vorn::secret<32> secret = random_secret();
  const kf::point_bytes point = point_of(c, secret);
  const vorn::secret_buffer pass = passphrase("open sesame, 42");
  // openssl takes the first line of a file: source as the passphrase, so the newline ends it and
  // is no part of it. The text must stay the same here, in pass and in the source given to
  // kf::read below.
  put("pass", std::string("open sesame, 42\n"));
  // A null passphrase means a plain file; the pointer alone turns encryption on.
  const vorn::secret_buffer file = kf::write_private(c, secret, point, layout.as, layout.format,
                                                     layout.encrypted ? &pass : nullptr);
  put("ours", file);
  // PEM is what openssl expects when no -inform is given, so only DER needs the option.
  std::string options = layout.as == kf::encoding::der ? "-inform DER" : "";
  if (layout.encrypted) options += " -passin file:pass";
  // The point is 65 bytes: the prefix 4, then 32 bytes of x and 32 of y.
  EXPECT_EQ(numbers_of("ours", options), (numbers{hex(secret.data(), 32), hex(point.data, 65)}));
  // openssl's generic key reader too, and its public key is what write_public writes.
  const std::string their_public = openssl("pkey -in ours " + options + " -pubout");
  EXPECT_EQ(their_public, kf::write_public(c, point, kf::encoding::pem));
  const std::string their_public_der =
      openssl("pkey -in ours " + options + " -pubout -outform DER");
  EXPECT_EQ(their_public_der, kf::write_public(c, point, kf::encoding::der));

  const kf::key back = kf::read(span_of(file), source("open sesame, 42"));
  EXPECT_EQ(back.which, c);
  EXPECT_EQ(back.read_as, layout.as);
  EXPECT_TRUE(back.has_private);
  EXPECT_EQ(back.encrypted, layout.encrypted);
  EXPECT_TRUE(back.secret == secret);
  EXPECT_EQ(back.point, point);
  if (layout.encrypted) {
    // A fresh salt and IV each time; both open.
    EXPECT_FALSE(kf::write_private(c, secret, point, layout.as, layout.format, &pass) == file);
    int status = 0;
    put("wrong", std::string("open sesame, 43\n"));
    // Cuts the right passphrase out of the options and keeps the rest. For DER, find returns 11
    // and "-inform DER" stays; for PEM it returns 0 and nothing stays. Were both left in, the
    // command would name two passphrases.
    openssl("pkey -in ours " + options.substr(0, options.find(" -passin")) +
                " -passin file:wrong -noout",
            &status);
    EXPECT_NE(status, 0) << "openssl opened it with another passphrase";
  } else {
    // Nothing random goes into a plain file, so writing the same key again must give the same
    // bytes. Leaving out the last argument must also act as the null passed above.
    EXPECT_TRUE(kf::write_private(c, secret, point, layout.as, layout.format) == file);
  }
}

INSTANTIATE_TEST_SUITE_P(openssl, openssl_reads_what_is_written,
                         ::testing::Combine(::testing::ValuesIn(layouts),
                                            ::testing::ValuesIn(both_curves)),
                         name_and_curve);

class public_keys_openssl_reads : public openssl_test {};

TEST_F(public_keys_openssl_reads, in_both_encodings) {
  for (kf::curve c : both_curves) {
    SCOPED_TRACE(group_of(c));
    const kf::point_bytes point = point_of(c, random_secret());
    put("pub.pem", kf::write_public(c, point, kf::encoding::pem));
    put("pub.der", kf::write_public(c, point, kf::encoding::der));
    // A public key file holds no secret, so only the point is compared.
    EXPECT_EQ(numbers_of("pub.pem", "-pubin").point, hex(point.data, 65));
    EXPECT_EQ(numbers_of("pub.der", "-pubin -inform DER").point, hex(point.data, 65));
    for (const char* name : {"pub.pem", "pub.der"}) {
      const kf::key back = kf::read(span_of(file(name)));
      EXPECT_FALSE(back.has_private);
      EXPECT_EQ(back.point, point);
    }
  }
}

// Keys from the seeded source go through every plain layout and come back unchanged.
TEST(key_files_round_trip, of_random_keys_in_every_plain_layout) {
  for (kf::curve c : both_curves) {
    for (int i = 0; i < 16; ++i) {
      const vorn::secret<32> secret = random_secret();
      const kf::point_bytes point = point_of(c, secret);
      for (const written_as& layout : layouts) {
        // No passphrase is at hand in this test. The four plain layouts remain, which makes 64
        // files a curve from its 16 secrets.
        if (layout.encrypted) continue;
        SCOPED_TRACE(layout.name);
        const vorn::secret_buffer file =
            kf::write_private(c, secret, point, layout.as, layout.format);
        const kf::key back = kf::read(span_of(file));
        EXPECT_EQ(back.which, c);
        EXPECT_TRUE(back.secret == secret);
        EXPECT_EQ(back.point, point);
      }
    }
  }
}

// The edges of the secret's range: 1 and n - 1 are keys, 0 and n are not.
TEST(key_files_writing, takes_secrets_from_one_to_n_minus_one) {
  for (kf::curve c : both_curves) {
    SCOPED_TRACE(group_of(c));
    // The numbers are big-endian, so byte 31 is the lowest and setting it to 1 makes the number 1.
    bytes one(32, 0);
    one[31] = 1;
    bytes below_n = order_of(c);
    // Both group orders are odd, so the last byte is at least 1 and taking 1 from it never borrows
    // from byte 30.
    below_n[31] -= 1;
    for (const bytes& b : {one, below_n}) {
      const auto s = vorn::secret<32>::from_bytes(b.data());
      const vorn::secret_buffer file =
          kf::write_private(c, s, point_of(c, s), kf::encoding::der, kf::private_format::sec1);
      EXPECT_TRUE(kf::read(span_of(file)).secret == s);
    }
  }
}

TEST(key_files_writing, refuses_what_is_no_key) {
  const kf::curve c = kf::curve::k1;
  const vorn::secret<32> secret = random_secret();
  const kf::point_bytes point = point_of(c, secret);
  kf::point_bytes off_curve = point;
  // Flips the lowest bit of y: x stays, y moves by one, and the pair no longer satisfies the
  // curve's equation.
  off_curve[64] ^= 1;
  kf::point_bytes compressed;
  // A correct compressed form of the same point, in the 65-byte type: prefix 2 for an even y or 3
  // for an odd one, then x. It must be refused for its form, since the point it names is good.
  compressed[0] = static_cast<unsigned char>(2 + (point[64] & 1));
  std::copy(point.data + 1, point.data + 33, compressed.data + 1);
  const vorn::secret<32> zero;
  const auto n = vorn::secret<32>::from_bytes(order_of(c).data());
  // An empty passphrase is not the same as none: its pointer is not null, so the caller did ask
  // for encryption. It has to be refused, not quietly written as a plain file.
  const vorn::secret_buffer pass = passphrase("pw"), empty;
  const auto der = kf::encoding::der;
  const auto sec1 = kf::private_format::sec1, pkcs8 = kf::private_format::pkcs8;
  // Most cases share invalid_key, so words tells which check refused. The order of the checks
  // shows here too: with secret 0 or n the point does not match either, yet the message must speak
  // of the secret's range. The lambdas capture by reference and run while these locals are alive.
  const struct {
    const char* name;
    std::function<void()> write;
    kf::key_file_problem problem;
    const char* words;
  } cases[] = {
      {"secret 0", [&] { (void)kf::write_private(c, zero, point, der); },
       kf::key_file_problem::invalid_key, "the secret is zero"},
      {"secret n", [&] { (void)kf::write_private(c, n, point, der); },
       kf::key_file_problem::invalid_key, "not below the group order"},
      {"point off the curve", [&] { (void)kf::write_private(c, secret, off_curve, der); },
       kf::key_file_problem::invalid_key, "not a point of secp256k1"},
      {"compressed point", [&] { (void)kf::write_private(c, secret, compressed, der); },
       kf::key_file_problem::invalid_key, "uncompressed"},
      {"point of another secret",
       [&] { (void)kf::write_private(c, secret, point_of(c, random_secret()), der); },
       kf::key_file_problem::invalid_key, "does not match"},
      {"point of the other curve",
       [&] { (void)kf::write_private(kf::curve::r1, secret, point, der); },
       kf::key_file_problem::invalid_key, "not a point of P-256"},
      {"encrypted SEC1", [&] { (void)kf::write_private(c, secret, point, der, sec1, &pass); },
       kf::key_file_problem::unsupported_encryption, "SEC1"},
      {"empty passphrase", [&] { (void)kf::write_private(c, secret, point, der, pkcs8, &empty); },
       kf::key_file_problem::needs_passphrase, "empty passphrase"},
      {"public point off the curve", [&] { (void)kf::write_public(c, off_curve, der); },
       kf::key_file_problem::invalid_key, "not a point of secp256k1"},
      {"public point compressed", [&] { (void)kf::write_public(c, compressed, der); },
       kf::key_file_problem::invalid_key, "uncompressed"},
      {"public point all zero", [&] { (void)kf::write_public(c, kf::point_bytes{}, der); },
       kf::key_file_problem::invalid_key, "uncompressed"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const refusal r = refused(t.write);
    EXPECT_EQ(r.problem, t.problem) << r.message;
    EXPECT_NE(r.message.find(t.words), std::string::npos) << r.message;
    // Messages tend to end up in logs, so none may carry the secret in hex, whatever the reason
    // for refusing.
    EXPECT_EQ(r.message.find(hex(secret.data(), 32)), std::string::npos);
  }
}

}  // namespace
}  // namespace key_files_test
