/*
 * Does the input and output work of a command-line tool for keys, digests and commitments: it
 * takes secrets from a file, a pipe or a terminal, checks and converts arguments, and writes
 * results. Secrets flow through `secret_source`, which loads its input once into a single reserved
 * buffer and records lines by offset; `next` turns a line into 32 bytes, and `private_key_of`
 * checks those against the group order. Bad input is reported by throwing `input_error`, and
 * `context::fail` prints an error after `scrub` has withheld text that names a secret already
 * taken. Secret output goes through `emit_secret`, which wipes its buffer after writing.
 */
#include "cli.hpp"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/config.hpp>
#include <vorn/exception.hpp>

namespace vorn_cli {

namespace {

// The checks below see secrets: they take the same steps whatever the bytes are, and only
// their final verdict is branched on.

// 1 when the 32-byte big-endian `a` is below `b`: the borrow out of a - b.
unsigned ct_below(const unsigned char* a, const unsigned char* b) {
  unsigned borrow = 0;
  for (int i = 31; i >= 0; --i) {
    // Works from the last byte up, as in long subtraction. A negative difference wraps to a huge
    // unsigned value whose bit 8 is set: 3 - 5 gives 0xFFFFFFFE and a borrow of 1, while 5 - 3
    // gives 2 and a borrow of 0.
    unsigned diff = unsigned(a[i]) - unsigned(b[i]) - borrow;
    borrow = (diff >> 8) & 1;
  }
  return borrow;
}

unsigned ct_is_zero(const unsigned char* a) {
  unsigned acc = 0;
  for (int i = 0; i < 32; ++i) acc |= a[i];
  // `acc` is at most 255. Zero minus one wraps and sets bit 8, giving 1; 1 to 255 become 0 to 254,
  // where bit 8 is clear, giving 0.
  return ((acc - 1) >> 8) & 1;
}

// Decodes 64 hex digits into 32 bytes through the core services' constant-time decoder;
// false for any other text. Its message is dropped: it must not reach the user, who gets
// ours, which names only the length.
bool decode_hex32(std::string_view text, unsigned char* out) {
  if (text.size() != 64) return false;
  std::string copy(text);
  bool ok = true;
  try {
    (void)vorn::from_hex(copy, reinterpret_cast<char*>(out), 32);
  } catch (const std::exception&) {
    ok = false;
  }
  wipe(copy);
  return ok;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
  return r;
}

// The terminal's settings while echo is off, restored on the way out, also by a signal.
termios saved_termios;
// Tells both the normal path and the signal handler whether `saved_termios` holds settings to put
// back; the type is one a handler may read and write.
volatile sig_atomic_t echo_off = 0;

void restore_echo() {
  if (echo_off) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    echo_off = 0;
  }
}

// Puts the terminal back, then restores the default action and raises the signal again, so the
// process still ends by that signal and its parent sees it.
void on_signal(int sig) {
  restore_echo();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// One line typed on the terminal without echo, appended to `buffer` without reallocating.
bool read_hidden_line(const std::string& prompt, std::string& buffer) {
  std::fprintf(stderr, "vorn: %s: ", prompt.c_str());
  std::fflush(stderr);
  if (tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
    termios quiet = saved_termios;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    // The order matters: settings are saved, handlers installed and the flag set before echo goes
    // off, so a signal that arrives after that finds what to restore.
    echo_off = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool got = false;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    got = true;
    if (c == '\n') break;
    // Keeps the buffer within the reservation made in `load`, so `push_back` does not move the
    // secrets to a new block.
    if (buffer.size() >= max_input) break;
    buffer.push_back(c);
  }
  c = 0;
  restore_echo();
  std::fputc('\n', stderr);
  return got;
}

// Reads `fd` to its end, handing each chunk to `sink`, and closes it unless it is standard
// input, on every way out. The chunk buffer is wiped, since it may have held a secret.
// Throws input_error naming `input` when a read fails.
void read_all(int fd, const std::string& input,
              const std::function<void(const char*, size_t)>& sink) {
  struct closer {
    int fd;
    char chunk[65536];
    ~closer() {
      vorn::secure_wipe(chunk, sizeof chunk);
      if (fd != STDIN_FILENO) close(fd);
    }
  } c{fd, {}};
  for (;;) {
    const ssize_t n = read(fd, c.chunk, sizeof c.chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw input_error(input, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) return;
    sink(c.chunk, size_t(n));
  }
}

const char* const too_large = "larger than 1 MiB, the most the tool reads";

}  // namespace

void wipe(std::string& s) {
  // Covers the capacity rather than the size, since bytes of earlier, longer contents can remain
  // past the current end.
  vorn::secure_wipe(s.data(), s.capacity());
  s.clear();
}

bool looks_private(std::string_view text) {
  const std::string prefix = std::string(vorn::crypto::config::private_key_base_prefix) + "_";
  if (text.substr(0, prefix.size()) == prefix) return true;
  unsigned char scratch[32];
  const bool hex = decode_hex32(text, scratch);
  vorn::secure_wipe(scratch, sizeof scratch);
  return hex;
}

// Prefers the first log entry of a vorn exception, falls back to its name when the log is empty,
// and uses `what()` for other exceptions.
std::string library_message(const std::exception& e) {
  if (auto* v = dynamic_cast<const vorn::exception*>(&e)) {
    if (!v->get_log().empty()) return v->get_log().front().get_message();
    return v->name();
  }
  return e.what();
}

// ---- secret_source ----------------------------------------------------------------------

secret_source::secret_source(std::string path) : _path(std::move(path)) {}

secret_source::~secret_source() {
  wipe(_buffer);
  wipe(_rest);
}

std::string secret_source::name() const {
  return _path.empty() ? "standard input" : "--secret-file";
}

std::string secret_source::where(size_t line) const {
  return name() + " line " + std::to_string(line);
}

void secret_source::load() {
  if (_loaded) return;
  _loaded = true;
  // Reserved once, so that appending never leaves a copy of a secret in freed memory.
  _buffer.reserve(max_input + 1);
  int fd = STDIN_FILENO;
  if (_path.empty()) {
    _tty = isatty(STDIN_FILENO) == 1;
    if (_tty) return;
  } else {
    fd = open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      throw input_error("--secret-file", "cannot open it: " + std::string(std::strerror(errno)));
    struct stat st;
    // Any group or other permission bit counts: mode 0640 leaves 040 and warns, 0600 leaves 0.
    // Pipes and devices are skipped, and the warning does not stop the load.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      std::fprintf(stderr,
                   "vorn: warning: --secret-file %s: readable by others (mode %04o); "
                   "chmod 600 it\n",
                   looks_private(_path) ? "(not repeated)" : _path.c_str(),
                   unsigned(st.st_mode & 07777));
    }
  }
  read_all(fd, name(), [&](const char* p, size_t n) {
    if (_buffer.size() + n > max_input) throw input_error(name(), too_large);
    _buffer.append(p, n);
  });

