// Range proofs: Borromean ring signatures over base-4 digit commitments. The layout, the
// generator and every hash input are described in docs/range_proof.md.
//
// Verification handles public data only and takes the library's fast variable-time calls.
// Signing and rewinding hold secrets (the value, its digits, the blinds, the nonces) and run
// in constant time; every ring is signed with the same sequence of operations whatever its
// digit. What becomes public on the way (the header, the digit commitments, the closing hash,
// the finished scalars, a validity result) is marked so for the constant-time check where it
// does.
#include <secp256k1_legacy/commitment.hpp>

#include <cstring>

#include <vorn/core/ctime.hpp>
#include <vorn/core/secret.hpp>

#include "commitment_point.hpp"
#include "context.hpp"
#include "double_mul.hpp"
#include "hash.hpp"
#include "public_point.hpp"
#include "rangeproof.hpp"

namespace secp256k1_legacy {
namespace {

using detail::affine;
using detail::equal_mask_u64;
using detail::field;
using detail::jacobian;
using detail::less_than;
using detail::proj;
using detail::public_affine;
using detail::scalar;
using vorn::ctime::declassify;

constexpr int header_size = 10;
constexpr unsigned char statement_tag[] = "vorn/rangeproof/statement";
constexpr unsigned char generator_tag[] = "vorn/rangeproof/generator";

// The shape of a proof, all of it public: fixed by the header.
struct layout {
  int exp = 0;       // -1..18
  int mantissa = 0;  // 0..64
  uint64_t min = 0;
  uint64_t max = 0;
  uint64_t scale = 1;  // 10^exp, 1 for exp -1
  int rings = 1;
  int size[detail::max_rings] = {};
  size_t x_off = 0, e0_off = 0, s_off = 0, total = 0;
};

// False when the header is out of range or its maximum exceeds 2^64 - 1.
bool make_layout(int exp, int mantissa, uint64_t min, layout& l) {
  if (exp < -1 || exp > 18 || mantissa < 0 || mantissa > 64 || (exp == -1 && mantissa != 0))
    return false;
  l.exp = exp;
  l.mantissa = mantissa;
  l.min = min;
  l.scale = exp < 0 ? 1 : detail::pow10(exp);
  unsigned __int128 span = ((static_cast<unsigned __int128>(1) << mantissa) - 1) * l.scale;
  unsigned __int128 max = span + min;
  if (max > UINT64_MAX) return false;
  l.max = static_cast<uint64_t>(max);
  l.rings = mantissa == 0 ? 1 : (mantissa + 1) / 2;
  int members = 0;
  for (int i = 0; i < l.rings; ++i) {
    l.size[i] = mantissa == 0 ? 1 : (2 * i + 1 == mantissa ? 2 : 4);
    members += l.size[i];
  }
  size_t digits = static_cast<size_t>(l.rings - 1);
  l.x_off = header_size + (digits + 7) / 8;
  l.e0_off = l.x_off + 32 * digits;
  l.s_off = l.e0_off + 32;
  l.total = l.s_off + 32 * static_cast<size_t>(members);
  return true;
}

// The header that signing states for `value`: the exponent, the minimum (the caller's minimum
// plus the value's digits below 10^exp), and the mantissa: at least `min_bits` and as many as
// the scaled value needs, narrowed to the widest mantissa whose range still ends at or below
// 2^64 - 1. False when no such mantissa covers the value. `scaled` receives the secret
// (value - min) / 10^exp.
bool choose_layout(uint64_t value, uint64_t min_value, int exp, int min_bits, layout& l,
                   uint64_t& scaled) {
  scaled = 0;
  // An exact proof states the value itself.
  if (exp == -1) return make_layout(-1, 0, declassify(value), l);
  uint64_t q, r;
  detail::divide_pow10(value - min_value, exp, q, r);
  const uint64_t min = min_value + r;
  const uint64_t scale = detail::pow10(exp);
  // The widest fitting mantissa: the number of m in 1..64 with (2^m - 1)·10^exp <= 2^64 - 1 - min,
  // counted without a branch since `min` is still secret.
  uint64_t fit = 0;
  const unsigned __int128 room = UINT64_MAX - min;
  for (int m = 1; m <= 64; ++m) {
    unsigned __int128 span = ((static_cast<unsigned __int128>(1) << m) - 1) * scale;
    fit += static_cast<uint64_t>((room - span) >> 127) ^ 1;  // room >= span
  }
  const uint64_t bits = detail::bit_length(q);
  const uint64_t wanted =
      detail::select_u64(0 - detail::less_than(bits, static_cast<uint64_t>(min_bits)),
                         static_cast<uint64_t>(min_bits), bits);
  const uint64_t mantissa = detail::select_u64(0 - detail::less_than(fit, wanted), fit, wanted);
  // Whether a range covers the value is the result the caller sees; the minimum and the
  // mantissa are public from here on, since they go into the header.
  if (!declassify(detail::less_than(fit, bits) ^ 1)) return false;
  scaled = q;
  return make_layout(exp, static_cast<int>(declassify(mantissa)), declassify(min), l);
}

void write_header(const layout& l, unsigned char* out) {
  out[0] = static_cast<unsigned char>(static_cast<int8_t>(l.exp));
  out[1] = static_cast<unsigned char>(l.mantissa);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<unsigned char>(l.min >> (56 - 8 * i));
}

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A proof taken apart: its layout, its digit commitments and its scalars.
struct parsed {
  layout l;
  public_affine digit[detail::max_rings];  // digit commitments, the last one implied
  scalar s[detail::max_rings][4];
};

// Checks every encoding rule (length, header, parity padding, X on the curve, scalars below n).
bool parse(const unsigned char* proof, int plen, parsed& p) {
  if (!proof || plen < header_size) return false;
  uint64_t min = 0;
  for (int i = 0; i < 8; ++i) min = (min << 8) | proof[2 + i];
  if (!make_layout(static_cast<int8_t>(proof[0]), proof[1], min, p.l)) return false;
  if (static_cast<size_t>(plen) != p.l.total) return false;
  int digits = p.l.rings - 1;
  // Unused parity bits must be zero, so that every proof has one encoding only.
  if (digits % 8 && (proof[header_size + digits / 8] >> (digits % 8))) return false;
  for (int i = 0; i < digits; ++i) {
    int odd = (proof[header_size + i / 8] >> (i % 8)) & 1;
    if (!detail::lift(proof + p.l.x_off + 32 * i, odd, p.digit[i])) return false;
  }
  const unsigned char* s = proof + p.l.s_off;
  for (int i = 0; i < p.l.rings; ++i)
    for (int j = 0; j < p.l.size[i]; ++j, s += 32)
      if (!scalar::from_bytes(s, p.s[i][j])) return false;
  return true;
}

// The hashes of a proof: the statement hash and the three kinds of challenge, each kind a
// copy of a state prepared with its prefix (the kind's byte and the statement hash). Each
// challenge reports its validity as a mask rather than by returning early, since the points a
// signer hashes may still be secret.
class transcript {
 public:
  transcript(const unsigned char commit_bytes[33], const unsigned char* proof, size_t e0_off) {
    detail::sha256_state statement;
    statement.write(statement_tag, sizeof statement_tag - 1);
    statement.write(commit_bytes, 33);
    statement.write(proof, e0_off);
    statement.finish_copy({}, _m);
    _good = statement.ok();
    for (unsigned char kind = 0; kind < 3; ++kind) {
      _prefix[kind].write(&kind, 1);
      _prefix[kind].write(_m, 32);
    }
  }

