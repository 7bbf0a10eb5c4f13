#pragma once
// Each file of the demo adds one section; main runs them in the order of their keys.
#include <functional>
#include <string>

namespace demo {

/// Registers a section titled `title`, run in ascending order of `order`.
int section(int order, std::string title, std::function<void()> body);

}  // namespace demo

#define DEMO_CONCAT_(a, b) a##b
#define DEMO_CONCAT(a, b) DEMO_CONCAT_(a, b)
#define DEMO_SECTION(ORDER, TITLE) \
  static void DEMO_CONCAT(demo_section_, __LINE__)(); \
  static const int DEMO_CONCAT(demo_registered_, __LINE__) = \
      ::demo::section(ORDER, TITLE, DEMO_CONCAT(demo_section_, __LINE__)); \
  static void DEMO_CONCAT(demo_section_, __LINE__)()
