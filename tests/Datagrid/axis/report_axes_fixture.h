// The datagrid's axes filled with hand-built nests over sample-cube
// categories.
#pragma once

#include <string>
#include <vector>

#include "AxisList.h"
#include "AxisNest.h"
#include "Datagrid/axis/axis_fixture.h"
#include "ReportAxes.h"
#include "ReportAxis.h"

namespace axes_test {

using Names = std::vector<std::string>;

class Axes : public axis_test::Cube {
public:
  CReportAxes &A() { return *Grid().GetAxes(); }
  CReportAxis &Axis(int n) { return *A().GetAxis(n); }

  // A reporter-mode group of roots; the root at `summary` carries the
  // summary flag.
  CNestingGroup *Roots(const Names &names, int summary = -1) {
    CNestingGroup *group = Group(0);
    for (size_t i = 0; i < names.size(); ++i) group->AppendRoot(Member(names[i], int(i) == summary));
    return group;
  }
  // A new nest of one group of roots, last on the axis.
  CNestingGroup *Nest(int axis, const Names &names, int summary = -1) {
    CNestingGroup *group = Roots(names, summary);
    EXPECT_NE(Axis(axis).CreateNestFor(group), nullptr);
    return group;
  }
  // A nest crossing the outer names with the inner names.
  CAxisNest *Cross(int axis, const Names &outer, const Names &inner) {
    CNestingGroup *in = Roots(inner);
    CAxisNest *nest = Axis(axis).CreateNestFor(in);
    CNestingGroup *out = Roots(outer);
    out->m_pNest = nest;
    nest->InsertGroup(in, out, FALSE);
    return nest;
  }
  std::string Label(int axis, int index, int list = AXIS_LIST_DISPLAYED) {
    const char *text = A().GetMemberLabel(axis, index, 0, list, 0);
    return text ? text : "";
  }
  // The short labels of a list, in order.
  std::vector<std::string> Labels(int axis, int list) {
    std::vector<std::string> out;
    for (int i = 0; A().HasMember(axis, i, list); ++i) out.push_back(Label(axis, i, list));
    return out;
  }
};

}  // namespace axes_test
