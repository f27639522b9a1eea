// The product's editor opened and closed through the harness while an audio thread renders: the
// editor's timer reads the meters and writes the output parameters on the main thread at the same
// time. Run under ThreadSanitizer as well.
//
// The output writer reads meter results while the audio callback writes them, without a lock and by
// design (a torn value shows for one refresh). Under ThreadSanitizer those plain-field races would
// hide what this test is about, so there the output writing stays off: the editor's timer, its
// opening and closing and the host's calls still run against the audio thread.
#include "host/HostEditorWindow.h"
#include "host/HostModule.h"
#include "host/HostPlayer.h"
#include "tests/linux/GtkTestSupport.h"

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

namespace {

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
  if (!kThreadSanitizer) instance->SetParameter(instance->FindParameterByName("WriteAutomationData").c_str(), 1.0);
  ASSERT_TRUE(instance->CreateGUI(&error)) << error;

  HostEditorWindow window("Brelvo");
  HostPlayer player(instance.get(), nullptr, 256);
  player.Start(false, true);
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(instance->SetViewContainer(&window), AAX_SUCCESS);
    ASSERT_TRUE(window.HasChild());
    window.Show();
    HostEditorWindow::Pump(0.25);
    // A host parameter change reaches the open editor from the main thread meanwhile.
    instance->SetParameter(instance->FindParameterByName("RMS Gain").c_str(), 0.25 * round);
    ASSERT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_FALSE(window.HasChild());
    HostEditorWindow::Pump(0.02);
  }
  player.Stop();
  EXPECT_GT(player.FramesRendered(), 48000);
  // The editor's timer wrote the readings while it was open.
  if (!kThreadSanitizer) {
    EXPECT_GT(instance->Automation().Count(), 0u);
  }
}

}  // namespace
