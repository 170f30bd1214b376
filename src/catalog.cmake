# Window-free logic of the reader: the catalog (categories, books, volumes)
# and the result list. No GUI dependency; the reader and the tools link it.
add_library(morvane_catalog STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/views/catalog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/resultlist.cpp)
target_include_directories(morvane_catalog PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(morvane_catalog PUBLIC morvane_engine)
