// The command table of the reader: one number binds a menu item of menu 128,
// its accelerators (table 128), its tool bar button (tool bar 128), its prompt
// and tool tip (string table) and its enable rule. Window-free; the main frame
// builds its menu, accelerators and tool bar from it.
#pragma once

#include <span>

namespace cmd {
inline constexpr int kFullDisplay = 32774;
inline constexpr int kPageSetup = 32776;
inline constexpr int kPrint = 32777;
inline constexpr int kSelectAll = 32778;
inline constexpr int kPreviousPage = 32780;
inline constexpr int kNextPage = 32781;
inline constexpr int kPageSliderSlot = 32787;
inline constexpr int kPageBoxSlot = 32788;
inline constexpr int kNextVolume = 32790;
inline constexpr int kPreviousVolume = 32791;
inline constexpr int kHelp = 32798;
inline constexpr int kPreviousHit = 32805;
inline constexpr int kNextHit = 32806;
inline constexpr int kNew = 57600;
inline constexpr int kOpen = 57601;
inline constexpr int kSave = 57603;
inline constexpr int kStandardPrint = 57607;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kUndo = 57643;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kNextPane = 57680;
inline constexpr int kPreviousPane = 57681;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
// Commands of our own, beyond the original table.
inline constexpr int kOpenCollection = 32840;
inline constexpr int kZoomIn = 32841;
inline constexpr int kZoomOut = 32842;
inline constexpr int kZoomReset = 32843;
inline constexpr int kSavePdf = 32844;
inline constexpr int kSaveResults = 32845;
inline constexpr int kGoToPage = 32846;
}  // namespace cmd

// When a command may run.
enum class EnableRule {
  always,
  noHandler,  // nothing handles it: always disabled, its keys pass on
  noBar,      // the status bar item: the frame has no status bar
  previousPage,
  nextPage,
  previousVolume,
  nextVolume,
  previousHit,
  nextHit,
  pageShown,      // the reading view's location is not "about:blank"
  searchResults,  // the last search listed results
  volumeShown,    // a volume is shown (currentRecord != 0)
};

struct CommandInfo {
  int id = 0;
  const char* menuText = nullptr;  // null: no menu item
  const char* prompt = nullptr;    // string table text before "\n"; null: no string
  const char* toolTip = nullptr;   // string table text after "\n"
  int toolBarImage = -1;           // picture in the tool bar strips, -1: no button
  EnableRule rule = EnableRule::always;
};

struct MenuInfo {
  const char* title;
  std::span<const int> items;  // command ids; 0 is a separator
};

struct AcceleratorInfo {
  const char* keys;  // key sequence in portable text form, e.g. "Ctrl+C"
  int id;
};

std::span<const CommandInfo> Commands();
// The entry of a command, or null.
const CommandInfo* FindCommand(int id);
std::span<const MenuInfo> MainMenu();
std::span<const AcceleratorInfo> Accelerators();
// Tool bar 128 from left to right; 0 is a separator. The last two ids are
// the places of the page slider and the page box.
std::span<const int> ToolBarButtons();

inline constexpr int kToolBarImageCount = 10;
inline constexpr int kToolBarImageSize = 40;
