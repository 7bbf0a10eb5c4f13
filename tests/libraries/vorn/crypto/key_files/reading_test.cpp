// Reading what the openssl command writes: every way it makes an EC key file, on both curves,
// read with the secret and point that openssl itself prints; and what reading tells about a
// file before it opens it.
#include <openssl/err.h>

#include <string>

#include "key_files_test.hpp"

namespace key_files_test {
namespace {

// One way openssl makes a key file named "key". "%c" stands for the curve's group name.
// "P " commands convert "plain", a SEC1 key of a secret from the seeded source, built by
// hand; the others make a key of openssl's own. Passphrases come from the file "pass".
struct made_by {
  const char* name;
  const char* command;
  kf::encoding read_as;
  bool has_private;
  bool encrypted;
  const char* options;  // for `openssl ec` to print the numbers
};

const made_by makers[] = {
    {"ecparam_genkey", "ecparam -name %c -genkey -out key", kf::encoding::pem, true, false, ""},
    {"ecparam_genkey_explicit", "ecparam -name %c -genkey -param_enc explicit -out key",
     kf::encoding::pem, true, false, ""},
    {"ecparam_genkey_noout", "ecparam -name %c -genkey -noout -out key", kf::encoding::pem, true,
     false, ""},
    {"genpkey", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:%c -out key", kf::encoding::pem,
     true, false, ""},
    {"genpkey_der", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:%c -outform DER -out key",
     kf::encoding::der, true, false, "-inform DER"},
    {"genpkey_explicit_der",
     "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:%c -pkeyopt ec_param_enc:explicit "
     "-outform DER -out key",
     kf::encoding::der, true, false, "-inform DER"},
    {"ec_sec1_der", "P ec -in plain -outform DER -out key", kf::encoding::der, true, false,
     "-inform DER"},
    {"ec_explicit", "P ec -in plain -param_enc explicit -out key", kf::encoding::pem, true, false,
     ""},
    {"ec_no_public", "P ec -in plain -no_public -out key", kf::encoding::pem, true, false, ""},
    {"ec_no_public_der", "P ec -in plain -no_public -outform DER -out key", kf::encoding::der, true,
     false, "-inform DER"},
    {"pkey_pkcs8", "P pkey -in plain -out key", kf::encoding::pem, true, false, ""},
    {"pkey_pubout", "P pkey -in plain -pubout -out key", kf::encoding::pem, false, false, "-pubin"},
    {"pkey_pubout_der", "P pkey -in plain -pubout -outform DER -out key", kf::encoding::der, false,
     false, "-pubin -inform DER"},
    {"ec_pubout_compressed", "P ec -in plain -pubout -conv_form compressed -out key",
     kf::encoding::pem, false, false, "-pubin"},
    {"ec_pubout_compressed_der",
     "P ec -in plain -pubout -conv_form compressed -outform DER -out key", kf::encoding::der, false,
     false, "-pubin -inform DER"},
    {"ec_pubout_explicit", "P ec -in plain -pubout -param_enc explicit -out key", kf::encoding::pem,
     false, false, "-pubin"},
    {"pkey_aes256", "P pkey -in plain -aes256 -passout file:pass -out key", kf::encoding::pem, true,
     true, "-passin file:pass"},
    {"genpkey_aes256",
     "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:%c -aes256 -pass file:pass -out key",
     kf::encoding::pem, true, true, "-passin file:pass"},
    {"ec_aes256_legacy", "P ec -in plain -aes256 -passout file:pass -out key", kf::encoding::pem,
     true, true, "-passin file:pass"},
    {"ec_des3_legacy", "P ec -in plain -des3 -passout file:pass -out key", kf::encoding::pem, true,
     true, "-passin file:pass"},
    {"pkcs8_pbkdf2_der",
     "P pkcs8 -topk8 -in plain -v2 aes-256-cbc -outform DER -passout file:pass -out key",
     kf::encoding::der, true, true, "-inform DER -passin file:pass"},
    {"pkcs8_scrypt",
     "P pkcs8 -topk8 -in plain -scrypt -scrypt_N 8192 -scrypt_r 8 -scrypt_p 1 -passout file:pass "
     "-out key",
     kf::encoding::pem, true, true, "-passin file:pass"},
    {"pkcs8_pkcs12_3des", "P pkcs8 -topk8 -in plain -v1 PBE-SHA1-3DES -passout file:pass -out key",
     kf::encoding::pem, true, true, "-passin file:pass"},
};

std::string command_for(const made_by& m, kf::curve c) {
  std::string command = m.command;
  if (command.compare(0, 2, "P ") == 0) command = command.substr(2);
  for (size_t at; (at = command.find("%c")) != std::string::npos;)
    command.replace(at, 2, group_of(c));
  return command;
}

class reads_what_openssl_writes
    : public openssl_test,
      public ::testing::WithParamInterface<std::tuple<made_by, kf::curve>> {};

TEST_P(reads_what_openssl_writes, with_the_numbers_openssl_prints) {
  const auto& [maker, c] = GetParam();
  put("pass", std::string("correct horse battery staple\n"));
  const vorn::secret<32> secret = random_secret();
  const kf::point_bytes point = point_of(c, secret);
  put("plain", pem("EC PRIVATE KEY", sec1_der(c, bytes_of(secret), bytes_of(point))));
  openssl(command_for(maker, c));
  const bytes file = this->file("key");
  // openssl's own keys are random: the file, a test key, says what failed.
  SCOPED_TRACE("the file: " + hex(file));
  int asked = 0;
  const kf::key k = kf::read(span_of(file), [&] {
    ++asked;
    return passphrase("correct horse battery staple");
  });
  EXPECT_EQ(k.which, c);
  EXPECT_EQ(k.read_as, maker.read_as);
  EXPECT_EQ(k.has_private, maker.has_private);
  EXPECT_EQ(k.encrypted, maker.encrypted);
  EXPECT_EQ(asked, maker.encrypted ? 1 : 0) << "the passphrase is asked once, and only when needed";
  // The forms tried and dropped on the way leave nothing in the thread's OpenSSL error queue,
  // where a caller's next OpenSSL call would find them.
  EXPECT_EQ(ERR_peek_error(), 0u) << "after read";
  EXPECT_EQ(kf::detect_encoding(span_of(file)), maker.read_as);
  EXPECT_EQ(kf::is_encrypted(span_of(file)), maker.encrypted);
  EXPECT_EQ(ERR_peek_error(), 0u) << "after is_encrypted";
  EXPECT_EQ(numbers_in(k), numbers_of("key", maker.options));
  if (std::string(maker.command).compare(0, 2, "P ") == 0) {
    EXPECT_EQ(k.point, point);
    if (maker.has_private) {
      EXPECT_TRUE(k.secret == secret);
    }
  }
  if (!maker.has_private) {
    EXPECT_TRUE(k.secret.is_zero());
  }
}

INSTANTIATE_TEST_SUITE_P(openssl, reads_what_openssl_writes,
                         ::testing::Combine(::testing::ValuesIn(makers),
                                            ::testing::ValuesIn(both_curves)),
                         name_and_curve);

// The passphrase source: never asked for a plain file, and what it throws passes through
// read() unchanged, from before any OpenSSL call that could hold it.
class passphrase_source_test : public openssl_test {};

struct source_failure {};

TEST_F(passphrase_source_test, is_asked_only_for_encrypted_files_and_may_throw) {
  put("pass", std::string("pw1234\n"));
  openssl("ecparam -name secp256k1 -genkey -noout -out plain");
  openssl("pkey -in plain -aes256 -passout file:pass -out pkcs8");
  openssl("ec -in plain -aes256 -passout file:pass -out legacy");
  int asked = 0;
  (void)kf::read(span_of(file("plain")), [&]() -> vorn::secret_buffer {
    ++asked;
    throw source_failure{};
  });
  EXPECT_EQ(asked, 0);
  for (const char* name : {"pkcs8", "legacy"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW((void)kf::read(span_of(file(name)),
                                []() -> vorn::secret_buffer { throw source_failure{}; }),
                 source_failure);
    // The thread's OpenSSL error queue is left empty by the failed read.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_TRUE(kf::read(span_of(file(name)), source("pw1234")).has_private);
  }
}

TEST(key_files_detection, tells_pem_from_der_by_a_begin_line) {
  const struct {
    std::string text;
    kf::encoding as;
  } cases[] = {
      {"-----BEGIN PUBLIC KEY-----\n", kf::encoding::pem},
      {"explanatory text\n-----BEGIN PRIVATE KEY-----\n", kf::encoding::pem},
      {"text -----BEGIN PRIVATE KEY-----\n", kf::encoding::der},
      {"\x30\x03\x02\x01\x00", kf::encoding::der},
      {"", kf::encoding::der},
  };
  for (const auto& c : cases) EXPECT_EQ(kf::detect_encoding(span_of(c.text)), c.as) << c.text;
  EXPECT_FALSE(kf::is_encrypted(span_of(std::string("not a key"))));
  EXPECT_FALSE(kf::is_encrypted(span_of(std::string())));
  EXPECT_THROW((void)kf::is_encrypted(span_of(bytes(kf::max_file_size + 1, 0x30))),
               kf::key_file_exception);
}

}  // namespace
}  // namespace key_files_test
