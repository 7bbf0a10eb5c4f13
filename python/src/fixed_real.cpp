// vorn.FixedReal: the unsigned decimal with 18 fractional digits, as a Python number. Text is
// read whole (the chain's reading, which stops at the first stray character, has a name of
// its own); ints and Decimals mix in exactly or are refused; comparisons with int, Decimal,
// float and Fraction are exact; equal numbers hash alike, as Python's numbers do.
#include <cmath>
#include <optional>

#include "binding.hpp"

namespace vorn_python {
namespace {

using F = vorn::fixed_real;

// Imported once and kept for the life of the process, so that nothing is released after the
// interpreter has gone.
PyObject* decimal_type() {
  // The lambda runs on the first call alone. release() gives up ownership without dropping the
  // reference, so the static keeps a plain pointer that no destructor touches; callers borrow it
  // and must not decrement it.
  static PyObject* type = [] {
    return py::object(py::module_::import("decimal").attr("Decimal")).release().ptr();
  }();
  return type;
}
PyObject* rational_type() {
  // int and fractions.Fraction both count as instances of this abstract class, so exact_of needs
  // no branch of its own for either.
  static PyObject* type = [] {
    return py::object(py::module_::import("numbers").attr("Rational")).release().ptr();
  }();
  return type;
}

// In Python bool is a subclass of int, so PyLong_Check alone would let True through as 1; with the
// second test FixedReal(True) is a TypeError and FixedReal(1) + True is NotImplemented.
bool is_int(py::handle obj) { return PyLong_Check(obj.ptr()) && !PyBool_Check(obj.ptr()); }
bool is_decimal(py::handle obj) { return PyObject_IsInstance(obj.ptr(), decimal_type()) == 1; }

// The factor between a number and its raw count, as a Python int, so that products with it cannot
// overflow. It is allocated and never freed, for the same reason as the two types above.
const py::int_& scale() {
  static const py::int_* s = new py::int_(F::scale);
  return *s;
}

// The FixedReal whose raw count is the non-negative int `raw`; InputError above the largest.
F from_raw_int(const py::int_& raw) {
  // Tested before the conversion so that the message speaks of FixedReal units. 2**128 - 1 passes
  // and 2**128 is the first value refused.
  if (raw >= (py::int_(1) << py::int_(128)))
    throw_input_error("the value is above the largest FixedReal, 2**128 - 1 units of 10**-18");
  return F::from_fixed(to_uint128(raw, "value"));
}

// Scales in Python ints and leaves the upper bound to from_raw_int: 5 becomes raw 5 * 10**18,
// 340282366920938463463 still fits, and 340282366920938463464 is refused.
F from_int(py::handle obj) {
  const py::int_ v = py::reinterpret_borrow<py::int_>(obj);
  if (v < py::int_(0)) throw_input_error("a FixedReal cannot be negative");
  // PyNumber_Multiply returns a new reference, which steal takes over; borrowing here would leak
  // one int a call.
  return from_raw_int(py::reinterpret_steal<py::int_>(PyNumber_Multiply(v.ptr(), scale().ptr())));
}

// The numerator and denominator of a finite Decimal.
std::pair<py::int_, py::int_> ratio_of(py::handle decimal) {
  // The ratio is in lowest terms with a positive denominator: Decimal('1.5') gives (3, 2).
  // Infinities and NaN make the Python method raise, so callers rule them out first. exact_of
  // passes floats here too, which have the same method.
  const py::tuple r = decimal.attr("as_integer_ratio")();
  return {r[0].cast<py::int_>(), r[1].cast<py::int_>()};
}

// Finiteness comes first, so that an infinity or NaN is reported as such and not as negative.
// Decimal('-0') has its sign set but equals zero, so it passes.
void check_finite_non_negative(py::handle d) {
  if (!d.attr("is_finite")().cast<bool>()) throw_input_error("the Decimal is not finite");
  if (d.attr("is_signed")().cast<bool>() && !d.attr("is_zero")().cast<bool>())
    throw_input_error("a FixedReal cannot be negative");
}

// A Decimal as a FixedReal exactly: InputError when it has more than 18 fractional digits.
F from_decimal_exactly(py::handle d) {
  check_finite_non_negative(d);
  // Traced for 1.5: the ratio is 3/2, 10**18 % 2 is 0, the factor is 5 * 10**17 and the raw count
  // 15 * 10**17.
  const auto [num, den] = ratio_of(d);
  // Exact when the denominator divides 10**18.
  const py::int_ rest =
      py::reinterpret_steal<py::int_>(PyNumber_Remainder(scale().ptr(), den.ptr()));
  // Because the ratio is in lowest terms, a remainder means that no whole raw count equals the
  // value. For 1E-19 the denominator is 10**19, the remainder 10**18, and the Decimal is refused.
  if (PyObject_IsTrue(rest.ptr()))
    throw_input_error(
        "the Decimal has digits below 10**-18, which a FixedReal cannot hold exactly; "
        "FixedReal(d) drops them");
  const py::int_ factor =
      py::reinterpret_steal<py::int_>(PyNumber_FloorDivide(scale().ptr(), den.ptr()));
  return from_raw_int(py::reinterpret_steal<py::int_>(PyNumber_Multiply(num.ptr(), factor.ptr())));
}

// The text form read whole: digits, at most one '.', at least one digit, nothing else.
F from_text(py::handle obj) {
  const std::string_view t = read_text(obj, "text");
  size_t digits = 0, dots = 0;
  for (const char c : t) {
    // Only '0' to '9' count, so digits of other scripts and every byte outside ASCII fall to the
    // last branch.
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++dots;
    else
      digits = dots = t.size() + 1;  // refused below
  }
  // Digits and dots together must account for the whole text. '12.5' has 3 + 1 = 4 characters and
  // passes; '' and '.' fail for want of a digit, '1.2.3' for its second dot, and '-1' for the
  // stray sign.
  if (digits == 0 || dots > 1 || digits + dots != t.size())
    throw_input_error(
        "text is not a FixedReal: it must be decimal digits with at most one '.', and nothing "
        "else (no sign, exponent, separator or blank); FixedReal.parse_lenient reads a leading "
        "number as the chain does");
  const std::string text(t);
  // The layout is settled by now, so the message needs to speak of size alone.
  return guarded_input(
      "text is above the largest FixedReal, "
      "340282366920938463463.374607431768211455",
      [&] { return F(text); });
}

// Used by the constructor, which drops digits after the 18th; arithmetic goes through
// from_decimal_exactly instead, which refuses them.
F from_decimal_truncating(py::handle d) {
  check_finite_non_negative(d);
  // adjusted() is the exponent of the leading digit. The largest FixedReal has 21 integer digits,
  // an exponent of 20, so the few Decimals this lets through above it are left to the guard below.
  // The test keeps Decimal('1E+1000000') from being written out as a million digits first.
  if (d.attr("adjusted")().cast<long long>() > 21)
    throw_input_error("the Decimal is above the largest FixedReal");
  // The 'f' format writes no exponent. str() would give '1E+5' for such a Decimal, and F's reading
  // stops at the first stray character, which would make it 1.
  const std::string text = py::str(py::module_::import("builtins").attr("format")(d, "f"));
  // After the sign check only a negative zero can still start with '-', so dropping the sign
  // changes no value.
  return guarded_input("the Decimal is above the largest FixedReal",
                       [&] { return F(text[0] == '-' ? text.substr(1) : text); });
}

// The constructor's dispatch. A float or a bool matches no branch and reaches the TypeError.
F to_fixed(py::handle obj) {
  if (py::isinstance<F>(obj)) return read_object<F>(obj, "value", "FixedReal");
  if (is_int(obj)) return from_int(obj);
  if (PyUnicode_Check(obj.ptr())) return from_text(obj);
  if (is_decimal(obj)) return from_decimal_truncating(obj);
  throw_type_error("a FixedReal is made from int, str, decimal.Decimal or FixedReal, not " +
                   type_name(obj));
}

// An operand of arithmetic: a FixedReal, an int or a Decimal, exactly; nothing for another
// type (the operator is then NotImplemented).
std::optional<F> operand(py::handle obj) {
  // Text is not an operand, unlike in to_fixed. A right type with a bad value, such as -1, raises
  // here, while an unknown type returns nothing.
  if (py::isinstance<F>(obj)) return read_object<F>(obj, "other", "FixedReal");
  if (is_int(obj)) return from_int(obj);
  if (is_decimal(obj)) return from_decimal_exactly(obj);
  return std::nullopt;
}

// The product and quotient throw on overflow and, for a zero divisor, fail a check.
F checked(F (*op)(F, const F&), const F& a, const F& b) {
  // A failed check is read as a zero divisor, any other library exception as overflow; the
  // original exception goes along as the cause.
  try {
    return op(a, b);
  } catch (const vorn::exception& e) {
    if (e.code() == vorn::assert_exception::code_value)
      raise(errors().division_by_zero, "division by zero", &e);
    raise(errors().overflow, "the result is above the largest FixedReal", &e);
  }
}

// Named functions, since arithmetic takes its operator as a template argument of this pointer
// type. Sum and difference bypass checked because they wrap: 0 - 1 has the raw count 2**128 -
// 10**18.
F add(F a, const F& b) { return a + b; }
F subtract(F a, const F& b) { return a - b; }
F multiply(F a, const F& b) {
  return checked([](F x, const F& y) { return x * y; }, a, b);
}
F divide(F a, const F& b) {
  return checked([](F x, const F& y) { return x / y; }, a, b);
}

// One template serves both sides of an operator. For 10 - FixedReal(4) Python calls __rsub__ with
// a = 4 and b = 10; Reflected swaps them back, so Op sees (10, 4) and gives 6.
template <F (*Op)(F, const F&), bool Reflected>
fixed_or_not_implemented arithmetic(const F& a, number_arg b) {
  const std::optional<F> o = operand(b);
  // NotImplemented, rather than an exception, lets Python try the other operand's own method
  // before it raises TypeError.
  if (!o) return py::reinterpret_steal<fixed_or_not_implemented>(not_implemented().release());
  return py::reinterpret_steal<fixed_or_not_implemented>(
      py::cast(Reflected ? Op(*o, a) : Op(a, *o)).release());
}

// A number compared exactly: a fraction num/den (den > 0), an infinity or a NaN.
struct exact {
  // num and den carry meaning for a fraction alone; compare returns before reading them for the
  // other kinds.
  enum kind { fraction, positive_infinity, negative_infinity, nan } what = fraction;
  py::int_ num, den;
};

std::optional<exact> exact_of(py::handle obj) {
  if (py::isinstance<F>(obj))
    return exact{exact::fraction, to_int(read_object<F>(obj, "other", "FixedReal").fixed), scale()};
  // Must come before the Rational test, which a bool would pass as an int.
  if (PyBool_Check(obj.ptr())) return std::nullopt;
  const bool is_float = PyFloat_Check(obj.ptr());
  if (is_float || is_decimal(obj)) {
    const bool nan =
        is_float ? std::isnan(PyFloat_AS_DOUBLE(obj.ptr())) : obj.attr("is_nan")().cast<bool>();
    // NaN and the infinities are taken out here because ratio_of cannot express them.
    if (nan) return exact{exact::nan, {}, {}};
    const bool infinite = is_float ? std::isinf(PyFloat_AS_DOUBLE(obj.ptr()))
                                   : obj.attr("is_infinite")().cast<bool>();
    if (infinite) {
      const bool negative =
          is_float ? PyFloat_AS_DOUBLE(obj.ptr()) < 0 : obj.attr("is_signed")().cast<bool>();
      return exact{negative ? exact::negative_infinity : exact::positive_infinity, {}, {}};
    }
    // A float gives the exact ratio of its binary value, not of its printed digits. So
    // FixedReal('0.5') == 0.5 holds, but FixedReal('0.1') == 0.1 does not.
    const auto [num, den] = ratio_of(obj);
    return exact{exact::fraction, num, den};
  }
  if (PyObject_IsInstance(obj.ptr(), rational_type()) == 1)
    return exact{exact::fraction, obj.attr("numerator").cast<py::int_>(),
                 obj.attr("denominator").cast<py::int_>()};
  return std::nullopt;
}

// Both sides become whole numbers by cross-multiplying, so nothing is rounded. For 1.5 against
// Fraction(3, 2), left is 15 * 10**17 * 2 and right is 3 * 10**18, which are equal.
bool_or_not_implemented compare(const F& a, any_arg b, int op) {
  const std::optional<exact> o = exact_of(b);
  if (!o) return no_comparison();
  switch (o->what) {
    case exact::nan:
      // NaN is unequal to everything and has no order, so != is the one comparison that holds.
      return comparison(op == Py_NE);
    case exact::positive_infinity:
      // A FixedReal is always finite, hence below positive infinity and above the negative one.
      return comparison(op == Py_NE || op == Py_LT || op == Py_LE);
    case exact::negative_infinity:
      return comparison(op == Py_NE || op == Py_GT || op == Py_GE);
    case exact::fraction:
      break;
  }
  // raw / 10**18 against num / den, both denominators positive.
  const py::int_ left =
      py::reinterpret_steal<py::int_>(PyNumber_Multiply(to_int(a.fixed).ptr(), o->den.ptr()));
  const py::int_ right =
      py::reinterpret_steal<py::int_>(PyNumber_Multiply(o->num.ptr(), scale().ptr()));
  const int r = PyObject_RichCompareBool(left.ptr(), right.ptr(), op);
  // A negative result means that a Python exception is already set; it is passed on as it stands.
  if (r < 0) throw py::error_already_set();
  return comparison(r == 1);
}

// Python's hash of the number raw / 10**18: (raw mod P) * (10**18)^-1 mod P, P = 2**61 - 1, as
// for every rational, so that it agrees with the equal int, Decimal, float and Fraction.
constexpr uint64_t hash_modulus = (uint64_t(1) << 61) - 1;
// The product needs 128 bits: two factors near 2**61 give almost 2**122, which 64 bits would cut
// off.
constexpr uint64_t mul_mod(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % hash_modulus);
}
// Square and multiply: b is squared at each step and enters r where e has a one bit. For e = 5,
// binary 101, r collects b and b**4.
constexpr uint64_t pow_mod(uint64_t b, uint64_t e) {
  uint64_t r = 1;
  for (; e; e >>= 1, b = mul_mod(b, b))
    if (e & 1) r = mul_mod(r, b);
  return r;
}
// The modulus P is prime, so by Fermat's little theorem x**(P - 2) is the inverse of x. The
// assertion below proves the result at compile time.
constexpr uint64_t inverse_scale = pow_mod(F::scale, hash_modulus - 2);
static_assert(mul_mod(inverse_scale, F::scale) == 1);

Py_hash_t hash_of(const F& v) {
  static_assert(sizeof(Py_hash_t) == 8, "Python's numeric hash is modulo 2**61 - 1 here");
  // The cast comes before the shift, since shifting a 64-bit word by 64 is undefined.
  const unsigned __int128 raw = (static_cast<unsigned __int128>(v.fixed.hi) << 64) | v.fixed.lo;
  // raw is reduced first so that it fits mul_mod's 64-bit argument. For the value 1, raw is
  // 10**18, the inverse cancels it, and the hash is 1, as hash(1) is.
  const auto h =
      static_cast<Py_hash_t>(mul_mod(static_cast<uint64_t>(raw % hash_modulus), inverse_scale));
  // CPython keeps -1 as the error mark of a hash function, and its numbers use -2 in its place.
  return h == -1 ? -2 : h;
}

}  // namespace

