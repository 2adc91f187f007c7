// Text fields expanded against a report bound to the sample cube: pages,
// date and time under a fixed time zone, cube file data, dimension labels,
// the current positions, the report file, and texts that hold fields that
// cannot be expanded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "MainApp.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// Expands fields, each a name between two 0x7F markers, and compares the text with what the
// document, its session and its axes report. The fixture loads the sample report anew for each
// test, and Expand sends a text through the application with that document and an optional page.
// Name lookup, pictures and hex escapes are tested directly, without a report. The conversion must
// be initialised before a report is loaded or a field name looked up.
const std::string M = "\x7F";  // the field marker

std::string Fixture(const std::string &name) { return std::string(VQ_TEST_DATA_DIR) + "/zrx/" + name; }

// Fetches the expected message by its id, so the test does not depend on its wording.
std::string Msg(int id) {
  CString text;
  LoadMessageText(text, id);
  return static_cast<const char *>(text);
}

class Fields : public testing::Test {
protected:
  void SetUp() override {
    // Local time has to agree with the gmtime used in Now, and tzset makes the C library take up
    // the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_EQ(GetMainApp().InitConversion(), 1);
    doc = std::make_unique<CMainDoc>();
    // The cube is named before the load, because reading the report needs a connection to resolve
    // its names.
    doc->GetSession().SetConnectString("sales");
    try {
      doc->LoadReport(Fixture("full.zrx").c_str());
    } catch (const CString &text) {
      // The load throws its error as a CString; caught here, its text reaches the test log, and
      // the fatal failure keeps the test body from running on a half-loaded document.
      FAIL() << static_cast<const char *>(text);
    }
  }
  std::string Expand(const std::string &text, int page = -1) {
    // Expansion appends to the output. The leading ">" proves that earlier content is kept, and
    // substr(1) takes it off again. The call returns 1 even when nothing could be expanded.
    CString out(">");
    EXPECT_EQ(GetMainApp().ExpandTextFields(CString(text.c_str()), &out, doc.get(), page), 1);
    return std::string(static_cast<const char *>(out)).substr(1);
  }
  static std::string Now(const char *format) {
    char buffer[64];
    const time_t t = time(nullptr);
    strftime(buffer, sizeof buffer, format, gmtime(&t));
    return buffer;
  }
  std::unique_ptr<CMainDoc> doc;
};

TEST_F(Fields, PagesAndCounts) {
  struct Case {
    std::string text;
    int page;
    std::string expanded;
  };
  // Three different numbers show which counter lands where in "7[ of Display 2 of 3]". The layer
  // counters are not set, hence "0 of 0". With page -1 a page field gives its bare name without
  // markers.
  doc->m_nPageCounters[CMainDoc::kTotalPages] = 7;
  doc->m_nPageCounters[CMainDoc::kDisplayPage] = 2;
  doc->m_nPageCounters[CMainDoc::kDisplayPages] = 3;
  for (const Case &k : std::vector<Case>{
           {"Page " + M + "PAGE #" + M, 3, "Page Page 3"},
           {"Page " + M + "PAGE #" + M, -1, "Page PAGE #"},
           {M + "page #" + M + "!", 12, "Page 12!"},
           {M + "# PAGES" + M, 1, "7[ of Display 2 of 3][ of Layer 0 of 0 ]"},
           {M + "# PAGES" + M, -1, "# PAGES"},
           {M + "Display#" + M, 0, "[Display 2 of 3]"},
           {M + "Display#" + M, -1, "Display#"},
           {M + "Layer#" + M, -1, "Layer#"},
       }) {
    EXPECT_EQ(Expand(k.text, k.page), k.expanded) << k.text;
  }
}

TEST_F(Fields, DateAndTimeUnderAFixedZone) {
  EXPECT_EQ(Expand(M + "DATE(yyyy)" + M), Now("%Y"));
  // The minute may turn between the two reads: a second try settles it.
  std::string time = Expand(M + "TIME(HH:mm)" + M);
  if (time != Now("%H:%M")) time = Expand(M + "TIME(HH:mm)" + M);
  EXPECT_EQ(time, Now("%H:%M"));
  // In a picture MM is the month and mm the minutes, so the case of the letters matters.
  EXPECT_EQ(Expand("on " + M + "DATE(dd/MM/yyyy)" + M), "on " + Now("%d/%m/%Y"));
  const std::string date = Expand(M + "DATE" + M);
  EXPECT_NE(date.find(Now("%Y")), std::string::npos) << date;
  EXPECT_NE(date.find(Now("%B")), std::string::npos) << "the long form names the month: " << date;
  const std::string seconds = Expand(M + "TIME" + M);
  EXPECT_EQ(std::count(seconds.begin(), seconds.end(), ':'), 2) << "with seconds: " << seconds;
}

