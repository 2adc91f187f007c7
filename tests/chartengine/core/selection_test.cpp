// Selection lists over nodes recorded in a dry run: contents and order,
// selecting by node, rectangle and relation, rebuilding after a redraw,
// list information, handles, bounds and outlines.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing_fixture.h"

namespace {

// Base for the tests here. Nodes are recorded by drawing first, then selected into the list that
// belongs to the graph. Virtual coordinates run y up, so a box has its top above its bottom in
// value, while the device rectangles used for handles and outlines run y down.
class Selection : public ListedGraphTest {
protected:
    // Draws into whichever layer was last chosen with Into. The length of extra is in bytes, so
    // callers pass sizeof. A failed ASSERT here leaves this helper but not the calling test.
    void Bar(INT16 series, INT16 group, INT16 left, INT16 top, INT16 right, INT16 bottom, INT16 id = 286,
             void *extra = nullptr, INT16 extraLength = 0) {
        ASSERT_EQ(DrawRect(env, &area, &line, left, top, right, bottom, id, series, group, extra, extraLength), 0);
    }
    void Title(INT16 id = 5) {
        const Box16 box{-2000, 9000, 2000, 8000};
        ASSERT_EQ(DrawPara(env, &font, &area, &line, &box, "Title", id, 0, 0, nullptr, 0), 0);
    }
    // Looks the node up by id, series and group, so it must have been drawn before. The item is
    // returned so that a test can inspect or alter it in place.
    SelItem *Add(INT16 id, INT16 series, INT16 group) {
        const DetNodeRef ref = Ref(id, series, group);
        return Select_AddItem(graph, list, &ref);
    }
    // Walks from the first item, so comparing the result checks the order of the items as well as
    // which ones are there.
    std::vector<INT16> Series() const {
        std::vector<INT16> out;
        for (SelItem *i = Select_GetFirstItem(list); i; i = Select_GetNextItem(i)) out.push_back(i->series);
        return out;
    }
};

TEST_F(Selection, ItemsKeepTheirOrderWhenOneIsRemoved) {
    for (INT16 s = 0; s < 3; ++s) Bar(s, 0, s * 100, 100, s * 100 + 50, 0);
    for (INT16 s = 0; s < 3; ++s) ASSERT_NE(Add(286, s, 0), nullptr);
    SelItem *second = Select_GetNextItem(Select_GetFirstItem(list));
    EXPECT_EQ(second->bounds.left, 100);
    EXPECT_EQ(second->originalBounds.right, 150);
    EXPECT_EQ(second->kind, 0);
    EXPECT_EQ(second->nHandles, 0);
    // The copy is taken before the removal, because second must not be read once its item has left
    // the list.
    const SelItem probe = *second;
    EXPECT_EQ(Select_RemoveItem(list, second), 0);
    EXPECT_EQ(list->nItemCount, 2);
    EXPECT_EQ(Series(), (std::vector<INT16>{0, 2}));
    // The copy describes an item that is no longer in the list, which gives 1794. That is a
    // different answer from the 7 for a null list.
    EXPECT_EQ(Select_RemoveItem(list, &probe), 1794);
    EXPECT_EQ(Select_RemoveItem(nullptr, &probe), 7);

    EXPECT_EQ(Select_SearchList(list, &probe.ref), nullptr);
    const DetNodeRef third = Ref(286, 2, 0);
    EXPECT_EQ(Select_SearchList(list, &third)->series, 2);
    EXPECT_EQ(Select_SearchGroupList(list, &third), 1);
    EXPECT_EQ(Select_IsObjectSelected(list, 286), 1);
    EXPECT_EQ(Select_IsObjectSelected(list, 5), 0);
    DetNodeRef first{};
    EXPECT_EQ(GetFirstDetNodeRef(list, &first), 0);
    EXPECT_EQ(LockDetNodeRef(&first)->series, 0);
    EXPECT_EQ(Select_ClearList(list), 0);
    // The return value is 0 for an empty list as well as for a filled one, so a caller has to look
    // at the reference: an offset of 0 means there was no first item.
    EXPECT_EQ(GetFirstDetNodeRef(list, &first), 0);
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(Select_ClearList(nullptr), 7);
    // A reference that leads to no recorded node is refused with null. The next call is refused
    // for its null graph, although its reference is good.
    const DetNodeRef stale{1, nullptr, 16};
    EXPECT_EQ(Select_AddItem(graph, list, &stale), nullptr);
    EXPECT_EQ(Select_AddItem(nullptr, list, &third), nullptr);
}

TEST_F(Selection, SelectingANodeExtendsOrReplaces) {
    for (INT16 s = 0; s < 3; ++s) Bar(s, 0, s * 100, 100, s * 100 + 50, 0);
    const DetNodeRef a = Ref(286, 0, 0), b = Ref(286, 1, 0), c = Ref(286, 2, 0);
    // The last argument decides the mode: 1 adds to the selection or toggles, 0 replaces it.
    ASSERT_NE(SelectDetNode(graph, env, list, &a, 1), nullptr);
    ASSERT_NE(SelectDetNode(graph, env, list, &b, 1), nullptr);
    EXPECT_EQ(SelectDetNode(graph, env, list, &a, 1), nullptr);   // selected already: toggled off
    EXPECT_EQ(Series(), (std::vector<INT16>{1}));
    // A null environment is accepted here. The node toggled off above can be selected again, which
    // brings the list back to two items.
    ASSERT_NE(SelectDetNode(graph, nullptr, list, &a, 1), nullptr);
    // With a last argument of 0 both selected items go before series 2 comes in, so the count
    // falls from two to one.
    SelItem *only = SelectDetNode(graph, env, list, &c, 0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(list->nItemCount, 1);
    EXPECT_EQ(Series(), (std::vector<INT16>{2}));
}

TEST_F(Selection, RubberBandTakesOnlyNodesWhollyInside) {
    // A missing rectangle gives -1 rather than 0, and so does a graph without nodes below. A count
    // of 0 is therefore not the sign of either case.
    EXPECT_EQ(SelectDetNodesInRect(graph, kLayerGraph, list, nullptr, env, 0), -1);
    const Rect32 band{0, 1000, 1000, 0};
    EXPECT_EQ(SelectDetNodesInRect(graph, kLayerGraph, list, &band, env, 0), -1);   // nothing drawn yet
    Bar(0, 0, 0, 1000, 1000, 0);      // exactly the band
    Bar(1, 0, 100, 900, 200, 100);    // inside
    Bar(2, 0, 900, 500, 1001, 100);   // one unit out on the right
    Bar(3, 0, 500, 1001, 600, 500);   // one unit out at the top
    Bar(4, 0, 500, 500, 600, -1);     // one unit out at the bottom
    Bar(5, 0, 20000, 100, 20100, 0);  // far away
    // Lies inside the band too and is selected beforehand, so it shows that an earlier selection
    // is neither kept as an extra item nor skipped.
    Bar(9, 0, 0, 10, 10, 0);
    const DetNodeRef kept = Ref(286, 9, 0);
    ASSERT_NE(Select_AddItem(graph, list, &kept), nullptr);
    // The hits are bars 0, 1 and 9. Bar 0 shares every edge with the band, so the edges count as
    // inside, while one unit beyond an edge is enough to drop bars 2, 3 and 4.
    EXPECT_EQ(SelectDetNodesInRect(graph, kLayerGraph, list, &band, env, 0), 3);
    EXPECT_EQ(Series(), (std::vector<INT16>{9, 1, 0}));   // newest node first; the old selection cleared
}

TEST_F(Selection, RebuildDropsWhatVanishedAndFollowsTheRest) {
    for (INT16 s = 0; s < 3; ++s) Bar(s, 0, s * 100, 100, s * 100 + 50, 0);
    // Series 2 gets two nodes, one in group 0 and one in group 1, and neither is drawn again
    // later. These are the two items the rebuild has to drop.
    Bar(2, 1, 300, 100, 350, 0);
    Title();
    for (INT16 s = 0; s < 3; ++s) Add(286, s, 0);
    Add(286, 2, 1);
    SelItem *title = Add(5, 0, 0);
    ASSERT_NE(title, nullptr);
    // The title becomes an item of kind 2, which carries a handle to a geode, whereas a plain bar
    // has kind 0.
    EXPECT_EQ(title->kind, 2);

    // From here on the references in the list belong to freed nodes and must not be locked until
    // Select_RebuildList has renewed them.
    FreeAllDetNodes(graph);   // the next drawing shows two series, moved
    for (INT16 s = 0; s < 2; ++s) Bar(s, 0, s * 100 + 1000, 100, s * 100 + 1050, 0);
    Title();
    // The result counts the dropped items: five were selected, both of series 2 go, and three stay
    // in their old order. The last 0 in the series list below is the title.
    EXPECT_EQ(Select_RebuildList(graph, list), 2);
    EXPECT_EQ(list->nItemCount, 3);
    EXPECT_EQ(Series(), (std::vector<INT16>{0, 1, 0}));
    const SelItem *second = Select_GetNextItem(Select_GetFirstItem(list));
    // The bounds come from the new drawing: series 1 now starts at 1 * 100 + 1000 = 1100 instead
    // of 100.
    EXPECT_EQ(second->bounds.left, 1100);
    EXPECT_NE(LockDetNodeRef(&second->ref), nullptr);
    // The pointer was taken before the rebuild and is still used, so a surviving item has to be
    // updated in place and not replaced by a new one.
    EXPECT_EQ(title->kind, 2);
    ASSERT_NE(title->handle, nullptr);
    Rect32 moved{};
    EXPECT_EQ(GetRectGeodeInfo(title->handle, &moved), 0);
    // The geode behind the handle has to follow the redraw together with the bounds, or the two
    // would disagree about where the title is.
    EXPECT_EQ(moved.left, title->bounds.left);
}

TEST_F(Selection, HandlesSitAroundTheirPoints) {
    Title();
    Bar(0, -1, 100, 3000, 2000, 100, 272);   // a group label
    SelItem *geode = Add(5, 0, 0);
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->nHandles, 8);
    SelItem *label = Add(272, 0, -1);
    // The number of handles is set by hand and must be in place before the calculation, which
    // fills as many rectangles as the item asks for. With 4 the label gets its corners.
    label->nHandles = 4;
    ASSERT_EQ(Select_CalcHandlesList(env, list), 0);

    // vdRect converts to device units in place, so it works on a copy and the item keeps its
    // virtual bounds.
    Rect32 d = geode->bounds;
    vdRect(env, &d);
    // The order is fixed: top left, top right, bottom left, bottom right, then the middles of the
    // top, right, left and bottom edges. An item with four handles uses the first four, so index 3
    // is the bottom right corner in both cases.
    const INT32 points[8][2] = {{d.left, d.top},     {d.right, d.top},           {d.left, d.bottom},
                                {d.right, d.bottom}, {(d.left + d.right) / 2, d.top}, {d.right, (d.top + d.bottom) / 2},
                                {d.left, (d.top + d.bottom) / 2}, {(d.left + d.right) / 2, d.bottom}};
    for (int i = 0; i < 8; ++i) {
        const Rect32 &h = geode->handles[i];
        // A handle reaches two device units to each side of its point, so it is 4 wide and 4 high.
        EXPECT_EQ(h.left, points[i][0] - 2) << i;
        EXPECT_EQ(h.right, points[i][0] + 2) << i;
        EXPECT_EQ(h.top, points[i][1] - 2) << i;
        EXPECT_EQ(h.bottom, points[i][1] + 2) << i;
    }
    Rect32 l = label->bounds;
    vdRect(env, &l);
    EXPECT_EQ(label->handles[3].left, l.right - 2);
    EXPECT_EQ(label->handles[3].bottom, l.bottom + 2);

    // The hit test answers the first item with a handle under the point.
    INT16 index = -1;
    Rect32 bounds{};
    // This is the top right corner of handle 3, which spans l.right - 2 to l.right + 2. It has to
    // hit, so the edges belong to the handle; one unit further right, at l.right + 3, nothing is
    // hit.
    const Point32 onCorner{l.right + 2, l.bottom - 2};
    EXPECT_EQ(Select_HandleHitTest(list, &onCorner, &index, &bounds), label);
    EXPECT_EQ(index, 3);
    // The rectangle handed back holds the item's virtual bounds, 100 on the left as drawn, and not
    // the device rectangle of the handle that was hit.
    EXPECT_EQ(bounds.left, 100);
    const Point32 between{l.right + 3, l.bottom};
    EXPECT_EQ(Select_HandleHitTest(list, &between, &index, &bounds), nullptr);
    EXPECT_EQ(Select_CalcHandlesItem(nullptr, label), 7);
    EXPECT_EQ(Select_DrawXorList(env, list), 0);
    EXPECT_EQ(Select_DrawXorItem(env, nullptr), 7);

    // The selected series: the first item's, or -1 for a label.
    EXPECT_EQ(Select_GetSelectedSeriesID(list), 0);
    // The answer depends on the first item. It is 0 while the title leads the list and turns to 1
    // once the title is removed and the label moves to the front.
    EXPECT_EQ(IsMarkerSelected(list), 0);
    Select_RemoveItem(list, geode);
    EXPECT_EQ(Select_GetSelectedSeriesID(list), 0);
    EXPECT_EQ(IsMarkerSelected(list), 1);
    // Changing the item alone changes the answer, so the series is read from the item and not from
    // its node. An empty list also gives -1, so that value does not tell the two cases apart.
    label->series = -1;
    EXPECT_EQ(Select_GetSelectedSeriesID(list), -1);
    Select_ClearList(list);
    EXPECT_EQ(Select_GetSelectedSeriesID(list), -1);
}

// A line annotation in the graph's list and its node in the annotation
// layer: the item takes the line's ends as its two handles.
TEST_F(Selection, AnnotationLineItemsHaveTwoHandlesAtTheirEnds) {
    // The test owns this block. It starts cleared, so fields not set below are zero, and it has to
    // be freed at the end.
    MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(Anode)), "test", __LINE__);
    auto *anode = static_cast<Anode *>(LockHandle(h));
    anode->type = 5;
    // The same number is passed as the series when the node is drawn below.
    anode->id = 4;
    // The box is 5 units wider than the line on each side. An item with a left edge of -105 has
    // therefore taken its bounds from the annotation and not from the line's end at -100.
    anode->bounds = {-105, 1005, 2005, -5};
    const INT32 ends[4] = {-100, 1000, 2000, 0};
    // The type block of a line begins with its two ends as four INT32 values: x and y of the
    // first, then x and y of the second.
    std::memcpy(&anode->typeBlock, ends, sizeof ends);
    graph->hFirstAnode = graph->hLastAnode = h;
    Into(kLayerAnnotation);
    ASSERT_EQ(DrawLine(env, &line, -100, 1000, 2000, 0, 1033, 4, -3, nullptr, 0), 0);

    SelItem *item = Add(1033, 4, -3);
    ASSERT_NE(item, nullptr);
    // The kind is set by hand so that Select_RebuildItem handles the item as an annotation and
    // fills in its handle, bounds and number of handles.
    item->kind = 1;
    // Success is nonzero here, the reverse of Select_CalcHandlesItem a few lines below, which
    // gives 0.
    ASSERT_NE(Select_RebuildItem(graph, item), 0);
    EXPECT_EQ(item->handle, h);
    EXPECT_EQ(item->nHandles, 2);
    EXPECT_EQ(item->bounds.left, -105);
    ASSERT_EQ(Select_CalcHandlesItem(env, item), 0);
    for (int e = 0; e < 2; ++e) {
        Point32 p{ends[2 * e], ends[2 * e + 1]};
        vdPoint(env, &p);
        const Rect32 &r = item->handles[e];
        EXPECT_EQ(r.right - r.left, 4);
        EXPECT_EQ(r.bottom - r.top, 4);
        // Each handle is its device point plus and minus 2, so the sum of its sides is even and
        // the halving gives the point back without rounding.
        EXPECT_EQ((r.left + r.right) / 2, p.x);
        EXPECT_EQ((r.top + r.bottom) / 2, p.y);
    }
    EXPECT_EQ(Select_GetListInfo(list, 1), 1);
    EXPECT_EQ(Select_GetListInfo(list, 5), 1);
    // The block is unlinked before it is freed, so the graph is not left pointing at released
    // memory.
    graph->hFirstAnode = graph->hLastAnode = nullptr;
    _FreeHandle(h, "test", __LINE__);
}

