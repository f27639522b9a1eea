/*
 * Implements the GTK side of IGraphicsLinux. It keeps at most one IGraphicsGtkView in mView,
 * opened by OpenWindow and closed through CloseView, and passes cursor, FPS, tooltip, menu and
 * text-entry requests to it only while a view exists. DrawScreen copies the back buffer into the
 * cairo context of the view's running draw handler, and CopyToScreen converts the pixels and
 * doubles them on scale-2 displays. Dialogs run modally through RunModal, which records the open
 * dialog in mModalDialog so that closing the editor answers it. The path helpers find the module
 * from its own loaded file and check whether it sits in a bundle.
 */
#include "graphics/linux/IGraphicsLinux.h"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/linux/IGraphicsGtkView.h"
#include "platform/lice/lice.h"
#include "platform/linux/UserFolders.h"

namespace {

// The resize cursor: grey in the high nibble, alpha in the low one, rows from the top.
const uint8_t kResizeCursor[16][16] = {
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xf8, 0xf8, 0xf8, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xf8, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xff, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xf8, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0x00, 0xf8, 0xff},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0xff, 0xff},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xff, 0xf8, 0xff},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x0f, 0xf8, 0xff},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0xf8, 0xf8, 0xf8, 0xff},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
};
constexpr int kResizeCursorHotSpot = 8;

// A dialog ended because its editor closed.
constexpr int kClosedResponse = GTK_RESPONSE_NONE;

// A null path counts as no folder.
bool IsFolder(const char* path)
{
  struct stat info;
  return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The file this code was loaded from: the plug-in module (or the program it is linked into).
std::string ModulePath()
{
  Dl_info info;
  // dladdr on a function of this file finds the module that holds it; without a name, the path is
  // empty.
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return std::string();
  char resolved[PATH_MAX];
  // Symbolic links are resolved when possible; otherwise the name as loaded is kept.
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

std::string ParentFolder(const std::string& path)
{
  // A path without a slash has no parent and gives the empty string.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bundle folder around the module: <bundle>/Contents/Linux/<module>; empty when the module
// does not sit in a bundle.
std::string BundleFolder()
{
  // /opt/fx/P/Contents/Linux/p.so gives /opt/fx/P, while a module at /opt/fx/p.so fails the name
  // checks and gives the empty string.
  const std::string platformFolder = ParentFolder(ModulePath());
  const std::string contents = ParentFolder(platformFolder);
  if (LastComponent(platformFolder) != "Linux" || LastComponent(contents) != "Contents") return std::string();
  return ParentFolder(contents);
}

// The desktop folder of the freedesktop user directories, else the home folder.
std::string DesktopFolder()
{
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  // The desktop directory counts only if it exists as a folder.
  if (IsFolder(desktop)) return desktop;
  const char* home = g_getenv("HOME");
  // HOME counts only as an absolute path; otherwise GLib's home folder is used.
  return home && home[0] == '/' ? home : g_get_home_dir();
}

bool HasExtension(const std::string& name, const std::string& extension)
{
  // The name must be longer than the dot plus the extension: for "fxp", ".fxp" is refused and
  // "a.fxp" passes, in any letter case.
  if (name.size() <= extension.size() + 1) return false;
  const size_t dot = name.size() - extension.size() - 1;
  return name[dot] == '.' && g_ascii_strcasecmp(name.c_str() + dot + 1, extension.c_str()) == 0;
}

// "*.[qQ][vV][pP]": a file pattern that matches the extension in any case.
std::string ExtensionPattern(const std::string& extension)
{
  std::string pattern = "*.";
  for (char c : extension) {
    if (g_ascii_isalpha(c))
      pattern += std::string("[") + char(g_ascii_tolower(c)) + char(g_ascii_toupper(c)) + "]";
    else
      pattern += c;
  }
  return pattern;
}

std::vector<std::string> SplitAtBlanks(const char* text)
{
  std::vector<std::string> parts;
  std::string part;
  // Runs of blanks yield no empty parts, and null reads as empty: " fxp  fxb " gives fxp and fxb.
  for (const char* c = text ? text : "";; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (!*c) break;
    } else {
      part += *c;
    }
  }
  return parts;
}

}  // namespace

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int width, int height, int fps) : IGraphics(plug, width, height, fps) {}

