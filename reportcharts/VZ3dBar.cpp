/*
 * Drives a three-dimensional bar chart by sending attribute records to ChartEngine and keeping
 * their settings in members. The engine numbers its series in the opposite order to the report
 * rows, so colours, patterns, values and labels pass through ReverseRow on the way.
 * ApplyAttributes gives the graph its starting state, ReadXml fills members, and AfterLoad then
 * sends the view, riser sizes and shape to the graph. Translucent risers come from two maps,
 * m_MemberLooks[0] in force and m_MemberLooks[1] saved, and ApplyRiser turns the first into one
 * engine record per riser.
 */
#include "VZ3dBar.h"

#include <algorithm>
#include <cstring>

#include "AxisMap.h"
#include "ChartSettings.h"
#include "DeviceContext.h"
#include "DGNamePool.h"
#include "MainDoc.h"
#include "PrivateHeap.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRByteStream.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "core/vz_codes.h"

using namespace ChartSettings;

namespace {

constexpr int kMatrixRows = 4;
constexpr int kPoints = 3;

// Every series or every group of an object.
using vzcodes::kAny;

// Graph-wide attribute codes of the 3-D look.
constexpr INT16 kAttrWallLook = 261;
constexpr INT16 kAttrGridFlag = 263;
constexpr INT16 kAttrViewFrame = 265;
constexpr INT16 kAttrLabelFit = 274;
constexpr INT16 kAttrGridsOfAxis0 = 277;
constexpr INT16 kAttrGridsOfAxis1 = 278;
constexpr INT16 kAttrGridsOfAxis2 = 280;
constexpr INT16 kAttrRiserSizes = 294;
constexpr INT16 kAttr315 = 315;
constexpr INT16 kAttrGroupTitleShown = 319;
constexpr INT16 kAttrValueAxisA = 321;
constexpr INT16 kAttrValueAxisB = 323;
constexpr INT16 kAttr324 = 324;
constexpr INT16 kAttrSeriesTitleShown = 326;
constexpr INT16 kAttrWalls[] = {327, 329, 330};
constexpr INT16 kAttrPresetView = 336;
using vzcodes::kAttrView;
constexpr INT16 kAttrTranslucency = 341;
using vzcodes::kAttrSeriesColorsOn;
using vzcodes::kAttrSeriesColor;
using vzcodes::kAttrGraphType;
using vzcodes::kAttrHiddenRow;
using vzcodes::kAttrHiddenColumn;

// Per-object attribute codes.
constexpr INT16 kAttrAutoFont = 259;
constexpr INT16 kAttrFill = 467;
using vzcodes::kAttrLineColor;

// Objects.
using vzcodes::kObj3DRisers;
// Object 521 is among the edges and the faces alike: it takes the edge line colour as well as the
// face fill.
constexpr int kObjEdges[] = {524, 525, 526, 521};
constexpr int kObjFaces[] = {521, 522, 523, 528, 529, 530, 537, 538, 539};
constexpr int kObjAxisLabels[] = {532, 559};
constexpr int kObjSeriesLabels = 553;
constexpr int kObj3DGroupLabels = 513;
constexpr int kObjSeriesTitle = 556;
constexpr int kObjGroupTitle = 516;
constexpr int kObjAxisTitleFonts[] = {532, 559, 535, 562};
constexpr int kObjValueTitle = 535;

// Title rectangles of the series, group and value titles.
constexpr INT16 kAttrSeriesTitleRect = 288;
constexpr INT16 kAttrGroupTitleRect = 285;
constexpr INT16 kAttrValueTitleRect = 287;

constexpr int kLabelLayer = 1;
constexpr INT16 kLabelFit = 60;
constexpr INT16 kViewFrame[2] = {33, 15};
constexpr int kLastPresetView = 15;
constexpr int kMaxRiserSize = 200;
constexpr int kDefaultRiserSize = 40;
constexpr INT16 kOpaque = 100;
constexpr INT16 kTranslucent = 30;
constexpr COLORREF kLightGrey = ChartRGB(192, 192, 192);
constexpr COLORREF kDarkGrey = ChartRGB(96, 96, 96);
constexpr COLORREF kWhite = ChartRGB(255, 255, 255);

// Background kinds.
constexpr int kKindPlain = 1;
constexpr int kKindPattern = 2;
constexpr int kKindWash = 3;
constexpr int kKindPicture = 4;

#pragma pack(push, 1)
// The riser look handed to the engine's translucent-riser setter.
struct TranslucencyRecord {
  INT16 nKind;
  INT16 nSeries;
  INT16 nGroup;
  INT16 nLevel;
  INT16 bRemove;
  INT16 nReadTarget;
  CVZBase::EngineColor color;
};

// A face's wash or picture fill. The picture is named, never opened here:
// the name is text cut to its field and always ends in a NUL.
struct FaceFillRecord {
  INT16 nKind;
  CVZBase::EngineColor washBegin;
  CVZBase::EngineColor washEnd;
  INT16 nWashDirection;
  INT16 nPictureScale;
  char szPicture[126];
};
#pragma pack(pop)
// The engine reads these records by byte position, so packing and field order must stay. Six INT16
// values and a colour of 6 bytes give 18; the fill has three INT16 values, two colours and 126
// characters, which give 144.
static_assert(sizeof(TranslucencyRecord) == 18);
static_assert(sizeof(FaceFillRecord) == 144);

// Serves several attributes: a grid axis with its on flag, a category with its hidden flag, and
// the grid mode with its line count.
struct IndexFlagRecord {
  INT16 nIndex;
  INT16 nFlag;
};
static_assert(sizeof(IndexFlagRecord) == 4);

// A size out of range falls back to the default and is not cut to the nearest limit: 250 and -1
// both give 40, while 0 and 200 stay as they are.
INT16 ToRiserSize(int n) { return INT16(n < 0 || n > kMaxRiserSize ? kDefaultRiserSize : n); }

}  // namespace

