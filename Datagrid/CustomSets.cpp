/*
 * Turns a category query's answer into a nesting group on a report axis and keeps the settings and
 * calculations that go with it. Apply runs the query when it has no result yet, fills a separate
 * group by the kind of query, gathers its members, places the group and then applies display
 * settings. Refresh inserts the calculations beside those members and marks their categories with
 * the query key plus 1, by which later walks find them. WriteXml first takes current settings back
 * from the members. ReadXml restores stored values alone, so SetQuery has to come before Apply.
 */
#include "CustomSets.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AxisNest.h"
#include "CalcDefinition.h"
#include "CalculationCensus.h"
#include "CatExp.h"
#include "DGNamePool.h"
#include "ElementNumbers.h"
#include "EntityStore.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "PrivateHeap.h"
#include "QualifyQuery.h"
#include "Query.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Selections.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

// Thrown as a CString, which ReadSkippingFailures catches: the item with the bad reference is
// dropped and the rest of the set still loads.
const char kUnresolvedCategory[] = "Failed to resolve category id.";

// An unsigned decimal attribute when present; a malformed one raises the
// load error of the element.
void ReadDWordAttribute(const CXMLElement *pElement, const char *pszElement, const char *pszName, DWORD &out) {
  // An absent attribute leaves the caller's default in place.
  const char *pszText = pElement->GetAttribute(pszName, nullptr);
  if (!pszText) return;
  int32_t value = 0;
  // A number the signed parse accepts is kept by its bit pattern, so -2 becomes 0xFFFFFFFE;
  // CatIdx, which is written as an int, comes back this way. Text it refuses gets a second try as
  // an unsigned number.
  if (ParseLong32(pszText, value)) {
    out = DWORD(value);
    return;
  }
  if (!ParseDecimalId(pszText, out)) throw CString("ZRX Load Error : ") + pszElement + " " + pszName;
}

int16_t ReadExtent(const CXMLElement *pElement, const char *pszElement, const char *pszName, int16_t current) {
  // Preloaded with the current extent, so a read that stores nothing hands the same value back.
  int32_t value = current;
  ReadLongAttribute(pElement, pszElement, pszName, value);
  return int16_t(value);
}

// Writes only what differs from the defaults, -1 for format and extents and 0 for hidden, so a
// missing attribute stands for the default on reading. The Set element and its format entries
// share these attribute names.
void WriteSettings(CXMLElement *pElement, LONG nFormat, int16_t nRow, int16_t nColumn, int32_t bHidden) {
  if (nFormat != -1) CFormatRef::WriteFormatAttribute(pElement, DWORD(nFormat));
  if (nRow != -1) pElement->SetAttribute("RowExtent", int(nRow));
  if (nColumn != -1) pElement->SetAttribute("ColExtent", int(nColumn));
  if (bHidden) pElement->SetAttribute("Hidden", "true");
}

// Format, extents and hidden code onto a category, with blank rows copied
// for the member.
void CopySettings(CTreeMember *pMember, LONG nFormat, int16_t nRow, int16_t nColumn, int32_t bHidden,
                  const CZRCategoryPropGroups &blanks) {
  CZRCategory *pCategory = pMember ? pMember->m_pCategory : nullptr;
  if (!pCategory) return;
  // Defaults are copied too: an extent of -1 or a hidden code of 0 replaces what the category had.
  pCategory->m_nFormatId = nFormat;
  // A real format id ends the plain state; -1 leaves the flag as it was.
  if (nFormat != -1) pCategory->m_bPlain = 0;
  pCategory->m_nRowExtent = nRow;
  pCategory->m_nColExtent = nColumn;
  pCategory->m_nHidden = bHidden;
  pCategory->GetPropGroups().AssignBlanks(blanks, pMember);
}

// A child element read into a new item; one whose reading raises a text is
// skipped.
template <class T> void ReadSkippingFailures(CXMLElement *pElement, CZRDatagrid &grid, std::vector<std::unique_ptr<T>> &out) {
  // The item joins the list only after its whole reading has succeeded, so a half-read one is not
  // kept. Exceptions of types other than CString pass on to the caller.
  auto pItem = std::make_unique<T>();
  try {
    pItem->ReadXml(pElement, grid);
  } catch (const CString &) {
    return;
  }
  out.push_back(std::move(pItem));
}

