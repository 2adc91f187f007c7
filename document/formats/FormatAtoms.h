// Format atoms: the small shared pieces a cell format is made of (pattern,
// font, number format, alignment). Atoms are reference counted and live on
// the datagrid's private heap; the format list numbers and deduplicates
// them. Each kind reads and writes its own ZRX attributes and parses the
// short comma-separated description of the built-in palettes.
//
// The logical font is the platform's LOGFONTA: a packed 60-byte record of
// fixed-width fields (its size is asserted where it is declared), zero-filled
// before use; two font atoms are equal when these 60 bytes, the point size,
// the colour and the line options are.
#pragma once

#include "CString.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "PrivateHeap.h"
#include "XMLDocument.h"
#include "wintypes.h"

class CFormatListContext;
class CLocaleFormatter;

static_assert(sizeof(LOGFONTA) == 60);

enum AtomKind : int { ATOM_PATTERN = 0, ATOM_FONT = 1, ATOM_NUMBER = 2, ATOM_ALIGN = 3 };

class CFormatAtom : public Datagrid::CReferencedPrivateHeapMember {
public:
  explicit CFormatAtom(int kind) : m_nKind(kind) {}
  CFormatAtom(const CFormatAtom &) = delete;
  // The header; the reference count and heap stay.
  CFormatAtom &operator=(const CFormatAtom &other);

  void SetHeader(int kind, BOOL owned, int ownerIndex);
  // Owner index: -1 none, 0 the default format, n palette n, -2 a measure's
  // own number format. Setting one marks the atom owned.
  void SetOwner(int ownerIndex) { SetHeader(m_nKind, 1, ownerIndex); }
  int GetKind() const { return m_nKind; }
  BOOL IsOwned() const { return m_bOwned; }
  int GetOwnerIndex() const { return m_nOwnerIndex; }

  virtual void WriteXml(CXMLElement *element, CFormatListContext *context) = 0;
  virtual void ReadXml(CXMLElement *element, CFormatListContext *context) = 0;
  // Equality of the kind's fields (the header is not compared).
  virtual BOOL IsEqual(const CFormatAtom &other) const = 0;

protected:
  int m_nKind;
  BOOL m_bOwned = 0;
  int m_nOwnerIndex = -1;
};

class CPatternAtom : public CFormatAtom {
public:
  CPatternAtom(int style = 0, COLORREF foreground = 0, COLORREF background = 0xFFFFFF);
  CPatternAtom &operator=(const CPatternAtom &other);

  void SetPattern(int style, COLORREF foreground, COLORREF background);
  int GetStyle() const { return m_nStyle; }
  COLORREF GetForeground() const { return m_crForeground; }
  COLORREF GetBackground() const { return m_crBackground; }
  // The application's fill brushes of the style.
  CBrush *GetBrush() const;
  CBrush *GetBrush2() const;
  // "style, fr, fg, fb, br, bg, bb"; what cannot be read stays.
  void ParseSpec(const char *text);

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  void ReadXml(CXMLElement *element, CFormatListContext *context) override;
  BOOL IsEqual(const CFormatAtom &other) const override;

private:
  int m_nStyle;
  COLORREF m_crForeground;
  COLORREF m_crBackground;
};

class CAlignAtom : public CFormatAtom {
public:
  CAlignAtom(int row = 0, int column = 1, int value = 2);
  CAlignAtom &operator=(const CAlignAtom &other);

  void SetAlign(int row, int column, int value);
  int GetRow() const { return m_nRow; }
  int GetColumn() const { return m_nColumn; }
  int GetValue() const { return m_nValue; }
  // "row, column, value", each 0..3.
  void ParseSpec(const char *text);

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  void ReadXml(CXMLElement *element, CFormatListContext *context) override;
  BOOL IsEqual(const CFormatAtom &other) const override;

private:
  int m_nRow;
  int m_nColumn;
  int m_nValue;
};

// The vertical resolution the font atoms convert points with, read once
// from a display device context.
int FontAtomPixelsPerInch();
// -MulDiv(points, pixels per inch, 72).
int PointSizeToHeight(int points);

class CFontAtom : public CFormatAtom, public CFont {
public:
  // Zero logical font, colour 0, line options 0, point size 0.
  CFontAtom();
  // A copy for local use: no owner, no heap, the other's font data.
  CFontAtom(const CFontAtom &other);
  CFontAtom &operator=(const CFontAtom &other);

  // 10-point Arial, weight 400.
  void SetDefault();
  // Makes the drawing object again from the logical font.
  void CreateFont();
  void CopyFontFrom(const CFontAtom &other);
  // Copies the logical font out; answers the colour.
  COLORREF GetLogFont(LOGFONTA *out) const;
  void GetFontData(LOGFONTA *font, COLORREF *color, int *lineOptions) const;
  // Stores the three and sets the point size from the height.
  void SetLogFont(const LOGFONTA &font, COLORREF color, int lineOptions);
  const LOGFONTA &GetLogFontRef() const { return m_logFont; }
  COLORREF GetColor() const { return m_crColor; }
  int GetLineOptions() const { return m_nLineOptions; }
  int GetPointSize() const { return m_nPointSize; }
  void SetItalic(BOOL italic) { m_logFont.lfItalic = italic ? 1 : 0; }
  // The 15-field description of the built-in palettes.
  void ParseSpec(const char *text);
  // A solid line in the colour, its width from the font's size on the
  // device context; the previous pen is selected again afterwards.
  void DrawUnderline(CDC *dc, int x1, int y1, int x2, int y2, COLORREF color);

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  void ReadXml(CXMLElement *element, CFormatListContext *context) override;
  BOOL IsEqual(const CFormatAtom &other) const override;

private:
  LOGFONTA m_logFont{};
  COLORREF m_crColor = 0;
  int m_nLineOptions = 0;
  int m_nPointSize = 0;
};

class CNumFormatAtom;

// Makes atoms on the datagrid's private heap, each with one reference; null
// when memory runs out.
class CAtomFactory : public Datagrid::CPrivateHeapMemberFactory {
public:
  explicit CAtomFactory(CPrivateHeap *heap = nullptr) : CPrivateHeapMemberFactory(heap) {}

  CPatternAtom *NewPatternAtom(int style, COLORREF foreground, COLORREF background);
  CFontAtom *NewFontAtom();
  CAlignAtom *NewAlignAtom(int row, int column, int value);
  // The formatter is stored only when given.
  CNumFormatAtom *NewNumberAtom(int type, DWORD measureId, int decimals, CLocaleFormatter *formatter);

private:
  template <class T, class... Args> T *Make(Args &&...args);
};

// ---- helpers shared by the atoms and collections ------------------------------

// An integer attribute (atoi), or the default when absent.
int ReadIntAttribute(const CXMLElement *element, const char *name, int fallback);
// An unsigned attribute (base 10), or the default when absent.
DWORD ReadUnsignedAttribute(const CXMLElement *element, const char *name, DWORD fallback);
