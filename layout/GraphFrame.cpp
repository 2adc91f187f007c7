/*
 * Draws a report chart either whole in one rectangle or as tiles beside row and column labels, and
 * carries its settings to and from XML. The single frame brackets the chart's drawing with
 * BeginDraw and EndDraw, and moves its legend after a change of rectangle in mode 0. The compound
 * frame's PlaceFloatingSummaries draws nothing until CreateSections has built and linked the label
 * sections and the chart section. Both frames delete the chart they point to. The callbacks for
 * legends, detaching and the frame area are one set shared by the single frames.
 */
#include "GraphFrame.h"

#include <cstdlib>
#include <new>

#include "AxisMap.h"
#include "ChartHdrLayout.h"
#include "ChartSection.h"
#include "FormatAtoms.h"
#include "LegendFrame.h"
#include "LegendLayout.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageLayout.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TileSide.h"
#include "VZBase.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

GraphFrameServices g_services;

constexpr DWORD kGraphFrameKind = 0x047;
constexpr DWORD kCompoundFrameKind = 0x227;

CMainDoc *DocumentOf(const CFrame &frame) { return frame.GetView() ? frame.GetView()->GetDocument() : nullptr; }

BOOL InExplorerMode(const CFrame &frame) {
  CMainDoc *pDoc = DocumentOf(frame);
  return pDoc && pDoc->IsExplorerMode();
}

// The chart frames' element: named by the chart type, the compound flag
// when asked, then the caller's attributes, the frame base and the chart.
CXMLElement *AddChartElement(CXMLElement *pChartLayout, const CVZBase *pChart) {
  return pChartLayout ? pChartLayout->AddChild(GetChartElementName(pChart ? pChart->GetChartType() : CHART_NONE))
                      : nullptr;
}

// The flag is written "true"; older writers gave a decimal number.
int ReadSingleRowSummaries(const CXMLElement *pElement) {
  // WriteXml omits the attribute when the setting is off, so a missing one reads as 0. Text that
  // is neither true nor a number also gives 0, because atoi finds no digits.
  const char *pszText = pElement->GetAttribute("SingleRowSummariesOnly", nullptr);
  if (!pszText) return 0;
  return XmlIsTrue(pszText) ? 1 : std::atoi(pszText);
}

// Shifts the rectangle by its overlap: down, up, right, then left.
CRect MoveInside(CRect rect, const CRect &bounds) {
  // Later tests see the earlier shifts, so a rectangle too large for the bounds ends with its
  // bottom and right edges lined up and its top and left sticking out. With bounds 0 to 100, one
  // from 90 to 120 moves by -20 to 70 to 100.
  if (rect.top < bounds.top) rect.OffsetRect(0, bounds.top - rect.top);
  if (rect.bottom > bounds.bottom) rect.OffsetRect(0, bounds.bottom - rect.bottom);
  if (rect.left < bounds.left) rect.OffsetRect(bounds.left - rect.left, 0);
  if (rect.right > bounds.right) rect.OffsetRect(bounds.right - rect.right, 0);
  return rect;
}

}  // namespace

const char *GetChartElementName(int nChartType) {
  static constexpr const char *kNames[] = {"Pie",        "3DBar",     "SimpleBar",   "Clustered", "Stacked",
                                           "SimpleLine", "MultiLine", "Correlation", "Scatter"};
  // The range check keeps the index inside the table, whose order must follow the chart type
  // numbers: 1 gives index 0, Pie, and 9 gives index 8, Scatter.
  if (nChartType < CHART_PIE || nChartType > CHART_SCATTER) return "invalid_tag";
  return kNames[nChartType - CHART_PIE];
}

void ApplyDisplayPattern(CFrame &frame) {
  int nIndex = frame.GetPatternIndex();
  COLORREF crBackground = frame.GetBackgroundColor();
  COLORREF crForeground = frame.GetForegroundColor();
  if (frame.GetUseDefaultPattern() && frame.GetView()) {
    const CDisplayPattern &pattern = frame.GetView()->GetDisplayPattern();
    nIndex = pattern.nPatternIndex;
    crBackground = pattern.crBackground;
    crForeground = pattern.crForeground;
  }
  frame.SetPatternIndex(nIndex);
  frame.SetBackgroundColor(crBackground);
  frame.SetForegroundColor(crForeground);
}

void SetGraphFrameServices(const GraphFrameServices &services) { g_services = services; }
const GraphFrameServices &GetGraphFrameServices() { return g_services; }

// ---- single chart ----

CGraphFrame::CGraphFrame() : CDataScrollFrame(kGraphFrameKind) { m_bBackground = 0; }

