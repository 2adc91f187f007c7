// A report's chart: one chart-engine graph with its draw environment and
// selection list, bound to the report document through the data callbacks,
// holding every saved chart setting as a plain member. The frames and the
// compound charts' tiles drive it through the operations below; the chart
// classes override the virtuals in the charts' own order.
#pragma once

#include "CString.h"
#include "MemberValueMap.h"
#include "ObjectRoot.h"
#include "ChartEngine.h"
#include "FormatAtoms.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CDC;
class CMainDoc;
class CNumFormatAtom;
class CXMLElement;
class ZRFont;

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

// A colour with red in the low byte.
constexpr COLORREF ChartRGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

// Most categories a chart hands the engine per axis without a scroll bar.
constexpr int kMaxChartCategories = 500;

class CVZBase : public CObject {
  // The engine's callbacks read the chart's settings and data range.
  friend class CChartDataFeed;

public:
  // Render flag bits: the tile begins (4, 16) or ends (8, 32) on this page.
  static constexpr unsigned kRenderTileBegins = 0x04 | 0x10;
  static constexpr unsigned kRenderTileEnds = 0x08 | 0x20;
  static constexpr int kScrollAxes = 2;
  static constexpr int kTitleRecords = 5;
  static constexpr int kStatLines = 8;
  static constexpr int kGridSlots = 3;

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

  // The document and the chart every data callback receives.
  struct HostRecord {
    CMainDoc *pDoc = nullptr;
    CVZBase *pChart = nullptr;
  };

  struct GridInfo {
    SHORT nShowGrid = 1;
    SHORT nAutoGrid = 1;
    int nStyle = 1;
    SHORT nGridLines = 5;
  };

  struct TitleInfo {
    CFontAtom font;
    SHORT nAutoFont = 1;
    SHORT nUseDefaultFont = 1;
    CString text;
  };

  struct StatLineInfo {
    int nShow = 0;
    CString caption;
    int nStyle = 0;
    int nColor = 0;
    double dValue = 0.0;
  };

  // The custom 3-D view in the layout of the engine's view attribute.
  struct ViewInfo {
    double dMatrix[4][3] = {};
    INT32 nPoint[3][3] = {};
    INT16 nXPan = 0;
    INT16 nYPan = 0;
  };

  CVZBase() : CVZBase(nullptr, 0, 0) {}
  CVZBase(CMainDoc *pDoc, int nRows, int nCols);
  ~CVZBase() override;
  CVZBase(const CVZBase &) = delete;
  CVZBase &operator=(const CVZBase &) = delete;

  // First-time set-up; a no-op answering 1 during a conversion. 1, or 0
  // when already initialised.
  int Initialize();
  // The chart type.
  int SetTileMode(BOOL bOn);
  void SetVertical(int bVertical);
  int GetVertical() const { return m_bVertical; }
  int GetShowDepth() const { return m_bShowDepth; }

