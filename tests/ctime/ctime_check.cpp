// The constant-time check. Each case marks its secrets undefined for valgrind's memcheck and
// runs the calls that take them; memcheck then reports every branch and every memory address
// that depends on a secret ("conditional jump or move depends on uninitialised value", "use of
// uninitialised value"), and the run fails through valgrind's --error-exitcode. What a call
// hands back to a caller who may see it (a public key, a finished signature or proof, a
// commitment, a validity result) is marked public by the code that makes it, so the cases
// only check those results.
//
// ctime_check            runs every case
// ctime_check NAME...    runs the named cases
// ctime_check --bites    runs only a function that branches on its secret, which must fail
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <valgrind/valgrind.h>

#include <secp256k1_legacy/commitment.hpp>
#include <secp256k1_legacy/secp256k1.hpp>
#include <vorn/core/ctime.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>

namespace {

namespace legacy = secp256k1_legacy;
using vorn::ctime::classify;
using vorn::ctime::declassify;

int failures = 0;

void expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ctime_check: %s failed\n", what);
  ++failures;
}

legacy::secp256k1_context_t* layer() {
  static legacy::secp256k1_context_t* ctx = legacy::secp256k1_context_create(
      legacy::context_flag_verify | legacy::context_flag_sign | legacy::context_flag_commit |
      legacy::context_flag_rangeproof);
  return ctx;
}

struct bytes32 {
  unsigned char b[32];
  explicit bytes32(unsigned char fill) { std::memset(b, fill, sizeof b); }
};

// --- the layer's calls that take a secret ------------------------------------------------

void layer_pubkey_create() {
  bytes32 secret(0x31);
  classify(secret.b, 32);
  unsigned char pub[65];
  int len = 0;
  expect(legacy::secp256k1_ec_pubkey_create(layer(), pub, &len, secret.b, 1) && len == 33,
         "pubkey_create");
}

void layer_sign_compact() {
  bytes32 secret(0x32), digest(0x5A);
  classify(secret.b, 32);
  unsigned char sig[64];
  int recid = -1;
  expect(legacy::secp256k1_ecdsa_sign_compact(layer(), digest.b, sig, secret.b, nullptr, nullptr,
                                              &recid),
         "sign_compact");
}

void layer_tweak_mul() {
  bytes32 other(0x33), secret(0x34);
  unsigned char pub[33];
  int len = 0;
  expect(legacy::secp256k1_ec_pubkey_create(layer(), pub, &len, other.b, 1), "pubkey_create");
  classify(secret.b, 32);
  // The product is the shared point: it stays secret.
  expect(legacy::secp256k1_ec_pubkey_tweak_mul(layer(), pub, 33, secret.b), "tweak_mul");
}

void layer_pedersen_commit() {
  bytes32 blind(0x35);
  for (uint64_t value : {uint64_t{0}, uint64_t{1}, ~uint64_t{0}}) {
    classify(blind.b, 32);
    classify(&value, sizeof value);
    unsigned char c[33];
    expect(legacy::secp256k1_pedersen_commit(layer(), c, blind.b, value), "pedersen_commit");
  }
  // A zero blind with a non-zero value, whose b·G is the point at infinity.
  bytes32 zero(0);
  uint64_t value = 9;
  classify(zero.b, 32);
  classify(&value, sizeof value);
  unsigned char c[33];
  expect(legacy::secp256k1_pedersen_commit(layer(), c, zero.b, value),
         "pedersen_commit, zero blind");
}

void layer_blind_sum() {
  bytes32 a(0x36), b(0x37), c(0x38);
  classify(a.b, 32);
  classify(b.b, 32);
  classify(c.b, 32);
  const unsigned char* in[] = {a.b, b.b, c.b};
  unsigned char out[32];
  expect(legacy::secp256k1_pedersen_blind_sum(layer(), out, in, 3, 2), "blind_sum");
}

// One proof per shape: 64 bits, an odd mantissa, an exponent, m = 0 with an exponent, exact.
struct proof_shape {
  uint64_t min, value;
  int exp, bits;
};
const proof_shape shapes[] = {{0, 0x0123456789ABCDEFull, 0, 64},
                              {5, 5 + 77, 0, 7},
                              {100, 100 + 4321000 + 17, 3, 20},
                              {0, 999, 3, 0},
                              {0, 42, -1, 0}};

