// vorn.k1: secp256k1 keys and their 65-byte compact signatures. A key is checked when it is
// made, so that every PublicKey is a point of the curve and every PrivateKey a secret in
// [1, n); the C++ types underneath keep the chain's own unchecked behaviour.
#include <cstring>

#include <vorn/core/curves/secp256k1.hpp>

#include "binding.hpp"
#include "key_files.hpp"

namespace vorn_python {
namespace {

const char* const public_type = "vorn.k1.PublicKey";

// A K1 public key of 33 compressed or 65 uncompressed bytes, refused unless it is a point.
k1::public_key public_from_bytes(std::string_view b, const char* what) {
  const std::string w(what);
  if (b.size() == 33) {
    const auto prefix = static_cast<unsigned char>(b[0]);
    if (prefix != 0x02 && prefix != 0x03)
      throw_input_error(w +
                        " is not a K1 public key: 33 compressed bytes start with 0x02 or "
                        "0x03, not " +
                        std::to_string(prefix));
    k1::public_key_data d;
    std::memcpy(d.data, b.data(), 33);
    k1::public_key key(d);
    // The C++ key takes any 33 bytes; the point is checked by decompressing it.
    guarded_input((w + " is not a K1 public key: no point of secp256k1 has this X").c_str(),
                  [&] { (void)key.serialize_ecc_point(); });
    return key;
  }
  if (b.size() == 65) {
    const auto prefix = static_cast<unsigned char>(b[0]);
    if (prefix != 0x04)
      throw_input_error(w +
                        " is not a K1 public key: 65 uncompressed bytes start with 0x04, "
                        "not " +
                        std::to_string(prefix));
    k1::public_key_point_data d;
    std::memcpy(d.data, b.data(), 65);
    return guarded_input(
        (w + " is not a K1 public key: the point (X, Y) is not on secp256k1").c_str(),
        [&] { return k1::public_key(d); });
  }
  throw_input_error(w + " must be 33 bytes (compressed) or 65 (uncompressed), not " +
                    std::to_string(b.size()));
}

py::bytes public_bytes(const k1::public_key& k, bool compressed) {
  if (compressed) {
    const k1::public_key_data d = k.serialize();
    return to_bytes(d.data, sizeof d.data);
  }
  const k1::public_key_point_data d =
      guarded("the key cannot be decompressed", [&] { return k.serialize_ecc_point(); });
  return to_bytes(d.data, sizeof d.data);
}

// The key of a signature and digest, refused with the reason in words.
k1::public_key recover(const k1::compact_signature& c, const vorn::sha256& d, bool canonical) {
  if (c.data[0] < 27 || c.data[0] > 34)
    throw_input_error("signature is not a compact signature: its first byte is " +
                      std::to_string(c.data[0]) + ", outside 27..34");
  if (canonical && !k1::public_key::is_canonical(c))
    throw_input_error(
        "signature is not canonical (r and s must lie in [2**247, 2**255)); "
        "canonical=False recovers from it anyway");
  return guarded_input("no public key recovers from this signature and digest", [&] {
    py::gil_scoped_release unlocked;
    return k1::public_key(c, d, canonical);
  });
}

const k1::public_key& read_public(py::handle obj, const char* what) {
  return read_object<k1::public_key>(obj, what, public_type);
}

// The key of 32 secret bytes, refused unless 1 <= secret < n.
k1::private_key private_from(const vorn::sha256& secret) {
  if (!secret_in_range(secret.data(), vorn::curves::secp256k1::order_bytes))
    throw_input_error("secret is not a K1 private key: it must lie in [1, n), n the group order");
  return k1::private_key::regenerate(secret);
}

// A derived key, refused when the derivation lands on zero.
k1::private_key nonzero(k1::private_key k, const char* words) {
  if (k == k1::private_key()) throw_input_error(words);
  return k;
}

std::string public_repr(const k1::public_key& k) {
  return std::string("vorn.k1.PublicKey('") + k.to_base58() + "')";
}

py::class_<k1::public_key> bind_public(py::module_& m) {
  py::class_<k1::public_key> cls(m, "PublicKey", py::is_final(),
                                 R"(A secp256k1 public key: a point of the curve, checked when made.

Made from 33 (compressed) or 65 (uncompressed) bytes, from hex (from_hex), from
its base58 text (from_text), from a key file (from_pem, from_der), or by
recovery from a signature (recover). Keys compare, order and hash by their
compressed bytes, and never change: copy returns the key itself.)");
  cls.def(py::init(
              [](buffer_arg data) { return public_from_bytes(read_bytes(data, "data"), "data"); }),
          py::arg("data"),
          "The key of 33 compressed or 65 uncompressed bytes. Raises vorn.InputError for "
          "another length, a wrong first byte or bytes that are no point of the curve.")
      .def_static(
          "from_hex",
          [](str_arg text) { return public_from_bytes(read_hex(text, "text"), "text"); },
          py::arg("text"),
          "The key of 66 or 130 hex digits (33 or 65 bytes, as bytes.fromhex reads them). "
          "Raises vorn.InputError for text that is not hex or bytes that are no key.")
      .def_static(
          "from_text",
          [](str_arg text) {
            const std::string t(read_text(text, "text"));
            const k1::public_key key = guarded_input(
                "text is not a K1 public key text: it must be the base58 of 33 key bytes and "
                "their 4-byte checksum",
                [&] { return k1::public_key::from_base58(t); });
            const k1::public_key_data d = key.serialize();
            return public_from_bytes(std::string_view(d.data, sizeof d.data), "text");
          },
          py::arg("text"),
          "The key of its base58 text (to_text). Raises vorn.InputError for a text that is not "
          "base58, does not decode to 37 bytes, has another checksum, or holds no point.")
      .def_static(
          "recover",
          [](buffer_arg signature, buffer_arg digest, bool_arg canonical) {
            return recover(read_compact(signature), read_digest(digest, "digest"),
                           read_bool(canonical, "canonical", true));
          },
          py::arg("signature"), py::arg("digest"), py::kw_only(),
          py::arg("canonical") = py::bool_(true),
          "The key that made the 65-byte compact `signature` of the 32-byte `digest`. Raises "
          "vorn.InputError for a header outside 27..34, a signature that is not canonical "
          "(unless canonical=False) and one that no key made.")
      .def_static(
          "is_canonical",
          [](buffer_arg signature) {
            return k1::public_key::is_canonical(read_compact(signature));
          },
          py::arg("signature"),
          "True when r and s of the 65-byte signature both lie in [2**247, 2**255), the "
          "chain's canonical rule.")
      .def_property_readonly(
          "valid", [](const k1::public_key& k) { return k.valid(); },
          "True: a key is checked when it is made. Kept for the C++ API's sake.")
      .def_property_readonly(
          "fingerprint", [](const k1::public_key& k) { return k.fingerprint(); },
          "The first four bytes of RIPEMD-160(SHA-256(key)), as an int.")
      .def(
          "to_bytes",
          [](const k1::public_key& k, bool_arg compressed) {
            return public_bytes(k, read_bool(compressed, "compressed", true));
          },
          py::kw_only(), py::arg("compressed") = py::bool_(true),
          "The 33 compressed or 65 uncompressed bytes.")
      .def(
          "__bytes__", [](const k1::public_key& k) { return public_bytes(k, true); },
          "The 33 compressed bytes.")
      .def(
          "to_text", [](const k1::public_key& k) { return k.to_base58(); },
          "The base58 text with its checksum.")
      .def(
          "__str__", [](const k1::public_key& k) { return k.to_base58(); }, "The base58 text.")
      .def("__repr__", &public_repr)
      .def(
          "verify",
          [](const k1::public_key& k, buffer_arg signature, buffer_arg digest, bool_arg canonical) {
            const k1::compact_signature c = read_compact(signature);
            const vorn::sha256 d = read_digest(digest, "digest");
            const bool check = read_bool(canonical, "canonical", true);
            if (c.data[0] < 27 || c.data[0] > 34) return false;
            if (check && !k1::public_key::is_canonical(c)) return false;
            py::gil_scoped_release unlocked;
            try {
              return k1::public_key(c, d, check) == k;
            } catch (const vorn::exception&) {
              return false;
            }
          },
          py::arg("signature"), py::arg("digest"), py::kw_only(),
          py::arg("canonical") = py::bool_(true),
          "True when the 65-byte compact `signature` of the 32-byte `digest` recovers this "
          "key, the chain's way of verifying; False for any other signature, and for one that "
          "is not canonical (unless canonical=False). Raises vorn.InputError only for a wrong "
          "length.")
      .def(
          "add",
          [](const k1::public_key& k, buffer_arg digest) {
            const vorn::sha256 d = read_digest(digest, "digest");
            return guarded_input(
                "digest is not below the group order, or the sum is the point at infinity",
                [&] { return k.add(d); });
          },
          py::arg("digest"),
          "The key P + d*G for the 32-byte big-endian d. Raises vorn.InputError when d is not "
          "below the order or the sum is the point at infinity.")
      .def(
          "child",
          [](const k1::public_key& k, buffer_arg offset) {
            const vorn::sha256 o = read_digest(offset, "offset");
            return guarded_input("the child of this offset is the point at infinity",
                                 [&] { return k.child(o); });
          },
          py::arg("offset"),
          "The child key for the 32-byte `offset`: add(SHA-256(bytes(key) + offset)).");
  def_byte_order(cls, [](const k1::public_key& k) { return k.serialize(); });
  def_immutable_copy(cls);
  return cls;
}

py::class_<k1::private_key> bind_private(py::module_& m) {
  py::class_<k1::private_key> cls(m, "PrivateKey", py::is_final(),
                                  R"(A secp256k1 private key: a secret in [1, n), checked when made.

Made from the secret's 32 bytes (bytes or bytearray; wipe=True zeroes a
bytearray when the call ends), from its 64 hex digits (from_hex), from a seed
and an offset, from a key file (from_pem, from_der), or at random (generate).
Its repr never shows the secret. Two keys compare equal when their secrets
are, in constant time; keys do not hash, and never change.)");
  {
    py::options options;
    options.disable_function_signatures();
    static const parameter init_params[] = {{"secret"}, {"wipe", true, true}};
    cls.def(py::init(secretly(+[](py::args args, py::kwargs kwargs) {
              const auto a = read_call("PrivateKey", init_params, args, kwargs);
              caller_wipe wipe(read_bool(a[1], "wipe", false));
              wipe.add(a[0]);
              const secret_arg s(a[0], "secret", wipe.on());
              return private_from(s.get());
            })),
            "__init__(self: vorn.k1.PrivateKey, secret: bytes | bytearray, *, wipe: bool = "
            "False) -> None\n\nThe key of a 32-byte secret. Raises TypeError for another "
            "type, vorn.InputError for another length or a secret not in [1, n).");
    static const parameter hex_params[] = {{"text"}};
    cls.def_static("from_hex", secretly(+[](py::args args, py::kwargs kwargs) {
                     const auto a = read_call("from_hex", hex_params, args, kwargs);
                     wiped<vorn::sha256> s{};
                     secret_from_hex(a[0], s.value);
                     return private_from(s.value);
                   }),
                   "from_hex(text: str) -> vorn.k1.PrivateKey\n\nThe key of 64 hex digits. Raises "
                   "vorn.InputError for any other text, or a secret not in [1, n).");
    static const parameter seed_params[] = {{"seed"}, {"offset"}, {"wipe", true, true}};
    cls.def_static(
        "from_seed", secretly(+[](py::args args, py::kwargs kwargs) {
          const auto a = read_call("from_seed", seed_params, args, kwargs);
          caller_wipe wipe(read_bool(a[2], "wipe", false));
          wipe.add(a[0]);
          const secret_arg s(a[0], "seed", wipe.on());
          const vorn::sha256 o = read_digest(a[1], "offset");
          return nonzero(k1::private_key::generate_from_seed(s.get(), o),
                         "seed + offset is a multiple of the group order: no key");
        }),
        "from_seed(seed: bytes | bytearray, offset: bytes | bytearray | memoryview, *, wipe: "
        "bool = False) -> vorn.k1.PrivateKey\n\nThe key (seed + offset) mod n, for a 32-byte "
        "secret seed and a 32-byte offset. Raises vorn.InputError when the sum is a multiple "
        "of n.");
  }
  cls.def_static(
         "generate", [] { return k1::private_key::generate(); }, "A new random key.")
      .def("secret", secretly(+[](const k1::private_key& k) {
             const wiped<vorn::sha256> s{k.get_secret()};
             return secret_bytearray(s.value.data(), s.value.data_size());
           }),
           "A new bytearray of the 32 secret bytes, for the caller to wipe.")
      .def("secret_hex", secretly(+[](const k1::private_key& k) {
             const wiped<vorn::sha256> s{k.get_secret()};
             return secret_hex_str(s.value.data());
           }),
           "The secret's 64 hex digits (a str, which Python cannot wipe).")
      .def_property_readonly("public_key",
                             secretly(+[](const k1::private_key& k) { return k.get_public_key(); }),
                             "The public key.")
      .def("sign", secretly(+[](const k1::private_key& k, buffer_arg digest, bool_arg canonical) {
             const vorn::sha256 d = read_digest(digest, "digest");
             const bool c = read_bool(canonical, "canonical", true);
             const k1::compact_signature sig = guarded("signing failed", [&] {
               py::gil_scoped_release unlocked;
               return k.sign_compact(d, c);
             });
             return to_bytes(sig.data, sizeof sig.data);
           }),
           py::arg("digest"), py::kw_only(), py::arg("canonical") = py::bool_(true),
           "The 65-byte deterministic compact signature of the 32-byte digest; canonical "
           "(the default) signs again with the next nonce until r and s are canonical.")
      .def("child", secretly(+[](const k1::private_key& k, buffer_arg offset) {
             const vorn::sha256 o = read_digest(offset, "offset");
             return nonzero(k.child(o), "the child of this offset is zero: no key");
           }),
           py::arg("offset"), "The child key for the 32-byte `offset`.")
      .def("shared_secret", secretly(+[](const k1::private_key& k, k1_public_arg other) {
             const k1::public_key& o = read_public(other, "other");
             const wiped<vorn::sha512> s{guarded("the shared secret failed", [&] {
               py::gil_scoped_release unlocked;
               return k.get_shared_secret(o);
             })};
             return secret_bytearray(s.value.data(), s.value.data_size());
           }),
           py::arg("other"),
           "SHA-512 of the X coordinate of secret * other, as a new 64-byte bytearray.")
      .def("__repr__",
           [](const k1::private_key&) { return "<vorn.k1.PrivateKey, secret hidden>"; });
  def_secret_equality(cls,
                      [](const k1::private_key& a, const k1::private_key& b) { return a == b; });
  def_immutable_copy(cls);
  return cls;
}

kf::point_bytes point_of(const k1::public_key& k) {
  const k1::public_key_point_data d = k.serialize_ecc_point();
  kf::point_bytes p;
  std::memcpy(p.data, d.data, sizeof p.data);
  return p;
}

}  // namespace

void bind_k1(py::module_& m) {
  auto pub = bind_public(m);
  auto priv = bind_private(m);
  def_key_files(
      pub, priv, {kf::curve::k1, public_type, "vorn.k1.PrivateKey"}, &point_of,
      [](const kf::point_bytes& p) {
        return public_from_bytes(std::string_view(reinterpret_cast<const char*>(p.data), 65),
                                 "data");
      },
      [](const k1::private_key& k, vorn::secret<32>& secret, kf::point_bytes& point) {
        const wiped<vorn::sha256> s{k.get_secret()};
        secret = vorn::secret<32>::from_bytes(s.value.data());
        point = point_of(k.get_public_key());
      },
      [](const vorn::secret<32>& secret) {
        wiped<vorn::sha256> s{};
        std::memcpy(s.value.data(), secret.data(), 32);
        return private_from(s.value);
      });
}

}  // namespace vorn_python
