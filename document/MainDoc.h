// The report document: the one object that owns a report's model during a
// conversion. It holds the cross-tab model (CZRDatagrid) and the display
// settings that the model, the frames and the cell formats read.
//
// The format list, standard reporting and the query map join it later, in
// place; the header and footer frames read and write their TextFrame
// elements.
#pragma once

#include <memory>
#include <vector>

#include "CString.h"
#include "ConversionDocument.h"
#include "Collections.h"
#include "Deployment.h"
#include "DrawObjects.h"
#include "LayoutServices.h"
#include "ObjectRoot.h"
#include "PageLayout.h"
#include "PrintSettings.h"
#include "TextFrame.h"
#include "wintypes.h"

class CDocFormatContext;
class CFontAtom;
class CFormat;
class CFormatList;
class CNumFormatAtom;
struct CZRValue;
class CZRDatagrid;
class CZRRawBuffer;
class CZRSuppression;
class CQueryMap;
class CStandardReporting;
class CXMLDocument;
class CXMLElement;

// The load and save texts raised by the report reader and writer.
extern const char kZrxOpenError[];
extern const char kZrxInvalidError[];  // %s: the path, %s: where and why
extern const char kZrxSectionError[];  // %s: the path, %s: the section
extern const char kZrxSaveError[];   // %s: the destination, %s: why
extern const char kZrxWriteError[];  // %s: the destination, %s: the system's reason
extern const char kZrxUnwritableError[];  // %s: the destination, %s: the text no report holds
// The warning of a calculated member, custom set or category a switch of
// mode does not keep: what drops it, then why.
extern const char kDropsInExplorerMode[];
extern const char kDropsInExplorerModeReason[];
extern const char kDropsInReporterMode[];
extern const char kDropsInReporterModeReason[];
extern const char kDropsSetInExplorerModeReason[];
extern const char kDropsCategoryInExplorerModeReason[];

class CZRDoc : public CDocument {};

constexpr int kCustomColorCount = 16;
// The logical palette block: version, entry count, then the entries.
constexpr size_t kLogicalPaletteBytes = 1092;

class CMainDoc : public CZRDoc, public CConversionDocument {
public:
  // Builds the datagrid (its heap, session, dimension line, data manager and
  // name pool) and the main view; leaves the datagrid's heap current.
  CMainDoc();
  CMainDoc(const CMainDoc &) = delete;
  CMainDoc &operator=(const CMainDoc &) = delete;
  ~CMainDoc() override;

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  // The report's cell formats; goes before the datagrid whose heap holds
  // its atoms.
  CFormatList *GetFormatList() const { return m_pFormatList; }
  CDeployment *GetDeployment() const { return m_pDeployment; }
  CPageLayout *GetPageLayout() const { return m_pPageLayout; }
  CPrintSettings *GetPrintSettings() const { return m_pPrintSettings; }
  CReportStyle &GetReportStyle() { return m_reportStyle; }
  CPageListPair &GetPageLists() { return m_pageLists; }
  // The printable size in hundredths of an inch; (0, 0) until a load.
  void GetPageExtent(int &width, int &height) const {
    width = m_nPageExtent[0];
    height = m_nPageExtent[1];
  }
  // Takes the page layout's printable size as the page extent and, when it
  // changed, gives it to the main view.
  void UpdatePageSize();

  // ---- frames, brushes, colours, the legend font ---------------------------------
  CTextFrame *GetHeaderFrame() const { return m_pTextFrames[0]; }
  CTextFrame *GetFooterFrame() const { return m_pTextFrames[1]; }
  // The screen or printing brush of pattern 1..19; null for other indexes
  // or a pattern the application has no bitmap for.
  CBrush *GetPatternBrush(int nPattern) const;
  CBrush *GetPrintPatternBrush(int nPattern) const;
  // The brush of custom colour 0..15's pattern id; null outside.
  CBrush *GetColorBrush(int nColor) const;
  CBrush *GetPrintColorBrush(int nColor) const;
  const COLORREF *GetCustomColors() const { return m_customColors; }
  void SetCustomColors(const COLORREF colors[kCustomColorCount]);
  const int32_t *GetPatternIds() const { return m_nPatternIds; }
  void SetPatternIds(const int32_t ids[kCustomColorCount]);
  int GetColorsAsPatterns() const { return m_bColorsAsPatterns; }
  void SetColorsAsPatterns(int bOn) { m_bColorsAsPatterns = bOn; }
  // (red, green, blue, 0) of each custom colour.
  void GetCustomColorQuads(PALETTEENTRY quads[kCustomColorCount]) const;
  // Rebuilds the logical palette's entries from the custom colours and
  // copies them into the colour palette.
  void UpdatePalette();
  const BYTE *GetLogicalPalette() const { return m_logicalPalette; }
  CPalette *GetColorPalette() const { return m_pColorPalette; }
  // Copy the legend font out or in: 0 when either side is missing.
  int GetLegendFont(CFontAtom *pOut) const;
  int SetLegendFont(const CFontAtom *pFont);

