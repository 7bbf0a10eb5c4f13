// Range proofs: `range_get_info`, `verify_range` and `verify_range_proof_rewind` on raw bytes
// and on proofs changed inside their structure, and signing followed by all three.
//
// Input: a mode byte, a 33-byte commitment, a 32-byte nonce, then
//   mode bit 0 clear: the proof bytes
//   mode bit 0 set:   what to sign: a 32-byte blind, the value and the minimum (8 bytes each,
//                     big-endian), the exponent and the minimum bit count (a byte each); the
//                     commitment field is replaced by the commitment to the value
//
// The checks: `range_get_info` accepts only proofs whose header and length fit the layout of
// docs/range_proof.md, and reports that header; a proof verifies exactly when a second
// verifier says so, written here from that document on the current libsecp256k1's own
// calls (its tweak multiplication and addition, not the layer's double multiplication); a
// proof that verifies has the range that `range_get_info` states, verifies for no other
// commitment, and verifies the same with a context of its own; a proof that rewinds
// verifies, and opens to a blind and a value that make the commitment. A signed proof states
// what was asked and rewinds to what went in.
//
// The custom mutator changes a well-formed proof inside its structure, with its length kept
// consistent: the header (the length recomputed), a parity bit, an X coordinate, e0, one s,
// the commitment or the nonce, so that inputs get past the parser to the ring checks.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <openssl/sha.h>
#include <secp256k1.h>

#include <secp256k1_legacy/commitment.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>

#include "fuzz.hpp"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

namespace ecc = vorn::ecc;

constexpr size_t header_size = 10;
constexpr size_t prefix_size = 1 + 33 + 32;  // mode, commitment, nonce

// The layout a header calls for.
struct shape {
  bool ok = false;
  int exp = 0, mantissa = 0, rings = 0, members = 0;
  uint64_t min = 0, max = 0;
  size_t x_off = 0, e0_off = 0, s_off = 0, total = 0;
};

shape make_shape(int exp, int mantissa, uint64_t min) {
  shape s;
  if (exp < -1 || exp > 18 || mantissa < 0 || mantissa > 64 || (exp == -1 && mantissa != 0))
    return s;
  unsigned __int128 scale = 1;
  for (int i = 0; i < exp; ++i) scale *= 10;
  const unsigned __int128 max = ((static_cast<unsigned __int128>(1) << mantissa) - 1) * scale + min;
  if (max > UINT64_MAX) return s;
  s.ok = true;
  s.exp = exp;
  s.mantissa = mantissa;
  s.min = min;
  s.max = static_cast<uint64_t>(max);
  s.rings = mantissa == 0 ? 1 : (mantissa + 1) / 2;
  // Four members a ring, two in a last ring of one bit, one in the single ring of an exact proof.
  s.members = mantissa == 0 ? 1 : 4 * (mantissa / 2) + 2 * (mantissa % 2);
  const size_t digits = static_cast<size_t>(s.rings - 1);
  s.x_off = header_size + (digits + 7) / 8;
  s.e0_off = s.x_off + 32 * digits;
  s.s_off = s.e0_off + 32;
  s.total = s.s_off + 32 * static_cast<size_t>(s.members);
  return s;
}

shape shape_of(const unsigned char* proof, size_t size) {
  if (size < header_size) return {};
  uint64_t min = 0;
  for (int i = 0; i < 8; ++i) min = (min << 8) | proof[2 + i];
  return make_shape(static_cast<int8_t>(proof[0]), proof[1], min);
}

void write_header(unsigned char* proof, const shape& s) {
  proof[0] = static_cast<unsigned char>(static_cast<int8_t>(s.exp));
  proof[1] = static_cast<unsigned char>(s.mantissa);
  for (int i = 0; i < 8; ++i) proof[2 + i] = static_cast<unsigned char>(s.min >> (56 - 8 * i));
}

