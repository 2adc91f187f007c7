// Connection strings and the logon record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectionString.h"
#include "Credentials.h"
#include "MessageTables.h"

namespace {

// Null and the empty string must stay apart in the comparisons, and a std::string can't be built
// from null, so null becomes a visible marker.
std::string OrNull(const char *text) { return text ? std::string(text) : std::string("<null>"); }

TEST(ConnectionString, SplitsTheRemoteForm) {
  BuildMessageTables();
  struct Case {
    const char *text;
    bool remote;
    const char *server, *cube, *timeOut;
    // The text GetText must return. Only the remote form has its backslashes turned into slashes:
    // "dir\Sales" is kept as "dir/Sales", while the local path stays as given.
    const char *stored;
  };
  // Empty parts are skipped, not counted: in "ZRDSRemote;srv;;Sales" the cube is Sales and the
  // time-out is null, and "ZRDSRemote;;;" is remote with all three parts null.
  const std::vector<Case> cases = {
      {"zrdsremote;srv;Sales;30", true, "srv", "Sales", "30", "zrdsremote;srv;Sales;30"},
      {"ZRDSRemote;srv", true, "srv", nullptr, nullptr, "ZRDSRemote;srv"},
      {"C:\\cubes\\Sales.mdc", false, nullptr, nullptr, nullptr, "C:\\cubes\\Sales.mdc"},
      {"ZRDSRemote;srv;dir\\Sales", true, "srv", "dir/Sales", nullptr, "ZRDSRemote;srv;dir/Sales"},
      {"ZRDSRemote;srv;;Sales", true, "srv", "Sales", nullptr, "ZRDSRemote;srv;;Sales"},
      {"ZRDSRemote;;;", true, nullptr, nullptr, nullptr, "ZRDSRemote;;;"},
      // The prefix needs its separator to count.
      {"ZRDSRemote", false, nullptr, nullptr, nullptr, "ZRDSRemote"},
      {"x\\ZRDSREMOTE;a;b", true, "a", "b", nullptr, "x/ZRDSREMOTE;a;b"},
  };
  for (const Case &c : cases) {
    CConnectionString cs(c.text);
    EXPECT_EQ(cs.IsRemote() != 0, c.remote) << c.text;
    EXPECT_EQ(OrNull(cs.GetServer()), OrNull(c.server)) << c.text;
    EXPECT_EQ(OrNull(cs.GetCube()), OrNull(c.cube)) << c.text;
    EXPECT_EQ(OrNull(cs.GetTimeOut()), OrNull(c.timeOut)) << c.text;
    EXPECT_STREQ(cs.GetText(), c.stored) << c.text;
    // A fatal check, because the next line indexes token 0. That token has one fixed spelling,
    // even for a lower-case prefix or a local path.
    ASSERT_GE(cs.GetTokens().GetSize(), 1) << c.text;
    EXPECT_STREQ(cs.GetTokens()[0], "ZRDSRemote") << "token 0 is the prefix";
  }
}

TEST(ConnectionString, EmptyTextHasNoTokens) {
  CConnectionString empty("");
  EXPECT_EQ(empty.GetTokens().GetSize(), 0);
  EXPECT_FALSE(empty.IsRemote());
  CConnectionString null(nullptr);
  EXPECT_EQ(null.GetServer(), nullptr);
}

TEST(Credentials, SlotsReadEmptyUnlessSet) {
  Credentials record;
  record.SetSlot(CRED_LOGON_USER, "u");
  record.SetSlot(CRED_LOGON_USER + 100, "ignored");
  record.SetSlot(CRED_ROLE, "r");
  // Null clears a slot that was set before, and the slot then reads as "" and not as null.
  record.SetSlot(CRED_ROLE, nullptr);
  const char *texts[Credentials::kSlotCount];
  record.GetTexts(texts);
  for (int i = 0; i < Credentials::kSlotCount; ++i)
    EXPECT_STREQ(texts[i], i == CRED_LOGON_USER ? "u" : "") << "slot " << i;
  EXPECT_STREQ(record.GetSlot(-1), "");
  GetDefaultCredentials().GetTexts(texts);
  for (const char *text : texts) EXPECT_STREQ(text, "");
}

}  // namespace
