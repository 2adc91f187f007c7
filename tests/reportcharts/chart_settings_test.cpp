// The charts' saved settings in the report: what each class writes for
// given members and reads from given elements, that every setting a class
// saves comes back into a fresh chart of that class, and that hostile
// elements are read without harm and settle after one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartReport.h"
#include "DataScrollFrame.h"
#include "MainView.h"
#include "PageFrames.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "ReportAxis.h"
#include "VZBase.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

// The tests' look at the members behind the settings.
struct ChartSettingsAccess {
  using Chart = CVZBase;

  // Every group goes in whatever the chart's class, including settings the class does not save.
  // Comparing two dumps therefore also shows a reader that touches a member it should leave alone.
  // One line per group lets a failed string comparison point at the setting.
  static std::string Dump(const CVZBase &c) {
    std::string out;
    auto add = [&](const char *name, const std::string &value) { out += std::string(name) + "=" + value + "\n"; };
    // %a prints the double in hexadecimal, exactly. Values that differ only in the last bit, or
    // only in the sign of zero, give different text.
    auto num = [](double v) {
      char text[64];
      std::snprintf(text, sizeof text, "%a", v);
      return std::string(text);
    };
    auto i = [](long long v) { return std::to_string(v); };
    add("DataValuesLocation", i(c.m_nDataValuesLocation));
    add("ShowDataValues", i(c.m_bShowDataValues));
    add("Visible", i(c.m_bVisible));
    add("HideRankCategories", i(c.m_bHideRankCategories));
    add("ShowSummaryCol", i(c.m_bShowSummaryCol));
    add("GraphBackground", i(c.m_nGraphBackground));
    add("FrameBackground", i(c.m_nFrameBackground));
    add("Colors", i(c.m_crWashBegin) + "," + i(c.m_crWashEnd) + "," + i(c.m_crBackground) + "," +
                      i(c.m_crForeground) + "," + i(c.m_crFrameBackground) + "," + i(c.m_crFrameForeground));
    add("Patterns", i(c.m_nGraphPattern) + "," + i(c.m_nFramePattern) + "," + i(c.m_nWashDir) + "," +
                        i(c.m_nPictScale));
    add("PictName", static_cast<const char *>(c.m_strPictName));
    add("CatLabel", i(c.m_nCatLabel) + "," + i(c.m_nTruncLength));
    for (const CVZBase::TitleInfo &t : c.m_Titles) {
      const LOGFONTA &lf = t.font.GetLogFontRef();
      std::string bytes;
      // The whole LOGFONTA is compared byte by byte, including whatever lies behind the terminator
      // of the face name. Two fonts that look the same but hold different bytes there count as
      // different.
      for (size_t k = 0; k < sizeof lf; ++k) bytes += i(reinterpret_cast<const unsigned char *>(&lf)[k]) + ".";
      add("Title", i(t.nAutoFont) + "," + i(t.nUseDefaultFont) + "," + static_cast<const char *>(t.text) + "," + bytes + "," +
                       i(t.font.GetColor()) + "," + i(t.font.GetLineOptions()) + "," + i(t.font.GetPointSize()));
    }
    add("PrimeAxis", i(c.m_nShowPrimeAxis) + "," + i(c.m_bDrawFromZeroLine) + "," + i(c.m_bManualScale) + "," +
                         num(c.m_dScaleMax) + "," + num(c.m_dScaleMin));
    add("SecondAxis", i(c.m_bUsePrimeAxisSetting) + "," + i(c.m_nShowSecondAxis) + "," + i(c.m_bManualScale2) +
                          "," + num(c.m_dScaleMax2) + "," + num(c.m_dScaleMin2));
    for (const CVZBase::GridInfo &g : c.m_Grid)
      add("Grid", i(g.nShowGrid) + "," + i(g.nAutoGrid) + "," + i(g.nStyle) + "," + i(g.nGridLines));
    // nActive and nReserved are dumped although SetAway never changes them, so a reader that
    // alters them in passing fails the comparison.
    for (const CVZBase::ScrollInfo &s : c.m_Scroll)
      add("Scroll", i(s.nUseBar) + "," + i(s.nMaxVisible) + "," + i(s.nMaxPrinted) + "," + i(s.nPosition) + "," +
                        i(s.nActive) + "," + i(s.nKeepSummaryVisible) + "," + i(s.nReserved));
    for (const CVZBase::StatLineInfo &l : c.m_StatLines)
      add("StatLine", i(l.nShow) + "," + static_cast<const char *>(l.caption) + "," + i(l.nStyle) + "," + i(l.nColor) + "," +
                          num(l.dValue));
    add("Ties", i(c.m_bShowTies));
    add("Bars", i(c.m_bVertical) + "," + i(c.m_bShowDepth) + "," + i(c.m_nDepthSize) + "," + i(c.m_nDepthAngle) +
                    "," + i(c.m_nBarSpacing) + "," + i(c.m_nGroupSpacing) + "," + i(c.m_bShowSummaryRow));
    add("Markers", i(c.m_bShowMarker) + "," + i(c.m_nMarkerSize) + "," + i(c.m_nMarkerShape));
    add("Pie", i(c.m_nPieDepthSize) + "," + i(c.m_nPieTiltAngle) + "," + i(c.m_bClockwise) + "," +
                   i(c.m_nRotateAngle) + "," + i(c.m_bShowFeelers) + "," + i(c.m_bShowSliceLabel));
    std::string view;
    // Row by row: twelve matrix values, then the nine coordinates of the three points, so the
    // place in the line tells which cell changed.
    for (const auto &row : c.m_View.dMatrix)
      for (double v : row) view += num(v) + ",";
    for (const auto &point : c.m_View.nPoint)
      for (int v : point) view += i(v) + ",";
    add("View", view + i(c.m_View.nXPan) + "," + i(c.m_View.nYPan) + "," + i(c.m_nViewAngle));
    add("Risers", i(c.m_nRiserShape) + "," + i(c.m_nRiserX) + "," + i(c.m_nRiserY) + "," + i(c.m_nRiserZ) + "," +
                      i(c.m_bMonochrome));
    std::string looks = i(c.m_bTransMap) + ":";
    // Only the values go in, not the members they belong to. This line cannot tell a value that
    // moved to another member; the TranslucentBars test looks members up by position for that.
    c.m_MemberLooks[0].ForEach([&](const CZRRawBuffer &, DWORD v) { looks += i(v) + ","; });
    add("TransMap", looks);
    return out;
  }

