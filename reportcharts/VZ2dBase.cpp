/*
 * Turns a chart's members into engine attributes, places its frame and titles, and fits the label
 * fonts to the room left. Boxes are four numbers, left, top, right, bottom, in virtual units from
 * -16383 to 16383 with y growing upwards, while text is measured in device pixels. LayoutFrame has
 * to come before LayoutTitles, which compares its texts with the frame and title boxes set there.
 * In tile mode FitTileFrame adjusts the frame before it is sent. WriteXml and ReadXml share the
 * rows of OwnRows for the class's own settings.
 */
#include "VZ2dBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ChartSettings.h"
#include "DeviceContext.h"
#include "FormatAtoms.h"
#include "core/vz_codes.h"

namespace {

using vzcodes::kAny;
constexpr INT16 kVirtualEdge = 16383;
// Twice kVirtualEdge, the whole virtual width: p pixels of a rectangle n pixels wide are p * kSpan
// / n units, so 10 of 400 pixels are 819.
constexpr int kSpan = 32766;

// Graph attributes.
using vzcodes::kAttrDataValueAuto;
constexpr INT16 kAttrCategoryAuto = 4;
constexpr INT16 kAttrValueAuto = 7;
using vzcodes::kAttrGroupSpacing;
using vzcodes::kAttrBarSpacing;
// The word of the further label record the x labels' auto font goes to.
using vzcodes::kAttrXLabelAuto;
constexpr INT16 kAttrLook37 = 37;
using vzcodes::kAttrGridY1;
constexpr INT16 kAttr48 = 48;
using vzcodes::kAttrRowTitleBox;
using vzcodes::kAttrY1TitleBox;
using vzcodes::kAttrMarkerSize;
using vzcodes::kAttrDataValuePlaceA;
using vzcodes::kAttrDataValuePlaceB;
using vzcodes::kAttrShowDataValues;
using vzcodes::kAttrAxisMode;
using vzcodes::kAttr126;
using vzcodes::kAttrShowPrimeAxis;
constexpr INT16 kAttrStagger = 142;
using vzcodes::kAttrFrame;
using vzcodes::kAttrSubtitleBox;
using vzcodes::kAttrShowSubtitle;

// Object attributes.
constexpr INT16 kAttrLabelShare = 29;
constexpr INT16 kAttrLabelShare2 = 30;
constexpr INT16 kAttrValueLabelShare = 34;
constexpr INT16 kAttrValue2LabelShare = 35;
using vzcodes::kAttrMarkerShape;
using vzcodes::kAttrPlacement;
using vzcodes::kAttrFontColor;
using vzcodes::kAttrLabelMode;
using vzcodes::kAttrLineColor;

using vzcodes::kObjSubTitle;
using vzcodes::kObjMarkers;
using vzcodes::kObjDataValues;
using vzcodes::kObjGroupLabels;
using vzcodes::kObjRisers;
using vzcodes::kObjXAxisLine;
using vzcodes::kObjX1Title;
constexpr INT16 kObjAxisLine2 = 297;
using vzcodes::kObjY1Labels;
using vzcodes::kObjY1Title;
using vzcodes::kObjY2Labels;
using vzcodes::kObjNestedLabels;

constexpr int kLabelLayer = 1;
constexpr INT16 kLabelShare = 60;
constexpr INT16 kRiserNodeLimit = 5000;
constexpr INT16 kElementValueLabels = 512;
constexpr INT16 kElementXLabels = 1024;
constexpr INT16 kElementCategoryLabels = 2048;

constexpr COLORREF kAxisGrey = ChartRGB(192, 192, 192);
constexpr COLORREF kPrintAxisGrey = ChartRGB(96, 96, 96);

// Clamps where a plain cast would wrap: 40000 becomes 32767, not a negative coordinate.
INT16 Short(int64_t n) { return INT16(std::clamp<int64_t>(n, INT16_MIN, INT16_MAX)); }

// The engine's drawing stays open while it places elements.
class DrawingOpen {
public:
  explicit DrawingOpen(DrawEnvironment *pEnv) : m_pEnv(pEnv) { ChartEngine::BeginDraw(m_pEnv); }
  ~DrawingOpen() { ChartEngine::EndDraw(m_pEnv); }
  // A copy would end the same drawing a second time.
  DrawingOpen(const DrawingOpen &) = delete;
  DrawingOpen &operator=(const DrawingOpen &) = delete;

private:
  DrawEnvironment *m_pEnv;
};

}  // namespace

