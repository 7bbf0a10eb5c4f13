// Pedersen commitments and range proofs. Blinds and nonces are secrets: the calls that take
// them read their arguments with read_call and wipe the caller's bytearrays on request; the
// blinds, values and sums copied into C++ are wiped when the call ends.
#include <cstring>
#include <memory>
#include <vector>

#include <vorn/core/ctime.hpp>
#include <vorn/core/curves/secp256k1.hpp>

#include "binding.hpp"

namespace vorn_python {
namespace {

// Binds Pedersen commitments, blind sums and range proofs to Python. A call turns its Python
// arguments into C++ values through the read helpers, runs the k1 routine on them, then converts
// the result back. Calls that take secrets register the caller's buffers for wiping before reading
// the blinds or nonce, and keep their own copies in holders that clear themselves. The GIL is
// released only around library work on arguments already read.
const auto& order = vorn::curves::secp256k1::order_bytes;

// The items of an iterable argument, held for the call. A single bytes-like object is refused:
// iterating it would give its bytes as ints.
std::vector<py::object> items_of(py::handle obj, const char* what, const char* item) {
  // A null handle is an omitted optional argument, such as `negative` in blind_sum, and counts as
  // no items; an explicit None fails at PyObject_GetIter.
  if (!obj) return {};
  if (PyUnicode_Check(obj.ptr()) || PyObject_CheckBuffer(obj.ptr()))
    throw_type_error(std::string(what) + " must be an iterable of " + item + ", not a single " +
                     type_name(obj));
  PyObject* iterator = PyObject_GetIter(obj.ptr());
  if (iterator == nullptr) {
    PyErr_Clear();
    throw_type_error(std::string(what) + " must be an iterable of " + item + ", not " +
                     type_name(obj));
  }
  const py::object held = py::reinterpret_steal<py::object>(iterator);
  std::vector<py::object> out;
  // PyIter_Next returns a new reference, which steal adopts. The vector then owns the items, so
  // what a generator yields stays alive.
  while (PyObject* next = PyIter_Next(iterator))
    out.push_back(py::reinterpret_steal<py::object>(next));
  // PyIter_Next gives null both at the end and when the iterator raises. Without this check a
  // generator that failed after two items would pass for a complete list of two.
  if (PyErr_Occurred()) throw py::error_already_set();
  return out;
}

std::string item_name(const char* what, size_t i) {
  return std::string(what) + "[" + std::to_string(i) + "]";
}

std::vector<k1::commitment_type> read_commitments(py::handle obj, const char* what) {
  const std::vector<py::object> items = items_of(obj, what, "33-byte commitments");
  std::vector<k1::commitment_type> out(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    out[i] = read_commitment(items[i], item_name(what, i).c_str());
  return out;
}

// A 32-byte blind argument, refused unless it is below n.
void read_blind(py::handle obj, const std::string& what, bool wipe, vorn::sha256& out) {
  // The bytes land in out before the range check, so a refused blind is still there when the
  // exception leaves. Callers must pass storage that is cleared on unwinding.
  read_secret(obj, what.c_str(), wipe, out.data());
  if (!secret_in_range(out.data(), order, true))
    throw_input_error(what + " is not below the group order n");
}

void bind_sums(py::module_& m) {
  // A generated signature would show only args and kwargs, so the docstrings carry the real one.
  // The setting ends with this object's scope.
  py::options options;
  options.disable_function_signatures();
  // The position in this table is the index into a: a[0] is blind, a[1] value, a[2] wipe. It is
  // static because the lambda captures nothing and runs after bind_sums has returned.
  static const parameter commit_params[] = {{"blind"}, {"value"}, {"wipe", true, true}};
  m.def("commit", secretly(+[](py::args args, py::kwargs kwargs) {
          const auto a = read_call("commit", commit_params, args, kwargs);
          caller_wipe wipe(read_bool(a[2], "wipe", false));
          // Registered ahead of read_blind, which may throw: a blind refused for its range is by
          // then already known to the wiper.
          wipe.add(a[0]);
          wiped<vorn::sha256> blind{};
          read_blind(a[0], "blind", wipe.on(), blind.value);
          const cleared<uint64_t> value{read_u64(a[1], "value")};
          const k1::commitment_type c = guarded_input(
              "blind and value are both zero, which commit to nothing (the point at infinity)",
              [&] { return k1::blind(blind.value, value.value); });
          return to_bytes(c.data, sizeof c.data);
        }),
        "commit(blind: bytes | bytearray, value: int, *, wipe: bool = False) -> bytes\n\n"
        "The 33-byte commitment to `value` (0 to 2**64 - 1) under the 32-byte blinding factor. "
        "Raises vorn.InputError when the blind is not below n, or blind and value are both 0.");

  static const parameter sum_params[] = {{"positive"}, {"negative", true}, {"wipe", true, true}};
  m.def("blind_sum", secretly(+[](py::args args, py::kwargs kwargs) {
          const auto a = read_call("blind_sum", sum_params, args, kwargs);
          caller_wipe wipe(read_bool(a[2], "wipe", false));
          const std::vector<py::object> positive = items_of(a[0], "positive", "32-byte blinds");
          const std::vector<py::object> negative = items_of(a[1], "negative", "32-byte blinds");
          // All blinds are registered before any is read, so if positive[1] is refused, the others
          // are registered too. This second pass over the items is why the iterables were first
          // drained into vectors.
          for (const auto& b : positive) wipe.add(b);
          for (const auto& b : negative) wipe.add(b);
          // Sized once, so that no copy of a blind is left behind by a reallocation.
          std::vector<k1::blind_factor_type> all(positive.size() + negative.size());
          // Clears every slot when the call ends, also when read_blind throws halfway. Declared
          // after all, it is destroyed first, while the vector it refers to still has its storage.
          const struct on_end {
            std::vector<k1::blind_factor_type>& blinds;
            ~on_end() {
              for (auto& b : blinds) vorn::secure_wipe(b.data(), b.data_size());
            }
          } clear_all{all};
          for (size_t i = 0; i < positive.size(); ++i)
            read_blind(positive[i], item_name("positive", i), wipe.on(), all[i]);
          // Negatives follow the positives, and the count passed to k1::blind_sum marks the split.
          // Two positives and one negative give p0, p1, n0 with count 2, so the sum is p0 + p1 -
          // n0 mod n.
          for (size_t i = 0; i < negative.size(); ++i)
            read_blind(negative[i], item_name("negative", i), wipe.on(), all[positive.size() + i]);
          const wiped<vorn::sha256> sum{guarded("the blind sum failed", [&] {
            return k1::blind_sum(all, static_cast<uint32_t>(positive.size()));
          })};
          return secret_bytearray(sum.value.data(), sum.value.data_size());
        }),
        "blind_sum(positive: Iterable[bytes | bytearray], negative: Iterable[bytes | bytearray] "
        "= (), *, wipe: bool = False) -> bytearray\n\nThe sum of the `positive` blinding factors "
        "minus the `negative` ones, mod n, as a new 32-byte bytearray. Raises vorn.InputError "
        "when a factor is not below n.");
}

void bind_verify_sum(py::module_& m) {
  m.def(
      "verify_sum",
      [](commitments_arg positive, commitments_arg negative, int_arg excess) {
        const auto pos = read_commitments(positive, "positive");
        const auto neg = read_commitments(negative, "negative");
        // Signed, because the negatives may outweigh the positives: values 5 and 3 against 7 call
        // for excess 1, and 5 against 7 for excess -2.
        const int64_t e = read_ranged(excess, "excess", INT64_MIN, INT64_MAX);
        // Everything used below is a C++ value by now. The GIL is taken back when this object is
        // destroyed, before pybind11 turns the bool into a Python object.
        py::gil_scoped_release unlocked;
        return k1::verify_sum(pos, neg, e);
      },
      py::arg("positive"), py::arg("negative") = py::tuple(), py::arg("excess") = py::int_(0),
      "True when the positive commitments minus the negative ones commit to `excess` with "
      "the blinds cancelling. False otherwise, and for a malformed commitment.");
}

void bind_range_proofs(py::module_& m) {
  {
    // The block limits the disabled signatures to range_proof_sign and rewind; verify_range and
    // range_info below it get generated ones.
    py::options options;
    options.disable_function_signatures();
    static const parameter sign_params[] = {{"commitment"},
                                            {"blind"},
                                            {"value"},
                                            {"nonce"},
                                            {"min_value", true, true},
                                            {"exp", true, true},
                                            {"min_bits", true, true},
                                            {"wipe", true, true}};
    m.def("range_proof_sign", secretly(+[](py::args args, py::kwargs kwargs) {
            const auto a = read_call("range_proof_sign", sign_params, args, kwargs);
            caller_wipe wipe(read_bool(a[7], "wipe", false));
            // Both secrets are registered before the commitment is read, so a malformed commitment
            // does not skip them.
            wipe.add(a[1]);
            wipe.add(a[3]);
            const k1::commitment_type c = read_commitment(a[0]);
            wiped<vorn::sha256> blind{};
            read_blind(a[1], "blind", wipe.on(), blind.value);
            const secret_arg nonce(a[3], "nonce", wipe.on());
            const cleared<uint64_t> value{read_u64(a[2], "value")};
            const uint64_t min = a[4] ? read_u64(a[4], "min_value") : 0;
            // The range check comes before the narrowing cast, so that 258 is refused and not cut
            // down to 2. As for the scale of exp: with min_value 100, exp 2 and a mantissa of 3
            // bits, the proven range runs from 100 to 100 + 7 * 100 = 800.
            const auto exp = static_cast<int8_t>(a[5] ? read_ranged(a[5], "exp", -1, 18) : 0);
            const auto bits = static_cast<uint8_t>(a[6] ? read_ranged(a[6], "min_bits", 0, 64) : 0);
            // The reasons the library would refuse, each in words; whether the value lies below
            // the minimum, like whether the blind matches, is the caller's to learn.
            if (vorn::ctime::declassify(value.value < min))
              throw_input_error("value is below min_value");
            // Recomputed so that a commitment that does not belong to blind and value gets words
            // of its own, ahead of the signing.
            const k1::commitment_type made =
                guarded_input("blind and value are both zero, which commit to nothing",
                              [&] { return k1::blind(blind.value, value.value); });
            if (std::memcmp(made.data, c.data, sizeof c.data) != 0)
              throw_input_error("commitment is not the commitment to value under blind");
            const std::vector<char> proof = guarded_input(
                "no range of this exponent and min_value covers the value below 2**64", [&] {
                  // Released inside the lambda and not around guarded_input: if signing throws,
                  // unwinding takes the GIL back before the error is turned into a Python one.
                  py::gil_scoped_release unlocked;
                  return k1::range_proof_sign(min, c, blind.value, nonce.get(), exp, bits,
                                              value.value);
                });
            return to_bytes(proof.data(), proof.size());
          }),
          "range_proof_sign(commitment: bytes | bytearray | memoryview, blind: bytes | "
          "bytearray, value: int, nonce: bytes | bytearray, *, min_value: int = 0, exp: int = 0, "
          "min_bits: int = 0, wipe: bool = False) -> bytes\n\nA range proof that `commitment`, "
          "made of `blind` and `value`, holds a value in [min, min + (2**mantissa - 1) * "
          "10**exp]; all randomness comes from the 32-byte nonce, which opens the proof again "
          "(rewind). exp -1 proves the exact value; exp is -1..18, min_bits 0..64. Raises "
          "vorn.InputError when the value is below min_value, the commitment is not that of "
          "blind and value, or no such range fits below 2**64.");

    static const parameter rewind_params[] = {
        {"commitment"}, {"proof"}, {"nonce"}, {"wipe", true, true}};
    m.def("rewind", secretly(+[](py::args args, py::kwargs kwargs) {
            const auto a = read_call("rewind", rewind_params, args, kwargs);
            caller_wipe wipe(read_bool(a[3], "wipe", false));
            wipe.add(a[2]);
            const k1::commitment_type c = read_commitment(a[0]);
            const std::string p = read_bytes(a[1], "proof");
            // The library takes a vector, not a string. Being a copy, it stays fixed if another
            // thread changes the caller's bytearray while the GIL is released.
            const std::vector<char> proof(p.begin(), p.end());
            const secret_arg nonce(a[2], "nonce", wipe.on());
            wiped<vorn::sha256> blind{};
            cleared<uint64_t> value{0};
            uint64_t min = 0, max = 0;
            std::string message;
            // guarded and not guarded_input, because a proof that does not open is a failed check,
            // reported as vorn.AssertError. The returned value is discarded, so only an exception
            // counts as failure here.
            guarded("the proof does not verify for this commitment, or the nonce does not open it",
                    [&] {
                      py::gil_scoped_release unlocked;
                      (void)k1::verify_range_proof_rewind(blind.value, value.value, message,
                                                          nonce.get(), min, max, c, proof);
                    });
            // Built with the GIL held again, as making Python objects requires. The local blind is
            // cleared after this, which leaves the bytearray as the copy for the caller to wipe.
            return rewound{secret_bytearray(blind.value.data(), blind.value.data_size()),
                           py::int_(value.value), py::bytes(message), min, max};
          }),
          "rewind(commitment: bytes | bytearray | memoryview, proof: bytes | bytearray | "
          "memoryview, nonce: bytes | bytearray, *, wipe: bool = False) -> vorn.Rewound\n\n"
          "Verifies `proof` and opens it with its 32-byte signing nonce: a Rewound with the "
          "blind, the value, the message and the range. Raises vorn.AssertError when the proof "
          "does not verify or the nonce does not open it.");
  }

  m.def(
      "verify_range",
      [](buffer_arg commitment, buffer_arg proof) -> range_result {
        const k1::commitment_type c = read_commitment(commitment);
        const std::string b = read_bytes(proof, "proof");
        const std::vector<char> p(b.begin(), b.end());
        uint64_t min = 0, max = 0;
        bool ok;
        {
          // The block ends before the result is built, because None and the tuple may be touched
          // only with the GIL held.
          py::gil_scoped_release unlocked;
          ok = k1::verify_range(min, max, c, p);
        }
        // The temporary py::none() gives up its own reference, so the result must borrow and take
        // another; release() on the tuple hands its reference over, so there steal is right.
        if (!ok) return py::reinterpret_borrow<range_result>(py::none());
        return py::reinterpret_steal<range_result>(py::make_tuple(min, max).release());
      },
      py::arg("commitment"), py::arg("proof"),
      "The range (min, max) that a valid `proof` proves for `commitment`, or None for an "
      "invalid or malformed proof.");

  // No constructor is bound, so Python code gets a Rewound from rewind. Registering it after that
  // function works because pybind11 looks up the return type at the call.
  py::class_<rewound> rewound_class(m, "Rewound", py::is_final(),
                                    "What rewind recovers from a range proof.");
  rewound_class
      .def_property_readonly(
          "blind", [](const rewound& r) { return r.blind; },
          "The blinding factor: a bytearray, to be wiped.")
      .def_property_readonly(
          "value", [](const rewound& r) { return r.value; }, "The committed value.")
      .def_property_readonly(
          "message", [](const rewound& r) { return r.message; },
          "The embedded message (empty for ours).")
      .def_property_readonly(
          "min_value", [](const rewound& r) { return r.min_value; }, "The proven minimum.")
      .def_property_readonly(
          "max_value", [](const rewound& r) { return r.max_value; }, "The proven maximum.")
      .def("__repr__", [](const rewound& r) {
        // Leaves the secrets out, so that printing or logging the object does not disclose them.
        return "Rewound(min_value=" + std::to_string(r.min_value) +
               ", max_value=" + std::to_string(r.max_value) + ", blind and value hidden)";
      });

  // Registered ahead of range_info, so that the generated signature of that function can name
  // RangeInfo instead of the C++ type.
  py::class_<k1::range_proof_summary> info(m, "RangeInfo", py::is_final(),
                                           "What a range proof states about itself.");
  info.def_property_readonly(
          "exp", [](const k1::range_proof_summary& s) { return s.exp; },
          "The base-10 exponent (-1: the exact value).")
      .def_property_readonly(
          "mantissa", [](const k1::range_proof_summary& s) { return s.mantissa; },
          "The mantissa bits.")
      .def_property_readonly(
          "min_value", [](const k1::range_proof_summary& s) { return s.min_value; },
          "The proven minimum.")
      .def_property_readonly(
          "max_value", [](const k1::range_proof_summary& s) { return s.max_value; },
          "The proven maximum.")
      .def("__repr__", [](const k1::range_proof_summary& s) {
        return "RangeInfo(exp=" + std::to_string(s.exp) +
               ", mantissa=" + std::to_string(s.mantissa) +
               ", min_value=" + std::to_string(s.min_value) +
               ", max_value=" + std::to_string(s.max_value) + ")";
      });
  def_immutable_copy(info);

  m.def(
      "range_info",
      [](buffer_arg proof) {
        const std::string b = read_bytes(proof, "proof");
        const std::vector<char> p(b.begin(), b.end());
        // Raises where verify_range would answer None, since there is no summary to return. No
        // commitment is passed in, so the numbers are only what the proof claims.
        return guarded_input("proof is malformed: it is no range proof's encoding",
                             [&] { return k1::range_get_info(p); });
      },
      py::arg("proof"),
      "The RangeInfo that `proof` states, after checking its encoding (not its signatures). "
      "Raises vorn.InputError for a malformed proof.");
}

}  // namespace

// The three calls do not depend on each other; any order registers the same names.
void bind_commitments(py::module_& m) {
  bind_sums(m);
  bind_verify_sum(m);
  bind_range_proofs(m);
}

}  // namespace vorn_python