// A second context, so that "verifies" does not rest on the state of the shared one.
const secp256k1_legacy::secp256k1_context_t* own_context() {
  static secp256k1_legacy::secp256k1_context_t* const ctx =
      secp256k1_legacy::secp256k1_context_create(
          secp256k1_legacy::context_flag_verify | secp256k1_legacy::context_flag_sign |
          secp256k1_legacy::context_flag_commit | secp256k1_legacy::context_flag_rangeproof);
  return ctx;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The second verifier: every rule of the format document's list of refusals, on public keys
// of the current library, with the point at infinity as a flag.
namespace reference {

using bytes32 = std::array<unsigned char, 32>;

const secp256k1_context* ctx() {
  static secp256k1_context* const c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return c;
}

struct point {
  secp256k1_pubkey pk{};
  bool inf = true;
};

point add(const point& a, const point& b) {
  if (a.inf) return b;
  if (b.inf) return a;
  point r;
  const secp256k1_pubkey* ins[2] = {&a.pk, &b.pk};
  r.inf = !secp256k1_ec_pubkey_combine(ctx(), &r.pk, ins, 2);  // fails only at infinity
  return r;
}
point negate(point a) {
  FUZZ_CHECK(a.inf || secp256k1_ec_pubkey_negate(ctx(), &a.pk));
  return a;
}
// k·P for k in [1, n).
point mul(point a, const bytes32& k) {
  if (!a.inf) a.inf = !secp256k1_ec_pubkey_tweak_mul(ctx(), &a.pk, k.data());
  return a;
}
// k·G; infinity for k = 0.
point mul_g(const unsigned char* k) {
  point r;
  r.inf = !secp256k1_ec_pubkey_create(ctx(), &r.pk, k);
  return r;
}
bool lift(const unsigned char* x, int odd, point& out) {
  unsigned char ser[33];
  ser[0] = static_cast<unsigned char>(0x02 | odd);
  std::memcpy(ser + 1, x, 32);
  out.inf = !secp256k1_ec_pubkey_parse(ctx(), &out.pk, ser, 33);
  return !out.inf;
}
std::array<unsigned char, 33> ser(const point& p) {
  std::array<unsigned char, 33> out{};
  size_t len = 33;
  if (!p.inf)
    secp256k1_ec_pubkey_serialize(ctx(), out.data(), &len, &p.pk, SECP256K1_EC_COMPRESSED);
  return out;
}

const unsigned char order[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                                 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
bool below_order(const unsigned char* x) { return std::memcmp(x, order, 32) < 0; }
bool is_zero(const unsigned char* x) {
  return std::all_of(x, x + 32, [](unsigned char c) { return c == 0; });
}
bytes32 scalar_of(uint64_t v) {
  bytes32 b{};
  for (int i = 0; i < 8; ++i) b[31 - i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}
// a·k mod n for a non-zero a below n and a small non-zero k: never zero, since n is prime.
bytes32 times(bytes32 a, uint64_t k) {
  FUZZ_CHECK(secp256k1_ec_seckey_tweak_mul(ctx(), a.data(), scalar_of(k).data()));
  return a;
}

// H: the first X = SHA-256(text || counter) that lies on the curve, with an even Y.
const point& h() {
  static const point g = [] {
    const std::string text = "vorn Pedersen commitment generator H";
    for (int counter = 0; counter < 256; ++counter) {
      const std::string in = text + static_cast<char>(counter);
      unsigned char x[32];
      SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), x);
      point p;
      if (lift(x, 0, p)) return p;
    }
    return point{};
  }();
  return g;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}
// SHA-256 of the bytes; false (a refusal) when read as a number it is 0 or not below n.
bool challenge(const std::string& in, bytes32& e) {
  SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), e.data());
  return below_order(e.data()) && !is_zero(e.data());
}

