// WebAssembly pieces: a module's "name" section written and read back, the intrinsics that
// compiled contract code calls, and the traps they raise.
#include <cstdio>
#include <string>

#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_engine/runtime.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>
#include <vorn/wasm_vm/module_names.hpp>

#include "demo.hpp"

namespace {

// One imported function (i32) -> () and two defined ones, with a few locals each.
IR::Module demoModule() {
  using IR::ValueType;
  IR::Module m;
  // Type 0 is (i32) -> () and type 1 is (i64, i64) -> i64; the functions below refer to them by
  // these indices.
  m.types = {IR::FunctionType::get(IR::ResultType::none, {ValueType::i32}),
             IR::FunctionType::get(IR::ResultType::i64, {ValueType::i64, ValueType::i64})};
  m.functions.imports = {{{0}, "env", "print_u32"}};
  // Imports come first in the function index space, so print_u32 is function 0 and these two are 1
  // and 2. Function 1 has two parameters and one i64 local, which is why it gets three local names
  // later.
  m.functions.defs = {{{1}, {ValueType::i64}, {}}, {{0}, {}, {}}};
  m.memories.defs.resize(1);
  return m;
}

void printNames(const IR::ModuleNames& names) {
  for (size_t i = 0; i < names.functions.size(); ++i) {
    const auto& f = names.functions[i];
    std::printf("  function %zu \"%s\", locals:", i, f.name.c_str());
    for (const std::string& l : f.locals) std::printf(" \"%s\"", l.c_str());
    std::printf("\n");
  }
}

// Adds no newline, so the line has to bring its own.
void printToStdout(Log::Category, const std::string& line) {
  std::printf("  log: %s", line.c_str());
}

}  // namespace

DEMO_SECTION(60, "WebAssembly function and local names, written and read back") {
  IR::Module module = demoModule();
  IR::ModuleNames names;
  // Sizes the lists from the module even though it has no name section; the indexed assignments
  // below rely on that.
  IR::getModuleNames(module, names);
  std::printf("a module without names has %zu functions, %zu types, %zu memory; all unnamed\n",
              names.functions.size(), names.types.size(), names.memories.size());
  names.functions[0].name = "print_u32";
  names.functions[0].locals = {"value"};
  names.functions[1].name = "add_fee";
  names.functions[1].locals = {"amount", "fee", "total"};
  names.functions[2].name = "apply";
  IR::setModuleNames(module, names);
  const std::vector<uint8_t>& payload = module.userSections.back().data;
  std::printf("the \"name\" section holds %zu bytes:", payload.size());
  for (uint8_t b : payload) std::printf(" %02x", b);
  std::printf("\nread back:\n");
  IR::ModuleNames back;
  IR::getModuleNames(module, back);
  printNames(back);
}

DEMO_SECTION(61, "A damaged name section keeps the names read before the damage") {
  IR::Module module = demoModule();
  IR::ModuleNames names;
  IR::getModuleNames(module, names);
  names.functions[0].name = "print_u32";
  names.functions[1].name = "add_fee";
  IR::setModuleNames(module, names);
  // The function count takes one byte and "print_u32" with its length byte ten, so the first name
  // ends at byte 11 and survives the cut.
  module.userSections.back().data.resize(14);  // cuts into the second name
  // The old sink is kept and put back right after the read, so only messages from this read go to
  // stdout.
  Log::Sink previous = Log::setSink(printToStdout);
  IR::ModuleNames back;
  IR::getModuleNames(module, back);
  Log::setSink(std::move(previous));
  printNames(back);
  try {
    names.functions[2].name.assign(9000, 'x');
    IR::setModuleNames(module, names);
  } catch (const Serialization::FatalSerializationException& e) {
    std::printf("a name the reader would refuse is refused when written:\n  %s\n",
                e.message.c_str());
  }
}

DEMO_SECTION(62, "The intrinsics registered at start-up") {
  Runtime::initCoreIntrinsics();
  const auto all = Intrinsics::getAll();
  std::printf("%zu intrinsics:\n", all.size());
  for (const Intrinsics::Function* f : all)
    std::printf("  %-48s %s\n", f->name().c_str(), IR::asString(f->type()).c_str());
}

DEMO_SECTION(63, "Float conversions that trap, called through the registry") {
  Runtime::initCoreIntrinsics();
  const Intrinsics::Function* f =
      Intrinsics::find("coreIntrinsics.floatToSignedInt", Intrinsics::typeOf<int32_t(double)>());
  auto toI32 = Intrinsics::codeAs<int32_t(double)>(*f);
  // Truncation toward zero turns -7.9 into -7 and keeps 2147483647.9 within int32, while
  // 2147483648.0 is one past the top and NaN has no integer value.
  for (double v : {-7.9, 2147483647.9, 2147483648.0, -2147483648.5, __builtin_nan("")}) {
    try {
      std::printf("  i32 of %.1f: %d\n", v, toI32(v));
    } catch (const Runtime::Exception& e) {
      std::printf("  i32 of %.1f: %s\n", v, e.what());
    }
  }
  // 65535 + 2 = 65537 pages would pass the 65536 that 32-bit addresses can reach (4 GiB in 64 KiB
  // pages). The intrinsic takes the memory's address as an i64, hence the cast.
  Runtime::MemoryInstance memory{65535, 1 << 20};
  std::printf("growing a memory of 65535 pages by 2 gives %d; it still has %llu pages\n",
              Runtime::_growMemoryi32i32i64(2, reinterpret_cast<int64_t>(&memory)),
              static_cast<unsigned long long>(memory.numPages));
}
