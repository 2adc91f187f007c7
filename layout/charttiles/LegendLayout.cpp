/*
 * Lays out and draws the legend beside a compound chart's row tiles, and measures those tiles for
 * scrolling, zooming and page breaks. Layout moves along the axis entry by entry; LayoutEntry goes
 * from the outer levels inwards, where MakeLevelLines adds a line, DrawLevel paints it, and the
 * position then moves on. Where a tile is taller than its entries, a gap or a stretched summary
 * line fills the rest, so that the legend keeps step with the charts. Tile queries share the
 * axis's current index and position with the layout, so a query made in mid-walk is wrapped in a
 * WalkScope.
 */
#include "LegendLayout.h"

#include <algorithm>

#include "AxisMap.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxis.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "TileSide.h"
#include "VZBase.h"

namespace {

constexpr int kSolidPen = 0;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// Sets a flag for the time of a scope.
struct FlagScope {
  BOOL &flag;
  explicit FlagScope(BOOL &f) : flag(f) { flag = 1; }
  // The flag drops to 0 rather than to its earlier value, so two scopes on the same flag must not
  // be nested.
  ~FlagScope() { flag = 0; }
  FlagScope(const FlagScope &) = delete;
  FlagScope &operator=(const FlagScope &) = delete;
};

// Keeps the extent axis's walk (current index and position) across a
// query that moves it.
struct WalkScope {
  CXAxis &axis;
  int nCurrent, nPos;
  explicit WalkScope(CXAxis &a) : axis(a), nCurrent(a.GetCurrent()), nPos(a.GetPosition()) {}
  // Running in the destructor, this also covers the early returns of the methods that hold a
  // scope.
  ~WalkScope() { axis.MoveTo(nCurrent, nPos); }
  WalkScope(const WalkScope &) = delete;
  WalkScope &operator=(const WalkScope &) = delete;
};

// A tile side that walks whole tiles from the start of the axis.
struct PlainTiles : CLegendTileSide {
  explicit PlainTiles(CXLabelSection *pSection) : CLegendTileSide(pSection) { m_bMeasureStart = 0; }
};

// Lays out the tile after the side's; whether there is one. A tile that
// does not move on (a group end the map folded away) ends the walk rather
// than repeating it.
BOOL NextTile(CTileSide &side) {
  // After a tile ending at entry 4, the side is asked for entry 5; if the answer still ends at 4,
  // the result is 0. The side has been laid out again by then, so the former tile's values must be
  // copied before the call if they are needed.
  const int nPrevious = side.m_nLast;
  side.Layout(nPrevious + 1);
  return side.m_bValid && side.m_nLast > nPrevious;
}

// The sum of the extents of every tile of the axis.
int64_t SumTiles(CTileSide &side) {
  // The sum is kept in 64 bits because many tiles could overflow an int. The walk leaves both the
  // side and the axis moved.
  int64_t sum = 0;
  side.Layout(0);
  for (BOOL bMore = side.m_bValid; bMore; bMore = NextTile(side)) sum += side.m_nExtent;
  return sum;
}

}  // namespace

CLegendLayout::CLegendLayout(int nOrientation, CSectionFrame *pFrame) : CXLabelSection(nOrientation, pFrame) {
  m_bTotalHeader = 1;
  m_nFirst = 0;
  m_bDimensionLabel = 0;
  CMainView *pView = pFrame ? pFrame->GetView() : nullptr;
  // Without a frame or a view there is no map, and GetHeaderExtent then falls back on the base
  // class.
  m_pExtentMap = pView ? pView->GetRowChartExtentMap() : nullptr;
}

CLegendLayout::~CLegendLayout() = default;

// ---- the shape of the axis -------------------------------------------------------------

BOOL CLegendLayout::IsSingleLevel() const { return m_pAxis && ::IsSingleLevel(*m_pAxis); }
BOOL CLegendLayout::FirstGroupHasSummary() const { return m_pAxis && HasGroupSummary(*m_pAxis); }
BOOL CLegendLayout::FirstEntryIsMeasure() const { return m_pAxis && IsFirstEntryMeasure(*m_pAxis); }

