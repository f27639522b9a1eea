/*
 * Drives the preset strip. Draw reads the current preset's name under the plug-in's lock. The
 * arrows and the "Factory" submenu copy a factory preset into working position 0 and apply it, and
 * the main menu loads, saves or resets the working preset. ApplyPreset is where the arrows, the
 * factory items, a successful load and a reset end: it restores the preset, keeps the working name
 * and tells the host. mPresetIdx records the factory preset last reached so the arrows can step
 * from it, and every main-menu or user-file choice sets it to -1.
 */
#include "graphics/controls/IExtPresetMenu_SVG1_New.h"

#include <cstring>
#include <memory>

#include "graphics/IGraphics.h"
#include "graphics/IPopupMenu.h"
#include "graphics/controls/ISVGControl.h"
#include "graphics/controls/PresetFolder.h"
#include "graphics/controls/ShortenMiddle.h"
#include "plug/IPlugBase.h"

namespace {

// Snapshots every parameter's value under the lock, so LoadPresetFile can put all of them back
// after a failed load.
std::vector<double> CurrentValues(IPlugBase* plug)
{
  WDL_MutexLock lock(&plug->mMutex);
  std::vector<double> values(size_t(plug->NParams()));
  for (int i = 0; i < plug->NParams(); ++i) values[size_t(i)] = plug->GetParam(i)->Value();
  return values;
}

}  // namespace

void CopyPreset(IPlugBase* plug, int src, int dst, bool copyName)
{
  if (!plug) return;
  WDL_MutexLock lock(&plug->mMutex);
  IPreset* from = plug->mPresets.Get(src);
  IPreset* to = plug->mPresets.Get(dst);
  // The same preset as source and destination is refused, because clearing the destination would
  // first empty the source.
  if (!from || !to || from == to) return;
  to->mChunk.Clear();
  to->mChunk.PutChunk(&from->mChunk);
  if (copyName && from->mName[0]) plug->SetPresetName(dst, from->mName);
}

IExtPresetMenu_SVG1_New::IExtPresetMenu_SVG1_New(IPlugBase* plug, ISVGImage* boxImage, ISVGImage* prevImage,
                                                 ISVGImage* nextImage, int saveDefaultAction, IRECTResize layout,
                                                 IRECTResize nameArea, IRECTResize prevArea, IRECTResize nextArea,
                                                 const char* presetFolder, const char* extension, int nameBudget,
                                                 IPreset* factoryDefault, int blendMethod)
    : IControl(plug, -1, IChannelBlend(blendMethod, 1.0f), layout), mBoxImage(boxImage), mPrevImage(prevImage),
      mNextImage(nextImage), mNameArea(nameArea), mPrevArea(prevArea), mNextArea(nextArea),
      mSaveDefaultAction(saveDefaultAction), mNameBudget(nameBudget), mFactoryDefault(factoryDefault)
{
  // Null strings become empty; mDotExtension is "." plus the extension, so "preset" gives
  // ".preset".
  mPresetFolder.Set(presetFolder ? presetFolder : "");
  mExtension.Set(extension ? extension : "");
  mDotExtension.Set(".");
  mDotExtension.Append(mExtension.Get());
}

IRECT IExtPresetMenu_SVG1_New::GetAreaRECT(IRECTResize area) const
{
  // The area takes the control's current layout variant, so it scales the same way as mRECT.
  area.variant = mLayout.variant;
  return ScaleLayout(area);
}

IRECT IExtPresetMenu_SVG1_New::GetDrawRECT()
{
  return SVGImageDrawRECT(mBoxImage, GetAreaRECT(mNameArea))
      .Union(SVGImageDrawRECT(mPrevImage, GetAreaRECT(mPrevArea)))
      .Union(SVGImageDrawRECT(mNextImage, GetAreaRECT(mNextArea)))
      .Union(mRECT);
}

