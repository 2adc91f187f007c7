// The converter's one application object: the per-conversion set-up of the
// process-wide services (palette, message tables, authentication binding,
// locale formatter, text-field names, data-server client, fill patterns,
// program directory, chart template path) and the conversion road itself.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "Credentials.h"
#include "DrawObjects.h"
#include "LocaleNumber.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CWinApp : public CCmdTarget {
public:
  void *m_pMainWnd = nullptr;  // never set: the converter has no window
};

constexpr int kPatternCount = 19;
constexpr int kAppPaletteEntries = 239;
constexpr int kTextFieldCount = 20;

// The rows of one fill pattern, top row first.
struct PatternRows {
  int count;
  BYTE rows[4];
};
extern const PatternRows kPatternRows[kPatternCount];
// The application palette's colours as 0xRRGGBB.
extern const DWORD *AppPaletteColors();
// The text-field names in field-table order, and the message id of each
// (its display name, and what identifies it).
extern const char *const kTextFieldNames[kTextFieldCount];
extern const UINT kTextFieldIds[kTextFieldCount];
// The byte around a field's name in a stored text.
constexpr char kTextFieldMarker = 0x7F;

class CMainDoc;

class CMainApp : public CWinApp {
public:
  CMainApp();
  ~CMainApp() override;
  CMainApp(const CMainApp &) = delete;
  CMainApp &operator=(const CMainApp &) = delete;

  // 1 when the set-up ran to the end, 0 when the data-server client has the
  // wrong version; raises the CResourceString of message 8000 when the
  // client cannot be started. Objects of an earlier set-up are released.
  int InitConversion();
  // 1 converted or already in the requested mode, -1 logon needed, 0 failure.
  int ConvertDocument(char *source, char *destination, CString cube, CString mode, WORD &connection,
                      Credentials *credentials);

  // Index 1..19; any other index gives entry 0 (pattern 1). Null before the
  // first set-up.
  CBitmap *GetPatternBitmap(int index);
  CBitmap *GetPrintPatternBitmap(int index);
  // The brush of pattern 1..19, null for other indexes or before a set-up.
  CBrush *GetPatternBrush(int index);
  // The application keeps no logon cache: nothing to forget.
  void ReleaseLogons() {}

  // Text fields: a field is its name between two markers; a name may carry
  // a number (DIMENSION2) or a picture in parentheses (DATE(yyyy)).
  // Appends the text with every field expanded, up to the first field that
  // cannot be (the rest goes unchanged, markers included); 1.
  int ExpandTextFields(CString text, CString *pOut, CMainDoc *pDoc, int nPage);
  // The field's index in the field-name array (its message id stored), or -1.
  int FindTextField(const char *pszField, int *pId);
  // 1 with the value, or 0 (value = the field text) for no field or a
  // document without a datagrid. A negative page number is none.
  int ExpandTextField(const char *pszField, CString *pValue, CMainDoc *pDoc, int nPage);
  // Replaces each backslash, apostrophe and two hexadecimal digits by the
  // character of that code; anything else stays as it stands.
  static void DecodeHexEscapes(CString &text);
  // The picture between the first '(' and the next ')'; false without one.
  static BOOL GetFieldPicture(const CString &field, CString &picture);

  CPalette &GetPalette() { return m_palette; }
  const CStringArray &GetTextFieldNames() const { return m_strings[2]; }
  CLocaleFormatter *GetLocaleFormatter() const { return m_pFormatter; }

  // The cell values that let zero suppression hide a line. No setting
  // reaches them: zeros and not-applicable values (cells without facts)
  // hide, division by zero and overflow stay visible, as they point at a
  // calculation worth seeing.
  BOOL m_bSuppressZeros = TRUE;
  BOOL m_bSuppressDivideByZero = FALSE;
  BOOL m_bSuppressNotApplicable = TRUE;
  BOOL m_bSuppressOverflow = FALSE;

private:
  void ReleasePatterns();
  void BuildPatterns();

  CPalette m_palette;
  CStringArray m_strings[3];
  CTypedPtrArray<CPtrArray, CBrush *> m_brushes;
  CBitmap *m_pScreenPatterns = nullptr;
  CBitmap *m_pPrintPatterns = nullptr;
  CLocaleFormatter *m_pFormatter = nullptr;
  CString m_str1;
  CString m_str2;
  void *m_pLogonCache = nullptr;
};

// The library's application object.
CMainApp &GetMainApp();

class CConversionDocument;
// The document's session takes the credentials, a given connection (else
// the cube text) and keeps its connection open; the report loads; a
// connection the load opened is stored into `connection`. Raises what the
// load raises, after closing a cube the load opened.
void LoadReportInto(CConversionDocument &document, const char *source, const CString &cube, WORD &connection,
                    Credentials *credentials);

// The program directory with its trailing separator (empty before the first
// set-up), and the chart template path made from it.
const CString &GetProgramDirectory();
const CString &GetChartTemplatePath();
// How often a conversion was set up: what was read for one set-up (the chart
// template) is read again for the next.
unsigned GetSetUpCount();

// The application-wide formatter of the default locale, made on first use.
CLocaleFormatter *GetDefaultLocaleFormatter();
