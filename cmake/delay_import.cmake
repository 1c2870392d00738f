# Builds a delay-load import library from the toolchain's import library, so
# that a DLL outside the system's protected set is loaded only when first
# used: after start-up has limited the search to the system folder. Loaded at
# process start, it would be looked for beside the program first, where a
# planted copy could stand in for it.
if(NOT EXISTS "${IMPORT_LIB}")
  message(FATAL_ERROR "no import library ${IMPORT_LIB}")
endif()
execute_process(COMMAND "${NM}" -g "${IMPORT_LIB}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "__imp__[A-Za-z0-9_@]+" imports "${symbols}")
list(REMOVE_DUPLICATES imports)
list(SORT imports)
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(symbol IN LISTS imports)
  string(REGEX REPLACE "^__imp__" "" name "${symbol}")
  string(APPEND def "    ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.def" "${def}")
execute_process(COMMAND "${DLLTOOL}" -k --def "${OUTPUT}.def" --dllname "${DLL}" --output-delaylib "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
