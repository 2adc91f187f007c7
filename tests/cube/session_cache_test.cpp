// The session's metadata reads and their caches, counted in client calls.
#include <algorithm>
#include <vector>

#include "EntityCollection.h"
#include "SessionFixture.h"

namespace {

using namespace session_test;

// A negative count takes the whole array. Pass the count a session call returned when just that
// many leading entries are to be compared.
std::vector<DWORD> Ids(const CDWordArray &a, int count = -1) {
  return std::vector<DWORD>(a.GetData(), a.GetData() + (count < 0 ? a.GetSize() : count));
}

// Shared steps for both fixtures. OpenAndFindRoots must run before the other helpers: it opens the
// session and fills m_roots, which NonRootCategories needs to leave the roots out.
class SessionCacheBase : public SessionTest {
 protected:
  void OpenAndFindRoots(const char *name) {
    ASSERT_EQ(Open(m_session, name), nullptr);
    for (int i = 0; i < m_session.GetDimensionIds().GetSize(); ++i) {
      ZRDS_DIMENSION dimension;
      ASSERT_EQ(m_session.GetDimension(m_session.GetDimensionIds()[i], &dimension), ZRS_OK);
      // Roots are kept in the order of the dimension ids, and tests rely on it: m_roots[1] is the
      // products root and the last one the measures root.
      m_roots.push_back(dimension.rootCategoryId);
    }
    // Opening makes client calls of its own. Clearing the counters here lets a test compare
    // against plain totals.
    zrdsTestReset();
  }

  // Distinct categories of the cube that are no dimension's root, read
  // straight from the client.
  std::vector<DWORD> NonRootCategories(size_t wanted) {
    std::vector<DWORD> ids;
    // Ids 1000 to 2999 are tried, a range that includes the categories SessionRing adds. Fewer
    // than `wanted` come back if the range runs out, so check the size where it matters.
    for (DWORD id = 1000; ids.size() < wanted && id < 3000; ++id) {
      ZRDS_CATEGORY record;
      // The read goes through the raw handle and not through m_session, so that it does not fill
      // the cache under test.
      if (zrdsGetCategory(m_session.GetHandle(), id, &record) == 0 &&
          std::find(m_roots.begin(), m_roots.end(), id) == m_roots.end())
        ids.push_back(id);
    }
    // The direct reads were counted as client calls too and must not show up in the test's totals.
    zrdsTestReset();
    return ids;
  }

  // Client calls made by reading a category once more.
  DWORD CallsToRead(DWORD id) {
    // The difference tells where the record came from: 0 means the cache, 1 means the client was
    // asked.
    DWORD before = Calls("zrdsGetCategory");
    const ZRDS_CATEGORY *record = nullptr;
    EXPECT_EQ(m_session.GetCategory(id, record), ZRS_OK);
    EXPECT_TRUE(record && record->id == id);
    return Calls("zrdsGetCategory") - before;
  }