  // Every setting the chart's class saves, away from its omission value.
  static void SetAway(CVZBase &c) {
    const int type = c.GetChartType();
    // The range relies on the order of the CHART_ constants. By the table in ElementName the pie
    // is 1 and the 3-D bar 2, so SimpleBar (3) up to Scatter (9) are the two-dimensional types.
    const bool twoD = type >= CHART_SIMPLE_BAR && type <= CHART_SCATTER;
    const bool xy = type == CHART_CORRELATION || type == CHART_SCATTER;
    // Change only members the class really saves. A member set here but not written stays at its
    // construction value in the chart read back, and the two dumps then differ. The conditions
    // below follow from that: each group is limited to the types that write it.
    c.m_nDataValuesLocation = 3;
    c.m_bShowDataValues = 1;
    c.m_bVisible = 0;
    c.m_bHideRankCategories = 0;
    // Zero suits the pie as well: its reader clears the summary column whatever the element says,
    // so a 1 could not come back there.
    c.m_bShowSummaryCol = 0;
    if (twoD || type == CHART_3DBAR) {
      c.m_nGraphBackground = 3;
      c.m_nFrameBackground = 2;
      c.m_crWashBegin = ChartRGB(1, 2, 3);
      // The zero channel is deliberate. The writer leaves out channels of 0, so this colour and
      // the next one check that a missing R, G or B attribute comes back as 0.
      c.m_crWashEnd = ChartRGB(4, 0, 6);
      c.m_crBackground = ChartRGB(0, 8, 0);
      // Neither foreground may be black here. A black foreground writes no element, and a missing
      // element reads as white, so black would not survive the round trip. For the backgrounds the
      // missing element reads as black, so they have no such limit.
      c.m_crForeground = ChartRGB(10, 11, 12);
      c.m_crFrameBackground = ChartRGB(13, 14, 15);
      c.m_crFrameForeground = ChartRGB(255, 254, 253);
      c.m_nGraphPattern = 9;
      c.m_nFramePattern = 4;
      c.m_nWashDir = 2;
      c.m_nPictScale = 3;
      c.m_strPictName = "logo.bmp";
      c.m_nCatLabel = 2;
      c.m_nTruncLength = 12;
      for (int t = 0; t < CVZBase::kTitleRecords; ++t) {
        CVZBase::TitleInfo &title = c.m_Titles[t];
        title.nAutoFont = 0;
        // The angle brackets and the ampersand must be escaped in the attribute and restored on
        // reading. The number tells the titles apart if they get mixed up.
        title.text = ("Title <" + std::to_string(t) + "> & more").c_str();
        title.nUseDefaultFont = 0;
        LOGFONTA lf{};
        CFontAtom font;
        font.SetDefault();
        // Starting from the default font fills the fields that are not set below with the
        // default's own values instead of the zeros of the empty structure.
        font.GetLogFont(&lf);
        std::strcpy(lf.lfFaceName, "Courier New");
        lf.lfHeight = -16 - t;
        lf.lfWeight = 700;
        lf.lfItalic = 1;
        lf.lfUnderline = 1;
        // Height and blue channel follow the slot: title 2 gets height -18 and blue 42. Fonts
        // swapped between two titles would show in the dump.
        title.font.SetLogFont(lf, ChartRGB(20, 30, BYTE(40 + t)), 2);
      }
      c.m_nShowPrimeAxis = 2;
      c.m_bDrawFromZeroLine = 0;
      c.m_bManualScale = 1;
      // This value needs all 17 significant digits, and -0.1 has no exact binary form. A writer
      // that shortens doubles fails on the exact dump.
      c.m_dScaleMax = 1234.5678901234567;
      c.m_dScaleMin = -0.1;
      // The 3-D bar uses three grids. The charts of value pairs use two, where slot 1 belongs to
      // the secondary axis, and the other types use one. The last two fields follow the slot: slot
      // 2 gets 5 and 11. The SHORT cast is there because braces refuse a narrowing conversion.
      for (int g = 0; g < (type == CHART_3DBAR ? 3 : xy ? 2 : 1); ++g)
        c.m_Grid[g] = CVZBase::GridInfo{0, 0, 3 + g, SHORT(9 + g)};
    }
    if (xy) {
      c.m_bUsePrimeAxisSetting = 0;
      c.m_nShowSecondAxis = 2;
      c.m_bManualScale2 = 1;
      c.m_dScaleMax2 = 77.25;
      c.m_dScaleMin2 = -3e-5;
    }
    if (twoD && type != CHART_SCATTER) {
      // The scatter chart is kept out of this group because it writes neither ShowTies nor
      // ScrollInfo.
      c.m_bShowTies = 0;
      c.m_Scroll[0].nUseBar = 0;
      c.m_Scroll[0].nMaxVisible = 12;
      // The int member holds this as -294967296, since 4000000000 - 4294967296 gives that. It
      // comes back only if the setting is written and read as unsigned.
      c.m_Scroll[0].nMaxPrinted = int(4000000000u);  // a 32-bit unsigned value
      c.m_Scroll[0].nPosition = 3;
      c.m_Scroll[0].nKeepSummaryVisible = 0;
    }
    if (twoD && type != CHART_STACKED_BAR)
      for (int l = 0; l < CVZBase::kStatLines; ++l)
        c.m_StatLines[l] = {1, ("Line " + std::to_string(l)).c_str(), l + 1, int(ChartRGB(BYTE(l), 2, 3)), l + 0.1};
    // These are the types that save the bar depth. The narrower conditions after it pick from
    // them, for instance the group spacing that only the clustered bar has.
    const bool bars = type == CHART_SIMPLE_BAR || type == CHART_CLUSTERED_BAR || type == CHART_STACKED_BAR ||
                      type == CHART_CORRELATION;
    if (bars) {
      c.m_bShowDepth = 0;
      c.m_nDepthSize = 55;
      c.m_nDepthAngle = 30;
    }
    if (type == CHART_SIMPLE_BAR) c.m_bVertical = 0;
    if (type == CHART_SIMPLE_BAR || type == CHART_CLUSTERED_BAR || type == CHART_CORRELATION) c.m_nBarSpacing = 35;
    if (type == CHART_CLUSTERED_BAR) c.m_nGroupSpacing = 60;
    if (type == CHART_CLUSTERED_BAR || type == CHART_STACKED_BAR || type == CHART_MULTI_LINE || type == CHART_3DBAR)
      c.m_bShowSummaryRow = 0;
    if (type == CHART_SIMPLE_LINE || type == CHART_MULTI_LINE || xy) {
      c.m_bShowMarker = 0;
      c.m_nMarkerSize = 300;
      c.m_nMarkerShape = 5;
    }
    if (type == CHART_PIE) {
      // The pie shares the depth flag with the bars but keeps its size and tilt in members of its
      // own, so it needs this separate block.
      c.m_bShowDepth = 0;
      c.m_nPieDepthSize = 25;
      c.m_nPieTiltAngle = 60;
      c.m_bClockwise = 1;
      c.m_nRotateAngle = 90;
      c.m_bShowFeelers = 1;
      c.m_bShowSliceLabel = 0;
    }
    if (type == CHART_3DBAR) {
      c.m_nViewAngle = 7;
      c.m_nRiserShape = 2;
      c.m_bMonochrome = 1;
      c.m_nRiserX = 10;
      c.m_nRiserY = 20;
      c.m_nRiserZ = 30;
      // Twelve different values, from 1/7 - 0.5 in the first cell to 12/7 - 0.5 in the last.
      // Swapped rows or columns therefore show, and nearly all the values need full precision
      // because sevenths have no exact binary form.
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k) c.m_View.dMatrix[r][k] = (r * 3 + k + 1) / 7.0 - 0.5;
      // Each coordinate is different, negative ones included: point 2 runs from -2007 to -2005.
      for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k) c.m_View.nPoint[p][k] = -1000 * p + k - 7;
      c.m_View.nXPan = -12;
      c.m_View.nYPan = 34;
    }
  }

  // Members by name for the edge cases.
  static constexpr auto Foreground = &CVZBase::m_crForeground;
  static constexpr auto WashBegin = &CVZBase::m_crWashBegin;
  static constexpr auto Background = &CVZBase::m_crBackground;
  static constexpr auto FrameBackground = &CVZBase::m_crFrameBackground;
  static constexpr auto FrameForeground = &CVZBase::m_crFrameForeground;
  static constexpr auto ManualScale = &CVZBase::m_bManualScale;
  static constexpr auto ScaleMax = &CVZBase::m_dScaleMax;
  static constexpr auto ShowDataValues = &CVZBase::m_bShowDataValues;
  static constexpr auto MarkerSize = &CVZBase::m_nMarkerSize;
  static constexpr auto PieDepthSize = &CVZBase::m_nPieDepthSize;
  static constexpr auto RotateAngle = &CVZBase::m_nRotateAngle;
  static constexpr auto RiserX = &CVZBase::m_nRiserX;
  static constexpr auto RiserZ = &CVZBase::m_nRiserZ;
  static constexpr auto TransMap = &CVZBase::m_bTransMap;
  static constexpr auto ShowSummaryCol = &CVZBase::m_bShowSummaryCol;
  static constexpr auto PictName = &CVZBase::m_strPictName;
  static constexpr auto PictScale = &CVZBase::m_nPictScale;
  // Single array elements need functions, because a pointer to member can only name a whole
  // member. The functions return references into the chart, so a test can change a setting through
  // them as well as read it, but only while the chart lives.
  static CVZBase::GridInfo &Grid(CVZBase &c, int i) { return c.m_Grid[i]; }
  static CVZBase::ScrollInfo &Scroll(CVZBase &c) { return c.m_Scroll[0]; }
  static CVZBase::StatLineInfo &StatLine(CVZBase &c, int i) { return c.m_StatLines[i]; }
  static CVZBase::TitleInfo &Title(CVZBase &c, int i) { return c.m_Titles[i]; }
  static CVZBase::ViewInfo &View(CVZBase &c) { return c.m_View; }
  static CMemberValueMap &Looks(CVZBase &c) { return c.m_MemberLooks[0]; }
};

