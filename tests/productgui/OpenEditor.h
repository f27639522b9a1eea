// The product's editor as a host shows it: the plug-in created through its effect description and
// its editor opened in a real GTK window. Fonts are pinned to the free faces the skin falls back to.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "graphics/controls/ISVGDisplayControls.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "host/plugin/HostDescription.h"
#include "host/plugin/HostInstance.h"
#include "host/plugin/HostInterfaces.h"
#include "plug/aax/AAXDescription.h"
#include "plug/aax/AAX_CEffectGUI_IPLUG.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/product/BrelvoTestSupport.h"

inline const bool kFontsPinned = setenv("FONTCONFIG_FILE", BRELVO_PRODUCTGUI_TEST_DIR "/fonts.conf", 1) == 0;

inline IACFUnknown* CreateBrelvo()
{
  return static_cast<AAX_CIPlugParameters*>(new Brelvo());
}

// One Brelvo instance with its editor in a window of its own.
class OpenEditor
{
public:
  OpenEditor()
  {
    EXPECT_EQ(DescribeEffect(&mCollection, kAAXPlugInfo, CreateBrelvo, AAX_CEffectGUI_IPLUG::Create), AAX_SUCCESS);
    std::string error;
    for (const HostComponent* component : mCollection.mEffects.at(0)->mComponents)
      if (AAX_StemChannelCount(component->InputStemFormat()) == 2)
        mInstance = HostInstance::Create(*mCollection.mEffects.at(0), *component, 48000.0, &error);
    EXPECT_TRUE(mInstance) << error;
    EXPECT_TRUE(mInstance->CreateGUI(&error)) << error;
    mPlug = dynamic_cast<Brelvo*>(mInstance->Parameters());
    // The version text carries the build date; the pictures show a fixed one of the same form.
    dynamic_cast<ISVGTextControl*>(Graphics()->GetControl(19))->SetText("V4.3.13 Build: Feb 10 2021 AAX x64");
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(mWindow);
    gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
    mContainer.reset(new HostViewContainer(mWindow));
  }

  ~OpenEditor()
  {
    if (mInstance) mInstance->SetViewContainer(nullptr);
    mInstance.reset();
    gtk_widget_destroy(mWindow);
    g_object_unref(mWindow);
    Pump(10);
  }

  IGraphicsLinux* Graphics() const { return static_cast<IGraphicsLinux*>(mPlug->GetGUI()); }

  // Sets a parameter as the host does, on this (the GUI) thread.
  void Set(int index, double value)
  {
    const std::string id = std::to_string(index + 1);
    mInstance->SetParameter(id.c_str(), mPlug->GetParam(index)->ToNormalized(value));
  }

  void Open()
  {
    OpenForInput();
    Pump(150);
  }

  // Opens the editor and waits for its first frame only: enough for a test that acts on the
  // controls and reads their values, not the pixels.
  void OpenForInput()
  {
    ASSERT_EQ(mInstance->SetViewContainer(mContainer.get()), AAX_SUCCESS);
    gtk_widget_show_all(mWindow);
    WaitForFrame();
  }

  void Close()
  {
    mInstance->SetViewContainer(nullptr);
    gtk_widget_hide(mWindow);
    Pump(10);
  }

  // Lets the frame timer redraw whatever changed.
  void Settle()
  {
    WaitForFrame();
    Pump(150);
  }

  // Waits until the frame timer has drawn a frame.
  void WaitForFrame()
  {
    const uint64_t before = Graphics()->PixelsCopied();
    PumpUntil([&] { return Graphics()->PixelsCopied() > before; });
  }

  // The view's pixels as an opaque cairo surface.
  cairo_surface_t* Screenshot()
  {
    GtkWidget* view = static_cast<GtkWidget*>(Graphics()->GetWindow());
    const int w = Graphics()->Width(), h = Graphics()->Height();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), 0, 0, w, h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (!shot) return surface;
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, shot, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(shot);
    cairo_surface_flush(surface);
    return surface;
  }

  HostCollection mCollection;
  std::unique_ptr<HostInstance> mInstance;
  Brelvo* mPlug = nullptr;
  GtkWidget* mWindow = nullptr;
  std::unique_ptr<HostViewContainer> mContainer;
};

// Tests that open the product's editor: a display, the pinned fonts and a user folder of their own.
struct OpenEditorTest : ::testing::Test
{
  void SetUp() override
  {
    ASSERT_DISPLAY();
    ASSERT_TRUE(kFontsPinned);
  }
  ScopedDataHome home;
};
