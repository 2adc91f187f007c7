// Graph-level test set-up: a fresh graph per test, and helpers that give it
// series and text-chart boxes the way the engine's own modules would.
#pragma once

#include "core_fixture.h"
#include "graph.h"

class GraphTest : public CoreTest {
protected:
    Graph *graph = nullptr;

    void SetUp() override {
        CoreTest::SetUp();
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }

    void TearDown() override {
        FreeGraphPtr(graph);
        CoreTest::TearDown();
    }

    // A host-bound graph with `n` series whose looks exist.
    void GiveSeries(INT16 n) {
        GraphDataInfo info{};
        info.nRows = n;
        info.nColumns = 3;
        info.nPages = 1;
        SetGraphDataInfo(graph, &info);
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, n));
    }

    // Appends a box with its own instruments; returns its index.
    INT16 AddBox(INT16 kind, INT16 textIndex) {
        const INT16 index = graph->nTCBoxes;
        EXPECT_TRUE(VarResize(graph->tcBoxes, static_cast<INT16>(index + 1)));
        TCBox &box = graph->tcBoxes.items[index];
        box.pArea = AllocAreaInst();
        box.pLine = AllocLineInst();
        box.frame.pArea = AllocAreaInst();
        box.frame.pLine = AllocLineInst();
        box.hContent = _AllocHandle(24, "test", __LINE__);
        box.pBlock1 = _AllocPtr(8, "test", __LINE__);
        box.nKind = kind;
        box.nTextIndex = textIndex;
        box.nOwnIndex = index;
        graph->nTCBoxes = static_cast<INT16>(index + 1);
        return index;
    }

    // Appends a text shown by box `boxIndex`; returns its index.
    INT16 AddText(INT16 boxIndex) {
        const INT16 index = graph->nTCTexts;
        EXPECT_TRUE(VarResize(graph->tcTexts, static_cast<INT16>(index + 1)));
        TCText &text = graph->tcTexts.items[index];
        text.hText = _AllocHandle(16, "test", __LINE__);
        text.hFormat = _AllocHandle(16, "test", __LINE__);
        text.pFormatData = text.hFormat;
        text.nBoxIndex = boxIndex;
        graph->nTCTexts = static_cast<INT16>(index + 1);
        return index;
    }
};