  bool ok() const { return _good && _prefix[0].ok() && _prefix[1].ok() && _prefix[2].ok(); }

  // The challenge that opens ring i.
  uint64_t start(int i, const unsigned char e0[32], scalar& e) const {
    unsigned char tail[8];
    put32(tail, static_cast<uint32_t>(i));
    put32(tail + 4, 0);
    return challenge(1, e0, 32, tail, e);
  }
  // The challenge of member j > 0 of ring i, which follows the encoded point r of member j - 1.
  uint64_t step(int i, int j, const unsigned char r[33], scalar& e) const {
    unsigned char tail[8];
    put32(tail, static_cast<uint32_t>(i));
    put32(tail + 4, static_cast<uint32_t>(j));
    return challenge(2, r, 33, tail, e);
  }
  // e0 from the encoded last point of every ring.
  void close(const unsigned char (*last)[33], int rings, unsigned char e0[32]) const {
    _prefix[0].finish_copy({{last, 33 * static_cast<size_t>(rings)}}, e0);
  }

 private:
  // All ones when the hash, read as a number, lies in [1, n).
  uint64_t challenge(unsigned char kind, const unsigned char* x, size_t xlen,
                     const unsigned char tail[8], scalar& e) const {
    unsigned char h[32];
    _prefix[kind].finish_copy({{x, xlen}, {tail, 8}}, h);
    uint64_t valid = static_cast<uint64_t>(scalar::from_bytes(h, e)) & ~e.zero_mask() & 1;
    return 0 - valid;
  }

