#include <vorn/mapped_record.hpp>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <failure.hpp>
#include <testdata.hpp>
#include <vorn/exception.hpp>

// The linker sends the module's writev calls here (--wrap=writev): a test that sets
// `writev_hook` decides what the zero fill's writes do; __real_writev is the system's.
extern "C" ssize_t __real_writev(int fd, const iovec* chunks, int n);
namespace {
ssize_t (*writev_hook)(int, const iovec*, int) = nullptr;
}  // namespace
extern "C" ssize_t __wrap_writev(int fd, const iovec* chunks, int n) {
  return writev_hook ? writev_hook(fd, chunks, n) : __real_writev(fd, chunks, n);
}

namespace fs = std::filesystem;
using vorn::detail::mapped_record_base;

namespace {

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string mapped_bytes(const mapped_record_base& r) {
  return std::string(static_cast<const char*>(r.data()), r.size());
}

using vorn::testing::first_message;

// Whether the error's message names `p` and gives `reason`; prints the message when not.
bool names_path_and_reason(const vorn::exception& e, const fs::path& p, const char* reason) {
  std::string m = first_message(e);
  bool ok = m.find(p.string()) != std::string::npos && m.find(reason) != std::string::npos;
  if (!ok) std::fprintf(stderr, "unexpected message: %s\n", m.c_str());
  return ok;
}

// Runs `body` in a forked child and returns its exit status (128 + signal when killed).
// Used where the test changes process-wide limits or identity, or may crash.
int in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 3;
    try {
      rc = body();
    } catch (...) {
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Puts the system's writev back when a test that hooked it ends.
struct restore_writev {
  ~restore_writev() { writev_hook = nullptr; }
};

class MappedRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorn-record-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  fs::path dir;
};

TEST_F(MappedRecord, NeverOpenedHasNothingToFlush) {
  mapped_record_base r;
  EXPECT_EQ(r.size(), 0u);
  EXPECT_EQ(r.data(), nullptr);
  EXPECT_EQ(vorn::testing::thrown<vorn::assert_exception>([&] { r.flush(); }),
            "region != nullptr: the mapped record was never opened");
}

// Sizes around the 1 KiB chunk and the 256 KiB of one write call; the flag changes nothing.
TEST_F(MappedRecord, NewFileIsExactlyTheRecordInZeros) {
  for (size_t size : {size_t{1}, size_t{1024}, size_t{1025}, size_t{1500}, size_t{4096},
                      size_t{256 * 1024}, size_t{256 * 1024 + 1500}}) {
    for (bool flag : {false, true}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " flag " << flag);
      fs::path p = dir / ("rec-" + std::to_string(size) + (flag ? "-t" : "-f"));
      mapped_record_base r;
      r.open(p, size, flag);
      EXPECT_EQ(r.size(), size);
      EXPECT_EQ(fs::file_size(p), size);
      EXPECT_EQ(vorn::testing::read_file(p), std::string(size, '\0'));
      EXPECT_EQ(mapped_bytes(r), std::string(size, '\0'));
    }
  }
}

// A write interrupted by a signal before it wrote anything is retried: the file gets every
// byte, written once, whichever call of the fill is interrupted.
TEST_F(MappedRecord, FillRetriesAWriteInterruptedBySignal) {
  static int calls, interrupt_call;
  static size_t written;
  const restore_writev restore;
  writev_hook = [](int fd, const iovec* chunks, int n) -> ssize_t {
    if (++calls == interrupt_call) {
      errno = EINTR;
      return -1;
    }
    ssize_t w = __real_writev(fd, chunks, n);
    if (w > 0) written += static_cast<size_t>(w);
    return w;
  };
  constexpr size_t size = 600 * 1024;  // three calls of 256 KiB at most
  for (int interrupted : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "call " << interrupted << " interrupted");
    calls = 0;
    written = 0;
    interrupt_call = interrupted;
    fs::path p = dir / ("rec-" + std::to_string(interrupted));
    write_file(p, pattern(100));
    mapped_record_base r;
    ASSERT_NO_THROW(r.open(p, size, false));
    EXPECT_GT(calls, interrupted);
    EXPECT_EQ(written, size);
    EXPECT_EQ(vorn::testing::read_file(p), std::string(size, '\0'));
    EXPECT_EQ(mapped_bytes(r), std::string(size, '\0'));
  }
}

