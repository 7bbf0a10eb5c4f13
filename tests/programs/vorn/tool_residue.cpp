// The residue check's allocator, loaded into a run of the `vorn` binary (LD_PRELOAD): every
// block freed from start-up to exit is scanned for the secrets the environment names, and
// what is found is written to a report for residue.sh to judge. OpenSSL's entry points that
// the tool calls are interposed too, only to note which of them was running when a block
// was freed, so that a leftover of OpenSSL's is listed with the call that leaves it.
//
// VORN_RESIDUE_WATCH  "name=HEX;name=#DECIMAL;...": secrets of 8 to 64 bytes (a multiple
//                     of 8) in hex, and committed values
// VORN_RESIDUE_REPORT the file the findings are appended to, one a line:
//                     secret|form|OpenSSL call in progress or -|what freed the block|size
#define OPENSSL_SUPPRESS_DEPRECATED
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>

#include "residue.hpp"

namespace {

char watch_text[4096];
char report_path[1024];
int depth = 0;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "name=value;..." in place: each name ends at its '=', each value at its ';'.
void watch_all() {
  char* p = watch_text;
  while (*p) {
    char* name = p;
    char* equals = std::strchr(p, '=');
    if (!equals) return;
    *equals = 0;
    char* value = equals + 1;
    char* end = std::strchr(value, ';');
    if (end) *end = 0;
    if (value[0] == '#') {
      residue::watch_value(name, std::strtoull(value + 1, nullptr, 10));
    } else {
      unsigned char bytes[64];
      const size_t n = std::strlen(value) / 2;
      for (size_t i = 0; i < n && i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(hex_value(value[2 * i]) << 4 | hex_value(value[2 * i + 1]));
      residue::watch_secret(name, bytes, n);
      std::memset(bytes, 0, sizeof bytes);
    }
    if (!end) return;
    p = end + 1;
  }
}

void report() {
  residue::state::watching = false;
  if (!report_path[0]) return;
  const int fd = open(report_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const residue::finding* f = residue::findings();
  for (size_t i = 0; i < residue::finding_count(); ++i) {
    Dl_info info{};
    const char* lib = "unknown code";
    const char* symbol = "";
    if (f[i].caller && dladdr(f[i].caller, &info) && info.dli_fname) {
      lib = std::strrchr(info.dli_fname, '/') ? std::strrchr(info.dli_fname, '/') + 1 : info.dli_fname;
      symbol = info.dli_sname ? info.dli_sname : "";
    }
    char line[1024];
    const int n = std::snprintf(line, sizeof line, "%s|%s|%s|%s %s|%zu\n", f[i].secret, f[i].form,
                                f[i].under ? f[i].under : "-", symbol, lib, f[i].block_size);
    if (n > 0) (void)!write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  }
  if (residue::state::overflowed) (void)!write(fd, "overflow|||-|0\n", 15);
  close(fd);
}

[[gnu::constructor]] void start() {
  const char* watch = std::getenv("VORN_RESIDUE_WATCH");
  const char* path = std::getenv("VORN_RESIDUE_REPORT");
  if (!watch || !path || std::strlen(watch) >= sizeof watch_text ||
      std::strlen(path) >= sizeof report_path)
    return;
  std::strcpy(watch_text, watch);
  std::strcpy(report_path, path);
  watch_all();
  // Registered before anything else is, so it runs last at exit: after the program's static
  // objects and OpenSSL's own clean-up have freed what they hold.
  std::atexit(report);
  residue::state::watching = true;
}

// The OpenSSL call in progress, the outermost one the tool made, for the report.
template <typename Tag, typename R, typename... A>
R through(A... args) {
  static const auto real = reinterpret_cast<R (*)(A...)>(dlsym(RTLD_NEXT, Tag::name));
  if (depth++ == 0) residue::state::current_call = Tag::name;
  struct leave {
    ~leave() {
      if (--depth == 0) residue::state::current_call = nullptr;
    }
  } on_return;
  return real(args...);
}

}  // namespace

#define TOOL_OPENSSL(ret, fn, params, ...)                         \
  namespace {                                                      \
  struct fn##_tag {                                                \
    static constexpr const char* name = #fn;                       \
  };                                                               \
  }                                                                \
  extern "C" ret fn params { return through<fn##_tag, ret>(__VA_ARGS__); }

TOOL_OPENSSL(int, OSSL_DECODER_from_data,
             (OSSL_DECODER_CTX * ctx, const unsigned char** data, size_t* len), ctx, data, len)
TOOL_OPENSSL(int, OSSL_ENCODER_to_data, (OSSL_ENCODER_CTX * ctx, unsigned char** data, size_t* len),
             ctx, data, len)
TOOL_OPENSSL(void, OSSL_DECODER_CTX_free, (OSSL_DECODER_CTX * ctx), ctx)
TOOL_OPENSSL(void, OSSL_ENCODER_CTX_free, (OSSL_ENCODER_CTX * ctx), ctx)
TOOL_OPENSSL(int, EVP_PKEY_fromdata,
             (EVP_PKEY_CTX * ctx, EVP_PKEY** pkey, int selection, OSSL_PARAM* params), ctx, pkey,
             selection, params)
TOOL_OPENSSL(int, EVP_PKEY_todata, (const EVP_PKEY* pkey, int selection, OSSL_PARAM** params),
             pkey, selection, params)
TOOL_OPENSSL(int, EVP_PKEY_get_bn_param, (const EVP_PKEY* pkey, const char* name, BIGNUM** bn),
             pkey, name, bn)
TOOL_OPENSSL(void, EVP_PKEY_free, (EVP_PKEY * pkey), pkey)
TOOL_OPENSSL(void, OSSL_PARAM_free, (OSSL_PARAM * params), params)
TOOL_OPENSSL(OSSL_PARAM*, OSSL_PARAM_BLD_to_param, (OSSL_PARAM_BLD * bld), bld)
TOOL_OPENSSL(void, OSSL_PARAM_BLD_free, (OSSL_PARAM_BLD * bld), bld)
TOOL_OPENSSL(void, BN_clear_free, (BIGNUM * bn), bn)
TOOL_OPENSSL(int, EC_POINT_mul,
             (const EC_GROUP* group, EC_POINT* r, const BIGNUM* n, const EC_POINT* q,
              const BIGNUM* m, BN_CTX* ctx),
             group, r, n, q, m, ctx)
TOOL_OPENSSL(int, EVP_PKEY_derive, (EVP_PKEY_CTX * ctx, unsigned char* key, size_t* keylen), ctx,
             key, keylen)
TOOL_OPENSSL(int, EVP_PKEY_sign,
             (EVP_PKEY_CTX * ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
              size_t tbslen),
             ctx, sig, siglen, tbs, tbslen)
TOOL_OPENSSL(ECDSA_SIG*, ECDSA_do_sign, (const unsigned char* dgst, int dlen, EC_KEY* eckey), dgst,
             dlen, eckey)
TOOL_OPENSSL(int, ECDH_compute_key,
             (void* out, size_t outlen, const EC_POINT* pub_key, const EC_KEY* ecdh,
              void* (*kdf)(const void* in, size_t inlen, void* out, size_t* outlen)),
             out, outlen, pub_key, ecdh, kdf)
TOOL_OPENSSL(int, EC_KEY_set_private_key, (EC_KEY * key, const BIGNUM* prv), key, prv)
TOOL_OPENSSL(int, EC_KEY_generate_key, (EC_KEY * key), key)
TOOL_OPENSSL(void, EC_KEY_free, (EC_KEY * key), key)
TOOL_OPENSSL(void, BN_CTX_free, (BN_CTX * ctx), ctx)
