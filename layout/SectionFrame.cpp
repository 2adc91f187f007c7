/*
 * Draws a crosstab frame made of several section slots and works out its page breaks.
 * PrepareSections creates the sections and hands them the axis maps; RebuildSectionMaps sets what
 * those maps hide and rebuilds them. The drawing methods here end in DrawSections, which takes the
 * datagrid, axes and format list from the view's document before it places anything. The type of
 * the row label section decides between standard and financial layout, and the summary flags
 * together with the maps decide whether a summary may float.
 */
#include "SectionFrame.h"

#include <cstdlib>

#include "AxisMap.h"
#include "AxisNest.h"
#include "FinancialLayout.h"
#include "FormatList.h"
#include "FormatPainter.h"
#include "MainDoc.h"
#include "MainView.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "StandardLayout.h"
#include "Section.h"
#include "XAxis.h"
#include "ZRDatagrid.h"
#include "vDC.h"

namespace {
constexpr DWORD kSectionFrameKind = 0x027;
}

CSectionFrame::CSectionFrame() : CDataScrollFrame(kSectionFrameKind) {
  m_rowFont.SetDefault();
  m_columnFont.SetDefault();
}

CSectionFrame::CSectionFrame(DWORD nKind) : CSectionFrame() { m_nKind = nKind; }

CSectionFrame::~CSectionFrame() { CSectionFrame::ReleaseResources(); }

// Gives the address of the member rather than its value, so ReleaseResources can delete a section
// and clear its pointer. The table's order defines the indexes; an index out of range gives null.
CXSection **CSectionFrame::SectionSlot(int nIndex) {
  CXSection **slots[kSections] = {&m_pRowLabels, &m_pColLabels, &m_pData,   &m_pRowLabels2,
                                  &m_pData21,    &m_pColLabels2, &m_pData12, &m_pData22};
  return nIndex >= 0 && nIndex < kSections ? slots[nIndex] : nullptr;
}

// Clears each pointer after deleting, so a second call, such as the destructor's, finds no section
// left to delete.
void CSectionFrame::ReleaseResources() {
  m_nullPen.DeleteObject();
  m_gridPen.DeleteObject();
  for (int i = 0; i < kSections; ++i) {
    CXSection **ppSection = SectionSlot(i);
    delete *ppSection;
    *ppSection = nullptr;
  }
}

BOOL CSectionFrame::IsSummaryShown(int nAxis) const {
  switch (nAxis) {
  case 0:
    return m_bShowSummaryRow;
  case 1:
    return m_bShowSummaryColumn;
  case 2:
    return 1;
  default:
    return 0;
  }
}

// Axes 0 and 1 return the new flag. Another axis stores nothing and returns nAxis - 1, so axis 2
// gives 1.
int CSectionFrame::SetSummaryShown(int nAxis, BOOL bShow, void *) {
  if (nAxis == 0)
    m_bShowSummaryRow = bShow;
  else if (nAxis == 1)
    m_bShowSummaryColumn = bShow;
  else
    return nAxis - 1;
  return bShow;
}

CMainDoc *CSectionFrame::GetDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

BOOL CSectionFrame::IsExplorerMode() const {
  const CMainDoc *pDoc = GetDocument();
  return pDoc ? pDoc->IsExplorerMode() : 0;
}

// Refreshes the cached pointers on each call, clearing them when there is no view or document.
// Success needs the datagrid and the format list; m_pAxes may still be null, so its users check
// it.
int CSectionFrame::BindDocument() {
  CMainDoc *pDoc = GetDocument();
  m_pDatagrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  m_pAxes = m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr;
  m_pFormatList = pDoc ? pDoc->GetFormatList() : nullptr;
  return m_pDatagrid && m_pFormatList;
}

void CSectionFrame::MeasureFont(CDC *pDC) {
  if (!pDC) return;
  // The default format's font, selected for the measure only.
  CFormatPainter painter(GetDocument(), pDC, static_cast<CFormatAtomCollection *>(nullptr));
  if (m_pFormatList && m_pFormatList->GetDefaultFormat()) {
    painter.SetFormat(m_pFormatList->GetDefaultFormat());
    painter.ApplyFont();
  }
  TEXTMETRICA metrics{};
  pDC->GetTextMetrics(&metrics);
  m_nDefaultRowHeight = std::abs(int(metrics.tmHeight));
  // Six row heights, multiplied in 64 bits so that the product cannot overflow before HoldExtent
  // takes it: a height of 16 passes 96.
  m_nDefaultColumnWidth = HoldExtent(int64_t(m_nDefaultRowHeight) * 6);
}

