# Helpers of the schema-dump checks.

# Runs schema-dump (under the emulator, if any) and returns its output with
# a newline in front, so that a line can be found as "\n<line>\n".
function(dump report out_var rc_var err_var)
  execute_process(COMMAND ${EMULATOR} ${DUMP} ${ARGN} ${report}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r" "" out "${out}")
  set(${out_var} "\n${out}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(expect_count text regex expected what)
  string(REGEX MATCHALL "${regex}" hits "${text}")
  list(LENGTH hits n)
  if(NOT n EQUAL expected)
    message(FATAL_ERROR "${what}: expected ${expected}, found ${n}")
  endif()
endfunction()

function(expect_line text line)
  string(FIND "${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing line: ${line}")
  endif()
endfunction()
