/*
 * Answers locale queries from a built-in table and formats numbers, money, dates and times from
 * the same values. A request resolves its locale identifier to a table row, then LocaleValue
 * prefers a value set through SetLocaleInfoA over the row's own, unless the caller asks to ignore
 * such changes. The formatters turn these values into a layout or a picture, build the text as a
 * string and hand it to PutText, which applies one buffer rule. Two globals, the current locale
 * and the map of changed values, are shared by all calls; ScopedLocaleState saves both and puts
 * them back when it ends.
 */
#include "winlocale.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/time.h>
#include <utility>
#include <vector>
#include <cstdlib>

namespace {

// One locale of the table. Day names run Monday to Sunday, as the locale
// queries number them.
struct LocaleRecord {
  // Rows are filled by position, so the order of these members must match the order in the table.
  // Numeric settings are kept as text because queries return text; LocaleInt converts them where a
  // number is needed.
  LCID lcid;
  const char *language, *abbrevLanguage, *country;
  const char *decimal, *thousand, *grouping, *digits, *leadingZero, *negNumber, *list;
  const char *currency, *intlSymbol, *monDecimal, *monThousand, *monGrouping, *currDigits, *posCurrency,
      *negCurrency;
  const char *dateSep, *timeSep, *shortDate, *longDate, *timeFormat, *am, *pm;
  const char *days[7], *abbrevDays[7], *months[12], *abbrevMonths[12];
};

// Code page 1252: \x80 euro, \xA0 no-break space, \xA3 pound.
const LocaleRecord kLocales[] = {
    {0x0409, "English (United States)", "ENU", "United States",
     ".", ",", "3;0", "2", "1", "1", ",",
     "$", "USD", ".", ",", "3;0", "2", "0", "0",
     "/", ":", "M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt", "AM", "PM",
     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {0x0809, "English (United Kingdom)", "ENG", "United Kingdom",
     ".", ",", "3;0", "2", "1", "1", ",",
     "\xA3", "GBP", ".", ",", "3;0", "2", "0", "1",
     "/", ":", "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", "AM", "PM",
     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {0x040C, "French (France)", "FRA", "France",
     ",", "\xA0", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", "\xA0", "3;0", "2", "3", "8",
     "/", ":", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "", "",
     {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."},
     {"janvier", "f\xE9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xFBt", "septembre", "octobre",
      "novembre", "d\xE9" "cembre"},
     {"janv.", "f\xE9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xFBt", "sept.", "oct.", "nov.",
      "d\xE9" "c."}},
    {0x0407, "German (Germany)", "DEU", "Germany",
     ",", ".", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", ".", "3;0", "2", "3", "8",
     ".", ":", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "", "",
     {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
     {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
    {0x0413, "Dutch (Netherlands)", "NLD", "Netherlands",
     ",", ".", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", ".", "3;0", "2", "2", "12",
     "-", ":", "d-M-yyyy", "dddd d MMMM yyyy", "H:mm:ss", "", "",
     {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"},
     {"ma", "di", "wo", "do", "vr", "za", "zo"},
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
      "november", "december"},
     {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"}},
    {0x0C0A, "Spanish (Spain)", "ESN", "Spain",
     ",", ".", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", ".", "3;0", "2", "3", "8",
     "/", ":", "dd/MM/yyyy", "dddd, dd' de 'MMMM' de 'yyyy", "H:mm:ss", "", "",
     {"lunes", "martes", "mi\xE9rcoles", "jueves", "viernes", "s\xE1" "bado", "domingo"},
     {"lun", "mar", "mi\xE9", "jue", "vie", "s\xE1" "b", "dom"},
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
      "noviembre", "diciembre"},
     {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"}},
    {0x041D, "Swedish (Sweden)", "SVE", "Sweden",
     ",", "\xA0", "3;0", "2", "1", "1", ";",
     "kr", "SEK", ",", ".", "3;0", "2", "3", "8",
     "-", ":", "yyyy-MM-dd", "'den 'd MMMM yyyy", "HH:mm:ss", "", "",
     {"m\xE5ndag", "tisdag", "onsdag", "torsdag", "fredag", "l\xF6rdag", "s\xF6ndag"},
     {"m\xE5", "ti", "on", "to", "fr", "l\xF6", "s\xF6"},
     {"januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober",
      "november", "december"},
     {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"}},
    {0x0410, "Italian (Italy)", "ITA", "Italy",
     ",", ".", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", ".", "3;0", "2", "2", "9",
     "/", ".", "dd/MM/yyyy", "dddd d MMMM yyyy", "H.mm.ss", "", "",
     {"luned\xEC", "marted\xEC", "mercoled\xEC", "gioved\xEC", "venerd\xEC", "sabato", "domenica"},
     {"lun", "mar", "mer", "gio", "ven", "sab", "dom"},
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"},
     {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"}},
    {0x040B, "Finnish (Finland)", "FIN", "Finland",
     ",", "\xA0", "3;0", "2", "1", "1", ";",
     "\x80", "EUR", ",", "\xA0", "3;0", "2", "3", "8",
     ".", ":", "d.M.yyyy", "d. MMMM'ta 'yyyy", "H:mm:ss", "", "",
     {"maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai", "sunnuntai"},
     {"ma", "ti", "ke", "to", "pe", "la", "su"},
     {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\xE4kuu", "hein\xE4kuu", "elokuu",
      "syyskuu", "lokakuu", "marraskuu", "joulukuu"},
     {"tammi", "helmi", "maalis", "huhti", "touko", "kes\xE4", "hein\xE4", "elo", "syys", "loka", "marras",
      "joulu"}},
};

constexpr LCID kDefaultLocale = 0x0409;
// The traditional-sort Spanish identifier shares the modern table.
constexpr std::pair<LCID, LCID> kAliases[] = {{0x040A, 0x0C0A}};

// Holds the lcid of a table row: it starts as one and SetThreadLocale stores only r->lcid, so
// resolving a default finds a row. It is one variable for the whole process.
LCID g_threadLocale = kDefaultLocale;
// Values changed through SetLocaleInfoA, by locale and query.
using Overrides = std::map<std::pair<LCID, LCTYPE>, std::string>;
// Keyed by the row's lcid and the query without LOCALE_NOUSEROVERRIDE, so a value set through an
// alias is found through the main identifier too.
Overrides g_overrides;

LCID ResolveLocale(LCID locale) {
  locale &= 0xFFFF;  // the sort bits do not choose another table
  if (locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) return g_threadLocale;
  for (const auto &alias : kAliases)
    if (alias.first == locale) return alias.second;
  return locale;
}

const LocaleRecord *FindRecord(LCID locale) {
  LCID id = ResolveLocale(locale);
  for (const LocaleRecord &r : kLocales)
    if (r.lcid == id) return &r;
  return nullptr;
}

// The country's own name and its three-letter abbreviation.
struct CountryNames {
  // A locale added to kLocales needs a row here as well, or LOCALE_SCOUNTRY and
  // LOCALE_SABBREVCTRYNAME fail for it.
  LCID lcid;
  const char *name, *abbrev;
};
const CountryNames kCountries[] = {
    {0x0409, "United States", "USA"}, {0x0809, "United Kingdom", "GBR"}, {0x040C, "France", "FRA"},
    {0x0407, "Deutschland", "DEU"},   {0x0413, "Nederland", "NLD"},      {0x0C0A, "Espa\xF1" "a", "ESP"},
    {0x041D, "Sverige", "SWE"},       {0x0410, "Italia", "ITA"},         {0x040B, "Suomi", "FIN"},
};

const char *const *CountryField(const LocaleRecord &r, LCTYPE type) {
  for (const CountryNames &c : kCountries)
    if (c.lcid == r.lcid) return type == LOCALE_SCOUNTRY ? &c.name : &c.abbrev;
  return nullptr;
}

// Returns the address of the field rather than its text, so null can mean an unknown query while
// an empty text, such as the French AM marker, is still a found value. The caller strips
// LOCALE_NOUSEROVERRIDE first, as the cases compare the whole type.
const char *const *FieldOf(const LocaleRecord &r, LCTYPE type) {
  switch (type) {
  case LOCALE_SCOUNTRY:
  case LOCALE_SABBREVCTRYNAME: return CountryField(r, type);
  case LOCALE_SLANGUAGE: return &r.language;
  case LOCALE_SABBREVLANGNAME: return &r.abbrevLanguage;
  case LOCALE_SENGCOUNTRY: return &r.country;
  case LOCALE_SLIST: return &r.list;
  case LOCALE_SDECIMAL: return &r.decimal;
  case LOCALE_STHOUSAND: return &r.thousand;
  case LOCALE_SGROUPING: return &r.grouping;
  case LOCALE_IDIGITS: return &r.digits;
  case LOCALE_ILZERO: return &r.leadingZero;
  case LOCALE_INEGNUMBER: return &r.negNumber;
  case LOCALE_SCURRENCY: return &r.currency;
  case LOCALE_SINTLSYMBOL: return &r.intlSymbol;
  case LOCALE_SMONDECIMALSEP: return &r.monDecimal;
  case LOCALE_SMONTHOUSANDSEP: return &r.monThousand;
  case LOCALE_SMONGROUPING: return &r.monGrouping;
  case LOCALE_ICURRDIGITS: return &r.currDigits;
  case LOCALE_ICURRENCY: return &r.posCurrency;
  case LOCALE_INEGCURR: return &r.negCurrency;
  case LOCALE_SDATE: return &r.dateSep;
  case LOCALE_STIME: return &r.timeSep;
  case LOCALE_SSHORTDATE: return &r.shortDate;
  case LOCALE_SLONGDATE: return &r.longDate;
  case LOCALE_STIMEFORMAT: return &r.timeFormat;
  case LOCALE_S1159: return &r.am;
  case LOCALE_S2359: return &r.pm;
  default: break;
  }
  // The names of a group have consecutive query numbers, so the offset from the first is the array
  // index: LOCALE_SDAYNAME1 + 2 gives days[2], Wednesday in the English rows.
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) return &r.days[type - LOCALE_SDAYNAME1];
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
    return &r.abbrevDays[type - LOCALE_SABBREVDAYNAME1];
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) return &r.months[type - LOCALE_SMONTHNAME1];
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
    return &r.abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
  return nullptr;
}

// Day and month names, LOCALE_SDATE, LOCALE_STIME and LOCALE_SLIST are refused, and so is a type
// with extra flag bits, since the whole value is compared.
bool IsOverridable(LCTYPE type) {
  switch (type) {
  case LOCALE_SDECIMAL: case LOCALE_STHOUSAND: case LOCALE_SGROUPING: case LOCALE_IDIGITS:
  case LOCALE_ILZERO: case LOCALE_INEGNUMBER: case LOCALE_SCURRENCY: case LOCALE_SMONDECIMALSEP:
  case LOCALE_SMONTHOUSANDSEP: case LOCALE_SMONGROUPING: case LOCALE_ICURRDIGITS: case LOCALE_ICURRENCY:
  case LOCALE_INEGCURR: case LOCALE_SSHORTDATE: case LOCALE_SLONGDATE: case LOCALE_STIMEFORMAT:
  case LOCALE_S1159: case LOCALE_S2359:
    return true;
  default:
    return false;
  }
}

// The value of a query, the user's changes first unless they are to be
// ignored; std::string() with ok false for an unknown locale or query.
std::string LocaleValue(LCID locale, LCTYPE type, bool &ok) {
  bool noOverride = (type & LOCALE_NOUSEROVERRIDE) != 0;
  type &= ~LOCALE_NOUSEROVERRIDE;
  ok = false;
  const LocaleRecord *r = FindRecord(locale);
  if (!r) return std::string();
  // Both answers are computed, not stored: the identifier as four hex digits, 0x040C giving
  // "040c", and one code page for all locales, matching the bytes used in the table. Neither can
  // be overridden.
  if (type == LOCALE_ILANGUAGE || type == LOCALE_IDEFAULTANSICODEPAGE) {
    char text[16];
    if (type == LOCALE_ILANGUAGE) std::snprintf(text, sizeof text, "%04x", unsigned(r->lcid));
    else std::snprintf(text, sizeof text, "1252");
    ok = true;
    return text;
  }
  const char *const *field = FieldOf(*r, type);
  if (!field) return std::string();
  ok = true;
  if (!noOverride) {
    auto it = g_overrides.find({r->lcid, type});
    if (it != g_overrides.end()) return it->second;
  }
  return *field;
}

// An unknown locale, an unknown query and a text without leading digits all give 0. A user value
// such as "-1" becomes a huge UINT in the callers, which their range checks then reject.
int LocaleInt(LCID locale, LCTYPE type) {
  bool ok;
  std::string v = LocaleValue(locale, type, ok);
  return ok ? std::atoi(v.c_str()) : 0;
}

// The buffer rule shared by every writing function.
int PutText(const std::string &text, LPSTR out, int size) {
  // Counts the terminator, so an empty text still returns 1 and 0 is left to mean failure. Size 0
  // only asks for the length; a buffer that is too small is left untouched. "1,234.50" needs 9.
  int needed = int(text.size()) + 1;
  if (size == 0) return needed;
  if (size < 0 || !out || size < needed) return 0;
  std::memcpy(out, text.c_str(), size_t(needed));
  return needed;
}

// ---- numbers ----------------------------------------------------------------------

struct NumberLayout {
  // FormatMagnitude checks these three. negativeOrder indexes either the number or the currency
  // patterns, so its limit is checked by the public functions instead.
  UINT digits, leadingZero, grouping;
  std::string decimal, thousand;
  UINT negativeOrder;
};

// "3;0" style grouping text -> the single-number form of NUMBERFMT.
UINT GroupingFromText(const std::string &text) {
  // "3;2;0" gives 32, a group of three and then groups of two; "3;0" gives 3. A text that is empty
  // or does not start with a digit gives 0, which turns grouping off.
  if (text.size() >= 3 && text[0] == '3' && text[2] == '2') return 32;
  return text.empty() || text[0] < '0' || text[0] > '9' ? 0 : UINT(text[0] - '0');
}

// Splits "-123.45" into sign, integer digits and fraction digits.
bool SplitValue(LPCSTR value, bool &negative, std::string &whole, std::string &fraction) {
  // Digits are appended below, so whole and fraction must come in empty.
  if (!value) return false;
  const char *p = value;
  negative = *p == '-';
  if (negative) ++p;
  while (*p >= '0' && *p <= '9') whole += *p++;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') fraction += *p++;
  }
  // The whole text must be used up and hold at least one digit: ".5" and "5." pass, while ".",
  // "+1", "1,000" and "1e3" fail.
  return *p == '\0' && !(whole.empty() && fraction.empty());
}

// Rounds the digits to the given fraction length, half away from zero.
void RoundDigits(std::string &whole, std::string &fraction, UINT digits) {
  if (fraction.size() <= digits) {
    fraction.append(digits - fraction.size(), '0');
    return;
  }
  // Only the first dropped digit decides. The work is done on text, so long values keep all their
  // digits.
  bool up = fraction[digits] >= '5';
  fraction.resize(digits);
  if (!up) return;
  // Joining both parts lets a carry cross the decimal point. 9.995 to two digits: fraction "99",
  // all "999" becomes "000", and a leading 1 makes "1000", split again into "10" and "00".
  std::string all = whole + fraction;
  int i = int(all.size()) - 1;
  for (; i >= 0 && all[size_t(i)] == '9'; --i) all[size_t(i)] = '0';
  // i is below 0 when all digits were nines, or when there were none, as for .6 rounded to no
  // digits, which gives "1".
  if (i < 0) all.insert(all.begin(), '1');
  else ++all[size_t(i)];
  whole = all.substr(0, all.size() - digits);
  fraction = all.substr(all.size() - digits);
}

std::string GroupWhole(const std::string &whole, UINT grouping, const std::string &sep) {
  if (grouping == 0 || sep.empty()) return whole;
  std::string out;
  // 32 means a last group of three and groups of two before it: 1234567 becomes "12,34,567", while
  // 3 gives "1,234,567".
  size_t group = grouping == 32 ? 3 : grouping;
  size_t count = 0;
  for (size_t i = whole.size(); i-- > 0;) {
    if (count == group) {
      out.insert(0, sep);
      count = 0;
      if (grouping == 32) group = 2;
    }
    out.insert(out.begin(), whole[i]);
    ++count;
  }
  return out;
}

// The unsigned number text, or false for an invalid value or layout.
bool FormatMagnitude(LPCSTR value, const NumberLayout &layout, bool &negative, std::string &text) {
  std::string whole, fraction;
  // Bounds values that come from the caller or from user settings; digits is also the length
  // RoundDigits pads to, so a huge one would ask for a huge string.
  if (layout.digits > 9 || layout.leadingZero > 1 || (layout.grouping > 9 && layout.grouping != 32)) return false;
  if (!SplitValue(value, negative, whole, fraction)) return false;
  RoundDigits(whole, fraction, layout.digits);
  size_t firstNonZero = whole.find_first_not_of('0');
  whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
  // Must follow rounding: -0.004 with two digits has become 0.00 and gets no minus sign or
  // brackets.
  if (whole.empty() && fraction.find_first_not_of('0') == std::string::npos) negative = false;
  // With no fraction digits an empty whole part would give an empty number, so a 0 is shown even
  // when leadingZero is off. With two digits and leadingZero off, 0.5 is ".50".
  if (whole.empty() && (layout.leadingZero || layout.digits == 0)) whole = "0";
  text = GroupWhole(whole, layout.grouping, layout.thousand);
  if (layout.digits) text += layout.decimal + fraction;
  return true;
}

bool LayoutFromFormat(LCID locale, DWORD flags, const NUMBERFMTA *format, NumberLayout &layout) {
  if (format) {
    // An explicit format replaces the locale's settings completely, so flags that choose among
    // those settings are refused with it.
    if (flags || !format->lpDecimalSep || !format->lpThousandSep) return false;
    layout = {format->NumDigits, format->LeadingZero, format->Grouping, format->lpDecimalSep,
              format->lpThousandSep, format->NegativeOrder};
    return true;
  }
  if (flags & ~LOCALE_NOUSEROVERRIDE) return false;
  LCTYPE o = flags & LOCALE_NOUSEROVERRIDE;
  bool ok;
  layout.decimal = LocaleValue(locale, LOCALE_SDECIMAL | o, ok);
  if (!ok) return false;
  layout.thousand = LocaleValue(locale, LOCALE_STHOUSAND | o, ok);
  layout.grouping = GroupingFromText(LocaleValue(locale, LOCALE_SGROUPING | o, ok));
  layout.digits = UINT(LocaleInt(locale, LOCALE_IDIGITS | o));
  layout.leadingZero = UINT(LocaleInt(locale, LOCALE_ILZERO | o));
  layout.negativeOrder = UINT(LocaleInt(locale, LOCALE_INEGNUMBER | o));
  return true;
}

// Applies a Windows negative currency layout: 's' stands for the symbol,
// 'n' for the number.
const char *const kNegativeCurrency[16] = {"(sn)", "-sn", "s-n", "sn-", "(ns)", "-ns", "n-s", "ns-",
                                           "-n s", "-s n", "n s-", "s n-", "s -n", "n- s", "(s n)", "(n s)"};
// The order number is the index in all three tables, so entries must keep their places; callers
// check 15, 3 and 4 as the highest.
const char *const kPositiveCurrency[4] = {"sn", "ns", "s n", "n s"};
const char *const kNegativeNumber[5] = {"(n)", "-n", "- n", "n-", "n -"};

std::string ApplyLayout(const char *layout, const std::string &number, const std::string &symbol) {
  std::string out;
  // Only the pattern is scanned, so an n or s inside the symbol is copied as it is.
  for (const char *p = layout; *p; ++p) {
    if (*p == 'n') out += number;
    else if (*p == 's') out += symbol;
    else out += *p;
  }
  return out;
}

// ---- dates and times ------------------------------------------------------------

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; ValidDate tests the month before it calls this.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// 0 Sunday .. 6 Saturday (Zeller's congruence, Gregorian).
int DayOfWeek(int y, int m, int d) {
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m < 3) {
    m += 12;
    --y;
  }
  // 1 January 2024 is taken as month 13 of 2023: (1 + 36 + 2023 + 505 - 20 + 5) % 7 = 2, Monday
  // counted from Saturday, and the next line turns it into 1.
  int h = (d + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 Saturday
  return (h + 6) % 7;
}

// wDayOfWeek is not looked at, since DateText works the weekday out from the date. 29 February
// passes only in leap years: 2000 has one, 1900 does not.
bool ValidDate(const SYSTEMTIME &t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth);
}

bool ValidTime(const SYSTEMTIME &t) { return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60; }

// One element of a picture: a run of one letter, or literal text.
struct PictureItem {
  char letter;  // 0 for literal text
  size_t count;
  std::string text;
};

// Neighbouring literal characters, quoted or not, end up in one item, which DropElements relies on
// when it removes the single item before an element. "'den 'd MMMM yyyy" gives "den ", d, " ",
// MMMM, " ", yyyy.
std::vector<PictureItem> SplitPicture(const char *picture, const char *letters) {
  std::vector<PictureItem> items;
  auto literal = [&items](char c) {
    if (items.empty() || items.back().letter) items.push_back({0, 0, std::string()});
    items.back().text += c;
  };
  for (const char *p = picture; *p;) {
    if (*p == '\'') {
      ++p;
      if (*p == '\'') {  // '' outside quotes
        literal(*p++);
        continue;
      }
      // Inside quotes a doubled quote stands for one quote character, and picture letters are
      // plain text. A quote that is not closed runs to the end of the picture.
      while (*p) {
        if (*p == '\'' && p[1] == '\'') {
          literal('\'');
          p += 2;
        } else if (*p == '\'') {
          ++p;
          break;
        } else {
          literal(*p++);
        }
      }
      continue;
    }
    if (std::strchr(letters, *p)) {
      size_t n = 0;
      char c = *p;
      while (p[n] == c) ++n;
      items.push_back({c, n, std::string()});
      p += n;
      continue;
    }
    literal(*p++);
  }
  return items;
}

std::string Number(int value, size_t width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", int(width), value);
  return text;
}

std::string Name(LCID locale, LCTYPE type) {
  bool ok;
  return LocaleValue(locale, type, ok);
}

std::string DateText(LCID locale, const SYSTEMTIME &t, const char *picture) {
  std::string out;
  int dow = DayOfWeek(t.wYear, t.wMonth, t.wDay);
  // DayOfWeek counts from Sunday and the name queries from Monday: Sunday 0 becomes 6, Monday 1
  // becomes 0.
  LCTYPE dayIndex = LCTYPE((dow + 6) % 7);  // Monday first
  for (const PictureItem &item : SplitPicture(picture, "dMy")) {
    switch (item.letter) {
    case 'd':
      // One or two letters print the number, three the short name, four or more the full name; the
      // months below work alike.
      if (item.count <= 2) out += Number(t.wDay, item.count);
      else out += Name(locale, (item.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayIndex);
      break;
    case 'M':
      if (item.count <= 2) out += Number(t.wMonth, item.count);
      else out += Name(locale, (item.count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + t.wMonth - 1);
      break;
    case 'y':
      // For 2005, y gives "5", yy "05" and three or more letters "2005".
      out += item.count <= 2 ? Number(t.wYear % 100, item.count) : Number(t.wYear, 1);
      break;
    default:
      out += item.text;
    }
  }
  return out;
}

// Drops the elements of the given letters with the literal text before each.
void DropElements(std::vector<PictureItem> &items, const char *letters) {
  for (size_t i = 0; i < items.size();) {
    // The letter is tested first because strchr would match the 0 of a literal item with the end
    // of letters.
    if (items[i].letter && std::strchr(letters, items[i].letter)) {
      // Takes the separator along: "h:mm:ss tt" without m and s becomes "h tt", and without s
      // alone "h:mm tt".
      size_t from = i > 0 && !items[i - 1].letter ? i - 1 : i;
      items.erase(items.begin() + long(from), items.begin() + long(i) + 1);
      i = from;
    } else {
      ++i;
    }
  }
}

std::string TimeText(LCID locale, DWORD flags, const SYSTEMTIME &t, const char *picture) {
  std::vector<PictureItem> items = SplitPicture(picture, "hHmst");
  if (flags & TIME_NOMINUTESORSECONDS) DropElements(items, "ms");
  else if (flags & TIME_NOSECONDS) DropElements(items, "s");
  if (flags & TIME_NOTIMEMARKER) DropElements(items, "t");
  std::string out;
  // Midnight and noon both show 12, and 13 shows 1.
  int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
  std::string marker = Name(locale, t.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
  for (const PictureItem &item : items) {
    size_t width = item.count > 1 ? 2 : 1;
    switch (item.letter) {
    case 'h': out += Number((flags & TIME_FORCE24HOURFORMAT) ? t.wHour : hour12, width); break;
    case 'H': out += Number(t.wHour, width); break;
    case 'm': out += Number(t.wMinute, width); break;
    case 's': out += Number(t.wSecond, width); break;
    case 't':
      // A single t takes the first character of the marker; substr accepts an empty marker and
      // gives empty text.
      if (!(flags & TIME_FORCE24HOURFORMAT)) out += item.count == 1 ? marker.substr(0, 1) : marker;
      break;
    default: out += item.text;
    }
  }
  return out;
}

}  // namespace

// ---- the interface -------------------------------------------------------------

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int size) {
  bool ok;
  std::string value = LocaleValue(locale, type, ok);
  return ok ? PutText(value, out, size) : 0;
}

BOOL SetLocaleInfoA(LCID locale, LCTYPE type, LPCSTR value) {
  const LocaleRecord *r = FindRecord(locale);
  // Changes are taken only for the current locale. The value is stored as given; the formatters
  // test numeric settings when they use them.
  if (!value || !r || ResolveLocale(locale) != g_threadLocale || !IsOverridable(type)) return FALSE;
  // The entry outlives a switch to another locale and applies again when this one is queried,
  // until it is overwritten or a ScopedLocaleState restores the map.
  g_overrides[{r->lcid, type}] = value;
  return TRUE;
}

int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA *format, LPSTR out, int size) {
  NumberLayout layout;
  if (!FindRecord(locale) || !LayoutFromFormat(locale, flags, format, layout) || layout.negativeOrder > 4)
    return 0;
  bool negative;
  std::string number;
  if (!FormatMagnitude(value, layout, negative, number)) return 0;
  return PutText(negative ? ApplyLayout(kNegativeNumber[layout.negativeOrder], number, "") : number, out, size);
}

int GetCurrencyFormatA(LCID locale, DWORD flags, LPCSTR value, const CURRENCYFMTA *format, LPSTR out,
                       int size) {
  if (!FindRecord(locale)) return 0;
  NumberLayout layout;
  UINT positiveOrder;
  std::string symbol;
  if (format) {
    if (flags || !format->lpDecimalSep || !format->lpThousandSep || !format->lpCurrencySymbol) return 0;
    layout = {format->NumDigits, format->LeadingZero, format->Grouping, format->lpDecimalSep,
              format->lpThousandSep, format->NegativeOrder};
    positiveOrder = format->PositiveOrder;
    symbol = format->lpCurrencySymbol;
  } else {
    if (flags & ~LOCALE_NOUSEROVERRIDE) return 0;
    LCTYPE o = flags & LOCALE_NOUSEROVERRIDE;
    bool ok;
    // ok is not tested here, as the locale is known to exist and each of these queries has a field
    // in its row.
    layout.decimal = LocaleValue(locale, LOCALE_SMONDECIMALSEP | o, ok);
    layout.thousand = LocaleValue(locale, LOCALE_SMONTHOUSANDSEP | o, ok);
    layout.grouping = GroupingFromText(LocaleValue(locale, LOCALE_SMONGROUPING | o, ok));
    layout.digits = UINT(LocaleInt(locale, LOCALE_ICURRDIGITS | o));
    layout.leadingZero = UINT(LocaleInt(locale, LOCALE_ILZERO | o));
    layout.negativeOrder = UINT(LocaleInt(locale, LOCALE_INEGCURR | o));
    positiveOrder = UINT(LocaleInt(locale, LOCALE_ICURRENCY | o));
    symbol = LocaleValue(locale, LOCALE_SCURRENCY | o, ok);
  }
  if (layout.negativeOrder > 15 || positiveOrder > 3) return 0;
  bool negative;
  std::string number;
  if (!FormatMagnitude(value, layout, negative, number)) return 0;
  // For US English "-1234.5" takes pattern 0, "(sn)", and becomes "($1,234.50)"; PutText then
  // returns 12.
  const char *pattern = negative ? kNegativeCurrency[layout.negativeOrder] : kPositiveCurrency[positiveOrder];
  return PutText(ApplyLayout(pattern, number, symbol), out, size);
}

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size) {
  DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE);
  // Short and long date exclude each other, and a caller's picture excludes both, since it already
  // fixes the form.
  if (!FindRecord(locale) || (flags & ~(kinds | LOCALE_NOUSEROVERRIDE)) || kinds == (DATE_SHORTDATE | DATE_LONGDATE) ||
      (picture && kinds))
    return 0;
  SYSTEMTIME now;
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  if (!ValidDate(*time)) return 0;
  // With neither kind given, the short date picture is used; 5 March 2024 then reads "3/5/2024" in
  // US English and "05.03.2024" in German.
  std::string pictureText = picture ? std::string(picture)
                                    : Name(locale, (kinds == DATE_LONGDATE ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE) |
                                                       (flags & LOCALE_NOUSEROVERRIDE));
  return PutText(DateText(locale, *time, pictureText.c_str()), out, size);
}

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size) {
  const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                      LOCALE_NOUSEROVERRIDE;
  if (!FindRecord(locale) || (flags & ~known)) return 0;
  SYSTEMTIME now;
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  // Only the time fields must be valid; the date part of the structure is ignored.
  if (!ValidTime(*time)) return 0;
  std::string pictureText = picture ? std::string(picture)
                                    : Name(locale, LOCALE_STIMEFORMAT | (flags & LOCALE_NOUSEROVERRIDE));
  return PutText(TimeText(locale, flags, *time, pictureText.c_str()), out, size);
}

LCID GetThreadLocale() { return g_threadLocale; }

BOOL SetThreadLocale(LCID locale) {
  const LocaleRecord *r = FindRecord(locale);
  if (!r) return FALSE;
  // Stores the row's own identifier, so sort bits and aliases are gone and SetLocaleInfoA can
  // compare against it directly. Passing 0 or a default resolves to the current locale and changes
  // nothing.
  g_threadLocale = r->lcid;
  return TRUE;
}

LCID GetUserDefaultLCID() { return g_threadLocale; }
LCID GetSystemDefaultLCID() { return kDefaultLocale; }

void GetLocalTime(SYSTEMTIME *time) {
  if (!time) return;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  struct tm local;
  // If the conversion fails, the result is 1 January 1601, a Monday, which ValidDate still
  // accepts.
  if (!localtime_r(&seconds, &local)) {
    *time = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
    return;
  }
  time->wYear = WORD(local.tm_year + 1900);
  time->wMonth = WORD(local.tm_mon + 1);
  time->wDayOfWeek = WORD(local.tm_wday);
  time->wDay = WORD(local.tm_mday);
  time->wHour = WORD(local.tm_hour);
  time->wMinute = WORD(local.tm_min);
  // A leap second can come as 60, which ValidTime would refuse.
  time->wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = WORD(tv.tv_usec / 1000);
}

namespace vqwin {

// conversion must be one printf conversion for a double. Exponents are widened to three digits:
// "%e" of 1.5 is first 1.500000e+00 and ends as 1.500000e+000. A text too long for out is cut, and
// the return value is the length stored, without the terminator; bad arguments or a text of 400
// characters or more give -1.
int FormatDoubleMsvc(char *out, size_t size, const char *conversion, double value) {
  if (!out || size == 0 || !conversion) return -1;
  char text[400];
  int n = std::snprintf(text, sizeof text, conversion, value);
  if (n < 0 || size_t(n) >= sizeof text) return -1;
  std::string s(text, size_t(n));
  // A number holds at most one exponent: 'e' or 'E', a sign, digits.
  size_t e = s.find_first_of("eE");
  if (e != std::string::npos && e + 1 < s.size() && (s[e + 1] == '+' || s[e + 1] == '-')) {
    size_t digits = s.find_first_not_of("0123456789", e + 2);
    size_t count = (digits == std::string::npos ? s.size() : digits) - (e + 2);
    if (count < 3) {
      size_t added = 3 - count;
      s.insert(e + 2, added, '0');
      // The field width counted the wider exponent: give back padding.
      size_t blanks = s.find_first_not_of(' ');
      // "%10.2e" of 1.5 is two blanks and 1.50e+00; the added zero makes 11 characters, and
      // dropping one blank restores 10. Without leading blanks nothing is dropped and the text
      // gets longer.
      s.erase(0, blanks < added ? blanks : added);
    }
  }
  size_t len = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(out, s.data(), len);
  out[len] = '\0';
  return int(len);
}

ScopedLocaleState::ScopedLocaleState() : m_thread(g_threadLocale), m_pSaved(new Overrides(g_overrides)) {}

ScopedLocaleState::~ScopedLocaleState() {
  Overrides *saved = static_cast<Overrides *>(m_pSaved);
  // The swap puts the saved map back and leaves the changed one in saved, so the delete frees the
  // values in use during the scope. Nested scopes must end in reverse order to restore the right
  // state.
  g_overrides.swap(*saved);
  delete saved;
  g_threadLocale = m_thread;
}

}  // namespace vqwin
