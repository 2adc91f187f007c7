// Data-server errors: lost connections, errors that end the conversion, the
// cancel code, and what each caller answers after a failure.
#include <functional>

#include "SessionFixture.h"
#include "ZRDSClient.h"

namespace {

using namespace session_test;

// The handler takes no arguments, so it counts in a global. SetUp and each table row set it back
// to 0.
int g_logonReleases = 0;
void CountLogonRelease() { ++g_logonReleases; }

class SessionErrors : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    g_logonReleases = 0;
    SetLostConnectionHandler(CountLogonRelease);
  }
  void TearDown() override {
    // The handler is taken out before the base fixture shuts down, so a later test does not count
    // into this one.
    SetLostConnectionHandler(nullptr);
    SessionTest::TearDown();
  }
};

// None fails the one call and leaves the session usable. Lost also closes the cube, runs the
// handler once and makes later reads fail. Throws leaves the call with a CString, but the session
// still works afterwards.
enum class Effect { None, Lost, Throws };

TEST_F(SessionErrors, EachErrorClassHasItsEffect) {
  struct Case {
    WORD code;
    Effect effect;
  };
  // 2000 and 2010 sit just outside the range of lost-connection codes, and 2001 and 2009 are its
  // ends, so a shifted bound fails a row.
  const Case cases[] = {
      {15, Effect::Lost},   {22, Effect::Lost},   {71, Effect::Lost},    {72, Effect::Lost},
      {101, Effect::Lost},  {132, Effect::Lost},  {187, Effect::Lost},   {2001, Effect::Lost},
      {2005, Effect::Lost}, {2009, Effect::Lost}, {83, Effect::Throws},  {148, Effect::Throws},
      {123, Effect::None},  {43, Effect::None},   {2000, Effect::None},  {2010, Effect::None},
  };
  for (const Case &c : cases) {
    // The counters start again for each row. The previous row's session has already been destroyed
    // here, so its close is not counted in this one.
    zrdsTestReset();
    g_logonReleases = 0;
    CZRServerAPI session;
    ASSERT_EQ(Open(session, "sales"), nullptr);
    WORD handle = session.GetHandle();
    zrdsTestFailNext("zrdsGetCategory", c.code);
    const ZRDS_CATEGORY *record;
    if (c.effect == Effect::Throws) {
      try {
        session.GetCategory(1001, record);
        ADD_FAILURE() << "error " << c.code << " did not end the conversion";
      } catch (const CString &text) {
        EXPECT_STREQ(text, ZrdsExplainText(handle, kExplainCapacity)) << c.code;
        EXPECT_NE(std::string(text).find("zrdsGetCategory"), std::string::npos) << c.code;
      }
    } else {
      EXPECT_EQ(session.GetCategory(1001, record), ZRS_FAILED) << c.code;
    }
    bool lost = c.effect == Effect::Lost;
    EXPECT_EQ(session.IsLost() != 0, lost) << c.code;
    EXPECT_EQ(Calls("zrdsClose"), lost ? 1u : 0u) << c.code;
    EXPECT_EQ(g_logonReleases, lost ? 1 : 0) << c.code;
    EXPECT_EQ(session.GetHandle(), handle) << "the handle is kept: " << c.code;
    // The session still works unless the connection was lost.
    EXPECT_EQ(session.GetCategory(1002, record), lost ? ZRS_FAILED : ZRS_OK) << c.code;
  }
}

TEST_F(SessionErrors, LostConnectionClosesTheCubeOnce) {
  {
    CZRServerAPI session;
    ASSERT_EQ(Open(session, "sales"), nullptr);
    // The id is taken now because the loss empties the session's dimension list.
    DWORD dimension = session.GetDimensionIds()[0];
    // With 0 the very next client call finds the connection gone. The reads after it must fail as
    // well, without a second close or a second handler call.
    zrdsTestLoseConnectionAfter(0);
    const ZRDS_CATEGORY *record;
    EXPECT_EQ(session.GetCategory(1001, record), ZRS_FAILED);
    EXPECT_EQ(session.GetCategory(1002, record), ZRS_FAILED);
    CDWordArray ids;
    WORD count;
    EXPECT_EQ(session.GetChildren(1000, ids, count, 1), ZRS_FAILED);
    EXPECT_TRUE(session.IsLost());
    // The open's records went with the cube: no answer from them.
    ZRDS_DIMENSION out;
    EXPECT_EQ(session.GetDimension(dimension, &out), ZRS_FAILED);
    EXPECT_EQ(Calls("zrdsClose"), 1u);
  }
  EXPECT_EQ(Calls("zrdsClose"), 1u) << "the session's own close does not close it again";
  EXPECT_EQ(g_logonReleases, 1);
}

TEST_F(SessionErrors, CallersAnswerTheirFailureCodes) {
  CZRServerAPI session;
  ASSERT_EQ(Open(session, "sales"), nullptr);
  // This error neither loses the connection nor throws, so one session can serve all the rows.
  const WORD error = ZRDS_E_UNKNOWN_ID;
  struct Case {
    const char *function;
    std::function<LONG()> call;
    // Callers report failure in three ways: ZRS_FAILED, the client's own error code, or a value
    // that means no answer, which is 0 for the Has calls and -1 for FindCategory.
    LONG expected;
  };
  CDWordArray ids;
  WORD count = 0;
  DWORD level = 100;
  const ZRDS_CATEGORY *record;
  CString text;
  // The failing function must really be reached. GetChildren first reads the category's record and
  // asks for the list only if the record counts children, so the failure is set on the list call
  // and the record read succeeds.
  const std::vector<Case> cases = {
      {"zrdsGetCategory", [&] { return session.GetCategory(1040, record); }, ZRS_FAILED},
      {"zrdsGetChildren", [&] { return session.GetChildren(1000, ids, count, 1); }, ZRS_FAILED},
      {"zrdsGetParents", [&] { return session.GetParents(1001, ids, count, 1); }, ZRS_FAILED},
      {"zrdsGetChildLevels", [&] { return session.GetChildLevels(&level, 1, ids, count); }, error},
      {"zrdsGetParentLevels", [&] { return session.GetParentLevels(&level, 1, ids, count); }, error},
      {"zrdsGetChildren", [&] { return LONG(session.HasChildren(1000, 1)); }, 0},
      {"zrdsGetParents", [&] { return LONG(session.HasParents(1001, 1)); }, 0},
      {"zrdsFindCategory", [&] { return session.FindCategory(11, "Bikes"); }, -1},
      {"zrdsQueryEx", [&] { return LONG(session.QueryEx(0, nullptr, 0, 0, 0, nullptr)); }, error},
      {"zrdsGetTextLength", [&] { return session.GetTextOfKind(text, 1, 0); }, ZRS_FAILED},
  };
  for (const Case &c : cases) {
    // One call uses up the failure, so nothing is left over for the next row.
    zrdsTestFailNext(c.function, error);
    EXPECT_EQ(c.call(), c.expected) << c.function;
    EXPECT_FALSE(session.IsLost());
  }
}

}  // namespace