  detail::sha256_state _prefix[3];  // by kind: 0 closing, 1 ring start, 2 chain step
  unsigned char _m[32];
  bool _good;
};

// The ring members of a parsed proof, all public and affine: P_{i,j} = C_i - j·M_i·H, with
// the implied last digit commitment C - min·H - Σ the others.
struct members {
  public_affine m[detail::max_rings][4];

  members(const ::secp256k1_context* ctx, parsed& p, const public_affine& commit) {
    const int rings = p.l.rings, last = rings - 1;
    jacobian sum{commit.x, commit.y, field::from_u64(1), false};
    if (p.l.min) {
      jacobian mh =
          detail::double_mul(detail::generator_h_affine(ctx), scalar::from_u64(p.l.min), scalar{});
      mh.y = -mh.y;
      sum = detail::add(sum, mh);
    }
    for (int i = 0; i < last; ++i) sum = detail::add_affine(sum, p.digit[i].x, -p.digit[i].y);
    detail::to_affine(&sum, 1, &p.digit[last]);
    // Every other member in one batch: C_i + (-j·M_i·H), whose multiples of H are affine.
    jacobian sums[3 * detail::max_rings];
    size_t count = 0;
    const detail::h_row* h = p.l.mantissa ? detail::h_multiples(ctx, p.l.exp) : nullptr;
    for (int i = 0; i < rings; ++i) {
      m[i][0] = p.digit[i];
      const jacobian c{p.digit[i].x, p.digit[i].y, field::from_u64(1), p.digit[i].infinity};
      for (int j = 1; j < p.l.size[i]; ++j)
        sums[count++] = detail::add_affine(c, h[i].multiple[j].x, -h[i].multiple[j].y);
    }
    public_affine out[3 * detail::max_rings];
    detail::to_affine(sums, count, out);
    count = 0;
    for (int i = 0; i < rings; ++i)
      for (int j = 1; j < p.l.size[i]; ++j) m[i][j] = out[count++];
  }
};

// Verifies the ring signatures of a parsed proof, all public, the rings in lockstep: member j
// of every ring in one batch of double multiplications R = s·G - e·P, whose encodings share
// one inversion. Records every member's challenge.
bool verify_rings(const transcript& ts, const members& ms, const parsed& p,
                  const unsigned char e0[32], scalar (*challenges)[4]) {
  const int rings = p.l.rings;
  scalar e[detail::max_rings];
  for (int i = 0; i < rings; ++i)
    if (!ts.start(i, e0, e[i])) return false;
  unsigned char last[detail::max_rings][33], r[detail::max_rings][33];
  detail::double_mul_term terms[detail::max_rings];
  for (int j = 0; j < p.l.size[0]; ++j) {
    int count = 0;  // the rings with a member j: a prefix, since only the last may be smaller
    while (count < rings && p.l.size[count] > j) ++count;
    for (int i = 0; i < count; ++i) {
      if (challenges) challenges[i][j] = e[i];
      terms[i] = detail::double_mul_term{&ms.m[i][j], -e[i], p.s[i][j]};
    }
    detail::double_mul_batch(terms, static_cast<size_t>(count), r);
    for (int i = 0; i < count; ++i) {
      if (j + 1 < p.l.size[i]) {
        if (!ts.step(i, j + 1, r[i], e[i])) return false;
      } else {
        std::memcpy(last[i], r[i], 33);
      }
    }
  }
  unsigned char check[32];
  ts.close(last, rings, check);
  return ts.ok() && std::memcmp(check, e0, 32) == 0;
}

// The deterministic source of a proof's randomness: HMAC-SHA256 keyed by a key that is
// itself HMAC-SHA256(nonce, tag || commitment || header).
class generator {
 public:
  generator(const unsigned char* nonce, const unsigned char commit[33],
            const unsigned char header[10])
      : _ok(make_key(nonce, commit, header, _k.data())), _key(_k.data(), 32) {
    _k.wipe();
  }

