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
#include <vorn/crypto/range_proof.hpp>

namespace {

namespace legacy = secp256k1_legacy;
using vorn::ctime::classify;

int failures = 0;

void expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ctime_check: %s failed\n", what);
  ++failures;
}

legacy::secp256k1_context_t* layer() {
  static legacy::secp256k1_context_t* ctx = legacy::secp256k1_context_create(0x183);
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
  expect(legacy::secp256k1_ec_pubkey_create(layer(), pub, &len, secret.b, 1) && len == 33, "pubkey_create");
}

void layer_sign_compact() {
  bytes32 secret(0x32), digest(0x5A);
  classify(secret.b, 32);
  unsigned char sig[64];
  int recid = -1;
  expect(legacy::secp256k1_ecdsa_sign_compact(layer(), digest.b, sig, secret.b, nullptr, nullptr, &recid),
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
  expect(legacy::secp256k1_pedersen_commit(layer(), c, zero.b, value), "pedersen_commit, zero blind");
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
const proof_shape shapes[] = {
    {0, 0x0123456789ABCDEFull, 0, 64}, {5, 5 + 77, 0, 7}, {100, 100 + 4321000 + 17, 3, 20}, {0, 999, 3, 0}, {0, 42, -1, 0}};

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
    if (!legacy::secp256k1_rangeproof_sign(layer(), proof.data(), &len, s.min, commit, blind.b, nonce.b, s.exp, s.bits,
                                           value)) {
      expect(false, "rangeproof_sign");
      continue;
    }
    // Rewinding: the nonce is the secret; the opened blind and value stay secret.
    bytes32 rewind_nonce(0x3A), blind_out(0);
    classify(rewind_nonce.b, 32);
    uint64_t value_out = 0, lo = 0, hi = 0;
    unsigned char msg[1];
    int msg_len = 0;
    expect(legacy::secp256k1_rangeproof_rewind(layer(), blind_out.b, &value_out, msg, &msg_len, rewind_nonce.b, &lo, &hi,
                                               commit, proof.data(), len),
           "rangeproof_rewind");
    // A nonce that does not open the proof fails on its validity alone.
    bytes32 wrong(0x3B);
    classify(wrong.b, 32);
    expect(!legacy::secp256k1_rangeproof_rewind(layer(), blind_out.b, &value_out, msg, &msg_len, wrong.b, &lo, &hi,
                                                commit, proof.data(), len),
           "rangeproof_rewind with another nonce");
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
    std::vector<char> proof = vorn::ecc::range_proof_sign(s.min, c, b, nonce, static_cast<int8_t>(s.exp),
                                                          static_cast<uint8_t>(s.bits), value);
    vorn::ecc::blind_factor_type rewind_nonce = factor(0x46), blind_out;
    classify(rewind_nonce.data(), 32);
    uint64_t value_out, lo, hi;
    std::string message;
    expect(vorn::ecc::verify_range_proof_rewind(blind_out, value_out, message, rewind_nonce, lo, hi, c, proof),
           "verify_range_proof_rewind");
  }
}

// --- the check of the check ----------------------------------------------------------------

// Compares its secret the way memcmp does, stopping at the first difference: the number of
// bytes it reads, and so its time, follows the secret.
__attribute__((noinline)) int branches_on_a_secret(const unsigned char* secret, const unsigned char* guess) {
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
    {"ecc/blind", ecc_blind},
    {"ecc/blind_sum", ecc_blind_sum},
    {"ecc/range_proof_sign_and_rewind", ecc_range_proof_sign_and_rewind},
    // The key cases go through library code that is being made constant-time, and join here
    // when it is: K1 regenerate with get_public_key, sign_compact, get_shared_secret, the
    // private child, the private-key text both ways; R1 regenerate, sign, sign_compact,
    // get_shared_secret. Reports inside OpenSSL that they bring go to valgrind.supp, one
    // entry each with the reason.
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
