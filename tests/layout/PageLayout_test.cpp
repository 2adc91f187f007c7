// The page layout's printable size, its element with every default left
// out, the report style and the paper table.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "PageLayout.h"
#include "XMLDocument.h"

namespace {

// PageLayout as written into an empty ChartLayout, attributes of each
// element in order ("" when nothing is written).
std::string Written(const CPageLayout &page) {
  CXMLElement chart;
  chart.SetName("ChartLayout");
  page.WriteXml(&chart);
  std::string out;
  CXMLElement *pPage = chart.FindChild("PageLayout");
  if (!pPage) return out;
  // Only direct children of PageLayout are listed, each closed by a semicolon, as in "MarginInfo:
  // L=127 B=-3;".
  for (CXMLElement *p = pPage->GetFirstChild(); p; p = p->GetNextSibling()) {
    out += std::string(p->GetName().GetString()) + ":";
    for (CXMLAttribute *a = p->GetFirstAttribute(); a; a = a->GetNext())
      out += std::string(" ") + a->GetName() + "=" + a->GetValueText();
    out += ";";
  }
  return out;
}

// Reads into page (a new one when not given).
std::unique_ptr<CPageLayout> Read(const std::string &pageLayout, std::unique_ptr<CPageLayout> page = nullptr) {
  std::string text = "<?xml version=\"1.0\"?><VorquayReport><ChartLayout>" + pageLayout +
                     "</ChartLayout></VorquayReport>";
  CXMLDocument xml;
  CXMLTextSource source(text.c_str());
  // EXPECT and not ASSERT, which needs a function returning void; a failed parse is reported and
  // reading goes on.
  EXPECT_TRUE(xml.Parse(source)) << text;
  if (!page) page = std::make_unique<CPageLayout>();
  page->ReadXml(xml.FindElement("VorquayReport"));
  return page;
}

TEST(PageLayout, PrintableSizeInBothOrientations) {
  struct Case {
    const char *element;
    int orientation;
    int width, height;
  } cases[] = {
      {"", 1, 750, 900},
      {"", 2, 1000, 650},
      {"", 3, 1000, 650},
      {"<PageLayout><PageInfo PageOrientation=\"3\"/></PageLayout>", -1, 1000, 650},
      {"<PageLayout><PageInfo PageWidth=\"2100\" PageHeight=\"2969\"/><MarginInfo L=\"0\" R=\"0\" T=\"0\" "
       "B=\"0\"/></PageLayout>",
       -1, 827, 1169},
  };
  // An orientation of -1 means the page's own is used. Orientations 2 and 3 swap the paper's sides
  // while the margins stay, so 750 by 900 becomes 1000 by 650: 250 more one way, 250 less the
  // other. In the last case, without margins, 2100 / 2.54 = 826.8 and 2969 / 2.54 = 1168.9 are
  // rounded to 827 and 1169.
  for (const Case &c : cases) {
    auto page = Read(c.element);
    int width = 0, height = 0;
    if (c.orientation < 0) page->GetPrintableSize(width, height);
    else page->GetPrintableSizeFor(c.orientation, width, height);
    EXPECT_EQ(width, c.width) << c.element << " " << c.orientation;
    EXPECT_EQ(height, c.height) << c.element << " " << c.orientation;
  }
}

TEST(PageLayout, WritesOnlyWhatDiffersFromTheDefaults) {
  CPageLayout page;
  EXPECT_EQ(Written(page), "") << "all defaults: no PageLayout at all";
  // Writing drops the fraction towards zero: 127.9 becomes 127 and -3.7 becomes -3, not -4. The
  // left margin is compared with its default before that, so it is written although 127 is the
  // default.
  page.m_fLeft = 127.9f;
  page.m_fBottom = -3.7f;
  page.m_nOrientation = 2;
  page.m_nPaperType = 9;
  page.m_style.m_bIncludeLegends = 0;
  // This field is inverted in the XML: 0 is written as true, and true reads back as 0.
  page.m_style.m_nPageLayout = 0;
  EXPECT_EQ(Written(page),
            "MarginInfo: L=127 B=-3;PageInfo: PageOrientation=2 PageTypeID=9;"
            "ReportStyle: PageLayout=true IncludeLegends=false;");
  auto back = Read("<PageLayout><MarginInfo L=\"127\" B=\"-3\"/><PageInfo PageOrientation=\"2\" "
                          "PageTypeID=\"9\"/><ReportStyle PageLayout=\"true\" IncludeLegends=\"false\"/></PageLayout>");
  EXPECT_EQ(back->m_fLeft, 127.0f);
  EXPECT_EQ(back->m_nOrientation, 2);
  EXPECT_EQ(back->m_style.m_nPageLayout, 0);
  EXPECT_EQ(back->m_style.m_bIncludeLegends, 0);
  CPageLayout exact;
  exact.m_fLeft = 127.0f;
  EXPECT_EQ(Written(exact), "");
}

TEST(PageLayout, ReportStyleReadsEveryFieldWithItsDefault) {
  auto page = std::make_unique<CPageLayout>();
  // Both fields are set away from their defaults and missing from the element read next, so they
  // show that ReadXml resets absent attributes instead of keeping old values.
  page->m_style.m_bAxesAllPages = 1;
  page->m_style.m_bIncludeLegends = 0;
  page = Read("<PageLayout><ReportStyle PageLayout=\"1\" TitleAllPages=\"TRUE\" ColorsAsPatterns=\"no\"/></PageLayout>",
              std::move(page));
  EXPECT_EQ(page->m_style.m_nPageLayout, 0);
  EXPECT_EQ(page->m_style.m_bTitleAllPages, 1);
  EXPECT_EQ(page->m_style.m_bAxesAllPages, 0);
  EXPECT_EQ(page->m_style.m_bIncludeLegends, 1);
  EXPECT_EQ(page->m_style.m_bColorsAsPatterns, 0);
}

TEST(PaperSizes, TheTableHoldsEveryIdOnce) {
  std::set<int> ids;
  // A set drops duplicates, so a size equal to the table's count means no id repeats. It is also
  // sorted, so its two ends are the lowest and highest id.
  for (const PaperSize &p : kPaperSizes) ids.insert(p.id);
  EXPECT_EQ(ids.size(), size_t(kPaperSizeCount));
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 41);
  const PaperSize *a4 = FindPaperSize(9);
  ASSERT_NE(a4, nullptr);
  // Table sizes are in hundredths of an inch and the division is whole: 827 * 254 / 100 = 2100 and
  // 1169 * 254 / 100 = 2969, in tenths of a millimetre.
  EXPECT_EQ(a4->width * 254 / 100, 2100);
  EXPECT_EQ(a4->height * 254 / 100, 2969);
  EXPECT_EQ(FindPaperSize(42), nullptr);
  EXPECT_EQ(ConvertPageUnits(1.0f, 1), 254.0f);
  EXPECT_EQ(ConvertPageUnits(1.0f, 0), 0.0f);
}

}  // namespace
