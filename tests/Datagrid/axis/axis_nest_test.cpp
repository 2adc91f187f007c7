// Nests of hand-built groups: the cross product walked as list members,
// their keys and hide codes, the pools behind them and the nest's lifetime.
#include "axis_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "AxisNest.h"
#include "DGCache.h"
#include "ListMember.h"
#include "RankCache.h"
#include "RankInfo.h"

namespace axis_test {
namespace {

// A group of the named roots (Products), linked into the nest as the new
// outermost group.
CNestingGroup *AddGroup(Cube &c, CAxisNest &nest, std::initializer_list<const char *> roots, BOOL explorer = 0) {
  CNestingGroup *g = c.Group(explorer);
  for (const char *name : roots) g->AppendRoot(c.Member(name));
  EXPECT_EQ(nest.InsertGroup(nullptr, g, FALSE), 0);
  return g;
}

std::vector<std::string> Walk(CAxisMember *first) {
  std::vector<std::string> out;
  for (CAxisMember *m = first; m;) {
    CString label;
    m->GetQualifiedLabel(label, 0);
    out.push_back(static_cast<const char *>(label));
    CAxisMember *next = m->GetNext();
    if (auto *list = dynamic_cast<CListMember *>(m)) list->Release();
    m = next;
  }
  return out;
}

TEST(AxisNest, OneGroupAnswersItsLeaves) {
  Cube c;
  auto *nest = new CAxisNest;
  CNestingGroup *g = AddGroup(c, *nest, {"Bikes", "Parts"});
  CAxisMember *first = nest->FirstListMember();
  EXPECT_EQ(first, g->m_pFirstRoot);
  EXPECT_EQ(first->GetMemberKind(), 1);
  EXPECT_EQ(Walk(first), (std::vector<std::string>{"Bicycles", "Parts and components"}));
  EXPECT_EQ(nest->GetCache(), nullptr);
  EXPECT_EQ(nest->GetTuplePool(), nullptr);
  // The last group out of an unheld nest takes the nest with it.
  EXPECT_EQ(nest->RemoveGroup(g), 1);
  delete g;

  CAxisNest held;
  held.m_bHeld = 1;
  g = AddGroup(c, held, {"Bikes"});
  EXPECT_EQ(held.RemoveGroup(g), 0);
  EXPECT_EQ(held.GetGroupCount(), 0);
  EXPECT_EQ(held.RemoveGroup(g), 0) << "not in the nest: nothing changes";
  delete g;
}

TEST(AxisNest, CrossProductInnerGroupFastestThenTheNextNest) {
  Cube c;
  CAxisNest nest, next;
  nest.m_bHeld = next.m_bHeld = 1;
  AddGroup(c, nest, {"Road", "City", "Mountain"});  // innermost
  AddGroup(c, nest, {"Bikes", "Parts"});
  AddGroup(c, next, {"Apparel"});
  nest.SetNextNest(&next);
  EXPECT_EQ(nest.GetCrossCount(), 6);
  EXPECT_EQ(nest.GetLevelCount(), 2);
  CAxisMember *first = nest.FirstListMember();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetMemberKind(), 2);
  EXPECT_EQ(first->GetNestCount(), 2);
  EXPECT_EQ(first->GetDepth(), 2);
  const std::string b = "Bicycles", p = "Parts and components";
  EXPECT_EQ(Walk(first), (std::vector<std::string>{b + ".Road bikes", b + ".City bikes", b + ".Mountain bikes",
                                                   p + ".Road bikes", p + ".City bikes", p + ".Mountain bikes",
                                                   "Cycling apparel"}));
  ASSERT_NE(nest.GetTuplePool(), nullptr);
  EXPECT_NE(nest.GetCache(), nullptr);
}

TEST(AxisNest, ListMemberKeysLevelsAndHideCodes) {
  Cube c;
  for (BOOL explorer : {0, 1}) {
    CAxisNest nest;
    nest.m_bHeld = 1;
    CNestingGroup *inner = AddGroup(c, nest, {"Road", "City"}, explorer);
    CNestingGroup *outer = AddGroup(c, nest, {"Bikes"}, explorer);
    outer->AddInnerLevel();
    c.Child(outer->m_pFirstRoot, "Parts");
    auto *m = static_cast<CListMember *>(nest.FirstListMember());
    ASSERT_NE(m, nullptr);
    CDWordArray ids;
    ASSERT_EQ(CollectCategoryIds(m->GetKey(), ids), 0);
    std::vector<DWORD> got(ids.GetData(), ids.GetData() + ids.GetSize());
    const DWORD road = CategoryId("Products", "Road"), bikes = CategoryId("Products", "Bikes"),
                parts = CategoryId("Products", "Parts");
    if (explorer) {
      // The member ids, innermost first, as one member list.
      EXPECT_EQ(m->GetKey()->GetFirstByte(), 1);
      EXPECT_EQ(got, (std::vector<DWORD>{road, parts}));
    } else {
      // The merged key parts, the outermost member's path first.
      EXPECT_EQ(got, (std::vector<DWORD>{bikes, parts, road}));
    }
    EXPECT_EQ(m->GetKey(), m->GetKey()) << "built once";
    EXPECT_EQ(m->GetAncestorAtLevel(0), inner->m_pFirstRoot);
    EXPECT_EQ(m->GetAncestorAtLevel(2), outer->m_pFirstRoot) << "the outer group's root level";
    EXPECT_EQ(m->GetLevelFromBottom(1), 1);
    EXPECT_EQ(m->GetStartLevels(0), 3);
    // Global levels count from the innermost group outward.
    EXPECT_EQ(m->GetNestingLevel(0), inner->GetLevel(0));
    EXPECT_EQ(m->GetNestingLevel(1), outer->GetLevel(0));
    EXPECT_EQ(m->GetNestingLevel(2), outer->GetLevel(1));
    EXPECT_EQ(m->GetNestingLevel(3), nullptr);
    EXPECT_EQ(outer->GetLevelOfMember(outer->m_pFirstRoot), outer->GetLevel(1));

    // Its own code first, else the first hidden member's.
    EXPECT_EQ(m->GetHidden(), 0);
    outer->m_pFirstRoot->SetHidden(8, 0, 0);
    EXPECT_EQ(m->GetHidden(), 8);
    EXPECT_FALSE(m->IsSuppressible());
    inner->m_pFirstRoot->SetHidden(4, 0, 0);
    EXPECT_EQ(m->GetHidden(), 4) << "the innermost member comes first";
    m->SetHidden(16, 0, 0);
    EXPECT_EQ(m->GetHidden(), 16);
    EXPECT_TRUE(m->IsSuppressible());
    m->SetHidden(2, 0, 0);
    EXPECT_EQ(m->GetHidden(), 2);
    m->Release();
  }
}

TEST(AxisNest, CopyKeyReplacesTheInnermostBySummary) {
  Cube c;
  CAxisNest nest;
  nest.m_bHeld = 1;
  CNestingGroup *inner = AddGroup(c, nest, {"Road", "City"});
  AddGroup(c, nest, {"Bikes"});
  auto ids = [](const CZRByteStream &s) {
    CDWordArray found;
    EXPECT_EQ(CollectCategoryIds(&s, found), 0);
    return std::vector<DWORD>(found.GetData(), found.GetData() + found.GetSize());
  };
  const DWORD bikes = CategoryId("Products", "Bikes"), road = CategoryId("Products", "Road"),
              city = CategoryId("Products", "City");
  auto *m = static_cast<CListMember *>(nest.FirstListMember());
  CZRRawBuffer out(1);
  m->CopyKey(out);
  EXPECT_EQ(ids(out), (std::vector<DWORD>{bikes, road})) << "no summary: the member itself";
  inner->m_pFirstRoot->m_pNext->m_bSummary = 1;
  m->CopyKey(out);
  EXPECT_EQ(ids(out), (std::vector<DWORD>{bikes, city}));
  m->Release();

  // Over measures the outer member is replaced: by its sibling summary, or,
  // asked for every outer member, by its group's summary root.
  CAxisNest measures;
  measures.m_bHeld = 1;
  CNestingGroup *values = c.Group();
  values->AppendRoot(NewTreeMember(c.Category("Revenue", "Measures"), 0));
  ASSERT_EQ(measures.InsertGroup(nullptr, values, FALSE), 0);
  CNestingGroup *products = AddGroup(c, measures, {"Bikes"});
  products->AddInnerLevel();
  c.Child(products->m_pFirstRoot, "Road");
  c.Child(products->m_pFirstRoot, "City", 1);
  products->AppendRoot(c.Member("Parts", 1));
  const DWORD revenue = CategoryId("Measures", "Revenue"), parts = CategoryId("Products", "Parts");
  m = static_cast<CListMember *>(measures.FirstListMember());
  m->CopyKey(out, 0);
  EXPECT_EQ(ids(out), (std::vector<DWORD>{bikes, city, revenue}));
  m->CopyKey(out, 1);
  EXPECT_EQ(ids(out), (std::vector<DWORD>{parts, revenue}));
  m->Release();
}

TEST(AxisNest, CrossOffsetAndStrideOverAListOfMembers) {
  Cube c;
  CAxisNest nest;
  nest.m_bHeld = 1;
  CNestingGroup *a = AddGroup(c, nest, {"Road", "City", "Mountain"});
  CNestingGroup *b = AddGroup(c, nest, {"Bikes", "Parts"});
  CTreeMember *road = a->m_pFirstRoot, *mountain = road->m_pNext->m_pNext, *parts = b->m_pFirstRoot->m_pNext;
  // A list as an axis would hold it: a member of a, then one of b.
  CAxisMember *members[] = {road, parts, mountain};
  // After index 0: parts (position 1 of 2), then mountain (position 2 of 3).
  EXPECT_EQ(nest.GetCrossOffset(road, members, 3, 0), 1 + 2 * 2);
  EXPECT_EQ(nest.GetCrossOffset(road, members, 3, 2), 0) << "nothing after";
  EXPECT_EQ(nest.GetCrossStride(road, members + 1, 1), 2) << "b's leaves";
  EXPECT_EQ(nest.GetCrossStride(road, members, 2), 0) << "the last group met is the member's own";
}

TEST(AxisNest, PoolsReuseMembersAndOpenBlocks) {
  CListMemberPool pool;
  CListMember *a = pool.Alloc();
  CTreeMember *tuple[1] = {nullptr};
  a->m_ppMembers = tuple;
  pool.Free(a);
  CListMember *again = pool.Alloc();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->m_ppMembers, nullptr);
  std::vector<CListMember *> taken;
  for (int i = 0; i < 256; ++i) taken.push_back(pool.Alloc());
  EXPECT_EQ(pool.GetBlockCount(), 2);

