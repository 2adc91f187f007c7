// Annotation nodes and their commands: z-order, ids, bounds, texts,
// creation by object id, attributes 352..415, tools, removal and drawing
// into the annotation layer.
#include <cstring>
#include <string>
#include <vector>

#include "anode.h"
#include "drawing_fixture.h"

using namespace vzanno;

namespace {

// Creation helpers return the new id, or 0 when nothing was made. The remaining ones read the
// z-order and the recorded drawing back as id lists that can be compared whole.
class Annotations : public ListedGraphTest {
protected:
    INT16 MakeRect(INT32 left, INT32 top, INT32 right, INT32 bottom, INT16 objectId = 1036) {
        Rect32 r{left, top, right, bottom};
        return CreateAnode(graph, objectId, &r, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    }
    INT16 MakeText(const char *text, Rect32 r = {0, 1000, 2000, 0}, INT16 objectId = 1041) {
        // The length includes the terminator, and the handle is freed after creation because the
        // node keeps its own copy.
        MEMHDL h = nullptr;
        EXPECT_TRUE(Ptr2Handle(text, &h, static_cast<INT32>(std::strlen(text)) + 1));
        const INT16 id = CreateAnode(graph, objectId, &r, h, nullptr, nullptr, 0, 0, 0, 0);
        _FreeHandle(h, "test", __LINE__);
        return id;
    }
    INT16 MakePolygon(INT16 objectId, std::initializer_list<Point32> pts) {
        PolyHandle poly = AllocPolyHandle(static_cast<INT16>(pts.size()));
        bool first = true;
        for (const Point32 &p : pts) {
            // Points are given as 32-bit values but stored as 16-bit ones, so callers must stay
            // within that range. The flag marks the first point only.
            AddPolyPoint(&poly, static_cast<INT16>(p.x), static_cast<INT16>(p.y), first);
            first = false;
        }
        const INT16 id = CreateAnode(graph, objectId, nullptr, nullptr, poly, nullptr, 0, 0, 0, 0);
        FreePolyHandle(poly);
        return id;
    }
    // Returns null for an unknown id. Most tests read through the result directly, so they must
    // pass ids that exist.
    Anode *A(INT16 id) {
        MEMHDL h = ID2AnodeHdl(graph, id);
        return h ? Node(h) : nullptr;
    }
    // Ids from the back to the front.
    std::vector<INT16> ZOrder() {
        std::vector<INT16> ids;
        // A null handle asks for the rearmost node, and each further call steps one node towards
        // the front.
        for (MEMHDL h = NextAnnotation(graph, nullptr); h; h = NextAnnotation(graph, h)) ids.push_back(Node(h)->id);
        return ids;
    }
    // Ids of the annotation layer's nodes in the order they were recorded.
    std::vector<INT16> Recorded() {
        std::vector<INT16> ids;
        const MEMHDL dl = graph->layers[kLayerAnnotation].hDetList;
        // The three -3 arguments match any object id, series and group. Offset 0 means that no
        // node was found, which also covers a layer without a list.
        for (INT32 o = dl ? MatchDetNode(dl, -3, -3, -3, 0) : 0; o;) {
            const DetNode *n = MakeDetNodePtr(dl, o);
            // The list is walked from the newest node to the oldest, so inserting at the beginning
            // restores the drawing order.
            ids.insert(ids.begin(), n->series);
            // A next offset of 0 is the end of the list and is not passed on as a starting point.
            o = n->oNext ? MatchNextDetNode(dl, n->oNext, -3, -3, -3, 0) : 0;
        }
        return ids;
    }
    void DrawAnnotations() {
        // The old recording is dropped first, so that the layer holds the nodes of this pass
        // alone.
        FreeDetListHandle(&graph->layers[kLayerAnnotation].hDetList);
        Into(kLayerAnnotation);
        // A failed assertion leaves this helper but not the calling test, which would go on with a
        // partial drawing.
        ASSERT_EQ(DrawAllAnodes(env, graph), 0);
    }
};

TEST_F(Annotations, ListKeepsZOrderPositionsAndReusesIds) {
    const INT16 a = MakeRect(0, 100, 100, 0), b = MakeRect(0, 200, 100, 0), c = MakeRect(0, 300, 100, 0);
    EXPECT_EQ((std::vector<INT16>{a, b, c}), (std::vector<INT16>{1, 2, 3}));
    DrawAnnotations();
    EXPECT_EQ(Recorded(), (std::vector<INT16>{1, 2, 3}));
    // Message numbers and z-layers are positions counted from 1 at the back. Positions outside the
    // list give a null handle or id 0.
    EXPECT_EQ(AnodeToMessageNum(ID2AnodeHdl(graph, c)), 3);
    EXPECT_EQ(MessageNumToAnode(graph, 1), ID2AnodeHdl(graph, a));
    EXPECT_EQ(MessageNumToAnode(graph, 0), nullptr);
    EXPECT_EQ(MessageNumToAnode(graph, 4), nullptr);
    EXPECT_EQ(AnodeID2ZLayer(graph, b), 2);
    EXPECT_EQ(ZLayer2AnodeID(graph, 3), c);
    EXPECT_EQ(ZLayer2AnodeID(graph, 9), 0);

    EXPECT_EQ(FreeAnode(graph, ID2AnodeHdl(graph, 2)), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{1, 3}));
    // The freed id 2 is handed out again, but the new node goes to the front: ids say nothing
    // about the z-order.
    EXPECT_EQ(MakeRect(0, 10, 10, 0), 2);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{1, 3, 2}));
    // The handle is looked up while the node is still linked. AppendAnode then puts it at the
    // back, where a created node would have gone to the front.
    MEMHDL two = ID2AnodeHdl(graph, 2);
    EXPECT_EQ(UnlinkAnode(graph, two), 0);
    EXPECT_EQ(AppendAnode(graph, two), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{2, 1, 3}));
}