  size_t line = 0;
  // Records each non-blank line as an offset and a length, trimmed of spaces, tabs and trailing
  // carriage returns, without copying it. Blank lines are dropped but still counted: "a\n\n b \n"
  // gives (0, 1) and (4, 1) with line numbers 1 and 3.
  for (size_t pos = 0; pos < _buffer.size();) {
    size_t end = _buffer.find('\n', pos);
    if (end == std::string::npos) end = _buffer.size();
    ++line;
    size_t b = pos, e = end;
    while (b < e && (_buffer[b] == ' ' || _buffer[b] == '\t')) ++b;
    while (e > b && (_buffer[e - 1] == ' ' || _buffer[e - 1] == '\t' || _buffer[e - 1] == '\r'))
      --e;
    if (e > b) {
      _lines.emplace_back(b, e - b);
      _line_numbers.push_back(line);
    }
    pos = end + 1;
  }
}

// Tells whether another secret is waiting for `next`. On a terminal this means asking for it now:
// the typed line is stored, so a second call before `next` returns true without prompting again.
// An empty line or the end of input returns false and stores nothing.
bool secret_source::more(const std::string& what) {
  load();
  if (!_tty) return _next < _lines.size();
  if (_next < _lines.size()) return true;
  size_t start = _buffer.size();
  if (!read_hidden_line(what + " (an empty line ends)", _buffer) || _buffer.size() == start)
    return false;
  _lines.emplace_back(start, _buffer.size() - start);
  _line_numbers.push_back(_lines.size());
  return true;
}

