// Preset records, preset makers and the binary state of IPlugBase.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plug/IPlugBase.h"
#include "plug/PlugText.h"

namespace {
// Single precision of a value, false when it has none (outside the float range or NaN).
bool ToFloat(double value, float* result)
{
  // NaN fails the comparison, so it is refused along with infinities and any magnitude above the
  // float maximum.
  if (!(std::fabs(value) <= (double)FLT_MAX)) return false;
  *result = (float)value;
  return true;
}

// Parameters of these kinds take their variadic preset values as int, all others as double, so
// callers must pass matching argument types.
bool IsIntKind(const IParam* param)
{
  const IParam::EParamType type = param->Type();
  return type == IParam::kTypeBool || type == IParam::kTypeInt || type == IParam::kTypeEnum;
}
}  // namespace

// Scans slots in index order and returns the first not yet filled, or null when every slot is
// taken.
IPreset* IPlugBase::FirstUninitializedPreset() const
{
  for (int i = 0; i < NPresets(); ++i)
    if (!mPresets.Get(i)->mInitialized) return mPresets.Get(i);
  return nullptr;
}

// values must hold NParams entries. Every entry starts at the sentinel, the (index, value) pairs
// overwrite theirs, and any entry still at the sentinel takes the parameter's current value.
// Example: three parameters and the single pair (2, 0.5) give {current of 0, current of 1, 0.5}.
void IPlugBase::CollectNamedParams(double* values, int nParamsNamed, va_list args) const
{
  const int n = NParams();
  for (int i = 0; i < n; ++i) values[i] = kUninitializedValue;
  for (int pair = 0; pair < nParamsNamed; ++pair) {
    const int idx = va_arg(args, int);
    const IParam* param = GetParam(idx);
    // The type of the value that follows depends on the parameter: an unknown index leaves the
    // rest of the argument list unreadable, so the walk stops there.
    if (!param) break;
    // An int read for an int-kind parameter keeps the argument walk in step; passing a double
    // there shifts every later pair.
    values[idx] = IsIntKind(param) ? (double)va_arg(args, int) : va_arg(args, double);
  }
  for (int i = 0; i < n; ++i)
    if (values[i] == kUninitializedValue) values[i] = GetParam(i)->Value();
}

// Marks the slot filled and names it first, then appends either one framed XML document or one
// double per parameter in index order to the chunk.
void IPlugBase::SerializePresetValues(IPreset* preset, const char* name, const double* values)
{
  preset->mInitialized = true;
  CopyBounded(preset->mName, name, sizeof(preset->mName));
  if (mXMLState) {
    SerializePresetParam2XMLString(values, &preset->mChunk, preset->mName);
    return;
  }
  for (int i = 0; i < NParams(); ++i) preset->mChunk.Put(&values[i]);
}

// Reads exactly one variadic value per parameter in parameter order; does nothing when no slot is
// free or the buffer cannot be sized.
void IPlugBase::MakePreset(const char* name, ...)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset) return;
  WDL_TypedBuf<double> values;
  // The resize is checked only when there are parameters, so a plug-in without parameters still
  // gets a named, empty preset.
  if (NParams() && !values.Resize(NParams())) return;
  va_list args;
  va_start(args, name);
  for (int i = 0; i < NParams(); ++i)
    values.Get()[i] = IsIntKind(GetParam(i)) ? (double)va_arg(args, int) : va_arg(args, double);
  va_end(args);
  SerializePresetValues(preset, name, values.Get());
}

void IPlugBase::FillPresetFromNamedParamList(IPreset* preset, const char* name, int nParamsNamed, va_list args)
{
  WDL_TypedBuf<double> values;
  if (NParams() && !values.Resize(NParams())) return;
  CollectNamedParams(values.Get(), nParamsNamed, args);
  SerializePresetValues(preset, name, values.Get());
}

void IPlugBase::MakePresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset) return;
  va_list args;
  va_start(args, nParamsNamed);
  FillPresetFromNamedParamList(preset, name, nParamsNamed, args);
  va_end(args);
}

void IPlugBase::MakePresetFromNamedParamsAt(int index, const char* name, int nParamsNamed, ...)
{
  // Any existing slot at the index is filled, whether or not it was filled before; an index
  // without a preset is ignored.
  IPreset* preset = mPresets.Get(index);
  if (!preset) return;
  va_list args;
  va_start(args, nParamsNamed);
  FillPresetFromNamedParamList(preset, name, nParamsNamed, args);
  va_end(args);
}

void IPlugBase::FillPresetFromNamedParams(IPreset* preset, const char* name, int nParamsNamed, ...)
{
  if (!preset) return;
  va_list args;
  va_start(args, nParamsNamed);
  FillPresetFromNamedParamList(preset, name, nParamsNamed, args);
  va_end(args);
}

void IPlugBase::AppendPresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* preset = new IPreset;
  // The new preset stays in the list only when Add succeeds; otherwise it is freed here and
  // nothing is filled.
  if (!mPresets.Add(preset)) {
    delete preset;
    return;
  }
  va_list args;
  va_start(args, nParamsNamed);
  FillPresetFromNamedParamList(preset, name, nParamsNamed, args);
  va_end(args);
}

void IPlugBase::FillPresetFromDefaults(IPreset* preset, const char* name)
{
  if (!preset) return;
  WDL_TypedBuf<double> values;
  if (NParams() && !values.Resize(NParams())) return;
  // Uses each parameter's default, not its current value.
  for (int i = 0; i < NParams(); ++i) values.Get()[i] = GetParam(i)->GetDefault();
  SerializePresetValues(preset, name, values.Get());
}

