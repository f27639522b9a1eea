// Construction state, the parameter table as host and GUI see it, the factory presets and the
// default preset file.

#include "engine/levels/RMSMeter.h"
#include "graphics/IGraphics.h"
#include "graphics/controls/IExtPresetMenu_SVG1_New.h"
#include "product/BrelvoIdentity.h"
#include "product/NamedPresetValue.h"
#include "tests/product/BrelvoTestSupport.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

// The preset makers receive an int for enumerated and integer parameters and a double otherwise,
// whatever literal a preset row is written with.
static_assert(std::is_same_v<decltype(Named<kType>(1).value), int>);
// Enumerated and integer parameters alike receive an int: kGUILayout is an integer parameter and
// kType an enumerated one.
static_assert(std::is_same_v<decltype(Named<kGUILayout>(0).value), int>);
// kRMSWindow is a double parameter, so the integer literal 300 still yields a double.
static_assert(std::is_same_v<decltype(Named<kRMSWindow>(300).value), double>);
static_assert(std::is_same_v<decltype(Named<kEBURefLevel>(-23).value), double>);

// The fresh instance needs ScopedDataHome first, so that construction reads and writes its data
// under a home of its own.
TEST(Construction, FreshInstanceState)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // 44 is kNumParams, one record for each row of kParamRows below.
  EXPECT_EQ(plug.NParams(), 44);
  const std::pair<int, double> expected[] = {{kType, kTypeRMS},     {kEBUChannelConfig, 1}, {kDialChannelConfig, 1},
                                             {kRMSRefLevel, -18.0}, {kEBURefLevel, -23.0},  {kDialRefLevel, -24.0},
                                             {kRMSWindow, 600.0},   {kDialSWindow, 3000.0}, {kEnableTruePeak, 1},
                                             {kToggleTooltips, 1},  {kGUIScale, 1.0}};
  // Each pair is compared against the plug-in's mirror of that parameter, not against the IParam
  // itself; the loop below checks that the two agree.
  for (const auto& [index, value] : expected) EXPECT_EQ(plug.ParamMirror(index), value) << kParamSpecs[index].name;
  EXPECT_EQ(plug.RMS().mSampleRate, 44100.0);
  // The meter refresh interval is 50 ms of samples: 44100 × 0.05 = 2205.
  EXPECT_EQ(plug.MeterRefreshSamples(), 2205);
  EXPECT_EQ(plug.RMS().mWindowMs, 600.0);
  EXPECT_STREQ(plug.mCurrentPresetName.Get(), "Init");
  EXPECT_TRUE(plug.mXMLState);
  EXPECT_EQ(plug.GetUniqueID(), 0x51565837);  // "QVX7"
  EXPECT_EQ(plug.GetMfrID(), 0x5156484B);     // "QVHK"
  EXPECT_EQ(plug.GetEffectVersion(), 0x4030D);
  EXPECT_EQ(plug.NInChannels(), 6);

  // Every mirror equals its parameter.
  for (int index :
       {kGUIScale,         kGUILayout,   kType,        kSync,           kWriteAutomationData, kRMSChannelConfig,
        kRMSGain,          kRMSRefLevel, kRMSOffset,   kRMSMeterMode,   kRMSWindow,           kRMSWeighting,
        kEBUChannelConfig, kEBUGain,     kEBURefLevel, kEBUOffset,      kDialChannelConfig,   kDialGain,
        kDialRefLevel,     kDialOffset,  kDialSWindow, kToggleTooltips, kEnableTruePeak})
    EXPECT_EQ(plug.GetParam(index)->Value(), plug.ParamMirror(index)) << index;

  // "V<version> Build: <Mmm dd yyyy> AAX x64" on one line.
  const std::string version = plug.GetVersionText();
  // The version text is exact at both ends, with an 11-character date between them.
  const std::string head = std::string("V") + kBrelvoVersion + " Build: ", tail = " AAX x64";
  // 11 is the length of a build date in the form "Mmm dd yyyy", for example "Mar  7 2024"; the
  // size check must pass before the substr calls below use those offsets.
  ASSERT_EQ(version.size(), head.size() + 11 + tail.size()) << version;
  EXPECT_EQ(version.substr(0, head.size()), head);
  EXPECT_EQ(version.substr(version.size() - tail.size()), tail);
  const std::string date = version.substr(head.size(), 11);
  // date[4] is left unchecked because a day below 10 is padded with a space there. Only the first
  // day digit, the separators and the first and last year digits are tested.
  EXPECT_TRUE(std::isupper(date[0]) && std::islower(date[1]) && date[3] == ' ' && std::isdigit(date[5]) &&
              date[6] == ' ' && std::isdigit(date[7]) && std::isdigit(date[10]))
      << version;
}

