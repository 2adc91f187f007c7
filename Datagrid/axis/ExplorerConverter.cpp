// Turning reporter-mode groups into explorer-mode ones: a reporter group may
// mix dimensions at any level, an explorer group shows one dimension below
// one group category. Each group keeps the dimension that dominates it,
// dimensions that fill whole inner levels get groups of their own, and a
// nest drops groups that are empty or repeat an outer group's dimension.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "AxisNest.h"
#include "CategoryExpression.h"
#include "EntityCollection.h"
#include "EntityStore.h"
#include "LevelMemberIterator.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// The cube id of the root of the member's dimension; 0 for none.
DWORD DimensionIdOf(CTreeMember *pMember) {
  return pMember && pMember->m_pCategory ? DimensionRootId(pMember->m_pCategory->GetCubeCategory()) : 0;
}

std::vector<CTreeMember *> MembersAt(CNestingLevel *pLevel) {
  std::vector<CTreeMember *> members;
  CLevelMemberIterator it;
  it.Init(pLevel);
  for (CTreeMember *p = it.First(); p; p = it.Next()) members.push_back(p);
  return members;
}

int ChildLevelCount(CCategoryInterface &category) {
  CLevelCollectionProxy levels;
  category.GetChildLevels(levels);
  return levels.GetCount();
}

// The category, or its first parent when it has rollup parents.
void BaseCategory(CCategoryInterface &category, CCategoryProxy &out) {
  out.Assign(category);
  if (!category.HasParents()) return;
  CCategoryCollectionProxy parents;
  category.GetParents(parents);
  CCategoryProxy parent;
  if (parents.GetCount() > 0 && parents.GetAtInterface(0, parent)) out.Assign(parent);
}

// The member leaves its tree without its children, whose calculations
// would show under it for nothing.
void Detach(CTreeMember *pMember) {
  while (pMember->m_pFirstChild) pMember->m_pFirstChild->RemoveSubtree();
  pMember->Unlink();
  pMember->m_pParent = nullptr;
}

// A member taken out of its tree goes as the group's members go (the nest
// frees it once no cached list member names it).
void DisposeDetached(CTreeMember *pMember, CNestingGroup *pGroup) {
  pMember->m_pGroup = pGroup;
  pMember->m_pParent = nullptr;
  pMember->Dispose();
}

class CExplorerConverter {
public:
  explicit CExplorerConverter(CNestingGroup *pGroup) : m_pGroup(pGroup) {
    // A group ends with the levels that hold members.
    for (int i = m_pGroup->GetLevelCount() - 1; i >= 0; --i) {
      if (!MembersAt(m_pGroup->GetLevel(i)).empty()) continue;
      while (m_pGroup->GetLevelCount() > 1 && i >= 0) m_pGroup->RemoveLevelAt(i--);
      break;
    }
  }

