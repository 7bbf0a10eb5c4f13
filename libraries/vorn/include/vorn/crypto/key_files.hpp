#pragma once
// Key files of both curves, through OpenSSL's encoders and decoders: private keys as PKCS#8
// (plain, or encrypted with a passphrase) or SEC1 "EC PRIVATE KEY", and public keys as
// SubjectPublicKeyInfo, each in PEM or DER.
//
// Reading tells PEM from DER and a private key from a public one by itself, skips the
// "EC PARAMETERS" block that `openssl ecparam -genkey` writes before the key, takes named or
// explicit parameters of secp256k1 and P-256, and opens encrypted PKCS#8 and legacy encrypted
// SEC1 PEM with a passphrase. Every key read or written is checked: the secret lies in
// [1, n), the point is on the curve, and a file that holds both holds a matching pair.
//
// Failures throw key_file_exception, whose problem() says what was wrong in a way a program
// can act on and whose message says it in words; neither ever holds a byte of the file, of
// the key or of the passphrase. OpenSSL never prompts on a terminal. Every call is safe from
// several threads at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/exception.hpp>

namespace vorn::crypto::key_files {

/// secp256k1 (K1) or NIST P-256 (R1, OpenSSL's "prime256v1").
enum class curve {
  k1,  ///< secp256k1
  r1,  ///< NIST P-256, secp256r1
};
/// PEM text or DER bytes.
enum class encoding {
  pem,  ///< base64 text between "-----BEGIN ...-----" and "-----END ...-----" lines
  der,  ///< the binary ASN.1
};
/// PKCS#8 PrivateKeyInfo, or SEC1 ECPrivateKey ("EC PRIVATE KEY").
enum class private_format {
  pkcs8,  ///< PrivateKeyInfo ("PRIVATE KEY"), or EncryptedPrivateKeyInfo when encrypted
  sec1,   ///< ECPrivateKey ("EC PRIVATE KEY")
};

/// An uncompressed public point: 0x04, X, Y, big-endian.
using point_bytes = vorn::array<unsigned char, 65>;

/// The largest file read: 64 KiB. A key file is well under 1 KiB.
inline constexpr size_t max_file_size = 64 * 1024;

/// What was wrong with a key file (or with a key handed over to be written).
enum class key_file_problem {
  not_a_key_file,          ///< neither PEM nor DER of a key; a PEM block of another kind is named
  not_an_ec_key,           ///< a key of another algorithm (named: RSA, ED25519, ...)
  other_curve,             ///< an EC key of a curve other than secp256k1 and P-256 (named)
  needs_passphrase,        ///< encrypted, and no passphrase (or an empty one) was given
  wrong_passphrase,        ///< encrypted, and the passphrase does not open it
  unsupported_encryption,  ///< encrypted with a scheme or cipher not read here; or SEC1
                           ///< asked to be written encrypted
  too_costly,              ///< encrypted with a key derivation that asks for more work or
                           ///< memory than a read allows
  invalid_key,  ///< a secret that is 0 or not below n, a point off the curve, a mismatched pair
  too_large,    ///< more than max_file_size bytes
};

/// The problem's enumerator as text ("not_a_key_file", "wrong_passphrase", ...), for
/// programs that report it by name. Never throws.
const char* problem_name(key_file_problem problem) noexcept;

/// A key file that cannot be read or a key that cannot be written, with what was wrong:
/// code 4000000, name "key_file_exception", description "Invalid key file". Its first log
/// message says in words what the file holds or what is wrong with the key.
class key_file_exception : public vorn::exception {
 public:
  /// The code of every key_file_exception.
  static constexpr int64_t code_value = 4000000;

  /// An exception with `message` as its first log message, for `problem`.
  key_file_exception(vorn::log_message&& message, key_file_problem problem)
      : vorn::exception(std::move(message), code_value, "key_file_exception", "Invalid key file"),
        problem_(problem) {}
  /// A copy with the same messages and problem.
  key_file_exception(const key_file_exception& o) = default;
  ~key_file_exception() override = default;