TEST(Construction, ParameterTableAsHostAndGUISeeIt)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // Counts the parameters flagged as partial state; 14 rows of kParamRows carry that flag.
  int partial = 0;
  for (int i = 0; i < kNumParams; ++i) {
    const IParam* param = plug.GetParam(i);
    partial += param->GetIsPartialState() ? 1 : 0;
    // The "OUT:" prefix of the host name marks a read-out parameter. At construction each one sits
    // at its minimum and is never part of the partial state.
    if (std::strncmp(param->GetNameForHost(), "OUT:", 4) == 0) {
      EXPECT_EQ(param->Value(), param->GetMin()) << param->GetNameForHost();
      EXPECT_FALSE(param->GetIsPartialState());
    }
  }
  EXPECT_EQ(partial, 14);
  // These are the indices whose rows in kParamRows have partial set to true, from "Type" (2) to
  // "Dial Offset" (32) and "Dial S-Window" (33).
  for (int index : {2, 5, 7, 8, 9, 10, 11, 18, 20, 21, 29, 31, 32, 33})
    EXPECT_TRUE(plug.GetParam(index)->GetIsPartialState()) << index;

  struct TextCase
  {
    int index;
    double value;
    const char* text;
    const char* label;
  };
  // Numeric parameters show one decimal when their step is 0.1 and none when it is 1, so 2500.6 ms
  // shows as "2501". Enumerated values show the text at their index: kType 2 is "DIAL", and
  // kRMSWeighting 6 is the seventh text.
  const TextCase texts[] = {
      {kGUIScale, 1.25, "1.2", ""},
      {kRMSGain, -3.04, "-3.0", "dB"},
      {kRMSWindow, 600.0, "600", "ms"},
      {kDialSWindow, 2500.6, "2501", "ms"},
      {kType, 2, "DIAL", ""},
      {kRMSWeighting, 6, "Leq(A)+3", ""},
      {kRMSMeterMode, 1, "AES17", ""},
      {kEBUChannelConfig, 4, "5.1", ""},
      {kRMSChannelConfig, 3, "4 Ch.", ""},
      {kEnableTruePeak, 0, "Off", ""},
      {kGUILayout, 1, "1", ""},
      {kOutDialPercentage, 75.0, "75.0", "%"},
      {kOutEBUIL, -70.0, "-70.0", "LUFS"},
      {kDialRefLevel, -24.0, "-24.0", "LKFS"},
  };
  for (const TextCase& c : texts) {
    IParam* param = plug.GetParam(c.index);
    // Read-out parameters are set directly here as well, so their display and label formatting is
    // checked apart from the meters.
    param->Set(c.value);
    char text[64];
    param->GetDisplayForHost(text);
    EXPECT_STREQ(text, c.text) << param->GetNameForHost();
    EXPECT_STREQ(param->GetLabelForHost(), c.label) << param->GetNameForHost();
  }
  // With shape 2.5 the normalized value is ((600 − 10) / 9990)^(1 / 2.5) ≈ 0.0591^0.4 ≈ 0.3225.
  EXPECT_NEAR(plug.GetParam(kRMSWindow)->ToNormalized(600.0), 0.322489, 1e-6);
  EXPECT_EQ(plug.GetParam(kDialSWindow)->GetShape(), 4.0);
  EXPECT_EQ(plug.GetParam(kRMSRefLevel)->GetMin(), -120.0);
  EXPECT_EQ(plug.GetParam(kEBURefLevel)->GetMax(), 12.0);
  EXPECT_EQ(plug.GetParam(kOutRMSCrest)->GetMax(), 144.0);
  EXPECT_STREQ(plug.GetParam(kRMSWeighting)->GetNameForHost(), "RMS Weighting Filer Mode");
}