// Only entry 0 can carry the dimension label, and only if no group summary is there to head the
// legend.
BOOL CLegendLayout::IsDimensionLine(int nIndex) const {
  return nIndex == 0 && IsSingleLevel() && FirstEntryIsMeasure() && !FirstGroupHasSummary();
}

BOOL CLegendLayout::GroupEndsAt(int nIndex) const { return m_pAxis && m_pAxis->GetEndDepth(nIndex) > 0; }

// ---- header and label geometry ---------------------------------------------------------

int CLegendLayout::GetHeaderExtent() {
  int nStored = 0;
  if (m_pExtentMap && m_pExtentMap->Lookup(kHeaderKey, nStored)) return nStored;
  return CXLabelSection::GetHeaderExtent();
}

int CLegendLayout::GetLevelOffset(int nIndex, int nLevel) {
  const int nDepth = m_pAxis ? m_pAxis->GetDepth(nIndex) : 0;
  // Outer levels stand furthest out: at depth 3, level 2 has offset 0, level 1 one indent and
  // level 0 two.
  return HoldExtent((int64_t(nDepth) - nLevel - 1) * kIndent);
}

// A label takes what the indent leaves of the header: a header extent of 200 and an offset of 30
// give 170 across. OrientPoint then turns along and across into width and height.
CSize CLegendLayout::LabelSizeAt(int nAlong, int nAcross) const {
  const int nHeader = const_cast<CLegendLayout *>(this)->GetHeaderExtent();
  const CPoint size = OrientPoint(nAlong, HoldExtent(int64_t(nHeader) - nAcross));
  return CSize(size.x, size.y);
}

CSize CLegendLayout::GetLabelSize(CDC *, int nAlong, int, int nLevel) {
  return LabelSizeAt(nAlong, m_pAxis ? GetLevelOffset(m_pAxis->GetCurrent(), nLevel) : 0);
}

BOOL CLegendLayout::GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) {
  *pOut = CRect(0, 0, 0, 0);
  int nOffset = 0;
  const CXLabelLine *pLine = m_pAxis ? FindLine(nIndex, nLevel, &nOffset) : nullptr;
  if (!pLine) return 0;
  // FindLine's offset is the far edge of the line, so the extent is taken off to get its start: an
  // offset of 120 and an extent of 20 begin the cell at 100.
  m_pAxis->MakeRect(HoldExtent(int64_t(nOffset) - pLine->nExtent), 0, pLine->nExtent, GetHeaderExtent(), pOut);
  if (bClip) ClipToSection(pDC, *pOut);
  return 1;
}

BOOL CLegendLayout::GetSpecialLabel(CString &text) {
  // The flag is up only during DrawDimensionLabel; at other times the entry keeps its ordinary
  // text.
  if (!m_bDimensionLabel) return 0;
  text = GetDimensionLineLabel(GetDocument());
  return 1;
}

// ---- key boxes -------------------------------------------------------------------------

void CLegendLayout::GetKeyRect(CDC *pDC, int x, int y, int nAlong, BOOL bHeader, CRect *pOut) {
  // The indent is measured across the axis, which is y for orientation 1 and x otherwise.
  const CSize size = LabelSizeAt(nAlong, m_nOrientation == 1 ? y : x);
  CRect box(x, y, HoldExtent(int64_t(x) + size.cx), HoldExtent(int64_t(y) + size.cy));
  ToFrameRect(pDC, box);
  if (box.left > 0) box.left -= 10;
  // The width is set anew from the entry's extent, replacing the label's. With a left edge of 30
  // and an extent of 20, the box moves to 20..40 and the inset leaves 26..34; the header form is
  // then widened by the key spacing.
  box.right = HoldExtent(int64_t(box.left) + nAlong);
  box.InflateRect(-6, -6);
  if (bHeader) box.right = HoldExtent(int64_t(box.right) + kKeySpacing);
  *pOut = box;
}