  CZRServerAPI m_session;
  std::vector<DWORD> m_roots;
};

class SessionCache : public SessionCacheBase {
 protected:
  void SetUp() override {
    SessionCacheBase::SetUp();
    OpenAndFindRoots("sales");
  }
};

// The guarded cube with 120 more categories, enough to go round the ring.
class SessionRing : public SessionCacheBase {
 protected:
  // The order matters: the cube copy is made and the credentials are set before the session opens
  // the guarded cube.
  void SetUp() override {
    SessionCacheBase::SetUp();
    // The recursive query yields i from 1 to 120, so the new categories get ids 2001 to 2120, all
    // in dimension 10 at level 100.
    m_cube = std::make_unique<GuardedCubeCopy>(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
        " INSERT INTO categories (id, dimension, level) SELECT 2000 + i, 10, 100 FROM n");
    m_logon.SetSlot(CRED_LOGON_USER, kGuardedUser);
    m_logon.SetSlot(CRED_LOGON_PASSWORD, kGuardedPassword);
    m_session.SetCredentials(&m_logon);
    OpenAndFindRoots("guarded");
  }
  std::unique_ptr<GuardedCubeCopy> m_cube;
  Credentials m_logon;
};

TEST_F(SessionRing, KeepsTheLastHundredCategories) {
  // One more than the ring holds, so that the last read has to push a record out.
  std::vector<DWORD> ids = NonRootCategories(101);
  ASSERT_EQ(ids.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(CallsToRead(ids[i]), 1u);
  // Reading the newest first leaves ids[0] as the most recently used. That it is still the first
  // to go shows that records leave in the order they were loaded and that a hit does not renew
  // them.
  for (int i = 99; i >= 0; --i) EXPECT_EQ(CallsToRead(ids[i]), 0u) << "repeated read of " << ids[i];
  EXPECT_EQ(CallsToRead(ids[100]), 1u) << "the 101st distinct category";
  EXPECT_EQ(CallsToRead(ids[0]), 1u) << "the first one read was replaced";
  // Loading ids[100] pushed out ids[0], and loading ids[0] again pushed out ids[1]. ids[2] is the
  // oldest record still held.
  EXPECT_EQ(CallsToRead(ids[2]), 0u) << "only the oldest records give way";
  // The 100 first reads, then ids[100], then ids[0] again: 102 calls, with the hits adding none.
  EXPECT_EQ(Calls("zrdsGetCategory"), 102u);
}

TEST_F(SessionRing, RootsComeFromTheOpenAndStayOutOfTheRing) {
  std::vector<DWORD> ids = NonRootCategories(100);
  // This fills the ring completely, so a root that took a slot would push out ids[0], the oldest
  // record.
  for (DWORD id : ids) CallsToRead(id);
  for (DWORD root : m_roots) EXPECT_EQ(CallsToRead(root), 0u);
  EXPECT_EQ(CallsToRead(ids[0]), 0u) << "reading roots evicted nothing";
}

TEST_F(SessionCache, RecordFieldsAndInvalidIds) {
  const ZRDS_CATEGORY *record;
  // The reserved id and the null output are turned down before the client is asked, as the call
  // count at the end shows.
  EXPECT_EQ(m_session.GetCategory(0xFFFFFFFFu, record), ZRS_NO_ENTITY);
  EXPECT_EQ(m_session.GetCategoryRecord(1001, nullptr), ZRS_NO_OUTPUT);
  EXPECT_EQ(m_session.GetCategory(999999, record), ZRS_FAILED);
  ZRDS_CATEGORY copy;
  // This is the one read of 1001 that reaches the client. The dimension, level, child count and
  // link below come from the cached record.
  ASSERT_EQ(m_session.GetCategoryRecord(1001, &copy), ZRS_OK);
  DWORD dimension = 0, level = 0, linked = 0;
  WORD children = 0;
  EXPECT_EQ(m_session.GetCategoryDimension(1001, dimension), ZRS_OK);
  EXPECT_EQ(m_session.GetCategoryLevel(1001, level), ZRS_OK);
  EXPECT_EQ(m_session.GetRollupChildCount(1001, children), ZRS_OK);
  EXPECT_EQ(dimension, copy.dimensionId);
  EXPECT_EQ(level, copy.levelId);
  EXPECT_EQ(children, copy.childCount);
  EXPECT_EQ(m_session.ResolveCategoryLink(1001, linked), ZRS_OK);
  EXPECT_EQ(linked, 1001u);
  // An id that cannot be read resolves to itself with ZRS_OK, so success here does not prove that
  // the category exists.
  EXPECT_EQ(m_session.ResolveCategoryLink(999999, linked), ZRS_OK);
  EXPECT_EQ(linked, 999999u);
  // A failed read is not cached: 999999 is asked for once by GetCategory and again by
  // ResolveCategoryLink.
  EXPECT_EQ(Calls("zrdsGetCategory"), 3u) << "1001 once, 999999 twice";
}

TEST_F(SessionCache, LevelsDimensionsAndMeasuresCostNoCall) {
  // The counters were cleared after the open, so a count of 0 covers the first pass as well: the
  // data was already held by then.
  for (int pass = 0; pass < 2; ++pass) {
    ZRDS_LEVEL level;
    ZRDS_DIMENSION dimension;
    ZRDS_MEASURE measure;
    ASSERT_EQ(m_session.GetLevel(101, &level), ZRS_OK);
    EXPECT_EQ(level.dimensionId, 10u);
    ASSERT_EQ(m_session.GetDimension(11, &dimension), ZRS_OK);
    EXPECT_EQ(dimension.id, 11u);
    WORD count;
    // Index 1 needs a cube with at least two measures.
    DWORD measureId = m_session.GetMeasureIds(count)[1];
    ASSERT_EQ(m_session.GetMeasure(measureId, &measure), ZRS_OK);
    EXPECT_EQ(measure.id, measureId);
    CDWordArray levels;
    WORD levelCount = 0;
    EXPECT_EQ(m_session.GetLevelList(levels, levelCount), ZRS_OK);
    EXPECT_EQ(levelCount, m_session.GetLevelCount());
  }
  for (const char *call : {"zrdsGetLevel", "zrdsGetDimension", "zrdsGetMeasure", "zrdsGetLevelList"})
    EXPECT_EQ(Calls(call), 0u) << call;
  ZRDS_LEVEL level;
  // The failing reads come after the count check, so whatever they cost does not matter there.
  EXPECT_EQ(m_session.GetLevel(555, &level), ZRS_FAILED);
  EXPECT_EQ(m_session.GetLevel(101, nullptr), ZRS_NO_OUTPUT);
}

TEST_F(SessionCache, Relations) {
  CDWordArray ids;
  WORD count = 0;
  // All years (1000) has the two years, rollup.
  ASSERT_EQ(m_session.GetChildren(1000, ids, count, 1), ZRS_OK);
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{1001, 1002}));
  EXPECT_EQ(count, 2);
  ASSERT_EQ(m_session.GetParents(1001, ids, count, 1), ZRS_OK);
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{1000}));

  // A month has no children: the array is left as it was, without a call.
  DWORD month = 1011;
  ids.RemoveAll();
  // The 7 is a marker. For a category without children the count becomes 0 while the array keeps
  // its old content, so callers must go by the count and not by the array's size.
  ids.Add(7);
  DWORD before = Calls("zrdsGetChildren");
  EXPECT_EQ(m_session.GetChildren(month, ids, count, 1), ZRS_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{7}));
  EXPECT_EQ(Calls("zrdsGetChildren"), before);

  DWORD depth = 0;
  EXPECT_EQ(m_session.GetDepth(month, &depth), ZRS_OK);
  // Depth counts the steps up to the root and not the categories on the way: four categories,
  // three steps.
  EXPECT_EQ(depth, 3u) << "month, quarter, year, all years";
  EXPECT_EQ(m_session.GetDepth(0, &depth), ZRS_NO_ENTITY);
  EXPECT_EQ(m_session.GetDepth(month, nullptr), ZRS_NO_OUTPUT);

  EXPECT_TRUE(m_session.HasChildren(1000, 1));
  EXPECT_FALSE(m_session.HasChildren(month, 1));
  EXPECT_TRUE(m_session.HasParents(month, 1));
}

