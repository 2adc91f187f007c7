#include "ChartSection.h"

#include "LabelSection.h"
#include "TileSide.h"

CChartSection::CChartSection(CSectionFrame *pFrame, CXLabelSection *pLegend, CXLabelSection *pHeader)
    : CXSection(pFrame), m_pLegend(pLegend), m_pHeader(pHeader) {}

BOOL CChartSection::GetContentExtent(CDC *, CRect *pOut, BOOL) {
  if (pOut) pOut->SetRectEmpty();
  return 1;
}

void CChartSection::Draw(CDC *, const CRect &, int, int, DWORD) {}
void CChartSection::DrawTiles(CDC *, CVZBase *, int, int, DWORD) {}
void CChartSection::DrawTile(CDC *, CVZBase *, CTileSide &, CTileSide &, BOOL, BOOL &, DWORD) {}
void CChartSection::DrawGridLines(CDC *) {}
