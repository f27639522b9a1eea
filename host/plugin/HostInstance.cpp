/*
 * Runs one effect of a loaded module: Create makes the effect-parameters object, initialises it
 * with the host's controller and automation objects, lays out the render context from the
 * component's fields and lets the effect fill its private data. After that, the parameter methods
 * read and set values through the effect, Render points the context at the caller's buffers and
 * calls the component's render callback, and the state methods wrap effect data in chunk records.
 * The GUI object is made only on request, is initialised against the same parameters object, and
 * is torn down before it.
 */
#include "host/plugin/HostInstance.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "host/output/HostText.h"
#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"

HostInstance::HostInstance(const HostEffect& effect, const HostComponent& component)
    : mEffect(effect), mComponent(component)
{}

HostInstance::~HostInstance()
{
  // The GUI goes first because it was initialised with mParameters and may still refer to it.
  if (mGUI) {
    mGUI->Uninitialize();
    delete mGUI;
  }
  if (mParameters) {
    mParameters->Uninitialize();
    delete mParameters;
  }
}

std::unique_ptr<HostInstance> HostInstance::Create(const HostEffect& effect, const HostComponent& component,
                                                   double sampleRate, std::string* error)
{
  // The instance is owned from the start, so every early return below destroys it, and its
  // destructor uninitialises and deletes whatever was made so far.
  std::unique_ptr<HostInstance> instance(new HostInstance(effect, component));
  // The controller is filled before Initialize, so the effect sees the sample rate and stem
  // formats while it initialises.
  instance->mController.mSampleRate = float(sampleRate);
  instance->mController.mInputStemFormat = component.InputStemFormat();
  instance->mController.mOutputStemFormat = component.OutputStemFormat();
  if (!component.mProcessProc) {
    *error = "the component has no render callback";
    return nullptr;
  }

  AAX_CreateObjectProc create = effect.Proc(kAAXProcPtr_CreateEffectParameters);
  IACFUnknown* object = create ? create() : nullptr;
  if (!object) {
    *error = "the module made no effect-parameters object";
    return nullptr;
  }
  // When the object has no effect-parameters interface, it is deleted right away, because the
  // instance holds nothing that would delete it later.
  instance->mParameters = static_cast<AAX_IEffectParameters*>(object->QueryInterface(kAAXInterface_EffectParameters));
  if (!instance->mParameters) {
    delete object;
    *error = "the module's object has no effect-parameters interface";
    return nullptr;
  }

  const AAX_Result result = instance->mParameters->Initialize(&instance->mController, &instance->mAutomation);
  if (result != AAX_SUCCESS) {
    *error = "the effect's initialisation failed with code " + std::to_string(result);
    return nullptr;
  }
  // BuildContext must run first: ResetPrivateData hands the effect the private-data blocks it lays
  // out.
  if (!instance->BuildContext(error) || !instance->ResetPrivateData(error)) return nullptr;
  return instance;
}

// Lays out the render context: one pointer-sized field per described field index.
bool HostInstance::BuildContext(std::string* error)
{
  if (!mComponent.mAuxOutputStems.empty()) {
    *error = "this host has no auxiliary output stems";
    return false;
  }
  AAX_CFieldIndex fieldCount = 0;
  // The context is as long as the highest field index plus one: fields at 0 and 3 give four slots,
  // with 1 and 2 left null.
  for (const HostField& field : mComponent.mFields) fieldCount = std::max(fieldCount, field.mIndex + 1);
  mContext.assign(fieldCount, nullptr);
  // Side-chain support adds one input pointer after the main inputs; Render keeps it null.
  const int sideChain = mComponent.Property(kAAXProperty_SupportsSideChain, 0) ? 1 : 0;
  mInputs.assign(size_t(NumInputs() + sideChain), nullptr);
  mOutputs.assign(size_t(NumOutputs()), nullptr);

  for (const HostField& field : mComponent.mFields) {
    void*& slot = mContext[field.mIndex];
    switch (field.mKind) {
    // The audio fields point at the arrays themselves, whose entries Render rewrites each block;
    // these pointers stay valid only while mInputs and mOutputs keep their size.
    case HostField::kAudioIn: slot = mInputs.data(); break;
    case HostField::kAudioOut: slot = mOutputs.data(); break;
    case HostField::kBufferLength: slot = &mBufferLength; break;
    case HostField::kSideChainIn: slot = &mSideChainIndex; break;
    case HostField::kMeters:
      // Meter values start at 0; the callback reaches them through an array of pointers, one per
      // meter ID in declared order.
      mMeterValues.assign(field.mMeterIDs.size(), 0.0f);
      mMeterPointers.clear();
      for (float& value : mMeterValues) mMeterPointers.push_back(&value);
      slot = mMeterPointers.data();
      break;
    case HostField::kMIDINode:
      slot = field.mNodeType == kAAX_MIDINode_Transport ? static_cast<AAX_IMIDINode*>(&mTransport)
                                                        : static_cast<AAX_IMIDINode*>(&mMIDINode);
      break;
    case HostField::kPrivateData:
      // The block has (mSize + 7) / 8 elements, rounding up, so 20 bytes gives 3; a field of size
      // 0 gets a null slot.
      mPrivateBlocks.emplace_back(size_t(field.mSize + 7) / 8, 0);
      slot = field.mSize > 0 ? mPrivateBlocks.back().data() : nullptr;
      break;
    }
  }
  return true;
}

