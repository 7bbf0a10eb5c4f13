// K1 keys against the same work called directly on the current libsecp256k1.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <openssl/sha.h>
#include <secp256k1.h>
#include <secp256k1_ecdh.h>
#include <secp256k1_recovery.h>

#include <vorn/crypto/k1.hpp>

#include "harness.hpp"

namespace {

using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;

// Enough distinct digests that the canonical retries average out.
constexpr size_t digest_count = 4096;

// Hashing a fixed phrase gives the same key on every run, so timings can be compared between runs.
// The static is built on the first call, and later calls only return the reference.
const private_key& key() {
  static const private_key k = private_key::regenerate(vorn::sha256::hash("bench key"));
  return k;
}
// The peer for the shared secret and the parent for child derivation. Its private key is a
// temporary, so only the public half is kept.
const public_key& other_pub() {
  static const public_key p =
      private_key::regenerate(vorn::sha256::hash("bench peer")).get_public_key();
  return p;
}
// Digest i is the SHA-256 of the decimal text of i, from "0" to "4095". The benchmarks walk
// through the list and wrap around.
const std::vector<vorn::sha256>& digests() {
  static const std::vector<vorn::sha256> d = [] {
    std::vector<vorn::sha256> v;
    for (size_t i = 0; i < digest_count; ++i) v.push_back(vorn::sha256::hash(std::to_string(i)));
    return v;
  }();
  return d;
}
// Entry j signs digest j with key(), so the two lists must be read with the same index. The first
// call makes all 4096 signatures, which is why callers fetch the list ahead of their loop.
const std::vector<compact_signature>& signatures() {
  static const std::vector<compact_signature> s = [] {
    std::vector<compact_signature> v;
    for (const auto& d : digests()) v.push_back(key().sign_compact(d, true));
    return v;
  }();
  return s;
}

// One context serves all baselines and lives until the process ends; no caller may destroy it.
// Randomizing it turns on the library's blinding of multiplications by secret scalars, so the
// baselines carry that cost too.
secp256k1_context* native() {
  static secp256k1_context* ctx = [] {
    secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    unsigned char seed[32] = {1};
    if (!secp256k1_context_randomize(c, seed)) std::abort();
    return c;
  }();
  return ctx;
}
// The hash and key types hand out char pointers, while libsecp256k1 takes unsigned char.
const unsigned char* u8(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

void get_public_key(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(key().get_public_key());
}
void get_public_key_baseline(benchmark::State& state) {
  // The secret is copied out once here, so the loop times only the derivation and the
  // serialization.
  const vorn::sha256 secret = key().get_secret();
  for (auto _ : state) {
    secp256k1_pubkey pk;
    unsigned char out[33];
    size_t len = sizeof out;
    benchmark::DoNotOptimize(secp256k1_ec_pubkey_create(native(), &pk, u8(secret.data())));
    // len is both input and output: it gives the room in out and receives the bytes written, so it
    // is set anew in each iteration. The compressed form is one byte for the parity of Y and 32
    // for X.
    secp256k1_ec_pubkey_serialize(native(), out, &len, &pk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(out);
  }
}

void sign_compact(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(key().sign_compact(digests()[i++ % digest_count], true));
}
// Signs exactly once per iteration, whatever the signature looks like, with no retry for a
// canonical form.
void sign_compact_baseline(benchmark::State& state) {
  const vorn::sha256 secret = key().get_secret();
  size_t i = 0;
  for (auto _ : state) {
    secp256k1_ecdsa_recoverable_signature sig;
    unsigned char out[64];
    int recid;
    // The two null arguments select the library's default nonce function, the deterministic one of
    // RFC 6979, without extra data.
    benchmark::DoNotOptimize(
        secp256k1_ecdsa_sign_recoverable(native(), &sig, u8(digests()[i++ % digest_count].data()),
                                         u8(secret.data()), nullptr, nullptr));
    secp256k1_ecdsa_recoverable_signature_serialize_compact(native(), out, &recid, &sig);
    benchmark::DoNotOptimize(out);
  }
}

// Also the body of recover_mt. The index is local, so each thread walks the whole list from digest
// 0 by itself.
void recover(benchmark::State& state) {
  const auto& sigs = signatures();  // made before timing starts
  size_t i = 0;
  for (auto _ : state) {
    // Taken once per iteration, because the signature and the digest must come from the same
    // position.
    const size_t j = i++ % digest_count;
    benchmark::DoNotOptimize(public_key(sigs[j], digests()[j], true));
  }
}
void recover_baseline(benchmark::State& state) {
  const auto& sigs = signatures();
  size_t i = 0;
  for (auto _ : state) {
    const size_t j = i++ % digest_count;
    const compact_signature& c = sigs[j];
    secp256k1_ecdsa_recoverable_signature sig;
    secp256k1_pubkey pk;
    unsigned char out[33];
    size_t len = sizeof out;
    // Byte 0 is a header and the 64 bytes after it are r and s. Subtracting 27 and keeping the low
    // two bits leaves the recovery id: a header of 32 gives 5, and 5 & 3 is 1. The bit worth 4,
    // which marks a compressed key, is dropped.
    secp256k1_ecdsa_recoverable_signature_parse_compact(native(), &sig, c.begin() + 1,
                                                        (c[0] - 27) & 3);
    benchmark::DoNotOptimize(secp256k1_ecdsa_recover(native(), &pk, &sig, u8(digests()[j].data())));
    secp256k1_ec_pubkey_serialize(native(), out, &len, &pk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(out);
  }
}

void shared_secret(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(key().get_shared_secret(other_pub()));
}
// The constant-time multiplication of the current library, hashing X with SHA-512 as the
// shared secret does.
int sha512_of_x(unsigned char* out, const unsigned char* x32, const unsigned char*, void*) {
  SHA512(x32, 32, out);
  // A nonzero result tells secp256k1_ecdh that the hash succeeded; zero would make the whole call
  // fail.
  return 1;
}
void shared_secret_baseline(benchmark::State& state) {
  const vorn::sha256 secret = key().get_secret();
  const auto other = other_pub().serialize();
  for (auto _ : state) {
    secp256k1_pubkey pk;
    // Must hold a full SHA-512 result: secp256k1_ecdh passes the pointer on to the hash callback
    // without a length.
    unsigned char out[64];
    // Parsing stays inside the loop, so the square root that restores Y from the compressed key
    // counts towards the baseline.
    benchmark::DoNotOptimize(secp256k1_ec_pubkey_parse(native(), &pk, u8(other.begin()), 33));
    benchmark::DoNotOptimize(
        secp256k1_ecdh(native(), out, &pk, u8(secret.data()), sha512_of_x, nullptr));
    benchmark::DoNotOptimize(out);
  }
}

void child(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(other_pub().child(digests()[i++ % digest_count]));
}
// The child key is parent + tweak * G, where the tweak is the SHA-256 of the 33-byte parent
// followed by the 32-byte digest, 65 bytes in all.
void child_baseline(benchmark::State& state) {
  const auto parent = other_pub().serialize();
  size_t i = 0;
  for (auto _ : state) {
    unsigned char msg[65], tweak[32], out[33];
    std::memcpy(msg, parent.begin(), 33);
    std::memcpy(msg + 33, digests()[i++ % digest_count].data(), 32);
    SHA256(msg, sizeof msg, tweak);
    secp256k1_pubkey pk;
    size_t len = sizeof out;
    benchmark::DoNotOptimize(secp256k1_ec_pubkey_parse(native(), &pk, msg, 33));
    // Changes pk in place, so the key must be parsed first and serialized afterwards.
    benchmark::DoNotOptimize(secp256k1_ec_pubkey_tweak_add(native(), &pk, tweak));
    secp256k1_ec_pubkey_serialize(native(), out, &len, &pk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(out);
  }
}

// hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 6 stays 6 and
// 64 becomes 8. The result also forms the benchmark name in the relation below, so both places
// must use this function.
int recovery_threads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void recover_mt(benchmark::State& state) { recover(state); }

}  // namespace

VORN_BENCHMARK("k1/get_public_key", get_public_key);
VORN_BENCHMARK("k1/get_public_key/baseline", get_public_key_baseline);
VORN_BENCH_RELATION(limit("k1/get_public_key", 1.10));

VORN_BENCHMARK("k1/sign_compact", sign_compact);
VORN_BENCHMARK("k1/sign_compact/baseline", sign_compact_baseline);
// The canonical rule takes about two signings on average; the kept nonce generator adds
// little to them.
VORN_BENCH_RELATION(limit("k1/sign_compact", 2.0));

VORN_BENCHMARK("k1/recover", recover);
VORN_BENCHMARK("k1/recover/baseline", recover_baseline);
VORN_BENCH_RELATION(limit("k1/recover", 1.10));

VORN_BENCHMARK("k1/shared_secret", shared_secret);
VORN_BENCHMARK("k1/shared_secret/baseline", shared_secret_baseline);
VORN_BENCH_RELATION(limit("k1/shared_secret", 1.10));

VORN_BENCHMARK("k1/child", child);
VORN_BENCHMARK("k1/child/baseline", child_baseline);
VORN_BENCH_RELATION(limit("k1/child", 1.15));

// Recovery throughput on every core a node would use, against one thread. A threaded run
// reports wall time over the iterations of all threads, so the ratio is the inverse of the
// speed-up: close to 1/threads when recovery scales.
VORN_BENCHMARK("k1/recover_mt", recover_mt)->Threads(1)->Threads(recovery_threads())->UseRealTime();
// With 8 threads the bound is 2.0 / 8 = 0.25, which asks for at least a fourfold speed-up, half of
// the ideal. With one thread the run is compared with itself and 2.0 holds trivially.
VORN_BENCH_RELATION(relate("k1/recover_mt/threads:" + std::to_string(recovery_threads()),
                           "k1/recover_mt/threads:1", 2.0 / recovery_threads()));
