/*
 * Wires a GTK drawing area to an IGraphicsLinux object; the drawing area sits in a fixed container
 * that is added to the host's container. File-local signal handlers recover the view from their
 * user data and pass each event's fields to the view's On methods, which call into the graphics
 * object. Handlers that can call out hold a ViewBusy, so a Close that happens inside them only
 * detaches the view, and the last ViewBusy to leave deletes it. A null mGraphics marks a closed
 * view, and most entry points check it first, some again after calling out. Popup menus run in a
 * nested main loop, and the text entry is a GtkEntry on the same fixed container, filtered by the
 * view's formatter.
 */
#include "graphics/linux/IGraphicsGtkView.h"

#include <gtk/gtk.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "graphics/IControl.h"
#include "graphics/linux/IGraphicsGtkMenu.h"
#include "graphics/linux/IGraphicsLinux.h"
#include "plug/IParam.h"

// Keeps a view alive while one of its handlers or nested loops runs; the last one out deletes a
// view that was closed meanwhile.
class ViewBusy
{
public:
  // The constructor raises the view's busy count and the destructor lowers it through Leave;
  // copying is deleted so each Enter has exactly one Leave.
  explicit ViewBusy(IGraphicsGtkView* view) : mView(view) { mView->Enter(); }
  ~ViewBusy() { mView->Leave(); }
  ViewBusy(const ViewBusy&) = delete;
  ViewBusy& operator=(const ViewBusy&) = delete;

private:
  IGraphicsGtkView* mView;
};

namespace {

IGraphicsGtkView* View(gpointer data)
{
  return static_cast<IGraphicsGtkView*>(data);
}

// Ticks only while the running source is the view's current timer; a source that UpdateFPS
// replaced or KillTimer dropped removes itself instead.
gboolean OnTimerProc(gpointer data)
{
  GSource* source = g_main_current_source();
  if (!source || !View(data)->OwnsTimer(g_source_get_id(source))) return G_SOURCE_REMOVE;
  View(data)->OnTimer();
  return G_SOURCE_CONTINUE;
}

gboolean OnDrawSignal(GtkWidget*, cairo_t* cr, gpointer data)
{
  return View(data)->OnDraw(cr);
}

gboolean OnButtonPressSignal(GtkWidget*, GdkEventButton* event, gpointer data)
{
  return View(data)->OnButtonPress(int(event->button), int(event->type), event->x, event->y, event->state, event->time);
}

gboolean OnButtonReleaseSignal(GtkWidget*, GdkEventButton* event, gpointer data)
{
  return View(data)->OnButtonRelease(int(event->button), event->x, event->y, event->state);
}

gboolean OnMotionSignal(GtkWidget*, GdkEventMotion* event, gpointer data)
{
  return View(data)->OnMotion(event->x, event->y, event->state);
}

// Only a broken pointer grab ends the held click; FALSE lets GTK go on with its own handling.
gboolean OnGrabBrokenSignal(GtkWidget*, GdkEventGrabBroken* event, gpointer data)
{
  if (!event->keyboard) View(data)->OnGrabBroken();
  return FALSE;
}

gboolean OnFocusOutSignal(GtkWidget*, GdkEventFocus*, gpointer data)
{
  View(data)->OnFocusOut();
  return FALSE;
}

gboolean OnScrollSignal(GtkWidget*, GdkEventScroll* event, gpointer data)
{
  return View(data)->OnScroll(int(event->direction), event->delta_x, event->delta_y, event->x, event->y, event->state);
}

gboolean OnKeyPressSignal(GtkWidget*, GdkEventKey* event, gpointer data)
{
  return View(data)->OnKeyPress(event->keyval);
}

gboolean OnQueryTooltipSignal(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data)
{
  return View(data)->OnQueryTooltip(x, y, tooltip);
}

// Only the first URI of a drop is used, and the drop is reported as done only when one was there.
void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
                        guint time, gpointer data)
{
  gchar** uris = gtk_selection_data_get_uris(selection);
  const bool dropped = uris && uris[0];
  if (dropped) View(data)->OnDrop(uris[0], x, y);
  g_strfreev(uris);
  gtk_drag_finish(context, dropped, FALSE, time);
}

