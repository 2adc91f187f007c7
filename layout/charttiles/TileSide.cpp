/*
 * Finds the tile around an axis index and works out its bounds, offset and size, for the column
 * axis and the row axis. Layout does the common walk and calls GetEntryExtent and GetTileExtent,
 * which the two derived sides override, so their results depend on how far Layout has filled
 * m_nFirst, m_nLast and m_bValid. FitTo and GetIndexAt work on those fields and need a successful
 * Layout first. Sums run in 64 bits and go back to int through HoldExtent. Without an extent map
 * the default sizes apply.
 */
#include "TileSide.h"

#include <algorithm>

#include "AxisMap.h"
#include "CString.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "VZBase.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"

namespace {

CMainView *ViewOf(const CXLabelSection *pSection) {
  return pSection && pSection->m_pFrame ? pSection->m_pFrame->GetView() : nullptr;
}

}  // namespace

CString GetDimensionLineLabel(CMainDoc *pDoc) {
  CZRDatagrid *pGrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
  CZRDimensionObject *pLast = pLine && pLine->GetObjectCount() > 0 ? pLine->GetObject(pLine->GetObjectCount() - 1)
                                                                  : nullptr;
  return pLast ? pLast->GetLabel() : CString();
}

BOOL HasGroupSummary(const CXAxis &axis) {
  CAxisMap *pMap = axis.GetMap();
  return pMap && pMap->HasGroupSummary();
}

BOOL IsFirstEntryMeasure(const CXAxis &axis) {
  const int nActual = axis.ToActual(0);
  return nActual >= 0 && axis.GetAxes() &&
         axis.GetAxes()->IsMemberMeasure(axis.GetAxisNumber(), nActual, axis.AxesLevel(nActual, 0),
                                         AXIS_LIST_DISPLAYED);
}

// ---- CTileSide ------------------------------------------------------------------------------

CTileSide::CTileSide(CXLabelSection *pSection)
    : m_pSection(pSection), m_pAxis(pSection ? pSection->GetAxis() : nullptr),
      m_bSquare(pSection ? pSection->IsSquareTiles() : 0) {}

BOOL CTileSide::IsTrailingSummary(int nIndex) const {
  return m_pAxis->IsSummary(nIndex, 0) && m_pAxis->IsLevelEnd(nIndex, 0);
}

BOOL CTileSide::EndsTile(int nIndex) const { return m_pAxis->GetEndDepth(nIndex) > 0 || IsTrailingSummary(nIndex); }

CVZBase *CTileSide::GetChart() const {
  return m_pSection && m_pSection->m_pFrame ? m_pSection->m_pFrame->GetChart() : nullptr;
}

// Returns 0 with m_bEnd set when nothing but trailing summaries is left from the index on; a
// negative index counts as 0. With m_bMeasureTiles off the bounds are still found, but m_nExtent
// stays 0.
BOOL CTileSide::Layout(int nIndex) {
  m_bValid = 0;
  m_bEnd = 0;
  m_nExtent = 0;
  const int n = m_pAxis ? m_pAxis->GetCount() : 0;
  if (nIndex < 0) nIndex = 0;
  if (nIndex >= n) {
    m_bEnd = 1;
    return 0;
  }
  int nFirst = nIndex;
  while (IsTrailingSummary(nFirst))
    if (++nFirst >= n) {
      m_bEnd = 1;
      return 0;
    }
  // Never back past an entry that ends a tile: the tile then always
  // reaches the index, and walks from tile to tile move on.
  while (nFirst > 0 && m_pAxis->GetStartLevel(nFirst) == 0 && !EndsTile(nFirst - 1)) --nFirst;
  m_nFirst = std::max(nFirst, m_nMinFirst);
  // The offset walk uses a clone on this same axis. Its Layout puts the current entry back, so the
  // one saved below is still the caller's.
  m_nStart = m_bMeasureStart ? GetStartOffset(m_nFirst) : 0;

  // Each entry is measured as the axis's current one.
  const int nSavedCurrent = m_pAxis->GetCurrent();
  const int nSavedPos = m_pAxis->GetPosition();
  // The sum is the tile's own: a side laid out again starts afresh.
  if (m_bMeasureTiles) m_nSum = 0;
  int64_t sum = 0;
  int i = m_nFirst;
  for (;; ++i) {
    m_pAxis->MoveTo(i, nSavedPos);
    // m_bValid is still 0 here, so a header entry gives its plain width without the title room.
    // Three plain columns sum to 180 and GetTileExtent makes that 280; with the flag already set
    // the first would give 160 and the title would count twice.
    if (m_bMeasureTiles) sum += GetEntryExtent(i);
    if (EndsTile(i) || i + 1 >= n) break;
  }
  m_pAxis->MoveTo(nSavedCurrent, nSavedPos);
  if (m_bMeasureTiles) m_nSum = HoldExtent(sum);

  m_bValid = 1;
  m_nLast = i;
  if (m_nLast < nIndex) return 0;
  // Needs the final m_nFirst and m_nLast: the stored extent's key and the entry count come from
  // them.
  if (m_bMeasureTiles) m_nExtent = GetTileExtent(m_nSum);
  return 1;
}

