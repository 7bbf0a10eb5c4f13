// The name encoding, the configuration constants' widths, the prefixes and the root key.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include <velqa/chain/config.hpp>
#include <velqa/chain/genesis_state.hpp>
#include <velqa/chain/wasm_constraints.hpp>
#include <vorn/core/raw.hpp>
#include <vorn/crypto/config.hpp>

namespace {

namespace cfg = velqa::chain::config;
using velqa::chain::name_to_string;
using velqa::chain::string_to_name;

TEST(Names, EncodeAndDecode) {
  // Characters fill the value from the top, five bits each: '.' is 0, '1' to '5' are 1 to 5, and
  // 'a' to 'z' are 6 to 31. So "a5" is 6 << 59 plus 5 << 54, which gives 0x3140000000000000.
  // Twelve characters use 60 bits, leaving the lowest four for the thirteenth.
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
  // Both directions are checked for each row, which works only for texts without trailing dots,
  // since decoding drops those.
  for (const auto& [value, text] : table) {
    EXPECT_EQ(string_to_name(text), value) << text;
    EXPECT_EQ(name_to_string(value), text) << text;
  }
  // The table compares with the header's own constant; this literal fixes the number itself, so
  // changing the constant and the encoder together would still be noticed.
  EXPECT_EQ(string_to_name("active"), 0x3232eda800000000ULL);
  // A dot encodes as zero, exactly like an unused position, so names that differ only in trailing
  // dots are the same value.
  EXPECT_EQ(string_to_name("owner..."), string_to_name("owner"));
  EXPECT_EQ(string_to_name(""), 0u);
}

TEST(Names, ThirteenthCharacterHoldsFourBits) {
  // 'j' is 6 + 9 = 15, the largest digit that four bits can hold.
  EXPECT_EQ(string_to_name("............j") & 0xf, 15u);
  // Twelve 'z' characters set every bit above the last four, which must still read 1: the twelfth
  // digit may not spill into the thirteenth.
  EXPECT_EQ(string_to_name("zzzzzzzzzzzz1") & 0xf, 1u);
  EXPECT_EQ(name_to_string(string_to_name("abcdefghijklj")), "abcdefghijklj");
  // In turn: two thirteenth characters above 'j' ('k' would be 16), a name of fourteen characters,
  // an upper-case letter, a digit above 5, and a character outside the alphabet. The validity test
  // and the encoder must agree on all of them.
  for (const char* bad :
       {"aaaaaaaaaaaak", "aaaaaaaaaaaaz", "aaaaaaaaaaaaaa", "Upper", "a6", "a-b"}) {
    EXPECT_FALSE(velqa::chain::is_valid_name(bad)) << bad;
    EXPECT_THROW((void)string_to_name(bad), std::invalid_argument) << bad;
  }
}

// Every constant against the table it is published in: a node reads them as they are, so a
// changed value is a changed chain.
template <typename T>
constexpr int width(const T&) {
  // T is deduced from the constant's declared type, so a 16-bit constant reports 16 without being
  // promoted to int. Signedness is not seen: signed and unsigned 32-bit types both give 32.
  return 8 * sizeof(T);
}

TEST(Config, EveryConstantHasItsValueAndWidth) {
  namespace wc = velqa::chain::wasm_constraints;
  // ROW turns the constant's name into text so that a failure names its row, and takes the width
  // from the constant itself. The value is then stored as uint64_t, where its original type is
  // lost, so the width has to be recorded separately. A new constant needs its own row here to be
  // covered.
  const struct {
    const char* name;
    uint64_t value, expected;
    int width, expected_width;
  } table[] = {
#define ROW(ns, constant, value, bits) {#constant, ns::constant, value, width(ns::constant), bits}
      ROW(cfg, default_reversible_cache_size, 356515840, 64),
      ROW(cfg, default_reversible_guard_size, 2097152, 64),
      ROW(cfg, default_state_size, 1073741824, 64),
      ROW(cfg, default_state_guard_size, 134217728, 64),
      ROW(cfg, block_interval_ms, 500, 32),
      ROW(cfg, block_interval_us, 500000, 32),
      ROW(cfg, block_timestamp_epoch, 946684800000, 64),
      ROW(cfg, percent_100, 10000, 32),
      ROW(cfg, percent_1, 100, 32),
      ROW(cfg, account_cpu_usage_average_window_ms, 86400000, 32),
      ROW(cfg, account_net_usage_average_window_ms, 86400000, 32),
      ROW(cfg, block_cpu_usage_average_window_ms, 60000, 32),
      ROW(cfg, block_size_average_window_ms, 60000, 32),
      ROW(cfg, rate_limiting_precision, 1000000, 32),
      ROW(cfg, default_max_block_net_usage, 1048576, 32),
      ROW(cfg, default_target_block_net_usage_pct, 1000, 32),
      ROW(cfg, default_max_transaction_net_usage, 524288, 32),
      ROW(cfg, default_base_per_transaction_net_usage, 12, 32),
      ROW(cfg, default_net_usage_leeway, 500, 32),
      ROW(cfg, default_context_free_discount_net_usage_num, 20, 32),
      ROW(cfg, default_context_free_discount_net_usage_den, 100, 32),
      ROW(cfg, transaction_id_net_usage, 32, 32),
      ROW(cfg, default_max_block_cpu_usage, 200000, 32),
      ROW(cfg, default_target_block_cpu_usage_pct, 1000, 32),
      ROW(cfg, default_max_transaction_cpu_usage, 150000, 32),
      ROW(cfg, default_min_transaction_cpu_usage, 100, 32),
      ROW(cfg, default_max_trx_lifetime, 3600, 32),
      ROW(cfg, default_deferred_trx_expiration_window, 600, 32),
      ROW(cfg, default_max_trx_delay, 3888000, 32),
      ROW(cfg, default_max_inline_action_size, 4096, 32),
      ROW(cfg, default_max_inline_action_depth, 4, 16),
      ROW(cfg, default_max_auth_depth, 6, 16),
      ROW(cfg, default_sig_cpu_bill_pct, 5000, 32),
      ROW(cfg, default_controller_thread_pool_size, 2, 16),
      ROW(cfg, min_net_usage_delta_between_base_and_max_for_trx, 10240, 32),
      ROW(cfg, fixed_net_overhead_of_packed_trx, 16, 32),
      ROW(cfg, fixed_overhead_shared_vector_ram_bytes, 16, 32),
      ROW(cfg, overhead_per_row_per_index_ram_bytes, 32, 32),
      ROW(cfg, overhead_per_account_ram_bytes, 2048, 32),
      ROW(cfg, setcode_ram_bytes_multiplier, 10, 32),
      ROW(cfg, hashing_checktime_block_size, 10240, 32),
      ROW(cfg, default_wasm_runtime, 1, 32),
      ROW(cfg, default_abi_serializer_max_time_ms, 15000, 32),
      ROW(cfg, producer_repetitions, 12, 32),
      ROW(cfg, max_producers, 125, 32),
      ROW(cfg, maximum_tracked_dpos_confirmations, 1024, 64),
      ROW(cfg, irreversible_threshold_percent, 7000, 32),
      ROW(cfg, billable_alignment, 16, 64),
      ROW(wc, maximum_linear_memory, 34603008, 32),
      ROW(wc, maximum_linear_memory_init, 65536, 32),
      ROW(wc, maximum_func_local_bytes, 8192, 32),
      ROW(wc, maximum_table_elements, 1024, 32),
      ROW(wc, maximum_section_elements, 1024, 32),
      ROW(wc, maximum_mutable_globals, 1024, 32),
      ROW(wc, maximum_code_size, 20971520, 32),
      ROW(wc, maximum_call_depth, 250, 32),
      ROW(wc, wasm_page_size, 65536, 32),
#undef ROW
  };
  for (const auto& row : table) {
    // This comparison is made in 64 bits, so a constant retyped from 32 to 64 bits would still
    // pass; the width check on the next line catches that.
    EXPECT_EQ(row.value, row.expected) << row.name;
    EXPECT_EQ(row.width, row.expected_width) << row.name;
  }
  const std::pair<const char*, const char*> texts[] = {
      {cfg::default_blocks_dir_name, "blocks"},  {cfg::reversible_blocks_dir_name, "reversible"},
      {cfg::default_state_dir_name, "state"},    {cfg::forkdb_filename, "forkdb.dat"},
      {cfg::db_dirty_flag_key, "db_dirty_flag"},
  };
  // EXPECT_STREQ compares the characters; comparing the pointers would only compare addresses.
  for (const auto& [text, expected] : texts) EXPECT_STREQ(text, expected);
  // Checked at compile time: with this feature off the build stops here. Refusing a zero chain id
  // while unpacking depends on reflector_init being run on unpacked types.
  static_assert(vorn::raw::has_feature_reflector_init_on_unpacked_reflected_types);
}

TEST(Config, KeyPrefixes) {
  namespace p = vorn::crypto::config;
  // The extents are taken from the array types before the loop below turns the arrays into plain
  // pointers, which carry no length. They guarantee that indexes 0 and 1 exist and that a third
  // entry cannot be added unnoticed.
  static_assert(std::extent_v<decltype(p::public_key_prefix)> == 2);
  static_assert(std::extent_v<decltype(p::private_key_prefix)> == 2);
  static_assert(std::extent_v<decltype(p::signature_prefix)> == 2);
  for (const char* const* kinds :
       {p::public_key_prefix, p::private_key_prefix, p::signature_prefix}) {
    // Position matters as well as content: K1 must come first and R1 second in all three arrays.
    EXPECT_STREQ(kinds[0], "K1");
    EXPECT_STREQ(kinds[1], "R1");
  }
  EXPECT_STREQ(p::public_key_legacy_prefix, "VLQ");
  EXPECT_STREQ(p::public_key_base_prefix, "PUB");
  EXPECT_STREQ(p::private_key_base_prefix, "PVT");
  EXPECT_STREQ(p::signature_base_prefix, "SIG");
}

TEST(Genesis, RootKeyIsEmptyAfterStart) {
  // The key is read through the class without an instance, so it is a static member, and the test
  // body sees it as it stands once start-up initialisation is done.
  EXPECT_TRUE(velqa::chain::genesis_state::velqa_root_key.empty());
  EXPECT_EQ(velqa::chain::genesis_state::velqa_root_key.size(), 0u);
}

}  // namespace
