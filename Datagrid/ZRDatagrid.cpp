/*
 * Builds, binds and tears down the data model behind a report, most of it allocated on a private
 * heap of its own. The constructor makes the parts in dependency order; BindCube then loads the
 * dimensions, measures and currencies through the session, after which the saved contexts can be
 * read into the dimension line and its names registered. Which heap is current is shared state
 * that these methods switch, so the order of switches matters as much as that of the objects.
 * Teardown serves both the destructor and a failed construction.
 */
#include "ZRDatagrid.h"

#include <cstring>

#include "CategoryFilter.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "DisplayCurrency.h"
#include "EntityStore.h"
#include "FormatAtoms.h"
#include "FormatPalette.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "Selections.h"
#include "Suppression.h"
#include "XMLDocument.h"
#include "CategoryExpression.h"
#include "ZRCategoryPool.h"
#include "ZRByteStream.h"
#include "ZRDimensionList.h"
#include "ServerQuery.h"
#include "ZRServerAPI.h"

CZRDatagrid::CZRDatagrid(CMainDoc *pDocument) : m_pDocument(pDocument) {
  // The document makes its view after its datagrid: the view's selections
  // are of the model's making.
  InstallViewSelections();
  // The heap object itself comes from the heap current before it.
  CPrivateHeap *pPrevious = CPrivateHeap::GetCurrent();
  m_pHeap = new CPrivateHeap;
  // A constructor that throws gets no destructor call, so the handler must release the finished
  // parts itself.
  try {
    CPrivateHeap::SetCurrent(m_pHeap);
    m_pTreeMemberPool = CPoolMember::GetTreeMemberPool();
    m_heapHolder.pHeap = m_pHeap;
    m_heapHolder.pDatagrid = this;

    m_pAxes = new CReportAxes(this);
    m_pSession = new CZRServerAPI;
    m_pDimensionLine = new CZRDimensionList;
    CPrivateHeap *pKept = CPrivateHeap::SetCurrent(m_pHeap);
    m_pDataManager = new CZRDataManager(pKept);
    m_pCategoryPool = new CZRCategoryPool(this, &m_heapHolder);

    // Shares the handle of the model's heap instead of opening another, so it has to be deleted
    // before that heap is destroyed.
    m_pEntityHeap = new CPrivateHeap(m_pHeap->GetHandle());
    m_pLoader = new CEntityLoader;
    // The loader and the factories need each other: the loader is made first, passed to the store
    // and both factories, and told of the filter factory only once that exists.
    m_pLoader->SetDatagrid(this);
    m_entityContext.pDatagrid = this;
    m_pStore = new CEntityStore(m_pEntityHeap, m_pLoader);
    m_pFactory = new CEntityCollectionFactory(m_pStore, m_pLoader);
    m_pFilterFactory = new CFilterFactory(m_pEntityHeap, m_pLoader, m_pFactory, m_pSession);
    m_pLoader->SetFilterFactory(m_pFilterFactory);
    m_pAtomFactory = new CAtomFactory(m_pEntityHeap);
    m_pAtomCollectionFactory = new CAtomCollectionFactory(m_pEntityHeap);
    m_pDimensions = new CDimensionList;
    m_pContextList = new CContextList;

    // The view may still be null here; GetViewContext looks it up again.
    m_pViewContext = new CViewContext{this, m_pAxes, m_pDocument ? m_pDocument->GetMainView() : nullptr};
    for (CMemberValueMap &map : m_valueMaps) {
      map.RemoveAll();
      map.Bind(m_pAxes);
    }

    {
      // The expression pool is allocated from the entity heap; the scope puts the former heap back
      // before the name pool is made.
      CCurrentHeapScope entityScope(m_pEntityHeap);
      m_pExpressionPool = new CExpressionProxyPool;
    }
    m_pNamePool = new CDGNamePool(m_pSession, this);
    // The heap current when pKept was taken is normally the model's own, set at the start of the
    // try block, so it stays current after a successful construction. Only the failure path goes
    // back to pPrevious.
    CPrivateHeap::SetCurrent(pKept);
  } catch (...) {
    Teardown();
    // Teardown leaves no private heap current, so the caller's heap is restored after it.
    CPrivateHeap::SetCurrent(pPrevious);
    throw;
  }
}

