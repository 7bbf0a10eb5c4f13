// The formats around keys and amounts: amount, name, hash, base58.
#include <cctype>
#include <cstdio>
#include <iostream>

#include <velqa/chain/name.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/fixed_real.hpp>

#include "cli.hpp"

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

}  // namespace

void add_format_commands(CLI::App& app, context& ctx) {
  {
    struct opts {
      std::string a, op, b;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "amount", "Compute with fixed-point reals: A OP B", [&ctx, o] {
      const fixed_real a = parse_real("A", o->a), b = parse_real("B", o->b);
      fixed_real r;
      if (o->op == "+") {
        r = a + b;
        if (r < a) throw input_error("A + B", overflow);
      } else if (o->op == "-") {
        if (b > a) throw input_error("A - B", "below zero; fixed-point reals have no sign");
        r = a - b;
      } else if (o->op == "*" || o->op == "x") {
        try {
          r = a * b;
        } catch (const std::exception&) {
          throw input_error("A * B", overflow);
        }
      } else if (o->op == "/") {
        if (b == fixed_real(0)) throw input_error("B", "division by zero");
        try {
          r = a / b;
        } catch (const std::exception&) {
          throw input_error("A / B", overflow);
        }
      } else {
        throw input_error("OP", "must be one of + - * / (or x for *)");
      }
      const std::string text(r);
      ctx.emit(json{{"result", text}}, text + "\n");
      return int(status_ok);
    });
    c->add_option("A", o->a, "The first operand")->required();
    c->add_option("OP", o->op, "+, -, * or / ('*' quoted for the shell, or x)")->required();
    c->add_option("B", o->b, "The second operand")->required();
    set_footer(c,
               "Operands are unsigned decimals with up to 18 fractional digits (\"19.99\", "
               "\".5\", \"3\"). Products and quotients are truncated to 18 fractional digits, "
               "never rounded. Prints the result in the library's text form: always a '.', no "
               "trailing zeros (\"59.97\", \"7.\", \"0.\"). A result below zero or above "
               "(2^128 - 1)·10^-18, and a division by zero, are errors.");
  }
  {
    struct opts {
      std::string text;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(
        app, ctx, "name", "Convert between a chain name and its 64-bit value", [&ctx, o] {
          std::string name;
          uint64_t value;
          if (is_name_value(o->text)) {
            value = std::stoull(o->text.substr(2), nullptr, 16);
            name = velqa::chain::name_to_string(value);
            ctx.emit(json{{"name", name}, {"value", name_value_text(value)}}, name + "\n");
          } else {
            if (!velqa::chain::is_valid_name(o->text))
              throw input_error("TEXT", name_fault(o->text));
            name = o->text;
            value = velqa::chain::string_to_name(name);
            ctx.emit(json{{"name", name}, {"value", name_value_text(value)}},
                     name_value_text(value) + "\n");
          }
          return int(status_ok);
        });
    c->add_option("TEXT", o->text, "A name (\"velqa.token\") or a value (0x and 16 hex digits)")
        ->required();
    set_footer(c,
               "Names have up to 13 characters of . 1-5 a-z (the 13th only . 1-5 a-j); each "
               "of the first 12 takes 5 bits from the top, the 13th the low 4. A value prints "
               "its name without trailing dots.");
  }
  {
    struct opts {
      std::string algorithm, file = "-";
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "hash", "Hash a file or standard input", [&ctx, o] {
      const char* evp = o->algorithm == "sha256"      ? "SHA256"
                        : o->algorithm == "sha512"    ? "SHA512"
                        : o->algorithm == "ripemd160" ? "RIPEMD160"
                                                      : nullptr;
      if (!evp) throw input_error("ALGORITHM", "must be sha256, sha512 or ripemd160");
      // The library's incremental encoder, so that a file of any size is hashed in chunks.
      vorn::detail::evp_encoder encoder(evp);
      read_stream("FILE", o->file, [&](const char* p, size_t n) { encoder.write(p, uint32_t(n)); });
      char out[64];
      encoder.finish(out);
      const size_t size = o->algorithm == "sha256" ? 32 : o->algorithm == "sha512" ? 64 : 20;
      const std::string hex = to_hex(out, size);
      ctx.emit(json{{"algorithm", o->algorithm}, {"digest", hex}}, hex + "\n");
      return int(status_ok);
    });
    c->add_option("ALGORITHM", o->algorithm, "sha256, sha512 or ripemd160")->required();
    c->add_option("FILE", o->file, "The file to hash (default '-': standard input)");
    set_footer(c, "Prints the digest in hex. `vorn sign --file` signs the sha256 of a file.");
  }

  CLI::App* b58 = app.add_subcommand("base58", "Encode bytes in base58 or decode base58 text");
  b58->allow_extras();
  {
    struct opts {
      std::string file = "-", hex;
      CLI::Option* hex_option = nullptr;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(*b58, ctx, "encode", "Print the base58 text of bytes", [&ctx, o] {
      std::string bytes;
      if (o->hex_option->count() > 0) {
        std::vector<char> v = parse_hex("--hex", o->hex);
        bytes.assign(v.begin(), v.end());
      } else {
        bytes = read_file("FILE", o->file);
      }
      const std::string text = vorn::to_base58(bytes.data(), bytes.size());
      ctx.emit(json{{"base58", text}}, text + "\n");
      return int(status_ok);
    });
    c->add_option("FILE", o->file, "The bytes to encode (default '-': standard input)");
    o->hex_option = c->add_option("--hex", o->hex, "Encode these bytes, given in hex, instead")
                        ->type_name("HEX");
    set_footer(c,
               "Bitcoin's alphabet; each leading zero byte is written as 1. No checksum is "
               "added: key texts carry theirs inside the encoded bytes.");
  }
  {
    struct opts {
      std::string text;
      bool raw = false;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(*b58, ctx, "decode", "Print the bytes of base58 text", [&ctx, o] {
      std::string text = o->text;
      if (text.empty()) {
        text = read_file("standard input", "-");
        size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
        text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
      }
      std::vector<char> bytes;
      try {
        bytes = vorn::from_base58(text);
      } catch (const std::exception& e) {
        throw input_error(o->text.empty() ? "standard input" : "TEXT", library_message(e));
      }
      if (o->raw && !ctx.json_output) {
        std::cout.write(bytes.data(), std::streamsize(bytes.size()));
        std::cout.flush();
      } else {
        const std::string hex = to_hex(bytes.data(), bytes.size());
        ctx.emit(json{{"hex", hex}, {"length", bytes.size()}}, hex + "\n");
      }
      return int(status_ok);
    });
    c->add_option("TEXT", o->text, "The base58 text (default: read from standard input)");
    c->add_flag("--raw", o->raw, "Write the bytes themselves instead of hex");
    set_footer(c, "Prints the decoded bytes in hex, or with --raw the bytes themselves.");
  }
}

}  // namespace vorn_cli