int CTileSide::GetStartOffset(int nIndex) const {
  const int nSectionFirst = m_pSection ? m_pSection->GetFirst() : 0;
  if (nIndex <= nSectionFirst) return 0;
  std::unique_ptr<CTileSide> pWalk = Clone();
  if (!pWalk) return 0;
  // Keeps the clone's Layout from calling GetStartOffset again, which would recurse without end.
  pWalk->m_bMeasureStart = 0;
  pWalk->m_bMeasureTiles = 1;
  int64_t start = 0;
  for (int i = nSectionFirst;;) {
    pWalk->Layout(i);
    if (pWalk->m_bEnd || !pWalk->m_bValid || pWalk->m_nLast >= nIndex) break;
    start += pWalk->m_nExtent;
    i = std::max(pWalk->m_nLast + 1, i + 1);
  }
  return HoldExtent(start);
}

int CTileSide::GetTileKey(int nIndex) const {
  const int nDisplay = m_pAxis ? m_pAxis->ToActual(nIndex) : -1;
  CReportAxes *pAxes = m_pAxis ? m_pAxis->GetAxes() : nullptr;
  if (nDisplay < 0 || !pAxes) return -1;
  const int nAxis = m_pAxis->GetAxisNumber();
  const int nActual = pAxes->ToActualIndex(nAxis, nDisplay);
  if (nActual < 0 || nActual >= pAxes->GetMemberCount(nAxis, AXIS_LIST_ACTUAL)) return -1;
  // Counts the group ends before the entry, leaving out those at level 0. With ends at actual
  // entries 2 and 5, entries 3 to 5 all get key 1.
  int nKey = 0;
  for (int j = 0; j < nActual; ++j)
    if (pAxes->GetGroupEndCount(nAxis, j, AXIS_LIST_ACTUAL) > 0 &&
        !IsGroupEndAt(pAxes, nAxis, j, 0, AXIS_LIST_ACTUAL))
      ++nKey;
  return nKey;
}

BOOL CTileSide::LookupStoredExtent(int &nValue) const {
  return m_pExtentMap && m_pExtentMap->Lookup(GetTileKey(m_nFirst), nValue);
}

void CTileSide::FitTo(int nExtent) {
  // A tile keeps its first entry, so a walk over pages always moves on.
  while (m_nExtent > nExtent && m_nLast > m_nFirst) {
    // The entry is measured before m_nLast drops, because a square header tile divides by the
    // current entry count. A 280 wide tile of three plain columns fitted to 200 goes to 220, then
    // 160, and keeps one entry.
    m_nExtent = HoldExtent(int64_t(m_nExtent) - GetEntryExtent(m_nLast));
    --m_nLast;
  }
}

// ---- CHeaderTileSide --------------------------------------------------------------------------

CHeaderTileSide::CHeaderTileSide(CXLabelSection *pSection) : CTileSide(pSection) {
  if (CMainView *pView = ViewOf(pSection)) m_pExtentMap = pView->GetColumnChartExtentMap(m_bSquare);
}