secret_source::line secret_source::next(const std::string& what) {
  load();
  if (_tty && _next >= _lines.size()) {
    size_t start = _buffer.size();
    read_hidden_line(what, _buffer);
    // Stored even when empty, so that an empty answer fails the hex check below as 0 characters
    // instead of being reported as missing input.
    _lines.emplace_back(start, _buffer.size() - start);
    _line_numbers.push_back(_lines.size());
  }
  if (_next >= _lines.size()) {
    throw input_error(name(), "ends before the " + what + " (secret " + std::to_string(_next + 1) +
                                  "); give one secret per line");
  }
  auto [offset, length] = _lines[_next];
  line s;
  s.where = where(_line_numbers[_next]);
  // Advanced before decoding, so a line that fails the check already counts as taken and
  // `mentions_secret` looks for it in the error message.
  ++_next;
  if (!decode_hex32(std::string_view(_buffer).substr(offset, length), s.value.data())) {
    throw input_error(s.where, "the " + what + " is not 64 hex digits (" + std::to_string(length) +
                                   " characters)");
  }
  return s;
}

const std::string& secret_source::rest() {
  load();
  if (_tty) throw input_error(name(), "a key file is read from a pipe or a file, not a terminal");
  _rest.reserve(_buffer.size());
  _rest.assign(_buffer);
  // Marks all lines as taken, so `mentions_secret` covers the whole input and `next` has none left
  // to give.
  _next = _lines.size();
  return _rest;
}

// Case is ignored: a library message writes a secret in lower-case hex, however it was typed.
bool secret_source::mentions_secret(std::string_view text) const {
  std::string hay = lower(text);
  bool found = false;
  for (size_t i = 0; i < _next && i < _lines.size(); ++i) {
    std::string needle = lower(std::string_view(_buffer).substr(_lines[i].first, _lines[i].second));
    // Needles under 8 characters are ignored, since so short a text could match ordinary parts of
    // a message.
    if (needle.size() >= 8 && hay.find(needle) != std::string::npos) found = true;
    wipe(needle);
  }
  wipe(hay);
  return found;
}

// ---- context ----------------------------------------------------------------------------

secret_source& context::secrets(const std::string& path) {
  // One source per context: the first call fixes the path, and later calls return the same object
  // whatever path they pass. "-" becomes the empty path, which means standard input.
  if (!_secrets) _secrets = std::make_unique<secret_source>(path == "-" ? "" : path);
  return *_secrets;
}

void context::sensitive(std::string text) {
  // An empty text is found in any message and would get ordinary ones withheld.
  if (!text.empty()) _sensitive.push_back(std::move(text));
}

std::string context::scrub(const std::string& message) const {
  bool hide = _secrets && _secrets->mentions_secret(message);
  for (const std::string& s : _sensitive) {
    // A number counts only where it stands alone, not inside a longer one.
    for (size_t at = message.find(s); !hide && at != std::string::npos;
         at = message.find(s, at + 1)) {
      bool left = at == 0 || !std::isdigit(static_cast<unsigned char>(message[at - 1]));
      size_t end = at + s.size();
      bool right = end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]));
      if (left && right) hide = true;
    }
  }
  return hide ? "refused (the message is withheld: it names a secret input)" : message;
}

void context::emit(const json& j, const std::string& text) const {
  if (json_output)
    std::cout << j.dump() << '\n';
  else
    std::cout << text;
  std::cout.flush();
}

