// The name pool's expressions. Saving: every expression of several
// categories that a model class writes is registered here and written as a
// CatExp into DataPool, first into a scratch "dummy" element so that every
// expression nested in one is registered too. Loading: every CatExp of
// DataPool is read once into an expression that RefId texts then find by
// serial id; RefId texts of plain category ids give one-category
// expressions. The table owns the expressions it makes; whoever keeps one
// takes its own reference to the shared proxy.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "CatExp.h"
#include "PrivateHeap.h"
#include "ZRByteStream.h"
#include "wintypes.h"

class CExpressionProxyPool;
class CZRCategoryExpression;
class CXMLElement;

class CDGExpressionTable : public CCatExpNames {
public:
  using MapFn = std::function<BOOL(DWORD &)>;
  using RegisterFn = std::function<void(DWORD)>;

  // The pool gives the proxies, the heap holds the streams read.
  CDGExpressionTable(CExpressionProxyPool *pPool, CPrivateHeap *pHeap, MapFn mapRefId, RegisterFn registerCategory);
  ~CDGExpressionTable() override;
  CDGExpressionTable(const CDGExpressionTable &) = delete;
  CDGExpressionTable &operator=(const CDGExpressionTable &) = delete;

  // ---- saving ----------------------------------------------------------------
  // A single category registers as that category, anything else is kept
  // (once) under its serial id.
  void AddExpression(CZRByteStream &stream);
  // The dummy pass, then one CatExp per kept expression under DataPool.
  void WriteExpressions(CXMLElement *pDataPool);
  int GetSavedCount() const { return int(m_saved.size()); }

  // ---- loading ---------------------------------------------------------------
  // Reads every CatExp child; one that cannot be read fails the load with
  // the error that names it.
  void ReadExpressions(CXMLElement *pDataPool);
  // Reads one CatExp of DataPool (and what it refers to) unless its
  // expression is read already. On failure the expression is dropped and
  // the load error raised.
  CZRCategoryExpression *ReadExpression(CXMLElement *pDataPool, CXMLElement *pCatExp);
  // "T" and a serial: that saved expression (made empty when unknown);
  // otherwise blank-separated saved ids, unmapped ones dropped: null for
  // none, the one-category expression of one, an id list of several.
  CZRCategoryExpression *GetExpression(const char *pszText);
  // Releases every expression made and forgets the kept streams.
  void Clear();

  // ---- CCatExpNames --------------------------------------------------------------
  void RegisterCategoryId(DWORD id) override;
  void RegisterExpression(CZRByteStream &stream) override { AddExpression(stream); }
  BOOL MapRefId(DWORD &id) const override { return m_map && m_map(id); }
  CZRCategoryExpression *ResolveReference(const char *pszText) override;

private:
  CZRCategoryExpression *NewExpression(CZRRawBuffer *pStream);
  CXMLElement *FindCatExp(DWORD serial) const;
  // Reads the CatExp into the saved expression of that serial; a cycle
  // through expressions being read fails it.
  void ReadOne(DWORD serial, CZRCategoryExpression *pExpression, CXMLElement *pCatExp);
  void Drop(DWORD serial);

  CExpressionProxyPool *m_pPool;
  CPrivateHeap *m_pHeap;
  MapFn m_map;
  RegisterFn m_register;
  std::map<DWORD, CZRRawBuffer *> m_saved;
  std::map<DWORD, CZRCategoryExpression *> m_loaded;
  std::map<DWORD, CZRCategoryExpression *> m_single;
  std::vector<CZRCategoryExpression *> m_lists;
  CXMLElement *m_pDataPool = nullptr;
  std::set<DWORD> m_reading;
};
