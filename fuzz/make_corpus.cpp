// Writes the seed inputs of every fuzz target into <corpus>/<target>/, made with the library
// itself: keys, texts, signatures and proofs it produces, and the boundary cases of each
// format. The output is the same on every run (signatures use nonces derived from their
// inputs), so that running it again changes nothing. Files it does not write, such as inputs
// kept from findings, are left alone.
//
//   fuzz_make_corpus <corpus directory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <vorn/core/base58.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>

#include <arrays.hpp>
#include <hex.hpp>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<unsigned char>;
using vorn::testing::array_of;
using vorn::testing::unhex;

// Set once by main from the command line before a seed function runs; put joins the target and
// file names to it.
fs::path root;

// Creates the target's directory when needed and replaces a file of the same name, so two seeds of
// one target must not share a name or the later one wins. It deletes nothing, so renaming a seed
// leaves the old file in the corpus.
void put(const std::string& target, const std::string& name, const bytes& data) {
  fs::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Copies the whole string by its length, so a NUL inside the text reaches the file like other
// characters.
void put(const std::string& target, const std::string& name, const std::string& text) {
  put(target, name, bytes(text.begin(), text.end()));
}

// Joins the parts in order with nothing between them; an empty part adds nothing. Mind the two
// vector forms used in the calls: bytes{1} is one byte of value 1, while bytes(32, 0) is
// thirty-two zero bytes.
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bytes of(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return bytes(b, b + n);
}
// Takes the size from the member itself, so `data` has to be a real array: for a pointer, sizeof
// would give the size of the pointer. Types whose data() is a method need the overloads of their
// own.
template <typename Array>
bytes of(const Array& a) {
  return of(a.data, sizeof(a.data));
}
bytes of(const vorn::sha256& d) { return of(d.data(), 32); }
bytes of(const std::vector<char>& v) { return of(v.data(), v.size()); }

// Most significant byte first: i = 0 shifts by 56 and i = 7 by 0, so be64(9) is seven zero bytes
// followed by 9.
bytes be64(uint64_t v) {
  bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
  return out;
}

vorn::sha256 digest_of(const std::string& s) { return vorn::sha256::hash(s); }

// The orders of the two groups, as 32 big-endian bytes in hex. A secret must lie in 1 to n - 1, so
// n itself is the smallest value that is too large.
const std::string secp256k1_n = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
const std::string r1_n = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";
// The compressed form: the prefix 02 says that Y is even, then come the 32 bytes of X. The hybrid
// seed in k1_seeds relies on that parity.
const std::string k1_generator =
    "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";

// --- core services ----------------------------------------------------------------------

void base58_seeds() {
  put("base58", "empty", bytes{});
  put("base58", "zeros_then_bytes", bytes{0, 0, 0, 1, 2, 255});
  // 33 key bytes and four arbitrary ones, 37 in all; the last four are not computed from the key.
  put("base58", "key_payload", cat({unhex(k1_generator), bytes{1, 2, 3, 4}}));
  put("base58", "text", vorn::ecc::public_key::to_base58(array_of<33>(unhex(k1_generator))));
  // In Base58 a leading '1' stands for a zero byte and 'z' is the highest digit, 57, so this text
  // decodes to 00 00 00 39.
  put("base58", "ones_text", std::string("111") + "z");
  put("base58", "ones_only", std::string("111"));
  // Both '0' and 'O' are left out of the Base58 alphabet.
  put("base58", "bad_character", std::string("3mJr0O"));
}

void hex_seeds() {
  // The first byte is the capacity and the rest is the text. Eight digits make four bytes, which
  // fit a capacity of 8 here and exceed the 2 of the next seed.
  put("hex", "fits", cat({bytes{8}, bytes{'d', 'e', 'a', 'd', 'B', 'E', 'E', 'F'}}));
  put("hex", "capacity_short", cat({bytes{2}, bytes{'d', 'e', 'a', 'd', 'b', 'e', 'e', 'f'}}));
  put("hex", "odd_length", cat({bytes{8}, bytes{'a', 'b', 'c'}}));
  put("hex", "bad_character", cat({bytes{8}, bytes{'0', 'g'}}));
  put("hex", "empty", bytes{0});
  // The text is refused for the "zz" past the capacity of one byte.
  put("hex", "finding-bad_character_past_capacity", cat({bytes{1}, bytes{'0', '0', 'z', 'z'}}));
}

// --- K1 ---------------------------------------------------------------------------------

void k1_seeds() {
  using vorn::ecc::private_key;
  using vorn::ecc::public_key;
  const bytes g = unhex(k1_generator);
  const public_key gk(array_of<33>(g));
  // The first byte of these seeds tells what follows: 0 a compressed key of 33 bytes, 1 a point of
  // 65 bytes, 2 a secret of 32 bytes. The R1 key seeds use the same layout.
  put("k1_key_bytes", "compressed_generator", cat({bytes{0}, g}));
  // X = 0 would need Y squared to equal 7, which has no square root in the field of secp256k1, so
  // the prefix is good but no point exists.
  put("k1_key_bytes", "compressed_no_point", cat({bytes{0}, bytes{2}, bytes(32, 0)}));
  put("k1_key_bytes", "compressed_empty", bytes(34, 0));
  const bytes full = of(gk.serialize_ecc_point());
  put("k1_key_bytes", "uncompressed_generator", cat({bytes{1}, full}));
  bytes hybrid = full;
  hybrid[0] = 0x06;  // even Y
  put("k1_key_bytes", "hybrid_generator", cat({bytes{1}, hybrid}));
  bytes off_curve = full;
  // Byte 64 is the last of Y, after the prefix and 32 bytes of X. An X has just two Y values, y
  // and p - y, and flipping the lowest bit gives neither.
  off_curve[64] ^= 1;
  put("k1_key_bytes", "uncompressed_off_curve", cat({bytes{1}, off_curve}));
  put("k1_key_bytes", "uncompressed_empty", cat({bytes{1}, bytes{0}, bytes(64, 7)}));
  put("k1_key_bytes", "secret_one", cat({bytes{2}, bytes(31, 0), bytes{1}}));
  put("k1_key_bytes", "secret_zero", cat({bytes{2}, bytes(32, 0)}));
  put("k1_key_bytes", "secret_order", cat({bytes{2}, unhex(secp256k1_n)}));
  bytes below = unhex(secp256k1_n);
  // The order ends in 0x41, so subtracting from the last byte alone needs no borrow. The result is
  // the largest valid secret.
  below[31] -= 1;
  put("k1_key_bytes", "secret_order_minus_one", cat({bytes{2}, below}));

  // Derived from a fixed text rather than generated, since a random key would change the files on
  // every run.
  const private_key key = private_key::regenerate(digest_of("k1 seed key"));
  const std::string text = key.get_public_key().to_base58();
  put("k1_key_text", "key", text);
  put("k1_key_text", "generator", gk.to_base58());
  put("k1_key_text", "empty_key", public_key::to_base58(vorn::array<char, 33>()));
  std::string bad_sum = text;
  // Swaps the last character for another one of the alphabet, whatever it was, so the text keeps
  // its length and still consists of Base58 digits, but its value differs.
  bad_sum.back() = bad_sum.back() == 'z' ? 'y' : 'z';
  put("k1_key_text", "bad_checksum", bad_sum);
  put("k1_key_text", "short", text.substr(0, text.size() - 3));
  // Ten characters, the '0' and the text from index 11 on: the length stays as it was and only the
  // character at index 10 is wrong.
  put("k1_key_text", "bad_character", text.substr(0, 10) + "0" + text.substr(11));
  put("k1_key_text", "empty", std::string());
  // Longer than any key text, with a character outside the alphabet at its end: it must be
  // refused for its length before anything is decoded.
  put("k1_key_text", "finding-long_text_decoded", std::string(60, '1') + "0");
  put("k1_key_text", "finding-long_text_decoded_quadratic", std::string(2000, 'z') + "0");

  // Recovery: signatures by the library, with headers, flags and bytes around the edges.
  const vorn::sha256 digest = digest_of("k1 recovery digest");
  // A compact signature has 65 bytes: the header at 0, r at 1 to 32 and s at 33 to 64. The offsets
  // 1 and 33 below rest on this layout.
  const auto c = key.sign_compact(digest, true);
  const bytes d = of(digest);
  // Recovery seeds hold a mode byte, the signature and the digest. Mode 1 asks for the canonical
  // check and mode 0 goes without it.
  put("k1_recover", "canonical", cat({bytes{1}, of(c), d}));
  put("k1_recover", "canonical_unchecked", cat({bytes{0}, of(c), d}));
  bytes low_header = of(c);
  // The header is 27 + 4 + recovery id, 31 to 34 here; taking off the 4 moves it to 27 to 30.
  low_header[0] -= 4;
  put("k1_recover", "header_without_compressed_flag", cat({bytes{1}, low_header, d}));
  bytes h26 = of(c), h35 = of(c);
  // 26 and 35 are the nearest values on either side of the headers 27 to 34.
  h26[0] = 26;
  h35[0] = 35;
  put("k1_recover", "header_26", cat({bytes{0}, h26, d}));
  put("k1_recover", "header_35", cat({bytes{0}, h35, d}));
  // Signing is deterministic, so the search ends at the same message on every run. An r with its
  // top bit set is not canonical, which happens about every second time, so the limit of 1000 is
  // far from being reached. The break keeps one signature for both files.
  for (int i = 0; i < 1000; ++i) {
    const vorn::sha256 di = digest_of("non-canonical " + std::to_string(i));
    const auto ci = key.sign_compact(di, false);
    if (!public_key::is_canonical(ci)) {
      put("k1_recover", "non_canonical_checked", cat({bytes{1}, of(ci), of(di)}));
      put("k1_recover", "non_canonical_unchecked", cat({bytes{0}, of(ci), of(di)}));
      break;
    }
  }
  bytes zero_s = of(c);
  // Written with mode 0, because the canonical rule would already refuse an s that starts with two
  // zero bytes.
  std::memset(zero_s.data() + 33, 0, 32);
  put("k1_recover", "s_zero", cat({bytes{0}, zero_s, d}));
  // The edges of the canonical rule, in r and in s: a zero first byte is canonical only
  // when the second byte is 0x80 or above, and a first byte of 0x80 never is.
  for (int at : {1, 33}) {
    // `at` is the offset of the first byte of r or s. Two fields with three patterns each give six
    // files, such as canonical_edge_r_zero_then_80; the other bytes stay those of the valid
    // signature.
    const std::string field = at == 1 ? "r" : "s";
    for (auto [first, second, name] :
         {std::tuple{0x00, 0x80, "_zero_then_80"}, std::tuple{0x00, 0x7f, "_zero_then_7f"},
          std::tuple{0x80, 0x00, "_top_bit"}}) {
      bytes edge = of(c);
      edge[at] = static_cast<unsigned char>(first);
      edge[at + 1] = static_cast<unsigned char>(second);
      put("k1_recover", "canonical_edge_" + field + name, cat({bytes{1}, edge, d}));
    }
  }
  bytes high_r = of(c);
  // r equal to the order is the smallest r that is out of range.
  std::memcpy(high_r.data() + 1, unhex(secp256k1_n).data(), 32);
  put("k1_recover", "r_order", cat({bytes{0}, high_r, d}));
  // Modes 3 and 2 sign instead of recovering. A zero byte, the secret and 32 zero bytes fill the
  // 65 bytes that the signature takes in the other modes, so the digest starts at offset 66 in all
  // of them.
  put("k1_recover", "sign_canonical",
      cat({bytes{3}, bytes{0}, of(key.get_secret()), bytes(32, 0), d}));
  put("k1_recover", "sign_any", cat({bytes{2}, bytes{0}, of(key.get_secret()), bytes(32, 0), d}));
}

// --- R1 ---------------------------------------------------------------------------------

namespace r1 = vorn::crypto::r1;

// Owns one BIGNUM. Copying is deleted because two owners would free the same number twice. The
// conversion lets it be passed straight to OpenSSL, but a call that takes ownership must be given
// a BN_dup of it instead.
struct bn {
  bn() : p(BN_new()) {}
  ~bn() { BN_free(p); }
  bn(const bn&) = delete;
  bn& operator=(const bn&) = delete;
  operator BIGNUM*() const { return p; }
  BIGNUM* p;
};

// Built on the first call and kept until the program ends, so pointers borrowed from it, such as
// the order from EC_GROUP_get0_order, stay valid throughout.
const EC_GROUP* p256() {
  static const vorn::ec_group g(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  return g;
}

// Pads with zero bytes on the left, so a small number still fills its field: 1 becomes 31 zero
// bytes and 01. The number must be below 2^256.
bytes be32(const BIGNUM* n) {
  bytes out(32);
  BN_bn2binpad(n, out.data(), 32);
  return out;
}

// The ECDSA signature of `digest` by secret d with the nonce derived from both.
void sign_r1(const vorn::sha256& digest, const BIGNUM* d, BIGNUM* r, BIGNUM* s) {
  vorn::bn_ctx ctx(BN_CTX_new());
  const BIGNUM* n = EC_GROUP_get0_order(p256());
  bn k, e, kinv;
  // The nonce is SHA-256 of the digest followed by the secret, 64 bytes in all, reduced modulo n.
  // The same inputs thus give the same r and s on each run.
  const bytes input = cat({of(digest), be32(d)});
  const vorn::sha256 seed = vorn::sha256::hash(reinterpret_cast<const char*>(input.data()), 64);
  BN_bin2bn(reinterpret_cast<const unsigned char*>(seed.data()), 32, k);
  BN_nnmod(k, k, n, ctx);
  BN_bin2bn(reinterpret_cast<const unsigned char*>(digest.data()), 32, e);
  vorn::ec_point K(EC_POINT_new(p256()));
  // The first scalar of EC_POINT_mul multiplies the generator, so K = k * G. r is the X of K
  // reduced modulo n.
  EC_POINT_mul(p256(), K, k, nullptr, nullptr, ctx);
  EC_POINT_get_affine_coordinates(p256(), K, r, nullptr, ctx);
  BN_nnmod(r, r, n, ctx);
  // Computes s = (e + r * d) / k mod n with s itself as the accumulator: first r * d, then the
  // digest is added, then the sum is multiplied by the inverse of k. The steps cannot change
  // places.
  BN_mod_mul(s, r, d, n, ctx);
  BN_mod_add(s, s, e, n, ctx);
  BN_mod_inverse(kinv, k, n, ctx);
  BN_mod_mul(s, s, kinv, n, ctx);
}

void r1_seeds() {
  const vorn::sha256 secret = digest_of("r1 seed key");
  const r1::private_key key = r1::private_key::regenerate(secret);
  const r1::public_key pub = key.get_public_key();
  const bytes compressed = of(pub.serialize()), full = of(pub.serialize_ecc_point());
  put("r1_key_bytes", "compressed", cat({bytes{0}, compressed}));
  bytes no_point = compressed;
  // Tries values for the last byte of X until the key constructor throws. About half of all X
  // values have no point, so this ends after a few tries. no_point keeps the refused bytes, which
  // the key text seeds use again below.
  for (int i = 0; i < 256; ++i) {
    no_point[32] = static_cast<unsigned char>(i);
    try {
      r1::public_key probe(array_of<33>(no_point));
    } catch (const vorn::exception&) {
      break;
    }
  }
  put("r1_key_bytes", "compressed_no_point", cat({bytes{0}, no_point}));
  bytes wrong_prefix = compressed;
  // The prefix 04 announces an uncompressed point, but only 33 bytes follow the mode byte.
  wrong_prefix[0] = 0x04;
  put("r1_key_bytes", "compressed_prefix_04", cat({bytes{0}, wrong_prefix}));
  put("r1_key_bytes", "compressed_zero_first_byte", cat({bytes{0}, bytes{0}, bytes(32, 9)}));
  put("r1_key_bytes", "uncompressed", cat({bytes{1}, full}));
  bytes hybrid = full;
  // The hybrid prefix is 06 for an even Y and 07 for an odd one. The parity of this key is not
  // known beforehand, so it is read from the last byte of Y.
  hybrid[0] = static_cast<unsigned char>(0x06 | (full[64] & 1));
  put("r1_key_bytes", "hybrid", cat({bytes{1}, hybrid}));
  bytes off_curve = full;
  off_curve[64] ^= 1;
  put("r1_key_bytes", "uncompressed_off_curve", cat({bytes{1}, off_curve}));
  put("r1_key_bytes", "secret", cat({bytes{2}, of(secret)}));
  put("r1_key_bytes", "secret_one", cat({bytes{2}, bytes(31, 0), bytes{1}}));
  put("r1_key_bytes", "secret_zero", cat({bytes{2}, bytes(32, 0)}));
  put("r1_key_bytes", "secret_order", cat({bytes{2}, be32(EC_GROUP_get0_order(p256()))}));

  const std::string text = pub.to_base58();
  put("r1_key_text", "key", text);
  put("r1_key_text", "empty_key", r1::public_key().to_base58());
  put("r1_key_text", "zero_first_byte",
      vorn::ecc::public_key::to_base58(array_of<33>(cat({bytes{0}, bytes(32, 9)}))));
  // The loop above showed that r1::public_key refuses these bytes, so the text is made by the K1
  // encoder, which is handed the raw 33 bytes.
  put("r1_key_text", "no_point", vorn::ecc::public_key::to_base58(array_of<33>(no_point)));
  std::string bad_sum = text;
  bad_sum.back() = bad_sum.back() == 'z' ? 'y' : 'z';
  put("r1_key_text", "bad_checksum", bad_sum);
  put("r1_key_text", "long", text + "1");
  put("r1_key_text", "finding-long_text_decoded", std::string(60, '1') + "0");
  put("r1_key_text", "finding-long_text_decoded_quadratic", std::string(2000, 'z') + "0");

  // Recovery and verification.
  bn d, r, s;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()), 32, d);
  const vorn::sha256 digest = digest_of("r1 recovery digest");
  sign_r1(digest, d, r, s);
  // A plain pointer without an owner object: it has to live until signature_from_ecdsa has used it
  // and is freed by hand at the end of the function.
  EC_KEY* signer = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  EC_KEY_set_private_key(signer, d);
  vorn::ec_point q(EC_POINT_new(p256()));
  // The public point is d * G, which makes the pair in `signer` consistent.
  EC_POINT_mul(p256(), q, d, nullptr, nullptr, nullptr);
  EC_KEY_set_public_key(signer, q);
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  // set0 takes ownership of the numbers it is given. The copies leave r and s to be freed by their
  // own bn objects; passing them directly would free them twice.
  ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(s));
  const r1::compact_signature c = r1::signature_from_ecdsa(signer, pub.serialize(), sig, digest);
  const bytes dg = of(digest);
  put("r1_recover", "signature", cat({bytes{0}, of(c), dg}));
  for (int h : {27, 28, 33, 34, 26, 35}) {
    bytes other = of(c);
    other[0] = static_cast<unsigned char>(h);
    put("r1_recover", "header_" + std::to_string(h), cat({bytes{0}, other, dg}));
  }
  bytes high_s = of(c);
  const BIGNUM* n = EC_GROUP_get0_order(p256());
  bn low, flipped;
  BN_bin2bn(high_s.data() + 33, 32, low);
  // If (r, s) is a valid signature, so is (r, n - s). The header stays as it was, though the
  // partner belongs to the negated point, so recovery from these bytes leads to another key.
  BN_sub(flipped, n, low);
  std::memcpy(high_s.data() + 33, be32(flipped).data(), 32);
  put("r1_recover", "high_s", cat({bytes{0}, high_s, dg}));
  bytes zero_r = of(c);
  std::memset(zero_r.data() + 1, 0, 32);
  put("r1_recover", "r_zero", cat({bytes{0}, zero_r, dg}));
  // r not below n, with a point at x = r: recovery is not range-checked in r, and the key
  // it gives verifies r mod n.
  {
    vorn::bn_ctx ctx(BN_CTX_new());
    bn x;
    vorn::ec_point R(EC_POINT_new(p256()));
    // Starts at n and counts up to the first X that has a point. The field prime of P-256 is
    // larger than its order, so there are field elements from n upwards, and r mod n is then the
    // small number x - n.
    BN_copy(x, n);
    while (!EC_POINT_set_compressed_coordinates(p256(), R, x, 0, ctx)) BN_add_word(x, 1);
    bytes big_r = of(c);
    big_r[0] = 31;
    std::memcpy(big_r.data() + 1, be32(x).data(), 32);
    put("r1_recover", "r_above_order", cat({bytes{0}, big_r, dg}));
  }
  // s = 0 with a zero digest: the "key" would be the point at infinity.
  bytes zero_s = of(c);
  // The recovered key is (s * R - e * G) / r. With s = 0 and e = 0 both terms vanish, which leaves
  // the point at infinity.
  std::memset(zero_s.data() + 33, 0, 32);
  put("r1_recover", "finding-s_zero_zero_digest", cat({bytes{0}, zero_s, bytes(32, 0)}));
  // Mode 1 signs: 65 zero bytes stand in the signature's place, then come the digest, the secret
  // and the bytes for the nonce.
  put("r1_recover", "signed",
      cat({bytes{1}, bytes(65, 0), dg, of(secret), of(digest_of("r1 nonce"))}));
  put("r1_recover", "signed_other",
      cat({bytes{1}, bytes(65, 0), of(digest_of("x")), of(digest_of("y")), of(digest_of("z"))}));

  r1::der_signature der;
  unsigned char* p = reinterpret_cast<unsigned char*>(der.data);
  // i2d_ECDSA_SIG moves the pointer past what it wrote, so it gets p and not the array itself. For
  // P-256 the DER takes at most 72 bytes: two for the sequence, and for each number two plus up to
  // 33.
  const int der_len = i2d_ECDSA_SIG(sig, &p);
  const bytes vhead = cat({of(secret), dg});
  put("r1_verify", "signature", cat({bytes{0}, vhead, of(der)}));
  r1::der_signature trailing = der;
  // Index 71 is the last of the 72 bytes. It is changed only when the DER is shorter, because in a
  // full-length signature that byte belongs to s.
  if (der_len < 72) trailing.data[71] = 0x55;
  put("r1_verify", "signature_trailing_byte", cat({bytes{0}, vhead, of(trailing)}));
  r1::der_signature long_form;
  // Writes 30 81 len where DER has 30 len: the copy starts at the old length byte, so everything
  // after the tag moves up by one. DER reserves the 81 form for lengths of 128 and more. The cap
  // of 70 is the room left after two bytes.
  long_form.data[0] = 0x30;
  long_form.data[1] = static_cast<char>(0x81);
  std::memcpy(long_form.data + 2, der.data + 1,
              std::min<size_t>(static_cast<size_t>(der_len) - 1, 70));
  put("r1_verify", "long_form_length", cat({bytes{0}, vhead, of(long_form)}));
  put("r1_verify", "other_digest", cat({bytes{0}, of(secret), of(digest_of("other")), of(der)}));
  put("r1_verify", "signed", cat({bytes{1}, vhead, of(digest_of("r1 nonce"))}));
  put("r1_verify", "signed_changed",
      cat({bytes{1}, vhead, of(digest_of("r1 nonce")), bytes{5, 1, 40, 0x80}}));
  EC_KEY_free(signer);
}

