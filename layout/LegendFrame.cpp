/*
 * Lays out and draws a chart legend: a swatch and a label for the members of one datagrid axis,
 * with an optional title and, for pies that show them, values. LayoutLegend reads the document and
 * the two axis maps and fills the shared counts, fonts and widths, and ComputeColumns refines them
 * when the entries don't fit. The drawing methods use those fields, so a layout has to come first:
 * DrawLegend does one before DrawFrame, and DrawFrame repeats it for a printer. Placement is
 * separate: percentages of the chart's rectangle, remembered in the view between legends or
 * carried through XML.
 */
#include "LegendFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AxisMap.h"
#include "GraphFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxes.h"
#include "TileSide.h"
#include "VZBase.h"
#include "XMLDocument.h"
#include "vDC.h"
#include "winsystem.h"

namespace {

constexpr UINT kTextFlags = 0x1004;
constexpr int kCaptionFaceMessage = 8047;
constexpr int kCaptionTextMessage = 14148;
constexpr COLORREF kSetColourFailed = 0x80000000;

// The fonts of highlighted entries and titles (the cell font's colour),
// shared by every legend and made on first use.
CFontAtom &SharedCellFont(int n) {
  // DrawEntries uses slot 0 and DrawTitle slot 1. Being static, a font stays alive while a device
  // context has it selected. Each use overwrites the slot, so fill it and call CreateFont before
  // selecting it.
  static CFontAtom fonts[2];
  return fonts[n];
}

BOOL EitherPrintingQuery(CDC *pDC) { return pDC->IsPageLayout() || pDC->IsPrinting(); }

// LayoutLegend and DrawFrame both lower the top by this height on a page, so the two must keep
// agreeing. With a caption metric of 23 and a border of 1 it gives 21.
int CaptionBarHeight() { return GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER) - 1; }

// Puts the previous font back before returning, so a caller may delete or rebuild pFont straight
// afterwards, as DrawCaptionBar does.
int TextWidth(CDC *pDC, CFont *pFont, const CString &text) {
  CFont *pOld = pDC->SelectObject(pFont);
  const int width = pDC->GetTextExtent(text).cx;
  pDC->SelectObject(pOld);
  return width;
}

void ReadRectElement(const CXMLElement *p, CRect &rect) {
  // The two arrays pair up by index and must keep the same order. An attribute that is absent
  // leaves its side of the rectangle as it was.
  LONG *fields[] = {&rect.top, &rect.bottom, &rect.left, &rect.right};
  const char *names[] = {"T", "B", "L", "R"};
  for (int i = 0; i < 4; ++i)
    if (const CXMLAttribute *a = p->FindAttribute(names[i])) {
      int v = 0;
      a->GetValue(v);
      *fields[i] = v;
    }
}

void ReadPair(const CXMLElement *p, LONG &a, LONG &b) {
  const CXMLAttribute *x = p->FindAttribute("Cx");
  const CXMLAttribute *y = p->FindAttribute("Cy");
  int v = 0;
  if (x) x->GetValue(v), a = v;
  // v goes back to 0 so that the Cx number can't carry over into b.
  if (y) y->GetValue(v = 0), b = v;
}

// Steps over siblings that aren't elements, such as text or comments between tags. Null in, or no
// further element, gives null.
CXMLElement *NextElement(CXMLElement *p) {
  for (p = p ? p->GetNextSibling() : nullptr; p && p->GetType() != XML_NODE_ELEMENT; p = p->GetNextSibling()) {
  }
  return p;
}

}  // namespace

// Until LayoutLegend runs, the entry height and count are 0, so GetSwatchSize gives -5 and
// GetEntryLabel gives empty text.
CLegendFrame::CLegendFrame() : CDataScrollFrame(FRAME_KIND_LEGEND | FRAME_KIND_DATA2 | FRAME_KIND_DATA | FRAME_KIND_ANY) {
  ResetLegendPlacement();
  ResetLayout();
}

CLegendFrame::CLegendFrame(CGraphFrame *pGraph) : CLegendFrame() { AddGraphFrame(pGraph); }

CLegendFrame::~CLegendFrame() {
  if (m_pView) {
    // The four percentages are packed into a CRect as left = x, top = cx, right = y, bottom = cy.
    // PlaceLegend unpacks them in the same way, so change both together. Row and column legends
    // have separate slots.
    m_pView->SetAuxRect(m_bRowLegend ? 1 : 0, 0, CRect(m_position.x, m_size.cx, m_position.y, m_size.cy));
    if (m_bMode1Remembered) m_pView->SetAuxRect(m_bRowLegend ? 1 : 0, 1, m_rects[1]);
  }
}

void CLegendFrame::ResetLayout() {
  m_nRowCount = m_nColumnCount = 0;
  m_titleRect.SetRectEmpty();
  m_secondRect.SetRectEmpty();
  m_nEntryHeight = m_nVisibleEntries = m_nEntryCount = m_nListedCount = 0;
  m_nColumns = 1;
  m_nWidestEntry = m_nWidestListed = m_nEntryWidth = m_nPerColumn = 0;
  m_nOverflow = m_nSecondOverflow = m_nHiddenEntries = m_nFirstEntry = 0;
  m_drawnRect.SetRectEmpty();
}

