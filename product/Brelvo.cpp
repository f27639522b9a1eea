#include "product/Brelvo.h"
#include "graphics/IGraphics.h"
#include "graphics/ISVGImage.h"
#include "graphics/controls/ISVGCommandControls.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "product/BrelvoIdentity.h"
#include "product/gui/BrelvoLayout.h"

#include "engine/levels/SampleRateRange.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

IPlugBase* CreatePlugInstance()
{
  // Instances are created one at a time, process-wide; a failed construction propagates with
  // the lock released and nothing left allocated.
  static std::recursive_mutex creationMutex;
  std::lock_guard<std::recursive_mutex> lock(creationMutex);
  Brelvo* plug = new Brelvo();
  plug->OpenIdleHook();
  return plug;
}

Brelvo::Brelvo()
    : IPlugAAX(nullptr, kNumParams, kBrelvoChannelIO, 1, kBrelvoName, "", kBrelvoVendor, kBrelvoVersionCode,
               int(kBrelvoUniqueID), int(kBrelvoMfrID), 0, false, true, false, 0)
{
  mXMLState = true;
  SetPresetVendorInfo(kBrelvoVendor, kBrelvoName, kBrelvoVersion);
  mSampleRate = GetSampleRate();
  mBlockSize = GetBlockSize();

  InitParams();

  // The graphics object at the scaled base size, 30 frames per second. It touches the window system
  // only when the host opens the editor, so a plug-in without an editor needs no display.
  int width, height;
  ScaledWindowSize(&width, &height);
  IGraphicsLinux* graphics = new IGraphicsLinux(this, width, height, kGUIFramesPerSecond);
  graphics->mBundleID.Set(kBrelvoBundleID);
  AttachGraphics(graphics);
  graphics->mHandleMouseOver = true;

  mPathesPlug = this;
  IPlugPathes::Init();
  BuildVersionString();
  IPlugPresetmanager::Init(this, IPlugPathes::mPresetFolder);

  for (int i = 0; i < kNumParams; ++i) GetParam(i)->SetIsPartialState(kParamSpecs[i].partial);

  LoadDefaultPreset(true);
  MakeFactoryDefaultPreset(&mFactoryDefault);
  MakeFactoryPresets();

  // Every mirror takes its parameter's (possibly loaded) value before anything is built from it.
  mGUIScale = mGUIScaleX = mGUIScaleY = GetParam(kGUIScale)->Value();
  mGUILayout = GetParam(kGUILayout)->Int();
  mType = GetParam(kType)->Int();
  mSync = GetParam(kSync)->Int();
  mWriteAutomation = GetParam(kWriteAutomationData)->Int();
  mRMSChannelConfig = GetParam(kRMSChannelConfig)->Int();
  mRMSGain = GetParam(kRMSGain)->Value();
  mRMSRefLevel = GetParam(kRMSRefLevel)->Value();
  mRMSOffset = GetParam(kRMSOffset)->Int();
  mRMSMeterMode = GetParam(kRMSMeterMode)->Int();
  mRMSWindowMs = GetParam(kRMSWindow)->Value();
  mRMSWeighting = GetParam(kRMSWeighting)->Int();
  mEBUChannelConfig = GetParam(kEBUChannelConfig)->Int();
  mEBUGain = GetParam(kEBUGain)->Value();
  mEBURefLevel = GetParam(kEBURefLevel)->Value();
  mEBUOffset = GetParam(kEBUOffset)->Int();
  mDialChannelConfig = GetParam(kDialChannelConfig)->Int();
  mDialGain = GetParam(kDialGain)->Value();
  mDialRefLevel = GetParam(kDialRefLevel)->Value();
  mDialOffset = GetParam(kDialOffset)->Int();
  mDialSWindowMs = std::trunc(GetParam(kDialSWindow)->Value());
  mTooltips = GetParam(kToggleTooltips)->Int();
  mTruePeak = GetParam(kEnableTruePeak)->Int();

  ResetDSP();

  CreateSkinImages();
  ScaleSkinImages();

  if (mGraphics) {
    BuildGUIModel();
    // The help menu's tick and the tooltips agree from the start.
    ApplyTooltips();
  }
}

void Brelvo::OpenIdleHook()
{
  if (mGraphics) Graphics()->SetIdleHookEnabled(true);
  mIdleHookOpen.store(true);
}

void Brelvo::CloseIdleHook()
{
  mIdleHookOpen.store(false);
  while (mIdleHookRunning.load() != 0) std::this_thread::yield();
  if (mGraphics) Graphics()->SetIdleHookEnabled(false);
}

Brelvo::~Brelvo()
{
  // No idle tick may reach this object once its teardown has begun: close the hook, wait for a
  // tick already inside it, and stop the idle thread before any member goes away.
  CloseIdleHook();
  if (mGraphics) Graphics()->StopIdleThread();
  // The meter sets are freed by mMeters; no reader runs any more.
  // Controls only point into the skin; none draws from here on.
  DeleteSVGImages(&mSkinImages);
}

