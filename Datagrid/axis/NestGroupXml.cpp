// The NestGroup element and the Category elements of its members: nested
// inside the group in reporter mode; in explorer mode the group names its
// group category and only members with changed settings travel, as entries
// of the layout element's CategoryPool.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "AxisNest.h"
#include "CatExp.h"
#include "ElementNumbers.h"
#include "CategoryExpression.h"
#include "CustomSets.h"
#include "DGNamePool.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "RankInfo.h"
#include "ReportAxis.h"
#include "ReportElements.h"
#include "StandardReporting.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRCategoryPool.h"
#include "ZRDatagrid.h"

// Axes 0, 1 and 2 have names, and any other number, such as the -1 of a group without an axis,
// gives an empty string. ReadPoolEntries compares these names with the Axis attribute, so a
// changed name would no longer match layouts already saved.
const char *AxisIdentifier(int nAxis) {
  static const char *const kNames[] = {"row", "col", "layer"};
  return nAxis >= 0 && nAxis < 3 ? kNames[nAxis] : "";
}

// ---- tree members ----------------------------------------------------------------

static CZRDatagrid *DatagridOf(CTreeMember *pMember) { return pMember->m_pGroup ? pMember->m_pGroup->m_pDatagrid : nullptr; }

// Children are written inside their parent's element in sibling order, so the nesting of the
// elements mirrors the tree and ReadXml can rebuild it by the same recursion.
void CTreeMember::WriteXml(CXMLElement *pParent) {
  CZRDatagrid *pGrid = DatagridOf(this);
  if (!pParent || !pGrid || !m_pCategory) return;
  // An active custom set is saved once, through its first member, as the
  // place its query fills again on loading.
  CStandardReporting *pSets = pGrid->GetDocument() ? pGrid->GetDocument()->GetStandardReporting() : nullptr;
  if (CSet *pSet = pSets ? pSets->FindSetOf(this) : nullptr; pSet && pSet->IsActive()) {
    // The other members of the set write nothing, nor do their children, or the set would be given
    // several places on loading.
    if (pSet->m_pFirstMember != this) return;
    if (CXMLElement *pElement = pParent->AddChild("Category"))
      pElement->SetAttribute("QueryKey", int(pSet->GetQueryKey()));
    return;
  }
  CXMLElement *pElement = pParent->AddChild("Category");
  if (!pElement) return;
  m_pCategory->WriteXml(pElement, *pGrid->GetNamePool());
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext) p->WriteXml(pElement);
}

// Such a member holds nothing that populating the group from its category would not bring back, so
// it needs no pool entry.
BOOL CTreeMember::HasDefaultEntry() {
  return IsSingleCategoryStream(GetOwnKey()) && m_pCategory && CNestingGroup::HasDefaultSettings(*m_pCategory);
}

// Goes through a run of siblings and everything below them, writing children ahead of their
// parent. The entries are flat, as the pool does not keep the tree's shape.
void CTreeMember::WritePoolEntries(CTreeMember *pFirst, CXMLElement *pPool) {
  for (CTreeMember *p = pFirst; p; p = p->m_pNext) {
    if (p->m_pFirstChild) WritePoolEntries(p->m_pFirstChild, pPool);
    p->WritePoolEntry(pPool, TRUE);
  }
}

void CTreeMember::WritePoolEntry(CXMLElement *pPool, BOOL bWithSummary) {
  CZRDatagrid *pGrid = DatagridOf(this);
  if (!pGrid || !m_pCategory || HasDefaultEntry()) return;
  CXMLElement *pEntry = pPool->AddChild("Category");
  if (!pEntry) return;
  m_pCategory->WriteXml(pEntry, *pGrid->GetNamePool());
  // A summary can carry the same cube id as the member it sums up, and on loading this attribute
  // is what tells their two entries apart.
  if (bWithSummary && m_bSummary) pEntry->SetAttribute("Summary", "true");
  CAxisNest *pNest = m_pGroup->m_pNest;
  pEntry->SetAttribute("Axis", AxisIdentifier(pNest && pNest->m_pAxis ? pNest->m_pAxis->GetAxisNumber() : -1));
}