// A write that reports 0 bytes made no progress (a full device does this): the open throws
// and the object holds no record. Counted as progress, the fill would go on for ever; the
// hook gives up with another error after a few calls, so that such a fault fails here.
TEST_F(MappedRecord, AWriteOfNothingFailsTheOpenAndLeavesNoRecord) {
  static int calls;
  calls = 0;
  const restore_writev restore;
  writev_hook = [](int, const iovec*, int) -> ssize_t {
    if (++calls > 3) {
      errno = EIO;
      return -1;
    }
    return 0;
  };
  fs::path p = dir / "rec";
  mapped_record_base r;
  try {
    r.open(p, 4096, false);
    ADD_FAILURE() << "open did not throw";
  } catch (const vorn::exception& e) {
    EXPECT_TRUE(names_path_and_reason(e, p, "No space left on device"));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.size(), 0u);
  EXPECT_EQ(r.data(), nullptr);
}

TEST_F(MappedRecord, FileOfTheRightSizeIsTheRecord) {
  for (bool flag : {false, true}) {
    fs::path p = dir / (flag ? "t" : "f");
    write_file(p, pattern(1500));
    mapped_record_base r;
    r.open(p, 1500, flag);
    EXPECT_EQ(mapped_bytes(r), pattern(1500));
    EXPECT_EQ(vorn::testing::read_file(p), pattern(1500));
  }
}

// Growing, shrinking (the excess must go) and re-opening an open record on its own file.
TEST_F(MappedRecord, OtherSizeRemakesTheFileInZeros) {
  struct Case {
    size_t before, after;
  };
  for (Case c : {Case{4096, 8192}, Case{8192, 1500}, Case{1500, 1}, Case{100, 300 * 1024}}) {
    for (bool flag : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << " flag " << flag);
      fs::path p = dir / "rec";
      mapped_record_base r;
      r.open(p, c.before, flag);
      std::memcpy(r.data(), pattern(c.before).data(), c.before);
      r.flush();
      r.open(p, c.after, flag);
      EXPECT_EQ(r.size(), c.after);
      EXPECT_EQ(vorn::testing::read_file(p), std::string(c.after, '\0'));
      EXPECT_EQ(mapped_bytes(r), std::string(c.after, '\0'));
      fs::remove(p);
    }
  }
}

TEST_F(MappedRecord, ReopenMovesToAnotherFile) {
  mapped_record_base r;
  r.open(dir / "a", 4096, false);
  std::memcpy(r.data(), "first", 5);
  r.open(dir / "b", 1024, false);
  std::memcpy(r.data(), "second", 6);
  r.flush();
  EXPECT_EQ(r.size(), 1024u);
  EXPECT_EQ(vorn::testing::read_file(dir / "a").substr(0, 5), "first");
  EXPECT_EQ(vorn::testing::read_file(dir / "b").substr(0, 6), "second");
}

TEST_F(MappedRecord, ChildWritesAndFlushesParentReadsTheFile) {
  fs::path p = dir / "shared";
  const std::string payload = pattern(3000);
  int rc = in_child([&] {
    mapped_record_base r;
    r.open(p, 4096, true);
    std::memcpy(r.data(), payload.data(), payload.size());
    r.flush();
    return 0;  // leaves without unmapping: only the flush stands between the bytes and the file
  });
  ASSERT_EQ(rc, 0);
  std::string bytes = vorn::testing::read_file(p);
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(0, payload.size()), payload);
  EXPECT_EQ(bytes.substr(payload.size()), std::string(4096 - payload.size(), '\0'));
}

