/*
 * Answers position lookups on an axis by three kinds of list. CActualList chains through GetNext
 * from the nest's first member and stores what it passes; CVisibleList stores no members, just a
 * map from its positions to those of a base list; C8020ActualList does not walk at all and holds
 * what Append and InsertAt put in. The visible list depends on the base keeping its positions, so
 * invalidating the actual list also resets the map. Hiding a member goes through Remove, which
 * sets a code on the member and leaves its actual position alone.
 */
#include "AxisList.h"

#include <algorithm>

#include "AxisMember.h"
#include "AxisNest.h"
#include "BinTreeMember.h"
#include "ListMember.h"
#include "ReportAxis.h"

// ---- shared ----------------------------------------------------------------------------------

int CAxisList::GetStartLevels(int nIndex) {
  CAxisMember *pMember = GetAt(nIndex);
  return pMember ? pMember->GetStartLevels(0) : -1;
}

int CAxisList::GetEndLevels(int nIndex) {
  CAxisMember *pMember = GetAt(nIndex);
  return pMember ? pMember->GetEndLevels(0) : -1;
}

int CAxisList::CountSummaryRun(int nIndex, int &nCount, BOOL bFlag) {
  CAxisMember *pMember = GetAt(nIndex);
  if (!pMember || !pMember->HasSummaryAncestor(bFlag)) return 0;
  int n = 0;
  // The member at nIndex has already passed the test, so the run is at least 1. With qualifying
  // members at 4, 5 and 6 and nIndex 4, the loop ends on position 7 with n at 3.
  for (; pMember && pMember->HasSummaryAncestor(bFlag); pMember = GetAt(nIndex + ++n)) {
  }
  nCount = n;
  return 1;
}

BOOL CAxisList::HasHiddenCode(int32_t nCode) {
  // The loop ends on the first null member instead of asking GetCount, so a match near the front
  // resolves no more of the list than needed.
  for (int i = 0;; ++i) {
    CAxisMember *pMember = GetAt(i);
    if (!pMember) return 0;
    if (pMember->GetHidden() == nCode) return 1;
  }
}

// ---- actual list --------------------------------------------------------------------------

CActualList::~CActualList() { ReleaseResolved(); }

int CActualList::GetCount() {
  if (m_nCount < 0) m_nCount = m_pAxis ? m_pAxis->GetPositionCount() : 0;
  return m_nCount;
}

// Positions up to m_nLast are answered from m_members; later ones are reached by walking on from
// the last one resolved. Asking for 6 with m_nLast at 3 calls GetNext on members 3, 4 and 5.
CAxisMember *CActualList::GetAt(int nIndex) {
  if (nIndex < 0) return nullptr;
  if (nIndex <= m_nLast) return m_members[size_t(nIndex)];
  // The end was met earlier, so a position past m_nLast does not exist and the walk is not tried
  // again.
  if (m_bComplete) return nullptr;
  if (m_nLast < 0) {
    int nCount = GetCount();
    // The count is used just to size the storage. The extra slot keeps m_members[0] valid even
    // when the count is 0.
    m_members.assign(size_t(std::max(nCount, 0)) + 1, nullptr);
    CAxisNest *pNest = m_pAxis ? m_pAxis->GetFirstNest() : nullptr;
    CAxisMember *pFirst = pNest ? pNest->FirstListMember() : nullptr;
    if (!pFirst) {
      m_bComplete = 1;
      return nullptr;
    }
    m_members[0] = pFirst;
    m_nLast = 0;
  }
  while (m_nLast < nIndex) {
    CAxisMember *pNext = m_members[size_t(m_nLast)]->GetNext();
    if (!pNext) {
      m_bComplete = 1;
      return nullptr;
    }
    ++m_nLast;
    // The walk may run past the counted size, so the storage grows here: reaching position 5 with
    // 5 slots resizes to 11.
    if (size_t(m_nLast) >= m_members.size()) m_members.resize(size_t(m_nLast) * 2 + 1, nullptr);
    m_members[size_t(m_nLast)] = pNext;
  }
  return m_members[size_t(nIndex)];
}