// A fresh category for the member, on the model's heap; the old one goes.
static CZRCategory *ReplaceCategory(CTreeMember *pMember, CZRDatagrid &grid) {
  CCurrentHeapScope scope(grid.GetHeap());
  // The new category is made before the old one is deleted, so if the allocation throws, the
  // member still has a category.
  auto *pCategory = new CZRCategory;
  pMember->ReleaseKey();
  delete pMember->m_pCategory;
  pMember->m_pCategory = pCategory;
  return pCategory;
}

// Reads the member's own settings first, then makes a child for each nested Category element in
// document order. A QueryKey element gets an empty category and a noted location instead, and its
// child elements are not read.
void CTreeMember::ReadXml(CXMLElement *pElement) {
  CZRDatagrid *pGrid = DatagridOf(this);
  if (!pElement || !pGrid) return;
  if (pElement->FindAttribute("QueryKey")) {
    // Standard reporting or a custom set gives the member its category
    // once the report is loaded.
    ReplaceCategory(this, *pGrid);
    int32_t key = 0;
    // A set number counts from 1 once read, so the largest has no successor.
    ReadLongAttribute(pElement, "Category", "QueryKey", key, INT32_MIN, INT32_MAX - 1);
    // Key 0 becomes 1 and key 4 becomes 5, while a negative key is kept as it is. The upper bound
    // given to the read leaves room for this step.
    if (key >= 0) ++key;
    // The location keeps a plain pointer to this member, so the member has to live until the
    // location has been used.
    pGrid->GetSubsetLocations().Add(CZRDatagrid::SubsetLocation{key, 1, 16, this, 0});
    return;
  }
  CZRCategory *pCategory = ReplaceCategory(this, *pGrid);
  try {
    pCategory->ReadXml(pElement, *pGrid);
  } catch (const CUnknownCategoryIdException &) {
    // The member is queued and not deleted here, because the callers go on using it: NewRootFrom
    // returns it, and the loop below appends the next sibling after it. Its children are not read.
    m_pGroup->m_removals.push_back(this);
    return;
  } catch (const CString &) {
    m_pGroup->m_removals.push_back(this);
    return;
  }
  // Remembering the last child spares a walk along the siblings for each one appended.
  CTreeMember *pLast = LastChild();
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "Category") != 0) continue;
    CTreeMember *pChild;
    {
      CCurrentHeapScope scope(pGrid->GetHeap());
      pChild = NewTreeMember(new CZRCategory, 0);
    }
    if (!pChild) throw std::bad_alloc();
    // The child is linked before it reads, as its ReadXml finds the datagrid through its group and
    // returns at once without one.
    AppendChildAfter(pChild, pLast);
    pLast = pChild;
    pChild->ReadXml(p);
  }
  if (CZRBlankProperties *pBlanks = pCategory->GetPropGroups().GetBlanks()) pBlanks->SetOwner(this);
}

// ---- the group ---------------------------------------------------------------------------

int CNestingGroup::GetAxisNumber() const {
  return m_pNest && m_pNest->m_pAxis ? m_pNest->m_pAxis->GetAxisNumber() : -1;
}

// The search starts at the element itself and goes up through its parents. Null means the element
// stands in no layout, and then there is no category pool to read or write.
static CXMLElement *FindLayout(CXMLElement *pElement) {
  for (CXMLElement *p = pElement; p; p = p->GetParent())
    if (std::strcmp(p->GetName(), kReportLayoutElement) == 0) return p;
  return nullptr;
}

BOOL IsInMeasureDimension(CCategoryInterface &category) {
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  return dimension.HasEntity() && dimension.IsMeasureDimension();
}

