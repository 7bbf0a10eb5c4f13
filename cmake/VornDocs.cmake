# The HTML reference of the installed headers, made by Doxygen: the target vorn_docs (not
# part of 'all'; `make docs`) writes it to <build>/docs/html/. Its main page is the README,
# whose map of modules says where each header belongs, and the documents of docs/ are pages. Any warning fails the target, an
# undocumented public declaration among them.

# vorn_add_docs(): after every target is defined, so that their header sets are complete.
function(vorn_add_docs)
  find_program(VORN_DOXYGEN doxygen)
  if(NOT VORN_DOXYGEN)
    add_custom_target(vorn_docs
      COMMAND ${CMAKE_COMMAND} -E echo "vorn_docs: doxygen is not installed (scripts/install-deps.sh installs it)"
      COMMAND ${CMAKE_COMMAND} -E false)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY VORN_MODULES)
  get_property(exported GLOBAL PROPERTY VORN_EXPORTED_LIBS)
  set(headers "")
  set(bases "")
  foreach(t ${modules} ${exported})
    get_target_property(files ${t} HEADER_SET)
    get_target_property(dirs ${t} HEADER_DIRS)
    if(files)
      list(APPEND headers ${files})
      list(APPEND bases ${dirs})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  list(REMOVE_DUPLICATES bases)
  list(SORT headers)
  # The documents the README links to become pages of their own.
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
  list(APPEND headers ${pages} ${PROJECT_SOURCE_DIR}/cmake/namespaces.dox)

  set(out ${PROJECT_BINARY_DIR}/docs)
  # Doxygen reads lists of names separated by spaces, each quoted.
  list(TRANSFORM headers REPLACE "(.+)" "\"\\1\"")
  list(TRANSFORM bases REPLACE "(.+)" "\"\\1\"")
  list(JOIN headers " \\\n    " VORN_DOCS_INPUT)
  list(JOIN bases " " VORN_DOCS_STRIP)
  set(VORN_DOCS_README ${PROJECT_SOURCE_DIR}/README.md)
  set(VORN_DOCS_OUTPUT ${out})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${out}/Doxyfile @ONLY)
  add_custom_target(vorn_docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}/html
    COMMAND ${VORN_DOXYGEN} ${out}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "" VERBATIM)
endfunction()
