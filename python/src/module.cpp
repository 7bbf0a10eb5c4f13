// The Python module vorn._vorn: the library's keys, signatures, commitments, range proofs,
// amounts, names and hashes. The package vorn re-exports it (python/vorn/__init__.py); each
// area is bound in a file of its own, as the package's stubs are split.
#include <vorn/version.hpp>

#include "binding.hpp"

PYBIND11_MODULE(_vorn, m) {
  namespace vp = vorn_python;
  m.doc() = "The vorn library: keys, signatures, commitments, range proofs, amounts, names.";
  m.attr("__version__") = vorn::version::text;
  vp::make_error_types(m);

  // The submodules are made under this extension's name (so that they take no place in
  // sys.modules that vorn/k1.py and the others own); the types then take their names from
  // the modules users import them from (vorn.k1.PublicKey, vorn.FixedReal), while they are
  // bound, and the extension's own name is restored at the end.
  py::module_ k1m = m.def_submodule("k1", "secp256k1 keys and compact signatures.");
  py::module_ r1m = m.def_submodule("r1", "NIST P-256 keys, DER and compact signatures.");
  py::module_ namem = m.def_submodule("name", "The chain's 64-bit name encoding.");
  k1m.attr("__name__") = "vorn.k1";
  r1m.attr("__name__") = "vorn.r1";
  namem.attr("__name__") = "vorn.name";
  m.attr("__name__") = "vorn";
  vp::bind_k1(k1m);
  vp::bind_r1(r1m);
  vp::bind_name(namem);
  vp::bind_commitments(m);
  vp::bind_fixed_real(m);
  vp::bind_hashes(m);
  m.attr("__name__") = "vorn._vorn";
}
