// The converter's containers: growable arrays, doubly linked lists and chained
// hash maps, as templates and as the fixed classes the model uses.
//
// Storage comes from the global allocator (never a private heap); a failed
// allocation raises CMemoryException. Indexes and positions are not checked:
// callers keep them valid. Iteration order of the maps is part of the
// behaviour (bucket by bucket, newest first within a bucket) because the
// written reports follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "CString.h"
#include "MemoryException.h"
#include "ObjectRoot.h"
#include "wintypes.h"

struct PositionTag;
using POSITION = PositionTag *;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(intptr_t(-1)))

// ---- element handling ----------------------------------------------------------

namespace collections_detail {

// Bytes for n elements of size cb, or CMemoryException when that overflows.
inline size_t CheckedBytes(size_t n, size_t cb) {
  if (cb != 0 && n > SIZE_MAX / cb) ThrowMemoryException();
  return n * cb;
}

// New elements are zero-filled, then constructed: plain types and records
// stay zero, strings become empty, classes run their default constructor.
template <class T> void ConstructElements(T *p, int n) {
  if (n <= 0) return;
  std::memset(static_cast<void *>(p), 0, size_t(n) * sizeof(T));
  if constexpr (!std::is_trivially_default_constructible_v<T>)
    for (int i = 0; i < n; ++i) ::new (static_cast<void *>(p + i)) T;
}

template <class T> void DestructElements(T *p, int n) {
  if constexpr (!std::is_trivially_destructible_v<T>)
    for (int i = 0; i < n; ++i) p[i].~T();
}

template <class T> constexpr bool kMoveBitwise = std::is_trivially_copyable_v<T> || !std::is_move_constructible_v<T>;

// Moves n elements to possibly overlapping storage; the source is left
// unconstructed. Elements are moved, never copied.
template <class T> void RelocateElements(T *dst, T *src, int n) {
  if (n <= 0 || dst == src) return;
  if constexpr (kMoveBitwise<T>) {
    std::memmove(static_cast<void *>(dst), static_cast<const void *>(src), size_t(n) * sizeof(T));
  } else if (dst < src) {
    for (int i = 0; i < n; ++i) {
      ::new (static_cast<void *>(dst + i)) T(std::move(src[i]));
      src[i].~T();
    }
  } else {
    for (int i = n - 1; i >= 0; --i) {
      ::new (static_cast<void *>(dst + i)) T(std::move(src[i]));
      src[i].~T();
    }
  }
}

// A value that stays valid while the container reallocates: a copy when
// the element type can be copied, the argument itself otherwise.
template <class TYPE, class ARG_TYPE> struct StableArg {
  static constexpr bool kCopy = std::is_copy_constructible_v<TYPE> && std::is_constructible_v<TYPE, ARG_TYPE>;
  using Holder = std::conditional_t<kCopy, TYPE, ARG_TYPE>;
};

}  // namespace collections_detail

// ---- CPlex: blocks of list nodes and map entries ---------------------------

struct alignas(std::max_align_t) CPlex {
  CPlex *pNext;
  void *data() { return this + 1; }

  // Allocates a block of nMax elements of cbElement bytes and pushes it on
  // the chain headed by head.
  static CPlex *Create(CPlex *&head, int nMax, size_t cbElement);
  // Frees this block and every block after it.
  void FreeDataChain();
};

