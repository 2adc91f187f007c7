// Sending commands through SNAPI: substitution, output reading, the two
// fetches and the release of responses, against the server stand-in linked
// in process (its test hooks see what was sent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "SnapiTest.h"
#include "XpCommand.h"
#include "XpError.h"
#include "XpLog.h"
#include "XpSnapi.h"
#include "inprocess.h"
#include "scratch.h"

namespace xp {
namespace {

// Sends commands through the driver to an in-process server and checks what the server hook
// recorded, what the driver's error record says and what the log holds. SetUp starts the server,
// makes connection_ the current one and opens the log. Tests that look for leaks compare the live
// handle count with baseline_ after both succeeding and failing calls. The fetch tests call Attach
// first, because it moves that baseline.
class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(StartInProcess(&table_, &circuit_, &connection_), 0);
    driver_.current = &connection_;
    logPath_ = vqtest::ScratchPath("xp_command.log");
    XpLogOpen(logPath_.c_str());
    // Taken last, so handles opened for the connection are counted in and a later difference comes
    // from the commands under test.
    baseline_ = snapi::test::LiveHandles();
  }
  void TearDown() override {
    XpLogClose();
    std::remove(logPath_.c_str());
    zrdsxpClearXpError(&driver_);
    SnTaskDestroy();
    // table_ is a fixture member and is destroyed with it, so the binding must not outlive this
    // call.
    XpSnapiBindTable(nullptr);
  }
  std::string Log() {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Explain() {
    char buffer[512];
    XpExplainRecord(&driver_, buffer, sizeof buffer);
    return buffer;
  }
  WORD Server() const { return circuit_.server; }
  // Takes the baseline again after attaching, so a handle the attach keeps open does not count as
  // a leak. A failed assertion returns from this helper only; the calling test goes on.
  void Attach() {
    char *out = nullptr;
    ASSERT_EQ(zrdsxpDoCommand(&driver_, Server(), "database attach sales first ro", nullptr, &out), 0) << Explain();
    std::free(out);
    baseline_ = snapi::test::LiveHandles();
  }

  XpSnapiTable table_{};
  XpCircuit circuit_{};
  ConnectEntry connection_{};
  XpDriver driver_{};
  std::string logPath_;
  size_t baseline_ = 0;
};

TEST_F(Command, SubstitutionIsSentInPlaceAndLoggedHidden) {
  char *out = nullptr;
  // The substitute holds a %s of its own, so a second round of replacement, or use of the result
  // as a format string, would change the text.
  ASSERT_EQ(zrdsxpDoCommand(&driver_, Server(), "show '%s'", "pa%ss", &out), 0) << Explain();
  EXPECT_STREQ(out, "pa%ss\n");
  std::free(out);
  EXPECT_EQ(snapi::test::TestHooks().commands.back(), "show 'pa%ss'") << "replaced once, as literal text";
  const std::string log = Log();
  // Five characters are shown as six asterisks, as is the six-letter word below, so the mask does
  // not give away the length.
  EXPECT_NE(log.find("\t\tDoCommand: show '******'\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("pa%ss"), std::string::npos);

  // A failing command records the hidden form.
  ASSERT_EQ(zrdsxpDoCommand(&driver_, Server(), "database attach guarded first ro %s", "secret", &out), kXpFailed);
  EXPECT_EQ(out, nullptr);
  EXPECT_STREQ(driver_.error.command, "database attach guarded first ro ******");
  EXPECT_EQ(std::string(driver_.error.output).find("secret"), std::string::npos);

  // A substitute without a place for it: nothing is sent.
  const size_t sent = snapi::test::TestHooks().commands.size();
  EXPECT_EQ(zrdsxpDoCommand(&driver_, Server(), "show 'x'", "secret", &out), kXpFailed);
  EXPECT_EQ(driver_.error.message, kMsgInternal);
  EXPECT_EQ(driver_.error.routine, kRtDoCommand);
  EXPECT_EQ(snapi::test::TestHooks().commands.size(), sent);
  EXPECT_EQ(snapi::test::LiveHandles(), baseline_);
}

TEST_F(Command, OutputIsReadInGrowingBuffers) {
  char *out = nullptr;
  // With the newline the output is 700 characters: too long for reads of 255 and 511, within 767,
  // hence exactly three reads.
  const std::string text(699, 'x');
  // Drops lengths recorded earlier, so the comparison at the end sees this command's reads alone.
  snapi::test::TestHooks().logLengths.clear();
  ASSERT_EQ(zrdsxpDoCommand(&driver_, Server(), ("show '" + text + "'").c_str(), nullptr, &out), 0);
  EXPECT_EQ(std::string(out), text + "\n");
  std::free(out);
  // Buffers of 256, 512 and 768 bytes, each offered less one.
  EXPECT_EQ(snapi::test::TestHooks().logLengths, (std::vector<int32_t>{255, 511, 767}));
}

TEST_F(Command, OutcomeAndResultFailuresAreExplained) {
  char *out = nullptr;
  snapi::test::TestHooks().forceOutcome = SNAPI_OUTCOME_SYSTEM_ERROR;
  EXPECT_EQ(zrdsxpDoCommand(&driver_, Server(), "show 'x'", nullptr, &out), kXpFailed);
  // Switched off before the next command, whose outcome has to come from the server itself.
  snapi::test::TestHooks().forceOutcome = -1;
  EXPECT_EQ(Explain(),
            "Express API - SNAPI outcome error:\n  SNAPI - processing was terminated by an Express system error"
            "\n    show 'x'");

  EXPECT_EQ(zrdsxpDoCommand(&driver_, Server(), "frobnicate", nullptr, &out), kXpFailed);
  EXPECT_EQ(Explain(),
            "Express API - SNAPI outcome error:\n  SNAPI - processing completed with one or more non-fatal errors"
            "\n    ERROR: frobnicate is not a recognized command. \n    frobnicate");

  // A lambda without captures converts to the plain function pointer the table holds. The
  // replacement stays for the rest of the test, so reading a command's output now fails even
  // though the command ran.
  table_.SnResponseLog = [](SnHandle, char *, int32_t) -> int32_t { return SNAPI_INVALID; };
  XpSnapiBindTable(&table_);
  EXPECT_EQ(zrdsxpDoCommand(&driver_, Server(), "show 'x'", nullptr, &out), kXpFailed);
  EXPECT_EQ(Explain(), "Express API - SNAPI error:\n  show 'x'");

  // The log reader still fails, but execution fails before it is reached, so the explanation names
  // SnServerExecute and carries no command.
  snapi::test::TestHooks().failNextExecute = true;
  EXPECT_EQ(zrdsxpDoCommand(&driver_, Server(), "show 'x'", nullptr, &out), kXpFailed);
  EXPECT_EQ(Explain(), "Express API - SnServerExecute failed");
  EXPECT_NE(Log().find("\n\t\t*E* failure in DoCommand"), std::string::npos);
  EXPECT_EQ(snapi::test::LiveHandles(), baseline_);
}

TEST_F(Command, FetchCommandsUpTo498Characters) {
  Attach();
  // Seven characters for the word, blank and opening quote, 490 letters and the closing quote give
  // 498. The 491 letters further down give 499, one too many.
  const std::string longest = "fetch '" + std::string(490, 'a') + "'";
  ASSERT_EQ(longest.size(), 498u);
  WORD response = 0;
  char *out = nullptr;
  LONG blocks = 0;
  ASSERT_EQ(zrdsxpDoFetch(&driver_, longest.c_str(), &response, &out, &blocks), 0) << Explain();
  EXPECT_EQ(blocks, 1);
  std::free(out);
  // Releasing also sets the caller's handle to 0, so a second release finds nothing to do.
  EXPECT_EQ(zrdsxpSnFree(&driver_, kRtDoFetch, nullptr, &response), 0);
  EXPECT_EQ(response, 0);

  const size_t sent = snapi::test::TestHooks().commands.size();
  const std::string tooLong = "fetch '" + std::string(491, 'a') + "'";
  EXPECT_EQ(zrdsxpDoFetch(&driver_, tooLong.c_str(), &response, &out, &blocks), kXpFailed);
  // Both fetches refuse the length before anything is sent, each with its own failure value:
  // kXpFailed from one, -1 from the other.
  EXPECT_EQ(zrdsxpDoFetchLong(&driver_, tooLong.c_str()), -1);
  EXPECT_EQ(snapi::test::TestHooks().commands.size(), sent);
  // The command is cut to 15 characters here: the seven up to the quote and eight letters.
  EXPECT_EQ(Explain(), "Express API - command exceeds 498 bytes : fetch 'aaaaaaaa...");
  EXPECT_EQ(snapi::test::LiveHandles(), baseline_);
}

TEST_F(Command, FetchLongTellsMinusOneFromFailure) {
  Attach();
  // Since -1 is a legal value and also what a failure returns, the status has to tell them apart:
  // "fetch -1" gives -1 with kXpDone, "fetch 'text'" gives -1 with kXpFailed. A message of 0
  // beside kXpFailed is the case of a missing value.
  struct Case {
    const char *command;
    LONG value;
    WORD status;
    WORD message;
  } cases[] = {
      {"fetch nafill(numlines(limit(PRODUCT to TYPE 'Road')),'0')", 3, kXpDone, 0},
      {"fetch -1", -1, kXpDone, 0},
      {"fetch convert(isvalue(BRAND 'Nobody') integer)", 0, kXpDone, 0},
      {"fetch numlines(NA)", -1, kXpFailed, 0},                // no value: nothing recorded
      {"fetch 'text'", -1, kXpFailed, kMsgSnapiError},         // not an integer
      {"fetch convert(PRODUCT text)", -1, kXpFailed, kMsgSnapiError},  // has an edge
      {"fetch nafill(numlines(limit(NOPE to all)),'0')", -1, kXpFailed, kMsgSnOutcome},
  };
  for (const Case &c : cases) {
    // Without this, a message left by the previous case could hide that the current one recorded
    // nothing.
    zrdsxpClearXpError(&driver_);
    // Preset so that a call that never writes the status is noticed.
    WORD status = 99;
    EXPECT_EQ(zrdsxpDoFetchLong(&driver_, c.command, &status), c.value) << c.command;
    EXPECT_EQ(status, c.status) << c.command;
    EXPECT_EQ(driver_.error.message, c.message) << c.command;
    EXPECT_EQ(snapi::test::LiveHandles(), baseline_) << c.command;
  }
  EXPECT_NE(Log().find(" ==> 3\n"), std::string::npos);
}

TEST_F(Command, FailingReleaseStillReleasesTheResponse) {
  Attach();
  // Makes one release fail. The command itself is valid, yet the caller gets -1 and kXpFailed, and
  // the record names the release and its SNAPI result.
  snapi::test::TestHooks().failNextFree = SNAPI_INVALID;
  WORD status = 0;
  EXPECT_EQ(zrdsxpDoFetchLong(&driver_, "fetch 7", &status), -1);
  EXPECT_EQ(status, kXpFailed);
  EXPECT_EQ(driver_.error.message, kMsgSnFree);
  EXPECT_EQ(driver_.error.routine, kRtDoFetchLong);
  EXPECT_EQ(driver_.error.snResult, static_cast<DWORD>(SNAPI_INVALID));
  EXPECT_EQ(snapi::test::LiveHandles(), baseline_) << "the response goes with its blocks";

  WORD block = 0, response = 0;
  EXPECT_EQ(zrdsxpSnFree(&driver_, 198, &block, &response), 0) << "null handles are nothing to release";
  // Not a live handle, so the release fails. The variable is zeroed all the same, which keeps the
  // caller from trying it again, and the record carries the routine number the caller passed.
  response = 0x7777;
  EXPECT_EQ(zrdsxpSnFree(&driver_, 198, nullptr, &response), kXpFailed);
  EXPECT_EQ(response, 0);
  EXPECT_EQ(driver_.error.routine, 198);
}

}  // namespace
}  // namespace xp
