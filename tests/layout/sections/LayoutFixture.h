// The fixture of the label-layout tests: a section frame over the bound
// report with its own axis-map set and a measuring device context, and the
// helpers that build nests, blank lines and extents on its axes.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "AxisMap.h"
#include "Blank.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "Frame.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "MeasuringDC.h"
#include "SectionFrame.h"
#include "XAxis.h"
#include "ZRCategory.h"

namespace sections_test {

using axes_test::Names;

struct DrawnLabel {
  int x, y, along, level, span;
  bool operator==(const DrawnLabel &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const DrawnLabel &l) {
  return out << "{" << l.x << "," << l.y << "," << l.along << ",level " << l.level << ",span " << l.span << "}";
}

// A layout that remembers every label it draws.
template <class Base> class Recording : public Base {
public:
  using Base::Base;
  using Base::m_nPendingRowExtent;
  void DrawLabel(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan) override {
    labels.push_back({x, y, nAlong, nLevel, nSpan});
    Base::DrawLabel(pDC, x, y, nAlong, nLevel, bGrid, nSpan);
  }
  std::vector<DrawnLabel> LabelsAt(int level) const {
    std::vector<DrawnLabel> out;
    for (const DrawnLabel &l : labels)
      if (l.level == level) out.push_back(l);
    return out;
  }
  std::vector<DrawnLabel> labels;
};

// A line as the tests compare it.
struct Line {
  int member, data, extent, level, span, blank;
  bool operator==(const Line &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Line &l) {
  return out << "{m" << l.member << ",d" << l.data << ",e" << l.extent << ",l" << l.level << ",s" << l.span << ",b"
             << l.blank << "}";
}

inline std::vector<Line> Lines(const CXLabelSection &section) {
  std::vector<Line> out;
  auto &lines = const_cast<CPtrList &>(section.GetLines());
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    const auto *p = static_cast<const CXLabelLine *>(lines.GetNext(pos));
    out.push_back({p->nMember, p->nData, p->nExtent, p->nLevel, p->nSpanLevel, p->nBlank});
  }
  return out;
}

// A cross-tab frame over the bound report, its default cell sized for a
// font 10 high (row 10, column 60) unless a test measures it.
class LayoutFixture : public axes_test::Axes {
public:
  static constexpr int kBig = 100000;

  LayoutFixture() {
    frame.SetView(doc->GetMainView());
    frame.BindDocument();
    maps = new CAxisMapSet(doc.get());
    frame.AttachAxisMaps(maps, TRUE);
    // Labels are drawn within the frame's own rectangle, not a page.
    doc->GetMainView()->SetReportStyle(nullptr);
    for (int mode = 0; mode < CFrame::kLayoutModes; ++mode) frame.SetRect(CRect(0, 0, kBig, kBig), mode);
    frame.m_nDefaultRowHeight = 10;
    frame.m_nDefaultColumnWidth = 60;
    dc.m_bPageLayout = 1;
  }

  // A layout of the orientation on the frame's maps, sized along the axis.
  template <class L> std::unique_ptr<L> Make(int orientation, int along = kBig) {
    auto layout = std::make_unique<L>(orientation, &frame);
    maps->GetMap(orientation)->Rebuild();
    layout->SetAxisMaps(maps);
    layout->m_nFixedWidth = orientation == 1 ? along : 500;
    layout->m_nFixedHeight = orientation == 1 ? 500 : along;
    return layout;
  }
  // Gives every entry of the axis the extent through an extent map.
  void Extents(CXLabelSection &layout, const std::vector<int> &extents) {
    for (size_t i = 0; i < extents.size(); ++i) extentMap.SetAt(int(i), extents[i]);
    layout.GetAxis()->SetExtentMap(&extentMap);
  }
  // A blank line after the member at (axis, index, level).
  void AddBlank(int axis, int index, int level = 0) {
    const int axesLevel = ToAxesLevel(&A(), axis, index, level, AXIS_LIST_DISPLAYED);
    auto *member = static_cast<CTreeMember *>(A().GetMemberAtLevel(axis, index, axesLevel, AXIS_LIST_DISPLAYED));
    ASSERT_NE(member, nullptr);
    ASSERT_NE(member->GetCategory()->GetPropGroups().AddBlank(member, 1), nullptr);
  }
  // n roots of one level.
  void Flat(int axis, int n) {
    Names names;
    for (int i = 0; i < n; ++i) names.push_back(i % 2 ? "City" : "Road");
    Nest(axis, names);
  }

  CSectionFrame frame;
  CAxisMapSet *maps = nullptr;
  MeasuringDC dc;
  CExtentMap extentMap;
};

}  // namespace sections_test
