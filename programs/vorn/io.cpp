#include "io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vorn/core/secret.hpp>

#include "errors.hpp"
#include "messages.hpp"

namespace vorn_cli {

namespace {

std::string reason(int err) { return std::strerror(err); }

// Set once a write to standard output has failed and been reported.
bool stdout_failed = false;

}  // namespace

int write_fd(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(size_t(n));
  }
  return 0;
}

namespace {

// Removes a file this run made, on every way out that does not hand it over.
struct made_file {
  std::string path;
  int fd = -1;
  ~made_file() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
};

// What an existing --out target is: nothing there, something to replace (a file, a link,
// which is replaced and not followed), something to write into (a device or a pipe, also
// through a link), or a directory.
enum class target { none, file, stream, directory };

target what_is(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return target::none;
  if (S_ISDIR(st.st_mode)) return target::directory;
  if (S_ISREG(st.st_mode)) return target::file;
  if (S_ISLNK(st.st_mode)) {
    struct stat to;
    if (stat(path.c_str(), &to) == 0 && (S_ISCHR(to.st_mode) || S_ISFIFO(to.st_mode)))
      return target::stream;
    return target::file;
  }
  return target::stream;
}

const char* const exists_text = "the file exists; give --force to overwrite it";

}  // namespace

int open_for_reading(const std::string& input, const std::string& path) {
  if (path == "-") return STDIN_FILENO;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw input_error(input, "cannot open it: " + reason(errno));
  return fd;
}

void warn_if_readable_by_others(int fd, const std::string& input, const std::string& path) {
  struct stat st;
  if (fd != STDIN_FILENO && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077)) {
    std::fprintf(stderr, "vorn: warning: %s %s: readable by others (mode %04o); chmod 600 it\n",
                 input.c_str(), looks_private(path) ? "(not repeated)" : printable(path).c_str(),
                 unsigned(st.st_mode & 07777));
  }
}

void read_fd(int fd, const std::string& input,
             const std::function<void(const char*, size_t)>& sink) {
  struct closer {
    int fd;
    ~closer() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } on_return{fd};
  // What a chunk held may be a secret: it is wiped when it goes.
  vorn::secret<65536> chunk;
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw input_error(input, "cannot read: " + reason(errno));
    if (n == 0) return;
    sink(reinterpret_cast<const char*>(chunk.data()), size_t(n));
  }
}

void read_secret_file(const std::string& input, const std::string& path, const std::string& source,
                      vorn::secret_buffer& into) {
  const int fd = open_for_reading(input, path);
  warn_if_readable_by_others(fd, input, path);
  read_fd(fd, source, [&](const char* p, size_t n) {
    if (n > into.capacity() - into.size()) throw input_error(source, too_large_text);
    into.append(p, n);
  });
}

void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink) {
  read_fd(open_for_reading(input, path), input, sink);
}

std::string read_file(const std::string& input, const std::string& path, size_t limit,
                      const std::string& too_large) {
  std::string data;
  read_stream(input, path, [&](const char* p, size_t n) {
    if (n > limit - data.size()) throw input_error(input, too_large);
    data.append(p, n);
  });
  return data;
}

void write_stdout(std::string_view data) {
  if (stdout_failed) return;
  if (const int err = write_fd(STDOUT_FILENO, data)) {
    stdout_failed = true;
    throw input_error("", "cannot write standard output: " + reason(err));
  }
}

void close_stdout() {
  if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR && !stdout_failed)
    throw input_error("", "cannot write standard output: " + reason(errno));
}

void check_output(const std::string& input, const std::string& path, bool force) {
  if (is_stdout(path)) return;
  const target t = what_is(path);
  if (t == target::directory) throw input_error(input, path + " is a directory");
  if (t == target::file && !force) throw input_error(input, exists_text);
}

void write_output(const std::string& input, const std::string& path, std::string_view data,
                  bool holds_secret, bool force) {
  if (is_stdout(path)) {
    // `vorn key new > f` under umask 022 would leave the key readable by everyone.
    struct stat st;
    if (holds_secret && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & 077) != 0) {
      std::fprintf(stderr,
                   "vorn: warning: standard output is a file others can read (mode %04o); "
                   "--out FILE creates it with mode 600\n",
                   unsigned(st.st_mode & 07777));
    }
    write_stdout(data);
    return;
  }
  check_output(input, path, force);
  if (what_is(path) == target::stream) {
    made_file stream;
    stream.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (stream.fd < 0) throw input_error(input, "cannot open " + path + ": " + reason(errno));
    int err = write_fd(stream.fd, data);
    if (close(stream.fd) != 0 && !err) err = errno;
    stream.fd = -1;
    if (err) throw input_error(input, "cannot write " + path + ": " + reason(err));
    return;
  }

  // Written in full beside the target, in the same directory so that the rename is atomic.
  const size_t slash = path.rfind('/');
  made_file temp;
  temp.path = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." +
              path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  temp.fd = mkostemp(temp.path.data(), O_CLOEXEC);
  if (temp.fd < 0) {
    const int err = errno;
    temp.path.clear();
    throw input_error(input, "cannot create " + path + ": " + reason(err));
  }
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(temp.fd, holds_secret ? 0600 : 0666 & ~mask) != 0)
    throw input_error(input, "cannot set the mode of " + path + ": " + reason(errno));
  int err = write_fd(temp.fd, data);
  if (!err && fsync(temp.fd) != 0) err = errno;
  if (close(temp.fd) != 0 && !err) err = errno;
  temp.fd = -1;
  if (err) throw input_error(input, "cannot write " + path + ": " + reason(err));

  if (force) {
    if (rename(temp.path.c_str(), path.c_str()) != 0)
      throw input_error(input, "cannot replace " + path + ": " + reason(errno));
  } else if (renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
             0) {
    err = errno;
    // A file system without the flag: a hard link is just as sure not to replace a file.
    if ((err == EINVAL || err == ENOSYS || err == ENOTSUP) &&
        link(temp.path.c_str(), path.c_str()) == 0)
      err = 0;
    else if (err == EINVAL || err == ENOSYS || err == ENOTSUP)
      err = errno;
    if (err == EEXIST) throw input_error(input, exists_text);
    if (err) throw input_error(input, "cannot create " + path + ": " + reason(err));
    return;  // linked: the temporary name goes with `temp`
  }
  temp.path.clear();
}

}  // namespace vorn_cli
