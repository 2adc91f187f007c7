#include "XAxis.h"

#include "AxisMap.h"
#include "CString.h"
#include "ReportAxes.h"

CXAxis::CXAxis(CReportAxes *pAxes, CXLabelSection *pSection, int nAxis)
    : m_pAxes(pAxes), m_pSection(pSection), m_nAxis(nAxis) {}

void CXAxis::SetAxisMaps(CAxisMapSet *pSet) {
  if (!pSet) return;
  m_pAxisMaps = pSet;
  for (int i = 0; i < CAxisMapSet::kAxes; ++i) m_pMaps[i] = pSet->GetMap(i);
}

void CXAxis::Advance() {
  m_nPos = HoldTo32(int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0));
  ++m_nCurrent;
}

int CXAxis::GetCount() const {
  CAxisMap *pMap = GetMap();
  return pMap ? pMap->GetVisibleCount() : 0;
}

int CXAxis::ToActual(int nVisible) const {
  CAxisMap *pMap = GetMap();
  if (!pMap || !m_pAxes) return -1;
  const int nActual = pMap->VisibleToActual(nVisible);
  // An inactive map passes any index through: check it against the list.
  return nActual >= 0 && nActual < m_pAxes->GetMemberCount(m_nAxis, AXIS_LIST_DISPLAYED) ? nActual : -1;
}

int CXAxis::GetDepth(int nVisible) const {
  const int nActual = ToActual(nVisible);
  return nActual < 0 ? 0 : m_pAxes->GetMemberDepth(m_nAxis, nActual, AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::IsSummary(int nVisible, int nLevel) const {
  const int nActual = ToActual(nVisible);
  return nActual >= 0 && m_pAxes->IsSummaryMember(m_nAxis, nActual, nLevel, AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::IsLevelEnd(int nVisible, int nLevel) const {
  CAxisMap *pMap = GetMap();
  return pMap && ToActual(nVisible) >= 0 && pMap->IsLevelEndAt(nVisible, nLevel);
}

int CXAxis::GetBlankCount(int nVisible, int nLevel) const {
  const int nActual = ToActual(nVisible);
  return nActual < 0 ? 0 : m_pAxes->GetBlankCount(m_nAxis, nActual, nLevel, AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::LookupExtent(int nKey, int &nValue) const { return m_pExtentMap && m_pExtentMap->Lookup(nKey, nValue); }

int CXAxis::GetExtent(int nIndex, int nLevel, int nBlank) {
  // A missing member (actual -1) is answered by the model: 18.
  const int nActual = ToActual(nIndex);
  int nExtent = 0;
  if (nLevel == 0 && m_pExtentMap && nActual >= 0 && LookupExtent(nActual, nExtent)) {
  } else {
    nExtent = m_pAxes->GetMemberOrBlankExtent(m_nAxis, nActual, nLevel, nBlank, AXIS_LIST_DISPLAYED);
  }
  return nExtent < 0 ? DefaultExtent(nLevel) : nExtent;
}

int CXAxis::GetLevelBlankSum(int nIndex, int nLevel) {
  int64_t sum = 0;
  const int nBlanks = GetBlankCount(nIndex, nLevel);
  for (int b = 1; b <= nBlanks; ++b) sum += GetExtent(nIndex, nLevel, b);
  return HoldTo32(sum);
}

int CXAxis::GetBlankExtentSum(int nIndex) {
  int64_t sum = 0;
  const int nStart = GetStartLevel(nIndex);
  for (int level = 0; level <= nStart; ++level) sum += GetLevelBlankSum(nIndex, level);
  return HoldTo32(sum);
}

int CXAxis::DefaultExtent(int nLevel) {
  (void)nLevel;
  return 0;
}

int CXAxis::DefaultHeaderExtent() { return 0; }

int CXAxis::GetLevelExtent(int nIndex, int nLevel) {
  (void)nIndex;
  (void)nLevel;
  return 0;
}

int CXAxis::GetHeaderExtent() { return 0; }

int CXAxis::GetStartLevel(int nIndex) const {
  CAxisMap *pMap = GetMap();
  if (!pMap) return 0;
  const int g = pMap->GetGroupStartDepth(nIndex);
  return g == GetDepth(nIndex) ? g - 1 : g;
}

int CXAxis::GetEndLevel(int nIndex) const {
  const int g = GetEndDepth(nIndex);
  return g == GetDepth(nIndex) ? g - 1 : g;
}

int CXAxis::GetEndDepth(int nIndex) const {
  CAxisMap *pMap = GetMap();
  return pMap ? pMap->GetGroupEndDepth(nIndex) : 0;
}

BOOL CXAxis::EndsBelow(int nIndex, int nLevel) const {
  for (int level = 0; level < nLevel; ++level)
    if (!IsLevelEnd(nIndex, level)) return 0;
  return 1;
}

LONG CXAxis::GetMemberFormatId(int nLevel) const {
  return m_pAxes->GetMemberFormatId(m_nAxis, ToActual(m_nCurrent), nLevel, AXIS_LIST_DISPLAYED);
}

LONG CXAxis::GetMemberFormat(int nIndex, int nLevel, int nBlank) const {
  return m_pAxes->GetMemberOrBlankFormatId(m_nAxis, ToActual(nIndex), nLevel, nBlank, AXIS_LIST_DISPLAYED);
}

CString CXAxis::GetLabel(int nLevel) const {
  const char *pszLabel = m_pAxes->GetMemberLabel(m_nAxis, ToActual(m_nCurrent), nLevel, AXIS_LIST_DISPLAYED, 0);
  return CString(pszLabel);
}

int CXAxis::DefaultCellHeight() const { return -1; }
int CXAxis::DefaultCellWidth() const { return -1; }

// ---- orientation ------------------------------------------------------------------

void CXRowAxis::MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const {
  *pOut = CRect(nAcross, nAlong, AddLong(nAcross, nAcrossSize), AddLong(nAlong, nAlongSize));
}

void CXColumnAxis::MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const {
  *pOut = CRect(nAlong, nAcross, AddLong(nAlong, nAlongSize), AddLong(nAcross, nAcrossSize));
}

BOOL CXRowAxis::IsPastEnd(int, int, int, int nBottom) {
  return nBottom < int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0);
}

BOOL CXColumnAxis::IsPastEnd(int, int, int nRight, int) {
  return nRight < int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0);
}

BOOL CXRowAxis::IsBefore(int, int, int, int y, int nLimit) const { return y < nLimit; }
BOOL CXColumnAxis::IsBefore(int, int, int x, int, int nLimit) const { return x < nLimit; }

BOOL CXRowAxis::EndsBefore(const CRect &first, const CRect &second) const { return second.bottom < first.bottom; }
BOOL CXColumnAxis::EndsBefore(const CRect &first, const CRect &second) const { return second.right < first.right; }

int CXRowAxis::GetAvailableExtent(CDC *) { return 0; }
int CXColumnAxis::GetAvailableExtent(CDC *) { return 0; }

void CXRowAxis::MakePoint(CPoint *pOut, int nAcross) const { *pOut = CPoint(nAcross, m_nPos); }
void CXColumnAxis::MakePoint(CPoint *pOut, int nAcross) const { *pOut = CPoint(m_nPos, nAcross); }
