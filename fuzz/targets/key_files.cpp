// Key files: the input is the file, read with a fixed passphrase source.
//
// Every read either throws key_file_exception, whose words do not hold the passphrase, or
// gives a key that OpenSSL itself confirms (secret in
// [1, n) and point = secret·G, or a point on the curve) and that is written in every plain
// layout and read back to the same key. The passphrase is asked at most once, and exactly
// when the key read was encrypted.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/openssl_handles.hpp>

#include "fuzz.hpp"

namespace {

namespace kf = vorn::crypto::key_files;

const std::string passphrase = "vorn fuzz passphrase";

int nid_of(kf::curve c) { return c == kf::curve::k1 ? NID_secp256k1 : NID_X9_62_prime256v1; }

// OpenSSL's own view of the key: the point is on the curve, and with a secret it is in
// [1, n) and the point is secret·G.
void confirm_with_openssl(const kf::key& k) {
  vorn::ec_group group(EC_GROUP_new_by_curve_name(nid_of(k.which)));
  vorn::ec_point point(EC_POINT_new(group));
  FUZZ_CHECK(EC_POINT_oct2point(group, point, k.point.data, 65, nullptr) == 1,
             "a point that is not on the curve: " + fuzz::hex(k.point.data, 65));
  FUZZ_CHECK(k.point[0] == 0x04);
  if (!k.has_private) {
    FUZZ_CHECK(k.secret.is_zero(), "a public key with a secret");
    return;
  }
  vorn::ssl_bignum d(BN_bin2bn(k.secret.data(), 32, nullptr));
  FUZZ_CHECK(!BN_is_zero(d) && BN_cmp(d, EC_GROUP_get0_order(group)) < 0, "a secret out of range");
  vorn::ec_point expected(EC_POINT_new(group));
  FUZZ_CHECK(EC_POINT_mul(group, expected, d, nullptr, nullptr, nullptr) == 1);
  FUZZ_CHECK(EC_POINT_cmp(group, point, expected, nullptr) == 0, "a point that is not secret·G");
}

void check_read_back(const kf::key& k) {
  const kf::encoding encodings[] = {kf::encoding::pem, kf::encoding::der};
  for (kf::encoding as : encodings) {
    if (k.has_private) {
      for (kf::private_format f : {kf::private_format::pkcs8, kf::private_format::sec1}) {
        const vorn::secret_buffer file = kf::write_private(k.which, k.secret, k.point, as, f);
        const kf::key back = kf::read({file.data(), file.size()});
        FUZZ_CHECK(back.which == k.which && back.has_private && back.secret == k.secret &&
                       back.point == k.point && back.read_as == as && !back.encrypted,
                   "a private key written does not read back");
      }
    } else {
      const std::string file = kf::write_public(k.which, k.point, as);
      const kf::key back =
          kf::read({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
      FUZZ_CHECK(back.which == k.which && !back.has_private && back.point == k.point &&
                     back.read_as == as,
                 "a public key written does not read back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const unsigned char> file(data, size);
  int asked = 0;
  const kf::passphrase_source source = [&] {
    ++asked;
    return vorn::secret_buffer::from_bytes(passphrase.data(), passphrase.size());
  };
  try {
    const kf::key k = kf::read(file, source);
    FUZZ_CHECK(size <= kf::max_file_size);
    FUZZ_CHECK(asked == (k.encrypted ? 1 : 0), "the passphrase asked " + std::to_string(asked) +
                                                   " times for a key encrypted: " +
                                                   std::to_string(k.encrypted));
    FUZZ_CHECK(k.read_as == kf::detect_encoding(file));
    FUZZ_CHECK(kf::is_encrypted(file) == k.encrypted);
    confirm_with_openssl(k);
    check_read_back(k);
  } catch (const kf::key_file_exception& e) {
    FUZZ_CHECK(asked <= 1, "the passphrase asked " + std::to_string(asked) + " times");
    FUZZ_CHECK(size <= kf::max_file_size || e.problem() == kf::key_file_problem::too_large);
    const std::string words = fuzz::first_format(e);
    FUZZ_CHECK(!words.empty(), fuzz::describe(e));
    FUZZ_CHECK(words.find(passphrase) == std::string::npos, "the passphrase in: " + words);
    FUZZ_CHECK(std::strcmp(kf::problem_name(e.problem()), "unknown") != 0);
  }
  FUZZ_CHECK(ERR_peek_error() == 0, "OpenSSL's error queue is left holding an error");
  return 0;
}