int CVZ3dBar::FrameHook(int nTile) {
  TileDrawHook(nTile);
  return 0;
}

// Turns a report row into an engine series and back, as applying it twice gives the first number
// again. With 5 rows, row 0 becomes 4 and row 4 becomes 0. An empty chart has n = 0, so row 0
// becomes -1, which GetLabelText catches.
int CVZ3dBar::ReverseRow(int nRow) {
  int n = m_bTileMode ? m_nTileRows : m_nRows;
  // Above the category limit the engine's own series count is used, since the mirror must turn
  // around the series the engine really holds.
  if (n > kMaxChartCategories) {
    INT16 nSeries = 0, nGroups = 0;
    ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
    n = nSeries;
  }
  // In tile mode only the rows of the current tile are mirrored, around the tile's first row. With
  // m_nTileRow 10 and 5 rows, row 11 becomes 10 + (4 - 1) = 13.
  if (m_bTileMode)
    return m_nTileRow + (n - 1 - (nRow - m_nTileRow));
  return n - nRow - 1;
}

// ---- view and risers ------------------------------------------------------------------

void CVZ3dBar::SetViewAngle(int nAngle) {
  // The engine's view table starts at preset 1: a negative number would
  // index before it.
  if (nAngle < 0 || nAngle > kLastPresetView)
    nAngle = 1;
  // Without a template the graph holds no view at all: an empty custom view
  // projects everything onto one point and nothing would be drawn.
  static constexpr ViewInfo kNoView{};
  // Angle 0 means the custom view in m_View, so that member must be filled before this call; a
  // view of nothing but zero bytes is replaced by preset 1.
  if (nAngle == 0 && std::memcmp(&m_View, &kNoView, sizeof m_View) == 0)
    nAngle = 1;
  m_nViewAngle = INT16(nAngle);
  // A preset is sent by its number together with the fixed frame, while the custom view is sent
  // whole and leaves the frame attribute alone.
  if (nAngle != 0) {
    ChartEngine::SetNumberSL(m_pGraph, kAttrPresetView, nAngle);
    ChartEngine::SetAttrSL(m_pGraph, kAttrViewFrame, kViewFrame);
  } else {
    ChartEngine::SetAttrSL(m_pGraph, kAttrView, m_View);
  }
}

// The three sizes travel in one record, so a change to one of them has to send the other two
// again.
void CVZ3dBar::SetRiserSizes(int nX, int nY, int nZ) {
  m_nRiserX = ToRiserSize(nX);
  m_nRiserY = ToRiserSize(nY);
  m_nRiserZ = ToRiserSize(nZ);
  const INT16 sizes[3] = {m_nRiserX, m_nRiserY, m_nRiserZ};
  ChartEngine::SetAttrSL(m_pGraph, kAttrRiserSizes, sizes);
}

void CVZ3dBar::SetRiserShape(int nShape) {
  m_nRiserShape = nShape;
  const INT16 type[2] = {0, INT16(nShape)};
  ChartEngine::SetAttrSL(m_pGraph, kAttrGraphType, type);
}

// ---- translucency map -----------------------------------------------------------------

BOOL CVZ3dBar::HasMemberLook(int nAxis, int nVisible) {
  // Looks are keyed by the member's actual position, so the visible index is mapped first. Without
  // a document or a map, or with a negative index, nActual stays -1 and the lookup is skipped.
  CAxisMapSet *pMaps = m_pDoc ? GetAxisMaps() : nullptr;
  CAxisMap *pMap = pMaps ? pMaps->GetMap(nAxis) : nullptr;
  const int nActual = pMap && nVisible >= 0 ? pMap->VisibleToActual(nVisible) : -1;
  DWORD value = 0;
  return nActual >= 0 && m_MemberLooks[0].LookupMember(nAxis, nActual, AXIS_LIST_DISPLAYED, value);
}

