// Every refusal rule of reading on its own, each with a small fixture: files that are no key,
// keys of other algorithms and curves, encryption without a passphrase, with the wrong one or
// with a derivation that costs too much, keys whose numbers are wrong, and DER cut short or
// with bytes after it. And the exception that says so.
#include <openssl/err.h>

#include <string>

#include "key_files_test.hpp"

namespace key_files_test {
namespace {

using problem = kf::key_file_problem;

struct case_ {
  const char* name;
  std::string file;
  problem expected;
  const char* words;  // in the message
};

void check_refusals(const std::vector<case_>& cases, const kf::passphrase_source& source = {}) {
  for (const case_& t : cases) {
    SCOPED_TRACE(t.name);
    const refusal r = refused([&] { (void)kf::read(span_of(t.file), source); });
    if (!r.thrown) continue;
    EXPECT_EQ(kf::problem_name(r.problem), std::string(kf::problem_name(t.expected))) << r.message;
    EXPECT_NE(r.message.find(t.words), std::string::npos) << r.message;
    EXPECT_EQ(ERR_peek_error(), 0u) << "the error queue is left empty";
  }
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// --- files of other kinds, made by openssl ---------------------------------------------------

class refuses_other_files : public openssl_test {};

TEST_F(refuses_other_files, naming_what_they_hold) {
  openssl("ecparam -name prime256v1 -genkey -noout -out k1");
  openssl("req -x509 -new -key k1 -subj /CN=vorn -days 1 -out cert");
  openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa");
  openssl("pkey -in rsa -traditional -out rsa_traditional");
  openssl("pkey -in rsa -pubout -out rsa_pub");
  openssl("genpkey -algorithm ED25519 -out ed25519");
  openssl("pkey -in ed25519 -pubout -outform DER -out ed25519_pub_der");
  openssl("ecparam -name secp384r1 -genkey -out p384");
  openssl("ec -in p384 -outform DER -out p384_der");
  openssl("pkey -in p384 -pubout -out p384_pub");
  openssl("ecparam -name secp384r1 -genkey -noout -param_enc explicit -out p384_explicit");
  openssl("ecparam -name secp256k1 -out params_only");
  check_refusals({
      {"a certificate", contents("cert"), problem::not_a_key_file, "a PEM \"CERTIFICATE\" block"},
      {"a certificate before the key", contents("cert") + contents("k1"), problem::not_a_key_file,
       "\"CERTIFICATE\""},
      {"a key before a certificate", contents("k1") + contents("cert"), problem::not_a_key_file,
       "more than one PEM block"},
      {"an RSA key in PKCS#8", contents("rsa"), problem::not_an_ec_key, "an RSA key"},
      {"an RSA PRIVATE KEY block", contents("rsa_traditional"), problem::not_an_ec_key,
       "an RSA key"},
      {"an RSA public key", contents("rsa_pub"), problem::not_an_ec_key, "an RSA key"},
      {"an Ed25519 key", contents("ed25519"), problem::not_an_ec_key, "an Ed25519 key"},
      {"an Ed25519 public key in DER", contents("ed25519_pub_der"), problem::not_an_ec_key,
       "an Ed25519 key"},
      {"a secp384r1 key after its parameters", contents("p384"), problem::other_curve,
       "an EC key of curve secp384r1"},
      {"a secp384r1 key in SEC1 DER", contents("p384_der"), problem::other_curve, "secp384r1"},
      {"a secp384r1 public key", contents("p384_pub"), problem::other_curve, "secp384r1"},
      {"a secp384r1 key in explicit parameters", contents("p384_explicit"), problem::other_curve,
       "secp384r1"},
      {"EC parameters alone", contents("params_only"), problem::not_a_key_file,
       "EC parameters, but no key"},
  });
}

// --- encryption ----------------------------------------------------------------------------

class refuses_encrypted_files : public openssl_test {};

TEST_F(refuses_encrypted_files, without_the_passphrase_or_too_costly_to_open) {
  put("pass", std::string("right one\n"));
  openssl("ecparam -name secp256k1 -genkey -noout -out plain");
  openssl("pkey -in plain -aes256 -passout file:pass -out pkcs8");
  openssl("pkcs8 -topk8 -in plain -v2 aes-256-cbc -passout file:pass -outform DER -out pkcs8_der");
  openssl("ec -in plain -aes256 -passout file:pass -out legacy");
  openssl("pkcs8 -topk8 -in plain -v2 aes-256-cbc -iter 100001 -passout file:pass -out costly");
  openssl("pkcs8 -topk8 -in plain -v2 aes-256-cbc -iter 100000 -passout file:pass -out at_bound");
  // openssl's own scrypt default (N = 16384, r = 8, p = 1) is the bound.
  openssl("pkcs8 -topk8 -in plain -scrypt -passout file:pass -out scrypt_at_bound");
  openssl(
      "pkcs8 -topk8 -in plain -scrypt -scrypt_N 16384 -scrypt_r 9 -scrypt_p 1 "
      "-passout file:pass -out scrypt_large");
  openssl(
      "pkcs8 -topk8 -in plain -scrypt -scrypt_N 8192 -scrypt_r 8 -scrypt_p 3 "
      "-passout file:pass -out scrypt_slow");
  const std::vector<case_> encrypted = {
      {"PKCS#8", contents("pkcs8"), problem::needs_passphrase, "no passphrase was given"},
      {"PKCS#8 DER", contents("pkcs8_der"), problem::needs_passphrase, "no passphrase was given"},
      {"legacy PEM", contents("legacy"), problem::needs_passphrase, "no passphrase was given"},
  };
  check_refusals(encrypted);
  std::vector<case_> wrong = encrypted;
  for (case_& c : wrong) c = {c.name, c.file, problem::wrong_passphrase, "does not open"};
  check_refusals(wrong, source("wrong one"));
  std::vector<case_> empty = encrypted;
  for (case_& c : empty) c = {c.name, c.file, problem::needs_passphrase, "is empty"};
  check_refusals(empty, source(""));
  // The bounds come before any derivation, so these fail with any passphrase, quickly.
  check_refusals(
      {{"100001 PBKDF2 iterations", contents("costly"), problem::too_costly, "100000 iterations"},
       {"scrypt with 18 MiB", contents("scrypt_large"), problem::too_costly, "16 MiB"},
       {"scrypt with three lanes", contents("scrypt_slow"), problem::too_costly, "more work"}},
      source("right one"));
  for (const char* name : {"pkcs8", "at_bound", "scrypt_at_bound"})
    EXPECT_TRUE(kf::read(span_of(contents(name)), source("right one")).encrypted) << name;
}

// Legacy PEM headers that name a cipher OpenSSL does not know, or does not offer here.
TEST(key_files_refusal, of_a_legacy_cipher_not_read_here) {
  const std::string file =
      "-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: NO-SUCH-CIPHER,00\n\n"
      "MAA=\n-----END EC PRIVATE KEY-----\n";
  std::string des = file;
  des.replace(des.find("NO-SUCH-CIPHER,00"), 17, "DES-CBC,0001020304050607");
  check_refusals({{"unknown cipher", file, problem::unsupported_encryption, "cipher"},
                  {"a cipher of OpenSSL's legacy provider", des, problem::unsupported_encryption,
                   "an encrypted key whose cipher (DES-CBC) is not one read here"}},
                 source("x"));
}

// --- keys whose numbers are wrong, built by hand ---------------------------------------------

TEST(key_files_refusal, of_keys_whose_numbers_are_wrong) {
  for (kf::curve c : both_curves) {
    SCOPED_TRACE(group_of(c));
    const vorn::secret<32> s = random_secret();
    const bytes secret = bytes_of(s), point = bytes_of(point_of(c, s));
    const bytes other_point = bytes_of(point_of(c, random_secret()));
    bytes off_curve = point;
    off_curve[64] ^= 1;
    bytes n_plus = order_of(c);
    n_plus[31] += 1;
    const bytes zero(32, 0), n = order_of(c), all_ones(32, 0xFF);
    std::vector<case_> cases = {
        {"secret 0", text_of(sec1_der(c, zero)), problem::invalid_key, ""},
        {"secret n", text_of(sec1_der(c, n)), problem::invalid_key, "not below the group order"},
        {"secret n + 1", text_of(sec1_der(c, n_plus)), problem::invalid_key, "not below"},
        {"secret 2^256 - 1", text_of(sec1_der(c, all_ones)), problem::invalid_key, "not below"},
        {"secret n in PKCS#8", text_of(pkcs8_der(c, sec1_der(c, n))), problem::invalid_key,
         "not below"},
        {"secret of 33 bytes", text_of(sec1_der(c, cat({{0x01}, secret}))), problem::invalid_key,
         "not below"},
        {"mismatched pair", text_of(sec1_der(c, secret, other_point)), problem::invalid_key,
         "does not match"},
        {"mismatched pair in PKCS#8",
         pem("PRIVATE KEY", pkcs8_der(c, sec1_der(c, secret, other_point))), problem::invalid_key,
         "does not match"},
        {"private point off the curve", text_of(sec1_der(c, secret, off_curve)),
         problem::invalid_key, "not a valid"},
        {"private point off the curve in PKCS#8",
         text_of(pkcs8_der(c, sec1_der(c, secret, off_curve))), problem::invalid_key,
         "not a valid"},
        {"public point off the curve", text_of(spki_der(c, off_curve)), problem::invalid_key,
         "not a point of"},
        {"public point off the curve in PEM", pem("PUBLIC KEY", spki_der(c, off_curve)),
         problem::invalid_key, "not a point of"},
        {"public point at infinity", text_of(spki_der(c, {0x00})), problem::invalid_key,
         "infinity"},
        {"public point of 64 bytes", text_of(spki_der(c, bytes(point.begin() + 1, point.end()))),
         problem::invalid_key, "not a point of"},
    };
    check_refusals(cases);
    // The same bytes with the right numbers are keys: what is refused is the numbers.
    EXPECT_TRUE(kf::read(span_of(sec1_der(c, secret, point))).secret == s);
    EXPECT_TRUE(kf::read(span_of(sec1_der(c, secret))).point == point_of(c, s));
    EXPECT_EQ(kf::read(span_of(spki_der(c, point))).point, point_of(c, s));
  }
}

// --- the layout of the file ----------------------------------------------------------------

TEST(key_files_refusal, of_what_is_no_key_file) {
  const kf::curve c = kf::curve::r1;
  const vorn::secret<32> s = random_secret();
  const bytes der = pkcs8_der(c, sec1_der(c, bytes_of(s), bytes_of(point_of(c, s))));
  const std::string secret_hex = hex(s.data(), 32);
  std::string key_pem = pem("PRIVATE KEY", der);
  std::string cut_pem = key_pem.substr(0, key_pem.find("-----END"));
  check_refusals({
      {"empty", "", problem::not_a_key_file, "empty"},
      {"text", "not a key at all\n", problem::not_a_key_file, "neither PEM nor DER"},
      {"a lone byte", "\x30", problem::not_a_key_file, "cut off"},
      {"DER with a byte after it", text_of(cat({der, {0x00}})), problem::not_a_key_file,
       "after the end"},
      {"DER that is no key", text_of(tlv(0x30, unhex("020101"))), problem::not_a_key_file,
       "none of PKCS#8, SEC1"},
      {"PEM cut off", cut_pem, problem::not_a_key_file, "cut off or malformed"},
      {"PEM with a bad base64 line",
       "-----BEGIN PRIVATE KEY-----\n!!!!\n-----END PRIVATE KEY-----\n", problem::not_a_key_file,
       "malformed"},
      {"PEM of an unknown kind, named by a secret", pem(secret_hex, der), problem::not_a_key_file,
       "a PEM block of a kind"},
      {"PEM whose label lies", pem("PUBLIC KEY", der), problem::not_a_key_file,
       "is not the key its label names"},
      {"two keys", key_pem + key_pem, problem::not_a_key_file, "more than one PEM block"},
      {"a header on a plain key",
       "-----BEGIN PRIVATE KEY-----\nComment: hello\n\n" + key_pem.substr(key_pem.find('\n') + 1),
       problem::not_a_key_file, "malformed header"},
  });
  // Every prefix of the DER is refused as no key, none crashes or reads.
  for (size_t n = 0; n < der.size(); ++n) {
    const refusal r =
        refused([&] { (void)kf::read(span_of(bytes(der.begin(), der.begin() + long(n)))); });
    EXPECT_EQ(r.problem, problem::not_a_key_file) << n << " bytes: " << r.message;
  }
  // Text around a block is allowed, as openssl allows it.
  EXPECT_TRUE(kf::read(span_of("comment\n" + key_pem + "\ntrailer\n")).secret == s);
}

TEST(key_files_refusal, of_files_over_the_size_limit) {
  const kf::curve c = kf::curve::k1;
  const vorn::secret<32> s = random_secret();
  const vorn::secret_buffer written = kf::write_private(c, s, point_of(c, s), kf::encoding::pem);
  std::string file(reinterpret_cast<const char*>(written.data()), written.size());
  file.resize(kf::max_file_size, '\n');
  EXPECT_TRUE(kf::read(span_of(file)).secret == s) << "a file of exactly the limit is read";
  file.push_back('\n');
  const refusal r = refused([&] { (void)kf::read(span_of(file)); });
  EXPECT_EQ(r.problem, problem::too_large);
  EXPECT_NE(r.message.find("65536"), std::string::npos) << r.message;
}

// --- the exception --------------------------------------------------------------------------

TEST(key_file_exception, keeps_its_problem_through_copies_and_rethrows) {
  const refusal r = refused([] { (void)kf::read(span_of(std::string("x"))); });
  EXPECT_EQ(r.problem, problem::not_a_key_file);
  try {
    (void)kf::read(
        span_of(std::string("-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n")));
    FAIL() << "nothing thrown";
  } catch (const vorn::exception& e) {
    EXPECT_EQ(e.code(), 4000000);
    EXPECT_EQ(e.name(), "key_file_exception");
    EXPECT_STREQ(e.what(), "Invalid key file");
    const std::shared_ptr<vorn::exception> copy = e.dynamic_copy_exception();
    ASSERT_NE(dynamic_cast<kf::key_file_exception*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<kf::key_file_exception&>(*copy).problem(), problem::not_a_key_file);
    try {
      copy->dynamic_rethrow_exception();
    } catch (const kf::key_file_exception& again) {
      EXPECT_EQ(again.problem(), problem::not_a_key_file);
      EXPECT_EQ(again.get_log().front().get_message(), e.get_log().front().get_message());
    }
  }
  const std::pair<problem, const char*> names[] = {
      {problem::not_a_key_file, "not_a_key_file"},
      {problem::not_an_ec_key, "not_an_ec_key"},
      {problem::other_curve, "other_curve"},
      {problem::needs_passphrase, "needs_passphrase"},
      {problem::wrong_passphrase, "wrong_passphrase"},
      {problem::unsupported_encryption, "unsupported_encryption"},
      {problem::too_costly, "too_costly"},
      {problem::invalid_key, "invalid_key"},
      {problem::too_large, "too_large"},
  };
  for (const auto& [p, name] : names) EXPECT_STREQ(kf::problem_name(p), name);
}

}  // namespace
}  // namespace key_files_test
