#pragma once
// What the key-file tests share: a scratch directory in which the openssl command runs, the
// numbers openssl prints for a key, keys of our own from the seeded source, and DER built by
// hand for the files no tool writes (a secret of n, a point off the curve, a mismatched pair).
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/crypto/key_files.hpp>

#include "hex.hpp"
#include "random.hpp"

namespace key_files_test {

namespace kf = vorn::crypto::key_files;
using bytes = std::vector<unsigned char>;
using vorn::testing::hex;
using vorn::testing::unhex;

inline constexpr kf::curve both_curves[] = {kf::curve::k1, kf::curve::r1};

inline const char* group_of(kf::curve c) { return kf::openssl_group_name(c); }

/// The name of a test run on a (case, curve) pair: the case's name, then the curve's.
inline const auto name_and_curve = [](const auto& info) {
  return std::string(std::get<0>(info.param).name) + "_" + group_of(std::get<1>(info.param));
};

inline std::span<const unsigned char> span_of(const bytes& b) { return {b.data(), b.size()}; }
inline std::span<const unsigned char> span_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
inline std::span<const unsigned char> span_of(const vorn::secret_buffer& b) {
  return {b.data(), b.size()};
}

inline vorn::secret_buffer passphrase(const std::string& text) {
  return vorn::secret_buffer::from_bytes(text.data(), text.size());
}
inline kf::passphrase_source source(const std::string& text) {
  return [text] { return passphrase(text); };
}

// --- keys of our own --------------------------------------------------------------------------

/// The group order of `c`, big-endian.
inline bytes order_of(kf::curve c) {
  const auto& o =
      c == kf::curve::k1 ? vorn::curves::secp256k1::order_bytes : vorn::curves::p256::order_bytes;
  return bytes(o.begin(), o.end());
}

/// A secret drawn from the seeded source, below both orders and never zero.
inline vorn::secret<32> random_secret() {
  unsigned char b[32];
  vorn::testing::random_bytes(b, sizeof b);
  b[0] = static_cast<unsigned char>((b[0] & 0x7F) | 0x01);
  return vorn::secret<32>::from_bytes(b);
}

/// secret·G on `c`, uncompressed, computed by OpenSSL.
inline kf::point_bytes point_of(kf::curve c, const unsigned char* secret) {
  EC_GROUP* group =
      EC_GROUP_new_by_curve_name(c == kf::curve::k1 ? NID_secp256k1 : NID_X9_62_prime256v1);
  EC_POINT* p = EC_POINT_new(group);
  BIGNUM* d = BN_bin2bn(secret, 32, nullptr);
  kf::point_bytes out;
  const bool ok =
      group && p && d && EC_POINT_mul(group, p, d, nullptr, nullptr, nullptr) == 1 &&
      EC_POINT_point2oct(group, p, POINT_CONVERSION_UNCOMPRESSED, out.data, 65, nullptr) == 65;
  BN_clear_free(d);
  EC_POINT_free(p);
  EC_GROUP_free(group);
  EXPECT_TRUE(ok) << "OpenSSL could not compute a point";
  return out;
}
inline kf::point_bytes point_of(kf::curve c, const vorn::secret<32>& s) {
  return point_of(c, s.data());
}

// --- DER by hand ------------------------------------------------------------------------------

/// A DER element of tag `tag` around `content`.
inline bytes tlv(unsigned char tag, const bytes& content) {
  bytes out{tag};
  const size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<unsigned char>(n)});
  } else {
    out.insert(out.end(),
               {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline bytes curve_oid(kf::curve c) {
  return c == kf::curve::k1 ? unhex("06052b8104000a") : unhex("06082a8648ce3d030107");
}
inline const bytes ec_public_key_oid = unhex("06072a8648ce3d0201");

/// SEC1 ECPrivateKey of `c` holding the 32 bytes `secret` and, when given, the point bytes.
inline bytes sec1_der(kf::curve c, const bytes& secret, const bytes& point = {}) {
  bytes body = cat({unhex("020101"), tlv(0x04, secret), tlv(0xA0, curve_oid(c))});
  if (!point.empty()) body = cat({body, tlv(0xA1, tlv(0x03, cat({{0x00}, point})))});
  return tlv(0x30, body);
}
/// PKCS#8 PrivateKeyInfo around the SEC1 key `sec1` of `c`.
inline bytes pkcs8_der(kf::curve c, const bytes& sec1) {
  return tlv(0x30, cat({unhex("020100"), tlv(0x30, cat({ec_public_key_oid, curve_oid(c)})),
                        tlv(0x04, sec1)}));
}
/// SubjectPublicKeyInfo of `c` holding the point bytes `point`.
inline bytes spki_der(kf::curve c, const bytes& point) {
  return tlv(0x30, cat({tlv(0x30, cat({ec_public_key_oid, curve_oid(c)})),
                        tlv(0x03, cat({{0x00}, point}))}));
}
/// `der` as a PEM block labelled `label`.
inline std::string pem(const std::string& label, const bytes& der) {
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  b64.resize(size_t(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der.data(), int(der.size()))));
  std::string out = "-----BEGIN " + label + "-----\n";
  for (size_t i = 0; i < b64.size(); i += 64) out += b64.substr(i, 64) + "\n";
  return out + "-----END " + label + "-----\n";
}

inline bytes bytes_of(const kf::point_bytes& p) { return bytes(p.data, p.data + 65); }
inline bytes bytes_of(const vorn::secret<32>& s) { return bytes(s.data(), s.data() + 32); }

// --- the openssl command ----------------------------------------------------------------------

/// The numbers openssl prints for a key, in lower-case hex: the secret (32 bytes, or empty
/// for a public key) and the uncompressed point.
struct numbers {
  std::string secret;
  std::string point;
};

/// A scratch directory for each test, in which `openssl` runs.
class openssl_test : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn-key-files-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  /// Runs `openssl args` in the scratch directory and returns what it printed; its exit
  /// status goes to `status`, or must be 0 when `status` is null.
  std::string openssl(const std::string& args, int* status = nullptr) {
    const std::string command =
        "cd '" + dir_.string() + "' && openssl " + args + " 2>>openssl.err </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
      ADD_FAILURE() << "cannot run: " << command;
      return out;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int code = ::pclose(pipe);
    const int exit_status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    if (status)
      *status = exit_status;
    else
      EXPECT_EQ(exit_status, 0) << "openssl " << args << "\n" << contents("openssl.err");
    return out;
  }

  std::string contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bytes file(const std::string& name) const {
    const std::string s = contents(name);
    return bytes(s.begin(), s.end());
  }
  template <typename Bytes>
  void put(const std::string& name, const Bytes& data) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&data[0]), std::streamsize(data.size()));
  }
  void put(const std::string& name, const vorn::secret_buffer& data) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }

  /// What `openssl ec` prints for the key in `name`; `options` may add -inform, -pubin or
  /// -passin.
  numbers numbers_of(const std::string& name, const std::string& options = "") {
    const std::string text =
        openssl("ec -in " + name + " " + options + " -text -noout -conv_form uncompressed");
    numbers out;
    std::string* into = nullptr;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line == "priv:") {
        into = &out.secret;
      } else if (line == "pub:") {
        into = &out.point;
      } else if (!line.empty() && line[0] == ' ' && into) {
        for (char ch : line)
          if (std::isxdigit(static_cast<unsigned char>(ch))) *into += ch;
      } else {
        into = nullptr;
      }
    }
    // openssl prints a secret with its top bit set after a zero byte, and a short one short.
    while (out.secret.size() > 64 && out.secret.compare(0, 2, "00") == 0) out.secret.erase(0, 2);
    if (!out.secret.empty() && out.secret.size() < 64)
      out.secret.insert(0, 64 - out.secret.size(), '0');
    return out;
  }

 private:
  std::filesystem::path dir_;
};

/// The hex of what a key read holds, to compare with what openssl prints.
inline numbers numbers_in(const kf::key& k) {
  return {k.has_private ? hex(k.secret.data(), 32) : "", hex(k.point.data, 65)};
}
inline bool operator==(const numbers& a, const numbers& b) {
  return a.secret == b.secret && a.point == b.point;
}
inline std::ostream& operator<<(std::ostream& os, const numbers& n) {
  return os << "{secret " << (n.secret.empty() ? "none" : "(hidden)") << ", point " << n.point
            << "}";
}

/// The problem of the key_file_exception that `f` throws, and its message; fails the test
/// when it throws nothing or something else.
struct refusal {
  kf::key_file_problem problem = kf::key_file_problem::not_a_key_file;
  std::string message;
  bool thrown = false;
};
inline refusal refused(const std::function<void()>& f) {
  refusal r;
  try {
    f();
    ADD_FAILURE() << "nothing thrown";
  } catch (const kf::key_file_exception& e) {
    r.thrown = true;
    r.problem = e.problem();
    r.message = e.get_log().empty() ? "" : e.get_log().front().get_message();
  }
  return r;
}

}  // namespace key_files_test
