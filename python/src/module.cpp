// The Python module vorn._vorn: the library's keys, signatures, commitments, range proofs,
// amounts, names and hashes. The package vorn re-exports it (python/vorn/__init__.py).
//
// Arguments are read and checked while the GIL is held; the library call itself runs without
// it wherever it is long enough for other threads to use the time (signing, verification,
// recovery, shared secrets, range proofs). Every secret the binding copies into C++ is wiped
// when the call ends, on success and failure alike.
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <velqa/chain/name.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>
#include <vorn/fixed_real.hpp>
#include <vorn/uint128.hpp>
#include <vorn/version.hpp>

namespace py = pybind11;

namespace {
// Argument types that take any object, as py::handle does, and are checked by the binding
// itself (so that a wrong one raises the TypeError or ValueError that names it); they exist
// for the names that the generated signatures show.
inline bool any_object(PyObject*) { return true; }
// The check given to pybind11 accepts any object, so overload resolution does not reject a call
// for its argument types. The reading functions below then decide, and can name the argument and
// the type it had. Each class owns a reference, as py::object does, and adds nothing else.
#define VORN_PYTHON_ARGUMENT(NAME)                        \
  class NAME : public py::object {                        \
   public:                                                \
    PYBIND11_OBJECT_DEFAULT(NAME, py::object, any_object) \
  }
VORN_PYTHON_ARGUMENT(buffer_arg);
VORN_PYTHON_ARGUMENT(secret_bytes);
VORN_PYTHON_ARGUMENT(int_arg);
VORN_PYTHON_ARGUMENT(str_arg);
VORN_PYTHON_ARGUMENT(fixed_arg);

}  // namespace

namespace pybind11::detail {
// pybind11 takes the name shown in a signature from this trait, so the specialisations stand in
// its detail namespace and before the first binding that uses one of the types. They change the
// text of the signatures and nothing about what is accepted.
#define VORN_PYTHON_ARGUMENT_NAME(NAME, TEXT)      \
  template <>                                      \
  struct handle_type_name<NAME> {                  \
    static constexpr auto name = const_name(TEXT); \
  }
VORN_PYTHON_ARGUMENT_NAME(buffer_arg, "bytes | bytearray | memoryview");
VORN_PYTHON_ARGUMENT_NAME(secret_bytes, "bytes | bytearray");
VORN_PYTHON_ARGUMENT_NAME(int_arg, "int");
VORN_PYTHON_ARGUMENT_NAME(str_arg, "str");
VORN_PYTHON_ARGUMENT_NAME(fixed_arg, "FixedReal | int | str | decimal.Decimal");
}  // namespace pybind11::detail

namespace {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;

// --- errors ---------------------------------------------------------------------------------

PyObject* error_type = nullptr;
// The three types are null until the module init below makes them. Each pointer keeps the
// reference it got there for the life of the process, so raise_vorn_error can use it at any time.
// The two special types derive from error_type, so `except vorn.Error` catches them as well.
PyObject* assert_error_type = nullptr;
PyObject* unhandled_error_type = nullptr;

// Raises the Python exception of `e`'s family, carrying its code, kind and log messages.
void raise_vorn_error(const vorn::exception& e) {
  // Two codes have a Python class of their own; every other code becomes a plain vorn.Error, and
  // its exact class can still be told from `code` and `kind`.
  PyObject* type = e.code() == vorn::assert_exception::code_value      ? assert_error_type
                   : e.code() == vorn::unhandled_exception::code_value ? unhandled_error_type
                                                                       : error_type;
  // The log goes out twice: as a list with one entry per message, and joined as the exception's
  // text. A log of "a" and "b" gives messages == ["a", "b"] and str(error) == "a; b".
  py::list messages;
  std::string text;
  for (const vorn::log_message& m : e.get_log()) {
    std::string message = m.get_message();
    if (!text.empty()) text += "; ";
    text += message;
    messages.append(py::str(message));
  }
  // An exception without log text would print as an empty string in Python; its class name stands
  // in, while `messages` keeps what the log had.
  if (text.empty()) text = e.name();
  // The instance is built first because the attributes need an object to sit on. PyErr_SetObject
  // takes its own references, so `instance` can be released when the function returns.
  py::object instance = py::reinterpret_borrow<py::object>(type)(py::str(text));
  instance.attr("code") = py::int_(e.code());
  instance.attr("kind") = py::str(e.name());
  instance.attr("messages") = messages;
  PyErr_SetObject(type, instance.ptr());
}

// Marked noreturn so that functions with a result, such as to_fixed and public_from_bytes, may end
// in a throw without a return after it.
[[noreturn]] void throw_type_error(const std::string& what) { throw py::type_error(what); }
[[noreturn]] void throw_value_error(const std::string& what) { throw py::value_error(what); }

std::string type_name(py::handle obj) { return Py_TYPE(obj.ptr())->tp_name; }

// --- arguments ------------------------------------------------------------------------------

// The bytes of a bytes-like argument that is not secret.
std::string read_bytes(py::handle obj, const char* what) {
  // The view is filled only when PyObject_GetBuffer succeeds, and a str is turned away before that
  // call. PyBUF_SIMPLE asks for one contiguous run of bytes, so memoryview(b)[::2] of a longer
  // buffer gets the same TypeError as an object with no buffer at all.
  Py_buffer view;
  if (PyUnicode_Check(obj.ptr()) || PyObject_GetBuffer(obj.ptr(), &view, PyBUF_SIMPLE) != 0) {
    // A failed PyObject_GetBuffer has already set a Python error. It is dropped in favour of the
    // message that names the argument; for a str there is nothing to drop.
    PyErr_Clear();
    throw_type_error(std::string(what) + " must be bytes-like, not " + type_name(obj));
  }
  // The bytes are copied, so the result stays valid after the view is released and does not change
  // when the caller alters a bytearray. This is what lets the bindings use it after they give up
  // the GIL.
  std::string out(static_cast<const char*>(view.buf), static_cast<size_t>(view.len));
  PyBuffer_Release(&view);
  return out;
}

template <size_t N>
void read_fixed(py::handle obj, const char* what, void* out) {
  const std::string b = read_bytes(obj, what);
  // The length must match exactly: nothing is padded or cut. The caller must supply room for N
  // bytes at `out`, which is left untouched when the check fails.
  if (b.size() != N)
    throw_value_error(std::string(what) + " must be " + std::to_string(N) + " bytes, not " +
                      std::to_string(b.size()));
  std::memcpy(out, b.data(), N);
}

vorn::sha256 read_digest(py::handle obj, const char* what) {
  vorn::sha256 d;
  // The 32 bytes are taken as the digest itself; nothing is hashed here. The same reader serves
  // the offsets of child and from_seed and the scalar of add.
  read_fixed<32>(obj, what, d.data());
  return d;
}

// Runs `f` when the scope ends, on every path.
template <typename F>
struct on_exit {
  // What `f` captures by reference must be declared before the guard, because locals are destroyed
  // in reverse order. `f` must not throw: it runs in a destructor, where an escaping exception
  // ends the process.
  F f;
  ~on_exit() { f(); }
};
// on_exit is an aggregate, and C++17 does not deduce its template argument from a braced lambda
// without this guide.
template <typename F>
on_exit(F) -> on_exit<F>;

// A 32-byte secret held in C++, wiped when it goes out of scope.
struct held_secret {
  // Copying is deleted so that a secret stays in the one place that the destructor wipes.
  // Functions that produce a secret write into `value` or take the holder by reference.
  vorn::sha256 value;
  held_secret() = default;
  held_secret(const held_secret&) = delete;
  held_secret& operator=(const held_secret&) = delete;
  ~held_secret() { vorn::secure_wipe(value.data(), value.data_size()); }
};

// A 32-byte secret argument (bytes or bytearray), copied into C++ and wiped there when this
// object ends. With `wipe`, the caller's bytearray is zeroed then too. Only the length of a
// wrong-sized secret ever appears in an error.
class secret_arg {
 public:
  secret_arg(py::handle obj, const char* what, bool wipe)
      : obj_(py::reinterpret_borrow<py::object>(obj)), wipe_(wipe) {
    // The type is settled before anything is read, since the unchecked macros below are valid for
    // these two types alone. Subclasses of bytes and bytearray pass too.
    const bool is_bytearray = PyByteArray_Check(obj.ptr());
    if (!is_bytearray && !PyBytes_Check(obj.ptr()))
      throw_type_error(std::string(what) + " must be bytes or bytearray, not " + type_name(obj));
    // Refused before the secret is copied, so wipe=True either does what it says or fails with an
    // error; it is not silently ignored for a bytes object.
    if (wipe && !is_bytearray)
      throw_type_error(std::string("wipe=True needs ") + what +
                       " as a bytearray: a bytes object cannot be wiped");
    // `p` points into the Python object. It is used up within the constructor, with the GIL held,
    // because a later resize of a bytearray could move its storage.
    const char* p = is_bytearray ? PyByteArray_AS_STRING(obj.ptr()) : PyBytes_AS_STRING(obj.ptr());
    const Py_ssize_t n =
        is_bytearray ? PyByteArray_GET_SIZE(obj.ptr()) : PyBytes_GET_SIZE(obj.ptr());
    if (n != 32) {
      // A constructor that throws does not get its destructor run, so the caller's bytearray has
      // to be wiped by hand here. A 31-byte bytearray passed with wipe=True is zeroed and then
      // reported as "must be 32 bytes, not 31".
      wipe_caller();
      throw_value_error(std::string(what) + " must be 32 bytes, not " + std::to_string(n));
    }
    std::memcpy(value_.value.data(), p, 32);
  }
  secret_arg(const secret_arg&) = delete;
  secret_arg& operator=(const secret_arg&) = delete;
  // Runs with the GIL held: every use releases it in an inner scope.
  ~secret_arg() { wipe_caller(); }
  const vorn::sha256& get() const { return value_.value; }

