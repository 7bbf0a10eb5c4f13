// k1_signatures.json and r1_signatures.json: compact signatures and their recovery.
//
// K1 signing is deterministic: each vector lists the nonce generator's outputs up to the
// attempt that gave the canonical signature, the first signature (attempt 1) and the
// canonical one, all checked against the library's sign_compact. R1 signing draws its nonce
// inside OpenSSL, so the vectors fix it instead: each is OpenSSL's ECDSA with the stated
// nonce, turned into the compact form by the library's signature_from_ecdsa.
#include <cstring>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <secp256k1_legacy/secp256k1.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>

#include "curves.hpp"
#include "vectors.hpp"

namespace conformance {
namespace {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;
using sig65 = vorn::array<unsigned char, 65>;

// The pointer aims into `d` itself, so it is valid only while that digest lives.
const unsigned char* bytes(const vorn::sha256& d) {
  return reinterpret_cast<const unsigned char*>(d.data());
}

// --- K1 ----------------------------------------------------------------------------------

const secp256k1_legacy::secp256k1_context_t* layer() {
  // Created on the first call and reused by later ones, so the signatures share a single context.
  static secp256k1_legacy::secp256k1_context_t* ctx = secp256k1_legacy::secp256k1_context_create(
      secp256k1_legacy::context_flag_verify | secp256k1_legacy::context_flag_sign);
  return ctx;
}

// The nonce of attempt `*data`, plus any attempts the signer skips.
int nonce_of_attempt(unsigned char* nonce32, const unsigned char* msg32, const unsigned char* key32,
                     unsigned int skipped, const void* data) {
  // `data` must point to an unsigned. Adding `skipped` moves the generator on when the signer
  // rejects a nonce and asks again: attempt 3 with one skip reads output 4. Without it the signer
  // would be handed the same rejected nonce again.
  return secp256k1_legacy::secp256k1_nonce_function_default(
      nonce32, msg32, key32, *static_cast<const unsigned*>(data) + skipped, nullptr);
}

// The compact signature that the nonce of `attempt` gives.
sig65 k1_sign_at(const vorn::sha256& secret, const vorn::sha256& d, unsigned attempt) {
  // Byte 0 is left for the header, so the signer writes r at bytes 1 to 32 and s at bytes 33 to
  // 64.
  sig65 s;
  int recid = -1;
  require(
      secp256k1_legacy::secp256k1_ecdsa_sign_compact(layer(), bytes(d), s.data + 1, bytes(secret),
                                                     nonce_of_attempt, &attempt, &recid) == 1,
      "k1 signing with a given attempt");
  // The header is 27 plus 4 for a compressed key plus the recovery id. Ids 0 to 3 therefore give
  // headers 31 to 34.
  s.data[0] = static_cast<unsigned char>(31 + recid);
  return s;
}

// Asks the generator directly for the output that nonce_of_attempt hands over when nothing has
// been skipped, so the listed nonces can be compared with the signatures.
std::string k1_candidate(const vorn::sha256& secret, const vorn::sha256& d, unsigned attempt) {
  unsigned char k[32];
  require(secp256k1_legacy::secp256k1_nonce_function_default(k, bytes(d), bytes(secret), attempt,
                                                             nullptr) == 1,
          "k1 nonce");
  return hex(k, 32);
}

// What write_k1 keeps of each signing: the JSON to emit, and the values it needs later to choose
// vectors for recovery. `first` and `canonical` are hex of the 65 bytes, and they are equal when
// `attempt` is 1.
struct k1_signing {
  json vector;
  unsigned attempt = 0;
  std::string first, canonical;
};

// Rebuilds the library's signing from single attempts, then requires the library to agree. A
// mismatch stops the generator before the vector is returned.
k1_signing k1_sign(const std::string& id, const vorn::sha256& secret, const vorn::sha256& d) {
  const k1::private_key key = k1::private_key::regenerate(secret);
  const k1::public_key pub = key.get_public_key();
  k1_signing out;
  // Output 0 is listed although signing starts at attempt 1. This makes the index in the list
  // equal to the attempt: a signature made at attempt 3 comes with four nonces, and its own is the
  // last.
  std::vector<std::string> candidates = {k1_candidate(secret, d, 0)};
  sig65 s;
  // There is no upper limit: the loop ends at the first canonical signature, and `s` still holds
  // that one afterwards.
  for (unsigned a = 1;; ++a) {
    candidates.push_back(k1_candidate(secret, d, a));
    s = k1_sign_at(secret, d, a);
    if (a == 1) out.first = hex(s);
    if (k1::public_key::is_canonical(s)) {
      out.attempt = a;
      break;
    }
  }
  out.canonical = hex(s);
  // With false the library does not insist on a canonical result, so it must stop at attempt 1
  // even where the loop above went further.
  require(hex(key.sign_compact(d, false)) == out.first, id + ": the first signature is attempt 1");
  require(hex(key.sign_compact(d, true)) == out.canonical,
          id + ": the canonical signature is the first canonical attempt");
  // Recovery runs with the canonical check on, which `s` passes because the loop ended on it.
  require(k1::public_key(s, d, true) == pub, id + ": the signature recovers its key");
  // The recovery id is read back from the header by taking off the 31 that k1_sign_at added.
  out.vector = {{"id", id},
                {"type", "sign"},
                {"secret", hex_of(secret)},
                {"public", hex(pub.serialize())},
                {"digest", hex_of(d)},
                {"nonces", candidates},
                {"first_signature", out.first},
                {"attempt", out.attempt},
                {"signature", out.canonical},
                {"recovery_id", s.data[0] - 31}};
  return out;
}

// Why the library refuses to recover a K1 key, as the vectors state it.
std::string k1_recovery_refusal(const sig65& s, const vorn::sha256& d, bool check) {
  // The recovered key is thrown away here, as only the outcome matters. An empty result means the
  // key was recovered.
  try {
    (void)k1::public_key(s, d, check);
  } catch (...) {
    const std::string m = current_message();
    if (m == "unable to reconstruct public key from signature") return "header";
    // rfind with position 0 can match only at the start, so this tests a prefix. The rest of the
    // message may vary, while the header message above must match in full.
    if (m.rfind("is_canonical( c )", 0) == 0) return "canonical";
    if (m.rfind("secp256k1_ecdsa_recover_compact(", 0) == 0) return "recovery";
    // This text equals none of the reasons the callers expect, so the check in add_k1_recovery
    // fails and shows the message.
    return "unexpected: " + m;
  }
  return "";
}

// An empty `expected_reason` means that recovery must succeed. The actual outcome is compared with
// it before the vector is added, so a wrong reason, an unexpected refusal and an unexpected
// success are caught alike.
void add_k1_recovery(vector_file& f, const std::string& id, const sig65& s, const vorn::sha256& d,
                     bool check, const std::string& expected_reason = "") {
  json v = {{"id", id},
            {"type", "recover"},
            {"signature", hex(s)},
            {"digest", hex_of(d)},
            {"check_canonical", check}};
  const std::string reason = k1_recovery_refusal(s, d, check);
  require(reason == expected_reason, id + ": refused for " + reason);
  // The lambda recovers the key again because k1_recovery_refusal does not return it. It would
  // throw for a refused signature, so it is meant for the accepted case.
  f.add(with_outcome(v, !reason.empty(), reason, [&] {
    return json{{"public", hex(k1::public_key(s, d, check).serialize())}};
  }));
}

// The signature is taken by value, so the caller's copy keeps its header and can serve for further
// variants.
sig65 with_header(sig65 s, int header) {
  s.data[0] = static_cast<unsigned char>(header);
  return s;
}

// Offset 1 replaces r and offset 33 replaces s. Other offsets would straddle the two numbers, and
// one above 33 would write past the 65 bytes.
sig65 with_number(sig65 s, int offset, const std::string& hex32) {
  const vorn::sha256 n = digest(hex32);
  std::memcpy(s.data + offset, n.data(), 32);
  return s;
}

void write_k1(const std::filesystem::path& dir) {
  vector_file f("k1_signatures.json",
                "K1 (secp256k1) deterministic compact signatures with the nonce generator's "
                "outputs and the attempt that made each canonical, and the recovery of keys from "
                "compact signatures, with what is refused. docs/formats.md describes every "
                "field.");
  // The order of signing matters: the recovery vectors below pick their base by its index in this
  // list.
  std::vector<k1_signing> made;
  auto sign = [&](const std::string& id, const vorn::sha256& secret, const vorn::sha256& d) {
    made.push_back(k1_sign(id, secret, d));
    f.add(made.back().vector);
  };
  sign("k1-sign-secret-1-sample", digest(small_scalar(1)),
       vorn::sha256::hash(std::string("sample")));
  sign("k1-sign-order-minus-1-test", digest(k1_curve.order_minus_1),
       vorn::sha256::hash(std::string("test")));
  // A digest of all ones is larger than the curve order, and the next one equals it. ECDSA works
  // modulo the order, so the first is reduced and the second counts as zero.
  sign("k1-sign-digest-all-ones", seeded("k1 secret", 100), digest(std::string(64, 'f')));
  sign("k1-sign-digest-is-order", seeded("k1 secret", 101), digest(k1_curve.order));
  sign("k1-sign-digest-zero", seeded("k1 secret", 102), vorn::sha256());
  // These follow five fixed cases, so seeded case 0 lands at index 5 of `made`.
  for (unsigned i = 0; i < 16; ++i)
    sign("k1-sign-seeded-" + std::to_string(i), seeded("k1 secret", i), seeded("k1 digest", i));
  // Digests that need two, three, four and five attempts, found by a fixed search.
  const vorn::sha256 search_secret = seeded("k1 secret", 200);
  // `i` moves on with each digest but `want` only after a match, so the four vectors come in
  // rising order of attempts. A digest that needs four attempts is passed over while two are still
  // wanted.
  for (unsigned want = 2, i = 0; want <= 5; ++i) {
    const vorn::sha256 d = seeded("k1 search digest", i);
    k1_signing s = k1_sign("k1-sign-attempt-" + std::to_string(want), search_secret, d);
    // The signing was named for the wanted count before its real count was known, so a mismatch
    // must be dropped here or its id would be false.
    if (s.attempt != want) continue;
    made.push_back(s);
    f.add(s.vector);
    ++want;
  }

  // Recovery, from one signature and its variants.
  const k1_signing& base = made[5];
  // `base` refers to an element of `made`, so nothing may be appended to the list from here on:
  // growth could move the elements.
  const vorn::sha256 d = digest(base.vector["digest"]);
  const sig65 s = bytes_of<65, unsigned char>(base.canonical);
  const int header = s.data[0];
  add_k1_recovery(f, "k1-recover-as-signed", s, d, true);
  // Signing gives headers 31 to 34, so taking off 4 gives 27 to 30, the range for uncompressed
  // keys. The recovery id stays the same: 32 becomes 28, both id 1.
  add_k1_recovery(f, "k1-recover-header-minus-4", with_header(s, header - 4), d, true);
  // 26 and 35 lie just outside the accepted headers 27 to 34.
  add_k1_recovery(f, "k1-recover-header-26", with_header(s, 26), d, true, "header");
  add_k1_recovery(f, "k1-recover-header-35", with_header(s, 35), d, true, "header");
  // Turning the canonical check off must not relax the header rule.
  add_k1_recovery(f, "k1-recover-header-26-unchecked", with_header(s, 26), d, false, "header");
  // Recovery does not compare against a known key, so a different digest is not refused. It yields
  // a key, and the vector records which.
  add_k1_recovery(f, "k1-recover-other-digest", s, seeded("k1 other digest", 0), true);
  for (const k1_signing& m : made) {
    // An attempt above 1 proves that the first signature was not canonical, since k1_sign would
    // otherwise have stopped there.
    if (m.attempt < 2) continue;
    const sig65 first = bytes_of<65, unsigned char>(m.first);
    const vorn::sha256 md = digest(m.vector["digest"]);
    add_k1_recovery(f, "k1-recover-not-canonical-checked", first, md, true, "canonical");
    add_k1_recovery(f, "k1-recover-not-canonical-unchecked", first, md, false);
    // One example is enough, and a second would repeat the same two ids.
    break;
  }
  // The canonical check is off for these four, so the refusal has to come from recovery itself. r
  // and s must lie from 1 to the order minus 1; zero and the order are the nearest values outside.
  add_k1_recovery(f, "k1-recover-r-zero", with_number(s, 1, std::string(64, '0')), d, false,
                  "recovery");
  add_k1_recovery(f, "k1-recover-s-zero", with_number(s, 33, std::string(64, '0')), d, false,
                  "recovery");
  add_k1_recovery(f, "k1-recover-r-order", with_number(s, 1, k1_curve.order), d, false, "recovery");
  add_k1_recovery(f, "k1-recover-s-order", with_number(s, 33, k1_curve.order), d, false,
                  "recovery");
  // Recovery ids 2 and 3 take x = r + n, which must stay below p.
  const std::string p_minus_n = "000000000000000000000000000000014551231950b75fc4402da1732fc9bebe";
  // Header 33 is 31 plus id 2. With r equal to p - n the sum r + n is exactly p, the smallest x
  // that is out of range.
  add_k1_recovery(f, "k1-recover-id-2-x-is-p", with_number(with_header(s, 33), 1, p_minus_n), d,
                  false, "recovery");
  // Not every x belongs to a curve point, so r is raised from 1 until recovery succeeds.
  for (unsigned r = 1;; ++r) {
    const sig65 t = with_number(with_header(s, 33), 1, small_scalar(r));
    if (!k1_recovery_refusal(t, d, false).empty()) continue;
    add_k1_recovery(f, "k1-recover-id-2-small-r", t, d, false);
    // The same signature must fail once the check is on, which shows that the canonical rule
    // refuses some signatures that recovery can handle.
    add_k1_recovery(f, "k1-recover-id-2-small-r-checked", t, d, true, "canonical");
    break;
  }
  f.write(dir);
}

// --- R1 ----------------------------------------------------------------------------------

struct bn {
  // Owns one OpenSSL number, which starts at zero. `p` stays reachable because BN_hex2bn wants the
  // address of the pointer.
  BIGNUM* p = BN_new();
  bn() = default;
  // Reads the 32 bytes as a big-endian number into the BIGNUM that the member initializer has
  // already made.
  explicit bn(const vorn::sha256& d) { BN_bin2bn(bytes(d), 32, p); }
  // A copy would share the pointer, and both destructors would free it.
  bn(const bn&) = delete;
  bn& operator=(const bn&) = delete;
  ~bn() { BN_free(p); }
  operator BIGNUM*() const { return p; }
  std::string hex32() const {
    unsigned char out[32];
    // The padded form keeps leading zeros, so 1 prints as 63 zeros and a 1. It fails for a number
    // that needs more than 32 bytes.
    require(BN_bn2binpad(p, out, 32) == 32, "a number of 32 bytes");
    return hex(out, 32);
  }
};

// `signature` repeats the hex from `vector` so that write_r1 can cut it up and decode it without
// going through JSON.
struct r1_signing {
  json vector;
  std::string signature;
};

// OpenSSL's ECDSA signature of `d` by `secret` with the nonce `k`, in the library's compact form.
r1_signing r1_sign(const std::string& id, const vorn::sha256& secret, const vorn::sha256& d,
                   const vorn::sha256& nonce) {
  const r1::public_key pub = r1::private_key::regenerate(secret).get_public_key();
  vorn::ec_key key(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  const EC_GROUP* group = EC_KEY_get0_group(key);
  vorn::bn_ctx ctx(BN_CTX_new());
  bn priv(secret), k(nonce), n, x, r, kinv;
  vorn::ec_point q(EC_POINT_new(group)), R(EC_POINT_new(group));
  // The order of the calls matters: n must be loaded before x is reduced by it and before k is
  // inverted. The first failure ends the chain. x is taken modulo n because the field prime of
  // P-256 is larger than its order.
  require(EC_GROUP_get_order(group, n, ctx) &&
              EC_POINT_mul(group, q, priv, nullptr, nullptr, ctx) &&
              EC_KEY_set_private_key(key, priv) && EC_KEY_set_public_key(key, q) &&
              EC_POINT_mul(group, R, k, nullptr, nullptr, ctx) &&
              EC_POINT_get_affine_coordinates(group, R, x, nullptr, ctx) &&
              BN_nnmod(r, x, n, ctx) && BN_mod_inverse(kinv, k, n, ctx),
          id + ": OpenSSL");
  // Passing the inverse of k and r makes OpenSSL use them instead of drawing a nonce, which keeps
  // the vector reproducible.
  vorn::ecdsa_sig sig(ECDSA_do_sign_ex(bytes(d), 32, kinv, r, key));
  require(static_cast<ECDSA_SIG*>(sig) != nullptr, id + ": OpenSSL signs");
  const BIGNUM *sr = nullptr, *ss = nullptr;
  // The two pointers still belong to `sig` and must not be freed here.
  ECDSA_SIG_get0(sig, &sr, &ss);
  require(BN_cmp(sr, r) == 0, id + ": r is the nonce point's x");
  bn raw_s;
  // s is copied before `sig` goes to signature_from_ecdsa, so `raw_s` keeps the value that OpenSSL
  // computed, high or low.
  BN_copy(raw_s, ss);
  const sig65 c = r1::signature_from_ecdsa(key, pub.serialize(), sig, d);
  require(r1::public_key(c, d).serialize() == pub.serialize(), id + ": recovers its key");
  r1_signing out;
  out.signature = hex(c);
  // `raw_s` and the s inside `signature` differ when the compact form had to replace a high s by n
  // - s.
  out.vector = {{"id", id},
                {"type", "sign"},
                {"secret", hex_of(secret)},
                {"public", hex(pub.serialize())},
                {"digest", hex_of(d)},
                {"nonce", hex_of(nonce)},
                {"raw_s", raw_s.hex32()},
                {"signature", out.signature},
                {"recovery_id", c.data[0] - 31}};
  return out;
}

std::string r1_recovery_refusal(const sig65& s, const vorn::sha256& d) {
  try {
    (void)r1::public_key(s, d);
  } catch (...) {
    const std::string m = current_message();
    if (m == "invalid high s-value encountered in r1 signature") return "high-s";
    // The library gives one message for a bad header and for a failed recovery, so the header byte
    // decides: outside 27 to 34 it is the header, otherwise the recovery.
    if (m == "unable to reconstruct public key from signature")
      return s.data[0] < 27 || s.data[0] > 34 ? "header" : "recovery";
    return "unexpected: " + m;
  }
  return "";
}

// Works as add_k1_recovery does, but without a flag for the canonical check, which the R1 recovery
// here does not take.
void add_r1_recovery(vector_file& f, const std::string& id, const sig65& s, const vorn::sha256& d,
                     const std::string& expected_reason = "") {
  json v = {{"id", id}, {"type", "recover"}, {"signature", hex(s)}, {"digest", hex_of(d)}};
  const std::string reason = r1_recovery_refusal(s, d);
  require(reason == expected_reason, id + ": refused for " + reason);
  f.add(with_outcome(v, !reason.empty(), reason, [&] {
    return json{{"public", hex(r1::public_key(s, d).serialize())}};
  }));
}

void write_r1(const std::filesystem::path& dir) {
  vector_file f("r1_signatures.json",
                "R1 (P-256) compact signatures: OpenSSL's ECDSA with the stated nonce, in the "
                "compact form with a low s and its recovery id; and the recovery of keys from "
                "compact signatures, with what is refused. docs/formats.md describes every "
                "field.");
  // As with K1, the recovery vectors choose their base from this list by index.
  std::vector<r1_signing> made;
  auto sign = [&](const std::string& id, const vorn::sha256& secret, const vorn::sha256& d,
                  const vorn::sha256& k) {
    made.push_back(r1_sign(id, secret, d, k));
    f.add(made.back().vector);
  };
  sign("r1-sign-secret-1", digest(small_scalar(1)), vorn::sha256::hash(std::string("sample")),
       seeded("r1 nonce", 100));
  sign("r1-sign-digest-all-ones", seeded("r1 secret", 101), digest(std::string(64, 'f')),
       seeded("r1 nonce", 101));
  sign("r1-sign-digest-zero", seeded("r1 secret", 102), vorn::sha256(), seeded("r1 nonce", 102));
  // With nonce 1 the nonce point is the curve's generator, so r is the generator's x modulo the
  // order.
  sign("r1-sign-nonce-1", seeded("r1 secret", 103), seeded("r1 digest", 103),
       digest(small_scalar(1)));
  int high = 0;
  for (unsigned i = 0; i < 12; ++i) {
    sign("r1-sign-seeded-" + std::to_string(i), seeded("r1 secret", i), seeded("r1 digest", i),
         seeded("r1 nonce", i));
    // The compact hex has 2 digits of header and 64 of r, so s starts at digit 66. If it differs
    // from `raw_s`, the s was high and has been negated.
    if (made.back().vector["raw_s"] != std::string(made.back().signature.substr(66))) ++high;
  }
  // Guards the coverage: if the seeds change and give only high or only low values, generation
  // stops.
  require(high > 0 && high < 12, "some seeded R1 signatures had a high s and some a low one");

  // Four fixed cases come first, so index 4 is seeded case 0. Nothing is appended to `made` after
  // this, which keeps the reference valid.
  const r1_signing& base = made[4];
  const vorn::sha256 d = digest(base.vector["digest"]);
  const sig65 s = bytes_of<65, unsigned char>(base.signature);
  add_r1_recovery(f, "r1-recover-as-signed", s, d);
  add_r1_recovery(f, "r1-recover-header-minus-4", with_header(s, s.data[0] - 4), d);
  add_r1_recovery(f, "r1-recover-header-26", with_header(s, 26), d, "header");
  add_r1_recovery(f, "r1-recover-header-35", with_header(s, 35), d, "header");
  add_r1_recovery(f, "r1-recover-other-digest", s, seeded("r1 other digest", 0));
  // n - s: the same signature with its high s, which is refused.
  bn n, low, twin;
  // `n.p` is already allocated, so BN_hex2bn fills that number instead of making a new one, and
  // the destructor frees it once.
  BN_hex2bn(&n.p, r1_curve.order);
  BN_bin2bn(s.data + 33, 32, low);
  // The base has a low s, at most half the order, so n minus it lies above the half.
  BN_sub(twin, n, low);
  add_r1_recovery(f, "r1-recover-high-s-twin", with_number(s, 33, twin.hex32()), d, "high-s");
  // Half the order is the largest s that is accepted, and the value one higher, built below, is
  // the first refused. The changed s no longer belongs to the base's key, so the vector records
  // whatever key results.
  add_r1_recovery(f, "r1-recover-s-half-order", with_number(s, 33, r1_curve.half_order), d);
  bn above;
  BN_hex2bn(&above.p, r1_curve.half_order);
  BN_add_word(above, 1);
  add_r1_recovery(f, "r1-recover-s-half-order-plus-1", with_number(s, 33, above.hex32()), d,
                  "high-s");
  // Zero passes the high-s rule, so the refusal has to come from recovery.
  add_r1_recovery(f, "r1-recover-s-zero", with_number(s, 33, std::string(64, '0')), d, "recovery");
  add_r1_recovery(f, "r1-recover-r-zero", with_number(s, 1, std::string(64, '0')), d, "recovery");
  f.write(dir);
}

}  // namespace

void write_signatures(const std::filesystem::path& dir) {
  write_k1(dir);
  write_r1(dir);
}

}  // namespace conformance
