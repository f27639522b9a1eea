#pragma once
// The preset strip: a name box showing the current preset's name, shortened in the middle, with a
// previous and a next arrow that step through the factory presets. A click on the name opens the
// preset menu: load a preset file, reset to the factory default, save a preset file, save the
// current state as the default preset, pick a factory preset or a user preset file.
//
// Position 0 of the plug-in's preset list is the working preset the parameters show; positions
// from 1 on are the factory presets.

#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "platform/wdl/WDL_String.h"

class ISVGImage;
class IPopupMenu;
struct IPreset;

// Copies the state of preset src into preset dst and, when copyName is set and src has a name,
// its name. Positions that name no preset change nothing.
void CopyPreset(IPlugBase* plug, int src, int dst, bool copyName);

class IExtPresetMenu_SVG1_New : public IControl
{
public:
  // Most items the "User" submenu lists, less one.
  static constexpr int kMaxUserPresetIndex = 20;
  // Longest preset name taken for the name box and the tooltip, in characters.
  static constexpr int kShownNameLength = 255;
  static constexpr int kTooltipLength = 79;

  // Positions of the main menu's items.
  enum EMenuItem {
    kItemLoad = 0,
    kItemReset = 1,
    kItemSave = 3,
    kItemSaveDefault = 4,
  };

  IExtPresetMenu_SVG1_New(IPlugBase* plug, ISVGImage* boxImage, ISVGImage* prevImage, ISVGImage* nextImage,
                          int saveDefaultAction, IRECTResize layout, IRECTResize nameArea, IRECTResize prevArea,
                          IRECTResize nextArea, const char* presetFolder, const char* extension, int nameBudget,
                          IPreset* factoryDefault, int blendMethod);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
  // The three pictures' areas, shadows included.
  IRECT GetDrawRECT() override;

  // One of the three areas in pixels, resolved like the control's own layout.
  IRECT GetAreaRECT(IRECTResize area) const;

  // Builds the menu, shows it and carries out the choice. False when the host destroyed the
  // plug-in, and this control with it, while the menu or one of its boxes was open.
  bool ShowPresetMenu();

  // The menu's operations, each on its own. Load and save work on mFilePath and tell the user in a
  // message box when the file could not be read or written.
  void LoadPresetFile();
  void ResetToDefault();
  void SavePresetFile();
  void SaveAsDefault();
  // Makes factory preset position the working preset and applies it (arrows, "Factory" menu).
  void ApplyFactoryPreset(int position);
  // The arrows: step to the previous or next factory preset; nothing when there is none to step to.
  void StepPrevious();
  void StepNext();

  ISVGImage* mBoxImage;   // not owned
  ISVGImage* mPrevImage;  // not owned
  ISVGImage* mNextImage;  // not owned
  IRECTResize mNameArea;
  IRECTResize mPrevArea;
  IRECTResize mNextArea;
  bool mPrevPressed = false;
  bool mNextPressed = false;
  int mSaveDefaultAction;  // command sent by "Save as Default"; negative for none
  WDL_String mPresetFolder;
  WDL_String mFilePath;
  WDL_String mExtension;     // without the dot
  WDL_String mDotExtension;  // with it
  WDL_String mShownName;
  int mNameBudget;
  IPreset* mFactoryDefault;  // not owned
  int mPresetIdx = -1;       // factory preset last reached by the arrows or the menu; -1 after any other

private:
  // Applies the preset at position to the parameters, keeping the working preset's name, and tells
  // the host of the program and of every parameter value.
  void ApplyPreset(int position);
  // Runs the main menu's item. alive: the editor's flag, which its caller holds; false once the
  // plug-in went, with this control, while a file box was open: nothing of it is touched then.
  void RunMainMenuChoice(int item, const bool& alive);
  // Asks for a preset file to open (action 0) or save (1) into mFilePath, starting in the preset
  // folder; mFilePath is empty when the user cancels.
  void PromptForPresetFile(int action);
  void ShowError(const char* what, const char* path);
  // Sets every parameter back to values, lets the plug-in react to each and tells the host each.
  void RestoreValues(const std::vector<double>& values);

  // The file names behind the items of the "User" submenu last shown.
  std::vector<std::string> mUserFiles;
};
