// Moving and arranging selected objects: geode moves with their update
// areas, undo, the alignments, joins, sizes and centring with the range
// rule, the update list and the undo state.
#include <cstring>
#include <vector>

#include "drawing_fixture.h"

namespace {

// Flattens a rectangle in the order left, top, right, bottom, so one comparison covers all four
// edges and a failure prints them. The expected vectors below are written in that order, with top
// above bottom because virtual y grows upwards.
std::vector<INT32> V(const Rect32 &r) { return {r.left, r.top, r.right, r.bottom}; }

// The order of Object calls is the order of the selection, which matters because several
// operations take the first selected item as their anchor.
class Arrange : public ListedGraphTest {
protected:
    // Records a movable object's node and selects it (a geode item).
    SelItem *Object(INT16 id, Rect32 r) {
        // The drawing call takes 16-bit coordinates, so a rectangle outside that range would be
        // narrowed here before any node is recorded.
        DrawRect(env, &area, &line, static_cast<INT16>(r.left), static_cast<INT16>(r.top),
                 static_cast<INT16>(r.right), static_cast<INT16>(r.bottom), id, 0, 0, nullptr, 0);
        const DetNodeRef ref = Ref(id, 0, 0);
        // Selecting works from a node that has been drawn, so the DrawRect above has to come
        // first; the reference repeats its id, series 0 and group 0.
        SelItem *item = Select_AddItem(graph, list, &ref);
        EXPECT_NE(item, nullptr);
        // The fallback of -1 lets a failed selection be reported instead of dereferencing null. A
        // fatal assertion is not possible in a function that returns a value.
        EXPECT_EQ(item ? item->kind : -1, 2);
        return item;
    }
    // Lets one test run several independent cases. Without it an earlier case's item would still
    // be the first in the list, and its areas would be counted with the new ones.
    void Fresh() {
        Select_ClearList(list);
        FreeDetListHandle(&graph->layers[kLayerGraph].hDetList);
        Update_ClearList(graph);
    }
    // Reads the rectangle through the geode, not from item->bounds, so a test sees where the
    // object really went. The alignment test checks that the two agree.
    Rect32 GeodeRect(const SelItem *item) {
        Rect32 r{};
        GetRectGeodeInfo(item->handle, &r);
        return r;
    }
    // Copies the areas in list order, which the tests index: a move puts the area left behind at 0
    // and the area newly covered at 1.
    std::vector<Rect32> Updates() {
        std::vector<Rect32> out;
        for (UpdateEntry *e = Update_GetFirstItem(graph); e; e = Update_GetNextItem(e)) {
            Rect32 r{};
            Update_GetInvalRect(e, &r);
            out.push_back(r);
        }
        return out;
    }
    // The redraw area of an object: grown by its line, three device units
    // on every side.
    Rect32 Expected(Rect32 r, INT32 lineWidth) {
        // Top grows by addition and bottom by subtraction in virtual units: (0, 100, 100, 0) with
        // a line of 20 becomes (-20, 120, 120, -20).
        r = {r.left - lineWidth, r.top + lineWidth, r.right + lineWidth, r.bottom - lineWidth};
        vdRect(env, &r);
        // Device y runs the other way, so subtracting 3 from the top enlarges the area here. The
        // three units have to be added between the two conversions, as their virtual size depends
        // on the environment.
        Rect32 d{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
        dvRect(env, &d);
        return d;
    }
};

TEST_F(Arrange, AlignTopsToTheHighestOrToTheFirst) {
    SelItem *a = Object(3, {0, 100, 50, 0});
    SelItem *b = Object(4, {100, 300, 150, 250});
    SelItem *c = Object(5, {200, 200, 250, 100});
    // Mode 0 looks for the extreme edge: the tops are 100, 300 and 200, so all go to 300. Item c
    // rises by 100 and keeps its height, ending at 300 and 200.
    EXPECT_EQ(AlignSelList_Top(env, graph, list, 0), 0);
    for (SelItem *i : {a, b, c}) EXPECT_EQ(GeodeRect(i).top, 300);
    EXPECT_EQ(V(GeodeRect(c)), (std::vector<INT32>{200, 300, 250, 200}));
    EXPECT_EQ(V(c->bounds), V(GeodeRect(c)));
    // Object 5 is the title, so moving its geode must also reach the layout box in the graph.
    EXPECT_EQ(graph->LObj.rcTitle.top, 300);

    const Rect32 up{0, 500, 50, 400};
    ASSERT_EQ(MoveSelectedItem(env, graph, a, &up), 0);
    // Mode 1 takes the first item's edge, now 500. Item b, 50 high, then ends at 450 and c at 400,
    // so the bottom alignment that follows has one item left to lower.
    EXPECT_EQ(AlignSelList_Top(env, graph, list, 1), 0);
    for (SelItem *i : {a, b, c}) EXPECT_EQ(GeodeRect(i).top, 500);
    EXPECT_EQ(AlignSelList_Bottom(env, graph, list, 0), 0);
    for (SelItem *i : {a, b, c}) EXPECT_EQ(GeodeRect(i).bottom, 400);
    // All three are 50 wide, so once the right edges meet at 250 the left edges already stand at
    // 200.
    EXPECT_EQ(AlignSelList_Right(env, graph, list, 0), 0);
    for (SelItem *i : {a, b, c}) EXPECT_EQ(GeodeRect(i).right, 250);
    EXPECT_EQ(AlignSelList_Left(env, graph, list, 1), 0);
    for (SelItem *i : {a, b, c}) EXPECT_EQ(GeodeRect(i).left, 200);
}

// Each case: the first item at (0, 100, 100, 0), the second where given,
// one operation, the second's new rectangle.
TEST_F(Arrange, JoinsSizesAndCentres) {
    // The operations differ in their extra arguments, so each case wraps its call in a lambda
    // without captures, which converts to this common function pointer.
    struct Case {
        const char *name;
        Rect32 second;
        INT16 (*op)(DrawEnvironment *, Graph *, SelList *);
        Rect32 expected;
    };
    // Joining places the second item against an edge of the first: above it, the bottom goes to
    // 100; to its right, the left goes to 100. Sizing keeps the centre: 1000 to 1200 has its
    // centre at 1100, so a width of 100 gives 1050 to 1150. Centring keeps the size: 200 wide
    // around 50 gives -50 to 150.
    const Case cases[] = {
        {"join to first, right side", {150, -200, 250, -300},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinToFirst(e, g, l); }, {100, 100, 200, 0}},
        {"join to first, above", {20, 250, 60, 150},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinToFirst(e, g, l); }, {0, 200, 100, 100}},
        {"join vertically keeping the width", {300, 500, 350, 400},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinVert(e, g, l, 0); }, {300, 200, 350, 100}},
        {"join vertically taking the width", {300, 500, 350, 400},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinVert(e, g, l, 1); }, {0, 200, 100, 100}},
        {"join horizontally taking the height", {500, 80, 600, 20},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinHoriz(e, g, l, 1); }, {100, 100, 200, 0}},
        {"join horizontally keeping the height", {-500, 80, -400, 20},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return JoinHoriz(e, g, l, 0); }, {-100, 80, 0, 20}},
        {"inside edges", {130, 260, 170, 230},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return AlignInsideEdges(e, g, l, 1, 1); }, {100, 130, 140, 100}},
        {"centre on the first", {1000, 1100, 1200, 1000},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return AlignSelList_Center(e, g, l, 1, 1); }, {-50, 100, 150, 0}},
        {"centre horizontally only", {1000, 1100, 1200, 1000},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return AlignSelList_Center(e, g, l, 1, 0); },
         {-50, 1100, 150, 1000}},
        {"same size", {1000, 1100, 1200, 1000},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return MakeSameSize(e, g, l, 1, 1); }, {1050, 1100, 1150, 1000}},
        {"same width only", {1000, 1300, 1200, 1000},
         [](DrawEnvironment *e, Graph *g, SelList *l) { return MakeSameSize(e, g, l, 1, 0); }, {1050, 1300, 1150, 1000}},
    };
    for (const Case &c : cases) {
        Fresh();
        Object(2, {0, 100, 100, 0});
        SelItem *second = Object(5, c.second);
        EXPECT_EQ(c.op(env, graph, list), 0) << c.name;
        EXPECT_EQ(V(GeodeRect(second)), V(c.expected)) << c.name;
        // The first item is the reference for all these operations and must not move itself.
        EXPECT_EQ(V(GeodeRect(list->pFirstItem)), (std::vector<INT32>{0, 100, 100, 0})) << c.name;
    }
}

