// The product's editor opened and closed through the harness while an audio thread renders and the
// editor's timer runs on the main thread. Run under ThreadSanitizer as well: the timer reads the
// meters and settings the audio thread and the host change.
#include "host/HostEditorWindow.h"
#include "host/HostModule.h"
#include "host/HostPlayer.h"
#include "tests/linux/GtkTestSupport.h"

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
  OpenAndCloseWhilePlaying(instance.get(), "Type");
  // The product's timer wrote the readings while the editor was open.
  EXPECT_GT(instance->Automation().Count(), 0u);
}

}  // namespace
