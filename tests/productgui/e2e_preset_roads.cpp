// The editor's preset roads end to end: the real module loaded through its entry points, its editor
// open in the harness's window, and each road taken as a user takes it (a click on an arrow or on
// the preset name, a choice in the preset menu, a file in the file chooser). After each road the
// host holds what the plug-in holds: for every parameter, the value the host was last told equals
// the plug-in's own value, as the state it saves gives it.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/CommandSetup.h"
#include "tests/support/GtkEvents.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

// Points of the preset strip in the editor at scale 1: the arrows and the name box.
constexpr int kPreviousArrowX = 191, kNextArrowX = 403, kNameX = 300, kStripY = 15;
constexpr double kRate = 48000.0;

// Normalized values by host parameter ID.
using HostValues = std::map<std::string, double>;
// Values as the plug-in's state writes them, by parameter name.
using PluginValues = std::map<std::string, std::string>;

std::unique_ptr<HostInstance> MakeStereoInstance(const HostModule& module, const std::vector<std::string>& settings)
{
  CommandOptions options;
  options.sets = settings;
  std::ostringstream err;
  int status = 0;
  std::unique_ptr<HostInstance> instance = MakeInstance(options, module, "the test", 2, kRate, &status, err);
  EXPECT_TRUE(instance) << err.str();
  return instance;
}

// The state an instance saves: an XML document after its 4-byte length.
std::string StateDocument(HostInstance* instance)
{
  std::vector<uint8_t> state;
  EXPECT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  return state.size() > 4 ? std::string(state.begin() + 4, state.end()) : std::string();
}

// The plug-in's own values: the "Param" elements of its state.
PluginValues ReadPluginValues(HostInstance* instance)
{
  TiXmlDocument document;
  document.Parse(StateDocument(instance).c_str());
  TiXmlElement* param = TiXmlHandle(&document)
                            .FirstChild("PresetXMLTree")
                            .FirstChild("Preset")
                            .FirstChild("Parameter")
                            .FirstChildElement("Param")
                            .ToElement();
  PluginValues values;
  for (; param; param = param->NextSiblingElement("Param"))
    if (param->Attribute("name") && param->Attribute("val")) values[param->Attribute("name")] = param->Attribute("val");
  return values;
}

// A preset file with the given settings: the state document of an instance that took them has the
// form of a preset file.
void WritePresetFile(const HostModule& module, const std::string& path, const std::vector<std::string>& settings)
{
  std::unique_ptr<HostInstance> instance = MakeStereoInstance(module, settings);
  ASSERT_TRUE(instance);
  std::ofstream(path) << StateDocument(instance.get());
}