// Null counts as empty text, so two missing names compare equal.
BOOL SameText(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Null for a category without a dimension entity, which SameText then treats as empty text.
const char *DimensionName(CCategoryInterface &category) {
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  return dimension.HasEntity() ? dimension.GetText(0) : nullptr;
}

}  // namespace

// ---- format entries --------------------------------------------------------------------

void CSet::CSetFormatEntry::TakeFrom(CZRCategory &category) {
  m_nFormatId = category.m_nFormatId;
  m_nRowExtent = category.m_nRowExtent;
  m_nColExtent = category.m_nColExtent;
  m_bHidden = category.m_nHidden;
  // No member is given here: the copied blank rows belong to a stored entry, not to a member on an
  // axis.
  m_blanks.AssignBlanks(category.GetPropGroups(), nullptr);
  m_category.Assign(category.GetCubeCategory());
}

// The cube category is left out, since it tells which member the entry is for and is not a
// setting.
void CSet::CSetFormatEntry::ApplyTo(CTreeMember *pMember) const {
  CopySettings(pMember, m_nFormatId, m_nRowExtent, m_nColExtent, m_bHidden, m_blanks);
}

// Tests the same defaults that WriteSettings omits, and blank rows besides. The cube category
// alone does not count, so an entry naming a category with nothing set gives 0.
BOOL CSet::CSetFormatEntry::HasSettings() const {
  CZRBlankProperties *pBlanks = m_blanks.GetBlanks();
  return m_nFormatId != -1 || m_nRowExtent != -1 || m_nColExtent != -1 || m_bHidden ||
         (pBlanks && pBlanks->GetCount() > 0);
}

void CSet::CSetFormatEntry::WriteXml(CXMLElement *pParent, CDGNamePool &names) {
  CXMLElement *pElement = pParent ? pParent->AddChild("SetFormatEntries") : nullptr;
  if (!pElement) return;
  if (m_category.IsValid()) {
    // ReadXml checks the RefId against the grid's name pool, so the category has to be entered
    // there whenever its id is written.
    names.AddCategory(m_category);
    pElement->SetAttribute("RefId", unsigned(m_category.GetId()));
  }
  WriteSettings(pElement, m_nFormatId, m_nRowExtent, m_nColExtent, m_bHidden);
  m_blanks.WriteXml(pElement);
}

void CSet::CSetFormatEntry::ReadXml(CXMLElement *pElement, CZRDatagrid &grid) {
  // An entry without RefId is still good: its settings are read and it names no cube category, as
  // WriteXml leaves it when the category is not valid.
  if (const char *pszRef = pElement->GetAttribute("RefId", nullptr)) {
    DWORD id = 0;
    if (!ParseDecimalId(pszRef, id) || !grid.GetNamePool()->MapRefId(id)) throw CString(kUnresolvedCategory);
    // Without a loader the entry is kept with a null entity.
    CEntityLoader *pLoader = grid.GetLoader();
    m_category.SetEntity(pLoader ? pLoader->GetCategory(id, TRUE) : nullptr);
  }
  DWORD format = 0;
  // The test keeps -1 for a missing attribute; without it the 0 above would be converted and
  // stored as a format.
  if (pElement->FindAttribute("Format")) {
    ReadDWordAttribute(pElement, "SetFormatEntries", "Format", format);
    m_nFormatId = CFormatRef::ReadFormatAttribute(format);
  }
  m_nRowExtent = ReadExtent(pElement, "SetFormatEntries", "RowExtent", m_nRowExtent);
  m_nColExtent = ReadExtent(pElement, "SetFormatEntries", "ColExtent", m_nColExtent);
  m_bHidden = CBool::FromText(pElement->GetAttribute("Hidden", "false")).GetValue();
  m_blanks.ReadXml(pElement);
}

// ---- calculations --------------------------------------------------------------------------

