// The preset browser's text and folder helpers: names shortened in the middle, which files are
// user presets, and how a preset path is taken apart.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstring>

#include "graphics/IPopupMenu.h"
#include "graphics/controls/PresetFolder.h"
#include "graphics/controls/ShortenMiddle.h"
#include "tests/controls/PresetFixture.h"

// Budgets below 7, empty texts and texts shorter than the budget stay whole; otherwise the head
// and tail around " ... " fill the budget exactly, counted in characters, never cutting one.
TEST(ShortenMiddle, CutsToTheBudgetAtCharacters)
{
  struct Case
  {
    const char* text;
    int budget;
    const char* shown;
  };
  const Case cases[] = {
      {"", 20, ""},
      {"Short", 20, "Short"},
      {"LU EBU R128 loudnes", 20, "LU EBU R128 loudnes"},           // 19 characters
      {"LKFS ITU BS1770-4 ok", 20, "LKFS ITU ... 70-4 ok"},         // exactly 20: shortened too
      {"LUFS EBU R128 long name", 20, "LUFS EBU ... ng name"},      // 23
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 21, "ABCDEFGH ... STUVWXYZ"},  // odd budget: 8 and 8
      {"Seven!!", 7, "S ... !"},
      {"Sixchr", 7, "Sixchr"},
      {"Any long name at all", 6, "Any long name at all"},  // budget below 7
      {"Any long name at all", 0, "Any long name at all"},
      {"Lautstärke für Sprache", 20, "Lautstär ... Sprache"},
      {"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß", 20, "ÄÖÜäöüßÄ ... ÄÖÜäöüß"},
      {"日本語のプリセット名前のテストです", 20, "日本語のプリセット名前のテストです"},  // 17
      {"日本語のプリセット名前のテストですよねえ", 20, "日本語のプリセッ ... ストですよねえ"},
      {"日本語のプリセット名前のテストです", 16, "日本語のプリ ... テストです"},
      {"🎚🎚🎚🎚🎚🎚🎚🎚🎚🎚🎛🎛🎛🎛🎛🎛🎛🎛🎛🎛", 20,
       "🎚🎚🎚🎚🎚🎚🎚🎚 ... 🎛🎛🎛🎛🎛🎛🎛"},
  };
  for (const Case& c : cases) {
    const WDL_String text(c.text);
    const WDL_String shown = ShortenMiddle(&text, c.budget);
    EXPECT_STREQ(c.shown, shown.Get()) << c.text << " / " << c.budget;
    if (std::strcmp(c.text, c.shown) != 0) {
      EXPECT_EQ(c.budget, Utf8Length(shown.Get())) << c.text;
    }
  }
  EXPECT_STREQ("", ShortenMiddle(nullptr, 20).Get());
}

TEST(ShortenMiddle, HeadsCountCharacters)
{
  EXPECT_EQ(6, Utf8Length("Lärm ü"));
  EXPECT_STREQ("Lär", Utf8Head("Lärm ü", 3).Get());
  EXPECT_STREQ("", Utf8Head("Lärm", 0).Get());
  EXPECT_STREQ("Lärm", Utf8Head("Lärm", 79).Get());
}

// Only names that end in the extension, in any letter case, are presets.
TEST(PresetFolder, PresetExtension)
{
  struct Case
  {
    const char* name;
    bool preset;
  };
  const Case cases[] = {{"a.qvp", true},      {"Loud.QVP", true}, {"mix.Qvp", true}, {"a.qvp.bak", false},
                        {"a.qvpx", false},    {"qvp", false},     {".qvp", false},   {"a.b.qvp", true},
                        {"notes.txt", false}, {"aqvp", false},    {"", false}};
  for (const Case& c : cases) EXPECT_EQ(c.preset, HasPresetExtension(c.name, ".qvp")) << c.name;
}

