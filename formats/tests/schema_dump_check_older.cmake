# schema-dump's reports of the 2018 and 2016 modules:
# cmake -DDUMP=... -DMODULE=... -DVERSION=2018|2016 -P this
include(${CMAKE_CURRENT_LIST_DIR}/dump_helpers.cmake)

# Runs a report that must succeed.
function(report name out_var)
  dump(${name} out rc err ${MODULE})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} report failed (${rc}): ${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Expected counts and lines per version.
if(VERSION STREQUAL 2018)
  set(ids 4024)
  set(commons 1298)
  set(reps 3886)
  set(storages 93)
  set(descriptions 2819)
  set(lines
    "{\"call\":\"addClass\",\"id\":373,\"class\":\"ArrOfTVPVolatileElementIds\",\"type\":265}"
    "{\"call\":\"addClass\",\"id\":4035,\"class\":\"testclass\",\"type\":9}\n{\"call\":\"addRepresentation\",\"id\":1611,\"runtime\":\"VrBmClassForBlob<VrGePoint2d>\",\"flag\":true}")
  set(first_storage "{\"key\":58,\"class\":\"AUnitsUnusedPropertiesStorage\"}")
elseif(VERSION STREQUAL 2016)
  set(ids 3792)
  set(commons 1197)
  set(reps 3658)
  set(storages 144)
  set(descriptions 2739)
  set(lines
    "{\"call\":\"addClass\",\"id\":369,\"class\":\"ArrOfTVPVolatileElementIds\",\"type\":265}"
    "{\"call\":\"addRepresentation\",\"id\":3660,\"runtime\":\"VrBmObject\",\"flag\":false}"
    "{\"call\":\"addClass\",\"id\":3803,\"class\":\"testclass\",\"type\":9}\n{\"call\":\"addRepresentation\",\"id\":1528,\"runtime\":\"VrBmClassForBlob<VrGePoint2d>\",\"flag\":true}")
  set(first_storage "{\"key\":58,\"class\":\"AUnitsUnusedPropertiesStorage\"}")
else()
  message(FATAL_ERROR "unknown VERSION ${VERSION}")
endif()

report(registry out)
expect_count("${out}" "\n{\"call\":\"addClass\"" ${ids} "addClass calls")
expect_count("${out}" "\n{\"call\":\"addClass\",\"id\":[0-9]+,\"class\":\"common " ${commons} "common rows")
expect_count("${out}" "\n{\"call\":\"addRepresentation\"" ${reps} "addRepresentation calls")
foreach(line IN LISTS lines)
  expect_line("${out}" "${line}")
endforeach()

report(storages out)
expect_count("${out}" "\n{\"key\":" ${storages} "storage entries")
string(FIND "${out}" "\n${first_storage}\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the first storage entry is not ${first_storage}")
endif()

report(classes out)
expect_count("${out}" "\n{\"name\":" ${descriptions} "class descriptions")
