# nimbo_area(NAME DEPS lib...): one static library per area folder, made of every
# source below it except tests/, plus one GoogleTest program from tests/*.cpp.
# Test sources spend most of their time in GoogleTest and the core's common
# headers, so each test program compiles them once, as a precompiled header.
# ccache caches a build with one only when it may overlook the header's macros
# and times, and needs -fpch-preprocess to hash what the header stands for.
function(nimbo_test_precompiled_header target)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <cstring> <memory> <string> <vector>
    "\"core/base/memory/core_alloc.h\"" "\"core/base/status/raise.h\""
    "\"core/base/strings/uni_string.h\"" "\"core/base/testing/alloc_failure_sweep.h\"")
  if(CCACHE_PROGRAM)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  endif()
endfunction()

function(nimbo_area name)
  cmake_parse_arguments(AREA "" "TEST_TIMEOUT" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  # A sub-folder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir ${nested} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  set(lib nimbo_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${AREA_DEPS})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${AREA_DEPS})
  endif()

  if(NIMBO_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${lib}_tests ${test_sources})
      target_link_libraries(${lib}_tests PRIVATE ${lib} ${AREA_TEST_DEPS} GTest::gmock GTest::gtest_main)
      target_compile_definitions(${lib}_tests PRIVATE
        NIMBO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NIMBO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      nimbo_test_precompiled_header(${lib}_tests)
      set(timeout)
      if(AREA_TEST_TIMEOUT)
        set(timeout TIMEOUT ${AREA_TEST_TIMEOUT})
      endif()
      gtest_discover_tests(${lib}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ${timeout}
                   ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
  endif()
endfunction()
