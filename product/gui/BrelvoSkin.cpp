// The product's skin: 63 vector pictures built in code, and their scaling to the GUI scale.
#include "product/gui/BrelvoSkin.h"

#include "graphics/ISVGImage.h"
#include "product/Brelvo.h"

namespace {
enum ETextStyle { kPlain = 0, kBold = 1 };
enum EHAlign { kLeft = 0, kCentre = 1, kRight = 2 };
constexpr int kVMiddle = 1;
constexpr int kVectorText = 0;
constexpr int kBitmapText = 1;

IColor Hex(const char* hex, int alpha = 255)
{
  return IColorFromHex(hex, alpha);
}

ISVGShape* NewRect(const IColor& color, double radius = 0.0)
{
  auto* shape = new ISVGShape();
  shape->mType = kShapeRoundRect;
  shape->mRectRadius = radius;
  shape->mColor = color;
  return shape;
}

// A rectangle whose radius and shadow offsets are pixels, rounded only at the corners given.
ISVGShape* NewPixelRect(const IColor& color, double radius, bool topLeft, bool topRight, bool bottomLeft,
                        bool bottomRight)
{
  ISVGShape* shape = NewRect(color, radius);
  shape->mAbsoluteUnits = true;
  shape->mRectCorners[0] = topLeft;
  shape->mRectCorners[1] = topRight;
  shape->mRectCorners[2] = bottomLeft;
  shape->mRectCorners[3] = bottomRight;
  return shape;
}

ISVGShape* WithShadow(ISVGShape* shape, double x, double y, double opacity)
{
  shape->mShadowOn = true;
  shape->mShadowX = x;
  shape->mShadowY = y;
  shape->mShadowOpacity = opacity;
  return shape;
}

ISVGShape* WithScale(ISVGShape* shape, double percent)
{
  shape->mScaleOn = true;
  shape->mScaleFromX = shape->mScaleFromY = percent;
  return shape;
}

ISVGShape* WithOutline(ISVGShape* shape, double width)
{
  shape->mFilled = false;
  shape->mLineWidth = width;
  return shape;
}

ISVGShape* WithRotation(ISVGShape* shape, double degrees)
{
  shape->mRotateOn = true;
  shape->mRotateFrom = degrees;
  return shape;
}

// Adds a text shape (vertically centred) to the layer; an empty text is written by a control.
ISVGShape* AddTextShape(ISVGLayer* layer, int kind, const char* text, const char* font, int size, int style, int hAlign,
                        const IColor& color)
{
  WDL_String copy(text);
  ISVGShape* shape = layer->AddText(kind, &copy, font, size, style, hAlign, kVMiddle);
  shape->mColor = color;
  return shape;
}

ISVGLayer* NewLayer(ISVGShape* frame0, ISVGShape* frame1 = nullptr)
{
  auto* layer = new ISVGLayer();
  layer->mShapes.Add(frame0);
  if (frame1) layer->mShapes.Add(frame1);
  return layer;
}

// Appends a layer; the image's frame count grows to the number of shapes the layer holds now.
// Shapes added to a layer after it was appended do not count as frames.
ISVGLayer* AppendLayer(ISVGImage* image, ISVGLayer* layer)
{
  image->mLayers.Add(layer);
  if (layer->mShapes.GetSize() > image->mFrames) image->mFrames = layer->mShapes.GetSize();
  return layer;
}

ISVGLayer* AppendEmptyLayer(ISVGImage* image)
{
  return AppendLayer(image, new ISVGLayer());
}

void BuildResizeGrip(ISVGImage* image)
{
  auto* lines = new ISVGShape();
  lines->mType = kShapeHLines;
  lines->mHLinesLength = 200;
  lines->mHLinesSpacing = 50;
  lines->mHLinesOneSided = true;
  lines->mColor = kColorGray;
  WithRotation(WithScale(WithOutline(lines, 30), 90), -45);
  AppendEmptyLayer(image)->mShapes.Add(lines);
}

void BuildPresetBox(ISVGImage* image)
{
  AppendEmptyLayer(image)->mShapes.Add(WithScale(NewRect(IColor(255, 33, 34, 35), 10), 95));
  // An empty family selects the font back end's default face.
  WithScale(AddTextShape(AppendEmptyLayer(image), kVectorText, "", "", 16, kBold, kCentre, IColor(255, 181, 185, 188)),
            95);
}

// A preset arrow, bright in frame 0 and dim in frame 1, lifted by 4 percent of its height.
void BuildArrow(ISVGImage* image, const char* arrow)
{
  auto* layer = new ISVGLayer();
  for (const char* hex : {"#efefef", "#8f8f8f"}) {
    ISVGShape* shape = WithScale(AddTextShape(layer, kVectorText, arrow, "Verdana", 30, kBold, kCentre, Hex(hex)), 70);
    shape->mTranslateOn = true;
    shape->mTranslateFromY = -4;
  }
  AppendLayer(image, layer);
}

void BuildMakerWord(ISVGImage* image, const IColor& color)
{
  ISVGShape* word = AddTextShape(AppendEmptyLayer(image), kVectorText, "", "Verdana", 18, kBold, kLeft, color);
  word->mFontItalic = 1;
  WithShadow(word, 1, 10, 25);
}

void BuildLogo(ISVGImage* image)
{
  auto* badge = new ISVGShape();
  badge->mType = kShapeEllipse;
  badge->mColor = IColor(255, 61, 62, 63);
  AppendEmptyLayer(image)->mShapes.Add(WithScale(WithShadow(badge, 5, 5, 25), 90));
  AddTextShape(AppendEmptyLayer(image), kVectorText, kLogoInitials, "Verdana", 18, kBold, kCentre, kColorWhite);
}

// Two frames of one bold text; the lit frame (frame 0 or 1) carries a shadow.
void BuildTextButton(ISVGImage* image, const char* text, int hAlign, int litFrame)
{
  auto* layer = new ISVGLayer();
  for (int frame = 0; frame < 2; ++frame) {
    const bool lit = frame == litFrame;
    ISVGShape* shape =
        AddTextShape(layer, kVectorText, text, "Verdana", 12, kBold, hAlign, Hex(lit ? "#efefef" : "#8f8f8f"));
    if (lit) WithShadow(shape, 5, 5, 25);
  }
  AppendLayer(image, layer);
}

// A text written by its control, in a layer appended empty (the image keeps 0 frames).
void BuildControlText(ISVGImage* image, const char* font, int size, int style, int hAlign, const IColor& color)
{
  AddTextShape(AppendEmptyLayer(image), kVectorText, "", font, size, style, hAlign, color);
}

// The same, in a layer appended with its shape (the image gets 1 frame).
ISVGShape* BuildCountedControlText(ISVGImage* image, int kind, const char* font, int size, int style, int hAlign,
                                   const IColor& color)
{
  auto* layer = new ISVGLayer();
  ISVGShape* shape = AddTextShape(layer, kind, "", font, size, style, hAlign, color);
  AppendLayer(image, layer);
  return shape;
}

// The light button body of switches and popups: a shadowed face and a faint outline.
void BuildButtonBody(ISVGImage* image)
{
  AppendEmptyLayer(image)->mShapes.Add(WithScale(WithShadow(NewRect(Hex("#d9d9d6"), 10), 0, 5, 25), 90));
  AppendEmptyLayer(image)->mShapes.Add(WithScale(WithOutline(NewRect(Hex("#000000", 64), 10), 1), 90));
}

void BuildSwitch(ISVGImage* image)
{
  BuildButtonBody(image);
  auto* layer = new ISVGLayer();
  AddTextShape(layer, kVectorText, "OFF", "Droid Sans", 12, kPlain, kCentre, Hex("#5a5b59"));
  AddTextShape(layer, kVectorText, "ON", "Droid Sans", 12, kBold, kCentre, Hex("#5a5b59"));
  AppendLayer(image, layer);
}

void BuildPopup(ISVGImage* image)
{
  BuildButtonBody(image);
  BuildControlText(image, "Droid Sans", 12, kPlain, kCentre, Hex("#5a5b59"));
}

void BuildValueButton(ISVGImage* image)
{
  AppendLayer(image, NewLayer(WithScale(WithShadow(NewRect(Hex("#44423c"), 10), 0, 5, 25), 90)));
  BuildCountedControlText(image, kVectorText, "Droid Sans", 12, kPlain, kCentre, Hex("#ffffe4"));
}

void BuildReadoutBox(ISVGImage* image, const char* hex)
{
  AppendLayer(image, NewLayer(WithScale(WithShadow(NewRect(Hex(hex), 10), 2, 2, 20), 90)));
}

// A value on a dark face, right-aligned and scaled to 80 percent.
void BuildValueFace(ISVGImage* image, const char* faceHex, const char* font, int size, int style, const char* textHex)
{
  AppendLayer(image, NewLayer(WithScale(NewRect(Hex(faceHex), 10), 90)));
  WithScale(BuildCountedControlText(image, kVectorText, font, size, style, kRight, Hex(textHex)), 80);
}

// The round "M" (match) button; the letter turns grey in frame 1.
void BuildMatchButton(ISVGImage* image, const char* hex)
{
  AppendLayer(image, NewLayer(WithScale(WithOutline(NewRect(Hex(hex), 50), 10), 90)));
  auto* layer = new ISVGLayer();
  AddTextShape(layer, kVectorText, "M", "Verdana", 10, kBold, kCentre, Hex(hex));
  AddTextShape(layer, kVectorText, "M", "Verdana", 10, kBold, kCentre, kColorGray);
  AppendLayer(image, layer);
}

void BuildReadoutImages(WDL_PtrList<ISVGImage>& images)
{
  BuildReadoutBox(images.Get(kSkinReadoutBox), "#eae7d4");
  BuildReadoutBox(images.Get(kSkinReadoutBoxAlt), "#ece2a6");
  WithScale(BuildCountedControlText(images.Get(kSkinReadoutCaption), kVectorText, "Verdana", 14, kPlain, kLeft,
                                    Hex("#404040")),
            90);
  WithScale(BuildCountedControlText(images.Get(kSkinReadoutCaptionSmall), kVectorText, "Verdana", 12, kPlain, kLeft,
                                    Hex("#404040")),
            90);
  BuildValueFace(images.Get(kSkinReadoutValue), "#242424", "Verdana", 34, kBold, "#ffffff");
  BuildValueFace(images.Get(kSkinReadoutValueSmall), "#242424", "Verdana", 24, kBold, "#ffffff");
  BuildCountedControlText(images.Get(kSkinReadoutUnit), kVectorText, "Verdana", 12, kPlain, kRight, Hex("#5c5b57"));
  BuildMatchButton(images.Get(kSkinMatchButton), "#5c5b57");
}

void BuildDialImages(WDL_PtrList<ISVGImage>& images)
{
  BuildValueFace(images.Get(kSkinDialValue), "#070809", "Repetition Scrolling", 40, kPlain, "#07daf8");
  BuildValueFace(images.Get(kSkinDialValueSmall), "#070809", "Repetition Scrolling", 30, kPlain, "#07daf8");
  BuildReadoutBox(images.Get(kSkinDialBox), "#070809");
  // Bitmap-font captions: the shape stores the size plus 3.
  WithScale(
      BuildCountedControlText(images.Get(kSkinDialCaption), kBitmapText, "Verdana", 14, kPlain, kLeft, Hex("#efe8a7")),
      90);
  WithScale(BuildCountedControlText(images.Get(kSkinDialCaptionSmall), kBitmapText, "Verdana", 12, kPlain, kLeft,
                                    Hex("#efe8a7")),
            90);
  BuildCountedControlText(images.Get(kSkinDialUnit), kVectorText, "Verdana", 12, kPlain, kRight, Hex("#efe8a7"));
  BuildMatchButton(images.Get(kSkinDialMatchButton), "#efe8a7");
}

void BuildMeterImages(WDL_PtrList<ISVGImage>& images)
{
  ISVGShape* back = NewPixelRect(Hex("#eae7d4"), 10, true, true, true, true);
  AppendEmptyLayer(images.Get(kSkinMeterBack))->mShapes.Add(WithShadow(back, 2, 2, 20));
  ISVGShape* caption =
      BuildCountedControlText(images.Get(kSkinMeterCaption), kVectorText, "Verdana", 12, kBold, kLeft, Hex("#3c3c3a"));
  WithRotation(caption, -90);

  ISVGImage* scaleLabel = images.Get(kSkinScaleLabel);
  AppendLayer(scaleLabel, NewLayer(NewRect(Hex("#f7f5ee"))));
  AppendLayer(scaleLabel, NewLayer(WithOutline(NewRect(Hex("#959490")), 10)));
  BuildCountedControlText(scaleLabel, kVectorText, "Verdana", 10, kBold, kCentre, Hex("#959490"));
  BuildCountedControlText(images.Get(kSkinChannelLabel), kVectorText, "Verdana", 10, kBold, kCentre, Hex("#959490"));
}

void BuildPanels(WDL_PtrList<ISVGImage>& images)
{
  ISVGShape* header = NewPixelRect(Hex("#e4d9bc"), 10, false, false, true, false);
  AppendEmptyLayer(images.Get(kSkinHeaderStrip))->mShapes.Add(WithShadow(header, 2, 2, 20));
  ISVGShape* panel = NewPixelRect(Hex("#e4d9bc"), 10, false, false, true, true);
  AppendEmptyLayer(images.Get(kSkinMeterPanel))->mShapes.Add(WithShadow(panel, 2, 2, 20));
}

void BuildHeaderImages(WDL_PtrList<ISVGImage>& images)
{
  BuildPresetBox(images.Get(kSkinPresetBox));
  BuildArrow(images.Get(kSkinPrevArrow), "<");
  BuildArrow(images.Get(kSkinNextArrow), ">");
  BuildMakerWord(images.Get(kSkinMakerWord1), Hex("#ffe268"));
  BuildMakerWord(images.Get(kSkinMakerWord2), kColorWhite);
  BuildControlText(images.Get(kSkinVersionText), "Droid Sans", 10, kPlain, kLeft, Hex("#DDEEFF"));
  BuildControlText(images.Get(kSkinTitle), "Verdana", 14, kPlain, kRight, Hex("#404040"));
  BuildLogo(images.Get(kSkinLogo));
  BuildControlText(images.Get(kSkinLogoLine), "Verdana", 8, kPlain, kRight, Hex("#404040"));
  BuildTextButton(images.Get(kSkinResetButton), "RESET", kCentre, 0);
  BuildTextButton(images.Get(kSkinHelpMark), "?", kLeft, 1);
}

void BuildSettingImages(WDL_PtrList<ISVGImage>& images)
{
  BuildControlText(images.Get(kSkinCaption), "Droid Sans", 12, kPlain, kCentre, Hex("#5a5b59"));
  BuildSwitch(images.Get(kSkinSwitch));
  BuildValueButton(images.Get(kSkinValueButton));
  for (int slot : {kSkinModePopup, kSkinChannelPopup, kSkinRmsModePopup, kSkinWeightPopup})
    BuildPopup(images.Get(slot));
}

// The three bands of a bar from the bottom: the level colour up to -6 dB, the warning colour up
// to 0 dB and the over colour above.
struct BarBands
{
  const char* level;
  const char* warning;
  const char* over;
};

// A vertical gradient of sharp bands under a cover that the bar's value moves up, uncovering
// the lower part of the gradient.
void MakeBarImage(ISVGImage* image, const BarBands& bands)
{
  image->mEnabled = true;
  ISVGShape* gradient = NewRect(Hex("#3e3e3e"));
  gradient->mGradientOn = true;
  gradient->mGradientHorizontal = false;
  const double warningStart = 0.75, overStart = 5.0 / 6.0, edge = 0.0001;
  const struct
  {
    const char* hex;
    double position;
  } stops[] = {{bands.level, 0.0},         {bands.level, warningStart},    {bands.warning, warningStart + edge},
               {bands.warning, overStart}, {bands.over, overStart + edge}, {bands.over, 1.0}};
  for (const auto& stop : stops) gradient->mGradientStops.Add(new ISVGGradientStop{Hex(stop.hex), stop.position});
  AppendEmptyLayer(image)->mShapes.Add(gradient);

  ISVGShape* cover = NewRect(Hex("#3e3e3e"));
  cover->mTranslateOn = true;
  cover->mTranslateFromX = cover->mTranslateToX = 0;
  cover->mTranslateFromY = 0;
  cover->mTranslateToY = -100;
  cover->mTranslateAnimate = true;
  AppendEmptyLayer(image)->mShapes.Add(cover);
}

// A dark lamp under the lamp colour, transparent in frame 0 and lit in frame 1.
void MakeLedImage(ISVGImage* image, const char* hex)
{
  image->mEnabled = true;
  AppendEmptyLayer(image)->mShapes.Add(NewRect(Hex("#3e3e3e")));
  AppendLayer(image, NewLayer(NewRect(Hex(hex, 0)), NewRect(Hex(hex, 255))));
}
}  // namespace

