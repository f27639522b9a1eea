// The editor's controls: 244 of them, attached in a fixed order, grouped by measurement mode and
// laid out for the GUI scale. The indices of the groups, readouts and meters are kept for the mode
// display and the meter updates.
#include "product/Brelvo.h"

#include "graphics/IGraphics.h"
#include "graphics/ISVGImage.h"
#include "graphics/controls/IExtPresetMenu_SVG1_New.h"
#include "graphics/controls/IMyHelpMenuExt_SVG1.h"
#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/controls/ISVGParamControls.h"
#include "graphics/controls/ISVGValueControls.h"
#include "product/MeterReadings.h"
#include "product/gui/BrelvoLayout.h"
#include "product/gui/BrelvoSkin.h"

namespace {

// Bit n of a mask is tested by Attach as 1 << n and files into mModeGroups[n], and
// ApplyModeDisplay shows mModeGroups[mType], so the groups line up with the modes only while
// kTypeRMS, kTypeEBU and kTypeDIAL are 0, 1 and 2. kNoGroup files a control nowhere, so the mode
// display never hides or shows it.
enum EGroupMask { kNoGroup = 0, kInRMS = 1, kInEBU = 2, kInDIAL = 4 };

// All four values are in the scaled mode, where WholeWindow and LowerRightCorner instead anchor
// edges to the window's right and bottom.
IRECTResize Scaled(int x, int y, int w, int h)
{
  return IRECTResize(IRECTp(x, kRectModeScaled), IRECTp(y, kRectModeScaled), IRECTp(w, kRectModeScaled),
                     IRECTp(h, kRectModeScaled));
}

// The whole window at any scale.
IRECTResize WholeWindow()
{
  return IRECTResize(IRECTp(0, kRectModeFixed), IRECTp(0, kRectModeFixed), IRECTp(0, kRectModeFromRight),
                     IRECTp(0, kRectModeFromBottom));
}

// A 16 x 16 square in the window's lower right corner.
IRECTResize LowerRightCorner()
{
  // PlaceResizeGrip later overwrites this grip's rectangle with the same 16 x 16 square in window
  // pixels and turns its scaling off, so this layout matters only until that call.
  return IRECTResize(IRECTp(-16, kRectModeFromRight), IRECTp(-16, kRectModeFromBottom), IRECTp(16, kRectModeScaled),
                     IRECTp(16, kRectModeScaled));
}

// One setting of a mode: its caption lines and the control that edits it.
struct SettingRow
{
  enum EKind { kPopup, kValueField, kSwitch };
  // With a one-line caption, Setting draws caption2 alone, vertically centred between the two
  // caption lines.
  const char* caption1;  // null for a one-line caption
  const char* caption2;
  // The caption's box may differ from the control's: the window fields caption 58 wide from x 371
  // but place their 46-wide field at 377.
  int captionX, captionW;
  EKind kind;
  int x, w;
  ESkinImage image;
  // The parameter the control edits; a value field passes it to IParameterButton_SVG1 twice.
  int paramIdx;
  const char* tooltip;
};

constexpr const char* kGainTip = "Additional pre-gain";
constexpr const char* kRefTip = "Reference level";
constexpr const char* kOffsetTip = "Show measurement against reference level";
constexpr const char* kLoudnessChannelsTip = "Channel configuration: 1.0/2.0/4.0/4.1/5.1";

// Rows are attached in this order, each giving two or three controls, all in the RMS group.
const SettingRow kRMSSettings[] = {
    {"CH.", "CONFIG", 128, 50, SettingRow::kPopup, 130, 46, kSkinChannelPopup, kRMSChannelConfig,
     "Channel configuration: Stereo/Left/Right/4.0/6.0"},
    {nullptr, "GAIN", 181, 46, SettingRow::kValueField, 181, 46, kSkinValueButton, kRMSGain, kGainTip},
    {"REF", "LEVEL", 232, 46, SettingRow::kValueField, 232, 46, kSkinValueButton, kRMSRefLevel, kRefTip},
    {"OFF", "SET", 283, 34, SettingRow::kSwitch, 283, 34, kSkinSwitch, kRMSOffset, kOffsetTip},
    {"RMS", "MODE", 322, 46, SettingRow::kPopup, 322, 46, kSkinRmsModePopup, kRMSMeterMode,
     "Calculation method: Sum/AES17/Average"},
    {"RMS", "WINDOW", 371, 58, SettingRow::kValueField, 377, 46, kSkinValueButton, kRMSWindow, "RMS Window size"},
    {"WEIGHT", "FILTER", 429, 64, SettingRow::kPopup, 429, 64, kSkinWeightPopup, kRMSWeighting,
     "Additional pre-filter: BS1770/Leq(A)/Leq(B)/Leq(C)/Leq(M)/Leq(A)+3dB"},
};

// The same first four columns as the RMS rows, but bound to the EBU parameters.
const SettingRow kEBUSettings[] = {
    {"CH.", "CONFIG", 130, 46, SettingRow::kPopup, 130, 46, kSkinChannelPopup, kEBUChannelConfig, kLoudnessChannelsTip},
    {nullptr, "GAIN", 181, 46, SettingRow::kValueField, 181, 46, kSkinValueButton, kEBUGain, kGainTip},
    {"REF", "LEVEL", 232, 46, SettingRow::kValueField, 232, 46, kSkinValueButton, kEBURefLevel, kRefTip},
    {"OFF", "SET", 283, 34, SettingRow::kSwitch, 283, 34, kSkinSwitch, kEBUOffset, kOffsetTip},
};

// The Dial window row uses the same caption and field boxes as the RMS window row.
const SettingRow kDialSettings[] = {
    {"CH.", "CONFIG", 130, 46, SettingRow::kPopup, 130, 46, kSkinChannelPopup, kDialChannelConfig,
     kLoudnessChannelsTip},
    {nullptr, "GAIN", 181, 46, SettingRow::kValueField, 181, 46, kSkinValueButton, kDialGain, kGainTip},
    {"REF", "LEVEL", 232, 46, SettingRow::kValueField, 232, 46, kSkinValueButton, kDialRefLevel, kRefTip},
    {"OFF", "SET", 283, 34, SettingRow::kSwitch, 283, 34, kSkinSwitch, kDialOffset, kOffsetTip},
    {"SL", "WINDOW", 371, 58, SettingRow::kValueField, 377, 46, kSkinValueButton, kDialSWindow, "S-Window in ms"},
};

// One numeric readout: a box with two caption lines, the value, its unit and, for the levels a
// gain can be matched to, the match button.
struct ReadoutRow
{
  // Picks the readout's group through GroupMaskOfMode, and DisplayedReadouts lists only readouts
  // whose mode equals the current mType.
  int mode;  // kTypeRMS, kTypeEBU or kTypeDIAL
  // Top left corner and width of the box in base units; Readout fixes its height at 106, and by ==
  // kUpperRowY marks the upper row.
  int bx, by, w;
  const char* caption1;
  const char* caption2;
  const char* valueTip;
  // Read only when ReadingOfReadout gives the readout a command of 0 or more; a null tip there
  // leaves the match button without a tooltip, as Attach skips null.
  const char* matchTip;  // for the readouts of a reading with a match command
};

// A row's index is its readout number everywhere: the value and unit slots 2 * i and 2 * i + 1,
// ReadingOfReadout(i), kCrestReadout and kSpeechPercentageReadout. Rows 0-5 are RMS, 6-12 EBU and
// 13-19 Dial.
const ReadoutRow kReadouts[] = {
    {kTypeRMS, 10, 98, 130, "RMS", "Integrated", "RMS Integrated", "Match RMS Integrated with reference level"},
    {kTypeRMS, 130, 98, 130, "RMS", "Momentary", "RMS Momentary", nullptr},
    {kTypeRMS, 250, 98, 130, "RMS", "Momentary Max", "RMS Momentary Max.",
     "Match RMS Momentary Max with reference level"},
    {kTypeRMS, 10, 208, 130, "Peak", "Max", "Max. Peak level", "Match Peak level with reference level"},
    {kTypeRMS, 130, 208, 130, "True Peak", "Max", "Max. True Peak level", "Match True Peak level with reference level"},
    {kTypeRMS, 250, 208, 130, " ", "Crest", "Crest (Peak - RMS Integrated)", nullptr},
    {kTypeEBU, 10, 98, 130, "Integrated", "Loudness", "Integrated Loudness",
     "Match Integrated Loudness with reference level"},
    {kTypeEBU, 130, 98, 130, "Short-Term", "Loudness", "Short-Term Loudness", nullptr},
    {kTypeEBU, 250, 98, 130, "Short-Term", "Loudness Max", "Short-Term Loudness Max.",
     "Match Short-Term Loudness Max. with reference level"},
    {kTypeEBU, 10, 208, 98, "Momentary", "Loudness", "Momentary Loudness", nullptr},
    {kTypeEBU, 100, 208, 98, "Momentary", "Loudness Max", "Momentary Loudness Max.",
     "Match Momentary Loudness Max. with reference level"},
    {kTypeEBU, 190, 208, 98, "True Peak", "Max", "Max. True Peak level",
     "Match Max. True Peak level with reference level"},
    {kTypeEBU, 280, 208, 98, "Loudness", "Range", "Loudness Range", nullptr},
    {kTypeDIAL, 10, 98, 130, "Integrated", "Loudness (Dial)", "Integrated Loudness",
     "Match Integrated Loudness with reference level"},
    {kTypeDIAL, 130, 98, 130, "Short-Term", "Loudness", "Short-Term Loudness", nullptr},
    {kTypeDIAL, 250, 98, 130, "Short-Term", "Loudness Max", "Short-Term Loudness Max.",
     "Match Short-Term Loudness Max. with reference level"},
    {kTypeDIAL, 10, 208, 98, "Loudness", "Range (Dial)", "Loudness Range Dial", nullptr},
    {kTypeDIAL, 100, 208, 98, "Dialog", "Percentage", "Dialog Percentage in %", nullptr},
    {kTypeDIAL, 190, 208, 98, "True Peak", "Max", "Max. True Peak level",
     "Match Max. True Peak level with reference level"},
    {kTypeDIAL, 280, 208, 98, "Loudness", "Range", "Loudness Range", nullptr},
};
// Lets Readout, ReadoutMode and ReadoutCaption index kReadouts with any readout below
// kNumReadouts.
static_assert(sizeof kReadouts / sizeof kReadouts[0] == kNumReadouts, "one row per readout");

// Row 5 is the Crest readout and row 17 the Dialog Percentage; both must move with their rows, as
// InitialValueText picks the starting text by them.
constexpr int kCrestReadout = 5;
constexpr int kSpeechPercentageReadout = 17;
// Any other by marks the lower row, which in the EBU and Dial modes uses the smaller caption and
// value images.
constexpr int kUpperRowY = 98;

// The pictures of one readout by its mode, row and place among the readouts.
struct ReadoutImages
{
  ESkinImage box, caption, value, unit, match;
};

ReadoutImages ImagesOfReadout(const ReadoutRow& row, int readout)
{
  // Example: EBU readout 9 (by 208) is lowerSmall; RMS readout 3 (by 208) is not, as the RMS lower
  // boxes keep width 130.
  const bool lowerSmall = row.by != kUpperRowY && row.mode != kTypeRMS;
  if (row.mode == kTypeDIAL)
    return {kSkinDialBox, lowerSmall ? kSkinDialCaptionSmall : kSkinDialCaption,
            lowerSmall ? kSkinDialValueSmall : kSkinDialValue, kSkinDialUnit, kSkinDialMatchButton};
  // Outside Dial, box images alternate by readout parity: readout 6 gets kSkinReadoutBox, readout
  // 7 the alternate.
  return {readout % 2 == 0 ? kSkinReadoutBox : kSkinReadoutBoxAlt,
          lowerSmall ? kSkinReadoutCaptionSmall : kSkinReadoutCaption,
          lowerSmall ? kSkinReadoutValueSmall : kSkinReadoutValue, kSkinReadoutUnit, kSkinMatchButton};
}

// The text shown until the first UpdateReadouts replaces it: zero for the crest and the speech
// percentage, and for every other readout the same "-144.0" the peak numbers start with.
const char* InitialValueText(int readout)
{
  if (readout == kCrestReadout) return "0.0";
  if (readout == kSpeechPercentageReadout) return "0";
  return "-144.0";
}

int GroupMaskOfMode(int mode)
{
  // Any mode but RMS or EBU, an out-of-range value too, files into the Dial group.
  return mode == kTypeRMS ? kInRMS : mode == kTypeEBU ? kInEBU : kInDIAL;
}

// Attaches controls in order and files their indices into the mode groups.
class LayoutBuilder
{
public:
  // The indices go to the plug-in's three mode groups, its readout slots and its meter slots.
  LayoutBuilder(Brelvo* plug, IGraphics* graphics, WDL_TypedBuf<int>* modeGroups, int* readoutCtrls, int* meterCtrls)
      : mPlug(plug), mGraphics(graphics), mModeGroups(modeGroups), mReadoutCtrls(readoutCtrls), mMeterCtrls(meterCtrls)
  {}