class PresetRoads : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // the file chooser keeps its settings in memory
    ASSERT_DISPLAY();
    char pattern[] = "/tmp/brelvo-roads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDataHome = pattern;
    setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
    std::ostringstream err;
    ASSERT_TRUE(LoadModule(&mModule, BRELVO_MODULE_PATH, err)) << err.str();
  }

  void TearDown() override
  {
    if (mInstance) mInstance->SetViewContainer(nullptr);
    mWindow.reset();
    mInstance.reset();
    std::error_code ignored;
    std::filesystem::remove_all(mDataHome, ignored);
  }

  // An instance with its editor open; the host's values are the ones it lists from then on.
  void OpenEditor()
  {
    mInstance = MakeStereoInstance(mModule, {});
    ASSERT_TRUE(mInstance);
    for (const HostParameterInfo& info : mInstance->ListParameters()) mTold[info.mID] = info.mNormalized;
    mInstance->Automation().Clear();
    std::string reason;
    mWindow = ::OpenEditor(mInstance.get(), &reason);
    ASSERT_TRUE(mWindow) << reason;
    Pump(200);
  }

  // What the host was told: the last value the plug-in reported of each parameter through automation.
  void Listen()
  {
    const std::vector<HostAutomation::Event> events = mInstance->Automation().Events();
    ASSERT_EQ(events.size(), mInstance->Automation().Count()) << "more automation than the host records";
    for (const HostAutomation::Event& event : events)
      if (event.mKind == HostAutomation::kSet) mTold[event.mID] = event.mValue;
    mInstance->Automation().Clear();
  }

  // Clicks the preset strip at x, chooses the menu path in the menu that opens and the file in the
  // file chooser that opens, when they are given.
  void Take(int x, const std::vector<int>& menuPath, const std::string& file)
  {
    NestedLoopAnswers answers([this] { EndWhatIsOpen(); });
    bool done = false;
    answers.WhenReady(
        "the road to end", [&] { return done; }, [] {});
    if (!menuPath.empty())
      answers.WhenReady(
          "the preset menu", [] { return ShownPopupMenu() != nullptr; },
          [&] { ChooseFromMenu(ShownPopupMenu(), menuPath); });
    if (!file.empty())
      answers.AnswerDialog("the file chooser", ShownDialog, GTK_RESPONSE_ACCEPT, [&](GtkWidget* chooser) {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
      });
    mTime += 1000;
    Click(InnermostChild(mWindow->Window()), 1, x, kStripY, 0, mTime);
    done = true;
    Pump(100);  // the answers end, and the editor's timer runs
  }

  void EndWhatIsOpen()
  {
    if (GtkWidget* dialog = ShownDialog())
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    else if (GtkWidget* menu = ShownPopupMenu())
      gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    else
      mInstance->SetViewContainer(nullptr);
  }

  // For every parameter of the plug-in, the value the host was told equals the plug-in's own.
  void ExpectHostHoldsPluginValues(const PluginValues& plugin)
  {
    size_t compared = 0;
    for (const HostParameterInfo& info : mInstance->ListParameters()) {
      const auto own = plugin.find(info.mName);
      if (own == plugin.end()) continue;  // the host's bypass
      double normalized = -1.0;
      EXPECT_EQ(mInstance->Parameters()->GetParameterValueFromString(info.mID.c_str(), &normalized, own->second),
                AAX_SUCCESS)
          << info.mName;
      EXPECT_NEAR(mTold[info.mID], normalized, 1e-6) << info.mName << ": the plug-in has " << own->second;
      ++compared;
    }
    EXPECT_EQ(compared, plugin.size());
  }

  std::string mDataHome;
  HostModule mModule;
  std::unique_ptr<HostInstance> mInstance;
  std::unique_ptr<HostEditorWindow> mWindow;
  HostValues mTold;
  uint32_t mTime = 0;
};

}  // namespace

// The arrows, a factory preset and "Reset to Default" from the menu, a file through "Load
// Preset..." and one from the "User" list (the files in the user folder), one after the other.
TEST_F(PresetRoads, AfterEachRoadTheHostHoldsEveryValueOfThePlugin)
{
  const std::string userFolder = mDataHome + "/Brelvo/", elsewhere = mDataHome + "/elsewhere/";
  std::filesystem::create_directories(userFolder);
  std::filesystem::create_directories(elsewhere);
  WritePresetFile(mModule, elsewhere + "Loud.qvp",
                  {"Type=DIAL", "Dial RefLevel=-27.5", "Dial S-Window=4321", "Dial Offset=On", "RMS Window=1234"});
  WritePresetFile(mModule, userFolder + "Soft.qvp",
                  {"Type=RMS", "RMS RefLevel=-9.5", "RMS Meter Mode=AES17", "RMS Weighting Filer Mode=Leq(C)",
                   "EBU Channel Config=5.1"});
  OpenEditor();
  ASSERT_FALSE(HasFatalFailure());

  const struct
  {
    const char* what;
    int x;
    std::vector<int> menuPath;
    std::string file;
  } roads[] = {
      {"the next arrow", kNextArrowX, {}, ""},
      {"the next arrow again", kNextArrowX, {}, ""},
      {"the previous arrow", kPreviousArrowX, {}, ""},
      {"a factory preset from the menu", kNameX, {6, 14}, ""},
      {"Reset to Default", kNameX, {1}, ""},
      {"Load Preset... and a file", kNameX, {0}, elsewhere + "Loud.qvp"},
      {"a file of the User list", kNameX, {8, 0}, ""},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    const PluginValues before = ReadPluginValues(mInstance.get());
    Take(road.x, road.menuPath, road.file);
    Listen();
    const PluginValues after = ReadPluginValues(mInstance.get());
    EXPECT_NE(before, after) << "the road changed nothing";
    ExpectHostHoldsPluginValues(after);
  }
}