int CHeaderTileSide::GetTitleExtent() const {
  CVZBase *pChart = GetChart();
  return pChart && pChart->IsXYChart() ? kXYTitleExtent : kTitleExtent;
}

int CHeaderTileSide::GetEntryCount() const {
  // In a single-level header the last entry counts only with a group summary: entries 0 to 3 give
  // 4 with one and 3 without.
  if (!IsSingleLevel(*m_pAxis)) return m_nLast - m_nFirst + 1;
  return m_nLast - m_nFirst + (HasGroupSummary(*m_pAxis) ? 1 : 0);
}

int CHeaderTileSide::GetEntryExtent(int nIndex) {
  if (!m_bValid) return m_pAxis->IsSummary(nIndex, 0) ? 0 : kEntryExtent;
  int v = 0;
  if (!LookupStoredExtent(v)) v = m_bSquare ? kSquareTileExtent : kEntryExtent;
  // A square tile's stored value is the whole tile's width, shared out in whole units: 330 over 4
  // entries gives 82 each.
  if (m_bSquare) return v / std::max(GetEntryCount(), 1);
  return nIndex == std::max(m_nFirst, m_nMinFirst) ? HoldExtent(int64_t(v) + GetTitleExtent()) : v;
}

int CHeaderTileSide::GetTileExtent(int nSum) {
  int v = 0;
  if (!LookupStoredExtent(v)) return m_bSquare ? kSquareTileExtent : HoldExtent(int64_t(nSum) + GetTitleExtent());
  if (m_bSquare) return v;
  // For other charts the stored value is the width of one column: 4 entries at 80 plus a title of
  // 100 make 420.
  const int nExtent = HoldExtent(GetTitleExtent() + int64_t(GetEntryCount()) * v);
  if (m_nSum > nExtent) m_nSum = nExtent;
  return nExtent;
}

int CHeaderTileSide::GetIndexAt(int nPosition, int nIndex) {
  const int m = std::max(GetEntryCount(), 1);
  int64_t p = nPosition;
  if (nIndex >= 0) {
    // Scales the position by the share of entries from nIndex on; a negative nIndex leaves it as
    // it is. With 4 entries from 0, nIndex 2, extent 420 and position 20, the position becomes 40
    // and the result (420 + 40 - 100) / 4 = 90.
    const int64_t nScale = int64_t(m) + m_nFirst - nIndex;
    if (nScale != 0) p = p * m / nScale;
  }
  return HoldExtent((int64_t(m_nExtent) + p - GetTitleExtent()) / m);
}

// ---- CLegendTileSide --------------------------------------------------------------------------

CLegendTileSide::CLegendTileSide(CXLabelSection *pSection) : CTileSide(pSection) {
  if (CMainView *pView = ViewOf(pSection)) m_pExtentMap = pView->GetRowChartExtentMap();
}

int CLegendTileSide::GetEntryExtent(int nIndex) {
  int64_t sum = 0;
  if (!m_pAxis->IsSummary(nIndex, 0))
    for (int level = m_pAxis->GetStartLevel(nIndex); level >= 0; --level)
      if (!m_pAxis->IsLevelEnd(nIndex, level)) sum += m_pAxis->GetExtent(nIndex, level, 0);
  // Entry 0 of such a legend carries one more line, measured at the axis's current entry, which is
  // why Layout moves the axis before measuring.
  if (nIndex == 0 && IsSingleLevel(*m_pAxis) && !HasGroupSummary(*m_pAxis))
    sum += m_pAxis->GetExtent(m_pAxis->GetCurrent(), 0, 0);
  return HoldExtent(sum);
}

int CLegendTileSide::GetTileExtent(int nSum) {
  // An empty tile stays at 0 instead of taking the minimum. Otherwise the lines set the lower
  // bound: a sum of 180 gives 300 without a stored extent, and a sum of 280 with 250 stored stays
  // 280.
  if (nSum == 0) return 0;
  int v = 0;
  return std::max(nSum, LookupStoredExtent(v) ? v : kMinimumTileHeight);
}
