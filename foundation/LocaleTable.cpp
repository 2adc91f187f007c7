/*
 * Reads the locale table, one record per text line, and keeps the records by lower-case code. A
 * tokenizer cuts each line into blank-separated or quoted tokens, and the record takes them purely
 * by position. The table owns its records; a separate process-wide pointer, which owns nothing,
 * names the current record, and a built-in one stands in while that pointer is null. Selecting a
 * locale in a table does not change the pointer.
 */
#include "LocaleTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "progdir.h"

// The tokens follow the order in which LocaleInfo::Parse asks for them; the two must change
// together.
const char kBuiltinLocaleLine[] =
    "en \"English (United States)\" 0x0409 \".\" \",\" \"3\" \"USD\" \"$\" \".\" \",\" \"3\" \"\" \"-\" "
    "2 2 1 0 1 0 3 0 3 \"-\" 1 \"iso-8859-1\"";

namespace {

LocaleInfo *g_pCurrentLocale = nullptr;

// Lines longer than this are cut: no line of the table comes near it, and
// the rest of such a line must not turn into records of its own.
constexpr size_t kMaxLineLength = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

BYTE DecimalByte(const CString &token) { return BYTE(std::strtol(token, nullptr, 10)); }

// A grouping token's first character as its digit value; 0 when it is no
// digit, so that an empty token cannot become a nonsense group size.
BYTE DigitValue(const CString &token) {
  char c = token.IsEmpty() ? '\0' : token[0];
  return c >= '0' && c <= '9' ? BYTE(c - '0') : 0;
}

// One line without its terminator (LF or CR LF); false at the end.
bool ReadLine(FILE *file, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    // Set even by a bare line feed, so an empty line is not taken for the end, and a last line
    // without a terminator is still delivered.
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLineLength) line += char(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace

// ---- LocaleInfo -------------------------------------------------------------------

CString CLocaleTokenizer::NextLocaleToken() {
  while (IsBlank(*m_pszPos)) ++m_pszPos;
  if (*m_pszPos == '\0') return CString();
  const char *start;
  // Quotes keep blanks inside a token and let an empty one, "", hold its place; otherwise the
  // later fields would shift.
  if (*m_pszPos == '"') {
    start = ++m_pszPos;
    while (*m_pszPos && *m_pszPos != '"') ++m_pszPos;
    CString token(start, int(m_pszPos - start));
    if (*m_pszPos == '"') ++m_pszPos;
    return token;
  }
  start = m_pszPos;
  while (*m_pszPos && !IsBlank(*m_pszPos)) ++m_pszPos;
  return CString(start, int(m_pszPos - start));
}

void LocaleInfo::Parse(const char *pszLine) {
  CLocaleTokenizer tokens(pszLine);
  m_strCode = tokens.NextLocaleToken();
  m_strCode.MakeLower();
  SetName(tokens.NextLocaleToken(), "");
  m_lcid = LCID(std::strtoul(tokens.NextLocaleToken(), nullptr, 16));
  m_strDecimal = tokens.NextLocaleToken();
  m_strThousands = tokens.NextLocaleToken();
  CString grouping = tokens.NextLocaleToken();
  m_strIntlSymbol = tokens.NextLocaleToken();
  m_strCurrency = tokens.NextLocaleToken();
  m_strMonDecimal = tokens.NextLocaleToken();
  m_strMonThousands = tokens.NextLocaleToken();
  CString monGrouping = tokens.NextLocaleToken();
  m_strPositiveSign = tokens.NextLocaleToken();
  m_strNegativeSign = tokens.NextLocaleToken();
  // These nine are consecutive tokens, so the order of this array is part of the line format.
  BYTE *numbers[] = {&m_nIntlFracDigits, &m_nFracDigits, &m_nPosCsPrecedes, &m_nPosSepBySpace, &m_nNegCsPrecedes,
                     &m_nNegSepBySpace,  &m_nPosSignPosn, &m_nNegLayout,     &m_nNinth};
  for (BYTE *number : numbers) *number = DecimalByte(tokens.NextLocaleToken());
  m_strFurther = tokens.NextLocaleToken();
  m_nLeadingZero = DecimalByte(tokens.NextLocaleToken());
  m_strCharset = tokens.NextLocaleToken();
  m_nGrouping = DigitValue(grouping);
  m_nMonGrouping = DigitValue(monGrouping);
}

void LocaleInfo::SetName(const char *pszName, const char *pszKey) {
  CString key(pszKey);
  key.MakeLower();
  m_names.SetAt(key, pszName);
}

CString LocaleInfo::GetName(const char *pszKey) const {
  CString key(pszKey), name;
  key.MakeLower();
  m_names.Lookup(key, name);
  return name;
}

// ---- CLocaleTable ------------------------------------------------------------------

CLocaleTable::~CLocaleTable() {
  POSITION pos = m_map.GetStartPosition();
  while (pos) {
    CString code;
    void *info = nullptr;
    m_map.GetNextAssoc(pos, code, info);
    // The map holds plain void pointers, so the cast is needed for the record's destructor to run.
    delete static_cast<LocaleInfo *>(info);
  }
  m_map.RemoveAll();
}

CString CLocaleTable::GetTablePath() {
  return CString(vqwin::JoinPath(vqwin::ProgramDirectory(), "data/locale.tab").c_str());
}

int CLocaleTable::Load() {
  ReadFile(GetTablePath());
  return 0;
}

// Takes over the record. The first one for a code wins and a duplicate is deleted, so the caller
// must not use the pointer afterwards.
void CLocaleTable::AddRecord(LocaleInfo *pInfo) {
  void *existing = nullptr;
  if (m_map.Lookup(pInfo->GetCode(), existing)) {
    delete pInfo;
    return;
  }
  m_map.SetAt(pInfo->GetCode(), pInfo);
}

BOOL CLocaleTable::ReadFile(const char *pszPath) {
  FILE *file = pszPath ? std::fopen(pszPath, "rb") : nullptr;
  // Only a null path or a failed open brings in the built-in record; a file that opens but is
  // empty adds nothing.
  if (!file) {
    LocaleInfo *info = new LocaleInfo;
    info->Parse(kBuiltinLocaleLine);
    AddRecord(info);
    return FALSE;
  }
  std::string line;
  while (ReadLine(file, line)) {
    LocaleInfo *info = new LocaleInfo;
    info->Parse(line.c_str());
    AddRecord(info);
  }
  std::fclose(file);
  return TRUE;
}

LocaleInfo *CLocaleTable::SelectLocale(const char *pszCode) {
  CString code(pszCode);
  code.MakeLower();
  void *info = nullptr;
  // An unknown code answers null and leaves the earlier selection in place.
  if (!m_map.Lookup(code, info)) return nullptr;
  m_pSelected = static_cast<LocaleInfo *>(info);
  return m_pSelected;
}

// ---- the current record --------------------------------------------------------

const LocaleInfo &BuiltinLocaleInfo() {
  static LocaleInfo builtin;
  // Initialising a static local runs the parse once, on the first call.
  static const bool parsed = (builtin.Parse(kBuiltinLocaleLine), true);
  (void)parsed;
  return builtin;
}

LocaleInfo *GetCurrentLocaleInfo() { return g_pCurrentLocale; }

// The previous pointer is returned so that it can be put back. A record from a table has to be
// replaced here before that table is destroyed, since the table deletes it.
LocaleInfo *SetCurrentLocaleInfo(LocaleInfo *pInfo) {
  LocaleInfo *previous = g_pCurrentLocale;
  g_pCurrentLocale = pInfo;
  return previous;
}

const LocaleInfo &CurrentOrBuiltinLocaleInfo() {
  return g_pCurrentLocale ? *g_pCurrentLocale : BuiltinLocaleInfo();
}
