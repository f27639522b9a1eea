/*
 * Free functions do the picture work that every vector-skinned control shares, and ISVGControl
 * forwards to them with its own rectangle and blend. A control that shows text first writes it
 * into the value shape through SetSVGValueText, then draws with DrawSVGImage. The text written
 * stays in the image until it is written again.
 */
#include "graphics/controls/ISVGControl.h"

void DrawSVGImage(IGraphics* graphics, ISVGImage* image, int frame, double t, const IRECT& rect, IChannelBlend* blend)
{
  if (!image || !image->mEnabled) return;
  for (int i = 0; i < image->mLayers.GetSize(); ++i) {
    ISVGLayer* layer = image->mLayers.Get(i);
    const int nShapes = layer ? layer->mShapes.GetSize() : 0;
    if (nShapes == 0 || !layer->mVisible) continue;
    // Whether a layer is a text layer is judged by its first shape's type only.
    const int firstType = layer->mShapes.Get(0)->mType;
    if ((firstType == kShapeText || firstType == kShapeIText) && !layer->mShowText) continue;
    // The frame is clamped to the layer's shapes: with 3 shapes, frame -1 draws shape 0 and frame
    // 5 draws shape 2.
    ISVGShape* shape = layer->mShapes.Get(frame < 0 ? 0 : (frame < nShapes ? frame : nShapes - 1));
    shape->mArcT = shape->mTicksT = shape->mColorT = t;
    shape->mScaleT = shape->mTranslateT = shape->mRotateT = t;
    shape->Draw(graphics, rect, blend);
  }
}

ISVGShape* SVGValueShape(ISVGImage* image)
{
  if (!image || image->mLayers.GetSize() == 0) return nullptr;
  ISVGLayer* last = image->mLayers.Get(image->mLayers.GetSize() - 1);
  return last ? last->mShapes.Get(0) : nullptr;
}

void SetSVGValueText(ISVGImage* image, const char* text, int maxLength)
{
  if (ISVGShape* shape = SVGValueShape(image)) shape->mText.Set(text ? text : "", maxLength);
}

int SVGFrameFromValue(const ISVGImage* image, double value)
{
  const int n = image ? image->mFrames : 0;
  if (n < 2) return 0;
  // Adding 0.5 before truncating rounds to the nearest frame. With mFrames 5 and value 0.6, 4 *
  // 0.6 + 0.5 = 2.9 gives frame 2; value 0.9 gives 4.1, held at frame 4.
  const double frame = (n - 1) * value + 0.5;
  if (!(frame >= 1.0)) return 0;  // also a value that is not a number
  return frame >= n - 1 ? n - 1 : (int)frame;
}

IRECT SVGImageDrawRECT(const ISVGImage* image, const IRECT& rect)
{
  IRECT area = rect;
  // An empty rectangle comes back as it is, without asking any shape.
  if (!image || rect.Empty()) return area;
  for (int i = 0; i < image->mLayers.GetSize(); ++i) {
    const ISVGLayer* layer = image->mLayers.Get(i);
    for (int j = 0; layer && j < layer->mShapes.GetSize(); ++j)
      area = area.Union(layer->mShapes.Get(j)->GetSurfaceRECT(rect));
  }
  return area;
}

ISVGControl::ISVGControl(IPlugBase* plug, int paramIdx, ISVGImage* image, IRECTResize layout)
    : IControl(plug, paramIdx, IChannelBlend(IChannelBlend::kBlendNone, 1.0f), layout), mImage(image)
{}

IRECT ISVGControl::GetDrawRECT()
{
  return SVGImageDrawRECT(mImage, mRECT);
}

void ISVGControl::DrawImage(IGraphics* graphics, int frame, double t)
{
  DrawSVGImage(graphics, mImage, frame, t, mRECT, &mBlend);
}

void ISVGControl::DrawImageWithText(IGraphics* graphics, const char* text, int maxLength)
{
  SetSVGValueText(mImage, text, maxLength);
  DrawImage(graphics, 0, 0.0);
}