void CLegendFrame::AddGraphFrame(CGraphFrame *pGraph) {
  // Null and duplicates are ignored. The first chart added stays at the head and is the master
  // chart.
  if (pGraph && !m_graphs.Find(pGraph)) m_graphs.AddTail(pGraph);
}

void CLegendFrame::RemoveGraphFrame(CGraphFrame *pGraph) {
  // Removing the head makes the next chart in the list the master.
  if (POSITION pos = m_graphs.Find(pGraph)) m_graphs.RemoveAt(pos);
}

CGraphFrame *CLegendFrame::GetMasterChart() const { return m_graphs.IsEmpty() ? nullptr : m_graphs.GetHead(); }

CMainDoc *CLegendFrame::GetDoc() const { return m_pView ? m_pView->GetDocument() : nullptr; }

// ---- placement --------------------------------------------------------------------------

void CLegendFrame::GetPosition(CPoint *pOut, BOOL bDefault) const {
  if (pOut) *pOut = bDefault ? m_defaultPosition : m_position;
}
void CLegendFrame::SetPosition(const CPoint &point) { m_position = point; }
void CLegendFrame::GetSize(CSize *pOut, BOOL bDefault) const {
  if (pOut) *pOut = bDefault ? m_defaultSize : m_size;
}
void CLegendFrame::SetSize(const CSize &size) { m_size = size; }

void CLegendFrame::ResetLegendPlacement() {
  m_position = CPoint(kDefaultX, kDefaultY);
  m_size = CSize(kDefaultCx, kDefaultCy);
}

// Turns percentages into a rectangle inside area, with integer division. For an area of 400 by 300
// at (0, 0), the defaults 70, 2, 28, 50 give left 280, top 6, right 280 + 112 = 392 and bottom 6 +
// 150 = 156.
void CLegendFrame::ComputeLegendRect(const CRect &area, CRect *pOut, BOOL bDefault) const {
  if (!pOut) return;
  const CPoint pos = bDefault ? m_defaultPosition : m_position;
  const CSize size = bDefault ? m_defaultSize : m_size;
  const int width = area.Width(), height = area.Height();
  const int left = area.left + width * pos.x / 100, top = area.top + height * pos.y / 100;
  *pOut = CRect(left, top, left + width * size.cx / 100, top + height * size.cy / 100);
}

// Sets the legend's rectangles for two layout modes from the chart's. Kind 0 of the view's
// auxiliary rectangles holds percentages, kind 1 an actual rectangle. With bReset both are passed
// over and the defaults are used.
void CLegendFrame::PlaceLegend(CGraphFrame *pGraph, BOOL bReset) {
  if (!pGraph) return;
  const CRect chart0 = pGraph->GetRect(0), chart1 = pGraph->GetRect(1);
  if (bReset) ResetLegendPlacement();
  const int nClass = m_bRowLegend ? 1 : 0;
  const CRect remembered = m_pView ? m_pView->GetAuxRect(nClass, 0) : CRect(0, 0, 0, 0);
  CRect rect0;
  // A remembered top and bottom are the width and height percentages, so both being 0 means that
  // nothing was stored. The current percentages are then kept.
  if (bReset || (remembered.top == 0 && remembered.bottom == 0)) {
    ComputeLegendRect(chart0, &rect0, FALSE);
  } else {
    // Kept as (x, cx, y, cy).
    m_position = CPoint(remembered.left, remembered.right);
    m_size = CSize(remembered.top, remembered.bottom);
    ComputeLegendRect(chart0, &rect0, FALSE);
    if (m_pView && m_pView->GetLayoutMode() == 0) {
      const GraphFrameServices &services = GetGraphFrameServices();
      if (services.pfnGetFrameArea) {
        const CRect area = services.pfnGetFrameArea(m_pView);
        // The shifted copy only tests whether the legend fits in the frame area. If it had to move
        // at all, the shift is dropped and the legend returns to its default placement.
        CRect moved = rect0;
        if (moved.right > area.right) moved.OffsetRect(area.right - moved.right, 0);
        if (moved.bottom > area.bottom) moved.OffsetRect(0, area.bottom - moved.bottom);
        if (moved.left < area.left) moved.OffsetRect(area.left - moved.left, 0);
        if (moved.top < area.top) moved.OffsetRect(0, area.top - moved.top);
        if (moved != rect0) {
          // With bReset set this branch isn't reached again, so the recursion goes one level deep.
          PlaceLegend(pGraph, TRUE);
          return;
        }
      }
    }
  }
  const CRect remembered1 = m_pView ? m_pView->GetAuxRect(nClass, 1) : CRect(0, 0, 0, 0);
  CRect rect1;
  // The kind 1 rectangle is used as it stands. Without one, the same percentages are applied to
  // the chart's mode 1 rectangle.
  if (!bReset && !remembered1.IsRectEmpty())
    rect1 = remembered1;
  else
    ComputeLegendRect(chart1, &rect1, FALSE);
  if (bReset) {
    // Clears the stored rectangle as well, otherwise the next PlaceLegend without bReset would
    // bring the old one back.
    if (m_pView) m_pView->SetAuxRect(nClass, 1, CRect(0, 0, 0, 0));
    m_bMode1Remembered = 0;
  }
  const int mode = m_pView ? m_pView->GetLayoutMode() : 0;
  if (mode == 0) {
    SetRect(rect0, 0);
    SetRect(rect1, 1);
  } else {
    SetRect(rect1, mode);
    SetRect(rect0, 0);
  }
}

