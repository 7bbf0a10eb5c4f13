// Uses the installed package as another project would, and checks what only an installed
// copy can show: the version it was built as, the source paths its errors name, and that
// every intrinsic is registered.
#include <cstdio>
#include <cstring>
#include <string>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/config.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/exception.hpp>
#include <vorn/fixed_real.hpp>
#include <vorn/version.hpp>
#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>

static_assert(vorn::version::major == VORN_VERSION_MAJOR &&
              vorn::version::minor == VORN_VERSION_MINOR &&
              vorn::version::patch == VORN_VERSION_PATCH);

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what.c_str());
    ++failures;
  }
}

}  // namespace

int main() {
  const std::string composed = std::to_string(VORN_VERSION_MAJOR) + "." +
                               std::to_string(VORN_VERSION_MINOR) + "." +
                               std::to_string(VORN_VERSION_PATCH);
  check(composed == VORN_VERSION_STRING, "VORN_VERSION_STRING is " +
                                             std::string(VORN_VERSION_STRING) +
                                             ", the numbers say " + composed);
  check(std::strcmp(vorn::version::text, VORN_EXPECTED_VERSION) == 0,
        "the header says " + std::string(vorn::version::text) +
            ", the package " VORN_EXPECTED_VERSION);

  vorn::sha256 h = vorn::sha256::hash("consumer");
  std::string text = vorn::to_base58(h.data(), h.data_size());
  velqa::chain::chain_identity id(h);
  id.reflector_init();
  try {
    VORN_ASSERT(text.empty(), "text is ${t}", ("t", text));
    check(false, "VORN_ASSERT did not throw");
  } catch (const vorn::assert_exception& e) {
    check(e.get_log().front().get_message() == "text.empty(): text is " + text,
          "assertion message: " + e.get_log().front().get_message());
  }
  check(velqa::chain::name_to_string(velqa::chain::config::system_account_name) == "velqa",
        "system account name");

  // The library was built elsewhere: its contexts name files from its own source root.
  try {
    (void)(vorn::fixed_real(1) / vorn::fixed_real(0));
    check(false, "division by zero did not throw");
  } catch (const vorn::assert_exception& e) {
    const std::string& file = e.get_log().front().get_context().file();
    check(file == "libraries/vorn/src/fixed_real.cpp", "division by zero raised in " + file);
  }

  // The combined static library keeps the intrinsics only when this is called; a shared
  // library registers them on loading whether or not it is.
  Runtime::initCoreIntrinsics();
  check(Intrinsics::getAll().size() == 30,
        std::to_string(Intrinsics::getAll().size()) + " intrinsics registered, not 30");

  if (failures == 0) std::printf("consumer: the installed package works\n");
  return failures == 0 ? 0 : 1;
}
