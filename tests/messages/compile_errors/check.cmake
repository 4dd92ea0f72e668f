# Compiles typed_misuse.cpp once per case: case 0 must compile, every other must fail with its
# message (a failure for another reason, e.g. a wrong include path, does not count).
# -D COMPILER=... -D SOURCE_DIR=<repository>/src
set(here ${CMAKE_CURRENT_LIST_DIR})
set(expected
  "0|"
  "1|this type has no type description"
  "2|this class inherits its class descriptor: declare RPC_CLASS"
  "3|is read into a std::unique_ptr<Name>"
  "4|this type has no type description"
  "5|a pointer parameter points to a structure, array or binary")
set(failures 0)
foreach(entry IN LISTS expected)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} case)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 message)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -DCASE=${case} -I${SOURCE_DIR} ${here}/typed_misuse.cpp
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(message STREQUAL "")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "case ${case} should compile:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(rc EQUAL 0)
    message(SEND_ERROR "case ${case} compiled; expected: ${message}")
    math(EXPR failures "${failures} + 1")
  else()
    string(FIND "${err}" "${message}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "case ${case} failed without \"${message}\":\n${err}")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "case ${case}: refused with \"${message}\"")
    endif()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) wrong")
endif()