  CMemberTuplePool tuples(3);
  CTreeMember **first = tuples.Alloc();
  for (int i = 1; i < 256; ++i) EXPECT_EQ(tuples.Alloc(), first + 3 * i);
  EXPECT_EQ(tuples.GetBlockCount(), 1);
  tuples.Alloc();
  EXPECT_EQ(tuples.GetBlockCount(), 2) << "the 257th tuple";
  tuples.Reset(2);
  EXPECT_EQ(tuples.GetBlockCount(), 1);
}

TEST(AxisNest, RetiredMembersWaitForTheFlush) {
  Cube c;
  CAxisNest nest;
  nest.m_bHeld = 1;
  CNestingGroup *inner = AddGroup(c, nest, {"Road", "City"});
  AddGroup(c, nest, {"Bikes", "Parts"});
  CTreeMember *city = inner->m_pFirstRoot->m_pNext;
  inner->m_removals.push_back(city);
  nest.FlushRemovals();
  EXPECT_EQ(inner->m_pFirstRoot->m_pNext, nullptr);
  EXPECT_TRUE(inner->m_removals.empty());
  // Retired with two groups, the member waits for the cache's flush.
  CTreeMember *road = inner->m_pFirstRoot;
  inner->AppendRoot(c.Member("City"));
  road->RemoveMember();
  EXPECT_EQ(nest.GetCrossCount(), 2);
  nest.FlushCache();  // frees the retired road member
  EXPECT_EQ(Walk(nest.FirstListMember()).size(), 2u);
}

