// Keys, signatures and shared secrets on both curves, each command written once over the
// curve's key types: key new, public, seed, child, export, import; sign, recover, verify,
// shared.
#include <unistd.h>

#include <cstring>

#include "commands.hpp"
#include "curves.hpp"
#include "io.hpp"
#include "key_file_io.hpp"
#include "messages.hpp"
#include "readers.hpp"
#include "signatures.hpp"

namespace vorn_cli {

namespace {

// Each list serves twice: an options function hands it to the parser, and the command checks the
// same list again before it acts. A form added here also needs a branch in its command;
// key_public, for one, would emit an empty value for a form that none of its branches fills in.
constexpr const char* key_public_formats[] = {"text", "hex", "hex65", "pem", "der"};
constexpr const char* file_encodings[] = {"pem", "der"};
constexpr const char* import_formats[] = {"pem", "der", "text"};
constexpr const char* private_formats[] = {"pkcs8", "sec1"};

// ---- digests and signatures as given ------------------------------------------------------

// Where a command's digest comes from: given in hex, or the SHA-256 of a file.
void add_digest_options(CLI::App& app, args& a) {
  // The option pointers are kept to make the two exclude each other, so parsing sets at most one
  // of a.digest and a.digest_file. Neither is required here; digest_of reports the case where both
  // are missing.
  auto* d = app.add_option("--digest", a.digest, "The 32-byte digest, as 64 hex digits")
                ->type_name("HEX");
  auto* f = takes_file(app.add_option("--file", a.digest_file,
                                      "Use the SHA-256 of the file's bytes ('-': standard input)"))
                ->type_name("PATH");
  d->excludes(f);
}

// `stdin_taken` names what standard input already carries, as "the private key; put the key
// in --secret-file", or is null when it is free for --file -.
vorn::sha256 digest_of(const args& a, const char* stdin_taken) {
  // An empty string counts as an option that was not given.
  if (!a.digest.empty()) return parse_digest("--digest", a.digest);
  if (a.digest_file.empty()) throw input_error("--digest", "give --digest HEX or --file PATH");
  // Standard input can be read for one purpose only. With the private key on it and --file -, the
  // message reads "standard input carries the private key; put the key in --secret-file to hash
  // standard input", so callers must word stdin_taken to fit between those two parts.
  if (a.digest_file == "-" && stdin_taken)
    throw input_error(
        "--file", std::string("standard input carries ") + stdin_taken + " to hash standard input");
  return sha256_of_file("--file", a.digest_file);
}

// The caller supplies the help text because the commands differ in what they take: recover needs
// the compact form, while verify accepts compact or DER.
void add_signature_options(CLI::App& app, args& a, const char* what) {
  auto* s = app.add_option("--signature", a.signature, what)->type_name("HEX");
  auto* f = takes_file(app.add_option("--signature-file", a.signature_file,
                                      "Read the signature from PATH: DER or compact (65 bytes), "
                                      "in binary or hex ('-': standard input)"))
                ->type_name("PATH");
  s->excludes(f);
}

// The signature of --signature or --signature-file, and the option it came from.
std::pair<signature_bytes, std::string> signature_of(const args& a) {
  // The option name travels with the bytes so that later errors, such as a failed parse_compact,
  // name the option the user really gave. The last argument is true for a file, which may hold
  // binary or hex, and false for --signature, which is hex text.
  if (!a.signature_file.empty())
    return {read_signature("--signature-file",
                           read_file("--signature-file", a.signature_file, max_input), true),
            "--signature-file"};
  if (a.signature.empty())
    throw input_error("--signature", "give --signature HEX or --signature-file PATH");
  return {read_signature("--signature", a.signature, false), "--signature"};
}

// Why a compact signature recovers no key, in the user's words.
std::string recovery_failure(const std::exception& e) {
  // The reason is picked by searching the library's wording. If that wording changes, or
  // library_message withholds the text, neither search matches and the general sentence at the end
  // is returned, so the result stays true but less precise.
  const std::string m = library_message(e);
  if (m.find("is_canonical") != std::string::npos)
    return "the signature is not canonical (r and s must lie in [2^247, 2^255))";
  if (m.find("high s-value") != std::string::npos) return "s is above half the group order";
  return "no public key recovers from this signature and digest";
}

// The DER signature of a digest. K1 signs compactly and canonically (s is low); its r and s
// are re-encoded. R1's DER signature may have a high s unless `low` asks for n - s.
std::string der_sign(const k1_curve::private_key& k, const vorn::sha256& digest, bool) {
  // A compact signature is 65 bytes: byte 0 carries the recovery id, bytes 1 to 32 are r and bytes
  // 33 to 64 are s. The unnamed bool keeps the signature equal to the R1 overload's, so that sign
  // can call either one; low s needs no work here.
  const auto c = k.sign_compact(digest);
  return der_signature(c.data + 1, c.data + 33);
}
// The library already returns DER for R1, so the work here is to cut the encoding out of its
// fixed-size container and, on request, to bring s into the lower half of the group order.
std::string der_sign(const r1_curve::private_key& k, const vorn::sha256& digest, bool low) {
  const vorn::crypto::r1::der_signature sig = k.sign(digest);
  // The container is zero-padded after the encoding; its header says how long it is.
  size_t length = sig.size();
  // 0x30 opens a DER sequence, and a length byte below 0x80 is the length itself. A header of 30
  // 45 gives 2 + 69 = 71 bytes, and the rest is padding. The minimum keeps the length within the
  // container; with any other header the whole container is kept.
  if (static_cast<unsigned char>(sig[0]) == 0x30 && static_cast<unsigned char>(sig[1]) < 0x80)
    length = std::min<size_t>(sig.size(), 2 + static_cast<unsigned char>(sig[1]));
  const std::string der(sig.data, length);
  return low ? low_s(der, vorn::curves::p256::order_bytes.data()) : der;
}

// K1 DER signatures are checked through verify_der with the OpenSSL group name and the key's
// 65-byte point. The parameters match the R1 overload's, so verify calls both in the same way.
bool der_verify(k1_curve::public_key& key, const vorn::sha256& digest, const std::string& der) {
  return verify_der(vorn::crypto::key_files::openssl_group_name(curve_id::k1),
                    point_of<k1_curve>(key), digest, der);
}
// R1 keys verify DER themselves but take the library's fixed-size container, so the bytes are
// copied into one.
bool der_verify(r1_curve::public_key& key, const vorn::sha256& digest, const std::string& der) {
  vorn::crypto::r1::der_signature sig;
  // This test must come before the memcpy, which would otherwise write past the container. An
  // encoding that is too long counts as a signature that does not match, not as an input error.
  if (der.size() > sig.size()) return false;
  std::memcpy(sig.data, der.data(), der.size());
  return key.verify(digest, sig);
}

// ---- private keys as the tool prints them -------------------------------------------------

template <typename C>
typename C::private_key read_private(context& ctx, const args& a) {
  // The line keeps its origin in s.where, so that an error from private_key_of points to where the
  // key was read and not to its content.
  const secret_source::line s = ctx.secrets(a.secret_file).next("private key");
  return private_key_of<C>(s.value, s.where);
}

// Prints a private key as a key file: the secret on line 1, the public key on line 2.
template <typename C>
int emit_key_file(context& ctx, const args& a, const typename C::private_key& k) {
  // The public key is derived from the private key each time, so the two lines always belong
  // together. import_text relies on this order when it reads such a file back.
  const std::string pub = k.get_public_key().to_base58();
  // The hex text lives in a named buffer because text_of is used on it twice in the call below,
  // once for the JSON field and once for the plain output.
  const vorn::secret_buffer secret = secret_hex(secret_of(k));
  ctx.emit_result({{"curve", C::name}, {"private", text_of(secret), true}, {"public", pub}},
                  {text_of(secret), "\n", pub, "\n"}, a.out, a.force, true);
  return status_ok;
}

// Shared by the commands that end in emit_key_file. key_export has its own wording, since it can
// also write a public key.
const char* const private_key_out =
    "Write the key file to FILE (mode 600) instead of standard output";

}  // namespace

// ---- key new ----------------------------------------------------------------------------

void key_new_options(CLI::App& app, args& a) {
  add_curve_option(app, a);
  add_out_option(app, a, private_key_out);
}

int key_new(context& ctx, const args& a) {
  // on_curve turns the curve chosen at run time into a type: it calls the lambda with a curve
  // object whose type becomes C. The parameter has no name because only its type is used. The
  // other commands follow the same pattern.
  return on_curve(
      a.curve, [&]<typename C>(C) { return emit_key_file<C>(ctx, a, C::private_key::generate()); });
}

// ---- key public -------------------------------------------------------------------------

void key_public_options(CLI::App& app, args& a) {
  add_curve_option(app, a);
  takes_one_of(app.add_option("--format", a.key_format,
                              "text (base58, the default), hex (33 bytes), hex65 (65 bytes), pem "
                              "or der (SubjectPublicKeyInfo)"),
               key_public_formats)
      ->type_name("FORM");
  add_secret_file_option(app, a);
  add_out_option(app, a, "Write to FILE instead of standard output");
}

int key_public(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // The default is filled in and the form checked before read_private runs, so a wrong --format
    // is reported without reading or asking for a key.
    const std::string format = a.key_format.empty() ? "text" : a.key_format;
    if (!is_one_of(format, key_public_formats))
      throw input_error("--format", "must be " + listed(key_public_formats));
    // Only the public half is kept; the private key is a temporary that ends with this statement.
    const typename C::public_key pub = read_private<C>(ctx, a).get_public_key();
    std::string value;
    // At most one of these branches applies. For pem and der the value stays empty here and is set
    // below, together with the file's bytes.
    if (format == "text") value = pub.to_base58();
    if (format == "hex") value = hex(pub.serialize());
    if (format == "hex65") value = hex(point_of<C>(pub));
    // The text forms are written with a newline. For pem and der this is an empty placeholder,
    // because a newline after DER would add a byte to the encoding.
    std::string file = value.empty() ? std::string() : value + "\n";
    if (format == "pem" || format == "der") {
      file = public_key_file(C::id, point_of<C>(pub), format == "pem");
      // DER is binary and cannot stand in a JSON string, so the JSON field holds it as hex while
      // the file itself gets the raw bytes. PEM is text and is the same in both.
      value = format == "der" ? hex(file.data(), file.size()) : file;
    }
    ctx.emit_result({{"curve", C::name}, {"format", format}, {"public", value}}, {file}, a.out,
                    a.force);
    // The cast gives the lambda the return type int, as the commands return; the same holds for
    // the other casts of a status in this file.
    return int(status_ok);
  });
}

