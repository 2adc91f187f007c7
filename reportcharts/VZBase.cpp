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

int CVZBase::GetFocusRow() const { return 0; }

int CVZBase::SetTile(int nRowOffset, int nColOffset, int nRowCount, int nColCount) {
  m_nTileRow = nRowOffset;
  m_nTileCol = nColOffset;
  m_nTileRows = nRowCount;
  m_nTileCols = nColCount;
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