// Each command starts from the order the previous one left: 1,2,3 becomes 3,1,2, then 1,3,2, then
// 1,2,3 and at last 1,3,2. The selection stays the same throughout.
TEST_F(Annotations, RestackingCommandsMoveSelectedNodes) {
    for (int i = 0; i < 3; ++i) MakeRect(0, 100, 100, 0);
    SelectAnode_AddItem(graph, list, 3);
    EXPECT_EQ(Send2Back(graph, list), 0);
    EXPECT_EQ(AnodeID2ZLayer(graph, 3), 1);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{3, 1, 2}));
    EXPECT_EQ(BringForward(graph, list), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{1, 3, 2}));
    EXPECT_EQ(Bring2Front(graph, list), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{1, 2, 3}));
    EXPECT_EQ(SendBackward(graph, list), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{1, 3, 2}));
    // The graph's first node is the frontmost and its last node the rearmost, the reverse of what
    // ZOrder lists.
    EXPECT_EQ(graph->hFirstAnode, ID2AnodeHdl(graph, 2));
    EXPECT_EQ(graph->hLastAnode, ID2AnodeHdl(graph, 1));
}

TEST_F(Annotations, LineAndArrowBoundsFollowTheirShapes) {
    const INT16 line = CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 100, -50);
    // Writing the field directly does not touch the bounds, so they are recalculated by hand.
    LineOf(A(line)).nThickness = 10;
    CalcLineAnodeBounds(A(line));
    const Rect32 lb = A(line)->bounds;
    // Half the thickness, 5, is added on each side of the line from (0,0) to (100,-50). Top is the
    // larger y in these coordinates.
    EXPECT_EQ((std::vector<INT32>{lb.left, lb.top, lb.right, lb.bottom}), (std::vector<INT32>{-5, 5, 105, -55}));
    EXPECT_EQ(LineOf(A(line)).nHeadSize, 30);

    const INT16 arrow = CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, 0, 0, 1000, 0);
    const Rect32 ab = A(arrow)->bounds;
    // For a horizontal arrow of length 1000 the head's half width of 500 sets top and bottom; the
    // shaft, at 100, lies within.
    EXPECT_EQ((std::vector<INT32>{ab.left, ab.top, ab.right, ab.bottom}), (std::vector<INT32>{0, 500, 1000, -500}));
    const AnodeArrowBlock &w = ArrowOf(A(arrow));
    EXPECT_EQ(w.rHeadLength, 500.0);
    EXPECT_EQ((std::vector<INT16>{w.nHeadHalfWidth, w.nNotch, w.nShaftAtHead, w.nTailExtension, w.nShaftAtTail}),
              (std::vector<INT16>{500, 0, 100, 0, 100}));
    // The tail extension cuts back towards the tip; a thicker tail widens
    // the bounds, a longer head moves its barbs.
    INT16 v = 300;
    ASSERT_EQ(SetAnodeAttr(graph, ID2AnodeHdl(graph, arrow), 359, &v), 1);
    v = 700;
    ASSERT_EQ(SetAnodeAttr(graph, ID2AnodeHdl(graph, arrow), 360, &v), 1);
    REAL head = 800.0;
    ASSERT_EQ(SetAnodeAttr(graph, ID2AnodeHdl(graph, arrow), 354, &head), 1);
    const Rect32 nb = A(arrow)->bounds;
    // The shaft at the tail, now 700, exceeds the head's 500 and sets top and bottom. Left and
    // right stay at 0 and 1000 despite the extension of 300 and the longer head.
    EXPECT_EQ((std::vector<INT32>{nb.left, nb.top, nb.right, nb.bottom}), (std::vector<INT32>{0, 700, 1000, -700}));
}