TEST_F(Selection, ListInformationCountsEachSelector) {
    const INT16 keys[3] = {0, 7, 0};     // only the second key set
    const INT16 all[3] = {1, 2, 3};
    // The cast is needed because Bar takes a pointer to non-const data. The size is 6 bytes for
    // the three keys.
    Bar(0, 0, 0, 10, 10, 0, 286, const_cast<INT16 *>(keys), sizeof keys);
    Bar(1, 0, 0, 10, 10, 0, 286, const_cast<INT16 *>(all), sizeof all);
    Bar(2, 0, 0, 10, 10, 0, 779);
    Title(5);
    Title(2);
    for (INT16 s = 0; s < 3; ++s) Add(s == 2 ? 779 : 286, s, 0);
    Add(5, 0, 0);
    Add(2, 0, 0);
    // This node is in the list already. Select_AddItem takes it a second time, unlike
    // SelectDetNode, which would toggle it off; changing the kind then makes this entry an
    // annotation.
    SelItem *anno = Add(286, 0, 0);
    anno->kind = 1;
    SelGroup group{};
    list->pFirstGroup = &group;

    // plain 286 (second key), plain 286 (all keys), plain 779, geode title,
    // geode frame, annotation.
    const INT16 expected[13] = {6, 2, 2, 3, 0, 3, 1, 3, 1, 3, 1, 1, -1};
    // Selector 0 gives the total of six items. Selector 12 has no meaning and gives -1, as a
    // negative selector does, while a missing list gives 0.
    for (INT16 what = 0; what <= 12; ++what) EXPECT_EQ(Select_GetListInfo(list, what), expected[what]) << what;
    EXPECT_EQ(Select_GetListInfo(list, -1), -1);
    EXPECT_EQ(Select_GetListInfo(nullptr, 0), 0);

    const DetNodeRef bar = Ref(286, 0, 0);
    // The bar is selected in the main list, but the group's own list is still empty. Only
    // membership in a group's list makes a match.
    EXPECT_EQ(CheckGroupsForMatch(list, &bar), nullptr);
    const DetNodeRef unused = Ref(286, 1, 0);
    Select_AddItem(graph, &group.list, &unused);
    EXPECT_EQ(CheckGroupsForMatch(list, &unused), &group);
    // The group lives on the stack, so its items are released and the list lets go of it before
    // the test returns.
    Select_ClearList(&group.list);
    list->pFirstGroup = nullptr;
    EXPECT_EQ(Select_Group(list), 9);
    EXPECT_EQ(Select_UnGroup(list), 9);
    EXPECT_EQ(DEGetPalette(env), 9);
}

