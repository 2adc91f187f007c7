/*
 * Checks that the boxes and texts of a text chart keep naming each other by the right index while
 * entries are deleted. A box holds the index of the text it shows and a text holds the index of
 * its box, so removing an entry from either table means renumbering links in both. The tests fill
 * the tables with AddBox and AddText, delete, and compare the two directions of links with the
 * expected lists. The last two tests write and read back the positions and the data range of the
 * graph's data look.
 */
#include <vector>

#include "graph_fixture.h"

namespace {

class TextChartTest : public GraphTest {
protected:
    // Position i of the result belongs to box i. TextBoxes gives the opposite direction, from text
    // to box, and -1 in either means that there is no partner.
    std::vector<INT16> BoxTexts() const {
        std::vector<INT16> v;
        for (INT16 i = 0; i < graph->nTCBoxes; ++i) v.push_back(graph->tcBoxes.items[i].nTextIndex);
        return v;
    }
    std::vector<INT16> TextBoxes() const {
        std::vector<INT16> v;
        for (INT16 i = 0; i < graph->nTCTexts; ++i) v.push_back(graph->tcTexts.items[i].nBoxIndex);
        return v;
    }
    // Each table's length is kept twice, in the table itself and in a counter of the graph. A
    // deletion has to change both.
    void CheckCounts() const {
        EXPECT_EQ(VarCount(graph->tcBoxes), graph->nTCBoxes);
        EXPECT_EQ(VarCount(graph->tcTexts), graph->nTCTexts);
    }
};

TEST_F(TextChartTest, DeletingTheFirstOfThreeRenumbersTheRest) {
    AddText(AddBox(kTCTextBox, 0));
    AddText(AddBox(kTCTextBox, 1));
    AddText(AddBox(kTCTextBox, 2));
    // Text 0 goes with box 0, so boxes 1 and 2 become 0 and 1, and so do their texts. Both
    // directions of links and each box's own index have to move down.
    EXPECT_EQ(DeleteTCBox(graph, 0), 0);
    ASSERT_EQ(graph->nTCBoxes, 2);
    EXPECT_EQ(graph->tcBoxes.items[0].nOwnIndex, 0);
    EXPECT_EQ(graph->tcBoxes.items[1].nOwnIndex, 1);
    EXPECT_EQ(BoxTexts(), (std::vector<INT16>{0, 1}));
    EXPECT_EQ(TextBoxes(), (std::vector<INT16>{0, 1}));
    CheckCounts();
    EXPECT_TRUE(reported.empty());
}

TEST_F(TextChartTest, BadIndexReportsAndChangesNothing) {
    AddText(AddBox(kTCTextBox, 0));
    AddBox(3, -1);
    AddBox(15, -1);
    // With three boxes, 3 is the first index past the end, and -1 lies below the range. The result
    // is 0 just as for a good index, so the report is what reveals the failure.
    for (INT16 bad : {5, 3, -1}) {
        EXPECT_EQ(DeleteTCBox(graph, bad), 0);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back().id, 2309);
        EXPECT_EQ(reported.back().errorClass, 1);
        EXPECT_EQ(reported.back().record, graph);
    }
    EXPECT_EQ(graph->nErrorID, 2309);
    EXPECT_EQ(graph->nTCBoxes, 3);
    EXPECT_EQ(graph->nTCTexts, 1);
    EXPECT_EQ(DeleteTCText(graph, 1), 0);
    EXPECT_EQ(graph->nTCTexts, 1);
    EXPECT_EQ(IsBoxInRange(graph, 2), 1);
    EXPECT_EQ(IsBoxInRange(graph, 3), 0);
    EXPECT_EQ(IsGraphBox(&graph->tcBoxes.items[2]), 1);
    EXPECT_EQ(IsGraphBox(&graph->tcBoxes.items[0]), 0);
}

// A text box takes its text along; later texts' boxes move down by one.
TEST_F(TextChartTest, DeletingATextBoxDeletesItsText) {
    const INT16 b0 = AddBox(5, 1);  // shows text 1
    const INT16 b1 = AddBox(kTCTextBox, 0);
    const INT16 b2 = AddBox(kTCTextBox, 2);
    AddText(b1);
    AddText(b0);
    AddText(b2);
    // Text 0 belongs to b1 and goes with it. Text 1 becomes 0 and stays with box 0, text 2 becomes
    // 1, and its box moves from 2 to 1.
    DeleteTCBox(graph, b1);
    EXPECT_EQ(graph->nTCTexts, 2);
    EXPECT_EQ(TextBoxes(), (std::vector<INT16>{0, 1}));
    EXPECT_EQ(BoxTexts(), (std::vector<INT16>{0, 1}));
    EXPECT_EQ(graph->tcBoxes.items[1].nOwnIndex, 1);
    CheckCounts();
}

// A box that only shows a text leaves it shown by no box.
TEST_F(TextChartTest, DeletingAShowingBoxClearsTheBackReference) {
    AddBox(7, 0);
    AddBox(kTCTextBox, 1);
    AddText(0);
    AddText(1);
    // The text stays in the table, so the remaining box still shows text 1. That text's box moves
    // from index 1 to 0.
    DeleteTCBox(graph, 0);
    EXPECT_EQ(TextBoxes(), (std::vector<INT16>{-1, 0}));
    EXPECT_EQ(BoxTexts(), (std::vector<INT16>{1}));
}

