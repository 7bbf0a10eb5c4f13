// Hashes and base58. Base58 takes time that grows with the square of the length, so it has the
// tool's caps and runs without the GIL.
#include <cstdint>
#include <cstring>

#include <vorn/core/base58.hpp>

#include "binding.hpp"

namespace vorn_python {
namespace {

// The most base58 takes, as the tool: 64 KiB of bytes, and the 88 KiB of text they encode to.
constexpr size_t base58_max_bytes = 64 * 1024;
constexpr size_t base58_max_text = 88 * 1024;

const char* const base58_alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

template <typename H>
py::bytes digest_of(buffer_arg data) {
  const buffer_view view(data, "data");
  if (view.size() > UINT32_MAX) throw_input_error("data must be shorter than 4 GiB");
  const H h = H::hash(view.data(), static_cast<uint32_t>(view.size()));
  return to_bytes(h.data(), h.data_size());
}

// Refuses a text with a character outside the alphabet, naming it and its place in the str.
void check_base58(py::handle text) {
  const Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    const Py_UCS4 c = PyUnicode_READ_CHAR(text.ptr(), i);
    if (c < 128 && c != 0 && std::strchr(base58_alphabet, static_cast<int>(c))) continue;
    const py::str one =
        py::reinterpret_steal<py::str>(PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, &c, 1));
    throw_input_error("text is not base58: the character " +
                      std::string(py::repr(one).cast<std::string>()) + " at position " +
                      std::to_string(i) + " is not in its alphabet");
  }
}

}  // namespace

void bind_hashes(py::module_& m) {
  m.def("sha256", &digest_of<vorn::sha256>, py::arg("data"),
        "The 32-byte SHA-256 of bytes-like `data`.");
  m.def("sha512", &digest_of<vorn::sha512>, py::arg("data"),
        "The 64-byte SHA-512 of bytes-like `data`.");
  m.def("ripemd160", &digest_of<vorn::ripemd160>, py::arg("data"),
        "The 20-byte RIPEMD-160 of bytes-like `data`.");
  m.def(
      "to_base58",
      [](buffer_arg data) {
        const buffer_view view(data, "data");
        if (view.size() > base58_max_bytes)
          throw_input_error("data is " + std::to_string(view.size()) +
                            " bytes; base58 takes at most 65536 (64 KiB), since its time grows "
                            "with the square of the length");
        std::string text;
        {
          // The buffer stays exported, so it cannot be resized or freed meanwhile.
          py::gil_scoped_release unlocked;
          text = vorn::to_base58(view.data(), view.size());
        }
        return text;
      },
      py::arg("data"), "The base58 text of bytes-like `data` (at most 64 KiB).");
  m.def(
      "from_base58",
      [](str_arg text) {
        if (!PyUnicode_Check(text.ptr()))
          throw_type_error("text must be str, not " + type_name(text));
        if (static_cast<size_t>(PyUnicode_GET_LENGTH(text.ptr())) > base58_max_text)
          throw_input_error("text is " + std::to_string(PyUnicode_GET_LENGTH(text.ptr())) +
                            " characters; base58 takes at most 90112 (88 KiB), what 64 KiB "
                            "encode to, since its time grows with the square of the length");
        check_base58(text);
        const std::string t(read_text(text, "text"));
        std::vector<char> bytes;
        {
          py::gil_scoped_release unlocked;
          bytes = vorn::from_base58(t);
        }
        return to_bytes(bytes.data(), bytes.size());
      },
      py::arg("text"),
      "The bytes of a base58 text (at most 88 KiB). Raises vorn.InputError for a character "
      "outside the alphabet.");
}

}  // namespace vorn_python
