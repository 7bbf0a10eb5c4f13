// Reading key files: PEM blocks or DER, told apart by their bytes; the structure found
// (encrypted PKCS#8, PKCS#8, SEC1, SubjectPublicKeyInfo) and its algorithm and curve named
// before the key is decoded; then the key decoded by OpenSSL and checked.
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/pem.h>

#include "key_file_checks.hpp"
#include "key_file_encryption.hpp"

namespace vorn::crypto::key_files {

namespace detail {
namespace {

using bytes = std::span<const unsigned char>;

enum class structure { encrypted_pkcs8, pkcs8, sec1, spki };

// --- what the file holds, in words --------------------------------------------------------

// The key algorithm of PKCS#8 or SubjectPublicKeyInfo object identifier `nid`, with its
// article, for the refusal of a key that is no EC key.
std::string algorithm_words(int nid) {
  switch (nid) {
    case NID_rsaEncryption:
      return "an RSA key";
    case NID_rsassaPss:
      return "an RSA-PSS key";
    case NID_dsa:
      return "a DSA key";
    case NID_dhKeyAgreement:
    case NID_dhpublicnumber:
      return "a DH key";
    case NID_ED25519:
      return "an Ed25519 key";
    case NID_ED448:
      return "an Ed448 key";
    case NID_X25519:
      return "an X25519 key";
    case NID_X448:
      return "an X448 key";
    case NID_sm2:
      return "an SM2 key";
    default:
      return "a key of an algorithm other than EC";
  }
}

[[noreturn]] void refuse_curve_nid(int nid) {
  // Only curves OpenSSL has built in are named, so the name is OpenSSL's, never the file's.
  const char* name = nid == NID_undef ? nullptr : OSSL_EC_curve_nid2name(nid);
  if (!name) VORN_KEY_FILE_REFUSE(other_curve, "an EC key of a curve OpenSSL does not know");
  VORN_KEY_FILE_REFUSE(other_curve, std::string("an EC key of curve ") + name +
                                        "; only secp256k1 and P-256 (prime256v1) keys are read");
}

const curve_facts& curve_of_named(int nid) {
  if (const curve_facts* c = curve_of_nid(nid)) return *c;
  refuse_curve_nid(nid);
}

// The curve of ECParameters DER: a named curve's identifier, or explicit parameters, which
// OpenSSL matches against the curves it knows.
const curve_facts& curve_of_parameters(const unsigned char* der, long length) {
  if (length > 0 && der[0] == V_ASN1_OBJECT) {
    const unsigned char* p = der;
    ASN1_OBJECT* oid = d2i_ASN1_OBJECT(nullptr, &p, length);
    const int nid = oid ? OBJ_obj2nid(oid) : NID_undef;
    ASN1_OBJECT_free(oid);
    if (!oid || p != der + length)
      VORN_KEY_FILE_REFUSE(not_a_key_file, "EC parameters that are not valid DER");
    return curve_of_named(nid);
  }
  if (length > 0 && der[0] == (V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED)) {
    const unsigned char* p = der;
    vorn::ec_group group(d2i_ECPKParameters(nullptr, &p, length));
    if (!group || p != der + length)
      VORN_KEY_FILE_REFUSE(not_a_key_file, "explicit EC parameters that are no valid curve");
    const int nid = EC_GROUP_get_curve_name(group);
    if (nid == NID_undef)
      VORN_KEY_FILE_REFUSE(other_curve,
                           "an EC key with explicit parameters of a curve other than secp256k1 "
                           "and P-256 (prime256v1)");
    return curve_of_named(nid);
  }
  VORN_KEY_FILE_REFUSE(other_curve, "an EC key that names no curve");
}

// The curve of an AlgorithmIdentifier's parameters (of id-ecPublicKey).
const curve_facts& curve_of_algorithm(const X509_ALGOR* algorithm) {
  const ASN1_OBJECT* oid = nullptr;
  int type = V_ASN1_UNDEF;
  const void* value = nullptr;
  X509_ALGOR_get0(&oid, &type, &value, algorithm);
  if (type == V_ASN1_OBJECT)
    return curve_of_named(OBJ_obj2nid(static_cast<const ASN1_OBJECT*>(value)));
  if (type == V_ASN1_SEQUENCE) {
    // A SEQUENCE parameter keeps its whole encoding, tag and length included.
    const auto* s = static_cast<const ASN1_STRING*>(value);
    return curve_of_parameters(ASN1_STRING_get0_data(s), ASN1_STRING_length(s));
  }
  VORN_KEY_FILE_REFUSE(other_curve, "an EC key that names no curve");
}

void refuse_unless_ec(const ASN1_OBJECT* algorithm) {
  const int nid = OBJ_obj2nid(algorithm);
  if (nid != NID_X9_62_id_ecPublicKey)
    VORN_KEY_FILE_REFUSE(not_an_ec_key, algorithm_words(nid) + ", not an EC key");
}

// --- DER --------------------------------------------------------------------------------

// Throws not_a_key_file unless `der` is exactly one definite-length SEQUENCE.
void check_one_sequence(bytes der) {
  if (der.empty() || der[0] != (V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED))
    VORN_KEY_FILE_REFUSE(not_a_key_file, "neither PEM nor DER of a key");
  const unsigned char* p = der.data();
  long length = 0;
  int tag = 0, cls = 0;
  const int form = ASN1_get_object(&p, &length, &tag, &cls, long(der.size()));
  if (form & 0x80) VORN_KEY_FILE_REFUSE(not_a_key_file, "DER that is cut off or malformed");
  if (form != V_ASN1_CONSTRUCTED)
    VORN_KEY_FILE_REFUSE(not_a_key_file, "DER of indefinite length, which no key file has");
  if (p + length != der.data() + der.size())
    VORN_KEY_FILE_REFUSE(not_a_key_file, "bytes after the end of the key's DER");
}

// The parts of a SEC1 ECPrivateKey that say what it is, read without decoding the key:
// SEQUENCE { INTEGER, OCTET STRING, [0] ECParameters OPTIONAL, [1] BIT STRING OPTIONAL }.
struct sec1_outline {
  bool shaped = false;  // the SEQUENCE begins with an INTEGER and an OCTET STRING
  const unsigned char* parameters = nullptr;
  long parameters_length = 0;
};

sec1_outline outline_sec1(bytes der) {
  sec1_outline out;
  const unsigned char* p = der.data();
  const unsigned char* const end = der.data() + der.size();
  long length = 0;
  int tag = 0, cls = 0;
  auto next = [&](int want_form, int want_tag, int want_class) {
    const unsigned char* at = p;
    const int form = ASN1_get_object(&p, &length, &tag, &cls, long(end - p));
    if ((form & 0x80) || form != want_form || tag != want_tag || cls != want_class) {
      p = at;
      return false;
    }
    return true;
  };
  if (!next(V_ASN1_CONSTRUCTED, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL)) return out;
  if (!next(0, V_ASN1_INTEGER, V_ASN1_UNIVERSAL)) return out;
  p += length;
  if (!next(0, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL)) return out;
  p += length;
  out.shaped = true;
  if (p < end && next(V_ASN1_CONSTRUCTED, 0, V_ASN1_CONTEXT_SPECIFIC)) {
    out.parameters = p;
    out.parameters_length = length;
  }
  return out;
}

// Refuses every passphrase request: the decoder is never handed an encrypted structure, and
// OpenSSL must never ask on a terminal.
int no_passphrase(char*, size_t, size_t*, const OSSL_PARAM[], void*) { return 0; }

// The EC key that OpenSSL decodes from `der` as `structure_name`, or null when it does not.
vorn::evp_pkey decode(bytes der, const char* structure_name, int selection) {
  EVP_PKEY* key = nullptr;
  vorn::ossl_decoder_ctx ctx(OSSL_DECODER_CTX_new_for_pkey(&key, "DER", structure_name, "EC",
                                                           selection, nullptr, nullptr));
  if (!ctx || OSSL_DECODER_CTX_set_passphrase_cb(ctx, no_passphrase, nullptr) != 1)
    openssl_failed("set up a key decoder");
  const unsigned char* p = der.data();
  size_t left = der.size();
  const bool decoded = OSSL_DECODER_from_data(ctx, &p, &left) == 1 && key && left == 0;
  ERR_clear_error();
  if (!decoded) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  return vorn::evp_pkey(key);
}

// --- the key ----------------------------------------------------------------------------

// The checked key of `which` that `k` holds.
key key_of(EVP_PKEY* k, const curve_facts& c, bool has_private, encoding as) {
  char group[64] = {};
  if (EVP_PKEY_get_utf8_string_param(k, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) !=
          1 ||
      std::strcmp(group, c.group_name) != 0)
    openssl_failed("read the key's curve");
  key out;
  out.which = c.which;
  out.read_as = as;
  out.has_private = has_private;
  if (has_private) {
    // Written in the machine's byte order straight into wiped memory; a secret that does
    // not fit in 32 bytes is refused by OpenSSL here.
    vorn::secret<32> native;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, native.data(), native.size()),
        OSSL_PARAM_construct_end()};
    if (EVP_PKEY_get_params(k, params) != 1 || !OSSL_PARAM_modified(params))
      VORN_KEY_FILE_REFUSE(
          invalid_key, std::string("the secret is not below the group order of ") + c.description);
    for (size_t i = 0; i < 32; ++i)
      out.secret.data()[i] = native.data()[std::endian::native == std::endian::little ? 31 - i : i];
    check_secret(c.which, out.secret);
  }
  unsigned char point[133];
  size_t point_length = 0;
  if (EVP_PKEY_get_octet_string_param(k, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &point_length) != 1)
    VORN_KEY_FILE_REFUSE(invalid_key, "the key has no public point");
  out.point = checked_point(c.which, point, point_length);
  if (has_private) check_pair(k);
  return out;
}

key from_pkcs8(const PKCS8_PRIV_KEY_INFO* info, bytes der, encoding as) {
  const ASN1_OBJECT* algorithm = nullptr;
  const X509_ALGOR* parameters = nullptr;
  if (PKCS8_pkey_get0(&algorithm, nullptr, nullptr, &parameters, info) != 1)
    openssl_failed("read a PKCS#8 key");
  refuse_unless_ec(algorithm);
  const curve_facts& c = curve_of_algorithm(parameters);
  vorn::evp_pkey k = decode(der, "PrivateKeyInfo", EVP_PKEY_KEYPAIR);
  if (!k)
    VORN_KEY_FILE_REFUSE(invalid_key, std::string("not a valid ") + c.description +
                                          " private key: its public point is off the curve or "
                                          "its numbers are malformed");
  return key_of(k, c, true, as);
}

key from_spki(const X509_PUBKEY* info, encoding as) {
  ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* point = nullptr;
  int point_length = 0;
  X509_ALGOR* parameters = nullptr;
  if (X509_PUBKEY_get0_param(&algorithm, &point, &point_length, &parameters, info) != 1)
    openssl_failed("read a public key");
  refuse_unless_ec(algorithm);
  const curve_facts& c = curve_of_algorithm(parameters);
  // The point is all there is of a public key; checking it is decoding it.
  key out;
  out.which = c.which;
  out.read_as = as;
  out.point = checked_point(c.which, point, size_t(point_length));
  return out;
}

key from_sec1(bytes der, encoding as) {
  vorn::evp_pkey k = decode(der, "type-specific", EVP_PKEY_KEYPAIR);
  if (!k) {
    // Say why: a curve we do not read, or numbers OpenSSL refused.
    const sec1_outline outline = outline_sec1(der);
    if (!outline.shaped)
      VORN_KEY_FILE_REFUSE(not_a_key_file, "DER that is not a SEC1 EC private key");
    if (!outline.parameters)
      VORN_KEY_FILE_REFUSE(other_curve, "a SEC1 EC private key that names no curve");
    const curve_facts& c = curve_of_parameters(outline.parameters, outline.parameters_length);
    VORN_KEY_FILE_REFUSE(invalid_key, std::string("not a valid ") + c.description +
                                          " private key: its public point is off the curve or "
                                          "its numbers are malformed");
  }
  char group[64] = {};
  if (EVP_PKEY_get_utf8_string_param(k, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) !=
      1)
    VORN_KEY_FILE_REFUSE(other_curve,
                         "an EC key with explicit parameters of a curve other than secp256k1 "
                         "and P-256 (prime256v1)");
  return key_of(k, curve_of_named(OBJ_sn2nid(group)), true, as);
}

// --- reading ----------------------------------------------------------------------------

class reader {
 public:
  reader(const passphrase_source& source, encoding as) : source_(source), as_(as) {}

