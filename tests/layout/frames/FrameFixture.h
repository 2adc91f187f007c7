// A cross-tab frame over the bound report, attached to the report's view
// (so it has made its sections), its rows and columns filled with nests of
// sample-cube categories by each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AxisMap.h"
#include "CrosstabFrame.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "layout/sections/MeasuringDC.h"

namespace frames_test {

using axes_test::Names;

template <class Frame = CXFrame> class FrameFixture : public axes_test::Axes {
public:
  static constexpr int kWidth = 1000, kHeight = 500;

  FrameFixture() {
    // The labels are drawn in the frame's own rectangle, not a page.
    View().SetReportStyle(nullptr);
    frame = std::make_unique<Frame>();
    for (int mode = 0; mode < CFrame::kLayoutModes; ++mode) frame->SetRect(CRect(0, 0, kWidth, kHeight), mode);
  }

  CMainView &View() { return *doc->GetMainView(); }
  void SetExplorer(bool explorer) { doc->m_bExplorer = explorer ? 1 : 0; }
  // Attaches the frame: it makes its maps and sections.
  int Attach() { return frame->SetView(&View()); }
  void Rebuild() {
    for (int axis = 0; axis < 2; ++axis) frame->GetMap(axis)->Rebuild();
  }
  CXLabelSection &Labels(CXSection *pSection) { return *static_cast<CXLabelSection *>(pSection); }

  std::unique_ptr<Frame> frame;
  sections_test::MeasuringDC dc;
};

}  // namespace frames_test