CZRDatagrid::~CZRDatagrid() {
  // Kept in a local because Teardown clears m_pHeap, and the comparison at the end still needs the
  // address.
  CPrivateHeap *pOwn = m_pHeap;
  CPrivateHeap *pPrevious = CPrivateHeap::SetCurrent(pOwn);
  Teardown();
  // The heap is gone: when it was the current one, the global allocator
  // becomes current instead of a destroyed heap.
  CPrivateHeap::SetCurrent(pPrevious == pOwn ? nullptr : pPrevious);
}

void CZRDatagrid::Teardown() {
  // Makes a second call harmless. After a partial construction the parts not yet made must be
  // null, so that deleting them does nothing.
  if (!m_pHeap) return;
  CPrivateHeap::SetCurrent(m_pHeap);
  for (CZRRawBuffer *&pKey : m_pRankKeys) {
    delete pKey;
    pKey = nullptr;
  }
  // Key copies live on the model's heap: emptied while it is there.
  for (CMemberValueMap &map : m_valueMaps) map.RemoveAll();
  // From here the model's blocks go with the heap; destructors still run.
  m_pHeap->SetFreeBlocks(FALSE);
  // Must come while the loader is alive, since the currency collection was obtained from it.
  FreeCurrencyFormatters();
  delete m_pAxes;
  m_pAxes = nullptr;
  for (CMemberValueMap &map : m_valueMaps) map.Bind(nullptr);
  delete m_pSession;
  m_pSession = nullptr;
  delete m_pDimensionLine;
  m_pDimensionLine = nullptr;
  delete m_pDataManager;
  m_pDataManager = nullptr;
  delete m_pCategoryPool;
  m_pCategoryPool = nullptr;
  delete m_pViewContext;
  m_pViewContext = nullptr;
  // Lets go of the measures before the loader that supplied them is deleted.
  m_measures.SetCollection(nullptr);
  delete m_pContextList;
  m_pContextList = nullptr;
  delete m_pDimensions;
  m_pDimensions = nullptr;
  delete m_pDisplayCurrencies;
  m_pDisplayCurrencies = nullptr;
  delete m_pLoader;
  m_pLoader = nullptr;
  // Borrowed from the loader, so the pointer is only cleared.
  m_pCurrencies = nullptr;
  delete m_pStore;
  m_pStore = nullptr;
  delete m_pFactory;
  m_pFactory = nullptr;
  m_entityContext = CEntityContext{};
  delete m_pFilterFactory;
  m_pFilterFactory = nullptr;
  delete m_pAtomFactory;
  m_pAtomFactory = nullptr;
  delete m_pAtomCollectionFactory;
  m_pAtomCollectionFactory = nullptr;
  delete m_pEntityHeap;
  m_pEntityHeap = nullptr;
  delete m_pNamePool;
  m_pNamePool = nullptr;
  delete m_pExpressionPool;
  m_pExpressionPool = nullptr;
  m_pHeap->Destroy();
  CPrivateHeap *pHeap = m_pHeap;
  m_pHeap = nullptr;
  m_heapHolder = CHeapHolder{};
  // The destroyed heap must not be current while its own object is deleted.
  CPrivateHeap::SetCurrent(nullptr);
  delete pHeap;
}

void CZRDatagrid::FreeCurrencyFormatters() {
  // Null until BindCube has run, so a model that was never bound has no formatters to free.
  if (!m_pCurrencies) return;
  for (int i = 0; i < m_pCurrencies->GetCount(); ++i)
    if (auto *pCurrency = static_cast<CCurrency *>(m_pCurrencies->GetAt(i, FALSE))) pCurrency->FreeFormatter();
}

