// secp256r1 keys against the same work done with OpenSSL directly.
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>

#include <vorn/crypto/r1.hpp>

#include "harness.hpp"

namespace {

namespace r1 = vorn::crypto::r1;

// A single digest is enough here, since each benchmark repeats one operation on the same input.
const vorn::sha256& digest() {
  static const vorn::sha256 d = vorn::sha256::hash("r1 benchmark digest");
  return d;
}
const unsigned char* digest_bytes() {
  return reinterpret_cast<const unsigned char*>(digest().data());
}

// Owns a fresh random P-256 key pair for the baselines. It must not be copied, since each copy
// would free the same EC_KEY.
struct raw_key {
  raw_key() : key(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1)) { EC_KEY_generate_key(key); }
  ~raw_key() { EC_KEY_free(key); }
  EC_KEY* key;
};

void sign(benchmark::State& state) {
  r1::private_key key = r1::private_key::generate();
  for (auto _ : state) benchmark::DoNotOptimize(key.sign(digest()));
}
void sign_baseline(benchmark::State& state) {
  raw_key k;
  // The longest DER signature for this curve: two integers of up to 33 bytes, each with a 2-byte
  // header, inside a sequence with a 2-byte header, so 2 + 2 * 35 = 72.
  unsigned char sig[72];
  for (auto _ : state) {
    // ECDSA_sign overwrites len with the actual length, which varies with r and s.
    unsigned int len = sizeof(sig);
    ECDSA_sign(0, digest_bytes(), 32, sig, &len, k.key);
    benchmark::DoNotOptimize(sig);
  }
}

void verify(benchmark::State& state) {
  r1::private_key key = r1::private_key::generate();
  r1::public_key pub = key.get_public_key();
  r1::der_signature sig = key.sign(digest());
  for (auto _ : state) benchmark::DoNotOptimize(pub.verify(digest(), sig));
}
void verify_baseline(benchmark::State& state) {
  raw_key k;
  unsigned char sig[72];
  // Kept after signing, because verification needs the length actually written, not the size of
  // the buffer.
  unsigned int len = sizeof(sig);
  ECDSA_sign(0, digest_bytes(), 32, sig, &len, k.key);
  for (auto _ : state)
    benchmark::DoNotOptimize(ECDSA_verify(0, digest_bytes(), 32, sig, len, k.key));
}

void sign_compact(benchmark::State& state) {
  r1::private_key key = r1::private_key::generate();
  for (auto _ : state) benchmark::DoNotOptimize(key.sign_compact(digest()));
}
// One signing plus one verification form the reference, so the limit of 1.3 applies to their sum:
// at 20 and 60 microseconds, sign_compact may take 104.
void sign_compact_baseline(benchmark::State& state) {
  raw_key k;
  for (auto _ : state) {
    ECDSA_SIG* sig = ECDSA_do_sign(digest_bytes(), 32, k.key);
    benchmark::DoNotOptimize(ECDSA_do_verify(digest_bytes(), 32, sig, k.key));
    // ECDSA_do_sign allocates a new signature each time, so it is released within the iteration.
    ECDSA_SIG_free(sig);
  }
}

void recover(benchmark::State& state) {
  r1::private_key key = r1::private_key::generate();
  r1::compact_signature sig = key.sign_compact(digest());
  for (auto _ : state) benchmark::DoNotOptimize(r1::public_key(sig, digest(), true));
}
// OpenSSL offers no ECDSA key recovery, so a verification of the same size serves as the
// reference. The signature is made once and freed after the loop.
void recover_baseline(benchmark::State& state) {
  raw_key k;
  ECDSA_SIG* sig = ECDSA_do_sign(digest_bytes(), 32, k.key);
  for (auto _ : state) benchmark::DoNotOptimize(ECDSA_do_verify(digest_bytes(), 32, sig, k.key));
  ECDSA_SIG_free(sig);
}

void shared_secret(benchmark::State& state) {
  r1::private_key a = r1::private_key::generate();
  r1::public_key b = r1::private_key::generate().get_public_key();
  for (auto _ : state) benchmark::DoNotOptimize(a.get_shared_secret(b));
}
void shared_secret_baseline(benchmark::State& state) {
  raw_key a;
  raw_key b;
  unsigned char x[32];
  unsigned char out[64];
  for (auto _ : state) {
    // Without a derivation function the call writes the bare X coordinate, 32 bytes, which is then
    // hashed to 64. The point is borrowed from b and stays owned by it.
    ECDH_compute_key(x, sizeof(x), EC_KEY_get0_public_key(b.key), a.key, nullptr);
    SHA512(x, sizeof(x), out);
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

VORN_BENCHMARK("r1/sign", sign);
VORN_BENCHMARK("r1/sign/baseline", sign_baseline);
VORN_BENCH_RELATION(limit("r1/sign", 1.15));
VORN_BENCHMARK("r1/verify", verify);
VORN_BENCHMARK("r1/verify/baseline", verify_baseline);
VORN_BENCH_RELATION(limit("r1/verify", 1.10));
VORN_BENCHMARK("r1/sign_compact", sign_compact);
VORN_BENCHMARK("r1/sign_compact/baseline", sign_compact_baseline);
VORN_BENCH_RELATION(limit("r1/sign_compact", 1.3));
VORN_BENCHMARK("r1/recover", recover);
VORN_BENCHMARK("r1/recover/baseline", recover_baseline);
// A recovery is a verification's double multiplication plus the square root of R's
// decompression, which the limbs' fixed chain keeps small.
VORN_BENCH_RELATION(limit("r1/recover", 1.15));
VORN_BENCHMARK("r1/shared_secret", shared_secret);
VORN_BENCHMARK("r1/shared_secret/baseline", shared_secret_baseline);
VORN_BENCH_RELATION(limit("r1/shared_secret", 1.10));