  int Run() {
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->NextInPreOrder())
      while (p->m_pCategory && p->m_pCategory->HasBlankRows()) p->RemoveBlank(1);
    if (HoldsOnlyCalculations()) return KeepCalculations();
    int levels = m_pGroup->GetLevelCount();
    m_levelIds.assign(levels, {});
    for (int i = 0; i < levels; ++i)
      for (CTreeMember *p : MembersAt(m_pGroup->GetLevel(i))) m_levelIds[i].push_back(DimensionIdOf(p));

    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->m_pNext) Count(DimensionIdOf(p), TRUE);
    for (int i = 0; i < levels - 1; ++i)
      for (DWORD id : m_levelIds[i]) Count(id, FALSE);
    DWORD chosen = 0;
    int best = 0;
    for (size_t k = 0; k < m_candidates.size(); ++k)
      if (m_candidates[k] && (!chosen || m_counts[k] > best)) chosen = m_candidates[k], best = m_counts[k];
    CTreeMember *pChosen = FirstRootBelowTotals(chosen);

    std::vector<DWORD> handled;
    for (int i = levels - 2; i >= 0; --i) {
      const std::vector<DWORD> &ids = m_levelIds[i];
      if (ids.empty()) continue;
      DWORD id = ids[0];
      BOOL same = 1;
      for (DWORD other : ids) same = same && other == id;
      if (!same || id == chosen || std::find(handled.begin(), handled.end(), id) != handled.end()) continue;
      handled.push_back(id);
      int innermost = i;
      for (int k = i; k >= 0; --k)
        if (std::find(m_levelIds[k].begin(), m_levelIds[k].end(), id) != m_levelIds[k].end()) innermost = k;
      CTreeMember *pFirst = MembersAt(m_pGroup->GetLevel(i)).front();
      if (int result = CreateGroupFor(pFirst->m_pCategory->GetCubeCategory(), i - innermost + 1)) return result;
    }

    CCategoryProxy base;
    if (pChosen && pChosen->m_pCategory) BaseCategory(pChosen->m_pCategory->GetCubeCategory(), base);
    int keep = 1;
    for (int i = 0; i < levels; ++i)
      if (std::find(m_levelIds[i].begin(), m_levelIds[i].end(), chosen) != m_levelIds[i].end()) {
        keep = levels - i;
        break;
      }
    if (base.HasEntity()) keep = std::min(keep, std::max(1, ChildLevelCount(base)));
    BOOL bMapLevels = NoteSkippedLevels(pChosen, chosen, keep);
    while (m_pGroup->GetLevelCount() > std::max(keep, 1)) m_pGroup->RemoveInnerLevel();
    if (!base.HasEntity()) {
      m_pGroup->RemoveAllMembers();
      return 0;
    }
    if (IsInMeasureDimension(base)) return KeepMeasureRoots(base);
    // The pool hands back the settings of the members it rebuilds, but clears
    // their hide codes outside a load (a member drilled to again shows
    // again): the switch keeps those the written report keeps, with the
    // member's other settings. A code a ranking or suppression set on a
    // member without settings is theirs to set again, as after a load.
    std::map<std::pair<DWORD, bool>, int32_t> hidden;
    std::set<DWORD> shown;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->NextInPreOrder()) {
      if (p->m_pCategory && p->m_pCategory->m_nHidden && !CNestingGroup::HasDefaultSettings(*p->m_pCategory))
        hidden[PlaceOf(p)] = p->m_pCategory->m_nHidden;
      if (!p->HoldsCalculation() && p->GetCubeId()) shown.insert(p->GetCubeId());
    }
    std::vector<CTreeMember *> calculations = TakeCalculations();
    int result = m_pGroup->Rebuild(base, 1, 1, bMapLevels, 0, 0);
    m_pGroup->m_buildCollection.SetCollection(nullptr);
    m_pGroup->m_savedExtents.clear();
    BOOL bSameCategories = 1;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->NextInPreOrder()) {
      bSameCategories = bSameCategories && (shown.erase(p->GetCubeId()) || !p->GetCubeId() || p->IsSummary());
      if (hidden.empty()) continue;
      auto found = p->m_pCategory ? hidden.find(PlaceOf(p)) : hidden.end();
      if (found != hidden.end()) p->m_pCategory->m_nHidden = found->second;
    }
    // Calculations stand among categories the rebuilt group need not show
    // (France + Canada beside France and Canada, where it shows Europe's
    // countries): they go, unless it shows the very categories the group
    // did, as a group switched back from explorer mode does.
    for (CTreeMember *p : calculations)
      if (bSameCategories && shown.empty())
        m_pGroup->AppendRoot(p);
      else
        DisposeDetached(p, m_pGroup);
    return result;
  }

