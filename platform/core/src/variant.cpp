/*
 * Implements a tagged value holding null, a bool, a number, a string, a blob, an array or an
 * object, and its conversions to and from text. _type says which member of the union _v is live;
 * strings, blobs, arrays and objects sit behind heap pointers that one variant owns alone, so both
 * fields must change together. The as_ methods convert, while the get_ methods demand the exact
 * type, and a type that cannot serve ends in wrong_type. Blobs turn into text through to_hex and
 * come back through from_hex.
 */
#include <vorn/core/variant.hpp>

#include <charconv>
#include <cstring>
#include <sstream>

#include <vorn/core/ctime.hpp>
#include <vorn/core/exception_base.hpp>

namespace vorn {

// The type's numeric value indexes the table, so the names must stay in the order of the type_id
// values.
static const char* type_name(variant::type_id t) {
  static const char* const names[] = {"null",   "bool", "int64", "uint64", "double",
                                      "string", "blob", "array", "object"};
  return names[t];
}

[[noreturn]] static void wrong_type(variant::type_id held, const char* wanted) {
  throw exception(log_message(VORN_LOG_CONTEXT(error),
                              "variant holds a ${held}, which cannot be read as ${wanted}",
                              mutable_variant_object()("held", type_name(held))("wanted", wanted)));
}

variant::variant(bool b) : _type(bool_type) { _v._bool = b; }
variant::variant(int64_t i, signed_tag) : _type(int64_type) { _v._int = i; }
variant::variant(uint64_t u, unsigned_tag) : _type(uint64_type) { _v._uint = u; }
variant::variant(double d) : _type(double_type) { _v._double = d; }
// A null pointer becomes an empty string, not a null variant.
variant::variant(const char* s) : variant(std::string(s ? s : "")) {}
variant::variant(char* s) : variant(static_cast<const char*>(s)) {}
variant::variant(std::string s) : _type(string_type) { _v._string = new std::string(std::move(s)); }
variant::variant(blob b) : _type(blob_type) { _v._blob = new blob(std::move(b)); }
variant::variant(variants a) : _type(array_type) { _v._array = new variants(std::move(a)); }
variant::variant(variant_object o) : _type(object_type) {
  _v._object = new variant_object(std::move(o));
}
variant::variant(const mutable_variant_object& o) : variant(variant_object(o)) {}

// Copies the heap value itself, not its pointer, since each variant deletes its own in clear.
variant::variant(const variant& o) : _type(o._type) {
  switch (_type) {
    case string_type:
      _v._string = new std::string(*o._v._string);
      break;
    case blob_type:
      _v._blob = new blob(*o._v._blob);
      break;
    case array_type:
      _v._array = new variants(*o._v._array);
      break;
    case object_type:
      _v._object = new variant_object(*o._v._object);
      break;
    default:
      // Null, bool and the numbers live inside the union, so copying it is enough.
      _v = o._v;
  }
}

variant::variant(variant&& o) noexcept : _type(o._type), _v(o._v) {
  // The pointer now belongs to this variant; a source left with its old type would delete it a
  // second time.
  o._type = null_type;
  o._v = {};
}

variant& variant::operator=(const variant& o) {
  // The copy is finished before the old value is dropped, so a failed allocation leaves this
  // variant unchanged, and o may even be an element nested inside it.
  if (this != &o) *this = variant(o);
  return *this;
}

variant& variant::operator=(variant&& o) noexcept {
  // On self-assignment, clear would destroy the value before it could be taken over.
  if (this != &o) {
    clear();
    _type = o._type;
    _v = o._v;
    o._type = null_type;
    o._v = {};
  }
  return *this;
}

variant::~variant() { clear(); }

void variant::clear() {
  switch (_type) {
    case string_type:
      delete _v._string;
      break;
    case blob_type:
      delete _v._blob;
      break;
    case array_type:
      delete _v._array;
      break;
    case object_type:
      delete _v._object;
      break;
    default:
      break;
  }
  // Back to null, so that a later clear or the destructor finds nothing to delete.
  _type = null_type;
  _v = {};
}

// Puts a backslash before each quote and backslash, so that neither can end the quoted text early:
// a"b is written as "a\"b".
static void quote(std::ostringstream& os, const std::string& s) {
  os << '"';
  for (char c : s) {
    if (c == '"' || c == '\\') os << '\\';
    os << c;
  }
  os << '"';
}

std::string variant::as_string() const {
  switch (_type) {
    case null_type:
      return "null";
    case bool_type:
      return _v._bool ? "true" : "false";
    case int64_type:
      return std::to_string(_v._int);
    case uint64_type:
      return std::to_string(_v._uint);
    case double_type: {
      std::ostringstream os;
      // 17 significant digits are enough to tell any two doubles apart; 0.1 prints as
      // 0.10000000000000001.
      os.precision(17);
      os << _v._double;
      return os.str();
    }
    case string_type:
      return *_v._string;
    case blob_type:
      return to_hex(_v._blob->data(), _v._blob->size());
    case array_type: {
      std::ostringstream os;
      os << '[';
      for (size_t i = 0; i < _v._array->size(); ++i) {
        if (i) os << ',';
        const variant& e = (*_v._array)[i];
        // Strings are quoted only inside a container: the array of a and 1 gives ["a",1], while
        // the string a alone gives a. Other elements recurse through as_string.
        if (e.is_string())
          quote(os, e.get_string());
        else
          os << e.as_string();
      }
      os << ']';
      return os.str();
    }
    case object_type: {
      std::ostringstream os;
      os << '{';
      bool first = true;
      for (const auto& [name, value] : *_v._object) {
        if (!first) os << ',';
        first = false;
        quote(os, name);
        os << ':';
        if (value.is_string())
          quote(os, value.get_string());
        else
          os << value.as_string();
      }
      os << '}';
      return os.str();
    }
  }
  return {};
}

// The whole text must be one decimal number. from_chars skips no spaces and takes no plus sign,
// and takes a minus only for signed types, so "", " 7", "+7" and "12x" all throw, as does "-1" for
// uint64. An overflowing number sets ec and throws too.
template <typename I>
static I parse_integer(const std::string& s, const char* wanted) {
  I out{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || p != s.data() + s.size()) {
    throw exception(log_message(VORN_LOG_CONTEXT(error), "\"${text}\" is not a valid ${wanted}",
                                mutable_variant_object()("text", s)("wanted", wanted)));
  }
  return out;
}

// A double converts when its truncation fits the target: -2^63 <= d < 2^63 for int64 and
// -1 < d < 2^64 for uint64 (both bounds are exact doubles). NaN fails every comparison.
[[noreturn]] static void out_of_range(double d, const char* wanted) {
  throw exception(log_message(VORN_LOG_CONTEXT(error),
                              "the double ${value} is outside the range of ${wanted}",
                              mutable_variant_object()("value", d)("wanted", wanted)));
}

static int64_t double_to_int64(double d) {
  // Written as a negated range test so that NaN lands in the throw; casting a double that does not
  // fit would be undefined behaviour.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) out_of_range(d, "int64");
  return static_cast<int64_t>(d);
}

static uint64_t double_to_uint64(double d) {
  // -0.5 passes and truncates to 0, while -1.0 throws.
  if (!(d > -1.0 && d < 18446744073709551616.0)) out_of_range(d, "uint64");
  return static_cast<uint64_t>(d);
}

// A bool counts as 0 or 1, a double loses its fraction and a string is parsed; null, blobs, arrays
// and objects throw.
int64_t variant::as_int64() const {
  switch (_type) {
    case bool_type:
      return _v._bool;
    case int64_type:
      return _v._int;
    case uint64_type:
      return static_cast<int64_t>(_v._uint);
    case double_type:
      return double_to_int64(_v._double);
    case string_type:
      return parse_integer<int64_t>(*_v._string, "int64");
    default:
      wrong_type(_type, "int64");
  }
}

uint64_t variant::as_uint64() const {
  switch (_type) {
    case bool_type:
      return _v._bool;
    case int64_type:
      return static_cast<uint64_t>(_v._int);
    case uint64_type:
      return _v._uint;
    case double_type:
      return double_to_uint64(_v._double);
    case string_type:
      return parse_integer<uint64_t>(*_v._string, "uint64");
    default:
      wrong_type(_type, "uint64");
  }
}

bool variant::as_bool() const {
  switch (_type) {
    case bool_type:
      return _v._bool;
    case int64_type:
      return _v._int != 0;
    case uint64_type:
      return _v._uint != 0;
    case string_type:
      // Just these two exact spellings convert; other text, "1" and "True" included, falls through
      // to the throw.
      if (*_v._string == "true") return true;
      if (*_v._string == "false") return false;
      [[fallthrough]];
    default:
      wrong_type(_type, "bool");
  }
}

// Like the three getters below, converts nothing and returns a reference into the heap value,
// which dangles once this variant is assigned to or destroyed.
const std::string& variant::get_string() const {
  if (_type != string_type) wrong_type(_type, "string");
  return *_v._string;
}
const blob& variant::get_blob() const {
  if (_type != blob_type) wrong_type(_type, "blob");
  return *_v._blob;
}
const variants& variant::get_array() const {
  if (_type != array_type) wrong_type(_type, "array");
  return *_v._array;
}
const variant_object& variant::get_object() const {
  if (_type != object_type) wrong_type(_type, "object");
  return *_v._object;
}

bool variant::operator==(const variant& o) const {
  // Types are compared before values, so an int64 1 and a uint64 1 are unequal.
  if (_type != o._type) return false;
  switch (_type) {
    case null_type:
      return true;
    case bool_type:
      return _v._bool == o._v._bool;
    case int64_type:
      return _v._int == o._v._int;
    case uint64_type:
      return _v._uint == o._v._uint;
    case double_type:
      return _v._double == o._v._double;
    case string_type:
      return *_v._string == *o._v._string;
    case blob_type:
      return *_v._blob == *o._v._blob;
    case array_type:
      return *_v._array == *o._v._array;
    case object_type:
      return *_v._object == *o._v._object;
  }
  return false;
}

variant_object::variant_object(const mutable_variant_object& o) : _entries(o._entries) {}
variant_object::variant_object(mutable_variant_object&& o) : _entries(std::move(o._entries)) {}

// Linear search by exact name. Returns null when the name is absent, so callers must test the
// result, as get_message does; otherwise the pointer refers to this object's own entry.
const variant* variant_object::find(const std::string& name) const {
  for (const auto& e : _entries)
    if (e.first == name) return &e.second;
  return nullptr;
}

// Replaces the value of an existing name in place, else appends, so names stay unique and keep the
// order of their first insertion. Setting a to 1, b to 2 and then a to 3 leaves a:3 before b:2.
// Returning the object lets calls be chained.
mutable_variant_object& mutable_variant_object::set(std::string name, variant value) {
  for (auto& e : _entries) {
    if (e.first == name) {
      e.second = std::move(value);
      return *this;
    }
  }
  _entries.emplace_back(std::move(name), std::move(value));
  return *this;
}

void to_variant(const blob& v, variant& out) { out = variant(blob(v)); }

void from_variant(const variant& in, blob& out) {
  if (in.is_blob()) {
    out = in.get_blob();
  } else if (in.is_string()) {
    const std::string& s = in.get_string();
    // Two digits make one byte, so "0aff" needs 2. The room must exist before from_hex writes
    // through the pointer; when it throws on bad text, out has already lost its old contents.
    out.resize(s.size() / 2);
    out.resize(from_hex(s, out.data(), out.size()));
  } else if (in.is_null()) {
    out.clear();
  } else {
    wrong_type(in.get_type(), "blob");
  }
}

void to_variant(const std::string& v, variant& out) { out = variant(std::string(v)); }
// Goes through as_string, so any type is accepted: the number 7 reads as "7" and null as "null".
void from_variant(const variant& in, std::string& out) { out = in.as_string(); }

// Hex code that may carry secrets (private-key texts): no table is indexed by a digit and
// no branch depends on one, so its time and memory accesses depend only on the length.
namespace {

// All ones when lo <= c <= hi, else zero. The operands are below 256, so a difference wraps
// (and sets the top bit) exactly when c lies outside.
inline uint64_t in_range(uint64_t c, uint64_t lo, uint64_t hi) {
  // For '5' (53) between 48 and 57 the differences are 5 and 4, the top bit is 0, and 0 - 1 gives
  // all ones. For 'a' (97), 57 - 97 wraps, the top bit is 1, and 1 - 1 gives zero.
  return ((((c - lo) | (hi - c)) >> 63) & 1) - 1;
}

// The value of the hex digit `ch`; `valid` becomes all ones for a digit, zero otherwise.
inline uint64_t nibble(char ch, uint64_t& valid) {
  const uint64_t c = static_cast<unsigned char>(ch);
  const uint64_t digit = in_range(c, '0', '9');
  const uint64_t upper = in_range(c, 'A', 'F');
  const uint64_t lower = in_range(c, 'a', 'f');
  valid = digit | upper | lower;
  // The ranges do not overlap, so at most one mask lets its term through: 'B' gives 66 - 65 + 10 =
  // 11, and a character that is no digit gives 0.
  return (digit & (c - '0')) | (upper & (c - 'A' + 10)) | (lower & (c - 'a' + 10));
}

// The lower-case digit of `v` (below 16): '0' + v, plus the gap up to 'a' when v > 9.
inline char hex_digit(uint64_t v) {
  // 9 - v wraps for v above 9, setting the top bit. For v = 11 the mask is all ones and the result
  // is 48 + 11 + 39 = 98, which is 'b'; for v = 9 the mask is zero and the result is '9'.
  const uint64_t above_nine = 0 - ((9 - v) >> 63);
  return static_cast<char>('0' + v + (above_nine & ('a' - '0' - 10)));
}

}  // namespace

std::string to_hex(const char* data, size_t n) {
  std::string out(2 * n, '0');
  for (size_t i = 0; i < n; ++i) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed, which would make b >> 4 far larger than 15.
    const uint64_t b = static_cast<unsigned char>(data[i]);
    out[2 * i] = hex_digit(b >> 4);
    out[2 * i + 1] = hex_digit(b & 15);
  }
  return out;
}