void CSet::CSetCalculation::WriteXml(CXMLElement *pSet, CDGNamePool &names) {
  CXMLElement *pElement = pSet ? pSet->AddChild("SetCalculation") : nullptr;
  if (!pElement) return;
  // ReadXml takes the mere presence of Label as the sign of an own label, so a default one must
  // stay out.
  if (!m_bDefaultLabel) pElement->SetAttribute("Label", static_cast<const char *>(m_strLabel));
  // Each attribute is left out when the field holds its initial value, and reading relies on that
  // pairing. For CatIdx the initial value is -1, so an index of 0 is written, while a Dim of 0 is
  // not.
  if (CXMLElement *pOp = pElement->AddChild("CalcOp")) {
    if (m_dwDetails) pOp->SetAttribute("Details", unsigned(m_dwDetails));
    if (m_dwOptions) pOp->SetAttribute("Options", unsigned(m_dwOptions));
    if (m_dwOperations) pOp->SetAttribute("Operations", unsigned(m_dwOperations));
    if (m_bGroup) pOp->SetAttribute("Group", "true");
    if (m_bReverseOrder) pOp->SetAttribute("ReverseOrder", "true");
    if (m_dwType) pOp->SetAttribute("Type", unsigned(m_dwType));
    if (m_dValue != 0) pOp->SetAttribute("Value", m_dValue);
    if (m_nDim) pOp->SetAttribute("Dim", int(m_nDim));
    if (m_dwCatIdx != DWORD(-1)) pOp->SetAttribute("CatIdx", int(m_dwCatIdx));
  }
  m_format.WriteXml(pElement, names);
}

void CSet::CSetCalculation::ReadXml(CXMLElement *pElement, CZRDatagrid &grid) {
  if (const char *pszLabel = pElement->GetAttribute("Label", nullptr)) {
    m_strLabel = pszLabel;
    m_bDefaultLabel = 0;
  }
  if (CXMLElement *pOp = pElement->FindChild("CalcOp")) {
    ReadDWordAttribute(pOp, "CalcOp", "Details", m_dwDetails);
    ReadDWordAttribute(pOp, "CalcOp", "Options", m_dwOptions);
    ReadDWordAttribute(pOp, "CalcOp", "Operations", m_dwOperations);
    ReadDWordAttribute(pOp, "CalcOp", "Type", m_dwType);
    m_bGroup = CBool::FromText(pOp->GetAttribute("Group", nullptr)).GetValue();
    m_bReverseOrder = CBool::FromText(pOp->GetAttribute("ReverseOrder", nullptr)).GetValue();
    if (const char *pszValue = pOp->GetAttribute("Value", nullptr)) {
      char *pEnd = nullptr;
      m_dValue = std::strtod(pszValue, &pEnd);
      // The whole text must be a number: "1.5x" stops at the x, and empty text gives strtod
      // nothing to use. Either one raises the load error and drops the calculation.
      if (pEnd == pszValue || *pEnd) throw CString("ZRX Load Error : CalcOp Value");
    }
    ReadLongAttribute(pOp, "CalcOp", "Dim", m_nDim);
    ReadDWordAttribute(pOp, "CalcOp", "CatIdx", m_dwCatIdx);
  }
  // A throw from here, such as an unresolved RefId, drops the whole calculation and not just its
  // format.
  if (CXMLElement *pEntry = pElement->FindChild("SetFormatEntries")) m_format.ReadXml(pEntry, grid);
}

// Label and format do not travel in the definition: Refresh passes the format id and hidden code
// separately and sets the label on the placed member afterwards. An unset CatIdx of 0xFFFFFFFF
// arrives as operand index -1.
void CSet::CSetCalculation::ToDefinition(CCalcDefinition &out) const {
  out.dwFlags = m_dwOperations;
  out.bGroup = m_bGroup;
  out.bSwapped = m_bReverseOrder;
  out.dwConstantFlags = m_dwType;
  out.dConstant = m_dValue;
  out.nOperandAxis = m_nDim;
  out.nOperandIndex = int(m_dwCatIdx);
}

// ---- the set ---------------------------------------------------------------------------------------

namespace {

// Each tree member of the axes whose category a set made, by its entry.
class CSetEntryWalker : public CIteratorHandler {
public:
  CSetEntryWalker(BYTE entry, std::function<void(CTreeMember *)> visit) : m_entry(entry), m_visit(std::move(visit)) {}
  int OnNext(CReportMemberInterface &handle) override {
    CAxisMember *pOwner = handle.m_pMember ? handle.m_pMember->GetOwner() : nullptr;
    // The kind test is what makes the static_cast valid; owners of other kinds become null and are
    // passed over.
    auto *pMember = pOwner && pOwner->GetMemberKind() == MEMBER_KIND_TREE ? static_cast<CTreeMember *>(pOwner) : nullptr;
    if (pMember && pMember->m_pCategory && pMember->m_pCategory->m_nSetEntry == m_entry) m_visit(pMember);
    return 0;
  }

private:
  BYTE m_entry;
  std::function<void(CTreeMember *)> m_visit;
};

}  // namespace

