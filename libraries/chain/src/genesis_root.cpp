/*
 * Defines the genesis root key text from a macro the build may set.
 */
#include <velqa/chain/genesis_state.hpp>

#include <velqa/chain/config.hpp>
#include <vorn/core/raw.hpp>

#ifndef VELQA_GENESIS_ROOT_KEY
#define VELQA_GENESIS_ROOT_KEY ""
#endif

namespace velqa::chain::genesis_state {

// Compilation stops here unless the raw library declares this feature.
static_assert(vorn::raw::has_feature_reflector_init_on_unpacked_reflected_types);

const std::string velqa_root_key = VELQA_GENESIS_ROOT_KEY;

}  // namespace velqa::chain::genesis_state
