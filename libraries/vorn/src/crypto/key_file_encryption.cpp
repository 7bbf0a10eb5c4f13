// Passphrase encryption of key files: the cost of a file's key derivation bounded before
// anything is derived, encrypted PKCS#8 opened and written, and legacy PEM encryption opened.
#include "key_file_encryption.hpp"

#include <climits>
#include <cstring>
#include <string>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

#include "key_file_checks.hpp"

namespace vorn::crypto::key_files::detail {

namespace {

// The name OpenSSL gives the object `nid`, or "" when it has none.
std::string name_of(int nid) {
  // OBJ_nid2sn answers "UNDEF" for NID_undef, so without this test a refusal would name an
  // algorithm "UNDEF"; the empty string makes the callers leave the name out.
  const char* name = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
  return name ? name : "";
}

[[noreturn]] void unsupported(const std::string& what) {
  VORN_KEY_FILE_REFUSE(unsupported_encryption,
                       "an encrypted key whose " + what + " is not one read here");
}

// Refuses an algorithm that OpenSSL cannot fetch here (the legacy provider's DES and RC2,
// for instance), which would otherwise fail later as a wrong passphrase.
void check_cipher(int nid, const char* role) {
  const std::string name = name_of(nid);
  // An empty name leaves the handle null without a fetch, so an identifier OpenSSL does not know
  // and a cipher no provider offers end in the same refusal.
  vorn::evp_cipher cipher(name.empty() ? nullptr
                                       : EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
  if (!cipher) unsupported(std::string(role) + (name.empty() ? "" : " (" + name + ")"));
}

void check_digest(int nid, const char* role) {
  const std::string name = name_of(nid);
  vorn::evp_md md(name.empty() ? nullptr : EVP_MD_fetch(nullptr, name.c_str(), nullptr));
  if (!md) unsupported(std::string(role) + (name.empty() ? "" : " (" + name + ")"));
}

// The value of a parameter that must be a positive integer, or 0 when it is none.
uint64_t positive(const ASN1_INTEGER* a) {
  uint64_t v = 0;
  // The conversion fails for a negative number and for one wider than 64 bits. Both come back as
  // 0, so a count of 2^64 is refused as malformed and not as too costly.
  if (!a || ASN1_INTEGER_get_uint64(&v, a) != 1) return 0;
  return v;
}

void check_iterations(const ASN1_INTEGER* iterations) {
  const uint64_t n = positive(iterations);
  if (n == 0)
    VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with no valid iteration count");
  // The bound itself passes: 100000 iterations are read, 100001 are not.
  if (n > max_iterations)
    VORN_KEY_FILE_REFUSE(too_costly,
                         "an encrypted key whose key derivation asks for more than "
                         "the " +
                             std::to_string(max_iterations) + " iterations a read allows");
}

void check_scrypt(const SCRYPT_PARAMS* s) {
  // At N = 16384 and r = 8 the product N·r is 131072, exactly the memory bound, and 131072 / 8192
  // gives the 16 MiB named in the refusal.
  const uint64_t n = positive(s->costParameter), r = positive(s->blockSize),
                 p = positive(s->parallelizationParameter);
  if (n < 2 || r == 0 || p == 0)
    VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with malformed scrypt parameters");
  // Each factor is bounded before any product is formed, so no product overflows.
  if (n > max_scrypt_blocks || r > max_scrypt_blocks || n * r > max_scrypt_blocks)
    VORN_KEY_FILE_REFUSE(too_costly,
                         "an encrypted key whose scrypt derivation asks for more "
                         "than the " +
                             std::to_string(max_scrypt_blocks / 8192) +
                             " MiB of memory a read allows");
  // N·r is at most 131072 by now, and p is held to the same figure before it multiplies, so the
  // product stays within 2^34. N = 8192, r = 8, p = 2 just passes; N = 16384 with the same r and p
  // gives 262144 and is refused.
  if (p > max_scrypt_work || n * r * p > max_scrypt_work)
    VORN_KEY_FILE_REFUSE(too_costly,
                         "an encrypted key whose scrypt derivation asks for more work (N·r·p "
                         "above " +
                             std::to_string(max_scrypt_work) + ") than a read allows");
}

// The parameters of type T that the SEQUENCE `parameter` encodes, or null.
template <typename T>
T* unpacked(const ASN1_ITEM* item, const ASN1_TYPE* parameter) {
  // The caller owns the structure and must put it in a handle. The cast is unchecked, so `item`
  // has to be the ASN.1 description of T itself.
  return parameter ? static_cast<T*>(ASN1_TYPE_unpack_sequence(item, parameter)) : nullptr;
}

void check_pbes2(const ASN1_TYPE* parameter) {
  vorn::pbe2_param pbe2(unpacked<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), parameter));
  if (!pbe2 || !pbe2.obj->keyfunc || !pbe2.obj->encryption)
    VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with malformed PBES2 parameters");
  // The derivation and the cipher are separate algorithms in PBES2, so each is checked by itself.
  check_cipher(OBJ_obj2nid(pbe2.obj->encryption->algorithm), "cipher");
  const ASN1_TYPE* kdf_parameter = pbe2.obj->keyfunc->parameter;
  switch (OBJ_obj2nid(pbe2.obj->keyfunc->algorithm)) {
    case NID_id_pbkdf2: {
      vorn::pbkdf2_param kdf(unpacked<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), kdf_parameter));
      if (!kdf)
        VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with malformed PBKDF2 parameters");
      int digest = NID_sha1;  // the PRF when none is named: HMAC-SHA1
      // The lookup turns the HMAC's identifier into that of its digest, hmacWithSHA256 into
      // SHA-256 for instance, because the digest is what check_digest can fetch.
      if (kdf.obj->prf && !EVP_PBE_find(EVP_PBE_TYPE_PRF, OBJ_obj2nid(kdf.obj->prf->algorithm),
                                        nullptr, &digest, nullptr))
        unsupported("PBKDF2 pseudo-random function");
      check_digest(digest, "PBKDF2 pseudo-random function");
      check_iterations(kdf.obj->iter);
      return;
    }
    case NID_id_scrypt: {
      vorn::scrypt_params kdf(
          unpacked<SCRYPT_PARAMS>(ASN1_ITEM_rptr(SCRYPT_PARAMS), kdf_parameter));
      if (!kdf)
        VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with malformed scrypt parameters");
      check_scrypt(kdf);
      return;
    }
    default:
      unsupported("key derivation");
  }
}

