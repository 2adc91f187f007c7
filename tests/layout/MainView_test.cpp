// The main view as the document and the report settings use it, the text
// frame as the document places it, and print settings without axes.
#include <gtest/gtest.h>

#include "LayoutServices.h"
#include "PrintSettings.h"
#include "TextFrame.h"

namespace {

TEST(MainView, LayoutModesPageSizeAndOwnerLink) {
  CMainView view;
  EXPECT_EQ(view.GetDocument(), nullptr);
  // Built in mode 1, which is also the previous mode until a change.
  EXPECT_EQ(view.GetLayoutMode(), 1);
  EXPECT_EQ(view.GetPreviousLayoutMode(), 1);
  view.SetLayoutMode(2, TRUE);
  EXPECT_EQ(view.GetLayoutMode(), 2);
  EXPECT_EQ(view.GetPreviousLayoutMode(), 1);
  // Called with FALSE, the change leaves the previous mode alone: it stays 1, though the mode
  // being left is 2.
  view.SetLayoutMode(0, FALSE);
  EXPECT_EQ(view.GetLayoutMode(), 0);
  EXPECT_EQ(view.GetPreviousLayoutMode(), 1);

  EXPECT_EQ(view.GetOwnerLink().GetOwner(), &view);
  COwnerLink link;
  EXPECT_EQ(link.GetOwner(), nullptr);
  link.SetOwner(&view);
  EXPECT_EQ(link.GetOwner(), &view);

  // Starting from -1 shows that the call itself writes both zeros for a view whose size was never
  // set.
  int width = -1, height = -1;
  view.GetPageSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  view.SetPageSize(1000, 650);
  view.GetPageSize(width, height);
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 650);
}

// The selections object comes from the maker installed at the time the view
// is made, and goes with the view.
int g_made = 0;
int g_deleted = 0;
// The maker hands this out as a CObject pointer, so the count rises only if deletion goes through
// the virtual destructor.
struct Probe : CObject {
  ~Probe() override { ++g_deleted; }
};

TEST(MainView, OwnsTheSelectionsItsMakerGives) {
  CMainView::SetSelectionsMaker([](CMainView *) -> CObject * {
    ++g_made;
    return new Probe;
  });
  {
    CMainView view;
    EXPECT_NE(view.GetSelectionsObject(), nullptr);
  }
  // The maker is static and shared by later views, so it is cleared here. The bare view must then
  // get no object, and g_made staying at 1 shows that no second one was made.
  CMainView::SetSelectionsMaker(nullptr);
  CMainView bare;
  EXPECT_EQ(bare.GetSelectionsObject(), nullptr);
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(g_deleted, 1);
}

TEST(TextFrame, KindBorderAndOneRectanglePerLayoutMode) {
  CTextFrame frame;
  // 0x401 is 0x400 and 0x001 together. IsKind answers nonzero for a bit the kind holds, so the
  // checks compare with 0 and not with TRUE.
  EXPECT_EQ(frame.GetKind(), 0x401u);
  EXPECT_NE(frame.IsKind(0x400), 0u);
  EXPECT_NE(frame.IsKind(0x001), 0u);
  EXPECT_EQ(frame.IsKind(0x800), 0u);
  EXPECT_EQ(frame.IsKind(0x080), 0u);
  EXPECT_EQ(frame.GetBorder(), 1);
  frame.SetBorder(0);
  EXPECT_EQ(frame.GetBorder(), 0);

  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_TRUE(frame.GetRect(mode).IsRectNull());
    frame.SetRect(CRect(mode, 10 * mode, 100 + mode, 200 + mode), mode);
  }
  // Read back in a second loop, after all three are set, so that modes sharing one rectangle would
  // show: mode 1 must still be (1, 10, 101, 201).
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(frame.GetRect(mode), CRect(mode, 10 * mode, 100 + mode, 200 + mode));
  // Setting a rectangle for either of these modes is ignored, and reading one gives a null
  // rectangle.
  for (int mode : {-1, 4}) {
    frame.SetRect(CRect(1, 1, 2, 2), mode);
    EXPECT_TRUE(frame.GetRect(mode).IsRectNull());
  }
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(frame.GetRect(mode).left, mode) << "other modes store nothing";
  CTitleFrame title;
  EXPECT_EQ(title.GetKind(), 0xC01u);
  EXPECT_NE(title.IsKind(0x800), 0u);
  EXPECT_NE(title.IsKind(0x400), 0u);
  EXPECT_EQ(title.IsKind(0x080), 0u);
}

TEST(PrintSettings, CountersAndStyleWithoutAxes) {
  CPrintSettings print(nullptr);
  const int32_t counters[3] = {2, 1, 1}, further[3] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(print.m_pages.m_nCounters[i], counters[i]) << i;
    EXPECT_EQ(print.m_style.m_nFurther[i], further[i]) << i;
  }
  EXPECT_EQ(print.m_style.m_nPageLayout, 1);
  // The five flags are summed, so one check finds any that is set to 1.
  EXPECT_EQ(print.m_style.m_bAxesAllPages + print.m_style.m_bSummaryRowAllPages +
                print.m_style.m_bSummaryColAllPages + print.m_style.m_bTitleAllPages + print.m_style.m_bColorsAsPatterns,
            0);
  EXPECT_EQ(print.m_style.m_bIncludeLegends, 1);
  EXPECT_EQ(print.m_pages.m_lists[0].GetCount(), 0);
  EXPECT_EQ(print.m_pages.m_lists[1].GetCount(), 0);
}

}  // namespace
