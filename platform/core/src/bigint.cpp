#include <vorn/core/bigint.hpp>

#include <openssl/bn.h>

#include <vorn/core/exception_base.hpp>

namespace vorn {

bigint::bigint(const char* data, size_t length) {
  boost::multiprecision::import_bits(_n, reinterpret_cast<const unsigned char*>(data),
                                     reinterpret_cast<const unsigned char*>(data) + length, 8, true);
}

bigint::bigint(const bignum_st* n) {
  if (!n) return;
  std::vector<unsigned char> buf(static_cast<size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, buf.data());
  boost::multiprecision::import_bits(_n, buf.begin(), buf.end(), 8, true);
}

[[noreturn]] static void divide_by_zero() {
  throw exception(log_message(VORN_LOG_CONTEXT(error), "bigint division by zero"));
}

bigint& bigint::operator/=(const bigint& o) {
  if (o._n == 0) divide_by_zero();
  _n /= o._n;
  return *this;
}

bigint& bigint::operator%=(const bigint& o) {
  if (o._n == 0) divide_by_zero();
  _n %= o._n;
  return *this;
}

std::vector<char> bigint::bytes() const {
  std::vector<unsigned char> out;
  if (_n != 0) boost::multiprecision::export_bits(_n, std::back_inserter(out), 8, true);
  return std::vector<char>(out.begin(), out.end());
}

}  // namespace vorn
