// Support for the tests that open real windows: synthesised motion, wheel and key events, the
// pointer and tooltips, a recording control, and an editor opened through the AAX GUI bridge in a
// real GTK window. The display, the main loop and clicks are in tests/support/GtkEvents.h.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/linux/IGraphicsGtkView.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "tests/aax/InProcessHost.h"
#include "tests/support/GtkEvents.h"

inline void SendMotion(GtkWidget* widget, double x, double y, unsigned state)
{
  GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
  event->motion.x = x;
  event->motion.y = y;
  event->motion.state = state;
  Deliver(event, widget, Pointer());
}

inline void SendScroll(GtkWidget* widget, GdkScrollDirection direction, double x, double y, unsigned state)
{
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.direction = direction;
  event->scroll.x = x;
  event->scroll.y = y;
  event->scroll.state = state;
  Deliver(event, widget, Pointer());
}

// A key press sent to the toplevel window, which hands it to its focus widget; true when some
// widget took it.
inline bool SendKey(GtkWidget* widget, unsigned keyval, unsigned state = 0)
{
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.keyval = keyval;
  event->key.state = state;
  gunichar character = gdk_keyval_to_unicode(keyval);
  gchar text[8] = {0};
  if (character) g_unichar_to_utf8(character, text);
  event->key.string = g_strdup(text);
  // Key bindings (Return, Tab) are looked up by the key's hardware code.
  GdkKeymapKey* keys = nullptr;
  gint nKeys = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &nKeys) &&
      nKeys > 0) {
    event->key.hardware_keycode = guint16(keys[0].keycode);
    event->key.group = guint8(keys[0].group);
  }
  g_free(keys);
  event->key.length = gint(strlen(text));
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  event->any.send_event = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gboolean handled = FALSE;
  g_signal_emit_by_name(top, "key-press-event", event, &handled);
  gdk_event_free(event);
  return handled;
}

// Moves the real pointer to (x, y) of widget, as a user's hand would.
inline void WarpPointer(GtkWidget* widget, int x, int y)
{
  int originX = 0, originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &originX, &originY);
  gdk_device_warp(Pointer(), gdk_screen_get_default(), originX + x, originY + y);
}

// The text of a tooltip window that is showing, "" when none is.
inline std::string ShownTooltip()
{
  std::string text;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!gtk_widget_get_visible(window) || gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP) continue;
    std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
      if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget)) text = gtk_label_get_text(GTK_LABEL(widget));
      if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next) find(GTK_WIDGET(child->data));
        g_list_free(children);
      }
    };
    find(window);
  }
  g_list_free(windows);
  return text;
}

inline std::string ModText(const IMouseMod& mod)
{
  std::string text;
  text += mod.L ? "L" : "";
  text += mod.R ? "R" : "";
  text += mod.S ? "S" : "";
  text += mod.C ? "C" : "";
  text += mod.A ? "A" : "";
  text += mod.W ? "W" : "";
  return text;
}

// A control that fills its rectangle with one colour and records the events that reach it as
// "kind x,y mods".
class RecordingControl : public IControl
{
public:
  RecordingControl(IPlugBase* plug, IRECT r, IColor color, int paramIdx = -1)
      : IControl(plug, paramIdx, IChannelBlend(), IRECTResize(IRECTp(r.L), IRECTp(r.T), IRECTp(r.W()), IRECTp(r.H()))),
        mColor(color)
  {}

  bool Draw(IGraphics* graphics) override { return graphics->FillIRect(&mColor, &mRECT, &mBlend); }
  void OnMouseDown(int x, int y, IMouseMod* mod) override
  {
    Record("down", x, y, mod);
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(int x, int y, IMouseMod* mod) override { Record("up", x, y, mod); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override
  {
    Record("drag", x, y, mod);
    mLog.back() += " " + std::to_string(dX) + "," + std::to_string(dY);
  }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override { Record("dbl", x, y, mod); }
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override
  {
    Record("wheel", x, y, mod);
    mLog.back() += " " + std::to_string(d);
  }
  void OnMouseOver(int x, int y, IMouseMod* mod) override { Record("over", x, y, mod); }
  bool OnKeyDown(int x, int y, int key) override
  {
    mLog.push_back("key " + std::to_string(key) + " at " + std::to_string(x) + "," + std::to_string(y));
    return mTakesKeys;
  }
  void TextFromTextEntry(const char* text) override { mLog.push_back(std::string("text ") + text); }
  void OnDrop(const char* path) override { mLog.push_back(std::string("drop ") + path); }

  void Record(const char* kind, int x, int y, const IMouseMod* mod)
  {
    mLog.push_back(std::string(kind) + " " + std::to_string(x) + "," + std::to_string(y) + " " + ModText(*mod));
  }

  IColor mColor;
  bool mTakesKeys = false;
  std::vector<std::string> mLog;
};

// An editor opened as a host opens it: the test plug-in with a Linux graphics object, its GUI
// object created through the registered callback, and a real GTK window as the view container.
class EditorFixture : public ::testing::Test
{
protected:
  static constexpr int kWidth = 200, kHeight = 120;

  void SetUp() override
  {
    ASSERT_DISPLAY();
    mInstance = mHost.Instance(2);
    ASSERT_TRUE(mInstance);
    mPlug = InProcessHost::Plug(*mInstance);
    mGraphics = new IGraphicsLinux(mPlug, kWidth, kHeight, 30);
    mPlug->AttachGraphics(mGraphics);
    std::string error;
    ASSERT_TRUE(mInstance->CreateGUI(&error)) << error;
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(mWindow);
    gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
    mContainer.reset(new HostViewContainer(mWindow));
  }

  void TearDown() override
  {
    if (mInstance) mInstance->SetViewContainer(nullptr);
    mInstance.reset();
    if (mWindow) {
      gtk_widget_destroy(mWindow);
      g_object_unref(mWindow);
    }
    Pump(10);
  }

  RecordingControl* Add(IRECT r, IColor color, int paramIdx = -1)
  {
    auto* control = new RecordingControl(mPlug, r, color, paramIdx);
    mGraphics->AttachControl(control);
    return control;
  }

  // Opens the editor, shows the window and waits until the view has been drawn once.
  void Open()
  {
    ASSERT_EQ(mInstance->SetViewContainer(mContainer.get()), AAX_SUCCESS);
    ASSERT_TRUE(mGraphics->GetWindow());
    gtk_widget_show_all(mWindow);
    gtk_window_present(GTK_WINDOW(mWindow));
    const uint64_t before = mGraphics->PixelsCopied();
    ASSERT_TRUE(PumpUntil([&] { return mGraphics->PixelsCopied() > before; }));
    Pump(50);
  }

  GtkWidget* View() { return static_cast<GtkWidget*>(mGraphics->GetWindow()); }

  InProcessHost mHost;
  std::unique_ptr<HostInstance> mInstance;
  AAXGainPlug* mPlug = nullptr;
  IGraphicsLinux* mGraphics = nullptr;  // owned by the plug-in
  GtkWidget* mWindow = nullptr;
  std::unique_ptr<HostViewContainer> mContainer;
};
