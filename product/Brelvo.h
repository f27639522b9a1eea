#pragma once

#include "engine/levels/WeightingFilter.h"
#include "platform/wdl/WDL_HeapBuf.h"
#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"
#include "plug/aax/IPlugAAX.h"
#include "product/BrelvoParams.h"
#include "product/EditorSlots.h"
#include "product/IPlugPathes.h"
#include "product/IPlugPresetmanager.h"
#include "product/MeterExchange.h"

#include <atomic>
#include <thread>

// The GUI half is reached through these; only the editor's sources include their headers.
class IGraphics;
class ISVGImage;
class ISVGResizeControl;
template <class Meter>
struct Reading;

// The level and loudness meter plug-in: parameter table, audio callback, parameter reactions,
// output parameters, factory presets and the meter objects of the three measurement modes.
class Brelvo : public IPlugAAX, public IPlugPathes, public IPlugPresetmanager
{
public:
  Brelvo();
  ~Brelvo() override;

  void Reset() override;
  void OnParamChange(int index) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void OnGUITimer() override;
  // Editor hooks: the first open sizes the window to the GUI scale; closing keeps the GUI as it is;
  // a resize that kept the controls rescales the skin and lays the controls out again.
  void OnGUIOpen() override;
  void OnGUIClose() override;
  void OnGUIRescale(int keepControls) override;
  bool CustomDataText(AAX_CTypeID type, WDL_String* text) override;
  // The transport stopped: the bars, readouts and outputs are due at once, so that the editor's next
  // refresh shows all the audio rendered, also the part after the last refresh period.
  void OnTransportStopped() override;
  void OnIdleThreadTick() override;
  void OnActivate(bool active) override;

  int MakeFactoryPresets() override;
  void MakeFactoryDefaultPreset(IPreset* record) override;

  // Writes the output parameters of the current mode from the meters, with the plug-in's mutex held;
  // reader names the calling thread's slot in the meter exchange (GUI timer or idle thread).
  void WriteOutputParams(MeterExchange::EReader reader = MeterExchange::kReaderGUI);

  // Lets the idle thread call the plug-in's hook. Called by whoever built the object once its most
  // derived constructor has finished, so no tick reaches an object still under construction.
  void OpenIdleHook();
  // Stops the idle thread's calls and waits for one in progress; the destructor does it first, and a
  // subclass's destructor must do it before its own part goes.
  void CloseIdleHook();

  const char* GetVersionText() const { return mVersionText.Get(); }

  // The GUI timer's rate.
  static constexpr int kGUIFramesPerSecond = 30;

  // Fill the existing image in slot imageIdx with the bars, the peak number and the over lamps.
  void MakeOrangeBarImage(int imageIdx);
  void MakeCyanBarImage(int imageIdx);
  void MakePeakTextImage(int imageIdx);
  void MakeOrangeLedImage(int imageIdx);
  void MakeCyanLedImage(int imageIdx);
  // Gives every shape of the images that follow the GUI scale the scale pair (mGUIScaleX,
  // mGUIScaleY) and its text style the base size times mGUIScaleY.
  void ScaleSkinImages();
  // The editor's controls: kLayoutBuild creates, attaches and lays out all of them on graphics;
  // kLayoutRescale lays the plug-in's own controls out again for the current GUI scale.
  void LayoutGUI(IGraphics* graphics, int mode);
  // Shows the controls of the current mode and brings units, peak-meter caption and channel
  // labels up to date. On the GUI thread it acts at once; from any other thread it is left to the
  // GUI thread's next tick, so no control changes under a drawing pass.
  void UpdateModeDisplay();

  // What the plug-in works with, as tests and benchmarks look at it.

  // The member that mirrors parameter index (mType for kType, mRMSWindowMs for kRMSWindow...);
  // NaN for a parameter without one.
  double ParamMirror(int index) const;
  // The meter sets: the current one (Current(), plug-in mutex held) and the readers' side.
  MeterExchange& Meters() { return mMeters; }
  const MeterExchange& Meters() const { return mMeters; }
  // The flags by which one thread hands work to the GUI timer or the idle thread.
  enum EHandOverFlag { kMetersDue, kReadoutsDue, kOutputWriteDue, kResizePending, kModeDisplayDue };
  std::atomic<bool>& HandOverFlag(EHandOverFlag flag);
  // Whether the transport, as last seen by the audio callback, lets the meters measure.
  bool Playing() const { return mPlaying; }
  // The period of the bars' refresh in samples at the current rate.
  int MeterRefreshSamples() const { return mMeterRefreshSamples; }
  // The weighting filter of channel position k (0 to 5).
  const WeightingFilter& ChannelWeighting(int k) const { return mWeightingFilters[k]; }

