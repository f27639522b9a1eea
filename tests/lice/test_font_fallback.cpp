// The kit's font lookup with the fonts of this machine: the skin's faces by their own names when
// they are installed, else the free faces that scripts/setup.sh installs in their place.
#include <gtest/gtest.h>

#include <string>

#include "tests/lice/FontFaces.h"

namespace {
struct Expected
{
  const char* family;
  const char* standIn;
};

const Expected kSkinFaces[] = {
    {"Verdana", "DejaVu Sans"},
    {"Droid Sans", "Open Sans"},
    {"Repetition Scrolling", "DSEG14 Classic"},
};
}  // namespace

TEST(FontFallback, SkinFacesResolveToTheirOwnFaceOrTheirStandIn)
{
  for (const Expected& face : kSkinFaces) {
    const bool own = FamilyInstalled(face.family);
    ASSERT_TRUE(own || FamilyInstalled(face.standIn)) << face.standIn << " is not installed (scripts/setup.sh)";
    const char* expected = own ? face.family : face.standIn;
    EXPECT_STREQ(expected, LICE_ResolveFontFamily(face.family)) << face.family;
    EXPECT_EQ(expected, KitFamily(face.family)) << face.family;
    EXPECT_EQ(expected, KitFamily(face.family, 700)) << face.family << " bold";
  }
}

TEST(FontFallback, OtherNamesAreAskedAsGiven)
{
  // Names compare as fontconfig compares them: without case and blanks.
  EXPECT_STREQ(LICE_ResolveFontFamily("Verdana"), LICE_ResolveFontFamily("verdana"));
  EXPECT_STREQ(LICE_ResolveFontFamily("Droid Sans"), LICE_ResolveFontFamily("DroidSans"));
  for (const char* name : {"DejaVu Serif", "Verdana Pro", "", "No Such Family"}) {
    EXPECT_STREQ(name, LICE_ResolveFontFamily(name));
  }
  EXPECT_EQ(nullptr, LICE_ResolveFontFamily(nullptr));
  EXPECT_EQ("DejaVu Serif", KitFamily("DejaVu Serif"));
  // A name without a face is fontconfig's best match, as before.
  EXPECT_EQ(KitFamily("sans-serif"), KitFamily("No Such Family"));
}