// The root's id serves to tell whether two categories share a dimension. Zero means the dimension
// is unknown, so callers have to test for it before comparing.
DWORD DimensionRootId(CCategoryInterface &category) {
  if (!category.HasEntity()) return 0;
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  CCategoryProxy root;
  if (dimension.HasEntity()) dimension.GetRootCategory(root);
  return root.HasEntity() ? root.GetId() : 0;
}

// The first id in the member's key speaks for the whole calculation. A missing key, one whose ids
// cannot be collected and one without ids all give 0.
DWORD OperandDimensionId(CZRDatagrid &grid, CTreeMember *pMember) {
  CDWordArray ids;
  CZRByteStream *pKey = pMember ? pMember->GetOwnKey() : nullptr;
  if (!pKey || CollectCategoryIds(pKey, ids) || ids.GetSize() == 0) return 0;
  CCategoryProxy operand;
  operand.SetEntity(grid.GetLoader()->GetCategory(ids[0], TRUE));
  return DimensionRootId(operand);
}

// Whether a load of the root calculation's pool entry puts it back where it
// stands among the roots: after the last root holding one of its operands
// (all of them held), past only calculations of no more operands.
static bool StandsWhereALoadPutsIt(CTreeMember *pMember) {
  CDWordArray ids;
  CZRByteStream *pKey = pMember->GetOwnKey();
  CRankInfo *pRank = pMember->GetRankInfo();
  // Children, keys without operands and ranks with a summary setting are refused outright, so the
  // caller lists them explicitly.
  if (pMember->m_pParent || !pKey || CollectCategoryIds(pKey, ids) || ids.GetSize() == 0 || (pRank && pRank->summary))
    return false;
  // As a set, an operand named twice in the key has to be found just once.
  std::set<DWORD> remaining(ids.GetData(), ids.GetData() + ids.GetSize());
  CTreeMember *pAnchor = nullptr;
  // Walking backward makes the first hit the operand nearest the member. The erase stands before
  // the test of pAnchor so that further operands are still ticked off once the anchor is known.
  // With operands 10 and 20 and roots 10, 20, C, the anchor is 20 and nothing remains; with 10, C,
  // 20 the id 20 remains and the answer is false.
  for (CTreeMember *p = pMember->m_pPrev; p; p = p->m_pPrev)
    if (p->GetCubeId() && remaining.erase(p->GetCubeId()) && !pAnchor) pAnchor = p;
  if (!pAnchor || !remaining.empty()) return false;
  // No root after the calculation holds an operand: the anchor is the last.
  for (CTreeMember *p = pMember->m_pNext; p; p = p->m_pNext)
    for (int i = 0; i < ids.GetSize(); ++i)
      if (p->GetCubeId() && p->GetCubeId() == ids[i]) return false;
  // Between anchor and member just calculations may stand, and none with more operands: for a
  // member with two, one of two may stand there and one of three may not.
  for (CTreeMember *p = pAnchor->m_pNext; p != pMember; p = p->m_pNext) {
    CDWordArray nextIds;
    if (!p || p->GetCubeId()) return false;
    CollectCategoryIds(p->GetOwnKey(), nextIds);
    if (nextIds.GetSize() > ids.GetSize()) return false;
  }
  return true;
}

