# Compile settings of the test programs, kept beside the top-level build rather than in the test
# lists.
#
# Every test file includes the test framework and a few standard headers: they are parsed once per
# program into a precompiled header.
#
# QX_TEST_DEBUG_INFO sets the debug information of the test programs and their support: "full"
# (the build type's), or "lines" (-g1: file and line in backtraces, no variables), which CI uses
# to compile faster. It follows the environment's CI variable when not given.
if(DEFINED ENV{CI})
  set(qx_test_debug_default lines)
else()
  set(qx_test_debug_default full)
endif()
set(QX_TEST_DEBUG_INFO ${qx_test_debug_default} CACHE STRING "Debug information of the test programs: full or lines")
set_property(CACHE QX_TEST_DEBUG_INFO PROPERTY STRINGS full lines)

function(qx_test_build_settings)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "EXECUTABLE|STATIC_LIBRARY")
      continue()
    endif()
    if(QX_TEST_DEBUG_INFO STREQUAL "lines")
      target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
    endif()
    if(target MATCHES "^qx_tests_")
      target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <functional>
        <string> <vector>)
      # The compiler cache takes a precompiled header only when told to ignore its time stamps.
      if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
        set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
          env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
      endif()
    endif()
  endforeach()
endfunction()
qx_test_build_settings()