int CVZ2dBase::FrameHook(int nCode) {
  CVZBase::TileDrawHook(nCode);
  return 0;
}

// Works for the two line chart types only; for others neither the members nor the engine change.
// Hidden markers are sent as shape 0 while m_nMarkerShape keeps the chosen shape. The size member
// stays unscaled, so repeated calls in a tile do not grow it: 5 is sent as 7 each time.
void CVZ2dBase::SetMarkers(int nShape, int nSize) {
  const int nType = GetChartType();
  if (nType != CHART_SIMPLE_LINE && nType != CHART_MULTI_LINE)
    return;
  m_nMarkerShape = nShape;
  m_nMarkerSize = SHORT(nSize);
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (INT16 i = 0; i < nSeries; ++i)
    ChartEngine::SetObjAttr(m_pGraph, kObjMarkers, i, kAny, kAttrMarkerShape, Short(m_bShowMarker ? m_nMarkerShape : 0));
  // Markers in a tile are drawn half as large again.
  ChartEngine::SetNumberSI(m_pGraph, kAttrMarkerSize, m_bTileMode ? m_nMarkerSize * 3 / 2 : m_nMarkerSize);
}

// The base comes last, so an attribute set both here and there ends with the base's value.
int CVZ2dBase::ApplyAttributes() {
  ChartEngine::SetObjAttr(m_pGraph, kObjY1Title, kAny, kAny, kAttrLabelMode, INT16(0));
  const BYTE zeros[10] = {};
  ChartEngine::SetAttrSI(m_pGraph, kAttrLook37, zeros);
  ChartEngine::SetObjAttr(m_pGraph, kObjAxisLine2, kAny, kAny, kAttrLineColor, ToEngineColor(kAxisGrey));
  ChartEngine::SetNumberSI(m_pGraph, kAttr48, 0);
  ApplyChartOptions();
  ChartEngine::SetObjAttr(m_pGraph, kObjX1Title, kAny, kAny, kAttrPlacement, INT16(1));
  const std::pair<int, INT16> shares[] = {{kObjDataValues, kAttrLabelShare},
                                          {kObjDataValues, kAttrLabelShare2},
                                          {kObjY1Labels, kAttrValueLabelShare},
                                          {kObjY2Labels, kAttrValue2LabelShare}};
  for (const auto &[nObject, nCode] : shares)
    ChartEngine::SetLayerAttr(m_pGraph, kLabelLayer, INT16(nObject), kAny, kAny, nCode, &kLabelShare,
                              sizeof kLabelShare);
  ChartEngine::SetRiserDetNodeLimit(m_pGraph, kRiserNodeLimit);
  return CVZBase::ApplyAttributes();
}

void CVZ2dBase::AfterLoad() {
  SetDepthAngles(m_nDepthAngle, m_nDepthSize);
  ChartEngine::SetNumberSL(m_pGraph, kAttrGroupSpacing, m_nGroupSpacing);
  // With a single row the bars take the group spacing too; m_nBarSpacing keeps its value but is
  // not sent.
  ChartEngine::SetNumberSL(m_pGraph, kAttrBarSpacing, IsSingleRow() ? m_nGroupSpacing : m_nBarSpacing);
  // Hands the value back to its own setter, so that whatever the setter does besides storing it
  // happens after a load as well.
  SetShowDataValues(GetShowDataValues());
  CVZBase::AfterLoad();
}