TEST_F(MappedRecord, SizeZeroIsRefusedBeforeTheFileIsTouched) {
  fs::path p = dir / "rec";
  write_file(p, pattern(100));
  mapped_record_base r;
  try {
    r.open(p, 0, false);
    FAIL() << "size 0 was accepted";
  } catch (const vorn::assert_exception& e) {
    EXPECT_TRUE(names_path_and_reason(e, p, "needs a size"));
  }
  EXPECT_EQ(vorn::testing::read_file(p), pattern(100));
  EXPECT_EQ(r.size(), 0u);
}

// Each bad path throws a vorn::exception naming the path and the reason, and the record
// still maps what it mapped before.
TEST_F(MappedRecord, UnusablePathThrowsAndKeepsThePreviousRecord) {
  fs::create_directory(dir / "a_directory");
  struct Case {
    fs::path path;
    const char* reason;
  };
  for (const Case& c : {Case{dir / "a_directory", "Is a directory"},
                        Case{dir / "missing" / "rec", "No such file or directory"}}) {
    SCOPED_TRACE(c.path.string());
    mapped_record_base r;
    r.open(dir / "good", 4096, false);
    std::memcpy(r.data(), "kept", 4);
    void* before = r.data();
    try {
      r.open(c.path, 4096, false);
      FAIL() << "no exception";
    } catch (const vorn::exception& e) {
      EXPECT_TRUE(names_path_and_reason(e, c.path, c.reason));
    }
    EXPECT_EQ(r.size(), 4096u);
    EXPECT_EQ(r.data(), before);
    EXPECT_EQ(std::memcmp(r.data(), "kept", 4), 0);
  }
}

// Root ignores permission bits, so the child drops to an unprivileged user first.
TEST_F(MappedRecord, NoPermissionThrowsNamingThePath) {
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::path ro_dir = dir / "read_only";
  fs::create_directory(ro_dir);
  fs::path ro_file = dir / "read_only_file";
  write_file(ro_file, std::string(4096, '\0'));
  fs::permissions(ro_dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(ro_file, fs::perms::owner_read | fs::perms::others_read);

  int rc = in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
    int failures = 0;
    // A new file in a read-only directory; an existing read-only file of the right size
    // (fails at mapping) and of another size (fails at filling).
    for (auto [p, size] :
         {std::pair{ro_dir / "rec", 4096}, std::pair{ro_file, 4096}, std::pair{ro_file, 8192}}) {
      mapped_record_base r;
      try {
        r.open(p, size, false);
        ++failures;
      } catch (const vorn::exception& e) {
        if (!names_path_and_reason(e, p, "Permission denied")) ++failures;
      }
      if (r.size() != 0) ++failures;
    }
    return failures;
  });
  if (rc == 77) GTEST_SKIP() << "cannot drop root privileges to test permissions";
  EXPECT_EQ(rc, 0) << "cases that did not throw the expected error";
  EXPECT_EQ(fs::file_size(ro_file), 4096u);
}

// With a file size limit the fill stops short. Mapping such a file anyway would end the
// process with SIGBUS on the first touch past its end; so would a failed fill that first
// truncated the file the record still maps.
TEST_F(MappedRecord, FileThatCannotBeFilledIsNotMapped) {
  constexpr size_t limit_bytes = 64 * 1024, kept_size = 2 * limit_bytes, big = 1024 * 1024;
  fs::path kept = dir / "kept";
  fs::path too_big = dir / "too_big";
  int rc = in_child([&] {
    mapped_record_base r;
    r.open(kept, kept_size, false);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{limit_bytes, limit_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    int failures = 0;
    // A new file, and the record's own file grown past the limit.
    for (const fs::path& p : {too_big, kept}) {
      try {
        r.open(p, big, false);
        static_cast<volatile char*>(r.data())[big - 1] = 1;
        ++failures;
      } catch (const vorn::exception& e) {
        if (!names_path_and_reason(e, p, "File too large")) ++failures;
      }
      if (r.size() != kept_size) ++failures;
      static_cast<volatile char*>(r.data())[kept_size - 1] = 1;
    }
    return failures;
  });
  if (rc == 77) GTEST_SKIP() << "cannot set a file size limit";
  EXPECT_EQ(rc, 0) << "exit status " << rc << " (above 128: killed by signal " << rc - 128 << ")";
}

}  // namespace
