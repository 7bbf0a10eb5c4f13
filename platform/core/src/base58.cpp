#include <vorn/core/base58.hpp>

#include <array>
#include <cstdint>
#include <cstring>

#include <vorn/core/exception_base.hpp>

namespace vorn {

static const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

std::string to_base58(const char* data, size_t length) {
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  size_t zeros = 0;
  while (zeros < length && in[zeros] == 0) ++zeros;
  // log(256) / log(58) < 1.38: enough base-58 digits for the rest.
  std::vector<unsigned char> digits((length - zeros) * 138 / 100 + 1);
  size_t used = 0;
  for (size_t i = zeros; i < length; ++i) {
    unsigned carry = in[i];
    size_t j = 0;
    for (auto it = digits.rbegin(); (carry != 0 || j < used) && it != digits.rend(); ++it, ++j) {
      carry += 256u * *it;
      *it = static_cast<unsigned char>(carry % 58);
      carry /= 58;
    }
    used = j;
  }
  auto it = digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - used);
  std::string out(zeros, '1');
  out.reserve(zeros + used);
  for (; it != digits.end(); ++it) out += alphabet[*it];
  return out;
}

std::string to_base58(const std::vector<char>& data) { return to_base58(data.data(), data.size()); }

std::vector<char> from_base58(const std::string& text) {
  static const auto index = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 58; ++i)
      t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '1') ++zeros;
  // log(58) / log(256) < 0.733: enough bytes for the rest.
  std::vector<unsigned char> bytes((text.size() - zeros) * 733 / 1000 + 1);
  size_t used = 0;
  for (size_t i = zeros; i < text.size(); ++i) {
    int d = index[static_cast<unsigned char>(text[i])];
    if (d < 0) {
      throw exception(log_message(
          VORN_LOG_CONTEXT(error),
          "base58 text has the character '${c}' at position ${pos}, which is not in the alphabet",
          mutable_variant_object()("c", std::string(1, text[i]))("pos", i)));
    }
    unsigned carry = static_cast<unsigned>(d);
    size_t j = 0;
    for (auto it = bytes.rbegin(); (carry != 0 || j < used) && it != bytes.rend(); ++it, ++j) {
      carry += 58u * *it;
      *it = static_cast<unsigned char>(carry & 0xff);
      carry >>= 8;
    }
    used = j;
  }
  std::vector<char> out(zeros, 0);
  out.insert(out.end(), bytes.end() - static_cast<std::ptrdiff_t>(used), bytes.end());
  return out;
}

size_t from_base58(const std::string& text, char* out, size_t capacity) {
  std::vector<char> bytes = from_base58(text);
  size_t n = bytes.size() < capacity ? bytes.size() : capacity;
  if (n != 0) std::memcpy(out, bytes.data(), n);
  return bytes.size();
}

}  // namespace vorn