void CVZ2dBase::ApplyAxes() {
  // The record takes the maximum before the minimum.
  ChartEngine::SetAttrSI(m_pGraph, ChartEngine::kAttrScale,
                         ChartEngine::ScaleRecord{m_bManualScale, m_dScaleMax, m_dScaleMin});
  ChartEngine::SetNumberSI(m_pGraph, kAttrShowPrimeAxis, m_nShowPrimeAxis);
  ChartEngine::SetNumberSI(m_pGraph, kAttrAxisMode, 1);
}

void CVZ2dBase::ApplyGrids() {
  const GridInfo &grid = m_Grid[0];
  // The positions carry the meaning: the second word is 1 for a grid that is not automatic, the
  // fourth is the style, the sixth the number of lines.
  const INT16 values[7] = {0, INT16(grid.nAutoGrid ? 0 : 1), 1, Short(grid.nStyle), 0, grid.nGridLines, 0};
  ChartEngine::SetAttrSI(m_pGraph, kAttrGridY1, values);
}

// When the values are hidden only the flag is sent; placement and colour stay in the engine as
// they were.
void CVZ2dBase::ApplyShowDataValues() {
  ChartEngine::SetNumberSI(m_pGraph, kAttrShowDataValues, m_bShowDataValues != 0);
  if (!m_bShowDataValues)
    return;
  ChartEngine::SetNumberSI(m_pGraph, kAttrDataValuePlaceA, m_nDataValuesLocation);
  ChartEngine::SetNumberSI(m_pGraph, kAttrDataValuePlaceB, m_nDataValuesLocation);
  ChartEngine::SetObjAttr(m_pGraph, kObjDataValues, kAny, kAny, kAttrFontColor, ToEngineColor(0));
}

// Category labels get placement 1 and value labels 2 in a vertical chart, and the reverse in a
// horizontal one. Only the category object in use at this moment is set, so the result depends on
// m_bNestedLabels.
void CVZ2dBase::OnOrientationChanged() {
  ChartEngine::SetObjAttr(m_pGraph, INT16(CategoryLabelObject()), kAny, kAny, kAttrPlacement,
                          INT16(m_bVertical ? 1 : 2));
  ChartEngine::SetObjAttr(m_pGraph, kObjY1Labels, kAny, kAny, kAttrPlacement, INT16(m_bVertical ? 2 : 1));
}

namespace {

// A printer drawing on its own handle gets darker axis lines.
bool PrintsDirectly(CDC *pDC) { return pDC && pDC->IsPrinting() && pDC->GetOutputHandle() == pDC->GetAttribHandle(); }

}  // namespace

// AfterExport repeats the same test on the device context, so both must get the same one in the
// same state, or the darker lines stay.
void CVZ2dBase::BeforeExport(CDC *pDC) {
  if (!PrintsDirectly(pDC))
    return;
  for (int nObject : {kObjAxisLine2, kObjXAxisLine})
    ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), kAny, kAny, kAttrLineColor, ToEngineColor(kPrintAxisGrey));
}

// Sets kAxisGrey itself, not a colour saved by BeforeExport; for kObjAxisLine2 that is the colour
// ApplyAttributes gives.
void CVZ2dBase::AfterExport(CDC *pDC) {
  if (!PrintsDirectly(pDC))
    return;
  for (int nObject : {kObjAxisLine2, kObjXAxisLine})
    ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), kAny, kAny, kAttrLineColor, ToEngineColor(kAxisGrey));
}

int CVZ2dBase::ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) {
  // In single-row mode the engine's row 0 stands for the focus row. With focus row 3, a look for
  // row 3 goes to row 0 and a look for another row is refused with 0.
  if (IsSingleRow()) {
    if (nRow != GetFocusRow())
      return 0;
    nRow = 0;
  }
  const int bOn = nStyle != 0;
  // The look goes to risers and markers alike, whatever the chart type. All three calls run before
  // their answers are combined, so a 0 can still mean that part of the look was applied.
  const int nFill = ApplyAreaLook(kObjRisers, nRow, nCol, 0, crFore, crBack, nStyle, bOn);
  const int nLine = ApplyAreaLook(kObjMarkers, nRow, nCol, 0, crFore, crBack, nStyle, bOn);
  const int nText = ApplyFontToObject(kObjDataValues, nRow, nCol, pFont, pFont != nullptr);
  return nFill && nLine && nText ? nFill : 0;
}

