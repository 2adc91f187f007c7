/*
 * Keeps a format as a table of atom identifiers whose top bits tell their kind: five fixed
 * entries, then number formats keyed by measure. SetAtom files an identifier by its kind bit and
 * sets the matching presence bit; CopyAtoms and ReadXml build on it, while Merge and Assign write
 * entries directly and look after the presence bits themselves. The methods reach the table
 * through GetAtoms, so they change an adopted table just as they would their own. CFormat adds a
 * list of exception uses that it owns, and writes and reads them after the atoms.
 */
#include "AtomCollection.h"

#include "FormatAtoms.h"
#include "FormatContext.h"

namespace {

constexpr Atom kEmptyEntry{kNoAtom, 0};

// Pairs an XML element name with the kind bit that ReadXml puts back into the bare index.
struct RefKind {
  const char *element;
  DWORD bit;
};
// The order in which the table's reference children are read.
constexpr RefKind kReadOrder[] = {
    {"PatternRef", kPatternAtomBit}, {"FontRef", kFontAtomBit}, {"NumFormatRef", kNumberAtomBit},
    {"AlignRef", kAlignAtomBit}};

// The element name of an identifier's kind, tested as SetAtom tests it.
const char *RefElementName(DWORD id) {
  // kNoAtom has every kind bit set and would pass for a font here, so it must be ruled out before
  // the call, as WriteXml does.
  if (id & kFontAtomBit) return "FontRef";
  if (id & kPatternAtomBit) return "PatternRef";
  if (id & kAlignAtomBit) return "AlignRef";
  if (id & kNumberAtomBit) return "NumFormatRef";
  return nullptr;
}

// Tests the bits in the same order as RefElementName, so the bit WriteXml strips is the one the
// element name stands for.
DWORD KindBitOf(DWORD id) {
  for (DWORD bit : {kFontAtomBit, kPatternAtomBit, kAlignAtomBit, kNumberAtomBit})
    if (id & bit) return bit;
  return 0;
}

}  // namespace

// m_pAtoms must point at a table before Reset runs, since Reset writes through it.
CFormatAtomCollection::CFormatAtomCollection(CPrivateHeap *) : m_pAtoms(&m_ownAtoms) { Reset(); }

// Cuts the table back to six entries, which drops the number formats of further measures. An
// adopted table is emptied in the same way.
void CFormatAtomCollection::Reset() {
  CAtomArray &atoms = GetAtoms();
  atoms.SetSize(ENTRY_NUMBER + 1);
  for (int i = 0; i <= ENTRY_NUMBER; ++i) atoms[i] = kEmptyEntry;
  m_wPresence = 0;
}

BOOL CFormatAtomCollection::SetAtom(DWORD id, DWORD key) {
  // Must come before the kind tests, because kNoAtom carries the font bit and would be stored as a
  // font.
  if (id == kNoAtom) return 1;
  CAtomArray &atoms = GetAtoms();
  if (id & kFontAtomBit) {
    // For fonts and patterns the key only picks the slot: 0 the first, anything else the second.
    atoms[key ? ENTRY_FONT2 : ENTRY_FONT] = {id, key};
    m_wPresence |= key ? PRESENT_FONT2 : PRESENT_FONT;
  } else if (id & kPatternAtomBit) {
    atoms[key ? ENTRY_PATTERN2 : ENTRY_PATTERN] = {id, key};
    m_wPresence |= key ? PRESENT_PATTERN2 : PRESENT_PATTERN;
  } else if (id & kAlignAtomBit) {
    atoms[ENTRY_ALIGN] = {id, key};
    m_wPresence |= PRESENT_ALIGN;
  } else if (id & kNumberAtomBit) {
    // The first number format takes the reserved entry whatever its key; later ones replace the
    // entry of the same key or are appended. On an empty table, measures 7, 9 and 7 again leave
    // two entries: the latest for 7, then the one for 9.
    if (!(m_wPresence & PRESENT_NUMBER)) {
      atoms[ENTRY_NUMBER] = {id, key};
      m_wPresence |= PRESENT_NUMBER;
      return 1;
    }
    for (int i = ENTRY_NUMBER; i < atoms.GetSize(); ++i)
      if (atoms[i].key == key) {
        atoms[i].id = id;
        return 1;
      }
    atoms.Add({id, key});
  } else {
    return 0;
  }
  return 1;
}

// Rebuilds the table through SetAtom, so the presence bits follow from the identifiers, and
// entries holding kNoAtom are not carried over.
void CFormatAtomCollection::CopyAtoms(const CAtomArray &other) {
  // A copy of the own table first: the other may be this table.
  CAtomArray entries;
  entries.Append(other);
  Reset();
  for (int i = 0; i < entries.GetSize(); ++i) SetAtom(entries[i].id, entries[i].key);
}

