#include "VZBase.h"

#include "AxisMap.h"
#include "ChartCarrier.h"
#include "MainDoc.h"

CVZBase::CVZBase(CMainDoc *pDoc, int nRows, int nCols) : m_pDoc(pDoc), m_nRows(nRows), m_nCols(nCols) {
  // Only the column axis scrolls from construction on.
  m_Scroll[1].nUseBar = 0;
}

CVZBase::~CVZBase() { delete m_pAxisMaps; }

int CVZBase::WriteXml(CXMLElement *) { return 1; }

void CVZBase::ReadXml(CXMLElement *) {}

void CVZBase::Draw(CDC *, int, int, int, int) {}

int CVZBase::Render(CDC *, int, int, int, int, CellPos *, unsigned) { return 0; }

BOOL CVZBase::CheckColumnLimit() const { return m_pDoc ? m_pDoc->IsExplorerMode() : 1; }

BOOL CVZBase::IsSummaryRowShown() const { return m_bTileMode && !IsSingleRow() ? 0 : m_bShowSummaryRow; }

BOOL CVZBase::IsSummaryColumnShown() const { return m_bTileMode ? 0 : m_bShowSummaryCol; }

BOOL CVZBase::UsesScrollBar(int nAxis) const {
  return nAxis >= 0 && nAxis < kScrollAxes ? m_Scroll[nAxis].nUseBar : 0;
}

int CVZBase::GetMaxPrinted(int nAxis) const {
  return nAxis >= 0 && nAxis < kScrollAxes ? m_Scroll[nAxis].nMaxPrinted : 0;
}

int CVZBase::SetTileMode(BOOL bOn) {
  m_bTileMode = bOn ? 1 : 0;
  if (GetChartType() == CHART_PIE)
    m_bShowSummaryCol = 0;
  return GetChartType();
}

CAxisMap *CVZBase::GetRowMap() const {
  CAxisMapSet *pMaps = const_cast<CVZBase *>(this)->GetAxisMaps();
  return pMaps ? pMaps->GetMap(0) : nullptr;
}

int CVZBase::GetFocusRow() const {
  CAxisMap *pRows = GetRowMap();
  int row = -1;
  if (m_bTileMode) {
    // A tile whose rows open with a measure shows its first row, else its
    // last (the summary closing the group).
    row = pRows && pRows->TestMemberCategory(0, 0, 0) ? m_nTileRow : m_nTileRow + m_nTileRows - 1;
  } else if (m_pDoc) {
    row = !m_bFollowDocRow ? m_nStoredRow : pRows ? pRows->ActualToVisible(m_pDoc->GetCurrentPosition(0)) : -1;
  }
  // A hidden or missing row is no row to show: the first one stands in.
  return row < 0 ? 0 : row;
}

int CVZBase::SetTile(int nRowOffset, int nColOffset, int nRowCount, int nColCount) {
  m_nTileRow = nRowOffset;
  m_nTileCol = nColOffset;
  m_nTileRows = nRowCount;
  m_nTileCols = nColCount;
  CAxisMap *pRows = GetRowMap();
  if (!IsSingleRow() && pRows) {
    m_nTileRow = pRows->ActualToVisible(nRowOffset);
    // Without a group summary the tile's last row is the next group's
    // first, unless the rows open with a measure.
    if (nRowCount > 0 && !pRows->HasGroupSummary() && !pRows->TestMemberCategory(0, 0, 0))
      --m_nTileRows;
  }
  return LoadData(m_pDoc, 0, 0);
}

CAxisMapSet *CVZBase::GetAxisMaps() {
  if (!m_pAxisMaps && m_pDoc)
    m_pAxisMaps = new CAxisMapSet(m_pDoc);
  return m_pAxisMaps;
}

int CVZBase::LoadData(CMainDoc *pDoc, int, int) {
  m_pDoc = pDoc;
  return 1;
}

CVZBase *CreateChart(int nType, CMainDoc *pDoc, int nRows, int nCols, int, int, int nTileMode) {
  if (nType < CHART_PIE || nType > CHART_SCATTER)
    return nullptr;
  auto *pChart = new CChartCarrier(nType, pDoc, nRows, nCols);
  pChart->SetTileMode(nTileMode);
  return pChart;
}
