// The 80/20 list the filter's answer builds: the lines that fall below the
// threshold leave the axis, and those a group loses are shown together as
// one "Other" member in front of the group's summary. A group that loses
// every line goes whole, into the "Other" of the group around it. Only
// explorer groups end every group with its summary, so only they are
// folded; in a nest of several groups the positions' end levels tell which
// summary closes which line.
#include <algorithm>
#include <new>
#include <vector>

#include "AxisList.h"
#include "AxisNest.h"
#include "BinTreeMember.h"
#include "ListMember.h"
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
constexpr int kNoLink = -1;

// The tree member standing for a line at a level of its nest (global level
// index): the line itself, or one of its ancestors or of its combination's.
CTreeMember *TreeMemberAtLevel(CAxisMember *pLine, int nLevel) {
  CAxisMember *p = pLine->GetAncestorAtLevel(nLevel);
  return p && (p->GetMemberKind() == MEMBER_KIND_TREE || p->GetMemberKind() == MEMBER_KIND_BIN)
             ? static_cast<CTreeMember *>(p)
             : nullptr;
}

}  // namespace

CAxisMember *CRemoteFilter::NewOtherMember(int nAxis, CAxisMember *pSummary, const std::vector<CAxisMember *> &replaced,
                                           int nLevel) {
  CReportAxes *pAxes = Axes();
  CDWordArray ids;
  CTreeMember *pFirst = nullptr;
  for (CAxisMember *p : replaced) {
    CTreeMember *pAt = TreeMemberAtLevel(p, nLevel);
    if (!pAt) continue;
    if (!pFirst) pFirst = pAt;
    DWORD id = pAt->GetCubeId();
    BOOL bSeen = 0;
    for (int i = 0; i < ids.GetSize() && !bSeen; ++i) bSeen = ids[i] == id;
    if (!bSeen) ids.Add(id);
  }
  if (!pFirst) return nullptr;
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
  pOther->TakePositionBefore(pFirst);
  if (pSummary->GetMemberKind() != MEMBER_KIND_LIST) return pOther;

  // In a nest the "Other" is the summary's combination with the bin in the
  // group the replaced lines cross at the collected level: the groups
  // outside give their place, those inside their summaries.
  auto *pClosing = static_cast<CListMember *>(pSummary);
  CAxisNest *pNest = pClosing->GetAxisNest();
  const int n = pClosing->GetNestCount();
  std::vector<CTreeMember *> tuple(pClosing->m_ppMembers, pClosing->m_ppMembers + n);
  BOOL bPlaced = 0;
  for (CTreeMember *&pSlot : tuple)
    if (pSlot->m_pGroup == pOther->m_pGroup) {
      pSlot = pOther;
      bPlaced = 1;
    }
  if (pNest && bPlaced) {
    try {
      return pNest->NewListMember(tuple.data());
    } catch (...) {
    }
  }
  delete pOther;
  return nullptr;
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
  std::vector<CAxisMember *> members(size_t(n), nullptr);
  std::vector<int> ends(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    CAxisMember *p = pBase->GetAt(i);
    if (!p) return;
    members[size_t(i)] = p;
    ends[size_t(i)] = std::max(0, pBase->GetEndLevels(i));
  }
  // Lines that were not sent count as kept.
  std::vector<DWORD> masks(size_t(n), 0);
  for (size_t e = 0; e < entries.size(); ++e)
    if (entries[e].nIndex >= 0 && entries[e].nIndex < n) masks[size_t(entries[e].nIndex)] = pResults[e].mask;
  const DWORD below = 1u << m_pThreshold->m_nBit;
  auto isSummary = [&](int i) { return ends[size_t(i)] > 0; };
  // A line under a summary that closes no level (a summary's breakdown by an
  // inner group) goes or stays with its summary.
  auto underSummary = [&](int i) { return !isSummary(i) && members[size_t(i)]->HasSummaryAncestor(0); };

  // Each line is linked to the summary that closes its group at its depth:
  // the nearest following position closing one level more than it does.
  std::vector<int> link(size_t(n), kNoLink);
  std::vector<int> closer(1, kNoLink);
  for (int i = n - 1; i >= 0; --i) {
    const size_t depth = size_t(ends[size_t(i)]) + 1;
    link[size_t(i)] = i == n - 1 ? i : depth < closer.size() ? closer[depth] : kNoLink;
    if (closer.size() < depth) closer.resize(depth, kNoLink);
    for (size_t l = 1; l < depth; ++l) closer[l] = i;
  }

  // A kept line keeps the summaries closing its groups; a group whose lines
  // all fall below keeps its summary linked outward and goes whole. A group
  // without a tested line (the breakdown of a summary by an outer group) has
  // nothing that could fall below: it stays.
  auto keep = [&](int i) {
    for (int j = i; j != kNoLink;) {
      const int next = link[size_t(j)];
      link[size_t(j)] = kNoLink;
      j = next == j ? kNoLink : next;
    }
  };
  std::vector<bool> lostNonZero(size_t(n), false), tested(size_t(n), false);
  bool bAnyBelow = false;
  for (int i = 0; i < n; ++i) {
    const int l = link[size_t(i)];
    const bool bTested = !isSummary(i) && !underSummary(i);
    if (l != kNoLink && (bTested || (isSummary(i) && tested[size_t(i)]))) tested[size_t(l)] = true;
    if ((masks[size_t(i)] & below) && l != kNoLink && l != i) {
      bAnyBelow = true;
      if (!(masks[size_t(i)] & 1)) lostNonZero[size_t(i)] = lostNonZero[size_t(l)] = true;
    } else if (bTested || (isSummary(i) && !tested[size_t(i)])) {
      keep(i);
    } else if (isSummary(i) && l != kNoLink && l != i && lostNonZero[size_t(i)]) {
      // A group going whole passes on that it lost a shown line.
      lostNonZero[size_t(l)] = true;
    }
  }
  // Nothing below the threshold leaves the axis as it is.
  if (!bAnyBelow) return;
  const bool bSingleLevel = pFirst->GetDepth() == 1;

  C8020ActualList *pList;
  try {
    CCurrentHeapScope scope(pAxis->GetNestHeap());
    pList = new C8020ActualList(pAxis, pBase);
  } catch (...) {
    return;
  }
  if (bSingleLevel && link[size_t(n - 1)] != kNoLink) {
    // Every line fell below: the total alone stays.
    pList->Append(members[size_t(n - 1)], ends[size_t(n - 1)], 0);
  } else {
    link[size_t(n - 1)] = kNoLink;
    // What stays, in order: a base position, or -1 for an "Other".
    struct Kept {
      CAxisMember *pMember;
      int nEnds;
      int nPosition;
    };
    std::vector<Kept> kept;
    std::vector<std::vector<int>> replaced(static_cast<size_t>(n)), heldBack(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int l = link[size_t(i)];
      if (l != kNoLink) {
        (underSummary(i) && !(masks[size_t(i)] & below) ? heldBack : replaced)[size_t(l)].push_back(i);
        continue;
      }
      if (isSummary(i)) {
        // The summary's breakdown keeps its place in front of it.
        for (int h : heldBack[size_t(i)]) kept.push_back({members[size_t(h)], ends[size_t(h)], h});
        const std::vector<int> &gone = replaced[size_t(i)];
        bool bShown = false;
        for (int r : gone) bShown = bShown || lostNonZero[size_t(r)];
        const int level = bShown ? ends[size_t(gone.front())] : 0;
        std::vector<CAxisMember *> lines;
        for (int r : gone) lines.push_back(members[size_t(r)]);
        if (CAxisMember *pOther = bShown ? NewOtherMember(a, members[size_t(i)], lines, level) : nullptr) {
          // The "Other" stands in front of the block of lines under the
          // summary member that closes the group (the summary's breakdown
          // by inner groups), as the lines it replaces did.
          const int summaryLevel = ends[size_t(i)] - 1;
          CAxisMember *pClosing = members[size_t(i)]->GetAncestorAtLevel(summaryLevel);
          int first = i;
          while (first > 0 && members[size_t(first - 1)]->GetAncestorAtLevel(summaryLevel) == pClosing) --first;
          size_t at = kept.size();
          while (at > 0 && (kept[at - 1].nPosition < 0 || kept[at - 1].nPosition >= first)) --at;
          kept.insert(kept.begin() + std::ptrdiff_t(at), Kept{pOther, level, -1});
        }
      }
      kept.push_back({members[size_t(i)], ends[size_t(i)], i});
    }
    for (const Kept &k : kept) pList->Append(k.pMember, k.nEnds, 0);
  }
  pList->Append(nullptr, -1, -1);
  pAxis->SetActualList(pList);
}