TEST_F(Selection, DuplicatesOwnTheirGeodes) {
    Title();
    Bar(0, 0, 0, 10, 10, 0);
    Add(5, 0, 0);
    Add(286, 0, 0);
    SelList *copy = Select_DuplicateList(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nItemCount, 2);
    const SelItem *a = Select_GetFirstItem(list), *b = Select_GetFirstItem(copy);
    // Equality holds although the owning list and the geode handle differ, so neither of them
    // takes part in the comparison.
    EXPECT_TRUE(Select_IsEqual(a, b));
    EXPECT_EQ(b->pList, copy);
    ASSERT_NE(b->handle, nullptr);
    // Each list needs a geode block of its own with the same content. With a shared handle,
    // freeing the copy would take the geode away from the original.
    EXPECT_NE(b->handle, a->handle);
    Rect32 ra{}, rb{};
    GetRectGeodeInfo(a->handle, &ra);
    GetRectGeodeInfo(b->handle, &rb);
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
    EXPECT_TRUE(Select_IsEqual(Select_GetNextItem(a), Select_GetNextItem(b)));
    EXPECT_EQ(Select_FreeList(copy), 1);   // LeakSanitizer and ASan watch both lists go
    EXPECT_EQ(Select_DuplicateList(nullptr), nullptr);
}

