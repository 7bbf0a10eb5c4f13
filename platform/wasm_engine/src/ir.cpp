// Interned function types: one object per signature, so that signatures compare by pointer.
#include <map>
#include <memory>
#include <mutex>

#include <vorn/wasm_engine/ir.hpp>

namespace IR {
namespace {

struct TypeTable {
  std::mutex mutex;
  std::map<std::pair<ResultType, std::vector<ValueType>>, std::unique_ptr<FunctionType>> types;
};

// Built on first use, since intrinsics ask for types during static initialisation.
TypeTable& table() {
  static TypeTable t;
  return t;
}

}  // namespace

const FunctionType* FunctionType::get(ResultType result, const std::vector<ValueType>& parameters) {
  TypeTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto key = std::make_pair(result, parameters);
  auto it = t.types.find(key);
  if (it == t.types.end())
    it = t.types.emplace(key, std::make_unique<FunctionType>(result, parameters)).first;
  return it->second.get();
}

const FunctionType* FunctionType::get(ResultType result,
                                      std::initializer_list<ValueType> parameters) {
  return get(result, std::vector<ValueType>(parameters));
}

const FunctionType* FunctionType::get(ResultType result) {
  return get(result, std::vector<ValueType>());
}

}  // namespace IR
