// The checks every key read or written passes, and the facts of the two curves.
#include "key_file_checks.hpp"

#include <bit>
#include <cstring>

#include <openssl/core_names.h>
#include <openssl/obj_mac.h>

#include <vorn/core/ctime.hpp>
#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/limbs.hpp>

namespace vorn::crypto::key_files {

namespace {

// These two rows are the only source of curve names and nids here, so `facts` and `curve_of_nid`
// cannot disagree. A `group_name` must fit, with its terminating null, the 16-byte buffer in
// `make_key`; "prime256v1" takes 11.
constexpr detail::curve_facts k1_facts{curve::k1, "secp256k1", "secp256k1", NID_secp256k1};
constexpr detail::curve_facts r1_facts{curve::r1, "prime256v1", "P-256 (prime256v1)",
                                       NID_X9_62_prime256v1};

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new problem without a name; "unknown" is returned only for a value that no case lists.
const char* problem_name(key_file_problem problem) noexcept {
  switch (problem) {
    case key_file_problem::not_a_key_file:
      return "not_a_key_file";
    case key_file_problem::not_an_ec_key:
      return "not_an_ec_key";
    case key_file_problem::other_curve:
      return "other_curve";
    case key_file_problem::needs_passphrase:
      return "needs_passphrase";
    case key_file_problem::wrong_passphrase:
      return "wrong_passphrase";
    case key_file_problem::unsupported_encryption:
      return "unsupported_encryption";
    case key_file_problem::too_costly:
      return "too_costly";
    case key_file_problem::invalid_key:
      return "invalid_key";
    case key_file_problem::too_large:
      return "too_large";
  }
  return "unknown";
}

const char* openssl_group_name(curve which) noexcept { return detail::facts(which).group_name; }

namespace detail {

// Every value other than `k1` gets the r1 facts, so a third curve would need its own branch here
// and in `check_secret`.
const curve_facts& facts(curve which) noexcept { return which == curve::k1 ? k1_facts : r1_facts; }

const curve_facts* curve_of_nid(int nid) noexcept {
  if (nid == k1_facts.nid) return &k1_facts;
  if (nid == r1_facts.nid) return &r1_facts;
  return nullptr;
}

void openssl_failed(const char* what) {
  ERR_clear_error();
  VORN_THROW_EXCEPTION(vorn::exception, std::string("OpenSSL could not ") + what);
}

point_bytes checked_point(curve which, const unsigned char* bytes, size_t n) {
  const curve_facts& c = facts(which);
  vorn::ec_group group(EC_GROUP_new_by_curve_name(c.nid));
  if (!group) openssl_failed("make the curve group");
  vorn::ec_point point(EC_POINT_new(group));
  if (!point) openssl_failed("make a point");
  // Decoding fails for a malformed encoding and for coordinates that do not satisfy the curve
  // equation, so this one call covers both.
  if (EC_POINT_oct2point(group, point, bytes, n, nullptr) != 1)
    VORN_KEY_FILE_REFUSE(invalid_key,
                         std::string("the public point is not a point of ") + c.description);
  // The single byte 0x00 is a valid encoding of infinity and decodes without error, so it has to
  // be refused separately.
  if (EC_POINT_is_at_infinity(group, point))
    VORN_KEY_FILE_REFUSE(invalid_key, "the public point is the point at infinity");
  point_bytes out;
  // The call returns the number of bytes written, or 0 on failure; the uncompressed form is a tag
  // byte and two 32-byte coordinates, 65 in all.
  if (EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, out.data, out.size(),
                         nullptr) != out.size())
    openssl_failed("encode a point");
  return out;
}

void check_secret(curve which, const vorn::secret<32>& secret) {
  if (secret.is_zero()) VORN_KEY_FILE_REFUSE(invalid_key, "the secret is zero");
  const limbs::u256& order = which == curve::k1 ? curves::secp256k1::order : curves::p256::order;
  limbs::u256 x, difference;
  limbs::load_be(secret.data(), x.data());
  // The result used is the borrow, not the difference: a secret of n - 1 borrows and passes, while
  // n itself gives difference 0 with no borrow and is refused.
  const uint64_t below = limbs::sub(x.data(), order.data(), difference.data());
  // The order is public, so the difference would reveal the secret as surely as `x` does; both are
  // wiped before the branch that may throw.
  vorn::secure_clear(x);
  vorn::secure_clear(difference);
  if (vorn::ctime::declassify(below) == 0)
    VORN_KEY_FILE_REFUSE(invalid_key, std::string("the secret is not below the group order of ") +
                                          facts(which).description);
}

vorn::evp_pkey make_key(curve which, const vorn::secret<32>* secret, const point_bytes& point) {
  // OpenSSL reads a big number parameter in the machine's byte order.
  vorn::secret<32> native;
  if (secret) {
    native = *secret;
    // Sixteen swaps reverse all 32 bytes: 0 with 31, 1 with 30, up to 15 with 16.
    if constexpr (std::endian::native == std::endian::little)
      for (size_t i = 0; i < 16; ++i) std::swap(native.data()[i], native.data()[31 - i]);
  }
  char group_name[16];
  std::strcpy(group_name, facts(which).group_name);
  unsigned char pub[65];
  std::memcpy(pub, point.data, sizeof pub);
  // The parameters point into the local buffers, which must outlive the `EVP_PKEY_fromdata` call.
  // Without a secret the third entry is already the end marker, so OpenSSL never reads the fourth.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group_name, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof pub),
      secret ? OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, native.data(), native.size())
             : OSSL_PARAM_construct_end(),
      OSSL_PARAM_construct_end(),
  };
  vorn::evp_pkey_ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) != 1)
    openssl_failed("make the key");
  return vorn::evp_pkey(key);
}

// `make_key` joins a secret and a point without comparing them, so a mismatched pair is found only
// here; `key` must hold both halves.
void check_pair(EVP_PKEY* key) {
  vorn::evp_pkey_ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx) openssl_failed("check the key");
  if (EVP_PKEY_pairwise_check(ctx) != 1)
    VORN_KEY_FILE_REFUSE(invalid_key, "the public point does not match the secret");
}

}  // namespace detail
}  // namespace vorn::crypto::key_files
