// The view's steps of the ChartLayout element: frame type names, the tile
// extent lists in the map's order, custom colours against the view's own
// defaults, and the colour child of the chart settings.
#include <gtest/gtest.h>

#include <string>

#include "MainDoc.h"
#include "MainView.h"
#include "XmlText.h"

namespace {

using layout_test::XmlText;

COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

TEST(ChartLayout, FrameTypeCodesByExactName) {
  const struct {
    const char *name;
    int code;
  } cases[] = {{"Crosstab", 0},    {"Pie", 1},     {"3DBar", 2},       {"SimpleBar", 3},   {"Clustered", 4},
               {"Stacked", 5},     {"SimpleLine", 6}, {"MultiLine", 7}, {"Correlation", 8}, {"Scatter", 9},
               {"LegendFrame", 10}, {"crosstab", -1}, {"PIE", -1},      {"", -1},           {"TextFrame", -1}};
  for (const auto &c : cases) EXPECT_EQ(CMainView::GetChartTypeCode(c.name), c.code) << c.name;
  EXPECT_EQ(CMainView::GetChartTypeCode(nullptr), -1);
}

// The lists come out in the map's bucket order (17 buckets by key >> 4,
// newest first within a bucket), column, square column, then rows; an empty
// map writes nothing.
TEST(ChartLayout, ExtentListsWriteInTheMapsOrder) {
  CMainView view;
  CMainView::CExtentMap &columns = *view.GetColumnChartExtentMap(FALSE);
  columns.SetAt(16, 50);   // bucket 1
  columns.SetAt(0, 100);   // bucket 0
  columns.SetAt(272, 200); // bucket 0 again (272 >> 4 = 17), newer
  columns.SetAt(-10, 7);   // bucket 15
  view.GetRowChartExtentMap()->SetAt(3, 300);
  XmlText xml;
  view.WriteExtentLists(xml.root);
  EXPECT_EQ(xml.Text(), "<R>"
                        "<CompoundExtentList ExtentDim=\"col\" square=\"false\">"
                        "<Info Key=\"272\" Value=\"200\"/><Info Key=\"0\" Value=\"100\"/>"
                        "<Info Key=\"16\" Value=\"50\"/><Info Key=\"-10\" Value=\"7\"/>"
                        "</CompoundExtentList>"
                        "<CompoundExtentList ExtentDim=\"row\"><Info Key=\"3\" Value=\"300\"/></CompoundExtentList>"
                        "</R>");

  // Read back, the lists give the same maps. (Entries of one bucket come
  // back newest first, so a second write lists 0 before 272.)
  CMainView back;
  back.GetRowChartExtentMap()->SetAt(99, 1);  // emptied by the read
  back.ReadExtentLists(xml.root);
  for (BOOL square : {FALSE, TRUE}) {
    CMainView::CExtentMap *pWritten = view.GetColumnChartExtentMap(square);
    CMainView::CExtentMap *pRead = back.GetColumnChartExtentMap(square);
    EXPECT_EQ(pRead->GetCount(), pWritten->GetCount());
    for (int key : {0, 16, 272, -10}) {
      int a = -1, b = -1;
      EXPECT_EQ(pRead->Lookup(key, a), pWritten->Lookup(key, b));
      EXPECT_EQ(a, b);
    }
  }
  EXPECT_EQ(back.GetRowChartExtentMap()->GetCount(), 1);
}

int Lookup(CMainView::CExtentMap *pMap, int key) {
  int value = -1;
  return pMap->Lookup(key, value) ? value : -1;
}

TEST(ChartLayout, ExtentListsReadTheirDimensionAndSkipIncompleteEntries) {
  XmlText xml("<CompoundExtentList ExtentDim=\"Row\"><Info Key=\"1\" Value=\"11\"/></CompoundExtentList>"
              "<CompoundExtentList><Info Key=\"2\" Value=\"22\"/><Info Key=\"2\" Value=\"23\"/></CompoundExtentList>"
              "<CompoundExtentList ExtentDim=\"col\" square=\"TRUE\"><Info Key=\"3\" Value=\"33\"/></CompoundExtentList>"
              "<CompoundExtentList ExtentDim=\"col\" square=\"1\"><Info Key=\"4\"/><Info Value=\"5\"/>"
              "<Other Key=\"6\" Value=\"66\"/></CompoundExtentList>"
              "<CompoundExtentList ExtentDim=\"row\"><Info Key=\"-10\" Value=\"120\"/></CompoundExtentList>");
  CMainView view;
  view.ReadExtentLists(xml.root);
  CMainView::CExtentMap *columns = view.GetColumnChartExtentMap(FALSE);
  CMainView::CExtentMap *square = view.GetColumnChartExtentMap(TRUE);
  CMainView::CExtentMap *rows = view.GetRowChartExtentMap();
  // "Row" is not "row": a column list, as is a list without a dimension;
  // the later entry of a key wins.
  EXPECT_EQ(columns->GetCount(), 2);
  EXPECT_EQ(Lookup(columns, 1), 11);
  EXPECT_EQ(Lookup(columns, 2), 23);
  // Entries lacking "Key" or "Value", and other children, are skipped.
  EXPECT_EQ(square->GetCount(), 1);
  EXPECT_EQ(Lookup(square, 3), 33);
  EXPECT_EQ(rows->GetCount(), 1);
  EXPECT_EQ(Lookup(rows, -10), 120);

  // Without the element nothing changes.
  view.ReadExtentLists(nullptr);
  EXPECT_EQ(columns->GetCount(), 2);
}

// The view writes the colours and pattern ids that differ from its own
// table (not the document's first colours) and reads a report's back over
// that table, rebuilding the document's palette.
TEST(ChartLayout, CustomColoursAgainstTheViewsTable) {
  CMainDoc doc;
  CMainView &view = *doc.GetMainView();
  COLORREF colors[kCustomColorCount];
  int32_t ids[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) {
    colors[i] = CMainView::DefaultCustomColor(i);
    ids[i] = CMainView::DefaultPatternId(i);
  }
  doc.SetCustomColors(colors);
  doc.SetPatternIds(ids);
  XmlText none;
  view.WriteCustomColors(none.root);
  EXPECT_EQ(none.Text(), "<R/>");

  colors[3] = Rgb(1, 2, 3);
  ids[5] = 17;
  doc.SetCustomColors(colors);
  doc.SetPatternIds(ids);
  doc.SetColorsAsPatterns(1);
  XmlText some;
  view.WriteCustomColors(some.root);
  EXPECT_EQ(some.Text(), "<R ColorsAsPatterns=\"true\"><CustomColor Idx=\"3\" Value=\"197121\"/>"
                         "<PatternIDs Idx=\"5\" Value=\"17\"/></R>");

  // A new document, with the document's own first colours, reads them back.
  CMainDoc other;
  EXPECT_FALSE(other.GetMainView()->HasCustomColors());
  other.GetMainView()->ReadCustomColors(some.root);
  EXPECT_TRUE(other.GetMainView()->HasCustomColors());
  EXPECT_EQ(other.GetColorsAsPatterns(), 1);
  PALETTEENTRY entries[kCustomColorCount] = {};
  ASSERT_NE(other.GetColorPalette(), nullptr);
  other.GetColorPalette()->GetPaletteEntries(0, kCustomColorCount, entries);
  for (int i = 0; i < kCustomColorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(other.GetCustomColors()[i], colors[i]);
    EXPECT_EQ(other.GetPatternIds()[i], ids[i]);
    EXPECT_EQ(Rgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), colors[i]);
  }
}

