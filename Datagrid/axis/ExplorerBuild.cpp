// Explorer-mode members are not saved one by one: they are rebuilt from the
// cube's hierarchy below the group category whenever the group is bound to
// one. Every member's category comes through GetCategoryFor, so settings the
// pool keeps come back.
#include <algorithm>
#include <new>

#include "AxisNest.h"
#include "EntityCollection.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

// A group without a grid, or a grid without a document, counts as not loading, so Populate then
// ignores saved distances for the roots it fetches.
BOOL IsLoadingOrSaving(CZRDatagrid *pGrid) {
  CMainDoc *pDocument = pGrid ? pGrid->GetDocument() : nullptr;
  return pDocument && pDocument->m_bLoadingOrSaving;
}

// The first parent of either flag, rollup parents first.
BOOL FirstParent(CCategoryInterface &category, CCategoryInterface &out) {
  CCategoryCollectionProxy parents;
  category.GetParents(parents);
  if (parents.GetCount() == 0) category.GetNonRollupParents(parents);
  return parents.GetCount() > 0 && parents.GetAtInterface(0, out);
}

// How far a rebuild may climb before the hierarchy must be looping: the
// levels of the category's dimension. A sound cube needs one climb (the
// parent has the category as its child); a dimension that lists no levels
// still allows that one.
int ClimbLimit(CCategoryInterface &category) {
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  CLevelCollectionProxy levels;
  if (dimension.HasEntity()) dimension.GetLevels(levels);
  return levels.GetCount() > 1 ? levels.GetCount() : 1;
}

}  // namespace