// Lets the instance fill every private-data block (the instance pointer among them).
bool HostInstance::ResetPrivateData(std::string* error)
{
  for (const HostField& field : mComponent.mFields) {
    if (field.mKind != HostField::kPrivateData) continue;
    // Each block goes to the effect with its declared size, not its rounded-up length; any failure
    // makes Create fail.
    const AAX_Result result = mParameters->ResetFieldData(field.mIndex, mContext[field.mIndex], uint32_t(field.mSize));
    if (result != AAX_SUCCESS) {
      *error = "the effect could not fill its render field " + std::to_string(field.mIndex) + " (code " +
               std::to_string(result) + ")";
      return false;
    }
  }
  return true;
}

// ---- Parameters ----

bool HostInstance::GetParameterInfo(AAX_CParamID id, HostParameterInfo* info) const
{
  std::string name;
  // Only the name decides success; the other getters' results are ignored, and a field they fail
  // to fill keeps its default.
  if (mParameters->GetParameterName(id, &name) != AAX_SUCCESS) return false;
  info->mID = id;
  info->mName = name;
  mParameters->GetParameterType(id, &info->mType);
  mParameters->GetParameterNumberOfSteps(id, &info->mSteps);
  mParameters->GetParameterIsAutomatable(id, &info->mAutomatable);
  mParameters->GetParameterNormalizedValue(id, &info->mNormalized);
  mParameters->GetParameterDefaultNormalizedValue(id, &info->mDefault);
  mParameters->GetParameterValueString(id, &info->mText);
  // The default, minimum and maximum texts come from normalized 0 and 1 as the range ends;
  // SetParameterFromAssignment quotes the ends in its message.
  mParameters->GetParameterStringFromValue(id, info->mDefault, &info->mDefaultText);
  mParameters->GetParameterStringFromValue(id, 0.0, &info->mMinText);
  mParameters->GetParameterStringFromValue(id, 1.0, &info->mMaxText);
  return true;
}

std::vector<HostParameterInfo> HostInstance::ListParameters() const
{
  std::vector<HostParameterInfo> list;
  int32_t count = 0;
  mParameters->GetNumberOfParameters(&count);
  for (int32_t i = 0; i < count; ++i) {
    AAX_CParamID id = nullptr;
    HostParameterInfo info;
    // An index whose ID or name cannot be read is skipped, so the list can be shorter than the
    // count and positions need not match indices.
    if (mParameters->GetParameterIDFromIndex(i, &id) == AAX_SUCCESS && GetParameterInfo(id, &info))
      list.push_back(info);
  }
  return list;
}

std::string HostInstance::FindParameterByName(const std::string& name) const
{
  // Names compare exactly, case included; with duplicate names the first in the effect's order
  // wins, and each call rebuilds the whole list.
  for (const HostParameterInfo& info : ListParameters())
    if (info.mName == name) return info.mID;
  return std::string();
}

AAX_Result HostInstance::SetParameter(AAX_CParamID id, double normalizedValue)
{
  const AAX_Result result = mParameters->UpdateParameterNormalizedValue(id, normalizedValue);
  // The GUI is told only of changes the effect accepted.
  if (result == AAX_SUCCESS && mGUI) mGUI->ParameterUpdated(id);
  return result;
}

