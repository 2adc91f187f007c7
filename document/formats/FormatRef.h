// A reference to a cell format of the document's format list by id, as the
// cross-tab model uses it. Until cell-format resolution is built, only the
// attribute writer acts: no formats are made here (every New...Format
// answers -1, "none was made") and no exception definition or palette is
// found, so callers take their no-format paths.
#pragma once

#include "wintypes.h"

class CMainDoc;
class CXMLElement;
class CFormatAtom;
class CFontAtom;
class CFormatPalette;
struct CZRException;

class CFormatRef {
public:
  // Stored format ids carry this bit; the report holds them without it.
  static constexpr DWORD kFormatIdBit = 0x80000000u;

  CFormatRef(CMainDoc *pDocument, LONG nFormatId) : m_pDocument(pDocument), m_nFormatId(nFormatId) {}
  void SetFormat(LONG nFormatId) { m_nFormatId = nFormatId; }
  LONG GetFormatId() const { return m_nFormatId; }

  // Format = id - 0x80000000.
  static void WriteFormatAttribute(CXMLElement *pElement, DWORD formatId);

  LONG NewFormat() { return -1; }
  LONG NewNumberFormat(const char *) { return -1; }
  LONG NewPercentFormat(LONG) { return -1; }
  LONG NewMeasureFormat(LONG, int) { return -1; }
  LONG NewAlternateFontFormat(LONG) { return -1; }
  CFormatAtom *GetAtom(int, LONG) { return nullptr; }
  LONG GetMeasureId() { return -1; }
  CFontAtom *GetFontForState(int) { return nullptr; }
  CZRException *GetException() { return nullptr; }
  CFormatPalette *FindPalette(const char *) { return nullptr; }

private:
  CMainDoc *m_pDocument;
  LONG m_nFormatId;
};
