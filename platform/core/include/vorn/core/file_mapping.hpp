#pragma once
// Paths, file queries and shared memory mappings of files, on std::filesystem and
// Boost.Interprocess. Every failure is a vorn::exception whose message names the path and
// the operating system's reason.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace boost::interprocess {
class file_mapping;
class mapped_region;
}  // namespace boost::interprocess

namespace vorn {

/// A file-system path. On this platform the generic and the native forms are the same text.
class path {
 public:
  /// The empty path.
  path() = default;
  /// The path `p`.
  path(std::filesystem::path p) : _p(std::move(p)) {}
  /// The path whose text is `p`.
  path(const std::string& p) : _p(p) {}
  /// The path whose text is `p`, which must not be null.
  path(const char* p) : _p(p) {}

  /// The path with '/' as separator.
  std::string generic_string() const { return _p.generic_string(); }
  /// The path in the platform's own form, as the system calls take it.
  std::string to_native_ansi_path() const { return _p.native(); }
  /// The path's text.
  std::string string() const { return _p.string(); }
  /// The path as std::filesystem holds it.
  const std::filesystem::path& std_path() const { return _p; }

  /// `b` appended to `a` with a separator (`b` itself when it is absolute).
  friend path operator/(const path& a, const path& b) { return path(a._p / b._p); }
  /// The same text.
  friend bool operator==(const path& a, const path& b) = default;

 private:
  std::filesystem::path _p;
};

/// Whether something exists at `p` (a symbolic link counts by what it points to). Throws
/// vorn::exception when the file system cannot tell, e.g. a parent directory is unreadable.
[[nodiscard]] bool exists(const path& p);

/// The size in bytes of the regular file at `p`. Throws vorn::exception when `p` is
/// missing, is not a regular file (a directory, a device) or cannot be examined.
[[nodiscard]] uint64_t file_size(const path& p);

/// How a file is opened for mapping. Only read_only and read_write can be mapped.
enum mode_t { read_only = 0, write_only = 1, read_write = 2 };

/// An existing file opened for mapping. Owns its descriptor; movable, not copyable.
class file_mapping {
 public:
  /// Opens the existing file `file` with `mode`. Throws vorn::exception naming the path and
  /// the reason when the file cannot be opened so (missing, no permission, a directory), or
  /// when `mode` is write_only, which no mapping can honour.
  file_mapping(const char* file, mode_t mode);
  /// Takes the open file over; the source holds none.
  file_mapping(file_mapping&&) noexcept;
  /// Closes this file and takes the source's over.
  file_mapping& operator=(file_mapping&&) noexcept;
  ~file_mapping();

  /// The mode it was opened with.
  mode_t get_mode() const { return _mode; }
  /// The path it was opened with.
  const char* get_name() const;

 private:
  friend class mapped_region;
  std::unique_ptr<boost::interprocess::file_mapping> _m;
  mode_t _mode;
};

/// A shared mapping of part of a file: writes through it change the file. It stays valid
/// when the file_mapping it was made from is destroyed. Movable, not copyable.
class mapped_region {
 public:
  /// Maps `size` bytes of `mapping` from `offset` with `mode` (which must not exceed the
  /// mapping's own). Throws vorn::exception naming the file and the reason when `size` is 0,
  /// the mode is write_only or the system refuses the mapping. The file must already be at
  /// least `offset + size` bytes long: touching pages beyond its end raises SIGBUS.
  mapped_region(const file_mapping& mapping, mode_t mode, uint64_t offset, size_t size);
  /// Takes the mapping over; the source maps nothing.
  mapped_region(mapped_region&&) noexcept;
  /// Unmaps this region and takes the source's mapping over.
  mapped_region& operator=(mapped_region&&) noexcept;
  ~mapped_region();

  /// The first mapped byte.
  void* get_address() const;
  /// The mapped length in bytes, as asked for.
  size_t get_size() const;
  /// Writes the modified pages back to the file and waits until they are written. Throws
  /// vorn::exception with the reason when the system reports a failure.
  void flush();

 private:
  std::unique_ptr<boost::interprocess::mapped_region> _r;
  std::string _name;
};

}  // namespace vorn
