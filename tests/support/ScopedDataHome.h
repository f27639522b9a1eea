// A fresh temporary user data folder for a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Points XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object.
class ScopedDataHome
{
public:
  ScopedDataHome()
  {
    // mkdtemp rewrites the six X's in place and creates the folder, so the pattern must be a
    // writable array.
    char pattern[] = "/tmp/brelvo-product-XXXXXX";
    const char* made = mkdtemp(pattern);
    // A failed mkdtemp marks the test failed but goes on with an empty path.
    EXPECT_NE(made, nullptr);
    mPath = made ? made : "";
    // The old value is saved before setenv overwrites it, so the destructor can restore it, or
    // unset it if it was absent.
    Remember("XDG_DATA_HOME", mOldDataHome, mHadDataHome);
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
  }
  ~ScopedDataHome()
  {
    Restore("XDG_DATA_HOME", mOldDataHome, mHadDataHome);
    // Removal errors are collected here instead of thrown, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& Path() const { return mPath; }
  std::string PresetFolder() const { return mPath + "/Brelvo/AAX/"; }

  static void Remember(const char* name, std::string& value, bool& had)
  {
    const char* current = std::getenv(name);
    had = current != nullptr;
    value = current ? current : "";
  }
  static void Restore(const char* name, const std::string& value, bool had)
  {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

private:
  std::string mPath;
  std::string mOldDataHome;
  bool mHadDataHome = false;
};
