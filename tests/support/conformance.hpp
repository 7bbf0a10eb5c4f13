#pragma once
// Reads the library's conformance vectors (tests/vectors/vorn/, described in its README), so
// that tests compare the library's bytes with the committed set instead of with bytes
// recorded in the test itself.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hex.hpp"
#include "testdata.hpp"

namespace vorn::testing {

/// The vectors of `file` whose "type" is `type`, in file order.
inline std::vector<nlohmann::json> vectors_of_type(const nlohmann::json& file,
                                                   const std::string& type) {
  std::vector<nlohmann::json> out;
  for (const nlohmann::json& v : file.at("vectors"))
    if (v.at("type") == type) out.push_back(v);
  return out;
}

/// The 32 bytes of a hex field, as a digest type (vorn::sha256 and the like).
template <typename Digest>
Digest digest_field(const nlohmann::json& v, const char* field) {
  const std::vector<unsigned char> b = unhex(v.at(field).get<std::string>());
  Digest d;
  if (b.size() != d.data_size()) throw std::invalid_argument(std::string("wrong size: ") + field);
  std::copy(b.begin(), b.end(), reinterpret_cast<unsigned char*>(d.data()));
  return d;
}

}  // namespace vorn::testing

/// Declares `var`, the parsed conformance file `name`, and fails the current test when the
/// file is absent.
#define VORN_REQUIRE_CONFORMANCE(var, name)        \
  VORN_REQUIRE_TESTDATA(var##_path, "vorn", name); \
  const nlohmann::json var = nlohmann::json::parse(::vorn::testing::read_file(var##_path))
