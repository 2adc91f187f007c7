// The data manager's line test for the suppression object: whether a row
// or column may be hidden because every cell of it is zero (or a status the
// application suppresses) or lies in the hidden ranges of the exception
// definition its member's format uses.
#include "DataManager.h"
#include "Exceptions.h"
#include "FormatRef.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Suppression.h"
#include "ZRDatagrid.h"

namespace {

constexpr int kLineFlags = CZRDataManager::LINE_ZEROS | CZRDataManager::LINE_HIDDEN_RANGES;

// Hide codes a line may already carry that answer the test by themselves.
constexpr int32_t kFirstHideCode = 1, kLastHideCode = 4;

// A cell whose value is not known: not yet fetched, or a status the test
// cannot weigh (not authorized, wrong domain, missing, error and above).
bool IsUnknown(int nLookup, const CZRValue &value) {
  return nLookup != DM_VALUE && value.GetStatus() >= ZRV_NOT_AUTHORIZED;
}

// Makes the test's layer current for its fetches and puts the previous one
// back on every way out.
class CLayerScope {
public:
  CLayerScope(int32_t &nLayer, int nTestLayer) : m_nLayer(nLayer), m_nSaved(nLayer) { nLayer = nTestLayer; }
  ~CLayerScope() { m_nLayer = m_nSaved; }
  CLayerScope(const CLayerScope &) = delete;
  CLayerScope &operator=(const CLayerScope &) = delete;

private:
  int32_t &m_nLayer;
  int32_t m_nSaved;
};

}  // namespace

bool CZRDataManager::IsSuppressibleValue(const CZRValue &value) {
  const CMainApp &app = GetMainApp();
  switch (value.GetStatus()) {
    case 0:
    case ZRV_VALUE:
      return app.m_bSuppressZeros && value.GetDouble() == 0.0;
    case ZRV_NOT_AVAILABLE:
      return app.m_bSuppressNotApplicable;
    case ZRV_DIVIDE_BY_ZERO:
      return app.m_bSuppressDivideByZero;
    case ZRV_OVERFLOW:
      return app.m_bSuppressOverflow;
    default:
      // Not authorized, wrong domain, missing, error and the rank statuses
      // say nothing about the value being zero.
      return false;
  }
}

bool CZRDataManager::IsInExceptionRange(const CZRValue &value, CZRException *pDefinition) {
  if (!pDefinition || pDefinition->GetHideMode() == 0) return false;
  if (pDefinition->IsDriven() && !pDefinition->RefreshDrivingLine()) return false;
  CArray<double> ranges;
  if (!pDefinition->GetHiddenRanges(ranges)) return false;
  double x = value.GetDouble();
  for (int i = 0; i + 1 < ranges.GetSize(); i += 2)
    if (ranges[i] <= x && x <= ranges[i + 1]) return true;
  return false;
}

void CZRDataManager::MarkLineNotZero(int nRow, int nColumn, int nFlags) {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !(nFlags & LINE_ZEROS)) return;
  pAxes->SetMemberSuppressionState(0, nRow, 1);
  pAxes->SetMemberSuppressionState(1, nColumn, 1);
}

int CZRDataManager::TestExceptionDriver(CZRException *pDefinition, int nLine) {
  CReportAxes *pAxes = GetAxes();
  const CZRRawBuffer *pKey = pDefinition ? pDefinition->GetDrivingKey() : nullptr;
  CValueCache *pCache = GetCache(0);
  if (!pKey || !pAxes || !pCache) return 0;
  int nAxis = pDefinition->GetDrivingAxis();
  // Found in the actual list, the list the crossing cell is read in.
  int nDriving = pAxes->FindMemberByKey(nAxis, pDefinition->GetDrivingIndex(), pKey, AXIS_LIST_ACTUAL);
  if (nDriving < 0)
    nDriving = pDefinition->GetDrivingIndex();
  else if (nDriving != pDefinition->GetDrivingIndex())
    pDefinition->SetDrivingIndex(nDriving);
  // Never found: there is no cell to read.
  if (nDriving < 0) return 0;
  int nRow = nAxis == 0 ? nDriving : nLine, nColumn = nAxis == 0 ? nLine : nDriving;
  CZRValue value;
  pCache->Lookup(nRow, nColumn, &value, AXIS_LIST_ACTUAL, 1);
  if (value.GetStatus() != ZRV_VALUE) {
    m_regions.Clear();
    if (m_regions.AddRect(CRect(nColumn, nRow, nColumn + 1, nRow + 1))) return 0;
    int r = Fetch(pCache, AXIS_LIST_ACTUAL, nullptr, nullptr, nullptr);
    pCache->Lookup(nRow, nColumn, &value, AXIS_LIST_ACTUAL, 1);
    if (r == DM_STOP || value.GetStatus() != ZRV_VALUE) return 0;
  }
  return IsInExceptionRange(value, pDefinition) ? 1 : 0;
}

int CZRDataManager::ExamineLineCell(int nRow, int nColumn, int *pFlags, CZRException *pDefinition,
                                    CValueCache *pCache) {
  CZRValue value;
  if (IsUnknown(pCache->Lookup(nRow, nColumn, &value, AXIS_LIST_ACTUAL, 1), value)) return 1;
  m_bLineExamined = 1;
  if ((*pFlags & LINE_ZEROS) && !IsSuppressibleValue(value)) {
    *pFlags &= ~LINE_ZEROS;
    MarkLineNotZero(nRow, nColumn, LINE_ZEROS);
  }
  if ((*pFlags & LINE_HIDDEN_RANGES) && !IsInExceptionRange(value, pDefinition)) *pFlags &= ~LINE_HIDDEN_RANGES;
  return 0;
}

