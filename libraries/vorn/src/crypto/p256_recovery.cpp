// R1 public-key recovery from a signature, the recovery constructor, and the search for the
// recovery id of a compact signature.
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <vorn/exception.hpp>

#include "p256_arith.hpp"
#include "p256_impl.hpp"

namespace vorn::crypto::r1 {

using detail::new_p256_key;

namespace {

/// A frame of temporaries in a BN_CTX, ended when the scope is left.
class ctx_frame {
 public:
  explicit ctx_frame(BN_CTX* ctx) : _ctx(ctx) { BN_CTX_start(_ctx); }
  ctx_frame(const ctx_frame&) = delete;
  ctx_frame& operator=(const ctx_frame&) = delete;
  ~ctx_frame() { BN_CTX_end(_ctx); }

 private:
  BN_CTX* _ctx;
};

/// ECDSA_SIG_recover_key_GFp past its null check, with the same result codes; may leave
/// reasons in OpenSSL's error queue.
int recover_key(EC_KEY* eckey, const ECDSA_SIG* ecsig, const unsigned char* msg, int msglen,
                int recid, int check) {
  const int j = recid / 2;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(ecsig, &r, &s);
  const EC_GROUP* group = EC_KEY_get0_group(eckey);

  // With s = 0 every recovery id gives -e/r·G, whatever the signer: no key is recovered.
  if (!s || BN_is_zero(s)) return 0;
  vorn::bn_ctx ctx(BN_CTX_new());
  if (!ctx) return -1;
  const ctx_frame frame(ctx);
  BIGNUM* order = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* field = BN_CTX_get(ctx);
  BIGNUM* e = BN_CTX_get(ctx);
  BIGNUM* zero = BN_CTX_get(ctx);
  BIGNUM* rr = BN_CTX_get(ctx);
  BIGNUM* sor = BN_CTX_get(ctx);
  BIGNUM* eor = BN_CTX_get(ctx);
  if (!eor) return -1;
  if (!EC_GROUP_get_order(group, order, ctx)) return -2;
  if (!BN_copy(x, order)) return -1;
  if (!BN_mul_word(x, j)) return -1;
  if (!BN_add(x, x, r)) return -1;
  if (!EC_GROUP_get_curve(group, field, nullptr, nullptr, ctx)) return -2;
  if (BN_cmp(x, field) >= 0) return 0;
  vorn::ec_point R(EC_POINT_new(group));
  if (!R) return -2;
  const bool on_p256 = EC_GROUP_get_curve_name(group) == NID_X9_62_prime256v1;
  if (!(on_p256 ? detail::p256_set_compressed(group, R, x, recid % 2, ctx)
                : EC_POINT_set_compressed_coordinates(group, R, x, recid % 2, ctx)))
    return 0;
  if (check) {
    vorn::ec_point O(EC_POINT_new(group));
    if (!O) return -2;
    if (!EC_POINT_mul(group, O, nullptr, R, order, ctx)) return -2;
    if (!EC_POINT_is_at_infinity(group, O)) return 0;
  }
  vorn::ec_point Q(EC_POINT_new(group));
  if (!Q) return -2;
  const int n = EC_GROUP_get_degree(group);
  if (!BN_bin2bn(msg, msglen, e)) return -1;
  if (8 * msglen > n && !BN_rshift(e, e, 8 - (n & 7))) return -1;
  if (!BN_set_word(zero, 0)) return -1;
  if (!BN_mod_sub(e, zero, e, order, ctx)) return -1;
  // r is below n but for a signature that names a point beyond it; only then is it reduced.
  const bool below_n = !BN_is_negative(r) && BN_cmp(r, order) < 0;
  if ((!below_n && !BN_nnmod(rr, r, order, ctx)) ||
      !detail::inverse_public(rr, below_n ? r : rr, order))
    return -1;
  if (!BN_mod_mul(sor, s, rr, order, ctx)) return -1;
  if (!BN_mod_mul(eor, e, rr, order, ctx)) return -1;
  if (!EC_POINT_mul(group, Q, eor, R, sor, ctx)) return -2;
  // The point at infinity is no key, and would encode as the empty key's zero bytes.
  if (EC_POINT_is_at_infinity(group, Q)) return 0;
  if (!EC_KEY_set_public_key(eckey, Q)) return -2;
  return 1;
}

}  // namespace

int ECDSA_SIG_recover_key_GFp(EC_KEY* eckey, ECDSA_SIG* ecsig, const unsigned char* msg, int msglen,
                              int recid, int check) {
  if (!eckey) VORN_THROW_EXCEPTION(vorn::exception, "null key");
  const int ret = recover_key(eckey, ecsig, msg, msglen, recid, check);
  // Failed steps leave reasons in the queue that belong to no caller.
  if (ret != 1) ERR_clear_error();
  return ret;
}

public_key::public_key(const compact_signature& c, const vorn::sha256& digest, bool) {
  int h = c[0];
  if (h < 27 || h > 34)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");

  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  vorn::ssl_bignum r_owned(BN_bin2bn(&c[1], 32, nullptr));
  vorn::ssl_bignum s_owned(BN_bin2bn(&c[33], 32, nullptr));
  if (!sig || !r_owned || !s_owned || !ECDSA_SIG_set0(sig, r_owned, s_owned))
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  // The signature owns both numbers from here on.
  r_owned.release();
  const BIGNUM* s = s_owned.release();

  my->_key = new_p256_key();
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  vorn::ssl_bignum order;
  vorn::ssl_bignum half;
  if (!order || !half || !EC_GROUP_get_order(EC_KEY_get0_group(my->_key), order, nullptr) ||
      !BN_rshift1(half, order))
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  if (BN_cmp(s, half) > 0)
    VORN_THROW_EXCEPTION(vorn::exception, "invalid high s-value encountered in r1 signature");

  if (h >= 31) {
    EC_KEY_set_conv_form(my->_key, POINT_CONVERSION_COMPRESSED);
    h -= 4;
  }
  const int recid = h - 27;
  if (ECDSA_SIG_recover_key_GFp(
          my->_key, sig, reinterpret_cast<const unsigned char*>(digest.data()), 32, recid, 0) != 1)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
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
  const ctx_frame frame(ctx);
  BIGNUM* e = BN_CTX_get(ctx);
  BIGNUM* sinv = BN_CTX_get(ctx);
  BIGNUM* u1 = BN_CTX_get(ctx);
  BIGNUM* u2 = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  vorn::ec_point R(EC_POINT_new(group));
  int recid = -1;
  if (y && R && BN_bin2bn(reinterpret_cast<const unsigned char*>(digest.data()), 32, e) &&
      detail::inverse_public(sinv, s, n) && BN_mod_mul(u1, e, sinv, n, ctx) &&
      BN_mod_mul(u2, r, sinv, n, ctx) && EC_POINT_mul(group, R, u1, pub, u2, ctx) &&
      !EC_POINT_is_at_infinity(group, R) && EC_POINT_get_affine_coordinates(group, R, x, y, ctx)) {
    const int parity = BN_is_odd(y) ? 1 : 0;
    if (BN_cmp(x, r) == 0) {
      recid = parity;
    } else if (BN_sub(x, x, n) && BN_cmp(x, r) == 0) {
      recid = 2 + parity;
    }
  }
  ERR_clear_error();
  return recid;
}

/// The first recovery id whose recovered key serializes as `pub_data`, by trial; -1 when
/// none does. Throws vorn::exception "Unable to sign" when OpenSSL cannot make or encode a
/// candidate, which would otherwise pass over an id. A recovery that fails (an r without an
/// inverse among them) only rules its id out.
int recovery_id_by_trial(ECDSA_SIG* sig, const vorn::sha256& digest,
                         const public_key_data& pub_data) {
  for (int i = 0; i < 4; ++i) {
    vorn::ec_key k(new_p256_key());
    if (!k) VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");
    if (ECDSA_SIG_recover_key_GFp(k, sig, reinterpret_cast<const unsigned char*>(digest.data()), 32,
                                  i, 1) != 1)
      continue;
    public_key_data encoded;
    if (!detail::encode_point(k, POINT_CONVERSION_COMPRESSED, encoded))
      VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");
    if (encoded == pub_data) return i;
  }
  return -1;
}

}  // namespace

