#pragma once
// vorn::variant: the dynamic value used for value conversions and log-message arguments.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class variant;
class variant_object;
class mutable_variant_object;

using variants = std::vector<variant>;
using blob = std::vector<char>;

/// Converts `v` to a variant; overloaded for each type that has a dynamic-value form.
void to_variant(const blob& v, variant& out);
/// Reads a byte vector from a blob variant or from hex text. Throws vorn::exception
/// when the variant holds neither, or the text is not hex of whole bytes.
void from_variant(const variant& in, blob& out);
void to_variant(const std::string& v, variant& out);
void from_variant(const variant& in, std::string& out);

/// A dynamic value: null, bool, signed or unsigned 64-bit integer, double, string,
/// byte vector, array or object. Default-constructed it is null.
class variant {
 public:
  enum type_id {
    null_type,
    bool_type,
    int64_type,
    uint64_type,
    double_type,
    string_type,
    blob_type,
    array_type,
    object_type
  };

  variant() = default;
  variant(std::nullptr_t) {}
  variant(bool b);
  template <std::signed_integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) variant(I i)
      : variant(static_cast<int64_t>(i), signed_tag{}) {}
  template <std::unsigned_integral U>
  requires(!std::same_as<U, bool>) variant(U u)
      : variant(static_cast<uint64_t>(u), unsigned_tag{}) {}
  variant(double d);
  variant(const char* s);
  variant(char* s);
  variant(std::string s);
  variant(blob b);
  variant(variants a);
  variant(variant_object o);
  variant(const mutable_variant_object& o);
  /// Any other value with a `to_variant(const T&, variant&)` found by lookup: the variant
  /// starts null and is filled by that conversion.
  template <typename T>
  requires(!std::is_arithmetic_v<std::decay_t<T>> &&
           requires(const T& t, variant& v) { to_variant(t, v); }) variant(const T& t) {
    to_variant(t, *this);
  }

  variant(const variant& o);
  variant(variant&& o) noexcept;
  variant& operator=(const variant& o);
  variant& operator=(variant&& o) noexcept;
  /// Builds a variant from `t` as the constructor above does, then move-assigns it.
  template <typename T>
  requires(!std::same_as<std::decay_t<T>, variant> && std::constructible_from<variant, T>) variant&
  operator=(T&& t) {
    *this = variant(std::forward<T>(t));
    return *this;
  }
  ~variant();

  type_id get_type() const { return _type; }
  bool is_null() const { return _type == null_type; }
  bool is_string() const { return _type == string_type; }
  bool is_blob() const { return _type == blob_type; }
  bool is_object() const { return _type == object_type; }
  bool is_array() const { return _type == array_type; }

  /// The value as text: strings as they are, numbers in decimal, bools as "true"/"false",
  /// byte vectors as lower-case hex, null as "null", arrays and objects as JSON-like text.
  [[nodiscard]] std::string as_string() const;
  /// The value as an integer; a double is truncated toward zero. Throws vorn::exception when
  /// the variant is not a number or a decimal string, or is a double that is NaN or whose
  /// truncation lies outside the target's range (the message names the value and the type).
  [[nodiscard]] int64_t as_int64() const;
  [[nodiscard]] uint64_t as_uint64() const;
  [[nodiscard]] bool as_bool() const;
  /// The held string, blob, array or object. Throws vorn::exception on another type.
  const std::string& get_string() const;
  const blob& get_blob() const;
  const variants& get_array() const;
  const variant_object& get_object() const;

  /// A T read through `from_variant(const variant&, T&)` into a default-constructed T.
  template <typename T>
  [[nodiscard]] T as() const {
    T t{};
    from_variant(*this, t);
    return t;
  }

  bool operator==(const variant& o) const;

 private:
  struct signed_tag {};
  struct unsigned_tag {};
  variant(int64_t i, signed_tag);
  variant(uint64_t u, unsigned_tag);
  void clear();

  type_id _type = null_type;
  union {
    bool _bool;
    int64_t _int;
    uint64_t _uint;
    double _double;
    std::string* _string;
    blob* _blob;
    variants* _array;
    variant_object* _object;
  } _v = {};
};

/// An immutable ordered list of (name, value) pairs: the arguments of a log message.
class variant_object {
 public:
  using entry = std::pair<std::string, variant>;
  variant_object() = default;
  variant_object(const mutable_variant_object& o);
  variant_object(mutable_variant_object&& o);

  size_t size() const { return _entries.size(); }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }
  const entry& operator[](size_t i) const { return _entries[i]; }
  /// The first value named `name`, or null when there is none.
  const variant* find(const std::string& name) const;
  bool operator==(const variant_object& o) const { return _entries == o._entries; }

 private:
  friend class mutable_variant_object;
  std::vector<entry> _entries;
};

/// The builder of a variant_object; `operator()` appends and returns the object so that
/// calls chain: `mutable_variant_object()("a", 1)("b", x)`.
class mutable_variant_object {
 public:
  mutable_variant_object() = default;

  mutable_variant_object& operator()(std::string name, variant value) & {
    _entries.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  mutable_variant_object&& operator()(std::string name, variant value) && {
    _entries.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }
  /// Replaces the value of the first entry named `name`, or appends one.
  mutable_variant_object& set(std::string name, variant value);

  size_t size() const { return _entries.size(); }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }

 private:
  friend class variant_object;
  std::vector<variant_object::entry> _entries;
};

/// Lower-case hex of `n` bytes. Its time and memory accesses depend on `n` alone, so it may
/// write secrets. Never throws but for allocation.
[[nodiscard]] std::string to_hex(const char* data, size_t n);
/// Decodes the hex text `hex` (digits of either case) into `out`, which holds `n` bytes, and
/// returns the number of bytes the text holds, `hex.size() / 2`. Never writes past `n`: when
/// the text holds more, only its first `n` bytes are written and the full count is still
/// returned so that callers can refuse it. The whole text is checked: throws vorn::exception
/// when its length is odd, or when any character, also one past the capacity, is not a hex
/// digit; the message names the length and the position of the first such character, never
/// the text. But for whether it throws, its time and memory accesses depend on the length
/// alone, so it may read secrets.
size_t from_hex(const std::string& hex, char* out, size_t n);

}  // namespace vorn