// ---- key seed ---------------------------------------------------------------------------

void key_seed_options(CLI::App& app, args& a) {
  app.add_option("--offset", a.offset, "The offset, as 64 hex digits")
      ->type_name("HEX")
      ->required();
  add_curve_option(app, a);
  add_secret_file_option(app, a);
  add_out_option(app, a, private_key_out);
}

int key_seed(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // The offset is parsed before the seed is read, so a mistyped offset fails first.
    const vorn::sha256 offset = parse_digest("--offset", a.offset);
    const secret_source::line seed = ctx.secrets(a.secret_file).next("seed");
    // Such a sum is the empty K1 key, and no R1 key at all.
    if (sums_to_multiple_of_order<C>(seed.value, offset))
      throw input_error("--offset", "the seed and the offset sum to a multiple of the order");
    // By now the sum is known not to be a multiple of the group order n. A seed of 5 with an
    // offset of n - 5, for instance, has already been refused above. lend passes the seed to the
    // generator as a vorn::sha256 for the length of the call.
    const typename C::private_key k =
        lend([&](const vorn::sha256& s) { return C::private_key::generate_from_seed(s, offset); },
             seed.value);
    return emit_key_file<C>(ctx, a, k);
  });
}

// ---- key child --------------------------------------------------------------------------

