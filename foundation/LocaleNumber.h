// Numbers and currencies as text in the conventions of a locale:
// separators, grouping and currency symbol come from the current locale
// record (LocaleTable.h), the layout from the system's number and currency
// formatting of the thread's locale. A format kind (0..46) selects the
// formatting flags; a formatter also draws a sample picture of its format
// ("#,##0") and parses text back into a number.
#pragma once

#include "CString.h"
#include "wintypes.h"

// Formatting flags.
constexpr DWORD kFmtGroup = 0x2;
constexpr DWORD kFmtThousandsBefore = 0x4;
constexpr DWORD kFmtThousandsAfter = 0x8;
constexpr DWORD kFmtMillionsBefore = 0x10;
constexpr DWORD kFmtMillionsAfter = 0x20;
constexpr DWORD kFmtPercentBefore = 0x80;
constexpr DWORD kFmtPercentAfter = 0x100;
constexpr DWORD kFmtScientific = 0x200;
constexpr DWORD kFmtCurrency = 0x400;
constexpr DWORD kFmtNegative = 0x800;  // parse result: the text was negative
constexpr DWORD kFmtTinyScientific = 0x1000;

// Message ids of the scale suffixes and of the parse suggestion.
constexpr UINT kMsgThousandsSuffix = 4208;
constexpr UINT kMsgMillionsSuffix = 4209;
constexpr UINT kMsgInvalidNumberChars = 4447;

constexpr int kFormatKindCount = 47;
// The flags of a format kind; 0 for a kind outside 0..46.
DWORD FormatKindFlags(int nKind);

class CCommonString {
public:
  // LCID(-1) stands for the calling thread's locale.
  explicit CCommonString(LCID lcid);
  virtual ~CCommonString() = default;
  CCommonString(const CCommonString &) = delete;
  CCommonString &operator=(const CCommonString &) = delete;

  // 1-based positions in a text, 0 when absent.
  virtual int FindDecimalSeparator(const char *pszText);
  virtual int FindThousandsSeparator(const char *pszText);
  virtual int FindCurrencySymbol(const char *pszText);
  virtual BOOL HasPlusSign(const char *pszText);
  virtual int FindPercent(const char *pszText);
  virtual void GetSample(CString &out, DWORD dwFlags) = 0;
  virtual const char *GetDecimalSeparator() = 0;
  virtual const char *GetThousandsSeparator() = 0;
  // 1 and the number, or 0.
  virtual BOOL Parse(const char *pszText, double *pValue, BOOL bSuggest) = 0;
  // Writes the value with the flags and digits; bScale applies the scaling
  // of the percent, thousands and millions flags. Always 1.
  virtual BOOL Format(double dValue, DWORD dwFlags, int nDigits, CString &out, BOOL bScale) = 0;

  // Puts a symbol in front of the number (after a leading sign or
  // parenthesis when negative) or right behind its last digit.
  static void InsertSymbol(CString &text, const char *pszSymbol, BOOL bBefore, BOOL bNegative);

  LCID GetLocaleId() const { return m_lcid; }

protected:
  // The identifier handed to the system: the thread's for LCID(-1).
  LCID SystemLocale() const;
  // Keeps a separator in a cache field, refreshed when the source differs.
  static const char *Cache(CString &cache, const char *pszSource);
  // The general form with nDigits + 1 significant digits.
  static void FormatGeneral(double dValue, int nDigits, CString &out);

  LCID m_lcid;
  CString m_strDecimalCache;
  CString m_strThousandsCache;
  CString m_strMillions;
  CString m_strThousands;
};

class CNumericString : public CCommonString {
public:
  explicit CNumericString(LCID lcid) : CCommonString(lcid) {}

  BOOL HasPlusSign(const char *pszText) override;
  int FindPercent(const char *pszText) override;
  void GetSample(CString &out, DWORD dwFlags) override;
  const char *GetDecimalSeparator() override;
  const char *GetThousandsSeparator() override;
  BOOL Parse(const char *pszText, double *pValue, BOOL bSuggest) override;
  BOOL Format(double dValue, DWORD dwFlags, int nDigits, CString &out, BOOL bScale) override;

  // Removes the sign marker of the locale's negative-number setting (flag
  // kFmtNegative), every thousands separator (kFmtGroup) and puts '.' for
  // the decimal separator. Answers whether the text is a plain number;
  // pUnsigned receives the text with only the sign marker removed.
  BOOL Normalize(CString &text, DWORD &dwFlags, CString *pUnsigned);
};

class CCurrencyString : public CCommonString {
public:
  explicit CCurrencyString(LCID lcid) : CCommonString(lcid) {}

  int FindCurrencySymbol(const char *pszText) override;
  void GetSample(CString &out, DWORD dwFlags) override;
  const char *GetDecimalSeparator() override;
  const char *GetThousandsSeparator() override;
  BOOL Parse(const char *pszText, double *pValue, BOOL bSuggest) override;
  BOOL Format(double dValue, DWORD dwFlags, int nDigits, CString &out, BOOL bScale) override;

  // From now on the symbol replaces the locale record's.
  void SetCurrencySymbol(const char *pszSymbol);
  const char *GetCurrencySymbol() const;

private:
  CString m_strSymbol;
  BOOL m_bExplicitSymbol = FALSE;
};

class CLocaleFormatter {
public:
  // For the thread's locale.
  CLocaleFormatter();
  explicit CLocaleFormatter(LCID lcid);
  ~CLocaleFormatter();
  CLocaleFormatter(const CLocaleFormatter &) = delete;
  CLocaleFormatter &operator=(const CLocaleFormatter &) = delete;

  // Formats with the flags of the kind (scaling on); the currency formatter
  // for kinds whose flags hold kFmtCurrency. Returns 1.
  BOOL FormatValue(double dValue, int nKind, int nDigits, CString &out);
  void SetCurrencySymbol(const char *pszSymbol) { m_pCurrency->SetCurrencySymbol(pszSymbol); }

  CNumericString *GetNumeric() const { return m_pNumeric; }
  CCurrencyString *GetCurrency() const { return m_pCurrency; }

private:
  CNumericString *m_pNumeric;
  CCurrencyString *m_pCurrency;
};
