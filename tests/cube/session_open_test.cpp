// The session's client start, open, adoption, status checks, logon and close.
#include <cstring>

#include "OpenRequest.h"
#include "PrivateHeap.h"
#include "SessionFixture.h"

namespace {

using namespace session_test;

// Opens a cube the way a caller of the conversion does; 0 when it fails.
WORD CallerOpens(const char *name, const Credentials *logon = nullptr) {
  KSTSTREAM request = nullptr;
  if (kstCreateStream(&request, 7, 1) != KST_OK) return 0;
  const char *texts[Credentials::kSlotCount];
  (logon ? *logon : GetDefaultCredentials()).GetTexts(texts);
  // The handle stays 0 if the request can't be written, which is the same answer as for a failed
  // open.
  WORD cube = 0;
  if (WriteOpenRequest(request, name, texts) == KST_OK) {
    KSTSTREAM reply = nullptr;
    cube = zrdsOpenEx2(CZRServerAPI::GetClientHandle(), request, &reply);
    // The reply is a stream of its own beside the request, and an open may leave it null, so it is
    // destroyed separately and only if it exists.
    if (reply) kstDestroyStream(reply);
  }
  kstDestroyStream(request);
  return cube;
}

Credentials GuardedLogon(const char *password = kGuardedPassword) {
  Credentials logon;
  logon.SetSlot(CRED_LOGON_USER, kGuardedUser);
  logon.SetSlot(CRED_LOGON_PASSWORD, password);
  return logon;
}

using SessionStart = SessionTest;

TEST_F(SessionStart, WrongClientLevelIsNotStarted) {
  // The version check comes before the client's start, so a failure here must leave zrdsInitialEx
  // uncalled. The failure is used up by this one call, which is why the check at the end of the
  // test succeeds.
  zrdsTestFailNext("zrdsGetVersionInfo", ZRDS_E_NOT_SUPPORTED);
  try {
    CZRServerAPI::StartClient();
    FAIL() << "a client that failed the version check was started";
  } catch (const CString &text) {
    EXPECT_STREQ(text, LookupMessageText(kClientStartMessage));
  }
  EXPECT_EQ(Calls("zrdsInitialEx"), 0u);
  EXPECT_EQ(CZRServerAPI::CheckClientVersion(), ZRS_OK);
}

TEST_F(SessionStart, NoStartWhileAConversionRuns) {
  SetConversionInProgress(1);
  // ZRS_OK does not prove that the client was started: during a conversion the call succeeds
  // without doing anything. Only the call count and the client handle show a real start.
  EXPECT_EQ(CZRServerAPI::InitialiseClient(), ZRS_OK);
  EXPECT_EQ(Calls("zrdsInitialEx"), 0u);
  SetConversionInProgress(0);
  EXPECT_EQ(CZRServerAPI::InitialiseClient(), ZRS_OK);
  EXPECT_EQ(Calls("zrdsInitialEx"), 1u);
  EXPECT_NE(CZRServerAPI::GetClientHandle(), 0u);
}

TEST_F(SessionStart, FailedStartReportsTheMessage) {
  zrdsTestFailNext("zrdsInitialEx", ZRDS_E_NO_MEMORY);
  EXPECT_THROW(CZRServerAPI::StartClient(), CString);
}

using SessionOpen = SessionTest;

TEST_F(SessionOpen, OpensReadsAndClosesTheSampleCube) {
  CZRServerAPI session;
  // The Open helper returns null on success and otherwise an object that holds the failure's code,
  // client error and text.
  ASSERT_EQ(Open(session, "sales"), nullptr);
  ASSERT_TRUE(session.IsOpen());
  EXPECT_EQ(Calls("zrdsOpenEx2"), 1u);
  EXPECT_EQ(Calls("zrdsSetOptions"), 1u);
  EXPECT_STREQ(session.GetCubePath(), "sales");
  EXPECT_STREQ(session.GetTitle(), "Sales 2024-2025");
  EXPECT_STREQ(session.GetDescription(),
               "Sample sales cube: bicycles, parts and apparel by month, product, region and channel");
  EXPECT_NE(session.GetFileTime().GetTime(), 0);
  EXPECT_EQ(session.GetDimensionCount(), 5);
  EXPECT_EQ(session.GetMeasureCount(), 5);
  EXPECT_EQ(session.GetMeasuresDimensionId(), 14u);
  EXPECT_EQ(session.GetDimensionIds().GetSize(), 5);
  EXPECT_EQ(session.GetCurrencyCount(), 3);
  WORD count = 0;
  const DWORD *measures = session.GetMeasureIds(count);
  ASSERT_EQ(count, 5);
  ZRDS_MEASURE measure;
  EXPECT_EQ(session.GetMeasure(measures[0], &measure), ZRS_OK);
  EXPECT_EQ(measure.id, measures[0]);
  EXPECT_TRUE(session.HasOptionBlock());
  EXPECT_TRUE(session.GetOptions().saveAsAllowed);
  EXPECT_FALSE(session.GetOptions().drillThroughAllowed);

  CConnectionInfo info;
  session.GetCubeFileInfo(info);
  EXPECT_STREQ(info.cubePath, "sales");
  EXPECT_STREQ(info.title, "Sales 2024-2025");

  EXPECT_EQ(session.Close(), ZRS_OK);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(Calls("zrdsClose"), 1u);
  // The records that came with the open are released once, in addition to closing the cube itself.
  EXPECT_EQ(Calls("zrdsDestroyAllocatedObject"), 1u);
  EXPECT_TRUE(session.GetCubePath().IsEmpty());
  // The same info object is filled again, so the empty title shows that a closed session
  // overwrites the old values and does not leave them standing.
  session.GetCubeFileInfo(info);
  EXPECT_TRUE(info.title.IsEmpty());
}

TEST_F(SessionOpen, OptionBlockSettingsOfTheCube) {
  // The copy and the logon are declared before the session, so they are destroyed after it: the
  // session closes the cube while its file is still there, and the credentials passed by address
  // outlive their user.
  GuardedCubeCopy cube;
  Credentials logon = GuardedLogon();
  CZRServerAPI session;
  session.SetCredentials(&logon);
  ASSERT_EQ(Open(session, "guarded"), nullptr);
  // Both flags are the opposite of the sample cube's, so fixed defaults could not satisfy both
  // tests.
  const COpenOptions &options = session.GetOptions();
  EXPECT_FALSE(options.saveAsAllowed);
  EXPECT_TRUE(options.drillThroughAllowed);
  EXPECT_STREQ(options.drillThroughMachine, "dt-host");
  EXPECT_STREQ(options.authenticatorConfigName, "guarded-config");
}

TEST_F(SessionOpen, AdoptedHandleIsNeitherReopenedNorClosed) {
  WORD caller = CallerOpens("sales");
  ASSERT_NE(caller, 0);
  // Clears the counts of the caller's own open, so that the checks below see only what the session
  // does. The caller's cube stays open.
  zrdsTestReset();
  {
    CZRServerAPI session;
    // The handle and the keep-open flag are both set before Open, which then takes over the given
    // cube and does not open one by name. It still asks once for the open information, since its
    // records come from there.
    session.AdoptHandle(caller);
    session.SetKeepOpen(1);
    ASSERT_EQ(Open(session, "sales"), nullptr);
    EXPECT_EQ(session.GetHandle(), caller);
    EXPECT_EQ(session.GetDimensionCount(), 5);
    EXPECT_EQ(session.Close(), ZRS_OK);
    EXPECT_TRUE(session.IsOpen());
  }
  EXPECT_EQ(Calls("zrdsOpenEx2"), 0u);
  EXPECT_EQ(Calls("zrdsGetOpenInfo"), 1u);
  EXPECT_EQ(Calls("zrdsClose"), 0u);
  ZRDS_CUBE_STATUS status;
  EXPECT_EQ(zrdsGetStatus(caller, &status), 0) << "the caller's cube is still open";
  EXPECT_EQ(zrdsClose(caller), 0);
}

TEST_F(SessionOpen, FailedOpenInfoOfAnAdoptedHandleIsAFailure) {
  WORD caller = CallerOpens("sales");
  ASSERT_NE(caller, 0);
  CZRServerAPI session;
  session.AdoptHandle(caller);
  session.SetKeepOpen(1);
  zrdsTestFailNext("zrdsGetOpenInfo", ZRDS_E_NO_MEMORY);
  auto failure = Open(session, "sales");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->m_code, MDC_OPEN_FAILED);
  EXPECT_EQ(failure->m_error, ZRDS_E_NO_MEMORY);
  // The session lets go of the handle without closing it. After the same error on a cube it opened
  // itself, it must close that cube once, as the next test shows.
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(Calls("zrdsClose"), 0u);
  EXPECT_EQ(zrdsClose(caller), 0) << "the caller's cube was left to the caller";
}

