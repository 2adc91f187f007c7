// A report chart's values, labels, titles, row tests and formatted value
// labels, as the data feed hands them to the engine.
#include <algorithm>

#include "AxisMap.h"
#include "ChartDataFeed.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "FormatAtoms.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "Multibyte.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "VZBase.h"

namespace {

// Answers a chart's requests for cell values, labels, titles, row tests and value texts by turning
// visible indexes into the document's own and asking the document or its axes. The axis maps from
// CChartDataFeed::MapOf do that step, axis 0 for rows and axis 1 for columns, and a negative
// actual index means there is nothing to read. GetValue and the label methods settle indexes
// outside m_nRows and m_nCols before they touch a map. Value texts try FormatByCell first, and
// GetValueLabel turns to the caller's atom when that declines.
constexpr int kHorizontalLabelLength = 30;
// Title records of the two value axes.
constexpr int kY1TitleRecord = 2;
constexpr int kY2TitleRecord = 3;

// The shared font's cut: double-byte characters stay whole; a length
// outside the text keeps it.
void CutLabel(CString &text, int n) {
  if (n < 0 || n >= text.GetLength()) return;
  if (ZRFont *pFont = CMultibyteSupport::GetSharedFont()) pFont->Truncate(text, n);
  else text = text.Left(n);
}

// The visible index of the document's current member on the map's axis;
// -1 when it has none.
int CurrentVisible(CMainDoc *pDoc, CAxisMap *pMap) {
  const int current = pDoc->GetCurrentPosition(pMap->GetAxisNumber());
  return current < 0 ? -1 : pMap->ActualToVisible(current);
}

}  // namespace

// ---- values -----------------------------------------------------------------------------

int CVZBase::GetValue(int row, int col, double *pValue, int /*flag*/) {
  // A caller may pass null to learn only whether the cell has a value; the local stands in so the
  // code below can write without testing.
  double dummy = 0.0;
  if (!pValue) pValue = &dummy;
  // A cell outside the chart's counts still succeeds, with 1.0, and never reaches the document.
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) {
    *pValue = 1.0;
    return 1;
  }
  return ReadDocumentValue(row, col, 0, pValue);
}

// Sets the value to 0.0 before any test, so each early return of 0 leaves a defined number behind.
// The result is the document's own answer, 1 only for a cell that holds a real value.
int CVZBase::ReadDocumentValue(int row, int col, int nCache, double *pValue) {
  *pValue = 0.0;
  CAxisMap *pRows = CChartDataFeed::MapOf(*this, 0), *pCols = CChartDataFeed::MapOf(*this, 1);
  if (!m_pDoc || !pRows || !pCols) return 0;
  const int actualRow = pRows->VisibleToActual(row), actualCol = pCols->VisibleToActual(col);
  if (actualRow < 0 || actualCol < 0) return 0;
  return m_pDoc->GetChartCellValue(actualRow, actualCol, nCache, m_nValueSource, pValue);
}

// ---- labels -----------------------------------------------------------------------------

int CVZBase::GetLabelText(int row, int col, CString &text) {
  // An index of -1 marks the axis that is not asked for: (-1, 3) is the label of column 3 and (3,
  // -1) that of row 3. With both at -1 there is nothing to name.
  if (row == -1 && col == -1) return 0;
  const BOOL bColumn = row == -1;
  const int index = bColumn ? col : row;
  if (index < 0 || index >= (bColumn ? m_nCols : m_nRows)) {
    text = CResourceString(GetOutsideLabelId(bColumn));
    return 1;
  }
  CAxisMap *pMap = CChartDataFeed::MapOf(*this, bColumn ? 1 : 0);
  const int actual = pMap ? pMap->VisibleToActual(index) : -1;
  if (!m_pDoc || actual < 0) return 0;
  // Tile mode takes the member's plain label; otherwise the qualified one is asked for.
  m_pDoc->GetMemberLabel(bColumn ? 1 : 0, actual, text, 0, m_bTileMode ? 0 : 1);
  if (m_nCatLabel == 2) CutLabel(text, m_bVertical ? m_nTruncLength : kHorizontalLabelLength);
  return 1;
}

// Unlike GetLabelText, this reads one level of a column's label straight from the axes, so it
// needs the map's axes and not the document. A level without a label gives an empty text and still
// returns 1.
int CVZBase::GetNestedLabel(int col, int level, CString &text) {
  if (col == -1) return 0;
  if (col < 0 || col >= m_nCols) {
    text = CResourceString(GetOutsideLabelId(1));
    return 1;
  }
  CAxisMap *pCols = CChartDataFeed::MapOf(*this, 1);
  CReportAxes *pAxes = pCols ? pCols->GetAxes() : nullptr;
  const int actual = pCols ? pCols->VisibleToActual(col) : -1;
  if (!pAxes || actual < 0) return 0;
  const char *pszLabel = pAxes->GetMemberLabel(1, actual, level, AXIS_LIST_DISPLAYED, 0);
  text = pszLabel ? pszLabel : "";
  if (m_nCatLabel == 2) text = CChartDataFeed::CutText(text, m_bVertical ? m_nTruncLength : kHorizontalLabelLength);
  return 1;
}

