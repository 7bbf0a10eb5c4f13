#include "signatures.hpp"

#include <cstring>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <vorn/crypto/openssl_handles.hpp>

#include "errors.hpp"
#include "readers.hpp"

namespace vorn_cli {

namespace {

[[noreturn]] void openssl_failed(const char* what) {
  ERR_clear_error();
  throw std::runtime_error(std::string("OpenSSL could not ") + what);
}

// The DER encoding of `sig`, written into a string of the length OpenSSL asks for.
std::string encoded(const ECDSA_SIG* sig) {
  const int length = i2d_ECDSA_SIG(sig, nullptr);
  if (length <= 0) openssl_failed("encode the signature");
  std::string der(size_t(length), '\0');
  auto* p = reinterpret_cast<unsigned char*>(der.data());
  if (i2d_ECDSA_SIG(sig, &p) != length) openssl_failed("encode the signature");
  return der;
}

// The signature of strict DER `der`, or null when it is not one: trailing bytes and
// encodings that differ from the canonical one are refused.
ECDSA_SIG* parse_der(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  vorn::ecdsa_sig sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
  const bool whole =
      sig.obj && p == reinterpret_cast<const unsigned char*>(der.data()) + der.size();
  ERR_clear_error();
  if (!whole || encoded(sig) != der) return nullptr;
  return sig.release();
}

}  // namespace

signature_bytes read_signature(const std::string& input, std::string_view content, bool from_file) {
  std::string bytes;
  if (from_file) {
    const std::string_view text = trimmed(content);
    // A binary signature never reads as hex: its first byte is 0x30 and its third 0x02 (DER),
    // or its first is 27 to 34 (compact), and neither 0x02 nor 27 to 34 is a hex digit.
    bytes = is_hex_text(text) ? parse_hex(input, std::string(text)) : std::string(content);
  } else {
    bytes = parse_hex(input, std::string(content));
  }
  if (bytes.empty()) throw input_error(input, "the signature is empty");
  return {static_cast<unsigned char>(bytes[0]) == 0x30, std::move(bytes)};
}

vorn::ecc::compact_signature parse_compact(const std::string& input, const std::string& bytes) {
  if (bytes.size() != 65)
    throw input_error(input, "a compact signature is 65 bytes (130 hex digits), got " +
                                 std::to_string(bytes.size()) + " bytes");
  const auto header = static_cast<unsigned char>(bytes[0]);
  if (header < 27 || header > 34)
    throw input_error(input, "header byte " + std::to_string(header) +
                                 " is not that of a compact signature (27 to 34)");
  vorn::ecc::compact_signature c;
  std::memcpy(c.data, bytes.data(), 65);
  return c;
}

bool is_strict_der(std::string_view der) { return vorn::ecdsa_sig(parse_der(der)).obj != nullptr; }

std::string der_signature(const unsigned char* r, const unsigned char* s) {
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  vorn::ssl_bignum br(BN_bin2bn(r, 32, nullptr)), bs(BN_bin2bn(s, 32, nullptr));
  if (!sig.obj || !br.obj || !bs.obj || ECDSA_SIG_set0(sig, br, bs) != 1)
    openssl_failed("encode the signature");
  // The signature owns both numbers now.
  br.release();
  bs.release();
  return encoded(sig);
}

std::string low_s(const std::string& der, const unsigned char* order) {
  vorn::ecdsa_sig sig(parse_der(der));
  if (!sig.obj) openssl_failed("read its own signature");
  const BIGNUM *r = nullptr, *s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  vorn::ssl_bignum n(BN_bin2bn(order, 32, nullptr)), half;
  if (!n.obj || !half.obj || !BN_rshift1(half, n)) openssl_failed("compute n / 2");
  // s above n is no signature of the curve: there is nothing to normalize.
  if (BN_cmp(s, half) <= 0 || BN_cmp(s, n) >= 0) return der;
  vorn::ssl_bignum low, r_copy(BN_dup(r));
  if (!low.obj || !r_copy.obj || !BN_sub(low, n, s) || ECDSA_SIG_set0(sig, r_copy, low) != 1)
    openssl_failed("compute n - s");
  r_copy.release();
  low.release();
  return encoded(sig);
}

bool verify_der(const char* group, const vorn::array<unsigned char, 65>& point,
                const vorn::sha256& digest, const std::string& der) {
  vorn::ossl_param_bld bld(OSSL_PARAM_BLD_new());
  if (!bld.obj || !OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, group, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data,
                                        sizeof point.data))
    openssl_failed("hold the key");
  vorn::ossl_params params(OSSL_PARAM_BLD_to_param(bld));
  vorn::evp_pkey_ctx make(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* made = nullptr;
  if (!params.obj || !make.obj || EVP_PKEY_fromdata_init(make) != 1 ||
      EVP_PKEY_fromdata(make, &made, EVP_PKEY_PUBLIC_KEY, params) != 1)
    openssl_failed("hold the key");
  vorn::evp_pkey key(made);
  vorn::evp_pkey_ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx.obj || EVP_PKEY_verify_init(ctx) != 1) openssl_failed("set up the verification");
  const int result =
      EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                      reinterpret_cast<const unsigned char*>(digest.data()), digest.data_size());
  ERR_clear_error();
  return result == 1;
}

}  // namespace vorn_cli
