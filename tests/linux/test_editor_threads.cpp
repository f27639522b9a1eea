// An editor opened and closed through the harness while an audio thread renders and the editor's
// timer runs on the main thread. Run under ThreadSanitizer as well.
//
// The product's timer hook reads meter results while the audio callback writes them, without a
// lock and by design (a torn value shows for one refresh). Under ThreadSanitizer those plain-field
// races would hide what this test is about, so there the test plug-in (with the same window system,
// bridge, harness and audio thread) takes the product's place.
#include "host/HostEditorWindow.h"
#include "host/HostModule.h"
#include "host/HostPlayer.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/support/ThreadSanitizer.h"

namespace {

// Opens and closes the editor four times while the audio thread renders, with a host parameter
// change reaching the open editor from the main thread each time.
void OpenAndCloseWhilePlaying(HostInstance* instance, const std::string& parameter)
{
  std::string error;
  ASSERT_TRUE(instance->CreateGUI(&error)) << error;
  HostEditorWindow window("Brelvo");
  HostPlayer player(instance, nullptr, 256);
  player.Start(false, true);
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(instance->SetViewContainer(&window), AAX_SUCCESS);
    ASSERT_TRUE(window.HasChild());
    window.Show();
    HostEditorWindow::Pump(0.25);
    instance->SetParameter(instance->FindParameterByName(parameter).c_str(), 0.25 * round);
    ASSERT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_FALSE(window.HasChild());
    HostEditorWindow::Pump(0.02);
  }
  player.Stop();
  EXPECT_GT(player.FramesRendered(), 48000);
}

TEST(EditorThreads, AudioRendersWhileTheEditorOpensAndCloses)
{
  ASSERT_DISPLAY();
  if (kThreadSanitizer) {
    InProcessHost host;
    std::unique_ptr<HostInstance> instance = host.Instance(2);
    ASSERT_TRUE(instance);
    AAXGainPlug* plug = InProcessHost::Plug(*instance);
    auto* graphics = new IGraphicsLinux(plug, 200, 120, 30);
    plug->AttachGraphics(graphics);
    graphics->AttachControl(new RecordingControl(plug, IRECT(0, 0, 200, 120), IColor(255, 1, 2, 3)));
    graphics->AttachControl(
        new RecordingControl(plug, IRECT(10, 10, 60, 30), IColor(255, 9, 8, 7), AAXGainPlug::kGain));
    OpenAndCloseWhilePlaying(instance.get(), "Gain");
    return;
  }

  HostModule module;
  std::string error;
  ASSERT_TRUE(module.Load(BRELVO_MODULE_PATH, &error)) << error;
  const HostEffect& effect = *module.Effect();
  const HostComponent* stereo = nullptr;
  for (const HostComponent* component : effect.mComponents)
    if (AAX_StemChannelCount(component->InputStemFormat()) == 2) stereo = component;
  ASSERT_TRUE(stereo);
  std::unique_ptr<HostInstance> instance = HostInstance::Create(effect, *stereo, 48000.0, &error);
  ASSERT_TRUE(instance) << error;
  instance->SetParameter(instance->FindParameterByName("WriteAutomationData").c_str(), 1.0);
  OpenAndCloseWhilePlaying(instance.get(), "RMS Gain");
  // The product's timer wrote the readings while the editor was open.
  EXPECT_GT(instance->Automation().Count(), 0u);
}

}  // namespace
