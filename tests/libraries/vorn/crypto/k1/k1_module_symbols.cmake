# Checks the symbols of the three K1 modules' object files: each defines exactly the
# functions listed for it below, and calls only the libraries it may link, the standard
# library and the other two K1 modules (through their headers).
#
#   cmake -DNM=... -DCXX=... -Dk1_private_impl=a.o|b.o -Dk1_common=... -Dk1_curve_ops=...
#         -DCURVE=libsecp256k1_legacy.a -DOPENSSL=libcrypto.so -DCORE=libvorn_core_services.a
#         -P k1_module_symbols.cmake
cmake_minimum_required(VERSION 3.20)

set(modules k1_private_impl k1_common k1_curve_ops)

# What each module defines. Names are demangled, with std::string, std::vector<T> and the
# [abi:cxx11] tag written short; `(anonymous namespace)` marks a file-local function.
set(k1_private_impl_defines
  # the empty keys and the two key implementations
  "vorn::ecc::empty_priv"
  "vorn::ecc::empty_pub"
  "vorn::ecc::detail::private_key_impl::private_key_impl()"
  "vorn::ecc::detail::private_key_impl::private_key_impl(vorn::ecc::detail::private_key_impl const&)"
  "vorn::ecc::detail::public_key_impl::public_key_impl()"
  "vorn::ecc::detail::public_key_impl::public_key_impl(vorn::ecc::detail::public_key_impl const&)"
  # the private key as a value
  "vorn::ecc::private_key::private_key()"
  "vorn::ecc::private_key::private_key(vorn::ecc::private_key const&)"
  "vorn::ecc::private_key::private_key(vorn::ecc::private_key&&)"
  "vorn::ecc::private_key::~private_key()"
  "vorn::ecc::private_key::operator=(vorn::ecc::private_key const&)"
  "vorn::ecc::private_key::operator=(vorn::ecc::private_key&&)"
  "vorn::ecc::operator==(vorn::ecc::private_key const&, vorn::ecc::private_key const&)"
  # the public key as a value
  "vorn::ecc::public_key::public_key()"
  "vorn::ecc::public_key::public_key(vorn::ecc::public_key const&)"
  "vorn::ecc::public_key::public_key(vorn::ecc::public_key&&)"
  "vorn::ecc::public_key::~public_key()"
  "vorn::ecc::public_key::operator=(vorn::ecc::public_key const&)"
  "vorn::ecc::public_key::operator=(vorn::ecc::public_key&&)"
  "vorn::ecc::public_key::public_key(vorn::array<char, 33ul> const&)"
  "vorn::ecc::public_key::from_key_data(vorn::array<char, 33ul> const&)"
  "vorn::ecc::public_key::valid() const"
  "vorn::ecc::public_key::serialize() const"
  "vorn::ecc::operator==(vorn::ecc::public_key const&, vorn::ecc::public_key const&)"
  "vorn::ecc::operator<(vorn::ecc::public_key const&, vorn::ecc::public_key const&)"
  # the public key of a secret, compact signing and its nonce function
  "vorn::ecc::private_key::get_public_key() const"
  "vorn::ecc::private_key::sign_compact(vorn::sha256 const&, bool) const"
  "vorn::ecc::(anonymous namespace)::extended_nonce_function(unsigned char*, unsigned char const*, unsigned char const*, unsigned int, void const*)")

