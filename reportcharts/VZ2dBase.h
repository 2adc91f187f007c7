// The two-dimensional charts' common base: bars, lines and the two charts
// that plot value pairs.
#pragma once

#include "ChartSettings.h"
#include "VZBase.h"

class CVZ2dBase : public CVZBase {
public:
  using CVZBase::CVZBase;

  // The base's attributes, then the background group, TitleInfo,
  // PrimaryAxis, ShowTies and ScrollInfo (neither for a scatter chart) and
  // StatLineInfo (not for a stacked bar chart), SecondaryAxis (the charts
  // of value pairs), then the class's own attributes; the reader reads them
  // all.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;

  int FrameHook(int nCode) override;
  void SetMarkers(int nShape, int nSize) override;
  // The attributes every chart with axes starts from; each class sets its
  // graph type first and then calls this one.
  int ApplyAttributes() override;
  void AfterLoad() override;
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  void LayoutFrame(CDC *pDC, const CRect &rect) override;
  int ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) override;
  int ApplyGroupTitleFont(CFontAtom *pFont) override;
  int ApplyLabelFonts(CFontAtom *pRowFont, CFontAtom *pSubtitleFont) override;
  int ApplyDataValueFont(CFontAtom *pFont) override;
  void ApplyGrids() override;
  void ApplyAxes() override;
  void ApplyShowDataValues() override;
  void BeforeExport(CDC *pDC) override;
  void AfterExport(CDC *pDC) override;
  void OnOrientationChanged() override;

  // The data-value labels' font fitted to the chart (attributes 2 and 498
  // of object 260); 0 when the values are not shown.
  virtual int SizeDataValueFont(CDC *pDC);
  // The extent of the value-axis title (2) or the second one (any other
  // value) in virtual units, with the 4-unit margins.
  virtual CSize MeasureAxisTitle(CDC *pDC, int nWhich, const CRect &rect, BOOL bCollapsed);
  // Places an axis title box (left, top, right, bottom) under the top of
  // the virtual space; 1.
  virtual int PlaceAxisTitle(CDC *pDC, int nWhich, const CRect &rect, INT16 *pOut, BOOL bCollapsed);

protected:
  // The class's own attributes on the chart element; none here.
  virtual std::vector<ChartSettings::Row> OwnRows() { return {}; }

  // The object of the category labels: nested or plain.
  int CategoryLabelObject() const;
  // The steps of LayoutTitles, in its order; the line, scatter and
  // correlation layouts are built from them.
  // Category labels from title record 1 (auto-font word 4, tile element 2048).
  void SizeCategoryLabels(CDC *pDC);
  // Attribute 142: staggers the category labels when that fits them better.
  void DecideLabelStagger(CDC *pDC, int nBottom);
  // Value labels from title record 2 (auto-font word 7, tile element 512).
  void SetValueLabelSize(CDC *pDC);
  // The x labels (or the second value axis's) from title record 3 on the
  // object given (tile element 1024).
  void SetXLabelSize(CDC *pDC, int nObject);
  // The value-axis title (object 299) fitted above the frame.
  void FitValueAxisTitle(CDC *pDC);
  // The focus row's name (object 293) of a single-row chart.
  void FitRowTitle(CDC *pDC);
  // The subtitle (object 4) from title record 1.
  void FitSubtitle(CDC *pDC);
  // One label step: auto-font word, attribute 498 of the object from the
  // record, and in tile mode without auto font the engine's placement.
  void SizeLabelFont(CDC *pDC, int nAutoWord, int nRecord, int nObject, int nTileElement);
  // The frame's left and right edges in tile mode, chosen against the
  // value-axis labels' width; the box's too.
  void FitTileFrame(CDC *pDC, const CRect &rect, INT16 *pFrame, INT16 *pTitleBox);
  // The engine's group count, at least 1 (it divides).
  int GroupCount();
};