// Sends the translucency of one riser, given by its visible report row and column. Returns 0
// without touching the graph when the map is off or the riser belongs to a hidden rank category,
// otherwise 1.
int CVZ3dBar::ApplyRiser(int nRow, int nCol) {
  if (!m_bTransMap)
    return 0;
  int nSeries = ReverseRow(nRow), nGroup = nCol;
  if (m_bHideRankCategories) {
    if (IsRankCategory(0, nRow) || IsRankCategory(1, nCol))
      return 0;
    // Hidden rank categories take no place among the engine's series and
    // groups.
    int nRows = 0, nCols = 0;
    GetVisibleCounts(nRows, nCols);
    // The series run backwards, so the hidden rows that come after nRow are the ones to take off,
    // while for groups it is those before nCol. With 5 rows and row 4 hidden, row 1 is first
    // mirrored to series 3 and then becomes 2.
    for (int r = nRow; r < nRows; ++r)
      nSeries -= IsRankCategory(0, r) ? 1 : 0;
    for (int c = 0; c < nCol; ++c)
      nGroup -= IsRankCategory(1, c) ? 1 : 0;
  }
  // A look on either the row's member or the column's is enough to make the riser translucent; the
  // count is tested first to spare the lookups when the map is empty.
  const BOOL bLook = m_MemberLooks[0].GetCount() != 0 && (HasMemberLook(0, nRow) || HasMemberLook(1, nCol));
  // The opaque value is sent explicitly too, so a riser whose look has been removed loses its
  // translucency on the next pass.
  const TranslucencyRecord record{1, INT16(nSeries), INT16(nGroup), bLook ? kTranslucent : kOpaque, 0, 0,
                                  ToEngineColor(0)};
  ChartEngine::SetAttrSL(m_pGraph, kAttrTranslucency, record);
  return 1;
}

// Needed after each change of m_MemberLooks[0], because changing the map alone sends nothing to
// the graph.
void CVZ3dBar::ApplyRiserToAll() {
  int nRows = 0, nCols = 0;
  GetVisibleCounts(nRows, nCols);
  for (int r = 0; r < nRows; ++r)
    for (int c = 0; c < nCols; ++c)
      ApplyRiser(r, c);
}

int CVZ3dBar::SaveRiserLooks(const CMemberValueMap &looks) {
  // The chart outlives the document's heaps: its key copies live on the
  // general heap.
  CCurrentHeapScope general(nullptr);
  // The looks in force must move to the second map before the new ones replace them. There is one
  // level of saving: a second call overwrites what the first one saved. The risers are not resent
  // here; the caller does that.
  m_MemberLooks[1].Copy(m_MemberLooks[0]);
  m_MemberLooks[0].Copy(looks);
  return 1;
}

// Takes the translucency off all risers: the current looks are saved in the second map, an empty
// map takes their place, and the resent risers become opaque. With no looks in force it returns 0
// and leaves the saved map untouched, so a repeated call does not lose the saved looks.
int CVZ3dBar::ApplyRiserLooks() {
  if (m_MemberLooks[0].GetCount() == 0)
    return 0;
  CMemberValueMap none;
  none.Bind(m_MemberLooks[0].GetAxes());
  SaveRiserLooks(none);
  ApplyRiserToAll();
  return 1;
}

// The counterpart of ApplyRiserLooks. It empties the saved map after copying it, so a second call
// in a row would put an empty map in force.
int CVZ3dBar::RestoreRiserLooks() {
  {
    // The inner block ends the general heap's scope before the risers are resent; only the map
    // copies need that heap.
    CCurrentHeapScope general(nullptr);
    m_MemberLooks[0].Copy(m_MemberLooks[1]);
    m_MemberLooks[1].RemoveAll();
  }
  ApplyRiserToAll();
  return 1;
}

// ---- set-up ---------------------------------------------------------------------------

int CVZ3dBar::ApplyAttributes() {
  // The graph type is set before the base applies its attributes.
  SetRiserShape(0);
  for (INT16 nCode : kAttrWalls)
    ChartEngine::SetNumberSL(m_pGraph, nCode, 1);
  // The custom view starts as the template left it.
  ChartEngine::GetAttrSL(m_pGraph, kAttrView, m_View);
  ChartEngine::SetNumberSL(m_pGraph, kAttr315, 1);
  ChartEngine::SetNumberSL(m_pGraph, kAttr324, 0);
  SetEdgeColor(kLightGrey);
  CVZBase::ApplyAttributes();
  // Set after the base's call so that these values stand whatever that call leaves behind; the
  // same holds for the scroll bars switched off below.
  m_nValueSource = 2;
  ChartEngine::SetNumberSL(m_pGraph, kAttrWallLook, 1);
  for (int nObject : kObjAxisLabels)
    ChartEngine::SetLayerAttr(m_pGraph, kLabelLayer, INT16(nObject), kAny, kAny, kAttrLabelFit, &kLabelFit,
                              sizeof kLabelFit);
  for (ScrollInfo &scroll : m_Scroll)
    scroll.nUseBar = 0;
  return 1;
}

