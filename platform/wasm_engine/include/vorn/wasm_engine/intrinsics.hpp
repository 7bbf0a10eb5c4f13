#pragma once
// The registry of host functions that compiled code imports by name ("intrinsics"), and the
// JIT's description of code addresses.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <vorn/wasm_engine/ir.hpp>

namespace Intrinsics {

/// One registered intrinsic: it is listed under its export name from construction until
/// destruction. Several functions may share a name if their signatures differ.
class Function {
 public:
  /// Registers `code` under `name` with signature `type`. Throws std::invalid_argument when
  /// a function of the same name and signature is already registered, or when an argument
  /// is null.
  Function(const char* name, const IR::FunctionType* type, void* code);
  ~Function();
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;

  /// The export name it is registered under.
  const std::string& name() const { return _name; }
  /// Its signature.
  const IR::FunctionType* type() const { return _type; }
  /// The address of its code.
  void* code() const { return _code; }

 private:
  std::string _name;
  const IR::FunctionType* _type;
  void* _code;
};

/// The function registered under `name` with signature `type`, or null. Thread-safe; throws
/// nothing.
[[nodiscard]] const Function* find(const std::string& name, const IR::FunctionType* type);
/// Every registered function, in the order of registration. Throws only std::bad_alloc.
[[nodiscard]] std::vector<const Function*> getAll();

/// The WebAssembly type that a C++ parameter or result type travels as.
template <typename T>
struct TypeOf;
/// int32_t travels as i32.
template <>
struct TypeOf<int32_t> {
  static constexpr IR::ValueType value = IR::ValueType::i32;  ///< i32
};
/// int64_t travels as i64.
template <>
struct TypeOf<int64_t> {
  static constexpr IR::ValueType value = IR::ValueType::i64;  ///< i64
};
/// float travels as f32.
template <>
struct TypeOf<float> {
  static constexpr IR::ValueType value = IR::ValueType::f32;  ///< f32
};
/// double travels as f64.
template <>
struct TypeOf<double> {
  static constexpr IR::ValueType value = IR::ValueType::f64;  ///< f64
};

/// The WebAssembly signature of a C++ function type; see typeOf.
template <typename Signature>
struct Signature_;
/// The signature of a function taking `Args` and returning `R` (void: no result).
template <typename R, typename... Args>
struct Signature_<R(Args...)> {
  /// The interned signature. Throws only std::bad_alloc.
  static const IR::FunctionType* type() {
    IR::ResultType result = IR::ResultType::none;
    if constexpr (!std::is_void_v<R>) result = static_cast<IR::ResultType>(TypeOf<R>::value);
    return IR::FunctionType::get(result, {TypeOf<Args>::value...});
  }
};

/// The signature that the C++ function type `Signature` (e.g. `float(float, float)`) has
/// as a WebAssembly function.
template <typename Signature>
[[nodiscard]] const IR::FunctionType* typeOf() {
  return Signature_<Signature>::type();
}

/// The function's code as a `Signature*` to call. Throws std::invalid_argument when the
/// registered signature differs from `Signature`.
template <typename Signature>
[[nodiscard]] Signature* codeAs(const Function& function) {
  if (function.type() != typeOf<Signature>())
    throw std::invalid_argument("intrinsic " + function.name() +
                                ": the C++ signature asked for differs from the registered one");
  return reinterpret_cast<Signature*>(function.code());
}

}  // namespace Intrinsics

namespace LLVMJIT {

/// Describes the code at `ip`: the name of the intrinsic whose code starts there. Returns
/// true and sets `outDescription` when it knows the address; otherwise returns false and
/// leaves `outDescription` unchanged. Never throws but for allocation.
bool describeInstructionPointer(uintptr_t ip, std::string& outDescription);

}  // namespace LLVMJIT
