/*
 * Owns a report's formats, palettes and atoms and hands them out by id, a slot index combined with
 * a bit that tells the kind. New atoms come from the context's factory, get their owner and pass
 * through registration, which merges them with an equal unowned atom or gives them a new slot.
 * Lookups that find nothing can fall back to the default format, which is made on demand, so even
 * a getter may create palettes and atoms. Saving and reading each keep one current list in a
 * file-wide pointer, cleared when the run ends or the list is destroyed.
 */
#include "FormatList.h"

#include <cstring>

#include "DGCache.h"
#include "Exceptions.h"
#include "MainApp.h"
#include "MessageTables.h"

namespace {

constexpr int kDefaultFormatAttempts = 3;
constexpr int kMaxMeasureDecimals = 9;
constexpr int kMeasureFormatNames = 46;
constexpr UINT kFirstMeasureFormatName = 4077;

// Release answers nonzero once the object is gone, which ends the loop. References held elsewhere
// are dropped too, so nobody may use the pointer afterwards.
template <class T> void ReleaseUntilGone(T *atom) {
  while (atom && !atom->Release()) {
  }
}

}  // namespace

CFormatList::CFormatList(CFormatListContext *context) : m_pContext(context) {
  if (CAtomCollectionFactory *factory = context ? context->GetCollectionFactory() : nullptr)
    m_pBaseFormat = factory->NewFormat();
  try {
    m_pMergedCache = std::make_unique<CDGCache>(WORD(2 * sizeof(DWORD)), FALSE, 1024, 1024);
  } catch (const std::bad_alloc &) {  // the list goes on without a cache
  }
}

CFormatList::~CFormatList() {
  if (m_pBaseFormat) m_pBaseFormat->Release();
  m_pMergedCache.reset();
  for (int i = 0; i < m_palettes.GetSize(); ++i)
    if (m_palettes[i]) m_palettes[i]->Release();
  for (int i = 0; i < m_formats.GetSize(); ++i)
    if (m_formats[i]) m_formats[i]->Release();
  for (int i = 0; i < m_temporaryFormats.GetSize(); ++i)
    if (m_temporaryFormats[i]) m_temporaryFormats[i]->Release();
  for (int i = 0; i < m_exceptions.GetSize(); ++i) delete m_exceptions[i];
  ReleaseAtoms();
  // The file-wide pointers must not outlive the list. SetReading makes its own check and can be
  // called either way.
  if (GetSavingList() == this) SetSaving(0);
  SetReading(0);
}

void CFormatList::ReleaseAtoms() {
  // Every slot's atom goes, whatever references registrations added to it.
  for (int i = 0; i < m_patternAtoms.GetSize(); ++i) ReleaseUntilGone(m_patternAtoms[i]);
  for (int i = 0; i < m_fontAtoms.GetSize(); ++i) ReleaseUntilGone(m_fontAtoms[i]);
  for (int i = 0; i < m_alignAtoms.GetSize(); ++i) ReleaseUntilGone(m_alignAtoms[i]);
  for (int i = 0; i < m_numberAtoms.GetSize(); ++i) ReleaseUntilGone(m_numberAtoms[i]);
  m_patternAtoms.RemoveAll();
  m_fontAtoms.RemoveAll();
  m_alignAtoms.RemoveAll();
  m_numberAtoms.RemoveAll();
}

// ---- default format ----------------------------------------------------------------

void CFormatList::CreateDefaultFormat() {
  if (m_pDefaultFormat || !m_pContext) return;
  CAtomCollectionFactory *collections = m_pContext->GetCollectionFactory();
  CAtomFactory *atoms = m_pContext->GetAtomFactory();
  if (!collections || !atoms) return;
  CFormatPalette *format = collections->NewPalette(CResourceString(int(kDefaultFormatNameMessage)), 0);
  if (!format) return;
  format->SetSample(CResourceString(int(kDefaultSampleMessage)));
  m_palettes.InsertAt(0, format);
  // Set before any atom is made, so a lookup that needs the default format during the steps below
  // finds it and does not start another.
  m_pDefaultFormat = format;

  // Owner 0 marks the atom as owned, and registration does not merge owned atoms, so each default
  // atom gets a slot of its own.
  DWORD pattern = NewPatternAtom(0, 0x000000, 0xFFFFFF, 0);
  format->SetAtom(pattern, 0);
  format->SetAtom(pattern, 1);
  m_pDefaultPattern = Lookup(m_patternAtoms, kPatternAtomBit, pattern);

  CFontAtom defaults;
  defaults.SetDefault();
  DWORD font = NewFontAtom(defaults.GetLogFontRef(), 0, 0, 0);
  format->SetAtom(font, 0);
  format->SetAtom(font, 1);
  m_pDefaultFont = Lookup(m_fontAtoms, kFontAtomBit, font);

  DWORD align = NewAlignAtom(0, 1, 2, 0);
  format->SetAtom(align, 0);
  m_pDefaultAlign = Lookup(m_alignAtoms, kAlignAtomBit, align);

  format->SetAtom(NewNumberAtom(0, 0, 0, 0, nullptr), 0);

  // The font data is the same as above, yet it gets a second slot because the atom is owned.
  // Setting italic on it therefore leaves the default font as it is.
  m_dwAlternateFontId = NewFontAtom(defaults.GetLogFontRef(), 0, 0, 0);
  if (CFontAtom *alternate = Lookup(m_fontAtoms, kFontAtomBit, m_dwAlternateFontId))
    alternate->SetItalic(m_pContext->IsExplorerMode() ? 1 : 0);
}

