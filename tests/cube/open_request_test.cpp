/*
 * Runs WriteOpenRequest on a fresh stream and compares what it wrote with a list of expected
 * texts. RequestItems creates the stream, has the request written, reads the items back as strings
 * and destroys the stream, so a table row can state a whole request in one line. A separate test
 * shows that the first request closes the stream.
 */
#include "OpenRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The request as text: marks as "#N", strings as they are, safe strings as "!text".
std::vector<std::string> RequestItems(const char *connect, const char *const *logon) {
  KSTSTREAM s = nullptr;
  EXPECT_EQ(kstCreateStream(&s, 7, 1), KST_OK);
  EXPECT_EQ(WriteOpenRequest(s, connect, logon), KST_OK);
  uint16_t kind = 0, version = 0;
  kstGetKind(s, &kind, &version);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(version, 1);
  std::vector<std::string> items;
  KST_ITEM item;
  // Any result but KST_OK ends the loop, so a read fault shows up as a list that is too short.
  while (kstNextItem(s, &item) == KST_OK) {
    if (item.kind == KST_ITEM_MARK)
      items.push_back("#" + std::to_string(item.mark));
    else
      items.push_back((item.kind == KST_ITEM_SAFE_STRING ? "!" : "") +
                      std::string(item.data, item.length));
  }
  kstDestroyStream(s);
  return items;
}

TEST(OpenRequest, MarksFollowTheLogonSlots) {
  using Slots = std::vector<const char *>;
  struct Case {
    const char *what;
    Slots slots;  // slot 0 first; missing slots are empty
    std::vector<std::string> expected;
  };
  // The order of the marks is part of the expectation. Slot 0 puts slot 1 between marks 22 and 75,
  // yet a filled slot 1 is still repeated after 34.
  const Case cases[] = {
      {"no logon texts", {}, {"#10", "cube"}},
      {"slot 9 wins over slot 0 and 5",
       {"on", "jane", nullptr, nullptr, nullptr, "acct", "pw", nullptr, nullptr, "tkt"},
       {"#10", "cube", "#23", "tkt", "#34", "jane"}},
      {"slot 0 brackets slot 1", {"on", "jane"}, {"#10", "cube", "#22", "jane", "#75", "#34", "jane"}},
      {"slot 0 with an empty slot 1", {"on"}, {"#10", "cube", "#22", "", "#75"}},
      {"slot 5 with its secret", {"", "", "", "", "", "acct", "pw"}, {"#10", "cube", "#21", "acct", "!pw"}},
      {"slot 5 without a secret", {"", "", "", "", "", "acct"}, {"#10", "cube", "#21", "acct", "!"}},
      {"slot 2 needs slot 3", {"", "", "dbuser", "", "db"}, {"#10", "cube", "#32", "db"}},
      {"every later mark",
       {"", "jane", "dbuser", "dbpw", "db", "", "", "ns"},
       {"#10", "cube", "#30", "ns", "#31", "dbuser", "!dbpw", "#32", "db", "#34", "jane"}},
  };
  for (const Case &c : cases) {
    const char *logon[kLogonSlotCount] = {};
    // Slots beyond the row's list stay null; a row must not list more than kLogonSlotCount.
    for (size_t i = 0; i < c.slots.size(); ++i) logon[i] = c.slots[i];
    EXPECT_EQ(RequestItems("cube", logon), c.expected) << c.what;
  }
  EXPECT_EQ(RequestItems("cube", nullptr), (std::vector<std::string>{"#10", "cube"}));
}

TEST(OpenRequest, ClosedStreamRefusesASecondRequest) {
  KSTSTREAM s = nullptr;
  ASSERT_EQ(kstCreateStream(&s, 7, 1), KST_OK);
  ASSERT_EQ(WriteOpenRequest(s, "cube", nullptr), KST_OK);
  EXPECT_EQ(WriteOpenRequest(s, "cube", nullptr), KST_E_CLOSED);
  kstDestroyStream(s);
}

}  // namespace