TEST_F(Annotations, TextsAreIndependentCopiesAndBoxesFollowTheirHeight) {
    const INT16 id = MakeText("Hello");
    const Rect32 before = A(id)->bounds;
    char caller[] = "World";
    EXPECT_EQ(SetAnnotationText(graph, env, id, caller), 0);
    // Changing the caller's buffer after the call must not reach the node.
    caller[0] = 'X';
    INT32 size = 0;
    // With a null buffer the call reports the size needed, terminator included: 6 for five
    // letters.
    EXPECT_EQ(GetAnnotationText(graph, id, nullptr, &size), 0);
    EXPECT_EQ(size, 6);
    char buffer[16] = {};
    size = sizeof buffer;
    GetAnnotationText(graph, id, buffer, &size);
    EXPECT_STREQ(buffer, "World");
    // The size limits the bytes written, including the terminator, so 3 leaves room for two
    // letters.
    size = 3;
    GetAnnotationText(graph, id, buffer, &size);
    EXPECT_STREQ(buffer, "Wo");
    // The new text is as high as the old one, so the box does not move.
    EXPECT_EQ(std::memcmp(&A(id)->bounds, &before, sizeof before), 0);

    // A node without a text measured 0: its box grows by a paragraph.
    Rect32 r{0, 1000, 2000, 0};
    const INT16 empty = CreateAnode(graph, 1041, &r, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(SetAnnotationText(graph, env, empty, "Now"), 0);
    // The growth of 500 is added in the units vdRect produces and then converted back. The top
    // goes through the same two conversions, so any rounding affects both sides of the comparison
    // alike.
    Rect32 expected = r;
    vdRect(env, &expected);
    expected.bottom += 500;
    dvRect(env, &expected);
    EXPECT_EQ(A(empty)->bounds.bottom, expected.bottom);
    EXPECT_EQ(A(empty)->bounds.top, expected.top);
    // A rectangle has no text to set, which is answered with 7.
    EXPECT_EQ(SetAnnotationText(graph, env, MakeRect(0, 1, 1, 0), "x"), 7);
}

TEST_F(Annotations, NewTextNodesTakeTheirDefaults) {
    const INT16 id = MakeText("abc", {0, 1000, 2000, 0}, 1042);
    Anode *a = A(id);
    // Object id 1042 makes a text node of type 10, while 1041 below makes the plain type 9.
    EXPECT_EQ(a->type, 10);
    EXPECT_EQ(MakeText("abc"), id + 1);
    EXPECT_EQ(A(id + 1)->type, 9);
    const AnodeTextBlock &w = TextOf(a);
    EXPECT_EQ((std::vector<INT16>{w.margins[0], w.margins[3], w.balloonPct[0], w.balloonPct[1], w.nTail}),
              (std::vector<INT16>{60, 60, 65, 65, 50}));
    EXPECT_EQ((std::vector<INT16>(w.tcSettings, w.tcSettings + 5)), (std::vector<INT16>{0, 24, 60, 1, 150}));
    EXPECT_NE(w.pBoxArea, nullptr);
    EXPECT_NE(w.pBoxLine, nullptr);
    EXPECT_NE(a->pFont, nullptr);
    EXPECT_EQ(a->bounds2.left, 0);
}

TEST_F(Annotations, TextAreaDependsOnTheBoxType) {
    const INT16 id = MakeText("t", {0, 1000, 2000, 0});
    Anode *a = A(id);
    AnodeTextBlock &w = TextOf(a);
    // Four different margins, in the order left, top, right, bottom, so that a mix-up of sides
    // would show in the result.
    const INT16 m[4] = {10, 20, 30, 40};
    std::memcpy(w.margins, m, sizeof m);
    w.tcSettings[4] = 100;
    w.balloonPct[0] = 50;
    w.balloonPct[1] = 25;
    struct Case {
        INT16 type;
        Rect32 area;
    };
    // Box 0,1000,2000,0. Types 10 and 11 take off the margins: 10, 1000-20, 2000-30, 40. Type 15
    // goes in a further tcSettings[4] = 100 on all four sides, type 16 on the right and bottom
    // only. Type 1 uses 50 percent of the width and 25 of the height before the margins: 1000-30 =
    // 970 and 1000-250+40 = 790. Type 9 keeps the whole box.
    const Case cases[] = {
        {10, {10, 980, 1970, 40}},  {11, {10, 980, 1970, 40}},  {15, {110, 880, 1870, 140}},
        {16, {10, 980, 1870, 140}}, {1, {10, 980, 970, 790}},   {9, {0, 1000, 2000, 0}},
    };
    for (const Case &c : cases) {
        // The type is written directly, so one node serves all cases and no conversion changes its
        // settings.
        a->type = c.type;
        Rect32 r{};
        ASSERT_EQ(GetAnodeTextRect(ID2AnodeHdl(graph, id), &r), 0);
        EXPECT_EQ((std::vector<INT32>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<INT32>{c.area.left, c.area.top, c.area.right, c.area.bottom}))
            << "type " << c.type;
        // Attribute 380 must give the same rectangle as the direct call.
        Rect32 viaAttr{};
        GetAnodeAttr(graph, ID2AnodeHdl(graph, id), 380, &viaAttr);
        EXPECT_EQ(std::memcmp(&viaAttr, &r, sizeof r), 0);
    }
}

TEST_F(Annotations, CreationByObjectId) {
    const INT16 id = MakeRect(0, 500, 500, 0, 1037);
    ASSERT_NE(id, 0);
    EXPECT_EQ(A(id)->type, 23);
    // Both object ids make rectangles, but 1037 has its own type and a rounding from the start.
    EXPECT_EQ(A(id)->nRounding, 1300);
    EXPECT_EQ(MakeRect(0, 500, 500, 0), id + 1);
    EXPECT_EQ(A(id + 1)->type, 7);

    reported.clear();
    // An object id that cannot be created gives 0, one report and the error number in the graph;
    // no node is added, as the unchanged z-order size shows.
    EXPECT_EQ(MakeRect(0, 500, 500, 0, 1029), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 1280);
    EXPECT_EQ(reported[0].errorClass, 1);
    EXPECT_EQ(graph->nErrorID, 1280);
    EXPECT_EQ(ZOrder().size(), 2u);

    // Polygon nodes keep a copy of the caller's points; their bounds span them.
    const INT16 poly = MakePolygon(1034, {{0, 0}, {300, 100}, {-50, 400}});
    EXPECT_EQ(A(poly)->type, 6);
    EXPECT_EQ(PolyOf(A(poly)).bClosed, 1);
    const Rect32 b = A(poly)->bounds;
    // The bounds are the extremes of the points: x from -50 to 300, y from 0 to 400.
    EXPECT_EQ((std::vector<INT32>{b.left, b.top, b.right, b.bottom}), (std::vector<INT32>{-50, 400, 300, 0}));
    EXPECT_EQ(A(MakePolygon(1031, {{0, 0}, {1, 1}}))->type, 3);
    // Type made from 1035 has no area instrument, so code handling polygons must not assume pArea
    // is set.
    EXPECT_EQ(A(MakePolygon(1035, {{0, 0}, {1, 1}}))->pArea, nullptr);

    // One block serves both slice types below, and its rectangle also serves as the frame for
    // object id 1030.
    AnodeSliceBlock block{{0, 400, 400, 0}, {400, 200}, {200, 400}, {}};
    const INT16 slice = CreateAnode(graph, 1046, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0);
    EXPECT_EQ(A(slice)->type, 12);
    EXPECT_EQ(A(slice)->bounds.top, 400);
    EXPECT_EQ(A(CreateAnode(graph, 1024, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0))->type, 17);
    EXPECT_EQ(A(CreateAnode(graph, 1030, &block.rect, nullptr, nullptr, nullptr, 0, 0, 0, 0))->type, 2);
    // Creations without their geometry make nothing.
    EXPECT_EQ(CreateAnode(graph, 1046, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(CreateAnode(graph, 1034, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0), 0);
}

TEST_F(Annotations, CommandsRefuseWhatTheyDoNotKnow) {
    reported.clear();
    // An unknown command is reported as 1285 and answered with 10; a missing graph is reported as
    // 1284 with the higher error class 2 and returned as 1284.
    EXPECT_EQ(FunctionAna(graph, nullptr, 99, nullptr), 10);
    EXPECT_EQ(FunctionAna(nullptr, nullptr, 6, nullptr), 1284);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].id, 1285);
    EXPECT_EQ(reported[1].id, 1284);
    EXPECT_EQ(reported[1].errorClass, 2);
}

TEST_F(Annotations, ArrowPresetsReadBackUntilAValueChanges) {
    // A preset is recognised from the values: 357 writes a set of them and, when read, gives the
    // number of the preset they match.
    MEMHDL h = ID2AnodeHdl(graph, CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, 0, 0, 1000, 0));
    INT16 preset = 3, out = -1;
    ASSERT_EQ(SetAnodeAttr(graph, h, 357, &preset), 1);
    EXPECT_EQ(GetAnodeAttr(graph, h, 357, &out), 1);
    EXPECT_EQ(out, 3);
    REAL length = 0;
    GetAnodeAttr(graph, h, 354, &length);
    EXPECT_EQ(length, 1000.0);
    INT16 value = 0;
    GetAnodeAttr(graph, h, 358, &value);
    EXPECT_EQ(value, 750);
    GetAnodeAttr(graph, h, 368, &value);
    EXPECT_EQ(value, 200);

    // One value changed by hand is enough to end the match, and 357 then reads as -1.
    INT16 notch = -100;
    SetAnodeAttr(graph, h, 355, &notch);
    out = -1;
    GetAnodeAttr(graph, h, 357, &out);
    EXPECT_EQ(out, -1);

    // Presets run from 0 to 16. A number outside is refused with 10 before anything is written, as
    // the notch of -100 shows.
    for (INT16 bad : {17, -1, 100}) {
        EXPECT_EQ(SetAnodeAttr(graph, h, 357, &bad), 10) << bad;
        GetAnodeAttr(graph, h, 355, &value);
        EXPECT_EQ(value, -100) << bad;
    }
    preset = 16;
    SetAnodeAttr(graph, h, 357, &preset);
    GetAnodeAttr(graph, h, 357, &out);
    EXPECT_EQ(out, 16);
    // The lowest number is valid as well and is not taken for a missing preset.
    preset = 0;
    SetAnodeAttr(graph, h, 357, &preset);
    GetAnodeAttr(graph, h, 356, &value);
    EXPECT_EQ(value, 0);
}