void key_child_options(CLI::App& app, args& a) {
  app.add_option("--offset", a.offset, "The child's offset, as 64 hex digits")
      ->type_name("HEX")
      ->required();
  takes_file(app.add_option("--public", a.public_key,
                            "Derive from this public key (a text, or a PEM or DER file) instead "
                            "of a private key"))
      ->type_name("KEY");
  add_curve_option(app, a);
  add_secret_file_option(app, a);
}

int key_child(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // The test has to be "if constexpr": the other branch uses the K1 key types and their child(),
    // and it must not be compiled for R1, which has no such derivation.
    if constexpr (std::is_same_v<C, r1_curve>) {
      throw input_error("--curve",
                        "R1 keys have no child derivation; child keys are K1 (--curve k1) only");
      // Not reached after the throw. It gives the R1 instance of the lambda the return type int;
      // without it the type would be void and would not match the K1 instance.
      return int(status_bad);
    } else {
      const vorn::sha256 offset = parse_digest("--offset", a.offset);
      std::string parent, child;
      // With --public no private key is read at all. Both branches end with the same two public
      // texts, so the output is the parent's and the child's public key even when the parent was
      // given as a private key.
      if (!a.public_key.empty()) {
        const vorn::ecc::public_key p = parse_public<C>("--public", a.public_key);
        parent = p.to_base58();
        child = p.child(offset).to_base58();
      } else {
        const vorn::ecc::private_key k = read_private<C>(ctx, a);
        parent = k.get_public_key().to_base58();
        child = k.child(offset).get_public_key().to_base58();
      }
      ctx.emit(json{{"curve", C::name}, {"parent", parent}, {"public", child}}, child + "\n");
      return int(status_ok);
    }
  });
}

