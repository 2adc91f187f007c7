// A graph with a draw environment in detection-only mode (640 x 480 device
// pixels) that records into the graph's layers, as a dry run does.
#pragma once

#include "drawenv.h"
#include "graph_fixture.h"
#include "test_draw_env.h"

class DrawnGraphTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
        DESetDrawProcs(env, 1);
        Into(kLayerGraph);
    }
    void TearDown() override {
        FreeDrawEnvPtr(env);
        GloResetDetNodeStats();   // the statistics are process-wide
        GraphTest::TearDown();
    }
    void Into(int layer) { DESetDetList(env, &graph->layers[layer].hDetList); }
    DetNodeRef Ref(INT16 id, INT16 series, INT16 group) {
        DetNodeRef ref{};
        EXPECT_EQ(GetDetNode(graph, id, series, group, 0, &ref), 1) << id << " " << series << " " << group;
        return ref;
    }

    DrawEnvironment *env = nullptr;
    AreaInst area{};
    LineInst line{};
    FontInst font{};
};

// The same with a selection list of the test's own.
class ListedGraphTest : public DrawnGraphTest {
protected:
    void SetUp() override {
        DrawnGraphTest::SetUp();
        list = Select_AllocList();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        Select_FreeList(list);
        DrawnGraphTest::TearDown();
    }

    SelList *list = nullptr;
};
