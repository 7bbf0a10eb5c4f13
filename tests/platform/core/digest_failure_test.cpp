// A digest that OpenSSL fails to start, update or finish fails the hash, saying which step
// failed, and the context made for it is freed on that path too: the linker sends the core's
// calls of these functions here (--wrap), so that any one step can fail on request and the
// contexts made and freed can be counted.
#include <openssl/evp.h>

#include <string>

#include <gtest/gtest.h>

#include <vorn/core/exception_base.hpp>
#include <vorn/core/hash.hpp>

namespace {
enum class step { none, init, update, final };
step failing = step::none;
long made = 0, freed = 0;
}  // namespace

extern "C" {
int __real_EVP_DigestInit_ex(EVP_MD_CTX* c, const EVP_MD* type, ENGINE* e);
int __wrap_EVP_DigestInit_ex(EVP_MD_CTX* c, const EVP_MD* type, ENGINE* e) {
  return failing == step::init ? 0 : __real_EVP_DigestInit_ex(c, type, e);
}
int __real_EVP_DigestUpdate(EVP_MD_CTX* c, const void* d, size_t n);
int __wrap_EVP_DigestUpdate(EVP_MD_CTX* c, const void* d, size_t n) {
  return failing == step::update ? 0 : __real_EVP_DigestUpdate(c, d, n);
}
int __real_EVP_DigestFinal_ex(EVP_MD_CTX* c, unsigned char* md, unsigned int* n);
int __wrap_EVP_DigestFinal_ex(EVP_MD_CTX* c, unsigned char* md, unsigned int* n) {
  return failing == step::final ? 0 : __real_EVP_DigestFinal_ex(c, md, n);
}
EVP_MD_CTX* __real_EVP_MD_CTX_new();
EVP_MD_CTX* __wrap_EVP_MD_CTX_new() {
  EVP_MD_CTX* c = __real_EVP_MD_CTX_new();
  if (c) ++made;
  return c;
}
void __real_EVP_MD_CTX_free(EVP_MD_CTX* c);
void __wrap_EVP_MD_CTX_free(EVP_MD_CTX* c) {
  if (c) ++freed;
  __real_EVP_MD_CTX_free(c);
}
}

namespace {

TEST(DigestFailure, FailsTheHashNamingTheStepAndFreesTheContext) {
  const struct {
    step fails;
    const char* says;
  } cases[] = {
      {step::init, "OpenSSL failed to start a digest"},
      {step::update, "OpenSSL failed to update a digest"},
      {step::final, "OpenSSL failed to finish a digest"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.says);
    made = freed = 0;
    failing = t.fails;
    try {
      vorn::sha256::encoder e;
      e.write("abc", 3);
      (void)e.result();
      ADD_FAILURE() << "the hash did not fail";
    } catch (const vorn::exception& x) {
      EXPECT_NE(x.to_detail_string().find(t.says), std::string::npos) << x.to_detail_string();
    }
    failing = step::none;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(freed, made) << "every context made is freed";
  }
  // And once nothing fails, the encoder hashes as before.
  vorn::sha256::encoder e;
  e.write("abc", 3);
  EXPECT_EQ(e.result().str(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
