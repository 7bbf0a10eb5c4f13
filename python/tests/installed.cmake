# Installs the Python component into a scratch prefix and runs the README's first script
# against it, with nothing of the build tree on the path.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component python
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the python component failed:\n${out}")
endif()
foreach(f __init__.py __init__.pyi k1.py r1.py name.py py.typed)
  if(NOT EXISTS ${PREFIX}/${PACKAGE_DIR}/vorn/${f})
    message(FATAL_ERROR "${PACKAGE_DIR}/vorn/${f} is not installed")
  endif()
endforeach()
file(GLOB extension ${PREFIX}/${PACKAGE_DIR}/vorn/_vorn*.so)
if(NOT extension)
  message(FATAL_ERROR "the extension is not installed in ${PACKAGE_DIR}/vorn/")
endif()

# The README shows the script whole; what it shows is what runs here.
file(READ ${README} readme)
file(READ ${FIRST} text)
string(FIND "${readme}" "${text}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show examples/first.py as it is")
endif()

set(ENV{PYTHONPATH} ${PREFIX}/${PACKAGE_DIR})
execute_process(COMMAND ${PYTHON} -I -B -c "import sys; sys.path.insert(0, '${PREFIX}/${PACKAGE_DIR}'); import vorn; print(vorn.__file__)"
                RESULT_VARIABLE rc OUTPUT_VARIABLE where ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT where MATCHES "^${PREFIX}/")
  message(FATAL_ERROR "vorn was not imported from the installed tree (${where}):\n${err}")
endif()
execute_process(COMMAND ${PYTHON} -B ${PREFIX}/share/doc/vorn/examples/first.py
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "examples/first.py failed against the installed package:\n${out}")
endif()
message(STATUS "${out}")