  bool ok() const { return _ok && _key.ok(); }

  // A scalar in [1, n) for (label, i, j); a rejected draw (probability about 2^-128) moves on
  // to the next attempt.
  bool draw(unsigned char label, int i, int j, scalar& out) const {
    unsigned char in[13];
    vorn::secret<32> h;
    in[0] = label;
    put32(in + 1, static_cast<uint32_t>(i));
    put32(in + 5, static_cast<uint32_t>(j));
    for (uint32_t attempt = 0; attempt < 16; ++attempt) {
      put32(in + 9, attempt);
      if (!_key.mac(in, sizeof in, h.data())) return false;
      uint64_t valid =
          static_cast<uint64_t>(scalar::from_bytes(h.data(), out)) & ~out.zero_mask() & 1;
      // Whether a draw was rejected tells only that 32 discarded bytes were not below n.
      if (declassify(valid)) return true;
    }
    return false;
  }

 private:
  static bool make_key(const unsigned char* nonce, const unsigned char commit[33],
                       const unsigned char header[10], unsigned char key[32]) {
    std::memset(key, 0, 32);
    unsigned char data[sizeof generator_tag - 1 + 33 + header_size];
    std::memcpy(data, generator_tag, sizeof generator_tag - 1);
    std::memcpy(data + sizeof generator_tag - 1, commit, 33);
    std::memcpy(data + sizeof generator_tag - 1 + 33, header, header_size);
    detail::hmac_sha256 outer(nonce, 32);
    return outer.mac(data, sizeof data, key);
  }

