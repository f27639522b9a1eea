/*
 * Tests for the WDL pointer list, heap buffers, string and mutex. Each test builds its own
 * container and checks results through its public calls. Counted records destructions in a counter
 * the test owns, so the list test can see which items were deleted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/wdl/WDL_HeapBuf.h"
#include "platform/wdl/WDL_Mutex.h"
#include "platform/wdl/WDL_PtrList.h"
#include "platform/wdl/WDL_String.h"

namespace {
// Each destruction adds one to the int passed in, so a test can count how many objects were
// deleted.
struct Counted
{
  explicit Counted(int* deaths) : mDeaths(deaths) {}
  ~Counted() { ++*mDeaths; }
  int* mDeaths;
};
}  // namespace

// Insert(1, &b) places b between a and c. Out-of-range Get returns null, Delete ignores an index
// past the end, and Set returns false.
TEST(PtrList, AddInsertDeleteAndOutOfRange)
{
  int a = 1, b = 2, c = 3;
  WDL_PtrList<int> list;
  list.Add(&a);
  list.Add(&c);
  list.Insert(1, &b);
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list.Get(0), &a);
  EXPECT_EQ(list.Get(1), &b);
  EXPECT_EQ(list.Get(2), &c);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Find(&c), 2);
  list.Delete(0);
  list.Delete(7);  // outside: ignored
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list.Get(0), &b);
  EXPECT_FALSE(list.Set(5, &a));
}

// Delete(0, false) removes the pointer without destroying it, so deaths stays 0 until the test
// deletes it. Empty(true) then destroys the other 99, for 100 in all.
TEST(PtrList, DeletesOwnedItemsOnlyWhenAsked)
{
  int deaths = 0;
  WDL_PtrList<Counted> list;
  for (int i = 0; i < 100; ++i) list.Add(new Counted(&deaths));
  Counted* kept = list.Get(0);
  list.Delete(0, false);
  EXPECT_EQ(deaths, 0);
  delete kept;
  list.Empty(true);
  EXPECT_EQ(deaths, 100);
  EXPECT_EQ(list.GetSize(), 0);
}

// Resize(10) keeps the first ten values, so index 9 holds 9 × 0.5 = 4.5.
TEST(HeapBuf, GrowKeepsContentsAndCopiesAreDeep)
{
  WDL_TypedBuf<double> buf(64);
  for (int i = 0; i < 1000; ++i) ASSERT_NE(buf.Add(i * 0.5), nullptr);
  ASSERT_EQ(buf.GetSize(), 1000);
  EXPECT_EQ(buf.Get()[999], 499.5);
  buf.Resize(10);
  EXPECT_EQ(buf.Get()[9], 4.5);

  WDL_HeapBuf bytes;
  std::memcpy(bytes.Resize(4), "abcd", 4);
  WDL_HeapBuf copy(bytes);
  static_cast<char*>(bytes.Get())[0] = 'x';
  EXPECT_EQ(std::memcmp(copy.Get(), "abcd", 4), 0);
  // A negative size returns null and leaves the buffer at size 0.
  EXPECT_EQ(bytes.Resize(-5), nullptr);
  EXPECT_EQ(bytes.GetSize(), 0);
}

TEST(String, SetAppendInsertDeleteAndBounds)
{
  WDL_String s;
  EXPECT_STREQ(s.Get(), "");
  s.Set("folder/");
  s.Append("file");
  // Only 4 characters are appended, giving ".qvp".
  s.Append(".qvpXYZ", 4);
  EXPECT_STREQ(s.Get(), "folder/file.qvp");
  s.Insert(">", 0);
  // This removes the 7 characters of "folder/" after the inserted ">".
  s.DeleteSub(1, 7);
  EXPECT_STREQ(s.Get(), ">file.qvp");
  s.Set(s.Get() + 1);  // from its own text
  EXPECT_STREQ(s.Get(), "file.qvp");
  s.Append(s.Get());
  EXPECT_STREQ(s.Get(), "file.qvpfile.qvp");
  // The 5 caps the result at five characters, so "12345-long" becomes "12345".
  s.SetFormatted(5, "%d-%s", 12345, "long");
  EXPECT_STREQ(s.Get(), "12345");
  s.AppendFormatted(0, "%s", "");
  s.SetLen(2);
  EXPECT_STREQ(s.Get(), "12");
  EXPECT_EQ(s.GetLength(), 2);
  WDL_String copy(s);
  s.Set(nullptr);
  EXPECT_STREQ(copy.Get(), "12");
  EXPECT_STREQ(s.Get(), "");
}

// The source text may be the string's own buffer. A cap of 9 still fits "file.qvp", which is eight
// characters.
TEST(String, FormattedFromItsOwnTextAndFailureLeavesItUnchanged)
{
  WDL_String path("folder/");
  EXPECT_TRUE(path.SetFormatted(0, "%sfile", path.Get()));
  EXPECT_STREQ(path.Get(), "folder/file");
  EXPECT_TRUE(path.SetFormatted(9, "%s.qvp", path.Get() + 7));
  EXPECT_STREQ(path.Get(), "file.qvp");
  EXPECT_TRUE(path.AppendFormatted(0, "-%s", path.Get()));
  EXPECT_STREQ(path.Get(), "file.qvp-file.qvp");
  // A wide character the C locale cannot convert makes the format fail.
  EXPECT_FALSE(path.SetFormatted(0, "%ls", L"\u00e9"));
  EXPECT_STREQ(path.Get(), "file.qvp-file.qvp");
  EXPECT_FALSE(path.AppendFormatted(0, "%ls", L"\u00e9"));
  EXPECT_STREQ(path.Get(), "file.qvp-file.qvp");
  EXPECT_TRUE(path.SetFormatted(0, "%s", ""));
  EXPECT_STREQ(path.Get(), "");
}

// One increment under the nested locks plus 10000 from each of two threads gives 20001. Any
// increment lost to a race would lower the count.
TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
  WDL_Mutex mutex;
  int counter = 0;
  {
    WDL_MutexLock outer(&mutex);
    WDL_MutexLock inner(&mutex);  // same thread again: no deadlock
    ++counter;
  }
  std::thread other([&] {
    for (int i = 0; i < 10000; ++i) {
      WDL_MutexLock lock(&mutex);
      ++counter;
    }
  });
  for (int i = 0; i < 10000; ++i) {
    WDL_MutexLock lock(&mutex);
    ++counter;
  }
  other.join();
  EXPECT_EQ(counter, 20001);
}