CGraphFrame::~CGraphFrame() {
  if (g_services.pfnDetachGraphFrame) g_services.pfnDetachGraphFrame(m_pView, this);
  CGraphFrame::ReleaseResources();
}

void CGraphFrame::Draw(CDC *pDC, const CRect *pRect, int x, int y) {
  if (!pDC || !pRect) return;
  BeginDraw(pDC, *pRect);
  ApplyDisplayPattern(*this);
  if (m_pChart) {
    CellPos pos{x, y};
    m_pChart->Render(pDC, pRect->left, pRect->top, pRect->right, pRect->bottom, &pos, 0);
  }
  EndDraw(pDC, *pRect);
}

int CGraphFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!pDC) return 0;
  BeginDraw(pDC, rect);
  if (m_pChart) {
    // The save and restore pair undoes the chart's changes to the device context before EndDraw
    // runs.
    pDC->SaveDC();
    ApplyDisplayPattern(*this);
    m_pChart->Draw(pDC, rect.left, rect.top, rect.right, rect.bottom);
    pDC->RestoreDC(-1);
  }
  EndDraw(pDC, rect);
  return 1;
}

void CGraphFrame::SetRect(const CRect &rect, int nMode) {
  // The mode is resolved once, so the base and the legend test work with the same value. The base
  // takes the rectangle before the legend is placed against it.
  nMode = ResolveMode(nMode);
  CFrame::SetRect(rect, nMode);
  if (nMode == 0) PlaceFloatingSummaries(rect, 0, m_pView && m_pView->GetLayoutMode() == 0);
}

BOOL CGraphFrame::SetPatternIndex(int nIndex) { return m_pChart ? CFrame::SetPatternIndex(nIndex) : 0; }

void CGraphFrame::SetBackgroundColor(COLORREF color) {
  if (m_pChart) CFrame::SetBackgroundColor(color);
}

void CGraphFrame::SetForegroundColor(COLORREF color) {
  if (m_pChart) CFrame::SetForegroundColor(color);
}

BOOL CGraphFrame::IsSummaryShown(int nAxis) const {
  if (!m_pChart) return 0;
  if (nAxis == 0) return m_pChart->IsSummaryRowShown();
  if (nAxis == 1) return m_pChart->IsSummaryColumnShown();
  return 0;
}

void CGraphFrame::WriteXml(CXMLElement *pChartLayout) {
  CXMLElement *pElement = AddChartElement(pChartLayout, m_pChart);
  if (!pElement) return;
  if (InExplorerMode(*this)) pElement->SetAttribute("FrameCompoundChart", m_bCompound ? "true" : "false");
  if (m_bSingleRowSummariesOnly) pElement->SetAttribute("SingleRowSummariesOnly", "true");
  CFrame::WriteXml(pElement);
  if (m_pChart) m_pChart->WriteXml(pElement);
}

int CGraphFrame::ReadXml(CXMLElement *pElement, int nType) {
  if (!pElement) return 0;
  const int answer = CFrame::ReadXml(pElement, nType);
  m_bSingleRowSummariesOnly = ReadSingleRowSummaries(pElement);
  if (m_pChart) {
    m_pChart->ReadXml(pElement);
    // A conversion only reads and writes the settings: nothing reaches the engine.
    if (!IsConversionInProgress()) {
      // A chart without a document has no maps: the frame keeps its own.
      if (CAxisMapSet *pMaps = m_pChart->GetAxisMaps()) AttachAxisMaps(pMaps);
      m_pChart->AfterLoad();
    }
  }
  return answer;
}

void CGraphFrame::ReleaseResources() {
  // The base lets go of the shared axis map set before the chart that owns it is deleted. Clearing
  // the pointer lets this run twice, as when the destructor follows an earlier release.
  CDataScrollFrame::ReleaseResources();
  delete m_pChart;
  m_pChart = nullptr;
}

// The page rectangle and the row starts play no part: the chart breaks by columns alone, with the
// view's report style or none.
int CGraphFrame::GetPageBreaks(CDC *, const CRect &, CArray<int, int> &, CArray<int, int> &columnStarts, int,
                               DWORD) {
  return GetPageBreaks(columnStarts, m_pView ? m_pView->GetReportStyle() : nullptr);
}