TEST(AxisNest, GroupsMadeForTheNest) {
  Cube c;
  CAxisNest nest;
  nest.m_bHeld = 1;
  // An empty nest has no context: its groups are explorer groups by default.
  EXPECT_EQ(nest.GetCategoryContext(), nullptr);
  CNestingGroup *lone = nest.NewGroup();
  ASSERT_NE(lone, nullptr);
  EXPECT_TRUE(lone->IsExplorer());
  EXPECT_EQ(lone->m_pDatagrid, nullptr);
  EXPECT_EQ(lone->GetNest(), nullptr) << "made for the nest, not linked";
  delete lone;

  CNestingGroup *outer = AddGroup(c, nest, {"Bikes", "Parts"});
  EXPECT_EQ(nest.GetCategoryContext(), &c.Grid());
  CPtrArray categories;
  categories.Add(c.Category("Road"));
  categories.Add(c.Category("City"));
  CNestingGroup *inner = nest.AddGroupFromCategories(categories);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(nest.GetGroup(0), inner);
  EXPECT_EQ(nest.GetGroup(1), outer);
  EXPECT_EQ(nest.GetGroupCount(), 2);
  EXPECT_EQ(nest.GetLevelCount(), 2);
  EXPECT_FALSE(inner->IsExplorer()) << "the mode of the nest's groups";
  EXPECT_EQ(inner->m_pDatagrid, &c.Grid());
  const std::string b = "Bicycles";
  EXPECT_EQ(Walk(nest.FirstListMember()),
            (std::vector<std::string>{b + ".Road bikes", b + ".City bikes", "Parts and components.Road bikes",
                                      "Parts and components.City bikes"}));

  // A full nest takes no more: the categories are deleted all the same.
  while (nest.GetGroupCount() < CAxisNest::kMaxGroups) ASSERT_EQ(nest.InsertGroup(nullptr, new CNestingGroup(0), FALSE), 0);
  categories.Add(c.Category("Mountain"));
  EXPECT_EQ(nest.AddGroupFromCategories(categories), nullptr);
  EXPECT_EQ(categories.GetSize(), 0);
  EXPECT_EQ(nest.GetGroupCount(), CAxisNest::kMaxGroups);
}