  vorn::secret<32> _k;  // the key, only until the HMAC has taken its pads; made first
  bool _ok;
  detail::hmac_sha256 _key;
};

struct secrets {
  scalar blind[detail::max_rings];
  scalar nonce[detail::max_rings];
  scalar s[detail::max_rings][4];
  scalar e[detail::max_rings];
  uint64_t digit[detail::max_rings] = {};
  uint64_t scaled = 0, value = 0;
  scalar commit_blind, sum;
  proj work[detail::max_rings];
  affine work_affine[detail::max_rings];
  uint64_t work_inf[detail::max_rings] = {};
  unsigned char current[detail::max_rings][33] = {};
  unsigned char next[detail::max_rings][33] = {};
  ~secrets() { vorn::secure_wipe(this, sizeof *this); }
};

// One step of ring i at member t: R = s·G - e·P_t, where the signer knows P_t = b·G + (d - t)·M·H,
// so that R = (s - e·b)·G + e·(t - d)·M·H: two fixed-base multiplications whatever d is.
proj step_point(const ::secp256k1_context* ctx, const scalar& s, const scalar& e, const scalar& b,
                uint64_t d, int t, const scalar& m) {
  scalar alpha = s - e * b;
  scalar gamma = e * (scalar::from_u64(static_cast<uint64_t>(t)) - scalar::from_u64(d)) * m;
  proj r = detail::mul_gh(ctx, alpha, gamma);
  alpha.clear();
  gamma.clear();
  return r;
}

// Encodes the first `count` working points of `sec` into `out`, with one inversion for all.
void encode_work(secrets& sec, int count, unsigned char (*out)[33]) {
  detail::to_affine(sec.work, static_cast<size_t>(count), sec.work_affine, sec.work_inf);
  for (int k = 0; k < count; ++k) detail::compress(sec.work_affine[k], sec.work_inf[k], out[k]);
}

// out = in where `mask` is all ones.
void select_bytes(uint64_t mask, const unsigned char* in, unsigned char* out, size_t n) {
  const unsigned char m = static_cast<unsigned char>(mask);
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<unsigned char>((in[k] & m) | (out[k] & ~m));
}

// The proof of `value` with the blind `b` (below n), bound to the 33 bytes of `commit`, a
// well-formed commitment: whether the value and the blind open it is the caller's to check.
int prove(const ::secp256k1_context* nctx, unsigned char* proof, int* plen, uint64_t min_value,
          const unsigned char* commit, const scalar& b, const unsigned char* nonce, int exp,
          int min_bits, uint64_t value) {
  if (!proof || !plen || !nonce) return 0;
  if (exp < -1 || exp > 18 || min_bits < 0 || min_bits > 64) return 0;
  // Whether the value lies below the minimum is the caller's mistake to learn of.
  if (declassify(less_than(value, min_value))) return 0;

  secrets sec;  // erased on every way out
  sec.commit_blind = b;

  layout l;
  if (!choose_layout(value, min_value, exp, min_bits, l, sec.scaled)) return 0;
  if (*plen < 0 || static_cast<size_t>(*plen) < l.total) return 0;
  write_header(l, proof);

  generator gen(nonce, commit, proof);
  if (!gen.ok()) return 0;
  const int rings = l.rings, last = rings - 1;
  for (int i = 0; i < last; ++i) {
    if (!gen.draw('b', i, 0, sec.blind[i])) return 0;
    sec.sum = sec.sum + sec.blind[i];
  }
  sec.blind[last] = sec.commit_blind - sec.sum;
  for (int i = 0; i < rings; ++i) {
    sec.digit[i] = (sec.scaled >> (2 * i)) & 3;
    if (!gen.draw('k', i, 0, sec.nonce[i])) return 0;
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < l.size[i]; ++j)
      if (!gen.draw('s', i, j, sec.s[i][j])) return 0;

  // Digit commitments b_i·G + d_i·M_i·H, the multiple of H chosen by scanning all four.
  const detail::h_row* hrow = l.mantissa ? detail::h_multiples(nctx, l.exp) : nullptr;
  for (int i = 0; i < last; ++i) {
    proj dh = hrow[i].digit[0];
    for (uint64_t j = 1; j < 4; ++j)
      dh = proj::select(detail::equal_mask_u64(sec.digit[i], j), hrow[i].digit[j], dh);
    sec.work[i] = detail::mul_add(dh, detail::comb_g(), sec.blind[i]);
    vorn::secure_clear(dh);
  }
  detail::to_affine(sec.work, static_cast<size_t>(last), sec.work_affine, sec.work_inf);
  unsigned char* parity = proof + header_size;
  std::memset(parity, 0, l.x_off - header_size);
  for (int i = 0; i < last; ++i) {
    // A digit commitment goes into the proof: public from here.
    declassify(&sec.work_affine[i], sizeof sec.work_affine[i]);
    declassify(&sec.work_inf[i], sizeof sec.work_inf[i]);
    if (sec.work_inf[i]) return 0;
    unsigned char ser[33];
    detail::compress(sec.work_affine[i], 0, ser);
    std::memcpy(proof + l.x_off + 32 * i, ser + 1, 32);
    parity[i / 8] = static_cast<unsigned char>(parity[i / 8] | ((ser[0] & 1) << (i % 8)));
  }

  transcript ts(commit, proof, l.e0_off);
  if (!ts.ok()) return 0;
  scalar multiplier[detail::max_rings];  // M_i = 10^exp·4^i
  for (int i = 0; i < rings; ++i)
    multiplier[i] = scalar::from_u64(l.scale) * scalar::from_u64(uint64_t{1} << (2 * i));

  // Before the closing hash: every ring starts from k_i·G and takes size - 1 steps, member
  // t = 1 .. size - 1; a step is kept only for the members after the digit, t > d_i.
  for (int i = 0; i < rings; ++i)
    sec.work[i] = detail::mul_add(proj{}, detail::comb_g(), sec.nonce[i]);
  encode_work(sec, rings, sec.current);
  uint64_t fail = 0;
  for (int t = 1; t < 4; ++t) {
    int count = 0;  // the rings with a member t: a prefix, since only the last ring may be smaller
    while (count < rings && l.size[count] > t) ++count;
    for (int i = 0; i < count; ++i) {
      uint64_t valid = ts.step(i, t, sec.current[i], sec.e[i]);
      uint64_t real = 0 - less_than(sec.digit[i], static_cast<uint64_t>(t));
      fail |= real & ~valid;
      sec.work[i] =
          step_point(nctx, sec.s[i][t], sec.e[i], sec.blind[i], sec.digit[i], t, multiplier[i]);
    }
    encode_work(sec, count, sec.next);
    for (int i = 0; i < count; ++i)
      select_bytes(0 - less_than(sec.digit[i], static_cast<uint64_t>(t)), sec.next[i],
                   sec.current[i], 33);
  }
  unsigned char* e0 = proof + l.e0_off;
  ts.close(sec.current, rings, e0);
  declassify(e0, 32);  // the closing hash is part of the proof

  // After it: every ring starts from its public challenge e_{i,0} and takes size - 1 steps,
  // member t = 0 .. size - 2; a step is kept only for the members before the digit, t < d_i.
  for (int i = 0; i < rings; ++i)
    if (!ts.start(i, e0, sec.e[i])) return 0;
  for (int t = 0; t < 3; ++t) {
    int count = 0;
    while (count < rings && l.size[count] > t + 1) ++count;
    for (int i = 0; i < count; ++i)
      sec.work[i] =
          step_point(nctx, sec.s[i][t], sec.e[i], sec.blind[i], sec.digit[i], t, multiplier[i]);
    encode_work(sec, count, sec.next);
    for (int i = 0; i < count; ++i) {
      scalar e;
      uint64_t valid = ts.step(i, t + 1, sec.next[i], e);
      uint64_t real = 0 - less_than(static_cast<uint64_t>(t), sec.digit[i]);
      fail |= real & ~valid;
      sec.e[i] = scalar::select(real & 1, e, sec.e[i]);
      e.clear();
    }
  }
  // The known key closes each ring: member d_i is b_i·G, so s = k_i + e·b_i.
  for (int i = 0; i < rings; ++i) {
    scalar closing = sec.nonce[i] + sec.e[i] * sec.blind[i];
    for (int j = 0; j < l.size[i]; ++j)
      sec.s[i][j] = scalar::select(equal_mask_u64(sec.digit[i], static_cast<uint64_t>(j)) & 1,
                                   closing, sec.s[i][j]);
    closing.clear();
  }
  // A real challenge out of range (probability about 2^-128) fails the signing, and so does a
  // failed hash.
  if (declassify(fail) || !ts.ok()) return 0;
  unsigned char* out = proof + l.s_off;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < l.size[i]; ++j, out += 32) sec.s[i][j].to_bytes(out);
  declassify(proof + l.s_off, l.total - l.s_off);  // the finished proof is public
  *plen = static_cast<int>(l.total);
  return 1;
}

}  // namespace

