// The cross-tab model of one report document. It owns a private heap on
// which nearly the whole model lives, the report's data-server session, the
// entity model of the cube, the dimension line, the data manager and the
// name pool; it binds them to the cube once the cube is open and reads the
// report settings.
//
#pragma once

#include <vector>

#include "Collections.h"
#include "EntityCollection.h"
#include "ObjectRoot.h"
#include "MemberValueMap.h"
#include "PrivateHeap.h"
#include "XMLDocument.h"
#include "wintypes.h"

class CMainDoc;
class CZRServerAPI;
class CZRDimensionList;
class CZRDataManager;
class CDGNamePool;
class CEntityLoader;
class CEntityStore;
class CEntityCollectionFactory;
class CDimensionList;
class CCurrencyCollection;
class CDisplayCurrencyList;
class CZRRawBuffer;
class CExpressionProxyPool;
class CZRCategoryPool;
class CXMLElement;
class CTreeMember;
class CAxisMember;
class CFilterFactory;
class CAtomFactory;
class CAtomCollectionFactory;
class CContextList;
class CMainView;
class CReportAxes;
class CRankInfo;
class CZRSuppression;
struct CZRValue;

class CZRDatagrid : public CCmdTarget {
public:
  // Refresh flags.
  enum : DWORD {
    REFRESH_ROWS = 0x01,
    REFRESH_COLUMNS = 0x02,
    REFRESH_LAYERS = 0x04,
    REFRESH_CLEAR_ROW_SUPPRESSION = 0x08,
    REFRESH_CLEAR_COLUMN_SUPPRESSION = 0x10,
    REFRESH_CLEAR_ALL_SUPPRESSION = 0x20,
  };
  // The mask zrdsSetCategoryClass gets with and without calculated categories.
  static constexpr DWORD kClassesWithCalculated = 0xF3FF;
  static constexpr DWORD kClassesWithoutCalculated = 7;
  // Kind (grow quantum) of the raw buffers made for the model.
  static constexpr int kRawBufferKind = 11;

  // The pair the category pool is given: the heap and its datagrid.
  struct CHeapHolder {
    CPrivateHeap *pHeap = nullptr;
    CZRDatagrid *pDatagrid = nullptr;
  };
  // What the entities reach the model through.
  struct CEntityContext {
    CZRDatagrid *pDatagrid = nullptr;
    CZRServerAPI *pSession = nullptr;
    CEntityCollectionFactory *pFactory = nullptr;
  };
  // What the view reaches the model through: the datagrid, its axes and
  // the document's main view (null while the document has none).
  struct CViewContext {
    CZRDatagrid *pDatagrid = nullptr;
    CReportAxes *pAxes = nullptr;
    CMainView *pView = nullptr;
  };
  // A place of the axes that standard reporting and the custom sets fill:
  // query key + 1 (0 unused), two words, the member, a fifth word.
  struct SubsetLocation {
    LONG nQueryKey;
    LONG nWord1;
    LONG nWord2;
    CTreeMember *pMember;
    LONG nWord4;
  };

  // Creates the private heap and every member on it; leaves the heap
  // current. A step that throws deletes what was made before it and passes
  // the exception on, the previous heap current again.
  explicit CZRDatagrid(CMainDoc *pDocument);
  CZRDatagrid(const CZRDatagrid &) = delete;
  CZRDatagrid &operator=(const CZRDatagrid &) = delete;
  ~CZRDatagrid() override;

  // Binds the entity model to the open cube: 1, or 0 when memory runs out.
  // A cube without dimensions throws CMDCException 10.
  int BindCube();
  // Binds the model, starts the dimension line and the data manager,
  // resolves the saved levels, reads the dimension-line filter saved under
  // ZRDSConnection, then ReportSettings and the ReportAxis elements of the
  // report's layout element: the axes' result, 0 without that element.
  int ReadReportSettings(CXMLElement *pReport);
  // The ReportAxis elements, then ReportSettings, into the report's layout
  // element.
  void WriteReportSettings(CXMLElement *pLayout);

