// RFC 6979 nonces with HMAC-SHA256, on OpenSSL's SHA-256. The current library offers the
// same generator, but its portable SHA-256 takes most of a signing's time, and canonical
// signing asks for rising attempt numbers, each of which reruns the generator from the
// start; OpenSSL's assembly SHA-256 keeps that cost small.
#include <cstring>
#include <initializer_list>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <secp256k1_legacy/secp256k1.hpp>

namespace secp256k1_legacy {
namespace {

const EVP_MD* sha256_md() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// Secret-derived bytes on the stack are wiped when they go out of scope.
template <size_t N>
struct wiped {
  unsigned char b[N];
  ~wiped() { OPENSSL_cleanse(b, N); }
};

struct part {
  const unsigned char* data;
  size_t size;
};

/// out = HMAC-SHA256(key, parts...); out may alias any input.
bool hmac(EVP_MD_CTX* ctx, const unsigned char* key, std::initializer_list<part> parts,
          unsigned char* out) {
  wiped<64> pad;
  wiped<32> inner;
  for (int i = 0; i < 64; ++i) pad.b[i] = (i < 32 ? key[i] : 0) ^ 0x36;
  if (!EVP_DigestInit_ex(ctx, sha256_md(), nullptr) || !EVP_DigestUpdate(ctx, pad.b, 64))
    return false;
  for (const part& p : parts)
    if (!EVP_DigestUpdate(ctx, p.data, p.size)) return false;
  if (!EVP_DigestFinal_ex(ctx, inner.b, nullptr)) return false;
  for (int i = 0; i < 64; ++i) pad.b[i] ^= 0x36 ^ 0x5c;
  return EVP_DigestInit_ex(ctx, sha256_md(), nullptr) && EVP_DigestUpdate(ctx, pad.b, 64) &&
         EVP_DigestUpdate(ctx, inner.b, 32) && EVP_DigestFinal_ex(ctx, out, nullptr);
}

/// The 32-byte big-endian `msg` reduced modulo the group order; it is below 2n, so at most
/// one subtraction is needed.
void reduce_mod_order(const unsigned char* msg, unsigned char* out) {
  static const unsigned char order[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                          0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe,
                                          0xba, 0xae, 0xdc, 0xe6, 0xaf, 0x48, 0xa0, 0x3b,
                                          0xbf, 0xd2, 0x5e, 0x8c, 0xd0, 0x36, 0x41, 0x41};
  std::memcpy(out, msg, 32);
  if (std::memcmp(msg, order, 32) < 0) return;
  int borrow = 0;
  for (int i = 31; i >= 0; --i) {
    const int d = msg[i] - order[i] - borrow;
    borrow = d < 0;
    out[i] = static_cast<unsigned char>(d + (borrow << 8));
  }
}

}  // namespace

int secp256k1_nonce_function_rfc6979(unsigned char* nonce32, const unsigned char* msg32,
                                     const unsigned char* key32, unsigned int attempt,
                                     const void* data) {
  if (!nonce32 || !msg32 || !key32) return 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();  // freeing it wipes the digest state
  if (!ctx) return 0;
  // The seed: secret, reduced digest and, when given, 32 bytes of extra data.
  wiped<96> seed;
  std::memcpy(seed.b, key32, 32);
  reduce_mod_order(msg32, seed.b + 32);
  size_t seed_len = 64;
  if (data) {
    std::memcpy(seed.b + 64, data, 32);
    seed_len = 96;
  }
  wiped<32> k, v;
  std::memset(k.b, 0x00, 32);
  std::memset(v.b, 0x01, 32);
  static const unsigned char zero = 0x00, one = 0x01;
  bool ok = hmac(ctx, k.b, {{v.b, 32}, {&zero, 1}, {seed.b, seed_len}}, k.b) &&
            hmac(ctx, k.b, {{v.b, 32}}, v.b) &&
            hmac(ctx, k.b, {{v.b, 32}, {&one, 1}, {seed.b, seed_len}}, k.b) &&
            hmac(ctx, k.b, {{v.b, 32}}, v.b);
  // Output `attempt` is reached through that many rejections of the outputs before it.
  for (unsigned int i = 0; ok && i < attempt; ++i)
    ok = hmac(ctx, k.b, {{v.b, 32}}, v.b) && hmac(ctx, k.b, {{v.b, 32}, {&zero, 1}}, k.b) &&
         hmac(ctx, k.b, {{v.b, 32}}, v.b);
  ok = ok && hmac(ctx, k.b, {{v.b, 32}}, v.b);
  EVP_MD_CTX_free(ctx);
  if (ok) std::memcpy(nonce32, v.b, 32);
  return ok ? 1 : 0;
}

}  // namespace secp256k1_legacy