// --- range proofs -----------------------------------------------------------------------

void range_proof_seeds() {
  namespace ecc = vorn::ecc;
  // One proof to make. The name is the file name and also goes into the blind and the nonce, so it
  // must be unique.
  struct proof_case {
    const char* name;
    uint64_t min, value;
    int8_t exp;
    uint8_t bits;
  };
  // 1, 2 and 5 need exactly the one, two and three bits their cases allow, while 7 in 64 bits
  // leaves the upper 61 at zero.
  const proof_case cases[] = {
      {"exact", 0, 42, -1, 0},
      {"one_bit", 0, 1, 0, 1},
      {"two_bits", 0, 2, 0, 2},
      {"three_bits", 0, 5, 0, 3},
      {"scaled_with_min", 1000, 123456, 2, 8},
      {"full_64_bits", 0, 7, 0, 64},
  };
  for (const proof_case& pc : cases) {
    // Blind and nonce come from the case name, so they differ between cases yet repeat from run to
    // run.
    const vorn::sha256 blind = digest_of(std::string("blind ") + pc.name);
    const vorn::sha256 nonce = digest_of(std::string("nonce ") + pc.name);
    const ecc::commitment_type commit = ecc::blind(blind, pc.value);
    const std::vector<char> proof =
        ecc::range_proof_sign(pc.min, commit, blind, nonce, pc.exp, pc.bits, pc.value);
    put("range_proof", pc.name, cat({bytes{0}, of(commit), of(nonce), of(proof)}));
    // Only this case gets the variants with one wrong part: the blind in the nonce's place, or a
    // commitment to 6 instead of 5 under the same blind. The match is by text, so renaming the
    // case would silently drop these files.
    if (std::string(pc.name) == "three_bits") {
      put("range_proof", "wrong_nonce", cat({bytes{0}, of(commit), of(blind), of(proof)}));
      put("range_proof", "wrong_commitment",
          cat({bytes{0}, of(ecc::blind(blind, pc.value + 1)), of(nonce), of(proof)}));
      // Mode 1 signs. After the commitment and the nonce come the blind, the value and the minimum
      // as eight bytes each, then one byte each for exponent and bits.
      put("range_proof", "sign",
          cat({bytes{1}, of(commit), of(nonce), of(blind), be64(pc.value), be64(pc.min),
               bytes{static_cast<unsigned char>(pc.exp), pc.bits}}));
    }
  }
  put("range_proof", "empty", cat({bytes{0}, bytes(65, 0)}));
  // 65 zero bytes take the place of commitment and nonce. The exponent byte 0xff is -1 as a signed
  // byte, the same as in the "exact" case.
  put("range_proof", "sign_exact",
      cat({bytes{1}, bytes(65, 0), of(digest_of("b")), be64(9), be64(0), bytes{0xff, 0}}));
  put("range_proof", "sign_value_below_min",
      cat({bytes{1}, bytes(65, 0), of(digest_of("b")), be64(9), be64(10), bytes{0, 4}}));
  // The minimum is 2^64 - 6, so only five larger values fit in 64 bits. Three bits span up to 7,
  // which overflows even before the exponent of 18 is applied.
  put("range_proof", "sign_range_too_wide",
      cat({bytes{1}, bytes(65, 0), of(digest_of("b")), be64(9), be64(~0ull - 5), bytes{18, 3}}));
}

