/*
 * Gives callers a handle on one format or palette of a format list, through which they can look up
 * its atoms, derive new formats and find the number format of the whole grid. The constructors
 * resolve an id, a cell, an axis member or a palette name to the format pointed at. The methods
 * that make formats add one to the list, move the handle to it and then set atoms on it, so later
 * calls act on the new format. A handle without a list mostly answers with null, 0 or kNoFormat.
 */
#include "FormatRef.h"

#include "FormatList.h"
#include "MainDoc.h"
#include "XMLDocument.h"
#include "ZRValue.h"

namespace {

constexpr int kPercentType = 12;
constexpr int kPercentDecimals = 2;
// Types 11 to 16 form the percentage family in GetGridNumberFormat; kPercentType, 12, lies inside
// that range.
constexpr int kFirstPercentType = 11;
constexpr int kLastPercentType = 16;

CFormatList *ListOf(CMainDoc *pDocument) { return pDocument ? pDocument->GetFormatList() : nullptr; }

}  // namespace

CFormatRef::CFormatRef(CMainDoc *pDocument, DWORD id) : m_pList(ListOf(pDocument)) {
  SetFormat(id);
}

CFormatRef::CFormatRef(CMainDoc *pDocument, int row, int column)
    : m_pList(ListOf(pDocument)) {
  if (!m_pList) return;
  CZRValue value;
  // When there is no context or the cell has no value to give, the format pointer keeps its
  // initial value.
  if (m_pList->GetContext() && m_pList->GetContext()->GetCellValue(row, column, value)) m_pFormat = value.m_pFormat;
}

CFormatRef::CFormatRef(CMainDoc *pDocument, int axis, int member, int level)
    : m_pList(ListOf(pDocument)) {
  if (m_pList) SetFormat(m_pList->GetMemberFormatId(axis, member, level, 0));
}

CFormatRef::CFormatRef(CMainDoc *pDocument, const char *paletteName)
    : m_pList(ListOf(pDocument)) {
  PointAtPalette(paletteName);
}

CFormatRef::CFormatRef(CFormatList *pList, DWORD id) : m_pList(pList) { SetFormat(id); }

CFormatRef::CFormatRef(CFormatList *pList, const char *paletteName) : m_pList(pList) { PointAtPalette(paletteName); }

void CFormatRef::PointAtPalette(const char *name) {
  if (!m_pList) return;
  m_pFormat = m_pList->FindPalette(name);
  // An unknown name falls back to what the list returns for kNoFormat.
  if (!m_pFormat) m_pFormat = m_pList->GetFormat(kNoFormat);
}

// Writes the id without its marker bit, so kFormatIdBit + 5 is stored as 5. While a list is being
// saved, the full id is also marked there so that the list knows the format is in use.
void CFormatRef::WriteFormatAttribute(CXMLElement *pElement, DWORD id) {
  if (!pElement) return;
  pElement->SetAttribute("Format", unsigned(id - kFormatIdBit));
  if (CFormatList *pSaving = CFormatList::GetSavingList()) pSaving->MarkFormatToSave(id);
}

// While a list is being read, saved numbers go through its translation, since formats may have
// other ids than when they were saved. Otherwise the marker bit is simply put back, so 5 becomes
// kFormatIdBit | 5.
LONG CFormatRef::ReadFormatAttribute(DWORD savedIndex) {
  if (CFormatList *pReading = CFormatList::GetReadingList()) return pReading->TranslateSavedFormat(savedIndex);
  return LONG(savedIndex | kFormatIdBit);
}

// Returns the id it was given even if no format was found, so the result says nothing about
// success.
DWORD CFormatRef::SetFormat(DWORD id) {
  m_pFormat = m_pList ? m_pList->GetFormat(id) : nullptr;
  return id;
}

// ---- new formats ---------------------------------------------------------------------

DWORD CFormatRef::NewFormat() {
  CFormatListContext *context = m_pList ? m_pList->GetContext() : nullptr;
  CAtomCollectionFactory *factory = context ? context->GetCollectionFactory() : nullptr;
  CFormat *format = factory ? factory->NewFormat() : nullptr;
  // On failure the handle still points at its former format.
  if (!format) return kNoFormat;
  m_pFormat = format;
  return m_pList->AddFormat(format);
}

namespace {

// A new format with the base's table, the reference pointing at it.
DWORD NewCopy(CFormatRef &ref, DWORD baseId) {
  // The base is looked up before NewFormat moves the handle. With kNoFormat as base, the new
  // format gets no copied atoms.
  CFormatList *list = ref.GetFormatList();
  CFormatAtomCollection *base = list && baseId != kNoFormat ? list->GetFormat(baseId) : nullptr;
  DWORD id = ref.NewFormat();
  if (id != kNoFormat && base) ref.GetFormat()->CopyAtoms(base->GetAtoms());
  return id;
}

}  // namespace

// Copies the base, then puts the list's alternate font into both font slots, replacing whatever
// fonts were copied.
DWORD CFormatRef::NewAlternateFontFormat(DWORD baseId) {
  DWORD id = NewCopy(*this, baseId);
  if (id == kNoFormat) return id;
  DWORD font = m_pList->GetAlternateFontId();
  m_pFormat->SetAtom(font, 1);
  m_pFormat->SetAtom(font, 0);
  return id;
}

