/*
 * Tests how the driver records, explains and logs its errors. The ErrorRecord cases fill an
 * XpDriver's error record, let XpExplainRecord turn it into text in a buffer of a given size, and
 * check that the record comes back cleared. The other tests call the text tables, the growing
 * string helpers, the trace log and the zrdsxpExplain entry point directly. The log is opened
 * without a driver and stays open between calls, so a test that writes to it must close it before
 * reading the file back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "XpError.h"
#include "XpLog.h"
#include "XpStrings.h"
#include "zrdsxp32.h"

namespace xp {
namespace {

// Binary mode keeps newlines as written, since the log checks compare them exactly. A file that
// cannot be opened gives an empty string, and the searches for expected text then fail.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id in the name keeps test processes that run side by side from writing to the same
// file.
std::string TempPath(const char *name) {
  return std::string(::testing::TempDir()) + "xp_errors_" + std::to_string(getpid()) + "_" + name;
}

class ErrorRecord : public ::testing::Test {
 protected:
  void SetUp() override { zrdsxpClearXpError(&driver_); }
  void TearDown() override { zrdsxpClearXpError(&driver_); }

  // A text passed as null leaves its field as it is, because zrdsxpStrCat appends nothing for
  // null. The SNAPI result and outcome are not set here: a case that needs them stores them in the
  // record after this call.
  void Record(WORD message, WORD routine, const char *command = nullptr, const char *output = nullptr,
              const char *detail = nullptr) {
    zrdsxpSetXpError(&driver_, message, routine);
    zrdsxpStrCat(&driver_, 0, &driver_.error.command, command);
    zrdsxpStrCat(&driver_, 0, &driver_.error.output, output);
    zrdsxpStrCat(&driver_, 0, &driver_.error.detail, detail);
  }

  // The buffer starts full of 0x7f, so a missing terminator shows up as stray characters in the
  // comparison. Explaining clears the record, so a second call needs a new Record first.
  std::string Explain(WORD length = 1024) {
    std::string buffer(length, '\x7f');
    XpExplainRecord(&driver_, buffer.data(), length);
    return std::string(buffer.c_str());
  }

  XpDriver driver_{};
};

struct ExplainCase {
  WORD message;
  WORD routine;
  // The result code is spelled out for messages 904 and 910, the outcome for 905 and 927. Message
  // 903 shows the command alone, even with a result of 1.
  DWORD snResult;
  DWORD snOutcome;
  const char *command;
  const char *output;
  const char *detail;
  const char *expected;
};

TEST_F(ErrorRecord, ExplainsEachMessageWithItsDetails) {
  // With message 927, CR and LF each become a blank, so the server output shows two blanks before
  // "such", and it stands before the command. With 907 a command of 16 characters is shown whole
  // before the dots, while one of 40 is cut to its first 15. With 920 the routine field carries a
  // pattern error code: 8 gives the nested operator text, unless a detail is there to replace it.
  const ExplainCase cases[] = {
      {905, 145, 0, 3, "limit x to 'A'", nullptr, nullptr,
       "Express API - SNAPI outcome error:\n  SNAPI - processing was terminated by an Express system error"
       "\n    limit x to 'A'"},
      // Outcome 0: the server output is not appended.
      {905, 145, 0, 0, "show x", "out", nullptr,
       "Express API - SNAPI outcome error:\n  Express API - unknown error code\n    show x"},
      {927, 138, 0, 2, "database attach db first ro ******", "ERROR: no\r\nsuch db", nullptr,
       "Express API - error attaching database:\n  SNAPI - processing completed with one or more non-fatal "
       "errors\n    ERROR: no  such db\n    database attach db first ro ******"},
      {904, 131, 7, 0, nullptr, "srv", nullptr,
       "Express API - SNAPI result error:\n  SNAPI - authorization failed\n    srv"},
      {910, 128, 42, 0, nullptr, "host", nullptr,
       "Express API - cannot start remote Express server:\n  SNAPI - unknown SNAPI result code\n    host"},
      {907, 146, 0, 0, "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ", nullptr, nullptr,
       "Express API - command exceeds 498 bytes : 0123456789ABCDE..."},
      {907, 146, 0, 0, "0123456789ABCDEF", nullptr, nullptr,
       "Express API - command exceeds 498 bytes : 0123456789ABCDEF..."},
      {911, 144, 0, 0, nullptr, nullptr, nullptr,
       "Internal error -- contact Halvorn Technical Support:  \n  Express API internal error in "
       "zrdsxpSelectConnection"},
      {912, 250, 0, 0, nullptr, nullptr, nullptr,
       "Internal error -- contact Halvorn Technical Support:  \n  Express API bad parameter passed to "
       "an unspecified routine"},
      {930, 29, 0, 0, nullptr, nullptr, "NORTH",
       "Express API - key value not found:\n  NORTH"},
      {920, 8, 0, 0, nullptr, nullptr, nullptr,
       "Express API - error in pattern:\n  nested * + or ? operator"},
      {920, 8, 0, 0, nullptr, nullptr, "EXCLUDE (A",
       "Express API - error in pattern:\n  EXCLUDE (A"},
      {903, 145, 1, 0, "show 1", nullptr, nullptr, "Express API - SNAPI error:\n  show 1"},
      {999, 0, 0, 0, nullptr, nullptr, nullptr, "Express API - unknown error code"},
      {916, 107, 0, 0, nullptr, nullptr, nullptr, "Express API - out of memory"},
  };
  for (const ExplainCase &c : cases) {
    Record(c.message, c.routine, c.command, c.output, c.detail);
    driver_.error.snResult = c.snResult;
    driver_.error.snOutcome = c.snOutcome;
    EXPECT_EQ(Explain(), c.expected) << "message " << c.message;
    // Explaining uses the record up: the message, the routine and the three strings go back to the
    // cleared state, so nothing carries over into the next case.
    EXPECT_EQ(driver_.error.message, 0);
    EXPECT_EQ(driver_.error.routine, kRtClear);
    EXPECT_EQ(driver_.error.command, nullptr);
    EXPECT_EQ(driver_.error.output, nullptr);
    EXPECT_EQ(driver_.error.detail, nullptr);
  }
}

TEST_F(ErrorRecord, ExplanationIsCutToTheBuffer) {
  Record(911, 144);
  std::string full = std::string(XpStringText(911)) + " zrdsxpSelectConnection";
  // Of the 40 bytes one goes to the terminator, which leaves 39 characters of text.
  std::string cut = Explain(40);
  EXPECT_EQ(cut, full.substr(0, 39));
  // A detail that would start beyond the room is left out whole.
  Record(905, 145, "show x");
  driver_.error.snOutcome = 1;
  // The 20 bytes take "Express API - SNAPI", 19 characters, and the terminator, so the outcome
  // text has no room.
  EXPECT_EQ(Explain(20), std::string(XpStringText(905)).substr(0, 19));
}

TEST(ErrorTexts, SnapiResultOutcomeAndPatternTexts) {
  struct TextCase {
    void (*explain)(DWORD, char *, WORD);
    DWORD code;
    const char *text;
  };
  // regerrorExplain takes an int code, so a lambda converts it. It captures nothing and therefore
  // still fits the plain function pointer in TextCase.
  auto pattern = [](DWORD code, char *buffer, WORD length) { regerrorExplain(static_cast<int>(code), buffer, length); };
  const TextCase cases[] = {
      {zrdsxpExplainSnResult, 0, "Express API - unknown error code"},
      {zrdsxpExplainSnResult, 4, "SNAPI - storage allocated for a return value is not large enough for the result"},
      {zrdsxpExplainSnResult, 8, "SNAPI - fatal error occurred"},
      {zrdsxpExplainSnResult, 9, "SNAPI - unknown SNAPI result code"},
      {zrdsxpExplainSnOutcome, 0, "Express API - unknown error code"},
      {zrdsxpExplainSnOutcome, 5, "SNAPI - processing was aborted"},
      {zrdsxpExplainSnOutcome, 0xFFFFFFFFu, "SNAPI - invalid argument, function call unsuccessful"},
      {zrdsxpExplainSnOutcome, 6, "Express API - unknown error code"},
      {pattern, 1, "NULL argument"},
      {pattern, 13, "trailing escape metacharacter \\"},
      {pattern, 18, "internal error - routine called inappropriately"},
      {pattern, 0, "unknown error"},
      {pattern, 19, "unknown error"},
  };
  for (const TextCase &c : cases) {
    // The explainers append to what the buffer holds, so it must be terminated on entry, and "X:"
    // has to survive in front of the text. The length passed is that of the whole buffer, not of
    // the room left.
    char buffer[200] = "X:";
    c.explain(c.code, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string("X:") + c.text) << c.code;
  }
  // Every pattern error code has a text of its own.
  for (int code = 1; code <= 18; ++code) ASSERT_NE(XpStringText(1000 + code), nullptr) << code;
  char small[8] = "";
  zrdsxpExplainSnResult(3, small, sizeof small);
  EXPECT_STREQ(small, "SNAPI -");
}

TEST(ErrorTexts, RoutineNames) {
  struct RoutineCase {
    WORD id;
    const char *name;
  };
  // The rows probe the edges of the named ids: 17 and 206 lie just outside 18 to 205, and 220 and
  // 223 just outside the pair 221 and 222.
  const RoutineCase cases[] = {
      {18, "zrdsxpGetDLLList"},        {64, "zrdsxpParseCategoryCode"}, {65, "zrdsxpXpName2Label"},
      {66, "zrdsxpNewCategory"},       {200, "zrdsxpVQueryInitControl"}, {205, "zrdsxpIsCommonAncestor"},
      {221, "zrdsxpOpen"},             {222, "zrdsxpClose"},             {229, "zrdsxpQuery"},
      {17, "an unspecified routine"},  {206, "an unspecified routine"},  {220, "an unspecified routine"},
      {223, "an unspecified routine"}, {0, "an unspecified routine"},
  };
  for (const RoutineCase &c : cases) EXPECT_STREQ(XpRoutineName(c.id), c.name) << c.id;
  // Ids 18 to 205 name routines without a gap.
  for (WORD id = 18; id <= 205; ++id) EXPECT_STRNE(XpRoutineName(id), "an unspecified routine") << id;
}

TEST(TextHelpers, StrCatAndStrNCat) {
  XpDriver d{};
  char *text = nullptr;
  EXPECT_EQ(zrdsxpStrCat(&d, 1, &text, nullptr), kXpDone);
  EXPECT_EQ(text, nullptr);
  ASSERT_EQ(zrdsxpStrCat(&d, 1, &text, "abc"), kXpDone);
  ASSERT_EQ(zrdsxpStrCat(&d, 1, &text, "def"), kXpDone);
  EXPECT_STREQ(text, "abcdef");
  // The texts may include the buffer's own text.
  ASSERT_EQ(zrdsxpStrNCat(&d, 1, &text, "[%s|%s]", text, "x", static_cast<const char *>(nullptr)), kXpDone);
  EXPECT_STREQ(text, "[abcdef|x]");
  // Formatting to an empty result leaves the pointer as it was. Otherwise zrdsxpStrNCat replaces
  // the old text with the formatted one, unlike zrdsxpStrCat, which appends. The typed null ends
  // its list of texts.
  char *same = text;
  EXPECT_EQ(zrdsxpStrNCat(&d, 1, &text, "", "", static_cast<const char *>(nullptr)), kXpDone);
  EXPECT_EQ(text, same);
  // A null format is refused, and the second argument, here 77, is recorded as the routine that
  // failed.
  EXPECT_EQ(zrdsxpStrNCat(&d, 77, &text, nullptr, static_cast<const char *>(nullptr)), kXpFailed);
  EXPECT_EQ(d.error.message, kMsgBadParameter);
  EXPECT_EQ(d.error.routine, 77);
  std::free(text);
}

TEST(TraceLog, OpeningLinesStatisticsAndExplanations) {
  std::string path = TempPath("log.txt");
  XpLogOpen(path.c_str());
  ASSERT_TRUE(XpLogIsOpen());
  XpDriver d{};
  zrdsxpSetXpError(&d, 911, 144);
  char buffer[200];
  XpExplainRecord(&d, buffer, sizeof buffer);
  zrdsxpPrintStatistics(&d);
  XpLogClose();
  std::string log = ReadFile(path);
  // Searching backwards from position 0 can match at the start of the log alone, so this tests a
  // prefix.
  EXPECT_EQ(log.rfind("ProductName\nLegalCopyright\nStart:  ", 0), 0u) << log;
  EXPECT_NE(log.find("\n\nLog file: " + path + "\n\n"), std::string::npos);
  EXPECT_NE(log.find("\t\tzrdsxpExplain: *E* Internal error -- contact Halvorn Technical Support:  \n  "
                     "Express API internal error in zrdsxpSelectConnection\n"),
            std::string::npos);
  EXPECT_NE(log.find("\nStatistics:\n  # zrdsxpStrCat calls: "), std::string::npos);
  EXPECT_NE(log.find("\n  # allocations:        "), std::string::npos);
  EXPECT_NE(log.find("\n  # re-allocations:     "), std::string::npos);
  std::remove(path.c_str());
}

TEST(TraceLog, PasswordsNeverReachTheFile) {
  std::string path = TempPath("secret.txt");
  XpLogOpen(path.c_str());
  // A registered secret is masked in the finished line, whether it came in through an argument or
  // stood in the format itself. Two in a row give twelve stars, six for each. Once removed, the
  // same text is written in clear.
  XpLogAddSecret("s3cr3t");
  XpLog("\t\tDoCommand: database attach db first ro %s\n", "s3cr3t");
  XpLog("echo s3cr3ts3cr3t\n");
  XpLogRemoveSecret("s3cr3t");
  XpLog("after s3cr3t\n");
  XpLogClose();
  std::string log = ReadFile(path);
  EXPECT_NE(log.find("database attach db first ro ******\n"), std::string::npos);
  EXPECT_NE(log.find("echo ************\n"), std::string::npos);
  EXPECT_NE(log.find("after s3cr3t\n"), std::string::npos);
  std::remove(path.c_str());
}

TEST(TraceLog, NothingIsWrittenWithoutAPath) {
  XpLogOpen("");
  EXPECT_FALSE(XpLogIsOpen());
  XpLog("lost %d\n", 1);  // must not crash
  XpLogOpen(nullptr);
  EXPECT_FALSE(XpLogIsOpen());
}

TEST(ExplainEntry, WithoutADriverGivesTheInitializationText) {
  char buffer[64];
  EXPECT_EQ(zrdsxpExplain(nullptr, 0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Express API - initialization failure");
  // Ten bytes hold the first nine characters and the terminator, and the call still returns 0.
  char small[10];
  EXPECT_EQ(zrdsxpExplain(nullptr, 0, small, sizeof small), 0);
  EXPECT_STREQ(small, "Express A");
  // The error number for a missing driver is 916, the out of memory message, although
  // zrdsxpExplain gives the initialization text.
  EXPECT_EQ(zrdsxpGetError(nullptr, 0), 916);
}

}  // namespace
}  // namespace xp