// Returns `exit` unchanged, so a caller can report and return in one statement. Input and reason
// are scrubbed separately, before they are joined into a line; the command name is printed without
// scrubbing.
int context::fail(int exit, const std::string& input, const std::string& why) const {
  const std::string input_text = scrub(input), why_text = scrub(why);
  if (json_output) {
    json j{{"error", why_text}, {"exit", exit}};
    if (!command.empty()) j["command"] = command;
    if (!input_text.empty()) j["input"] = input_text;
    std::cerr << j.dump() << '\n';
    return exit;
  }
  std::string line = "vorn: ";
  if (!command.empty()) line += command + ": ";
  if (!input_text.empty()) line += input_text + ": ";
  line += why_text;
  // One line, whatever the message held.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::cerr << line << '\n';
  return exit;
}

// ---- output -----------------------------------------------------------------------------

void write_output(const std::string& input, const std::string& path, std::string_view data,
                  bool holds_secret, bool force) {
  const bool to_stdout = path.empty() || path == "-";
  int fd = STDOUT_FILENO;
  if (to_stdout) {
    // `vorn key new > f` under umask 022 would leave the key readable by everyone.
    struct stat st;
    if (holds_secret && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      std::fprintf(stderr,
                   "vorn: warning: standard output is a file others can read (mode %04o); "
                   "--out FILE creates it with mode 600\n",
                   unsigned(st.st_mode & 07777));
    }
    // The data goes out by `write`, past the stream's buffer; text already queued in `cout` has to
    // leave first to keep the order.
    std::cout.flush();
  } else {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
    fd = open(path.c_str(), flags, holds_secret ? 0600 : 0644);
    if (fd < 0 && errno == EEXIST)
      throw input_error(input, "the file exists; give --force to overwrite it");
    if (fd < 0) throw input_error(input, std::string("cannot create it: ") + std::strerror(errno));
    // The mode given to `open` applies to newly created files only. Overwriting with `force` keeps
    // the old mode, so it is tightened here before the first byte is written.
    if (holds_secret && fchmod(fd, 0600) != 0) {
      close(fd);
      throw input_error(input, std::string("cannot make it private: ") + std::strerror(errno));
    }
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      if (!to_stdout) close(fd);
      throw input_error(input, std::string("cannot write: ") + std::strerror(err));
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // write.
  if (!to_stdout && close(fd) != 0)
    throw input_error(input, std::string("cannot write: ") + std::strerror(errno));
}

void emit_secret(const context& ctx,
                 std::initializer_list<std::pair<const char*, std::string_view>> fields,
                 std::initializer_list<std::string_view> text, const std::string& out, bool force) {
  size_t capacity = 64;
  for (const auto& [name, value] : fields) capacity += std::strlen(name) + 6 * value.size() + 6;
  for (std::string_view piece : text) capacity += piece.size();
  std::string buffer;
  buffer.reserve(capacity);
  auto append = [&](std::string_view v) {
    // Never past the reservation: growing would free a block that holds the secret.
    if (buffer.size() + v.size() > buffer.capacity()) throw std::length_error("secret output");
    buffer.append(v);
  };
  if (ctx.json_output) {
    append("{");
    bool first = true;
    for (const auto& [name, value] : fields) {
      append(first ? "\"" : ",\"");
      first = false;
      append(name);
      append("\":\"");
      for (char ch : value) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
          const char escaped[2] = {'\\', ch};
          append(std::string_view(escaped, 2));
        } else if (ch == '\n') {
          append("\\n");
        } else if (u < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
          append(escaped);
        } else {
          append(std::string_view(&ch, 1));
        }
      }
      append("\"");
    }
    append("}\n");
  } else {
    for (std::string_view piece : text) append(piece);
  }
  try {
    write_output("--out", out, buffer, true, force);
  } catch (...) {
    wipe(buffer);
    throw;
  }
  wipe(buffer);
}

// ---- keys -------------------------------------------------------------------------------

secret_digest::secret_digest(const secret32& s) { std::memcpy(data(), s.data(), 32); }