// Ranges outside 0 < r, s < n, other curves and undecodable keys go through the trial search,
// which decides those cases.
compact_signature detail::signature_from_ecdsa(const EC_KEY* key, const EC_POINT* pub,
                                               const public_key_data* pub_data,
                                               vorn::ecdsa_sig& sig, const vorn::sha256& digest) {
  const BIGNUM* sig_r = nullptr;
  const BIGNUM* sig_s = nullptr;
  ECDSA_SIG_get0(sig, &sig_r, &sig_s);
  vorn::ssl_bignum r;
  vorn::ssl_bignum s;
  if (!r || !s || !BN_copy(r, sig_r) || !BN_copy(s, sig_s))
    VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");

  const EC_GROUP* group = EC_KEY_get0_group(key);
  vorn::ssl_bignum n;
  vorn::ssl_bignum half;
  if (!n || !half || !EC_GROUP_get_order(group, n, nullptr) || !BN_rshift1(half, n) ||
      (BN_cmp(s, half) > 0 && !BN_sub(s, n, s)))
    VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");

  compact_signature result;
  const int bits_r = BN_num_bits(r);
  const int bits_s = BN_num_bits(s);
  if (bits_r > 256 || bits_s > 256) VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");

  // Cannot fail with two numbers; the signature owns them from here on.
  BIGNUM* r_raw = r.release();
  BIGNUM* s_raw = s.release();
  ECDSA_SIG_set0(sig, r_raw, s_raw);

  const bool plain = pub && EC_GROUP_get_curve_name(group) == NID_X9_62_prime256v1 &&
                     !BN_is_zero(r_raw) && !BN_is_negative(r_raw) && BN_cmp(r_raw, n) < 0 &&
                     !BN_is_zero(s_raw) && !BN_is_negative(s_raw) && BN_cmp(s_raw, n) < 0;
  int recid = -1;
  if (plain) {
    recid = recovery_id_of(group, n, r_raw, s_raw, digest, pub);
  } else if (pub_data) {
    recid = recovery_id_by_trial(sig, digest, *pub_data);
  } else {
    public_key_data encoded;
    if (pub && !EC_POINT_point2oct(group, pub, POINT_CONVERSION_COMPRESSED,
                                   reinterpret_cast<unsigned char*>(encoded.data), encoded.size(),
                                   nullptr))
      VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");
    recid = recovery_id_by_trial(sig, digest, encoded);
  }
  if (recid == -1) VORN_THROW_EXCEPTION(vorn::exception, "unable to construct recoverable key");

  result[0] = static_cast<unsigned char>(recid + 27 + 4);
  // Cannot fail: both numbers fit their 32 bytes, as checked.
  BN_bn2bin(r_raw, &result[33 - (bits_r + 7) / 8]);
  BN_bn2bin(s_raw, &result[65 - (bits_s + 7) / 8]);
  return result;
}

compact_signature signature_from_ecdsa(const EC_KEY* key, const public_key_data& pub_data,
                                       vorn::ecdsa_sig& sig, const vorn::sha256& digest) {
  const ECDSA_SIG* signature = sig;
  VORN_ASSERT(key != nullptr, "no key to take the group from");
  VORN_ASSERT(signature != nullptr, "no signature to convert");
  // A key that does not decode leaves the search to trial, which decides that case.
  const EC_GROUP* group = EC_KEY_get0_group(key);
  const bool compressed = pub_data[0] == 0x02 || pub_data[0] == 0x03;
  vorn::ec_point pub(compressed ? EC_POINT_new(group) : nullptr);
  const bool decoded =
      pub && EC_POINT_oct2point(group, pub, reinterpret_cast<const unsigned char*>(pub_data.data),
                                pub_data.size(), nullptr);
  if (compressed && !decoded) ERR_clear_error();
  return detail::signature_from_ecdsa(key, decoded ? static_cast<const EC_POINT*>(pub) : nullptr,
                                      &pub_data, sig, digest);
}

}  // namespace vorn::crypto::r1
