// A record that outlives the object that mapped it, and the platform's TLS trust roots.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <openssl/x509.h>
#include <boost/asio/ssl/context.hpp>

#include <vorn/exception.hpp>
#include <vorn/mapped_record.hpp>
#include <vorn/trust_roots.hpp>

#include "demo.hpp"

namespace fs = std::filesystem;

namespace {

// What the demo keeps in its record: the bytes of the file are exactly this struct.
struct counter_record {
  uint64_t counter;
  char note[56];
};

}  // namespace

DEMO_SECTION(80, "A record kept in a memory-mapped file") {
  std::string tmpl = (fs::temp_directory_path() / "vorn-demo-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch directory");
  const fs::path dir = tmpl;
  const fs::path file = dir / "counter.rec";

  for (int round = 1; round <= 3; ++round) {
    vorn::detail::mapped_record_base record;
    record.open(file, sizeof(counter_record), true);
    auto* rec = static_cast<counter_record*>(record.data());
    std::printf("open #%d: %s holds %zu bytes, counter = %llu%s%s\n", round, file.c_str(),
                record.size(), static_cast<unsigned long long>(rec->counter),
                rec->note[0] ? ", note: " : " (a new file, all zero)", rec->note);
    ++rec->counter;
    std::snprintf(rec->note, sizeof rec->note, "written in round %d", round);
    record.flush();
  }  // each round's object unmaps the file; the next one finds the counter kept

  vorn::detail::mapped_record_base record;
  record.open(file, 2 * sizeof(counter_record), true);
  std::printf(
      "opened with another size (%zu bytes): the file starts over, counter = %llu\n", record.size(),
      static_cast<unsigned long long>(static_cast<counter_record*>(record.data())->counter));
  try {
    record.open(dir, sizeof(counter_record), true);
  } catch (const vorn::exception& e) {
    std::printf("a directory in the way is refused: %s\n",
                e.get_log().front().get_message().c_str());
  }
  std::printf("the record still maps %zu bytes\n", record.size());
  fs::remove_all(dir);
}

DEMO_SECTION(81, "The platform's trust roots in a TLS context") {
  boost::asio::ssl::context ctx(boost::asio::ssl::context::tls_client);
  vorn::add_system_trust_roots_to_context(ctx);
  // The default file is read at once; the directory is searched only during verification.
  int loaded =
      sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(ctx.native_handle())));
  const char* file = std::getenv(X509_get_default_cert_file_env());
  const char* dir = std::getenv(X509_get_default_cert_dir_env());
  file = file ? file : X509_get_default_cert_file();
  dir = dir ? dir : X509_get_default_cert_dir();
  std::printf("default certificate file %s: %d trusted certificates loaded\n", file, loaded);
  std::printf("default certificate directory %s: %s\n", dir,
              fs::is_directory(dir) ? "present, searched when a peer is verified" : "absent");
  std::printf(loaded > 0 || fs::is_directory(dir)
                  ? "this context found the platform's trust roots\n"
                  : "this context found no trust roots on this platform\n");
}
