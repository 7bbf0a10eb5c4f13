// secp256r1 keys on OpenSSL's EC_KEY interface.
#include <vorn/crypto/r1.hpp>

#include <cstring>
#include <memory>

#include <openssl/ecdh.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>

#include <vorn/core/base58.hpp>
#include <vorn/core/bigint.hpp>
#include <vorn/core/openssl.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/key_text.hpp>
#include <vorn/exception.hpp>

namespace vorn::crypto::r1 {

namespace detail {

/// Owns one EC_KEY, or none for the empty key. Copies own a duplicate; moving constructs a
/// copy too, so that a moved-from key stays usable, while move assignment takes the key
/// over. Each kind of key readies OpenSSL once, through a static of its own.
template <typename Kind>
class ec_key_holder {
 public:
  ec_key_holder() {
    static const int init_o = vorn::init_openssl();
    (void)init_o;
  }
  ec_key_holder(const ec_key_holder& o) : _key(o._key ? EC_KEY_dup(o._key) : nullptr) {}
  ec_key_holder(ec_key_holder&& o) : ec_key_holder(static_cast<const ec_key_holder&>(o)) {}
  ~ec_key_holder() { free_key(); }

  ec_key_holder& operator=(const ec_key_holder& o) {
    if (this != &o) {
      free_key();
      _key = o._key ? EC_KEY_dup(o._key) : nullptr;
    }
    return *this;
  }
  ec_key_holder& operator=(ec_key_holder&& o) {
    if (this != &o) {
      free_key();
      _key = o._key;
      o._key = nullptr;
    }
    return *this;
  }

  EC_KEY* _key = nullptr;

 private:
  void free_key() {
    if (_key) EC_KEY_free(_key);
    _key = nullptr;
  }
};

class public_key_impl : public ec_key_holder<public_key_impl> {
 public:
  /// A public key that owns a fresh P-256 key holding a copy of `point`.
  static public_key with_point(const EC_POINT* point);
};

class private_key_impl : public ec_key_holder<private_key_impl> {};

}  // namespace detail

namespace {

constexpr int curve_nid = NID_X9_62_prime256v1;

/// The P-256 group that new keys copy. Building a group from the curve's name costs as much
/// as a signature, so it is built once; afterwards it is only read.
const EC_GROUP* p256_group() {
  static const vorn::ec_group group(EC_GROUP_new_by_curve_name(curve_nid));
  return group;
}

/// A new key on P-256, or null when OpenSSL cannot allocate one.
EC_KEY* new_p256_key() {
  EC_KEY* key = EC_KEY_new();
  if (key && !EC_KEY_set_group(key, p256_group())) {
    EC_KEY_free(key);
    key = nullptr;
  }
  return key;
}

/// Inverts a public value modulo the odd group order. OpenSSL's generic inversion takes as
/// long as a third of a scalar multiplication; signatures, digests and recovery ids are
/// public, so a variable-time binary algorithm on four limbs serves.
class u256 {
 public:
  explicit u256(const BIGNUM* b) {
    unsigned char le[32];
    BN_bn2lebinpad(b, le, sizeof(le));
    for (int i = 0; i < 4; ++i) {
      w[i] = 0;
      for (int j = 7; j >= 0; --j) w[i] = (w[i] << 8) | le[8 * i + j];
    }
  }
  explicit u256(uint64_t v) : w{v, 0, 0, 0} {}

