// The text-chart lookup: which indexes name a text, and the text a box
// names, on tables of no and of three texts.
#include <gtest/gtest.h>

#include "graph.h"

namespace {

class TextLookup : public testing::Test {
protected:
    Graph *graph = nullptr;
    void SetUp() override {
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override { FreeGraphPtr(graph); }
    // A table of n texts without handles, as far as the lookup reads it.
    void Texts(INT16 n) {
        ASSERT_TRUE(VarResize(graph->tcTexts, n));
        for (INT16 i = 0; i < n; ++i) graph->tcTexts.items[i] = TCText{nullptr, i, nullptr, nullptr};
        graph->nTCTexts = n;
    }
};

TEST_F(TextLookup, IndexesAndBoxesAgainstTheCount) {
    struct Case {
        INT16 texts, index, inRange;
    } cases[] = {
        {0, 0, 0}, {0, -1, 0}, {0, 1, 0},                      // no entries: nothing valid
        {3, 0, 1}, {3, 2, 1}, {3, 3, 0}, {3, 4, 0}, {3, -1, 0}, // count - 1 is the last
        {3, -32768, 0}, {3, 32767, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.texts << " texts, index " << c.index);
        Texts(c.texts);
        EXPECT_EQ(IsTCTextInRange(graph, c.index), c.inRange);
        TCBox box{};
        box.nKind = 5;
        box.nTextIndex = c.index;
        const TCText *text = GetTCTextOfBox(graph, &box);
        if (c.inRange) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text, &graph->tcTexts.items[c.index]);
            EXPECT_EQ(text->nBoxIndex, c.index);
        } else {
            EXPECT_EQ(text, nullptr);
        }
    }
    Texts(0);
}

}  // namespace
