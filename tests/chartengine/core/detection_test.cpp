// Detection nodes recorded through the dispatchers into a graph's layers:
// searches, the hit test of every kind, the recording rules, references
// that outlive their list, mobility and geodes.
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing_fixture.h"

namespace {

// Base fixture for the tests here. Coordinates are virtual units with y pointing up, so a box is
// given with its top greater than its bottom. Drawing goes to the graph layer until a test calls
// Into with another one.
class Detection : public DrawnGraphTest {
protected:
    void SetUp() override {
        DrawnGraphTest::SetUp();
        // The base SetUp has to run first because it creates env. The absolute value keeps both
        // sizes positive whichever way an axis is scaled, so the tests can add and subtract them
        // as plain tolerances.
        tx = std::abs(dvScaleWidth(env, 2));
        ty = std::abs(dvScaleHeight(env, 2));
    }
    // Read the handle again for each use: it is null until a first node is recorded, and it
    // changes when the list is freed and rebuilt.
    MEMHDL List(int layer) const { return graph->layers[layer].hDetList; }
    INT16 Rect(INT16 id, INT16 l, INT16 t, INT16 r, INT16 b, INT16 series = 0, INT16 group = 0) {
        return DrawRect(env, &area, &line, l, t, r, b, id, series, group, nullptr, 0);
    }
    // The reference starts zeroed and the search status is dropped, so callers recognise a miss by
    // offset 0.
    DetNodeRef Find(INT32 x, INT32 y) {
        const Point32 p{x, y};
        DetNodeRef ref{};
        FindDetNode(graph, &p, &ref);
        return ref;
    }
    // Gives null when the reference does not resolve to a node. The pointer leads into the list's
    // own memory, so use it at once rather than keeping it across further drawing.
    const DetNode *Node(const DetNodeRef &ref) { return LockDetNodeRef(&ref); }

