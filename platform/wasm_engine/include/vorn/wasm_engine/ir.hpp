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
  ResultType ret;
  std::vector<ValueType> parameters;

  /// The interned signature `() -> result`. Never null; throws only std::bad_alloc.
  [[nodiscard]] static const FunctionType* get(ResultType result);
  /// The interned signature `(parameters...) -> result`. Never null; thread-safe; throws
  /// only std::bad_alloc.
  [[nodiscard]] static const FunctionType* get(ResultType result,
                                               std::initializer_list<ValueType> parameters);
  [[nodiscard]] static const FunctionType* get(ResultType result,
                                               const std::vector<ValueType>& parameters);

  FunctionType(ResultType result, std::vector<ValueType> params)
      : ret(result), parameters(std::move(params)) {}
};

/// A function's type as the index of a signature in `Module::types`.
struct IndexedFunctionType {
  uint32_t index = 0;
};
struct TableType {
  uint64_t minElements = 0, maxElements = UINT64_MAX;
};
struct MemoryType {
  uint64_t minPages = 0, maxPages = 65536;
};
struct GlobalType {
  ValueType valueType = ValueType::i32;
  bool isMutable = false;
};

/// An imported object of kind `Type`.
template <typename Type>
struct Import {
  Type type;
  std::string moduleName;
  std::string exportName;
};

struct FunctionDef {
  IndexedFunctionType type;
  /// Types of the locals after the parameters.
  std::vector<ValueType> nonParameterLocalTypes;
  std::vector<uint8_t> code;
};
struct TableDef {
  TableType type;
};
struct MemoryDef {
  MemoryType type;
};
struct GlobalDef {
  GlobalType type;
};

/// One index space: the imports come first, then the module's own definitions.
template <typename Definition, typename Type>
struct IndexSpace {
  std::vector<Import<Type>> imports;
  std::vector<Definition> defs;

  size_t size() const { return imports.size() + defs.size(); }
};

/// A custom section kept as it was read: its name and its payload bytes.
struct UserSection {
  std::string name;
  std::vector<uint8_t> data;
};

/// A decoded module. The engine validates modules before anything here reads them, so type
/// indices are in range.
struct Module {
  std::vector<const FunctionType*> types;
  IndexSpace<FunctionDef, IndexedFunctionType> functions;
  IndexSpace<TableDef, TableType> tables;
  IndexSpace<MemoryDef, MemoryType> memories;
  IndexSpace<GlobalDef, GlobalType> globals;
  /// In the order they appear in the binary.
  std::vector<UserSection> userSections;
};

}  // namespace IR
