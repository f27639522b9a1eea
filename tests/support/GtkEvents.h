// The display, the main loop and synthesised clicks, for the tests that open real windows: with the
// plug-in's classes at hand or with only a loaded module's editor in a window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>

// GTK on the test's display; false when there is none (the test must then fail, not skip).
inline bool DisplayAvailable()
{
  static const bool available = gtk_init_check(nullptr, nullptr);
  return available;
}

#define ASSERT_DISPLAY() ASSERT_TRUE(DisplayAvailable()) << "this test opens windows: it needs an X display (DISPLAY)"

// Runs the main loop for the given time, or until done() holds; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 60000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_usleep(1000);
  }
  return done();
}

inline void Pump(int milliseconds)
{
  PumpUntil([] { return false; }, milliseconds);
}

// Runs action from the main loop after the given time: used to act while a nested loop (a menu, a
// dialog) holds the stack.
inline void RunLater(int milliseconds, std::function<void()> action)
{
  auto* held = new std::function<void()>(std::move(action));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(milliseconds),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The editor's view in a host's window, which takes the clicks: the innermost widget of the window.
inline GtkWidget* InnermostChild(GtkWidget* widget)
{
  while (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* first = children ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    if (!first) break;
    widget = first;
  }
  return widget;
}

inline GdkDevice* Pointer()
{
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Delivers a synthesised event as the display would, through GTK's main dispatch.
inline void Deliver(GdkEvent* event, GtkWidget* widget, GdkDevice* device)
{
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->any.send_event = TRUE;
  gdk_event_set_device(event, device);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

inline void SendButton(GtkWidget* widget, GdkEventType type, unsigned button, double x, double y, unsigned state,
                       uint32_t time)
{
  GdkEvent* event = gdk_event_new(type);
  event->button.x = x;
  event->button.y = y;
  event->button.button = button;
  event->button.state = state;
  event->button.time = time;
  Deliver(event, widget, Pointer());
}

// A press and a release at one point.
inline void Click(GtkWidget* widget, unsigned button, double x, double y, unsigned state, uint32_t time)
{
  SendButton(widget, GDK_BUTTON_PRESS, button, x, y, state, time);
  SendButton(widget, GDK_BUTTON_RELEASE, button, x, y, state, time + 1);
}
