// The residue check. Each case names the secrets it uses, then runs the library's calls on
// them while the allocator scans every block freed and, once the calls return, the dead
// stack below them is scanned too (residue.hpp). A case fails on any copy of a secret in a
// freed block, or on the dead stack: left by the library's own frames, by an OpenSSL call
// that the list below does not accept, or by a call into the curve layer.
//
// residue_check            runs every case
// residue_check NAME...    runs the named cases
// residue_check --bites    runs two functions that leave a copy, on the stack and in a
//                          freed block; both must be reported
#include <dlfcn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <secp256k1_legacy/secp256k1.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>

#include "random.hpp"
#include "residue.hpp"

namespace {

// What OpenSSL leaves on the R1 paths, and why it is accepted: the key code cannot clear a
// library's frames or the blocks it frees, and each of these is OpenSSL's own handling of the
// key it was handed. Anything else found under an OpenSSL call, or freed by OpenSSL, fails;
// nothing is accepted on the K1 and commitment paths. The key files' paths decode, encode and
// check keys with OpenSSL, which leaves the same kinds of copies.
struct accepted_openssl_residue {
  const char* case_name;
  residue::place where;  // openssl_stack, or freed_block (by libcrypto, during the call)
  const char* function;
  const char* reason;
};
constexpr auto on_stack = residue::place::openssl_stack;
constexpr auto freed = residue::place::freed_block;
const char* const point_mul_reason =
    "EC_POINT_mul of the secret by G (the public key that regenerate sets): OpenSSL's P-256 "
    "multiplication copies the scalar's words into its frame and does not clear them";
const char* const pairwise_reason =
    "EVP_PKEY_pairwise_check multiplies G by the secret (EC_POINT_mul) to compare the key's "
    "point with it, and that multiplication keeps the scalar's words in its frame";
const char* const decoder_reason =
    "the DER decoder copies the file's DER into a buffer of its own, and the SEC1 decoder the "
    "private key's OCTET STRING into an ASN.1 string; both are freed with OPENSSL_free, "
    "uncleared";
const char* const encoder_reason =
    "the SEC1 encoder (i2d_ECPrivateKey, under PKCS#8 too) writes the key's DER into a buffer "
    "it frees with OPENSSL_free, uncleared";
const accepted_openssl_residue accepted_openssl[] = {
    {"r1/regenerate", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/generate_from_seed", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/get_secret", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/sign", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/sign_compact", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/get_shared_secret", on_stack, "EC_POINT_mul", point_mul_reason},
    {"r1/get_shared_secret", freed, "ECDH_compute_key",
     "the P-256 multiplication of the other key's point writes the scalar's bytes into a "
     "33-byte buffer it allocates, and frees it with OPENSSL_free, uncleared"},
    {"keyfiles/read_pkcs8_pem", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/read_pkcs8_pem", freed, "OSSL_DECODER_from_data", decoder_reason},
    {"keyfiles/read_sec1_der", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/read_sec1_der", freed, "OSSL_DECODER_from_data", decoder_reason},
    {"keyfiles/read_encrypted_pkcs8", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/read_encrypted_pkcs8", freed, "OSSL_DECODER_from_data", decoder_reason},
    {"keyfiles/read_legacy_encrypted", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/read_legacy_encrypted", freed, "OSSL_DECODER_from_data", decoder_reason},
    {"keyfiles/write_pkcs8_pem", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/write_pkcs8_pem", freed, "OSSL_ENCODER_to_bio", encoder_reason},
    {"keyfiles/write_sec1_der", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/write_sec1_der", freed, "OSSL_ENCODER_to_bio", encoder_reason},
    {"keyfiles/write_encrypted_pkcs8", on_stack, "EVP_PKEY_pairwise_check", pairwise_reason},
    {"keyfiles/write_encrypted_pkcs8", freed, "OSSL_ENCODER_to_bio", encoder_reason},
};

const char* place_text(residue::place p) {
  switch (p) {
    case residue::place::freed_block:
      return "in a freed block";
    case residue::place::dead_stack:
      return "on the dead stack";
    case residue::place::openssl_stack:
      return "on the stack under the OpenSSL call";
    case residue::place::layer_stack:
      return "on the stack under the curve-layer call";
  }
  return "";
}

std::string freed_by(const void* caller) {
  Dl_info info{};
  if (!caller || !dladdr(caller, &info) || !info.dli_fname) return "unknown code";
  std::string lib = info.dli_fname;
  lib = lib.substr(lib.rfind('/') + 1);
  return info.dli_sname ? std::string(info.dli_sname) + " in " + lib : lib;
}

const accepted_openssl_residue* accepted(const std::string& name, const residue::finding& f) {
  if (!f.under) return nullptr;
  if (f.where == residue::place::freed_block &&
      freed_by(f.caller).find("libcrypto") == std::string::npos)
    return nullptr;
  for (const auto& a : accepted_openssl)
    if (name == a.case_name && a.where == f.where && std::strcmp(a.function, f.under) == 0)
      return &a;
  return nullptr;
}

int failed_cases = 0;
int cases_with_findings = 0;
int accepted_findings = 0;

// Reports the findings of case `name` and returns the number that fail it.
int judge(const std::string& name) {
  int failures = 0;
  const residue::finding* f = residue::findings();
  const size_t n = residue::finding_count();
  if (n) ++cases_with_findings;
  for (size_t i = 0; i < n; ++i) {
    std::string where = place_text(f[i].where);
    std::string verdict = "FAILS";
    if (f[i].where == residue::place::openssl_stack || f[i].where == residue::place::layer_stack)
      where += std::string(" ") + f[i].under;
    if (f[i].where == residue::place::freed_block)
      where += " of " + std::to_string(f[i].block_size) + " bytes, freed by " +
               freed_by(f[i].caller) + (f[i].under ? std::string(" during ") + f[i].under : "") +
               ", at offset " + std::to_string(f[i].offset);
    else
      where += ", " + std::to_string(f[i].offset) + " bytes below the stack pointer";
    if (f[i].where == residue::place::openssl_stack || f[i].where == residue::place::freed_block) {
      if (const auto* a = accepted(name, f[i])) {
        verdict = std::string("accepted: ") + a->reason;
        ++accepted_findings;
      }
    }
    if (verdict == "FAILS") ++failures;
    if (std::getenv("RESIDUE_DUMP") && f[i].where != residue::place::freed_block) {
      const unsigned char* at = residue::state::watched_top - f[i].offset;
      for (int k = -16; k < 32; ++k) std::fprintf(stderr, "%02x%s", at[k], k == -1 ? "|" : " ");
      std::fprintf(stderr, "\n");
    }
    std::fprintf(stderr, "residue_check: %s: %s (%s) %s, %u piece%s: %s\n", name.c_str(),
                 f[i].secret, f[i].form, where.c_str(), f[i].count, f[i].count == 1 ? "" : "s",
                 verdict.c_str());
  }
  return failures;
}

// --- the secrets ---------------------------------------------------------------------------

// A random scalar below both curve orders (its top bit clear), never zero.
vorn::sha256 random_digest() {
  vorn::sha256 d;
  vorn::testing::random_bytes(d.data(), d.data_size());
  return d;
}

vorn::sha256 random_scalar() {
  vorn::sha256 s = random_digest();
  s.data()[0] = static_cast<char>((s.data()[0] & 0x7F) | 0x01);
  return s;
}

void watch(const char* name, const vorn::sha256& s) { residue::watch_secret(name, s.data(), 32); }
void watch(const char* name, const vorn::sha512& s) { residue::watch_secret(name, s.data(), 64); }

// --- K1 -------------------------------------------------------------------------------------

using vorn::ecc::private_key;

void k1_regenerate_get_public_key() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  vorn::ecc::public_key pub;
  residue::watched([&] { pub = private_key::regenerate(s).get_public_key(); });
}

void k1_sign_compact() {
  const vorn::sha256 s = random_scalar();
  const vorn::sha256 digest = random_digest();
  watch("key", s);
  vorn::ecc::compact_signature sig;
  residue::watched([&] { sig = private_key::regenerate(s).sign_compact(digest, true); });
}

// The layer's nonce function on its own: signing overwrites the frames it leaves, so a
// nonce state it forgot to wipe would not show through sign_compact.
void layer_nonce() {
  const vorn::sha256 s = random_scalar();
  const vorn::sha256 digest = random_digest();
  watch("key", s);
  unsigned char nonce[32];
  int ok = 0;
  residue::watched([&] {
    ok = secp256k1_legacy::secp256k1_nonce_function_default(
        nonce, reinterpret_cast<const unsigned char*>(digest.data()),
        reinterpret_cast<const unsigned char*>(s.data()), 3, nullptr);
  });
  if (!ok) std::fprintf(stderr, "residue_check: layer/nonce: the nonce function failed\n");
  vorn::secure_wipe(nonce, sizeof nonce);
}

void k1_get_shared_secret() {
  const vorn::sha256 s = random_scalar();
  const vorn::ecc::public_key other = private_key::regenerate(random_scalar()).get_public_key();
  // The shared point's X, and the secret made from it.
  vorn::ecc::public_key_data shared_point = other.serialize();
  // A context of the check's own, with the sign capability.
  static secp256k1_legacy::secp256k1_context_t* ctx = secp256k1_legacy::secp256k1_context_create(
      secp256k1_legacy::context_flag_verify | secp256k1_legacy::context_flag_sign |
      secp256k1_legacy::context_flag_commit | secp256k1_legacy::context_flag_rangeproof);
  int ok = secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul(
      ctx, reinterpret_cast<unsigned char*>(shared_point.begin()), 33,
      reinterpret_cast<const unsigned char*>(s.data()));
  vorn::sha256 x;
  std::memcpy(x.data(), shared_point.begin() + 1, 32);
  const vorn::sha512 expected = private_key::regenerate(s).get_shared_secret(other);
  watch("key", s);
  watch("shared x", x);
  watch("shared secret", expected);
  vorn::sha512 result;
  residue::watched(
      [&] { ::new (&result) vorn::sha512(private_key::regenerate(s).get_shared_secret(other)); });
  if (!ok || !(result == expected)) std::fprintf(stderr, "residue_check: shared secret differs\n");
}

void k1_child() {
  const vorn::sha256 s = random_scalar();
  const vorn::sha256 offset = random_digest();
  const vorn::sha256 child = private_key::regenerate(s).child(offset).get_secret();
  watch("parent key", s);
  watch("child key", child);
  vorn::ecc::public_key pub;
  residue::watched([&] { pub = private_key::regenerate(s).child(offset).get_public_key(); });
}

void k1_generate_from_seed() {
  const vorn::sha256 seed = random_scalar(), offset = random_scalar();
  const vorn::sha256 key = private_key::generate_from_seed(seed, offset).get_secret();
  watch("seed", seed);
  watch("offset", offset);
  watch("key", key);
  vorn::ecc::public_key pub;
  residue::watched([&] { pub = private_key::generate_from_seed(seed, offset).get_public_key(); });
}

void k1_copies_and_moves() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  residue::watched([&] {
    const private_key k = private_key::regenerate(s);
    auto copy = std::make_unique<private_key>(k);
    auto moved = std::make_unique<private_key>(std::move(*copy));
    copy.reset();
    private_key assigned;
    assigned = *moved;
    assigned = std::move(*moved);
    moved.reset();
    // Reallocations move the keys they hold and free the old blocks.
    std::vector<private_key> keys;
    for (int i = 0; i < 9; ++i) keys.push_back(assigned);
  });
}

void k1_variant_both_ways() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  vorn::ecc::public_key pub;
  residue::watched([&] {
    vorn::variant v;
    vorn::to_variant(private_key::regenerate(s), v);
    private_key back;
    vorn::from_variant(v, back);
    pub = back.get_public_key();
    // The text is the caller's to wipe, as any buffer it keeps a secret in.
    auto& text = const_cast<std::string&>(v.get_string());
    vorn::secure_wipe(text.data(), text.size());
  });
}

// --- R1 -------------------------------------------------------------------------------------

namespace r1 = vorn::crypto::r1;

void r1_regenerate() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  r1::public_key_data pub;
  residue::watched([&] { pub = r1::private_key::regenerate(s).get_public_key().serialize(); });
}

void r1_generate_from_seed() {
  const vorn::sha256 seed = random_scalar(), offset = random_scalar();
  const vorn::sha256 key = r1::private_key::generate_from_seed(seed, offset).get_secret();
  watch("seed", seed);
  watch("offset", offset);
  watch("key", key);
  // The key is made in place and used after the watched run only: any later call in it (a
  // move, the public key) would overwrite the dead frame of generate_from_seed.
  alignas(r1::private_key) unsigned char slot[sizeof(r1::private_key)];
  residue::watched(
      [&] { ::new (slot) r1::private_key(r1::private_key::generate_from_seed(seed, offset)); });
  auto* made = std::launder(reinterpret_cast<r1::private_key*>(slot));
  if (!(made->get_secret() == key))
    std::fprintf(stderr, "residue_check: r1 generate_from_seed differs\n");
  made->~private_key();
}

void r1_get_secret() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  vorn::sha256 out;
  residue::watched([&] { ::new (&out) vorn::sha256(r1::private_key::regenerate(s).get_secret()); });
  if (!(out == s)) std::fprintf(stderr, "residue_check: r1 get_secret differs\n");
}

void r1_sign() {
  const vorn::sha256 s = random_scalar();
  const vorn::sha256 digest = random_digest();
  watch("key", s);
  r1::der_signature sig;
  residue::watched([&] { sig = r1::private_key::regenerate(s).sign(digest); });
}

void r1_sign_compact() {
  const vorn::sha256 s = random_scalar();
  const vorn::sha256 digest = random_digest();
  watch("key", s);
  r1::compact_signature sig;
  residue::watched([&] { sig = r1::private_key::regenerate(s).sign_compact(digest); });
}

void r1_get_shared_secret() {
  const vorn::sha256 s = random_scalar();
  const r1::public_key other = r1::private_key::regenerate(random_scalar()).get_public_key();
  const vorn::sha512 expected = r1::private_key::regenerate(s).get_shared_secret(other);
  watch("key", s);
  watch("shared secret", expected);
  vorn::sha512 result;
  residue::watched([&] {
    ::new (&result) vorn::sha512(r1::private_key::regenerate(s).get_shared_secret(other));
  });
}

// --- key files ------------------------------------------------------------------------------

namespace kf = vorn::crypto::key_files;

// A key file's secret, its point and a passphrase of 24 bytes, all watched.
struct key_file_inputs {
  vorn::sha256 secret = random_scalar();
  kf::point_bytes point;
  vorn::sha256 passphrase_bytes = random_digest();
  key_file_inputs() {
    const auto p = r1::private_key::regenerate(secret).get_public_key().serialize_ecc_point();
    std::memcpy(point.data, p.data, 65);
    // Printable, as a passphrase typed or kept in a file would be.
    for (int i = 0; i < 24; ++i)
      passphrase_bytes.data()[i] = static_cast<char>('a' + (passphrase_bytes.data()[i] & 15));
  }
  vorn::secret<32> key() const { return vorn::secret<32>::from_bytes(secret.data()); }
  vorn::secret_buffer passphrase() const {
    return vorn::secret_buffer::from_bytes(passphrase_bytes.data(), 24);
  }
  void watch_all() const {
    watch("key", secret);
    residue::watch_secret("passphrase", passphrase_bytes.data(), 24);
  }
};

// Reads `file`, which holds the key of `in`, while the call is watched.
void key_file_read_watched(const key_file_inputs& in, const vorn::secret_buffer& file) {
  in.watch_all();
  alignas(kf::key) unsigned char storage[sizeof(kf::key)];
  kf::key* result = nullptr;
  residue::watched([&] {
    result = ::new (storage)
        kf::key(kf::read({file.data(), file.size()}, [&] { return in.passphrase(); }));
  });
  if (!(result->secret == in.key()))
    std::fprintf(stderr, "residue_check: the key file read back another key\n");
  result->~key();
}

void key_file_read(kf::encoding as, kf::private_format format, bool encrypted) {
  const key_file_inputs in;
  const vorn::secret_buffer pass = in.passphrase();
  key_file_read_watched(in, kf::write_private(kf::curve::r1, in.key(), in.point, as, format,
                                              encrypted ? &pass : nullptr));
}

void key_files_read_pkcs8_pem() {
  key_file_read(kf::encoding::pem, kf::private_format::pkcs8, false);
}
void key_files_read_sec1_der() {
  key_file_read(kf::encoding::der, kf::private_format::sec1, false);
}
void key_files_read_encrypted_pkcs8() {
  key_file_read(kf::encoding::pem, kf::private_format::pkcs8, true);
}

// Legacy encrypted PEM is only read, so its file is made by OpenSSL before the watched call.
void key_files_read_legacy_encrypted() {
  const key_file_inputs in;
  const vorn::secret_buffer plain = kf::write_private(kf::curve::r1, in.key(), in.point,
                                                      kf::encoding::der, kf::private_format::sec1);
  const unsigned char* p = plain.data();
  EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &p, long(plain.size()));
  BIO* out = BIO_new(BIO_s_secmem());
  PEM_write_bio_PrivateKey_traditional(
      out, pkey, EVP_aes_256_cbc(),
      reinterpret_cast<const unsigned char*>(in.passphrase_bytes.data()), 24, nullptr, nullptr);
  char* data = nullptr;
  const long length = BIO_get_mem_data(out, &data);
  vorn::secret_buffer file = vorn::secret_buffer::from_bytes(data, size_t(length));
  BIO_free(out);
  EVP_PKEY_free(pkey);
  if (!kf::is_encrypted({file.data(), file.size()}))
    std::fprintf(stderr, "residue_check: the legacy key file is not encrypted\n");
  key_file_read_watched(in, file);
}

void key_file_write(kf::encoding as, kf::private_format format, bool encrypted) {
  const key_file_inputs in;
  const vorn::secret<32> key = in.key();
  const vorn::secret_buffer pass = in.passphrase();
  in.watch_all();
  vorn::secret_buffer file;
  residue::watched([&] {
    file = kf::write_private(kf::curve::r1, key, in.point, as, format, encrypted ? &pass : nullptr);
  });
  if (file.empty()) std::fprintf(stderr, "residue_check: nothing written\n");
}

void key_files_write_pkcs8_pem() {
  key_file_write(kf::encoding::pem, kf::private_format::pkcs8, false);
}
void key_files_write_sec1_der() {
  key_file_write(kf::encoding::der, kf::private_format::sec1, false);
}
void key_files_write_encrypted_pkcs8() {
  key_file_write(kf::encoding::der, kf::private_format::pkcs8, true);
}

// --- commitments and range proofs -----------------------------------------------------------

void ecc_blind() {
  const vorn::ecc::blind_factor_type b = random_scalar();
  const uint64_t value = vorn::testing::random_u64();
  watch("blind", b);
  residue::watch_value("value", value);
  vorn::ecc::commitment_type c;
  residue::watched([&] { c = vorn::ecc::blind(b, value); });
}

void ecc_blind_sum() {
  const std::vector<vorn::ecc::blind_factor_type> in = {random_scalar(), random_scalar(),
                                                        random_scalar()};
  const vorn::ecc::blind_factor_type sum = vorn::ecc::blind_sum(in, 2);
  watch("blind 1", in[0]);
  watch("blind 2", in[1]);
  watch("blind 3", in[2]);
  watch("sum", sum);
  vorn::ecc::blind_factor_type out;
  residue::watched([&] { ::new (&out) vorn::ecc::blind_factor_type(vorn::ecc::blind_sum(in, 2)); });
}

struct proof_inputs {
  vorn::ecc::blind_factor_type blind = random_scalar(), nonce = random_scalar();
  uint64_t value = vorn::testing::random_u64() >> 2;
  vorn::ecc::commitment_type commit = vorn::ecc::blind(blind, value);
};

void ecc_range_proof_sign() {
  const proof_inputs in;
  watch("blind", in.blind);
  watch("nonce", in.nonce);
  residue::watch_value("value", in.value);
  std::vector<char> proof;
  residue::watched([&] {
    residue::calling_with_stack_arguments([&] {
      // Read just before the call, so that no register of this frame keeps it for the
      // callee's prologue to save.
      const volatile uint64_t value = in.value;
      proof = vorn::ecc::range_proof_sign(0, in.commit, in.blind, in.nonce, 0, 64, value);
    });
  });
}

void ecc_verify_range_proof_rewind() {
  const proof_inputs in;
  const std::vector<char> proof =
      vorn::ecc::range_proof_sign(0, in.commit, in.blind, in.nonce, 0, 64, in.value);
  watch("blind", in.blind);
  watch("nonce", in.nonce);
  residue::watch_value("value", in.value);
  vorn::ecc::blind_factor_type blind_out;
  uint64_t value_out = 0, lo = 0, hi = 0;
  std::string message;
  residue::watched([&] {
    (void)vorn::ecc::verify_range_proof_rewind(blind_out, value_out, message, in.nonce, lo, hi,
                                               in.commit, proof);
  });
  if (!(blind_out == in.blind) || value_out != in.value)
    std::fprintf(stderr, "residue_check: rewind did not open the proof\n");
}

// --- the secret types -----------------------------------------------------------------------

// A run-time-sized secret wipes its block before freeing it: when destroyed, when moved over
// and when cleared.
void core_secret_buffer() {
  const vorn::sha256 s = random_scalar();
  watch("secret", s);
  residue::watched([&] {
    auto b = std::make_unique<vorn::secret_buffer>(vorn::secret_buffer::from_bytes(s.data(), 32));
    vorn::secret_buffer other = vorn::secret_buffer::from_bytes(s.data(), 32);
    other = std::move(*b);
    b.reset();
    other.clear();
  });
}

// --- the check of the check ----------------------------------------------------------------

// Leaves a copy of its secret in its own frame.
[[gnu::noinline]] void leaves_a_stack_copy(const vorn::sha256& s) {
  unsigned char copy[32];
  for (int i = 0; i < 32; ++i) copy[i] = static_cast<unsigned char>(s.data()[i]);
  __asm__ volatile("" : : "r"(copy) : "memory");
}

// Frees a block that still holds a copy, in limbs.
[[gnu::noinline]] void frees_a_copy(const vorn::sha256& s) {
  auto* limbs = static_cast<unsigned char*>(std::malloc(48));
  for (int i = 0; i < 32; ++i) limbs[i] = static_cast<unsigned char>(s.data()[31 - i]);
  __asm__ volatile("" : : "r"(limbs) : "memory");
  std::free(limbs);
}

void bites_stack() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  residue::watched([&] { leaves_a_stack_copy(s); });
}

void bites_heap() {
  const vorn::sha256 s = random_scalar();
  watch("key", s);
  residue::watched([&] { frees_a_copy(s); });
}

struct check_case {
  const char* name;
  void (*run)();
};

const check_case cases[] = {
    {"k1/regenerate_get_public_key", k1_regenerate_get_public_key},
    {"k1/sign_compact", k1_sign_compact},
    {"layer/nonce", layer_nonce},
    {"k1/get_shared_secret", k1_get_shared_secret},
    {"k1/child", k1_child},
    {"k1/generate_from_seed", k1_generate_from_seed},
    {"k1/copies_and_moves", k1_copies_and_moves},
    {"k1/variant_both_ways", k1_variant_both_ways},
    {"r1/regenerate", r1_regenerate},
    {"r1/generate_from_seed", r1_generate_from_seed},
    {"r1/get_secret", r1_get_secret},
    {"r1/sign", r1_sign},
    {"r1/sign_compact", r1_sign_compact},
    {"r1/get_shared_secret", r1_get_shared_secret},
    {"keyfiles/read_pkcs8_pem", key_files_read_pkcs8_pem},
    {"keyfiles/read_sec1_der", key_files_read_sec1_der},
    {"keyfiles/read_encrypted_pkcs8", key_files_read_encrypted_pkcs8},
    {"keyfiles/read_legacy_encrypted", key_files_read_legacy_encrypted},
    {"keyfiles/write_pkcs8_pem", key_files_write_pkcs8_pem},
    {"keyfiles/write_sec1_der", key_files_write_sec1_der},
    {"keyfiles/write_encrypted_pkcs8", key_files_write_encrypted_pkcs8},
    {"ecc/blind", ecc_blind},
    {"ecc/blind_sum", ecc_blind_sum},
    {"ecc/range_proof_sign", ecc_range_proof_sign},
    {"ecc/verify_range_proof_rewind", ecc_verify_range_proof_rewind},
    {"core/secret_buffer", core_secret_buffer},
};

const check_case bites_cases[] = {
    {"bites/stack", bites_stack},
    {"bites/heap", bites_heap},
};

bool run(const check_case& c) {
  residue::clear_secrets();
  residue::reset_findings();
  accepted_findings = 0;
  c.run();
  const int failures = judge(c.name);
  std::fprintf(stderr, "residue_check: %s: %s\n", c.name,
               failures            ? "FAILED"
               : accepted_findings ? "passes, with OpenSSL's listed residue"
                                   : "clean");
  residue::clear_secrets();
  return failures == 0;
}

}  // namespace

