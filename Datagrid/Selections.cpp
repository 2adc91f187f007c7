/*
 * Keeps, per report axis, the selected members in the order they were chosen. Each axis holds an
 * order vector, a map from member to its place in it and a map of reference-counted handles;
 * selecting and deselecting must change them together. Callers walk the order with a position that
 * the NextHandle functions advance. One object owns the three axes and reaches the main view
 * through an installed maker function.
 */
#include "Selections.h"

#include "AxisMember.h"
#include "LayoutServices.h"

// ---- one axis --------------------------------------------------------------------------------

int CDGAxisSelections::GetAxisIndex() const {
  for (int i = 0; i < 3; ++i)
    if (m_pOwner && m_pOwner->GetAxis(i) == this) return i;
  return 0;
}

int CDGAxisSelections::Select(CAxisMember *pMember, int32_t nIndex, int32_t nLevel) {
  // A repeated selection changes nothing: the member keeps its earlier place in the order.
  if (!pMember || m_positions.count(pMember)) return 0;
  auto &pHandle = m_handles[pMember];
  if (pHandle) {
    ++pHandle->nReferences;
  } else {
    // Levels 0 to 254 are kept as a BYTE; anything else, such as the -1 from SetSelected, becomes
    // kLevelUnknown.
    BYTE level = nLevel < 0 || nLevel > 254 ? CReportMemberInterface::kLevelUnknown : BYTE(nLevel);
    pHandle = std::make_unique<Handle>(Handle{CReportMemberInterface(pMember, GetAxisIndex(), nIndex, level), 1});
  }
  // A blank row is selected as itself: its owner is another member.
  m_order.push_back(Node{pMember, pMember->GetOwner() != pMember ? pMember : nullptr});
  m_positions[pMember] = m_order.size() - 1;
  return 1;
}

int CDGAxisSelections::SetSelected(CAxisMember *pMember, BOOL bSelected) {
  if (bSelected)
    Select(pMember, -1, -1);
  else
    Deselect(pMember);
  return 1;
}

void CDGAxisSelections::Deselect(CAxisMember *pMember) {
  auto found = m_positions.find(pMember);
  if (found == m_positions.end()) return;
  size_t at = found->second;
  m_positions.erase(found);
  m_order.erase(m_order.begin() + ptrdiff_t(at));
  // Erasing shifts the later nodes down, so their stored places are renewed: with A, B, C
  // selected, removing A moves B from 1 to 0 and C from 2 to 1.
  for (size_t i = at; i < m_order.size(); ++i) m_positions[m_order[i].pMember] = i;
  auto handle = m_handles.find(pMember);
  // The last reference destroys the handle, so pointers obtained from NextHandle for this member
  // end here.
  if (handle != m_handles.end() && --handle->second->nReferences <= 0) m_handles.erase(handle);
}

CReportMemberInterface *CDGAxisSelections::NextHandleAt(int &nPosition, BOOL &bBlank) {
  if (nPosition < 0 || size_t(nPosition) >= m_order.size()) return nullptr;
  const Node &node = m_order[size_t(nPosition)];
  ++nPosition;
  bBlank = node.pBlank != nullptr;
  auto handle = m_handles.find(node.pMember);
  return handle == m_handles.end() ? nullptr : &handle->second->handle;
}

CReportMemberInterface *CDGAxisSelections::NextHandle(int &nPosition) {
  BOOL bBlank = 0;
  while (CReportMemberInterface *pHandle = NextHandleAt(nPosition, bBlank))
    if (!bBlank) return pHandle;
  return nullptr;
}

int CDGAxisSelections::GetHandleReferences(CAxisMember *pMember) const {
  auto handle = m_handles.find(pMember);
  return handle == m_handles.end() ? 0 : handle->second->nReferences;
}

void CDGAxisSelections::RemoveAll() {
  m_positions.clear();
  m_order.clear();
  m_handles.clear();
}

void CDGAxisSelections::ResetRanges() {
  for (int32_t &word : m_range) word = -1;
}

// ---- the three axes --------------------------------------------------------------------------

CDGSelections::CDGSelections() {
  try {
    // A throwing constructor never runs the destructor, so the catch block frees the axes already
    // made; the remaining pointers are still null, and deleting null does nothing.
    for (CDGAxisSelections *&p : m_pAxes) p = new CDGAxisSelections(this);
  } catch (...) {
    for (CDGAxisSelections *p : m_pAxes) delete p;
    throw;
  }
}

CDGSelections::~CDGSelections() {
  for (CDGAxisSelections *p : m_pAxes) delete p;
}

CDGAxisSelections *CDGSelections::GetAxis(int nAxis) const { return nAxis >= 0 && nAxis < 3 ? m_pAxes[nAxis] : nullptr; }

int CDGSelections::GetCount() const {
  int n = 0;
  for (CDGAxisSelections *p : m_pAxes) n += p->GetCount();
  return n;
}

int CDGSelections::ClearAll() {
  for (CDGAxisSelections *p : m_pAxes) p->RemoveAll();
  return ResetRanges();
}

int CDGSelections::ResetRanges() {
  for (CDGAxisSelections *p : m_pAxes) p->ResetRanges();
  return 1;
}

BOOL CDGSelections::SetView(CMainView *pView) {
  m_pView = pView;
  return pView != nullptr;
}

CDGSelections *CDGSelections::OfView(const CMainView *pView) {
  // The cast is not checked at run time: the view's object has to be one made by
  // NewViewSelections.
  return pView ? static_cast<CDGSelections *>(pView->GetSelectionsObject()) : nullptr;
}

static CObject *NewViewSelections(CMainView *pView) {
  auto *pSelections = new CDGSelections;
  pSelections->SetView(pView);
  return pSelections;
}

void InstallViewSelections() { CMainView::SetSelectionsMaker(NewViewSelections); }
