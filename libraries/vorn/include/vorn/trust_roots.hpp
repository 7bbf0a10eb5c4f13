#pragma once
// Trusting the platform's root certificates in a TLS context.
#include <boost/asio/ssl/context.hpp>

namespace vorn {

/// Makes `ctx` trust the certificates in OpenSSL's default locations: the default file and
/// directory (SSL_CERT_FILE and SSL_CERT_DIR override them) and the default store. Sets
/// nothing else; a missing location is not an error. Throws boost::system::system_error,
/// with a what() text that begins "set_default_verify_paths: ", when OpenSSL fails to add
/// the lookups (in practice only when memory runs out); `ctx` is then left as OpenSSL left it.
void add_system_trust_roots_to_context(boost::asio::ssl::context& ctx);

}  // namespace vorn