  virtual int ApplyChartOptions();
  // Writes the saved settings into the element the frame made; 1.
  virtual int WriteXml(CXMLElement *pElement);
  virtual void ReadXml(CXMLElement *pElement);
  // The shared groups of saved settings, each on the chart element: the
  // writers append (the background group writes the element's own
  // attributes), the readers leave a group's members alone when its
  // element is missing.
  void WriteBackground(CXMLElement *pChart);
  void ReadBackground(CXMLElement *pChart);
  void WritePrimaryAxis(CXMLElement *pChart);
  void ReadPrimaryAxis(CXMLElement *pChart);
  void WriteSecondaryAxis(CXMLElement *pChart);
  void ReadSecondaryAxis(CXMLElement *pChart);
  void WriteScrollInfo(CXMLElement *pChart);
  void ReadScrollInfo(CXMLElement *pChart);
  void WriteStatLines(CXMLElement *pChart);
  void ReadStatLines(CXMLElement *pChart);
  void WriteTitleInfo(CXMLElement *pChart);
  void ReadTitleInfo(CXMLElement *pChart);
  // The settings tests compare members through it; defined in tests only.
  friend struct ChartSettingsAccess;

protected:
  // Each group's rows serve both its writer (bWrite) and its reader.
  void TransferBase(CXMLElement *pChart, bool bWrite);
  void TransferBackground(CXMLElement *pChart, bool bWrite);
  void TransferPrimaryAxis(CXMLElement *pChart, bool bWrite);
  void TransferSecondaryAxis(CXMLElement *pChart, bool bWrite);
  void TransferScrollInfo(CXMLElement *pChart, bool bWrite);
  void TransferStatLines(CXMLElement *pChart, bool bWrite);
  void TransferTitleInfo(CXMLElement *pChart, bool bWrite);

public:
  virtual void Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom);
  // Loads the chart's data for its tile or view; 1.
  virtual int LoadData(CMainDoc *pDoc, int nRows, int nCols);
  virtual int PrepareDraw(CDC *pDC);
  virtual int DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nOptions);
  virtual int FinishDraw(CDC *pDC);
  virtual int FrameHook(int) { return 0; }
  // Tile-local to document indexes and back; 0 outside tile mode.
  virtual int LocalToDocument(int &nRow, int &nCol);
  virtual int DocumentToLocal(int &nRow, int &nCol);
  virtual int GetChartType() const { return CHART_NONE; }
  virtual BOOL IsSingleRow() const { return 0; }
  virtual BOOL IsXYChart() const { return 0; }
  virtual BOOL UsesGroupTitleFont() const { return 1; }
  virtual BOOL UsesSeriesTitleFont() const { return 0; }
  virtual BOOL IsScrollNeeded(CDC *pDC, int nAxis);
  virtual int UpdateScrollState(CDC *pDC, int nAxis, BOOL bAllow);
  virtual int ScrollTo(int nAxis, int nPosition);
  virtual int ScrollIntoView(int nAxis, int nIndex);
  virtual void ResetScroll(int nAxis);
  virtual void SetShowDepth(int bOn);
  virtual void SetDepthAngles(int nAngle, int nSize);
  virtual void GetDepthAngles(int &nAngle, int &nSize) const;
  // 1 without a document, else the document's explorer flag.
  virtual BOOL CheckColumnLimit() const;
  virtual void SetShowDataValues(BOOL bOn);
  virtual BOOL GetShowDataValues() const { return m_bShowDataValues; }
  virtual void SetSliceLabels(BOOL) {}
  virtual BOOL GetSliceLabels() const { return 0; }
  virtual void PutSliceLabels(BOOL) {}
  virtual void SetMarkers(int nShape, int nSize);
  // The risers' member looks (the 3-D bar chart's translucency map).
  virtual void SetRiserMode(int) {}
  virtual int ApplyRiser(int /*nRow*/, int /*nCol*/) { return 0; }
  virtual int RiserHook() { return 0; }
  virtual int ApplyRiserLooks() { return 0; }
  virtual int SaveRiserLooks(const CMemberValueMap &) { return 0; }
  virtual int RestoreRiserLooks() { return 0; }
  virtual int GetRiserLooks() { return 0; }
  virtual double GetMinValue(int nRow);
  virtual double GetMaxValue(int nRow);
  virtual int ApplyAttributes();
  // Pushes the loaded settings into the engine; the frames call it only
  // outside a conversion.
  virtual void AfterLoad();
  virtual void RefreshOverlays();
  virtual int CopySettingsFrom(CVZBase *) { return 1; }
  virtual int LoadTemplate();
  // The counts handed to the engine.
  virtual void GetLimits(int &nRows, int &nCols);
  // The limits, each cut to what its scrolling axis shows.
  virtual void GetVisibleCounts(int &nRows, int &nCols);
  virtual int QueryChartFlag() const { return 2; }
  virtual void RefreshHook() {}
  virtual void ApplySeriesColors();
  virtual COLORREF GetSeriesColor(int nRow);
  virtual void LayoutTitles(CDC *, const CRect &) {}
  virtual void LayoutFrame(CDC *, const CRect &) {}
  virtual void ApplySeriesPatterns();
  virtual void SetEmptyScale();
  // A cell's exception pattern (style 0: none), colours and font (null:
  // none) at engine indexes.
  virtual int ApplyCellLook(int, int, int, COLORREF, COLORREF, CFontAtom *) { return 0; }
  virtual int ApplySeriesTitleFont(CFontAtom *) { return 0; }
  virtual int ApplyGroupTitleFont(CFontAtom *) { return 0; }
  virtual int ApplyLabelFonts(CFontAtom *, CFontAtom *) { return 0; }
  virtual int ApplyAxisTitleFont(int bSecond, CFontAtom *pFont);
  virtual int ApplyDataValueFont(CFontAtom *) { return 0; }
  virtual void ApplyGraphBackground();
  virtual void ApplyFrameBackground();
  virtual void ApplyGrids() {}
  virtual void ApplyAxes() {}
  virtual void ComputeDataRange();
  virtual void ApplyShowDataValues();
  virtual void BeforeExport(CDC *) {}
  virtual void AfterExport(CDC *) {}
  virtual void OnOrientationChanged() {}
  virtual void ApplyHiddenCategories(BOOL bHide);
  // The counts the hidden-category flags run over: the tile's (every rank
  // member then hidden) or the visible ones.
  void GetHiddenCategoryCounts(int &nRows, int &nCols, BOOL &bHide);
  // The member at a visible index of an axis (0 rows, 1 columns) is a rank
  // member; 0 without a document.
  BOOL IsRankCategory(int nAxis, int nVisible);
  // The data feed's answers (titles, values, row tests, labels).
  virtual void GetTitleText(CString &text);
  virtual void GetSubtitleText(CString &text);
  virtual void GetSeriesTitleText(CString &text);
  virtual void GetGroupTitleText(CString &text);
  virtual void GetY1TitleText(CString &text);
  virtual void GetY2TitleText(CString &text);
  virtual void GetXTitleText(CString &text);
  virtual int GetValue(int nRow, int nCol, double *pValue, int nFlag);
  virtual BOOL IsRowShown(int nRow);
  virtual BOOL IsDetailRow(int nRow);
  virtual int GetLabelText(int nRow, int nCol, CString &text);
  virtual int GetValueLabel(int nRow, int nCol, double dValue, CNumFormatAtom *pAtom, CString &text);
  // The message id of the label for a row or column outside the data.
  virtual int GetOutsideLabelId(BOOL bColumn) const { return bColumn ? 8084 : 8083; }
  // The cell's row and column under a horizontal position; 1 when it lies
  // outside the plotted area.
  virtual int GetCellAtPoint(int &nRow, int &nCol, const int *pX);
  virtual void SelectionHook() {}
  virtual void TileDrawHook(int) {}
  virtual void AfterDrawHook(CDC *) {}
  virtual int RefreshDepth(int) { return 1; }

  // ---- Looks: settings pushed into the engine ----
  // Saves and restores the draw-option members around a draw.
  friend class CStateBuffer;
  // An engine colour: each component of a COLORREF times 256.
  struct EngineColor {
    UINT16 red = 0;
    UINT16 green = 0;
    UINT16 blue = 0;
  };
  static EngineColor ToEngineColor(COLORREF color);
  static COLORREF FromEngineColor(const EngineColor &color);
  // The integer mean of each component.
  static COLORREF BlendColors(COLORREF a, COLORREF b);
  // Plain sets only the "no fill" attribute; otherwise both colours.
  void SetAreaObjectColors(int nObject, COLORREF crFirst, COLORREF crSecond, BOOL bPlain);
  // Pattern 0 clears the object's pattern; another one only asks whether a
  // brush exists for it (a colour index is first taken to its pattern).
  int SetObjectPattern(int nObject, int nSeries, int nGroup, int nPattern, BOOL bIsPattern);
  // The font's colour, face, style and height on an object; the colour
  // attribute's result, 1 when switched off.
  int ApplyFontToObject(int nObject, int nSeries, int nGroup, CFontAtom *pFont, int bOn);
  int ApplyAreaLook(int nObject, int nSeries, int nGroup, int nReserved, COLORREF crFirst, COLORREF crSecond,
                    int nMode, int bOn);
  // The title records' fonts on the engine's objects (draw time).
  void ApplyDrawFonts();
  // Each shown cell's exception pattern and font (draw time).
  void ApplyCellLooks();
  void ApplyStatLines(int nReserved);
  // The captions of the shown statistic lines beside the legend area (or
  // the destination rectangle when the engine names no legend).
  void DrawStatLineCaptions(CDC *pDC, const CRect &rcDest);
  BOOL AnyStatLineShown() const;
  // Indexes 0, 1, 5 and 6 give a value; the others leave bHas alone.
  virtual void GetStatLineValue(int nLine, int &bHas, double &dValue);

  void SetDrawFromZeroLine(int bOn);
  int GetDrawFromZeroLine() const { return m_bDrawFromZeroLine; }
  void SetCatLabel(int nMode, int nLength);
  int GetCatLabel() const { return m_nCatLabel; }
  int GetTruncLength() const { return m_nTruncLength; }
  void SetCatLabelMode(int nMode) { m_nCatLabel = nMode; }
  void SetGroupSpacing(int nSpacing);
  int GetGroupSpacing() const { return m_nGroupSpacing; }
  void SetBarSpacing(int nSpacing);
  int GetBarSpacing() const { return m_nBarSpacing; }
  void SetShowFeelers(int bOn);
  int GetShowFeelers() const { return m_bShowFeelers; }
  void SetPieRotation(int bClockwise, int nAngle);
  void GetPieRotation(int &bClockwise, int &nAngle) const {
    bClockwise = m_bClockwise;
    nAngle = m_nRotateAngle;
  }
  void SetSeriesLineStyle(int nObject, int nSeries, int nStyle, int bOn);
  void SetPrimaryScale(int bAutomatic, double dMin, double dMax);
  void GetPrimaryScale(int &bAutomatic, double &dMin, double &dMax);
  void SetSecondaryScale(int bAutomatic, double dMin, double dMax);
  void GetSecondaryScale(int &bAutomatic, double &dMin, double &dMax) const;
  void SetUsePrimeAxisSetting(int bOn);
  int GetUsePrimeAxisSetting() const { return m_bUsePrimeAxisSetting; }

  // Graph background group (each setter re-applies the background).
  int GetGraphBackground() const { return m_nGraphBackground; }
  void SetGraphBackground(int nKind);
  int GetGraphPattern() const { return m_nGraphPattern; }
  void SetGraphPattern(int nPattern);
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetBackgroundColor(COLORREF color);
  COLORREF GetForegroundColor() const { return m_crForeground; }
  void SetForegroundColor(COLORREF color);
  void GetWashColors(COLORREF &crBegin, COLORREF &crEnd) const {
    crBegin = m_crWashBegin;
    crEnd = m_crWashEnd;
  }
  void SetWashColors(COLORREF crBegin, COLORREF crEnd);
  int GetWashDirection() const { return m_nWashDir; }
  void SetWashDirection(int nDirection);
  const CString &GetPictureName() const { return m_strPictName; }
  void SetPictureName(const CString &name);
  int GetPictureScale() const { return m_nPictScale; }
  void SetPictureScale(int nScale);
  // Frame group (each setter re-applies the frame; patterns 1..18 only).
  int GetFrameBackground() const { return m_nFrameBackground; }
  void SetFrameBackground(int nKind);
  int GetFramePattern() const { return m_nFramePattern; }
  void SetFramePattern(int nPattern);
  COLORREF GetFrameBackgroundColor() const { return m_crFrameBackground; }
  void SetFrameBackgroundColor(COLORREF color);
  COLORREF GetFrameForegroundColor() const { return m_crFrameForeground; }
  void SetFrameForegroundColor(COLORREF color);
  // Grid slots 0..2 (re-apply the grids; the Y slot follows X when the
  // secondary axis follows the primary). A slot outside reads 0.
  int GetShowGrid(int nSlot) const;
  void SetShowGrid(int nSlot, int nValue);
  int GetAutoGrid(int nSlot) const;
  void SetAutoGrid(int nSlot, int nValue);
  int GetGridStyle(int nSlot) const;
  void SetGridStyle(int nSlot, int nValue);
  int GetGridLines(int nSlot) const;
  void SetGridLines(int nSlot, int nValue);
  int GetShowPrimeAxis() const { return m_nShowPrimeAxis; }
  void SetShowPrimeAxis(int nValue);
  int GetShowSecondAxis() const { return m_nShowSecondAxis; }
  void SetShowSecondAxis(int nValue);
  int GetShowMarker() const { return m_bShowMarker; }
  void SetShowMarker(int bOn);
  void GetMarkers(int &nShape, int &nSize) const {
    nShape = m_nMarkerShape;
    nSize = m_nMarkerSize;
  }
  void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  int GetMonochrome() const { return m_bMonochrome; }
  void SetMonochrome(int bOn) { m_bMonochrome = SHORT(bOn); }
  BOOL GetHideRankCategories() const { return m_bHideRankCategories; }
  void SetHideRankCategories(BOOL bHide);
  // Statistic line 0..7; an index outside reads empty and ignores writes.
  StatLineInfo GetStatLine(int nLine) const;
  void SetStatLine(int nLine, const StatLineInfo &line);
  int GetDataValuesLocation() const { return m_nDataValuesLocation; }
  void SetDataValuesLocation(int nLocation) { m_nDataValuesLocation = nLocation; }
  // Title record 0..4; null outside.
  TitleInfo *GetTitleRecord(int nRecord);
  // A grid field's store; the Y slot then follows X when it should.
  void StoreGridField(int nSlot, SHORT GridInfo::*pField, int nValue);
  void FollowPrimaryGrid();

  // Layout entries.
  // Never below 0.
  virtual int GetFocusRow() const;
  // 0 for a multi-row chart in tile mode.
  virtual BOOL IsSummaryRowShown() const;
  // 0 in tile mode.
  virtual BOOL IsSummaryColumnShown() const;
  BOOL CheckRowLimit() const;
  // Stores the tile and reloads the chart's data; the reload's answer.
  virtual int SetTile(int nRowOffset, int nColOffset, int nRowCount, int nColCount);
  virtual int BeginTile(CDC *, int, int, int, int) { return 1; }
  // 0 for an axis other than 0 and 1.
  virtual BOOL UsesScrollBar(int nAxis) const;
  virtual int GetMaxPrinted(int nAxis) const;
  virtual int Render(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nFlags);
  // The chart's display axis maps, made from the document on first use;
  // null without a document.
  virtual CAxisMapSet *GetAxisMaps();

  // Scroll accessors: an axis outside 0..1 reads 0 and ignores writes.
  void SetUseScrollBar(int nAxis, int nValue);
  int GetMaxVisible(int nAxis) const;
  void SetMaxVisible(int nAxis, int nValue);
  void SetMaxPrinted(int nAxis, int nValue);
  int GetKeepSummaryVisible(int nAxis) const;
  void SetKeepSummaryVisible(int nAxis, int nValue);
  // The record's last flag; clearing it also resets the position.
  int GetScrollFlag(int nAxis) const;
  void SetScrollFlag(int nAxis, int nValue);
  int IsScrollActive(int nAxis) const;
  int GetScrollPosition(int nAxis) const;
  // Full minus visible count of the axis.
  int GetHiddenCount(int nAxis);
  // Lowers the position to the hidden count.
  void ClampPosition(int nAxis);

  // Engine indexes to document indexes (forward) or back, across scrolling;
  // 0 when the index falls outside.
  int MapIndexes(int &nRow, int &nCol, int bForward);
  int MapToDocument(int &nRow, int &nCol, int bForward);
  BOOL IsDataConsistent();

  // Engine wrappers.
  void SetPortFromDC(CDC *pDC);
  BOOL IsPrintPort();
  void SetDestRect(const CRect &rect);
  void GetDestRect(CRect &rect);
  int GetObjectRect(int nObjectId, int nSeries, int nGroup, CRect &out);
  void GetAxisScale(int nAxis, int &nStep, double &dLow, double &dHigh);
  void SetScrollPositionOfAxis(int nPosition, int nAxis);
  // The engine's pre-calculated curves of the computed statistic lines,
  // over the full counts; the data callbacks see engine indexes meanwhile.
  void StartPreCalc();
  void EndPreCalc();
  // After a data load: the curves follow the shown columns while a computed
  // statistic line is shown, else they stop.
  void RefreshPreCalc();
  // The value-axis scales the engine computed in the last drawing.
  void ReadBackScales();
  // A scale record of the engine (92, 93, 94, 303) into a chart's members;
  // the members stay as they are when the engine gives no record.
  void ReadScaleRecord(int nCode, SHORT &bManual, double &dMax, double &dMin);

  // The data feed's own operations.
  int InstallDataInfo();
  int GetNestedLabel(int nCol, int nLevel, CString &text);
  CString GetTitleRecordText(int nRecord);
  int GetGroupSpan(int nCol, int nLevel, int &nSpan);
  int FormatByCell(int nRow, int nCol, double dValue, CNumFormatAtom *pAtom, CString &text);
  CSize MeasureAxisLabel(CDC *pDC, int nRecord);

  // ---- the frame and title layout every chart class shares ----------------
  // Fits a font's height to a text in a device box: from its point size
  // down one pixel at a time, never below 1 pixel. nHeight (negative
  // pixels) is stored into the font as well. Always 1.
  static int FitFontHeight(CDC *pDC, const CString &text, CFontAtom &font, const CRect &box, int &nHeight);
  // The extent of a text drawn with a font, selected into and out of dc.
  static CSize MeasureText(CDC *pDC, const CString &text, CFontAtom &font);
  // The plot frame (attribute 492) and the chart area, both in device units.
  void GetFrameRects(CRect &frame, CRect &area);
  // A box attribute of the graph (virtual units) in device units.
  CRect GetDeviceBox(int nAttribute);
  // The chart area in virtual units (left, top, right, bottom; top > bottom).
  static CRect GetChartAreaRect();
  // Moves and sizes a device box: horizontal 0 keeps the left edge, 1
  // centres, 2 keeps the right; vertical 0 keeps the bottom, 1 centres, 2
  // keeps the top; any other value leaves that direction alone.
  static void AlignBox(int nHAlign, int nVAlign, int nWidth, int nHeight, CRect &rect);
  // Between the engine's four INT16 (left, top, right, bottom) and a rect.
  static CRect ToRect(const INT16 *pBox);
  static void ToShortRect(const CRect &rect, INT16 *pBox);
  // The font a title record draws with: the document's default when the
  // record says so.
  void GetTitleFont(int nRecord, CFontAtom &font);
  // A title record's font height in virtual units: the device pixels of
  // its point size, then scaled to the engine; 0 for no such record.
  int TitleFontHeight(CDC *pDC, int nRecord);
  // Fits a text with a record's font into a device box and stores the
  // virtual height H on the object as attribute 498 = -H, and 482 = H when
  // asked; H.
  int FitTextToObject(CDC *pDC, const CString &text, int nRecord, const CRect &box, int nObject, BOOL bAlsoSize);
  // Attribute 498 of an object (all series and groups): -height, or 0.
  void SetObjectFontHeight(int nObject, int nHeight);

  CMainDoc *GetDocument() const { return m_pDoc; }
  BOOL IsTileMode() const { return m_bTileMode; }
  int GetTileRows() const { return m_nTileRows; }
  int GetTileCols() const { return m_nTileCols; }
  int GetTileRow() const { return m_nTileRow; }
  int GetTileCol() const { return m_nTileCol; }
  BOOL IsVisible() const { return m_bVisible; }
  BOOL IsInitialized() const { return m_bInitialized; }
  int GetRowCount() const { return m_nRows; }
  int GetColCount() const { return m_nCols; }
  Graph *GetGraph() const { return m_pGraph; }
  DrawEnvironment *GetDrawEnvironment() const { return m_pDrawEnv; }
  SelList *GetSelectionList() const { return m_hSelList; }
  const GraphDataInfo &GetDataInfo() const { return m_DataInfo; }
  double GetDataMin(int nAxis) const { return nAxis == 0 || nAxis == 1 ? m_dDataMin[nAxis] : 0.0; }
  double GetDataMax(int nAxis) const { return nAxis == 0 || nAxis == 1 ? m_dDataMax[nAxis] : 0.0; }
  // The primary (or secondary) value-axis scale as the members hold it,
  // e.g. as the last drawing read it back; the engine is not asked.
  void GetScaleBounds(BOOL bSecondary, double &dMin, double &dMax) const {
    dMin = bSecondary ? m_dScaleMin2 : m_dScaleMin;
    dMax = bSecondary ? m_dScaleMax2 : m_dScaleMax;
  }
  void SetFollowDocRow(BOOL bFollow, int nStoredRow) {
    m_bFollowDocRow = bFollow;
    m_nStoredRow = nStoredRow;
  }

  // The current output device context of the drawing road.
  static CDC *GetCurrentOutputDC();
  static void SetCurrentOutputDC(CDC *pDC);

