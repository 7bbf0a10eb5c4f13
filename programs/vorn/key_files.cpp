#include "key_files.hpp"

#include <cstring>
#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace vorn_cli::key_files {

namespace {

struct pkey_free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct pkey_ctx_free {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct bn_clear_free {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
using bn_ptr = std::unique_ptr<BIGNUM, bn_clear_free>;

[[noreturn]] void internal(const char* what) {
  ERR_clear_error();
  throw std::runtime_error(std::string("OpenSSL could not ") + what);
}

// The EC key of `group` with the public point `pub65` and, when `secret` is given, its
// private scalar, which lives in secure memory and is cleared when freed.
pkey_ptr make_pkey(const char* group, const secret32* secret, const std::string& pub65) {
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                      &OSSL_PARAM_BLD_free);
  bn_ptr priv;
  if (secret) {
    priv.reset(BN_secure_new());
    if (!priv || !BN_bin2bn(secret->data(), 32, priv.get())) internal("hold the key");
  }
  if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, pub65.data(),
                                        pub65.size()) ||
      (priv && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get())))
    internal("hold the key");
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld.get());
  if (!params) internal("hold the key");
  std::unique_ptr<EVP_PKEY_CTX, pkey_ctx_free> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                  EVP_PKEY_fromdata(ctx.get(), &key,
                                    secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) == 1;
  // The secure block that holds the scalar is cleared when freed.
  OSSL_PARAM_free(params);
  if (!ok) internal("hold the key");
  return pkey_ptr(key);
}

std::string encode(EVP_PKEY* key, int selection, form f, const char* structure) {
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> ctx(
      OSSL_ENCODER_CTX_new_for_pkey(key, selection, f == form::pem ? "PEM" : "DER", structure,
                                    nullptr),
      &OSSL_ENCODER_CTX_free);
  unsigned char* data = nullptr;
  size_t length = 0;
  if (!ctx || OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) == 0 ||
      OSSL_ENCODER_to_data(ctx.get(), &data, &length) != 1)
    internal("encode the key");
  std::string out(reinterpret_cast<const char*>(data), length);
  OPENSSL_clear_free(data, length);
  return out;
}

}  // namespace

form parse_form(const std::string& input, const std::string& text) {
  if (text == "pem") return form::pem;
  if (text == "der") return form::der;
  throw input_error(input, "must be pem or der");
}

std::string encode_private(const char* group, const secret32& secret, const std::string& pub65,
                           form f, bool sec1) {
  pkey_ptr key = make_pkey(group, &secret, pub65);
  return encode(key.get(), EVP_PKEY_KEYPAIR, f, sec1 ? "type-specific" : "PrivateKeyInfo");
}

std::string encode_public(const char* group, const std::string& pub65, form f) {
  pkey_ptr key = make_pkey(group, nullptr, pub65);
  return encode(key.get(), EVP_PKEY_PUBLIC_KEY, f, "SubjectPublicKeyInfo");
}

namespace {

// Refuses every passphrase request, so that OpenSSL never prompts on the terminal.
int no_passphrase(char*, size_t, size_t*, const OSSL_PARAM[], void*) { return 0; }

}  // namespace

decoded decode(const std::string& input, const std::string& data, form f) {
  const char* what = f == form::pem ? "PEM" : "DER";
  if (f == form::pem && (data.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos ||
                         data.find("Proc-Type: 4,ENCRYPTED") != std::string::npos))
    throw input_error(input,
                      "an encrypted key, which vorn does not take; decrypt it first (openssl "
                      "pkey -in FILE -out PLAIN, with PLAIN kept at mode 600)");
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> ctx(
      OSSL_DECODER_CTX_new_for_pkey(&raw, what, nullptr, "EC", 0, nullptr, nullptr),
      &OSSL_DECODER_CTX_free);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t left = data.size();
  if (!ctx || OSSL_DECODER_CTX_set_passphrase_cb(ctx.get(), no_passphrase, nullptr) != 1 ||
      OSSL_DECODER_from_data(ctx.get(), &p, &left) != 1 || !raw) {
    ERR_clear_error();
    throw input_error(input, std::string("holds no EC key in ") + what +
                                 " (a private key in PKCS#8 or SEC1, or a public key in "
                                 "SubjectPublicKeyInfo)");
  }
  pkey_ptr key(raw);
  decoded d;
  char group[64] = {};
  size_t group_length = 0;
  if (EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                     &group_length) != 1) {
    ERR_clear_error();
    throw input_error(input, "the key names no curve (explicit curve parameters are not taken)");
  }
  d.group.assign(group, group_length);
  if (d.group != "secp256k1" && d.group != "prime256v1")
    throw input_error(input, "a key of curve " + d.group +
                                 "; vorn takes secp256k1 (K1) and prime256v1 (R1) keys");
  unsigned char point[133];
  size_t point_length = 0;
  if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &point_length) != 1)
    internal("read the public key");
  d.pub.assign(reinterpret_cast<const char*>(point), point_length);
  BIGNUM* priv_raw = nullptr;
  if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &priv_raw) == 1) {
    bn_ptr priv(priv_raw);
    if (BN_num_bytes(priv.get()) > 32 || BN_bn2binpad(priv.get(), d.secret.data(), 32) != 32)
      throw input_error(input, "the private key is larger than 32 bytes");
    d.has_private = true;
  }
  ERR_clear_error();
  return d;
}

}  // namespace vorn_cli::key_files