void CLegendLayout::GetKeyRect(CDC *pDC, int nHeight, CRect *pOut) { GetKeyRect(pDC, 0, 0, nHeight, 1, pOut); }

// Counts the innermost lines before the current entry, starting over at a line that closes a tile.
// For lines a, b, gap, c, d the key of d is 1: a and b count to 2, the gap resets to 0, and c
// makes 1. Lines with member -1 stand for no entry and are passed over. The current entry's own
// line must already be in the list, or the loop runs to the end.
int CLegendLayout::GetKeyIndex() {
  if (!m_pAxis || FirstGroupHasSummary()) return 0;
  const int nCurrent = m_pAxis->GetCurrent();
  int nKey = 0;
  for (POSITION pos = m_lines.GetHeadPosition(); pos;) {
    const auto *pLine = static_cast<const CXLabelLine *>(m_lines.GetNext(pos));
    if (pLine->nMember == nCurrent) break;
    if (pLine->nSpanLevel == 0)
      nKey = 0;
    else if (pLine->nLevel == 0 && pLine->nMember != -1)
      ++nKey;
  }
  return nKey;
}

// The brush returned belongs either to the document or to the caller, whose empty solid brush is
// filled in here. The caller must therefore keep solid alive for as long as the result is in use,
// and must not delete the result.
CBrush *CLegendLayout::GetKeyBrush(CDC *pDC, int nKey, CBrush &solid) {
  CMainDoc *pDoc = GetDocument();
  if (pDoc && pDoc->GetColorsAsPatterns()) {
    const int nColor = nKey % kCustomColorCount;
    return pDC->IsPrinting() ? pDoc->GetPrintColorBrush(nColor) : pDoc->GetColorBrush(nColor);
  }
  COLORREF color = kWhite;
  CPalette *pPalette = pDoc ? pDoc->GetColorPalette() : nullptr;
  // Asked with a null buffer, the palette returns its number of entries. Without a document or
  // palette the size stays 0, and the key is white.
  const int nSize = pPalette ? int(pPalette->GetPaletteEntries(0, 0, nullptr)) : 0;
  CAxisMap *pMap = m_pAxis ? m_pAxis->GetMap() : nullptr;
  const BOOL bBin = pMap && pMap->IsBinTreeMember(m_pAxis->GetCurrent(), 0);
  if (!bBin && nSize > 0 && nKey >= 0) {
    // Keys beyond the palette wrap around: with 16 entries, key 18 takes entry 2.
    PALETTEENTRY entry{};
    pPalette->GetPaletteEntries(UINT(nKey % nSize), 1, &entry);
    // A COLORREF keeps red in the low byte: red 0x10, green 0x20 and blue 0x30 make 0x302010.
    color = COLORREF(entry.peRed) | COLORREF(entry.peGreen) << 8 | COLORREF(entry.peBlue) << 16;
  }
  solid.CreateSolidBrush(color);
  return &solid;
}

// Answers whether a key was drawn; DrawLevel shifts the label to make room only in that case.
BOOL CLegendLayout::DrawKey(CDC *pDC, int x, int y, int nAlong) {
  CVZBase *pChart = m_pFrame ? m_pFrame->GetChart() : nullptr;
  // A chart that shows one row has a single series colour; the 3-D bar
  // chart colours its bars by column.
  if (!IsVisible() || (pChart && (pChart->IsSingleRow() || pChart->GetChartType() == CHART_3DBAR))) return 0;
  CRect box;
  GetKeyRect(pDC, x, y, nAlong, 0, &box);
  box.OffsetRect(m_rect.left, m_rect.top);
  CPen pen(kSolidPen, 1, kBlack);
  CBrush solid;
  CBrush *pBrush = GetKeyBrush(pDC, GetKeyIndex(), solid);
  CPen *pOldPen = pDC->SelectObject(&pen);
  CBrush *pOldBrush = pDC->SelectObject(pBrush);
  pDC->Rectangle(&box);
  // The old brush and pen go back before the local ones are destroyed, since a GDI object must not
  // be deleted while it is selected.
  pDC->SelectObject(pOldBrush);
  pDC->SelectObject(pOldPen);
  return 1;
}

