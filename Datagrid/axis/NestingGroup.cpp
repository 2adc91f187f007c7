#include "NestingGroup.h"

#include "CategoryExpression.h"
#include "MainDoc.h"
#include "NestingLevel.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRCategoryPool.h"
#include "ZRDatagrid.h"

CNestingGroup::CNestingGroup(BOOL bExplorer) : m_bExplorer(bExplorer) { m_levels.Add(new CNestingLevel(this)); }

CNestingGroup::~CNestingGroup() {
  if (m_pFirstRoot) m_pFirstRoot->DestroyChain();
  m_pFirstRoot = nullptr;
  for (int i = 0; i < m_levels.GetSize(); ++i) delete m_levels[i];
  m_levels.RemoveAll();
}

// ---- members ---------------------------------------------------------------------

void CNestingGroup::PrependRoot(CTreeMember *pMember) {
  Invalidate(TRUE);
  pMember->m_pParent = nullptr;
  pMember->m_pPrev = nullptr;
  pMember->m_pNext = m_pFirstRoot;
  if (m_pFirstRoot) m_pFirstRoot->m_pPrev = pMember;
  m_pFirstRoot = pMember;
  pMember->SetGroupRecursive(this);
}

void CNestingGroup::AppendRoot(CTreeMember *pMember) {
  Invalidate(TRUE);
  CTreeMember *pLast = LastRoot();
  if (!pLast) {
    PrependRoot(pMember);
    return;
  }
  pMember->m_pParent = nullptr;
  pMember->m_pNext = nullptr;
  pMember->m_pPrev = pLast;
  pLast->m_pNext = pMember;
  pMember->SetGroupRecursive(this);
}

CTreeMember *CNestingGroup::LastRoot() const {
  CTreeMember *p = m_pFirstRoot;
  while (p && p->m_pNext) p = p->m_pNext;
  return p;
}

CTreeMember *CNestingGroup::FirstLeaf() const { return m_pFirstRoot ? m_pFirstRoot->FirstLeaf() : nullptr; }

int CNestingGroup::GetLeafCount() {
  if (IsFocused()) return 1;
  if (m_nLeafCount < 0) {
    int n = 0;
    for (CTreeMember *p = FirstLeaf(); p; p = p->NextLeaf()) ++n;
    m_nLeafCount = n;
  }
  return m_nLeafCount;
}

int CNestingGroup::GetLeafPosition(CTreeMember *pMember) {
  CTreeMember *pRoot = pMember;
  while (pRoot->m_pParent) pRoot = pRoot->m_pParent;
  int n = 0;
  for (CTreeMember *p = m_pFirstRoot; p && p != pRoot; p = p->m_pNext) n += p->CountLeaves();
  BOOL bFound = 0;
  return n + pRoot->CountLeavesBefore(pMember, bFound);
}

CTreeMember *CNestingGroup::FindMemberByCategoryId(DWORD id) const {
  for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByCategoryId(id)) return pFound;
  return nullptr;
}

CTreeMember *CNestingGroup::FindMemberByKeyId(DWORD serialId) const {
  for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByKeyId(serialId)) return pFound;
  return nullptr;
}

int CNestingGroup::RemoveAllMembers() {
  Invalidate(TRUE);
  while (m_pFirstRoot) m_pFirstRoot->RemoveSubtree();
  return 1;
}

// ---- levels --------------------------------------------------------------------------

int CNestingGroup::AddLevel(int nIndex) {
  Invalidate(TRUE);
  if (nIndex < 0 || nIndex > m_levels.GetSize()) nIndex = 0;
  m_levels.InsertAt(nIndex, new CNestingLevel(this));
  return ++m_nLevels;
}

int CNestingGroup::RemoveLevelAt(int nIndex) {
  Invalidate(TRUE);
  if (m_nLevels > 1) {
    if (nIndex < 0 || nIndex >= m_levels.GetSize()) return 0;
    delete m_levels[nIndex];
    m_levels.RemoveAt(nIndex);
    --m_nLevels;
    return 0;
  }
  delete this;
  return 1;
}