// ---- arrays -----------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE &> class CArray : public CObject {
public:
  CArray() = default;
  CArray(const CArray &) = delete;
  CArray &operator=(const CArray &) = delete;
  ~CArray() { FreeAll(); }

  int GetSize() const { return m_nSize; }
  int GetCount() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  int GetCapacity() const { return m_nMaxSize; }
  int GetGrowBy() const { return m_nGrowBy; }
  bool IsEmpty() const { return m_nSize == 0; }

  void SetSize(int nNewSize, int nGrowBy = -1);
  void RemoveAll() { SetSize(0); }
  void FreeExtra();

  TYPE GetAt(int nIndex) const { return m_pData[nIndex]; }
  void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[nIndex] = newElement; }
  TYPE &ElementAt(int nIndex) { return m_pData[nIndex]; }
  const TYPE &ElementAt(int nIndex) const { return m_pData[nIndex]; }
  TYPE &operator[](int nIndex) { return m_pData[nIndex]; }
  const TYPE &operator[](int nIndex) const { return m_pData[nIndex]; }
  TYPE *GetData() { return m_pData; }
  const TYPE *GetData() const { return m_pData; }

  void SetAtGrow(int nIndex, ARG_TYPE newElement);
  int Add(ARG_TYPE newElement) {
    int nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  int Append(const CArray &src);
  void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1);
  void InsertAt(int nStartIndex, const CArray *pNewArray);
  void RemoveAt(int nIndex, int nCount = 1);

protected:
  void FreeAll() {
    collections_detail::DestructElements(m_pData, m_nSize);
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }
  // Opens a zero-filled, constructed gap of nCount elements at nIndex.
  void OpenGap(int nIndex, int nCount);

  TYPE *m_pData = nullptr;
  int32_t m_nSize = 0;
  int32_t m_nMaxSize = 0;
  int32_t m_nGrowBy = 0;
};

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetSize(int nNewSize, int nGrowBy) {
  using namespace collections_detail;
  if (nNewSize < 0) ThrowMemoryException();
  if (nGrowBy != -1) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    FreeAll();
    return;
  }
  if (!m_pData) {
    m_pData = static_cast<TYPE *>(CheckedMalloc(CheckedBytes(size_t(nNewSize), sizeof(TYPE))));
    ConstructElements(m_pData, nNewSize);
    m_nSize = m_nMaxSize = nNewSize;
    return;
  }
  if (nNewSize <= m_nMaxSize) {
    if (nNewSize > m_nSize)
      ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
    else
      DestructElements(m_pData + nNewSize, m_nSize - nNewSize);
    m_nSize = nNewSize;
    return;
  }
  int32_t step = m_nGrowBy;
  if (step == 0) {
    step = m_nSize / 8;
    step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
  }
  int64_t grown = int64_t(m_nMaxSize) + step;
  int64_t newMax = nNewSize >= grown ? nNewSize : grown;
  if (newMax > INT32_MAX) ThrowMemoryException();
  TYPE *pNew = static_cast<TYPE *>(CheckedMalloc(CheckedBytes(size_t(newMax), sizeof(TYPE))));
  RelocateElements(pNew, m_pData, m_nSize);
  std::free(m_pData);
  m_pData = pNew;
  ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
  m_nSize = nNewSize;
  m_nMaxSize = int32_t(newMax);
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  using namespace collections_detail;
  if (m_nSize == m_nMaxSize) return;
  TYPE *pNew = nullptr;
  if (m_nSize != 0) {
    pNew = static_cast<TYPE *>(CheckedMalloc(CheckedBytes(size_t(m_nSize), sizeof(TYPE))));
    RelocateElements(pNew, m_pData, m_nSize);
  }
  std::free(m_pData);
  m_pData = pNew;
  m_nMaxSize = m_nSize;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetAtGrow(int nIndex, ARG_TYPE newElement) {
  if (nIndex < m_nSize) {
    m_pData[nIndex] = newElement;
    return;
  }
  if (nIndex == INT32_MAX) ThrowMemoryException();
  // The argument may refer to an element of this array: keep it across the
  // reallocation.
  typename collections_detail::StableArg<TYPE, ARG_TYPE>::Holder value(newElement);
  SetSize(nIndex + 1, -1);
  m_pData[nIndex] = value;
}

