#include "cli.hpp"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/config.hpp>
#include <vorn/exception.hpp>

namespace vorn_cli {

namespace {

// Enough for thousands of blinding factors; a larger input is a mistake, not a secret file.
constexpr size_t max_secret_input = 1 << 20;

// Group orders, big-endian.
constexpr unsigned char k1_order[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
constexpr unsigned char r1_order[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// The checks below see secrets: they take the same steps whatever the bytes are, and only
// their final verdict is branched on.

// 1 when the 32-byte big-endian `a` is below `b`: the borrow out of a - b.
unsigned ct_below(const unsigned char* a, const unsigned char* b) {
  unsigned borrow = 0;
  for (int i = 31; i >= 0; --i) {
    unsigned diff = unsigned(a[i]) - unsigned(b[i]) - borrow;
    borrow = (diff >> 8) & 1;
  }
  return borrow;
}

unsigned ct_is_zero(const unsigned char* a) {
  unsigned acc = 0;
  for (int i = 0; i < 32; ++i) acc |= a[i];
  return ((acc - 1) >> 8) & 1;
}

// Decodes 64 hex digits of either case into 32 bytes; false when any character is no hex
// digit. Masks stand in for the usual comparisons so that no branch depends on a digit.
bool ct_decode_hex32(std::string_view text, unsigned char* out) {
  if (text.size() != 64) return false;
  int bad = 0;
  for (size_t i = 0; i < 64; i += 2) {
    int byte = 0;
    for (size_t j = 0; j < 2; ++j) {
      int c = static_cast<unsigned char>(text[i + j]);
      int d = c - '0';
      int not_digit = (d | (9 - d)) >> 31;  // -1 unless 0 <= d <= 9
      int l = (c | 0x20) - 'a';
      int not_letter = (l | (5 - l)) >> 31;  // -1 unless 'a' <= c|0x20 <= 'f'
      int value = (d & ~not_digit) | ((l + 10) & ~not_letter);
      bad |= not_digit & not_letter;
      byte = (byte << 4) | (value & 0xF);
    }
    out[i / 2] = static_cast<unsigned char>(byte);
  }
  return bad == 0;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
  return r;
}

void wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

// The terminal's settings while echo is off, restored on the way out, also by a signal.
termios saved_termios;
volatile sig_atomic_t echo_off = 0;

void restore_echo() {
  if (echo_off) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    echo_off = 0;
  }
}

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
    echo_off = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool got = false;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    got = true;
    if (c == '\n') break;
    if (buffer.size() >= max_secret_input) break;
    buffer.push_back(c);
  }
  c = 0;
  restore_echo();
  std::fputc('\n', stderr);
  return got;
}

std::map<const CLI::App*, std::function<int()>>& actions() {
  static std::map<const CLI::App*, std::function<int()>> m;
  return m;
}

// True for a text in a private key's form: 64 hex digits or the chain's private prefix.
bool looks_private(const std::string& text) {
  const std::string prefix = std::string(vorn::crypto::config::private_key_base_prefix) + "_";
  if (text.compare(0, prefix.size(), prefix) == 0) return true;
  unsigned char scratch[32];
  bool hex = ct_decode_hex32(text, scratch);
  OPENSSL_cleanse(scratch, sizeof scratch);
  return hex;
}

const char* const private_on_command_line =
    "this is a private key; pass private keys on standard input or with --secret-file, "
    "never on the command line";

}  // namespace

std::string library_message(const std::exception& e) {
  if (auto* v = dynamic_cast<const vorn::exception*>(&e)) {
    if (!v->get_log().empty()) return v->get_log().front().get_message();
    return v->name();
  }
  return e.what();
}

// ---- reading ------------------------------------------------------------------------------

