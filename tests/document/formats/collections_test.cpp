// Atom tables: slots and presence bits, keys, clearing, merging and the
// reference children of the report file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AtomCollection.h"
#include "FormatTestContext.h"
#include "XMLDocument.h"

// Stands outside the unnamed namespace so that the comparison of two std::vector<Atom> finds it by
// argument-dependent lookup.
inline bool operator==(const Atom &a, const Atom &b) { return a.id == b.id && a.key == b.key; }

namespace {

// Copies the table into a vector, which can be compared as a whole and keeps its content when the
// collection changes.
std::vector<Atom> Entries(const CFormatAtomCollection &c) {
  std::vector<Atom> out;
  for (int i = 0; i < c.GetAtoms().GetSize(); ++i) out.push_back(c.GetAtoms()[i]);
  return out;
}

TEST(AtomCollection, SetAtomFillsTheSlotOfTheKindAndKey) {
  struct Case {
    // The high bits of the id tell the kind: 0x40000000 font, 0x08000000 pattern, 0x10000000
    // alignment, 0x20000000 number. For fonts and patterns a key other than 0 picks the second
    // slot, so 4 does the same as 1; an alignment has one slot whatever its key.
    DWORD id, key;
    int entry;
    WORD bit;
  } const cases[] = {
      {0x40000003, 1, ENTRY_FONT2, PRESENT_FONT2}, {0x40000003, 0, ENTRY_FONT, PRESENT_FONT},
      {0x08000001, 4, ENTRY_PATTERN2, PRESENT_PATTERN2}, {0x08000001, 0, ENTRY_PATTERN, PRESENT_PATTERN},
      {0x10000002, 9, ENTRY_ALIGN, PRESENT_ALIGN}, {0x20000004, 7, ENTRY_NUMBER, PRESENT_NUMBER},
  };
  for (const Case &c : cases) {
    CFormatAtomCollection table;
    EXPECT_TRUE(table.SetAtom(c.id, c.key));
    EXPECT_EQ(table.GetPresence(), c.bit) << std::hex << c.id;
    EXPECT_TRUE((table.GetAtoms()[c.entry] == Atom{c.id, c.key})) << std::hex << c.id;
    // The six fixed slots are there from the start, so setting one of them does not make the table
    // grow.
    EXPECT_EQ(table.GetAtoms().GetSize(), 6);
  }
  CFormatAtomCollection table;
  // The empty atom is accepted and changes no presence bit, whereas an id without kind bits is
  // refused.
  EXPECT_TRUE(table.SetAtom(kNoAtom, 0));
  EXPECT_EQ(table.GetPresence(), 0);
  EXPECT_FALSE(table.SetAtom(0x00000005, 0));
}

TEST(AtomCollection, NumberFormatsAreKeyedByMeasure) {
  CFormatAtomCollection table;
  EXPECT_EQ(table.GetNumberFormat(12), kNoAtom);
  table.SetAtom(0x20000001, 7);
  table.SetAtom(0x20000002, 9);
  // Measure 7 already has entry 5, so this replaces the atom there. Measure 9 had found that entry
  // taken and was appended as entry 6, which makes seven entries in all.
  table.SetAtom(0x20000003, 7);
  EXPECT_EQ(Entries(table).size(), 7u);
  EXPECT_TRUE((table.GetAtoms()[5] == Atom{0x20000003, 7}));
  EXPECT_TRUE((table.GetAtoms()[6] == Atom{0x20000002, 9}));

  CFormatAtomCollection any;
  // Key 0 stands for any measure. Lookup prefers the entry of the measure itself and falls back to
  // this one, so 12 gets the first atom and 7 the second.
  any.SetAtom(0x20000001, 0);
  any.SetAtom(0x20000002, 7);
  EXPECT_EQ(any.GetNumberFormat(12), 0x20000001u);
  EXPECT_EQ(any.GetNumberFormat(7), 0x20000002u);
  EXPECT_TRUE(any.HasNumberFormatFor(7));
  // Only an entry with exactly this key counts here, even though GetNumberFormat(12) finds the one
  // for any measure.
  EXPECT_FALSE(any.HasNumberFormatFor(12));
}

TEST(AtomCollection, ClearAtomTogglesAndRemovesNumberEntries) {
  CFormatAtomCollection table;
  table.SetAtom(0x40000001, 0);
  table.SetAtom(0x40000001, 1);
  table.SetAtom(0x10000000, 0);
  // The bit is flipped, not cleared, so a caller that wants the atom gone must know that it is
  // present.
  EXPECT_TRUE(table.ClearAtom(ATOM_FONT, 1));
  EXPECT_EQ(table.GetPresence(), PRESENT_FONT | PRESENT_ALIGN);
  EXPECT_TRUE(table.ClearAtom(ATOM_FONT, 1)) << "a toggle: set again";
  EXPECT_EQ(table.GetPresence(), PRESENT_FONT | PRESENT_FONT2 | PRESENT_ALIGN);
  table.ClearAtom(ATOM_ALIGN, 0);
  EXPECT_FALSE(table.GetPresence() & PRESENT_ALIGN);
  EXPECT_FALSE(table.ClearAtom(7, 0));

  CFormatAtomCollection numbers;
  numbers.SetAtom(0x20000001, 7);
  numbers.SetAtom(0x20000002, 9);
  numbers.SetAtom(0x20000003, 11);
  // Takes entry 6 out of the table, and the entry of measure 11 moves from 7 to 6. Each removal
  // also flips the number bit: off here, on again after the removal for measure 7.
  numbers.ClearAtom(ATOM_NUMBER, 9);
  EXPECT_EQ(Entries(numbers).size(), 7u) << "later entries close up";
  EXPECT_TRUE((numbers.GetAtoms()[6] == Atom{0x20000003, 11}));
  EXPECT_FALSE(numbers.GetPresence() & PRESENT_NUMBER);
  // Entry 5 is one of the fixed slots, so it is emptied instead of removed and the entries behind
  // it do not move.
  numbers.ClearAtom(ATOM_NUMBER, 7);
  EXPECT_EQ(numbers.GetAtoms()[5].id, kNoAtom) << "entry 5 keeps its place";
  EXPECT_TRUE(numbers.GetPresence() & PRESENT_NUMBER);
  WORD before = numbers.GetPresence();
  numbers.ClearAtom(ATOM_NUMBER, 99);
  EXPECT_EQ(numbers.GetPresence(), before) << "nothing removed, nothing toggled";
}

TEST(AtomCollection, MergeLetsTheLaterFormatWin) {
  CFormatAtomCollection row, column, merged;
  row.SetAtom(0x40000001, 0);
  row.SetAtom(0x20000005, 7);
  column.SetAtom(0x40000002, 0);
  column.SetAtom(0x10000003, 0);
  column.SetAtom(0x08000004, 1);
  column.SetAtom(0x20000006, 0);

  // The format with the larger id was made later and goes first; a slot empty in it is filled from
  // the other. The last argument is the measure whose number format is wanted: the row has one for
  // 7 exactly.
  merged.Merge(row.GetAtoms(), 0x80000005, column.GetAtoms(), 0x80000003, 7);
  EXPECT_EQ(merged.GetAtoms()[ENTRY_FONT].id, 0x40000001u) << "the row is newer";
  EXPECT_EQ(merged.GetAtoms()[ENTRY_ALIGN].id, 0x10000003u) << "empty in the row: from the column";
  EXPECT_TRUE((merged.GetAtoms()[ENTRY_PATTERN2] == Atom{0x08000004, 1}));
  EXPECT_TRUE((merged.GetAtoms()[ENTRY_NUMBER] == Atom{0x20000005, 7}));
  EXPECT_EQ(merged.GetPresence(), PRESENT_FONT | PRESENT_ALIGN | PRESENT_PATTERN2 | PRESENT_NUMBER);

  // Merging into the same collection again replaces the earlier result. With equal ids the second
  // table goes first, so its font wins this time.
  merged.Merge(row.GetAtoms(), 0x80000003, column.GetAtoms(), 0x80000003, 12);
  EXPECT_EQ(merged.GetAtoms()[ENTRY_FONT].id, 0x40000002u) << "equal ids: the column first";
  EXPECT_TRUE((merged.GetAtoms()[ENTRY_NUMBER] == Atom{0x20000006, 12})) << "any-measure entry of the second";
  // The atom came from an entry for any measure. It is stored under key 12, but the presence bit
  // is set only for an exact match.
  EXPECT_FALSE(merged.GetPresence() & PRESENT_NUMBER);
  EXPECT_EQ(merged.GetAtoms()[ENTRY_PATTERN].key, 0u);
}

TEST(AtomCollection, CopyAdoptAndAssign) {
  CFormatAtomCollection source;
  source.SetAtom(0x40000001, 1);
  source.SetAtom(0x20000002, 7);
  source.SetAtom(0x20000003, 8);
  CFormatAtomCollection copy;
  copy.SetAtom(0x10000009, 0);
  // The alignment set before must disappear: the table is replaced, not merged.
  copy.CopyAtoms(source.GetAtoms());
  EXPECT_EQ(Entries(copy), Entries(source));
  EXPECT_EQ(copy.GetPresence(), source.GetPresence());

  // Uses the table of source without a copy, so source has to outlive it; being declared later, it
  // is destroyed first.
  CFormatAtomCollection adopter;
  adopter.Adopt(source.GetAtoms(), source.GetPresence());
  EXPECT_TRUE(adopter.IsAdopted());
  source.SetAtom(0x10000001, 0);
  EXPECT_EQ(adopter.GetAtoms()[ENTRY_ALIGN].id, 0x10000001u) << "the table is shared, not copied";

  CFormat a, b;
  a.SetAtom(0x40000001, 0);
  a.AddExceptUsed("Rule", 7);
  b.Assign(a);
  EXPECT_EQ(Entries(b), Entries(a));
  ASSERT_NE(b.FindExceptUsed(7), nullptr);
  EXPECT_NE(b.FindExceptUsed(7), a.FindExceptUsed(7)) << "new reference objects";
  // Measure 7 already has a reference, so its name is replaced; measure 9 has none and gets a new
  // one. Neither change reaches a, because Assign made new objects.
  b.SetExceptUsed("Other", 7);
  b.SetExceptUsed("Third", 9);
  EXPECT_STREQ(b.FindExceptUsed(7)->m_strName, "Other");
  EXPECT_TRUE(b.HasExceptUsed(9));
  EXPECT_STREQ(a.FindExceptUsed(7)->m_strName, "Rule");
}

TEST(AtomCollection, ReferenceChildrenRoundTripAndUnknownUsesDrop) {
  FormatTestContext context;
  // Maps the ids of a saved file to those in use now: a use saved as 7 is 1007 after reading.
  context.m_refIds = {{7, 1007}, {9, 1009}};
  CFormat format;
  format.SetAtom(0x40000002, 0);
  format.SetAtom(0x08000001, 1);
  format.SetAtom(0x10000000, 0);
  format.SetAtom(0x20000003, 7);
  format.AddExceptUsed("Any", kNoFormat);
  format.AddExceptUsed("Seven", 7);

  CXMLDocument doc;
  // Declared after doc, so the element is deleted before the document it was created with.
  std::unique_ptr<CXMLElement> owned(CXMLElement::CreateNode(nullptr, XML_NODE_ELEMENT, &doc));
  CXMLElement *element = owned.get();
  element->SetName("Format");
  format.WriteXml(element, &context);
  CXMLString text;
  element->Write(text, 0);
  std::string xml = text.GetString();
  // A reference is written as the index without the kind bits, so 0x40000002 becomes RefId 2. The
  // key goes into Specifier, and kNoFormat is written as 0.
  for (const char *part : {"<FontRef RefId=\"2\" Specifier=\"0\"", "<PatternRef RefId=\"1\" Specifier=\"1\"",
                           "<AlignRef RefId=\"0\" Specifier=\"0\"", "<NumFormatRef RefId=\"3\" Specifier=\"7\"",
                           "<ExceptUsed Name=\"Any\" RefId=\"0\"", "<ExceptUsed Name=\"Seven\" RefId=\"7\""})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  // The context is told of use 7 once, and not at all of the kNoFormat reference.
  EXPECT_EQ(context.m_added, std::vector<DWORD>{7});

  // The read side: one unknown use, one without a name, a reference without
  // its specifier and one whose index reaches into the kind bits.
  const char *saved =
      "<Format><NumFormatRef RefId=\"3\" Specifier=\"7\"/><FontRef RefId=\"2\" Specifier=\"0\"/>"
      "<PatternRef RefId=\"1\"/><AlignRef RefId=\"4026531840\" Specifier=\"0\"/>"
      "<ExceptUsed Name=\"Gone\" RefId=\"55\"/><ExceptUsed RefId=\"9\"/><ExceptUsed Name=\"Nine\" RefId=\"9\"/>"
      "<ExceptUsed Name=\"Any\" RefId=\"0\"/></Format>";
  CXMLDocument in;
  in.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  CXMLTextSource source(saved);
  ASSERT_TRUE(in.Parse(source));
  CFormat read;
  read.ReadXml(in.GetRoot(), &context);
  EXPECT_EQ(read.GetPresence(), PRESENT_FONT | PRESENT_NUMBER);
  // The specifier of a number format is kept as saved, while the use ids of the ExceptUsed
  // children go through the map.
  EXPECT_EQ(read.GetNumberFormat(7), 0x20000003u);
  EXPECT_EQ(read.FindExceptUsed(55), nullptr);
  ASSERT_NE(read.FindExceptUsed(1009), nullptr);
  EXPECT_STREQ(read.FindExceptUsed(1009)->m_strName, "Nine");
  // Id 0 is not in the map and is still kept, unlike 55: it names no particular use.
  ASSERT_NE(read.FindExceptUsed(0), nullptr);
  EXPECT_EQ(read.GetExceptUsed().GetCount(), 2);
}

}  // namespace
