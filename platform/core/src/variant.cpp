#include <vorn/core/variant.hpp>

#include <charconv>
#include <cstring>
#include <sstream>

#include <vorn/core/exception_base.hpp>

namespace vorn {

static const char* type_name(variant::type_id t) {
  static const char* const names[] = {"null", "bool", "int64", "uint64", "double",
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
variant::variant(const char* s) : variant(std::string(s ? s : "")) {}
variant::variant(char* s) : variant(static_cast<const char*>(s)) {}
variant::variant(std::string s) : _type(string_type) { _v._string = new std::string(std::move(s)); }
variant::variant(blob b) : _type(blob_type) { _v._blob = new blob(std::move(b)); }
variant::variant(variants a) : _type(array_type) { _v._array = new variants(std::move(a)); }
variant::variant(variant_object o) : _type(object_type) {
  _v._object = new variant_object(std::move(o));
}
variant::variant(const mutable_variant_object& o) : variant(variant_object(o)) {}

variant::variant(const variant& o) : _type(o._type) {
  switch (_type) {
    case string_type: _v._string = new std::string(*o._v._string); break;
    case blob_type: _v._blob = new blob(*o._v._blob); break;
    case array_type: _v._array = new variants(*o._v._array); break;
    case object_type: _v._object = new variant_object(*o._v._object); break;
    default: _v = o._v;
  }
}

variant::variant(variant&& o) noexcept : _type(o._type), _v(o._v) {
  o._type = null_type;
  o._v = {};
}

variant& variant::operator=(const variant& o) {
  if (this != &o) *this = variant(o);
  return *this;
}

variant& variant::operator=(variant&& o) noexcept {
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
    case string_type: delete _v._string; break;
    case blob_type: delete _v._blob; break;
    case array_type: delete _v._array; break;
    case object_type: delete _v._object; break;
    default: break;
  }
  _type = null_type;
  _v = {};
}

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
    case null_type: return "null";
    case bool_type: return _v._bool ? "true" : "false";
    case int64_type: return std::to_string(_v._int);
    case uint64_type: return std::to_string(_v._uint);
    case double_type: {
      std::ostringstream os;
      os.precision(17);
      os << _v._double;
      return os.str();
    }
    case string_type: return *_v._string;
    case blob_type: return to_hex(_v._blob->data(), _v._blob->size());
    case array_type: {
      std::ostringstream os;
      os << '[';
      for (size_t i = 0; i < _v._array->size(); ++i) {
        if (i) os << ',';
        const variant& e = (*_v._array)[i];
        if (e.is_string()) quote(os, e.get_string()); else os << e.as_string();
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
        if (value.is_string()) quote(os, value.get_string()); else os << value.as_string();
      }
      os << '}';
      return os.str();
    }
  }
  return {};
}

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

int64_t variant::as_int64() const {
  switch (_type) {
    case bool_type: return _v._bool;
    case int64_type: return _v._int;
    case uint64_type: return static_cast<int64_t>(_v._uint);
    case double_type: return static_cast<int64_t>(_v._double);
    case string_type: return parse_integer<int64_t>(*_v._string, "int64");
    default: wrong_type(_type, "int64");
  }
}

uint64_t variant::as_uint64() const {
  switch (_type) {
    case bool_type: return _v._bool;
    case int64_type: return static_cast<uint64_t>(_v._int);
    case uint64_type: return _v._uint;
    case double_type: return static_cast<uint64_t>(_v._double);
    case string_type: return parse_integer<uint64_t>(*_v._string, "uint64");
    default: wrong_type(_type, "uint64");
  }
}

bool variant::as_bool() const {
  switch (_type) {
    case bool_type: return _v._bool;
    case int64_type: return _v._int != 0;
    case uint64_type: return _v._uint != 0;
    case string_type:
      if (*_v._string == "true") return true;
      if (*_v._string == "false") return false;
      [[fallthrough]];
    default: wrong_type(_type, "bool");
  }
}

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
  if (_type != o._type) return false;
  switch (_type) {
    case null_type: return true;
    case bool_type: return _v._bool == o._v._bool;
    case int64_type: return _v._int == o._v._int;
    case uint64_type: return _v._uint == o._v._uint;
    case double_type: return _v._double == o._v._double;
    case string_type: return *_v._string == *o._v._string;
    case blob_type: return *_v._blob == *o._v._blob;
    case array_type: return *_v._array == *o._v._array;
    case object_type: return *_v._object == *o._v._object;
  }
  return false;
}

variant_object::variant_object(const mutable_variant_object& o) : _entries(o._entries) {}
variant_object::variant_object(mutable_variant_object&& o) : _entries(std::move(o._entries)) {}

const variant* variant_object::find(const std::string& name) const {
  for (const auto& e : _entries)
    if (e.first == name) return &e.second;
  return nullptr;
}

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
    out.resize(s.size() / 2);
    out.resize(from_hex(s, out.data(), out.size()));
  } else if (in.is_null()) {
    out.clear();
  } else {
    wrong_type(in.get_type(), "blob");
  }
}

void to_variant(const std::string& v, variant& out) { out = variant(std::string(v)); }
void from_variant(const variant& in, std::string& out) { out = in.as_string(); }

std::string to_hex(const char* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out(2 * n, '0');
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(data[i]);
    out[2 * i] = digits[b >> 4];
    out[2 * i + 1] = digits[b & 15];
  }
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t from_hex(const std::string& hex, char* out, size_t n) {
  if (hex.size() % 2 != 0) {
    throw exception(log_message(VORN_LOG_CONTEXT(error),
                                "hex text has an odd number of digits (${n})",
                                mutable_variant_object()("n", hex.size())));
  }
  size_t written = 0;
  for (size_t i = 0; i + 1 < hex.size() && written < n; i += 2) {
    int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      throw exception(log_message(VORN_LOG_CONTEXT(error),
                                  "hex text has a non-hex character at position ${pos}",
                                  mutable_variant_object()("pos", hi < 0 ? i : i + 1)));
    }
    out[written++] = static_cast<char>(hi * 16 + lo);
  }
  return written;
}

}  // namespace vorn