// Returns 1 when bound and 0 when memory runs out; other exceptions, including the one for an
// empty cube, pass to the caller. The context list and the prefetch need the dimensions that Init
// loads, so Init comes first.
int CZRDatagrid::BindCube() {
  CCurrentHeapScope scope(m_pHeap);
  try {
    LONG result = m_pLoader->Init(m_pStore, m_pFactory, m_pDimensions, m_pSession);
    if (result == CEntityLoader::kNoDimensions) ThrowMDCException(MDC_EMPTY_CUBE, m_pSession->GetCubePath(), 0);
    m_pContextList->Build(m_pDimensions, m_pLoader);
    PrefetchRootCategories();
    m_entityContext.pSession = m_pSession;
    m_entityContext.pFactory = m_pFactory;
    m_measures.SetCollection(m_pLoader->GetMeasures());
    m_pCurrencies = m_pLoader->GetCurrencies();
    delete m_pDisplayCurrencies;
    // Cleared before the new list is made: if that allocation throws, Teardown would otherwise
    // delete the old list a second time.
    m_pDisplayCurrencies = nullptr;
    m_pDisplayCurrencies = new CDisplayCurrencyList(this);
    if (m_pDocument)
      m_pDocument->m_bMultiCurrency = m_pSession->GetCurrencyCount() > 1 && m_pDisplayCurrencies->IsComplete();
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

// The roots' names and relation flags in one query: the dimension line and
// the name pool ask for them next.
void CZRDatagrid::PrefetchRootCategories() {
  // Dimensions that are null or fail to load are left out of the query and do not stop the others.
  CDWordArray roots;
  for (int i = 0; i < m_pDimensions->GetCount(); ++i)
    if (auto *pDimension = static_cast<CDimension *>(m_pDimensions->GetAt(i)))
      if (pDimension->EnsureLoaded()) roots.Add(pDimension->GetRootCategoryId());
  CCategoryCollectionProxy proxy;
  proxy.SetCollection(m_pFactory->MakeCategoryCollection(roots));
  proxy.PrefetchCategories(QUERY_CODE_PREFETCH);
}

// Each saved context goes to the line entry of its own dimension, so a cube
// rebuilt with its dimensions in another order keeps them. Categories of the
// measures dimension fill the measure slots: the first the first slot,
// every later one the next.
void CZRDatagrid::ReadDimensionLineFilter(CXMLElement *pReport) {
  CXMLElement *pFilter = pReport ? pReport->FindChild("ZRDSConnection.Filter") : nullptr;
  CXMLAttribute *pRefIds = pFilter ? pFilter->FindAttribute("RefIds") : nullptr;
  if (!pRefIds) return;
  const char *pszText = pRefIds->GetValueText();
  int measureSlotsFilled = 0;
  for (const char *p = pszText; *p;) {
    // The last id has no comma and ends at the terminator. "12,,7" gives 12, an empty piece read
    // as 0, and 7; a trailing comma adds no piece.
    const char *pEnd = std::strchr(p, ',');
    if (!pEnd) pEnd = p + std::strlen(p);
    DWORD id = 0;
    if (!ParseDecimalId(p, pEnd, id)) id = 0;
    p = *pEnd ? pEnd + 1 : pEnd;

    // An id that fails any of the lookups is skipped, and the rest of the list is still read.
    if (!m_pNamePool->MapRefId(id)) continue;
    DWORD dimensionId = 0;
    if (m_pSession->GetCategoryDimension(id, dimensionId) != ZRS_OK) continue;
    CDimension *pDimension = m_pStore->GetDimension(dimensionId, TRUE);
    const char *pszName = pDimension ? pDimension->GetText(0) : nullptr;
    if (!pszName || m_pNamePool->FindDimension(pszName) < 0) continue;
    int index = m_pDimensionLine->FindDimension(dimensionId);
    if (index < 0) continue;
    // If the lookup gives position 4 for the measures, the first measure goes to 4 and the second
    // to 5; a third also goes to 5 and replaces the second.
    if (index >= m_pDimensionLine->GetMeasurePosition()) index += measureSlotsFilled++ ? 1 : 0;
    m_pDimensionLine->SetContextCategory(id, index, 1);
  }
}

void CZRDatagrid::RegisterDimensionLineNames() {
  CCurrentHeapScope scope(m_pHeap);
  int count = m_pDimensionLine->GetObjectCount();
  // All dimension names go in before the second loop, which looks each one up to attach its
  // context category.
  for (int i = 0; i < count; ++i) m_pNamePool->AddDimension(m_pDimensionLine->GetObject(i)->GetName());
  for (int i = 0; i < count; ++i) {
    CZRDimensionObject *pObject = m_pDimensionLine->GetObject(i);
    int dimension = m_pNamePool->FindDimension(pObject->GetName());
    if (dimension < 0) continue;
    BOOL bMeasureSlot = i >= m_pDimensionLine->GetMeasurePosition();
    // An ordinary dimension standing at its root adds no category name; the measure slots are
    // registered even then.
    if (!bMeasureSlot && pObject->GetContextId() == pObject->GetRootId()) continue;
    CCategoryProxy context;
    if (!pObject->GetContext(context)) continue;
    const char *pszName = context.GetText(0);
    m_pNamePool->AddCategoryName(dimension, pszName ? pszName : "", context.GetId());
  }
}

CZRRawBuffer *CZRDatagrid::NewRawBuffer() {
  // The buffer comes from the model's heap whatever heap the caller has current, so it must be
  // deleted before the model is torn down, as Teardown does with the rank keys.
  CCurrentHeapScope scope(m_pHeap);
  return new CZRRawBuffer(kRawBufferKind);
}

int CZRDatagrid::GetMeasureCollection(CMeasureCollectionProxy &proxy) {
  // Before BindCube there is no collection: the answer is 0 and the caller's proxy is unchanged.
  if (!m_measures.HasCollection()) return 0;
  proxy.SetCollection(m_measures.GetCollection());
  return 1;
}

int CZRDatagrid::SetShowCalcCategories(BOOL bShow) {
  if (!m_pSession) return 0;
  // A nonzero server result means failure; the session handles the error before 0 is returned.
  if (zrdsSetCategoryClass(m_pSession->GetHandle(), bShow ? kClassesWithCalculated : kClassesWithoutCalculated)) {
    m_pSession->HandleError();
    return 0;
  }
  return 1;
}

int CZRDatagrid::GetDisplayMemberCount(int nAxis) const {
  CReportAxis *pAxis = m_pAxes ? m_pAxes->GetAxis(nAxis) : nullptr;
  // -1 marks a missing axis, which differs from an axis that displays 0 members.
  return pAxis ? pAxis->GetMemberCount(AXIS_LIST_DISPLAYED) : -1;
}

int CZRDatagrid::Get8020Mode() const {
  CZRSuppression *pSuppression = GetSuppression();
  // Goes through GetMode rather than the stored field, so reporter mode gives 0 here as well.
  return pSuppression ? pSuppression->GetThresholdInfo()->GetMode() : 0;
}

BOOL CZRDatagrid::AxisHasMeasures(int nAxis) const { return m_pAxes ? m_pAxes->AxisHasMeasures(nAxis) : 0; }

BOOL CZRDatagrid::AxisHasFlaggedDimension(int nAxis) const {
  return m_pAxes ? m_pAxes->AxisHasFlaggedDimension(nAxis) : 0;
}

// The reference is to one shared object whose view pointer is refreshed on each call, so it is
// valid only as long as the datagrid.
const CZRDatagrid::CViewContext &CZRDatagrid::GetViewContext() {
  // The document makes its view after its datagrid.
  m_pViewContext->pView = m_pDocument ? m_pDocument->GetMainView() : nullptr;
  return *m_pViewContext;
}
