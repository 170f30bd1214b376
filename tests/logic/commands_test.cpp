/*
 * Checks the static command tables against each other: menu items, accelerators and tool bar
 * buttons must all name commands that FindCommand resolves, with matching picture numbers and key
 * bindings.
 */
#include "resources/commands.h"

#include <set>

#include <gtest/gtest.h>

namespace {

TEST(ReaderCommandTable, EveryMenuAcceleratorAndButtonHasACommand) {
  for (const MenuInfo& menu : MainMenu()) {
    for (int id : menu.items) {
      // Zero entries in a menu are skipped, so they need no command.
      if (id != 0) {
        EXPECT_NE(FindCommand(id), nullptr) << id;
      }
    }
  }
  for (const AcceleratorInfo& accelerator : Accelerators()) {
    EXPECT_NE(FindCommand(accelerator.id), nullptr) << accelerator.keys;
  }
  std::set<int> ids;
  // insert gives false for an id already seen, so any duplicate id fails here.
  for (const CommandInfo& command : Commands()) EXPECT_TRUE(ids.insert(command.id).second);
}

TEST(ReaderCommandTable, ToolBarPicturesFollowTheButtonOrder) {
  int picture = 0;
  for (int id : ToolBarButtons()) {
    // Zero and the two slot ids carry no picture, so each other button's toolBarImage must equal
    // its count among the picture buttons.
    if (id == 0 || id == cmd::kPageSliderSlot || id == cmd::kPageBoxSlot) continue;
    const CommandInfo* command = FindCommand(id);
    ASSERT_NE(command, nullptr) << id;
    EXPECT_EQ(command->toolBarImage, picture++) << id;
    EXPECT_NE(command->toolTip, nullptr) << id;
  }
  EXPECT_EQ(picture, kToolBarImageCount);
}

TEST(ReaderCommandTable, SearchHitsHaveTheirKeys) {
  bool f3 = false, altF3 = false;
  for (const AcceleratorInfo& accelerator : Accelerators()) {
    if (std::string(accelerator.keys) == "F3") f3 = accelerator.id == cmd::kNextHit;
    if (std::string(accelerator.keys) == "Alt+F3") altF3 = accelerator.id == cmd::kPreviousHit;
  }
  EXPECT_TRUE(f3);
  EXPECT_TRUE(altF3);
  EXPECT_EQ(FindCommand(cmd::kNextHit)->rule, EnableRule::nextHit);
  EXPECT_EQ(FindCommand(cmd::kCut)->rule, EnableRule::noHandler);
}

}  // namespace
