#pragma once
// The R1 key implementations and the functions internal to the module, shared by its
// sources and by the tests that check them directly.
#include <cstddef>
#include <new>
#include <string>

#include <openssl/ec.h>
#include <openssl/err.h>

#include <vorn/core/openssl.hpp>
#include <vorn/crypto/r1.hpp>

namespace vorn::crypto::r1 {

namespace detail {

/// Owns one EC_KEY, or none for the empty key. Copies own a duplicate; moving constructs a
/// copy too, so that a moved-from key stays usable, while move assignment takes the key
/// over and never throws. Each kind of key readies OpenSSL once, through a static of its own.
/// A duplicate OpenSSL cannot make throws std::bad_alloc: an empty copy of a key would pass
/// for a copy and fail far from the cause.
template <typename Kind>
class ec_key_holder {
 public:
  ec_key_holder() {
    static const int init_o = vorn::init_openssl();
    (void)init_o;
  }
  ec_key_holder(const ec_key_holder& o) : _key(duplicate(o._key)) {}
  ec_key_holder(ec_key_holder&& o) : ec_key_holder(static_cast<const ec_key_holder&>(o)) {}
  ~ec_key_holder() { free_key(); }

  // The duplicate is made before this key is freed, so a failed copy changes nothing.
  ec_key_holder& operator=(const ec_key_holder& o) {
    if (this != &o) {
      EC_KEY* copy = duplicate(o._key);
      free_key();
      _key = copy;
    }
    return *this;
  }
  ec_key_holder& operator=(ec_key_holder&& o) noexcept {
    if (this != &o) {
      free_key();
      _key = o._key;
      o._key = nullptr;
    }
    return *this;
  }

  EC_KEY* _key = nullptr;

 private:
  static EC_KEY* duplicate(const EC_KEY* key) {
    if (!key) return nullptr;
    EC_KEY* copy = EC_KEY_dup(key);
    if (!copy) {
      ERR_clear_error();
      throw std::bad_alloc();
    }
    return copy;
  }
  void free_key() noexcept {
    if (_key) EC_KEY_free(_key);
    _key = nullptr;
  }
};

class public_key_impl : public ec_key_holder<public_key_impl> {
 public:
  /// A public key that owns a fresh P-256 key holding a copy of `point`. Throws
  /// vorn::exception "Unable to generate EC key" when OpenSSL cannot make it.
  static public_key with_point(const EC_POINT* point);
};

class private_key_impl : public ec_key_holder<private_key_impl> {};

/// A new key on P-256, or null when OpenSSL cannot make one.
EC_KEY* new_p256_key();

/// Writes the point of `key` into `out` in the given form, leaving the key's stored form
/// alone, and returns true; leaves `out` as it is and returns true for a null key or one
/// without a point. Returns false when OpenSSL cannot encode the point.
template <size_t N>
bool encode_point(const EC_KEY* key, point_conversion_form_t form, vorn::array<char, N>& out) {
  const EC_POINT* point = key ? EC_KEY_get0_public_key(key) : nullptr;
  if (!point) return true;
  return EC_POINT_point2oct(EC_KEY_get0_group(key), point, form,
                            reinterpret_cast<unsigned char*>(out.data), N, nullptr) != 0;
}

/// Marks `point` of `group`, made from a secret, as public for the constant-time check: a
/// public key. OpenSSL's points are opaque, so under the check the point is rebuilt from its
/// encoding, marked public; otherwise this is nothing.
void declassify_point(const EC_GROUP* group, EC_POINT* point);

/// Marks the r and s of a finished signature as public for the constant-time check, the same
/// way: under the check they are rebuilt from their bytes; otherwise this is nothing.
void declassify_signature(ECDSA_SIG* sig);

/// The text of the first error in this thread's OpenSSL queue; the queue is left empty.
std::string openssl_error_text();

/// The compact form of `sig`, as the exported signature_from_ecdsa, when the caller has the
/// signer's point `pub` (or null) and its compressed encoding `pub_data` (or null, to encode
/// `pub` when needed). Throws as the exported function.
compact_signature signature_from_ecdsa(const EC_KEY* key, const EC_POINT* pub,
                                       const public_key_data* pub_data, vorn::ecdsa_sig& sig,
                                       const vorn::sha256& digest);

}  // namespace detail

/// Recovers into `eckey`'s public point the key that made the ECDSA signature `ecsig` of the
/// `msglen` bytes at `msg` with recovery id `recid` (0 to 3); with `check`, first confirms
/// that n times the nonce point is the point at infinity. Returns 1 on success; 0 when this
/// signature and id give no key (an s of zero, an x beyond the field, no point for x, a key
/// at infinity); -1 when a big-number operation fails; -2 when a group or point operation
/// fails. `eckey` changes only on 1. Throws vorn::exception "null key" for a null `eckey`.
int ECDSA_SIG_recover_key_GFp(EC_KEY* eckey, ECDSA_SIG* ecsig, const unsigned char* msg, int msglen,
                              int recid, int check);

/// Sets `key`'s private number to `priv` and its public point to priv·G. Returns 1, or 0
/// when `key` is null or OpenSSL fails.
int EC_KEY_regenerate_key(EC_KEY* key, const BIGNUM* priv);

/// The key derivation of the shared secret: SHA-512 of the `inlen` bytes at `in` into `out`.
/// Returns `out` and sets `*outlen` to 64; returns null when `*outlen` is below 64, and null
/// with `*outlen` set to 0 when the hash fails.
void* ecies_key_derivation(const void* in, size_t inlen, void* out, size_t* outlen);

}  // namespace vorn::crypto::r1
