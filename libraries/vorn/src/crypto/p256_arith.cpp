// The P-256 arithmetic behind the R1 keys. OpenSSL's generic calls do the same work more
// slowly: building the group from the curve's name costs as much as a signature, its
// inversion a third of a scalar multiplication, and its square root rebuilds a Montgomery
// context on every call.
#include "p256_arith.hpp"

#include <cstdint>

#include <openssl/obj_mac.h>

#include <vorn/core/limbs.hpp>
#include <vorn/crypto/openssl_handles.hpp>

namespace vorn::crypto::r1::detail {

namespace {

// Thrown by the initialiser of a lazy static that OpenSSL could not build: a static whose
// initialisation exits by an exception is initialised again on the next call, so a failure
// under memory pressure is not kept.
struct not_built {};

/// A 256-bit number on four limbs, the least significant first.
class u256 {
 public:
  /// `b` has at most 256 bits, so the conversion cannot fail.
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
  uint64_t add(const u256& o) { return vorn::limbs::add(w, o.w, w); }
  /// this -= o, modulo 2^256.
  void sub(const u256& o) { vorn::limbs::sub(w, o.w, w); }
  /// this = (carry·2^256 + this) / 2.
  void shr1(uint64_t carry) {
    for (int i = 0; i < 3; ++i) w[i] = (w[i] >> 1) | (w[i + 1] << 63);
    w[3] = (w[3] >> 1) | (carry << 63);
  }

  uint64_t w[4];
};

/// The field of P-256 with what a square root there needs. Since p ≡ 3 (mod 4), the root of
/// a square v is v^((p+1)/4).
class p256_field {
 public:
  /// The field, made once; null when OpenSSL could not make it, and the next call tries
  /// again.
  static const p256_field* get() {
    try {
      static const p256_field field;
      return &field;
    } catch (const not_built&) {
      return nullptr;
    }
  }
  p256_field(const p256_field&) = delete;
  p256_field& operator=(const p256_field&) = delete;
  ~p256_field() { BN_MONT_CTX_free(_mont); }

  bool sqrt(BIGNUM* y, const BIGNUM* v, BN_CTX* ctx) const {
    BN_CTX_start(ctx);
    BIGNUM* t = BN_CTX_get(ctx);
    const bool ok = t && BN_mod_exp_mont(y, v, _root_exponent, _p, ctx, _mont) &&
                    BN_mod_sqr(t, y, _p, ctx) && BN_cmp(t, v) == 0;
    BN_CTX_end(ctx);
    return ok;
  }

  bool set_compressed(const EC_GROUP* group, EC_POINT* R, const BIGNUM* x, int y_bit,
                      BN_CTX* ctx) const {
    BN_CTX_start(ctx);
    BIGNUM* v = BN_CTX_get(ctx);
    BIGNUM* y = BN_CTX_get(ctx);
    // v = x³ + a·x + b
    bool ok = y && BN_mod_sqr(v, x, _p, ctx) && BN_mod_add(v, v, _a, _p, ctx) &&
              BN_mod_mul(v, v, x, _p, ctx) && BN_mod_add(v, v, _b, _p, ctx) && sqrt(y, v, ctx);
    if (ok && BN_is_odd(y) != (y_bit & 1)) ok = !BN_is_zero(y) && BN_usub(y, _p, y);
    ok = ok && EC_POINT_set_affine_coordinates(group, R, x, y, ctx);
    BN_CTX_end(ctx);
    return ok;
  }

 private:
  p256_field() {
    vorn::bn_ctx ctx(BN_CTX_new());
    const EC_GROUP* group = p256_group();
    _mont = BN_MONT_CTX_new();
    if (!ctx || !group || !_mont || !_p || !_a || !_b || !_root_exponent ||
        !EC_GROUP_get_curve(group, _p, _a, _b, ctx) || !BN_copy(_root_exponent, _p) ||
        !BN_add_word(_root_exponent, 1) || !BN_rshift(_root_exponent, _root_exponent, 2) ||
        !BN_MONT_CTX_set(_mont, _p, ctx)) {
      // The destructor does not run for a constructor that throws.
      BN_MONT_CTX_free(_mont);
      throw not_built{};
    }
  }

  vorn::ssl_bignum _p, _a, _b, _root_exponent;
  BN_MONT_CTX* _mont = nullptr;
};

}  // namespace

const EC_GROUP* p256_group() {
  try {
    static const vorn::ec_group group([] {
      EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
      if (!g) throw not_built{};
      return g;
    }());
    return group;
  } catch (const not_built&) {
    return nullptr;
  }
}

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

bool p256_sqrt(BIGNUM* y, const BIGNUM* v, BN_CTX* ctx) {
  const p256_field* field = p256_field::get();
  return field && field->sqrt(y, v, ctx);
}

bool p256_set_compressed(const EC_GROUP* group, EC_POINT* R, const BIGNUM* x, int y_bit,
                         BN_CTX* ctx) {
  const p256_field* field = p256_field::get();
  return field && field->set_compressed(group, R, x, y_bit, ctx);
}

}  // namespace vorn::crypto::r1::detail
