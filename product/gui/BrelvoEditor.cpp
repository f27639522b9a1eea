// The editor's open and close hooks of the product.
#include "graphics/IGraphics.h"
#include "product/Brelvo.h"

void Brelvo::OnGUIOpen()
{
  // The first open gives the window the current GUI scale; later opens find it as it was left.
  if (!mGUIOpened && mGraphics)
    Graphics()->Resize(int(mGUIBaseWidth * mGUIScaleX), int(mGUIBaseHeight * mGUIScaleY), true);
  mGUIOpened = true;
}

void Brelvo::OnGUIClose() {}
