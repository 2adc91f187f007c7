/*
 * Answers level, key and insertion questions for a member that reads its neighbours through links
 * they do not return. TakePositionOf or TakePositionBefore sets those links, and the other methods
 * then walk them, so a place has to be taken first.
 */
#include "BinTreeMember.h"

#include <new>

#include "EntityCollection.h"
#include "NestingGroup.h"
#include "ZRByteStream.h"

CBinTreeMember::CBinTreeMember() : CTreeMember(nullptr, 0) {
  m_pCategories = new (std::nothrow) CCategoryCollectionProxy;
}

CBinTreeMember::~CBinTreeMember() { delete m_pCategories; }

int CBinTreeMember::GetStartLevels(int n) { return AddLevelsBelow(n) + (m_bOpenLevel ? 1 : 0); }

// Adds one for each consecutive bin going up the parents. A bin under an ordinary parent adds 1 in
// an outer group and 0 in the innermost one.
int CBinTreeMember::GetEndLevels(int n) {
  n = AddLevelsBelow(n);
  // In the innermost group the member's own close is its parent's business.
  BOOL bInnermost = m_pGroup && !m_pGroup->m_pPrevGroup;
  for (CTreeMember *p = bInnermost ? m_pParent : this; p && p->GetMemberKind() == MEMBER_KIND_BIN; p = p->m_pParent)
    ++n;
  return n;
}

int CBinTreeMember::GetEndLevelsInNest(int n, int, CTreeMember **members) {
  if (!members) return n;
  for (int i = 0; members[i] && members[i]->GetMemberKind() == MEMBER_KIND_BIN; ++i) {
    n = members[i]->GetEndLevels(n);
    // The outermost group ends the tuple, so stopping here keeps the loop from reading past its
    // last slot.
    if (!members[i]->m_pGroup || !members[i]->m_pGroup->m_pNextGroup) break;
  }
  return n;
}

// The key of a summary among the siblings wins over the bin's own; with neither, the output is
// left empty.
void CBinTreeMember::CopyKey(CZRRawBuffer &out) {
  CTreeMember *pFirst = m_pParent ? m_pParent->m_pFirstChild : (m_pGroup ? m_pGroup->m_pFirstRoot : nullptr);
  CTreeMember *pSummary = pFirst ? pFirst->FindSummaryInRun() : nullptr;
  CZRByteStream *pKey = pSummary ? pSummary->GetKey() : GetKey();
  out.Reset();
  if (pKey) out.AppendBytes(*pKey, 0, pKey->GetLength());
}

// Summaries stay last: the new member goes before the first following sibling
// that is or lies under one.
void CBinTreeMember::InsertAfter(CTreeMember *pMember) {
  for (CTreeMember *p = m_pNext; p; p = p->m_pNext) {
    if (!p->IsUnderSummary()) continue;
    // The predecessor comes from p, since p does not point back at a bin. The qualified call
    // bypasses the overrides, so no second search for summaries starts.
    if (p->m_pPrev)
      p->m_pPrev->CTreeMember::InsertAfter(pMember);
    else
      p->InsertBefore(pMember);
    return;
  }
  CTreeMember::InsertAfter(pMember);
}

void CBinTreeMember::ClearOwnLinks() {
  m_pFirstChild = nullptr;
  m_bSummary = 0;
  ReleaseKey();
}

void CBinTreeMember::TakePositionOf(CTreeMember *pMember) {
  ClearOwnLinks();
  m_pGroup = pMember->m_pGroup;
  m_pParent = pMember->m_pParent;
  m_pPrev = pMember->m_pPrev;
  m_pNext = pMember->m_pNext;
}

// The next link is the base member itself, so going forward reaches it, whereas TakePositionOf
// passes its member by.
void CBinTreeMember::TakePositionBefore(CAxisMember *pMember) {
  ClearOwnLinks();
  m_pGroup = pMember->GetNestingGroup();
  auto *pBase = dynamic_cast<CTreeMember *>(pMember->GetAncestorAtLevel(0));
  m_pNext = pBase;
  m_pParent = pBase ? pBase->m_pParent : nullptr;
  m_pPrev = pBase ? pBase->m_pPrev : nullptr;
}

void CBinTreeMember::SetCategories(CCategoryCollectionProxy &categories) {
  if (!m_pCategories) return;
  m_pCategories->RemoveAll();
  m_pCategories->CopyFrom(categories);
}