// --- numbers ----------------------------------------------------------------------------

void number_seeds() {
  // The long texts stand at the edges of the number: 2^64 - 1 and 2^64 in the whole part, then
  // (2^128 - 1) / 10^18, the largest value 128 bits hold with 18 decimals, and one unit above it.
  // File names are positions in this list, so a text added anywhere but at the end renames the
  // ones after it.
  const char* texts[] = {"1.5",
                         ".5",
                         "5.",
                         ".",
                         "12abc",
                         "1.2.3",
                         "0.05",
                         "",
                         "-1",
                         " 1",
                         "abc",
                         "0.0000000000000000019",
                         "18446744073709551615",
                         "18446744073709551616.25",
                         "340282366920938463463.374607431768211455",
                         "340282366920938463463.374607431768211456",
                         "340282366920938463464",
                         "007.500"};
  int i = 0;
  for (const char* t : texts) put("fixed_real_text", "text_" + std::to_string(i++), std::string(t));
  // The explicit length of 4 keeps '1', NUL, '.' and '5'. Without it the string would end at the
  // NUL and hold only "1".
  put("fixed_real_text", "text_with_nul", std::string("1\0.5", 4));

  // Pairs of the high and the low 64 bits. {0, ~0} is the last value that fits the low half and
  // {1, 0}, which is 2^64, the first that needs the high one.
  const std::pair<uint64_t, uint64_t> values[] = {{0, 0},
                                                  {0, 1},
                                                  {0, ~0ull},
                                                  {1, 0},
                                                  {~0ull, ~0ull},
                                                  {0, 1000000000000000000ull},
                                                  {0x36, 0x35c9adc5dea00000ull}};
  i = 0;
  for (auto [hi, lo] : values)
    put("uint128_text", "value_" + std::to_string(i++), cat({be64(hi), be64(lo)}));
}

