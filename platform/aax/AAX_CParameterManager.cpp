/*
 * Keeps parameters in insertion order, so an index names the same parameter until
 * RemoveAllParameters. Lookups by identifier compare strings one by one.
 */
#include "platform/aax/AAX_CParameterManager.h"

#include <cstring>

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
  // Ownership is taken on the first line, so a refused parameter is deleted when the function
  // returns.
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (!owned) return AAX_ERROR_NULL_OBJECT;
  if (GetParameterByID(owned->Identifier())) return AAX_ERROR_DUPLICATE;
  mParameters.push_back(std::move(owned));
  return AAX_SUCCESS;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
  if (!id) return nullptr;
  for (const auto& parameter : mParameters)
    if (std::strcmp(parameter->Identifier(), id) == 0) return parameter.get();
  return nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
  if (index < 0 || index >= NumParameters()) return nullptr;
  return mParameters[size_t(index)].get();
}
