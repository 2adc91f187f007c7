// The number-format atom and the decimals a value needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FormatTestContext.h"
#include "NumFormatAtom.h"
#include "XMLDocument.h"

namespace {

// Exercises the number-format atom through its spec text, XML and comparison, and the count of
// decimals a double needs. XML fragments go in through Parse, into a document the caller declares
// first because the returned root belongs to it. Attributes joins what was written into one line,
// so the order of attributes is checked along with their values. FormatTestContext supplies the
// reference ids and measures around the atom and records the ids a write asks for. The decimals
// are checked against a table, then against a Python script.
CXMLElement *Parse(CXMLDocument &doc, const char *xml) {
  CXMLTextSource source(xml);
  doc.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  EXPECT_TRUE(doc.Parse(source)) << xml;
  return doc.GetRoot();
}

std::string Attributes(const CXMLElement *e) {
  std::string out;
  for (CXMLAttribute *a = e->GetFirstAttribute(); a; a = a->GetNext())
    out += std::string(out.empty() ? "" : " ") + a->GetName() + "=" + a->GetValueText();
  return out;
}

// Types run from 0 to 46. A refused value must leave the earlier type standing, so 5 is still
// there after 47, -1 and 1000.
TEST(NumFormatAtom, TypeStaysInItsRange) {
  CNumFormatAtom atom(5, 0, 0);
  for (int bad : {47, -1, 1000}) {
    EXPECT_FALSE(atom.SetType(bad)) << bad;
    EXPECT_EQ(atom.GetType(), 5);
  }
  for (int good : {0, 46}) {
    EXPECT_TRUE(atom.SetType(good));
    EXPECT_EQ(atom.GetType(), good);
  }
}

TEST(NumFormatAtom, SpecsGiveTypeAndDecimals) {
  struct Case {
    const char *spec;
    int type, decimals;
  } const cases[] = {
      {"9,0", 9, 0}, {"4", 4, 0}, {"12,2", 12, 2}, {",3", 0, 3}, {"47", 5, 7}, {"47,1", 5, 7},
      {"123,4", 5, 7},  // the comma too far right: nothing changes
  };
  for (const Case &c : cases) {
    // Type 5 and decimals 7 appear in no accepted case, so a part the spec leaves out shows as
    // reset to 0: "4" gives decimals 0, not 7. A type out of range drops the whole spec, so "47,1"
    // does not take the 1 either.
    CNumFormatAtom atom(5, 0, 7);
    atom.ParseSpec(c.spec);
    EXPECT_EQ(atom.GetType(), c.type) << c.spec;
    EXPECT_EQ(atom.GetDecimals(), c.decimals) << c.spec;
  }
}

TEST(NumFormatAtom, IdentifiersAndReferencesRead) {
  FormatTestContext context;
  context.m_refIds[501] = 9001;
  struct Case {
    const char *xml;
    int type, decimals, blank;
    DWORD measure;
  } const cases[] = {
      {"<N/>", 1, 0, 0, 0},
      {"<N Identifier=\"Automatic\"/>", 0, 0, 0, 0},
      {"<N Identifier=\"Fancy\"/>", 0, 0, 0, 0},
      {"<N Identifier=\"0.00%\" Decimals=\"3\" BlankWhen=\"5\"/>", 13, 3, 5, 0},
      {"<N Identifier=\"$#,##0.00M\" RefId=\"501\"/>", 46, 0, 0, 9001},
      {"<N Identifier=\"0\" RefId=\"502\"/>", 2, 0, 0, 0},
  };
  for (const Case &c : cases) {
    CXMLDocument doc;
    // None of these starting values may outlive the read. A missing Identifier gives type 1, an
    // unknown one type 0, and RefId goes through the context's map: 501 becomes 9001, while the
    // unmapped 502 becomes 0.
    CNumFormatAtom atom(9, 77, 4);
    atom.ReadXml(Parse(doc, c.xml), &context);
    EXPECT_EQ(atom.GetType(), c.type) << c.xml;
    EXPECT_EQ(atom.GetDecimals(), c.decimals) << c.xml;
    EXPECT_EQ(atom.GetBlankWhen(), c.blank) << c.xml;
    EXPECT_EQ(atom.GetMeasureId(), c.measure) << c.xml;
  }
  CNumFormatAtom blank(1, 0, 0);
  blank.SetBlankWhen(kBlankZero | kBlankNotAvailable);
  EXPECT_TRUE(blank.HasBlankFlag(kBlankZero));
  EXPECT_FALSE(blank.HasBlankFlag(kBlankDivideByZero));
}

// With owner 0 only what differs from the measure's own format is written. Measure 7 has
// "#,##0.00~2", so type 6 with 2 decimals writes neither, 3 decimals adds only Decimals, and type
// 4 adds RefId and Identifier. Owner 3 and no owner spell the type out. Each case that writes
// RefId also records that id, 0 included.
TEST(NumFormatAtom, WritesWhatTheOwnerNeeds) {
  FormatTestContext context;
  context.m_measures = {{7, "#,##0.00~2"}, {8, "0"}};
  struct Case {
    int owner, type, decimals;
    DWORD measure;
    BYTE blank;
    std::string written;
    std::vector<DWORD> added;
  } const cases[] = {
      {0, 6, 2, 7, 0, "Type=numberformat", {}},
      {0, 6, 3, 7, 0, "Type=numberformat Decimals=3", {}},
      {0, 4, 2, 7, 0, "Type=numberformat RefId=7 Identifier=0.00", {7}},
      {0, 2, 1, 8, 0, "Type=numberformat Decimals=1", {}},
      {0, 1, 0, 0, 0, "Type=numberformat", {}},
      {0, 9, 2, 0, 2, "Type=numberformat RefId=0 Identifier=$#,##0 Decimals=2 BlankWhen=2", {0}},
      {3, 1, 0, 0, 0, "Type=numberformat RefId=0 Identifier=General", {0}},
      {-1, 17, 4, 8, 0, "Type=numberformat Decimals=4 RefId=8 Identifier=0.0E+00", {8}},
  };
  for (const Case &c : cases) {
    // The context outlives the cases and its list grows, so ids from the case before would fail
    // this one.
    context.m_added.clear();
    CNumFormatAtom atom(c.type, c.measure, c.decimals);
    atom.SetHeader(ATOM_NUMBER, c.owner != -1, c.owner);
    atom.SetBlankWhen(c.blank);
    CXMLDocument doc;
    CXMLElement *e = Parse(doc, "<FormatAtom/>");
    atom.WriteXml(e, &context);
    EXPECT_EQ(Attributes(e), c.written) << c.owner << " " << c.type;
    EXPECT_EQ(context.m_added, c.added) << c.written;
  }
}

TEST(NumFormatAtom, EqualityIncludesFormatterAndBlanks) {
  CNumFormatAtom a(6, 7, 2), b(6, 7, 2);
  EXPECT_TRUE(a.IsEqual(b));
  b.SetBlankWhen(1);
  EXPECT_FALSE(a.IsEqual(b));
  b.SetBlankWhen(0);
  CLocaleFormatter other;
  b.SetFormatter(&other);
  EXPECT_FALSE(a.IsEqual(b));
  // Assignment has to bring the formatter along with the rest, or the two would still differ.
  b = a;
  EXPECT_TRUE(b.IsEqual(a));
}

// Places stop at 9, as 1e-12 and 1/3 show. From 1e15 up the result turns negative, 14 less the
// decimal exponent: 2.5e17 gives 14 - 17 = -3.
TEST(DecimalPlaces, WorkedValues) {
  struct Case {
    double value;
    int places;
  } const cases[] = {
      {0.5, 1},   {0.001, 3}, {1e-12, 9}, {0.0, 0},     {12.0, 0},   {-0.25, 2},  {123.456, 3},
      {0.1, 1},   {1.0 / 3, 9}, {1e14, 0}, {1e15, -1}, {2.5e17, -3}, {-1e20, -6},
  };
  for (const Case &c : cases) EXPECT_EQ(GetDecimalPlaces(c.value), c.places) << c.value;
}

TEST(DecimalPlaces, AgreesWithPythonOnRandomValues) {
  std::mt19937_64 random(20261214);
  std::vector<double> values;
  std::uniform_int_distribution<int> exponent(-14, 16);
  std::uniform_int_distribution<int> digits(0, 6);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 400; ++i) {
    double v = unit(random) * std::pow(10.0, exponent(random));
    // Short decimal values as well, where trailing zeros matter.
    if (i % 2) v = std::round(v * std::pow(10.0, digits(random))) / std::pow(10.0, digits(random));
    values.push_back(v);
  }
  std::string in = testing::TempDir() + "decimals-" + std::to_string(getpid()) + ".txt";
  std::string out = in + ".out";
  {
    std::ofstream f(in);
    char hex[64];
    for (double v : values) {
      // The %a form holds the exact bits of the double; a rounded decimal text could give the
      // script another value with another count.
      std::snprintf(hex, sizeof hex, "%a", v);
      f << hex << "\n";
    }
  }
  std::string command = std::string(VQ_PYTHON) + " " + VQ_TEST_DATA_DIR + "/../document/formats/decimal_places.py < " +
                        in + " > " + out;
  // The inner scope above has closed the input file by now, so the script reads all of it.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream f(out);
  for (double v : values) {
    int expected = 0;
    ASSERT_TRUE(f >> expected);
    EXPECT_EQ(GetDecimalPlaces(v), expected) << v;
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace
