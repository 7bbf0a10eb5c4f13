/*
 * Turns a table of commands into a CLI11 parser, parses one command line with it and runs the
 * command that was chosen. Before the parser sees anything, two passes over the words switch on
 * JSON errors, register words shaped like private keys, and refuse options that would carry a
 * secret or a passphrase. During the parse, callbacks record in a shared parse state how far it
 * got, so that an error can name the command and point at the right help. Parser errors are
 * reworded rather than passed on, because their text may quote what the user typed. The parser
 * holds references to the context, the arguments and the parse state, so all three must outlive
 * the parse.
 */
#include "app.hpp"

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include <vorn/version.hpp>

#include "io.hpp"
#include "messages.hpp"

namespace vorn_cli {

namespace {

// Every command, in the order of the help.
const command commands[] = {
    {"key new", "Make a random private key and print it and its public key", key_new_options,
     key_new,
     "Prints the private key (64 hex digits) on line 1 and the public key (base58) on line 2, "
     "so that the output is itself a key file for --secret-file. With --out the file is "
     "created with mode 600 and never replaced without --force; a file on standard output "
     "that others can read draws a warning. With --out and --json the key goes to the file "
     "and the JSON, without the private key, to standard output."},
    {"key public", "Print the public key of a private key", key_public_options, key_public,
     "Standard input (or --secret-file): the private key on line 1, as 64 hex digits. "
     "--format: text is the base58 key text; hex and hex65 the compressed (33-byte) and "
     "uncompressed (65-byte) point in hex; pem and der its SubjectPublicKeyInfo, as "
     "`openssl ec -pubout` writes it (der is binary)."},
    {"key seed", "Derive the private key (seed + offset) mod n", key_seed_options, key_seed,
     "Standard input (or --secret-file): the seed on line 1, as 64 hex digits. Prints the "
     "derived private key on line 1 and its public key on line 2."},
    {"key child", "Derive the public key of a K1 child key", key_child_options, key_child,
     "The child of parent P for offset o is P + SHA-256(P || o)·G, P in its 33-byte compressed "
     "form; the private side adds the same hash to the secret, so both sides print the same "
     "public key. Prints the child's public key; the child's private key is never printed. "
     "Without --public, standard input (or --secret-file) holds the parent's private key on "
     "line 1, as 64 hex digits. K1 only: R1 keys have no child derivation."},
    {"key export", "Write a key as PEM or DER, for openssl and other tools", key_export_options,
     key_export,
     "Standard input (or --secret-file): the private key on line 1, as 64 hex digits. Writes "
     "it in PKCS#8 (\"PRIVATE KEY\") or, with --type sec1, SEC1 (\"EC PRIVATE KEY\"); with "
     "--encrypt, in encrypted PKCS#8 (\"ENCRYPTED PRIVATE KEY\", AES-256-CBC), which `openssl "
     "pkey` opens with the same passphrase; with --public KEY, that public key in "
     "SubjectPublicKeyInfo (\"PUBLIC KEY\"). DER is binary. A private key file is created with "
     "mode 600 and never replaced without --force."},
    {"key import", "Read a key file (PEM, DER or text) and print it in vorn's text form",
     key_import_options, key_import,
     "FILE (default '-': standard input) holds a private key (PKCS#8, plain or encrypted, or "
     "SEC1, as openssl writes them, an \"EC PARAMETERS\" block before it included) or a public "
     "key (SubjectPublicKeyInfo), in PEM or DER; or vorn's text form, 64 hex digits on the "
     "first line and, as key new writes it, the public key on the second, which must then "
     "belong to it. The form is detected; --format makes any other form an error. A private "
     "key prints as a key file: 64 hex digits on line 1, the public key on line 2; a public "
     "key as its base58 text. The curve comes from the file: secp256k1 (k1) or prime256v1 "
     "(r1); the text form is on the curve of --curve."},
    {"sign", "Sign a 32-byte digest", sign_options, sign,
     "Standard input (or --secret-file): the private key on line 1, as 64 hex digits. Prints "
     "the compact signature in hex (65 bytes: header 27 + 4 + recovery id, then r and s), or "
     "with --der the DER encoding in hex, which openssl verifies. K1 signatures are "
     "deterministic and canonical, so their s is low. R1 signatures use a fresh nonce; the "
     "compact form has a low s, the DER form may have a high one unless --low-s is given."},
    {"recover", "Print the public key that made a compact signature", recover_options, recover,
     "Prints the signer's public key. K1 recovery refuses a signature that is not canonical, "
     "as the library does by default; R1 recovery refuses an s above half the group order. "
     "A signature of the compact form that recovers no key exits 1, as verify does."},
    {"verify", "Check a signature against a public key", verify_options, verify,
     "A DER signature (its first byte is 30) is checked by ECDSA verification on either curve, "
     "whatever its s; a compact one by recovering its signer and comparing with --public (K1 "
     "requires a canonical signature). --signature-file takes either in binary or in hex. "
     "Prints \"valid\" and exits 0, or \"invalid: why\" and exits 1."},
    {"shared", "Print the shared secret with a peer's public key", shared_options, shared,
     "Standard input (or --secret-file): the private key on line 1, as 64 hex digits. Prints "
     "SHA-512 of the X coordinate of the shared point (64 bytes in hex); both peers print the "
     "same value."},
    {"commit", "Commit to a value under a blinding factor", commit_options, commit,
     "Standard input (or --secret-file): the blinding factor on line 1, as 64 hex digits below "
     "the secp256k1 group order. Prints the commitment blind·G + value·H: 33 bytes in hex, "
     "starting 08 or 09."},
    {"blind-sum", "Sum blinding factors, the first K positive", blind_sum_options, blind_sum,
     "Standard input (or --secret-file): one blinding factor per line, 64 hex digits each, up "
     "to the end (on a terminal, up to an empty line). Prints the first K minus the rest, "
     "modulo the group order, as 64 hex digits: a secret."},
    {"balance", "Check that commitments balance", balance_options, balance,
     "Checks that the commitments after --positive minus those after --negative commit to "
     "--excess under a zero blinding factor; each option takes one or more commitments. "
     "Prints \"balanced\" and exits 0, or \"not balanced\" and exits 1. C is a commitment: 66 "
     "hex digits starting 08 or 09."},
    {"proof sign", "Prove that a committed value lies in a range", proof_sign_options, proof_sign,
     "Standard input (or --secret-file): the blinding factor of the commitment on line 1 and "
     "the nonce on line 2, 64 hex digits each. Whoever has the nonce can open the proof (proof "
     "rewind). The proof shows V in [min, min + (2^m - 1)·10^E]: m is --bits, or the bits V "
     "needs when more, and min is --min plus the digits of V - --min below 10^E. More bits "
     "hide more of the value's size. Prints the proof in hex, or writes it in binary to --out."},
    {"proof verify", "Check a range proof and print the range it proves", proof_verify_options,
     proof_verify,
     "Prints \"valid\" and the range (lines \"min N\" and \"max N\") and exits 0, or \"invalid: "
     "why\" and exits 1; a proof that does not parse is malformed input (exit 2). PROOF is the "
     "proof in hex, or the name of a file that holds it in binary or in hex, or '-' for "
     "standard input (write ./NAME for a file whose name is all hex digits)."},
    {"proof info", "Print what a range proof states about itself", proof_info_options, proof_info,
     "Prints the exponent, the mantissa bits, the range and the length in bytes, one \"name "
     "value\" per line; the proof's signatures are not checked, and no commitment is needed. "
     "PROOF is the proof in hex, or the name of a file that holds it in binary or in hex, or "
     "'-' for standard input."},
    {"proof rewind", "Open a range proof with its nonce", proof_rewind_options, proof_rewind,
     "Standard input (or --secret-file): the nonce the proof was signed with, on line 1. Checks "
     "the proof, then prints the value, the blinding factor (a secret) and the range, one "
     "\"name value\" per line; exits 1 when the proof does not hold or the nonce does not open "
     "it. PROOF is as for proof verify."},
    {"amount", "Compute with fixed-point reals: A OP B", amount_options, amount,
     "Operands are unsigned decimals with up to 18 fractional digits (\"19.99\", \".5\", "
     "\"3\"). Products and quotients are truncated to 18 fractional digits, never rounded. "
     "Prints the result in the library's text form: always a '.', no trailing zeros "
     "(\"59.97\", \"7.\", \"0.\"). A result below zero or above (2^128 - 1)·10^-18, and a "
     "division by zero, are errors."},
    {"name", "Convert between a chain name and its 64-bit value", name_options, name,
     "Names have up to 13 characters of . 1-5 a-z (the 13th only . 1-5 a-j); each of the "
     "first 12 takes 5 bits from the top, the 13th the low 4. A value prints its name without "
     "trailing dots."},
    {"hash", "Hash a file or standard input", hash_options, hash,
     "Prints the digest in hex. `vorn sign --file` signs the sha256 of a file."},
    {"base58 encode", "Print the base58 text of bytes", base58_encode_options, base58_encode,
     "Bitcoin's alphabet; each leading zero byte is written as 1. No checksum is added: key "
     "texts carry theirs inside the encoded bytes. At most 64 KiB of bytes: base58 takes time "
     "quadratic in the length, so a larger input is refused before any work."},
    {"base58 decode", "Print the bytes of base58 text", base58_decode_options, base58_decode,
     "Prints the decoded bytes in hex, or with --raw the bytes themselves. At most 88 KiB of "
     "text (what 64 KiB of bytes encode to); a longer text is refused before any work."},
};

// The first words of the two-word commands. Each such command needs its first word here, because
// build_app looks its parent up by that word and throws std::out_of_range when it is absent.
const command_group groups[] = {
    {"key", "Make, show, derive, export and import private and public keys"},
    {"proof", "Make, check, describe and open range proofs"},
    {"base58", "Encode bytes in base58 or decode base58 text"},
};

// The one rule for exit statuses, as the help, the man page and the README state it.
struct exit_row {
  // Filled from the status enum, which converts to int, so that the help prints the number a run
  // returns.
  int status;
  const char* meaning;
};
// Printed in this order by exit_status_text. A new status needs a row here to appear in the help.
const exit_row exit_rows[] = {
    {status_ok, "success: the command ran, or its check holds"},
    {status_false,
     "a check of well-formed input fails: a signature that does not verify or recovers no "
     "key, commitments that do not balance, a proof that does not hold, a nonce that does not "
     "open a proof"},
    {status_bad,
     "input that cannot be what it claims to be (a malformed key, signature, proof, number or "
     "file), bad usage, or a failed write"},
    {status_internal, "an internal error"},
};

// Laid out by hand and not passed through wrapped, which splits at spaces alone and would count a
// line break as part of a word, spoiling the columns.
const char* const top_footer = R"(Text forms:
  private key   64 hex digits (the secret, big-endian), K1 or R1
  public key    base58 of the 33-byte compressed point and 4 checksum bytes, no prefix;
                KEY, where a public key is taken: its text, or the name of a PEM or DER
                file that holds it ('-': standard input)
  digest, offset, blinding factor, nonce   64 hex digits
  signature     hex: compact (65 bytes) or DER
  commitment    66 hex digits starting 08 or 09
Secrets (private keys, seeds, blinding factors, nonces) are read from standard input, one
per line, or from --secret-file PATH; never from the command line. Each command's --help
says which lines it reads, in which order. On a terminal they are read without echo.
Passphrases of encrypted key files come from --passphrase-file PATH (its first line), from
the environment variable named by --passphrase-env NAME, or else are typed on the terminal
without echo; never from the command line.
A file named '-' is standard input or standard output. Files that hold a secret are
created with mode 600; an --out file is never replaced without --force, and with it is
written beside its target and renamed over it, so that a link is replaced, not followed.
At most 1 MiB is read from a file or standard input (64 KiB for base58), except what is
hashed (hash, --file).
--json (after any command word) prints one JSON object; an error is then one JSON object
on standard error: {"error": "...", "exit": N}. With --out FILE the result goes to the
file and the JSON, without secrets, to standard output.)";

// `text` wrapped to `width`, every line after the first indented by `indent`.
std::string wrapped(const std::string& text, size_t width = 90, const std::string& indent = "") {
  // Greedy filling: `out` collects the finished lines and `line` the one being filled. Once a line
  // has been broken, `line` starts with the indent, so the indent counts towards the width.
  std::string out, line;
  size_t pos = 0;
  while (pos < text.size()) {
    // The last word has no space after it, so it ends at the end of the text. Two spaces in a row
    // give an empty word, which keeps both of them in the middle of a line.
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    // The 1 is the space before the word. At width 90, a line of 84 characters still takes a word
    // of 5 (84 + 1 + 5 = 90), while one of 6 starts a new line. A word is never split, so one
    // longer than the width overflows on a line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = indent;
    }
    // No space goes before the first word of a line, whether the line is empty or holds just the
    // indent.
    line += (line.empty() || line == indent ? "" : " ") + word;
    // After the last word this steps past the end of the text, which ends the loop.
    pos = end + 1;
  }
  // The last line gets no newline, so callers add their own separators; an empty text gives an
  // empty result.
  return out + line;
}

// Builds the list that ends the top-level help. The two spaces, one digit and two spaces before a
// meaning make five columns, the same as the indent given to wrapped, so continuation lines align
// under the first. A status of two digits would break that alignment.
std::string exit_status_text() {
  std::string text = "Exit status:";
  for (const exit_row& r : exit_rows)
    text += "\n  " + std::to_string(r.status) + "  " + wrapped(r.meaning, 88, "     ");
  return text;
}

// Options under which users tend to pass a secret or a passphrase. They are refused before
// parsing, so that not even a parse error can repeat the value.
const std::set<std::string> secret_options = {
    "--secret",          "--secrets",      "--key",   "--private",    "--private-key",
    "--privkey",         "--priv",         "--seed",  "--blind",      "--blinding",
    "--blinding-factor", "--blind-factor", "--nonce", "--secret-key", "--sk"};
// Kept apart from secret_options because run answers these with different advice: a passphrase
// file or an environment variable instead of standard input. Names are compared whole, after
// anything from '=' on is cut off.
const std::set<std::string> passphrase_options_refused = {"--password", "--passphrase", "--pass",
                                                          "--passin",   "--passout",    "--pw"};

// A word of the command line that may be shown in an error: an option's name or a short
// word of letters, never a number or anything shaped like a secret, which may be a secret
// or the committed value. Empty when the word must not be shown.
std::string shown(const std::string& arg) {
  // Accepts letters, digits, '-' and '_', and also the empty string, so callers check for
  // emptiness themselves. The cast is needed because std::isalnum is undefined for negative char
  // values, which bytes outside ASCII can have.
  const auto plain = [](const std::string& s) {
    for (const char c : s)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
  };
  // A lone "-" is too short for this branch; it falls through and gives the empty string, since it
  // does not start with a letter.
  if (arg.size() >= 2 && arg[0] == '-') {
    // A value attached with '=' is dropped before any test: "--bits=12" is shown as "--bits".
    const std::string name = arg.substr(0, arg.find('='));
    const size_t start = name.find_first_not_of('-');
    // The dashes are removed for looks_private, which would otherwise miss a key typed with dashes
    // in front. A name made of dashes alone leaves this empty.
    const std::string bare = start == std::string::npos ? "" : name.substr(start);
    if (name.size() > 32 || !plain(name) || looks_private(bare)) return "";
    // A short option can have its value attached without '=', so just the dash and one letter are
    // kept: "-x12" becomes "-x".
    return arg[1] == '-' ? name : name.substr(0, 2);
  }
  // A plain word must start with a letter, have at most 20 characters and contain no digit. So
  // "recover" may be shown, while "base58" and "k1" are withheld, as a digit is enough to rule a
  // word out.
  if (!arg.empty() && arg.size() <= 20 && std::isalpha(static_cast<unsigned char>(arg[0])) &&
      plain(arg) && arg.find_first_of("0123456789") == std::string::npos)
    return arg;
  return "";
}

// The first word after "prefix" in a CLI11 message.
std::string word_after(const std::string& message, const std::string& prefix) {
  // A message without the prefix gives an empty string, which shown then leaves empty, so a change
  // in CLI11's wording loses detail but reveals nothing.
  const size_t at = message.find(prefix);
  if (at == std::string::npos) return "";
  const size_t begin = at + prefix.size();
  // The word ends at a space, a colon or the end of the message. When neither is found the count
  // is huge, and substr clips it to what is left.
  return message.substr(begin, message.find_first_of(" :", begin) - begin);
}

// CLI11's error, in our words: which input is at fault, and what to do.
std::pair<std::string, std::string> reworded(const CLI::ParseError& e, bool group,
                                             const std::string& help) {
  // The message itself is never returned, since it may quote a value. Just its first word is
  // taken, which is the option's name in messages that begin with one, and it still has to pass
  // shown.
  const std::string m = e.what();
  const std::string first = shown(m.substr(0, m.find_first_of(" :")));
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    // The same exception type reports a missing command and a missing option. The first has no
    // option to name, so its input stays empty.
    if (m.find("subcommand") != std::string::npos)
      return {"", "a command is required; see " + help};
    return {first, "is required; see " + help};
  }
  // Too many values and too few arrive as one exception type, so the text of the message tells
  // them apart.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    if (m.find("At Most") != std::string::npos) return {first, "given more than once"};
    return {first, "needs a value; see " + help};
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e))
    return {first, "cannot be given with " + shown(word_after(m, "excludes "))};
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    // When several words were unexpected, the first one is reported. The raw word still decides
    // whether it was an option, since shown may have blanked it.
    const std::string raw = word_after(m, "expected: ");
    const std::string word = shown(raw);
    const bool option = !raw.empty() && raw[0] == '-';
    // `group` holds until a command is reached, so a stray word after "vorn key" is an unknown
    // command, while one after "vorn sign" is an unexpected argument.
    std::string why = option ? "unknown option" : group ? "unknown command" : "unexpected argument";
    // An empty result means that shown withheld the word; the note explains to the user why the
    // error does not name it.
    if (word.empty()) why += " (not repeated: it may be a secret)";
    return {word, why + "; see " + help};
  }
  // Some of these messages start with ordinary words instead of the option. The first word is used
  // as the input only when it begins with '-'; otherwise the input is left empty.
  if (dynamic_cast<const CLI::ConversionError*>(&e) ||
      dynamic_cast<const CLI::ValidationError*>(&e))
    return {first.rfind("-", 0) == 0 ? first : "", "not a valid value; see " + help};
  // Any other parse error gets this general text, so that a message of unforeseen form is not
  // repeated.
  return {"", "bad usage; see " + help};
}

// The command a refused option came with: the run of known command words before it.
std::string command_before(int argc, char** argv, int option) {
  // Needed because refused options are caught before the parser runs, when no callback has
  // recorded a path yet. Unknown words are skipped, not treated as an end: for `proof --json sign
  // --nonce X` the path grows from "proof" to "proof sign".
  std::string path;
  for (int j = 1; j < option && j < argc; ++j) {
    const std::string w = argv[j];
    bool known = false;
    // A group name counts only as the first word; after that, a word must complete the full name
    // of a command in the table.
    for (const command_group& g : groups) known |= path.empty() && w == g.name;
    for (const command& c : commands)
      known |= std::string(c.name) == (path.empty() ? w : path + " " + w);
    if (known) path = path.empty() ? w : path + " " + w;
  }
  // Empty when no command word came before the option.
  return path;
}

}  // namespace

void build_app(CLI::App& app, context& ctx, args& a, parse_state& state) {
  app.footer(std::string(top_footer) + "\n\n" + exit_status_text());
  // Subcommands copy the formatter when they are added, so these words hold for every help;
  // each subcommand is put in the group "Commands".
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  // Renames the heading over positional arguments. Like the label above, it must be set before the
  // first add_subcommand.
  app.get_formatter()->label("Positionals", "Arguments");
  app.set_version_flag("-V,--version", std::string("vorn ") + vorn::version::text);
  // The flag is added again on each group and each command, all bound to the same variable, so
  // that the parser accepts it after any command word.
  app.add_flag("--json", ctx.json_output, "Print one JSON object instead of text");
  // Filled by the first loop and read by the second, so the groups must be added before the
  // commands. The pointers are owned by the parser.
  std::map<std::string, CLI::App*> group_apps;
  for (const command_group& g : groups) {
    CLI::App* sub = app.add_subcommand(g.name, g.summary);
    sub->group("Commands");
    sub->add_flag("--json", ctx.json_output, "Print one JSON object instead of text");
    // Runs as the parser enters the group, before the words that follow are read, so an error in
    // those already finds the path set. Capturing `g` by reference is sound because it refers to
    // an element of a static table, not to a loop copy.
    sub->preparse_callback([&state, &g](size_t) { state.path = g.name; });
    group_apps[g.name] = sub;
  }
  for (const command& c : commands) {
    const std::string full = c.name;
    const size_t space = full.find(' ');
    // A name without a space hangs from the root; "proof sign" hangs from the group "proof" under
    // the name "sign".
    CLI::App* parent = space == std::string::npos ? &app : group_apps.at(full.substr(0, space));
    CLI::App* sub =
        parent->add_subcommand(full.substr(space == std::string::npos ? 0 : space + 1), c.summary);
    sub->group("Commands");
    sub->add_flag("--json", ctx.json_output, "Print one JSON object instead of text");
    // Commands share the fields of `a`. The options keep references to them, so `a` must stay
    // alive and in place until the chosen command has run.
    c.add_options(*sub, a);
    sub->footer(wrapped(c.footer));
    // Replaces the group's path with the full name, for example "key" with "key new". Clearing
    // `group` changes how stray words are described, and `chosen` is what run calls in the end.
    sub->preparse_callback([&state, &c](size_t) {
      state.path = c.name;
      state.group = false;
      state.chosen = &c;
    });
  }
}

