#pragma once
// velqa::chain::chain_identity: the 32-byte identifier of a chain; never all zero.
#include <vorn/core/hash.hpp>
#include <vorn/core/variant.hpp>

namespace velqa::chain {

/// A SHA-256 digest value used as a chain identifier; same bytes, comparison and variant
/// form as vorn::sha256.
class chain_identity : public vorn::sha256 {
 public:
  /// All zero: not a valid identifier until it is given one.
  chain_identity() = default;
  /// The identifier with the digest's bytes, unchecked.
  chain_identity(const vorn::sha256& v) : vorn::sha256(v) {}

  /// Validates a value just read from bytes: returns when it is not all zero. Throws
  /// chain_identity_exception "chain_identity cannot be zero" otherwise.
  void reflector_init() const;
};

}  // namespace velqa::chain

namespace vorn {

/// Exactly the conversions of vorn::sha256. Reading does not validate: an all-zero
/// identifier can be read from a variant.
void to_variant(const velqa::chain::chain_identity& id, variant& out);
/// Reads the identifier as vorn::sha256 reads a digest, zero included; throws as that does.
void from_variant(const variant& in, velqa::chain::chain_identity& id);

}  // namespace vorn
