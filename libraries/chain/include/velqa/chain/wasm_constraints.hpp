#pragma once
// Limits that contract WebAssembly modules must respect.
#include <cstdint>

namespace velqa::chain::wasm_constraints {

constexpr uint32_t maximum_linear_memory = 33 * 1024 * 1024;  // bytes
constexpr uint32_t maximum_linear_memory_init = 64 * 1024;    // bytes
constexpr uint32_t maximum_func_local_bytes = 8192;           // bytes
constexpr uint32_t maximum_table_elements = 1024;
constexpr uint32_t maximum_section_elements = 1024;
constexpr uint32_t maximum_mutable_globals = 1024;
constexpr uint32_t maximum_code_size = 20 * 1024 * 1024;  // bytes
constexpr uint32_t maximum_call_depth = 250;
constexpr uint32_t wasm_page_size = 64 * 1024;  // bytes

}  // namespace velqa::chain::wasm_constraints
