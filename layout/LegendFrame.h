// The legend beside one or more single charts: the members of one datagrid
// axis (rows for a row legend, columns otherwise), each with a swatch and
// its label, in columns under a caption bar. Its placement is kept in
// percent of its master chart's rectangle and remembered in the view when
// the legend goes.
#pragma once

#include <memory>

#include "Collections.h"
#include "DataScrollFrame.h"
#include "FormatAtoms.h"
#include "wintypes.h"

class CGraphFrame;
class CMainDoc;

class CLegendFrame : public CDataScrollFrame {
public:
  static constexpr int kDefaultX = 70, kDefaultY = 2, kDefaultCx = 28, kDefaultCy = 50;

  CLegendFrame();
  explicit CLegendFrame(CGraphFrame *pGraph);
  // Remembers the placement in the view's auxiliary rectangles.
  ~CLegendFrame() override;

  void AddGraphFrame(CGraphFrame *pGraph);
  void RemoveGraphFrame(CGraphFrame *pGraph);
  CGraphFrame *GetMasterChart() const;
  int GetGraphCount() const { return static_cast<int>(m_graphs.GetCount()); }

  void GetPosition(CPoint *pOut, BOOL bDefault) const;
  void SetPosition(const CPoint &point);
  void GetSize(CSize *pOut, BOOL bDefault) const;
  void SetSize(const CSize &size);
  void ResetLegendPlacement();
  void ComputeLegendRect(const CRect &area, CRect *pOut, BOOL bDefault) const;
  void PlaceLegend(CGraphFrame *pGraph, BOOL bReset);
  void SetSystemColours();

  BOOL IsRowLegend() const { return m_bRowLegend; }
  void SetRowLegend(BOOL b) { m_bRowLegend = b ? 1 : 0; }
  BOOL IsMultiLineLegend() const { return m_bMultiLine; }
  void SetMultiLineLegend(BOOL b) { m_bMultiLine = b ? 1 : 0; }

  // ---- layout and drawing ----
  void LayoutLegend(CDC *pDC, CRect rect);
  void ComputeColumns(CDC *pDC, const CRect &rect);
  int GetSwatchSize() const { return m_nEntryHeight - 5; }
  CString GetEntryLabel(int i) const;
  CString GetTitleText() const;
  BOOL GetEntryValue(int i, CString &text) const;
  COLORREF GetEntryColor(int i) const;
  void GetEntryCell(int i, int *pRow, int *pColumn) const;
  BOOL HasValues() const;
  BOOL HasTitle() const;
  BOOL TitleHasSwatch() const;
  // The title in the rectangle; with values, the measure they are in heads
  // the value column, which starts from the legend's left edge.
  void DrawTitle(CDC *pDC, CRect rect, int nLegendLeft);
  void DrawCaptionBar(CDC *pDC, const CRect &bar);
  void DrawEntries(CDC *pDC, int left, int top, int right, int bottom, COLORREF textColor);
  // Answers whether the entry is highlighted.
  BOOL DrawSwatch(CDC *pDC, int nEntry, CRect rect);
  void DrawFrameOwnDC();

  // ---- overrides ----
  int SetView(CMainView *pView) override;
  void Draw(CDC *pDC, const CRect *pRect, int x, int y) override;
  // values[0] row, values[1] column; flag 0x4000 keeps the scroll position,
  // 0x2000 draws colours as patterns.
  void DrawLegend(CDC *pDC, const CRect &rect, const int *pValues, DWORD nFlags);
  int DrawFrame(CDC *pDC, CRect rect) override;
  void GetDrawRect(CDC *pDC, CRect *pOut) override;
  void WriteXml(CXMLElement *pElement) override;
  int ReadXml(CXMLElement *pElement, int nType) override;
  void ReleaseResources() override {}
  void SetColorsAsPatterns(BOOL b) override { m_bColorsAsPatterns = b ? 1 : 0; }
  int GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts, CArray<int, int> &columnStarts,
                    int nStart, DWORD nFlags) override;
  int ReservedQuery1() const override;
  int ReservedQuery3() const override { return 1; }

  // ---- fields, in order ----
  CTypedPtrList<CPtrList, CGraphFrame *> m_graphs;
  CPoint m_position{kDefaultX, kDefaultY};
  CSize m_size{kDefaultCx, kDefaultCy};
  CPoint m_defaultPosition{kDefaultX, kDefaultY};
  CSize m_defaultSize{kDefaultCx, kDefaultCy};
  CFontAtom m_entryFont;
  CFontAtom m_titleFont;
  int32_t m_bRowLegend = 0;
  int32_t m_bMultiLine = 0;
  int32_t m_nRowCount = 0, m_nColumnCount = 0;
  CRect m_titleRect{0, 0, 0, 0};
  CRect m_secondRect{0, 0, 0, 0};
  int32_t m_nEntryHeight = 0;
  int32_t m_nVisibleEntries = 0;
  int32_t m_nEntryCount = 0;
  int32_t m_nListedCount = 0;
  int32_t m_nColumns = 1;
  int32_t m_nWidestEntry = 0, m_nWidestListed = 0;
  int32_t m_nEntryWidth = 0;
  int32_t m_nPerColumn = 0;
  int32_t m_nOverflow = 0, m_nSecondOverflow = 0;
  int32_t m_nHiddenEntries = 0;
  int32_t m_nFirstEntry = 0;
  CRect m_drawnRect{0, 0, 0, 0};
  int32_t m_bMode1Remembered = 0;
  int32_t m_bShowTitle = 1;
  int32_t m_bColorsAsPatterns = 0;
  int32_t m_nValueWidth = 0;
  int32_t m_nLabelWidth = 0;

private:
  void ResetLayout();
  // The chart at the position, moving it on.
  CGraphFrame *NextGraph(POSITION &pos) const {
    return const_cast<CTypedPtrList<CPtrList, CGraphFrame *> &>(m_graphs).GetNext(pos);
  }
  CMainDoc *GetDoc() const;
  int LegendAxis() const { return m_bRowLegend ? 0 : 1; }
  CAxisMap *LegendMap() const { return GetMap(LegendAxis()); }
};