bool verify(const unsigned char* commit, const unsigned char* proof, size_t size) {
  // The commitment: prefix 0x08 or 0x09, then an X of the curve.
  point c;
  if ((commit[0] & 0xFE) != 0x08 || !lift(commit + 1, commit[0] & 1, c)) return false;
  // Header, range and length.
  const shape s = shape_of(proof, size);
  if (!s.ok || s.total != size) return false;
  const int digits = s.rings - 1;
  if (digits % 8 && (proof[header_size + digits / 8] >> (digits % 8))) return false;
  std::vector<point> ci(static_cast<size_t>(s.rings));
  for (int i = 0; i < digits; ++i)
    if (!lift(proof + s.x_off + 32 * i, (proof[header_size + i / 8] >> (i % 8)) & 1, ci[i]))
      return false;
  for (int k = 0; k < s.members; ++k)
    if (!below_order(proof + s.s_off + 32 * k)) return false;
  // The implied last digit commitment, C - min·H - Σ C_i.
  point last = c;
  if (s.min) last = add(last, negate(mul(h(), scalar_of(s.min))));
  for (int i = 0; i < digits; ++i) last = add(last, negate(ci[i]));
  ci[static_cast<size_t>(digits)] = last;
  // The statement, then each ring from its start.
  std::string statement = "vorn/rangeproof/statement";
  statement.append(reinterpret_cast<const char*>(commit), 33);
  statement.append(reinterpret_cast<const char*>(proof), s.e0_off);
  unsigned char mh[32];
  SHA256(reinterpret_cast<const unsigned char*>(statement.data()), statement.size(), mh);
  const std::string m(reinterpret_cast<const char*>(mh), 32);
  const std::string e0(reinterpret_cast<const char*>(proof + s.e0_off), 32);
  std::string closing = std::string(1, '\0') + m;
  bytes32 scale = scalar_of(1);  // 10^e·4^i
  for (int i = 0; i < s.exp; ++i) scale = times(scale, 10);
  const unsigned char* sv = proof + s.s_off;
  for (int i = 0; i < s.rings; ++i) {
    const int size_i = s.mantissa == 0 ? 1 : (2 * i + 1 == s.mantissa ? 2 : 4);
    std::string start = std::string(1, '\1') + m + e0;
    put32(start, static_cast<uint32_t>(i));
    put32(start, 0);
    bytes32 e;
    if (!challenge(start, e)) return false;
    std::array<unsigned char, 33> r{};
    for (int j = 0; j < size_i; ++j, sv += 32) {
      // P = C_i - j·M_i·H, then R = s·G - e·P.
      point p = ci[static_cast<size_t>(i)];
      if (j > 0) {
        p = add(p, negate(mul(h(), times(scale, static_cast<uint64_t>(j)))));
      }
      r = ser(add(mul_g(sv), negate(mul(p, e))));
      if (j + 1 < size_i) {
        std::string step = std::string(1, '\2') + m;
        step.append(reinterpret_cast<const char*>(r.data()), 33);
        put32(step, static_cast<uint32_t>(i));
        put32(step, static_cast<uint32_t>(j + 1));
        if (!challenge(step, e)) return false;
      }
    }
    closing.append(reinterpret_cast<const char*>(r.data()), 33);
    scale = times(scale, 4);
  }
  unsigned char check[32];
  SHA256(reinterpret_cast<const unsigned char*>(closing.data()), closing.size(), check);
  return std::memcmp(check, e0.data(), 32) == 0;
}

}  // namespace reference

void check_proof(const ecc::commitment_type& commit, const ecc::blind_factor_type& nonce,
                 const std::vector<char>& proof) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(proof.data());
  const shape expected = shape_of(bytes, proof.size());

  bool info_ok = false;
  ecc::range_proof_summary info{};
  try {
    info = ecc::range_get_info(proof);
    info_ok = true;
    FUZZ_CHECK(expected.ok && expected.total == proof.size(), "info accepted a proof whose header or length is off");
    FUZZ_CHECK(info.exp == expected.exp && info.mantissa == expected.mantissa);
    FUZZ_CHECK(info.min_value == expected.min && info.max_value == expected.max);
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(starts_with(fuzz::first_format(e), "secp256k1_rangeproof_info("), fuzz::describe(e));
  }

  uint64_t min = 0x5a5a5a5a, max = 0xa5a5a5a5;
  const bool verified = ecc::verify_range(min, max, commit, proof);
  uint64_t min2 = 0, max2 = 0;
  FUZZ_CHECK(verified == (secp256k1_legacy::secp256k1_rangeproof_verify(
                              own_context(), &min2, &max2, reinterpret_cast<const unsigned char*>(commit.data),
                              bytes, static_cast<int>(proof.size())) == 1),
             "two contexts disagree");
  FUZZ_CHECK(verified == reference::verify(reinterpret_cast<const unsigned char*>(commit.data), bytes,
                                           proof.size()),
             verified ? "verified a proof that the second verifier refuses"
                      : "refused a proof that the second verifier accepts");
  if (verified) {
    FUZZ_CHECK(info_ok, "a proof that verifies is refused by info");
    FUZZ_CHECK(min == info.min_value && max == info.max_value, "verify and info state different ranges");
    FUZZ_CHECK(min2 == min && max2 == max);
    // The proof is bound to its commitment: the negated commitment is another valid one.
    ecc::commitment_type other = commit;
    other.data[0] ^= 1;
    uint64_t a = 0, b = 0;
    FUZZ_CHECK(!ecc::verify_range(a, b, other, proof), "a proof verified for another commitment");
  }

  ecc::blind_factor_type blind_out;
  uint64_t value = 0, rmin = 0, rmax = 0;
  std::string message = "untouched";
  try {
    FUZZ_CHECK(ecc::verify_range_proof_rewind(blind_out, value, message, nonce, rmin, rmax, commit, proof),
               "rewind returned false instead of throwing");
    FUZZ_CHECK(verified, "rewound a proof that does not verify");
    FUZZ_CHECK(rmin == min && rmax == max);
    FUZZ_CHECK(value >= min && value <= max, "rewound a value outside the proven range");
    FUZZ_CHECK(message.empty(), "proofs made here carry no message");
    if (info.mantissa > 0) {
      uint64_t scale = 1;
      for (int i = 0; i < info.exp; ++i) scale *= 10;
      FUZZ_CHECK((value - min) % scale == 0, "the value steps by 10^exp from the minimum");
    }
    FUZZ_CHECK(ecc::blind(blind_out, value) == commit, "the opening does not make the commitment");
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(starts_with(fuzz::first_format(e), "secp256k1_rangeproof_rewind("), fuzz::describe(e));
  }
}

