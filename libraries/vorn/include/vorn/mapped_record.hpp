#pragma once
// A block of bytes of fixed size kept in a file and mapped into memory. The file holds
// exactly the block: no header, no checksum, no version.
#include <cstddef>
#include <memory>

#include <vorn/core/file_mapping.hpp>

namespace vorn::detail {

/// The untyped base of a record kept in a memory-mapped file; users give the bytes at
/// `data()` their record type. Movable, not copyable. No locking: other mappings of the
/// same file see the same bytes, and coordinating writers is the caller's affair.
class mapped_record_base {
 public:
  /// Maps `file` read-write as a record of `size` bytes. A file that exists with exactly
  /// `size` bytes is mapped unchanged; otherwise it is created, or overwritten, as `size`
  /// zero bytes (a file of another size loses its content). `flag` has no effect.
  /// Calling it again on an open record replaces the mapping; the previous one is released
  /// only once the new one is made.
  ///
  /// Throws vorn::assert_exception when `size` is 0, before the file is touched. Throws
  /// vorn::exception naming the path and the reason when the file cannot be examined,
  /// created or filled to `size` bytes (no permission, no space, a directory in the way),
  /// or cannot be mapped. On any throw the record keeps its previous mapping, and a file
  /// that could not be filled is never shorter than it was.
  void open(const vorn::path& file, size_t size, bool flag);

  /// The size of the mapped record in bytes; 0 when it was never opened.
  [[nodiscard]] size_t size() const;
  /// The first byte of the record; null when it was never opened.
  [[nodiscard]] void* data() const;
  /// Writes the changes made through the mapping back to the file and returns once they
  /// are there. Throws vorn::assert_exception when the record was never opened, and
  /// vorn::exception with the reason when the system cannot write the pages.
  void flush();

 protected:
  std::unique_ptr<vorn::file_mapping> mapping;  ///< the open file; null until open()
  std::unique_ptr<vorn::mapped_region> region;  ///< the mapping; null until open()
};

}  // namespace vorn::detail