IGraphicsLinux::~IGraphicsLinux()
{
  // The plug-in is being torn down: close the view without calling back into it.
  CloseView();
}

// ---- Drawing ----

uint64_t IGraphicsLinux::CopyToScreen(cairo_t* cr, LICE_IBitmap* bitmap, const IRECT& rect, int scale,
                                      WDL_HeapBuf* scratch)
{
  // Without a context, bitmap, pixels or scratch buffer, nothing is copied and 0 is returned.
  if (!cr || !bitmap || !bitmap->getBits() || !scratch) return 0;
  // The rectangle is clipped to the bitmap: L -5, T 10, R 100, B 50 on an 80×40 bitmap gives 80×30
  // pixels starting at (0, 10).
  const int left = rect.L > 0 ? rect.L : 0, top = rect.T > 0 ? rect.T : 0;
  const int right = rect.R < bitmap->getWidth() ? rect.R : bitmap->getWidth();
  const int bottom = rect.B < bitmap->getHeight() ? rect.B : bitmap->getHeight();
  const int width = right - left, height = bottom - top;
  if (width <= 0 || height <= 0) return 0;

  constexpr int kAlign = 32;
  // A doubled copy needs 2·height rows of DoubledRowSpan(width) words; if the scratch buffer
  // cannot grow to that, the copy falls back to scale 1. Any scale other than 2 is treated as 1.
  if (scale == 2 && !scratch->Resize(2 * height * DoubledRowSpan(width) * 4 + kAlign, false)) scale = 1;
  if (scale != 2) scale = 1;
  const int span = scale == 2 ? DoubledRowSpan(width) : width;
  // The extra 32 bytes leave room to align the start; the 80×30 example at scale 1 needs 30·80·4 +
  // 32 = 9632 bytes.
  if (!scratch->Resize(scale * height * span * 4 + kAlign, false)) return 0;
  auto* base = static_cast<unsigned char*>(scratch->Get());
  // The start moves up to the next 32-byte boundary, so a buffer 8 bytes past one starts 24 bytes
  // in.
  auto* pixels = reinterpret_cast<uint32_t*>(base + (kAlign - reinterpret_cast<uintptr_t>(base) % kAlign) % kAlign);

  // The back buffer's words hold the bytes A, R, G, B; the window wants the word A R G B (bytes
  // B, G, R, A), so each word is byte-swapped. Alpha is ignored.
  for (int y = 0; y < height; ++y) {
    const LICE_pixel* source = LICE_PixelAt(bitmap, left, top + y);
    if (scale == 2) {
      // At scale 2, each source pixel fills a 2×2 block spread over two rows of span words.
      uint32_t* first = pixels + size_t(2 * y) * span;
      uint32_t* second = first + span;
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = __builtin_bswap32(source[x]);
        first[2 * x] = first[2 * x + 1] = second[2 * x] = second[2 * x + 1] = pixel;
      }
    } else {
      uint32_t* row = pixels + size_t(y) * span;
      for (int x = 0; x < width; ++x) row[x] = __builtin_bswap32(source[x]);
    }
  }

  // The image is width·scale by height·scale pixels with a stride of span·4 bytes; a device scale
  // equal to scale makes it cover width by height units of the context.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width * scale, height * scale, span * 4);
  cairo_surface_set_device_scale(image, scale, scale);
  cairo_save(cr);
  // The clip keeps the paint inside the rectangle, SOURCE replaces the window's pixels instead of
  // blending, and nearest filtering copies them without smoothing.
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, left, top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  // Returns the device pixels copied: 2400 for the example at scale 1, 9600 at scale 2.
  return uint64_t(width) * height * scale * scale;
}

bool IGraphicsLinux::DrawScreen(IRECT* rect)
{
  // Fails unless a view is open, and works only while its draw handler runs, because the view
  // hands out its cairo context only then.
  if (!mView || !rect) return false;
  cairo_t* cr = mView->DrawContext();
  if (!cr || !mDrawBitmap) return false;
  // A display scale of 2 or more gets the doubled copy; mPixelsCopied accumulates the count.
  mPixelsCopied += CopyToScreen(cr, mDrawBitmap, *rect, mView->ScaleFactor() >= 2 ? 2 : 1, &mScreenBuffer);
  return true;
}

