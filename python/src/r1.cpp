// vorn.r1: NIST P-256 keys, their DER and 65-byte compact signatures. As in vorn.k1, a key is
// checked when it is made. An R1 object of C++ serves one thread at a time, so each use takes
// the object's lock; the GIL is released around the long calls.
#include <cstring>

#include <vorn/core/curves/p256.hpp>

#include "binding.hpp"
#include "key_files.hpp"

namespace vorn_python {

// The compressed bytes come from the member key, since k has been moved from, so key must be
// initialised before compressed. They are worked out once here; verify, public_bytes and the
// comparisons then read them without the lock.
r1_public::r1_public(r1::public_key k) : key(std::move(k)), compressed(key.serialize()) {}

namespace {

const char* const public_type = "vorn.r1.PublicKey";

std::unique_ptr<r1_public> make_public(r1::public_key k) {
  return std::make_unique<r1_public>(std::move(k));
}

// An R1 public key of 33 compressed or 65 uncompressed bytes, refused unless it is a point.
std::unique_ptr<r1_public> public_from_bytes(std::string_view b, const char* what) {
  const std::string w(what);
  // The layout is checked first because the copies below rely on it: past this call, a size other
  // than 33 is taken to be 65 and that many bytes are read.
  check_point_layout(b, w, "an R1 public key");
  if (b.size() == 33) {
    // The 33 bytes hold X and the parity of Y, so Y has to be solved for; that fails for an X with
    // no point, which a check of the layout cannot see.
    r1::public_key_data d;
    std::memcpy(d.data, b.data(), 33);
    return guarded_input((w + " is not an R1 public key: no point of P-256 has this X").c_str(),
                         [&] { return make_public(r1::public_key(d)); });
  }
  r1::public_key_point_data d;
  std::memcpy(d.data, b.data(), 65);
  return guarded_input((w + " is not an R1 public key: the point (X, Y) is not on P-256").c_str(),
                       [&] { return make_public(r1::public_key(d)); });
}

std::unique_ptr<r1_public> recover(const r1::compact_signature& c, const vorn::sha256& d) {
  if (c.data[0] < 27 || c.data[0] > 34)
    throw_input_error("signature is not a compact signature: its first byte is " +
                      std::to_string(c.data[0]) + ", outside 27..34");
  return guarded_input(
      "no public key recovers from this signature and digest, or its s is above n/2 (R1 "
      "compact signatures are made with s at most n/2)",
      [&] {
        // The release lives inside the lambda, so the GIL is held again once the lambda returns or
        // throws, before guarded_input can raise a Python error. Nothing run under it uses Python
        // objects.
        py::gil_scoped_release unlocked;
        return make_public(r1::public_key(c, d));
      });
}

r1_public& read_public(py::handle obj, const char* what) {
  return read_object<r1_public>(obj, what, public_type);
}

std::unique_ptr<r1_private> private_from(const vorn::sha256& secret) {
  // Both ends are refused: 0, which has no public point, and n itself, while 1 and n-1 pass.
  // Secrets read from key files come through here too.
  if (!secret_in_range(secret.data(), vorn::curves::p256::order_bytes))
    throw_input_error("secret is not an R1 private key: it must lie in [1, n), n the group order");
  return std::make_unique<r1_private>(
      guarded("OpenSSL refused the secret", [&] { return r1::private_key::regenerate(secret); }));
}

// The DER signature without the zero bytes that pad it to 72.
py::bytes der_out(const r1::der_signature& sig) {
  const auto* p = reinterpret_cast<const unsigned char*>(sig.data);
  size_t n = sizeof sig.data;
  // Byte 0 is the SEQUENCE tag and byte 1 the length of what follows, so a length of 0x44 (68)
  // gives 70 bytes and drops two of padding. If the tag, the short-form length or the total does
  // not fit, n stays 72 and the whole buffer is returned.
  if (p[0] == 0x30 && p[1] < 0x80 && size_t(p[1]) + 2 <= n) n = size_t(p[1]) + 2;
  return to_bytes(sig.data, n);
}

py::bytes public_bytes(r1_public& k, bool compressed) {
  if (compressed) return to_bytes(k.compressed.data, sizeof k.compressed.data);
  // Only the uncompressed form asks the key object, so only this path needs the lock.
  std::lock_guard<std::mutex> g(k.lock);
  const r1::public_key_point_data d = k.key.serialize_ecc_point();
  return to_bytes(d.data, sizeof d.data);
}

std::string public_text(r1_public& k) {
  // The mutex is not recursive, so a caller must not already hold this key's lock.
  std::lock_guard<std::mutex> g(k.lock);
  return k.key.to_base58();
}

bool verify(r1_public& k, buffer_arg signature, buffer_arg digest) {
  const std::string sig = read_bytes(signature, "signature");
  const vorn::sha256 d = read_digest(digest, "digest");
  const auto header = sig.empty() ? 0 : static_cast<unsigned char>(sig[0]);
  // A DER signature starts with 0x30 (48), outside 27..34, so one that happens to be 65 bytes long
  // still takes the DER path below. An empty signature has header 0 and goes there too.
  if (sig.size() == 65 && header >= 27 && header <= 34) {
    // A compact signature verifies when it recovers this key, the chain's way.
    r1::compact_signature c;
    std::memcpy(c.data, sig.data(), 65);
    // No lock is taken here: the recovered key is a local object, and k.compressed does not change
    // after construction.
    py::gil_scoped_release unlocked;
    try {
      const r1::public_key_data got = r1::public_key(c, d).serialize();
      return std::memcmp(got.data, k.compressed.data, sizeof got.data) == 0;
    } catch (const vorn::exception&) {
      // A signature that no key recovers from is a plain False here, where recover raises for the
      // same input.
      return false;
    }
  }
  if (sig.size() > sizeof(r1::der_signature))
    throw_input_error(
        "signature must be a 65-byte compact signature or at most 72 bytes of "
        "DER, not " +
        std::to_string(sig.size()) + " bytes");
  r1::der_signature der;
  // DER varies in length but the type holds 72 bytes, so a 70-byte signature is followed by two
  // zeros, the same padding der_out removes. Without this the verifier would be handed unset
  // bytes.
  std::memset(der.data, 0, sizeof der.data);
  std::memcpy(der.data, sig.data(), sig.size());
  // The GIL is released before the lock is waited for, and as locals die in reverse order, the
  // lock is freed before the GIL is taken back. The other order could deadlock: this thread would
  // hold the lock and wait for the GIL, while one in public_text held the GIL and waited for the
  // lock.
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
  def_public_key_makers(cls, &public_from_bytes);
  cls.def_static(
         "from_text",
         [](str_arg text) {
           const std::string t(read_text(text, "text"));
           std::unique_ptr<r1_public> key = guarded_input(
               "text is not an R1 public key text: it must be the base58 of the 33 bytes of a "
               "point and their 4-byte checksum",
               [&] { return make_public(r1::public_key::from_base58(t)); });
           // Decoding without an error is not enough, as the result may be the empty key. It is
           // turned away here because the valid property below answers True without looking.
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
            // The lock covers the whole call because add works on the shared key object; the
            // result is a new object with a lock of its own. For P = G and d = n-1 the sum is n*G,
            // the point at infinity, which is refused.
            std::lock_guard<std::mutex> g(k.lock);
            return guarded_input(
                "digest is above the group order, or the sum is the point at infinity",
                [&] { return make_public(k.key.add(d)); });
          },
          py::arg("digest"),
          "The key P + d*G for the 32-byte big-endian d. Raises vorn.InputError when d is "
          "above the order or the sum is the point at infinity.");
  // Comparing and hashing use the stored bytes alone, so they need no lock on either key.
  def_byte_order(cls, [](const r1_public& k) { return k.compressed; });
  def_immutable_copy(cls);
  return cls;
}

// Equal secrets, read under both locks (one, when both are the same key) and compared in
// constant time.
bool same_secret(r1_private& a, r1_private& b) {
  // std::scoped_lock must not be given one mutex twice, so the same object is answered before any
  // lock is taken.
  if (&a == &b) return true;
  // Taking both locks in one step avoids a deadlock when one thread compares a with b and another
  // b with a.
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
  def_private_key_makers(
      cls, "vorn.r1.PrivateKey", &private_from,
      [](const vorn::sha256& seed, const vorn::sha256& offset) {
        auto key = std::make_unique<r1_private>(guarded_input(
            zero_seed_words, [&] { return r1::private_key::generate_from_seed(seed, offset); }));
        // Generating without an error is not taken as proof of the range: the secret is read back
        // and held to the same [1, n) rule as in private_from. No lock is needed, as no other
        // thread has the key yet.
        const wiped<vorn::sha256> made{key->key.get_secret()};
        if (!secret_in_range(made.value.data(), vorn::curves::p256::order_bytes))
          throw_input_error(zero_seed_words);
        return key;
      });
  cls.def_static("generate", secretly(+[] {
                   return std::make_unique<r1_private>(guarded(
                       "OpenSSL could not make a key", [] { return r1::private_key::generate(); }));
                 }),
                 "A new random key.")
      .def("secret", secretly(+[](r1_private& k) {
             std::lock_guard<std::mutex> g(k.lock);
             // The copy is wiped when s goes out of scope, which happens after the returned
             // bytearray has been built from it, so only the bytearray lives on.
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
                               // The public key is derived anew at each read, so two reads give
                               // equal keys but separate objects, each with its own lock.
                               std::lock_guard<std::mutex> g(k.lock);
                               return make_public(k.key.get_public_key());
                             }),
                             "The public key.")
      .def("sign", secretly(+[](r1_private& k, buffer_arg digest) {
             // The digest is read while the GIL is still held, as it comes from a Python object;
             // the signing below runs without the GIL and, as in verify, takes the lock only after
             // releasing it.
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
               // The call uses both key objects, so both locks are held, taken together and only
               // after the GIL is released.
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

}  // namespace

// The public class is bound first, so pybind11 knows the type when the private class binds methods
// that return or take it. The key-file calls come last because def_key_files adds them to both
// class objects.
void bind_r1(py::module_& m) {
  auto pub = bind_public(m);
  auto priv = bind_private(m);
  def_key_files(
      pub, priv, {kf::curve::r1, "vorn.r1.PrivateKey"},
      [](r1_public& k) {
        std::lock_guard<std::mutex> g(k.lock);
        return point_of(k.key.serialize_ecc_point());
      },
      &public_from_bytes,
      [](r1_private& k, vorn::secret<32>& secret, kf::point_bytes& point) {
        // One lock covers both reads, since def_key_files takes none itself. The secret passes
        // through a copy that is wiped on return, and the point is derived from the same private
        // key, so the two written to the file match.
        std::lock_guard<std::mutex> g(k.lock);
        const wiped<vorn::sha256> s{k.key.get_secret()};
        secret = secret_of(s.value);
        point = point_of(k.key.get_public_key().serialize_ecc_point());
      },
      &private_from);
}

}  // namespace vorn_python
