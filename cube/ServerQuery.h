// One category query run on the data server: a filter element writes its
// request byte code, the request is closed and sent, and the entity loader
// turns the answer into a category collection. And the datagrid's context
// list: one context category per dimension, the measure entries marked.
#pragma once

#include "EntityCollection.h"

class CZRServerAPI;
class CFilterFactory;
class CZRByteStream;

// A private heap of its own, current for one scope and destroyed with it;
// the previous heap is current again on every exit.
class CScratchHeapScope {
public:
  CScratchHeapScope() : m_scope(&m_heap) {}
  ~CScratchHeapScope() {
    CPrivateHeap::SetCurrent(m_scope.GetPrevious());
    m_heap.Destroy();
  }
  CScratchHeapScope(const CScratchHeapScope &) = delete;
  CScratchHeapScope &operator=(const CScratchHeapScope &) = delete;

private:
  CPrivateHeap m_heap;
  CCurrentHeapScope m_scope;
};

class CServerQuery {
public:
  // The request stream is made on the loader's datagrid heap (the current
  // heap when the loader serves no datagrid).
  CServerQuery(DWORD code, CEntityLoader *pLoader, CFilterElement *pElement);
  virtual ~CServerQuery();
  CServerQuery(const CServerQuery &) = delete;
  CServerQuery &operator=(const CServerQuery &) = delete;

  virtual CFilterElement *GetFilterElement() const { return m_pElement; }

  // 0, or 9 when the element writes nothing usable (nothing is sent) or the
  // data server fails. With the flag, byte 110 follows the element's code.
  LONG Run(CCategoryCollectionProxy &result, BOOL bAppendNormalise);
  // The same, the result's records and texts stored on the entities only.
  LONG Prefetch(BOOL bAppendNormalise);
  // The same as Run, the second ids into their own proxy.
  LONG RunInto(CCategoryCollectionProxy &result, CCategoryCollectionProxy &second, BOOL bAppendNormalise);

  const CZRByteStream &GetRequest() const { return *m_pStream; }

private:
  LONG Execute(CCategoryCollectionProxy &result, CCategoryCollectionProxy &second, BOOL bAppendNormalise,
               BOOL bAlwaysFill);

  CZRServerAPI *m_pSession;
  CFilterFactory *m_pFactory;
  CEntityLoader *m_pLoader;
  DWORD m_dwCode;
  CFilterElement *m_pElement;
  CZRByteStream *m_pStream;
};

class CContextList : public CCategoryCollectionProxy {
public:
  CContextList() = default;
  ~CContextList() override = default;

  // One context category per dimension of the list, in its order: the
  // root category, the measures' root for the measures dimension.
  void Build(CDimensionList *pDimensions, CEntityLoader *pLoader);
  BOOL AddCategory(int position, CCategory *pCategory);
  BOOL AddMeasureCategory(int position, CCategory *pCategory);
  BOOL AddMeasuresRoot(int position);

  const CArray<DWORD, DWORD> &GetMeasurePositions() const { return m_measurePositions; }

private:
  CCategoryContextCollection *Context() { return static_cast<CCategoryContextCollection *>(m_pCollection); }
  BOOL Insert(int position, CCategory *pCategory, BOOL bMeasure);
  void ShiftPositions(DWORD position);
  void AddPosition(DWORD position);

  CArray<DWORD, DWORD> m_measurePositions;
  CDimensionList *m_pDimensions = nullptr;
  CEntityLoader *m_pLoader = nullptr;
};
