#pragma once
// Scope-bound owners of OpenSSL objects: each releases its handle with the matching free
// function when it goes out of scope, and converts to the raw handle for OpenSSL calls.
// A wrapper is never copied or assigned; a null handle is accepted and released as nothing.
// Ownership leaves a wrapper only through release().
#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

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