BOOL CSectionFrame::IsStandardLayout() const {
  // Without a row label section the cast gives null too, so the layout counts as standard.
  return dynamic_cast<const CXFinancialLayout *>(m_pRowLabels) == nullptr;
}

int CSectionFrame::GetFinancialMode() const {
  const auto *pFinancial = dynamic_cast<const CXFinancialLayout *>(m_pRowLabels);
  return pFinancial ? pFinancial->GetSkipSummaries() : 0;
}

int CSectionFrame::GetFloatingLabelWidth(CDC *pDC) {
  if (!HasFloatingBoundary() || !m_pRowLabels) return 0;
  return m_pRowLabels->GetWidth(pDC, 0);
}

namespace {

CXLabelSection *AsLabels(CXSection *pSection) { return dynamic_cast<CXLabelSection *>(pSection); }

}  // namespace

// Measures the last entry, index 4 of 5; -1 means there are no labels, no axis or no entries.
int CSectionFrame::LastEntryExtent(CXSection *pSection) {
  CXLabelSection *pLabels = AsLabels(pSection);
  CXAxis *pAxis = pLabels ? pLabels->GetAxis() : nullptr;
  const int count = pAxis ? pAxis->GetCount() : 0;
  return count > 0 ? pAxis->GetExtent(count - 1, 0, 0) : -1;
}

namespace {

// The nesting levels' SummaryHidden values of the axis's first nest,
// innermost first; 1 for a level without its object.
void ReadLevelFlags(CReportAxes *pAxes, int nAxis, CArray<int, int> &flags) {
  const int count = pAxes ? pAxes->GetNestLevelCount(nAxis) : 0;
  flags.SetSize(count);
  CReportAxis *pAxis = pAxes ? pAxes->GetAxis(nAxis) : nullptr;
  CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr;
  for (int i = 0; i < count; ++i) {
    const CNestingLevel *pLevel = pNest ? CNestingGroup::GetLevelInNest(pNest->m_pInnermost, i) : nullptr;
    flags[i] = pLevel ? pLevel->m_bSummaryHidden : 1;
  }
}

// Puts the label layouts' first lines back however the drawing ends.
class FirstLinesKept {
public:
  FirstLinesKept(CXSection *pRows, CXSection *pColumns) : m_pRows(AsLabels(pRows)), m_pColumns(AsLabels(pColumns)) {
    if (m_pRows) m_nRow = m_pRows->GetFirst();
    if (m_pColumns) m_nColumn = m_pColumns->GetFirst();
  }
  ~FirstLinesKept() {
    if (m_pRows) m_pRows->SetFirst(m_nRow);
    if (m_pColumns) m_pColumns->SetFirst(m_nColumn);
  }
  FirstLinesKept(const FirstLinesKept &) = delete;
  FirstLinesKept &operator=(const FirstLinesKept &) = delete;

private:
  CXLabelSection *m_pRows;
  CXLabelSection *m_pColumns;
  int m_nRow = 0;
  int m_nColumn = 0;
};

// The device context's state saved for the scope.
class SavedDC {
public:
  // RestoreDC(-1) undoes the most recent save, so these scopes must nest, and a SaveDC made inside
  // one must be restored before it ends. The pointer must not be null.
  explicit SavedDC(CDC *pDC) : m_pDC(pDC) { m_pDC->SaveDC(); }
  ~SavedDC() { m_pDC->RestoreDC(-1); }
  SavedDC(const SavedDC &) = delete;
  SavedDC &operator=(const SavedDC &) = delete;

private:
  CDC *m_pDC;
};

}  // namespace

void CSectionFrame::Draw(CDC *pDC, const CRect *pRect, int x, int y) {
  if (!pDC || !pRect) return;
  SavedDC saved(pDC);
  MeasureFont(pDC);
  FirstLinesKept kept(m_pRowLabels, m_pColLabels);
  // x and y are no coordinates here: they become the first row and the first column.
  DrawSections(pDC, *pRect, x, y, GetDrawFlags());
}

void CSectionFrame::Paint(CDC *, const CRect *pRect, int x, int y) {
  CvDC dc;
  Draw(&dc, pRect, x, y);
}

DWORD CSectionFrame::GetDrawFlags() {
  DWORD nFlags = DRAW_ROW_LABELS | DRAW_COLUMN_LABELS;
  if (CanFloatSummaryRow()) nFlags |= DRAW_SUMMARY_ROW;
  if (CanFloatSummaryColumn()) nFlags |= DRAW_SUMMARY_COLUMN;
  return nFlags;
}

int CSectionFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!pDC) return 0;
  SavedDC saved(pDC);
  MeasureFont(pDC);
  m_bDrawing = 1;
  const CXLabelSection *pRows = AsLabels(m_pRowLabels);
  const CXLabelSection *pColumns = AsLabels(m_pColLabels);
  // Starts at the labels' current first lines, or at 0 without labels. Unlike Draw, nothing here
  // puts those lines back afterwards.
  DrawSections(pDC, rect, pRows ? pRows->GetFirst() : 0, pColumns ? pColumns->GetFirst() : 0, GetDrawFlags());
  m_bDrawing = 1;
  return 1;
}

void CSectionFrame::DrawFrameOwnDC(CRect rect) {
  CvDC dc;
  DrawFrame(&dc, rect);
}

void CSectionFrame::DrawSections(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) {
  if (!pDC) return;
  BeginDraw(pDC, rect);
  if (!m_pView || !BindDocument()) return;
  SavedDC saved(pDC);
  const CMainDoc *pDoc = GetDocument();
  m_bSetsDrawn = pDoc->GetStandardReporting() != nullptr && m_bShowSets;
  // An output device drawing into its own attribute context shows the
  // grid darker; the frame's pen comes back afterwards.
  LOGPEN previous{};
  const bool bGrey = pDC->IsOutputKind() && pDC->GetOutputHandle() == pDC->GetAttribHandle();
  if (bGrey) {
    // The pen's description is saved before the object is deleted, as the pen is rebuilt from it
    // once EndDraw is done.
    m_gridPen.GetLogPen(&previous);
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(6, 0, 0x606060);
  }
  PlaceFloatingSummaries(pDC, rect, nFirstRow, nFirstCol, nFlags);
  EndDraw(pDC, rect);
  if (bGrey) {
    m_gridPen.DeleteObject();
    m_gridPen.CreatePenIndirect(&previous);
  }
}

int CSectionFrame::GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts,
                                 CArray<int, int> &columnStarts, int, DWORD nFlags) {
  MeasureFont(pDC);
  // The fixed sizes are set before the trailers below are measured on the same sections; -1 stands
  // for a section without entries.
  if (m_pRowLabels2) m_pRowLabels2->m_nFixedHeight = LastEntryExtent(m_pRowLabels2);
  if (m_pColLabels2) m_pColLabels2->m_nFixedWidth = LastEntryExtent(m_pColLabels2);
  CXLabelSection *pRows = AsLabels(m_pRowLabels);
  CXLabelSection *pColumns = AsLabels(m_pColLabels);
  CArray<int, int> rows, columns;
  if (pColumns) {
    // The row labels' width is the header for the column pages, and the column labels' height the
    // header for the row pages. The trailer is the summary section's size, 0 while that summary is
    // not shown.
    const int header = m_pRowLabels ? m_pRowLabels->GetWidth(pDC, 0) : 0;
    const int trailer = m_bShowSummaryColumn && m_pColLabels2 ? m_pColLabels2->GetWidth(pDC, 0) : 0;
    pColumns->Paginate(pDC, page, columns, nFlags, header, trailer);
  }
  if (pRows) {
    const int header = m_pColLabels ? m_pColLabels->GetHeight(pDC, 0) : 0;
    const int trailer = m_bShowSummaryRow && m_pRowLabels2 ? m_pRowLabels2->GetHeight(pDC, 0) : 0;
    pRows->Paginate(pDC, page, rows, nFlags, header, trailer);
  }
  rowStarts.RemoveAll();
  rowStarts.Append(rows);
  columnStarts.Append(columns);
  // Three row starts and two column starts give 6; with no column starts the rows alone count,
  // giving 3.
  if (columns.GetSize() > 0 || rows.GetSize() == 0) return rows.GetSize() * columns.GetSize();
  return rows.GetSize();
}

void CSectionFrame::MeasureLayouts(CDC *pDC, BOOL) {
  MeasureFont(pDC);
  if (CXLabelSection *pRows = AsLabels(m_pRowLabels)) pRows->AutoFitHeader(pDC);
}

void CSectionFrame::InstallExtentMaps() {
  CExtentMap *pRowSizes = m_pView ? m_pView->GetCrosstabExtentMap(0) : nullptr;
  CXLabelSection *pRows = AsLabels(m_pRowLabels);
  if (pRowSizes && pRowSizes->GetCount() > 0 && pRows && pRows->GetAxis()) pRows->GetAxis()->SetExtentMap(pRowSizes);
}

int CSectionFrame::PrepareSections() {
  // Creation runs only while m_bSectionsMade is unset; later calls just hand over the axis maps
  // again.
  if (!m_bSectionsMade) {
    const BOOL bMade = CreateSections();
    m_bSectionsMade = 1;
    if (!bMade) return -1;
  }
  if (m_pAxisMaps) {
    if (m_pRowLabels) m_pRowLabels->SetAxisMaps(m_pAxisMaps);
    if (m_pColLabels) m_pColLabels->SetAxisMaps(m_pAxisMaps);
    BindSectionMaps();
  }
  return 0;
}

