#pragma once
// Unpacking of values from bytes. A value whose type has `reflector_init()` is validated by
// that call as soon as it has been read.
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <vorn/core/exception_base.hpp>

namespace vorn {

/// A read cursor over a byte range that refuses to read past its end.
class datastream {
 public:
  /// A cursor at the first of the `size` bytes at `data`, which the caller keeps alive.
  datastream(const char* data, size_t size) : _pos(data), _end(data + size) {}

  /// Copies `n` bytes to `out`. Throws vorn::exception when fewer than `n` remain.
  void read(char* out, size_t n);
  /// The number of bytes not read yet.
  size_t remaining() const { return static_cast<size_t>(_end - _pos); }

 private:
  const char* _pos;
  const char* _end;
};

namespace raw {

/// Unpacked values are validated by their `reflector_init()`.
constexpr bool has_feature_reflector_init_on_unpacked_reflected_types = true;

/// Reads a value of a type held as its bytes (digests and values derived from them,
/// trivially copyable values) and then calls its `reflector_init()` where it has one.
/// Throws vorn::exception when the stream ends early, and whatever `reflector_init` throws.
template <typename T>
void unpack(datastream& s, T& v) {
  if constexpr (requires {
                  v.data();
                  v.data_size();
                }) {
    s.read(v.data(), v.data_size());
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "unpack: no byte form for this type");
    s.read(reinterpret_cast<char*>(&v), sizeof(T));
  }
  if constexpr (has_feature_reflector_init_on_unpacked_reflected_types &&
                requires { v.reflector_init(); }) {
    v.reflector_init();
  }
}

/// A T unpacked from exactly the bytes of `data`. Throws vorn::exception when bytes are
/// missing or left over.
template <typename T>
T unpack(const std::vector<char>& data) {
  datastream s(data.data(), data.size());
  T v{};
  unpack(s, v);
  if (s.remaining() != 0) {
    throw exception(log_message(VORN_LOG_CONTEXT(error),
                                "unpack: ${n} bytes left over after the value",
                                mutable_variant_object()("n", s.remaining())));
  }
  return v;
}

}  // namespace raw
}  // namespace vorn
