/*
 * Maps member keys to a DWORD by key content, so that a member can be found again after its
 * position has changed. A key's copy and its value sit at the same index of two parallel arrays,
 * and the hash cache yields that index. The versions that take a position or a member fetch the
 * key and pass it to the stream versions. The map owns the copies and the cache is given pointers
 * to them, so arrays and cache must change together.
 */
#include "MemberValueMap.h"

#include <memory>

#include "CategoryExpression.h"
#include "DGNamePool.h"
#include "MemoryException.h"
#include "AxisMember.h"
#include "ReportAxes.h"
#include "XMLDocument.h"

CMemberValueMap::CMemberValueMap() : m_cache(1024, 1024) {}

CMemberValueMap::~CMemberValueMap() { RemoveAll(); }

// Copies the key on the key's own heap and appends it: with 3 copies held, the new one gets index
// 3 and its value goes to m_values[3]. An equal key is not looked for in the arrays, so its
// earlier copy stays there until RemoveAll.
void CMemberValueMap::SetAt(const CZRByteStream *pKey, DWORD dwValue) {
  if (!pKey) return;
  std::unique_ptr<CZRRawBuffer> copy;
  {
    CCurrentHeapScope scope(pKey->GetHeap());
    copy = std::make_unique<CZRRawBuffer>(1);
    if (auto *raw = dynamic_cast<const CZRRawBuffer *>(pKey)) {
      copy->Assign(*raw);
    } else {
      copy->AppendBytes(*pKey, 0, pKey->GetLength());
    }
  }
  DWORD index = DWORD(m_copies.GetSize());
  // The unique_ptr still owns the copy while Add may throw, and lets go only once the array holds
  // it.
  m_copies.Add(copy.get());
  CZRRawBuffer *stored = copy.release();
  try {
    // If this throws, the copy is taken out again; otherwise the arrays would differ in length and
    // later indexes would name the wrong value.
    m_values.Add(dwValue);
  } catch (...) {
    m_copies.SetSize(m_copies.GetSize() - 1);
    delete stored;
    throw;
  }
  if (!m_cache.SetAt(stored, index)) {
    // No entry could be had: the key is not stored.
    m_copies.SetSize(m_copies.GetSize() - 1);
    m_values.SetSize(m_values.GetSize() - 1);
    delete stored;
  }
}

BOOL CMemberValueMap::Lookup(const CZRByteStream *pKey, DWORD &dwValue) const {
  // A miss leaves dwValue untouched.
  DWORD index;
  if (!pKey || !m_cache.Lookup(pKey, index)) return FALSE;
  dwValue = m_values[int(index)];
  return TRUE;
}

// Without axes the key is null, which SetAt ignores and Lookup reports as a miss.
CZRByteStream *CMemberValueMap::KeyAt(int nAxis, int nPosition, int nList) const {
  return m_pAxes ? m_pAxes->GetMemberKey(nAxis, nPosition, nList) : nullptr;
}

void CMemberValueMap::SetAt(int nAxis, int nPosition, int nList, DWORD dwValue) {
  SetAt(KeyAt(nAxis, nPosition, nList), dwValue);
}

void CMemberValueMap::SetMember(CAxisMember *pMember, DWORD dwValue) {
  if (pMember) SetAt(pMember->GetKey(), dwValue);
}

BOOL CMemberValueMap::LookupMember(int nAxis, int nPosition, int nList, DWORD &dwValue) const {
  return Lookup(KeyAt(nAxis, nPosition, nList), dwValue);
}

BOOL CMemberValueMap::LookupMember(CAxisMember *pMember, DWORD &dwValue) const {
  return pMember && Lookup(pMember->GetKey(), dwValue);
}

void CMemberValueMap::RemoveAll() {
  // The cache is emptied first, so that no entry is left pointing at a deleted key.
  m_cache.RemoveAll();
  for (int i = 0; i < m_copies.GetSize(); ++i) delete m_copies[i];
  m_copies.RemoveAll();
  m_values.RemoveAll();
}

void CMemberValueMap::Copy(const CMemberValueMap &other) {
  // Copying a map onto itself would empty it before it is read.
  if (&other == this) return;
  m_pAxes = other.m_pAxes;
  RemoveAll();
  other.ForEach([&](const CZRRawBuffer &key, DWORD value) { SetAt(&key, value); });
}

void CMemberValueMap::WriteXml(CXMLElement *pParent, CDGNamePool &names) const {
  if (!pParent) return;
  ForEach([&](CZRRawBuffer &key, DWORD value) {
    CXMLElement *item = pParent->AddChild("Item");
    DWORD id = 0;
    // A key made of a single category is written as its id, any other as T and its serial id:
    // serial 7 gives T7.
    if (GetSingleCategoryId(&key, id)) {
      names.AddCategoryId(id);
      item->SetAttribute("RefId", unsigned(id));
    } else {
      names.AddExpression(key);
      CString text;
      text.Format("T%u", key.GetSerialId());
      item->SetAttribute("RefId", static_cast<const char *>(text));
    }
    item->SetAttribute("Value", unsigned(value));
  });
}

// Adds to what the map already holds. One unreadable item throws the message as a CString, and the
// items read before it stay in the map.
void CMemberValueMap::ReadXml(CXMLElement *pParent, CDGNamePool &names, CPrivateHeap *pHeap) {
  if (!pParent) return;
  for (CXMLElement *item = pParent->FindChild("Item"); item; item = item->FindNextSibling("Item")) {
    const char *refId = item->GetAttribute("RefId", "");
    DWORD value = 0;
    CZRCategoryExpression *expression = names.GetExpression(refId);
    if (!ParseDecimalId(item->GetAttribute("Value", ""), value) || !expression || !expression->GetStream() ||
        expression->GetStream()->GetLength() == 0) {
      CString text;
      text.Format("ZRX Load Error : Item RefId=\"%s\" Value=\"%s\" cannot be read.\n", refId,
                  item->GetAttribute("Value", ""));
      throw text;
    }
    CCurrentHeapScope scope(pHeap);
    SetAt(expression->GetStream(), value);
  }
}
