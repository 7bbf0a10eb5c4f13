// Chain identifiers unpacked from bytes: exactly 32 bytes are read as they are, and an
// all-zero identifier is refused as it arrives with chain_identity_exception; a stream holding
// more is read 32 bytes at a time with the same check. The variant form reads back any value,
// zero included, since reading a variant does not validate.
#include <vector>

#include <velqa/chain/chain_identity.hpp>
#include <velqa/chain/exceptions.hpp>
#include <vorn/core/raw.hpp>

#include "fuzz.hpp"

namespace {

using velqa::chain::chain_identity;

bool all_zero(const char* p) {
  for (int i = 0; i < 32; ++i)
    if (p[i]) return false;
  return true;
}

void check_refusal(const velqa::chain::chain_identity_exception& e) {
  FUZZ_CHECK(e.code() == 3010012 && fuzz::first_format(e) == "chain_identity cannot be zero", fuzz::describe(e));
  try {
    e.dynamic_rethrow_exception();
  } catch (const velqa::chain::chain_identity_exception& again) {
    FUZZ_CHECK(again.code() == 3010012);
    return;
  } catch (...) {
  }
  FUZZ_FAIL("the refusal is not rethrown as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  try {
    const chain_identity id = vorn::raw::unpack<chain_identity>(bytes);
    FUZZ_CHECK(size == 32 && !all_zero(bytes.data()), "unpacked " + fuzz::hex(bytes));
    FUZZ_CHECK(std::memcmp(id.data(), bytes.data(), 32) == 0);
  } catch (const velqa::chain::chain_identity_exception& e) {
    FUZZ_CHECK(size >= 32 && all_zero(bytes.data()), fuzz::describe(e));
    check_refusal(e);
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(size != 32, "refused 32 bytes that are not all zero: " + fuzz::describe(e));
  }

  vorn::datastream stream(bytes.data(), bytes.size());
  for (size_t at = 0; at + 32 <= size; at += 32) {
    chain_identity id;
    try {
      vorn::raw::unpack(stream, id);
      FUZZ_CHECK(!all_zero(bytes.data() + at) && std::memcmp(id.data(), bytes.data() + at, 32) == 0);
    } catch (const velqa::chain::chain_identity_exception& e) {
      FUZZ_CHECK(all_zero(bytes.data() + at), fuzz::describe(e));
      check_refusal(e);
    }
    FUZZ_CHECK(stream.remaining() == size - at - 32);

    vorn::variant v;
    vorn::to_variant(chain_identity(id), v);
    chain_identity back;
    vorn::from_variant(v, back);
    FUZZ_CHECK(back == id, "the variant form does not read back");
  }
  return 0;
}
