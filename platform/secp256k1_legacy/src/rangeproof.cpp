// Range proofs: Borromean ring signatures over base-4 digit commitments. The layout, the
// generator and every hash input are described in docs/range_proof.md.
#include <secp256k1_legacy/commitment.hpp>

#include <cstring>

#include "rangeproof_group.hpp"

namespace secp256k1_legacy {
namespace {

using detail::point;
using detail::scalar;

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
  l.scale = 1;
  for (int i = 0; i < exp; ++i) l.scale *= 10;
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
  point digit[detail::max_rings];  // digit commitments, the last one implied
  scalar s[detail::max_rings][4];
};

// Checks every encoding rule (length, header, parity padding, X on the curve, scalars below n).
bool parse(const ::secp256k1_context* ctx, const unsigned char* proof, int plen, parsed& p) {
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
    if (!detail::lift(ctx, proof + p.l.x_off + 32 * i, odd, p.digit[i])) return false;
  }
  const unsigned char* s = proof + p.l.s_off;
  for (int i = 0; i < p.l.rings; ++i)
    for (int j = 0; j < p.l.size[i]; ++j, s += 32)
      if (!scalar::from_bytes(s, p.s[i][j])) return false;
  return true;
}

// The public side of the ring signatures: the statement hash, the ring members and the
// challenge chain.
class rings {
 public:
  rings(const ::secp256k1_context* ctx, parsed& p, const point& commit,
        const unsigned char commit_bytes[33], const unsigned char* proof)
      : _ctx(ctx), _p(p) {
    _hash.begin();
    _hash.write(statement_tag, sizeof statement_tag - 1);
    _hash.write(commit_bytes, 33);
    _hash.write(proof, p.l.e0_off);
    _hash.finish(_m);
    // The last digit commitment is C - min·H - Σ the others.
    point terms[detail::max_rings + 1];
    terms[0] = commit;
    if (p.l.min) terms[1] = detail::negate(ctx, detail::mul_ct(ctx, detail::generator_h(ctx), scalar::from_u64(p.l.min)));
    for (int i = 0; i + 1 < p.l.rings; ++i) terms[i + 2] = detail::negate(ctx, p.digit[i]);
    p.digit[p.l.rings - 1] = detail::sum(ctx, terms, static_cast<size_t>(p.l.rings + 1));
    // Ring members C_i - j·10^exp·4^i·H, all public, added in one batch.
    point lhs[4 * detail::max_rings], rhs[4 * detail::max_rings];
    size_t count = 0;
    const detail::h_row* h = p.l.mantissa ? detail::h_multiples(ctx, p.l.exp) : nullptr;
    for (int i = 0; i < p.l.rings; ++i) {
      _member[i][0] = detail::compress(ctx, p.digit[i]);
      for (int j = 1; j < p.l.size[i]; ++j, ++count) {
        lhs[count] = p.digit[i];
        rhs[count] = h[i].neg[j - 1];
      }
    }
    detail::compressed sums[4 * detail::max_rings];
    detail::add_batch(ctx, lhs, rhs, count, sums);
    count = 0;
    for (int i = 0; i < p.l.rings; ++i)
      for (int j = 1; j < p.l.size[i]; ++j) _member[i][j] = sums[count++];
  }

  bool ok() const { return _hash.ok(); }

  // The challenge that opens ring i.
  bool start(int i, const unsigned char e0[32], scalar& e) {
    unsigned char tail[8];
    put32(tail, static_cast<uint32_t>(i));
    put32(tail + 4, 0);
    const unsigned char kind = 1;
    return challenge(kind, e0, 32, tail, e);
  }
  // The challenge of member j > 0 of ring i, which follows the point of member j - 1.
  bool step(int i, int j, const point& r, scalar& e) {
    unsigned char ser[33], tail[8];
    detail::serialize(_ctx, r, ser);
    put32(tail, static_cast<uint32_t>(i));
    put32(tail + 4, static_cast<uint32_t>(j));
    const unsigned char kind = 2;
    return challenge(kind, ser, 33, tail, e);
  }
  // e0 from the last point of every ring.
  void close(const point* last, unsigned char e0[32]) {
    const unsigned char kind = 0;
    _hash.begin();
    _hash.write(&kind, 1);
    _hash.write(_m, 32);
    for (int i = 0; i < _p.l.rings; ++i) {
      unsigned char ser[33];
      detail::serialize(_ctx, last[i], ser);
      _hash.write(ser, 33);
    }
    _hash.finish(e0);
  }

  // R = s·G - e·P for member j of ring i, all public.
  bool next(int i, int j, const scalar& s, const scalar& e, point& r) const {
    return detail::mul_add_pub(_ctx, _member[i][j], s, e, r);
  }

