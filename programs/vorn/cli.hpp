#pragma once
// What every command of the `vorn` tool shares: the options of a run, the context that writes
// results (text or JSON) and reports errors, the secret source, the two curves behind one
// interface, and the readers of each text form. Secrets are read only through
// `secret_source`, never from the command line.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/crypto/range_proof.hpp>

namespace vorn_cli {

using json = nlohmann::ordered_json;

/// Exit statuses: success; well-formed input whose check fails; bad usage or malformed input;
/// an internal error.
enum status : int { status_ok = 0, status_false = 1, status_bad = 2, status_internal = 3 };

/// Bad usage or malformed input: names the input and says what is wrong with it. The text
/// must never hold a secret or the committed value.
class input_error : public std::runtime_error {
 public:
  input_error(std::string input, const std::string& why)
      : std::runtime_error(why), _input(std::move(input)) {}
  const std::string& input() const { return _input; }

 private:
  std::string _input;
};

/// The largest input the tool reads from a file or standard input (a proof, base58 bytes or
/// text, a key file, the secrets): 1 MiB. Larger inputs are refused before any work.
inline constexpr size_t max_input = 1 << 20;

/// The text of a library exception for an error line: its first message, rendered.
std::string library_message(const std::exception& e);

/// Wipes a string's bytes, then empties it.
void wipe(std::string& s);

/// True for a text in the shape of a private key: 64 hex digits, or the chain's private-key
/// prefix. Such a text is never echoed.
bool looks_private(std::string_view text);

using secret32 = vorn::secret<32>;

/// Secrets for one run, read from standard input or a file, one per line. Blank lines are
/// skipped; lines past those a command needs are ignored, so that the output of `key new`
/// is itself a key file. The buffer is wiped when the source goes away.
class secret_source {
 public:
  /// Reads from `path`, or from standard input when it is empty. Nothing is read until the
  /// first call of `next`.
  explicit secret_source(std::string path);
  ~secret_source();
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
  /// All the text that is left, for a key file (PEM or DER). Throws input_error when the
  /// source is a terminal.
  const std::string& rest();

  /// Whether `text` holds any line read so far (case-insensitively), for scrubbing messages.
  bool mentions_secret(std::string_view text) const;
  /// How the source is named in messages: "standard input" or "--secret-file".
  std::string name() const;

 private:
  void load();
  std::string where(size_t line) const;

  std::string _path;
  bool _loaded = false;
  bool _tty = false;
  std::string _buffer;  // all secret text read, reserved once and wiped on destruction
  std::string _rest;    // what `rest` hands out, wiped on destruction
  std::vector<std::pair<size_t, size_t>> _lines;  // offset and length of each non-blank line
  std::vector<size_t> _line_numbers;
  size_t _next = 0;
};

/// Every option of every command; a command reads the ones it added.
struct args {
  std::string curve = "k1";
  std::string secret_file, out, format, offset, parent, pub, signature, digest, file;
  std::string value, min = "0", exp = "0", bits = "0", positive, excess = "0", commitment;
  std::string proof, text, algorithm, hex, a, op, b, kind, input = "-";
  std::vector<std::string> positives, negatives;
  bool force = false, der = false, low_s = false, raw = false;
  CLI::Option* hex_option = nullptr;
};

/// The state of one run: the output mode, the command being run, its secret source.
class context {
 public:
  bool json_output = false;
  std::string command;  ///< "proof sign" and the like

  /// The secret source of this run, made on first use from `--secret-file` (empty or "-":
  /// standard input).
  secret_source& secrets(const std::string& path);
  /// True when the secrets come from standard input, which then carries nothing else.
  static bool secrets_on_stdin(const std::string& path) { return path.empty() || path == "-"; }
  /// Registers text that error messages must not repeat (the committed value, a word of the
  /// command line shaped like a secret).
  void sensitive(std::string text);
  /// `message`, or a neutral text when it mentions a secret or a sensitive value.
  std::string scrub(const std::string& message) const;

  /// Writes `j` as one JSON object, or `text` (each line ended by a newline).
  void emit(const json& j, const std::string& text) const;
  /// Writes one error line (or one JSON object) on standard error; returns `exit`.
  int fail(int exit, const std::string& input, const std::string& why) const;