// ---- tiles -----------------------------------------------------------------------------

int CLegendLayout::GetTileGap(int nIndex) {
  if (!m_pAxis) return 0;
  WalkScope keep(*m_pAxis);
  CLegendTileSide side(this);
  side.Layout(nIndex);
  if (!side.m_bValid) return 0;
  // The gap is what the tile has beyond its entries: an extent of 200 with four entries of 20
  // leaves 120. If that tile is also taller than the section and the layout starts at its third
  // entry, the two skipped entries add 40, making 160.
  int64_t gap = int64_t(side.m_nExtent) - side.m_nSum;
  // A first tile taller than the section is laid out from inside: its
  // entries before the first index are not on the lines.
  if (side.m_nExtent > m_rect.Height())
    for (int i = side.m_nFirst; i < m_nFirst && i <= side.m_nLast; ++i) gap += side.GetEntryExtent(i);
  return HoldExtent(gap);
}

// Asked both by MakeLevelLines, for the line above the entries, and by LayoutEntry, for the gap
// below them. Axes with a group summary or a leading measure answer 0, because LayoutEntry tests
// those cases itself.
BOOL CLegendLayout::NeedsTileGap() {
  if (!m_pAxis) return 0;
  const int nCurrent = m_pAxis->GetCurrent();
  CAxisMap *pMap = m_pAxis->GetMap();
  if (!pMap || FirstGroupHasSummary() || FirstEntryIsMeasure() || m_pAxis->IsSummary(nCurrent, 0)) return 0;
  if (m_pAxis->GetDepth(nCurrent) >= 2 && pMap->IsBinTreeMember(nCurrent, 1)) return 0;
  return GroupEndsAt(nCurrent) && pMap->GetGroupStartDepth(nCurrent) != pMap->GetGroupEndDepth(nCurrent);
}

// Only page layouts refuse an entry. A tile starting at 450 with extent 200 is put off when the
// bottom is 600, unless it holds the layout's first entry: that one is accepted even if too tall,
// so that a page is not left empty.
BOOL CLegendLayout::CanPlace(CDC *pDC, const CRect &rect) {
  if (!pDC->IsPageLayout() || !m_pAxis) return 1;
  WalkScope keep(*m_pAxis);
  CLegendTileSide side(this);
  side.Layout(m_pAxis->GetCurrent());
  if (!side.m_bValid) return 0;
  return m_nFirst < side.m_nFirst && rect.bottom < int64_t(side.m_nStart) + side.m_nExtent ? 0 : 1;
}

// ---- layout ----------------------------------------------------------------------------

void CLegendLayout::Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) {
  SetRect(rect.left, rect.top, rect.right, rect.bottom);
  CRect extent;
  GetExtentRect(pDC, &extent, TRUE);
  if (!m_pAxis) return;
  int nFirst = m_nOrientation == 1 ? nFirstCol : nFirstRow;
  const int nCount = m_pAxis->GetCount();
  // When the whole axis fits, a scrolled legend returns to entry 0 instead of leaving blank space
  // at the end. Pages keep the start they were given.
  if (!pDC->IsPageLayout() && nFirst > 0) {
    PlainTiles tiles(this);
    if (SumTiles(tiles) < m_pAxis->AlongSize(extent.Width(), extent.Height())) {
      nFirst = 0;
      m_nFirst = 0;
    }
  }
  ClearLines();
  // Measuring the tiles has moved the axis, so both index and position are set afresh before the
  // first entry is laid out.
  m_pAxis->MoveTo(nFirst, 0);
  m_nFirst = nFirst;
  for (int i = nFirst; i < nCount; ++i) {
    // Only the index changes here; the position is the one the previous entry left behind.
    m_pAxis->MoveTo(i, m_pAxis->GetPosition());
    if (!LayoutEntry(pDC, extent, i == nFirst)) break;
  }
  DrawOutline(pDC);
}

