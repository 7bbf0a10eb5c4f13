// A walk through what the library does, in plain words. It exits with 1 when a section
// fails or a claim it prints does not hold, and the tests run it.
#include <cstdio>
#include <exception>
#include <map>

#include <vorn/core/exception_base.hpp>
#include <vorn/crypto/k1.hpp>

#include "demo.hpp"

namespace demo {

static std::multimap<int, std::pair<std::string, std::function<void()>>>& sections() {
  static std::multimap<int, std::pair<std::string, std::function<void()>>> s;
  return s;
}

static int false_claims = 0;

int section(int order, std::string title, std::function<void()> body) {
  sections().emplace(order, std::make_pair(std::move(title), std::move(body)));
  return 0;
}

bool holds(bool claim) {
  if (!claim) ++false_claims;
  return claim;
}

vorn::ecc::private_key demo_key() {
  return vorn::ecc::private_key::regenerate(vorn::sha256(std::string(demo_key_secret)));
}

}  // namespace demo

int main() {
  int failures = 0;
  for (auto& [order, entry] : demo::sections()) {
    std::printf("\n== %s ==\n", entry.first.c_str());
    try {
      entry.second();
    } catch (const vorn::exception& e) {
      std::printf("unexpected error:\n%s", e.to_detail_string().c_str());
      ++failures;
    } catch (const std::exception& e) {
      std::printf("unexpected error: %s\n", e.what());
      ++failures;
    }
  }
  if (demo::false_claims != 0)
    std::printf("\n%d of the claims above did not hold\n", demo::false_claims);
  return failures == 0 && demo::false_claims == 0 ? 0 : 1;
}
