# Libraries for a Windows build: cmake/cross-deps.sh cross-builds the Debian
# sources that `./run deps` fetched, once per version, into a cache outside
# the build tree; the functions here make imported targets of the result,
# named as the native packages name theirs.

# Builds (or finds in the cache) the named source packages; sets
# vr_prefix_<package> in the caller to each one's install prefix.
function(vr_cross_build)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache "$ENV{XDG_CACHE_HOME}/vorlane-cross")
  else()
    set(cache "$ENV{HOME}/.cache/vorlane-cross")
  endif()
  set(triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
  list(JOIN ARGN ", " names)
  message(STATUS "${names} for ${triple}: ${cache}/${triple} (built once, log beside)")
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/cross-deps.sh ${cache} ${CMAKE_TOOLCHAIN_FILE} ${triple} ${ARGN}
    OUTPUT_VARIABLE prefixes RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cross-building ${names} failed (see above)")
  endif()
  foreach(name ${ARGN})
    string(REGEX MATCH "${name}=([^\n]*)" _ "${prefixes}")
    set(vr_prefix_${name} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endforeach()
endfunction()

# OpenSSL and protobuf for the message centre. The code generator is the
# native protoc, which must be of the library's version.
function(vr_cross_deps)
  vr_cross_build(openssl protobuf)
  set(openssl ${vr_prefix_openssl})
  set(protobuf ${vr_prefix_protobuf})

  add_library(OpenSSL::Crypto STATIC IMPORTED GLOBAL)
  set_target_properties(OpenSSL::Crypto PROPERTIES
    IMPORTED_LOCATION ${openssl}/lib/libcrypto.a
    INTERFACE_INCLUDE_DIRECTORIES ${openssl}/include
    INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;advapi32;user32;bcrypt")
  add_library(OpenSSL::SSL STATIC IMPORTED GLOBAL)
  set_target_properties(OpenSSL::SSL PROPERTIES
    IMPORTED_LOCATION ${openssl}/lib/libssl.a
    INTERFACE_INCLUDE_DIRECTORIES ${openssl}/include
    INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)
  add_library(protobuf::libprotobuf STATIC IMPORTED GLOBAL)
  set_target_properties(protobuf::libprotobuf PROPERTIES
    IMPORTED_LOCATION ${protobuf}/lib/libprotobuf.a
    INTERFACE_INCLUDE_DIRECTORIES ${protobuf}/include)

  find_program(VR_PROTOC protoc REQUIRED)
  execute_process(COMMAND ${VR_PROTOC} --version OUTPUT_VARIABLE protoc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" protoc_version "${protoc_version}")
  file(STRINGS ${protobuf}/include/google/protobuf/stubs/common.h lib_version REGEX "#define GOOGLE_PROTOBUF_VERSION [0-9]+")
  string(REGEX MATCH "[0-9]+$" lib_version "${lib_version}")
  math(EXPR major "${lib_version} / 1000000")
  math(EXPR minor "${lib_version} / 1000 % 1000")
  math(EXPR patch "${lib_version} % 1000")
  if(NOT protoc_version STREQUAL "${major}.${minor}.${patch}")
    message(FATAL_ERROR "protoc ${protoc_version} does not match the cross-built protobuf ${major}.${minor}.${patch}")
  endif()
  add_executable(protobuf::protoc IMPORTED GLOBAL)
  set_target_properties(protobuf::protoc PROPERTIES IMPORTED_LOCATION ${VR_PROTOC})
endfunction()

# The JSON value and parser of cpprest for the setup program, as the target
# cpprestsdk::cpprest that the library's own CMake package exports.
function(vr_cross_cpprest)
  vr_cross_build(cpprest)
  file(GLOB lib ${vr_prefix_cpprest}/lib/libcpprest*.a)
  add_library(cpprestsdk::cpprest STATIC IMPORTED GLOBAL)
  set_target_properties(cpprestsdk::cpprest PROPERTIES
    IMPORTED_LOCATION ${lib}
    INTERFACE_INCLUDE_DIRECTORIES ${vr_prefix_cpprest}/include
    INTERFACE_COMPILE_DEFINITIONS "CPPREST_EXCLUDE_WEBSOCKETS=1;CPPREST_FORCE_PPLX=1;_NO_ASYNCRTIMP;_NO_PPLXIMP"
    INTERFACE_LINK_LIBRARIES "winhttp;bcrypt;crypt32")
endfunction()

# The header-only libraries of the native packages, seen by the cross
# compiler through a folder of their own (never the whole of /usr/include).
function(vr_cross_header_libraries out)
  set(dir ${CMAKE_BINARY_DIR}/cross-headers)
  file(MAKE_DIRECTORY ${dir})
  foreach(name websocketpp asio asio.hpp rapidjson)
    if(NOT EXISTS /usr/include/${name})
      message(FATAL_ERROR "/usr/include/${name} is missing (run ./run deps)")
    endif()
    file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()