template <typename C>
typename C::private_key private_key_of(const secret32& s, const std::string& where) {
  // Both tests are evaluated: `|` does not stop early as `||` would, so the time taken does not
  // depend on the first result. `ct_below` gives 1 for a value under the order, and the XOR turns
  // that into 0; accepted values run from 1 to the order minus 1.
  if ((ct_is_zero(s.data()) | (ct_below(s.data(), C::order) ^ 1)) != 0)
    throw input_error(where, std::string("not a ") + C::title +
                                 " private key: zero or not below the group order");
  const secret_digest d(s);
  return C::private_key::regenerate(d);
}
template k1_curve::private_key private_key_of<k1_curve>(const secret32&, const std::string&);
template r1_curve::private_key private_key_of<r1_curve>(const secret32&, const std::string&);

// Zero is accepted here, unlike in `private_key_of`: the range is 0 to the order minus 1.
void check_blind(const secret_source::line& s) {
  if (ct_below(s.value.data(), k1_curve::order) == 0)
    throw input_error(s.where, "the blinding factor is not below the secp256k1 group order");
}

// Builds the key from its 33-byte compressed or 65-byte uncompressed form. A key that reports
// itself invalid and a library exception both end in the same message at the bottom, which
// suggests the other curve.
template <typename C>
typename C::public_key public_from_bytes(const std::string& input, const std::string& bytes) {
  const bool other_k1 = C::other[0] == 'K';
  const std::string not_point = std::string("not a point of ") + C::title + "; is it " +
                                (other_k1 ? "a K1 key (--curve k1)?" : "an R1 key (--curve r1)?");
  try {
    if (bytes.size() == 33) {
      vorn::ecc::public_key_data d;
      std::memcpy(d.data, bytes.data(), 33);
      typename C::public_key key(d);
      (void)key.serialize_ecc_point();
      if (key.valid()) return key;
    } else if (bytes.size() == 65) {
      vorn::ecc::public_key_point_data d;
      std::memcpy(d.data, bytes.data(), 65);
      typename C::public_key key(d);
      if (key.valid()) return key;
    } else {
      throw input_error(input,
                        "a public key is 33 or 65 bytes, got " + std::to_string(bytes.size()));
    }
  } catch (const input_error&) {
    // The length error above is an `input_error` too; without this clause the next one would
    // swallow it and a point error would be reported instead.
    throw;
  } catch (const std::exception&) {
  }
  throw input_error(input, not_point);
}
template k1_curve::public_key public_from_bytes<k1_curve>(const std::string&, const std::string&);
template r1_curve::public_key public_from_bytes<r1_curve>(const std::string&, const std::string&);

template <typename C>
typename C::public_key parse_public(const std::string& input, const std::string& text) {
  if (looks_private(text))
    throw input_error(input,
                      "this is a private key; pass private keys on standard input or with "
                      "--secret-file, never on the command line");
  vorn::ecc::public_key_data bytes;
  try {
    bytes = vorn::ecc::public_key::from_base58(text).serialize();
  } catch (const std::exception& e) {
    std::string why = library_message(e);
    if (why.rfind("s == sizeof(data)", 0) == 0)
      why = "wrong length";
    else if (why.rfind("memcmp(", 0) == 0)
      why = "checksum does not match";
    throw input_error(input, "not a public key text (" + why + ")");
  }
  return public_from_bytes<C>(input, std::string(bytes.data, 33));
}
template k1_curve::public_key parse_public<k1_curve>(const std::string&, const std::string&);
template r1_curve::public_key parse_public<r1_curve>(const std::string&, const std::string&);

// ---- readers ----------------------------------------------------------------------------

std::string parse_hex(const std::string& input, const std::string& text) {
  if (text.size() / 2 > max_input) throw input_error(input, too_large);
  std::string out(text.size() / 2, '\0');
  try {
    (void)vorn::from_hex(text, out.data(), out.size());
  } catch (const std::exception& e) {
    // The core message names the length or a position, never the text.
    throw input_error(input, "not hex: " + library_message(e));
  }
  return out;
}