// ---- key export -------------------------------------------------------------------------

void key_export_options(CLI::App& app, args& a) {
  takes_one_of(app.add_option("--format", a.key_format, "pem or der"), file_encodings)
      ->type_name("FORM")
      ->required();
  takes_one_of(app.add_option("--type", a.private_format,
                              "pkcs8 (PRIVATE KEY, the default) or sec1 (EC PRIVATE KEY)"),
               private_formats)
      ->type_name("TYPE");
  takes_file(app.add_option("--public", a.public_key,
                            "Export this public key (a text, or a PEM or DER file) as "
                            "SubjectPublicKeyInfo instead of a private key"))
      ->type_name("KEY");
  app.add_flag("--encrypt", a.encrypt,
               "Encrypt the private key with a passphrase (PKCS#8, AES-256-CBC)");
  add_passphrase_options(app, a);
  add_curve_option(app, a);
  add_secret_file_option(app, a);
  add_out_option(app, a, "Write to FILE (mode 600 for a private key) instead of standard output");
}

int key_export(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // All option checks come before the key and the passphrase are read, so that a wrong
    // combination costs the user no typing of secrets.
    if (!is_one_of(a.key_format, file_encodings))
      throw input_error("--format", "must be " + listed(file_encodings));
    const bool pem = a.key_format == "pem";
    if (!a.private_format.empty() && !is_one_of(a.private_format, private_formats))
      throw input_error("--type", "must be " + listed(private_formats));
    // A public key has one encoding here, SubjectPublicKeyInfo, so --type and --encrypt are
    // refused rather than ignored; a user who asked for encryption must not believe that it
    // happened.
    if (!a.public_key.empty()) {
      if (!a.private_format.empty())
        throw input_error("--type", "applies to private keys, not --public");
      if (a.encrypt) throw input_error("--encrypt", "applies to private keys, not --public");
      const typename C::public_key pub = parse_public<C>("--public", a.public_key);
      const std::string file = public_key_file(C::id, point_of<C>(pub), pem);
      const std::string value = pem ? file : hex(file.data(), file.size());
      ctx.emit_result({{"curve", C::name}, {"format", a.key_format}, {"public", value}}, {file},
                      a.out, a.force);
      return int(status_ok);
    }
    // An empty --type is not "sec1" and therefore means PKCS#8.
    const bool sec1 = a.private_format == "sec1";
    if (a.encrypt && sec1)
      throw input_error("--type", "sec1 is not written encrypted; give --type pkcs8");
    const secret_source::line s = ctx.secrets(a.secret_file).next("private key");
    // The key object is built although the file is made from s.value: private_key_of checks the
    // secret for this curve, and the public point that goes into the file comes from k.
    const typename C::private_key k = private_key_of<C>(s.value, s.where);
    // The passphrase is asked for after the key has been read and accepted. The buffer is a named
    // variable because private_key_file gets its address; without --encrypt it stays empty and a
    // null pointer is passed instead.
    const vorn::secret_buffer passphrase =
        a.encrypt ? passphrase_to_write(a.passphrase) : vorn::secret_buffer();
    const vorn::secret_buffer file =
        private_key_file(C::id, s.value, point_of<C>(k.get_public_key()), pem, sec1,
                         a.encrypt ? &passphrase : nullptr);
    // Only DER needs a hex copy for the JSON field. For PEM this stays empty, so no second copy of
    // the secret is made.
    const vorn::secret_buffer der_hex =
        pem ? vorn::secret_buffer() : secret_hex(file.data(), file.size());
    ctx.emit_result({{"curve", C::name},
                     {"format", a.key_format},
                     {"private", text_of(pem ? file : der_hex), true}},
                    {text_of(file)}, a.out, a.force, true);
    return int(status_ok);
  });
}