void OnMapSignal(GtkWidget*, gpointer data)
{
  View(data)->OnMapped();
}

void OnDestroySignal(GtkWidget*, gpointer data)
{
  View(data)->OnDestroyed();
}

void OnEntryActivate(GtkEntry*, gpointer data)
{
  View(data)->OnTextEntryEnded();
}

gboolean OnEntryFocusOut(GtkWidget*, GdkEvent*, gpointer data)
{
  View(data)->OnTextEntryEnded();
  return FALSE;
}

// Tab keys end the entry, and TRUE keeps GTK from moving the focus itself; every other key goes on
// to the entry.
gboolean OnEntryKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
  if (event->keyval != GDK_KEY_Tab && event->keyval != GDK_KEY_ISO_Left_Tab && event->keyval != GDK_KEY_KP_Tab)
    return FALSE;
  View(data)->OnTextEntryEnded();
  return TRUE;
}

// Ends the nested loop of CreateIPopupMenu once the menu deactivates, whether an item was chosen
// or the menu was dismissed.
void QuitLoop(GtkMenuShell*, gpointer loop)
{
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

// A CSS colour from an IColor.
std::string CSSColor(const IColor& color)
{
  char text[64];
  // Each channel is masked to its low byte, so it prints as 0 to 255.
  g_snprintf(text, sizeof(text), "rgb(%d,%d,%d)", color.R & 255, color.G & 255, color.B & 255);
  return text;
}

// The family name as a CSS string: quotes and backslashes are left out.
std::string CSSFamily(const char* font)
{
  std::string family;
  // A font named a"b comes out as ab, so the quoted CSS string stays closed.
  for (const char* c = font; *c; ++c)
    if (*c != '"' && *c != '\\') family += *c;
  return family;
}

}  // namespace

