// Byte-code streams of the crosstab model and the raw buffers it stores and
// shares. Every multi-byte value inside a stream is little-endian. A stream's
// bytes live on the private heap that was current when it was made, so a
// datagrid's streams die with the datagrid's heap.
#pragma once

#include <cstring>
#include <type_traits>

#include "Collections.h"
#include "CString.h"
#include "PrivateHeap.h"
#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

// New elements of a CZRArray are zero-filled; elements are plain data.
template <class TYPE, class ARG_TYPE> struct CConstructNonPrivHeapElem {
  static void Construct(TYPE *p, int n) { std::memset(static_cast<void *>(p), 0, size_t(n) * sizeof(TYPE)); }
};

// A growable array of plain elements on the private heap current at its
// construction. Capacities are multiples of the grow quantum. Growth that
// cannot be satisfied raises CMemoryException and leaves the array as it was.
template <class TYPE, class ARG_TYPE, class CONSTRUCT> class CZRArray {
  static_assert(std::is_trivially_copyable_v<TYPE>, "CZRArray holds plain data only");

public:
  explicit CZRArray(int nGrowBy) : m_pHeap(CPrivateHeap::GetCurrent()), m_nGrowBy(nGrowBy > 0 ? nGrowBy : 1) {}
  ~CZRArray() { FreeData(m_pData); }
  CZRArray(const CZRArray &) = delete;
  CZRArray &operator=(const CZRArray &) = delete;

  int GetSize() const { return m_nSize; }
  int GetCapacity() const { return m_nMaxSize; }
  int GetGrowBy() const { return m_nGrowBy; }
  TYPE *GetData() { return m_pData; }
  const TYPE *GetData() const { return m_pData; }
  CPrivateHeap *GetHeap() const { return m_pHeap; }

  void SetSize(int nNewSize) {
    if (nNewSize < 0) ThrowMemoryException();
    if (nNewSize > m_nMaxSize) Reserve(nNewSize);
    if (nNewSize > m_nSize) CONSTRUCT::Construct(m_pData + m_nSize, nNewSize - m_nSize);
    m_nSize = nNewSize;
  }

  // Gives back every allocated element beyond the size.
  void FreeExtra() {
    if (m_nSize == m_nMaxSize) return;
    TYPE *pNew = m_nSize ? static_cast<TYPE *>(Allocate(nullptr, size_t(m_nSize) * sizeof(TYPE))) : nullptr;
    if (m_nSize) std::memcpy(pNew, m_pData, size_t(m_nSize) * sizeof(TYPE));
    FreeData(m_pData);
    m_pData = pNew;
    m_nMaxSize = m_nSize;
  }

private:
  void Reserve(int nNeeded) {
    int64_t quanta = (int64_t(nNeeded) + m_nGrowBy - 1) / m_nGrowBy;
    int64_t capacity = quanta * m_nGrowBy;
    if (capacity > INT32_MAX || uint64_t(capacity) > SIZE_MAX / sizeof(TYPE)) ThrowMemoryException();
    m_pData = static_cast<TYPE *>(Allocate(m_pData, size_t(capacity) * sizeof(TYPE)));
    m_nMaxSize = int(capacity);
  }

  // On the remembered heap, which is current only for the call.
  void *Allocate(void *pBlock, size_t nBytes) {
    CCurrentHeapScope scope(m_pHeap);
    void *pNew = m_pHeap ? m_pHeap->Realloc(pBlock, nBytes) : std::realloc(pBlock, nBytes);
    if (!pNew) ThrowMemoryException();
    return pNew;
  }

  void FreeData(TYPE *pData) {
    if (!pData) return;
    CCurrentHeapScope scope(m_pHeap);
    if (m_pHeap)
      m_pHeap->Free(pData);
    else
      std::free(pData);
  }

  CPrivateHeap *m_pHeap;
  TYPE *m_pData = nullptr;
  int32_t m_nSize = 0;
  int32_t m_nGrowBy;
  int32_t m_nMaxSize = 0;
};

// Raised (as a CString, the conversion boundary's plain text) when byte code
// is read outside a stream's meaningful bytes or written at a negative
// position.
[[noreturn]] void ThrowByteStreamError(const char *pszWhat);

class CZRByteStream {
public:
  using ByteArray = CZRArray<unsigned char, int, CConstructNonPrivHeapElem<unsigned char, int>>;

  // Grows the array to one quantum at once (zero-filled).
  explicit CZRByteStream(int nQuantum);
  virtual ~CZRByteStream() = default;
  CZRByteStream(const CZRByteStream &) = delete;
  CZRByteStream &operator=(const CZRByteStream &) = delete;

  // Cursor and length back to 0; the buffer is kept.
  virtual void Reset();

