/*
 * Adds OpenSSL's default certificate locations to a TLS context for verification.
 */
#include <vorn/trust_roots.hpp>

namespace vorn {

void add_system_trust_roots_to_context(boost::asio::ssl::context& ctx) {
  ctx.set_default_verify_paths();
}

}  // namespace vorn