 private:
  void wipe_caller() {
    // Address and size are asked for again instead of being kept from the constructor: while a
    // binding runs without the GIL, another thread may have resized the bytearray. Wiping at the
    // end, not on reading, also lets one bytearray appear twice in a blind_sum call and give the
    // same value both times.
    if (wipe_ && PyByteArray_Check(obj_.ptr()))
      vorn::secure_wipe(PyByteArray_AS_STRING(obj_.ptr()),
                        static_cast<size_t>(PyByteArray_GET_SIZE(obj_.ptr())));
  }
  py::object obj_;  // owned: an item of an iterable may have no other reference
  bool wipe_;
  held_secret value_;
};

// A secret that the library returned, wiped once Python has its copy.
py::bytearray secret_out(vorn::sha256&& s) {
  // `s` is bound by reference, not moved into a new object, so the wipe hits the storage the
  // caller holds. The result is a bytearray and not bytes because a bytearray can be zeroed by
  // whoever receives it.
  py::bytearray out(s.data(), s.data_size());
  vorn::secure_wipe(s.data(), s.data_size());
  return out;
}
// The same for the 64-byte results of shared_secret.
py::bytearray secret_out(vorn::sha512&& s) {
  py::bytearray out(s.data(), s.data_size());
  vorn::secure_wipe(s.data(), s.data_size());
  return out;
}

// The hex text of a secret, in a string wiped after the call.
std::string secret_hex(vorn::sha256&& s) {
  // The returned string still holds the secret in clear. Every caller passes it straight to
  // wiped_str, which clears it once Python has its copy.
  std::string hex = s.str();
  vorn::secure_wipe(s.data(), s.data_size());
  return hex;
}
py::str wiped_str(std::string&& s) {
  py::str out(s);
  vorn::secure_wipe(s.data(), s.size());
  return out;
}

// 64 hex digits read as a secret into `out`; the copy of the text made here is wiped.
void secret_from_hex(str_arg text, held_secret& out) {
  // Checked by hand because str_arg lets any object through, and the calls below need a real str.
  if (!PyUnicode_Check(text.ptr())) throw_type_error("text must be str, not " + type_name(text));
  Py_ssize_t n = 0;
  // The pointer belongs to the str object, so it is neither freed nor wiped. It is null when the
  // text has no UTF-8 form, as with a lone surrogate; Python's own error for that is then passed
  // on.
  const char* p = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
  if (p == nullptr) throw py::error_already_set();
  std::string hex(p, static_cast<size_t>(n));
  // The guard is in place before the text is parsed, so the copy is also wiped when the digits are
  // refused and the next line throws.
  const on_exit wipe_hex{[&hex] { vorn::secure_wipe(hex.data(), hex.size()); }};
  out.value = vorn::sha256(hex);
}

uint64_t read_u64(py::handle obj, const char* what) {
  // In Python bool is a subclass of int, so without the second test True would pass as 1. The
  // other integer readers make the same exclusion.
  if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be int, not " + type_name(obj));
  // The value returned on failure is 2**64 - 1, which is also a legal input, so the error
  // indicator and not the value tells them apart. 2**64 - 1 passes; -1 and 2**64 set an
  // OverflowError, which becomes a ValueError naming the argument.
  const unsigned long long v = PyLong_AsUnsignedLongLong(obj.ptr());
  if (PyErr_Occurred()) {
    PyErr_Clear();
    throw_value_error(std::string(what) + " must be from 0 to 2**64 - 1");
  }
  return v;
}

int64_t read_i64(py::handle obj, const char* what) {
  if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be int, not " + type_name(obj));
  // As in read_u64, the value returned on failure, here -1, is a legal input too, so
  // PyErr_Occurred decides.
  const long long v = PyLong_AsLongLong(obj.ptr());
  if (PyErr_Occurred()) {
    PyErr_Clear();
    throw_value_error(std::string(what) + " must be from -2**63 to 2**63 - 1");
  }
  return v;
}

int64_t read_ranged(py::handle obj, const char* what, int64_t low, int64_t high) {
  // Both bounds are included. Callers pass the limits of the narrow type they cast to, -128 to 127
  // for int8_t and 0 to 255 for uint8_t, so those casts lose nothing. A number that does not even
  // fit 64 bits is reported with the range of read_i64 instead.
  const int64_t v = read_i64(obj, what);
  if (v < low || v > high)
    throw_value_error(std::string(what) + " must be from " + std::to_string(low) + " to " +
                      std::to_string(high));
  return v;
}

// Python ints and uint128, exactly.
py::int_ to_int(const vorn::uint128& v) {
  // The conversion goes through decimal text because that carries all 128 bits in one step.
  // PyLong_FromString returns a new reference, hence the steal.
  return py::reinterpret_steal<py::int_>(PyLong_FromString(std::string(v).c_str(), nullptr, 10));
}
vorn::uint128 to_uint128(py::handle obj, const char* what) {
  if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be int, not " + type_name(obj));
  py::int_ v = py::reinterpret_borrow<py::int_>(obj);
  const py::int_ zero(0);
  // The bounds are compared as Python ints, which have no width: 2**128 itself does not fit the
  // C++ type, and neither might the value being tested.
  const py::int_ limit = py::int_(1) << py::int_(128);
  if (v < zero || v >= limit)
    throw_value_error(std::string(what) + " must be from 0 to 2**128 - 1");
  // The Mask form returns the value modulo 2**64 instead of failing on a larger one, so it can cut
  // out the low half. For 2**64 + 5 this gives lo = 5, and the shifted value gives hi = 1. The
  // range check above guarantees that nothing is left above hi.
  const uint64_t lo = PyLong_AsUnsignedLongLongMask(v.ptr());
  const uint64_t hi = PyLong_AsUnsignedLongLongMask((v >> py::int_(64)).ptr());
  return vorn::uint128(hi, lo);
}

py::bytes to_bytes(const void* p, size_t n) { return py::bytes(static_cast<const char*>(p), n); }

std::vector<char> read_proof(py::handle obj) {
  // No length is checked here: proofs vary in size, and judging one is left to the library
  // functions that receive it.
  const std::string b = read_bytes(obj, "proof");
  return std::vector<char>(b.begin(), b.end());
}

k1::commitment_type read_commitment(py::handle obj, const char* what = "commitment") {
  k1::commitment_type c;
  // Just the length is checked. Whether the 33 bytes are a usable commitment is found by the
  // library call that uses them, which is why verify_sum can answer False for a malformed one.
  read_fixed<33>(obj, what, c.data);
  return c;
}

std::vector<k1::commitment_type> read_commitments(py::iterable items, const char* what) {
  std::vector<k1::commitment_type> out;
  // The iterable is walked once, so a generator works as well as a list. Each item's bytes are
  // copied before the next is fetched, and the first item of a wrong type or length ends the call.
  for (py::handle item : items) out.push_back(read_commitment(item, what));
  return out;
}

// A public key of either curve from its 33 compressed or 65 uncompressed bytes.
template <typename Key>
Key public_from_bytes(buffer_arg data) {
  // The length alone selects the form, and the array size then selects the constructor of Key. The
  // first byte is not looked at here, so what happens with an odd one depends on the curve's own
  // class.
  const std::string b = read_bytes(data, "data");
  if (b.size() == 33) {
    vorn::array<char, 33> d;
    std::memcpy(d.data, b.data(), 33);
    return Key(d);
  }
  if (b.size() == 65) {
    vorn::array<char, 65> d;
    std::memcpy(d.data, b.data(), 65);
    return Key(d);
  }
  throw_value_error("data must be 33 bytes (compressed) or 65 (uncompressed), not " +
                    std::to_string(b.size()));
}

// The compressed or uncompressed bytes of a public key of either curve.
template <typename Key>
py::bytes public_bytes(const Key& k, bool compressed) {
  // `data` is an array member, so sizeof gives its full length, 33 or 65 bytes. The empty key is
  // not singled out here: the K1 class raises for it, while the R1 class gives zero bytes.
  if (compressed) {
    const auto d = k.serialize();
    return to_bytes(d.data, sizeof d.data);
  }
  const auto d = k.serialize_ecc_point();
  return to_bytes(d.data, sizeof d.data);
}

// --- K1 -------------------------------------------------------------------------------------

k1::compact_signature read_compact(py::handle obj) {
  k1::compact_signature c;
  read_fixed<65>(obj, "signature", c.data);
  return c;
}

std::string k1_repr(const k1::public_key& k) {
  // Validity is asked first because to_base58 raises for an empty key, and a repr that raises
  // would get in the way of debuggers and of error messages that print the object.
  return k.valid() ? "vorn.k1.PublicKey('" + k.to_base58() + "')" : "vorn.k1.PublicKey(empty)";
}

// Arguments declared as std::string are converted by pybind11 itself, unlike the *_arg types,
// which the functions above check. The no-argument overload of to_base58 is picked explicitly,
// since its name alone does not tell pybind11 which one to bind.
void bind_k1(py::module_& m) {
  py::class_<k1::public_key>(m, "PublicKey",
                             R"(A secp256k1 public key, held as its 33 compressed bytes.

Made from 33 (compressed) or 65 (uncompressed) bytes, from its base58 text
(from_text), or by recovery from a signature (recover). Two keys compare
equal when their compressed bytes are; keys order by those bytes and hash.)")
      .def(py::init(&public_from_bytes<k1::public_key>), py::arg("data"),
           "The key of 33 or 65 bytes. Raises ValueError for another length, vorn.AssertError "
           "when 65 bytes are no point on the curve. 33 bytes are taken as they are and "
           "checked when a curve operation needs them.")
      .def_static(
          "from_text", [](const std::string& text) { return k1::public_key::from_base58(text); },
          py::arg("text"),
          "The key of a base58 text made by to_text. Raises vorn.AssertError when the text does "
          "not decode to 37 bytes or its checksum differs, vorn.Error for a character outside "
          "base58.")
      .def_static(
          "recover",
          [](buffer_arg signature, buffer_arg digest, bool canonical) {
            const k1::compact_signature c = read_compact(signature);
            const vorn::sha256 d = read_digest(digest, "digest");
            // Both arguments are C++ copies by now, so no Python object is touched from here on.
            // The key is built before `unlocked` is destroyed, and pybind11 wraps it after the
            // lambda has returned, with the GIL held again.
            py::gil_scoped_release unlocked;
            return k1::public_key(c, d, canonical);
          },
          py::arg("signature"), py::arg("digest"), py::kw_only(), py::arg("canonical") = true,
          "The key that made the 65-byte compact `signature` of the 32-byte `digest`. Raises "
          "vorn.Error for a header outside 27..34, vorn.AssertError for a non-canonical "
          "signature (unless canonical=False) or when no key matches.")
      .def_static(
          "is_canonical",
          [](buffer_arg signature) {
            return k1::public_key::is_canonical(read_compact(signature));
          },
          py::arg("signature"), "True when r and s of the 65-byte signature are canonical.")
      .def_property_readonly("valid", &k1::public_key::valid, "False for the empty key.")
      .def(
          "to_bytes",
          [](const k1::public_key& k, bool compressed) { return public_bytes(k, compressed); },
          py::kw_only(), py::arg("compressed") = true,
          "The 33 compressed or 65 uncompressed bytes. Raises vorn.AssertError for the empty "
          "key (and, uncompressed, for bytes that are no point).")
      .def("__bytes__", [](const k1::public_key& k) { return public_bytes(k, true); })
      .def("to_text", py::overload_cast<>(&k1::public_key::to_base58, py::const_),
           "The base58 text with its checksum. Raises vorn.AssertError for the empty key.")
      .def("__str__", py::overload_cast<>(&k1::public_key::to_base58, py::const_))
      .def("__repr__", &k1_repr)
      .def(
          "add",
          [](const k1::public_key& k, buffer_arg digest) {
            return k.add(read_digest(digest, "digest"));
          },
          py::arg("digest"),
          "The key P + d*G for the 32-byte big-endian d. Raises vorn.AssertError when d is not "
          "below the order, the key is empty or no point, or the sum is infinity.")
      .def(
          "child",
          [](const k1::public_key& k, buffer_arg offset) {
            return k.child(read_digest(offset, "offset"));
          },
          py::arg("offset"), "The child key for the 32-byte `offset`. Raises as add.")
      .def_property_readonly("fingerprint", &k1::public_key::fingerprint,
                             "The first four bytes of RIPEMD-160(SHA-256(key)), as an int.")
      .def(py::self == py::self)
      .def(py::self != py::self)
      .def(py::self < py::self)
      .def("__hash__", [](const k1::public_key& k) {
        // Serialising the empty key raises, so the constant for an empty key is hashed in its
        // place and such a key can still go in a set or dict. Hashing the same bytes that equality
        // is defined on keeps equal keys at equal hashes.
        const k1::public_key_data d = k.valid() ? k.serialize() : k1::empty_pub;
        return py::hash(to_bytes(d.data, sizeof d.data));
      });

  // Equality is bound without a __hash__, and pybind11 then sets __hash__ to None, so putting a
  // private key in a set or using it as a dict key raises TypeError.
  py::class_<k1::private_key>(m, "PrivateKey", R"(A secp256k1 private key: a 32-byte secret.

Made from the secret's bytes (bytes or bytearray; wipe=True zeroes a
bytearray after use), from its 64 hex digits (from_hex), from a seed and an
offset, or at random (generate). Its repr never shows the secret. Two keys
compare equal when their secrets are; keys do not hash.)")
      .def(py::init([](secret_bytes secret, bool wipe) {
             // `s` is a named local so that the reference from get() stays valid while the key is
             // made. The wipe of both copies follows when the lambda ends, whether or not
             // regenerate throws.
             secret_arg s(secret, "secret", wipe);
             return k1::private_key::regenerate(s.get());
           }),
           py::arg("secret"), py::kw_only(), py::arg("wipe") = false,
           "The key of a 32-byte secret, unchecked: a zero secret or one not below the order "
           "is refused when the key is used. Raises TypeError/ValueError for another type or "
           "length.")
      .def_static("generate", &k1::private_key::generate, "A new random key.")
      .def_static(
          "from_hex",
          [](str_arg text) {
            held_secret s;
            secret_from_hex(text, s);
            return k1::private_key::regenerate(s.value);
          },
          py::arg("text"), "The key of 64 hex digits. Raises vorn.Error for any other text.")
      .def_static(
          "from_seed",
          [](secret_bytes seed, buffer_arg offset, bool wipe) {
            // The seed is read before the offset. When the offset then has a wrong type or length,
            // `s` is already complete, and its destructor still wipes the seed and, with
            // wipe=True, the caller's bytearray.
            secret_arg s(seed, "seed", wipe);
            return k1::private_key::generate_from_seed(s.get(), read_digest(offset, "offset"));
          },
          py::arg("seed"), py::arg("offset"), py::kw_only(), py::arg("wipe") = false,
          "The key (seed + offset) mod n, for a 32-byte secret seed and a 32-byte offset.")
      .def(
          "secret", [](const k1::private_key& k) { return secret_out(k.get_secret()); },
          "A new bytearray of the 32 secret bytes, for the caller to wipe.")
      .def(
          "secret_hex",
          [](const k1::private_key& k) { return wiped_str(secret_hex(k.get_secret())); },
          "The secret's 64 hex digits (a str, which Python cannot wipe).")
      .def_property_readonly("public_key", &k1::private_key::get_public_key,
                             "The public key. Raises vorn.AssertError for the empty key or a "
                             "secret not below the order.")
      .def(
          "sign",
          [](const k1::private_key& k, buffer_arg digest, bool canonical) {
            const vorn::sha256 d = read_digest(digest, "digest");
            k1::compact_signature sig;
            {
              // The inner scope ends before to_bytes, which creates a Python object and needs the
              // GIL. No lock is taken around the key, in contrast to the R1 bindings below.
              py::gil_scoped_release unlocked;
              sig = k.sign_compact(d, canonical);
            }
            return to_bytes(sig.data, sizeof sig.data);
          },
          py::arg("digest"), py::kw_only(), py::arg("canonical") = true,
          "The 65-byte deterministic compact signature of the 32-byte digest. Raises "
          "vorn.AssertError for the empty key or a secret not below the order.")
      .def(
          "child",
          [](const k1::private_key& k, buffer_arg offset) {
            return k.child(read_digest(offset, "offset"));
          },
          py::arg("offset"), "The child key for the 32-byte `offset`.")
      .def(
          "shared_secret",
          [](const k1::private_key& k, const k1::public_key& other) {
            // Made in place (no temporary copy is left unwiped), without the GIL.
            vorn::sha512 s = [&] {
              py::gil_scoped_release unlocked;
              return k.get_shared_secret(other);
            }();
            // The GIL is held again here, as secret_out needs in order to make the bytearray. It
            // receives `s` by reference and wipes this very object.
            return secret_out(std::move(s));
          },
          py::arg("other"),
          "SHA-512 of the X coordinate of secret * other, as a new 64-byte bytearray. Raises "
          "vorn.AssertError for an empty key or an `other` that is no point.")
      .def(py::self == py::self)
      .def(py::self != py::self)
      .def("__repr__",
           [](const k1::private_key&) { return "<vorn.k1.PrivateKey, secret hidden>"; });
}