int CVZ2dBase::ApplyGroupTitleFont(CFontAtom *pFont) {
  return ApplyFontToObject(CategoryLabelObject(), kAny, kAny, pFont, 1);
}

int CVZ2dBase::ApplyDataValueFont(CFontAtom *pFont) { return ApplyFontToObject(kObjDataValues, kAny, kAny, pFont, 1); }

// A null font leaves its label alone. Without a subtitle font the shown flag is not updated
// either, and FitSubtitle later relies on that flag.
int CVZ2dBase::ApplyLabelFonts(CFontAtom *pRowFont, CFontAtom *pSubtitleFont) {
  if (pRowFont)
    ApplyFontToObject(kObjX1Title, kAny, kAny, pRowFont, 1);
  if (pSubtitleFont) {
    const BOOL bShow = !m_Titles[1].text.IsEmpty() && m_bOption496;
    ChartEngine::SetNumberSI(m_pGraph, kAttrShowSubtitle, bShow);
    if (bShow)
      ApplyFontToObject(kObjSubTitle, kAny, kAny, pSubtitleFont, 1);
  }
  return 1;
}

// Answers 0 and leaves the engine untouched while data values are hidden. Title record 4 holds
// their font settings.
int CVZ2dBase::SizeDataValueFont(CDC *pDC) {
  if (!GetShowDataValues())
    return 0;
  const TitleInfo &title = m_Titles[4];
  ChartEngine::SetNumberSI(m_pGraph, kAttrDataValueAuto, title.nAutoFont);
  SetObjectFontHeight(kObjDataValues, title.nAutoFont ? TitleFontHeight(pDC, 4) : 0);
  return 1;
}

// Answers the title's size in engine units. An nWhich of 2 means the Y1 title with record 2; any
// other value means the Y2 title with record 3.
CSize CVZ2dBase::MeasureAxisTitle(CDC *pDC, int nWhich, const CRect &rect, BOOL bCollapsed) {
  const int nRecord = nWhich == 2 ? 2 : 3;
  CString text;
  if (nWhich == 2)
    GetY1TitleText(text);
  else
    GetY2TitleText(text);
  CFontAtom font;
  GetTitleFont(nRecord, font);
  // An automatic font is fitted to half the width less 20 pixels and the full height: a rectangle
  // of 400 by 300 gives 180 by 300. The height may be negative, hence the absolute value. A
  // collapsed title skips the fitting.
  if (!bCollapsed && m_Titles[nRecord].nAutoFont) {
    int nHeight = 0;
    FitFontHeight(pDC, text, font, CRect(0, 0, rect.Width() / 2 - 20, std::abs(rect.Height())), nHeight);
  }
  const CSize extent = MeasureText(pDC, text, font);
  // The 8 pixels of slack are added before scaling, while the width is still in pixels.
  return CSize(ChartEngine::ScaleWidthToEngine(m_pDrawEnv, Short(int64_t(extent.cx) + 8)),
               ChartEngine::ScaleHeightToEngine(m_pDrawEnv, Short(extent.cy)));
}

