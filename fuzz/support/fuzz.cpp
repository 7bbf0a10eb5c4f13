/*
 * Reports a failed fuzz check on stderr, with the current input if one is set, then aborts the
 * process; two helpers turn library exceptions into text.
 */
#include "fuzz.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <vorn/core/log.hpp>

namespace fuzz {

const char* current_input = nullptr;

void fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: fuzz check failed: %s\n", file, line, condition);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  if (current_input) std::fprintf(stderr, "  input: %s\n", current_input);
  std::fflush(stderr);
  std::abort();
}

std::string first_format(const vorn::exception& e) {
  const auto& log = e.get_log();
  // front() needs at least one entry, so an empty log gives an empty string.
  return log.empty() ? std::string() : log.front().get_format();
}

std::string describe(const vorn::exception& e) { return e.to_detail_string(); }

}  // namespace fuzz
