#pragma once
// vorn::fwd<T,S,A>: holds an implementation object inline, in S bytes aligned like A, so
// that a public class keeps its implementation type out of its declaration without a heap
// allocation. The buffer always holds a constructed T.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn {

/// Fails the build when an implementation of `RequiredSize` bytes does not fit `ProvidedSize`.
template <size_t RequiredSize, size_t ProvidedSize>
constexpr void check_size() {
  static_assert(RequiredSize <= ProvidedSize, "implementation does not fit its fwd reservation");
}

/// A T held inline in S bytes aligned like A: the build fails when T is larger or needs a
/// stricter alignment. Copies and moves are T's, and as noexcept as T's.
template <typename T, size_t S, typename A = double>
class fwd {
 public:
  /// A default-constructed T; throws what T's constructor throws.
  fwd() {
    check();
    new (ptr()) T();
  }
  /// A copy of `o`'s T.
  fwd(const fwd& o) noexcept(std::is_nothrow_copy_constructible_v<T>) {
    check();
    new (ptr()) T(*o);
  }
  /// A T moved from `o`'s (a copy, for a T without a move constructor).
  fwd(fwd&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    check();
    new (ptr()) T(std::move(*o));
  }
  /// Constructs T from the arguments.
  template <typename U, typename... Rest>
  requires(!std::is_same_v<std::decay_t<U>, fwd>) explicit fwd(U&& u, Rest&&... rest) {
    check();
    new (ptr()) T(std::forward<U>(u), std::forward<Rest>(rest)...);
  }
  ~fwd() { ptr()->~T(); }

  /// T's copy assignment from `o`'s T.
  fwd& operator=(const fwd& o) noexcept(std::is_nothrow_copy_assignable_v<T>) {
    **this = *o;
    return *this;
  }
  /// T's move assignment from `o`'s T.
  fwd& operator=(fwd&& o) noexcept(std::is_nothrow_move_assignable_v<T>) {
    **this = std::move(*o);
    return *this;
  }
  /// Assigns the argument to the held T (another fwd is first taken as its held T).
  template <typename U>
  requires(!std::is_same_v<std::decay_t<U>, fwd>) T& operator=(U&& u) {
    return **this = std::forward<U>(u);
  }

  /// The held T.
  T* operator->() { return ptr(); }
  /// The held T.
  const T* operator->() const { return ptr(); }
  /// The held T.
  T& operator*() { return *ptr(); }
  /// The held T.
  const T& operator*() const { return *ptr(); }
  /// The held T.
  operator T&() { return *ptr(); }
  /// The held T.
  operator const T&() const { return *ptr(); }

 private:
  static constexpr void check() {
    check_size<sizeof(T), sizeof(_store)>();
    static_assert(alignof(T) <= alignof(A),
                  "implementation needs a stricter alignment than its fwd");
  }
  T* ptr() { return std::launder(reinterpret_cast<T*>(_store)); }
  const T* ptr() const { return std::launder(reinterpret_cast<const T*>(_store)); }

  alignas(A) unsigned char _store[(S + alignof(A) - 1) / alignof(A) * alignof(A)];
};

}  // namespace vorn
