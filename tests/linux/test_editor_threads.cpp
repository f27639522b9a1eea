// The product's editor opened and closed through the harness while an audio thread renders and the
// editor's timer runs on the main thread, its About box and a failed save's message box opened
// while audio plays, and an editor opened on another thread than the one that built its plug-in.
// Run under ThreadSanitizer as well: the timer and the About box read what the audio thread and the
// host change.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/editor/HostEditorWindow.h"
#include "host/editor/HostPlayer.h"
#include "host/plugin/HostModule.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/support/NestedLoopAnswers.h"
#include "tests/support/ScopedDataHome.h"

namespace {

// The product's module loaded through its entry points, and a stereo instance of it.
class EditorThreads : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_DISPLAY();
    std::string error;
    ASSERT_TRUE(mModule.Load(BRELVO_MODULE_PATH, &error)) << error;
    const HostEffect& effect = *mModule.Effect();
    const HostComponent* stereo = nullptr;
    for (const HostComponent* component : effect.mComponents)
      if (AAX_StemChannelCount(component->InputStemFormat()) == 2) stereo = component;
    ASSERT_TRUE(stereo);
    mInstance = HostInstance::Create(effect, *stereo, 48000.0, &error);
    ASSERT_TRUE(mInstance) << error;
  }

  // Opens the editor in a window of its own and starts the audio thread, round a loop.
  void OpenEditorWhilePlaying()
  {
    std::string error;
    ASSERT_TRUE(mInstance->CreateGUI(&error)) << error;
    mWindow = std::make_unique<HostEditorWindow>("Brelvo");
    ASSERT_EQ(mInstance->SetViewContainer(mWindow.get()), AAX_SUCCESS);
    mWindow->Show();
    mPlayer = std::make_unique<HostPlayer>(mInstance.get(), nullptr, 256);
    mPlayer->Start(false, true);
    HostEditorWindow::Pump(0.25);
  }

  ScopedDataHome mHome;  // first: the plug-in finds its user folder as it is built
  HostModule mModule;
  std::unique_ptr<HostInstance> mInstance;
  std::unique_ptr<HostEditorWindow> mWindow;
  std::unique_ptr<HostPlayer> mPlayer;
};

// Ends the shown dialog or popup menu of the loaded module's editor.
void EndShownDialogOrMenu()
{
  if (GtkWidget* dialog = ShownDialog())
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  else if (GtkWidget* menu = ShownPopupMenu())
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
}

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

TEST_F(EditorThreads, AudioRendersWhileTheEditorOpensAndCloses)
{
  mInstance->SetParameter(mInstance->FindParameterByName("WriteAutomationData").c_str(), 1.0);
  OpenAndCloseWhilePlaying(mInstance.get(), "Type");
  // The product's timer wrote the readings while the editor was open.
  EXPECT_GT(mInstance->Automation().Count(), 0u);
}

// The About box of the help menu, opened three times while the audio thread renders: it counts the
// connected channels, which the audio thread sets for each block.
TEST_F(EditorThreads, TheAboutBoxOpensWhileAudioPlays)
{
  ASSERT_NO_FATAL_FAILURE(OpenEditorWhilePlaying());
  HostEditorWindow& window = *mWindow;
  HostPlayer& player = *mPlayer;

  std::vector<std::string> texts;
  uint32_t time = 1000;
  for (int round = 0; round < 3; ++round) {
    NestedLoopAnswers answers(EndShownDialogOrMenu);
    answers.WhenReady(
        "the help menu", [] { return ShownPopupMenu() != nullptr; }, [] { ChooseFromMenu(ShownPopupMenu(), {2}); });
    answers.AnswerDialog("the About box", ShownDialog, GTK_RESPONSE_OK, [&](GtkWidget* box) {
      gchar* text = nullptr;
      g_object_get(box, "secondary-text", &text, nullptr);
      texts.push_back(text ? text : "");
      g_free(text);
    });
    time += 1000;
    Click(InnermostChild(window.Window()), 1, 560, 56, 0, time);  // the help menu's control
    HostEditorWindow::Pump(0.1);
  }
  player.Stop();
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  ASSERT_EQ(texts.size(), 3u);
  for (const std::string& text : texts) EXPECT_NE(text.find("Channels: 2-2 (6-6)"), std::string::npos) << text;
}

