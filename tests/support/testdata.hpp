#pragma once
// Locates the public test vectors: $VORN_TESTDATA, else the shared tree beside the project.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vorn::testing {

/// The directory `sub` of the test vectors, or an empty path when it is absent.
inline std::filesystem::path testdata_dir(const std::string& sub) {
  const char* env = std::getenv("VORN_TESTDATA");
  std::filesystem::path root = env && *env ? env : VORN_TESTDATA_DEFAULT;
  std::filesystem::path dir = root / sub;
  return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vorn::testing

/// Skips the current test with a clear message when the vectors of `sub` are absent.
#define VORN_REQUIRE_TESTDATA(var, sub)                                                  \
  const std::filesystem::path var = ::vorn::testing::testdata_dir(sub);                  \
  if (var.empty())                                                                       \
  GTEST_SKIP() << "test vectors '" << (sub) << "' not found: set VORN_TESTDATA to the "  \
               << "directory that holds them (default " VORN_TESTDATA_DEFAULT ")"
