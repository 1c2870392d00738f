# Builds a delay-load import library from an import library, so that the DLL
# is loaded only when first used. The setup program links a DLL outside the
# system's protected set this way: after start-up has limited the search to
# the system folder. Loaded at process start, it would be looked for beside
# the program first, where a planted copy could stand in for it.
#
# IMPORT_PREFIX: what the import symbols start with, "__imp__" for 32-bit
# names (the default), "__imp_" for 64-bit ones, which have no leading
# underscore.
if(NOT EXISTS "${IMPORT_LIB}")
  message(FATAL_ERROR "no import library ${IMPORT_LIB}")
endif()
if(NOT IMPORT_PREFIX)
  set(IMPORT_PREFIX "__imp__")
endif()
execute_process(COMMAND "${NM}" -g "${IMPORT_LIB}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "${IMPORT_PREFIX}[A-Za-z0-9_@]+" imports "${symbols}")
list(REMOVE_DUPLICATES imports)
list(SORT imports)
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(symbol IN LISTS imports)
  string(REGEX REPLACE "^${IMPORT_PREFIX}" "" name "${symbol}")
  string(APPEND def "    ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.def" "${def}")
execute_process(COMMAND "${DLLTOOL}" -k --def "${OUTPUT}.def" --dllname "${DLL}" --output-delaylib "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