  bool to_bn(BIGNUM* b) const {
    unsigned char le[32];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 8; ++j) le[8 * i + j] = static_cast<unsigned char>(w[i] >> (8 * j));
    return BN_lebin2bn(le, sizeof(le), b) != nullptr;
  }
  bool is_one() const { return w[0] == 1 && (w[1] | w[2] | w[3]) == 0; }
  bool is_even() const { return (w[0] & 1) == 0; }
  bool operator>=(const u256& o) const {
    for (int i = 3; i >= 0; --i)
      if (w[i] != o.w[i]) return w[i] > o.w[i];
    return true;
  }
  /// this += o; returns the carry out of the top limb.
  uint64_t add(const u256& o) {
    unsigned __int128 c = 0;
    for (int i = 0; i < 4; ++i) {
      c += static_cast<unsigned __int128>(w[i]) + o.w[i];
      w[i] = static_cast<uint64_t>(c);
      c >>= 64;
    }
    return static_cast<uint64_t>(c);
  }
  /// this -= o, modulo 2^256.
  void sub(const u256& o) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t d = w[i] - o.w[i];
      uint64_t b1 = w[i] < o.w[i];
      w[i] = d - borrow;
      borrow = b1 | (d < borrow);
    }
  }
  /// this = (carry·2^256 + this) / 2.
  void shr1(uint64_t carry) {
    for (int i = 0; i < 3; ++i) w[i] = (w[i] >> 1) | (w[i + 1] << 63);
    w[3] = (w[3] >> 1) | (carry << 63);
  }

  uint64_t w[4];
};

/// out = a⁻¹ mod m for an odd prime m and 0 < a < m; false otherwise or when OpenSSL fails.
bool inverse_public(BIGNUM* out, const BIGNUM* a, const BIGNUM* m) {
  if (BN_is_zero(a) || BN_is_negative(a) || BN_cmp(a, m) >= 0 || !BN_is_odd(m) ||
      BN_num_bits(m) > 256)
    return false;
  const u256 mod(m);
  u256 u(a), v(m), x1(uint64_t{1}), x2(uint64_t{0});
  // Invariants: x1·a ≡ u and x2·a ≡ v (mod m); u and v shrink to gcd(a, m) = 1.
  while (!u.is_one() && !v.is_one()) {
    while (u.is_even()) {
      u.shr1(0);
      x1.shr1(x1.is_even() ? 0 : x1.add(mod));
    }
    while (v.is_even()) {
      v.shr1(0);
      x2.shr1(x2.is_even() ? 0 : x2.add(mod));
    }
    if (u >= v) {
      u.sub(v);
      if (!(x1 >= x2)) x1.add(mod);
      x1.sub(x2);
    } else {
      v.sub(u);
      if (!(x2 >= x1)) x2.add(mod);
      x2.sub(x1);
    }
  }
  return (u.is_one() ? x1 : x2).to_bn(out);
}

struct bn_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using owned_bignum = std::unique_ptr<BIGNUM, bn_deleter>;

/// The field of P-256 with what a square root there needs. Since p ≡ 3 (mod 4), the root of
/// a square v is v^((p+1)/4); OpenSSL's generic root rebuilds a Montgomery context on every
/// call, which costs a third of a recovery. Made once, then only read.
class p256_field {
 public:
  static const p256_field& get() {
    static const p256_field field;
    return field;
  }
  p256_field(const p256_field&) = delete;
  p256_field& operator=(const p256_field&) = delete;
  ~p256_field() { BN_MONT_CTX_free(_mont); }

  /// R = the point with x-coordinate x (below p) and y of parity y_bit. False when there is
  /// none or OpenSSL fails, as for EC_POINT_set_compressed_coordinates.
  bool set_compressed(const EC_GROUP* group, EC_POINT* R, const BIGNUM* x, int y_bit,
                      BN_CTX* ctx) const {
    if (!_mont) return false;
    BN_CTX_start(ctx);
    BIGNUM* v = BN_CTX_get(ctx);
    BIGNUM* t = BN_CTX_get(ctx);
    BIGNUM* y = BN_CTX_get(ctx);
    // v = x³ + a·x + b
    bool ok = y && BN_mod_sqr(v, x, _p, ctx) && BN_mod_add(v, v, _a, _p, ctx) &&
              BN_mod_mul(v, v, x, _p, ctx) && BN_mod_add(v, v, _b, _p, ctx) &&
              BN_mod_exp_mont(y, v, _root_exponent, _p, ctx, _mont) && BN_mod_sqr(t, y, _p, ctx) &&
              BN_cmp(t, v) == 0;
    if (ok && BN_is_odd(y) != (y_bit & 1)) ok = !BN_is_zero(y) && BN_usub(y, _p, y);
    ok = ok && EC_POINT_set_affine_coordinates(group, R, x, y, ctx);
    BN_CTX_end(ctx);
    return ok;
  }