TEST_F(Arrange, CenterOnPageUsesTheVirtualRectangle) {
    Rect32 page{};
    DEGetVirtRect(env, &page);
    SelItem *a = Object(5, {1000, 1100, 1200, 1000});
    EXPECT_EQ(CenterOnPage(env, graph, list, 1, 1), 0);
    const INT32 cx = (page.left + page.right) / 2, cy = (page.top + page.bottom) / 2;
    // The object is 200 wide and 100 high. The top is written as bottom plus height, so the size
    // stays exact whichever way the division rounded the centre.
    EXPECT_EQ(V(GeodeRect(a)), (std::vector<INT32>{cx - 100, cy - 50 + 100, cx + 100, cy - 50}));
}

// An item whose target lies beyond the virtual space stays where it is and
// the result is 10; the others still move.
TEST_F(Arrange, TargetsBeyondTheVirtualSpaceStayPut) {
    Object(2, {-15000, 100, 15000, 0});
    SelItem *far = Object(5, {9900, 100, 10100, 0});
    SelItem *near = Object(4, {-100, 300, 100, 200});
    // The first item is 30000 wide. Around far's centre of 10000 that would reach from -5000 to
    // 25000, beyond the limit of 16383, while around near's centre of 0 it gives -15000 to 15000
    // and fits.
    EXPECT_EQ(MakeSameSize(env, graph, list, 1, 0), 10);
    EXPECT_EQ(V(GeodeRect(far)), (std::vector<INT32>{9900, 100, 10100, 0}));
    EXPECT_EQ(V(GeodeRect(near)), (std::vector<INT32>{-15000, 300, 15000, 200}));
    // A top of 16384 is one past the largest virtual coordinate, so this pins the edge of the
    // range.
    const Rect32 beyond{0, 16384, 10, 0};
    EXPECT_EQ(MoveSelectedItem(env, graph, near, &beyond), 10);
}

