// The intrinsic registry, and code-address descriptions drawn from it.
#include <algorithm>
#include <mutex>

#include <vorn/wasm_engine/intrinsics.hpp>

namespace Intrinsics {
namespace {

// Holds plain pointers and owns none of them: a Function enters the list in its constructor and
// leaves it in its destructor, both under `mutex`.
struct Registry {
  std::mutex mutex;
  std::vector<const Function*> functions;  // in registration order
};

// Built on first use: registrations run during other modules' static initialisation.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

Function::Function(const char* name, const IR::FunctionType* type, void* code)
    : _name(name ? name : ""), _type(type), _code(code) {
  // The initialiser list has already turned a null name into "", so the message can be built
  // whichever argument is null.
  if (!name || !type || !code)
    throw std::invalid_argument("intrinsic \"" + _name +
                                "\": name, type and code must not be null");
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const Function* f : r.functions)
    if (f->_name == _name && f->_type == _type)
      throw std::invalid_argument("intrinsic \"" + _name +
                                  "\" is already registered with this signature");
  // Comes last, since a constructor that throws gets no destructor call: an entry made earlier
  // would be left dangling.
  r.functions.push_back(this);
}

Function::~Function() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.functions.erase(std::remove(r.functions.begin(), r.functions.end(), this), r.functions.end());
}

const Function* find(const std::string& name, const IR::FunctionType* type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const Function* f : r.functions)
    if (f->name() == name && f->type() == type) return f;
  return nullptr;
}

std::vector<const Function*> getAll() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Hands out a copy, so the caller walks it without the lock; its pointers last only as long as
  // the functions they point to.
  return r.functions;
}

}  // namespace Intrinsics

namespace LLVMJIT {

bool describeInstructionPointer(uintptr_t ip, std::string& outDescription) {
  for (const Intrinsics::Function* f : Intrinsics::getAll()) {
    // Exact match on the start address: an `ip` one byte further on is not recognised.
    if (reinterpret_cast<uintptr_t>(f->code()) == ip) {
      outDescription = "host function " + f->name();
      return true;
    }
  }
  return false;
}

}  // namespace LLVMJIT
