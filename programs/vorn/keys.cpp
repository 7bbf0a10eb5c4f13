// Keys, signatures and shared secrets on both curves, each command written once over the
// curve's key types: key new, public, seed, child, export, import; sign, recover, verify,
// shared.
#include <cstring>

#include "commands.hpp"
#include "key_files.hpp"

namespace vorn_cli {

namespace {

// Where a command's digest comes from: given in hex, or the SHA-256 of a file.
void add_digest_options(CLI::App& app, args& a) {
  auto* d = app.add_option("--digest", a.digest, "The 32-byte digest, as 64 hex digits")
                ->type_name("HEX");
  auto* f =
      app.add_option("--file", a.file, "Use the SHA-256 of the file's bytes ('-': standard input)")
          ->type_name("PATH");
  d->excludes(f);
}

vorn::sha256 digest_of(const args& a, bool stdin_taken) {
  if (!a.digest.empty()) return parse_digest("--digest", a.digest);
  if (a.file.empty()) throw input_error("--digest", "give --digest HEX or --file PATH");
  if (a.file == "-" && stdin_taken)
    throw input_error("--file",
                      "standard input carries the private key; put the key in "
                      "--secret-file to hash standard input");
  return sha256_of_file("--file", a.file);
}

template <typename C>
std::string point65(const typename C::public_key& k) {
  const auto p = k.serialize_ecc_point();
  return std::string(p.data, sizeof p.data);
}

template <typename C>
std::string point33(const typename C::public_key& k) {
  const auto p = k.serialize();
  return std::string(p.data, sizeof p.data);
}

// A secret text, wiped when it goes away.
struct secret_text {
  std::string text;
  ~secret_text() { wipe(text); }
};

template <typename C>
std::string secret_hex(const typename C::private_key& k) {
  vorn::sha256 s = k.get_secret();
  std::string h = hex(s.data(), s.data_size());
  vorn::secure_wipe(s.data(), s.data_size());
  return h;
}

// Prints a private key as a key file: the secret on line 1, the public key on line 2.
template <typename C>
int emit_key_file(context& ctx, const args& a, const typename C::private_key& k) {
  const std::string pub = k.get_public_key().to_base58();
  const secret_text priv{secret_hex<C>(k)};
  emit_secret(ctx, {{"curve", C::name}, {"private", priv.text}, {"public", pub}},
              {priv.text, "\n", pub, "\n"}, a.out, a.force);
  return status_ok;
}

template <typename C>
typename C::private_key read_private(context& ctx, const args& a) {
  secret_source::line s = ctx.secrets(a.secret_file).next("private key");
  return private_key_of<C>(s.value, s.where);
}

// Why a compact signature recovers no key, in the user's words.
std::string recovery_failure(const std::exception& e) {
  std::string m = library_message(e);
  if (m.find("is_canonical") != std::string::npos)
    return "the signature is not canonical (r and s must lie in [2^247, 2^255))";
  if (m.find("high s-value") != std::string::npos) return "s is above half the group order";
  return "no public key recovers from this signature and digest";
}

// A compact signature read from hex: 65 bytes with a header in 27..34.
vorn::ecc::compact_signature parse_compact(const std::string& bytes) {
  if (bytes.size() != 65)
    throw input_error("--signature", "a compact signature is 65 bytes (130 hex digits), got " +
                                         std::to_string(bytes.size()) + " bytes");
  const auto header = static_cast<unsigned char>(bytes[0]);
  if (header < 27 || header > 34)
    throw input_error("--signature", "header byte " + std::to_string(header) +
                                         " is not that of a compact signature (27 to 34)");
  vorn::ecc::compact_signature c;
  std::memcpy(c.data, bytes.data(), 65);
  return c;
}

// The DER signature of a digest. K1 signs compactly and canonically (s is low); its r and s
// are re-encoded. R1's DER signature may have a high s unless `low` asks for n - s.
std::string der_sign(const k1_curve::private_key& k, const vorn::sha256& digest, bool) {
  const auto c = k.sign_compact(digest);
  return key_files::der_signature(c.data + 1, c.data + 33);
}
std::string der_sign(const r1_curve::private_key& k, const vorn::sha256& digest, bool low) {
  const vorn::crypto::r1::der_signature sig = k.sign(digest);
  // The container is zero-padded after the encoding; its header says how long it is.
  size_t length = sig.size();
  if (static_cast<unsigned char>(sig[0]) == 0x30 && static_cast<unsigned char>(sig[1]) < 0x80)
    length = std::min<size_t>(sig.size(), 2 + static_cast<unsigned char>(sig[1]));
  const std::string der(sig.data, length);
  return low ? key_files::low_s(der, r1_curve::order) : der;
}

bool der_verify(k1_curve::public_key& key, const vorn::sha256& digest, const std::string& der) {
  return key_files::verify_der("--signature", k1_curve::openssl_group, point65<k1_curve>(key),
                               digest, der);
}
bool der_verify(r1_curve::public_key& key, const vorn::sha256& digest, const std::string& der) {
  // Strictness and length are checked by the same reader as K1's; the library verifies.
  (void)key_files::verify_der("--signature", r1_curve::openssl_group, point65<r1_curve>(key),
                              digest, der);
  vorn::crypto::r1::der_signature sig;
  if (der.size() > sig.size()) return false;
  std::memcpy(sig.data, der.data(), der.size());
  return key.verify(digest, sig);
}

const char* const key_public_formats = "text, hex, hex65, pem or der";

}  // namespace

// ---- shared options ---------------------------------------------------------------------

void add_curve_option(CLI::App& app, args& a) {
  app.add_option("--curve", a.curve, "k1 (secp256k1, the default) or r1 (NIST P-256)")
      ->type_name("CURVE");
}

void add_secret_file_option(CLI::App& app, args& a) {
  app.add_option("--secret-file", a.secret_file,
                 "Read the secrets from PATH, not standard input (mode 600)")
      ->type_name("PATH");
}

void add_out_option(CLI::App& app, args& a, const char* what) {
  app.add_option("--out", a.out, what)->type_name("FILE");
  app.add_flag("--force", a.force, "Overwrite the --out file if it exists");
}

// ---- key new ----------------------------------------------------------------------------

void key_new_options(CLI::App& app, args& a) {
  add_curve_option(app, a);
  add_out_option(app, a, "Write the key file to FILE (mode 600) instead of standard output");
}

int key_new(context& ctx, const args& a) {
  return on_curve(
      a.curve, [&]<typename C>(C) { return emit_key_file<C>(ctx, a, C::private_key::generate()); });
}

// ---- key public -------------------------------------------------------------------------

void key_public_options(CLI::App& app, args& a) {
  add_curve_option(app, a);
  app.add_option("--format", a.format,
                 "text (base58, the default), hex (33 bytes), hex65 (65 bytes), pem or der "
                 "(SubjectPublicKeyInfo)")
      ->type_name("FORM");
  add_secret_file_option(app, a);
  app.add_option("--out", a.out, "Write to FILE instead of standard output")->type_name("FILE");
  app.add_flag("--force", a.force, "Overwrite the --out file if it exists");
}

int key_public(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const std::string format = a.format.empty() ? "text" : a.format;
    if (format != "text" && format != "hex" && format != "hex65" && format != "pem" &&
        format != "der")
      throw input_error("--format", std::string("must be ") + key_public_formats);
    const typename C::public_key pub = read_private<C>(ctx, a).get_public_key();
    std::string out;
    if (format == "text") out = pub.to_base58() + "\n";
    if (format == "hex") out = hex(point33<C>(pub).data(), 33) + "\n";
    if (format == "hex65") out = hex(point65<C>(pub).data(), 65) + "\n";
    if (format == "pem" || format == "der")
      out = key_files::encode_public(C::openssl_group, point65<C>(pub),
                                     key_files::parse_form("--format", format));
    if (ctx.json_output) {
      std::string value = format == "der" ? hex(out.data(), out.size()) : out;
      if (format != "der" && !value.empty() && value.back() == '\n' && format != "pem")
        value.pop_back();
      out = json{{"curve", C::name}, {"format", format}, {"public", value}}.dump() + "\n";
    }
    write_output("--out", a.out, out, false, a.force);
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
  add_out_option(app, a, "Write the key file to FILE (mode 600) instead of standard output");
}

int key_seed(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const vorn::sha256 offset = parse_digest("--offset", a.offset);
    secret_source::line s = ctx.secrets(a.secret_file).next("seed");
    const typename C::private_key k =
        C::private_key::generate_from_seed(secret_digest(s.value), offset);
    vorn::sha256 derived = k.get_secret();
    const bool zero = derived == vorn::sha256();
    vorn::secure_wipe(derived.data(), derived.data_size());
    if (zero)
      throw input_error("--offset", "the seed and the offset sum to a multiple of the order");
    return emit_key_file<C>(ctx, a, k);
  });
}

