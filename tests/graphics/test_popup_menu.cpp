/*
 * Tests IPopupMenu's item list: where AddItem puts an item for a given index, separators and null
 * texts, bounds-checked lookups, check marks, numbered display texts and the ownership of
 * submenus. Each test builds its own menu and reads it back through GetNItems, GetItemText,
 * GetItem and the item's flags, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/IPopupMenu.h"

namespace {

// Collects every item's text in index order, so a whole menu compares against one vector.
std::vector<std::string> Texts(const IPopupMenu& menu)
{
  std::vector<std::string> texts;
  for (int i = 0; i < menu.GetNItems(); ++i) texts.push_back(menu.GetItemText(i));
  return texts;
}

}  // namespace

TEST(PopupMenu, InsertionRule)
{
  struct Case
  {
    int index;
    std::vector<std::string> expected;
  };
  // With items a, b, c: -1 and any index at or past the count (3, 7) append; 0 and another
  // negative index (-5) put the item first; 1 inserts before b.
  const Case cases[] = {
      {-1, {"a", "b", "c", "new"}}, {0, {"new", "a", "b", "c"}}, {1, {"a", "new", "b", "c"}},
      {3, {"a", "b", "c", "new"}},  {7, {"a", "b", "c", "new"}}, {-5, {"new", "a", "b", "c"}},
  };
  for (const Case& c : cases) {
    IPopupMenu menu;
    menu.AddItem("a");
    menu.AddItem("b");
    menu.AddItem("c");
    // The flags given here stay on the item, and an item added without a submenu reports nullptr.
    IPopupMenuItem* item = menu.AddItem("new", c.index, IPopupMenuItem::kItemDisabled);
    EXPECT_EQ(c.expected, Texts(menu)) << c.index;
    EXPECT_EQ(IPopupMenuItem::kItemDisabled, item->GetFlags());
    EXPECT_EQ(nullptr, item->GetSubmenu());
  }
}

TEST(PopupMenu, ItemsSeparatorsAndLookups)
{
  IPopupMenu menu;
  EXPECT_EQ(-1, menu.GetChosenItemIdx());
  EXPECT_EQ(0, menu.mPrefix);
  // A null text still adds an item, and its text reads as the empty string.
  menu.AddItem(static_cast<const char*>(nullptr));
  // The separator goes in at index 0, so the null-text item moves to index 1.
  IPopupMenuItem* separator = menu.AddSeparator(0);
  EXPECT_EQ(IPopupMenuItem::kItemSeparator, separator->GetFlags());
  EXPECT_STREQ("", menu.GetItemText(0));
  EXPECT_STREQ("", menu.GetItemText(1));
  // Indexes below zero or at the count give nullptr instead of an item.
  EXPECT_EQ(nullptr, menu.GetItem(-1));
  EXPECT_EQ(nullptr, menu.GetItem(2));
  EXPECT_EQ(separator, menu.GetItem(0));
  menu.SetChosenItemIdx(1);
  EXPECT_EQ(1, menu.GetChosenItemIdx());
}

TEST(PopupMenu, CheckMarks)
{
  IPopupMenu menu;
  for (const char* text : {"a", "b", "c", "d", "e"}) menu.AddItem(text);
  menu.GetItem(2)->mFlags |= IPopupMenuItem::kItemDisabled;

  // Out-of-range indexes return false and change no item; a valid index returns true, whether it
  // sets or clears.
  EXPECT_FALSE(menu.SetItemChecked(5, true));
  EXPECT_FALSE(menu.SetItemChecked(-1, true));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(menu.GetItem(i)->GetChecked());

  EXPECT_TRUE(menu.SetItemChecked(1, true));
  EXPECT_TRUE(menu.SetItemChecked(3, true));
  // Checking item 2 alone clears items 1 and 3 but keeps item 2's disabled flag.
  menu.CheckItemAlone(2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i == 2, menu.GetItem(i)->GetChecked()) << i;
  EXPECT_TRUE(menu.GetItem(2)->mFlags & IPopupMenuItem::kItemDisabled);  // other flags stay

  // An index matching no item leaves every item unchecked.
  menu.CheckItemAlone(-1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(menu.GetItem(i)->GetChecked()) << i;
  EXPECT_TRUE(menu.SetItemChecked(4, true));
  EXPECT_TRUE(menu.SetItemChecked(4, false));
  EXPECT_FALSE(menu.GetItem(4)->GetChecked());
}

TEST(PopupMenu, NumberingPrefixes)
{
  // The prefix is the digit count of the 1-based number: item index 2 shows "3: c" with prefix 1,
  // "03: c" with 2; prefix 0 shows the bare text.
  const char* expected[] = {"c", "3: c", "03: c", "003: c"};
  for (int prefix = 0; prefix <= 3; ++prefix) {
    IPopupMenu menu;
    menu.mPrefix = prefix;
    menu.AddItem("a");
    menu.AddItem("b");
    menu.AddItem("c");
    EXPECT_EQ(expected[prefix], menu.GetDisplayText(2)) << prefix;
  }
}

// Deleting a menu frees its items but not the submenus they point to (the sanitizer build would
// report a double free here otherwise).
TEST(PopupMenu, SubmenusBelongToTheirBuilder)
{
  // The submenu outlives the menu; reading its item after the delete shows the menu left it whole.
  IPopupMenu submenu;
  submenu.AddItem("inner");
  {
    IPopupMenu* menu = new IPopupMenu;
    IPopupMenuItem* item = menu->AddItem("Presets", &submenu);
    EXPECT_EQ(&submenu, item->GetSubmenu());
    EXPECT_EQ(0, item->GetFlags());
    delete menu;
  }
  EXPECT_STREQ("inner", submenu.GetItemText(0));
}
