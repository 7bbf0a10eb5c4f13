#pragma once
// Scope-bound owners of OpenSSL objects: each releases its handle with the matching free
// function when it goes out of scope, and converts to the raw handle for OpenSSL calls.
// A wrapper is never copied or assigned; a null handle is accepted and released as nothing.
// Ownership leaves a wrapper only through release().
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

namespace vorn {

/// The owner of one OpenSSL handle of type `T*` (null accepted), the base of the wrappers
/// below, each of which adds the destructor that frees it.
template <typename T>
class ssl_wrapper {
 public:
  /// Takes ownership of `obj`, which may be null.
  explicit ssl_wrapper(T* obj) : obj(obj) {}
  ssl_wrapper(const ssl_wrapper&) = delete;
  ssl_wrapper& operator=(const ssl_wrapper&) = delete;

  /// The raw handle, for OpenSSL calls; the wrapper keeps ownership.
  operator T*() { return obj; }
  /// The raw handle of a const wrapper, as a pointer to const.
  operator const T*() const { return obj; }

  /// The handle, which the caller now owns; the wrapper is left holding null.
  T* release() {
    T* owned = obj;
    obj = nullptr;
    return owned;
  }

  /// The owned handle, or null.
  T* obj;
};

/// A curve group, released with EC_GROUP_free.
class ec_group : public ssl_wrapper<EC_GROUP> {
 public:
  /// Owns `group` (null accepted).
  ec_group(EC_GROUP* group) : ssl_wrapper(group) {}
  ~ec_group() {
    if (obj) EC_GROUP_free(obj);
  }
};

/// A curve point, released with EC_POINT_free.
class ec_point : public ssl_wrapper<EC_POINT> {
 public:
  /// Owns `point` (null accepted).
  ec_point(EC_POINT* point) : ssl_wrapper(point) {}
  ~ec_point() {
    if (obj) EC_POINT_free(obj);
  }
};

/// An ECDSA signature, released with ECDSA_SIG_free together with the r and s it holds.
class ecdsa_sig : public ssl_wrapper<ECDSA_SIG> {
 public:
  /// Owns `sig` (null accepted).
  ecdsa_sig(ECDSA_SIG* sig) : ssl_wrapper(sig) {}
  ~ecdsa_sig() {
    if (obj) ECDSA_SIG_free(obj);
  }
};

/// A big-number scratch context, released with BN_CTX_free. A context that computes with a
/// secret is made with BN_CTX_secure_new, whose numbers are wiped when it is freed.
class bn_ctx : public ssl_wrapper<BN_CTX> {
 public:
  /// Owns `ctx` (null accepted).
  bn_ctx(BN_CTX* ctx) : ssl_wrapper(ctx) {}
  ~bn_ctx() {
    if (obj) BN_CTX_free(obj);
  }
};

/// A big number, released with BN_clear_free, which wipes its words first: a fresh zero from
/// BN_new, or one handed over (from BN_secure_new for a secret). Wiping a public number
/// costs little, and one handle type cannot be given the wrong kind of number.
class ssl_bignum : public ssl_wrapper<BIGNUM> {
 public:
  /// Owns a fresh zero from BN_new (null when OpenSSL has no memory).
  ssl_bignum() : ssl_wrapper(BN_new()) {}
  /// Owns `owned` (null accepted).
  explicit ssl_bignum(BIGNUM* owned) : ssl_wrapper(owned) {}
  ~ssl_bignum() { BN_clear_free(obj); }
};

/// A key of any type, released with EVP_PKEY_free (which clears a private key's numbers).
class evp_pkey : public ssl_wrapper<EVP_PKEY> {
 public:
  /// Owns `key`; null by default, for a call that fills it in.
  explicit evp_pkey(EVP_PKEY* key = nullptr) : ssl_wrapper(key) {}
  ~evp_pkey() { EVP_PKEY_free(obj); }
};

/// A key operation's context, released with EVP_PKEY_CTX_free.
class evp_pkey_ctx : public ssl_wrapper<EVP_PKEY_CTX> {
 public:
  /// Owns `ctx` (null accepted).
  explicit evp_pkey_ctx(EVP_PKEY_CTX* ctx) : ssl_wrapper(ctx) {}
  ~evp_pkey_ctx() { EVP_PKEY_CTX_free(obj); }
};

/// A digest's context, released with EVP_MD_CTX_free.
class evp_md_ctx : public ssl_wrapper<EVP_MD_CTX> {
 public:
  /// Owns `ctx` (null accepted).
  explicit evp_md_ctx(EVP_MD_CTX* ctx) : ssl_wrapper(ctx) {}
  ~evp_md_ctx() { EVP_MD_CTX_free(obj); }
};

/// A fetched digest algorithm, released with EVP_MD_free.
class evp_md : public ssl_wrapper<EVP_MD> {
 public:
  /// Owns `md` (null accepted).
  explicit evp_md(EVP_MD* md) : ssl_wrapper(md) {}
  ~evp_md() { EVP_MD_free(obj); }
};

/// A builder of parameter arrays, released with OSSL_PARAM_BLD_free.
class ossl_param_bld : public ssl_wrapper<OSSL_PARAM_BLD> {
 public:
  /// Owns `bld` (null accepted).
  explicit ossl_param_bld(OSSL_PARAM_BLD* bld) : ssl_wrapper(bld) {}
  ~ossl_param_bld() { OSSL_PARAM_BLD_free(obj); }
};

/// A parameter array made by a builder, released with OSSL_PARAM_free. A builder puts the
/// values of secure big numbers (a private scalar) into secure memory, which is wiped when
/// freed.
class ossl_params : public ssl_wrapper<OSSL_PARAM> {
 public:
  /// Owns `params` (null accepted).
  explicit ossl_params(OSSL_PARAM* params) : ssl_wrapper(params) {}
  ~ossl_params() { OSSL_PARAM_free(obj); }
};

/// A key encoder's context, released with OSSL_ENCODER_CTX_free.
class ossl_encoder_ctx : public ssl_wrapper<OSSL_ENCODER_CTX> {
 public:
  /// Owns `ctx` (null accepted).
  explicit ossl_encoder_ctx(OSSL_ENCODER_CTX* ctx) : ssl_wrapper(ctx) {}
  ~ossl_encoder_ctx() { OSSL_ENCODER_CTX_free(obj); }
};

/// A key decoder's context, released with OSSL_DECODER_CTX_free.
class ossl_decoder_ctx : public ssl_wrapper<OSSL_DECODER_CTX> {
 public:
  /// Owns `ctx` (null accepted).
  explicit ossl_decoder_ctx(OSSL_DECODER_CTX* ctx) : ssl_wrapper(ctx) {}
  ~ossl_decoder_ctx() { OSSL_DECODER_CTX_free(obj); }
};

/// A fetched cipher algorithm, released with EVP_CIPHER_free.
class evp_cipher : public ssl_wrapper<EVP_CIPHER> {
 public:
  /// Takes ownership of `cipher`, which may be null.
  explicit evp_cipher(EVP_CIPHER* cipher) : ssl_wrapper(cipher) {}
  /// Releases the handle.
  ~evp_cipher() { EVP_CIPHER_free(obj); }
};

/// An I/O stream, released with BIO_free. A secure memory stream (BIO_s_secmem) wipes what
/// it held when freed; a read-only one over a caller's buffer (BIO_new_mem_buf) copies
/// nothing.
class bio : public ssl_wrapper<BIO> {
 public:
  /// Takes ownership of `b`, which may be null.
  explicit bio(BIO* b) : ssl_wrapper(b) {}
  /// Releases the handle.
  ~bio() { BIO_free(obj); }
};

/// An encrypted PKCS#8 key (EncryptedPrivateKeyInfo), released with X509_SIG_free.
class x509_sig : public ssl_wrapper<X509_SIG> {
 public:
  /// Takes ownership of `sig`, which may be null.
  explicit x509_sig(X509_SIG* sig) : ssl_wrapper(sig) {}
  /// Releases the handle.
  ~x509_sig() { X509_SIG_free(obj); }
};

/// A PKCS#8 PrivateKeyInfo, released with PKCS8_PRIV_KEY_INFO_free, which wipes the key's
/// bytes first.
class pkcs8_priv_key_info : public ssl_wrapper<PKCS8_PRIV_KEY_INFO> {
 public:
  /// Takes ownership of `info`, which may be null.
  explicit pkcs8_priv_key_info(PKCS8_PRIV_KEY_INFO* info) : ssl_wrapper(info) {}
  /// Releases the handle.
  ~pkcs8_priv_key_info() { PKCS8_PRIV_KEY_INFO_free(obj); }
};

/// A SubjectPublicKeyInfo, released with X509_PUBKEY_free.
class x509_pubkey : public ssl_wrapper<X509_PUBKEY> {
 public:
  /// Takes ownership of `key`, which may be null.
  explicit x509_pubkey(X509_PUBKEY* key) : ssl_wrapper(key) {}
  /// Releases the handle.
  ~x509_pubkey() { X509_PUBKEY_free(obj); }
};

/// An AlgorithmIdentifier, released with X509_ALGOR_free.
class x509_algor : public ssl_wrapper<X509_ALGOR> {
 public:
  /// Takes ownership of `algor`, which may be null.
  explicit x509_algor(X509_ALGOR* algor) : ssl_wrapper(algor) {}
  /// Releases the handle.
  ~x509_algor() { X509_ALGOR_free(obj); }
};

/// The parameters of a PKCS#5 v1 or PKCS#12 password-based cipher (salt, iterations),
/// released with PBEPARAM_free.
class pbe_param : public ssl_wrapper<PBEPARAM> {
 public:
  /// Takes ownership of `param`, which may be null.
  explicit pbe_param(PBEPARAM* param) : ssl_wrapper(param) {}
  /// Releases the handle.
  ~pbe_param() { PBEPARAM_free(obj); }
};

/// The parameters of PBES2 (key derivation and cipher), released with PBE2PARAM_free.
class pbe2_param : public ssl_wrapper<PBE2PARAM> {
 public:
  /// Takes ownership of `param`, which may be null.
  explicit pbe2_param(PBE2PARAM* param) : ssl_wrapper(param) {}
  /// Releases the handle.
  ~pbe2_param() { PBE2PARAM_free(obj); }
};

/// The parameters of PBKDF2 (salt, iterations, PRF), released with PBKDF2PARAM_free.
class pbkdf2_param : public ssl_wrapper<PBKDF2PARAM> {
 public:
  /// Takes ownership of `param`, which may be null.
  explicit pbkdf2_param(PBKDF2PARAM* param) : ssl_wrapper(param) {}
  /// Releases the handle.
  ~pbkdf2_param() { PBKDF2PARAM_free(obj); }
};

/// The parameters of scrypt (salt, N, r, p), released with SCRYPT_PARAMS_free.
class scrypt_params : public ssl_wrapper<SCRYPT_PARAMS> {
 public:
  /// Takes ownership of `params`, which may be null.
  explicit scrypt_params(SCRYPT_PARAMS* params) : ssl_wrapper(params) {}
  /// Releases the handle.
  ~scrypt_params() { SCRYPT_PARAMS_free(obj); }
};

#if defined(OPENSSL_SUPPRESS_DEPRECATED) && !defined(OPENSSL_NO_DEPRECATED_3_0)
/// An EC_KEY, released with EC_KEY_free. OpenSSL 3 deprecates EC_KEY, so this handle exists
/// only for code built on that interface (compiled with OPENSSL_SUPPRESS_DEPRECATED).
class ec_key : public ssl_wrapper<EC_KEY> {
 public:
  /// Owns `key` (null accepted).
  ec_key(EC_KEY* key) : ssl_wrapper(key) {}
  ~ec_key() {
    if (obj) EC_KEY_free(obj);
  }
};
#endif

}  // namespace vorn