    INT32 tx = 0, ty = 0;  // two device pixels in virtual units
};

TEST_F(Detection, SearchesMeetAnnotationsFirstAndTheLaterOfTwoOverlaps) {
    ASSERT_EQ(Rect(286, 0, 1000, 1000, 0, 0, 1), 0);
    ASSERT_EQ(Rect(286, 500, 1500, 1500, 500, 0, 2), 0);
    // The background is recorded after the graph layer on purpose: the results below must follow
    // the order of the layers, not the order of recording.
    Into(kLayerBackground);
    ASSERT_EQ(Rect(1, -16000, 16000, 16000, -16000), 0);
    Into(kLayerAnnotation);
    ASSERT_EQ(Rect(1036, 600, 800, 800, 600, 1, -3), 0);

    // At (700, 550) both bars overlap, but the annotation starts at y 600 and is missed. Moving up
    // to y 700 brings the annotation in, and it wins over both bars.
    DetNodeRef ref = Find(700, 550);
    ASSERT_NE(Node(ref), nullptr);
    EXPECT_EQ(ref.layer, kLayerGraph);
    EXPECT_EQ(Node(ref)->group, 2);   // the one recorded last
    ref = Find(700, 700);
    EXPECT_EQ(ref.layer, kLayerAnnotation);
    EXPECT_EQ(Node(ref)->objectId, 1036);
    ref = Find(200, 200);
    EXPECT_EQ(Node(ref)->group, 1);
    ref = Find(9000, -9000);
    EXPECT_EQ(ref.layer, kLayerBackground);
    EXPECT_EQ(Node(ref)->objectId, 1);

    const Point32 outside{16100, 0};
    // The reference is filled with leftovers first, to show that a failed search clears the offset
    // and the handle instead of leaving old values behind.
    ref = DetNodeRef{2, List(2), 99};
    EXPECT_EQ(FindDetNode(graph, &outside, &ref), 0);
    EXPECT_EQ(ref.offset, 0);
    EXPECT_EQ(ref.hList, nullptr);

    // Every hit once, front to back, then no more.
    const Point32 p{700, 700};
    std::vector<std::pair<INT16, INT16>> seen;
    // Passing 0 starts at the front and 1 continues behind the node held in ref, so ref must reach
    // the next call unchanged.
    for (INT16 cont = 0; FindNextDetNode(graph, &p, &ref, cont); cont = 1) {
        // Id and group are packed into one number: annotation 1036 with group -3 gives 10357, and
        // the bars 286 with groups 2 and 1 give 2862 and 2861.
        seen.emplace_back(ref.layer, Node(ref)->objectId * 10 + Node(ref)->group);
        // Stops the test if the walk keeps returning nodes and would otherwise never end.
        ASSERT_LT(seen.size(), 10u);
    }
    const std::vector<std::pair<INT16, INT16>> expected{{0, 10357}, {1, 2862}, {1, 2861}, {2, 10}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(FindNextDetNode(graph, &p, &ref, 1), 1);   // a failed search starts over
    EXPECT_EQ(ref.layer, kLayerAnnotation);
}

// Points just inside and just outside the shape of every node kind; the
// outside points lie inside the node's bounds wherever the kind tests more
// than its bounds.
TEST_F(Detection, EveryKindHitsInsideItsShapeOnly) {
    struct Case {
        std::string name;
        // Drawing is deferred to the loop below, which empties the lists before each case. The
        // lambdas capture locals by reference, so those must stay in scope until the loop is done.
        std::function<INT16()> draw;
        INT16 kind;
        std::vector<Point32> in, out;
    };
    // A circle of radius 1000 around the origin. (690, 690) is about 976 from the centre and hits;
    // (720, 720) is about 1018 away and misses, although it lies inside the bounds.
    const Rect32 disc{-1000, 1000, 1000, -1000};
    const Point32 east{1000, 0}, north{0, 1000}, west{-1000, 0};
    // For the front crust, 200 deep, the rim is at y -500 when x is 0, so the wall spans -500 to
    // -700. At x 800 the rim rises to -300 and the wall spans -300 to -500, which is why -400 hits
    // there but misses at x 0.
    const Rect32 flat{-1000, 500, 1000, -500};
    // Records straight through the insertion call, without a drawing function, for kinds whose
    // shape is just a rectangle.
    auto insert = [&](INT16 kind, const Rect32 &r) {
        return vzdevice::InsertDetNode(env, kind, 300, 0, 0, 0, nullptr, &area, &line, nullptr, &r, sizeof r);
    };
    // The slanted edge is x + y = 1000: (400, 400) sums to 800 and is inside, (600, 600) sums to
    // 1200 and is outside.
    const INT16 tri[6] = {0, 0, 1000, 0, 0, 1000};
    // An open path with two legs. (500, 500) lies on the line that would close it and must miss,
    // so neither the closing edge nor the interior counts.
    const INT16 bend[6] = {0, 0, 1000, 0, 1000, 1000};
    LineInst thick{};
    // Half of 400 reaches 200 to either side, so 190 hits and 210 misses. The thin line still gets
    // one device pixel on either side, half of tx or ty.
    thick.nWidth = 400;
    // Angles are in degrees, counterclockwise from east. The arc case uses this to put a point at
    // the right radius but at 135 degrees, outside the quarter from east to north.
    auto polar = [&](double r, double deg) {
        const double a = deg * M_PI / 180;
        return Point32{static_cast<INT32>(std::lround(r * std::cos(a))), static_cast<INT32>(std::lround(r * std::sin(a)))};
    };
    const std::vector<Case> cases = {
        {"ellipse", [&] { return insert(kDetEllipse, disc); }, kDetEllipse, {{690, 690}, {0, -1000}}, {{720, 720}}},
        {"thin line", [&] { return DrawLine(env, &line, 0, 0, 4000, 0, 258, 0, 0, nullptr, 0); }, kDetLine,
         {{2000, ty / 2 - 1}, {2000, 1 - ty / 2}, {4000 + tx / 2 - 1, 0}}, {{2000, ty / 2 + 2}, {4000 + tx / 2 + 2, 0}}},
        {"thick line", [&] { return DrawLine(env, &thick, 0, 0, 4000, 0, 258, 0, 0, nullptr, 0); }, kDetLine,
         {{2000, 190}, {2000, -190}}, {{2000, 210}}},
        {"polygon", [&] { return DrawPolygon(env, &area, &line, nullptr, 3, tri, 286, 0, 0, nullptr, 0, 100); },
         kDetPolygon, {{400, 400}, {10, 10}}, {{600, 600}, {990, 990}}},
        {"polyline", [&] { return DrawPolyline(env, nullptr, &line, nullptr, 3, bend, 258, 0, 0, nullptr, 0); },
         kDetEffectsPolygon, {{500, ty / 2 - 1}, {1000 - tx / 2 + 1, 500}}, {{500, 500}, {500, ty / 2 + 2}}},
        {"slice", [&] { return DrawSlice(env, &area, &line, &disc, &east, &north, 0, 341, 0, 0, nullptr, 0); },
         kDetSlice, {{500, 500}, {900, 10}}, {{-500, 500}, {500, -500}, {720, 720}}},
        {"crust front", [&] { return DrawSliceCrust(env, &area, &line, &flat, &west, &east, 200, 0, 342, 0, 0, nullptr, 0); },
         kDetCrust, {{0, -600}, {0, -510}, {800, -400}}, {{0, -400}, {0, -720}, {800, -560}}},
        {"crust back", [&] { return DrawSliceRing(env, &area, &line, &flat, &east, &west, 200, 50, 343, 0, 0, nullptr, 0); },
         kDetCrust, {{0, 150}, {0, 240}}, {{0, 270}, {0, 30}}},
        {"arc", [&] { return DrawArc(env, &line, &disc, &east, &north, 258, 0, 0, nullptr, 0); }, kDetArc,
         {polar(1000 - 0.5 * tx, 45), {995, 10}}, {polar(1000 - 3 * tx, 45), polar(1000 - 0.5 * tx, 135), {0, 0}}},
        {"ellipse outline", [&] { return insert(kDetEllipseOutline, disc); }, kDetEllipseOutline,
         {{1000 + tx / 2, 0}, {1000 - tx / 2, 0}, {0, 1000 + ty / 2}}, {{1000 - 2 * tx, 0}, {1000 + 2 * tx, 0}, {0, 0}}},
        {"rectangle", [&] { return Rect(286, -100, 100, 100, -100); }, kDetRect, {{-100, 100}, {100, -100}},
         {{101, 0}, {0, -101}}},
        {"rotated label", [&] {
             // Both opposite corners hit and one unit past the right edge misses, so the edges
             // belong to the shape.
             const Box16 anchor{0, 100, 300, 0};
             return DrawRotLabel(env, &font, &anchor, "x", nullptr, nullptr, 272, 0, 0, nullptr, 0);
         }, kDetRotatedRect, {{0, 0}, {300, 100}}, {{301, 50}}},
        {"bounds polygon", [&] {
             PolyHandle poly = AllocPolyHandle(3);
             for (int i = 0; i < 3; ++i) AddPolyPoint(&poly, tri[2 * i], tri[2 * i + 1], i == 0);
             // The node is given the address of the handle, not the points. (900, 900) is far
             // beyond the slanted edge yet hits, because this kind tests only its bounds.
             const INT16 s = vzdevice::InsertDetNode(env, kDetBoundsPolygon, 300, 0, 0, 0, nullptr, &area, &line,
                                                     nullptr, &poly, sizeof poly);
             FreePolyHandle(poly);   // the drawer keeps it
             return s;
         }, kDetBoundsPolygon, {{900, 900}}, {{1001, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one node per case, so the all-wildcard lookup below can only find that one. The
        // environment holds the address of the layer's handle, so drawing can start a new list
        // without another call to Into.
        FreeAllDetNodes(graph);
        ASSERT_EQ(c.draw(), 0);
        DetNodeRef ref{};
        ASSERT_EQ(GetDetNode(graph, -3, -3, -3, 0, &ref), 1);
        EXPECT_EQ(Node(ref)->kind, c.kind);
        // Offsets are compared because they identify the node within its list; 0 stands for no
        // node.
        for (const Point32 &p : c.in) EXPECT_EQ(Find(p.x, p.y).offset, ref.offset) << p.x << "," << p.y;
        for (const Point32 &p : c.out) EXPECT_EQ(Find(p.x, p.y).offset, 0) << p.x << "," << p.y;
    }
}

TEST_F(Detection, SearchesByIdsWithWildcards) {
    ASSERT_EQ(Rect(286, 0, 100, 100, 0, 1, 2), 0);
    ASSERT_EQ(Rect(286, 0, 100, 100, 0, 2, 3), 0);
    const Box16 box{0, 500, 500, 0};
    ASSERT_EQ(DrawPara(env, &font, &area, &line, &box, "Title", 5, 7, 0, nullptr, 0), 0);
    // A value of -3 matches anything. The title has series 7 and group 0, so {5, -3, -3} finds it,
    // {-3, -3, 3} finds the second bar, and {286, 9, -3} fails because no bar has series 9.
    struct Query {
        INT16 objectId, series, group;
        INT16 found;
    } const queries[] = {{5, -3, -3, 1}, {286, 2, -3, 1}, {-3, -3, 3, 1}, {286, 9, -3, 0}, {-3, 1, 2, 1}};
    for (const Query &q : queries) {
        DetNodeRef ref{};
        ASSERT_EQ(GetDetNode(graph, q.objectId, q.series, q.group, 0, &ref), q.found) << q.objectId;
        if (!q.found) continue;
        const DetNode *n = Node(ref);
        EXPECT_TRUE((q.objectId == -3 || n->objectId == q.objectId) && (q.series == -3 || n->series == q.series) &&
                    (q.group == -3 || n->group == q.group));
        // The per-list matcher includes its start node.
        EXPECT_EQ(MatchNextDetNode(ref.hList, ref.offset, q.objectId, q.series, q.group, 0), ref.offset);
    }
    // Continuing by ids meets each bar once.
    DetNodeRef ref{};
    std::set<INT16> series;
    ASSERT_EQ(GetDetNode(graph, 286, -3, -3, 0, &ref), 1);
    // The first match is already in ref, so it is taken before the search moves on. The failed
    // search that ends the loop leaves offset 0.
    do series.insert(Node(ref)->series);
    while (GetNextDetNode(graph, 286, -3, -3, 0, &ref) && series.size() < 5);
    EXPECT_EQ(series, (std::set<INT16>{1, 2}));
    EXPECT_EQ(ref.offset, 0);
    // Turning an offset into a pointer and back must give the same offset. Offset 0 is reserved
    // for no node and converts to null.
    EXPECT_EQ(MatchDetNode(List(1), 5, 0, 0, 0), MakeDetNodeOffset(List(1), MakeDetNodePtr(List(1), MatchDetNode(List(1), 5, 0, 0, 0))));
    EXPECT_EQ(MakeDetNodePtr(List(1), 0), nullptr);
}

TEST_F(Detection, RecordingRulesAndCounters) {
    // Raster export and the no-object id record nothing.
    env->nDrawProcsMode = kProcsRasterExport;
    // Skipping a node is not an error: the drawing call still returns 0. The list stays null
    // because it is created only when a node is really recorded.
    EXPECT_EQ(Rect(286, 0, 10, 10, 0), 0);
    env->nDrawProcsMode = kProcsDetection;
    EXPECT_EQ(Rect(9999, 0, 10, 10, 0), 0);
    EXPECT_EQ(List(1), nullptr);

    // A hook sees the node's arguments and may refuse it.
    static std::vector<INT16> hooked;
    hooked.clear();
    env->pfnDetHook = [](DrawEnvironment *, INT16 kind, INT16 objectId, INT16 series, INT16, INT16 extraLength,
                         const void *, AreaInst *, LineInst *, FontInst *, const void *) -> INT16 {
        hooked.insert(hooked.end(), {kind, objectId, series, extraLength});
        // A zero answer refuses the node, here for id 258. The polygon call still reports success,
        // and its point list must be released since no node takes it over.
        return objectId != 258;
    };
    const INT16 pts[6] = {0, 0, 100, 0, 0, 100};
    EXPECT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, pts, 258, 4, 0, nullptr, 0, 100), 0);   // its list is freed
    EXPECT_EQ((std::vector<INT16>{kDetPolygon, 258, 4, 0}), hooked);
    EXPECT_EQ(List(1), nullptr);
    env->pfnDetHook = nullptr;

    GloResetDetNodeStats();
    char extra[5] = "keys";
    ASSERT_EQ(DrawRect(env, &area, &line, 0, 10, 10, 0, 286, 0, 0, extra, 5), 0);
    // The five extra bytes are the four letters and the terminator. The storage counter adds the
    // node, its extra bytes and the remainder of that sum divided by 8.
    const INT32 n = static_cast<INT32>(sizeof(DetNode)) + 5;
    EXPECT_EQ(GloGetDetNodeCount(), 1);
    EXPECT_EQ(GloGetDetNodeStorage(), n + n % 8);
    ASSERT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, pts, 286, 0, 0, nullptr, 0, 100), 0);
    const INT32 m = static_cast<INT32>(sizeof(DetNode));
    EXPECT_EQ(GloGetDetNodeCount(), 2);
    // A polygon also counts its point list: 20 bytes plus 8 for each point, so 44 for three
    // points.
    EXPECT_EQ(GloGetDetNodeStorage(), n + n % 8 + m + m % 8 + 20 + 3 * 8);

    // Kind 8 is refused as a consistency failure.
    const Rect32 r{0, 10, 10, 0};
    EXPECT_EQ(vzdevice::InsertDetNode(env, 8, 286, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &r, sizeof r), 0);
    EXPECT_EQ(LastDiagnostic(), "assert(NOT_IMPLEMENTED_YET) failed!\n");
    EXPECT_EQ(GloGetDetNodeCount(), 2);

    // Growing the list keeps every node reachable; offsets do not move.
    DetNodeRef first{};
    // Taken before the list grows. The nodes added next have series 1 to 100, so the same lookup
    // afterwards still meets this series 0 node and the offsets can be compared.
    ASSERT_EQ(GetDetNode(graph, 286, 0, 0, 0, &first), 1);
    for (INT16 i = 1; i <= 100; ++i) ASSERT_EQ(Rect(286, 0, 10, 10, 0, i, 0), 0);
    EXPECT_GT(SizeOfHandle(List(1)), 4096);
    // Samples series 1, 34, 67 and 100, from both ends and the middle of the added nodes.
    for (INT16 i = 1; i <= 100; i += 33) {
        DetNodeRef ref{};
        EXPECT_EQ(GetDetNode(graph, 286, i, 0, 0, &ref), 1) << i;
    }
    DetNodeRef again{};
    ASSERT_EQ(GetDetNode(graph, 286, 0, 0, 0, &again), 1);
    EXPECT_EQ(again.offset, first.offset);
}

TEST_F(Detection, StaleAndForgedReferencesAnswerAsEmpty) {
    const INT16 pts[6] = {0, 0, 1000, 0, 0, 1000};
    const INT16 path[6] = {0, 0, 500, 500, 1000, 0};
    ASSERT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, pts, 286, 0, 0, nullptr, 0, 100), 0);
    ASSERT_EQ(DrawLine(env, &line, 0, 0, 1000, 1000, 258, 0, 0, nullptr, 0), 0);
    ASSERT_EQ(DrawPolyline(env, nullptr, &line, nullptr, 3, path, 258, 1, 0, nullptr, 0), 0);
    // (100, 100) lies on all three shapes, so this is the polyline, recorded last.
    DetNodeRef kept = Find(100, 100);
    ASSERT_NE(Node(kept), nullptr);
    EXPECT_EQ(UnlockDetNodeRef(&kept), 0);
    EXPECT_EQ(XorDetNodeRef(env, &kept), 0);

    // Three ways to be wrong: an offset that is not the start of a node, one past the end of the
    // list, and a handle that is no list at all. The last points 64 bytes into a zeroed buffer, so
    // memory on both sides of it belongs to the test.
    DetNodeRef middle = kept;
    middle.offset += 4;
    DetNodeRef beyond = kept;
    beyond.offset = 1 << 20;
    std::vector<BYTE> foreign(4096, 0);
    DetNodeRef forged{1, reinterpret_cast<MEMHDL>(foreign.data() + 64), 16};
    for (const DetNodeRef *r : {&middle, &beyond, &forged}) {
        EXPECT_EQ(LockDetNodeRef(r), nullptr);
        EXPECT_EQ(UnlockDetNodeRef(r), 1792);
        EXPECT_EQ(XorDetNodeRef(env, r), 1792);
        EXPECT_EQ(FreeDetNode(r), 1792);
    }
    const DetNodeRef empty{};
    EXPECT_EQ(UnlockDetNodeRef(&empty), 1792);
    EXPECT_EQ(GetDetNodeObjectID(nullptr), 9999);

    // The position of a walk restarts once the list is rebuilt.
    const Point32 p{100, 100};
    DetNodeRef walk{};
    ASSERT_EQ(FindNextDetNode(graph, &p, &walk, 0), 1);
    FreeAllDetNodes(graph);   // the next drawing
    ASSERT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, pts, 286, 5, 0, nullptr, 0, 100), 0);
    EXPECT_EQ(LockDetNodeRef(&kept), nullptr);
    EXPECT_EQ(FreeDetNode(&kept), 1792);
    // The walk still carries its position in the freed list. Continuing must not use it but begin
    // at the front, where the new polygon with series 5 is the only node.
    ASSERT_EQ(FindNextDetNode(graph, &p, &walk, 1), 1);
    EXPECT_EQ(Node(walk)->series, 5);
}