// --- R1 -------------------------------------------------------------------------------------

// An R1 key object may be used by one thread at a time, and Python threads may share one
// while the GIL is released: each holds a lock around every use.
struct r1_public {
  // The mutex makes the wrapper impossible to copy or move, so it lives on the heap from the
  // start. Every binding that reaches `key` must take `lock` first, except on an object that
  // Python has not seen yet.
  r1::public_key key;
  std::mutex lock;
  explicit r1_public(r1::public_key k) : key(std::move(k)) {}
};
// The lock belongs to this object alone: a public key derived from it is a separate object with a
// lock of its own.
struct r1_private {
  r1::private_key key;
  std::mutex lock;
  explicit r1_private(r1::private_key k) : key(std::move(k)) {}
};

// unique_ptr is pybind11's default holder, so Python takes over the object as it is. Nothing here
// touches Python, which is why recover may call it without the GIL.
std::unique_ptr<r1_public> r1_pub(r1::public_key k) {
  return std::make_unique<r1_public>(std::move(k));
}
std::unique_ptr<r1_private> r1_priv(r1::private_key k) {
  return std::make_unique<r1_private>(std::move(k));
}

// The DER signature without the zero bytes that pad it to 72.
py::bytes der_out(const r1::der_signature& sig) {
  // Read as unsigned, since plain char may be signed and would then make the test against 0x80
  // meaningless.
  const auto* p = reinterpret_cast<const unsigned char*>(sig.data);
  size_t n = sizeof sig.data;
  // A DER signature starts with the SEQUENCE tag 0x30 and the length of what follows; below 0x80
  // that length is a single byte. For 30 45 the body has 69 bytes, so 71 are returned. Anything
  // that does not fit this pattern is returned at the full size.
  if (p[0] == 0x30 && p[1] < 0x80 && size_t(p[1]) + 2 <= n) n = size_t(p[1]) + 2;
  return to_bytes(sig.data, n);
}

