/*
 * Turns visible indexes into actual ones through the axis map and finds each extent by asking the
 * view's extent map, then the model, then a default drawn from the frame. The base class does this
 * for both directions, while the row and column classes decide which coordinate runs along the
 * axis. Measuring and label methods share one current entry and position, and some read the
 * current entry instead of taking an index, so callers place the axis first. An index without an
 * actual entry becomes -1, which the methods below test or pass on to the model.
 */
#include "XAxis.h"

#include <algorithm>

#include "AxisMap.h"
#include "CString.h"
#include "LabelSection.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "TileSide.h"

CXAxis::CXAxis(CReportAxes *pAxes, CXLabelSection *pSection, int nAxis)
    : m_pAxes(pAxes), m_pSection(pSection), m_nAxis(nAxis) {}

// The pointers are kept but not deleted by the axis, so the set has to outlive its use here. Until
// a set is given the axis counts as empty.
void CXAxis::SetAxisMaps(CAxisMapSet *pSet) {
  if (!pSet) return;
  m_pAxisMaps = pSet;
  for (int i = 0; i < CAxisMapSet::kAxes; ++i) m_pMaps[i] = pSet->GetMap(i);
}

void CXAxis::Advance() {
  // Covers the entry alone; blank lines have to be in the position already.
  m_nPos = HoldExtent(int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0));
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

int CXAxis::GetUnpinnedCount() const {
  int nCount = GetCount();
  CSectionFrame *pFrame = m_pSection ? m_pSection->m_pFrame : nullptr;
  // Only the last entry is tested, at level 0: 12 entries with a pinned summary give 11.
  if (nCount > 0 && pFrame && pFrame->IsSummaryPinned(m_nAxis) && IsSummary(nCount - 1, 0)) --nCount;
  return nCount;
}