CSet::~CSet() {
  // Without a query, document or axes there are no marks to clear. The mark looked for is the
  // query key plus 1, so key 0 gives 1, and 0 is left to mean that no set made the category.
  CZRDatagrid *pGrid = Grid();
  if (!pGrid || !pGrid->GetAxes()) return;
  // The calculated members a set made outlive it as plain calculated members.
  CSetEntryWalker clearer(BYTE(m_queryKey + 1), [](CTreeMember *p) { p->m_pCategory->m_nSetEntry = 0; });
  CTreeIterator(pGrid->GetAxes()).Iterate(&clearer);
}

void CSet::TakeOutUnsavableCalculations() {
  CZRDatagrid *pGrid = Grid();
  if (!pGrid || !pGrid->GetAxes()) return;
  CCurrentHeapScope scope(pGrid->GetHeap());
  // Gathered first and removed after the walk, because RemoveMember changes the tree the iterator
  // is moving through. The search before push_back keeps a member from being listed, and so
  // removed, twice.
  std::vector<CTreeMember *> unsavable;
  CSetEntryWalker finder(BYTE(m_queryKey + 1), [&](CTreeMember *p) {
    if (std::find(unsavable.begin(), unsavable.end(), p) == unsavable.end() &&
        CCalculationCensus::HoldsUnsavableCalculation(p))
      unsavable.push_back(p);
  });
  CTreeIterator(pGrid->GetAxes()).Iterate(&finder);
  for (CTreeMember *p : unsavable) {
    // The calculations let go of the member before it is removed, or Refresh and WriteXml would
    // later follow a pointer to a member that has left the axes.
    for (const auto &pCalculation : m_calculations)
      if (pCalculation->m_pMember == p) pCalculation->m_pMember = nullptr;
    p->RemoveMember();
  }
}

// The way to the grid leads through the query's document, so a set without a query has no grid,
// and callers must test for null.
CZRDatagrid *CSet::Grid() const {
  CMainDoc *pDocument = m_pQuery ? m_pQuery->GetDocument() : nullptr;
  return pDocument ? pDocument->GetDatagrid() : nullptr;
}

void CSet::SetQuery(CCategoryQuery *pQuery, CMainDoc *pDocument) {
  m_pQuery = pQuery;
  // The document is stored in the query and not in the set, because Grid looks for it there.
  if (m_pQuery) m_pQuery->SetDocument(pDocument);
}

// Compares addresses without following the pointer, so ForgetMember can ask about a null
// neighbour.
BOOL CSet::HasMember(const CTreeMember *pMember) const {
  for (CTreeMember *p : m_members)
    if (p == pMember) return 1;
  return 0;
}

void CSet::AddMember(CTreeMember *pMember) { m_members.push_back(pMember); }

void CSet::ForgetMember(CTreeMember *pMember) {
  // Erased first, so the searches below see only the members that stay. The member must still be
  // linked to its neighbours when this runs. With A, B, C in the set and A forgotten, the first
  // end moves to B; if a member from outside the set follows A, the end falls back to the front of
  // the list. Forgetting the sole member leaves both ends null.
  std::erase(m_members, pMember);
  if (m_pFirstMember == pMember) m_pFirstMember = HasMember(pMember->m_pNext) ? pMember->m_pNext : nullptr;
  if (m_pLastMember == pMember) m_pLastMember = HasMember(pMember->m_pPrev) ? pMember->m_pPrev : nullptr;
  if (!m_pFirstMember && !m_members.empty()) m_pFirstMember = m_members.front();
  if (!m_pLastMember && !m_members.empty()) m_pLastMember = m_members.back();
}

int CSetHandler::OnNext(CReportMemberInterface &handle) {
  CAxisMember *pOwner = handle.m_pMember ? handle.m_pMember->GetOwner() : nullptr;
  // Members join in the order of the walk, and ApplyDisplaySettings later gives a format entry to
  // the first match in that order.
  if (pOwner && pOwner->GetMemberKind() == MEMBER_KIND_TREE) m_pSet->AddMember(static_cast<CTreeMember *>(pOwner));
  return 0;
}