namespace {

// One row of the parameter table as host, GUI and the state document see it. The names are the
// host's automation names and the state's parameter names: one wrong character loses stored values.
struct ParamRow
{
  const char* name;
  IParam::EParamType type;
  double minimum, maximum, step, defaultValue;
  const char* label;
  double shape;
  bool partial;
  const char* texts;  // display texts joined by '|', empty for numeric parameters
};

// These are one-letter aliases so that each table row fits on one line.
constexpr IParam::EParamType kD = IParam::kTypeDouble, kE = IParam::kTypeEnum, kI = IParam::kTypeInt;

// Row i must describe parameter index i, so the rows follow the parameter enumeration exactly; for
// example row 2 is "Type", which the partial list above expects at index 2.
const ParamRow kParamRows[kNumParams] = {
    {"GUI Scale", kD, 0.5, 3.0, 0.1, 1.0, "", 1.0, false, ""},
    {"GUI Layout", kI, 0, 1, 1, 1, "", 1.0, false, ""},
    {"Type", kE, 0, 2, 1, 0, "", 1.0, true, "RMS|EBU|DIAL"},
    {"Sync", kE, 0, 1, 1, 0, "", 1.0, false, "Off|On"},
    {"WriteAutomationData", kE, 0, 1, 1, 0, "", 1.0, false, "Off|On"},
    {"RMS Channel Config", kE, 0, 4, 1, 0, "", 1.0, true, "Stereo|Left|Right|4 Ch.|6 Ch."},
    {"RMS Gain", kD, -60, 60, 0.1, 0.0, "dB", 1.0, false, ""},
    {"RMS RefLevel", kD, -120, 120, 0.1, -18.0, "dBFS", 1.0, true, ""},
    {"RMS Offset", kE, 0, 1, 1, 0, "", 1.0, true, "Off|On"},
    {"RMS Meter Mode", kE, 0, 2, 1, 0, "", 1.0, true, "SUM|AES17|AVG"},
    {"RMS Window", kD, 10, 10000, 1, 600.0, "ms", 2.5, true, ""},
    {"RMS Weighting Filer Mode", kE, 0, 6, 1, 0, "", 1.0, true, "---|BS1770|Leq(A)|Leq(B)|Leq(C)|Leq(M)|Leq(A)+3"},
    {"OUT:RMS IL", kD, -144, 24, 0.1, -144.0, "dBFS", 1.0, false, ""},
    {"OUT:RMS ML", kD, -144, 24, 0.1, -144.0, "dBFS", 1.0, false, ""},
    {"OUT:RMS ML Max", kD, -144, 24, 0.1, -144.0, "dBFS", 1.0, false, ""},
    {"OUT:RMS Peak Max", kD, -144, 24, 0.1, -144.0, "dBFS", 1.0, false, ""},
    {"OUT:RMS TP Max", kD, -144, 24, 0.1, -144.0, "dBTP", 1.0, false, ""},
    {"OUT:RMS Crest", kD, 0, 144, 0.1, 0.0, "dB", 1.0, false, ""},
    {"EBU Channel Config", kE, 0, 4, 1, 1, "", 1.0, true, "1.0|2.0|4.0|4.1|5.1"},
    {"EBU Gain", kD, -60, 60, 0.1, 0.0, "LU", 1.0, false, ""},
    {"EBU RefLevel", kD, -60, 12, 0.1, -23.0, "LUFS", 1.0, true, ""},
    {"EBU Offset", kE, 0, 1, 1, 0, "", 1.0, true, "Off|On"},
    {"OUT:EBU IL", kD, -70, 24, 0.1, -70.0, "LUFS", 1.0, false, ""},
    {"OUT:EBU ML", kD, -144, 24, 0.1, -144.0, "LUFS", 1.0, false, ""},
    {"OUT:EBU ML Max", kD, -144, 24, 0.1, -144.0, "LUFS", 1.0, false, ""},
    {"OUT:EBU SL", kD, -144, 24, 0.1, -144.0, "LUFS", 1.0, false, ""},
    {"OUT:EBU SL Max", kD, -144, 24, 0.1, -144.0, "LUFS", 1.0, false, ""},
    {"OUT:EBU TP Max", kD, -144, 24, 0.1, -144.0, "dBTP", 1.0, false, ""},
    {"OUT:EBU LRA", kD, 0, 144, 0.1, 0.0, "LU", 1.0, false, ""},
    {"Dial Channel Config", kE, 0, 4, 1, 1, "", 1.0, true, "1.0|2.0|4.0|4.1|5.1"},
    {"Dial Gain", kD, -60, 60, 0.1, 0.0, "LK", 1.0, false, ""},
    {"Dial RefLevel", kD, -60, 12, 0.1, -24.0, "LKFS", 1.0, true, ""},
    {"Dial Offset", kE, 0, 1, 1, 0, "", 1.0, true, "Off|On"},
    {"Dial S-Window", kD, 10, 99999, 1, 3000.0, "ms", 4.0, true, ""},
    {"OUT:DIAL IL", kD, -70, 24, 0.1, -70.0, "LKFS", 1.0, false, ""},
    {"OUT:DIAL LRA", kD, 0, 144, 0.1, 0.0, "LK", 1.0, false, ""},
    {"OUT:DIAL Percentage", kD, 0, 100, 0.1, 0.0, "%", 1.0, false, ""},
    {"OUT:DIAL SL", kD, -144, 24, 0.1, -144.0, "LKFS", 1.0, false, ""},
    {"OUT:DIAL SL Max", kD, -144, 24, 0.1, -144.0, "LKFS", 1.0, false, ""},
    {"OUT:DIAL TP Max", kD, -144, 24, 0.1, -144.0, "dBTP", 1.0, false, ""},
    {"OUT:DIAL NLRA", kD, 0, 144, 0.1, 0.0, "LK", 1.0, false, ""},
    {"Reset", kE, 0, 1, 1, 0, "", 1.0, false, "Off|On"},
    {"Toggle Tooltips", kE, 0, 1, 1, 1, "", 1.0, false, "Off|On"},
    {"Enable TruePeak measurement", kE, 0, 1, 1, 1, "", 1.0, false, "Off|On"},
};

}  // namespace