// Reporter mode nests the roots in the element. Explorer mode writes a RefId and then either a
// whole inner NestGroup, when the group is focused, or the listed roots followed by the pool
// entries. ReadXml tells these shapes apart by the missing RefId and the inner NestGroup.
void CNestingGroup::WriteXml(CXMLElement *pParent) {
  CXMLElement *pGroup = pParent ? pParent->AddChild("NestGroup") : nullptr;
  if (!pGroup || !m_pDatagrid) return;
  // The highest index is written first because ReadLevels inserts each level it reads at the
  // front.
  for (int i = m_nLevels - 1; i >= 0; --i)
    if (CNestingLevel *pLevel = GetLevel(i)) pLevel->WriteXml(pGroup, m_bExplorer);
  if (!m_bExplorer) {
    for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
      if (p->GetOwnKey()) p->WriteXml(pGroup);
    return;
  }
  CDGNamePool &names = *m_pDatagrid->GetNamePool();
  CXMLElement *pLayout = FindLayout(pParent);
  // The groups of a layout share one pool, so an existing one is looked for before another is
  // added.
  CXMLElement *pPool = pLayout ? pLayout->FindChild("CategoryPool") : nullptr;
  if (!pPool && pLayout) pPool = pLayout->AddChild("CategoryPool");
  BOOL bMeasureGroup = IsInMeasureDimension(m_groupCategory);

  CString refId;
  // The RefId of a focused group names its first root unless that root has a cube id and the group
  // is not one of measures; then the group category is named. Whatever is named is also added to
  // the name pool, through which ReadXml looks the reference up.
  if (IsFocused() && !bMeasureGroup && m_pFirstRoot && m_pFirstRoot->GetCubeId()) {
    names.AddCategory(m_groupCategory);
    refId.Format("%u", m_groupCategory.GetId());
  } else if (IsFocused()) {
    DWORD id = m_pFirstRoot ? m_pFirstRoot->GetCubeId() : 0;
    if (id) {
      names.AddCategoryId(id);
      refId.Format("%u", id);
    } else {
      CZRRawBuffer *pKey =
          m_pFirstRoot && m_pFirstRoot->m_pCategory ? m_pFirstRoot->m_pCategory->GetExpression().GetStream() : nullptr;
      if (pKey) names.AddExpression(*pKey);
      // The leading T marks the serial id of an expression, and ReadXml and ReadPoolEntries go by
      // that letter to tell it from a category id.
      refId.Format("T%u", pKey ? pKey->GetSerialId() : 0);
    }
  } else {
    names.AddCategory(m_groupCategory);
    refId.Format("%u", m_groupCategory.GetId());
  }
  pGroup->SetAttribute("RefId", static_cast<const char *>(refId));
  // The attribute is left out for a group with rollup, and ReadXml takes its absence as 1.
  if (!m_bRollup) pGroup->SetAttribute("Rollup", "false");

  // The focus is lifted so that the nested call sees the whole tree and takes the other branch,
  // which also ends the recursion. The focused member is saved beforehand and the focus restored
  // afterwards, so writing leaves the group as it was.
  if (IsFocused()) {
    CTreeMember *pFocused = m_pFocused;
    CTreeMember *pRoot = nullptr;
    SuspendFocus(pRoot);
    WriteXml(pGroup);
    Refocus(pFocused, pRoot);
    // The inner write may have removed an empty pool.
    pPool = pLayout ? pLayout->FindChild("CategoryPool") : nullptr;
  } else {
    // The measures' group lists its measure roots, and a rank among them
    // where its pool entry would not bring it back: a load puts that next
    // to its operand.
    CStandardReporting *pSets = m_pDatagrid->GetDocument() ? m_pDatagrid->GetDocument()->GetStandardReporting() : nullptr;
    // One listed puts the others, read after it, beside it: all are listed.
    auto isRank = [pSets](CTreeMember *p) {
      return p->m_pCategory && p->HoldsCalculation() && p->GetRankInfo() && !(pSets && pSets->FindSetOf(p));
    };
    bool bListRanks = false;
    // One rank out of its loading place is enough to settle the question, so the loop stops there.
    for (CTreeMember *p = bMeasureGroup ? m_pFirstRoot : nullptr; p && !bListRanks; p = p->m_pNext)
      bListRanks = isRank(p) && !StandsWhereALoadPutsIt(p);
    // Outside a group of measures nothing is nested, and all its roots are left to the pool.
    auto isNested = [bMeasureGroup, bListRanks, &isRank](CTreeMember *p) {
      if (!bMeasureGroup || !p->m_pCategory) return false;
      return p->m_pCategory->GetCubeCategory().IsMeasure() || (bListRanks && isRank(p));
    };
    for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
      if (isNested(p)) p->WriteXml(pGroup);
    if (pPool)
      for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext) {
        // A listed calculation was written in full above, and a pool entry as well would bring it
        // back a second time.
        if (isNested(p) && p->HoldsCalculation()) continue;
        if (p->m_pFirstChild) CTreeMember::WritePoolEntries(p->m_pFirstChild, pPool);
        // A root's entry carries no Summary mark, unlike the entries of the members below it.
        p->WritePoolEntry(pPool, FALSE);
        // An entry written for its key alone still names its cube category.
        if (!p->HasDefaultEntry() && p->m_pCategory && HasDefaultSettings(*p->m_pCategory) &&
            p->m_pCategory->GetCubeCategory().IsValid())
          names.AddCategory(p->m_pCategory->GetCubeCategory());
      }
  }
  // A pool is dropped when nobody has put an entry or attribute into it. The nested call of a
  // focused group can get here too, which is why the outer call looks the pool up again.
  if (pPool && !pPool->HasChildren() && pPool->GetAttributeCount() == 0 && pLayout) {
    pLayout->RemoveChild(pPool);
  }
}