// Counts the shown columns that share col's group at the given level, col included, by walking
// left over start depths and then right over end depths. A depth above level ends the walk. For
// level 1, with start depths 1, 1 and 2 at col, col-1 and col-2 and an end depth of 2 at col, the
// left walk adds two, the right walk adds none and span is 3.
int CVZBase::GetGroupSpan(int col, int level, int &span) {
  span = 1;
  CAxisMap *pCols = CChartDataFeed::MapOf(*this, 1);
  if (!pCols) return 0;
  const int visible = m_DataInfo.nColumns;
  // The span stops at the scrolled window: position 10 with 5 columns gives 10 to 14, and members
  // beyond it are not counted.
  const int first = m_Scroll[0].nPosition, last = first + visible - 1;
  int depth = pCols->GetGroupStartDepth(col);
  for (int c = col; depth <= level;) {
    if (--c < first) break;
    // A depth below level keeps the walk going but adds nothing to this level's span.
    if (depth == level) ++span;
    depth = pCols->GetGroupStartDepth(c);
  }
  depth = pCols->GetGroupEndDepth(col);
  for (int c = col; depth <= level;) {
    if (++c > last) break;
    if (depth == level) ++span;
    depth = pCols->GetGroupEndDepth(c);
  }
  return 1;
}

// ---- titles -----------------------------------------------------------------------------

CString CVZBase::GetTitleRecordText(int record) {
  if (record < 0 || record >= kTitleRecords) return CString();
  CString text = m_Titles[record].text;
  // A text stored in the record wins. Only an empty value axis title is taken from the dimension
  // line, where record 2 asks for entry 0 and record 3 for entry 1.
  if (text.IsEmpty() && m_pDoc && (record == kY1TitleRecord || record == kY2TitleRecord))
    m_pDoc->GetLineLabel(record - kY1TitleRecord, text);
  return text;
}

void CVZBase::GetTitleText(CString &text) { text.Empty(); }
void CVZBase::GetSubtitleText(CString &text) { text = GetTitleRecordText(1); }
void CVZBase::GetSeriesTitleText(CString &text) { text = GetTitleRecordText(0); }
void CVZBase::GetGroupTitleText(CString &text) { text = GetTitleRecordText(1); }
void CVZBase::GetY1TitleText(CString &text) { text = GetTitleRecordText(kY1TitleRecord); }
void CVZBase::GetY2TitleText(CString &text) { text = GetTitleRecordText(kY2TitleRecord); }

// The title names the focus row by its qualified label. It stays empty when the row is in range
// but has no document or no actual member behind it.
void CVZBase::GetXTitleText(CString &text) {
  text.Empty();
  const int row = GetFocusRow();
  if (row < 0 || row >= m_nRows) {
    text = CResourceString(GetOutsideLabelId(0));
    return;
  }
  CAxisMap *pRows = CChartDataFeed::MapOf(*this, 0);
  const int actual = pRows ? pRows->VisibleToActual(row) : -1;
  if (m_pDoc && actual >= 0) m_pDoc->GetMemberLabel(0, actual, text, 0, 1);
}

// ---- row tests ----------------------------------------------------------------------------

namespace {

// The member at the visible row is a summary at the outermost level (the
// axes' test) or at the innermost one (the map's own).
BOOL IsAxesSummary(CAxisMap *pRows, int row) {
  CReportAxes *pAxes = pRows->GetAxes();
  const int actual = pRows->VisibleToActual(row);
  return pAxes && actual >= 0 && pAxes->IsSummaryMember(0, actual, 0, AXIS_LIST_DISPLAYED);
}

BOOL IsMapSummary(CAxisMap *pRows, int row) {
  CReportAxes *pAxes = pRows->GetAxes();
  const int actual = pRows->VisibleToActual(row);
  return pAxes && actual >= 0 &&
         pAxes->IsSummaryMember(0, actual, ToAxesLevel(pAxes, 0, actual, 0, AXIS_LIST_DISPLAYED),
                                AXIS_LIST_DISPLAYED);
}

}  // namespace