 private:
  bool challenge(unsigned char kind, const unsigned char* x, size_t xlen, const unsigned char tail[8],
                 scalar& e) {
    unsigned char h[32];
    _hash.begin();
    _hash.write(&kind, 1);
    _hash.write(_m, 32);
    _hash.write(x, xlen);
    _hash.write(tail, 8);
    _hash.finish(h);
    return scalar::from_bytes(h, e) && !e.is_zero();
  }

  const ::secp256k1_context* _ctx;
  parsed& _p;
  detail::sha256_stream _hash;
  unsigned char _m[32];
  detail::compressed _member[detail::max_rings][4];
};

// Verifies the ring signatures of a parsed proof; records every member's challenge.
bool verify_rings(rings& rs, const parsed& p, const unsigned char e0[32], scalar (*challenges)[4]) {
  point last[detail::max_rings];
  for (int i = 0; i < p.l.rings; ++i) {
    scalar e;
    if (!rs.start(i, e0, e)) return false;
    point r;
    for (int j = 0; j < p.l.size[i]; ++j) {
      if (challenges) challenges[i][j] = e;
      if (!rs.next(i, j, p.s[i][j], e, r)) return false;
      if (j + 1 < p.l.size[i] && !rs.step(i, j + 1, r, e)) return false;
    }
    last[i] = r;
  }
  unsigned char check[32];
  rs.close(last, check);
  return std::memcmp(check, e0, 32) == 0;
}

// The deterministic source of a proof's randomness: HMAC-SHA256 keyed by a key that is
// itself HMAC-SHA256(nonce, tag || commitment || header).
class generator {
 public:
  generator(const unsigned char* nonce, const unsigned char commit[33], const unsigned char header[10])
      : _ok(make_key(nonce, commit, header, _k)), _key(_k, 32) {
    detail::wipe(_k, sizeof _k);
    _ok = _ok && _key.ok();
  }

  bool ok() const { return _ok; }

  // A scalar in [1, n) for (label, i, j); a rejected draw (probability about 2^-128) moves on
  // to the next attempt.
  bool draw(unsigned char label, int i, int j, scalar& out) const {
    unsigned char in[13], h[32];
    in[0] = label;
    put32(in + 1, static_cast<uint32_t>(i));
    put32(in + 5, static_cast<uint32_t>(j));
    for (uint32_t attempt = 0; attempt < 16; ++attempt) {
      put32(in + 9, attempt);
      if (!_key.mac(in, sizeof in, h)) return false;
      bool ok = scalar::from_bytes(h, out) && !out.is_zero();
      detail::wipe(h, sizeof h);
      if (ok) return true;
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
    return outer.ok() && outer.mac(data, sizeof data, key);
  }

  bool _ok;
  unsigned char _k[32];
  detail::hmac_sha256 _key;
};

// Branch-free choice of one of four points.
point select_point(const point* table, int count, uint64_t index) {
  point r;
  unsigned char* out = reinterpret_cast<unsigned char*>(&r.pk);
  std::memset(out, 0, sizeof r.pk);
  for (int k = 0; k < count; ++k) {
    unsigned char mask = static_cast<unsigned char>(0 - static_cast<uint64_t>(static_cast<uint64_t>(k) == index));
    const unsigned char* in = reinterpret_cast<const unsigned char*>(&table[k].pk);
    for (size_t b = 0; b < sizeof r.pk; ++b) out[b] |= in[b] & mask;
  }
  r.inf = false;
  return r;
}

struct secrets {
  scalar blind[detail::max_rings];
  scalar nonce[detail::max_rings];
  uint64_t digit[detail::max_rings] = {};
  scalar commit_blind, sum;
  ~secrets() { detail::wipe(this, sizeof *this); }
};

}  // namespace

