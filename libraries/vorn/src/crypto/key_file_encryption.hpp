#pragma once
// Passphrase encryption of key files: encrypted PKCS#8 both ways, and the legacy encryption
// of a PEM block ("Proc-Type: 4,ENCRYPTED"), which is only read.
#include <cstdint>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <vorn/core/secret.hpp>
#include <vorn/crypto/openssl_handles.hpp>

namespace vorn::crypto::key_files::detail {

// What a file written here costs to open: scrypt with N = 2^14, r = 8 and p = 1, the
// interactive cost of RFC 7914 and openssl's own `pkcs8 -scrypt` default, takes 128·r·N =
// 16 MiB and about 40 ms on a current machine. scrypt rather than PBKDF2, because its memory
// makes each guess as costly on a GPU as here; no more than this, because a read, of our
// files and of hostile ones alike, is held to about 0.1 s and 16 MiB.
inline constexpr uint64_t write_scrypt_n = uint64_t(1) << 14;
inline constexpr uint64_t write_scrypt_r = 8;
inline constexpr uint64_t write_scrypt_p = 1;

// What a read accepts, checked before anything is derived: scrypt's N·r (memory, in
// 128-byte blocks) and N·r·p (work) no more than our own write's, which are openssl's, and
// at most 100000 iterations of an iterated derivation (PBKDF2, PKCS#5 v1, PKCS#12): about
// 30 ms with HMAC-SHA-256, and up to 0.1 s with the slowest digest OpenSSL offers for it.
// openssl's own PBKDF2 default, 2048 iterations, lies far below.
inline constexpr uint64_t max_scrypt_blocks = write_scrypt_n * write_scrypt_r;
inline constexpr uint64_t max_scrypt_work = write_scrypt_n * write_scrypt_r * write_scrypt_p;
inline constexpr uint64_t max_iterations = 100000;

/// Throws key_file_exception too_costly when opening `sig` would derive with more than the
/// bounds above, and unsupported_encryption when its scheme, derivation or cipher is none
/// that OpenSSL opens here.
void check_encryption(const X509_SIG* sig);

/// The PrivateKeyInfo that `sig` encrypts under `passphrase`. Throws key_file_exception
/// wrong_passphrase when it does not open.
vorn::pkcs8_priv_key_info decrypt(const X509_SIG* sig, const vorn::secret_buffer& passphrase);

/// `info` encrypted under `passphrase` with AES-256-CBC and scrypt at the write cost above,
/// with a fresh random salt and IV.
vorn::x509_sig encrypt(PKCS8_PRIV_KEY_INFO* info, const vorn::secret_buffer& passphrase);

/// Checks that the legacy PEM encryption `cipher` can be opened here; throws
/// key_file_exception unsupported_encryption otherwise.
void check_legacy_cipher(const EVP_CIPHER_INFO& cipher);

/// Decrypts the `*length` bytes at `data` in place, as `cipher` from a PEM block's header
/// says, with `passphrase`; `*length` becomes the plaintext's. Throws key_file_exception
/// wrong_passphrase when it does not open.
void decrypt_legacy(EVP_CIPHER_INFO& cipher, unsigned char* data, long* length,
                    const vorn::secret_buffer& passphrase);

}  // namespace vorn::crypto::key_files::detail