TEST_F(SessionOpen, FailedOpenInfoOfAFreshOpenClosesWhatItOpened) {
  CZRServerAPI session;
  zrdsTestFailNext("zrdsGetOpenInfo", ZRDS_E_NO_MEMORY);
  auto failure = Open(session, "sales");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->m_code, MDC_OPEN_FAILED);
  EXPECT_EQ(failure->m_error, ZRDS_E_NO_MEMORY);
  EXPECT_EQ(Calls("zrdsClose"), 1u);
  EXPECT_FALSE(session.IsOpen());
}

TEST_F(SessionOpen, KeepOpenCloseLeavesNoRecordPointer) {
  CZRServerAPI session;
  session.SetKeepOpen(1);
  ASSERT_EQ(Open(session, "sales"), nullptr);
  // The id is read before Close, which releases the records it comes from.
  DWORD dimension = session.GetDimensionIds()[0];
  EXPECT_EQ(session.Close(), ZRS_OK);
  EXPECT_TRUE(session.IsOpen());
  EXPECT_EQ(Calls("zrdsDestroyAllocatedObject"), 1u);
  EXPECT_EQ(Calls("zrdsClose"), 0u);
  // The released records are not read again: the answer comes from the
  // client, whose cube is still open.
  ZRDS_DIMENSION record{};
  EXPECT_EQ(session.GetDimension(dimension, &record), ZRS_OK);
  EXPECT_EQ(record.id, dimension);
  EXPECT_EQ(Calls("zrdsGetDimension"), 1u);
  // The count starts at 1 so that the 0 below proves it was written along with the null pointer.
  WORD count = 1;
  EXPECT_EQ(session.GetMeasureIds(count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(session.GetCurrencyCount(), 0);
  // With keep-open set the session leaves the cube open, so the test has to close it.
  EXPECT_EQ(zrdsClose(session.GetHandle()), 0);
}

TEST_F(SessionOpen, OpenFailuresMapToTheirCodes) {
  struct Case {
    const char *name;
    LONG code;
    WORD error;
  };
  // Only the missing cube has a code of its own. The refused path gets the general open failure,
  // and the client error kept beside it tells the cause.
  const Case cases[] = {
      {"no-such-cube", MDC_NOT_FOUND, ZRDS_E_CUBE_NOT_FOUND},
      {"/etc/passwd", MDC_OPEN_FAILED, ZRDS_E_PATH_REFUSED},
  };
  for (const Case &c : cases) {
    CZRServerAPI session;
    auto failure = Open(session, c.name);
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->m_code, c.code) << c.name;
    EXPECT_EQ(failure->m_error, c.error) << c.name;
    EXPECT_STREQ(failure->m_text, c.name);
    EXPECT_FALSE(session.IsOpen());
    CString text;
    session.GetStatusText(text);
    EXPECT_FALSE(text.IsEmpty()) << "without a cube the text explains the last error";
  }
}

TEST_F(SessionOpen, StatusWordsOfTheCube) {
  struct Case {
    int status;
    bool usable;
    // Used only for a refused status with keep-open set, so the usable rows hold 0.
    UINT message;
  };
  const Case cases[] = {{0, true, 0},
                        {4, true, 0},
                        {8, true, 0},
                        {5, false, kCubeInvalidMessage},
                        {6, false, kCubeFailedMessage},
                        {9, false, kCubeFailedMessage}};
  for (const Case &c : cases) {
    GuardedCubeCopy cube("UPDATE cube_info SET value = '" + std::to_string(c.status) +
                         "' WHERE key = 'status'");
    Credentials logon = GuardedLogon();
    // Each status is tried in both modes, because a refused cube is closed by the session only
    // when keep-open is off. The counters are reset inside this loop, so each open is counted
    // alone.
    for (BOOL keepOpen : {0, 1}) {
      zrdsTestReset();
      CZRServerAPI session;
      session.SetCredentials(&logon);
      session.SetKeepOpen(keepOpen);
      auto failure = Open(session, "guarded");
      if (c.usable) {
        EXPECT_EQ(failure, nullptr) << "status " << c.status;
        EXPECT_TRUE(session.IsOpen());
      } else {
        ASSERT_NE(failure, nullptr) << "status " << c.status;
        EXPECT_EQ(failure->m_code, MDC_BAD_STATUS);
        EXPECT_EQ(failure->m_status, c.status);
        EXPECT_STREQ(failure->m_text, "guarded");
        // Keep-open leaves the cube open, so its status explains the refusal.
        EXPECT_EQ(session.IsOpen() != 0, keepOpen != 0) << "status " << c.status;
        EXPECT_EQ(Calls("zrdsClose"), keepOpen ? 0u : 1u);
        if (keepOpen) {
          CString text;
          session.GetStatusText(text);
          EXPECT_STREQ(text, LookupMessageText(c.message)) << "status " << c.status;
        }
      }
      // A kept cube must be closed here, whether it was accepted or refused, before the copy is
      // destroyed at the end of the row.
      if (keepOpen && session.IsOpen()) zrdsClose(session.GetHandle());
    }
  }
}

// The cube files refuse a cube without measures at the open, so the
// session's own refusal of an empty cube is shown on one without dimensions.
TEST_F(SessionOpen, CubeWithoutDimensionsIsClosedAndRefused) {
  // Rows that refer to others are deleted first and the dimensions last. The measures stay, so the
  // client still opens the cube and the refusal comes from the session, which then has to close
  // it.
  GuardedCubeCopy cube("DELETE FROM relations; DELETE FROM texts; DELETE FROM categories; DELETE FROM levels; "
                       "DELETE FROM dimensions");
  Credentials logon = GuardedLogon();
  CZRServerAPI session;
  session.SetCredentials(&logon);
  auto failure = Open(session, "guarded");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->m_code, MDC_EMPTY_CUBE);
  // This failure carries no text, whereas a bad status or a missing cube reports the cube's name.
  EXPECT_TRUE(failure->m_text.IsEmpty());
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(Calls("zrdsClose"), 1u);
}

