# GoogleTest for the Windows test programs, built from Debian's googletest sources: there is no
# cross-compiled package of it. Its own CMake file defines GTest::gtest and GTest::gtest_main, as
# find_package(GTest) does on Linux.
set(DOVRANEX_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${DOVRANEX_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${DOVRANEX_GOOGLETEST_SOURCE} (package googletest)")
endif()
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${DOVRANEX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own sources are not held to our warning flags.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
