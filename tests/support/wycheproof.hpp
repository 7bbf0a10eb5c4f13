#pragma once
// The Wycheproof vectors of tests/vectors/wycheproof/, read into plain values with their hex
// fields decoded, for the K1 and R1 tests alike.
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <vorn/core/variant.hpp>

#include "testdata.hpp"

namespace vorn::testing::wycheproof {

using bytes = std::vector<unsigned char>;

/// One vector. Signature vectors fill `msg` and `sig`; ECDH vectors fill `public_point`
/// (as the file encodes it), `private_key` and `shared`.
struct test_case {
  size_t id = 0;
  std::string result;  // "valid", "invalid" or "acceptable"
  std::vector<std::string> flags;
  bytes msg, sig;
  bytes public_point, private_key, shared;

  /// "tcId 12 [Flag1 Flag2]", to name the vector in a failure.
  std::string describe() const {
    std::string s = "tcId " + std::to_string(id) + " [";
    for (size_t i = 0; i < flags.size(); ++i) s += (i ? " " : "") + flags[i];
    return s + "]";
  }
};

struct test_group {
  bytes public_key;  // the uncompressed point of a signature group; empty for ECDH
  std::vector<test_case> tests;
};

struct suite {
  size_t number_of_tests = 0;  // as the file announces it
  std::vector<test_group> groups;

  /// Calls `f(group, test)` for every test of every group; returns how many there were.
  template <typename F>
  size_t for_each(F f) const {
    size_t n = 0;
    for (const test_group& g : groups)
      for (const test_case& t : g.tests) f(g, t), ++n;
    return n;
  }
};

namespace detail {

using boost::property_tree::ptree;

inline bytes hex_field(const ptree& node, const std::string& name) {
  const std::string text = node.get<std::string>(name, "");
  bytes out(text.size() / 2);
  vorn::from_hex(text, reinterpret_cast<char*>(out.data()), out.size());
  return out;
}

}  // namespace detail

/// The suite in `file`. Throws std::exception when the file is no such suite (a field that
/// is not hex, a missing tcId or result, malformed JSON).
inline suite load(const std::filesystem::path& file) {
  using detail::hex_field;
  using detail::ptree;
  ptree tree;
  std::istringstream in(read_file(file));
  boost::property_tree::read_json(in, tree);

  suite s;
  // Numbers are read as text: the tree's own number conversion trips -Wmaybe-uninitialized.
  s.number_of_tests = std::stoul(tree.get<std::string>("numberOfTests"));
  for (const auto& [_, g] : tree.get_child("testGroups")) {
    test_group group;
    if (g.get_child_optional("publicKey"))
      group.public_key = hex_field(g, "publicKey.uncompressed");
    for (const auto& [__, t] : g.get_child("tests")) {
      test_case c;
      c.id = std::stoul(t.get<std::string>("tcId"));
      c.result = t.get<std::string>("result");
      if (auto flags = t.get_child_optional("flags"))
        for (const auto& [___, f] : *flags) c.flags.push_back(f.data());
      c.msg = hex_field(t, "msg");
      c.sig = hex_field(t, "sig");
      c.public_point = hex_field(t, "public");
      c.private_key = hex_field(t, "private");
      c.shared = hex_field(t, "shared");
      group.tests.push_back(std::move(c));
    }
    s.groups.push_back(std::move(group));
  }
  return s;
}

}  // namespace vorn::testing::wycheproof
