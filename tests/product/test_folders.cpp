// The user folder and preset folder, and the default preset without one.

#include "platform/linux/UserFolders.h"
#include "product/IPlugPathes.h"
#include "tests/product/BrelvoTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sets or clears HOME for the lifetime of the object.
class ScopedHome
{
public:
  explicit ScopedHome(const char* value)
  {
    ScopedDataHome::Remember("HOME", mOld, mHad);
    if (value) {
      setenv("HOME", value, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~ScopedHome() { ScopedDataHome::Restore("HOME", mOld, mHad); }

private:
  std::string mOld;
  bool mHad = false;
};

}  // namespace

TEST(Folders, CreatedWithTheirParentsUnderTheUsersUmask)
{
  ScopedDataHome home;
  const std::string base = home.Path() + "/deep/er/";
  setenv("XDG_DATA_HOME", base.c_str(), 1);  // trailing slash and missing parents
  const mode_t previous = umask(022);

  IPlugPathes pathes;
  pathes.Init();
  EXPECT_EQ(std::string(pathes.mUserFolder.Get()), home.Path() + "/deep/er/Brelvo/");
  EXPECT_EQ(std::string(pathes.mPresetFolder.Get()), home.Path() + "/deep/er/Brelvo/AAX/");
  EXPECT_TRUE(IsFolder(pathes.mPresetFolder.Get()));
  struct stat info;
  ASSERT_EQ(stat(pathes.mPresetFolder.Get(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(umask(previous), 022);  // the process umask was left alone
}

TEST(Folders, FallBackToHomeAndNeverToTheWorkingDirectory)
{
  ScopedDataHome home;
  {
    setenv("XDG_DATA_HOME", "relative/data", 1);  // relative values are ignored
    ScopedHome scopedHome(home.Path().c_str());
    WDL_String folder;
    UserAppSupportFolder(&folder);
    EXPECT_EQ(std::string(folder.Get()), home.Path() + "/.local/share");
  }

  // No absolute folder at all: both folder strings stay empty, no default preset is read or
  // written, and nothing appears in the working directory.
  unsetenv("XDG_DATA_HOME");
  ScopedHome noHome(nullptr);
  char previousDir[4096];
  ASSERT_NE(getcwd(previousDir, sizeof previousDir), nullptr);
  ASSERT_EQ(chdir(home.Path().c_str()), 0);
  {
    TestBrelvo plug;
    EXPECT_STREQ(plug.mUserFolder.Get(), "");
    EXPECT_STREQ(plug.IPlugPathes::mPresetFolder.Get(), "");
    EXPECT_FALSE(plug.LoadDefaultPreset(true));
    plug.OnParamChange(kCmdSaveDefaultPreset);
    EXPECT_FALSE(plug.SaveDefaultPreset(plug.IPlugPathes::mPresetFolder));
  }
  EXPECT_FALSE(IsFolder(home.Path() + "/Brelvo"));
  EXPECT_NE(access((home.Path() + "/default.qvp").c_str(), F_OK), 0);
  EXPECT_NE(access((home.Path() + "/AAXdefault.qvp").c_str(), F_OK), 0);
  ASSERT_EQ(chdir(previousDir), 0);
}