vorn::sha256 parse_digest(const std::string& input, const std::string& text) {
  if (text.size() != 64)
    throw input_error(input,
                      "expected 64 hex digits (32 bytes), got " + std::to_string(text.size()));
  const std::string bytes = parse_hex(input, text);
  vorn::sha256 d;
  std::memcpy(d.data(), bytes.data(), 32);
  return d;
}

uint64_t parse_u64(const std::string& input, const std::string& text) {
  uint64_t v = 0;
  bool ok = !text.empty() && text.size() <= 20;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    uint64_t d = uint64_t(c - '0');
    // Asks beforehand whether v * 10 + d would pass the maximum. After 1844674407370955161 a digit
    // 5 is accepted, as the limit is that same number; a 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (!ok || v > (UINT64_MAX - d) / 10) {
      ok = false;
      break;
    }
    v = v * 10 + d;
  }
  if (!ok) throw input_error(input, "not a whole number from 0 to 18446744073709551615");
  return v;
}

int64_t parse_i64(const std::string& input, const std::string& text) {
  const char* why = "not a whole number from -9223372036854775808 to 9223372036854775807";
  bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude;
  try {
    // One sign is stripped, so "--5" and a lone "-" fail in `parse_u64`; its error is replaced
    // because it names the unsigned range. "-0" gives 0.
    magnitude = parse_u64(input, negative ? text.substr(1) : text);
  } catch (const input_error&) {
    throw input_error(input, why);
  }
  if (negative) {
    if (magnitude > uint64_t(INT64_MAX) + 1) throw input_error(input, why);
    // 2^63 does not fit a positive int64_t, so INT64_MIN is returned directly instead of by
    // negation.
    return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
  }
  if (magnitude > uint64_t(INT64_MAX)) throw input_error(input, why);
  return int64_t(magnitude);
}

vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text) {
  if (text.size() != 66)
    throw input_error(
        input, "a commitment is 66 hex digits (33 bytes), got " + std::to_string(text.size()));
  const std::string bytes = parse_hex(input, text);
  const auto prefix = static_cast<unsigned char>(bytes[0]);
  if (prefix != 0x08 && prefix != 0x09)
    throw input_error(input, "a commitment starts with 08 or 09 (a public key with 02 or 03)");
  // A commitment's X is a curve point's X: the key with the same X and parity checks it.
  vorn::ecc::public_key_data key;
  std::memcpy(key.data, bytes.data(), 33);
  // Maps the commitment prefix to a public key prefix: 08 becomes 02 and 09 becomes 03. This
  // changes the copy used for the check; the result below keeps the original bytes.
  key.data[0] = char(prefix - 0x08 + 0x02);
  try {
    (void)vorn::ecc::public_key(key).serialize_ecc_point();
  } catch (const std::exception&) {
    throw input_error(input, "not a commitment: its X is no point of secp256k1");
  }
  vorn::ecc::commitment_type c;
  std::memcpy(c.data, bytes.data(), 33);
  return c;
}

void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink) {
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw input_error(input, std::string("cannot open it: ") + std::strerror(errno));
  read_all(fd, input, sink);
}

std::string read_file(const std::string& input, const std::string& path) {
  std::string data;
  read_stream(input, path, [&](const char* p, size_t n) {
    // The total is checked before each chunk is added, so memory use stays bounded even for an
    // endless input.
    if (data.size() + n > max_input) throw input_error(input, too_large);
    data.append(p, n);
  });
  return data;
}

vorn::sha256 sha256_of_file(const std::string& input, const std::string& path) {
  vorn::sha256::encoder e;
  // Hashes chunk by chunk, so the size limit of `read_file` does not apply. A chunk is at most
  // 65536 bytes, which fits the narrowing to uint32_t.
  read_stream(input, path, [&](const char* p, size_t n) { e.write(p, uint32_t(n)); });
  return e.result();
}

std::string hex(const void* data, size_t size) {
  return vorn::to_hex(static_cast<const char*>(data), size);
}

}  // namespace vorn_cli
