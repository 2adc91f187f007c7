// A compound chart cuts its row and its column axis into tiles: a tile is a
// run of consecutive innermost entries of one group of the next outer level,
// and every pair of a row tile and a column tile gets one small chart. A
// tile side walks one axis tile by tile and gives each tile its first and
// last entry, where it starts and how big it is.
//
// Tile extents given by the user are kept in the view's chart extent maps
// keyed by tile number - the number of tiles that end before the tile in
// the axis's actual list - so that a size stays with its tile when entries
// are hidden or scrolled.
#pragma once

#include <memory>

#include "XAxis.h"
#include "wintypes.h"

class CMainDoc;
class CString;
class CVZBase;
class CXLabelSection;

// The label of the last object of the document's dimension line; empty
// when there is none.
CString GetDimensionLineLabel(CMainDoc *pDoc);
// The axis's entries have one nesting level (or there are none).
inline BOOL IsSingleLevel(const CXAxis &axis) { return axis.GetDepth(0) <= 1; }
// The nesting group of the axis's first entry has a summary member.
BOOL HasGroupSummary(const CXAxis &axis);
// The axis's first entry is a measure.
BOOL IsFirstEntryMeasure(const CXAxis &axis);

class CTileSide {
public:
  // Without a stored extent a header tile of square charts is this wide, and
  // a legend tile at least this high.
  static constexpr int kSquareTileExtent = 330;
  static constexpr int kMinimumTileHeight = 300;

  explicit CTileSide(CXLabelSection *pSection);
  virtual ~CTileSide() = default;
  // A copy takes every field.
  CTileSide(const CTileSide &) = default;
  CTileSide &operator=(const CTileSide &) = default;

  // Lays out the tile that holds the index; 1 when that tile reaches it.
  virtual BOOL Layout(int nIndex);
  virtual int GetEntryExtent(int) { return 0; }
  // The entry of the tile at a position inside it.
  virtual int GetIndexAt(int, int) { return 0; }
  virtual BOOL HasMinimumExtent() { return 0; }
  virtual std::unique_ptr<CTileSide> Clone() const { return nullptr; }
  // The tile's extent from the sum of its entry extents.
  virtual int GetTileExtent(int) { return 0; }

  // The tile number of the tile that starts at the visible index; -1 when
  // the index has no entry in the actual list.
  int GetTileKey(int nIndex) const;
  // Drops entries from the end of the tile until it is within the extent.
  void FitTo(int nExtent);
  // Where the tile holding the entry starts, counted from the section's
  // first index.
  int GetStartOffset(int nIndex) const;
  // The value the map stores for the laid-out tile.
  BOOL LookupStoredExtent(int &nValue) const;
  // The entry is a summary at level 0 that ends there: it belongs to no
  // tile.
  BOOL IsTrailingSummary(int nIndex) const;
  // A group ends at the entry, or it is such a summary.
  BOOL EndsTile(int nIndex) const;
  // The frame's chart; null when it has none.
  CVZBase *GetChart() const;

  BOOL m_bMeasureStart = 1;
  BOOL m_bMeasureTiles = 1;
  BOOL m_bValid = 0;
  BOOL m_bEnd = 0;
  CXLabelSection *m_pSection;
  CXAxis *m_pAxis;
  int m_nStart = 0;
  int m_nExtent = 0;
  int m_nSum = 0;
  int m_nFirst = 0;
  int m_nLast = 0;
  int m_nMinFirst = -1;
  BOOL m_bSquare = 0;
  CExtentMap *m_pExtentMap = nullptr;
};

// The column side: a tile's entries share its stored width, and the first
// entry carries the room of the chart's title.
class CHeaderTileSide : public CTileSide {
public:
  static constexpr int kEntryExtent = 60;
  static constexpr int kTitleExtent = 100;
  static constexpr int kXYTitleExtent = 170;

  explicit CHeaderTileSide(CXLabelSection *pSection);

  int GetEntryExtent(int nIndex) override;
  int GetIndexAt(int nPosition, int nIndex) override;
  std::unique_ptr<CTileSide> Clone() const override { return std::make_unique<CHeaderTileSide>(*this); }
  int GetTileExtent(int nSum) override;

  // The columns of the laid-out tile the chart shows: a single-level
  // header counts its summary only when its group has one.
  int GetEntryCount() const;
  int GetTitleExtent() const;
};

// The row side: an entry is as high as its label lines, a tile at least
// kMinimumTileHeight.
class CLegendTileSide : public CTileSide {
public:
  explicit CLegendTileSide(CXLabelSection *pSection);

  int GetEntryExtent(int nIndex) override;
  BOOL HasMinimumExtent() override { return 1; }
  std::unique_ptr<CTileSide> Clone() const override { return std::make_unique<CLegendTileSide>(*this); }
  int GetTileExtent(int nSum) override;
};
