// The FormatList element: the default format's atoms, the formats, palettes,
// exception definitions and atoms a report uses. Ids inside the element are
// the saving list's indexes; a read gives everything new ids and translates
// every reference, those of the axis members read after it included.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "AxisIterators.h"
#include "AxisMember.h"
#include "Blank.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRCategory.h"

namespace {

constexpr char kOutOfMemory[] = "Out of Memory";

[[noreturn]] void ThrowOutOfMemory() { throw CString(kOutOfMemory); }

// A saved index: decimal digits only, below the kind bits. False otherwise,
// so that an element with a bad or missing Id is passed over.
bool ReadIndex(const CXMLElement *element, DWORD limit, DWORD &out) {
  const char *text = element->GetAttribute("Id", nullptr);
  if (!text || !*text) return false;
  DWORD value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    DWORD digit = DWORD(*p - '0');
    if (value > (limit - 1 - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

struct AtomType {
  const char *name;
  int kind;
  DWORD bit;
};
constexpr AtomType kAtomTypes[] = {{"font", ATOM_FONT, kFontAtomBit},
                                   {"pattern", ATOM_PATTERN, kPatternAtomBit},
                                   {"numberformat", ATOM_NUMBER, kNumberAtomBit},
                                   {"alignment", ATOM_ALIGN, kAlignAtomBit}};

DWORD KindBit(DWORD id) {
  for (DWORD bit : {kFormatIdBit, kFontAtomBit, kNumberAtomBit, kAlignAtomBit, kPatternAtomBit})
    if (id & bit) return bit;
  return 0;
}

// The generic number format the default format starts with. Its type name
// differs from the name an absent Identifier reads as, so the atom writes
// attributes; it is left out, or an all-default list would never vanish.
bool IsDefaultNumberAtom(const CFormatAtom *atom) {
  auto *number = atom->GetKind() == ATOM_NUMBER ? static_cast<const CNumFormatAtom *>(atom) : nullptr;
  return number && number->GetMeasureId() == 0 && number->GetType() == 0 && number->GetDecimals() == 0 &&
         number->GetBlankWhen() == 0;
}

template <class MAP> std::vector<DWORD> SortedKeys(MAP &map) {
  std::vector<DWORD> keys;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    DWORD key = 0;
    void *value = nullptr;
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  // Signed order: format ids (top bit set) then go by index.
  std::sort(keys.begin(), keys.end(), [](DWORD a, DWORD b) { return LONG(a) < LONG(b); });
  return keys;
}

// Translates a table's atom ids; an atom the element did not hold is no
// atom (its saved index would name whatever atom has it now).
void TranslateTable(CFormatAtomCollection &format, const CMap<DWORD, DWORD, DWORD, DWORD> &atomMap) {
  CAtomArray table;
  const CAtomArray &atoms = format.GetAtoms();
  for (int i = 0; i < atoms.GetSize(); ++i) {
    Atom entry = atoms[i];
    DWORD mapped = kNoAtom;
    if (entry.id != kNoAtom && atomMap.Lookup(entry.id, mapped)) entry.id = mapped;
    else entry.id = kNoAtom;
    table.Add(entry);
  }
  format.CopyAtoms(table);
}

}  // namespace

// ---- the member walk --------------------------------------------------------------

// Applies a format map to axis members, or without one collects their
// distinct format ids. A category's blank rows come before the member.
class CFormatDeleteHandler : public CIteratorHandler {
public:
  explicit CFormatDeleteHandler(const CMap<DWORD, DWORD, DWORD, DWORD> *pMap) : m_pMap(pMap) {}

  int OnNext(CReportMemberInterface &handle) override {
    CAxisMember *member = handle.m_pMember;
    if (!member) return 0;
    if (auto *tree = dynamic_cast<CTreeMember *>(member)) {
      CZRCategory *category = tree->GetCategory();
      // Members sharing a category share its format: translate it once.
      if (category && !m_seen.insert(category).second) return 0;
      CZRBlankProperties *blanks = category ? category->GetPropGroups().GetBlanks() : nullptr;
      for (int i = 1; blanks && i <= blanks->GetCount(); ++i)
        if (CZRBlank *blank = blanks->GetBlank(i)) Apply(*blank);
    }
    Apply(*member);
    return 0;
  }

  const std::vector<DWORD> &GetIds() const { return m_ids; }

private:
  void Apply(CAxisMember &member) {
    DWORD id = DWORD(member.GetFormatId());
    if (!m_pMap) {
      if (id != kNoFormat) {
        auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (at == m_ids.end() || *at != id) m_ids.insert(at, id);
      }
      return;
    }
    if (id == kNoFormat) return;
    DWORD mapped = kNoFormat;
    member.SetFormatId(m_pMap->Lookup(id, mapped) ? LONG(mapped) : -1);
  }

  const CMap<DWORD, DWORD, DWORD, DWORD> *m_pMap;
  std::set<const void *> m_seen;
  std::vector<DWORD> m_ids;
};

namespace {

// The custom suppression category's format of the row and column axes:
// the value the axes keep and the one the axis element saves.
template <class FN> void ForEachCustomFormat(CReportAxes *axes, FN fn) {
  for (int axis = 0; axis < 2; ++axis) {
    LONG kept = axes->GetCustomSuppressionCategory(axis);
    if (kept != -1) axes->SetCustomSuppressionCategory(axis, fn(kept));
    CReportAxis *element = axes->GetAxis(axis);
    if (element && element->m_nCustSuppressionFormat != -1)
      element->m_nCustSuppressionFormat = fn(element->m_nCustSuppressionFormat);
  }
}

// The distinct format ids of the members and blank rows, and with
// `withCustom` those of the custom suppression categories.
std::vector<DWORD> AxisFormatIds(CReportAxes *axes, bool withCustom) {
  if (!axes) return {};
  CFormatDeleteHandler collect(nullptr);
  CTreeIterator(axes).Iterate(&collect);
  std::vector<DWORD> ids = collect.GetIds();
  if (withCustom)
    ForEachCustomFormat(axes, [&](LONG id) {
      ids.push_back(DWORD(id));
      return id;
    });
  return ids;
}

}  // namespace

// ---- exception definitions -----------------------------------------------------------

CZRException *CFormatList::FindException(const char *name) const {
  for (int i = 0; i < m_exceptions.GetSize(); ++i)
    if (m_exceptions[i] && std::strcmp(m_exceptions[i]->GetName(), name ? name : "") == 0) return m_exceptions[i];
  return nullptr;
}

void CFormatList::AddUsedException(CZRException *definition) {
  for (int i = 0; i < m_usedExceptions.GetSize(); ++i)
    if (m_usedExceptions[i] == definition) return;
  m_usedExceptions.Add(definition);
}

void CFormatList::CollectUsedExceptions() {
  ClearUsedExceptions();
  LONG measure = GetMeasureId();
  for (DWORD id : AxisFormatIds(m_pContext ? m_pContext->GetAxes() : nullptr, false)) {
    auto *format = dynamic_cast<CFormat *>(GetFormat(id));
    // A use saved for every measure (key 0) stands when none names this one.
    CZRExceptUsed *used = format ? format->FindExceptUsed(DWORD(measure)) : nullptr;
    if (!used && format) used = format->FindExceptUsed(0);
    if (CZRException *definition = used ? FindException(used->m_strName) : nullptr) AddUsedException(definition);
  }
}

// ---- use sets --------------------------------------------------------------------------

void CFormatList::MarkFormatToSave(DWORD id) {
  DWORD index = FormatIdIndex(id, kFormatIdBit);
  if (id == kNoFormat || index >= DWORD(m_formats.GetSize()) || !m_formats[int(index)]) return;
  m_formatsToSave.SetAt(id, m_formats[int(index)]);
}

void CFormatList::MarkAtomsToSave(const CFormatAtomCollection &format) {
  const CAtomArray &atoms = format.GetAtoms();
  for (int i = 0; i < atoms.GetSize(); ++i) {
    DWORD id = atoms[i].id;
    if (id == kNoAtom) continue;
    // Only atoms the list holds: an unknown id would write the default.
    CFormatAtom *atom = nullptr;
    DWORD bit = KindBit(id);
    if (bit == kFontAtomBit) atom = Lookup(m_fontAtoms, bit, id);
    else if (bit == kPatternAtomBit) atom = Lookup(m_patternAtoms, bit, id);
    else if (bit == kAlignAtomBit) atom = Lookup(m_alignAtoms, bit, id);
    else if (bit == kNumberAtomBit) atom = Lookup(m_numberAtoms, bit, id);
    if (atom) m_atomsToSave.SetAt(id, atom);
  }
}

void CFormatList::CollectSaveSets() {
  for (DWORD id : AxisFormatIds(m_pContext ? m_pContext->GetAxes() : nullptr, true)) MarkFormatToSave(id);
  for (DWORD id : SortedKeys(m_formatsToSave)) {
    CFormat *format = m_formats[int(FormatIdIndex(id, kFormatIdBit))];
    MarkAtomsToSave(*format);
    auto &uses = const_cast<CTypedPtrList<CObList, CZRExceptUsed *> &>(format->GetExceptUsed());
    for (POSITION pos = uses.GetHeadPosition(); pos;) {
      CZRException *definition = FindException(uses.GetNext(pos)->m_strName);
      for (int i = 0; definition && i < m_exceptions.GetSize(); ++i)
        if (m_exceptions[i] == definition) m_exceptionsToSave.SetAt(DWORD(i), definition);
    }
  }
  for (DWORD i : SortedKeys(m_exceptionsToSave)) {
    CZRException *definition = m_exceptions[int(i)];
    for (int r = 0; r < definition->GetRangeCount(); ++r) {
      CFormatPalette *palette = FindPalette(definition->GetRange(r)->m_strStyle);
      for (int p = 1; palette && p < m_palettes.GetSize(); ++p)
        if (m_palettes[p] == palette) m_palettesToSave.SetAt(DWORD(p), palette);
    }
  }
}

// ---- writing ---------------------------------------------------------------------------

void CFormatList::WriteDefaultFormat(CXMLElement *list) {
  CXMLElement *element = list->AddChild("DefaultFormat");
  if (!element || !m_pDefaultFormat) {
    if (element) list->RemoveChild(element);
    return;
  }
  const CAtomArray &atoms = m_pDefaultFormat->GetAtoms();
  for (int i = 0; i < atoms.GetSize(); ++i) {
    // Fonts and patterns sit in both slots: the second one is written.
    const char *name = i == ENTRY_FONT2 ? "Font" : i == ENTRY_PATTERN2 ? "Pattern" : i == ENTRY_ALIGN ? "Align"
                       : i >= ENTRY_NUMBER                             ? "NumberFormat"
                                                                       : nullptr;
    CFormatAtom *atom = name && atoms[i].id != kNoAtom ? GetAtom(atoms[i].id) : nullptr;
    if (!atom || IsDefaultNumberAtom(atom)) continue;
    CXMLElement *child = element->AddChild(name);
    if (!child) continue;
    atom->WriteXml(child, m_pContext);
    if (child->GetAttributeCount() < 2 && !child->HasChildren()) element->RemoveChild(child);
  }
  if (!element->HasChildren()) list->RemoveChild(element);
}

void CFormatList::WriteXml(CXMLElement *parent) {
  if (!parent) return;
  CXMLElement *list = parent->AddChild("FormatList");
  if (!list) return;
  HasDefaultFormat();
  WriteDefaultFormat(list);
  for (DWORD id : SortedKeys(m_formatsToSave)) {
    CFormat *format = m_formats[int(FormatIdIndex(id, kFormatIdBit))];
    CXMLElement *element = list->AddChild("Format");
    if (!element) continue;
    element->SetAttribute("Id", unsigned(id - kFormatIdBit));
    format->WriteXml(element, m_pContext);
  }
  for (DWORD p : SortedKeys(m_palettesToSave)) {
    CFormatPalette *palette = m_palettes[int(p)];
    if (CXMLElement *element = list->AddChild("Style")) palette->WriteXml(element, m_pContext);
    MarkAtomsToSave(*palette);
  }
  for (DWORD i : SortedKeys(m_exceptionsToSave))
    if (CXMLElement *element = list->AddChild("Exception")) m_exceptions[int(i)]->WriteXml(element);
  for (DWORD id : SortedKeys(m_atomsToSave)) {
    CFormatAtom *atom = GetAtom(id);
    CXMLElement *element = atom ? list->AddChild("FormatAtom") : nullptr;
    if (!element) continue;
    element->SetAttribute("Id", unsigned(id & ~kIdKindMask));
    atom->WriteXml(element, m_pContext);
  }
  if (!list->HasChildren()) parent->RemoveChild(list);
}

// ---- reading ---------------------------------------------------------------------------

void CFormatList::ReadDefaultFormat(CXMLElement *element) {
  if (!element || !m_pDefaultFormat) return;
  if (CXMLElement *font = element->FindChild("Font"); font && m_pDefaultFont) m_pDefaultFont->ReadXml(font, m_pContext);
  if (CXMLElement *pattern = element->FindChild("Pattern"); pattern && m_pDefaultPattern)
    m_pDefaultPattern->ReadXml(pattern, m_pContext);
  if (CXMLElement *align = element->FindChild("Align"); align && m_pDefaultAlign)
    m_pDefaultAlign->ReadXml(align, m_pContext);
  CAtomFactory *factory = m_pContext->GetAtomFactory();
  for (CXMLElement *child = element->FindChild("NumberFormat"); child; child = child->FindNextSibling("NumberFormat")) {
    CNumFormatAtom *atom = factory ? factory->NewNumberAtom(0, 0, 0, nullptr) : nullptr;
    if (!atom) ThrowOutOfMemory();
    atom->ReadXml(child, m_pContext);
    DWORD measure = atom->GetMeasureId();
    DWORD id = RegisterAtom(atom);
    if (id != kNoFormat) m_pDefaultFormat->SetAtom(id, measure);
  }
}

void CFormatList::ReadAtoms(CXMLElement *list, CIdMap &atomMap) {
  CAtomFactory *factory = m_pContext->GetAtomFactory();
  for (CXMLElement *child = list->FindChild("FormatAtom"); child; child = child->FindNextSibling("FormatAtom")) {
    const char *type = child->GetAttribute("Type", "");
    const AtomType *kind = nullptr;
    for (const AtomType &t : kAtomTypes)
      if (std::strcmp(type, t.name) == 0) kind = &t;
    DWORD index = 0;
    if (!kind || !ReadIndex(child, kPatternAtomBit, index)) continue;
    CFormatAtom *atom = nullptr;
    if (factory) switch (kind->kind) {
        case ATOM_FONT:
          atom = factory->NewFontAtom();
          break;
        case ATOM_PATTERN:
          atom = factory->NewPatternAtom(0, 0x000000, 0xFFFFFF);
          break;
        case ATOM_NUMBER:
          atom = factory->NewNumberAtom(0, 0, 0, nullptr);
          break;
        default:
          atom = factory->NewAlignAtom(0, 1, 2);
          break;
      }
    if (!atom) ThrowOutOfMemory();
    atom->ReadXml(child, m_pContext);
    DWORD saved = index | kind->bit;
    // Formats keep following the current alternate font, but only where
    // the saved atom is that font: a font of its own saved at the same
    // index is kept like any other.
    const bool alternate = saved == m_dwAlternateFontId && IsAlternateFont(*atom);
    DWORD id = RegisterAtom(atom);
    atomMap.SetAt(saved, alternate ? saved : id);
  }
}

bool CFormatList::IsAlternateFont(const CFormatAtom &atom) const {
  const CFontAtom *alternate = Lookup(m_fontAtoms, kFontAtomBit, m_dwAlternateFontId);
  if (!alternate || atom.GetKind() != ATOM_FONT) return false;
  // Upright or italic: the mode of the list that saved it decided.
  CFontAtom upright(static_cast<const CFontAtom &>(atom)), current(*alternate);
  upright.SetItalic(0);
  current.SetItalic(0);
  return upright.IsEqual(current) != 0;
}

void CFormatList::ReadPalettes(CXMLElement *list, CIdMap &atomMap) {
  CAtomCollectionFactory *factory = m_pContext->GetCollectionFactory();
  for (CXMLElement *child = list->FindChild("Style"); child; child = child->FindNextSibling("Style")) {
    CFormatPalette *palette = factory ? factory->NewPalette("", 0) : nullptr;
    if (!palette) ThrowOutOfMemory();
    if (!palette->ReadXml(child, m_pContext)) {
      palette->Release();
      continue;
    }
    int index = m_palettes.Add(palette);
    TranslateTable(*palette, atomMap);
    const CAtomArray &atoms = palette->GetAtoms();
    for (int i = 0; i < atoms.GetSize(); ++i)
      if (CFormatAtom *atom = atoms[i].id != kNoAtom ? GetAtom(atoms[i].id) : nullptr) atom->SetOwner(index);
  }
}

void CFormatList::ReadExceptions(CXMLElement *list) {
  for (CXMLElement *child = list->FindChild("Exception"); child; child = child->FindNextSibling("Exception")) {
    CZRException *definition = nullptr;
    try {
      definition = new CZRException(m_pContext->GetDocument());
    } catch (const std::bad_alloc &) {
      ThrowOutOfMemory();
    }
    if (definition->ReadXml(child))
      m_exceptions.Add(definition);
    else
      delete definition;
  }
}

void CFormatList::ReadFormats(CXMLElement *list, CIdMap &atomMap, CIdMap &formatMap) {
  CAtomCollectionFactory *factory = m_pContext->GetCollectionFactory();
  for (CXMLElement *child = list->FindChild("Format"); child; child = child->FindNextSibling("Format")) {
    DWORD index = 0;
    if (!ReadIndex(child, kFormatIdBit - 1, index)) continue;
    CFormat *format = factory ? factory->NewFormat() : nullptr;
    if (!format) ThrowOutOfMemory();
    format->ReadXml(child, m_pContext);
    formatMap.SetAt(index | kFormatIdBit, AddFormat(format));
    TranslateTable(*format, atomMap);
    CAtomArray &atoms = format->GetAtoms();
    const WORD presence = format->GetPresence();
    const WORD bits[] = {PRESENT_FONT, PRESENT_FONT2, PRESENT_PATTERN, PRESENT_PATTERN2, PRESENT_ALIGN};
    for (int i = 0; i < atoms.GetSize(); ++i) {
      bool present = i < ENTRY_NUMBER ? (presence & bits[i]) != 0 : (presence & PRESENT_NUMBER) != 0;
      CFormatAtom *atom = present && atoms[i].id != kNoAtom ? GetAtom(atoms[i].id) : nullptr;
      if (!atom) continue;
      atom->AddRef();
      if (i >= ENTRY_NUMBER && atom->GetKind() == ATOM_NUMBER)
        atoms[i].key = static_cast<CNumFormatAtom *>(atom)->GetMeasureId();
    }
  }
}

LONG CFormatList::TranslateSavedFormat(DWORD savedIndex) const {
  DWORD mapped = kNoFormat;
  return m_savedFormats.Lookup(savedIndex | kFormatIdBit, mapped) ? LONG(mapped) : LONG(-1);
}

void CFormatList::ReadXml(CXMLElement *parent) {
  BeginRead(parent);
  EndRead();
}

void CFormatList::BeginRead(CXMLElement *parent) {
  CancelRead();
  CXMLElement *list = parent ? parent->FindChild("FormatList") : nullptr;
  const bool read = list && m_pContext && HasDefaultFormat();
  if (read) {
    CIdMap atomMap(10);
    atomMap.InitHashTable(17);
    m_savedFormats.InitHashTable(17);
    if (m_dwAlternateFontId != kNoAtom) atomMap.SetAt(m_dwAlternateFontId, m_dwAlternateFontId);
    ReadDefaultFormat(list->FindChild("DefaultFormat"));
    ReadAtoms(list, atomMap);
    ReadPalettes(list, atomMap);
    ReadExceptions(list);
    ReadFormats(list, atomMap, m_savedFormats);
  }
  m_nRead = list ? READ_ELEMENT : READ_BEGUN;
  // Without the element the members' saved ids are carried as read.
  if (read) SetReading(1);
}

void CFormatList::EndRead() {
  if (m_nRead == READ_NONE) return;
  const BOOL element = m_nRead == READ_ELEMENT;
  CancelRead();
  InstallBuiltInPalettes();
  if (!element) return;
  // Read before the axes, the driving lines were not found yet.
  for (int i = 0; i < m_exceptions.GetSize(); ++i)
    if (m_exceptions[i] && m_exceptions[i]->GetDrivingKey()) m_exceptions[i]->RefreshDrivingLine();
  CollectUsedExceptions();
}

void CFormatList::CancelRead() {
  m_nRead = READ_NONE;
  SetReading(0);
}
