// What the report document owns beside the datagrid: its brushes, custom
// colours and palettes, the legend font, the text frames, the print
// settings and the page size it gives the view; and the current positions
// over a loaded report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FormatAtoms.h"
#include "DataManager.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"
#include "zrds32_test.h"

namespace {

std::string Fixture(const std::string &name) { return std::string(VQ_TEST_DATA_DIR) + "/zrx/" + name; }

COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

// The logical palette's 16 entries as the block holds them, little-endian
// header first.
void ExpectPaletteHolds(const CMainDoc &doc, const COLORREF colors[kCustomColorCount]) {
  const BYTE *block = doc.GetLogicalPalette();
  EXPECT_EQ(block[0] | block[1] << 8, 0x300);
  EXPECT_EQ(block[2] | block[3] << 8, kCustomColorCount);
  PALETTEENTRY entries[kCustomColorCount] = {};
  ASSERT_NE(doc.GetColorPalette(), nullptr);
  EXPECT_EQ(doc.GetColorPalette()->GetPaletteEntries(0, kCustomColorCount, entries), UINT(kCustomColorCount));
  for (int i = 0; i < kCustomColorCount; ++i) {
    SCOPED_TRACE(i);
    const BYTE *q = block + 4 + 4 * i;
    EXPECT_EQ(q[0] | q[1] << 8 | q[2] << 16, int(colors[i]));
    EXPECT_EQ(q[3], 0);
    EXPECT_EQ(Rgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), colors[i]);
  }
  for (size_t at = 4 + 4 * kCustomColorCount; at < kLogicalPaletteBytes; ++at) ASSERT_EQ(block[at], 0) << at;
}

TEST(DocumentParts, ANewDocumentsColoursFramesFontAndPrintSettings) {
  CMainDoc doc;
  const COLORREF expected[kCustomColorCount] = {
      Rgb(0, 0, 160),   Rgb(255, 255, 0), Rgb(255, 0, 0),   Rgb(0, 255, 255),   Rgb(0, 127, 0),   Rgb(127, 0, 0),
      Rgb(0, 127, 127), Rgb(255, 127, 0), Rgb(0, 255, 0),   Rgb(127, 0, 127),   Rgb(127, 127, 0), Rgb(127, 255, 255),
      Rgb(0, 0, 255),   Rgb(255, 0, 255), Rgb(192, 192, 64), Rgb(64, 64, 192)};
  for (int i = 0; i < kCustomColorCount; ++i) {
    EXPECT_EQ(doc.GetCustomColors()[i], expected[i]) << i;
    EXPECT_EQ(doc.GetPatternIds()[i], i + 3) << i;
  }
  EXPECT_EQ(doc.GetColorsAsPatterns(), 0);
  ExpectPaletteHolds(doc, expected);

  // Header and footer without border, placed by the (empty) page extent in
  // layout mode 1; the two further frames as a new frame is.
  ASSERT_NE(doc.GetHeaderFrame(), nullptr);
  ASSERT_NE(doc.GetFooterFrame(), nullptr);
  for (CTextFrame *frame : {doc.GetHeaderFrame(), doc.GetFooterFrame()}) {
    EXPECT_EQ(frame->GetBorder(), 0);
    EXPECT_TRUE(frame->IsKind(0x400));
    EXPECT_FALSE(frame->IsKind(0x800));
    EXPECT_TRUE(frame->GetRect(1).IsRectNull());
  }

  // The legend font: 10 points, weight 400.
  CFontAtom font;
  ASSERT_EQ(doc.GetLegendFont(&font), 1);
  EXPECT_EQ(font.GetPointSize(), 10);
  EXPECT_EQ(font.GetLogFontRef().lfWeight, 400);

  // Print settings over the new datagrid's empty axes.
  CPrintSettings *print = doc.GetPrintSettings();
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->GetAxes(), doc.GetDatagrid()->GetAxes());
  EXPECT_EQ(print->m_style.m_nPageLayout, 1);
  EXPECT_EQ(print->m_style.m_bIncludeLegends, 1);
  EXPECT_EQ(print->m_style.m_nFurther[0], 0);
  EXPECT_EQ(print->m_style.m_nFurther[1], 1);
  EXPECT_EQ(print->m_style.m_nFurther[2], 1);
  EXPECT_EQ(print->m_pages.m_nCounters[0], 2);
  EXPECT_EQ(print->m_pages.m_nCounters[1], 1);
  EXPECT_EQ(print->m_pages.m_nCounters[2], 1);
  EXPECT_EQ(print->m_pages.m_lists[0].GetCount(), 0);
  EXPECT_EQ(print->m_pages.m_lists[1].GetCount(), 0);
  // The document's own report style and page lists keep the plain defaults.
  EXPECT_EQ(doc.GetReportStyle().m_nFurther[1], 0);
  EXPECT_EQ(doc.GetPageLists().m_nCounters[0], 0);

  // The view knows its document, starts in layout mode 1, has no page size.
  ASSERT_NE(doc.GetMainView(), nullptr);
  EXPECT_EQ(doc.GetMainView()->GetDocument(), &doc);
  EXPECT_EQ(doc.GetMainView()->GetLayoutMode(), 1);
  int width = -1, height = -1;
  doc.GetMainView()->GetPageSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST(DocumentParts, NewColoursReachBothPalettes) {
  CMainDoc doc;
  COLORREF colors[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) colors[i] = Rgb(i * 16, 255 - i, i == 7 ? 1 : 200);
  doc.SetCustomColors(colors);
  doc.UpdatePalette();
  ExpectPaletteHolds(doc, colors);
  PALETTEENTRY quads[kCustomColorCount];
  doc.GetCustomColorQuads(quads);
  EXPECT_EQ(quads[7].peRed, 112);
  EXPECT_EQ(quads[7].peGreen, 248);
  EXPECT_EQ(quads[7].peBlue, 1);
  EXPECT_EQ(quads[7].peFlags, 0);
}