  // ---- cell formats ---------------------------------------------------------------
  // Copies the font of the cell's format: 0 when there is none.
  int GetCellFont(int nRow, int nColumn, CFontAtom *pOut);
  // Copies the default format's font: 0 for a null argument.
  int GetDefaultFont(CFontAtom *pOut);
  // The pattern of the style the cell's exception range gives it: 1 and
  // the style (0 when the style has only a font) and its colours, or 0.
  int GetExceptionPattern(int nRow, int nColumn, COLORREF *pForeground, COLORREF *pBackground, int *pStyle);
  // The text a cross-tab cell shows (display indexes of the list on rows
  // and columns, the current layer). A supplied value is not fetched and
  // blanks nothing; pFormat receives the cell's format. Always 1.
  int GetCellText(CString &text, int nRow, int nColumn, int nCache, int nFetchOption, CZRValue *pValue,
                  CFormat **pFormat, int nList);

  // ---- the ZRX report ----------------------------------------------------------
  // Loads a saved report: raises the load texts above, or whatever an owner
  // raised while reading; the loading flag and the name pool's working
  // tables are reset on every exit.
  void LoadReport(const char *path) override;
  // The report as text: 1.
  int SaveToString(CString &out);
  // Writes the report to path (the file path stays when path is null): 1,
  // or raises the save text; a failed write leaves the destination as it was.
  int SaveReport(const char *path) override;
  // Fills an empty XML document with the report tree: 1.
  int WriteXml(CXMLDocument &xml);
  const CString &GetFilePath() const { return m_strFilePath; }

  CZRServerAPI &GetSession() override;
  BOOL IsExplorerMode() const override { return m_bExplorer ? 1 : 0; }
  CZRSuppression *GetSuppression() const { return m_pSuppression; }
  // The saved queries, made on first use; null when memory runs out.
  CQueryMap *GetQueryMap();
  // Goes before the datagrid, whose cube entities the queries hold.
  void DeleteQueryMap();
  // The custom sets of a reporter-mode document; null in explorer mode.
  CStandardReporting *GetStandardReporting() const { return m_pStandardReporting; }
  // Made for reporter mode (kept when there is one), deleted for explorer
  // mode; goes before the query map whose queries its sets run.
  void UpdateStandardReporting();

  // Explorer to reporter (value mode 0) or back (the sets let go and the
  // axes rebuilt from the cube first: 0, nothing else changed but the flag
  // and the sets, when that fails); the axes take the new mode and the model
  // is refreshed. 1 switched.
  int ToggleReportMode() override;
  // The datagrid's refresh with these argument bits.
  int Refresh(int nFlags) override;

  int GetValueMode() const { return m_nValueMode; }
  void SetValueMode(int nMode) { m_nValueMode = nMode; }
  // How charts share their scroll sizes between screen and print: 0 the
  // shown count serves printing too, 1 the printed count serves the screen.
  int GetScrollSharing() const { return m_nScrollSharing; }
  void SetScrollSharing(int nMode) { m_nScrollSharing = nMode; }
  int IsAutoExcept() const { return m_bAutoExcept ? 1 : 0; }
  void SetAutoExcept(int bOn) { m_bAutoExcept = bOn; }
  int GetAutoExceptSensitivity() const { return m_nAutoExceptSensitivity; }
  void SetAutoExceptSensitivity(int n) { m_nAutoExceptSensitivity = n; }

  // The page counters the text fields show: total pages, current display
  // page, display page count, current layer page, layer page count. Nothing
  // sets them yet; they start at 0.
  enum { kTotalPages, kDisplayPage, kDisplayPages, kLayerPage, kLayerPages, kPageCounters };
  int32_t m_nPageCounters[kPageCounters] = {0, 0, 0, 0, 0};

  // Rows 0, columns 1, layers 2; -1 none.
  int GetCurrentPosition(int nAxis) const;
  int GetCurrentPositionValue(int nAxis) const;
  // Sets the member index of an axis when it lies below the member count of
  // that axis's display list; a changed layer (or a layer of -1) marks the
  // datagrid (flag 0x20) and switches the data manager. Without a datagrid
  // or axes nothing happens.
  void SetCurrentPosition(int nAxis, int nIndex, int nValue, int a, int b);

  // The header's and the footer's TextFrame elements; none for a frame
  // that writes nothing.
  void WriteTextFrames(CXMLElement *pReport);

