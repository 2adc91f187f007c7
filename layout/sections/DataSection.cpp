/*
 * Draws the body of a grid by crossing the lines of the row label section with those of the column
 * label section, and fits line sizes to cell text. Both label sections supply all positions and
 * extents, so their lines must be laid out before Draw runs. Draw paints the cells, then the
 * optional grid lines, then the outline, so that the lines lie over the cell patterns. Automatic
 * fit is a separate path: it measures every displayed cell of the chosen rows and hands larger
 * sizes to the view.
 */
#include "DataSection.h"

#include <algorithm>

#include "AxisList.h"
#include "AxisMap.h"
#include "FormatList.h"
#include "FormatPainter.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "XAxis.h"

CXDataSection::CXDataSection(CSectionFrame *pFrame, CXLabelSection *pRowLabels, CXLabelSection *pColumnLabels)
    : CXSection(pFrame), m_pRowLabels(pRowLabels), m_pColumnLabels(pColumnLabels) {
  m_bBorder = 0;
  m_nSavedState = 0;
  m_bStateSaved = 0;
}

CXDataSection::~CXDataSection() = default;

BOOL CXDataSection::GetContentExtent(CDC *pDC, CRect *pOut, BOOL) {
  pOut->SetRectEmpty();
  // A hidden section takes no room on a page but still reports its full extent elsewhere; both
  // cases return 1.
  if (!IsVisible() && pDC->IsPageLayout()) return 1;
  pOut->right = HoldExtent(SumOfLineExtents(m_pColumnLabels));
  pOut->bottom = HoldExtent(SumOfLineExtents(m_pRowLabels));
  return 1;
}

// The column line gives left and right, the row line top and bottom. The labels are asked for
// unclipped rectangles, so clipping happens once, on the crossed result.
BOOL CXDataSection::GetCellRect(CDC *pDC, int nRow, int nColumn, CRect *pOut, BOOL bClip) {
  pOut->SetRectEmpty();
  if (!m_pRowLabels || !m_pColumnLabels) return 0;
  CRect row(0, 0, 0, 0), column(0, 0, 0, 0);
  m_pRowLabels->GetCellRect(pDC, nRow, -1, &row, 0);
  m_pColumnLabels->GetCellRect(pDC, nColumn, -1, &column, 0);
  pOut->SetRect(column.left, row.top, column.right, row.bottom);
  if (bClip) ClipToSection(pDC, *pOut);
  return 1;
}

CFormatAtomCollection *CXDataSection::OrDefault(CFormat *pFormat) const {
  if (pFormat || !m_pFormatList) return pFormat;
  return m_pFormatList->GetDefaultFormat();
}

int CXDataSection::AxesLevel(int nAxis, int nActual, int nLevel) const {
  return ToAxesLevel(m_pAxes, nAxis, nActual, nLevel, AXIS_LIST_DISPLAYED);
}

// A point exactly on the far edge is not beyond it: with a width of 200, x = 200 is still inside
// and 201 is not.
BOOL CXDataSection::IsBeyond(CDC *pDC, int x, int y) { return GetWidth(pDC, 0) < x || GetHeight(pDC, 0) < y; }

void CXDataSection::Draw(CDC *pDC, const CRect &rect) {
  if (!pDC) return;
  if (m_pRowLabels) m_bExtentDown = m_pRowLabels->m_bExtentDown;
  if (m_pColumnLabels) m_bExtentRight = m_pColumnLabels->m_bExtentRight;
  // A saved state number belongs to the device context of one drawing pass, so the flag starts
  // cleared for each.
  m_bStateSaved = 0;
  m_rect = rect;
  DrawCells(pDC);
  if (m_pFrame && m_pFrame->m_bDataGrid) DrawGridLines(pDC);
  DrawOutline(pDC);
}

