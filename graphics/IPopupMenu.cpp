/*
 * Builds and queries a popup menu's item list. The menu owns its items. Every AddItem variant
 * makes or takes an item and passes it to the pointer overload, which places it in the list. The
 * destructor frees the items. The submenus they point to are left to whoever built them.
 */
#include "graphics/IPopupMenu.h"

#include <cstdio>

IPopupMenu::~IPopupMenu()
{
  mMenuItems.Empty(true);
}

IPopupMenuItem* IPopupMenu::GetItem(int idx) const
{
  return mMenuItems.Get(idx);
}

const char* IPopupMenu::GetItemText(int idx) const
{
  const IPopupMenuItem* item = mMenuItems.Get(idx);
  return item ? item->GetText() : "";
}

IPopupMenuItem* IPopupMenu::AddItem(IPopupMenuItem* item, int index)
{
  if (!item) return nullptr;
  // -1 and any index past the end append; other negative indices insert first.
  const int count = mMenuItems.GetSize();
  int position = count;
  // The index is clamped to the list. With 3 items, index 5 gives 3 (append), -4 gives 0, and 1
  // gives 1.
  if (index != -1) position = index < 0 ? 0 : (index < count ? index : count);
  if (!mMenuItems.Insert(position, item)) {
    // If the list refuses the item, it is freed here, so a caller must not use an item it passed
    // in after a null return.
    delete item;
    return nullptr;
  }
  return item;
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, int flags)
{
  return AddItem(new IPopupMenuItem(text, flags), index);
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu)
{
  return AddItem(new IPopupMenuItem(text, submenu), -1);
}

IPopupMenuItem* IPopupMenu::AddSeparator(int index)
{
  return AddItem(new IPopupMenuItem("", IPopupMenuItem::kItemSeparator), index);
}

bool IPopupMenu::SetItemChecked(int index, bool state)
{
  IPopupMenuItem* item = mMenuItems.Get(index);
  if (!item) return false;
  item->SetChecked(state);
  return true;
}

void IPopupMenu::CheckItemAlone(int index)
{
  // An index outside the list unchecks every item.
  for (int i = 0; i < mMenuItems.GetSize(); ++i) mMenuItems.Get(i)->SetChecked(i == index);
}

std::string IPopupMenu::GetDisplayText(int idx) const
{
  const IPopupMenuItem* item = mMenuItems.Get(idx);
  if (!item) return std::string();
  char prefix[16] = "";
  switch (mPrefix) {
  // The index is 0-based but numbering starts at 1. With two digits, idx 4 reads "05: ". The width
  // is only a minimum, so with one digit idx 11 still reads "12: ".
  case kPrefixOneDigit: std::snprintf(prefix, sizeof(prefix), "%1d: ", idx + 1); break;
  case kPrefixTwoDigits: std::snprintf(prefix, sizeof(prefix), "%02d: ", idx + 1); break;
  case kPrefixThreeDigits: std::snprintf(prefix, sizeof(prefix), "%03d: ", idx + 1); break;
  default: break;
  }
  return std::string(prefix) + item->GetText();
}