// Hands back list members alone; other kinds are merely forgotten. The storage stays, and m_nLast
// at -1 marks its contents as stale.
void CActualList::ReleaseResolved() {
  for (int i = 0; i <= m_nLast; ++i) {
    CAxisMember *pMember = m_members[size_t(i)];
    if (pMember && pMember->GetMemberKind() == MEMBER_KIND_LIST) static_cast<CListMember *>(pMember)->Release();
  }
  m_nLast = -1;
}

void CActualList::Invalidate(BOOL, BOOL) {
  m_nCount = -1;
  // The map holds actual positions, so it must be dropped together with the members they refer to.
  if (m_pVisible) m_pVisible->Invalidate(0, 0);
  ReleaseResolved();
  // Left at 1 with m_nLast at -1, this flag would make GetAt answer null for all positions.
  m_bComplete = 0;
}

int CActualList::Remove(int nIndex, int32_t nCode) {
  CAxisMember *pMember = GetAt(nIndex);
  if (!pMember) return 0;
  pMember->SetHidden(nCode, 0, 0);
  // The hidden member still has its position in this list, so the axis is told to show the visible
  // list instead.
  if (m_pAxis) m_pAxis->ShowVisibleList();
  return 1;
}

// ---- visible list -------------------------------------------------------------------------

CVisibleList::CVisibleList(CReportAxis *pAxis, CAxisList *pBase) : CAxisList(pAxis), m_pBase(nullptr) {
  SetBase(pBase);
}

void CVisibleList::SetBase(CAxisList *pBase) {
  m_pBase = pBase;
  // The back pointer lets CActualList::Invalidate reset this list's map.
  if (auto *pActual = dynamic_cast<CActualList *>(pBase)) pActual->SetVisibleList(this);
  Invalidate(0, 0);
}

void CVisibleList::Invalidate(BOOL, BOOL) {
  // The entries in m_map stay behind but no longer count: the ones below m_nResolved are the valid
  // ones.
  m_nResolved = 0;
  m_bComplete = 0;
}

void CVisibleList::Complete() {
  m_bComplete = 1;
  if (size_t(m_nResolved) >= m_map.size()) m_map.resize(size_t(m_nResolved) + 1);
  m_map[size_t(m_nResolved)] = -1;
  // Every member shown: the actual list says the same, faster.
  if (m_pBase && m_nResolved == m_pBase->GetCount() && m_pAxis) m_pAxis->ShowActualList();
}

// Resolves the map up to nIndex by testing base members in order. With actual members 1 and 2 of 0
// to 4 hidden, the map becomes 0, 3, 4, so visible position 1 is actual position 3.
int CVisibleList::ToActualIndex(int nIndex) {
  if (nIndex < 0 || !m_pBase) return -1;
  while (nIndex >= m_nResolved) {
    if (m_bComplete) return -1;
    // The search resumes just behind the last visible member found, so members already tested are
    // not tested again.
    int p = m_nResolved > 0 ? m_map[size_t(m_nResolved) - 1] + 1 : 0;
    for (;; ++p) {
      CAxisMember *pMember = m_pBase->GetAt(p);
      if (!pMember) {
        Complete();
        return -1;
      }
      if (pMember->IsShown()) break;
    }
    if (size_t(m_nResolved) >= m_map.size()) m_map.resize(size_t(m_nResolved) * 2 + 8);
    m_map[size_t(m_nResolved++)] = p;
  }
  return m_map[size_t(nIndex)];
}

int CVisibleList::GetCount() {
  while (!m_bComplete) ToActualIndex(m_nResolved);
  return m_nResolved;
}

CAxisMember *CVisibleList::GetAt(int nIndex) {
  int nActual = ToActualIndex(nIndex);
  return nActual < 0 ? nullptr : m_pBase->GetAt(nActual);
}

// A visible position is never greater than its actual one, so the search can start at nActual and
// go down. With the map 0, 3, 4, looking for 3 starts at 2 and finds it at 1. nLowerBound itself
// is excluded: passing 1 there gives -1.
int CVisibleList::FindDisplayIndex(int nActual, int nLowerBound) {
  if (nActual < 0) return -1;
  for (int v = std::min(nActual, GetCount() - 1); v > nLowerBound && v >= 0; --v)
    if (ToActualIndex(v) == nActual) return v;
  return -1;
}

