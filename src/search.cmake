# Window-free logic of the search panel: keyword checks, running a search in
# the search range, paging the results, the page box and the target buttons.
# No GUI dependency; the reader links it.
add_library(morvane_search_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/views/searchlogic.cpp)
target_include_directories(morvane_search_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(morvane_search_core PUBLIC morvane_catalog morvane_engine)

# The search page's own controls: the result list, the bitmap page buttons
# with tool tips and the keyword field. Qt widgets that draw the reader's
# artwork: reader.cmake builds them into morvane_reader_lib.
set(MORVANE_SEARCH_CONTROL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/sortlistctrl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/tooltipbutton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/tooltipresourcebutton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/keywordfield.cpp)