// ---- key import -------------------------------------------------------------------------

void key_import_options(CLI::App& app, args& a) {
  // The positional FILE and the hidden --secret-file both fill a.key_file, so key_import need not
  // know which one was used.
  takes_file(app.add_option("FILE", a.key_file,
                            "The key file: PEM, DER or vorn's text form (default '-': standard "
                            "input)"));
  // The option of earlier versions, kept for their scripts; FILE says it better.
  app.add_option("--secret-file", a.key_file, "Read the key file from PATH")
      ->type_name("PATH")
      ->group("");
  takes_one_of(app.add_option("--format", a.key_format,
                              "Refuse a file that is not in this form: pem, der or text"),
               import_formats)
      ->type_name("FORM");
  // The curve matters for the text form only, which does not name one. A PEM or DER file states
  // its own curve, and key_import follows that.
  takes_one_of(app.add_option("--curve", a.curve, "For the text form: k1 (the default) or r1"),
               curve_names)
      ->type_name("CURVE");
  add_passphrase_options(app, a);
  add_out_option(app, a, private_key_out);
}

namespace {

// The first non-blank lines of a text, trimmed; at most `n`.
std::vector<std::string_view> first_lines(std::string_view text, size_t n) {
  // The results are views into `text`, so its storage must outlive them. Blank lines are skipped
  // and do not count towards `n`: "\n ab \n\ncd" with n = 2 gives "ab" and "cd".
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < n) {
    // Without a newline, find returns npos and the minimum turns it into the end of the text. The
    // minimum in remove_prefix then keeps end + 1 from passing the end on a last line that has no
    // newline.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::string_view t = trimmed(line);
    if (!t.empty()) lines.push_back(t);
  }
  return lines;
}

// vorn's text form: the secret on the first line, and, as `key new` writes it, its public
// key on the second, which must then belong to it on the curve of --curve.
template <typename C>
int import_text(context& ctx, const args& a, const std::string& source, const secret32& secret,
                std::string_view public_line) {
  const typename C::private_key k = private_key_of<C>(secret, source + " line 1");
  // A missing second line is accepted, since the secret alone defines the key. When there is one
  // it must match exactly, which catches a damaged file or a wrong --curve before anything is
  // written.
  if (!public_line.empty() && k.get_public_key().to_base58() != public_line) {
    using O = other_curve<C>;
    // The import fails either way; this only picks the clearer message. The range test stands
    // first because a secret that is valid on C may be out of range on the other curve, and the &&
    // then skips building that key.
    const bool other =
        !out_of_range<O>(secret) &&
        private_key_of<O>(secret, source).get_public_key().to_base58() == public_line;
    throw input_error(source + " line 2",
                      other ? std::string("the public key is that of ") + O::key_phrase
                            : std::string("not the public key of the private key on line 1"));
  }
  return emit_key_file<C>(ctx, a, k);
}

// Writes what a decoded PEM or DER file holds in vorn's text form: the usual two lines for a
// private key, or one line with the public key. The public case carries no private flags, since
// nothing in it is secret.
template <typename C>
int import_file(context& ctx, const args& a, const std::string& source, const key_file& k) {
  if (k.has_private) {
    const typename C::private_key key = private_key_of<C>(k.secret, source);
    return emit_key_file<C>(ctx, a, key);
  }
  const std::string text =
      public_from_bytes<C>(source,
                           std::string_view(reinterpret_cast<const char*>(k.point.data), 65))
          .to_base58();
  ctx.emit_result({{"curve", C::name}, {"public", text}}, {text, "\n"}, a.out, a.force);
  return int(status_ok);
}

}  // namespace

