// The report's suppression settings: the zero-suppression mode and, in the
// threshold settings, the mode of suppression by the exception ranges of the
// hiding style (saved as 8020Suppression). Local suppression hides the rows
// and columns the data manager finds qualifying and shows again those that
// no longer do.
#pragma once

#include "ObjectRoot.h"
#include "wintypes.h"

class CMainDoc;
class CZRSuppression;

class CThresholdInfo {
public:
  explicit CThresholdInfo(CZRSuppression *pOwner) : m_pOwner(pOwner) {}
  virtual ~CThresholdInfo() = default;
  // 0 whenever the document is in reporter mode.
  int GetMode() const;

  CZRSuppression *m_pOwner;
  int32_t m_nMode = 0;  // 0 off, 1 rows and columns, 2 rows, 3 columns
  int32_t m_nUnset = 0;
  int32_t m_nPercent = 80;
  double m_dValue = -1.0;
};

class CZRSuppression : public CCmdTarget {
public:
  // Flags of a suppression request.
  enum : int { SUPPRESS_ZERO = 4, SUPPRESS_EXCEPTION_RANGES = 8 };

  explicit CZRSuppression(CMainDoc *pDocument);
  ~CZRSuppression() override;
  CZRSuppression(const CZRSuppression &) = delete;
  CZRSuppression &operator=(const CZRSuppression &) = delete;

  // Whether the line qualifies: the data manager's test with the current
  // layer; *pFlags says why.
  int IsLineSuppressed(int nAxis, int nIndex, int *pFlags);
  // Hides the qualifying rows and columns (code 8 for exception ranges,
  // else 4) and shows again those that no longer qualify, rank members
  // excepted; with bRecalculate the datagrid refreshes, skipping what was
  // just applied.
  void ApplySuppression(int nFlags, BOOL bRecalculate);
  // Zero-suppression codes of the axis go, every member back to "not tested".
  void ClearSuppression(int nAxis);

  CThresholdInfo *GetThresholdInfo() const { return m_pThreshold; }
  CMainDoc *GetDocument() const { return m_pDocument; }

  int32_t m_nZeroMode = 0;  // 0 none, 1 rows and columns, 2 rows, 3 columns

private:
  CThresholdInfo *m_pThreshold;
  CMainDoc *m_pDocument;
};
