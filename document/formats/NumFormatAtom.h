// The number-format atom: one of the 47 built-in number formats, its
// decimals, the blank-when flags, the measure it is for and the locale
// formatter that writes the text.
#pragma once

#include "FormatAtoms.h"

constexpr int kNumberFormatTypeCount = 47;
// Type t is named by message kNumberFormatNameBase + t.
constexpr UINT kNumberFormatNameBase = 4076;
// Blank-when flags: these values show as empty text.
constexpr BYTE kBlankZero = 1;
constexpr BYTE kBlankDivideByZero = 2;
constexpr BYTE kBlankNotAvailable = 4;

class CNumFormatAtom : public CFormatAtom {
public:
  // Blank-when 0, the application-wide default formatter.
  CNumFormatAtom(int type = 0, DWORD measureId = 0, int decimals = 0);
  CNumFormatAtom &operator=(const CNumFormatAtom &other);

  // 1 and stored for 0..46; 0 and the old type kept otherwise.
  BOOL SetType(int type);
  int GetType() const { return m_nType; }
  DWORD GetMeasureId() const { return m_dwMeasureId; }
  void SetMeasureId(DWORD id) { m_dwMeasureId = id; }
  int GetDecimals() const { return m_nDecimals; }
  void SetDecimals(int decimals) { m_nDecimals = INT16(decimals); }
  BYTE GetBlankWhen() const { return m_bBlankWhen; }
  void SetBlankWhen(BYTE flags) { m_bBlankWhen = flags; }
  BOOL HasBlankFlag(BYTE flag) const { return (m_bBlankWhen & flag) != 0; }
  CLocaleFormatter *GetFormatter() const { return m_pFormatter; }
  void SetFormatter(CLocaleFormatter *formatter) { m_pFormatter = formatter; }

  // The value as text by the bound formatter.
  void FormatValue(double value, CString &out) const;
  // "type" or "type,decimals" with the comma at position 0, 1 or 2.
  void ParseSpec(const char *text);

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  void ReadXml(CXMLElement *element, CFormatListContext *context) override;
  BOOL IsEqual(const CFormatAtom &other) const override;

private:
  INT16 m_nType;
  DWORD m_dwMeasureId;
  INT16 m_nDecimals;
  BYTE m_bBlankWhen = 0;
  CLocaleFormatter *m_pFormatter;
};

// The name of a number-format type in the current language.
CString NumberFormatTypeName(int type);

// The decimals a value needs: counted on its 15 significant digits written
// as "%.14e" (not a shared static buffer), at most 9; 0 for zero; values of
// 1e15 and more give 15 minus their decimal exponent, a negative number.
int GetDecimalPlaces(double value);
