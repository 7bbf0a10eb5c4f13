// The formats around keys and amounts: amount, name, hash, base58.
#include <cctype>
#include <cstdio>

#include <velqa/chain/name.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/fixed_real.hpp>

#include "commands.hpp"
#include "io.hpp"
#include "messages.hpp"
#include "readers.hpp"

namespace vorn_cli {

namespace {

using vorn::fixed_real;

// The library's parser stops quietly at the first character it does not expect and drops
// fractional digits past the 18th; an exact calculator refuses both instead.
fixed_real parse_real(const std::string& input, const std::string& text) {
  size_t digits = 0, fraction = 0, points = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (points) ++fraction;
    } else {
      points = 2;
    }
  }
  if (digits == 0 || points > 1)
    throw input_error(input, "not a fixed-point number (digits with at most one '.')");
  if (fraction > 18)
    throw input_error(input, "more than 18 fractional digits; a fixed-point real keeps 18");
  try {
    return fixed_real(text);
  } catch (const std::exception&) {
    throw input_error(input, "above the largest fixed-point real (2^128 - 1)·10^-18");
  }
}

const char* const overflow = "above the largest fixed-point real (2^128 - 1)·10^-18";

bool is_name_value(const std::string& text) {
  if (text.size() != 18 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  for (size_t i = 2; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

std::string name_value_text(uint64_t v) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Why `text` is no chain name.
std::string name_fault(const std::string& text) {
  if (text.size() > 13) return "longer than 13 characters";
  for (size_t i = 0; i < text.size(); ++i) {
    const int s = velqa::chain::name_symbol(text[i]);
    if (s < 0) return "character " + std::to_string(i + 1) + " is not one of . 1-5 a-z";
    if (i == 12 && s > 15) return "the 13th character must be one of . 1-5 a-j";
  }
  return "not a chain name";
}

// Base58 is quadratic in its length; past these sizes the tool refuses before any work.
constexpr size_t base58_max_bytes = 64 * 1024;
constexpr size_t base58_max_text = 88 * 1024;

std::string quadratic(const char* limit_text) {
  return std::string("more than ") + limit_text +
         ", the most base58 takes (it is quadratic in the length)";
}

constexpr const char* amount_operators[] = {"+", "-", "*", "/", "x"};

// The digests `vorn hash` computes, each on the core's incremental encoder.
struct hash_algorithm {
  const char* name;
  const char* openssl;  // the core encoder's name for it
  size_t size;
};
constexpr hash_algorithm hash_algorithms[] = {
    {"sha256", "SHA256", 32}, {"sha512", "SHA512", 64}, {"ripemd160", "RIPEMD160", 20}};
constexpr const char* hash_names[] = {"sha256", "sha512", "ripemd160"};

}  // namespace

void amount_options(CLI::App& app, args& a) {
  app.add_option("A", a.left_operand, "The first operand")->required();
  takes_one_of(
      app.add_option("OP", a.operator_text, "+, -, * or / ('*' quoted for the shell, or x)"),
      amount_operators)
      ->required();
  app.add_option("B", a.right_operand, "The second operand")->required();
}

int amount(context& ctx, const args& a) {
  const fixed_real x = parse_real("A", a.left_operand), y = parse_real("B", a.right_operand);
  fixed_real r;
  if (a.operator_text == "+") {
    r = x + y;
    if (r < x) throw input_error("A + B", overflow);
  } else if (a.operator_text == "-") {
    if (y > x) throw input_error("A - B", "below zero; fixed-point reals have no sign");
    r = x - y;
  } else if (a.operator_text == "*" || a.operator_text == "x") {
    try {
      r = x * y;
    } catch (const std::exception&) {
      throw input_error("A * B", overflow);
    }
  } else if (a.operator_text == "/") {
    if (y == fixed_real(0)) throw input_error("B", "division by zero");
    try {
      r = x / y;
    } catch (const std::exception&) {
      throw input_error("A / B", overflow);
    }
  } else {
    throw input_error("OP", "must be one of + - * / (or x for *)");
  }
  const std::string text(r);
  ctx.emit(json{{"result", text}}, text + "\n");
  return status_ok;
}

void name_options(CLI::App& app, args& a) {
  app.add_option("TEXT", a.name_or_value,
                 "A name (\"velqa.token\") or a value (0x and 16 hex digits)")
      ->required();
}

int name(context& ctx, const args& a) {
  if (is_name_value(a.name_or_value)) {
    const uint64_t value = std::stoull(a.name_or_value.substr(2), nullptr, 16);
    const std::string text = velqa::chain::name_to_string(value);
    ctx.emit(json{{"name", text}, {"value", name_value_text(value)}}, text + "\n");
    return status_ok;
  }
  if (!velqa::chain::is_valid_name(a.name_or_value))
    throw input_error("TEXT", name_fault(a.name_or_value));
  const uint64_t value = velqa::chain::string_to_name(a.name_or_value);
  ctx.emit(json{{"name", a.name_or_value}, {"value", name_value_text(value)}},
           name_value_text(value) + "\n");
  return status_ok;
}

void hash_options(CLI::App& app, args& a) {
  takes_one_of(app.add_option("ALGORITHM", a.algorithm, "sha256, sha512 or ripemd160"), hash_names)
      ->required();
  takes_file(
      app.add_option("FILE", a.input_file, "The file to hash (default '-': standard input)"));
}

int hash(context& ctx, const args& a) {
  const hash_algorithm* algorithm = nullptr;
  for (const hash_algorithm& h : hash_algorithms)
    if (a.algorithm == h.name) algorithm = &h;
  if (!algorithm) throw input_error("ALGORITHM", "must be " + listed(hash_names));
  // Hashed in chunks, so that a file of any size fits.
  vorn::detail::evp_encoder encoder(algorithm->openssl);
  read_stream("FILE", a.input_file,
              [&](const char* p, size_t n) { encoder.write(p, uint32_t(n)); });
  char digest[64];
  encoder.finish(digest);
  const std::string text = hex(digest, algorithm->size);
  ctx.emit(json{{"algorithm", a.algorithm}, {"digest", text}}, text + "\n");
  return status_ok;
}

void base58_encode_options(CLI::App& app, args& a) {
  takes_file(
      app.add_option("FILE", a.input_file, "The bytes to encode (default '-': standard input)"));
  a.hex_option = app.add_option("--hex", a.hex_bytes, "Encode these bytes, given in hex, instead")
                     ->type_name("HEX");
}

int base58_encode(context& ctx, const args& a) {
  std::string bytes;
  if (a.hex_option && a.hex_option->count() > 0) {
    if (a.hex_bytes.size() / 2 > base58_max_bytes) throw input_error("--hex", quadratic("64 KiB"));
    bytes = parse_hex("--hex", a.hex_bytes);
  } else {
    bytes = read_file("FILE", a.input_file, base58_max_bytes, quadratic("64 KiB"));
  }
  const std::string text = vorn::to_base58(bytes.data(), bytes.size());
  ctx.emit(json{{"base58", text}}, text + "\n");
  return status_ok;
}

void base58_decode_options(CLI::App& app, args& a) {
  app.add_option("TEXT", a.base58_text, "The base58 text (default: read from standard input)");
  app.add_flag("--raw", a.raw, "Write the bytes themselves instead of hex");
}

int base58_decode(context& ctx, const args& a) {
  const std::string input = a.base58_text.empty() ? "standard input" : "TEXT";
  std::string text = a.base58_text;
  if (text.empty()) {
    text = read_file(input, "-", base58_max_text + 64, quadratic("88 KiB"));
    text = std::string(trimmed(text));
  }
  if (text.size() > base58_max_text) throw input_error(input, quadratic("88 KiB of text"));
  std::vector<char> bytes;
  try {
    bytes = vorn::from_base58(text);
  } catch (const std::exception& e) {
    throw input_error(input, library_message(e));
  }
  if (a.raw && !ctx.json_output) {
    write_stdout(std::string_view(bytes.data(), bytes.size()));
  } else {
    const std::string h = hex(bytes.data(), bytes.size());
    ctx.emit(json{{"hex", h}, {"length", bytes.size()}}, h + "\n");
  }
  return status_ok;
}

}  // namespace vorn_cli
