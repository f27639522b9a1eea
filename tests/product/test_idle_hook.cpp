// The idle thread of a GUI object reaches the plug-in only while it is whole: destruction closes
// the hook and stops the thread before any member goes away, while ticks are writing the outputs.

#include "BrelvoTestSupport.h"
#include "IGraphics.h"

#include <chrono>
#include <thread>

namespace {

// A GUI object with no window system: only its idle thread runs.
class HeadlessGraphics : public IGraphics
{
public:
    explicit HeadlessGraphics(IPlugBase* plug) : IGraphics(plug, 616, 352, 30) {}

    bool DrawScreen(IRECT*) override { return true; }
    void ForceEndUserEdit() override {}
    int ShowMessageBox(const char*, const char*, int) override { return 0; }
    IPopupMenu* CreateIPopupMenu(IPopupMenu*, IRECT*) override { return nullptr; }
    void CreateTextEntry(IControl*, IText*, IRECT*, const char*, IParam*) override {}
    void HostPath(WDL_String*) override {}
    void PluginPath(WDL_String*) override {}
    void DesktopPath(WDL_String*) override {}
    void AppSupportPath(WDL_String*, bool) override {}
    void PromptForFile(WDL_String*, int, WDL_String*, const char*) override {}
    bool PromptForColor(IColor*, const char*) override { return false; }
    bool OpenURL(const char*) override { return false; }
    void* OpenWindow(void*) override { return nullptr; }
    void CloseWindow() override {}
    void* GetWindow() override { return nullptr; }
    bool GetTextFromClipboard(WDL_String*) override { return false; }
    void UpdateFPS(int) override {}
    void SetCursor(int) override {}
    void SetWindowTransparency(int) override {}
    void UpdateTooltips() override {}
    LICE_IBitmap* OSLoadBitmap(int, const char*) override { return nullptr; }
};

} // namespace

TEST(IdleHook, TicksStopBeforeThePlugInComesApart)
{
    ScopedDataHome home;
    for (int round = 0; round < 4; ++round) {
        // The plug-in class itself, so its destructor is the first to run.
        Brelvo* plug = new Brelvo();
        plug->mHost = kHostReaper; // the host whose outputs the idle thread writes
        plug->GetParam(kWriteAutomationData)->Set(1);
        plug->OnParamChange(kWriteAutomationData);
        plug->mGraphics = new HeadlessGraphics(plug);
        plug->mGraphics->SetIdleHookEnabled(true);

        // Keep the output flag due, so every tick reads the meters and writes the parameters.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 + 7 * round);
        while (std::chrono::steady_clock::now() < end) {
            plug->mOutputWriteDue = true;
            std::this_thread::yield();
        }
        // A tick consumes the flag: the hook really runs.
        plug->mOutputWriteDue = true;
        for (int wait = 0; wait < 200 && plug->mOutputWriteDue; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(plug->mOutputWriteDue);
        delete plug;
    }
}
