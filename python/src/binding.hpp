#pragma once
// What every part of the Python module vorn._vorn shares: the argument types its signatures
// show, the readers that check each argument where it enters, the secrets it copies into C++
// and wipes, the errors it raises, and the objects it binds.
//
// Rules the parts keep:
// - Every argument is taken as a Python object and checked here, so that a wrong one raises
//   TypeError or vorn.InputError (a ValueError) naming the argument; no pybind11 caster fails
//   on a caller's value, since its "Invoked with" message would show the value.
// - Calls that take a secret read their arguments with read_call, whose errors name no value.
// - Methods take their object by reference (never a member pointer, which a None reaches as a
//   null pointer), and the casters below refuse an object that __new__ made without __init__.
// - Library calls run through `guarded`, which turns the library's exceptions into the
//   module's errors with words of the call's own; the long ones release the GIL inside.
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>
#include <vorn/fixed_real.hpp>

namespace py = pybind11;

namespace vorn_python {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;

// --- the objects bound ------------------------------------------------------------------------

/// An R1 public key, its compressed bytes kept beside it: they compare, order and hash the key
/// without OpenSSL. The C++ key serves one thread at a time, so every use holds `lock`.
struct r1_public {
  explicit r1_public(r1::public_key k);
  r1::public_key key;
  r1::public_key_data compressed;
  std::mutex lock;
};

/// An R1 private key; every use holds `lock`.
struct r1_private {
  explicit r1_private(r1::private_key k) : key(std::move(k)) {}
  r1::private_key key;
  std::mutex lock;
};

/// What rewind recovers. The blind is a bytearray for the caller to wipe; the value a Python
/// int, so that no C++ copy of it outlives the call.
struct rewound {
  py::bytearray blind;
  py::int_ value;
  py::bytes message;
  uint64_t min_value;
  uint64_t max_value;
};

/// Raises TypeError for an object of `type` that __new__ made and __init__ never filled.
[[noreturn]] void throw_unmade(const py::detail::type_info* type);

}  // namespace vorn_python

namespace pybind11::detail {

// The caster of every class bound here: as pybind11's own, but an object that holds no value
// (made by __new__ without __init__) is refused instead of being read as fresh memory.
template <typename T>
class made_caster : public type_caster_base<T> {
 public:
  bool load(handle src, bool convert) {
    return this->template load_impl<made_caster<T>>(src, convert);
  }
  void load_value(value_and_holder&& v_h) {
    if (!v_h.holder_constructed()) vorn_python::throw_unmade(this->typeinfo);
    this->value = v_h.value_ptr();
  }
};

#define VORN_PYTHON_BOUND_CLASS(T) \
  template <>                      \
  class type_caster<T> : public made_caster<T> {}
VORN_PYTHON_BOUND_CLASS(vorn::ecc::public_key);
VORN_PYTHON_BOUND_CLASS(vorn::ecc::private_key);
VORN_PYTHON_BOUND_CLASS(vorn_python::r1_public);
VORN_PYTHON_BOUND_CLASS(vorn_python::r1_private);
VORN_PYTHON_BOUND_CLASS(vorn::fixed_real);
VORN_PYTHON_BOUND_CLASS(vorn_python::rewound);
VORN_PYTHON_BOUND_CLASS(vorn::ecc::range_proof_summary);
#undef VORN_PYTHON_BOUND_CLASS

}  // namespace pybind11::detail

namespace vorn_python {

// --- the names signatures show ----------------------------------------------------------------

// Objects taken or returned as they are, which the binding checks (or makes) itself; each
// exists for the name that help() shows for it.
inline bool any_object(PyObject*) { return true; }
#define VORN_PYTHON_OBJECT(NAME)                          \
  class NAME : public py::object {                        \
   public:                                                \
    PYBIND11_OBJECT_DEFAULT(NAME, py::object, any_object) \
  }
VORN_PYTHON_OBJECT(buffer_arg);
VORN_PYTHON_OBJECT(secret_arg_type);
VORN_PYTHON_OBJECT(int_arg);
VORN_PYTHON_OBJECT(str_arg);
VORN_PYTHON_OBJECT(bool_arg);
VORN_PYTHON_OBJECT(fixed_arg);
VORN_PYTHON_OBJECT(number_arg);
VORN_PYTHON_OBJECT(any_arg);
VORN_PYTHON_OBJECT(memo_arg);
VORN_PYTHON_OBJECT(commitments_arg);
VORN_PYTHON_OBJECT(k1_public_arg);
VORN_PYTHON_OBJECT(r1_public_arg);
VORN_PYTHON_OBJECT(range_result);
VORN_PYTHON_OBJECT(decimal_result);
VORN_PYTHON_OBJECT(bool_or_not_implemented);
VORN_PYTHON_OBJECT(fixed_or_not_implemented);
#undef VORN_PYTHON_OBJECT

/// An object of the bound class T, named as T in signatures.
template <typename T>
class instance_of : public py::object {
 public:
  PYBIND11_OBJECT_DEFAULT(instance_of, py::object, any_object)
};

}  // namespace vorn_python

namespace pybind11::detail {
#define VORN_PYTHON_OBJECT_NAME(NAME, TEXT)        \
  template <>                                      \
  struct handle_type_name<vorn_python::NAME> {     \
    static constexpr auto name = const_name(TEXT); \
  }
VORN_PYTHON_OBJECT_NAME(buffer_arg, "bytes | bytearray | memoryview");
VORN_PYTHON_OBJECT_NAME(secret_arg_type, "bytes | bytearray");
VORN_PYTHON_OBJECT_NAME(int_arg, "int");
VORN_PYTHON_OBJECT_NAME(str_arg, "str");
VORN_PYTHON_OBJECT_NAME(bool_arg, "bool");
VORN_PYTHON_OBJECT_NAME(fixed_arg, "vorn.FixedReal | int | str | decimal.Decimal");
VORN_PYTHON_OBJECT_NAME(number_arg, "vorn.FixedReal | int | decimal.Decimal");
VORN_PYTHON_OBJECT_NAME(any_arg, "object");
VORN_PYTHON_OBJECT_NAME(memo_arg, "dict[int, object]");
VORN_PYTHON_OBJECT_NAME(commitments_arg, "Iterable[bytes | bytearray | memoryview]");
VORN_PYTHON_OBJECT_NAME(k1_public_arg, "vorn.k1.PublicKey");
VORN_PYTHON_OBJECT_NAME(r1_public_arg, "vorn.r1.PublicKey");
VORN_PYTHON_OBJECT_NAME(range_result, "tuple[int, int] | None");
VORN_PYTHON_OBJECT_NAME(decimal_result, "decimal.Decimal");
VORN_PYTHON_OBJECT_NAME(bool_or_not_implemented, "bool");
VORN_PYTHON_OBJECT_NAME(fixed_or_not_implemented, "vorn.FixedReal");
#undef VORN_PYTHON_OBJECT_NAME
template <typename T>
struct handle_type_name<vorn_python::instance_of<T>> {
  static constexpr auto name = const_name<T>();
};
}  // namespace pybind11::detail

namespace vorn_python {

// --- errors -----------------------------------------------------------------------------------

/// The module's exception types, made when the module loads.
struct error_types {
  PyObject* error = nullptr;             // vorn.Error
  PyObject* assert_error = nullptr;      // vorn.AssertError
  PyObject* unhandled_error = nullptr;   // vorn.UnhandledError
  PyObject* input_error = nullptr;       // vorn.InputError: vorn.Error and ValueError
  PyObject* division_by_zero = nullptr;  // vorn.DivisionByZero: AssertError, ZeroDivisionError
  PyObject* overflow = nullptr;          // vorn.Overflow: vorn.Error and OverflowError
};
/// The types; valid once make_error_types has run.
const error_types& errors();
/// Makes the exception types, adds them to `m` and registers the translation of the
/// library's exceptions that no call turned into words of its own.
void make_error_types(py::module_& m);

/// Sets the Python error `type`(`words`), with the library's code, kind and log of `e` when
/// given (0, "exception" and no messages otherwise), and throws py::error_already_set.
[[noreturn]] void raise(PyObject* type, const std::string& words,
                        const vorn::exception* e = nullptr);
/// Raises vorn.InputError: an argument's value was refused.
[[noreturn]] void throw_input_error(const std::string& words, const vorn::exception* e = nullptr);
/// Raises TypeError.
[[noreturn]] void throw_type_error(const std::string& words);
/// The exception type that stands for the library's `e`: AssertError, UnhandledError or Error.
PyObject* error_type_of(const vorn::exception& e);

/// The result of `f()`; a vorn::exception it throws becomes `type` (by default the one that
/// stands for it) with `words` as its text and the library's messages kept. `f` may release
/// the GIL inside: the exception is turned into Python's once it is held again.
template <typename F>
auto guarded(const char* words, F&& f, PyObject* type = nullptr) -> decltype(f()) {
  try {
    return f();
  } catch (const vorn::exception& e) {
    raise(type ? type : error_type_of(e), words, &e);
  }
}
/// As guarded, raising vorn.InputError.
template <typename F>
auto guarded_input(const char* words, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const vorn::exception& e) {
    throw_input_error(words, &e);
  }
}

/// The name of `obj`'s type, for messages.
std::string type_name(py::handle obj);
/// `text` as a str, bytes that are not UTF-8 escaped rather than refused.
py::str lenient_str(std::string_view text);

// --- arguments --------------------------------------------------------------------------------

/// One parameter of a call read by read_call.
struct parameter {
  const char* name;
  bool optional = false;      // may be left out (it then reads as a null handle)
  bool keyword_only = false;  // only by name; keyword-only parameters come last
};

/// Binds a call's arguments to `params` as Python binds them to a def: `out[i]` is the
/// argument of params[i], a null handle for an optional one left out. Raises TypeError naming
/// the function and the parameter, never a value, for a missing, repeated or unknown argument
/// or too many positional ones.
void read_call(const char* function, std::span<const parameter> params, const py::args& args,
               const py::kwargs& kwargs, py::handle* out);
template <size_t N>
std::array<py::handle, N> read_call(const char* function, const parameter (&params)[N],
                                    const py::args& args, const py::kwargs& kwargs) {
  std::array<py::handle, N> out{};
  read_call(function, std::span<const parameter>(params, N), args, kwargs, out.data());
  return out;
}

/// The bytes of a bytes-like argument, exported while this object lives and released when it
/// goes, on every path. Raises TypeError for a str, for an object without a buffer and, saying
/// so, for a buffer that is not contiguous.
class buffer_view {
 public:
  buffer_view(py::handle obj, const char* what);
  buffer_view(const buffer_view&) = delete;
  buffer_view& operator=(const buffer_view&) = delete;
  ~buffer_view() { PyBuffer_Release(&view_); }
  const char* data() const { return static_cast<const char*>(view_.buf); }
  size_t size() const { return static_cast<size_t>(view_.len); }

 private:
  Py_buffer view_;
};

/// A copy of the bytes of a bytes-like argument that is not secret. Raises as buffer_view.
std::string read_bytes(py::handle obj, const char* what);
/// The N bytes of a bytes-like argument into `out`. Raises as buffer_view, and InputError for
/// another length.
void read_exact(py::handle obj, const char* what, void* out, size_t n);
/// A 32-byte digest (or offset, or tweak).
vorn::sha256 read_digest(py::handle obj, const char* what);
/// A 33-byte commitment.
k1::commitment_type read_commitment(py::handle obj, const char* what = "commitment");
/// A 65-byte compact signature.
k1::compact_signature read_compact(py::handle obj);

/// An int argument (not a bool) in 0..2**64 - 1; TypeError or InputError otherwise.
uint64_t read_u64(py::handle obj, const char* what);
/// An int argument (not a bool) in low..high.
int64_t read_ranged(py::handle obj, const char* what, int64_t low, int64_t high);
/// A bool argument; `absent` for a null handle. TypeError for anything but True and False.
bool read_bool(py::handle obj, const char* what, bool absent);
/// The UTF-8 of a str argument. TypeError for another type, InputError for a str that has no
/// UTF-8 form (a lone surrogate).
std::string_view read_text(py::handle obj, const char* what);

/// Refuses `b` unless it has the length and first byte of a point's 33 compressed or 65
/// uncompressed bytes; `what` names the argument and `key` the kind of key ("a K1 public
/// key") in the words. Whether it is a point is the curve's to check.
void check_point_layout(std::string_view b, const std::string& what, const char* key);

/// The bytes of a str of hex digits, as bytes.fromhex reads it (public bytes only).
/// TypeError for another type, InputError for text that is not hex.
std::string read_hex(py::handle obj, const char* what);

