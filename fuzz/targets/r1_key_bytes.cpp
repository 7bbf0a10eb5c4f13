// R1 keys from bytes, checked against OpenSSL's own decoding of P-256 points.
//
// Input: a mode byte, then the bytes of one key form:
//   0  33 bytes, a compressed public key: empty for a zero first byte, else decoded only
//      when OpenSSL decodes it, and written back as the same bytes
//   1  65 bytes, an uncompressed (or hybrid) point: likewise
//   2  32 bytes, a secret: handed to OpenSSL as it is; its public key is secret·G
#include <cstring>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/r1.hpp>

#include "fuzz.hpp"
#include "p256.hpp"

namespace {

namespace r1 = vorn::crypto::r1;

template <typename T>
T through_variant(const T& value) {
  vorn::variant v;
  vorn::to_variant(value, v);
  T back;
  vorn::from_variant(v, back);
  return back;
}

template <size_t N>
bool all_zero(const vorn::array<char, N>& a) {
  for (char c : a.data)
    if (c) return false;
  return true;
}

template <typename Data>
void check_point(const Data& dat) {
  constexpr size_t n = sizeof(dat.data);
  vorn::ec_point expected(dat.data[0] ? fuzz::p256::decode(dat.data, n) : nullptr);
  try {
    const r1::public_key key(dat);
    if (dat.data[0] == 0) {
      FUZZ_CHECK(!key.valid() && all_zero(key.serialize()) && all_zero(key.serialize_ecc_point()),
                 "a zero first byte gives the empty key");
      return;
    }
    FUZZ_CHECK(expected.obj, "decoded bytes that OpenSSL refuses: " + fuzz::hex(dat.data, n));
    FUZZ_CHECK(key.valid());
    unsigned char compressed[33], uncompressed[65];
    fuzz::p256::encode(expected, compressed, 33);
    fuzz::p256::encode(expected, uncompressed, 65);
    FUZZ_CHECK(std::memcmp(key.serialize().data, compressed, 33) == 0);
    FUZZ_CHECK(std::memcmp(key.serialize_ecc_point().data, uncompressed, 65) == 0);
    if (n == 33 || dat.data[0] == 0x04)
      FUZZ_CHECK(std::memcmp(dat.data, n == 33 ? compressed : uncompressed, n) == 0,
                 "a point is written back as the bytes it was read from");
    FUZZ_CHECK(r1::public_key(key.serialize_ecc_point()).serialize() == key.serialize());
    FUZZ_CHECK(r1::public_key(key.serialize()).serialize() == key.serialize());
    FUZZ_CHECK(r1::public_key::from_base58(key.to_base58()).serialize() == key.serialize());
    FUZZ_CHECK(through_variant(key).serialize() == key.serialize());
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(dat.data[0] != 0 && !expected.obj, "refused a point: " + fuzz::describe(e));
    FUZZ_CHECK(fuzz::first_format(e) == "error decoding public key", fuzz::describe(e));
    const vorn::variant* reason = e.get_log().front().get_data().find("s");
    FUZZ_CHECK(reason && !reason->as_string().empty(), "the refusal gives OpenSSL's reason");
  }
}

void check_secret(const vorn::sha256& secret) {
  vorn::ssl_bignum d;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()), 32, d);
  vorn::ec_point expected(EC_POINT_new(fuzz::p256::group()));
  FUZZ_CHECK(EC_POINT_mul(fuzz::p256::group(), expected, d, nullptr, nullptr, nullptr));
  // A secret of 0 modulo n (0 or n) makes no key: its public key would be the point at
  // infinity.
  if (EC_POINT_is_at_infinity(fuzz::p256::group(), expected)) {
    try {
      (void)r1::private_key::regenerate(secret);
    } catch (const vorn::exception& e) {
      FUZZ_CHECK(fuzz::first_format(e) == "unable to regenerate key", fuzz::describe(e));
      return;
    }
    FUZZ_CHECK(false, "made a key of scalar 0");
  }
  const r1::private_key key = r1::private_key::regenerate(secret);
  FUZZ_CHECK(key.get_secret() == secret, "the secret is held unchanged");
  FUZZ_CHECK(through_variant(key).get_secret() == secret);

  unsigned char compressed[33];
  fuzz::p256::encode(expected, compressed, 33);
  FUZZ_CHECK(std::memcmp(key.get_public_key().serialize().data, compressed, 33) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  switch (in.byte() % 3) {
    case 0:
      check_point(in.array<r1::public_key_data>());
      break;
    case 1:
      check_point(in.array<r1::public_key_point_data>());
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
