// Reading keys, digests, identifiers, byte strings and numbers out of variants of every kind,
// against what each conversion's contract admits:
//   digests, K1 and R1 secrets, chain identifiers  a string of exactly 64 hex digits; a
//                                                  refusal never repeats the text
//   byte strings                                   a blob, hex text of whole bytes, or null
//   K1 public keys                                 a byte string that holds bytes: its first
//                                                  33 (zero-filled), unchecked; none is refused
//   R1 public keys                                 a byte string: its first 33 bytes
//                                                  (zero-filled), decoded
//   integers                                       a number in range, a bool, or decimal text
//
// Input: a kind byte (null, bool, int64, uint64, double, string, blob), then the value: one
// byte for a bool, eight for a number (big-endian; a double's bit pattern), the rest for a
// string or blob.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <velqa/chain/chain_identity.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>

#include "fuzz.hpp"
#include "p256.hpp"

namespace {

namespace r1 = vorn::crypto::r1;

bool is_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The bytes a byte-string conversion must read, or false when it must refuse.
bool expected_bytes(const vorn::variant& v, std::vector<char>& out) {
  out.clear();
  if (v.is_null()) return true;
  if (v.is_blob()) return out = v.get_blob(), true;
  if (!v.is_string()) return false;
  const std::string& s = v.get_string();
  if (s.size() % 2 || !is_hex(s)) return false;
  out.resize(s.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(std::stoi(s.substr(2 * i, 2), nullptr, 16));
  return true;
}

// The 32 bytes a digest conversion must read, or false when it must refuse.
bool expected_digest(const vorn::variant& v, vorn::sha256& out) {
  if (!v.is_string() || v.get_string().size() != 64 || !is_hex(v.get_string())) return false;
  std::vector<char> bytes;
  expected_bytes(v, bytes);
  std::memcpy(out.data(), bytes.data(), 32);
  return true;
}

// Reads `out` from `v`; false when refused. The text of a digest may be a secret, so no
// value of its refusal holds the text. (The values, not the rendered message: a text may
// well be a piece of the message's own wording. Texts of 24 characters or more, longer than
// any fixed value.)
template <typename T>
bool reads(const vorn::variant& v, T& out, bool secret_text = false) {
  try {
    vorn::from_variant(v, out);
    return true;
  } catch (const vorn::exception& e) {
    if (secret_text && v.is_string() && v.get_string().size() >= 24) {
      for (const vorn::log_message& m : e.get_log())
        for (const auto& [name, value] : m.get_data()) {
          const std::string held =
              value.is_string() ? value.get_string()
              : value.is_blob() ? std::string(value.get_blob().begin(), value.get_blob().end())
                                : std::string();
          FUZZ_CHECK(held.find(v.get_string()) == std::string::npos,
                     "the refusal repeats the text in \"" + name + "\": " + fuzz::describe(e));
        }
    }
    return false;
  }
}

void check_digests(const vorn::variant& v) {
  vorn::sha256 want;
  const bool ok = expected_digest(v, want);
  // A refused text leaves the digest as it was.
  vorn::sha256 digest = vorn::sha256::hash("kept", 4);
  FUZZ_CHECK(reads(v, digest, true) == ok, "sha256 from " + v.as_string());
  FUZZ_CHECK(digest == (ok ? want : vorn::sha256::hash("kept", 4)));
  velqa::chain::chain_identity id;
  FUZZ_CHECK(reads(v, id, true) == ok, "chain_identity from " + v.as_string());
  if (ok) FUZZ_CHECK(id == want);
  vorn::ecc::private_key k1;
  FUZZ_CHECK(reads(v, k1, true) == ok, "K1 private key from " + v.as_string());
  if (ok) FUZZ_CHECK(k1.get_secret() == want);
  r1::private_key r1_key;
  FUZZ_CHECK(reads(v, r1_key, true) == ok, "R1 private key from " + v.as_string());
  if (ok) FUZZ_CHECK(r1_key.get_secret() == want);
}

void check_byte_strings(const vorn::variant& v) {
  std::vector<char> want;
  const bool ok = expected_bytes(v, want);
  std::vector<char> blob{'x'};
  FUZZ_CHECK(reads(v, blob) == ok, "blob from " + v.as_string());
  if (ok) FUZZ_CHECK(blob == want);

  vorn::array<char, 33> key_bytes;
  if (!want.empty()) std::memcpy(key_bytes.data, want.data(), std::min<size_t>(want.size(), 33));

  // A K1 key takes any bytes unchecked; none at all give the empty key.
  vorn::ecc::public_key k1;
  FUZZ_CHECK(reads(v, k1) == ok, "K1 public key from " + v.as_string());
  if (ok) FUZZ_CHECK(k1 == vorn::ecc::public_key(key_bytes));
  if (ok && want.empty()) FUZZ_CHECK(!k1.valid(), "no bytes must give the empty K1 key");

  const bool empty = key_bytes.data[0] == 0;
  vorn::ec_point point(ok && !empty ? fuzz::p256::decode(key_bytes.data, 33) : nullptr);
  r1::public_key r1_key;
  FUZZ_CHECK(reads(v, r1_key) == (ok && (empty || point.obj)), "R1 public key from " + v.as_string());
  if (ok && empty) FUZZ_CHECK(!r1_key.valid());
  if (ok && point.obj) FUZZ_CHECK(r1_key.serialize() == key_bytes);
}

// What as_int64 / as_uint64 must give, or false when they must refuse.
template <typename I>
bool expected_integer(const vorn::variant& v, const std::vector<char>& payload, I& out) {
  switch (v.get_type()) {
    case vorn::variant::bool_type:
      return out = v.as_bool(), true;
    case vorn::variant::int64_type:
    case vorn::variant::uint64_type: {
      uint64_t bits = 0;
      for (char c : payload) bits = (bits << 8) | static_cast<unsigned char>(c);
      return out = static_cast<I>(bits), true;
    }
    case vorn::variant::double_type: {
      double d;
      uint64_t bits = 0;
      for (char c : payload) bits = (bits << 8) | static_cast<unsigned char>(c);
      std::memcpy(&d, &bits, 8);
      // Only a double whose integral part the type holds converts.
      const double t = std::trunc(d);
      constexpr double two63 = 9223372036854775808.0;
      const bool fits = std::is_signed_v<I> ? t >= -two63 && t < two63 : t >= 0 && t < 2 * two63;
      if (!fits) return false;
      return out = static_cast<I>(t), true;
    }
    case vorn::variant::string_type: {
      const std::string& s = v.get_string();
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
      return ec == std::errc() && p == s.data() + s.size();
    }
    default:
      return false;
  }
}

template <typename I>
void check_integer(const vorn::variant& v, const std::vector<char>& payload) {
  I want{};
  const bool ok = expected_integer(v, payload, want);
  try {
    const I got =
        std::is_signed_v<I> ? static_cast<I>(v.as_int64()) : static_cast<I>(v.as_uint64());
    FUZZ_CHECK(ok, std::string(std::is_signed_v<I> ? "as_int64" : "as_uint64") + " read " + v.as_string());
    FUZZ_CHECK(got == want, std::to_string(got) + " from " + v.as_string());
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(!ok, std::string(std::is_signed_v<I> ? "as_int64" : "as_uint64") + " refused " + v.as_string() +
                        ": " + fuzz::describe(e));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t kind = in.byte() % 7;
  std::vector<char> payload;
  vorn::variant v;
  switch (kind) {
    case 0:
      break;
    case 1:
      v = vorn::variant(in.byte() & 1 ? true : false);
      break;
    case 2:
    case 3:
    case 4: {
      payload.resize(8);
      in.bytes(payload.data(), 8);
      uint64_t bits = 0;
      for (char c : payload) bits = (bits << 8) | static_cast<unsigned char>(c);
      if (kind == 2) v = vorn::variant(static_cast<int64_t>(bits));
      if (kind == 3) v = vorn::variant(bits);
      if (kind == 4) {
        double d;
        std::memcpy(&d, &bits, 8);
        v = vorn::variant(d);
      }
      break;
    }
    case 5:
      v = vorn::variant(in.rest_string());
      break;
    case 6:
      v = vorn::variant(in.rest_bytes());
      break;
  }
  const vorn::variant copy = v;
  FUZZ_CHECK(copy == v || kind == 4, "a copy equals its original");

  check_digests(v);
  check_byte_strings(v);
  check_integer<int64_t>(v, payload);
  check_integer<uint64_t>(v, payload);
  return 0;
}