// The query's run-time type chooses how the group is filled. A kind that matches no branch returns
// 0 with the group still empty, which is why Apply also tests the first root.
int CSet::FillGroup(CNestingGroup *pGroup, CReportAxis *pAxis) {
  if (auto *pQualify = dynamic_cast<CQualifyQuery *>(m_pQuery)) {
    // Level results are used from two levels up; a one-level query goes by its flat result with no
    // parents.
    CQueryLevelResults *pLevels = pQualify->GetLevelCount() >= 2 ? pQualify->GetLevelResults() : nullptr;
    return pLevels ? pGroup->BuildFromQuery(pLevels->categories, &pLevels->parents, pAxis, pQualify)
                   : pGroup->BuildFromQuery(pQualify->m_result, nullptr, pAxis, pQualify);
  }
  if (dynamic_cast<CFindQuery *>(m_pQuery)) {
    // Every found id must name a category of the open cube.
    CCategoryCollection *pFound = m_pQuery->m_result.GetCollection();
    CEntityLoader *pLoader = Grid() ? Grid()->GetLoader() : nullptr;
    if (!pFound || pFound->GetCount() == 0 || !pLoader) return 1;
    CCategoryCollectionProxy categories;
    for (int i = 0; i < pFound->GetCount(); ++i) {
      CCategoryProxy category;
      category.SetEntity(pLoader->GetCategory(pFound->GetIdAt(i), TRUE));
      // One id that cannot be resolved or added gives up the whole answer, so no partial list
      // reaches the axis.
      if (!category.IsValid() || !categories.Add(category, TRUE)) return 1;
    }
    return pGroup->AddRootsInOrder(categories, TRUE);
  }
  if (auto *pParentage = dynamic_cast<CParentageQuery *>(m_pQuery)) {
    CQueryLevelResults *pLevels = pParentage->GetLevelResults();
    // Without level results the members are built with no parent information.
    return pGroup->BuildFromQuery(pParentage->m_result, pLevels ? &pLevels->parents : nullptr, pAxis, pParentage);
  }
  return 0;
}

int CSet::Place(CNestingGroup *pNew, CTreeMember *pMember, CNestingGroup *pGroup, CReportAxis *pAxis,
                LONG nArgument) {
  // The places are tried in order: after the given member, into the given group, then at the
  // stored position. MergeGroup and InsertAt report success as 0, so their results are turned
  // round to this method's 1 for placed.
  if (pMember) {
    CNestingGroup *pTarget = pMember->m_pGroup;
    return pTarget && pTarget->MergeGroup(pNew, pMember, CNestingGroup::MERGE_AFTER, nArgument) == 0;
  }
  if (pGroup) {
    if (pGroup->m_pFirstRoot)
      return pGroup->MergeGroup(pNew, pGroup->m_pFirstRoot, CNestingGroup::MERGE_AFTER, nArgument) == 0;
    // An empty target has no root to merge after, so the roots are moved across by hand.
    pGroup->Invalidate(TRUE);
    CTreeMember *pFirst = pNew->m_pFirstRoot;
    // pNew lets go of the chain before it is deleted below, because the members now belong to
    // pGroup.
    pNew->m_pFirstRoot = nullptr;
    pGroup->m_pFirstRoot = pFirst;
    // Every moved subtree must name its new group, and the target must be as deep as the source
    // was: a one-level group that receives three-level roots gains two inner levels.
    for (CTreeMember *p = pFirst; p; p = p->m_pNext) p->SetGroupRecursive(pGroup);
    while (pGroup->m_nLevels < pNew->m_nLevels) pGroup->AddInnerLevel();
    delete pNew;
    return 1;
  }
  // With nothing displayed there is no member to insert beside, so the axis makes a nest for the
  // group.
  if (pAxis->GetMemberCount(AXIS_LIST_DISPLAYED) == 0) return pAxis->CreateNestFor(pNew) != nullptr;
  CAxisMember *pAt = pAxis->GetMemberAtLevel(m_nPosition, m_nLevel, AXIS_LIST_DISPLAYED);
  // A stored position and level at which no member stands make the placement fail; there is no
  // fallback to the end of the axis.
  if (!pAt) return 0;
  return pAxis->InsertAt(pAt, pNew, CNestingGroup::MERGE_AFTER, 0, nullptr, nArgument) == 0;
}

