// The chart engine pulls what it shows through these callbacks; they turn
// the engine's indexes into the document's visible rows and columns and
// read the document, or serve the sample chart when there is none.
#include "ChartDataFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AxisMap.h"
#include "ChartEngine.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "FormatAtoms.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "Multibyte.h"
#include "NumFormatAtom.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "VZBase.h"

// Stands in for a label the chart cannot supply, so the engine still gets a text.
const char kMissingChartLabel[] = "xxxx";

namespace {

constexpr double kSampleValues[kSampleRows][kSampleCols] = {
    {300, 400, 500, 600, 700, 600, 700, 800, 900, 1000},  {430, 520, 610, 720, 880, 700, 800, 900, 1000, 1100},
    {460, 540, 630, 740, 860, 700, 800, 900, 1000, 1100}, {490, 560, 650, 760, 840, 700, 800, 900, 1000, 1100},
    {600, 580, 400, 300, 200, 300, 200, 100, 200, 300},   {420, 510, 620, 710, 820, 700, 800, 900, 1000, 1100},
    {440, 530, 640, 730, 840, 700, 800, 900, 1000, 1100}, {480, 550, 660, 750, 860, 700, 800, 900, 1000, 1100},
    {400, 570, 680, 770, 880, 700, 800, 900, 1000, 1100}, {500, 600, 700, 800, 900, 800, 900, 1000, 1100, 1200},
};
constexpr int kSampleTitles = 9;
constexpr int kTextBytes = int(sizeof(MDLevelEntry::szText));

// Shared by every chart, because ChartTextHook gets no host pointer to find its chart by.
// SetOutputDC must name the target before the engine draws text; text arriving while it is null is
// dropped.
CDC *g_pOutputDC = nullptr;

// "%d" of a value, truncated toward zero and held to the 32-bit range.
CString IntegerText(double value) {
  // Converting NaN or an out-of-range double to int is undefined, so both are dealt with before
  // the cast: 2.9 gives 2, -2.9 gives -2, 1e12 gives 2147483647 and NaN gives 0.
  const double held = std::isnan(value) ? 0.0 : std::clamp(std::trunc(value), -2147483648.0, 2147483647.0);
  CString text;
  text.Format("%d", int(held));
  return text;
}

}  // namespace

// ---- buffers, texts, the sample chart ------------------------------------------------

