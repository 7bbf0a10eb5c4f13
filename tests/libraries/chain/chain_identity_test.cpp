// The chain identifier's validation on both paths, and the chain exception family.
#include <gtest/gtest.h>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/exceptions.hpp>
#include <vorn/core/raw.hpp>

namespace {

using velqa::chain::chain_identity;

// A default-built id is all zero bytes and constructing it raises nothing; the check lives only in
// reflector_init, so code that builds an id directly must call that itself to have zero refused.
TEST(ChainIdentity, ZeroIsRefusedOnlyWhenValidated) {
  chain_identity zero;
  try {
    zero.reflector_init();
    FAIL();
  } catch (const velqa::chain::chain_identity_exception& e) {
    EXPECT_EQ(e.code(), 3010012);
    EXPECT_EQ(e.name(), "chain_identity_exception");
    EXPECT_STREQ(e.what(), "Invalid chain ID");
    // ASSERT stops the test here if the log is empty, because the next line indexes its first
    // message.
    ASSERT_EQ(e.get_log().size(), 1u);
    const auto& m = e.get_log()[0];
    EXPECT_EQ(m.get_format(), "chain_identity cannot be zero");
    EXPECT_EQ(m.get_context().level(), vorn::log_level::error);
    // The context names the function that raised the error, so moving the check into a helper
    // would change what is logged.
    EXPECT_EQ(m.get_context().method(), "reflector_init");
    EXPECT_EQ(m.get_data().size(), 0u);
  }
  chain_identity last;
  // Only the last of the 32 bytes is set, so a zero check that stopped early would wrongly refuse
  // this id.
  last.data()[31] = 1;
  EXPECT_NO_THROW(last.reflector_init());
}

TEST(ChainIdentity, VariantReadsZeroButUnpackingRefusesIt) {
  chain_identity zero;
  vorn::variant v(zero);
  EXPECT_EQ(v.as_string(), std::string(64, '0'));
  chain_identity back;
  // Starting from a non-zero value proves that from_variant really overwrote all of it with zeros
  // instead of leaving the target alone.
  back.data()[0] = 1;
  EXPECT_NO_THROW(vorn::from_variant(v, back));
  EXPECT_EQ(back, zero);

  // Thirty-two bytes are a complete packed id, so the throw comes from the zero check and not from
  // input that ran out.
  EXPECT_THROW(vorn::raw::unpack<chain_identity>(std::vector<char>(32, 0)),
               velqa::chain::chain_identity_exception);
  std::vector<char> bytes(32, 0);
  bytes[5] = 9;
  EXPECT_EQ(vorn::raw::unpack<chain_identity>(bytes).data()[5], 9);
}

TEST(ChainIdentity, SameFormAsTheDigest) {
  vorn::sha256 h = vorn::sha256::hash("chain");
  chain_identity id(h);
  EXPECT_EQ(vorn::variant(id), vorn::variant(h));
  EXPECT_EQ(static_cast<const vorn::sha256&>(id), h);
  static_assert(sizeof(chain_identity) == 32);
}

TEST(ChainExceptions, CaughtAsEveryBaseWithTheSameCode) {
  // Throws the most derived class of the family; the handlers below catch it by reference, so
  // nothing is sliced and the code stays 3010012.
  auto raise = [] { chain_identity().reflector_init(); };
  try {
    raise();
  } catch (const velqa::chain::chain_type_exception& e) {
    EXPECT_EQ(e.code(), 3010012);
  }
  try {
    raise();
  } catch (const velqa::chain::chain_exception& e) {
    EXPECT_EQ(e.code(), 3010012);
  }
  try {
    raise();
  } catch (const vorn::exception& e) {
    EXPECT_EQ(e.code(), 3010012);
    // Rethrown through the root's interface, it comes back as itself.
    EXPECT_THROW(e.dynamic_rethrow_exception(), velqa::chain::chain_identity_exception);
    auto copy = e.dynamic_copy_exception();
    // The cast gives null if the copy was made as a base class, which comparing codes alone would
    // not reveal.
    EXPECT_NE(dynamic_cast<velqa::chain::chain_identity_exception*>(copy.get()), nullptr);
  }
}

// Each class of the family, holding its own code, rethrows as itself and no further down.
TEST(ChainExceptions, EachClassRethrowsAsItself) {
  using namespace velqa::chain;
  auto msg = [] { return vorn::log_message(VORN_LOG_CONTEXT(error), "x"); };
  const chain_exception root(msg(), chain_exception::code_value, "chain_exception", "chain");
  const chain_type_exception type(msg(), chain_type_exception::code_value, "chain_type_exception",
                                  "chain type");
  const chain_identity_exception identity(msg());
  // Handlers run from most derived to root because the first match wins: with chain_exception
  // first, an identity error would report "chain". Reaching "nothing" means the rethrow returned
  // without throwing.
  auto rethrown_as = [](const vorn::exception& e) -> std::string {
    try {
      e.dynamic_rethrow_exception();
    } catch (const chain_identity_exception&) {
      return "identity";
    } catch (const chain_type_exception&) {
      return "type";
    } catch (const chain_exception&) {
      return "chain";
    } catch (const vorn::exception&) {
      return "root";
    }
    return "nothing";
  };
  EXPECT_EQ(rethrown_as(root), "chain");
  EXPECT_EQ(rethrown_as(type), "type");
  EXPECT_EQ(rethrown_as(identity), "identity");
  // The temporary copy lives until the whole call ends, so the reference passed to the lambda
  // stays valid throughout.
  EXPECT_EQ(rethrown_as(*type.dynamic_copy_exception()), "type");
  EXPECT_EQ(rethrown_as(*root.dynamic_copy_exception()), "chain");
}

// Copying into a base class keeps the code 3010012 but drops the class. That code no longer
// matches the code_value of the class now holding it, so the rethrow falls back to
// vorn::exception, with the code intact.
TEST(ChainExceptions, SlicedCopiesDeferToTheRoot) {
  velqa::chain::chain_identity_exception e(vorn::log_message(VORN_LOG_CONTEXT(error), "x"));
  velqa::chain::chain_type_exception sliced = e;
  velqa::chain::chain_exception sliced_more = e;
  for (const vorn::exception* p : {static_cast<const vorn::exception*>(&sliced),
                                   static_cast<const vorn::exception*>(&sliced_more)}) {
    try {
      p->dynamic_rethrow_exception();
    } catch (const velqa::chain::chain_exception&) {
      // A non-fatal failure lets the loop go on to the second sliced copy.
      ADD_FAILURE() << "rethrown as a chain exception";
    } catch (const vorn::exception& r) {
      EXPECT_EQ(r.code(), 3010012);
    }
  }
}

}  // namespace
