#pragma once
// Names of a module's functions and locals, read from and written to its "name" user section.
//
// The section's payload is this engine's own layout, not the subsection layout of the
// WebAssembly name section: a LEB128 function count, then per function its name, a LEB128
// local-name count and the local names, every string as a LEB128 length and its bytes.
#include <cstddef>
#include <string>
#include <vector>

#include <vorn/wasm_engine/ir.hpp>
#include <vorn/wasm_vm/serialization.hpp>

namespace IR {

/// A name slot for every type, function, local, table, memory and global of a module; a slot
/// is empty when no name is known.
struct ModuleNames {
  /// A function's name and its locals' names.
  struct Function {
    /// The function's name.
    std::string name;
    /// Parameters first, then the other locals.
    std::vector<std::string> locals;
  };

  /// One per signature in `Module::types`.
  std::vector<std::string> types;
  /// Imported functions first, in import order, then the defined ones.
  std::vector<Function> functions;
  /// Imported tables first, then the defined ones; likewise the two below.
  std::vector<std::string> tables;
  /// The memories' names.
  std::vector<std::string> memories;
  /// The globals' names.
  std::vector<std::string> globals;
};

/// Finds the first user section whose name is exactly `name`. Returns true and sets
/// `outIndex` to its position in `module.userSections`; returns false and leaves `outIndex`
/// alone when there is none. Never throws.
[[nodiscard]] bool findUserSection(const Module& module, const char* name,
                                   size_t& outIndex) noexcept;

/// Appends to `outNames` (passed empty) a slot for everything the module defines or imports,
/// and fills the function and local names from the module's first "name" section, if any.
/// Stored entries past the module's functions, and local names past a function's locals, are
/// ignored. A malformed section is logged (category debug) and read no further: the names read
/// before the fault are kept, the rest stay empty. Throws only std::bad_alloc.
void getModuleNames(const Module& module, ModuleNames& outNames);

/// Writes the function and local names of `names` (every entry, empty ones included) as the
/// payload of the module's first "name" section, appending that section when there is none.
/// Types, tables, memories and globals are not written.
/// Throws Serialization::FatalSerializationException ("Trying to deserialize string of size :
/// ...", naming the function and local) when a name is longer than the reader accepts (8192
/// bytes or more), and with the LEB128 out-of-range message for a count above 4294967295. The
/// module is changed only once the whole payload is written, so any failure leaves it as it
/// was.
void setModuleNames(Module& module, const ModuleNames& names);

}  // namespace IR
