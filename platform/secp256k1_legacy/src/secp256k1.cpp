// Keys, compact signatures, recovery and tweaks of the older API, each a parse, one call of
// the current library and a serialization. Arguments the current library would report to
// its abort-by-default illegal-argument callback are refused here with 0 instead.
//
// Secrets meet only the library's constant-time calls: key creation, signing and, for a
// multiplication by a secret, its Diffie-Hellman multiplication. What those calls hand back
// (a public key, a finished signature, a validity result) is public and marked so for the
// constant-time check before the library's variable-time encoders read it.
#include <cstring>

#include <secp256k1.h>
#include <secp256k1_ecdh.h>
#include <secp256k1_recovery.h>

#include <vorn/core/ctime.hpp>
#include <vorn/core/secret.hpp>

#include "context.hpp"
#include "scalar.hpp"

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
  if (!::secp256k1_ec_pubkey_serialize(
          native(ctx), out, &n, &key,
          compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED))
    return false;
  *len = static_cast<int>(n);
  return true;
}

/// Applies `op` with the public `tweak` to the key of `len` bytes at `pubkey`, rewriting it in
/// its form.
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

// Hands the product of a Diffie-Hellman multiplication back as it is: x then y, 64 bytes,
// which the library has already brought to their canonical form in constant time.
int copy_point(unsigned char* out, const unsigned char* x32, const unsigned char* y32, void*) {
  std::memcpy(out, x32, 32);
  std::memcpy(out + 32, y32, 32);
  return 1;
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

// The work, out of line: the entry point below then clears the dead frames it leaves.
namespace {
[[gnu::noinline]] int secp256k1_ec_pubkey_create_work(const secp256k1_context_t* ctx,
                                                      unsigned char* pubkey, int* pubkeylen,
                                                      const unsigned char* seckey, int compressed) {
  if (!ctx || !pubkey || !pubkeylen || !seckey) return 0;
  ::secp256k1_pubkey key;
  int ok = ::secp256k1_ec_pubkey_create(native(ctx), &key, seckey);
  // The validity of the secret decides the result; the key made from it is public.
  if (!vorn::ctime::declassify(ok)) return 0;
  vorn::ctime::declassify(&key, sizeof key);
  return serialize(ctx, pubkey, pubkeylen, key, compressed != 0);
}
}  // namespace

int secp256k1_ec_pubkey_create(const secp256k1_context_t* ctx, unsigned char* pubkey,
                               int* pubkeylen, const unsigned char* seckey, int compressed) {
  return vorn::wipe_stack_and_return<8192>(
      secp256k1_ec_pubkey_create_work(ctx, pubkey, pubkeylen, seckey, compressed));
}

int secp256k1_ecdsa_sign_compact(const secp256k1_context_t* ctx, const unsigned char* msg32,
                                 unsigned char* sig64, const unsigned char* seckey,
                                 secp256k1_nonce_function_t noncefp, const void* ndata,
                                 int* recid) {
  if (!ctx || !msg32 || !sig64 || !seckey || !recid) return 0;
  nonce_adapter adapter{noncefp ? noncefp : secp256k1_nonce_function_default, ndata};
  ::secp256k1_ecdsa_recoverable_signature sig;
  int ok =
      ::secp256k1_ecdsa_sign_recoverable(native(ctx), &sig, msg32, seckey, adapt_nonce, &adapter);
  // A finished signature is public, and so is whether signing succeeded.
  if (!vorn::ctime::declassify(ok)) return 0;
  vorn::ctime::declassify(&sig, sizeof sig);
  return ::secp256k1_ecdsa_recoverable_signature_serialize_compact(native(ctx), sig64, recid, &sig);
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

// The work, out of line: the entry point below then clears the dead frames it leaves.
namespace {
[[gnu::noinline]] int secp256k1_ec_pubkey_tweak_mul_work(const secp256k1_context_t* ctx,
                                                         unsigned char* pubkey, int pubkeylen,
                                                         const unsigned char* tweak) {
  // The tweak is a secret (a private key, for a shared secret), and so is the product.
  if (!ctx || !tweak) return 0;
  ::secp256k1_pubkey key;
  if (!parse(ctx, &key, pubkey, pubkeylen)) return 0;
  // The library refuses a zero or out-of-range scalar; such a tweak is replaced by one
  // without a branch, and refused afterwards by its validity alone.
  detail::scalar t;
  uint64_t valid = static_cast<uint64_t>(detail::scalar::from_bytes(tweak, t)) & ~t.zero_mask() & 1;
  t = detail::scalar::select(valid, t, detail::scalar::from_u64(1));
  vorn::secret<32> scalar;
  vorn::secret<64> xy;  // the product, secret until it is handed back
  t.to_bytes(scalar.data());
  t.clear();
  valid &= static_cast<uint64_t>(
      ::secp256k1_ecdh(native(ctx), xy.data(), &key, scalar.data(), copy_point, nullptr));
  // Whether the tweak was valid is the result the caller sees.
  if (!vorn::ctime::declassify(valid)) return 0;
  if (pubkeylen == 33) {
    pubkey[0] = static_cast<unsigned char>(0x02 | (xy.data()[63] & 1));
    std::memcpy(pubkey + 1, xy.data(), 32);
  } else {
    pubkey[0] = 0x04;
    std::memcpy(pubkey + 1, xy.data(), 64);
  }
  return 1;
}
}  // namespace

int secp256k1_ec_pubkey_tweak_mul(const secp256k1_context_t* ctx, unsigned char* pubkey,
                                  int pubkeylen, const unsigned char* tweak) {
  return vorn::wipe_stack_and_return<8192>(
      secp256k1_ec_pubkey_tweak_mul_work(ctx, pubkey, pubkeylen, tweak));
}

}  // namespace secp256k1_legacy