namespace {

// Reads `fd` to its end, handing each chunk to `sink`, and closes it unless it is standard
// input, on every way out. The chunk buffer is wiped, since it may have held a secret.
// Throws input_error naming `input` when a read fails.
void read_all(int fd, const std::string& input,
              const std::function<void(const char*, size_t)>& sink) {
  struct closer {
    int fd;
    char chunk[65536];
    ~closer() {
      OPENSSL_cleanse(chunk, sizeof chunk);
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

}  // namespace

// ---- secret_source ----------------------------------------------------------------------

secret_source::secret32::~secret32() { OPENSSL_cleanse(value.data(), value.data_size()); }

secret_source::secret_source(std::string path) : _path(std::move(path)) {}

secret_source::~secret_source() { wipe(_buffer); }

std::string secret_source::where(size_t line) const {
  return (_path.empty() ? std::string("standard input") : "--secret-file " + _path) + " line " +
         std::to_string(line);
}

void secret_source::load() {
  if (_loaded) return;
  _loaded = true;
  // Reserved once, so that appending never leaves a copy of a secret in freed memory.
  _buffer.reserve(max_secret_input + 1);
  int fd = STDIN_FILENO;
  if (_path.empty()) {
    _tty = isatty(STDIN_FILENO) == 1;
    if (_tty) return;
  } else {
    fd = open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw input_error("--secret-file " + _path, std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      std::fprintf(stderr,
                   "vorn: warning: --secret-file %s: readable by others (mode %04o); "
                   "chmod 600 it\n",
                   _path.c_str(), unsigned(st.st_mode & 07777));
    }
  }
  const std::string input = _path.empty() ? "standard input" : "--secret-file " + _path;
  read_all(fd, input, [&](const char* p, size_t n) {
    if (_buffer.size() + n > max_secret_input)
      throw input_error(input, "more than 1 MiB of secrets");
    _buffer.append(p, n);
  });

  size_t line = 0;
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

secret_source::secret32 secret_source::next(const std::string& what) {
  load();
  if (_tty && _next >= _lines.size()) {
    size_t start = _buffer.size();
    read_hidden_line(what, _buffer);
    _lines.emplace_back(start, _buffer.size() - start);
    _line_numbers.push_back(_lines.size());
  }
  if (_next >= _lines.size()) {
    throw input_error(_path.empty() ? "standard input" : "--secret-file " + _path,
                      "ends before the " + what + " (secret " + std::to_string(_next + 1) +
                          "); give one secret per line");
  }
  auto [offset, length] = _lines[_next];
  secret32 s;
  s.where = where(_line_numbers[_next]);
  ++_next;
  if (!ct_decode_hex32(std::string_view(_buffer).substr(offset, length),
                       reinterpret_cast<unsigned char*>(s.value.data()))) {
    throw input_error(s.where, "the " + what + " is not 64 hex digits (" + std::to_string(length) +
                                   " characters)");
  }
  return s;
}

// Case is ignored: a library message writes a secret in lower-case hex, however it was typed.
bool secret_source::mentions_secret(std::string_view text) const {
  std::string hay = lower(text);
  bool found = false;
  for (size_t i = 0; i < _next && i < _lines.size(); ++i) {
    std::string needle = lower(std::string_view(_buffer).substr(_lines[i].first, _lines[i].second));
    if (needle.size() >= 8 && hay.find(needle) != std::string::npos) found = true;
    wipe(needle);
  }
  wipe(hay);
  return found;
}

// ---- context ----------------------------------------------------------------------------

secret_source& context::secrets(const std::string& path) {
  if (!_secrets) _secrets = std::make_unique<secret_source>(path == "-" ? "" : path);
  return *_secrets;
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
  return hide ? "refused by the library (its message is withheld: it names a secret input)"
              : message;
}

void context::emit(const json& j, const std::string& text) const {
  if (json_output)
    std::cout << j.dump() << '\n';
  else
    std::cout << text;
  std::cout.flush();
}

// ---- commands and options ---------------------------------------------------------------

CLI::App* add_command(CLI::App& parent, context& ctx, const std::string& name,
                      const std::string& description, std::function<int()> run) {
  CLI::App* app = parent.add_subcommand(name, description);
  app->allow_extras();
  app->add_flag("--json", ctx.json_output, "Print one JSON object instead of text");
  actions()[app] = std::move(run);
  return app;
}

void set_footer(CLI::App* app, const std::string& text) {
  constexpr size_t width = 90;
  std::string out, line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    pos = end + 1;
  }
  app->footer(out + line);
}

const std::function<int()>* command_action(const CLI::App* app) {
  auto it = actions().find(app);
  return it == actions().end() ? nullptr : &it->second;
}

void add_curve_option(CLI::App* app, std::string& value) {
  app->add_option("--curve", value, "k1 (secp256k1, the default) or r1 (NIST P-256)")
      ->type_name("CURVE");
}

curve parse_curve(const std::string& value) {
  if (value == "k1" || value == "K1") return curve::k1;
  if (value == "r1" || value == "R1") return curve::r1;
  throw input_error("--curve", "must be k1 or r1");
}

const char* curve_name(curve c) { return c == curve::k1 ? "k1" : "r1"; }

void add_secret_file_option(CLI::App* app, std::string& path) {
  app->add_option("--secret-file", path,
                  "Read the secrets from PATH, not standard input (mode 600)")
      ->type_name("PATH");
}

// ---- readers ----------------------------------------------------------------------------

std::vector<char> parse_hex(const std::string& input, const std::string& text) {
  if (text.size() % 2 != 0)
    throw input_error(input, "odd number of hex digits (" + std::to_string(text.size()) + ")");
  std::vector<char> out(text.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0)
      throw input_error(input, "character " + std::to_string(i + 1) + " is not a hex digit");
    out[i / 2] = char((out[i / 2] << 4) | v);
  }
  return out;
}

vorn::sha256 parse_digest(const std::string& input, const std::string& text) {
  std::vector<char> bytes = parse_hex(input, text);
  if (bytes.size() != 32)
    throw input_error(input,
                      "expected 64 hex digits (32 bytes), got " + std::to_string(text.size()));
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
    magnitude = parse_u64(input, negative ? text.substr(1) : text);
  } catch (const input_error&) {
    throw input_error(input, why);
  }
  if (negative) {
    if (magnitude > uint64_t(INT64_MAX) + 1) throw input_error(input, why);
    return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
  }
  if (magnitude > uint64_t(INT64_MAX)) throw input_error(input, why);
  return int64_t(magnitude);
}

vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text) {
  std::vector<char> bytes = parse_hex(input, text);
  if (bytes.size() != 33)
    throw input_error(
        input, "a commitment is 66 hex digits (33 bytes), got " + std::to_string(text.size()));
  const auto prefix = static_cast<unsigned char>(bytes[0]);
  if (prefix != 0x08 && prefix != 0x09)
    throw input_error(input, "a commitment starts with 08 or 09 (a public key with 02 or 03)");
  // A commitment's X is a curve point's X: the key with the same X and parity checks it.
  vorn::ecc::public_key_data key;
  std::memcpy(key.data, bytes.data(), 33);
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

namespace {

// The 33 key bytes of a checksummed key text, before any curve is asked about them.
vorn::ecc::public_key_data key_text_bytes(const std::string& input, const std::string& text) {
  if (looks_private(text)) throw input_error(input, private_on_command_line);
  try {
    return vorn::ecc::public_key::from_base58(text).serialize();
  } catch (const std::exception& e) {
    std::string why = library_message(e);
    if (why.rfind("s == sizeof(data)", 0) == 0)
      why = "wrong length";
    else if (why.rfind("memcmp(", 0) == 0)
      why = "checksum does not match";
    throw input_error(input, "not a public key text (" + why + ")");
  }
}

}  // namespace

vorn::ecc::public_key parse_k1_public(const std::string& input, const std::string& text) {
  vorn::ecc::public_key key(key_text_bytes(input, text));
  try {
    (void)key.serialize_ecc_point();
  } catch (const std::exception&) {
    throw input_error(input, "not a point of secp256k1; is it an R1 key (--curve r1)?");
  }
  return key;
}

vorn::crypto::r1::public_key parse_r1_public(const std::string& input, const std::string& text) {
  vorn::ecc::public_key_data bytes = key_text_bytes(input, text);
  try {
    vorn::crypto::r1::public_key key(bytes);
    if (key.valid()) return key;
  } catch (const std::exception&) {
  }
  throw input_error(input, "not a point of P-256; is it a K1 key (--curve k1)?");
}

vorn::ecc::private_key k1_private(const secret_source::secret32& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.value.data());
  if ((ct_is_zero(b) | (ct_below(b, k1_order) ^ 1)) != 0)
    throw input_error(s.where, "not a secp256k1 private key: zero or not below the group order");
  return vorn::ecc::private_key::regenerate(s.value);
}