// The "User" list: regular preset files only, in the listing's alphabetical order, labelled
// without the extension; folders, other files and links are left out.
TEST(PresetFolder, ScanListsPresetFilesInOrder)
{
  TempFolder folder;
  for (const char* name : {"a.qvp", "B.qvp", "notes.txt", "x.qvp.bak", "Loud.QVP", "c.d.qvp", ".qvp"})
    folder.Write(name, "<x/>");
  std::filesystem::create_directory(folder.path + "old.qvp");
  std::filesystem::create_directory(folder.path + "y.qvp");
  ASSERT_EQ(0, symlink((folder.path + "a.qvp").c_str(), (folder.path + "link.qvp").c_str()));

  IPopupMenu menu;
  std::vector<std::string> files;
  ASSERT_EQ(4, ScanUserPresets(&menu, folder.path.c_str(), ".qvp", 20, &files));
  const std::vector<std::string> labels = {menu.GetItemText(0), menu.GetItemText(1), menu.GetItemText(2),
                                           menu.GetItemText(3)};
  EXPECT_EQ((std::vector<std::string>{"B", "Loud", "a", "c.d"}), labels);  // C-locale order
  EXPECT_EQ((std::vector<std::string>{"B.qvp", "Loud.QVP", "a.qvp", "c.d.qvp"}), files);
  EXPECT_EQ(0, menu.GetItem(0)->GetFlags());

  IPopupMenu none;
  EXPECT_EQ(0, ScanUserPresets(&none, (folder.path + "missing/").c_str(), ".qvp", 20));
  EXPECT_EQ(0, ScanUserPresets(&none, "", ".qvp", 20));
  EXPECT_EQ(0, none.GetNItems());
}

TEST(PresetFolder, ScanStopsAfterMaxIndexPlusOne)
{
  TempFolder folder;
  for (int i = 0; i < 30; ++i) folder.Write("p" + std::to_string(10 + i) + ".qvp");
  IPopupMenu menu;
  EXPECT_EQ(21, ScanUserPresets(&menu, folder.path.c_str(), ".qvp", 20));
  EXPECT_STREQ("p30", menu.GetItemText(20));
}

// Where the listing cannot tell an entry's type, the file itself is asked.
TEST(PresetFolder, UnknownEntryTypeAsksTheFile)
{
  TempFolder folder;
  folder.Write("file.qvp");
  std::filesystem::create_directory(folder.path + "dir.qvp");
  ASSERT_EQ(0, symlink((folder.path + "file.qvp").c_str(), (folder.path + "link.qvp").c_str()));

  struct Case
  {
    const char* name;
    unsigned char type;
    bool regular;
  };
  const Case cases[] = {{"file.qvp", DT_UNKNOWN, true},  {"dir.qvp", DT_UNKNOWN, false},
                        {"link.qvp", DT_UNKNOWN, false}, {"gone.qvp", DT_UNKNOWN, false},
                        {"file.qvp", DT_REG, true},      {"dir.qvp", DT_DIR, false},
                        {"link.qvp", DT_LNK, false}};
  for (const Case& c : cases) {
    struct dirent entry = {};
    entry.d_type = c.type;
    std::strncpy(entry.d_name, c.name, sizeof(entry.d_name) - 1);
    EXPECT_EQ(c.regular, IsRegularFileEntry(folder.path.c_str(), &entry)) << c.name << " " << int(c.type);
  }
}

// Folder up to the last slash; the name and extension come from the file name only.
TEST(PresetFolder, SplitPath)
{
  struct Case
  {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"/u/presets/Loud.qvp", "/u/presets/", "Loud", ".qvp"},
      {"/u/my.presets/Loud", "/u/my.presets/", "Loud", ""},
      {"/u/my.presets/a.b.qvp", "/u/my.presets/", "a.b", ".qvp"},
      {"/u/.hidden", "/u/", "", ".hidden"},
      {"Loud.qvp", "", "Loud", ".qvp"},
      {"/u/", "/u/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const PresetPath parts = SplitPresetPath(c.path);
    EXPECT_STREQ(c.folder, parts.folder.Get()) << c.path;
    EXPECT_STREQ(c.name, parts.name.Get()) << c.path;
    EXPECT_STREQ(c.extension, parts.extension.Get()) << c.path;
  }
}