void Brelvo::CreateSkinImages()
{
  for (int slot = 0; slot < kNumSkinImages; ++slot) mSkinImages.Add(new ISVGImage());

  BuildResizeGrip(mSkinImages.Get(kSkinResizeGrip));
  BuildPanels(mSkinImages);
  BuildHeaderImages(mSkinImages);
  BuildSettingImages(mSkinImages);
  BuildReadoutImages(mSkinImages);
  BuildDialImages(mSkinImages);
  BuildMeterImages(mSkinImages);
  MakeOrangeLedImage(kSkinOrangeLed);
  MakeOrangeBarImage(kSkinOrangeBar);
  MakePeakTextImage(kSkinPeakText);
  MakeCyanBarImage(kSkinCyanBar);
  MakeCyanLedImage(kSkinCyanLed);

  // The resize grip keeps its size at every GUI scale.
  mSkinImages.Get(kSkinResizeGrip)->mRescale = false;

  // No shape runs the post effects, and every drop shadow is drawn unblurred.
  for (int slot = 0; slot < mSkinImages.GetSize(); ++slot) {
    ISVGImage* image = mSkinImages.Get(slot);
    for (int l = 0; l < image->mLayers.GetSize(); ++l) {
      ISVGLayer* layer = image->mLayers.Get(l);
      for (int s = 0; s < layer->mShapes.GetSize(); ++s) {
        layer->mShapes.Get(s)->mEffectsOn = false;
        layer->mShapes.Get(s)->mShadowBlurOn = false;
      }
    }
  }
}