// ---- key child --------------------------------------------------------------------------

void key_child_options(CLI::App& app, args& a) {
  app.add_option("--offset", a.offset, "The child's offset, as 64 hex digits")
      ->type_name("HEX")
      ->required();
  app.add_option("--public", a.parent, "Derive from this public key instead of a private key")
      ->type_name("TEXT");
  add_curve_option(app, a);
  add_secret_file_option(app, a);
}

int key_child(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    if constexpr (std::is_same_v<C, r1_curve>) {
      throw input_error("--curve",
                        "R1 keys have no child derivation; child keys are K1 (--curve k1) only");
      return int(status_bad);
    } else {
      const vorn::sha256 offset = parse_digest("--offset", a.offset);
      std::string parent, child;
      if (!a.parent.empty()) {
        const vorn::ecc::public_key p = parse_public<C>("--public", a.parent);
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

// ---- key export and import --------------------------------------------------------------

void key_export_options(CLI::App& app, args& a) {
  app.add_option("--format", a.format, "pem or der")->type_name("FORM")->required();
  app.add_option("--type", a.kind, "pkcs8 (PRIVATE KEY, the default) or sec1 (EC PRIVATE KEY)")
      ->type_name("TYPE");
  app.add_option("--public", a.pub,
                 "Export this public key text (SubjectPublicKeyInfo) instead of a private key")
      ->type_name("TEXT");
  add_curve_option(app, a);
  add_secret_file_option(app, a);
  add_out_option(app, a, "Write to FILE (mode 600 for a private key) instead of standard output");
}

int key_export(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const key_files::form f = key_files::parse_form("--format", a.format);
    if (!a.kind.empty() && a.kind != "pkcs8" && a.kind != "sec1")
      throw input_error("--type", "must be pkcs8 or sec1");
    if (!a.pub.empty()) {
      if (!a.kind.empty()) throw input_error("--type", "applies to private keys, not --public");
      const typename C::public_key pub = parse_public<C>("--public", a.pub);
      std::string out = key_files::encode_public(C::openssl_group, point65<C>(pub), f);
      if (ctx.json_output)
        out = json{{"curve", C::name},
                   {"format", a.format},
                   {"public", f == key_files::form::der ? hex(out.data(), out.size()) : out}}
                  .dump() +
              "\n";
      write_output("--out", a.out, out, false, a.force);
      return int(status_ok);
    }
    secret_source::line s = ctx.secrets(a.secret_file).next("private key");
    const typename C::private_key k = private_key_of<C>(s.value, s.where);
    secret_text file{key_files::encode_private(
        C::openssl_group, s.value, point65<C>(k.get_public_key()), f, a.kind == "sec1")};
    const secret_text value{ctx.json_output && f == key_files::form::der
                                ? hex(file.text.data(), file.text.size())
                                : std::string()};
    emit_secret(ctx,
                {{"curve", C::name},
                 {"format", a.format},
                 {"private", f == key_files::form::der ? value.text : file.text}},
                {file.text}, a.out, a.force);
    return int(status_ok);
  });
}

void key_import_options(CLI::App& app, args& a) {
  app.add_option("--format", a.format, "pem (the default), der or text")->type_name("FORM");
  app.add_option("--curve", a.curve, "For --format text: k1 (the default) or r1")
      ->type_name("CURVE");
  app.add_option("--secret-file", a.secret_file,
                 "Read the key file from PATH, not standard input (mode 600 if private)")
      ->type_name("PATH");
  add_out_option(app, a, "Write the key file to FILE (mode 600) instead of standard output");
}

namespace {

template <typename C>
int import_decoded(context& ctx, const args& a, const key_files::decoded& d,
                   const std::string& source) {
  if (!d.has_private) {
    const typename C::public_key pub = public_from_bytes<C>(source, d.pub);
    const std::string text = pub.to_base58();
    std::string out =
        ctx.json_output ? json{{"curve", C::name}, {"public", text}}.dump() + "\n" : text + "\n";
    write_output("--out", a.out, out, false, a.force);
    return int(status_ok);
  }
  const typename C::private_key k = private_key_of<C>(d.secret, source);
  if (!C::same(k.get_public_key(), public_from_bytes<C>(source, d.pub)))
    throw input_error(source, "its public key does not belong to its private key");
  return emit_key_file<C>(ctx, a, k);
}

}  // namespace

int key_import(context& ctx, const args& a) {
  const std::string format = a.format.empty() ? "pem" : a.format;
  secret_source& src = ctx.secrets(a.secret_file);
  if (format == "text") {
    return on_curve(a.curve, [&]<typename C>(C) {
      secret_source::line s = src.next("private key");
      return emit_key_file<C>(ctx, a, private_key_of<C>(s.value, s.where));
    });
  }
  const key_files::decoded d =
      key_files::decode(src.name(), src.rest(), key_files::parse_form("--format", format));
  if (d.group == k1_curve::openssl_group) return import_decoded<k1_curve>(ctx, a, d, src.name());
  return import_decoded<r1_curve>(ctx, a, d, src.name());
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
    if (a.low_s && !a.der) throw input_error("--low-s", "applies to --der signatures");
    const vorn::sha256 digest = digest_of(a, context::secrets_on_stdin(a.secret_file));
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
  app.add_option("--signature", a.signature, "The compact signature, as 130 hex digits")
      ->type_name("HEX")
      ->required();
  add_curve_option(app, a);
}

int recover(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const std::string bytes = parse_hex("--signature", a.signature);
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x30)
      throw input_error("--signature",
                        "a DER signature names no recovery id; give the compact form");
    const vorn::ecc::compact_signature sig = parse_compact(bytes);
    const vorn::sha256 digest = digest_of(a, false);
    std::string pub;
    try {
      pub = typename C::public_key(sig, digest).to_base58();
    } catch (const std::exception& e) {
      throw input_error("--signature", recovery_failure(e));
    }
    ctx.emit(json{{"curve", C::name}, {"public", pub}}, pub + "\n");
    return int(status_ok);
  });
}