int CSet::Apply(CTreeMember *pMember, CNestingGroup *pGroup, LONG nArgument) {
  if (m_bInactive || !m_pQuery) return 0;
  // A count of -1 means there is no result yet. A query that already has one is not run again, and
  // its stored answer is placed.
  if (m_pQuery->GetResultCount() == -1) m_pQuery->Execute();
  m_nQueryCount = m_pQuery->GetResultCount();
  CZRDatagrid *pGrid = Grid();
  CReportAxes *pAxes = pGrid ? pGrid->GetAxes() : nullptr;
  // The member's axis comes before the group's, and the stored axis serves only when neither is
  // given. A member outside any group gives -1.
  int axis = pMember ? pMember->m_pGroup ? pMember->m_pGroup->GetAxisNumber() : -1
             : pGroup ? pGroup->GetAxisNumber()
                      : m_nAxis;
  CReportAxis *pAxis = pAxes ? pAxes->GetAxis(axis) : nullptr;
  if (!pAxis) return 0;
  // An empty answer counts as done: the axis is invalidated, but no group is made.
  if (m_nQueryCount == 0) {
    pAxis->Invalidate(TRUE);
    return 1;
  }
  // The group is filled apart from the axis and placed last, so a set that
  // fails leaves the axis as it was.
  CNestingGroup *pNew = pAxis->NewNestingGroup(nullptr);
  if (!pNew) return 0;
  m_members.clear();
  // The group is still owned here, so it is deleted on failure. The second test catches a fill
  // that reported success but added nothing.
  if (FillGroup(pNew, pAxis) || !pNew->m_pFirstRoot) {
    delete pNew;
    return 0;
  }
  // Ends and members are recorded before placement, while the group holds the set's members alone;
  // a merge afterwards may mix them with others.
  m_pFirstMember = pNew->m_pFirstRoot;
  m_pLastMember = pNew->LastRoot();
  CSetHandler handler(this);
  CAxisTreeIterator(pAxes, axis).IterateFrom(&handler, m_pFirstMember);
  if (!Place(pNew, pMember, pGroup, pAxis, nArgument)) {
    delete pNew;
    // These pointers led into the group just deleted.
    m_members.clear();
    m_pFirstMember = m_pLastMember = nullptr;
    return 0;
  }
  // Stored only once the group is in place, so a failed attempt keeps the earlier axis.
  m_nAxis = axis;
  ApplyDisplaySettings();
  return 1;
}

void CSet::ApplyDisplaySettings() {
  // Set-wide settings go on first, so the format entries that follow can override them for single
  // members. ReadXml clears m_bUseDefault when the Set element carries a setting of its own.
  if (!m_bUseDefault)
    for (CTreeMember *p : m_members) CopySettings(p, m_nFormatId, m_nRowExtent, m_nColExtent, m_bHidden, m_properties);
  // Entries are matched by the text of category and dimension, not by id, since the same category
  // name may occur in two dimensions. An entry goes to the first member that matches, and the
  // search then stops.
  for (const auto &pEntry : m_formatEntries) {
    const char *pszName = pEntry->m_category.HasEntity() ? pEntry->m_category.GetText(0) : nullptr;
    const char *pszDimension = pEntry->m_category.HasEntity() ? DimensionName(pEntry->m_category) : nullptr;
    for (CTreeMember *p : m_members) {
      if (!p->m_pCategory) continue;
      CCategoryProxy &own = p->m_pCategory->GetCubeCategory();
      if (!own.HasEntity() || !SameText(own.GetText(0), pszName) || !SameText(DimensionName(own), pszDimension))
        continue;
      pEntry->ApplyTo(p);
      break;
    }
  }
}

void CSet::SetMembersSelected(BOOL bSelected, BOOL bRecalculate) {
  CZRDatagrid *pGrid = Grid();
  CDGSelections *pSelections = pGrid ? CDGSelections::OfView(pGrid->GetDocument()->GetMainView()) : nullptr;
  CDGAxisSelections *pAxis = pSelections ? pSelections->GetAxis(m_nAxis) : nullptr;
  // Without selections for the main view no member is touched, but a requested recalculation still
  // runs.
  for (CTreeMember *p : m_members)
    if (pAxis) pAxis->SetSelected(p, bSelected);
  if (bRecalculate && pGrid) pGrid->Recalculate(0, 0, 0, 15);
}

