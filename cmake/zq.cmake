# Helpers shared by every folder.
#
#   zq_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
#       a static library; its folder's parent is the include root, so code
#       includes "platform/dbf.hpp", "shell/zqini.hpp" and so on.
#   zq_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
#       a GoogleTest program whose cases CTest discovers when it runs.
#       One label a program (discovered tests take no lists). Programs
#       labelled "qt" (the Qt backend's tests) are also built by
#       the target zq_qt_tests, which the sanitizer build of CI runs.
#
# ZQ_SANITIZE=address (or address,undefined) builds everything with those
# sanitizers.
set(ZQ_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), e.g. address")
if(ZQ_SANITIZE)
  add_compile_options(-fsanitize=${ZQ_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZQ_SANITIZE})
endif()
add_custom_target(zq_qt_tests)

set(ZQ_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

option(ZQ_LIB_PCH "The libraries share one precompiled standard-library header (GCC)" OFF)

function(zq_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZQ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
  # Every source parses the same standard headers; CI parses them once.
  # (GCC falls back to the headers themselves where the flags differ.)
  if(ZQ_LIB_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(NOT TARGET zq_lib_pch)
      file(WRITE ${PROJECT_BINARY_DIR}/zq_lib_pch.cpp "")
      add_library(zq_lib_pch OBJECT ${PROJECT_BINARY_DIR}/zq_lib_pch.cpp)
      target_include_directories(zq_lib_pch PRIVATE ${PROJECT_SOURCE_DIR})
      target_compile_options(zq_lib_pch PRIVATE ${ZQ_WARNINGS})
      target_precompile_headers(zq_lib_pch PRIVATE
        <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
        <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
        <string_view> <unordered_map> <utility> <vector>)
    endif()
    target_precompile_headers(${name} REUSE_FROM zq_lib_pch)
  endif()
endfunction()

option(ZQ_TESTS_UNOPTIMISED "Build the test programs' own sources with -O0" OFF)

function(zq_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZQ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  # CI builds the test programs' own sources unoptimised: they mostly set up
  # and compare, the code they drive is in the (optimised) libraries, and
  # they compile in half the time.
  if(ZQ_TESTS_UNOPTIMISED)
    target_compile_options(${name} PRIVATE -O0)
    # ... and share one precompiled GoogleTest and standard-library header.
    if(NOT TARGET zq_test_pch)
      file(WRITE ${PROJECT_BINARY_DIR}/zq_test_pch.cpp "")
      add_library(zq_test_pch OBJECT ${PROJECT_BINARY_DIR}/zq_test_pch.cpp)
      target_include_directories(zq_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
      target_compile_options(zq_test_pch PRIVATE ${ZQ_WARNINGS} -O0 -fPIE)
      target_link_libraries(zq_test_pch PRIVATE GTest::gtest)
      target_compile_definitions(zq_test_pch PRIVATE
        ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
      target_precompile_headers(zq_test_pch PRIVATE
        <gtest/gtest.h> <algorithm> <filesystem> <fstream> <functional> <map> <memory> <set>
        <sstream> <string> <string_view> <vector>)
    endif()
    target_precompile_headers(${name} REUSE_FROM zq_test_pch)
  endif()
  target_compile_definitions(${name} PRIVATE
    ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if("qt" IN_LIST A_LABELS)
    add_dependencies(zq_qt_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${A_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
