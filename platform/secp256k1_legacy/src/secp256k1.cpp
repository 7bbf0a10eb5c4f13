// Keys, compact signatures, recovery and tweaks of the older API, each a parse, one call of
// the current library and a serialization. Arguments the current library would report to
// its abort-by-default illegal-argument callback are refused here with 0 instead.
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include "context.hpp"

namespace secp256k1_legacy {
namespace {

bool valid_length(int len) { return len == 33 || len == 65; }

bool parse(const secp256k1_context_t* ctx, ::secp256k1_pubkey* out, const unsigned char* in,
           int len) {
  return in && valid_length(len) &&
         ::secp256k1_ec_pubkey_parse(native(ctx), out, in, static_cast<size_t>(len));
}

/// Writes `key` as 33 or 65 bytes; `len` receives the length.
bool serialize(const secp256k1_context_t* ctx, unsigned char* out, int* len,
               const ::secp256k1_pubkey& key, bool compressed) {
  size_t n = compressed ? 33 : 65;
  if (!::secp256k1_ec_pubkey_serialize(native(ctx), out, &n, &key,
                                       compressed ? SECP256K1_EC_COMPRESSED
                                                  : SECP256K1_EC_UNCOMPRESSED))
    return false;
  *len = static_cast<int>(n);
  return true;
}

/// Applies `op` with `tweak` to the key of `len` bytes at `pubkey`, rewriting it in its form.
int tweak_in_place(const secp256k1_context_t* ctx, unsigned char* pubkey, int len,
                   const unsigned char* tweak,
                   int (*op)(const ::secp256k1_context*, ::secp256k1_pubkey*,
                             const unsigned char*)) {
  if (!ctx || !tweak) return 0;
  ::secp256k1_pubkey key;
  int out_len = len;
  return parse(ctx, &key, pubkey, len) && op(native(ctx), &key, tweak) &&
         serialize(ctx, pubkey, &out_len, key, len == 33);
}

// Carries an older-signature nonce function through the current library's signing.
struct nonce_adapter {
  secp256k1_nonce_function_t fn;
  const void* data;
};

int adapt_nonce(unsigned char* nonce32, const unsigned char* msg32, const unsigned char* key32,
                const unsigned char* /*algo16*/, void* data, unsigned int attempt) {
  const auto* a = static_cast<const nonce_adapter*>(data);
  return a->fn(nonce32, msg32, key32, attempt, a->data);
}

}  // namespace

const secp256k1_nonce_function_t secp256k1_nonce_function_default =
    secp256k1_nonce_function_rfc6979;

int secp256k1_ec_pubkey_create(const secp256k1_context_t* ctx, unsigned char* pubkey,
                               int* pubkeylen, const unsigned char* seckey, int compressed) {
  if (!ctx || !pubkey || !pubkeylen || !seckey) return 0;
  ::secp256k1_pubkey key;
  if (!::secp256k1_ec_pubkey_create(native(ctx), &key, seckey)) return 0;
  return serialize(ctx, pubkey, pubkeylen, key, compressed != 0);
}

int secp256k1_ecdsa_sign_compact(const secp256k1_context_t* ctx, const unsigned char* msg32,
                                 unsigned char* sig64, const unsigned char* seckey,
                                 secp256k1_nonce_function_t noncefp, const void* ndata,
                                 int* recid) {
  if (!ctx || !msg32 || !sig64 || !seckey || !recid) return 0;
  nonce_adapter adapter{noncefp ? noncefp : secp256k1_nonce_function_default, ndata};
  ::secp256k1_ecdsa_recoverable_signature sig;
  if (!::secp256k1_ecdsa_sign_recoverable(native(ctx), &sig, msg32, seckey, adapt_nonce,
                                          &adapter))
    return 0;
  return ::secp256k1_ecdsa_recoverable_signature_serialize_compact(native(ctx), sig64, recid,
                                                                   &sig);
}

int secp256k1_ecdsa_recover_compact(const secp256k1_context_t* ctx, const unsigned char* msg32,
                                    const unsigned char* sig64, unsigned char* pubkey,
                                    int* pubkeylen, int compressed, int recid) {
  if (!ctx || !msg32 || !sig64 || !pubkey || !pubkeylen || recid < 0 || recid > 3) return 0;
  ::secp256k1_ecdsa_recoverable_signature sig;
  ::secp256k1_pubkey key;
  if (!::secp256k1_ecdsa_recoverable_signature_parse_compact(native(ctx), &sig, sig64, recid) ||
      !::secp256k1_ecdsa_recover(native(ctx), &key, &sig, msg32))
    return 0;
  return serialize(ctx, pubkey, pubkeylen, key, compressed != 0);
}

int secp256k1_ec_pubkey_decompress(const secp256k1_context_t* ctx, unsigned char* pubkey,
                                   int* pubkeylen) {
  if (!ctx || !pubkeylen) return 0;
  ::secp256k1_pubkey key;
  if (!parse(ctx, &key, pubkey, *pubkeylen)) return 0;
  return serialize(ctx, pubkey, pubkeylen, key, false);
}

int secp256k1_ec_pubkey_tweak_add(const secp256k1_context_t* ctx, unsigned char* pubkey,
                                  int pubkeylen, const unsigned char* tweak) {
  return tweak_in_place(ctx, pubkey, pubkeylen, tweak, ::secp256k1_ec_pubkey_tweak_add);
}

int secp256k1_ec_pubkey_tweak_mul(const secp256k1_context_t* ctx, unsigned char* pubkey,
                                  int pubkeylen, const unsigned char* tweak) {
  return tweak_in_place(ctx, pubkey, pubkeylen, tweak, ::secp256k1_ec_pubkey_tweak_mul);
}

}  // namespace secp256k1_legacy