// --- WebAssembly ------------------------------------------------------------------------

void wasm_seeds() {
  // The first byte selects what is read: 0x00 numbers, 0xff strings. Each byte of a number gives
  // seven bits, lowest first: the closing ac 02 is 0x2c + (2 << 7) = 44 + 256 = 300.
  put("leb128", "values", cat({bytes{0x00}, unhex("007f8001808080800000ffffffff0fac02")}));
  // The fifth byte holds bits 28 to 34, of which a 32-bit number has room for four. 0x0f is
  // therefore the highest final byte and 0x1f sets bit 32.
  put("leb128", "final_byte_bits", cat({bytes{0x00}, unhex("ffffffff1f")}));
  put("leb128", "final_byte_continues", cat({bytes{0x00}, unhex("ffffffff8f")}));
  put("leb128", "cut_off", cat({bytes{0x00}, unhex("8080")}));
  put("leb128", "strings", cat({bytes{0xff}, unhex("03616263000100")}));
  put("leb128", "string_cut_off", cat({bytes{0xff}, unhex("0561")}));
  // The lengths lie on both sides of 8192: ff 3f is 127 + (63 << 7) = 8191 and 80 40 is 64 << 7 =
  // 8192.
  put("leb128", "string_8191", cat({bytes{0xff}, unhex("ff3f"), bytes(8191, 'a')}));
  put("leb128", "string_8192", cat({bytes{0xff}, unhex("8040"), bytes(8192, 'b')}));
  put("leb128", "string_8192_cut_off", cat({bytes{0xff}, unhex("8040"), bytes(10, 'b')}));
  put("leb128", "mixed", cat({bytes{0x55}, unhex("0102610a0362636404")}));

  // One type with two parameters and one defined function of that type (two locals).
  const bytes one_function = {0x10, 0x02, 0x00, 0x00};
  // The bytes after the header are a count of 1, the function name "f", a count of 2, the name "a"
  // and an empty name; each name has its length in front.
  put("name_section", "writer_form",
      cat({one_function, unhex("010166020161"
                               "00")}));
  put("name_section", "no_names", cat({one_function, bytes{0x00}}));
  put("name_section", "extra_locals", cat({one_function, unhex("0101660401610162016301640000")}));
  // Announces five functions where the module has one.
  put("name_section", "count_above_functions",
      cat({one_function, unhex("05016600"
                               "ff")}));
  put("name_section", "cut_off", cat({one_function, unhex("01036162")}));
  // The count 1 is written in two bytes, 81 00, where 01 would do.
  put("name_section", "over_long_count",
      cat({one_function, unhex("81000166020161"
                               "00")}));
  // Two imports and three definitions, with the unrelated and the second "name" section.
  const bytes five_functions = {0xb9, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x08, 0x15};
  put("name_section", "five_functions",
      cat({five_functions, unhex("05"
                                 "01610100"
                                 "016200"
                                 "016301016c"
                                 "0164020000"
                                 "016500")}));
  // Follows the seed above up to the second function; the third name then claims two characters
  // and only one is left.
  put("name_section", "five_functions_cut",
      cat({five_functions, unhex("05"
                                 "01610100"
                                 "016200"
                                 "0263")}));
}