// Unlike EnsureDefaultFormat, this needs the model to exist and tries only once.
BOOL CFormatList::HasDefaultFormat() {
  if (!m_pContext || !m_pContext->HasModel()) return 0;
  if (!m_pDefaultFormat) CreateDefaultFormat();
  return m_pDefaultFormat != nullptr;
}

// A try fails when a factory is missing or the palette cannot be made. After three failures
// callers get false and must cope with null defaults.
BOOL CFormatList::EnsureDefaultFormat() {
  for (int attempt = 0; !m_pDefaultFormat && attempt < kDefaultFormatAttempts; ++attempt) CreateDefaultFormat();
  return m_pDefaultFormat != nullptr;
}

// ---- lookups ---------------------------------------------------------------------

CFormat *CFormatList::GetFormat(DWORD id) {
  EnsureDefaultFormat();
  // An absent id, an id of another kind and an unused slot all end at the base format, which is
  // null when no factory could make one.
  if (id == kNoFormat || !(id & kFormatIdBit)) return m_pBaseFormat;
  DWORD index = FormatIdIndex(id, kFormatIdBit);
  if (index >= DWORD(m_formats.GetSize()) || !m_formats[int(index)]) return m_pBaseFormat;
  return m_formats[int(index)];
}

// The default format is made only when the id finds nothing; if that fails as well, the result is
// null. The font and alignment getters work the same way.
CPatternAtom *CFormatList::GetPatternAtom(DWORD id) {
  if (CPatternAtom *atom = id == kNoAtom ? nullptr : Lookup(m_patternAtoms, kPatternAtomBit, id)) return atom;
  EnsureDefaultFormat();
  return m_pDefaultPattern;
}

CFontAtom *CFormatList::GetFontAtom(DWORD id) {
  if (CFontAtom *atom = id == kNoAtom ? nullptr : Lookup(m_fontAtoms, kFontAtomBit, id)) return atom;
  EnsureDefaultFormat();
  return m_pDefaultFont;
}

CAlignAtom *CFormatList::GetAlignAtom(DWORD id) {
  if (CAlignAtom *atom = id == kNoAtom ? nullptr : Lookup(m_alignAtoms, kAlignAtomBit, id)) return atom;
  EnsureDefaultFormat();
  return m_pDefaultAlign;
}

CNumFormatAtom *CFormatList::GetNumberAtom(DWORD id) {
  if (id == kNoAtom) return GetMeasureNumberAtom(DWORD(GetMeasureId()));
  DWORD index = FormatIdIndex(id, kNumberAtomBit);
  // The two fallbacks differ: an index past the end takes the number format of measure 0, an empty
  // slot that of the current measure.
  if (index >= DWORD(m_numberAtoms.GetSize())) return GetMeasureNumberAtom(0);
  if (CNumFormatAtom *atom = m_numberAtoms[int(index)]) return atom;
  return GetMeasureNumberAtom(DWORD(GetMeasureId()));
}

CNumFormatAtom *CFormatList::GetMeasureNumberAtom(DWORD measureId) {
  if (!EnsureDefaultFormat()) return nullptr;
  DWORD id = m_pDefaultFormat->GetNumberFormat(measureId);
  if (id == kNoAtom) id = m_pDefaultFormat->GetNumberFormat(0);
  if (id != kNoAtom)
    if (CNumFormatAtom *atom = Lookup(m_numberAtoms, kNumberAtomBit, id)) return atom;
  // No usable entry: the default number format's own values.
  m_fallbackNumberAtom = CNumFormatAtom(0, 0, 0);
  // The result points at a member that each such fallback fills anew, so callers should not keep
  // it past the next call.
  m_fallbackNumberAtom.SetHeader(ATOM_NUMBER, 1, 0);
  return &m_fallbackNumberAtom;
}

