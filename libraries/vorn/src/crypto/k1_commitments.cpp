// Commitments and range proofs through the shared curve-library context.
#include <vorn/crypto/range_proof.hpp>

#include <secp256k1_legacy/commitment.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/exception.hpp>

#include "k1_context.hpp"

namespace vorn::ecc {

using namespace secp256k1_legacy;

namespace {

// The layer takes the value as its tenth argument, which a direct call leaves on the stack in
// the bottom of range_proof_sign's frame, out of reach of any wipe there. This makes the call
// from a frame of its own, which reads the value where range_proof_sign's caller put it (so
// that range_proof_sign holds no copy across its allocation), and wipes that frame after.
[[gnu::noinline]] int sign_in_own_frame(const uint64_t* value, const secp256k1_context_t* ctx,
                                        unsigned char* proof, int* proof_len, uint64_t min_value,
                                        const unsigned char* commit, const unsigned char* blind,
                                        const unsigned char* nonce, int exp, int min_bits) {
  return secp256k1_legacy::secp256k1_rangeproof_sign(ctx, proof, proof_len, min_value, commit,
                                                     blind, nonce, exp, min_bits, *value);
}

// Found before the layer's function by the call in range_proof_sign, whose text (its
// assertion's message) stays that of the layer's call. An object, so that argument-dependent
// lookup does not bring the layer's function back.
struct rangeproof_sign_wiping_its_frame {
  [[gnu::always_inline]] int operator()(const secp256k1_context_t* ctx, unsigned char* proof,
                                        int* proof_len, uint64_t min_value,
                                        const unsigned char* commit, const unsigned char* blind,
                                        const unsigned char* nonce, int exp, int min_bits,
                                        const uint64_t& value) const {
    const int ok = sign_in_own_frame(&value, ctx, proof, proof_len, min_value, commit, blind, nonce,
                                     exp, min_bits);
    vorn::wipe_stack<256>();
    return ok;
  }
};
constexpr rangeproof_sign_wiping_its_frame secp256k1_rangeproof_sign;

}  // namespace

commitment_type blind(const blind_factor_type& blind, uint64_t value) {
  commitment_type result;
  VORN_ASSERT(secp256k1_pedersen_commit( detail::_get_context(), (unsigned char*)&result, (unsigned char*)&blind, value ));
  return result;
}

blind_factor_type blind_sum(const std::vector<blind_factor_type>& blinds_in, uint32_t non_neg) {
  blind_factor_type result;
  std::vector<const unsigned char*> blinds(blinds_in.size());
  for (size_t i = 0; i < blinds_in.size(); ++i)
    blinds[i] = reinterpret_cast<const unsigned char*>(blinds_in[i].data());
  VORN_ASSERT(secp256k1_pedersen_blind_sum( detail::_get_context(), (unsigned char*)&result, blinds.data(), blinds_in.size(), non_neg ));
  return result;
}

bool verify_sum(const std::vector<commitment_type>& commits_in,
                const std::vector<commitment_type>& neg_commits_in, int64_t excess) {
  std::vector<const unsigned char*> pos(commits_in.size()), neg(neg_commits_in.size());
  for (size_t i = 0; i < commits_in.size(); ++i)
    pos[i] = reinterpret_cast<const unsigned char*>(commits_in[i].begin());
  for (size_t i = 0; i < neg_commits_in.size(); ++i)
    neg[i] = reinterpret_cast<const unsigned char*>(neg_commits_in[i].begin());
  return secp256k1_pedersen_verify_tally(detail::_get_context(), pos.data(),
                                         static_cast<int>(pos.size()), neg.data(),
                                         static_cast<int>(neg.size()), excess) != 0;
}

bool verify_range(uint64_t& min_val, uint64_t& max_val, const commitment_type& commit,
                  const std::vector<char>& proof) {
  return secp256k1_rangeproof_verify(detail::_get_context(), &min_val, &max_val,
                                     reinterpret_cast<const unsigned char*>(commit.begin()),
                                     reinterpret_cast<const unsigned char*>(proof.data()),
                                     static_cast<int>(proof.size())) != 0;
}

std::vector<char> range_proof_sign(uint64_t min_value, const commitment_type& commit,
                                   const blind_factor_type& commit_blind,
                                   const blind_factor_type& nonce, int8_t base10_exp,
                                   uint8_t min_bits, uint64_t actual_value) {
  std::vector<char> proof(rangeproof_max_size);
  int proof_len = rangeproof_max_size;
  VORN_ASSERT(secp256k1_rangeproof_sign( detail::_get_context(), (unsigned char*)proof.data(), &proof_len, min_value, (const unsigned char*)&commit, (const unsigned char*)&commit_blind, (const unsigned char*)&nonce, base10_exp, min_bits, actual_value ));
  proof.resize(proof_len);
  return proof;
}

bool verify_range_proof_rewind(blind_factor_type& blind_out, uint64_t& value_out,
                               std::string& message_out, const blind_factor_type& nonce,
                               uint64_t& min_val, uint64_t& max_val, commitment_type commit,
                               const std::vector<char>& proof) {
  char msg[4096];
  int mlen = 0;
  VORN_ASSERT(secp256k1_rangeproof_rewind( detail::_get_context(), (unsigned char*)&blind_out, &value_out, (unsigned char*)msg, &mlen, (const unsigned char*)&nonce, &min_val, &max_val, (const unsigned char*)&commit, (const unsigned char*)proof.data(), proof.size() ));
  message_out = std::string(msg, mlen);
  return true;
}

range_proof_summary range_get_info(const std::vector<char>& proof) {
  range_proof_summary result;
  VORN_ASSERT(secp256k1_rangeproof_info( detail::_get_context(), (int*)&result.exp, (int*)&result.mantissa, (uint64_t*)&result.min_value, (uint64_t*)&result.max_value, (const unsigned char*)proof.data(), (int)proof.size() ));
  return result;
}

}  // namespace vorn::ecc