TEST_F(Annotations, LineHeadsAndSmallWordCodes) {
    MEMHDL line = ID2AnodeHdl(graph, CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 10, 10));
    // All four head values must come back unchanged; out is reset each time so that a read which
    // writes nothing fails.
    for (INT16 v : {0, 1, 2, 3}) {
        INT16 out = -1;
        SetAnodeAttr(graph, line, 353, &v);
        GetAnodeAttr(graph, line, 353, &out);
        EXPECT_EQ(out, v);
    }
    MEMHDL rect = ID2AnodeHdl(graph, MakeRect(0, 10, 10, 0));
    // Codes 375 to 379 are shortcuts for roundings in steps of 400, from 0 to 1600. Setting one
    // applies its rounding, and reading it tells whether that rounding is in force.
    for (INT16 code = 375; code <= 379; ++code) {
        INT16 any = 1, rounding = -1, is = 0;
        SetAnodeAttr(graph, rect, code, &any);
        GetAnodeAttr(graph, rect, 374, &rounding);
        GetAnodeAttr(graph, rect, code, &is);
        EXPECT_EQ(rounding, (code - 375) * 400);
        EXPECT_EQ(is, 1);
    }
    reported.clear();
    INT16 v = 1;
    EXPECT_EQ(SetAnodeAttr(graph, rect, 400, &v), 0);
    EXPECT_EQ(GetAnodeAttr(graph, rect, 400, &v), 0);
    // The two calls with the unknown code raise one report between them.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 1285);
}