CFormatAtom *CFormatList::GetAtom(DWORD id) {
  if (id & kPatternAtomBit) return GetPatternAtom(id);
  if (id & kFontAtomBit) return GetFontAtom(id);
  if (id & kAlignAtomBit) return GetAlignAtom(id);
  if (id & kNumberAtomBit) return GetNumberAtom(id);
  return nullptr;
}

CFormatPalette *CFormatList::FindPalette(const char *name) const {
  for (int i = 0; i < m_palettes.GetSize(); ++i)
    if (m_palettes[i] && m_palettes[i]->GetName().CompareNoCase(name ? name : "") == 0) return m_palettes[i];
  return nullptr;
}

LONG CFormatList::GetMeasureId() { return m_pContext ? m_pContext->GetMeasureId() : -1; }

DWORD CFormatList::GetMemberFormatId(int axis, int member, int level, int list) {
  if (member == -1 || !m_pContext) return kNoFormat;
  return m_pContext->GetMemberFormatId(axis, member, level, list);
}

int CFormatList::GetAtomCount(int kind) const {
  switch (kind) {
    case ATOM_PATTERN:
      return m_patternAtoms.GetSize();
    case ATOM_FONT:
      return m_fontAtoms.GetSize();
    case ATOM_NUMBER:
      return m_numberAtoms.GetSize();
    case ATOM_ALIGN:
      return m_alignAtoms.GetSize();
    default:
      return 0;
  }
}

// ---- registration ------------------------------------------------------------------

template <class T> DWORD CFormatList::Register(CAtomSlots<T> &slots, DWORD bit, T *atom) {
  // On a match the new atom is destroyed, so callers must go on with the returned id, not with
  // their pointer. A match in slot 3 gives 3 | bit. Empty slots are passed over, and a new atom
  // goes to the end.
  for (int i = 0; i < slots.GetSize(); ++i) {
    T *stored = slots[i];
    if (!stored || stored->IsOwned() || atom->IsOwned() || !stored->IsEqual(*atom)) continue;
    stored->AddRef();
    ReleaseUntilGone(atom);
    return DWORD(i) | bit;
  }
  // Only a number atom that gets its own slot is bound; after a merge the stored atom's formatter
  // counts.
  if constexpr (std::is_same_v<T, CNumFormatAtom>) BindFormatter(atom);
  return DWORD(slots.Add(atom)) | bit;
}

DWORD CFormatList::RegisterAtom(CFormatAtom *atom) {
  if (!atom) return kNoFormat;
  switch (atom->GetKind()) {
    case ATOM_PATTERN:
      return Register(m_patternAtoms, kPatternAtomBit, static_cast<CPatternAtom *>(atom));
    case ATOM_FONT:
      return Register(m_fontAtoms, kFontAtomBit, static_cast<CFontAtom *>(atom));
    case ATOM_NUMBER:
      return Register(m_numberAtoms, kNumberAtomBit, static_cast<CNumFormatAtom *>(atom));
    case ATOM_ALIGN:
      return Register(m_alignAtoms, kAlignAtomBit, static_cast<CAlignAtom *>(atom));
    default:
      return 0;
  }
}

DWORD CFormatList::FinishNewAtom(CFormatAtom *atom, int ownerIndex) {
  if (!atom) return kNoFormat;
  // The owner must be set before registration, since it decides whether the atom may be merged. An
  // index of -1 leaves it unowned and open to sharing.
  if (ownerIndex != -1) atom->SetOwner(ownerIndex);
  return RegisterAtom(atom);
}

DWORD CFormatList::NewPatternAtom(int style, COLORREF foreground, COLORREF background, int ownerIndex) {
  CAtomFactory *factory = m_pContext ? m_pContext->GetAtomFactory() : nullptr;
  return FinishNewAtom(factory ? factory->NewPatternAtom(style, foreground, background) : nullptr, ownerIndex);
}

DWORD CFormatList::NewFontAtom(const LOGFONTA &font, COLORREF color, int lineOptions, int ownerIndex) {
  CAtomFactory *factory = m_pContext ? m_pContext->GetAtomFactory() : nullptr;
  CFontAtom *atom = factory ? factory->NewFontAtom() : nullptr;
  if (atom) atom->SetLogFont(font, color, lineOptions);
  return FinishNewAtom(atom, ownerIndex);
}

DWORD CFormatList::NewAlignAtom(int row, int column, int value, int ownerIndex) {
  CAtomFactory *factory = m_pContext ? m_pContext->GetAtomFactory() : nullptr;
  return FinishNewAtom(factory ? factory->NewAlignAtom(row, column, value) : nullptr, ownerIndex);
}