int run(int argc, char** argv, context& ctx) {
  // Before anything else: JSON errors, and words that look like secrets, never echoed.
  bool options_end = false;
  // This pass comes first so that every later failure, a refused option included, already has the
  // output mode and the withheld words in place.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (!options_end && word == "--") options_end = true;
    // The parser would set this flag too, but an error could stop it before it reached the word.
    // After "--" the same text is an ordinary argument and is ignored here.
    if (!options_end && word == "--json") ctx.json_output = true;
    const size_t equals = word.find('=');
    // For a word that is empty or all dashes the search finds nothing and returns npos; the clamp
    // to the word's size keeps substr from throwing.
    const size_t dashes = std::min(word.find_first_not_of('-'), word.size());
    // A key may stand alone, after dashes or after '='. For "--x=K" the pieces tested are "--x=K",
    // "x=K" and "K"; without '=' the third piece is the whole word again. Words after "--" are
    // tested as well.
    for (const std::string& piece :
         {word, word.substr(dashes), word.substr(equals == std::string::npos ? 0 : equals + 1)})
      if (looks_private(piece)) withhold_word(piece);
  }

  // A separate pass, so that all words have been registered before the first failure is reported.
  // It stops at "--", after which nothing is an option.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    // Cutting at '=' catches both "--key=VALUE" and "--key VALUE", and keeps the value out of the
    // error.
    const std::string name = word.substr(0, word.find('='));
    if (secret_options.count(name) || passphrase_options_refused.count(name)) {
      // Set by hand because the parse state does not exist yet, and the error should still name
      // its command.
      ctx.command = command_before(argc, argv, i);
      if (passphrase_options_refused.count(name))
        return ctx.fail(status_bad, shown(name),
                        "passphrases are not taken on the command line, where other users can "
                        "read them; give --passphrase-file PATH or --passphrase-env NAME");
      return ctx.fail(status_bad, shown(name),
                      "secrets are not taken on the command line, where other users can read "
                      "them; pass it on standard input or with --secret-file PATH");
    }
  }

  CLI::App app{"vorn: keys, signatures, commitments, range proofs and amounts", "vorn"};
  // Declared in the same scope as the parser, since its callbacks and options refer to `state` and
  // `a`.
  parse_state state;
  args a;
  build_app(app, ctx, a, state);
  try {
    // CLI11 reports --help and --version by throwing Success, which derives from ParseError. Its
    // handler must therefore come first, or a request for help would be reported as bad usage.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version: their text goes through the checked writer.
    std::ostringstream out, err;
    // Renders the help or version text into the string stream instead of straight to std::cout,
    // and gives the exit status to return.
    const int exit = app.exit(e, out, err);
    write_stdout(out.str());
    return exit;
  } catch (const CLI::ParseError& e) {
    // The path reaches as far as the parse did: empty at the top, a group, or a full command. The
    // help that the error points to follows it, such as "vorn key --help" for a mistake right
    // after "key".
    ctx.command = state.path;
    const auto [input, why] =
        reworded(e, state.group, "vorn " + (state.path.empty() ? "" : state.path + " ") + "--help");
    return ctx.fail(status_bad, input, why);
  }
  ctx.command = state.path;
  // The parser is not told to require a command, so a bare "vorn" or "vorn key" parses without
  // error and is refused here, with a pointer to the help of the level that was reached.
  if (!state.chosen)
    return ctx.fail(status_bad, "",
                    "a command is required; see vorn " +
                        (state.path.empty() ? "" : state.path + " ") + "--help");
  // An --out file that is there already is refused before any secret is read.
  check_output("--out", a.out, a.force);
  // Outside the try block, so exceptions thrown by the command, input_error among them, pass
  // through to the caller of run.
  return state.chosen->run(ctx, a);
}

}  // namespace vorn_cli