int CGraphFrame::GetPageBreaks(CArray<int, int> &columnStarts, const CReportStyle *pStyle) {
  CMainDoc *pDoc = DocumentOf(*this);
  CZRDatagrid *pDatagrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  CReportAxes *pAxes = pDatagrid ? pDatagrid->GetAxes() : nullptr;
  int n = pAxes ? pAxes->GetMemberCount(1, AXIS_LIST_DISPLAYED) : 0;
  if (n <= 0) return int(columnStarts.GetSize());
  // A summary column repeated on every page is taken out of the count here and out of each page's
  // capacity below. With 10 displayed columns and a printed maximum of 4, n is 9 and per is 3, so
  // the starts are 0, 3 and 6.
  const bool bRepeatSummary =
      pStyle && pStyle->m_bSummaryColAllPages && !(m_pColumnMap && m_pColumnMap->GetHideSummaries());
  if (bRepeatSummary) --n;
  if (n <= 0) return int(columnStarts.GetSize());
  if (m_pChart && m_pChart->UsesScrollBar(0)) {
    int per = m_pChart->GetMaxPrinted(0) - (bRepeatSummary ? 1 : 0);
    // A printed maximum that leaves no column still prints one a page.
    if (per < 1) per = 1;
    for (int start = 0; start < n; start += per) columnStarts.Add(start);
  } else {
    columnStarts.Add(0);
  }
  return int(columnStarts.GetSize());
}

BOOL CGraphFrame::IsSingleRowChart() const { return m_pChart ? m_pChart->IsSingleRow() : 0; }

void CGraphFrame::DrawFrameOwnDC(int nArgument) {
  if (m_pChart) m_pChart->FrameHook(nArgument);
}

void CGraphFrame::PlaceFloatingSummaries(const CRect &rect, int nMode, int) {
  CLegendFrame *pLegend = g_services.pfnFindLegendOfGraph ? g_services.pfnFindLegendOfGraph(m_pView, this) : nullptr;
  // A legend is moved only by its master chart, so another chart that finds it leaves it in place.
  if (!pLegend || pLegend->GetMasterChart() != this) return;
  CRect legend;
  pLegend->ComputeLegendRect(rect, &legend, 0);
  CRect bounds(0, 0, 0, 0);
  if (nMode == 0) {
    if (g_services.pfnGetFrameArea) bounds = g_services.pfnGetFrameArea(m_pView);
  } else if (nMode == 1) {
    // The page extent is a size, while the bounds hold last coordinates: an extent of 800 by 600
    // gives 0, 0, 799, 599.
    int width = 0, height = 0;
    if (CMainDoc *pDoc = DocumentOf(*this)) pDoc->GetPageExtent(width, height);
    bounds = CRect(0, 0, width - 1, height - 1);
  }
  pLegend->SetRect(MoveInside(legend, bounds), nMode == 0 ? 0 : 1);
}

BOOL CGraphFrame::IsPieShowingValues() const {
  return m_pChart && m_pChart->GetChartType() == CHART_PIE && m_pChart->GetSliceLabels() &&
         !m_pChart->GetShowDataValues();
}

// ---- compound chart ----

CmpGraphFrame::CmpGraphFrame() : CSectionFrame(kCompoundFrameKind) { m_pChart = nullptr; }

CmpGraphFrame::~CmpGraphFrame() {
  // The header tile side was built on the column label section, so it goes before ReleaseResources
  // frees the sections.
  delete m_pHeaderSide;
  m_pHeaderSide = nullptr;
  CmpGraphFrame::ReleaseResources();
  // Nothing else holds the chart the factory gave; the sections drew with it.
  delete m_pChart;
  m_pChart = nullptr;
}

void CmpGraphFrame::ReleaseResources() {
  CSectionFrame::ReleaseResources();
  // m_pData holds the same pointer and owns the section, so this alias is cleared and not deleted.
  m_pChartSection = nullptr;
}

void CmpGraphFrame::WriteXml(CXMLElement *pChartLayout) {
  CXMLElement *pElement = AddChartElement(pChartLayout, m_pChart);
  if (!pElement) return;
  pElement->SetAttribute("FrameCompoundChart", m_bCompound ? "true" : "false");
  CFrame::WriteXml(pElement);
  if (m_pChart) m_pChart->WriteXml(pElement);
}

int CmpGraphFrame::ReadXml(CXMLElement *pElement, int) {
  if (!pElement) return 0;
  // The base gets type 0 whatever the caller passed. No maps are attached here as in the single
  // frame; BindSectionMaps hands them to the chart section instead.
  const int answer = CFrame::ReadXml(pElement, 0);
  if (m_pChart) {
    m_pChart->ReadXml(pElement);
    if (!IsConversionInProgress()) m_pChart->AfterLoad();
  }
  return answer;
}

BOOL CmpGraphFrame::IsSingleRowChart() const { return m_pChart ? m_pChart->IsSingleRow() : 0; }

