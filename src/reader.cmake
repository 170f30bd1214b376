# The reader program: Qt 6 Widgets + Qt WebEngine on top of the engine and the
# window-free catalog logic.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets WebEngineWidgets PrintSupport Test)

# Window-free reader logic (copy limit, page and volume stepping, tool bar
# picture algorithms, the command table): plain C++, tested with GoogleTest.
add_library(morvane_reader_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/views/navigation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/currenthit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/history.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/bookmarks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/copylimit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/buttonimages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/commands.cpp)
target_include_directories(morvane_reader_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(morvane_reader_core PUBLIC morvane_catalog)

# The reader state: the index, the catalog, the range, the page and the hits
# shown, with signals for what changed. Qt Core only, no widget: its
# navigation is tested with GoogleTest.
add_library(morvane_reader_state STATIC ${CMAKE_CURRENT_SOURCE_DIR}/views/readerstate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/readersettings.cpp)
set_target_properties(morvane_reader_state PROPERTIES AUTOMOC ON)
target_include_directories(morvane_reader_state PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(morvane_reader_state PUBLIC morvane_reader_core morvane_search_core
  morvane_catalog morvane_engine Qt6::Core)

# Everything of the reader except main(), so that the GUI tests link it.
set(MORVANE_READER_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/app/book.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/mainfrm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/mainfrmreading.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/messagebox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/splash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/quitonsignal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/aboutdlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/htmlctrl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/bookview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/leftform.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/leftformsearch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/views/resultrows.cpp
  ${MORVANE_SEARCH_CONTROL_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/views/pagefiles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/st_splitterwnd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/xtoolbar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/scrolltoolbar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/xsliderctrl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls/xedit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/artwork.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/reader.qrc)
add_library(morvane_reader_lib STATIC ${MORVANE_READER_SOURCES})
set_target_properties(morvane_reader_lib PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(morvane_reader_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(morvane_reader_lib PUBLIC morvane_reader_state morvane_reader_core morvane_search_core morvane_catalog morvane_engine
  Qt6::Widgets Qt6::WebEngineWidgets Qt6::PrintSupport)

add_executable(morvane ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(morvane PRIVATE morvane_reader_lib)

# Files the program looks for in its own folder: the start-up animation.
add_custom_command(TARGET morvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_CURRENT_SOURCE_DIR}/resources/art/main.gif $<TARGET_FILE_DIR:morvane>/main.gif)

# The artwork generator: draws every picture of the program into
# src/resources/art (run by hand after changing a drawing:
#   build/bin/morvane-artgen src/resources/art).
add_executable(morvane-artgen ${CMAKE_CURRENT_SOURCE_DIR}/resources/artgen/artgen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/artgen/gifwriter.cpp)
target_link_libraries(morvane-artgen PRIVATE Qt6::Gui)
