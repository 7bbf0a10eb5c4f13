#pragma once
// The older libsecp256k1 API that the K1 code is written against: public keys pass as
// serialized bytes with a length, and failures return 0. This layer implements it on the
// current libsecp256k1; its names live in their own namespace so that they never clash with
// the current library's C symbols of the same names.
#include <cstddef>

namespace secp256k1_legacy {

///@{
/// Capability flags of a context, as the older API numbers them.
constexpr unsigned int context_flag_verify = 1u << 0;
constexpr unsigned int context_flag_sign = 1u << 1;
constexpr unsigned int context_flag_commit = 1u << 7;
constexpr unsigned int context_flag_rangeproof = 1u << 8;
///@}

struct secp256k1_context_struct;
/// A context: the capabilities asked for and the current library's own context.
using secp256k1_context_t = secp256k1_context_struct;

/// A new context with the capabilities in `flags`, randomized once against side channels
/// (which changes no result). Returns null when memory or randomness is lacking.
[[nodiscard]] secp256k1_context_t* secp256k1_context_create(unsigned int flags);
/// Releases a context made by secp256k1_context_create; null is accepted.
void secp256k1_context_destroy(secp256k1_context_t* ctx);

/// A nonce generator, older signature: writes a 32-byte nonce for signing `msg32` with
/// `key32` and returns 1, or returns 0 to make the signing fail. `attempt` is 0 for the first
/// nonce of a signing and rises by one each time the signer needs another; `data` is the
/// extra data given to the signing call.
using secp256k1_nonce_function_t = int (*)(unsigned char* nonce32, const unsigned char* msg32,
                                           const unsigned char* key32, unsigned int attempt,
                                           const void* data);

/// RFC 6979 with HMAC-SHA256: the nonce of `attempt` k is the k-th further output of the
/// generator seeded with the key and the message (reduced modulo the order), and with the 32
/// bytes at `data` as additional data when `data` is not null. Depends only on its inputs.
/// Returns 1.
int secp256k1_nonce_function_rfc6979(unsigned char* nonce32, const unsigned char* msg32,
                                     const unsigned char* key32, unsigned int attempt,
                                     const void* data);
/// The nonce function that signing uses when it is given none: RFC 6979.
extern const secp256k1_nonce_function_t secp256k1_nonce_function_default;

/// The RFC 6979 generator of secp256k1_nonce_function_rfc6979 without extra data, kept from
/// one nonce to the next: a signer that asks for rising attempts pays for the steps between
/// them only, not for the generator's start again each time. Its state is secret and is wiped
/// when the object goes. For one signing: one key and one message.
class rfc6979_nonces {
 public:
  /// A generator not yet seeded: the first call of generate() seeds it. Never throws.
  rfc6979_nonces() noexcept;
  /// Not copyable: a copy would be one more secret state to wipe.
  rfc6979_nonces(const rfc6979_nonces&) = delete;
  /// Not copyable: a copy would be one more secret state to wipe.
  rfc6979_nonces& operator=(const rfc6979_nonces&) = delete;
  /// Wipes the state.
  ~rfc6979_nonces();

  /// Writes the nonce of `attempt` for `key32` and `msg32`, the same 32 bytes that
  /// secp256k1_nonce_function_rfc6979 writes for them with no extra data, and returns 1. The
  /// first call seeds the generator with `key32` and `msg32`; each later call must pass the
  /// same message and a higher attempt, and the same key, which is not checked. Returns 0,
  /// with `nonce32` unchanged, for a null pointer, another message, an attempt not above the
  /// last one, or when hashing fails.
  [[nodiscard]] int generate(unsigned char* nonce32, const unsigned char* msg32,
                             const unsigned char* key32, unsigned int attempt) noexcept;

 private:
  alignas(16) unsigned char _state[384];
};

// Every call below returns 1 on success and 0 on any failure, including null or
// out-of-range arguments; on failure its outputs are unspecified. Public keys are SEC 1
// points: 33 bytes compressed (0x02/0x03, X) or 65 bytes uncompressed (0x04, X, Y).

/// Computes the public key of the 32-byte secret `seckey` into `pubkey` (33 bytes when
/// `compressed` is nonzero, else 65) and sets `*pubkeylen` to the length written.
/// Fails for a secret that is zero or not below the group order.
[[nodiscard]] int secp256k1_ec_pubkey_create(const secp256k1_context_t* ctx, unsigned char* pubkey,
                                             int* pubkeylen, const unsigned char* seckey,
                                             int compressed);

/// Signs the 32-byte digest `msg32` with `seckey` into the 64 bytes r || s (big-endian, s in
/// the lower half of the order) at `sig64`, and writes the recovery id (0 to 3) to `*recid`.
/// Nonces come from `noncefp` (the default when null) with `ndata` as its extra data; a
/// nonce that is zero or not below the order is skipped by asking for the next attempt.
/// Fails for an invalid secret or when `noncefp` returns 0.
[[nodiscard]] int secp256k1_ecdsa_sign_compact(const secp256k1_context_t* ctx,
                                               const unsigned char* msg32, unsigned char* sig64,
                                               const unsigned char* seckey,
                                               secp256k1_nonce_function_t noncefp,
                                               const void* ndata, int* recid);

/// Recovers the public key that signed `msg32` with the 64 bytes r || s at `sig64` and the
/// recovery id `recid` (0 to 3), writing it to `pubkey` (33 bytes when `compressed` is
/// nonzero, else 65) and its length to `*pubkeylen`. Fails when r or s is zero or not below
/// the order, or when no key matches.
[[nodiscard]] int secp256k1_ecdsa_recover_compact(const secp256k1_context_t* ctx,
                                                  const unsigned char* msg32,
                                                  const unsigned char* sig64, unsigned char* pubkey,
                                                  int* pubkeylen, int compressed, int recid);

/// Rewrites the public key of `*pubkeylen` bytes at `pubkey` in place as 65 uncompressed
/// bytes (the buffer must hold 65) and sets `*pubkeylen` to 65. Fails when the bytes are not
/// a point on the curve.
[[nodiscard]] int secp256k1_ec_pubkey_decompress(const secp256k1_context_t* ctx,
                                                 unsigned char* pubkey, int* pubkeylen);

/// Replaces the public key P of `pubkeylen` (33 or 65) bytes at `pubkey`, in place and in
/// the same form, by P + t*G, where t is the 32-byte big-endian `tweak`. Fails when t is not
/// below the order, when the bytes are not a point, or when the sum is the point at infinity.
[[nodiscard]] int secp256k1_ec_pubkey_tweak_add(const secp256k1_context_t* ctx,
                                                unsigned char* pubkey, int pubkeylen,
                                                const unsigned char* tweak);

/// Replaces the public key P of `pubkeylen` (33 or 65) bytes at `pubkey`, in place and in
/// the same form, by t*P. Fails when t is zero or not below the order, or when the bytes are
/// not a point.
[[nodiscard]] int secp256k1_ec_pubkey_tweak_mul(const secp256k1_context_t* ctx,
                                                unsigned char* pubkey, int pubkeylen,
                                                const unsigned char* tweak);

}  // namespace secp256k1_legacy