// The member and its children read the element; a member that cannot be
// allocated ends the read.
CTreeMember *CNestingGroup::NewRootFrom(CXMLElement *pElement) {
  CTreeMember *pMember;
  {
    CCurrentHeapScope scope(m_pDatagrid->GetHeap());
    pMember = NewTreeMember(new CZRCategory, 0);
  }
  if (!pMember) throw std::bad_alloc();
  // Appending keeps the roots in document order, and it precedes the read because ReadXml needs
  // the member's group.
  AppendRoot(pMember);
  pMember->ReadXml(pElement);
  return pMember;
}

// The axis of a ranked member's settings.
static void TellRankAxis(CTreeMember *pMember, int nAxis) {
  // A group without an axis reports -1, which is stored as axis 0.
  if (CRankInfo *pRank = pMember->m_pCategory ? pMember->m_pCategory->GetRankInfo() : nullptr)
    pRank->axis = nAxis < 0 ? 0 : nAxis;
}

// ReadXml calls this twice. The first pass collects the settings of plain categories in m_pPool
// before the members are created; the second places the calculated members among the roots that
// exist by then.
void CNestingGroup::ReadPoolEntries(CXMLElement *pLayout, BOOL bCalculated) {
  CXMLElement *pPool = pLayout ? pLayout->FindChild("CategoryPool") : nullptr;
  const char *pszAxis = AxisIdentifier(GetAxisNumber());
  for (CXMLElement *p = pPool ? pPool->GetFirstChild() : nullptr; p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "Category") != 0) continue;
    const char *pszRef = p->GetAttribute("RefId", nullptr);
    // The letter T must agree with the pass. The comparison works for 0 and 1 alone, so callers
    // must not pass another nonzero value as true.
    if (!pszRef || (pszRef[0] == 'T') != bCalculated) continue;
    const char *pszEntryAxis = p->GetAttribute("Axis", nullptr);
    // An entry without an Axis attribute is open to the groups of all axes.
    if (pszEntryAxis && std::strcmp(pszEntryAxis, pszAxis) != 0) continue;
    // An entry of the axis stands for one member: it stays in the first
    // group from the outermost inward that places it, as the switch to
    // explorer mode placed it, and is not shown again in an inner one.
    if (bCalculated && pszEntryAxis && IsPlacedFurtherOut(p)) continue;
    CZRCategory *pCategory;
    {
      CCurrentHeapScope scope(m_pDatagrid->GetHeap());
      pCategory = new CZRCategory;
    }
    try {
      pCategory->ReadXml(p, *m_pDatagrid);
    } catch (const CUnknownCategoryIdException &) {
      // Nothing else holds the category yet, so it is deleted here, and one unreadable entry does
      // not stop the rest.
      delete pCategory;
      continue;
    } catch (const CString &) {
      delete pCategory;
      continue;
    }
    if (!bCalculated) {
      BYTE summary = CBool::FromText(p->GetAttribute("Summary", nullptr)).GetValue();
      if (!m_pPool || !pCategory->GetCubeCategory().GetId()) {
        delete pCategory;
        continue;
      }
      // The key joins the cube id with the summary flag, so the settings of category 40 and those
      // of its summary do not overwrite each other.
      m_pPool->SetAt(CCategoryKey::Make(pCategory->GetCubeCategory().GetId(), summary), pCategory);
      continue;
    }
    if (pCategory->m_nFormatId == -1) AssignDefaultFormat(pCategory, nullptr, 0);
    CTreeMember *pMember = NewTreeMember(pCategory, 0);
    if (!pMember) throw std::bad_alloc();
    pMember->m_pGroup = this;
    BOOL bSameParent = 0;
    if (PlaceCalculatedMember(pMember, bSameParent)) {
      TellRankAxis(pMember, GetAxisNumber());
      // Noting the entry keeps the groups further in, which are read later, from placing it again.
      if (pszEntryAxis) m_placedEntries.insert(p);
    } else {
      // The member is put among the roots and queued for removal at once. KeepUnplacedCalculations
      // can then still find it and take it off the queue.
      PrependRoot(pMember);
      m_removals.push_back(pMember);
      // An entry every group reads is not kept without a place: only the
      // one that names an axis was written by a group of it.
      if (pszEntryAxis) m_unplacedEntries.push_back({p, pMember});
    }
  }
}