TEST_F(Fields, CubeAndDimensionLine) {
  CConnectionInfo info;
  doc->GetSession().GetCubeFileInfo(info);
  ASSERT_FALSE(info.cubePath.IsEmpty());
  EXPECT_EQ(Expand(M + "MDC FILE NAME" + M), std::string(info.cubePath));
  EXPECT_NE(std::string(info.cubePath).find("sales"), std::string::npos);
  EXPECT_EQ(Expand(M + "MDC DESCRIPTION" + M), std::string(info.description));
  // The file's date depends on where the cube was built, so only the length of a four-digit year
  // is checked.
  EXPECT_EQ(Expand(M + "MDC FILE DATE(yyyy)" + M).size(), 4u);
  // The sample cube names Dec 2025 its current period; the field shows its long label.
  EXPECT_EQ(Expand(M + "CURRENT PERIOD" + M), "December 2025");

  CZRDimensionList *line = doc->GetDatagrid()->GetDimensionLine();
  ASSERT_GE(line->GetObjectCount(), 2);
  const std::string first = static_cast<const char *>(line->GetObject(0)->GetLabel());
  const std::string second = static_cast<const char *>(line->GetObject(1)->GetLabel());
  // An empty label would let a field that expands to nothing pass the check on the second
  // dimension.
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(Expand(M + "DIMENSION1" + M), first);
  EXPECT_EQ(Expand(M + "dimension2" + M), second) << "names match in any case";
  // Dimensions count from 1. Number 0 and numbers past the end are still fields and expand to
  // nothing, unlike DIMENSION without a number, which is left with its markers.
  EXPECT_EQ(Expand("[" + M + "DIMENSION0" + M + "]"), "[]");
  EXPECT_EQ(Expand("[" + M + "DIMENSION99" + M + "]"), "[]");
  std::string whole;
  for (int i = 0; i < line->GetObjectCount(); ++i)
    whole += "[" + std::string(static_cast<const char *>(line->GetObject(i)->GetLabel())) + "] ";
  EXPECT_EQ(Expand(M + "DIMENSION LINE" + M), whole);
  CString measure;
  line->GetMeasureLabel(measure);
  EXPECT_EQ(Expand(M + "DEFAULT MEASURE" + M), std::string(measure));
}

TEST_F(Fields, CurrentPositionsAndTheReportFile) {
  // Before a row position is set, the field gives a message instead of a member label.
  EXPECT_EQ(Expand(M + "CURRENT ROW" + M), Msg(14015));
  CReportAxes *axes = doc->GetDatagrid()->GetAxes();
  // Member 1 is chosen on the row axis below, so that axis needs at least two members; the layer
  // axis uses member 0 and needs one.
  ASSERT_GT(axes->GetMemberCount(0, AXIS_LIST_DISPLAYED), 1);
  ASSERT_GT(axes->GetMemberCount(2, AXIS_LIST_DISPLAYED), 0);
  doc->SetCurrentPosition(0, 1, 0, 0, 0);
  doc->SetCurrentPosition(2, 0, 0, 0, 0);
  EXPECT_EQ(Expand(M + "CURRENT ROW" + M), axes->GetMemberLabel(0, 1, 0, AXIS_LIST_DISPLAYED, 0));
  EXPECT_EQ(Expand(M + "CURRENT LAYER" + M), axes->GetMemberLabel(2, 0, 0, AXIS_LIST_DISPLAYED, 0));
  EXPECT_EQ(Expand(M + "Layer#" + M, 1),
            "[Layer 1 of " + std::to_string(axes->GetMemberCount(2, AXIS_LIST_DISPLAYED)) + " ]");
  EXPECT_EQ(Expand(M + "REPORT FILE NAME" + M), std::string(doc->GetTitle()));
  EXPECT_EQ(Expand(M + "REPORT FILE DATE(yyyy)" + M).size(), 4u);
  // This comes last because the file date above is read from the report that was loaded.
  doc->SetPathName("/nonexistent/report.zrx");
  EXPECT_EQ(Expand(M + "REPORT FILE TIME" + M), "REPORT FILE TIME") << "no file: the field's name";
}