TEST_F(Annotations, TextTypesConvertIntoOneAnother) {
    MEMHDL h = ID2AnodeHdl(graph, MakeText("t"));
    struct Case {
        INT16 code;
        INT16 type;
    };
    // Each code is paired with the type it converts a plain text to. Reading a code tells whether
    // the node has that type now, and 366 asks the same for plain text.
    for (const Case c : {Case{362, 1}, Case{363, 11}, Case{364, 10}, Case{365, 15}, Case{367, 16}}) {
        INT16 any = 1, is = 0, plain = 1;
        SetAnodeAttr(graph, h, c.code, &any);
        EXPECT_EQ(Node(h)->type, c.type);
        GetAnodeAttr(graph, h, c.code, &is);
        GetAnodeAttr(graph, h, 366, &plain);
        EXPECT_EQ(is, 1);
        EXPECT_EQ(plain, 0);
        SetAnodeAttr(graph, h, 366, &any);
        // Code 366 turns types 1, 10 and 16 back into plain text but leaves 11 and 15 as they are.
        const bool becomesPlain = c.type == 1 || c.type == 10 || c.type == 16;
        EXPECT_EQ(Node(h)->type, becomesPlain ? 9 : c.type) << c.code;
        // Set by hand because two of the types do not convert back, and each round has to start
        // from plain text.
        Node(h)->type = 9;
    }
    EXPECT_STREQ(TextOfHandle(TextOf(Node(h)).hText), "t");
    // A rectangle is no text node.
    MEMHDL rect = ID2AnodeHdl(graph, MakeRect(0, 10, 10, 0));
    INT16 any = 1;
    // A conversion code must not change a node that has no text part, since the text fields would
    // then be read from other data.
    SetAnodeAttr(graph, rect, 364, &any);
    EXPECT_EQ(Node(rect)->type, 7);

    // Code 383 replaces the text with a copy of the given handle.
    MEMHDL given = nullptr;
    Ptr2Handle("new", &given, 4);
    // The attribute takes the address of the handle, not the handle itself.
    ASSERT_EQ(SetAnodeAttr(graph, h, 383, &given), 1);
    MEMHDL held = nullptr;
    GetAnodeAttr(graph, h, 383, &held);
    // The handle read back is the node's own, so just the given one is freed here.
    EXPECT_NE(held, given);
    EXPECT_STREQ(TextOfHandle(held), "new");
    _FreeHandle(given, "test", __LINE__);
    INT16 margin = 25;
    SetAnodeAttr(graph, h, 381, &margin);
    EXPECT_EQ(TextOf(Node(h)).margins[3], 25);
}