// --- chain, variants --------------------------------------------------------------------

void chain_and_variant_seeds() {
  put("chain_identity", "zero", bytes(32, 0));
  // Only the last byte differs from zero, so a zero test that stopped early would take it for the
  // zero identity.
  put("chain_identity", "last_byte", cat({bytes(31, 0), bytes{1}}));
  put("chain_identity", "short", bytes(31, 7));
  put("chain_identity", "long", bytes(33, 7));
  put("chain_identity", "two", cat({of(digest_of("chain")), bytes(32, 0)}));

  // The first byte is the kind of the variant: 0 null, 1 bool, 2 int64, 3 uint64, 4 double, 5
  // text, 6 blob. A seed of only 5 or 6 is therefore an empty text or blob.
  auto variant_string = [](const std::string& name, const std::string& s) {
    put("variant_conversions", name, cat({bytes{5}, bytes(s.begin(), s.end())}));
  };
  variant_string("secret_hex", digest_of("secret").str());
  variant_string("secret_hex_upper",
                 "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789");
  variant_string("key_hex", k1_generator);
  variant_string("not_hex", "zz");
  variant_string("decimal", "123");
  // -2^63, the smallest int64. Its magnitude does not fit a positive int64, so a parser that
  // negates at the end has to take care.
  variant_string("decimal_min", "-9223372036854775808");
  put("variant_conversions", "blob_key", cat({bytes{6}, unhex(k1_generator)}));
  put("variant_conversions", "blob_short", cat({bytes{6}, bytes{3, 1, 2}}));
  put("variant_conversions", "bool", bytes{1, 1});
  // All bits set is -1 in two's complement, so four less is -5.
  put("variant_conversions", "int64_negative", cat({bytes{2}, be64(~0ull - 4)}));
  put("variant_conversions", "uint64_large", cat({bytes{3}, be64(~0ull)}));
  auto variant_double = [](const std::string& name, double d) {
    uint64_t bits;
    // Copies the bit pattern; a cast would convert the value and lose the fraction. 1.5 becomes 3f
    // f8 and six zero bytes.
    std::memcpy(&bits, &d, 8);
    put("variant_conversions", name, cat({bytes{4}, be64(bits)}));
  };
  variant_double("double", 1.5);
  // 2^62, which a double holds exactly and which fits both 64-bit integer types.
  variant_double("double_large_in_range", 4611686018427387904.0);
  // Doubles outside the integer types, and variants that hold no bytes for a K1 key.
  variant_double("finding-double_above_int64", 1e300);
  variant_double("finding-double_negative_for_uint64", -1.5);
  put("variant_conversions", "finding-k1_key_from_empty_blob", bytes{6});
  put("variant_conversions", "finding-k1_key_from_null", bytes{0});
  put("variant_conversions", "finding-k1_key_from_empty_text", bytes{5});
}