// Lays out the current entry's levels from the outermost in, and answers 0 when the layout must
// stop. Drawing reads the axis position as the start of the line, so the position moves on only
// after the level has been drawn.
int CLegendLayout::LayoutEntry(CDC *pDC, const CRect &rect, BOOL bFirst) {
  if (!CanPlace(pDC, rect)) return 0;
  const int nIndex = m_pAxis->GetCurrent();
  int nStart = m_pAxis->GetStartLevel(nIndex);
  if (bFirst && nIndex != 0) {
    // A layout that starts inside a tile shows the tile's headings.
    WalkScope keep(*m_pAxis);
    CLegendTileSide side(this);
    side.Layout(nIndex);
    // The start level of the tile's first entry is used, so that the outer headings scrolled out
    // of view appear again.
    if (side.m_bValid) nStart = m_pAxis->GetStartLevel(side.m_nFirst);
  }
  const BOOL bMultiLevel = !IsSingleLevel();
  for (int level = nStart; level >= 0; --level) {
    const int nExtent = m_pAxis->GetExtent(nIndex, level, 0);
    const CXLabelLine *pLine = MakeLevelLines(pDC, level, nExtent);
    // A level without a line takes no room either, so the position stays where it is.
    if (!pLine) continue;
    DrawLevel(pDC, level, nExtent, bFirst);
    // A summary's or spanning entry's own line already takes the rest of
    // the tile: a gap line after it would push the next tile's lines off
    // its charts.
    const BOOL bPadded = pLine->nSpanLevel == level;
    if (level == 0 && !bPadded &&
        (((FirstGroupHasSummary() || FirstEntryIsMeasure()) && GroupEndsAt(nIndex)) || NeedsTileGap())) {
      // The gap has the entry's index as its member but comes after the entry's own line, where
      // GetKeyIndex has already stopped for this entry.
      const int nGap = GetTileGap(nIndex);
      CXLabelLine *pGap = AddLine(pDC, nIndex, level, nGap, TRUE);
      // The gap closes the tile: the next tile's keys count from 0 again,
      // as its chart's series colours do.
      pGap->nSpanLevel = int16_t(level);
      if (bMultiLevel) DrawSeparator(pDC, level, nExtent);
      m_pAxis->SetPosition(HoldExtent(int64_t(m_pAxis->GetPosition()) + nGap));
    }
    // The end is tested after the line is made and drawn, so the entry that reaches it stays in
    // the legend.
    if (m_pAxis->IsPastEnd(rect.left, rect.top, rect.right, rect.bottom)) {
      PlaceTrailingSummaries(pDC);
      return 0;
    }
    m_pAxis->SetPosition(HoldExtent(int64_t(m_pAxis->GetPosition()) + nExtent));
  }
  return 1;
}

// In a single-level legend, summaries beyond the point where the room ran out still get their
// lines and labels. The axis is left on the last one placed; LayoutEntry then returns 0, which
// ends the walk.
void CLegendLayout::PlaceTrailingSummaries(CDC *pDC) {
  const int nIndex = m_pAxis->GetCurrent();
  if (!IsSingleLevel() || m_pAxis->IsSummary(nIndex, 0)) return;
  const int nCount = m_pAxis->GetCount();
  for (int i = nIndex + 1; i < nCount; ++i) {
    if (!m_pAxis->IsSummary(i, 0)) continue;
    const int nExtent = m_pAxis->GetExtent(i, 0, 0);
    m_pAxis->MoveTo(i, m_pAxis->GetPosition());
    AddLine(pDC, i, 0, nExtent, TRUE);
    DrawLabel(pDC, 0, 0, nExtent, 0, 0, 1);
  }
}

