// ecdh.json: shared secrets of both curves, each checked from both sides, and what K1 refuses.
#include <cstring>
#include <string>

#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>

#include "curves.hpp"
#include "vectors.hpp"

namespace conformance {
namespace {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;

// The shared secret of a with b's public key, checked against b's with a's.
template <typename Private>
void add_pair(vector_file& f, const std::string& curve, const std::string& id,
              const vorn::sha256& a, const vorn::sha256& b) {
  // Only a's result is written out; b's serves as the check, since a times b's point and b times
  // a's point are the same point.
  const Private ka = Private::regenerate(a), kb = Private::regenerate(b);
  const vorn::sha512 s = ka.get_shared_secret(kb.get_public_key());
  require(s == kb.get_shared_secret(ka.get_public_key()), id + ": both sides agree");
  f.add({{"id", id},
         {"type", "shared_secret"},
         {"curve", curve},
         {"secret", hex_of(a)},
         {"peer_public", hex(kb.get_public_key().serialize())},
         {"valid", true},
         {"peer_secret", hex_of(b)},
         {"shared_secret", hex_of(s)}});
}

// Picks the key type from the curve's name at run time. Any name but "k1" is taken as R1.
void add_pair(vector_file& f, const std::string& curve, const std::string& id,
              const vorn::sha256& a, const vorn::sha256& b) {
  if (curve == "k1")
    add_pair<k1::private_key>(f, curve, id, a, b);
  else
    add_pair<r1::private_key>(f, curve, id, a, b);
}

// Writes a K1 exchange that has to throw. peer_hex needs at least 66 digits, as 33 bytes are
// copied from it. The private key is made outside the lambda, so regenerate itself has to accept
// even the order and zero; only building the peer's key or the exchange may throw. The reason is
// the caller's word and is not read from the exception.
void add_k1_refusal(vector_file& f, const std::string& id, const std::string& secret_hex,
                    const std::string& peer_hex, const std::string& reason) {
  const std::vector<unsigned char> peer = vorn::testing::unhex(peer_hex);
  k1::public_key_data data;
  std::memcpy(data.data, peer.data(), 33);
  const k1::private_key key = k1::private_key::regenerate(digest(secret_hex));
  require(throws([&] { (void)key.get_shared_secret(k1::public_key(data)); }), id + ": refused");
  f.add({{"id", id},
         {"type", "shared_secret"},
         {"curve", "k1"},
         {"secret", secret_hex},
         {"peer_public", peer_hex},
         {"valid", false},
         {"reason", reason}});
}

}  // namespace

void write_ecdh(const std::filesystem::path& dir) {
  vector_file f("ecdh.json",
                "Shared secrets of K1 (secp256k1) and R1 (P-256) keys: SHA-512 of the X "
                "coordinate of secret times the peer's point, and what K1 refuses. "
                "docs/formats.md describes every field.");
  for (const char* curve : {"k1", "r1"}) {
    const std::string c = curve;
    for (unsigned i = 0; i < 3; ++i)
      add_pair(f, c, c + "-shared-seeded-" + std::to_string(i), seeded(c + " ecdh a", i),
               seeded(c + " ecdh b", i));
    // Secret 1 leaves the peer's point as it is, so the X that gets hashed is the one in the
    // peer's public key.
    add_pair(f, c, c + "-shared-secret-1", digest(small_scalar(1)), seeded(c + " ecdh b", 10));
    // n - 1 times a point is its negative, which has the same X, so this largest secret also gives
    // the hash of the peer's own X.
    add_pair(f, c, c + "-shared-order-minus-1",
             digest(c == "k1" ? k1_curve.order_minus_1 : r1_curve.order_minus_1),
             seeded(c + " ecdh b", 11));
  }
  const std::string g = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
  // The secret is an ordinary one here, so the peer is the only fault. The two calls after it pass
  // the generator as a good peer, which leaves the secret as the only fault.
  add_k1_refusal(f, "k1-shared-peer-not-a-point", hex_of(seeded("k1 ecdh a", 20)),
                 "02" + small_scalar(5), "point");
  add_k1_refusal(f, "k1-shared-secret-is-order", k1_curve.order, g, "secret");
  add_k1_refusal(f, "k1-shared-secret-zero", std::string(64, '0'), g, "empty");
  f.write(dir);
}

}  // namespace conformance