// DrawFrame calls this before BeginDraw, so a pattern or colours set on the legend elsewhere don't
// outlast the next draw.
void CLegendFrame::SetSystemColours() {
  SetPatternIndex(1);
  SetBackgroundColor(GetSysColor(COLOR_WINDOW));
  SetForegroundColor(GetSysColor(COLOR_WINDOWTEXT));
  SetUseDefaultPattern(0);
}

// ---- entries ----------------------------------------------------------------------------

CString CLegendFrame::GetEntryLabel(int i) const {
  CString label;
  CAxisMap *pMap = LegendMap();
  // The range check uses the count from the last layout. Callers rely on the empty label, for
  // example for index -1 when there are no entries.
  if (!pMap || !pMap->GetAxes() || i < 0 || i >= m_nEntryCount) return label;
  pMap->GetAxes()->GetMemberQualifiedLabel(label, LegendAxis(), pMap->VisibleToActual(i), AXIS_LIST_DISPLAYED);
  return label;
}

// The title stands for the last entry. If that member is at depth 1 and passes the category test,
// the text is the dimension line label, otherwise the entry's own label.
CString CLegendFrame::GetTitleText() const {
  CAxisMap *pMap = LegendMap();
  const int last = m_nEntryCount - 1;
  if (pMap && pMap->GetAxes() && last >= 0) {
    const int actual = pMap->VisibleToActual(last);
    if (pMap->GetAxes()->GetMemberDepth(LegendAxis(), actual, AXIS_LIST_DISPLAYED) == 1 &&
        pMap->TestMemberCategory(actual, 0, 0))
      return GetDimensionLineLabel(GetDoc());
  }
  return GetEntryLabel(last);
}

// Reads the cell where the master chart's focus row meets visible column i. Returns 0 with empty
// text when there is no chart, document, map or focus row.
BOOL CLegendFrame::GetEntryValue(int i, CString &text) const {
  text.Empty();
  CGraphFrame *pMaster = GetMasterChart();
  CMainDoc *pDoc = GetDoc();
  if (!pMaster || !pMaster->GetChart() || !pDoc || !m_pRowMap || !m_pColumnMap) return 0;
  const int focus = pMaster->GetChart()->GetFocusRow();
  if (focus < 0) return 0;
  pDoc->GetCellText(text, m_pRowMap->VisibleToActual(focus), m_pColumnMap->VisibleToActual(i), 0, 0, nullptr, nullptr,
                    AXIS_LIST_DISPLAYED);
  return 1;
}

COLORREF CLegendFrame::GetEntryColor(int i) const {
  CAxisMap *pMap = LegendMap();
  // These members are white whatever their index, and don't take a custom colour.
  if (pMap && pMap->GetAxes() && pMap->IsBinTreeMember(i, 0)) return 0xFFFFFF;
  CMainDoc *pDoc = GetDoc();
  if (!pDoc) return 0;
  // Colours repeat once the table is used up. Adding the count before the second remainder brings
  // a negative index back into range: -1 picks the last colour.
  return pDoc->GetCustomColors()[((i % kCustomColorCount) + kCustomColorCount) % kCustomColorCount];
}

// Gives the visible cell whose exception pattern and font decide an entry's highlight. A row
// legend has no column, hence -1. A column legend uses the document's current row, or row 0 if
// there is none or it isn't visible.
void CLegendFrame::GetEntryCell(int i, int *pRow, int *pColumn) const {
  if (m_bRowLegend) {
    *pRow = i;
    *pColumn = -1;
    return;
  }
  CMainDoc *pDoc = GetDoc();
  const int current = pDoc ? pDoc->GetCurrentPosition(0) : -1;
  const int visible = current >= 0 && m_pRowMap ? m_pRowMap->ActualToVisible(current) : -1;
  *pRow = visible >= 0 ? visible : 0;
  *pColumn = i;
}

BOOL CLegendFrame::HasValues() const {
  for (POSITION pos = m_graphs.GetHeadPosition(); pos;)
    if (NextGraph(pos)->IsPieShowingValues()) return 1;
  return 0;
}