vorn::crypto::r1::private_key r1_private(const secret_source::secret32& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.value.data());
  if ((ct_is_zero(b) | (ct_below(b, r1_order) ^ 1)) != 0)
    throw input_error(s.where, "not a P-256 private key: zero or not below the group order");
  return vorn::crypto::r1::private_key::regenerate(s.value);
}

void check_blind(const secret_source::secret32& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.value.data());
  if (ct_below(b, k1_order) == 0)
    throw input_error(s.where, "the blinding factor is not below the secp256k1 group order");
}

void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink) {
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw input_error(input, "cannot open " + path + ": " + std::strerror(errno));
  read_all(fd, input, sink);
}

std::string read_file(const std::string& input, const std::string& path) {
  std::string data;
  read_stream(input, path, [&](const char* p, size_t n) { data.append(p, n); });
  return data;
}

vorn::sha256 sha256_of_file(const std::string& input, const std::string& path) {
  vorn::sha256::encoder e;
  read_stream(input, path, [&](const char* p, size_t n) { e.write(p, uint32_t(n)); });
  return e.result();
}

std::string to_hex(const void* data, size_t size) {
  // Arithmetic rather than a table: this also writes secrets.
  auto digit = [](unsigned n) { return char('0' + n + (((9 - n) >> 8) & ('a' - '0' - 10))); };
  const auto* p = static_cast<const unsigned char*>(data);
  std::string s(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    s[2 * i] = digit(p[i] >> 4);
    s[2 * i + 1] = digit(p[i] & 0xF);
  }
  return s;
}

std::string private_text(const vorn::ecc::private_key& k) {
  vorn::variant v;
  vorn::to_variant(k, v);
  return v.as_string();
}

std::string private_text(const vorn::crypto::r1::private_key& k) {
  vorn::variant v;
  vorn::to_variant(k, v);
  return v.as_string();
}

}  // namespace vorn_cli