void CVZ3dBar::AfterLoad() {
  // Goes through the setters and not straight to the engine, so numbers read from XML get the same
  // range checks: an angle of 99 becomes preset 1.
  SetViewAngle(m_nViewAngle);
  SetRiserSizes(m_nRiserX, m_nRiserY, m_nRiserZ);
  SetRiserShape(m_nRiserShape);
  CVZBase::AfterLoad();
}

void CVZ3dBar::ApplyAxes() {
  // The scale record is sent in automatic mode too, with its manual flag off, so an earlier manual
  // scale does not stay in force.
  const ChartEngine::ScaleRecord scale{m_bManualScale, m_dScaleMax, m_dScaleMin};
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale3d, scale);
  INT16 nFirst = 0, nSecond = 0;
  // 0 shows the first value axis, 1 the second and 2 both; any other number shows neither.
  switch (m_nShowPrimeAxis) {
  case 0: nFirst = 1; break;
  case 1: nSecond = 1; break;
  case 2: nFirst = nSecond = 1; break;
  default: break;
  }
  ChartEngine::SetNumberSL(m_pGraph, kAttrValueAxisA, nFirst);
  ChartEngine::SetNumberSL(m_pGraph, kAttrValueAxisB, nSecond);
}

void CVZ3dBar::ApplyGrids() {
  auto shown = [&](int nSlot) { return INT16(m_Grid[nSlot].nShowGrid ? -1 : 0); };
  auto both = [&](INT16 nFirstCode, INT16 nSecondCode, INT16 nAxis, INT16 nFlag) {
    const IndexFlagRecord record{nAxis, nFlag};
    ChartEngine::SetAttrSL(m_pGraph, nFirstCode, record);
    ChartEngine::SetAttrSL(m_pGraph, nSecondCode, record);
  };
  // Each grid slot is sent under two attribute codes with the same axis number. Each code thus
  // gets two records with different axis numbers: 277 gets 2 and 0, 278 gets 2 and 1, and 280 gets
  // 0 and 1. Changing one pair means checking the other two.
  both(kAttrGridsOfAxis1, kAttrGridsOfAxis0, 2, shown(0));
  both(kAttrGridsOfAxis0, kAttrGridsOfAxis2, 0, shown(1));
  both(kAttrGridsOfAxis1, kAttrGridsOfAxis2, 1, shown(2));
  // Here the record's fields carry the mode, 0 for automatic and 1 for a fixed number of lines,
  // and then the line count. Slot 0 decides for all three grids.
  const IndexFlagRecord lines{INT16(m_Grid[0].nAutoGrid ? 0 : 1), m_Grid[0].nGridLines};
  ChartEngine::SetAttrSL(m_pGraph, kAttrGridFlag, lines);
}

// ---- titles ----------------------------------------------------------------------------

namespace {
// A rectangle with its top above its bottom on the device (y grows down).
CRect Normalized(CRect r) {
  if (r.left > r.right)
    std::swap(r.left, r.right);
  if (r.top > r.bottom)
    std::swap(r.top, r.bottom);
  return r;
}

// Moves both edges of one direction inwards by what the first sticks out.
void PullIn(LONG &nLow, LONG &nHigh, LONG nAreaLow, LONG nAreaHigh) {
  // Moving both edges by the same amount keeps the box centred where it was. With an area from 30
  // to 200, a box from 10 to 110 becomes 30 to 90, still around 60. The second test works on the
  // edges the first one may have moved.
  if (nLow < nAreaLow) {
    const LONG d = nAreaLow - nLow;
    nLow += d;
    nHigh -= d;
  }
  if (nHigh > nAreaHigh) {
    const LONG d = nHigh - nAreaHigh;
    nHigh -= d;
    nLow += d;
  }
}
}  // namespace

