// The drawing road of a report chart: preparation from the document, the
// draw options applied around one draw, the export of the engine's picture
// into the output device context, and the engine's pre-calculated curves.
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AxisMap.h"
#include "ChartDataFeed.h"
#include "ChartFileCheck.h"
#include "MainApp.h"
#include "DeviceContext.h"
#include "MainDoc.h"
#include "StateBuffer.h"
#include "VZBase.h"
#include "core/vz_codes.h"

namespace {

using vzcodes::kAttrSingleSeries;
using vzcodes::kAttr125;
using vzcodes::kAttrShowSubtitle;
using vzcodes::kAttrLineHidden;
constexpr INT16 kObjectAxisLine295 = 295;
constexpr INT16 kObjectAxisLine301 = 301;
using vzcodes::kAny;
constexpr INT32 kTemplateFlags = 223;

// Draw option bits.
constexpr unsigned kOptSummaryRow = 0x1;
constexpr unsigned kOptSummaryCol = 0x2;
constexpr unsigned kOptFormatY1 = 0x4;
constexpr unsigned kOptOption125 = 0x10;
constexpr unsigned kOptSingleSeries = 0x80;
constexpr unsigned kOptOption496 = 0x100;
constexpr unsigned kOptShowLine301 = 0x200;
constexpr unsigned kOptShowLine295 = 0x400;
constexpr unsigned kOptMonochrome = 0x2000;
constexpr unsigned kOptFollowDocRow = 0x4000;
constexpr unsigned kOptKeepLooks = 0x8000;

// The face and folder the engine draws text with unless told otherwise.
constexpr const char *kDefaultFontName = "Arial.ttf";
constexpr const char *kDefaultFontPath = "";

template <class F> class ScopeExit {
public:
  explicit ScopeExit(F f) : m_f(std::move(f)) {}
  ~ScopeExit() { m_f(); }
  ScopeExit(const ScopeExit &) = delete;
  ScopeExit &operator=(const ScopeExit &) = delete;

private:
  F m_f;
};

struct RamFileRelease {
  void operator()(RamFile *pFile) const { ChartEngine::FreeRam(pFile); }
};

}  // namespace

// One pointer serves the drawing road and the engine's text hook.
CDC *CVZBase::GetCurrentOutputDC() { return CChartDataFeed::GetOutputDC(); }

void CVZBase::SetCurrentOutputDC(CDC *pDC) { CChartDataFeed::SetOutputDC(pDC); }

int CVZBase::Render(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nFlags) {
  SetCurrentOutputDC(pDC);
  // The text hook must never reach a device context its caller has let go.
  ScopeExit clear([] { SetCurrentOutputDC(nullptr); });
  PrepareDraw(pDC);
  DrawInRect(pDC, nLeft, nTop, nRight, nBottom, pPos, nFlags);
  return FinishDraw(pDC);
}

int CVZBase::FinishDraw(CDC *) { return 1; }

int CVZBase::PrepareDraw(CDC *pDC) {
  SetPortFromDC(pDC);
  // A chart without document has no maps to count and no shared scroll
  // sizes: it draws its own counts.
  int nRows = m_nRows, nCols = m_nCols;
  if (m_pDoc) {
    EnsureAxisMaps();
    nRows = m_pAxisMap[0] ? m_pAxisMap[0]->GetVisibleCount() : 0;
    nCols = m_pAxisMap[1] ? m_pAxisMap[1]->GetVisibleCount() : 0;
    const int nSharing = m_pDoc->GetScrollSharing();
    for (ScrollInfo &scroll : m_Scroll) {
      if (nSharing == 0)
        scroll.nMaxPrinted = scroll.nMaxVisible;
      else if (nSharing == 1)
        scroll.nMaxVisible = scroll.nMaxPrinted;
    }
  }
  for (int nAxis = 0; nAxis < kScrollAxes; ++nAxis)
    UpdateScrollState(pDC, nAxis, 1);
  return LoadData(m_pDoc, nRows, nCols);
}

