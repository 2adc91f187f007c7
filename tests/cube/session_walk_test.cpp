// The session's walks over parent and child links on a hierarchy a cube file
// can hold: one linked in a circle. (How deep a chain the data server walks
// is the data server's own test.)
#include <vector>

#include "SessionFixture.h"

namespace {

using namespace session_test;

constexpr DWORD kRegions = 1000;  // root of the guarded cube's regions

// A circle of three: 300000's rollup parent is 300001, whose parent is
// 300002, whose parent is 300000.
const char kCircle[] =
    "INSERT INTO categories (id, dimension, level) VALUES (300000, 10, 100), (300001, 10, 100), (300002, 10, 100);"
    "INSERT INTO relations VALUES (300001, 300000, 1, 1), (300002, 300001, 1, 1), (300000, 300002, 1, 1);";

class SessionWalks : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    m_cube = std::make_unique<GuardedCubeCopy>(kCircle);
    m_logon.SetSlot(CRED_LOGON_USER, kGuardedUser);
    m_logon.SetSlot(CRED_LOGON_PASSWORD, kGuardedPassword);
    m_session.SetCredentials(&m_logon);
    ASSERT_EQ(Open(m_session, "guarded"), nullptr);
  }

  std::unique_ptr<GuardedCubeCopy> m_cube;
  Credentials m_logon;
  CZRServerAPI m_session;
};

TEST_F(SessionWalks, CirclesEnd) {
  // The depth counts the distinct ancestors and fails: a circle has none.
  DWORD depth = 0;
  EXPECT_EQ(m_session.GetDepth(300000, &depth), ZRS_FAILED);
  EXPECT_EQ(depth, 2u);

  CDWordArray ids;
  ASSERT_EQ(m_session.GetAncestorsInPath(300000, kRegions, ids), ZRS_OK) << "retried towards the top";
  EXPECT_EQ(std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize()),
            (std::vector<DWORD>{300000, 300001, 300002}));

  DWORD found = 7;
  EXPECT_EQ(m_session.FindMeasureCategory(300000, found), ZRS_OK);
  EXPECT_EQ(found, 0u);
}

}  // namespace