void verify_options(CLI::App& app, args& a) {
  app.add_option("--public", a.pub, "The signer's public key text")->type_name("TEXT")->required();
  add_digest_options(app, a);
  app.add_option("--signature", a.signature,
                 "The signature in hex: compact (65 bytes) or DER (first byte 30)")
      ->type_name("HEX")
      ->required();
  add_curve_option(app, a);
}

int verify(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const std::string bytes = parse_hex("--signature", a.signature);
    const vorn::sha256 digest = digest_of(a, false);
    typename C::public_key key = parse_public<C>("--public", a.pub);
    bool valid = false;
    std::string reason;
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x30) {
      valid = der_verify(key, digest, bytes);
      if (!valid) reason = "the signature does not match this key and digest";
    } else {
      const vorn::ecc::compact_signature sig = parse_compact(bytes);
      try {
        valid = C::same(typename C::public_key(sig, digest), key);
        if (!valid) reason = "the signature recovers another key";
      } catch (const std::exception& e) {
        reason = recovery_failure(e);
      }
    }
    json j{{"curve", C::name}, {"valid", valid}};
    if (!valid) j["reason"] = reason;
    ctx.emit(j, valid ? "valid\n" : "invalid: " + reason + "\n");
    return int(valid ? status_ok : status_false);
  });
}

void shared_options(CLI::App& app, args& a) {
  app.add_option("--public", a.pub, "The peer's public key text")->type_name("TEXT")->required();
  add_curve_option(app, a);
  add_secret_file_option(app, a);
}

int shared(context& ctx, const args& a) {
  return on_curve(a.curve, [&]<typename C>(C) {
    const typename C::public_key peer = parse_public<C>("--public", a.pub);
    vorn::sha512 s = read_private<C>(ctx, a).get_shared_secret(peer);
    const secret_text h{hex(s.data(), s.data_size())};
    vorn::secure_wipe(s.data(), s.data_size());
    emit_secret(ctx, {{"curve", C::name}, {"shared_secret", h.text}}, {h.text, "\n"}, a.out,
                a.force);
    return int(status_ok);
  });
}

}  // namespace vorn_cli
