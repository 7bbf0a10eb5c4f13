// vorn.k1: secp256k1 keys and their 65-byte compact signatures. A key is checked when it is
// made, so that every PublicKey is a point of the curve and every PrivateKey a secret in
// [1, n); the C++ types underneath keep the chain's own unchecked behaviour.
#include <cstring>

#include <vorn/core/curves/secp256k1.hpp>

#include "binding.hpp"
#include "key_files.hpp"

namespace vorn_python {
namespace {

// The type name that read_public hands to read_object.
const char* const public_type = "vorn.k1.PublicKey";

// A K1 public key of 33 compressed or 65 uncompressed bytes, refused unless it is a point.
k1::public_key public_from_bytes(std::string_view b, const char* what) {
  // The one gate for public keys made from bytes: the byte and hex makers, key files and from_text
  // all pass through it. check_point_layout must leave only lengths 33 and 65, because the code
  // below treats whatever is not 33 bytes as 65 and copies that many.
  const std::string w(what);
  check_point_layout(b, w, "a K1 public key");
  if (b.size() == 33) {
    k1::public_key_data d;
    std::memcpy(d.data, b.data(), 33);
    k1::public_key key(d);
    // The C++ key takes any 33 bytes; the point is checked by decompressing it.
    guarded_input((w + " is not a K1 public key: no point of secp256k1 has this X").c_str(),
                  [&] { (void)key.serialize_ecc_point(); });
    // The decompressed point was discarded; what mattered was that computing it did not throw.
    return key;
  }
  k1::public_key_point_data d;
  std::memcpy(d.data, b.data(), 65);
  // Here building the key is itself the check, so the constructor runs inside the guard. The
  // temporary string behind c_str() lives until the full expression ends, which covers the call.
  return guarded_input(
      (w + " is not a K1 public key: the point (X, Y) is not on secp256k1").c_str(),
      [&] { return k1::public_key(d); });
}

// The compressed form is read off directly, while the 65-byte form needs Y computed from X, a step
// that can throw and so runs under guarded.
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
  // The header and the canonical rule are tested ahead of the recovery so that each refusal has
  // its own message; a failure inside the recovery gets only the general one.
  if (c.data[0] < 27 || c.data[0] > 34)
    throw_input_error("signature is not a compact signature: its first byte is " +
                      std::to_string(c.data[0]) + ", outside 27..34");
  if (canonical && !k1::public_key::is_canonical(c))
    throw_input_error(
        "signature is not canonical (r and s must lie in [2**247, 2**255)); "
        "canonical=False recovers from it anyway");
  // The GIL is released inside the lambda, not around the guard. If the recovery throws, unwinding
  // takes the GIL back before the exception leaves the lambda, so a Python error can then be
  // built.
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
  // The range is settled before regenerate runs. This function is handed both to the key makers
  // and to the key-file reader, so a secret from a file meets the same test as one from raw bytes.
  if (!secret_in_range(secret.data(), vorn::curves::secp256k1::order_bytes))
    throw_input_error("secret is not a K1 private key: it must lie in [1, n), n the group order");
  return k1::private_key::regenerate(secret);
}

// A derived key, refused when the derivation lands on zero.
k1::private_key nonzero(k1::private_key k, const char* words) {
  // A default-constructed key serves as the zero secret to compare with. The caller supplies the
  // words, since a seed and a child offset need different ones.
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
  // Handing over public_from_bytes gives these makers the same point check as the other ways in.
  def_public_key_makers(cls, &public_from_bytes);
  cls.def_static(
         "from_text",
         [](str_arg text) {
           const std::string t(read_text(text, "text"));
           // from_base58 answers for the encoding and the checksum. A good checksum does not show
           // that the 33 bytes are a point, so the result is not returned yet.
           const k1::public_key key = guarded_input(
               "text is not a K1 public key text: it must be the base58 of 33 key bytes and "
               "their 4-byte checksum",
               [&] { return k1::public_key::from_base58(t); });
           // Back to the 33 bytes and through public_from_bytes, which decompresses them; without
           // this, a text with a valid checksum but no point behind its X would become a
           // PublicKey.
           const k1::public_key_data d = key.serialize();
           return public_from_bytes(std::string_view(d.data, sizeof d.data), "text");
         },
         py::arg("text"),
         "The key of its base58 text (to_text). Raises vorn.InputError for a text that is not "
         "base58, does not decode to 37 bytes, has another checksum, or holds no point.")
      .def_static(
          "recover",
          [](buffer_arg signature, buffer_arg digest, bool_arg canonical) {
            // Both buffers are read, and a wrong length refused, before any curve arithmetic
            // starts.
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
            // Looks at the signature alone: no digest is needed and no key is recovered.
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
            // The three arguments are read first, as this is the part that may raise and that
            // needs the GIL. From here on a bad signature is an answer, False, and not an error.
            const k1::compact_signature c = read_compact(signature);
            const vorn::sha256 d = read_digest(digest, "digest");
            const bool check = read_bool(canonical, "canonical", true);
            // The tests that recover turns into exceptions, repeated here as plain False. They
            // cost little and spare the recovery for a signature that cannot pass.
            if (c.data[0] < 27 || c.data[0] > 34) return false;
            if (check && !k1::public_key::is_canonical(c)) return false;
            // Everything below works on C++ values, so the GIL can stay released through the catch
            // as well.
            py::gil_scoped_release unlocked;
            try {
              // Verification by recovery: the signature and digest yield one key, and the
              // signature is good when that key is this one. A valid signature by another key
              // therefore gives False without an exception.
              return k1::public_key(c, d, check) == k;
            } catch (const vorn::exception&) {
              // A failed recovery means that no key made this signature, which for the caller is
              // the same as a mismatch.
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
            // One message names both causes, since the failure does not tell them apart here: d at
            // or above the order n, or d*G equal to -P.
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
            // The offset is not the number added to the key. It is hashed together with the key
            // bytes, and the hash is what gets added, so the same offset gives different children
            // for different keys.
            const vorn::sha256 o = read_digest(offset, "offset");
            return guarded_input("the child of this offset is the point at infinity",
                                 [&] { return k.child(o); });
          },
          py::arg("offset"),
          "The child key for the 32-byte `offset`: add(SHA-256(bytes(key) + offset)).");
  // A point has exactly one compressed form, so equality, order and hash taken from these bytes
  // agree with each other.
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
  // A single secret goes through private_from and its range test. A seed with an offset yields a
  // derived secret instead, which is tested for zero after the derivation.
  def_private_key_makers(cls, "vorn.k1.PrivateKey", &private_from,
                         [](const vorn::sha256& seed, const vorn::sha256& offset) {
                           return nonzero(k1::private_key::generate_from_seed(seed, offset),
                                          zero_seed_words);
                         });
  // The unary plus turns the captureless lambda into a plain function pointer, the form in which
  // each method of this class is handed to secretly.
  cls.def_static("generate", secretly(+[] { return k1::private_key::generate(); }),
                 "A new random key.")
      .def("secret", secretly(+[](const k1::private_key& k) {
             // The copy of the secret is held in a wiped holder. The bytearray is built from it
             // before the holder goes out of scope, so the caller's bytearray is the copy that
             // remains.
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
             // Digest and flag are read while the GIL is held, because they come from Python
             // objects; the signing below uses only the C++ copies.
             const vorn::sha256 d = read_digest(digest, "digest");
             const bool c = read_bool(canonical, "canonical", true);
             // The GIL is released inside the lambda and is held again when guarded deals with an
             // exception and when to_bytes creates the result.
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
             // Adding the offset's hash to the secret can land on zero modulo the order, which is
             // no key; nonzero refuses it.
             return nonzero(k.child(o), "the child of this offset is zero: no key");
           }),
           py::arg("offset"), "The child key for the 32-byte `offset`.")
      .def("shared_secret", secretly(+[](const k1::private_key& k, k1_public_arg other) {
             // other is resolved to its C++ key before the GIL goes, as a wrong type must raise a
             // Python error.
             const k1::public_key& o = read_public(other, "other");
             // The 64-byte result is as secret as the key, so it too stays in a wiped holder until
             // it is copied into the bytearray.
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
  // Equality is set up on its own, without the byte order and hash that PublicKey gets: private
  // keys have no order and do not hash.
  def_secret_equality(cls,
                      [](const k1::private_key& a, const k1::private_key& b) { return a == b; });
  def_immutable_copy(cls);
  return cls;
}

}  // namespace

// Both classes must exist before def_key_files, which adds the reading and writing of key files to
// the two of them together.
void bind_k1(py::module_& m) {
  auto pub = bind_public(m);
  auto priv = bind_private(m);
  // The curve tag makes a file of the other curve a refusal. The two public_from_bytes and
  // private_from arguments rebuild keys from a file under the same checks as elsewhere, and the
  // two lambdas take keys apart for writing.
  def_key_files(
      pub, priv, {kf::curve::k1, "vorn.k1.PrivateKey"},
      [](const k1::public_key& k) { return point_of(k.serialize_ecc_point()); }, &public_from_bytes,
      [](const k1::private_key& k, vorn::secret<32>& secret, kf::point_bytes& point) {
        // A private key file is written from the secret and its public point, so both are filled
        // in here, with the local copy of the secret in a wiped holder.
        const wiped<vorn::sha256> s{k.get_secret()};
        secret = secret_of(s.value);
        point = point_of(k.get_public_key().serialize_ecc_point());
      },
      &private_from);
}

}  // namespace vorn_python