// The content decides the path, not --format. If the first non-blank line decodes as a hex secret,
// the file is in the text form; anything else goes to read_key_file as PEM or DER. --format can
// only refuse what was found, never reinterpret it.
int key_import(context& ctx, const args& a) {
  if (!a.key_format.empty() && !is_one_of(a.key_format, import_formats))
    throw input_error("--format", "must be " + listed(import_formats));
  const bool from_stdin = a.key_file == "-";
  const std::string source = from_stdin ? "standard input" : a.key_file;
  // Even a public key file is read into a secret buffer, because its content is not known until it
  // has been read. Its size, max_input, is also the limit given to the hidden read.
  vorn::secret_buffer bytes(max_input);
  if (from_stdin && isatty(STDIN_FILENO) == 1) {
    // On a terminal only the text form can be typed, and it is typed without echo.
    read_hidden_line(STDIN_FILENO, STDERR_FILENO, "private key (64 hex digits)", bytes, max_input);
  } else {
    read_secret_file("FILE", a.key_file, source, bytes);
  }
  // These views point into `bytes`, which therefore has to stay unchanged until import_text has
  // compared the second line.
  const std::vector<std::string_view> lines = first_lines(text_of(bytes), 2);
  secret32 secret;
  if (!lines.empty() && decode_secret_hex(lines[0], secret)) {
    if (!a.key_format.empty() && a.key_format != "text")
      throw input_error(source, "holds a key in vorn's text form, not " + a.key_format);
    return on_curve(a.curve, [&]<typename C>(C) {
      return import_text<C>(ctx, a, source, secret, lines.size() > 1 ? lines[1] : "");
    });
  }
  if (a.key_format == "text")
    throw input_error(source, "the private key is not 64 hex digits on its first line");
  const key_file k = read_key_file(
      source, std::span<const unsigned char>(bytes.data(), bytes.size()), a.passphrase);
  const bool pem = k.read_as == vorn::crypto::key_files::encoding::pem;
  // Both sides are true for PEM. With --format der and a PEM file the left side is false and `pem`
  // is true, so they differ and the file is refused.
  if (!a.key_format.empty() && (a.key_format == "pem") != pem)
    throw input_error(source,
                      std::string("holds ") + (pem ? "PEM" : "DER") + ", not " + a.key_format);
  return on_curve(k.which, [&]<typename C>(C) { return import_file<C>(ctx, a, source, k); });
}

// ---- sign, recover, verify, shared ------------------------------------------------------

void sign_options(CLI::App& app, args& a) {
  add_digest_options(app, a);
  app.add_flag("--der", a.der, "Print the DER signature instead of the compact one");
  app.add_flag("--low-s", a.low_s, "With --der on R1: give s as n - s when s is above n / 2");
  add_curve_option(app, a);
  add_secret_file_option(app, a);
}

int sign(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // Compact signatures have no low-s choice here, so the flag is refused without --der. On K1
    // with --der it is accepted and changes nothing, as those signatures already have a low s.
    if (a.low_s && !a.der) throw input_error("--low-s", "applies to --der signatures");
    // The digest is settled before the key is read, so a clash over standard input or an
    // unreadable file shows up before a secret is asked for.
    const vorn::sha256 digest = digest_of(a, context::secrets_on_stdin(a.secret_file)
                                                 ? "the private key; put the key in --secret-file"
                                                 : nullptr);
    const typename C::private_key k = read_private<C>(ctx, a);
    std::string sig;
    if (a.der) {
      const std::string der = der_sign(k, digest, a.low_s);
      sig = hex(der.data(), der.size());
    } else {
      sig = hex(k.sign_compact(digest));
    }
    ctx.emit(json{{"curve", C::name},
                  {"digest", digest.str()},
                  {"form", a.der ? "der" : "compact"},
                  {"signature", sig}},
             sig + "\n");
    return int(status_ok);
  });
}

void recover_options(CLI::App& app, args& a) {
  add_digest_options(app, a);
  add_signature_options(app, a, "The compact signature, as 130 hex digits");
  add_curve_option(app, a);
}