DWORD CFormatRef::NewNumberFormat(const char *formatText, DWORD baseId) {
  if (!m_pList) return kNoFormat;
  // A base that already has a number format for the current measure is returned as it is: no
  // format is made and the handle does not move.
  if (baseId != kNoFormat && m_pList->GetFormat(baseId)->HasNumberFormatFor(DWORD(m_pList->GetMeasureId())))
    return baseId;
  int type = 0, decimals = 0;
  // Parsing comes before the copy, so text that cannot be parsed leaves no unused format in the
  // list.
  if (!m_pList->ParseMeasureFormat(formatText, type, decimals)) return kNoFormat;
  DWORD id = NewCopy(*this, baseId);
  if (id == kNoFormat) return id;
  DWORD atomId = AddNumberAtom(type, 0, decimals, nullptr);
  // Owner -2 marks the atom as one that names a measure's format; MeasureNameAtom accepts no other
  // owner.
  if (CFormatAtom *atom = atomId == kNoFormat ? nullptr : m_pList->GetAtom(atomId)) atom->SetOwner(-2);
  return id;
}

DWORD CFormatRef::NewPercentFormat(DWORD baseId) {
  DWORD id = NewCopy(*this, baseId);
  if (id != kNoFormat) AddNumberAtom(kPercentType, 0, kPercentDecimals, nullptr);
  return id;
}

DWORD CFormatRef::NewMeasureFormat(DWORD baseId, int decimals) {
  DWORD id = NewCopy(*this, baseId);
  if (id == kNoFormat) return id;
  // Without a current measure the number format applies to any measure.
  LONG measure = m_pList->GetMeasureId();
  DWORD key = measure < 0 ? 0 : DWORD(measure);
  // The type comes from the measure's own number atom, or is 0 if it has none, while the decimals
  // are the caller's. A measure of -1 gives key 0.
  CNumFormatAtom *measureAtom = m_pList->GetMeasureNumberAtom(key);
  AddNumberAtom(measureAtom ? measureAtom->GetType() : 0, key, decimals, nullptr);
  return id;
}

// ---- atoms -----------------------------------------------------------------------------

int CFormatRef::OwnerIndexOf() const {
  // A palette's atoms are owned by its position in the list, an adopted format's by 0, and
  // anything else by -1. The list is used unchecked here, so callers must have tested it first, as
  // the two Add methods do.
  if (auto *palette = dynamic_cast<CFormatPalette *>(m_pFormat)) {
    for (int i = 0; i < m_pList->GetPaletteCount(); ++i)
      if (m_pList->GetPalette(i) == palette) return i;
    return -1;
  }
  return m_pFormat && m_pFormat->IsAdopted() ? 0 : -1;
}

DWORD CFormatRef::AddFontAtom(DWORD key) {
  if (!m_pList || !m_pFormat) return kNoFormat;
  // The font the list returns for kNoAtom is the template, so nothing is taken over from the font
  // the format has now.
  CFontAtom *font = m_pList->GetFontAtom(kNoAtom);
  if (!font) return kNoFormat;
  LOGFONTA logFont;
  COLORREF color = 0;
  int lineOptions = 0;
  font->GetFontData(&logFont, &color, &lineOptions);
  DWORD id = m_pList->NewFontAtom(logFont, color, lineOptions, OwnerIndexOf());
  if (id != kNoFormat) m_pFormat->SetAtom(id, key);
  return id;
}

DWORD CFormatRef::AddNumberAtom(int type, DWORD key, int decimals, CLocaleFormatter *formatter) {
  if (!m_pList || !m_pFormat) return kNoFormat;
  DWORD id = m_pList->NewNumberAtom(type, key, decimals, OwnerIndexOf(), formatter);
  if (id != kNoFormat) m_pFormat->SetAtom(id, key);
  return id;
}

// The second argument picks the first or second slot for patterns and fonts, is the measure key
// for numbers, and is ignored for alignment.
CFormatAtom *CFormatRef::GetAtom(int kind, DWORD second) {
  if (!m_pList || !m_pFormat) return nullptr;
  switch (kind) {
    case ATOM_PATTERN:
      return m_pList->GetPatternAtom(m_pFormat->GetEntryId(second ? ENTRY_PATTERN2 : ENTRY_PATTERN));
    case ATOM_FONT:
      return m_pList->GetFontAtom(m_pFormat->GetEntryId(second ? ENTRY_FONT2 : ENTRY_FONT));
    case ATOM_NUMBER:
      return m_pList->GetNumberAtom(m_pFormat->GetNumberFormat(second));
    case ATOM_ALIGN:
      return m_pList->GetAlignAtom(m_pFormat->GetEntryId(ENTRY_ALIGN));
    default:
      return nullptr;
  }
}

