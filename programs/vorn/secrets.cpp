/*
 * Reads secrets and passphrases from a file, standard input, an environment variable or the
 * terminal, and converts secrets to and from hex without branching on their characters. A
 * secret_source loads its input once into one fixed buffer and keeps offsets into it: more may
 * queue a typed line, next decodes and hands out lines in order, and mentions_secret searches the
 * lines handed out so far. Typed input goes through read_hidden_line, which shares one saved
 * terminal state with the signal handler, so only one echo_guard may be active at a time.
 */
#include "secrets.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "errors.hpp"
#include "io.hpp"
#include "messages.hpp"

namespace vorn_cli {

// ---- hex in constant time ---------------------------------------------------------------

bool decode_secret_hex(std::string_view text, secret32& out) noexcept {
  // The loop ORs nibbles into out, so it must start at zero.
  out.wipe();
  if (text.size() != 64) return false;
  unsigned bad = 0;
  for (size_t i = 0; i < 64; ++i) {
    const unsigned c = static_cast<unsigned char>(text[i]);
    // Comparisons as 0 or 1 and masks made of them: no branch on the character.
    const int digit = int(c) - '0', letter = int(c | 0x20) - 'a';
    // A negative offset becomes a huge unsigned number, so one comparison tests both ends of the
    // range. '7' gives digit 7 and no letter; 'F' folds to 'f', offset 5, and becomes 15.
    const unsigned is_digit = unsigned(digit) < 10u, is_letter = unsigned(letter) < 6u;
    const unsigned nibble =
        (unsigned(digit) & (0u - is_digit)) | (unsigned(letter + 10) & (0u - is_letter));
    // Gathers bad characters without leaving the loop, so the time does not show where one stands.
    bad |= 1u ^ (is_digit | is_letter);
    out.data()[i / 2] |= static_cast<unsigned char>((nibble & 15) << (i % 2 ? 0 : 4));
  }
  if (vorn::ctime::declassify(bad) != 0) {
    out.wipe();
    return false;
  }
  return true;
}

vorn::secret_buffer secret_hex(const unsigned char* p, size_t n, size_t extra) {
  vorn::secret_buffer out(2 * n + extra);
  for (size_t i = 0; i < n; ++i) {
    for (const unsigned nibble : {unsigned(p[i] >> 4), unsigned(p[i] & 15)}) {
      // '0' + nibble, and 39 more ('a' - '0' - 10) when it is above 9, without a branch.
      const unsigned above9 = (9u - nibble) >> 31;
      // 12 gives 48 + 12 + 39 = 99, which is 'c'; 9 gives 57, which is '9'.
      out.push_back(static_cast<unsigned char>('0' + nibble + (39 & (0u - above9))));
    }
  }
  return out;
}

// ---- typing without echo ----------------------------------------------------------------

namespace {

// The terminal's settings while echo is off, restored on the way out, also by a signal.
termios saved_termios;
// Both the descriptor to restore and the flag that there is something to restore; -1 means there
// is nothing to undo.
volatile sig_atomic_t echo_off_fd = -1;

void restore_echo() {
  if (echo_off_fd >= 0) {
    tcsetattr(echo_off_fd, TCSANOW, &saved_termios);
    echo_off_fd = -1;
  }
}

// Restores echo first, then raises the signal again under its default action, so the process still
// ends by that signal.
void on_signal(int sig) {
  restore_echo();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

struct echo_guard {
  explicit echo_guard(int fd) {
    // When the settings cannot be read nothing is changed, and the destructor finds -1 and does
    // nothing.
    if (tcgetattr(fd, &saved_termios) != 0) return;
    termios quiet = saved_termios;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    // Set after the settings are saved and before echo goes off, so a signal between the steps
    // still restores a valid state.
    echo_off_fd = fd;
    tcsetattr(fd, TCSANOW, &quiet);
  }
  ~echo_guard() { restore_echo(); }
};

}  // namespace

bool read_hidden_line(int in, int out, const std::string& prompt, vorn::secret_buffer& buffer,
                      size_t limit) {
  bool got = false;
  {
    // Echo goes off before the prompt shows, so that nothing typed at the prompt is echoed.
    const echo_guard quiet(in);
    // A prompt that cannot be shown changes nothing.
    (void)write_fd(out, "vorn: " + printable(prompt) + ": ");
    vorn::secret<1> c;
    for (;;) {
      // One byte at a time, so nothing past the newline is taken from the input.
      const ssize_t n = read(in, c.data(), 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) break;
      got = true;
      if (c.data()[0] == '\n') break;
      // The size includes what the buffer held before this line, and the capacity test keeps it
      // from being asked to grow. Bytes that do not fit are still read, up to the newline.
      if (buffer.size() < limit && buffer.size() < buffer.capacity()) buffer.push_back(c.data()[0]);
    }
  }
  (void)write_fd(out, "\n");
  return got;
}

// ---- secret_source ----------------------------------------------------------------------

secret_source::secret_source(std::string path) : _path(std::move(path)) {}

std::string secret_source::name() const {
  return _path.empty() ? "standard input" : "--secret-file";
}

std::string secret_source::where(size_t line) const {
  return name() + " line " + std::to_string(line);
}

void secret_source::load() {
  if (_loaded) return;
  _loaded = true;
  // One block for all that is read, so that appending never leaves a copy in freed memory.
  _buffer = vorn::secret_buffer(max_input);
  if (_path.empty()) {
    _tty = isatty(STDIN_FILENO) == 1;
    // On a terminal the lines arrive one at a time, through next and more.
    if (_tty) return;
  }
  read_secret_file("--secret-file", _path.empty() ? "-" : _path, name(), _buffer);

  const auto* text = reinterpret_cast<const char*>(_buffer.data());
  size_t number = 0;
  for (size_t pos = 0; pos < _buffer.size();) {
    const void* nl = std::memchr(text + pos, '\n', _buffer.size() - pos);
    const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : _buffer.size();
    // Blank lines are counted though not kept, so messages give the input's own line numbers: in
    // "\n aa \n" the kept span has offset 2, length 2 and number 2.
    ++number;
    size_t b = pos, e = end;
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    if (e > b) _lines.push_back({b, e - b, number});
    pos = end + 1;
  }
}

// A typed line is queued without moving _next, so the following call of next takes it without
// prompting again.
bool secret_source::more(const std::string& what) {
  load();
  if (_next < _lines.size()) return true;
  if (!_tty) return false;
  const size_t start = _buffer.size();
  if (!read_hidden_line(STDIN_FILENO, STDERR_FILENO, what + " (an empty line ends)", _buffer,
                        max_input) ||
      _buffer.size() == start)
    return false;
  _lines.push_back({start, _buffer.size() - start, _lines.size() + 1});
  return true;
}

secret_source::line secret_source::next(const std::string& what) {
  load();
  if (_tty && _next >= _lines.size()) {
    const size_t start = _buffer.size();
    read_hidden_line(STDIN_FILENO, STDERR_FILENO, what, _buffer, max_input);
    _lines.push_back({start, _buffer.size() - start, _lines.size() + 1});
  }
  if (_next >= _lines.size()) {
    throw input_error(name(), "ends before the " + what + " (secret " + std::to_string(_next + 1) +
                                  "); give one secret per line");
  }
  // _next moves before the decoding, so a line that is refused is also covered by mentions_secret.
  const span at = _lines[_next++];
  line s;
  s.where = where(at.number);
  const std::string_view text(reinterpret_cast<const char*>(_buffer.data()) + at.offset, at.length);
  if (!decode_secret_hex(text, s.value)) {
    throw input_error(s.where, "the " + what + " is not 64 hex digits (" +
                                   std::to_string(at.length) + " characters)");
  }
  return s;
}

// Case is ignored: a library message writes a secret in lower-case hex, however it was typed.
bool secret_source::mentions_secret(std::string_view text) const noexcept {
  const auto same = [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == (b >= 'A' && b <= 'Z' ? b | 0x20 : b);
  };
  bool found = false;
  for (size_t i = 0; i < _next && i < _lines.size(); ++i) {
    // Very short lines could match ordinary message text by chance.
    if (_lines[i].length < 8) continue;
    const std::string_view needle(reinterpret_cast<const char*>(_buffer.data()) + _lines[i].offset,
                                  _lines[i].length);
    found |=
        std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
  }
  return found;
}

// ---- passphrases ------------------------------------------------------------------------

namespace {

constexpr size_t max_passphrase = 1024;

vorn::secret_buffer passphrase_from_file(const std::string& path) {
  const int fd = open_for_reading("--passphrase-file", path);
  warn_if_readable_by_others(fd, "--passphrase-file", path);
  // The room beyond the limit lets a full 1024-byte passphrase arrive with its '\r', which is
  // dropped before the final length check. A longer line either fills the buffer and throws, or is
  // caught by that check.
  vorn::secret_buffer text(max_passphrase + 2);
  bool line_ended = false;
  read_fd(fd, "--passphrase-file", [&](const char* p, size_t n) {
    for (size_t i = 0; i < n && !line_ended; ++i) {
      if (p[i] == '\n') {
        line_ended = true;
      } else if (text.size() == text.capacity()) {
        throw input_error("--passphrase-file", "its first line is longer than 1024 bytes");
      } else {
        text.push_back(static_cast<unsigned char>(p[i]));
      }
    }
  });
  if (!text.empty() && text.data()[text.size() - 1] == '\r') text.truncate(text.size() - 1);
  if (text.size() > max_passphrase)
    throw input_error("--passphrase-file", "its first line is longer than 1024 bytes");
  return text;
}

vorn::secret_buffer passphrase_from_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value)
    throw input_error("--passphrase-env", "the environment variable " + name + " is not set");
  const size_t n = std::strlen(value);
  if (n > max_passphrase)
    throw input_error("--passphrase-env", "the passphrase is longer than 1024 bytes");
  return vorn::secret_buffer::from_bytes(value, n);
}

// The controlling terminal, for prompts when standard input carries a file; -1 if none.
struct terminal {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  ~terminal() {
    if (fd >= 0) close(fd);
  }
};

vorn::secret_buffer typed(const terminal& tty, const std::string& prompt) {
  // One byte above the limit, so a line that is too long shows as 1025 bytes and is refused
  // instead of being cut to 1024 unnoticed.
  vorn::secret_buffer text(max_passphrase + 1);
  read_hidden_line(tty.fd, tty.fd, prompt, text, max_passphrase + 1);
  if (text.size() > max_passphrase)
    throw input_error("the terminal", "the passphrase is longer than 1024 bytes");
  return text;
}

const char* const no_passphrase =
    "give --passphrase-file FILE or --passphrase-env VARIABLE: there is no terminal to ask on";

}  // namespace

