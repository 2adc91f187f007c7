/*
 * Turns textual or in-memory descriptions into named palettes of a format list, and saves and
 * loads a palette's own XML attributes. InstallBuiltInPalettes parses the rows of the built-in
 * table into FormatSpec objects and hands them to SetPalette, which updates the palette of that
 * name or appends a new one. The spec's presence bits steer both paths, since they tell which
 * kinds of atom the palette should have. The atoms live in the format list, the palette refers to
 * them by id, and they are stamped with the palette's index, so index and owner must stay in step.
 */
#include "FormatPalette.h"

#include "FormatList.h"
#include "MessageTables.h"

namespace {

// The number a built-in number format renders to make its palette's sample text, the same figure
// as the default sample "1000000".
constexpr double kSampleValue = 1000000.0;

// Presence bits of a spec's kinds.
constexpr WORD kSpecPattern = PRESENT_PATTERN | PRESENT_PATTERN2;
constexpr WORD kSpecFont = PRESENT_FONT | PRESENT_FONT2;

}  // namespace

// The four texts are number, font, pattern and align, in the member order of BuiltInPalette. All
// are plain strings, so a swapped pair would still compile. Rows whose names are not yet in the
// list are appended in this order.
const BuiltInPalette kBuiltInPalettes[kBuiltInPaletteCount] = {
    {30009, "1,0", "Arial, 400, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "0, 0, 0, 0, 255, 255, 255", "0, 1, 2"},
    {30010, "1,0", "Arial, 400, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "0, 0, 0, 0, 255, 255, 255", "0, 1, 2"},
    {30012, "9,0", "Arial, 700, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0", "1, 0, 0, 0, 192, 192, 192", "0, 1, 2"},
    {30011, "9,0", "Arial, 700, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0", "0, 0, 0, 0, 255, 255, 255", "0, 1, 2"},
    {4073, "", "Arial, 700, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0", "0, 0, 0, 0, 255, 255, 255", "0, 1, 2"},
    {4072, "", "Arial, 700, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0", "0, 0, 0, 0, 255, 255, 255", "0, 1, 2"},
};

// ---- palette ---------------------------------------------------------------------

CFormatPalette::CFormatPalette(const char *name, BOOL shared, CPrivateHeap *heap)
    : CFormatAtomCollection(heap), m_strName(name ? name : ""), m_bShared(shared), m_strSample("1000000") {}

// The Shared attribute is written only when set, and its absence reads back as 0. The sample text
// is not written here.
void CFormatPalette::WriteXml(CXMLElement *element, CFormatListContext *context) {
  CFormatAtomCollection::WriteXml(element, context);
  element->SetAttribute("Name", m_strName);
  if (m_bShared) element->SetAttribute("Shared", "true");
}

// Without a Name attribute the palette keeps the name it was constructed with, but the atoms and
// the Shared flag are still read before 0 is returned.
BOOL CFormatPalette::ReadXml(CXMLElement *element, CFormatListContext *context) {
  CFormatAtomCollection::ReadXml(element, context);
  CXMLAttribute *name = element->FindAttribute("Name");
  if (name) m_strName = name->GetValueText();
  m_bShared = element->GetFlagAttribute("Shared", 0);
  return name != nullptr;
}

// ---- factory ---------------------------------------------------------------------

CFormat *CAtomCollectionFactory::NewFormat() {
  try {
    CFormat *format = MakeMember<CFormat>(m_pHeap);
    if (format) format->AddRef();
    return format;
  } catch (const CMemoryException &) {
    return nullptr;
  }
}

CFormatPalette *CAtomCollectionFactory::NewPalette(const char *name, BOOL shared) {
  try {
    CFormatPalette *palette = MakeMember<CFormatPalette>(name, shared, m_pHeap);
    if (palette) palette->AddRef();
    return palette;
  } catch (const CMemoryException &) {
    return nullptr;
  }
}

FormatSpec::FormatSpec() : pattern(0, 0x000000, 0xFFFFFF), align(0, 1, 2), number(0, 0, 0), sample("1000000") {}

// ---- palettes of the format list ------------------------------------------------------

void CFormatList::SetPalette(const char *name, FormatSpec &spec) {
  // The search starts at 1, so the default palette is never matched or overwritten by name.
  for (int i = 1; i < m_palettes.GetSize(); ++i)
    if (m_palettes[i] && m_palettes[i]->GetName() == name) {
      UpdatePalette(name, spec, i);
      return;
    }
  AddPalette(name, spec);
}

// Returns 0 on success and 2 when the name is null or empty, there is no factory, or the palette
// cannot be made.
int CFormatList::AddPalette(const char *name, FormatSpec &spec) {
  CAtomCollectionFactory *factory = m_pContext ? m_pContext->GetCollectionFactory() : nullptr;
  if (!name || !*name || !factory) return 2;
  CFormatPalette *palette = factory->NewPalette(name, 0);
  if (!palette) return 2;
  // The index the palette will get once it is added at the end. The atoms below are stamped with
  // it as owner, so no other palette may be added before that point.
  const int n = m_palettes.GetSize();
  palette->SetSample(spec.presence & PRESENT_NUMBER ? (const char *)spec.sample
                                                    : (const char *)CResourceString(int(kDefaultSampleMessage)));
  // A font needs both of its presence bits here, and the one new atom then fills both slots.
  // Patterns work the same way.
  if ((spec.presence & kSpecFont) == kSpecFont && spec.font.GetOwnerIndex() != 0) {
    DWORD id = NewFontAtom(spec.font.GetLogFontRef(), spec.font.GetColor(), spec.font.GetLineOptions(), n);
    palette->SetAtom(id, 0);
    palette->SetAtom(id, 1);
  }
  if ((spec.presence & kSpecPattern) == kSpecPattern && spec.pattern.GetOwnerIndex() != 0) {
    DWORD id = NewPatternAtom(spec.pattern.GetStyle(), spec.pattern.GetForeground(), spec.pattern.GetBackground(), n);
    palette->SetAtom(id, 0);
    palette->SetAtom(id, 1);
  }
  if ((spec.presence & PRESENT_ALIGN) && spec.align.GetOwnerIndex() != 0)
    palette->SetAtom(NewAlignAtom(spec.align.GetRow(), spec.align.GetColumn(), spec.align.GetValue(), n), 0);
  if ((spec.presence & PRESENT_NUMBER) && spec.number.GetOwnerIndex() != 0)
    palette->SetAtom(
        NewNumberAtom(spec.number.GetType(), spec.number.GetMeasureId(), spec.number.GetDecimals(), n, nullptr), 0);
  m_palettes.Add(palette);
  return 0;
}

// Changes the palette at index to match the spec. Kinds the spec lacks are removed, not left
// alone, and for the two exception palettes the caller's spec itself loses its number bit.
void CFormatList::UpdatePalette(const char *name, FormatSpec &spec, int index) {
  CFormatPalette *palette = m_palettes[index];
  if (!palette) return;
  // The automatic-exception palettes keep their number format: the spec's
  // is ignored and the palette's is neither replaced nor dropped.
  const bool keepNumber = CString(name) == CResourceString(int(kHighExceptionsMessage)) ||
                          CString(name) == CResourceString(int(kLowExceptionsMessage));
  if (keepNumber) spec.presence &= WORD(~PRESENT_NUMBER);

  if (spec.presence & PRESENT_NUMBER) {
    if (palette->GetSample() != spec.sample) palette->SetSample(spec.sample);
  } else {
    // Also reached by the exception palettes, whose number bit was just cleared, so they show the
    // default sample even though they keep a number format.
    palette->SetSample(CResourceString(int(kDefaultSampleMessage)));
  }

  // Taken once, before anything changes, so that the decision for each kind rests on the palette's
  // state at entry.
  const WORD present = palette->GetPresence();
  // Per kind: overwrite the palette's atom in place, make one, or drop it.
  auto update = [&](auto &slots, DWORD bit, WORD presenceBit, DWORD existing, const auto &specAtom, auto make,
                    auto clear) {
    if (spec.presence & presenceBit) {
      // If the palette claims the kind but the list no longer finds the atom, this is null and a
      // new atom is made instead.
      auto *atom = present & presenceBit ? Lookup(slots, bit, existing) : nullptr;
      if (atom) {
        *atom = specAtom;
        // The assignment has just copied the spec atom over this one, so the owner must be set
        // again afterwards.
        atom->SetOwner(index);
      } else {
        make();
      }
    } else if (present & presenceBit) {
      // The id was read from the palette before this call, so it still names the atom to drop;
      // only then are the slots cleared.
      Drop(slots, bit, existing);
      clear();
    }
  };
  auto clearBoth = [&](int kind, WORD second) {
    palette->ClearAtom(kind, 0);
    // The second slot is cleared only if it is filled at this moment, which the snapshot taken
    // earlier could not tell.
    if (palette->GetPresence() & second) palette->ClearAtom(kind, 1);
  };
  auto setBoth = [&](DWORD id) {
    palette->SetAtom(id, 0);
    palette->SetAtom(id, 1);
  };
  const CPatternAtom &pattern = spec.pattern;
  const CFontAtom &font = spec.font;
  const CAlignAtom &align = spec.align;
  const CNumFormatAtom &number = spec.number;
  update(
      m_patternAtoms, kPatternAtomBit, PRESENT_PATTERN, palette->GetEntryId(ENTRY_PATTERN), pattern,
      [&] { setBoth(NewPatternAtom(pattern.GetStyle(), pattern.GetForeground(), pattern.GetBackground(), index)); },
      [&] { clearBoth(ATOM_PATTERN, PRESENT_PATTERN2); });
  update(
      m_fontAtoms, kFontAtomBit, PRESENT_FONT, palette->GetEntryId(ENTRY_FONT), font,
      [&] { setBoth(NewFontAtom(font.GetLogFontRef(), font.GetColor(), font.GetLineOptions(), index)); },
      [&] { clearBoth(ATOM_FONT, PRESENT_FONT2); });
  update(
      m_alignAtoms, kAlignAtomBit, PRESENT_ALIGN, palette->GetEntryId(ENTRY_ALIGN), align,
      [&] { palette->SetAtom(NewAlignAtom(align.GetRow(), align.GetColumn(), align.GetValue(), index), 0); },
      [&] { palette->ClearAtom(ATOM_ALIGN, 0); });
  // With the number bit cleared from the spec, running the update below would take the drop branch
  // and remove the very format that is to be kept.
  if (keepNumber) return;
  update(
      m_numberAtoms, kNumberAtomBit, PRESENT_NUMBER, palette->GetNumberFormat(0), number,
      [&] {
        palette->SetAtom(
            NewNumberAtom(number.GetType(), number.GetMeasureId(), number.GetDecimals(), index, nullptr), 0);
      },
      [&] { palette->ClearAtom(ATOM_NUMBER, 0); });
}

// Safe to repeat on a filled list as far as names go: SetPalette finds the earlier palette and
// updates it instead of adding a second. An empty text in a row leaves its presence bit off, which
// on an update drops that kind of atom, apart from the number format of the exception palettes.
void CFormatList::InstallBuiltInPalettes() {
  for (const BuiltInPalette &row : kBuiltInPalettes) {
    FormatSpec spec;
    if (*row.number) {
      CNumFormatAtom number(0, 0, 0);
      number.ParseSpec(row.number);
      spec.number = number;
      spec.presence |= PRESENT_NUMBER;
      CString sample;
      number.FormatValue(kSampleValue, sample);
      spec.sample = sample;
    }
    if (*row.pattern) {
      CPatternAtom pattern(0, 0x000000, 0xFFFFFF);
      pattern.ParseSpec(row.pattern);
      spec.pattern = pattern;
      // Sets both pattern bits because AddPalette ignores a pattern that has only one; the font
      // below follows the same rule.
      spec.presence |= kSpecPattern;
    }
    if (*row.font) {
      CFontAtom font;
      font.ParseSpec(row.font);
      spec.font = font;
      spec.presence |= kSpecFont;
    }
    if (*row.align) {
      CAlignAtom align(0, 1, 2);
      align.ParseSpec(row.align);
      spec.align = align;
      spec.presence |= PRESENT_ALIGN;
    }
    SetPalette(CResourceString(int(row.nameMessage)), spec);
  }
  // Done once after the last row, because number atoms created for the palettes are given a null
  // formatter.
  RebindFormatters();
}