  // The editor's state, as tests and benchmarks look at it and set it up; GUI thread.

  // Whether the editor has been opened; SetGUIOpened stands in for the first open where no window
  // is wanted.
  bool GUIOpened() const { return mGUIOpened; }
  void SetGUIOpened(bool opened) { mGUIOpened = opened; }
  // The scale pair the skin and the layout are drawn at (it follows the "GUI Scale" parameter);
  // SetGUIScalePair sets both without the parameter, for a ScaleSkinImages and LayoutGUI to follow.
  // Both hold the plug-in's mutex, as every reader and writer of the pair does: a host thread may
  // rescale while the GUI thread lays the editor out.
  void GUIScalePair(double* x, double* y);
  void SetGUIScalePair(double scale);
  // Control indices: of a readout slot (EReadoutSlot), of a meter slot (EMeterSlot), of the
  // controls of mode kTypeRMS, kTypeEBU or kTypeDIAL, and the resize grip.
  int ReadoutControl(int slot) const { return mReadoutCtrls[slot]; }
  int MeterControl(int slot) const { return mMeterCtrls[slot]; }
  const WDL_TypedBuf<int>& ModeGroup(int mode) const { return mModeGroups[mode]; }
  ISVGResizeControl* ResizeControl() const { return mResizeControl; }
  // The skin's images by ESkinImage slot.
  const WDL_PtrList<ISVGImage>& SkinImages() const { return mSkinImages; }

protected:
  // The mouse state of the GUI object, which gates the match and Control-click commands; false
  // without a graphics object. Overridable so that tests can play a mouse click.
  virtual bool MouseButtonDown() const;
  virtual bool MouseControlWithoutShift() const;
  // The movement of the last resize drag, recorded by the resize handle; false when there is none.
  virtual bool LastResizeDrag(double* dx, double* dy) const;

  // Scales the GUI by a drag of the resize grip by (dx, dy) pixels.
  void ApplyResizeDrag(double dx, double dy);

private:
  // The plug-in's GUI object as the GUI framework's type: Brelvo attaches only IGraphics objects.
  IGraphics* Graphics() const;

  void InitParams();
  void ResetDSP();
  void BuildVersionString();

  // The readouts of the current mode as the editor shows them, one "caption<TAB>text<TAB>unit"
  // line each; false off the GUI thread or without an editor.
  bool DisplayedReadouts(WDL_String* text);
  // The six bars, peak numbers and over lamps of the current mode; GUI thread, with the plug-in's
  // mutex held.
  void UpdateChannelMeters();
  // The numeric readouts of the current mode; GUI thread, with the plug-in's mutex held.
  void UpdateReadouts();
  // One channel: bar from -60 dB (0) to +12 dB (1), peak number, lamp on above 0.5.
  void SetChannelMeter(int barCtrl, int textCtrl, int lampCtrl, double barDb, double textDb, double lamp);
  // The readouts of one mode's readings, and the channel meters of one mode's meter.
  template <class Meter, int Count>
  void UpdateReadoutsOf(const Reading<Meter> (&readings)[Count], const Meter& meter, bool offsetOn, double refLevel);
  template <class Meter>
  void UpdateChannelMetersOf(const Meter& meter, int barSlot, int lampSlot);
  // One readout's text (see FormatReadout); the control is redrawn only when its text changes.
  void SetReadoutText(int ctrl, bool offsetOn, bool valid, int decimals, double value, double refLevel,
                      double floorValue);

  // The skin: builds the 63 images of mSkinImages (called once, while mSkinImages is empty).
  void CreateSkinImages();
  // The window's size in pixels at the current scale pair, read under the plug-in's mutex.
  void ScaledWindowSize(int* width, int* height);
  // Keeps the resize grip a 16 x 16 square in the window's lower right corner at every scale.
  void PlaceResizeGrip();
  // The editor's model on the attached graphics object: every control laid out, showing its
  // parameter's value, and the current mode displayed.
  void BuildGUIModel();

