// A handle on one format of the document's format list, made on the caller's
// stack: pointed at a format by identifier, by cell, by axis member or by
// palette name, it hands out the format's atoms and derives new formats from
// it. It also writes the Format attribute that model elements carry.
#pragma once

#include "AtomCollection.h"
#include "wintypes.h"

class CMainDoc;
class CXMLElement;
class CFormatAtom;
class CFontAtom;
class CNumFormatAtom;
class CFormatList;
class CFormatPalette;
class CLocaleFormatter;
class CZRException;

class CFormatRef {
public:
  // Stored format ids carry this bit; the report holds them without it.
  static constexpr DWORD kFormatIdBit = ::kFormatIdBit;

  // The format of an identifier (unknown ones: the base format).
  CFormatRef(CMainDoc *pDocument, DWORD id);
  // The format attached to the value of a cell on the current layer.
  CFormatRef(CMainDoc *pDocument, int row, int column);
  // The format of an axis member.
  CFormatRef(CMainDoc *pDocument, int axis, int member, int level);
  // The palette of that name (ignoring case), else the base format.
  CFormatRef(CMainDoc *pDocument, const char *paletteName);
  // A list without a document around it.
  CFormatRef(CFormatList *pList, DWORD id);
  CFormatRef(CFormatList *pList, const char *paletteName);

  // Format = id - 0x80000000. While a list is being saved the format enters
  // its formats to save.
  static void WriteFormatAttribute(CXMLElement *pElement, DWORD id);
  // The format id a Format attribute's saved index stands for: while a
  // report's FormatList is being read the format it read under that index
  // (-1 when none), otherwise the index as saved with the format bit.
  static LONG ReadFormatAttribute(DWORD savedIndex);

  DWORD SetFormat(DWORD id);
  CFormatAtomCollection *GetFormat() const { return m_pFormat; }
  CFormatList *GetFormatList() const { return m_pList; }

  // ---- new formats: each answers the new identifier, -1 when none was made --
  DWORD NewFormat();
  DWORD NewAlternateFontFormat(DWORD baseId);
  // A category's number format named by a measure format text; the base
  // itself when it already has one for the current measure.
  DWORD NewNumberFormat(const char *formatText, DWORD baseId = kNoFormat);
  DWORD NewPercentFormat(DWORD baseId);
  DWORD NewMeasureFormat(DWORD baseId, int decimals);

  // ---- atoms ---------------------------------------------------------------------
  DWORD AddFontAtom(DWORD key);
  DWORD AddNumberAtom(int type, DWORD key, int decimals, CLocaleFormatter *formatter);
  // Kind 0 pattern, 1 font (second: the second slot), 2 the number format
  // for the measure given as second, 3 alignment; null for other kinds.
  CFormatAtom *GetAtom(int kind, DWORD second);
  BOOL HasAtom(int kind, DWORD key) const;
  // A new font in the slot, italic exactly for state 1.
  CFontAtom *GetFontForState(int state, DWORD second = 0);
  // -1 plain, 0 the base format (it shares the default format's table), n
  // palette n.
  int OwnerIndexOf() const;

  // ---- exceptions, palettes, measures --------------------------------------------
  BOOL HasException() const;
  CZRException *GetException() const;
  CFormatPalette *FindPalette(const char *name) const;
  void RefreshNumberFormats();
  LONG GetMeasureId() const;

  // A temporary format: a copy of the table plus every entry that names an
  // atom; released with the list's temporary formats.
  CFormat *MakeTemporaryFormat(const CAtomArray &table, const CAtomArray *entries);
  // One measure-name number format for a whole grid, or null.
  CNumFormatAtom *GetGridNumberFormat(BOOL useCurrentRow);

private:
  void PointAtPalette(const char *name);
  // A measure-name number format (owner -2) of a member, or null.
  CNumFormatAtom *MeasureNameAtom(int axis, int member);

  CFormatList *m_pList = nullptr;
  CFormatAtomCollection *m_pFormat = nullptr;
};
