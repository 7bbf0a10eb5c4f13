// secp256r1 keys: signing in both forms, verifying, recovering the signer, shared secrets.
#include <cstdio>
#include <string>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/exception.hpp>

#include "demo.hpp"
#include "hex.hpp"

using demo::holds;
namespace r1 = vorn::crypto::r1;

// Exercises P-256 keys: their text and byte forms, DER and compact signatures, key agreement, and
// the refusal of malformed input. The sections are independent, and those that need keys generate
// new ones, so the printed bytes change between runs. For that reason the checks compare results
// with one another and not with fixed expected text.
DEMO_SECTION(30, "An R1 key and its public forms") {
  r1::private_key key = r1::private_key::generate();
  r1::public_key pub = key.get_public_key();
  std::printf(
      "a new P-256 key; its public key\n  compressed:   %s\n  uncompressed: %s\n  text:         "
      "%s\n",
      demo::hex(pub.serialize()).c_str(), demo::hex(pub.serialize_ecc_point()).c_str(),
      pub.to_base58().c_str());
  // Keys are compared through their serialized bytes, here and in the checks below.
  bool same = r1::public_key::from_base58(pub.to_base58()).serialize() == pub.serialize();
  std::printf("the text reads back as %s\n", holds(same) ? "the same key" : "A DIFFERENT KEY");
  r1::private_key again = r1::private_key::regenerate(key.get_secret());
  std::printf("regenerated from its 32-byte secret: %s\n",
              holds(again.get_public_key().serialize() == pub.serialize()) ? "the same key"
                                                                           : "A DIFFERENT KEY");
}

DEMO_SECTION(31, "Signing a digest as DER and as a compact signature") {
  r1::private_key key = r1::private_key::generate();
  r1::public_key pub = key.get_public_key();
  vorn::sha256 digest = vorn::sha256::hash("pay 10 to alice");
  std::printf("digest: %s\n", digest.str().c_str());

  // OpenSSL draws a fresh nonce for each signature, so the bytes differ from run to run.
  r1::der_signature der = key.sign(digest);
  // DER opens with a tag byte and a length byte that counts what follows, so the whole is 2 more
  // than der[1]. With der[1] = 69 the signature takes 71 bytes and one zero byte is left over;
  // with 70 it fills all 72.
  const size_t der_len = 2 + static_cast<unsigned char>(der[1]);
  bool zero_after = true;
  for (size_t i = der_len; i < der.size(); ++i) zero_after &= der[i] == 0;
  // The size test matters by itself: a length beyond the container would skip the loop above and
  // leave zero_after true.
  holds(der_len <= der.size() && zero_after);
  if (der_len == der.size())
    std::printf("DER signature, %zu bytes, filling its 72-byte container: %s\n", der_len,
                demo::hex(der, der_len).c_str());
  else
    std::printf(
        "DER signature, %zu bytes, then %zu zero byte%s to fill its 72-byte container: %s\n",
        der_len, der.size() - der_len, der.size() - der_len == 1 ? "" : "s",
        demo::hex(der, der_len).c_str());
  std::printf("verifies under the signer's key: %s\n",
              holds(pub.verify(digest, der)) ? "yes" : "NO");
  // The claim is negated because here the correct outcome is a failed verification.
  std::printf("verifies for another digest: %s\n",
              holds(!pub.verify(vorn::sha256::hash("pay 1000 to alice"), der)) ? "no" : "YES");

  r1::compact_signature compact = key.sign_compact(digest);
  std::printf("compact signature, header %d (recovery id %d): %s\n", compact[0], compact[0] - 31,
              demo::hex(compact).c_str());
  // Recovery takes only the signature and the digest; pub serves just for the comparison. The
  // header carries the recovery id, which picks one of the candidate keys, so header 32 means id
  // 1.
  r1::public_key signer(compact, digest, true);
  std::printf("the key recovered from it is the signer's: %s\n",
              holds(signer.serialize() == pub.serialize()) ? "yes" : "NO");
}

DEMO_SECTION(32, "A shared secret, computed from both sides") {
  r1::private_key alice = r1::private_key::generate();
  r1::private_key bob = r1::private_key::generate();
  // Each side combines its own secret with the other's public key. Both reach the same curve
  // point, since a(bG) = b(aG).
  vorn::sha512 a = alice.get_shared_secret(bob.get_public_key());
  vorn::sha512 b = bob.get_shared_secret(alice.get_public_key());
  // Only a fingerprint of the secret is shown.
  const vorn::sha256 tag = vorn::sha256::hash(a.data(), 64);
  std::printf("alice's and bob's 64-byte secrets %s (SHA-256 of it starts %.16s)\n",
              holds(a == b) ? "are equal" : "DIFFER", tag.str().c_str());
}

DEMO_SECTION(33, "What bad input looks like") {
  r1::public_key_data bad;
  // 0x04 marks an uncompressed point, which takes 65 bytes, so 33 bytes cannot hold one.
  bad[0] = 0x04;
  try {
    r1::public_key key(bad);
    holds(false);
  } catch (const vorn::exception& e) {
    const vorn::log_message& m = e.get_log().front();
    std::printf("33 bytes starting with 0x04: %s (OpenSSL: %s)\n", m.get_message().c_str(),
                m.get_data().find("s")->as_string().c_str());
  }
  r1::compact_signature forged;
  // 35 - 31 = 4, one past the largest recovery id, 3.
  forged[0] = 35;
  try {
    r1::public_key key(forged, vorn::sha256(), true);
    holds(false);
  } catch (const vorn::exception& e) {
    std::printf("a compact signature with header 35: %s\n",
                e.get_log().front().get_message().c_str());
  }
}