// Every record as the plug-in builds it, against a table written out independently of the code's.
TEST(Construction, EveryParameterRecordEntryByEntry)
{
  ScopedDataHome home;
  TestBrelvo plug;
  ASSERT_EQ(plug.NParams(), kNumParams);
  for (int i = 0; i < kNumParams; ++i) {
    const ParamRow& row = kParamRows[i];
    const IParam* param = plug.GetParam(i);
    SCOPED_TRACE(std::to_string(i) + " " + row.name);
    EXPECT_STREQ(param->GetNameForHost(), row.name);
    // Type, range, step, default, current value and shape are compared exactly, so any rounding in
    // the plug-in's setup would fail here.
    EXPECT_EQ(param->Type(), row.type);
    EXPECT_EQ(param->GetMin(), row.minimum);
    EXPECT_EQ(param->GetMax(), row.maximum);
    EXPECT_EQ(param->GetStep(), row.step);
    EXPECT_EQ(param->GetDefault(), row.defaultValue);
    EXPECT_EQ(param->Value(), row.defaultValue);
    EXPECT_EQ(param->GetShape(), row.shape);
    EXPECT_EQ(param->GetIsPartialState(), row.partial);
    // No parameter is placed in a host group.
    EXPECT_STREQ(param->GetGroupForHost(), "");

    std::string texts;
    // The display texts are rebuilt in index order and joined with '|'. Each text must map back to
    // the value equal to its index, so "RMS|EBU|DIAL" means 0, 1 and 2.
    for (int t = 0; t < param->NDisplayTexts(); ++t) {
      int value = -1;
      const char* text = param->GetDisplayTextAtIdx(t, &value);
      EXPECT_EQ(value, t);
      // Numeric parameters have no texts, so the joined string stays empty and matches the row's
      // "".
      texts += (t ? "|" : "") + std::string(text);
    }
    EXPECT_EQ(texts, row.texts);
    EXPECT_STREQ(param->GetLabelForHost(), row.label);
  }
}

