// The signal handler's clean-up reads the registered temporary files on whatever thread the signal
// comes to, while their owner registers and forgets files on its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/output/SignalCleanup.h"
#include "tests/host/HostTestSupport.h"

namespace {

// The owner registers one name, then another, in the same slot, over and over, while the clean-up
// runs on another thread: it removes only names registered whole, never one read half old, half
// new (each such name is a bystander's file here).
TEST(SignalCleanup, TheCleanUpOnAnotherThreadReadsEachNameWhole)
{
  TempFolder folder;
  const int descriptor = open(folder.mPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  const std::string first(48, 'a'), second(48, 'b');
  std::vector<std::string> torn;
  for (size_t i = 1; i < first.size(); ++i) {
    torn.push_back(first.substr(0, i) + second.substr(i));
    torn.push_back(second.substr(0, i) + first.substr(i));
  }
  for (const std::string& name : torn) std::ofstream(folder.File(name)) << "a bystander";

  std::atomic<bool> done{false};
  std::thread owner([&] {
    for (int i = 0; i < 20000; ++i) {
      const int slot = SignalCleanup::AddFile(descriptor, (i % 2 == 0 ? first : second).c_str());
      EXPECT_GE(slot, 0);
      SignalCleanup::RemoveFile(slot);
    }
    done = true;
  });
  while (!done) SignalCleanup::RemoveFiles();
  owner.join();
  close(descriptor);
  for (const std::string& name : torn) EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
}

}  // namespace