  /// What was wrong.
  key_file_problem problem() const noexcept { return problem_; }

  /// Throws a copy as key_file_exception when `code()` is 4000000; otherwise defers to
  /// vorn::exception::dynamic_rethrow_exception(). Never returns.
  [[noreturn]] void dynamic_rethrow_exception() const override {
    if (code() == code_value) throw key_file_exception(*this);
    vorn::exception::dynamic_rethrow_exception();
  }
  /// A heap copy of this object, as key_file_exception, in a single allocation.
  std::shared_ptr<vorn::exception> dynamic_copy_exception() const override {
    return std::make_shared<key_file_exception>(*this);
  }

 private:
  key_file_problem problem_;
};

/// A key read from a file, checked.
struct key {
  curve which = curve::k1;           ///< the key's curve
  encoding read_as = encoding::pem;  ///< how the file was laid out
  bool has_private = false;          ///< a private key (the file held the secret)
  bool encrypted = false;            ///< the file was encrypted and opened with a passphrase
  vorn::secret<32> secret;           ///< big-endian; all zero unless has_private
  point_bytes point;  ///< the public point, as the file gives it or computed from the secret
};

/// Gives the passphrase of an encrypted file. Called at most once per read, and only when
/// the file is encrypted; never from inside an OpenSSL call, so an exception it throws
/// leaves read() unchanged.
using passphrase_source = std::function<vorn::secret_buffer()>;

/// OpenSSL's name of the curve's group: "secp256k1" or "prime256v1". Never throws.
const char* openssl_group_name(curve which) noexcept;

/// How `file` is laid out: pem when it holds a line that begins "-----BEGIN ", der
/// otherwise. Looks at nothing else and never throws; read() says whether it is a key.
encoding detect_encoding(std::span<const unsigned char> file) noexcept;

/// True when `file` holds an encrypted private key (encrypted PKCS#8 in PEM or DER, or a
/// PEM block with "Proc-Type: 4,ENCRYPTED"), so that reading it will ask for a passphrase;
/// false for anything else, whether or not it is a key. Decrypts nothing. Throws
/// key_file_exception too_large for a file over max_file_size.
bool is_encrypted(std::span<const unsigned char> file);

/// The key that `file` holds, PEM or DER, private or public, of either curve, checked.
/// `passphrase` is asked once when the file is encrypted. Throws key_file_exception (see
/// key_file_problem) for anything else; whatever `passphrase` throws passes through
/// unchanged. Throws vorn::exception when OpenSSL fails on its own (out of memory).
key read(std::span<const unsigned char> file, const passphrase_source& passphrase = {});

/// The private key `secret` of `which`, whose public point is `point`, as a file in
/// `format` and `as`. With a non-empty `passphrase`, encrypted PKCS#8: AES-256-CBC under a
/// key derived with scrypt (N = 2^14, r = 8, p = 1: 16 MiB and about 40 ms), which openssl
/// reads. The result is secret. Throws key_file_exception invalid_key for a secret outside
/// [1, n), a point off the curve or a pair that does not match, needs_passphrase for an empty
/// passphrase, and unsupported_encryption for SEC1 with a passphrase (only PKCS#8 is written
/// encrypted). Throws vorn::exception when OpenSSL fails on its own.
vorn::secret_buffer write_private(curve which, const vorn::secret<32>& secret,
                                  const point_bytes& point, encoding as,
                                  private_format format = private_format::pkcs8,
                                  const vorn::secret_buffer* passphrase = nullptr);

/// The public point `point` of `which` as SubjectPublicKeyInfo in `as` (DER bytes or PEM
/// text). Throws key_file_exception invalid_key for a point off the curve or not in the
/// uncompressed form, and vorn::exception when OpenSSL fails on its own.
std::string write_public(curve which, const point_bytes& point, encoding as);

}  // namespace vorn::crypto::key_files
