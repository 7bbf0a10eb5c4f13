// The K1 key implementation: the two key objects as values and the empty keys, the public
// key of a secret, and deterministic compact signing with its nonce function. Only the
// curve library does the work here.
#include <type_traits>

#include <vorn/exception.hpp>

#include "k1_context.hpp"
#include "k1_key_impl.hpp"

namespace vorn::ecc {

using secp256k1_legacy::secp256k1_ec_pubkey_create;
using secp256k1_legacy::secp256k1_ecdsa_sign_compact;

const vorn::sha256 empty_priv;
const public_key_data empty_pub;

namespace detail {

static_assert(sizeof(private_key_impl) == 32 && sizeof(public_key_impl) == 33);

private_key_impl::private_key_impl() { _init_lib(); }
private_key_impl::private_key_impl(const private_key_impl& o) noexcept : _key(o._key) {
  _init_lib();
}
public_key_impl::public_key_impl() { _init_lib(); }
public_key_impl::public_key_impl(const public_key_impl& o) noexcept : _key(o._key) { _init_lib(); }

}  // namespace detail

namespace {

// A signing's counter and the generator of its default nonces, kept across the canonical
// retries so that each retry pays for one step of the generator, not for all of it again.
struct nonce_counter {
  unsigned int counter = 0;
  secp256k1_legacy::rfc6979_nonces nonces;
};

// Raises the signing's counter on every call and draws that attempt of the default nonces
// (the generator keeps its state, and the nonces are the same), so that canonical retries
// never reuse a nonce and signing stays deterministic.
int extended_nonce_function(unsigned char* nonce32, const unsigned char* msg32,
                            const unsigned char* key32, unsigned int /*attempt*/,
                            const void* data) {
  auto* state = static_cast<nonce_counter*>(const_cast<void*>(data));
  ++state->counter;
  return state->nonces.generate(nonce32, msg32, key32, state->counter);
}

}  // namespace

// --- the private key as a value -------------------------------------------------------------

// The holders' copies and moves copy bytes and never throw, as the keys' declarations say.
template <typename Holder>
constexpr bool copies_and_moves_never_throw = std::conjunction_v<
    std::is_nothrow_copy_constructible<Holder>, std::is_nothrow_move_constructible<Holder>,
    std::is_nothrow_copy_assignable<Holder>, std::is_nothrow_move_assignable<Holder>>;
static_assert(copies_and_moves_never_throw<vorn::fwd<detail::private_key_impl, 32, double>>);
static_assert(copies_and_moves_never_throw<vorn::fwd<detail::public_key_impl, 33, double>>);

private_key::private_key() = default;
private_key::private_key(const private_key& o) noexcept = default;
private_key::private_key(private_key&& o) noexcept = default;
private_key::~private_key() = default;
private_key& private_key::operator=(const private_key& o) noexcept = default;
private_key& private_key::operator=(private_key&& o) noexcept = default;

bool operator==(const private_key& a, const private_key& b) noexcept {
  return a.my->_key == b.my->_key;
}

// --- the public key as a value --------------------------------------------------------------

public_key::public_key() = default;
public_key::public_key(const public_key& o) noexcept = default;
public_key::public_key(public_key&& o) noexcept = default;
public_key::~public_key() = default;
public_key& public_key::operator=(const public_key& o) noexcept = default;
public_key& public_key::operator=(public_key&& o) noexcept = default;

public_key::public_key(const public_key_data& dat) { my->_key = dat; }

public_key public_key::from_key_data(const public_key_data& dat) { return public_key(dat); }

bool public_key::valid() const { return my->_key != empty_pub; }

public_key_data public_key::serialize() const {
  VORN_ASSERT(my->_key != empty_pub);
  return my->_key;
}

bool operator==(const public_key& a, const public_key& b) noexcept {
  return a.my->_key == b.my->_key;
}
bool operator<(const public_key& a, const public_key& b) noexcept {
  return a.my->_key < b.my->_key;
}

// --- the secret at work ---------------------------------------------------------------------

public_key private_key::get_public_key() const {
  VORN_ASSERT(my->_key != empty_priv);
  public_key_data pub;
  unsigned int pk_len = 0;
  VORN_ASSERT(secp256k1_ec_pubkey_create( detail::_get_context(), (unsigned char*) pub.begin(), (int*) &pk_len, (unsigned char*) my->_key.data(), 1 ));
  VORN_ASSERT(pk_len == pub.size());
  return public_key(pub);
}

compact_signature private_key::sign_compact(const vorn::sha256& digest,
                                            bool require_canonical) const {
  VORN_ASSERT(my->_key != empty_priv);
  compact_signature result;
  int recid = 0;
  nonce_counter counter;
  do {
    VORN_ASSERT(secp256k1_ecdsa_sign_compact( detail::_get_context(), (unsigned char*) digest.data(), (unsigned char*) result.begin() + 1, (unsigned char*) my->_key.data(), extended_nonce_function, &counter, &recid ));
  } while (require_canonical && !public_key::is_canonical(result));
  result.begin()[0] = static_cast<unsigned char>(27 + 4 + recid);
  return result;
}

}  // namespace vorn::ecc
