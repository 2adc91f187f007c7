/*
 * Draws a compound chart by walking row tiles in an outer loop and column tiles in an inner one,
 * pointing one shared chart object at a different block of data for each pair. The two label
 * sections must be laid out beforehand, because their first entries, sizes and line extents decide
 * where tiles and grid lines fall. The device context is restored after the tiles, and the grid
 * lines and the outline go on last. On page layouts a column tile can be cut, and the chart is
 * told which of its ends the page holds.
 */
#include "ChartSection.h"

#include <algorithm>

#include "LabelSection.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "TileSide.h"
#include "VZBase.h"

namespace {

// Restores the device context to the state saved at construction.
class CSavedDC {
public:
  // Saved states nest: the one DrawTile makes for a single tile is undone before the one Draw
  // holds around the whole walk.
  explicit CSavedDC(CDC *pDC) : m_pDC(pDC), m_nState(pDC->SaveDC()) {}
  ~CSavedDC() { m_pDC->RestoreDC(m_nState); }
  CSavedDC(const CSavedDC &) = delete;
  CSavedDC &operator=(const CSavedDC &) = delete;
  int GetState() const { return m_nState; }

private:
  CDC *m_pDC;
  int m_nState;
};

}  // namespace

CChartSection::CChartSection(CSectionFrame *pFrame, CXLabelSection *pLegend, CXLabelSection *pHeader)
    : CXSection(pFrame), m_pLegend(pLegend), m_pHeader(pHeader) {}

// A hidden section being printed reports an empty extent but still answers 1, so the return value
// does not tell the two cases apart.
BOOL CChartSection::GetContentExtent(CDC *pDC, CRect *pOut, BOOL) {
  pOut->SetRectEmpty();
  if (!IsVisible() && pDC->IsPrinting()) return 1;
  pOut->right = HoldExtent(SumOfLineExtents(m_pHeader));
  pOut->bottom = HoldExtent(SumOfLineExtents(m_pLegend));
  return 1;
}

void CChartSection::Draw(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) {
  if (!pDC) return;
  if (m_pLegend) m_bExtentDown = m_pLegend->m_bExtentDown;
  if (m_pHeader) m_bExtentRight = m_pHeader->m_bExtentRight;
  m_rect = rect;
  CVZBase *pChart = m_pFrame ? m_pFrame->GetChart() : nullptr;
  {
    // The block closes before the grid lines, so that what the charts changed in the context is
    // undone by then. m_nSavedState refers to a live saved state only while m_bStateSaved is 1.
    CSavedDC saved(pDC);
    m_nSavedState = saved.GetState();
    m_bStateSaved = 1;
    if (pChart && m_pLegend && m_pHeader) DrawTiles(pDC, pChart, nFirstRow, nFirstCol, nFlags);
  }
  m_bStateSaved = 0;
  if (m_pFrame && m_pFrame->m_bDataGrid) DrawGridLines(pDC);
  DrawOutline(pDC);
}

void CChartSection::DrawTiles(CDC *pDC, CVZBase *pChart, int nFirstRow, int nFirstCol, DWORD nFlags) {
  const BOOL bPages = pDC->IsPageLayout();
  CHeaderTileSide header(m_pHeader);
  const int64_t W = m_pHeader->GetWidth(pDC, 0);
  CLegendTileSide legend(m_pLegend);
  const int64_t H = m_pLegend->GetHeight(pDC, 0);

  legend.Layout(m_pLegend->GetFirst());
  // Entries scrolled off to the left must not widen the first column tile, so the side may not
  // begin before the header's first entry.
  header.m_nMinFirst = m_pHeader->GetFirst();
  header.Layout(m_pHeader->GetFirst());
  if (legend.m_bEnd || header.m_bEnd) return;

  BOOL bPrepared = 0;
  CellPos first;
  first.row = nFirstRow;
  first.col = nFirstCol;
  for (BOOL bFirstRow = 1; !legend.m_bEnd && legend.m_bValid && legend.m_nStart < H; bFirstRow = 0) {
    // On a page, a row tile after the first is drawn only if it fits whole: with H = 600, a tile
    // at 450 of extent 200 ends at 650 and stops the walk.
    if (bPages && ((!bFirstRow && int64_t(legend.m_nStart) + legend.m_nExtent > H) || legend.m_nFirst < nFirstRow))
      break;
    for (BOOL bFirstColumn = 1; !header.m_bEnd && header.m_bValid && header.m_nStart < W; bFirstColumn = 0) {
      // The next tile follows the whole tile, also when it was cut to the page.
      const int nLast = header.m_nLast;
      if (bPages) {
        // The first column tile is cut to the width, so that a tile wider than the page still gets
        // drawn; later ones must fit whole.
        if (bFirstColumn)
          header.FitTo(HoldExtent(W));
        else if (int64_t(header.m_nStart) + header.m_nExtent > W)
          break;
      }
      DrawTile(pDC, pChart, header, legend, bFirstRow, bPrepared, first, nFlags);
      header.Layout(nLast + 1);
    }
    // The same column tiles are walked again under the next row tile, so the header side goes back
    // to its start.
    header.Layout(m_pHeader->GetFirst());
    legend.Layout(legend.m_nLast + 1);
  }
  m_nLastRowTile = -1;
  m_nLastColumnTile = -1;
}

