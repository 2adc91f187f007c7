/*
 * Checks the basic value and object types of ObjectRoot.h: rectangles, points and sizes, times,
 * file status and documents. The rectangle and point tests compare whole results with literal
 * coordinates, including arithmetic that wraps at 32 bits. The time test runs in a fixture that
 * sets the time zone first, since the fields it reads are local time. The file status tests make
 * their own files under /tmp, or use paths whose state is known, and compare the size, name and
 * attribute bits that come back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ObjectRoot.h"
#include "platform/win32/scoped_env.h"

namespace {

TEST(Rect, IntersectTouchingAndApart) {
  struct Case {
    CRect a, b, want;
    BOOL result;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, 1},  // shared edge: empty overlap
      {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}, 0},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, 1},
      {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}, 1},  // corner
      {{0, 0, 10, 10}, {2, 11, 4, 12}, {0, 0, 0, 0}, 0},
  };
  for (const Case &c : cases) {
    // Starts from a non-zero rectangle, so the cases without overlap prove that a failed
    // intersection writes zeros rather than leaving the old value.
    CRect r(7, 7, 7, 7);
    EXPECT_EQ(r.IntersectRect(c.a, c.b), c.result);
    EXPECT_EQ(r, c.want);
  }
}

TEST(Rect, UnionKeepsEmptyRectangles) {
  CRect r;
  // The empty rectangle at the origin still counts: the smaller left and top and the larger right
  // and bottom win, so the result reaches back to 0,0 instead of being just the second rectangle.
  EXPECT_EQ(r.UnionRect(CRect(0, 0, 0, 0), CRect(5, 5, 10, 10)), 1);
  EXPECT_EQ(r, CRect(0, 0, 10, 10));
  EXPECT_EQ(CRect(-5, 2, 0, 3) | CRect(1, 1, 2, 2), CRect(-5, 1, 2, 3));
}

TEST(Rect, GeometryHelpers) {
  CRect r(CPoint(2, 3), CSize(10, 20));
  EXPECT_EQ(r, CRect(2, 3, 12, 23));
  EXPECT_EQ(r.Width(), 10);
  EXPECT_EQ(r.Size(), CSize(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(12, 23));
  r.OffsetRect(1, -1);
  EXPECT_EQ(r, CRect(3, 2, 13, 22));
  r.InflateRect(1, 2);
  EXPECT_EQ(r, CRect(2, 0, 14, 24));
  EXPECT_FALSE(r.IsRectEmpty());
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  // Here bottom lies above top, a height of -4, which counts as empty just as zero does.
  EXPECT_TRUE(CRect(5, 9, 6, 5).IsRectEmpty());
  EXPECT_FALSE(CRect(5, 9, 6, 5).IsRectNull());
  r.SetRectEmpty();
  EXPECT_TRUE(r.IsRectNull());
}

TEST(Rect, CoordinatesWrapAroundIn32Bits) {
  const LONG kMax = INT32_MAX, kMin = INT32_MIN;
  CRect wide(kMin, kMin, kMax, kMax);
  EXPECT_EQ(wide.Width(), -1);  // 2^32 - 1 wraps, as on the original platform
  EXPECT_EQ(wide.Height(), -1);
  // Right is greater than left here, so a plain comparison would call this non-empty; the answer
  // follows the wrapped width of -1.
  EXPECT_TRUE(wide.IsRectEmpty());
  CRect r(kMax - 1, 0, kMax, 1);
  r.OffsetRect(2, kMin);
  EXPECT_EQ(r, CRect(kMin, kMin, kMin + 1, kMin + 1));
  // Left is kMin - kMin = 0 and right is kMin + 1 + kMin, which wraps to 1; top steps below kMin
  // to kMax.
  r.InflateRect(kMin, 1);
  EXPECT_EQ(r, CRect(0, kMax, 1, kMin + 2));
  EXPECT_EQ(CRect(CPoint(kMax, 0), CSize(1, 0)), CRect(kMax, 0, kMin, 0));
  CPoint p(kMax, kMin);
  p.Offset(1, -1);
  EXPECT_EQ(p, CPoint(kMin, kMax));
}

TEST(Point, PackedValueHalvesAreSigned) {
  // The low half is x and the high half is y: 0x0001 gives 1, and 0xFFFF is sign-extended to -1.
  CPoint p(DWORD(0xFFFF0001u));
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -1);
  CSize s(DWORD(0x00028000u));
  EXPECT_EQ(s.cx, -32768);
  EXPECT_EQ(s.cy, 2);
  p.Offset(2, 3);
  EXPECT_TRUE(p != CPoint(1, -1));
  EXPECT_EQ(p, CPoint(3, 2));
}

class UtcZone : public ::testing::Test {
protected:
  // A fixture member, so TZ is set before the test body converts any time.
  ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(UtcZone, TimeFieldsFromLocalTime) {
  CTime epoch(0);
  // Days count from 1 for Sunday, while tm_wday below counts from 0, so Tuesday is 2 there and
  // would be 3 here.
  EXPECT_EQ(epoch.GetDayOfWeek(), 5);  // Thursday
  EXPECT_EQ(epoch.GetYear(), 1970);
  EXPECT_EQ(epoch.GetMonth(), 1);
  EXPECT_EQ(epoch.GetDay(), 1);
  CTime t(951782400 + 3600 * 13 + 60 * 14 + 15);  // 29 Feb 2000 13:14:15
  EXPECT_EQ(t.GetYear(), 2000);
  EXPECT_EQ(t.GetMonth(), 2);
  EXPECT_EQ(t.GetDay(), 29);
  EXPECT_EQ(t.GetHour(), 13);
  EXPECT_EQ(t.GetMinute(), 14);
  EXPECT_EQ(t.GetSecond(), 15);
  struct tm out{};
  EXPECT_EQ(t.GetLocalTm(&out), &out);
  EXPECT_EQ(out.tm_wday, 2);
  CTime copy;
  copy = t;
  EXPECT_EQ(copy.GetTime(), t.GetTime());
}

TEST(FileStatus, ExistingFileAndDirectory) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/vqstatXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/f.txt";
  // The temporary stream is closed at the end of this statement, so the five bytes are written
  // before the status is read.
  std::ofstream(file) << "12345";
  CFileStatus st{};
  ASSERT_EQ(CFile::GetStatus(file.c_str(), st), 1);
  EXPECT_EQ(st.m_size, 5);
  EXPECT_STREQ(st.m_szFullName, file.c_str());
  EXPECT_NE(st.m_mtime.GetTime(), 0);
  EXPECT_NE(st.m_ctime.GetTime(), 0);
  EXPECT_NE(st.m_atime.GetTime(), 0);
  EXPECT_EQ(st.m_attribute & 0x10, 0);
  ASSERT_EQ(CFile::GetStatus(dir, st), 1);
  EXPECT_EQ(st.m_attribute & 0x10, 0x10);
  ::unlink(file.c_str());
  ::rmdir(dir);
}

TEST(FileStatus, ReadOnlyAttributeFollowsTheWriteBits) {
  // Also for root, whom access() lets write any file: the attribute is a
  // property of the file.
  char dir[] = "/tmp/vqroXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  struct Case {
    const char *name;
    bool directory;
    mode_t mode;
    BYTE attribute;
  };
  // One write bit for owner, group or others is enough to clear 0x01: 0464 is writable through its
  // group alone. Directories add 0x10, so one without write bits gives 0x11.
  const Case cases[] = {
      {"rw", false, 0644, 0x00}, {"ro", false, 0444, 0x01}, {"owner-ro", false, 0400, 0x01},
      {"group-w", false, 0464, 0x00}, {"dir-rw", true, 0755, 0x10}, {"dir-ro", true, 0555, 0x11},
  };
  for (const Case &c : cases) {
    std::string path = std::string(dir) + "/" + c.name;
    if (c.directory)
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    else
      std::ofstream(path) << "x";
    // Set by chmod because the umask can remove bits from the mode given at creation.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    CFileStatus st{};
    ASSERT_EQ(CFile::GetStatus(path.c_str(), st), 1) << c.name;
    EXPECT_EQ(st.m_attribute, c.attribute) << c.name;
    ::chmod(path.c_str(), 0700);
    c.directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  }
  ::rmdir(dir);
}

TEST(FileStatus, MissingFileLeavesStatusUntouched) {
  CFileStatus st;
  // A recognisable fill in each byte, so a write by the failing call to the fields checked below
  // would show.
  std::memset(static_cast<void *>(&st), 0xAB, sizeof st);
  EXPECT_EQ(CFile::GetStatus("/nonexistent/vq/file", st), 0);
  EXPECT_EQ(st.m_size, LONG(0xABABABAB));
  EXPECT_EQ(static_cast<unsigned char>(st.m_szFullName[0]), 0xAB);
}

TEST(FileStatus, LongNameIsCut) {
  // Each "/." adds two characters and still names /tmp; 148 of them make 300, of which 259 are
  // kept ahead of the terminating zero.
  std::string longName = "/tmp";  // an existing path longer than the field
  while (longName.size() < 300) longName += "/.";
  CFileStatus st{};
  ASSERT_EQ(CFile::GetStatus(longName.c_str(), st), 1);
  EXPECT_EQ(std::strlen(st.m_szFullName), 259u);
}

TEST(Document, TitleAndPath) {
  CDocument doc;
  EXPECT_TRUE(doc.GetTitle().IsEmpty());
  doc.SetTitle("Report");
  doc.SetPathName("/r/x.zrx", FALSE);
  EXPECT_STREQ(doc.GetTitle(), "Report");
  EXPECT_STREQ(doc.GetPathName(), "/r/x.zrx");
  // Called through the base class, where a null argument must be accepted and give 0.
  CObject &root = doc;
  EXPECT_EQ(root.Notify(nullptr), 0);
  DebugTrace("nothing %d", 1);
}

}  // namespace