// Attribute 361 scales a node into a rectangle; 385 does so after
// normalising it, and moves line ends as given.
TEST_F(Annotations, ScalingIntoARectangle) {
    MEMHDL poly = ID2AnodeHdl(graph, MakePolygon(1034, {{0, 0}, {100, 50}, {50, 100}}));
    const Rect32 twice{0, 200, 200, 0};
    // The bounds grow from 100 to 200 units in both directions, so the point (100,50) moves to
    // (200,100).
    ASSERT_EQ(SetAnodeAttr(graph, poly, 361, const_cast<Rect32 *>(&twice)), 1);
    INT16 x = 0, y = 0;
    // Fetched once and read again after the huge rectangle below, so the test relies on scaling to
    // keep the node's polygon handle.
    PolyHandle ph = PolyOf(Node(poly)).hPoly;
    GetPolyPoint(&ph, 1, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(Node(poly)->bounds.top, 200);

    // A vertical line has no width: the one-unit rule keeps the map finite.
    MEMHDL line = ID2AnodeHdl(graph, CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 100));
    // With no thickness the bounds coincide with the two ends and the width is really 0.
    LineOf(Node(line)).nThickness = 0;
    CalcLineAnodeBounds(Node(line));
    Rect32 to{100, 200, 300, 0};
    SetAnodeAttr(graph, line, 361, &to);
    const AnodeLineBlock &l = LineOf(Node(line));
    // The width of 0 is counted as 1, so both ends keep an offset of 0 and land on the left edge
    // at 100. The height of 100 is stretched to 200.
    EXPECT_EQ((std::vector<INT32>{l.x1, l.y1, l.x2, l.y2}), (std::vector<INT32>{100, 0, 100, 200}));

    MEMHDL rect = ID2AnodeHdl(graph, MakeRect(10, 10, 10, 10));
    // Left and right as well as top and bottom are exchanged here; 385 has to sort them before it
    // stores the bounds.
    Rect32 inverted{300, 0, 100, 200};
    SetAnodeAttr(graph, rect, 385, &inverted);
    const Rect32 b = Node(rect)->bounds;
    EXPECT_EQ((std::vector<INT32>{b.left, b.top, b.right, b.bottom}), (std::vector<INT32>{100, 200, 300, 0}));

    // For a line the four members are the end points x1, y1, x2, y2, so they must not be sorted:
    // that would turn the line round or flip its slope.
    Rect32 ends{5, 6, 7, 8}, back{};
    SetAnodeAttr(graph, line, 385, &ends);
    GetAnodeAttr(graph, line, 385, &back);
    EXPECT_EQ(std::memcmp(&ends, &back, sizeof ends), 0);

    // Huge rectangles (a clipboard may bring any) do not overflow.
    Rect32 huge{-2147483647, 2147483647, 2147483647, -2147483647};
    // The width is 4294967294, more than 32 bits with a sign can hold. Scaling back afterwards
    // must bring the point to 200 again.
    SetAnodeAttr(graph, poly, 361, &huge);
    SetAnodeAttr(graph, poly, 361, const_cast<Rect32 *>(&twice));
    GetPolyPoint(&ph, 1, &x, &y);
    EXPECT_EQ(x, 200);
}

TEST_F(Annotations, ToolsMapIdsRectanglesAndTextBoxes) {
    const INT16 line = CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 100, 100);
    const INT16 flat = MakeRect(10, 50, 90, 50);
    const INT16 text = MakeText("t");
    Rect32 r{};
    GetRectAnodeInfo(graph, flat, &r);
    // A rectangle without height is reported one unit high, so its bottom comes back as 49 rather
    // than 50.
    EXPECT_EQ(r.bottom, 49);
    EXPECT_EQ(GetRectAnodeInfo(graph, 99, &r), 7);

    // The six text types share number 4. For the others -1 and 0 are different answers: type 7
    // gives -1 while 23, made from object id 1037, gives 0.
    EXPECT_EQ(NodeType2Union(9), 4);
    for (INT16 t : {1, 10, 11, 15, 16}) EXPECT_EQ(NodeType2Union(t), 4);
    const std::vector<std::pair<INT16, INT16>> unions{{2, -1}, {7, -1}, {3, 1}, {6, 1}, {18, 1}, {4, 6},
                                                      {8, 3},  {12, 2}, {17, 2}, {0, 0}, {5, 0}, {23, 0}};
    for (auto [type, u] : unions) EXPECT_EQ(NodeType2Union(type), u) << type;

    // A new text node answers to text box id 50. Changing it returns 1 when a node carried the old
    // id and 0 when none does.
    EXPECT_EQ(GetAnodeFromTextboxID(graph, 50), ID2AnodeHdl(graph, text));
    EXPECT_EQ(ChangeXanTextboxID(graph, 50, 7), 1);
    EXPECT_EQ(GetAnodeFromTextboxID(graph, 50), nullptr);
    EXPECT_EQ(GetAnodeFromTextboxID(graph, 7), ID2AnodeHdl(graph, text));
    EXPECT_EQ(ChangeXanTextboxID(graph, 50, 8), 0);
    EXPECT_EQ(AnodeHdl2ID(ID2AnodeHdl(graph, line)), line);
    EXPECT_EQ(AnodeHdl2ID(nullptr), 0);
    EXPECT_EQ(GetObjectMobilityAna(graph, 1033), 361);

    // Without a drawing no detection node carries an annotation.
    DetNodeRef ref{};
    reported.clear();
    // The reference exists only once the annotation has been drawn; until then its offset stays 0
    // and the call reports 1288.
    EXPECT_EQ(AnodeID2DetRef(graph, line, &ref), 1288);
    EXPECT_EQ(ref.offset, 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 1288);
    DrawAnnotations();
    ASSERT_EQ(AnodeID2DetRef(graph, line, &ref), 0);
    EXPECT_EQ(DetRef2AnodeID(&ref), line);
    EXPECT_EQ(IsAnode(LockDetNodeRef(&ref)), 1);
    EXPECT_EQ(DetNode2Anode(LockDetNodeRef(&ref)), ID2AnodeHdl(graph, line));
    // The title is recorded in another layer to give a detection node that is no annotation. Here
    // the member has to be written this->line, because the local id of the same name hides it.
    const DetNodeRef title = [&] {
        Into(kLayerGraph);
        const Box16 box{0, 100, 100, 0};
        DrawPara(env, &font, &area, &this->line, &box, "T", 5, 0, 0, nullptr, 0);
        return Ref(5, -3, -3);
    }();
    // The answer for a foreign node is -1, unlike the 0 that a null annotation handle gives.
    EXPECT_EQ(DetRef2AnodeID(&title), -1);
    EXPECT_EQ(DetNode2Anode(LockDetNodeRef(&title)), nullptr);
}

