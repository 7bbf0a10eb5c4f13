#pragma once
// The process-wide curve-library context that every K1 operation uses.
#include <secp256k1_legacy/secp256k1.hpp>

namespace vorn::ecc::detail {

/// The shared context, made on first use with the verify, sign, commitment and range-proof
/// capabilities (flags 0x183) and never destroyed.
const secp256k1_legacy::secp256k1_context_t* _get_context();

/// Makes sure, once per process, that the context exists and OpenSSL is initialised.
void _init_lib();

}  // namespace vorn::ecc::detail

// The key implementations, shared by the K1 sources. Every constructor makes sure the
// library is initialised, so that any key in existence implies a context.
#include <vorn/crypto/k1.hpp>

namespace vorn::ecc::detail {

class private_key_impl {
 public:
  private_key_impl() { _init_lib(); }
  private_key_impl(const private_key_impl& o) : _key(o._key) { _init_lib(); }
  private_key_impl& operator=(const private_key_impl& o) = default;

  vorn::sha256 _key;
};

class public_key_impl {
 public:
  public_key_impl() { _init_lib(); }
  public_key_impl(const public_key_impl& o) : _key(o._key) { _init_lib(); }
  public_key_impl& operator=(const public_key_impl& o) = default;

  public_key_data _key;
};

}  // namespace vorn::ecc::detail
