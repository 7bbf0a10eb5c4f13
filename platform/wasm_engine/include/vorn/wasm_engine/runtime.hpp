#pragma once
// The engine's runtime objects and its trap mechanism, as the intrinsics reach them.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <vorn/wasm_engine/ir.hpp>

namespace Runtime {

/// A trap raised in running WebAssembly code. It travels as a C++ exception up to whoever
/// called into the module.
class Exception : public std::exception {
 public:
  /// Why the code trapped. The values are fixed by compiled code; 2 and 5 are unused here.
  enum class Cause : uint8_t {
    unknown = 0,
    accessViolation = 1,
    divideByZeroOrIntegerOverflow = 3,
    invalidConversionToInteger = 4,
    reachedUnreachable = 6,
    indirectCallSignatureMismatch = 7,
    undefinedElement = 8,
  };

  /// A trap of `cause`; what() says it in words.
  explicit Exception(Cause cause);
  /// Why the code trapped.
  Cause cause() const { return _cause; }
  /// "wasm trap: " and the cause in words.
  const char* what() const noexcept override { return _what.c_str(); }

 private:
  Cause _cause;
  std::string _what;
};

/// The cause in words, e.g. "integer overflow or divide by zero"; "unknown cause N" for a
/// value without a name.
[[nodiscard]] std::string describeCause(Exception::Cause cause);

/// Raises a trap: throws Runtime::Exception with `cause`. Never returns.
[[noreturn]] void causeException(Exception::Cause cause);

/// A linear memory, as the intrinsics see it: its page count and its limit. They only grow
/// and measure memory, so its bytes are not kept here.
struct MemoryInstance {
  uint64_t numPages = 0;      ///< its size, in 64 KiB pages
  uint64_t maxPages = 65536;  ///< the size it may not grow past
};

/// Grows `memory` by `deltaPages` pages. Returns the previous page count, or -1 (and leaves
/// the memory as it was) when the result would pass the memory's `maxPages`. Never throws.
int64_t growMemory(MemoryInstance* memory, uint64_t deltaPages) noexcept;
/// The current page count of `memory`. Never throws.
[[nodiscard]] uint64_t getMemoryNumPages(MemoryInstance* memory) noexcept;

/// A table of function references.
struct TableInstance {
  /// Compiled code reads each element as its signature followed by its code address.
  struct Element {
    const IR::FunctionType* signature = nullptr;  ///< the function's signature
    const void* code = nullptr;                   ///< its code; null when there is none
  };
  std::vector<Element> elements;  ///< the table's elements, in index order
};

/// A function of an instantiated module.
struct FunctionInstance {
  std::string name;                        ///< its name, for traces
  const IR::FunctionType* type = nullptr;  ///< its signature
  const void* code = nullptr;              ///< its compiled code
};

}  // namespace Runtime