void CVZ3dBar::LayoutTitles(CDC *pDC, const CRect &) {
  struct Labels {
    int nObject;
    int nRecord;
  };
  // Both value-axis label objects share title record 2; the series labels use record 0 and the
  // group labels record 1.
  static constexpr Labels kLabels[] = {{kObjAxisLabels[0], 2}, {kObjAxisLabels[1], 2}, {kObjSeriesLabels, 0}, {kObj3DGroupLabels, 1}};
  for (const Labels &labels : kLabels) {
    const SHORT nAuto = m_Titles[labels.nRecord].nAutoFont;
    ChartEngine::SetObjAttr(m_pGraph, INT16(labels.nObject), kAny, kAny, kAttrAutoFont, INT16(nAuto));
    // Labels without auto font are passed height 0 in place of a fitted one; FitTitle does the
    // same for the titles.
    SetObjectFontHeight(labels.nObject, nAuto ? TitleFontHeight(pDC, labels.nRecord) : 0);
  }
  CRect frame, area;
  GetFrameRects(frame, area);
  // FitTitle compares the edges as low and high and takes the width from them, so the area must
  // have its edges in order first.
  area = Normalized(area);
  CString text;
  GetSeriesTitleText(text);
  FitTitle(pDC, 0, kObjSeriesTitle, kAttrSeriesTitleRect, text, area);
  GetGroupTitleText(text);
  FitTitle(pDC, 1, kObjGroupTitle, kAttrGroupTitleRect, text, area);
  GetY1TitleText(text);
  FitTitle(pDC, 2, kObjValueTitle, kAttrValueTitleRect, text, area);
}

void CVZ3dBar::FitTitle(CDC *pDC, int nRecord, int nObject, INT16 nRectCode, const CString &text, const CRect &area) {
  if (!m_Titles[nRecord].nAutoFont) {
    SetObjectFontHeight(nObject, 0);
    return;
  }
  // An empty title keeps the height it had.
  if (text.IsEmpty())
    return;
  // The title's rectangle is stored in virtual units, but text is measured on the device. So it is
  // converted and its edges put in order before the text's extent is aligned in it.
  INT16 title[4] = {0, 0, 0, 0};
  ChartEngine::GetAttrSL(m_pGraph, nRectCode, title);
  Rect32 device{title[0], title[1], title[2], title[3]};
  ChartEngine::VirtualToDeviceRect(m_pDrawEnv, device);
  CRect box = Normalized(CRect(device.left, device.top, device.right, device.bottom));
  CFontAtom font;
  GetTitleFont(nRecord, font);
  const CSize extent = MeasureText(pDC, text, font);
  AlignBox(1, 1, extent.cx, extent.cy, box);
  PullIn(box.left, box.right, area.left, area.right);
  PullIn(box.top, box.bottom, area.top, area.bottom);
  // A title may take at most a quarter of the area's width, with its left edge kept: in an area
  // 800 wide, a box of 300 is cut to 200. This comes last, so the limit holds for the box that the
  // text is fitted to.
  if (box.Width() > area.Width() / 4)
    box.right = box.left + area.Width() / 4;
  FitTextToObject(pDC, text, nRecord, box, nObject, 1);
}

// ---- colours, patterns, fonts -----------------------------------------------------------

void CVZ3dBar::ApplySeriesColors() {
  if (m_bTileMode) {
    CVZBase::ApplySeriesColors();
    return;
  }
  ChartEngine::SetNumberSL(m_pGraph, kAttrSeriesColorsOn, 1);
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (int j = 0; j < nSeries; ++j) {
    // The base's version is named on purpose. This class's own GetSeriesColor mirrors the row
    // again, and the two turns would cancel out: with 4 series, series 0 must get the colour of
    // row 3. In monochrome all series are black and the patterns tell them apart.
    const COLORREF color = m_bMonochrome ? 0 : CVZBase::GetSeriesColor(ReverseRow(j));
    const struct {
      INT16 nSeries;
      EngineColor color;
    } record{INT16(j), ToEngineColor(color)};
    static_assert(sizeof record == 8);
    ChartEngine::SetAttrSL(m_pGraph, kAttrSeriesColor, record);
  }
}

COLORREF CVZ3dBar::GetSeriesColor(int nRow) { return CVZBase::GetSeriesColor(ReverseRow(nRow)); }

void CVZ3dBar::ApplySeriesPatterns() {
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  // In monochrome the pattern number is the report row plus one, so the first row does not get 0,
  // the number used when patterns are off. With 4 series, series 0 shows row 3 and gets pattern 4.
  for (int i = 0; i < nSeries; ++i)
    SetObjectPattern(kObj3DRisers, i, kAny, m_bMonochrome ? ReverseRow(i) + 1 : 0, 0);
}

int CVZ3dBar::ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *) {
  // The cell comes as a report row and must be mirrored to reach its riser. The font is ignored,
  // and the last argument is set only for a style other than 0.
  return ApplyAreaLook(kObj3DRisers, ReverseRow(nRow), nCol, 0, crBack, crFore, nStyle, nStyle != 0);
}

int CVZ3dBar::ApplySeriesTitleFont(CFontAtom *pFont) {
  return ApplyFontToObject(kObjSeriesLabels, kAny, kAny, pFont, 1);
}

