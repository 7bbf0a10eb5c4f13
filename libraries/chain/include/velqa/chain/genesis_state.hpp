#pragma once
#include <string>

namespace velqa::chain::genesis_state {

/// The genesis root key text, fixed by the build (the CMake cache entry
/// VELQA_GENESIS_ROOT_KEY, empty by default). Built during static initialisation.
extern const std::string velqa_root_key;

}  // namespace velqa::chain::genesis_state