TEST_F(Annotations, SelectingAnnotations) {
    const INT16 line = CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 100, 50);
    const INT16 rect = MakeRect(0, 100, 200, 0);
    SelItem *li = SelectAnode_AddItem(graph, list, line);
    SelItem *ri = SelectAnode_AddItem(graph, list, rect);
    ASSERT_NE(li, nullptr);
    ASSERT_NE(ri, nullptr);
    // Bad ids add nothing, which the list count of 2 below confirms.
    EXPECT_EQ(SelectAnode_AddItem(graph, list, -1), nullptr);
    EXPECT_EQ(SelectAnode_AddItem(graph, list, 77), nullptr);
    // The item carries the annotation's id as its series and -3 as its group. A line has two
    // handles, one per end, where the rectangle has eight.
    EXPECT_EQ((std::vector<INT16>{li->kind, li->layer, li->objectId, li->series, li->group, li->nHandles}),
              (std::vector<INT16>{1, 0, 1033, line, -3, 2}));
    EXPECT_EQ((std::vector<INT32>(li->lineEnds, li->lineEnds + 4)), (std::vector<INT32>{0, 0, 100, 50}));
    EXPECT_EQ(ri->nHandles, 8);
    EXPECT_EQ(ri->objectId, 1036);
    EXPECT_EQ(Select_GetListInfo(list, 1), 2);

    // Moving the ends in the item moves the line.
    li->lineEnds[2] = 300;
    Rect32 b{};
    // Takes the ends from the item into the node and returns the new bounds; an item that is no
    // line is refused with 0.
    EXPECT_EQ(SetLineItemPoints(graph, li, &b), 1);
    EXPECT_EQ(b.right, 300);
    EXPECT_EQ(SetLineItemPoints(graph, ri, &b), 0);

    // Attributes reach every annotation item of a list; the rectangle tool
    // also marks the undo state.
    Rect32 to{0, 400, 400, 0};
    // Both items get the same rectangle. The line takes it as its ends, so its first y becomes
    // 400, and the values kept in the items are refreshed along with the nodes.
    EXPECT_EQ(SetRectAnodeInfo(graph, list, &to), 1);
    EXPECT_EQ(GetUndoStatus(graph), 1);
    EXPECT_EQ(ri->bounds.top, 400);
    EXPECT_EQ(li->lineEnds[1], 400);
    Rect32 read{};
    EXPECT_EQ(GetAttrAna(graph, list, 385, &read), 1);
    EXPECT_EQ(read.top, 400);
    reported.clear();
    // 351 and 416 lie just outside the valid codes 352 to 415, and each call makes its own report.
    EXPECT_EQ(SetAttrAna(graph, list, 351, &read), 0);
    EXPECT_EQ(GetAttrAna(graph, list, 416, &read), 0);
    EXPECT_EQ(reported.size(), 2u);

    // Selecting everything works from the recorded detection nodes, so a drawing has to come
    // first; without the layer's list the call returns -1, as checked at the end.
    DrawAnnotations();
    SelList *all = Select_AllocList();
    EXPECT_EQ(SelectAnode_All(graph, all), 2);
    // Detection items of annotations reach their nodes too.
    INT16 heads = 3;
    EXPECT_EQ(SetAttrAna(graph, all, 353, &heads), 1);
    EXPECT_EQ(LineOf(A(line)).bFirstHead, 1);
    Select_FreeList(all);
    FreeDetListHandle(&graph->layers[kLayerAnnotation].hDetList);
    EXPECT_EQ(SelectAnode_All(graph, list), -1);
}