void CXDataSection::DrawCells(CDC *pDC) {
  if (!m_pRowLabels || !m_pColumnLabels) return;
  const int width = GetWidth(pDC, 0), height = GetHeight(pDC, 0);
  // Returning false ends a walk, returning true goes on to the next line. A line that starts past
  // the visible size stops the walk, while a line that is not shown is merely passed over.
  ForEachLine(m_pRowLabels, [&](const CXLabelLine &row, int64_t y) {
    if (y > height) return false;
    if (!row.bShown) return true;
    ForEachLine(m_pColumnLabels, [&](const CXLabelLine &column, int64_t x) {
      if (x > width) return false;
      if (!column.bShown) return true;
      CRect rect(HoldExtent(x), HoldExtent(y), HoldExtent(x + column.nExtent), HoldExtent(y + row.nExtent));
      const bool bHighlight = row.bHighlight || column.bHighlight;
      // One saved state serves a whole run of highlighted cells, even across rows. For the cells
      // highlighted, highlighted, plain, highlighted, the state is saved before the first,
      // restored before the third and saved again before the fourth.
      if (bHighlight && !m_bStateSaved) {
        m_nSavedState = pDC->SaveDC();
        m_bStateSaved = 1;
      } else if (!bHighlight && m_bStateSaved) {
        pDC->RestoreDC(m_nSavedState);
        m_bStateSaved = 0;
      }
      // A blank on either axis makes this a formatted cell without text. Otherwise both lines need
      // a data index; when one is -1 nothing is drawn.
      if (row.nBlank > 0 || column.nBlank > 0)
        DrawSpanCell(pDC, rect, row, column);
      else if (row.nData != -1 && column.nData != -1)
        DrawDataCell(pDC, rect, row.nData, column.nData);
      return true;
    });
    return true;
  });
  // A highlighted last cell leaves no state behind.
  if (m_bStateSaved) {
    pDC->RestoreDC(m_nSavedState);
    m_bStateSaved = 0;
  }
}

void CXDataSection::DrawSpanCell(CDC *pDC, CRect &rect, const CXLabelLine &row, const CXLabelLine &column) {
  CXAxis *pRowAxis = m_pRowLabels->GetAxis(), *pColumnAxis = m_pColumnLabels->GetAxis();
  if (!m_pFormatList || !pRowAxis || !pColumnAxis) return;
  const DWORD rowId = DWORD(pRowAxis->GetMemberFormat(row.nMember, row.nLevel, row.nBlank));
  const DWORD columnId = DWORD(pColumnAxis->GetMemberFormat(column.nMember, column.nLevel, column.nBlank));
  // There is no single data cell behind a span, hence -1 for both row and column; the format comes
  // from the two members alone.
  m_pCombinedFormat = m_pFormatList->CombineFormats(rowId, columnId, nullptr, -1, -1, AXIS_LIST_DISPLAYED);
  CFormatPainter painter(GetDocument(), pDC, m_pCombinedFormat);
  DrawCell(pDC, rect, painter.ApplyPattern(), 0, 1, 0, nullptr, 0, 0);
}

void CXDataSection::DrawDataCell(CDC *pDC, CRect &rect, int nRow, int nColumn) {
  CMainDoc *pDoc = GetDocument();
  CAxisMap *pRowMap = m_pMaps[0], *pColumnMap = m_pMaps[1];
  if (!pDoc || !m_pFormatList || !m_pAxes || !pRowMap || !pColumnMap) return;
  // From here on row and column index the displayed list, which the document and the axes expect,
  // while nRow and nColumn remain the visible indexes that the maps take.
  const int row = pRowMap->VisibleToActual(nRow), column = pColumnMap->VisibleToActual(nColumn);
  if (row < 0 || column < 0) return;

  CString text;
  CFormat *pCellFormat = nullptr;
  pDoc->GetCellText(text, row, column, 0, 0, nullptr, &pCellFormat, AXIS_LIST_DISPLAYED);
  CFormatPainter painter(pDoc, pDC, OrDefault(pCellFormat));
  // Without a summary breakdown, a group ending at the row or column replaces the cell's own
  // format. If both end, their formats are combined; if one ends, its format is used; if neither
  // does, the cell keeps its own or the default.
  if (!m_pFrame || !m_pFrame->GetSummaryBreakdown()) {
    const int rowLevel = pRowMap->GetSpanEndLevel(nRow, 0, 1);
    const int columnLevel = pColumnMap->GetSpanEndLevel(nColumn, 0, 1);
    const auto formatId = [&](int axis, int index, int level) {
      return level >= 0 ? DWORD(m_pAxes->GetMemberFormatId(axis, index, AxesLevel(axis, index, level),
                                                           AXIS_LIST_DISPLAYED))
                        : DWORD(0);
    };
    const DWORD rowId = formatId(0, row, rowLevel), columnId = formatId(1, column, columnLevel);
    if (rowLevel >= 0 && columnLevel >= 0)
      painter.SetFormat(m_pFormatList->CombineFormats(rowId, columnId, nullptr, row, column, AXIS_LIST_DISPLAYED));
    else if (rowLevel >= 0)
      painter.SetFormatId(rowId);
    else if (columnLevel >= 0)
      painter.SetFormatId(columnId);
  }
  // Alignment and colour are read only after the format has been settled above, otherwise the text
  // would follow the cell's own format inside a group end.
  m_nTextAlign = painter.GetAlignment(2);
  m_nTextColor = int(painter.GetTextColor());
  const BOOL bDrawn = DrawCell(pDC, rect, painter.ApplyPattern(), 0, 1, 0, nullptr, 0, 0);

  if (IsExplorerMode() && !painter.HasCellFontPresence() && m_pFrame) {
    bool bColumnFont = false;
    // The column is handled before the row because the row branch falls back on the column's font.
    // A cell that is a summary on both axes takes the user's row font if there is one, else bold
    // with the user's column font if there is one.
    if (m_pAxes->IsSummaryMember(1, column, AxesLevel(1, column, 0), AXIS_LIST_DISPLAYED)) {
      painter.m_bColumnSummary = 1;
      if (m_pFrame->m_bUserSummaryColumn) {
        painter.m_pColumnSummaryFont = &m_pFrame->m_columnFont;
        bColumnFont = true;
      }
    }
    if (m_pAxes->IsSummaryMember(0, row, AxesLevel(0, row, 0), AXIS_LIST_DISPLAYED)) {
      painter.m_bRowSummary = 1;
      if (m_pFrame->m_bUserSummaryRow) {
        painter.m_pRowSummaryFont = &m_pFrame->m_rowFont;
      } else {
        painter.m_bBold = 1;
        if (bColumnFont) painter.m_pRowSummaryFont = &m_pFrame->m_columnFont;
      }
    }
  }
  // On a page the text depends on DrawCell having reported the cell as drawn; elsewhere it is
  // drawn regardless. ApplyFont has to follow the summary settings above, since they choose the
  // font.
  if (bDrawn || !pDC->IsPageLayout()) {
    painter.ApplyFont();
    CXCellText cell;
    cell.pDC = pDC;
    cell.text = text;
    cell.rect = rect;
    cell.nAlign = m_nTextAlign;
    cell.crColor = COLORREF(m_nTextColor);
    cell.bNumeric = 1;
    cell.nWrap = 0;
    DrawCellText(cell);
  }
}

