/*
 * Builds, copies, compares and converts the pieces of a cell format, and makes them on the private
 * heap with their first reference. An atom gets its values from its constructor or setters, from a
 * comma-separated description or from an XML element. The description parsers share one reader
 * that stops for good at the first refused field, so fields are stored strictly in order. XML
 * output leaves out values equal to a default, and reading relies on the same defaults. Fonts keep
 * a pixel height and a point size side by side, converted through one cached display resolution.
 */
#include "FormatAtoms.h"

#include <cstdlib>
#include <cstring>

#include "MainApp.h"
#include "MessageTables.h"
#include "NumFormatAtom.h"
#include "winmath.h"

namespace {

constexpr UINT kDefaultFaceMessage = 4273;
constexpr int kDefaultPointSize = 10;
constexpr int kMaxSpecField = 254;
constexpr int kMaxFaceSpec = 30;

// Red sits in the lowest byte: (255, 128, 0) gives 0x0080FF. The parts are not masked here, so
// callers must pass 0 to 255.
COLORREF MakeColor(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }
int Red(COLORREF c) { return int(c & 0xFF); }
int Green(COLORREF c) { return int((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return int((c >> 16) & 0xFF); }

// Reads the comma-separated fields of a description text one by one. A
// field runs to the next comma or to the end of the text; after a field
// without a comma, or a field that is refused, nothing more is read.
class CSpecReader {
public:
  explicit CSpecReader(const char *text) : m_p(text ? text : ""), m_done(text == nullptr) {}

  bool NextText(CString &field) {
    if (m_done) return false;
    const char *comma = std::strchr(m_p, ',');
    if (comma) {
      field = CString(m_p, int(comma - m_p));
      m_p = comma + 1;
    } else {
      field = m_p;
      m_done = true;
    }
    return true;
  }
  // A number in lo..hi; anything else ends the reading.
  bool NextInt(int &value, int lo, int hi) {
    CString field;
    if (!NextText(field)) return false;
    if (field.GetLength() >= kMaxSpecField) return Stop();
    // atoi stops at the first character that is no digit, so "12x" reads as 12 and a word as 0,
    // which passes when 0 lies in the range.
    int v = std::atoi(field);
    if (v < lo || v > hi) return Stop();
    value = v;
    return true;
  }
  bool NextColor(COLORREF &color) {
    int r, g, b;
    // The caller's colour is written only once all three parts are in, so a description that
    // breaks off inside a colour leaves it untouched.
    if (!NextInt(r, 0, 255) || !NextInt(g, 0, 255) || !NextInt(b, 0, 255)) return false;
    color = MakeColor(r, g, b);
    return true;
  }

private:
  bool Stop() {
    m_done = true;
    return false;
  }
  const char *m_p;
  bool m_done;
};

// A Color child with R, G and B, each written only when nonzero.
void WriteColor(CXMLElement *parent, const char *identifier, COLORREF color) {
  // A black colour still gets its child, only without channel attributes; ReadColor turns the
  // missing ones back into 0.
  CXMLElement *child = parent->AddChild("Color");
  if (!child) return;
  if (identifier) child->SetAttribute("Identifier", identifier);
  if (Red(color)) child->SetAttribute("R", Red(color));
  if (Green(color)) child->SetAttribute("G", Green(color));
  if (Blue(color)) child->SetAttribute("B", Blue(color));
}

COLORREF ReadColor(const CXMLElement *color) {
  return MakeColor(ReadIntAttribute(color, "R", 0) & 0xFF, ReadIntAttribute(color, "G", 0) & 0xFF,
                   ReadIntAttribute(color, "B", 0) & 0xFF);
}

}  // namespace

// An attribute that is present but holds no digits gives 0, not the fallback. A null element gives
// the fallback.
int ReadIntAttribute(const CXMLElement *element, const char *name, int fallback) {
  CXMLAttribute *attribute = element ? element->FindAttribute(name) : nullptr;
  return attribute ? std::atoi(attribute->GetValueText()) : fallback;
}

DWORD ReadUnsignedAttribute(const CXMLElement *element, const char *name, DWORD fallback) {
  CXMLAttribute *attribute = element ? element->FindAttribute(name) : nullptr;
  return attribute ? DWORD(std::strtoul(attribute->GetValueText(), nullptr, 10)) : fallback;
}


// ---- base ------------------------------------------------------------------------

CFormatAtom &CFormatAtom::operator=(const CFormatAtom &other) {
  SetHeader(other.m_nKind, other.m_bOwned, other.m_nOwnerIndex);
  return *this;
}

void CFormatAtom::SetHeader(int kind, BOOL owned, int ownerIndex) {
  m_nKind = kind;
  m_bOwned = owned;
  m_nOwnerIndex = ownerIndex;
}

// ---- pattern ---------------------------------------------------------------------

CPatternAtom::CPatternAtom(int style, COLORREF foreground, COLORREF background)
    : CFormatAtom(ATOM_PATTERN), m_nStyle(style), m_crForeground(foreground), m_crBackground(background) {}

CPatternAtom &CPatternAtom::operator=(const CPatternAtom &other) {
  CFormatAtom::operator=(other);
  if (this != &other) SetPattern(other.m_nStyle, other.m_crForeground, other.m_crBackground);
  return *this;
}

void CPatternAtom::SetPattern(int style, COLORREF foreground, COLORREF background) {
  m_nStyle = style;
  m_crForeground = foreground;
  m_crBackground = background;
}

CBrush *CPatternAtom::GetBrush() const { return GetMainApp().GetPatternBrush(m_nStyle); }
// The printing table's bitmaps are never created, so it has no brushes.
CBrush *CPatternAtom::GetBrush2() const { return nullptr; }

// Each part is stored as soon as it is read: "5,255,0,0" sets style 5 and a foreground of
// 0x0000FF, then the background fails to read and stays. A style outside 0 to 19 changes nothing.
void CPatternAtom::ParseSpec(const char *text) {
  CSpecReader reader(text);
  int style;
  if (!reader.NextInt(style, 0, 19)) return;
  m_nStyle = style;
  COLORREF color;
  if (!reader.NextColor(color)) return;
  m_crForeground = color;
  if (!reader.NextColor(color)) return;
  m_crBackground = color;
}

void CPatternAtom::WriteXml(CXMLElement *element, CFormatListContext *) {
  element->SetAttribute("Type", "pattern");
  if (m_nStyle) element->SetAttribute("Style", m_nStyle);
  if (m_crBackground != 0xFFFFFF) WriteColor(element, "background", m_crBackground);
  if (m_crForeground != 0) WriteColor(element, "foreground", m_crForeground);
}

// Only the style is reset when absent; a colour without a child keeps its present value. The atom
// should therefore still have its constructor's colours, which are the ones WriteXml leaves out.
void CPatternAtom::ReadXml(CXMLElement *element, CFormatListContext *) {
  m_nStyle = ReadIntAttribute(element, "Style", 0);
  for (CXMLElement *color = element->FindChild("Color"); color; color = color->FindNextSibling("Color")) {
    // A colour without Identifier counts as the foreground.
    if (std::strcmp(color->GetAttribute("Identifier", ""), "background") == 0)
      m_crBackground = ReadColor(color);
    else
      m_crForeground = ReadColor(color);
  }
}

BOOL CPatternAtom::IsEqual(const CFormatAtom &other) const {
  if (other.GetKind() != ATOM_PATTERN) return 0;
  const auto &o = static_cast<const CPatternAtom &>(other);
  return m_nStyle == o.m_nStyle && m_crForeground == o.m_crForeground && m_crBackground == o.m_crBackground;
}

// ---- alignment -------------------------------------------------------------------

CAlignAtom::CAlignAtom(int row, int column, int value)
    : CFormatAtom(ATOM_ALIGN), m_nRow(row), m_nColumn(column), m_nValue(value) {}

CAlignAtom &CAlignAtom::operator=(const CAlignAtom &other) {
  CFormatAtom::operator=(other);
  if (this != &other) SetAlign(other.m_nRow, other.m_nColumn, other.m_nValue);
  return *this;
}

void CAlignAtom::SetAlign(int row, int column, int value) {
  m_nRow = row;
  m_nColumn = column;
  m_nValue = value;
}

void CAlignAtom::ParseSpec(const char *text) {
  CSpecReader reader(text);
  int v;
  if (!reader.NextInt(v, 0, 3)) return;
  m_nRow = v;
  if (!reader.NextInt(v, 0, 3)) return;
  m_nColumn = v;
  if (!reader.NextInt(v, 0, 3)) return;
  m_nValue = v;
}

// The 2, 0 and 1 tested here must match the fallbacks in ReadXml, or an omitted attribute would
// come back as another value.
void CAlignAtom::WriteXml(CXMLElement *element, CFormatListContext *) {
  element->SetAttribute("Type", "alignment");
  if (m_nValue != 2) element->SetAttribute("Value", m_nValue);
  if (m_nRow != 0) element->SetAttribute("Row", m_nRow);
  if (m_nColumn != 1) element->SetAttribute("Column", m_nColumn);
}

void CAlignAtom::ReadXml(CXMLElement *element, CFormatListContext *) {
  m_nValue = ReadIntAttribute(element, "Value", 2);
  m_nRow = ReadIntAttribute(element, "Row", 0);
  m_nColumn = ReadIntAttribute(element, "Column", 1);
}

BOOL CAlignAtom::IsEqual(const CFormatAtom &other) const {
  if (other.GetKind() != ATOM_ALIGN) return 0;
  const auto &o = static_cast<const CAlignAtom &>(other);
  return m_nRow == o.m_nRow && m_nColumn == o.m_nColumn && m_nValue == o.m_nValue;
}

// ---- font ------------------------------------------------------------------------

int FontAtomPixelsPerInch() {
  // The static keeps the first result for the life of the program, so a later change of the
  // display resolution is not seen.
  static const int ppi = CDC().GetDeviceCaps(LOGPIXELSY);
  return ppi;
}

// At 96 pixels per inch 10 points give MulDiv(10, 96, 72) = 13, so the height is -13. A negative
// height asks for the character height rather than the cell height.
int PointSizeToHeight(int points) { return -MulDiv(points, FontAtomPixelsPerInch(), 72); }

namespace {

// Undoes PointSizeToHeight up to rounding: -13 at 96 pixels per inch is -9.75, rounded to -10, so
// 10 points.
int HeightToPointSize(int height) { return std::abs(MulDiv(height, 72, FontAtomPixelsPerInch())); }

void SetFaceName(LOGFONTA &font, const char *face) {
  // Clearing the whole field sets the last byte, which strncpy below never writes, so the name
  // stays terminated. It also leaves no rest of a longer name to upset the byte comparison in
  // IsEqual.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  // The face field holds 31 characters and its terminator; longer names are cut.
  std::strncpy(font.lfFaceName, face ? face : "", sizeof font.lfFaceName - 1);
}

}  // namespace

CFontAtom::CFontAtom() : CFormatAtom(ATOM_FONT) { FontAtomPixelsPerInch(); }

// The CFont base starts empty instead of sharing the other's drawing object, so CreateFont must
// run before the copy can draw.
CFontAtom::CFontAtom(const CFontAtom &other)
    : CFormatAtom(ATOM_FONT),
      CFont(),
      m_logFont(other.m_logFont),
      m_crColor(other.m_crColor),
      m_nLineOptions(other.m_nLineOptions),
      m_nPointSize(other.m_nPointSize) {}

// The drawing object is not remade; it keeps the old font until CreateFont is called.
CFontAtom &CFontAtom::operator=(const CFontAtom &other) {
  CFormatAtom::operator=(other);
  if (this != &other) {
    m_logFont = other.m_logFont;
    m_crColor = other.m_crColor;
    m_nLineOptions = other.m_nLineOptions;
    m_nPointSize = other.m_nPointSize;
  }
  return *this;
}

void CFontAtom::SetDefault() {
  m_nPointSize = kDefaultPointSize;
  m_logFont = LOGFONTA{};
  m_logFont.lfHeight = PointSizeToHeight(kDefaultPointSize);
  m_logFont.lfWeight = 400;
  SetFaceName(m_logFont, CResourceString(int(kDefaultFaceMessage)));
}

void CFontAtom::CreateFont() {
  CFont::DeleteObject();
  CreateFontIndirect(&m_logFont);
}

void CFontAtom::CopyFontFrom(const CFontAtom &other) {
  SetLogFont(other.m_logFont, other.m_crColor, other.m_nLineOptions);
}

COLORREF CFontAtom::GetLogFont(LOGFONTA *out) const {
  if (out) *out = m_logFont;
  return m_crColor;
}

void CFontAtom::GetFontData(LOGFONTA *font, COLORREF *color, int *lineOptions) const {
  if (font) *font = m_logFont;
  if (color) *color = m_crColor;
  if (lineOptions) *lineOptions = m_nLineOptions;
}

// The point size follows from the height: -16 at 96 pixels per inch gives 12. The record is copied
// whole, so bytes after the face name's terminator should be zero, or IsEqual will tell
// equal-looking fonts apart.
void CFontAtom::SetLogFont(const LOGFONTA &font, COLORREF color, int lineOptions) {
  m_logFont = font;
  m_crColor = color;
  m_nLineOptions = lineOptions;
  m_nPointSize = HeightToPointSize(font.lfHeight);
}

// The logical font is cleared before anything is read, so a description that breaks off leaves
// zeros in its unread fields, while point size, colour and line options keep their old values.
void CFontAtom::ParseSpec(const char *text) {
  m_logFont = LOGFONTA{};
  CSpecReader reader(text);
  CString face;
  if (!reader.NextText(face) || face.GetLength() > kMaxFaceSpec) return;
  SetFaceName(m_logFont, face);
  int v;
  if (!reader.NextInt(v, INT32_MIN, INT32_MAX)) return;
  m_logFont.lfWeight = v;
  if (!reader.NextInt(v, INT32_MIN, INT32_MAX)) return;
  m_logFont.lfItalic = BYTE(v);
  if (!reader.NextInt(v, INT32_MIN, INT32_MAX)) return;
  m_nPointSize = v;
  m_logFont.lfHeight = PointSizeToHeight(v);
  // The array order is the order of the fields in the text; moving an entry changes where a number
  // lands. Values are cut to their low eight bits.
  BYTE *bytes[] = {&m_logFont.lfUnderline,     &m_logFont.lfStrikeOut, &m_logFont.lfCharSet,
                   &m_logFont.lfOutPrecision, &m_logFont.lfClipPrecision, &m_logFont.lfQuality,
                   &m_logFont.lfPitchAndFamily};
  for (BYTE *field : bytes) {
    if (!reader.NextInt(v, INT32_MIN, INT32_MAX)) return;
    *field = BYTE(v);
  }
  if (!reader.NextInt(v, INT32_MIN, INT32_MAX)) return;
  // A line option outside 0 to 6 becomes 0 and reading goes on, so the colour after it is still
  // taken.
  m_nLineOptions = v < 0 || v > 6 ? 0 : v;
  COLORREF color;
  if (!reader.NextColor(color)) return;
  m_crColor = color;
  m_logFont.lfEscapement = 0;
  m_logFont.lfOrientation = 0;
}

void CFontAtom::DrawUnderline(CDC *dc, int x1, int y1, int x2, int y2, COLORREF color) {
  // Uses this device's resolution, not the cached display one. Height -60 at 96 pixels per inch
  // gives 45 points and a width of 5 + 1 / 12 = 5; 68 points give 7. A positive height makes p
  // negative and the width 1.
  int p = -MulDiv(72, m_logFont.lfHeight, dc->GetDeviceCaps(LOGPIXELSY));
  int width = p < 20 ? 1 : p < 32 ? 2 : p < 44 ? 4 : 5 + (p - 44) / 12;
  CPen pen(0, width, color);
  CPen *previous = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  // The pen is a local object, so it must be out of the device context before it is destroyed.
  dc->SelectObject(previous);
}

// The underline flag is not written, since ReadXml derives it from the line options.
void CFontAtom::WriteXml(CXMLElement *element, CFormatListContext *) {
  element->SetAttribute("Type", "font");
  if (std::strcmp(m_logFont.lfFaceName, "Arial") != 0) element->SetAttribute("FontName", m_logFont.lfFaceName);
  if (m_logFont.lfHeight != PointSizeToHeight(kDefaultPointSize)) element->SetAttribute("Height", m_logFont.lfHeight);
  if (m_logFont.lfWidth) element->SetAttribute("Width", m_logFont.lfWidth);
  if (m_logFont.lfWeight != 400) element->SetAttribute("Weight", m_logFont.lfWeight);
  if (m_logFont.lfItalic) element->SetAttribute("Italic", "true");
  if (m_logFont.lfStrikeOut) element->SetAttribute("StrikeOut", "true");
  if (m_nLineOptions) element->SetAttribute("LineOptions", m_nLineOptions);
  if (m_crColor) WriteColor(element, nullptr, m_crColor);
}

// SetDefault comes first so that a missing Height leaves both the 10-point height and its point
// size in place.
void CFontAtom::ReadXml(CXMLElement *element, CFormatListContext *) {
  SetDefault();
  SetFaceName(m_logFont, element->GetAttribute("FontName", "Arial"));
  if (element->FindAttribute("Height")) {
    m_logFont.lfHeight = ReadIntAttribute(element, "Height", 0);
    m_nPointSize = HeightToPointSize(m_logFont.lfHeight);
  }
  m_logFont.lfWidth = ReadIntAttribute(element, "Width", 0);
  m_logFont.lfWeight = element->FindAttribute("Weight") ? 700 : 400;
  m_logFont.lfItalic = element->GetFlagAttribute("Italic", 0);
  m_logFont.lfStrikeOut = element->GetFlagAttribute("StrikeOut", 0);
  m_nLineOptions = ReadIntAttribute(element, "LineOptions", 0);
  // Line option 2 is the one that turns on the font's own underline; the others leave the flag at
  // 0.
  m_logFont.lfUnderline = m_nLineOptions == 2 ? 1 : 0;
  CXMLElement *color = element->FindChild("Color");
  m_crColor = color ? ReadColor(color) : 0;
}

BOOL CFontAtom::IsEqual(const CFormatAtom &other) const {
  if (other.GetKind() != ATOM_FONT) return 0;
  const auto &o = static_cast<const CFontAtom &>(other);
  return std::memcmp(&m_logFont, &o.m_logFont, sizeof m_logFont) == 0 && m_nPointSize == o.m_nPointSize &&
         m_crColor == o.m_crColor && m_nLineOptions == o.m_nLineOptions;
}

// ---- factory ---------------------------------------------------------------------

template <class T, class... Args> T *CAtomFactory::Make(Args &&...args) {
  try {
    // A failed allocation ends as null whether it shows up as a null or as CMemoryException; other
    // exceptions pass through. The reference added below belongs to the caller.
    T *atom = MakeMember<T>(std::forward<Args>(args)...);
    if (atom) atom->AddRef();
    return atom;
  } catch (const CMemoryException &) {
    return nullptr;
  }
}

CPatternAtom *CAtomFactory::NewPatternAtom(int style, COLORREF foreground, COLORREF background) {
  return Make<CPatternAtom>(style, foreground, background);
}

CFontAtom *CAtomFactory::NewFontAtom() { return Make<CFontAtom>(); }

CAlignAtom *CAtomFactory::NewAlignAtom(int row, int column, int value) {
  return Make<CAlignAtom>(row, column, value);
}

CNumFormatAtom *CAtomFactory::NewNumberAtom(int type, DWORD measureId, int decimals, CLocaleFormatter *formatter) {
  CNumFormatAtom *atom = Make<CNumFormatAtom>(type, measureId, decimals);
  if (atom && formatter) atom->SetFormatter(formatter);
  return atom;
}
