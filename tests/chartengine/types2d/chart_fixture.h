// A graph over a host sheet drawn by dry runs into the 640 x 480 test
// environment, and the detection nodes the runs leave.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../core/acc_fixture.h"
#include "../core/test_draw_env.h"
#include "drawenv.h"
#include "recording_procs.h"
#include "vz_pipeline.h"

namespace charttest {

constexpr Box16 kFrame = {-12000, 12000, 12000, -12000};

// An x and a value axis over the test frame, 24000 units each, for drawers
// handed an axis space directly.
struct FrameAxes {
    NumAxis x{}, y{};
    ScaleSettings xs{}, ys{};
    AxisSpace space{};

    FrameAxes(REAL xMin, REAL xMax, REAL yMin, REAL yMax) {
        x.fMin = xMin, x.fMax = xMax;
        y.fMin = yMin, y.fMax = yMax;
        space.plotBox = kFrame;
        space.pCatAxis = &x;
        space.pValueAxis = &y;
        space.pCatSettings = &xs;
        space.pValueSettings = &ys;
        space.nCatLength = space.nValueLength = 24000;
    }
    FrameAxes(const FrameAxes &) = delete;
    FrameAxes &operator=(const FrameAxes &) = delete;
};

class ChartTest : public acctest::AccTest {
protected:
    DrawEnvironment *env = nullptr;

    void SetUp() override {
        AccTest::SetUp();
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        FreeDrawEnvPtr(env);
        GloResetDetNodeStats();
        AccTest::TearDown();
    }
    // The graph takes the type and the sheet, in the test frame.
    void Make(const char *type, INT16 layout, acctest::HostSheet s) {
        sheet = std::move(s);
        SetType(type);
        Install(acctest::Mode::kHost);
        graph->LObj.rcFrame = kFrame;
        graph->opt2D.nRiserLayout = layout;
    }
    void Kinds(std::initializer_list<INT16> kinds) {
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, static_cast<INT16>(kinds.size())));
        INT16 s = 0;
        for (INT16 k : kinds) graph->DLObj.serDepLook.items[s++].nRiserKind = k;
    }
    INT16 DryRun() { return DryRunTheGraph(env, graph, 1, 1, 1); }
    // The pipeline's dry run lays the chart out and answers; the drawer its
    // dispatch entry names then draws again in `box` (the frame when null),
    // its status in *drawn, inside `wrap` (which sets up what records it).
    template <class Wrap>
    INT16 RedrawInside(const Box16 *box, INT16 *drawn, Wrap wrap) {
        const INT16 status = DryRun();
        const vzlayout::ChartDrawerEntry entry = vzlayout::DrawerEntry(graph->LObj.nTypeIndex);
        EXPECT_NE(entry.draw, nullptr);
        if (!entry.draw) return status;
        acctest::Bound b(graph);
        wrap([&] { *drawn = entry.draw(env, graph, b.get(), box ? box : &graph->LObj.rcFrame, entry.argument); });
        return status;
    }
    // Redrawn in `box` into the recorders.
    INT16 RedrawByEntry(const Box16 &box, std::vector<Call> *calls, INT16 *drawn) {
        calls->clear();
        return RedrawInside(&box, drawn, [&](auto draw) {
            ProcRecorder rec(env, calls);
            draw();
        });
    }
    // Redrawn in the frame with `procs` in place of the environment's.
    INT16 DryRunThenRedraw(const DrawProcs &procs, INT16 *drawerStatus) {
        return RedrawInside(nullptr, drawerStatus, [&](auto draw) {
            const DrawProcs saved = env->drawProcs;
            env->drawProcs = procs;
            draw();
            env->drawProcs = saved;
        });
    }
    const DetNode *Node(INT16 id, INT16 series, INT16 group) {
        DetNodeRef ref{};
        if (GetDetNode(graph, id, series, group, 0, &ref) != 1) return nullptr;
        return LockDetNodeRef(&ref);
    }
    // Nodes of an object; series or group -3 match any.
    INT16 Count(INT16 id, INT16 series = -3, INT16 group = -3) {
        INT16 n = 0;
        DetNodeRef ref{};
        for (INT16 found = GetDetNode(graph, id, series, group, 0, &ref); found == 1;
             found = GetNextDetNode(graph, id, series, group, 0, &ref))
            ++n;
        return n;
    }
    template <typename Visit>
    void EachNode(INT16 id, Visit visit) {
        DetNodeRef ref{};
        for (INT16 found = GetDetNode(graph, id, -3, -3, 0, &ref); found == 1;
             found = GetNextDetNode(graph, id, -3, -3, 0, &ref))
            visit(*LockDetNodeRef(&ref));
    }
};

}  // namespace charttest
