// Wrappers around the OpenSSL and curve-layer calls that the key code makes with a secret.
// The outermost wrapped call on the stack is charged with whatever it leaves below its
// caller's stack pointer, and that region is then put back as it was, so that the scan after
// the watched call sees only what the library's own frames left. OpenSSL's functions are
// replaced by symbol interposition (the program's definitions come first, dlsym finds the
// library's); the layer's, which are linked statically, through the linker's --wrap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <dlfcn.h>

#include <tuple>
#include <type_traits>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/sha.h>

#include <secp256k1_legacy/secp256k1.hpp>

#include "residue.hpp"

namespace {

// RTLD_NEXT starts the search in the objects loaded after the one that holds this code, so it
// skips the wrapper of the same name. A default search would find that wrapper first and the call
// would recurse without end. F must be the exact function pointer type, because the cast checks
// nothing.
template <typename F>
F real_openssl(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Each wrapper has the signature of the function it wraps and tail-calls bracketed<Tag>
// with the same arguments, so it adds no frame of its own. Outside a watched run, or inside
// another wrapped call, the call goes straight through. Otherwise the arguments are parked
// in static storage and the real call is made from call_parked, whose frame lies below the
// bracket's stack pointer, in the region charged to the call; the bracket's own frame never
// holds them.
template <typename Tag, typename R, typename... A>
struct parking {
  // One slot exists per tag and signature, shared by all threads, so only one parked call of a
  // given function may be under way at a time. A nested call does not disturb it, because
  // bracketed parks only after openssl_enter has returned true. The tuple is default-constructed,
  // so each argument type must allow that.
  static inline std::tuple<A...> args;
  // Parked beside the arguments so that call_parked needs no parameters, and bracketed hands
  // nothing over in registers or on the stack.
  static inline R (*real)(A...) = nullptr;
};

// Must stay out of line: merged into bracketed, it would load the arguments into that frame, above
// the recorded stack pointer and so outside the region charged to the call.
template <typename Tag, typename R, typename... A>
[[gnu::noinline]] R call_parked() {
  using park = parking<Tag, R, A...>;
  // std::apply spreads the tuple into an ordinary argument list. The same line serves a void R,
  // since a void expression may be returned from a void function.
  return std::apply(park::real, park::args);
}

// Callers name only Tag; R and A are deduced from the function pointer and again from the
// arguments, and the two deductions must agree. An argument of another type, such as a literal 0
// for a size_t, therefore fails to compile instead of being converted. Kept out of line so that
// the stack pointer and frame address taken below belong to this function's own frame.
template <typename Tag, typename R, typename... A>
[[gnu::noinline]] R bracketed(R (*real)(A...), A... args) {
  // A false return covers both the unwatched and the nested case. Either way openssl_leave_nested
  // must follow the real call; the charged path never calls it and finishes with openssl_after
  // instead.
  if (!residue::openssl_enter()) {
    // A void result cannot be held in a variable, and something still has to run after the call,
    // so the two kinds of return type need separate branches.
    if constexpr (std::is_void_v<R>) {
      real(args...);
      residue::openssl_leave_nested();
      return;
    } else {
      R result = real(args...);
      residue::openssl_leave_nested();
      return result;
    }
  }
  using park = parking<Tag, R, A...>;
  park::real = real;
  park::args = std::tuple<A...>(args...);
  // The name is a string literal of the tag, so the pointer stays valid for the whole run. It is
  // set for the time of the real call and cleared once openssl_after has returned.
  residue::state::current_call = Tag::name;
  // Emits no instruction, but forbids the compiler to move the stores above past this point, so
  // the parked values are in memory before the stack pointer is read. It orders nothing between
  // threads.
  __asm__ volatile("" : : : "memory");
  // The stack grows downwards, so the frames of call_parked and of what it calls lie below this
  // address. One value is read and passed on to the steps before and after the call, so that they
  // speak of the same boundary.
  unsigned char* sp = residue::stack_pointer();
  // The frame ends where the return address does, 16 bytes above the frame pointer.
  residue::note_bracket(sp, static_cast<unsigned char*>(__builtin_frame_address(0)) + 16, Tag::name,
                        Tag::where);
  // Has to be the last step before the call: any other function run in between would write below
  // sp, and its traces would be charged to the library.
  residue::openssl_before(sp);
  if constexpr (std::is_void_v<R>) {
    call_parked<Tag, R, A...>();
    // Comes directly after the call, since any function called first would overwrite part of what
    // the library left below sp.
    residue::openssl_after(sp, Tag::name, Tag::where);
    residue::state::current_call = nullptr;
    // Sets each parked pointer to null and each number to 0, so that the arguments do not outlive
    // the call in static storage. It must wait until the call has returned, because call_parked
    // reads the tuple in place.
    park::args = {};
  } else {
    // The result is kept in this frame or a register, not below sp, so it survives the steps that
    // follow.
    R result = call_parked<Tag, R, A...>();
    residue::openssl_after(sp, Tag::name, Tag::where);
    residue::state::current_call = nullptr;
    park::args = {};
    return result;
  }
}

// Strips the parentheses that let a comma-separated list travel as one macro argument:
// RESIDUE_UNPACK (s, len, ret) becomes s, len, ret.
#define RESIDUE_UNPACK(...) __VA_ARGS__
// For BIO_free this yields a BIO_free_tag named "BIO_free" and an extern "C" definition of
// BIO_free, whose signature must match OpenSSL's header or the compiler rejects it. The library's
// address is looked up once, on the first call, and before bracketed is entered, so the stack that
// dlsym uses is not charged to the function.
#define RESIDUE_OPENSSL(ret, fn, params, args)                             \
  namespace {                                                              \
  struct fn##_tag {                                                        \
    static constexpr const char* name = #fn;                               \
    static constexpr residue::place where = residue::place::openssl_stack; \
  };                                                                       \
  }                                                                        \
  extern "C" ret fn params {                                               \
    static const auto real = real_openssl<ret(*) params>(#fn);             \
    return bracketed<fn##_tag>(real, RESIDUE_UNPACK args);                 \
  }

// Here R becomes BIGNUM* and A becomes const unsigned char*, int, BIGNUM*. Parameter names are
// free, but the last list must repeat them in the order of the signature.
RESIDUE_OPENSSL(BIGNUM*, BN_bin2bn, (const unsigned char* s, int len, BIGNUM* ret), (s, len, ret))
RESIDUE_OPENSSL(int, BN_bn2binpad, (const BIGNUM* a, unsigned char* to, int tolen), (a, to, tolen))
RESIDUE_OPENSSL(int, EC_POINT_mul,
                (const EC_GROUP* group, EC_POINT* r, const BIGNUM* n, const EC_POINT* q,
                 const BIGNUM* m, BN_CTX* ctx),
                (group, r, n, q, m, ctx))
RESIDUE_OPENSSL(int, EC_KEY_set_private_key, (EC_KEY * key, const BIGNUM* prv), (key, prv))
RESIDUE_OPENSSL(EC_KEY*, EC_KEY_dup, (const EC_KEY* key), (key))
RESIDUE_OPENSSL(int, EC_KEY_generate_key, (EC_KEY * key), (key))
RESIDUE_OPENSSL(int, ECDSA_sign,
                (int type, const unsigned char* dgst, int dlen, unsigned char* sig,
                 unsigned int* siglen, EC_KEY* eckey),
                (type, dgst, dlen, sig, siglen, eckey))
RESIDUE_OPENSSL(ECDSA_SIG*, ECDSA_do_sign, (const unsigned char* dgst, int dlen, EC_KEY* eckey),
                (dgst, dlen, eckey))
RESIDUE_OPENSSL(int, ECDH_compute_key,
                (void* out, size_t outlen, const EC_POINT* pub_key, const EC_KEY* ecdh,
                 void* (*kdf)(const void* in, size_t inlen, void* out, size_t* outlen)),
                (out, outlen, pub_key, ecdh, kdf))
RESIDUE_OPENSSL(unsigned char*, SHA512, (const unsigned char* d, size_t n, unsigned char* md),
                (d, n, md))
RESIDUE_OPENSSL(int, EVP_Digest,
                (const void* data, size_t count, unsigned char* md, unsigned int* size,
                 const EVP_MD* type, ENGINE* impl),
                (data, count, md, size, type, impl))

RESIDUE_OPENSSL(void, EC_KEY_free, (EC_KEY * key), (key))
RESIDUE_OPENSSL(void, BN_with_flags, (BIGNUM * dest, const BIGNUM* b, int flags), (dest, b, flags))

// The key-file module's calls that see a secret: decoding, encoding, checking and freeing
// keys, PEM blocks and PKCS#8 structures, and the passphrase encryption.
RESIDUE_OPENSSL(int, OSSL_DECODER_from_data,
                (OSSL_DECODER_CTX * ctx, const unsigned char** pdata, size_t* pdata_len),
                (ctx, pdata, pdata_len))
RESIDUE_OPENSSL(int, OSSL_ENCODER_to_bio, (OSSL_ENCODER_CTX * ctx, BIO* out), (ctx, out))
RESIDUE_OPENSSL(int, EVP_PKEY_fromdata,
                (EVP_PKEY_CTX * ctx, EVP_PKEY** ppkey, int selection, OSSL_PARAM params[]),
                (ctx, ppkey, selection, params))
RESIDUE_OPENSSL(int, EVP_PKEY_get_params, (const EVP_PKEY* pkey, OSSL_PARAM params[]),
                (pkey, params))
RESIDUE_OPENSSL(int, EVP_PKEY_pairwise_check, (EVP_PKEY_CTX * ctx), (ctx))
RESIDUE_OPENSSL(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
RESIDUE_OPENSSL(int, PEM_read_bio_ex,
                (BIO * bp, char** name, char** header, unsigned char** data, long* len,
                 unsigned int flags),
                (bp, name, header, data, len, flags))
RESIDUE_OPENSSL(int, PEM_do_header,
                (EVP_CIPHER_INFO * cipher, unsigned char* data, long* len,
                 pem_password_cb* callback, void* u),
                (cipher, data, len, callback, u))
RESIDUE_OPENSSL(PKCS8_PRIV_KEY_INFO*, PKCS8_decrypt_ex,
                (const X509_SIG* p8, const char* pass, int passlen, OSSL_LIB_CTX* ctx,
                 const char* propq),
                (p8, pass, passlen, ctx, propq))
RESIDUE_OPENSSL(X509_SIG*, PKCS8_set0_pbe_ex,
                (const char* pass, int passlen, PKCS8_PRIV_KEY_INFO* p8inf, X509_ALGOR* pbe,
                 OSSL_LIB_CTX* ctx, const char* propq),
                (pass, passlen, p8inf, pbe, ctx, propq))
RESIDUE_OPENSSL(PKCS8_PRIV_KEY_INFO*, d2i_PKCS8_PRIV_KEY_INFO,
                (PKCS8_PRIV_KEY_INFO * *a, const unsigned char** in, long len), (a, in, len))
RESIDUE_OPENSSL(int, i2d_PKCS8_PRIV_KEY_INFO, (const PKCS8_PRIV_KEY_INFO* a, unsigned char** out),
                (a, out))
RESIDUE_OPENSSL(void, PKCS8_PRIV_KEY_INFO_free, (PKCS8_PRIV_KEY_INFO * a), (a))
RESIDUE_OPENSSL(int, BIO_free, (BIO * a), (a))
RESIDUE_OPENSSL(void, CRYPTO_secure_clear_free, (void* ptr, size_t num, const char* file, int line),
                (ptr, num, file, line))

// --- the curve layer ----------------------------------------------------------------------

using secp256k1_legacy::secp256k1_context_t;
using nonce_fn = secp256k1_legacy::secp256k1_nonce_function_t;

// With --wrap, the linker sends undefined references to a symbol to __wrap_ plus its name, and
// resolves __real_ plus its name to the library's definition. The asm labels tie readable names to
// those two symbols, so no dlsym is needed. Calls from inside the object file that defines the
// function are not redirected.
#define RESIDUE_LAYER(ret, fn, mangled, params, args)                    \
  extern "C" ret real_##fn params __asm__("__real_" mangled);            \
  extern "C" ret wrap_##fn params __asm__("__wrap_" mangled);            \
  namespace {                                                            \
  struct fn##_tag {                                                      \
    static constexpr const char* name = #fn;                             \
    static constexpr residue::place where = residue::place::layer_stack; \
  };                                                                     \
  }                                                                      \
  ret wrap_##fn params { return bracketed<fn##_tag>(&real_##fn, RESIDUE_UNPACK args); }

// The mangled name encodes the parameter types: the closing PhPiPKhi stands for pub, len, seckey
// and compressed. It must match the name given to --wrap, or the __real_ symbol stays undefined
// and linking fails. The parameter list is not compared with the layer's header, so a wrong type
// there would compile and link; change both together.
RESIDUE_LAYER(int, secp256k1_ec_pubkey_create,
              "_ZN16secp256k1_legacy26secp256k1_ec_pubkey_createEPKNS_24secp256k1_context_"
              "structEPhPiPKhi",
              (const secp256k1_context_t* ctx, unsigned char* pub, int* len,
               const unsigned char* seckey, int compressed),
              (ctx, pub, len, seckey, compressed))
RESIDUE_LAYER(int, secp256k1_ecdsa_sign_compact,
              "_ZN16secp256k1_legacy28secp256k1_ecdsa_sign_compactEPKNS_24secp256k1_context_"
              "structEPKhPhS4_PFiS5_S4_S4_jPKvES7_Pi",
              (const secp256k1_context_t* ctx, const unsigned char* msg, unsigned char* sig,
               const unsigned char* seckey, nonce_fn noncefp, const void* ndata, int* recid),
              (ctx, msg, sig, seckey, noncefp, ndata, recid))
RESIDUE_LAYER(int, secp256k1_ec_pubkey_tweak_mul,
              "_ZN16secp256k1_legacy29secp256k1_ec_pubkey_tweak_mulEPKNS_24secp256k1_context_"
              "structEPhiPKh",
              (const secp256k1_context_t* ctx, unsigned char* pub, int len,
               const unsigned char* tweak),
              (ctx, pub, len, tweak))
RESIDUE_LAYER(int, secp256k1_pedersen_commit,
              "_ZN16secp256k1_legacy25secp256k1_pedersen_commitEPKNS_24secp256k1_context_"
              "structEPhPKhm",
              (const secp256k1_context_t* ctx, unsigned char* commit, const unsigned char* blind,
               unsigned long value),
              (ctx, commit, blind, value))
RESIDUE_LAYER(int, secp256k1_pedersen_blind_sum,
              "_ZN16secp256k1_legacy28secp256k1_pedersen_blind_sumEPKNS_24secp256k1_context_"
              "structEPhPKPKhii",
              (const secp256k1_context_t* ctx, unsigned char* out,
               const unsigned char* const* blinds, int n, int npositive),
              (ctx, out, blinds, n, npositive))
RESIDUE_LAYER(int, secp256k1_rangeproof_sign,
              "_ZN16secp256k1_legacy25secp256k1_rangeproof_signEPKNS_24secp256k1_context_"
              "structEPhPimPKhS6_S6_iim",
              (const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
               unsigned long min_value, const unsigned char* commit, const unsigned char* blind,
               const unsigned char* nonce, int exp, int min_bits, unsigned long value),
              (ctx, proof, plen, min_value, commit, blind, nonce, exp, min_bits, value))
RESIDUE_LAYER(int, secp256k1_rangeproof_rewind,
              "_ZN16secp256k1_legacy27secp256k1_rangeproof_rewindEPKNS_24secp256k1_context_"
              "structEPhPmS3_PiPKhS4_S4_S7_S7_i",
              (const secp256k1_context_t* ctx, unsigned char* blind_out, unsigned long* value_out,
               unsigned char* message_out, int* outlen, const unsigned char* nonce,
               unsigned long* min_value, unsigned long* max_value, const unsigned char* commit,
               const unsigned char* proof, int plen),
              (ctx, blind_out, value_out, message_out, outlen, nonce, min_value, max_value, commit,
               proof, plen))