TEST_F(Annotations, RemovingSelectedOrAllAnnotations) {
    const INT16 a = MakeRect(0, 100, 100, 0), b = MakeRect(0, 100, 100, 0);
    MakeText("t");
    // Drawn first so that there are detection nodes whose removal can be checked.
    DrawAnnotations();
    SelectAnode_AddItem(graph, list, a);
    // Any nonzero state will do here; it makes the reset to 0 by the removal visible.
    SetUndoStatus(graph, 5);
    EXPECT_EQ(Remove(graph, list, 0), 0);
    EXPECT_EQ(GetUndoStatus(graph), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{2, 3}));
    DetNodeRef ref{};
    // The annotation's detection node is gone along with the annotation itself.
    EXPECT_EQ(AnodeID2DetRef(graph, a, &ref), 1288);
    // The item stays in the list with its handle cleared, so it does not point to the freed node.
    EXPECT_EQ(Select_GetFirstItem(list)->handle, nullptr);

    SelList *one = Select_AllocList();
    SelItem *item = SelectAnode_AddItem(graph, one, b);
    EXPECT_EQ(RemoveItem(graph, item), 0);
    EXPECT_EQ(ZOrder(), (std::vector<INT16>{3}));
    Select_FreeList(one);

    // With the last argument set, no list is needed: all annotations go, and the layer's detection
    // list with them.
    EXPECT_EQ(Remove(graph, nullptr, 1), 0);
    EXPECT_EQ(graph->hFirstAnode, nullptr);
    EXPECT_EQ(graph->hLastAnode, nullptr);
    EXPECT_EQ(graph->layers[kLayerAnnotation].hDetList, nullptr);
}

// A dry run of the annotations records one node per drawn shape, under the
// type's object id with the annotation id as series; type 13 draws nothing
// and stays in the list.
TEST_F(Annotations, DrawingRecordsEveryTypeUnderItsObjectId) {
    struct Made {
        INT16 id;
        INT16 objectId;
    };
    // Pairs each annotation with the object id its drawing must be recorded under. The order
    // matters below, where made[2] is drawn alone.
    std::vector<Made> made;
    made.push_back({CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, 0, 0, 1000, 0), 1025});
    made.push_back({CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 0, 0, 1000, 500), 1033});
    made.push_back({MakeRect(0, 500, 500, 0, 1030), 1030});
    made.push_back({MakeRect(0, 500, 500, 0, 1036), 1036});
    made.push_back({MakeRect(0, 500, 500, 0, 1037), 1037});
    made.push_back({MakePolygon(1034, {{0, 0}, {100, 0}, {50, 80}}), 1034});
    made.push_back({MakePolygon(1031, {{0, 0}, {100, 0}, {50, 80}}), 1031});
    made.push_back({MakePolygon(1035, {{0, 0}, {100, 0}, {50, 80}}), 1035});
    AnodeSliceBlock block{{0, 400, 400, 0}, {400, 200}, {200, 400}, {}};
    made.push_back({CreateAnode(graph, 1046, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0), 1046});
    made.push_back({CreateAnode(graph, 1024, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0), 1024});
    struct TextCase {
        INT16 code;
        INT16 objectId;
    };
    // Texts are recorded under an id that depends on their type and not on the 1041 they were
    // created with: plain text goes under 1038, and two of the converted types share 1042.
    for (const TextCase c : {TextCase{0, 1038}, TextCase{364, 1042}, TextCase{362, 1042}, TextCase{363, 1043},
                             TextCase{365, 1028}, TextCase{367, 1044}}) {
        const INT16 id = MakeText("North/South");
        INT16 any = 1;
        if (c.code) SetAnodeAttr(graph, ID2AnodeHdl(graph, id), c.code, &any);
        made.push_back({id, c.objectId});
    }
    // No creation code in this test leads to type 13, so a bare node is given the type by hand and
    // linked in at the front.
    MEMHDL odd = AllocBareAnode(graph);
    Node(odd)->type = 13;
    InsertAnode(graph, odd);

    DrawAnnotations();
    for (const Made &m : made) {
        DetNodeRef ref{};
        // Searched by object id and annotation id together, so a shape recorded under another
        // annotation's id would not be found.
        EXPECT_EQ(GetDetNode(graph, m.objectId, m.id, -3, 0, &ref), 1) << m.objectId;
        EXPECT_EQ(ref.layer, kLayerAnnotation);
    }
    // Still in the list at position 17, in front of the 16 others. Being frontmost it was drawn
    // last, so its message is the latest diagnostic.
    EXPECT_EQ(AnodeToMessageNum(odd), static_cast<INT16>(made.size() + 1));
    EXPECT_NE(std::string(vzcore::LastDiagnostic()).find("UNKNOWN node type (13)"), std::string::npos);
    EXPECT_EQ(DrawAnAnode(env, graph, made[2].id), 0);
    // An id that no annotation has is answered with 7.
    EXPECT_EQ(DrawAnAnode(env, graph, 999), 7);
}

}  // namespace
