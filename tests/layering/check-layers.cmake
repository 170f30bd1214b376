# cmake -DSOURCE_DIR=... -DMANIFEST=... -P check-layers.cmake
#
# Ranks, lowest first. A file may include a header of the same or a lower
# rank. The engine's folders rank among themselves (store reads text
# conversions, the index reads the store, the collection opens the index
# and the index takes the collection's file names).
#   0 file/   0 text/   1 store/   2 index/   2 collection/  engine
#   3 files compiled into morvane_logic      window-free reader logic
#   4 files compiled into morvane_state      the reader state (Qt Core)
#   4 support/                               the program's names, message boxes
#   5 resources/                             artwork
#   6 controls/   7 views/   8 app/          widgets, application
#   9 tools/ (window-free: no Qt)
# The manifest lists "rank path" for every source of the logic and the state
# library; every other file takes its folder's rank.

cmake_minimum_required(VERSION 3.25)

set(folder_rank_file 0)
set(folder_rank_text 0)
set(folder_rank_store 1)
set(folder_rank_index 2)
set(folder_rank_collection 2)
set(folder_rank_support 4)
set(folder_rank_resources 5)
set(folder_rank_controls 6)
set(folder_rank_views 7)
set(folder_rank_app 8)

# Known exceptions, each with its reason (none today).
set(allowed "")

file(STRINGS ${MANIFEST} manifest_lines)
foreach(line ${manifest_lines})
  string(REGEX MATCH "^([0-9]+) (.*)\\.cpp$" matched "${line}")
  if(matched)
    set(stem "${CMAKE_MATCH_2}")
    file(RELATIVE_PATH stem "${SOURCE_DIR}" "${stem}")
    string(MAKE_C_IDENTIFIER "${stem}" key)
    set(logic_${key} ${CMAKE_MATCH_1})
  endif()
endforeach()

# rank_of(<out> <path relative to the source folder>)
function(rank_of out path)
  if(path MATCHES "^tools/")
    set(${out} 9 PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${path}")
  string(MAKE_C_IDENTIFIER "${stem}" key)
  if(DEFINED logic_${key})
    set(${out} ${logic_${key}} PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^src/([a-z]+)/" matched "${path}")
  set(folder "${CMAKE_MATCH_1}")
  if(DEFINED folder_rank_${folder})
    set(${out} ${folder_rank_${folder}} PARENT_SCOPE)
  else()
    set(${out} 9 PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
  "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")
set(failures 0)
foreach(file ${files})
  if(file MATCHES "^src/resources/artgen/")
    continue()  # a stand-alone drawing program
  endif()
  rank_of(rank "${file}")
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(include ${includes})
    # The command-line programs and the server are window-free too.
    if(include MATCHES "<Q[A-Za-z]*>" AND (rank LESS_EQUAL 3 OR file MATCHES "^tools/"))
      message(SEND_ERROR "${file}: a window-free file includes Qt: ${include}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    if(NOT include MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    if(EXISTS "${SOURCE_DIR}/${dir}/${target}")
      set(target "${dir}/${target}")
    elseif(EXISTS "${SOURCE_DIR}/src/${target}")
      set(target "src/${target}")
    else()
      continue()
    endif()
    rank_of(target_rank "${target}")
    if(target_rank GREATER rank AND NOT "${file}>${target}" IN_LIST allowed)
      message(SEND_ERROR "${file} (layer ${rank}) includes ${target} (layer ${target_rank})")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) run from a lower layer up")
endif()