 private:
  p256_field() {
    vorn::bn_ctx ctx(BN_CTX_new());
    _mont = BN_MONT_CTX_new();
    if (!ctx || !_mont || !EC_GROUP_get_curve(p256_group(), _p, _a, _b, ctx) ||
        !BN_copy(_root_exponent, _p) || !BN_add_word(_root_exponent, 1) ||
        !BN_rshift(_root_exponent, _root_exponent, 2) || !BN_MONT_CTX_set(_mont, _p, ctx)) {
      BN_MONT_CTX_free(_mont);
      _mont = nullptr;
    }
  }

  vorn::ssl_bignum _p, _a, _b, _root_exponent;
  BN_MONT_CTX* _mont = nullptr;
};

/// The text of the first error in this thread's OpenSSL queue; the queue is left empty.
std::string openssl_error_text() {
  char buf[256] = {};
  ERR_error_string_n(ERR_get_error(), buf, sizeof(buf));
  ERR_clear_error();
  return buf;
}

/// Decodes 33 or 65 bytes into a new P-256 key; null when OpenSSL refuses them, with the
/// reason first in the error queue.
EC_KEY* decode_point(const char* dat, long len) {
  // Stale entries would otherwise be reported as the reason of this failure.
  ERR_clear_error();
  EC_KEY* key = new_p256_key();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dat);
  EC_KEY* result = key ? o2i_ECPublicKey(&key, &p, len) : nullptr;
  if (!result && key) EC_KEY_free(key);
  return result;
}

/// Writes the point of `key` in the given form; the key's stored form is left alone.
template <size_t N>
void encode_point(const EC_KEY* key, point_conversion_form_t form, vorn::array<char, N>& out) {
  const EC_POINT* point = key ? EC_KEY_get0_public_key(key) : nullptr;
  if (!point) return;
  EC_POINT_point2oct(EC_KEY_get0_group(key), point, form,
                     reinterpret_cast<unsigned char*>(out.data), N, nullptr);
}

/// The 32 bytes of `n` right-aligned.
vorn::sha256 to_secret(const BIGNUM* n) {
  vorn::sha256 out;
  BN_bn2binpad(n, reinterpret_cast<unsigned char*>(out.data()), 32);
  return out;
}

/// True when ECDSA_verify accepts the DER encoding at the start of `sig`, whose length is
/// read from its header: OpenSSL 3 refuses any bytes after the encoding.
bool verify_der(EC_KEY* key, const vorn::sha256& digest, const der_signature& sig) {
  if (!key) return false;
  const unsigned char* der = reinterpret_cast<const unsigned char*>(sig.data);
  // A SEQUENCE that fits 72 bytes has a short-form length, the only one DER allows there.
  if (der[0] != 0x30 || der[1] >= 0x80) return false;
  int len = 2 + der[1];
  if (len > static_cast<int>(sig.size())) return false;
  int rc = ECDSA_verify(0, reinterpret_cast<const unsigned char*>(digest.data()), 32, der, len, key);
  if (rc != 1) ERR_clear_error();
  return rc == 1;
}

}  // namespace

// --- recovery ----------------------------------------------------------------------------