void bind_r1(py::module_& m) {
  py::class_<r1_public>(m, "PublicKey", R"(A NIST P-256 public key.

Made from 33 (compressed) or 65 (uncompressed) bytes, from its base58 text
(from_text), or by recovery from a compact signature (recover). The C++ key
has no comparison, so neither has this one: compare bytes(key).)")
      .def(
          py::init([](buffer_arg data) { return r1_pub(public_from_bytes<r1::public_key>(data)); }),
          py::arg("data"),
          "The key of 33 or 65 bytes; a first byte of 0 gives the empty key. Raises ValueError "
          "for another length, vorn.Error when the bytes are no point.")
      .def_static(
          "from_text",
          [](const std::string& text) { return r1_pub(r1::public_key::from_base58(text)); },
          py::arg("text"),
          "The key of a base58 text made by to_text. Raises vorn.AssertError for a wrong length "
          "or checksum, vorn.Error for a character outside base58 or bytes that are no point.")
      .def_static(
          "recover",
          [](buffer_arg signature, buffer_arg digest) {
            r1::compact_signature c;
            read_fixed<65>(signature, "signature", c.data);
            const vorn::sha256 d = read_digest(digest, "digest");
            // Declared outside the unlocked scope so that the result outlives it and is handed to
            // pybind11 with the GIL held.
            std::unique_ptr<r1_public> out;
            {
              py::gil_scoped_release unlocked;
              out = r1_pub(r1::public_key(c, d));
            }
            return out;
          },
          py::arg("signature"), py::arg("digest"),
          "The key that made the 65-byte compact `signature` of the 32-byte `digest`. Raises "
          "vorn.Error when no key recovers or s is above n/2.")
      .def_property_readonly(
          "valid",
          [](r1_public& k) {
            // The short calls wait for the lock while holding the GIL. That cannot deadlock with a
            // long call, because the long ones give up the GIL before they lock and unlock before
            // they ask for it back.
            std::lock_guard<std::mutex> g(k.lock);
            return k.key.valid();
          },
          "False for the empty key.")
      .def(
          "to_bytes",
          [](r1_public& k, bool compressed) {
            std::lock_guard<std::mutex> g(k.lock);
            return public_bytes(k.key, compressed);
          },
          py::kw_only(), py::arg("compressed") = true,
          "The 33 compressed or 65 uncompressed bytes (all zero for the empty key).")
      .def("__bytes__",
           [](r1_public& k) {
             std::lock_guard<std::mutex> g(k.lock);
             return public_bytes(k.key, true);
           })
      .def(
          "to_text",
          [](r1_public& k) {
            std::lock_guard<std::mutex> g(k.lock);
            return k.key.to_base58();
          },
          "The base58 text with its checksum.")
      .def("__str__",
           [](r1_public& k) {
             std::lock_guard<std::mutex> g(k.lock);
             return k.key.to_base58();
           })
      .def("__repr__",
           [](r1_public& k) {
             std::lock_guard<std::mutex> g(k.lock);
             // Both calls go to the key itself and not to another binding: those would lock again,
             // and std::mutex may not be locked twice by one thread. Holding one lock across both
             // also means the text belongs to the key whose validity was tested.
             return k.key.valid() ? "vorn.r1.PublicKey('" + k.key.to_base58() + "')"
                                  : std::string("vorn.r1.PublicKey(empty)");
           })
      .def(
          "verify",
          [](r1_public& k, buffer_arg signature, buffer_arg digest) {
            const std::string der = read_bytes(signature, "signature");
            // Refused before the copy below, which would otherwise write past the 72-byte array. A
            // shorter signature is accepted at any length, even empty, and left for verify to
            // judge.
            if (der.size() > sizeof(r1::der_signature))
              throw_value_error("signature must be at most 72 bytes of DER, not " +
                                std::to_string(der.size()));
            r1::der_signature sig;
            // Zeroed first so that the rest of the array has a defined value. A 70-byte signature
            // is followed by two zero bytes, the padded form that der_out strips when signing.
            std::memset(sig.data, 0, sizeof sig.data);
            std::memcpy(sig.data, der.data(), der.size());
            const vorn::sha256 d = read_digest(digest, "digest");
            py::gil_scoped_release unlocked;
            // Taken after the GIL is released, and as the later local it is also released first.
            // In the other order a thread could hold the lock while waiting for the GIL, with the
            // GIL's owner waiting for the lock.
            std::lock_guard<std::mutex> g(k.lock);
            return k.key.verify(d, sig);
          },
          py::arg("signature"), py::arg("digest"),
          "True exactly when `signature` (DER, at most 72 bytes) signs the 32-byte `digest` "
          "with this key; False for the empty key or malformed DER.")
      .def(
          "add",
          [](r1_public& k, buffer_arg digest) {
            const vorn::sha256 d = read_digest(digest, "digest");
            std::lock_guard<std::mutex> g(k.lock);
            // The sum goes into a new wrapper with its own lock; the key it was computed from is
            // left as it was.
            return r1_pub(k.key.add(d));
          },
          py::arg("digest"),
          "The key P + d*G. Raises vorn.Error when d exceeds the order, the sum is infinity or "
          "the key is empty.");

  py::class_<r1_private>(m, "PrivateKey", R"(A NIST P-256 private key.

Made from the secret's 32 bytes (bytes or bytearray; wipe=True zeroes a
bytearray after use), from its 64 hex digits (from_hex), from a seed and an
offset, or at random (generate). Its repr never shows the secret. The C++ key
has no comparison, so neither has this one.)")
      .def(py::init([](secret_bytes secret, bool wipe) {
             // As for K1, the secret is held until the key exists and wiped after. The difference
             // is that a scalar OpenSSL refuses fails here and not at first use.
             secret_arg s(secret, "secret", wipe);
             return r1_priv(r1::private_key::regenerate(s.get()));
           }),
           py::arg("secret"), py::kw_only(), py::arg("wipe") = false,
           "The key of a 32-byte secret. Raises TypeError/ValueError for another type or "
           "length, vorn.Error when OpenSSL refuses the scalar.")
      .def_static(
          "generate", [] { return r1_priv(r1::private_key::generate()); }, "A new random key.")
      .def_static(
          "from_hex",
          [](str_arg text) {
            held_secret s;
            secret_from_hex(text, s);
            return r1_priv(r1::private_key::regenerate(s.value));
          },
          py::arg("text"), "The key of 64 hex digits. Raises vorn.Error for any other text.")
      .def_static(
          "from_seed",
          [](secret_bytes seed, buffer_arg offset, bool wipe) {
            secret_arg s(seed, "seed", wipe);
            return r1_priv(
                r1::private_key::generate_from_seed(s.get(), read_digest(offset, "offset")));
          },
          py::arg("seed"), py::arg("offset"), py::kw_only(), py::arg("wipe") = false,
          "The key (seed + offset) mod n.")
      .def(
          "secret",
          [](r1_private& k) {
            std::lock_guard<std::mutex> g(k.lock);
            // The temporary from get_secret is wiped inside secret_out, before the lock is
            // released.
            return secret_out(k.key.get_secret());
          },
          "A new bytearray of the 32 secret bytes, for the caller to wipe.")
      .def(
          "secret_hex",
          [](r1_private& k) {
            std::lock_guard<std::mutex> g(k.lock);
            return wiped_str(secret_hex(k.key.get_secret()));
          },
          "The secret's 64 hex digits (a str, which Python cannot wipe).")
      .def_property_readonly(
          "public_key",
          [](r1_private& k) {
            std::lock_guard<std::mutex> g(k.lock);
            // A fresh wrapper on each access, so two reads of the property give distinct Python
            // objects. They have no equality of their own; compare their bytes.
            return r1_pub(k.key.get_public_key());
          },
          "The public key. Raises vorn.Error for the empty key.")
      .def(
          "sign",
          [](r1_private& k, buffer_arg digest) {
            const vorn::sha256 d = read_digest(digest, "digest");
            r1::der_signature sig;
            {
              // Three steps in a fixed order: release the GIL, lock the key, sign. Leaving the
              // scope undoes them in reverse, so der_out below runs with the GIL held and the key
              // free for other threads.
              py::gil_scoped_release unlocked;
              std::lock_guard<std::mutex> g(k.lock);
              sig = k.key.sign(d);
            }
            return der_out(sig);
          },
          py::arg("digest"),
          "The DER signature (at most 72 bytes) of the 32-byte digest. Raises vorn.Error when "
          "OpenSSL fails.")
      .def(
          "sign_compact",
          [](r1_private& k, buffer_arg digest) {
            const vorn::sha256 d = read_digest(digest, "digest");
            r1::compact_signature sig;
            {
              py::gil_scoped_release unlocked;
              std::lock_guard<std::mutex> g(k.lock);
              sig = k.key.sign_compact(d);
            }
            // The compact form has a fixed size of 65 bytes, so it goes out whole, without the
            // trimming that DER needs.
            return to_bytes(sig.data, sizeof sig.data);
          },
          py::arg("digest"),
          "The 65-byte compact recoverable signature (s at most n/2). Raises vorn.Error when "
          "OpenSSL fails.")
      .def(
          "shared_secret",
          [](r1_private& k, r1_public& other) {
            vorn::sha512 s = [&] {
              py::gil_scoped_release unlocked;
              // Two objects are in use, so both locks are taken in one step; scoped_lock avoids
              // deadlock whatever order other threads lock them in. The two can never be the same
              // mutex, since one belongs to a private key and the other to a public key.
              std::scoped_lock g(k.lock, other.lock);
              return k.key.get_shared_secret(other.key);
            }();
            return secret_out(std::move(s));
          },
          py::arg("other"),
          "SHA-512 of the x coordinate of the ECDH point, as a new 64-byte bytearray. Raises "
          "vorn.AssertError for an empty key, vorn.Error when OpenSSL refuses.")
      .def("__repr__", [](const r1_private&) { return "<vorn.r1.PrivateKey, secret hidden>"; });
}

