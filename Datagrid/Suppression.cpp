/*
 * Hides and shows rows and columns according to the data manager's suppression test for the
 * current layer. ApplySuppression runs over both axes, compares each line's hide code with the
 * test's answer, and rebuilds the displayed list of an axis only when something changed. The hide
 * codes and suppression states live in the report axes, while this class holds just the modes.
 * With the document, grid or data manager missing, requests do nothing.
 */
#include "Suppression.h"

#include "AxisMember.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRDatagrid.h"

int CThresholdInfo::GetMode() const {
  CMainDoc *pDocument = m_pOwner ? m_pOwner->GetDocument() : nullptr;
  // Only a known document outside explorer mode forces 0; without an owner or document the stored
  // mode is returned.
  return pDocument && !pDocument->m_bExplorer ? 0 : m_nMode;
}

// Members are initialised in declaration order, so the threshold object is made before m_pDocument
// is set. Its constructor may store the owner but must not ask it for the document.
CZRSuppression::CZRSuppression(CMainDoc *pDocument)
    : m_pThreshold(new CThresholdInfo(this)), m_pDocument(pDocument) {}

CZRSuppression::~CZRSuppression() { delete m_pThreshold; }

static CReportAxes *AxesOf(CMainDoc *pDocument) {
  CZRDatagrid *pGrid = pDocument ? pDocument->GetDatagrid() : nullptr;
  return pGrid ? pGrid->GetAxes() : nullptr;
}

int CZRSuppression::IsLineSuppressed(int nAxis, int nIndex, int *pFlags) {
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr;
  if (!pData) return 0;
  return pData->TestLineSuppression(nAxis, nIndex, m_pDocument->GetCurrentPosition(2), pFlags);
}

void CZRSuppression::ApplySuppression(int nFlags, BOOL bRecalculate) {
  CReportAxes *pAxes = AxesOf(m_pDocument);
  CZRDatagrid *pGrid = m_pDocument ? m_pDocument->GetDatagrid() : nullptr;
  CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr;
  if (!pAxes || !pData) return;
  for (int nAxis = 0; nAxis < 2; ++nAxis) {
    if (nAxis == 0 && !(nFlags & SUPPRESS_EXCEPTION_RANGES) && m_nZeroMode == 3) continue;
    if (nAxis == 1 && m_nZeroMode == 2) continue;
    int nLayer = pAxes->ToActualIndex(2, m_pDocument->GetCurrentPosition(2));
    BOOL bChanged = 0;
    // Runs over the actual list, hidden lines included, because a hidden line must be tested again
    // before it can be shown.
    int nCount = pAxes->GetMemberCount(nAxis, AXIS_LIST_ACTUAL);
    for (int j = 0; j < nCount; ++j) {
      int32_t h = pAxes->GetMemberHidden(nAxis, j);
      // The test overwrites the flags with its reasons, so each line starts from a fresh copy of
      // the request.
      int answer = nFlags;
      BOOL bQualifies = pData->TestLineSuppression(nAxis, j, nLayer, &answer) != 0;
      if (bQualifies && h == 0) {
        int32_t code = (answer & SUPPRESS_EXCEPTION_RANGES) ? HIDE_EXCEPTION_SUPPRESSED : HIDE_ZERO_SUPPRESSED;
        pAxes->HideMember(nAxis, j, code, AXIS_LIST_ACTUAL);
        if (answer & SUPPRESS_ZERO) pAxes->SetMemberSuppressionState(nAxis, j, 0);
        bChanged = 1;
      } else if (bQualifies) {
        if (answer & SUPPRESS_ZERO) {
          // For a line already hidden the lower code wins: one hidden with 8 that now qualifies
          // for zero suppression is hidden again with 4, while a code below 4 is kept.
          if (h > HIDE_ZERO_SUPPRESSED) {
            pAxes->HideMember(nAxis, j, HIDE_ZERO_SUPPRESSED, AXIS_LIST_ACTUAL);
            bChanged = 1;
          }
          pAxes->SetMemberSuppressionState(nAxis, j, 0);
        } else if ((answer & SUPPRESS_EXCEPTION_RANGES) && h > HIDE_EXCEPTION_SUPPRESSED) {
          pAxes->HideMember(nAxis, j, HIDE_EXCEPTION_SUPPRESSED, AXIS_LIST_ACTUAL);
          bChanged = 1;
        }
      } else if (h != 0 && !pAxes->IsRankMember(nAxis, j, AXIS_LIST_ACTUAL, nullptr)) {
        pAxes->UnhideMember(nAxis, j, AXIS_LIST_ACTUAL);
        bChanged = 1;
      }
    }
    if (bChanged) {
      // The displayed list must be rebuilt before the axis position is reset to -1, since hiding
      // and unhiding worked on the actual list.
      pAxes->ShowVisibleList(nAxis, 1);
      m_pDocument->SetCurrentPosition(nAxis, -1, 0, bRecalculate, 1);
    }
  }
  if (bRecalculate)
    pGrid->Recalculate(0, 0, 0, nFlags | ((nFlags & SUPPRESS_EXCEPTION_RANGES) ? SUPPRESS_EXCEPTION_RANGES : 0));
}

void CZRSuppression::ClearSuppression(int nAxis) {
  CReportAxes *pAxes = AxesOf(m_pDocument);
  if (!pAxes) return;
  pAxes->UnhideAll(nAxis, HIDE_ZERO_SUPPRESSED);
  pAxes->ResetSuppressionState(nAxis);
}