int ECDSA_SIG_recover_key_GFp(EC_KEY* eckey, ECDSA_SIG* ecsig, const unsigned char* msg,
                              int msglen, int recid, int check) {
  if (!eckey) VORN_THROW_EXCEPTION(vorn::exception, "null key");

  int ret = 0;
  BN_CTX* ctx = nullptr;
  EC_POINT* R = nullptr;
  EC_POINT* O = nullptr;
  EC_POINT* Q = nullptr;
  const int j = recid / 2;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(ecsig, &r, &s);
  const EC_GROUP* group = EC_KEY_get0_group(eckey);

  do {
    if ((ctx = BN_CTX_new()) == nullptr) { ret = -1; break; }
    BN_CTX_start(ctx);
    BIGNUM* order = BN_CTX_get(ctx);
    BIGNUM* x = BN_CTX_get(ctx);
    BIGNUM* field = BN_CTX_get(ctx);
    BIGNUM* e = BN_CTX_get(ctx);
    BIGNUM* zero = BN_CTX_get(ctx);
    BIGNUM* rr = BN_CTX_get(ctx);
    BIGNUM* sor = BN_CTX_get(ctx);
    BIGNUM* eor = BN_CTX_get(ctx);
    if (!eor) { ret = -1; break; }
    if (!EC_GROUP_get_order(group, order, ctx)) { ret = -2; break; }
    if (!BN_copy(x, order)) { ret = -1; break; }
    if (!BN_mul_word(x, j)) { ret = -1; break; }
    if (!BN_add(x, x, r)) { ret = -1; break; }
    if (!EC_GROUP_get_curve(group, field, nullptr, nullptr, ctx)) { ret = -2; break; }
    if (BN_cmp(x, field) >= 0) { ret = 0; break; }
    if ((R = EC_POINT_new(group)) == nullptr) { ret = -2; break; }
    const bool on_p256 = EC_GROUP_get_curve_name(group) == curve_nid;
    if (!(on_p256 ? p256_field::get().set_compressed(group, R, x, recid % 2, ctx)
                  : EC_POINT_set_compressed_coordinates(group, R, x, recid % 2, ctx))) {
      ret = 0;
      break;
    }
    if (check) {
      if ((O = EC_POINT_new(group)) == nullptr) { ret = -2; break; }
      if (!EC_POINT_mul(group, O, nullptr, R, order, ctx)) { ret = -2; break; }
      if (!EC_POINT_is_at_infinity(group, O)) { ret = 0; break; }
    }
    if ((Q = EC_POINT_new(group)) == nullptr) { ret = -2; break; }
    const int n = EC_GROUP_get_degree(group);
    if (!BN_bin2bn(msg, msglen, e)) { ret = -1; break; }
    if (8 * msglen > n) BN_rshift(e, e, 8 - (n & 7));
    if (!BN_set_word(zero, 0)) { ret = -1; break; }
    if (!BN_mod_sub(e, zero, e, order, ctx)) { ret = -1; break; }
    if (!BN_nnmod(rr, r, order, ctx) || !inverse_public(rr, rr, order)) { ret = -1; break; }
    if (!BN_mod_mul(sor, s, rr, order, ctx)) { ret = -1; break; }
    if (!BN_mod_mul(eor, e, rr, order, ctx)) { ret = -1; break; }
    if (!EC_POINT_mul(group, Q, eor, R, sor, ctx)) { ret = -2; break; }
    if (!EC_KEY_set_public_key(eckey, Q)) { ret = -2; break; }
    ret = 1;
  } while (false);

  if (ctx) {
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
  }
  if (R) EC_POINT_free(R);
  if (O) EC_POINT_free(O);
  if (Q) EC_POINT_free(Q);
  // Failed steps leave reasons in the queue that belong to no caller.
  if (ret != 1) ERR_clear_error();
  return ret;
}