// --- commitments and range proofs -----------------------------------------------------------

struct rewound {
  // Holds Python objects, so it has to be built and destroyed with the GIL held. The property
  // hands out this same bytearray and not a copy, so zeroing what `.blind` returns zeroes the one
  // stored here.
  py::bytearray blind;
  uint64_t value;
  py::bytes message;
  uint64_t min_value;
  uint64_t max_value;
};

// The secrets of `items`, each held until `held` ends.
void read_blinds(py::iterable items, bool wipe, std::vector<std::unique_ptr<secret_arg>>& held) {
  // A secret_arg can be neither copied nor moved, so each has its own allocation, and growth of
  // the vector moves pointers but no secrets. If an item is refused, the ones already in `held`
  // are wiped when the caller's vector unwinds.
  for (py::handle item : items) held.push_back(std::make_unique<secret_arg>(item, "blind", wipe));
}

void bind_commitments(py::module_& m) {
  m.def(
      "commit",
      [](secret_bytes blind, int_arg value, bool wipe) {
        secret_arg b(blind, "blind", wipe);
        // Read after the blind on purpose or not, the order has an effect: when the value is out
        // of range, `b` already exists, so wipe=True still zeroes the caller's bytearray.
        const uint64_t v = read_u64(value, "value");
        const k1::commitment_type c = k1::blind(b.get(), v);
        return to_bytes(c.data, sizeof c.data);
      },
      py::arg("blind"), py::arg("value"), py::kw_only(), py::arg("wipe") = false,
      "The 33-byte commitment to `value` (0 to 2**64 - 1) under the 32-byte blinding factor. "
      "Raises vorn.AssertError when the blind is not below n, or blind and value are both 0.");

  m.def(
      "blind_sum",
      [](py::iterable positive, py::iterable negative, bool wipe) {
        // One vector holds both groups, the positive factors first, because k1::blind_sum takes a
        // single list and a count of its leading positive entries.
        std::vector<std::unique_ptr<secret_arg>> held;
        read_blinds(positive, wipe, held);
        // Must be taken between the two reads, while `held` has the positive factors alone. With
        // positive = [a, b] and negative = [c] it is 2 of 3 entries, and the result is a + b - c
        // mod n.
        const auto non_neg = static_cast<uint32_t>(held.size());
        read_blinds(negative, wipe, held);
        // Sized once, so that no copy of a blind is left behind by a reallocation.
        std::vector<k1::blind_factor_type> all;
        all.reserve(held.size());
        // In place before the first copy is made, so the copies are wiped even when blind_sum
        // refuses a factor and throws.
        const on_exit wipe_all{[&all] {
          for (auto& b : all) vorn::secure_wipe(b.data(), b.data_size());
        }};
        for (const auto& h : held) all.push_back(h->get());
        // Declared before the call so that the sum has a holder that wipes it after the bytearray
        // below has been made from it.
        held_secret sum;
        sum.value = k1::blind_sum(all, non_neg);
        return py::bytearray(sum.value.data(), sum.value.data_size());
      },
      py::arg("positive"), py::arg("negative") = py::tuple(), py::kw_only(),
      py::arg("wipe") = false,
      "The sum of the `positive` blinding factors minus the `negative` ones, mod n, as a new "
      "32-byte bytearray. Raises vorn.AssertError when a factor is not below n.");

  m.def(
      "verify_sum",
      [](py::iterable positive, py::iterable negative, int_arg excess) {
        const auto pos = read_commitments(positive, "commitment");
        const auto neg = read_commitments(negative, "commitment");
        const int64_t e = read_i64(excess, "excess");
        // Everything the call needs is in C++ by now. The scope may run to the end of the lambda
        // because the result is a plain bool, which pybind11 converts after the GIL is back.
        py::gil_scoped_release unlocked;
        return k1::verify_sum(pos, neg, e);
      },
      py::arg("positive"), py::arg("negative") = py::tuple(), py::arg("excess") = 0,
      "True when the positive commitments minus the negative ones commit to `excess` with "
      "the blinds cancelling. False otherwise, and for a malformed commitment.");

  m.def(
      "range_proof_sign",
      [](buffer_arg commitment, secret_bytes blind, int_arg value, secret_bytes nonce,
         int_arg min_value, int_arg exp, int_arg min_bits, bool wipe) {
        const k1::commitment_type c = read_commitment(commitment);
        // Both secrets are held before the numbers are read, so a number that is out of range
        // still leads to the wipe of blind and nonce.
        secret_arg b(blind, "blind", wipe);
        secret_arg n(nonce, "nonce", wipe);
        const uint64_t v = read_u64(value, "value");
        const uint64_t min = read_u64(min_value, "min_value");
        // Read through a range check because a bare cast would wrap: 256 would become 0 and ask
        // for another proof than the caller meant. That exp fits in int8_t does not mean the
        // library accepts it; its own limits apply on top.
        const auto e = static_cast<int8_t>(read_ranged(exp, "exp", -128, 127));
        const auto bits = static_cast<uint8_t>(read_ranged(min_bits, "min_bits", 0, 255));
        std::vector<char> proof;
        {
          // b.get() and n.get() refer to the C++ copies, so signing does not depend on the
          // caller's bytearrays, which other threads may change meanwhile.
          py::gil_scoped_release unlocked;
          proof = k1::range_proof_sign(min, c, b.get(), n.get(), e, bits, v);
        }
        return to_bytes(proof.data(), proof.size());
      },
      py::arg("commitment"), py::arg("blind"), py::arg("value"), py::arg("nonce"), py::kw_only(),
      py::arg("min_value") = 0, py::arg("exp") = 0, py::arg("min_bits") = 0,
      py::arg("wipe") = false,
      "A range proof (bytes) that `commitment`, made of `blind` and `value`, holds a value in "
      "[min, min + (2**mantissa - 1) * 10**exp]; all randomness comes from the 32-byte nonce, "
      "which opens the proof again (rewind). exp -1 proves the exact value. Raises "
      "vorn.AssertError when the value is below min_value, an argument is out of range, no "
      "such range fits below 2**64, or the commitment does not match.");

  m.def(
      "verify_range",
      [](buffer_arg commitment, buffer_arg proof) -> py::object {
        const k1::commitment_type c = read_commitment(commitment);
        const std::vector<char> p = read_proof(proof);
        // Filled in by verify_range. They are passed on just when it returns true, so a range from
        // a failed check does not reach Python.
        uint64_t min = 0, max = 0;
        bool ok;
        {
          py::gil_scoped_release unlocked;
          ok = k1::verify_range(min, max, c, p);
        }
        // Failure is None and not an exception. A tuple with two items is true in Python whatever
        // it holds, so `if verify_range(...)` works for the range (0, 0) too.
        if (!ok) return py::none();
        return py::make_tuple(min, max);
      },
      py::arg("commitment"), py::arg("proof"),
      "The range (min, max) that a valid `proof` proves for `commitment`, or None for an "
      "invalid or malformed proof.");

  py::class_<rewound>(m, "Rewound", "What rewind recovers from a range proof.")
      .def_readonly("blind", &rewound::blind, "The blinding factor: a bytearray, to be wiped.")
      .def_readonly("value", &rewound::value, "The committed value.")
      .def_readonly("message", &rewound::message, "The embedded message (empty for ours).")
      .def_readonly("min_value", &rewound::min_value)
      .def_readonly("max_value", &rewound::max_value)
      .def("__repr__", [](const rewound& r) {
        // The repr tends to end up in logs and tracebacks, so it is limited to the range, which
        // anyone holding the proof can read.
        return "Rewound(min_value=" + std::to_string(r.min_value) +
               ", max_value=" + std::to_string(r.max_value) + ", blind and value hidden)";
      });

  m.def(
      "rewind",
      [](buffer_arg commitment, buffer_arg proof, secret_bytes nonce, bool wipe) {
        const k1::commitment_type c = read_commitment(commitment);
        const std::vector<char> p = read_proof(proof);
        secret_arg n(nonce, "nonce", wipe);
        // The library writes the blind straight into the holder, so it is wiped on return and also
        // when the call throws.
        held_secret blind;
        uint64_t value = 0, min = 0, max = 0;
        // The value is confidential as well, and a plain integer has no destructor to clear it.
        // The guard runs after the result below is complete, so the returned copy is unaffected.
        const on_exit wipe_value{[&value] { vorn::secure_clear(value); }};
        std::string message;
        {
          // The three outputs and the message are filled without the GIL; the Python objects made
          // from them wait until this scope has closed.
          py::gil_scoped_release unlocked;
          (void)k1::verify_range_proof_rewind(blind.value, value, message, n.get(), min, max, c, p);
        }
        return rewound{py::bytearray(blind.value.data(), blind.value.data_size()), value,
                       py::bytes(message), min, max};
      },
      py::arg("commitment"), py::arg("proof"), py::arg("nonce"), py::kw_only(),
      py::arg("wipe") = false,
      "Verifies `proof` and opens it with its 32-byte signing nonce: a Rewound with the blind, "
      "the value, the message and the range. Raises vorn.AssertError when the proof is "
      "invalid or the nonce does not open it.");

  // Bound directly on the library's struct, with no wrapper: it holds plain numbers and no secret,
  // so its repr can show all of them.
  py::class_<k1::range_proof_summary>(m, "RangeInfo", "What a range proof states about itself.")
      .def_readonly("exp", &k1::range_proof_summary::exp, "The base-10 exponent (-1: exact).")
      .def_readonly("mantissa", &k1::range_proof_summary::mantissa, "The mantissa bits.")
      .def_readonly("min_value", &k1::range_proof_summary::min_value)
      .def_readonly("max_value", &k1::range_proof_summary::max_value)
      .def("__repr__", [](const k1::range_proof_summary& s) {
        return "RangeInfo(exp=" + std::to_string(s.exp) +
               ", mantissa=" + std::to_string(s.mantissa) +
               ", min_value=" + std::to_string(s.min_value) +
               ", max_value=" + std::to_string(s.max_value) + ")";
      });

  m.def(
      "range_info", [](buffer_arg proof) { return k1::range_get_info(read_proof(proof)); },
      py::arg("proof"),
      "The RangeInfo that `proof` states, after checking its encoding (not its signatures). "
      "Raises vorn.AssertError for a malformed proof.");
}

