// A 32-bit value per axis member, found by the content of the member's key
// stream. Each entry holds its own copy of the key (serial id kept), so the
// map outlives the member that gave it.
#pragma once

#include "Collections.h"
#include "DGCache.h"
#include "ZRByteStream.h"
#include "wintypes.h"

class CAxisMember;
class CDGNamePool;
class CReportAxes;
class CXMLElement;

class CMemberValueMap {
public:
  CMemberValueMap();
  ~CMemberValueMap();
  CMemberValueMap(const CMemberValueMap &) = delete;
  CMemberValueMap &operator=(const CMemberValueMap &) = delete;

  // Nothing happens for a null key. A key equal to one held keeps its entry
  // and takes the new copy and value.
  void SetAt(const CZRByteStream *pKey, DWORD dwValue);
  BOOL Lookup(const CZRByteStream *pKey, DWORD &dwValue) const;

  // The axes whose members the map serves (null until bound).
  void Bind(CReportAxes *pAxes) { m_pAxes = pAxes; }
  CReportAxes *GetAxes() const { return m_pAxes; }
  // By the member's key; nothing happens (false) for a member without key
  // or a position the axes do not hold.
  void SetAt(int nAxis, int nPosition, int nList, DWORD dwValue);
  void SetMember(CAxisMember *pMember, DWORD dwValue);
  BOOL LookupMember(int nAxis, int nPosition, int nList, DWORD &dwValue) const;
  BOOL LookupMember(CAxisMember *pMember, DWORD &dwValue) const;
  void RemoveAll();
  // Takes the other map's axes and a copy of every entry.
  void Copy(const CMemberValueMap &other);
  DWORD GetCount() const { return m_cache.GetCount(); }

  // One Item child of the parent per entry: RefId the category id of a
  // single-category key, else "T" and the key copy's serial id (the key
  // then registered as an expression); Value the value.
  void WriteXml(CXMLElement *pParent, CDGNamePool &names) const;
  // Adds an entry per Item child, its key the expression the name pool
  // gives for RefId, copied onto `pHeap`. An Item whose RefId or Value
  // cannot be read stops the reading with a "ZRX Load Error : " text.
  void ReadXml(CXMLElement *pParent, CDGNamePool &names, CPrivateHeap *pHeap);

  // Calls f(key copy, value) for every entry, in the cache's order.
  template <class F> void ForEach(F &&f) const {
    CDGCache::CIterator *it = m_cache.StartIteration();
    while (it) {
      const void *key;
      DWORD index;
      m_cache.GetNext(it, key, index);
      f(*m_copies[int(index)], m_values[int(index)]);
    }
  }

private:
  CZRByteStream *KeyAt(int nAxis, int nPosition, int nList) const;

  CReportAxes *m_pAxes = nullptr;
  CDGExpCache m_cache;
  // Every key copy made and the value given with it; a cache value is an
  // index here, as a 32-bit value cannot carry the copy's address. (A map
  // from copy to value would chain every entry into a few buckets.)
  CTypedPtrArray<CPtrArray, CZRRawBuffer *> m_copies;
  CDWordArray m_values;
};
