#pragma once
// What reading and writing key files share: the two curves' facts, the refusal, and the
// checks every key passes (secret in [1, n), point on the curve, the pair matching).
#include <cstddef>
#include <string>

#include <openssl/err.h>

#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/openssl_handles.hpp>

// Refuses with `PROBLEM`, saying `WORDS`. OpenSSL's error queue is cleared first, so that
// nothing of the failed call is left for the caller's next one.
#define VORN_KEY_FILE_REFUSE(PROBLEM, WORDS)                   \
  do {                                                         \
    ERR_clear_error();                                         \
    throw ::vorn::crypto::key_files::key_file_exception(       \
        ::vorn::log_message(VORN_LOG_CONTEXT(error), (WORDS)), \
        ::vorn::crypto::key_files::key_file_problem::PROBLEM); \
  } while (0)

namespace vorn::crypto::key_files::detail {

/// The facts of one curve.
struct curve_facts {
  curve which;
  const char* group_name;   // OpenSSL's
  const char* description;  // in messages: "secp256k1", "P-256 (prime256v1)"
  int nid;
};

/// The facts of `which`.
const curve_facts& facts(curve which) noexcept;
/// The curve of OpenSSL's curve `nid`, or null when it is neither of ours.
const curve_facts* curve_of_nid(int nid) noexcept;

/// Throws vorn::exception saying that OpenSSL could not do `what`, for failures that are
/// OpenSSL's own (out of memory), never the input's; the error queue is cleared.
[[noreturn]] void openssl_failed(const char* what);

/// Clears OpenSSL's error queue when it goes out of scope, on every path.
struct error_queue_cleared {
  error_queue_cleared() = default;
  error_queue_cleared(const error_queue_cleared&) = delete;
  error_queue_cleared& operator=(const error_queue_cleared&) = delete;
  ~error_queue_cleared() { ERR_clear_error(); }
};

/// The uncompressed form of the point encoded in the `n` bytes at `bytes` (any form
/// OpenSSL reads: compressed, uncompressed, hybrid), checked to be on `which` and not the
/// point at infinity. Throws key_file_exception invalid_key otherwise.
point_bytes checked_point(curve which, const unsigned char* bytes, size_t n);

/// Throws key_file_exception invalid_key unless `secret`, big-endian, lies in [1, n). The
/// comparison runs in constant time; only its answer is public.
void check_secret(curve which, const vorn::secret<32>& secret);

/// An EC key of `which` with the public point `point` and, when `secret` is not null, that
/// private scalar; OpenSSL keeps the scalar in secure memory, wiped when the key is freed.
/// Nothing is checked here.
vorn::evp_pkey make_key(curve which, const vorn::secret<32>* secret, const point_bytes& point);

/// Throws key_file_exception invalid_key unless `key`'s public point is its secret times
/// the generator.
void check_pair(EVP_PKEY* key);

}  // namespace vorn::crypto::key_files::detail
