#include "VZPie.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "AxisMap.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "winmath.h"
#include "core/vz_codes.h"

namespace {

// Every series or group of an object; every slice of a per-slice record.
using vzcodes::kAny;
constexpr INT16 kAllSlices = vzcodes::kEverySeries;

// Pie objects.
constexpr INT16 kObjPieArea = 337;
using vzcodes::kObjSliceLabels;
constexpr INT16 kObjPieTitle = 339;
using vzcodes::kObjSlices;

// Graph attributes.
constexpr INT16 kAttrHiddenSlice = vzcodes::kAttrHiddenRow;
constexpr INT16 kAttrTitleFit = 191;
constexpr INT16 kAttrPieDepth = 192;
constexpr INT16 kAttrFeelerStart = 193;
constexpr INT16 kAttrLabelPull = 194;
constexpr INT16 kAttrFeelerLength = 195;
constexpr INT16 kAttrLabelFormat = 196;
constexpr INT16 kAttrTitleInsets = 199;
constexpr INT16 kAttrPieMargins = 200;
constexpr INT16 kAttrSliceLabel = 204;
constexpr INT16 kAttrGroupTitles = 205;
constexpr INT16 kAttrResetSlices = 209;
constexpr INT16 kAttrPieTilt = 210;
constexpr INT16 kAttrPieRound = 211;
using vzcodes::kAttrCommonLook;
using vzcodes::kAttrFrame;
using vzcodes::kAttrGraphType;

// Object attributes.
using vzcodes::kAttrFontColor;
using vzcodes::kAttrLineColor;

// Title records: the series title's font stands in for the document's
// default without a document; the data values' sizes the slice labels.
constexpr int kSeriesTitleRecord = 0;
constexpr int kDataValueRecord = 4;

// Slice-label contents of attribute 204.
constexpr int kLabelNone = 0;
constexpr int kLabelValue = 1;
constexpr int kLabelName = 2;

// The graph type record of a pie, and the first look of its title box.
constexpr INT16 kPieType[2] = {4, 0};
constexpr INT16 kFirstTitleInsets[4] = {40, 15, 40, 75};
constexpr INT16 kLabelFormatCode = 60;
// In a tile only a quarter of the depth and tilt reach the engine.
constexpr int kTileDepthDivisor = 4;

struct SliceWord {
  INT16 nSlice;
  INT16 nValue;
};
static_assert(sizeof(SliceWord) == 4);

// The column the last drawn pie noted.
int g_nDrawnColumn = 0;

}  // namespace

int CVZPie::GetDrawnColumn() { return g_nDrawnColumn; }

int CVZPie::ApplyChartOptions() {
  const int nValue = m_bTileMode ? 0 : 1;
  ChartEngine::SetNumberSL(m_pGraph, kAttrGroupTitles, nValue);
  return nValue;
}

void CVZPie::GetLimits(int &nRows, int &nCols) {
  nRows = m_nRows > 0 ? 1 : 0;
  nCols = HoldToCategories(0, m_nCols);
}

std::vector<ChartSettings::Row> CVZPie::OwnRows() {
  using namespace ChartSettings;
  return {Flag("ShowDepth", m_bShowDepth, true),         Number("PieDepthSize", m_nPieDepthSize, 40),
          Number("PieTiltAngle", m_nPieTiltAngle, 30),   Flag("Clockwise", m_bClockwise, false),
          Number("RotateAngle", m_nRotateAngle, 0),      Flag("ShowFeelers", m_bShowFeelers, false),
          Flag("ShowSliceLabel", m_bShowSliceLabel, true)};
}

int CVZPie::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  ChartSettings::Transfer(pElement, true, OwnRows());
  return 1;
}

void CVZPie::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  m_bShowSummaryCol = 0;
  ChartSettings::Transfer(pElement, false, OwnRows());
}