// One chart is enough for a title. Either explorer mode shows the axis summary, except when member
// 0 is at depth 1 and the map hides summaries, or a pie shows its summary row or column.
BOOL CLegendFrame::HasTitle() const {
  CMainDoc *pDoc = GetDoc();
  CAxisMap *pMap = LegendMap();
  const int axis = LegendAxis();
  for (POSITION pos = m_graphs.GetHeadPosition(); pos;) {
    CGraphFrame *pGraph = NextGraph(pos);
    if (pDoc && pDoc->IsExplorerMode() && pGraph->IsSummaryShown(axis) && pMap) {
      const int depth = pMap->GetAxes() ? pMap->GetAxes()->GetMemberDepth(axis, 0, AXIS_LIST_DISPLAYED) : 1;
      if (depth != 1 || !pMap->GetHideSummaries()) return 1;
    }
    CVZBase *pChart = pGraph->GetChart();
    if (pChart && pChart->GetChartType() == CHART_PIE &&
        (axis == 0 ? pChart->IsSummaryRowShown() : pChart->IsSummaryColumnShown()))
      return 1;
  }
  return 0;
}

// A title gets a swatch only if member 0 isn't a depth 1 category member and at least one chart
// isn't a pie.
BOOL CLegendFrame::TitleHasSwatch() const {
  CAxisMap *pMap = LegendMap();
  if (!HasTitle()) return 0;
  if (pMap && pMap->GetAxes() && pMap->GetAxes()->GetMemberDepth(LegendAxis(), 0, AXIS_LIST_DISPLAYED) == 1 &&
      pMap->TestMemberCategory(0, 0, 0))
    return 0;
  for (POSITION pos = m_graphs.GetHeadPosition(); pos;) {
    CVZBase *pChart = NextGraph(pos)->GetChart();
    if (pChart && pChart->GetChartType() != CHART_PIE) return 1;
  }
  return 0;
}

// ---- layout -----------------------------------------------------------------------------

void CLegendFrame::LayoutLegend(CDC *pDC, CRect rect) {
  CMainDoc *pDoc = GetDoc();
  if (!pDoc || !pDC) return;
  if (EitherPrintingQuery(pDC)) rect.top += CaptionBarHeight();
  rect.top += 5;
  m_nRowCount = m_pRowMap ? m_pRowMap->GetVisibleCount() : 0;
  m_nColumnCount = m_pColumnMap ? m_pColumnMap->GetVisibleCount() : 0;
  m_nEntryCount = m_bRowLegend ? m_nRowCount : m_nColumnCount;
  pDoc->GetLegendFont(&m_entryFont);
  m_entryFont.CreateFont();
  m_titleFont = m_entryFont;
  LOGFONTA bold = m_entryFont.GetLogFontRef();
  bold.lfWeight = 700;
  // The title differs from the entries only in its weight. Colour and line options are carried
  // over.
  m_titleFont.SetLogFont(bold, m_entryFont.GetColor(), m_entryFont.GetLineOptions());
  m_titleFont.CreateFont();
  // The line is 5 taller than the font, and GetSwatchSize takes the 5 off again, so the swatch is
  // as high as the text.
  m_nEntryHeight = std::abs(PointSizeToHeight(m_entryFont.GetPointSize())) + 5;

  // Read before the flags below change, because HasTitle itself looks at the map's hide-summaries
  // flag.
  const BOOL bTitle = HasTitle();
  CAxisMap *pMap = LegendMap();
  m_nListedCount = m_nEntryCount;
  if (m_pRowMap && m_pColumnMap && pMap) {
    if (!pDoc->IsExplorerMode()) {
      m_pRowMap->SetHideSummaries(0);
      m_pColumnMap->SetHideSummaries(0);
    } else {
      CAxisMap *pOther = GetMap(1 - LegendAxis());
      // Summaries on the legend's axis are hidden only when no title needs them and the other axis
      // still shows its own.
      pMap->SetHideSummaries(!bTitle && !pOther->GetHideSummaries());
    }
    m_pRowMap->Rebuild();
    m_pColumnMap->Rebuild();
    // The count has to be taken again, since the rebuild can add or drop summary members.
    m_nEntryCount = pMap->GetVisibleCount();
    m_nListedCount = m_nEntryCount;
    // The title shows the closing summary: it is not listed again.
    if (bTitle && m_nEntryCount > 0 && pMap->GetAxes() &&
        pMap->GetAxes()->IsSummaryMember(LegendAxis(), pMap->VisibleToActual(m_nEntryCount - 1), 0,
                                         AXIS_LIST_DISPLAYED))
      --m_nListedCount;
  }
  if (!bTitle) m_titleRect.SetRectEmpty();

  // Starting at -1 lets an entry with an empty label, width 0, still set the index.
  int widest = -1, widestListed = -1;
  m_nValueWidth = 0;
  const BOOL bValues = HasValues();
  for (int i = 0; i < m_nEntryCount; ++i) {
    const int width = TextWidth(pDC, &m_entryFont, GetEntryLabel(i));
    if (width > widest) {
      widest = width;
      m_nWidestEntry = i;
    }
    if (i < m_nListedCount && width > widestListed) {
      widestListed = width;
      m_nWidestListed = i;
    }
    CString value;
    if (bValues && GetEntryValue(i, value)) m_nValueWidth = std::max(m_nValueWidth, TextWidth(pDC, &m_entryFont, value));
  }

  int available = rect.Height();
  // The title's share matches DrawFrame, which starts the entries at top + entry height + 15: this
  // height + 10, plus the 5 already taken off above.
  if (bTitle) available = std::max(0, available - (m_nEntryHeight + 10));
  int availableWidth = rect.Width();
  m_nPerColumn = m_nListedCount;
  // Counts whole lines only. With 165 left, lines of 20 and 12 listed entries, 8 are visible and 4
  // hidden.
  m_nVisibleEntries = m_nEntryHeight > 0 ? std::min(available / m_nEntryHeight, m_nListedCount) : 0;
  m_nHiddenEntries = m_nPerColumn - m_nVisibleEntries;
  if (m_nHiddenEntries <= 0)
    m_nFirstEntry = 0;
  else
    availableWidth -= GetSystemMetrics(SM_CXVSCROLL);

  // True when the widest label is the one shown as the title. It is then measured in the bold
  // font, which DrawTitle uses.
  const BOOL bWidestIsTitle = bTitle && m_nWidestEntry == m_nEntryCount - 1 && m_nListedCount < m_nEntryCount;
  const CString widestLabel = GetEntryLabel(m_nWidestEntry);
  const int labelWidth =
      m_nEntryCount > 0 ? TextWidth(pDC, bWidestIsTitle ? &m_titleFont : &m_entryFont, widestLabel) : 0;
  // The 15 is three gaps of 5: before the swatch, between swatch and label, and after the label.
  // DrawEntries places them with the same numbers.
  m_nEntryWidth = GetSwatchSize() + labelWidth + 15;
  // Values are not in this width, so the label width is all of it; when the
  // entries overflow into columns, the columns' widest label gives it.
  m_nLabelWidth = m_nEntryWidth;
  m_nOverflow = m_nEntryWidth > availableWidth ? m_nEntryWidth - availableWidth : 0;
  ComputeColumns(pDC, CRect(rect.left, rect.top, rect.right, rect.top + available));
}