private:
  // The group's first root of the dimension, passing over a root whose cube
  // children stand beside it: it is their total (the summary of a group
  // switched from explorer mode is a row like the others in reporter mode,
  // and a ranking or sort may put it first), and the group it stands for is
  // the one below it.
  CTreeMember *FirstRootBelowTotals(DWORD dimension) const {
    std::set<DWORD> parents;
    CTreeMember *pFirst = nullptr;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->m_pNext) {
      if (DimensionIdOf(p) != dimension) continue;
      if (!pFirst) pFirst = p;
      if (!p->m_pCategory) continue;
      DWORD parent = BaseParentId(p->m_pCategory->GetCubeCategory());
      if (parent && parent != p->GetCubeId()) parents.insert(parent);
    }
    for (CTreeMember *p = pFirst; p; p = p->m_pNext)
      if (DimensionIdOf(p) == dimension && !parents.count(p->GetCubeId())) return p;
    return pFirst;
  }

  // The id of the category's first rollup parent (0 for none), as
  // BaseCategory finds it, but asked of the cube as ids: the parent's record
  // counts all its children, so asking it once per sibling would cost the
  // square of a long list.
  DWORD BaseParentId(CCategoryInterface &category) const {
    CZRServerAPI *pSession = m_pGroup->m_pDatagrid ? m_pGroup->m_pDatagrid->GetSession() : nullptr;
    if (!pSession) {
      CCategoryProxy parent;
      BaseCategory(category, parent);
      return parent.HasEntity() ? parent.GetId() : 0;
    }
    CDWordArray ids;
    WORD count = 0;
    if (!category.HasEntity() || pSession->GetParents(category.GetId(), ids, count, 1) != ZRS_OK) return 0;
    return count > 0 ? ids[0] : 0;
  }

  BOOL HoldsOnlyCalculations() const {
    if (!m_pGroup->m_pFirstRoot || !m_pGroup->m_pDatagrid) return 0;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->NextInPreOrder())
      if (!p->HoldsCalculation()) return 0;
    return 1;
  }

  // A group of calculations alone leaves no category to rebuild it from, and
  // dropping them would empty it: it is rebuilt over the dimension of their
  // operands (else the measures'), the dimension a load of the written
  // report finds for them, and its calculations stand where that load puts
  // them: beside their operands, else at the end. Their children go.
  int KeepCalculations() {
    CZRDatagrid &grid = *m_pGroup->m_pDatagrid;
    std::vector<CTreeMember *> calculations;
    DWORD dimension = 0;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->m_pNext) {
      calculations.push_back(p);
      if (!dimension) dimension = OperandDimensionId(grid, p);
    }
    if (!dimension) {
      CZRDimensionList *pLine = grid.GetDimensionLine();
      CZRDimensionObject *pMeasures = pLine ? pLine->GetObject(pLine->GetMeasurePosition()) : nullptr;
      dimension = pMeasures ? pMeasures->GetRootId() : 0;
    }
    CCategoryProxy base;
    if (dimension) base.SetEntity(grid.GetLoader()->GetCategory(dimension, TRUE));
    if (!base.HasEntity()) {
      m_pGroup->RemoveAllMembers();
      return 0;
    }
    m_pGroup->Invalidate(TRUE);
    for (CTreeMember *p : calculations) {
      while (p->m_pFirstChild) p->m_pFirstChild->RemoveSubtree();
      p->Unlink();
    }
    while (m_pGroup->GetLevelCount() > 1) m_pGroup->RemoveInnerLevel();
    int result = m_pGroup->Rebuild(base, 1, 1, 0, 0, 0);
    std::vector<CTreeMember *> unplaced;
    for (CTreeMember *p : calculations) {
      p->m_pGroup = m_pGroup;
      BOOL bSameParent = 0;
      if (!m_pGroup->PlaceCalculatedMember(p, bSameParent)) unplaced.push_back(p);
    }
    for (CTreeMember *p : unplaced) m_pGroup->AppendRoot(p);
    return result;
  }

  // The group's calculated members, without their children, taken out of
  // it in order (the innermost first, so that a calculation under another
  // is out before that one's children go).
  std::vector<CTreeMember *> TakeCalculations() {
    std::vector<CTreeMember *> calculations;
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p; p = p->NextInPreOrder())
      if (p->HoldsCalculation()) calculations.push_back(p);
    for (auto it = calculations.rbegin(); it != calculations.rend(); ++it) Detach(*it);
    m_pGroup->Invalidate(TRUE);
    return calculations;
  }

  // A member's cube id and whether it repeats its parent (a summary): the
  // pool's key for it.
  static std::pair<DWORD, bool> PlaceOf(CTreeMember *pMember) {
    DWORD id = pMember->GetCubeId();
    return {id, pMember->m_pParent && pMember->m_pParent->GetCubeId() == id};
  }

  // A reporter group may show cube levels that skip a step of the hierarchy
  // (lines, then their products): the rebuilt group keeps showing them when
  // its build collection names each inner level's cube level, through the
  // first member of the chosen dimension at that level; the levels keep
  // their extents. Whether the kept levels skip a step.
  BOOL NoteSkippedLevels(CTreeMember *pChosen, DWORD chosen, int keep) {
    m_pGroup->m_buildCollection.SetCollection(nullptr);
    m_pGroup->m_savedExtents.clear();
    int levels = m_pGroup->GetLevelCount();
    if (!pChosen || !pChosen->m_pCategory || keep < 2 || keep > levels) return 0;
    CCategoryCollectionProxy collection;
    std::vector<int32_t> extents{m_pGroup->GetLevel(levels - 1)->m_nExtent};
    LONG depth = pChosen->m_pCategory->GetCubeCategory().GetDepth();
    BOOL bSkips = 0;
    for (int k = 1; k < keep; ++k) {
      CNestingLevel *pLevel = m_pGroup->GetLevel(levels - 1 - k);
      CTreeMember *pFirst = nullptr;
      for (CTreeMember *p : MembersAt(pLevel))
        if (!p->IsSummary() && DimensionIdOf(p) == chosen) {
          pFirst = p;
          break;
        }
      if (!pFirst) return 0;
      CCategoryProxy &category = pFirst->m_pCategory->GetCubeCategory();
      LONG inner = category.GetDepth();
      bSkips = bSkips || inner != depth + 1;
      depth = inner;
      collection.Add(category, TRUE);
      extents.push_back(pLevel->m_nExtent);
    }
    if (!bSkips) return 0;
    m_pGroup->m_buildCollection.Assign(collection);
    m_pGroup->m_savedExtents = extents;
    return 1;
  }

  // An explorer group of the measures shows the measures chosen for it, and
  // saves them as its roots: rebuilding it from the cube would show every
  // measure, so a report switched to reporter and back would not keep its
  // choice. The group keeps its measure roots (and calculations), in order,
  // with their settings.
  int KeepMeasureRoots(CCategoryProxy &base) {
    m_pGroup->ClearHistory();
    m_pGroup->Invalidate(TRUE);
    for (CTreeMember *p = m_pGroup->m_pFirstRoot; p;) {
      CTreeMember *pNext = p->m_pNext;
      while (p->m_pFirstChild) p->m_pFirstChild->RemoveSubtree();
      CCategoryProxy *pCube = p->m_pCategory ? &p->m_pCategory->GetCubeCategory() : nullptr;
      if (!pCube || (pCube->HasEntity() && !pCube->IsMeasure())) p->RemoveSubtree();
      p = pNext;
    }
    while (m_pGroup->GetLevelCount() > 1) m_pGroup->RemoveInnerLevel();
    m_pGroup->m_groupCategory.Assign(base);
    m_pGroup->m_bRollup = 1;
    CTreeMember *pLast = m_pGroup->LastRoot();
    if (pLast && pLast->m_pCategory) {
      CCategoryProxy category(pLast->m_pCategory->GetCubeCategory());
      m_pGroup->SetDistanceFor(pLast, category);
      m_pGroup->SetLevelFromCategory(pLast, category);
    }
    if (m_pGroup->m_pNest) m_pGroup->NotifyContext();
    return 0;
  }

  void Count(DWORD id, BOOL bAdd) {
    for (size_t k = 0; k < m_candidates.size(); ++k)
      if (m_candidates[k] == id) {
        ++m_counts[k];
        return;
      }
    if (bAdd) {
      m_candidates.push_back(id);
      m_counts.push_back(1);
    }
  }

  int CreateGroupFor(CCategoryInterface &category, int nLevels) {
    CCategoryProxy base;
    BaseCategory(category, base);
    nLevels = std::max(1, std::min(nLevels, ChildLevelCount(base)));
    CAxisNest *pNest = m_pGroup->m_pNest;
    CNestingGroup *pNew = pNest ? pNest->NewGroup() : nullptr;
    if (!pNew) return 1;
    pNew->m_bExplorer = 1;
    pNew->m_pNest = pNest;
    for (int i = 1; i < nLevels; ++i) pNew->AddInnerLevel();
    int result = pNew->Rebuild(base, 1, 1, 0, 0, 0);
    if (pNest->InsertGroup(m_pGroup, pNew, TRUE)) {
      pNew->m_pNest = nullptr;
      delete pNew;
      return 1;
    }
    return result;
  }

  CNestingGroup *m_pGroup;
  std::vector<std::vector<DWORD>> m_levelIds;
  std::vector<DWORD> m_candidates;
  std::vector<int> m_counts;
};

}  // namespace