int CSectionFrame::RebuildSectionMaps() {
  CAxisMap *pMaps[2] = {m_pRowMap, m_pColumnMap};
  if (IsExplorerMode()) {
    ReadLevelFlags(m_pAxes, 0, m_rowLevelFlags);
    ReadLevelFlags(m_pAxes, 1, m_columnLevelFlags);
    if (m_pRowMap) {
      m_pRowMap->SetHideSummaries(!m_bShowSummaryRow);
      m_pRowMap->SetLevelFlags(m_rowLevelFlags);
      m_pRowMap->UpdateMappedFlag();
      m_pRowMap->SetHideSummaryBreakdown(!m_bShowSummaryBreakdown);
    }
    if (m_pColumnMap) {
      m_pColumnMap->SetHideSummaryBreakdown(!m_bShowSummaryBreakdown);
      m_pColumnMap->SetHideSummaries(!m_bShowSummaryColumn);
      m_pColumnMap->SetLevelFlags(m_columnLevelFlags);
      m_pColumnMap->UpdateMappedFlag();
    }
    if (IsChartFrame())
      for (CAxisMap *pMap : pMaps)
        if (pMap) {
          // A chart frame replaces the level flags set just above with an empty list and hides the
          // rank members too.
          pMap->SetHideRankMembers(1);
          pMap->SetLevelFlags(CArray<int, int>());
          pMap->UpdateMappedFlag();
        }
  } else {
    for (CAxisMap *pMap : pMaps)
      if (pMap) {
        // Outside explorer mode the summary and level settings made in the branch above are
        // undone.
        pMap->SetHideSummaries(0);
        pMap->SetHideSummaryBreakdown(0);
        pMap->SetLevelFlags(CArray<int, int>());
        pMap->UpdateMappedFlag();
      }
  }
  // Rebuilt only after the options are set, in either mode, so each map is built once from its
  // final settings.
  for (CAxisMap *pMap : pMaps)
    if (pMap) pMap->Rebuild();
  return 1;
}

// A summary floats only if all tests pass: explorer mode, summary shown, a trailing summary on the
// axis, a map that hides neither summaries nor level summaries, and a first visible member at
// depth 1. Rows also need the standard layout.
BOOL CSectionFrame::CanFloatSummaryOn(int nAxis) {
  const BOOL bShown = nAxis == 0 ? m_bShowSummaryRow : m_bShowSummaryColumn;
  if (!IsExplorerMode() || !bShown) return 0;
  if (!m_pAxes || !m_pAxes->HasTrailingSummary(nAxis)) return 0;
  CAxisMap *pMap = GetMap(nAxis);
  if (!pMap || pMap->GetHideSummaries() || pMap->GetHideLevelSummaries()) return 0;
  const int first = pMap->IsActive() ? pMap->VisibleToActual(0) : 0;
  if (m_pAxes->GetMemberDepth(nAxis, first, AXIS_LIST_DISPLAYED) != 1) return 0;
  return nAxis != 0 || IsStandardLayout();
}

BOOL CSectionFrame::CanFloatSummaryRow() { return CanFloatSummaryOn(0); }

BOOL CSectionFrame::CanFloatSummaryColumn() { return CanFloatSummaryOn(1); }

BOOL CSectionFrame::CanFloatSummary(int nAxis) {
  if (nAxis == 0) return CanFloatSummaryRow();
  if (nAxis == 1) return CanFloatSummaryColumn();
  return 1;
}

// Turns the boundary, counted in columns whose depth is one more than their group end depth, into
// a count of visible columns. With a boundary of 2 and matches at positions 1 and 3, the walk ends
// after position 3 and gives 4. Too few matches give the whole visible count; no boundary gives
// -1.
int CSectionFrame::GetFloatingColumnCount() {
  const int count = m_pColumnMap ? m_pColumnMap->GetVisibleCount() : 0;
  if (!HasFloatingBoundary()) return -1;
  int remaining = m_nFloatingRowBoundary;
  int walked = 0;
  for (; walked < count && remaining > 0; ++walked) {
    // The axes are asked by actual index, the map by visible position.
    const int actual = m_pColumnMap->VisibleToActual(walked);
    const int depth = m_pAxes ? m_pAxes->GetMemberDepth(1, actual, AXIS_LIST_DISPLAYED) : 0;
    if (depth == m_pColumnMap->GetGroupEndDepth(walked) + 1) --remaining;
  }
  return walked;
}
