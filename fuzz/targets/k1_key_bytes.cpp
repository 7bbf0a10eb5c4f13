// K1 keys from bytes, checked against the current libsecp256k1.
//
// Input: a mode byte, then the bytes of one key form:
//   0  33 bytes, a compressed public key: held unchanged, checked only by curve operations
//   1  65 bytes, an uncompressed (or hybrid) point: empty for a zero first byte, refused
//      unless it is a point, stored compressed
//   2  32 bytes, a secret: unchecked until it is used, then refused unless 0 < secret < n
#include <secp256k1.h>

#include <cstring>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>

#include "fuzz.hpp"

namespace {

using vorn::ecc::private_key;
using vorn::ecc::public_key;
using vorn::ecc::public_key_data;
using vorn::ecc::public_key_point_data;

// The context is created on the first call and kept for the whole process, so the many inputs of a
// run share it instead of paying for a new one each.
const secp256k1_context* ctx() {
  static secp256k1_context* const c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return c;
}

// A value through its variant form.
template <typename T>
T through_variant(const T& value) {
  vorn::variant v;
  vorn::to_variant(value, v);
  T back;
  vorn::from_variant(v, back);
  return back;
}

bool all_zero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// The point `in` in the given form, or false when libsecp256k1 refuses it.
bool reserialize(const void* in, size_t len, unsigned char* out, bool compressed) {
  secp256k1_pubkey key;
  // The length and the first byte pick the form: 33 bytes must start with 2 or 3, 65 bytes with 4,
  // 6 or 7. On refusal `out` is left unwritten, so callers may read it only after a true result.
  if (!secp256k1_ec_pubkey_parse(ctx(), &key, static_cast<const unsigned char*>(in), len))
    return false;
  // Passed as the room in `out` and set to the length written, so `out` must hold 33 or 65 bytes
  // to match `compressed`.
  size_t out_len = compressed ? 33 : 65;
  return secp256k1_ec_pubkey_serialize(
      ctx(), out, &out_len, &key, compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
}

void check_compressed(const public_key_data& dat) {
  const public_key key(dat);
  const bool empty = all_zero(dat.data, sizeof dat.data);
  // Validity here means only "not all zero": bytes that are no point on the curve still give a
  // valid key, and are refused only at the decompression below.
  FUZZ_CHECK(key.valid() == !empty);
  FUZZ_CHECK(key == public_key::from_key_data(dat));
  if (empty) {
    try {
      (void)key.serialize();
      // FUZZ_FAIL aborts instead of throwing, so the catch below cannot swallow it; only the
      // expected assertion gets past this block.
      FUZZ_FAIL("serialized the empty key");
    } catch (const vorn::assert_exception&) {
    }
    return;
  }
  FUZZ_CHECK(key.serialize() == dat, "the bytes are held unchanged");
  FUZZ_CHECK(public_key::from_base58(key.to_base58()) == key);
  FUZZ_CHECK(through_variant(key) == key);

  unsigned char expected[65];
  const bool point = reserialize(dat.data, 33, expected, false);
  try {
    const public_key_point_data full = key.serialize_ecc_point();
    // Must come before the comparison, since `expected` is filled only when `point` is true.
    FUZZ_CHECK(point, "decompressed bytes that are no point: " + fuzz::hex(dat.data, 33));
    FUZZ_CHECK(std::memcmp(full.data, expected, 65) == 0);
    FUZZ_CHECK(public_key(full) == key, "the uncompressed form comes back as the same key");
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(!point, "refused a point: " + fuzz::describe(e));
  }
}

void check_uncompressed(const public_key_point_data& dat) {
  unsigned char expected[33];
  // False for a zero first byte too, which is no valid prefix; that case returns below before
  // `point` is consulted.
  const bool point = reserialize(dat.data, 65, expected, true);
  try {
    const public_key key(dat);
    if (dat.data[0] == 0) {
      FUZZ_CHECK(!key.valid(), "a zero first byte gives the empty key");
      return;
    }
    FUZZ_CHECK(point, "accepted bytes that are no point: " + fuzz::hex(dat.data, 65));
    FUZZ_CHECK(std::memcmp(key.serialize().data, expected, 33) == 0);
  } catch (const vorn::assert_exception& e) {
    // A zero first byte must give the empty key, so an assertion in that case is a failure even
    // though the bytes are no point.
    FUZZ_CHECK(dat.data[0] != 0 && !point, "refused a point: " + fuzz::describe(e));
    FUZZ_CHECK(fuzz::first_format(e) == "key: ", fuzz::describe(e));
  }
}

void check_secret(const vorn::sha256& secret) {
  const private_key key = private_key::regenerate(secret);
  FUZZ_CHECK(key.get_secret() == secret, "the secret is held unchanged");
  FUZZ_CHECK(through_variant(key) == key);
  // The independent verdict, true for 1 to n-1, which decides below whether a public key or an
  // assertion is the right result.
  const bool usable =
      secp256k1_ec_seckey_verify(ctx(), reinterpret_cast<const unsigned char*>(secret.data()));
  try {
    const public_key pub = key.get_public_key();
    FUZZ_CHECK(usable, "made a public key of an unusable secret");
    secp256k1_pubkey expected;
    // This call also fills `expected`, so it has to run before the serialization.
    FUZZ_CHECK(secp256k1_ec_pubkey_create(ctx(), &expected, reinterpret_cast<const unsigned char*>(secret.data())));
    unsigned char bytes[33];
    size_t len = sizeof bytes;
    secp256k1_ec_pubkey_serialize(ctx(), bytes, &len, &expected, SECP256K1_EC_COMPRESSED);
    FUZZ_CHECK(std::memcmp(pub.serialize().data, bytes, 33) == 0);
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(!usable, "refused a secret below the order: " + fuzz::describe(e));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  // Any mode byte selects a form, for example 5 % 3 = 2 for a secret. An empty input reads as mode
  // 0 with 33 zero bytes, the empty key; bytes beyond the chosen form are ignored.
  switch (in.byte() % 3) {
    case 0:
      check_compressed(in.array<public_key_data>());
      break;
    case 1:
      check_uncompressed(in.array<public_key_point_data>());
      break;
    case 2: {
      vorn::sha256 secret;
      in.bytes(secret.data(), secret.data_size());
      check_secret(secret);
      break;
    }
  }
  return 0;
}