// --- key files --------------------------------------------------------------------------

namespace kf = vorn::crypto::key_files;

bytes of(const vorn::secret_buffer& b) { return of(b.data(), b.size()); }
bytes of(const std::string& s) { return of(s.data(), s.size()); }

// One DER element: tag, length, content. Up to 127 bytes the length is a single byte; above that
// 81 comes first, so 200 bytes start with the tag, 81 and c8. There is no longer form, so the
// content may have at most 255 bytes.
bytes tlv(unsigned char tag, const bytes& content) {
  bytes out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<unsigned char>(content.size()));
  } else {
    out.insert(out.end(), {0x81, static_cast<unsigned char>(content.size())});
  }
  return cat({out, content});
}

std::string base64(const bytes& der) {
  // Four characters for each started group of three bytes, plus one because EVP_EncodeBlock ends
  // its output with a NUL. The resize to the returned length drops that NUL again. For 4 bytes the
  // buffer has 9 characters and 8 remain.
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  b64.resize(size_t(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der.data(), int(der.size()))));
  std::string out;
  for (size_t i = 0; i < b64.size(); i += 64) out += b64.substr(i, 64) + "\n";
  return out;
}

// `headers` goes between the BEGIN line and the Base64 text and must bring its own closing blank
// line.
std::string pem(const std::string& label, const bytes& der, const std::string& headers = "") {
  return "-----BEGIN " + label + "-----\n" + headers + base64(der) + "-----END " + label +
         "-----\n";
}

// What OpenSSL writes for `key` as `structure` in `type` ("PEM", "DER").
bytes encoded(EVP_PKEY* key, int selection, const char* type, const char* structure) {
  vorn::ossl_encoder_ctx ctx(
      OSSL_ENCODER_CTX_new_for_pkey(key, selection, type, structure, nullptr));
  // A null pointer makes OSSL_ENCODER_to_data allocate the buffer itself. The caller then owns it,
  // and it is cleared on release because it may hold a private key.
  unsigned char* data = nullptr;
  size_t length = 0;
  OSSL_ENCODER_to_data(ctx, &data, &length);
  bytes out = of(data, length);
  OPENSSL_clear_free(data, length);
  return out;
}

// The caller owns the returned key, which is null when the bytes cannot be decoded.
EVP_PKEY* decoded(const bytes& der) {
  EVP_PKEY* key = nullptr;
  vorn::ossl_decoder_ctx ctx(
      OSSL_DECODER_CTX_new_for_pkey(&key, "DER", nullptr, "EC", 0, nullptr, nullptr));
  const unsigned char* p = der.data();
  size_t left = der.size();
  OSSL_DECODER_from_data(ctx, &p, &left);
  return key;
}

const std::string key_file_passphrase = "vorn fuzz passphrase";
// Fixed because OpenSSL would otherwise choose a random salt and the files would differ on every
// run. Not const, since some of the OpenSSL calls take plain pointers.
unsigned char fixed_salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
unsigned char fixed_iv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// `pkcs8` encrypted under the fuzz passphrase with `scheme`, which the signature then owns.
bytes encrypted_pkcs8(const bytes& pkcs8, X509_ALGOR* scheme, bool as_pem) {
  // The d2i call moves this pointer forward, so it gets a copy and not the vector's own.
  const unsigned char* p = pkcs8.data();
  vorn::pkcs8_priv_key_info info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(pkcs8.size())));
  vorn::x509_sig sig(PKCS8_set0_pbe_ex(key_file_passphrase.data(), int(key_file_passphrase.size()),
                                       info, scheme, nullptr, nullptr));
  vorn::bio out(BIO_new(BIO_s_mem()));
  if (as_pem)
    PEM_write_bio_PKCS8(out, sig);
  else
    i2d_PKCS8_bio(out, sig);
  // The pointer refers to memory inside the BIO, so the bytes are copied out before `out` is
  // destroyed on return.
  char* data = nullptr;
  const long length = BIO_get_mem_data(out.obj, &data);
  return of(data, size_t(length));
}

