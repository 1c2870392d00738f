# schema-dump's reports of the 2018 module: cmake -DDUMP=... -DMODULE=... -P this
function(dump report out_var)
  execute_process(COMMAND ${EMULATOR} ${DUMP} ${MODULE} ${report}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${report} report failed (${rc}): ${err}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  set(${out_var} "\n${out}" PARENT_SCOPE)
endfunction()

function(expect_count text regex expected what)
  string(REGEX MATCHALL "${regex}" hits "${text}")
  list(LENGTH hits n)
  if(NOT n EQUAL expected)
    message(FATAL_ERROR "${what}: expected ${expected}, found ${n}")
  endif()
endfunction()

dump(registry out)
expect_count("${out}" "\n{\"call\":\"addClass\"" 4024 "addClass calls")
expect_count("${out}" "\n{\"call\":\"addClass\",\"id\":[0-9]+,\"class\":\"common " 1298 "common rows")
expect_count("${out}" "\n{\"call\":\"addRepresentation\"" 3886 "addRepresentation calls")
foreach(line IN ITEMS
    "{\"call\":\"addClass\",\"id\":373,\"class\":\"ArrOfTVPVolatileElementIds\",\"type\":265}"
    "{\"call\":\"addClass\",\"id\":4035,\"class\":\"testclass\",\"type\":9}\n{\"call\":\"addRepresentation\",\"id\":1611,\"runtime\":\"VrBmClassForBlob<VrGePoint2d>\",\"flag\":true}")
  string(FIND "${out}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing line: ${line}")
  endif()
endforeach()

dump(storages out)
expect_count("${out}" "\n{\"key\":" 93 "storage entries")
string(FIND "${out}" "\n{\"key\":58,\"class\":\"AUnitsUnusedPropertiesStorage\"}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the first storage entry is not key 58")
endif()

dump(classes out)
expect_count("${out}" "\n{\"name\":" 2819 "class descriptions")
