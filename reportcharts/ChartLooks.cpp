// The looks of a report chart: its saved settings turned into the engine's
// attributes, and the setting accessors whose stores re-apply them.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "AxisMap.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "MainView.h"
#include "MessageTables.h"
#include "Multibyte.h"
#include "ReportAxes.h"
#include "VZBase.h"
#include "core/vz_codes.h"

namespace {

// Every series or every group of an object.
using vzcodes::kAny;
// Every item of a per-series record.
using vzcodes::kEverySeries;

// Graph-wide attribute codes.
using vzcodes::kAttrGroupSpacing;
using vzcodes::kAttrBarSpacing;
using vzcodes::kAttr16;
constexpr INT16 kAttrBaseFromZero = 26;
using vzcodes::kAttrHiddenRow;
constexpr INT16 kAttrCatLabelB = 50;
constexpr INT16 kAttrCatLabelA = 51;
constexpr INT16 kAttr73 = 73;
constexpr INT16 kAttrPieRotation = 202;
constexpr INT16 kAttrFeelers = 203;
constexpr INT16 kAttrClockwise = 212;
using vzcodes::kAttrHiddenColumn;
using vzcodes::kAttrSeriesColorsOn;
using vzcodes::kAttrSeriesColor;
constexpr INT16 kResetOnDefaults[] = {497, 496, 495, 116, 328, 126};
constexpr INT16 kEmptyAxisCodes[] = {136, 137, 135};
constexpr INT16 kEmptyGridCodes[] = {321, 323};

// Per-object attribute codes.
constexpr INT16 kAttrItemOn = 44;
constexpr INT16 kAttrStatValue = 248;
constexpr INT16 kAttrStatValueKind = 249;
constexpr INT16 kAttrAreaColor = 461;
constexpr INT16 kAttrNoFill = 463;
constexpr INT16 kAttrAreaColor2 = 464;
constexpr INT16 kAttrPattern = 466;
using vzcodes::kAttrFontColor;
constexpr INT16 kAttrFont = 476;
using vzcodes::kAttrLabelMode;
using vzcodes::kAttrFontHeight;
constexpr INT16 kAttrFontStyle = 483;
using vzcodes::kAttrLineColor;
constexpr INT16 kAttrLineStyle = 488;

// Objects.
using vzcodes::kObjBackground;
using vzcodes::kObjFrame;
using vzcodes::kObjLegend;
using vzcodes::kObjMarkers;
using vzcodes::kObjGroupLabels;
using vzcodes::kObjRisers;
using vzcodes::kObjY1Labels;
using vzcodes::kObjY1Title;
using vzcodes::kObjY2Labels;
using vzcodes::kObjY2Title;
using vzcodes::kObjSlices;
using vzcodes::kObjNestedLabels;

constexpr int kStatLayer = 1;
constexpr int kCaptionFaceMessage = 8047;
constexpr COLORREF kWhite = ChartRGB(255, 255, 255);

// Object and item attribute of each statistic line.
struct StatLineSlot {
  // The line number indexes both this table and m_StatLines, so the entries must keep their order.
  int nObject;
  INT16 nItemAttr;
};
// Entries 0, 1, 5 and 6, the ones with item attribute 247, are the lines GetStatLineValue supplies
// a value for.
constexpr StatLineSlot kStatLineSlots[CVZBase::kStatLines] = {{400, 247}, {401, 247}, {269, 109}, {288, 111},
                                                              {266, 106}, {398, 247}, {399, 247}, {264, 104}};

#pragma pack(push, 1)
// Handed to the engine as raw bytes, so it is packed: 32 + 1 + 1 + 2 = 36. The size check below
// catches a change of layout at compile time.
struct FontRecord {
  char szFace[32];
  BYTE nPitchAndFamily;
  BYTE nCharSet;
  INT16 nReserved;
};
#pragma pack(pop)
static_assert(sizeof(FontRecord) == 36);
static_assert(sizeof(CVZBase::EngineColor) == 6);

// Two bytes of index and six of colour, sent as one attribute value of 8 bytes.
struct SeriesColorRecord {
  INT16 nSeries;
  CVZBase::EngineColor color;
};
static_assert(sizeof(SeriesColorRecord) == 8);

struct IndexFlagRecord {
  INT16 nIndex;
  INT16 nFlag;
};
static_assert(sizeof(IndexFlagRecord) == 4);

BYTE LowByte(unsigned v) { return BYTE(v & 0xFF); }

// The % operator keeps the sign of the dividend, so -1 % 16 is -1; adding m and reducing again
// gives 15. Needs a positive m.
int PositiveMod(int n, int m) { return ((n % m) + m) % m; }

// The font of a title record when there is no document: message 8047's
// face at 10 points, regular.
void SetBuiltInTitleFont(CFontAtom &font) {
  font.SetDefault();
  LOGFONTA logFont = font.GetLogFontRef();
  CString face;
  LoadMessageText(face, kCaptionFaceMessage);
  // Zeroed first because strncpy writes at most one byte less than the array, so the last byte
  // remains the terminator even for a long face name.
  std::memset(logFont.lfFaceName, 0, sizeof logFont.lfFaceName);
  std::strncpy(logFont.lfFaceName, face, sizeof logFont.lfFaceName - 1);
  font.SetLogFont(logFont, 0, 0);
}

BOOL IsLineChart(int nType) { return nType == CHART_SIMPLE_LINE || nType == CHART_MULTI_LINE; }

// Pie and scatter charts take their series from the columns.
BOOL SeriesFromColumns(int nType) { return nType == CHART_PIE || nType == CHART_SCATTER; }

}  // namespace

// ---- colours ------------------------------------------------------------------

CVZBase::EngineColor CVZBase::ToEngineColor(COLORREF color) {
  // Each 8-bit channel goes into the high byte of a 16-bit one, red from the lowest byte: 255
  // becomes 65280. FromEngineColor shifts back, so a round trip loses nothing.
  return EngineColor{UINT16(LowByte(color) << 8), UINT16(LowByte(color >> 8) << 8),
                     UINT16(LowByte(color >> 16) << 8)};
}

COLORREF CVZBase::FromEngineColor(const EngineColor &color) {
  return ChartRGB(BYTE(color.red >> 8), BYTE(color.green >> 8), BYTE(color.blue >> 8));
}