// --- amounts --------------------------------------------------------------------------------

// A FixedReal from an int, a str, a decimal.Decimal or another FixedReal; None for anything
// else.
std::optional<vorn::fixed_real> as_fixed(py::handle obj) {
  // The tests go from the cheapest to the dearest, and the decimal module is not imported unless
  // the first three have failed. A bool or a float matches none of them and ends as nullopt, which
  // to_fixed turns into a TypeError.
  if (py::isinstance<vorn::fixed_real>(obj)) return obj.cast<vorn::fixed_real>();
  if (PyLong_Check(obj.ptr()) && !PyBool_Check(obj.ptr())) {
    py::int_ v = py::reinterpret_borrow<py::int_>(obj);
    if (v < py::int_(0)) throw_value_error("a FixedReal cannot be negative");
    // The product is a Python int and therefore exact at any size, so the limit can be tested
    // before narrowing. 3 becomes 3 * 10**18 units. The largest integer that passes is
    // 340282366920938463463; one more is above 2**128 units.
    const py::int_ raw = v * py::int_(vorn::fixed_real::scale);
    if (raw >= (py::int_(1) << py::int_(128)))
      throw_value_error("the integer is above the largest FixedReal");
    return vorn::fixed_real::from_fixed(to_uint128(raw, "value"));
  }
  if (PyUnicode_Check(obj.ptr())) return vorn::fixed_real(obj.cast<std::string>());
  py::object decimal = py::module_::import("decimal").attr("Decimal");
  if (py::isinstance(obj, decimal)) {
    // Must come before the text is made, since NaN and infinity would otherwise reach the parser
    // as words.
    if (!obj.attr("is_finite")().cast<bool>()) throw_value_error("the Decimal is not finite");
    // A negative zero is signed too but equals zero, so Decimal("-0") is let through; its sign is
    // removed below.
    if (obj.attr("is_signed")().cast<bool>() && !obj.attr("is_zero")().cast<bool>())
      throw_value_error("a FixedReal cannot be negative");
    // str() of a Decimal may use an exponent, as in "1E+3". The format "f" writes the digits out,
    // here "1000", and without a precision it keeps all of them.
    const std::string text = py::str(py::module_::import("builtins").attr("format")(obj, "f"));
    // After the checks above a minus sign can only belong to a zero: "-0.00" is parsed as "0.00".
    return vorn::fixed_real(text[0] == '-' ? text.substr(1) : text);
  }
  return std::nullopt;
}

vorn::fixed_real to_fixed(py::handle obj) {
  // Where as_fixed finds nothing it can convert, the TypeError comes from here. A value of a good
  // type but out of range has already thrown inside as_fixed.
  if (auto v = as_fixed(obj)) return *v;
  throw_type_error("a FixedReal is made from int, str, decimal.Decimal or FixedReal, not " +
                   type_name(obj));
}

bool is_int(py::handle obj) { return PyLong_Check(obj.ptr()) && !PyBool_Check(obj.ptr()); }

// The arithmetic takes a FixedReal or an int on either side, as Decimal does; anything else
// is NotImplemented, so that Python raises TypeError.
template <typename Op>
auto fixed_op(Op op, bool reflected) {
  // For 5 - x Python calls x.__rsub__(5), so `a` is the right-hand operand. With `reflected` set
  // the operands are swapped back and op(5, x) is computed; without that, subtraction and division
  // would come out the wrong way round.
  return [op, reflected](const vorn::fixed_real& a, py::handle b) -> py::object {
    // Narrower than the constructor: a str or a Decimal converts there but not in arithmetic, so
    // FixedReal("1") + "2" is a TypeError.
    if (!py::isinstance<vorn::fixed_real>(b) && !is_int(b))
      return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    // An int gets the constructor's checks, so adding -1 raises ValueError and does not subtract.
    const vorn::fixed_real o = to_fixed(b);
    return py::cast(reflected ? op(o, a) : op(a, o));
  };
}

// Comparisons with an int are exact for every int, negative and huge ones included.
auto fixed_compare(int op) {
  return [op](const vorn::fixed_real& a, py::handle b) -> py::object {
    // Both sides are compared as Python ints in units of 10**-18. FixedReal("1.5") < 2 compares 15
    // * 10**17 with 2 * 10**18. Since the int is scaled in Python and not converted to a
    // FixedReal, -1 or 10**100 compares correctly where arithmetic would raise.
    py::object left = to_int(a.fixed), right;
    if (py::isinstance<vorn::fixed_real>(b))
      right = to_int(b.cast<vorn::fixed_real>().fixed);
    else if (is_int(b))
      right = py::reinterpret_borrow<py::object>(b) * py::int_(vorn::fixed_real::scale);
    else
      return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    // `op` is one of Python's own comparison codes, so one function serves all six operators. The
    // call returns a new reference, which is taken over without another increment.
    return py::reinterpret_steal<py::object>(PyObject_RichCompare(left.ptr(), right.ptr(), op));
  };
}

void bind_fixed(py::module_& m) {
  using F = vorn::fixed_real;
  // The constructor goes through to_fixed and its default is 0, so FixedReal() is zero. int()
  // divides the raw units by the scale and drops the fraction: 2.75 gives 2. __hash__ is assigned
  // last because attr() leaves the chain of def calls.
  py::class_<F>(m, "FixedReal", R"(An unsigned decimal with exactly 18 fractional digits, exact.

FixedReal(x) takes an int, a str ("12.5", ".5", "7."), a decimal.Decimal or a
FixedReal; a float is refused (TypeError), since a binary fraction is rarely
the decimal meant. Fractional digits after the 18th are dropped. + and - wrap
modulo 2**128 units of 10**-18 as the C++ type does; * and / truncate and
raise vorn.Error on overflow, / raises vorn.AssertError for a zero divisor.
str() is the type's text form ("1.5", "7."); to_decimal() gives a Decimal.
Values compare but do not hash, as in C++.)")
      .def(py::init([](fixed_arg value) { return to_fixed(value); }), py::arg("value") = 0)
      .def_static(
          "from_raw", [](int_arg raw) { return F::from_fixed(to_uint128(raw, "raw")); },
          py::arg("raw"), "The value of `raw` units of 10**-18 (0 to 2**128 - 1).")
      .def_property_readonly(
          "raw", [](const F& v) { return to_int(v.fixed); }, "The value in units of 10**-18.")
      .def("__str__", [](const F& v) { return std::string(v); })
      .def("__repr__", [](const F& v) { return "FixedReal('" + std::string(v) + "')"; })
      .def(
          "to_decimal",
          [](const F& v) { return py::module_::import("decimal").attr("Decimal")(std::string(v)); },
          "The same value as a decimal.Decimal, exactly.")
      .def("__int__", [](const F& v) { return to_int(v.fixed / vorn::uint128(F::scale)); })
      .def("__bool__", [](const F& v) { return v.fixed != vorn::uint128(0); })
      .def("__add__", fixed_op([](F a, const F& b) { return a + b; }, false))
      .def("__radd__", fixed_op([](F a, const F& b) { return a + b; }, true))
      .def("__sub__", fixed_op([](F a, const F& b) { return a - b; }, false))
      .def("__rsub__", fixed_op([](F a, const F& b) { return a - b; }, true))
      .def("__mul__", fixed_op([](F a, const F& b) { return a * b; }, false))
      .def("__rmul__", fixed_op([](F a, const F& b) { return a * b; }, true))
      .def("__truediv__", fixed_op([](F a, const F& b) { return a / b; }, false))
      .def("__rtruediv__", fixed_op([](F a, const F& b) { return a / b; }, true))
      .def("__eq__", fixed_compare(Py_EQ))
      .def("__ne__", fixed_compare(Py_NE))
      .def("__lt__", fixed_compare(Py_LT))
      .def("__le__", fixed_compare(Py_LE))
      .def("__gt__", fixed_compare(Py_GT))
      .def("__ge__", fixed_compare(Py_GE))
      .attr("__hash__") = py::none();
}

// --- names, hashes, base58 ------------------------------------------------------------------

void bind_name(py::module_& m) {
  m.def(
      "encode",
      [](const std::string& text) {
        // Tested first so that a text that would not encode exactly raises instead of yielding the
        // number of some other name.
        if (!velqa::chain::is_valid_name(text))
          throw_value_error("not a valid chain name: '" + text +
                            "' (at most 13 of '.', '1'-'5', 'a'-'z'; the 13th at most 'j')");
        return velqa::chain::string_to_name(text);
      },
      py::arg("text"),
      "The 64-bit value of a chain name. Raises ValueError for a text that is not a valid "
      "name.");
  m.def(
      "decode",
      [](int_arg value) { return velqa::chain::name_to_string(read_u64(value, "value")); },
      py::arg("value"), "The text of a 64-bit name value, without trailing dots.");
  m.def(
      "is_valid", [](const std::string& text) { return velqa::chain::is_valid_name(text); },
      py::arg("text"), "True when `text` encodes exactly.");
}

// The digest of a bytes-like argument, with digest type H.
template <typename H>
py::bytes digest_of(buffer_arg data) {
  const std::string b = read_bytes(data, "data");
  // The hash function takes a 32-bit length, and the cast below would wrap without this test: for
  // 2**32 + 5 bytes it would pass 5 and hash just the start of the data. 2**32 - 1 bytes are still
  // accepted.
  if (b.size() > UINT32_MAX) throw_value_error("data must be shorter than 4 GiB");
  const H h = H::hash(b.data(), static_cast<uint32_t>(b.size()));
  // The size comes from the digest type, so one template returns 20, 32 or 64 bytes according to
  // H.
  return to_bytes(h.data(), h.data_size());
}

void bind_hashes(py::module_& m) {
  m.def("sha256", &digest_of<vorn::sha256>, py::arg("data"),
        "The 32-byte SHA-256 of bytes-like `data`.");
  m.def("sha512", &digest_of<vorn::sha512>, py::arg("data"),
        "The 64-byte SHA-512 of bytes-like `data`.");
  m.def("ripemd160", &digest_of<vorn::ripemd160>, py::arg("data"),
        "The 20-byte RIPEMD-160 of bytes-like `data`.");
  m.def(
      "to_base58",
      [](buffer_arg data) {
        const std::string b = read_bytes(data, "data");
        return vorn::to_base58(b.data(), b.size());
      },
      py::arg("data"), "The base58 text of bytes-like `data`.");
  m.def(
      "from_base58",
      [](const std::string& text) {
        const std::vector<char> b = vorn::from_base58(text);
        return to_bytes(b.data(), b.size());
      },
      py::arg("text"),
      "The bytes of a base58 text. Raises vorn.Error for a character outside "
      "the alphabet.");
}

}  // namespace

// The exception types and their translator are set up before any class is bound. The names of the
// modules are then switched for the time of the binding, so the order of the steps below matters.
PYBIND11_MODULE(_vorn, m) {
  m.doc() = "The vorn library: keys, signatures, commitments, range proofs, amounts, names.";
  m.attr("__version__") = vorn::version::text;

  // Must be made first, because the two types after it name it as their base.
  error_type = PyErr_NewExceptionWithDoc(
      "vorn.Error",
      "An error raised by the library. `code` and `kind` name its class (10 and "
      "'assert_exception' for a failed check); `messages` is its log, the place it was raised "
      "first.",
      PyExc_Exception, nullptr);
  assert_error_type =
      PyErr_NewExceptionWithDoc("vorn.AssertError",
                                "A failed check of the library (code 10); its first message is the "
                                "check's source text, ': ' and what failed.",
                                error_type, nullptr);
  unhandled_error_type = PyErr_NewExceptionWithDoc(
      "vorn.UnhandledError", "A foreign error the library wrapped (code 1).", error_type, nullptr);
  // Assigning the attribute adds a reference for the module, so deleting vorn.Error from Python
  // would not leave the global pointer dangling.
  m.attr("Error") = py::handle(error_type);
  m.attr("AssertError") = py::handle(assert_error_type);
  m.attr("UnhandledError") = py::handle(unhandled_error_type);
  // pybind11 calls this for a C++ exception that leaves a binding. Anything that is not a
  // vorn::exception escapes from here again, and pybind11 offers it to the next translator; that
  // is how type_error and value_error become Python's own exceptions.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vorn::exception& e) {
      raise_vorn_error(e);
    }
  });

  // The submodules are made under this extension's name (so that they take no place in
  // sys.modules that vorn/k1.py and the others own); the types then take their names from
  // the modules users import them from (vorn.k1.PublicKey, vorn.FixedReal), while they are
  // bound, and the extension's own name is restored at the end.
  py::module_ k1m = m.def_submodule("k1", "secp256k1 keys and compact signatures.");
  py::module_ r1m = m.def_submodule("r1", "NIST P-256 keys, DER and compact signatures.");
  py::module_ namem = m.def_submodule("name", "The chain's 64-bit name encoding.");
  k1m.attr("__name__") = "vorn.k1";
  r1m.attr("__name__") = "vorn.r1";
  namem.attr("__name__") = "vorn.name";
  // Renamed after the submodules exist, since def_submodule builds their full names from the name
  // the module has at that moment.
  m.attr("__name__") = "vorn";
  bind_k1(k1m);
  bind_r1(r1m);
  bind_name(namem);
  bind_commitments(m);
  bind_fixed(m);
  bind_hashes(m);
  // Has to follow the last bind call: a class takes its __module__ when it is bound, so one added
  // after this line would present itself as vorn._vorn's.
  m.attr("__name__") = "vorn._vorn";
}