// Spreads entries that don't fit in one column over as many columns as the width allows. With 12
// listed, room for 8 lines, width 300 and entry width 100 there are 3 columns of 4, and none stay
// hidden. At width 150 there is one column, with 8 visible and 4 hidden.
void CLegendFrame::ComputeColumns(CDC *pDC, const CRect &rect) {
  m_nColumns = 1;
  if (m_nHiddenEntries <= 0) return;
  const int labelWidth = m_nListedCount > 0 ? TextWidth(pDC, &m_entryFont, GetEntryLabel(m_nWidestListed)) : 0;
  m_nEntryWidth = GetSwatchSize() + labelWidth + 15;
  if (HasValues()) {
    m_nLabelWidth = m_nEntryWidth;
    // The 40 covers the gap between label and value and the space after the value.
    m_nEntryWidth = m_nValueWidth + m_nLabelWidth + 40;
  }
  m_nColumns = m_nEntryWidth > 0 ? std::max(1, rect.Width() / m_nEntryWidth) : 1;
  if (m_nColumns > 1) m_nOverflow = m_nSecondOverflow = 0;
  // Rounds up, so that the last column takes the remainder: 10 entries in 3 columns make 4, 4 and
  // 2.
  int perColumn = (m_nListedCount + m_nColumns - 1) / m_nColumns;
  if (m_nEntryHeight > 0) perColumn = std::min(perColumn, rect.Height() / m_nEntryHeight);
  m_nPerColumn = (m_nListedCount + m_nColumns - 1) / m_nColumns;
  m_nVisibleEntries = perColumn;
  m_nHiddenEntries = m_nPerColumn - m_nVisibleEntries;
  // With nothing hidden there is nothing to scroll, and an old offset would leave out the first
  // entries.
  if (m_nHiddenEntries <= 0) m_nFirstEntry = 0;
}

// Adds one start per page to the array of the legend's axis and leaves the other alone. Starts
// count lines within a column, as the columns advance together: 12 per column with 5 visible gives
// 0, 5, 10 and returns 3.
int CLegendFrame::GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts,
                                CArray<int, int> &columnStarts, int, DWORD) {
  LayoutLegend(pDC, page);
  CArray<int, int> &starts = m_bRowLegend ? rowStarts : columnStarts;
  // A legend whose area holds no entry still shows one a page, so the
  // starts always move on.
  const int step = std::max(1, int(m_nVisibleEntries));
  int count = 0;
  for (int start = 0; start < m_nPerColumn; start += step, ++count) starts.Add(start);
  return count;
}

// ---- drawing ----------------------------------------------------------------------------

void CLegendFrame::GetDrawRect(CDC *pDC, CRect *pOut) {
  if (!pDC || pDC->IsPageLayout() || pDC->IsPrinting()) GetRect(pOut, kCurrentMode);
}