void CXDataSection::DrawGridLines(CDC *pDC) {
  if (!m_pRowLabels || !m_pColumnLabels || !m_pFrame) return;
  CRect content;
  GetContentExtent(pDC, &content, 0);
  const int width = GetWidth(pDC, 0), height = GetHeight(pDC, 0);
  const bool bFloating = HasFloatingBoundary();
  const int labelsLeft = bFloating ? m_pRowLabels->GetOffsetX(pDC) : 0;
  // Both label edges stay 0 when the row labels do not float; the code below reads them only
  // together with bFloating.
  const int labelsRight = bFloating ? HoldExtent(int64_t(labelsLeft) + m_pRowLabels->GetWidth(pDC, 0)) : 0;
  // Rows: one line above every row line but the first.
  const int right = std::min<int>(content.Width(), width);
  const BOOL bStandard = m_pFrame->IsStandardLayout();
  const int financialMode = m_pFrame->GetFinancialMode();
  ForEachLineBoundary(m_pRowLabels, height, [&](const CXLabelLine &line, int y, int previousLevel) {
    CPen *pPen = nullptr;
    // The standard layout takes the pen from the member that starts at the line. Other layouts use
    // the frame's one grid pen, and only at detail lines not less deep than the line before, or at
    // lines with span level 0 when the financial mode is not 1.
    if (bStandard) {
      if (line.nMember >= 0) pPen = GetStartPen(m_pRowLabels->GetAxis(), line.nMember, line.nLevel, line.nBlank);
    } else if (m_pFrame->m_bRowDetailGrid && (financialMode == 1 || !m_pFrame->m_bShowSummaryRow) && line.nLevel > 0 &&
               line.nLevel >= previousLevel) {
      pPen = m_pFrame->GetGridPen();
    } else if (financialMode != 1 && line.nSpanLevel == 0) {
      pPen = m_pFrame->GetGridPen();
    }
    // With labels from 100 to 180 and a right end of 400, the line is drawn from 0 to 100 and from
    // 180 to 400. The summary part gets the unbroken line.
    if (bFloating && !m_bSummaryPart) {
      // The row labels placed among the columns are not crossed.
      DrawEdge(pDC, pPen, 0, y, labelsLeft, y);
      DrawEdge(pDC, pPen, labelsRight, y, right, y);
    } else {
      DrawEdge(pDC, pPen, 0, y, right, y);
    }
  });

  // Columns: one line left of every column line but the first.
  const int bottom = std::min<int>(content.Height(), height);
  ForEachLineBoundary(m_pColumnLabels, width, [&](const CXLabelLine &line, int x, int) {
    // Placeholders and lines without a member have no start pen to look up, and the edges of
    // floating row labels get no column line from here.
    const bool bSkip = line.bPlaceholder || line.nMember < 0 || (bFloating && (x == labelsLeft || x == labelsRight));
    if (!bSkip)
      DrawEdge(pDC, GetStartPen(m_pColumnLabels->GetAxis(), line.nMember, line.nLevel, line.nBlank), x, 0, x, bottom);
  });
  pDC->SelectObject(static_cast<CPen *>(nullptr));
}

