// The datagrid's driver of automatic exception highlighting: which cells go
// into which highlighter grid, their values, the computation, and every
// shown cell stored back into the value cache with its ordinary format or a
// temporary one in the high or low exceptions' palette.
#include <memory>
#include <new>
#include <utility>

#include "DataManager.h"
#include "ExceptionHighlighter.h"
#include "FormatList.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "AxisNest.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"

namespace {

// The document's value mode is 0 while the highlighter reads values, and
// back afterwards also when an exception passes.
class CValueModeScope {
public:
  // A saved mode of 0 also means there is nothing to restore: with no document, or one already in
  // mode 0, neither the constructor nor the destructor touches m_pDocument.
  explicit CValueModeScope(CMainDoc *pDocument)
      : m_pDocument(pDocument), m_nSaved(pDocument ? pDocument->GetValueMode() : 0) {
    if (m_nSaved != 0) m_pDocument->SetValueMode(0);
  }
  ~CValueModeScope() {
    if (m_nSaved != 0) m_pDocument->SetValueMode(m_nSaved);
  }
  CValueModeScope(const CValueModeScope &) = delete;
  CValueModeScope &operator=(const CValueModeScope &) = delete;

private:
  CMainDoc *m_pDocument;
  int m_nSaved;
};

// Reads single cells as highlighter input and writes them back styled. It dereferences the axes at
// construction and uses the data manager unchecked, so both callers return early when either is
// missing.
class CExceptionDriver {
public:
  explicit CExceptionDriver(CZRDatagrid &grid)
      : m_grid(grid), m_axes(*grid.GetAxes()), m_pData(grid.GetDataManager()), m_pDocument(grid.GetDocument()) {
    m_nLayer = m_pDocument ? m_pDocument->GetCurrentPosition(2) : -1;
  }

  // A rank member or a calculated one takes part as 0.0; a cell without a
  // number as NaN.
  double Input(int nRow, int nColumn) {
    // One such member on either axis is enough, and the cell itself is then not read at all.
    for (auto [axis, index] : {std::pair{0, nRow}, std::pair{1, nColumn}})
      if (m_axes.IsRankMember(axis, index, AXIS_LIST_ACTUAL, nullptr) ||
          m_axes.IsMemberCalculated(axis, index, 1, AXIS_LIST_ACTUAL) ||
          m_axes.IsMemberCubeCalculated(axis, index, AXIS_LIST_ACTUAL))
        return 0.0;
    CZRValue value;
    m_pData->GetCellValue(nRow, nColumn, m_nLayer, &value, 0, 0, AXIS_LIST_ACTUAL, 0);
    if (!value.IsNumeric()) return GetQuietNaN();
    // Overwritten only after the numeric test, so that test still sees the cell as it was read.
    value.status = ZRV_VALUE;
    return value.GetDouble();
  }

  // Axis 0 wins: flagged dimensions on both axes give 2, on axis 1 alone 1, on neither 0.
  int Type() { return m_grid.AxisHasFlaggedDimension(0) ? 2 : m_grid.AxisHasFlaggedDimension(1) ? 1 : 0; }

  // High is asked first, so it wins if both answer yes. The indexes are the highlighter's own:
  // grid positions in the main pass, positions within a block in the summary pass.
  static int32_t Flag(const DmExceptionHighlighter &h, int nRow, int nColumn) {
    return h.IsHighException(nRow, nColumn)  ? DmExceptionHighlighter::FLAG_HIGH
           : h.IsLowException(nRow, nColumn) ? DmExceptionHighlighter::FLAG_LOW
                                             : DmExceptionHighlighter::FLAG_NONE;
  }

  BOOL UnderSummary(int nAxis, int nIndex) {
    int n = 0;
    return m_axes.CountSummaryRun(nAxis, nIndex, n, AXIS_LIST_ACTUAL, 0) && n > 0;
  }

  BOOL Shown(int nRow, int nColumn) {
    return m_axes.GetMemberSuppressionState(0, nRow) != 0 && m_axes.GetMemberSuppressionState(1, nColumn) != 0;
  }