void CLegendFrame::Draw(CDC *pDC, const CRect *pRect, int x, int y) {
  const int values[2] = {x, y};
  // Flag 0x4000 makes DrawLegend ignore the two values and keep the current first entry.
  DrawLegend(pDC, pRect ? *pRect : GetRect(kCurrentMode), values, 0x4000);
}

void CLegendFrame::DrawLegend(CDC *pDC, const CRect &rect, const int *pValues, DWORD nFlags) {
  LayoutLegend(pDC, rect);
  // Set after the layout, which puts the first entry back to 0 when all entries fit.
  if (!(nFlags & 0x4000) && pValues) m_nFirstEntry = m_bRowLegend ? pValues[0] : pValues[1];
  m_bColorsAsPatterns = (nFlags & 0x2000) ? 1 : 0;
  DrawFrame(pDC, rect);
}

void CLegendFrame::DrawFrameOwnDC() {
  CvDC dc;
  CRect rect(0, 0, 0, 0);
  GetDrawRect(&dc, &rect);
}

// On screen this draws with the fields of the last layout. A printer gets a new one here, as text
// widths depend on the device.
int CLegendFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!pDC) return 0;
  if (pDC->IsPrinting()) LayoutLegend(pDC, rect);
  SetSystemColours();
  BeginDraw(pDC, rect);
  // On a page the legend draws its own caption bar, and the content starts below it. The minimum
  // keeps the bar inside a very low rectangle.
  if (EitherPrintingQuery(pDC)) {
    DrawCaptionBar(pDC, CRect(rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + CaptionBarHeight())));
    rect.top = std::min(rect.bottom, rect.top + CaptionBarHeight());
  }
  int y = rect.top + 5;
  if (m_bShowTitle && HasTitle()) {
    // Without a swatch the title is indented by swatch + 10, which lines it up with the entry
    // labels below.
    const int x = TitleHasSwatch() ? rect.left : rect.left + GetSwatchSize() + 10;
    DrawTitle(pDC, CRect(x, rect.top + 5, rect.right, rect.top + m_nEntryHeight + 10), rect.left);
    y = rect.top + m_nEntryHeight + 15;
  }
  DrawEntries(pDC, rect.left, y, rect.right, rect.bottom, m_entryFont.GetColor());
  EndDraw(pDC, rect);
  return 1;
}

void CLegendFrame::DrawTitle(CDC *pDC, CRect rect, int nLegendLeft) {
  const CString text = GetTitleText();
  if (text.IsEmpty()) return;
  const int saved = pDC->SaveDC();
  BOOL bHighlighted = 0;
  const int last = m_nEntryCount - 1;
  if (TitleHasSwatch()) {
    const int swatch = GetSwatchSize();
    bHighlighted = DrawSwatch(pDC, last, CRect(rect.left, rect.top + 2, rect.left + swatch, rect.top + 2 + swatch));
    rect.left += swatch + 5;
  } else if (!m_bRowLegend && m_nRowCount && m_nColumnCount) {
    CMainDoc *pDoc = GetDoc();
    int row = 0, column = 0, style = 0;
    COLORREF fg = 0, bg = 0;
    GetEntryCell(last, &row, &column);
    bHighlighted = pDoc && pDoc->GetExceptionPattern(row, column, &fg, &bg, &style);
  }
  CFontAtom *pFont = &m_titleFont;
  if (bHighlighted) {
    CFontAtom &shared = SharedCellFont(1);
    shared = m_titleFont;
    int row = 0, column = 0;
    GetEntryCell(last, &row, &column);
    CFontAtom cell;
    if (GetDoc() && GetDoc()->GetCellFont(row, column, &cell))
      shared.SetLogFont(m_titleFont.GetLogFontRef(), cell.GetColor(), m_titleFont.GetLineOptions());
    shared.CreateFont();
    pFont = &shared;
  }
  pDC->SelectObject(pFont);
  pDC->SetTextColor(pFont->GetColor());
  CRect textRect = rect;
  DrawTextInRect(pDC, &textRect, text, kTextFlags, 0, nullptr);
  if (HasValues()) {
    CString measure;
    if (CMainDoc *pDoc = GetDoc()) pDoc->GetLineLabel(0, measure);
    // The label width already includes swatch + 15, so adding 20 gives swatch + label + 35, the
    // offset DrawEntries uses for its values.
    CRect measureRect(nLegendLeft + m_nLabelWidth + 20, rect.top, rect.right, rect.bottom);
    DrawTextInRect(pDC, &measureRect, measure, kTextFlags, 0, nullptr);
  }
  // Undoes the font and colour changes, including any that DrawSwatch made.
  pDC->RestoreDC(saved);
  // Recorded for the screen only, so that printing doesn't overwrite the position on screen.
  if (!EitherPrintingQuery(pDC)) m_titleRect = rect;
}