namespace {

/// The recovery id of (r, s) for the public point `pub`, found by rebuilding the nonce point
/// R = s⁻¹(e·G + r·Q) once. Recovery with id i yields Q exactly when the i-th candidate
/// point equals R, so the id of R is the only one, and thus the first one, that reproduces
/// the key. Needs 0 < r, s < n; returns -1 when R belongs to no recovery id.
int recovery_id_of(const EC_GROUP* group, const BIGNUM* n, const BIGNUM* r, const BIGNUM* s,
                   const vorn::sha256& digest, const EC_POINT* pub) {
  vorn::bn_ctx ctx(BN_CTX_new());
  if (!ctx) return -1;
  BN_CTX_start(ctx);
  BIGNUM* e = BN_CTX_get(ctx);
  BIGNUM* sinv = BN_CTX_get(ctx);
  BIGNUM* u1 = BN_CTX_get(ctx);
  BIGNUM* u2 = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  vorn::ec_point R(EC_POINT_new(group));
  int recid = -1;
  if (y && R &&
      BN_bin2bn(reinterpret_cast<const unsigned char*>(digest.data()), 32, e) &&
      inverse_public(sinv, s, n) && BN_mod_mul(u1, e, sinv, n, ctx) &&
      BN_mod_mul(u2, r, sinv, n, ctx) && EC_POINT_mul(group, R, u1, pub, u2, ctx) &&
      !EC_POINT_is_at_infinity(group, R) &&
      EC_POINT_get_affine_coordinates(group, R, x, y, ctx)) {
    const int parity = BN_is_odd(y) ? 1 : 0;
    if (BN_cmp(x, r) == 0) {
      recid = parity;
    } else if (BN_sub(x, x, n) && BN_cmp(x, r) == 0) {
      recid = 2 + parity;
    }
  }
  BN_CTX_end(ctx);
  ERR_clear_error();
  return recid;
}

/// The first recovery id whose recovered key serializes as `pub_data`, by trial.
int recovery_id_by_trial(ECDSA_SIG* sig, const vorn::sha256& digest,
                         const public_key_data& pub_data) {
  for (int i = 0; i < 4; ++i) {
    EC_KEY* k = new_p256_key();
    if (!k) continue;
    public_key_data encoded;
    const bool recovered =
        ECDSA_SIG_recover_key_GFp(k, sig, reinterpret_cast<const unsigned char*>(digest.data()),
                                  32, i, 1) == 1;
    if (recovered) encode_point(k, POINT_CONVERSION_COMPRESSED, encoded);
    EC_KEY_free(k);
    if (recovered && encoded == pub_data) return i;
  }
  return -1;
}

/// The compact form of `sig`. `pub` is the signer's point when the caller has it (or could
/// decode it), `pub_data` its compressed encoding, or null to encode `pub` when needed.
/// Ranges outside 0 < r, s < n, other curves and undecodable keys go through the trial
/// search, which decides those cases.
compact_signature signature_from_ecdsa(const EC_KEY* key, const EC_POINT* pub,
                                     const public_key_data* pub_data, vorn::ecdsa_sig& sig,
                                     const vorn::sha256& digest) {
  const BIGNUM* sig_r = nullptr;
  const BIGNUM* sig_s = nullptr;
  ECDSA_SIG_get0(sig, &sig_r, &sig_s);
  owned_bignum r(BN_new());
  owned_bignum s(BN_new());
  if (!r || !s || !BN_copy(r.get(), sig_r) || !BN_copy(s.get(), sig_s))
    VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");

  const EC_GROUP* group = EC_KEY_get0_group(key);
  vorn::ssl_bignum n;
  vorn::ssl_bignum half;
  EC_GROUP_get_order(group, n, nullptr);
  BN_rshift1(half, n);
  if (BN_cmp(s.get(), half) > 0) BN_sub(s.get(), n, s.get());

  compact_signature result;
  const int bits_r = BN_num_bits(r.get());
  const int bits_s = BN_num_bits(s.get());
  if (bits_r > 256 || bits_s > 256) VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");

  BIGNUM* r_raw = r.release();
  BIGNUM* s_raw = s.release();
  ECDSA_SIG_set0(sig, r_raw, s_raw);

  const bool plain = pub && EC_GROUP_get_curve_name(group) == curve_nid &&
                     !BN_is_zero(r_raw) && !BN_is_negative(r_raw) && BN_cmp(r_raw, n) < 0 &&
                     !BN_is_zero(s_raw) && !BN_is_negative(s_raw) && BN_cmp(s_raw, n) < 0;
  int recid = -1;
  if (plain) {
    recid = recovery_id_of(group, n, r_raw, s_raw, digest, pub);
  } else if (pub_data) {
    recid = recovery_id_by_trial(sig, digest, *pub_data);
  } else {
    public_key_data encoded;
    if (pub)
      EC_POINT_point2oct(group, pub, POINT_CONVERSION_COMPRESSED,
                         reinterpret_cast<unsigned char*>(encoded.data), encoded.size(), nullptr);
    recid = recovery_id_by_trial(sig, digest, encoded);
  }
  if (recid == -1) VORN_THROW_EXCEPTION(vorn::exception, "unable to construct recoverable key");

  result[0] = static_cast<unsigned char>(recid + 27 + 4);
  BN_bn2bin(r_raw, &result[33 - (bits_r + 7) / 8]);
  BN_bn2bin(s_raw, &result[65 - (bits_s + 7) / 8]);
  return result;
}

}  // namespace

