// Writing key files: a key checked, built as an OpenSSL key and encoded by OpenSSL's
// encoders; an encrypted one is then wrapped in encrypted PKCS#8.
#include <string>

#include <openssl/pem.h>

#include "key_file_checks.hpp"
#include "key_file_encryption.hpp"

namespace vorn::crypto::key_files {

namespace {

using namespace detail;

// Encodes `key` into `out` as `structure_name` in `as`.
void encode(EVP_PKEY* key, int selection, encoding as, const char* structure_name, BIO* out) {
  // The selection, output type and structure name together decide which encoders OpenSSL puts in
  // the context.
  vorn::ossl_encoder_ctx ctx(OSSL_ENCODER_CTX_new_for_pkey(
      key, selection, as == encoding::pem ? "PEM" : "DER", structure_name, nullptr));
  // A context can be made even when no encoder fits the request, so the count is checked as well
  // as the pointer.
  if (!ctx || OSSL_ENCODER_CTX_get_num_encoders(ctx) == 0 || OSSL_ENCODER_to_bio(ctx, out) != 1)
    openssl_failed("encode the key");
}

// What `out`, a memory stream, holds.
std::span<const unsigned char> contents(BIO* out) {
  char* data = nullptr;
  // The span returned points into the stream's own buffer: it holds only while `out` lives and is
  // not written to.
  const long length = BIO_get_mem_data(out, &data);
  if (length < 0) openssl_failed("read from memory");
  return {reinterpret_cast<const unsigned char*>(data), size_t(length)};
}

// For the unencrypted private key: the buffer comes from OpenSSL's secure heap where that is set
// up.
vorn::bio secure_memory() {
  BIO* out = BIO_new(BIO_s_secmem());
  if (!out) openssl_failed("make a memory stream");
  return vorn::bio(out);
}

void check_point(curve which, const point_bytes& point) {
  if (point[0] != POINT_CONVERSION_UNCOMPRESSED)
    VORN_KEY_FILE_REFUSE(invalid_key, "the public point is not in the uncompressed form");
  (void)checked_point(which, point.data, point.size());
}

// `info` encrypted under `passphrase`, as encrypted PKCS#8 in `as`.
vorn::secret_buffer encrypted(PKCS8_PRIV_KEY_INFO* info, const vorn::secret_buffer& passphrase,
                              encoding as) {
  // Only the encrypted form reaches `out`, so an ordinary memory stream will do here.
  vorn::x509_sig sig = encrypt(info, passphrase);
  vorn::bio out(BIO_new(BIO_s_mem()));
  if (!out || (as == encoding::pem ? PEM_write_bio_PKCS8(out, sig) : i2d_PKCS8_bio(out, sig)) != 1)
    openssl_failed("encode the encrypted key");
  const auto bytes = contents(out);
  return vorn::secret_buffer::from_bytes(bytes.data(), bytes.size());
}

}  // namespace

// A null `passphrase` asks for an unencrypted key, while an empty one is refused. Both paths
// encode into the secure stream; the encrypted one reads that encoding back as PKCS#8 and wraps
// it.
vorn::secret_buffer write_private(curve which, const vorn::secret<32>& secret,
                                  const point_bytes& point, encoding as, private_format format,
                                  const vorn::secret_buffer* passphrase) {
  error_queue_cleared cleared;
  if (passphrase && format == private_format::sec1)
    VORN_KEY_FILE_REFUSE(unsupported_encryption,
                         "SEC1 is not written encrypted; an encrypted key is written as PKCS#8");
  if (passphrase && passphrase->empty())
    VORN_KEY_FILE_REFUSE(needs_passphrase, "an empty passphrase, which would encrypt nothing");
  check_secret(which, secret);
  check_point(which, point);
  vorn::evp_pkey key = make_key(which, &secret, point);
  // The secret and the point were checked separately above, and each can be valid without
  // belonging to the other.
  check_pair(key);
  vorn::bio out = secure_memory();
  if (!passphrase) {
    // For an EC key, "type-specific" is OpenSSL's name for the SEC1 structure.
    encode(key, EVP_PKEY_KEYPAIR, as,
           format == private_format::pkcs8 ? "PrivateKeyInfo" : "type-specific", out);
    const auto bytes = contents(out);
    return vorn::secret_buffer::from_bytes(bytes.data(), bytes.size());
  }
  // DER whatever `as` says, since this encoding is only parsed again below; `as` applies to the
  // encrypted result.
  encode(key, EVP_PKEY_KEYPAIR, encoding::der, "PrivateKeyInfo", out);
  const auto der = contents(out);
  // d2i advances the pointer it is given, hence a separate variable.
  const unsigned char* p = der.data();
  vorn::pkcs8_priv_key_info info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(der.size())));
  if (!info) openssl_failed("read back the key");
  return encrypted(info, *passphrase, as);
}

std::string write_public(curve which, const point_bytes& point, encoding as) {
  error_queue_cleared cleared;
  check_point(which, point);
  vorn::evp_pkey key = make_key(which, nullptr, point);
  vorn::bio out(BIO_new(BIO_s_mem()));
  if (!out) openssl_failed("make a memory stream");
  encode(key, EVP_PKEY_PUBLIC_KEY, as, "SubjectPublicKeyInfo", out);
  const auto bytes = contents(out);
  // DER may contain zero bytes, so the length is passed explicitly.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace vorn::crypto::key_files
