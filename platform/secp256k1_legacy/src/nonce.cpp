// RFC 6979 nonces with HMAC-SHA256, on OpenSSL's SHA-256. The current library offers the
// same generator, but its portable SHA-256 takes most of a signing's time, and canonical
// signing asks for rising attempt numbers; OpenSSL's assembly SHA-256, the HMAC's kept key
// pads and, for a signer that keeps it, the generator's state from one attempt to the next
// keep that cost small.
#include <cstring>
#include <new>

#include <secp256k1_legacy/secp256k1.hpp>

#include <vorn/core/secret.hpp>

#include "hash.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy {
namespace {

// The generator of RFC 6979, section 3.2: K and V, and the HMAC keyed with K.
class generator {
 public:
  generator() : _h(_k.data(), 32) {}

  // Steps b to f: the seed is the secret, the digest reduced modulo the order (the digest is
  // public) and, when given, 32 bytes of extra data. Called once, on a new generator: its K
  // is already zero and keyed (step c).
  void seed(const unsigned char* key32, const unsigned char* msg32, const void* data) {
    vorn::secret<96> seed;
    std::memcpy(seed.data(), key32, 32);
    detail::scalar::from_bytes_mod(msg32).to_bytes(seed.data() + 32);
    const size_t seed_len = data ? 96 : 64;
    if (data) std::memcpy(seed.data() + 64, data, 32);
    static const unsigned char zero = 0x00, one = 0x01;
    const detail::piece v_piece{_v.data(), 32}, seed_piece{seed.data(), seed_len};
    std::memset(_v.data(), 0x01, 32);
    _h.mac({v_piece, {&zero, 1}, seed_piece}, _k.data());
    _h.set_key(_k.data(), 32);
    _h.mac(_v.data(), 32, _v.data());
    _h.mac({v_piece, {&one, 1}, seed_piece}, _k.data());
    _h.set_key(_k.data(), 32);
    _h.mac(_v.data(), 32, _v.data());
  }

  // Step h: the next candidate, V = HMAC_K(V).
  void next() { _h.mac(_v.data(), 32, _v.data()); }
  // Step h.3, after a candidate is turned down: K = HMAC_K(V || 0x00), V = HMAC_K(V).
  void reject() {
    static const unsigned char zero = 0x00;
    _h.mac({{_v.data(), 32}, {&zero, 1}}, _k.data());
    _h.set_key(_k.data(), 32);
    _h.mac(_v.data(), 32, _v.data());
  }

  const unsigned char* candidate() const { return _v.data(); }
  bool ok() const { return _h.ok(); }

 private:
  vorn::secret<32> _k, _v;
  detail::hmac_sha256 _h;
};

// The kept generator: which candidate V holds (-1 before the first) and of which message.
struct kept {
  generator gen;
  int last = -1;
  unsigned char msg[32] = {};
};
static_assert(sizeof(kept) <= 384 && alignof(kept) <= 16);

}  // namespace

int secp256k1_nonce_function_rfc6979(unsigned char* nonce32, const unsigned char* msg32,
                                     const unsigned char* key32, unsigned int attempt,
                                     const void* data) {
  if (!nonce32 || !msg32 || !key32) return 0;
  generator g;
  g.seed(key32, msg32, data);
  // Candidate `attempt` is reached through that many rejections of the candidates before it.
  g.next();
  for (unsigned int i = 0; g.ok() && i < attempt; ++i) {
    g.reject();
    g.next();
  }
  if (!g.ok()) return 0;
  std::memcpy(nonce32, g.candidate(), 32);
  return 1;
}

rfc6979_nonces::rfc6979_nonces() noexcept { new (_state) kept(); }

rfc6979_nonces::~rfc6979_nonces() {
  std::launder(reinterpret_cast<kept*>(_state))->~kept();
  vorn::secure_wipe(_state, sizeof _state);
}

int rfc6979_nonces::generate(unsigned char* nonce32, const unsigned char* msg32,
                             const unsigned char* key32, unsigned int attempt) noexcept {
  if (!nonce32 || !msg32 || !key32 || attempt > 0x7FFFFFFFu) return 0;
  kept& k = *std::launder(reinterpret_cast<kept*>(_state));
  if (k.last < 0) {
    k.gen.seed(key32, msg32, nullptr);
    std::memcpy(k.msg, msg32, 32);
    k.gen.next();
    k.last = 0;
  } else if (static_cast<int>(attempt) <= k.last || std::memcmp(k.msg, msg32, 32) != 0) {
    return 0;
  }
  for (; k.gen.ok() && k.last < static_cast<int>(attempt); ++k.last) {
    k.gen.reject();
    k.gen.next();
  }
  if (!k.gen.ok()) return 0;
  std::memcpy(nonce32, k.gen.candidate(), 32);
  return 1;
}

}  // namespace secp256k1_legacy