// Decodes into out, writing at most n bytes. Odd lengths throw before anything is written, but a
// bad character throws only after the loop, when out already holds decoded bytes with 0 in place
// of each bad digit.
size_t from_hex(const std::string& hex, char* out, size_t n) {
  const size_t length = hex.size();
  if (length % 2 != 0) {
    throw exception(log_message(VORN_LOG_CONTEXT(error),
                                "hex text has an odd number of digits (${n})",
                                mutable_variant_object()("n", length)));
  }
  // Every character is read, also past the capacity, and the first bad one is tracked with
  // masks: `bad` turns all ones at it and `first` keeps its position from then on.
  uint64_t bad = 0, first = 0;
  auto note = [&](uint64_t valid, uint64_t position) {
    // All ones only at the first bad character, because bad still has to be zero. In "4g" the 'g'
    // stores position 1 in first, and later bad characters leave it alone.
    const uint64_t here = ~valid & ~bad;
    first = (first & ~here) | (position & here);
    bad |= ~valid;
  };
  for (size_t i = 0; i < length; i += 2) {
    uint64_t valid_high, valid_low;
    const uint64_t high = nibble(hex[i], valid_high);
    const uint64_t low = nibble(hex[i + 1], valid_low);
    // The high digit must be noted before the low one, or the later position would win when both
    // are bad.
    note(valid_high, i);
    note(valid_low, i + 1);
    if (i / 2 < n) out[i / 2] = static_cast<char>(high << 4 | low);
  }
  // Whether the text is hex decides the throw; the position is the error's to report.
  if (ctime::declassify(bad) != 0) {
    throw exception(
        log_message(VORN_LOG_CONTEXT(error),
                    "hex text of ${length} characters has a non-hex character at position ${pos}",
                    mutable_variant_object()("length", length)("pos", ctime::declassify(first))));
  }
  // Counts the bytes of the whole text, not those written, so a result above n tells the caller
  // that the output was cut short.
  return length / 2;
}

}  // namespace vorn
