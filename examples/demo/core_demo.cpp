// The chain's names and constants, base58 text of a digest, and how a failed check reads.
#include <cstdio>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/config.hpp>
#include <velqa/chain/exceptions.hpp>
#include <velqa/chain/wasm_constraints.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/crypto/config.hpp>
#include <vorn/exception.hpp>

#include "demo.hpp"

using demo::holds;
namespace cfg = velqa::chain::config;

// Prints chain constants, takes a digest through base58 and back, and shows what exceptions carry
// when a check fails. The three sections share no state: DEMO_SECTION registers them during static
// initialization, and main runs them by key, 10 to 12. Where a result can be checked it goes
// through holds, which makes the demo exit with 1 on a false claim. An exception that a section
// does not catch ends that section and counts as a failure in main.
DEMO_SECTION(10, "Chain names and configuration") {
  // The 16-digit padding keeps leading zeros, so all 64 bits of the name are visible.
  std::printf("system account \"%s\" is the 64-bit name 0x%016llx\n",
              velqa::chain::name_to_string(cfg::system_account_name).c_str(),
              static_cast<unsigned long long>(cfg::system_account_name));
  std::printf("permissions: \"%s\", \"%s\"; producers: \"%s\"\n",
              velqa::chain::name_to_string(cfg::owner_name).c_str(),
              velqa::chain::name_to_string(cfg::active_name).c_str(),
              velqa::chain::name_to_string(cfg::producers_account_name).c_str());
  std::printf("a block every %u ms; a budget of %u CPU units and %u bytes of net per block\n",
              cfg::block_interval_ms, cfg::default_max_block_cpu_usage,
              cfg::default_max_block_net_usage);
  std::printf("contract memory at most %u bytes in pages of %u bytes\n",
              velqa::chain::wasm_constraints::maximum_linear_memory,
              velqa::chain::wasm_constraints::wasm_page_size);
  std::printf(
      "key text prefixes: %s, %s_%s_, signatures %s_%s_\n",
      vorn::crypto::config::public_key_legacy_prefix, vorn::crypto::config::public_key_base_prefix,
      vorn::crypto::config::public_key_prefix[0], vorn::crypto::config::signature_base_prefix,
      vorn::crypto::config::signature_prefix[1]);
}

DEMO_SECTION(11, "A digest in base58 and back") {
  vorn::sha256 digest = vorn::sha256::hash("hello, chain");
  std::string text = vorn::to_base58(digest.data(), digest.data_size());
  vorn::sha256 back;
  // The count is tested along with the bytes, because a decode that yields fewer than 32 bytes is
  // not a full digest.
  size_t n = vorn::from_base58(text, back.data(), back.data_size());
  std::printf("sha256(\"hello, chain\") = %s\nbase58: %s\nread back %zu bytes: %s\n",
              digest.str().c_str(), text.c_str(), n,
              holds(n == 32 && back == digest) ? "the same digest" : "DIFFERENT");
  try {
    (void)vorn::from_base58("not-base58-0OIl", back.data(), back.data_size());
    holds(false);
  } catch (const vorn::exception& e) {
    std::printf("bad text is refused: %s\n", e.get_log().front().get_message().c_str());
  }
}

DEMO_SECTION(12, "A failed check, with every message it gathered") {
  // The assertion runs before the division, so b = 0 throws instead of dividing. The closing macro
  // supplies the catch for this try and is given both a and b, while the assertion's own message
  // names only a.
  auto checked_divide = [](uint64_t a, uint64_t b) {
    try {
      VORN_ASSERT(b != 0, "cannot divide ${a} by zero", ("a", a));
      return a / b;
    }
    VORN_CAPTURE_AND_RETHROW((a)(b))
  };
  try {
    checked_divide(42, 0);
  } catch (const vorn::exception& e) {
    std::printf("%s", e.to_detail_string().c_str());
  }
  try {
    velqa::chain::chain_identity zero;
    zero.reflector_init();
  } catch (const velqa::chain::chain_exception& e) {
    std::printf("an all-zero chain id: %s (%lld): %s\n", e.name().c_str(),
                static_cast<long long>(e.code()), e.get_log().front().get_message().c_str());
  }
}