namespace {

// The number a text is, whole; false for a text that is no number or more than one.
bool NumberOfText(const std::string& text, double* number)
{
  size_t consumed = 0;
  // The whole text must be the number, so "4 Ch." fails here although NumberShownBy accepts it.
  return aax_display::ParseNumber(text, number, &consumed) && consumed == text.size();
}

// The number a choice shows: all of its text ("5.1") or its start before a blank and a unit
// ("4 Ch."); false for a choice that shows none ("Stereo", "AES17").
bool NumberShownBy(const std::string& choice, double* number)
{
  size_t consumed = 0;
  return aax_display::ParseNumber(choice, number, &consumed) && (consumed == choice.size() || choice[consumed] == ' ');
}

// Whether a list has a choice that shows a number: such a list names its choices by their texts and
// those numbers, never by their positions, which would read a number two ways ("4" as the fifth
// choice, or as the one that shows 4).
bool HasNumberChoice(const std::vector<std::string>& choices)
{
  double number = 0.0;
  return std::any_of(choices.begin(), choices.end(),
                     [&number](const std::string& choice) { return NumberShownBy(choice, &number); });
}

// The one choice that shows the number value is ("4" for "4.0" or "4 Ch."); false for none or several.
bool ChoiceOfNumber(const std::vector<std::string>& choices, const std::string& value, size_t* index)
{
  double wanted = 0.0, number = 0.0;
  if (!NumberOfText(value, &wanted)) return false;
  size_t found = 0;
  for (size_t k = 0; k < choices.size(); ++k)
    if (NumberShownBy(choices[k], &number) && number == wanted) {
      *index = k;
      ++found;
    }
  return found == 1;
}

// The choice at a position counted from 0, written as digits only (so "1.6" or "-0" names none).
bool ChoiceAtPosition(const std::vector<std::string>& choices, const std::string& value, size_t* index)
{
  // At most nine digits keeps stoul under 1,000,000,000, so it cannot overflow; leading zeros are
  // allowed, and "07" names position 7.
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  *index = size_t(std::stoul(value));
  return *index < choices.size();
}

// The message for a value that names no choice of a list: the choices, and how else they are named.
std::string NoChoiceMessage(const std::string& name, const std::string& text, const std::vector<std::string>& choices)
{
  std::string list;
  for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + Quoted(choice);
  // The message names the same fallback ChoiceFromText uses for this list; choices.size() - 1
  // cannot wrap because a list has at least two choices.
  const std::string others = HasNumberChoice(choices)
                                 ? " (written as shown: the case counts), or the number a choice shows"
                                 : " (written as shown: the case counts), or a choice's number from 0 to " +
                                       std::to_string(choices.size() - 1);
  return Quoted(text) + " is not a value of " + Quoted(name) + ": its choices are " + list + others;
}

}  // namespace

std::vector<std::string> HostInstance::Choices(const HostParameterInfo& info) const
{
  constexpr int32_t kMostChoices = 256;  // more steps than this make a number, not a list
  std::vector<std::string> choices;
  if (info.mType != AAX_eParameterType_Discrete || info.mSteps < 2 || info.mSteps > kMostChoices) return choices;
  for (int32_t step = 0; step < info.mSteps; ++step) {
    std::string text;
    // Step k is read at k / (steps - 1): three steps give 0, 0.5 and 1.
    mParameters->GetParameterStringFromValue(info.mID.c_str(), double(step) / double(info.mSteps - 1), &text);
    choices.push_back(text);
  }
  return choices;
}

bool HostInstance::ChoiceFromText(const std::vector<std::string>& choices, const std::string& text, size_t* index)
{
  const std::string value = aax_display::Trim(text);
  // The trimmed text is matched exactly before any number or position, so a choice whose text is
  // "2" is found as text first.
  const auto shown = std::find(choices.begin(), choices.end(), value);
  if (shown != choices.end()) {
    *index = size_t(shown - choices.begin());
    return true;
  }
  // With "Mono", "Stereo", "4 Ch.", the value "4.0" picks index 2, and "1" names nothing because
  // no choice shows 1 and positions are not used; with "Off", "On", "1" picks "On" by position.
  return HasNumberChoice(choices) ? ChoiceOfNumber(choices, value, index) : ChoiceAtPosition(choices, value, index);
}