// Texts shown by a deleted box of any kind are shown by no box afterwards,
// never by the box that stood before it.
TEST_F(TextChartTest, DeletingAnyShowingBoxUnlinksItsTexts) {
    for (INT16 kind : {0, 7, 11, 13, 21}) {
        SCOPED_TRACE(kind);
        while (graph->nTCBoxes) DeleteTCBox(graph, 0);
        while (graph->nTCTexts) DeleteTCText(graph, 0);
        AddText(AddBox(kTCTextBox, 0));
        AddBox(kind, -1);
        AddText(AddBox(kTCTextBox, 1));
        // Text 2 names box 1, but box 1 names no text. The link can therefore be found only from
        // the text's side, by searching the texts for the deleted box's index.
        AddText(1);
        DeleteTCBox(graph, 1);
        EXPECT_EQ(TextBoxes(), (std::vector<INT16>{0, 1, -1}));
        EXPECT_EQ(graph->tcBoxes.items[1].nOwnIndex, 1);
        CheckCounts();
    }
}

// A box that showed a deleted text shows none, not the text that moved up.
TEST_F(TextChartTest, DeletingATextUnlinksItsViewers) {
    AddBox(2, 1);
    AddBox(3, 2);
    AddBox(4, 0);
    AddText(2);
    AddText(0);
    AddText(1);
    // Box 0 showed text 1 and now shows none, box 1 follows its text from 2 to 1, and box 2 keeps
    // text 0.
    EXPECT_EQ(DeleteTCText(graph, 1), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<INT16>{-1, 1, 0}));
    EXPECT_EQ(TextBoxes(), (std::vector<INT16>{2, 1}));
    CheckCounts();
}

// A text box whose text index names no text deletes no text.
TEST_F(TextChartTest, ATextBoxWithoutItsTextLeavesTheTextsAlone) {
    // The three values mean no text, the first index past the two texts, and one far past the end.
    for (INT16 bad : {-1, 2, 300}) {
        SCOPED_TRACE(bad);
        while (graph->nTCBoxes) DeleteTCBox(graph, 0);
        while (graph->nTCTexts) DeleteTCText(graph, 0);
        AddText(AddBox(kTCTextBox, 0));
        AddText(AddBox(kTCTextBox, 1));
        const INT16 b = AddBox(kTCTextBox, bad);
        EXPECT_EQ(DeleteTCBox(graph, b), 0);
        EXPECT_EQ(graph->nTCTexts, 2);
        EXPECT_EQ(TextBoxes(), (std::vector<INT16>{0, 1}));
        EXPECT_EQ(BoxTexts(), (std::vector<INT16>{0, 1}));
        CheckCounts();
    }
}

TEST_F(TextChartTest, DeletingEverythingLeavesEmptyTables) {
    // The loop below deletes index 0 each time, which works because the remaining boxes move down.
    // The texts are never deleted directly; they go along with their boxes.
    for (INT16 i = 0; i < 4; ++i) AddText(AddBox(kTCTextBox, i));
    while (graph->nTCBoxes) DeleteTCBox(graph, 0);
    EXPECT_EQ(graph->nTCTexts, 0);
    CheckCounts();
}

TEST_F(GraphTest, DataLookPositionsRoundTrip) {
    using Get = void (*)(Graph *, INT16 *, INT16 *);
    using Set = void (*)(Graph *, INT16, INT16);
    const std::pair<Get, Set> pairs[] = {
        {DLGetTitlePos, DLSetTitlePos},           {DLGetSubTitlePos, DLSetSubTitlePos},
        {DLGetFootNotePos, DLSetFootNotePos},     {DLGetSeriesTitlePos, DLSetSeriesTitlePos},
        {DLGetGroupsTitlePos, DLSetGroupsTitlePos}, {DLGetY1TitlePos, DLSetY1TitlePos},
        {DLGetY2TitlePos, DLSetY2TitlePos},       {DLGetSeriesHeaderPos, DLSetSeriesHeaderPos},
        {DLGetGroupsHeaderPos, DLSetGroupsHeaderPos}, {DLGetStacksHeaderPos, DLSetStacksHeaderPos},
    };
    INT16 k = 0;
    // Each pair gets values of its own, such as 13 and -3 for k = 3, and all are written before
    // any is read. Two positions sharing storage would show up as an overwritten value.
    for (auto [get, set] : pairs) set(graph, static_cast<INT16>(10 + k), static_cast<INT16>(-k)), ++k;
    k = 0;
    for (auto [get, set] : pairs) {
        INT16 row = 0, column = 0;
        get(graph, &row, &column);
        EXPECT_EQ(row, 10 + k);
        EXPECT_EQ(column, -k);
        ++k;
    }
    DLSetDataRange(graph, 3, 36, 12, 40);
    INT16 fc, fr, lc, lr;
    DLGetDataRange(graph, &fc, &fr, &lc, &lr);
    EXPECT_EQ(fc, 3);
    EXPECT_EQ(fr, 36);
    EXPECT_EQ(lc, 12);
    EXPECT_EQ(lr, 40);
}

TEST_F(GraphTest, DataLookStartsWithTheStandardSheet) {
    INT16 row, column;
    DLGetY2TitlePos(graph, &row, &column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 0);
    DLGetGroupsHeaderPos(graph, &row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 3);
    INT16 fc, fr, lc, lr;
    DLGetDataRange(graph, &fc, &fr, &lc, &lr);
    EXPECT_EQ(fr, 4);
    // The starting value of lr, 3, is lower than the 4 of fr, so code reading the range cannot
    // assume that lr is at least fr.
    EXPECT_EQ(lr, 3);
    ASSERT_EQ(VarCount(graph->DLObj.rangeList), 1);
    EXPECT_EQ(graph->DLObj.rangeList.items[0].firstColumn, 4);
}

}  // namespace
