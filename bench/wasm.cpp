// The "name" section reader and writer on modules of 10^3 and 10^5 functions (the cost per
// name must not grow with the module), and LEB128 decoding through the streams against a
// plain loop over the same bytes.
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vorn/wasm_vm/module_names.hpp>
#include <vorn/wasm_vm/serialization.hpp>

#include "harness.hpp"

namespace {

constexpr size_t kLocalsPerFunction = 8;

// `functions` defined functions of 2 parameters and 6 further locals, every one named.
struct NamedModule {
  IR::Module module;
  IR::ModuleNames names;
  size_t numNames = 0;

  explicit NamedModule(size_t functions) {
    using IR::ValueType;
    module.types = {IR::FunctionType::get(IR::ResultType::i32, {ValueType::i32, ValueType::i64})};
    module.functions.defs.resize(functions);
    for (IR::FunctionDef& def : module.functions.defs)
      def.nonParameterLocalTypes.assign(kLocalsPerFunction - 2, ValueType::i32);
    IR::getModuleNames(module, names);
    for (size_t i = 0; i < functions; ++i) {
      names.functions[i].name = "function_" + std::to_string(i);
      for (size_t j = 0; j < kLocalsPerFunction; ++j)
        names.functions[i].locals[j] = "local_" + std::to_string(j);
    }
    IR::setModuleNames(module, names);
    numNames = functions * (1 + kLocalsPerFunction);
  }
};

// A record of 10^5 functions takes tens of megabytes. By default the allocator hands such
// memory back to the kernel when it is freed and faults it in again on the next iteration,
// whose cost depends on the machine's load rather than on the code measured; keep it instead.
void keepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

void namesRead(benchmark::State& state, size_t functions) {
  keepFreedMemory();
  const NamedModule m(functions);
  for (auto _ : state) {
    auto names = std::make_unique<IR::ModuleNames>();
    IR::getModuleNames(m.module, *names);
    benchmark::DoNotOptimize(names->functions.data());
    // Freeing the record is not part of reading it.
    state.PauseTiming();
    names.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * m.numNames));
}

void namesWrite(benchmark::State& state, size_t functions) {
  keepFreedMemory();
  NamedModule m(functions);
  for (auto _ : state) {
    IR::setModuleNames(m.module, m.names);
    benchmark::DoNotOptimize(m.module.userSections[0].data.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * m.numNames));
}

// 4096 numbers whose bit lengths spread evenly over 0..32, so every encoded length occurs.
const std::vector<uint8_t>& encodedNumbers() {
  static const std::vector<uint8_t> bytes = [] {
    Serialization::ArrayOutputStream out;
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 4096; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const size_t value = static_cast<size_t>((state >> 32) >> (i % 33 == 32 ? 0 : i % 33));
      Serialization::serializeVarUInt32(out, value);
    }
    return std::vector<uint8_t>(out.getBytes());
  }();
  return bytes;
}

void leb128Decode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encodedNumbers();
  for (auto _ : state) {
    Serialization::MemoryInputStream in(bytes.data(), bytes.size());
    size_t sum = 0;
    while (in.capacity()) {
      size_t value;
      Serialization::serializeVarUInt32(in, value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4096));
}

void leb128DecodeBaseline(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encodedNumbers();
  for (auto _ : state) {
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    size_t sum = 0;
    while (p < end) {
      uint32_t value = 0;
      unsigned shift = 0;
      uint8_t byte;
      do {
        byte = *p++;
        value |= static_cast<uint32_t>(byte & 0x7F) << shift;
        shift += 7;
      } while (byte & 0x80);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4096));
}

}  // namespace

VORN_BENCHMARK("wasm/names_read_1k", [](benchmark::State& s) { namesRead(s, 1000); });
VORN_BENCHMARK("wasm/names_read_100k", [](benchmark::State& s) { namesRead(s, 100000); });
VORN_BENCH_RELATION(relate("wasm/names_read_100k", "wasm/names_read_1k", 1.2, true));
VORN_BENCHMARK("wasm/names_write_1k", [](benchmark::State& s) { namesWrite(s, 1000); });
VORN_BENCHMARK("wasm/names_write_100k", [](benchmark::State& s) { namesWrite(s, 100000); });
VORN_BENCH_RELATION(relate("wasm/names_write_100k", "wasm/names_write_1k", 1.2, true));
VORN_BENCHMARK("wasm/leb128_decode", leb128Decode);
VORN_BENCHMARK("wasm/leb128_decode/baseline", leb128DecodeBaseline);
VORN_BENCH_RELATION(limit("wasm/leb128_decode", 1.5));
