// Pedersen commitments and range proofs: commit, blind-sum, balance, proof sign, proof
// verify, proof info, proof rewind.
#include <cctype>
#include <cstring>

#include "commands.hpp"

namespace vorn_cli {

namespace ecc = vorn::ecc;

namespace {

// An empty string counts as not hex, so `read_proof` treats an empty argument as a path and leaves
// the bytes of a blank file as they are. An odd number of digits passes here and is left to
// `parse_hex`.
bool all_hex(const std::string& s) {
  if (s.empty()) return false;
  // The cast matters because binary proof bytes come through here: where `char` is signed, a byte
  // such as 0xFF is negative, and `isxdigit` is undefined for negative values other than EOF.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string trimmed(const std::string& s) {
  // On blank or empty text both searches return npos, and the test on `b` keeps `substr` from
  // throwing. For " ab\n", `b` is 1 and `e` is 2, so two characters are kept.
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// PROOF: hex text; otherwise the name of a file holding the proof in binary or in hex;
// "-" for standard input. A binary proof never reads as hex: its first byte, the exponent,
// is 0xFF or below 0x13, none of them a hex digit's character.
std::vector<char> read_proof(const std::string& arg, bool stdin_taken) {
  std::string bytes;
  // An argument made up only of hex digits is taken as the proof itself, even when a file of that
  // name exists. Such a file has to be given with a path, as in "./cafe", because the dot and
  // slash fail `all_hex`.
  if (arg != "-" && all_hex(arg)) {
    bytes = parse_hex("PROOF", arg);
  } else {
    // Standard input can be consumed only once, so it cannot supply both the secret lines and the
    // proof. Callers that read no secrets pass false for `stdin_taken`.
    if (arg == "-" && stdin_taken)
      throw input_error("PROOF",
                        "standard input carries the secrets; put them in --secret-file "
                        "to read the proof from standard input");
    bytes = read_file("PROOF", arg);
    // The trimmed copy serves only the hex case, where a text file usually ends in a newline. A
    // binary proof keeps its untrimmed bytes, since a byte at either end may happen to equal a
    // space or a newline and still belong to the proof.
    const std::string text = trimmed(bytes);
    if (all_hex(text)) bytes = parse_hex("PROOF", text);
  }
  return std::vector<char>(bytes.begin(), bytes.end());
}

std::string malformed(const std::vector<char>& proof) {
  return "not a well-formed range proof (" + std::to_string(proof.size()) + " bytes)";
}

// The summary of a proof whose encoding is sound; a malformed proof is bad input.
ecc::range_proof_summary proof_summary(const std::vector<char>& proof) {
  try {
    // The library's exception is replaced by `input_error`, so a malformed proof is reported as
    // bad input under the name PROOF, apart from a well-formed proof that fails its check.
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
  // A false return means the proof is well formed but does not hold, which the commands turn into
  // `status_false`; a throw means the encoding itself is bad. `min` and `max` are meant to be used
  // only after a true return.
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
  app.add_option("PROOF", a.proof, "The proof: hex, a file (binary or hex), or '-'")->required();
}

// Appends a blinding factor. The vector never reallocates behind our back: when full, its
// contents move to a larger one and the old storage is wiped, so no freed block holds one.
void push_blind(std::vector<ecc::blind_factor_type>& v, const ecc::blind_factor_type& b) {
  // Growing by hand leaves room for the `push_back` below, which therefore never reallocates. With
  // 16 factors in a capacity of 16, the 17th first moves them to storage for at least 48. The
  // added 16 also lets a vector of capacity zero grow. The old elements are wiped before the swap,
  // while they are still reachable through `v`.
  if (v.size() == v.capacity()) {
    std::vector<ecc::blind_factor_type> bigger;
    bigger.reserve(2 * v.capacity() + 16);
    bigger.assign(v.begin(), v.end());
    for (auto& old : v) vorn::secure_wipe(old.data(), old.data_size());
    v.swap(bigger);
  }
  v.push_back(b);
}

}  // namespace

// ---- commit, blind-sum, balance ---------------------------------------------------------

void commit_options(CLI::App& app, args& a) {
  app.add_option("--value", a.value, "The value, a whole number from 0 to 2^64 - 1")
      ->type_name("N")
      ->required();
  add_secret_file_option(app, a);
}

int commit(context& ctx, const args& a) {
  // Registered before parsing, so that an error raised by any later step cannot repeat the
  // committed value.
  ctx.sensitive(a.value);
  const uint64_t value = parse_u64("--value", a.value);
  secret_source::line b = ctx.secrets(a.secret_file).next("blinding factor");
  check_blind(b);
  // With both scalars zero the sum of the two multiples is the point at infinity, which has no X
  // coordinate to encode. Either one alone may be zero.
  if (b.value.is_zero() && value == 0)
    throw input_error("--value", "zero under a zero blinding factor has no commitment");
  const secret_digest blind(b.value);
  const ecc::commitment_type commitment = ecc::blind(blind, value);
  const std::string text = hex(commitment);
  ctx.emit(json{{"commitment", text}}, text + "\n");
  return status_ok;
}

void blind_sum_options(CLI::App& app, args& a) {
  app.add_option("--positive", a.positive, "How many of the factors, from the first, are added")
      ->type_name("K")
      ->required();
  add_secret_file_option(app, a);
}

int blind_sum(context& ctx, const args& a) {
  const uint64_t positive = parse_u64("--positive", a.positive);
  secret_source& src = ctx.secrets(a.secret_file);
  std::vector<ecc::blind_factor_type> blinds;
  // Declared after `blinds`, so it is destroyed first, while the elements still exist, and it
  // wipes them on a normal return and on a throw alike. It holds a reference to the vector object,
  // so it still sees the current storage after `push_blind` swaps it.
  struct wiper {
    std::vector<ecc::blind_factor_type>& v;
    ~wiper() {
      for (auto& b : v) vorn::secure_wipe(b.data(), b.data_size());
    }
  } wipe_blinds{blinds};
  blinds.reserve(16);
  // The label counts from 1 and is the same in both calls, so the prompt and any error name the
  // same factor.
  while (src.more("blinding factor " + std::to_string(blinds.size() + 1))) {
    secret_source::line b = src.next("blinding factor " + std::to_string(blinds.size() + 1));
    check_blind(b);
    // The temporary `secret_digest` wipes itself at the end of this statement, leaving the element
    // in `blinds` as the copy to look after.
    push_blind(blinds, secret_digest(b.value));
  }
  if (blinds.empty()) throw input_error(src.name(), "holds no blinding factor");
  // A count equal to the number of factors is accepted and puts them all on the added side; 0 puts
  // none there. The check has to precede the narrowing to `uint32_t` below, which would otherwise
  // silently cut a huge count down.
  if (positive > blinds.size())
    throw input_error("--positive", "is more than the " + std::to_string(blinds.size()) +
                                        " blinding factors given");
  ecc::blind_factor_type sum = ecc::blind_sum(blinds, uint32_t(positive));
  std::string text = hex(sum.data(), sum.data_size());
  // The sum is itself a secret blinding factor. Once its hex form exists the binary one is no
  // longer needed, so it is wiped before any output can fail.
  vorn::secure_wipe(sum.data(), sum.data_size());
  // `text` is a plain string with no wiping destructor, so it is wiped by hand on both the
  // throwing and the normal path.
  try {
    emit_secret(ctx, {{"blind", text}}, {text, "\n"}, "-", false);
  } catch (...) {
    wipe(text);
    throw;
  }
  wipe(text);
  return status_ok;
}

void balance_options(CLI::App& app, args& a) {
  app.add_option("--positive", a.positives, "Commitments on the positive side")->type_name("C");
  app.add_option("--negative", a.negatives, "Commitments on the negative side")->type_name("C");
  app.add_option("--excess", a.excess,
                 "What the positive values exceed the negative by (default 0)")
      ->type_name("N");
}

int balance(context& ctx, const args& a) {
  std::vector<ecc::commitment_type> pos, neg;
  // Errors number the commitments from 1 within each side, so a bad second negative is reported as
  // "--negative 2".
  for (size_t i = 0; i < a.positives.size(); ++i)
    pos.push_back(parse_commitment("--positive " + std::to_string(i + 1), a.positives[i]));
  for (size_t i = 0; i < a.negatives.size(); ++i)
    neg.push_back(parse_commitment("--negative " + std::to_string(i + 1), a.negatives[i]));
  // One side may be empty, but not both, since there would be nothing to compare.
  if (pos.empty() && neg.empty()) throw input_error("--positive", "give at least one commitment");
  const int64_t excess = parse_i64("--excess", a.excess);
  // The blinding factors have to cancel as well as the values. Commitments to 10 on the positive
  // side and 9 on the negative balance with an excess of 1 only if their blinding factors sum to
  // the same on both sides.
  const bool balanced = ecc::verify_sum(pos, neg, excess);
  ctx.emit(json{{"balanced", balanced}}, balanced ? "balanced\n" : "not balanced\n");
  return balanced ? status_ok : status_false;
}

// ---- proofs -----------------------------------------------------------------------------

void proof_sign_options(CLI::App& app, args& a) {
  add_commitment_option(app, a, "The commitment to the value");
  app.add_option("--value", a.value, "The committed value")->type_name("V")->required();
  app.add_option("--min", a.min, "The smallest value the range holds (default 0)")->type_name("M");
  app.add_option("--exp", a.exp,
                 "The range steps by 10^E (-1 to 18, default 0; -1: the exact value)")
      ->type_name("E");
  app.add_option("--bits", a.bits,
                 "At least B mantissa bits (0 to 64; default 0: what the value needs)")
      ->type_name("B");
  app.add_option("--out", a.out, "Write the proof to FILE in binary ('-': standard output)")
      ->type_name("FILE");
  app.add_flag("--force", a.force, "Overwrite the --out file if it exists");
  add_secret_file_option(app, a);
}

int proof_sign(context& ctx, const args& a) {
  ctx.sensitive(a.value);
  const ecc::commitment_type commitment = parse_commitment("--commitment", a.commitment);
  const uint64_t value = parse_u64("--value", a.value);
  const uint64_t min = parse_u64("--min", a.min);
  const int64_t exp = parse_i64("--exp", a.exp);
  // These bounds also make the later casts to `int8_t` and `uint8_t` lossless.
  if (exp < -1 || exp > 18) throw input_error("--exp", "must be from -1 to 18");
  const uint64_t bits = parse_u64("--bits", a.bits);
  if (bits > 64) throw input_error("--bits", "must be from 0 to 64");
  if (value < min) throw input_error("--value", "is below --min");
  secret_source& src = ctx.secrets(a.secret_file);
  // The order of lines is part of the input format: the blinding factor comes first, the nonce
  // second.
  secret_source::line b = src.next("blinding factor");
  check_blind(b);
  secret_source::line n = src.next("nonce");
  // Both members are built in place from temporaries, as `secret_digest` cannot be copied, and
  // each wipes itself on every way out of the function.
  const struct { secret_digest blind, nonce; } s{secret_digest(b.value), secret_digest(n.value)};
  bool matches = false;
  try {
    // Recomputing the commitment catches a wrong value or blinding factor before a proof is made
    // from it. A throw leaves `matches` false and is reported as the same mismatch.
    matches = ecc::blind(s.blind, value) == commitment;
  } catch (const std::exception&) {
  }
  if (!matches)
    throw input_error("--commitment",
                      "is not the commitment to --value under the blinding factor given");
  std::vector<char> p;
  try {
    // The commitment has been matched and the options range-checked by now, so a throw here is
    // reported as a range that does not fit in 64 bits.
    p = ecc::range_proof_sign(min, commitment, s.blind, s.nonce, int8_t(exp), uint8_t(bits), value);
  } catch (const std::exception&) {
    throw input_error("--bits", "the range would end above 2^64 - 1; lower --bits, --exp or --min");
  }
  if (!a.out.empty()) {
    write_output("--out", a.out, std::string_view(p.data(), p.size()), false, a.force);
    // With "-" the binary proof already occupies standard output, so nothing may follow it. For a
    // named file, JSON mode reports the path and length, while text mode gets an empty text.
    if (a.out != "-") ctx.emit(json{{"out", a.out}, {"length", p.size()}}, "");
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
  uint64_t min = 0, max = 0;
  if (!proof_holds(min, max, commitment, p)) {
    ctx.emit(json{{"valid", false}}, "invalid: the proof does not hold for this commitment\n");
    return status_false;
  }
  // The bounds go into JSON as strings because many readers hold numbers as doubles, which are
  // exact only up to 2^53, while these can reach 2^64 - 1.
  ctx.emit(json{{"valid", true}, {"min", std::to_string(min)}, {"max", std::to_string(max)}},
           "valid\nmin " + std::to_string(min) + "\nmax " + std::to_string(max) + "\n");
  return status_ok;
}

void proof_info_options(CLI::App& app, args& a) { add_proof_argument(app, a); }

int proof_info(context& ctx, const args& a) {
  const std::vector<char> p = read_proof(a.proof, false);
  // No commitment is involved, so the figures are what the proof's encoding states, not a result
  // that has been verified.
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
  const std::vector<char> p = read_proof(a.proof, context::secrets_on_stdin(a.secret_file));
  uint64_t min = 0, max = 0;
  // Verifying first means an invalid proof ends the command before any secret is read, and lets a
  // later rewind failure be put down to the nonce.
  if (!proof_holds(min, max, commitment, p)) {
    ctx.emit(json{{"valid", false}}, "invalid: the proof does not hold for this commitment\n");
    return status_false;
  }
  secret_source::line n = ctx.secrets(a.secret_file).next("nonce");
  struct {
    secret_digest nonce, blind;
  } s{secret_digest(n.value), {}};
  uint64_t value = 0;
  std::string message;
  try {
    (void)ecc::verify_range_proof_rewind(s.blind, value, message, s.nonce, min, max, commitment, p);
  } catch (const std::exception&) {
    // The error names the place the nonce was read from, not the nonce itself.
    throw input_error(n.where, "this nonce does not open the proof");
  }
  // The destructor wipes both hex strings even if `emit_secret` throws, and `t` outlives the views
  // passed to that call.
  struct texts {
    std::string blind, message;
    ~texts() {
      wipe(blind);
      wipe(message);
    }
  } t{hex(s.blind.data(), s.blind.data_size()), hex(message.data(), message.size())};
  // The raw message is wiped as soon as its hex copy is made.
  wipe(message);
  const std::string v = std::to_string(value), lo = std::to_string(min), hi = std::to_string(max);
  // The recovered message appears only in the JSON fields; the text form leaves it out.
  emit_secret(ctx,
              {{"value", v}, {"blind", t.blind}, {"min", lo}, {"max", hi}, {"message", t.message}},
              {"value ", v, "\nblind ", t.blind, "\nmin ", lo, "\nmax ", hi, "\n"}, "-", false);
  return status_ok;
}

}  // namespace vorn_cli
