// Key files: a plain read against OpenSSL's decoding of the same file, and the reads that the
// bounds on key derivation allow to cost the most, held to the 0.1 s a read may take.
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>

#include <vorn/core/hash.hpp>
#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/r1.hpp>

#include "harness.hpp"

namespace {

namespace kf = vorn::crypto::key_files;

const char passphrase_text[] = "benchmark passphrase";

vorn::secret_buffer passphrase() {
  return vorn::secret_buffer::from_bytes(passphrase_text, sizeof passphrase_text - 1);
}

struct bench_key {
  vorn::secret<32> secret;
  kf::point_bytes point;
  bench_key() {
    vorn::sha256 s = vorn::sha256::hash("key file benchmark");
    s.data()[0] &= 0x7F;
    secret = vorn::secret<32>::from_bytes(s.data());
    const auto p =
        vorn::crypto::r1::private_key::regenerate(s).get_public_key().serialize_ecc_point();
    std::memcpy(point.data, p.data, 65);
  }
};
const bench_key& key() {
  static const bench_key k;
  return k;
}

std::string as_text(const vorn::secret_buffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}
std::span<const unsigned char> span_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

void run_read(benchmark::State& state, const std::string& file) {
  const kf::passphrase_source source = passphrase;
  for (auto _ : state) benchmark::DoNotOptimize(kf::read(span_of(file), source));
}

void read_pkcs8(benchmark::State& state) {
  run_read(state,
           as_text(kf::write_private(kf::curve::r1, key().secret, key().point, kf::encoding::pem)));
}
// The same file decoded by OpenSSL alone, without the checks.
void read_pkcs8_baseline(benchmark::State& state) {
  const std::string file =
      as_text(kf::write_private(kf::curve::r1, key().secret, key().point, kf::encoding::pem));
  for (auto _ : state) {
    EVP_PKEY* k = nullptr;
    OSSL_DECODER_CTX* ctx =
        OSSL_DECODER_CTX_new_for_pkey(&k, "PEM", nullptr, "EC", 0, nullptr, nullptr);
    const unsigned char* p = span_of(file).data();
    size_t left = file.size();
    OSSL_DECODER_from_data(ctx, &p, &left);
    benchmark::DoNotOptimize(k);
    EVP_PKEY_free(k);
    OSSL_DECODER_CTX_free(ctx);
  }
}

// Our own encrypted file: scrypt at the most a read allows.
void read_encrypted(benchmark::State& state) {
  const vorn::secret_buffer pass = passphrase();
  run_read(state, as_text(kf::write_private(kf::curve::r1, key().secret, key().point,
                                            kf::encoding::pem, kf::private_format::pkcs8, &pass)));
}

// PBKDF2 at the most iterations a read allows, with HMAC-SHA-512, which takes twice as long
// as HMAC-SHA-256 here.
void read_pbkdf2_at_bound(benchmark::State& state) {
  const vorn::secret_buffer plain =
      kf::write_private(kf::curve::r1, key().secret, key().point, kf::encoding::der);
  const unsigned char* p = plain.data();
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(plain.size()));
  X509_ALGOR* scheme = PKCS5_pbe2_set_iv_ex(EVP_aes_256_cbc(), 100000, nullptr, 0, nullptr,
                                            NID_hmacWithSHA512, nullptr);
  X509_SIG* sig = PKCS8_set0_pbe_ex(passphrase_text, sizeof passphrase_text - 1, info, scheme,
                                    nullptr, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_PKCS8(out, sig);
  char* data = nullptr;
  const long length = BIO_get_mem_data(out, &data);
  const std::string file(data, size_t(length));
  BIO_free(out);
  X509_SIG_free(sig);
  PKCS8_PRIV_KEY_INFO_free(info);
  run_read(state, file);
}

void write_encrypted(benchmark::State& state) {
  const vorn::secret_buffer pass = passphrase();
  for (auto _ : state)
    benchmark::DoNotOptimize(kf::write_private(kf::curve::r1, key().secret, key().point,
                                               kf::encoding::pem, kf::private_format::pkcs8,
                                               &pass));
}

}  // namespace

VORN_BENCHMARK("keyfiles/read_pkcs8", read_pkcs8);
VORN_BENCHMARK("keyfiles/read_pkcs8/baseline", read_pkcs8_baseline);
VORN_BENCHMARK("keyfiles/read_encrypted", read_encrypted)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("keyfiles/read_pbkdf2_at_bound", read_pbkdf2_at_bound)
    ->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("keyfiles/write_encrypted", write_encrypted)->Unit(benchmark::kMillisecond);
// The checks (range, point, pairwise) cost a multiplication on top of OpenSSL's decoding.
VORN_BENCH_RELATION(limit("keyfiles/read_pkcs8", 3.0));
VORN_BENCH_RELATION(goal("keyfiles/read_encrypted", 100));
VORN_BENCH_RELATION(goal("keyfiles/read_pbkdf2_at_bound", 100));
