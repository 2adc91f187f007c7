// Exception definitions: the range test, the element forms with their
// absent-bound defaults, the hidden ranges, the axis of a driving line, and
// definitions driven by a line of a report over the sample cube (reference
// forms written back through the name pool, cells matched by the value
// where their line crosses the driving line).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <limits>
#include <string>

#include "AxisMember.h"
#include "DataManager.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "ReportAxes.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "Datagrid/loaded_report.h"

namespace exceptions_test {
namespace {

// The one element of a text, kept alive by the document.
struct Parsed {
  // Nothing stops at a text that fails to parse: the failure is recorded and whatever root the
  // document holds is kept, so callers go on with that element.
  explicit Parsed(const std::string &text) {
    xml.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
    CXMLTextSource source(text.c_str());
    EXPECT_TRUE(xml.Parse(source)) << text;
    element = xml.GetRoot();
  }
  // Owns the tree that the element pointer points into, so a Parsed has to stay in scope for as
  // long as its element is read.
  CXMLDocument xml;
  CXMLElement *element = nullptr;
};

// Gives the definition as one flat line that can be compared with a literal. The element is
// written into a scratch document, the whole document is serialised, and the text before the first
// "<Exception" is cut away.
std::string Written(const CZRException &definition) {
  CXMLDocument out;
  CXMLElement *e = out.GetRoot()->AddChild("Exception");
  definition.WriteXml(e);
  CXMLString text;
  out.Write(text);
  std::string s = static_cast<const char *>(text), flat;
  // Without the writer's line breaks and indentation.
  for (size_t i = s.find("<Exception"); i < s.size(); ++i) {
    // Only spaces that directly follow a line break are dropped, so "\n  <ExceptRange" becomes
    // "<ExceptRange" while the spaces between attributes stay. In a "\r\n" pair the "\r" is
    // skipped alone and the "\n" then takes the indentation with it.
    if (s[i] == '\n' || s[i] == '\r') {
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
      continue;
    }
    flat += s[i];
  }
  return flat;
}

TEST(Exceptions, RangeTestTakesTheFirstRangeHoldingTheValue) {
  Parsed p(R"(<Exception Name="R">
      <ExceptRange Style="Low" Low="-5" High="0"/>
      <ExceptRange Style="Mid" Low="0" High="10"/>
      <ExceptRange Style="Wide" Low="5" High="20"/>
      <ExceptRange Style="Any"/>
    </Exception>)");
  CZRException def(nullptr);
  ASSERT_TRUE(def.ReadXml(p.element));
  struct Case {
    double value;
    const char *style;  // null: no range
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 7 lies in both Mid (0 to 10) and Wide (5 to 20) and goes to Mid, which comes first. 20.5 is
  // past every written bound and falls to the unbounded range, which also includes its own limit
  // of 1e308. NaN is in no range, not even the unbounded one.
  const Case cases[] = {{-5, "Low"},     {0, "Low"} /* both bounds hold, the earlier wins */,
                        {10, "Mid"},     {7, "Mid"} /* overlap: earlier range */,
                        {20, "Wide"},    {20.5, "Any"}, {-1e300, "Any"}, {1e308, "Any"}, {nan, nullptr}};
  for (const Case &c : cases) {
    // Starts with a marker text so that a miss shows whether MatchValue wrote to the style; it
    // must write only on a match.
    CString style = "untouched";
    bool matched = def.MatchValue(c.value, style, 0, 0, 0);
    EXPECT_EQ(matched, c.style != nullptr) << c.value;
    EXPECT_STREQ(style, c.style ? c.style : "untouched") << c.value;
  }
}

TEST(Exceptions, ElementFormsAndTheirDefaults) {
  struct Case {
    const char *text;
    const char *written;  // null: the element is refused
  };
  // The written text puts High before Low whatever the order read. ApplyTo="2" is kept, while
  // ApplyTo="3" is left out on writing. A definition without a name is refused as a whole, whereas
  // a range without a style costs only that range.
  const Case cases[] = {
      // No bounds: everything matches, and nothing but the style is written.
      {R"(<Exception Name="A"><ExceptRange Style="S"/></Exception>)",
       R"(<Exception Name="A"><ExceptRange Style="S"/></Exception>)"},
      // A bound saved as the default itself is dropped on writing.
      {R"(<Exception Name="A"><ExceptRange Style="S" High="1e308" Low="-1e308"/></Exception>)",
       R"(<Exception Name="A"><ExceptRange Style="S"/></Exception>)"},
      {R"(<Exception Name="A" ApplyTo="3"><ExceptRange Style="S" Low="0.25" High="150.5"/></Exception>)",
       R"(<Exception Name="A"><ExceptRange Style="S" High="150.5" Low="0.25"/></Exception>)"},
      {R"(<Exception Name="A" ApplyTo="2"><ExceptRange Style="S" High="-3"/></Exception>)",
       R"(<Exception Name="A" ApplyTo="2"><ExceptRange Style="S" High="-3"/></Exception>)"},
      // A range without a style is dropped, the others stay in order.
      {R"(<Exception Name="A"><ExceptRange Low="1"/><ExceptRange Style="T" Low="2"/><ExceptRange Style="U"/></Exception>)",
       R"(<Exception Name="A"><ExceptRange Style="T" Low="2"/><ExceptRange Style="U"/></Exception>)"},
      {R"(<Exception ApplyTo="1"><ExceptRange Style="S"/></Exception>)", nullptr},
  };
  for (const Case &c : cases) {
    Parsed p(c.text);
    CZRException def(nullptr);
    BOOL read = def.ReadXml(p.element);
    EXPECT_EQ(read != 0, c.written != nullptr) << c.text;
    if (!read) continue;
    EXPECT_EQ(Written(def), c.written) << c.text;
  }
}

TEST(Exceptions, ABoundWrittenAsTheDefaultReadsBackTheSame) {
  Parsed p(R"(<Exception Name="A"><ExceptRange Style="S" High="1e308"/></Exception>)");
  CZRException def(nullptr);
  ASSERT_TRUE(def.ReadXml(p.element));
  // Compared exactly, without a tolerance: a bound is left out on writing when it is the default,
  // so "1e308" must parse to the very same double as the constant.
  EXPECT_EQ(def.GetRange(0)->m_dHigh, kExceptRangeHighest);
  EXPECT_EQ(def.GetRange(0)->m_dLow, kExceptRangeLowest);
  // An index past the last range or below zero yields null, so a caller can walk the ranges until
  // null without asking for a count.
  EXPECT_EQ(def.GetRange(1), nullptr);
  EXPECT_EQ(def.GetRange(-1), nullptr);
}

TEST(Exceptions, WithoutRangesNothingMatchesAndTheStyleIsLeft) {
  Parsed p(R"(<Exception Name="Empty"/>)");
  CZRException def(nullptr);
  ASSERT_TRUE(def.ReadXml(p.element));
  CString style = "caller's";
  // The result is the index of the range, with -1 for none. Index 0 is therefore a hit, as the
  // Zero definition below shows, and the result can't be tested as a truth value.
  EXPECT_EQ(def.FindRangeStyle(0, 0, style), -1);
  EXPECT_STREQ(style, "caller's");
  EXPECT_FALSE(def.MatchValue(0.0, style, 0, 0, 0));
  EXPECT_FALSE(def.MatchCell(0, 0, style));
  // Cells read as 0 without a document; a range holding 0 takes them.
  Parsed q(R"(<Exception Name="Zero"><ExceptRange Style="Z" Low="0" High="0"/></Exception>)");
  CZRException zero(nullptr);
  ASSERT_TRUE(zero.ReadXml(q.element));
  EXPECT_EQ(zero.FindRangeStyle(3, 4, style), 0);
  EXPECT_STREQ(style, "Z");
}

TEST(Exceptions, OnlyTheLeadingFiveRangesHideAndOnlyByTheExactText) {
  // Range i runs from i to i + 10, so the bounds in the result tell which ranges were taken: 4 and
  // 14 can only come from the fifth.
  auto ranges = [](const std::vector<std::string> &styles) {
    std::string text = R"(<Exception Name="H">)";
    for (size_t i = 0; i < styles.size(); ++i)
      text += "<ExceptRange Style=\"" + styles[i] + "\" Low=\"" + std::to_string(i) + "\" High=\"" +
              std::to_string(i + 10) + "\"/>";
    return text + "</Exception>";
  };
  const std::string hidden = "Hidden style";
  struct Case {
    std::vector<std::string> styles;
    std::vector<double> intervals;
  };
  // The intervals are flat pairs of low and high. With six hidden ranges the sixth, 5 to 15, is
  // left out. In the third case only indexes 1 and 4 count, giving 1, 11, 4, 14, since the two
  // between them differ in letter case.
  const Case cases[] = {
      {{hidden, hidden, hidden, hidden, hidden, hidden}, {0, 10, 1, 11, 2, 12, 3, 13, 4, 14}},
      {{"A", "B", "C", "D", "E", hidden}, {}},
      {{"A", hidden, "hidden style", "Hidden Style", hidden}, {1, 11, 4, 14}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    Parsed p(ranges(c.styles));
    CZRException def(nullptr);
    ASSERT_TRUE(def.ReadXml(p.element));
    CArray<double> out;
    EXPECT_EQ(def.GetHiddenRanges(out), !c.intervals.empty());
    // Has to stop the test on a mismatch, because the loop below indexes the expected intervals by
    // the size of the result.
    ASSERT_EQ(out.GetSize(), int(c.intervals.size()));
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_EQ(out[i], c.intervals[size_t(i)]) << i;
    EXPECT_EQ(def.GetHideMode(), c.intervals.empty() ? 0 : 3);
  }
}

TEST(Exceptions, TheDrivingAxisFollowsApplyTo) {
  // A driven definition without a document keeps no key but knows its axis.
  struct Case {
    const char *applyTo;
    int axis;
  };
  // Only ApplyTo "1" puts the driving line on axis 1; "2", "3" and an absent attribute all give
  // axis 0.
  for (const Case &c : {Case{"1", 1}, Case{"2", 0}, Case{"3", 0}, Case{nullptr, 0}}) {
    std::string text = R"(<Exception Name="D" RefId="5")";
    if (c.applyTo) text += std::string(" ApplyTo=\"") + c.applyTo + "\"";
    text += R"(><ExceptRange Style="Hidden style"/></Exception>)";
    Parsed p(text);
    CZRException def(nullptr);
    ASSERT_TRUE(def.ReadXml(p.element));
    EXPECT_TRUE(def.IsDriven());
    EXPECT_EQ(def.GetDrivingAxis(), c.axis) << text;
    // The question is asked from the axis being styled, so the answer is true for the one axis, 0
    // or 1, that does not hold the driving line. Any other axis number gives false.
    EXPECT_EQ(def.IsDrivenFromOtherAxis(0), c.axis == 1) << text;
    EXPECT_EQ(def.IsDrivenFromOtherAxis(1), c.axis == 0) << text;
    EXPECT_FALSE(def.IsDrivenFromOtherAxis(2));
    EXPECT_FALSE(def.IsDrivenFromOtherAxis(-1));
    // The hidden style gives mode 2 here because the definition is driven. The same style in an
    // undriven definition gives 3, and no hidden range gives 0.
    EXPECT_EQ(def.GetHideMode(), 2);
  }
  // Without a reference neither axis counts as the other one, so being driven is checked as well
  // as the axis.
  CZRException undriven(nullptr);
  EXPECT_FALSE(undriven.IsDrivenFromOtherAxis(0));
  EXPECT_FALSE(undriven.IsDrivenFromOtherAxis(1));
}

// ---- definitions over a report ---------------------------------------------------------

struct Grid : report_test::LoadedReport {
  // The data manager is given its grid size from the member counts of axes 0 and 1 here, before a
  // test reads a cell.
  Grid() : LoadedReport(report_test::ReadFixture("exceptions_grid.zrx")) {
    CReportAxes &axes = *doc->GetDatagrid()->GetAxes();
    doc->GetDatagrid()->GetDataManager()->SetGridSize(axes.GetMemberCount(0, 0), axes.GetMemberCount(1, 0), 1, 1);
  }
  CReportAxes &Axes() { return *doc->GetDatagrid()->GetAxes(); }
  // Reads at the current position of axis 2. A cell without a plain value is recorded as a failure
  // but still returned, so the test goes on with that number.
  double Cell(int row, int column) {
    CZRValue v;
    doc->GetDatagrid()->GetDataManager()->GetCellValue(row, column, doc->GetCurrentPosition(2), &v, 0, 0, 1, 0);
    EXPECT_EQ(v.GetStatus(), ZRV_VALUE) << row << "," << column;
    return v.GetDouble();
  }
  // A definition read from its element text while the report is current.
  std::unique_ptr<CZRException> Read(const std::string &text) {
    // The parsed tree ends with this call while the definition is used long after it, so the
    // definition must not depend on the element once ReadXml returns.
    Parsed p(text);
    auto def = std::make_unique<CZRException>(doc.get());
    EXPECT_TRUE(def->ReadXml(p.element));
    return def;
  }
  std::string Range(const char *style, double low, double high) {
    char text[160];
    // Seventeen significant digits bring a double back unchanged, which lets a range with equal
    // bounds match exactly one cell value. The fixed text and two longest numbers take 38 + 48
    // characters, leaving 73 for the style before snprintf cuts the text.
    snprintf(text, sizeof text, R"(<ExceptRange Style="%s" Low="%.17g" High="%.17g"/>)", style, low, high);
    return text;
  }
};

TEST(Exceptions, ReferenceFormsAreWrittenThroughTheNamePool) {
  Grid g;
  ASSERT_EQ(g.failure, "");
  DWORD bikes = report_test::CategoryId("Products", "Bikes");
  DWORD parts = report_test::CategoryId("Products", "Parts");
  struct Case {
    const char *reference;
    std::string written;
  };
  // The ids in the element are those saved with the report; what is written back are the ids of
  // the categories they resolve to. A list keeps its order and its single spaces.
  const Case cases[] = {
      {R"(RefId="7010")", "RefId=\"" + std::to_string(bikes) + "\""},
      {R"(RefIds="7010 7013")", "RefIds=\"" + std::to_string(bikes) + " " + std::to_string(parts) + "\""},
  };
  for (const Case &c : cases) {
    auto def = g.Read(std::string("<Exception Name=\"D\" ") + c.reference + "/>");
    ASSERT_NE(def->GetDrivingKey(), nullptr) << c.reference;
    EXPECT_NE(Written(*def).find(c.written), std::string::npos) << Written(*def);
  }
  // A calculated line: "T" and the serial of its stream, kept by the pool to
  // be written as a CatExp.
  int kept = g.Pool().GetExpressionTable().GetSavedCount();
  auto calculated = g.Read(R"(<Exception Name="C" RefId="T3"/>)");
  ASSERT_NE(calculated->GetDrivingKey(), nullptr);
  // The serial is taken from the resolved key, not from the "T3" that was read, so the two numbers
  // need not agree.
  std::string serial = "T" + std::to_string(calculated->GetDrivingKey()->GetSerialId());
  EXPECT_NE(Written(*calculated).find("RefId=\"" + serial + "\""), std::string::npos) << Written(*calculated);
  EXPECT_EQ(g.Pool().GetExpressionTable().GetSavedCount(), kept + 1);
}

TEST(Exceptions, AReferenceThatDoesNotResolveMatchesNothingAndIsKept) {
  Grid g;
  ASSERT_EQ(g.failure, "");
  for (const char *reference : {R"(RefId="999")", R"(RefIds="998 999")", R"(RefId="T77")", R"(RefId="Tx")"}) {
    // The range has no bounds and would take any number, so a miss below can only come from the
    // unresolved reference. The definition still counts as driven, which keeps it from falling
    // back to testing the given value.
    auto def = g.Read(std::string("<Exception Name=\"U\" ") + reference + "><ExceptRange Style=\"S\"/></Exception>");
    EXPECT_TRUE(def->IsDriven());
    EXPECT_EQ(def->GetDrivingKey(), nullptr);
    CString style;
    EXPECT_FALSE(def->MatchValue(1.0, style, 0, 0, 0)) << reference;
    EXPECT_FALSE(def->MatchCell(0, 0, style)) << reference;
    EXPECT_EQ(def->FindRangeStyle(0, 0, style), -1);
    EXPECT_STREQ(style, "");
    EXPECT_NE(Written(*def).find(reference), std::string::npos) << Written(*def);
  }
}

TEST(Exceptions, ADrivingRowStylesEveryCellOfAColumnByItsCrossing) {
  Grid g;
  ASSERT_EQ(g.failure, "");
  // Row 0 (Bikes) drives: column c is styled by the value at (0, c).
  double revenue = g.Cell(0, 0), cost = g.Cell(0, 1);
  // If both columns held the same value in row 0, the range built from revenue would match column
  // 1 too and the misses below would prove nothing.
  ASSERT_NE(revenue, cost);
  auto def = g.Read(R"(<Exception Name="ByBikes" RefId="7010">)" + g.Range("Hit", revenue, revenue) + "</Exception>");
  EXPECT_EQ(def->GetDrivingAxis(), 0);
  EXPECT_EQ(def->GetDrivingIndex(), 0);
  for (int row = 0; row < 2; ++row) {
    CString style;
    EXPECT_TRUE(def->MatchValue(-1.0, style, row, 0, 0)) << "the value given is not the one tested";
    EXPECT_STREQ(style, "Hit");
    // Clears the "Hit" left by the match above, since a miss in MatchValue does not touch the
    // style.
    style = "";
    EXPECT_FALSE(def->MatchValue(revenue, style, row, 1, 0));
    EXPECT_TRUE(def->MatchCell(row, 0, style));
    EXPECT_EQ(def->FindRangeStyle(row, 0, style), 0);
    // Unlike MatchValue, a miss here empties the style: the call before it had set "Hit", and the
    // check below finds nothing.
    EXPECT_EQ(def->FindRangeStyle(row, 1, style), -1);
    EXPECT_STREQ(style, "");
  }
  // ApplyTo 1: the driving line is the Cost column and rows are styled.
  double partsCost = g.Cell(1, 1);
  auto byColumn = g.Read(R"(<Exception Name="ByCost" ApplyTo="1" RefId="7031">)" +
                         g.Range("Col", partsCost, partsCost) + "</Exception>");
  EXPECT_EQ(byColumn->GetDrivingAxis(), 1);
  EXPECT_EQ(byColumn->GetDrivingIndex(), 1);
  EXPECT_TRUE(byColumn->IsDrivenFromOtherAxis(0));
  ASSERT_NE(cost, partsCost);
  CString style;
  // Row 1 is tested by the value at (1, 1), which is partsCost, although 0.0 is passed in. Row 0
  // is tested by the value at (0, 1), which is cost, so it misses even when partsCost itself is
  // given.
  EXPECT_TRUE(byColumn->MatchValue(0.0, style, 1, 0, 0));
  EXPECT_STREQ(style, "Col");
  EXPECT_FALSE(byColumn->MatchValue(partsCost, style, 0, 0, 0));
}

TEST(Exceptions, ADrivingLineThatLeftItsAxisMatchesNothing) {
  Grid g;
  ASSERT_EQ(g.failure, "");
  auto def = g.Read(R"(<Exception Name="Gone" RefId="7020"><ExceptRange Style="Any"/></Exception>)");
  ASSERT_NE(def->GetDrivingKey(), nullptr) << "Europe resolves but is on no axis";
  // The key and the index are separate: the key says the reference resolved, and -1 says that no
  // line of the axis carries it. Matching needs both.
  EXPECT_EQ(def->GetDrivingIndex(), -1);
  CString style = "x";
  EXPECT_FALSE(def->MatchValue(0.0, style, 0, 0, 0));
  EXPECT_FALSE(def->MatchCell(0, 0, style));
  EXPECT_EQ(def->FindRangeStyle(0, 0, style), -1);
  EXPECT_STREQ(style, "");
}

TEST(Exceptions, TheDrivingKeyIsAPrivateCopyOnTheProcessHeap) {
  Grid g;
  ASSERT_EQ(g.failure, "");
  CZRByteStream *key = g.Axes().GetMemberKey(0, 1, 1);
  ASSERT_NE(key, nullptr);
  CZRException def(g.doc.get());
  CPrivateHeap *before = CPrivateHeap::GetCurrent();
  def.SetDrivingLine(key);
  EXPECT_EQ(CPrivateHeap::GetCurrent(), before) << "the current heap is restored";
  ASSERT_NE(def.GetDrivingKey(), nullptr);
  // A different address with equal content shows a copy, so the definition does not hold on to the
  // stream owned by the axes.
  EXPECT_NE(static_cast<const CZRByteStream *>(def.GetDrivingKey()), key);
  EXPECT_TRUE(def.GetDrivingKey()->IsEqual(*key));
  EXPECT_EQ(def.GetDrivingKey()->GetHeap(), nullptr);
  EXPECT_TRUE(def.RefreshDrivingLine());
  EXPECT_EQ(def.GetDrivingIndex(), 1);
  // A null key turns the definition back into an undriven one, and the index found earlier is
  // dropped with it.
  def.SetDrivingLine(nullptr);
  EXPECT_FALSE(def.IsDriven());
  EXPECT_FALSE(def.RefreshDrivingLine());
  EXPECT_EQ(def.GetDrivingIndex(), -1);
}

}  // namespace
}  // namespace exceptions_test

namespace exceptions_test {
namespace {

// The formats sample read as a report: the members' and blank rows' saved
// format ids are renumbered to the formats read, and the definitions those
// formats use are listed in use.
TEST(Exceptions, AReadFormatListRenumbersMembersAndListsTheDefinitionsInUse) {
  std::ifstream in(entity_test::ProgramDir() / "data/reports/formats.zrx", std::ios::binary);
  report_test::LoadedReport r(std::string((std::istreambuf_iterator<char>(in)), {}));
  ASSERT_EQ(r.failure, "");
  CFormatList &list = *r.doc->GetFormatList();
  CReportAxes &axes = *r.Grid().GetAxes();
  ASSERT_EQ(list.GetFormatCount(), 6);
  ASSERT_EQ(list.GetExceptionCount(), 5);
  // Follows a format id to its font entry and on to the face name. The id is passed with
  // kFormatIdBit still set, and nothing is checked for null, so it must name a format that was
  // read with a font.
  auto font = [&](LONG id) {
    CFormatAtomCollection *format = list.GetFormat(DWORD(id));
    return std::string(list.GetFontAtom(format->GetEntryId(ENTRY_FONT))->GetLogFontRef().lfFaceName);
  };
  // Saved formats 2, 5, 7, 8, 9, 11 read in that order.
  const LONG bikes = axes.GetMemberFormatId(0, 0, 0, 0), parts = axes.GetMemberFormatId(0, 1, 0, 0);
  const LONG revenue = axes.GetMemberFormatId(1, 0, 0, 0), cost = axes.GetMemberFormatId(1, 1, 0, 0);
  // The new id is the position in reading order joined with kFormatIdBit: saved 2 becomes 0, 5
  // becomes 1, 7 becomes 2, 8 becomes 3 and 11 becomes 5.
  EXPECT_EQ(bikes, LONG(kFormatIdBit | 0));
  EXPECT_EQ(parts, LONG(kFormatIdBit | 2));
  EXPECT_EQ(revenue, LONG(kFormatIdBit | 1));
  EXPECT_EQ(cost, LONG(kFormatIdBit | 3));
  EXPECT_EQ(axes.GetMemberOrBlankFormatId(0, 0, 0, 1, 0), revenue) << "the blank row shares saved format 5";
  EXPECT_EQ(axes.GetMemberOrBlankFormatId(0, 0, 0, 2, 0), -1);
  EXPECT_EQ(axes.GetAxis(0)->m_nCustSuppressionFormat, LONG(kFormatIdBit | 5));
  EXPECT_EQ(font(bikes), "Times New Roman");
  EXPECT_EQ(font(revenue), "Times New Roman") << "a duplicate atom names the same content";
  EXPECT_EQ(list.GetFormat(DWORD(bikes))->GetEntryId(ENTRY_FONT), list.GetFormat(DWORD(revenue))->GetEntryId(ENTRY_FONT));
  // Definitions: the driving lines are found on their axes.
  CZRException *byColumn = list.FindException("ByColumn");
  ASSERT_NE(byColumn, nullptr);
  EXPECT_EQ(byColumn->GetDrivingAxis(), 1);
  EXPECT_EQ(byColumn->GetDrivingIndex(), 0);
  EXPECT_EQ(list.FindException("ByRow")->GetDrivingIndex(), 0);
  EXPECT_NE(list.FindException("ByList")->GetDrivingKey(), nullptr);
  EXPECT_EQ(list.FindException("Thresholds")->GetHideMode(), 3);
  EXPECT_EQ(byColumn->GetHideMode(), 2);
  // In use: those the members' formats name for every measure; the custom
  // suppression category is no member.
  CFormatList::CExceptionArray *used = list.GetExceptionList();
  ASSERT_NE(used, nullptr);
  // Collected by name in a set, so neither the order of the list nor a definition listed twice
  // affects the checks.
  std::set<std::string> names;
  for (int i = 0; i < used->GetSize(); ++i) names.insert(static_cast<const char *>((*used)[i]->GetName()));
  EXPECT_TRUE(names.count("Thresholds") && names.count("ByColumn") && names.count("ByList")) << names.size();
  EXPECT_FALSE(names.count("ByCalculation"));
}

}  // namespace
}  // namespace exceptions_test