/// An int of Python for a 128-bit unsigned value, and back: InputError outside 0..2**128 - 1.
py::int_ to_int(const vorn::uint128& v);
vorn::uint128 to_uint128(py::handle obj, const char* what);

py::bytes to_bytes(const void* p, size_t n);

// --- secrets ----------------------------------------------------------------------------------

/// A value wiped when it goes: for a secret the library returns, made in place from the call.
template <typename T>
struct wiped {
  T value;
  ~wiped() { vorn::secure_wipe(value.data(), value.data_size()); }
};

/// What the stack boundary of a secret call clears below it: the body's own frame and the
/// frames of what it called (the library clears its own deeper frames itself).
inline constexpr size_t secret_call_stack = 16 * 1024;

/// Calls `body` in a frame of its own.
template <typename F>
[[gnu::noinline]] auto out_of_line(F& body) -> decltype(body()) {
  return body();
}

/// The result of `body`, run out of line, after clearing the stack below this frame, on
/// return and on a throw alike: the body's frame and those of the library, OpenSSL and
/// CPython that it called, where a saved register or a temporary may hold a secret that no
/// wipe of a named variable reaches. Every call that handles a secret runs its body through
/// this, and its result (a Python object, or a key whose destructor wipes) holds no other
/// copy.
template <typename F>
auto clearing_stack(F&& body) -> decltype(body()) {
  try {
    decltype(body()) result = out_of_line(body);
    vorn::wipe_stack<secret_call_stack>();
    return result;
  } catch (...) {
    vorn::wipe_stack<secret_call_stack>();
    throw;
  }
}

/// `f` behind the stack boundary of clearing_stack, with the same parameters, so that
/// pybind11 binds it as it would `f`: for every function that handles a secret.
template <typename R, typename... A>
auto secretly(R (*f)(A...)) {
  return [f](A... a) -> R { return clearing_stack([&]() -> R { return f(a...); }); };
}

/// A secret scalar (a committed value), cleared when it goes.
using vorn::cleared;

/// A 32-byte secret argument (bytes or bytearray), copied into C++ and wiped there when this
/// object ends. Refuses a bytes object when the call wipes its secrets (`wipe`). Only the
/// length of a wrong-sized secret ever appears in an error.
class secret_arg {
 public:
  secret_arg(py::handle obj, const char* what, bool wipe);
  secret_arg(const secret_arg&) = delete;
  secret_arg& operator=(const secret_arg&) = delete;
  const vorn::sha256& get() const { return value_.value; }

 private:
  wiped<vorn::sha256> value_{};
};

/// The caller's bytearrays among a call's secret arguments, zeroed when this object ends if the
/// call was asked to wipe them: when it returns and when it raises, whichever argument failed.
/// Declared first in a call, so that it ends last.
class caller_wipe {
 public:
  explicit caller_wipe(bool on) : on_(on) {}
  caller_wipe(const caller_wipe&) = delete;
  caller_wipe& operator=(const caller_wipe&) = delete;
  ~caller_wipe();
  /// Wipes `obj` at the end if it is a bytearray; anything else is left alone.
  void add(py::handle obj);
  bool on() const { return on_; }

 private:
  bool on_;
  std::vector<py::object> held_;
};

/// A new bytearray of the `n` secret bytes at `p`, for the caller to wipe.
py::bytearray secret_bytearray(const void* p, size_t n);
/// A new str of the lower-case hex digits of the 32 secret bytes at `p`, made without a copy
/// left behind in C++; hex digits are formed without a table or a branch on the secret.
py::str secret_hex_str(const void* secret);
/// Reads 64 hex digits into `out` without a table or a branch on the secret; InputError, which
/// names neither digit nor position, otherwise.
void secret_from_hex(py::handle text, vorn::sha256& out);
/// True when the 32 big-endian bytes at `p` are a valid secret of a curve whose order is
/// `order` (32 bytes big-endian): 1 <= secret < order, or 0 <= secret < order with
/// `zero_allowed`. Constant time; the answer is public.
bool secret_in_range(const void* p, const std::array<unsigned char, 32>& order,
                     bool zero_allowed = false);
/// The bytes of a secret argument in place, bytes or bytearray, valid while the caller holds
/// it. TypeError for another type, and for bytes when the call wipes its secrets (`wipe`).
std::string_view secret_bytes(py::handle obj, const char* what, bool wipe);
/// Copies the 32-byte secret argument `obj` (bytes or bytearray) to `out`, as secret_arg does.
void read_secret(py::handle obj, const char* what, bool wipe, void* out);

// --- shared behaviour of the bound classes ----------------------------------------------------

/// The bound object of class T that `obj` must be, by reference; TypeError naming `what` and
/// `type_text` for anything else, and for an object that holds nothing.
template <typename T>
T& read_object(py::handle obj, const char* what, const char* type_text) {
  if (!py::isinstance<T>(obj))
    throw_type_error(std::string(what) + " must be " + type_text + ", not " + type_name(obj));
  py::detail::make_caster<T> caster;
  caster.load(obj, false);
  return py::detail::cast_op<T&>(caster);
}

/// NotImplemented, for an operator whose other operand is of a type it does not know.
inline py::object not_implemented() {
  return py::reinterpret_borrow<py::object>(Py_NotImplemented);
}

/// A comparison's result, or NotImplemented.
inline bool_or_not_implemented comparison(bool v) {
  return py::reinterpret_steal<bool_or_not_implemented>(py::bool_(v).release());
}
inline bool_or_not_implemented no_comparison() {
  return py::reinterpret_steal<bool_or_not_implemented>(not_implemented().release());
}

/// The total order of `a` and `b`'s bytes for the comparison `op` (Py_LT ... Py_GE).
bool compare_bytes(const void* a, const void* b, size_t n, int op);

/// The six comparisons: their method names and Python's operator codes.
inline constexpr std::pair<const char*, int> comparison_ops[] = {
    {"__eq__", Py_EQ}, {"__ne__", Py_NE}, {"__lt__", Py_LT},
    {"__le__", Py_LE}, {"__gt__", Py_GT}, {"__ge__", Py_GE}};

/// Gives `cls` the six comparisons of its objects by their bytes, `bytes_of(value)` (a
/// vorn::array), and the hash of those bytes; another type's object is NotImplemented.
template <typename Class, typename BytesOf>
void def_byte_order(Class& cls, BytesOf bytes_of) {
  using T = typename Class::type;
  for (const auto& [name, op] : comparison_ops)
    cls.def(
        name,
        [bytes_of, op = op](const T& a, any_arg b) {
          if (!py::isinstance<T>(b)) return no_comparison();
          const auto x = bytes_of(a);
          const auto y = bytes_of(read_object<T>(b, "other", ""));
          return comparison(compare_bytes(x.data, y.data, sizeof x.data, op));
        },
        py::arg("other"));
  cls.def("__hash__", [bytes_of](const T& a) {
    const auto x = bytes_of(a);
    return py::hash(to_bytes(x.data, sizeof x.data));
  });
}

/// Gives `cls` == and != by `same(a, b)`, and no hash: for private keys, whose `same`
/// compares secrets in constant time.
template <typename Class, typename Same>
void def_secret_equality(Class& cls, Same same) {
  using T = typename Class::type;
  for (const bool equal : {true, false})
    cls.def(
        equal ? "__eq__" : "__ne__",
        [same, equal](T& a, any_arg b) {
          if (!py::isinstance<T>(b)) return no_comparison();
          T& o = read_object<T>(b, "other", "");
          return comparison(clearing_stack([&] { return same(a, o); }) == equal);
        },
        py::arg("other"), equal ? "Equal secrets, compared in constant time." : "");
  cls.attr("__hash__") = py::none();
}

/// Binds the makers of a public key class from bytes: __init__(data) and from_hex(text), for
/// `from_bytes(bytes, argument name)`, which refuses bytes that are no key of its curve.
template <typename Class, typename FromBytes>
void def_public_key_makers(Class& cls, FromBytes from_bytes) {
  cls.def(py::init([from_bytes](buffer_arg data) {
            return from_bytes(read_bytes(data, "data"), "data");
          }),
          py::arg("data"),
          "The key of 33 compressed or 65 uncompressed bytes. Raises vorn.InputError for "
          "another length, a wrong first byte or bytes that are no point of the curve.");
  cls.def_static(
      "from_hex", [from_bytes](str_arg text) { return from_bytes(read_hex(text, "text"), "text"); },
      py::arg("text"),
      "The key of 66 or 130 hex digits (33 or 65 bytes, as bytes.fromhex reads them). Raises "
      "vorn.InputError for text that is not hex or bytes that are no key.");
}

