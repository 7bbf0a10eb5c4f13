// The engine's shared state under threads: the log sink, first used by threads that start
// together and trace calls (each with its own depth), and the intrinsic registry, read while
// other threads register and release functions.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "race.hpp"

#include <vorn/wasm_engine/intrinsics.hpp>
#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_engine/runtime.hpp>
#include <vorn/wasm_vm/core_intrinsics.hpp>

namespace {

using namespace Runtime;
using vorn::testing::race;

// `prefix` followed by the number `i`.
std::string numbered(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

TEST(RuntimeConcurrency, LogSinkFirstUsedByTracingThreads) {
  const int threads = 8, calls = 50;
  // Lines reach the sink one at a time, under the logger's lock.
  std::vector<std::string> lines;
  std::vector<int> depths_ok(threads, 0);
  race(threads, [&](int i) {
    Log::setSink([&](Log::Category, const std::string& line) { lines.push_back(line); });
    FunctionInstance f{numbered("f", i), nullptr, nullptr};
    const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(&f));
    bool ok = indentLevel == 0;
    for (int j = 0; j < calls; ++j) {
      debugEnterFunctionnonei64(address);
      ok = ok && indentLevel == 1;
      debugExitFunctionnonei64(address);
      ok = ok && indentLevel == 0;
    }
    depths_ok[i] = ok;
  });
  Log::setSink(nullptr);
  for (int i = 0; i < threads; ++i) EXPECT_TRUE(depths_ok[i]) << "thread " << i;
  ASSERT_EQ(lines.size(), static_cast<size_t>(threads * calls * 2));
  for (int i = 0; i < threads; ++i) {
    const std::string enter = numbered("ENTER: f", i) + "\n", exit = numbered("EXIT:  f", i) + "\n";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), enter), calls);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), exit), calls);
  }
}

void hostFunction() {}

// Readers only compare the pointers they get with the 30 core intrinsics, which live until
// exit: another thread's function may be released at any moment.
TEST(RuntimeConcurrency, RegistryReadWhileOthersRegister) {
  std::vector<const Intrinsics::Function*> core;
  for (const Intrinsics::Function* f : Intrinsics::getAll())
    if (f->name().rfind("coreIntrinsics.", 0) == 0) core.push_back(f);
  ASSERT_EQ(core.size(), 30u);

  const int threads = 8, rounds = 200;
  std::vector<int> ok(threads, 0);
  race(threads, [&](int i) {
    bool good = true;
    for (int j = 0; j < rounds; ++j) {
      if (i % 2) {
        // A signature of its own for each thread, so that types are made concurrently too.
        const IR::FunctionType* type = IR::FunctionType::get(
            IR::ResultType::i32, std::vector<IR::ValueType>(1 + i, IR::ValueType::f64));
        Intrinsics::Function f(numbered("test.thread", i).c_str(), type,
                               reinterpret_cast<void*>(&hostFunction));
        good = good && Intrinsics::find(f.name(), type) == &f;
      } else {
        for (const Intrinsics::Function* f : core)
          good = good && Intrinsics::find(f->name(), f->type()) == f;
        const std::vector<const Intrinsics::Function*> all = Intrinsics::getAll();
        good = good && std::count_if(all.begin(), all.end(), [&](const Intrinsics::Function* f) {
                         return std::find(core.begin(), core.end(), f) != core.end();
                       }) == 30;
      }
    }
    ok[i] = good;
  });
  for (int i = 0; i < threads; ++i) EXPECT_TRUE(ok[i]) << "thread " << i;
  EXPECT_EQ(Intrinsics::getAll().size(), core.size()) << "every thread's function is released";

  // Code addresses are described from the registry by many threads at once.
  race(threads, [&](int i) {
    bool good = true;
    for (const Intrinsics::Function* f : core) {
      std::string description;
      good = good &&
             LLVMJIT::describeInstructionPointer(reinterpret_cast<uintptr_t>(f->code()),
                                                 description) &&
             description == "host function " + f->name();
    }
    ok[i] = good;
  });
  for (int i = 0; i < threads; ++i) EXPECT_TRUE(ok[i]) << "thread " << i;
}

}  // namespace