TEST_F(Selection, RelatedItemsFollowTheMode) {
    // The two sets share only their first key, 4. A key of 0 stands for no key, so it relates to
    // nothing.
    const INT16 k1[3] = {4, 0, 6}, k2[3] = {4, 5, 0};
    Bar(0, 0, 0, 10, 10, 0, 286, const_cast<INT16 *>(k1), sizeof k1);   // the reference
    Bar(0, 1, 0, 10, 10, 0, 286, const_cast<INT16 *>(k2), sizeof k2);
    Bar(1, 0, 0, 10, 10, 0, 286);
    Bar(0, 0, 0, 10, 10, 0, 260);   // a data label of the same point
    Bar(0, 0, 0, 10, 10, 0, 541);   // a 3D riser of the same point
    Bar(1, 1, 0, 10, 10, 0, 258);
    Into(kLayerBackground);
    // Matches the reference in id, series and group. If this layer were searched, the first case
    // would count 3 instead of 2.
    Bar(0, 0, 0, 10, 10, 0, 286);   // other layers are not searched
    Into(kLayerGraph);
    const DetNodeRef ref = Ref(286, 0, 0);
    ASSERT_NE(LockDetNodeRef(&ref), nullptr);
    // The filter is an object id, or -1 for any object. For mode 1 without a filter, series 0 has
    // four nodes in the graph layer, and leaving out the reference gives 3. With filter 286 only
    // bar g1 and the reference remain, so adding the reference itself gives 2.
    struct Case {
        INT16 mode, addSelf, filter, added;
    } const cases[] = {
        {0, 0, -1, 2},   // the other two bars
        {1, 0, -1, 3},   // series 0: bar g1, label, 3D riser
        {1, 1, 286, 2},  // series 0 among bars, and itself
        {2, 0, -1, 3},   // group 0: bar s1, label, 3D riser
        {3, 0, -1, 1},   // first key 4
        {4, 0, -1, 0},   // its second key is 0
        {5, 0, -1, 0},   // no other node has third key 6
        {6, 0, -1, 1},   // same point, riser objects only: 541
        {6, 0, 260, 0},
        {7, 0, -1, 0},
    };
    for (const Case &c : cases) {
        // Starting from an empty list makes the item count equal to the number just added.
        Select_ClearList(list);
        EXPECT_EQ(Select_AddRelatedItems(graph, list, &ref, c.mode, c.addSelf, c.filter), c.added)
            << c.mode << " " << c.filter;
        EXPECT_EQ(list->nItemCount, c.added);
    }
    const DetNodeRef empty{};
    // A reference without a node gives -1, to be told from 0, which means that no related node was
    // found.
    EXPECT_EQ(Select_AddRelatedItems(graph, list, &empty, 0, 0, -1), -1);
    // A whole series (group -1) relates by series only when it has one.
    Bar(-1, 3, 0, 10, 10, 0, 258);
    const DetNodeRef noSeries = Ref(258, -1, 3);
    Select_ClearList(list);
    EXPECT_EQ(Select_AddRelatedItems(graph, list, &noSeries, 1, 0, -1), 0);
}

