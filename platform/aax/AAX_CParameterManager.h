// Owns an effect's host parameters and finds them by identifier.
#pragma once

#include <memory>
#include <vector>

#include "platform/aax/AAX_IParameter.h"

class AAX_CParameterManager
{
public:
  // Takes ownership. A null parameter or an identifier already present is refused (and deleted).
  AAX_Result AddParameter(AAX_IParameter* parameter);
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  AAX_IParameter* GetParameter(int32_t index) const;
  int32_t NumParameters() const { return int32_t(mParameters.size()); }
  void RemoveAllParameters() { mParameters.clear(); }

private:
  std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};