namespace {

using A = ChartSettingsAccess;
using Chart = std::unique_ptr<CVZBase>;

// The loops over all classes use this list. A new chart class is tested by them only once it
// stands here, and it also needs its name in ElementName and its settings in SetAway.
constexpr int kTypes[] = {CHART_PIE,         CHART_3DBAR,      CHART_SIMPLE_BAR,  CHART_CLUSTERED_BAR, CHART_STACKED_BAR,
                          CHART_SIMPLE_LINE, CHART_MULTI_LINE, CHART_CORRELATION, CHART_SCATTER};
constexpr COLORREF kWhite = ChartRGB(255, 255, 255);

// The table is indexed by the type number, with an empty filler at 0 because the pie is type 1.
// Any type outside the range gets the name "Chart" and never reaches the table.
const char *ElementName(int type) {
  static const char *const names[] = {"",        "Pie",        "3DBar",    "SimpleBar",   "Clustered",
                                      "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"};
  return type >= CHART_PIE && type <= CHART_SCATTER ? names[type] : "Chart";
}

// The conversion flag up for the scope's life: the charts keep to their
// members.
struct Converting {
  // The flag is global, not per chart. The destructor lowers it even when a failed ASSERT leaves
  // the test early. It sets 0 and does not restore an earlier value, so these objects must not be
  // nested.
  Converting() { SetConversionInProgress(1); }
  ~Converting() { SetConversionInProgress(0); }
};

// The caller owns the chart. The construction arguments are the same each time, so two charts of
// one type start out equal, which the comparisons with a fresh chart depend on. Without a document
// the chart has no report to look names up in.
Chart Make(int type, CMainDoc *doc = nullptr) { return Chart(CreateChart(type, doc, 3, 4, 1, 1, 0)); }

// The chart only fills the element it is given; naming the root is left to the caller, so it is
// done here from the chart's type. The returned text is what the tests compare exactly, attribute
// order included.
std::string Write(CVZBase &chart) {
  CXMLElement root;
  root.SetType(XML_NODE_ELEMENT);
  root.SetName(ElementName(chart.GetChartType()));
  EXPECT_EQ(chart.WriteXml(&root), 1);
  CXMLString text;
  root.Write(text, 0);
  return text.GetString();
}

// Reads an element's text into the chart; false when it does not parse.
bool Read(CVZBase &chart, const std::string &text) {
  // The document lives only as long as this call, so the chart must take over what it keeps and
  // hold no pointer into the tree. The root's name is not compared with the chart's class here;
  // the caller has to pair them.
  CXMLDocument doc;
  doc.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  CXMLTextSource source(text.c_str());
  if (!doc.Parse(source) || !doc.GetRoot()) return false;
  chart.ReadXml(doc.GetRoot());
  return true;
}

// The element a fresh chart of the type writes after reading the text.
std::string Reread(int type, const std::string &text, CMainDoc *doc = nullptr) {
  // Because the chart is new, whatever it writes comes from the text or from construction, never
  // from an earlier read. The failure message is cut to 200 characters because some inputs are
  // over a megabyte long.
  Chart chart = Make(type, doc);
  EXPECT_TRUE(Read(*chart, text)) << text.substr(0, 200);
  return Write(*chart);
}

// A plain search for the exact text: order of attributes, spacing and quotes all count. A part
// that starts with "<" or ends with "/>" therefore also proves that nothing else stands at that
// end.
bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(ChartSettings, EverySavedSettingOfEachClassComesBackIntoAFreshChart) {
  Converting converting;
  for (int type : kTypes) {
    SCOPED_TRACE(ElementName(type));
    Chart original = Make(type);
    A::SetAway(*original);
    // The dump is taken before writing, so it holds the members exactly as SetAway left them.
    const std::string changed = A::Dump(*original);
    const std::string written = Write(*original);
    Chart back = Make(type);
    ASSERT_TRUE(Read(*back, written)) << written;
    // Both comparisons are needed. A setting that is neither written nor read would leave the two
    // texts equal, and only the members show the loss. The second comparison shows that the chart
    // read back also writes the same element.
    EXPECT_EQ(A::Dump(*back), changed) << written;
    EXPECT_EQ(Write(*back), written);
  }
}

TEST(ChartSettings, WrittenTextsAreWellFormedOnceTheDigitNamesArePrefixed) {
  Converting converting;
  for (int type : kTypes) {
    Chart chart = Make(type);
    A::SetAway(*chart);
    std::string text = Write(*chart);
    // Element names beginning with a digit are the format's own; xmllint
    // needs them prefixed.
    for (const char *name : {"3DBar", "3DStructure", "3DPoint"}) {
      // Only a name right after "<" or "/" is a tag; the same letters inside an attribute value
      // stay as they are. After an insertion the name has moved one place on, so the step of 2
      // lands behind its first character and it is not found again: "<3DBar" matches at 1, becomes
      // "<_3DBar", and the search goes on at 3.
      for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += 2)
        if (at > 0 && (text[at - 1] == '<' || text[at - 1] == '/')) text.insert(at, "_");
    }
    // The class name in the path keeps the files of the nine types apart.
    const std::string path = ::testing::TempDir() + "chart-settings-" + ElementName(type) + ".xml";
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    // The result is 0 only if xmllint ran and accepted the file, so the test needs xmllint on the
    // search path. EXPECT instead of ASSERT lets the loop go on to remove the file and try the
    // other types.
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << text;
    std::remove(path.c_str());
  }
}

