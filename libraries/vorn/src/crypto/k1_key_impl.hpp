#pragma once
// The K1 key implementations, shared by the K1 sources. Every constructor makes sure the
// library is initialised, so that any key in existence implies a context.
#include <vorn/core/hash.hpp>
#include <vorn/crypto/k1.hpp>

namespace vorn::ecc::detail {

/// Makes sure, once per process, that the curve-library context exists and OpenSSL is
/// initialised.
void _init_lib();

class private_key_impl {
 public:
  private_key_impl();
  private_key_impl(const private_key_impl& o);
  private_key_impl& operator=(const private_key_impl& o) = default;

  vorn::sha256 _key;
};

class public_key_impl {
 public:
  public_key_impl();
  public_key_impl(const public_key_impl& o);
  public_key_impl& operator=(const public_key_impl& o) = default;

  public_key_data _key;
};

}  // namespace vorn::ecc::detail