int recover(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // `input` is the name of the option that gave the signature, and each error about the
    // signature below is reported under it.
    const auto [sig, input] = signature_of(a);
    if (sig.der)
      throw input_error(input, "a DER signature names no recovery id; give the compact form");
    const vorn::ecc::compact_signature compact = parse_compact(input, sig.bytes);
    const vorn::sha256 digest =
        digest_of(a, a.signature_file == "-" ? "the signature; put it in a file" : nullptr);
    std::string pub;
    // The try block covers the recovery alone. Malformed input has already thrown input_error from
    // parse_compact or digest_of, and so does not turn into a failed check.
    try {
      pub = typename C::public_key(compact, digest).to_base58();
    } catch (const std::exception& e) {
      // A well-formed signature that recovers no key fails a check: exit 1, as verify.
      throw check_failed(input, recovery_failure(e));
    }
    ctx.emit(json{{"curve", C::name}, {"public", pub}}, pub + "\n");
    return int(status_ok);
  });
}

void verify_options(CLI::App& app, args& a) {
  takes_file(app.add_option("--public", a.public_key,
                            "The signer's public key: a text, or a PEM or DER file"))
      ->type_name("KEY")
      ->required();
  add_digest_options(app, a);
  add_signature_options(app, a, "The signature in hex: compact (65 bytes) or DER (first byte 30)");
  add_curve_option(app, a);
}

int verify(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // Signature, key and digest file may each name standard input, but only one can have it. This
    // line settles signature against key; digest_of then checks the file against whichever of the
    // two is left.
    if (a.signature_file == "-" && a.public_key == "-")
      throw input_error("--public", "standard input carries the signature; put the key in a file");
    const auto [sig, input] = signature_of(a);
    const vorn::sha256 digest =
        digest_of(a, a.signature_file == "-" ? "the signature; put it in a file"
                     : a.public_key == "-"   ? "the public key; put it in a file"
                                             : nullptr);
    typename C::public_key key = parse_public<C>("--public", a.public_key);
    // From here on a mismatch is a result, not an error: it sets `reason` and is printed as
    // invalid. Malformed signatures still throw, so scripts can tell a bad signature from bad
    // input.
    bool valid = false;
    std::string reason;
    if (sig.der) {
      // The encoding is checked first so that bytes that are not DER are reported as bad input
      // instead of as a signature that does not match.
      if (!is_strict_der(sig.bytes))
        throw input_error(input, "not a DER signature (two integers r and s)");
      valid = der_verify(key, digest, sig.bytes);
      if (!valid) reason = "the signature does not match this key and digest";
    } else {
      const vorn::ecc::compact_signature compact = parse_compact(input, sig.bytes);
      try {
        // A compact signature is verified by recovering its public key from the digest and
        // comparing that with the given key. A signature made by another key usually recovers some
        // key, only not this one.
        valid = C::same(typename C::public_key(compact, digest), key);
        if (!valid) reason = "the signature recovers another key";
      } catch (const std::exception& e) {
        // recover ends with check_failed in this case; here the failure becomes the reason of an
        // invalid result, and `valid` keeps its initial false.
        reason = recovery_failure(e);
      }
    }
    json j{{"curve", C::name}, {"valid", valid}};
    if (!valid) j["reason"] = reason;
    ctx.emit(j, valid ? "valid\n" : "invalid: " + reason + "\n");
    // The exit status repeats the verdict, so a script need not parse the output.
    return int(valid ? status_ok : status_false);
  });
}

void shared_options(CLI::App& app, args& a) {
  takes_file(app.add_option("--public", a.public_key,
                            "The peer's public key: a text, or a PEM or DER file"))
      ->type_name("KEY")
      ->required();
  add_curve_option(app, a);
  add_secret_file_option(app, a);
}

int shared(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    // Checked before parse_public, which would otherwise use up the standard input that the
    // private key is to come from.
    if (a.public_key == "-" && context::secrets_on_stdin(a.secret_file))
      throw input_error("--public",
                        "standard input carries the private key; put the key in --secret-file");
    const typename C::public_key peer = parse_public<C>("--public", a.public_key);
    const vorn::secret<64> s = keep(read_private<C>(ctx, a).get_shared_secret(peer));
    const vorn::secret_buffer text = secret_hex(s);
    // The empty path and the false stand where other commands pass a.out and a.force: this command
    // registers no output options, so the secret goes to standard output.
    ctx.emit_result({{"curve", C::name}, {"shared_secret", text_of(text), true}},
                    {text_of(text), "\n"}, "", false, true);
    return int(status_ok);
  });
}

}  // namespace vorn_cli