protected:
  // The document's value of a visible cell from one value cache, read with
  // the chart's value source; 0 without a value.
  int ReadDocumentValue(int nRow, int nCol, int nCache, double *pValue);
  // The display map of the rows; null without a document.
  CAxisMap *GetRowMap() const;
  // Makes the axis-map set when missing and takes its maps.
  void EnsureAxisMaps();
  // Whether the summary of a scrolling axis keeps the last shown place.
  BOOL KeepsSummary(int nAxis, BOOL bLevelTest);
  // A computed statistic line is shown on a chart that draws them.
  BOOL HasComputedStatLine() const;
  // A count of the axis (0 columns, 1 rows) cut to the most categories
  // when the axis does not scroll.
  int HoldToCategories(int nAxis, int nCount) const;
  // The data range, only while the chart's counts still agree with the
  // document's.
  void RefreshDataRange();
  // Counts the engine grows its risers for.
  void InstallCounts(int nRows, int nCols);

  CMainDoc *m_pDoc = nullptr;
  CAxisMapSet *m_pAxisMaps = nullptr;
  CAxisMap *m_pAxisMap[3] = {nullptr, nullptr, nullptr};
  GraphDataInfo m_DataInfo{};
  HostRecord m_HostRecord;
  Graph *m_pGraph = nullptr;
  DrawEnvironment *m_pDrawEnv = nullptr;
  SelList *m_hSelList = nullptr;
  BOOL m_bVisible = 1;
  BOOL m_bNestedLabels = 0;
  BOOL m_bShowTies = 1;
  int m_nCatLabel = 0;
  int m_nTruncLength = 20;
  int m_nGraphBackground = 0;
  int m_nFrameBackground = 0;
  COLORREF m_crWashBegin = ChartRGB(0, 0, 128);
  COLORREF m_crWashEnd = ChartRGB(0, 0, 255);
  COLORREF m_crBackground = ChartRGB(255, 255, 255);
  COLORREF m_crForeground = 0;
  COLORREF m_crFrameBackground = ChartRGB(255, 255, 255);
  COLORREF m_crFrameForeground = 0;
  SHORT m_nGraphPattern = 6;
  SHORT m_nFramePattern = 0;
  int m_nWashDir = 1;
  int m_nPictScale = 1;
  CString m_strPictName;
  SHORT m_bShowDataValues = 0;
  int m_nDataValuesLocation = 0;
  SHORT m_bShowSummaryRow = 1;
  SHORT m_bShowSummaryCol = 1;
  SHORT m_bShowMarker = 1;
  SHORT m_nMarkerSize = 200;
  int m_nMarkerShape = 24;
  SHORT m_bVertical = 1;
  SHORT m_bShowDepth = 1;
  SHORT m_nDepthSize = 40;
  SHORT m_nDepthAngle = 45;
  SHORT m_nPieDepthSize = 40;
  SHORT m_nPieTiltAngle = 30;
  SHORT m_bClockwise = 0;
  SHORT m_nRotateAngle = 0;
  SHORT m_bShowFeelers = 0;
  SHORT m_bShowSliceLabel = 1;
  SHORT m_bDrawFromZeroLine = 1;
  GridInfo m_Grid[kGridSlots];
  SHORT m_bManualScale = 0;
  double m_dScaleMax = 10000000.0;
  double m_dScaleMin = 0.0;
  SHORT m_bManualScale2 = 0;
  double m_dScaleMax2 = 10000000.0;
  double m_dScaleMin2 = 0.0;
  int m_nShowPrimeAxis = 0;
  int m_nShowSecondAxis = 0;
  SHORT m_bUsePrimeAxisSetting = 0;
  SHORT m_nGroupSpacing = 20;
  SHORT m_nBarSpacing = 20;
  ViewInfo m_View;
  INT16 m_nViewAngle = 0;
  int m_nRiserShape = 0;
  INT16 m_nRiserX = 40;
  INT16 m_nRiserY = 40;
  INT16 m_nRiserZ = 40;
  BOOL m_bTransMap = 0;
  CMemberValueMap m_MemberLooks[2];
  SHORT m_bMonochrome = 0;
  TitleInfo m_Titles[kTitleRecords];
  ScrollInfo m_Scroll[kScrollAxes];
  BOOL m_bHideRankCategories = 1;
  int m_nValueSource = 0;
  BOOL m_bInitialized = 0;
  double m_dDataMin[2] = {1.1, 1.1};
  double m_dDataMax[2] = {99.9, 99.9};
  StatLineInfo m_StatLines[kStatLines];
  BOOL m_bPreCalc = 0;
  BOOL m_bMapIndexes = 1;
  BOOL m_bOption496 = 1;
  BOOL m_bFormatY1Labels = 1;
  BOOL m_bFormatY2Labels = 1;
  BOOL m_bFollowDocRow = 1;
  int m_nStoredRow = 0;
  int m_nRows = 0;
  int m_nCols = 0;
  CFont *m_pCaptionFont = nullptr;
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