bool IExtPresetMenu_SVG1_New::Draw(IGraphics* graphics)
{
  // Frame 1 is the pressed look, shown from an arrow's mouse-down until any mouse-up.
  DrawSVGImage(graphics, mPrevImage, mPrevPressed ? 1 : 0, 0.0, GetAreaRECT(mPrevArea), &mBlend);
  DrawSVGImage(graphics, mNextImage, mNextPressed ? 1 : 0, 0.0, GetAreaRECT(mNextArea), &mBlend);

  WDL_String name;
  if (mPlug) {
    // The host may restore a preset, and with it the name, while the editor draws.
    WDL_MutexLock lock(&mPlug->mMutex);
    name.Set(mPlug->GetPresetName(mPlug->GetCurrentPresetIdx()));
  }
  // The name is cut to 255 characters, kept in mShownName and then shortened in the middle to
  // mNameBudget; the tooltip takes at most 79 characters.
  mShownName = Utf8Head(name.Get(), kShownNameLength);
  const WDL_String shown = ShortenMiddle(&mShownName, mNameBudget);
  SetSVGValueText(mBoxImage, shown.Get());
  DrawSVGImage(graphics, mBoxImage, 0, 0.0, GetAreaRECT(mNameArea), &mBlend);

  mTooltip = Utf8Head(name.Get(), kTooltipLength);
  return true;
}

void IExtPresetMenu_SVG1_New::OnMouseDown(int x, int y, IMouseMod*)
{
  IGraphics* graphics = GetGUI();
  if (graphics) graphics->mMouseDown = false;

  if (GetAreaRECT(mNameArea).Contains(x, y)) {
    // A redraw is requested before the menu opens and again after a choice, which may have changed
    // the name. A false result means the control is gone, and nothing of it may be touched.
    mRedrawRequested = true;
    SetDirty(true);
    if (!ShowPresetMenu()) return;
    mRedrawRequested = true;
    SetDirty(true);
  }
  // The name area is not tested exclusively, so a click also reaches an arrow whose area contains
  // it. An arrow already pressed does not step again until mouse-up.
  if (GetAreaRECT(mPrevArea).Contains(x, y) && !mPrevPressed) StepPrevious();
  if (GetAreaRECT(mNextArea).Contains(x, y) && !mNextPressed) StepNext();
}

void IExtPresetMenu_SVG1_New::OnMouseUp(int, int, IMouseMod*)
{
  // Releasing anywhere drops both pressed frames.
  mPrevPressed = mNextPressed = false;
  mRedrawRequested = true;
  SetDirty(true);
}

void IExtPresetMenu_SVG1_New::StepPrevious()
{
  // last is the highest factory position; with no plug-in it is 0, which refuses stepping.
  const int last = mPlug ? mPlug->NPresets() - 1 : 0;
  // Stepping needs a factory preset to step to, and a factory preset reached before.
  if (last < 1 || mPresetIdx <= 0) return;
  // Example with last = 5: from 3 the target is 2. From 7, left over from a longer list, it is 5.
  // From 1 it stays 1 and nothing happens.
  const int target = mPresetIdx > last ? last : (mPresetIdx >= 2 ? mPresetIdx - 1 : 1);
  if (target == mPresetIdx) return;
  mPrevPressed = true;
  SetDirty(true);
  ApplyFactoryPreset(target);
  mPresetIdx = target;
}

void IExtPresetMenu_SVG1_New::StepNext()
{
  const int last = mPlug ? mPlug->NPresets() - 1 : 0;
  if (last < 1) return;  // no factory preset at all
  int target = 1;
  // From -1 (no factory preset reached) the first step lands on 1. Otherwise it moves up one and
  // stops at last: with last = 5, 3 goes to 4, while 5 stays 5 and returns.
  if (mPresetIdx != -1) target = mPresetIdx + 1 < last ? mPresetIdx + 1 : last;
  if (target == mPresetIdx) return;
  mNextPressed = true;
  SetDirty(true);
  ApplyFactoryPreset(target);
  mPresetIdx = target;
}

void IExtPresetMenu_SVG1_New::ApplyFactoryPreset(int position)
{
  // Position 0 is the working preset itself and is refused, as is any position past the list.
  if (!mPlug || position < 1 || position >= mPlug->NPresets()) return;
  // The factory preset's state and name become the working preset's, then position 0 is applied,
  // so the factory preset itself stays unchanged.
  CopyPreset(mPlug, position, 0, true);
  ApplyPreset(0);
}

void IExtPresetMenu_SVG1_New::ApplyPreset(int position)
{
  // The working name is saved before RestorePreset and set back after it. This keeps the name that
  // CopyPreset or a loaded file put there.
  const WDL_String workingName(mPlug->GetPresetName(0));
  mPlug->RestorePreset(position, true);
  mPlug->SetPresetName(0, workingName.Get());
  // The host keeps its own copy of every value: it hears of the program and of each parameter, or a
  // later write of a value it still holds would undo part of the preset.
  mPlug->InformHostOfProgramChange();
  mPlug->DirtyParameters();
}