// The next group is the one further out, so the groups have to be read from the outermost inward;
// otherwise the sets looked into here would still be empty.
BOOL CNestingGroup::IsPlacedFurtherOut(const CXMLElement *pEntry) const {
  for (const CNestingGroup *p = m_pNextGroup; p; p = p->m_pNextGroup)
    if (p->m_placedEntries.count(pEntry)) return 1;
  return 0;
}

// Lower is better: 0 for a group of the operand's own dimension, 1 for a group of measures, 2 for
// any other. An unknown dimension is 0 and is tested first, or it would match a group whose
// dimension is unknown too.
int CalculationSuitability(CNestingGroup &group, CTreeMember *pMember) {
  DWORD dimension = group.m_pDatagrid ? OperandDimensionId(*group.m_pDatagrid, pMember) : 0;
  if (dimension && dimension == DimensionRootId(group.m_groupCategory)) return 0;
  return IsInMeasureDimension(group.m_groupCategory) ? 1 : 2;
}

// Meant to run once the groups of the nest have been read. Each entry that no group could place
// keeps one member, in the group that suits it best, and the members made for it in the other
// groups stay queued for removal.
void CNestingGroup::KeepUnplacedCalculations(CNestingGroup *pInnermost) {
  std::vector<CNestingGroup *> outermostFirst;
  for (CNestingGroup *p = pInnermost; p; p = p->m_pNextGroup) outermostFirst.insert(outermostFirst.begin(), p);
  std::vector<const CXMLElement *> placed;
  for (CNestingGroup *pGroup : outermostFirst)
    placed.insert(placed.end(), pGroup->m_placedEntries.begin(), pGroup->m_placedEntries.end());
  std::sort(placed.begin(), placed.end());
  std::vector<const CXMLElement *> kept;
  for (CNestingGroup *pGroup : outermostFirst) {
    for (auto &[pEntry, pUnused] : pGroup->m_unplacedEntries) {
      // An entry stands in the list of each group that failed to place it, so one already placed
      // somewhere or already dealt with is passed over.
      if (std::binary_search(placed.begin(), placed.end(), pEntry) ||
          std::find(kept.begin(), kept.end(), pEntry) != kept.end())
        continue;
      kept.push_back(pEntry);
      CNestingGroup *pBest = nullptr;
      CTreeMember *pMember = nullptr;
      // Three is above the worst suitability, so the first candidate is taken, and there is at
      // least one because the entry comes from these lists. With 2, 1, 1 from the outermost inward
      // the second group wins, as an equal value does not replace an earlier one.
      int best = 3;
      for (CNestingGroup *pOther : outermostFirst)
        for (auto &[pOtherEntry, pOtherMember] : pOther->m_unplacedEntries)
          if (pOtherEntry == pEntry) {
            int suitability = CalculationSuitability(*pOther, pOtherMember);
            if (suitability < best) best = suitability, pBest = pOther, pMember = pOtherMember;
          }
      auto &removals = pBest->m_removals;
      // Left in the queue, the kept member would still be removed.
      removals.erase(std::remove(removals.begin(), removals.end(), pMember), removals.end());
      // A focused group takes it into its whole tree and stays focused.
      CTreeMember *pFocused = pBest->m_pFocused, *pFocusRoot = nullptr;
      const BOOL bFocused = pBest->IsFocused();
      if (bFocused) pBest->SuspendFocus(pFocusRoot);
      pMember->Unlink();
      // The member moves from the front, where ReadPoolEntries put it, to the end of the roots.
      pBest->AppendRoot(pMember);
      if (bFocused) pBest->Refocus(pFocused, pFocusRoot);
      // ReadPoolEntries sets the axis just for members it could place, so it is made up for here.
      TellRankAxis(pMember, pBest->GetAxisNumber());
    }
  }
  // The sets and lists hold pointers into the document and to members that may be removed, so they
  // are emptied once they have served.
  for (CNestingGroup *pGroup : outermostFirst) {
    pGroup->m_placedEntries.clear();
    pGroup->m_unplacedEntries.clear();
  }
}

