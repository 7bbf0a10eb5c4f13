// Keys, signatures and shared secrets on both curves: key new, key public, key seed,
// key child, sign, recover, verify, shared.
#include <cstring>

#include "cli.hpp"

namespace vorn_cli {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;

namespace {

const char* const private_lines =
    "Standard input (or --secret-file): the private key on line 1, as 64 hex digits.";

// Where a command's digest comes from: given in hex, or the SHA-256 of a file.
struct digest_source {
  std::string hex, file;

  void add_to(CLI::App* app) {
    auto* d =
        app->add_option("--digest", hex, "The 32-byte digest, as 64 hex digits")->type_name("HEX");
    auto* f =
        app->add_option("--file", file, "Use the SHA-256 of the file's bytes ('-': standard input)")
            ->type_name("PATH");
    d->excludes(f);
  }

  vorn::sha256 get(bool stdin_taken) const {
    if (!hex.empty()) return parse_digest("--digest", hex);
    if (file.empty()) throw input_error("--digest", "give --digest HEX or --file PATH");
    if (file == "-" && stdin_taken)
      throw input_error("--file",
                        "standard input carries the private key; put the key in "
                        "--secret-file to hash standard input");
    return sha256_of_file("--file", file);
  }
};

std::string der_hex(const r1::der_signature& sig) {
  // The container is zero-padded after the encoding; its header says how long it is.
  size_t length = sig.size();
  if (static_cast<unsigned char>(sig[0]) == 0x30 && static_cast<unsigned char>(sig[1]) < 0x80)
    length = std::min<size_t>(sig.size(), 2 + static_cast<unsigned char>(sig[1]));
  return to_hex(sig.data, length);
}

// A compact signature read from hex: 65 bytes with a header in 27..34.
k1::compact_signature parse_compact(const std::vector<char>& bytes) {
  if (bytes.size() != 65)
    throw input_error("--signature", "a compact signature is 65 bytes (130 hex digits), got " +
                                         std::to_string(bytes.size()) + " bytes");
  const auto header = static_cast<unsigned char>(bytes[0]);
  if (header < 27 || header > 34)
    throw input_error("--signature", "header byte " + std::to_string(header) +
                                         " is not that of a compact signature (27 to 34)");
  k1::compact_signature c;
  std::memcpy(c.data, bytes.data(), 65);
  return c;
}

// Why a compact signature recovers no key, in the user's words.
std::string recovery_failure(const std::exception& e) {
  std::string m = library_message(e);
  if (m.find("is_canonical") != std::string::npos)
    return "the signature is not canonical (r and s must lie in [2^247, 2^255))";
  if (m.find("high s-value") != std::string::npos) return "s is above half the group order";
  return "no public key recovers from this signature and digest";
}

// The R1 child offset, built as K1 builds it: SHA-256 of the compressed parent and the offset.
vorn::sha256 r1_child_tweak(const r1::public_key& parent, const vorn::sha256& offset) {
  vorn::sha256::encoder e;
  const r1::public_key_data bytes = parent.serialize();
  e.write(bytes.data, sizeof(bytes.data));
  e.write(offset.data(), uint32_t(offset.data_size()));
  return e.result();
}

struct curve_opts {
  std::string curve = "k1";
  std::string secret_file;
};

}  // namespace

void add_key_commands(CLI::App& app, context& ctx) {
  CLI::App* key = app.add_subcommand("key", "Make, show and derive private and public keys");
  key->allow_extras();

  {
    auto o = std::make_shared<curve_opts>();
    auto* c = add_command(
        *key, ctx, "new", "Make a random private key and print it and its public key", [&ctx, o] {
          const curve cv = parse_curve(o->curve);
          std::string priv, pub;
          if (cv == curve::k1) {
            const k1::private_key k = k1::private_key::generate();
            priv = private_text(k);
            pub = k.get_public_key().to_base58();
          } else {
            const r1::private_key k = r1::private_key::generate();
            priv = private_text(k);
            pub = k.get_public_key().to_base58();
          }
          ctx.emit(json{{"curve", curve_name(cv)}, {"private", priv}, {"public", pub}},
                   priv + "\n" + pub + "\n");
          return int(status_ok);
        });
    add_curve_option(c, o->curve);
    set_footer(c,
               "Prints the private key (64 hex digits) on line 1 and the public key (base58) on "
               "line 2, so that the output is itself a key file for --secret-file. Keep it "
               "private: umask 077 before redirecting it to a file.");
  }
  {
    auto o = std::make_shared<curve_opts>();
    auto* c = add_command(*key, ctx, "public", "Print the public key of a private key", [&ctx, o] {
      const curve cv = parse_curve(o->curve);
      auto s = ctx.secrets(o->secret_file).next("private key");
      const std::string pub = cv == curve::k1 ? k1_private(s).get_public_key().to_base58()
                                              : r1_private(s).get_public_key().to_base58();
      ctx.emit(json{{"curve", curve_name(cv)}, {"public", pub}}, pub + "\n");
      return int(status_ok);
    });
    add_curve_option(c, o->curve);
    add_secret_file_option(c, o->secret_file);
    set_footer(c, private_lines);
  }
  {
    struct opts : curve_opts {
      std::string offset;
    };
    auto o = std::make_shared<opts>();
    auto* c =
        add_command(*key, ctx, "seed", "Derive the private key (seed + offset) mod n", [&ctx, o] {
          const curve cv = parse_curve(o->curve);
          const vorn::sha256 offset = parse_digest("--offset", o->offset);
          auto s = ctx.secrets(o->secret_file).next("seed");
          const vorn::sha256 zero;
          std::string priv, pub;
          if (cv == curve::k1) {
            const k1::private_key k = k1::private_key::generate_from_seed(s.value, offset);
            if (k.get_secret() == zero)
              throw input_error("--offset",
                                "the seed and the offset sum to a multiple of the order");
            priv = private_text(k);
            pub = k.get_public_key().to_base58();
          } else {
            const r1::private_key k = r1::private_key::generate_from_seed(s.value, offset);
            if (k.get_secret() == zero)
              throw input_error("--offset",
                                "the seed and the offset sum to a multiple of the order");
            priv = private_text(k);
            pub = k.get_public_key().to_base58();
          }
          ctx.emit(json{{"curve", curve_name(cv)}, {"private", priv}, {"public", pub}},
                   priv + "\n" + pub + "\n");
          return int(status_ok);
        });
    c->add_option("--offset", o->offset, "The offset, as 64 hex digits")
        ->type_name("HEX")
        ->required();
    add_curve_option(c, o->curve);
    add_secret_file_option(c, o->secret_file);
    set_footer(c,
               "Standard input (or --secret-file): the seed on line 1, as 64 hex digits. Prints "
               "the derived private key on line 1 and its public key on line 2.");
  }
  {
    struct opts : curve_opts {
      std::string offset, parent;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(*key, ctx, "child", "Derive the public key of a child key", [&ctx, o] {
      const curve cv = parse_curve(o->curve);
      const vorn::sha256 offset = parse_digest("--offset", o->offset);
      std::string parent, child;
      if (cv == curve::k1) {
        if (!o->parent.empty()) {
          const k1::public_key p = parse_k1_public("--public", o->parent);
          parent = p.to_base58();
          child = p.child(offset).to_base58();
        } else {
          const k1::private_key k = k1_private(ctx.secrets(o->secret_file).next("private key"));
          parent = k.get_public_key().to_base58();
          child = k.child(offset).get_public_key().to_base58();
        }
      } else {
        if (!o->parent.empty()) {
          const r1::public_key p = parse_r1_public("--public", o->parent);
          parent = p.to_base58();
          child = p.add(r1_child_tweak(p, offset)).to_base58();
        } else {
          auto s = ctx.secrets(o->secret_file).next("private key");
          const r1::private_key k = r1_private(s);
          const r1::public_key p = k.get_public_key();
          parent = p.to_base58();
          const r1::private_key ck =
              r1::private_key::generate_from_seed(s.value, r1_child_tweak(p, offset));
          child = ck.get_public_key().to_base58();
        }
      }
      ctx.emit(json{{"curve", curve_name(cv)}, {"parent", parent}, {"public", child}},
               child + "\n");
      return int(status_ok);
    });
    c->add_option("--offset", o->offset, "The child's offset, as 64 hex digits")
        ->type_name("HEX")
        ->required();
    c->add_option("--public", o->parent, "Derive from this public key instead of a private key")
        ->type_name("TEXT");
    add_curve_option(c, o->curve);
    add_secret_file_option(c, o->secret_file);
    set_footer(c,
               "The child of parent P for offset o is P + SHA-256(P || o)·G, P in its 33-byte "
               "compressed form; the private side adds the same hash to the secret, so both "
               "sides print the same public key. Prints the child's public key; the child's "
               "private key is never printed. Without --public, standard input (or "
               "--secret-file) holds the parent's private key on line 1, as 64 hex digits.");
  }
  {
    struct opts : curve_opts {
      digest_source digest;
      bool der = false;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "sign", "Sign a 32-byte digest", [&ctx, o] {
      const curve cv = parse_curve(o->curve);
      if (o->der && cv != curve::r1)
        throw input_error("--der", "only R1 signs in DER; K1 signatures are compact");
      const vorn::sha256 digest = o->digest.get(secrets_on_stdin(o->secret_file));
      auto s = ctx.secrets(o->secret_file).next("private key");
      std::string sig;
      if (cv == curve::k1) {
        sig = to_hex(k1_private(s).sign_compact(digest, true));
      } else if (o->der) {
        sig = der_hex(r1_private(s).sign(digest));
      } else {
        sig = to_hex(r1_private(s).sign_compact(digest));
      }
      ctx.emit(json{{"curve", curve_name(cv)},
                    {"digest", digest.str()},
                    {"form", o->der ? "der" : "compact"},
                    {"signature", sig}},
               sig + "\n");
      return int(status_ok);
    });
    o->digest.add_to(c);
    c->add_flag("--der", o->der, "R1 only: print the DER signature instead of the compact one");
    add_curve_option(c, o->curve);
    add_secret_file_option(c, o->secret_file);
    set_footer(c,
               std::string(private_lines) +
                   " Prints the compact signature in hex (65 bytes: header 27 + 4 + recovery id, "
                   "then r and s), or with --der the DER encoding in hex. K1 signatures are "
                   "deterministic and canonical; R1 ones use a fresh nonce and a low s.");
  }
  {
    struct opts : curve_opts {
      digest_source digest;
      std::string signature;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "recover", "Print the public key that made a compact signature",
                          [&ctx, o] {
                            const curve cv = parse_curve(o->curve);
                            const std::vector<char> bytes = parse_hex("--signature", o->signature);
                            if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x30)
                              throw input_error("--signature",
                                                "a DER signature names no recovery id; give the "
                                                "compact form");
                            const k1::compact_signature sig = parse_compact(bytes);
                            const vorn::sha256 digest = o->digest.get(false);
                            std::string pub;
                            try {
                              pub = cv == curve::k1 ? k1::public_key(sig, digest, true).to_base58()
                                                    : r1::public_key(sig, digest).to_base58();
                            } catch (const std::exception& e) {
                              throw input_error("--signature", recovery_failure(e));
                            }
                            ctx.emit(json{{"curve", curve_name(cv)}, {"public", pub}}, pub + "\n");
                            return int(status_ok);
                          });
    o->digest.add_to(c);
    c->add_option("--signature", o->signature, "The compact signature, as 130 hex digits")
        ->type_name("HEX")
        ->required();
    add_curve_option(c, o->curve);
    set_footer(c,
               "Prints the signer's public key. K1 recovery refuses a signature that is not "
               "canonical, as the library does by default; R1 recovery refuses an s above half "
               "the group order.");
  }
  {
    struct opts : curve_opts {
      digest_source digest;
      std::string signature, pub;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(app, ctx, "verify", "Check a signature against a public key", [&ctx, o] {
      const curve cv = parse_curve(o->curve);
      const std::vector<char> bytes = parse_hex("--signature", o->signature);
      const vorn::sha256 digest = o->digest.get(false);
      bool valid = false;
      std::string reason;
      if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x30) {
        if (cv != curve::r1)
          throw input_error("--signature",
                            "a DER signature; K1 signatures are compact "
                            "(65 bytes)");
        if (bytes.size() > r1::der_signature::size())
          throw input_error("--signature", "a DER signature of P-256 has at most 72 bytes, got " +
                                               std::to_string(bytes.size()));
        r1::public_key key = parse_r1_public("--public", o->pub);
        r1::der_signature der;
        std::memcpy(der.data, bytes.data(), bytes.size());
        valid = key.verify(digest, der);
        if (!valid) reason = "the signature does not match this key and digest";
      } else {
        const k1::compact_signature sig = parse_compact(bytes);
        try {
          if (cv == curve::k1) {
            const k1::public_key key = parse_k1_public("--public", o->pub);
            valid = k1::public_key(sig, digest, true) == key;
          } else {
            const r1::public_key key = parse_r1_public("--public", o->pub);
            valid = r1::public_key(sig, digest).serialize() == key.serialize();
          }
          if (!valid) reason = "the signature recovers another key";
        } catch (const input_error&) {
          throw;
        } catch (const std::exception& e) {
          reason = recovery_failure(e);
        }
      }
      json j{{"curve", curve_name(cv)}, {"valid", valid}};
      if (!valid) j["reason"] = reason;
      ctx.emit(j, valid ? "valid\n" : "invalid: " + reason + "\n");
      return int(valid ? status_ok : status_false);
    });
    c->add_option("--public", o->pub, "The signer's public key text")
        ->type_name("TEXT")
        ->required();
    o->digest.add_to(c);
    c->add_option("--signature", o->signature,
                  "The signature in hex: compact (65 bytes, either curve) or DER (R1)")
        ->type_name("HEX")
        ->required();
    add_curve_option(c, o->curve);
    set_footer(c,
               "A DER signature (its first byte is 30) is checked by ECDSA verification; a "
               "compact one by recovering its signer and comparing with --public (K1 requires "
               "a canonical signature). Prints \"valid\" and exits 0, or \"invalid: why\" and "
               "exits 1.");
  }
  {
    struct opts : curve_opts {
      std::string pub;
    };
    auto o = std::make_shared<opts>();
    auto* c = add_command(
        app, ctx, "shared", "Print the shared secret with a peer's public key", [&ctx, o] {
          const curve cv = parse_curve(o->curve);
          std::string secret;
          if (cv == curve::k1) {
            const k1::public_key peer = parse_k1_public("--public", o->pub);
            secret = to_hex(k1_private(ctx.secrets(o->secret_file).next("private key"))
                                .get_shared_secret(peer)
                                .data(),
                            64);
          } else {
            const r1::public_key peer = parse_r1_public("--public", o->pub);
            secret = to_hex(r1_private(ctx.secrets(o->secret_file).next("private key"))
                                .get_shared_secret(peer)
                                .data(),
                            64);
          }
          ctx.emit(json{{"curve", curve_name(cv)}, {"shared_secret", secret}}, secret + "\n");
          return int(status_ok);
        });
    c->add_option("--public", o->pub, "The peer's public key text")->type_name("TEXT")->required();
    add_curve_option(c, o->curve);
    add_secret_file_option(c, o->secret_file);
    set_footer(c, std::string(private_lines) +
                      " Prints SHA-512 of the X coordinate of the shared point (64 bytes in hex); "
                      "both peers print the same value.");
  }
}

}  // namespace vorn_cli
