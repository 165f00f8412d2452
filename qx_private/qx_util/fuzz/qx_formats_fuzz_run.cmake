# Builds a fuzzer (by default the JSON and CBOR reader fuzzer) with clang in a
# build folder of its own and runs it for a fixed time. A build made with another
# compiler cannot link libFuzzer, so CI reaches the fuzzers through this script.
#
#   cmake -DQX_SOURCE=<tree> -DQX_FUZZ_BUILD=<folder> -DQX_CC=<clang> -DQX_CXX=<clang++>
#         [-DQX_FUZZ_SECONDS=30] [-DQX_FUZZ_TARGET=<target> -DQX_FUZZ_BINARY=<path in the build>]
#         -P qx_formats_fuzz_run.cmake
cmake_minimum_required(VERSION 3.25)

foreach(_var QX_SOURCE QX_FUZZ_BUILD QX_CC QX_CXX)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()
if(NOT DEFINED QX_FUZZ_SECONDS)
  set(QX_FUZZ_SECONDS 30)
endif()
if(NOT DEFINED QX_FUZZ_TARGET)
  set(QX_FUZZ_TARGET qx_formats_fuzz)
  set(QX_FUZZ_BINARY qx_private/qx_util/qx_formats_fuzz)
endif()

if(NOT EXISTS ${QX_FUZZ_BUILD}/build.ninja)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -G Ninja -S ${QX_SOURCE} -B ${QX_FUZZ_BUILD} -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_COMPILER=${QX_CC} -DCMAKE_CXX_COMPILER=${QX_CXX}
    OUTPUT_QUIET
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "configuring the clang build in ${QX_FUZZ_BUILD} failed (${_rc})")
  endif()
endif()

# A few jobs only: the rest of the test suite runs beside this build.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${QX_FUZZ_BUILD} --target ${QX_FUZZ_TARGET} -j 4
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "building ${QX_FUZZ_TARGET} failed (${_rc})")
endif()

# Crash inputs land beside the build, never in the source tree; a single input
# that runs for 10 s counts as a hang.
set(_artifacts ${QX_FUZZ_BUILD}/fuzz-artifacts/${QX_FUZZ_TARGET})
file(MAKE_DIRECTORY ${_artifacts})
execute_process(
  COMMAND ${QX_FUZZ_BUILD}/${QX_FUZZ_BINARY} -max_total_time=${QX_FUZZ_SECONDS} -timeout=10
          -print_final_stats=1 -artifact_prefix=${_artifacts}/
  WORKING_DIRECTORY ${_artifacts}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${QX_FUZZ_TARGET} found a fault (${_rc}); the input is in ${_artifacts}")
endif()
