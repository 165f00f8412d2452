# Helpers shared by every area's CMakeLists.txt.

# qx_add_test(NAME source.cpp [more sources] LIBS lib...)
# One GoogleTest executable; every TEST in it becomes its own CTest test,
# run from a fresh temporary working folder so nothing lands in the tree.
function(qx_add_test name)
  cmake_parse_arguments(QT "" "" "LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${QT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} qx_test_support GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_props)
  if(QT_PROPERTIES)
    set(_props PROPERTIES ${QT_PROPERTIES})
  endif()
  qx_layer_register(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_TIMEOUT 60
    ${_props})
endfunction()

# qx_test_cost(COST n TESTS name...): the named tests of this folder (those
# of a qx_add_test above too) start ahead of the others when ctest runs them in
# parallel without timings of its own from an earlier run, as on a fresh clone:
# the suite's longest tests then run beside the rest, not alone at its end.
function(qx_test_cost)
  cmake_parse_arguments(QC "" "COST" "TESTS" ${ARGN})
  get_property(_count DIRECTORY PROPERTY QX_TEST_COST_FILES)
  if(NOT _count)
    set(_count 0)
  endif()
  math(EXPR _count "${_count} + 1")
  set_property(DIRECTORY PROPERTY QX_TEST_COST_FILES ${_count})
  # read by ctest after the discovered tests' own files, so it sees their tests
  set(_text "")
  foreach(_test ${QC_TESTS})
    string(APPEND _text "set_tests_properties([=[${_test}]=] PROPERTIES COST ${QC_COST})\n")
  endforeach()
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/qx_test_cost_${_count}.cmake)
  file(WRITE ${_file} "${_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

# qx_add_bench(NAME source.cpp LIBS lib...): built into build/bench, run by ./sim bench.
function(qx_add_bench name)
  cmake_parse_arguments(QB "" "" "LIBS" ${ARGN})
  add_executable(${name} ${QB_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${QB_LIBS} Threads::Threads)
  if(TARGET benchmark::benchmark)
    target_link_libraries(${name} PRIVATE benchmark::benchmark)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qx_add_subfolders(): add every direct subfolder that has a CMakeLists.txt, so a
# new area only needs its own folder and file.
macro(qx_add_subfolders)
  file(GLOB _qx_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qx_children)
  foreach(_qx_child ${_qx_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qx_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qx_child}/CMakeLists.txt)
      add_subdirectory(${_qx_child})
    endif()
  endforeach()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/qx_layers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/qx_includes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/qx_sanitize.cmake)

# The platform's one library; its parts (QX_PLATFORM_PARTS) add their sources.
add_library(qx_platform STATIC)
target_link_libraries(qx_platform PUBLIC Threads::Threads)
qx_layer_register(qx_platform)

# qx_area_library(NAME SOURCES a.cpp b.cpp ... LIBS dep...)
# One static library of an area folder; a folder whose modules belong to more
# than one layer builds one library per layer. A part of the platform adds its
# sources to qx_platform and its name stands for that library (source file
# properties set in its folder do not reach qx_platform).
function(qx_area_library name)
  cmake_parse_arguments(QA "" "" "SOURCES;LIBS" ${ARGN})
  if(name IN_LIST QX_PLATFORM_PARTS)
    if(QA_SOURCES)
      target_sources(qx_platform PRIVATE ${QA_SOURCES})
    endif()
    foreach(_lib ${QA_LIBS})
      if(NOT _lib IN_LIST QX_PLATFORM_PARTS)
        target_link_libraries(qx_platform PUBLIC ${_lib})
      endif()
    endforeach()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qx_platform)
    qx_layer_register(${name})
    return()
  endif()
  if(NOT QA_SOURCES)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "// no sources yet\n")
    endif()
    set(QA_SOURCES ${_empty})
  endif()
  add_library(${name} STATIC ${QA_SOURCES})
  target_link_libraries(${name} PUBLIC ${QA_LIBS} Threads::Threads)
  qx_layer_register(${name})
endfunction()

# Every target registered above is checked once the whole tree is configured.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_check_layers)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_check_includes)