int CVZ3dBar::ApplyGroupTitleFont(CFontAtom *pFont) { return ApplyFontToObject(kObj3DGroupLabels, kAny, kAny, pFont, 1); }

// The axis number is ignored: the font goes to all four value-axis objects, labels and titles
// alike. The result is that of the first object, provided the others all returned 1; otherwise it
// is 0. The loop does not stop at a failure, so the remaining objects still get the font.
int CVZ3dBar::ApplyAxisTitleFont(int, CFontAtom *pFont) {
  int nFirst = 0;
  BOOL bOthers = 1;
  for (int nObject : kObjAxisTitleFonts) {
    const int nResult = ApplyFontToObject(nObject, kAny, kAny, pFont, 1);
    if (nObject == kObjAxisTitleFonts[0])
      nFirst = nResult;
    else
      bOthers = bOthers && nResult == 1;
  }
  return bOthers ? nFirst : 0;
}

int CVZ3dBar::ApplyLabelFonts(CFontAtom *pSeriesFont, CFontAtom *pGroupFont) {
  // A shown summary takes its title only when the title has a text.
  BOOL bGroup = 1, bSeries = 1;
  // With no summary column shown, or beyond the column limit, the group title stays switched on
  // even when its text is empty. The series title follows the same rule with the summary row.
  if (IsSummaryColumnShown() && CheckColumnLimit())
    bGroup = !m_Titles[1].text.IsEmpty();
  if (IsSummaryRowShown() && CheckRowLimit())
    bSeries = !m_Titles[0].text.IsEmpty();
  ChartEngine::SetNumberSL(m_pGraph, kAttrGroupTitleShown, bGroup);
  ChartEngine::SetNumberSL(m_pGraph, kAttrSeriesTitleShown, bSeries);
  if (bGroup)
    ApplyFontToObject(kObjGroupTitle, kAny, kAny, pGroupFont, 1);
  if (bSeries)
    ApplyFontToObject(kObjSeriesTitle, kAny, kAny, pSeriesFont, 1);
  return 1;
}

// ---- backgrounds and edges --------------------------------------------------------------

void CVZ3dBar::ApplyGraphBackground() {
  const int nKind = m_nGraphBackground;
  if (nKind == kKindWash || nKind == kKindPicture) {
    FaceFillRecord fill{};
    fill.nKind = INT16(nKind);
    fill.washBegin = ToEngineColor(m_crWashBegin);
    fill.washEnd = ToEngineColor(m_crWashEnd);
    fill.nWashDirection = INT16(m_nWashDir);
    fill.nPictureScale = INT16(m_nPictScale);
    // The record starts zeroed and at most 125 of the 126 bytes are copied, so the last byte
    // remains the terminator even for a longer name.
    if (nKind == kKindPicture)
      std::strncpy(fill.szPicture, m_strPictName, sizeof fill.szPicture - 1);
    for (int nFace : kObjFaces)
      ChartEngine::SetObjAttr(m_pGraph, INT16(nFace), kAny, kAny, kAttrFill, fill);
    return;
  }
  // White is what remains when neither the chart nor the frame has a background.
  COLORREF crFirst = kWhite, crSecond = kWhite;
  int nPattern = 0;
  if (nKind == kKindPlain) {
    crFirst = crSecond = m_crBackground;
  } else if (nKind == kKindPattern && m_nGraphPattern != 0) {
    crFirst = m_crBackground;
    // Pattern 2 pairs the background with the full foreground colour, pattern 1 with the
    // background itself, and other patterns with a blend of the two. A pattern kind with pattern 0
    // does not get here; it falls through to the frame's colour.
    crSecond = m_nGraphPattern == 2   ? m_crForeground
               : m_nGraphPattern == 1 ? m_crBackground
                                      : BlendColors(m_crForeground, m_crBackground);
    nPattern = m_nGraphPattern;
  } else if (m_nFrameBackground != 0 && (m_nFrameBackground != kKindPattern || m_nFramePattern != 0)) {
    // No background of its own: the faces show the frame's.
    crFirst = crSecond = m_crFrameBackground;
  }
  for (int nFace : kObjFaces) {
    SetAreaObjectColors(nFace, crFirst, crSecond, 0);
    // The pattern is sent even when it is 0, so that one set by an earlier background does not
    // stay on the faces.
    SetObjectPattern(nFace, kAny, kAny, nPattern, 1);
  }
}

void CVZ3dBar::ApplyFrameBackground() {
  CVZBase::ApplyFrameBackground();
  // The faces may be showing the frame's colour, so a new frame background has to be carried over
  // to them.
  ApplyGraphBackground();
}

void CVZ3dBar::SetEdgeColor(COLORREF color) {
  for (int nObject : kObjEdges)
    ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), kAny, kAny, kAttrLineColor, ToEngineColor(color));
}

