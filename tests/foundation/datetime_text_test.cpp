// Date and time texts checked against an independent formatter: Python's
// time.strftime over the same instants (UTC) with the equivalent pattern.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "DateTimeText.h"
#include "platform/win32/scoped_env.h"
#include "winlocale.h"

namespace {

// Seconds since the start of 1970, picked at edges: -1 is 31 December 1969 23:59:59, 43200 is
// noon, 951782400 is the leap day 29 February 2000, 946684799 is the last second of 1999, and the
// two 32-bit limits fall in 2038 and 1901.
const int32_t kInstants[] = {0,          -1,         43200,      951782400,  946684799,
                             1234567890, 1700000000, 2147483647, INT32_MIN, 1089417600};

// Runs every (instant, strftime pattern) pair through Python in one call.
std::vector<std::string> Strftime(const std::vector<std::pair<int32_t, std::string>> &requests) {
  // mkdtemp writes the final name over the X characters, so the template must be a writable array.
  // An empty result on failure is caught by the size check in the caller.
  char dir[] = "/tmp/vq_datetimeXXXXXX";
  if (!mkdtemp(dir)) return {};
  std::string input = std::string(dir) + "/in.txt", script = std::string(dir) + "/fmt.py";
  {
    // The inner block ends before Python starts, so both streams are flushed and closed by the
    // time the script reads its files.
    std::ofstream in(input, std::ios::binary);
    for (const auto &r : requests) in << r.first << '\t' << r.second << '\n';
    std::ofstream py(script);
    // Each input line is an instant, a tab and a pattern, so a pattern must hold neither a tab nor
    // a line break. One answer is printed per line, in the order of the requests.
    py << "import sys, time\n"
          "for line in open(sys.argv[1], encoding='latin-1'):\n"
          "    t, p = line.rstrip('\\n').split('\\t')\n"
          "    print(time.strftime(p, time.gmtime(int(t))))\n";
  }
  std::vector<std::string> lines;
  if (FILE *pipe = popen(("python3 " + script + " " + input).c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line(buffer);
      // print ends each answer with a line break that our own texts do not have.
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    pclose(pipe);
  }
  // rmdir removes only an empty directory, so both files must go first.
  std::remove(input.c_str());
  std::remove(script.c_str());
  rmdir(dir);
  return lines;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns one.
SYSTEMTIME At(int32_t instant) {
  SYSTEMTIME st{};
  EXPECT_TRUE(GetAsSystemTime(CTime(instant), st));
  return st;
}

class DateTimeText : public ::testing::Test {
protected:
  // The zone is set before the test body runs, so conversions to local time agree with time.gmtime
  // on the Python side.
  DateTimeText() : m_tz("TZ", "UTC") {}
  ScopedEnv m_tz;
  vqwin::ScopedLocaleState m_state;
};

// One check: how our side makes the text, and Python's pattern for it.
struct Check {
  LCID lcid;
  enum Kind { kDatePicture, kTimePicture, kTimeNoSeconds, kShortDate, kLongDate, kLocaleTime } kind;
  // A null picture asks for the format of the current thread locale.
  const char *picture;
  const char *strftime;
};

// A time picture is run with TRUE to keep its seconds, while kTimeNoSeconds passes FALSE with the
// same kind of picture: at instant 43200, "h:mm:ss tt" gives "12:00:00 PM" in the first case and
// "12:00 PM" in the second.
CString Ours(const Check &check, const SYSTEMTIME &st) {
  CString out;
  switch (check.kind) {
  case Check::kDatePicture: FormatDate(out, FALSE, &st, check.picture); break;
  case Check::kTimePicture: FormatTime(out, TRUE, &st, check.picture); break;
  case Check::kTimeNoSeconds: FormatTime(out, FALSE, &st, check.picture); break;
  case Check::kShortDate: FormatDate(out, FALSE, &st, nullptr); break;
  case Check::kLongDate: FormatDate(out, TRUE, &st, nullptr); break;
  case Check::kLocaleTime: FormatTime(out, TRUE, &st, nullptr); break;
  }
  return out;
}

// Pairs 33 checks with 10 instants, so one Python process answers 330 requests. For example, "ddd
// d MMM yy" at 951782400 must read "Tue 29 Feb 00" on both sides. Python keeps English day and
// month names unless its locale is set, so rows for other languages use numeric formats only.
TEST_F(DateTimeText, MatchesStrftimeForFixedInstants) {
  const Check checks[] = {
      {0x409, Check::kDatePicture, "M/d/yyyy", "%-m/%-d/%Y"},
      {0x409, Check::kDatePicture, "dddd, MMMM dd, yyyy", "%A, %B %d, %Y"},
      {0x409, Check::kDatePicture, "ddd d MMM yy", "%a %-d %b %y"},
      {0x409, Check::kDatePicture, "y|yy|yyyy", "%-y|%y|%Y"},
      {0x409, Check::kDatePicture, "'den 'd MMMM yyyy", "den %-d %B %Y"},
      {0x409, Check::kDatePicture, "dd' de 'MMMM' de 'yyyy", "%d de %B de %Y"},
      {0x409, Check::kDatePicture, "'It''s' dddd", "It's %A"},
      {0x409, Check::kTimePicture, "h:mm:ss tt", "%-I:%M:%S %p"},
      {0x409, Check::kTimePicture, "hh:mm:ss", "%I:%M:%S"},
      {0x409, Check::kTimePicture, "H.mm.ss", "%-H.%M.%S"},
      {0x409, Check::kTimePicture, "HH 'h' m 'min'", "%H h %-M min"},
      {0x409, Check::kTimeNoSeconds, "h:mm:ss tt", "%-I:%M %p"},
      {0x409, Check::kTimeNoSeconds, "HH:mm:ss", "%H:%M"},
      {0x409, Check::kShortDate, nullptr, "%-m/%-d/%Y"},
      {0x409, Check::kLongDate, nullptr, "%A, %B %d, %Y"},
      {0x409, Check::kLocaleTime, nullptr, "%-I:%M:%S %p"},
      {0x809, Check::kShortDate, nullptr, "%d/%m/%Y"},
      {0x809, Check::kLongDate, nullptr, "%d %B %Y"},
      {0x809, Check::kLocaleTime, nullptr, "%H:%M:%S"},
      {0x40C, Check::kShortDate, nullptr, "%d/%m/%Y"},
      {0x40C, Check::kLocaleTime, nullptr, "%H:%M:%S"},
      {0x407, Check::kShortDate, nullptr, "%d.%m.%Y"},
      {0x407, Check::kLocaleTime, nullptr, "%H:%M:%S"},
      {0x413, Check::kShortDate, nullptr, "%-d-%-m-%Y"},
      {0x413, Check::kLocaleTime, nullptr, "%-H:%M:%S"},
      {0xC0A, Check::kShortDate, nullptr, "%d/%m/%Y"},
      {0xC0A, Check::kLocaleTime, nullptr, "%-H:%M:%S"},
      {0x41D, Check::kShortDate, nullptr, "%Y-%m-%d"},
      {0x41D, Check::kLocaleTime, nullptr, "%H:%M:%S"},
      {0x410, Check::kShortDate, nullptr, "%d/%m/%Y"},
      {0x410, Check::kLocaleTime, nullptr, "%-H.%M.%S"},
      {0x40B, Check::kShortDate, nullptr, "%-d.%-m.%Y"},
      {0x40B, Check::kLocaleTime, nullptr, "%-H:%M:%S"},
  };
  std::vector<std::pair<int32_t, std::string>> requests;
  std::vector<std::string> ours;
  for (const Check &check : checks) {
    ASSERT_TRUE(SetThreadLocale(check.lcid));
    for (int32_t instant : kInstants) {
      // Both vectors grow together, so the same index later names the request, our text and
      // Python's text.
      requests.emplace_back(instant, check.strftime);
      ours.emplace_back(static_cast<const char *>(Ours(check, At(instant))));
    }
  }
  std::vector<std::string> theirs = Strftime(requests);
  // Must stop the test here, since the loop below indexes theirs by the size of requests.
  ASSERT_EQ(theirs.size(), requests.size()) << "python3 did not answer every pattern";
  for (size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(ours[i], theirs[i]) << "instant " << requests[i].first << " pattern " << requests[i].second;
}

// The expected names are written out by hand because the Python side knows only English ones.
// Accented letters are single bytes, such as \xE9 in the French month.
TEST_F(DateTimeText, LongDatesInTheProductLanguages) {
  const SYSTEMTIME st = At(1234567890);  // Friday 13 February 2009, 23:31:30
  const struct {
    LCID lcid;
    const char *want;
  } rows[] = {{0x40C, "vendredi 13 f\xE9vrier 2009"}, {0x407, "Freitag, 13. Februar 2009"},
              {0x413, "vrijdag 13 februari 2009"},    {0xC0A, "viernes, 13 de febrero de 2009"},
              {0x41D, "den 13 februari 2009"},        {0x410, "venerd\xEC 13 febbraio 2009"},
              {0x40B, "13. helmikuuta 2009"}};
  for (const auto &row : rows) {
    ASSERT_TRUE(SetThreadLocale(row.lcid));
    CString out;
    FormatDate(out, TRUE, &st, nullptr);
    EXPECT_STREQ(out, row.want) << std::hex << row.lcid;
  }
}

TEST_F(DateTimeText, NoSecondsOptionAlsoAppliesToPictures) {
  const SYSTEMTIME st = At(1234567890);
  CString out;
  // The leading "ss" goes but the blank after it stays, which gives the blank at the start. At the
  // end the colon before "ss" goes with it, leaving "23:31".
  FormatTime(out, FALSE, &st, "ss 'past' HH:mm:ss");
  EXPECT_STREQ(out, " past 23:31");  // seconds and their separators gone
  FormatTime(out, FALSE, &st, nullptr);
  EXPECT_STREQ(out, "11:31 PM");
  char text[64];
  ASSERT_GT(GetTimeFormatA(0x409, TIME_NOMINUTESORSECONDS | TIME_NOTIMEMARKER, &st, nullptr, text, sizeof text), 0);
  EXPECT_STREQ(text, "11");
  // The forced 24-hour clock turns "h" into 23 and makes "tt" empty, but the blank in front of
  // "tt" is literal text and remains.
  ASSERT_GT(GetTimeFormatA(0x409, TIME_FORCE24HOURFORMAT, &st, "h:mm tt", text, sizeof text), 0);
  EXPECT_STREQ(text, "23:31 ");
}

TEST_F(DateTimeText, FailuresGiveEmptyTexts) {
  // The text is refilled before each call, so an empty result proves that the failing call cleared
  // it.
  CString out("previous");
  SYSTEMTIME bad = At(0);
  bad.wMonth = 13;
  FormatDate(out, FALSE, &bad, nullptr);
  EXPECT_TRUE(out.IsEmpty());
  out = "previous";
  bad = At(0);
  // Day 30 is valid in other months, so this is refused only if the day is checked against its
  // month.
  bad.wDay = 30;
  bad.wMonth = 2;
  FormatDate(out, FALSE, &bad, "d");
  EXPECT_TRUE(out.IsEmpty());
  out = "previous";
  bad = At(0);
  bad.wHour = 24;
  FormatTime(out, TRUE, &bad, nullptr);
  EXPECT_TRUE(out.IsEmpty());
  out = "previous";
  FormatFileDate(out, "/nonexistent/vq/file.txt", TRUE, nullptr);
  EXPECT_TRUE(out.IsEmpty());
  out = "previous";
  FormatFileTime(out, nullptr, nullptr);
  EXPECT_TRUE(out.IsEmpty());
  // A picture together with a date kind is refused by the system call.
  char text[32];
  EXPECT_EQ(GetDateFormatA(0x409, DATE_LONGDATE, &bad, "d", text, sizeof text), 0);
}

TEST_F(DateTimeText, FileAndTimeValueForms) {
  char path[] = "/tmp/vq_filedateXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Access and modification time get the same value, so the expected text does not depend on which
  // one is read.
  struct utimbuf times = {1234567890, 1234567890};
  ASSERT_EQ(utime(path, &times), 0);
  CString fileDate, fileTime, valueDate, valueTime;
  FormatFileDate(fileDate, path, FALSE, nullptr);
  FormatFileTime(fileTime, path, nullptr);
  std::remove(path);
  CTime::FormatDate(valueDate, CTime(1234567890), FALSE, nullptr);
  CTime::FormatTime(valueTime, CTime(1234567890), "HH:mm:ss");
  EXPECT_STREQ(fileDate, "2/13/2009");
  EXPECT_STREQ(fileDate, valueDate);
  EXPECT_STREQ(fileTime, "11:31:30 PM");
  EXPECT_STREQ(valueTime, "23:31:30");
}

// Every locale, kind and picture length, through the buffer rule: the
// sanitizers watch for reads and writes past a buffer.
TEST_F(DateTimeText, EveryLocaleAndPictureLengthStaysInBounds) {
  const LCID locales[] = {0x409, 0x809, 0x40C, 0x407, 0x413, 0xC0A, 0x40A, 0x41D, 0x410, 0x40B};
  // The 12 characters are taken at index (k * 7 + len) % 12. As 7 and 12 share no factor, any 12
  // neighbours in a picture use each character once; length 3 gives "h.m". Longer pictures also
  // contain quotes that are never closed.
  const char letters[] = "dMyhHmst' .:";
  for (LCID lcid : locales) {
    ASSERT_TRUE(SetThreadLocale(lcid));
    for (int32_t instant : {0, 1234567890, INT32_MIN}) {
      SYSTEMTIME st = At(instant);
      CString out;
      for (BOOL flag : {FALSE, TRUE}) {
        FormatDate(out, flag, &st, nullptr);
        EXPECT_FALSE(out.IsEmpty());
        FormatTime(out, flag, &st, nullptr);
        EXPECT_FALSE(out.IsEmpty());
      }
      for (int len = 0; len < 200; len += 3) {
        std::string picture;
        for (int k = 0; k < len; ++k) picture += letters[(k * 7 + len) % (sizeof letters - 1)];
        FormatDate(out, FALSE, &st, picture.c_str());
        FormatTime(out, FALSE, &st, picture.c_str());
        // Results are ignored here, since only the memory accesses matter. Size 0 asks for the
        // needed length, and the other sizes are often too small for the text.
        for (int size = 0; size < 8; ++size) {
          char small[8];
          GetDateFormatA(lcid, 0, &st, picture.c_str(), small, size);
          GetTimeFormatA(lcid, 0, &st, picture.c_str(), small, size);
        }
      }
    }
    for (LCTYPE type = 0; type < 0x1100; ++type) {
      char small[4];
      // The first call only measures. With 4 bytes of room, a needed length of 3 must come back as
      // 3 and one of 9 as 0; a type without data answers 0 both times.
      int needed = GetLocaleInfoA(lcid, type, nullptr, 0);
      EXPECT_EQ(GetLocaleInfoA(lcid, type, small, sizeof small), needed <= 4 ? needed : 0);
    }
  }
}

TEST_F(DateTimeText, NullRecordMeansNow) {
  // The clock is read on both sides of the call, so the test also passes when the year changes in
  // between.
  time_t before = time(nullptr);
  CString year;
  FormatDate(year, FALSE, nullptr, "yyyy");
  time_t after = time(nullptr);
  struct tm a, b;
  gmtime_r(&before, &a);
  gmtime_r(&after, &b);
  int y = std::atoi(year);
  EXPECT_TRUE(y == a.tm_year + 1900 || y == b.tm_year + 1900) << static_cast<const char *>(year);
  CString now;
  FormatTime(now, TRUE, nullptr, nullptr);
  EXPECT_FALSE(now.IsEmpty());
}

}  // namespace