// SEC1 `sec1` in a legacy encrypted PEM block: AES-256-CBC under EVP_BytesToKey (MD5, one
// round) of the fuzz passphrase and the IV's first 8 bytes, with a fixed IV.
std::string legacy_encrypted(const bytes& sec1) {
  unsigned char key[32];
  EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), fixed_iv,
                 reinterpret_cast<const unsigned char*>(key_file_passphrase.data()),
                 int(key_file_passphrase.size()), 1, key, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // CBC padding adds 1 to 16 bytes, so 16 extra are always enough. n + tail is the true length:
  // 118 bytes become 128.
  bytes out(sec1.size() + 16);
  int n = 0, tail = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, fixed_iv);
  EVP_EncryptUpdate(ctx, out.data(), &n, sec1.data(), int(sec1.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(size_t(n + tail));
  std::string iv_hex = vorn::testing::hex(fixed_iv, 16);
  for (char& ch : iv_hex) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return pem("EC PRIVATE KEY", out,
             "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-256-CBC," + iv_hex + "\n\n");
}

// The key of `c` derived from `seed` and the curve's name: its secret and its uncompressed
// point.
std::pair<vorn::secret<32>, kf::point_bytes> key_file_key(
    kf::curve c, const std::string& seed = "key file seed ") {
  vorn::sha256 secret = digest_of(seed + kf::openssl_group_name(c));
  // Both group orders start with 0xff, so a secret with its top bit cleared is below either of
  // them and needs no reduction.
  secret.data()[0] &= 0x7F;
  kf::point_bytes point;
  if (c == kf::curve::k1) {
    const auto p =
        vorn::ecc::private_key::regenerate(secret).get_public_key().serialize_ecc_point();
    std::memcpy(point.data, p.data, 65);
  } else {
    const auto p = r1::private_key::regenerate(secret).get_public_key().serialize_ecc_point();
    std::memcpy(point.data, p.data, 65);
  }
  return {vorn::secret<32>::from_bytes(secret.data()), point};
}

// The zero byte in front of the point is the count of unused bits that starts a DER bit string.
bytes spki(const bytes& algorithm, const bytes& point) {
  return tlv(0x30, cat({tlv(0x30, algorithm), tlv(0x03, cat({bytes{0}, point}))}));
}
// Version 1, the secret, the curve under tag [0] and, unless `point` is empty, the public point
// under tag [1].
bytes sec1_of(const bytes& secret, const bytes& curve_oid, const bytes& point) {
  bytes body = cat({unhex("020101"), tlv(0x04, secret), tlv(0xA0, curve_oid)});
  if (!point.empty()) body = cat({body, tlv(0xA1, tlv(0x03, cat({bytes{0}, point})))});
  return tlv(0x30, body);
}
// Version 0, the algorithm, and the key's own encoding wrapped in an octet string.
bytes pkcs8_of(const bytes& algorithm, const bytes& key) {
  return tlv(0x30, cat({unhex("020100"), tlv(0x30, algorithm), tlv(0x04, key)}));
}

void key_file_seeds() {
  const std::string t = "key_files";
  const bytes ec_oid = unhex("06072a8648ce3d0201");
  const bytes k1_oid = unhex("06052b8104000a"), r1_oid = unhex("06082a8648ce3d030107");
  for (kf::curve c : {kf::curve::k1, kf::curve::r1}) {
    const std::string name = kf::openssl_group_name(c);
    const auto [secret, point] = key_file_key(c);
    const auto pem_ = kf::encoding::pem, der = kf::encoding::der;
    const auto sec1 = kf::private_format::sec1;
    const bytes pkcs8_der = of(kf::write_private(c, secret, point, der));
    const bytes sec1_der = of(kf::write_private(c, secret, point, der, sec1));
    put(t, name + "_pkcs8_pem", of(kf::write_private(c, secret, point, pem_)));
    put(t, name + "_pkcs8_der", pkcs8_der);
    put(t, name + "_sec1_pem", of(kf::write_private(c, secret, point, pem_, sec1)));
    put(t, name + "_sec1_der", sec1_der);
    put(t, name + "_spki_pem", of(kf::write_public(c, point, pem_)));
    put(t, name + "_spki_der", of(kf::write_public(c, point, der)));
    // As `openssl ecparam -genkey` writes it: the curve's parameters first.
    const bytes& curve_oid = c == kf::curve::k1 ? k1_oid : r1_oid;
    put(t, name + "_sec1_after_parameters",
        pem("EC PARAMETERS", curve_oid) + pem("EC PRIVATE KEY", sec1_der));
    const bytes secret_bytes = of(secret.data(), 32), point_bytes = of(point.data, 65);
    put(t, name + "_sec1_without_point", sec1_of(secret_bytes, curve_oid, {}));
    // Explicit parameters and a compressed point, as OpenSSL writes them.
    vorn::evp_pkey key(decoded(pkcs8_der));
    // These settings stay on the key. The encodings made after "explicit" is set further down
    // therefore have explicit parameters and a compressed point as well, so the order of the calls
    // decides what the files contain.
    EVP_PKEY_set_utf8_string_param(key, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "compressed");
    put(t, name + "_spki_compressed_der",
        encoded(key, EVP_PKEY_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"));
    EVP_PKEY_set_utf8_string_param(key, OSSL_PKEY_PARAM_EC_ENCODING, "explicit");
    put(t, name + "_pkcs8_explicit_der", encoded(key, EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo"));
    put(t, name + "_spki_explicit_pem",
        encoded(key, EVP_PKEY_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo"));
    // Encrypted, with derivations cheap enough to fuzz through.
    put(t, name + "_encrypted_scrypt_pem",
        encrypted_pkcs8(
            pkcs8_der, PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), fixed_salt, 16, fixed_iv, 16, 1, 1),
            true));
    put(t, name + "_encrypted_pbkdf2_der",
        encrypted_pkcs8(pkcs8_der,
                        PKCS5_pbe2_set_iv_ex(EVP_aes_256_cbc(), 1, fixed_salt, 16, fixed_iv,
                                             NID_hmacWithSHA256, nullptr),
                        false));
    put(t, name + "_encrypted_pkcs12_3des_pem",
        encrypted_pkcs8(
            pkcs8_der,
            PKCS5_pbe_set_ex(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 1, fixed_salt, 8, nullptr),
            true));
    put(t, name + "_encrypted_legacy_pem", legacy_encrypted(sec1_der));
    // Refused: the numbers.
    const bytes order = unhex(c == kf::curve::k1 ? secp256k1_n : r1_n);
    // Written without a point, so that the secret's range is the only thing wrong; with one, a
    // mismatched pair could be the reason for the refusal.
    put(t, name + "_refused_secret_zero", sec1_of(bytes(32, 0), curve_oid, {}));
    put(t, name + "_refused_secret_order", sec1_of(order, curve_oid, {}));
    bytes other_point = point_bytes;
    other_point[64] ^= 1;
    put(t, name + "_refused_point_off_curve", spki(cat({ec_oid, curve_oid}), other_point));
    // SEC1 writes the point at infinity as a single zero byte.
    put(t, name + "_refused_point_at_infinity", spki(cat({ec_oid, curve_oid}), bytes{0}));
    // A valid point that belongs to another secret, so only a comparison of the two halves can
    // find the error.
    const kf::point_bytes mismatched = key_file_key(c, "another key file seed ").second;
    put(t, name + "_refused_mismatched_pair",
        pkcs8_of(cat({ec_oid, curve_oid}),
                 sec1_of(secret_bytes, curve_oid, of(mismatched.data, 65))));
    put(t, name + "_refused_trailing_byte", cat({pkcs8_der, bytes{0}}));
    put(t, name + "_refused_cut_off", bytes(pkcs8_der.begin(), pkcs8_der.end() - 1));
  }
  const auto [secret, point] = key_file_key(kf::curve::k1);
  const bytes pkcs8_der = of(kf::write_private(kf::curve::k1, secret, point, kf::encoding::der));
  // Refused: costs over the bounds, keys of other kinds, files of other kinds.
  put(t, "refused_pbkdf2_iterations",
      encrypted_pkcs8(pkcs8_der,
                      PKCS5_pbe2_set_iv_ex(EVP_aes_256_cbc(), 100001, fixed_salt, 16, fixed_iv,
                                           NID_hmacWithSHA256, nullptr),
                      true));
  // scrypt needs about 128 * N * r bytes: 128 * 16384 * 9 is 18 MiB, where r = 8 would take 16
  // MiB.
  put(t, "refused_scrypt_memory",
      encrypted_pkcs8(
          pkcs8_der,
          PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), fixed_salt, 16, fixed_iv, 16384, 9, 1), false));
  // Well formed, with a secret of 48 bytes as the curve demands, so the curve itself is the reason
  // to refuse it.
  put(t, "refused_secp384r1",
      pkcs8_of(unhex("06072a8648ce3d020106052b81040022"),
               sec1_of(bytes(48, 7), unhex("06052b81040022"), {})));
  put(t, "refused_rsa", pkcs8_of(unhex("06092a864886f70d0101010500"), unhex("3003020100")));
  put(t, "refused_certificate", pem("CERTIFICATE", unhex("3003020100")));
  put(t, "refused_two_keys",
      cat({of(kf::write_public(kf::curve::k1, point, kf::encoding::pem)),
           of(kf::write_public(kf::curve::k1, point, kf::encoding::pem))}));
  put(t, "refused_text", std::string("not a key file\n"));
  put(t, "refused_empty", bytes{});
}

}  // namespace

// --- the vorn tool ----------------------------------------------------------------------

void vorn_tool_seeds() {
  const auto key = vorn::ecc::private_key::regenerate(digest_of("tool signature key"));
  const auto compact = key.sign_compact(digest_of("tool signature"));
  const std::string compact_hex = vorn::testing::hex(compact.data, sizeof compact.data);
  // The DER of the same r and s, so that the seeds are the same on every run.
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // r and s are read from offsets 1 and 33 of the compact form. The new numbers belong to `sig`
  // after this call and are freed with it.
  ECDSA_SIG_set0(sig, BN_bin2bn(compact.data + 1, 32, nullptr),
                 BN_bin2bn(compact.data + 33, 32, nullptr));
  unsigned char der_bytes[80];
  // i2d_ECDSA_SIG advances this pointer while der_bytes keeps the start. 80 bytes are enough for
  // two 32-byte numbers, whose DER has at most 72.
  unsigned char* end = der_bytes;
  const size_t der_len = static_cast<size_t>(i2d_ECDSA_SIG(sig, &end));
  ECDSA_SIG_free(sig);
  const std::string der_hex = vorn::testing::hex(der_bytes, der_len);
  // The first byte tells where the signature comes from: 1 the content of a file, 0 the text of an
  // option. In hex the 65 bytes take 130 digits.
  put("vorn_signature_file", "compact_binary", cat({bytes{1}, of(compact)}));
  put("vorn_signature_file", "compact_hex_file",
      cat({bytes{1}, of(compact_hex.data(), 130), bytes{'\n'}}));
  put("vorn_signature_file", "compact_option", cat({bytes{0}, of(compact_hex.data(), 130)}));
  put("vorn_signature_file", "der_binary", cat({bytes{1}, of(der_bytes, der_len)}));
  put("vorn_signature_file", "der_hex_file",
      cat({bytes{1}, bytes{' '}, of(der_hex.data(), der_hex.size()), bytes{'\r', '\n'}}));
  put("vorn_signature_file", "der_trailing_byte",
      cat({bytes{1}, of(der_bytes, der_len), bytes{0}}));
  // One digit short of the 130, so the last byte is only half there.
  put("vorn_signature_file", "odd_hex", cat({bytes{0}, of(compact_hex.data(), 129)}));
  put("vorn_signature_file", "empty_file", bytes{1});
  put("vorn_signature_file", "blank_file", bytes{1, ' ', '\n'});
}

int main(int argc, char** argv) {
  // Checked before anything is written, so a wrong call leaves the disk untouched.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  // Has to come before the seed functions, which all write below it. They do not use each other's
  // results, so their order is free.
  root = argv[1];
  base58_seeds();
  hex_seeds();
  k1_seeds();
  r1_seeds();
  range_proof_seeds();
  number_seeds();
  wasm_seeds();
  chain_and_variant_seeds();
  key_file_seeds();
  vorn_tool_seeds();
  return 0;
}
