# Test frameworks: the installed GoogleTest natively; for Windows targets the
# Debian googletest sources, built with the cross compiler.
macro(vr_find_test_frameworks)
  if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
    find_package(benchmark QUIET)
  endif()
  include(GoogleTest)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # One Wine prefix per build folder, made once before the first test.
    set(VR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    add_test(NAME wine-prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/make-wineprefix.sh ${VR_WINEPREFIX})
    set_tests_properties(wine-prefix PROPERTIES FIXTURES_SETUP wine)
  endif()
endmacro()

# A GoogleTest program: every test case its own ctest test natively; under
# Wine the whole program is one test, so that Wine starts once.
function(vr_add_gtest target)
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "WINEPREFIX=${VR_WINEPREFIX};WINEDEBUG=-all")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  endif()
endfunction()

# Environment of a test command that runs a Windows program under Wine.
function(vr_test_environment test)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "WINEPREFIX=${VR_WINEPREFIX};WINEDEBUG=-all")
  endif()
endfunction()

# The Unicode build of a Windows target: the wide-character API, and for a
# program the wide entry point (wmain or wWinMain).
function(vr_win32_unicode target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -municode)
  endif()
endfunction()

# A Windows program in its Unicode build. GUI makes it a windowed program
# (wWinMain, no console); without it the program is a console one (wmain).
#   vr_add_win32_program(name [GUI] sources...)
function(vr_add_win32_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI" "" "")
  if(arg_GUI)
    add_executable(${target} WIN32 ${arg_UNPARSED_ARGUMENTS})
  else()
    add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  endif()
  vr_win32_unicode(${target})
endfunction()

# A Windows file users receive, made as a release is made: its debug
# information moves to FILE.debug beside it, which the file names in a debug
# link for a debugger to find, and the file keeps neither debug sections nor
# symbols. The test programs keep theirs.
function(vr_ship_without_debug_info target)
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
    VERBATIM)
endfunction()