vorn::secret_buffer passphrase_to_read(const passphrase_options& o, const std::string& what) {
  // A file wins over a variable, and the terminal is opened only when neither is named. An empty
  // passphrase is returned as it is, unlike in passphrase_to_write.
  if (!o.file.empty()) return passphrase_from_file(o.file);
  if (!o.variable.empty()) return passphrase_from_variable(o.variable);
  const terminal tty;
  if (tty.fd < 0) throw input_error(what, std::string("is encrypted; ") + no_passphrase);
  return typed(tty, "passphrase for " + what);
}

vorn::secret_buffer passphrase_to_write(const passphrase_options& o) {
  vorn::secret_buffer p;
  // Follows the branch taken, so that the shared check for an empty passphrase names the right
  // input.
  const char* source = "--passphrase-file";
  if (!o.file.empty()) {
    p = passphrase_from_file(o.file);
  } else if (!o.variable.empty()) {
    p = passphrase_from_variable(o.variable);
    source = "--passphrase-env";
  } else {
    const terminal tty;
    if (tty.fd < 0) throw input_error("--encrypt", no_passphrase);
    source = "the terminal";
    p = typed(tty, "passphrase for the new key file");
    // An empty first entry skips the second prompt and goes straight to the check below.
    if (!p.empty() && !(typed(tty, "the same passphrase again") == p))
      throw input_error(source, "the two passphrases differ");
  }
  if (p.empty()) throw input_error(source, "the passphrase is empty; it would protect nothing");
  return p;
}

}  // namespace vorn_cli