set(k1_common_defines
  # generation, seeds and secrets
  "vorn::ecc::private_key::private_key(ec_key_st*)"
  "vorn::ecc::private_key::generate()"
  "vorn::ecc::private_key::regenerate(vorn::sha256 const&)"
  "vorn::ecc::private_key::generate_from_seed(vorn::sha256 const&, vorn::sha256 const&)"
  "vorn::ecc::private_key::get_secret() const"
  "vorn::ecc::private_key::get_secret(ec_key_st const*)"
  # variant forms
  "vorn::to_variant(vorn::ecc::private_key const&, vorn::variant&)"
  "vorn::from_variant(vorn::variant const&, vorn::ecc::private_key&)"
  "vorn::to_variant(vorn::ecc::public_key const&, vorn::variant&)"
  "vorn::from_variant(vorn::variant const&, vorn::ecc::public_key&)"
  # text form, fingerprint and the canonical rule
  "vorn::ecc::public_key::to_base58(vorn::array<char, 33ul> const&)"
  "vorn::ecc::public_key::from_base58(std::string const&)"
  "vorn::ecc::public_key::fingerprint() const"
  "vorn::ecc::public_key::is_canonical(vorn::array<unsigned char, 65ul> const&)"
  # the curve constants and the derivation-message helpers
  "vorn::ecc::detail::get_curve()"
  "vorn::ecc::detail::_get_curve_order()"
  "vorn::ecc::detail::get_curve_order()"
  "vorn::ecc::detail::_get_half_curve_order()"
  "vorn::ecc::detail::get_half_curve_order()"
  "vorn::ecc::detail::_left(vorn::sha512 const&)"
  "vorn::ecc::detail::_right(vorn::sha512 const&)"
  "vorn::ecc::detail::_put(unsigned char**, unsigned int)"
  "vorn::ecc::detail::_derive_message(char, char const*, int)"
  "vorn::ecc::detail::_derive_message(vorn::array<char, 33ul> const&, int)"
  # child keys
  "vorn::ecc::public_key::child(vorn::sha256 const&) const"
  "vorn::ecc::private_key::child(vorn::sha256 const&) const")

set(k1_curve_ops_defines
  # the shared context
  "vorn::ecc::detail::_get_context()"
  "vorn::ecc::detail::_init_lib()"
  # recovery, the point encodings, tweak and the text of a key
  "vorn::ecc::public_key::public_key(vorn::array<unsigned char, 65ul> const&, vorn::sha256 const&, bool)"
  "vorn::ecc::public_key::public_key(vorn::array<char, 65ul> const&)"
  "vorn::ecc::public_key::serialize_ecc_point() const"
  "vorn::ecc::public_key::add(vorn::sha256 const&) const"
  "vorn::ecc::public_key::to_base58() const"
  # the shared secret
  "vorn::ecc::private_key::get_shared_secret(vorn::ecc::public_key const&) const"
  # commitments and range proofs
  "vorn::ecc::blind(vorn::sha256 const&, unsigned long)"
  "vorn::ecc::blind_sum(std::vector<vorn::sha256> const&, unsigned int)"
  "vorn::ecc::verify_sum(std::vector<vorn::array<char, 33ul>> const&, std::vector<vorn::array<char, 33ul>> const&, long)"
  "vorn::ecc::verify_range(unsigned long&, unsigned long&, vorn::array<char, 33ul> const&, std::vector<char> const&)"
  "vorn::ecc::range_proof_sign(unsigned long, vorn::array<char, 33ul> const&, vorn::sha256 const&, vorn::sha256 const&, signed char, unsigned char, unsigned long)"
  "vorn::ecc::verify_range_proof_rewind(vorn::sha256&, unsigned long&, std::string&, vorn::sha256 const&, unsigned long&, unsigned long&, vorn::array<char, 33ul>, std::vector<char> const&)"
  "vorn::ecc::range_get_info(std::vector<char> const&)")

# The libraries each module may call, besides the standard library and the other K1 modules.
set(k1_private_impl_may_use curve core)
set(k1_common_may_use openssl core)
set(k1_curve_ops_may_use curve openssl core)
set(curve_name "the curve library (secp256k1_legacy)")
set(openssl_name "OpenSSL")
set(core_name "the core services")

# --- reading symbol tables ---------------------------------------------------------------

function(shorten var)
  set(n "${${var}}")
  string(REPLACE "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
                 "std::string" n "${n}")
  string(REPLACE "[abi:cxx11]" "" n "${n}")
  string(REGEX REPLACE ", std::allocator<([^<>]|<[^<>]*>)*> >" ">" n "${n}")
  set(${var} "${n}" PARENT_SCOPE)
endfunction()