void CLegendFrame::DrawCaptionBar(CDC *pDC, const CRect &bar) {
  CBrush brush;
  brush.CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
  pDC->FillRect(&bar, &brush);
  brush.DeleteObject();
  if (pDC->SetBkColor(GetSysColor(COLOR_ACTIVECAPTION)) == kSetColourFailed) return;
  pDC->SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
  CString face, text;
  face.LoadString(kCaptionFaceMessage);
  text.LoadString(kCaptionTextMessage);
  LOGFONTA logFont{};
  // The structure starts zeroed and the copy stops one byte short, so the face name always ends in
  // a null.
  strncpy(logFont.lfFaceName, face, sizeof(logFont.lfFaceName) - 1);
  CFont font;
  // One unit smaller at a time until the text fits the bar less 15.
  for (int height = bar.Height(); height > 0; --height) {
    // The old font is released before the next is made. TextWidth has already deselected it.
    font.DeleteObject();
    logFont.lfHeight = height;
    font.CreateFontIndirect(&logFont);
    if (TextWidth(pDC, &font, text) <= bar.Width() - 15) break;
  }
  CFont *pOld = pDC->SelectObject(&font);
  const int textHeight = pDC->GetTextExtent(text).cy;
  // Centres the text vertically: a bar of 21 and text of 15 leave 3 above.
  pDC->ExtTextOut(bar.left + 5, bar.top + (bar.Height() - textHeight) / 2, 4 /* clipped */, &bar, text,
                  text.GetLength(), nullptr);
  pDC->SelectObject(pOld);
}

// An exception pattern with a style takes precedence for the fill. An exception without one still
// counts as highlighted but gets the entry's usual fill.
BOOL CLegendFrame::DrawSwatch(CDC *pDC, int nEntry, CRect rect) {
  CMainDoc *pDoc = GetDoc();
  CPen pen(0, 1, 0x000000);
  CPen *pOldPen = pDC->SelectObject(&pen);
  CBrush solid;
  CBrush *pBrush = nullptr;
  BOOL bHighlighted = 0, bBox = 1;
  int style = 0;
  if (!m_bRowLegend && m_nRowCount && m_nColumnCount && pDoc) {
    int row = 0, column = 0;
    COLORREF fg = 0, bg = 0;
    GetEntryCell(nEntry, &row, &column);
    if (pDoc->GetExceptionPattern(row, column, &fg, &bg, &style)) {
      bHighlighted = 1;
      if (style) {
        // GDI paints a monochrome pattern brush in the text and background colours, so these are
        // set before the brush is used.
        pDC->SetTextColor(fg);
        pDC->SetBkColor(bg);
        pBrush = pDC->IsOutputKind() ? pDoc->GetPrintPatternBrush(style) : pDoc->GetPatternBrush(style);
      }
    }
  }
  if (!pBrush && !(bHighlighted && style)) {
    CGraphFrame *pMaster = GetMasterChart();
    if (m_bColorsAsPatterns && pDoc) {
      if (pMaster && pMaster->GetChart() && pMaster->GetChart()->GetChartType() == CHART_MULTI_LINE) {
        bBox = 0;
        const int widen = pDC->IsOutputKind() ? 12 : 2;
        CRect line = rect;
        line.OffsetRect(3, 0);
        line.InflateRect(widen, 0);
        if (EitherPrintingQuery(pDC)) {
          // Pen styles 0 to 4 repeat, so entry 7 gets style 2.
          CPen linePen(nEntry % 5, 1, 0x000000);
          CPen *pPrev = pDC->SelectObject(&linePen);
          const int middle = (line.top + line.bottom) / 2;
          pDC->MoveTo(line.left, middle);
          pDC->LineTo(line.right, middle);
          pDC->SelectObject(pPrev);
        }
      } else {
        // The mask keeps the index in 0..15: entry 17 shares the brush of entry 1.
        pBrush = pDC->IsOutputKind() ? pDoc->GetPrintColorBrush(nEntry & 0xF) : pDoc->GetColorBrush(nEntry & 0xF);
      }
    } else {
      solid.CreateSolidBrush(GetEntryColor(nEntry));
      pBrush = &solid;
    }
  }
  if (bBox) {
    CBrush *pOldBrush = pDC->SelectObject(pBrush);
    pDC->Rectangle(&rect);
    // The brush and the pen are both deselected before the local objects are destroyed on return.
    pDC->SelectObject(pOldBrush);
  }
  pDC->SelectObject(pOldPen);
  return bHighlighted;
}