void IGraphicsLinux::Resize(int w, int h, int keepControls)
{
  IGraphics::Resize(w, h, keepControls);
  // The view's size request follows the new size.
  if (mView) mView->SetSize(w, h);
}

// ---- The view ----

void* IGraphicsLinux::OpenWindow(void* parentView)
{
  // An open view is closed first, so a graphics object has at most one view; a null or
  // non-container parent then gives null.
  CloseWindow();
  if (!parentView || !GTK_IS_CONTAINER(parentView)) return nullptr;
  // The editor's thread is the GUI thread from now on, also before the timer's first tick.
  EnterGUIThread();
  mView = new IGraphicsGtkView(this, GTK_WIDGET(parentView));
  if (mHandleDrop) mView->AcceptDrops();
  UpdateTooltips();
  // The host gets the drawing area as the editor's window.
  return mView->DrawingArea();
}

void IGraphicsLinux::CloseWindow()
{
  const bool wasOpen = mView != nullptr;
  CloseView();
  // A click or drag the editor was in the middle of ends with it.
  if (wasOpen) EndMouseGesture();
}

void IGraphicsLinux::CloseView()
{
  // A dialog of this editor ends with it; its nested loop returns once this call is done.
  if (mModalDialog) gtk_dialog_response(GTK_DIALOG(mModalDialog), kClosedResponse);
  if (!mView) return;
  IGraphicsGtkView* view = mView;
  // mView is cleared before Close, so calls made while the view closes find no view; Close may
  // delete the view at once or later.
  mView = nullptr;
  view->Close();
}

bool IGraphicsLinux::WindowIsOpen()
{
  return mView != nullptr;
}

void* IGraphicsLinux::GetWindow()
{
  return mView ? mView->DrawingArea() : nullptr;
}

const char* IGraphicsLinux::GetGUIAPI()
{
  return "GTK GUI";
}

void IGraphicsLinux::UpdateFPS(int fps)
{
  if (mView) mView->UpdateFPS(fps);
}

void IGraphicsLinux::SetWindowTransparency(int alpha)
{
  if (mView) mView->SetWindowTransparency(alpha);
}

void IGraphicsLinux::UpdateTooltips()
{
  if (mView) mView->UpdateTooltips();
}

GdkPixbuf* IGraphicsLinux::ResizeCursorImage()
{
  // Built once per process from the table: each nibble n becomes n·17, so 15 gives 255 and 0 gives
  // 0, for grey (all three channels) and for alpha.
  static GdkPixbuf* image = [] {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int grey = (kResizeCursor[y][x] >> 4) * 17, alpha = (kResizeCursor[y][x] & 15) * 17;
        guchar* pixel = pixels + y * stride + x * 4;
        pixel[0] = pixel[1] = pixel[2] = guchar(grey);
        pixel[3] = guchar(alpha);
      }
    }
    return pixbuf;
  }();
  return image;
}

void IGraphicsLinux::SetCursor(int cursor)
{
  if (!mView) return;
  // Cursor values other than 0 and 1 leave the cursor as it is.
  if (cursor == 0) {
    mView->SetCursor(nullptr);  // the window's own cursor: the arrow
  } else if (cursor == 1) {
    // Made once per process on the display of the first editor that asks.
    static GdkCursor* resize = gdk_cursor_new_from_pixbuf(
        gtk_widget_get_display(mView->DrawingArea()), ResizeCursorImage(), kResizeCursorHotSpot, kResizeCursorHotSpot);
    mView->SetCursor(resize);
  }
}

// ---- Menus, text entry ----

