# Installs the package into a scratch prefix, checks what was installed, then builds and runs
# programs against it as a user would: the consumer project with CMake, the same program with
# plain g++ and pkg-config, and the README's first program.
#
#   MODE=static  installs BUILD_DIR, the build this test belongs to.
#   MODE=shared  installs SHARED_BUILD, a shared build of SOURCE_ROOT made before the tests
#                (`make shared-package`), after checking that it is one and up to date; with
#                no SHARED_BUILD it configures and builds its own in WORK_DIR/library (kept
#                between runs, so that a rerun rebuilds only what changed).
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${prefix} ${WORK_DIR}/cmake ${WORK_DIR}/first ${WORK_DIR}/plain)
file(MAKE_DIRECTORY ${WORK_DIR}/plain)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed: ${cmd}\n${out}")
  endif()
endfunction()
# expect(<message> <condition...>)
function(expect message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

if(MODE STREQUAL "shared" AND SHARED_BUILD)
  expect("${SHARED_BUILD} holds no build: `make shared-package` makes it"
         EXISTS ${SHARED_BUILD}/CMakeCache.txt)
  file(STRINGS ${SHARED_BUILD}/CMakeCache.txt shared_flag REGEX "^BUILD_SHARED_LIBS:BOOL=")
  expect("${SHARED_BUILD} is not a shared build (${shared_flag})"
         shared_flag STREQUAL "BUILD_SHARED_LIBS:BOOL=ON")
  # Built already: this only confirms that nothing changed since.
  run(${CMAKE_COMMAND} --build ${SHARED_BUILD} --target vorn_package)
  run(${CMAKE_COMMAND} --install ${SHARED_BUILD} --prefix ${prefix})
elseif(MODE STREQUAL "shared")
  set(library_build ${WORK_DIR}/library)
  run(${CMAKE_COMMAND} -S ${SOURCE_ROOT} -B ${library_build}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
      -DBUILD_SHARED_LIBS=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_DEMO=OFF
      -DVORN_SANITIZE=${SANITIZE} -DVORN_TSAN=${TSAN} -DVORN_WERROR=${WERROR}
      -DVORN_BUILD_TOOLS=${TOOLS}
      -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF)
  run(${CMAKE_COMMAND} --build ${library_build} --target vorn_package -j 4)
  run(${CMAKE_COMMAND} --install ${library_build} --prefix ${prefix})
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()

# --- what was installed ------------------------------------------------------------------
set(libdir ${prefix}/lib)
expect("vorn/version.hpp is not installed"
       EXISTS ${prefix}/include/vorn/version.hpp)
expect("vorn.pc is not installed" EXISTS ${libdir}/pkgconfig/vorn.pc)
expect("the CMake package is not installed"
       EXISTS ${libdir}/cmake/vorn/vornConfig.cmake)
foreach(doc README.md LICENSE CHANGELOG.md CONTRIBUTING.md range_proof.md examples/first/CMakeLists.txt)
  expect("share/doc/vorn/${doc} is not installed"
       EXISTS ${prefix}/share/doc/vorn/${doc})
endforeach()
# bin/ holds the command-line tool, when it is built, and nothing else: the probe program
# is not installed.
file(GLOB programs RELATIVE ${prefix}/bin ${prefix}/bin/*)
if(TOOLS)
  expect("the vorn tool is not installed" EXISTS ${prefix}/bin/vorn)
  expect("the install put other programs than vorn into bin/: ${programs}" programs STREQUAL "vorn")
else()
  expect("the install put programs into bin/ without the tool: ${programs}" programs STREQUAL "")
endif()

if(MODE STREQUAL "shared")
  expect("libvorn.so is not installed" EXISTS ${libdir}/libvorn.so)
  expect("a shared build installed libvorn.a" NOT EXISTS ${libdir}/libvorn.a)
  execute_process(COMMAND readelf -d ${libdir}/libvorn.so OUTPUT_VARIABLE dynamic)
  string(REGEX MATCH "Library soname: \\[([^]]*)\\]" _ "${dynamic}")
  set(soname "${CMAKE_MATCH_1}")
  expect("libvorn.so's SONAME is '${soname}'"
       soname STREQUAL "libvorn.so.${VERSION_MAJOR}.${VERSION_MINOR}")
  expect("libvorn.so.${VERSION} is not installed"
       EXISTS ${libdir}/libvorn.so.${VERSION})
else()
  expect("libvorn.a is not installed" EXISTS ${libdir}/libvorn.a)
endif()

# Nothing installed may record where it was built: log contexts name files from the source
# root, and a user's binary should not carry our directory names. GCC's sanitizers write
# the compiler's own absolute file names into their diagnostic data whatever the prefix
# maps say; sanitized builds are never shipped, so only the plain build is held to this.
# (The consumer checks the relative log context in every build.)
if(NOT SANITIZE AND NOT TSAN)
  execute_process(COMMAND grep -r -l -a -F -e ${SOURCE_ROOT} ${libdir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE found)
  expect("installed files name the source tree ${SOURCE_ROOT}:\n${found}" rc EQUAL 1)
endif()

# --- a CMake project ----------------------------------------------------------------------
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake -j 4)
run(${WORK_DIR}/cmake/consumer)
if(MODE STREQUAL "shared")
  run(${WORK_DIR}/cmake/intrinsics_as_needed)
endif()

# --- plain g++ with pkg-config ------------------------------------------------------------
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
execute_process(COMMAND pkg-config --modversion vorn OUTPUT_VARIABLE pc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
expect("vorn.pc says version '${pc_version}'" pc_version STREQUAL VERSION)
execute_process(COMMAND pkg-config --cflags --libs vorn RESULT_VARIABLE rc
                OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
expect("pkg-config --cflags --libs vorn failed" rc EQUAL 0)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(plain ${CXX} -std=c++20 ${flags})
run(${plain} -DVORN_EXPECTED_VERSION="${VERSION}" ${CONSUMER_DIR}/main.cpp -o ${WORK_DIR}/plain/consumer
    ${pc_flags})
if(MODE STREQUAL "shared")
  run(${plain} ${CONSUMER_DIR}/intrinsics_as_needed.cpp -o ${WORK_DIR}/plain/intrinsics_as_needed
      -Wl,--as-needed ${pc_flags})
  # The program needs libvorn and nothing else of ours.
  execute_process(COMMAND readelf -d ${WORK_DIR}/plain/intrinsics_as_needed OUTPUT_VARIABLE dynamic)
  expect("intrinsics_as_needed does not load libvorn:\n${dynamic}"
       dynamic MATCHES "libvorn\\.so\\.${VERSION_MAJOR}\\.${VERSION_MINOR}")
  set(ENV{LD_LIBRARY_PATH} ${libdir})
  run(${WORK_DIR}/plain/intrinsics_as_needed)
endif()
run(${WORK_DIR}/plain/consumer)

# --- the README's first program -----------------------------------------------------------
# The README shows both files whole; what it shows is what is built here.
file(READ ${prefix}/share/doc/vorn/README.md readme)
foreach(f CMakeLists.txt main.cpp)
  file(READ ${FIRST_DIR}/${f} text)
  string(FIND "${readme}" "${text}" at)
  expect("README.md does not show examples/first/${f} as it is" NOT at EQUAL -1)
endforeach()
run(${CMAKE_COMMAND} -S ${FIRST_DIR} -B ${WORK_DIR}/first -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/first -j 4)
run(${WORK_DIR}/first/first)

message(STATUS "the ${MODE} package installed, built and ran in ${prefix}")
