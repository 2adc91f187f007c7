/*
 * Sends a filter element's byte code to the data server and turns the answer into category
 * collections, and keeps the context list with its measure positions. Run, Prefetch and RunInto
 * all go through Execute and differ in what happens to the two result lists. In the context list,
 * additions pass through Insert, which keeps the marked positions in step with the collection.
 */
#include "ServerQuery.h"

#include "CategoryFilter.h"
#include "EntityStore.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

// ---- CServerQuery ----------------------------------------------------------------------------

CServerQuery::CServerQuery(DWORD code, CEntityLoader *pLoader, CFilterElement *pElement)
    : m_pSession(pLoader->GetSession()),
      m_pFactory(pLoader->GetFilterFactory()),
      m_pLoader(pLoader),
      m_dwCode(code),
      m_pElement(pElement) {
  // The loader must not be null, as the initialisers above already use it.
  CZRDatagrid *pDatagrid = pLoader->GetDatagrid();
  CCurrentHeapScope scope(pDatagrid ? pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
  m_pStream = new CZRByteStream(20);
}

CServerQuery::~CServerQuery() { delete m_pStream; }

LONG CServerQuery::Execute(CCategoryCollectionProxy &result, CCategoryCollectionProxy &second, BOOL bAppendNormalise,
                           BOOL bAlwaysFill) {
  // The request is the element's code, then the optional normalise byte, then the end byte. An
  // element that fails stops the request before it is sent.
  BOOL ok = m_pElement && m_pElement->WriteByteCode(*m_pStream);
  if (bAppendNormalise) m_pStream->PutByte(m_pStream->Cursor(), ZRBC_NORMALISE);
  if (!ok || !m_pFactory) return kQueryFailed;
  m_pStream->PutByte(m_pStream->Cursor(), ZRBC_END);
  void *pBlock = nullptr;
  if (m_pFactory->RunQuery(&pBlock, m_dwCode, *m_pStream) != 0) return kQueryFailed;
  auto *pResult = static_cast<ZRDS_QUERY_RESULT *>(pBlock);
  // Either way the loader receives the raw block, and its return value becomes the status of the
  // run.
  if (bAlwaysFill) return m_pLoader->FillFromQueryResult(pResult, result, second, m_dwCode);
  return m_pLoader->TakeQueryResult(pResult, result, second, m_dwCode);
}

LONG CServerQuery::Run(CCategoryCollectionProxy &result, BOOL bAppendNormalise) {
  // The second ids have no taker here and go with this local proxy; RunInto hands them to the
  // caller.
  CCategoryCollectionProxy second;
  return Execute(result, second, bAppendNormalise, FALSE);
}

LONG CServerQuery::Prefetch(BOOL bAppendNormalise) {
  CCategoryCollectionProxy result, second;
  return Execute(result, second, bAppendNormalise, TRUE);
}

LONG CServerQuery::RunInto(CCategoryCollectionProxy &result, CCategoryCollectionProxy &second,
                           BOOL bAppendNormalise) {
  return Execute(result, second, bAppendNormalise, FALSE);
}

// ---- CContextList ------------------------------------------------------------------------------

void CContextList::Build(CDimensionList *pDimensions, CEntityLoader *pLoader) {
  m_pDimensions = pDimensions;
  m_pLoader = pLoader;
  // Old positions would be shifted and kept among the new ones if they were not cleared before the
  // first insertion.
  m_measurePositions.RemoveAll();
  SetCollection(new CCategoryContextCollection(pLoader));
  for (int i = 0; pDimensions && i < pDimensions->GetCount(); ++i) {
    auto *pDimension = static_cast<CDimension *>(pDimensions->GetAt(i));
    if (!pDimension) continue;
    if (pDimension->IsMeasureDimension())
      AddMeasuresRoot(i);
    else
      AddCategory(i, pDimension->GetRootCategory());
  }
}

BOOL CContextList::Insert(int position, CCategory *pCategory, BOOL bMeasure) {
  // The collection is changed first, so a refused insertion leaves the measure positions
  // untouched.
  if (!pCategory || !Context() || !Context()->InsertAt(position, pCategory)) return 0;
  // Shifting comes before adding, or the new mark would be moved too. With marks 1 and 3, a
  // measure inserted at 1 shifts them to 2 and 4 and then adds 1, giving 1, 2, 4.
  ShiftPositions(DWORD(position));
  if (bMeasure) AddPosition(DWORD(position));
  return 1;
}

BOOL CContextList::AddCategory(int position, CCategory *pCategory) {
  // Measures are sent on to the marking variant, so a caller need not know which kind it adds.
  if (pCategory && pCategory->IsMeasure()) return AddMeasureCategory(position, pCategory);
  return Insert(position, pCategory, FALSE);
}

BOOL CContextList::AddMeasureCategory(int position, CCategory *pCategory) {
  if (!pCategory || !pCategory->IsMeasure()) return 0;
  return Insert(position, pCategory, TRUE);
}

BOOL CContextList::AddMeasuresRoot(int position) {
  CDimension *pMeasures = m_pLoader ? m_pLoader->GetMeasuresDimension() : nullptr;
  // Without a loader or a measures dimension a null category is passed, which Insert refuses with
  // 0.
  return Insert(position, pMeasures ? pMeasures->GetRootCategory() : nullptr, TRUE);
}

void CContextList::ShiftPositions(DWORD position) {
  for (int i = 0; i < m_measurePositions.GetSize(); ++i)
    if (m_measurePositions[i] >= position) ++m_measurePositions[i];
}

void CContextList::AddPosition(DWORD position) {
  // Keeps the positions ascending and free of duplicates.
  int i = 0;
  while (i < m_measurePositions.GetSize() && m_measurePositions[i] < position) ++i;
  if (i < m_measurePositions.GetSize() && m_measurePositions[i] == position) return;
  m_measurePositions.InsertAt(i, position);
}