int detail::rangeproof_sign_unchecked(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                                      uint64_t min_value, const unsigned char* commit,
                                      const unsigned char* blind, const unsigned char* nonce, int exp,
                                      int min_bits, uint64_t value) {
  if (!ctx || !proof || !plen || !commit || !blind || !nonce) return 0;
  if (value < min_value || exp < -1 || exp > 18 || min_bits < 0 || min_bits > 64) return 0;
  const ::secp256k1_context* nctx = native(ctx);

  secrets sec;  // erased on every way out
  point c;
  if (!scalar::from_bytes(blind, sec.commit_blind) || !detail::parse_commitment(nctx, commit, c)) return 0;

  // The low digits below 10^exp are public: they join the minimum.
  parsed p;
  uint64_t scaled = 0;
  if (exp == -1) {
    if (!make_layout(-1, 0, value, p.l)) return 0;
  } else {
    uint64_t scale = 1;
    for (int i = 0; i < exp; ++i) scale *= 10;
    uint64_t min = min_value + (value - min_value) % scale;
    scaled = (value - min) / scale;
    int bits = 0;
    while (bits < 64 && (scaled >> bits)) ++bits;
    if (!make_layout(exp, bits > min_bits ? bits : min_bits, min, p.l)) return 0;
  }
  if (*plen < 0 || static_cast<size_t>(*plen) < p.l.total) return 0;
  const layout& l = p.l;
  write_header(l, proof);

  generator gen(nonce, commit, proof);
  if (!gen.ok()) return 0;
  int last = l.rings - 1;
  for (int i = 0; i < last; ++i) {
    if (!gen.draw('b', i, 0, sec.blind[i])) return 0;
    sec.sum = sec.sum + sec.blind[i];
  }
  sec.blind[last] = sec.commit_blind - sec.sum;
  for (int i = 0; i < l.rings; ++i) {
    sec.digit[i] = (scaled >> (2 * i)) & 3;
    if (!gen.draw('k', i, 0, sec.nonce[i])) return 0;
  }

  // Digit commitments b_i·G + d_i·M_i·H, taken as b_i·G + (d_i+1)·M_i·H - M_i·H so that the
  // selected multiple of H is never infinity.
  unsigned char* parity = proof + header_size;
  std::memset(parity, 0, l.x_off - header_size);
  const detail::h_row* hrow = l.mantissa ? detail::h_multiples(nctx, l.exp) : nullptr;
  for (int i = 0; i < last; ++i) {
    point bg = detail::mul_g(nctx, sec.blind[i]);
    point dh = select_point(hrow[i].pos, 4, sec.digit[i]);
    if (bg.inf) return 0;
    const ::secp256k1_pubkey* ins[3] = {&bg.pk, &dh.pk, &hrow[i].neg[0].pk};
    point ci;
    ci.inf = !::secp256k1_ec_pubkey_combine(nctx, &ci.pk, ins, 3);
    if (ci.inf) return 0;
    unsigned char ser[33];
    detail::serialize(nctx, ci, ser);
    std::memcpy(proof + l.x_off + 32 * i, ser + 1, 32);
    parity[i / 8] = static_cast<unsigned char>(parity[i / 8] | ((ser[0] & 1) << (i % 8)));
    p.digit[i] = ci;
  }

  rings rs(nctx, p, c, commit, proof);
  if (!rs.ok()) return 0;
  scalar s[detail::max_rings][4];
  for (int i = 0; i < l.rings; ++i)
    for (int j = 0; j < l.size[i]; ++j)
      if (!gen.draw('s', i, j, s[i][j])) return 0;

  // Every ring's k·G first, so that the constant-time multiplications do not mark where each
  // ring's walk begins.
  point last_point[detail::max_rings];
  for (int i = 0; i < l.rings; ++i) last_point[i] = detail::mul_g(nctx, sec.nonce[i]);
  for (int i = 0; i < l.rings; ++i) {
    for (int j = static_cast<int>(sec.digit[i]) + 1; j < l.size[i]; ++j) {
      scalar e;
      if (!rs.step(i, j, last_point[i], e) || !rs.next(i, j, s[i][j], e, last_point[i])) return 0;
    }
  }
  unsigned char* e0 = proof + l.e0_off;
  rs.close(last_point, e0);
  for (int i = 0; i < l.rings; ++i) {
    scalar e;
    if (!rs.start(i, e0, e)) return 0;
    for (int j = 0; j < static_cast<int>(sec.digit[i]); ++j) {
      point r;
      if (!rs.next(i, j, s[i][j], e, r) || !rs.step(i, j + 1, r, e)) return 0;
    }
    // The known key: member d_i is b_i·G, so s = k + e·b_i closes the ring.
    scalar closing = sec.nonce[i] + e * sec.blind[i];
    for (int j = 0; j < l.size[i]; ++j)
      s[i][j] = scalar::select(static_cast<uint64_t>(j) == sec.digit[i], closing, s[i][j]);
    detail::wipe(&closing, sizeof closing);
  }
  unsigned char* out = proof + l.s_off;
  for (int i = 0; i < l.rings; ++i)
    for (int j = 0; j < l.size[i]; ++j, out += 32) s[i][j].to_bytes(out);
  *plen = static_cast<int>(l.total);
  return 1;
}

