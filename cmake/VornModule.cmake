# Helpers that give every deliverable the same shape: an object library named as the
# deliverable, exported as vorn::<name>, and folded into the combined library `vorn`.
#
# Every target made here requires C++20 of whatever uses it, so that a consumer builds
# without choosing a standard itself.

set_property(GLOBAL PROPERTY VORN_MODULES "")
set_property(GLOBAL PROPERTY VORN_EXPORTED_LIBS "")
set_property(GLOBAL PROPERTY VORN_SUPPORT_LIBS "")

# vorn_target(<name> MODULE|SUPPORT|HEADERS [SOURCES <files...>]
#             [HEADER_BASE <dirs...> HEADERS <files...>] [LINK <targets...>])
#   MODULE: an object library, a deliverable of the system.
#   SUPPORT: a static library, our implementation of a platform component the system is
#     linked against; a shared build folds its objects into libvorn.so as well (see
#     vorn_add_combined_library).
#   HEADERS: header-level code, compiled into every target that includes it.
#   HEADERS lists the headers the target owns, below HEADER_BASE: they are its public file
#   set, which gives users HEADER_BASE as include directory and is installed under include/
#   as it lies below HEADER_BASE. LINK targets are public dependencies.
function(vorn_target name kind)
  cmake_parse_arguments(T "" "" "SOURCES;HEADER_BASE;HEADERS;LINK" ${ARGN})
  if(kind STREQUAL "MODULE")
    add_library(${name} OBJECT ${T_SOURCES})
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY VORN_MODULES ${name})
  elseif(kind STREQUAL "SUPPORT")
    add_library(${name} STATIC ${T_SOURCES})
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY VORN_EXPORTED_LIBS ${name})
    set_property(GLOBAL APPEND PROPERTY VORN_SUPPORT_LIBS ${name})
  elseif(kind STREQUAL "HEADERS")
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
    set_property(GLOBAL APPEND PROPERTY VORN_EXPORTED_LIBS ${name})
  else()
    message(FATAL_ERROR "vorn_target(${name}): kind ${kind} is none of MODULE, SUPPORT, HEADERS")
  endif()
  add_library(vorn::${name} ALIAS ${name})
  if(T_HEADERS)
    target_sources(${name} ${scope}
      FILE_SET HEADERS BASE_DIRS ${T_HEADER_BASE} FILES ${T_HEADERS})
  endif()
  target_include_directories(${name} ${scope} $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} ${scope} ${T_LINK})
  target_compile_features(${name} ${scope} cxx_std_20)
endfunction()

# Dependencies of ours whose headers or inline calls reach a consumer through our headers
# (OpenSSL handles, Asio's TLS context, Boost's exceptions). A shared libvorn passes only
# these on; everything else it links privately.
set(VORN_PUBLIC_DEPENDENCIES OpenSSL::SSL OpenSSL::Crypto Boost::headers Threads::Threads)

# The combined library: the objects of every deliverable. Static by default; with
# BUILD_SHARED_LIBS it is libvorn.so and holds the platform libraries' objects too, so that a
# program loads one copy of each registry and finds the intrinsics whichever part it calls.
function(vorn_add_combined_library)
  get_property(modules GLOBAL PROPERTY VORN_MODULES)
  get_property(support GLOBAL PROPERTY VORN_SUPPORT_LIBS)
  get_property(exported GLOBAL PROPERTY VORN_EXPORTED_LIBS)
  set(objects "")
  foreach(m ${modules})
    list(APPEND objects $<TARGET_OBJECTS:${m}>)
  endforeach()
  if(BUILD_SHARED_LIBS)
    foreach(s ${support})
      list(APPEND objects $<TARGET_OBJECTS:${s}>)
    endforeach()
    add_library(vorn SHARED ${objects})
    # 0.x: every minor version may break the interface, so the minor is part of the name.
    set_target_properties(vorn PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  else()
    add_library(vorn STATIC ${objects})
  endif()
  add_library(vorn::vorn ALIAS vorn)
  target_compile_features(vorn PUBLIC cxx_std_20)

  set(ours ${modules} ${exported})
  set(includes "")
  set(public_links "")
  set(private_links "")
  foreach(t ${ours})
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      list(APPEND includes ${dirs})
    endif()
    get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(l ${links})
      if(NOT BUILD_SHARED_LIBS)
        # The usage requirements of every module, without linking its objects a second time.
        if(t IN_LIST modules)
          list(APPEND public_links ${l})
        endif()
      elseif(l IN_LIST ours)
        # Already inside libvorn.so.
      elseif(l IN_LIST VORN_PUBLIC_DEPENDENCIES)
        list(APPEND public_links ${l})
      else()
        list(APPEND private_links ${l})
      endif()
    endforeach()
  endforeach()
  foreach(list includes public_links private_links)
    if(${list})
      list(REMOVE_DUPLICATES ${list})
    endif()
  endforeach()
  target_include_directories(vorn PUBLIC ${includes})
  target_link_libraries(vorn PUBLIC ${public_links} PRIVATE ${private_links})

  # Everything an installation holds, so that `make install` builds no more than that.
  add_custom_target(vorn_package)
  add_dependencies(vorn_package vorn ${modules} ${support})
endfunction()

# The pkg-config file. A static installation lists every archive and system library that
# linking needs, so that `pkg-config --libs vorn` alone links; a shared one names only
# libvorn and keeps the rest private.
function(vorn_write_pkg_config)
  get_property(support GLOBAL PROPERTY VORN_SUPPORT_LIBS)
  set(pc_libs "-L\${libdir} -lvorn")
  if(BUILD_SHARED_LIBS)
    set(pc_requires "libssl libcrypto")
    set(pc_requires_private "libsecp256k1")
    set(pc_libs "${pc_libs} -pthread")
    set(pc_libs_private "-lm")
  else()
    # Archives in link order: each before the ones it calls.
    set(remaining ${support})
    while(remaining)
      list(LENGTH remaining before)
      foreach(s ${remaining})
        set(called_by_remaining FALSE)
        foreach(t ${remaining})
          get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
          if(links AND s IN_LIST links)
            set(called_by_remaining TRUE)
          endif()
        endforeach()
        if(NOT called_by_remaining)
          string(APPEND pc_libs " -l${s}")
          list(REMOVE_ITEM remaining ${s})
          break()
        endif()
      endforeach()
      list(LENGTH remaining after)
      if(after EQUAL before)  # calls in a circle: any order, each once
        foreach(s ${remaining})
          string(APPEND pc_libs " -l${s}")
        endforeach()
        break()
      endif()
    endwhile()
    set(pc_requires "libssl libcrypto libsecp256k1")
    set(pc_requires_private "")
    string(APPEND pc_libs " -lm -pthread")
    set(pc_libs_private "")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
    set(pc_libdir "${CMAKE_INSTALL_LIBDIR}")
  else()
    # Relative to the file itself, so that `cmake --install --prefix` anywhere works.
    file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(pc_prefix "\${pcfiledir}/${up}")
    set(pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
  else()
    set(pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in ${PROJECT_BINARY_DIR}/vorn.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

function(vorn_install_package)
  get_property(modules GLOBAL PROPERTY VORN_MODULES)
  get_property(exported GLOBAL PROPERTY VORN_EXPORTED_LIBS)
  install(TARGETS vorn ${modules} ${exported} EXPORT vornTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/vorn-objects
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
  vorn_write_pkg_config()
endfunction()
