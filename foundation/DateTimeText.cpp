#include "DateTimeText.h"

#include <ctime>

namespace {

using SystemFormatter = int (*)(LCID, DWORD, const SYSTEMTIME *, LPCSTR, LPSTR, int);

// Asks the needed length first (with the query's options), then writes the
// text into a buffer of that size.
void FormatWithSystem(CString &out, SystemFormatter format, DWORD queryFlags, DWORD flags, const SYSTEMTIME *pTime,
                      const char *pszPicture) {
  // The current time is taken once: asked twice, a text that grows between
  // the two calls ("9:59" to "10:00") would no longer fit its buffer.
  SYSTEMTIME now;
  if (!pTime) {
    GetLocalTime(&now);
    pTime = &now;
  }
  int needed = format(LOCALE_USER_DEFAULT, queryFlags, pTime, pszPicture, nullptr, 0);
  if (needed <= 0) {
    out.Empty();
    return;
  }
  char *buffer = out.GetBuffer(needed);
  int written = format(LOCALE_USER_DEFAULT, flags, pTime, pszPicture, buffer, needed);
  if (written <= 0) {
    out.ReleaseBuffer(0);
    out.Empty();
    return;
  }
  out.ReleaseBuffer(written - 1);
}

// The modification time of a file as a system time record.
BOOL FileTime(const char *pszPath, SYSTEMTIME &st) {
  CFileStatus status;
  return pszPath && CFile::GetStatus(pszPath, status) && GetAsSystemTime(status.m_mtime, st);
}

}  // namespace

BOOL GetAsSystemTime(const CTime &time, SYSTEMTIME &st) {
  struct tm local;
  if (!time.GetLocalTm(&local)) return 0;
  st.wYear = WORD(local.tm_year + 1900);
  st.wMonth = WORD(local.tm_mon + 1);
  st.wDayOfWeek = WORD(local.tm_wday);
  st.wDay = WORD(local.tm_mday);
  st.wHour = WORD(local.tm_hour);
  st.wMinute = WORD(local.tm_min);
  st.wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec);
  st.wMilliseconds = 0;
  return 1;
}

void FormatDate(CString &out, BOOL bLong, const SYSTEMTIME *pTime, const char *pszPicture) {
  DWORD flags = pszPicture ? 0 : (bLong ? DATE_LONGDATE : DATE_SHORTDATE);
  FormatWithSystem(out, GetDateFormatA, flags, flags, pTime, pszPicture);
}

void FormatTime(CString &out, BOOL bSeconds, const SYSTEMTIME *pTime, const char *pszPicture) {
  FormatWithSystem(out, GetTimeFormatA, 0, bSeconds ? 0 : TIME_NOSECONDS, pTime, pszPicture);
}

void FormatFileDate(CString &out, const char *pszPath, BOOL bLong, const char *pszPicture) {
  SYSTEMTIME st;
  if (FileTime(pszPath, st)) FormatDate(out, bLong, &st, pszPicture);
  else out.Empty();
}

void FormatFileTime(CString &out, const char *pszPath, const char *pszPicture) {
  SYSTEMTIME st;
  if (FileTime(pszPath, st)) FormatTime(out, TRUE, &st, pszPicture);
  else out.Empty();
}

void CTime::FormatDate(CString &out, const CTime &time, BOOL bLong, const char *pszPicture) {
  SYSTEMTIME st;
  if (GetAsSystemTime(time, st)) ::FormatDate(out, bLong, &st, pszPicture);
  else out.Empty();
}

void CTime::FormatTime(CString &out, const CTime &time, const char *pszPicture) {
  SYSTEMTIME st;
  if (GetAsSystemTime(time, st)) ::FormatTime(out, TRUE, &st, pszPicture);
  else out.Empty();
}
