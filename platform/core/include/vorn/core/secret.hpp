#pragma once
// Secrets held by value. The one wipe and the one constant-time comparison of the tree live
// here, so that every secret buffer (key bytes, blinds, nonces, seeds) is cleared the same
// way and no comparison of a secret stops at its first differing byte.
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include <vorn/core/ctime.hpp>

namespace vorn {

/// Overwrites the `n` bytes at `p` with zeros. The empty asm statement tells the compiler
/// that the memory is read afterwards, so the store cannot be dropped as dead.
inline void secure_wipe(void* p, size_t n) noexcept {
  if (n == 0) return;
  std::memset(p, 0, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

/// Wipes an object of trivially copyable type in place (a limb array, a struct of them).
template <typename T>
inline void secure_clear(T& v) noexcept {
  static_assert(std::is_trivially_copyable_v<T>, "only plain data can be wiped bytewise");
  secure_wipe(&v, sizeof v);
}

/// A value of plain data, wiped when it goes: a secret held in a named object of the frame,
/// not in a temporary left behind.
template <typename T>
struct cleared {
  T value;  ///< the secret, wiped with this object
  ~cleared() { secure_clear(value); }
};

/// Overwrites `N` bytes of the stack below the caller's frame: the dead frames of the calls
/// it has just made. For a computation whose temporaries the compiler may spill to stack
/// slots that no wipe of a named variable reaches; call that computation out of line first.
template <size_t N>
[[gnu::noinline]] void wipe_stack() noexcept {
  unsigned char below[N];
  secure_wipe(below, N);
}

/// `result`, after overwriting `N` bytes of the stack below the caller's frame. An entry
/// point does its secret work in an out-of-line call and returns that call's result through
/// this one, so that nothing of its own is held across the wipe and the dead frames of the
/// work, including those of the libraries it called, are cleared.
template <size_t N, typename T>
[[gnu::noinline]] T wipe_stack_and_return(T result) noexcept {
  unsigned char below[N];
  secure_wipe(below, N);
  return result;
}

/// True when the `n` bytes at `a` and `b` are equal, in a time that does not depend on their
/// contents. The result is marked public: it only ever decides a throw or is handed back as
/// the answer of a comparison.
inline bool equal_in_constant_time(const void* a, const void* b, size_t n) noexcept {
  const auto* x = static_cast<const volatile unsigned char*>(a);
  const auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char difference = 0;
  for (size_t i = 0; i < n; ++i) difference |= x[i] ^ y[i];
  return vorn::ctime::declassify(difference) == 0;
}

/// A value of N bytes other than a secret, reached through data() and data_size().
template <typename Bytes, size_t N>
concept byte_value_of_size = requires(const Bytes& b) {
  b.data();
  Bytes::data_size();
}
&&(Bytes::data_size() == N);

/// `N` secret bytes: zero when made, wiped when destroyed and when moved from, compared in
/// constant time, and with no stream or text form, so that it cannot end up in a message.
template <size_t N>
class secret {
  static_assert(N > 0, "a secret holds at least one byte");

 public:
  /// N.
  static constexpr size_t size() noexcept { return N; }

  secret() noexcept = default;
  /// The `N` bytes at `p`.
  static secret from_bytes(const void* p) noexcept {
    secret s;
    std::memcpy(s.bytes_, p, N);
    return s;
  }

  /// A copy of the bytes.
  secret(const secret& o) noexcept { std::memcpy(bytes_, o.bytes_, N); }
  /// The bytes, wiped from `o`.
  secret(secret&& o) noexcept {
    std::memcpy(bytes_, o.bytes_, N);
    o.wipe();
  }
  /// Copies the bytes.
  secret& operator=(const secret& o) noexcept {
    if (this != &o) std::memcpy(bytes_, o.bytes_, N);
    return *this;
  }
  /// Takes the bytes, wiping them from `o`.
  secret& operator=(secret&& o) noexcept {
    if (this != &o) {
      std::memcpy(bytes_, o.bytes_, N);
      o.wipe();
    }
    return *this;
  }
  ~secret() { wipe(); }

  /// The N bytes.
  unsigned char* data() noexcept { return bytes_; }
  /// The N bytes.
  const unsigned char* data() const noexcept { return bytes_; }

  /// Sets every byte to zero.
  void wipe() noexcept { secure_wipe(bytes_, N); }

  /// True when every byte is zero; constant time, the answer public.
  bool is_zero() const noexcept {
    const volatile unsigned char* p = bytes_;
    unsigned char any = 0;
    for (size_t i = 0; i < N; ++i) any |= p[i];
    return vorn::ctime::declassify(any) == 0;
  }

  /// True when every byte is equal; constant time, the answer public.
  friend bool operator==(const secret& a, const secret& b) noexcept {
    return equal_in_constant_time(a.bytes_, b.bytes_, N);
  }
  /// The negation of ==.
  friend bool operator!=(const secret& a, const secret& b) noexcept { return !(a == b); }

  /// A secret against a fixed-size byte value of the same size (a digest that held it, an
  /// empty-key constant), in constant time; either operand may come first.
  template <typename Bytes>
  requires byte_value_of_size<Bytes, N>
  friend bool operator==(const secret& a, const Bytes& b) noexcept {
    return equal_in_constant_time(a.bytes_, b.data(), N);
  }
  /// The negation of ==.
  template <typename Bytes>
  requires byte_value_of_size<Bytes, N>
  friend bool operator!=(const secret& a, const Bytes& b) noexcept { return !(a == b); }

 private:
  alignas(8) unsigned char bytes_[N] = {};
};

/// Secret bytes whose length is known only at run time (a passphrase, a key file, the text
/// of a secret): one heap block of a capacity fixed when made, never reallocated, so that no
/// copy is left behind by growth; wiped when destroyed, cleared or moved from. Like secret<N>
/// it has no stream or text form. Move-only: a copy would be one more place to wipe.
class secret_buffer {
 public:
  secret_buffer() noexcept = default;
  /// An empty buffer that can hold `capacity` bytes. Throws std::bad_alloc.
  explicit secret_buffer(size_t capacity)
      : bytes_(capacity ? new unsigned char[capacity]() : nullptr), capacity_(capacity) {}
  /// A buffer holding exactly the `n` bytes at `p`. Throws std::bad_alloc.
  static secret_buffer from_bytes(const void* p, size_t n) {
    secret_buffer b(n);
    b.append(p, n);
    return b;
  }

  secret_buffer(const secret_buffer&) = delete;
  secret_buffer& operator=(const secret_buffer&) = delete;
  /// Takes the block over; `o` is left empty, with no capacity.
  secret_buffer(secret_buffer&& o) noexcept
      : bytes_(o.bytes_), size_(o.size_), capacity_(o.capacity_) {
    o.bytes_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  /// Wipes and frees this block and takes `o`'s over, leaving `o` empty.
  secret_buffer& operator=(secret_buffer&& o) noexcept {
    if (this != &o) {
      release();
      bytes_ = o.bytes_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.bytes_ = nullptr;
      o.size_ = o.capacity_ = 0;
    }
    return *this;
  }
  ~secret_buffer() { release(); }

  /// The bytes (null when the capacity is 0).
  unsigned char* data() noexcept { return bytes_; }
  /// The bytes (null when the capacity is 0).
  const unsigned char* data() const noexcept { return bytes_; }
  /// The number of bytes held.
  size_t size() const noexcept { return size_; }
  /// The number of bytes it can hold.
  size_t capacity() const noexcept { return capacity_; }
  /// True when it holds no byte.
  bool empty() const noexcept { return size_ == 0; }

  /// Appends the `n` bytes at `p`. Throws std::length_error, which names no byte, when they
  /// do not fit in the capacity; the buffer is then unchanged.
  void append(const void* p, size_t n) {
    if (n > capacity_ - size_) throw std::length_error("secret_buffer: capacity exceeded");
    if (n) std::memcpy(bytes_ + size_, p, n);
    size_ += n;
  }
  /// Appends one byte; throws std::length_error as append() does.
  void push_back(unsigned char c) { append(&c, 1); }
  /// Shortens the contents to their first `n` bytes, wiping the rest; a larger `n` changes
  /// nothing.
  void truncate(size_t n) noexcept {
    if (n >= size_) return;
    secure_wipe(bytes_ + n, size_ - n);
    size_ = n;
  }
  /// Wipes the contents; the capacity stays.
  void clear() noexcept { truncate(0); }

  /// True when both hold the same bytes; in time that depends only on the sizes.
  friend bool operator==(const secret_buffer& a, const secret_buffer& b) noexcept {
    return a.size_ == b.size_ && equal_in_constant_time(a.bytes_, b.bytes_, a.size_);
  }

 private:
  void release() noexcept {
    if (bytes_) {
      secure_wipe(bytes_, capacity_);
      delete[] bytes_;
    }
    bytes_ = nullptr;
    size_ = capacity_ = 0;
  }

  unsigned char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vorn
