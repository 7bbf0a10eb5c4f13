// Pedersen commitments, blind sums and tallies. Blinds and values are secret: they meet only
// constant-time code; tallies handle public commitments only and take the library's fast paths.
#include <secp256k1_legacy/commitment.hpp>

#include <vorn/core/ctime.hpp>
#include <vorn/core/secret.hpp>

#include "commitment_point.hpp"
#include "context.hpp"

namespace secp256k1_legacy {

using detail::point;
using detail::scalar;

// The work, out of line: the entry point below then clears the dead frames it leaves.
namespace {
[[gnu::noinline]] int secp256k1_pedersen_commit_work(const secp256k1_context_t* ctx,
                                                     unsigned char* commitment,
                                                     const unsigned char* blind, uint64_t value) {
  if (!ctx || !commitment || !blind) return 0;
  scalar b;
  // Whether the blind is below n decides the result, which the caller sees anyway.
  bool valid = vorn::ctime::declassify(scalar::from_bytes(blind, b));
  bool ok = valid && detail::write_commitment(detail::commit(native(ctx), b, value), commitment);
  b.clear();
  return ok;
}
}  // namespace

int secp256k1_pedersen_commit(const secp256k1_context_t* ctx, unsigned char* commitment,
                              const unsigned char* blind, uint64_t value) {
  return vorn::wipe_stack_and_return<8192>(
      secp256k1_pedersen_commit_work(ctx, commitment, blind, value));
}

// The work, out of line: the entry point below then clears the dead frames it leaves.
namespace {
[[gnu::noinline]] int secp256k1_pedersen_blind_sum_work(const secp256k1_context_t* ctx,
                                                        unsigned char* blind_out,
                                                        const unsigned char* const* blinds, int n,
                                                        int npositive) {
  if (!ctx || !blind_out || n < 0 || npositive < 0 || npositive > n || (n > 0 && !blinds)) return 0;
  for (int i = 0; i < n; ++i)
    if (!blinds[i]) return 0;
  scalar sum;
  uint64_t valid = 1;
  for (int i = 0; i < n; ++i) {
    scalar b;
    valid &= static_cast<uint64_t>(scalar::from_bytes(blinds[i], b));
    // The sign is public; the factors are not, so they are added without a branch.
    scalar negated = -b;
    sum = sum + scalar::select(i < npositive, b, negated);
    b.clear();
    negated.clear();
  }
  // Whether every factor was below n is the result the caller sees.
  int ok = vorn::ctime::declassify(valid) ? 1 : 0;
  if (ok) sum.to_bytes(blind_out);
  sum.clear();
  return ok;
}
}  // namespace

int secp256k1_pedersen_blind_sum(const secp256k1_context_t* ctx, unsigned char* blind_out,
                                 const unsigned char* const* blinds, int n, int npositive) {
  return vorn::wipe_stack_and_return<8192>(
      secp256k1_pedersen_blind_sum_work(ctx, blind_out, blinds, n, npositive));
}

int secp256k1_pedersen_verify_tally(const secp256k1_context_t* ctx,
                                    const unsigned char* const* commits, int pcnt,
                                    const unsigned char* const* ncommits, int ncnt,
                                    int64_t excess) {
  if (!ctx || pcnt < 0 || ncnt < 0 || (pcnt > 0 && !commits) || (ncnt > 0 && !ncommits)) return 0;
  const ::secp256k1_context* nctx = native(ctx);
  // Σ commits - Σ ncommits - excess·H must be the point at infinity; partial sums may
  // reach it too, so they are added one by one.
  point total;
  for (int64_t i = 0; i < int64_t{pcnt} + ncnt; ++i) {
    const unsigned char* in = i < pcnt ? commits[i] : ncommits[i - pcnt];
    point c;
    if (!in || !detail::parse_commitment(nctx, in, c)) return 0;
    total = detail::add(nctx, total, i < pcnt ? c : detail::negate(nctx, c));
  }
  if (excess != 0) {
    uint64_t magnitude =
        excess < 0 ? 0 - static_cast<uint64_t>(excess) : static_cast<uint64_t>(excess);
    point eh = detail::mul_pub(nctx, detail::generator_h(nctx), scalar::from_u64(magnitude));
    total = detail::add(nctx, total, excess > 0 ? detail::negate(nctx, eh) : eh);
  }
  return total.inf ? 1 : 0;
}

}  // namespace secp256k1_legacy