COLORREF CVZBase::BlendColors(COLORREF a, COLORREF b) {
  // Averaged channel by channel and rounded down, so black and white blend to 127 in each.
  auto mean = [&](int shift) { return BYTE((LowByte(a >> shift) + LowByte(b >> shift)) / 2); };
  return ChartRGB(mean(0), mean(8), mean(16));
}

void CVZBase::SetAreaObjectColors(int nObject, COLORREF crFirst, COLORREF crSecond, BOOL bPlain) {
  const INT16 nObj = INT16(nObject);
  // Written both ways, so an object that was plain gets its fill back. A plain object returns
  // before the colours, leaving those the engine already holds.
  ChartEngine::SetObjAttr(m_pGraph, nObj, kAny, kAny, kAttrNoFill, INT16(bPlain ? 1 : 0));
  if (bPlain)
    return;
  ChartEngine::SetObjAttr(m_pGraph, nObj, kAny, kAny, kAttrAreaColor, ToEngineColor(crFirst));
  ChartEngine::SetObjAttr(m_pGraph, nObj, kAny, kAny, kAttrAreaColor2, ToEngineColor(crSecond));
}

int CVZBase::SetObjectPattern(int nObject, int nSeries, int nGroup, int nPattern, BOOL bIsPattern) {
  // Only pattern 0 is written to the engine. For any other number nothing is sent, and the result
  // says merely whether a matching brush exists.
  if (nPattern == 0) {
    ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), INT16(nSeries), INT16(nGroup), kAttrPattern, INT16(0));
    return 1;
  }
  // The engine takes no brush: whether one exists is all that is asked.
  const int nIndex = bIsPattern ? nPattern : PositiveMod(nPattern - 1, kCustomColorCount);
  if (!m_pDoc)
    return GetMainApp().GetPatternBrush(nIndex) != nullptr;
  const BOOL bPrint = IsPrintPort();
  CBrush *pBrush = nullptr;
  if (bIsPattern)
    pBrush = bPrint ? m_pDoc->GetPrintPatternBrush(nIndex) : m_pDoc->GetPatternBrush(nIndex);
  else
    pBrush = bPrint ? m_pDoc->GetPrintColorBrush(nIndex) : m_pDoc->GetColorBrush(nIndex);
  return pBrush != nullptr;
}

void CVZBase::ApplyGraphBackground() {
  // Plain is kind 0, or kind 2 with pattern 0. In the other cases the object is filled with the
  // background colour and a second colour chosen below.
  const BOOL bPlain = m_nGraphBackground == 0 || (m_nGraphBackground == 2 && m_nGraphPattern == 0);
  COLORREF crSecond = m_crBackground;
  // The second colour stands for a wash or pattern by a mean. The default wash from (0, 0, 128) to
  // (0, 0, 255) gives (0, 0, 191); pattern 6 in black on white gives 127 in each channel. Patterns
  // 1 and 2 take the pure background and foreground.
  if (m_nGraphBackground == 3)
    crSecond = BlendColors(m_crWashBegin, m_crWashEnd);
  else if (m_nGraphBackground == 2 && m_nGraphPattern == 2)
    crSecond = m_crForeground;
  else if (m_nGraphBackground == 2 && m_nGraphPattern != 1)
    crSecond = BlendColors(m_crForeground, m_crBackground);
  SetAreaObjectColors(kObjFrame, m_crBackground, crSecond, bPlain);
}

void CVZBase::ApplyFrameBackground() {
  COLORREF crSecond = m_crFrameBackground;
  if (m_nFrameBackground == 0)
    crSecond = kWhite;
  else if (m_nFrameBackground == 2 && m_nFramePattern == 2)
    crSecond = m_crFrameForeground;
  else if (m_nFrameBackground == 2 && m_nFramePattern != 1)
    crSecond = BlendColors(m_crFrameBackground, m_crFrameForeground);
  // For a pie this is the same object ApplyGraphBackground writes, so whichever of the two runs
  // last decides its look.
  const int nObject = GetChartType() == CHART_PIE ? kObjFrame : kObjBackground;
  SetAreaObjectColors(nObject, m_crFrameBackground, crSecond, 0);
  // Kind 0 passes pattern 0, the one value SetObjectPattern writes to the engine.
  SetObjectPattern(nObject, kAny, kAny, m_nFrameBackground ? m_nFramePattern : 0, 1);
}

COLORREF CVZBase::GetSeriesColor(int nIndex) {
  // A chart without a palette (or with an empty one) cycles through the
  // report's default custom colours.
  CPalette *pPalette = m_pDoc ? m_pDoc->GetPalette() : nullptr;
  const int nEntries = pPalette ? pPalette->GetEntryCount() : 0;
  // Tested before the index is wrapped, as PositiveMod would divide by zero on an empty palette.
  if (nEntries <= 0)
    return CMainView::DefaultCustomColor(PositiveMod(nIndex, kCustomColorCount));
  PALETTEENTRY entry{};
  pPalette->GetPaletteEntries(UINT(PositiveMod(nIndex, nEntries)), 1, &entry);
  return ChartRGB(entry.peRed, entry.peGreen, entry.peBlue);
}

void CVZBase::ApplySeriesColors() {
  ChartEngine::SetNumberSL(m_pGraph, kAttrSeriesColorsOn, 1);
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  const int nType = GetChartType();
  const BOOL bColumns = SeriesFromColumns(nType);
  // Blank tree members show white, which needs the document's maps.
  CAxisMap *pMap = m_pDoc && CVZBase::GetAxisMaps() ? m_pAxisMap[bColumns ? 1 : 0] : nullptr;
  for (int j = 0; j < nSeries; ++j) {
    COLORREF color = m_bMonochrome ? 0 : GetSeriesColor(j);
    // In a tile the engine counts series from 0, so the tile's first column or row is added to get
    // the member the map knows.
    const int nMember = j + (m_bTileMode ? (bColumns ? m_nTileCol : m_nTileRow) : 0);
    if (pMap && pMap->IsBinTreeMember(nMember, 0))
      color = kWhite;
    // A 3D bar chart numbers its series from the other end: with 4 series, j = 0 is written as 3.
    // The colour and the tree member still belong to j.
    const SeriesColorRecord record{INT16(nType == CHART_3DBAR ? nSeries - 1 - j : j), ToEngineColor(color)};
    ChartEngine::SetAttrSL(m_pGraph, kAttrSeriesColor, record);
    // Slices carry their own area colour, so a pie gets each colour twice: in the series record
    // and on the slice.
    if (nType == CHART_PIE)
      ChartEngine::SetObjAttr(m_pGraph, kObjSlices, INT16(j), kAny, kAttrAreaColor, record.color);
  }
}