TEST(DocumentParts, TheLegendFontIsCopiedBothWays) {
  CMainDoc doc;
  CFontAtom mine;
  EXPECT_EQ(doc.GetLegendFont(nullptr), 0);
  EXPECT_EQ(doc.SetLegendFont(nullptr), 0);

  LOGFONTA bold{};
  bold.lfHeight = PointSizeToHeight(14);
  bold.lfWeight = 700;
  mine.SetLogFont(bold, Rgb(1, 2, 3), 2);
  ASSERT_EQ(doc.SetLegendFont(&mine), 1);
  // The document holds a copy: changing ours afterwards leaves it.
  mine.SetItalic(TRUE);
  CFontAtom read;
  ASSERT_EQ(doc.GetLegendFont(&read), 1);
  EXPECT_EQ(read.GetPointSize(), 14);
  EXPECT_EQ(read.GetLogFontRef().lfWeight, 700);
  EXPECT_EQ(read.GetLogFontRef().lfItalic, 0);
  EXPECT_EQ(read.GetColor(), Rgb(1, 2, 3));
  EXPECT_EQ(read.GetLineOptions(), 2);
}

TEST(DocumentParts, BrushesFollowTheApplicationsPatternsAndTheColoursPatternIds) {
  {
    // Before the application's set-up there are no pattern bitmaps. Other
    // tests of this program set the application up, so the document is made
    // in a process of its own, started afresh.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          CMainDoc bare;
          int brushes = 0;
          for (int i = 0; i <= 20; ++i) brushes += bare.GetPatternBrush(i) != nullptr;
          std::fflush(nullptr);
          _exit(brushes == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
  }
  zrdsTestReset();
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  CMainDoc doc;
  CMainApp &app = GetMainApp();
  int screen = 0;
  for (int i = 1; i <= kPatternCount; ++i) {
    SCOPED_TRACE(i);
    CBitmap *bitmap = app.GetPatternBitmap(i);
    CBrush *brush = doc.GetPatternBrush(i);
    ASSERT_EQ(brush != nullptr, bitmap && bitmap->IsCreated());
    if (brush) {
      ++screen;
      LOGBRUSH log{};
      ASSERT_NE(brush->GetLogBrush(&log), 0);
      EXPECT_EQ(log.lbStyle, BS_PATTERN);
      BITMAP fromBrush{}, fromApp{};
      ASSERT_NE(log.lbHatch, 0u);
      fromBrush = *reinterpret_cast<const BITMAP *>(log.lbHatch);
      ASSERT_TRUE(bitmap->GetBitmap(&fromApp));
      EXPECT_EQ(fromBrush.bmHeight, fromApp.bmHeight);
    }
    CBitmap *print = app.GetPrintPatternBitmap(i);
    EXPECT_EQ(doc.GetPrintPatternBrush(i) != nullptr, print && print->IsCreated());
  }
  EXPECT_EQ(screen, kPatternCount);  // the application makes every screen pattern
  for (int i : {-1, 0, kPatternCount + 1}) {
    EXPECT_EQ(doc.GetPatternBrush(i), nullptr) << i;
    EXPECT_EQ(doc.GetPrintPatternBrush(i), nullptr) << i;
  }

  // A colour's brush is the brush of its pattern id.
  for (int c = 0; c < kCustomColorCount; ++c) {
    EXPECT_EQ(doc.GetColorBrush(c), doc.GetPatternBrush(c + 3)) << c;
    EXPECT_EQ(doc.GetPrintColorBrush(c), doc.GetPrintPatternBrush(c + 3)) << c;
  }
  int32_t ids[kCustomColorCount];
  for (int c = 0; c < kCustomColorCount; ++c) ids[c] = c == 0 ? 19 : c == 1 ? 0 : c == 2 ? 25 : 1;
  doc.SetPatternIds(ids);
  EXPECT_EQ(doc.GetColorBrush(0), doc.GetPatternBrush(19));
  EXPECT_EQ(doc.GetColorBrush(1), nullptr);
  EXPECT_EQ(doc.GetColorBrush(2), nullptr);
  EXPECT_EQ(doc.GetColorBrush(3), doc.GetPatternBrush(1));
  EXPECT_EQ(doc.GetColorBrush(-1), nullptr);
  EXPECT_EQ(doc.GetColorBrush(kCustomColorCount), nullptr);
}

class LoadedDocument : public testing::Test {
protected:
  void SetUp() override {
    CZRServerAPI::StartClient();
    m_pDoc = std::make_unique<CMainDoc>();
    m_pDoc->GetSession().SetConnectString("sales");
    try {
      m_pDoc->LoadReport(Fixture("full.zrx").c_str());
    } catch (const CString &text) {
      FAIL() << static_cast<const char *>(text);
    }
  }
  std::unique_ptr<CMainDoc> m_pDoc;
};

TEST_F(LoadedDocument, ThePageSizeReachesTheExtentAndTheView) {
  int width = 0, height = 0;
  m_pDoc->GetPageLayout()->GetPrintableSize(width, height);
  ASSERT_GT(width, 0);
  int extentW = 0, extentH = 0, viewW = 0, viewH = 0;
  m_pDoc->GetPageExtent(extentW, extentH);
  m_pDoc->GetMainView()->GetPageSize(viewW, viewH);
  EXPECT_EQ(extentW, width);
  EXPECT_EQ(extentH, height);
  EXPECT_EQ(viewW, width);
  EXPECT_EQ(viewH, height);

  // A turned page gives the other printable size to both.
  m_pDoc->GetPageLayout()->m_nOrientation = m_pDoc->GetPageLayout()->m_nOrientation == 1 ? 2 : 1;
  m_pDoc->UpdatePageSize();
  int turnedW = 0, turnedH = 0;
  m_pDoc->GetPageLayout()->GetPrintableSize(turnedW, turnedH);
  ASSERT_NE(turnedW, width);
  m_pDoc->GetMainView()->GetPageSize(viewW, viewH);
  EXPECT_EQ(viewW, turnedW);
  EXPECT_EQ(viewH, turnedH);
}

TEST_F(LoadedDocument, PrintSettingsListEveryLayerAndRowIndex) {
  CReportAxes *axes = m_pDoc->GetDatagrid()->GetAxes();
  const int layers = axes->GetMemberCount(2, AXIS_LIST_DISPLAYED);
  const int rows = axes->GetMemberCount(0, AXIS_LIST_DISPLAYED);
  ASSERT_GT(rows, 1);
  CPrintSettings print(axes);
  const struct {
    CList<int32_t, int32_t> &list;
    int count;
  } expected[] = {{print.m_pages.m_lists[0], layers}, {print.m_pages.m_lists[1], rows}};
  for (const auto &e : expected) {
    ASSERT_EQ(e.list.GetCount(), e.count);
    int32_t next = 0;
    for (POSITION pos = e.list.GetHeadPosition(); pos;) EXPECT_EQ(e.list.GetNext(pos), next++);
  }
  CPrintSettings none(nullptr);
  EXPECT_EQ(none.m_pages.m_lists[0].GetCount() + none.m_pages.m_lists[1].GetCount(), 0);
}

TEST_F(LoadedDocument, CurrentPositionsStayInsideTheDisplayLists) {
  CZRDatagrid &grid = *m_pDoc->GetDatagrid();
  CZRDataManager &data = *grid.GetDataManager();
  const int layers = grid.GetDisplayMemberCount(2);
  ASSERT_GT(layers, 0);
  // A layer change shows as the data manager's layer following the position.
  data.SetLayer(0, TRUE);
  // An index equal to the member count is ignored.
  m_pDoc->SetCurrentPosition(2, layers, 7, 0, 0);
  EXPECT_EQ(m_pDoc->GetCurrentPosition(2), -1);
  EXPECT_EQ(m_pDoc->GetCurrentPositionValue(2), 0);
  EXPECT_EQ(data.GetLayer(), 0);
  // Layer -1 counts as a change even when the position already is -1.
  m_pDoc->SetCurrentPosition(2, -1, 3, 0, 0);
  EXPECT_EQ(m_pDoc->GetCurrentPositionValue(2), 3);
  EXPECT_EQ(data.GetLayer(), -1);
  EXPECT_NE(grid.GetRefreshFlags() & CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION, 0u);
  // The same layer again is no change; rows never switch the layer.
  m_pDoc->SetCurrentPosition(2, layers - 1, 0, 0, 0);
  EXPECT_EQ(data.GetLayer(), layers - 1);
  data.SetLayer(layers + 5, TRUE);
  m_pDoc->SetCurrentPosition(2, layers - 1, 5, 0, 0);
  m_pDoc->SetCurrentPosition(0, 1, 0, 0, 0);
  EXPECT_EQ(data.GetLayer(), layers + 5);
  EXPECT_EQ(m_pDoc->GetCurrentPosition(0), 1);
  EXPECT_EQ(m_pDoc->GetCurrentPositionValue(2), 5);
}

}  // namespace