// Reads the format's own table only, so it works without a list, unlike GetAtom.
BOOL CFormatRef::HasAtom(int kind, DWORD key) const {
  if (!m_pFormat) return 0;
  WORD presence = m_pFormat->GetPresence();
  switch (kind) {
    case ATOM_PATTERN:
      return (presence & (key ? PRESENT_PATTERN2 : PRESENT_PATTERN)) != 0;
    case ATOM_FONT:
      return (presence & (key ? PRESENT_FONT2 : PRESENT_FONT)) != 0;
    case ATOM_NUMBER:
      return m_pFormat->HasNumberFormatFor(key);
    case ATOM_ALIGN:
      return (presence & PRESENT_ALIGN) != 0;
    default:
      return 0;
  }
}

// Not a plain getter: it puts a newly requested font atom into the slot, replacing the font there,
// and then makes it italic for state 1 and upright for any other state.
CFontAtom *CFormatRef::GetFontForState(int state, DWORD second) {
  if (AddFontAtom(second) == kNoFormat) return nullptr;
  CFontAtom *font = static_cast<CFontAtom *>(GetAtom(ATOM_FONT, second));
  if (font) font->SetItalic(state == 1);
  return font;
}

// ---- exceptions, palettes, measures ------------------------------------------------------

BOOL CFormatRef::HasException() const {
  // Only a CFormat can carry exceptions; for a palette the cast gives null and the answer is 0.
  auto *format = dynamic_cast<CFormat *>(m_pFormat);
  return format && m_pList && format->HasExceptUsed(DWORD(m_pList->GetMeasureId()));
}

CZRException *CFormatRef::GetException() const {
  auto *format = dynamic_cast<CFormat *>(m_pFormat);
  // The format stores only the exception's name for the current measure; the exception itself is
  // then looked up in the list.
  CZRExceptUsed *used = format && m_pList ? format->FindExceptUsed(DWORD(m_pList->GetMeasureId())) : nullptr;
  return used ? m_pList->FindException(used->m_strName) : nullptr;
}

CFormatPalette *CFormatRef::FindPalette(const char *name) const { return m_pList ? m_pList->FindPalette(name) : nullptr; }

void CFormatRef::RefreshNumberFormats() {
  if (m_pList) m_pList->RebindFormatters();
}

LONG CFormatRef::GetMeasureId() const { return m_pList ? m_pList->GetMeasureId() : -1; }

CFormat *CFormatRef::MakeTemporaryFormat(const CAtomArray &table, const CAtomArray *entries) {
  return m_pList ? m_pList->MakeTemporaryFormat(table, entries) : nullptr;
}

// ---- the grid's number format ----------------------------------------------------------

CNumFormatAtom *CFormatRef::MeasureNameAtom(int axis, int member) {
  DWORD id = m_pList->GetMemberFormatId(axis, member, 0, 0);
  if (id == kNoFormat) return nullptr;
  CFormatRef member_ref(m_pList, id);
  auto *atom = static_cast<CNumFormatAtom *>(member_ref.GetAtom(ATOM_NUMBER, 0));
  return atom && atom->GetOwnerIndex() == -2 ? atom : nullptr;
}

// Tries the cheapest answers first: the sole member of a one-row or one-column grid, then the
// current row if asked for, and last a scan of both axes.
CNumFormatAtom *CFormatRef::GetGridNumberFormat(BOOL useCurrentRow) {
  CFormatListContext *context = m_pList ? m_pList->GetContext() : nullptr;
  if (!context) return nullptr;
  const int rows = context->GetDisplayMemberCount(0), columns = context->GetDisplayMemberCount(1);
  if (rows <= 0 || columns <= 0) return nullptr;
  if (rows == 1)
    if (CNumFormatAtom *atom = MeasureNameAtom(0, 0)) return atom;
  if (columns == 1)
    if (CNumFormatAtom *atom = MeasureNameAtom(1, 0)) return atom;
  if (useCurrentRow) {
    // Position -1 means no current row, so row 0 stands in. The result is final, even when it is
    // null.
    int row = context->GetCurrentPosition(0);
    return MeasureNameAtom(0, row == -1 ? 0 : row);
  }
  // Every member of an axis must name one family of number formats:
  // percentages or the others; the family found first holds for both axes.
  int family = -1;
  for (int axis = 0; axis < 2; ++axis) {
    const int count = axis == 0 ? rows : columns;
    CNumFormatAtom *last = nullptr;
    for (int i = 0; i < count; ++i) {
      CNumFormatAtom *atom = MeasureNameAtom(axis, i);
      if (!atom) {
        // One member without a named format rules out the whole axis, so an atom found earlier on
        // it must be forgotten before the next axis is tried.
        last = nullptr;
        break;
      }
      const int type = atom->GetType();
      const int own = type >= kFirstPercentType && type <= kLastPercentType ? 1 : 0;
      // Types 12 and 16 are both percentages and agree, while 12 followed by 3 ends the search
      // with null. The family outlives an axis that was given up: a row of type 12, then an
      // unnamed row, still conflicts with a column of type 3.
      if (family != -1 && own != family) return nullptr;
      family = own;
      last = atom;
    }
    // Rows come first, so if every row names a format, the last row's atom is returned and the
    // columns are not examined.
    if (last) return last;
  }
  return nullptr;
}