void CVZBase::ApplySeriesPatterns() {
  const int nType = GetChartType();
  int nObject = kObjRisers;
  if (nType == CHART_PIE)
    nObject = kObjSlices;
  else if (IsLineChart(nType) || nType == CHART_SCATTER)
    nObject = kObjMarkers;
  // Patterns tell series apart only in monochrome, and lines have no area to fill. In the other
  // cases 0 is passed, which resets the engine's pattern.
  const BOOL bPatterned = m_bMonochrome && !IsLineChart(nType);
  const BOOL bFocus = IsSingleRow() && nType != CHART_PIE && nType != CHART_CORRELATION && nType != CHART_SCATTER;
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (int i = 0; i < nSeries; ++i) {
    // A chart of a single row numbers its pattern by the focus row, not by the loop: focus row 2
    // gives 3, the number that row has as a series when all rows are shown.
    const int nPattern = !bPatterned ? 0 : bFocus ? GetFocusRow() + 1 : i + 1;
    SetObjectPattern(nObject, i, kAny, nPattern, 0);
  }
}

// Sends the fill of one item, or of a whole range when series or group is kAny. The unnamed
// parameter is ignored. The result comes from SetObjectPattern, so for a non-zero mode it tells
// whether the brush exists.
int CVZBase::ApplyAreaLook(int nObject, int nSeries, int nGroup, int, COLORREF crFirst, COLORREF crSecond,
                           int nMode, int bOn) {
  const INT16 nObj = INT16(nObject), nSer = INT16(nSeries), nGrp = INT16(nGroup);
  // Both indexes must be real for the item switch to be written; ApplyFontToObject writes it as
  // soon as one of them is.
  const BOOL bPerItem = nSeries != kAny && nGroup != kAny;
  if (bPerItem)
    ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrItemOn, INT16(bOn ? 1 : 0));
  if (!bOn) {
    // An item switched off needs nothing more. A range has no such switch, so its pattern is reset
    // instead, except in monochrome, where patterns distinguish the series.
    if (!bPerItem && !m_bMonochrome)
      ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrPattern, INT16(0));
    return 1;
  }
  COLORREF crFore = crSecond;
  // Mode 0 paints in the series colour, mode 1 in the first colour given, and other modes keep the
  // second. A correlation chart uses colour 0, and a single-row chart its focus row's, unless it
  // takes series from columns.
  if (nMode == 0) {
    const int nType = GetChartType();
    int nColor = nSeries;
    if (nType == CHART_CORRELATION)
      nColor = 0;
    else if (!SeriesFromColumns(nType) && IsSingleRow())
      nColor = GetFocusRow();
    crFore = GetSeriesColor(nColor);
  } else if (nMode == 1) {
    crFore = crFirst;
  }
  ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrAreaColor2, ToEngineColor(crFore));
  ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrAreaColor, ToEngineColor(crFirst));
  return SetObjectPattern(nObject, nSeries, nGroup, nMode, 1);
}

// ---- fonts ----------------------------------------------------------------------

int CVZBase::ApplyFontToObject(int nObject, int nSeries, int nGroup, CFontAtom *pFont, int bOn) {
  const INT16 nObj = INT16(nObject), nSer = INT16(nSeries), nGrp = INT16(nGroup);
  if (nSeries != kAny || nGroup != kAny)
    ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrItemOn, INT16(bOn ? 1 : 0));
  if (!bOn)
    return 1;
  if (!pFont)
    return 0;
  LOGFONTA logFont{};
  const COLORREF color = pFont->GetLogFont(&logFont);
  const INT16 nResult = ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrFontColor, ToEngineColor(color));
  FontRecord record{};
  // Copies at most 31 characters into a zeroed record, so the face name stays terminated.
  std::memcpy(record.szFace, logFont.lfFaceName, strnlen(logFont.lfFaceName, sizeof record.szFace - 1));
  record.nPitchAndFamily = logFont.lfPitchAndFamily;
  record.nCharSet = logFont.lfCharSet;
  ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrFont, record);
  // One bit for each style: bold italic is 1 + 2 = 3. A weight of 700 or more counts as bold.
  const INT16 nStyle = INT16((logFont.lfWeight >= 700 ? 1 : 0) | (logFont.lfItalic ? 2 : 0) |
                             (logFont.lfUnderline ? 4 : 0) | (logFont.lfStrikeOut ? 8 : 0));
  ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrFontStyle, nStyle);
  // Font heights may be negative, so the size is made positive, then held to 32767 because the
  // conversion below takes an INT16.
  int nHeight = std::min(std::abs(logFont.lfHeight), LONG(SHRT_MAX));
  // A pie in a tile leaves room for its labels.
  if (m_bTileMode && GetChartType() == CHART_PIE)
    nHeight = std::max(nHeight - 2, 1);
  const INT16 nEngineHeight = ChartEngine::ScaleHeightToEngine(m_pDrawEnv, INT16(nHeight));
  ChartEngine::SetObjAttr(m_pGraph, nObj, nSer, nGrp, kAttrFontHeight, nEngineHeight);
  return nResult;
}

int CVZBase::ApplyAxisTitleFont(int bSecond, CFontAtom *pFont) {
  const int nResult = ApplyFontToObject(bSecond ? kObjY2Title : kObjY1Title, kAny, kAny, pFont, 1);
  // The axis labels follow the title's font only when the title was answered with 1.
  if (nResult == 1)
    ApplyFontToObject(bSecond ? kObjY2Labels : kObjY1Labels, kAny, kAny, pFont, 1);
  return nResult;
}

