#pragma once
// An object placed so that its last byte ends a page whose successor may not be touched: a
// read or write past it faults at once, also inside a library that no sanitizer instruments
// (OpenSSL's parsers, the curve library).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace vorn::testing {

template <typename T>
class guarded {
  static_assert(alignof(T) == 1 && std::is_trivially_copyable_v<T>,
                "only byte containers can end exactly at a page");

 public:
  explicit guarded(const T& value) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t span = (sizeof(T) + page - 1) / page * page;
    size_ = span + page;
    base_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ == MAP_FAILED || ::mprotect(static_cast<char*>(base_) + span, page, PROT_NONE) != 0)
      throw std::runtime_error("guarded: cannot map a guard page");
    object_ = ::new (static_cast<char*>(base_) + span - sizeof(T)) T(value);
  }
  guarded(const guarded&) = delete;
  guarded& operator=(const guarded&) = delete;
  ~guarded() { ::munmap(base_, size_); }

  T& operator*() { return *object_; }
  const T& operator*() const { return *object_; }

 private:
  void* base_ = nullptr;
  size_t size_ = 0;
  T* object_ = nullptr;
};

}  // namespace vorn::testing