// Puts the title above the frame, at the left edge for an nWhich of 2 and at the right edge
// otherwise. A null pOut is allowed: the box is then dropped and the answer is still 1.
int CVZ2dBase::PlaceAxisTitle(CDC *pDC, int nWhich, const CRect &rect, INT16 *pOut, BOOL bCollapsed) {
  const CSize size = MeasureAxisTitle(pDC, nWhich, rect, bCollapsed);
  INT16 frame[4] = {0, 0, 0, 0};
  ChartEngine::GetAttrSL(m_pGraph, kAttrFrame, frame);
  // In 32 bits: a frame near the top would wrap a 16-bit sum before the test.
  int64_t nBottom = int64_t(frame[1]) + 1500;
  int64_t nTop = nBottom + size.cy;
  // A title that would stick out at the top is moved down with its height kept. A frame top of
  // 11433 gives a bottom of 12933; with a height of 4000 the top would be 16933, so the box
  // becomes 16383 down to 12383.
  if (nTop > kVirtualEdge) {
    nTop = kVirtualEdge;
    nBottom = kVirtualEdge - int64_t(size.cy);
  }
  auto width = [&](INT16 n) { return int64_t(ChartEngine::ScaleWidthToEngine(m_pDrawEnv, n)); };
  int64_t nLeft = 0, nRight = 0;
  if (nWhich == 2) {
    nLeft = width(20) - kVirtualEdge;
    nRight = nLeft + size.cx;
    // A collapsed title is a strip 10 pixels wide, starting 5 pixels from the edge; the text width
    // plays no part. The right side below mirrors it.
    if (bCollapsed) {
      nRight = nLeft - width(5);
      nLeft = nRight - width(10);
    }
  } else {
    nRight = kVirtualEdge - width(20);
    nLeft = nRight - size.cx;
    if (bCollapsed) {
      nRight = kVirtualEdge - width(5);
      nLeft = nRight - width(10);
    }
  }
  if (pOut) {
    pOut[0] = Short(nLeft);
    pOut[1] = Short(nTop);
    pOut[2] = Short(nRight);
    pOut[3] = Short(nBottom);
  }
  return 1;
}

int CVZ2dBase::CategoryLabelObject() const { return m_bNestedLabels ? kObjNestedLabels : kObjGroupLabels; }

void CVZ2dBase::LayoutFrame(CDC *pDC, const CRect &rect) {
  const BOOL bSubtitle = !m_Titles[1].text.IsEmpty();
  const BOOL bSingle = IsSingleRow();
  if (bSingle) {
    const INT16 rowBox[4] = {-2000, 15383, 2000, 12883};
    ChartEngine::SetAttrSI(m_pGraph, kAttrRowTitleBox, rowBox);
    ChartEngine::SetObjAttr(m_pGraph, kObjX1Title, kAny, kAny, kAttrPlacement, INT16(1));
  }
  INT16 frame[4], titleBox[4], subtitleBox[4];
  if (m_bVertical) {
    const INT16 title[4] = {-14633, 14633, -14633 + 2000, 13433};
    std::copy(title, title + 4, titleBox);
    ChartEngine::SetObjAttr(m_pGraph, kObjY1Title, kAny, kAny, kAttrPlacement, INT16(0));
    int nLeft = -11633;
    // Fewer tile columns push the left edge further in: one column gives -8633, two -9633, three
    // -10633, and from four on it stays at -11633.
    if (m_bTileMode && m_nTileCols <= 3)
      nLeft += (4 - m_nTileCols) * 1000;
    if (bSubtitle) {
      const INT16 sub[4] = {INT16(nLeft), -12883, 13633, -15383};
      std::copy(sub, sub + 4, subtitleBox);
      ChartEngine::SetObjAttr(m_pGraph, kObjSubTitle, kAny, kAny, kAttrPlacement, INT16(1));
    }
    // The frame gives way to its titles: a single row lowers the top from 11433 to 10633 for the
    // row title, and a subtitle raises the bottom from -11633 to -8633, clear of the subtitle box
    // that starts at -12883.
    const INT16 box[4] = {INT16(nLeft), INT16(bSingle ? 10633 : 11433), 13633, INT16(bSubtitle ? -8633 : -11633)};
    std::copy(box, box + 4, frame);
  } else {
    const INT16 title[4] = {-11633, -13433, 13633, -14633};
    std::copy(title, title + 4, titleBox);
    ChartEngine::SetObjAttr(m_pGraph, kObjY1Title, kAny, kAny, kAttrPlacement, INT16(1));
    if (bSubtitle) {
      const INT16 sub[4] = {-14633, 14633, 13633, 12133};
      std::copy(sub, sub + 4, subtitleBox);
      ChartEngine::SetObjAttr(m_pGraph, kObjSubTitle, kAny, kAny, kAttrPlacement, INT16(0));
    }
    // Both titles sit above a horizontal chart, so the lowest limit wins: with a single row and a
    // subtitle the top is 9883.
    int nTop = 13633;
    if (bSingle)
      nTop = std::min(nTop, 10633);
    if (bSubtitle)
      nTop = std::min(nTop, 9883);
    const INT16 box[4] = {-11633, INT16(nTop), 13633, -8433};
    std::copy(box, box + 4, frame);
  }
  // Has to run before the boxes are sent, as it changes only these local arrays. The subtitle box
  // keeps its place.
  if (m_bTileMode)
    FitTileFrame(pDC, rect, frame, titleBox);
  ChartEngine::SetAttrSI(m_pGraph, kAttrFrame, frame);
  ChartEngine::SetAttrSI(m_pGraph, kAttrY1TitleBox, titleBox);
  // The box is filled only when there is a subtitle, so it must not be sent otherwise.
  if (bSubtitle)
    ChartEngine::SetAttrSI(m_pGraph, kAttrSubtitleBox, subtitleBox);
}