int CVisibleList::Remove(int nIndex, int32_t nCode) {
  CAxisMember *pMember = GetAt(nIndex);
  if (!pMember) return 0;
  pMember->SetHidden(nCode, 0, 0);
  // GetAt has resolved nIndex, so its entry exists. Erasing it moves the later entries, and the
  // closing -1 if present, one place down, while the actual positions they hold stay right.
  m_map.erase(m_map.begin() + nIndex);
  --m_nResolved;
  return 1;
}

// Hidden members between the previous visible one and this one pass on the levels they start. If
// two hidden members start 2 and 0 levels and this one starts 1, the answer is 2.
int CVisibleList::GetStartLevels(int nIndex) {
  int nActual = ToActualIndex(nIndex);
  if (nActual < 0) return -1;
  int nLevels = m_pBase->GetStartLevels(nActual);
  // For the first visible member, -1 makes the loop begin at actual position 0, so hidden members
  // at the front count too.
  int nPrevious = nIndex > 0 ? ToActualIndex(nIndex - 1) : -1;
  for (int p = nPrevious + 1; p < nActual; ++p) nLevels = std::max(nLevels, m_pBase->GetStartLevels(p));
  return nLevels;
}

int CVisibleList::GetEndLevels(int nIndex) {
  int nActual = ToActualIndex(nIndex);
  if (nActual < 0) return -1;
  int nNext = ToActualIndex(nIndex + 1);
  // The last visible member closes all its levels.
  if (nNext < 0) return m_pBase->GetAt(nActual)->GetDepth();
  int nLevels = m_pBase->GetEndLevels(nActual);
  // Levels closed by hidden members up to the next visible one must be closed here, as nothing
  // shown closes them.
  for (int p = nActual + 1; p < nNext; ++p) nLevels = std::max(nLevels, m_pBase->GetEndLevels(p));
  return nLevels;
}

// Hidden members have no position in this list, so the base has to be asked.
BOOL CVisibleList::HasHiddenCode(int32_t nCode) { return m_pBase ? m_pBase->HasHiddenCode(nCode) : 0; }

// ---- 80/20 list ------------------------------------------------------------------------------

C8020ActualList::C8020ActualList(CReportAxis *pAxis, CAxisList *pBase) : CActualList(pAxis), m_pBase(pBase) {
  Reset();
}

void C8020ActualList::Reset() {
  m_nLast = -1;
  m_nCount = -1;
  m_bComplete = 0;
  m_members.clear();
  // Takes over the base's visible list, so GetVisibleList gives the same answer on either list.
  auto *pActual = dynamic_cast<CActualList *>(m_pBase);
  m_pVisible = pActual ? pActual->GetVisibleList() : nullptr;
}

int C8020ActualList::GetCount() { return m_nCount > 0 ? m_nCount : -1; }

CAxisMember *C8020ActualList::GetAt(int nIndex) { return InRange(nIndex) ? m_members[size_t(nIndex)] : nullptr; }

int32_t C8020ActualList::GetWord(int nIndex) const { return InRange(nIndex) ? m_words[size_t(nIndex)] : -1; }

namespace {
// The bin members a generated member stands on: itself, or the slots of a
// combination that hold one.
std::vector<CTreeMember *> BinsOf(CAxisMember *pMember) {
  std::vector<CTreeMember *> bins;
  if (!pMember) return bins;
  if (pMember->GetMemberKind() == MEMBER_KIND_BIN) {
    bins.push_back(static_cast<CTreeMember *>(pMember));
  } else if (pMember->GetMemberKind() == MEMBER_KIND_LIST) {
    auto *pList = static_cast<CListMember *>(pMember);
    for (int i = 0, n = pList->GetNestCount(); i < n; ++i)
      if (pList->m_ppMembers[i]->GetMemberKind() == MEMBER_KIND_BIN) bins.push_back(pList->m_ppMembers[i]);
  }
  return bins;
}
}  // namespace

void C8020ActualList::Append(CAxisMember *pMember, int32_t nEndLevels, int32_t nWord) {
  m_bComplete = 1;
  // A null member with other values is stored and takes a position, where GetAt then answers null.
  if (!pMember && nEndLevels == -1 && nWord == -1) return;
  m_members.push_back(pMember);
  m_endLevels.push_back(nEndLevels);
  m_words.push_back(nWord);
  // Members standing on a bin are noted for ReleaseGenerated; the others are the base list's.
  if (!BinsOf(pMember).empty()) m_generated.push_back(pMember);
  m_nLast = int32_t(m_members.size()) - 1;
  m_nCount = int32_t(m_members.size());
}