void layer_rangeproof_sign_and_rewind() {
  for (const proof_shape& s : shapes) {
    bytes32 blind(0x39), nonce(0x3A);
    unsigned char commit[33];
    expect(legacy::secp256k1_pedersen_commit(layer(), commit, blind.b, s.value), "pedersen_commit");
    uint64_t value = s.value;
    classify(blind.b, 32);
    classify(nonce.b, 32);
    classify(&value, sizeof value);
    std::vector<unsigned char> proof(legacy::rangeproof_max_size);
    int len = legacy::rangeproof_max_size;
    if (!legacy::secp256k1_rangeproof_sign(layer(), proof.data(), &len, s.min, commit, blind.b,
                                           nonce.b, s.exp, s.bits, value)) {
      expect(false, "rangeproof_sign");
      continue;
    }
    // Rewinding: the nonce is the secret; the opened blind and value stay secret.
    bytes32 rewind_nonce(0x3A), blind_out(0);
    classify(rewind_nonce.b, 32);
    uint64_t value_out = 0, lo = 0, hi = 0;
    unsigned char msg[1];
    int msg_len = 0;
    expect(legacy::secp256k1_rangeproof_rewind(layer(), blind_out.b, &value_out, msg, &msg_len,
                                               rewind_nonce.b, &lo, &hi, commit, proof.data(), len),
           "rangeproof_rewind");
    // A nonce that does not open the proof fails on its validity alone.
    bytes32 wrong(0x3B);
    classify(wrong.b, 32);
    expect(!legacy::secp256k1_rangeproof_rewind(layer(), blind_out.b, &value_out, msg, &msg_len,
                                                wrong.b, &lo, &hi, commit, proof.data(), len),
           "rangeproof_rewind with another nonce");
  }
}

// Scalars the layer must refuse, by their validity alone: zero, the group order n, and
// 2^256 - 1.
struct bytes32_value {
  unsigned char b[32];
};
bytes32_value invalid_scalars[3] = {};

