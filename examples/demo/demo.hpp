#pragma once
// Each file of the demo adds one section; main runs them in the order of their keys.
#include <functional>
#include <string>

namespace vorn::ecc {
class private_key;
}

namespace demo {

/// Registers a section titled `title`, run in ascending order of `order`.
int section(int order, std::string title, std::function<void()> body);

/// Returns `claim`; a false one makes the demo fail, so that nothing it prints goes untested.
bool holds(bool claim);

/// The secret of the demo's fixed K1 key: SHA-256 of the text "vorn demo key". Printed
/// results that depend on a key use it, so that every run shows the same bytes. It is
/// published here and protects nothing: never use it for anything else.
constexpr const char* demo_key_secret =
    "19d92f5a4b06be2c552c4f5125bb8bfebf8aa0c1b8a5a170308dac403a864842";
/// The key whose secret is demo_key_secret.
vorn::ecc::private_key demo_key();

}  // namespace demo

#define DEMO_CONCAT_(a, b) a##b
#define DEMO_CONCAT(a, b) DEMO_CONCAT_(a, b)
#define DEMO_SECTION(ORDER, TITLE)                                         \
  static void DEMO_CONCAT(demo_section_, __LINE__)();                      \
  static const int DEMO_CONCAT(demo_registered_, __LINE__) =               \
      ::demo::section(ORDER, TITLE, DEMO_CONCAT(demo_section_, __LINE__)); \
  static void DEMO_CONCAT(demo_section_, __LINE__)()
