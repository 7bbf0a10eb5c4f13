#pragma once
// The chain's exception family: chain_exception (3000000) above chain_type_exception
// (3010000) above chain_identity_exception (3010012, "Invalid chain ID").
#include <memory>
#include <string>

#include <vorn/exception.hpp>

namespace velqa::chain {

/// The root of the chain's exceptions: code 3000000. Only its derived classes are raised.
class chain_exception : public vorn::exception {
 public:
  /// The code of this class.
  static constexpr int64_t code_value = 3000000;

  /// Passes the derived class's code, name and description up to vorn::exception.
  chain_exception(vorn::log_message&& message, int64_t code, const std::string& name,
                  const std::string& description)
      : vorn::exception(std::move(message), code, name, description) {}
  /// A copy with its own copy of the log.
  chain_exception(const chain_exception& o) = default;
  ~chain_exception() override = default;

  /// Throws a copy as chain_exception when `code()` is 3000000; otherwise defers to
  /// vorn::exception::dynamic_rethrow_exception(). Never returns.
  [[noreturn]] void dynamic_rethrow_exception() const override {
    if (code() == code_value) throw chain_exception(*this);
    vorn::exception::dynamic_rethrow_exception();
  }
  std::shared_ptr<vorn::exception> dynamic_copy_exception() const override {
    return std::make_shared<chain_exception>(*this);
  }
};

/// The chain's errors of a value's type or form: code 3010000.
class chain_type_exception : public chain_exception {
 public:
  /// The code of this class.
  static constexpr int64_t code_value = 3010000;

  /// Passes the derived class's code, name and description up to vorn::exception.
  chain_type_exception(vorn::log_message&& message, int64_t code, const std::string& name,
                       const std::string& description)
      : chain_exception(std::move(message), code, name, description) {}
  /// A copy with its own copy of the log.
  chain_type_exception(const chain_type_exception& o) = default;
  ~chain_type_exception() override = default;

  /// Throws a copy as chain_type_exception when `code()` is 3010000; otherwise defers to
  /// vorn::exception::dynamic_rethrow_exception(). Never returns.
  [[noreturn]] void dynamic_rethrow_exception() const override {
    if (code() == code_value) throw chain_type_exception(*this);
    vorn::exception::dynamic_rethrow_exception();
  }
  std::shared_ptr<vorn::exception> dynamic_copy_exception() const override {
    return std::make_shared<chain_type_exception>(*this);
  }
};

/// An invalid chain identifier: code 3010012, "chain_identity_exception", "Invalid chain ID".
class chain_identity_exception : public chain_type_exception {
 public:
  /// The code of this class.
  static constexpr int64_t code_value = 3010012;

  /// An exception with this class's code, name and description, and one message.
  explicit chain_identity_exception(vorn::log_message&& message)
      : chain_type_exception(std::move(message), code_value, "chain_identity_exception",
                             "Invalid chain ID") {}
  /// A copy with its own copy of the log.
  chain_identity_exception(const chain_identity_exception& o) = default;
  ~chain_identity_exception() override = default;

  /// Throws a copy as chain_identity_exception when `code()` is 3010012; otherwise defers
  /// to vorn::exception::dynamic_rethrow_exception(). Never returns.
  [[noreturn]] void dynamic_rethrow_exception() const override {
    if (code() == code_value) throw chain_identity_exception(*this);
    vorn::exception::dynamic_rethrow_exception();
  }
  std::shared_ptr<vorn::exception> dynamic_copy_exception() const override {
    return std::make_shared<chain_identity_exception>(*this);
  }
};

}  // namespace velqa::chain
