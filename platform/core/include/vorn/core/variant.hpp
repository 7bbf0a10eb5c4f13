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

/// The array form of a variant.
using variants = std::vector<variant>;
/// The byte-vector form of a variant.
using blob = std::vector<char>;

/// Converts `v` to a variant; overloaded for each type that has a dynamic-value form.
void to_variant(const blob& v, variant& out);
/// Reads a byte vector from a blob variant or from hex text. Throws vorn::exception
/// when the variant holds neither, or the text is not hex of whole bytes.
void from_variant(const variant& in, blob& out);
/// Stores a copy of the text.
void to_variant(const std::string& v, variant& out);
/// The variant's as_string(): a string as it is, any other value as its text.
void from_variant(const variant& in, std::string& out);

/// A dynamic value: null, bool, signed or unsigned 64-bit integer, double, string,
/// byte vector, array or object. Default-constructed it is null.
class variant {
 public:
  /// What a variant holds.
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

  /// The null variant.
  variant() = default;
  /// The null variant.
  variant(std::nullptr_t) {}
  /// A bool.
  variant(bool b);
  /// A signed integer of any width, held as int64 (char and bool excepted).
  template <std::signed_integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) variant(I i)
      : variant(static_cast<int64_t>(i), signed_tag{}) {}
  /// An unsigned integer of any width, held as uint64 (bool excepted).
  template <std::unsigned_integral U>
  requires(!std::same_as<U, bool>) variant(U u)
      : variant(static_cast<uint64_t>(u), unsigned_tag{}) {}
  /// A double.
  variant(double d);
  /// A string: the text up to its terminating zero; null gives the empty string.
  variant(const char* s);
  /// A string, as from a const char*.
  variant(char* s);
  /// A string.
  variant(std::string s);
  /// A byte vector.
  variant(blob b);
  /// An array.
  variant(variants a);
  /// An object.
  variant(variant_object o);
  /// An object with the builder's entries.
  variant(const mutable_variant_object& o);
  /// Any other value with a `to_variant(const T&, variant&)` found by lookup: the variant
  /// starts null and is filled by that conversion.
  template <typename T>
  requires(!std::is_arithmetic_v<std::decay_t<T>> &&
           requires(const T& t, variant& v) { to_variant(t, v); }) variant(const T& t) {
    to_variant(t, *this);
  }

  /// A deep copy. Throws std::bad_alloc.
  variant(const variant& o);
  /// Takes the value over; `o` is left null.
  variant(variant&& o) noexcept;
  /// Replaces the value by a deep copy of `o`. Throws std::bad_alloc, leaving this unchanged.
  variant& operator=(const variant& o);
  /// Replaces the value by `o`'s, leaving `o` null.
  variant& operator=(variant&& o) noexcept;
  /// Builds a variant from `t` as the constructor above does, then move-assigns it.
  template <typename T>
  requires(!std::same_as<std::decay_t<T>, variant> && std::constructible_from<variant, T>) variant&
  operator=(T&& t) {
    *this = variant(std::forward<T>(t));
    return *this;
  }
  ~variant();

  /// What the variant holds.
  type_id get_type() const { return _type; }
  /// True for the null variant.
  bool is_null() const { return _type == null_type; }
  /// True when it holds a string.
  bool is_string() const { return _type == string_type; }
  /// True when it holds a byte vector.
  bool is_blob() const { return _type == blob_type; }
  /// True when it holds an object.
  bool is_object() const { return _type == object_type; }
  /// True when it holds an array.
  bool is_array() const { return _type == array_type; }

  /// The value as text: strings as they are, numbers in decimal, bools as "true"/"false",
  /// byte vectors as lower-case hex, null as "null", arrays and objects as JSON-like text.
  [[nodiscard]] std::string as_string() const;
  /// The value as an integer; a double is truncated toward zero. Throws vorn::exception when
  /// the variant is not a number or a decimal string, or is a double that is NaN or whose
  /// truncation lies outside the target's range (the message names the value and the type).
  [[nodiscard]] int64_t as_int64() const;
  /// As as_int64, for uint64: a negative int64 wraps, and a double must lie in (-1, 2^64).
  [[nodiscard]] uint64_t as_uint64() const;
  /// A bool as it is, an integer as whether it is nonzero, the strings "true" and "false".
  /// Throws vorn::exception for anything else (a double among them).
  [[nodiscard]] bool as_bool() const;
  /// The held string. Throws vorn::exception, naming the type held, on another type.
  const std::string& get_string() const;
  /// The held byte vector. Throws as get_string on another type.
  const blob& get_blob() const;
  /// The held array. Throws as get_string on another type.
  const variants& get_array() const;
  /// The held object. Throws as get_string on another type.
  const variant_object& get_object() const;

  /// A T read through `from_variant(const variant&, T&)` into a default-constructed T.
  template <typename T>
  [[nodiscard]] T as() const {
    T t{};
    from_variant(*this, t);
    return t;
  }

  /// True when both hold the same type and equal values (arrays and objects element by
  /// element, in order).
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
  /// One (name, value) pair.
  using entry = std::pair<std::string, variant>;
  /// No entries.
  variant_object() = default;
  /// The builder's entries, copied.
  variant_object(const mutable_variant_object& o);
  /// The builder's entries, taken over.
  variant_object(mutable_variant_object&& o);

  /// The number of entries.
  size_t size() const { return _entries.size(); }
  /// The first entry.
  auto begin() const { return _entries.begin(); }
  /// One past the last entry.
  auto end() const { return _entries.end(); }
  /// Entry `i`, which must be below size().
  const entry& operator[](size_t i) const { return _entries[i]; }
  /// The first value named `name`, or null when there is none.
  const variant* find(const std::string& name) const;
  /// True when both hold the same names and values in the same order.
  bool operator==(const variant_object& o) const { return _entries == o._entries; }

 private:
  friend class mutable_variant_object;
  std::vector<entry> _entries;
};

/// The builder of a variant_object; `operator()` appends and returns the object so that
/// calls chain: `mutable_variant_object()("a", 1)("b", x)`.
class mutable_variant_object {
 public:
  /// No entries.
  mutable_variant_object() = default;

  /// Appends (name, value) and returns this builder.
  mutable_variant_object& operator()(std::string name, variant value) & {
    _entries.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  /// Appends (name, value) to a temporary builder and returns it, so that calls chain.
  mutable_variant_object&& operator()(std::string name, variant value) && {
    _entries.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }
  /// Replaces the value of the first entry named `name`, or appends one.
  mutable_variant_object& set(std::string name, variant value);

  /// The number of entries.
  size_t size() const { return _entries.size(); }
  /// The first entry.
  auto begin() const { return _entries.begin(); }
  /// One past the last entry.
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
