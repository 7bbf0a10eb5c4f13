#pragma once
// The chain's compiled-in configuration: system account and permission names, timing,
// resource limits and defaults, and the names of a node's data directories.
#include <cstdint>

#include <velqa/chain/name.hpp>

namespace velqa::chain::config {

// Account and permission names; each is checked against its text at build time below.
/// "velqa": the system account.
constexpr uint64_t system_account_name = 0xdaa3630000000000ULL;
/// "velqa.null": the account that holds no key.
constexpr uint64_t null_account_name = 0xdaa363027a8c4000ULL;
/// "velqa.prods": the account of the active block producers.
constexpr uint64_t producers_account_name = 0xdaa36302b7a27000ULL;
/// "prod.major": the permission of a majority of the producers.
constexpr uint64_t majority_producers_permission_name = 0xade89048cfa5c000ULL;
/// "prod.minor": the permission of a minority of the producers.
constexpr uint64_t minority_producers_permission_name = 0xade89049d3a5c000ULL;
/// "velqa.auth": the scope of the authority tables.
constexpr uint64_t velqa_auth_scope = 0xdaa36300dacb4000ULL;
/// "velqa.all": the scope that covers every account.
constexpr uint64_t velqa_all_scope = 0xdaa36300d1880000ULL;
/// "active": the everyday permission.
constexpr uint64_t active_name = 0x3232eda800000000ULL;
/// "owner": the permission that controls the account.
constexpr uint64_t owner_name = 0xa726ab8000000000ULL;
/// "velqa.any": the permission any authority satisfies.
constexpr uint64_t velqa_any_name = 0xdaa36300d3f00000ULL;
/// "velqa.code": the permission of a contract's own code.
constexpr uint64_t velqa_code_name = 0xdaa36301144a8000ULL;

// Renaming an account means changing the number and both text literals together; a mismatch in one
// of them stops the build.
static_assert(string_to_name("velqa") == system_account_name &&
              name_equals(system_account_name, "velqa"));
static_assert(string_to_name("velqa.null") == null_account_name &&
              name_equals(null_account_name, "velqa.null"));
static_assert(string_to_name("velqa.prods") == producers_account_name &&
              name_equals(producers_account_name, "velqa.prods"));
static_assert(string_to_name("prod.major") == majority_producers_permission_name &&
              name_equals(majority_producers_permission_name, "prod.major"));
static_assert(string_to_name("prod.minor") == minority_producers_permission_name &&
              name_equals(minority_producers_permission_name, "prod.minor"));
static_assert(string_to_name("velqa.auth") == velqa_auth_scope &&
              name_equals(velqa_auth_scope, "velqa.auth"));
static_assert(string_to_name("velqa.all") == velqa_all_scope &&
              name_equals(velqa_all_scope, "velqa.all"));
static_assert(string_to_name("active") == active_name && name_equals(active_name, "active"));
static_assert(string_to_name("owner") == owner_name && name_equals(owner_name, "owner"));
static_assert(string_to_name("velqa.any") == velqa_any_name &&
              name_equals(velqa_any_name, "velqa.any"));
static_assert(string_to_name("velqa.code") == velqa_code_name &&
              name_equals(velqa_code_name, "velqa.code"));

/// The directory of the block log.
constexpr const char* default_blocks_dir_name = "blocks";
/// The directory of the blocks not yet irreversible.
constexpr const char* reversible_blocks_dir_name = "reversible";
/// The directory of the state database.
constexpr const char* default_state_dir_name = "state";
/// The file of the fork database.
constexpr const char* forkdb_filename = "forkdb.dat";

// Sizes in bytes.
/// 340 MiB.
constexpr uint64_t default_reversible_cache_size = 340ULL * 1024 * 1024;
/// 2 MiB.
constexpr uint64_t default_reversible_guard_size = 2ULL * 1024 * 1024;
/// 1 GiB.
constexpr uint64_t default_state_size = 1ULL * 1024 * 1024 * 1024;
/// 128 MiB.
constexpr uint64_t default_state_guard_size = 128ULL * 1024 * 1024;

/// The time between blocks, in milliseconds.
constexpr uint32_t block_interval_ms = 500;
/// The same, in microseconds.
constexpr uint32_t block_interval_us = block_interval_ms * 1000;
/// 2000-01-01T00:00:00Z, in milliseconds since the Unix epoch.
constexpr uint64_t block_timestamp_epoch = 946684800000ULL;

// Percentages in hundredths of a percent.
/// 100 %.
constexpr uint32_t percent_100 = 10000;
/// 1 %.
constexpr uint32_t percent_1 = 100;

/// 24 hours.
constexpr uint32_t account_cpu_usage_average_window_ms = 24 * 60 * 60 * 1000;
/// 24 hours.
constexpr uint32_t account_net_usage_average_window_ms = 24 * 60 * 60 * 1000;
/// 1 minute.
constexpr uint32_t block_cpu_usage_average_window_ms = 60 * 1000;
/// 1 minute.
constexpr uint32_t block_size_average_window_ms = 60 * 1000;
/// The fixed-point precision of the rate limits.
constexpr uint32_t rate_limiting_precision = 1000 * 1000;

/// A block's net budget.
constexpr uint32_t default_max_block_net_usage = 1024 * 1024;
/// 10 % of the block's net budget.
constexpr uint32_t default_target_block_net_usage_pct = 10 * percent_1;
/// Half the block's net budget.
constexpr uint32_t default_max_transaction_net_usage = default_max_block_net_usage / 2;
/// The net usage every transaction is billed at least.
constexpr uint32_t default_base_per_transaction_net_usage = 12;
/// The net usage a transaction may exceed its estimate by.
constexpr uint32_t default_net_usage_leeway = 500;
/// The numerator of the 20/100 discount on context-free data.
constexpr uint32_t default_context_free_discount_net_usage_num = 20;
/// The denominator of that discount.
constexpr uint32_t default_context_free_discount_net_usage_den = 100;
/// The net usage of a transaction identifier.
constexpr uint32_t transaction_id_net_usage = 32;

/// A block's CPU budget.
constexpr uint32_t default_max_block_cpu_usage = 200000;
/// 10 % of the block's CPU budget.
constexpr uint32_t default_target_block_cpu_usage_pct = 10 * percent_1;
/// Three quarters of the block's CPU budget.
constexpr uint32_t default_max_transaction_cpu_usage = 3 * default_max_block_cpu_usage / 4;
/// The CPU usage every transaction is billed at least.
constexpr uint32_t default_min_transaction_cpu_usage = 100;

/// One hour.
constexpr uint32_t default_max_trx_lifetime = 60 * 60;
/// Ten minutes.
constexpr uint32_t default_deferred_trx_expiration_window = 10 * 60;
/// 45 days.
constexpr uint32_t default_max_trx_delay = 45 * 24 * 3600;
/// 4 KiB.
constexpr uint32_t default_max_inline_action_size = 4 * 1024;
/// How deep inline actions may nest.
constexpr uint16_t default_max_inline_action_depth = 4;
/// How deep permissions may refer to permissions.
constexpr uint16_t default_max_auth_depth = 6;
/// 50 %.
constexpr uint32_t default_sig_cpu_bill_pct = 50 * percent_1;
/// The controller's worker threads.
constexpr uint16_t default_controller_thread_pool_size = 2;

/// 10 KiB.
constexpr uint32_t min_net_usage_delta_between_base_and_max_for_trx = 10 * 1024;
/// The net overhead of a packed transaction.
constexpr uint32_t fixed_net_overhead_of_packed_trx = 16;

// RAM overheads in bytes.
/// The RAM overhead of a shared vector.
constexpr uint32_t fixed_overhead_shared_vector_ram_bytes = 16;
/// The RAM overhead of a table row, per index.
constexpr uint32_t overhead_per_row_per_index_ram_bytes = 32;
/// 2 KiB of RAM per account.
constexpr uint32_t overhead_per_account_ram_bytes = 2 * 1024;
/// The RAM a contract's code is billed, per byte of it.
constexpr uint32_t setcode_ram_bytes_multiplier = 10;

/// How many bytes are hashed between two checks of the time.
constexpr uint32_t hashing_checktime_block_size = 10 * 1024;

/// Selects the default contract runtime.
constexpr uint32_t default_wasm_runtime = 1;
/// 15 seconds.
constexpr uint32_t default_abi_serializer_max_time_ms = 15 * 1000;

/// The blocks each producer makes in a row.
constexpr uint32_t producer_repetitions = 12;
/// The largest producer schedule.
constexpr uint32_t max_producers = 125;
/// The confirmations tracked per block.
constexpr uint64_t maximum_tracked_dpos_confirmations = 1024;
/// 70 %.
constexpr uint32_t irreversible_threshold_percent = 70 * percent_1;
/// Billed sizes are rounded up to a multiple of this.
constexpr uint64_t billable_alignment = 16;

/// The key under which the state database keeps its dirty flag.
constexpr const char* db_dirty_flag_key = "db_dirty_flag";

}  // namespace velqa::chain::config