void Brelvo::MakeOrangeBarImage(int imageIdx)
{
  if (ISVGImage* image = mSkinImages.Get(imageIdx)) MakeBarImage(image, {"#ffa540", "#e4d9bc", "#db693e"});
}

void Brelvo::MakeCyanBarImage(int imageIdx)
{
  if (ISVGImage* image = mSkinImages.Get(imageIdx)) MakeBarImage(image, {"#07daf8", "#8feefc", "#c1f5fd"});
}

void Brelvo::MakeOrangeLedImage(int imageIdx)
{
  if (ISVGImage* image = mSkinImages.Get(imageIdx)) MakeLedImage(image, "#db693e");
}

void Brelvo::MakeCyanLedImage(int imageIdx)
{
  if (ISVGImage* image = mSkinImages.Get(imageIdx)) MakeLedImage(image, "#c1f5fd");
}

void Brelvo::MakePeakTextImage(int imageIdx)
{
  ISVGImage* image = mSkinImages.Get(imageIdx);
  if (!image) return;
  image->mEnabled = true;
  BuildControlText(image, "Droid Sans", 8, kPlain, kCentre, kColorBlack);
}

void Brelvo::ScaleSkinImages()
{
  double scaleX, scaleY;
  GUIScalePair(&scaleX, &scaleY);
  for (int slot = 0; slot < mSkinImages.GetSize(); ++slot) {
    ISVGImage* image = mSkinImages.Get(slot);
    if (!image || !image->mRescale) continue;
    for (int l = 0; l < image->mLayers.GetSize(); ++l) {
      ISVGLayer* layer = image->mLayers.Get(l);
      for (int s = 0; s < layer->mShapes.GetSize(); ++s) {
        ISVGShape* shape = layer->mShapes.Get(s);
        shape->mScaleX = scaleX;
        shape->mScaleY = scaleY;
        shape->mIText.mSize = int(shape->mFontSize * scaleY);
        shape->mIText.mCached = nullptr;  // the font cache makes the font at the new size
      }
    }
  }
}
