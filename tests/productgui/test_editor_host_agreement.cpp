// The editor, the parameter and the host agree after a host's set from its own thread and a user's
// gesture in either order, within one tick of the editor's timer: the host's copy, the parameter,
// the product's member, every control bound to the parameter and the value the host heard last
// are one value: the user's choice when the gesture came last and chose something, else the
// host's. A gesture that chooses nothing sends the host no value.
#include <optional>
#include <thread>

#include "tests/productgui/OpenEditor.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

// Points of the preset strip at scale 1: the arrows and the name box.
constexpr int kPreviousArrowX = 191, kNextArrowX = 403, kNameX = 300, kStripY = 15;

struct EditorHostAgreement : OpenEditorTest
{};

// The control of the parameter that the editor shows now.
IControl* ShownControlOf(IGraphics* graphics, int param)
{
  for (int i = 0; i < graphics->GetNControls(); ++i)
    if (graphics->GetControl(i)->mParamIdx == param && !graphics->GetControl(i)->mHidden)
      return graphics->GetControl(i);
  return nullptr;
}

// A press at (x, y), a drag by (dx, dy) pixels (none for a click) and the release.
void ClickAt(IGraphics* graphics, int x, int y, IMouseMod mod = IMouseMod(), int dy = 0, int dx = 0)
{
  graphics->OnMouseDown(x, y, &mod);
  if (dx != 0 || dy != 0) graphics->OnMouseDrag(x + dx, y + dy, &mod);
  graphics->OnMouseUp(x + dx, y + dy, &mod);
}

void Click(IGraphics* graphics, IControl* control, IMouseMod mod = IMouseMod(), int dy = 0, int dx = 0)
{
  ClickAt(graphics, (control->mTargetRECT.L + control->mTargetRECT.R) / 2,
          (control->mTargetRECT.T + control->mTargetRECT.B) / 2, mod, dy, dx);
}

// One wheel step up over the control.
void WheelStepUp(IGraphics* graphics, IControl* control)
{
  IMouseMod none;
  graphics->OnMouseWheel((control->mTargetRECT.L + control->mTargetRECT.R) / 2,
                         (control->mTargetRECT.T + control->mTargetRECT.B) / 2, &none, 1);
}

// Answers the popup menu the next click opens: the item at a position, or a negative one to dismiss it.
void AnswerMenu(NestedLoopAnswers& answers, IGraphicsLinux* graphics, int item)
{
  answers.WhenReady(
      "the popup menu", [graphics] { return MenuShowsIn(graphics); },
      [graphics, item] {
        GtkWidget* menu = OpenMenuOf(graphics);
        if (item >= 0)
          ChooseFromMenu(menu, {item});
        else
          gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
      });
}

struct Gesture
{
  const char* name;
  int param;
  double hostValue;                 // real value the host sets
  std::optional<double> userValue;  // real value the gesture chooses; none: it chooses nothing
  int menuItem;                     // the answer to the menu the gesture opens: an item, kDismiss or kNoMenu
  void (*act)(IGraphics* graphics, IControl* control);
  std::optional<double> startValue = std::nullopt;  // real value the host set before it all, shown
  // The gesture's end, when it lasts beyond act (a text entry): the host sets also while it lasts.
  void (*end)(IGraphics* graphics, IControl* control) = nullptr;
};

constexpr int kDismiss = -1, kNoMenu = -2;

// A value no gesture here chooses: what a gesture whose value is not given here must differ from.
constexpr double kAnyOtherValue = 1e9;

const Gesture kGestures[] = {
    {"typed value equal to the shown one", kRMSGain, 30.0, 0.0, kNoMenu,
     [](IGraphics* g, IControl* c) { g->SetFromStringAfterPrompt(c, c->GetParam(), "0"); }},
    {"typed value", kRMSGain, 30.0, -6.0, kNoMenu,
     [](IGraphics* g, IControl* c) { g->SetFromStringAfterPrompt(c, c->GetParam(), "-6"); }},
    {"Alt-click reset", kRMSGain, 30.0, 0.0, kNoMenu,
     [](IGraphics* g, IControl* c) {
       IMouseMod alt;
       alt.A = true;
       Click(g, c, alt);
     }},
    {"click without a drag", kRMSGain, 30.0, std::nullopt, kNoMenu, [](IGraphics* g, IControl* c) { Click(g, c); }},
    {"drag", kRMSGain, 30.0, kAnyOtherValue, kNoMenu, [](IGraphics* g, IControl* c) { Click(g, c, IMouseMod(), -9); }},
    {"click moving a pixel sideways", kRMSGain, 30.0, std::nullopt, kNoMenu,
     [](IGraphics* g, IControl* c) { Click(g, c, IMouseMod(), 0, 1); }},
    {"drag past the top of the range", kRMSGain, 30.0, std::nullopt, kNoMenu,
     [](IGraphics* g, IControl* c) { Click(g, c, IMouseMod(), -9); }, 60.0},
    {"wheel", kRMSGain, 30.0, 1.2, kNoMenu, WheelStepUp},
    {"wheel past the top of the range", kRMSGain, 30.0, std::nullopt, kNoMenu, WheelStepUp, 60.0},
    {"text entry left as it opened", kRMSGain, 30.0, std::nullopt, kNoMenu,
     [](IGraphics* g, IControl* c) {
       Click(g, c, IMouseMod(false, true));
       EXPECT_TRUE(static_cast<IGraphicsLinux*>(g)->GetView()->TextEntry());
     },
     std::nullopt,
     [](IGraphics* g, IControl*) {
       // Where Return, Tab and a click elsewhere end it.
       static_cast<IGraphicsLinux*>(g)->GetView()->OnTextEntryEnded();
     }},
    {"mode chosen", kType, kTypeDIAL, kTypeEBU, 1, [](IGraphics* g, IControl* c) { Click(g, c); }},
    {"mode menu dismissed", kType, kTypeDIAL, std::nullopt, kDismiss, [](IGraphics* g, IControl* c) { Click(g, c); }},
    {"RMS mode chosen", kRMSMeterMode, 2.0, 1.0, 1, [](IGraphics* g, IControl* c) { Click(g, c); }},
    {"RMS mode menu dismissed", kRMSMeterMode, 2.0, std::nullopt, kDismiss,
     [](IGraphics* g, IControl* c) { Click(g, c); }},
    // The factory presets set the references, not the gains; "previous" steps back from the second.
    {"next preset", kRMSRefLevel, -5.0, -18.0, kNoMenu,
     [](IGraphics* g, IControl*) { ClickAt(g, kNextArrowX, kStripY); }},
    {"previous preset", kRMSRefLevel, -5.0, -18.0, kNoMenu,
     [](IGraphics* g, IControl*) {
       for (int x : {kNextArrowX, kNextArrowX, kPreviousArrowX}) ClickAt(g, x, kStripY);
     }},
    {"preset reset to default", kRMSRefLevel, -5.0, -18.0, 1,
     [](IGraphics* g, IControl*) { ClickAt(g, kNameX, kStripY); }},
};

