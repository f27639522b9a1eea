/*
 * Builds the user folder and its preset subfolder under the platform's user data folder, creating
 * each when missing.
 */
#include "product/IPlugPathes.h"

#include "platform/linux/UserFolders.h"

void IPlugPathes::Init()
{
  mUserFolder.Set("");
  mPresetFolder.Set("");

  WDL_String base;
  UserAppSupportFolder(&base);
  if (!base.GetLength()) return;

  // Adds a separator only when the folder path does not already end in one.
  if (base.Get()[base.GetLength() - 1] != '/') base.Append("/");
  base.Append("Brelvo");
  CreateFolderIfMissing(&base);
  base.Append("/");
  mUserFolder.Set(base.Get());

  base.Append("AAX");
  CreateFolderIfMissing(&base);
  base.Append("/");
  mPresetFolder.Set(base.Get());
}