DWORD CFormatList::NewNumberAtom(int type, DWORD measureId, int decimals, int ownerIndex,
                                 CLocaleFormatter *formatter) {
  CAtomFactory *factory = m_pContext ? m_pContext->GetAtomFactory() : nullptr;
  return FinishNewAtom(factory ? factory->NewNumberAtom(type, measureId, decimals, formatter) : nullptr,
                       ownerIndex);
}

DWORD CFormatList::AddFormat(CFormat *format) { return DWORD(m_formats.Add(format)) | kFormatIdBit; }

// ---- measures ----------------------------------------------------------------------

void CFormatList::InitMeasureNumberFormats() {
  if (!HasDefaultFormat()) return;
  CMeasureFormatArray measures;
  if (!m_pContext->GetMeasures(measures)) return;
  for (int i = 0; i < measures.GetSize(); ++i) {
    int type = 0, decimals = 0;
    if (!ParseMeasureFormat(measures[i].formatText, type, decimals)) continue;
    // Owner 0 keeps these atoms from being merged, so two measures with the same type and decimals
    // still have separate atoms and can have different formatters.
    DWORD id = NewNumberAtom(type, measures[i].id, decimals, 0, nullptr);
    m_pDefaultFormat->SetAtom(id, measures[i].id);
  }
  // Comes after the loop so that the base format receives the measures' entries as well.
  if (m_pBaseFormat) m_pBaseFormat->Adopt(m_pDefaultFormat->GetAtoms(), m_pDefaultFormat->GetPresence());
}

// Splits at the tilde: "N~3" has the name "N" and 3 decimals, while the 12 of "N~12" lies outside
// 0 to 9 and becomes 0. When no name matches, type is untouched but decimals has already been
// written.
BOOL CFormatList::ParseMeasureFormat(const char *text, int &type, int &decimals) {
  try {
    CString whole(text ? text : "");
    int tilde = whole.Find('~');
    CString name = tilde < 0 ? whole : whole.Left(tilde);
    decimals = tilde < 0 ? 0 : std::atoi(whole.Mid(tilde + 1));
    if (decimals > kMaxMeasureDecimals || decimals < 0) decimals = 0;
    const bool nameHasE = name.Find('E') >= 0;
    for (int i = 0; i < kMeasureFormatNames; ++i) {
      CResourceString entry(int(kFirstMeasureFormatName) + i);
      // One shared capital E is enough: a name with an E takes the first entry that equals it or
      // has an E too, so the order of the names matters.
      if (name == entry || (nameHasE && entry.Find('E') >= 0)) {
        // Types count from 1: message 4077 gives type 1, and the last of the 46 names, message
        // 4122, gives type 46.
        type = i + 1;
        return 1;
      }
    }
    return 0;
  } catch (const CMemoryException &) {
    return 0;
  }
}

// The measure's currency formatter wins; without a currency list or a pair for the measure, the
// default locale formatter takes its place.
void CFormatList::BindFormatter(CNumFormatAtom *atom) {
  if (!atom) return;
  CLocaleFormatter *formatter = nullptr;
  if (m_pContext && m_pContext->HasDisplayCurrencies()) formatter = m_pContext->GetMeasureFormatter(atom->GetMeasureId());
  atom->SetFormatter(formatter ? formatter : GetDefaultLocaleFormatter());
}

// Registration binds an atom once, so this is needed for stored atoms to follow a later change of
// the display currencies.
void CFormatList::RebindFormatters() {
  for (int i = 0; i < m_numberAtoms.GetSize(); ++i) BindFormatter(m_numberAtoms[i]);
}

// ---- drops and saving ----------------------------------------------------------------

namespace {
// One save runs at a time (conversions never overlap).
CFormatList *g_pSavingList = nullptr;
}  // namespace

CFormatList *CFormatList::GetSavingList() { return g_pSavingList; }

namespace {
// Likewise one report is read at a time.
CFormatList *g_pReadingList = nullptr;
}  // namespace

CFormatList *CFormatList::GetReadingList() { return g_pReadingList; }

void CFormatList::SetReading(BOOL reading) {
  if (reading) {
    g_pReadingList = this;
    return;
  }
  // The pointer is cleared only if it is this list's, so another list's read is not cut off. This
  // list's saved formats are dropped either way.
  if (g_pReadingList == this) g_pReadingList = nullptr;
  m_savedFormats.RemoveAll();
}

// Switching saving on leaves the collections as they are; switching it off empties them, so they
// must be used before that.
void CFormatList::SetSaving(BOOL saving) {
  m_bSaving = saving ? 1 : 0;
  if (saving) {
    g_pSavingList = this;
    return;
  }
  if (g_pSavingList == this) g_pSavingList = nullptr;
  m_formatsToSave.RemoveAll();
  m_exceptionsToSave.RemoveAll();
  m_palettesToSave.RemoveAll();
  m_atomsToSave.RemoveAll();
}
