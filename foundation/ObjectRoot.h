// Root classes, the time value, rectangle/point/size types, the file-status
// query and the debug trace hook of the class library.
#pragma once

#include <cstdint>
#include <ctime>

#include "CString.h"
#include "wintypes.h"

// Root of the library's and the model's classes. Its one operation takes one
// argument and answers 0 unless a class overrides it. The destructor is
// virtual so that deleting through a base pointer stays sound.
class CObject {
public:
  CObject() = default;
  virtual ~CObject() = default;
  virtual int Notify(void *pArg);
};

class CCmdTarget : public CObject {};

class CDocument : public CCmdTarget {
public:
  virtual void SetTitle(const char *pszTitle);
  virtual void SetPathName(const char *pszPathName, BOOL bAddToMRU = TRUE);
  const CString &GetTitle() const { return m_strTitle; }
  const CString &GetPathName() const { return m_strPathName; }

protected:
  CString m_strTitle;
  CString m_strPathName;
};

// A printf-style trace hook that marks unexpected situations. It writes
// nothing.
void DebugTrace(const char *pszFormat, ...);

// Seconds since 1 January 1970, 00:00 UTC, held in 32 bits.
class CTime {
public:
  CTime() = default;
  explicit CTime(int32_t t) : m_time(t) {}
  CTime &operator=(int32_t t) {
    m_time = t;
    return *this;
  }
  int32_t GetTime() const { return m_time; }

  // Local broken-down time; copied into *ptm when given. Null when the
  // conversion fails.
  struct tm *GetLocalTm(struct tm *ptm = nullptr) const;
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;

  // The date, or the time with seconds, in the thread locale's conventions
  // (defined with the other date and time texts).
  static void FormatDate(CString &out, const CTime &time, BOOL bLong, const char *pszPicture);
  static void FormatTime(CString &out, const CTime &time, const char *pszPicture);

private:
  int Field(int std::tm::*field, int offset) const;
  int32_t m_time = 0;
};

struct CSize;

// Coordinate sums wrap around in 32 bits as on the original platform, so a
// rectangle read from a report can never reach signed overflow.
inline LONG AddLong(LONG a, LONG b) { return LONG(uint32_t(a) + uint32_t(b)); }
inline LONG SubLong(LONG a, LONG b) { return LONG(uint32_t(a) - uint32_t(b)); }

struct CPoint {
  LONG x, y;
  CPoint() {}
  CPoint(LONG initX, LONG initY) : x(initX), y(initY) {}
  explicit CPoint(DWORD packed) : x(SHORT(packed & 0xFFFF)), y(SHORT(packed >> 16)) {}
  void Offset(LONG dx, LONG dy) {
    x = AddLong(x, dx);
    y = AddLong(y, dy);
  }
  bool operator!=(const CPoint &o) const { return x != o.x || y != o.y; }
  bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
};
static_assert(sizeof(CPoint) == 8);

struct CSize {
  LONG cx, cy;
  CSize() {}
  CSize(LONG initCX, LONG initCY) : cx(initCX), cy(initCY) {}
  explicit CSize(DWORD packed) : cx(SHORT(packed & 0xFFFF)), cy(SHORT(packed >> 16)) {}
  bool operator!=(const CSize &o) const { return cx != o.cx || cy != o.cy; }
  bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
};
static_assert(sizeof(CSize) == 8);

struct CRect {
  LONG left, top, right, bottom;

  CRect() {}
  CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
  CRect(const CPoint &pt, const CSize &sz)
      : left(pt.x), top(pt.y), right(AddLong(pt.x, sz.cx)), bottom(AddLong(pt.y, sz.cy)) {}

  void SetRect(LONG l, LONG t, LONG r, LONG b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const CRect &o) { *this = o; }

  LONG Width() const { return SubLong(right, left); }
  LONG Height() const { return SubLong(bottom, top); }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint &BottomRight() { return *reinterpret_cast<CPoint *>(&right); }
  const CPoint &BottomRight() const { return *reinterpret_cast<const CPoint *>(&right); }
  CPoint &TopLeft() { return *reinterpret_cast<CPoint *>(&left); }

  bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const CRect &o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CRect &o) const { return !(*this == o); }

  void OffsetRect(LONG dx, LONG dy);
  void InflateRect(LONG dx, LONG dy);
  // 1 with the overlap (empty when the two only touch), 0 and all zeros
  // when they are apart.
  BOOL IntersectRect(const CRect &a, const CRect &b);
  // Bounding rectangle of both; empty rectangles are not skipped.
  BOOL UnionRect(const CRect &a, const CRect &b);
  CRect operator|(const CRect &o) const;
};
static_assert(sizeof(CRect) == 16);

struct CFileStatus {
  CTime m_ctime;     // creation
  CTime m_mtime;     // last modification
  CTime m_atime;     // last access
  LONG m_size;       // bytes
  BYTE m_attribute;  // 0x10 directory, 0x01 read-only
  char m_szFullName[MAX_PATH];
};

class CFile {
public:
  // 1 and the file's status, or 0 (status untouched) when it cannot be read.
  static BOOL GetStatus(const char *pszFileName, CFileStatus &rStatus);
};