// Answers null for a level that shows no line: a level end with nothing ending below it, or one of
// the summary cases of explorer mode. Otherwise the entry's own line is returned, not the extra
// line that may be added above it.
CXLabelLine *CLegendLayout::MakeLevelLines(CDC *pDC, int nLevel, int nExtent) {
  const int nIndex = m_pAxis->GetCurrent();
  const BOOL bExplorer = IsExplorerMode();
  const BOOL bSummary = m_pAxis->IsSummary(nIndex, 0);
  const BOOL bEndsBelow = m_pAxis->EndsBelow(nIndex, nLevel);
  BOOL bSpanning = 0;
  if (m_pAxis->IsLevelEnd(nIndex, nLevel)) {
    if ((bExplorer && bSummary) || !bEndsBelow) return nullptr;
    bSpanning = 1;
  }
  if (nLevel > 0 && bExplorer && m_pAxis->IsSummary(nIndex, nLevel) && bEndsBelow) return nullptr;

  CXLabelLine *pLine = AddLine(pDC, nIndex, nLevel, nExtent, TRUE);
  // The second AddLine passes FALSE for the tail. Member -1 keeps the extra line from being taken
  // for an entry in GetKeyIndex.
  if (IsSingleLevel()) {
    // The summary heads the legend; a measure's dimension label and every
    // tile after a gap get a line above the entries.
    if (bSummary)
      AddLine(pDC, nIndex, nLevel, nExtent, FALSE);
    else if (IsDimensionLine(nIndex) || NeedsTileGap())
      AddLine(pDC, -1, nLevel, nExtent, FALSE);
  }
  if (nLevel > 0 && !bEndsBelow) pLine->nData = -1;
  const BOOL bBin = nLevel == 0 && m_pAxis->GetMap() && m_pAxis->GetMap()->IsBinTreeMember(nIndex, 1);
  if (bSummary || bSpanning || bBin) {
    const int nInner = m_pAxis->GetExtent(nIndex, 0, 0);
    pLine->nSpanLevel = int16_t(nLevel);
    // A summary or spanning line takes the tile's gap as its extent. With a gap of 120 and an
    // inner extent of 20, the position moves on by 100 here, and at level 0 LayoutEntry adds the
    // remaining 20. A bin tree member keeps its own 20 as well, 140 in total.
    pLine->nExtent = HoldExtent(int64_t(GetTileGap(nIndex)) + (bBin ? nInner : 0));
    m_pAxis->SetPosition(HoldExtent(int64_t(m_pAxis->GetPosition()) + pLine->nExtent - nInner));
  }
  pLine->nLevel = int16_t(nLevel);
  return pLine;
}

void CLegendLayout::DrawDimensionLabel(CDC *pDC, int nLevel, int nExtent) {
  // While the flag is up, GetSpecialLabel answers with the dimension label, so it must cover this
  // one DrawLabel call and no other.
  FlagScope scope(m_bDimensionLabel);
  DrawLabel(pDC, 0, 0, nExtent, nLevel, 0, 1);
}

