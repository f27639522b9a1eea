// What the plug-in framework and its host binding call on the plug-in's GUI object. The GUI
// framework implements it (IGraphics); the framework itself needs nothing of the GUI library.
#pragma once

// What the GUI asks of the host's view around the editor. The host binding implements it over the
// host's own view container and hands it to the GUI when the editor opens.
class IPlugViewHost
{
public:
  virtual ~IPlugViewHost() = default;
  // Asks the host to give the editor's view this size in pixels.
  virtual void SetViewSize(int width, int height) = 0;
  // Offers a click on parameter paramIdx to the host; true when the host took it. modifiers is the
  // host's mask: 1 Shift, 2 Control, 4 Option, 8 | 16 right button.
  virtual bool HandleParameterMouseDown(int paramIdx, unsigned modifiers) = 0;
};

class IPlugGUI
{
public:
  virtual ~IPlugGUI() = default;

  // Readies the back buffer before the first values arrive.
  virtual void PrepDraw() = 0;
  // A parameter was set (to value, normalised or real): the controls bound to it show its value.
  // The GUI framework shows the value the parameter holds when its controls take it, so that a
  // later set, by the host or the user, is never undone by an earlier one.
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized) = 0;

  // Opens the editor inside the host's native view; returns the GUI's own view, null on failure.
  virtual void* OpenWindow(void* parentView) = 0;
  virtual void CloseWindow() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // The host's view around the editor, null while no editor is open; not owned.
  virtual void SetViewHost(IPlugViewHost* host) = 0;
  virtual IPlugViewHost* GetViewHost() const = 0;
};