// At least 1 even for a chart without groups, because callers divide by it.
int CVZ2dBase::GroupCount() {
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  return std::max<int>(nGroups, 1);
}

// Adjusts only left and right; top and bottom stay as LayoutFrame chose them.
void CVZ2dBase::FitTileFrame(CDC *pDC, const CRect &rect, INT16 *pFrame, INT16 *pTitleBox) {
  const int64_t n = rect.Width() > 0 ? rect.Width() : 1;
  const int64_t nTitleLeft = kSpan * 10 / n - kVirtualEdge;
  pTitleBox[0] = Short(nTitleLeft);
  // The left edge passes kVirtualEdge only in rectangles narrower than 10 pixels; the right edge
  // then follows it, so the box does not turn inside out.
  pTitleBox[2] = Short(std::max<int64_t>(nTitleLeft, kVirtualEdge));
  int64_t c = 2 * int64_t(MeasureAxisLabel(pDC, 2).cx);
  const int nGroups = GroupCount();
  // c is the label margin in pixels, cut by a third until each group has more than 20 pixels. At
  // 400 pixels, labels 60 wide, a right margin of 30 and 14 groups, c = 120 leaves 1462 units a
  // group against 1638 needed, and c = 80 leaves 1696 and stops. If no margin is enough, the last
  // one tried stands. If c starts at 20 or less, the frame is not touched.
  while (c > 20) {
    const int64_t m = m_bFormatY1Labels ? 20 : 30;
    const int64_t nRight = std::max<int64_t>(kVirtualEdge - m * kSpan / n, -16382);
    // The left edge stays at least one unit short of the right one, and the floor of -16382 above
    // keeps it inside the virtual range.
    const int64_t nLeft = std::min<int64_t>(c * kSpan / n - kVirtualEdge, nRight - 1);
    pFrame[0] = Short(nLeft);
    pFrame[2] = Short(nRight);
    if ((nRight - nLeft) / nGroups > 20 * kSpan / n)
      break;
    c = c * 2 / 3;
  }
}

void CVZ2dBase::LayoutTitles(CDC *pDC, const CRect &rect) {
  SizeCategoryLabels(pDC);
  DecideLabelStagger(pDC, rect.bottom);
  SetValueLabelSize(pDC);
  SizeDataValueFont(pDC);
  FitValueAxisTitle(pDC);
  FitRowTitle(pDC);
  FitSubtitle(pDC);
}