TEST_F(SessionCache, AncestorsRetryTowardsTheRoot) {
  DWORD product = m_session.FindCategory(11, "RB-100");
  DWORD road = m_session.FindCategory(11, "Road");
  DWORD bikes = m_session.FindCategory(11, "Bikes");
  DWORD region = m_session.FindCategory(12, "Europe");
  CDWordArray ids;
  ASSERT_EQ(m_session.GetAncestorsInPath(product, bikes, ids), ZRS_OK);
  // The path runs upwards and includes both ends, the product itself and the ancestor asked for.
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{product, road, bikes}));
  // A category of another dimension lies on no path: the answer is the path
  // to the root.
  ASSERT_EQ(m_session.GetAncestorsInPath(product, region, ids), ZRS_OK);
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{product, road, bikes, m_roots[1]}));
  // The 5 is a leftover for the failing call to clear. Here a failure empties the array, unlike
  // GetChildren on a leaf, which leaves it alone.
  ids.Add(5);
  EXPECT_EQ(m_session.GetAncestorsInPath(999999, 0, ids), ZRS_FAILED);
  EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(SessionCache, LevelsAboveAndBelow) {
  struct Case {
    DWORD level;
    bool below;
    std::vector<DWORD> expected;
  };
  // Levels come nearest first in both directions: 101 then 102 below 100, and 101 then 100 above
  // 102.
  const Case cases[] = {{100, true, {101, 102}}, {102, false, {101, 100}}};
  for (const Case &c : cases) {
    // From an id array and from a level collection holding the same id.
    CDWordArray ids;
    WORD count = 0;
    ASSERT_EQ(c.below ? m_session.GetChildLevels(&c.level, 1, ids, count)
                      : m_session.GetParentLevels(&c.level, 1, ids, count),
              0);
    // Just the first `count` entries are compared, so the test makes no claim about the size of
    // the array.
    EXPECT_EQ(Ids(ids, count), c.expected) << c.level;
    CLevelCollection levels(nullptr);
    levels.SetIds(&c.level, 1);
    CDWordArray fromCollection;
    WORD collectionCount = 0;
    ASSERT_EQ(c.below ? m_session.GetChildLevels(levels, fromCollection, collectionCount)
                      : m_session.GetParentLevels(levels, fromCollection, collectionCount),
              0);
    EXPECT_EQ(Ids(fromCollection, collectionCount), c.expected) << c.level;
  }
}

TEST_F(SessionCache, MeasureCategories) {
  DWORD measuresRoot = m_roots.back();
  DWORD found = 7;
  EXPECT_TRUE(m_session.IsMeasureCategory(measuresRoot));
  EXPECT_FALSE(m_session.IsMeasureCategory(0));
  EXPECT_EQ(m_session.FindMeasureCategory(measuresRoot, found), ZRS_OK);
  EXPECT_EQ(found, measuresRoot) << "a measure category answers itself";
  // `found` still holds the measures root from the call before, so the 0 below shows that a
  // category outside the measures clears the output and still returns ZRS_OK.
  EXPECT_EQ(m_session.FindMeasureCategory(m_roots[0], found), ZRS_OK);
  EXPECT_EQ(found, 0u);
}

TEST_F(SessionCache, TextsFallBackToTheLongLabel) {
  CString text;
  // 10 is the id of a dimension and 1001 that of a category: GetText takes both.
  EXPECT_EQ(m_session.GetText(text, 10, ZRDS_TEXT_SHORT_LABEL), ZRS_OK);
  EXPECT_STREQ(text, "Years") << "the dimension has no short label";
  EXPECT_EQ(m_session.GetText(text, 1001, ZRDS_TEXT_SHORT_LABEL), ZRS_OK);
  EXPECT_STREQ(text, "2024");
  // GetTextOfKind does not fall back to another text. It fails and empties the string, which still
  // held "2024".
  EXPECT_EQ(m_session.GetTextOfKind(text, 10, ZRDS_TEXT_DESCRIPTION), ZRS_FAILED);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
