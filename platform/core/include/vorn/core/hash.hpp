#pragma once
// Digest values: SHA-256, SHA-512 and RIPEMD-160, computed through OpenSSL's EVP interface.
#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

namespace vorn {

class variant;

namespace detail {

/// Whether the `n` bytes at `a` and `b` are equal, in a time that depends on `n` alone.
bool equal_bytes(const void* a, const void* b, size_t n);

/// The shared shape of the digest types: N bytes, all zero by default, compared as bytes.
template <size_t N>
class digest_bytes {
 public:
  digest_bytes() = default;

  /// The N bytes.
  char* data() { return reinterpret_cast<char*>(_bytes); }
  /// The N bytes.
  const char* data() const { return reinterpret_cast<const char*>(_bytes); }
  /// N.
  static constexpr size_t data_size() { return N; }

  /// Equality (and `!=`) in constant time: a sha256 also holds K1 secrets and a sha512
  /// shared secrets. The ordering below is not constant time.
  friend bool operator==(const digest_bytes& a, const digest_bytes& b) {
    return equal_bytes(a._bytes, b._bytes, N);
  }
  /// The order of the bytes, the first most significant.
  friend std::strong_ordering operator<=>(const digest_bytes& a, const digest_bytes& b) {
    int c = std::memcmp(a._bytes, b._bytes, N);
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
  }

 private:
  alignas(8) unsigned char _bytes[N] = {};
};

/// An incremental hash over one OpenSSL digest.
class evp_encoder {
 public:
  /// An encoder of the digest OpenSSL names `algorithm` ("SHA256"). Throws vorn::exception
  /// if OpenSSL fails.
  explicit evp_encoder(const char* algorithm);
  evp_encoder(const evp_encoder&) = delete;
  evp_encoder& operator=(const evp_encoder&) = delete;
  ~evp_encoder();
  /// Adds `length` bytes at `data`. Throws vorn::exception if OpenSSL fails.
  void write(const char* data, uint32_t length);
  /// Writes the digest of everything added to `out`, which holds the digest's size. Throws
  /// vorn::exception if OpenSSL fails.
  void finish(char* out);
  /// Starts again with nothing added. Throws vorn::exception if OpenSSL fails.
  void reset();

 private:
  void* _ctx;
  const void* _md;
};

/// One-shot hash with the named OpenSSL digest into `out`. Throws vorn::exception if
/// OpenSSL fails.
void evp_hash(const char* algorithm, const char* data, size_t length, char* out);

}  // namespace detail

/// A SHA-256 digest. Also the type of K1 secrets and chain identifiers.
class sha256 : public detail::digest_bytes<32> {
 public:
  sha256() = default;
  /// The digest whose bytes are the 64 hex digits (of either case) of `hex`. Throws
  /// vorn::exception when the text is not 64 hex digits, naming its length or the position
  /// of its first bad character but never the text, which may be a secret.
  explicit sha256(const std::string& hex);
  /// The digest of `length` bytes at `data`.
  sha256(const char* data, size_t length);

  /// Lower-case hex of the 32 bytes.
  [[nodiscard]] std::string str() const;

  /// SHA-256 of `length` bytes; never throws but on an OpenSSL failure (vorn::exception).
  [[nodiscard]] static sha256 hash(const char* data, uint32_t length);
  /// SHA-256 of the bytes of `s`; throws as the other hash.
  [[nodiscard]] static sha256 hash(const std::string& s);

  /// SHA-256 of everything written, in order.
  class encoder {
   public:
    /// An encoder with nothing written. Throws vorn::exception if OpenSSL fails.
    encoder() : _e("SHA256") {}
    /// Adds `length` bytes at `data`. Throws vorn::exception if OpenSSL fails.
    void write(const char* data, uint32_t length) { _e.write(data, length); }
    /// Adds one byte; throws as write.
    void put(char c) { _e.write(&c, 1); }
    /// The digest of all bytes written since construction or `reset`; ends the stream.
    [[nodiscard]] sha256 result();
    /// Starts again with nothing written. Throws vorn::exception if OpenSSL fails.
    void reset() { _e.reset(); }

   private:
    detail::evp_encoder _e;
  };
};

/// A SHA-512 digest.
class sha512 : public detail::digest_bytes<64> {
 public:
  sha512() = default;
  /// Lower-case hex of the 64 bytes.
  [[nodiscard]] std::string str() const;
  /// SHA-512 of `length` bytes. Throws vorn::exception if OpenSSL fails.
  [[nodiscard]] static sha512 hash(const char* data, uint32_t length);
  /// SHA-512 of the bytes of `s`; throws as the other hash.
  [[nodiscard]] static sha512 hash(const std::string& s);
};

/// A RIPEMD-160 digest.
class ripemd160 : public detail::digest_bytes<20> {
 public:
  ripemd160() = default;
  /// Lower-case hex of the 20 bytes.
  [[nodiscard]] std::string str() const;
  /// RIPEMD-160 of `length` bytes. Throws vorn::exception if OpenSSL fails.
  [[nodiscard]] static ripemd160 hash(const char* data, uint32_t length);
  /// RIPEMD-160 of the 32 bytes of `h`.
  [[nodiscard]] static ripemd160 hash(const sha256& h);
};

/// Writes the digest's bytes into a byte stream (anything with `write(const char*, uint32_t)`
/// that is not a std::ostream).
template <typename Stream>
requires(!std::is_base_of_v<std::ostream, Stream>) Stream& operator<<(Stream& s, const sha256& h) {
  s.write(h.data(), static_cast<uint32_t>(h.data_size()));
  return s;
}

/// Prints the digest as hex.
std::ostream& operator<<(std::ostream& os, const sha256& h);
/// Prints the digest as hex.
std::ostream& operator<<(std::ostream& os, const sha512& h);

/// A digest's variant form is its lower-case hex text.
void to_variant(const sha256& h, variant& v);
/// Reads 64 hex digits of either case. Throws vorn::exception, and leaves `h` unchanged, on
/// any other text or a variant that is no string; the message never holds the text.
void from_variant(const variant& v, sha256& h);
/// The same for a SHA-512 digest: its 128 hex digits.
void to_variant(const sha512& h, variant& v);
/// Reads 128 hex digits; throws as the sha256 conversion does.
void from_variant(const variant& v, sha512& h);

}  // namespace vorn
