// The section of a compound chart that draws the small charts: one per pair
// of a row tile (from the legend layout) and a column tile (from the header
// layout), each fed with its block of the cross-tab, with grid lines at the
// tile boundaries.
#pragma once

#include "Section.h"

class CHeaderTileSide;
class CLegendTileSide;
class CVZBase;
class CXLabelSection;
struct CellPos;

class CChartSection : public CXSection {
public:
  CChartSection(CSectionFrame *pFrame, CXLabelSection *pLegend, CXLabelSection *pHeader);

  // The sums of the label sections' line extents.
  BOOL GetContentExtent(CDC *pDC, CRect *pOut, BOOL bForce) override;

  // Draws the tiles from the label sections' first entries; nFlags is the
  // caller's word handed to a paged chart.
  void Draw(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags);

  CXLabelSection *m_pLegend;
  CXLabelSection *m_pHeader;
  int m_nSavedState = 0;
  BOOL m_bStateSaved = 0;
  int m_nLastRowTile = -1;
  int m_nLastColumnTile = -1;

private:
  void DrawTiles(CDC *pDC, CVZBase *pChart, int nFirstRow, int nFirstCol, DWORD nFlags);
  // One chart for the pair of tiles; the first of a drawing is prepared.
  void DrawTile(CDC *pDC, CVZBase *pChart, const CHeaderTileSide &header, const CLegendTileSide &legend,
                BOOL bFirstRow, BOOL &bPrepared, CellPos &first, DWORD nFlags);
  void DrawGridLines(CDC *pDC);
};
