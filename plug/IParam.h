#pragma once
// One plug-in parameter: kind, range, step, shape, default and current value, texts, and the
// conversions between real values and their normalised (0..1) form that host and GUI exchange.

#include <atomic>
#include <cstddef>

#include "platform/wdl/WDL_HeapBuf.h"

struct ValPair
{
  double mReal = 0.0;
  double mNormalized = 0.0;
};

// Piecewise-linear mapping between real and normalised values; points sorted ascending.
struct ICustomShape
{
  ValPair* mPoints = nullptr;  // owned by the parameter
  int mCount = 0;
  ValPair mLower;
  ValPair mUpper;
};

class IParam
{
public:
  enum EParamType { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4 };

  static constexpr int kTextLength = 32;  // name, label, group and display texts, NUL included

  struct DisplayText
  {
    int mValue;
    char mText[kTextLength];
  };

  IParam() = default;
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", const char* group = "");
  void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "",
               const char* group = "");
  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);
  void SetShape(double shape);
  // Sets a piecewise-linear mapping instead of the shape exponent; points are copied.
  // False (and nothing changed) for fewer than one point or a null array.
  bool SetCustomShape(const ValPair* points, int count);
  void SetDisplayText(int value, const char* text);

  // Plain value access. Set stores the value as given; loads clamp before calling it.
  // (Out of line: inlined where the parameter's pointer might be null, GCC 12 takes the atomic
  // access for an overflow and warns.)
  void Set(double value);
  double Value() const;
  int Int() const;  // value truncated towards zero, limited to the int range (0 for NaN)
  bool Bool() const { return Value() >= 0.5; }

  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetShape() const { return mShape; }
  double GetDefault() const { return mDefault; }
  int GetPrecision() const { return mDisplayPrecision; }
  bool GetCanAutomate() const { return mCanAutomate; }
  bool GetIsPartialState() const { return mIsPartialState; }
  void SetIsPartialState(bool partial) { mIsPartialState = partial; }
  bool GetNegateDisplay() const { return mNegateDisplay; }
  bool HasCustomShape() const { return mUseCustomShape; }

  // Value limited to [min, max]: infinities give the nearer end, NaN the minimum. Every value set
  // from outside (loads, output meters) and every normalised value passes this one rule, so
  // ToNormalized(v) == ToNormalized(Clamp(v)).
  double Clamp(double value) const;

  // Clamped to 0..1, mapped, taken to the step (a double only when it lies within a millionth
  // of a step of a multiple, which removes the noise of a normalised round trip), then limited
  // to the range by Clamp.
  double FromNormalized(double normalized) const;
  double FromNormalizedUnclamped(double normalized) const;
  double ToNormalized(double value) const;
  void SetNormalized(double normalized);  // NaN is ignored, as the host's parameter does
  double GetNormalized() const { return ToNormalized(Value()); }

  // Writes the display text of a value into text (at most textSize - 1 characters). A normalised
  // value shows the value the parameter would take from it (FromNormalized).
  void GetDisplayForHost(double value, bool normalized, char* text, bool withDisplayText, std::size_t textSize) const;
  template <std::size_t N>
  void GetDisplayForHost(double value, bool normalized, char (&text)[N], bool withDisplayText = true) const
  {
    GetDisplayForHost(value, normalized, text, withDisplayText, N);
  }
  template <std::size_t N>
  void GetDisplayForHost(char (&text)[N], bool withDisplayText = true) const
  {
    GetDisplayForHost(Value(), false, text, withDisplayText, N);
  }

  const char* GetDisplayText(int value) const;
  const char* GetNameForHost() const { return mName; }
  const char* GetLabelForHost() const;
  const char* GetGroupForHost() const { return mGroup; }
  int NDisplayTexts() const { return mDisplayTexts.GetSize(); }
  // Text of entry index (and its value through value when given); "" for an index outside the list.
  const char* GetDisplayTextAtIdx(int index, int* value = nullptr) const;
  bool MapDisplayText(const char* text, int* value) const;

private:
  void InitCommon(EParamType type, const char* name, double defaultValue, const char* label, const char* group);
  double ShapeFromNormalized(double normalized) const;
  double SnapToStep(double value) const;

  static constexpr double kSnapTolerance = 1e-6;  // in steps

  EParamType mType = kTypeNone;
  // Host threads set it under the plug-in's lock while the editor's controls read it to draw.
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mShape = 1.0;
  double mDefault = 0.0;
  bool mUseCustomShape = false;
  int mDisplayPrecision = 0;
  char mName[kTextLength] = {};
  char mLabel[kTextLength] = {};
  char mGroup[kTextLength] = {};
  bool mNegateDisplay = false;
  bool mCanAutomate = true;
  ICustomShape mCustomShape;
  bool mIsPartialState = true;
  WDL_TypedBuf<DisplayText> mDisplayTexts{256};
};
