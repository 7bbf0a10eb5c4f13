/*
 * Reads bytes from a stream, throwing before the position moves when too few remain.
 */
#include <vorn/core/raw.hpp>

namespace vorn {

void datastream::read(char* out, size_t n) {
  if (remaining() < n) {
    throw exception(log_message(VORN_LOG_CONTEXT(error),
                                "unpack: needed ${n} bytes but only ${left} remain",
                                mutable_variant_object()("n", n)("left", remaining())));
  }
  // memcpy needs valid pointers even for zero bytes.
  if (n != 0) std::memcpy(out, _pos, n);
  _pos += n;
}

}  // namespace vorn
