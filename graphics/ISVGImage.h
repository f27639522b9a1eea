#pragma once
// A skin picture: layers drawn one over the other, each holding one shape per frame; and the
// helpers the skin builders use to add text shapes and read colours.

#include "graphics/ISVGShape.h"

class ISVGLayer
{
public:
  ISVGLayer() = default;
  ~ISVGLayer();
  ISVGLayer(const ISVGLayer&) = delete;
  ISVGLayer& operator=(const ISVGLayer&) = delete;

  // A bitmap-font text shape (kShapeIText), appended to this layer and owned by it.
  ISVGShape* AddITextShape(WDL_String* text, const char* font, int size, int style, int hAlign, int vAlign,
                           int quality);
  // A vector text shape (kShapeText); the shape keeps the font pointer (pass string literals).
  ISVGShape* AddVectorText(WDL_String* text, const char* font, int size, int bold, int italic, int hAlign, int vAlign,
                           int quality);
  // Kind 0: vector text; kind 1: bitmap-font text at size + 3; any other kind adds nothing and
  // gives null. Style 0 plain, 1 bold, 2 italic.
  ISVGShape* AddText(int kind, WDL_String* text, const char* font, int size, int style, int hAlign, int vAlign);

  WDL_PtrList<ISVGShape> mShapes;  // one per frame; owned
  bool mVisible = true;
  bool mShowText = true;
};

class ISVGImage
{
public:
  ISVGImage() = default;
  ~ISVGImage();
  ISVGImage(const ISVGImage&) = delete;
  ISVGImage& operator=(const ISVGImage&) = delete;

  WDL_PtrList<ISVGLayer> mLayers;  // drawn in list order; owned
  bool mEnabled = true;
  bool mRescale = true;
  int mFrames = 0;
};

// Deletes every image of the list (null entries skipped) and empties the list.
void DeleteSVGImages(WDL_PtrList<ISVGImage>* images);

// "#rrggbb" and an alpha to a colour; a null or empty string gives opaque black. The digits
// after the first character are read up to the first character that is not one; of a longer
// number the last six digits count.
IColor IColorFromHex(const char* hex, int alpha);