TEST_F(Arrange, AMoveRecordsTwoAreasAndUndoesOnce) {
    // A line width other than zero makes the line's share of the redraw area visible in the
    // comparison.
    line.nWidth = 20;
    SelItem *title = Object(5, {0, 100, 100, 0});
    const Rect32 to{1000, 2000, 3000, 1000};
    ASSERT_EQ(MoveSelectedItem(env, graph, title, &to), 0);
    EXPECT_EQ(V(GeodeRect(title)), V(to));
    // The rectangle from before the move is kept on the item, and undo goes back to it.
    EXPECT_EQ(V(title->originalBounds), (std::vector<INT32>{0, 100, 100, 0}));
    auto areas = Updates();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(V(areas[0]), V(Expected({0, 100, 100, 0}, 20)));
    EXPECT_EQ(V(areas[1]), V(Expected(to, 20)));
    // Checks the growth without relying on Expected: the line alone would give -20 and 120, so the
    // device units must have pushed both edges further out.
    EXPECT_LT(areas[0].left, -20);
    EXPECT_GT(areas[0].top, 120);
    EXPECT_EQ(Update_GetFirstItem(graph)->objectId, 5);

    // Undo is itself a move and records two more areas. The second call finds the item back in
    // place and adds none, so the count stays at 4.
    EXPECT_EQ(UndoSelListMove(env, graph, list), 0);
    EXPECT_EQ(V(GeodeRect(title)), (std::vector<INT32>{0, 100, 100, 0}));
    EXPECT_EQ(Updates().size(), 4u);
    EXPECT_EQ(UndoSelListMove(env, graph, list), 0);
    EXPECT_EQ(V(GeodeRect(title)), (std::vector<INT32>{0, 100, 100, 0}));
    EXPECT_EQ(Updates().size(), 4u);
    EXPECT_EQ(Update_ClearList(graph), 0);
    EXPECT_TRUE(Updates().empty());
    EXPECT_EQ(Update_ClearList(nullptr), 7);

    // The frame's new area is the whole virtual space.
    SelItem *frame = Object(2, {0, 100, 100, 0});
    ASSERT_EQ(MoveSelectedItem(env, graph, frame, &to), 0);
    // The list was cleared above, so index 1 is again the newly covered area of this one move.
    EXPECT_EQ(V(Updates()[1]), (std::vector<INT32>{-16383, 16383, 16383, -16383}));
}

