// The 80/20 list the filter's answer builds: the lines that fall below the
// threshold leave the axis, and those of one group are shown together as
// one "Other" member in front of the group's summary. Only explorer groups
// end every group with its summary, so only they are folded.
#include <new>
#include <vector>

#include "AxisList.h"
#include "BinTreeMember.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "RemoteFilter.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

constexpr UINT kOtherLabelMessage = 25358;
constexpr int kLabelCount = 4;

// The summary closing the member's group at its depth: the summary of its
// sibling run; null for a summary and for a run without one.
CTreeMember *ClosingSummary(CTreeMember *pMember) {
  if (pMember->IsSummary()) return nullptr;
  CTreeMember *pFirst = pMember->m_pParent ? pMember->m_pParent->m_pFirstChild : pMember->m_pGroup->m_pFirstRoot;
  for (CTreeMember *p = pFirst; p; p = p->m_pNext)
    if (p->IsSummary()) return p;
  return nullptr;
}

struct Folded {
  CTreeMember *pSummary = nullptr;
  std::vector<CTreeMember *> members;
  bool bNotZero = false;  // a folded line is not zero-suppressed
};

}  // namespace

CTreeMember *CRemoteFilter::NewOtherMember(int nAxis, const std::vector<CTreeMember *> &replaced) {
  CReportAxes *pAxes = Axes();
  CDWordArray ids;
  for (CTreeMember *p : replaced) ids.Add(p->GetCubeId());
  CStringArray labels;
  CString text = ResolveMessage(kOtherLabelMessage);
  for (int i = 0; i < kLabelCount; ++i) labels.Add(text);
  CZRCategory *pCategory = nullptr;
  CBinTreeMember *pOther = nullptr;
  try {
    pCategory = new CZRCategory(2, ids, *m_pDatagrid, &labels, pAxes->GetCustomSuppressionCategory(nAxis),
                                pAxes->GetCustomSuppressionHidden(nAxis), nullptr, 1);
    pOther = new CBinTreeMember;
  } catch (...) {
    delete pCategory;
    return nullptr;
  }
  if (!pAxes->GetCustomSuppressionHidden(nAxis)) pCategory->m_nHidden = 0;
  pOther->m_pCategory = pCategory;
  pOther->TakePositionBefore(replaced.front());
  return pOther;
}

void CRemoteFilter::Build8020List(int a, const ZRDS_FILTER_LINE *pResults, DWORD nCount) {
  const std::vector<Entry> &entries = m_requests[a].entries;
  if (!m_pThreshold || !m_bFiltered8020[a] || !pResults || nCount != entries.size()) return;
  CReportAxis *pAxis = Axes()->GetAxis(a);
  CAxisList *pBase = pAxis->GetActualList();
  if (!pBase || pBase->GetListKind() == LIST_KIND_8020) return;
  const int n = pBase->GetCount();
  CAxisMember *pFirst = n > 0 ? pBase->GetAt(0) : nullptr;
  CNestingGroup *pGroup = pFirst ? pFirst->GetNestingGroup() : nullptr;
  // A drilled-down group shows one branch, whose rest is not there to fold.
  if (!pGroup || pGroup->m_nHistoryDepth > 0) return;
  std::vector<CTreeMember *> members(size_t(n), nullptr);
  for (int i = 0; i < n; ++i) {
    CAxisMember *p = pBase->GetAt(i);
    // Lines of several nested dimensions are not folded here.
    if (!p || p->GetMemberKind() != MEMBER_KIND_TREE) return;
    members[size_t(i)] = static_cast<CTreeMember *>(p);
  }
  std::vector<DWORD> masks(size_t(n), 0);
  for (size_t e = 0; e < entries.size(); ++e)
    if (entries[e].nIndex >= 0 && entries[e].nIndex < n) masks[size_t(entries[e].nIndex)] = pResults[e].mask;
  const DWORD below = 1u << m_pThreshold->m_nBit;

  std::vector<Folded> folds;
  std::vector<bool> dropped(size_t(n), false);
  for (int i = 0; i < n; ++i) {
    if (!(masks[size_t(i)] & below)) continue;
    CTreeMember *pSummary = ClosingSummary(members[size_t(i)]);
    if (!pSummary) continue;
    dropped[size_t(i)] = true;
    Folded *pFold = nullptr;
    for (Folded &f : folds)
      if (f.pSummary == pSummary) pFold = &f;
    if (!pFold) {
      folds.push_back({pSummary, {}, false});
      pFold = &folds.back();
    }
    pFold->members.push_back(members[size_t(i)]);
    if (!(masks[size_t(i)] & 1)) pFold->bNotZero = true;
  }
  if (folds.empty()) return;

  C8020ActualList *pList;
  try {
    CCurrentHeapScope scope(pAxis->GetNestHeap());
    pList = new C8020ActualList(pAxis, pBase);
  } catch (...) {
    return;
  }
  for (int i = 0; i < n; ++i) {
    CTreeMember *pMember = members[size_t(i)];
    if (dropped[size_t(i)]) continue;
    for (const Folded &f : folds) {
      if (f.pSummary != pMember || !f.bNotZero) continue;
      if (CTreeMember *pOther = NewOtherMember(a, f.members)) pList->Append(pOther, 0, 0);
    }
    pList->Append(pMember, pBase->GetEndLevels(i), 0);
  }
  pList->Append(nullptr, -1, -1);
  pAxis->SetActualList(pList);
}
