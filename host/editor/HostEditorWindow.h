// The harness's view container: a real GTK window whose native view (the window itself) holds
// the editor. It follows the editor's size requests, tells when the user closed it, and reads its
// pixels back from the screen. Everything here runs on the main thread, where GTK lives.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/plugin/HostInterfaces.h"

typedef struct _GtkWidget GtkWidget;

class HostEditorWindow : public HostViewContainer
{
public:
  // Connects GTK to the display named by DISPLAY; false with the reason when there is none.
  static bool OpenDisplay(std::string* error);
  // Disconnects from the display (before a display the harness started goes away).
  static void CloseDisplay();
  // Moves the pointer to (x, y) on the screen.
  static void MovePointer(int x, int y);

  explicit HostEditorWindow(const std::string& title);
  ~HostEditorWindow() override;
  HostEditorWindow(const HostEditorWindow&) = delete;
  HostEditorWindow& operator=(const HostEditorWindow&) = delete;

  // Resizes the window to the editor's new size.
  AAX_Result SetViewSize(const AAX_Point& size) override;

  GtkWidget* Window() const { return mWindow; }
  // True while the window holds a view (the editor's).
  bool HasChild() const;
  // Shows the window and waits (at most two seconds) until it is on screen.
  void Show();
  // True once the user asked to close the window (it stays until the harness destroys it).
  bool CloseRequested() const { return mCloseRequested; }

  // Sets the time the window closes: seconds from now (the window may still be on its way to the
  // screen), in place of a time set before unless that one is up already. The editor's popup menus
  // and modal dialogs run loops of their own; when the time is up while one runs, endEditor is
  // called from inside it to close the editor, which ends them.
  void CloseAfter(double seconds, const std::function<void()>& endEditor);
  // Runs the main loop until the window is closed, the time set by CloseAfter is up, or ended (when
  // given) returns true.
  void Run(const std::function<bool()>& ended = nullptr);
  // Runs the main loop for the given time.
  static void Pump(double seconds);

  // Writes the window's pixels as they are on the screen to a PNG file, beside target (a resolved
  // path, FileIdentity::mPath) first and in its place once complete. A window not wholly on the
  // screen is refused: its picture would be cut off.
  bool Snapshot(const std::string& target, std::string* error);

private:
  GtkWidget* mWindow;
  bool mCloseRequested = false;
  bool mHasDeadline = false;
  std::chrono::steady_clock::time_point mDeadline;
  std::function<void()> mEndEditor;
  unsigned mDeadlineSource = 0;  // the GLib timer that ends the editor, while pending
};
