// The module's exceptions: the library's own family, and the refusals of a caller's values as
// both vorn.Error and the built-in type a Python user expects there.
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "binding.hpp"

namespace vorn_python {
namespace {

// Creates the module's exception types and turns C++ failures into them. make_error_types must run
// before anything raises through this table, whose pointers it fills, and it makes each base
// before the types derived from it. Errors of the family are built in set_error, which leaves a
// Python error pending; raise then throws it, while the translator registered at the end simply
// returns.
error_types types;

// The name must contain a dot: PyErr_NewExceptionWithDoc needs the module part, and strrchr would
// otherwise return null. "vorn.Error" is stored on the module as "Error". The returned reference
// is never released, so the pointers in types stay valid even if Python code deletes the
// attribute.
PyObject* make_type(py::module_& m, const char* name, const char* doc, PyObject* bases) {
  PyObject* t = PyErr_NewExceptionWithDoc(name, doc, bases, nullptr);
  if (t == nullptr) throw py::error_already_set();
  const char* short_name = std::strrchr(name, '.') + 1;
  m.attr(short_name) = py::handle(t);
  return t;
}

py::tuple bases(PyObject* a, PyObject* b) { return py::make_tuple(py::handle(a), py::handle(b)); }

}  // namespace

const error_types& errors() { return types; }

std::string type_name(py::handle obj) { return Py_TYPE(obj.ptr())->tp_name; }

py::str lenient_str(std::string_view text) {
  // Bytes that are not UTF-8 become escapes, so 0xff turns into the four characters \xff, and a
  // garbled library message cannot replace the error being reported with a decoding error.
  PyObject* s =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

// Sets the Python error that raise() throws.
static void set_error(PyObject* type, const std::string& words, const vorn::exception* e) {
  py::list messages;
  if (e != nullptr)
    for (const vorn::log_message& m : e->get_log()) messages.append(lenient_str(m.get_message()));
  py::object instance = py::reinterpret_borrow<py::object>(type)(lenient_str(words));
  // Without a library exception the code is 0, the kind is "exception" and messages is an empty
  // list, so Python code can read all three attributes on any error built here.
  instance.attr("code") = py::int_(e ? e->code() : 0);
  instance.attr("kind") = lenient_str(e ? e->name() : std::string("exception"));
  instance.attr("messages") = messages;
  PyErr_SetObject(type, instance.ptr());
}

void raise(PyObject* type, const std::string& words, const vorn::exception* e) {
  set_error(type, words, e);
  // error_already_set takes over the pending Python error, so set_error has to come first.
  throw py::error_already_set();
}

void throw_input_error(const std::string& words, const vorn::exception* e) {
  raise(types.input_error, words, e);
}

void throw_type_error(const std::string& words) { throw py::type_error(words); }

// Chosen by code, not by C++ type; a code other than these two gives the plain vorn.Error.
PyObject* error_type_of(const vorn::exception& e) {
  if (e.code() == vorn::assert_exception::code_value) return types.assert_error;
  if (e.code() == vorn::unhandled_exception::code_value) return types.unhandled_error;
  return types.error;
}

void throw_unmade(const py::detail::type_info* type) {
  throw_type_error(std::string("this ") + type->type->tp_name +
                   " holds nothing: it was made by __new__ without __init__");
}

void make_error_types(py::module_& m) {
  types.error = make_type(m, "vorn.Error",
                          "An error of the library, or a value it refused. `code` and `kind` "
                          "name the library's exception class (10 and 'assert_exception' for a "
                          "failed check; 0 and 'exception' when the binding refused the value "
                          "itself); `messages` is the library's own log of it, which the text "
                          "puts in words.",
                          PyExc_Exception);
  types.assert_error =
      make_type(m, "vorn.AssertError", "A failed check of the library (code 10).", types.error);
  types.unhandled_error = make_type(m, "vorn.UnhandledError",
                                    "A foreign error the library wrapped (code 1).", types.error);
  // With two bases, both `except vorn.Error` and `except ValueError` catch it. The temporary tuple
  // from bases lives until the whole call ends, long enough for its borrowed pointer.
  types.input_error = make_type(
      m, "vorn.InputError",
      "An argument's value was refused: a wrong length or range, or bytes or text that are not "
      "what they must be (hex, base58, a key, an amount). Both vorn.Error and ValueError.",
      bases(types.error, PyExc_ValueError).ptr());
  types.division_by_zero =
      make_type(m, "vorn.DivisionByZero",
                "A FixedReal divided by zero: both vorn.AssertError and ZeroDivisionError.",
                bases(types.assert_error, PyExc_ZeroDivisionError).ptr());
  types.overflow =
      make_type(m, "vorn.Overflow",
                "A FixedReal product or quotient above the largest FixedReal: both vorn.Error and "
                "OverflowError.",
                bases(types.error, PyExc_OverflowError).ptr());

  // What no call turned into words of its own: the library's exception as the family's type,
  // and any other C++ exception as vorn.Error, so that nothing else escapes.
  py::register_exception_translator([](std::exception_ptr p) {
    // The order of the handlers matters: the three that rethrow catch classes derived from
    // std::exception, so behind the last handler they would never be reached. Rethrowing passes
    // the exception on to pybind11's other translators, which keep a TypeError a TypeError and
    // turn bad_alloc into MemoryError.
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vorn::exception& e) {
      set_error(error_type_of(e), "the library refused the call (" + e.name() + ")", &e);
    } catch (const py::builtin_exception&) {
      throw;
    } catch (const py::error_already_set&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      set_error(types.error, std::string("internal error: ") + e.what(), nullptr);
    }
  });
}

}  // namespace vorn_python
