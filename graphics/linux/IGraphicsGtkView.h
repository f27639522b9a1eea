#pragma once
// The GTK view of an editor: a drawing area (in a fixed container that also carries the text
// entry) inside the native view the host hands over. It runs the frame timer, turns GDK events
// into IGraphics calls in GUI coordinates, shows popup menus and the text entry, and answers
// tooltip queries.
//
// Everything here runs on the GTK main thread. The view may be closed while one of its own
// handlers or a menu's nested loop is running: it is then detached at once and deleted when the
// outermost of them returns.

#include <cstdint>
#include <string>

#include "graphics/IGraphicsStructs.h"
#include "graphics/linux/IGraphicsGtkTextFormatter.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkCursor GdkCursor;
typedef struct _GMainLoop GMainLoop;
typedef struct _cairo cairo_t;
class IControl;
class IGraphicsLinux;
class IParam;
class IPopupMenu;

class IGraphicsGtkView
{
public:
  // Builds the widgets inside parent (a GtkContainer), sized to the graphics object, and starts
  // the frame timer.
  IGraphicsGtkView(IGraphicsLinux* graphics, GtkWidget* parent);
  IGraphicsGtkView(const IGraphicsGtkView&) = delete;
  IGraphicsGtkView& operator=(const IGraphicsGtkView&) = delete;

  // Forgets the graphics object, closes an open menu and text entry (without sending its text),
  // stops the timer and removes the widgets; deletes the view now, or when the last of its running
  // handlers returns.
  void Close();
  bool IsClosed() const { return mGraphics == nullptr; }

  GtkWidget* DrawingArea() const { return mDrawingArea; }
  GtkWidget* Container() const { return mFixed; }

  // ---- Frame timer ----
  void KillTimer();
  void UpdateFPS(int fps);
  bool OwnsTimer(unsigned sourceID) const { return mTimer != 0 && mTimer == sourceID; }
  // One frame: the plug-in's timer hook, then the dirty area queued for drawing.
  void OnTimer();

  // ---- Drawing ----
  // The context of the draw handler that is running, null outside it.
  cairo_t* DrawContext() const { return mDrawContext; }
  // Device pixels per GUI pixel (2 on a doubled display).
  int ScaleFactor() const;
  void SetSize(int w, int h);

  // ---- Popup menu ----
  // Runs the menu at rect (GUI coordinates) in a nested main loop until it closes. Returns the
  // model (or submenu) whose item was chosen, null when nothing was; *closed tells whether the view
  // was closed meanwhile (the caller must then touch nothing of the editor).
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, const IRECT& rect, bool* closed);
  GtkWidget* OpenMenu() const { return mMenu; }

  // ---- Text entry ----
  void CreateTextEntry(IControl* control, IParam* param, const IText& text, const char* str, const IRECT& rect);
  // Closes the entry without sending its text.
  void EndUserInput();
  GtkWidget* TextEntry() const { return mTextEntry; }

  // ---- Cursor, transparency, tooltips, drops ----
  void SetCursor(GdkCursor* cursor);
  void SetWindowTransparency(int alpha);
  // Lets the tooltips follow IGraphics::mShowTooltips at once, at the pointer too.
  void UpdateTooltips();
  // File drops reach IGraphics::OnDrop.
  void AcceptDrops();

  // Last GUI position of the mouse (keys are sent there).
  int PrevX() const { return mPrevX; }
  int PrevY() const { return mPrevY; }

  // Event entry points (the GTK signal handlers call these with the event's data).
  bool OnButtonPress(int button, int type, double x, double y, unsigned state, uint32_t time);
  bool OnButtonRelease(int button, double x, double y, unsigned state);
  // Another window took the pointer (the view's grab broke) or the keyboard focus: the mouse-up of
  // a click in progress goes there, so the click ends here as that mouse-up would have ended it.
  // The view's own menu and text entry take them as part of the click.
  void OnGrabBroken();
  void OnFocusOut();
  bool OnMotion(double x, double y, unsigned state);
  bool OnScroll(int direction, double dx, double dy, double x, double y, unsigned state);
  bool OnKeyPress(unsigned keyval);
  bool OnDraw(cairo_t* cr);
  bool OnQueryTooltip(int x, int y, void* tooltip);
  void OnDrop(const char* uri, int x, int y);
  void OnDestroyed();
  // Sends the entry's text, or for a parameter only when it differs from the text it opened with:
  // that text chooses nothing, however it was edited on the way, and the value it shows can lag
  // behind a host's set.
  void OnTextEntryEnded();
  void OnMapped();

  // Maps a GDK key value to IGraphics' key code, -1 for keys that go on to the host.
  static int KeyCode(unsigned keyval);
  // Modifiers of a left-button event (the Super key plays the right button's part) or of a
  // right-button event.
  static IMouseMod LeftButtonMod(unsigned state);
  static IMouseMod RightButtonMod(unsigned state);

private:
  friend class ViewBusy;
  ~IGraphicsGtkView();
  void Enter() { ++mBusy; }
  void Leave();
  void StartTimer(int fps);
  // Ends the click whose button is held, its mouse-up having gone elsewhere.
  void EndHeldClick();
  void RemoveWidgets();

  IGraphicsLinux* mGraphics;
  GtkWidget* mFixed = nullptr;
  GtkWidget* mDrawingArea = nullptr;
  unsigned mTimer = 0;
  cairo_t* mDrawContext = nullptr;
  int mPrevX = 0, mPrevY = 0;

  // Click counting (a press soon after the last one, near it, is a double click).
  uint32_t mLastPressTime = 0;
  double mLastPressX = 0.0, mLastPressY = 0.0;
  int mClickCount = 0;
  // A click's button is held: its mouse-up is still to come here.
  bool mButtonHeld = false;

  GtkWidget* mTextEntry = nullptr;
  IControl* mEdControl = nullptr;
  IParam* mEdParam = nullptr;
  std::string mOpeningText;  // the entry's text as it opened
  IGraphicsGtkTextFormatter mFormatter;

  GtkWidget* mMenu = nullptr;
  GMainLoop* mMenuLoop = nullptr;

  int mBusy = 0;  // handlers and nested loops of this view that are running
};