  // The first view, or null.
  CMainView *GetMainView() const { return m_pView; }
  // Asks the main view to rebuild its section frames' maps: 0 without a
  // view, else 1.
  int UpdateViewFrames();

  // Fields the model reads and writes directly.
  int32_t m_bExplorer = 1;         // 1 explorer, 0 reporter
  BYTE m_bLoadingOrSaving = 0;     // non-zero while a report is loaded or saved
  int32_t m_bShowCalcCategories = 1;
  int32_t m_bMultiCurrency = 0;
  int32_t m_nLastRankId = -1;
  CZRRawBuffer *m_pRankKeys[3] = {nullptr, nullptr, nullptr};  // per axis, owned
  CString m_strNewsItemId;   // Lumaport NewsItemId
  CString m_strPortalServer; // Lumaport LumaportServer

  // ---- the report charts' operations (defined with the chart data feed) ----------
  // The member's label of the kind, or with its ancestors' labels when
  // qualified; 1.
  int GetMemberLabel(int nAxis, int nMember, CString &out, int nKind, int bQualified);
  // The cell (display indexes, current layer) from the value cache of that
  // number, read with the value source: 1 when it holds a value.
  int GetChartCellValue(int nRow, int nColumn, int nCache, int nSource, double *pValue);
  // 0: the measure slot's label of the dimension line; 1: the label of the
  // dimension after it, or empty.
  void GetLineLabel(int nWhich, CString &out);
  // The measure cube id under the line entry at measure position + offset;
  // -1 beyond the line, 0 without a line.
  LONG GetLineEntryKey(int nOffset);
  // 0 without an atom.
  int FormatWithAtom(double value, CNumFormatAtom *pAtom, CString &out);
  // The value as its cell (or, for -1, the axis) formats it; 1.
  int FormatCellValue(int nRow, int nColumn, double value, CNumFormatAtom *pAtom, CString &out, int bForRow);
  // The number format of the line entry at measure position + offset; null
  // when there is none.
  CNumFormatAtom *GetAxisNumberFormat(int nOffset, int bForRow);
  // Copies the font of an axis member's format; 1.
  int GetMemberFont(int nAxis, int nMember, CFontAtom &out);

  // ---- the charts' palette --------------------------------------------------------
  // The colour palette the series colours cycle through; null before the
  // palette is built.
  CPalette *GetPalette() const { return m_pColorPalette; }

private:
  void ComposeDisplayTitle();
  // Deletes what the document owns, in the destructor's order; safe on a
  // partly built document.
  void Release();
  void BuildBrushes();

  CString m_strFilePath;
  CDocFormatContext *m_pFormatContext = nullptr;
  CFormatList *m_pFormatList = nullptr;
  CPageLayout *m_pPageLayout = nullptr;
  CPrintSettings *m_pPrintSettings = nullptr;
  // Header, footer and two further frames.
  CTextFrame *m_pTextFrames[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t m_nPageExtent[2] = {0, 0};
  CDeployment *m_pDeployment = nullptr;
  CZRDatagrid *m_pDatagrid = nullptr;
  CZRSuppression *m_pSuppression = nullptr;
  CQueryMap *m_pQueryMap = nullptr;
  CStandardReporting *m_pStandardReporting = nullptr;
  int32_t m_nAutoExceptSensitivity = 5;
  int32_t m_bAutoExcept = 0;
  int32_t m_nValueMode = 0;
  int32_t m_nScrollSharing = 0;
  int32_t m_nCurrentPositions[3] = {-1, -1, -1};
  int32_t m_nCurrentPositionValues[3] = {0, 0, 0};
  CMainView *m_pView = nullptr;
  // Index 0 unused, 1..19 the patterns.
  CTypedPtrArray<CPtrArray, CBrush *> m_screenBrushes;
  CTypedPtrArray<CPtrArray, CBrush *> m_printBrushes;
  CFontAtom *m_pLegendFont = nullptr;
  CPalette *m_pColorPalette = nullptr;
  alignas(4) BYTE m_logicalPalette[kLogicalPaletteBytes] = {};
  int32_t m_nPatternIds[kCustomColorCount] = {};
  int32_t m_bColorsAsPatterns = 0;
  COLORREF m_customColors[kCustomColorCount] = {};
  CReportStyle m_reportStyle;
  CPageListPair m_pageLists;
  // Children of VorquayReport that no owner reads yet (ChartLayout with the
  // page layout, title TextFrames, ...): written
  // back as read, in their order, after the report's layout element.
  std::vector<std::unique_ptr<CXMLElement>> m_carried;
  // The encoding the report's declaration named, empty when none: its bytes
  // are written back as read, so the written report names it again.
  CString m_strEncoding;
};
