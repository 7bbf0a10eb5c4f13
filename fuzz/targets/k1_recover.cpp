// K1 public-key recovery from a compact signature, checked against the current
// libsecp256k1's secp256k1_ecdsa_recover with the recovery id of the header.
//
// Input: a flags byte, a 65-byte compact signature, a 32-byte digest.
//   bit 0  ask for a canonical signature
//   bit 1  sign instead: bytes 1..32 of the signature field are a secret that signs the
//          digest (with the canonical flag of bit 0), and the result is recovered
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cstring>

#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>

#include "fuzz.hpp"

namespace {

using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;

const secp256k1_context* ctx() {
  static secp256k1_context* const c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return c;
}

// The position of the highest set bit of a 32-byte big-endian number, or -1 for zero.
int top_bit(const unsigned char* be32) {
  for (int i = 0; i < 32; ++i)
    for (int b = 7; b >= 0; --b)
      if (be32[i] >> b & 1) return 8 * (31 - i) + b;
  return -1;
}

// r and s both in [2^247, 2^255).
bool canonical(const compact_signature& c) {
  const int r = top_bit(c.data + 1), s = top_bit(c.data + 33);
  return r >= 247 && r < 255 && s >= 247 && s < 255;
}

// What libsecp256k1 recovers, compressed, or false when it recovers nothing.
bool recover(const compact_signature& c, const vorn::sha256& digest, unsigned char out[33]) {
  secp256k1_ecdsa_recoverable_signature sig;
  secp256k1_pubkey key;
  size_t len = 33;
  const auto* msg = reinterpret_cast<const unsigned char*>(digest.data());
  return secp256k1_ecdsa_recoverable_signature_parse_compact(ctx(), &sig, c.data + 1,
                                                             (c.data[0] - 27) & 3) &&
         secp256k1_ecdsa_recover(ctx(), &key, &sig, msg) &&
         secp256k1_ec_pubkey_serialize(ctx(), out, &len, &key, SECP256K1_EC_COMPRESSED);
}

// The recovered key verifies the signature (libsecp256k1 verifies the low-s form only).
bool verifies(const compact_signature& c, const vorn::sha256& digest, const public_key& key) {
  secp256k1_ecdsa_signature sig;
  secp256k1_pubkey pub;
  if (!secp256k1_ecdsa_signature_parse_compact(ctx(), &sig, c.data + 1)) return false;
  secp256k1_ecdsa_signature_normalize(ctx(), &sig, &sig);
  return secp256k1_ec_pubkey_parse(
             ctx(), &pub, reinterpret_cast<const unsigned char*>(key.serialize().data), 33) &&
         secp256k1_ecdsa_verify(ctx(), &sig, reinterpret_cast<const unsigned char*>(digest.data()),
                                &pub);
}

void check_recovery(const compact_signature& c, const vorn::sha256& digest, bool check_canonical) {
  const int header = c.data[0];
  unsigned char expected[33];
  const bool recovers = recover(c, digest, expected);
  try {
    const public_key key(c, digest, check_canonical);
    FUZZ_CHECK(header >= 27 && header <= 34, "read a signature with header " + std::to_string(header));
    FUZZ_CHECK(!check_canonical || canonical(c), "read a signature that is not canonical");
    FUZZ_CHECK(recovers, "recovered a key where libsecp256k1 recovers none: " + fuzz::hex(c.data, 65));
    FUZZ_CHECK(std::memcmp(key.serialize().data, expected, 33) == 0);
    FUZZ_CHECK(verifies(c, digest, key), "the recovered key does not verify the signature");
    // The compressed flag of the header (bit 2) is ignored when reading.
    compact_signature other = c;
    other.data[0] = static_cast<unsigned char>(header < 31 ? header + 4 : header - 4);
    FUZZ_CHECK(public_key(other, digest, check_canonical) == key);
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(header >= 27 && header <= 34, fuzz::describe(e));
    if (check_canonical && !canonical(c)) {
      FUZZ_CHECK(fuzz::first_format(e) == "is_canonical( c ): signature is not canonical", fuzz::describe(e));
    } else {
      FUZZ_CHECK(!recovers, "refused a signature that libsecp256k1 recovers: " + fuzz::describe(e));
    }
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(header < 27 || header > 34, fuzz::describe(e));
    FUZZ_CHECK(fuzz::first_format(e) == "unable to reconstruct public key from signature", fuzz::describe(e));
  }
}

void check_signing(const vorn::sha256& secret, const vorn::sha256& digest, bool canonical_only) {
  if (!secp256k1_ec_seckey_verify(ctx(), reinterpret_cast<const unsigned char*>(secret.data())))
    return;
  const private_key key = private_key::regenerate(secret);
  const compact_signature c = key.sign_compact(digest, canonical_only);
  FUZZ_CHECK(c.data[0] >= 31 && c.data[0] <= 34);
  FUZZ_CHECK(!canonical_only || canonical(c));
  FUZZ_CHECK(c == key.sign_compact(digest, canonical_only), "signing is deterministic");
  check_recovery(c, digest, canonical_only);
  FUZZ_CHECK(public_key(c, digest, canonical_only) == key.get_public_key());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t flags = in.byte();
  const compact_signature c = in.array<compact_signature>();
  vorn::sha256 digest;
  in.bytes(digest.data(), digest.data_size());
  if (flags & 2) {
    vorn::sha256 secret;
    std::memcpy(secret.data(), c.data + 1, 32);
    check_signing(secret, digest, flags & 1);
  } else {
    check_recovery(c, digest, flags & 1);
  }
  return 0;
}