  // The key of DER `der`, whose structure a PEM label may have declared.
  key from_der(bytes der, std::optional<structure> declared) {
    check_one_sequence(der);
    const unsigned char* p = der.data();
    const long length = long(der.size());
    auto whole = [&](const void* parsed) { return parsed && p == der.data() + der.size(); };
    if (!declared || *declared == structure::encrypted_pkcs8) {
      p = der.data();
      vorn::x509_sig sig(d2i_X509_SIG(nullptr, &p, length));
      if (whole(sig)) return from_encrypted(sig);
    }
    if (!declared || *declared == structure::pkcs8) {
      p = der.data();
      vorn::pkcs8_priv_key_info info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length));
      if (whole(info)) return from_pkcs8(info, der, as_);
    }
    if (!declared || *declared == structure::spki) {
      p = der.data();
      vorn::x509_pubkey info(d2i_X509_PUBKEY(nullptr, &p, length));
      if (whole(info)) return from_spki(info, as_);
    }
    ERR_clear_error();
    if (declared == structure::sec1 || (!declared && outline_sec1(der).shaped))
      return from_sec1(der, as_);
    if (declared)
      VORN_KEY_FILE_REFUSE(not_a_key_file, "a PEM block whose DER is not the key its label names");
    p = der.data();
    vorn::ec_group parameters(d2i_ECPKParameters(nullptr, &p, length));
    if (parameters) VORN_KEY_FILE_REFUSE(not_a_key_file, "EC parameters, but no key");
    VORN_KEY_FILE_REFUSE(not_a_key_file, "DER of none of PKCS#8, SEC1 and SubjectPublicKeyInfo");
  }

  // The passphrase, asked once; refused when there is none.
  vorn::secret_buffer passphrase() {
    if (!source_)
      VORN_KEY_FILE_REFUSE(needs_passphrase, "an encrypted key, and no passphrase was given");
    vorn::secret_buffer p = source_();
    if (p.empty())
      VORN_KEY_FILE_REFUSE(needs_passphrase, "an encrypted key, and the passphrase given is empty");
    return p;
  }

  key from_encrypted(const X509_SIG* sig) {
    check_encryption(sig);
    vorn::pkcs8_priv_key_info info = decrypt(sig, passphrase());
    // Its DER again, for the decoder, in memory that is wiped.
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, nullptr);
    if (length <= 0) openssl_failed("encode a PKCS#8 key");
    vorn::secret_buffer der{size_t(length)};
    unsigned char* q = der.data();
    if (i2d_PKCS8_PRIV_KEY_INFO(info, &q) != length) openssl_failed("encode a PKCS#8 key");
    key out = from_pkcs8(info, bytes(der.data(), size_t(length)), as_);
    out.encrypted = true;
    return out;
  }

 private:
  const passphrase_source& source_;
  encoding as_;
};

