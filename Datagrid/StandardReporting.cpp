/*
 * Keeps the custom sets of a report and puts them on the axes. ReadXml fills the owned list and
 * ties each kept set to its category query; ApplySets then walks the subset locations recorded in
 * the datagrid, gives them sets of the matching key, and cleans up after the readers. The lookups
 * search the same list, so list order decides which set is found first. ApplySets empties the
 * locations at its end, so it needs ReadXml before it and finds nothing to place when run again.
 */
#include "StandardReporting.h"

#include <cstring>
#include <memory>

#include "CustomSets.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "Query.h"
#include "QueryMap.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

CStandardReporting::~CStandardReporting() {
  while (!m_sets.empty()) {
    delete m_sets.back();
    m_sets.pop_back();
  }
}

// The output vector is not cleared first, so a caller that wants only this key's sets must pass an
// empty one.
int CStandardReporting::GetSetsForKey(BYTE key, std::vector<CSet *> &out) const {
  int found = 0;
  for (CSet *pSet : m_sets)
    if (pSet->GetQueryKey() == key) {
      out.push_back(pSet);
      found = 1;
    }
  return found;
}

CSet *CStandardReporting::FindSetOf(const CTreeMember *pMember) const {
  // A null member matches no set and ends in null.
  for (CSet *pSet : m_sets)
    if (pMember && pSet->HasMember(pMember)) return pSet;
  return nullptr;
}

int CStandardReporting::GetMemberSet(int nAxis, int nPosition, int nLevel, CSet **ppSet) const {
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  CReportAxes *pAxes = pGrid ? pGrid->GetAxes() : nullptr;
  CAxisMember *pMember = pAxes ? pAxes->GetMemberAtLevel(nAxis, nPosition, nLevel, AXIS_LIST_DISPLAYED) : nullptr;
  CAxisMember *pOwner = pMember ? pMember->GetOwner() : nullptr;
  // The kind test must stay ahead of the cast: only an owner of tree kind may be treated as a
  // CTreeMember. A missing document, grid, axis member or owner falls through to 0, and *ppSet is
  // then left unchanged.
  CSet *pSet = pOwner && pOwner->GetMemberKind() == MEMBER_KIND_TREE ? FindSetOf(static_cast<CTreeMember *>(pOwner))
                                                                      : nullptr;
  if (!pSet) return 0;
  if (ppSet) *ppSet = pSet;
  return 1;
}

int CStandardReporting::ReplaceMember(int nKeyPlusOne, CTreeMember *pOld, CTreeMember *pNew) {
  for (CSet *pSet : m_sets) {
    // The key is widened before 1 is added, so key 255 compares as 256 instead of wrapping to 0. A
    // caller passing 0 therefore matches no set.
    if (int(pSet->GetQueryKey()) + 1 != nKeyPlusOne) continue;
    for (const auto &pCalculation : pSet->m_calculations)
      if (pCalculation->m_pMember == pOld) pCalculation->m_pMember = pNew;
  }
  return 0;
}

void CStandardReporting::RefreshSets() {
  for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it) (*it)->Refresh(0);
}

void CStandardReporting::ApplySets() {
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  if (!pGrid) return;
  CArray<CZRDatagrid::SubsetLocation, CZRDatagrid::SubsetLocation> &locations = pGrid->GetSubsetLocations();
  // Works on copies, so the loop below does not depend on the grid's array staying unchanged while
  // sets are applied.
  std::vector<CZRDatagrid::SubsetLocation> used;
  for (int i = 0; i < locations.GetSize(); ++i)
    if (locations[i].nQueryKey > 0) used.push_back(locations[i]);
  for (auto it = used.rbegin(); it != used.rend(); ++it) {
    std::vector<CSet *> sets;
    // Locations store key + 1, with 0 for no query: nQueryKey 3 looks up the sets of key 2.
    GetSetsForKey(BYTE(it->nQueryKey - 1), sets);
    for (CSet *pSet : sets) {
      // A set with a first member counts as placed, so the location takes the first set of its key
      // that has none.
      if (pSet->m_pFirstMember) continue;
      // The readers never set the fifth word: a location names no group.
      if (!pSet->Apply(it->pMember, nullptr, it->nWord2)) ThrowResourceString(kCannotOpenMessage);
      break;
    }
  }
  RefreshSets();
  // The placeholders the readers left for the locations go.
  for (int i = 0; i < locations.GetSize(); ++i) {
    CTreeMember *pMember = locations[i].pMember;
    CZRCategory *pCategory = pMember ? pMember->m_pCategory : nullptr;
    // Covers the locations without a query key too. A member stays only if its category's
    // expression has a stream.
    if (pMember && (!pCategory || !pCategory->GetExpression().GetStream())) pMember->RemoveMember();
  }
  locations.RemoveAll();
  CReportAxes *pAxes = pGrid->GetAxes();
  for (int axis = 0; axis < 2 && pAxes; ++axis) {
    // A saved rank index survives only if it still names a rank member after the sets have moved
    // members; otherwise it falls back to -1, with the last argument 1 telling this apart from an
    // index that was -1 already.
    int32_t index = axis == 0 ? pGrid->m_nRowRankIndex : pGrid->m_nColRankIndex;
    if (index == -1)
      pGrid->SetRankIndex(axis, -1, 1, 0);
    else if (pAxes->HasMember(axis, index, 1) && pAxes->IsRankMember(axis, index, 1, nullptr))
      pGrid->SetRankIndex(axis, index, 1, 0);
    else
      pGrid->SetRankIndex(axis, -1, 1, 1);
  }
}

void CStandardReporting::WriteXml(CXMLElement *pSettings) {
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  if (m_sets.empty() || !pSettings || !pGrid) return;
  CXMLElement *pStandard = pSettings->AddChild("StandardReporting");
  if (!pStandard) return;
  for (CSet *pSet : m_sets) pSet->WriteXml(pStandard, *pGrid);
}

void CStandardReporting::ReadXml(CXMLElement *pSettings) {
  CXMLElement *pStandard = pSettings ? pSettings->FindChild("StandardReporting") : nullptr;
  CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  if (!pStandard || !pMap || !pGrid) return;
  for (CXMLElement *p = pStandard->FindChild("Set"); p; p = p->FindNextSibling("Set")) {
    auto pSet = std::make_unique<CSet>();
    pSet->ReadXml(p, *pGrid);
    auto *pQuery = dynamic_cast<CCategoryQuery *>(pMap->GetQuery(pSet->GetQueryKey()));
    // A query of another class fails the cast just as a missing one does; the unique_ptr then
    // frees the set.
    if (!pQuery) continue;
    pSet->SetQuery(pQuery, m_pDocument);
    m_sets.push_back(pSet.release());
  }
}