  ISVGImage* Image(ESkinImage slot) const { return mPlug->SkinImages().Get(slot); }

  // The tooltip is set before attaching. The returned index depends only on how many controls went
  // before, so the call order of the builder fixes every stored index; a mask with two bits files
  // the index into both groups.
  int Attach(IControl* control, int groups, const char* tooltip = nullptr)
  {
    if (tooltip) control->mTooltip.Set(tooltip);
    const int index = mGraphics->AttachControl(control);
    for (int mode = 0; mode < 3; ++mode)
      if (groups & (1 << mode)) mModeGroups[mode].Add(index);
    return index;
  }

  // Text and Picture return the index so callers can record it in the readout and meter slots.
  int Text(ESkinImage image, const char* text, IRECTResize layout, int groups)
  {
    return Attach(new ITextControl_SVG1(mPlug, Image(image), text, layout), groups);
  }

  int Picture(ESkinImage image, IRECTResize layout, int groups)
  {
    return Attach(new IBitmapControl_SVG1(mPlug, Image(image), layout), groups);
  }

  void Setting(const SettingRow& row, int groups)
  {
    // Two-line captions sit at y 35 and 47, a one-line caption at 41; every setting's control sits
    // at y 65, 18 high.
    if (row.caption1) {
      Text(kSkinCaption, row.caption1, Scaled(row.captionX, 35, row.captionW, 18), groups);
      Text(kSkinCaption, row.caption2, Scaled(row.captionX, 47, row.captionW, 18), groups);
    } else {
      Text(kSkinCaption, row.caption2, Scaled(row.captionX, 41, row.captionW, 18), groups);
    }
    const IRECTResize layout = Scaled(row.x, 65, row.w, 18);
    ISVGImage* image = Image(row.image);
    IControl* control = nullptr;
    // The row's kind alone chooses the control class; all three edit row.paramIdx and carry the
    // row's tooltip.
    switch (row.kind) {
    case SettingRow::kPopup: control = new IMyPopupMenu_SVG1(mPlug, row.paramIdx, image, layout); break;
    case SettingRow::kValueField:
      control = new IParameterButton_SVG1(mPlug, row.paramIdx, image, row.paramIdx, 0, 4.0, layout);
      break;
    case SettingRow::kSwitch: control = new ISwitchControl_SVG1(mPlug, row.paramIdx, image, layout); break;
    }
    Attach(control, groups, row.tooltip);
  }

