#include <vorn/core/hash.hpp>

#include <cstring>
#include <ostream>

#include <openssl/evp.h>

#include <vorn/core/exception_base.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/core/variant.hpp>

namespace vorn {
namespace detail {
namespace {

[[noreturn]] void openssl_failed(const char* what) {
  throw exception(log_message(VORN_LOG_CONTEXT(error), "OpenSSL failed to ${what}",
                              mutable_variant_object()("what", what)));
}

// Fetched once: an implicit fetch on every call would cost more than hashing 1 KiB.
const EVP_MD* digest(const char* algorithm) {
  // The first call fetches all three, whichever was asked for, and the handles are kept for the
  // life of the program. A fetch that fails leaves null and is not tried again; it matters only to
  // callers that ask for that algorithm.
  static EVP_MD* const sha256_md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  static EVP_MD* const sha512_md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  static EVP_MD* const ripemd160_md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
  const EVP_MD* md = nullptr;
  if (std::strcmp(algorithm, "SHA256") == 0)
    md = sha256_md;
  else if (std::strcmp(algorithm, "SHA512") == 0)
    md = sha512_md;
  else if (std::strcmp(algorithm, "RIPEMD160") == 0)
    md = ripemd160_md;
  // Null means either a failed fetch or a name that matches none of the three. The match is exact,
  // so "sha256" is refused.
  if (!md) openssl_failed("fetch the digest");
  return md;
}

}  // namespace

// The digest is fetched before the context is made, and the context freed if starting it
// fails: a constructor that throws runs no destructor.
evp_encoder::evp_encoder(const char* algorithm) : _ctx(nullptr), _md(digest(algorithm)) {
  _ctx = EVP_MD_CTX_new();
  if (!_ctx) openssl_failed("allocate a digest context");
  try {
    reset();
  } catch (...) {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_ctx));
    throw;
  }
}

evp_encoder::~evp_encoder() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_ctx)); }

// Needed before writing again after finish, since OpenSSL takes no more data into a finished
// context until it is started anew.
void evp_encoder::reset() {
  if (EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_ctx), static_cast<const EVP_MD*>(_md), nullptr) !=
      1)
    openssl_failed("start a digest");
}

void evp_encoder::write(const char* data, uint32_t length) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_ctx), data, length) != 1)
    openssl_failed("update a digest");
}

// Writes the full digest, so `out` must have room for it: 32 bytes for SHA-256, 64 for SHA-512, 20
// for RIPEMD-160. No length is reported back.
void evp_encoder::finish(char* out) {
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_ctx), reinterpret_cast<unsigned char*>(out),
                         nullptr) != 1)
    openssl_failed("finish a digest");
}

void evp_hash(const char* algorithm, const char* data, size_t length, char* out) {
  if (EVP_Digest(data, length, reinterpret_cast<unsigned char*>(out), nullptr, digest(algorithm),
                 nullptr) != 1)
    openssl_failed("compute a digest");
}

bool equal_bytes(const void* a, const void* b, size_t n) {
  // The result decides branches (the key code's empty-key checks) and is public from here.
  return equal_in_constant_time(a, b, n);
}

}  // namespace detail

// Digest texts may be secrets (a K1 private key's text is its sha256's), so a wrong text is
// reported by its length, and from_hex names only the position of a bad digit.
template <typename Digest>
static void digest_from_hex(const std::string& text, Digest& h, const char* type) {
  // Two digits for each byte, so a sha256 needs exactly 64 characters and a sha512 needs 128.
  if (text.size() != 2 * h.data_size()) {
    throw exception(log_message(
        VORN_LOG_CONTEXT(error), "${type} text must be ${n} hex digits, got ${length} characters",
        mutable_variant_object()("type", type)("n", 2 * h.data_size())("length", text.size())));
  }
  Digest decoded;  // `h` is left as it was when the text is refused
  from_hex(text, decoded.data(), decoded.data_size());
  h = decoded;
  // The decoded bytes may be the secret itself, so the local copy is cleared once `h` holds them.
  secure_clear(decoded);
}

sha256::sha256(const std::string& hex) { digest_from_hex(hex, *this, "sha256"); }

// Hashes the bytes it is given, whereas the string constructor above parses a finished digest. For
// the same 64 hex digits, that one yields the digest they spell and this one yields the hash of
// the 64 characters.
sha256::sha256(const char* d, size_t length) { detail::evp_hash("SHA256", d, length, data()); }

std::string sha256::str() const { return to_hex(data(), data_size()); }

sha256 sha256::hash(const char* d, uint32_t length) {
  sha256 h;
  detail::evp_hash("SHA256", d, length, h.data());
  return h;
}
sha256 sha256::hash(const std::string& s) {
  return hash(s.data(), static_cast<uint32_t>(s.size()));
}

// Finishes the encoder without restarting it, so call reset before using it for another message.
sha256 sha256::encoder::result() {
  sha256 h;
  _e.finish(h.data());
  return h;
}

std::string sha512::str() const { return to_hex(data(), data_size()); }

sha512 sha512::hash(const char* d, uint32_t length) {
  sha512 h;
  detail::evp_hash("SHA512", d, length, h.data());
  return h;
}
sha512 sha512::hash(const std::string& s) {
  return hash(s.data(), static_cast<uint32_t>(s.size()));
}

std::string ripemd160::str() const { return to_hex(data(), data_size()); }

ripemd160 ripemd160::hash(const char* d, uint32_t length) {
  ripemd160 h;
  detail::evp_hash("RIPEMD160", d, length, h.data());
  return h;
}
// Hashes the 32 raw bytes of the digest, not its hex text, which would give a different result.
ripemd160 ripemd160::hash(const sha256& h) { return hash(h.data(), 32); }

std::ostream& operator<<(std::ostream& os, const sha256& h) { return os << h.str(); }
std::ostream& operator<<(std::ostream& os, const sha512& h) { return os << h.str(); }

template <typename Digest>
static void digest_from_variant(const variant& v, Digest& h, const char* type) {
  digest_from_hex(v.get_string(), h, type);
}

void to_variant(const sha256& h, variant& v) { v = variant(h.str()); }
// Reverses to_variant, which stores the hex text. If the text is refused, `h` keeps its old value.
void from_variant(const variant& v, sha256& h) { digest_from_variant(v, h, "sha256"); }
void to_variant(const sha512& h, variant& v) { v = variant(h.str()); }
void from_variant(const variant& v, sha512& h) { digest_from_variant(v, h, "sha512"); }

}  // namespace vorn