HostInstance::Assignment HostInstance::SetParameterFromAssignment(const std::string& assignment, std::string* error)
{
  // The split is at the first '=', so "Mix=a=b" gives the name "Mix" and the value "a=b".
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    *error = Quoted(assignment) + " is not of the form Name=value";
    return Assignment::kWrong;
  }
  const std::string name = assignment.substr(0, equals), text = assignment.substr(equals + 1);
  const std::string id = FindParameterByName(name);
  HostParameterInfo info;
  if (id.empty() || !GetParameterInfo(id.c_str(), &info)) {
    *error = "no parameter is named " + Quoted(name);
    return Assignment::kWrong;
  }
  if (info.IsOutput()) {
    *error = Quoted(name) + " is an output parameter: the effect writes it, --set cannot";
    return Assignment::kWrong;
  }
  double normalized = 0.0;
  const std::vector<std::string> choices = Choices(info);
  if (!choices.empty()) {
    size_t index = 0;
    if (!ChoiceFromText(choices, text, &index)) {
      *error = NoChoiceMessage(name, text, choices);
      return Assignment::kWrong;
    }
    // The index maps back to the value Choices read it from: index 1 of three choices gives 0.5.
    normalized = double(index) / double(choices.size() - 1);
  } else if (mParameters->GetParameterValueFromString(id.c_str(), &normalized, text) != AAX_SUCCESS) {
    *error = Quoted(text) + " is not a value of " + Quoted(name) + " (a display text, or a number from " +
             info.mMinText + " to " + info.mMaxText + ")";
    return Assignment::kWrong;
  }
  // Failures above lie in the assignment itself (kWrong); a failure here comes from the effect
  // (kRefused).
  const AAX_Result result = SetParameter(id.c_str(), normalized);
  if (result != AAX_SUCCESS) {
    *error = "the effect refused " + Quoted(name) + " (code " + std::to_string(result) + ")";
    return Assignment::kRefused;
  }
  return Assignment::kApplied;
}

// ---- Rendering ----

void HostInstance::Render(const float* const* inputs, float* const* outputs, int nFrames)
{
  // inputs must hold NumInputs() pointers and outputs NumOutputs(); any entry past the main
  // inputs, the side-chain one, is set to null.
  for (size_t c = 0; c < mInputs.size(); ++c)
    mInputs[c] = c < size_t(NumInputs()) ? const_cast<float*>(inputs[c]) : nullptr;
  for (size_t c = 0; c < mOutputs.size(); ++c) mOutputs[c] = outputs[c];
  mBufferLength = nFrames;
  // The callback takes the begin and end of an array of context pointers; this instance passes a
  // range of one.
  void* const contexts[1] = {mContext.data()};
  mComponent.mProcessProc(contexts, contexts + 1);
  // The transport moves on only after the callback has run on this block.
  mTransport.Advance(nFrames, SampleRate());
}

AAX_Result HostInstance::Notify(AAX_CTypeID type)
{
  return mParameters->NotificationReceived(type, nullptr, 0);
}

bool HostInstance::GetCustomText(AAX_CTypeID type, std::string* text) const
{
  uint32_t written = 0;
  // The first call, with no buffer, must answer AAX_ERROR_INVALID_ARGUMENT and put the needed size
  // in written; any other answer, or size 0, means no text.
  if (mParameters->GetCustomData(type, 0, nullptr, &written) != AAX_ERROR_INVALID_ARGUMENT || written == 0)
    return false;
  std::vector<char> data(written);
  if (mParameters->GetCustomData(type, written, data.data(), &written) != AAX_SUCCESS) return false;
  // The text ends at the first NUL or at the end of the buffer, whichever comes first.
  text->assign(data.data(), strnlen(data.data(), data.size()));
  return true;
}

// ---- State ----

