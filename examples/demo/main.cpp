// A walk through what the library does, in plain words.
#include <cstdio>
#include <exception>
#include <map>

#include <vorn/core/exception_base.hpp>

#include "demo.hpp"

namespace demo {

static std::multimap<int, std::pair<std::string, std::function<void()>>>& sections() {
  static std::multimap<int, std::pair<std::string, std::function<void()>>> s;
  return s;
}

int section(int order, std::string title, std::function<void()> body) {
  sections().emplace(order, std::make_pair(std::move(title), std::move(body)));
  return 0;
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
  return failures == 0 ? 0 : 1;
}
