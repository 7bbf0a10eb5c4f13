#pragma once
// Collects the engine's log lines for the life of the object.
#include <string>
#include <vector>

#include <vorn/wasm_engine/log.hpp>

namespace vorn::testing {

class LogCapture {
 public:
  LogCapture() {
    previous_ = Log::setSink([this](Log::Category category, const std::string& line) {
      categories.push_back(category);
      lines.push_back(line);
    });
  }
  ~LogCapture() { Log::setSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines;
  std::vector<Log::Category> categories;

 private:
  Log::Sink previous_;
};

}  // namespace vorn::testing