  // The cell goes back into the value cache with its ordinary format (flag
  // 0) or, when its value has a format, that format in the palette of high
  // (1) or low (2) exceptions.
  void Store(int nRow, int nColumn, int32_t nFlag) {
    CZRValue value;
    // Read afresh, because Input hands on only the number while the store needs the whole value
    // with its format.
    m_pData->GetCellValue(nRow, nColumn, m_nLayer, &value, 0, 0, AXIS_LIST_ACTUAL, 1);
    CFormatList *pFormats = m_pDocument ? m_pDocument->GetFormatList() : nullptr;
    if (nFlag == DmExceptionHighlighter::FLAG_NONE) {
      if (pFormats) value.m_pFormat = pFormats->GetCellFormat(nRow, nColumn, &value, AXIS_LIST_ACTUAL);
    } else {
      // Unlike an unflagged cell, a flagged one without a format is not stored at all.
      if (!value.m_pFormat) return;
      UINT message = nFlag == DmExceptionHighlighter::FLAG_HIGH ? kHighExceptionsMessage : kLowExceptionsMessage;
      // The palette is found by its message text. Without a format list or such a palette, the
      // value is stored with the format it came with.
      CFormatPalette *pPalette = pFormats ? pFormats->FindPalette(ResolveMessage(message)) : nullptr;
      CFormat *pStyled = pPalette ? pFormats->MakeTemporaryFormat(value.m_pFormat->GetAtoms(), nullptr) : nullptr;
      if (pStyled) {
        pFormats->MergeAtoms(pStyled, pPalette, 0);
        value.m_pFormat = pStyled;
      }
    }
    m_pData->StoreCellValue(nRow, nColumn, &value, 0, AXIS_LIST_ACTUAL);
  }

  CZRDatagrid &m_grid;
  CReportAxes &m_axes;
  CZRDataManager *m_pData;
  CMainDoc *m_pDocument;
  int m_nLayer;
};

// Positions 0..count-1 cut at every position where a nesting group closes:
// the runs strictly between the cuts.
std::vector<std::vector<int>> Blocks(CReportAxes &axes, int nAxis, int nCount) {
  // Cuts side by side or at the end leave empty blocks, which the caller must skip: 6 positions
  // with group ends at 2 and 5 give {0,1}, {3,4} and {}.
  std::vector<std::vector<int>> blocks(1);
  for (int i = 0; i < nCount; ++i) {
    if (axes.GetGroupEndCount(nAxis, i, AXIS_LIST_ACTUAL) > 0) {
      blocks.emplace_back();
      continue;
    }
    blocks.back().push_back(i);
  }
  return blocks;
}

}  // namespace

// Sensitivity 0 counts as 1, which gets 1e20 instead of the formula's 9.9. Above that the
// threshold falls: 2 gives 4.8, 5 gives 1.5, 10 gives 0, and higher values go negative.
double CZRDatagrid::AutoExceptionThreshold(int nSensitivity) {
  double s = nSensitivity == 0 ? 1.0 : double(nSensitivity);
  return s == 1.0 ? 1e20 : 10.0 / s - 0.1 * s;
}

// A threshold set beforehand serves one call: the flag is cleared here, so the next call derives
// it from the document's sensitivity again.
double CZRDatagrid::TakeAutoExceptThreshold() {
  if (!m_bAutoExceptThreshold) return AutoExceptionThreshold(m_pDocument ? m_pDocument->GetAutoExceptSensitivity() : 0);
  m_bAutoExceptThreshold = 0;
  return m_dAutoExceptThreshold;
}

void CZRDatagrid::RunAutoExceptions(double dThreshold) {
  if (!m_pDocument || !m_pDocument->IsExplorerMode() || !m_pDocument->IsAutoExcept()) return;
  ApplyAutoExceptions(dThreshold);
}

