#pragma once
// How the `vorn` tool holds and reads secrets. Every secret lives in the library's wiped
// types: vorn::secret<N> for a key, a blind or a nonce, vorn::secret_buffer for text (the
// lines read, a hex or JSON result, a key file, a passphrase). The library takes secrets as
// digests; lend() hands it copies that are wiped on every way out, and keep() takes a digest
// it returns into a secret. Secrets are read from standard input or a file, never from the
// command line; on a terminal they are typed without echo.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>

namespace vorn_cli {

using secret32 = vorn::secret<32>;

/// The largest input the tool reads from a file or standard input (a proof, base58 bytes or
/// text, a key file, the secrets): 1 MiB. Larger inputs are refused before any work.
inline constexpr size_t max_input = 1 << 20;

/// Decodes exactly 64 hex digits (either case) into `out`, in a time that depends on the
/// length alone; false, with `out` zero, for any other text.
bool decode_secret_hex(std::string_view text, secret32& out) noexcept;

/// Lower-case hex of the `n` bytes at `p`, in constant time, in a buffer with room for
/// `extra` more bytes (a newline). Throws std::bad_alloc.
vorn::secret_buffer secret_hex(const unsigned char* p, size_t n, size_t extra = 0);
template <size_t N>
vorn::secret_buffer secret_hex(const vorn::secret<N>& s, size_t extra = 0) {
  return secret_hex(s.data(), N, extra);
}

/// A view of a secret buffer's bytes as text, for building a result; the bytes stay the
/// buffer's.
inline std::string_view text_of(const vorn::secret_buffer& b) noexcept {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

/// The secret a digest of the library holds (a key's secret, a blind sum, a shared secret),
/// moved into the secret type; the digest is wiped.
template <typename Digest>
vorn::secret<Digest::data_size()> keep(Digest d) noexcept {
  auto s = vorn::secret<Digest::data_size()>::from_bytes(d.data());
  vorn::secure_wipe(d.data(), d.data_size());
  return s;
}

/// The secret bytes a library call returned in a string, moved into a secret buffer; the
/// string is wiped.
inline vorn::secret_buffer keep(std::string& s) {
  vorn::secret_buffer b = vorn::secret_buffer::from_bytes(s.data(), s.size());
  vorn::secure_wipe(s.data(), s.capacity());
  s.clear();
  return b;
}

/// `f(d...)`, where each d is a vorn::sha256 holding one of `secrets`, the type the library
/// takes secrets in. The copies are wiped on every way out, a throw included.
template <typename F, typename... Secrets>
decltype(auto) lend(F&& f, const Secrets&... secrets) {
  struct digests {
    vorn::sha256 d[sizeof...(Secrets)];
    ~digests() {
      for (auto& x : d) vorn::secure_wipe(x.data(), x.data_size());
    }
  } copies;
  size_t i = 0;
  ((std::memcpy(copies.d[i++].data(), secrets.data(), 32)), ...);
  return [&]<size_t... I>(std::index_sequence<I...>)->decltype(auto) {
    return f(std::as_const(copies.d[I])...);
  }
  (std::index_sequence_for<Secrets...>{});
}

/// `f(digests)`, where `digests` is a std::vector of vorn::sha256 holding each of `secrets`
/// in order (blind sums take them so), wiped on every way out.
template <typename F>
decltype(auto) lend_all(const std::vector<secret32>& secrets, F&& f) {
  struct digests {
    std::vector<vorn::sha256> v;
    ~digests() {
      for (auto& x : v) vorn::secure_wipe(x.data(), x.data_size());
    }
  } copies;
  // Sized once, so that no reallocation leaves a copy behind.
  copies.v.resize(secrets.size());
  for (size_t i = 0; i < secrets.size(); ++i)
    std::memcpy(copies.v[i].data(), secrets[i].data(), 32);
  return f(std::as_const(copies.v));
}

/// Reads one line typed on the terminal `in` without echo, turned off before `prompt` is
/// written to `out`, and appends it to `buffer` (at most `limit` bytes; the rest of a longer line
/// is read and dropped). Echo is restored on every way out, also by a signal, and the newline the
/// user typed is written to `out`, since the terminal did not show it. False when the input ended
/// before any byte.
bool read_hidden_line(int in, int out, const std::string& prompt, vorn::secret_buffer& buffer,
                      size_t limit);

/// Secrets for one run, read from standard input or a file, one per line. Blank lines are
/// skipped; lines past those a command needs are ignored, so that the output of `key new`
/// is itself a key file. The buffer is wiped when the source goes away.
class secret_source {
 public:
  /// Reads from `path`, or from standard input when it is empty. Nothing is read until the
  /// first call of `next`.
  explicit secret_source(std::string path);
  secret_source(const secret_source&) = delete;
  secret_source& operator=(const secret_source&) = delete;

  /// One secret line of 64 hex digits, and where it was read, for error messages.
  struct line {
    secret32 value;
    std::string where;  ///< "standard input line 2" and the like
  };
  /// The next secret line. `what` names it in prompts and errors. Throws input_error when no
  /// line is left or the line is not 64 hex digits (its text is never repeated).
  line next(const std::string& what);
  /// True when another secret line follows (on a terminal: until an empty line).
  bool more(const std::string& what);
  /// Whether `text` holds any line read so far (case-insensitively), for scrubbing messages.
  bool mentions_secret(std::string_view text) const noexcept;
  /// How the source is named in messages: "standard input" or "--secret-file".
  std::string name() const;

 private:
  void load();
  std::string where(size_t line) const;

  std::string _path;
  bool _loaded = false;
  bool _tty = false;
  vorn::secret_buffer _buffer;  // all secret text read, of a capacity fixed once
  struct span {
    size_t offset, length, number;
  };
  std::vector<span> _lines;  // each non-blank line, with its line number
  size_t _next = 0;
};

/// Where a passphrase comes from: --passphrase-file, --passphrase-env, or else the terminal.
struct passphrase_options {
  std::string file;      ///< a file whose first line is the passphrase
  std::string variable;  ///< the name of an environment variable that holds it
};

/// The passphrase that opens the encrypted key file `what` (named in the prompt): from the
/// file or the variable named, or typed without echo on the terminal. Throws input_error
/// when none is given and there is no terminal, or when it is longer than 1 KiB.
vorn::secret_buffer passphrase_to_read(const passphrase_options& o, const std::string& what);
/// The passphrase for a key file being written: as above, but typed twice on a terminal,
/// and the two must match.
vorn::secret_buffer passphrase_to_write(const passphrase_options& o);

}  // namespace vorn_cli