int detail::rangeproof_prove(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                             uint64_t min_value, const unsigned char* commit,
                             const unsigned char* blind, const unsigned char* nonce, int exp,
                             int min_bits, uint64_t value) {
  if (!ctx || !commit || !blind) return 0;
  public_affine c;
  scalar b;
  const int ok =
      detail::parse_commitment(commit, c) && scalar::from_bytes(blind, b)
          ? prove(native(ctx), proof, plen, min_value, commit, b, nonce, exp, min_bits, value)
          : 0;
  b.clear();
  return ok;
}

namespace {

// The signing, out of line, with the blind and the commitment read and checked once: the
// entry point below then clears the dead frames it leaves. The value is read where the
// entry point's caller put it, so that no frame here keeps a copy of its own.
[[gnu::noinline]] int sign_work(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                                uint64_t min_value, const unsigned char* commit,
                                const unsigned char* blind, const unsigned char* nonce, int exp,
                                int min_bits, const uint64_t& value) {
  if (!ctx || !commit || !blind) return 0;
  const ::secp256k1_context* nctx = native(ctx);
  public_affine c;
  if (!detail::parse_commitment(commit, c)) return 0;
  scalar b;
  // Whether the blind is below n, and whether it opens the commitment with the value (a proof
  // for a commitment they do not open would only fail to verify), are results the caller
  // sees.
  const uint64_t valid = static_cast<uint64_t>(scalar::from_bytes(blind, b));
  const uint64_t opens =
      valid & detail::equal_mask(detail::commit(nctx, b, value), affine{c.x, c.y}) & 1;
  const int ok = declassify(opens)
                     ? prove(nctx, proof, plen, min_value, commit, b, nonce, exp, min_bits, value)
                     : 0;
  b.clear();
  return ok;
}

}  // namespace

