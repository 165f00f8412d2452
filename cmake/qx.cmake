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
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_TIMEOUT 60
    ${_props})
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

# qx_area_library(NAME SOURCES a.cpp b.cpp ... LIBS dep...)
# One static library per area folder. Areas of the platform call each other both
# ways (the OS layer logs, logging takes OS mutexes), which static libraries allow.
function(qx_area_library name)
  cmake_parse_arguments(QA "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QA_SOURCES)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "// no sources yet\n")
    endif()
    set(QA_SOURCES ${_empty})
  endif()
  add_library(${name} STATIC ${QA_SOURCES})
  target_link_libraries(${name} PUBLIC ${QA_LIBS} Threads::Threads)
  # The platform's libraries form one long cycle; two passes over it leave
  # symbols that a late library pulls in from an early one unresolved.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()