int secp256k1_rangeproof_sign(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                              uint64_t min_value, const unsigned char* commit,
                              const unsigned char* blind, const unsigned char* nonce, int exp,
                              int min_bits, uint64_t value) {
  if (!ctx || !commit || !blind) return 0;
  // A proof for a commitment that `blind` and `value` do not open would only fail to verify.
  scalar b;
  point check;
  unsigned char check_bytes[33];
  bool opens = scalar::from_bytes(blind, b) && detail::commit(native(ctx), b, value, check) &&
               detail::write_commitment(native(ctx), check, check_bytes) &&
               std::memcmp(check_bytes, commit, 33) == 0;
  detail::wipe(&b, sizeof b);
  return opens ? detail::rangeproof_sign_unchecked(ctx, proof, plen, min_value, commit, blind, nonce,
                                                   exp, min_bits, value)
               : 0;
}

namespace {

// Parses and verifies; on success `p` holds the proof and `challenges` every member's e.
bool verify_full(const ::secp256k1_context* ctx, const unsigned char* commit, const unsigned char* proof,
                 int plen, parsed& p, scalar (*challenges)[4]) {
  point c;
  if (!commit || !detail::parse_commitment(ctx, commit, c) || !parse(ctx, proof, plen, p)) return false;
  rings rs(ctx, p, c, commit, proof);
  return rs.ok() && verify_rings(rs, p, proof + p.l.e0_off, challenges);
}

}  // namespace

int secp256k1_rangeproof_verify(const secp256k1_context_t* ctx, uint64_t* min_value,
                                uint64_t* max_value, const unsigned char* commit,
                                const unsigned char* proof, int plen) {
  if (!ctx || !min_value || !max_value) return 0;
  parsed p;
  if (!verify_full(native(ctx), commit, proof, plen, p, nullptr)) return 0;
  *min_value = p.l.min;
  *max_value = p.l.max;
  return 1;
}

int secp256k1_rangeproof_rewind(const secp256k1_context_t* ctx, unsigned char* blind_out,
                                uint64_t* value_out, unsigned char* message_out, int* outlen,
                                const unsigned char* nonce, uint64_t* min_value,
                                uint64_t* max_value, const unsigned char* commit,
                                const unsigned char* proof, int plen) {
  (void)message_out;
  if (!ctx || !blind_out || !value_out || !outlen || !nonce || !min_value || !max_value) return 0;
  const ::secp256k1_context* nctx = native(ctx);
  parsed p;
  scalar challenges[detail::max_rings][4];
  if (!verify_full(nctx, commit, proof, plen, p, challenges)) return 0;
  const layout& l = p.l;
  *min_value = l.min;
  *max_value = l.max;

  generator gen(nonce, commit, proof);
  if (!gen.ok()) return 0;
  secrets sec;
  int last = l.rings - 1;
  uint64_t value = 0;
  scalar& blind = sec.sum;
  int ok = 1;
  for (int i = 0; i < l.rings; ++i) {
    // The signer's member is the one whose s the generator did not make.
    uint64_t differing = 0, digit = 0;
    scalar s_true, e_true;
    for (int j = 0; j < l.size[i]; ++j) {
      scalar s;
      if (!gen.draw('s', i, j, s)) return 0;
      uint64_t differs = !(s == p.s[i][j]);
      differing += differs;
      digit |= static_cast<uint64_t>(j) & (0 - differs);
      s_true = scalar::select(differs, p.s[i][j], s_true);
      e_true = scalar::select(differs, challenges[i][j], e_true);
    }
    ok &= differing == 1;
    if (!gen.draw('k', i, 0, sec.nonce[i])) return 0;
    if (i < last) {
      if (!gen.draw('b', i, 0, sec.blind[i])) return 0;
      // The generator's blind must close the ring, or the nonce is not the signer's.
      ok &= (sec.nonce[i] + e_true * sec.blind[i]) == s_true;
    } else {
      // The last blind is implied by the commitment: solve s = k + e·b for it.
      sec.blind[i] = (s_true - sec.nonce[i]) * e_true.inverse();
    }
    blind = blind + sec.blind[i];
    value += digit * (l.scale << (2 * i));
  }
  value += l.min;
  point check;
  unsigned char check_bytes[33];
  ok &= detail::commit(nctx, blind, value, check) && detail::write_commitment(nctx, check, check_bytes) &&
        std::memcmp(check_bytes, commit, 33) == 0;
  if (ok) {
    blind.to_bytes(blind_out);
    *value_out = value;
    *outlen = 0;  // proofs made here carry no message
  }
  return ok;
}

int secp256k1_rangeproof_info(const secp256k1_context_t* ctx, int* exp, int* mantissa,
                              uint64_t* min_value, uint64_t* max_value,
                              const unsigned char* proof, int plen) {
  if (!ctx || !exp || !mantissa || !min_value || !max_value) return 0;
  parsed p;
  if (!parse(native(ctx), proof, plen, p)) return 0;
  *exp = p.l.exp;
  *mantissa = p.l.mantissa;
  *min_value = p.l.min;
  *max_value = p.l.max;
  return 1;
}

}  // namespace secp256k1_legacy
