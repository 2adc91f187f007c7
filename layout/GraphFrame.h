// The two frames that place a report chart on the page: a single chart
// drawn into its rectangle, with its legend frame beside it, and the
// compound chart of explorer mode, tiled over the datagrid's rows and
// columns by the chart sections. Both write the chart's element under the
// chart type's name and let the chart keep its own settings inside it.
#pragma once

#include "Collections.h"
#include "DataScrollFrame.h"
#include "SectionFrame.h"
#include "wintypes.h"

class CChartSection;
class CGraphFrame;
class CHeaderTileSide;
class CLegendFrame;
class CReportStyle;
class CXMLElement;

// The element name of a chart type (1..9); "invalid_tag" for any other.
const char *GetChartElementName(int nChartType);

// The page pattern (view's display pattern when the frame uses the default
// and has a view, else the frame's own) passed through the frame's own
// setters, so a frame that refuses them keeps its values.
void ApplyDisplayPattern(CFrame &frame);

// What a single chart needs of the page frame list, which the view owns:
// the legend that serves a chart, leaving the list, and the frame area.
// The view installs them; without them a chart has no legend, leaves
// nothing and its frame area is empty.
struct GraphFrameServices {
  CLegendFrame *(*pfnFindLegendOfGraph)(CMainView *pView, CGraphFrame *pGraph) = nullptr;
  void (*pfnDetachGraphFrame)(CMainView *pView, CGraphFrame *pGraph) = nullptr;
  CRect (*pfnGetFrameArea)(CMainView *pView) = nullptr;
};
void SetGraphFrameServices(const GraphFrameServices &services);
const GraphFrameServices &GetGraphFrameServices();

class CGraphFrame : public CDataScrollFrame {
public:
  CGraphFrame();
  // Leaves the page frame list, then releases the chart.
  ~CGraphFrame() override;

  // ---- CFrame ----
  void Draw(CDC *pDC, const CRect *pRect, int x, int y) override;
  int DrawFrame(CDC *pDC, CRect rect) override;
  // Mode 0 then places the legend within the frame area.
  void SetRect(const CRect &rect, int nMode) override;
  // Without a chart the pattern and colours are kept: 0.
  BOOL SetPatternIndex(int nIndex) override;
  void SetBackgroundColor(COLORREF color) override;
  void SetForegroundColor(COLORREF color) override;
  BOOL IsChartFrame() const override { return 1; }
  BOOL IsSummaryShown(int nAxis) const override;
  void WriteXml(CXMLElement *pChartLayout) override;
  int ReadXml(CXMLElement *pElement, int nType) override;

  // ---- CDataScrollFrame ----
  // Forgets the axis map set (the chart owns the set it shares) and
  // deletes the chart.
  void ReleaseResources() override;
  void SetColorsAsPatterns(BOOL) override {}
  // Column starts of the chart's pages; the style is the report style the
  // caller prints with (the view's when null).
  int GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts, CArray<int, int> &columnStarts,
                    int nStart, DWORD nFlags) override;
  int GetPageBreaks(CArray<int, int> &columnStarts, const CReportStyle *pStyle);
  BOOL IsSingleRowChart() const override;
  int ReservedQuery1() const override { return IsSingleRowChart(); }

  // ---- operations of graph frames ----
  virtual void DrawFrameOwnDC(int nArgument);
  // Places the legend after the chart's rectangle of the mode changed.
  virtual void PlaceFloatingSummaries(const CRect &rect, int nMode, int nIgnored);

  // A pie whose slice labels show and whose data values do not.
  BOOL IsPieShowingValues() const;
  BOOL GetSingleRowSummariesOnly() const { return m_bSingleRowSummariesOnly; }

  BOOL m_bSingleRowSummariesOnly = 0;
};

class CmpGraphFrame : public CSectionFrame {
public:
  CmpGraphFrame();
  // Frees the header tile side, then the sections.
  ~CmpGraphFrame() override;

  // ---- CFrame ----
  BOOL IsChartFrame() const override { return 1; }
  void WriteXml(CXMLElement *pChartLayout) override;
  int ReadXml(CXMLElement *pElement, int nType) override;

  // ---- CDataScrollFrame ----
  void SetColorsAsPatterns(BOOL) override {}
  BOOL IsSingleRowChart() const override;
  // The sections go, the chart section with them.
  void ReleaseResources() override;

  // ---- CSectionFrame ----
  // Draws the column labels (flag 0x40), the row labels (flag 4) and the
  // chart tiles; the labels' visibility is put back afterwards.
  void PlaceFloatingSummaries(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) override;
  // The column labels lay out square tiles.
  int ReservedSectionQuery() const override;
  BOOL CreateSections() override;
  void BindSectionMaps() override;
  void LinkSections() override;

  CChartSection *GetChartSection() const { return m_pChartSection; }
  CHeaderTileSide *GetHeaderTileSide() const { return m_pHeaderSide; }

  // The data section slot holds (and owns) it.
  CChartSection *m_pChartSection = nullptr;
  CHeaderTileSide *m_pHeaderSide = nullptr;
};