compact_signature signature_from_ecdsa(const EC_KEY* key, const public_key_data& pub_data,
                                       vorn::ecdsa_sig& sig, const vorn::sha256& digest) {
  const ECDSA_SIG* signature = sig;
  VORN_ASSERT(key != nullptr, "no key to take the group from");
  VORN_ASSERT(signature != nullptr, "no signature to convert");
  vorn::ec_point pub(nullptr);
  if (pub_data[0] == 0x02 || pub_data[0] == 0x03) {
    const EC_GROUP* group = EC_KEY_get0_group(key);
    pub.obj = EC_POINT_new(group);
    if (pub && !EC_POINT_oct2point(group, pub, reinterpret_cast<const unsigned char*>(pub_data.data),
                                   pub_data.size(), nullptr)) {
      EC_POINT_free(pub.obj);
      pub.obj = nullptr;
      ERR_clear_error();
    }
  }
  return signature_from_ecdsa(key, pub, &pub_data, sig, digest);
}

// --- public key --------------------------------------------------------------------------

public_key::public_key() = default;
public_key::public_key(const public_key& o) = default;
public_key::public_key(public_key&& o) = default;
public_key& public_key::operator=(const public_key& o) = default;
public_key& public_key::operator=(public_key&& o) = default;
public_key::~public_key() = default;

public_key::public_key(const public_key_data& dat) {
  if (dat[0] == 0) return;
  my->_key = decode_point(dat.data, 33);
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "error decoding public key", ("s", openssl_error_text()));
}

public_key::public_key(const public_key_point_data& dat) {
  if (dat[0] == 0) return;
  my->_key = decode_point(dat.data, 65);
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "error decoding public key", ("s", openssl_error_text()));
}

public_key::public_key(const compact_signature& c, const vorn::sha256& digest, bool) {
  int h = c[0];
  if (h < 27 || h > 34)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");

  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(&c[1], 32, nullptr);
  BIGNUM* s = BN_bin2bn(&c[33], 32, nullptr);
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig, r, s)) {
    BN_free(r);
    BN_free(s);
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  }

  my->_key = new_p256_key();
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  vorn::ssl_bignum order;
  vorn::ssl_bignum half;
  EC_GROUP_get_order(EC_KEY_get0_group(my->_key), order, nullptr);
  BN_rshift1(half, order);
  if (BN_cmp(s, half) > 0)
    VORN_THROW_EXCEPTION(vorn::exception, "invalid high s-value encountered in r1 signature");

  if (h >= 31) {
    EC_KEY_set_conv_form(my->_key, POINT_CONVERSION_COMPRESSED);
    h -= 4;
  }
  const int recid = h - 27;
  if (ECDSA_SIG_recover_key_GFp(my->_key, sig, reinterpret_cast<const unsigned char*>(digest.data()),
                                32, recid, 0) != 1)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
}

bool public_key::valid() const { return my->_key != nullptr; }

public_key_data public_key::serialize() const {
  public_key_data out;
  encode_point(my->_key, POINT_CONVERSION_COMPRESSED, out);
  return out;
}

public_key_point_data public_key::serialize_ecc_point() const {
  public_key_point_data out;
  encode_point(my->_key, POINT_CONVERSION_UNCOMPRESSED, out);
  return out;
}

std::string public_key::to_base58() const {
  return vorn::crypto::detail::checksummed_key_text(serialize());
}

