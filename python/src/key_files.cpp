// Key files through the library's key-file module. A private key file, its password and the
// file written are secrets: they are held in wiped buffers, never in a message.
#include <span>

#include "key_files.hpp"

namespace vorn_python {
namespace {

// Two curves are told apart: whatever is not k1 is worded as P-256.
const char* curve_text(kf::curve which) {
  return which == kf::curve::k1 ? "a secp256k1 key (vorn.k1)" : "a P-256 key (vorn.r1)";
}

// A view without ownership: the buffer must outlive the span.
std::span<const unsigned char> bytes_of(const vorn::secret_buffer& b) {
  return std::span<const unsigned char>(b.data(), b.size());
}

// The limit itself is still allowed; one byte more is refused.
void check_size(size_t n, const char* what) {
  if (n > kf::max_file_size)
    throw_input_error(std::string(what) + " is " + std::to_string(n) +
                      " bytes; a key file is at most " + std::to_string(kf::max_file_size));
}

// Caught ahead of the parser, so that the message can name the method that does read the data.
void check_layout(std::span<const unsigned char> file, kf::encoding as) {
  if (kf::detect_encoding(file) == as) return;
  throw_input_error(as == kf::encoding::pem
                        ? "data is not PEM (it has no '-----BEGIN ' line): from_der reads DER"
                        : "data is PEM, not DER: from_pem reads it");
}

// Reads `file` without the GIL (an encrypted file's key derivation takes tens of
// milliseconds), the library's refusal turned into vorn.InputError in its own words.
kf::key read(std::span<const unsigned char> file, const kf::passphrase_source& passphrase) {
  // The GIL is released inside the try block, so unwinding takes it back before a handler builds
  // the Python error. While it is released the library may call `passphrase`, which therefore must
  // not touch Python objects.
  try {
    py::gil_scoped_release unlocked;
    return kf::read(file, passphrase);
  } catch (const kf::key_file_exception& e) {
    const auto& log = e.get_log();
    // The log can be empty, and front() on an empty one is undefined, hence the fallback words.
    throw_input_error(log.empty() ? "data is not a key file" : log.front().get_message(), &e);
  } catch (const vorn::exception& e) {
    raise(error_type_of(e), "OpenSSL failed to read the key file", &e);
  }
}

void check_key(const kf::key& key, kf::curve which, bool want_private) {
  // The kind is tested before the curve, so a private P-256 file given to the K1 PublicKey is
  // reported as private first.
  if (key.has_private != want_private)
    throw_input_error(want_private
                          ? "data holds a public key, not a private one: PublicKey reads it"
                          : "data holds a private key, not a public one: PrivateKey reads "
                            "it, and its public_key is the public key");
  if (key.which != which)
    throw_input_error(std::string("data holds ") + curve_text(key.which) + ", not " +
                      curve_text(which));
}

// A secret argument, bytes or bytearray, copied into a wiped buffer: a key file, refused
// above the module's size before the copy, or a password of any length.
vorn::secret_buffer read_secret_bytes(py::handle obj, const char* what, bool wipe,
                                      bool key_file = false) {
  // b only views the caller's memory. The size is tested on the view, so an oversized file is
  // never copied.
  const std::string_view b = secret_bytes(obj, what, wipe);
  if (key_file) check_size(b.size(), what);
  return vorn::secret_buffer::from_bytes(b.data(), b.size());
}

// An argument left out and an explicit None count the same.
bool given(py::handle obj) { return obj && !obj.is_none(); }

}  // namespace

kf::key read_public_file(py::handle data, kf::curve which, kf::encoding as) {
  // A public file is no secret, so it is parsed in place. view must stay in scope as long as the
  // span over it is used.
  const buffer_view view(data, "data");
  check_size(view.size(), "data");
  const std::span<const unsigned char> file(reinterpret_cast<const unsigned char*>(view.data()),
                                            view.size());
  check_layout(file, as);
  // Refused before reading, since no password can be given here; read gets an empty passphrase
  // source.
  if (kf::is_encrypted(file))
    throw_input_error("data holds an encrypted private key, not a public one");
  kf::key key = read(file, {});
  check_key(key, which, false);
  return key;
}

kf::key read_private_file(const char* function, kf::curve which, kf::encoding as,
                          const py::args& args, const py::kwargs& kwargs) {
  static const parameter params[] = {{"data"}, {"password", true}, {"wipe", true, true}};
  const auto a = read_call(function, params, args, kwargs);
  // Set up, with both arguments registered, before the reads and checks that can throw.
  caller_wipe wipe(read_bool(a[2], "wipe", false));
  wipe.add(a[0]);
  if (given(a[1])) wipe.add(a[1]);
  const vorn::secret_buffer file = read_secret_bytes(a[0], "data", wipe.on(), true);
  const vorn::secret_buffer password =
      given(a[1]) ? read_secret_bytes(a[1], "password", wipe.on()) : vorn::secret_buffer();
  check_layout(bytes_of(file), as);
  const bool encrypted = kf::is_encrypted(bytes_of(file));
  // Both mismatches are errors: a missing password, and one given for a plain file, which would
  // otherwise be ignored in silence.
  if (encrypted && !given(a[1]))
    throw_type_error("password was not given, and the private key is encrypted");
  if (!encrypted && given(a[1]))
    throw_type_error("password was given, and the private key is not encrypted");
  // Each call hands the library a fresh copy. Capturing by reference holds because password
  // outlives the read.
  kf::key key = read(bytes_of(file), [&password] {
    return vorn::secret_buffer::from_bytes(password.data(), password.size());
  });
  check_key(key, which, true);
  return key;
}

py::bytes public_file(kf::curve which, const kf::point_bytes& point, kf::encoding as) {
  const std::string file = guarded("the public key cannot be written as a key file",
                                   [&] { return kf::write_public(which, point, as); });
  return py::bytes(file);
}

py::bytearray private_file(const char* function, kf::curve which, const vorn::secret<32>& secret,
                           const kf::point_bytes& point, kf::encoding as, const py::args& args,
                           const py::kwargs& kwargs) {
  static const parameter params[] = {{"format", true}, {"password", true}, {"wipe", true, true}};
  const auto a = read_call(function, params, args, kwargs);
  caller_wipe wipe(read_bool(a[2], "wipe", false));
  if (given(a[1])) wipe.add(a[1]);
  // pkcs8 applies when format is left out or None; 'sec1' is the one other accepted name.
  kf::private_format format = kf::private_format::pkcs8;
  if (given(a[0])) {
    const std::string_view f = read_text(a[0], "format");
    if (f == "sec1")
      format = kf::private_format::sec1;
    else if (f != "pkcs8")
      throw_input_error("format must be 'pkcs8' or 'sec1'");
  }
  const vorn::secret_buffer password =
      given(a[1]) ? read_secret_bytes(a[1], "password", wipe.on()) : vorn::secret_buffer();
  try {
    const vorn::secret_buffer file = [&] {
      py::gil_scoped_release unlocked;
      // A null pointer says that no password was given. An empty password that was given still
      // goes in as a pointer, so the two cases stay distinct.
      return kf::write_private(which, secret, point, as, format, given(a[1]) ? &password : nullptr);
    }();
    // The GIL is held again here, as creating the bytearray needs it; the wiped buffer is
    // destroyed after the copy is made.
    return secret_bytearray(file.data(), file.size());
  } catch (const kf::key_file_exception& e) {
    const auto& log = e.get_log();
    throw_input_error(log.empty() ? "the key cannot be written" : log.front().get_message(), &e);
  } catch (const vorn::exception& e) {
    raise(error_type_of(e), "OpenSSL failed to write the key file", &e);
  }
}

}  // namespace vorn_python