void CSet::Refresh(BOOL bRecalculate) {
  CZRDatagrid *pGrid = Grid();
  if (m_calculations.empty() || !pGrid || !pGrid->GetAxes()) return;
  CMainView *pView = pGrid->GetDocument()->GetMainView();
  // Other selections go first, so the set's members alone are selected when the insertions begin;
  // they are deselected again at the end.
  if (CDGSelections *pSelections = CDGSelections::OfView(pView)) pSelections->ClearAll();
  SelectMembers(bRecalculate);
  // Members may have moved since Apply, and the insertions below are given this axis, position and
  // level.
  TakePlaceFromMembers();
  for (const auto &pCalculation : m_calculations) {
    CCalcDefinition definition;
    pCalculation->ToDefinition(definition);
    // After the member placed for it before, else before the set's first member.
    CTreeMember *pBefore = pCalculation->m_pMember && pCalculation->m_pMember->m_pNext
                               ? pCalculation->m_pMember->m_pNext
                               : m_pFirstMember;
    // Noted before the insertion, because afterwards the member before pBefore is a new one. With
    // P and B as neighbours, inserting X and Y gives P X Y B: the walk back from B marks Y, then
    // X, stops at P and leaves pFirst at X.
    CTreeMember *pPrevious = pBefore ? pBefore->m_pPrev : nullptr;
    // A failed insertion goes on to the next calculation. So does a success without pBefore, as
    // there is then no anchor from which to find the new members.
    if (pGrid->GetAxes()->InsertSetCalculation(m_nAxis, m_nPosition, m_nLevel, definition, pView,
                                               pCalculation->m_format.m_nFormatId, pBefore,
                                               pCalculation->m_format.m_bHidden) != 0 ||
        !pBefore)
      continue;
    // The members inserted stand between the old neighbour and pBefore; all
    // are the set's, so a saved report names them by the set and the set
    // makes them again when it is read.
    CTreeMember *pFirst = nullptr;
    for (CTreeMember *p = pBefore->m_pPrev; p && p != pPrevious; p = p->m_pPrev) {
      pFirst = p;
      if (p->m_pCategory) p->m_pCategory->m_nSetEntry = BYTE(m_queryKey + 1);
    }
    if (!pFirst || !pFirst->m_pCategory) continue;
    // The next Refresh inserts after this member, and WriteXml reads label and settings back from
    // it.
    pCalculation->m_pMember = pFirst;
    const CSetFormatEntry &entry = pCalculation->m_format;
    // The format id is handed back unchanged, because the insertion already received the entry's
    // format. Extents, hidden code and blank rows still have to come from the entry.
    CopySettings(pFirst, pFirst->m_pCategory->m_nFormatId, entry.m_nRowExtent, entry.m_nColExtent, entry.m_bHidden,
                 entry.m_blanks);
    // Only an own label replaces the first one. m_bLabelSet must be set with it, because WriteXml
    // uses that flag to tell an own label from a default one.
    if (!pCalculation->m_bDefaultLabel && pFirst->m_pCategory->GetLabels().GetSize() > 0) {
      pFirst->m_pCategory->GetLabels()[0] = pCalculation->m_strLabel;
      pFirst->m_pCategory->m_bLabelSet = 1;
    }
  }
  // When asked for, this recalculation is the second: the one made on selecting came before the
  // calculations were inserted.
  DeselectMembers(bRecalculate);
}

// Drops the stored calculation alone: a member already placed for it stays on the axis. An index
// out of range does nothing.
void CSet::RemoveCalculation(int nIndex) {
  if (nIndex >= 0 && size_t(nIndex) < m_calculations.size()) m_calculations.erase(m_calculations.begin() + nIndex);
}

