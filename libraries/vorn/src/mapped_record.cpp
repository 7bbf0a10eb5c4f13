#include <vorn/mapped_record.hpp>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vorn/exception.hpp>

namespace vorn::detail {

namespace {

constexpr size_t chunk_size = 1024;
// Chunks handed to one writev call: 256 KiB per system call instead of 1 KiB.
constexpr int chunks_per_call = 256;

std::string reason(int err) { return std::error_code(err, std::generic_category()).message(); }

// A failure of fill_with_zeros, naming its `file` and `size`.
#define VORN_RECORD_FAIL(FORMAT, ERR)             \
  VORN_THROW_EXCEPTION(::vorn::exception, FORMAT, \
                       ("path", file)("size", static_cast<uint64_t>(size))("reason", ERR))

// Makes `file` exactly `size` zero bytes. The bytes are written over the old ones and any
// excess is cut off only afterwards, so a fill that fails (no space, a file size limit)
// never leaves the file shorter than it was: a mapping of it elsewhere stays valid.
void fill_with_zeros(const std::string& file, size_t size) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) VORN_RECORD_FAIL("cannot create record file \"${path}\": ${reason}", reason(errno));

  const char zeros[chunk_size] = {};
  iovec chunks[chunks_per_call];
  size_t left = size;
  int err = 0;
  while (left > 0) {
    int n = 0;
    for (size_t batch = 0; n < chunks_per_call && batch < left; ++n) {
      size_t len = std::min(left - batch, chunk_size);
      chunks[n] = {const_cast<char*>(zeros), len};
      batch += len;
    }
    ssize_t written = ::writev(fd, chunks, n);
    if (written < 0 && errno == EINTR) continue;
    // Nothing written is no progress: the device is full, and trying again would loop.
    if (written <= 0) {
      err = written < 0 ? errno : ENOSPC;
      break;
    }
    left -= static_cast<size_t>(written);
  }
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    VORN_RECORD_FAIL("cannot fill record file \"${path}\" to ${size} bytes: ${reason}",
                     reason(err));
  }
}

}  // namespace

void mapped_record_base::open(const vorn::path& file, size_t size, bool /*flag*/) {
  VORN_ASSERT(size > 0, "a mapped record needs a size, \"${path}\" was given 0",
              ("path", file.generic_string()));
  if (!vorn::exists(file) || vorn::file_size(file) != size)
    fill_with_zeros(file.generic_string(), size);

  // Both are made before either is replaced, so a failure leaves the record as it was.
  auto new_mapping =
      std::make_unique<vorn::file_mapping>(file.to_native_ansi_path().c_str(), vorn::read_write);
  auto new_region = std::make_unique<vorn::mapped_region>(*new_mapping, vorn::read_write, 0, size);
  mapping = std::move(new_mapping);
  region = std::move(new_region);
}

size_t mapped_record_base::size() const { return region ? region->get_size() : 0; }

void* mapped_record_base::data() const { return region ? region->get_address() : nullptr; }

void mapped_record_base::flush() {
  VORN_ASSERT(region != nullptr, "the mapped record was never opened");
  region->flush();
}

}  // namespace vorn::detail