/// Binds the makers of a private key class from secrets: __init__(secret, *, wipe=False),
/// from_hex(text) and from_seed(seed, offset, *, wipe=False), each behind the stack
/// boundary. `from_secret(secret)` makes the key of a 32-byte secret (refusing one outside
/// [1, n)), `from_seed(seed, offset)` the key (seed + offset) mod n (refusing zero); `type`
/// names the class in the signatures help() shows.
template <typename Class, typename FromSecret, typename FromSeed>
void def_private_key_makers(Class& cls, const std::string& type, FromSecret from_secret,
                            FromSeed from_seed) {
  py::options options;
  options.disable_function_signatures();
  static const parameter init_params[] = {{"secret"}, {"wipe", true, true}};
  cls.def(py::init([from_secret](py::args args, py::kwargs kwargs) {
            return clearing_stack([&] {
              const auto a = read_call("PrivateKey", init_params, args, kwargs);
              caller_wipe wipe(read_bool(a[1], "wipe", false));
              wipe.add(a[0]);
              const secret_arg s(a[0], "secret", wipe.on());
              return from_secret(s.get());
            });
          }),
          ("__init__(self: " + type +
           ", secret: bytes | bytearray, *, wipe: bool = False) -> None\n\nThe key of a "
           "32-byte secret. Raises TypeError for another type, vorn.InputError for another "
           "length or a secret not in [1, n).")
              .c_str());
  static const parameter hex_params[] = {{"text"}};
  cls.def_static(
      "from_hex",
      [from_secret](py::args args, py::kwargs kwargs) {
        return clearing_stack([&] {
          const auto a = read_call("from_hex", hex_params, args, kwargs);
          wiped<vorn::sha256> s{};
          secret_from_hex(a[0], s.value);
          return from_secret(s.value);
        });
      },
      ("from_hex(text: str) -> " + type +
       "\n\nThe key of 64 hex digits. Raises vorn.InputError for any other text, or a secret "
       "not in [1, n).")
          .c_str());
  static const parameter seed_params[] = {{"seed"}, {"offset"}, {"wipe", true, true}};
  cls.def_static(
      "from_seed",
      [from_seed](py::args args, py::kwargs kwargs) {
        return clearing_stack([&] {
          const auto a = read_call("from_seed", seed_params, args, kwargs);
          caller_wipe wipe(read_bool(a[2], "wipe", false));
          wipe.add(a[0]);
          const secret_arg s(a[0], "seed", wipe.on());
          const vorn::sha256 o = read_digest(a[1], "offset");
          return from_seed(s.get(), o);
        });
      },
      ("from_seed(seed: bytes | bytearray, offset: bytes | bytearray | memoryview, *, wipe: "
       "bool = False) -> " +
       type +
       "\n\nThe key (seed + offset) mod n, for a 32-byte secret seed and a 32-byte offset. "
       "Raises vorn.InputError when the sum is a multiple of n.")
          .c_str());
}

/// The words of a seed and offset that give no key.
inline constexpr const char* zero_seed_words =
    "seed + offset is a multiple of the group order: no key";

/// The Python object that holds `value`, a bound object's C++ value.
template <typename T>
instance_of<T> same_object(const T& value) {
  return py::reinterpret_steal<instance_of<T>>(
      py::cast(&value, py::return_value_policy::reference).release());
}

/// Gives `cls` the copy protocol of an immutable value: copy and deepcopy return the object
/// itself (found again from its C++ value, so that a wrong `self` is refused as anywhere).
template <typename Class>
void def_immutable_copy(Class& cls) {
  using T = typename Class::type;
  cls.def(
         "__copy__", [](const T& self) { return same_object(self); },
         "The object itself: it cannot change.")
      .def(
          "__deepcopy__", [](const T& self, memo_arg) { return same_object(self); },
          py::arg("memo"), "The object itself: it cannot change.");
}

/// Binds the parts of the module.
void bind_k1(py::module_& m);
void bind_r1(py::module_& m);
void bind_name(py::module_& m);
void bind_commitments(py::module_& m);
void bind_fixed_real(py::module_& m);
void bind_hashes(py::module_& m);

}  // namespace vorn_python
