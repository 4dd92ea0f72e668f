# Debian packages from the install rules (cpack -G DEB): the programs with their man pages for
# operators, and the framework's headers, libraries and package files for developers.
set(CPACK_PACKAGE_NAME dovranex-command)
set(CPACK_PACKAGE_VENDOR "DovranexCommand developers")
set(CPACK_PACKAGE_CONTACT "DovranexCommand developers <maintainers@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME dovranex-command)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION net)
# The first line of a component's description is its package's summary.
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "Command-line client of the broadcast-automation command service
DovranexCommand hands one text command to a broadcast-automation server over HTTP.
The package also holds dovranex-server, a local emulator of the command service for
tests and demonstrations, and dovranex-crypt, a tool over the framework's hashes,
text formats, ciphers and encryption envelope.")
# The run-time libraries come from what the programs really link (zlib, the C and C++ run-times),
# read by dpkg-shlibdeps; libcurl, which DovranexCommand loads only for https, a proxy or a login,
# is named here, since the scan cannot see a library loaded at run time.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvantrpc-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "VantRPC remote-procedure-call framework (static libraries and headers)
Binary messages, a serializer driven by run-time type descriptions, transport channels
with fail-over and probing, an HTTP channel and an encryption envelope with its cipher,
hash and text-format libraries, and a service host for the server side. Use it from CMake
with find_package(VantRPC) and the targets VantRPC::framework and VantRPC::server, or
through pkg-config (vantrpc, vantrpc-server).")
# Static archives: whoever links them needs the development files of what they link.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libcurl4-openssl-dev, zlib1g-dev, libssl-dev, libcpp-httplib-dev")

include(CPack)
