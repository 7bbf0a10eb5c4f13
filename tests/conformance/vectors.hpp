#pragma once
// The conformance vectors' writer and their one source of values. Every value a vector draws
// comes from `seeded(label, i)`, so a regeneration writes the same bytes; the library makes
// every result, and each family checks what it writes against the library's other calls
// before writing it.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>

#include "hex.hpp"

namespace conformance {

using json = nlohmann::ordered_json;
using vorn::testing::hex;

/// SHA-256 of the ASCII text "vorn conformance vectors/<label>/<i>", `i` in decimal.
[[nodiscard]] vorn::sha256 seeded(const std::string& label, unsigned i);

/// Throws std::runtime_error "<what>" unless `ok`: a vector the library does not stand by is
/// never written.
void require(bool ok, const std::string& what);

/// The 32 bytes of 64 hex digits. Throws std::invalid_argument for any other text.
[[nodiscard]] vorn::sha256 digest(const std::string& hex64);

/// The N bytes of a hex text (a key's, a commitment's, a signature's). Throws
/// std::runtime_error for another length.
template <size_t N, typename T = char>
[[nodiscard]] vorn::array<T, N> bytes_of(const std::string& hex_text) {
  const std::vector<unsigned char> b = vorn::testing::unhex(hex_text);
  require(b.size() == N, "wrong length: " + hex_text);
  vorn::array<T, N> a;
  std::memcpy(a.data, b.data(), N);
  return a;
}

/// The hex text of a digest's bytes.
template <typename Digest>
[[nodiscard]] std::string hex_of(const Digest& d) {
  return hex(d.data(), d.data_size());
}

/// The largest 64-bit value, an edge of every value range.
inline constexpr uint64_t u64_max = std::numeric_limits<uint64_t>::max();

/// The decimal text of `v`: every 64-bit quantity is a string, so that readers whose numbers
/// are doubles keep it exact.
[[nodiscard]] std::string dec(uint64_t v);

/// The message of the exception being handled, or "" when there is none; for checks that a
/// call refuses its input.
[[nodiscard]] std::string current_message();

/// The message of what `f()` throws (as current_message gives it), or nothing when it
/// returns.
template <typename F>
[[nodiscard]] std::optional<std::string> refusal(F&& f) {
  try {
    f();
  } catch (...) {
    return current_message();
  }
  return std::nullopt;
}

/// Why a 64-digit hex text (a private key's, a chain identifier's) was refused, from the
/// library's message: "length" or "digit".
[[nodiscard]] std::string hex_text_refusal(const std::string& message);

/// True when `f()` throws.
template <typename F>
[[nodiscard]] bool throws(F&& f) {
  return refusal(std::forward<F>(f)).has_value();
}

/// `v` with its outcome: "valid": false and "reason" when `reason` is not empty, otherwise
/// "valid": true and the fields of the object that `result()` returns. Throws
/// std::runtime_error unless the library refused the input (`refused`) exactly when a reason
/// is stated.
template <typename Result>
[[nodiscard]] json with_outcome(json v, bool refused, const std::string& reason, Result&& result) {
  require(refused == !reason.empty(),
          v.at("id").get<std::string>() + ": refused exactly when a reason is stated");
  if (refused) {
    v["valid"] = false;
    v["reason"] = reason;
  } else {
    v["valid"] = true;
    const json fields = result();
    for (const auto& [key, value] : fields.items()) v[key] = value;
  }
  return v;
}

/// One file of vectors: a description, then one vector per line.
class vector_file {
 public:
  vector_file(std::string name, std::string description);

  /// Appends `v`, which must hold an "id" unique in the file. Throws std::runtime_error for a
  /// repeated or missing id.
  void add(json v);

  /// Writes `<dir>/<name>`. Throws std::runtime_error when the file cannot be written.
  void write(const std::filesystem::path& dir) const;

 private:
  std::string _name, _description;
  std::vector<json> _vectors;
  std::vector<std::string> _ids;
};

// Each writes its files into the directory.
void write_keys(const std::filesystem::path& dir);
void write_signatures(const std::filesystem::path& dir);
void write_ecdh(const std::filesystem::path& dir);
void write_commitments(const std::filesystem::path& dir);
void write_range_proofs(const std::filesystem::path& dir);
void write_values(const std::filesystem::path& dir);

}  // namespace conformance