void CLegendFrame::DrawEntries(CDC *pDC, int left, int top, int right, int bottom, COLORREF textColor) {
  CRect area(left, top, right, bottom);
  if (EitherPrintingQuery(pDC)) area.InflateRect(-1, -1);
  const int swatch = GetSwatchSize();
  const BOOL bValues = HasValues();
  for (int c = 0; c < m_nColumns; ++c) {
    // All columns scroll by the same offset. With 4 per column and first entry 1, they begin at
    // entries 1, 5 and 9.
    const int first = m_nFirstEntry + c * m_nPerColumn;
    // The last column can be short: with 10 listed and 4 per column, the third ends at entry 9.
    const int columnEnd = std::min((c + 1) * m_nPerColumn, int(m_nListedCount)) - 1;
    const int last = std::min(std::min(m_nFirstEntry + m_nVisibleEntries, m_nListedCount - 1) + c * m_nPerColumn,
                              columnEnd);
    const int x = area.left + c * m_nEntryWidth;
    int valueX = 0;
    if (bValues) {
      int widest = 0;
      for (int i = first; i <= last; ++i) widest = std::max(widest, TextWidth(pDC, &m_entryFont, GetEntryLabel(i)));
      // The title counts as well, as its text shares the left part with the labels and the values
      // start to its right.
      if (m_bShowTitle && HasTitle()) widest = std::max(widest, TextWidth(pDC, &m_titleFont, GetTitleText()));
      valueX = x + swatch + widest + 35;
    }
    int y = area.top;
    for (int i = first; i <= last; y += m_nEntryHeight, ++i) {
      if (pDC->IsPageLayout() && y + m_nEntryHeight - 1 > area.bottom && i != last) continue;
      const BOOL bHighlighted = DrawSwatch(pDC, i, CRect(x + 5, y + 2, x + 5 + swatch, y + 2 + swatch));
      CFontAtom *pFont = &m_entryFont;
      COLORREF color = textColor;
      if (bHighlighted) {
        CFontAtom &shared = SharedCellFont(0);
        int row = 0, column = 0;
        GetEntryCell(i, &row, &column);
        CFontAtom cell;
        shared = m_entryFont;
        if (GetDoc() && GetDoc()->GetCellFont(row, column, &cell)) color = cell.GetColor();
        shared.CreateFont();
        pFont = &shared;
      }
      CFont *pOld = pDC->SelectObject(pFont);
      // Set again for each entry, because DrawSwatch may have changed the text colour.
      pDC->SetTextColor(color);
      CRect label(x + 5 + swatch + 5, y, area.right, y + m_nEntryHeight);
      DrawTextInRect(pDC, &label, GetEntryLabel(i), kTextFlags, 0, nullptr);
      CString value;
      if (bValues && GetEntryValue(i, value)) {
        // The value uses the plain entry font, but keeps the highlight colour set above.
        pDC->SelectObject(&m_entryFont);
        CRect valueRect(valueX, y, area.right, y + m_nEntryHeight);
        DrawTextInRect(pDC, &valueRect, value, kTextFlags, 0, nullptr);
      }
      // Deselects the shared font before the next highlighted entry rebuilds it.
      pDC->SelectObject(pOld);
    }
  }
  if (!EitherPrintingQuery(pDC)) m_drawnRect = area;
}

// ---- the element ------------------------------------------------------------------------

int CLegendFrame::SetView(CMainView *pView) { return CDataScrollFrame::SetView(pView); }

void CLegendFrame::WriteXml(CXMLElement *pElement) {
  if (!pElement) return;
  if (m_bRowLegend) pElement->SetAttribute("RowLegend", "true");
  if (m_bMultiLine) pElement->SetAttribute("MultiLineLegend", "true");
  // Position first, then size, both written as "Size". ReadXml tells them apart by order alone.
  const CPoint pairs[2] = {m_position, CPoint(m_size.cx, m_size.cy)};
  for (const CPoint &pair : pairs)
    if (CXMLElement *p = pElement->AddChild("Size")) {
      p->SetAttribute("Cx", int(pair.x));
      p->SetAttribute("Cy", int(pair.y));
    }
  for (const CRect &rect : m_rects)
    if (CXMLElement *p = pElement->AddChild("Rect")) {
      p->SetAttribute("T", int(rect.top));
      p->SetAttribute("B", int(rect.bottom));
      p->SetAttribute("L", int(rect.left));
      p->SetAttribute("R", int(rect.right));
    }
}

int CLegendFrame::ReadXml(CXMLElement *pElement, int nType) {
  if (!pElement || nType != CHART_LEGEND) return 0;
  m_bRowLegend = pElement->GetFlagAttribute("RowLegend", 0);
  m_bMultiLine = pElement->GetFlagAttribute("MultiLineLegend", 0);
  if (CXMLElement *pFirst = pElement->FindChild("Size")) {
    ReadPair(pFirst, m_position.x, m_position.y);
    // The size is whatever element follows the position.
    if (CXMLElement *pSecond = NextElement(pFirst)) ReadPair(pSecond, m_size.cx, m_size.cy);
  }
  int mode = 0;
  // Only the first element is looked up by name; those after it are taken in order as the next
  // modes. The mode limit keeps extra elements from running past m_rects.
  for (CXMLElement *p = pElement->FindChild("Rect"); p && mode < kLayoutModes; p = NextElement(p))
    ReadRectElement(p, m_rects[mode++]);
  return 1;
}

// Passes on the master chart's answer, or 0 when the legend has no chart.
int CLegendFrame::ReservedQuery1() const {
  CGraphFrame *pMaster = GetMasterChart();
  return pMaster ? pMaster->IsSingleRowChart() : 0;
}
