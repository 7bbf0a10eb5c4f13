// Traps as C++ exceptions, and memories that keep only their size.
#include <vorn/wasm_engine/runtime.hpp>

namespace Runtime {

std::string describeCause(Exception::Cause cause) {
  switch (cause) {
    case Exception::Cause::unknown:
      return "unknown";
    case Exception::Cause::accessViolation:
      return "access violation";
    case Exception::Cause::divideByZeroOrIntegerOverflow:
      return "integer overflow or divide by zero";
    case Exception::Cause::invalidConversionToInteger:
      return "invalid conversion to integer";
    case Exception::Cause::reachedUnreachable:
      return "reached unreachable code";
    case Exception::Cause::indirectCallSignatureMismatch:
      return "indirect call signature mismatch";
    case Exception::Cause::undefinedElement:
      return "undefined table element";
  }
  // Reached by a value that has no enumerator, so a cause of 2 gives "unknown cause 2".
  return "unknown cause " + std::to_string(static_cast<int>(cause));
}

// The text is built once here, so what() only hands out a pointer, which stays valid as long as
// the exception object does.
Exception::Exception(Cause cause) : _cause(cause), _what("wasm trap: " + describeCause(cause)) {}

void causeException(Exception::Cause cause) { throw Exception(cause); }

int64_t growMemory(MemoryInstance* memory, uint64_t deltaPages) noexcept {
  // Comparing the delta with the room left avoids a sum that could wrap around 64 bits, and the
  // first test keeps that subtraction from wrapping. With 3 pages of at most 10, a delta of 7
  // passes and 8 gives -1.
  if (memory->numPages > memory->maxPages || deltaPages > memory->maxPages - memory->numPages)
    return -1;
  // Saved before the addition because callers get the old count; a delta of 0 just reports the
  // size.
  uint64_t previous = memory->numPages;
  memory->numPages += deltaPages;
  return static_cast<int64_t>(previous);
}

uint64_t getMemoryNumPages(MemoryInstance* memory) noexcept { return memory->numPages; }

}  // namespace Runtime