// The other table must outlive this object or its use of it. The presence bits are taken as given,
// not worked out from the table.
void CFormatAtomCollection::Adopt(CAtomArray &other, WORD presence) {
  m_ownAtoms.RemoveAll();
  m_pAtoms = &other;
  m_bAdopted = 1;
  m_wPresence = presence;
}

// For fonts, patterns and alignment only the presence bit changes; the identifier stays in its
// entry.
BOOL CFormatAtomCollection::ClearAtom(int kind, DWORD key) {
  switch (kind) {
    case ATOM_PATTERN:
      m_wPresence ^= key ? PRESENT_PATTERN2 : PRESENT_PATTERN;
      return 1;
    case ATOM_FONT:
      m_wPresence ^= key ? PRESENT_FONT2 : PRESENT_FONT;
      return 1;
    case ATOM_ALIGN:
      m_wPresence ^= PRESENT_ALIGN;
      return 1;
    case ATOM_NUMBER: {
      CAtomArray &atoms = GetAtoms();
      bool removed = false;
      // Runs backwards so that RemoveAt does not shift entries still to be looked at.
      for (int i = atoms.GetSize() - 1; i >= ENTRY_NUMBER; --i) {
        if (atoms[i].key != key) continue;
        removed = true;
        // The reserved entry is emptied, not removed, because SetAtom writes to it by index and
        // needs it to exist.
        if (i == ENTRY_NUMBER)
          atoms[i].id = kNoAtom;
        else
          atoms.RemoveAt(i);
      }
      if (removed) m_wPresence ^= PRESENT_NUMBER;
      return 1;
    }
    default:
      return 0;
  }
}

// An entry for the measure itself wins wherever it stands; the entry with key 0 serves the
// measures without one. With formats under keys 0 and 7, measure 7 gets its own and measure 8 the
// one under 0.
DWORD CFormatAtomCollection::GetNumberFormat(DWORD measureId) const {
  const CAtomArray &atoms = GetAtoms();
  DWORD any = kNoAtom;
  for (int i = ENTRY_NUMBER; i < atoms.GetSize(); ++i) {
    if (atoms[i].key == measureId) return atoms[i].id;
    if (atoms[i].key == 0) any = atoms[i].id;
  }
  return any;
}

// Looks for the exact key only, without GetNumberFormat's fallback to key 0.
BOOL CFormatAtomCollection::HasNumberFormatFor(DWORD measureId) const {
  const CAtomArray &atoms = GetAtoms();
  for (int i = ENTRY_NUMBER; i < atoms.GetSize(); ++i)
    if (atoms[i].key == measureId) return 1;
  return 0;
}

// The table with the higher format identifier comes first and the other fills its gaps: with row
// 12 and column 9, the row's font wins and the column's is used only if the row has none. Neither
// argument may be this object's own table, which Reset empties before they are read.
void CFormatAtomCollection::Merge(const CAtomArray &row, DWORD rowFormatId, const CAtomArray &column,
                                  DWORD columnFormatId, DWORD measureId) {
  Reset();
  const CAtomArray &first = rowFormatId > columnFormatId ? row : column;
  const CAtomArray &second = rowFormatId > columnFormatId ? column : row;
  CAtomArray &atoms = GetAtoms();
  // Listed in the order of the table entries, since the loop uses the entry number as the index.
  const WORD bits[] = {PRESENT_FONT, PRESENT_FONT2, PRESENT_PATTERN, PRESENT_PATTERN2, PRESENT_ALIGN};
  for (int entry = ENTRY_FONT; entry <= ENTRY_ALIGN; ++entry) {
    Atom taken = first[entry];
    if (taken.id == kNoAtom) taken = second[entry].id != kNoAtom ? second[entry] : kEmptyEntry;
    atoms[entry] = taken;
    if (taken.id != kNoAtom) m_wPresence |= bits[entry];
  }
  // The preferred table is searched to its end before the other is opened, so its format under key
  // 0 beats even an exact match for the measure in the second table.
  DWORD remembered = kNoAtom;
  for (const CAtomArray *table : {&first, &second}) {
    for (int i = ENTRY_NUMBER; i < table->GetSize(); ++i) {
      const Atom &a = (*table)[i];
      if (a.key == measureId) {
        atoms[ENTRY_NUMBER] = {a.id, measureId};
        m_wPresence |= PRESENT_NUMBER;
        return;
      }
      if (a.key == 0 && a.id != kNoAtom) remembered = a.id;
    }
    if (remembered != kNoAtom) break;
  }
  // A format found under key 0 is filed under the measure asked for.
  atoms[ENTRY_NUMBER] = {remembered, measureId};
}