void CSet::TakePlaceFromMembers() {
  // Without a first member that belongs to a group, the stored place stays as it was.
  if (!m_pFirstMember || !m_pFirstMember->m_pGroup) return;
  m_nAxis = m_pFirstMember->m_pGroup->GetAxisNumber();
  m_nLevel = m_pFirstMember->GetLevelIndex();
  CZRDatagrid *pGrid = Grid();
  CReportAxis *pAxis = pGrid && pGrid->GetAxes() ? pGrid->GetAxes()->GetAxis(m_nAxis) : nullptr;
  int position = 0;
  // The position found is stored one lower, so 3 is kept as 2. If the member is not in the
  // displayed list, the old position stays although axis and level are already new.
  if (pAxis && pAxis->FindMemberInList(position, m_pFirstMember, AXIS_LIST_DISPLAYED)) m_nPosition = position - 1;
}

// ---- the Set element -------------------------------------------------------------------------------------

void CSet::WriteXml(CXMLElement *pParent, CZRDatagrid &grid) {
  CDGNamePool &names = *grid.GetNamePool();
  // With members present, the stored entries are rebuilt from their categories, so changes made on
  // the axis are saved. A set that was read but not applied has no members and writes back the
  // entries it holds.
  if (!m_members.empty()) {
    TakePlaceFromMembers();
    m_formatEntries.clear();
    for (CTreeMember *p : m_members) {
      if (!p->m_pCategory) continue;
      auto pEntry = std::make_unique<CSetFormatEntry>();
      pEntry->TakeFrom(*p->m_pCategory);
      // A member with nothing but defaults leaves no entry behind.
      if (pEntry->HasSettings()) m_formatEntries.push_back(std::move(pEntry));
    }
    for (const auto &pCalculation : m_calculations) {
      CZRCategory *pCategory = pCalculation->m_pMember ? pCalculation->m_pMember->m_pCategory : nullptr;
      // A calculation without a placed member keeps the label and format it already has.
      if (!pCategory) continue;
      const BOOL bOwnLabel = pCategory->m_bLabelSet && pCategory->GetLabels().GetSize() > 0;
      pCalculation->m_bDefaultLabel = !bOwnLabel;
      if (bOwnLabel) pCalculation->m_strLabel = pCategory->GetLabels()[0];
      pCalculation->m_format.TakeFrom(*pCategory);
    }
  }
  CXMLElement *pElement = pParent ? pParent->AddChild("Set") : nullptr;
  if (!pElement) return;
  // Written even when 0, because ReadXml ignores a Set element without it.
  pElement->SetAttribute("QueryKey", int(m_queryKey));
  WriteSettings(pElement, m_nFormatId, m_nRowExtent, m_nColExtent, m_bHidden);
  for (const auto &pEntry : m_formatEntries) pEntry->WriteXml(pElement, names);
  for (const auto &pCalculation : m_calculations) pCalculation->WriteXml(pElement, names);
}

void CSet::ReadXml(CXMLElement *pElement, CZRDatagrid &grid) {
  if (!pElement || !pElement->FindAttribute("QueryKey")) return;
  int32_t key = 0;
  ReadLongAttribute(pElement, "Set", "QueryKey", key);
  m_queryKey = BYTE(key);
  // Any format, hidden or extent attribute on the Set element ends the default state, and
  // ApplyDisplaySettings then gives the set-wide values to all members.
  if (pElement->FindAttribute("Format")) {
    DWORD format = 0;
    ReadDWordAttribute(pElement, "Set", "Format", format);
    m_nFormatId = CFormatRef::ReadFormatAttribute(format);
    m_bUseDefault = 0;
  }
  // Written only as "true": its presence is what counts.
  if (pElement->FindAttribute("Hidden")) {
    m_bHidden = 1;
    m_bUseDefault = 0;
  }
  for (const char *pszName : {"RowExtent", "ColExtent"}) {
    if (!pElement->FindAttribute(pszName)) continue;
    // The first letter tells the two names apart: R selects the row extent, otherwise the column
    // extent is meant.
    int16_t &extent = pszName[0] == 'R' ? m_nRowExtent : m_nColExtent;
    extent = ReadExtent(pElement, "Set", pszName, extent);
    m_bUseDefault = 0;
  }
  // Children are appended in document order and other element names are passed over. The lists are
  // not emptied first, so entries already held stay in front.
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "SetFormatEntries") == 0)
      ReadSkippingFailures(p, grid, m_formatEntries);
    else if (std::strcmp(p->GetName(), "SetCalculation") == 0)
      ReadSkippingFailures(p, grid, m_calculations);
  }
}