// Whether done() holds within the time a loaded machine under the sanitizers needs, polled.
bool HoldsSoon(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// "Save as Default" that cannot write its file says so in a message box. While the box is open,
// the audio thread renders on and a host's set from another thread completes: nothing waits for
// the person in front of the box under the plug-in's lock.
TEST_F(EditorThreads, AudioAndHostSetsGoOnWhileAMessageBoxIsOpen)
{
  // The preset folder replaced by a plain file: no file can be written inside it.
  const std::string folder = mHome.PresetFolder();
  std::filesystem::remove_all(folder);
  std::ofstream(folder.substr(0, folder.size() - 1)) << "x";
  ASSERT_NO_FATAL_FAILURE(OpenEditorWhilePlaying());
  HostEditorWindow& window = *mWindow;
  HostPlayer& player = *mPlayer;

  const std::string type = mInstance->FindParameterByName("Type");
  std::atomic<bool> hostSetDone{false};
  std::thread hostThread;
  bool rendered = false, hostSetInTime = false;
  std::string caption;
  NestedLoopAnswers answers(EndShownDialogOrMenu);
  answers.WhenReady(
      "the preset menu", [] { return ShownPopupMenu() != nullptr; },
      [] { ChooseFromMenu(ShownPopupMenu(), {4}); });  // "Save as Default"
  answers.AnswerDialog("the message box", ShownDialog, GTK_RESPONSE_OK, [&](GtkWidget* box) {
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    caption = text ? text : "";
    g_free(text);
    const int64_t frames = player.FramesRendered();
    rendered = HoldsSoon([&] { return player.FramesRendered() > frames + 4800; });
    hostThread = std::thread([&] {
      mInstance->SetParameter(type.c_str(), 0.5);
      hostSetDone = true;
    });
    hostSetInTime = HoldsSoon([&] { return hostSetDone.load(); });
  });
  Click(InnermostChild(window.Window()), 1, 300, 15, 0, 1000);  // the preset name box
  HostEditorWindow::Pump(0.1);
  if (hostThread.joinable()) hostThread.join();
  player.Stop();
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(caption, "Preset");
  EXPECT_TRUE(rendered);
  EXPECT_TRUE(hostSetInTime);
}

// Runs tasks one at a time on a thread of its own that lives as long as the object: a host thread
// that builds a plug-in and later sets its parameters.
class HostThread
{
public:
  HostThread() : mThread([this] { Serve(); }) {}
  ~HostThread()
  {
    Run(nullptr);  // no task: the thread ends
    mThread.join();
  }
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  // Runs the task on the thread and waits for it to end.
  void Run(std::function<void()> task)
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mTask = std::move(task);
    mPending = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mPending; });
  }

private:
  void Serve()
  {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mChanged.wait(lock, [this] { return mPending; });
      const bool last = !mTask;
      if (mTask) mTask();
      mPending = false;
      mChanged.notify_all();
      if (last) return;
    }
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  std::function<void()> mTask;
  bool mPending = false;
  std::thread mThread;  // last: it starts once the rest is built
};

// A plug-in built on a host thread, its editor opened on the GUI thread: from the open on, a value
// that building thread sets reaches the controls on the GUI thread only, at the timer's tick.
TEST(GUIThread, IsTheEditorsFromItsOpen)
{
  ASSERT_DISPLAY();
  InProcessHost host;
  HostThread builder;
  std::unique_ptr<HostInstance> instance;
  IGraphicsLinux* graphics = nullptr;
  RecordingControl* control = nullptr;
  builder.Run([&] {
    instance = host.Instance(2);
    if (!instance) return;
    AAXGainPlug* plug = InProcessHost::Plug(*instance);
    graphics = new IGraphicsLinux(plug, 200, 120, 30);
    plug->AttachGraphics(graphics);
    control = new RecordingControl(plug, IRECT(0, 0, 200, 120), IColor(255, 20, 40, 60), AAXGainPlug::kGain);
    graphics->AttachControl(control);
  });
  ASSERT_TRUE(instance);
  std::string error;
  ASSERT_TRUE(instance->CreateGUI(&error)) << error;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  HostViewContainer container(window);
  ASSERT_EQ(instance->SetViewContainer(&container), AAX_SUCCESS);

  const double shown = control->GetValue();
  builder.Run([&] { instance->Parameters()->UpdateParameterNormalizedValue("1", 0.75); });
  EXPECT_EQ(control->GetValue(), shown);  // the building thread changed no control
  graphics->OnGUITimerTick();
  EXPECT_EQ(control->GetValue(), 0.75);

  ASSERT_EQ(instance->SetViewContainer(nullptr), AAX_SUCCESS);
  instance.reset();
  gtk_widget_destroy(window);
  Pump(10);
}

}  // namespace