// ---- automatic fit ----

CSize CXDataSection::MeasureCell(CDC *pDC, int nRow, int nColumn) {
  CMainDoc *pDoc = GetDocument();
  if (!pDC || !pDoc) return CSize(0, 0);
  CString text;
  CFormat *pFormat = nullptr;
  // A cell outside the axes has no text.
  if (m_pAxes && nRow >= 0 && nColumn >= 0 && nRow < m_pAxes->GetMemberCount(0, AXIS_LIST_DISPLAYED) &&
      nColumn < m_pAxes->GetMemberCount(1, AXIS_LIST_DISPLAYED))
    pDoc->GetCellText(text, nRow, nColumn, 0, 0, nullptr, &pFormat, AXIS_LIST_DISPLAYED);
  // One character more than the text keeps a fitted cell from overflowing.
  text += "_";
  CFormatPainter painter(pDoc, pDC, OrDefault(pFormat));
  // Measuring in bold leaves room for summary cells, which may be drawn bold.
  painter.m_bBold = 1;
  painter.ApplyFont();
  const CSize size = pDC->GetTextExtent(text);
  return CSize(HoldExtent(int64_t(size.cx) + kFitMargin), HoldExtent(int64_t(size.cy) + kFitMargin));
}

// Does two jobs in one pass: columns too narrow for this row's text are raised at once, while the
// needed row height is only returned, for the caller to apply. Returns 0 when the view, axes or
// column axis is missing.
int CXDataSection::AutoFitRowCells(CDC *pDC, int nRow) {
  CMainView *pView = m_pFrame ? m_pFrame->GetView() : nullptr;
  CXAxis *pColumnAxis = m_pColumnLabels ? m_pColumnLabels->GetAxis() : nullptr;
  if (!pView || !m_pAxes || !pColumnAxis) return 0;
  const CMainView::CExtentMap *pMap = pView->GetCrosstabExtentMap(1);
  const int count = m_pAxes->GetMemberCount(1, AXIS_LIST_DISPLAYED);
  int tallest = 0;
  for (int column = 0; column < count; ++column) {
    const CSize size = MeasureCell(pDC, nRow, column);
    int current = 0;
    // The current width comes from the view's map first, then from the member, and a negative
    // member extent means the axis default. A column is only ever raised: at a current width of
    // 60, a measured 75 raises it and 50 leaves it alone.
    if (!pMap->Lookup(column, current)) {
      current = m_pAxes->GetMemberExtent(1, column, AxesLevel(1, column, 0), AXIS_LIST_DISPLAYED);
      if (current < 0) current = pColumnAxis->DefaultExtent(0);
    }
    if (size.cx > current) pView->RaiseCrosstabExtent(1, column, size.cx);
    tallest = std::max<int>(tallest, size.cy);
  }
  return tallest;
}

void CXDataSection::AutoFitCells(CDC *pDC, BOOL bLastOnly) {
  CMainView *pView = m_pFrame ? m_pFrame->GetView() : nullptr;
  CXAxis *pRowAxis = m_pRowLabels ? m_pRowLabels->GetAxis() : nullptr;
  if (!pView || !m_pAxes || !pRowAxis) return;
  const int count = m_pAxes->GetMemberCount(0, AXIS_LIST_DISPLAYED);
  // With no rows and bLastOnly set the loop starts at -1, and the row >= 0 test ends it at once.
  for (int row = bLastOnly ? count - 1 : 0; row >= 0 && row < count; ++row) {
    int current = m_pAxes->GetMemberExtent(0, row, AxesLevel(0, row, 0), AXIS_LIST_DISPLAYED);
    if (current < 0) current = pRowAxis->DefaultExtent(0);
    // Must run for each row even if its height already suffices, because this call also widens the
    // columns.
    const int tallest = AutoFitRowCells(pDC, row);
    if (tallest > current) pView->RaiseCrosstabExtent(0, row, tallest);
  }
}