int CVZBase::DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nOptions) {
  SetPortFromDC(pDC);
  CStateBuffer states;
  states.Push(this);
  ScopeExit restore([&] { states.Pop(this); });

  if (!(nOptions & kOptKeepLooks)) {
    m_bFormatY1Labels = (nOptions & kOptFormatY1) != 0;
    if (IsSingleRow())
      ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, (nOptions & kOptSingleSeries) && !m_bTileMode);
    ChartEngine::SetNumberSL(m_pGraph, kAttr125, (nOptions & kOptOption125) != 0);
    m_bOption496 = (nOptions & kOptOption496) != 0;
    ChartEngine::SetNumberSL(m_pGraph, kAttrShowSubtitle, m_bOption496);
    const INT16 nHide295 = (nOptions & kOptShowLine295) ? 0 : 1;
    const INT16 nHide301 = (nOptions & kOptShowLine301) ? 0 : 1;
    ChartEngine::SetObjAttr(m_pGraph, kObjectAxisLine295, kAny, kAny, kAttrLineHidden, nHide295);
    ChartEngine::SetObjAttr(m_pGraph, kObjectAxisLine301, kAny, kAny, kAttrLineHidden, nHide301);
    m_bShowSummaryRow = SHORT(m_bShowSummaryRow && (nOptions & kOptSummaryRow));
    m_bShowSummaryCol = SHORT(m_bShowSummaryCol && (nOptions & kOptSummaryCol));
  }
  m_bFollowDocRow = (nOptions & kOptFollowDocRow) != 0;
  // Without a cell there is no row to hold nor column to scroll to.
  if (!m_bFollowDocRow && pPos) {
    m_nStoredRow = pPos->row;
    ScrollTo(0, pPos->col);
  }
  m_bMonochrome = SHORT((nOptions & kOptMonochrome) != 0);
  Draw(pDC, nLeft, nTop, nRight, nBottom);
  return 1;
}

void CVZBase::Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) {
  if (!IsDataConsistent() || !m_bVisible)
    return;
  SetPortFromDC(pDC);
  // The device contexts here map logical to device units one to one, so
  // the caller's rectangle is also the device rectangle.
  const CRect rect(nLeft, nTop, nRight, nBottom);
  if (rect.Width() <= 0 || rect.Height() <= 0)
    return;
  SetDestRect(rect);

  LayoutFrame(pDC, rect);
  BeforeExport(pDC);
  ApplySeriesColors();
  ApplySeriesPatterns();
  ApplyDrawFonts();
  ApplyCellLooks();
  LayoutTitles(pDC, rect);
  if (!m_nRows || !m_nCols)
    SetEmptyScale();

  ChartEngine::BeginDraw(m_pDrawEnv);
  {
    // The environment's drawing ends however the hand-over ends.
    ScopeExit end([this] { ChartEngine::EndDraw(m_pDrawEnv); });
    ChartEngine::SetDefaultFontName(kDefaultFontName);
    ChartEngine::SetDefaultFontPath(kDefaultFontPath);
    RamFile *pRaw = nullptr;
    INT32 nSize = 0;
    ChartEngine::ExportToRamFile(m_pGraph, pRaw, nSize, ChartEngine::HoldCount(rect.Width()),
                                 ChartEngine::HoldCount(rect.Height()), 0);
    // Freed however the hand-over ends, and only a real picture is handed.
    std::unique_ptr<RamFile, RamFileRelease> file(pRaw);
    const BYTE *pBytes = file ? ChartEngine::RamFileBytes(file.get()) : nullptr;
    if (pDC && pBytes && nSize > 0)
      pDC->TakeBitmap(pBytes, DWORD(nSize), rect.Width(), rect.Height());
    file.reset();
    if (pDC && GetChartType() == CHART_PIE)
      pDC->AdjustPieLabels(rect);
    if (pDC)
      pDC->EndChartOutput(rect.left, rect.top, rect.right, rect.bottom);
  }
  AfterExport(pDC);
  if (pDC && AnyStatLineShown())
    DrawStatLineCaptions(pDC, rect);

  ChartEngine::RebuildSelection(m_pGraph, m_hSelList);
  ChartEngine::CalcSelectionHandles(m_pDrawEnv, m_hSelList);

  if (pDC && !pDC->IsOutputKind() && !pDC->GetDeviceKind()) {
    SetPortFromDC(pDC);
    if (m_bTileMode)
      TileDrawHook(0);
    AfterDrawHook(pDC);
  }
  if (m_nRows && m_nCols)
    ReadBackScales();
}

void CVZBase::ReadBackScales() {
  const INT16 nCode = GetChartType() == CHART_3DBAR ? ChartEngine::kAttrScale3d : ChartEngine::kAttrScale;
  ReadScaleRecord(nCode, m_bManualScale, m_dScaleMax, m_dScaleMin);
  if (GetChartType() == CHART_CORRELATION)
    ReadScaleRecord(ChartEngine::kAttrScale2, m_bManualScale2, m_dScaleMax2, m_dScaleMin2);
  else if (GetChartType() == CHART_SCATTER)
    ReadScaleRecord(ChartEngine::kAttrScaleX, m_bManualScale2, m_dScaleMax2, m_dScaleMin2);
}

