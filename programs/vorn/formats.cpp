// The formats around keys and amounts: amount, name, hash, base58.
#include <cctype>
#include <cstdio>
#include <iostream>

#include <openssl/evp.h>

#include <velqa/chain/name.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/fixed_real.hpp>

#include "commands.hpp"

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

// At most `limit` bytes of a file or standard input; refuses more, naming the limit.
std::string read_limited(const std::string& input, const std::string& path, size_t limit,
                         const char* limit_text) {
  std::string data;
  read_stream(input, path, [&](const char* p, size_t n) {
    if (data.size() + n > limit)
      throw input_error(input, std::string("more than ") + limit_text +
                                   ", the most base58 takes (it is quadratic in the length)");
    data.append(p, n);
  });
  return data;
}

}  // namespace

void amount_options(CLI::App& app, args& a) {
  app.add_option("A", a.a, "The first operand")->required();
  app.add_option("OP", a.op, "+, -, * or / ('*' quoted for the shell, or x)")->required();
  app.add_option("B", a.b, "The second operand")->required();
}

int amount(context& ctx, const args& a) {
  const fixed_real x = parse_real("A", a.a), y = parse_real("B", a.b);
  fixed_real r;
  if (a.op == "+") {
    r = x + y;
    if (r < x) throw input_error("A + B", overflow);
  } else if (a.op == "-") {
    if (y > x) throw input_error("A - B", "below zero; fixed-point reals have no sign");
    r = x - y;
  } else if (a.op == "*" || a.op == "x") {
    try {
      r = x * y;
    } catch (const std::exception&) {
      throw input_error("A * B", overflow);
    }
  } else if (a.op == "/") {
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
  app.add_option("TEXT", a.text, "A name (\"velqa.token\") or a value (0x and 16 hex digits)")
      ->required();
}

int name(context& ctx, const args& a) {
  if (is_name_value(a.text)) {
    const uint64_t value = std::stoull(a.text.substr(2), nullptr, 16);
    const std::string text = velqa::chain::name_to_string(value);
    ctx.emit(json{{"name", text}, {"value", name_value_text(value)}}, text + "\n");
    return status_ok;
  }
  if (!velqa::chain::is_valid_name(a.text)) throw input_error("TEXT", name_fault(a.text));
  const uint64_t value = velqa::chain::string_to_name(a.text);
  ctx.emit(json{{"name", a.text}, {"value", name_value_text(value)}},
           name_value_text(value) + "\n");
  return status_ok;
}

void hash_options(CLI::App& app, args& a) {
  app.add_option("ALGORITHM", a.algorithm, "sha256, sha512 or ripemd160")->required();
  app.add_option("FILE", a.input, "The file to hash (default '-': standard input)");
}

int hash(context& ctx, const args& a) {
  const char* evp = a.algorithm == "sha256"      ? "SHA256"
                    : a.algorithm == "sha512"    ? "SHA512"
                    : a.algorithm == "ripemd160" ? "RIPEMD160"
                                                 : nullptr;
  if (!evp) throw input_error("ALGORITHM", "must be sha256, sha512 or ripemd160");
  // Hashed in chunks, so that a file of any size fits.
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, evp, nullptr),
                                                     &EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_md(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
  if (!md || !ctx_md || EVP_DigestInit_ex(ctx_md.get(), md.get(), nullptr) != 1)
    throw std::runtime_error(std::string("OpenSSL has no ") + evp);
  read_stream("FILE", a.input, [&](const char* p, size_t n) {
    if (EVP_DigestUpdate(ctx_md.get(), p, n) != 1) throw std::runtime_error("hashing failed");
  });
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx_md.get(), out, &size) != 1) throw std::runtime_error("hashing failed");
  const std::string text = hex(out, size);
  ctx.emit(json{{"algorithm", a.algorithm}, {"digest", text}}, text + "\n");
  return status_ok;
}

void base58_encode_options(CLI::App& app, args& a) {
  app.add_option("FILE", a.input, "The bytes to encode (default '-': standard input)");
  a.hex_option =
      app.add_option("--hex", a.hex, "Encode these bytes, given in hex, instead")->type_name("HEX");
}

int base58_encode(context& ctx, const args& a) {
  std::string bytes;
  if (a.hex_option && a.hex_option->count() > 0) {
    if (a.hex.size() / 2 > base58_max_bytes)
      throw input_error("--hex",
                        "more than 64 KiB, the most base58 takes (it is quadratic in the length)");
    bytes = parse_hex("--hex", a.hex);
  } else {
    bytes = read_limited("FILE", a.input, base58_max_bytes, "64 KiB");
  }
  const std::string text = vorn::to_base58(bytes.data(), bytes.size());
  ctx.emit(json{{"base58", text}}, text + "\n");
  return status_ok;
}

void base58_decode_options(CLI::App& app, args& a) {
  app.add_option("TEXT", a.text, "The base58 text (default: read from standard input)");
  app.add_flag("--raw", a.raw, "Write the bytes themselves instead of hex");
}

int base58_decode(context& ctx, const args& a) {
  const std::string input = a.text.empty() ? "standard input" : "TEXT";
  std::string text = a.text;
  if (text.empty()) {
    text = read_limited(input, "-", base58_max_text + 64, "88 KiB");
    size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  }
  if (text.size() > base58_max_text)
    throw input_error(
        input, "more than 88 KiB of text, the most base58 takes (it is quadratic in the length)");
  std::vector<char> bytes;
  try {
    bytes = vorn::from_base58(text);
  } catch (const std::exception& e) {
    throw input_error(input, library_message(e));
  }
  if (a.raw && !ctx.json_output) {
    write_output("standard output", "-", std::string_view(bytes.data(), bytes.size()), false,
                 false);
  } else {
    const std::string h = hex(bytes.data(), bytes.size());
    ctx.emit(json{{"hex", h}, {"length", bytes.size()}}, h + "\n");
  }
  return status_ok;
}

}  // namespace vorn_cli
