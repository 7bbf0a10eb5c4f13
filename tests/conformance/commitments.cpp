// commitments.json: the generator H, commitments, blind sums and balance checks.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/range_proof.hpp>

#include "curves.hpp"
#include "vectors.hpp"

namespace conformance {
namespace {

namespace k1 = vorn::ecc;
using commitment = vorn::ecc::commitment_type;

// The first 8 digest bytes are read big-endian, so 01 00 00 00 00 00 00 02 gives 2^56 + 2. The
// unsigned cast keeps a byte of 0x80 or more from being sign-extended over the bytes already
// shifted in.
uint64_t seeded_value(unsigned i) {
  const vorn::sha256 h = seeded("commit value", i);
  uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = (v << 8) | static_cast<unsigned char>(h.data()[k]);
  return v;
}

void add_generator(vector_file& f) {
  const std::string seed = "vorn Pedersen commitment generator H";
  for (unsigned counter = 0; counter < 256; ++counter) {
    // The counter is appended as one raw byte, not as digits, so 256 values are all there are to
    // try.
    const vorn::sha256 x = vorn::sha256::hash(seed + static_cast<char>(counter));
    k1::public_key_data key;
    key.data[0] = 0x02;
    std::memcpy(key.data + 1, x.data(), 32);
    k1::public_key_point_data point;
    // About half of all x values belong to no point; those throw here and the search moves on to
    // the next counter.
    if (throws([&] { point = k1::public_key(key).serialize_ecc_point(); })) continue;
    // A commitment is blind*G + value*H, so blind 0 and value 1 leave H itself, which ties the
    // library's generator to the one this search finds.
    const commitment h = k1::blind(vorn::sha256(), 1);
    require(h.data[0] == 0x08 && std::memcmp(h.data + 1, x.data(), 32) == 0,
            "H is the first point of the search, with an even Y");
    f.add({{"id", "generator-h"},
           {"type", "generator"},
           {"seed_text", seed},
           {"counter", counter},
           {"x", hex_of(x)},
           {"y", hex(point.data + 33, 32)},
           {"commitment_to_1", hex(h)}});
    return;
  }
  require(false, "no generator H");
}

// The vector records the library's own answer, a commitment or a refusal; reason stays empty for
// the cases meant to succeed.
void add_commit(vector_file& f, const std::string& id, const std::string& blind_hex, uint64_t value,
                const std::string& reason = "") {
  json v = {{"id", id}, {"type", "commit"}, {"blind", blind_hex}, {"value", dec(value)}};
  commitment c;
  const bool refused = throws([&] { c = k1::blind(digest(blind_hex), value); });
  f.add(with_outcome(v, refused, reason, [&] { return json{{"commitment", hex(c)}}; }));
}

void add_commits(vector_file& f) {
  for (unsigned i = 0; i < 3; ++i)
    add_commit(f, "commit-seeded-" + std::to_string(i), hex_of(seeded("commit blind", i)),
               seeded_value(i));
  add_commit(f, "commit-blind-0-value-1", std::string(64, '0'), 1);
  add_commit(f, "commit-blind-1-value-0", small_scalar(1), 0);
  add_commit(f, "commit-blind-order-minus-1-value-0", k1_curve.order_minus_1, 0);
  add_commit(f, "commit-blind-0-value-max", std::string(64, '0'), u64_max);
  add_commit(f, "commit-blind-order-minus-1-value-max", k1_curve.order_minus_1, u64_max);
  add_commit(f, "commit-value-2-63", hex_of(seeded("commit blind", 3)), uint64_t{1} << 63);
  // 0*G + 0*H is the point at infinity, which has no x to encode.
  add_commit(f, "commit-blind-0-value-0", std::string(64, '0'), 0, "infinity");
  add_commit(f, "commit-blind-order", k1_curve.order, 1, "blind-range");
  add_commit(f, "commit-blind-all-ones", std::string(64, 'f'), 1, "blind-range");
}

// The first non_neg blinds are added and the rest subtracted, modulo the group order.
void add_blind_sum(vector_file& f, const std::string& id, const std::vector<std::string>& blinds,
                   uint32_t non_neg, const std::string& reason = "") {
  std::vector<vorn::sha256> in;
  for (const std::string& b : blinds) in.push_back(digest(b));
  json v = {{"id", id}, {"type", "blind_sum"}, {"blinds", blinds}, {"non_neg", non_neg}};
  vorn::sha256 sum;
  const bool refused = throws([&] { sum = k1::blind_sum(in, non_neg); });
  f.add(with_outcome(v, refused, reason, [&] { return json{{"sum", hex_of(sum)}}; }));
}

void add_blind_sums(vector_file& f) {
  const std::string b1 = hex_of(seeded("sum blind", 1)), b2 = hex_of(seeded("sum blind", 2)),
                    b3 = hex_of(seeded("sum blind", 3));
  add_blind_sum(f, "blind-sum-one-positive", {b1}, 1);
  add_blind_sum(f, "blind-sum-one-negative", {b1}, 0);
  add_blind_sum(f, "blind-sum-two-positive", {b1, b2}, 2);
  add_blind_sum(f, "blind-sum-difference", {b1, b2}, 1);
  add_blind_sum(f, "blind-sum-three", {b1, b2, b3}, 2);
  add_blind_sum(f, "blind-sum-to-zero", {b1, b1}, 1);
  add_blind_sum(f, "blind-sum-empty", {}, 0);
  // (n-1) + 2 = n + 1, which wraps to 1.
  add_blind_sum(f, "blind-sum-wraps", {k1_curve.order_minus_1, small_scalar(2)}, 2);
  add_blind_sum(f, "blind-sum-non-neg-above-count", {b1, b2}, 3, "count");
  add_blind_sum(f, "blind-sum-factor-is-order", {b1, k1_curve.order}, 2, "blind-range");
}

// The sides balance when the positive commitments minus the negative ones equal excess*H. The
// expected answer is stated by the caller, and the library must agree before the vector is added.
void add_balance(vector_file& f, const std::string& id, const std::vector<std::string>& positive,
                 const std::vector<std::string>& negative, int64_t excess, bool expected) {
  std::vector<commitment> pos, neg;
  for (const std::string& c : positive) pos.push_back(bytes_of<33>(c));
  for (const std::string& c : negative) neg.push_back(bytes_of<33>(c));
  require(k1::verify_sum(pos, neg, excess) == expected, id + ": balances as stated");
  // The excess goes out as text, which keeps values down to -2^63 exact for readers that hold JSON
  // numbers as doubles.
  f.add({{"id", id},
         {"type", "balance"},
         {"positive", positive},
         {"negative", negative},
         {"excess", std::to_string(excess)},
         {"balanced", expected}});
}

void add_balances(vector_file& f) {
  const vorn::sha256 b1 = seeded("balance blind", 1), b2 = seeded("balance blind", 2);
  // b12 = b1 + b2, so in the first case the G parts cancel and 300 + 700 - 1000 = 0 is left on H.
  // With 701 a remainder of 1*H is left, and with b1 in place of b12 one of b2*G.
  const vorn::sha256 b12 = k1::blind_sum({b1, b2}, 2);
  auto c = [](const vorn::sha256& b, uint64_t v) { return hex(k1::blind(b, v)); };
  const vorn::sha256 zero;
  add_balance(f, "balance-two-into-one", {c(b1, 300), c(b2, 700)}, {c(b12, 1000)}, 0, true);
  add_balance(f, "balance-value-changed", {c(b1, 300), c(b2, 701)}, {c(b12, 1000)}, 0, false);
  add_balance(f, "balance-blind-changed", {c(b1, 300), c(b2, 700)}, {c(b1, 1000)}, 0, false);
  add_balance(f, "balance-sides-swapped", {c(b12, 1000)}, {c(b1, 300), c(b2, 700)}, 0, true);
  add_balance(f, "balance-excess", {c(b1, 1005)}, {c(b1, 1000)}, 5, true);
  add_balance(f, "balance-excess-negative", {c(b1, 1000)}, {c(b1, 1005)}, -5, true);
  add_balance(f, "balance-excess-wrong", {c(b1, 1005)}, {c(b1, 1000)}, 4, false);
  add_balance(f, "balance-excess-sign-wrong", {c(b1, 1005)}, {c(b1, 1000)}, -5, false);
  add_balance(f, "balance-empty", {}, {}, 0, true);
  add_balance(f, "balance-empty-excess-1", {}, {}, 1, false);
  add_balance(f, "balance-positive-only", {c(zero, 7)}, {}, 7, true);
  add_balance(f, "balance-negative-only", {}, {c(zero, 7)}, -7, true);
  // 0 - 2^63 is the lowest int64_t, whose magnitude does not fit the type, so plain negation of it
  // would overflow.
  add_balance(f, "balance-excess-min", {}, {c(zero, uint64_t{1} << 63)},
              std::numeric_limits<int64_t>::min(), true);
  // Adding a point to itself needs the doubling formula, as the general addition divides by zero
  // there.
  add_balance(f, "balance-doubling", {c(b1, 5), c(b1, 5)}, {c(b1, 5), c(b1, 5)}, 0, true);
  // The two commitments to 5 cancel to infinity, and the sum must still go on to -7*H.
  add_balance(f, "balance-partial-sum-infinity", {c(b1, 5)}, {c(b1, 5), c(zero, 7)}, -7, true);
  const std::string good = c(b1, 5);
  // A bad encoding has to give false, not an exception, which would escape add_balance. Here only
  // the first byte differs from the other side.
  add_balance(f, "balance-key-prefix", {"02" + good.substr(2)}, {good}, 0, false);
  // x = 5 gives 5^3 + 7 = 132, which is no square in the field, so no point has this x; two equal
  // sides must still not pass as balanced.
  add_balance(f, "balance-not-a-point", {"08" + small_scalar(5)}, {"08" + small_scalar(5)}, 0,
              false);
}

}  // namespace

void write_commitments(const std::filesystem::path& dir) {
  vector_file f("commitments.json",
                "Pedersen commitments on secp256k1: the generator H, commitments to values, sums "
                "of blinding factors and balance checks. docs/formats.md describes every field.");
  add_generator(f);
  add_commits(f);
  add_blind_sums(f);
  add_balances(f);
  // Writing comes last, after the checks in add_generator and add_balances have run.
  f.write(dir);
}

}  // namespace conformance
