// How a report chart feeds the chart engine: the data-info record every
// chart installs in its graph and the callbacks the engine pulls values,
// labels, titles, ranges and formatted scale labels through. Each callback
// gets the chart's host record; without a document it serves the sample
// chart.
#pragma once

#include "CString.h"
#include "core/vz_codes.h"
#include "kx_vzsdk.h"
#include "wintypes.h"

class CAxisMap;
class CDC;
class CVZBase;

// Engine objects whose scale labels the charts format.
constexpr INT16 kChartObjectY1Labels = vzcodes::kObjY1Labels;
constexpr INT16 kChartObjectY2Labels = vzcodes::kObjY2Labels;
constexpr INT16 kChartObjectX2Labels = vzcodes::kObjXLabels;

// The sample chart shown without a document: 10 rows by 10 columns.
constexpr int kSampleRows = 10;
constexpr int kSampleCols = 10;
// Message ids of the sample's titles (0..8), row and column labels (0..9).
constexpr int kSampleTitleId = 8048;
constexpr int kSampleRowLabelId = 8057;
constexpr int kSampleColLabelId = 8067;
// The text of a label the chart could not find.
extern const char kMissingChartLabel[];

class CChartDataFeed {
public:
  // The engine's callbacks; each receives the chart's host record
  // {document, chart} (CVZBase::InstallDataInfo puts them in the record).
  static INT16 ChartValueProc(INT16 row, INT16 col, REAL *value, void *host);
  static INT16 ChartLabelProc(INT16 col, INT16 row, char *buffer, INT16 size, void *host);
  static INT16 ChartTitleProc(INT16 index, char *buffer, INT16 size, void *host);
  static INT16 ChartValueLabelProc(REAL value, char *buffer, INT16 size, INT16 formatCode, INT16 objectId,
                                   INT16 row, INT16 col, void *host);
  static INT16 ChartRangeProc(INT16 axis, REAL *low, REAL *high, void *host);
  static INT16 ChartNestedLabelProc(INT16 col, NestedCategoryInfo *info, void *host);
  static INT16 ChartTextHook(const Rect32 *rect, INT16 justification, const char *text, const char *face,
                             INT32 size, INT32 colour);

  // The sample chart: its value, and the texts of its titles and labels
  // (the tenth row and column, which the message table lacks, are "Row 10"
  // and "Col 10"); false outside the sample.
  static double SampleValue(int row, int col);
  static BOOL SampleTitle(int index, CString &text);
  static BOOL SampleLabel(int row, int col, CString &text);

  // The device context the drawing road draws into, read by the text hook;
  // null outside a drawing.
  static CDC *GetOutputDC();
  static void SetOutputDC(CDC *pDC);

  // Copies text into an engine buffer of size bytes, cut to size - 1; a
  // size of 0 or less writes nothing.
  static void CopyToBuffer(const char *text, char *buffer, int size);
  // The first n characters of text; n outside 0..length keeps the text.
  static CString CutText(const CString &text, int n);

  // The chart's display map of an axis; null without a document.
  static CAxisMap *MapOf(CVZBase &chart, int nAxis);

private:
  // The engine's indexes as the document's visible ones: through the tile
  // in tile mode, else through the scroll positions while mapping is on.
  static BOOL MapCell(CVZBase &chart, int &row, int &col);
};