// Rules out groups with summaries and summary rows first, then compares the depths at which groups
// end and start at the row. An end depth of 0 or equal depths give 0, so start 0 with end 1 is a
// detail row and start 1 with end 1 is not. The null test must stay first, because IsAxesSummary
// uses the map unchecked.
BOOL CVZBase::IsDetailRow(int i) {
  CAxisMap *pRows = CChartDataFeed::MapOf(*this, 0);
  if (!pRows || pRows->HasGroupSummary() || pRows->TestMemberCategory(i, 0, 0) || IsAxesSummary(pRows, i)) return 0;
  CReportAxes *pAxes = pRows->GetAxes();
  const int actual = pRows->VisibleToActual(i);
  if (pAxes && actual >= 0 && pAxes->GetMemberDepth(0, actual, AXIS_LIST_DISPLAYED) > 1 &&
      pRows->IsBinTreeMember(i, 1))
    return 0;
  const int end = pRows->GetGroupEndDepth(i);
  if (end == 0) return 0;
  return pRows->GetGroupStartDepth(i) != end ? 1 : 0;
}

BOOL CVZBase::IsRowShown(int i) {
  // Outside tile mode the chart shows one row, the one in focus.
  if (!m_bTileMode) return i == GetFocusRow() ? 1 : 0;
  CAxisMap *pRows = CChartDataFeed::MapOf(*this, 0);
  if (!pRows || pRows->HasGroupSummary()) return 1;
  if (pRows->TestMemberCategory(0, 0, 0)) return pRows->GetGroupStartDepth(i) <= 0 ? 0 : 1;
  const BOOL a = IsAxesSummary(pRows, i), b = IsMapSummary(pRows, i);
  // A row that passes just one summary test is shown and one that passes both is hidden. With
  // neither, IsDetailRow decides.
  return (!IsDetailRow(i) && !a && !b) || (a && b) ? 0 : 1;
}

// ---- value labels -------------------------------------------------------------------------

int CVZBase::FormatByCell(int row, int col, double value, CNumFormatAtom *pAtom, CString &text) {
  CAxisMap *pRows = CChartDataFeed::MapOf(*this, 0), *pCols = CChartDataFeed::MapOf(*this, 1);
  if (!m_pDoc || !pRows || !pCols || pRows->GetVisibleCount() <= 0 || pCols->GetVisibleCount() <= 0) return 0;
  // This is -1 when the document has no current row, and the row then counts as absent below.
  const int current = CurrentVisible(m_pDoc, pRows);
  int r = row, c = col, forRow = 0;
  // A negative index means a scale label rather than a cell. A single-row chart then borrows the
  // format of a row it shows: in tile mode the tile's last, so first row 4 with 3 rows gives 6.
  if (row < 0 || col < 0) {
    if (IsSingleRow()) {
      r = m_bTileMode ? m_nTileRow + m_nTileRows - 1 : current;
      c = 0;
      forRow = 1;
    } else {
      r = c = -1;
    }
  } else {
    switch (GetChartType()) {
      case CHART_PIE:
        // A pie's engine rows are the document's columns, so engine row 2 with current row 5
        // formats as cell (5, 2).
        r = current;
        c = row;
        forRow = 1;
        break;
      case CHART_SIMPLE_BAR:
      case CHART_SIMPLE_LINE:
      case CHART_CORRELATION:
        r = current;
        forRow = 1;
        break;
      case CHART_CLUSTERED_BAR:
      case CHART_MULTI_LINE:
        break;
      default:
        // Other chart types have no cell to borrow from, and the 0 sends GetValueLabel to the
        // caller's atom.
        return 0;
    }
  }
  // The document formats its display members.
  if (r >= 0) r = pRows->VisibleToActual(r);
  if (c >= 0) c = pCols->VisibleToActual(c);
  return m_pDoc->FormatCellValue(r < 0 ? -1 : r, c < 0 ? -1 : c, value, pAtom, text, forRow);
}

int CVZBase::GetValueLabel(int row, int col, double value, CNumFormatAtom *pAtom, CString &text) {
  if (FormatByCell(row, col, value, pAtom, text)) return 1;
  return m_pDoc ? m_pDoc->FormatWithAtom(value, pAtom, text) : 0;
}

CSize CVZBase::MeasureAxisLabel(CDC *pDC, int record) {
  CSize extent(20, 0);
  if (!pDC || record < 0 || record >= kTitleRecords) return extent;
  CString text;
  // The column of -1 asks for a scale label, and the largest data value stands for the widest text
  // on that axis.
  GetValueLabel(0, -1, record == kY2TitleRecord ? m_dDataMax[1] : m_dDataMax[0], nullptr, text);
  CFont font;
  if (!font.CreateFontIndirect(&m_Titles[record].font.GetLogFontRef())) return extent;
  CFont *pOld = pDC->SelectObject(&font);
  CSize measured = pDC->GetTextExtent(text);
  // The old font goes back before the local one is destroyed at the end of the method.
  pDC->SelectObject(pOld);
  // Labels the engine formats itself come out narrower.
  if ((record == kY1TitleRecord && !m_bFormatY1Labels) || (record == kY2TitleRecord && !m_bFormatY2Labels))
    measured.cx = measured.cx * 2 / 3;
  return measured;
}
