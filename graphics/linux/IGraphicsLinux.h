#pragma once
// The Linux half of IGraphics on GTK 3: the editor's view inside the host's native view (a
// GtkContainer), the copy of the back buffer to the window, dialogs, popup menus, the text entry,
// the cursor and the folder queries. Every operation runs on the GTK main thread; GTK is touched
// only while a view is open, so a plug-in without an editor never needs a display.

#include <cstdint>

#include "graphics/IGraphics.h"
#include "platform/wdl/WDL_HeapBuf.h"
#include "platform/wdl/WDL_String.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _cairo cairo_t;
class IGraphicsGtkView;

class IGraphicsLinux : public IGraphics
{
public:
  IGraphicsLinux(IPlugBase* plug, int width, int height, int fps = 0);
  ~IGraphicsLinux() override;

  bool DrawScreen(IRECT* rect) override;
  void ForceEndUserEdit() override;
  void Resize(int w, int h, int keepControls) override;
  bool WindowIsOpen() override;
  const char* GetGUIAPI() override;
  int ShowMessageBox(const char* text, const char* caption, int type) override;
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override;
  void CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) override;
  void HostPath(WDL_String* path) override;
  void PluginPath(WDL_String* path) override;
  void DesktopPath(WDL_String* path) override;
  void AppSupportPath(WDL_String* path, bool isSystem = false) override;
  void PromptForFile(WDL_String* file, int action = 0, WDL_String* dir = nullptr, const char* extensions = "") override;
  bool PromptForColor(IColor* color, const char* prompt = "") override;
  bool OpenURL(const char* url) override;
  void* OpenWindow(void* parentView) override;
  void CloseWindow() override;
  void* GetWindow() override;
  bool GetTextFromClipboard(WDL_String* str) override;
  void UpdateFPS(int fps) override;
  void SetCursor(int cursor) override;
  void SetWindowTransparency(int alpha) override;
  void UpdateTooltips() override;
  LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;

  // Message-box results, by the button pressed.
  enum EMessageBoxResult { kResultNone = 0, kResultOK = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };
  // Message-box button sets.
  enum EMessageBoxType { kTypeOK = 0, kTypeOKCancel = 1, kTypeYesNoCancel = 3, kTypeYesNo = 4 };

  // The open view, null while the editor is closed.
  IGraphicsGtkView* GetView() const { return mView; }
  // The message box or file chooser being shown, null when none.
  GtkWidget* GetModalDialog() const { return mModalDialog; }
  // Device pixels copied to the window so far (the back buffer's share of every redraw).
  uint64_t PixelsCopied() const { return mPixelsCopied; }

  // Copies the part of bitmap inside rect to cr at the same place, converted to the window's pixel
  // layout and, at scale 2, doubled without interpolation; scratch holds the converted pixels.
  // Returns the number of device pixels written.
  static uint64_t CopyToScreen(cairo_t* cr, LICE_IBitmap* bitmap, const IRECT& rect, int scale, WDL_HeapBuf* scratch);
  // Row span in pixels of a doubled row of width source pixels: 2 x width + 3, rounded down to a
  // multiple of 4.
  static int DoubledRowSpan(int width) { return (2 * width + 3) & ~3; }
  // The resize cursor's 16 x 16 image (grey and alpha widened from their nibbles); made once.
  static GdkPixbuf* ResizeCursorImage();

  WDL_String mBundleID;  // the plug-in's bundle identifier, set by the plug-in

private:
  // Closes the view (and a dialog of it) and nothing more.
  void CloseView();
  int RunModal(GtkWidget* dialog, bool* closed);
  GtkWidget* ParentWindow() const;

  IGraphicsGtkView* mView = nullptr;
  WDL_HeapBuf mScreenBuffer{4096};
  uint64_t mPixelsCopied = 0;
  GtkWidget* mModalDialog = nullptr;
};