// Shared by the category, value and x labels. Without an automatic font the height passed on is 0.
void CVZ2dBase::SizeLabelFont(CDC *pDC, int nAutoWord, int nRecord, int nObject, int nTileElement) {
  const TitleInfo &title = m_Titles[nRecord];
  ChartEngine::SetNumberSI(m_pGraph, INT16(nAutoWord), title.nAutoFont);
  SetObjectFontHeight(nObject, title.nAutoFont ? TitleFontHeight(pDC, nRecord) : 0);
  // Only a fixed font in a tile goes on: there the engine places the labels itself, which needs an
  // open drawing until the function returns.
  if (title.nAutoFont || !m_bTileMode)
    return;
  DrawingOpen drawing(m_pDrawEnv);
  ChartEngine::PlaceDefaultElements(m_pGraph, INT16(nTileElement), 0, 0, 0);
}

void CVZ2dBase::SizeCategoryLabels(CDC *pDC) {
  SizeLabelFont(pDC, kAttrCategoryAuto, 1, CategoryLabelObject(), kElementCategoryLabels);
}

void CVZ2dBase::SetValueLabelSize(CDC *pDC) {
  SizeLabelFont(pDC, kAttrValueAuto, 2, kObjY1Labels, kElementValueLabels);
}

void CVZ2dBase::SetXLabelSize(CDC *pDC, int nObject) {
  SizeLabelFont(pDC, kAttrXLabelAuto, 3, nObject, kElementXLabels);
}

void CVZ2dBase::DecideLabelStagger(CDC *pDC, int nBottom) {
  // Tiles side by side stagger without measuring.
  if (m_bTileMode && m_nTileCols > 1) {
    ChartEngine::SetNumberSI(m_pGraph, kAttrStagger, 1);
    return;
  }
  // Cleared first, so each return below leaves the labels on one row.
  ChartEngine::SetNumberSI(m_pGraph, kAttrStagger, 0);
  if (!m_bVertical || m_nCatLabel == 1)
    return;
  CRect frame, area;
  GetFrameRects(frame, area);
  const int nGroups = GroupCount();
  const int64_t nRoomBelow = int64_t(nBottom) - frame.bottom;
  const int64_t nMargin = ChartEngine::VirtualToDeviceHeight(m_pDrawEnv, 400);
  // Each group gives its label 97.5% of its width: 400 pixels over 8 groups make 48.
  const int64_t w = int64_t(double(frame.Width()) / nGroups * 0.975);
  const int64_t h = nRoomBelow - nMargin;
  CString label;
  // One label stands for all; the others are not measured.
  GetLabelText(-1, 0, label);
  CFontAtom font;
  GetTitleFont(1, font);
  const CSize extent = MeasureText(pDC, label, font);
  const int64_t cx = extent.cx, cy = extent.cy;
  // A label with no height has no shape to compare: it stays on one row.
  if ((cx <= w && cy <= h) || cy == 0)
    return;
  const double r = double(cx) / double(cy);
  // Measures how far the label overshoots a given room. Missing height is multiplied by the
  // label's width-to-height ratio, so it weighs as much as the width lost if the text shrank in
  // proportion.
  auto distance = [&](int64_t nWidth, int64_t nHeight) {
    const double dx = double(std::max<int64_t>(cx - nWidth, 0));
    const double dy = double(std::max<int64_t>(cy - nHeight, 0)) * r;
    return std::sqrt(dx * dx + dy * dy);
  };
  const double d1 = distance(w, h);
  // Two rows double the width but halve the height. A label of 80 by 20 with w = 48, 50 pixels
  // below and a margin of 10 overshoots by 32 on one row and by 20 on two, so it is staggered. A
  // tie staggers too.
  const double d2 = distance(2 * w, nRoomBelow / 2 - nMargin);
  if (d2 <= d1)
    ChartEngine::SetNumberSI(m_pGraph, kAttrStagger, 1);
}