bool IExtPresetMenu_SVG1_New::ShowPresetMenu()
{
  IGraphics* graphics = GetGUI();
  if (!mPlug || !graphics) return true;
  // Held as a shared pointer, so the flag can still be read after the editor and this control were
  // destroyed during a modal box.
  const std::shared_ptr<const bool> alive = graphics->AliveFlag();

  IPopupMenu main, factory, user;
  main.AddItem("Load Preset...");
  main.AddItem("Reset to Default");
  main.AddSeparator();
  main.AddItem("Save Preset...");
  main.AddItem("Save as Default");

  // Factory item i stands for preset position i + 1, and the position last reached is checked.
  for (int position = 1; position < mPlug->NPresets(); ++position)
    factory.AddItem(mPlug->GetPresetName(position), -1,
                    position == mPresetIdx ? IPopupMenuItem::kItemChecked : IPopupMenuItem::kNoFlags);
  main.AddSeparator();
  main.AddItem("Factory", &factory);

  mUserFiles.clear();
  // mUserFiles is filled in the same order as the "User" items. The submenu appears only when at
  // least one file was found.
  if (ScanUserPresets(&user, mPresetFolder.Get(), mDotExtension.Get(), kMaxUserPresetIndex, &mUserFiles) > 0) {
    main.AddSeparator();
    main.AddItem("User", &user);
  }

  // The returned menu tells which of the three menus the picked item belongs to. A null result
  // acts on nothing and only reports whether the control still lives.
  IPopupMenu* chosen = graphics->CreateIPopupMenu(&main, &mRECT);
  if (!chosen) return *alive;
  const int item = chosen->GetChosenItemIdx();
  if (chosen == &main) {
    RunMainMenuChoice(item, *alive);
    if (!*alive) return false;
    // Any main-menu choice, even one that changes no values, leaves no factory position for the
    // arrows to step from.
    mPresetIdx = -1;
  } else if (chosen == &factory) {
    if (item < 0 || item >= factory.GetNItems()) return true;
    // Example: the third factory item, item 2, applies position 3.
    ApplyFactoryPreset(item + 1);
    mPresetIdx = item + 1;
  } else if (chosen == &user) {
    if (item < 0 || item >= int(mUserFiles.size())) return true;
    mFilePath.Set(mPresetFolder.Get());
    // The submenu's file name is appended to the preset folder to make the path LoadPresetFile
    // reads.
    mFilePath.Append(mUserFiles[size_t(item)].c_str());
    LoadPresetFile();
    if (!*alive) return false;
    mPresetIdx = -1;
  }
  return true;
}

void IExtPresetMenu_SVG1_New::RunMainMenuChoice(int item, const bool& alive)
{
  switch (item) {
  case kItemLoad:
    PromptForPresetFile(0);
    // The file box is modal, so alive is read again after it before anything of this control is
    // used.
    if (alive) LoadPresetFile();
    break;
  case kItemReset: ResetToDefault(); break;
  case kItemSave:
    PromptForPresetFile(1);
    if (alive) SavePresetFile();
    break;
  case kItemSaveDefault: SaveAsDefault(); break;
  default: break;
  }
}

void IExtPresetMenu_SVG1_New::PromptForPresetFile(int action)
{
  // The dialog gets a copy, so it cannot change mPresetFolder. mFilePath is cleared first so that
  // a cancel leaves it empty, which load and save take as nothing to do.
  WDL_String folder(mPresetFolder);
  mFilePath.Set("");
  GetGUI()->PromptForFile(&mFilePath, action, &folder, mExtension.Get());
}

