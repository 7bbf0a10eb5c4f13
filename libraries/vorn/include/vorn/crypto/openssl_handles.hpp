#pragma once
// Scope-bound owners of OpenSSL objects: each releases its handle with the matching free
// function when it goes out of scope, and converts to the raw handle for OpenSSL calls.
// A wrapper is never copied or assigned; a null handle is accepted and released as nothing.
// Ownership leaves a wrapper only through release().
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>

namespace vorn {

template <typename T>
class ssl_wrapper {
 public:
  explicit ssl_wrapper(T* obj) : obj(obj) {}
  ssl_wrapper(const ssl_wrapper&) = delete;
  ssl_wrapper& operator=(const ssl_wrapper&) = delete;

  operator T*() { return obj; }
  operator const T*() const { return obj; }

  /// The handle, which the caller now owns; the wrapper is left holding null.
  T* release() {
    T* owned = obj;
    obj = nullptr;
    return owned;
  }

  T* obj;
};

/// A curve group, released with EC_GROUP_free.
class ec_group : public ssl_wrapper<EC_GROUP> {
 public:
  ec_group(EC_GROUP* group) : ssl_wrapper(group) {}
  ~ec_group() {
    if (obj) EC_GROUP_free(obj);
  }
};

/// A curve point, released with EC_POINT_free.
class ec_point : public ssl_wrapper<EC_POINT> {
 public:
  ec_point(EC_POINT* point) : ssl_wrapper(point) {}
  ~ec_point() {
    if (obj) EC_POINT_free(obj);
  }
};

/// An ECDSA signature, released with ECDSA_SIG_free together with the r and s it holds.
class ecdsa_sig : public ssl_wrapper<ECDSA_SIG> {
 public:
  ecdsa_sig(ECDSA_SIG* sig) : ssl_wrapper(sig) {}
  ~ecdsa_sig() {
    if (obj) ECDSA_SIG_free(obj);
  }
};

/// A big-number scratch context, released with BN_CTX_free. A context that computes with a
/// secret is made with BN_CTX_secure_new, whose numbers are wiped when it is freed.
class bn_ctx : public ssl_wrapper<BN_CTX> {
 public:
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
  ssl_bignum() : ssl_wrapper(BN_new()) {}
  explicit ssl_bignum(BIGNUM* owned) : ssl_wrapper(owned) {}
  ~ssl_bignum() { BN_clear_free(obj); }
};

#if defined(OPENSSL_SUPPRESS_DEPRECATED) && !defined(OPENSSL_NO_DEPRECATED_3_0)
/// An EC_KEY, released with EC_KEY_free. OpenSSL 3 deprecates EC_KEY, so this handle exists
/// only for code built on that interface (compiled with OPENSSL_SUPPRESS_DEPRECATED).
class ec_key : public ssl_wrapper<EC_KEY> {
 public:
  ec_key(EC_KEY* key) : ssl_wrapper(key) {}
  ~ec_key() {
    if (obj) EC_KEY_free(obj);
  }
};
#endif

}  // namespace vorn
