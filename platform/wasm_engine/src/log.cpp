// The logger: printf formatting into a line, handed to a replaceable sink under one lock.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <vorn/wasm_engine/log.hpp>

namespace Log {
namespace {

void writeToStderr(Category, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

struct State {
  std::mutex mutex;
  Sink sink = writeToStderr;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void printf(Category category, const char* format, ...) {
  std::string line;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass below uses up `args`, so the formatting pass needs a list of its own.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // With n zero or negative (an empty result or a formatting error) the line stays empty and still
  // goes to the sink.
  if (n > 0) {
    line.resize(static_cast<size_t>(n));
    // The extra byte is for the terminator: "x=7\n" gives n = 4 and a limit of 5.
    std::vsnprintf(line.data(), line.size() + 1, format, again);
  }
  va_end(again);
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sink(category, line);
}

Sink setSink(Sink sink) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  Sink previous = std::move(s.sink);
  s.sink = sink ? std::move(sink) : Sink(writeToStderr);
  return previous;
}

}  // namespace Log