// Appends the member last among the parent's children, or last among the roots without a parent.
// Null means that the pool gave no category or that the member could not be made; Populate reports
// either as a failure.
CTreeMember *CNestingGroup::AddMemberFor(CCategoryInterface &category, CTreeMember *pParent, int32_t bSummary) {
  CZRCategory *pCategory = GetCategoryFor(category, pParent);
  if (!pCategory) return nullptr;
  CTreeMember *pMember;
  {
    CCurrentHeapScope scope(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
    pMember = NewTreeMember(pCategory, bSummary);
  }
  if (!pMember) return nullptr;
  if (pParent)
    pParent->AppendChild(pMember);
  else
    AppendRoot(pMember);
  return pMember;
}

// Empties the group and fills it again through Populate, which may call back here with another
// category when it finds no roots. With either keep flag set the group category stays as it was,
// and Populate takes the roots from it instead of from the argument.
int CNestingGroup::Rebuild(CCategoryInterface &category, int32_t bRollup, BOOL bNotify, int nExpandMode,
                           BOOL bKeepA, BOOL bKeepB) {
  ClearHistory();
  RemoveAllMembers();
  CCategoryProxy held(category);  // the argument may be the group category itself
  if (!bKeepA && !bKeepB) m_groupCategory.Assign(held);
  m_bRollup = bRollup;
  return Populate(held, bRollup, bNotify, nExpandMode, bKeepA, bKeepB);
}

// Chooses the roots, has them expanded and adds the summary after them. Returns 0 for success.
// Without roots it falls back in turn to the non-rollup children, to the first parent's children
// and to the category itself as the sole root.
int CNestingGroup::Populate(CCategoryInterface &category, int32_t bRollup, BOOL bNotify, int nExpandMode,
                            BOOL bKeepA, BOOL bKeepB) {
  CCategoryProxy c(category);
  CCategoryCollectionProxy roots;
  if (m_nLevels > 1) {
    // One query brings the subtree; the fetches below are answered from it.
    CCategoryCollectionProxy prefetch;
    c.GetDescendants(m_nLevels, prefetch, 0);
  }
  // Level 0 is the innermost, so the outermost level has the highest index. Its distance says how
  // far below the group category the roots lie.
  CNestingLevel *pOutermost = GetLevel(m_nLevels - 1);
  int32_t distance = pOutermost ? pOutermost->m_nDistance : 1;
  BOOL bByDistance = 0;
  BOOL bLoading = IsLoadingOrSaving(m_pDatagrid);
  if (!bRollup) {
    c.GetNonRollupChildren(roots);
    bByDistance = bLoading ? LevelsSkipHierarchy() : 0;
  } else if (bKeepA || bKeepB) {
    m_groupCategory.GetDescendants(distance, roots, distance);
  } else if (bLoading && distance >= 2) {
    c.GetDescendants(distance, roots, distance);
    bByDistance = 1;
  } else {
    c.GetChildren(roots);
    if (bLoading) bByDistance = LevelsSkipHierarchy();
  }

  if (roots.GetCount() == 0) {
    // The nested call passes bRollup as 0, so it cannot enter this branch again.
    if (bRollup && c.HasNonRollupChildren()) return Rebuild(c, 0, 1, 0, 0, 0);
    CCategoryProxy parent;
    if (FirstParent(c, parent)) {
      // A group category without children shows its parent's, focused on
      // itself; a looping hierarchy stops after as many climbs as the
      // dimension has levels.
      if (m_nClimbs >= ClimbLimit(c)) return 0;
      // Counts the climbs now nested, and is lowered again once the inner rebuild returns. With a
      // limit of 1, the first climb runs at 0; a second, inside it, meets 1 >= 1 and stops with
      // the group left empty.
      ++m_nClimbs;
      // The second argument picks the same kind of link that FirstParent followed: a parent found
      // through non-rollup links is asked for its non-rollup children, among which this category
      // can be found.
      int result = Rebuild(parent, c.HasParents(), 0, 0, 0, 0);
      --m_nClimbs;
      if (result) return result;
      // c is a copy, so its id still names the original category although the rebuild has put the
      // parent in the group category. If no root matches, the parent's children stay unfocused.
      for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
        if (p->GetCubeId() == c.GetId()) {
          Focus(p, 1, nullptr, 1);
          break;
        }
      return 0;
    }
    CCategoryCollectionProxy self;
    self.Add(c, TRUE);
    return AddRootsFromCollection(self, 1, WantsSummaries(), nExpandMode, 0);
  }

  BOOL bSummary = WantsSummaries();
  CCategoryProxy first;
  // Measures below a category without rollup parents get no summary at any level, since the same
  // flag is handed down to the expansion.
  if (roots.GetAtInterface(0, first) && first.IsMeasure() && !c.HasParents()) bSummary = 0;
  if (int result = AddRootsFromCollection(roots, 1, bSummary, nExpandMode, bByDistance)) return result;

  if (bSummary && (c.HasChildren() || bKeepA)) {
    // With a keep flag the roots came from the group category, so the summary repeats that one and
    // not the argument.
    CCategoryProxy summaryCategory(bKeepA || bKeepB ? static_cast<CCategoryInterface &>(m_groupCategory) : c);
    if (!AddMemberFor(summaryCategory, nullptr, 1)) return 1;
  }
  if (!bKeepA && !bKeepB && bNotify && m_pNest) NotifyContext();
  return 0;
}

// Adds one root per category, each expanded before the next is made, and skips those the pool has
// no category for. Populate passes its nExpandMode as bMapLevels, which chooses between the two
// ways of expanding. A nonzero result stops the loop and leaves the roots added so far.
int CNestingGroup::AddRootsFromCollection(CCategoryCollectionProxy &categories, BOOL bExpand, BOOL bSummaryWanted,
                                          BOOL bMapLevels, BOOL bByDistance) {
  CCategoryProxy first;
  // This must come before the loop: MapLevels may remove an inner level, and the loop passes
  // m_nLevels - 1 to each expansion.
  if (bMapLevels && m_nLevels > 1 && categories.GetAtInterface(0, first)) MapLevels(first, categories);
  CTreeMember *pLast = nullptr;
  int result = 0;
  for (int i = 0; i < categories.GetCount() && !result; ++i) {
    CCategoryProxy category;
    if (!categories.GetAtInterface(i, category)) continue;
    CZRCategory *pCategory = GetCategoryFor(category, nullptr);
    if (!pCategory) continue;
    CTreeMember *pMember;
    {
      CCurrentHeapScope scope(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
      pMember = NewTreeMember(pCategory, 0);
    }
    if (!pMember) {
      result = 1;
      break;
    }
    if (pLast)
      pLast->InsertAfter(pMember);
    else
      AppendRoot(pMember);
    Invalidate(TRUE);
    pLast = pMember;
    if (bExpand)
      result = bMapLevels ? pMember->ExpandByLevelMaps(this, m_nLevels - 1, bSummaryWanted)
                          : pMember->ExpandFromCube(this, m_nLevels - 1, bSummaryWanted, bByDistance);
  }
  // The pairs belong to this build alone, so they go on failure as well as on success.
  ClearLevelMaps();
  if (result) return result;
  // The expansions set the distance and cube level of inner levels; the outermost level gets its
  // own here, from the last root.
  if (pLast && m_groupCategory.IsValid()) {
    CCategoryProxy category(pLast->m_pCategory->GetCubeCategory());
    SetDistanceFor(pLast, category);
    SetLevelFromCategory(pLast, category);
  }
  return 0;
}

// Pairs each category of the first inner level with its partner at the roots' level, for
// MapCategory to look up. The deeper level comes from the first entry of the build collection, the
// higher one from the first root.
void CNestingGroup::MapLevels(CCategoryInterface &category, CCategoryCollectionProxy &chain) {
  CCategoryProxy first;
  CLevelProxy deeper, higher;
  if (m_buildCollection.GetAtInterface(0, first)) first.GetLevel(deeper);
  category.GetLevel(higher);
  // The order of the tests matters: first holds a category only if deeper has an entity, so its id
  // is read after that test. When no pairing is possible, the group gives up one inner level.
  if (!deeper.HasEntity() || !higher.HasEntity() || first.GetId() == category.GetId() || deeper.Resolve() != 0) {
    if (m_nLevels > 1) RemoveInnerLevel();
    return;
  }
  ClearLevelMaps();
  if (higher.Resolve() == 0) {
    m_groupCategory.GetDescendantsBetween(m_mapDeep1, m_mapHigh1, deeper.GetEntity(), category.GetEntity());
    return;
  }
  // Without the higher level the chain's own categories are the partners.
  for (int i = 0; i < chain.GetCount(); ++i) {
    CCategoryProxy link;
    if (!chain.GetAtInterface(i, link)) continue;
    CCategoryCollectionProxy below;
    link.GetDescendantsToLevel(below, deeper.GetEntity());
    for (int k = 0; k < below.GetCount(); ++k) {
      CCategoryProxy found;
      if (!below.GetAtInterface(k, found)) continue;
      // The two collections are matched by index, so both grow together: a link with three
      // categories below it is added three times.
      m_mapDeep1.Add(found, TRUE);
      m_mapHigh1.Add(link, TRUE);
    }
  }
}

void CNestingGroup::ClearLevelMaps() {
  for (CCategoryCollectionProxy *p : {&m_mapDeep1, &m_mapHigh1, &m_mapDeep2, &m_mapHigh2}) p->SetCollection(nullptr);
}

// Appends to out the partners of the category without clearing out first. If the higher ids are 7,
// 7, 9 and the deeper categories A, B, C, category 7 yields A and B.
BOOL CNestingGroup::MapCategory(CCategoryCollectionProxy &out, CCategoryInterface &category, BOOL bFirstPair) {
  CCategoryCollectionProxy &deep = bFirstPair ? m_mapDeep1 : m_mapDeep2;
  CCategoryCollectionProxy &high = bFirstPair ? m_mapHigh1 : m_mapHigh2;
  CCategoryCollection *pDeep = deep.GetCollection(), *pHigh = high.GetCollection();
  if (!pDeep || !pHigh) return 0;
  BOOL bAdded = 0;
  int count = std::min(pDeep->GetCount(), pHigh->GetCount());
  for (int i = 0; i < count; ++i) {
    CCategoryProxy partner;
    if (pHigh->GetIdAt(i) != category.GetId() || !deep.GetAtInterface(i, partner)) continue;
    // Add stands before the || so that it still runs once bAdded is true; the other way round only
    // the first partner would be added.
    bAdded = out.Add(partner, TRUE) || bAdded;
  }
  return bAdded;
}

// Entry 0 belongs to the outermost level; -1 stands for an extent that was not saved.
int32_t CNestingGroup::SavedExtentAt(int nFromOutermost) const {
  return nFromOutermost >= 0 && size_t(nFromOutermost) < m_savedExtents.size() ? m_savedExtents[nFromOutermost] : -1;
}

// Fills the levels below this member one whole level at a time, where ExpandFromCube goes down
// branch by branch. The first level uses the pairs of MapLevels, each later one pairs queried for
// this member.
int CTreeMember::ExpandByLevelMaps(CNestingGroup *pGroup, int nLevels, BOOL bSummaryWanted) {
  if (nLevels <= 0 || !m_pCategory) return 0;
  CCategoryProxy own(m_pCategory->GetCubeCategory());
  // In a group of 3 levels a root is called with nLevels 2, so depth is 1: its children are in
  // level 3 - 1 - 1 = 1 and take saved extent 1.
  int depth = pGroup->GetLevelCount() - nLevels;  // index from the outermost of the children
  CCategoryCollectionProxy previous;
  pGroup->MapCategory(previous, own, TRUE);
  BOOL bSummary = bSummaryWanted && previous.GetCount() > 0;
  if (!AddChildrenFromCube(previous, bSummary, pGroup) && previous.GetCount() > 0) return 1;
  if (CNestingLevel *pLevel = pGroup->GetLevel(pGroup->GetLevelCount() - 1 - depth))
    pLevel->m_nExtent = pGroup->SavedExtentAt(depth);
  // Without partners this member's own category serves as the higher end for the next level.
  if (previous.GetCount() == 0) previous.Add(own, TRUE);
  // Entry 0 of the build collection was used up by MapLevels for the first inner level.
  for (int entry = 1; entry < nLevels; ++entry) {
    CCategoryProxy levelCategory, anchor;
    CLevelProxy level;
    if (!pGroup->m_buildCollection.GetAtInterface(entry, levelCategory) || !previous.GetAtInterface(0, anchor)) break;
    levelCategory.GetLevel(level);
    if (!level.HasEntity()) break;
    // Only the second pair is cleared, since the first still serves the roots that follow.
    pGroup->m_mapDeep2.SetCollection(nullptr);
    pGroup->m_mapHigh2.SetCollection(nullptr);
    own.GetDescendantsBetween(pGroup->m_mapDeep2, pGroup->m_mapHigh2, level.GetEntity(), anchor.GetEntity());
    CCategoryCollectionProxy next;
    for (int i = 0; i < previous.GetCount(); ++i) {
      CCategoryProxy higher;
      if (!previous.GetAtInterface(i, higher)) continue;
      CCategoryCollectionProxy partners;
      if (!pGroup->MapCategory(partners, higher, FALSE)) continue;
      // Partners whose higher category has no member here are left out, and so are not carried to
      // the next level either.
      CTreeMember *pHolder = FindByCategoryId(higher.GetId());
      if (!pHolder) continue;
      if (!pHolder->AddChildrenFromCube(partners, bSummaryWanted, pGroup)) return 1;
      for (int k = 0; k < partners.GetCount(); ++k) {
        CCategoryProxy partner;
        if (partners.GetAtInterface(k, partner)) next.Add(partner, TRUE);
      }
    }
    if (CNestingLevel *pLevel = pGroup->GetLevel(pGroup->GetLevelCount() - 1 - depth - entry))
      pLevel->m_nExtent = pGroup->SavedExtentAt(depth + entry);
    if (next.GetCount() == 0) break;
    previous.SetCollection(nullptr);
    previous.Assign(next);
  }
  return 0;
}

// Adds children and recurses into each before its next sibling. nLevels counts the levels still to
// fill, so the children belong to level nLevels - 1. Returns 1 when a member cannot be made.
int CTreeMember::ExpandFromCube(CNestingGroup *pGroup, int nLevels, BOOL bSummaryWanted, BOOL bByDistance) {
  if (nLevels <= 0 || !m_pCategory) return 0;
  CCategoryProxy own(m_pCategory->GetCubeCategory());
  if (!own.HasChildren()) return 0;
  CCategoryCollectionProxy next;
  CNestingLevel *pLevel = bByDistance ? pGroup->GetLevel(nLevels - 1) : nullptr;
  // A cube level noted for the children's level takes precedence over its distance.
  if (pLevel && pLevel->m_cubeLevel.HasEntity()) {
    own.GetDescendantsToLevel(next, pLevel->m_cubeLevel.GetEntity());
  } else if (pLevel) {
    CNestingLevel *pAbove = pGroup->GetLevel(nLevels);
    // Distances count from the group category, so the step is a difference: a level at 3 under one
    // at 1 gives d = 2.
    int d = pLevel->m_nDistance - (pAbove ? pAbove->m_nDistance : 0);
    if (d < 2) {
      own.GetChildren(next);
    } else {
      // A branch may have nothing that far down, so shorter steps are tried until one finds
      // categories or step 1 has been tried.
      for (; d >= 1; --d) {
        own.GetDescendants(d, next, d);
        if (next.GetCount() > 0 || d == 1) break;
      }
    }
  } else {
    own.GetChildren(next);
  }
  CTreeMember *pLast = LastChild();
  for (int i = 0; i < next.GetCount(); ++i) {
    CCategoryProxy category;
    if (!next.GetAtInterface(i, category)) continue;
    CZRCategory *pCategory = pGroup->GetCategoryFor(category, this);
    if (!pCategory) continue;
    CTreeMember *pChild = NewTreeMember(pCategory, 0);
    if (!pChild) return 1;
    AppendChildAfter(pChild, pLast);
    pLast = pChild;
    pChild->EnsureGroupDepth();
    // When building by distance, the levels' distances and cube levels are what picks the
    // children, so they must stay unchanged for the siblings still to come.
    if (i == 0 && !bByDistance) {
      pGroup->SetDistanceFor(pChild, category);
      pGroup->SetLevelFromCategory(pChild, category);
    }
    if (pChild->ExpandFromCube(pGroup, nLevels - 1, bSummaryWanted, bByDistance)) return 1;
  }
  // The summary repeats this member's own category as its last child. If the pool gives no
  // category the summary is left out, which does not count as a failure.
  if (bSummaryWanted && m_pFirstChild) {
    CZRCategory *pCategory = pGroup->GetCategoryFor(own, this);
    if (!pCategory) return 0;
    CTreeMember *pSummary = NewTreeMember(pCategory, 1);
    if (!pSummary) return 1;
    AppendChildAfter(pSummary, pLast);
  }
  return 0;
}

// Returns the last member added, the summary included, or null when none was; ExpandByLevelMaps
// takes null for a failure when it had categories to add.
CTreeMember *CTreeMember::AddChildrenFromCube(CCategoryCollectionProxy &categories, BOOL bSummaryWanted,
                                              CNestingGroup *pGroup) {
  CTreeMember *pLast = nullptr;
  CTreeMember *pTail = LastChild();
  for (int i = 0; i < categories.GetCount(); ++i) {
    CCategoryProxy category;
    if (!categories.GetAtInterface(i, category)) continue;
    CZRCategory *pCategory = pGroup->GetCategoryFor(category, this);
    if (!pCategory) continue;
    CTreeMember *pChild = NewTreeMember(pCategory, 0);
    if (!pChild) return pLast;
    AppendChildAfter(pChild, pTail);
    pTail = pChild;
    // Siblings share one level, so the first child added sets its distance and cube level for all
    // of them.
    if (!pLast) {
      pGroup->SetDistanceFor(pChild, category);
      pGroup->SetLevelFromCategory(pChild, category);
    }
    pLast = pChild;
  }
  if (bSummaryWanted && m_pCategory) {
    CCategoryProxy own(m_pCategory->GetCubeCategory());
    if (CZRCategory *pCategory = pGroup->GetCategoryFor(own, this))
      if (CTreeMember *pSummary = NewTreeMember(pCategory, 1)) {
        AppendChildAfter(pSummary, pTail);
        pLast = pSummary;
      }
  }
  return pLast;
}

void CNestingGroup::SetDistanceFor(CTreeMember *pMember, CCategoryInterface &category) {
  if (CNestingLevel *pLevel = pMember ? GetLevelOfMember(pMember) : nullptr)
    pLevel->ComputeDistance(&category, m_groupCategory);
}

void CNestingGroup::SetLevelFromCategory(CTreeMember *pMember, CCategoryInterface &category) {
  if (CNestingLevel *pLevel = pMember ? GetLevelOfMember(pMember) : nullptr) category.GetLevel(pLevel->m_cubeLevel);
}

// Tells Populate whether a load must build by distance rather than by direct children. Distances
// of 3, 2, 1 from the innermost level outward are consecutive; 3, 1 is a skip, since 1 is not 3 -
// 1. A cube level noted on a level other than the innermost also counts.
BOOL CNestingGroup::LevelsSkipHierarchy() const {
  if (m_nLevels <= 1) return 0;
  for (int i = 1; i < m_levels.GetSize(); ++i) {
    if (m_levels[i]->m_nDistance != m_levels[i - 1]->m_nDistance - 1) return 1;
    if (m_levels[i]->m_cubeLevel.HasEntity()) return 1;
  }
  return 0;
}