void CVZBase::ApplyDrawFonts() {
  // A record set to the default font takes the document's (or the built-in
  // one without a document).
  CFontAtom defaultFont;
  if (!m_pDoc || !m_pDoc->GetDefaultFont(&defaultFont))
    SetBuiltInTitleFont(defaultFont);
  // May return the address of defaultFont above, so the pointer is good only while this method
  // runs.
  auto fontOf = [&](int nRecord) { return m_Titles[nRecord].nUseDefaultFont ? &defaultFont : &m_Titles[nRecord].font; };
  ApplyAxisTitleFont(0, fontOf(2));
  if (IsXYChart())
    ApplyAxisTitleFont(1, fontOf(3));
  // A single-row chart takes the default font for the first label font, even when record 0 has a
  // font of its own.
  ApplyLabelFonts(IsSingleRow() ? &defaultFont : fontOf(0), fontOf(1));
  if (UsesGroupTitleFont())
    ApplyGroupTitleFont(fontOf(1));
  if (UsesSeriesTitleFont())
    ApplySeriesTitleFont(fontOf(0));
  if (GetChartType() == CHART_PIE ? m_bShowSliceLabel : m_bShowDataValues)
    ApplyDataValueFont(fontOf(4));
}

CVZBase::TitleInfo *CVZBase::GetTitleRecord(int nRecord) {
  return nRecord >= 0 && nRecord < kTitleRecords ? &m_Titles[nRecord] : nullptr;
}

// A bad record number leaves the caller's font as it was. The document's default font is filled in
// by the condition itself; the built-in one is used when there is no document or it reports
// failure.
void CVZBase::GetTitleFont(int nRecord, CFontAtom &font) {
  const TitleInfo *pTitle = GetTitleRecord(nRecord);
  if (pTitle && !pTitle->nUseDefaultFont)
    font = pTitle->font;
  else if (pTitle && (!m_pDoc || !m_pDoc->GetDefaultFont(&font)))
    SetBuiltInTitleFont(font);
}

// ---- cell looks -------------------------------------------------------------------

void CVZBase::ApplyCellLooks() {
  if (!m_pDoc || m_nRows == 0 || m_nCols == 0)
    return;
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  const BOOL bSingle = IsSingleRow();
  // A single-row chart covers just the focus row; otherwise the engine's series count gives the
  // last row. Pie and scatter charts take the last column from the series count instead of the
  // groups.
  const int nFirstRow = bSingle ? GetFocusRow() : 0;
  const int nLastRow = bSingle ? nFirstRow : nSeries - 1;
  int nLastCol = (SeriesFromColumns(GetChartType()) ? nSeries : nGroups) - 1;
  // The summary column is handed over as the document's last column.
  const BOOL bSummary = IsSummaryColumnShown() && CheckColumnLimit() == 1;
  if (bSummary)
    --nLastCol;
  int nDocRow = nFirstRow, nDocCol = 0;
  // Converts both indexes in place; the last argument 1 maps to the document, and 0, used in
  // handOver, maps back.
  MapToDocument(nDocRow, nDocCol, 1);
  // The engine's extent is cut to what the document has: from document row 3 with 10 engine rows
  // the end would be 12, but 8 document rows stop it at 7.
  const int nRowEnd = std::min(nDocRow + (nLastRow - nFirstRow), m_nRows - 1);
  const int nColEnd = std::min(nDocCol + nLastCol, m_nCols - 1);
  // Looks are read by document position but applied by engine position. A negative nEngineCol
  // means the mapped column is used; the summary passes its own column so that the mapping can't
  // move it.
  auto handOver = [&](int nRow, int nCol, int nEngineCol) {
    COLORREF crFore = 0, crBack = 0;
    int nStyle = 0;
    m_pDoc->GetExceptionPattern(nRow, nCol, &crFore, &crBack, &nStyle);
    CFontAtom font;
    const BOOL bFont = m_pDoc->GetCellFont(nRow, nCol, &font);
    int nEngineRow = nRow, nMappedCol = nCol;
    MapToDocument(nEngineRow, nMappedCol, 0);
    ApplyCellLook(nEngineRow, nEngineCol < 0 ? nMappedCol : nEngineCol, nStyle, crFore, crBack,
                  bFont ? &font : nullptr);
  };
  // A negative mapped start is raised to 0, so the document is not asked for cells before its
  // first.
  for (int nRow = std::max(nDocRow, 0); nRow <= nRowEnd; ++nRow) {
    for (int nCol = std::max(nDocCol, 0); nCol <= nColEnd; ++nCol)
      handOver(nRow, nCol, -1);
    if (bSummary)
      handOver(nRow, m_nCols - 1, m_nCols - 1);
  }
}

// ---- statistic lines ----------------------------------------------------------------

void CVZBase::GetStatLineValue(int nLine, int &bHas, double &dValue) {
  switch (nLine) {
  case 0: dValue = m_pDoc ? m_dDataMin[0] : 300.0; break;
  case 1: dValue = m_pDoc ? m_dDataMax[0] : 600.0; break;
  case 5:
  case 6: dValue = m_StatLines[nLine].dValue; break;
  default: return;
  }
  bHas = 1;
}

BOOL CVZBase::AnyStatLineShown() const {
  return std::any_of(std::begin(m_StatLines), std::end(m_StatLines),
                     [](const StatLineInfo &line) { return line.nShow != 0; });
}

// Sends the show flag of hidden lines too, which is what switches off a line shown earlier. Style,
// colour and value follow only for shown lines.
void CVZBase::ApplyStatLines(int) {
  for (int i = 0; i < kStatLines; ++i) {
    const StatLineInfo &line = m_StatLines[i];
    const INT16 nObject = INT16(kStatLineSlots[i].nObject);
    // The argument's type fixes the byte count sent, so the casts at the calls matter: an INT16
    // sends 2 bytes, a colour 6, a double 8.
    auto set = [&](INT16 nCode, const auto &value) {
      ChartEngine::SetLayerAttr(m_pGraph, kStatLayer, nObject, 0, kAny, nCode, &value, sizeof value);
    };
    set(kStatLineSlots[i].nItemAttr, INT16(line.nShow));
    if (!line.nShow)
      continue;
    set(kAttrLineStyle, INT16(line.nStyle));
    set(kAttrLineColor, ToEngineColor(COLORREF(line.nColor)));
    int bHas = 0;
    double dValue = 0.0;
    GetStatLineValue(i, bHas, dValue);
    if (bHas) {
      set(kAttrStatValue, dValue);
      set(kAttrStatValueKind, INT16(0));
    }
  }
}

