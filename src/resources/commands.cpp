/*
 * Holds the program's command table and the layouts built from it: the main menu, the keyboard
 * shortcuts and the tool bar, each given as a list of command ids. Each row of kCommands pairs an
 * id with its menu text, two further texts, a tool bar picture position and an enable rule. The
 * accessors hand out spans over these static arrays, which live for the whole program. FindCommand
 * turns an id from any of these lists back into its row.
 */
#include "resources/commands.h"

#include <array>

namespace {

using R = EnableRule;

// Rows with no menu text appear only in kAccelerators. A picture number of -1 means no tool bar
// picture, and 0 to 9 are positions in the button strips, in the order artgen's ButtonDrawings
// draws them.
const CommandInfo kCommands[] = {
    {cmd::kPageSetup, "印刷設定(&S)", nullptr, nullptr, -1, R::pageShown},
    {cmd::kPrint, "印刷(&P)", "印刷", "印刷", 2, R::pageShown},
    {cmd::kExit, "終了(&X)", "プログラムを終了；ファイルの保存を確認", "終了", -1, R::always},
    {cmd::kCopy, "コピー(&C)", "選択されたファイルをクリップボードにコピー", "コピー", 1,
     R::pageShown},
    {cmd::kSelectAll, "すべて選択(&Q)", "すべて選択", "すべて選択", 0, R::pageShown},
    {cmd::kToolBar, "ツールバー(&T)", "ツールバーの表示と非表示", "ツールバー", -1, R::always},
    {cmd::kStatusBar, "状態バー(&S)", "状態バーの表示と非表示", "状態バー", -1, R::noBar},
    {cmd::kFullDisplay, "全表示(&p)", "全表示", "全表示", -1, R::always},
    {cmd::kPreviousPage, "上の頁へ(&P)", "上の頁へ", "上の頁", 4, R::previousPage},
    {cmd::kNextPage, "次の頁へ(&N)", "次の頁へ", "次の頁", 5, R::nextPage},
    {cmd::kGoToPage, "頁へ移動(&G)…", "表示中の巻の頁へ移動", "頁へ移動", -1, R::volumeShown},
    {cmd::kPreviousVolume, "上の巻へ", "上の巻へ", "上の巻へ", 3, R::previousVolume},
    {cmd::kNextVolume, "次の巻へ", "次の巻へ", "次の巻へ", 6, R::nextVolume},
    {cmd::kPreviousHit, "上の検索結果", "上の検索結果", "上の検索結果", 7, R::previousHit},
    {cmd::kNextHit, "次の検索結果", "次の検索結果", "次の検索結果", 8, R::nextHit},
    {cmd::kAbout, "バージョン(&A)...", "このソフトについてのバージョン、ヘルプ", "情報", 9,
     R::always},
    {cmd::kHelp, "ヘルプ", nullptr, nullptr, -1, R::always},
    {cmd::kCut, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kPaste, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kUndo, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kNew, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kOpen, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kSave, nullptr, nullptr, nullptr, -1, R::noHandler},
    {cmd::kStandardPrint, nullptr, nullptr, nullptr, -1, R::pageShown},
    {cmd::kOpenCollection, "開く(&O)...", "データ集のフォルダを開く", "開く", -1, R::always},
    {cmd::kSavePdf, "PDF に保存...", "表示中の頁を PDF ファイルに保存", "PDF に保存", -1,
     R::pageShown},
    {cmd::kSaveResults, "検索結果を保存…", "最後の検索の結果をすべて CSV または TSV で保存",
     "検索結果を保存", -1, R::searchResults},
    {cmd::kZoomIn, "文字を大きく(&L)", "閲読画面の文字を大きく", "文字を大きく", -1, R::always},
    {cmd::kZoomOut, "文字を小さく(&M)", "閲読画面の文字を小さく", "文字を小さく", -1, R::always},
    {cmd::kZoomReset, "文字の大きさを戻す(&R)", "閲読画面の文字を元の大きさに", "元の大きさ", -1,
     R::always},
    {cmd::kNextPane, nullptr, nullptr, nullptr, -1, R::always},
    {cmd::kPreviousPane, nullptr, nullptr, nullptr, -1, R::always},
};

// In the menu and tool bar lists, 0 marks a break between groups rather than a command.
constexpr int kFileMenu[] = {cmd::kOpenCollection, 0, cmd::kPageSetup, cmd::kPrint,
                             cmd::kSavePdf,        0, cmd::kExit};
constexpr int kEditMenu[] = {cmd::kCopy, cmd::kSelectAll};
constexpr int kViewMenu[] = {cmd::kToolBar, cmd::kStatusBar, cmd::kFullDisplay, 0,
                             cmd::kZoomIn,  cmd::kZoomOut,   cmd::kZoomReset};
constexpr int kListMenu[] = {
    cmd::kPreviousPage, cmd::kNextPage, cmd::kGoToPage, 0, cmd::kPreviousVolume, cmd::kNextVolume,
    0,                  cmd::kPreviousHit,  cmd::kNextHit,  0, cmd::kSaveResults};
constexpr int kHelpMenu[] = {cmd::kAbout, cmd::kHelp};

// Each entry pairs a menu title with one of the id lists above.
const MenuInfo kMenus[] = {
    {"ファイル(&F)", kFileMenu}, {"編集(&E)", kEditMenu},   {"表示(&V)", kViewMenu},
    {"一覧", kListMenu},         {"ヘルプ(&H)", kHelpMenu},
};

// Several keys may lead to one command, such as Ctrl+C and Ctrl+Ins for copy, and three different
// keys lead to zoom in.
const AcceleratorInfo kAccelerators[] = {
    {"Ctrl+C", cmd::kCopy},        {"Ctrl+Ins", cmd::kCopy},
    {"Shift+Del", cmd::kCut},      {"Ctrl+X", cmd::kCut},
    {"Ctrl+V", cmd::kPaste},       {"Shift+Ins", cmd::kPaste},
    {"Alt+Backspace", cmd::kUndo}, {"Ctrl+Z", cmd::kUndo},
    {"Ctrl+N", cmd::kNew},         {"Ctrl+O", cmd::kOpen},
    {"Ctrl+S", cmd::kSave},        {"Ctrl+P", cmd::kStandardPrint},
    {"F6", cmd::kNextPane},        {"Shift+F6", cmd::kPreviousPane},
    {"Alt+F3", cmd::kPreviousHit}, {"F3", cmd::kNextHit},
    {"Ctrl++", cmd::kZoomIn},      {"Ctrl+Shift++", cmd::kZoomIn},
    {"Ctrl+=", cmd::kZoomIn},      {"Ctrl+-", cmd::kZoomOut},
    {"Ctrl+0", cmd::kZoomReset},   {"Ctrl+G", cmd::kGoToPage},
    {"F1", cmd::kHelp},
};

// The last two ids mark places for the page slider and page box rather than commands; they have no
// row in kCommands, so FindCommand returns null for them.
constexpr int kToolBar[] = {cmd::kSelectAll,
                            cmd::kCopy,
                            0,
                            cmd::kPrint,
                            0,
                            cmd::kPreviousVolume,
                            cmd::kPreviousPage,
                            cmd::kNextPage,
                            cmd::kNextVolume,
                            0,
                            cmd::kPreviousHit,
                            cmd::kNextHit,
                            0,
                            cmd::kAbout,
                            0,
                            cmd::kPageSliderSlot,
                            cmd::kPageBoxSlot};

}  // namespace

// The span points into a static array, so it stays valid for the life of the program.
std::span<const CommandInfo> Commands() { return kCommands; }

// Searches the 32 rows in order and returns the first row with a matching id, or null when no row
// has it, as for the tool bar slots.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& c : kCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::span<const MenuInfo> MainMenu() { return kMenus; }
std::span<const AcceleratorInfo> Accelerators() { return kAccelerators; }
std::span<const int> ToolBarButtons() { return kToolBar; }