 private:
  std::unique_ptr<secret_source> _secrets;
  std::vector<std::string> _sensitive;
};

/// Writes `data` to `path`, or to standard output for "" and "-". A file that holds a secret
/// is created with mode 0600; no file is overwritten without `force`. Throws input_error
/// naming `input` when the file exists or cannot be written.
void write_output(const std::string& input, const std::string& path, std::string_view data,
                  bool holds_secret, bool force);

/// A result that holds a secret: under --json the object of `fields` (all strings), else the
/// concatenated `text`. It is built in one buffer reserved up front, so that no reallocation
/// leaves a copy behind, written to `out` (or standard output; see write_output) and wiped.
void emit_secret(const context& ctx,
                 std::initializer_list<std::pair<const char*, std::string_view>> fields,
                 std::initializer_list<std::string_view> text, const std::string& out, bool force);

// ---- the two curves, behind one interface -----------------------------------------------

struct k1_curve {
  using private_key = vorn::ecc::private_key;
  using public_key = vorn::ecc::public_key;
  static constexpr const char* name = "k1";
  static constexpr const char* title = "secp256k1";
  static constexpr const char* other = "R1";
  static constexpr const char* openssl_group = "secp256k1";
  /// The group order, big-endian.
  static constexpr const unsigned char* order = vorn::curves::secp256k1::order_bytes.data();
  static bool same(const public_key& a, const public_key& b) { return a == b; }
};

struct r1_curve {
  using private_key = vorn::crypto::r1::private_key;
  using public_key = vorn::crypto::r1::public_key;
  static constexpr const char* name = "r1";
  static constexpr const char* title = "P-256";
  static constexpr const char* other = "K1";
  static constexpr const char* openssl_group = "prime256v1";
  /// The group order, big-endian.
  static constexpr const unsigned char* order = vorn::curves::p256::order_bytes.data();
  static bool same(const public_key& a, const public_key& b) {
    return a.serialize() == b.serialize();
  }
};

/// Calls `f(k1_curve{})` or `f(r1_curve{})` for the `--curve` value (k1 or r1, either case).
/// Throws input_error for another value.
template <typename F>
auto on_curve(const std::string& value, F&& f) {
  if (value == "k1" || value == "K1") return f(k1_curve{});
  if (value == "r1" || value == "R1") return f(r1_curve{});
  throw input_error("--curve", "must be k1 or r1");
}

/// The private key of a secret, checked to be in [1, n) for its curve. Throws input_error
/// naming `where` otherwise.
template <typename C>
typename C::private_key private_key_of(const secret32& s, const std::string& where);
/// A public key text that is a point of the curve. Throws input_error naming `input`.
template <typename C>
typename C::public_key parse_public(const std::string& input, const std::string& text);
/// The public key of 33 or 65 bytes that is a point of the curve; throws input_error.
template <typename C>
typename C::public_key public_from_bytes(const std::string& input, const std::string& bytes);

/// A blinding factor, checked to be below the secp256k1 order; throws input_error.
void check_blind(const secret_source::line& s);
/// A secret in the 32-byte digest type the library takes secrets in, wiped when it goes out of
/// scope, so that every way out of a command leaves no copy behind.
struct secret_digest : vorn::sha256 {
  secret_digest() = default;
  explicit secret_digest(const secret32& s);
  secret_digest(const secret_digest&) = delete;
  secret_digest& operator=(const secret_digest&) = delete;
  ~secret_digest() { vorn::secure_wipe(data(), data_size()); }
};

// ---- readers of the text forms; each throws input_error naming `input` ------------------

/// Hex text (upper or lower case) as bytes.
std::string parse_hex(const std::string& input, const std::string& text);
/// 64 hex digits (a digest or an offset).
vorn::sha256 parse_digest(const std::string& input, const std::string& text);
/// A decimal number from 0 to 2^64 - 1. Errors never repeat the text, which may be the
/// committed value.
uint64_t parse_u64(const std::string& input, const std::string& text);
/// A decimal number from -2^63 to 2^63 - 1.
int64_t parse_i64(const std::string& input, const std::string& text);
/// 66 hex digits of a commitment whose X is a point of the curve.
vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text);

/// Feeds the bytes of a file, or of standard input for "-", to `sink` in chunks; refuses
/// more than `max_input` bytes. Throws input_error naming `input`.
void read_stream(const std::string& input, const std::string& path,
                 const std::function<void(const char*, size_t)>& sink);
/// The bytes of a file, or of standard input for "-", at most `max_input` of them.
std::string read_file(const std::string& input, const std::string& path);
/// The SHA-256 of a file's bytes (standard input for "-"), of any size.
vorn::sha256 sha256_of_file(const std::string& input, const std::string& path);

/// Lower-case hex of bytes; constant time, so it may write secrets.
std::string hex(const void* data, size_t size);
template <typename T, size_t N>
std::string hex(const vorn::array<T, N>& a) {
  return hex(a.data, sizeof(a.data));
}

}  // namespace vorn_cli