// Indexes outside the 16-entry tables would write past them: such entries,
// and entries lacking "Idx" or "Value", are ignored.
TEST(ChartLayout, CustomColoursIgnoreEntriesOutsideTheTables) {
  XmlText xml("<CustomColor Idx=\"-1\" Value=\"1\"/><CustomColor Idx=\"16\" Value=\"2\"/>"
              "<CustomColor Idx=\"99999\" Value=\"3\"/><CustomColor Value=\"4\"/><CustomColor Idx=\"0\"/>"
              "<PatternIDs Idx=\"16\" Value=\"9\"/><PatternIDs Idx=\"-5\" Value=\"9\"/>"
              "<CustomColor Idx=\"15\" Value=\"5\"/><PatternIDs Idx=\"0\" Value=\"2\"/>");
  CMainDoc doc;
  doc.GetMainView()->ReadCustomColors(xml.root);
  for (int i = 0; i < kCustomColorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc.GetCustomColors()[i], i == 15 ? COLORREF(5) : CMainView::DefaultCustomColor(i));
    EXPECT_EQ(doc.GetPatternIds()[i], i == 0 ? 2 : i + 3);
  }
  EXPECT_EQ(doc.GetColorsAsPatterns(), 0);
}

TEST(ChartLayout, ColourChildOfTheChartSettings) {
  const struct {
    COLORREF color;
    const char *name;
    const char *text;
  } cases[] = {
      {0, nullptr, "<R/>"},
      {Rgb(255, 0, 0), nullptr, "<R><Color R=\"255\"/></R>"},
      {Rgb(0, 128, 7), "Fill", "<R><Fill G=\"128\" B=\"7\"/></R>"},
      {Rgb(1, 2, 3), nullptr, "<R><Color R=\"1\" G=\"2\" B=\"3\"/></R>"},
  };
  for (const auto &c : cases) {
    XmlText xml;
    CMainView::WriteColorElement(xml.root, c.color, c.name);
    EXPECT_EQ(xml.Text(), c.text);
    COLORREF back = 0xFFFFFFFF;
    CXMLElement *pRead = CMainView::ReadColorElement(xml.root, back, nullptr, c.name);
    EXPECT_EQ(pRead != nullptr, c.color != 0);
    EXPECT_EQ(back, c.color);
  }

  // With a previous element the next sibling is read, whatever its name;
  // with both a previous element and a name nothing is read.
  XmlText xml("<Color R=\"1\"/><Other G=\"2\"/>");
  COLORREF color = 0;
  CXMLElement *pFirst = CMainView::ReadColorElement(xml.root, color, nullptr, nullptr);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(color, Rgb(1, 0, 0));
  EXPECT_NE(CMainView::ReadColorElement(xml.root, color, pFirst, nullptr), nullptr);
  EXPECT_EQ(color, Rgb(0, 2, 0));
  EXPECT_EQ(CMainView::ReadColorElement(xml.root, color, pFirst, "Other"), nullptr);
  EXPECT_EQ(color, 0u);
}

TEST(ChartLayout, AuxiliaryRectanglesOutsideTheTableAreEmpty) {
  CMainView view;
  view.SetAuxRect(1, 0, CRect(1, 2, 3, 4));
  view.SetAuxRect(2, 0, CRect(5, 6, 7, 8));
  view.SetAuxRect(0, -1, CRect(5, 6, 7, 8));
  EXPECT_EQ(view.GetAuxRect(1, 0), CRect(1, 2, 3, 4));
  EXPECT_EQ(view.GetAuxRect(0, 0), CRect(0, 0, 0, 0));
  EXPECT_EQ(view.GetAuxRect(2, 0), CRect(0, 0, 0, 0));
  EXPECT_EQ(view.GetAuxRect(0, -1), CRect(0, 0, 0, 0));
}

}  // namespace