std::vector<uint64_t> HostInstance::MakeChunkRecord(AAX_CTypeID chunkID, size_t capacity) const
{
  // The record sits in 64-bit words, so it is 8-byte aligned, rounded up to whole words with one
  // spare word; zero filling keeps fName terminated, since strncpy copies at most one character
  // fewer than it holds.
  std::vector<uint64_t> storage((kAAX_ChunkHeaderSize + capacity + 7) / 8 + 1, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  record->fSize = int32_t(capacity);
  record->fVersion = 1;
  // Each ID comes from the component's properties, 0 when undeclared.
  record->fManID = AAX_CTypeID(mComponent.Property(kAAXProperty_ManufacturerID, 0));
  record->fProductID = AAX_CTypeID(mComponent.Property(kAAXProperty_ProductID, 0));
  record->fPlugInID = AAX_CTypeID(mComponent.Property(kAAXProperty_PlugInID_Native, 0));
  record->fChunkID = chunkID;
  // The effect's first name is used, cut to fit fName; an effect without names gets an empty one.
  const std::string name = mEffect.mNames.empty() ? std::string() : mEffect.mNames.front();
  std::strncpy(record->fName, name.c_str(), sizeof(record->fName) - 1);
  return storage;
}

AAX_Result HostInstance::SaveState(std::vector<uint8_t>* data)
{
  AAX_CTypeID chunkID = 0;
  // Only the chunk at index 0 is saved; LoadState uses the same one.
  AAX_Result result = mParameters->GetChunkIDFromIndex(0, &chunkID);
  if (result != AAX_SUCCESS) return result;
  uint32_t size = 0;
  result = mParameters->GetChunkSize(chunkID, &size);
  if (result != AAX_SUCCESS) return result;
  std::vector<uint64_t> storage = MakeChunkRecord(chunkID, size);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  result = mParameters->GetChunk(chunkID, record);
  if (result != AAX_SUCCESS) return result;
  // The size the effect reports is clamped to 0..size: -1 gives 0, and 300 with a size of 200
  // gives 200, so the copy stays inside the record.
  const size_t written = size_t(std::min<int64_t>(std::max<int32_t>(record->fSize, 0), size));
  data->assign(record->fData, record->fData + written);
  return AAX_SUCCESS;
}

AAX_Result HostInstance::LoadState(const std::vector<uint8_t>& data)
{
  AAX_CTypeID chunkID = 0;
  AAX_Result result = mParameters->GetChunkIDFromIndex(0, &chunkID);
  if (result != AAX_SUCCESS) return result;
  // The record's size field is an int32_t, so longer data cannot be described.
  if (data.size() > size_t(INT32_MAX)) return AAX_ERROR_INVALID_ARGUMENT;  // more than the size field carries
  std::vector<uint64_t> storage = MakeChunkRecord(chunkID, data.size());
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  // Empty data skips the copy and sends a record of size 0.
  if (!data.empty()) std::memcpy(record->fData, data.data(), data.size());
  return mParameters->SetChunk(chunkID, record);
}

// ---- GUI object ----

bool HostInstance::CreateGUI(std::string* error)
{
  // Repeated calls make no second GUI object.
  if (mGUI) return true;
  AAX_CreateObjectProc create = mEffect.Proc(kAAXProcPtr_CreateEffectGUI);
  IACFUnknown* object = create ? create() : nullptr;
  if (!object) {
    *error = "the effect has no GUI object";
    return false;
  }
  mGUI = static_cast<AAX_IEffectGUI*>(object->QueryInterface(kAAXInterface_EffectGUI));
  if (!mGUI) {
    // Without the GUI interface, the object is deleted here, since mGUI stays null and the
    // destructor would not reach it.
    delete object;
    *error = "the module's GUI object has no GUI interface";
    return false;
  }
  const AAX_Result result = mGUI->Initialize(mParameters);
  if (result != AAX_SUCCESS) {
    *error = "the GUI object's initialisation failed with code " + std::to_string(result);
    return false;
  }
  return true;
}

AAX_Point HostInstance::ViewSize() const
{
  AAX_Point size;
  // Without a GUI, or when GetViewSize does not fill it, the size is whatever AAX_Point's
  // construction gives.
  if (mGUI) mGUI->GetViewSize(&size);
  return size;
}

AAX_Result HostInstance::SetViewContainer(HostViewContainer* container)
{
  // Before CreateGUI has made a GUI, the call gives AAX_ERROR_NULL_OBJECT.
  return mGUI ? mGUI->SetViewContainer(container) : AAX_ERROR_NULL_OBJECT;
}