void fill_invalid_scalars() {
  static const unsigned char n[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
                                      0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B,
                                      0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
  std::memset(invalid_scalars[0].b, 0, 32);
  std::memcpy(invalid_scalars[1].b, n, 32);
  std::memset(invalid_scalars[2].b, 0xFF, 32);
}

void layer_invalid_scalars() {
  fill_invalid_scalars();
  bytes32 other(0x3C);
  unsigned char base[33];
  int len = 0;
  expect(legacy::secp256k1_ec_pubkey_create(layer(), base, &len, other.b, 1), "pubkey_create");
  for (bytes32_value& v : invalid_scalars) {
    // A zero blind commits (to value·H); the others are refused.
    const bool zero = &v == &invalid_scalars[0];
    bytes32_value secret = v;
    classify(secret.b, 32);
    unsigned char pub[65];
    int out_len = 0;
    expect(!legacy::secp256k1_ec_pubkey_create(layer(), pub, &out_len, secret.b, 1),
           "pubkey_create refuses an invalid secret");
    unsigned char shared[33];
    std::memcpy(shared, base, 33);
    expect(!legacy::secp256k1_ec_pubkey_tweak_mul(layer(), shared, 33, secret.b),
           "tweak_mul refuses an invalid tweak");
    unsigned char commit[33];
    expect(legacy::secp256k1_pedersen_commit(layer(), commit, secret.b, 5) == (zero ? 1 : 0),
           "pedersen_commit refuses a blind not below n");
    bytes32 ok(0x3D);
    classify(ok.b, 32);
    const unsigned char* in[] = {ok.b, secret.b};
    unsigned char sum[32];
    (void)legacy::secp256k1_pedersen_blind_sum(layer(), sum, in, 2, 1);
  }
}

// Uncompressed (65-byte) keys: made from a secret, and multiplied by one.
void layer_uncompressed_keys() {
  bytes32 secret(0x3E), tweak(0x3F);
  classify(secret.b, 32);
  unsigned char pub[65];
  int len = 0;
  expect(legacy::secp256k1_ec_pubkey_create(layer(), pub, &len, secret.b, 0) && len == 65,
         "pubkey_create, uncompressed");
  declassify(pub, sizeof pub);
  classify(tweak.b, 32);
  expect(legacy::secp256k1_ec_pubkey_tweak_mul(layer(), pub, 65, tweak.b),
         "tweak_mul of an uncompressed key");
}

// Proofs at the edges of the digits and exponents: the value at the minimum (every digit 0),
// every digit 3, the largest exponent, a zero blind, and a buffer too small for the proof.
void layer_rangeproof_edges() {
  struct edge {
    uint64_t min, value;
    int exp, bits;
    bool zero_blind;
    int capacity;
    bool signs;
  };
  const edge edges[] = {
      {1000, 1000, 0, 8, false, legacy::rangeproof_max_size, true},
      {0, 255, 0, 8, false, legacy::rangeproof_max_size, true},
      {0, 0xFFFFFFFFFFFFFFFFull, 0, 64, false, legacy::rangeproof_max_size, true},
      {0, 5000000000000000007ull, 18, 3, false, legacy::rangeproof_max_size, true},
      {0, 77, 0, 8, true, legacy::rangeproof_max_size, true},
      {0, 77, 0, 8, false, 100, false},
  };
  for (const edge& e : edges) {
    bytes32 blind(e.zero_blind ? 0 : 0x4A), nonce(0x4B);
    unsigned char commit[33];
    expect(legacy::secp256k1_pedersen_commit(layer(), commit, blind.b, e.value), "pedersen_commit");
    uint64_t value = e.value;
    classify(blind.b, 32);
    classify(nonce.b, 32);
    classify(&value, sizeof value);
    std::vector<unsigned char> proof(legacy::rangeproof_max_size);
    int len = e.capacity;
    const int ok = legacy::secp256k1_rangeproof_sign(layer(), proof.data(), &len, e.min, commit,
                                                     blind.b, nonce.b, e.exp, e.bits, value);
    expect(ok == (e.signs ? 1 : 0), "rangeproof_sign at an edge");
    if (!ok) continue;
    bytes32 rewind_nonce(0x4B), blind_out(0);
    classify(rewind_nonce.b, 32);
    uint64_t value_out = 0, lo = 0, hi = 0;
    unsigned char msg[1];
    int msg_len = 0;
    expect(legacy::secp256k1_rangeproof_rewind(layer(), blind_out.b, &value_out, msg, &msg_len,
                                               rewind_nonce.b, &lo, &hi, commit, proof.data(), len),
           "rangeproof_rewind at an edge");
  }
}

// --- the library's calls that run through the layer --------------------------------------

vorn::ecc::blind_factor_type factor(unsigned char fill) {
  vorn::ecc::blind_factor_type f;
  std::memset(f.data(), fill, f.data_size());
  return f;
}

void ecc_blind() {
  vorn::ecc::blind_factor_type b = factor(0x41);
  uint64_t value = 1234;
  classify(b.data(), 32);
  classify(&value, sizeof value);
  (void)vorn::ecc::blind(b, value);
}

void ecc_blind_sum() {
  std::vector<vorn::ecc::blind_factor_type> in = {factor(0x42), factor(0x43), factor(0x44)};
  for (auto& f : in) classify(f.data(), 32);
  (void)vorn::ecc::blind_sum(in, 1);
}

void ecc_range_proof_sign_and_rewind() {
  for (const proof_shape& s : {shapes[0], shapes[2]}) {
    vorn::ecc::blind_factor_type b = factor(0x45), nonce = factor(0x46);
    vorn::ecc::commitment_type c = vorn::ecc::blind(b, s.value);
    uint64_t value = s.value;
    classify(b.data(), 32);
    classify(nonce.data(), 32);
    classify(&value, sizeof value);
    std::vector<char> proof = vorn::ecc::range_proof_sign(
        s.min, c, b, nonce, static_cast<int8_t>(s.exp), static_cast<uint8_t>(s.bits), value);
    vorn::ecc::blind_factor_type rewind_nonce = factor(0x46), blind_out;
    classify(rewind_nonce.data(), 32);
    uint64_t value_out, lo, hi;
    std::string message;
    expect(vorn::ecc::verify_range_proof_rewind(blind_out, value_out, message, rewind_nonce, lo, hi,
                                                c, proof),
           "verify_range_proof_rewind");
  }
}

// --- K1 keys --------------------------------------------------------------------------------

vorn::sha256 digest_of(unsigned char fill) {
  vorn::sha256 d;
  std::memset(d.data(), fill, d.data_size());
  return d;
}

// `s` marked secret, as a caller's key would be.
vorn::sha256 secret(vorn::sha256 s) {
  classify(s.data(), s.data_size());
  return s;
}

vorn::sha256 secret_of(unsigned char fill) { return secret(digest_of(fill)); }

// The group order n.
vorn::sha256 k1_order() {
  return vorn::sha256("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
}

template <typename F>
bool throws(F&& f) {
  try {
    f();
  } catch (const vorn::exception&) {
    return true;
  }
  return false;
}

void k1_regenerate_get_public_key() {
  using vorn::ecc::private_key;
  const private_key k = private_key::regenerate(secret_of(0x51));
  const vorn::ecc::public_key pub = k.get_public_key();
  expect(pub.valid() && pub == private_key::regenerate(digest_of(0x51)).get_public_key(),
         "get_public_key");
  // Refused by their validity alone: the empty key, and a secret not below n.
  expect(throws([] { (void)private_key::regenerate(secret_of(0)).get_public_key(); }),
         "get_public_key of the empty key");
  expect(throws([] { (void)private_key::regenerate(secret(k1_order())).get_public_key(); }),
         "get_public_key of n");
}

void k1_sign_compact() {
  const vorn::ecc::private_key k = vorn::ecc::private_key::regenerate(secret_of(0x52));
  const vorn::ecc::public_key pub = k.get_public_key();
  for (bool canonical : {true, false}) {
    for (unsigned char d : {0x01, 0x6B}) {
      const vorn::sha256 digest = digest_of(d);
      const vorn::ecc::compact_signature sig = k.sign_compact(digest, canonical);
      expect(vorn::ecc::public_key(sig, digest, canonical) == pub, "sign_compact recovers");
    }
  }
}

void k1_get_shared_secret() {
  using vorn::ecc::private_key;
  const private_key a = private_key::regenerate(secret_of(0x53));
  const private_key b = private_key::regenerate(secret_of(0x54));
  vorn::sha512 ab = a.get_shared_secret(b.get_public_key());
  vorn::sha512 ba = b.get_shared_secret(a.get_public_key());
  // The case is the caller here, who may compare what it derived.
  declassify(ab.data(), ab.data_size());
  declassify(ba.data(), ba.data_size());
  expect(ab == ba, "get_shared_secret is symmetric");
  expect(throws([&] {
           (void)private_key::regenerate(secret(k1_order())).get_shared_secret(b.get_public_key());
         }),
         "get_shared_secret with a secret of n");
}

void k1_generate_from_seed() {
  using vorn::ecc::private_key;
  const private_key k = private_key::generate_from_seed(secret_of(0x55), secret_of(0x56));
  expect(k.get_public_key() ==
             private_key::generate_from_seed(digest_of(0x56), digest_of(0x55)).get_public_key(),
         "generate_from_seed");
  // A sum of n gives the empty key, which get_public_key refuses.
  vorn::sha256 n_minus_1 = k1_order(), one;
  n_minus_1.data()[31] = 0x40;
  one.data()[31] = 1;
  expect(throws([&] {
           (void)private_key::generate_from_seed(secret(n_minus_1), secret(one)).get_public_key();
         }),
         "generate_from_seed to the empty key");
}

void k1_child() {
  const vorn::ecc::private_key k = vorn::ecc::private_key::regenerate(secret_of(0x57));
  const vorn::sha256 offset = digest_of(0x58);
  expect(k.child(offset).get_public_key() == k.get_public_key().child(offset), "child");
}

void k1_private_key_text() {
  using vorn::ecc::private_key;
  vorn::variant v;
  vorn::to_variant(private_key::regenerate(secret_of(0x59)), v);
  private_key back;
  vorn::from_variant(v, back);
  expect(back.get_public_key() == private_key::regenerate(digest_of(0x59)).get_public_key(),
         "private key text both ways");
  // A text with a non-hex digit is refused by its validity, naming the length and position.
  std::string text(64, 'a');
  text[41] = 'x';
  classify(text.data(), text.size());
  std::string what;
  try {
    vorn::from_variant(vorn::variant(text), back);
  } catch (const vorn::exception& e) {
    what = e.to_detail_string();
  }
  expect(what.find("64 characters") != std::string::npos &&
             what.find("position 41") != std::string::npos &&
             what.find("aaaa") == std::string::npos,
         "malformed private key text");
}

// --- R1 keys --------------------------------------------------------------------------------

void r1_regenerate() {
  using vorn::crypto::r1::private_key;
  const private_key k = private_key::regenerate(secret_of(0x61));
  expect(k.get_public_key().serialize() ==
             private_key::regenerate(digest_of(0x61)).get_public_key().serialize(),
         "r1 regenerate");
  vorn::sha256 secret = k.get_secret();
  declassify(secret.data(), secret.data_size());
  expect(secret == digest_of(0x61), "r1 get_secret");
}

void r1_generate_from_seed() {
  using vorn::crypto::r1::private_key;
  const private_key k = private_key::generate_from_seed(secret_of(0x68), secret_of(0x69));
  expect(k.get_public_key().serialize() ==
             private_key::generate_from_seed(digest_of(0x69), digest_of(0x68))
                 .get_public_key()
                 .serialize(),
         "r1 generate_from_seed");
}

void r1_sign() {
  const vorn::crypto::r1::private_key k =
      vorn::crypto::r1::private_key::regenerate(secret_of(0x62));
  vorn::crypto::r1::public_key pub = k.get_public_key();
  const vorn::sha256 digest = digest_of(0x63);
  expect(pub.verify(digest, k.sign(digest)), "r1 sign");
}

void r1_sign_compact() {
  const vorn::crypto::r1::private_key k =
      vorn::crypto::r1::private_key::regenerate(secret_of(0x64));
  const vorn::sha256 digest = digest_of(0x65);
  const vorn::crypto::r1::compact_signature sig = k.sign_compact(digest);
  expect(vorn::crypto::r1::public_key(sig, digest).serialize() == k.get_public_key().serialize(),
         "r1 sign_compact recovers");
}

void r1_get_shared_secret() {
  using vorn::crypto::r1::private_key;
  const private_key a = private_key::regenerate(secret_of(0x66));
  const private_key b = private_key::regenerate(secret_of(0x67));
  vorn::sha512 ab = a.get_shared_secret(b.get_public_key());
  vorn::sha512 ba = b.get_shared_secret(a.get_public_key());
  declassify(ab.data(), ab.data_size());
  declassify(ba.data(), ba.data_size());
  expect(ab == ba, "r1 get_shared_secret is symmetric");
}

// --- the check of the check ----------------------------------------------------------------

// Compares its secret the way memcmp does, stopping at the first difference: the number of
// bytes it reads, and so its time, follows the secret.
__attribute__((noinline)) int branches_on_a_secret(const unsigned char* secret,
                                                   const unsigned char* guess) {
  for (int i = 0; i < 32; ++i)
    if (secret[i] != guess[i]) return i;
  return 32;
}

void bites() {
  bytes32 secret(0x47), guess(0x47);
  guess.b[20] = 0;
  classify(secret.b, 32);
  volatile int sink = branches_on_a_secret(secret.b, guess.b);
  (void)sink;
}

struct check_case {
  const char* name;
  void (*run)();
};

const check_case cases[] = {
    {"layer/pubkey_create", layer_pubkey_create},
    {"layer/sign_compact", layer_sign_compact},
    {"layer/tweak_mul", layer_tweak_mul},
    {"layer/pedersen_commit", layer_pedersen_commit},
    {"layer/blind_sum", layer_blind_sum},
    {"layer/rangeproof_sign_and_rewind", layer_rangeproof_sign_and_rewind},
    {"layer/invalid_scalars", layer_invalid_scalars},
    {"layer/uncompressed_keys", layer_uncompressed_keys},
    {"layer/rangeproof_edges", layer_rangeproof_edges},
    {"ecc/blind", ecc_blind},
    {"ecc/blind_sum", ecc_blind_sum},
    {"ecc/range_proof_sign_and_rewind", ecc_range_proof_sign_and_rewind},
    {"k1/regenerate_get_public_key", k1_regenerate_get_public_key},
    {"k1/sign_compact", k1_sign_compact},
    {"k1/get_shared_secret", k1_get_shared_secret},
    {"k1/generate_from_seed", k1_generate_from_seed},
    {"k1/child", k1_child},
    {"k1/private_key_text", k1_private_key_text},
    {"r1/regenerate", r1_regenerate},
    {"r1/generate_from_seed", r1_generate_from_seed},
    {"r1/sign", r1_sign},
    {"r1/sign_compact", r1_sign_compact},
    {"r1/get_shared_secret", r1_get_shared_secret},
};

}  // namespace

int main(int argc, char** argv) {
  if (!RUNNING_ON_VALGRIND)
    std::fprintf(stderr, "ctime_check: not under valgrind, so the marks check nothing\n");
  std::vector<std::string> names(argv + 1, argv + argc);
  if (names.size() == 1 && names[0] == "--bites") {
    bites();
    return 0;
  }
  int ran = 0;
  for (const check_case& c : cases) {
    bool wanted = names.empty();
    for (const std::string& n : names) wanted |= n == c.name;
    if (!wanted) continue;
    std::fprintf(stderr, "ctime_check: %s\n", c.name);
    c.run();
    ++ran;
  }
  if (ran == 0 || (!names.empty() && ran != static_cast<int>(names.size()))) {
    std::fprintf(stderr, "ctime_check: unknown case name\n");
    return 2;
  }
  return failures ? 1 : 0;
}