namespace {
// A printer drawing on its own device: the edges print darker.
BOOL PrintsOnItsOwnDevice(CDC *pDC) {
  // The two handles differ when output goes to one device and measurements come from another, as
  // in a print preview; the edges then keep their screen colour.
  return pDC && pDC->IsPrinting() && pDC->GetOutputHandle() == pDC->GetAttribHandle();
}
}  // namespace

void CVZ3dBar::BeforeExport(CDC *pDC) {
  if (PrintsOnItsOwnDevice(pDC))
    SetEdgeColor(kDarkGrey);
}

void CVZ3dBar::AfterExport(CDC *pDC) {
  // The same test as in BeforeExport, so both calls must get the same device context for the light
  // edges to come back.
  if (PrintsOnItsOwnDevice(pDC))
    SetEdgeColor(kLightGrey);
}

// ---- categories, values, labels ---------------------------------------------------------

void CVZ3dBar::ApplyHiddenCategories(BOOL bHide) {
  int nRows = 0, nCols = 0;
  GetHiddenCategoryCounts(nRows, nCols, bHide);
  // A row's flag is that of the report row its series shows.
  auto mark = [&](int nAxis, int nCount, INT16 nCode) {
    for (int i = 0; i < nCount; ++i) {
      int nRow = nAxis == 0 ? i : -1, nCol = nAxis == 0 ? -1 : i;
      // An index that cannot be mapped is skipped and keeps the flag it had.
      if (!MapToDocument(nRow, nCol, 1))
        continue;
      const int nMember = nAxis == 0 ? ReverseRow(nRow) : nCol;
      // A record is sent for visible categories too, with flag 0, so calling this with bHide off
      // clears flags set earlier. The index is the engine's own i, while the rank test is made on
      // the mapped member.
      const IndexFlagRecord record{INT16(i), INT16(bHide && IsRankCategory(nAxis, nMember))};
      ChartEngine::SetAttrSL(m_pGraph, nCode, record);
    }
  };
  mark(0, nRows, kAttrHiddenRow);
  mark(1, nCols, kAttrHiddenColumn);
}

int CVZ3dBar::GetValue(int nRow, int nCol, double *pValue, int nFlag) {
  // Reading a value also refreshes that riser's translucency, so this call changes the graph as
  // well as answering.
  ApplyRiser(nRow, nCol);
  return CVZBase::GetValue(nFlag ? nRow : ReverseRow(nRow), nCol, pValue, 0);
}

int CVZ3dBar::GetLabelText(int nRow, int nCol, CString &text) {
  // Row -1 asks for a column's label and must pass unchanged: with 4 rows, mirroring it would give
  // row 4.
  if (nRow != -1) {
    nRow = ReverseRow(nRow);
    // Past the rows (an empty chart's first): no column's label is asked,
    // the rows' placeholder answers.
    if (nRow == -1)
      nRow = 0;
  }
  return CVZBase::GetLabelText(nRow, nCol, text);
}

int CVZ3dBar::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  WriteBackground(pElement);
  WritePrimaryAxis(pElement);
  WriteTitleInfo(pElement);
  TransferLook(pElement, true);
  if (m_bTransMap)
    WriteTransMap(pElement);
  return 1;
}

void CVZ3dBar::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  ReadBackground(pElement);
  ReadPrimaryAxis(pElement);
  ReadTitleInfo(pElement);
  // Fills members only; the graph gets the view and riser settings when AfterLoad runs.
  TransferLook(pElement, false);
  ReadTransMap(pElement);
}

void CVZ3dBar::TransferLook(CXMLElement *pElement, bool bWrite) {
  // One table serves both directions, so attribute names and defaults cannot drift apart between
  // writing and reading. Fields marked Keep hold their present value when the attribute is
  // missing.
  Transfer(pElement, bWrite,
           {Flag("ShowSummaryRow", m_bShowSummaryRow, true), Always(Number("ViewAngle", m_nViewAngle, 0, Absent::Keep))});
  CXMLElement *pRiser = bWrite ? pElement->AddChild("RiserInfo") : pElement->FindChild("RiserInfo");
  Transfer(pRiser, bWrite,
           {Number("RiserShape", m_nRiserShape, 0, Absent::Keep), Flag("RisersShowPatterns", m_bMonochrome, false),
            Number("RiserX", m_nRiserX, 40, Absent::Keep), Number("RiserY", m_nRiserY, 40, Absent::Keep),
            Number("RiserZ", m_nRiserZ, 40, Absent::Keep)});
  if (bWrite)
    KeepIfFilled(pElement, pRiser);
  TransferView(bWrite ? pElement->AddChild("3DStructure") : pElement->FindChild("3DStructure"), bWrite);
}

