// Pedersen commitments and range proofs: commit, blind-sum, balance, proof sign, proof
// verify, proof info, proof rewind.
#include <cctype>
#include <charconv>
#include <cstring>

#include "commands.hpp"
#include "curves.hpp"
#include "io.hpp"
#include "messages.hpp"
#include "readers.hpp"

namespace vorn_cli {

namespace ecc = vorn::ecc;

namespace {

// PROOF: hex text; otherwise the name of a file holding the proof in binary or in hex;
// "-" for standard input. A binary proof never reads as hex: its first byte, the exponent,
// is 0xFF or below 0x13, none of them a hex digit's character.
std::vector<char> read_proof(const std::string& arg, bool stdin_taken) {
  // Takes the argument as hex first and as a file name second, so a file whose own name is all hex
  // digits has to be given with a path, such as ./beef. Callers get raw proof bytes whichever form
  // was used.
  std::string bytes;
  if (arg != "-" && is_hex_text(arg)) {
    bytes = parse_hex("PROOF", arg);
  } else {
    // Standard input can be read for one purpose per run. proof_rewind passes whether its secrets
    // come from there; proof_verify and proof_info read no secrets and pass false.
    if (arg == "-" && stdin_taken)
      throw input_error("PROOF",
                        "standard input carries the secrets; put them in --secret-file "
                        "to read the proof from standard input");
    bytes = read_file("PROOF", arg, max_input);
    // Trimming lets a hex file end in a newline. It works on a separate copy, so a binary proof
    // whose last byte happens to look like white space keeps that byte.
    const std::string text(trimmed(bytes));
    if (is_hex_text(text)) bytes = parse_hex("PROOF", text);
  }
  return std::vector<char>(bytes.begin(), bytes.end());
}

// The size is that of the decoded bytes, not of the hex text: 200 hex digits are reported as 100
// bytes.
std::string malformed(const std::vector<char>& proof) {
  return "not a well-formed range proof (" + std::to_string(proof.size()) + " bytes)";
}

// The summary of a proof whose encoding is sound; a malformed proof is bad input.
ecc::range_proof_summary proof_summary(const std::vector<char>& proof) {
  try {
    return ecc::range_get_info(proof);
  } catch (const std::exception&) {
    throw input_error("PROOF", malformed(proof));
  }
}

// Whether a well-formed proof holds for the commitment, and its range. The library throws
// for an encoding fault its summary does not see (a point off the curve): malformed input.
bool proof_holds(uint64_t& min, uint64_t& max, const ecc::commitment_type& c,
                 const std::vector<char>& proof) {
  (void)proof_summary(proof);
  // With the summary already accepted, a false from verify_range means a well-formed proof that
  // does not hold. Callers report that as a result with status_false, while the throw below is
  // reported as bad input.
  try {
    return ecc::verify_range(min, max, c, proof);
  } catch (const std::exception&) {
    throw input_error("PROOF", malformed(proof));
  }
}

void add_commitment_option(CLI::App& app, args& a, const char* what) {
  app.add_option("--commitment", a.commitment, what)->type_name("C")->required();
}

void add_proof_argument(CLI::App& app, args& a) {
  takes_file(app.add_option("PROOF", a.proof, "The proof: hex, a file (binary or hex), or '-'"))
      ->required();
}

// A blinding factor, which must be below the secp256k1 order; the error names its line.
const secret32& checked_blind(const secret_source::line& s) {
  // Returns a reference into `s`, so the caller must keep the line in a named variable for as long
  // as the factor is used. Zero passes this check; commit() deals with it separately.
  if (!below_order<k1_curve>(s.value))
    throw input_error(s.where, "the blinding factor is not below the secp256k1 group order");
  return s.value;
}

// Shared by proof_verify and proof_rewind, so both print the same text for a failed proof.
const char* const not_held = "invalid: the proof does not hold for this commitment\n";

}  // namespace

// ---- commit, blind-sum, balance ---------------------------------------------------------

void commit_options(CLI::App& app, args& a) {
  app.add_option("--value", a.value, "The value, a whole number from 0 to 2^64 - 1")
      ->type_name("N")
      ->required();
  add_secret_file_option(app, a);
}

int commit(context& ctx, const args& a) {
  // Registered before the value is parsed, because context::fail looks for withheld words in an
  // error, and a parse error may quote the value.
  withhold_value(a.value);
  // Parsed ahead of the secrets, so a bad number is reported before standard input is read.
  const uint64_t value = parse_u64("--value", a.value);
  const secret_source::line b = ctx.secrets(a.secret_file).next("blinding factor");
  const secret32& blind = checked_blind(b);
  // A commitment is the sum of the blinding factor times one generator and the value times
  // another. When both are zero the sum is the point at infinity, which has no 33-byte encoding.
  // Either one being zero alone is accepted.
  if (blind.is_zero() && value == 0)
    throw input_error("--value", "zero under a zero blinding factor has no commitment");
  const ecc::commitment_type commitment =
      lend([&](const vorn::sha256& d) { return ecc::blind(d, value); }, blind);
  const std::string text = hex(commitment);
  ctx.emit(json{{"commitment", text}}, text + "\n");
  return status_ok;
}

void blind_sum_options(CLI::App& app, args& a) {
  app.add_option("--positive", a.positive_count,
                 "How many of the factors, from the first, are added")
      ->type_name("K")
      ->required();
  add_secret_file_option(app, a);
}

// Adds the first K factors and subtracts the rest modulo the group order. With three factors and K
// = 2 the result is b1 + b2 - b3; K = 0 subtracts them all, and K equal to their number adds them
// all.
int blind_sum(context& ctx, const args& a) {
  const uint64_t positive = parse_u64("--positive", a.positive_count);
  secret_source& src = ctx.secrets(a.secret_file);
  // A secret wipes what it leaves when moved, so the vector's growth leaves no copy behind.
  std::vector<secret32> blinds;
  // The count plus one gives numbering from 1, and more() and next() get the same label, so an
  // error from either names the same factor.
  while (src.more("blinding factor " + std::to_string(blinds.size() + 1))) {
    const secret_source::line b = src.next("blinding factor " + std::to_string(blinds.size() + 1));
    blinds.push_back(checked_blind(b));
  }
  if (blinds.empty()) throw input_error(src.name(), "holds no blinding factor");
  // Compared at 64 bits, before the cast to uint32_t below: without this test a K of 2^32 + 1
  // would be cut to 1 and give a wrong sum with no error.
  if (positive > blinds.size())
    throw input_error("--positive", "is more than the " + std::to_string(blinds.size()) +
                                        " blinding factors given");
  const secret32 sum = lend_all(blinds, [&](const std::vector<ecc::blind_factor_type>& digests) {
    return keep(ecc::blind_sum(digests, uint32_t(positive)));
  });
  // The sum is itself a blinding factor, so its hex text stays in a secret buffer, the field is
  // marked secret and the output is flagged as holding one.
  const vorn::secret_buffer text = secret_hex(sum);
  ctx.emit_result({{"blind", text_of(text), true}}, {text_of(text), "\n"}, "", false, true);
  return status_ok;
}

void balance_options(CLI::App& app, args& a) {
  app.add_option("--positive", a.positive_commitments, "Commitments on the positive side")
      ->type_name("C");
  app.add_option("--negative", a.negative_commitments, "Commitments on the negative side")
      ->type_name("C");
  app.add_option("--excess", a.excess,
                 "What the positive values exceed the negative by (default 0)")
      ->type_name("N");
}

// The blinding factors have to cancel as well as the values. A commitment to 10 under b1 balances
// commitments to 7 under b2 and 3 under b1 - b2, the last factor being what blind_sum gives for
// b1, b2 with K = 1.
int balance(context& ctx, const args& a) {
  std::vector<ecc::commitment_type> pos, neg;
  // Positions count from 1 in the error, so a bad second commitment is named "--positive 2".
  for (size_t i = 0; i < a.positive_commitments.size(); ++i)
    pos.push_back(
        parse_commitment("--positive " + std::to_string(i + 1), a.positive_commitments[i]));
  for (size_t i = 0; i < a.negative_commitments.size(); ++i)
    neg.push_back(
        parse_commitment("--negative " + std::to_string(i + 1), a.negative_commitments[i]));
  // Either side may be left out, which is why neither option is required, but with both empty
  // there is nothing to check.
  if (pos.empty() && neg.empty()) throw input_error("--positive", "give at least one commitment");
  const int64_t excess = parse_i64("--excess", a.excess);
  const bool balanced = ecc::verify_sum(pos, neg, excess);
  ctx.emit(json{{"balanced", balanced}}, balanced ? "balanced\n" : "not balanced\n");
  // An imbalance is an answer, not an error: it is printed on standard output and shows in the
  // exit status.
  return balanced ? status_ok : status_false;
}

// ---- proofs -----------------------------------------------------------------------------

void proof_sign_options(CLI::App& app, args& a) {
  add_commitment_option(app, a, "The commitment to the value");
  app.add_option("--value", a.value, "The committed value")->type_name("V")->required();
  app.add_option("--min", a.range_min, "The smallest value the range holds (default 0)")
      ->type_name("M");
  app.add_option("--exp", a.exponent,
                 "The range steps by 10^E (-1 to 18, default 0; -1: the exact value)")
      ->type_name("E");
  app.add_option("--bits", a.mantissa_bits,
                 "At least B mantissa bits (0 to 64; default 0: what the value needs)")
      ->type_name("B");
  add_out_option(app, a, "Write the proof to FILE in binary ('-': standard output)");
  add_secret_file_option(app, a);
}

int proof_sign(context& ctx, const args& a) {
  withhold_value(a.value);
  const ecc::commitment_type commitment = parse_commitment("--commitment", a.commitment);
  const uint64_t value = parse_u64("--value", a.value);
  const uint64_t min = parse_u64("--min", a.range_min);
  const int64_t exp = parse_i64("--exp", a.exponent);
  // This bound and the one on --bits also guard the narrowing casts in the signing call: 256 bits,
  // for example, would become 0 as a uint8_t.
  if (exp < -1 || exp > 18) throw input_error("--exp", "must be from -1 to 18");
  const uint64_t bits = parse_u64("--bits", a.mantissa_bits);
  if (bits > 64) throw input_error("--bits", "must be from 0 to 64");
  // The proven range starts at --min, so a smaller value cannot lie in it.
  if (value < min) throw input_error("--value", "is below --min");
  // The order of the secrets is fixed: the blinding factor, then the nonce. If they are swapped,
  // the nonce is taken as the blinding factor and the commitment check below rejects it. The same
  // nonce is what proof_rewind needs to recover the value.
  secret_source& src = ctx.secrets(a.secret_file);
  const secret_source::line b = src.next("blinding factor");
  const secret32& blind = checked_blind(b);
  const secret_source::line n = src.next("nonce");
  const std::vector<char> p = lend(
      [&](const vorn::sha256& blind_digest, const vorn::sha256& nonce) {
        // The commitment is recomputed before signing, since a proof made from another value or
        // blinding factor would not hold for it. If ecc::blind throws, `matches` stays false and
        // the same error is raised.
        bool matches = false;
        try {
          matches = ecc::blind(blind_digest, value) == commitment;
        } catch (const std::exception&) {
        }
        if (!matches)
          throw input_error("--commitment",
                            "is not the commitment to --value under the blinding factor given");
        // Each number has passed its own check by now and the commitment matches, so a refusal by
        // the signer is put down to the combination of --min, --exp and --bits.
        try {
          return ecc::range_proof_sign(min, commitment, blind_digest, nonce, int8_t(exp),
                                       uint8_t(bits), value);
        } catch (const std::exception&) {
          throw input_error("--bits",
                            "the range would end above 2^64 - 1; lower --bits, --exp or --min");
        }
      },
      blind, n.value);
  if (!a.out.empty()) {
    write_output("--out", a.out, std::string_view(p.data(), p.size()), false, a.force);
    // When the proof goes to a file, --json reports its path and length. When it goes to standard
    // output, nothing more is written, as any further text would be mixed into the binary proof.
    if (!is_stdout(a.out)) ctx.emit(json{{"out", a.out}, {"length", p.size()}}, "");
  } else {
    const std::string text = hex(p.data(), p.size());
    ctx.emit(json{{"proof", text}, {"length", p.size()}}, text + "\n");
  }
  return status_ok;
}

void proof_verify_options(CLI::App& app, args& a) {
  add_commitment_option(app, a, "The commitment the proof is for");
  add_proof_argument(app, a);
}

int proof_verify(context& ctx, const args& a) {
  const ecc::commitment_type commitment = parse_commitment("--commitment", a.commitment);
  const std::vector<char> p = read_proof(a.proof, false);
  // Both are filled by proof_holds and printed only once it has returned true.
  uint64_t min = 0, max = 0;
  if (!proof_holds(min, max, commitment, p)) {
    ctx.emit(json{{"valid", false}}, not_held);
    return status_false;
  }
  // The bounds go out as JSON strings because they can reach 2^64 - 1, and many JSON readers hold
  // numbers as doubles, exact only up to 2^53.
  ctx.emit(json{{"valid", true}, {"min", std::to_string(min)}, {"max", std::to_string(max)}},
           "valid\nmin " + std::to_string(min) + "\nmax " + std::to_string(max) + "\n");
  return status_ok;
}

void proof_info_options(CLI::App& app, args& a) { add_proof_argument(app, a); }

int proof_info(context& ctx, const args& a) {
  const std::vector<char> p = read_proof(a.proof, false);
  // No commitment is involved here, so the output is what the proof states about its range, not
  // whether the proof holds.
  const ecc::range_proof_summary s = proof_summary(p);
  ctx.emit(json{{"exp", s.exp},
                {"mantissa", s.mantissa},
                {"min", std::to_string(s.min_value)},
                {"max", std::to_string(s.max_value)},
                {"length", p.size()}},
           "exp " + std::to_string(s.exp) + "\nmantissa " + std::to_string(s.mantissa) + "\nmin " +
               std::to_string(s.min_value) + "\nmax " + std::to_string(s.max_value) + "\nlength " +
               std::to_string(p.size()) + "\n");
  return status_ok;
}

void proof_rewind_options(CLI::App& app, args& a) {
  add_commitment_option(app, a, "The commitment the proof is for");
  add_proof_argument(app, a);
  add_secret_file_option(app, a);
}

int proof_rewind(context& ctx, const args& a) {
  const ecc::commitment_type commitment = parse_commitment("--commitment", a.commitment);
  // Without --secret-file the nonce comes from standard input, and read_proof then refuses "-" for
  // the proof.
  const std::vector<char> p = read_proof(a.proof, context::secrets_on_stdin(a.secret_file));
  uint64_t min = 0, max = 0;
  // The proof is verified before the nonce is read. This order is what lets a failed rewind below
  // be blamed on the nonce.
  if (!proof_holds(min, max, commitment, p)) {
    ctx.emit(json{{"valid", false}}, not_held);
    return status_false;
  }
  const secret_source::line n = ctx.secrets(a.secret_file).next("nonce");
  uint64_t value = 0;
  std::string message;
  const secret32 blind = lend(
      [&](const vorn::sha256& nonce) {
        ecc::blind_factor_type blind_out;
        // The library may have written part of its outputs before it throws, so the failure path
        // passes the blinding factor and the message through keep() too, as the success path does.
        try {
          (void)ecc::verify_range_proof_rewind(blind_out, value, message, nonce, min, max,
                                               commitment, p);
        } catch (const std::exception&) {
          (void)keep(blind_out);
          (void)keep(message);
          // The proof holds, so the nonce is the input at fault: a check that fails.
          throw check_failed(n.where, "this nonce does not open the proof");
        }
        return keep(blind_out);
      },
      n.value);
  // The message can be any bytes, so it is shown as hex. It appears in the JSON fields but not in
  // the plain text below.
  const vorn::secret_buffer message_bytes = keep(message);
  const vorn::secret_buffer blind_text = secret_hex(blind);
  const vorn::secret_buffer message_text = secret_hex(message_bytes.data(), message_bytes.size());
  // The value's digits in a wiped buffer: a string of 16 or more would be on the heap.
  vorn::secret<20> digits;
  // 2^64 - 1 is 18446744073709551615, 20 digits, so to_chars has room for every value. It writes
  // no terminator; the view takes its length from the returned end pointer and stays valid while
  // `digits` lives.
  char* const d = reinterpret_cast<char*>(digits.data());
  const std::string_view v(d, size_t(std::to_chars(d, d + 20, value).ptr - d));
  vorn::secure_clear(value);
  // The range can be read from the proof without any secret, as proof_info does, so ordinary
  // strings are enough.
  const std::string lo = std::to_string(min), hi = std::to_string(max);
  ctx.emit_result({{"value", v, true},
                   {"blind", text_of(blind_text), true},
                   {"min", lo},
                   {"max", hi},
                   {"message", text_of(message_text), true}},
                  {"value ", v, "\nblind ", text_of(blind_text), "\nmin ", lo, "\nmax ", hi, "\n"},
                  "", false, true);
  return status_ok;
}

}  // namespace vorn_cli
