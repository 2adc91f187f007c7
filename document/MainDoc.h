// The report document: the one object that owns a report's model during a
// conversion. It holds the cross-tab model (CZRDatagrid) and the display
// settings that the model, the frames and the cell formats read.
//
// What stands here is what the cube-access and cross-tab code need of it;
// the format list, the suppression settings, the page layout, the frames,
// the report reader and writer and the mode switch join it later, in place.
#pragma once

#include "CString.h"
#include "LayoutServices.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CZRDatagrid;
class CZRRawBuffer;
class CZRSuppression;

class CZRDoc : public CDocument {};

class CMainDoc : public CZRDoc {
public:
  // Builds the datagrid (its heap, session, dimension line, data manager and
  // name pool) and the main view; leaves the datagrid's heap current.
  CMainDoc();
  CMainDoc(const CMainDoc &) = delete;
  CMainDoc &operator=(const CMainDoc &) = delete;
  ~CMainDoc() override;

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CZRSuppression *GetSuppression() const { return m_pSuppression; }

  // Explorer to reporter (value mode 0) or back (the axes rebuilt from the
  // cube first: 0, nothing else changed but the flag, when that fails); the
  // axes take the new mode and the model is refreshed. 1 switched.
  int ToggleReportMode();
  // The datagrid's refresh with these argument bits.
  int Refresh(int nFlags);

  int GetValueMode() const { return m_nValueMode; }
  void SetValueMode(int nMode) { m_nValueMode = nMode; }
  int IsAutoExcept() const { return m_bAutoExcept ? 1 : 0; }
  void SetAutoExcept(int bOn) { m_bAutoExcept = bOn; }
  int GetAutoExceptSensitivity() const { return m_nAutoExceptSensitivity; }
  void SetAutoExceptSensitivity(int n) { m_nAutoExceptSensitivity = n; }

  // Rows 0, columns 1, layers 2; -1 none.
  int GetCurrentPosition(int nAxis) const;
  int GetCurrentPositionValue(int nAxis) const;
  // Sets the member index of an axis when it lies below the member count of
  // that axis's display list; a changed layer (or a layer of -1) marks the
  // datagrid (flag 0x20) and switches the data manager. Without a datagrid
  // or axes nothing happens.
  void SetCurrentPosition(int nAxis, int nIndex, int nValue, int a, int b);

  // The first view, or null.
  CMainView *GetMainView() const { return m_pView; }
  // Asks the main view to update its frames: 0 without a view. The view
  // holds no frames yet, so there is nothing more to do; 1.
  int UpdateViewFrames();

  // Fields the model reads and writes directly.
  int32_t m_bExplorer = 1;         // 1 explorer, 0 reporter
  BYTE m_bLoadingOrSaving = 0;     // non-zero while a report is loaded or saved
  int32_t m_bShowCalcCategories = 1;
  int32_t m_bMultiCurrency = 0;
  int32_t m_nLastRankId = -1;
  CZRRawBuffer *m_pRankKeys[3] = {nullptr, nullptr, nullptr};  // per axis, owned

private:
  CZRDatagrid *m_pDatagrid = nullptr;
  CZRSuppression *m_pSuppression = nullptr;
  int32_t m_nAutoExceptSensitivity = 5;
  int32_t m_bAutoExcept = 0;
  int32_t m_nValueMode = 0;
  int32_t m_nCurrentPositions[3] = {-1, -1, -1};
  int32_t m_nCurrentPositionValues[3] = {0, 0, 0};
  CMainView *m_pView = nullptr;
};