TEST(AxisNest, RankedInnermostMembersGiveRankKeys) {
  Cube c;
  using expression_test::Bytes;
  using expression_test::Cat;
  using expression_test::U32;
  const DWORD road = CategoryId("Products", "Road"), bikes = CategoryId("Products", "Bikes");
  const Bytes rankStream = Cat({{5, 14}, U32(7), {1}, expression_test::OneId(road), {15, 255}});
  for (BOOL explorer : {1, 0}) {
    CAxisNest nest;
    nest.m_bHeld = 1;
    CNestingGroup *inner = c.Group(explorer);
    CRankInfo settings;
    settings.isGoverning = 1;
    CCategoryProxy roadCube;
    c.CubeCategory(roadCube, "Road");
    CZRCategory *ranked;
    {
      CCurrentHeapScope scope(c.Grid().GetHeap());
      ranked = new CZRCategory(2, roadCube, c.Grid(), -1, &settings, FALSE);
    }
    ranked->GetExpression() = CZRCategoryExpression(c.Proxies(), expression_test::Stream(rankStream));
    inner->AppendRoot(NewTreeMember(ranked, 0));
    ASSERT_EQ(nest.InsertGroup(nullptr, inner, FALSE), 0);
    AddGroup(c, nest, {"Bikes"}, explorer);
    auto *m = static_cast<CListMember *>(nest.FirstListMember());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetKey(), nullptr);
    Bytes key = expression_test::Of(*m->GetKey());
    if (explorer) {
      // The ranked category's id, then the outer member's, as one list.
      EXPECT_EQ(key, Cat({{5, 14}, U32(7), {1, 1}, U32(2), U32(road), U32(bikes), {15, 255}}));
    } else {
      // The outer key parts merged with the ranked operand (never the rank
      // itself, which cannot rank its own values), inside the rank.
      CPtrArray parts;
      parts.Add(nest.GetGroup(1)->m_pFirstRoot->GetOwnKey());
      std::unique_ptr<CZRRawBuffer> operand(expression_test::Stream(Cat({{1}, expression_test::OneId(road), {255}})));
      parts.Add(operand.get());
      CZRRawBuffer merged(1);
      ASSERT_TRUE(MergeStreamList(merged, parts));
      Bytes body = expression_test::Of(merged);
      ASSERT_EQ(body.back(), 255);
      body.pop_back();
      EXPECT_EQ(key, Cat({{5, 14}, U32(7), body, {15, 255}}));
    }
    EXPECT_NE(m->GetRankExpression(), 0);
    EXPECT_FALSE(m->IsSuppressible());

    // Governing only while the document ranks the member's axis by its key.
    EXPECT_FALSE(m->IsRankGoverning());
    c.doc->m_pRankKeys[0] = expression_test::Stream(key);
    EXPECT_TRUE(m->IsRankGoverning());
    m->GetRankInfo()->axis = 1;
    EXPECT_FALSE(m->IsRankGoverning()) << "another axis";
    m->GetRankInfo()->axis = 0;
    m->GetRankInfo()->isGoverning = 0;
    EXPECT_FALSE(m->IsRankGoverning()) << "the innermost member does not govern";
    delete c.doc->m_pRankKeys[0];
    c.doc->m_pRankKeys[0] = nullptr;

    // A rank cache of its own, bound to the grid and its current layer (none
    // here); re-ranking drops it, as does a failed binding leave the old one.
    EXPECT_EQ(m->GetRankCache(), nullptr);
    EXPECT_EQ(m->GetRank(&c.Grid(), 3), 1);
    CRankCache *cache = m->GetRankCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetDatagrid(), &c.Grid());
    EXPECT_EQ(cache->GetLayerId(), CRankCache::kNone);
    EXPECT_EQ(m->GetRank(nullptr, 1), 0);
    EXPECT_EQ(m->GetRankCache(), cache);
    m->ReRank();
    EXPECT_EQ(m->GetRankCache(), nullptr);
    m->GetRank(&c.Grid(), -1);
    m->Release();  // the cache goes with the member: LeakSanitizer checks

    // The tree member's cache is its rank settings'.
    CTreeMember *member = inner->m_pFirstRoot;
    EXPECT_EQ(member->GetRank(&c.Grid(), 2), 0);
    ASSERT_NE(member->GetRankCache(), nullptr);
    EXPECT_EQ(member->GetRankCache(), ranked->GetRankInfo()->GetRankCache());
    member->ReRank();
    EXPECT_EQ(member->GetRankCache(), nullptr);
    EXPECT_EQ(nest.GetGroup(1)->m_pFirstRoot->GetRank(&c.Grid(), 2), 0) << "no rank settings";
  }
}

}  // namespace
}  // namespace axis_test