TEST_F(Arrange, OnlyGeodesAndGroupsMove) {
    DrawRect(env, &area, &line, 0, 100, 100, 0, 286, 0, 0, nullptr, 0);
    const DetNodeRef bar = Ref(286, 0, 0);
    SelItem *item = Select_AddItem(graph, list, &bar);
    const Rect32 to{0, 200, 200, 0};
    // Object 286 is neither a geode nor a group, so the move answers 1 and leaves no area behind.
    EXPECT_EQ(MoveSelectedItem(env, graph, item, &to), 1);
    EXPECT_TRUE(Updates().empty());

    // A group moves its members to their places scaled into the new rectangle.
    Fresh();
    SelItem *member = Object(5, {0, 100, 100, 0});
    // The group is built by hand and is not in the list itself; pObject points at the list whose
    // items are its members.
    SelItem group{};
    group.kind = 3;
    group.objectId = 9999;
    group.bounds = {0, 200, 200, 0};
    group.pObject = list;
    // The group doubles from 200 to 400 on each axis with its lower left corner fixed at 0, so the
    // member's 100 by 100 becomes 200 by 200.
    const Rect32 doubled{0, 400, 400, 0};
    EXPECT_EQ(MoveSelectedItem(env, graph, &group, &doubled), 0);
    EXPECT_EQ(V(GeodeRect(member)), (std::vector<INT32>{0, 200, 200, 0}));
    EXPECT_EQ(V(group.bounds), V(doubled));
    EXPECT_EQ(Updates().size(), 4u);
}

TEST_F(Arrange, RunningOutOfMemoryIsReported) {
    SelItem *title = Object(5, {0, 100, 100, 0});
    const Rect32 to{0, 200, 200, 0};
    // Emptied so that reported[0] can only come from the move below.
    reported.clear();
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(MoveSelectedItem(env, graph, title, &to), 8);
    // Lifted before the next assertion, because a fatal failure leaves the test at once and would
    // otherwise keep later tests without memory.
    vzcore::SetHeapGrantLimit(-1);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].id, 8);
    EXPECT_EQ(graph->nErrorID, 8);
    // Memory is available again, yet the first add after the failed move still answers null and
    // the second gets its entry, so the order of these two lines matters.
    EXPECT_EQ(Update_AddRect2List(graph, 1, 0, 0, &to), nullptr);
    EXPECT_NE(Update_AddRect2List(graph, 1, 0, 0, &to), nullptr);
}

TEST_F(Arrange, UndoStateAndLinkedLists) {
    EXPECT_EQ(SetUndoStatus(graph, 3), 3);
    EXPECT_EQ(GetUndoStatus(graph), 3);
    EXPECT_EQ(SetUndoMode(2), 2);
    EXPECT_EQ(IsUndoListEmpty(graph), 1);
    // The list functions take untyped nodes, so the link has to be the first member.
    struct Link {
        Link *next;
        int value;
    };
    Link a{nullptr, 1}, b{nullptr, 2};
    void *head = nullptr;
    PrependToLL(&a, &head);
    PrependToLL(&b, &head);
    // A null node is ignored and the head stays at b.
    PrependToLL(nullptr, &head);
    EXPECT_EQ(head, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    graph->pUndoList = head;
    EXPECT_EQ(IsUndoListEmpty(graph), 0);
    // The nodes live on this function's stack, so the graph must not keep a pointer to them when
    // the fixture is torn down.
    graph->pUndoList = nullptr;
}

}  // namespace