void CVZBase::DrawStatLineCaptions(CDC *pDC, const CRect &rcDest) {
  if (!pDC)
    return;
  // The font is made on the first call and kept in the member for later ones.
  if (!m_pCaptionFont) {
    LOGFONTA logFont{};
    ZRFont *pShared = CMultibyteSupport::GetSharedFont();
    ZRFont local;
    ZRFont &maker = pShared ? *pShared : local;
    maker.GetDefaultLogFont(&logFont);
    // When no default face is supplied, one is built from message 8047 at size 15 and weight 400.
    if (!logFont.lfFaceName[0])
      maker.MakeLogFont(&logFont, kCaptionFaceMessage, 15, 400);
    logFont.lfCharSet = 33;
    if (!pDC->IsOutputKind())
      logFont.lfWeight = 700;
    auto *pFont = new CFont;
    pFont->CreateFontIndirect(&logFont);
    m_pCaptionFont = pFont;
  }
  CFont *pOldFont = pDC->SelectObject(m_pCaptionFont);
  const int nOldMode = pDC->SetBkMode(1);
  const UINT nOldAlign = pDC->SetTextAlign(0);
  CRect area;
  // Captions go into the legend's rectangle, or the whole destination when the legend has none or
  // an empty one.
  if (!GetObjectRect(kObjLegend, kAny, kAny, area) || area.IsRectEmpty())
    area = rcDest;
  CPoint at(area.left + 20, area.top + 20);
  if (!m_bVertical) {
    // Horizontal charts push the captions to the right edge, and the widest one decides how far.
    // The 57 is the offset from a line sample's start to its text.
    int nWidest = 0;
    for (const StatLineInfo &line : m_StatLines)
      if (line.nShow)
        nWidest = std::max(nWidest, int(pDC->GetTextExtent(line.caption).cx));
    const int nWidth = area.Width();
    // In a width of 400 with a widest caption of 100, min(243, 275) gives 243. Samples then start
    // at 223 and text at 280, ending 20 short of the edge. The second term holds back narrow
    // captions, and 60 is the least offset in a small area.
    const int x = std::max(std::min(nWidth - nWidest - 57, nWidth - 125), 60);
    at = CPoint(area.left + x - 20, area.top + 20);
  }
  // Moves down together with at.y, so each caption's text rectangle keeps the same height.
  int nBottom = area.bottom;
  COLORREF crOldText = pDC->SetTextColor(0);
  CPen *pOldPen = nullptr;
  BOOL bPenSaved = 0;
  for (const StatLineInfo &line : m_StatLines) {
    if (!line.nShow)
      continue;
    CPen pen(line.nStyle, 0, COLORREF(line.nColor));
    CPen *pPrevious = pDC->SelectObject(&pen);
    // Only the first selection returns the context's own pen; later ones return the pen of the
    // previous round, so they must not overwrite what is restored at the end.
    if (!bPenSaved) {
      pOldPen = pPrevious;
      bPenSaved = 1;
    }
    // Each entry is a 47-unit sample in the line's style and colour, with its caption 10 units to
    // the right in the same colour. Entries are 20 apart, and hidden lines leave no gap.
    pDC->MoveTo(at.x, at.y);
    pDC->LineTo(at.x + 47, at.y);
    pDC->SetTextColor(COLORREF(line.nColor));
    CRect text(at.x + 57, at.y - 7, area.right, nBottom - 7);
    pDC->DrawText(line.caption, line.caption.GetLength(), &text, 0);
    at.y += 20;
    nBottom += 20;
  }
  pDC->SelectObject(pOldPen);
  pDC->SetTextColor(crOldText);
  pDC->SetTextAlign(nOldAlign);
  pDC->SelectObject(pOldFont);
  pDC->SetBkMode(nOldMode);
}

CVZBase::StatLineInfo CVZBase::GetStatLine(int nLine) const {
  // A bad line number yields a default record rather than reading past the array.
  return nLine >= 0 && nLine < kStatLines ? m_StatLines[nLine] : StatLineInfo{};
}

void CVZBase::SetStatLine(int nLine, const StatLineInfo &line) {
  // Only stores the record; the engine learns of it at the next ApplyStatLines.
  if (nLine >= 0 && nLine < kStatLines)
    m_StatLines[nLine] = line;
}

// ---- defaults and re-application -------------------------------------------------

int CVZBase::ApplyAttributes() {
  for (INT16 nCode : kResetOnDefaults)
    ChartEngine::SetNumberSI(m_pGraph, nCode, 0);

  // From here to the end the defaults go straight into the fields, bypassing the setters, so apart
  // from kAttr16 nothing below is sent to the engine here. AfterLoad is what sends many of these
  // fields.
  m_nGraphBackground = m_nFrameBackground = 0;
  m_crWashBegin = ChartRGB(0, 0, 128);
  m_crWashEnd = ChartRGB(0, 0, 255);
  m_crBackground = m_crFrameBackground = kWhite;
  m_crForeground = m_crFrameForeground = 0;
  m_nGraphPattern = 6;
  m_nFramePattern = 0;
  m_nWashDir = m_nPictScale = 1;
  m_strPictName.Empty();
  m_bShowMarker = 1;
  m_nMarkerSize = 200;
  m_nMarkerShape = 24;
  m_bVertical = 1;
  m_bShowDepth = 1;
  m_nDepthSize = 40;
  m_nDepthAngle = 45;
  m_nPieDepthSize = 40;
  m_nPieTiltAngle = 30;
  m_bClockwise = m_nRotateAngle = 0;
  m_bShowFeelers = 0;
  m_bShowSliceLabel = 1;
  m_bDrawFromZeroLine = 1;
  for (GridInfo &grid : m_Grid)
    grid = GridInfo{};
  // Reads the grid just reset above, so it must come after that loop: automatic grid means no
  // manual scale.
  m_bManualScale = m_bManualScale2 = SHORT(!m_Grid[0].nAutoGrid);
  m_dScaleMax = m_dScaleMax2 = 10000000.0;
  m_dScaleMin = m_dScaleMin2 = 0.0;
  m_nShowPrimeAxis = m_nShowSecondAxis = 0;
  m_bUsePrimeAxisSetting = 1;
  m_nGroupSpacing = m_nBarSpacing = 20;
  m_bShowDataValues = 0;
  m_nDataValuesLocation = 0;
  for (TitleInfo &title : m_Titles) {
    // Fonts are filled in even though the records are marked to use the default, so a record has a
    // usable font once that mark is cleared.
    if (!m_pDoc || !m_pDoc->GetDefaultFont(&title.font))
      SetBuiltInTitleFont(title.font);
    title.nAutoFont = title.nUseDefaultFont = 1;
    title.text.Empty();
  }
  m_nCatLabel = 0;
  m_nTruncLength = 20;
  for (ScrollInfo &scroll : m_Scroll)
    scroll = ScrollInfo{};
  // Must follow the loop, which has just reset this entry with the others.
  m_Scroll[1].nUseBar = 0;

  if (m_pDoc && CVZBase::GetAxisMaps())
    m_MemberLooks[0].Bind(m_pAxisMaps->GetAxes());
  ChartEngine::SetNumberSI(m_pGraph, kAttr16, 0);
  return 1;
}

