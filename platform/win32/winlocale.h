// Locale information and number, currency, date and time formatting by
// locale identifier, as the Windows API gave them to the converter.
//
// The locales are a built-in table of the product's languages (English US
// and UK, French, German, Dutch, Spanish, Swedish, Italian, Finnish); texts
// are code page 1252 bytes. The thread locale is process-wide state here
// (the converter runs on one thread) and starts as English (United States).
//
// Every function that writes text follows the same buffer rule: with a
// buffer size of 0 it answers the size needed, terminator included; with a
// size that is too small it answers 0 and writes nothing; otherwise it
// writes the zero-terminated text and answers its size with the terminator.
// 0 also answers an unknown locale, an unknown query or an invalid value.
#pragma once

#include "wintypes.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000u;

// Locale information queries.
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
constexpr LCTYPE LOCALE_ILZERO = 0x0012;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;        // Monday; ...7 Sunday = 0x30
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;  // ... 0x37
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;      // ... 0x43
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;  // ... 0x4F
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;

// Date and time formatting options.
constexpr DWORD DATE_SHORTDATE = 0x1;
constexpr DWORD DATE_LONGDATE = 0x2;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
constexpr DWORD TIME_NOSECONDS = 0x2;
constexpr DWORD TIME_NOTIMEMARKER = 0x4;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

struct NUMBERFMTA {
  UINT NumDigits;      // 0..9
  UINT LeadingZero;    // 0 or 1
  UINT Grouping;       // 0 none, 1..9 groups of that size, 32 for 3 then 2
  LPSTR lpDecimalSep;
  LPSTR lpThousandSep;
  UINT NegativeOrder;  // 0 (1.1), 1 -1.1, 2 - 1.1, 3 1.1-, 4 1.1 -
};

struct CURRENCYFMTA {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPSTR lpDecimalSep;
  LPSTR lpThousandSep;
  UINT NegativeOrder;  // 0..15, the Windows negative currency layouts
  UINT PositiveOrder;  // 0 $1.1, 1 1.1$, 2 $ 1.1, 3 1.1 $
  LPSTR lpCurrencySymbol;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int size);
// Changes one value of the user's locale (the thread locale) for the rest of
// the process: the separators, grouping, digits, leading zero, negative
// number order, currency symbol and orders, and the date and time pictures.
// FALSE for a locale other than the user's or a value that cannot change.
BOOL SetLocaleInfoA(LCID locale, LCTYPE type, LPCSTR value);

// value: an optional '-', digits, and an optional '.' with digits. format
// null takes the locale's own conventions, and then flags may hold
// LOCALE_NOUSEROVERRIDE; with a format, flags must be 0. Rounds half away
// from zero; a value that rounds to zero has no sign.
int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA *format, LPSTR out, int size);
int GetCurrencyFormatA(LCID locale, DWORD flags, LPCSTR value, const CURRENCYFMTA *format, LPSTR out,
                       int size);

// time null: the current local time. picture null: the locale's short or
// long date (DATE_SHORTDATE, the default, or DATE_LONGDATE); a picture
// together with one of those flags is refused. Picture elements: d dd ddd
// dddd, M MM MMM MMMM, y yy yyyy, text in single quotes ('' is one quote);
// any other character is copied. The day of week is computed from the date.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size);
// Picture elements: h hh H HH, m mm, s ss, t tt, quoted text as for dates.
// TIME_NOSECONDS (TIME_NOMINUTESORSECONDS, TIME_NOTIMEMARKER) leave out
// the seconds (minutes and seconds, the marker) together with the text
// that separates them from the element before.
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size);

LCID GetThreadLocale();
// FALSE, changing nothing, for a locale the table does not hold.
BOOL SetThreadLocale(LCID locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

// The current local date and time, milliseconds included.
void GetLocalTime(SYSTEMTIME *time);

namespace vqwin {

// Formats one floating-point conversion (conversion is a printf format
// holding exactly one of %e %E %g %G %f, e.g. "%5.2e") the way the
// original runtime printed it: exponents have at least three digits
// ("1.00e+016"). Answers the length written (cut to size - 1), or -1.
int FormatDoubleMsvc(char *out, size_t size, const char *conversion, double value);

// Restores the thread locale and every value changed by SetLocaleInfoA
// when it leaves its scope.
class ScopedLocaleState {
public:
  ScopedLocaleState();
  ~ScopedLocaleState();
  ScopedLocaleState(const ScopedLocaleState &) = delete;
  ScopedLocaleState &operator=(const ScopedLocaleState &) = delete;

private:
  LCID m_thread;
  void *m_pSaved;
};

}  // namespace vqwin