  // ---- refresh ------------------------------------------------------------------
  // Argument bits of Refresh.
  enum : int {
    REFRESH_ARG_NO_RERANK = 0x01,
    REFRESH_ARG_NO_POSITION_CHECK = 0x02,
    REFRESH_ARG_NO_ZERO = 0x04,
    REFRESH_ARG_NO_EXCEPTION_RANGES = 0x08,
    REFRESH_ARG_FILTER_EXTRA = 0x10,
    REFRESH_ARG_NO_SORT = 0x20,
  };
  // Re-lists dirty axes, clears and applies suppression, clamps the current
  // positions; the result of the document's frame update.
  int Refresh(int nArguments);
  int Recalculate(int, int, int, int nArguments) { return Refresh(nArguments); }
  // The cell at (row, column) of the current layer.
  int GetCellValue(int nRow, int nColumn, CZRValue *pValue, int nFlags);

  // ---- automatic exceptions -------------------------------------------------------
  // The highlighter's threshold for a sensitivity (0 counts as 1): 10/s -
  // 0.1*s, and 1e20 (nothing stands out) for 1.
  static double AutoExceptionThreshold(int nSensitivity);
  // The threshold the server-side filter hands over for this refresh's
  // highlighting.
  void SetAutoExceptThreshold(double dThreshold) {
    m_dAutoExceptThreshold = dThreshold;
    m_bAutoExceptThreshold = 1;
  }
  BOOL HasAutoExceptThreshold() const { return m_bAutoExceptThreshold; }
  // The handed threshold, forgotten as it is taken so that none outlives its
  // refresh; without one, the document's sensitivity gives it.
  double TakeAutoExceptThreshold();
  // In explorer mode with automatic exceptions on: ApplyAutoExceptions.
  void RunAutoExceptions(double dThreshold);
  // Highlights the grid of the actual lists and stores every shown cell back
  // with its ordinary or a temporary exception format.
  void ApplyAutoExceptions(double dThreshold);
  // Per grid cell (the last row and column excluded): 0, 1 high, 2 low.
  using ExceptionFlags = std::vector<std::vector<int32_t>>;
  // The lines under summary members, block by block between closing groups.
  void ApplySummaryExceptions(double dThreshold, BOOL bSummaryOnly, ExceptionFlags &flags);

  // ---- rank state ---------------------------------------------------------------
  int SetRankIndex(int nAxis, int nIndex, int nList, BOOL bFirst);
  void SelectRankMember(int nAxis, int nIndex, int nList, BOOL bPassive);
  void RestoreRankIndexes();
  CRankInfo *GetGoverningRankInfo(int nAxis);
  // The actual-list index of the member the key copy names; -1 none.
  int FindGoverningIndex(int nAxis);

  CZRSuppression *GetSuppression() const;
  // Enters every dimension of the line into the name pool, and the context
  // of every measure slot and of every dimension whose context is not its
  // root.
  void RegisterDimensionLineNames();
  // A new empty raw buffer on the datagrid's heap.
  CZRRawBuffer *NewRawBuffer();
  // Points the proxy at the cube's measures: 1, or 0 before the cube is bound.
  int GetMeasureCollection(CMeasureCollectionProxy &proxy);
  // Which category classes the data server delivers: 1 on success, 0
  // without a session or when the data server refuses (its error handler
  // has run).
  int SetShowCalcCategories(BOOL bShow);

  // The member count of an axis's display list; -1 without axes or for an
  // axis outside 0..2.
  int GetDisplayMemberCount(int nAxis) const;
  // The mode of suppression by exception ranges (saved as 8020Suppression)
  // in force: 0 in reporter mode.
  int Get8020Mode() const;
  // Both through the first nest of the axis.
  BOOL AxisHasMeasures(int nAxis) const;
  BOOL AxisHasFlaggedDimension(int nAxis) const;

  DWORD GetRefreshFlags() const { return m_dwRefreshFlags; }
  void AddRefreshFlags(DWORD flags) { m_dwRefreshFlags |= flags; }