int CNestingGroup::RemoveLevel(CNestingLevel *pLevel) {
  int index = GetLevelIndexOf(pLevel);
  return index < 0 ? 0 : RemoveLevelAt(index);
}

CNestingLevel *CNestingGroup::GetLevel(int nIndex) const {
  return nIndex >= 0 && nIndex < m_levels.GetSize() ? m_levels[nIndex] : nullptr;
}

int CNestingGroup::GetLevelIndexOf(const CNestingLevel *pLevel) const {
  for (int i = 0; i < m_levels.GetSize(); ++i)
    if (m_levels[i] == pLevel) return i;
  return -1;
}

// ---- state ----------------------------------------------------------------------------

void CNestingGroup::Invalidate(BOOL /*bFull*/) {
  if (m_nLeafCount == -1 && !IsFocused()) return;
  m_nLeafCount = -1;
}

int CNestingGroup::GetGroupIndex() const {
  int n = 0;
  for (const CNestingGroup *p = m_pPrevGroup; p; p = p->m_pPrevGroup) ++n;
  return n;
}

// ---- categories -------------------------------------------------------------------------

void CNestingGroup::Bind(CZRDatagrid *pDatagrid) {
  m_pDatagrid = pDatagrid;
  if (pDatagrid && !m_pPool) m_pPool = pDatagrid->GetCategoryPool();
}

static BOOL RepeatsParent(DWORD id, CTreeMember *pParent) { return pParent && pParent->GetCubeId() == id; }

CZRCategory *CNestingGroup::GetCategoryFor(CCategoryInterface &cubeCategory, CTreeMember *pParent) {
  DWORD id = cubeCategory.GetId();
  CCategoryKey key = CCategoryKey::Make(id, BYTE(RepeatsParent(id, pParent)));
  if (m_pPool) {
    if (CZRCategory *pFound = m_pPool->Lookup(key)) {
      m_pPool->Remove(key);
      return pFound;
    }
  }
  if (!m_pDatagrid) return nullptr;
  CCurrentHeapScope scope(m_pDatagrid->GetHeap());
  CZRCategory *pCategory = nullptr;
  try {
    pCategory = new CZRCategory(2, cubeCategory, *m_pDatagrid, -1, nullptr, FALSE);
  } catch (CMemoryException *) {
    return nullptr;
  }
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  BOOL bLoading = pDocument && pDocument->m_bLoadingOrSaving;
  if (!bLoading && pParent && pCategory->m_nFormatId == -1 && pParent->GetFormatId() != -1 && pParent->m_pCategory)
    pCategory->CopyFormat(*pParent->m_pCategory);
  return pCategory;
}

// What a member with only default settings holds needs no keeping.
static BOOL HasDefaultSettings(const CZRCategory &category) {
  return category.m_bPlain && category.m_nRowExtent == -1 && category.m_nColExtent == -1 &&
         !category.HasBlankRows() && category.m_nHidden != 1 && category.m_nFormatId == -1;
}

void CNestingGroup::ReleaseCategory(CZRCategory *pCategory, CTreeMember *pMember) {
  if (!pCategory) return;
  DWORD id = pCategory->GetCubeCategory().GetId();
  BOOL bKeep = m_bExplorer && !HasDefaultSettings(*pCategory) && m_pPool && id != 0;
  // An explorer member's key is its category's own stream.
  if (bKeep) bKeep = !IsCalculatedStream(pCategory->GetExpression().GetStream()) && !pCategory->m_bHasRank;
  if (!bKeep) {
    delete pCategory;
    return;
  }
  m_pPool->SetAt(CCategoryKey::Make(id, BYTE(pMember && RepeatsParent(id, pMember->m_pParent))), pCategory);
}