int CNestingGroup::SwitchToExplorer() {
  if (m_bExplorer) return 18;
  m_bExplorer = 1;
  CCurrentHeapScope scope(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
  Unfocus(0, 0, 1);
  CExplorerConverter converter(this);
  return converter.Run();
}

namespace {

std::vector<CNestingGroup *> OutermostFirst(CAxisNest &nest) {
  std::vector<CNestingGroup *> groups;
  for (CNestingGroup *p = nest.m_pInnermost; p; p = p->m_pNextGroup) groups.insert(groups.begin(), p);
  return groups;
}

// The calculated members of the nest's groups, taken out of them in the
// order a written report lists them: the groups from the outermost inward,
// in each a member's descendants before it.
std::vector<CTreeMember *> TakeCalculationsOf(CAxisNest &nest) {
  std::vector<CTreeMember *> calculations;
  for (CNestingGroup *pGroup : OutermostFirst(nest)) {
    auto deepest = [](CTreeMember *p) {
      while (p->m_pFirstChild) p = p->m_pFirstChild;
      return p;
    };
    for (CTreeMember *p = pGroup->m_pFirstRoot ? deepest(pGroup->m_pFirstRoot) : nullptr; p;
         p = p->m_pNext ? deepest(p->m_pNext) : p->m_pParent)
      if (p->HoldsCalculation()) calculations.push_back(p);
    pGroup->Invalidate(TRUE);
  }
  for (CTreeMember *p : calculations) Detach(p);
  return calculations;
}

// The calculations stand where a load of the written report puts them, so
// that the report shows after the switch what it shows loaded again: each
// beside its operands in the first group from the outermost inward that
// shows them, else at the end of the group that suits it best (the one
// showing its operands' dimension, else the measures, else the outermost).
void PlaceAsALoadDoes(CAxisNest &nest, const std::vector<CTreeMember *> &calculations) {
  const std::vector<CNestingGroup *> groups = OutermostFirst(nest);
  std::vector<CTreeMember *> unplaced = calculations;
  for (CNestingGroup *pGroup : groups) {
    std::vector<CTreeMember *> left;
    for (CTreeMember *p : unplaced) {
      p->m_pGroup = pGroup;
      BOOL bSameParent = 0;
      if (!pGroup->PlaceCalculatedMember(p, bSameParent)) left.push_back(p);
    }
    unplaced.swap(left);
  }
  for (CTreeMember *p : unplaced) {
    CNestingGroup *pBest = nullptr;
    int best = 3;
    for (CNestingGroup *pGroup : groups) {
      p->m_pGroup = pGroup;
      int suitability = CalculationSuitability(*pGroup, p);
      if (suitability < best) best = suitability, pBest = pGroup;
    }
    if (pBest)
      pBest->AppendRoot(p);
    else
      DisposeDetached(p, nullptr);
  }
}

// Whether any member of the group holds one of the ids as its cube id.
BOOL HoldsAnyOf(CNestingGroup &group, const CDWordArray &ids) {
  for (CTreeMember *p = group.m_pFirstRoot; p; p = p->NextInPreOrder())
    for (int i = 0; i < ids.GetSize(); ++i)
      if (p->GetCubeId() && p->GetCubeId() == ids[i]) return 1;
  return 0;
}

// A group of the measures keeps its roots as the report showed them, and its
// written form lists them, ranks included, in that order: a rank among
// them of a measure (shown or not) that no other group shows stays where
// it stood rather than next to its operand or at the end, so a switch
// there and back shows the rows the report did. The roots of such a group,
// and which of them stay.
struct KeptRoots {
  CNestingGroup *pGroup;
  std::vector<CTreeMember *> roots;
  std::set<CTreeMember *> calculations;
};

std::vector<KeptRoots> NoteKeptCalculations(CAxisNest &nest) {
  std::vector<KeptRoots> kept;
  const std::vector<CNestingGroup *> groups = OutermostFirst(nest);
  for (size_t k = 0; k < groups.size(); ++k) {
    CNestingGroup &group = *groups[k];
    if (!group.m_bExplorer || group.IsFocused() || !IsInMeasureDimension(group.m_groupCategory)) continue;
    KeptRoots entry{&group, {}, {}};
    for (CTreeMember *p = group.m_pFirstRoot; p; p = p->m_pNext) {
      entry.roots.push_back(p);
      CDWordArray ids;
      CZRByteStream *pKey = p->GetOwnKey();
      if (!p->HoldsCalculation() || !p->GetRankInfo() || !pKey || CollectCategoryIds(pKey, ids) || ids.GetSize() == 0) continue;
      BOOL bStays = group.m_pDatagrid && OperandDimensionId(*group.m_pDatagrid, p) == DimensionRootId(group.m_groupCategory);
      for (size_t j = 0; bStays && j < groups.size(); ++j) bStays = j == k || !HoldsAnyOf(*groups[j], ids);
      if (bStays) entry.calculations.insert(p);
    }
    if (!entry.calculations.empty()) kept.push_back(std::move(entry));
  }
  return kept;
}

// The noted calculations go back among their group's roots, each after the
// root that preceded it, when the group is still in the nest; the others
// are left to be placed.
std::vector<CTreeMember *> PutBackKept(CAxisNest &nest, const std::vector<KeptRoots> &kept,
                                       const std::vector<CTreeMember *> &calculations) {
  std::set<CTreeMember *> putBack;
  const std::vector<CNestingGroup *> groups = OutermostFirst(nest);
  for (const KeptRoots &entry : kept) {
    if (std::find(groups.begin(), groups.end(), entry.pGroup) == groups.end()) continue;
    CNestingGroup &group = *entry.pGroup;
    if (std::find(entry.roots.begin(), entry.roots.end(), group.m_pFirstRoot) == entry.roots.end()) continue;
    std::set<CTreeMember *> present;
    for (CTreeMember *p = group.m_pFirstRoot; p; p = p->m_pNext) present.insert(p);
    group.Invalidate(TRUE);
    CTreeMember *pLast = nullptr;
    for (CTreeMember *p : entry.roots) {
      if (entry.calculations.count(p)) {
        p->m_pGroup = &group;
        p->m_pParent = nullptr;
        if (pLast)
          pLast->InsertAfter(p);
        else
          group.PrependRoot(p);
        putBack.insert(p);
        pLast = p;
      } else if (present.count(p)) {
        pLast = p;
      }
    }
  }
  std::vector<CTreeMember *> rest;
  for (CTreeMember *p : calculations)
    if (!putBack.count(p)) rest.push_back(p);
  return rest;
}

}  // namespace

int CAxisNest::SwitchToExplorer() {
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup)
    if (int result = p->SwitchToExplorer()) return result;
  // Held while the calculations are out: a nest whose groups all go stays.
  int32_t bHeld = m_bHeld;
  m_bHeld = 1;
  const std::vector<KeptRoots> kept = NoteKeptCalculations(*this);
  std::vector<CTreeMember *> calculations = TakeCalculationsOf(*this);
  DropRepeatedDimensions();
  PlaceAsALoadDoes(*this, PutBackKept(*this, kept, calculations));
  m_bHeld = bHeld;
  return 0;
}