TEST_F(Detection, FreeingANodeUnlinksIt) {
    for (INT16 s = 0; s < 3; ++s) ASSERT_EQ(Rect(286, 0, 100, 100, 0, s, 0), 0);
    const INT16 pts[6] = {0, 0, 100, 0, 0, 100};
    // New nodes are linked at the front, so series 3 is the head and series 0 the tail. Using a
    // polygon for the head also covers a node that owns a point list.
    ASSERT_EQ(DrawPolygon(env, &area, &line, nullptr, 3, pts, 286, 3, 0, nullptr, 0, 100), 0);
    for (INT16 s : {3, 1, 0}) {   // the head, a middle node and the tail
        DetNodeRef ref{};
        ASSERT_EQ(GetDetNode(graph, 286, s, 0, 0, &ref), 1);
        EXPECT_EQ(FreeDetNode(&ref), 0);
        EXPECT_EQ(LockDetNodeRef(&ref), nullptr);
        EXPECT_EQ(GetDetNode(graph, 286, s, 0, 0, &ref), 0);
    }
    // Only the bar with series 2 was not freed, so finding it shows the chain is still intact
    // around the removed nodes.
    EXPECT_EQ(Node(Find(50, 50))->series, 2);
}

TEST_F(Detection, MobilityAndGeodes) {
    // Pairs of object id and expected code. Code 0 means the object cannot be moved, which is also
    // the answer for the negative id.
    const std::pair<INT16, INT16> mobility[] = {{5, 494}, {2, 492}, {3, 491}, {4, 493}, {6, 52}, {293, 54},
                                                {299, 55}, {305, 56}, {516, 285}, {535, 287}, {556, 288},
                                                {562, 289}, {286, 0}, {1036, 0}, {779, 0}, {-7, 0}};
    for (auto [id, code] : mobility) EXPECT_EQ(GetObjectMobility(graph, id), code) << id;
    // The answer depends on the lookup used: id 6 gives 52 in the general one but 286 here, and id
    // 516 gives 285 there but 0 in the common one.
    EXPECT_EQ(GetObjectMobility3D(graph, 6), 286);
    EXPECT_EQ(GetObjectMobility2D(graph, 299), 55);
    EXPECT_EQ(GetObjectMobilityCommon(graph, 516), 0);

    const Box16 box{-2000, 9000, 2000, 8000};
    ASSERT_EQ(DrawPara(env, &font, &area, &line, &box, "Title", 5, 0, 0, nullptr, 0), 0);
    ASSERT_EQ(Rect(286, 0, 100, 100, 0), 0);
    DetNodeRef title{}, bar{};
    ASSERT_EQ(GetDetNode(graph, 5, -3, -3, 0, &title), 1);
    ASSERT_EQ(GetDetNode(graph, 286, -3, -3, 0, &bar), 1);
    EXPECT_EQ(IsDetNodeRefMoveable(graph, &title), 494);
    EXPECT_EQ(IsDetNodeRefMoveable(graph, &bar), 0);
    EXPECT_EQ(GetGeodeHdlFromDetNodeRef(graph, &bar), nullptr);
    // Only a moveable node yields a geode; the bar above gave null. The caller owns the result and
    // must release it with FreeGeode.
    MEMHDL geode = GetGeodeHdlFromDetNodeRef(graph, &title);
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(GetGeodeType(geode), 7);
    Rect32 r{};
    EXPECT_EQ(GetRectGeodeInfo(geode, &r), 0);
    EXPECT_EQ(r.left, -2000);
    EXPECT_EQ(r.top, 9000);
    EXPECT_EQ(r.right, 2000);
    EXPECT_EQ(r.bottom, 8000);
    FreeGeode(geode);
    // This 7 is the status for a null geode, unrelated to the geode type 7 checked above.
    EXPECT_EQ(GetRectGeodeInfo(nullptr, &r), 7);
    const DetNodeRef empty{};
    EXPECT_EQ(GetGeodeHdlFromDetNodeRef(graph, &empty), nullptr);
}

}  // namespace