public_key public_key::from_base58(const std::string& b58) {
  vorn::array<char, 37> data;
  size_t s = vorn::from_base58(b58, data.data, sizeof(data));
  VORN_ASSERT(s == sizeof(data));

  public_key_data key;
  std::memcpy(key.data, data.data, sizeof(key));
  vorn::sha256 digest = vorn::sha256::hash(key.data, sizeof(key));
  uint32_t check;
  std::memcpy(&check, digest.data(), sizeof(check));
  VORN_ASSERT(memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0);
  return public_key(key);
}

bool public_key::verify(const vorn::sha256& digest, const der_signature& sig) {
  return verify_der(my->_key, digest, sig);
}

public_key public_key::add(const vorn::sha256& digest) const {
  try {
    if (!my->_key) VORN_THROW_EXCEPTION(vorn::exception, "cannot offset an empty public key");
    const EC_GROUP* group = p256_group();
    vorn::bn_ctx ctx(BN_CTX_new());
    vorn::ssl_bignum n;
    EC_GROUP_get_order(group, n, ctx);
    if (vorn::bigint(digest.data(), digest.data_size()) > vorn::bigint(static_cast<const BIGNUM*>(n)))
      VORN_THROW_EXCEPTION(vorn::exception, "digest > group order");

    public_key T = private_key::regenerate(digest).get_public_key();
    vorn::ec_point S(EC_POINT_new(group));
    EC_POINT_add(group, S, EC_KEY_get0_public_key(T.my->_key), EC_KEY_get0_public_key(my->_key), ctx);
    if (EC_POINT_is_at_infinity(group, S))
      VORN_THROW_EXCEPTION(vorn::exception, "point at  infinity");
    return detail::public_key_impl::with_point(S);
  }
  VORN_CAPTURE_LOG_AND_RETHROW(debug, "digest: ${digest}", (digest))
}

public_key public_key::mult(const vorn::sha256& digest) {
  if (!my->_key) VORN_THROW_EXCEPTION(vorn::exception, "cannot offset an empty public key");
  const EC_POINT* P = EC_KEY_get0_public_key(my->_key);
  const EC_GROUP* group = p256_group();
  vorn::ssl_bignum z;
  vorn::ssl_bignum one;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(digest.data()), 32, z);
  BN_one(one);
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ec_point S(EC_POINT_new(group));
  EC_POINT_mul(group, S, z, P, one, ctx);
  return detail::public_key_impl::with_point(S);
}

public_key detail::public_key_impl::with_point(const EC_POINT* point) {
  public_key out;
  out.my->_key = new_p256_key();
  if (!out.my->_key) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  EC_KEY_set_public_key(out.my->_key, point);
  return out;
}

// --- private key -------------------------------------------------------------------------

int EC_KEY_regenerate_key(EC_KEY* key, const BIGNUM* priv) {
  if (!key) return 0;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ec_point point(EC_POINT_new(group));
  if (!ctx || !point) return 0;
  if (!EC_POINT_mul(group, point, priv, nullptr, nullptr, ctx)) return 0;
  EC_KEY_set_private_key(key, priv);
  EC_KEY_set_public_key(key, point);
  return 1;
}

private_key::private_key() = default;
private_key::private_key(const private_key& o) = default;
private_key::private_key(private_key&& o) = default;
private_key& private_key::operator=(const private_key& o) = default;
private_key& private_key::operator=(private_key&& o) = default;
private_key::~private_key() = default;

private_key private_key::generate() {
  private_key self;
  self.my->_key = new_p256_key();
  if (!self.my->_key) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  if (!EC_KEY_generate_key(self.my->_key))
    VORN_THROW_EXCEPTION(vorn::exception, "ecc key generation error");
  return self;
}

private_key private_key::regenerate(const vorn::sha256& secret) {
  private_key self;
  self.my->_key = new_p256_key();
  if (!self.my->_key) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  vorn::ssl_bignum priv;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()), 32, priv);
  if (!EC_KEY_regenerate_key(self.my->_key, priv))
    VORN_THROW_EXCEPTION(vorn::exception, "unable to regenerate key");
  return self;
}