void Brelvo::InitParams()
{
  for (int i = 0; i < kNumParams; ++i) {
    const ParamSpec& spec = kParamSpecs[i];
    IParam* param = GetParam(i);
    switch (spec.kind) {
    case ParamKind::Integer:
      param->InitInt(spec.name, int(spec.defaultValue), int(spec.minimum), int(spec.maximum), spec.label, "");
      break;
    case ParamKind::Enumerated:
      param->InitEnum(spec.name, int(spec.defaultValue), spec.textCount, spec.label, "");
      for (int text = 0; text < spec.textCount; ++text) param->SetDisplayText(text, spec.texts[text]);
      break;
    case ParamKind::Double:
      param->InitDouble(spec.name, spec.defaultValue, spec.minimum, spec.maximum, spec.step, spec.label, "",
                        spec.shape);
      break;
    }
  }
}

void Brelvo::ResetDSP()
{
  // The meters refuse a rate outside the range they support, and they then show no value; the
  // refresh periods, which need not fit an int at such a rate, are then 0 (due at every call).
  mMetering = IsSupportedSampleRate(mSampleRate);
  const double rate = mMetering ? mSampleRate : 0.0;
  mMeterRefreshSamples = int(mMeterRefreshMs * 0.001 * rate);
  mReadoutRefreshSamples = int(mReadoutRefreshMs * 0.001 * rate);
  mOutputWriteSamples = int(0.001 * mOutputWriteMs * rate);
  mMeterRefreshCount = mReadoutRefreshCount = mOutputWriteCount = 0;

  // Build the new set completely, then publish it; the old one is freed once no reader holds it.
  MeterSet* set = MeterSet::Create(mSampleRate, mRMSWindowMs, mRMSMeterMode, mDialSWindowMs);
  mRMSMeter = set->mRMS;
  mLoudnessMeter = set->mLoudness;
  mDialogMeter = set->mDialog;
  mMeters.Publish(set);
  // The new meters are empty: the editor shows that at its next tick.
  mMetersDue.store(true, std::memory_order_relaxed);
  mReadoutsDue.store(true, std::memory_order_relaxed);

  for (WeightingFilter& filter : mWeightingFilters) filter.Design(mRMSWeighting, mSampleRate);
}

void Brelvo::BuildVersionString()
{
  mVersionText.Append("V");
  mVersionText.Append(kBrelvoVersion);
  mVersionText.Append(" Build: ");
  mVersionText.Append(__DATE__);
  mVersionText.Append(" ");
  mVersionText.Append(GetAPIString());
  mVersionText.Append(" ");
  mVersionText.Append(GetArchString());
}

void Brelvo::BuildGUIModel()
{
  LayoutGUI(Graphics(), kLayoutBuild);
  RedrawParamControls();
  UpdateModeDisplay();
}

IGraphics* Brelvo::Graphics() const
{
  return static_cast<IGraphics*>(mGraphics);
}

double Brelvo::ParamMirror(int index) const
{
  switch (index) {
  case kGUIScale: return mGUIScale;
  case kGUILayout: return mGUILayout;
  case kType: return mType;
  case kSync: return mSync;
  case kWriteAutomationData: return mWriteAutomation;
  case kRMSChannelConfig: return mRMSChannelConfig;
  case kRMSGain: return mRMSGain;
  case kRMSRefLevel: return mRMSRefLevel;
  case kRMSOffset: return mRMSOffset;
  case kRMSMeterMode: return mRMSMeterMode;
  case kRMSWindow: return mRMSWindowMs;
  case kRMSWeighting: return mRMSWeighting;
  case kEBUChannelConfig: return mEBUChannelConfig;
  case kEBUGain: return mEBUGain;
  case kEBURefLevel: return mEBURefLevel;
  case kEBUOffset: return mEBUOffset;
  case kDialChannelConfig: return mDialChannelConfig;
  case kDialGain: return mDialGain;
  case kDialRefLevel: return mDialRefLevel;
  case kDialOffset: return mDialOffset;
  case kDialSWindow: return mDialSWindowMs;
  case kToggleTooltips: return mTooltips;
  case kEnableTruePeak: return mTruePeak;
  default: return std::numeric_limits<double>::quiet_NaN();
  }
}

std::atomic<bool>& Brelvo::HandOverFlag(EHandOverFlag flag)
{
  switch (flag) {
  case kMetersDue: return mMetersDue;
  case kReadoutsDue: return mReadoutsDue;
  case kOutputWriteDue: return mOutputWriteDue;
  case kResizePending: return mResizePending;
  case kModeDisplayDue: break;
  }
  return mModeDisplayDue;
}

void Brelvo::GUIScalePair(double* x, double* y)
{
  WDL_MutexLock lock(&mMutex);
  *x = mGUIScaleX;
  *y = mGUIScaleY;
}

void Brelvo::SetGUIScalePair(double scale)
{
  WDL_MutexLock lock(&mMutex);
  mGUIScaleX = mGUIScaleY = scale;
}

void Brelvo::ScaledWindowSize(int* width, int* height)
{
  double scaleX, scaleY;
  GUIScalePair(&scaleX, &scaleY);
  *width = int(mGUIBaseWidth * scaleX);
  *height = int(mGUIBaseHeight * scaleY);
}

bool Brelvo::MouseButtonDown() const
{
  return mGraphics && Graphics()->mMouseDown;
}

bool Brelvo::MouseControlWithoutShift() const
{
  return mGraphics && Graphics()->mMouseMod.C && !Graphics()->mMouseMod.S;
}

bool Brelvo::LastResizeDrag(double* dx, double* dy) const
{
  // The resize handle records the step of each drag event before it sends the drag command.
  if (!mResizeControl) return false;
  *dx = mResizeControl->mDragX;
  *dy = mResizeControl->mDragY;
  return true;
}
