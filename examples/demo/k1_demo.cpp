// secp256k1 keys: signing and recovering the signer, key text, child keys and a shared
// secret. Signing uses the fixed demo key, so that its output is the same on every run;
// the other keys are made at random. No secret is printed.
#include <cstdio>
#include <string>

#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>

#include "demo.hpp"
#include "hex.hpp"

using demo::holds;
using vorn::ecc::private_key;
using vorn::ecc::public_key;

DEMO_SECTION(20, "K1: sign a digest and recover the signer") {
  const private_key signer = demo::demo_key();
  const public_key expected = signer.get_public_key();
  const vorn::sha256 digest = vorn::sha256::hash("transfer 10 tokens to bob");
  const vorn::ecc::compact_signature sig = signer.sign_compact(digest, true);
  std::printf("demo key   %s (secret: SHA-256 of \"vorn demo key\")\n",
              expected.to_base58().c_str());
  std::printf("digest     %s\n", digest.str().c_str());
  std::printf("signature  %s\n", demo::hex(sig).c_str());
  // The nonce comes from the key and the digest (RFC 6979), never from chance.
  const bool same = holds(signer.sign_compact(digest, true) == sig);
  std::printf(
      "           header %d = 27 + 4 + recovery id %d; signing again gives %s: the demo "
      "key and this digest give this signature on every run\n",
      sig[0], sig[0] - 31, same ? "the same bytes" : "OTHER BYTES");
  const public_key recovered(sig, digest, true);
  std::printf("recovered  %s  %s\n", recovered.to_base58().c_str(),
              holds(recovered == expected) ? "(the signer)" : "(NOT THE SIGNER)");

  const vorn::sha256 other = vorn::sha256::hash("transfer 99 tokens to bob");
  const public_key wrong(sig, other, true);
  std::printf("the same signature over another digest recovers %s, %s\n", wrong.to_base58().c_str(),
              holds(wrong != expected) ? "not the signer" : "THE SIGNER");
}

DEMO_SECTION(21, "K1: key text is checked when it is read") {
  const public_key key = private_key::generate().get_public_key();
  std::string text = key.to_base58();
  std::printf("text       %s reads back %s\n", text.c_str(),
              holds(public_key::from_base58(text) == key) ? "as the same key" : "DIFFERENTLY");
  text[5] = text[5] == 'A' ? 'B' : 'A';
  try {
    (void)public_key::from_base58(text);
    std::printf("a mistyped text was accepted\n");
    holds(false);
  } catch (const vorn::assert_exception& e) {
    std::printf("mistyped   %s is refused: %s\n", text.c_str(),
                e.get_log().front().get_message().c_str());
  }
}

DEMO_SECTION(22, "K1: child keys derived on both sides") {
  const private_key parent = private_key::generate();
  const vorn::sha256 offset = vorn::sha256::hash("invoice 1042");
  // The holder of the secret derives the child secret; anyone with the public key alone
  // derives the child's public key, and the two agree.
  const public_key from_private = parent.child(offset).get_public_key();
  const public_key from_public = parent.get_public_key().child(offset);
  std::printf("parent            %s\n", parent.get_public_key().to_base58().c_str());
  std::printf("child (private)   %s\n", from_private.to_base58().c_str());
  std::printf("child (public)    %s  %s\n", from_public.to_base58().c_str(),
              holds(from_private == from_public) ? "(the same key)" : "(A DIFFERENT KEY)");
}

DEMO_SECTION(23, "K1: a shared secret computed by both parties") {
  const private_key alice = private_key::generate();
  const private_key bob = private_key::generate();
  const vorn::sha512 at_alice = alice.get_shared_secret(bob.get_public_key());
  const vorn::sha512 at_bob = bob.get_shared_secret(alice.get_public_key());
  // Only a fingerprint of the secret is shown.
  const vorn::sha256 tag = vorn::sha256::hash(at_alice.data(), 64);
  std::printf("alice's and bob's 64-byte secrets %s (SHA-256 of it starts %.16s)\n",
              holds(at_alice == at_bob) ? "are equal" : "DIFFER", tag.str().c_str());
}