void CNestingGroup::ReadLevels(CXMLElement *pElement) {
  Invalidate(TRUE);
  for (int i = 0; i < m_levels.GetSize(); ++i) delete m_levels[i];
  m_levels.RemoveAll();
  int count = 0;
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "NestLevel") != 0) continue;
    auto *pLevel = new CNestingLevel(this);
    // Inserting at the front undoes the order of writing: levels 2, 1, 0 come back as indexes 0,
    // 1, 2.
    m_levels.InsertAt(0, pLevel);
    pLevel->ReadXml(p);
    ++count;
  }
  // A group has at least one level, even when the element names none.
  if (count == 0) m_levels.Add(new CNestingLevel(this));
  m_nLevels = count ? count : 1;
}

// An inner NestGroup means a focused group, a missing RefId means reporter mode, and otherwise the
// group is rebuilt in explorer mode from its group category, the nested roots and the pool.
void CNestingGroup::ReadXml(CXMLElement *pElement) {
  if (!pElement || !m_pDatagrid) return;
  CCurrentHeapScope scope(m_pDatagrid->GetHeap());
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  CDGNamePool &names = *m_pDatagrid->GetNamePool();
  m_placedEntries.clear();
  m_unplacedEntries.clear();

  if (CXMLElement *pInner = pElement->FindChild("NestGroup")) {
    // The inner element restores levels and members of the whole tree, in which the focus can then
    // be looked up. If the member is not found, the group simply stays unfocused.
    ReadXml(pInner);
    const char *pszRef = pElement->GetAttribute("RefId", "");
    CTreeMember *pFocus = nullptr;
    if (pszRef[0] == 'T') {
      CZRCategoryExpression *pExpression = names.GetExpression(pszRef);
      CZRRawBuffer *pStream = pExpression ? pExpression->GetStream() : nullptr;
      if (pStream) pFocus = FindMemberByKeyId(pStream->GetSerialId());
    } else {
      DWORD id = 0;
      if (ParseDecimalId(pszRef, id) && names.MapRefId(id)) pFocus = FindMemberByCategoryId(id);
    }
    if (pFocus) Focus(pFocus, 0, nullptr, 1);
    return;
  }

  ReadLevels(pElement);
  CXMLElement *pLayout = FindLayout(pElement);
  const char *pszRef = pElement->GetAttribute("RefId", nullptr);
  if (!pszRef) {
    m_bExplorer = 0;
    if (pDocument) pDocument->m_bExplorer = 0;
    RemoveAllMembers();
    for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling())
      if (std::strcmp(p->GetName(), "Category") == 0) TellRankAxis(NewRootFrom(p), GetAxisNumber());
    return;
  }

  // These settings have to be in m_pPool before the members are created, and they are emptied out
  // again after that.
  ReadPoolEntries(pLayout, FALSE);
  const char *pszRollup = pElement->GetAttribute("Rollup", nullptr);
  m_bRollup = pszRollup ? CBool::FromText(pszRollup).GetValue() : 1;
  m_bExplorer = 1;
  if (pDocument) pDocument->m_bExplorer = 1;

  DWORD id = 0;
  // A reference that is no number, or that the name pool cannot map, becomes 0 and leaves the
  // category without an entity.
  if (!ParseDecimalId(pszRef, id) || !(names.MapRefId(id) || names.MapRefIdOrRoot(id))) id = 0;
  CCategoryProxy category;
  category.SetEntity(id ? m_pDatagrid->GetLoader()->GetCategory(id, TRUE) : nullptr);
  DWORD focusLeaf = 0;
  m_groupCategory.Assign(category);
  if (category.IsValid() && !category.HasChildren() && !category.HasNonRollupChildren() && category.HasParents()) {
    // A leaf under rollup parents: the group shows its parent, focused on it.
    CCategoryCollectionProxy parents;
    if (m_bRollup)
      category.GetParents(parents);
    else
      category.GetNonRollupParents(parents);
    CCategoryProxy parent;
    // The first parent is taken when there are several, and without one the leaf itself remains
    // the group category.
    if (parents.GetCount() > 0 && parents.GetAtInterface(0, parent)) {
      m_groupCategory.Assign(parent);
      focusLeaf = id;
    }
  }

  RemoveAllMembers();
  BOOL bNested = 0;
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling())
    if (std::strcmp(p->GetName(), "Category") == 0) {
      TellRankAxis(NewRootFrom(p), GetAxisNumber());
      bNested = 1;
    }
  // Nested roots are taken as the full list, so the group is populated from its category just when
  // there were none.
  if (!bNested) {
    // A group category the cube does not hold shows its dimension's root.
    CCategoryProxy from(m_groupCategory);
    if (!from.IsValid()) {
      CDimensionProxy dimension;
      if (from.HasEntity()) from.GetDimension(dimension);
      CCategoryProxy root;
      if (dimension.HasEntity() && dimension.IsValid()) dimension.GetRootCategory(root);
      from.Assign(root);
    }
    if (from.IsValid()) Populate(from, m_bRollup, 1, 0, 0, 0);
  }
  if (m_pPool) m_pPool->RemoveAll();
  // Calculated members come last, since their place depends on the operands already standing among
  // the roots.
  ReadPoolEntries(pLayout, TRUE);

  if (focusLeaf) {
    // The innermost level that holds the leaf wins.
    for (int level = 0; level < m_nLevels; ++level) {
      CTreeMember *pFound = nullptr;
      // The whole tree is searched once for each level from 0 up, so a leaf standing at levels 0
      // and 2 is focused at level 0.
      for (CTreeMember *p = m_pFirstRoot; p && !pFound; p = p->NextInPreOrder())
        if (p->GetCubeId() == focusLeaf && p->GetLevelIndex() == level) pFound = p;
      if (pFound) {
        Focus(pFound, 0, nullptr, 1);
        m_nLeafCount = -1;
        break;
      }
    }
  }
}