private_key private_key::generate_from_seed(const vorn::sha256& seed, const vorn::sha256& offset) {
  vorn::ssl_bignum z;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(offset.data()), 32, z);
  const EC_GROUP* group = p256_group();
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum order;
  EC_GROUP_get_order(group, order, ctx);

  vorn::ssl_bignum secexp;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(seed.data()), 32, secexp);
  BN_add(secexp, secexp, z);
  BN_div(nullptr, secexp, secexp, order, ctx);

  vorn::sha256 secret;
  VORN_ASSERT(BN_num_bytes(secexp) <= int64_t(sizeof(secret)));
  secret = to_secret(secexp);
  return regenerate(secret);
}

vorn::sha256 private_key::get_secret() const {
  if (!my->_key) return {};
  const BIGNUM* bn = EC_KEY_get0_private_key(my->_key);
  if (!bn) VORN_THROW_EXCEPTION(vorn::exception, "get private key failed");
  return to_secret(bn);
}

public_key private_key::get_public_key() const {
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "cannot take the public key of an empty private key");
  return detail::public_key_impl::with_point(EC_KEY_get0_public_key(my->_key));
}

der_signature private_key::sign(const vorn::sha256& digest) const {
  unsigned int buf_len = ECDSA_size(my->_key);
  der_signature sig;
  VORN_ASSERT(buf_len == sizeof(sig));
  if (!ECDSA_sign(0, reinterpret_cast<const unsigned char*>(digest.data()), 32,
                  reinterpret_cast<unsigned char*>(sig.data), &buf_len, my->_key))
    VORN_THROW_EXCEPTION(vorn::exception, "signing error");
  return sig;
}

bool private_key::verify(const vorn::sha256& digest, const der_signature& sig) {
  return verify_der(my->_key, digest, sig);
}

compact_signature private_key::sign_compact(const vorn::sha256& digest) const {
  try {
    VORN_ASSERT(my->_key != nullptr);
    vorn::ecdsa_sig sig(ECDSA_do_sign(reinterpret_cast<const unsigned char*>(digest.data()), 32,
                                      my->_key));
    if (static_cast<ECDSA_SIG*>(sig) == nullptr)
      VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");
    // The key's own point stands for its compressed encoding, which only the trial search
    // would need.
    return signature_from_ecdsa(my->_key, EC_KEY_get0_public_key(my->_key), nullptr, sig, digest);
  }
  VORN_CAPTURE_LOG_AND_RETHROW(warn, "sign ${digest}", (digest))
}

// --- shared secret -----------------------------------------------------------------------

void* ecies_key_derivation(const void* in, size_t inlen, void* out, size_t* outlen) {
  if (*outlen < SHA512_DIGEST_LENGTH) return nullptr;
  *outlen = SHA512_DIGEST_LENGTH;
  return SHA512(static_cast<const unsigned char*>(in), inlen, static_cast<unsigned char*>(out));
}

vorn::sha512 private_key::get_shared_secret(const public_key& other) const {
  VORN_ASSERT(my->_key != nullptr);
  VORN_ASSERT(other.my->_key != nullptr);
  vorn::sha512 result;
  if (ECDH_compute_key(result.data(), result.data_size(), EC_KEY_get0_public_key(other.my->_key),
                       my->_key, ecies_key_derivation) <= 0)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to compute shared secret",
                         ("s", openssl_error_text()));
  return result;
}

}  // namespace vorn::crypto::r1

// --- variant forms -----------------------------------------------------------------------

namespace vorn {

void to_variant(const crypto::r1::private_key& key, variant& v) { v = key.get_secret(); }

void from_variant(const variant& v, crypto::r1::private_key& key) {
  key = crypto::r1::private_key::regenerate(v.as<vorn::sha256>());
}

void to_variant(const crypto::r1::public_key& key, variant& v) { v = key.serialize(); }

void from_variant(const variant& v, crypto::r1::public_key& key) {
  key = crypto::r1::public_key(v.as<crypto::r1::public_key_data>());
}

}  // namespace vorn