  void Readout(int readout)
  {
    // Builds the box, two caption lines, value, unit and, with a command, the match button, all in
    // the readout's mode group.
    const ReadoutRow& row = kReadouts[readout];
    const ReadoutReading reading = ReadingOfReadout(readout);
    const ReadoutImages images = ImagesOfReadout(row, readout);
    const int groups = GroupMaskOfMode(row.mode);
    // The caption indent is 9 in Dial boxes and 5 elsewhere: readout 0 at bx 10 captions from x
    // 15.
    const int captionX = row.bx + (row.mode == kTypeDIAL ? 9 : 5);
    Picture(images.box, Scaled(row.bx, row.by, row.w, 106), groups);
    Text(images.caption, row.caption1, Scaled(captionX, row.by - 2, row.w - 5, 35), groups);
    Text(images.caption, row.caption2, Scaled(captionX, row.by + 12, row.w - 5, 35), groups);

    const IRECTResize valueLayout = Scaled(row.bx + 3, row.by + 37, row.w - 6, 50);
    // A readout with a command gets an ITextControl_SVG2, which also receives that command; the
    // others a plain ITextControl_SVG1.
    IControl* value = reading.command >= 0
                          ? static_cast<IControl*>(new ITextControl_SVG2(
                                mPlug, Image(images.value), InitialValueText(readout), reading.command, valueLayout))
                          : new ITextControl_SVG1(mPlug, Image(images.value), InitialValueText(readout), valueLayout);
    // Readout 7 stores its value index in slot 14 and its unit in slot 15; SetReadoutText,
    // RelativeUnits and DisplayedReadouts look them up there.
    mReadoutCtrls[2 * readout] = Attach(value, groups, row.valueTip);
    mReadoutCtrls[2 * readout + 1] =
        Text(images.unit, reading.unit, Scaled(row.bx - 4, row.by + 85, row.w - 5, 17), groups);
    // A 12 x 12 button near the box's lower left, only for readings with a command.
    if (reading.command >= 0)
      Attach(new ISVGClickControl(mPlug, reading.command, Image(images.match), Scaled(row.bx + 8, row.by + 87, 12, 12)),
             groups, row.matchTip);
  }

