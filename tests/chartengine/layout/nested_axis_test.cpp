// The nested-category axis: base labels next to the axis, the enclosing
// levels' labels centred under the runs they span, groups the host cannot
// describe, wild level counts and the depth look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../types2d/chart_fixture.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_axes.h"

namespace {

constexpr INT16 kBase = 364, kOuter = 365;

class NestedAxis : public charttest::ChartTest {
protected:
    // Six quarters under two years of span `span` (bars of one series).
    void MakeNested(INT16 span, INT16 missing = -1) {
        acctest::HostSheet s = acctest::HostSheet::Grid(1, 6);
        s.levels = 2;
        for (INT16 c = 0; c < 6; ++c) {
            if (c == missing) continue;
            s.nestedInfo[c] = {"Q" + std::to_string(c % 3 + 1), c < 3 ? "2024" : "2025"};
            s.nestedSpans[c] = {1, span};
        }
        Make("Bars", 0, std::move(s));
    }
    Rect32 Bounds(INT16 id, INT16 series, INT16 group) {
        const DetNode *n = Node(id, series, group);
        EXPECT_NE(n, nullptr) << id << " " << series << " " << group;
        return n ? n->bounds : Rect32{};
    }
};

TEST_F(NestedAxis, OuterLabelsCentredUnderTheirRuns) {
    MakeNested(3);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kBase), 6);
    ASSERT_EQ(Count(kOuter), 2);
    for (INT16 run = 0; run < 2; ++run) {
        const Rect32 first = Bounds(kBase, static_cast<INT16>(-4 - 3 * run), static_cast<INT16>(3 * run));
        const Rect32 last = Bounds(kBase, static_cast<INT16>(-4 - (3 * run + 2)), static_cast<INT16>(3 * run + 2));
        const Rect32 outer = Bounds(kOuter, static_cast<INT16>(-4 - (3 * run + 2)), run);
        EXPECT_NEAR((outer.left + outer.right) / 2.0, (first.left + last.right) / 2.0, 1.0) << run;
        // A row further out, below the base row.
        EXPECT_LT(outer.top, first.top);
        EXPECT_LT(outer.bottom, first.bottom);
    }
    // Spans of 1: a label under every group.
    Renew();
    MakeNested(1);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kOuter), 6);
}

TEST_F(NestedAxis, AGroupWithoutADescriptionGetsNoLabels) {
    MakeNested(1, 4);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kBase), 5);
    EXPECT_EQ(Count(kBase, -8, -3), 0);
    EXPECT_EQ(Count(kOuter), 5);
}

TEST_F(NestedAxis, HostLevelCountsAreHeldToTheRecord) {
    MakeNested(1);
    for (auto &[column, texts] : sheet.nestedInfo) {
        texts.resize(40, "L");
        sheet.nestedSpans[column].assign(40, 1);
    }
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kBase + 31), 6);
    EXPECT_EQ(Count(kBase + 32), 0);
}

std::vector<INT16> *gIds = nullptr;

INT16 RecordId(DrawEnvironment *, INT16, INT16 id, INT16, INT16, INT16, const void *, AreaInst *, LineInst *,
               FontInst *, const void *) {
    if (gIds) gIds->push_back(id);
    return 1;
}

// Drawn straight, in detection only: with the depth look the labels stay,
// the grid and axis lines go.
TEST_F(NestedAxis, DepthLookDrawsNoLines) {
    for (INT16 depthLook : {INT16{0}, INT16{1}}) {
        SCOPED_TRACE(depthLook);
        Renew();
        MakeNested(3);
        graph->opt2D.bDepthLook = depthLook;
        NumAxis &axis = graph->LObj.axes[kAxisCategory];
        axis.majorTick.bPresent = 1;
        Box16 box = charttest::kFrame;
        std::vector<INT16> ids;
        gIds = &ids;
        env->pfnDetHook = RecordId;
        MEMHDL list = nullptr;
        DESetDrawProcs(env, 1);
        DESetDetList(env, &list);
        {
            acctest::Bound bound(graph);
            EXPECT_EQ(DoHalvornMDOrdAxis(env, graph, bound.get(), &axis, &box, 0, 0, 0), 0);
        }
        env->pfnDetHook = nullptr;
        gIds = nullptr;
        DESetDetList(env, nullptr);
        FreeDetListHandle(&list);
        auto count = [&](INT16 id) { return std::count(ids.begin(), ids.end(), id); };
        EXPECT_EQ(count(kBase), 6);
        EXPECT_EQ(count(kOuter), 2);
        const auto lines = count(axis.nObjectId) + count(axis.majorTick.nObjectId);
        EXPECT_EQ(lines > 0, depthLook == 0) << lines;
    }
}

}  // namespace
