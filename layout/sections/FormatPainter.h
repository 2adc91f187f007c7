// Applies one cell's or label's format to a device context (font, text
// colour, pattern brush, exception highlighting) and puts the device
// context back as it found it when it goes. Made on the stack for one cell.
#pragma once

#include "DeviceContext.h"
#include "DrawObjects.h"
#include "wintypes.h"

class CFontAtom;
class CFormat;
class CFormatAtomCollection;
class CFormatList;
class CMainDoc;

class CFormatPainter {
public:
  // Atom sets: a format handed over uses its own entries; one named by id
  // uses the second font and pattern entries.
  enum { kOwnAtoms = 0, kSecondAtoms = 1 };

  CFormatPainter(CMainDoc *pDoc, CDC *pDC, CFormatAtomCollection *pFormat);
  CFormatPainter(CMainDoc *pDoc, CDC *pDC, DWORD nFormatId);
  // Restore.
  ~CFormatPainter();
  CFormatPainter(const CFormatPainter &) = delete;
  CFormatPainter &operator=(const CFormatPainter &) = delete;

  // Whether there is a format now.
  BOOL SetFormat(CFormatAtomCollection *pFormat);
  BOOL SetFormatId(DWORD nFormatId);
  CFormatAtomCollection *GetFormat() const { return m_pFormat; }

  // Selects the format's font (bold when asked; the summary fonts for
  // summaries), a pen in its colour and transparent text in its colour.
  void ApplyFont();
  // 1 when a pattern brush was selected.
  BOOL ApplyPattern();
  COLORREF GetTextColor() const;
  // The first, second or third value of the alignment atom (kind 0..2).
  int GetAlignment(int nKind) const;
  // Merges the palette of the exception definition that matches a label's
  // member (level 0 only) over the format.
  void ApplyException(int nAxis, int nIndex, int nLevel);
  // The format has a font of its own for labels (second font entry) or for
  // cells (first font entry); an adopted table has none.
  BOOL HasLabelPresence() const;
  BOOL HasCellFontPresence() const;
  void Restore();

  // The font atom ApplyFont selects.
  CFontAtom *GetFontAtom() const;

  CDC *m_pDC;
  CPen *m_pSavedPen = nullptr;
  CFont *m_pSavedFont = nullptr;
  CBrush *m_pSavedBrush = nullptr;
  COLORREF m_crSavedText = 0;
  COLORREF m_crSavedBackground = 0;
  int m_nSavedBkMode = 0;
  CFormatList *m_pFormatList = nullptr;
  CFormatAtomCollection *m_pFormat = nullptr;
  // The exception-highlighted copy, released with the painter.
  CFormat *m_pTemporary = nullptr;
  int m_nAtomSet = kOwnAtoms;
  BOOL m_bBold = 0;
  BOOL m_bRowSummary = 0;
  BOOL m_bColumnSummary = 0;
  // A pattern index (1..19) that replaces the format's pattern; 0 none.
  int m_nPatternOverride = 0;
  CPen m_pen;
  CFont m_font;
  CBrush m_brush;
  // Null: the default format's font.
  CFontAtom *m_pRowSummaryFont = nullptr;
  CFontAtom *m_pColumnSummaryFont = nullptr;

private:
  void Save(CMainDoc *pDoc);
  BOOL HasFontBit(WORD bit) const;
  bool m_bRestored = false;
};
