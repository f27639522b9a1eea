/*
 * Hosts an editor view in a top-level GTK window that takes its size from the editor, and drives
 * the GLib main loop the harness runs the editor in. OpenDisplay must succeed before any window is
 * made, because the window is created through GTK. A close from the window manager only sets
 * mCloseRequested, and Run stops when it sees it. Show, Run and Snapshot all drain pending events
 * the same way Pump does.
 */
#include "host/HostEditorWindow.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

namespace {

GtkWidget* NewWindow(const std::string& title)
{
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Holds a reference of its own, released by the destructor's g_object_unref after
  // gtk_widget_destroy, so mWindow stays a valid object until then.
  g_object_ref_sink(window);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  // The editor decides the size; the user resizes it through the editor's own handle.
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  return window;
}

using Clock = std::chrono::steady_clock;

}  // namespace

bool HostEditorWindow::OpenDisplay(std::string* error)
{
  const char* display = std::getenv("DISPLAY");
  // An unset DISPLAY and an empty one both fail here, with a clearer reason than GTK would give.
  if (!display || !*display) {
    *error = "no display: DISPLAY is not set";
    return false;
  }
  // gtk_init_check returns false when the display cannot be opened, instead of ending the process.
  if (gtk_init_check(nullptr, nullptr)) return true;
  *error = std::string("cannot open the display ") + display;
  return false;
}

void HostEditorWindow::CloseDisplay()
{
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
}

HostEditorWindow::HostEditorWindow(const std::string& title)
    : HostViewContainer(NewWindow(title)), mWindow(static_cast<GtkWidget*>(GetPtr()))
{
  // Returning TRUE keeps GTK from destroying the window, so the editor can still be torn down
  // while its window exists.
  g_signal_connect(mWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<HostEditorWindow*>(data)->mCloseRequested = true;
                     return TRUE;  // the harness closes the editor first, then the window
                   }),
                   this);
}

HostEditorWindow::~HostEditorWindow()
{
  // Disconnects first, so the handler cannot run against an object that is being destroyed.
  g_signal_handlers_disconnect_by_data(mWindow, this);
  gtk_widget_destroy(mWindow);
  g_object_unref(mWindow);
  // Drains the events the destruction queued before the object is gone.
  while (g_main_context_iteration(nullptr, FALSE)) {}
}

AAX_Result HostEditorWindow::SetViewSize(const AAX_Point& size)
{
  const AAX_Result result = HostViewContainer::SetViewSize(size);
  // A zero or negative size leaves the window as it is; the base class's result is returned either
  // way. A size of 640.7 x 480.2 becomes 640 x 480.
  if (size.horz > 0.0f && size.vert > 0.0f) gtk_window_resize(GTK_WINDOW(mWindow), int(size.horz), int(size.vert));
  return result;
}

bool HostEditorWindow::HasChild() const
{
  return gtk_bin_get_child(GTK_BIN(mWindow)) != nullptr;
}

void HostEditorWindow::Show()
{
  gtk_widget_show_all(mWindow);
  gtk_window_present(GTK_WINDOW(mWindow));
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < end && !gtk_widget_get_mapped(mWindow)) Pump(0.01);
  Pump(0.1);  // the first frames are drawn
}

void HostEditorWindow::Pump(double seconds)
{
  const auto end = Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
  do {
    // Handles every pending event, then sleeps 1 ms. Even with zero seconds there is one full
    // pass.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    if (Clock::now() >= end) break;
    g_usleep(1000);
  } while (Clock::now() < end);
}

void HostEditorWindow::Run(double seconds, const std::function<bool()>& done)
{
  const auto end = Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
  // A limit of zero or less runs with no time limit. done is called on each pass.
  while (!mCloseRequested && (seconds <= 0.0 || Clock::now() < end) && !(done && done())) {
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_usleep(1000);
  }
}

bool HostEditorWindow::Snapshot(const std::string& path, std::string* error)
{
  GdkWindow* window = gtk_widget_get_window(mWindow);
  if (!window || !gtk_widget_get_mapped(mWindow)) {
    *error = "the editor's window is not on the screen";
    return false;
  }
  // Lets pending draws reach the window before its pixels are read.
  Pump(0.05);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  if (!shot) {
    *error = "the window's pixels could not be read from the screen";
    return false;
  }
  GError* failure = nullptr;
  const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", &failure, nullptr);
  g_object_unref(shot);
  if (!saved) {
    *error = failure ? failure->message : "the file could not be written";
    if (failure) g_error_free(failure);
    return false;
  }
  return true;
}