TEST_F(SessionOpen, LogonNeededWhenTheUserIsMissingOrWrong) {
  GuardedCubeCopy cube;
  struct Case {
    const char *what;
    Credentials logon;
    WORD error;
  };
  // Both causes give MDC_LOGON_NEEDED, so a caller can ask for a logon on one code and use the
  // client error to tell a missing user from a wrong password.
  Case cases[] = {{"no record", Credentials(), ZRDS_E_USER_REQUIRED},
                  {"wrong password", GuardedLogon("sesame open"), ZRDS_E_LOGON_FAILED}};
  for (Case &c : cases) {
    CZRServerAPI session;
    session.SetCredentials(&c.logon);
    auto failure = Open(session, "guarded");
    ASSERT_NE(failure, nullptr) << c.what;
    EXPECT_EQ(failure->m_code, MDC_LOGON_NEEDED) << c.what;
    EXPECT_EQ(failure->m_error, c.error) << c.what;
    // Neither the failure nor the status text carries the password.
    CString text;
    session.GetStatusText(text);
    for (const CString *shown : {&failure->m_text, &text}) {
      EXPECT_EQ(std::strstr(*shown, "sesame"), nullptr) << c.what;
      EXPECT_EQ(std::strstr(*shown, kGuardedUser), nullptr) << c.what;
    }
  }
  CZRServerAPI session;
  EXPECT_EQ(Open(session, "guarded")->m_code, MDC_LOGON_NEEDED) << "no credentials: the empty default record";
}

