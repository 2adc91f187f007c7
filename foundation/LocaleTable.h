// The locale table: one record per line of locale.tab (code, display name,
// locale identifier, separators, grouping, currency symbols, monetary
// layout numbers, character set), and the process-wide current locale
// record that the number and currency formatters read.
//
// A line holds 25 tokens separated by blanks or tabs; a token that starts
// with a double quote runs to the next double quote (no escape). Missing
// tokens read as "" (0 for numbers). The first line of a code wins.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

class LocaleInfo {
public:
  LocaleInfo() = default;
  LocaleInfo(const LocaleInfo &) = delete;
  LocaleInfo &operator=(const LocaleInfo &) = delete;

  // Fills the record from one line of the table.
  void Parse(const char *pszLine);
  // Stores a display name under the lower-cased key ("" for the default).
  void SetName(const char *pszName, const char *pszKey);
  // The display name of a key, "" when none.
  CString GetName(const char *pszKey = "") const;

  const CString &GetCode() const { return m_strCode; }
  LCID GetLocaleId() const { return m_lcid; }
  const CString &GetCharset() const { return m_strCharset; }
  const CString &GetDecimalSeparator() const { return m_strDecimal; }
  const CString &GetThousandsSeparator() const { return m_strThousands; }
  BYTE GetGrouping() const { return m_nGrouping; }
  const CString &GetIntlCurrencySymbol() const { return m_strIntlSymbol; }
  const CString &GetCurrencySymbol() const { return m_strCurrency; }
  const CString &GetMonDecimalSeparator() const { return m_strMonDecimal; }
  const CString &GetMonThousandsSeparator() const { return m_strMonThousands; }
  BYTE GetMonGrouping() const { return m_nMonGrouping; }
  const CString &GetPositiveSign() const { return m_strPositiveSign; }
  const CString &GetNegativeSign() const { return m_strNegativeSign; }
  BYTE GetIntlFracDigits() const { return m_nIntlFracDigits; }
  BYTE GetFracDigits() const { return m_nFracDigits; }
  BYTE GetPosSymbolPrecedes() const { return m_nPosCsPrecedes; }
  BYTE GetPosSepBySpace() const { return m_nPosSepBySpace; }
  BYTE GetNegSymbolPrecedes() const { return m_nNegCsPrecedes; }
  BYTE GetNegSepBySpace() const { return m_nNegSepBySpace; }
  BYTE GetPosSignPosition() const { return m_nPosSignPosn; }
  // The negative order handed to the system's number and currency layout.
  BYTE GetNegativeLayout() const { return m_nNegLayout; }
  BYTE GetNinthNumber() const { return m_nNinth; }
  BYTE GetLeadingZero() const { return m_nLeadingZero; }
  const CString &GetFurtherText() const { return m_strFurther; }

private:
  CString m_strCode;  // lower case
  LCID m_lcid = 0;
  CString m_strCharset;
  CMapStringToString m_names{10};
  CString m_strDecimal;
  CString m_strThousands;
  BYTE m_nGrouping = 0;  // digit value of the grouping token's first character
  CString m_strIntlSymbol;
  CString m_strCurrency;
  CString m_strMonDecimal;
  CString m_strMonThousands;
  BYTE m_nMonGrouping = 0;
  CString m_strPositiveSign;
  CString m_strNegativeSign;
  BYTE m_nIntlFracDigits = 0;
  BYTE m_nFracDigits = 0;
  BYTE m_nPosCsPrecedes = 0;
  BYTE m_nPosSepBySpace = 0;
  BYTE m_nNegCsPrecedes = 0;
  BYTE m_nNegSepBySpace = 0;
  BYTE m_nPosSignPosn = 0;
  BYTE m_nNegLayout = 0;
  BYTE m_nNinth = 0;
  BYTE m_nLeadingZero = 0;
  CString m_strFurther;
};

// Splits a line into tokens; after the last token every further one is "".
class CLocaleTokenizer {
public:
  explicit CLocaleTokenizer(const char *pszLine) : m_pszPos(pszLine ? pszLine : "") {}
  CString NextLocaleToken();

private:
  const char *m_pszPos;
};

class CLocaleTable {
public:
  CLocaleTable() = default;
  ~CLocaleTable();
  CLocaleTable(const CLocaleTable &) = delete;
  CLocaleTable &operator=(const CLocaleTable &) = delete;

  // Reads locale.tab from the program's data directory; always 0.
  int Load();
  // Fills the table from a file; without the file the built-in English line
  // serves. 1 when the file was read, 0 when the built-in line was used.
  BOOL ReadFile(const char *pszPath);
  // The record of a code (case ignored), which becomes the selected one;
  // null, keeping the selection, for an unknown code.
  LocaleInfo *SelectLocale(const char *pszCode);
  LocaleInfo *GetSelected() const { return m_pSelected; }
  int GetCount() const { return m_map.GetCount(); }

  // The path Load reads.
  static CString GetTablePath();

private:
  // Enters a record unless its code is taken; deletes it then.
  void AddRecord(LocaleInfo *pInfo);

  CMapStringToPtr m_map{10};
  LocaleInfo *m_pSelected = nullptr;
};

// The built-in line used when locale.tab cannot be opened.
extern const char kBuiltinLocaleLine[];
// A process-lifetime record parsed from the built-in line.
const LocaleInfo &BuiltinLocaleInfo();

// The process-wide current locale record (null until a locale is selected).
LocaleInfo *GetCurrentLocaleInfo();
// Sets it; returns the previous one.
LocaleInfo *SetCurrentLocaleInfo(LocaleInfo *pInfo);
// The current record, or the built-in one while none is current.
const LocaleInfo &CurrentOrBuiltinLocaleInfo();

// Makes a record current for the life of the scope and restores the
// previous one on every exit.
class CCurrentLocaleScope {
public:
  explicit CCurrentLocaleScope(LocaleInfo *pInfo) : m_pPrevious(SetCurrentLocaleInfo(pInfo)) {}
  ~CCurrentLocaleScope() { SetCurrentLocaleInfo(m_pPrevious); }
  CCurrentLocaleScope(const CCurrentLocaleScope &) = delete;
  CCurrentLocaleScope &operator=(const CCurrentLocaleScope &) = delete;

private:
  LocaleInfo *m_pPrevious;
};
