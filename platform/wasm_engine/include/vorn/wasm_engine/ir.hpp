#pragma once
// The engine's module model: value and result types, interned function types, and the parts
// of a decoded module that the name-section code reads and writes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace IR {

/// A WebAssembly value type; the numbering is fixed by compiled code.
enum class ValueType : uint8_t { any = 0, i32 = 1, i64 = 2, f32 = 3, f64 = 4 };
/// A function's result type; `none` (0) is a function without result.
enum class ResultType : uint8_t { none = 0, i32 = 1, i64 = 2, f32 = 3, f64 = 4 };

/// A function signature. Instances are interned: one object per distinct signature, alive
/// until process exit, so signatures compare by pointer.
class FunctionType {
 public:
  /// The result type.
  ResultType ret;
  /// The parameter types, in order.
  std::vector<ValueType> parameters;

  /// The interned signature `() -> result`. Never null; throws only std::bad_alloc.
  [[nodiscard]] static const FunctionType* get(ResultType result);
  /// The interned signature `(parameters...) -> result`. Never null; thread-safe; throws
  /// only std::bad_alloc.
  [[nodiscard]] static const FunctionType* get(ResultType result,
                                               std::initializer_list<ValueType> parameters);
  /// As the list form, for a vector of parameter types.
  [[nodiscard]] static const FunctionType* get(ResultType result,
                                               const std::vector<ValueType>& parameters);

  /// A signature of its own, not interned: get() gives the one to compare against.
  FunctionType(ResultType result, std::vector<ValueType> params)
      : ret(result), parameters(std::move(params)) {}
};

/// A function's type as the index of a signature in `Module::types`.
struct IndexedFunctionType {
  /// The position in `Module::types`.
  uint32_t index = 0;
};
/// A table's limits, in elements.
struct TableType {
  uint64_t minElements = 0;           ///< the initial size
  uint64_t maxElements = UINT64_MAX;  ///< the largest size it may grow to
};
/// A memory's limits, in 64 KiB pages.
struct MemoryType {
  uint64_t minPages = 0;      ///< the initial size
  uint64_t maxPages = 65536;  ///< the largest size it may grow to
};
/// A global's value type and whether it may be written.
struct GlobalType {
  ValueType valueType = ValueType::i32;  ///< the type of its value
  bool isMutable = false;                ///< true when code may write it
};

/// An imported object of kind `Type`.
template <typename Type>
struct Import {
  Type type;               ///< what is imported
  std::string moduleName;  ///< the module it is imported from
  std::string exportName;  ///< the name it is exported under there
};

/// A function the module defines.
struct FunctionDef {
  /// Its signature.
  IndexedFunctionType type;
  /// Types of the locals after the parameters.
  std::vector<ValueType> nonParameterLocalTypes;
  /// Its body's bytes.
  std::vector<uint8_t> code;
};
/// A table the module defines.
struct TableDef {
  TableType type;  ///< its limits
};
/// A memory the module defines.
struct MemoryDef {
  MemoryType type;  ///< its limits
};
/// A global the module defines.
struct GlobalDef {
  GlobalType type;  ///< its type
};

/// One index space: the imports come first, then the module's own definitions.
template <typename Definition, typename Type>
struct IndexSpace {
  std::vector<Import<Type>> imports;  ///< the imports, in import order
  std::vector<Definition> defs;       ///< the module's own, in order

  /// The number of indices: imports and definitions together.
  size_t size() const { return imports.size() + defs.size(); }
};

/// A custom section kept as it was read: its name and its payload bytes.
struct UserSection {
  std::string name;           ///< the section's name
  std::vector<uint8_t> data;  ///< its payload, after the name
};

/// A decoded module. The engine validates modules before anything here reads them, so type
/// indices are in range.
struct Module {
  std::vector<const FunctionType*> types;                  ///< the signatures, interned
  IndexSpace<FunctionDef, IndexedFunctionType> functions;  ///< the functions
  IndexSpace<TableDef, TableType> tables;                  ///< the tables
  IndexSpace<MemoryDef, MemoryType> memories;              ///< the memories
  IndexSpace<GlobalDef, GlobalType> globals;               ///< the globals
  /// In the order they appear in the binary.
  std::vector<UserSection> userSections;
};

}  // namespace IR