namespace {

struct PresetRow
{
  const char* name;
  std::map<int, double> named;
};

// std::map::insert leaves keys that are already present untouched, so a preset's own value wins
// over these four shared values; each maker gains four entries, for example Loudness grows from 7
// to 11.
std::map<int, double> Common(std::map<int, double> own)
{
  own.insert({{kRMSChannelConfig, 0}, {kRMSGain, 0.0}, {kRMSMeterMode, 0}, {kEBUGain, 0.0}});
  return own;
}

// Builds a preset in "EBU" mode (kType 1) whose EBU reference and offset vary; the RMS and EBU
// channel settings are fixed.
std::map<int, double> Loudness(double reference, int offset)
{
  return Common({{kType, 1},
                 {kRMSRefLevel, -18},
                 {kRMSWindow, 300},
                 {kRMSOffset, 0},
                 {kEBUChannelConfig, 1},
                 {kEBURefLevel, reference},
                 {kEBUOffset, offset}});
}

// Builds a preset in "RMS" mode (kType 0) with offset on, a 600 ms window and the given RMS
// reference; the EBU values are fixed ones.
std::map<int, double> KMeter(double reference)
{
  return Common({{kType, 0},
                 {kRMSRefLevel, reference},
                 {kRMSWindow, 600},
                 {kRMSOffset, 1},
                 {kEBUChannelConfig, 0},
                 {kEBURefLevel, -23},
                 {kEBUOffset, 0}});
}

// Builds a preset in "DIAL" mode (kType 2) that names 13 parameters of its own, including
// kRMSWeighting and the whole Dial group.
std::map<int, double> Dialog(int offset, double sWindow)
{
  return Common({{kType, 2},
                 {kRMSRefLevel, -18},
                 {kRMSWindow, 600},
                 {kRMSOffset, 0},
                 {kRMSWeighting, 0},
                 {kEBUChannelConfig, 1},
                 {kEBURefLevel, -23},
                 {kEBUOffset, 0},
                 {kDialChannelConfig, 1},
                 {kDialGain, 0},
                 {kDialRefLevel, -24},
                 {kDialOffset, offset},
                 {kDialSWindow, sWindow}});
}

// The rows are built once, on the first call, and kept for later calls. Row r is factory preset r
// + 1, because preset 0 is "Init".
const std::vector<PresetRow>& FactoryRows()
{
  static const std::vector<PresetRow> rows = {
      {"LUFS EBU R128", Loudness(-23, 0)},
      {"LU EBU R128", Loudness(-23, 1)},
      {"LU -20 (-20LUFS)", Loudness(-20, 1)},
      {"LU -16 (-16LUFS)", Loudness(-16, 1)},
      {"LU -14 (-14LUFS)", Loudness(-14, 1)},
      {"LU -12 (-12LUFS)", Loudness(-12, 1)},
      {"LU -10 (-10LUFS)", Loudness(-10, 1)},
      {"LKFS ITU BS1770-4", Loudness(-24, 0)},
      {"LKFS ATSC A/85", Loudness(-24, 0)},
      {"dB K-20", KMeter(-20)},
      {"dB K-16", KMeter(-16)},
      {"dB K-14", KMeter(-14)},
      {"dB K-12", KMeter(-12)},
      {"dB K-10", KMeter(-10)},
      {"TASA Leq(M)", Common({{kType, 0},
                              {kRMSRefLevel, -108},
                              {kRMSWindow, 3000},
                              {kRMSOffset, 1},
                              {kRMSWeighting, 5},
                              {kEBUChannelConfig, 0},
                              {kEBURefLevel, -23},
                              {kEBUOffset, 0}})},
      {"LKFS Dialog 10s", Dialog(0, 10000)},
      {"LK Dialog 10s", Dialog(1, 10000)},
      {"LKFS Dialog 3s", Dialog(0, 3000)},
      {"LK Dialog 3s", Dialog(1, 3000)},
  };
  return rows;
}

}  // namespace

TEST(FactoryPresets, HoldTheirValuesAndEveryOtherParameterAtConstruction)
{
  ScopedDataHome home;
  TestBrelvo plug;
  // 20 presets are "Init" plus the 19 rows of FactoryRows.
  ASSERT_EQ(plug.NPresets(), 20);
  EXPECT_STREQ(plug.GetPresetName(0), "Init");
  EXPECT_STREQ(plug.mFactoryDefault.mName, "Factory Default");
  EXPECT_TRUE(plug.mFactoryDefault.mInitialized);

  // The values after construction are the expected values for every parameter that a row leaves
  // unnamed.
  std::vector<double> construction(kNumParams);
  for (int i = 0; i < kNumParams; ++i) construction[i] = plug.GetParam(i)->Value();

  const auto& rows = FactoryRows();
  // Presets are restored one after another on the same instance. Leftovers cannot leak because
  // each row names every key the rows before it name: the 11 keys of Loudness and KMeter, then
  // TASA adds kRMSWeighting, and Dialog names all of those.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const int preset = int(row) + 1;
    SCOPED_TRACE(rows[row].name);
    EXPECT_STREQ(plug.GetPresetName(preset), rows[row].name);
    // The expected sizes come from the makers: 7 + 4 = 11 for the first 14 rows, 8 + 4 = 12 for
    // TASA, and 13 + 4 = 17 for the four Dialog rows.
    EXPECT_EQ(rows[row].named.size(), row < 14 ? 11u : row == 14 ? 12u : 17u);
    ASSERT_TRUE(plug.RestorePreset(preset));
    for (int i = 0; i < kNumParams; ++i) {
      const auto named = rows[row].named.find(i);
      const double expected = named != rows[row].named.end() ? named->second : construction[i];
      EXPECT_EQ(plug.GetParam(i)->Value(), expected) << kParamSpecs[i].name;
    }
    // The restore brought the mirrors along.
    EXPECT_EQ(plug.ParamMirror(kType), int(rows[row].named.at(kType)));
    EXPECT_EQ(plug.ParamMirror(kRMSWindow), rows[row].named.at(kRMSWindow));
  }
}

