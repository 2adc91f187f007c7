// Members built from the answer of a saved query: an advanced subset shows
// its categories under their ancestors at the query's own levels, a
// parentage query its categories under the parents it found.
#include <unordered_set>
#include <vector>

#include "NestingGroup.h"
#include "QualifyQuery.h"
#include "Query.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"

namespace {

// Gives 0 for a missing collection or a position past its end, so a parents list shorter than the
// categories reads as having no parent there.
DWORD IdAt(CCategoryCollectionProxy &collection, int i) {
  CCategoryCollection *p = collection.GetCollection();
  return p && i >= 0 && i < p->GetCount() ? p->GetIdAt(i) : 0;
}

}  // namespace

// AddMemberFor puts each new member among the roots, and it is then moved into place. With root X
// present and categories A, B, prepending gives A, B, X and appending X, A, B. On failure the
// roots already made stay.
int CNestingGroup::AddRootsInOrder(CCategoryCollectionProxy &categories, BOOL bAppend) {
  CTreeMember *pLast = nullptr;
  for (int i = 0; i < categories.GetCount(); ++i) {
    CCategoryProxy category;
    if (!categories.GetAtInterface(i, category)) return 1;
    CTreeMember *pMember = AddMemberFor(category, nullptr, 0);
    if (!pMember) return 1;
    if (pLast) {
      pMember->Unlink();
      pLast->InsertAfter(pMember);
    } else if (!bAppend && pMember != m_pFirstRoot) {
      pMember->Unlink();
      PrependRoot(pMember);
    }
    pLast = pMember;
  }
  return 0;
}

// A qualify query without parents shows its own result as roots, not the categories passed in.
// With parents, a temporary tree of all the categories is built first, only to learn under which
// kept ancestor each result belongs.
int CNestingGroup::BuildFromQuery(CCategoryCollectionProxy &categories, CCategoryCollectionProxy *pParents,
                                  CReportAxis *pAxis, CQuery *pQuery) {
  if (auto *pQualify = dynamic_cast<CQualifyQuery *>(pQuery)) {
    if (!pParents) return AddRootsInOrder(pQualify->m_result, TRUE);
    CNestingGroup *pTemporary = pAxis ? pAxis->NewNestingGroup(nullptr) : nullptr;
    if (!pTemporary) return 1;
    // Owns the temporary group, so it goes with its members on every return below.
    std::unique_ptr<CNestingGroup> temporary(pTemporary);
    CCategoryProxy start;
    pQualify->GetDrillPathCategory(start, 0);
    CLevelCollectionProxy levels;
    pQualify->AddLevels(levels, TRUE);
    if (temporary->BuildParentage(start, categories, *pParents, levels)) return 1;
    CLevelCollection *pLevels = levels.GetCollection();
    // Levels are the outer loop so that members of an earlier level exist when those of a later
    // one look for their holder. A result at none of the levels gets no member.
    for (int l = 0; pLevels && l < pLevels->GetCount(); ++l) {
      for (int i = 0; i < pQualify->m_result.GetCount(); ++i) {
        CCategoryProxy category;
        if (!pQualify->m_result.GetAtInterface(i, category)) return 1;
        CLevelProxy level;
        category.GetLevel(level);
        if (level.GetId() != pLevels->GetIdAt(l)) continue;
        // The temporary tree has already lost the members at other levels, so the parent found
        // there is the nearest one kept. Its cube id then finds the matching member in this group;
        // without one, the category becomes a root.
        CTreeMember *pInTree = temporary->FindMemberByCategoryId(category.GetId());
        CTreeMember *pHolder = pInTree && pInTree->m_pParent
                                   ? FindMemberByCategoryId(pInTree->m_pParent->GetCubeId())
                                   : nullptr;
        CTreeMember *pMember = AddMemberFor(category, pHolder, 0);
        if (!pMember) return 1;
        pMember->EnsureGroupDepth();
      }
    }
    while (m_nLevels < pQualify->GetLevelCount()) AddInnerLevel();
    return 0;
  }
  if (!dynamic_cast<CParentageQuery *>(pQuery)) return 5;
  if (!pParents || pParents->GetCount() == 0) return AddRootsInOrder(categories, TRUE);
  // Categories whose parent is also in the answer wait for a second pass; the others become roots
  // now. With ids 5, 6, 7 and parents 0, 5, 9, the roots are 5 and 7, and 6 goes under 5.
  std::unordered_set<DWORD> ids;
  for (int i = 0; i < categories.GetCount(); ++i) ids.insert(IdAt(categories, i));
  std::vector<int> children;
  for (int i = 0; i < categories.GetCount(); ++i) {
    if (ids.count(IdAt(*pParents, i))) {
      children.push_back(i);
      continue;
    }
    CCategoryProxy category;
    if (!categories.GetAtInterface(i, category) || !AddMemberFor(category, nullptr, 0)) return 1;
  }
  while (m_nLevels < 2) AddInnerLevel();
  // Runs after all roots are made because a parent may stand later in the answer than its child.
  for (int i : children) {
    CCategoryProxy category;
    if (!categories.GetAtInterface(i, category)) return 1;
    CTreeMember *pHolder = m_pFirstRoot;
    while (pHolder && pHolder->GetCubeId() != IdAt(*pParents, i)) pHolder = pHolder->m_pNext;
    // A parent that is itself a child has no root: the category stays a
    // root rather than being lost.
    if (!AddMemberFor(category, pHolder, 0)) return 1;
  }
  return 0;
}

