// vorn.r1: NIST P-256 keys, their DER and 65-byte compact signatures. As in vorn.k1, a key is
// checked when it is made. An R1 object of C++ serves one thread at a time, so each use takes
// the object's lock; the GIL is released around the long calls.
#include <cstring>

#include <vorn/core/curves/p256.hpp>

#include "binding.hpp"
#include "key_files.hpp"

namespace vorn_python {

r1_public::r1_public(r1::public_key k) : key(std::move(k)), compressed(key.serialize()) {}

namespace {

const char* const public_type = "vorn.r1.PublicKey";

std::unique_ptr<r1_public> make_public(r1::public_key k) {
  return std::make_unique<r1_public>(std::move(k));
}

// An R1 public key of 33 compressed or 65 uncompressed bytes, refused unless it is a point.
std::unique_ptr<r1_public> public_from_bytes(std::string_view b, const char* what) {
  const std::string w(what);
  if (b.size() == 33) {
    const auto prefix = static_cast<unsigned char>(b[0]);
    if (prefix != 0x02 && prefix != 0x03)
      throw_input_error(w +
                        " is not an R1 public key: 33 compressed bytes start with 0x02 or "
                        "0x03, not " +
                        std::to_string(prefix));
    r1::public_key_data d;
    std::memcpy(d.data, b.data(), 33);
    return guarded_input((w + " is not an R1 public key: no point of P-256 has this X").c_str(),
                         [&] { return make_public(r1::public_key(d)); });
  }
  if (b.size() == 65) {
    const auto prefix = static_cast<unsigned char>(b[0]);
    if (prefix != 0x04)
      throw_input_error(w +
                        " is not an R1 public key: 65 uncompressed bytes start with 0x04, "
                        "not " +
                        std::to_string(prefix));
    r1::public_key_point_data d;
    std::memcpy(d.data, b.data(), 65);
    return guarded_input((w + " is not an R1 public key: the point (X, Y) is not on P-256").c_str(),
                         [&] { return make_public(r1::public_key(d)); });
  }
  throw_input_error(w + " must be 33 bytes (compressed) or 65 (uncompressed), not " +
                    std::to_string(b.size()));
}

std::unique_ptr<r1_public> recover(const r1::compact_signature& c, const vorn::sha256& d) {
  if (c.data[0] < 27 || c.data[0] > 34)
    throw_input_error("signature is not a compact signature: its first byte is " +
                      std::to_string(c.data[0]) + ", outside 27..34");
  return guarded_input(
      "no public key recovers from this signature and digest, or its s is above n/2 (R1 "
      "compact signatures are made with s at most n/2)",
      [&] {
        py::gil_scoped_release unlocked;
        return make_public(r1::public_key(c, d));
      });
}

r1_public& read_public(py::handle obj, const char* what) {
  return read_object<r1_public>(obj, what, public_type);
}

std::unique_ptr<r1_private> private_from(const vorn::sha256& secret) {
  if (!secret_in_range(secret.data(), vorn::curves::p256::order_bytes))
    throw_input_error("secret is not an R1 private key: it must lie in [1, n), n the group order");
  return std::make_unique<r1_private>(
      guarded("OpenSSL refused the secret", [&] { return r1::private_key::regenerate(secret); }));
}

// The DER signature without the zero bytes that pad it to 72.
py::bytes der_out(const r1::der_signature& sig) {
  const auto* p = reinterpret_cast<const unsigned char*>(sig.data);
  size_t n = sizeof sig.data;
  if (p[0] == 0x30 && p[1] < 0x80 && size_t(p[1]) + 2 <= n) n = size_t(p[1]) + 2;
  return to_bytes(sig.data, n);
}

py::bytes public_bytes(r1_public& k, bool compressed) {
  if (compressed) return to_bytes(k.compressed.data, sizeof k.compressed.data);
  std::lock_guard<std::mutex> g(k.lock);
  const r1::public_key_point_data d = k.key.serialize_ecc_point();
  return to_bytes(d.data, sizeof d.data);
}

std::string public_text(r1_public& k) {
  std::lock_guard<std::mutex> g(k.lock);
  return k.key.to_base58();
}

bool verify(r1_public& k, buffer_arg signature, buffer_arg digest) {
  const std::string sig = read_bytes(signature, "signature");
  const vorn::sha256 d = read_digest(digest, "digest");
  const auto header = sig.empty() ? 0 : static_cast<unsigned char>(sig[0]);
  if (sig.size() == 65 && header >= 27 && header <= 34) {
    // A compact signature verifies when it recovers this key, the chain's way.
    r1::compact_signature c;
    std::memcpy(c.data, sig.data(), 65);
    py::gil_scoped_release unlocked;
    try {
      const r1::public_key_data got = r1::public_key(c, d).serialize();
      return std::memcmp(got.data, k.compressed.data, sizeof got.data) == 0;
    } catch (const vorn::exception&) {
      return false;
    }
  }
  if (sig.size() > sizeof(r1::der_signature))
    throw_input_error(
        "signature must be a 65-byte compact signature or at most 72 bytes of "
        "DER, not " +
        std::to_string(sig.size()) + " bytes");
  r1::der_signature der;
  std::memset(der.data, 0, sizeof der.data);
  std::memcpy(der.data, sig.data(), sig.size());
  py::gil_scoped_release unlocked;
  std::lock_guard<std::mutex> g(k.lock);
  return k.key.verify(d, der);
}

py::class_<r1_public> bind_public(py::module_& m) {
  py::class_<r1_public> cls(m, "PublicKey", py::is_final(),
                            R"(A NIST P-256 public key: a point of the curve, checked when made.

Made from 33 (compressed) or 65 (uncompressed) bytes, from hex (from_hex), from
its base58 text (from_text), from a key file (from_pem, from_der), or by
recovery from a compact signature (recover). Keys compare, order and hash by
their compressed bytes, and never change: copy returns the key itself.)");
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
            std::unique_ptr<r1_public> key = guarded_input(
                "text is not an R1 public key text: it must be the base58 of the 33 bytes of a "
                "point and their 4-byte checksum",
                [&] { return make_public(r1::public_key::from_base58(t)); });
            if (!key->key.valid())
              throw_input_error("text is not an R1 public key text: it holds the empty key");
            return key;
          },
          py::arg("text"),
          "The key of its base58 text (to_text). Raises vorn.InputError for a text that is not "
          "base58, does not decode to 37 bytes, has another checksum, or holds no point.")
      .def_static(
          "recover",
          [](buffer_arg signature, buffer_arg digest) {
            r1::compact_signature c;
            read_exact(signature, "signature", c.data, sizeof c.data);
            return recover(c, read_digest(digest, "digest"));
          },
          py::arg("signature"), py::arg("digest"),
          "The key that made the 65-byte compact `signature` of the 32-byte `digest`. Raises "
          "vorn.InputError for a header outside 27..34 and a signature no key made, or whose s "
          "is above n/2.")
      .def_property_readonly(
          "valid", [](const r1_public&) { return true; },
          "True: a key is checked when it is made. Kept for the C++ API's sake.")
      .def(
          "to_bytes",
          [](r1_public& k, bool_arg compressed) {
            return public_bytes(k, read_bool(compressed, "compressed", true));
          },
          py::kw_only(), py::arg("compressed") = py::bool_(true),
          "The 33 compressed or 65 uncompressed bytes.")
      .def(
          "__bytes__", [](r1_public& k) { return public_bytes(k, true); },
          "The 33 compressed bytes.")
      .def("to_text", &public_text, "The base58 text with its checksum.")
      .def(
          "__str__", [](r1_public& k) { return public_text(k); }, "The base58 text.")
      .def("__repr__",
           [](r1_public& k) { return std::string("vorn.r1.PublicKey('") + public_text(k) + "')"; })
      .def("verify", &verify, py::arg("signature"), py::arg("digest"),
           "True exactly when `signature` signs the 32-byte `digest` with this key: a DER "
           "signature (at most 72 bytes), or a 65-byte compact one (header 27..34), which "
           "verifies when it recovers this key. False for any other signature; raises "
           "vorn.InputError only for a signature longer than 72 bytes.")
      .def(
          "add",
          [](r1_public& k, buffer_arg digest) {
            const vorn::sha256 d = read_digest(digest, "digest");
            std::lock_guard<std::mutex> g(k.lock);
            return guarded_input(
                "digest is above the group order, or the sum is the point at infinity",
                [&] { return make_public(k.key.add(d)); });
          },
          py::arg("digest"),
          "The key P + d*G for the 32-byte big-endian d. Raises vorn.InputError when d is "
          "above the order or the sum is the point at infinity.");
  def_byte_order(cls, [](const r1_public& k) { return k.compressed; });
  def_immutable_copy(cls);
  return cls;
}