void CLegendLayout::DrawLevel(CDC *pDC, int nLevel, int nExtent, BOOL bFirstOfLayout) {
  const int nIndex = m_pAxis->GetCurrent();
  const BOOL bSingle = IsSingleLevel();
  const BOOL bGroupSummary = FirstGroupHasSummary();
  if (IsDimensionLine(nIndex)) {
    DrawDimensionLabel(pDC, nLevel, nExtent);
  } else if (bSingle && !bGroupSummary) {
    WalkScope keep(*m_pAxis);
    CLegendTileSide side(this);
    side.m_bMeasureTiles = 0;
    side.Layout(nIndex);
    // The tile's heading is drawn at its first entry, or at the entry where a scrolled layout
    // begins. A tile that ends in a summary is left out, since the summary's own label is drawn
    // below.
    if (side.m_bValid && (side.m_nFirst == nIndex || bFirstOfLayout) && !m_pAxis->IsSummary(side.m_nLast, 0))
      DrawLabel(pDC, 0, 0, nExtent, nLevel, 0, 1);
  }

  const BOOL bSummary = m_pAxis->IsSummary(nIndex, 0);
  const BOOL bEnds = m_pAxis->IsLevelEnd(nIndex, nLevel);
  if (!bSummary) {
    int nAlong = m_pAxis->GetPosition();
    int nAcross = GetLevelOffset(nIndex, nLevel);
    const BOOL bBin = nLevel == 0 && m_pAxis->GetMap() && m_pAxis->GetMap()->IsBinTreeMember(nIndex, 1);
    BOOL bKey = 0;
    if (!bEnds && !bBin) {
      // The heading takes the first line of the tile, so the entries sit one line further along:
      // position 40 with an extent of 20 gives 60. The label below uses the same shifted position.
      if (bSingle && !bGroupSummary) nAlong = HoldExtent(int64_t(nAlong) + m_pAxis->GetExtent(nIndex, 0, 0));
      const CPoint at = OrientPoint(nAlong, nAcross);
      bKey = DrawKey(pDC, at.x, at.y, nExtent);
    }
    if (bKey) nAcross += kKeySpacing;
    if (bSingle) nAcross += kSingleLevelInset;
    const CPoint at = OrientPoint(nAlong, nAcross);
    DrawLabel(pDC, at.x, at.y, nExtent, nLevel, 0, 1);
  }
  // A spanning entry that is no summary passes through both blocks, getting its label above and
  // its separator or second label here.
  if (bSummary || bEnds) {
    if (!bSingle)
      DrawSeparator(pDC, nLevel, nExtent);
    else
      DrawLabel(pDC, 0, 0, nExtent, nLevel, 0, m_pAxis->GetDepth(0));
  }
}

void CLegendLayout::DrawSeparator(CDC *pDC, int nLevel, int nExtent) {
  if (!m_pFrame) return;
  const int nAcross = GetLevelOffset(m_pAxis->GetCurrent(), nLevel);
  const int nEnd = HoldExtent(int64_t(m_pAxis->GetPosition()) + nExtent);
  const CSize size = LabelSizeAt(nExtent, nAcross);
  const CPoint from = OrientPoint(nEnd, nAcross);
  // The label size already has the offset taken off, so adding it back ends the line at the
  // header's edge: offset 30 and size 170 run from 30 to 200.
  const CPoint to = OrientPoint(nEnd, HoldExtent(int64_t(nAcross) + (m_nOrientation == 1 ? size.cy : size.cx)));
  DrawEdge(pDC, m_pFrame->GetGridPen(), from.x, from.y, to.x, to.y);
}

// ---- walks over the whole axis ---------------------------------------------------------

int CLegendLayout::GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) {
  if (!m_pAxis) return 1;
  const int nCount = m_pAxis->GetCount();
  const int64_t room = m_pAxis->GetAvailableExtent(pDC);
  WalkScope keep(*m_pAxis);
  if (bBackwards) {
    PlainTiles tiles(this);
    // Trailing entries may yield no tile, so the search goes backwards until one is valid.
    for (int i = nCount - 1; i >= 0 && !tiles.m_bValid; --i) tiles.Layout(i);
    if (!tiles.m_bValid) return 1;
    // The first entry's extent is counted in advance, holding back room for one more line. For
    // entries 5 to 9 of 20 each and a room of 90, the sum goes 40, 60, 80 and then 100, so three
    // entries fit. The count never reaches back beyond this last tile.
    int64_t sum = tiles.GetEntryExtent(tiles.m_nFirst);
    int nReached = nCount;
    for (int i = tiles.m_nLast; i >= tiles.m_nFirst; --i) {
      sum += tiles.GetEntryExtent(i);
      if (sum >= room) break;
      nReached = i;
    }
    return std::max(1, nCount - nReached);
  }
  // An index of -1 stands for the layout's current first entry.
  if (nFirst == -1) nFirst = m_nFirst;
  int64_t total = 0;
  int64_t taken = 0;  // by the lines of the current tile
  int nFit = 0;
  for (int i = std::max(0, nFirst); i < nCount; ++i) {
    const BOOL bTrailing = m_pAxis->IsSummary(i, 0) && m_pAxis->IsLevelEnd(i, 0);
    const BOOL bCloses = GroupEndsAt(i) || bTrailing;
    int nStored = 0;
    if (bCloses) {
      CLegendTileSide side(this);
      side.m_bMeasureStart = side.m_bMeasureTiles = 0;
      side.Layout(i);
      // A tile with no stored extent is taken at the minimum height.
      if (!side.m_bValid || !side.LookupStoredExtent(nStored)) nStored = CTileSide::kMinimumTileHeight;
    }
    for (int level = m_pAxis->GetStartLevel(i); level >= 0; --level) {
      int64_t add = m_pAxis->GetExtent(i, level, 0);
      // The closing entry fills the tile up to its stored extent: 200 stored and 60 taken add 140.
      // Its further levels then add 0, as does a tile already over its stored extent. A trailing
      // summary adds nothing.
      if (bCloses) add = bTrailing ? 0 : std::max<int64_t>(0, nStored - taken);
      total += add;
      taken += add;
      // At least one entry is reported even if none fits, so a caller can always move on.
      if (total > room) return std::max(1, nFit);
      if (level == 0) ++nFit;
    }
    if (bCloses) taken = 0;
  }
  return std::max(1, nFit);
}

