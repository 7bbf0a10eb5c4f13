#include "key_file_io.hpp"

#include <vorn/crypto/key_files.hpp>

#include "io.hpp"
#include "messages.hpp"

namespace vorn_cli {

namespace kf = vorn::crypto::key_files;

namespace {

// The module's words say what the file holds ("an EC key of curve secp384r1; ..."); they
// never hold a byte of it.
[[noreturn]] void refused(const std::string& input, const kf::key_file_exception& e) {
  throw input_error(input, library_message(e));
}

// The bytes of a key file, in a secret buffer: it may hold a private key. Files past the
// module's limit are refused by the module, which reads one byte more to know.
vorn::secret_buffer read_key_bytes(const std::string& input, const std::string& path) {
  vorn::secret_buffer bytes(kf::max_file_size + 1);
  read_fd(open_for_reading(input, path), input, [&](const char* p, size_t n) {
    bytes.append(p, std::min(n, bytes.capacity() - bytes.size()));
  });
  return bytes;
}

}  // namespace

key_file read_key_file(const std::string& input, std::span<const unsigned char> bytes,
                       const passphrase_options& passphrase) {
  try {
    return kf::read(bytes, [&] { return passphrase_to_read(passphrase, input); });
  } catch (const kf::key_file_exception& e) {
    refused(input, e);
  }
}

vorn::secret_buffer private_key_file(curve_id which, const secret32& secret, const point65& point,
                                     bool pem, bool sec1, const vorn::secret_buffer* passphrase) {
  try {
    return kf::write_private(which, secret, point, pem ? kf::encoding::pem : kf::encoding::der,
                             sec1 ? kf::private_format::sec1 : kf::private_format::pkcs8,
                             passphrase);
  } catch (const kf::key_file_exception& e) {
    refused("--secret-file", e);
  }
}

std::string public_key_file(curve_id which, const point65& point, bool pem) {
  try {
    return kf::write_public(which, point, pem ? kf::encoding::pem : kf::encoding::der);
  } catch (const kf::key_file_exception& e) {
    refused("--public", e);
  }
}

template <typename C>
typename C::public_key public_from_file(const std::string& input, const std::string& path) {
  const vorn::secret_buffer bytes = read_key_bytes(input, path);
  const std::span<const unsigned char> file(bytes.data(), bytes.size());
  const char* const give_public =
      "holds a private key; give its public key (vorn key public --format pem)";
  try {
    // A private key is refused before it is opened, so no passphrase is asked for.
    if (kf::is_encrypted(file)) throw input_error(input, give_public);
    const kf::key k = kf::read(file);
    if (k.has_private) throw input_error(input, give_public);
    if (k.which != C::id)
      throw input_error(input, std::string("a key of ") + other_curve<C>::title + ", not of " +
                                   C::title + "; is it " + other_curve<C>::key_phrase + "?");
    return public_from_bytes<C>(input,
                                std::string_view(reinterpret_cast<const char*>(k.point.data), 65));
  } catch (const kf::key_file_exception& e) {
    refused(input, e);
  }
}
template k1_curve::public_key public_from_file<k1_curve>(const std::string&, const std::string&);
template r1_curve::public_key public_from_file<r1_curve>(const std::string&, const std::string&);

}  // namespace vorn_cli
