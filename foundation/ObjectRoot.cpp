/*
 * Implements the library's root classes, local time fields, rectangle arithmetic and file status.
 * The CTime getters share one path through Field and GetLocalTm, so a failed conversion reads as 0
 * in each of them. Rectangle moves use the wrapping sums, while GetStatus narrows system values to
 * the 32-bit fields of CFileStatus.
 */
#include "ObjectRoot.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CObject::Notify(void *) { return 0; }

void CDocument::SetTitle(const char *pszTitle) { m_strTitle = pszTitle; }

void CDocument::SetPathName(const char *pszPathName, BOOL) { m_strPathName = pszPathName; }

void DebugTrace(const char *, ...) {}

// ---- CTime ----------------------------------------------------------------------

struct tm *CTime::GetLocalTm(struct tm *ptm) const {
  time_t t = m_time;
  struct tm *local = std::localtime(&t);
  if (!local) return nullptr;
  // Without ptm the result is localtime's shared buffer, which a later conversion overwrites.
  if (!ptm) return local;
  *ptm = *local;
  return ptm;
}

// The offset turns tm's counting into the caller's: tm_year 124 plus 1900 gives 2024, and tm_wday
// 0 plus 1 makes Sunday 1.
int CTime::Field(int std::tm::*field, int offset) const {
  struct tm *local = GetLocalTm();
  return local ? local->*field + offset : 0;
}

int CTime::GetYear() const { return Field(&tm::tm_year, 1900); }
int CTime::GetMonth() const { return Field(&tm::tm_mon, 1); }
int CTime::GetDay() const { return Field(&tm::tm_mday, 0); }
int CTime::GetHour() const { return Field(&tm::tm_hour, 0); }
int CTime::GetMinute() const { return Field(&tm::tm_min, 0); }
int CTime::GetSecond() const { return Field(&tm::tm_sec, 0); }
int CTime::GetDayOfWeek() const { return Field(&tm::tm_wday, 1); }

// ---- CRect ----------------------------------------------------------------------

void CRect::OffsetRect(LONG dx, LONG dy) {
  left = AddLong(left, dx);
  right = AddLong(right, dx);
  top = AddLong(top, dy);
  bottom = AddLong(bottom, dy);
}

void CRect::InflateRect(LONG dx, LONG dy) {
  // Each side moves by the full amount, so the width grows by 2 * dx; negative amounts shrink the
  // rectangle.
  left = SubLong(left, dx);
  right = AddLong(right, dx);
  top = SubLong(top, dy);
  bottom = AddLong(bottom, dy);
}

BOOL CRect::IntersectRect(const CRect &a, const CRect &b) {
  if (a.right >= b.left && b.right >= a.left && b.bottom >= a.top && a.bottom >= b.top) {
    // SetRect takes its values by copy, so this rectangle may itself be a or b.
    SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom));
    return 1;
  }
  SetRectEmpty();
  return 0;
}

BOOL CRect::UnionRect(const CRect &a, const CRect &b) {
  SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom));
  return 1;
}

CRect CRect::operator|(const CRect &o) const {
  CRect r;
  r.UnionRect(*this, o);
  return r;
}

// ---- CFile ----------------------------------------------------------------------

namespace {
// The read-only attribute is a property of the file: a file without write
// bits is read-only even for a user (root) whom access() would let write.
bool Writable(const char *pszFileName, mode_t mode) {
  return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(pszFileName, W_OK) == 0;
}
}  // namespace

BOOL CFile::GetStatus(const char *pszFileName, CFileStatus &rStatus) {
  struct statx sx;
  if (!pszFileName || statx(AT_FDCWD, pszFileName, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return 0;
  int32_t mtime = int32_t(sx.stx_mtime.tv_sec);
  int32_t btime = (sx.stx_mask & STATX_BTIME) ? int32_t(sx.stx_btime.tv_sec) : 0;
  int32_t atime = int32_t(sx.stx_atime.tv_sec);
  rStatus.m_mtime = CTime(mtime);
  // A creation time that the file system does not supply reads as 0 and is replaced by the
  // modification time.
  rStatus.m_ctime = CTime(btime ? btime : mtime);
  rStatus.m_atime = CTime(atime ? atime : mtime);
  // Sizes above 2147483647 are reported as that value instead of turning negative.
  rStatus.m_size = LONG(std::min<uint64_t>(sx.stx_size, uint64_t(INT32_MAX)));
  BYTE attr = S_ISDIR(sx.stx_mode) ? 0x10 : 0;
  // Read-only means readable but not writable; a file that cannot be read does not get the bit.
  if (access(pszFileName, R_OK) == 0 && !Writable(pszFileName, sx.stx_mode)) attr |= 0x01;
  rStatus.m_attribute = attr;
  std::strncpy(rStatus.m_szFullName, pszFileName, MAX_PATH - 1);
  // strncpy adds no terminator when the name fills the whole count, so a long path is cut and
  // ended here.
  rStatus.m_szFullName[MAX_PATH - 1] = '\0';
  return 1;
}
