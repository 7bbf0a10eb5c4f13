/*
 * Maps files into memory through Boost.Interprocess and answers two questions about paths. A
 * file_mapping opens the file, and a mapped_region then maps a given range of it and gives its
 * address. Failures of Boost and of the filesystem library are turned into this library's
 * exception, with the path and the reason in the message. Moved-from objects answer with empty
 * values.
 */
#include <vorn/core/file_mapping.hpp>

#include <system_error>

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <vorn/core/exception_base.hpp>

// Every failure names the file and the system's reason.
#define VORN_FILE_FAIL(FORMAT, FILE, REASON) \
  throw exception(log_message(               \
      VORN_LOG_CONTEXT(error), FORMAT,       \
      mutable_variant_object()("path", std::string(FILE))("reason", std::string(REASON))))

namespace vorn {
namespace bip = boost::interprocess;

namespace {

// The last case needs no return, because the macro throws.
bip::mode_t to_boost(mode_t mode, const std::string& file) {
  if (mode == read_only) return bip::read_only;
  if (mode == read_write) return bip::read_write;
  VORN_FILE_FAIL("cannot map \"${path}\": ${reason}", file, "a mapping cannot be write-only");
}

}  // namespace

// A missing file is an ordinary false. Only a failed query throws, such as one stopped by a
// directory that may not be searched.
bool exists(const path& p) {
  std::error_code ec;
  bool found = std::filesystem::exists(p.std_path(), ec);
  if (ec)
    VORN_FILE_FAIL("cannot tell whether \"${path}\" exists: ${reason}", p.string(), ec.message());
  return found;
}

uint64_t file_size(const path& p) {
  std::error_code ec;
  uint64_t n = std::filesystem::file_size(p.std_path(), ec);
  // On failure n holds the largest uintmax_t value, so the error must be checked before n is
  // returned. Unlike in exists, a missing file is an error here.
  if (ec) VORN_FILE_FAIL("cannot get the size of \"${path}\": ${reason}", p.string(), ec.message());
  return n;
}

file_mapping::file_mapping(const char* file, mode_t mode) : _mode(mode) {
  bip::mode_t m = to_boost(mode, file);
  try {
    _m = std::make_unique<bip::file_mapping>(file, m);
  } catch (const bip::interprocess_exception& e) {
    VORN_FILE_FAIL("cannot open \"${path}\" for mapping: ${reason}", file, e.what());
  }
}

// Defaulted here because destroying the owned Boost object needs its complete type, which this
// source file includes.
file_mapping::file_mapping(file_mapping&&) noexcept = default;
file_mapping& file_mapping::operator=(file_mapping&&) noexcept = default;
file_mapping::~file_mapping() = default;

const char* file_mapping::get_name() const { return _m ? _m->get_name() : ""; }

mapped_region::mapped_region(const file_mapping& mapping, mode_t mode, uint64_t offset, size_t size)
    : _name(mapping.get_name()) {
  bip::mode_t m = to_boost(mode, _name);
  // Boost reads a length of 0 as "up to the end of the file"; here a length is always given.
  if (size == 0) VORN_FILE_FAIL("cannot map \"${path}\": ${reason}", _name, "the length is 0");
  // A moved-from mapping has no Boost object to dereference below. Its name is empty too, so the
  // message shows an empty path.
  if (!mapping._m)
    VORN_FILE_FAIL("cannot map \"${path}\": ${reason}", _name, "the file mapping is empty");
  try {
    _r = std::make_unique<bip::mapped_region>(*mapping._m, m, static_cast<bip::offset_t>(offset),
                                              size);
  } catch (const bip::interprocess_exception& e) {
    VORN_FILE_FAIL("cannot map \"${path}\": ${reason}", _name, e.what());
  }
}

mapped_region::mapped_region(mapped_region&&) noexcept = default;
mapped_region& mapped_region::operator=(mapped_region&&) noexcept = default;
mapped_region::~mapped_region() = default;

void* mapped_region::get_address() const { return _r ? _r->get_address() : nullptr; }
// The constructor refuses a length of 0, so 0 here means that no region is held.
size_t mapped_region::get_size() const { return _r ? _r->get_size() : 0; }

// The two zeros ask for the whole region, from its start to its end. The false matters, because
// Boost flushes asynchronously by default. Without a region there is nothing to write, and the
// call does nothing.
void mapped_region::flush() {
  if (!_r) return;
  // Synchronous, so that a flush that returns has put the bytes in the file.
  if (!_r->flush(0, 0, false)) {
    VORN_FILE_FAIL("cannot flush the mapping of \"${path}\": ${reason}", _name,
                   std::error_code(errno, std::generic_category()).message());
  }
}

}  // namespace vorn