// --- PEM --------------------------------------------------------------------------------

// One block as PEM_read_bio_ex hands it over, in memory that is wiped when freed.
struct pem_block {
  pem_block() = default;
  pem_block(const pem_block&) = delete;
  pem_block& operator=(const pem_block&) = delete;
  ~pem_block() {
    OPENSSL_secure_free(name);
    OPENSSL_secure_free(header);
    OPENSSL_secure_clear_free(data, size_t(allocated));
  }
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;
  long allocated = 0;
};

// The next block of `in`, or null at the end.
std::unique_ptr<pem_block> next_block(BIO* in) {
  auto block = std::make_unique<pem_block>();
  ERR_clear_error();
  if (PEM_read_bio_ex(in, &block->name, &block->header, &block->data, &block->length,
                      PEM_FLAG_SECURE | PEM_FLAG_EAY_COMPATIBLE) == 1) {
    block->allocated = block->length;
    return block;
  }
  const unsigned long e = ERR_peek_last_error();
  if (ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE) return nullptr;
  VORN_KEY_FILE_REFUSE(not_a_key_file, "a PEM block that is cut off or malformed");
}

// The labels named in refusals are these, never a label as the file spells it.
struct key_label {
  const char* label;
  structure holds;
};
constexpr key_label key_labels[] = {
    {"PRIVATE KEY", structure::pkcs8},
    {"ENCRYPTED PRIVATE KEY", structure::encrypted_pkcs8},
    {"EC PRIVATE KEY", structure::sec1},
    {"PUBLIC KEY", structure::spki},
};
// Blocks that hold a key of another kind, and what it is.
constexpr std::pair<const char*, const char*> foreign_key_labels[] = {
    {"RSA PRIVATE KEY", "an RSA key, not an EC key"},
    {"RSA PUBLIC KEY", "an RSA key, not an EC key"},
    {"DSA PRIVATE KEY", "a DSA key, not an EC key"},
};
constexpr std::pair<const char*, const char*> foreign_format_labels[] = {
    {"OPENSSH PRIVATE KEY",
     "an OpenSSH private key, which is neither PKCS#8 nor SEC1 (ssh-keygen -p -m PKCS8 "
     "converts it)"},
    {"PGP PUBLIC KEY BLOCK", "an OpenPGP key, which is neither PKCS#8 nor SEC1"},
    {"PGP PRIVATE KEY BLOCK", "an OpenPGP key, which is neither PKCS#8 nor SEC1"},
};
// Blocks that hold no key at all.
constexpr const char* other_labels[] = {
    "CERTIFICATE",
    "TRUSTED CERTIFICATE",
    "X509 CERTIFICATE",
    "X509 CRL",
    "CERTIFICATE REQUEST",
    "NEW CERTIFICATE REQUEST",
    "PKCS7",
    "CMS",
    "DH PARAMETERS",
    "X9.42 DH PARAMETERS",
    "DSA PARAMETERS",
    "PARAMETERS",
    "PGP MESSAGE",
};

