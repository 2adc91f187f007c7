// The legend of a compound chart frame: the row entries are not row labels
// but legend lines beside the grid of charts. For every row tile the
// tile's entries are listed as indented lines, one per level of an entry,
// each with a coloured key box matching the series colour of the entry in
// the tile's chart; every tile is padded with a gap line so that its
// legend lines take exactly the height of the tile's charts. The fit
// count, zoom and page breaks of the row axis go in tile steps.
//
// The whole header has one extent (the legend width), which the view's row
// chart extent map may hold under kHeaderKey.
#pragma once

#include "Collections.h"
#include "LabelSection.h"
#include "XAxis.h"
#include "wintypes.h"

class CBrush;
class CLegendTileSide;

class CLegendLayout : public CXLabelSection {
public:
  // Each inner level is indented this much more than the one outside it.
  static constexpr int kIndent = 15;
  // The key of the legend width in the view's row chart extent map.
  static constexpr int kHeaderKey = -10;
  // A tile without a stored extent is at least this high.
  static constexpr int kMinimumTileExtent = 300;
  // A label starts this far after its key box, and a single-level legend's
  // labels this much further in.
  static constexpr int kKeySpacing = 13;
  static constexpr int kSingleLevelInset = 6;

  CLegendLayout(int nOrientation, CSectionFrame *pFrame);
  ~CLegendLayout() override;

  // ---- overrides -----------------------------------------------------------------------
  BOOL IsChartLayout() override { return 1; }
  // The rectangle of the line of (index, level): along from the line's
  // start with its extent, across the whole header; 0 when there is none.
  BOOL GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) override;
  void Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) override;
  // (along size, header extent less the level's indent), oriented.
  CSize GetLabelSize(CDC *pDC, int nAlong, int nSpan, int nLevel) override;
  // The key box beside a label of this height at the origin, with the
  // room the label keeps after it (what the header's automatic fit adds).
  void GetKeyRect(CDC *pDC, int nHeight, CRect *pOut) override;
  int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) override;
  int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
               int nTrailer) override;
  int16_t GetZoomPercent(const CRect &rect, int nExtra, int nExtra2) override;
  int GetLevelOffset(int nIndex, int nLevel) override;
  // While the dimension line's label is drawn: the label of the last entry
  // of the document's dimension line.
  BOOL GetSpecialLabel(CString &text) override;
  using CXLabelSection::CanPlace;
  // By pages only: 0 when no tile is found at the current entry, or when
  // the layout starts inside the tile and the rectangle ends above it.
  BOOL CanPlace(CDC *pDC, const CRect &rect) override;
  int GetHeaderExtent() override;

  // ---- key boxes -----------------------------------------------------------------------
  // The key box of a line whose label is at (x, y) with the along size, in
  // frame coordinates; bHeader widens it by the label's spacing.
  void GetKeyRect(CDC *pDC, int x, int y, int nAlong, BOOL bHeader, CRect *pOut);
  // The colour number of the current entry's key.
  int GetKeyIndex();
  // Draws the key box of the current entry at (x, y) when the frame's chart
  // shows keys.
  BOOL DrawKey(CDC *pDC, int x, int y, int nAlong);

  // ---- tiles ---------------------------------------------------------------------------
  // The tile's extent less the extents of its entries, for the tile that
  // holds the entry.
  int GetTileGap(int nIndex);
  // The current entry closes a group that gets a gap line.
  BOOL NeedsTileGap();

  // ---- state ---------------------------------------------------------------------------
  CExtentMap *GetExtentMap() const { return m_pExtentMap; }
  BOOL IsDrawingDimensionLabel() const { return m_bDimensionLabel; }

protected:
  // Lays out the current entry; 0 when the layout ends at it.
  int LayoutEntry(CDC *pDC, const CRect &rect, BOOL bFirst);
  // Lines for the later level-0 summaries of a single-level legend.
  void PlaceTrailingSummaries(CDC *pDC);
  // The line of the current entry at the level; null when it gets none.
  CXLabelLine *MakeLevelLines(CDC *pDC, int nLevel, int nExtent);
  void DrawLevel(CDC *pDC, int nLevel, int nExtent, BOOL bFirstOfLayout);
  // A grid-pen line along the bottom of the label at the level's indent.
  void DrawSeparator(CDC *pDC, int nLevel, int nExtent);
  // Draws a label with the dimension-label flag set.
  void DrawDimensionLabel(CDC *pDC, int nLevel, int nExtent);
  // The fill of a key box; null when there is none.
  CBrush *GetKeyBrush(CDC *pDC, int nKey, CBrush &solid);
  // The label size of a label that starts at the across offset.
  CSize LabelSizeAt(int nAlong, int nAcross) const;

  // Queries of the axis shape every step asks.
  BOOL IsSingleLevel() const;
  BOOL FirstGroupHasSummary() const;
  BOOL FirstEntryIsMeasure() const;
  // The line of a single-level legend that shows the dimension line's
  // label: index 0 of a measure without a group summary.
  BOOL IsDimensionLine(int nIndex) const;
  // A group of the next outer level closes at the entry.
  BOOL GroupEndsAt(int nIndex) const;

  CExtentMap *m_pExtentMap = nullptr;
  BOOL m_bDimensionLabel = 0;
};