// The value the host heard last of the parameter: the plug-in's last post after the host's set,
// else the host's own value.
double LastHeard(const HostAutomation& automation, size_t firstEvent, const std::string& id, double hostValue)
{
  double heard = hostValue;
  const std::vector<HostAutomation::Event> events = automation.Events();
  for (size_t i = firstEvent; i < events.size(); ++i)
    if (events[i].mKind == HostAutomation::kSet && events[i].mID == id) heard = events[i].mValue;
  return heard;
}

// Whether the plug-in posted any value of the parameter since an event.
bool Posted(const HostAutomation& automation, size_t firstEvent, const std::string& id)
{
  const std::vector<HostAutomation::Event> events = automation.Events();
  for (size_t i = firstEvent; i < events.size(); ++i)
    if (events[i].mKind == HostAutomation::kSet && events[i].mID == id) return true;
  return false;
}

}  // namespace

TEST_F(EditorHostAgreement, AfterAHostSetAndAGestureInEitherOrderAllHoldOneValue)
{
  enum Order { kHostBefore, kHostDuring, kHostAfter };
  const char* const kOrderNames[] = {", host set before it", ", host set while it lasts", ", host set after it"};
  for (const Gesture& gesture : kGestures) {
    for (Order order : {kHostBefore, kHostDuring, kHostAfter}) {
      if (order == kHostDuring && !gesture.end) continue;
      SCOPED_TRACE(std::string(gesture.name) + kOrderNames[order]);
      // The gesture ends after the host's set: what it chose is the last value.
      const bool hostFirst = order != kHostAfter;
      OpenEditor editor;
      editor.OpenForInput();
      IGraphicsLinux* graphics = editor.Graphics();
      HostInstance& instance = *editor.mInstance;
      IParam* param = editor.mPlug->GetParam(gesture.param);
      if (gesture.startValue) editor.Set(gesture.param, *gesture.startValue);
      IControl* control = ShownControlOf(graphics, gesture.param);
      ASSERT_TRUE(control);
      const std::string id = std::to_string(gesture.param + 1);
      const size_t start = instance.Automation().Count();
      size_t hostSet = start;
      auto setFromHostThread = [&] {
        hostSet = instance.Automation().Count();
        std::thread([&] { instance.SetParameter(id.c_str(), param->ToNormalized(gesture.hostValue)); }).join();
      };

      NestedLoopAnswers answers(graphics);
      if (order == kHostBefore) setFromHostThread();
      if (gesture.menuItem != kNoMenu) AnswerMenu(answers, graphics, gesture.menuItem);
      gesture.act(graphics, control);
      if (order == kHostDuring) setFromHostThread();
      if (gesture.end) gesture.end(graphics, control);
      if (order == kHostAfter) setFromHostThread();
      graphics->OnGUITimerTick();

      double hostCopy = -1.0;
      instance.Parameters()->GetParameterNormalizedValue(id.c_str(), &hostCopy);
      const double value = param->GetNormalized();
      if (!gesture.userValue || !hostFirst) {
        EXPECT_DOUBLE_EQ(param->Value(), gesture.hostValue);
      } else if (*gesture.userValue != kAnyOtherValue) {
        EXPECT_NEAR(param->Value(), *gesture.userValue, 1e-9);
      } else {
        EXPECT_NE(param->Value(), gesture.hostValue);
      }
      EXPECT_NEAR(hostCopy, value, 1e-12);
      EXPECT_NEAR(LastHeard(instance.Automation(), hostSet, id, param->ToNormalized(gesture.hostValue)), value, 1e-12);
      EXPECT_EQ(editor.mPlug->ParamMirror(gesture.param), param->Value());
      for (int i = 0; i < graphics->GetNControls(); ++i) {
        if (graphics->GetControl(i)->mParamIdx == gesture.param) {
          EXPECT_NEAR(graphics->GetControl(i)->GetValue(), value, 1e-12) << "control " << i;
        }
      }
      if (!gesture.userValue) {
        EXPECT_FALSE(Posted(instance.Automation(), start, id));
      }
    }
  }
}
