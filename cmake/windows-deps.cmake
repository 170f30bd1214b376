# Dependencies of the Windows cross build (cmake/mingw-w64.cmake), where
# Debian ships no Windows builds of our libraries:
# - GoogleTest is built from Debian's sources (/usr/src/googletest, package
#   googletest) with the cross-compiler;
# - CLI11, nlohmann-json and xxHash (used header-only) are header files: their Debian headers are used
#   through a folder that holds only them, never the whole of /usr/include
#   (whose C library headers are Linux's);
# - bzip2 has no mingw build in Debian: the builder reads only uncompressed
#   Unihan files there.
set(MORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT EXISTS ${MORVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${MORVANE_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${MORVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
# find_package(<name>) looks in CMAKE_FIND_PACKAGE_REDIRECTS_DIR first: each
# config file there makes the library's usual target on the headers alone.
function(morvane_header_package package target folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} not found (headers of ${package})")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
  string(TOLOWER ${package} lower)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config.cmake "\
if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endif()
")
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config-version.cmake
       "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
endfunction()
morvane_header_package(CLI11 CLI11::CLI11 CLI)
morvane_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
# xxHash (the build stamp's checksums) is compiled in from its one header.
if(NOT EXISTS /usr/include/xxhash.h)
  message(FATAL_ERROR "/usr/include/xxhash.h not found (headers of libxxhash-dev)")
endif()
file(MAKE_DIRECTORY ${host_headers}/xxhash)
file(CREATE_LINK /usr/include/xxhash.h ${host_headers}/xxhash/xxhash.h SYMBOLIC)
set(MORVANE_XXHASH_INCLUDE_DIR ${host_headers}/xxhash)

# Every program runs with UTF-8 as its ANSI code page (Windows 10 1903 and
# later, and wine): main() gets its arguments, keywords and paths, as UTF-8.
# The manifest is compiled once here and linked into every executable.
set(utf8_manifest_object ${CMAKE_BINARY_DIR}/utf8-manifest.o)
execute_process(
  COMMAND ${CMAKE_RC_COMPILER} -O coff -I ${CMAKE_CURRENT_LIST_DIR}/windows
          ${CMAKE_CURRENT_LIST_DIR}/windows/utf8.rc ${utf8_manifest_object}
  RESULT_VARIABLE manifest_result)
if(NOT manifest_result EQUAL 0)
  message(FATAL_ERROR "could not compile cmake/windows/utf8.rc with ${CMAKE_RC_COMPILER}")
endif()
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${utf8_manifest_object}")