int main(int argc, char** argv) {
  residue::reserve_stack();
  // Lazy statics (contexts, groups, OpenSSL's tables, the wrappers' own look-ups) are made
  // before any watched run: one pass over the cases' calls, unwatched.
  residue::enable(false);
  for (const check_case& c : cases) c.run();
  for (const check_case& c : bites_cases) c.run();
  residue::enable(true);
  residue::clear_secrets();
  std::vector<std::string> names(argv + 1, argv + argc);
  if (names.size() == 1 && names[0] == "--bites") {
    for (const check_case& c : bites_cases) run(c);
    std::fprintf(stderr, "residue_check: %d of 2 deliberate copies found\n", cases_with_findings);
    return cases_with_findings == 2 ? 1 : 0;
  }
  int ran = 0;
  for (const check_case& c : cases) {
    bool wanted = names.empty();
    for (const std::string& n : names) wanted |= n == c.name;
    if (!wanted) continue;
    if (!run(c)) ++failed_cases;
    ++ran;
  }
  if (ran == 0 || (!names.empty() && ran != static_cast<int>(names.size()))) {
    std::fprintf(stderr, "residue_check: unknown case name\n");
    return 2;
  }
  std::fprintf(stderr, "residue_check: %d of %d cases pass\n", ran - failed_cases, ran);
  return failed_cases ? 1 : 0;
}
