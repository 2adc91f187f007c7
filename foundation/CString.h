// The converter's reference-counted 8-bit string.
//
// One member: a pointer to the characters. In the same allocation the
// characters are preceded by a header of three 32-bit integers (reference
// count, length, capacity). Every empty string shares one static block whose
// count is -1 and which is never counted nor freed. Copies share a block; a
// writer makes its own copy first. Single-threaded: plain count updates.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "MemoryException.h"
#include "wintypes.h"

// Types that the converter library hands to its hosts keep default
// visibility; each deliverable's export list still decides what it shows.
#ifndef VQ_HOST_VISIBLE
#define VQ_HOST_VISIBLE __attribute__((visibility("default")))
#endif

struct CStringData {
  int32_t nRefs;        // -1 only for the shared empty block
  int32_t nDataLength;  // characters, without the terminator
  int32_t nAllocLength; // characters, without the terminator
  char *data() { return reinterpret_cast<char *>(this + 1); }
};
static_assert(sizeof(CStringData) == 12);

class VQ_HOST_VISIBLE CString {
public:
  CString();
  CString(const CString &src);
  CString(const char *psz);
  CString(const unsigned char *psz);
  CString(const char *pch, int nLength);
  CString(char ch, int nRepeat);
  ~CString();

  // Text of a message-table entry (see MessageText.h); always returns 1.
  BOOL LoadString(UINT nID);

  CString &operator=(const CString &src);
  CString &operator=(const char *psz);
  CString &operator=(const unsigned char *psz);
  CString &operator=(char ch);

  CString &operator+=(const CString &src);
  CString &operator+=(const char *psz);
  CString &operator+=(char ch);

  friend CString operator+(const CString &a, const CString &b);
  friend CString operator+(const CString &a, const char *b);
  friend CString operator+(const char *a, const CString &b);
  friend CString operator+(const CString &a, char b);
  friend CString operator+(char a, const CString &b);

  int GetLength() const { return GetData()->nDataLength; }
  bool IsEmpty() const { return GetData()->nDataLength == 0; }
  void Empty();

  char GetAt(int nIndex) const { return m_pchData[nIndex]; }
  // Any integer index (an int-only overload would be ambiguous with the
  // built-in subscript of the text pointer for unsigned indexes).
  template <class Index>
    requires std::is_integral_v<Index>
  char operator[](Index nIndex) const {
    return m_pchData[nIndex];
  }
  void SetAt(int nIndex, char ch);
  operator const char *() const { return m_pchData; }

  char *GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  char *GetBufferSetLength(int nNewLength);

  int Find(char ch) const;
  int Find(const char *pszSub) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char *pszCharSet) const;

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;

  int Compare(const char *psz) const;
  int CompareNoCase(const char *psz) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimLeft();
  void TrimRight();

  // printf-style formatting. The output is measured before it is written,
  // so it never overruns. Integer conversions with an 'l' size ("%ld",
  // "%lu", "%lx" ...) take 32-bit arguments, as on the original platform.
  void Format(const char *pszFormat, ...);
  void FormatV(const char *pszFormat, va_list args);

  // The shared header of this string's block (tests and diagnostics).
  CStringData *GetData() const { return reinterpret_cast<CStringData *>(m_pchData) - 1; }
  // True when the string points at the shared empty block.
  bool IsSharedEmpty() const;

private:
  void Init();
  void AllocBuffer(int nLen);
  void Release();
  void CopyBeforeWrite();
  void AssignCopy(int nLen, const char *pch);
  void ConcatInPlace(int nLen, const char *pch);
  static CString Concat(int nLen1, const char *pch1, int nLen2, const char *pch2);

  char *m_pchData;
};
static_assert(sizeof(CString) == sizeof(char *));

bool operator==(const CString &a, const CString &b);
bool operator==(const CString &a, const char *b);
bool operator==(const char *a, const CString &b);
bool operator!=(const CString &a, const CString &b);
bool operator!=(const CString &a, const char *b);
bool operator!=(const char *a, const CString &b);

// Length of a zero-terminated text, 0 for a null pointer.
int SafeStrlen(const char *psz);