void CVZPie::Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) {
  CAxisMap *pCols = m_pDoc ? m_pAxisMap[1] : nullptr;
  g_nDrawnColumn = pCols ? pCols->ActualToVisible(m_pDoc->GetCurrentPosition(1)) : 0;
  if (!m_nRows || !m_nCols)
    SetSliceLabelContent(kLabelNone);
  CVZBase::Draw(pDC, nLeft, nTop, nRight, nBottom);
}

int CVZPie::LoadData(CMainDoc *pDoc, int nRows, int nCols) {
  ChartEngine::SetNumberSL(m_pGraph, kAttrResetSlices, 1);
  return CVZBase::LoadData(pDoc, nRows, nCols);
}

// ---- depth ------------------------------------------------------------------------

void CVZPie::SetShowDepth(int bOn) {
  m_bShowDepth = SHORT(bOn);
  SetDepthAngles(m_nPieTiltAngle, m_nPieDepthSize);
  if (m_pDoc)
    RefreshDepth(1);
}

void CVZPie::SetDepthAngles(int nTilt, int nDepth) {
  m_nPieTiltAngle = SHORT(nTilt);
  m_nPieDepthSize = SHORT(nDepth);
  if (m_bTileMode) {
    nTilt /= kTileDepthDivisor;
    nDepth /= kTileDepthDivisor;
  }
  ChartEngine::SetNumberSL(m_pGraph, kAttrPieDepth, m_bShowDepth ? nDepth : 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrPieTilt, m_bShowDepth ? nTilt : 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrPieRound, m_bShowDepth);
}

void CVZPie::GetDepthAngles(int &nTilt, int &nDepth) const {
  nTilt = m_nPieTiltAngle;
  nDepth = m_nPieDepthSize;
}

// ---- slice labels --------------------------------------------------------------------

void CVZPie::SetSliceLabelContent(int nContent) {
  ChartEngine::SetAttrSL(m_pGraph, kAttrSliceLabel, SliceWord{kAllSlices, INT16(nContent)});
}

void CVZPie::SetShowDataValues(BOOL bOn) {
  if (!m_bShowSliceLabel)
    return;
  m_bShowDataValues = SHORT(bOn ? 1 : 0);
  SetSliceLabelContent(bOn ? kLabelValue : kLabelName);
}

void CVZPie::SetSliceLabels(BOOL bOn) {
  m_bShowSliceLabel = SHORT(bOn ? 1 : 0);
  if (m_bTileMode)
    m_bShowDataValues = 0;
  SetSliceLabelContent(!m_bShowSliceLabel ? kLabelNone : m_bShowDataValues ? kLabelValue : kLabelName);
}

// ---- set-up ---------------------------------------------------------------------------

int CVZPie::ApplyAttributes() {
  ChartEngine::SetAttrSL(m_pGraph, kAttrGraphType, kPieType);
  ChartEngine::SetNumberSL(m_pGraph, kAttrCommonLook, 1);
  ApplyChartOptions();
  ChartEngine::SetAttrSL(m_pGraph, kAttrTitleInsets, kFirstTitleInsets);
  ChartEngine::SetNumberSL(m_pGraph, kAttrResetSlices, 1);
  const EngineColor black = ToEngineColor(0);
  ChartEngine::SetObjAttr(m_pGraph, kObjPieTitle, kAny, kAny, kAttrFontColor, black);
  ChartEngine::SetObjAttr(m_pGraph, kObjPieArea, kAny, kAny, kAttrLineColor, black);
  CVZBase::ApplyAttributes();
  ChartEngine::SetNumberSL(m_pGraph, kAttrTitleFit, 0);
  const INT16 nFormat = kLabelFormatCode;
  ChartEngine::SetLayerAttr(m_pGraph, 1, kObjSliceLabels, kAny, kAny, kAttrLabelFormat, &nFormat, sizeof nFormat);
  m_bShowSliceLabel = 1;
  m_bShowSummaryCol = 0;
  m_bShowDataValues = m_bTileMode ? 0 : 1;
  m_nValueSource = 4;
  m_Scroll[0].nUseBar = 0;
  return 1;
}

