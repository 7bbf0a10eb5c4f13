#pragma once
// What every fuzz target shares: a reader that takes an input apart field by field, the check
// that stops a run with a message, and small helpers for exception messages and hex.
//
// A target defines LLVMFuzzerTestOneInput. Built with clang it is a libFuzzer binary; built
// otherwise it is linked with replay.cpp, which feeds it every file of its corpus.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <vorn/core/exception_base.hpp>

#include <hex.hpp>

namespace fuzz {

/// Reads an input front to back. Reads past the end give zero bytes, so that every input,
/// however short, decodes to some value of each field.
class reader {
 public:
  reader(const uint8_t* data, size_t size) : _p(data), _end(data + size) {}

  uint8_t byte() { return _p < _end ? *_p++ : 0; }
  /// `n` bytes into `out`, zero-filled past the end.
  void bytes(void* out, size_t n) {
    const size_t have = remaining() < n ? remaining() : n;
    if (have) std::memcpy(out, _p, have);
    std::memset(static_cast<char*>(out) + have, 0, n - have);
    _p += have;
  }
  template <typename Array>
  Array array() {
    Array a;
    bytes(a.data, sizeof(a.data));
    return a;
  }
  /// Big-endian.
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return v;
  }
  std::string rest_string() {
    std::string s(reinterpret_cast<const char*>(_p), remaining());
    _p = _end;
    return s;
  }
  std::vector<char> rest_bytes() {
    std::vector<char> v(_p, _end);
    _p = _end;
    return v;
  }
  size_t remaining() const { return static_cast<size_t>(_end - _p); }

 private:
  const uint8_t* _p;
  const uint8_t* _end;
};

/// The input being replayed, for the failure message; null under libFuzzer, which saves the
/// input itself.
extern const char* current_input;

/// Prints where and why a check failed, then aborts, which both libFuzzer and the replay
/// report as a failure.
[[noreturn]] void fail(const char* file, int line, const char* condition,
                       const std::string& detail);

/// The format of the first log message of `e` (the raised error's own words, before any
/// context was added), or "" when it has none.
std::string first_format(const vorn::exception& e);
/// `e` rendered with its messages, for failure reports.
std::string describe(const vorn::exception& e);

/// Lower-case hex of bytes, for failure reports: the tests' own helper.
using vorn::testing::hex;

}  // namespace fuzz

/// Stops the run unless `COND` holds; the optional second argument (a std::string) says more.
#define FUZZ_CHECK(COND, ...)                                            \
  do {                                                                   \
    if (!(COND)) [[unlikely]]                                            \
      ::fuzz::fail(__FILE__, __LINE__, #COND, std::string(__VA_ARGS__)); \
  } while (0)

/// Stops the run: a path that must not be reached.
#define FUZZ_FAIL(DETAIL) ::fuzz::fail(__FILE__, __LINE__, "unreachable", std::string(DETAIL))