// Equal secrets, read under both locks (one, when both are the same key) and compared in
// constant time.
bool same_secret(r1_private& a, r1_private& b) {
  if (&a == &b) return true;
  std::scoped_lock g(a.lock, b.lock);
  const wiped<vorn::sha256> x{a.key.get_secret()};
  const wiped<vorn::sha256> y{b.key.get_secret()};
  return vorn::equal_in_constant_time(x.value.data(), y.value.data(), x.value.data_size());
}

py::class_<r1_private> bind_private(py::module_& m) {
  py::class_<r1_private> cls(m, "PrivateKey", py::is_final(),
                             R"(A NIST P-256 private key: a secret in [1, n), checked when made.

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
            "__init__(self: vorn.r1.PrivateKey, secret: bytes | bytearray, *, wipe: bool = "
            "False) -> None\n\nThe key of a 32-byte secret. Raises TypeError for another "
            "type, vorn.InputError for another length or a secret not in [1, n).");
    static const parameter hex_params[] = {{"text"}};
    cls.def_static("from_hex", secretly(+[](py::args args, py::kwargs kwargs) {
                     const auto a = read_call("from_hex", hex_params, args, kwargs);
                     wiped<vorn::sha256> s{};
                     secret_from_hex(a[0], s.value);
                     return private_from(s.value);
                   }),
                   "from_hex(text: str) -> vorn.r1.PrivateKey\n\nThe key of 64 hex digits. Raises "
                   "vorn.InputError for any other text, or a secret not in [1, n).");
    static const parameter seed_params[] = {{"seed"}, {"offset"}, {"wipe", true, true}};
    cls.def_static(
        "from_seed", secretly(+[](py::args args, py::kwargs kwargs) {
          const auto a = read_call("from_seed", seed_params, args, kwargs);
          caller_wipe wipe(read_bool(a[2], "wipe", false));
          wipe.add(a[0]);
          const secret_arg s(a[0], "seed", wipe.on());
          const vorn::sha256 o = read_digest(a[1], "offset");
          const char* zero = "seed + offset is a multiple of the group order: no key";
          auto key = std::make_unique<r1_private>(
              guarded_input(zero, [&] { return r1::private_key::generate_from_seed(s.get(), o); }));
          const wiped<vorn::sha256> made{key->key.get_secret()};
          if (!secret_in_range(made.value.data(), vorn::curves::p256::order_bytes))
            throw_input_error(zero);
          return key;
        }),
        "from_seed(seed: bytes | bytearray, offset: bytes | bytearray | memoryview, *, wipe: "
        "bool = False) -> vorn.r1.PrivateKey\n\nThe key (seed + offset) mod n, for a 32-byte "
        "secret seed and a 32-byte offset. Raises vorn.InputError when the sum is a multiple "
        "of n.");
  }
  cls.def_static(
         "generate",
         [] {
           return std::make_unique<r1_private>(
               guarded("OpenSSL could not make a key", [] { return r1::private_key::generate(); }));
         },
         "A new random key.")
      .def("secret", secretly(+[](r1_private& k) {
             std::lock_guard<std::mutex> g(k.lock);
             const wiped<vorn::sha256> s{k.key.get_secret()};
             return secret_bytearray(s.value.data(), s.value.data_size());
           }),
           "A new bytearray of the 32 secret bytes, for the caller to wipe.")
      .def("secret_hex", secretly(+[](r1_private& k) {
             std::lock_guard<std::mutex> g(k.lock);
             const wiped<vorn::sha256> s{k.key.get_secret()};
             return secret_hex_str(s.value.data());
           }),
           "The secret's 64 hex digits (a str, which Python cannot wipe).")
      .def_property_readonly("public_key", secretly(+[](r1_private& k) {
                               std::lock_guard<std::mutex> g(k.lock);
                               return make_public(k.key.get_public_key());
                             }),
                             "The public key.")
      .def("sign", secretly(+[](r1_private& k, buffer_arg digest) {
             const vorn::sha256 d = read_digest(digest, "digest");
             const r1::der_signature sig = guarded("signing failed", [&] {
               py::gil_scoped_release unlocked;
               std::lock_guard<std::mutex> g(k.lock);
               return k.key.sign(d);
             });
             return der_out(sig);
           }),
           py::arg("digest"), "The DER signature (at most 72 bytes) of the 32-byte digest.")
      .def("sign_compact", secretly(+[](r1_private& k, buffer_arg digest) {
             const vorn::sha256 d = read_digest(digest, "digest");
             const r1::compact_signature sig = guarded("signing failed", [&] {
               py::gil_scoped_release unlocked;
               std::lock_guard<std::mutex> g(k.lock);
               return k.key.sign_compact(d);
             });
             return to_bytes(sig.data, sizeof sig.data);
           }),
           py::arg("digest"),
           "The 65-byte compact recoverable signature of the 32-byte digest (s at most n/2).")
      .def("shared_secret", secretly(+[](r1_private& k, r1_public_arg other) {
             r1_public& o = read_public(other, "other");
             const wiped<vorn::sha512> s{guarded("the shared secret failed", [&] {
               py::gil_scoped_release unlocked;
               std::scoped_lock g(k.lock, o.lock);
               return k.key.get_shared_secret(o.key);
             })};
             return secret_bytearray(s.value.data(), s.value.data_size());
           }),
           py::arg("other"),
           "SHA-512 of the x coordinate of the ECDH point, as a new 64-byte bytearray.")
      .def("__repr__", [](const r1_private&) { return "<vorn.r1.PrivateKey, secret hidden>"; });
  def_secret_equality(cls, &same_secret);
  def_immutable_copy(cls);
  return cls;
}