void CChartSection::DrawTile(CDC *pDC, CVZBase *pChart, const CHeaderTileSide &header, const CLegendTileSide &legend,
                             BOOL bFirstRow, BOOL &bPrepared, CellPos &first, DWORD nFlags) {
  const BOOL bPages = pDC->IsPageLayout();
  CXAxis &columns = *header.m_pAxis;
  CXAxis &rows = *legend.m_pAxis;
  // One chart shows a whole single-level header; without a summary of its
  // own, only a measure column takes the place of one.
  int nColumns = header.m_nLast - header.m_nFirst + 1;
  // The last entry is left out of the block here: five entries give four columns, while a lone
  // entry still gives one.
  if (IsSingleLevel(columns) && !HasGroupSummary(columns) && !IsFirstEntryMeasure(columns))
    nColumns = std::max(nColumns - 1, 1);
  const int nRows = legend.m_nLast - legend.m_nFirst + 1;
  const int nRow = pChart->IsSingleRow() ? legend.m_nFirst : rows.ToActual(legend.m_nFirst);
  // The chart object is shared by the tiles, so its block must be set before BeginTile, Draw or
  // Render is called.
  pChart->SetTile(nRow, header.m_nFirst, nRows, nColumns);
  m_nLastRowTile = legend.m_nFirst;
  m_nLastColumnTile = header.m_nFirst;

  const int64_t left = (bPages ? m_rect.left : 0) + int64_t(GetOffsetX(pDC));
  const int64_t top = (bPages ? m_rect.top : 0) + int64_t(GetOffsetY(pDC));
  const int64_t x = left + header.m_nStart, y = top + legend.m_nStart;
  CRect rect(HoldExtent(x), HoldExtent(y), HoldExtent(x + header.m_nExtent), HoldExtent(y + legend.m_nExtent));
  if (bFirstRow) rect.bottom = std::min(rect.bottom, HoldExtent(top + GetHeight(pDC, 0)));
  rect.InflateRect(-2, -2);

  CSavedDC saved(pDC);
  // BeginTile runs once per drawing, with the rectangle of the first tile drawn; bPrepared lives
  // in DrawTiles and carries this over to the later tiles.
  if (!bPrepared) {
    pChart->BeginTile(pDC, rect.left, rect.top, rect.right, rect.bottom);
    bPrepared = 1;
  }
  if (!bPages) {
    pChart->Draw(pDC, rect.left, rect.top, rect.right, rect.bottom);
    return;
  }
  // Where the column tile really begins and ends, regardless of the page.
  CHeaderTileSide whole(header);
  // With these limits lifted, the copy finds the tile's full range while the caller's side keeps
  // its place. For a tile of entries 0 to 9 on a page starting at entry 4, the copy begins at 0,
  // which is below 4, so the begin flag is cleared; both sides end at 9, so the end flag is set.
  whole.m_bMeasureStart = 0;
  whole.m_nMinFirst = -1;
  whole.Layout(header.m_nFirst);
  const BOOL bBegins = whole.m_bValid && whole.m_nFirst >= header.m_nMinFirst;
  const BOOL bEnds = whole.m_bValid && header.m_nLast == whole.m_nLast;
  // The two tile bits are overwritten whatever the caller passed; the other bits go through
  // unchanged.
  DWORD nTileFlags = nFlags;
  nTileFlags = bBegins ? nTileFlags | CVZBase::kRenderTileBegins : nTileFlags & ~DWORD(CVZBase::kRenderTileBegins);
  nTileFlags = bEnds ? nTileFlags | CVZBase::kRenderTileEnds : nTileFlags & ~DWORD(CVZBase::kRenderTileEnds);
  // The position is passed by address and shared by the tiles of one drawing, so a change made to
  // it while rendering one tile is seen by the next.
  pChart->Render(pDC, rect.left, rect.top, rect.right, rect.bottom, &first, nTileFlags);
}

void CChartSection::DrawGridLines(CDC *pDC) {
  if (!m_pLegend || !m_pHeader || !m_pFrame) return;
  CRect content;
  GetContentExtent(pDC, &content, 0);
  const int width = GetWidth(pDC, 0), height = GetHeight(pDC, 0);

  // Rows: the legend's own pens, or the grid pen where an outer level's
  // line follows.
  const int right = std::min<int>(content.Width(), width);
  // The kind of legend decides the pens: a standard layout takes them from the axis entry, another
  // legend uses the frame's grid pen if row detail lines are on.
  const BOOL bStandard = dynamic_cast<CXStandardLayout *>(m_pLegend) != nullptr;
  ForEachLineBoundary(m_pLegend, height, [&](const CXLabelLine &line, int y, int previousLevel) {
    CPen *pPen = nullptr;
    if (bStandard) {
      if (line.nMember >= 0) pPen = GetStartPen(m_pLegend->GetAxis(), line.nMember, line.nLevel, line.nBlank);
    } else if (m_pFrame->m_bRowDetailGrid && line.nLevel > 0 && line.nLevel >= previousLevel) {
      pPen = m_pFrame->GetGridPen();
    }
    DrawEdge(pDC, pPen, 0, y, right, y);
  });

  // Columns: at the tile boundaries only.
  const int bottom = std::min<int>(content.Height(), height);
  ForEachLineBoundary(m_pHeader, width, [&](const CXLabelLine &line, int x, int) {
    // An innermost entry that starts no outer level has start level 0 and gets no line, which
    // keeps lines from running through a chart.
    if (line.bPlaceholder || line.nMember < 0 || line.nStartLevel <= 0) return;
    DrawEdge(pDC, GetStartPen(m_pHeader->GetAxis(), line.nMember, line.nLevel, line.nBlank), x, 0, x, bottom);
  });
  pDC->SelectObject(static_cast<CPen *>(nullptr));
}