int secp256k1_rangeproof_sign(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                              uint64_t min_value, const unsigned char* commit,
                              const unsigned char* blind, const unsigned char* nonce, int exp,
                              int min_bits, uint64_t value) {
  const int ok = sign_work(ctx, proof, plen, min_value, commit, blind, nonce, exp, min_bits, value);
  // The value, the tenth argument, arrives in a stack slot of the caller's frame that
  // belongs to this call; it is cleared through the parameter's own address.
  vorn::secure_clear(value);
  return vorn::wipe_stack_and_return<32768>(ok);
}

namespace {

// Parses and verifies; on success `p` holds the proof, `c` the commitment and `challenges`
// every member's e.
bool verify_full(const ::secp256k1_context* ctx, const unsigned char* commit,
                 const unsigned char* proof, int plen, parsed& p, public_affine& c,
                 scalar (*challenges)[4]) {
  if (!commit || !detail::parse_commitment(commit, c) || !parse(proof, plen, p)) return false;
  const transcript ts(commit, proof, p.l.e0_off);
  if (!ts.ok()) return false;
  const members ms(ctx, p, c);
  return verify_rings(ts, ms, p, proof + p.l.e0_off, challenges);
}

}  // namespace

int secp256k1_rangeproof_verify(const secp256k1_context_t* ctx, uint64_t* min_value,
                                uint64_t* max_value, const unsigned char* commit,
                                const unsigned char* proof, int plen) {
  if (!ctx || !min_value || !max_value) return 0;
  parsed p;
  public_affine c;
  if (!verify_full(native(ctx), commit, proof, plen, p, c, nullptr)) return 0;
  *min_value = p.l.min;
  *max_value = p.l.max;
  return 1;
}

