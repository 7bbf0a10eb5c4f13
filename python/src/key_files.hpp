#pragma once
// Key files of both curves for the key classes, through the library's key-file module:
// from_pem, from_der, to_pem and to_der on PublicKey (SubjectPublicKeyInfo) and PrivateKey
// (PKCS#8, plain or encrypted, or SEC1), with a password as pyca/cryptography's loaders take
// it: a missing password for an encrypted key and a password for a plain one are TypeErrors,
// a wrong one is a ValueError (vorn.InputError).
#include <cstring>
#include <string>
#include <string_view>

#include <vorn/crypto/key_files.hpp>

#include "binding.hpp"

namespace vorn_python {

namespace kf = vorn::crypto::key_files;

/// The key of a public key file given as the bytes-like `data`, in `as`, of `which`.
/// Raises vorn.InputError for another layout, curve or key, a private key, or no key file.
kf::key read_public_file(py::handle data, kf::curve which, kf::encoding as);
/// The key of a private key file: the arguments (data, password=None, *, wipe=False) of
/// `function`, read as read_call reads them. Raises as above, and TypeError for a missing
/// password of an encrypted key or a password for a plain one.
kf::key read_private_file(const char* function, kf::curve which, kf::encoding as,
                          const py::args& args, const py::kwargs& kwargs);
/// The SubjectPublicKeyInfo file of `point`.
py::bytes public_file(kf::curve which, const kf::point_bytes& point, kf::encoding as);
/// The private key file of `secret` and `point`, for the arguments (format="pkcs8",
/// password=None, *, wipe=False) of `function`: a new bytearray, for the caller to wipe.
py::bytearray private_file(const char* function, kf::curve which, const vorn::secret<32>& secret,
                           const kf::point_bytes& point, kf::encoding as, const py::args& args,
                           const py::kwargs& kwargs);

/// The point of a key's 65 uncompressed bytes (0x04, X, Y), as the module takes it.
inline kf::point_bytes point_of(const vorn::array<char, 65>& uncompressed) {
  kf::point_bytes p;
  std::memcpy(p.data, uncompressed.data, sizeof p.data);
  return p;
}
/// The 65 bytes of a point read from a file, for a key class's checked constructor.
inline std::string_view bytes_of(const kf::point_bytes& p) {
  return std::string_view(reinterpret_cast<const char*>(p.data), sizeof p.data);
}
/// A key's secret as the module holds it.
inline vorn::secret<32> secret_of(const vorn::sha256& s) {
  return vorn::secret<32>::from_bytes(s.data());
}
/// Calls `make` with a file's secret as the key classes take it, wiped afterwards.
template <typename Make>
auto with_secret(const vorn::secret<32>& secret, Make make) {
  wiped<vorn::sha256> s{};
  std::memcpy(s.value.data(), secret.data(), 32);
  return make(s.value);
}

/// The texts that tell one curve's key classes from the other's, for the docstrings.
struct key_file_names {
  kf::curve which;
  const char* private_type;  // "vorn.k1.PrivateKey"
};

/// Binds the key-file calls of a curve's two classes. `point_of(public key)` gives its
/// uncompressed point, `public_from(bytes, what)` the key the class binds from the point's 65
/// bytes; `parts_of(private key, secret, point)` fills in its secret and point, and
/// `private_from(secret)` makes the key from the secret's 32 bytes.
template <typename PublicClass, typename PrivateClass, typename PointOf, typename PublicFrom,
          typename PartsOf, typename PrivateFrom>
void def_key_files(PublicClass& pub, PrivateClass& priv, const key_file_names& names,
                   PointOf point_of, PublicFrom public_from, PartsOf parts_of,
                   PrivateFrom private_from) {
  using Public = typename PublicClass::type;
  using Private = typename PrivateClass::type;
  const kf::curve which = names.which;
  for (const auto& [suffix, as] :
       {std::pair{"pem", kf::encoding::pem}, {"der", kf::encoding::der}}) {
    const std::string name = std::string(suffix) == "pem" ? "PEM" : "DER";
    const std::string from = std::string("from_") + suffix, to = std::string("to_") + suffix;
    pub.def_static(
        from.c_str(),
        [which, as = as, public_from](buffer_arg data) {
          return public_from(bytes_of(read_public_file(data, which, as).point), "data");
        },
        py::arg("data"),
        ("The key of a SubjectPublicKeyInfo file in " + name +
         ". Raises vorn.InputError for another layout, curve or kind of key, a private key, "
         "or bytes that are no key file.")
            .c_str());
    pub.def(
        to.c_str(),
        [which, as = as, point_of](Public& k) {
          const kf::point_bytes point = point_of(k);
          return public_file(which, point, as);
        },
        ("The key as a SubjectPublicKeyInfo file in " + name + ".").c_str());
    // The private calls take secrets: read_call reads their arguments, and help() shows the
    // signatures written here.
    py::options options;
    options.disable_function_signatures();
    priv.def_static(
        from.c_str(),
        [which, as = as, from, private_from](py::args args, py::kwargs kwargs) {
          return clearing_stack([&] {
            const kf::key key = read_private_file(from.c_str(), which, as, args, kwargs);
            return with_secret(key.secret, private_from);
          });
        },
        (from +
         "(data: bytes | bytearray, password: bytes | bytearray | None = None, *, "
         "wipe: bool = False) -> " +
         names.private_type +
         "\n\nThe key of a private "
         "key file in " +
         name +
         ": PKCS#8, plain or encrypted, or SEC1. An encrypted "
         "file needs `password`, a plain one refuses it (TypeError), as cryptography's "
         "loaders do; a wrong password raises vorn.InputError, as does another layout, "
         "curve or kind of key, a public key, or bytes that are no key file. wipe=True "
         "zeroes the bytearrays among data and password when the call ends.")
            .c_str());
    priv.def(
        to.c_str(),
        [which, as = as, to, parts_of](Private& k, py::args args, py::kwargs kwargs) {
          return clearing_stack([&] {
            vorn::secret<32> secret;
            kf::point_bytes point;
            parts_of(k, secret, point);
            return private_file(to.c_str(), which, secret, point, as, args, kwargs);
          });
        },
        (to + "(self: " + names.private_type +
         ", format: str = 'pkcs8', password: bytes | "
         "bytearray | None = None, *, wipe: bool = False) -> bytearray\n\nThe key as a "
         "file in " +
         name +
         ": PKCS#8 ('pkcs8') or SEC1 ('sec1'), and with a password "
         "encrypted PKCS#8 (AES-256-CBC under a key derived with scrypt), as openssl "
         "reads them. A new bytearray, for the caller to wipe. Raises vorn.InputError "
         "for another format, an empty password or SEC1 with a password. wipe=True "
         "zeroes a bytearray password when the call ends.")
            .c_str());
  }
}

}  // namespace vorn_python
