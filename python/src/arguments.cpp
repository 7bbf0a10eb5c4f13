// Reading a call's arguments: each is checked where it enters and refused with a message that
// names it; secrets are copied into wiped C++ storage and never into a message.
#include <cstring>

#include <vorn/core/ctime.hpp>
#include <vorn/core/limbs.hpp>

#include "binding.hpp"

namespace vorn_python {

// Binds in three passes: positional arguments, then keywords, then a check for gaps. `out` must
// hold params.size() null handles on entry, since a non-null slot counts as already bound; the
// array overload value-initializes them. The handles are borrowed, so `args` and `kwargs` must
// outlive their use.
void read_call(const char* function, std::span<const parameter> params, const py::args& args,
               const py::kwargs& kwargs, py::handle* out) {
  // Keyword-only parameters come last, so the length of the leading run is the positional limit:
  // {seed, offset, wipe} with wipe keyword-only gives 2, and a third positional argument is
  // refused.
  size_t positional = 0;
  while (positional < params.size() && !params[positional].keyword_only) ++positional;
  const size_t given = args.size();
  if (given > positional)
    throw_type_error(std::string(function) + "() takes at most " + std::to_string(positional) +
                     " positional argument" + (positional == 1 ? "" : "s") + " (" +
                     std::to_string(given) + " given)");
  for (size_t i = 0; i < given; ++i) out[i] = args[i];
  for (auto item : kwargs) {
    size_t i = 0;
    while (i < params.size() &&
           PyUnicode_CompareWithASCIIString(item.first.ptr(), params[i].name) != 0)
      ++i;
    // Keyword names are the caller's code, not its data: naming one shows no value.
    if (i == params.size()) {
      // backslashreplace lets even a name with a lone surrogate be encoded, so the caller sees the
      // TypeError below and not an encoding error.
      PyObject* name = PyUnicode_AsEncodedString(item.first.ptr(), "utf-8", "backslashreplace");
      if (name == nullptr) throw py::error_already_set();
      const py::bytes held = py::reinterpret_steal<py::bytes>(name);
      throw_type_error(std::string(function) + "() got an unexpected keyword argument '" +
                       std::string(PyBytes_AS_STRING(name), size_t(PyBytes_GET_SIZE(name))) + "'");
    }
    // A dict holds a name once, so a full slot here was filled by position.
    if (out[i])
      throw_type_error(std::string(function) + "() got multiple values for argument '" +
                       params[i].name + "'");
    out[i] = item.second;
  }
  for (size_t i = 0; i < params.size(); ++i)
    if (!out[i] && !params[i].optional)
      throw_type_error(std::string(function) + "() missing required argument '" + params[i].name +
                       "'");
}

// When this constructor throws, the destructor does not run, so each failing path must leave no
// buffer exported.
buffer_view::buffer_view(py::handle obj, const char* what) {
  if (PyUnicode_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be bytes-like, not str");
  if (!PyObject_CheckBuffer(obj.ptr()))
    throw_type_error(std::string(what) + " must be bytes-like, not " + type_name(obj));
  if (PyObject_GetBuffer(obj.ptr(), &view_, PyBUF_SIMPLE) == 0) return;
  // The second request accepts strides and indirection. If it succeeds, only the layout stood in
  // the way, as with memoryview(b"abcd")[::2], and the message can say how to get round it.
  PyErr_Clear();
  Py_buffer strided;
  if (PyObject_GetBuffer(obj.ptr(), &strided, PyBUF_FULL_RO) == 0) {
    PyBuffer_Release(&strided);
    throw_type_error(std::string(what) + " must be a contiguous buffer, and this " +
                     type_name(obj) + " is not (strided or indirect): pass bytes(" + what +
                     ") for a contiguous copy");
  }
  // Takes over the error left by the second request, which clears Python's error indicator before
  // the TypeError is set.
  py::error_already_set why;
  throw_type_error(std::string(what) + " cannot be read as bytes: " + why.what());
}

std::string read_bytes(py::handle obj, const char* what) {
  const buffer_view view(obj, what);
  return std::string(view.data(), view.size());
}

void read_exact(py::handle obj, const char* what, void* out, size_t n) {
  const buffer_view view(obj, what);
  // The length is checked before the copy, so a refused argument leaves `out` untouched.
  if (view.size() != n)
    throw_input_error(std::string(what) + " must be " + std::to_string(n) + " bytes, not " +
                      std::to_string(view.size()));
  std::memcpy(out, view.data(), n);
}

vorn::sha256 read_digest(py::handle obj, const char* what) {
  vorn::sha256 d;
  read_exact(obj, what, d.data(), d.data_size());
  return d;
}

k1::commitment_type read_commitment(py::handle obj, const char* what) {
  k1::commitment_type c;
  read_exact(obj, what, c.data, sizeof c.data);
  return c;
}

k1::compact_signature read_compact(py::handle obj) {
  k1::compact_signature c;
  read_exact(obj, "signature", c.data, sizeof c.data);
  return c;
}

namespace {

void check_int(py::handle obj, const char* what) {
  // Python's bool is a subclass of int, so True passes PyLong_Check and needs a test of its own.
  if (!PyLong_Check(obj.ptr()) || PyBool_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be int, not " + type_name(obj));
}

}  // namespace

uint64_t read_u64(py::handle obj, const char* what) {
  check_int(obj, what);
  const unsigned long long v = PyLong_AsUnsignedLongLong(obj.ptr());
  // A failed conversion returns 2**64 - 1, which is also a valid argument, so only the pending
  // error tells them apart. Negative ints fail here as well.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    throw_input_error(std::string(what) + " must be from 0 to 2**64 - 1");
  }
  return v;
}

int64_t read_ranged(py::handle obj, const char* what, int64_t low, int64_t high) {
  check_int(obj, what);
  const long long v = PyLong_AsLongLong(obj.ptr());
  const bool overflow = PyErr_Occurred() != nullptr;
  PyErr_Clear();
  // On overflow `v` is -1, which may lie within low..high, so the flag has to be tested as well as
  // the bounds. Both bounds are inclusive.
  if (overflow || v < low || v > high)
    throw_input_error(std::string(what) + " must be from " + std::to_string(low) + " to " +
                      std::to_string(high));
  return v;
}

bool read_bool(py::handle obj, const char* what, bool absent) {
  // The null handle of an argument left out must be caught before the type check, which would
  // dereference it.
  if (!obj) return absent;
  if (!PyBool_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be True or False, not " + type_name(obj));
  return obj.ptr() == Py_True;
}

std::string_view read_text(py::handle obj, const char* what) {
  if (!PyUnicode_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be str, not " + type_name(obj));
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(obj.ptr(), &n);
  if (p == nullptr) {
    PyErr_Clear();
    throw_input_error(std::string(what) +
                      " holds a lone surrogate, which is no character and has no UTF-8 form");
  }
  // The view points at the UTF-8 form kept by the str itself, so it is valid only while that str
  // lives. Its length is in bytes, not characters.
  return std::string_view(p, static_cast<size_t>(n));
}

void check_point_layout(std::string_view b, const std::string& what, const char* key) {
  if (b.size() != 33 && b.size() != 65)
    throw_input_error(what + " must be 33 bytes (compressed) or 65 (uncompressed), not " +
                      std::to_string(b.size()));
  const auto prefix = static_cast<unsigned char>(b[0]);
  const bool compressed = b.size() == 33;
  // The prefix must fit the length: 33 bytes starting with 0x04 are refused, and so are 65
  // starting with 0x02. Reading b[0] was safe because the length check has already excluded empty
  // input.
  if (compressed ? prefix != 0x02 && prefix != 0x03 : prefix != 0x04)
    throw_input_error(what + " is not " + key +
                      (compressed ? ": 33 compressed bytes start with 0x02 or 0x03, not "
                                  : ": 65 uncompressed bytes start with 0x04, not ") +
                      std::to_string(prefix));
}

std::string read_hex(py::handle obj, const char* what) {
  const std::string_view t = read_text(obj, what);
  // Calling fromhex on the bytes type keeps Python's own rules: whitespace between pairs is
  // skipped, so "02 ab" gives two bytes, and empty text gives an empty string.
  PyObject* bytes =
      PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyBytes_Type), "fromhex", "O", obj.ptr());
  if (bytes == nullptr) {
    PyErr_Clear();
    throw_input_error(std::string(what) + " is not hex: its " + std::to_string(t.size()) +
                      " characters are not pairs of hex digits");
  }
  const py::bytes held = py::reinterpret_steal<py::bytes>(bytes);
  return std::string(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
}

py::int_ to_int(const vorn::uint128& v) {
  PyObject* i = PyLong_FromString(std::string(v).c_str(), nullptr, 10);
  if (i == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::int_>(i);
}

vorn::uint128 to_uint128(py::handle obj, const char* what) {
  check_int(obj, what);
  py::int_ v = py::reinterpret_borrow<py::int_>(obj);
  // Compared as Python ints, which cannot overflow. This must come before the masked reads below,
  // which would silently wrap a negative or oversized value.
  if (v < py::int_(0) || v >= (py::int_(1) << py::int_(128)))
    throw_input_error(std::string(what) + " must be from 0 to 2**128 - 1");
  // Each read keeps the low 64 bits: 2**64 + 5 gives lo = 5 and, after the shift by 64, hi = 1.
  const uint64_t lo = PyLong_AsUnsignedLongLongMask(v.ptr());
  const uint64_t hi = PyLong_AsUnsignedLongLongMask((v >> py::int_(64)).ptr());
  return vorn::uint128(hi, lo);
}

py::bytes to_bytes(const void* p, size_t n) { return py::bytes(static_cast<const char*>(p), n); }

// --- secrets ----------------------------------------------------------------------------------

std::string_view secret_bytes(py::handle obj, const char* what, bool wipe) {
  const bool is_bytearray = PyByteArray_Check(obj.ptr());
  if (!is_bytearray && !PyBytes_Check(obj.ptr()))
    throw_type_error(std::string(what) + " must be bytes or bytearray, not " + type_name(obj));
  // Refused before the secret is read, so a caller who asked for a wipe never gets a call that
  // leaves the secret in an immutable object.
  if (wipe && !is_bytearray)
    throw_type_error(std::string("wipe=True needs ") + what +
                     " as a bytearray: a bytes object cannot be wiped");
  const char* p = is_bytearray ? PyByteArray_AS_STRING(obj.ptr()) : PyBytes_AS_STRING(obj.ptr());
  const Py_ssize_t n = is_bytearray ? PyByteArray_GET_SIZE(obj.ptr()) : PyBytes_GET_SIZE(obj.ptr());
  // This is the object's own storage, not a copy. Resizing a bytearray may move it, so the view
  // must be used before other Python code can change the object.
  return std::string_view(p, static_cast<size_t>(n));
}

void read_secret(py::handle obj, const char* what, bool wipe, void* out) {
  const std::string_view b = secret_bytes(obj, what, wipe);
  if (b.size() != 32)
    throw_input_error(std::string(what) + " must be 32 bytes, not " + std::to_string(b.size()));
  std::memcpy(out, b.data(), 32);
}

secret_arg::secret_arg(py::handle obj, const char* what, bool wipe) {
  // `value_` is already constructed here, so it is wiped even when read_secret throws.
  read_secret(obj, what, wipe, value_.value.data());
}

void caller_wipe::add(py::handle obj) {
  // Takes a reference of its own, so the bytearray is still alive when the destructor wipes it.
  // Callers add the object before checking it, so a secret refused for its length is wiped too.
  if (on_ && PyByteArray_Check(obj.ptr())) held_.push_back(py::reinterpret_borrow<py::object>(obj));
}

caller_wipe::~caller_wipe() {
  // The size is read now, not in add, so the wipe covers the bytearray's current length. The
  // references are dropped after this loop, so the GIL must be held.
  for (const py::object& b : held_)
    vorn::secure_wipe(PyByteArray_AS_STRING(b.ptr()),
                      static_cast<size_t>(PyByteArray_GET_SIZE(b.ptr())));
}

py::bytearray secret_bytearray(const void* p, size_t n) {
  PyObject* b =
      PyByteArray_FromStringAndSize(static_cast<const char*>(p), static_cast<Py_ssize_t>(n));
  if (b == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::bytearray>(b);
}

py::str secret_hex_str(const void* secret) {
  // Written straight into the new str: no C++ buffer holds the digits.
  PyObject* s = PyUnicode_New(64, 127);
  if (s == nullptr) throw py::error_already_set();
  // A maximum character of 127 gives an ASCII str with one byte per character, so the 64 digits
  // can be stored directly.
  Py_UCS1* out = PyUnicode_1BYTE_DATA(s);
  const auto* p = static_cast<const unsigned char*>(secret);
  for (int i = 0; i < 64; ++i) {
    // The high half of each byte comes first: 0xA7 gives n = 10, written as 10 + 48 + 39 = 97
    // ('a'), then n = 7, written as 55 ('7'). The shift depends on the position, not on the
    // secret.
    const int n = (p[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF;
    // '0' + n, moved up to 'a' - 10 + n when n > 9: (9 - n) >> 31 is all ones exactly then.
    out[i] = static_cast<Py_UCS1>(n + '0' + (((9 - n) >> 31) & ('a' - '0' - 10)));
  }
  return py::reinterpret_steal<py::str>(s);
}

void secret_from_hex(py::handle text, vorn::sha256& out) {
  if (!PyUnicode_Check(text.ptr())) throw_type_error("text must be str, not " + type_name(text));
  Py_ssize_t n = 0;
  // The str's own UTF-8: for ASCII text its characters themselves, so no copy is made here.
  const char* p = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
  if (p == nullptr) {
    PyErr_Clear();
    throw_input_error("text must be 64 hex digits");
  }
  // `n` counts UTF-8 bytes. Text with non-ASCII characters that still comes to 64 bytes passes
  // here and is caught in the loop, since bytes from 0x80 up are neither digits nor letters.
  if (n != 64)
    throw_input_error("text must be 64 hex digits, not " + std::to_string(n) + " characters");
  // Collects failures without leaving the loop, so the time taken does not show where a wrong
  // character stands.
  int bad = 0;
  for (int i = 0; i < 64; ++i) {
    const int c = static_cast<unsigned char>(p[i]);
    const int d = c - '0';
    // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f', so both cases are accepted.
    const int l = (c | 0x20) - 'a';
    // All ones when 0 <= d <= 9, and when 0 <= l <= 5: the sign bits of d | (9 - d) and
    // l | (5 - l) are clear exactly then.
    const int is_digit = ~((d | (9 - d)) >> 31);
    const int is_letter = ~((l | (5 - l)) >> 31);
    bad |= ~(is_digit | is_letter);
    // At most one mask is set: '7' gives 7, 'B' gives 1 + 10 = 11, and a wrong character gives 0.
    const int v = (d & is_digit) | ((l + 10) & is_letter);
    // Two digits share a byte: the even one overwrites it and the odd one fills the low half, so
    // "a7" gives 160, then 160 | 7 = 167.
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + i / 2;
    *o = static_cast<unsigned char>(i % 2 == 0 ? v << 4 : *o | v);
  }
  if (vorn::ctime::declassify(bad) != 0) {
    // `out` already holds the digits decoded so far, so it is wiped before the error is raised.
    vorn::secure_wipe(out.data(), out.data_size());
    throw_input_error("text must be 64 hex digits, and it holds another character");
  }
}

bool secret_in_range(const void* p, const std::array<unsigned char, 32>& order, bool zero_allowed) {
  vorn::limbs::u256 x, n, d;
  vorn::limbs::load_be(static_cast<const unsigned char*>(p), x.data());
  vorn::limbs::load_be(order.data(), n.data());
  // The borrow of x - n is 1 exactly when x < n, which gives the comparison without a branch on
  // the secret.
  const uint64_t below = vorn::limbs::sub(x.data(), n.data(), d.data());
  const uint64_t any = x[0] | x[1] | x[2] | x[3];
  // For a nonzero `any`, either it or its negation has the top bit set: 1 gives 2**64 - 1, and so
  // 1 after the shift; 0 stays 0. `zero_allowed` forces the result to 1.
  const uint64_t nonzero = ((any | (0 - any)) >> 63) | uint64_t(zero_allowed);
  // Both tests are joined before the result is made public, so a refusal does not tell which one
  // failed.
  const uint64_t ok = vorn::ctime::declassify(below & nonzero);
  vorn::secure_clear(x);
  // The difference x - n gives the secret away as surely as x does, because the order is public.
  vorn::secure_clear(d);
  return ok == 1;
}

bool compare_bytes(const void* a, const void* b, size_t n, int op) {
  // memcmp compares unsigned bytes, and the first difference decides. Its time can depend on the
  // contents, so it suits public bytes; private keys are compared through def_secret_equality.
  const int c = std::memcmp(a, b, n);
  switch (op) {
    case Py_LT:
      return c < 0;
    case Py_LE:
      return c <= 0;
    case Py_EQ:
      return c == 0;
    case Py_NE:
      return c != 0;
    case Py_GT:
      return c > 0;
    default:
      return c >= 0;
  }
}

}  // namespace vorn_python