TEST_F(Fields, WhatCannotBeExpandedStaysAsItStands) {
  struct Case {
    std::string text, expanded;
  };
  for (const Case &k : std::vector<Case>{
           // Two characters are no field; expansion stops there.
           {"a" + M + "ab" + M + " " + M + "PAGE #" + M, "a" + M + "ab" + M + " " + M + "PAGE #" + M},
           {M + "PAGE #" + M + M + "NOPE" + M + " x " + M + "PAGE #" + M,
            "Page 4" + M + "NOPE" + M + " x " + M + "PAGE #" + M},
           {"open " + M + "PAGE #", "open " + M + "PAGE #"},
           {M + "DIMENSION" + M + "!", M + "DIMENSION" + M + "!"},  // no number: not expanded
           {"plain", "plain"},
           {"", ""},
       }) {
    // Page 4 is given for every text, so a PAGE # left with its markers shows that expansion had
    // already stopped. In the second text the first field becomes "Page 4", NOPE is unknown, and
    // all after it is copied as it stands, the later PAGE # too.
    EXPECT_EQ(Expand(k.text, 4), k.expanded) << k.text;
  }
  // An escaped character in a name is decoded before it is matched.
  EXPECT_EQ(Expand(M + "\\'44ATE(yyyy)" + M), Now("%Y"));
}

TEST(TextFieldNames, FindAndPictures) {
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  struct Case {
    const char *text;
    int index, id;
  };
  for (Case k : {Case{"PAGE #", 3, 4192}, Case{"date(yyyy)", 1, 4196}, Case{"DIMENSION12", 15, 14053},
                 Case{"DIMENSION LINE", 19, 14075}, Case{"ab", -1, -7}, Case{"", -1, -7}, Case{"PAGES", -1, -7},
                 Case{"# pages", 0, 4194}, Case{"Layer#", 5, 19105}}) {
    // A name that is not found gives index -1 and must leave the id alone, so -7 has to survive.
    // Matching takes the whole name: "PAGES" is not "# PAGES", though a picture or a dimension
    // number may follow.
    int id = -7;
    EXPECT_EQ(GetMainApp().FindTextField(k.text, &id), k.index) << k.text;
    EXPECT_EQ(id, k.id) << k.text;
  }
  struct Pic {
    const char *text;
    BOOL found;
    const char *picture;
  };
  // The picture ends at the first closing parenthesis, so "TIME(a)b)" gives "a". Empty parentheses
  // count as a picture; an unclosed one does not and leaves the text empty.
  for (Pic k : {Pic{"DATE(dd/MM/yyyy)", 1, "dd/MM/yyyy"}, Pic{"DATE()", 1, ""}, Pic{"DATE(yy", 0, ""},
                Pic{"DATE", 0, ""}, Pic{"TIME(a)b)", 1, "a"}}) {
    CString picture;
    EXPECT_EQ(CMainApp::GetFieldPicture(k.text, picture), k.found) << k.text;
    EXPECT_STREQ(static_cast<const char *>(picture), k.picture);
  }
}

// An escape is \' and two hexadecimal digits in either case, replaced in place by one byte.
// Anything incomplete or not hexadecimal stays unchanged.
TEST(TextFieldNames, HexEscapes) {
  const std::string e9 = "\xE9";
  for (auto [text, decoded] : std::vector<std::pair<std::string, std::string>>{
           {"caf\\'e9", "caf" + e9},
           {"\\'e9\\'E9x", e9 + e9 + "x"},
           {"end\\'e", "end\\'e"},    // incomplete at the end
           {"end\\'", "end\\'"},
           {"\\'zz!", "\\'zz!"},      // not hexadecimal
           {"\\'4g", "\\'4g"},
           {"\\'00", "\\'00"},        // would put a NUL inside the text
           {"a\\b", "a\\b"},
           {"\\'41\\'42", "AB"},
       }) {
    CString s(text.c_str());
    CMainApp::DecodeHexEscapes(s);
    // The string is built with its length, so a NUL inside it would show up in the comparison
    // instead of cutting it short.
    EXPECT_EQ(std::string(static_cast<const char *>(s), size_t(s.GetLength())), decoded) << text;
  }
}

}  // namespace
