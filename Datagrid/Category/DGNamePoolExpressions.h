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
#include <unordered_map>
#include <unordered_set>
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
  // Reads every CatExp child. One that cannot be read is left out with the
  // members it defines, and so is a second CatExp of a serial already read:
  // each is told as a warning on standard error, and the rest is read.
  void ReadExpressions(CXMLElement *pDataPool);
  // Reads one CatExp of DataPool (and first, in order, what it refers to)
  // unless its expression is read already. What it refers to that cannot be
  // read is left out with a warning; when the element itself cannot be read
  // its expression is dropped and the load error raised.
  CZRCategoryExpression *ReadExpression(CXMLElement *pDataPool, CXMLElement *pCatExp);
  // "T" and a serial: that saved expression (made empty when unknown);
  // otherwise blank-separated saved ids, unmapped ones dropped: null for
  // none, the one-category expression of one, an id list of several.
  CZRCategoryExpression *GetExpression(const char *pszText);
  // Forgets the kept streams and the expressions a load made. Those stay
  // alive until the table dies: what the load gave out (a copy of a stream
  // naming them by handle) may still use them.
  void Clear();

  // ---- CCatExpNames --------------------------------------------------------------
  void RegisterCategoryId(DWORD id) override;
  void RegisterExpression(CZRByteStream &stream) override { AddExpression(stream); }
  BOOL MapRefId(DWORD &id) const override { return m_map && m_map(id); }
  CZRCategoryExpression *ResolveReference(const char *pszText) override;

private:
  CZRCategoryExpression *NewExpression(CZRRawBuffer *pStream);
  // The saved expression of a serial, made empty when unknown.
  CZRCategoryExpression *ExpressionOf(DWORD serial);
  BOOL IsRead(DWORD serial) const;
  // The first CatExp of each serial in DataPool, found once per DataPool.
  void Index(CXMLElement *pDataPool);
  CXMLElement *FindCatExp(DWORD serial) const;
  // Reads the CatExp into the saved expression of that serial; a cycle
  // through expressions being read fails it.
  void ReadOne(DWORD serial, CZRCategoryExpression *pExpression, CXMLElement *pCatExp);
  // Reads what the CatExp refers to, directly or not, before it, walking
  // the references with a stack of its own (a chain of saved expressions is
  // as long as the report makes it); then the CatExp itself, whose failure
  // drops it and is raised.
  void ReadInOrder(DWORD serial, CXMLElement *pCatExp);
  // Reads a CatExp that nothing is waiting on; a failure leaves it out with
  // a warning.
  void ReadOrLeaveOut(DWORD serial, CXMLElement *pCatExp);
  void Drop(DWORD serial);
  void LeaveOut(DWORD serial, const char *pszWhy);

  CExpressionProxyPool *m_pPool;
  CPrivateHeap *m_pHeap;
  MapFn m_map;
  RegisterFn m_register;
  std::map<DWORD, CZRRawBuffer *> m_saved;
  std::map<DWORD, CZRCategoryExpression *> m_loaded;
  std::map<DWORD, CZRCategoryExpression *> m_single;
  std::vector<CZRCategoryExpression *> m_lists;
  // Made by loads that are over; deleted with the table.
  std::vector<CZRCategoryExpression *> m_kept;
  CXMLElement *m_pDataPool = nullptr;
  CXMLElement *m_pIndexed = nullptr;
  std::unordered_map<DWORD, CXMLElement *> m_index;
  std::set<DWORD> m_reading;
  // Serials whose CatExp was left out: a reference to one names nothing.
  std::set<DWORD> m_dropped;
  // The checks that the streams read and written write back, kept from a
  // load to the saves after it (Clear does not forget them: the streams
  // outlive it).
  CatExpForms m_forms;
  // The categories registered by the writing of the expressions, while it
  // lasts.
  std::unordered_set<DWORD> *m_pWritten = nullptr;
};