int CAxisNest::DropRepeatedDimensions() {
  CZRDatagrid *pGrid = GetCategoryContext();
  CMainDoc *pDocument = pGrid ? pGrid->GetDocument() : nullptr;
  if (!pDocument || !pDocument->m_bExplorer) return 0;
  std::vector<CNestingGroup *> outward;
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup) outward.push_back(p);
  if (outward.empty()) return 0;
  std::vector<CNestingGroup *> marked;
  for (size_t k = outward.size(); k-- > 0;) {
    CNestingGroup *pGroup = outward[k];
    DWORD id = DimensionIdOf(pGroup->m_pFirstRoot);
    BOOL bMark = !pGroup->m_pFirstRoot;
    for (size_t j = k + 1; !bMark && j < outward.size(); ++j) bMark = DimensionIdOf(outward[j]->m_pFirstRoot) == id;
    if (bMark) marked.push_back(pGroup);
  }
  BOOL bAll = marked.size() == outward.size();
  int32_t bHeld = m_bHeld;
  if (bAll) m_bHeld = 1;
  // The groups taken out are ours to destroy: nothing else holds them.
  for (CNestingGroup *pGroup : marked) {
    RemoveGroup(pGroup);
    delete pGroup;
  }
  if (bAll) {
    CZRDimensionList *pLine = pGrid->GetDimensionLine();
    CZRDimensionObject *pFirst = pLine && pLine->GetObjectCount() > 0 ? pLine->GetObject(0) : nullptr;
    CNestingGroup *pNew = pFirst ? NewGroup() : nullptr;
    if (pNew) {
      pNew->m_bExplorer = 1;
      pNew->m_pNest = this;
      CCategoryProxy root;
      root.SetEntity(pGrid->GetLoader()->GetCategory(pFirst->GetRootId(), TRUE));
      pNew->Rebuild(root, 1, 1, 0, 0, 0);
      InsertGroup(nullptr, pNew, TRUE);
    }
    m_bHeld = bHeld;
  }
  return 0;
}