// PKCS#5 v1 and PKCS#12 schemes: one algorithm names both the cipher and the digest.
void check_pbes1(int scheme, const ASN1_TYPE* parameter) {
  int cipher = NID_undef, digest = NID_undef;
  // The table gives both halves of the scheme: pbeWithMD5AndDES-CBC, for example, yields DES-CBC
  // and MD5, which are then fetched separately.
  if (!EVP_PBE_find(EVP_PBE_TYPE_OUTER, scheme, &cipher, &digest, nullptr))
    unsupported("encryption scheme" +
                (name_of(scheme).empty() ? "" : " (" + name_of(scheme) + ")"));
  check_cipher(cipher, "cipher");
  check_digest(digest, "digest");
  vorn::pbe_param pbe(unpacked<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), parameter));
  if (!pbe) VORN_KEY_FILE_REFUSE(not_a_key_file, "an encrypted key with malformed parameters");
  check_iterations(pbe.obj->iter);
}

// Copies the passphrase into OpenSSL's buffer, which PEM_do_header wipes after use. Cannot
// throw, so nothing has to cross OpenSSL's frames.
int give_passphrase(char* buffer, int size, int, void* u) {
  const auto* passphrase = static_cast<const vorn::secret_buffer*>(u);
  // A passphrase longer than the buffer is refused, not cut short, since a shortened one would
  // derive another key. The negative result makes PEM_do_header fail, which decrypt_legacy reports
  // as a wrong passphrase.
  if (size < 0 || passphrase->size() > size_t(size)) return -1;
  std::memcpy(buffer, passphrase->data(), passphrase->size());
  return static_cast<int>(passphrase->size());
}

}  // namespace

