# Compile settings of the test programs, kept beside the top-level build rather than in the test
# lists: every test file includes the test framework and a few standard headers, which are parsed
# once per program into a precompiled header.
function(qx_test_build_settings)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(NOT target MATCHES "^qx_tests_")
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <functional>
      <string> <vector>)
    # The compiler cache takes a precompiled header only when told to ignore its time stamps.
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
        env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
  endforeach()
endfunction()
qx_test_build_settings()