void check_signing(fuzz::reader& in, const ecc::blind_factor_type& nonce) {
  ecc::blind_factor_type blind;
  in.bytes(blind.data(), 32);
  const uint64_t value = in.u64();
  const uint64_t min_value = in.u64();
  const int8_t exp = static_cast<int8_t>(in.byte());
  const uint8_t min_bits = in.byte();

  ecc::commitment_type commit;
  try {
    commit = ecc::blind(blind, value);
  } catch (const vorn::assert_exception&) {
    return;  // a blind not below n, or nothing to commit to
  }
  // What the proof must state: the digits of value - min_value below 10^exp join the
  // minimum, and the mantissa has min_bits bits or as many as the rest needs, narrowed to the
  // widest mantissa whose range still ends at or below 2^64 - 1; it signs only when that
  // narrowed mantissa still covers the rest.
  shape want;
  if (value >= min_value && exp >= -1 && exp <= 18 && min_bits <= 64) {
    if (exp == -1) {
      want = make_shape(-1, 0, value);
    } else {
      uint64_t scale = 1;
      for (int i = 0; i < exp; ++i) scale *= 10;
      const uint64_t min = min_value + (value - min_value) % scale;
      const uint64_t digits = (value - min) / scale;
      int bits = 0;
      while (bits < 64 && (digits >> bits)) ++bits;
      int fit = 0;
      while (fit < 64 && make_shape(exp, fit + 1, min).ok) ++fit;
      if (bits <= fit) want = make_shape(exp, std::min(std::max(bits, int{min_bits}), fit), min);
    }
  }
  std::vector<char> proof;
  try {
    proof = ecc::range_proof_sign(min_value, commit, blind, nonce, exp, min_bits, value);
  } catch (const vorn::assert_exception& e) {
    FUZZ_CHECK(!want.ok, "refused to sign a range that fits: " + fuzz::describe(e));
    FUZZ_CHECK(starts_with(fuzz::first_format(e), "secp256k1_rangeproof_sign("), fuzz::describe(e));
    return;
  }
  FUZZ_CHECK(want.ok, "signed a range that does not fit");
  FUZZ_CHECK(proof.size() == want.total && proof.size() <= static_cast<size_t>(secp256k1_legacy::rangeproof_max_size));
  const ecc::range_proof_summary info = ecc::range_get_info(proof);
  FUZZ_CHECK(info.exp == want.exp && info.mantissa == want.mantissa, "the proof states another shape");
  FUZZ_CHECK(info.min_value == want.min && info.max_value == want.max, "the proof states another range");
  uint64_t min = 0, max = 0;
  FUZZ_CHECK(ecc::verify_range(min, max, commit, proof), "a fresh proof does not verify");
  ecc::blind_factor_type blind_out;
  uint64_t value_out = 0;
  std::string message;
  FUZZ_CHECK(ecc::verify_range_proof_rewind(blind_out, value_out, message, nonce, min, max, commit, proof));
  FUZZ_CHECK(blind_out == blind && value_out == value, "rewinding gives back what went in");
  check_proof(commit, nonce, proof);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t mode = in.byte();
  const auto commit = in.array<ecc::commitment_type>();
  ecc::blind_factor_type nonce;
  in.bytes(nonce.data(), 32);
  if (mode & 1)
    check_signing(in, nonce);
  else
    check_proof(commit, nonce, in.rest_bytes());
  return 0;
}

