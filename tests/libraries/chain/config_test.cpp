// The name encoding, the configuration constants' widths, the prefixes and the root key.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include <velqa/chain/config.hpp>
#include <velqa/chain/genesis_state.hpp>
#include <velqa/chain/wasm_constraints.hpp>
#include <vorn/crypto/config.hpp>

namespace {

namespace cfg = velqa::chain::config;
using velqa::chain::name_to_string;
using velqa::chain::string_to_name;

// Each row is checked in both directions. A name is packed from the top bit down, five bits for
// each of the first twelve characters and the low four bits for the thirteenth. Dot is 0, the
// digits 1 to 5 keep their value and the letters start at a = 6. So "a5" is 6 << 59 plus 5 << 54,
// or 0x3000000000000000 + 0x0140000000000000.
TEST(Names, EncodeAndDecode) {
  const std::pair<uint64_t, const char*> table[] = {
      {cfg::system_account_name, "velqa"},
      {cfg::null_account_name, "velqa.null"},
      {cfg::producers_account_name, "velqa.prods"},
      {cfg::majority_producers_permission_name, "prod.major"},
      {cfg::minority_producers_permission_name, "prod.minor"},
      {cfg::velqa_auth_scope, "velqa.auth"},
      {cfg::velqa_all_scope, "velqa.all"},
      {cfg::active_name, "active"},
      {cfg::owner_name, "owner"},
      {cfg::velqa_any_name, "velqa.any"},
      {cfg::velqa_code_name, "velqa.code"},
      // Each end of the digit range, in a 5-bit position and in the 4-bit 13th.
      {0x0800000000000000ULL, "1"},
      {0x2800000000000000ULL, "5"},
      {0x2940000000000000ULL, "55"},
      {0x0000000000000005ULL, "............5"},
      {0x3140000000000000ULL, "a5"},
  };
  for (const auto& [value, text] : table) {
    EXPECT_EQ(string_to_name(text), value) << text;
    EXPECT_EQ(name_to_string(value), text) << text;
  }
  EXPECT_EQ(string_to_name("active"), 0x3232eda800000000ULL);
  // Trailing dots add only zero bits, so both spellings give one value, and decoding it returns
  // the form without dots.
  EXPECT_EQ(string_to_name("owner..."), string_to_name("owner"));
  EXPECT_EQ(string_to_name(""), 0u);
}

TEST(Names, ThirteenthCharacterHoldsFourBits) {
  // The letter j is 15, the largest value that four bits can hold.
  EXPECT_EQ(string_to_name("............j") & 0xf, 15u);
  // Twelve z, each 31, set the upper 60 bits, and the low four must still read 1, so neighbouring
  // characters do not spill into the last one.
  EXPECT_EQ(string_to_name("zzzzzzzzzzzz1") & 0xf, 1u);
  EXPECT_EQ(name_to_string(string_to_name("abcdefghijklj")), "abcdefghijklj");
  // The list covers a thirteenth character that needs a fifth bit (k is 16), a fourteenth
  // character, and characters outside the alphabet. The predicate and the encoder must agree on
  // each: one returns false where the other throws.
  for (const char* bad :
       {"aaaaaaaaaaaak", "aaaaaaaaaaaaz", "aaaaaaaaaaaaaa", "Upper", "a6", "a-b"}) {
    EXPECT_FALSE(velqa::chain::is_valid_name(bad)) << bad;
    EXPECT_THROW((void)string_to_name(bad), std::invalid_argument) << bad;
  }
}

TEST(Config, WidthsAndDerivedValues) {
  // The exact types are pinned because the value checks below would still pass if a constant
  // became wider or narrower.
  static_assert(std::is_same_v<decltype(cfg::block_interval_ms), const uint32_t>);
  static_assert(std::is_same_v<decltype(cfg::block_timestamp_epoch), const uint64_t>);
  static_assert(std::is_same_v<decltype(cfg::default_max_inline_action_depth), const uint16_t>);
  static_assert(std::is_same_v<decltype(cfg::default_max_auth_depth), const uint16_t>);
  static_assert(std::is_same_v<decltype(cfg::default_controller_thread_pool_size), const uint16_t>);
  static_assert(std::is_same_v<decltype(cfg::maximum_tracked_dpos_confirmations), const uint64_t>);
  static_assert(std::is_same_v<decltype(cfg::billable_alignment), const uint64_t>);
  static_assert(std::is_same_v<decltype(cfg::default_state_size), const uint64_t>);
  EXPECT_EQ(cfg::block_interval_us, 500000u);
  // This is 340 * 1024 * 1024; the guard size on the next line is 128 * 1024 * 1024.
  EXPECT_EQ(cfg::default_reversible_cache_size, 356515840u);
  EXPECT_EQ(cfg::default_state_guard_size, 134217728u);
  EXPECT_EQ(cfg::default_max_transaction_net_usage, 524288u);
  EXPECT_EQ(cfg::default_max_transaction_cpu_usage, 150000u);
  EXPECT_EQ(cfg::default_max_trx_delay, 3888000u);
  EXPECT_EQ(cfg::irreversible_threshold_percent, 7000u);
  // 24 * 60 * 60 * 1000, one day in milliseconds.
  EXPECT_EQ(cfg::account_cpu_usage_average_window_ms, 86400000u);
  EXPECT_STREQ(cfg::forkdb_filename, "forkdb.dat");
  EXPECT_STREQ(cfg::db_dirty_flag_key, "db_dirty_flag");
  // 33 * 1024 * 1024, and the code size below is 20 * 1024 * 1024.
  EXPECT_EQ(velqa::chain::wasm_constraints::maximum_linear_memory, 34603008u);
  EXPECT_EQ(velqa::chain::wasm_constraints::maximum_code_size, 20971520u);
}

TEST(Config, KeyPrefixes) {
  namespace p = vorn::crypto::config;
  // The extent is the number of entries in the array, so adding or removing a prefix stops the
  // build. The order matters too, since the checks below reach a prefix by its index.
  static_assert(std::extent_v<decltype(p::public_key_prefix)> == 2);
  static_assert(std::extent_v<decltype(p::private_key_prefix)> == 2);
  static_assert(std::extent_v<decltype(p::signature_prefix)> == 2);
  EXPECT_STREQ(p::public_key_prefix[0], "K1");
  EXPECT_STREQ(p::signature_prefix[1], "R1");
  EXPECT_STREQ(p::public_key_legacy_prefix, "VLQ");
  EXPECT_STREQ(p::private_key_base_prefix, "PVT");
}

TEST(Genesis, RootKeyIsEmptyAfterStart) {
  // The key is reached through the class, without a genesis_state object, so this reads a static
  // member after static initialization has run.
  EXPECT_TRUE(velqa::chain::genesis_state::velqa_root_key.empty());
  EXPECT_EQ(velqa::chain::genesis_state::velqa_root_key.size(), 0u);
}

}  // namespace