IPopupMenu* IGraphicsLinux::CreateIPopupMenu(IPopupMenu* menu, IRECT* rect)
{
  // Any mouse capture is released before the menu opens, even when no menu can be shown.
  ReleaseMouseCapture();
  if (!mView || !menu || !rect) return nullptr;
  // The rectangle is copied before the nested loop, and the substitute mouse-up below goes to its
  // top-left corner.
  const IRECT at = *rect;
  bool closed = false;
  IPopupMenu* chosen = mView->CreateIPopupMenu(menu, at, &closed);
  // The editor (or the whole object) went away while the menu was open: nothing more to do.
  if (closed) return nullptr;
  // The menu swallowed the real mouse-up; the control that opened it gets one in its place.
  MouseUpSwallowed(at.L, at.T);
  return chosen;
}

void IGraphicsLinux::CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param)
{
  if (!mView || !control || !text || !rect) return;
  // A null string opens an empty entry.
  mView->CreateTextEntry(control, param, *text, str ? str : "", *rect);
}

void IGraphicsLinux::ForceEndUserEdit()
{
  if (mView) mView->EndUserInput();
}

// ---- Dialogs ----

GtkWidget* IGraphicsLinux::ParentWindow() const
{
  // Dialogs are parented to the host's top-level window when there is one; otherwise they open
  // without a parent.
  GtkWidget* top = mView ? gtk_widget_get_toplevel(mView->DrawingArea()) : nullptr;
  return top && GTK_IS_WINDOW(top) ? top : nullptr;
}

int IGraphicsLinux::RunModal(GtkWidget* dialog, bool* closed)
{
  // The local copy of the shared flag stays readable after the nested loop; when it reads false,
  // no member of this object is touched.
  std::shared_ptr<bool> alive = mAlive;
  // The dialog holds a reference of its own so it can be destroyed and released here once the loop
  // ends.
  g_object_ref_sink(dialog);
  // Recording the dialog lets CloseView answer it with kClosedResponse, which ends gtk_dialog_run.
  mModalDialog = dialog;
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  *closed = !*alive || response == kClosedResponse;
  // mModalDialog is cleared only if it still names this dialog.
  if (*alive && mModalDialog == dialog) mModalDialog = nullptr;
  return response;
}

