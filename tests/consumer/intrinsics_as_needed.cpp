// Linked with --as-needed against the shared library and calling nothing but the registry:
// the intrinsics must be registered all the same.
#include <cstdio>

#include <vorn/wasm_engine/intrinsics.hpp>

int main() {
  const size_t n = Intrinsics::getAll().size();
  const bool found = Intrinsics::find("coreIntrinsics.floatMin",
                                      Intrinsics::typeOf<float(float, float)>()) != nullptr;
  if (n != 30 || !found) {
    std::fprintf(stderr, "intrinsics_as_needed: %zu intrinsics registered%s\n", n,
                 found ? "" : ", coreIntrinsics.floatMin not among them");
    return 1;
  }
  return 0;
}
