/*
 * Tests the binary parameter state and the preset records of a plug-in built on HookRecordingPlug.
 * StatePlug gives every slot a known default and range, so each test can tell a kept value from
 * one that was read. DoublesChunk and ReadDoubles build and read the binary form the tests expect,
 * which is one 8-byte double per parameter in index order. The tests check the end positions that
 * SerializeState and UnserializeState return, the clamping and skipping of odd values, partial and
 * refused transfers, CompareState's tolerance, and how the preset makers, restoring and renaming
 * fill the preset list. The recorded mParamChanges and mTransferQuestions let each test see which
 * hooks ran and how often.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/plug/HookRecordingPlug.h"

namespace {
// A plug-in with n parameters: 0 enum "Type" (3 values), 1 double "Window" 10..10000,
// 2 int "Layout" 0..3, the rest doubles "P<i>" -100..100 with default i.
class StatePlug : public HookRecordingPlug
{
public:
  // With the default of 44 parameters the state is 352 bytes. Each P<i> defaults to i, so an
  // untouched parameter 43 reads 43.0.
  explicit StatePlug(int nParams = 44, int nPresets = 3) : HookRecordingPlug(nParams, "1-1", nPresets)
  {
    GetParam(0)->InitEnum("Type", 1, 3);
    // Window's minimum of 10 is why a 0.0 read from cut-short data ends up as 10.0 in
    // ShortDataAppliesWhatIsThere.
    GetParam(1)->InitDouble("Window", 600.0, 10.0, 10000.0, 1.0, "ms", "", 2.5);
    GetParam(2)->InitInt("Layout", 2, 0, 3);
    for (int i = 3; i < nParams; ++i) {
      char name[16];
      // Sixteen bytes hold "P", the digits of any int and the terminator.
      std::snprintf(name, sizeof(name), "P%d", i);
      GetParam(i)->InitDouble(name, i, -100.0, 100.0, 0.01);
    }
  }
};

ByteChunk DoublesChunk(const std::vector<double>& values)
{
  ByteChunk chunk;
  // Appends 8 bytes per value in the order given, so four values make a 32-byte chunk.
  for (double v : values) chunk.Put(&v);
  return chunk;
}

std::vector<double> ReadDoubles(const ByteChunk& chunk)
{
  // Integer division drops a trailing partial value, so a 10-byte chunk yields one double.
  std::vector<double> values(chunk.Size() / 8);
  for (size_t i = 0; i < values.size(); ++i) chunk.Get(&values[i], (int)i * 8);
  return values;
}
}  // namespace

TEST(BinaryState, RoundTripSizeAndPosition)
{
  StatePlug plug;
  plug.GetParam(5)->Set(-18.25);
  ByteChunk chunk;
  ASSERT_TRUE(plug.SerializeState(&chunk));
  // 44 parameters times 8 bytes gives 352.
  EXPECT_EQ(chunk.Size(), 352);

  StatePlug other;
  // The return value is the position just past the data read, so when reading starts at 0 it
  // equals the size.
  EXPECT_EQ(other.UnserializeState(&chunk, 0), 352);
  for (int i = 0; i < 44; ++i) EXPECT_EQ(other.GetParam(i)->Value(), plug.GetParam(i)->Value()) << i;
  // Every parameter gets a change call, including the 43 whose value did not change.
  EXPECT_EQ(other.mParamChanges.size(), 44u);

  // Appended behind other data, read from a later position.
  ByteChunk framed;
  const int32_t marker = 7;
  framed.Put(&marker);
  framed.PutChunk(&chunk);
  // Reading starts after the 4-byte marker, so the end position is 4 + 352 = 356.
  EXPECT_EQ(other.UnserializeState(&framed, 4), 356);
}

TEST(BinaryState, ShortDataAppliesWhatIsThere)
{
  StatePlug plug;
  // One full double sets Type to 2.0, and the 2-byte tail leaves the second value cut short.
  ByteChunk chunk = DoublesChunk({2.0});
  const uint16_t extra = 0xffff;
  chunk.Put(&extra);  // 10 bytes
  // Returns -1 once a value can't be read in full. The first value stays applied, the second
  // arrives as 0.0 and is clamped, the rest keep their defaults, and all 44 parameters still get a
  // change call.
  EXPECT_EQ(plug.UnserializeState(&chunk, 0), -1);
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.0);
  EXPECT_EQ(plug.GetParam(1)->Value(), 10.0);  // 0.0 clamped to its minimum
  EXPECT_EQ(plug.GetParam(2)->Value(), 2.0);   // kept
  EXPECT_EQ(plug.GetParam(43)->Value(), 43.0);
  EXPECT_EQ(plug.mParamChanges.size(), 44u);

  // A negative start also returns -1 and leaves Type as it was.
  EXPECT_EQ(plug.UnserializeState(&chunk, -4), -1);
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.0);
}

TEST(BinaryState, ValuesAreClampedAndNonFiniteLeavesTheValue)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  StatePlug plug(5);
  // Type 7.0 clamps to its top value 2. NaN and both infinities are skipped, so Window, Layout and
  // P3 keep 600, 2 and 3. 250 clamps to P4's maximum of 100.
  ByteChunk chunk = DoublesChunk({7.0, nan, inf, -inf, 250.0});
  EXPECT_EQ(plug.UnserializeState(&chunk, 0), 40);
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.0);
  EXPECT_EQ(plug.GetParam(1)->Value(), 600.0);
  EXPECT_EQ(plug.GetParam(2)->Value(), 2.0);
  EXPECT_EQ(plug.GetParam(3)->Value(), 3.0);
  EXPECT_EQ(plug.GetParam(4)->Value(), 100.0);
  EXPECT_EQ(plug.mParamChanges.size(), 5u);
  // No parameter may be left with a normalised value below 0.
  for (int i = 0; i < 5; ++i) EXPECT_GE(plug.GetParam(i)->GetNormalized(), 0.0);
}

TEST(BinaryState, PartialAndRefusedTransfers)
{
  StatePlug plug(4);
  // Parameter 1 is left out of partial state, so the partial read skips its 20.0 and keeps 600.
  plug.GetParam(1)->SetIsPartialState(false);
  ByteChunk chunk = DoublesChunk({0.0, 20.0, 1.0, -5.0});
  // The skipped slot is still consumed, so the end position is 4 × 8 = 32.
  EXPECT_EQ(plug.UnserializeStatePartial(&chunk, 0, true), 32);
  EXPECT_EQ(plug.GetParam(1)->Value(), 600.0);
  EXPECT_EQ(plug.GetParam(3)->Value(), -5.0);
  EXPECT_EQ(plug.mParamChanges.size(), 4u);

  // With transfers refused, writing reports success but leaves the chunk empty. Reading still
  // consumes all 32 bytes and makes four more change calls (8 in total) while P3 keeps -5.
  plug.mAllowTransfer = false;
  ByteChunk written;
  EXPECT_TRUE(plug.SerializeState(&written));
  EXPECT_EQ(written.Size(), 0);
  ByteChunk other = DoublesChunk({2.0, 20.0, 3.0, 9.0});
  EXPECT_EQ(plug.UnserializeState(&other, 0), 32);
  EXPECT_EQ(plug.GetParam(3)->Value(), -5.0);
  EXPECT_EQ(plug.mParamChanges.size(), 8u);
  // The transfer hook is asked once per call, in call order: apply, write, apply.
  EXPECT_EQ(plug.mTransferQuestions,
            (std::vector<int>{kTransferApplyBinary, kTransferWriteBinary, kTransferApplyBinary}));
}

TEST(BinaryState, CompareState)
{
  StatePlug plug(4);
  plug.GetParam(3)->Set(0.1);
  // These match the current values. The last one is off by only 1e-7, which still compares as
  // equal.
  std::vector<double> values = {1.0, 600.0, 2.0, 0.1000001};
  ByteChunk same = DoublesChunk(values);
  EXPECT_TRUE(plug.CompareState(same.GetData(), same.Size(), 0));
  // An offset of 1e-4 is past the tolerance.
  values[3] = 0.1001;
  ByteChunk differs = DoublesChunk(values);
  EXPECT_FALSE(plug.CompareState(differs.GetData(), differs.Size(), 0));
  // A chunk too short for every parameter differs instead of being read past its end.
  EXPECT_FALSE(plug.CompareState(same.GetData(), same.Size() - 1, 0));
  // From position 1 fewer than 32 bytes remain, so this also compares as different.
  EXPECT_FALSE(plug.CompareState(same.GetData(), same.Size(), 1));
  // The float difference is compared with the double bound: float(1e-05) lies just below it.
  plug.GetParam(3)->Set(0.0);
  values[3] = (double)1e-05f;
  ByteChunk nearBound = DoublesChunk(values);
  EXPECT_TRUE(plug.CompareState(nearBound.GetData(), nearBound.Size(), 0));
  values[3] = 1e300;  // no single-precision value: differs
  ByteChunk huge = DoublesChunk(values);
  EXPECT_FALSE(plug.CompareState(huge.GetData(), huge.Size(), 0));

  // With XML state on, this chunk of doubles compares as different.
  plug.mXMLState = true;
  EXPECT_FALSE(plug.CompareState(same.GetData(), same.Size(), 0));
  HookRecordingPlug empty(0);
  // With no parameters, null data of length 0 compares as equal.
  EXPECT_TRUE(empty.CompareState(nullptr, 0, 0));
}

TEST(Presets, MakersFillValueArrays)
{
  StatePlug plug(44, 4);
  plug.GetParam(10)->Set(-3.5);
  // After the name come a count, then index and value pairs: one pair sets P7 to -18. Every other
  // slot takes the current value, so P10 keeps -3.5 and Window 600.
  plug.MakePresetFromNamedParams("Named", 1, 7, -18.0);
  const std::vector<double> named = ReadDoubles(plug.mPresets.Get(0)->mChunk);
  ASSERT_EQ(named.size(), 44u);
  EXPECT_EQ(named[7], -18.0);
  EXPECT_EQ(named[10], -3.5);
  EXPECT_EQ(named[1], 600.0);
  // The first record is filled and marked initialised.
  EXPECT_TRUE(plug.mPresets.Get(0)->mInitialized);
  EXPECT_STREQ(plug.GetPresetName(0), "Named");

  // Ints for int-like kinds, doubles for the others, in one list.
  StatePlug small(4, 2);
  small.MakePreset("All", 2, 1234.5, 3, 9.25);
  EXPECT_EQ(ReadDoubles(small.mPresets.Get(0)->mChunk), (std::vector<double>{2.0, 1234.5, 3.0, 9.25}));
  // Two pairs: parameter 2 gets 1 and parameter 0 gets 2. Window and P3 keep their current 600 and
  // 3.
  small.MakePresetFromNamedParams("Mixed", 2, 2, 1, 0, 2);
  EXPECT_EQ(ReadDoubles(small.mPresets.Get(1)->mChunk), (std::vector<double>{2.0, 600.0, 1.0, 3.0}));
  small.MakeDefaultPreset("No room");  // every record initialised: nothing happens
  EXPECT_EQ(small.NPresets(), 2);

  small.AppendPresetFromNamedParams("Appended", 1, 99, 1.0);  // unknown index: no values read
  // Appending adds a third record. The out-of-range index 99 means every slot takes its current
  // value.
  ASSERT_EQ(small.NPresets(), 3);
  EXPECT_EQ(ReadDoubles(small.mPresets.Get(2)->mChunk), (std::vector<double>{1.0, 600.0, 2.0, 3.0}));
  // A null record and an index outside the list are both ignored, so the count stays at three.
  small.FillPresetFromDefaults(nullptr, "none");
  small.MakePresetFromNamedParamsAt(9, "outside", 0);
  EXPECT_EQ(small.NPresets(), 3);
}

TEST(Presets, RestoreAndUserPresetNumbering)
{
  StatePlug plug(4, 4);
  plug.SetPresetName(0, "user preset 1");
  plug.SetPresetName(1, "my user preset 2");
  plug.GetParam(3)->Set(42.0);
  // Record 2 was never filled, so restoring it stores the current values (P3 = 42) and names it
  // "user preset 3".
  EXPECT_TRUE(plug.RestorePreset(2));
  EXPECT_STREQ(plug.GetPresetName(2), "user preset 3");
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);
  EXPECT_EQ(plug.mPresetsRestored, 1);

  plug.GetParam(3)->Set(-1.0);
  // The second restore applies the stored 42 over the -1.
  EXPECT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(plug.GetParam(3)->Value(), 42.0);
  // Indices outside 0..3 fail and leave the current index at 2.
  EXPECT_FALSE(plug.RestorePreset(4));
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);

  plug.GetParam(3)->Set(7.0);
  // Rewrites the current record with the present values and the new name.
  plug.ModifyCurrentPreset("Renamed");
  EXPECT_STREQ(plug.GetPresetName(2), "Renamed");
  EXPECT_EQ(ReadDoubles(plug.mPresets.Get(2)->mChunk)[3], 7.0);
  // An empty name keeps the old one. An index with no record reads as an empty name.
  plug.ModifyCurrentPreset("");
  EXPECT_STREQ(plug.GetPresetName(2), "Renamed");
  EXPECT_STREQ(plug.GetPresetName(9), "");
}

TEST(Presets, LongNamesAreCut)
{
  const std::string longName(1000, 'n');
  StatePlug plug(4, 2);
  // Names are cut to 255 bytes both when a preset is made and when it is renamed.
  plug.MakeDefaultPreset(longName.c_str());
  EXPECT_EQ(std::string(plug.GetPresetName(0)), std::string(255, 'n'));
  plug.SetPresetName(1, longName.c_str());
  EXPECT_EQ(std::string(plug.GetPresetName(1)).size(), 255u);
}