void CFormatAtomCollection::WriteXml(CXMLElement *element, CFormatListContext *) {
  const CAtomArray &atoms = GetAtoms();
  for (int i = 0; i < atoms.GetSize(); ++i) {
    const Atom &a = atoms[i];
    const char *name = a.id == kNoAtom ? nullptr : RefElementName(a.id);
    if (!name) continue;
    CXMLElement *child = element->AddChild(name);
    if (!child) continue;
    // Writes the bare index without its kind bit, which the element name tells instead: 0x40000005
    // becomes a FontRef with RefId 5.
    child->SetAttribute("RefId", unsigned(a.id & ~KindBitOf(a.id)));
    child->SetAttribute("Specifier", unsigned(a.key));
  }
}

// Nothing is reset first: the references are added to what the table holds or replace it.
BOOL CFormatAtomCollection::ReadXml(CXMLElement *element, CFormatListContext *) {
  for (const RefKind &kind : kReadOrder) {
    for (CXMLElement *child = element->FindChild(kind.element); child;
         child = child->FindNextSibling(kind.element)) {
      // A reference without both numbers, or with an index that would
      // reach into the kind bits, is passed over.
      if (!child->FindAttribute("RefId") || !child->FindAttribute("Specifier")) continue;
      DWORD index = ReadUnsignedAttribute(child, "RefId", 0);
      if (index & kIdKindMask) continue;
      SetAtom(index | kind.bit, ReadUnsignedAttribute(child, "Specifier", 0));
    }
  }
  return 1;
}

// ---- formats ---------------------------------------------------------------------

CFormat::~CFormat() { RemoveExceptUsed(); }

// The list holds bare pointers, so the objects must be deleted before it is emptied.
void CFormat::RemoveExceptUsed() {
  for (POSITION pos = m_exceptUsed.GetHeadPosition(); pos;) delete m_exceptUsed.GetNext(pos);
  m_exceptUsed.RemoveAll();
}

void CFormat::Assign(const CFormat &other) {
  // Without this test the next steps would delete the very uses they are about to copy.
  if (this == &other) return;
  m_wPresence = other.m_wPresence;
  RemoveExceptUsed();
  auto &uses = const_cast<CTypedPtrList<CObList, CZRExceptUsed *> &>(other.m_exceptUsed);
  for (POSITION pos = uses.GetHeadPosition(); pos;) {
    const CZRExceptUsed *used = uses.GetNext(pos);
    AddExceptUsed(used->m_strName, used->m_key);
  }
  // Entries are copied as they stand, empty ones too, which is why the presence bits had to be
  // copied separately.
  GetAtoms().RemoveAll();
  GetAtoms().Append(other.GetAtoms());
}

// Answers the first use with this key. The object stays owned by the list.
CZRExceptUsed *CFormat::FindExceptUsed(DWORD key) const {
  for (POSITION pos = m_exceptUsed.GetHeadPosition(); pos;) {
    CZRExceptUsed *used = const_cast<CTypedPtrList<CObList, CZRExceptUsed *> &>(m_exceptUsed).GetNext(pos);
    if (used->m_key == key) return used;
  }
  return nullptr;
}

// Does not look for a use with the same key; SetExceptUsed does, and renames that one instead.
void CFormat::AddExceptUsed(const char *name, DWORD key) { m_exceptUsed.AddTail(new CZRExceptUsed(name, key)); }

void CFormat::SetExceptUsed(const char *name, DWORD key) {
  if (CZRExceptUsed *used = FindExceptUsed(key))
    used->m_strName = name;
  else
    AddExceptUsed(name, key);
}

void CFormat::WriteXml(CXMLElement *element, CFormatListContext *context) {
  CFormatAtomCollection::WriteXml(element, context);
  for (POSITION pos = m_exceptUsed.GetHeadPosition(); pos;) {
    const CZRExceptUsed *used = m_exceptUsed.GetNext(pos);
    CXMLElement *child = element->AddChild("ExceptUsed");
    if (!child) continue;
    child->SetAttribute("Name", used->m_strName);
    // A use without a measure is written as 0. Other keys are also reported to the context as
    // category identifiers.
    DWORD refId = used->m_key == kNoFormat ? 0 : used->m_key;
    if (refId && context) context->AddCategoryId(refId);
    child->SetAttribute("RefId", unsigned(refId));
  }
}

BOOL CFormat::ReadXml(CXMLElement *element, CFormatListContext *context) {
  CFormatAtomCollection::ReadXml(element, context);
  for (CXMLElement *child = element->FindChild("ExceptUsed"); child;
       child = child->FindNextSibling("ExceptUsed")) {
    CXMLAttribute *name = child->FindAttribute("Name");
    if (!name) continue;
    // Without a context, or when the context cannot map it, a nonzero identifier drops the whole
    // use.
    DWORD key = ReadUnsignedAttribute(child, "RefId", 0);
    // 0 stands for every measure and is written for it, not a saved id.
    if (key != 0 && !(context && context->MapRefId(key))) continue;
    AddExceptUsed(name->GetValueText(), key);
  }
  return 1;
}