void CVZBase::ReadScaleRecord(int nCode, SHORT &bManual, double &dMax, double &dMin) {
  ChartEngine::ScaleRecord record;
  // The engine's attribute handlers answer 1 for a value they hold.
  if (ChartEngine::GetAttrSL(m_pGraph, INT16(nCode), record) != 1)
    return;
  bManual = record.nManual;
  dMax = record.dMax;
  dMin = record.dMin;
}

namespace {

// The chart template as the charts of one set-up take it: read from disk and
// tried once, then loaded by every chart from a RAM file. A template is
// taken whole or not at all: the engine applies a chart file record by
// record, so one cut short or of another kind is tried on a graph of its own
// first, and the engine's own look stands unless that load succeeds.
class TemplateCopy {
public:
  // Loads the template at pszPath into the graph if it is sound.
  void LoadInto(Graph *pGraph, const char *pszPath, unsigned nSetUp) {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bTried || m_nSetUp != nSetUp || m_strPath != pszPath)
      Try(pszPath, nSetUp);
    if (m_pFile)
      ChartEngine::LoadTemplateFile(pGraph, kTemplateFlags, m_strName.c_str());
  }

private:
  void Try(const char *pszPath, unsigned nSetUp) {
    Drop();
    m_bTried = true;
    m_nSetUp = nSetUp;
    m_strPath = pszPath;
    std::ifstream in(pszPath, std::ios::binary);
    if (!in)
      return;
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The engine reads a file cut short as far as it goes and answers 0, so
    // the trial alone cannot tell it from a whole one.
    if (!IsWholeChartBytes(bytes.data(), bytes.size()) || bytes.size() > size_t(INT32_MAX))
      return;
    m_pFile = AllocRamFile(INT32(bytes.size()));
    if (!m_pFile)
      return;
    if (RFwrite(m_pFile, bytes.data(), INT32(bytes.size())) != 0) {
      Drop();
      return;
    }
    m_strName = GetRamFileName(m_pFile);
    Graph *pTrial = ChartEngine::AllocGraph();
    const bool bSound = pTrial && ChartEngine::LoadTemplateFile(pTrial, kTemplateFlags, m_strName.c_str()) == 0;
    ChartEngine::FreeGraph(pTrial);
    if (!bSound)
      Drop();
  }

  void Drop() {
    if (m_pFile)
      FreeRamFile(m_pFile);
    m_pFile = nullptr;
    m_strName.clear();
  }

  std::mutex m_lock;
  bool m_bTried = false;
  unsigned m_nSetUp = 0;
  std::string m_strPath;
  RamFile *m_pFile = nullptr;  // a sound template, or none
  std::string m_strName;
};

}  // namespace

int CVZBase::LoadTemplate() {
  if (!m_pGraph)
    return 1;
  // Kept to the process's end: the engine's RAM files may be gone before
  // this library's statics are.
  static TemplateCopy &copy = *new TemplateCopy;
  copy.LoadInto(m_pGraph, GetChartTemplatePath(), GetSetUpCount());
  return 1;
}

void CVZBase::StartPreCalc() {
  int nRows = 0, nCols = 0;
  GetLimits(nRows, nCols);
  // The engine walks the full data by its own indexes.
  m_bMapIndexes = 0;
  {
    ScopeExit remap([this] { m_bMapIndexes = 1; });
    ChartEngine::PreCalc(m_pGraph, ChartEngine::HoldCount(nRows), ChartEngine::HoldCount(nCols));
  }
  m_bPreCalc = 1;
}

void CVZBase::EndPreCalc() {
  ChartEngine::StopPreCalc(m_pGraph);
  m_bPreCalc = 0;
}

void CVZBase::RefreshPreCalc() {
  if (HasComputedStatLine()) {
    StartPreCalc();
    // The curves cover the full data: they start where the shown columns do.
    if (GetChartType() == CHART_SCATTER)
      SetScrollPositionOfAxis(0, 0);
    else if (m_Scroll[0].nUseBar && GetHiddenCount(0) > 0)
      SetScrollPositionOfAxis(m_Scroll[0].nPosition, 0);
  } else if (m_bPreCalc) {
    EndPreCalc();
  }
}