int IGraphicsLinux::ShowMessageBox(const char* text, const char* caption, int type)
{
  // Without an open editor, no dialog is shown.
  if (!mView) return kResultNone;
  GtkWidget* parent = ParentWindow();
  GtkWidget* dialog = gtk_message_dialog_new(parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", caption ? caption : "");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text ? text : "");
  bool hasCancel = false;
  // Each button's response is the matching result code, and the default response is the button
  // that answers positively.
  switch (type) {
  case kTypeOKCancel:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", kResultCancel, "_OK", kResultOK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResultOK);
    hasCancel = true;
    break;
  case kTypeYesNoCancel:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", kResultCancel, "_No", kResultNo, "_Yes", kResultYes, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResultYes);
    hasCancel = true;
    break;
  case kTypeYesNo:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_No", kResultNo, "_Yes", kResultYes, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResultYes);
    break;
  default:
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", kResultOK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResultOK);
    break;
  }
  bool closed = false;
  const int response = RunModal(dialog, &closed);
  // A dialog ended by the editor closing counts as no answer.
  if (closed) return kResultNone;
  if (response == kResultOK || response == kResultCancel || response == kResultYes || response == kResultNo)
    return response;
  // Dismissed without a button (Escape, the window's close button).
  return hasCancel ? kResultCancel : kResultNone;
}

void IGraphicsLinux::PromptForFile(WDL_String* file, int action, WDL_String* dir, const char* extensions)
{
  if (!file) return;
  // Without an open editor, the file comes back empty.
  if (!WindowIsOpen()) {
    file->Set("");
    return;
  }
  const std::string defaultName = file->Get();
  // The start folder is dir when it is set, else the desktop; an empty dir is filled with that
  // folder.
  std::string folder = dir && dir->GetLength() ? dir->Get() : DesktopFolder();
  if (dir && !dir->GetLength()) dir->Set(folder.c_str());
  // The file is cleared so that a cancelled, closed or empty prompt leaves it empty; its former
  // text serves as the suggested name.
  file->Set("");

  // Action 1 saves; any other value opens.
  const bool save = action == 1;
  GtkWidget* parent = ParentWindow();
  GtkWidget* chooser =
      gtk_file_chooser_dialog_new(save ? "Save" : "Open", parent ? GTK_WINDOW(parent) : nullptr,
                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                  GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_current_folder(fileChooser, folder.c_str());
  const std::vector<std::string> types = SplitAtBlanks(extensions);
  // One filter matches every listed extension in any letter case; its name is the extensions text
  // as given.
  if (!types.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    for (const std::string& type : types) gtk_file_filter_add_pattern(filter, ExtensionPattern(type).c_str());
    gtk_file_filter_set_name(filter, extensions);
    gtk_file_chooser_add_filter(fileChooser, filter);
  }
  if (save) {
    // Saving asks before overwriting and suggests the former name; opening preselects that name in
    // the start folder.
    gtk_file_chooser_set_do_overwrite_confirmation(fileChooser, TRUE);
    gtk_file_chooser_set_current_name(fileChooser, defaultName.c_str());
  } else if (!defaultName.empty()) {
    gtk_file_chooser_set_filename(fileChooser, (folder + "/" + defaultName).c_str());
  }

  std::string chosen;
  // The chooser is read before RunModal destroys it, from its response.
  struct Reader
  {
    static void OnResponse(GtkDialog* dialog, int response, gpointer data)
    {
      if (response != GTK_RESPONSE_ACCEPT) return;
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (name) *static_cast<std::string*>(data) = name;
      g_free(name);
    }
  };
  // The handler writes into chosen during the run, while this frame is still alive.
  g_signal_connect(chooser, "response", G_CALLBACK(Reader::OnResponse), &chosen);
  bool closed = false;
  const int response = RunModal(chooser, &closed);
  if (closed || response != GTK_RESPONSE_ACCEPT || chosen.empty()) return;

  // A saved file gets the first allowed extension unless it already has one of them.
  if (save && !types.empty()) {
    // With "fxp fxb", /home/u/a becomes /home/u/a.fxp, while /home/u/a.FXB keeps its name.
    bool hasOne = false;
    for (const std::string& type : types) hasOne = hasOne || HasExtension(chosen, type);
    if (!hasOne) chosen += "." + types.front();
  }
  file->Set(chosen.c_str());
  // dir becomes the chosen file's folder with a trailing slash.
  if (dir) dir->Set((ParentFolder(chosen) + "/").c_str());
}

bool IGraphicsLinux::PromptForColor(IColor*, const char*)
{
  return false;
}

bool IGraphicsLinux::OpenURL(const char* url)
{
  if (!url || !*url) return false;
  std::string uri;
  // Text containing "http" anywhere goes out unchanged; anything else is taken as a file path,
  // made absolute against the current folder and turned into a file URI.
  if (std::strstr(url, "http")) {
    uri = url;
  } else {
    gchar* absolute = g_canonicalize_filename(url, nullptr);
    gchar* fileURI = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    if (!fileURI) return false;
    uri = fileURI;
    g_free(fileURI);
  }
  GError* error = nullptr;
  // The error is only freed; the result tells whether the default handler launched.
  const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

bool IGraphicsLinux::GetTextFromClipboard(WDL_String*)
{
  return false;
}

// ---- Paths ----

void IGraphicsLinux::HostPath(WDL_String* path)
{
  if (!path) return;
  // Set to the module's own path only inside a bundle; otherwise path is left as it was.
  if (!BundleFolder().empty()) path->Set(ModulePath().c_str());
}

void IGraphicsLinux::PluginPath(WDL_String* path)
{
  if (!path) return;
  const std::string bundle = BundleFolder();
  // The folder that holds the bundle, with a trailing slash: /opt/fx/P gives /opt/fx/.
  if (!bundle.empty()) path->Set((ParentFolder(bundle) + "/").c_str());
}

void IGraphicsLinux::DesktopPath(WDL_String* path)
{
  if (path) path->Set(DesktopFolder().c_str());
}

void IGraphicsLinux::AppSupportPath(WDL_String* path, bool)
{
  if (path) UserAppSupportFolder(path);
}

LICE_IBitmap* IGraphicsLinux::OSLoadBitmap(int, const char*)
{
  // Nothing in this system loads bitmaps from the bundle: the skin is drawn from vector shapes.
  return nullptr;
}