void bind_fixed_real(py::module_& m) {
  py::class_<F> cls(m, "FixedReal", py::is_final(),
                    R"(An unsigned decimal with exactly 18 fractional digits, exact.

FixedReal(x) takes an int, a str, a decimal.Decimal or a FixedReal. A str is
read whole: decimal digits with at most one '.' ("12.5", ".5", "7."), and
nothing else; parse_lenient reads as the chain does. A float is refused
(TypeError), since a binary fraction is rarely the decimal meant. Fractional
digits after the 18th, of a str or a Decimal, are dropped.

+ - * / take a FixedReal, an int or a Decimal on either side, each exactly (a
Decimal with digits below 10**-18 is refused) and give a FixedReal. + and -
wrap modulo 2**128 units of 10**-18, as the C++ type does; * and / truncate
and raise vorn.Overflow past the largest value; / by zero raises
vorn.DivisionByZero. Comparisons with int, Decimal, float and Fraction are
exact, and equal numbers hash alike. str() is the type's text form ("1.5",
"7."); to_decimal() gives a Decimal. Values never change.)");
  cls.def(py::init([](fixed_arg value) { return to_fixed(value); }), py::arg("value") = py::int_(0),
          "The value of an int, a str (read whole), a decimal.Decimal or a FixedReal. Raises "
          "TypeError for another type (a float, a bool), vorn.InputError for a negative value, "
          "a value above the largest FixedReal, or text that is not a FixedReal.")
      .def_static(
          "parse_lenient",
          [](str_arg text) {
            // No layout check here, unlike from_text: F's own reading decides where the number
            // ends, so the text '1.5x' reaches it unchanged.
            const std::string t(read_text(text, "text"));
            try {
              return F(t);
            } catch (const vorn::exception& e) {
              throw_input_error(e.code() == vorn::assert_exception::code_value
                                    ? "text starts with neither a digit nor '.'"
                                    : "text is above the largest FixedReal",
                                &e);
            }
          },
          py::arg("text"),
          "The chain's own reading of a text: the longest leading run of digits with at most "
          "one '.', the rest ignored, so that '1e3' is 1 and '1.5x' is 1.5. For text from the "
          "chain; FixedReal(text) refuses what it does not read whole. Raises vorn.InputError "
          "when the text starts with neither a digit nor '.', or is above the largest value.")
      .def_static(
          "from_raw", [](int_arg raw) { return F::from_fixed(to_uint128(raw, "raw")); },
          py::arg("raw"), "The value of `raw` units of 10**-18 (0 to 2**128 - 1).")
      .def_property_readonly(
          "raw", [](const F& v) { return to_int(v.fixed); }, "The value in units of 10**-18.")
      .def(
          "__str__", [](const F& v) { return std::string(v); }, "The text form.")
      .def("__repr__", [](const F& v) { return "FixedReal('" + std::string(v) + "')"; })
      .def(
          "to_decimal",
          [](const F& v) {
            // decimal_type() is a borrowed pointer, so a reference is added for the call. Decimal
            // reads a str exactly whatever the context's precision, and accepts a trailing dot as
            // in '7.'.
            return py::reinterpret_steal<decimal_result>(
                py::reinterpret_borrow<py::object>(decimal_type())(std::string(v)).release());
          },
          "The same value as a decimal.Decimal, exactly.")
      .def(
          "__int__", [](const F& v) { return to_int(v.fixed / vorn::uint128(F::scale)); },
          "The integer part.")
      .def(
          "__bool__", [](const F& v) { return v.fixed != vorn::uint128(0); }, "Not zero.")
      .def("__add__", &arithmetic<add, false>, py::arg("other"))
      .def("__radd__", &arithmetic<add, true>, py::arg("other"))
      .def("__sub__", &arithmetic<subtract, false>, py::arg("other"))
      .def("__rsub__", &arithmetic<subtract, true>, py::arg("other"))
      .def("__mul__", &arithmetic<multiply, false>, py::arg("other"))
      .def("__rmul__", &arithmetic<multiply, true>, py::arg("other"))
      .def("__truediv__", &arithmetic<divide, false>, py::arg("other"))
      .def("__rtruediv__", &arithmetic<divide, true>, py::arg("other"))
      .def("__hash__", &hash_of);
  // op = op makes a copy for the lambda, which outlives this loop.
  for (const auto& [name, op] : comparison_ops)
    cls.def(
        name, [op = op](const F& a, any_arg b) { return compare(a, b, op); }, py::arg("other"));
  def_immutable_copy(cls);
}

}  // namespace vorn_python