template <class TYPE, class ARG_TYPE> int CArray<TYPE, ARG_TYPE>::Append(const CArray &src) {
  int nOldSize = m_nSize;
  int nCount = src.m_nSize;
  if (int64_t(nOldSize) + nCount > INT32_MAX) ThrowMemoryException();
  SetSize(nOldSize + nCount);
  for (int i = 0; i < nCount; ++i) m_pData[nOldSize + i] = src.m_pData[i];
  return nOldSize;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::OpenGap(int nIndex, int nCount) {
  using namespace collections_detail;
  if (int64_t(nIndex) + nCount > INT32_MAX || int64_t(m_nSize) + nCount > INT32_MAX) ThrowMemoryException();
  if (nIndex >= m_nSize) {
    SetSize(nIndex + nCount, -1);
    return;
  }
  int nOldSize = m_nSize;
  SetSize(nOldSize + nCount, -1);
  DestructElements(m_pData + nOldSize, nCount);
  RelocateElements(m_pData + nIndex + nCount, m_pData + nIndex, nOldSize - nIndex);
  ConstructElements(m_pData + nIndex, nCount);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nIndex, ARG_TYPE newElement, int nCount) {
  if (nCount <= 0) return;
  typename collections_detail::StableArg<TYPE, ARG_TYPE>::Holder value(newElement);
  OpenGap(nIndex, nCount);
  for (int i = 0; i < nCount; ++i) m_pData[nIndex + i] = value;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nStartIndex, const CArray *pNewArray) {
  int nCount = pNewArray->GetSize();
  if (nCount == 0) return;
  if (pNewArray == this) {
    // Inserting an array into itself: work from a snapshot.
    CArray copy;
    copy.Append(*this);
    InsertAt(nStartIndex, &copy);
    return;
  }
  OpenGap(nStartIndex, nCount);
  for (int i = 0; i < nCount; ++i) m_pData[nStartIndex + i] = pNewArray->m_pData[i];
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::RemoveAt(int nIndex, int nCount) {
  using namespace collections_detail;
  if (nCount <= 0) return;
  int nMoveCount = m_nSize - (nIndex + nCount);
  DestructElements(m_pData + nIndex, nCount);
  RelocateElements(m_pData + nIndex, m_pData + nIndex + nCount, nMoveCount);
  m_nSize -= nCount;
}

class CPtrArray : public CArray<void *, void *> {};
class CObArray : public CArray<CObject *, CObject *> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CStringArray : public CArray<CString, const CString &> {};

// Types the elements of a pointer array; adds no state.
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS {
  using Base = BASE_CLASS;
  using Elem = std::remove_reference_t<decltype(std::declval<Base &>()[0])>;

public:
  TYPE GetAt(int nIndex) const { return static_cast<TYPE>(Base::GetAt(nIndex)); }
  TYPE &ElementAt(int nIndex) { return reinterpret_cast<TYPE &>(Base::ElementAt(nIndex)); }
  void SetAt(int nIndex, TYPE ptr) { Base::SetAt(nIndex, static_cast<Elem>(ptr)); }
  void SetAtGrow(int nIndex, TYPE ptr) { Base::SetAtGrow(nIndex, static_cast<Elem>(ptr)); }
  int Add(TYPE ptr) { return Base::Add(static_cast<Elem>(ptr)); }
  void InsertAt(int nIndex, TYPE ptr, int nCount = 1) { Base::InsertAt(nIndex, static_cast<Elem>(ptr), nCount); }
  TYPE operator[](int nIndex) const { return static_cast<TYPE>(Base::operator[](nIndex)); }
  TYPE &operator[](int nIndex) { return reinterpret_cast<TYPE &>(Base::operator[](nIndex)); }
};

// ---- lists ----------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE &> class CList : public CObject {
protected:
  struct CNode {
    CNode *pNext;
    CNode *pPrev;
    TYPE data;
  };

public:
  explicit CList(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
  CList(const CList &) = delete;
  CList &operator=(const CList &) = delete;
  ~CList() { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  TYPE &GetHead() { return m_pNodeHead->data; }
  const TYPE &GetHead() const { return m_pNodeHead->data; }
  TYPE &GetTail() { return m_pNodeTail->data; }
  const TYPE &GetTail() const { return m_pNodeTail->data; }
  POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
  POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }

  TYPE &GetNext(POSITION &rPosition) {
    CNode *node = reinterpret_cast<CNode *>(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pNext);
    return node->data;
  }
  TYPE &GetPrev(POSITION &rPosition) {
    CNode *node = reinterpret_cast<CNode *>(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pPrev);
    return node->data;
  }
  TYPE &GetAt(POSITION position) { return reinterpret_cast<CNode *>(position)->data; }
  const TYPE &GetAt(POSITION position) const { return reinterpret_cast<CNode *>(position)->data; }
  void SetAt(POSITION position, ARG_TYPE newElement) { reinterpret_cast<CNode *>(position)->data = newElement; }

  POSITION AddHead(ARG_TYPE newElement) { return Link(nullptr, m_pNodeHead, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return Link(m_pNodeTail, nullptr, newElement); }
  TYPE RemoveHead() { return Unlink(m_pNodeHead); }
  TYPE RemoveTail() { return Unlink(m_pNodeTail); }
  void RemoveAt(POSITION position) { FreeNode(Detach(reinterpret_cast<CNode *>(position))); }
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const;
  void RemoveAll();

protected:
  POSITION Link(CNode *pPrev, CNode *pNext, ARG_TYPE newElement);
  CNode *Detach(CNode *node);
  TYPE Unlink(CNode *node) {
    TYPE value(std::move(node->data));
    FreeNode(Detach(node));
    return value;
  }
  CNode *NewNode(CNode *pPrev, CNode *pNext);
  void FreeNode(CNode *node);

  CNode *m_pNodeHead = nullptr;
  CNode *m_pNodeTail = nullptr;
  int32_t m_nCount = 0;
  CNode *m_pNodeFree = nullptr;
  CPlex *m_pBlocks = nullptr;
  int32_t m_nBlockSize;
};

template <class TYPE, class ARG_TYPE>
typename CList<TYPE, ARG_TYPE>::CNode *CList<TYPE, ARG_TYPE>::NewNode(CNode *pPrev, CNode *pNext) {
  if (!m_pNodeFree) {
    CPlex *block = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CNode));
    // Thread the free list so that nodes are handed out in address order.
    CNode *node = static_cast<CNode *>(block->data()) + (m_nBlockSize - 1);
    for (int i = m_nBlockSize - 1; i >= 0; --i, --node) {
      node->pNext = m_pNodeFree;
      m_pNodeFree = node;
    }
  }
  CNode *node = m_pNodeFree;
  m_pNodeFree = m_pNodeFree->pNext;
  node->pPrev = pPrev;
  node->pNext = pNext;
  ++m_nCount;
  collections_detail::ConstructElements(&node->data, 1);
  return node;
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::FreeNode(CNode *node) {
  collections_detail::DestructElements(&node->data, 1);
  node->pNext = m_pNodeFree;
  m_pNodeFree = node;
  if (--m_nCount == 0) RemoveAll();
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Link(CNode *pPrev, CNode *pNext, ARG_TYPE newElement) {
  typename collections_detail::StableArg<TYPE, ARG_TYPE>::Holder value(newElement);
  CNode *node = NewNode(pPrev, pNext);
  node->data = value;
  if (pPrev) pPrev->pNext = node; else m_pNodeHead = node;
  if (pNext) pNext->pPrev = node; else m_pNodeTail = node;
  return reinterpret_cast<POSITION>(node);
}

template <class TYPE, class ARG_TYPE>
typename CList<TYPE, ARG_TYPE>::CNode *CList<TYPE, ARG_TYPE>::Detach(CNode *node) {
  if (node->pPrev) node->pPrev->pNext = node->pNext; else m_pNodeHead = node->pNext;
  if (node->pNext) node->pNext->pPrev = node->pPrev; else m_pNodeTail = node->pPrev;
  return node;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  CNode *node = startAfter ? reinterpret_cast<CNode *>(startAfter)->pNext : m_pNodeHead;
  for (; node; node = node->pNext)
    if (node->data == searchValue) return reinterpret_cast<POSITION>(node);
  return nullptr;
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::RemoveAll() {
  for (CNode *node = m_pNodeHead; node; node = node->pNext) collections_detail::DestructElements(&node->data, 1);
  m_nCount = 0;
  m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
  if (m_pBlocks) m_pBlocks->FreeDataChain();
  m_pBlocks = nullptr;
}

class CPtrList : public CList<void *, void *> {
public:
  using CList::CList;
};
class CObList : public CList<CObject *, CObject *> {
public:
  using CList::CList;
};
class CStringList : public CList<CString, const char *> {
public:
  using CList::CList;
};

// Types the elements of a pointer list; adds no state.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS {
  using Base = BASE_CLASS;
  using Elem = std::remove_reference_t<decltype(std::declval<Base &>().GetHead())>;

public:
  using BASE_CLASS::BASE_CLASS;
  TYPE GetHead() const { return static_cast<TYPE>(Base::GetHead()); }
  TYPE GetTail() const { return static_cast<TYPE>(Base::GetTail()); }
  TYPE &GetNext(POSITION &rPosition) { return reinterpret_cast<TYPE &>(Base::GetNext(rPosition)); }
  TYPE &GetPrev(POSITION &rPosition) { return reinterpret_cast<TYPE &>(Base::GetPrev(rPosition)); }
  TYPE &GetAt(POSITION position) { return reinterpret_cast<TYPE &>(Base::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(Base::GetAt(position)); }
  void SetAt(POSITION position, TYPE ptr) { Base::SetAt(position, static_cast<Elem>(ptr)); }
  POSITION AddHead(TYPE ptr) { return Base::AddHead(static_cast<Elem>(ptr)); }
  POSITION AddTail(TYPE ptr) { return Base::AddTail(static_cast<Elem>(ptr)); }
  TYPE RemoveHead() { return static_cast<TYPE>(Base::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(Base::RemoveTail()); }
  POSITION Find(TYPE ptr, POSITION startAfter = nullptr) const { return Base::Find(static_cast<Elem>(ptr), startAfter); }
};

// ---- maps ------------------------------------------------------------------------------

// The string hash: h = h * 33 + c over the characters taken as signed bytes,
// in 32-bit unsigned arithmetic.
inline UINT HashStringKey(const char *key) {
  UINT h = 0;
  if (key)
    for (; *key; ++key) h = h * 33u + UINT(int32_t(static_cast<signed char>(*key)));
  return h;
}

// Scalar and pointer keys hash by their 32-bit value shifted right by 4;
// CString keys by the string hash.
// IndexHash spreads the whole key for the lookup index (below), which the
// bucket hash does not.
inline UINT SpreadIndexKey(uint64_t value) { return UINT((value * 0x9E3779B97F4A7C15ull) >> 32); }

template <class KEY> struct CMapKeyTraits {
  template <class ARG_KEY> static UINT Hash(const ARG_KEY &key) {
    if constexpr (std::is_pointer_v<ARG_KEY>)
      return UINT(uintptr_t(key)) >> 4;
    else
      return UINT(key) >> 4;
  }
  template <class ARG_KEY> static UINT IndexHash(const ARG_KEY &key) {
    if constexpr (std::is_pointer_v<ARG_KEY>)
      return SpreadIndexKey(uintptr_t(key));
    else
      return SpreadIndexKey(UINT(key));
  }
};
template <> struct CMapKeyTraits<CString> {
  static UINT Hash(const char *key) { return HashStringKey(key); }
  static UINT IndexHash(const char *key) { return SpreadIndexKey(HashStringKey(key)); }
};

// The buckets alone decide the iteration order, which written reports
// follow, so they never grow. Past a few entries per bucket, lookups go
// through an index of their own instead of the chains: an open-addressed
// table over the whole key whose slots hold the link that points at an entry
// (its bucket's head or its predecessor's next), so that an entry also
// leaves its chain without a walk.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
  struct CAssoc {
    CAssoc *pNext;
    UINT nHashValue;  // bucket index
    KEY key;
    VALUE value;
  };

  explicit CMap(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
  CMap(const CMap &) = delete;
  CMap &operator=(const CMap &) = delete;
  ~CMap() { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  bool HasHashTable() const { return m_pHashTable != nullptr; }

  BOOL Lookup(ARG_KEY key, VALUE &rValue) const {
    UINT nBucket;
    CAssoc *assoc = GetAssocAt(key, nBucket);
    if (!assoc) return FALSE;
    rValue = assoc->value;
    return TRUE;
  }
  VALUE &operator[](ARG_KEY key);
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const;

  // The entry of a key (null when absent) and the bucket it belongs in.
  CAssoc *GetAssocAt(ARG_KEY key, UINT &nBucket) const;

  static UINT HashKey(ARG_KEY key) { return CMapKeyTraits<KEY>::Hash(key); }

protected:
  CAssoc *NewAssoc();
  void FreeAssoc(CAssoc *assoc);
  CAssoc *FirstAssocFrom(UINT nBucket) const {
    if (!m_pHashTable) return nullptr;
    for (; nBucket < m_nHashTableSize; ++nBucket)
      if (m_pHashTable[nBucket]) return m_pHashTable[nBucket];
    return nullptr;
  }

  CAssoc **m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  int32_t m_nCount = 0;
  CAssoc *m_pFreeList = nullptr;
  CPlex *m_pBlocks = nullptr;
  int32_t m_nBlockSize;

private:
  // Entries per bucket beyond which lookups take the index.
  static constexpr UINT kIndexFrom = 4;
  // The index slot of a key: the one holding its link, or the empty one
  // where it would go.
  CAssoc ***IndexSlot(ARG_KEY key) const {
    UINT mask = m_nIndexSize - 1;
    for (UINT at = CMapKeyTraits<KEY>::IndexHash(key) & mask;; at = (at + 1) & mask)
      if (!m_pIndex[at] || (*m_pIndex[at])->key == key) return &m_pIndex[at];
  }
  // Makes room for one more entry: builds the index once the map is large
  // enough, doubles it at half full. Done before an entry is linked, so a
  // failed allocation leaves the map as it was.
  void ReserveIndexFor(int64_t nCount);
  void IndexPlace(CAssoc **link) {
    UINT mask = m_nIndexSize - 1;
    UINT at = CMapKeyTraits<KEY>::IndexHash((*link)->key) & mask;
    while (m_pIndex[at]) at = (at + 1) & mask;
    m_pIndex[at] = link;
  }
  void IndexErase(CAssoc ***slot);
  void FreeIndex() {
    std::free(m_pIndex);
    m_pIndex = nullptr;
    m_nIndexSize = 0;
  }

  CAssoc ***m_pIndex = nullptr;
  UINT m_nIndexSize = 0;  // a power of two; 0 without an index
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::ReserveIndexFor(int64_t nCount) {
  if (!m_pIndex && nCount <= int64_t(kIndexFrom) * m_nHashTableSize) return;
  if (m_pIndex && nCount * 2 <= int64_t(m_nIndexSize)) return;
  uint64_t size = 64;
  while (size < uint64_t(nCount) * 4) size *= 2;
  if (size > (uint64_t(1) << 31)) ThrowMemoryException();
  size_t bytes = collections_detail::CheckedBytes(size_t(size), sizeof(CAssoc **));
  auto **index = static_cast<CAssoc ***>(CheckedMalloc(bytes));
  std::memset(static_cast<void *>(index), 0, bytes);
  std::free(m_pIndex);
  m_pIndex = index;
  m_nIndexSize = UINT(size);
  if (!m_pHashTable) return;
  for (UINT b = 0; b < m_nHashTableSize; ++b)
    for (CAssoc **link = &m_pHashTable[b]; *link; link = &(*link)->pNext) IndexPlace(link);
}

// Empties a slot and moves up the entries of its run that would no longer be
// found past the gap.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::IndexErase(CAssoc ***slot) {
  UINT mask = m_nIndexSize - 1;
  UINT gap = UINT(slot - m_pIndex);
  for (UINT at = (gap + 1) & mask; m_pIndex[at]; at = (at + 1) & mask) {
    UINT home = CMapKeyTraits<KEY>::IndexHash((*m_pIndex[at])->key) & mask;
    bool stays = gap <= at ? (gap < home && home <= at) : (gap < home || home <= at);
    if (stays) continue;
    m_pIndex[gap] = m_pIndex[at];
    gap = at;
  }
  m_pIndex[gap] = nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  // Entries hang off the table: a new table on a filled map would orphan them.
  if (m_nCount) RemoveAll();
  std::free(m_pHashTable);
  m_pHashTable = nullptr;
  FreeIndex();
  if (hashSize == 0) hashSize = 1;
  if (bAllocNow) {
    size_t bytes = collections_detail::CheckedBytes(hashSize, sizeof(CAssoc *));
    m_pHashTable = static_cast<CAssoc **>(CheckedMalloc(bytes));
    std::memset(static_cast<void *>(m_pHashTable), 0, bytes);
  }
  m_nHashTableSize = hashSize;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable) {
    for (UINT b = 0; b < m_nHashTableSize; ++b)
      for (CAssoc *assoc = m_pHashTable[b]; assoc; assoc = assoc->pNext) {
        collections_detail::DestructElements(&assoc->key, 1);
        collections_detail::DestructElements(&assoc->value, 1);
      }
    std::free(m_pHashTable);
    m_pHashTable = nullptr;
  }
  FreeIndex();
  m_nCount = 0;
  m_pFreeList = nullptr;
  if (m_pBlocks) m_pBlocks->FreeDataChain();
  m_pBlocks = nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc *CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::NewAssoc() {
  if (!m_pFreeList) {
    CPlex *block = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CAssoc));
    CAssoc *assoc = static_cast<CAssoc *>(block->data()) + (m_nBlockSize - 1);
    for (int i = m_nBlockSize - 1; i >= 0; --i, --assoc) {
      assoc->pNext = m_pFreeList;
      m_pFreeList = assoc;
    }
  }
  CAssoc *assoc = m_pFreeList;
  m_pFreeList = m_pFreeList->pNext;
  ++m_nCount;
  collections_detail::ConstructElements(&assoc->key, 1);
  collections_detail::ConstructElements(&assoc->value, 1);
  return assoc;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FreeAssoc(CAssoc *assoc) {
  collections_detail::DestructElements(&assoc->key, 1);
  collections_detail::DestructElements(&assoc->value, 1);
  assoc->pNext = m_pFreeList;
  m_pFreeList = assoc;
  if (--m_nCount == 0) RemoveAll();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc *
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(ARG_KEY key, UINT &nBucket) const {
  nBucket = HashKey(key) % m_nHashTableSize;
  if (!m_pHashTable) return nullptr;
  if (m_pIndex) {
    CAssoc **link = *IndexSlot(key);
    return link ? *link : nullptr;
  }
  for (CAssoc *assoc = m_pHashTable[nBucket]; assoc; assoc = assoc->pNext)
    if (assoc->key == key) return assoc;
  return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE &CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  UINT nBucket;
  if (CAssoc *assoc = GetAssocAt(key, nBucket)) return assoc->value;
  if (!m_pHashTable) InitHashTable(m_nHashTableSize);
  ReserveIndexFor(int64_t(m_nCount) + 1);
  CAssoc *assoc = NewAssoc();
  try {
    assoc->key = key;  // a string key allocates
  } catch (...) {
    FreeAssoc(assoc);  // not linked yet: back to the free list, count restored
    throw;
  }
  assoc->nHashValue = nBucket;
  CAssoc *head = m_pHashTable[nBucket];
  // Found while the links are as the index knows them.
  CAssoc ***headSlot = m_pIndex && head ? IndexSlot(head->key) : nullptr;
  assoc->pNext = head;
  m_pHashTable[nBucket] = assoc;
  if (m_pIndex) {
    if (headSlot) *headSlot = &assoc->pNext;
    IndexPlace(&m_pHashTable[nBucket]);
  }
  return assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (!m_pHashTable) return FALSE;
  if (m_pIndex) {
    CAssoc ***slot = IndexSlot(key);
    if (!*slot) return FALSE;
    CAssoc **link = *slot;
    CAssoc *assoc = *link;
    CAssoc ***nextSlot = assoc->pNext ? IndexSlot(assoc->pNext->key) : nullptr;
    *link = assoc->pNext;
    if (nextSlot) *nextSlot = link;
    IndexErase(slot);
    FreeAssoc(assoc);
    return TRUE;
  }
  UINT nBucket = HashKey(key) % m_nHashTableSize;
  for (CAssoc **link = &m_pHashTable[nBucket]; *link; link = &(*link)->pNext) {
    if (!((*link)->key == key)) continue;
    CAssoc *assoc = *link;
    *link = assoc->pNext;
    FreeAssoc(assoc);
    return TRUE;
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const {
  CAssoc *assoc = rNextPosition == BEFORE_START_POSITION ? FirstAssocFrom(0) : reinterpret_cast<CAssoc *>(rNextPosition);
  if (!assoc) {  // walked on past the end
    rNextPosition = nullptr;
    return;
  }
  CAssoc *next = assoc->pNext ? assoc->pNext : FirstAssocFrom(assoc->nHashValue + 1);
  rNextPosition = reinterpret_cast<POSITION>(next);
  rKey = assoc->key;
  rValue = assoc->value;
}

// A map keyed by CString (case-sensitive, string hash).
template <class VALUE, class ARG_VALUE = const VALUE &>
class CStringMap : public CMap<CString, const char *, VALUE, ARG_VALUE> {
public:
  using CMap<CString, const char *, VALUE, ARG_VALUE>::CMap;
};

class CMapPtrToPtr : public CMap<void *, void *, void *, void *> {
public:
  using CMap::CMap;
};
class CMapStringToPtr : public CStringMap<void *, void *> {
public:
  using CStringMap::CStringMap;
};
class CMapStringToOb : public CStringMap<CObject *, CObject *> {
public:
  using CStringMap::CStringMap;
};
class CMapStringToString : public CStringMap<CString, const char *> {
public:
  using CStringMap::CStringMap;
};

// Types the keys and values of a pointer map; adds no state.
template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS {
  using Base = BASE_CLASS;
  using BaseKey = std::remove_reference_t<decltype(std::declval<typename Base::CAssoc &>().key)>;
  using BaseValue = std::remove_reference_t<decltype(std::declval<typename Base::CAssoc &>().value)>;

public:
  using BASE_CLASS::BASE_CLASS;
  BOOL Lookup(KEY key, VALUE &rValue) const {
    BaseValue value = nullptr;
    BOOL found = Base::Lookup(key, value);
    rValue = static_cast<VALUE>(value);
    return found;
  }
  VALUE &operator[](KEY key) { return reinterpret_cast<VALUE &>(Base::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { Base::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return Base::RemoveKey(key); }
  void GetNextAssoc(POSITION &rPosition, KEY &rKey, VALUE &rValue) const {
    BaseKey key;
    BaseValue value = nullptr;
    Base::GetNextAssoc(rPosition, key, value);
    rKey = static_cast<KEY>(key);
    rValue = static_cast<VALUE>(value);
  }
};