void C8020ActualList::InsertAt(int nPosition, CAxisMember *pMember, CAxisMember *pNext, int32_t nEndLevels,
                               int32_t nWord) {
  // A negative position becomes the front and one past the end an append. The three vectors are
  // then changed alike, since one index serves them all.
  nPosition = std::clamp(nPosition, 0, int(m_members.size()));
  m_members.insert(m_members.begin() + nPosition, pMember);
  m_endLevels.insert(m_endLevels.begin() + nPosition, nEndLevels);
  m_words.insert(m_words.begin() + nPosition, nWord);
  CAxisMember *pOuter = pMember ? pMember->GetAncestorAtLevel(0) : nullptr;
  CAxisMember *pNextOuter = pNext ? pNext->GetAncestorAtLevel(0) : nullptr;
  // A generated member borrows its place in the tree from the member it
  // now stands before.
  if (pOuter && pNextOuter && pOuter->GetMemberKind() == MEMBER_KIND_BIN)
    static_cast<CBinTreeMember *>(pOuter)->TakePositionBefore(pNext);
  m_nLast = int32_t(m_members.size()) - 1;
  m_nCount = int32_t(m_members.size());
  m_bComplete = 1;
}

// Returns how many words were looked at, not how many changed: 5 words with nFrom 2 give 3.
int C8020ActualList::ReplaceWord(int32_t nKey, int32_t nValue, int nFrom) {
  int n = 0;
  for (size_t i = size_t(std::max(nFrom, 0)); i < m_words.size(); ++i, ++n)
    if (m_words[i] == nKey) m_words[i] = nValue;
  return n;
}

// Both lists then name the same generated members. ReleaseGenerated deletes their bins, so it may
// run on one of the two lists only.
void C8020ActualList::CopyGenerated(const C8020ActualList &source) { m_generated = source.m_generated; }

BOOL C8020ActualList::Contains(CAxisMember *pMember, int &nPosition) {
  nPosition = -1;
  if (!pMember) return 0;
  DWORD id = pMember->GetKeyId();
  for (size_t i = 0; i < m_members.size(); ++i)
    if (m_members[i] && m_members[i]->GetKeyId() == id) {
      nPosition = int(i);
      return 1;
    }
  return 0;
}

int C8020ActualList::GetStartLevels(int nIndex) {
  if (!InRange(nIndex)) return -1;
  if (nIndex == 0) return m_pAxis ? m_pAxis->GetMemberDepth(0, AXIS_LIST_DISPLAYED) : 0;
  // What starts here is what ended one position earlier: with end levels 0, 2, 1, position 2
  // starts 2 levels.
  return m_endLevels[size_t(nIndex) - 1];
}

int C8020ActualList::GetEndLevels(int nIndex) { return InRange(nIndex) ? m_endLevels[size_t(nIndex)] : -1; }

BOOL C8020ActualList::HasHiddenCode(int32_t nCode) { return m_pBase ? m_pBase->HasHiddenCode(nCode) : 0; }

void C8020ActualList::ReleaseGenerated() {
  for (CAxisMember *pMember : m_generated) {
    // The bins are collected before Release, because they are reached through the combination's
    // slots.
    std::vector<CTreeMember *> bins = BinsOf(pMember);
    // A combination goes back to its nest's pool while its bins still
    // name the nest.
    if (pMember->GetMemberKind() == MEMBER_KIND_LIST) static_cast<CListMember *>(pMember)->Release();
    for (CTreeMember *pBin : bins) delete pBin;
  }
  m_generated.clear();
}

void C8020ActualList::Invalidate(BOOL, BOOL bRestore) {
  // The members shown belong to the base list: nothing here releases them.
  m_nLast = -1;
  m_members.clear();
  // Without bRestore the generated members stay alive, so a list that took them by CopyGenerated
  // can still release them.
  if (bRestore) {
    ReleaseGenerated();
    m_endLevels.clear();
    m_words.clear();
    // The axis gets the base list back before this object is deleted below, so it is not left
    // naming a dead list.
    if (m_pAxis) m_pAxis->SetActualList(m_pBase);
    if (m_pBase) m_pBase->Invalidate(1, 1);
  }
  delete this;
}
