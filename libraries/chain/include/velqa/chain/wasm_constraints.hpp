#pragma once
// Limits that contract WebAssembly modules must respect.
#include <cstdint>

namespace velqa::chain::wasm_constraints {

/// The largest linear memory, in bytes (33 MiB).
constexpr uint32_t maximum_linear_memory = 33 * 1024 * 1024;
/// The most bytes a module's data may initialise, in bytes (64 KiB).
constexpr uint32_t maximum_linear_memory_init = 64 * 1024;
/// The most bytes of locals a function may have.
constexpr uint32_t maximum_func_local_bytes = 8192;
/// The most elements of a table.
constexpr uint32_t maximum_table_elements = 1024;
/// The most entries of a section.
constexpr uint32_t maximum_section_elements = 1024;
/// The most mutable globals.
constexpr uint32_t maximum_mutable_globals = 1024;
/// The largest module, in bytes (20 MiB).
constexpr uint32_t maximum_code_size = 20 * 1024 * 1024;
/// The deepest call stack.
constexpr uint32_t maximum_call_depth = 250;
/// A WebAssembly page, in bytes (64 KiB).
constexpr uint32_t wasm_page_size = 64 * 1024;

}  // namespace velqa::chain::wasm_constraints