int CZRDataManager::TestFetchedLine(CValueCache *pCache, int *pFlags, CZRException *pDefinition) {
  if (!pCache || !pFlags) return 0;
  for (int i = 0; i < m_nRequestCount; ++i) {
    // A fetched cell that still has no value keeps the line, as does one
    // that leaves no reason to hide it.
    if (ExamineLineCell(m_positions[i].y, m_positions[i].x, pFlags, pDefinition, pCache)) return 0;
    if (!(*pFlags & kLineFlags)) return 0;
  }
  return 1;
}

int CZRDataManager::TestLineSuppression(int nAxis, int nLine, int nLayer, int *pFlags) {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !pFlags || (nAxis != 0 && nAxis != 1)) return 0;
  // Ranks are never hidden.
  if (pAxes->IsRankMember(nAxis, nLine, AXIS_LIST_ACTUAL, nullptr) ||
      pAxes->GetMemberRankInfo(nAxis, nLine, AXIS_LIST_ACTUAL))
    return 0;
  int flags = *pFlags;
  // Zero suppression of one axis only.
  CMainDoc *pDoc = m_pDatagrid ? m_pDatagrid->GetDocument() : nullptr;
  if (flags & LINE_ZEROS) {
    CZRSuppression *pSuppression = pDoc ? pDoc->GetSuppression() : nullptr;
    int nMode = pSuppression ? pSuppression->m_nZeroMode : 0;
    if ((nMode == 3 && nAxis == 0) || (nMode == 2 && nAxis == 1)) flags &= ~LINE_ZEROS;
  }
  // A line hidden already says why.
  int32_t nHidden = pAxes->GetMemberHidden(nAxis, nLine);
  if (nHidden >= kFirstHideCode && nHidden <= kLastHideCode && !(flags & LINE_IGNORE_HIDDEN)) {
    *pFlags = nHidden;
    return 1;
  }
  // What earlier tests found out about the line.
  if (flags & LINE_ZEROS) {
    int32_t nState = pAxes->GetMemberSuppressionState(nAxis, nLine);
    if (nState == 0) {
      *pFlags = LINE_ZEROS;
      return 1;
    }
    if (nState == 1) {
      if (!(flags & LINE_HIDDEN_RANGES)) return 0;
      flags &= ~LINE_ZEROS;
    }
  }
  CheckValueMode();
  CValueCache *pCache = GetCache(0);
  if (!pCache) return 0;
  // Cells the test fetches, the driving cell's too, are those of its layer.
  CLayerScope layer(m_nLayer, nLayer);
  // The hidden ranges of the member's exception definition.
  CZRException *pDefinition = nullptr;
  if (flags & LINE_HIDDEN_RANGES) {
    LONG nFormat = pAxes->GetMemberFormatId(nAxis, nLine, 0, AXIS_LIST_ACTUAL);
    if (nFormat != -1 && pDoc) {
      CFormatRef format(pDoc, DWORD(nFormat));
      if (format.HasException()) pDefinition = format.GetException();
    }
    int nMode = pDefinition ? pDefinition->GetHideMode() : 0;
    if (nMode == 2) {
      // A driven definition: its driving cell decides the whole line.
      // A line of the driving axis itself crosses no driving cell.
      if (pDefinition->GetDrivingAxis() != nAxis && TestExceptionDriver(pDefinition, nLine)) {
        *pFlags = LINE_HIDDEN_RANGES;
        return 1;
      }
      flags &= ~LINE_HIDDEN_RANGES;
    } else if (nMode != 3) {
      flags &= ~LINE_HIDDEN_RANGES;
    }
  }
  // The cells known; those that are not go to the fetch regions.
  if (!(flags & kLineFlags)) return 0;
  flags &= kLineFlags;
  m_regions.Clear();
  m_bLineExamined = 0;
  int nOther = 1 - nAxis;
  int nCount = pAxes->GetMemberCount(nOther, AXIS_LIST_ACTUAL);
  for (int i = 0; i < nCount; ++i) {
    if (pAxes->GetMemberRankInfo(nOther, i, AXIS_LIST_ACTUAL) || (pAxes->GetMemberHidden(nOther, i) & 1)) continue;
    int nRow = nAxis == 0 ? nLine : i, nColumn = nAxis == 0 ? i : nLine;
    if (ExamineLineCell(nRow, nColumn, &flags, pDefinition, pCache)) {
      if (m_regions.AddRect(CRect(nColumn, nRow, nColumn + 1, nRow + 1))) return 0;
    } else if (!(flags & kLineFlags)) {
      return 0;
    }
  }
  // The unknown cells fetched on the test's layer, a query at a time,
  // until one shows the line must stay.
  int verdict = 1;
  if (m_regions.GetCount() > 0) {
    if (Fetch(pCache, AXIS_LIST_ACTUAL, &flags, &verdict, pDefinition) != 0) return 0;
    // A cell the fetch could not give a value (not translatable, not
    // authorized, an error) is not known to be zero: the line stays.
    CFetchRegions::Iterator it;
    for (m_regions.Begin(it); verdict && !m_regions.IsEnd(it);) {
      int nRow = 0, nColumn = 0;
      m_regions.Next(it, nRow, nColumn);
      CZRValue value;
      if (IsUnknown(pCache->Lookup(nRow, nColumn, &value, AXIS_LIST_ACTUAL, 1), value)) verdict = 0;
    }
  }
  // Only a line with at least one cell examined qualifies.
  if (!verdict || !m_bLineExamined || !(flags & kLineFlags)) return 0;
  *pFlags = flags;
  return 1;
}