// The uncompressed point of `k`, whose lock is held.
kf::point_bytes point_of(const r1::public_key& k) {
  const r1::public_key_point_data d = k.serialize_ecc_point();
  kf::point_bytes p;
  std::memcpy(p.data, d.data, sizeof p.data);
  return p;
}

}  // namespace

void bind_r1(py::module_& m) {
  auto pub = bind_public(m);
  auto priv = bind_private(m);
  def_key_files(
      pub, priv, {kf::curve::r1, public_type, "vorn.r1.PrivateKey"},
      [](r1_public& k) {
        std::lock_guard<std::mutex> g(k.lock);
        return point_of(k.key);
      },
      [](const kf::point_bytes& p) {
        return public_from_bytes(std::string_view(reinterpret_cast<const char*>(p.data), 65),
                                 "data");
      },
      [](r1_private& k, vorn::secret<32>& secret, kf::point_bytes& point) {
        std::lock_guard<std::mutex> g(k.lock);
        const wiped<vorn::sha256> s{k.key.get_secret()};
        secret = vorn::secret<32>::from_bytes(s.value.data());
        point = point_of(k.key.get_public_key());
      },
      [](const vorn::secret<32>& secret) {
        wiped<vorn::sha256> s{};
        std::memcpy(s.value.data(), secret.data(), 32);
        return private_from(s.value);
      });
}

}  // namespace vorn_python