void IExtPresetMenu_SVG1_New::LoadPresetFile()
{
  if (!mPlug || !mFilePath.GetLength()) return;  // a cancelled dialog
  const PresetPath parts = SplitPresetPath(mFilePath.Get());
  WDL_String fileName(parts.name);
  fileName.Append(parts.extension.Get());
  bool loaded = false;
  // Only a path with a folder and this control's extension is read; anything else falls through to
  // the error box.
  if (parts.folder.GetLength() && HasPresetExtension(fileName.Get(), mDotExtension.Get())) {
    // A file that fails part-way must not leave some values applied: keep them to put back.
    const std::vector<double> before = CurrentValues(mPlug);
    const WDL_String nameBefore(mPlug->GetPresetName(0));
    mPlug->RestorePreset(0, true);
    WDL_String presetName;
    loaded = mPlug->LoadPresetXMLFile(mPlug->mPresetVendor.Get(), mPlug->mPresetPluginName.Get(),
                                      mPlug->mPresetVersion.Get(), parts.folder.Get(), parts.name.Get(),
                                      parts.extension.Get(), &presetName, true, false, nullptr);
    if (loaded) {
      // The name read from the file becomes the current preset's, and ApplyPreset keeps it while
      // applying.
      mPlug->ModifyCurrentPreset(presetName.Get());
      ApplyPreset(mPlug->GetCurrentPresetIdx());
    } else {
      // Both the values and the working name go back to what they were before the attempt.
      RestoreValues(before);
      mPlug->SetPresetName(0, nameBefore.Get());
    }
  }
  // Also reached for a wrong extension or a path without a folder, not only for a failed read.
  if (!loaded) ShowError("The preset file could not be loaded:\n", mFilePath.Get());
}

void IExtPresetMenu_SVG1_New::RestoreValues(const std::vector<double>& values)
{
  {
    WDL_MutexLock lock(&mPlug->mMutex);
    // Values are set under the lock, but OnParamChange runs only after the lock is released. A
    // list shorter or longer than the parameters sets only the common part.
    for (int i = 0; i < mPlug->NParams() && i < int(values.size()); ++i) mPlug->GetParam(i)->Set(values[size_t(i)]);
  }
  for (int i = 0; i < mPlug->NParams(); ++i) mPlug->OnParamChange(i);
  mPlug->RedrawParamControls();
  // The host may have set a value meanwhile: it hears every value put back.
  mPlug->DirtyParameters();
}

void IExtPresetMenu_SVG1_New::ResetToDefault()
{
  // Needs a factory default and a working preset at position 0.
  if (!mPlug || !mFactoryDefault || mPlug->NPresets() < 1) return;
  {
    WDL_MutexLock lock(&mPlug->mMutex);
    IPreset* working = mPlug->mPresets.Get(0);
    working->mChunk.Clear();
    // The default's state replaces the working preset's under the lock, and ApplyPreset then
    // applies it outside the lock.
    working->mChunk.PutChunk(&mFactoryDefault->mChunk);
    if (mFactoryDefault->mName[0]) mPlug->SetPresetName(0, mFactoryDefault->mName);
  }
  ApplyPreset(0);
}

void IExtPresetMenu_SVG1_New::SavePresetFile()
{
  if (!mPlug || !mFilePath.GetLength()) return;  // a cancelled dialog
  // The extension is looked for in the file name only; whatever it is, the file gets ours.
  const PresetPath parts = SplitPresetPath(mFilePath.Get());
  bool saved = false;
  // Without a folder or a name nothing is written, and the error box is shown.
  if (parts.folder.GetLength() && parts.name.GetLength()) {
    WDL_String path(parts.folder);  // extended to the full path by the save
    WDL_String presetName(parts.name);
    saved = mPlug->SavePresetXMLFile(mPlug->mPresetVendor.Get(), mPlug->mPresetPluginName.Get(),
                                     mPlug->mPresetVersion.Get(), &path, parts.name.Get(), mDotExtension.Get(),
                                     &presetName, false, false, nullptr);
    // mFilePath takes the path the save worked on, so an error box names that path.
    mFilePath.Set(path.Get());
  }
  if (!saved) ShowError("The preset file could not be saved:\n", mFilePath.Get());
}

void IExtPresetMenu_SVG1_New::SaveAsDefault()
{
  // Sends the command index to the plug-in's OnParamChange; a negative index sends nothing.
  if (mPlug && mSaveDefaultAction >= 0) mPlug->OnParamChange(mSaveDefaultAction);
}

void IExtPresetMenu_SVG1_New::ShowError(const char* what, const char* path)
{
  IGraphics* graphics = GetGUI();
  // Without an editor the error goes unreported.
  if (!graphics) return;
  WDL_String text(what);
  text.Append(path);
  graphics->ShowMessageBox(text.Get(), "Preset", IGraphics::kMessageBoxOK);
}