// The shared settings' rules, through the classes' writers and readers on
// elements built here.
TEST(ChartSettings, EdgeCasesOfTheSharedRules) {
  Converting converting;
  // A null field skips its step, so each row states only what it tests. The chart is written for
  // every row, even one without an expected text, so the success of WriteXml is checked
  // throughout.
  struct Case {
    const char *what;
    int type;
    const char *input;                        // read into a fresh chart; null: none
    std::function<void(CVZBase &)> change;    // then applied to the members
    std::function<void(CVZBase &)> check;     // the members
    const char *written;                      // the element then written, exactly
    std::function<void(const std::string &)> verify;  // or parts of it
  };
  // The four of the six colours that are not black at construction. Channels of 0 are left out,
  // which is why the wash colours show only B. The two foregrounds start black and so write no
  // element.
  auto defaultColors = "<WashBeginColor B=\"128\"/><WashEndColor B=\"255\"/>"
                       "<BackgroundColor R=\"255\" G=\"255\" B=\"255\"/>"
                       "<BackgroundFrameColor R=\"255\" G=\"255\" B=\"255\"/>";
  // This string and the next two must stay named variables that outlive the table, because the
  // table keeps only their c_str() pointers.
  const std::string clustered = std::string("<Clustered>") + defaultColors + "</Clustered>";
  // Both charts of value pairs write their construction marker size.
  const std::string correlation = std::string("<Correlation MarkerSize=\"200\">") + defaultColors +
                                  "<SecondaryAxis UsePrimeAxisSetting=\"false\" ShowSecondAxis=\"0\">"
                                  "<Grid RefId=\"GridY\"/></SecondaryAxis></Correlation>";
  // Unlike the correlation chart there is no ShowSecondAxis attribute: its value of 0 is what the
  // scatter chart's reader assumes anyway, so the writer leaves it out.
  const std::string scatter = std::string("<Scatter MarkerSize=\"200\">") + defaultColors +
                              "<SecondaryAxis UsePrimeAxisSetting=\"false\"><Grid RefId=\"GridY\"/></SecondaryAxis>"
                              "</Scatter>";
  const Case cases[] = {
      {"construction values write only the non-black colours", CHART_CLUSTERED_BAR, nullptr, nullptr, nullptr,
       clustered.c_str(), nullptr},
      {"the correlation chart always writes its secondary axis", CHART_CORRELATION, nullptr, nullptr, nullptr,
       correlation.c_str(), nullptr},
      {"the scatter chart's read default of ShowSecondAxis is 0", CHART_SCATTER, nullptr, nullptr, nullptr,
       scatter.c_str(), nullptr},
      {"no colour element reads black backgrounds and white foregrounds", CHART_CLUSTERED_BAR, "<Clustered/>", nullptr,
       [](CVZBase &c) {
         // A fresh chart has white backgrounds and black foregrounds, so reading an empty element
         // turns both round. A missing colour element sets a colour; it does not leave the member
         // alone. The text written afterwards accordingly holds the foregrounds and no background.
         EXPECT_EQ(c.*A::WashBegin, 0u);
         EXPECT_EQ(c.*A::Background, 0u);
         EXPECT_EQ(c.*A::FrameBackground, 0u);
         EXPECT_EQ(c.*A::Foreground, kWhite);
         EXPECT_EQ(c.*A::FrameForeground, kWhite);
       },
       "<Clustered><ForegroundColor R=\"255\" G=\"255\" B=\"255\"/>"
       "<ForegroundFrameColor R=\"255\" G=\"255\" B=\"255\"/></Clustered>",
       nullptr},
      {"a black foreground writes nothing and reads back white", CHART_SIMPLE_BAR, nullptr,
       [](CVZBase &c) { c.*A::Foreground = 0; }, nullptr, nullptr,
       [](const std::string &text) {
         EXPECT_FALSE(Has(text, "<ForegroundColor"));
         Chart back = Make(CHART_SIMPLE_BAR);
         ASSERT_TRUE(Read(*back, text));
         EXPECT_EQ((*back).*A::Foreground, kWhite);
       }},
      {"a white foreground is written whole and reads back white", CHART_SIMPLE_BAR, nullptr,
       [](CVZBase &c) { c.*A::Foreground = kWhite; }, nullptr, nullptr,
       [](const std::string &text) {
         EXPECT_TRUE(Has(text, "<ForegroundColor R=\"255\" G=\"255\" B=\"255\"/>"));
         Chart back = Make(CHART_SIMPLE_BAR);
         ASSERT_TRUE(Read(*back, text));
         EXPECT_EQ((*back).*A::Foreground, kWhite);
       }},
      {"a 3-D chart's hidden Z grid is written and read into slot Z", CHART_3DBAR,
       "<3DBar><PrimaryAxis><Grid ShowGrid=\"false\" Type=\"GridZ\"/></PrimaryAxis></3DBar>", nullptr,
       [](CVZBase &c) {
         // The Type name picks the slot, not the element's place in the list. This is the first
         // and only Grid, yet it goes to slot 2, and slot 0 stays shown.
         EXPECT_EQ(A::Grid(c, 2).nShowGrid, 0);
         EXPECT_EQ(A::Grid(c, 0).nShowGrid, 1);
       },
       nullptr,
       [](const std::string &text) {
         EXPECT_TRUE(Has(text, "<PrimaryAxis><Grid ShowGrid=\"false\" Type=\"GridZ\"/></PrimaryAxis>")) << text;
       }},
      {"ManualScaleMax without ManualScale is ignored", CHART_CLUSTERED_BAR,
       "<Clustered><PrimaryAxis ManualScaleMax=\"5\" ManualScaleMin=\"1\"/></Clustered>", nullptr,
       [](CVZBase &c) {
         // The limits count only when ManualScale is set. Here the maximum is 10000000 and not the
         // 5 from the element.
         EXPECT_EQ(c.*A::ManualScale, 0);
         EXPECT_EQ(c.*A::ScaleMax, 10000000.0);
       },
       nullptr, nullptr},
      {"ManualScale without ManualScaleMax sets the maximum to 0", CHART_CLUSTERED_BAR,
       "<Clustered><PrimaryAxis ManualScale=\"1\"/></Clustered>", nullptr,
       [](CVZBase &c) {
         // The missing maximum becomes 0 and does not keep the 10000000 of a chart without a
         // manual scale. The writer leaves a 0 out again, so the element written is the same as
         // the one read.
         EXPECT_EQ(c.*A::ManualScale, 1);
         EXPECT_EQ(c.*A::ScaleMax, 0.0);
       },
       nullptr, [](const std::string &text) { EXPECT_TRUE(Has(text, "<PrimaryAxis ManualScale=\"1\"/>")) << text; }},
      {"ShowDataValues 1 reads true", CHART_PIE, "<Pie ShowDataValues=\"1\"/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::ShowDataValues, 1); }, nullptr, nullptr},
      {"ShowDataValues TRUE reads true", CHART_PIE, "<Pie ShowDataValues=\"TRUE\"/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::ShowDataValues, 1); }, nullptr, nullptr},
      {"ShowDataValues yes reads false", CHART_PIE, "<Pie ShowDataValues=\"yes\"/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::ShowDataValues, 0); }, nullptr, nullptr},
      {"ShowDataValues on reads false", CHART_PIE, "<Pie ShowDataValues=\"on\"/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::ShowDataValues, 0); }, nullptr, nullptr},
      {"a ScrollInfo of Position 3 alone restores the other defaults", CHART_SIMPLE_LINE,
       "<SimpleLine><ScrollInfo Position=\"3\"/></SimpleLine>",
       nullptr,
       [](CVZBase &c) {
         const CVZBase::ScrollInfo &s = A::Scroll(c);
         EXPECT_EQ(s.nPosition, 3);
         EXPECT_EQ(s.nUseBar, 1);
         EXPECT_EQ(s.nMaxVisible, 8);
         EXPECT_EQ(s.nMaxPrinted, 8);
         EXPECT_EQ(s.nKeepSummaryVisible, 1);
       },
       nullptr, nullptr},
      {"unsigned attributes are 32-bit: -1 and 4294967295 both read as all bits set", CHART_SIMPLE_LINE,
       "<SimpleLine><ScrollInfo MaxVisible=\"-1\" MaxPrinted=\"4294967295\"/>"
       "<StatLineInfo Color=\"4294967295\" Type=\"1\"/></SimpleLine>",
       nullptr,
       [](CVZBase &c) {
         // Both spellings give the same 32 bits, which the int members show as -1. The writer
         // prints them unsigned, so a "-1" in a report turns into "4294967295" after one pass.
         EXPECT_EQ(A::Scroll(c).nMaxVisible, -1);
         EXPECT_EQ(A::Scroll(c).nMaxPrinted, -1);
         EXPECT_EQ(A::StatLine(c, 1).nColor, -1);
       },
       nullptr,
       [](const std::string &text) {
         EXPECT_TRUE(Has(text, "MaxVisible=\"4294967295\" MaxPrinted=\"4294967295\"")) << text;
         EXPECT_TRUE(Has(text, "<StatLineInfo Color=\"4294967295\" Type=\"1\"/>")) << text;
       }},
      {"StatLineInfo: a Type out of range is skipped, a missing Type ends the walk", CHART_MULTI_LINE,
       "<MultiLine><StatLineInfo Show=\"true\" Type=\"8\"/><StatLineInfo Show=\"true\" Type=\"-1\"/>"
       "<StatLineInfo Style=\"4\" Type=\"2\"/><StatLineInfo Value=\"2.5\"/>"
       "<StatLineInfo Show=\"true\" Type=\"3\"/></MultiLine>",
       nullptr,
       [](CVZBase &c) {
         EXPECT_EQ(A::StatLine(c, 2).nStyle, 4);
         EXPECT_EQ(A::StatLine(c, 3).nShow, 0);
         for (int i = 0; i < CVZBase::kStatLines; ++i) EXPECT_EQ(A::StatLine(c, i).dValue, 0.0) << i;
       },
       nullptr, nullptr},
      {"AxisInfo: a Type out of range is skipped, a missing Type ends the walk", CHART_CLUSTERED_BAR,
       "<Clustered><TitleInfo><AxisInfo Title=\"x\" Type=\"5\"/><AxisInfo Title=\"one\" Type=\"1\"/>"
       "<AxisInfo Title=\"none\"/><AxisInfo Title=\"three\" Type=\"3\"/></TitleInfo></Clustered>",
       nullptr,
       [](CVZBase &c) {
         // Title "x" with Type 5 is skipped and "one" behind it is still read. Slots 0 and 4 are
         // checked too, because an index moved to the nearest valid one or defaulting to 0 would
         // land there.
         EXPECT_STREQ(A::Title(c, 1).text, "one");
         EXPECT_STREQ(A::Title(c, 3).text, "");
         EXPECT_STREQ(A::Title(c, 0).text, "");
         EXPECT_STREQ(A::Title(c, 4).text, "");
       },
       nullptr, nullptr},
      {"Grid: a Type of another name ends the walk", CHART_3DBAR,
       "<3DBar><PrimaryAxis><Grid Style=\"2\" Type=\"GridY\"/><Grid Style=\"3\" Type=\"GridW\"/>"
       "<Grid Style=\"4\" Type=\"GridZ\"/></PrimaryAxis></3DBar>",
       nullptr,
       [](CVZBase &c) {
         // Grids are stricter than the numbered Types. A number out of range is skipped, but an
         // unknown name stops the walk, so the GridZ behind GridW is not read and its style stays
         // 1.
         EXPECT_EQ(A::Grid(c, 1).nStyle, 2);
         EXPECT_EQ(A::Grid(c, 2).nStyle, 1);
       },
       nullptr, nullptr},
      {"a caption equal to the default writes none; another language's is kept", CHART_CLUSTERED_BAR,
       "<Clustered><StatLineInfo Show=\"true\" Caption=\"Minimo\" Type=\"0\"/>"
       "<StatLineInfo Show=\"true\" Type=\"1\"/></Clustered>",
       nullptr,
       [](CVZBase &c) {
         EXPECT_STREQ(A::StatLine(c, 0).caption, "Minimo");
         EXPECT_STREQ(A::StatLine(c, 1).caption, "Maximum");
       },
       nullptr,
       [](const std::string &text) {
         EXPECT_TRUE(Has(text, "<StatLineInfo Show=\"true\" Caption=\"Minimo\" Type=\"0\"/>")) << text;
         EXPECT_TRUE(Has(text, "<StatLineInfo Show=\"true\" Type=\"1\"/>")) << text;
       }},
      {"a scatter chart never writes ShowTies or ScrollInfo", CHART_SCATTER, nullptr,
       [](CVZBase &c) { A::SetAway(c); }, nullptr, nullptr,
       [](const std::string &text) {
         EXPECT_FALSE(Has(text, "ShowTies"));
         EXPECT_FALSE(Has(text, "ScrollInfo"));
         // The scatter chart does write the statistic lines, so the two absences above are not the
         // result of an empty element.
         EXPECT_TRUE(Has(text, "<StatLineInfo"));
       }},
      {"a stacked bar chart never writes StatLineInfo", CHART_STACKED_BAR,
       "<Stacked ShowTies=\"false\"><StatLineInfo Show=\"true\" Type=\"0\"/></Stacked>", nullptr, nullptr, nullptr,
       [](const std::string &text) {
         EXPECT_FALSE(Has(text, "StatLineInfo"));
         EXPECT_TRUE(Has(text, "ShowTies=\"false\""));
       }},
      {"a simple line chart's MarkerSize of 4 is left out, 200 written", CHART_SIMPLE_LINE, nullptr, nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::MarkerSize, 200); }, nullptr,
       [](const std::string &text) {
         EXPECT_TRUE(Has(text, "MarkerSize=\"200\""));
         Chart four = Make(CHART_SIMPLE_LINE);
         (*four).*A::MarkerSize = 4;
         EXPECT_FALSE(Has(Write(*four), "MarkerSize"));
       }},
      {"a pie without PieDepthSize reads 40; RotateAngle 400 travels unchanged", CHART_PIE,
       "<Pie PieDepthSize=\"12\" RotateAngle=\"400\"/>", nullptr,
       [](CVZBase &c) {
         // The angle is not brought into one turn: 400 stays 400 and does not become 40. The
         // second chart is given a depth of 12 first, so the 40 it ends with can only come from
         // the reader and not from construction.
         EXPECT_EQ(c.*A::RotateAngle, 400);
         Chart other = Make(CHART_PIE);
         (*other).*A::PieDepthSize = 12;
         ASSERT_TRUE(Read(*other, "<Pie/>"));
         EXPECT_EQ((*other).*A::PieDepthSize, 40);
       },
       "<Pie ShowSummaryCol=\"false\" PieDepthSize=\"12\" RotateAngle=\"400\"/>", nullptr},
      {"the pie's reader takes the summary column away", CHART_PIE, "<Pie ShowSummaryCol=\"true\"/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::ShowSummaryCol, 0); }, nullptr, nullptr},
      {"a RiserInfo with only RiserZ sets it alone", CHART_3DBAR, "<3DBar><RiserInfo RiserZ=\"77\"/></3DBar>",
       nullptr,
       [](CVZBase &c) {
         // The other risers keep their construction value of 40, and the writer leaves them out,
         // so the element comes back with RiserZ alone.
         EXPECT_EQ(c.*A::RiserZ, 77);
         EXPECT_EQ(c.*A::RiserX, 40);
       },
       nullptr, [](const std::string &text) { EXPECT_TRUE(Has(text, "<RiserInfo RiserZ=\"77\"/>")) << text; }},
      {"no TransMap leaves its flag and writes none", CHART_3DBAR, "<3DBar/>", nullptr,
       [](CVZBase &c) { EXPECT_EQ(c.*A::TransMap, 0); }, nullptr,
       [](const std::string &text) {
         EXPECT_FALSE(Has(text, "TransMap"));
         EXPECT_TRUE(Has(text, "ViewAngle=\"0\""));
         // The matrix: four rows of three doubles, three points.
         CXMLDocument doc;
         // The text is parsed again so that the nodes can be counted; a search for substrings
         // would not tell how many rows or points there are or whose children they are.
         doc.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
         CXMLTextSource source(text.c_str());
         ASSERT_TRUE(doc.Parse(source));
         CXMLElement *view = doc.GetRoot()->FindChild("3DStructure");
         ASSERT_NE(view, nullptr);
         EXPECT_EQ(view->FindChild("TransformMatrix")->CountChildren("TransformMatrixElement"), 4);
         EXPECT_EQ(view->CountChildren("3DPoint"), 3);
         for (CXMLElement *row = view->FindChild("TransformMatrix")->GetFirstChild(); row; row = row->GetNextSibling())
           EXPECT_EQ(row->GetAttributeCount(), 3);
       }},
      {"3DPoint: the points are the first 3DPoint and the two nodes after it", CHART_3DBAR,
       "<3DBar><3DStructure XPan=\"5\"><TransformMatrix><TransformMatrixElement X=\"0.25\"/>"
       "<TransformMatrixElement Y=\"-2\" Z=\"1e300\"/></TransformMatrix>"
       "<Other X=\"9\"/><3DPoint X=\"1\" Y=\"2\" Z=\"3\"/><Foreign Y=\"5\"/><Odd Z=\"6\"/><3DPoint X=\"99\"/>"
       "</3DStructure></3DBar>",
       nullptr,
       [](CVZBase &c) {
         // The reader passes over Other to the first 3DPoint and then takes the next two siblings
         // whatever they are called. Foreign becomes point 1 and Odd point 2, and the later
         // 3DPoint with X 99 is ignored. Matrix rows go by position, so the Y of -2 lands in row
         // 1.
         const CVZBase::ViewInfo &v = A::View(c);
         EXPECT_EQ(v.nXPan, 5);
         EXPECT_EQ(v.dMatrix[0][0], 0.25);
         EXPECT_EQ(v.dMatrix[1][1], -2.0);
         EXPECT_EQ(v.dMatrix[1][2], 1e300);
         EXPECT_EQ(v.nPoint[0][0], 1);
         EXPECT_EQ(v.nPoint[0][2], 3);
         EXPECT_EQ(v.nPoint[1][1], 5);
         EXPECT_EQ(v.nPoint[2][2], 6);
       },
       nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Chart chart = Make(c.type);
    if (c.input) {
      // A row whose input does not parse ends the whole test. A failed ASSERT inside a row's own
      // lambda leaves only that lambda, and the loop goes on with the next row.
      ASSERT_TRUE(Read(*chart, c.input)) << c.input;
    }
    if (c.change) c.change(*chart);
    if (c.check) c.check(*chart);
    const std::string text = Write(*chart);
    if (c.written) {
      EXPECT_EQ(text, c.written);
    }
    if (c.verify) c.verify(text);
  }
}

// Title settings outside any sensible range are still written back as read,
// during a conversion and outside one (where the chart also applies them).
TEST(ChartSettings, CategoryLabelSettingsAreWrittenBackAsRead) {
  // The flag is set by hand because the test needs both states; the order leaves it lowered after
  // the last pass.
  for (int converting : {1, 0}) {
    SetConversionInProgress(converting);
    // A negative length, zero and the largest int. All three fit an int, so atoi gives the exact
    // expected number below.
    for (const char *length : {"-5", "0", "2147483647"}) {
      SCOPED_TRACE(std::string(converting ? "converting, " : "") + length);
      const std::string element =
          std::string("<Clustered><TitleInfo CatLabel=\"2\" TruncLength=\"") + length + "\"/></Clustered>";
      Chart chart = Make(CHART_CLUSTERED_BAR);
      ASSERT_TRUE(Read(*chart, element));
      // The getter has to return the value as read too, so a limit applied while laying out labels
      // must not be stored back into the setting.
      EXPECT_EQ(chart->GetTruncLength(), std::atoi(length));
      const std::string written = Write(*chart);
      EXPECT_TRUE(Has(written, std::string("TruncLength=\"") + length + "\"")) << written;
      EXPECT_TRUE(Has(written, "CatLabel=\"2\"")) << written;
    }
  }
  SetConversionInProgress(0);
}

TEST(ChartSettings, TheDefaultCaptionIsTheCurrentLanguages) {
  Converting converting;
  // A copy, taken before the test switches to German, so that the right language can be selected
  // again at the end.
  const std::string language = GetMessageLanguage();
  auto caption = [](int line) {
    const char *text = LookupMessageText(UINT(8097 + line));
    return std::string(text ? text : "");
  };
  std::string english[CVZBase::kStatLines];
  for (int i = 0; i < CVZBase::kStatLines; ++i) english[i] = caption(i);
  ASSERT_TRUE(SelectMessageLanguage("DE"));
  // A line whose caption the two languages spell differently, written
  // while German is current with each language's caption.
  int line = 0;
  while (line < CVZBase::kStatLines && caption(line) == english[line]) ++line;
  // The texts are kept outside the loop because they are checked only after the first language has
  // been restored.
  std::string withGerman, withEnglish;
  if (line < CVZBase::kStatLines) {
    for (std::string *out : {&withGerman, &withEnglish}) {
      Chart chart = Make(CHART_CLUSTERED_BAR);
      A::StatLine(*chart, line).nShow = 1;
      // The two charts differ only in this caption: one has the text that is the default while
      // German is current, the other the text of the starting language.
      A::StatLine(*chart, line).caption = (out == &withGerman ? caption(line) : english[line]).c_str();
      *out = Write(*chart);
    }
  }
  // Restored before any check of the results, so a failure below cannot leave German selected for
  // the tests that follow.
  ASSERT_TRUE(SelectMessageLanguage(language.c_str()));
  // If all captions were spelled alike there would be nothing to compare and both texts would be
  // empty, so the test fails here instead of going on.
  ASSERT_LT(line, CVZBase::kStatLines);
  const std::string type = " Type=\"" + std::to_string(line) + "\"/>";
  // With the German caption no Caption attribute stands between Show and Type, because it equals
  // the default. The other caption is written out, although it is the default in its own language.
  EXPECT_TRUE(Has(withGerman, "<StatLineInfo Show=\"true\"" + type)) << withGerman;
  EXPECT_TRUE(Has(withEnglish, "<StatLineInfo Show=\"true\" Caption=\"" + english[line] + "\"" + type))
      << withEnglish;
}

TEST(ChartSettings, DoublesRoundTripBitForBit) {
  Converting converting;
  // Fractions without an exact binary form, the smallest normal double made negative, the smallest
  // denormal, the largest finite double, a long decimal and negative zero.
  const double values[] = {0.1, 1.0 / 3.0, -2.2250738585072014e-308, 4.9406564584124654e-324, 1.7976931348623157e308,
                           123456789.123456789, -0.0};
  Chart chart = Make(CHART_3DBAR);
  // The seven values fill the first two rows and the first cell of the third: number 6, the
  // negative zero, goes to [2][0].
  for (int i = 0; i < 7; ++i) A::View(*chart).dMatrix[i / 3][i % 3] = values[i];
  Chart back = Make(CHART_3DBAR);
  ASSERT_TRUE(Read(*back, Write(*chart)));
  for (int i = 0; i < 7; ++i) {
    const double got = A::View(*back).dMatrix[i / 3][i % 3];
    // The bytes are compared because == calls -0.0 and 0.0 equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << values[i];
  }
}

// Reports are outside input: whatever an element holds, reading it writes
// only members, the valid settings beside the bad ones are kept, and the
// element settles after one pass.
TEST(ChartSettings, HostileElementsAreReadWithoutHarmAndSettle) {
  Converting converting;
  // 1048576 characters. The string must outlive the table, because the first row's check captures
  // it by reference.
  const std::string longText(1 << 20, 'x');
  auto repeated = [](const std::string &child, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += child;
    return out;
  };
  // There is no expected text here, unlike the table of edge cases. What the bad input turns into
  // is judged by single members and by the text settling.
  struct Case {
    const char *what;
    int type;
    std::string input;
    std::function<void(CVZBase &)> check;
  };
  const Case cases[] = {
      {"very long picture name, titles and captions", CHART_CLUSTERED_BAR,
       "<Clustered GraphPattern=\"3\" PictName=\"" + longText + "\"><TitleInfo CatLabel=\"1\"><AxisInfo Title=\"" +
           longText + "\" Type=\"2\"/></TitleInfo><StatLineInfo Caption=\"" + longText +
           "\" Type=\"6\"/><ScrollInfo Position=\"2\"/></Clustered>",
       [&](CVZBase &c) {
         // Nothing is cut short, and the ScrollInfo behind the long texts is still read.
         EXPECT_EQ((c.*A::PictName).GetLength(), int(longText.size()));
         EXPECT_EQ(A::Title(c, 2).text.GetLength(), int(longText.size()));
         EXPECT_EQ(A::StatLine(c, 6).caption.GetLength(), int(longText.size()));
         EXPECT_EQ(A::Scroll(c).nPosition, 2);
       }},
      {"thousands of statistic lines, axis titles and grids", CHART_3DBAR,
       "<3DBar><PrimaryAxis ShowPrimeAxis=\"1\">" + repeated("<Grid Style=\"7\" Type=\"GridY\"/>", 5000) +
           "</PrimaryAxis><TitleInfo>" + repeated("<AxisInfo Title=\"t\" Type=\"4\"/>", 5000) +
           "<AxisInfo Title=\"last\" Type=\"0\"/></TitleInfo>" +
           repeated("<StatLineInfo Show=\"true\" Type=\"9\"/>", 5000) + "<RiserInfo RiserX=\"3\"/></3DBar>",
       [](CVZBase &c) {
         // Five thousand grids of one Type all go to the same slot. The title "last" stands behind
         // as many AxisInfo elements and is still found, so the walk does not stop at the number
         // of slots. RiserX shows that the reader also gets past the StatLineInfo elements, which
         // this class does not save.
         EXPECT_EQ(A::Grid(c, 1).nStyle, 7);
         EXPECT_STREQ(A::Title(c, 4).text, "t");
         EXPECT_STREQ(A::Title(c, 0).text, "last");
         EXPECT_EQ(c.*A::RiserX, 3);
       }},
      {"thousands of statistic lines of one type on a 2-D chart", CHART_MULTI_LINE,
       "<MultiLine>" + repeated("<StatLineInfo Show=\"true\" Value=\"1.5\" Type=\"7\"/>", 5000) +
           "<ScrollInfo MaxVisible=\"9\"/></MultiLine>",
       [](CVZBase &c) {
         EXPECT_EQ(A::StatLine(c, 7).dValue, 1.5);
         EXPECT_EQ(A::Scroll(c).nMaxVisible, 9);
       }},
      {"huge, negative and malformed numbers", CHART_CORRELATION,
       "<Correlation DataValuesLocation=\"99999999999999999999\" GraphPattern=\"-70000\" WashDir=\"12abc\" "
       "MarkerSize=\"x\" BarDepthSize=\"-5\" BarSpacing=\"70000\" PictScale=\"4\">"
       "<PrimaryAxis ManualScale=\"65537\" ManualScaleMax=\"1e999\" ManualScaleMin=\"nan\"/>"
       "<SecondaryAxis ShowSecondAxis=\"-2147483649\" ManualScale=\"1\" ManualScaleMax=\"--3\">"
       "<Grid GridLines=\"99999\" Style=\"7e5\"/></SecondaryAxis>"
       "<ScrollInfo MaxVisible=\"18446744073709551617\" Position=\"-3\" MaxPrinted=\"0x10\"/>"
       "<StatLineInfo Style=\"abc\" Value=\"1e-400\" Type=\"2.9\"/>"
       "<TitleInfo TruncLength=\"-1\"><AxisInfo Type=\"99999999999\" Title=\"q\"/></TitleInfo></Correlation>",
       [](CVZBase &c) {
         // Whole numbers are read up to the first character that does not fit: "7e5" gives 7,
         // "2.9" gives Type 2 and "abc" gives 0. The secondary axis keeps its grid in slot 1, and
         // GridLines is cut to 16 bits, so 99999 becomes -31073.
         EXPECT_EQ(A::Grid(c, 1).nStyle, 7);
         EXPECT_EQ(A::Grid(c, 1).nGridLines, SHORT(99999));
         EXPECT_EQ(A::StatLine(c, 2).nStyle, 0);
         EXPECT_EQ(A::StatLine(c, 2).dValue, 0.0);
         // 1e999 overflows to infinity and is kept as such. Being read at all, it also shows that
         // a ManualScale of 65537 counts as set.
         EXPECT_EQ(c.*A::ScaleMax, HUGE_VAL);
         EXPECT_EQ(c.*A::PictScale, 4);
       }},
      {"a 3DStructure with missing, extra and foreign children", CHART_3DBAR,
       "<3DBar ViewAngle=\"0\"><3DStructure YPan=\"70000\"><TransformMatrix>" +
           repeated("<TransformMatrixElement X=\"2\" Y=\"3\" Z=\"4\"/>", 9) +
           "</TransformMatrix><TransformMatrix><TransformMatrixElement X=\"8\"/></TransformMatrix>"
           "<3DPoint Y=\"7\"/>" +
           repeated("<3DPoint X=\"1\"/>", 3000) + "<Alien><3DPoint X=\"5\"/></Alien></3DStructure>"
           "<3DStructure XPan=\"6\"/><RiserInfo RiserY=\"11\"/></3DBar>",
       [](CVZBase &c) {
         // Nine rows are offered but only the first four have a place, and the second
         // TransformMatrix is not read over them. The points start at the 3DPoint with Y 7, and of
         // the 3000 behind it only two are taken. YPan is cut to 16 bits: 70000 - 65536 = 4464.
         EXPECT_EQ(A::View(c).dMatrix[3][2], 4.0);
         EXPECT_EQ(A::View(c).nPoint[0][1], 7);
         EXPECT_EQ(A::View(c).nPoint[2][0], 1);
         EXPECT_EQ(A::View(c).nYPan, SHORT(70000));
         // Only the first 3DStructure is read.
         EXPECT_EQ(A::View(c).nXPan, A::View(*Make(CHART_3DBAR)).nXPan);
       }},
      {"a 3DStructure with no children at all", CHART_3DBAR, "<3DBar><3DStructure/><RiserInfo RiserY=\"11\"/></3DBar>",
       nullptr},
      {"thousands of Items in a TransMap without a document", CHART_3DBAR,
       "<3DBar><TransMap>" + repeated("<Item RefId=\"T1\" Value=\"x\"/>", 5000) + "</TransMap></3DBar>",
       [](CVZBase &c) { EXPECT_EQ(c.*A::TransMap, 1); }},
      {"a pie with numbers out of every range", CHART_PIE,
       "<Pie RotateAngle=\"99999\" PieTiltAngle=\"-1\" PieDepthSize=\"1e9\" ShowFeelers=\"TrUe\" "
       "ShowSliceLabel=\"\"/>",
       [](CVZBase &c) { EXPECT_EQ(c.*A::RotateAngle, SHORT(99999)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Chart chart = Make(c.type);
    ASSERT_TRUE(Read(*chart, c.input));
    if (c.check) c.check(*chart);
    const std::string first = Write(*chart);
    // The first text may still differ from the second, since reading can bring odd values into
    // their regular form. From the second on, another pass must change nothing, so only the second
    // and third are compared.
    const std::string second = Reread(c.type, first);
    EXPECT_EQ(Reread(c.type, second), second);
  }
}

// The translucency map travels through the report's name pool: Items of
// the report's members come back, an Item naming nothing of it is skipped.
class TranslucentBars : public chart_test::LoadedReport {
 protected:
  // The fixture loads the report of this name and offers it as doc, so this chart has a name pool
  // to look its Items up in.
  const char *ReportName() const override { return "translucent-bars.zrx"; }
};

TEST_F(TranslucentBars, MembersTravelThroughTheNamePoolAndForeignItemsAreSkipped) {
  // The first graph frame's chart is used; later ones are passed over by the !chart test. The
  // chart belongs to the loaded report and must not be deleted here.
  CVZBase *chart = nullptr;
  for (CFrame *frame : ListedFrames(doc->GetMainView()->GetPageFrames()->GetFrames()))
    if (frame->IsKind(FRAME_KIND_GRAPH) && !chart) chart = static_cast<CDataScrollFrame *>(frame)->GetChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->GetChartType(), CHART_3DBAR);
  // The settings beside the map are read too.
  EXPECT_EQ((*chart).*A::RiserZ, 60);
  EXPECT_EQ((*chart).*A::TransMap, 1);
  // Bikes is row 0, 2025 column 1.
  DWORD value = 0;
  // The arguments are the axis, the position on it and the list: (0, 0) is Bikes on the rows and
  // (1, 1) is 2025 on the columns.
  EXPECT_TRUE(A::Looks(*chart).LookupMember(0, 0, AXIS_LIST_ACTUAL, value));
  EXPECT_EQ(value, 30u);
  EXPECT_TRUE(A::Looks(*chart).LookupMember(1, 1, AXIS_LIST_ACTUAL, value));
  EXPECT_EQ(value, 100u);
  EXPECT_FALSE(A::Looks(*chart).LookupMember(0, 1, AXIS_LIST_ACTUAL, value));
  // The absent entry for row 1 and the count of 2 together show that the Item naming nothing of
  // the report was dropped and not stored under some other member.
  EXPECT_EQ(A::Looks(*chart).GetCount(), 2u);
  // Written with the cube's ids, which the saved report's pool names.
  CubeDb db((entity_test::ProgramDir() / "data/cubes/sales.mdc").string());
  const std::string written = Write(*chart);
  // The position of the map is kept so that the Items can be counted from there and not from the
  // start of the element.
  const size_t map = written.find("<TransMap>");
  ASSERT_NE(map, std::string::npos) << written;
  // The ids are looked up by name in the cube, so the test does not depend on the numbers it
  // happens to use.
  EXPECT_TRUE(Has(written, "<Item RefId=\"" + std::to_string(db.Id("Bikes")) + "\" Value=\"30\"/>")) << written;
  EXPECT_TRUE(Has(written, "<Item RefId=\"" + std::to_string(db.Id("2025")) + "\" Value=\"100\"/>")) << written;
  // The innermost search finds the first Item of the map, and each one around it starts a
  // character further on for the next. The third must be missing, which shows that the skipped
  // Item is not written back.
  EXPECT_EQ(written.find("<Item ", written.find("<Item ", written.find("<Item ", map) + 1) + 1), std::string::npos);
}

}  // namespace