  ISVGKnobControl* Bar(ESkinImage image, int x0)
  {
    // Parameter -1 with no interaction: the bar follows no parameter and moves only through
    // SetControlFromPlug in SetChannelMeter.
    return new ISVGKnobControl(mPlug, -1, Image(image), ISVGValueControl::kNoInteraction, 0, 4.0, true,
                               Scaled(x0, 112, 16, 216));
  }

  void Backgrounds();
  void Header(const char* userFolder, IPreset* factoryDefault);
  void SharedSettings(const char* versionText);
  void ModeSettingsAndReadouts();
  void PeakMeter();
  ISVGResizeControl* ResizeGrip();

private:
  Brelvo* mPlug;
  IGraphics* mGraphics;
  WDL_TypedBuf<int>* mModeGroups;
  int* mReadoutCtrls;
  int* mMeterCtrls;
};

// Backgrounds: one colour panel, header strip and meter panel per mode.
void LayoutBuilder::Backgrounds()
{
  // One full-window colour panel per mode, each in its own group, so only the current mode's
  // colour shows.
  Attach(new IPanelControlSVG(mPlug, IColorFromHex("#ed9c2f", 255), WholeWindow()), kInRMS);
  Attach(new IPanelControlSVG(mPlug, IColorFromHex("#4b759f", 255), WholeWindow()), kInEBU);
  Attach(new IPanelControlSVG(mPlug, IColorFromHex("#30353a", 255), WholeWindow()), kInDIAL);
  // Strip and panel are attached three times, one copy per group, so each mode shows its own copy.
  for (int groups : {kInRMS, kInEBU, kInDIAL}) {
    Picture(kSkinHeaderStrip, Scaled(0, 32, 616, 56), groups);
    Picture(kSkinMeterPanel, Scaled(384, 88, 232, 236), groups);
  }
}

// The header: logo, maker, the scale reset, the help menu and the preset browser.
void LayoutBuilder::Header(const char* userFolder, IPreset* factoryDefault)
{
  // Everything in the header is in no group and stays visible in every mode.
  Picture(kSkinLogo, Scaled(506, 38, 40, 40), kNoGroup);
  Text(kSkinTitle, "Velmar V", Scaled(542, 38, 68, 16), kNoGroup);
  for (int line = 0; line < 3; ++line)
    Text(kSkinLogoLine, kLogoWords[line], Scaled(542, 48 + 8 * line, 68, 16), kNoGroup);
  // The initials' box ends where the name begins, so a wider face shrinks them rather than running
  // them under the name.
  Text(kSkinMakerWord1, "QV", Scaled(6, 5, 26, 22), kNoGroup);
  Text(kSkinMakerWord2, "Halvik", Scaled(32, 5, 104, 22), kNoGroup);
  // An invisible click area over the window's top-left 128 x 32 that sends
  // kCmdResetScaleCtrlClick.
  Attach(new IInvisibleClickControl_SVG1(mPlug, kCmdResetScaleCtrlClick, Scaled(0, 0, 128, 32)), kNoGroup,
         "Ctrl mouse click to reset GUI scale");
  Attach(new IMyHelpMenuExt_SVG1(mPlug, kManualURL, kChangelogURL, kToggleTooltips, kEnableTruePeak,
                                 Scaled(504, 32, 112, 48)),
         kNoGroup, "Info");
  // The browser lists the user folder itself, while the default preset is stored in its "AAX"
  // subfolder: as the product has always done, so a stored default is still found where it was.
  Attach(new IExtPresetMenu_SVG1_New(mPlug, Image(kSkinPresetBox), Image(kSkinPrevArrow), Image(kSkinNextArrow),
                                     kCmdSaveDefaultPreset, Scaled(180, 4, 235, 23), Scaled(208, 4, 179, 23),
                                     Scaled(180, 4, 23, 23), Scaled(392, 4, 23, 23), userFolder, "qvp", 20,
                                     factoryDefault, IChannelBlend::kBlendNone),
         kNoGroup, "Preset menu");
}

// The version line and the settings every mode shares.
void LayoutBuilder::SharedSettings(const char* versionText)
{
  Text(kSkinVersionText, versionText, Scaled(6, 334, 200, 16), kNoGroup);
  Text(kSkinCaption, "MODE", Scaled(10, 41, 38, 18), kNoGroup);
  // The mode popup edits kType, the value ApplyModeDisplay clamps and uses to choose the shown
  // group.
  Attach(new IMyPopupMenu_SVG1(mPlug, kType, Image(kSkinModePopup), Scaled(12, 65, 34, 18)), kNoGroup,
         "Measurement mode: RMS/EBU/Dial");
  Text(kSkinCaption, "SYNC", Scaled(52, 41, 34, 18), kNoGroup);
  Attach(new ISwitchControl_SVG1(mPlug, kSync, Image(kSkinSwitch), Scaled(52, 65, 34, 18)), kNoGroup,
         "DAW sync off/on");
  Text(kSkinCaption, "WRITE", Scaled(89, 35, 38, 18), kNoGroup);
  Text(kSkinCaption, "AUTO.", Scaled(89, 47, 38, 18), kNoGroup);
  Attach(new ISwitchControl_SVG1(mPlug, kWriteAutomationData, Image(kSkinSwitch), Scaled(91, 65, 34, 18)), kNoGroup,
         "Automation data off/on");
  // The reset button carries the kReset command.
  Attach(new ISVGClickControl1(mPlug, kReset, Image(kSkinResetButton), Scaled(333, 317, 50, 40)), kNoGroup,
         "Reset measurement");
}

// The settings and the readouts of each mode.
void LayoutBuilder::ModeSettingsAndReadouts()
{
  // Every mode's settings are attached before any readout, and readouts in index order.
  for (const SettingRow& row : kRMSSettings) Setting(row, kInRMS);
  for (const SettingRow& row : kEBUSettings) Setting(row, kInEBU);
  for (const SettingRow& row : kDialSettings) Setting(row, kInDIAL);

  for (int readout = 0; readout < kNumReadouts; ++readout) Readout(readout);
}

// Peak meter: backgrounds reaching below the window, caption and unit, the dB scale, and the six
// channels with label, bars, peak number and over lamps.
void LayoutBuilder::PeakMeter()
{
  // Three backgrounds 62 wide from x 400, 464 and 528.
  for (int x : {400, 464, 528}) Picture(kSkinMeterBack, Scaled(x, 92, 62, 280), kNoGroup);
  // Caption and unit of the peak meter share the readout slot array under their own slots;
  // ApplyModeDisplay switches them to "True Peak" and "dBTP".
  mReadoutCtrls[kMeterCaptionSlot] = Text(kSkinMeterCaption, "Peak Meter", Scaled(591, 245, 23, 126), kNoGroup);
  mReadoutCtrls[kMeterUnitSlot] = Text(kSkinMeterCaption, "DBFS", Scaled(591, 101, 23, 66), kNoGroup);
  static const char* const kScaleTexts[] = {"12", "0", "12", "24", "36", "48"};
  // Three columns of six labels, 36 units apart from y 112: 18 texts.
  for (int x : {422, 486, 550})
    for (int level = 0; level < 6; ++level)
      Text(kSkinScaleLabel, kScaleTexts[level], Scaled(x, 112 + 36 * level, 20, 18), kNoGroup);

  static const char* const kChannelTexts[] = {"L", "R", "3", "4", "5", "6"};
  for (int k = 0; k < kNumMeterChannels; ++k) {
    // Channel k sits at x0 = 408 + 32 * k: channel 5 at 568.
    const int x0 = 408 + 32 * k;
    mMeterCtrls[kChannelLabelSlot + k] =
        Text(kSkinChannelLabel, kChannelTexts[k], Scaled(x0 - 2, 94, 20, 12), kNoGroup);
    // The orange and cyan bars, like the lamps below, share one rectangle; the group decides which
    // shows, the orange in RMS and EBU, the cyan in Dial.
    mMeterCtrls[kLevelBarSlot + k] = Attach(Bar(kSkinOrangeBar, x0), kInRMS | kInEBU);
    mMeterCtrls[kDialogueBarSlot + k] = Attach(Bar(kSkinCyanBar, x0), kInDIAL);
    // Labels and peak numbers are in no group: they show in every mode, and ApplyModeDisplay
    // rewrites the labels.
    mMeterCtrls[kPeakTextSlot + k] = Text(kSkinPeakText, "-144.0", Scaled(x0 - 6, 332, 26, 8), kNoGroup);
    mMeterCtrls[kLevelLedSlot + k] = Picture(kSkinOrangeLed, Scaled(x0, 107, 16, 5), kInRMS | kInEBU);
    mMeterCtrls[kDialogueLedSlot + k] = Picture(kSkinCyanLed, Scaled(x0, 107, 16, 5), kInDIAL);
  }
}

ISVGResizeControl* LayoutBuilder::ResizeGrip()
{
  // Returned so LayoutGUI can keep it in mResizeControl for PlaceResizeGrip.
  auto* grip = new ISVGResizeControl(mPlug, kCmdResizeDrag, kCmdResetScale, Image(kSkinResizeGrip), LowerRightCorner());
  Attach(grip, kNoGroup);
  return grip;
}

}  // namespace