// What the block labelled `label` holds, when it is a key we read; refuses it otherwise,
// saying what it is.
structure structure_of(const char* label) {
  for (const key_label& k : key_labels)
    if (std::strcmp(label, k.label) == 0) return k.holds;
  for (const auto& [known, words] : foreign_key_labels)
    if (std::strcmp(label, known) == 0) VORN_KEY_FILE_REFUSE(not_an_ec_key, words);
  for (const auto& [known, words] : foreign_format_labels)
    if (std::strcmp(label, known) == 0) VORN_KEY_FILE_REFUSE(not_a_key_file, words);
  for (const char* known : other_labels)
    if (std::strcmp(label, known) == 0)
      VORN_KEY_FILE_REFUSE(not_a_key_file, std::string("a PEM \"") + known + "\" block, not a key");
  VORN_KEY_FILE_REFUSE(not_a_key_file, "a PEM block of a kind that holds no EC key");
}

constexpr const char* parameters_label = "EC PARAMETERS";

// The blocks of PEM `file`, each checked to be one that may stand in a key file; the
// key's block is returned with the curve of the EC PARAMETERS block before it, if any.
struct pem_contents {
  std::unique_ptr<pem_block> key_block;
  structure holds = structure::pkcs8;
  int parameters_nid = NID_undef;
  bool has_parameters = false;
};