// The work, out of line: the entry point below then clears the dead frames it leaves.
namespace {
[[gnu::noinline]] int secp256k1_rangeproof_rewind_work(
    const secp256k1_context_t* ctx, unsigned char* blind_out, uint64_t* value_out,
    unsigned char* message_out, int* outlen, const unsigned char* nonce, uint64_t* min_value,
    uint64_t* max_value, const unsigned char* commit, const unsigned char* proof, int plen) {
  (void)message_out;
  if (!ctx || !blind_out || !value_out || !outlen || !nonce || !min_value || !max_value) return 0;
  const ::secp256k1_context* nctx = native(ctx);
  parsed p;
  public_affine c;
  scalar challenges[detail::max_rings][4];
  if (!verify_full(nctx, commit, proof, plen, p, c, challenges)) return 0;
  const layout& l = p.l;
  *min_value = l.min;
  *max_value = l.max;

  // The opened value and blind are secret: they meet only constant-time code until the
  // final result.
  generator gen(nonce, commit, proof);
  if (!gen.ok()) return 0;
  secrets sec;
  const int last = l.rings - 1;
  uint64_t& value = sec.value;
  scalar& blind = sec.sum;
  uint64_t ok = 1;
  for (int i = 0; i < l.rings; ++i) {
    // The signer's member is the one whose s the generator did not make.
    uint64_t differing = 0, digit = 0;
    scalar s_true, e_true;
    for (int j = 0; j < l.size[i]; ++j) {
      scalar s;
      if (!gen.draw('s', i, j, s)) return 0;
      uint64_t differs = 1 ^ static_cast<uint64_t>(s == p.s[i][j]);
      differing += differs;
      digit |= static_cast<uint64_t>(j) & (0 - differs);
      s_true = scalar::select(differs, p.s[i][j], s_true);
      e_true = scalar::select(differs, challenges[i][j], e_true);
      s.clear();  // the signer's own member drew one that no proof shows
    }
    ok &= detail::equal_mask_u64(differing, 1);
    if (!gen.draw('k', i, 0, sec.nonce[i])) return 0;
    if (i < last) {
      if (!gen.draw('b', i, 0, sec.blind[i])) return 0;
      // The generator's blind must close the ring, or the nonce is not the signer's.
      ok &= static_cast<uint64_t>((sec.nonce[i] + e_true * sec.blind[i]) == s_true);
    } else {
      // The last blind is implied by the commitment: solve s = k + e·b for it.
      sec.blind[i] = (s_true - sec.nonce[i]) * e_true.inverse();
    }
    blind = blind + sec.blind[i];
    value += digit * (l.scale << (2 * i));
    s_true.clear();
    e_true.clear();
  }
  value += l.min;
  ok &= detail::equal_mask(detail::commit(nctx, blind, value), affine{c.x, c.y});
  // Whether the nonce opens the proof is the result the caller sees.
  if (!declassify(ok & 1)) return 0;
  blind.to_bytes(blind_out);
  *value_out = value;
  *outlen = 0;  // proofs made here carry no message
  return 1;
}
}  // namespace

int secp256k1_rangeproof_rewind(const secp256k1_context_t* ctx, unsigned char* blind_out,
                                uint64_t* value_out, unsigned char* message_out, int* outlen,
                                const unsigned char* nonce, uint64_t* min_value,
                                uint64_t* max_value, const unsigned char* commit,
                                const unsigned char* proof, int plen) {
  return vorn::wipe_stack_and_return<32768>(
      secp256k1_rangeproof_rewind_work(ctx, blind_out, value_out, message_out, outlen, nonce,
                                       min_value, max_value, commit, proof, plen));
}

int secp256k1_rangeproof_info(const secp256k1_context_t* ctx, int* exp, int* mantissa,
                              uint64_t* min_value, uint64_t* max_value, const unsigned char* proof,
                              int plen) {
  if (!ctx || !exp || !mantissa || !min_value || !max_value) return 0;
  parsed p;
  if (!parse(proof, plen, p)) return 0;
  *exp = p.l.exp;
  *mantissa = p.l.mantissa;
  *min_value = p.l.min;
  *max_value = p.l.max;
  return 1;
}

}  // namespace secp256k1_legacy
