/*
 * Rejects an all-zero chain id and converts ids to and from variants as plain sha256 values.
 */
#include <velqa/chain/chain_identity.hpp>

#include <velqa/chain/exceptions.hpp>

namespace velqa::chain {

void chain_identity::reflector_init() const {
  VELQA_ASSERT(*this != vorn::sha256(), chain_identity_exception, "chain_identity cannot be zero");
}

}  // namespace velqa::chain

namespace vorn {

void to_variant(const velqa::chain::chain_identity& id, variant& out) {
  // The cast selects the sha256 overload; without it this would call itself.
  to_variant(static_cast<const sha256&>(id), out);
}

void from_variant(const variant& in, velqa::chain::chain_identity& id) {
  from_variant(in, static_cast<sha256&>(id));
}

}  // namespace vorn
