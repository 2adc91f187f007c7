// What the frames and the compound charts' tiles ask of a report chart. The
// operations keep the report charts' own order; the members are those the
// answers here are made of, with the charts' construction values.
#pragma once

#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CDC;
class CMainDoc;
class CXMLElement;

// A cell of the cross-tab as the layout hands it to a chart.
struct CellPos {
  int row = 0;
  int col = 0;
};

// Chart type codes.
enum : int {
  CHART_PIE = 1,
  CHART_3DBAR = 2,
  CHART_SIMPLE_BAR = 3,
  CHART_CLUSTERED_BAR = 4,
  CHART_STACKED_BAR = 5,
  CHART_SIMPLE_LINE = 6,
  CHART_MULTI_LINE = 7,
  CHART_CORRELATION = 8,
  CHART_SCATTER = 9,
  CHART_LEGEND = 10,
  // What the base answers before a chart class names its type.
  CHART_NONE = 11,
};

class CVZBase : public CObject {
public:
  // Render flag bits: the tile begins (4, 16) or ends (8, 32) on this page.
  static constexpr unsigned kRenderTileBegins = 0x04 | 0x10;
  static constexpr unsigned kRenderTileEnds = 0x08 | 0x20;
  static constexpr int kScrollAxes = 2;

  // The scrolling record of one axis (0 columns, 1 rows).
  struct ScrollInfo {
    int nUseBar = 1;
    int nMaxVisible = 8;
    int nMaxPrinted = 8;
    int nPosition = 0;
    int nActive = 0;
    int nKeepSummaryVisible = 1;
    int nReserved = 0;
  };

  CVZBase() : CVZBase(nullptr, 0, 0) {}
  CVZBase(CMainDoc *pDoc, int nRows, int nCols);
  ~CVZBase() override;
  CVZBase(const CVZBase &) = delete;
  CVZBase &operator=(const CVZBase &) = delete;

  // Writes the saved settings into the element the frame made; 1.
  virtual int WriteXml(CXMLElement *pElement);
  virtual void ReadXml(CXMLElement *pElement);
  // Re-applies the loaded settings; the frames call it only outside a
  // conversion.
  virtual void AfterLoad() {}
  virtual void Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom);
  virtual int Render(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nFlags);
  virtual int FrameHook(int) { return 0; }
  virtual int GetChartType() const { return CHART_NONE; }
  virtual BOOL IsSingleRow() const { return 0; }
  virtual BOOL IsXYChart() const { return 0; }
  // 1 without a document, else the document's explorer flag.
  virtual BOOL CheckColumnLimit() const;
  virtual BOOL GetShowDataValues() const { return m_bShowDataValues; }
  virtual BOOL GetSliceLabels() const { return 0; }
  // 0 for a multi-row chart in tile mode.
  virtual BOOL IsSummaryRowShown() const;
  // 0 in tile mode.
  virtual BOOL IsSummaryColumnShown() const;
  // 0 for an axis other than 0 and 1.
  virtual BOOL UsesScrollBar(int nAxis) const;
  virtual int GetMaxPrinted(int nAxis) const;
  // Never below 0.
  virtual int GetFocusRow() const;
  // Stores the tile and reloads the chart's data; the reload's answer.
  virtual int SetTile(int nRowOffset, int nColOffset, int nRowCount, int nColCount);
  virtual int BeginTile(CDC *, int, int, int, int) { return 1; }
  // The chart's display axis maps, made from the document on first use;
  // null without a document.
  virtual CAxisMapSet *GetAxisMaps();

  CMainDoc *GetDocument() const { return m_pDoc; }
  BOOL IsTileMode() const { return m_bTileMode; }
  // A pie shows no summary column in a compound chart or out of it; the
  // chart type.
  int SetTileMode(BOOL bOn);
  int GetTileRows() const { return m_nTileRows; }
  int GetTileCols() const { return m_nTileCols; }
  int GetTileRow() const { return m_nTileRow; }
  int GetTileCol() const { return m_nTileCol; }
  BOOL IsVisible() const { return m_bVisible; }

protected:
  // Loads the chart's data for its tile or view; 1.
  virtual int LoadData(CMainDoc *pDoc, int nRows, int nCols);
  // The display map of the rows; null without a document.
  CAxisMap *GetRowMap() const;

  CMainDoc *m_pDoc = nullptr;
  CAxisMapSet *m_pAxisMaps = nullptr;
  BOOL m_bVisible = 1;
  int m_nDataValuesLocation = 0;
  SHORT m_bShowDataValues = 0;
  SHORT m_bShowSummaryRow = 1;
  SHORT m_bShowSummaryCol = 1;
  SHORT m_bShowSliceLabel = 1;
  ScrollInfo m_Scroll[kScrollAxes];
  BOOL m_bHideRankCategories = 1;
  BOOL m_bInitialized = 0;
  BOOL m_bFollowDocRow = 1;
  int m_nStoredRow = 0;
  int m_nRows = 0;
  int m_nCols = 0;
  BOOL m_bTileMode = 0;
  int m_nTileRows = 0;
  int m_nTileCols = 0;
  int m_nTileRow = 0;
  int m_nTileCol = 0;
};

// The report chart of a type code for a graph frame or a compound chart
// frame (vertical and show-depth are 1 there); null for a type without one.
// The caller owns the chart.
CVZBase *CreateChart(int nType, CMainDoc *pDoc, int nRows, int nCols, int nVertical, int nShowDepth,
                     int nTileMode);
