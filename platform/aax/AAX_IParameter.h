// A host parameter as the host and the parameter manager see it.
#pragma once

#include <string>

#include "platform/aax/AAX.h"

enum AAX_EParameterType : int32_t {
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

class AAX_IParameter
{
public:
  virtual ~AAX_IParameter() {}

  virtual AAX_CParamID Identifier() const = 0;
  virtual const std::string& Name() const = 0;
  virtual bool Automatable() const = 0;

  virtual void SetNumberOfSteps(uint32_t steps) = 0;
  virtual uint32_t GetNumberOfSteps() const = 0;
  virtual void SetType(AAX_EParameterType type) = 0;
  virtual AAX_EParameterType GetType() const = 0;

  // Applies a normalised value (clamped to 0..1; a value that is not a number is ignored).
  virtual void UpdateNormalizedValue(double normalizedValue) = 0;
  virtual double GetNormalizedValue() const = 0;
  virtual double GetNormalizedDefaultValue() const = 0;

  // The current value in the parameter's own type; false when the type differs.
  virtual bool GetValueAsBool(bool* value) const = 0;
  virtual bool GetValueAsInt32(int32_t* value) const = 0;
  virtual bool GetValueAsDouble(double* value) const = 0;

  // Display texts of the current value and of any normalised value.
  virtual bool GetValueString(std::string* text) const = 0;
  virtual bool GetNormalizedValueString(double normalizedValue, std::string* text) const = 0;
  // The normalised value of a display text or of a number in the parameter's unit; false when the
  // text is neither, or the number lies outside the parameter's range.
  virtual bool GetNormalizedValueFromString(const std::string& text, double* normalizedValue) const = 0;
};
