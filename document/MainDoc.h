// The report document: the one object that owns a report's model during a
// conversion. It holds the cross-tab model (CZRDatagrid) and the display
// settings that the model, the frames and the cell formats read.
//
// What stands here is what the cube-access and cross-tab code need of it;
// the format list, the suppression settings, the page layout, the frames,
// the report reader and writer and the mode switch join it later, in place.
#pragma once

#include <memory>
#include <vector>

#include "CString.h"
#include "ConversionDocument.h"
#include "Deployment.h"
#include "LayoutServices.h"
#include "ObjectRoot.h"
#include "PageLayout.h"
#include "wintypes.h"

class CZRDatagrid;
class CZRRawBuffer;
class CZRSuppression;
class CXMLDocument;
class CXMLElement;

// The load and save texts raised by the report reader and writer.
extern const char kZrxOpenError[];
extern const char kZrxInvalidError[];  // %s: the path
extern const char kZrxSectionError[];  // %s: the path, %s: the section
extern const char kZrxSaveError[];

class CZRDoc : public CDocument {};

class CMainDoc : public CZRDoc, public CConversionDocument {
public:
  // Builds the datagrid (its heap, session, dimension line, data manager and
  // name pool) and the main view; leaves the datagrid's heap current.
  CMainDoc();
  CMainDoc(const CMainDoc &) = delete;
  CMainDoc &operator=(const CMainDoc &) = delete;
  ~CMainDoc() override;

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CDeployment *GetDeployment() const { return m_pDeployment; }
  CPageLayout *GetPageLayout() const { return m_pPageLayout; }
  // The printable size in hundredths of an inch; (0, 0) until a load.
  void GetPageExtent(int &width, int &height) const {
    width = m_nPageExtent[0];
    height = m_nPageExtent[1];
  }
  // Takes the page layout's printable size as the page extent.
  void UpdatePageSize();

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

  // Explorer to reporter (value mode 0) or back (the axes rebuilt from the
  // cube first: 0, nothing else changed but the flag, when that fails); the
  // axes take the new mode and the model is refreshed. 1 switched.
  int ToggleReportMode() override;
  // The datagrid's refresh with these argument bits.
  int Refresh(int nFlags) override;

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
  CString m_strNewsItemId;   // Lumaport NewsItemId
  CString m_strPortalServer; // Lumaport LumaportServer

private:
  void ComposeDisplayTitle();

  CString m_strFilePath;
  CPageLayout *m_pPageLayout = nullptr;
  int32_t m_nPageExtent[2] = {0, 0};
  CDeployment *m_pDeployment = nullptr;
  CZRDatagrid *m_pDatagrid = nullptr;
  CZRSuppression *m_pSuppression = nullptr;
  int32_t m_nAutoExceptSensitivity = 5;
  int32_t m_bAutoExcept = 0;
  int32_t m_nValueMode = 0;
  int32_t m_nCurrentPositions[3] = {-1, -1, -1};
  int32_t m_nCurrentPositionValues[3] = {0, 0, 0};
  CMainView *m_pView = nullptr;
  // Children of VorquayReport that no owner reads yet (ChartLayout with the
  // page layout, the header and footer TextFrame elements, ...): written
  // back as read, in their order, after the report's layout element.
  std::vector<std::unique_ptr<CXMLElement>> m_carried;
};