pem_contents pem_blocks(bytes file) {
  vorn::bio in(BIO_new_mem_buf(file.data(), int(file.size())));
  if (!in) openssl_failed("read from memory");
  pem_contents out;
  while (std::unique_ptr<pem_block> block = next_block(in)) {
    if (std::strcmp(block->name, parameters_label) == 0) {
      if (out.has_parameters || out.key_block)
        VORN_KEY_FILE_REFUSE(not_a_key_file, "an EC PARAMETERS block after the first block");
      const unsigned char* p = block->data;
      vorn::ec_group group(d2i_ECPKParameters(nullptr, &p, block->length));
      if (!group || p != block->data + block->length)
        VORN_KEY_FILE_REFUSE(not_a_key_file, "an EC PARAMETERS block that holds no valid curve");
      out.has_parameters = true;
      out.parameters_nid = EC_GROUP_get_curve_name(group);
      continue;
    }
    if (out.key_block)
      VORN_KEY_FILE_REFUSE(not_a_key_file, "more than one PEM block besides EC PARAMETERS");
    out.holds = structure_of(block->name);
    out.key_block = std::move(block);
  }
  if (!out.key_block) {
    if (out.has_parameters) VORN_KEY_FILE_REFUSE(not_a_key_file, "EC parameters, but no key");
    VORN_KEY_FILE_REFUSE(not_a_key_file, "neither PEM nor DER of a key");
  }
  return out;
}

