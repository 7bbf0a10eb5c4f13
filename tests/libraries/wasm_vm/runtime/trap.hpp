#pragma once
// Runs a call that must trap and gives the trap's cause.
#include <optional>

#include <gtest/gtest.h>

#include <vorn/wasm_engine/runtime.hpp>

namespace vorn::testing {

template <typename F>
std::optional<Runtime::Exception::Cause> trapCause(F&& f) {
  try {
    f();
  } catch (const Runtime::Exception& e) {
    return e.cause();
  }
  return std::nullopt;
}

}  // namespace vorn::testing