namespace {

// Changes a well-formed proof in one of its fields; false when the proof is not well formed.
bool mutate_structure(std::vector<unsigned char>& input, size_t max_size, std::minstd_rand& rng) {
  if (input.size() < prefix_size + header_size || (input[0] & 1)) return false;
  unsigned char* proof = input.data() + prefix_size;
  const size_t size = input.size() - prefix_size;
  const shape s = shape_of(proof, size);
  if (!s.ok || s.total != size) return false;
  auto random_bytes = [&](unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(rng());
  };
  auto flip_bit = [&](unsigned char* p, size_t n) {
    p[rng() % n] ^= static_cast<unsigned char>(1u << (rng() % 8));
  };
  const int digits = s.rings - 1;
  switch (rng() % 9) {
    case 0: {  // a new header, with the length made to fit it
      shape t;
      for (int tries = 0; tries < 8 && !t.ok; ++tries) {
        const int exp = rng() % 3 ? s.exp : static_cast<int>(rng() % 21) - 1;
        const int mantissa =
            rng() % 3 ? s.mantissa + static_cast<int>(rng() % 5) - 2 : static_cast<int>(rng() % 65);
        const uint64_t min = rng() % 3 ? s.min : s.min + rng() % 3 - 1;
        t = make_shape(exp, mantissa, min);
      }
      if (!t.ok || prefix_size + t.total > max_size) return false;
      std::vector<unsigned char> next(prefix_size + t.total);
      std::memcpy(next.data(), input.data(), prefix_size);
      write_header(next.data() + prefix_size, t);
      // Keep e0 and the s values from their end backwards, so that a ring more or less
      // leaves the others where they were; the new X coordinates and parities are random.
      random_bytes(next.data() + prefix_size + header_size, t.e0_off - header_size);
      const size_t tail = std::min(t.total - t.e0_off, s.total - s.e0_off);
      std::memcpy(next.data() + prefix_size + t.e0_off, proof + s.e0_off, tail);
      random_bytes(next.data() + prefix_size + t.e0_off + tail, t.total - t.e0_off - tail);
      const int t_digits = t.rings - 1;
      if (t_digits % 8)
        next[prefix_size + header_size + t_digits / 8] &=
            static_cast<unsigned char>((1u << (t_digits % 8)) - 1);
      input.swap(next);
      return true;
    }
    case 1:  // a parity bit of a stored digit commitment
      if (digits == 0) return false;
      {
        const int i = static_cast<int>(rng() % digits);
        proof[header_size + i / 8] ^= static_cast<unsigned char>(1u << (i % 8));
      }
      return true;
    case 2: {  // an X coordinate: random, one more, or another digit's
      if (digits == 0) return false;
      unsigned char* x = proof + s.x_off + 32 * (rng() % digits);
      switch (rng() % 3) {
        case 0:
          random_bytes(x, 32);
          break;
        case 1:
          for (int i = 31; i >= 0 && ++x[i] == 0; --i) {
          }
          break;
        case 2:
          std::memcpy(x, proof + s.x_off + 32 * (rng() % digits), 32);
          break;
      }
      return true;
    }
    case 3:
      flip_bit(proof + s.e0_off, 32);
      return true;
    case 4: {  // one s: a bit, one more, another member's, or a random value below n
      unsigned char* v = proof + s.s_off + 32 * (rng() % s.members);
      switch (rng() % 4) {
        case 0:
          flip_bit(v, 32);
          break;
        case 1:
          for (int i = 31; i >= 0 && ++v[i] == 0; --i) {
          }
          break;
        case 2:
          std::memcpy(v, proof + s.s_off + 32 * (rng() % s.members), 32);
          break;
        case 3:
          random_bytes(v, 32);
          v[0] &= 0x7f;
          break;
      }
      return true;
    }
    case 5:  // two s values swapped
      if (s.members < 2) return false;
      {
        unsigned char* a = proof + s.s_off + 32 * (rng() % s.members);
        unsigned char* b = proof + s.s_off + 32 * (rng() % s.members);
        for (int i = 0; i < 32; ++i) std::swap(a[i], b[i]);
      }
      return true;
    case 6:
      input[1] ^= 1;
      return true;  // the commitment's parity
    case 7:
      flip_bit(input.data() + 2, 32);
      return true;  // the commitment's X
    default:
      flip_bit(input.data() + 34, 32);
      return true;  // the nonce
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::minstd_rand rng(seed);
  if (rng() % 4 != 0) {
    std::vector<unsigned char> input(data, data + size);
    if (mutate_structure(input, max_size, rng)) {
      std::memcpy(data, input.data(), input.size());
      return input.size();
    }
  }
  return LLVMFuzzerMutate(data, size, max_size);
}
