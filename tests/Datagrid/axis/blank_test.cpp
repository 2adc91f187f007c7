// Blank rows: the blank group of a category's property groups and the Blank
// elements they are saved as.
#include <gtest/gtest.h>

#include <string>

#include "Blank.h"
#include "XMLDocument.h"

namespace {

// Wraps the given elements in a Category root and parses them, so one helper serves both ways:
// built empty it is a target for WriteXml, built with inner text it is a source for ReadXml. The
// category pointer belongs to doc, so keep the Xml object alive while using it.
struct Xml {
  CXMLDocument doc;
  CXMLElement *category = nullptr;
  explicit Xml(const std::string &inner = "") {
    CXMLTextSource source(("<?xml version=\"1.0\"?><Category>" + inner + "</Category>").c_str());
    EXPECT_TRUE(doc.Parse(source));
    category = doc.FindElement("Category");
  }
  // Starts the text at the root element, which drops the XML declaration. Without a Category
  // element, find gives npos and substr throws.
  std::string Text() {
    CXMLString text;
    doc.Write(text);
    std::string s = text.GetString();
    return s.substr(s.find("<Category"));
  }
};

void Set(CZRBlank *blank, int row, int col, LONG format) {
  blank->SetExtent(0, row);
  blank->SetExtent(1, col);
  blank->SetFormatId(format);
}

TEST(Blank, InsertRemoveAndPositions) {
  CZRBlankProperties blanks;
  CZRBlank *a = blanks.InsertBlank(nullptr, 1);
  CZRBlank *c = blanks.InsertBlank(nullptr, 2);
  // Positions count from 1, and inserting at a taken position pushes the later blanks back: c was
  // 2 and becomes 3.
  CZRBlank *b = blanks.InsertBlank(nullptr, 2);
  EXPECT_EQ(blanks.GetBlank(1), a);
  EXPECT_EQ(blanks.GetBlank(2), b);
  EXPECT_EQ(blanks.GetBlank(3), c);
  EXPECT_EQ(blanks.GetBlank(0), nullptr);
  EXPECT_EQ(blanks.GetBlank(4), nullptr);
  EXPECT_EQ(c->GetBlankIndex(), 3);
  EXPECT_EQ(a->GetExtent(0), 25);
  EXPECT_EQ(a->GetExtent(1), 25);
  EXPECT_EQ(a->GetFormatId(), -1);
  EXPECT_EQ(a->GetMemberKind(), 0);
  EXPECT_EQ(a->GetOwner(), nullptr);
  // The result tells whether the list is now empty, not whether a blank was removed. Of three
  // blanks, only the removal of the last one gives true.
  EXPECT_FALSE(blanks.RemoveBlank(2));
  EXPECT_EQ(c->GetBlankIndex(), 2);
  EXPECT_FALSE(blanks.RemoveBlank(9)) << "outside: nothing removed";
  EXPECT_FALSE(blanks.RemoveBlank(1));
  EXPECT_TRUE(blanks.RemoveBlank(1));
}

TEST(Blank, DiffersAndAssign) {
  CZRBlankProperties a, b;
  Set(a.InsertBlank(nullptr, 1), 10, 25, -1);
  EXPECT_TRUE(a.Differs(b)) << "counts";
  b.Assign(a);
  EXPECT_FALSE(a.Differs(b));
  EXPECT_NE(b.GetBlank(1), a.GetBlank(1)) << "copies";
  // Each case changes one field of the 10, 25, -1 blank, so a comparison that skipped that field
  // would fail here.
  struct Case {
    int row, col;
    LONG format;
  } cases[] = {{11, 25, -1}, {10, 24, -1}, {10, 25, 3}};
  for (const Case &k : cases) {
    b.Assign(a);
    Set(b.GetBlank(1), k.row, k.col, k.format);
    EXPECT_TRUE(a.Differs(b)) << k.row << " " << k.col << " " << k.format;
  }
}

TEST(Blank, ElementsRoundTrip) {
  CZRBlankProperties blanks;
  blanks.InsertBlank(nullptr, 1);  // all defaults
  // The high bit of a format id is not written: 0x80000007 is saved as 7, and reading sets the bit
  // again.
  Set(blanks.InsertBlank(nullptr, 2), 40, -3, LONG(0x80000007u));
  Set(blanks.InsertBlank(nullptr, 3), 25, 12, -1);
  Xml out;
  blanks.WriteXml(out.category);
  // Defaults are not written.
  std::string text = out.Text();
  for (const char *expected : {"<Blank/>", "<Blank RowExtent=\"40\" ColExtent=\"-3\" Format=\"7\"/>",
                               "<Blank ColExtent=\"12\"/>"}) {
    size_t at = text.find(expected);
    EXPECT_NE(at, std::string::npos) << expected << " in " << text;
    // The next search starts one character past this match, so the elements must also stand in
    // insertion order.
    text = text.substr(at == std::string::npos ? 0 : at + 1);
  }

  std::string written = out.Text();
  // Cuts out what lies between the Category tags, because Xml adds its own pair around it.
  size_t open = written.find('>') + 1;
  Xml in(written.substr(open, written.rfind("</Category>") - open));
  CZRCategoryPropGroups groups;
  groups.ReadXml(in.category);
  CZRBlankProperties *read = groups.GetBlanks();
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->Differs(blanks));
  EXPECT_EQ(read->GetBlank(2)->GetFormatId(), LONG(0x80000007u));

  // Without Blank children no group is made; bad values are refused.
  Xml none("<RankInfo/>");
  CZRCategoryPropGroups empty;
  empty.ReadXml(none.category);
  EXPECT_EQ(empty.GetBlanks(), nullptr);
  // 40000 is above 32767, the signed 16-bit maximum, while the -3 above was accepted.
  for (const char *bad : {"<Blank RowExtent=\"x\"/>", "<Blank ColExtent=\"40000\"/>", "<Blank Format=\"-1\"/>"}) {
    Xml wrong(bad);
    CZRCategoryPropGroups g;
    EXPECT_THROW(g.ReadXml(wrong.category), CString) << bad;
  }
}

TEST(Blank, CategoryGroupsComeAndGoWithTheirBlanks) {
  CZRCategoryPropGroups groups;
  EXPECT_EQ(groups.GetBlanks(), nullptr);
  CZRBlank *first = groups.AddBlank(nullptr, 1);
  ASSERT_NE(first, nullptr);
  groups.AddBlank(nullptr, 1);
  EXPECT_EQ(groups.GetBlanks()->GetCount(), 2);
  EXPECT_EQ(first->GetBlankIndex(), 2);
  groups.GetBlanks()->SetOwner(nullptr);
  // This takes the newer blank, since the second insertion at 1 moved the first one to 2. One
  // blank remains, so the group stays.
  groups.RemoveBlank(1);
  EXPECT_NE(groups.GetBlanks(), nullptr);
  groups.RemoveBlank(1);
  EXPECT_EQ(groups.GetBlanks(), nullptr) << "the empty group is unlinked and freed";
}

}  // namespace