void IPlugBase::MakeDefaultPreset(const char* name)
{
  FillPresetFromDefaults(FirstUninitializedPreset(), name);
}

// A filled preset loads its chunk (a partial load touches only partial-state parameters) and
// counts as restored when the returned position is positive. An unfilled slot instead captures the
// current state under a generated name. Only a restored preset becomes current and triggers the
// notification and the control redraw.
bool IPlugBase::RestorePreset(int idx, bool isPartial)
{
  IPreset* preset = mPresets.Get(idx);
  if (!preset) return false;
  bool restored;
  if (preset->mInitialized) {
    const int position =
        isPartial ? UnserializeStatePartial(&preset->mChunk, 0, true) : UnserializeState(&preset->mChunk, 0);
    restored = position > 0;
  } else {
    preset->mInitialized = true;
    int userPresets = 0;
    for (int i = 0; i < NPresets(); ++i)
      if (std::strstr(mPresets.Get(i)->mName, "user preset")) ++userPresets;
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "user preset", userPresets + 1);
    restored = SerializeState(&preset->mChunk);
  }
  if (!restored) return false;
  mCurrentPresetIdx = idx;
  OnPresetRestored();
  RedrawParamControls();
  return true;
}

const char* IPlugBase::GetPresetName(int idx) const
{
  const IPreset* preset = mPresets.Get(idx);
  // An index without a preset yields an empty string, never null.
  return preset ? preset->mName : "";
}

void IPlugBase::SetPresetName(int idx, const char* name)
{
  IPreset* preset = mPresets.Get(idx);
  if (preset) CopyBounded(preset->mName, name, sizeof(preset->mName));
}

void IPlugBase::ModifyCurrentPreset(const char* name)
{
  IPreset* preset = mPresets.Get(mCurrentPresetIdx);
  if (!preset) return;
  // The old chunk is cleared first, so the preset holds only the live state; a null or empty name
  // keeps the old name.
  preset->mChunk.Clear();
  SerializeState(&preset->mChunk);
  if (name && name[0]) CopyBounded(preset->mName, name, sizeof(preset->mName));
}

// Writes one double per parameter in index order under the mutex. In XML state the XML writer
// takes over; a refused transfer writes nothing yet reports success.
bool IPlugBase::SerializeParams(ByteChunk* chunk)
{
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);
  if (mXMLState) return SerializeParams2XMLString(chunk);
  if (!AllowStateTransfer(kTransferWriteBinary)) return true;
  for (int i = 0; i < NParams(); ++i) {
    const double value = GetParam(i)->Value();
    if (chunk->Put(&value) < 0) return false;
  }
  return true;
}

int IPlugBase::UnserializeParams(const ByteChunk* chunk, int startPos, bool isPartial)
{
  // The XML reader parses before it takes the lock itself.
  if (mXMLState) return UnSerializeXMLString2Params(chunk, startPos, isPartial);
  WDL_MutexLock lock(&mMutex);
  const bool allowed = AllowStateTransfer(kTransferApplyBinary);
  // A negative start skips reading, but every parameter is still notified and -1 is returned.
  int position = startPos < 0 ? -1 : startPos;
  if (startPos >= 0) {
    for (int i = 0; i < NParams(); ++i) {
      double value = 0.0;
      position = chunk ? chunk->Get(&value, position) : -1;
      if (position < 0) value = 0.0;
      IParam* param = GetParam(i);
      // A stored value that is not a finite number counts as missing, as in XML state.
      if (allowed && (!isPartial || param->GetIsPartialState()) && std::isfinite(value))
        param->Set(param->Clamp(value));
      // Stops after the first failed read, and the negative position it returns tells the caller
      // the state was short.
      if (position < 0) break;
    }
  }
  // Runs even when nothing was applied, as with a refused transfer or a negative start.
  CallOnParamChangeForAll();
  return position;
}

void IPlugBase::CallOnParamChangeForAll()
{
  for (int i = 0; i < NParams(); ++i) OnParamChange(i);
}

// Compares the live values with doubles stored at startPos, counted in doubles rather than bytes,
// after rounding both to float. XML state always reports a difference, and so does any value
// outside the float range or NaN.
bool IPlugBase::CompareState(const uint8_t* data, int dataSize, int startPos)
{
  if (mXMLState) return false;
  const int n = NParams();
  if (n == 0) return true;
  // The long long product keeps the bound from overflowing. Example: startPos 2 and 3 parameters
  // need (2 + 3) * 8 = 40 bytes, with reading starting at byte 16.
  if (!data || startPos < 0 || ((long long)startPos + n) * (long long)sizeof(double) > (long long)dataSize)
    return false;
  const uint8_t* stored = data + (size_t)startPos * sizeof(double);
  for (int i = 0; i < n; ++i) {
    double value;
    std::memcpy(&value, stored + (size_t)i * sizeof(double), sizeof(value));
    float current, saved;
    if (!ToFloat(GetParam(i)->Value(), &current) || !ToFloat(value, &saved)) return false;
    if (!(std::fabs(current - saved) < 1e-05)) return false;  // float difference, double bound
  }
  return true;
}

void IPlugBase::SetPresetVendorInfo(const char* vendor, const char* name, const char* version)
{
  mPresetVendor.Set(vendor);
  mPresetPluginName.Set(name);
  mPresetVersion.Set(version);
}