int CXAxis::GetDepth(int nVisible) const {
  const int nActual = ToActual(nVisible);
  return nActual < 0 ? 0 : m_pAxes->GetMemberDepth(m_nAxis, nActual, AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::IsSummary(int nVisible, int nLevel) const {
  const int nActual = ToActual(nVisible);
  return nActual >= 0 && m_pAxes->IsSummaryMember(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::IsLevelEnd(int nVisible, int nLevel) const {
  CAxisMap *pMap = GetMap();
  // The map takes the visible index; ToActual serves only as the range check.
  return pMap && ToActual(nVisible) >= 0 && pMap->IsLevelEndAt(nVisible, nLevel);
}

int CXAxis::GetBlankCount(int nVisible, int nLevel) const {
  const int nActual = ToActual(nVisible);
  return nActual < 0 ? 0 : m_pAxes->GetBlankCount(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED);
}

int CXAxis::AxesLevel(int nActual, int nLevel) const {
  return ToAxesLevel(m_pAxes, m_nAxis, nActual, nLevel, AXIS_LIST_DISPLAYED);
}

BOOL CXAxis::LookupExtent(int nKey, int &nValue) const { return m_pExtentMap && m_pExtentMap->Lookup(nKey, nValue); }

int CXAxis::GetExtent(int nIndex, int nLevel, int nBlank) {
  const BOOL bChart = m_pSection && m_pSection->IsChartLayout();
  // The columns of a chart header are as wide as its tiles make them.
  if (bChart && IsColumnAxis()) {
    // The tiles are laid out afresh on each call, so asking for a chart column costs far more than
    // a lookup.
    CHeaderTileSide side(m_pSection);
    side.m_bMeasureStart = 0;
    side.m_nMinFirst = m_pSection->GetFirst();
    side.Layout(nIndex);
    return side.GetEntryExtent(nIndex);
  }
  // A missing member (actual -1) is answered by the model: 18.
  const int nActual = ToActual(nIndex);
  // The view's extent map holds extents of level 0 only, and none of a
  // chart layout's rows.
  int nExtent = 0;
  if (bChart || nLevel != 0 || nActual < 0 || !LookupExtent(nActual, nExtent))
    nExtent = m_pAxes->GetMemberOrBlankExtent(m_nAxis, nActual, AxesLevel(nActual, nLevel), nBlank, AXIS_LIST_DISPLAYED);
  // Only a negative extent means unset. A 0 is kept, and the standard layout gives such an entry
  // no line.
  return nExtent < 0 ? DefaultExtent(nLevel) : nExtent;
}

int CXAxis::GetLevelBlankSum(int nIndex, int nLevel) {
  int64_t sum = 0;
  const int nBlanks = GetBlankCount(nIndex, nLevel);
  // Blank lines are numbered from 1, as blank 0 stands for the entry itself.
  for (int b = 1; b <= nBlanks; ++b) sum += GetExtent(nIndex, nLevel, b);
  return HoldExtent(sum);
}

// Moves the current entry but not the position, so a caller in the middle of a walk has to restore
// the entry.
int CXAxis::GetEntryRoom(int nIndex) {
  m_nCurrent = nIndex;
  return HoldExtent(int64_t(GetExtent(nIndex, 0, 0)) + GetBlankExtentSum(nIndex));
}

int64_t CXAxis::GetFitRoom(CDC *pDC) {
  // The result may go below 0 when the floating labels are wider than the section; CountFit then
  // still answers 1.
  int64_t room = GetAvailableExtent(pDC);
  if (IsColumnAxis() && m_pSection && m_pSection->HasFloatingBoundary() && m_pSection->m_pFrame)
    room -= m_pSection->m_pFrame->GetFloatingLabelWidth(pDC);
  return room;
}

int16_t CXAxis::ZoomPercent(int nRoom, int64_t total) {
  // An axis that takes no room fits at any zoom.
  if (total <= 0) return 100;
  // Division rounds down, so the scaled total does not exceed the room: 500 for 750 gives 66. Very
  // small totals would overflow 16 bits, hence the clamp: 1000 for 1 stops at 32767.
  const int64_t percent = int64_t(nRoom) * 100 / total;
  return int16_t(std::clamp<int64_t>(percent, INT16_MIN, INT16_MAX));
}

int CXAxis::GetBlankExtentSum(int nIndex) {
  int64_t sum = 0;
  // An entry missing from a mapped axis can have start level -1; the loop then adds nothing.
  const int nStart = GetStartLevel(nIndex);
  for (int level = 0; level <= nStart; ++level) sum += GetLevelBlankSum(nIndex, level);
  return HoldExtent(sum);
}

int CXAxis::DefaultExtent(int nLevel) {
  int64_t extent;
  if (IsColumnAxis()) {
    // A width of 60 gives 79. Without a frame the width is -1, the result stays negative and 100
    // is answered below.
    extent = int64_t(DefaultCellWidth()) * 133 / 100;
  } else {
    int nHeight = m_pSection ? m_pSection->MeasureLevelFont(nLevel) : -1;
    if (nHeight < 0) nHeight = DefaultCellHeight();
    // The level's own font comes first, then the frame's row height: a 13-high font gives 23.
    extent = int64_t(nHeight) + 10;
  }
  if (extent < 0) return IsColumnAxis() ? 100 : 20;
  return HoldExtent(extent);
}

// The header runs across the axis, so the measures swap against DefaultExtent: a column header is
// sized from the row height, (13 + 8) * 2 = 42, and a row header from the column width.
int CXAxis::DefaultHeaderExtent() {
  const int64_t extent =
      IsColumnAxis() ? (int64_t(DefaultCellHeight()) + 8) * 2 : int64_t(DefaultCellWidth()) * 133 / 100;
  if (extent < 0) return IsColumnAxis() ? 30 : 80;
  return HoldExtent(extent);
}

int CXAxis::GetLevelExtent(int nIndex, int nLevel) {
  const int nActual = ToActual(nIndex);
  if (nLevel == 0 && m_pSection) {
    // A reference, so that the reset below reaches the section. The pending extent is written to
    // the model once and then set to -1, which means that this getter can change the model.
    int &nPending = IsColumnAxis() ? m_pSection->m_nPendingColExtent : m_pSection->m_nPendingRowExtent;
    // Kept until there is an entry to take it.
    if (nPending > 0 && nActual >= 0) {
      m_pAxes->SetNestLevelValue(m_nAxis, nActual, AxesLevel(nActual, 0), nPending, AXIS_LIST_DISPLAYED);
      nPending = -1;
    }
    int nStored = 0;
    // The view's header extent stands for level 0 and wins over the model; outer levels do not
    // look at it.
    if (LookupExtent(kHeaderKey, nStored)) return nStored;
  }
  // Does not recurse: with the total header on, GetHeaderExtent does not ask for level extents.
  if (m_pSection && m_pSection->m_bTotalHeader) return GetHeaderExtent();
  const int nValue = nActual < 0 ? 0 : m_pAxes->GetNestLevelValue(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED);
  // Here 0 counts as unset too, unlike an entry's extent.
  return nValue > 0 ? nValue : DefaultHeaderExtent();
}

int CXAxis::GetHeaderExtent() {
  if (m_pSection && m_pSection->m_bTotalHeader) {
    int nExtent = m_pAxes->GetAxisExtent(m_nAxis);
    // Overrides the model's value when the view holds a header extent; otherwise nExtent has to
    // stay as the model gave it.
    LookupExtent(kHeaderKey, nExtent);
    if (nExtent > 0) return nExtent;
  } else if (const int nDepth = GetDepth(0); nDepth >= 1) {
    int64_t sum = 0;
    // Entry 0 stands for the whole axis: level extents of 80 and 60 make a header of 140.
    for (int level = 0; level < nDepth; ++level) sum += GetLevelExtent(0, level);
    return HoldExtent(sum);
  }
  return DefaultHeaderExtent();
}

// Answers the outermost level at which the entry opens a group. A start depth equal to the entry's
// depth is brought down to the last valid level: with depth 3, 3 becomes 2 while 1 stays 1.
int CXAxis::GetStartLevel(int nIndex) const {
  CAxisMap *pMap = GetMap();
  if (!pMap) return 0;
  const int g = pMap->GetGroupStartDepth(nIndex);
  return g == GetDepth(nIndex) ? g - 1 : g;
}

// The counterpart for groups the entry closes, with the same step down at full depth.
int CXAxis::GetEndLevel(int nIndex) const {
  const int g = GetEndDepth(nIndex);
  return g == GetDepth(nIndex) ? g - 1 : g;
}

int CXAxis::GetEndDepth(int nIndex) const {
  CAxisMap *pMap = GetMap();
  return pMap ? pMap->GetGroupEndDepth(nIndex) : 0;
}

// Level nLevel itself is not tested, and nLevel 0 is true for any entry.
BOOL CXAxis::EndsBelow(int nIndex, int nLevel) const {
  for (int level = 0; level < nLevel; ++level)
    if (!IsLevelEnd(nIndex, level)) return 0;
  return 1;
}

LONG CXAxis::GetMemberFormatId(int nLevel) const {
  const int nActual = ToActual(m_nCurrent);
  return m_pAxes->GetMemberFormatId(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED);
}

LONG CXAxis::GetMemberFormat(int nIndex, int nLevel, int nBlank) const {
  const int nActual = ToActual(nIndex);
  return m_pAxes->GetMemberOrBlankFormatId(m_nAxis, nActual, AxesLevel(nActual, nLevel), nBlank, AXIS_LIST_DISPLAYED);
}

CString CXAxis::GetLabel(int nLevel) const {
  const int nActual = ToActual(m_nCurrent);
  CSectionFrame *pFrame = m_pSection ? m_pSection->m_pFrame : nullptr;
  // Indented labels are for rows without nesting, where no outer column shows the hierarchy.
  if (!IsColumnAxis() && pFrame && pFrame->m_bAutoIndent && GetDepth(m_nCurrent) <= 1) {
    CString label;
    m_pAxes->GetIndentedMemberLabel(label, m_nAxis, nActual, AxesLevel(nActual, nLevel), 0);
    return label;
  }
  const char *pszLabel = m_pAxes->GetMemberLabel(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED, 0);
  return CString(pszLabel);
}

int CXAxis::DefaultCellHeight() const {
  return m_pSection && m_pSection->m_pFrame ? m_pSection->m_pFrame->GetDefaultRowHeight() : -1;
}

int CXAxis::DefaultCellWidth() const {
  return m_pSection && m_pSection->m_pFrame ? m_pSection->m_pFrame->GetDefaultColumnWidth() : -1;
}

// ---- orientation ------------------------------------------------------------------

void CXRowAxis::MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const {
  *pOut = CRect(nAcross, nAlong, AddLong(nAcross, nAcrossSize), AddLong(nAlong, nAlongSize));
}

// Along is x here and y for rows: along 40 by 20 and across 10 by 60 gives (40, 10, 60, 70), and
// (10, 40, 70, 60) on the row axis.
void CXColumnAxis::MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const {
  *pOut = CRect(nAlong, nAcross, AddLong(nAlong, nAlongSize), AddLong(nAcross, nAcrossSize));
}

// An entry ending exactly on the edge still fits: 80 + 20 is not past 100. The sum is 64-bit, so a
// far position cannot wrap round and seem to fit.
BOOL CXRowAxis::IsPastEnd(int, int, int, int nBottom) {
  return nBottom < int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0);
}

BOOL CXColumnAxis::IsPastEnd(int, int, int nRight, int) {
  return nRight < int64_t(m_nPos) + GetExtent(m_nCurrent, 0, 0);
}

BOOL CXRowAxis::IsBefore(int, int, int, int y, int nLimit) const { return y < nLimit; }
BOOL CXColumnAxis::IsBefore(int, int, int x, int, int nLimit) const { return x < nLimit; }

// Mind the order: true when the second rectangle ends before the first; equal ends give false.
BOOL CXRowAxis::EndsBefore(const CRect &first, const CRect &second) const { return second.bottom < first.bottom; }
BOOL CXColumnAxis::EndsBefore(const CRect &first, const CRect &second) const { return second.right < first.right; }

int CXRowAxis::GetAvailableExtent(CDC *pDC) { return m_pSection ? m_pSection->GetHeight(pDC, TRUE) : 0; }
int CXColumnAxis::GetAvailableExtent(CDC *pDC) { return m_pSection ? m_pSection->GetWidth(pDC, TRUE) : 0; }

// The along coordinate is the running position, so the point follows the walk.
void CXRowAxis::MakePoint(CPoint *pOut, int nAcross) const { *pOut = CPoint(nAcross, m_nPos); }
void CXColumnAxis::MakePoint(CPoint *pOut, int nAcross) const { *pOut = CPoint(m_nPos, nAcross); }
