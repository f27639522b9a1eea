#include "host/editor/HostEditorWindow.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "host/output/HostFiles.h"
#include "host/output/SignalCleanup.h"

namespace {

GtkWidget* NewWindow(const std::string& title)
{
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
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
  if (!display || !*display) {
    *error = "no display: DISPLAY is not set";
    return false;
  }
  if (gtk_init_check(nullptr, nullptr)) {
    // GTK sets SIGPIPE to be ignored as it starts, and GIO's sockets do as they are first used (here,
    // before the editor could use them): a closed pipe ends the harness again, as before.
    g_type_class_unref(g_type_class_ref(G_TYPE_SOCKET));
    SignalCleanup::Reinstall();
    return true;
  }
  *error = std::string("cannot open the display ") + display;
  return false;
}

void HostEditorWindow::CloseDisplay()
{
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
}

void HostEditorWindow::MovePointer(int x, int y)
{
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), gdk_display_get_default_screen(display),
                  x, y);
  gdk_display_flush(display);
}

HostEditorWindow::HostEditorWindow(const std::string& title)
    : HostViewContainer(NewWindow(title)), mWindow(static_cast<GtkWidget*>(GetPtr()))
{
  g_signal_connect(mWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<HostEditorWindow*>(data)->mCloseRequested = true;
                     return TRUE;  // the harness closes the editor first, then the window
                   }),
                   this);
}

HostEditorWindow::~HostEditorWindow()
{
  if (mDeadlineSource) g_source_remove(mDeadlineSource);
  g_signal_handlers_disconnect_by_data(mWindow, this);
  gtk_widget_destroy(mWindow);
  g_object_unref(mWindow);
  while (g_main_context_iteration(nullptr, FALSE)) {}
}

AAX_Result HostEditorWindow::SetViewSize(const AAX_Point& size)
{
  const AAX_Result result = HostViewContainer::SetViewSize(size);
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
    while (g_main_context_iteration(nullptr, FALSE)) {}
    if (Clock::now() >= end) break;
    g_usleep(1000);
  } while (Clock::now() < end);
}

void HostEditorWindow::CloseAfter(double seconds, const std::function<void()>& endEditor)
{
  if (mHasDeadline && !mDeadlineSource) return;  // the time set before is up: the editor is closed
  if (mDeadlineSource) g_source_remove(mDeadlineSource);
  mHasDeadline = true;
  mDeadline = Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
  mEndEditor = endEditor;
  // A timer of the default main context fires in the editor's own loops as well as in Run's. Once
  // the editor is closed it opens no more of them.
  mDeadlineSource = g_timeout_add(
      guint(std::ceil(seconds * 1000.0)),
      +[](gpointer data) -> gboolean {
        HostEditorWindow* window = static_cast<HostEditorWindow*>(data);
        window->mDeadlineSource = 0;
        if (window->mEndEditor) window->mEndEditor();
        return G_SOURCE_REMOVE;
      },
      this);
}

void HostEditorWindow::Run(const std::function<bool()>& ended)
{
  while (!mCloseRequested && (!mHasDeadline || Clock::now() < mDeadline) && !(ended && ended())) {
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_usleep(1000);
  }
}

namespace {

// Where a PNG encoder writes: a file that replaces its target once complete.
gboolean WriteToFile(const gchar* bytes, gsize count, GError** failure, gpointer data)
{
  std::string reason;
  if (static_cast<ReplacingFile*>(data)->Write(bytes, count, &reason)) return TRUE;
  g_set_error(failure, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s", reason.c_str());
  return FALSE;
}

}  // namespace

bool HostEditorWindow::Snapshot(const std::string& target, std::string* error)
{
  GdkWindow* window = gtk_widget_get_window(mWindow);
  if (!window || !gtk_widget_get_mapped(mWindow)) {
    *error = "the editor's window is not on the screen";
    return false;
  }
  Pump(0.05);
  // The pixels are read from the screen: a part of the window off the screen would read as black.
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  GdkWindow* root = gdk_get_default_root_window();
  const int screenWidth = gdk_window_get_width(root), screenHeight = gdk_window_get_height(root);
  if (x < 0 || y < 0 || x + width > screenWidth || y + height > screenHeight) {
    *error = "the editor's window (" + std::to_string(width) + " x " + std::to_string(height) + " at " +
             std::to_string(x) + ", " + std::to_string(y) + ") does not lie wholly on the screen (" +
             std::to_string(screenWidth) + " x " + std::to_string(screenHeight) + "), so its picture would be cut off";
    return false;
  }
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  if (!shot) {
    *error = "the window's pixels could not be read from the screen";
    return false;
  }
  ReplacingFile file;
  GError* failure = nullptr;
  const bool saved = file.Open(target, error) &&
                     gdk_pixbuf_save_to_callback(shot, WriteToFile, &file, "png", &failure, nullptr) &&
                     file.Commit(error);
  g_object_unref(shot);
  if (failure) {
    *error = failure->message;
    g_error_free(failure);
  }
  return saved;
}
