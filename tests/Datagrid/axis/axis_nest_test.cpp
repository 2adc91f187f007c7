// Nests of hand-built groups: the cross product walked as list members,
// their keys and hide codes, the pools behind them and the nest's lifetime.
#include "axis_fixture.h"

#include <string>
#include <vector>

#include "AxisNest.h"
#include "DGCache.h"
#include "ListMember.h"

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

}  // namespace
}  // namespace axis_test