// With root 1 and categories 2, 3, 4 whose parents are 1, 2, 1, the first pass hangs 2 and 4 under
// the root and the second hangs 3 under 2. Each position is placed at most once, so the passes end
// even if parents form a circle. A category whose parent is never reached is left out.
int CNestingGroup::BuildParentage(CCategoryInterface &category, CCategoryCollectionProxy &categories,
                                  CCategoryCollectionProxy &parents, CLevelCollectionProxy &levels) {
  CTreeMember *pRoot = AddMemberFor(category, nullptr, 0);
  if (!pRoot) return 1;
  // Level by level: the members made in one pass hold the parents of the next.
  std::vector<bool> placed(size_t(categories.GetCount()), false);
  std::vector<CTreeMember *> current{pRoot};
  while (!current.empty()) {
    std::vector<CTreeMember *> next;
    for (int i = 0; i < categories.GetCount(); ++i) {
      if (placed[size_t(i)]) continue;
      DWORD parent = IdAt(parents, i);
      CTreeMember *pHolder = nullptr;
      for (CTreeMember *p : current)
        if (p->GetCubeId() == parent) pHolder = p;
      if (!pHolder) continue;
      CCategoryProxy child;
      if (!categories.GetAtInterface(i, child)) return 1;
      CTreeMember *pMember = AddMemberFor(child, pHolder, 0);
      if (!pMember) return 1;
      placed[size_t(i)] = true;
      next.push_back(pMember);
    }
    current.swap(next);
  }
  // The walk only collects members; removing them during it would change the tree being walked.
  CSubTreeHandler handler(this, levels);
  CAxisTreeIterator(nullptr, GetAxisNumber()).IterateFrom(&handler, m_pFirstRoot);
  std::vector<CTreeMember *> removals;
  // Taking the list over leaves m_removals empty, so these members are not still listed there once
  // disposed of.
  removals.swap(m_removals);
  for (CTreeMember *p : removals) {
    p->RemoveKeepChildren();
    p->Dispose();
  }
  return 0;
}

// Returns 0 whether or not the member is marked. A tree member without a category or a cube level
// matches no level and is marked, and with no level collection every tree member visited is. Other
// kinds of member are passed over.
int CSubTreeHandler::OnNext(CReportMemberInterface &handle) {
  CAxisMember *pOwner = handle.m_pMember ? handle.m_pMember->GetOwner() : nullptr;
  if (!pOwner || pOwner->GetMemberKind() != MEMBER_KIND_TREE) return 0;
  auto *pMember = static_cast<CTreeMember *>(pOwner);
  CLevelProxy level;
  if (pMember->m_pCategory) pMember->m_pCategory->GetCubeCategory().GetLevel(level);
  CLevelCollection *pLevels = m_levels.GetCollection();
  for (int i = 0; pLevels && i < pLevels->GetCount(); ++i)
    if (level.HasEntity() && pLevels->GetIdAt(i) == level.GetId()) return 0;
  m_pGroup->m_removals.push_back(pMember);
  return 0;
}