void CVZBase::AfterLoad() {
  // Passes the chart's own fields back through their setters, which leaves the values as they are
  // but sends them to the engine.
  SetWashColors(m_crWashBegin, m_crWashEnd);
  ApplyGraphBackground();
  // Comes after the graph background because for a pie both write the same object, and the frame's
  // look is the one to stay.
  ApplyFrameBackground();
  SetVertical(m_bVertical);
  ApplyGrids();
  ApplyAxes();
  SetDrawFromZeroLine(m_bDrawFromZeroLine);
  SetCatLabel(m_nCatLabel, m_nTruncLength);
  ApplyStatLines(0);
  RefreshOverlays();
}

void CVZBase::RefreshOverlays() {
  SetMarkers(m_nMarkerShape, m_nMarkerSize);
  if (m_pDoc)
    ApplyHiddenCategories(m_bHideRankCategories);
  // Skipped when no line is shown, so this does not switch off the last line hidden; that takes a
  // direct ApplyStatLines, as in AfterLoad.
  if (AnyStatLineShown())
    ApplyStatLines(0);
}

void CVZBase::GetHiddenCategoryCounts(int &nRows, int &nCols, BOOL &bHide) {
  // In a tile the caller's bHide is replaced by 1, whatever the stored setting says; otherwise it
  // passes through unchanged.
  if (m_bTileMode) {
    nRows = m_nTileRows;
    nCols = m_nTileCols;
    bHide = 1;
  } else {
    GetVisibleCounts(nRows, nCols);
  }
}

BOOL CVZBase::IsRankCategory(int nAxis, int nVisible) {
  CAxisMapSet *pMaps = m_pDoc ? CVZBase::GetAxisMaps() : nullptr;
  CAxisMap *pMap = pMaps ? pMaps->GetMap(nAxis) : nullptr;
  // Stays -1 when the document, maps, map or index is missing. The return below tests it first, so
  // pMaps is known to be non-null before it is used.
  const int nActual = pMap && nVisible >= 0 ? pMap->VisibleToActual(nVisible) : -1;
  return nActual >= 0 && pMaps->GetAxes() &&
         pMaps->GetAxes()->IsRankMember(nAxis, nActual, AXIS_LIST_DISPLAYED, nullptr);
}

void CVZBase::ApplyHiddenCategories(BOOL bHide) {
  int nRows = 0, nCols = 0;
  GetHiddenCategoryCounts(nRows, nCols, bHide);
  // The rows of a single-row chart are not flagged at all; its columns still are.
  if (!IsSingleRow()) {
    for (int i = 0; i < nRows; ++i) {
      // The -1 marks the axis that is not being mapped. A position that doesn't map is skipped,
      // and its flag in the engine stays as it was.
      int nRow = i, nCol = -1;
      if (!MapToDocument(nRow, nCol, 1))
        continue;
      // The record carries the engine's index i, while the rank test uses the mapped row. A 0 is
      // sent as well, so categories hidden earlier appear again.
      const IndexFlagRecord record{INT16(i), INT16(bHide && IsRankCategory(0, nRow))};
      ChartEngine::SetAttrSL(m_pGraph, kAttrHiddenRow, record);
    }
  }
  for (int j = 0; j < nCols; ++j) {
    int nRow = -1, nCol = j;
    if (!MapToDocument(nRow, nCol, 1))
      continue;
    // A lone column is never hidden, as that would leave the chart without any category.
    const IndexFlagRecord record{INT16(j), INT16(bHide && nCols > 1 && IsRankCategory(1, nCol))};
    ChartEngine::SetAttrSL(m_pGraph, kAttrHiddenColumn, record);
  }
}

void CVZBase::SetEmptyScale() {
  for (INT16 nCode : kEmptyAxisCodes)
    ChartEngine::SetNumberSL(m_pGraph, nCode, -1);
  for (INT16 nCode : kEmptyGridCodes)
    ChartEngine::SetNumberSL(m_pGraph, nCode, 0);
  // A manual scale from 1 to 10; the record holds the larger bound first. It is written under both
  // the ordinary and the 3D code, so the chart type doesn't matter here.
  const ChartEngine::ScaleRecord record{1, 10.0, 1.0};
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale, record);
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale3d, record);
}

// ---- setters with engine attributes -------------------------------------------------

void CVZBase::SetDrawFromZeroLine(int bOn) {
  m_bDrawFromZeroLine = SHORT(bOn);
  ChartEngine::SetNumberSL(m_pGraph, kAttr73, 0);
  // The engine's flag has the opposite sense: drawing from the zero line is sent as 0.
  ChartEngine::SetNumberSI(m_pGraph, kAttrBaseFromZero, bOn ? 0 : 1);
}

