#pragma once
// Locates the public test vectors: $VORN_TESTDATA when set, else tests/vectors of the source
// tree. The vectors are part of the tree, so a missing file fails the test that reads it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vorn::testing {

/// The directory that holds the vector sets.
inline std::filesystem::path testdata_root() {
  const char* env = std::getenv("VORN_TESTDATA");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(VORN_TESTDATA_DEFAULT);
}

/// The file `name` of the vector set `set` (a directory under the root), or an empty path
/// when there is no such file.
inline std::filesystem::path testdata_file(const std::string& set, const std::string& name) {
  std::filesystem::path p = testdata_root() / set / name;
  return std::filesystem::is_regular_file(p) ? p : std::filesystem::path();
}

/// The bytes of the file at `p`, or an empty string when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vorn::testing

/// Declares `var`, the path of the file `name` of the vector set `set`, and fails the
/// current test with a message saying where it was looked for when the file is absent.
#define VORN_REQUIRE_TESTDATA(var, set, name)                                     \
  const std::filesystem::path var = ::vorn::testing::testdata_file(set, name);    \
  if (var.empty())                                                                \
  GTEST_FAIL() << "test vectors " << (set) << "/" << (name) << " not found in "   \
               << ::vorn::testing::testdata_root()                                \
               << ": they live in tests/vectors/ (see tests/vectors/README.md); " \
               << "VORN_TESTDATA, when set, names another directory that holds them"
