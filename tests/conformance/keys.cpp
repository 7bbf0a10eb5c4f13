// keys.json: the keys of both curves from their secrets, with their byte forms, texts and
// fingerprints; the byte forms and texts that are read, and those refused; private-key texts;
// seed keys; K1 child keys.
#include <cstring>
#include <string>
#include <vector>

#include <vorn/core/base58.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/r1.hpp>

#include "curves.hpp"
#include "vectors.hpp"

namespace conformance {
namespace {

namespace k1 = vorn::ecc;
namespace r1 = vorn::crypto::r1;

// 0x02 and the smallest X that is no point's X on the curve.
std::string compressed_no_point(const std::string& curve) {
  // The loop has no bound of its own and ends at the first X that fails. About half of all X
  // values belong to a point, so that comes early: for K1 the values 1 to 4 pass and 5 is
  // returned. small_scalar keeps only the low byte, so the search covers X up to 255 before it
  // would repeat.
  for (unsigned x = 1;; ++x) {
    const std::string key = "02" + small_scalar(x);
    // For K1 the uncompressed form is asked for as well, which needs Y and so forces the point to
    // be worked out. For R1 building the key is the whole test.
    const bool point =
        curve == "k1"
            ? !throws([&] { (void)k1::public_key(bytes_of<33>(key)).serialize_ecc_point(); })
            : !throws([&] { (void)r1::public_key(bytes_of<33>(key)); });
    if (!point) return key;
  }
}

// The text of `payload` as base58, checksum and all as given.
std::string base58_of(const std::string& payload_hex) {
  const std::vector<unsigned char> b = vorn::testing::unhex(payload_hex);
  return vorn::to_base58(reinterpret_cast<const char*>(b.data()), b.size());
}

// The checksummed text of 33 bytes, built here from SHA-256 so that a wrong checksum can be
// built the same way.
std::string payload_of(const std::string& key_hex, bool break_checksum = false) {
  // key_hex has to hold 66 digits, because the hash reads 33 bytes whatever the length. The result
  // has 74 digits: 33 key bytes and the first 4 bytes of their SHA-256. add_key_texts relies on
  // that length when it cuts or extends the payload.
  const std::vector<unsigned char> key = vorn::testing::unhex(key_hex);
  const vorn::sha256 h = vorn::sha256::hash(reinterpret_cast<const char*>(key.data()), 33);
  std::string check = hex(h.data(), 4);
  // The last of the 8 checksum digits is replaced by one that surely differs: a '0' becomes '1'
  // and anything else becomes '0'.
  if (break_checksum) check[7] = check[7] == '0' ? '1' : '0';
  return key_hex + check;
}

// Why the library refuses a key text, as the reason the vectors state: which check failed.
std::string text_refusal(const std::string& curve, const std::string& text) {
  // The reason is found from the start of the library's message, or from a phrase inside it, so it
  // depends on that wording. A message that matches nothing comes back as "unexpected: ...", which
  // add_key_texts turns into a failure instead of writing it as a vector. A text that is read
  // gives the empty string.
  try {
    if (curve == "k1")
      (void)k1::public_key::from_base58(text);
    else
      (void)r1::public_key::from_base58(text);
  } catch (...) {
    const std::string m = current_message();
    if (m.rfind("s == sizeof(data)", 0) == 0) return "length";
    if (m.rfind("memcmp(", 0) == 0) return "checksum";
    if (m.find("not in the alphabet") != std::string::npos) return "character";
    if (m.rfind("error decoding public key", 0) == 0) return "point";
    return "unexpected: " + m;
  }
  return "";
}

// The compressed bytes a text reads as, through the library.
std::string text_key(const std::string& curve, const std::string& text) {
  // A K1 key that reads but is not valid() is given as 66 zeros, the form that add_key_texts
  // compares with to set "empty". A text that is refused throws out of here, so text_refusal has
  // to be asked first.
  if (curve == "k1") {
    const k1::public_key k = k1::public_key::from_base58(text);
    return k.valid() ? hex(k.serialize()) : std::string(66, '0');
  }
  return hex(r1::public_key::from_base58(text).serialize());
}

void add_keys(vector_file& f) {
  // The constants are walked by address, and the comparison with &k1_curve further down picks the
  // branch. Copying them into the loop variable would break that comparison.
  for (const curve_constants* c : {&k1_curve, &r1_curve}) {
    // The secrets next to the order mirror the small ones: n - 1 gives the negative of the
    // generator, so its public key has the X of "one" with the other parity, and n - 2 does the
    // same for "two". All of these values lie below the order of either curve, so the one list
    // serves both.
    std::vector<std::pair<std::string, std::string>> secrets = {
        {"one", small_scalar(1)},
        {"two", small_scalar(2)},
        {"three", small_scalar(3)},
        {"order-minus-1", c->order_minus_1},
        {"order-minus-2", c->order_minus_2},
        {"leading-zero-bytes", "00000000000000000000000000000000000000000000000000000000abcdef01"},
        {"top-bit", "8000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (unsigned i = 0; i < 4; ++i)
      secrets.push_back({"seeded-" + std::to_string(i), hex_of(seeded("key", i))});
    for (const auto& [name, secret_hex] : secrets) {
      const vorn::sha256 secret = digest(secret_hex);
      json v = {{"id", std::string(c->name) + "-key-" + name},
                {"type", "key"},
                {"curve", c->name},
                {"secret", secret_hex}};
      // K1 keys are compared directly and R1 keys by their serialized bytes. Only K1 vectors get a
      // fingerprint field. In both branches the text and the uncompressed form must read back to
      // the same key before the vector is added.
      if (c == &k1_curve) {
        const k1::public_key pub = k1::private_key::regenerate(secret).get_public_key();
        require(k1::public_key::from_base58(pub.to_base58()) == pub, "k1 text round trip");
        require(k1::public_key(pub.serialize_ecc_point()) == pub, "k1 point round trip");
        v["public"] = hex(pub.serialize());
        v["public_uncompressed"] = hex(pub.serialize_ecc_point());
        v["public_text"] = pub.to_base58();
        v["fingerprint"] = pub.fingerprint();
      } else {
        const r1::public_key pub = r1::private_key::regenerate(secret).get_public_key();
        require(r1::public_key::from_base58(pub.to_base58()).serialize() == pub.serialize(),
                "r1 text round trip");
        require(r1::public_key(pub.serialize_ecc_point()).serialize() == pub.serialize(),
                "r1 point round trip");
        v["public"] = hex(pub.serialize());
        v["public_uncompressed"] = hex(pub.serialize_ecc_point());
        v["public_text"] = pub.to_base58();
      }
      f.add(v);
    }
  }
}

// The byte forms a public key is read from: what each gives, or why it is refused.
void add_key_bytes(vector_file& f) {
  // One byte string to read as a public key. The table says nothing about the outcome, which is
  // taken from what the library does with it.
  struct input {
    const char* curve;
    const char* name;
    std::string bytes;
  };
  // These are the coordinates of the two generators. The Y of K1 ends in 8 and is even, the Y of
  // R1 ends in 5 and is odd, so the matching hybrid prefix is 06 for K1 and 07 for R1, and the
  // compressed R1 generator starts with 03.
  const std::string k1_x = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
  const std::string k1_y = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
  const std::string r1_x = "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
  const std::string r1_y = "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
  // Only the last digit changes, 8 to 9 here and 5 to 6 for R1, so no carry is needed. With X
  // kept, just Y and its negative lie on the curve, so Y + 1 is off it.
  const std::string k1_y_plus_1 = k1_y.substr(0, 63) + "9";
  const std::string r1_y_plus_1 = r1_y.substr(0, 63) + "6";
  const std::string k1_no_point = compressed_no_point("k1");
  const std::string r1_no_point = compressed_no_point("r1");
  // Each string must have 66 or 130 digits, since the loop below takes 66 as the compressed form
  // and reads anything else as 65 bytes.
  const std::vector<input> inputs = {
      {"k1", "uncompressed-generator", "04" + k1_x + k1_y},
      {"k1", "hybrid-generator-even", "06" + k1_x + k1_y},
      {"k1", "hybrid-generator-wrong-parity", "07" + k1_x + k1_y},
      {"k1", "uncompressed-off-curve", "04" + k1_x + k1_y_plus_1},
      {"k1", "uncompressed-first-byte-zero", "00" + k1_x + k1_y},
      {"k1", "uncompressed-prefix-02", "02" + k1_x + k1_y},
      {"k1", "compressed-not-a-point", k1_no_point},
      {"k1", "compressed-prefix-05", "05" + k1_x},
      {"r1", "compressed-generator", "03" + r1_x},
      {"r1", "compressed-first-byte-zero", "00" + r1_x},
      {"r1", "compressed-prefix-04", "04" + r1_x},
      {"r1", "compressed-not-a-point", r1_no_point},
      {"r1", "compressed-x-is-p", std::string("02") + r1_curve.prime},
      {"r1", "uncompressed-generator", "04" + r1_x + r1_y},
      {"r1", "hybrid-generator-odd", "07" + r1_x + r1_y},
      {"r1", "hybrid-generator-wrong-parity", "06" + r1_x + r1_y},
      {"r1", "uncompressed-off-curve", "04" + r1_x + r1_y_plus_1},
      {"r1", "uncompressed-first-byte-zero", "00" + r1_x + r1_y},
  };
  for (const input& in : inputs) {
    json v = {{"id", std::string(in.curve) + "-key-bytes-" + in.name},
              {"type", "key_bytes"},
              {"curve", in.curve},
              {"bytes", in.bytes}};
    // Filled by the lambda below, and left empty when reading throws.
    std::string result;
    const bool refused = throws([&] {
      if (std::string(in.curve) == "k1") {
        const k1::public_key k = in.bytes.size() == 66 ? k1::public_key(bytes_of<33>(in.bytes))
                                                       : k1::public_key(bytes_of<65>(in.bytes));
        // A K1 key can be read and still not be valid(). It is then recorded as 66 zeros, which
        // sets "empty" in the vector, and does not count as a refusal.
        result = k.valid() ? hex(k.serialize()) : std::string(66, '0');
      } else {
        const r1::public_key k = in.bytes.size() == 66 ? r1::public_key(bytes_of<33>(in.bytes))
                                                       : r1::public_key(bytes_of<65>(in.bytes));
        result = hex(k.serialize());
      }
    });
    // Every refusal in this group is recorded as "point", whatever check inside the library threw.
    f.add(with_outcome(v, refused, refused ? "point" : "", [&] {
      return json{{"public", result}, {"empty", result == std::string(66, '0')}};
    }));
  }
}

void add_key_texts(vector_file& f) {
  const std::string k1_g = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
  const std::string r1_g = "036b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
  const std::string zeros(66, '0');
  struct text_case {
    const char* name;
    std::string text;
  };
  // The text has 50 characters, which the check at the end of this function confirms. The cases
  // named for 51 and 52 characters append one or two characters to it and depend on that length.
  const std::string g_text = base58_of(payload_of(k1_g));
  // The entries at positions 0, 1 and 3 are replaced by number for R1 below, so a new case belongs
  // after them. The payload has 74 digits: cutting it to 72 drops the last checksum byte and
  // leaves 36 bytes, and adding "00" makes 38. The digits 0 and l are not in the base58 alphabet,
  // while a 1 is, and leading ones stand for zero bytes.
  const std::vector<text_case> k1_cases = {
      {"generator", g_text},
      {"not-a-point", base58_of(payload_of(compressed_no_point("k1")))},
      {"all-zero-key", base58_of(payload_of(zeros))},
      {"checksum", base58_of(payload_of(k1_g, true))},
      {"36-bytes", base58_of(payload_of(k1_g).substr(0, 72))},
      {"38-bytes", base58_of(payload_of(k1_g) + "00")},
      {"empty", ""},
      {"character-0", g_text.substr(0, 10) + "0" + g_text.substr(11)},
      {"character-l", g_text.substr(0, 10) + "l" + g_text.substr(11)},
      {"leading-blank", " " + g_text},
      {"prefixed", "PUB_K1_" + g_text},
      {"52-ones", std::string(52, '1')},
      {"51-characters-with-bad-one", g_text + "0"},
      {"52-characters-with-bad-one", g_text + "10"},
  };
  for (const curve_constants* c : {&k1_curve, &r1_curve}) {
    // A fresh copy for each curve, so that R1's replacements do not reach the shared list. The
    // cases that are not replaced use the same text for both curves.
    std::vector<text_case> cases = k1_cases;
    if (c == &r1_curve) {
      const std::string r_text = base58_of(payload_of(r1_g));
      cases[0] = {"generator", r_text};
      cases[1] = {"not-a-point", base58_of(payload_of(compressed_no_point("r1")))};
      cases[3] = {"checksum", base58_of(payload_of(r1_g, true))};
    }
    for (const text_case& t : cases) {
      json v = {{"id", std::string(c->name) + "-key-text-" + t.name},
                {"type", "key_text"},
                {"curve", c->name},
                {"text", t.text}};
      // The refusal is worked out before the vector is built, so an unknown message stops the run
      // with the text and the message in hand.
      const std::string reason = text_refusal(c->name, t.text);
      require(reason.rfind("unexpected", 0) != 0,
              c->name + std::string(" text ") + t.text + ": " + reason);
      f.add(with_outcome(v, !reason.empty(), reason, [&] {
        const std::string key = text_key(c->name, t.text);
        return json{{"public", key}, {"empty", key == zeros}};
      }));
    }
  }
  require(g_text.size() == 50, "the generator's text has 50 characters");
}

// The private-key text: the secret's 64 hex digits, read by both curves' keys.
void add_private_key_texts(vector_file& f) {
  const std::string lower = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
  std::string upper = lower, mixed = lower;
  // The cast to unsigned char matters because toupper is undefined for a negative char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Only even positions are raised, so the text starts "C9AfA9D8": the a at position 2 changes and
  // the f at position 3 stays.
  for (size_t i = 0; i < mixed.size(); i += 2)
    mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
  struct text_case {
    const char* name;
    std::string text;
  };
  // The last three cases keep the length at 64, so the wrong character is their only fault: the
  // "g" replaces one digit, the blank takes the place of the last, and "0x" is followed by just 62
  // digits.
  const std::vector<text_case> cases = {
      {"lower-case", lower},
      {"upper-case", upper},
      {"mixed-case", mixed},
      {"63-digits", lower.substr(0, 63)},
      {"65-digits", lower + "0"},
      {"empty", ""},
      {"not-hex-at-10", lower.substr(0, 10) + "g" + lower.substr(11)},
      {"blank-at-end", lower.substr(0, 63) + " "},
      {"prefixed", "0x" + lower.substr(0, 62)},
  };
  for (const text_case& t : cases) {
    json v = {{"id", std::string("private-key-text-") + t.name},
              {"type", "private_key_text"},
              {"text", t.text}};
    // Both keys are new for each case, so nothing read from an earlier text can remain in them.
    k1::private_key k;
    r1::private_key r;
    // Only the K1 message is turned into a reason. For R1 it is enough that it accepts and refuses
    // the same texts.
    const auto refused = refusal([&] { vorn::from_variant(vorn::variant(t.text), k); });
    require(refused.has_value() == throws([&] { vorn::from_variant(vorn::variant(t.text), r); }),
            "both curves read private-key texts alike: " + t.text);
    f.add(with_outcome(v, refused.has_value(), refused ? hex_text_refusal(*refused) : "", [&] {
      vorn::variant written;
      vorn::to_variant(k, written);
      // This comparison holds because every text that is accepted here spells the same secret. A
      // case with another secret would need its own expected text.
      require(written.as_string() == lower, "a private-key text is written in lower case");
      return json{{"secret", hex_of(k.get_secret())}, {"written", written.as_string()}};
    }));
  }
}

void add_seed_keys(vector_file& f) {
  for (const curve_constants* c : {&k1_curve, &r1_curve}) {
    const std::string ones(64, 'f');
    // The edge cases are about the sum modulo n. n - 1 plus 1 is n, which is 0; n - 1 plus 2 is n
    // + 1, which is 1; and n plus 0 is again 0. Two numbers of all ones add up to more than 256
    // bits can hold.
    std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"seeded-0", hex_of(seeded("seed", 0)), hex_of(seeded("offset", 0))},
        {"seeded-1", hex_of(seeded("seed", 1)), hex_of(seeded("offset", 1))},
        {"zero-offset", hex_of(seeded("seed", 2)), std::string(64, '0')},
        {"sum-is-order", c->order_minus_1, small_scalar(1)},
        {"sum-is-order-plus-1", c->order_minus_1, small_scalar(2)},
        {"seed-is-order", c->order, std::string(64, '0')},
        {"both-all-ones", ones, ones},
    };
    for (const auto& [name, seed_hex, offset_hex] : cases) {
      const vorn::sha256 seed = digest(seed_hex), offset = digest(offset_hex);
      json v = {{"id", std::string(c->name) + "-seed-key-" + name},
                {"type", "seed_key"},
                {"curve", c->name},
                {"seed", seed_hex},
                {"offset", offset_hex}};
      // Set by whichever branch runs; after an R1 refusal it keeps its initial value.
      vorn::sha256 secret;
      bool refused = false;
      if (c == &k1_curve) {
        // This call is not wrapped in throws, so refused stays false for K1 and a sum of 0 is
        // recorded with the secret the library gives. An exception here would end the run. For R1
        // the same sum is a vector refused with the reason "zero".
        const k1::private_key k = k1::private_key::generate_from_seed(seed, offset);
        require(k == k1::private_key::generate_from_seed(offset, seed), "k1 seed sum commutes");
        secret = k.get_secret();
      } else {
        // R1 makes no key of scalar 0.
        refused = throws(
            [&] { secret = r1::private_key::generate_from_seed(seed, offset).get_secret(); });
      }
      f.add(with_outcome(v, refused, refused ? "zero" : "", [&] {
        return json{{"secret", hex_of(secret)}};
      }));
    }
  }
}

void add_child_keys(vector_file& f) {
  for (unsigned i = 0; i < 4; ++i) {
    const vorn::sha256 parent_secret = seeded("child parent", i);
    // The last of the four takes the default offset instead of a seeded one, which covers a child
    // made without any offset of its own.
    const vorn::sha256 offset = i == 3 ? vorn::sha256() : seeded("child offset", i);
    const k1::private_key parent = k1::private_key::regenerate(parent_secret);
    const k1::public_key parent_public = parent.get_public_key();
    const k1::private_key child = parent.child(offset);
    // The two routes to the child must meet: deriving from the parent's secret and then taking the
    // public key, or deriving from the parent's public key alone.
    require(child.get_public_key() == parent_public.child(offset),
            "the private child's key is the public child");
    // The tweak is hashed here from 65 bytes, the 33 of the parent's compressed key and then the
    // 32 of the offset. The order of the two writes is part of the value, and nothing secret goes
    // into it.
    vorn::sha256::encoder enc;
    enc.write(parent_public.serialize().data, 33);
    enc.write(offset.data(), 32);
    f.add({{"id", i == 3 ? std::string("k1-child-zero-offset") : "k1-child-" + std::to_string(i)},
           {"type", "child_key"},
           {"curve", "k1"},
           {"parent_secret", hex_of(parent_secret)},
           {"parent_public", hex(parent_public.serialize())},
           {"offset", hex_of(offset)},
           {"tweak", hex_of(enc.result())},
           {"child_secret", hex_of(child.get_secret())},
           {"child_public", hex(child.get_public_key().serialize())}});
  }
}

}  // namespace

void write_keys(const std::filesystem::path& dir) {
  vector_file f("keys.json",
                "K1 (secp256k1) and R1 (P-256) keys: public keys of secrets with their byte "
                "forms, texts and K1 fingerprints; public-key byte forms and texts as read or "
                "refused; private-key texts; seed keys; K1 child keys. docs/formats.md describes "
                "every field.");
  // The other files take X = 5 as no point of secp256k1.
  require(compressed_no_point("k1") == "02" + small_scalar(5), "x = 5 is no point of secp256k1");
  // The groups share one vector_file, and it is written only after the last of them. A require
  // that fails in any group therefore comes before the write.
  add_keys(f);
  add_key_bytes(f);
  add_key_texts(f);
  add_private_key_texts(f);
  add_seed_keys(f);
  add_child_keys(f);
  f.write(dir);
}

}  // namespace conformance