# Runs nm with `args` on `files` and sets `out` to the symbols whose type matches `types`.
function(symbols out types)
  execute_process(COMMAND ${NM} -C ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm ${ARGN} failed: ${err}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(result "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]* *(${types}) (.+)$")
      set(name "${CMAKE_MATCH_2}")
      string(REGEX REPLACE "@.*$" "" name "${name}")
      list(APPEND result "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(library_symbols out)
  set(all "")
  foreach(lib ${ARGN})
    if(lib MATCHES "\\.so")
      symbols(s "[A-Za-z]" -D --defined-only ${lib})
    else()
      symbols(s "[A-Za-z]" --defined-only ${lib})
    endif()
    list(APPEND all ${s})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

library_symbols(curve_symbols ${CURVE})
library_symbols(openssl_symbols ${OPENSSL})
library_symbols(core_symbols ${CORE})
set(std_libs "")
foreach(lib libstdc++.so.6 libc.so.6 libm.so.6 libgcc_s.so.1 libasan.so libubsan.so libtsan.so)
  execute_process(COMMAND ${CXX} -print-file-name=${lib} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(EXISTS "${path}" AND NOT path STREQUAL lib)
    list(APPEND std_libs "${path}")
  endif()
endforeach()
library_symbols(std_symbols ${std_libs})
# Provided by the linker itself.
list(APPEND std_symbols _GLOBAL_OFFSET_TABLE_ __dso_handle)

foreach(m ${modules})
  string(REPLACE "|" ";" objects "${${m}}")
  if(NOT objects)
    message(FATAL_ERROR "no object files given for ${m}")
  endif()
  # Strong global definitions are the module's own; weak ones are inline code that every
  # user of a header emits.
  symbols(${m}_global "[TDBR]" --defined-only ${objects})
  symbols(${m}_local "t" --defined-only ${objects})
  symbols(${m}_any "[A-Za-z]" --defined-only ${objects})
  symbols(${m}_undefined "[Uw]" --undefined-only ${objects})
endforeach()

# --- the checks ---------------------------------------------------------------------------

set(failures "")
foreach(m ${modules})
  set(local_short "")
  foreach(name IN LISTS ${m}_local)
    shorten(name)
    list(APPEND local_short "${name}")
  endforeach()
  set(global_short "")
  foreach(name IN LISTS ${m}_global)
    if(name MATCHES "^__(odr_)?asan")  # sanitizer bookkeeping
      continue()
    endif()
    shorten(name)
    list(APPEND global_short "${name}")
    if(NOT name IN_LIST ${m}_defines)
      set(owner "no K1 module")
      foreach(other ${modules})
        if(name IN_LIST ${other}_defines)
          set(owner "${other}")
        endif()
      endforeach()
      list(APPEND failures "${m} defines ${name}, which belongs to ${owner}")
    endif()
  endforeach()
  foreach(name IN LISTS ${m}_defines)
    if(NOT name IN_LIST global_short AND NOT name IN_LIST local_short)
      list(APPEND failures "${m} does not define ${name}")
    endif()
  endforeach()

  set(others_any "")
  foreach(other ${modules})
    if(NOT other STREQUAL m)
      list(APPEND others_any ${${other}_any})
    endif()
  endforeach()
  foreach(name IN LISTS ${m}_undefined)
    if(name IN_LIST ${m}_any OR name IN_LIST std_symbols OR name IN_LIST others_any)
      continue()
    endif()
    set(allowed FALSE)
    foreach(lib ${${m}_may_use})
      if(name IN_LIST ${lib}_symbols)
        set(allowed TRUE)
      endif()
    endforeach()
    if(allowed)
      continue()
    endif()
    set(from "no library it may link")
    foreach(lib curve openssl core)
      if(name IN_LIST ${lib}_symbols)
        set(from "${${lib}_name}, which it may not link")
      endif()
    endforeach()
    list(APPEND failures "${m} calls ${name}, from ${from}")
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "K1 modules out of place:\n  ${text}")
endif()
foreach(m ${modules})
  list(LENGTH ${m}_defines n)
  message(STATUS "${m}: the ${n} listed definitions, and calls only into what it may link")
endforeach()