  // A parameter's new value or a command, under the plug-in's mutex: the member mirror takes the
  // value and what depends on it follows (meters, display, window size).
  void HandleParamChange(int index);
  void ReactToParam(int index);
  void ChangeGUIScale(double scale);
  void ChangeRouting(int index, int whole);
  void ChangeGain(int index, double gain);
  void ChangeOffset(int index, int whole);
  void ChangeMeterSetting(int index, double value, int whole);
  void ChangeTooltips(int whole);
  void RunCommand(int command);
  void MatchGainToReference(int command);
  void SaveAsDefault();
  void SetGUIScale(double scale);
  void ResetMeasurement();            // the three meters and the hand-over flags
  void ResetMeasurementAndFilters();  // stop-to-play edge and activation
  void Reconfigure();
  // The mode display itself; GUI thread (or the constructing thread before the editor exists).
  void ApplyModeDisplay();
  // "Toggle Tooltips" on the GUI object; GUI thread.
  void ApplyTooltips();
  // Applies the mode display and tooltips switch another thread asked for meanwhile (GUI thread:
  // the timer's tick, the editor's open).
  void ApplyDueDisplay();
  // The GUI object's GUI thread: the one that opened the editor or ran the GUI timer last (before
  // either, the constructing one).
  bool OnGUIThread() const;

  void AdvanceRefreshCounters(int frames);

  // State that the audio callback, the parameter handler and the timer hooks share.
  double mSampleRate;
  int mBlockSize;
  bool mInParamChange = false;
  bool mPlaying = false;
  WDL_String mVersionText;
  double mGUIBaseWidth = 616.0, mGUIBaseHeight = 352.0;
  // Written and read under the plug-in's mutex only (GUIScalePair, ScaledWindowSize).
  double mGUIScaleX = 1.0, mGUIScaleY = 1.0;
  bool mGUIOpened = false;
  std::atomic<bool> mResizePending{false};
  std::atomic<bool> mMetersDue{false};
  std::atomic<bool> mReadoutsDue{false};
  ISVGResizeControl* mResizeControl = nullptr;
  WDL_PtrList<ISVGImage> mSkinImages;
  double mGUIScale = 1.0;
  int mGUILayout = 1;
  int mTooltips = 1;
  int mTruePeak = 1;
  double mMeterRefreshMs = 50.0, mReadoutRefreshMs = 100.0, mOutputWriteMs = 50.0;
  int mMeterRefreshSamples = 0, mMeterRefreshCount = 0;
  int mReadoutRefreshSamples = 0, mReadoutRefreshCount = 0;
  int mOutputWriteSamples = 0, mOutputWriteCount = 0;
  int mType = kTypeRMS;
  int mSync = 0;
  int mWriteAutomation = 0;
  int mRMSChannelConfig = 0;
  int mRMSMeterMode = 0;
  double mRMSWindowMs = 600.0;
  double mRMSGain = 0.0;
  double mRMSRefLevel = -18.0;
  int mRMSOffset = 0;
  int mRMSWeighting = 0;
  int mEBUChannelConfig = 1;
  double mEBUGain = 0.0;
  double mEBURefLevel = -23.0;
  int mEBUOffset = 0;
  int mDialChannelConfig = 1;
  double mDialGain = 0.0;
  double mDialRefLevel = -24.0;
  int mDialOffset = 0;
  double mDialSWindowMs = 3000.0;
  // The meters of the current set (owned by mMeters); used under the plug-in mutex only.
  RMSMeter* mRMSMeter = nullptr;
  LoudnessMeter* mLoudnessMeter = nullptr;
  DialogLoudnessMeter* mDialogMeter = nullptr;
  // False at a sample rate the meters refuse: the audio callback then only passes audio through.
  bool mMetering = false;
  WeightingFilter mWeightingFilters[6];
  WDL_TypedBuf<int> mModeGroups[3];  // control indices of the three mode groups
  std::atomic<bool> mOutputWriteDue{false};
  // Set with the refreshes a stopped transport made due; cleared by the timer tick that takes them.
  std::atomic<bool> mStopRefreshPending{false};
  int mReadoutCtrls[kNumReadoutSlots] = {};
  int mMeterCtrls[kNumMeterSlots] = {};
  // A mode display and a tooltips switch asked for off the GUI thread.
  std::atomic<bool> mModeDisplayDue{false};
  std::atomic<bool> mTooltipsDue{false};

  // Publishes the meter set to the readers that take no lock.
  MeterExchange mMeters;

  // Lets the idle hook run only between the end of construction and the start of destruction.
  std::atomic<bool> mIdleHookOpen{false};
  std::atomic<int> mIdleHookRunning{0};
  // GUI timer ticks in a row that found the mutex held (GUI thread only), and how many it lets pass
  // before it waits for the mutex.
  int mTimerLockMisses = 0;
  static constexpr int kTimerTicksBeforeWaiting = 3;
};

IPlugBase* CreatePlugInstance();
