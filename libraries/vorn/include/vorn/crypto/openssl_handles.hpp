#pragma once
// Scope-bound owners of OpenSSL objects: each releases its handle with the matching free
// function when it goes out of scope, and converts to the raw handle for OpenSSL calls.
// A wrapper is never copied or assigned; a null handle is accepted and released as nothing.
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

  T* obj;
};

/// A curve group, released with EC_GROUP_free.
class ec_group : public ssl_wrapper<EC_GROUP> {
 public:
  ec_group(EC_GROUP* group) : ssl_wrapper(group) {}
  ~ec_group() { if (obj) EC_GROUP_free(obj); }
};

/// A curve point, released with EC_POINT_free.
class ec_point : public ssl_wrapper<EC_POINT> {
 public:
  ec_point(EC_POINT* point) : ssl_wrapper(point) {}
  ~ec_point() { if (obj) EC_POINT_free(obj); }
};

/// An ECDSA signature, released with ECDSA_SIG_free together with the r and s it holds.
class ecdsa_sig : public ssl_wrapper<ECDSA_SIG> {
 public:
  ecdsa_sig(ECDSA_SIG* sig) : ssl_wrapper(sig) {}
  ~ecdsa_sig() { if (obj) ECDSA_SIG_free(obj); }
};

/// A big-number scratch context, released with BN_CTX_free.
class bn_ctx : public ssl_wrapper<BN_CTX> {
 public:
  bn_ctx(BN_CTX* ctx) : ssl_wrapper(ctx) {}
  ~bn_ctx() { if (obj) BN_CTX_free(obj); }
};

/// A fresh zero big number from BN_new, released with BN_free.
class ssl_bignum : public ssl_wrapper<BIGNUM> {
 public:
  ssl_bignum() : ssl_wrapper(BN_new()) {}
  ~ssl_bignum() { BN_free(obj); }
};

}  // namespace vorn