IGraphicsGtkView::IGraphicsGtkView(IGraphicsLinux* graphics, GtkWidget* parent) : mGraphics(graphics)
{
  // Both widgets are sunk into references the view owns, so they stay valid until RemoveWidgets or
  // OnDestroyed drops them, whatever the host does with its container.
  mFixed = gtk_fixed_new();
  g_object_ref_sink(mFixed);
  mDrawingArea = gtk_drawing_area_new();
  g_object_ref_sink(mDrawingArea);
  gtk_widget_set_size_request(mDrawingArea, graphics->Width(), graphics->Height());
  // The drawing area must be focusable to get key presses, and the event mask makes GDK deliver
  // the button, motion, scroll and key events connected below.
  gtk_widget_set_can_focus(mDrawingArea, TRUE);
  gtk_widget_add_events(mDrawingArea, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  gtk_fixed_put(GTK_FIXED(mFixed), mDrawingArea, 0, 0);

  g_signal_connect(mDrawingArea, "draw", G_CALLBACK(OnDrawSignal), this);
  g_signal_connect(mDrawingArea, "button-press-event", G_CALLBACK(OnButtonPressSignal), this);
  g_signal_connect(mDrawingArea, "button-release-event", G_CALLBACK(OnButtonReleaseSignal), this);
  g_signal_connect(mDrawingArea, "motion-notify-event", G_CALLBACK(OnMotionSignal), this);
  g_signal_connect(mDrawingArea, "grab-broken-event", G_CALLBACK(OnGrabBrokenSignal), this);
  g_signal_connect(mDrawingArea, "focus-out-event", G_CALLBACK(OnFocusOutSignal), this);
  g_signal_connect(mDrawingArea, "scroll-event", G_CALLBACK(OnScrollSignal), this);
  g_signal_connect(mDrawingArea, "key-press-event", G_CALLBACK(OnKeyPressSignal), this);
  g_signal_connect(mDrawingArea, "query-tooltip", G_CALLBACK(OnQueryTooltipSignal), this);
  g_signal_connect(mDrawingArea, "map", G_CALLBACK(OnMapSignal), this);
  // The container's destroy signal tells the view that the host tore down its widget tree.
  g_signal_connect(mFixed, "destroy", G_CALLBACK(OnDestroySignal), this);

  gtk_container_add(GTK_CONTAINER(parent), mFixed);
  gtk_widget_show_all(mFixed);
  // The timer starts last, once every widget it draws into exists.
  StartTimer(graphics->FPS());
}

IGraphicsGtkView::~IGraphicsGtkView() = default;

void IGraphicsGtkView::Leave()
{
  // Only the outermost handler deletes the view, and only after Close has run; an inner handler
  // that returns leaves the view alive for the outer ones still running.
  if (--mBusy == 0 && IsClosed()) delete this;
}

void IGraphicsGtkView::Close()
{
  // A second call finds mGraphics null and does nothing.
  if (!mGraphics) return;
  // Clearing mGraphics first means that handlers entered from the steps below, and running
  // handlers once their call out returns, all see a closed view.
  mGraphics = nullptr;
  EndUserInput();
  // Popping the menu down and quitting its loop makes CreateIPopupMenu return and report the close
  // to its caller.
  if (mMenu) gtk_menu_popdown(GTK_MENU(mMenu));
  if (mMenuLoop) g_main_loop_quit(mMenuLoop);
  KillTimer();
  RemoveWidgets();
  // While a handler is running, deletion waits for the last ViewBusy to leave.
  if (mBusy == 0) delete this;
}

void IGraphicsGtkView::RemoveWidgets()
{
  if (mDrawingArea) {
    // Handlers are disconnected first so gtk_widget_destroy cannot reach OnDestroyed and its
    // CloseWindow; destroying the container takes it out of the host's container before the view's
    // own reference is dropped.
    g_signal_handlers_disconnect_by_data(mDrawingArea, this);
    g_object_unref(mDrawingArea);
    mDrawingArea = nullptr;
  }
  if (mFixed) {
    g_signal_handlers_disconnect_by_data(mFixed, this);
    gtk_widget_destroy(mFixed);
    g_object_unref(mFixed);
    mFixed = nullptr;
  }
}

void IGraphicsGtkView::OnDestroyed()
{
  // The host destroyed its view with the editor in it: the widgets are going, so they are let go
  // here, and the editor is closed on the graphics side.
  ViewBusy busy(this);
  // The entry goes down with the container, so here it is only disconnected, not destroyed.
  if (mTextEntry) g_signal_handlers_disconnect_by_data(mTextEntry, this);
  mTextEntry = nullptr;
  mEdControl = nullptr;
  mEdParam = nullptr;
  if (mMenu) gtk_menu_popdown(GTK_MENU(mMenu));
  // Only the view's own references are dropped, since destruction is already under way;
  // RemoveWidgets later finds both pointers null.
  for (GtkWidget** widget : {&mDrawingArea, &mFixed}) {
    g_signal_handlers_disconnect_by_data(*widget, this);
    g_object_unref(*widget);
    *widget = nullptr;
  }
  // CloseWindow reaches Close, which finds the widgets gone; the ViewBusy above keeps the view
  // alive until this method returns, and then its destructor deletes it.
  if (mGraphics) mGraphics->CloseWindow();
}

void IGraphicsGtkView::OnMapped()
{
  // Gives the drawing area the keyboard focus when it appears, unless a text entry holds it.
  if (mGraphics && mDrawingArea && !mTextEntry) gtk_widget_grab_focus(mDrawingArea);
}

// ---- Frame timer ----

void IGraphicsGtkView::StartTimer(int fps)
{
  // At 60 fps the interval is round(16.67) = 17 ms; 0 fps falls back to 25 fps, which is 40 ms;
  // above 2000 fps the interval rounds to 0 and is raised to 1 ms.
  const guint interval = guint(std::lround(1000.0 / (fps > 0 ? fps : 25)));
  mTimer = g_timeout_add(interval > 0 ? interval : 1, OnTimerProc, this);
}

void IGraphicsGtkView::KillTimer()
{
  // Zeroing mTimer makes OwnsTimer refuse any later tick of the old source.
  if (mTimer) g_source_remove(mTimer);
  mTimer = 0;
}

void IGraphicsGtkView::UpdateFPS(int fps)
{
  // A rate that is not positive, or that is unchanged, is ignored; the stored rate changes only
  // after the new timer runs.
  if (!mGraphics || fps <= 0 || fps == mGraphics->mFPS) return;
  KillTimer();
  StartTimer(fps);
  mGraphics->mFPS = fps;
}

void IGraphicsGtkView::OnTimer()
{
  if (!mGraphics) return;
  ViewBusy busy(this);
  // The id is kept so that a tick which closed the view or changed its rate ends the frame here
  // instead of queueing draws.
  const unsigned timer = mTimer;
  mGraphics->OnGUITimerTick();
  if (!mGraphics || mTimer != timer) return;
  IRECT dirty;
  if (!mGraphics->IsDirty(&dirty) || !mDrawingArea) return;
  // Each dirty area on its own (right and bottom edges included): GTK keeps them as a region and
  // the draw handler redraws its rectangles, not their union.
  for (const IRECT& area : mGraphics->DirtyAreas())
    gtk_widget_queue_draw_area(mDrawingArea, area.L, area.T, area.R - area.L + 1, area.B - area.T + 1);
}

// ---- Drawing ----

bool IGraphicsGtkView::OnDraw(cairo_t* cr)
{
  if (!mGraphics) return false;
  GdkRectangle clip;
  // Without a clip rectangle there is nothing to redraw, and TRUE still marks the event as
  // handled.
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return true;
  ViewBusy busy(this);
  // DrawScreen takes its cairo context from here, so it can copy only while this handler runs; the
  // context is cleared before returning.
  mDrawContext = cr;
  // The region to redraw, rectangle by rectangle; its bounding box when cairo cannot list it.
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles > 0) {
    // The loop stops as soon as a Draw closes the view.
    for (int i = 0; i < list->num_rectangles && mGraphics; ++i) {
      const cairo_rectangle_t& r = list->rectangles[i];
      // Fractional edges widen outward: x 10.5 with width 3 gives left 10 and right ceil(13.5) =
      // 14.
      const int left = int(std::floor(r.x)), top = int(std::floor(r.y));
      IRECT rect(left, top, int(std::ceil(r.x + r.width)), int(std::ceil(r.y + r.height)));
      mGraphics->Draw(&rect);
    }
  } else {
    IRECT rect(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
    mGraphics->Draw(&rect);
  }
  // The list is freed whether or not cairo could list the region.
  cairo_rectangle_list_destroy(list);
  mDrawContext = nullptr;
  return true;
}

int IGraphicsGtkView::ScaleFactor() const
{
  // Without a drawing area the scale falls back to 1.
  return mDrawingArea ? gtk_widget_get_scale_factor(mDrawingArea) : 1;
}

void IGraphicsGtkView::SetSize(int w, int h)
{
  if (mDrawingArea) gtk_widget_set_size_request(mDrawingArea, w, h);
}

// ---- Mouse and keys ----

IMouseMod IGraphicsGtkView::LeftButtonMod(unsigned state)
{
  return IMouseMod(true, (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0, (state & GDK_SHIFT_MASK) != 0,
                   (state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0);
}

IMouseMod IGraphicsGtkView::RightButtonMod(unsigned state)
{
  return IMouseMod(false, true, (state & GDK_SHIFT_MASK) != 0, (state & GDK_CONTROL_MASK) != 0,
                   (state & GDK_MOD1_MASK) != 0);
}

int IGraphicsGtkView::KeyCode(unsigned keyval)
{
  switch (keyval) {
  case GDK_KEY_space: return KEY_SPACE;
  case GDK_KEY_Up: return KEY_UPARROW;
  case GDK_KEY_Down: return KEY_DOWNARROW;
  case GDK_KEY_Left: return KEY_LEFTARROW;
  case GDK_KEY_Right: return KEY_RIGHTARROW;
  default: break;
  }
  // Other keys are read as the character they type; both cases of a letter share one code, since
  // 'A' − 50 and 'a' − 82 both give 15.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character >= '0' && character <= '9') return int(character) - 43;
  if (character >= 'A' && character <= 'Z') return int(character) - 50;
  if (character >= 'a' && character <= 'z') return int(character) - 82;
  return -1;
}

bool IGraphicsGtkView::OnButtonPress(int button, int type, double x, double y, unsigned state, uint32_t time)
{
  if (!mGraphics) return false;
  // GDK's own double-click events are not used: the click count below decides, as each press
  // arrives, so a double click reaches IGraphics once and in place of its second mouse-down.
  if (type != GDK_BUTTON_PRESS) return true;
  ViewBusy busy(this);
  // A click in the view takes the keyboard focus from an open text entry, which ends it.
  if (mTextEntry) OnTextEntryEnded();
  // The drawing area takes the focus so that keys reach OnKeyPress after the click.
  if (mDrawingArea) gtk_widget_grab_focus(mDrawingArea);
  // Ending the entry sends its text, which can close the view, so mGraphics is checked again
  // before the click goes on.
  if (!mGraphics) return true;
  mPrevX = int(x);
  mPrevY = int(y);
  // Only the left and right buttons start a click that expects a mouse-up here; other buttons take
  // the focus but send nothing.
  if (button == 1 || button == 3) mButtonHeld = true;
  if (button == 1) {
    GtkSettings* settings = gtk_widget_get_settings(mDrawingArea);
    int doubleClickTime = 400, doubleClickDistance = 5;
    g_object_get(settings, "gtk-double-click-time", &doubleClickTime, "gtk-double-click-distance", &doubleClickDistance,
                 nullptr);
    // With a 400 ms double-click time and a 5 px distance, presses at 1000 ms and 1300 ms, 3 px
    // apart, give a count of 2 and a double click; a third press at 1500 ms gives 3 and is sent as
    // a double click again.
    const bool repeated = mClickCount > 0 && time - mLastPressTime <= uint32_t(doubleClickTime) &&
                          std::fabs(x - mLastPressX) <= doubleClickDistance &&
                          std::fabs(y - mLastPressY) <= doubleClickDistance;
    mClickCount = repeated ? mClickCount + 1 : 1;
    mLastPressTime = time;
    mLastPressX = x;
    mLastPressY = y;
    IMouseMod mod = LeftButtonMod(state);
    if (mClickCount >= 2)
      mGraphics->OnMouseDblClick(mPrevX, mPrevY, &mod);
    else
      mGraphics->OnMouseDown(mPrevX, mPrevY, &mod);
  } else if (button == 3) {
    // A right click breaks a run of left clicks, so the next left press counts from 1.
    mClickCount = 0;
    IMouseMod mod = RightButtonMod(state);
    mGraphics->OnMouseDown(mPrevX, mPrevY, &mod);
  }
  return true;
}

bool IGraphicsGtkView::OnButtonRelease(int button, double x, double y, unsigned state)
{
  // Other buttons are left to GTK.
  if (!mGraphics || (button != 1 && button != 3)) return false;
  // The click ended already: another window or a menu took its mouse-up.
  if (!mButtonHeld) return true;
  // Cleared before calling out, so a grab-broken or focus-out during OnMouseUp finds no click left
  // to end.
  mButtonHeld = false;
  ViewBusy busy(this);
  mPrevX = int(x);
  mPrevY = int(y);
  IMouseMod mod = button == 1 ? LeftButtonMod(state) : RightButtonMod(state);
  mGraphics->OnMouseUp(mPrevX, mPrevY, &mod);
  return true;
}

bool IGraphicsGtkView::OnMotion(double x, double y, unsigned state)
{
  if (!mGraphics) return false;
  ViewBusy busy(this);
  mPrevX = int(x);
  mPrevY = int(y);
  // When both buttons are held, the drag is sent with the left button's modifiers.
  const bool left = (state & GDK_BUTTON1_MASK) != 0, right = (state & GDK_BUTTON3_MASK) != 0;
  if (left || right) {
    // No drags while a text entry is open, nor once the click has ended.
    if (mTextEntry || !mButtonHeld) return true;
    IMouseMod mod = left ? LeftButtonMod(state) : RightButtonMod(state);
    mGraphics->OnMouseDrag(mPrevX, mPrevY, &mod);
  } else {
    // Hovering uses the left-button modifiers so that the key modifiers still reach IGraphics.
    IMouseMod mod = LeftButtonMod(state);
    mGraphics->OnMouseOver(mPrevX, mPrevY, &mod);
  }
  return true;
}

void IGraphicsGtkView::OnGrabBroken()
{
  if (!mMenu) EndHeldClick();
}

void IGraphicsGtkView::OnFocusOut()
{
  if (!mMenu && !mTextEntry) EndHeldClick();
}

void IGraphicsGtkView::EndHeldClick()
{
  if (!mGraphics || !mButtonHeld) return;
  ViewBusy busy(this);
  // Cleared before MouseUpSwallowed so that another grab-broken or focus-out during that call ends
  // nothing twice.
  mButtonHeld = false;
  mGraphics->MouseUpSwallowed(mPrevX, mPrevY);
}

bool IGraphicsGtkView::OnScroll(int direction, double dx, double dy, double x, double y, unsigned state)
{
  if (!mGraphics) return false;
  ViewBusy busy(this);
  // Scrolling closes an open text entry without sending its text.
  EndUserInput();
  mPrevX = int(x);
  mPrevY = int(y);
  // Away from the user (up, left) is positive; the vertical movement counts first.
  int deltaY = 0, deltaX = 0;
  switch (direction) {
  case GDK_SCROLL_UP: deltaY = 1; break;
  case GDK_SCROLL_DOWN: deltaY = -1; break;
  case GDK_SCROLL_LEFT: deltaX = 1; break;
  case GDK_SCROLL_RIGHT: deltaX = -1; break;
  default:
    // Smooth scrolling truncates toward zero: a dy of 0.6 gives 0 and sends nothing, and a dy of
    // -2.3 gives 2.
    deltaY = int(-dy);
    deltaX = int(-dx);
    break;
  }
  const int delta = deltaY != 0 ? deltaY : deltaX;
  if (delta == 0) return true;
  IMouseMod mod = LeftButtonMod(state);
  mGraphics->OnMouseWheel(mPrevX, mPrevY, &mod, delta);
  return true;
}

bool IGraphicsGtkView::OnKeyPress(unsigned keyval)
{
  if (!mGraphics) return false;
  const int key = KeyCode(keyval);
  if (key < 0) return false;  // on to the host's window
  ViewBusy busy(this);
  return mGraphics->OnKeyDown(mPrevX, mPrevY, key);
}

// ---- Popup menu ----

IPopupMenu* IGraphicsGtkView::CreateIPopupMenu(IPopupMenu* menu, const IRECT& rect, bool* closed)
{
  *closed = IsClosed();
  // *closed is set before the early returns, so the caller always gets an answer; while mMenu is
  // set, a second request returns null.
  if (!mGraphics || !menu || !mDrawingArea || mMenu) return nullptr;
  ViewBusy busy(this);
  // The built menu lives until this method returns, so its chosen item can still be read after the
  // loop.
  IGraphicsGtkMenu built(menu);
  mMenu = built.Menu();
  gtk_menu_attach_to_widget(GTK_MENU(mMenu), mDrawingArea, nullptr);
  // Opens below the rectangle, 4 pixels down, as the model's menus expect.
  g_object_set(mMenu, "rect-anchor-dy", 4, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  mMenuLoop = loop;
  // The deactivate handler ends the nested loop; Close also ends it through mMenuLoop.
  const gulong handler = g_signal_connect(mMenu, "deactivate", G_CALLBACK(QuitLoop), loop);
  // The anchor includes the right and bottom edges: L 10 and R 20 give a width of 11.
  const GdkRectangle at{rect.L, rect.T, rect.R - rect.L + 1, rect.B - rect.T + 1};
  // The current event, if there is one, becomes the popup's trigger; it is a copy and is freed
  // right after.
  GdkEvent* trigger = gtk_get_current_event();
  gtk_menu_popup_at_rect(GTK_MENU(mMenu), gtk_widget_get_window(mDrawingArea), &at, GDK_GRAVITY_SOUTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger) gdk_event_free(trigger);
  // The loop runs only if the menu appeared; otherwise nothing is chosen and the method returns at
  // once.
  if (gtk_widget_get_visible(mMenu)) g_main_loop_run(loop);
  g_signal_handler_disconnect(mMenu, handler);
  mMenuLoop = nullptr;
  g_main_loop_unref(loop);
  mMenu = nullptr;
  // The menu took the mouse-up of the click that opened it.
  mButtonHeld = false;
  *closed = IsClosed();
  return *closed ? nullptr : built.ChosenMenu();
}

// ---- Text entry ----

void IGraphicsGtkView::CreateTextEntry(IControl* control, IParam* param, const IText& text, const char* str,
                                       const IRECT& rect)
{
  // Only one entry can be open at a time, and only while the view has a container to hold it.
  if (!mGraphics || !control || mTextEntry || !mFixed) return;
  mTextEntry = gtk_entry_new();
  GtkEntry* entry = GTK_ENTRY(mTextEntry);
  gtk_entry_set_has_frame(entry, FALSE);
  // A natural width of one character lets the size request below, not the text, decide the entry's
  // width.
  gtk_entry_set_width_chars(entry, 1);
  // Sized to the rectangle with its right and bottom edges included.
  gtk_widget_set_size_request(mTextEntry, rect.R - rect.L + 1, rect.B - rect.T + 1);

  // Font, colours and no border, focus ring or padding, so the entry sits exactly on the rectangle.
  const std::string css =
      "entry { font-family: \"" + CSSFamily(text.mFont) + "\"; font-size: " + std::to_string(int(text.mSize * 0.9)) +
      "px; color: " + CSSColor(text.mTextEntryFGColor) + "; background: " + CSSColor(text.mTextEntryBGColor) +
      "; border: none; border-radius: 0; box-shadow: none; outline: none; padding: 0; "
      "margin: 0; min-height: 0; }";
  // The font size is 0.9 of the text's size, truncated, so 14 gives 12 px. The provider applies at
  // application priority, above theme styles, and the style context keeps its own reference, so
  // this one is dropped.
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(mTextEntry), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  // Other alignments keep GTK's default.
  switch (text.mAlign) {
  case IText::kAlignNear: gtk_entry_set_alignment(entry, 0.0f); break;
  case IText::kAlignCenter: gtk_entry_set_alignment(entry, 0.5f); break;
  case IText::kAlignFar: gtk_entry_set_alignment(entry, 1.0f); break;
  default: break;
  }
  gtk_entry_set_text(entry, str);

  // The initial text is set before the rules apply: they filter what the user types.
  mFormatter = IGraphicsGtkTextFormatter();
  // Only a parameter's entry is filtered. A double parameter allows digits, signs, the point and
  // k; any other type allows digits and signs. The control's text-entry length is the limit, with
  // 0 for none, and no value limit is set. A control's own entry takes any text.
  if (param) {
    mFormatter.SetAcceptableCharacters(param->Type() == IParam::kTypeDouble
                                           ? IGraphicsGtkTextFormatter::kDoubleCharacters
                                           : IGraphicsGtkTextFormatter::kIntegerCharacters);
    mFormatter.SetMaximumLength(control->mTextEntryLength);
    mFormatter.Attach(mTextEntry);
  }
  // The opening text is kept so that, when the entry ends, the view can tell whether the user
  // changed it.
  mOpeningText = str;
  g_signal_connect(mTextEntry, "activate", G_CALLBACK(OnEntryActivate), this);
  g_signal_connect(mTextEntry, "focus-out-event", G_CALLBACK(OnEntryFocusOut), this);
  g_signal_connect(mTextEntry, "key-press-event", G_CALLBACK(OnEntryKeyPress), this);

  gtk_fixed_put(GTK_FIXED(mFixed), mTextEntry, rect.L, rect.T);
  gtk_widget_show(mTextEntry);
  GtkWidget* top = gtk_widget_get_toplevel(mFixed);
  // The host's window is raised so the entry can take the keyboard focus.
  if (GTK_IS_WINDOW(top)) gtk_window_present(GTK_WINDOW(top));
  gtk_widget_grab_focus(mTextEntry);
  // The edit targets are stored last, once the entry is in place.
  mEdControl = control;
  mEdParam = param;
}

void IGraphicsGtkView::EndUserInput()
{
  // A call with no open entry does nothing.
  if (!mTextEntry) return;
  GtkWidget* entry = mTextEntry;
  // The fields are cleared and both handler sets, the view's and the formatter's, are disconnected
  // before the focus moves, so the focus-out and destroy that follow reach neither
  // OnTextEntryEnded nor the filter.
  mTextEntry = nullptr;
  mEdControl = nullptr;
  mEdParam = nullptr;
  g_signal_handlers_disconnect_by_data(entry, this);
  g_signal_handlers_disconnect_by_data(entry, &mFormatter);
  // The focus returns to the drawing area only while the view is open.
  if (mDrawingArea && mGraphics) gtk_widget_grab_focus(mDrawingArea);
  gtk_widget_destroy(entry);
}

void IGraphicsGtkView::OnTextEntryEnded()
{
  if (!mGraphics || !mTextEntry) return;
  ViewBusy busy(this);
  // The text and targets are read first because EndUserInput clears them.
  const std::string text = gtk_entry_get_text(GTK_ENTRY(mTextEntry));
  IControl* control = mEdControl;
  IParam* param = mEdParam;
  const bool changed = text != mOpeningText;
  EndUserInput();
  // Ending the entry moves the focus and destroys a widget, which can close the view, so mGraphics
  // is checked again.
  if (!mGraphics) return;
  // A control's own entry always gets its text back, even when it is unchanged.
  if (!param)
    control->TextFromTextEntry(text.c_str());
  else if (changed)
    mGraphics->SetFromStringAfterPrompt(control, param, text.c_str());
  // The whole drawing area is queued for redraw, including where the entry stood.
  if (mGraphics && mDrawingArea) gtk_widget_queue_draw(mDrawingArea);
}

// ---- Cursor, transparency, tooltips, drops ----

void IGraphicsGtkView::SetCursor(GdkCursor* cursor)
{
  // Before the drawing area has a GdkWindow, the cursor request is dropped.
  GdkWindow* window = mDrawingArea ? gtk_widget_get_window(mDrawingArea) : nullptr;
  if (window) gdk_window_set_cursor(window, cursor);
}

void IGraphicsGtkView::SetWindowTransparency(int alpha)
{
  GtkWidget* top = mDrawingArea ? gtk_widget_get_toplevel(mDrawingArea) : nullptr;
  // Alpha 0 to 255 maps to opacity 0 to 1, so 128 gives about 0.5; only a top-level GtkWindow is
  // changed.
  if (top && GTK_IS_WINDOW(top)) gtk_widget_set_opacity(top, float(alpha) / 255.0f);
}

void IGraphicsGtkView::UpdateTooltips()
{
  if (!mDrawingArea) return;
  // The view always asks; the answer follows the switch, and a query now shows or hides the tooltip
  // at the pointer at once.
  gtk_widget_set_has_tooltip(mDrawingArea, TRUE);
  gtk_widget_trigger_tooltip_query(mDrawingArea);
}

bool IGraphicsGtkView::OnQueryTooltip(int x, int y, void* tooltip)
{
  // With tooltips switched off, FALSE shows nothing.
  if (!mGraphics || !mGraphics->mShowTooltips) return false;
  // The control under the pointer now, found as a mouse-over finds it: the last control a motion
  // reached may be another one (the pointer moved while a menu or a dialog held it).
  const IControl* over = mGraphics->GetControl(mGraphics->HitTest(x, y, true));
  // A control without tooltip text shows no tooltip.
  if (!over || !over->mTooltip.GetLength()) return false;
  gtk_tooltip_set_text(static_cast<GtkTooltip*>(tooltip), over->mTooltip.Get());
  const IRECT& area = over->mTargetRECT;
  // The tip area is the control's target rectangle, with width R − L; GTK keeps the tooltip up
  // while the pointer stays inside it.
  const GdkRectangle tipArea{area.L, area.T, area.R - area.L, area.B - area.T};
  gtk_tooltip_set_tip_area(static_cast<GtkTooltip*>(tooltip), &tipArea);
  return true;
}

void IGraphicsGtkView::AcceptDrops()
{
  if (!mDrawingArea) return;
  // GTK handles highlighting, motion and the drop itself; only URI lists are accepted, and they
  // are offered as copies.
  gtk_drag_dest_set(mDrawingArea, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(mDrawingArea);
  g_signal_connect(mDrawingArea, "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
}

void IGraphicsGtkView::OnDrop(const char* uri, int x, int y)
{
  if (!mGraphics) return;
  // Only URIs that name a local file convert to a path; any other drop is ignored.
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (!path) return;
  ViewBusy busy(this);
  mGraphics->OnDrop(path, x, y);
  g_free(path);
}