void CChartDataFeed::CopyToBuffer(const char *text, char *buffer, int size) {
  if (!buffer || size <= 0) return;
  // One byte is held back for the NUL and a null text counts as empty: "Row 10" into 5 bytes
  // leaves "Row ".
  const size_t length = text ? std::min(std::strlen(text), size_t(size - 1)) : 0;
  if (length) std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

CString CChartDataFeed::CutText(const CString &text, int n) {
  return n < 0 || n >= text.GetLength() ? text : text.Left(n);
}

double CChartDataFeed::SampleValue(int row, int col) {
  return row >= 0 && row < kSampleRows && col >= 0 && col < kSampleCols ? kSampleValues[row][col] : 0.0;
}

BOOL CChartDataFeed::SampleTitle(int index, CString &text) {
  if (index < 0 || index >= kSampleTitles) return 0;
  text = CResourceString(kSampleTitleId + index);
  return 1;
}

// An index of -1 selects the kind of label: col -1 asks for a row's, row -1 for a column's. Any
// other pair, both -1 included, gives 0 and leaves text alone.
BOOL CChartDataFeed::SampleLabel(int row, int col, CString &text) {
  // The message table has no text for the tenth row and column.
  const int last = kSampleRows - 1;
  if (col == -1 && row >= 0 && row < kSampleRows) {
    if (row == last) text.Format("Row %d", kSampleRows);
    else text = CResourceString(kSampleRowLabelId + row);
    return 1;
  }
  if (row == -1 && col >= 0 && col < kSampleCols) {
    if (col == last) text.Format("Col %d", kSampleCols);
    else text = CResourceString(kSampleColLabelId + col);
    return 1;
  }
  return 0;
}

CDC *CChartDataFeed::GetOutputDC() { return g_pOutputDC; }
void CChartDataFeed::SetOutputDC(CDC *pDC) { g_pOutputDC = pDC; }

// ---- the record ---------------------------------------------------------------------

int CVZBase::InstallDataInfo() {
  // The engine's present record is read first, so that callbacks already in place survive; a null
  // pfnValue shows that none were installed. Counts, document and chart are renewed on every call,
  // so call again after one of them changes.
  ChartEngine::GetDataInfo(m_pGraph, m_DataInfo);
  if (!m_DataInfo.pfnValue) {
    m_DataInfo.pfnValue = CChartDataFeed::ChartValueProc;
    m_DataInfo.pfnString = CChartDataFeed::ChartLabelProc;
    m_DataInfo.pfnSummary = CChartDataFeed::ChartTitleProc;
    m_DataInfo.pfnNumFormat = CChartDataFeed::ChartValueLabelProc;
    m_DataInfo.pfnPage = nullptr;
    m_DataInfo.pfnLimits = CChartDataFeed::ChartRangeProc;
    m_DataInfo.pReserved = nullptr;
    m_DataInfo.pfnNestedInfo = CChartDataFeed::ChartNestedLabelProc;
    m_DataInfo.pfnTextHook = CChartDataFeed::ChartTextHook;
  }
  m_DataInfo.nPages = 1;
  m_DataInfo.nColumns = ChartEngine::HoldCount(m_nCols);
  m_DataInfo.nRows = ChartEngine::HoldCount(m_nRows);
  m_DataInfo.nTransferCount = 0;
  m_HostRecord.pDoc = m_pDoc;
  m_HostRecord.pChart = this;
  // The engine gets the address of a member, which the callbacks cast back from host, so the chart
  // must neither move nor die while the engine can still call.
  m_DataInfo.pContext = &m_HostRecord;
  return ChartEngine::SetDataInfo(m_pGraph, m_DataInfo);
}

// ---- the callbacks --------------------------------------------------------------------

namespace {

CVZBase *ChartOf(void *host) { return host ? static_cast<CVZBase::HostRecord *>(host)->pChart : nullptr; }
CMainDoc *DocumentOf(void *host) { return host ? static_cast<CVZBase::HostRecord *>(host)->pDoc : nullptr; }

}  // namespace

CAxisMap *CChartDataFeed::MapOf(CVZBase &chart, int nAxis) {
  CAxisMapSet *pSet = chart.GetAxisMaps();
  return pSet ? pSet->GetMap(nAxis) : nullptr;
}

// Turns engine indexes into document ones in place, so callers pass int copies of their INT16
// arguments. After a 0 the copies must not be used.
BOOL CChartDataFeed::MapCell(CVZBase &chart, int &row, int &col) {
  // While the engine pre-calculates curves its indexes pass unmapped.
  if (!chart.m_bTileMode && !chart.m_bMapIndexes) return 1;
  return chart.MapToDocument(row, col, 1) != 0;
}

INT16 CChartDataFeed::ChartValueProc(INT16 row, INT16 col, REAL *value, void *host) {
  CVZBase *pChart = ChartOf(host);
  REAL dummy = 0.0;
  if (!value) value = &dummy;
  *value = 0.0;
  if (!pChart) return 0;
  if (!DocumentOf(host)) {
    *value = SampleValue(row, col);
    return 1;
  }
  int r = row, c = col;
  if (!MapCell(*pChart, r, c)) return 0;
  double v = 0.0;
  // Read into a local, so a failed read leaves the 0 set above for the line-chart case below.
  if (pChart->GetValue(r, c, &v, 0)) {
    *value = v;
    return 1;
  }
  // Lines without markers run through a missing value at 0.
  const int type = pChart->GetChartType();
  return (type == CHART_SIMPLE_LINE || type == CHART_MULTI_LINE) && !pChart->m_bShowMarker ? 1 : 0;
}

// Column comes before row here, the reverse of ChartValueProc. A cell that does not map gives an
// empty text and 0; a mapped one without a label gives the placeholder and 1.
INT16 CChartDataFeed::ChartLabelProc(INT16 col, INT16 row, char *buffer, INT16 size, void *host) {
  CVZBase *pChart = ChartOf(host);
  if (!pChart) return 0;
  CString text;
  if (!DocumentOf(host)) {
    if (!SampleLabel(row, col, text)) text = kMissingChartLabel;
    CopyToBuffer(text, buffer, size);
    return 1;
  }
  int r = row, c = col;
  if (!MapCell(*pChart, r, c)) {
    CopyToBuffer("", buffer, size);
    return 0;
  }
  if (!pChart->GetLabelText(r, c, text)) text = kMissingChartLabel;
  CopyToBuffer(text, buffer, size);
  return 1;
}

INT16 CChartDataFeed::ChartTitleProc(INT16 index, char *buffer, INT16 size, void *host) {
  CVZBase *pChart = ChartOf(host);
  if (!pChart) return 0;
  CString text;
  if (!DocumentOf(host)) {
    if (!SampleTitle(index, text)) return 0;
    CopyToBuffer(text, buffer, size);
    return 1;
  }
  switch (index) {
    case 0: pChart->GetTitleText(text); break;
    case 1: pChart->GetSubtitleText(text); break;
    case 3: pChart->GetSeriesTitleText(text); break;
    case 4: pChart->GetGroupTitleText(text); break;
    case 5: pChart->GetXTitleText(text); break;
    case 6: pChart->GetY1TitleText(text); break;
    case 7: pChart->GetY2TitleText(text); break;
    // Known indexes without a text in a document chart: the buffer is emptied and the answer is 1,
    // while an unknown index returns 0 and leaves the buffer as it was.
    case 2:
    case 8: break;
    default: return 0;
  }
  CopyToBuffer(text, buffer, size);
  return 1;
}

INT16 CChartDataFeed::ChartValueLabelProc(REAL value, char *buffer, INT16 size, INT16 /*formatCode*/, INT16 objectId,
                                          INT16 row, INT16 col, void *host) {
  CVZBase *pChart = ChartOf(host);
  if (!pChart) return 0;
  // Axis labels that are switched off are answered with an empty text and 1, before the document
  // or the cell mapping is consulted.
  if ((objectId == kChartObjectY1Labels && !pChart->m_bFormatY1Labels) ||
      (objectId == kChartObjectY2Labels && !pChart->m_bFormatY2Labels)) {
    CopyToBuffer("", buffer, size);
    return 1;
  }
  CMainDoc *pDoc = DocumentOf(host);
  if (!pDoc) {
    CopyToBuffer(IntegerText(value), buffer, size);
    return 1;
  }
  // Only second-axis labels get a number format from here; for other objects the null leaves the
  // choice to GetValueLabel.
  CNumFormatAtom *pAtom = objectId == kChartObjectY2Labels || objectId == kChartObjectX2Labels
                              ? pDoc->GetAxisNumberFormat(1, pChart->IsSingleRow())
                              : nullptr;
  int r = row, c = col;
  if (!MapCell(*pChart, r, c)) {
    CopyToBuffer("", buffer, size);
    return 0;
  }
  CString text;
  if (!pChart->GetValueLabel(r, c, value, pAtom, text)) text = IntegerText(value);
  CopyToBuffer(text, buffer, size);
  return 1;
}

INT16 CChartDataFeed::ChartRangeProc(INT16 axis, REAL *low, REAL *high, void *host) {
  CVZBase *pChart = ChartOf(host);
  if (!pChart || !DocumentOf(host) || axis < 0 || axis > 2) return 0;
  // Axis 0 reads slot 0, axes 1 and 2 share slot 1. Without a document the answer is 0 and neither
  // limit is written.
  const int slot = axis == 0 ? 0 : 1;
  if (low) *low = pChart->m_dDataMin[slot];
  if (high) *high = pChart->m_dDataMax[slot];
  return 1;
}

INT16 CChartDataFeed::ChartNestedLabelProc(INT16 col, NestedCategoryInfo *info, void *host) {
  CVZBase *pChart = ChartOf(host);
  if (!pChart || !info) return 0;
  MDLevelEntry *entries = info->entries;
  CMainDoc *pDoc = DocumentOf(host);
  if (!pDoc) {
    entries[0].nLevelCount = 1;
    entries[0].nSpan = 1;
    CopyToBuffer(kMissingChartLabel, entries[0].szText, kTextBytes);
    return 1;
  }
  CAxisMap *pRows = MapOf(*pChart, 0);
  CAxisMap *pCols = MapOf(*pChart, 1);
  // The engine names only a column; the row comes from the document's current position on axis 0,
  // or is -1 without a row map.
  int r = pRows ? pRows->ActualToVisible(pDoc->GetCurrentPosition(0)) : -1;
  int c = col;
  if (!pCols || !MapCell(*pChart, r, c)) {
    entries[0].szText[0] = '\0';
    return 0;
  }
  CReportAxes *pAxes = pCols->GetAxes();
  // Depth is asked for the actual column, while the labels and spans below take the visible one. A
  // negative actual index gives depth 0: the level count is 0 and no entry text is written.
  const int actual = pCols->VisibleToActual(c);
  const int depth = pAxes && actual >= 0 ? pAxes->GetMemberDepth(1, actual, AXIS_LIST_DISPLAYED) : 0;
  // The engine takes at most MD_MAX_LEVELS entries.
  const int n = std::clamp(depth, 0, MD_MAX_LEVELS);
  entries[0].nLevelCount = INT16(n);
  for (int i = 0; i < n; ++i) {
    CString text;
    if (!pChart->GetNestedLabel(c, i, text)) text = kMissingChartLabel;
    CopyToBuffer(text, entries[i].szText, kTextBytes);
    int span = 1;
    // The last level keeps span 1; only the levels before it can cover more. With n = 3, entries 0
    // and 1 ask for their span and entry 2 does not.
    if (i != n - 1) pChart->GetGroupSpan(c, i, span);
    entries[i].nSpan = ChartEngine::HoldCount(span);
  }
  return 1;
}

INT16 CChartDataFeed::ChartTextHook(const Rect32 *rect, INT16 justification, const char *text, const char *face,
                                    INT32 size, INT32 colour) {
  // The answer is 1 whether or not anything is drawn.
  if (g_pOutputDC && rect && text)
    g_pOutputDC->DrawChartText(CRect(rect->left, rect->top, rect->right, rect->bottom), justification, text, face,
                               size, COLORREF(colour));
  return 1;
}
