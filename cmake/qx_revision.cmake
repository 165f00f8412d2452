# QX_SOURCE_REVISION: the first ten hexadecimal digits of the checked-out commit,
# or ten zeros outside a git work tree. Version texts sent to peers carry it.
if(NOT DEFINED QX_SOURCE_REVISION)
  execute_process(COMMAND git rev-parse --short=10 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE QX_SOURCE_REVISION
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE _qx_rev_rc)
  if(NOT _qx_rev_rc EQUAL 0 OR NOT QX_SOURCE_REVISION MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    set(QX_SOURCE_REVISION "0000000000")
  endif()
endif()