void CVZ3dBar::TransferView(CXMLElement *pView, bool bWrite) {
  // A chart read without this element keeps the view it already had, such as the one
  // ApplyAttributes took from the graph.
  if (!pView)
    return;
  Transfer(pView, bWrite,
           {Always(Number("XPan", m_View.nXPan, 0, Absent::Keep)), Always(Number("YPan", m_View.nYPan, 0, Absent::Keep))});
  // Builds the X, Y and Z rows for either kind of triple: real makes fields for the matrix's
  // doubles, whole for the points' integers.
  auto xyz = [](auto &values, Row (*make)(const char *, decltype(values[0]) &)) -> std::vector<Row> {
    return {Always(make("X", values[0])), Always(make("Y", values[1])), Always(make("Z", values[2]))};
  };
  auto real = [](const char *pszName, double &value) { return Real(pszName, value, 0.0, Absent::Keep); };
  auto whole = [](const char *pszName, int &value) { return Number(pszName, value, 0, Absent::Keep); };
  CXMLElement *pMatrix = bWrite ? pView->AddChild("TransformMatrix") : pView->FindChild("TransformMatrix");
  // Rows in order, the missing ones left as they are.
  CXMLElement *pRow = bWrite || !pMatrix ? nullptr : pMatrix->FindChild("TransformMatrixElement");
  // An element with two rows sets the first two matrix rows and leaves the other two; rows past
  // the fourth are ignored.
  for (int i = 0; i < kMatrixRows && (bWrite ? pMatrix != nullptr : pRow != nullptr); ++i) {
    if (bWrite)
      pRow = pMatrix->AddChild("TransformMatrixElement");
    Transfer(pRow, bWrite, xyz(m_View.dMatrix[i], real));
    if (!bWrite)
      pRow = pRow->FindNextSibling("TransformMatrixElement");
  }
  // The points by their place after the first one, whatever the names.
  CXMLElement *pPoint = bWrite ? nullptr : pView->FindChild("3DPoint");
  // Reading steps to the next sibling whatever it is, so the points must stay next to each other;
  // nothing may be written between them.
  for (int i = 0; i < kPoints && (bWrite || pPoint); ++i) {
    if (bWrite)
      pPoint = pView->AddChild("3DPoint");
    Transfer(pPoint, bWrite, xyz(m_View.nPoint[i], whole));
    if (!bWrite)
      pPoint = pPoint->GetNextSibling();
  }
}

void CVZ3dBar::WriteTransMap(CXMLElement *pElement) {
  // The element is added even when there is no grid to name the members, because its presence
  // alone switches the map on again in ReadTransMap.
  CXMLElement *pMap = pElement->AddChild("TransMap");
  CZRDatagrid *pGrid = m_pDoc ? m_pDoc->GetDatagrid() : nullptr;
  if (pMap && pGrid && pGrid->GetNamePool())
    m_MemberLooks[0].WriteXml(pMap, *pGrid->GetNamePool());
}

void CVZ3dBar::ReadTransMap(CXMLElement *pElement) {
  CXMLElement *pMap = pElement->FindChild("TransMap");
  if (!pMap)
    return;
  m_bTransMap = 1;
  // Without a document no name pool resolves the members.
  CZRDatagrid *pGrid = m_pDoc ? m_pDoc->GetDatagrid() : nullptr;
  if (!pGrid || !pGrid->GetNamePool())
    return;
  // The items read are added to the looks already held; nothing is cleared first, and an existing
  // map keeps the axes it was bound to.
  CMemberValueMap &looks = m_MemberLooks[0];
  if (!looks.GetAxes())
    looks.Bind(pGrid->GetAxes());
  // Item by Item, so that one naming no member of this report is skipped
  // and the others are kept.
  CMemberValueMap read;
  read.Bind(looks.GetAxes());
  WalkChildren(pMap, "Item", [&](CXMLElement *pItem) {
    // The map's reader expects a parent with Item children, so each item is copied under a
    // temporary parent of its own. An item that throws a CString ends only its own read, and the
    // walk goes on.
    CXMLElement single;
    CXMLElement *pCopy = single.AddChild("Item");
    if (pCopy && pCopy->CopyFrom(*pItem)) {
      try {
        read.ReadXml(&single, *pGrid->GetNamePool(), pGrid->GetHeap());
      } catch (const CString &) {
      }
    }
    return true;
  });
  // The document deletes its datagrid, and the heap the keys were read
  // onto, before the view that holds the chart: the chart keeps its own
  // copies on the general heap.
  read.ForEach([&](const CZRRawBuffer &key, DWORD value) {
    CCurrentHeapScope general(nullptr);
    CZRRawBuffer copy(1);
    copy.Assign(key);
    looks.SetAt(&copy, value);
  });
}