void CVZPie::AfterLoad() {
  SetPieRotation(m_bClockwise, m_nRotateAngle);
  SetShowFeelers(m_bShowFeelers);
  SetDepthAngles(m_nPieTiltAngle, m_nPieDepthSize);
  CVZBase::AfterLoad();
}

void CVZPie::RefreshOverlays() {
  SetSliceLabels(m_bShowSliceLabel);
  SetShowFeelers(m_bShowFeelers);
  CVZBase::RefreshOverlays();
}

// ---- looks ------------------------------------------------------------------------------

int CVZPie::ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) {
  if (nRow != GetFocusRow())
    return 0;
  const int nArea = ApplyAreaLook(kObjSlices, nCol, kAny, 0, crBack, crFore, nStyle, nStyle != 0);
  const int nFont = ApplyFontToObject(kObjSliceLabels, nCol, 0, pFont, pFont != nullptr);
  return nArea == 1 && nFont == 1 ? 1 : 0;
}

int CVZPie::ApplyLabelFonts(CFontAtom *pFirst, CFontAtom *) {
  return ApplyFontToObject(kObjPieTitle, kAny, kAny, pFirst, 1);
}

int CVZPie::ApplyDataValueFont(CFontAtom *pFont) { return ApplyFontToObject(kObjSliceLabels, kAny, kAny, pFont, 1); }

void CVZPie::ApplyHiddenCategories(BOOL bHide) {
  int nRows = 0, nCols = 0;
  GetHiddenCategoryCounts(nRows, nCols, bHide);
  for (int i = 0; i < nCols; ++i) {
    int nRow = -1, nCol = i;
    if (!MapToDocument(nRow, nCol, 1))
      continue;
    ChartEngine::SetAttrSL(m_pGraph, kAttrHiddenSlice, SliceWord{INT16(i), INT16(bHide && IsRankCategory(1, nCol))});
  }
}

// ---- data ---------------------------------------------------------------------------------

int CVZPie::GetValue(int, int nCol, double *pValue, int) {
  double dValue = 0.0;
  const int nResult = CVZBase::GetValue(GetFocusRow(), nCol, &dValue, 0);
  if (nResult)
    dValue = std::fabs(dValue);
  if (pValue)
    *pValue = dValue;
  return nResult;
}

int CVZPie::GetLabelText(int nRow, int nCol, CString &text) {
  if (nRow != -1 && nRow >= 0 && nRow < m_nRows)
    nRow = GetFocusRow();
  return CVZBase::GetLabelText(nRow, nCol, text);
}

int CVZPie::GetValueLabel(int nRow, int nCol, double dValue, CNumFormatAtom *pAtom, CString &text) {
  double dCell = 0.0;
  if (!GetValue(nRow, nCol, &dCell, 0))
    return 0;
  return CVZBase::GetValueLabel(nRow, nCol, dValue, pAtom, text);
}

// ---- layout ---------------------------------------------------------------------------------

