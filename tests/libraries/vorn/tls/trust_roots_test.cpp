// Real TLS handshakes on 127.0.0.1 against a throwaway CA: the client trusts the server only
// through the default locations that add_system_trust_roots_to_context installs.
#include <vorn/trust_roots.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using asio::ip::tcp;

namespace {

struct pkey_free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct x509_free {
  void operator()(X509* p) const { X509_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
using x509_ptr = std::unique_ptr<X509, x509_free>;

// A certificate with its private key. Both are owned through unique_ptr, so an identity can be
// moved but not copied.
struct identity {
  pkey_ptr key;
  x509_ptr cert;
};

// A P-256 certificate for `cn`, signed by `issuer` (self-signed when null).
identity make_identity(const char* cn, const identity* issuer, bool ca) {
  // Kept across calls, so the certificates made by one process get different serial numbers.
  static long serial = 1;
  identity id{pkey_ptr(EVP_EC_gen("P-256")), x509_ptr(X509_new())};
  X509* x = id.cert.get();
  // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
  // added below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  // Starting an hour in the past keeps a handshake made right away well inside the validity
  // period.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, id.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // When self-signed, the issuer name is copied from the certificate's own subject, so the subject
  // has to be set before this point.
  X509* issuer_cert = issuer ? issuer->cert.get() : x;
  X509_set_issuer_name(x, X509_get_subject_name(issuer_cert));
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, issuer_cert, x, nullptr, nullptr, 0);
  auto add = [&](int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    EXPECT_NE(ext, nullptr) << value;
    // X509_add_ext stores a copy, so the extension made here must still be freed.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  };
  if (ca) {
    add(NID_basic_constraints, "critical,CA:TRUE");
    add(NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add(NID_basic_constraints, "CA:FALSE");
    add(NID_ext_key_usage, "serverAuth");
    // The client's check for "localhost" is met by this DNS entry.
    add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, or 0 on failure.
  EXPECT_GT(X509_sign(x, (issuer ? issuer : &id)->key.get(), EVP_sha256()), 0);
  return id;
}

void write_pem(const fs::path& p, X509* cert) {
  FILE* f = std::fopen(p.c_str(), "w");
  ASSERT_NE(f, nullptr);
  PEM_write_X509(f, cert);
  std::fclose(f);
}

// The outcome of one handshake, as the client saw it.
struct outcome {
  boost::system::error_code error;
  long verify_result;
};

// The identities are made once for the suite, while each test gets a fresh directory and fresh
// environment variables. OpenSSL looks the variables up when the default locations are installed,
// so a test must change them before it calls handshake(true).
class TrustRoots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca = new identity(make_identity("throwaway test CA", nullptr, true));
    other_ca = new identity(make_identity("another test CA", nullptr, true));
    // Signed with the key in `ca`, which must therefore exist already.
    server = new identity(make_identity("localhost", ca, false));
  }
  static void TearDownTestSuite() {
    delete ca;
    delete other_ca;
    delete server;
  }

  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorn-tls-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, hence the writable string.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::create_directory(dir / "empty");
    write_pem(dir / "ca.pem", ca->cert.get());
    write_pem(dir / "other_ca.pem", other_ca->cert.get());
    // Nothing from the machine's own store may make a case pass.
    setenv("SSL_CERT_DIR", (dir / "empty").c_str(), 1);
    setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the variables must not outlive the
    // directory they point into.
    unsetenv("SSL_CERT_DIR");
    unsetenv("SSL_CERT_FILE");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // One handshake with a server that presents `server`'s certificate; the client, with or
  // without the system roots, requires a verified chain and the name "localhost". Bounded
  // by a time-out.
  static outcome handshake(bool add_system_roots) {
    ssl::context client_ctx(ssl::context::tls_client);
    if (add_system_roots) vorn::add_system_trust_roots_to_context(client_ctx);
    ssl::context server_ctx(ssl::context::tls_server);
    // The server has only its own certificate and no CA to send along, so the client must find the
    // issuer among its own roots.
    SSL_CTX_use_certificate(server_ctx.native_handle(), server->cert.get());
    SSL_CTX_use_PrivateKey(server_ctx.native_handle(), server->key.get());
    client_ctx.set_verify_mode(ssl::verify_peer);

    asio::io_context io;
    // Port 0 lets the system pick a free port; the client reads it back from local_endpoint().
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    ssl::stream<tcp::socket> server_side(io, server_ctx), client_side(io, client_ctx);
    client_side.set_verify_callback(ssl::host_name_verification("localhost"));
    SSL_set_tlsext_host_name(client_side.native_handle(), "localhost");

    // What is returned if the client's handlers never run: a time-out, with a verify result that
    // differs from X509_V_OK.
    outcome out{asio::error::timed_out, -1};
    acceptor.async_accept(server_side.lowest_layer(), [&](boost::system::error_code ec) {
      // The server's result is ignored, since only the client's verdict is under test.
      if (!ec) server_side.async_handshake(ssl::stream_base::server, [](auto) {});
    });
    client_side.lowest_layer().async_connect(acceptor.local_endpoint(), [&](auto ec) {
      if (ec) {
        out.error = ec;
        return;
      }
      client_side.async_handshake(ssl::stream_base::client, [&](auto hs_ec) {
        out.error = hs_ec;
        // Read after a failed handshake too, because it tells why the chain was refused.
        out.verify_result = SSL_get_verify_result(client_side.native_handle());
      });
    });
    // Returns as soon as no work is left; ten seconds is only the upper bound.
    io.run_for(std::chrono::seconds(10));
    return out;
  }

  fs::path dir;
  static identity *ca, *other_ca, *server;
};

identity *TrustRoots::ca, *TrustRoots::other_ca, *TrustRoots::server;

void expect_verified(const outcome& out) {
  EXPECT_FALSE(out.error) << out.error.message();
  EXPECT_EQ(out.verify_result, X509_V_OK);
}

TEST_F(TrustRoots, DefaultFileVerifiesTheServer) { expect_verified(handshake(true)); }

// The directory is searched lazily, by subject-name hash.
TEST_F(TrustRoots, DefaultDirectoryVerifiesTheServer) {
  // Eight hex digits, ".0" and the terminator take 11 bytes. The suffix numbers certificates whose
  // subject names share a hash.
  char hashed[16];
  std::snprintf(
      hashed, sizeof hashed, "%08lx.0",
      X509_NAME_hash_ex(X509_get_subject_name(ca->cert.get()), nullptr, nullptr, nullptr));
  fs::create_directory(dir / "certs");
  write_pem(dir / "certs" / hashed, ca->cert.get());
  setenv("SSL_CERT_DIR", (dir / "certs").c_str(), 1);
  // With no file to load, only the directory can supply the CA.
  setenv("SSL_CERT_FILE", (dir / "missing.pem").c_str(), 1);
  expect_verified(handshake(true));
}

TEST_F(TrustRoots, WithoutTheCallOrWithAnotherCaVerificationFails) {
  // Without the call, SSL_CERT_FILE still names the right CA, so the failure shows that a context
  // does not pick up the default locations by itself.
  for (bool call : {false, true}) {
    SCOPED_TRACE(call ? "trusting another CA" : "without the call");
    if (call) setenv("SSL_CERT_FILE", (dir / "other_ca.pem").c_str(), 1);
    outcome out = handshake(call);
    EXPECT_TRUE(out.error);
    // A handshake that merely got stuck must not count as a refusal.
    EXPECT_NE(out.error, asio::error::timed_out);
    EXPECT_EQ(out.verify_result, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
  }
}

}  // namespace
