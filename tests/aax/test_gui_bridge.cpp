// The GUI bridge with a graphics object: view size, opening and closing the editor in the host's
// container, host parameter changes reaching the controls, and editor resizing.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/aax/InProcessHost.h"
#include "tests/graphics/GraphicsDoubles.h"
#include "tests/plug/RecordingGraphics.h"

namespace {

// A graphics object that draws nothing and records what the bridge asks of it.
class BridgeGraphics : public RecordingGraphics
{
public:
  BridgeGraphics(IPlugBase* plug, int width, int height) : RecordingGraphics(plug)
  {
    mWidth = width;
    mHeight = height;
  }

  void* OpenWindow(void* parentView) override
  {
    mOpened.push_back(parentView);
    return parentView;
  }
  void CloseWindow() override { ++mClosed; }

  std::vector<void*> mOpened;
  int mClosed = 0;
};

struct GUIBridgeTest : ::testing::Test
{
  void SetUp() override
  {
    instance = host.Instance(2);
    ASSERT_TRUE(instance);
    plug = InProcessHost::Plug(*instance);
    graphics = new BridgeGraphics(plug, 924, 528);  // scale 1.5 of 616 x 352
    plug->AttachGraphics(graphics);
    graphics->mPushes.clear();
    std::string error;
    ASSERT_TRUE(instance->CreateGUI(&error)) << error;
  }

  InProcessHost host;
  std::unique_ptr<HostInstance> instance;
  AAXGainPlug* plug = nullptr;
  BridgeGraphics* graphics = nullptr;  // owned by the plug-in
  int nativeView = 0;
};

TEST_F(GUIBridgeTest, ViewSizeComesFromTheGraphicsObject)
{
  const AAX_Point size = instance->ViewSize();
  EXPECT_EQ(size.horz, 924.0f);
  EXPECT_EQ(size.vert, 528.0f);
}

TEST_F(GUIBridgeTest, OpensAndClosesTheEditorInTheHostsContainer)
{
  HostViewContainer noView(nullptr);
  EXPECT_EQ(instance->SetViewContainer(&noView), AAX_SUCCESS);
  EXPECT_TRUE(graphics->mOpened.empty());
  EXPECT_EQ(plug->mGUIOpens, 0);
  ASSERT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plug->mGUICloses, 1);  // closing is passed on even when nothing opened

  HostViewContainer container(&nativeView);
  ASSERT_EQ(instance->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(graphics->mOpened, std::vector<void*>{&nativeView});
  EXPECT_NE(graphics->GetViewHost(), nullptr);
  EXPECT_EQ(plug->mGUIOpens, 1);

  EXPECT_TRUE(plug->ResizeGraphics(700, 400, 1));
  EXPECT_EQ(container.mSize.horz, 700.0f);
  EXPECT_EQ(container.mSize.vert, 400.0f);
  EXPECT_EQ(plug->mRescales, std::vector<int>{1});

  ASSERT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plug->mGUICloses, 2);
  EXPECT_EQ(graphics->mClosed, 2);
  EXPECT_EQ(graphics->GetViewHost(), nullptr);  // no view to ask once the editor is closed
}

TEST_F(GUIBridgeTest, HostParameterChangesReachTheControls)
{
  instance->Parameters()->UpdateParameterNormalizedValue("2", 0.5);  // SetParameter would also notify the GUI
  ASSERT_EQ(graphics->mPushes.size(), 1u);
  EXPECT_EQ(graphics->mPushes[0].mIdx, AAXGainPlug::kMode);
  EXPECT_EQ(graphics->mPushes[0].mValue, 0.5);
  EXPECT_TRUE(graphics->mPushes[0].mNormalized);

  struct Case
  {
    const char* id;
    bool moves;
  };
  const Case cases[] = {{"3", true}, {"0", false}, {"MasterBypassID", false}, {"abc", false}, {"9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    graphics->mPushes.clear();
    EXPECT_EQ(instance->GUI()->ParameterUpdated(c.id), AAX_SUCCESS);
    ASSERT_EQ(graphics->mPushes.size(), c.moves ? 1u : 0u);
    if (c.moves) {
      EXPECT_EQ(graphics->mPushes[0].mIdx, AAXGainPlug::kWindow);
      EXPECT_DOUBLE_EQ(graphics->mPushes[0].mValue, plug->GetParam(AAXGainPlug::kWindow)->GetNormalized());
    }
  }
}

TEST_F(GUIBridgeTest, StateLoadRedrawsEveryControl)
{
  instance->SetParameter("1", plug->GetParam(AAXGainPlug::kGain)->ToNormalized(-6.0));
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->SaveState(&state), AAX_SUCCESS);
  instance->SetParameter("1", 0.9);
  graphics->mPushes.clear();
  ASSERT_EQ(instance->LoadState(state), AAX_SUCCESS);
  ASSERT_GE(graphics->mPushes.size(), size_t(AAXGainPlug::kNumParams));
  const auto* redraw = &graphics->mPushes[graphics->mPushes.size() - AAXGainPlug::kNumParams];
  for (int i = 0; i < AAXGainPlug::kNumParams; ++i) EXPECT_EQ(redraw[i].mIdx, i);
  EXPECT_NEAR(redraw[AAXGainPlug::kGain].mValue, -6.0, 1e-9);
  EXPECT_FALSE(redraw[AAXGainPlug::kGain].mNormalized);
}

// A graphics object in which a host thread sets a parameter at the worst moment for the bridge: after
// the bridge has read the host's value for the editor, before the editor has taken it.
class LateSetGraphics : public NullWindowGraphics
{
public:
  explicit LateSetGraphics(IPlugBase* plug) : NullWindowGraphics(plug, 10, 10) {}

  void SetParameterFromPlug(int paramIdx, double value, bool normalized) override
  {
    if (OnGUIThread() && mLateSet) {
      std::function<void()> lateSet = std::move(mLateSet);
      mLateSet = nullptr;
      std::thread(lateSet).join();
    }
    NullWindowGraphics::SetParameterFromPlug(paramIdx, value, normalized);
  }

  std::function<void()> mLateSet;
};

// The host tells the editor of a change it made on the GUI thread while another host thread sets the
// same parameter again: after the GUI thread's tick the control shows the later value.
TEST(GUIBridgeRace, AHostSetWhileTheEditorHearsOfAnEarlierOneIsShown)
{
  InProcessHost host;
  std::unique_ptr<HostInstance> instance = host.Instance(2);
  ASSERT_TRUE(instance);
  AAXGainPlug* plug = InProcessHost::Plug(*instance);
  auto* graphics = new LateSetGraphics(plug);
  plug->AttachGraphics(graphics);
  auto* control = new FillControl(plug, IRECT(0, 0, 10, 10), IColor(), AAXGainPlug::kGain);
  graphics->AttachControl(control);
  std::string error;
  ASSERT_TRUE(instance->CreateGUI(&error)) << error;

  AAX_IEffectParameters* parameters = instance->Parameters();
  ASSERT_EQ(parameters->UpdateParameterNormalizedValue("1", 0.25), AAX_SUCCESS);
  graphics->mLateSet = [parameters] { parameters->UpdateParameterNormalizedValue("1", 0.75); };
  ASSERT_EQ(instance->GUI()->ParameterUpdated("1"), AAX_SUCCESS);
  graphics->OnGUITimerTick();
  EXPECT_DOUBLE_EQ(plug->GetParam(AAXGainPlug::kGain)->GetNormalized(), 0.75);
  EXPECT_DOUBLE_EQ(control->GetValue(), 0.75);
}

}  // namespace