void CmpGraphFrame::PlaceFloatingSummaries(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol,
                                           DWORD nFlags) {
  if (!m_pChartSection) return;
  m_pChartSection->m_bVisible = 1;
  // The labels' visibility is saved before the flags hide them, since the layouts and the chart
  // section below run with the temporary values. A flag can hide a label section but does not show
  // one that was already hidden.
  const BOOL bRowsShown = m_pRowLabels ? m_pRowLabels->m_bVisible : 0;
  const BOOL bColumnsShown = m_pColLabels ? m_pColLabels->m_bVisible : 0;
  if (m_pRowLabels && !(nFlags & DRAW_ROW_LABELS)) m_pRowLabels->m_bVisible = 0;
  if (m_pColLabels && !(nFlags & DRAW_COLUMN_LABELS)) m_pColLabels->m_bVisible = 0;
  // A destructor puts the values back, so they return after Draw has finished and also if a call
  // throws.
  struct Restore {
    CmpGraphFrame *p;
    BOOL rows, columns;
    ~Restore() {
      if (p->m_pRowLabels) p->m_pRowLabels->m_bVisible = rows;
      if (p->m_pColLabels) p->m_pColLabels->m_bVisible = columns;
    }
  } restore{this, bRowsShown, bColumnsShown};
  // Columns are laid out before rows, and both before the chart section draws. The casts rely on
  // the label slots holding the label sections that CreateSections puts there.
  if (m_pColLabels) static_cast<CXLabelSection *>(m_pColLabels)->Layout(pDC, rect, nFirstRow, nFirstCol);
  if (m_pRowLabels) static_cast<CXLabelSection *>(m_pRowLabels)->Layout(pDC, rect, nFirstRow, nFirstCol);
  ApplyDisplayPattern(*this);
  m_pChartSection->Draw(pDC, rect, nFirstRow, nFirstCol, nFlags);
}

int CmpGraphFrame::ReservedSectionQuery() const {
  return m_pColLabels ? static_cast<CXLabelSection *>(m_pColLabels)->IsSquareTiles() : 0;
}

BOOL CmpGraphFrame::CreateSections() {
  m_rowFont.CreateFont();
  m_columnFont.CreateFont();
  BindDocument();
  SetSummaryShown(0, m_bShowSummaryRow);
  SetSummaryShown(1, m_bShowSummaryColumn);
  int depth = 0;
  // The depth is that of the first visible column, translated to its actual position. It stays 0
  // with no axes, map or visible column, so the summary column shows; a depth of 2 or more hides
  // it.
  if (m_pAxes && m_pColumnMap && m_pColumnMap->GetVisibleCount() > 0)
    depth = m_pAxes->GetMemberDepth(1, m_pColumnMap->VisibleToActual(0), AXIS_LIST_DISPLAYED);
  m_bShowSummaryColumn = depth < 2;
  m_bShowSummaryRow = 1;
  m_bShowSummaryBreakdown = 0;
  CLegendLayout *pRows = new (std::nothrow) CLegendLayout(0, this);
  if (!(m_pRowLabels = pRows)) return 0;
  CChartHdrLayout *pColumns = new (std::nothrow) CChartHdrLayout(1, this);
  if (!(m_pColLabels = pColumns)) return 0;
  // The chart section takes both label sections, so they must exist first. The pointer is kept
  // twice: m_pData as the base's data slot, m_pChartSection with the exact type.
  m_pChartSection = new (std::nothrow) CChartSection(this, pRows, pColumns);
  if (!(m_pData = m_pChartSection)) return 0;
  m_pHeaderSide = new CHeaderTileSide(pColumns);
  LinkSections();
  if (CMainDoc *pDoc = GetDocument()) SetColorsAsPatterns(pDoc->GetColorsAsPatterns());
  RebuildSectionMaps();
  return 1;
}

void CmpGraphFrame::BindSectionMaps() {
  if (m_pChartSection) m_pChartSection->SetAxisMaps(m_pAxisMaps);
}

void CmpGraphFrame::LinkSections() {
  CXSection *R = m_pRowLabels, *C = m_pColLabels;
  // Each label section becomes the other's float partner. A missing section is allowed here; links
  // to it become null.
  if (R) R->m_pAbove = R->m_pFloatPartner = C;
  if (C) C->m_pLeft = C->m_pFloatPartner = R;
  if (m_pChartSection) {
    m_pChartSection->m_pLeft = R;
    m_pChartSection->m_pAbove = C;
    m_pChartSection->m_pLegend = static_cast<CXLabelSection *>(R);
  }
}