void CVZBase::SetCatLabel(int nMode, int nLength) {
  // The three values go to attributes 51, 50 and the label mode. Vertical charts send 2, 1, 0 for
  // mode 1 and 1, 0, 2 for mode 3; other modes, and horizontal charts in any mode, send 1, 0, 0.
  INT16 values[3] = {1, 0, 0};
  if (m_bVertical && nMode == 1) {
    values[0] = 2;
    values[1] = 1;
  } else if (m_bVertical && nMode == 3) {
    values[2] = 2;
  }
  ChartEngine::SetNumberSL(m_pGraph, kAttrCatLabelA, values[0]);
  ChartEngine::SetNumberSL(m_pGraph, kAttrCatLabelB, values[1]);
  const INT16 nObject = INT16(m_bNestedLabels ? kObjNestedLabels : kObjGroupLabels);
  ChartEngine::SetObjAttr(m_pGraph, nObject, kAny, kAny, kAttrLabelMode, values[2]);
  // Kept as asked, even if a horizontal chart ignored it, so a later call with the stored mode can
  // use it on a vertical one.
  m_nCatLabel = nMode;
  m_nTruncLength = nLength;
}

void CVZBase::SetGroupSpacing(int nSpacing) {
  m_nGroupSpacing = SHORT(nSpacing);
  ChartEngine::SetNumberSL(m_pGraph, kAttrGroupSpacing, m_nGroupSpacing);
}

void CVZBase::SetBarSpacing(int nSpacing) {
  m_nBarSpacing = SHORT(nSpacing);
  // A single-row chart sends the group spacing in place of the bar spacing, so the group spacing
  // should be set first. The value asked for is stored regardless.
  ChartEngine::SetNumberSL(m_pGraph, kAttrBarSpacing, IsSingleRow() ? m_nGroupSpacing : m_nBarSpacing);
}

void CVZBase::SetShowFeelers(int bOn) {
  m_bShowFeelers = SHORT(bOn);
  // Feelers need slice labels to point at, so the flag sent combines both settings while the
  // member keeps the wish alone. One record covers all series.
  const IndexFlagRecord record{kEverySeries, INT16(bOn && m_bShowSliceLabel)};
  ChartEngine::SetAttrSL(m_pGraph, kAttrFeelers, record);
}

void CVZBase::SetPieRotation(int bClockwise, int nAngle) {
  m_bClockwise = SHORT(bClockwise);
  // An angle outside 0 to 359 ends here: the direction is stored, but neither value is sent.
  if (nAngle < 0 || nAngle > 359)
    return;
  m_nRotateAngle = SHORT(nAngle);
  ChartEngine::SetNumberSL(m_pGraph, kAttrClockwise, m_bClockwise);
  ChartEngine::SetNumberSL(m_pGraph, kAttrPieRotation, m_nRotateAngle);
}

void CVZBase::SetSeriesLineStyle(int nObject, int nSeries, int nStyle, int bOn) {
  // Styles wrap at 5, so 5 gives 0 and -1 gives 4; switched off is sent as 0.
  const INT16 nValue = INT16(bOn ? PositiveMod(nStyle, 5) : 0);
  ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), INT16(nSeries), kAny, kAttrLineStyle, nValue);
}

// ---- scales ---------------------------------------------------------------------------

void CVZBase::SetPrimaryScale(int bAutomatic, double dMin, double dMax) {
  m_bManualScale = SHORT(!bAutomatic);
  m_dScaleMin = dMin;
  m_dScaleMax = dMax;
  // When the second axis follows the first, its scale has to be worked out anew. SetSecondaryScale
  // does that and ends with ApplyAxes, so both paths apply the axes once.
  if (m_bUsePrimeAxisSetting)
    SetSecondaryScale(!m_bManualScale2, m_dScaleMin2, m_dScaleMax2);
  else
    ApplyAxes();
}

void CVZBase::GetPrimaryScale(int &bAutomatic, double &dMin, double &dMax) {
  // A 3D bar chart keeps its scale under another code. The answers below come from the fields
  // after ReadScaleRecord has been given them.
  const INT16 nCode = GetChartType() == CHART_3DBAR ? ChartEngine::kAttrScale3d : ChartEngine::kAttrScale;
  ReadScaleRecord(nCode, m_bManualScale, m_dScaleMax, m_dScaleMin);
  bAutomatic = !m_bManualScale;
  dMin = m_dScaleMin;
  dMax = m_dScaleMax;
}

void CVZBase::SetSecondaryScale(int bAutomatic, double dMin, double dMax) {
  // While following the first axis the arguments are ignored and the scale is manual. With an
  // automatic first grid it spans both axes' ranges: 0 to 50 and -10 to 40 give -10 to 50.
  // Otherwise it copies the first axis's stored bounds.
  if (m_bUsePrimeAxisSetting) {
    m_bManualScale2 = 1;
    if (m_Grid[0].nAutoGrid) {
      int nStep = 0;
      double dLow0 = 0, dHigh0 = 0, dLow1 = 0, dHigh1 = 0;
      GetAxisScale(0, nStep, dLow0, dHigh0);
      GetAxisScale(1, nStep, dLow1, dHigh1);
      m_dScaleMax2 = std::max(dHigh0, dHigh1);
      m_dScaleMin2 = std::min(dLow0, dLow1);
    } else {
      m_dScaleMax2 = m_dScaleMax;
      m_dScaleMin2 = m_dScaleMin;
    }
  } else {
    m_bManualScale2 = SHORT(!bAutomatic);
    m_dScaleMin2 = dMin;
    m_dScaleMax2 = dMax;
  }
  ApplyAxes();
}

void CVZBase::GetSecondaryScale(int &bAutomatic, double &dMin, double &dMax) const {
  bAutomatic = !m_bManualScale2;
  dMin = m_dScaleMin2;
  dMax = m_dScaleMax2;
}

void CVZBase::SetUsePrimeAxisSetting(int bOn) {
  m_bUsePrimeAxisSetting = SHORT(bOn);
  if (bOn) {
    m_Grid[1].nAutoGrid = 0;
    m_Grid[1].nGridLines = m_Grid[0].nGridLines;
    m_Grid[1].nStyle = m_Grid[0].nStyle;
    m_nShowSecondAxis = m_nShowPrimeAxis;
  }
  // Runs after the flag is stored, because the flag decides which branch is taken. When following
  // is turned off, the second axis gets its own stored values back unchanged.
  SetSecondaryScale(!m_bManualScale2, m_dScaleMin2, m_dScaleMax2);
  ApplyGrids();
  ApplyAxes();
}