TEST(FactoryPresets, DefaultPresetFileChangesTheStartUpState)
{
  ScopedDataHome home;
  {
    TestBrelvo plug;
    plug.SetFromHost(kType, kTypeEBU);
    plug.SetFromHost(kDialSWindow, 10000.0);
    plug.SetFromHost(kRMSWindow, 3000.0);
    // Renaming preset 0 is saved with the default file; the next instance shows the new name both
    // as the current preset and as preset 0.
    plug.SetPresetName(0, "My Start");
    ASSERT_TRUE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  }
  TestBrelvo plug;
  EXPECT_EQ(plug.ParamMirror(kType), kTypeEBU);
  EXPECT_EQ(plug.RMS().mWindowMs, 3000.0);
  EXPECT_STREQ(plug.mCurrentPresetName.Get(), "My Start");
  EXPECT_STREQ(plug.GetPresetName(0), "My Start");
  // A factory preset keeps for the parameters it does not name the values loaded at start-up.
  ASSERT_TRUE(plug.RestorePreset(1));
  EXPECT_EQ(plug.GetParam(kDialSWindow)->Value(), 10000.0);
  // Preset 18 is row 17, "LKFS Dialog 3s", which names kDialSWindow as 3000.
  ASSERT_TRUE(plug.RestorePreset(18));
  EXPECT_EQ(plug.GetParam(kDialSWindow)->Value(), 3000.0);
}

// A preset file loaded from the preset browser reaches the host too: after an "EBU" preset loaded
// in "RMS" mode, the host's copies of "Type", "EBU RefLevel" and "EBU Offset" are the preset's.
TEST(PresetFiles, LoadedFromTheBrowserTheHostHearsEveryValue)
{
  ScopedDataHome home;
  TestBrelvo plug;
  IExtPresetMenu_SVG1_New* browser = nullptr;
  auto* graphics = static_cast<IGraphics*>(plug.GetGUI());
  // The preset browser is found among the GUI's controls by dynamic_cast; the loop stops at the
  // first match.
  for (int i = 0; i < graphics->GetNControls() && !browser; ++i)
    browser = dynamic_cast<IExtPresetMenu_SVG1_New*>(graphics->GetControl(i));
  ASSERT_TRUE(browser);

  plug.SetFromHost(kType, kTypeEBU);
  plug.SetFromHost(kEBURefLevel, -16.0);
  plug.SetFromHost(kEBUOffset, 1);
  // The file is saved under a path without an extension, and it is loaded below as "Loud.qvp", so
  // saving is expected to add the extension.
  browser->mFilePath.Set((home.PresetFolder() + "Loud").c_str());
  browser->SavePresetFile();
  plug.SetFromHost(kType, kTypeRMS);
  plug.SetFromHost(kEBURefLevel, -23.0);
  plug.SetFromHost(kEBUOffset, 0);
  // Discards the notifications already given to the host, so that the map below holds only those
  // sent by the load.
  plug.TakeInformed();

  browser->mFilePath.Set((home.PresetFolder() + "Loud.qvp").c_str());
  browser->LoadPresetFile();
  EXPECT_EQ(plug.ParamMirror(kType), kTypeEBU);
  std::map<int, double> host;
  for (const auto& [index, normalized] : plug.TakeInformed()) host[index] = normalized;
  // The load reports every parameter to the host, not only the ones whose values changed.
  EXPECT_EQ(host.size(), std::size_t(kNumParams));
  for (int index : {kType, kEBURefLevel, kEBUOffset})
    EXPECT_EQ(host[index], plug.GetParam(index)->GetNormalized()) << kParamSpecs[index].name;
  // Besides matching the parameter's current value, the host's copy of "Type" must be the
  // normalized value of "EBU", which rules out a load that never changed the parameter.
  EXPECT_EQ(host[kType], plug.GetParam(kType)->ToNormalized(kTypeEBU));
}
