// vorn.name: the chain's 64-bit name encoding.
#include <velqa/chain/name.hpp>

#include "binding.hpp"

namespace vorn_python {

void bind_name(py::module_& m) {
  m.def(
      "encode",
      [](str_arg text) {
        const std::string_view t = read_text(text, "text");
        // The 13 characters share 64 bits: the first twelve take 5 bits each (60) and the last has
        // 4, so only the 16 characters '.', '1'-'5' and 'a'-'j' fit there. The message quotes a
        // text of up to 32 bytes and calls a longer one "text".
        if (!velqa::chain::is_valid_name(t))
          throw_input_error(
              (t.size() <= 32 ? "'" + std::string(t) + "'" : std::string("text")) +
              " is not a chain name: at most 13 of '.', '1'-'5' and 'a'-'z', the 13th at most "
              "'j'");
        return velqa::chain::string_to_name(t);
      },
      py::arg("text"),
      "The 64-bit value of a chain name. Raises vorn.InputError for a text that is not a "
      "valid name.");
  m.def(
      "decode",
      [](int_arg value) { return velqa::chain::name_to_string(read_u64(value, "value")); },
      py::arg("value"), "The text of a 64-bit name value, without trailing dots.");
  m.def(
      "is_valid",
      [](str_arg text) {
        if (!PyUnicode_Check(text.ptr()))
          throw_type_error("text must be str, not " + type_name(text));
        Py_ssize_t n = 0;
        const char* p = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
        if (p == nullptr) {
          // The failed conversion left a Python exception set, and returning a value with it still
          // set is an error in CPython.
          PyErr_Clear();  // a lone surrogate: no name
          return false;
        }
        // The length goes along, so a NUL inside the str counts as a character.
        return velqa::chain::is_valid_name(std::string_view(p, static_cast<size_t>(n)));
      },
      py::arg("text"), "True when `text` encodes exactly.");
}

}  // namespace vorn_python