// ---- setting accessors ----------------------------------------------------------------

void CVZBase::SetGraphBackground(int nKind) {
  m_nGraphBackground = nKind;
  // The whole background is sent again because kind, pattern and colours together decide the two
  // colours; the setters below do the same for their own field.
  ApplyGraphBackground();
}

void CVZBase::SetGraphPattern(int nPattern) {
  m_nGraphPattern = SHORT(nPattern);
  ApplyGraphBackground();
}

void CVZBase::SetBackgroundColor(COLORREF color) {
  m_crBackground = color;
  ApplyGraphBackground();
}

void CVZBase::SetForegroundColor(COLORREF color) {
  m_crForeground = color;
  ApplyGraphBackground();
}

void CVZBase::SetWashColors(COLORREF crBegin, COLORREF crEnd) {
  m_crWashBegin = crBegin;
  m_crWashEnd = crEnd;
  ApplyGraphBackground();
}

void CVZBase::SetWashDirection(int nDirection) {
  m_nWashDir = nDirection;
  ApplyGraphBackground();
}

void CVZBase::SetPictureName(const CString &name) {
  m_strPictName = name;
  m_strPictName.TrimLeft();
  m_strPictName.TrimRight();
  ApplyGraphBackground();
}

void CVZBase::SetPictureScale(int nScale) {
  m_nPictScale = nScale;
  ApplyGraphBackground();
}

void CVZBase::SetFrameBackground(int nKind) {
  m_nFrameBackground = nKind;
  ApplyFrameBackground();
}

void CVZBase::SetFramePattern(int nPattern) {
  // Numbers outside 1 to 18 change nothing. The 0 that ApplyAttributes stores can't be set this
  // way; kind 0 is how a caller turns the pattern off.
  if (nPattern < 1 || nPattern > 18)
    return;
  m_nFramePattern = SHORT(nPattern);
  ApplyFrameBackground();
}

void CVZBase::SetFrameBackgroundColor(COLORREF color) {
  m_crFrameBackground = color;
  ApplyFrameBackground();
}

void CVZBase::SetFrameForegroundColor(COLORREF color) {
  m_crFrameForeground = color;
  ApplyFrameBackground();
}

namespace {
bool IsGridSlot(int nSlot) { return nSlot >= 0 && nSlot < CVZBase::kGridSlots; }
}  // namespace

int CVZBase::GetShowGrid(int nSlot) const { return IsGridSlot(nSlot) ? m_Grid[nSlot].nShowGrid : 0; }
int CVZBase::GetAutoGrid(int nSlot) const { return IsGridSlot(nSlot) ? m_Grid[nSlot].nAutoGrid : 0; }
int CVZBase::GetGridStyle(int nSlot) const { return IsGridSlot(nSlot) ? m_Grid[nSlot].nStyle : 0; }
int CVZBase::GetGridLines(int nSlot) const { return IsGridSlot(nSlot) ? m_Grid[nSlot].nGridLines : 0; }

void CVZBase::SetShowGrid(int nSlot, int nValue) { StoreGridField(nSlot, &GridInfo::nShowGrid, nValue); }
void CVZBase::SetAutoGrid(int nSlot, int nValue) { StoreGridField(nSlot, &GridInfo::nAutoGrid, nValue); }
void CVZBase::SetGridLines(int nSlot, int nValue) { StoreGridField(nSlot, &GridInfo::nGridLines, nValue); }

void CVZBase::SetGridStyle(int nSlot, int nValue) {
  if (!IsGridSlot(nSlot))
    return;
  // Stored without the cast to SHORT that StoreGridField applies, which is why it doesn't go
  // through that method.
  m_Grid[nSlot].nStyle = nValue;
  FollowPrimaryGrid();
  ApplyGrids();
}

// The member pointer picks which SHORT field to store, so the three setters above share the slot
// check and the two steps after the store.
void CVZBase::StoreGridField(int nSlot, SHORT GridInfo::*pField, int nValue) {
  if (!IsGridSlot(nSlot))
    return;
  m_Grid[nSlot].*pField = SHORT(nValue);
  // Must run before ApplyGrids, so the second axis is sent with its adjusted values. While it
  // follows the first, a style, auto flag or line count just stored in slot 1 is overwritten here;
  // its show flag is kept.
  FollowPrimaryGrid();
  ApplyGrids();
}

void CVZBase::FollowPrimaryGrid() {
  if (!m_bUsePrimeAxisSetting)
    return;
  GridInfo &y = m_Grid[1];
  const GridInfo &x = m_Grid[0];
  y.nStyle = x.nStyle;
  // The second axis is never automatic while following: it gets a fixed line count, taken from the
  // step figure GetAxisScale reports if the first is automatic, else copied from the first.
  y.nAutoGrid = 0;
  if (x.nAutoGrid) {
    int nStep = 0;
    double dLow = 0, dHigh = 0;
    GetAxisScale(0, nStep, dLow, dHigh);
    y.nGridLines = SHORT(nStep);
  } else {
    y.nGridLines = x.nGridLines;
  }
}

void CVZBase::SetShowPrimeAxis(int nValue) {
  m_nShowPrimeAxis = nValue;
  if (m_bUsePrimeAxisSetting)
    m_nShowSecondAxis = nValue;
  ApplyAxes();
}

void CVZBase::SetShowSecondAxis(int nValue) {
  // While following, the value asked for is dropped and the first axis's setting is taken.
  m_nShowSecondAxis = m_bUsePrimeAxisSetting ? m_nShowPrimeAxis : nValue;
  ApplyAxes();
}

void CVZBase::SetShowMarker(int bOn) {
  m_bShowMarker = SHORT(bOn);
  SetMarkers(m_nMarkerShape, m_nMarkerSize);
}

void CVZBase::SetHideRankCategories(BOOL bHide) {
  m_bHideRankCategories = bHide;
  // Without a document the choice is only stored; RefreshOverlays passes it on once there is one.
  // In tile mode GetHiddenCategoryCounts overrides it with 1.
  if (m_pDoc)
    ApplyHiddenCategories(m_bHideRankCategories);
}