int ReadoutMode(int readout)
{
  // Out of range gives -1, which equals no mode, so DisplayedReadouts lists nothing for it.
  return readout >= 0 && readout < kNumReadouts ? kReadouts[readout].mode : -1;
}

WDL_String ReadoutCaption(int readout)
{
  WDL_String caption;
  if (readout < 0 || readout >= kNumReadouts) return caption;
  const ReadoutRow& row = kReadouts[readout];
  // A first line starting with a space is left out with its separator: readout 5 gives "Crest",
  // readout 6 "Integrated Loudness"; out of range gives an empty text.
  if (row.caption1[0] != ' ') {
    caption.Set(row.caption1);
    caption.Append(" ");
  }
  caption.Append(row.caption2);
  return caption;
}

void Brelvo::LayoutGUI(IGraphics* graphics, int mode)
{
  double scaleX, scaleY;
  GUIScalePair(&scaleX, &scaleY);
  // Rescale resizes the controls already attached; build attaches them into the given graphics;
  // any other mode, or a null graphics when building, does nothing.
  if (mode == kLayoutRescale) {
    // Checked because a rescale can come while no graphics is set, in which case only the grip is
    // placed.
    if (mGraphics) Graphics()->ScaleControls(int(mGUIBaseWidth), int(mGUIBaseHeight), scaleX, scaleY);
    PlaceResizeGrip();
    return;
  }
  if (mode != kLayoutBuild || !graphics) return;

  // Mouse-over handling is switched on at build; ApplyTooltips only ever turns it on, never off.
  graphics->mHandleMouseOver = true;
  // The builder writes straight into the plug-in's mode groups, readout slots and meter slots
  // during this one pass.
  LayoutBuilder add(this, graphics, mModeGroups, mReadoutCtrls, mMeterCtrls);
  add.Backgrounds();
  add.Header(IPlugPathes::mUserFolder.Get(), &mFactoryDefault);
  add.SharedSettings(mVersionText.Get());
  add.ModeSettingsAndReadouts();
  add.PeakMeter();
  mResizeControl = add.ResizeGrip();

  // Scaling runs once all controls exist, and PlaceResizeGrip must follow it, since it replaces
  // the grip's scaled rectangle with a fixed 16 x 16 square.
  graphics->ScaleControls(int(mGUIBaseWidth), int(mGUIBaseHeight), scaleX, scaleY);
  PlaceResizeGrip();
}