TEST_F(Selection, OutlinesFollowTheNodeShape) {
    const INT16 tri[6] = {0, 0, 1000, 0, 0, 1000};
    ASSERT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, tri, 286, 0, 0, nullptr, 0, 100), 0);
    const Rect32 disc{-1000, 1000, 1000, -1000};
    const Point32 east{1000, 0}, north{0, 1000}, west{-1000, 0};
    // The angles run from east to north, a quarter of the disc. The crust below runs from west to
    // east with a depth of 200, so it forms the front half.
    ASSERT_EQ(DrawSlice(env, &area, &line, &disc, &east, &north, 0, 341, 1, 0, nullptr, 0), 0);
    ASSERT_EQ(DrawSliceCrust(env, &area, &line, &disc, &west, &east, 200, 0, 342, 2, 0, nullptr, 0), 0);
    Bar(3, 0, -500, 400, 500, -400);
    Add(286, 0, 0);
    Add(341, 1, 0);
    Add(342, 2, 0);
    Add(286, 3, 0);
    ASSERT_EQ(list->nItemCount, 4);

    // The items follow the order in which they were added: polygon, slice, crust, bar. The steps
    // through the list below rely on it.
    SelItem *item = Select_GetFirstItem(list);
    INT16 count = 0;
    // The caller receives an array it has to hand back to DestroySelItemOutline, and the number of
    // points comes back through count.
    Point32 *points = CreateSelItemOutline(env, item, &count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        Point32 p{tri[2 * i], tri[2 * i + 1]};
        vdPoint(env, &p);
        EXPECT_EQ(points[i].x, p.x);
        EXPECT_EQ(points[i].y, p.y);
    }
    DestroySelItemOutline(points);

    // Slice and crust outlines lie on the device image of their ellipse
    // and bound the shape's device extent.
    Rect32 d = disc;
    vdRect(env, &d);
    for (int k = 0; k < 2; ++k) {
        item = Select_GetNextItem(item);
        points = CreateSelItemOutline(env, item, &count);
        ASSERT_NE(points, nullptr);
        EXPECT_GT(count, 4);
        for (INT16 i = 0; i < count; ++i) {
            // One device unit of slack allows for rounding when points on the curve are converted.
            EXPECT_GE(points[i].x, d.left - 1);
            EXPECT_LE(points[i].x, d.right + 1);
        }
        if (k == 0) {   // the quarter 0..90: right of and above the centre
            for (INT16 i = 0; i < count; ++i) {
                EXPECT_GE(points[i].x, (d.left + d.right) / 2 - 1);
                // Device y grows downwards, so a point above the centre has the smaller y.
                EXPECT_LE(points[i].y, (d.top + d.bottom) / 2 + 1);
            }
        } else {        // the front band: below the centre line
            for (INT16 i = 0; i < count; ++i) EXPECT_GE(points[i].y, (d.top + d.bottom) / 2 - 1);
        }
        DestroySelItemOutline(points);
    }

    item = Select_GetNextItem(item);
    points = CreateSelItemOutline(env, item, &count);
    ASSERT_EQ(count, 4);
    Rect32 r{-500, 400, 500, -400};
    vdRect(env, &r);
    // A rectangle is outlined by four points, clockwise from the top left on the screen, without
    // repeating the first point at the end.
    const Point32 corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, corners[i].x) << i;
        EXPECT_EQ(points[i].y, corners[i].y) << i;
    }
    DestroySelItemOutline(points);
    // On failure the count is reset as well. It still held 4 from the call before, so a caller
    // looping over it does not run through a null array.
    EXPECT_EQ(CreateSelItemOutline(nullptr, item, &count), nullptr);
    EXPECT_EQ(count, 0);

    // List bounds: the union, y up; an empty list leaves the rectangle.
    Rect32 u{}, expected = Select_GetFirstItem(list)->bounds;
    // The union starts from the first item's bounds and not from zeros, which would pull the
    // origin in. Top takes the maximum and bottom the minimum because y runs up.
    for (const SelItem *i = Select_GetFirstItem(list); i; i = Select_GetNextItem(i)) {
        expected.left = std::min(expected.left, i->bounds.left);
        expected.top = std::max(expected.top, i->bounds.top);
        expected.right = std::max(expected.right, i->bounds.right);
        expected.bottom = std::min(expected.bottom, i->bounds.bottom);
    }
    ASSERT_EQ(Select_GetListBounds(list, &u), 0);
    EXPECT_EQ(std::memcmp(&u, &expected, sizeof u), 0);
    // The triangle's highest corner and the top of the disc both lie at 1000.
    EXPECT_EQ(u.top, 1000);
    EXPECT_LT(u.bottom, -1000);   // the crust hangs below the disc
    Select_ClearList(list);
    Rect32 kept{1, 2, 3, 4};
    EXPECT_EQ(Select_GetListBounds(list, &kept), 7);
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.bottom, 4);
}

}  // namespace