void CVZ2dBase::FitValueAxisTitle(CDC *pDC) {
  if (!m_Titles[2].nAutoFont) {
    SetObjectFontHeight(kObjY1Title, 0);
    return;
  }
  CString text;
  GetY1TitleText(text);
  if (text.IsEmpty())
    return;
  CRect frame, box;
  GetFrameRects(frame, box);
  if (m_bVertical) {
    INT16 bHalf = 0;
    ChartEngine::GetAttrSL(m_pGraph, kAttr126, bHalf);
    // Above a vertical chart the title may take three quarters of the width, or half less 20
    // pixels when attribute 126 is set: 300 or 180 of 400 pixels.
    box.right = bHalf ? box.left + box.Width() / 2 - 20 : box.left + box.Width() * 3 / 4;
    box.bottom = frame.top;
  } else {
    // In a horizontal chart the title lies below the frame, so the room starts at the top of the
    // title box LayoutFrame sent.
    box.top = GetDeviceBox(kAttrY1TitleBox).top;
  }
  FitTextToObject(pDC, text, 2, box, kObjY1Title, FALSE);
}

void CVZ2dBase::FitRowTitle(CDC *pDC) {
  if (!IsSingleRow())
    return;
  if (!m_Titles[0].nAutoFont) {
    SetObjectFontHeight(kObjX1Title, 0);
    return;
  }
  CString text;
  GetXTitleText(text);
  if (text.IsEmpty())
    return;
  CRect frame, box;
  GetFrameRects(frame, box);
  // The row title may use only the room above the frame, and three quarters of its width.
  box.bottom = frame.top;
  AlignBox(1, -1, box.Width() * 3 / 4, 0, box);
  FitTextToObject(pDC, text, 0, box, kObjX1Title, FALSE);
}

void CVZ2dBase::FitSubtitle(CDC *pDC) {
  if (!m_Titles[1].nAutoFont) {
    SetObjectFontHeight(kObjSubTitle, 0);
    return;
  }
  INT16 bShown = 0;
  ChartEngine::GetAttrSL(m_pGraph, kAttrShowSubtitle, bShown);
  const CString &text = m_Titles[1].text;
  // The flag comes from the engine, where ApplyLabelFonts puts it, so a subtitle with text can
  // still be hidden.
  if (!bShown || text.IsEmpty())
    return;
  CRect frame, box;
  GetFrameRects(frame, box);
  // The subtitle lies below a vertical chart, and above a horizontal one, where it gets a quarter
  // of the width.
  if (m_bVertical) {
    box.top = GetDeviceBox(kAttrSubtitleBox).top;
  } else {
    box.bottom = frame.top;
    box.right = box.left + box.Width() / 4;
  }
  FitTextToObject(pDC, text, 1, box, kObjSubTitle, TRUE);
}

int CVZ2dBase::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  WriteBackground(pElement);
  WriteTitleInfo(pElement);
  WritePrimaryAxis(pElement);
  // ReadXml does not make this distinction: a scatter chart's report lacks ShowTies, so reading it
  // gives the default, true.
  if (GetChartType() != CHART_SCATTER) {
    ChartSettings::Transfer(pElement, true, {ChartSettings::Flag("ShowTies", m_bShowTies, true)});
    WriteScrollInfo(pElement);
  }
  if (GetChartType() != CHART_STACKED_BAR)
    WriteStatLines(pElement);
  if (IsXYChart())
    WriteSecondaryAxis(pElement);
  // The same rows serve reading, so a setting added to OwnRows is both saved and loaded.
  ChartSettings::Transfer(pElement, true, OwnRows());
  return 1;
}

// Reads in the order of writing, the base first. Only the secondary axis depends on the chart type
// here.
void CVZ2dBase::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  ReadBackground(pElement);
  ReadTitleInfo(pElement);
  ReadPrimaryAxis(pElement);
  ChartSettings::Transfer(pElement, false, {ChartSettings::Flag("ShowTies", m_bShowTies, true)});
  ReadScrollInfo(pElement);
  ReadStatLines(pElement);
  if (IsXYChart())
    ReadSecondaryAxis(pElement);
  ChartSettings::Transfer(pElement, false, OwnRows());
}
