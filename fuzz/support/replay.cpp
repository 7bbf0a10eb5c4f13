// The plain driver that replays a corpus without libFuzzer:
//
//   fuzz_<target> <directory or file>...
//
// Every file is fed to LLVMFuzzerTestOneInput once. A target with a custom mutator also gets
// a few mutants of each file, made with fixed seeds, so that the mutator itself is exercised
// in every build.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size,
                                                                size_t max_size, unsigned int seed);

// libFuzzer's own mutation, which a custom mutator may fall back on: here a single byte
// change at a position that moves from call to call, so that replays stay deterministic.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size) {
  static uint32_t state = 0x9e3779b9u;
  state = state * 1664525u + 1013904223u;
  if (size == 0) {
    if (max_size == 0) return 0;
    data[0] = static_cast<uint8_t>(state >> 24);
    return 1;
  }
  data[(state >> 8) % size] ^= static_cast<uint8_t>(1u << ((state >> 4) & 7));
  return size;
}

namespace fs = std::filesystem;

namespace {

constexpr int mutants_per_input = 4;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The input under its failure message, with any escaping exception turned into a failure.
void run(const std::string& name, const std::vector<uint8_t>& data) {
  fuzz::current_input = name.c_str();
  try {
    LLVMFuzzerTestOneInput(data.data(), data.size());
  } catch (const vorn::exception& e) {
    fuzz::fail(__FILE__, __LINE__, "no exception escapes the target", fuzz::describe(e));
  } catch (const std::exception& e) {
    fuzz::fail(__FILE__, __LINE__, "no exception escapes the target", e.what());
  } catch (...) {
    fuzz::fail(__FILE__, __LINE__, "no exception escapes the target",
               "an exception of unknown type");
  }
  fuzz::current_input = nullptr;
}

void run_with_mutants(const std::string& name, const std::vector<uint8_t>& data) {
  run(name, data);
  if (!LLVMFuzzerCustomMutator) return;
  const size_t max_size = data.size() + 4096;
  for (int i = 0; i < mutants_per_input; ++i) {
    std::vector<uint8_t> mutant(data);
    mutant.resize(max_size);
    const size_t size =
        LLVMFuzzerCustomMutator(mutant.data(), data.size(), max_size, static_cast<unsigned>(i + 1));
    mutant.resize(size);
    run(name + " (mutant " + std::to_string(i + 1) + ")", mutant);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const fs::path path(arg);
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (fs::is_regular_file(path)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "replay: %s is neither a file nor a directory\n", arg.c_str());
      return 1;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "replay: no inputs to replay\n");
    return 1;
  }
  std::sort(files.begin(), files.end());

  for (const fs::path& path : files) run_with_mutants(path.string(), read_file(path));
  std::printf("replayed %zu inputs%s\n", files.size(),
              LLVMFuzzerCustomMutator ? " and their mutants" : "");
  return 0;
}