// from_encrypted calls this before it asks for the passphrase, so nobody is prompted for a file
// that would be refused anyway. decrypt does not repeat the bounds and relies on this call having
// been made.
void check_encryption(const X509_SIG* sig) {
  const X509_ALGOR* algorithm = nullptr;
  X509_SIG_get0(sig, &algorithm, nullptr);
  const int scheme = OBJ_obj2nid(algorithm->algorithm);
  if (scheme == NID_pbes2)
    check_pbes2(algorithm->parameter);
  else
    check_pbes1(scheme, algorithm->parameter);
}

vorn::pkcs8_priv_key_info decrypt(const X509_SIG* sig, const vorn::secret_buffer& passphrase) {
  // OpenSSL takes the length as an int, and a larger size would not survive the cast below.
  if (passphrase.size() > size_t(INT_MAX))
    VORN_KEY_FILE_REFUSE(wrong_passphrase, "the passphrase does not open the key");
  PKCS8_PRIV_KEY_INFO* info =
      PKCS8_decrypt_ex(sig, reinterpret_cast<const char*>(passphrase.data()),
                       static_cast<int>(passphrase.size()), nullptr, nullptr);
  // A null result does not say why it failed. Calling it a wrong passphrase is reasonable only
  // because check_encryption has already refused the algorithms that cannot be fetched.
  if (!info) VORN_KEY_FILE_REFUSE(wrong_passphrase, "the passphrase does not open the key");
  return vorn::pkcs8_priv_key_info(info);
}

vorn::x509_sig encrypt(PKCS8_PRIV_KEY_INFO* info, const vorn::secret_buffer& passphrase) {
  if (passphrase.size() > size_t(INT_MAX))
    VORN_KEY_FILE_REFUSE(unsupported_encryption, "a passphrase of 2 GiB or more");
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) openssl_failed("draw a salt");
  // The null argument after the salt's size is the IV, which OpenSSL then draws at random. The
  // cost written equals the bounds of check_scrypt, so raising it without them would produce files
  // that read refuses.
  vorn::x509_algor scheme(PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), salt, sizeof salt, nullptr,
                                                write_scrypt_n, write_scrypt_r, write_scrypt_p));
  if (!scheme) openssl_failed("set up the encryption");
  X509_SIG* sig =
      PKCS8_set0_pbe_ex(reinterpret_cast<const char*>(passphrase.data()),
                        static_cast<int>(passphrase.size()), info, scheme, nullptr, nullptr);
  // PKCS8_set0_pbe_ex takes the algorithm over only when it succeeds. Until then `scheme` must
  // keep it, and afterwards must let go, or it would be freed twice.
  if (!sig) openssl_failed("encrypt the key");
  scheme.release();  // now the signature's
  return vorn::x509_sig(sig);
}

void check_legacy_cipher(const EVP_CIPHER_INFO& cipher) {
  const char* name = EVP_CIPHER_get0_name(cipher.cipher);
  // The header's cipher was looked up by name, which does not show that a provider implements it;
  // the fetch does. There is no cost to bound here, as a legacy header carries only a cipher and
  // an IV.
  vorn::evp_cipher fetched(name ? EVP_CIPHER_fetch(nullptr, name, nullptr) : nullptr);
  if (!fetched) unsupported(std::string("cipher") + (name ? std::string(" (") + name + ")" : ""));
}

void decrypt_legacy(EVP_CIPHER_INFO& cipher, unsigned char* data, long* length,
                    const vorn::secret_buffer& passphrase) {
  // Success means only that the padding came out well formed, which a wrong passphrase achieves
  // about once in 256 tries with a block cipher in CBC mode. read_pem therefore also reports
  // plaintext that is no key as a wrong passphrase. The const_cast is needed for the void pointer;
  // give_passphrase only reads through it.
  if (PEM_do_header(&cipher, data, length, give_passphrase,
                    const_cast<vorn::secret_buffer*>(&passphrase)) != 1)
    VORN_KEY_FILE_REFUSE(wrong_passphrase, "the passphrase does not open the key");
}

}  // namespace vorn::crypto::key_files::detail