// Flags are gathered for all cells first and stored last. The last row and column take no part, so
// at least two of each are needed.
void CZRDatagrid::ApplyAutoExceptions(double dThreshold) {
  if (!m_pAxes || !m_pDataManager) return;
  CCurrentHeapScope scope(m_pHeap);
  CReportAxes &axes = *m_pAxes;
  const int nRows = axes.GetMemberCount(0, AXIS_LIST_ACTUAL);
  const int nColumns = axes.GetMemberCount(1, AXIS_LIST_ACTUAL);
  if (nRows < 2 || nColumns < 2) return;
  // The first member's depth bounds the group-end counts tried below: depths 3 and 2 make 6
  // highlighters. A line with a higher count joins no grid and keeps flag 0 in that pass.
  const int nRowGroups = axes.GetMemberDepth(0, 0, AXIS_LIST_ACTUAL);
  const int nColumnGroups = axes.GetMemberDepth(1, 0, AXIS_LIST_ACTUAL);
  CAxisNest *pRowNest = axes.GetAxis(0)->GetFirstNest();
  CAxisNest *pColumnNest = axes.GetAxis(1)->GetFirstNest();
  const int nRowNestSize = pRowNest ? pRowNest->GetGroupCount() : 0;
  const int nColumnNestSize = pColumnNest ? pColumnNest->GetGroupCount() : 0;

  ExceptionFlags flags;
  try {
    flags.assign(size_t(nRows - 1), std::vector<int32_t>(size_t(nColumns - 1), 0));
  } catch (const std::bad_alloc &) {
    DebugTrace("Exception Highlighting::out of memory\n");
    throw;
  }
  CExceptionDriver driver(*this);
  {
    // The enclosing block ends before the final loop, so that loop stores cells with the
    // document's own mode back in force.
    CValueModeScope valueMode(m_pDocument);
    // The lines of the grid whose group-end count is g, runs under a
    // summary skipped; the last line belongs to no grid.
    auto lines = [&](int nAxis, int nCount, int g) {
      std::vector<int> out;
      for (int i = 0; i < nCount - 1;) {
        int n = 0;
        if (axes.CountSummaryRun(nAxis, i, n, AXIS_LIST_ACTUAL, 0) && n > 0) {
          // Jumps past the whole run: 2 lines from position 3 continue at 5. The test for n > 0
          // guarantees that the loop advances.
          i += n;
          continue;
        }
        if (axes.GetGroupEndCount(nAxis, i, AXIS_LIST_ACTUAL) == g) out.push_back(i);
        ++i;
      }
      return out;
    };
    for (int g = 0; g < nRowGroups; ++g) {
      std::vector<int> rows = lines(0, nRows, g);
      for (int h = 0; h < nColumnGroups; ++h) {
        std::vector<int> columns = lines(1, nColumns, h);
        // Sized for the whole grid although only the cells of this g and h are set, so grid
        // positions index it directly.
        std::unique_ptr<DmExceptionHighlighter> pHighlighter(
            NewExceptionHighlighter(nRows - 1, nColumns - 1, dThreshold));
        for (int i : rows)
          for (int j : columns) pHighlighter->SetValue(i, j, driver.Input(i, j));
        // Must come after every SetValue and before the flags are read.
        pHighlighter->ComputeExceptions(driver.Type());
        for (int i : rows)
          for (int j : columns) flags[size_t(i)][size_t(j)] = CExceptionDriver::Flag(*pHighlighter, i, j);
      }
    }
    // Fills in the cells under summaries that the loops above skipped, and needs value mode 0 as
    // they do, hence its place inside the block.
    if (nRowNestSize >= 2 || nColumnNestSize >= 2) ApplySummaryExceptions(dThreshold, 1, flags);
  }
  // Unflagged cells are stored too, which gives a cell that is no longer an exception its ordinary
  // format back.
  for (int i = 0; i < nRows - 1; ++i)
    for (int j = 0; j < nColumns - 1; ++j)
      if (driver.Shown(i, j)) driver.Store(i, j, flags[size_t(i)][size_t(j)]);
}

void CZRDatagrid::ApplySummaryExceptions(double dThreshold, BOOL bSummaryOnly, ExceptionFlags &flags) {
  if (!m_pAxes || !m_pDataManager || flags.empty()) return;
  CReportAxes &axes = *m_pAxes;
  // No line is subtracted here: the flags already leave out the last row and column.
  const int nRows = int(flags.size());
  const int nColumns = int(flags[0].size());
  CExceptionDriver driver(*this);
  for (const std::vector<int> &rows : Blocks(axes, 0, nRows))
    for (const std::vector<int> &columns : Blocks(axes, 1, nColumns)) {
      if (rows.empty() || columns.empty()) continue;
      std::unique_ptr<DmExceptionHighlighter> pHighlighter(
          NewExceptionHighlighter(int(rows.size()), int(columns.size()), dThreshold));
      // Used for both input and results, so a cell that was given no value is never asked for a
      // flag.
      auto taken = [&](int i, int j) { return !bSummaryOnly || driver.UnderSummary(0, i) || driver.UnderSummary(1, j); };
      // r and c count within the block, and rows[r] leads back to the grid: in block {3,4}, r = 1
      // is row 4.
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c)
          if (taken(rows[r], columns[c])) pHighlighter->SetValue(int(r), int(c), driver.Input(rows[r], columns[c]));
      pHighlighter->ComputeExceptions(driver.Type());
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c) {
          int i = rows[r], j = columns[c];
          if (!taken(i, j)) continue;
          int32_t flag = CExceptionDriver::Flag(*pHighlighter, int(r), int(c));
          if (driver.Shown(i, j)) driver.Store(i, j, flag);
          // Flags are only raised here, so one set by an earlier pass stays when this block finds
          // nothing.
          if (flag != DmExceptionHighlighter::FLAG_NONE) flags[size_t(i)][size_t(j)] = flag;
        }
    }
}
