// Interim: on the tool's own codec until the library's key-file module lands.
#include "key_file_io.hpp"

#include <cstring>

#include "io.hpp"
#include "key_files.hpp"

namespace vorn_cli {

key_file read_key_file(const std::string& input, std::span<const unsigned char> bytes,
                       const passphrase_options&) {
  const std::string data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool pem = data.find("-----BEGIN") != std::string::npos;
  const key_files::decoded d =
      key_files::decode(input, data, pem ? key_files::form::pem : key_files::form::der);
  key_file k;
  k.which = d.group == "secp256k1" ? curve_id::k1 : curve_id::r1;
  k.pem = pem;
  k.has_private = d.has_private;
  k.secret = d.secret;
  on_curve(k.which, [&]<typename C>(C) {
    k.point = point_of<C>(public_from_bytes<C>(input, d.pub));
    return 0;
  });
  return k;
}

vorn::secret_buffer private_key_file(curve_id which, const secret32& secret, const point65& point,
                                     bool pem, bool sec1, const vorn::secret_buffer*) {
  std::string out =
      key_files::encode_private(which == curve_id::k1 ? "secp256k1" : "prime256v1", secret,
                                std::string(reinterpret_cast<const char*>(point.data), 65),
                                pem ? key_files::form::pem : key_files::form::der, sec1);
  auto b = vorn::secret_buffer::from_bytes(out.data(), out.size());
  vorn::secure_wipe(out.data(), out.size());
  return b;
}

std::string public_key_file(curve_id which, const point65& point, bool pem) {
  return key_files::encode_public(which == curve_id::k1 ? "secp256k1" : "prime256v1",
                                  std::string(reinterpret_cast<const char*>(point.data), 65),
                                  pem ? key_files::form::pem : key_files::form::der);
}

template <typename C>
typename C::public_key public_from_file(const std::string& input, const std::string& path) {
  const std::string data = read_file(input, path, max_input);
  const key_file k = read_key_file(
      input, std::span(reinterpret_cast<const unsigned char*>(data.data()), data.size()), {});
  if (k.which != C::id) throw input_error(input, "a key of another curve");
  return public_from_bytes<C>(input,
                              std::string_view(reinterpret_cast<const char*>(k.point.data), 65));
}
template k1_curve::public_key public_from_file<k1_curve>(const std::string&, const std::string&);
template r1_curve::public_key public_from_file<r1_curve>(const std::string&, const std::string&);

}  // namespace vorn_cli
