#pragma once
// Platform-independent model of a popup menu; the platform layer shows it and stores the choice.

#include <string>

#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"

class IPopupMenu;

class IPopupMenuItem
{
public:
  enum Flags { kNoFlags = 0, kItemDisabled = 1, kItemTitle = 2, kItemChecked = 4, kItemSeparator = 8 };

  IPopupMenuItem(const char* text, int flags = kNoFlags) : mFlags(flags) { mText.Set(text ? text : ""); }
  IPopupMenuItem(const char* text, IPopupMenu* submenu) : mSubmenu(submenu) { mText.Set(text ? text : ""); }

  const char* GetText() const { return mText.Get(); }
  IPopupMenu* GetSubmenu() const { return mSubmenu; }
  int GetFlags() const { return mFlags; }
  bool GetEnabled() const { return !(mFlags & kItemDisabled); }
  bool GetChecked() const { return (mFlags & kItemChecked) != 0; }
  bool GetIsTitle() const { return (mFlags & kItemTitle) != 0; }
  bool GetIsSeparator() const { return (mFlags & kItemSeparator) != 0; }
  void SetChecked(bool state)
  {
    if (state)
      mFlags |= kItemChecked;
    else
      mFlags &= ~kItemChecked;
  }

  WDL_String mText;
  IPopupMenu* mSubmenu = nullptr;  // not owned: its builder frees it
  int mFlags = kNoFlags;
};

class IPopupMenu
{
public:
  enum EPrefix { kPrefixNone = 0, kPrefixOneDigit = 1, kPrefixTwoDigits = 2, kPrefixThreeDigits = 3 };

  IPopupMenu() = default;
  ~IPopupMenu();
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  int GetNItems() const { return mMenuItems.GetSize(); }
  IPopupMenuItem* GetItem(int idx) const;
  const char* GetItemText(int idx) const;

  // Inserting operations: index -1 appends; a negative index inserts first; a larger one appends.
  IPopupMenuItem* AddItem(IPopupMenuItem* item, int index = -1);
  IPopupMenuItem* AddItem(const char* text, int index = -1, int flags = IPopupMenuItem::kNoFlags);
  IPopupMenuItem* AddItem(const char* text, IPopupMenu* submenu);
  IPopupMenuItem* AddSeparator(int index = -1);

  bool SetItemChecked(int index, bool state);
  void CheckItemAlone(int index);

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }

  // The text a native menu shows for the item: numbering prefix, then the item's text.
  std::string GetDisplayText(int idx) const;

  int mPrefix = kPrefixNone;
  int mChosenItemIdx = -1;
  WDL_PtrList<IPopupMenuItem> mMenuItems;  // owned
};