// The legacy encryption that `block`'s header names; cipher null when it names none.
EVP_CIPHER_INFO legacy_encryption(pem_block& block) {
  EVP_CIPHER_INFO cipher{};
  ERR_clear_error();
  if (PEM_get_EVP_CIPHER_INFO(block.header, &cipher) != 1) {
    const unsigned long e = ERR_peek_last_error();
    if (ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_UNSUPPORTED_ENCRYPTION)
      VORN_KEY_FILE_REFUSE(unsupported_encryption,
                           "a PEM block encrypted with a cipher not read here");
    VORN_KEY_FILE_REFUSE(not_a_key_file, "a PEM block with a malformed header");
  }
  return cipher;
}

key read_pem(bytes file, const passphrase_source& source) {
  pem_contents contents = pem_blocks(file);
  pem_block& block = *contents.key_block;
  reader r(source, encoding::pem);
  EVP_CIPHER_INFO cipher = legacy_encryption(block);
  key out;
  if (cipher.cipher) {
    if (contents.holds == structure::encrypted_pkcs8)
      VORN_KEY_FILE_REFUSE(unsupported_encryption, "an encrypted key encrypted once more");
    check_legacy_cipher(cipher);
    decrypt_legacy(cipher, block.data, &block.length, r.passphrase());
    try {
      out = r.from_der(bytes(block.data, size_t(block.length)), contents.holds);
    } catch (const key_file_exception& e) {
      // Bytes that decrypt to no key were most likely decrypted with the wrong key.
      if (e.problem() != key_file_problem::not_a_key_file) throw;
      VORN_KEY_FILE_REFUSE(wrong_passphrase, "the passphrase does not open the key");
    }
    out.encrypted = true;
  } else {
    out = r.from_der(bytes(block.data, size_t(block.length)), contents.holds);
  }
  if (contents.has_parameters && contents.parameters_nid != facts(out.which).nid)
    VORN_KEY_FILE_REFUSE(not_a_key_file, "an EC PARAMETERS block of another curve than the key");
  return out;
}

void check_size(bytes file) {
  if (file.size() > max_file_size)
    VORN_KEY_FILE_REFUSE(
        too_large, "more than the " + std::to_string(max_file_size) + " bytes a key file may have");
  if (file.empty()) VORN_KEY_FILE_REFUSE(not_a_key_file, "an empty file");
}

}  // namespace
}  // namespace detail

encoding detect_encoding(std::span<const unsigned char> file) noexcept {
  static constexpr std::string_view begin = "-----BEGIN ";
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (text.starts_with(begin)) return encoding::pem;
  return text.find(std::string("\n").append(begin)) == std::string_view::npos ? encoding::der
                                                                              : encoding::pem;
}

bool is_encrypted(std::span<const unsigned char> file) {
  detail::error_queue_cleared cleared;
  if (file.size() > max_file_size) detail::check_size(file);
  try {
    if (detect_encoding(file) == encoding::pem) {
      detail::pem_contents contents = detail::pem_blocks(file);
      return contents.holds == detail::structure::encrypted_pkcs8 ||
             detail::legacy_encryption(*contents.key_block).cipher != nullptr;
    }
    detail::check_one_sequence(file);
    const unsigned char* p = file.data();
    vorn::x509_sig sig(d2i_X509_SIG(nullptr, &p, long(file.size())));
    return sig && p == file.data() + file.size();
  } catch (const key_file_exception&) {
    return false;
  }
}

key read(std::span<const unsigned char> file, const passphrase_source& passphrase) {
  detail::error_queue_cleared cleared;
  detail::check_size(file);
  if (detect_encoding(file) == encoding::pem) return detail::read_pem(file, passphrase);
  return detail::reader(passphrase, encoding::der).from_der(file, std::nullopt);
}

}  // namespace vorn::crypto::key_files
