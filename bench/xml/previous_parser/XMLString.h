// The XML library's own growable, zero-terminated 8-bit text.
//
// Capacities are multiples of 64 bytes. The library uses the global
// allocator only, never the private heaps, so documents can outlive any
// datagrid. Lengths and positions are 32-bit as everywhere in the converter.
//
// A parsed document's names and texts live in the document's arena: such a
// string borrows its characters (capacity 0) and takes a buffer of its own
// the first time it grows.
#pragma once

#include <cstddef>

#include "wintypes.h"

class CXMLString {
public:
  CXMLString();
  CXMLString(const char *psz);
  explicit CXMLString(char ch);
  CXMLString(const CXMLString &src);
  CXMLString(CXMLString &&src) noexcept;
  virtual ~CXMLString();

  CXMLString &operator=(const CXMLString &src);
  CXMLString &operator=(CXMLString &&src) noexcept;
  CXMLString &operator=(const char *psz);

  CXMLString &operator+=(const char *psz);
  CXMLString &operator+=(const CXMLString &src);
  CXMLString &operator+=(char ch);
  // Appends count characters (zero bytes included).
  void Append(const char *pch, int count);

  // Characters behind pos move up; count < 0 takes the whole of psz.
  void Insert(int pos, const char *psz, int count = -1);

  CXMLString Left(int count) const;
  CXMLString Right(int count) const;
  CXMLString Mid(int first, int count = -1) const;

  int TrimLeft();
  void TrimRight();
  // Replaces every occurrence left to right; answers how many.
  int Replace(const char *pszOld, const char *pszNew);

  int Find(char ch) const;
  int Find(const char *psz) const;
  int FindOneOf(const char *pszSet) const;
  char GetAt(int index) const;

  char *GetBuffer();
  void ReleaseBuffer(int length = -1);
  char TakeFirst();
  void Empty();
  // Shortens the text to length characters, keeping the buffer.
  void Truncate(int length);
  // Capacity for n characters; 0 when the allocation failed.
  BOOL Grow(int n);

  int GetLength() const { return m_nLength; }
  int GetCapacity() const { return m_nCapacity; }
  bool IsEmpty() const { return m_nLength == 0; }
  // Never null: an empty string without buffer gives "".
  const char *GetString() const { return m_pBuffer ? m_pBuffer : ""; }
  operator const char *() const { return GetString(); }
  bool operator==(const char *psz) const;

private:
  friend class CXMLParser;
  // Points at length characters and a terminator that outlive this string;
  // nothing is freed for them.
  void Borrow(char *pch, int length);

  // Makes room for count more characters; false (and no buffer) on failure.
  bool Reserve(int count);
  bool Reallocate(int capacity);

  char *m_pBuffer = nullptr;
  int m_nCapacity = 0;
  int m_nLength = 0;
  int m_nLocks = 0;
  bool m_bBorrowed = false;
};