int16_t CLegendLayout::GetZoomPercent(const CRect &rect, int nExtra, int) {
  // An empty axis has nothing to scale and stays at 100 percent.
  if (!m_pAxis || m_pAxis->GetCount() == 0) return 100;
  WalkScope keep(*m_pAxis);
  PlainTiles tiles(this);
  return CXAxis::ZoomPercent(rect.Height(), nExtra + SumTiles(tiles));
}

// Appends the first entry of each page to breaks and answers how many were added. The outer loop
// begins with the tile that did not fit on the page before.
int CLegendLayout::Paginate(CDC *, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int, int nTrailer) {
  if (!m_pAxis || m_pAxis->GetCount() == 0) return 0;
  WalkScope keep(*m_pAxis);
  const int64_t height = rect.Height();
  const BOOL bRepeat = (nOptions & LAYOUT_ROW_TRAILER) != 0;
  PlainTiles tiles(this);
  tiles.Layout(0);
  int nBreaks = 0;
  auto append = [&](int nPage) {
    breaks.Add(nPage);
    ++nBreaks;
  };
  while (tiles.m_bValid) {
    const int nLast = tiles.m_nLast;
    int nPage = tiles.m_nFirst;
    const int64_t trailer = nPage == 0 || bRepeat ? nTrailer : 0;
    int64_t r = height;
    if (tiles.m_nExtent > r - trailer) {
      // A tile taller than the page breaks between its entries, each page
      // holding at least one.
      r = height - trailer - tiles.GetEntryExtent(tiles.m_nFirst);
      // One entry's extent is held back on the tile's first page. With a height of 100, no trailer
      // and five entries of 30, r starts at 70 and falls to 40, 10 and -20, so entries 0 to 2 make
      // a page and the next starts at entry 3 with r at 100.
      for (int i = tiles.m_nFirst; i <= nLast; ++i) {
        r -= tiles.GetEntryExtent(i);
        if (r <= 0) {
          append(nPage);
          r = height - (bRepeat ? nTrailer : 0);
          nPage = i + 1;
        }
      }
    } else {
      r -= trailer + tiles.m_nExtent;
    }
    // A split that ended on the tile's last entry leaves an empty page,
    // which only following tiles open.
    const BOOL bOpen = nPage <= nLast;
    BOOL bTook = 0;
    BOOL bMore = NextTile(tiles);
    // A tile that fills the page exactly still belongs to it.
    while (bMore && r - tiles.m_nExtent >= 0) {
      r -= tiles.m_nExtent;
      bTook = 1;
      bMore = NextTile(tiles);
    }
    // If the split used up the tile, nPage is already the entry after it; it becomes a page here
    // only if a following tile was taken. Otherwise the next round of the loop opens that page.
    if (bOpen || bTook) append(nPage);
    if (!bMore) break;
  }
  return nBreaks;
}