  // ---- positioning and size ---------------------------------------------------
  int GetPosition() const { return m_nCursor; }
  int &Cursor() { return m_nCursor; }
  void SetPosition(int nPos) { m_nCursor = nPos; }
  void Skip(int n) { m_nCursor += n; }
  void SeekFromEnd(int n) { m_nCursor = m_nLength - n; }
  int GetLength() const { return m_nLength; }
  int GetBufferSize() const { return m_buffer.GetSize(); }
  int GetCapacity() const { return m_buffer.GetCapacity(); }
  const BYTE *GetData() const { return m_buffer.GetData(); }
  CPrivateHeap *GetHeap() const { return m_buffer.GetHeap(); }
  void EnsureSize(int n);
  void SetLength(int n);
  void FreeExtra();

  // ---- writers: at pos, which advances; length becomes at least the new pos --
  void PutByte(int &pos, int value);
  void PutShort(int &pos, int16_t value);
  void PutLong(int &pos, int32_t value);
  void PutULong(int &pos, DWORD value);
  void PutDouble(int &pos, double value);
  // The 14-byte typed constant of a cell value, field by field.
  void PutValueRecord(int &pos, const ZRDS_RESULT &record);
  void SetFirstByte(BYTE b);
  // The byte at position 0 of the array (0 for a stream without one).
  BYTE GetFirstByte() const;

  // ---- readers: within the length only, else ThrowByteStreamError -----------
  BYTE GetByte(int &pos) const;
  int32_t GetLong(int &pos) const;
  double GetDouble(int &pos) const;

  // ---- appending --------------------------------------------------------------
  // The source's bytes from its cursor to its length, at this cursor.
  void Append(const CZRByteStream &source);
  // The text and its terminating zero byte, at this cursor.
  void AppendString(const char *pszText);
  // count bytes of the source from `from` at this cursor; the length becomes
  // cursor + count even when the source holds fewer (the rest zero-filled).
  // A count of 0 or less leaves the stream as it is.
  void AppendBytes(const CZRByteStream &source, int from, int count);

  // ---- comparison -------------------------------------------------------------
  BOOL IsEqual(const CZRByteStream &other) const;
  BOOL IsNotEqual(const CZRByteStream &other) const { return !IsEqual(other); }
  // ELF hash of the meaningful bytes.
  UINT Hash() const;

protected:
  // Copies n bytes to this cursor, advancing it and the length.
  void WriteAt(int &pos, const void *pBytes, int n);
  void CheckRead(int pos, int n) const;

  ByteArray m_buffer;
  int32_t m_nCursor = 0;
  int32_t m_nLength = 0;
};

// The ELF symbol hash over n bytes (bytes unsigned).
UINT ElfHash(const BYTE *pBytes, int n);

class CZRRawBuffer : public CZRByteStream {
public:
  // A category name that could not be bound when the expression was read,
  // with its position in the owning stream.
  struct CZRMissingCatFixup {
    DWORD m_dwFlags = 1;
    int32_t m_nPosition = 0;
    CString m_strText1;
    CString m_strText2;
    DWORD m_dwValue = 0;
  };
  using FixupArray = CArray<CZRMissingCatFixup, CZRMissingCatFixup &>;

  explicit CZRRawBuffer(int nQuantum);
  ~CZRRawBuffer() override;

  void Reset() override;
  // AppendBytes, then a copy of every source fixup inside the range,
  // re-positioned to where its bytes now stand.
  virtual void AppendRange(const CZRRawBuffer &source, int from, int count);
  // The source from its cursor to its length.
  virtual void AppendRest(CZRRawBuffer &source);
  // The whole source at the end of this buffer (the source's cursor goes to 0).
  virtual void AppendAll(CZRRawBuffer &source);
  // A copy of the source, serial id included.
  void Assign(const CZRRawBuffer &source);

  DWORD GetSerialId() const { return m_dwSerialId; }
  // The serial id a saved expression had (the counter is not touched).
  void SetSerialId(DWORD dwSerialId) { m_dwSerialId = dwSerialId; }
  BOOL HasNoFixups() const { return !m_pFixups || m_pFixups->GetSize() == 0; }
  const FixupArray *GetFixups() const { return m_pFixups; }
  DWORD GetFixupFlags() const { return m_dwFixupFlags; }
  // Enters a fixup record as read from a saved expression.
  void AddFixup(const CZRMissingCatFixup &fixup);

  // The process-wide serial counter: a loaded expression's id raises it so
  // that later ids never repeat a loaded one.
  static void RaiseSerialCounter(DWORD dwSavedId);
  static DWORD GetSerialCounter();

private:
  static DWORD NextSerialId();

  DWORD m_dwSerialId;
  FixupArray *m_pFixups = nullptr;
  DWORD m_dwFixupFlags = 0;
};
