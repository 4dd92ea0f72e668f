# Installation: the three programs with their man pages, and the framework under them as a
# package of its own (VantRPC): static libraries, headers under include/vantrpc/ in the layout the
# sources use ("layer/file.h"), a CMake package with the target VantRPC::framework (the client
# side) and VantRPC::server (the service host on top of it), a pkg-config file for each, and the
# command service's sources under share/vantrpc/model/. cmake/packaging.cmake turns the same rules into Debian packages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANTRPC_INCLUDE_FOLDER vantrpc)
set(VANTRPC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VantRPC)
# Bottom-up: each library after those it needs; the pkg-config line, which wants the opposite
# order, reverses it.
set(VANTRPC_LIBRARIES
    rpc_runtime rpc_core rpc_compression rpc_crypto_formats rpc_crypto_hashes rpc_crypto_ciphers
    rpc_crypto_envelope rpc_serialization rpc_messages rpc_http rpc_transport rpc_dovranex_intf rpc_client)
# Source folders whose headers belong to the framework; tools/ is the programs' own.
set(VANTRPC_HEADER_LAYERS runtime core serialization compression messages crypto transport client)
# The service host is a target of its own (VantRPC::server): a client needs no HTTP server
# library. Of server/ only its headers are the framework's; the rest is dovranex-server's.
set(VANTRPC_SERVER_HEADERS service_host.h service_http_server.h command_service.h)
# The command service's interface, proxy and server side, as the model of a service of one's own.
set(VANTRPC_MODEL_FILES src/client/dovranex_intf.h src/client/dovranex_intf.cpp
    src/server/command_service.h src/server/command_service.cpp)

# --- programs -------------------------------------------------------------------------------------
foreach(program DovranexCommand dovranex-server dovranex-crypt)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

# Man pages are kept as roff in man/ and installed compressed, as Debian keeps them.
if(UNIX)
  set(man_pages)
  foreach(page DovranexCommand.1 dovranex-server.1 dovranex-crypt.1)
    set(source ${PROJECT_SOURCE_DIR}/man/${page})
    set(packed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND gzip -9 -n -c ${source} > ${packed}
      DEPENDS ${source}
      COMMENT "Compressing man page ${page}")
    list(APPEND man_pages ${packed})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

# --- the framework --------------------------------------------------------------------------------
set(missing_libraries)
foreach(library ${VANTRPC_LIBRARIES})
  if(NOT TARGET ${library})
    list(APPEND missing_libraries ${library})
  endif()
endforeach()

if(missing_libraries)
  message(STATUS "VantRPC is not installed by this build: ${missing_libraries} not built")
else()
  set(exported_libraries ${VANTRPC_LIBRARIES})
  if(TARGET rpc_server)
    list(APPEND exported_libraries rpc_server)
  endif()
  foreach(library ${exported_libraries})
    # The layers name the source tree as their include folder; an installed target must name the
    # installed one instead, so the source path is kept for the build tree only.
    get_target_property(include_dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
    if(include_dirs)
      set(build_dirs)
      foreach(dir ${include_dirs})
        if(dir MATCHES "^\\$<")
          list(APPEND build_dirs "${dir}")
        else()
          list(APPEND build_dirs "$<BUILD_INTERFACE:${dir}>")
        endif()
      endforeach()
      set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${build_dirs}")
    endif()
    # Installed archives carry the framework's name, so that lib/ holds no bare "librpc_*", and
    # the imported targets the layer's (VantRPC::transport).
    string(REGEX REPLACE "^rpc_" "" layer ${library})
    set_target_properties(${library} PROPERTIES OUTPUT_NAME vantrpc_${layer} EXPORT_NAME ${layer})
  endforeach()

  # The one target a user links: every layer, and through them zlib (libcurl is loaded when needed).
  add_library(vantrpc_framework INTERFACE)
  set_target_properties(vantrpc_framework PROPERTIES EXPORT_NAME framework)
  target_link_libraries(vantrpc_framework INTERFACE ${VANTRPC_LIBRARIES})
  target_compile_features(vantrpc_framework INTERFACE cxx_std_20)
  add_library(VantRPC::framework ALIAS vantrpc_framework)

  if(TARGET rpc_server)
    target_link_libraries(rpc_server PUBLIC vantrpc_framework)
    add_library(VantRPC::server ALIAS rpc_server)
  endif()

  install(TARGETS ${exported_libraries} vantrpc_framework EXPORT VantRPCTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VANTRPC_INCLUDE_FOLDER})
  foreach(layer ${VANTRPC_HEADER_LAYERS})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${layer}/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VANTRPC_INCLUDE_FOLDER}/${layer}
      COMPONENT development
      FILES_MATCHING PATTERN "*.h")
  endforeach()

  if(TARGET rpc_server)
    list(TRANSFORM VANTRPC_SERVER_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/src/server/)
    install(FILES ${VANTRPC_SERVER_HEADERS}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VANTRPC_INCLUDE_FOLDER}/server COMPONENT development)
  endif()
  list(TRANSFORM VANTRPC_MODEL_FILES PREPEND ${PROJECT_SOURCE_DIR}/)
  install(FILES ${VANTRPC_MODEL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrpc/model COMPONENT development)

  install(EXPORT VantRPCTargets NAMESPACE VantRPC:: DESTINATION ${VANTRPC_CMAKE_DIR} COMPONENT development)

  # What the layers link besides each other; static archives pass it on to the user's link.
  # libcurl is loaded at run time by name, not linked; Windows links only its own DLLs.
  set(VANTRPC_DEPENDENCIES Threads ZLIB)
  set(VANTRPC_PKG_REQUIRES "zlib")
  set(VANTRPC_FIND_DEPENDENCIES "")
  foreach(dependency ${VANTRPC_DEPENDENCIES})
    string(APPEND VANTRPC_FIND_DEPENDENCIES "find_dependency(${dependency})\n")
  endforeach()
  # The service host links the HTTP server library, which Debian describes through pkg-config.
  if(TARGET rpc_server)
    string(APPEND VANTRPC_FIND_DEPENDENCIES "find_dependency(PkgConfig)\n"
      "pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)\n")
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VantRPCConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VantRPCConfig.cmake
    INSTALL_DESTINATION ${VANTRPC_CMAKE_DIR})
  # Before 1.0 a minor release may change the interface.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantRPCConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/VantRPCConfig.cmake ${PROJECT_BINARY_DIR}/VantRPCConfigVersion.cmake
    DESTINATION ${VANTRPC_CMAKE_DIR} COMPONENT development)

  # pkg-config: the prefix is found from the file's own place, so that the same file serves a
  # package installed under /usr and a tree unpacked anywhere.
  set(VANTRPC_PKG_LIBS "")
  set(reversed ${VANTRPC_LIBRARIES})
  list(REVERSE reversed)
  foreach(library ${reversed})
    string(REGEX REPLACE "^rpc_" "vantrpc_" output_name ${library})
    string(APPEND VANTRPC_PKG_LIBS " -l${output_name}")
  endforeach()
  file(RELATIVE_PATH VANTRPC_PKG_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" VANTRPC_PKG_UP "${VANTRPC_PKG_UP}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vantrpc.pc.in ${PROJECT_BINARY_DIR}/vantrpc.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vantrpc.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
  if(TARGET rpc_server)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/vantrpc-server.pc.in ${PROJECT_BINARY_DIR}/vantrpc-server.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/vantrpc-server.pc
      DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)

if(DOVRANEX_TESTS AND UNIX)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
