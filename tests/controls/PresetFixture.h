#pragma once
// A plug-in with a working preset and factory presets kept as XML state, member mirrors of its
// parameters and a "save as default" command; a window double whose menus, file chooser and
// message boxes answer as a test scripts them; a temporary user preset folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/IPopupMenu.h"
#include "tests/controls/ControlsFixture.h"

constexpr int kPresetParams = 4;
constexpr int kSaveDefaultCommand = 62;

class PresetPlug : public HostCallRecordingPlug
{
public:
  // Parameters P0 .. P3 (-100 .. 100, default 0, all restored by partial loads); the working
  // preset "Init", then nFactory presets "Factory k" with P0 = k and P1 = -k.
  explicit PresetPlug(int nFactory) : HostCallRecordingPlug(kPresetParams)
  {
    mXMLState = true;
    SetPresetVendorInfo("Maker", "Meter", "1.2.3");
    for (int i = 0; i < kPresetParams; ++i) {
      IParam* param = FreshParam(i);
      param->InitDouble(("P" + std::to_string(i)).c_str(), 0.0, -100.0, 100.0, 0.01, "");
      param->SetIsPartialState(true);
    }
    MakePresetFromNamedParams("Init", 0);
    for (int k = 1; k <= nFactory; ++k)
      AppendPresetFromNamedParams(("Factory " + std::to_string(k)).c_str(), 2, 0, double(k), 1, double(-k));
    FillPresetFromDefaults(&factoryDefault, "Factory Default");
    for (int i = 0; i < kPresetParams; ++i) mirrors[i] = GetParam(i)->Value();
  }
  ~PresetPlug() override = default;

  void OnParamChange(int paramIdx) override
  {
    HostCallRecordingPlug::OnParamChange(paramIdx);
    if (paramIdx >= 0 && paramIdx < kPresetParams) mirrors[paramIdx] = GetParam(paramIdx)->Value();
    if (paramIdx == kSaveDefaultCommand) {
      WDL_String folder(defaultFolder.c_str());
      WDL_String name(GetPresetName(GetCurrentPresetIdx()));
      SavePresetXMLFile("Maker", "Meter", "1.2.3", &folder, "default", ".qvp", &name, false, false, nullptr);
    }
  }
  void InformHostOfProgramChange() override { events.push_back("program"); }

  void SetValues(std::vector<double> values)
  {
    for (int i = 0; i < kPresetParams; ++i) {
      GetParam(i)->Set(values[size_t(i)]);
      OnParamChange(i);
    }
  }
  std::vector<double> Values() const
  {
    std::vector<double> values;
    for (int i = 0; i < kPresetParams; ++i) values.push_back(GetParam(i)->Value());
    return values;
  }
  std::vector<double> Mirrors() const { return std::vector<double>(mirrors, mirrors + kPresetParams); }

  IPreset factoryDefault;
  double mirrors[kPresetParams] = {};
  std::string defaultFolder;  // where the "save as default" command writes
};

// The window double: menus are answered by a path of positions (main menu, then submenu), the
// file chooser by a scripted path; message boxes and web addresses are recorded.
class PresetGraphics : public ControlsGraphics
{
public:
  using ControlsGraphics::ControlsGraphics;

  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override
  {
    ++menusShown;
    menuRect = *rect;
    shownMenu.clear();
    Describe(menu, "");
    IPopupMenu* current = menu;
    for (size_t step = 0; step < menuPath.size(); ++step) {
      IPopupMenuItem* item = current->GetItem(menuPath[step]);
      if (!item) return nullptr;
      if (item->GetSubmenu() && step + 1 < menuPath.size()) {
        current = item->GetSubmenu();
        continue;
      }
      current->SetChosenItemIdx(menuPath[step]);
      return current;
    }
    return nullptr;
  }
  void PromptForFile(WDL_String* file, int action, WDL_String* dir, const char* extensions) override
  {
    prompts.push_back(std::to_string(action) + " " + (dir ? dir->Get() : "") + " " + extensions);
    file->Set(fileAnswer.c_str());
  }
  int ShowMessageBox(const char* text, const char* caption, int type) override
  {
    messages.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
    return 1;
  }
  bool OpenURL(const char* url) override
  {
    urls.push_back(url);
    return true;
  }

  // Item texts in order: "---" for a separator, " [x]" after a checked item, " (title)" after a
  // title; a submenu's items follow it as "Submenu/Item".
  void Describe(const IPopupMenu* menu, const std::string& prefix)
  {
    for (int i = 0; i < menu->GetNItems(); ++i) {
      const IPopupMenuItem* item = menu->GetItem(i);
      if (item->GetIsSeparator()) {
        shownMenu.push_back(prefix + "---");
        continue;
      }
      std::string line = prefix + item->GetText();
      if (item->GetChecked()) line += " [x]";
      if (item->GetIsTitle()) line += " (title)";
      shownMenu.push_back(item->GetSubmenu() ? line + " >" : line);
      if (item->GetSubmenu()) Describe(item->GetSubmenu(), prefix + item->GetText() + "/");
    }
  }

  std::vector<int> menuPath;  // empty: the menu is dismissed
  std::vector<std::string> shownMenu;
  int menusShown = 0;
  std::string fileAnswer;
  std::vector<std::string> prompts;
  std::vector<std::string> messages;
  std::vector<std::string> urls;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempFolder
{
  TempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "brelvo-presets-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  void Write(const std::string& name, const std::string& text = "") const { std::ofstream(path + name) << text; }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(path + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path + name); }

  std::string path;  // ends with a slash
};

struct PresetFixture
{
  explicit PresetFixture(int nFactory = 19, int w = 440, int h = 40)
  {
    PinTestFonts();
    plug = new PresetPlug(nFactory);
    plug->defaultFolder = folder.path;
    graphics = new PresetGraphics(plug, w, h);
    plug->AttachGraphics(graphics);
  }
  ~PresetFixture() { delete plug; }
  PresetFixture(const PresetFixture&) = delete;
  PresetFixture& operator=(const PresetFixture&) = delete;

  template <class Control>
  Control* Attach(Control* control)
  {
    graphics->AttachControl(control);
    return control;
  }

  TempFolder folder;
  PresetPlug* plug;
  PresetGraphics* graphics;
};