namespace {

// The engine's virtual space runs from -kHalf to kHalf both ways.
constexpr int kHalf = 16383;
constexpr int kExtent = 2 * kHalf;
// The pie box's edges measured in from the virtual edges: its sides, and
// its top and bottom in a tile or else under the title.
constexpr int kSideInset = 8750;
constexpr int kTileInset = 10250;
constexpr int kTitleTopInset = 5000;
constexpr int kTitleHeight = 2500;
constexpr int kPieTopBelowTitle = 4250;
constexpr int kPieBottomInset = 4750;

// A distance in virtual units as a percent of the full extent.
INT16 Percent(int nDistance) { return INT16(MulDiv(nDistance, 100, kExtent)); }

// Shrinks the longer side of a device box (top below bottom in numbers or
// not) by the difference, half from each end, so that it is square.
void MakeSquare(Rect32 &box) {
  const INT32 nWidth = box.right - box.left;
  const INT32 nHeight = std::abs(box.bottom - box.top);
  const INT32 nCut = std::abs(nWidth - nHeight);
  // An odd difference leaves its extra unit at the far end, so the box
  // comes out square.
  INT32 &nStart = nWidth > nHeight ? box.left : (box.top < box.bottom ? box.top : box.bottom);
  INT32 &nEnd = nWidth > nHeight ? box.right : (box.top < box.bottom ? box.bottom : box.top);
  nStart += nCut / 2;
  nEnd -= nCut - nCut / 2;
}

}  // namespace

void CVZPie::LayoutFrame(CDC *, const CRect &) {
  const INT16 frame[4] = {-kHalf, kHalf, kHalf, -kHalf};
  ChartEngine::SetAttrSL(m_pGraph, kAttrFrame, frame);
  // The title's room above the pie gives its first margins.
  int nTop = m_bTileMode ? kHalf - kTileInset : kHalf - kTitleTopInset;
  int nBottom = m_bTileMode ? nTop : nTop - kTitleHeight;
  const INT16 nTitleTop = Percent(kHalf - nTop);
  const INT16 nTitleBottom = Percent(nBottom + kHalf);
  if (m_bTileMode) {
    nBottom = -kHalf + kTileInset;
  } else {
    nTop = nBottom - kPieTopBelowTitle;
    nBottom = -kHalf + kPieBottomInset;
  }
  Rect32 box{-kHalf + kSideInset, nTop, kHalf - kSideInset, nBottom};
  ChartEngine::VirtualToDeviceRect(m_pDrawEnv, box);
  MakeSquare(box);
  ChartEngine::DeviceToVirtualRect(m_pDrawEnv, box);
  const INT16 nLeft = Percent(box.left + kHalf), nRight = Percent(kHalf - box.right);
  const INT16 margins[4] = {nLeft, Percent(kHalf - box.top), nRight, Percent(box.bottom + kHalf)};
  ChartEngine::SetAttrSL(m_pGraph, kAttrPieMargins, margins);
  const INT16 title[4] = {nLeft, nTitleTop, nRight, nTitleBottom};
  ChartEngine::SetAttrSL(m_pGraph, kAttrTitleInsets, title);
  ChartEngine::SetAttrSL(m_pGraph, kAttrLabelPull, SliceWord{kAllSlices, INT16(m_bTileMode ? 0 : 5)});
  ChartEngine::SetAttrSL(m_pGraph, kAttrFeelerStart, SliceWord{kAllSlices, 90});
  ChartEngine::SetAttrSL(m_pGraph, kAttrFeelerLength, SliceWord{kAllSlices, INT16(m_bTileMode ? 25 : 45)});
}

void CVZPie::LayoutTitles(CDC *pDC, const CRect &) {
  const TitleInfo &values = m_Titles[kDataValueRecord];
  SetObjectFontHeight(kObjSliceLabels, values.nAutoFont ? TitleFontHeight(pDC, kDataValueRecord) : 0);
  // The pie is titled with the focus row's name in the document's font,
  // as large as fits the chart area.
  CString text;
  GetXTitleText(text);
  CFontAtom font;
  if (!m_pDoc || !m_pDoc->GetDefaultFont(&font))
    GetTitleFont(kSeriesTitleRecord, font);
  CRect frame, area;
  GetFrameRects(frame, area);
  int nHeight = 0;
  FitFontHeight(pDC, text, font, area, nHeight);
  const INT16 nPixels = INT16(std::min(std::abs(nHeight), int(SHRT_MAX)));
  SetObjectFontHeight(kObjPieTitle, ChartEngine::ScaleHeightToEngine(m_pDrawEnv, nPixels));
}