  CMainDoc *GetDocument() const { return m_pDocument; }
  CZRServerAPI *GetSession() const { return m_pSession; }
  CZRDimensionList *GetDimensionLine() const { return m_pDimensionLine; }
  CZRDataManager *GetDataManager() const { return m_pDataManager; }
  // Puts another data manager in place (made on the datagrid's heap, owned
  // from now on) and answers the one it replaces, which the caller deletes.
  CZRDataManager *ReplaceDataManager(CZRDataManager *pData) {
    CZRDataManager *pOld = m_pDataManager;
    m_pDataManager = pData;
    return pOld;
  }
  CDGNamePool *GetNamePool() const { return m_pNamePool; }
  CExpressionProxyPool *GetExpressionPool() const { return m_pExpressionPool; }
  CZRCategoryPool *GetCategoryPool() const { return m_pCategoryPool; }
  CReportAxes *GetAxes() const { return m_pAxes; }
  // The view as the document has it now.
  const CViewContext &GetViewContext();
  // Rows 0, columns 1, layers 2.
  CMemberValueMap &GetMemberValueMap(int axis) { return m_valueMaps[axis]; }
  CEntityStore *GetEntityStore() const { return m_pStore; }
  CEntityLoader *GetLoader() const { return m_pLoader; }
  CEntityCollectionFactory *GetCollectionFactory() const { return m_pFactory; }
  CDimensionList *GetDimensionList() const { return m_pDimensions; }
  CFilterFactory *GetFilterFactory() const { return m_pFilterFactory; }
  // The cell formats' atoms and formats are made on the entity heap.
  CAtomFactory *GetAtomFactory() const { return m_pAtomFactory; }
  CAtomCollectionFactory *GetAtomCollectionFactory() const { return m_pAtomCollectionFactory; }
  CContextList *GetContextList() const { return m_pContextList; }
  CCurrencyCollection *GetCurrencies() const { return m_pCurrencies; }
  // Made when the cube is bound; null before.
  CDisplayCurrencyList *GetDisplayCurrencies() const { return m_pDisplayCurrencies; }
  CPrivateHeap *GetHeap() const { return m_pHeap; }
  const CHeapHolder &GetHeapHolder() const { return m_heapHolder; }
  const CEntityContext &GetEntityContext() const { return m_entityContext; }
  CArray<SubsetLocation, SubsetLocation> &GetSubsetLocations() { return m_subsetLocations; }

  // Rank state, all -1 at construction.
  int32_t m_nLastRankId = -1;
  int32_t m_nRowRankIndex = -1;
  int32_t m_nColRankIndex = -1;
  int32_t m_nRankWords[3] = {-1, -1, -1};
  CZRRawBuffer *m_pRankKeys[2] = {nullptr, nullptr};
  int32_t m_bPassiveRank[2] = {0, 0};
  int32_t m_bRefreshedOnce = 0;
  double m_dAutoExceptThreshold = 0.0;
  BOOL m_bAutoExceptThreshold = 0;

private:
  // Deletes what exists, in the order the model comes apart, and destroys
  // the heap.
  void Teardown();
  void FreeCurrencyFormatters();
  void PrefetchRootCategories();
  void ReadDimensionLineFilter(CXMLElement *pReport);
  void ReadSettingsElement(CXMLElement *pSettings);
  BOOL IsPassiveRank(int nAxis, int nIndex);
  void ClearRankState(int nAxis);
  void KeepRankMember(int nAxis, CAxisMember *pMember, int nActual);
  void KeepSavedRankMembers();

  CHeapHolder m_heapHolder;
  DWORD m_dwRefreshFlags = 0;
  CPrivateHeap *m_pEntityHeap = nullptr;
  CEntityLoader *m_pLoader = nullptr;
  CEntityContext m_entityContext;
  CEntityStore *m_pStore = nullptr;
  CEntityCollectionFactory *m_pFactory = nullptr;
  CDimensionList *m_pDimensions = nullptr;
  CContextList *m_pContextList = nullptr;
  CFilterFactory *m_pFilterFactory = nullptr;
  CAtomFactory *m_pAtomFactory = nullptr;
  CAtomCollectionFactory *m_pAtomCollectionFactory = nullptr;
  CCurrencyCollection *m_pCurrencies = nullptr;  // the loader's, not owned
  CDisplayCurrencyList *m_pDisplayCurrencies = nullptr;
  CDGNamePool *m_pNamePool = nullptr;
  CExpressionProxyPool *m_pExpressionPool = nullptr;
  CMemberValueMap m_valueMaps[3];
  CMainDoc *m_pDocument;
  CZRServerAPI *m_pSession = nullptr;
  CZRDataManager *m_pDataManager = nullptr;
  CZRCategoryPool *m_pCategoryPool = nullptr;
  CZRDimensionList *m_pDimensionLine = nullptr;
  CReportAxes *m_pAxes = nullptr;
  CViewContext *m_pViewContext = nullptr;
  // What other owners keep inside ReportSettings, carried as read.
  CXMLDocument m_carriedSettings;
  CPrivateHeap *m_pHeap = nullptr;
  CPoolAllocator *m_pTreeMemberPool = nullptr;
  CArray<SubsetLocation, SubsetLocation> m_subsetLocations;
  CMeasureCollectionProxy m_measures;
};
