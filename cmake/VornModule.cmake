# Helpers that give every deliverable the same shape: an object library named as the
# deliverable, exported as vorn::<name>, and folded into the combined static library `vorn`.

set_property(GLOBAL PROPERTY VORN_MODULES "")
set_property(GLOBAL PROPERTY VORN_EXPORTED_LIBS "")

# vorn_module(<name> SOURCES <files...> [INCLUDE <dirs...>] [LINK <targets...>])
#   An object library. INCLUDE directories are public and installed as headers;
#   LINK targets are public dependencies.
function(vorn_module name)
  cmake_parse_arguments(M "" "" "SOURCES;INCLUDE;LINK" ${ARGN})
  add_library(${name} OBJECT ${M_SOURCES})
  add_library(vorn::${name} ALIAS ${name})
  foreach(dir ${M_INCLUDE})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
    vorn_install_headers(${dir})
  endforeach()
  target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${M_LINK})
  set_property(GLOBAL APPEND PROPERTY VORN_MODULES ${name})
endfunction()

# vorn_support_library(<name> SOURCES <files...> [INCLUDE <dirs...>] [LINK <targets...>])
#   A static library that stands in for a platform component the system is linked against.
function(vorn_support_library name)
  cmake_parse_arguments(M "" "" "SOURCES;INCLUDE;LINK" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  add_library(vorn::${name} ALIAS ${name})
  foreach(dir ${M_INCLUDE})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
    vorn_install_headers(${dir})
  endforeach()
  target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${M_LINK})
  set_property(GLOBAL APPEND PROPERTY VORN_EXPORTED_LIBS ${name})
endfunction()

function(vorn_install_headers dir)
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
endfunction()

# The combined static library holds the objects of every deliverable.
function(vorn_add_combined_library)
  get_property(modules GLOBAL PROPERTY VORN_MODULES)
  get_property(support GLOBAL PROPERTY VORN_EXPORTED_LIBS)
  set(objects "")
  foreach(m ${modules})
    list(APPEND objects $<TARGET_OBJECTS:${m}>)
  endforeach()
  add_library(vorn STATIC ${objects})
  add_library(vorn::vorn ALIAS vorn)
  # The usage requirements of every module, without linking its objects a second time.
  foreach(m ${modules})
    get_target_property(links ${m} INTERFACE_LINK_LIBRARIES)
    if(links)
      target_link_libraries(vorn PUBLIC ${links})
    endif()
    get_target_property(dirs ${m} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      target_include_directories(vorn PUBLIC ${dirs})
    endif()
  endforeach()
  target_include_directories(vorn PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

function(vorn_install_package)
  get_property(modules GLOBAL PROPERTY VORN_MODULES)
  get_property(support GLOBAL PROPERTY VORN_EXPORTED_LIBS)
  install(TARGETS vorn ${modules} ${support} EXPORT vornTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/vorn-objects)
  set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
  install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${cmakedir})
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vornConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${cmakedir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vornConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vornConfig.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/vornConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/FindSecp256k1.cmake
          DESTINATION ${cmakedir})
endfunction()

# vorn_header_library(<name> INCLUDE <dirs...> [LINK <targets...>])
#   Header-level code compiled into every module that includes it.
function(vorn_header_library name)
  cmake_parse_arguments(M "" "" "INCLUDE;LINK" ${ARGN})
  add_library(${name} INTERFACE)
  add_library(vorn::${name} ALIAS ${name})
  foreach(dir ${M_INCLUDE})
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${dir}>)
    vorn_install_headers(${dir})
  endforeach()
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} INTERFACE ${M_LINK})
  set_property(GLOBAL APPEND PROPERTY VORN_EXPORTED_LIBS ${name})
endfunction()
