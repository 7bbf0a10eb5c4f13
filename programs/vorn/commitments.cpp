// Pedersen commitments and range proofs: commit, blind-sum, balance, proof sign, proof
// verify, proof info, proof rewind.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <openssl/crypto.h>

#include "cli.hpp"

namespace vorn_cli {

namespace ecc = vorn::ecc;

namespace {

bool all_hex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// PROOF: hex text; otherwise the name of a file holding the proof in binary or in hex;
// "-" for standard input. A binary proof never reads as hex: its first byte, the exponent,
// is 0xFF or below 0x13, none of them a hex digit's character.
std::vector<char> read_proof(const std::string& arg, bool stdin_taken) {
  if (arg != "-" && all_hex(arg)) return parse_hex("PROOF", arg);
  if (arg == "-" && stdin_taken)
    throw input_error("PROOF",
                      "standard input carries the secrets; put them in --secret-file "
                      "to read the proof from standard input");
  const std::string data = read_file("PROOF", arg);
  const std::string text = trimmed(data);
  if (all_hex(text)) return parse_hex("PROOF", text);
  return std::vector<char>(data.begin(), data.end());
}

// The summary of a proof whose encoding is sound; a malformed proof is bad input.
ecc::range_proof_summary proof_summary(const std::vector<char>& proof) {
  try {
    return ecc::range_get_info(proof);
  } catch (const std::exception&) {
    throw input_error("PROOF",
                      "not a well-formed range proof (" + std::to_string(proof.size()) + " bytes)");
  }
}

const char* const proof_forms =
    "PROOF is the proof in hex, or the name of a file that holds it in binary or in hex, or '-' "
    "for standard input (write ./NAME for a file whose name is all hex digits). C is a "
    "commitment: 66 hex digits starting 08 or 09. 64-bit numbers are decimal strings in JSON.";

struct proof_opts {
  std::string commitment, proof, secret_file;
};

}  // namespace

void add_commitment_commands(CLI::App& app, context& ctx) {
  {
    struct opts {
      std::string value, secret_file;
    };
    auto o = std::make_shared<opts>();
    auto* c =
        add_command(app, ctx, "commit", "Commit to a value under a blinding factor", [&ctx, o] {
          ctx.sensitive(o->value);
          const uint64_t value = parse_u64("--value", o->value);
          auto b = ctx.secrets(o->secret_file).next("blinding factor");
          check_blind(b);
          ecc::commitment_type commitment;
          try {
            commitment = ecc::blind(b.value, value);
          } catch (const std::exception&) {
            throw input_error("--value", "zero under a zero blinding factor has no commitment");
          }
          const std::string hex = to_hex(commitment);
          ctx.emit(json{{"commitment", hex}}, hex + "\n");
          return int(status_ok);
        });
    c->add_option("--value", o->value, "The value, a whole number from 0 to 2^64 - 1")
        ->type_name("N")
        ->required();
    add_secret_file_option(c, o->secret_file);
    set_footer(c,
               "Standard input (or --secret-file): the blinding factor on line 1, as 64 hex "
               "digits below the secp256k1 group order. Prints the commitment "
               "blind·G + value·H: 33 bytes in hex, starting 08 or 09.");
  }
  {
    struct opts {
      std::string positive, secret_file;
    };
    auto o = std::make_shared<opts>();
    auto* c =
        add_command(app, ctx, "blind-sum", "Sum blinding factors, the first K positive", [&ctx, o] {
          const uint64_t positive = parse_u64("--positive", o->positive);
          secret_source& src = ctx.secrets(o->secret_file);
          std::vector<ecc::blind_factor_type> blinds;
          while (src.more("blinding factor " + std::to_string(blinds.size() + 1))) {
            auto b = src.next("blinding factor " + std::to_string(blinds.size() + 1));
            check_blind(b);
            blinds.push_back(b.value);
          }
          if (blinds.empty())
            throw input_error(src.uses_stdin() ? "standard input" : "--secret-file",
                              "holds no blinding factor");
          if (positive > blinds.size())
            throw input_error("--positive", "is more than the " + std::to_string(blinds.size()) +
                                                " blinding factors given");
          ecc::blind_factor_type sum = ecc::blind_sum(blinds, uint32_t(positive));
          for (auto& b : blinds) OPENSSL_cleanse(b.data(), b.data_size());
          const std::string hex = to_hex(sum.data(), sum.data_size());
          OPENSSL_cleanse(sum.data(), sum.data_size());
          ctx.emit(json{{"blind", hex}}, hex + "\n");
          return int(status_ok);
        });
    c->add_option("--positive", o->positive, "How many of the factors, from the first, are added")
        ->type_name("K")
        ->required();
    add_secret_file_option(c, o->secret_file);
    set_footer(c,
               "Standard input (or --secret-file): one blinding factor per line, 64 hex digits "
               "each, up to the end (on a terminal, up to an empty line). Prints the first K "
               "minus the rest, modulo the group order, as 64 hex digits: a secret.");
  }
  {
    struct opts {
      std::vector<std::string> positive, negative;
      std::string excess = "0";
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "balance", "Check that commitments balance", [&ctx, o] {
      // An option name here means the list before it was left empty.
      for (const auto* list : {&o->positive, &o->negative})
        for (const std::string& c : *list)
          if (c.rfind("--", 0) == 0)
            throw input_error(
                list == &o->positive ? "--positive" : "--negative",
                "give one or more commitments after it, not " + c.substr(0, c.find('=')));
      std::vector<ecc::commitment_type> pos, neg;
      for (size_t i = 0; i < o->positive.size(); ++i)
        pos.push_back(parse_commitment("--positive " + std::to_string(i + 1), o->positive[i]));
      for (size_t i = 0; i < o->negative.size(); ++i)
        neg.push_back(parse_commitment("--negative " + std::to_string(i + 1), o->negative[i]));
      if (pos.empty() && neg.empty())
        throw input_error("--positive", "give at least one commitment");
      const int64_t excess = parse_i64("--excess", o->excess);
      const bool balanced = ecc::verify_sum(pos, neg, excess);
      ctx.emit(json{{"balanced", balanced}}, balanced ? "balanced\n" : "not balanced\n");
      return int(balanced ? status_ok : status_false);
    });
    c->add_option("--positive", o->positive, "Commitments on the positive side")->type_name("C…");
    c->add_option("--negative", o->negative, "Commitments on the negative side")->type_name("C…");
    c->add_option("--excess", o->excess,
                  "What the positive values exceed the negative by (default 0)")
        ->type_name("N");
    set_footer(c,
               "Checks that the positive commitments minus the negative ones commit to --excess "
               "under a zero blinding factor. Prints \"balanced\" and exits 0, or "
               "\"not balanced\" and exits 1. C is 66 hex digits starting 08 or 09.");
  }

  CLI::App* proof = app.add_subcommand("proof", "Make, check, describe and open range proofs");
  proof->allow_extras();
  {
    struct opts {
      std::string commitment, value, min = "0", exp = "0", bits = "0", out, secret_file;
    };
    auto o = std::make_shared<opts>();
    auto* c =
        add_command(*proof, ctx, "sign", "Prove that a committed value lies in a range", [&ctx, o] {
          ctx.sensitive(o->value);
          const ecc::commitment_type commitment = parse_commitment("--commitment", o->commitment);
          const uint64_t value = parse_u64("--value", o->value);
          const uint64_t min = parse_u64("--min", o->min);
          const int64_t exp = parse_i64("--exp", o->exp);
          if (exp < -1 || exp > 18) throw input_error("--exp", "must be from -1 to 18");
          const uint64_t bits = parse_u64("--bits", o->bits);
          if (bits > 64) throw input_error("--bits", "must be from 0 to 64");
          if (value < min) throw input_error("--value", "is below --min");
          secret_source& src = ctx.secrets(o->secret_file);
          auto blind = src.next("blinding factor");
          check_blind(blind);
          auto nonce = src.next("nonce");
          bool matches = false;
          try {
            matches = ecc::blind(blind.value, value) == commitment;
          } catch (const std::exception&) {
          }
          if (!matches)
            throw input_error("--commitment",
                              "is not the commitment to --value under the "
                              "blinding factor given");
          std::vector<char> p;
          try {
            p = ecc::range_proof_sign(min, commitment, blind.value, nonce.value, int8_t(exp),
                                      uint8_t(bits), value);
          } catch (const std::exception&) {
            throw input_error("--bits",
                              "the range would end above 2^64 - 1; lower --bits, --exp "
                              "or --min");
          }
          if (!o->out.empty()) {
            std::ofstream f(o->out, std::ios::binary | std::ios::trunc);
            f.write(p.data(), std::streamsize(p.size()));
            f.close();
            if (!f)
              throw input_error("--out", "cannot write " + o->out + ": " + std::strerror(errno));
            ctx.emit(json{{"out", o->out}, {"length", p.size()}}, "");
          } else {
            const std::string hex = to_hex(p.data(), p.size());
            ctx.emit(json{{"proof", hex}, {"length", p.size()}}, hex + "\n");
          }
          return int(status_ok);
        });
    c->add_option("--commitment", o->commitment, "The commitment to the value")
        ->type_name("C")
        ->required();
    c->add_option("--value", o->value, "The committed value")->type_name("V")->required();
    c->add_option("--min", o->min, "The smallest value the range holds (default 0)")
        ->type_name("M");
    c->add_option("--exp", o->exp,
                  "The range steps by 10^E (-1 to 18, default 0; -1: the exact value)")
        ->type_name("E");
    c->add_option("--bits", o->bits,
                  "At least B mantissa bits (0 to 64; default 0: what the value needs)")
        ->type_name("B");
    c->add_option("--out", o->out, "Write the proof to FILE in binary instead of hex")
        ->type_name("FILE");
    add_secret_file_option(c, o->secret_file);
    set_footer(
        c,
        "Standard input (or --secret-file): the blinding factor of the commitment on "
        "line 1 and the nonce on line 2, 64 hex digits each. Whoever has the nonce can "
        "open the proof (proof rewind). The proof shows V in [min, min + (2^m - 1)·10^E]: m is "
        "--bits, or the bits V needs when more, and min is --min plus the digits of "
        "V - --min below 10^E. More bits hide more of the value's size.");
  }
  {
    auto o = std::make_shared<proof_opts>();
    auto* c = add_command(
        *proof, ctx, "verify", "Check a range proof and print the range it proves", [&ctx, o] {
          const ecc::commitment_type commitment = parse_commitment("--commitment", o->commitment);
          const std::vector<char> p = read_proof(o->proof, false);
          (void)proof_summary(p);
          uint64_t min = 0, max = 0;
          const bool valid = ecc::verify_range(min, max, commitment, p);
          if (!valid) {
            ctx.emit(json{{"valid", false}},
                     "invalid: the proof does not hold for this commitment\n");
            return int(status_false);
          }
          ctx.emit(
              json{{"valid", true}, {"min", std::to_string(min)}, {"max", std::to_string(max)}},
              "valid\nmin " + std::to_string(min) + "\nmax " + std::to_string(max) + "\n");
          return int(status_ok);
        });
    c->add_option("--commitment", o->commitment, "The commitment the proof is for")
        ->type_name("C")
        ->required();
    c->add_option("PROOF", o->proof, "The proof")->required();
    set_footer(c, std::string("Prints \"valid\" and the range (lines \"min N\" and \"max N\") and "
                              "exits 0, or \"invalid: why\" and exits 1. ") +
                      proof_forms);
  }
  {
    auto o = std::make_shared<proof_opts>();
    auto* c =
        add_command(*proof, ctx, "info", "Print what a range proof states about itself", [&ctx, o] {
          const std::vector<char> p = read_proof(o->proof, false);
          const ecc::range_proof_summary s = proof_summary(p);
          ctx.emit(json{{"exp", s.exp},
                        {"mantissa", s.mantissa},
                        {"min", std::to_string(s.min_value)},
                        {"max", std::to_string(s.max_value)},
                        {"length", p.size()}},
                   "exp " + std::to_string(s.exp) + "\nmantissa " + std::to_string(s.mantissa) +
                       "\nmin " + std::to_string(s.min_value) + "\nmax " +
                       std::to_string(s.max_value) + "\nlength " + std::to_string(p.size()) + "\n");
          return int(status_ok);
        });
    c->add_option("PROOF", o->proof, "The proof")->required();
    set_footer(c, std::string("Prints the exponent, the mantissa bits, the range and the length "
                              "in bytes, one \"name value\" per line; the proof's signatures are "
                              "not checked. ") +
                      proof_forms);
  }
  {
    auto o = std::make_shared<proof_opts>();
    auto* c = add_command(*proof, ctx, "rewind", "Open a range proof with its nonce", [&ctx, o] {
      const ecc::commitment_type commitment = parse_commitment("--commitment", o->commitment);
      const std::vector<char> p = read_proof(o->proof, secrets_on_stdin(o->secret_file));
      (void)proof_summary(p);
      uint64_t min = 0, max = 0;
      if (!ecc::verify_range(min, max, commitment, p)) {
        ctx.emit(json{{"valid", false}}, "invalid: the proof does not hold for this commitment\n");
        return int(status_false);
      }
      auto nonce = ctx.secrets(o->secret_file).next("nonce");
      ecc::blind_factor_type blind;
      uint64_t value = 0;
      std::string message;
      try {
        (void)ecc::verify_range_proof_rewind(blind, value, message, nonce.value, min, max,
                                             commitment, p);
      } catch (const std::exception&) {
        OPENSSL_cleanse(blind.data(), blind.data_size());
        throw input_error(nonce.where, "this nonce does not open the proof");
      }
      const std::string blind_hex = to_hex(blind.data(), blind.data_size());
      OPENSSL_cleanse(blind.data(), blind.data_size());
      ctx.emit(json{{"value", std::to_string(value)},
                    {"blind", blind_hex},
                    {"min", std::to_string(min)},
                    {"max", std::to_string(max)},
                    {"message", to_hex(message.data(), message.size())}},
               "value " + std::to_string(value) + "\nblind " + blind_hex + "\nmin " +
                   std::to_string(min) + "\nmax " + std::to_string(max) + "\n");
      return int(status_ok);
    });
    c->add_option("--commitment", o->commitment, "The commitment the proof is for")
        ->type_name("C")
        ->required();
    c->add_option("PROOF", o->proof, "The proof")->required();
    add_secret_file_option(c, o->secret_file);
    set_footer(c, std::string("Standard input (or --secret-file): the nonce the proof was signed "
                              "with, on line 1. Checks the proof, then prints the value, the "
                              "blinding factor (a secret) and the range, one \"name value\" per "
                              "line; exits 1 when the proof does not hold. ") +
                      proof_forms);
  }
}

}  // namespace vorn_cli
