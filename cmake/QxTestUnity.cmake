# Test programs compile their test files in batches: one translation unit includes several test
# files, each inside a namespace of its own, so that their file-local names cannot meet. Every header
# the batch's files include is included first, at file scope; the include guards then keep it from
# being read again inside a namespace. Parsing the headers and the test framework's templates once a
# batch rather than once a file takes about a quarter of the compile time.
set(QX_TEST_BATCH 8 CACHE STRING "Test files compiled together in one unit (1: each file alone)")

# Reads a test file's include lines; a quoted include found beside the file is made absolute, as
# the batch file that hoists it stands elsewhere.
function(qx_hoisted_includes source out)
  get_filename_component(dir ${source} DIRECTORY)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(result)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(beside ${dir}/${CMAKE_MATCH_1})
      if(EXISTS ${beside})
        set(line "#include \"${beside}\"")
      endif()
    endif()
    list(APPEND result "${line}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Sets out to the sources the program compiles: the batch files, or the test files themselves.
function(qx_test_batches program sources out)
  list(LENGTH sources count)
  if(QX_TEST_BATCH LESS_EQUAL 1 OR count LESS 2)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  # A changed include line changes what a batch must hoist.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  set(batches)
  set(index 0)
  math(EXPR last "${count} - 1")
  foreach(first RANGE 0 ${last} ${QX_TEST_BATCH})
    math(EXPR end "${first} + ${QX_TEST_BATCH} - 1")
    if(end GREATER last)
      set(end ${last})
    endif()
    set(includes)
    set(units)
    foreach(i RANGE ${first} ${end})
      list(GET sources ${i} source)
      qx_hoisted_includes(${source} lines)
      list(APPEND includes ${lines})
      string(APPEND units "namespace qx_test_file_${i} {\n#include \"${source}\"\n}\n")
    endforeach()
    list(REMOVE_DUPLICATES includes)
    list(JOIN includes "\n" text)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${program}_${index}.cpp)
    # Written only when changed, so a new configure does not rebuild every batch.
    file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: test files compiled together.\n${text}\n${units}" @ONLY)
    # An included file counts as a header, where a fixture in an unnamed namespace draws a warning.
    set_source_files_properties(${batch} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    list(APPEND batches ${batch})
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
