// Uses a few pieces of the installed package, as another project would.
#include <cstdio>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/config.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/exception.hpp>

int main() {
  vorn::sha256 h = vorn::sha256::hash("consumer");
  std::string text = vorn::to_base58(h.data(), h.data_size());
  velqa::chain::chain_identity id(h);
  id.reflector_init();
  try {
    VORN_ASSERT(text.empty(), "text is ${t}", ("t", text));
  } catch (const vorn::assert_exception& e) {
    std::printf("%s %s\n", velqa::chain::name_to_string(velqa::chain::config::system_account_name).c_str(),
                e.get_log().front().get_message().c_str());
    return 0;
  }
  return 1;
}
