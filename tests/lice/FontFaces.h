#pragma once
// What fontconfig says about the faces on this machine, asked independently of the kit's lookup.

#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/lice/lice.h"

// Whether fontconfig lists a face whose family is exactly this name.
inline bool FamilyInstalled(const char* family)
{
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// The first family name and the style stored in a font file.
inline std::string FamilyOfFile(const std::string& file)
{
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery((const FcChar8*)file.c_str(), 0, nullptr, &count);
  if (!pattern) return "";
  FcChar8* family = nullptr;
  std::string result = FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch ? (const char*)family : "";
  FcPatternDestroy(pattern);
  return result;
}

// The family of the face the kit loads for a name.
inline std::string KitFamily(const char* family, int weight = 400)
{
  LICE_HFONT font = LICE_CreateFont(12, 0, 0, 0, weight, false, false, false, 0, 0, 0, 0, family);
  if (!font) return "";
  const std::string result = FamilyOfFile(LICE_GetFontFile(font));
  LICE_DeleteFont(font);
  return result;
}
