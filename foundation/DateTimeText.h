// Dates and times as text in the conventions of the thread's locale: of the
// current moment, of a CTime, or of a file's modification time. A picture
// (such as "dd/MM/yyyy" or "HH:mm") decides the layout when given;
// otherwise the locale's short or long date, or its time format. Every
// function leaves the output empty when the text cannot be made.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"
#include "winlocale.h"
#include "wintypes.h"

// The local-time fields of a time value (day of week 0 Sunday .. 6,
// milliseconds 0). 0, leaving the record untouched, when the time has no
// local form.
BOOL GetAsSystemTime(const CTime &time, SYSTEMTIME &st);

// pTime null: the current local time.
void FormatDate(CString &out, BOOL bLong, const SYSTEMTIME *pTime, const char *pszPicture);
// bSeconds 0 leaves the seconds out, also of a picture.
void FormatTime(CString &out, BOOL bSeconds, const SYSTEMTIME *pTime, const char *pszPicture);

void FormatFileDate(CString &out, const char *pszPath, BOOL bLong, const char *pszPicture);
void FormatFileTime(CString &out, const char *pszPath, const char *pszPicture);
