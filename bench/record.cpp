// Making a 64 MiB mapped record from nothing, against one large write of the same zeros
// followed by the same mapping.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <vorn/core/file_mapping.hpp>
#include <vorn/mapped_record.hpp>

#include "harness.hpp"

namespace {

// Times two ways to reach a fresh 64 MiB file mapping, so that the first can be judged against the
// second. Both loops delete their scratch file while the clock is paused, then create and map it
// with the clock running. Both report throughput from this one size, 67108864 bytes per iteration.
constexpr size_t record_size = 64 * 1024 * 1024;

std::string scratch_file(const char* name) {
  // The process id keeps two runs at the same time from deleting each other's file.
  return (std::filesystem::temp_directory_path() /
          (std::string("vorn-bench-") + name + "-" + std::to_string(getpid())))
      .string();
}

void open_64MiB(benchmark::State& state) {
  const std::string file = scratch_file("record");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    // Declared inside the loop, so its destructor also runs on the clock, before the next pause.
    vorn::detail::mapped_record_base r;
    r.open(file, record_size, true);
    benchmark::DoNotOptimize(r.data());
  }
  // The loop deletes only before creating, so the last iteration's file is still there.
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * record_size));
}

void open_64MiB_baseline(benchmark::State& state) {
  const std::string file = scratch_file("baseline");
  const std::vector<char> zeros(record_size, 0);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A short write counts as a failure, since the baseline must put down all the bytes.
    if (fd < 0 || ::write(fd, zeros.data(), zeros.size()) != static_cast<ssize_t>(record_size) ||
        ::close(fd) != 0) {
      state.SkipWithError("cannot write the baseline file");
      break;
    }
    vorn::file_mapping mapping(file.c_str(), vorn::read_write);
    vorn::mapped_region region(mapping, vorn::read_write, 0, record_size);
    benchmark::DoNotOptimize(region.get_address());
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * record_size));
}

}  // namespace

VORN_BENCHMARK("record/open_64MiB", open_64MiB)->Unit(benchmark::kMillisecond);
VORN_BENCHMARK("record/open_64MiB/baseline", open_64MiB_baseline)->Unit(benchmark::kMillisecond);
VORN_BENCH_RELATION(limit("record/open_64MiB", 1.5));