TEST_F(SessionOpen, GivenLogonOpensTheGuardedCube) {
  GuardedCubeCopy cube;
  // Either pair of slots is enough alone: the logon user with its password, or the database user
  // with its password.
  Credentials logons[2];
  logons[0] = GuardedLogon();
  logons[1].SetSlot(CRED_DATABASE_USER, kGuardedUser);
  logons[1].SetSlot(CRED_DATABASE_PASSWORD, kGuardedPassword);
  for (const Credentials &logon : logons) {
    CZRServerAPI session;
    session.SetCredentials(&logon);
    EXPECT_EQ(Open(session, "guarded"), nullptr);
    EXPECT_TRUE(session.IsOpen());
  }
}

TEST_F(SessionOpen, CredentialMarksOfTheRequest) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, const char *>> slots;
    // The decoded request in order: M is a mark with its number, S a plain text and P a password
    // item, which is shown masked.
    RequestItems expected;
  };
  // The order in which slots are set does not matter. In the row with every further mark the role
  // is set first, yet its mark 32 follows 30 and 31, and the two unused slots add nothing. The
  // named logon's own text "x" is not sent; the user name "n" appears twice, after 75's
  // predecessor 22 and after 34. A logon user without a password adds no mark at all.
  const std::vector<Case> cases = {
      {"no record", {}, {"M10", "S:sales"}},
      {"ticket wins over named and database logons",
       {{CRED_TICKET, "t"}, {CRED_NAMED_LOGON, "x"}, {CRED_DATABASE_USER, "d"}},
       {"M10", "S:sales", "M23", "S:t"}},
      {"named logon", {{CRED_NAMED_LOGON, "x"}, {CRED_USER_NAME, "n"}},
       {"M10", "S:sales", "M22", "S:n", "M75", "M34", "S:n"}},
      {"database logon with a safe password",
       {{CRED_DATABASE_USER, "d"}, {CRED_DATABASE_PASSWORD, "dp"}},
       {"M10", "S:sales", "M21", "S:d", "P:**"}},
      {"every further mark in order",
       {{CRED_ROLE, "r"}, {CRED_LOGON_PASSWORD, "lp"}, {CRED_LOGON_USER, "l"}, {CRED_SERVER_USER, "s"},
        {CRED_USER_NAME, "n"}, {CRED_UNUSED_8, "8"}, {CRED_UNUSED_10, "10"}},
       {"M10", "S:sales", "M30", "S:s", "M31", "S:l", "P:**", "M32", "S:r", "M34", "S:n"}},
      {"logon user without password", {{CRED_LOGON_USER, "l"}}, {"M10", "S:sales"}},
  };
  for (const Case &c : cases) {
    Credentials logon;
    for (auto [slot, text] : c.slots) logon.SetSlot(slot, text);
    CZRServerAPI session;
    session.SetCredentials(c.slots.empty() ? nullptr : &logon);
    // The result is ignored because only the request that was sent matters here, not whether the
    // cube accepts the logon.
    Open(session, "sales");
    EXPECT_EQ(DecodeLastRequest(), c.expected) << c.what;
  }
}

TEST_F(SessionOpen, SessionLivesOnTheCurrentPrivateHeap) {
  CPrivateHeap heap;
  {
    CCurrentHeapScope scope(&heap);
    // Created while the scope is active, so the session's memory must come from this heap.
    // HeapSize may report more than was asked for, hence the comparison with at least the object's
    // size.
    CZRServerAPI *session = new CZRServerAPI;
    EXPECT_GE(HeapSize(heap.GetHandle(), 0, session), sizeof(CZRServerAPI));
    ASSERT_EQ(Open(*session, "sales"), nullptr);
    // Deleted before the scope ends and before the heap is destroyed, since the destructor still
    // has to close the cube and give its memory back to a living heap.
    delete session;
  }
  EXPECT_EQ(Calls("zrdsClose"), 1u);
  heap.Destroy();
}

}  // namespace
