// 3D objects: the shape table and geometry, the transform with the riser
// clamp, outlines and value-label places, point rotation, and the grid
// lines of the scale divisions across faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "../core/graph_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"

namespace {

// Tests the 3D object code from creation to drawing data: shape tables, the transform into view
// coordinates, outlines and label places, point rotation and face grid lines. Create3DObject
// returns an object whose vertices are relative to its origin; Transform3DObject fills the view
// vertices once, and Build3DFaceGridLines is called on objects already transformed. FlatView makes
// page and world coordinates agree so that results can be given as plain numbers, while XAxis
// lends the graph a cube record owned by the fixture. That record must be unhooked before the base
// class tears the graph down.
class Object3DTest : public GraphTest {
protected:
    // The graph points at cube, cube at labels and labels at the data of positions. They are
    // linked by raw pointers, so all three live in the fixture and outlast each call that uses the
    // axis.
    Cube3D cube{};
    ScaleLabelSet labels{};
    std::vector<INT16> positions;

    void SetUp() override {
        GraphTest::SetUp();
        // Takes no graph, so this state is shared between tests and has to be reset for each one.
        vz3d::ResetState();
    }
    void TearDown() override {
        graph->view3D.pCube = nullptr;  // the fixture's own record
        GraphTest::TearDown();
    }
    // World coordinates reach the page unchanged: identity matrix, no
    // cube to centre on, a parallel view with factor 1.
    void FlatView() {
        graph->view3D.nProjFactor = 16384;
        view3dtest::UnrotatedView(graph, 0, 0, -65535);
    }
    void PresetView(INT16 p) { view3dtest::PresetView(graph, p); }
    // An x axis of `length` with labels at the given thousandths.
    void XAxis(INT32 length, INT16 divisions, std::vector<INT16> at) {
        // The vector is stored before its data pointer is taken. A later call may move the
        // storage, and it sets the pointer again.
        positions = std::move(at);
        // The count includes both ends of the axis: positions 0, 250, 500, 750 and 1000 go with 3
        // divisions, the inner ones.
        labels.nCount = static_cast<INT16>(positions.size());
        labels.pPositions = positions.data();
        cube.axisLength[0] = length;
        cube.divisions[0] = divisions;
        cube.labels[0] = &labels;
        graph->view3D.pCube = &cube;
    }
};

struct Shape {
    INT16 faces, vertices, indices;
};

// The index count is the sum of the corners over the faces. A box has 6 * 4 = 24, type 3 has five
// quads and two pentagons for 30, and type 4 has four triangles and a quad for 16. The last range
// has two faces over the same four corners, hence 8 indices for 4 vertices.
Shape Expected(INT16 type) {
    if (type == 0) return {0, 0, 0};
    if (type <= 2) return {6, 8, 24};
    if (type == 3) return {7, 10, 30};
    if (type == 4) return {5, 5, 16};
    if (type == 5) return {10, 16, 48};
    if (type == 6) return {14, 12, 48};
    if (type <= 10) return {1, 3, 3};
    if (type <= 20) return {1, 4, 4};
    return {2, 4, 8};
}

// A face does not own its corners; it names a slice of the object's common index array.
std::vector<INT16> FaceList(const Object3D *o, INT16 f) {
    const Face3D &face = o->Faces[f];
    return std::vector<INT16>(o->Indices + face.FirstIndex, o->Indices + face.FirstIndex + face.IndexCount);
}

}  // namespace

TEST_F(Object3DTest, EveryShapeHasItsCountsAndStaysInItsBox) {
    for (INT16 type = 0; type < 25; ++type) {
        SCOPED_TRACE(type);
        Object3D *o = Create3DObject(type, 10, 20, 30, 1000, 2000, 3000, 1, 2, 540);
        ASSERT_NE(o, nullptr);
        const Shape s = Expected(type);
        EXPECT_EQ(o->NumFaces, s.faces);
        EXPECT_EQ(o->NumVertices, s.vertices);
        EXPECT_EQ(o->NumIndices, s.indices);
        // Tracks where the next slice must begin: the faces have to follow one another in the
        // index array without gaps or overlaps and use it up exactly.
        INT16 next = 0;
        for (INT16 f = 0; f < o->NumFaces; ++f) {
            EXPECT_EQ(o->Faces[f].FirstIndex, next);
            EXPECT_EQ(o->Faces[f].EdgeLines, nullptr);
            next = static_cast<INT16>(next + o->Faces[f].IndexCount);
            for (INT16 v : FaceList(o, f)) EXPECT_TRUE(v >= 0 && v < o->NumVertices);
        }
        EXPECT_EQ(next, o->NumIndices);
        for (INT16 v = 0; v < o->NumVertices; ++v) {
            const Point3D32 &p = o->Vertices[v];
            // The origin 10, 20, 30 is not part of the vertices, so they run from 0 to the
            // extents.
            EXPECT_TRUE(p.x >= 0 && p.x <= 1000 && p.y >= 0 && p.y <= 2000 && p.z >= 0 && p.z <= 3000) << v;
        }
        EXPECT_EQ(o->Height, 2000);
        EXPECT_EQ(o->TwoSided, type == 13 ? 1 : 0);
        EXPECT_EQ(o->Negative, 0);
        EXPECT_EQ(o->Transformed, 0);
        EXPECT_EQ(o->ColorIndex, 0);
        EXPECT_EQ(Free3DObject(o), 0);
    }
    // A type past the end of the table still gives an object, one without faces, which has to be
    // freed like the others.
    Object3D *unknown = Create3DObject(25, 0, 0, 0, 1, 1, 1, 0, 0, 540);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->NumFaces, 0);
    Free3DObject(unknown);
    // Freeing null is reported by a status and does not crash.
    EXPECT_EQ(Free3DObject(nullptr), 795);
}

// Each edge of a closed solid is walked once each way: the faces all wind
// the same way round.
TEST_F(Object3DTest, SolidsAreClosedAndConsistentlyWound) {
    for (INT16 type : {INT16(1), INT16(3), INT16(4), INT16(5), INT16(6)}) {
        SCOPED_TRACE(type);
        Object3D *o = Create3DObject(type, 0, 0, 0, 1000, 2000, 3000, 0, 0, 540);
        ASSERT_NE(o, nullptr);
        // Counts directed edges. If one face walks from 3 to 7, the neighbour sharing that edge
        // must walk from 7 to 3; a flipped face would walk 3 to 7 twice and leave the reverse out.
        std::map<std::pair<INT16, INT16>, int> walked;
        for (INT16 f = 0; f < o->NumFaces; ++f) {
            const std::vector<INT16> l = FaceList(o, f);
            // The modulo closes the loop from the last corner back to the first.
            for (size_t i = 0; i < l.size(); ++i) ++walked[{l[i], l[(i + 1) % l.size()]}];
        }
        for (const auto &[edge, n] : walked) {
            EXPECT_EQ(n, 1) << edge.first << "-" << edge.second;
            EXPECT_EQ(walked.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
        Free3DObject(o);
    }
}

TEST_F(Object3DTest, FractionsOfTheOctagonAndTheCutCorner) {
    Object3D *octagon = Create3DObject(5, 0, 0, 0, 1000, 500, 3000, 0, 0, 540);
    ASSERT_NE(octagon, nullptr);
    // The corners lie at about 0.2929 and 0.7071 of the extent, cut to whole numbers: 292.9
    // becomes 292 for x, and 878.7 becomes 878 for z.
    EXPECT_EQ(octagon->Vertices[0].x, 292);
    EXPECT_EQ(octagon->Vertices[1].x, 707);
    EXPECT_EQ(octagon->Vertices[2].z, 878);
    EXPECT_EQ(octagon->Vertices[3].z, 2121);
    EXPECT_EQ(octagon->Vertices[15].y, 500);
    Free3DObject(octagon);
    Object3D *cut = Create3DObject(3, 0, 0, 0, 1000, 500, 3000, 0, 0, 540);
    ASSERT_NE(cut, nullptr);
    // The cut is at 0.6 of the width and 0.4 of the depth: 600 of 1000 and 1200 of 3000.
    EXPECT_EQ(cut->Vertices[1].x, 600);
    EXPECT_EQ(cut->Vertices[2].z, 1200);
    EXPECT_EQ(cut->Vertices[7].z, 1200);
    Free3DObject(cut);
    // Negative extents truncate toward zero and mark the object.
    Object3D *below = Create3DObject(3, 0, 0, 0, -1001, 500, 3000, 0, 0, 540);
    ASSERT_NE(below, nullptr);
    // 0.6 * -1001 is -600.6, and rounding down would give -601 instead.
    EXPECT_EQ(below->Vertices[1].x, -600);
    EXPECT_EQ(below->Negative, 1);
    Free3DObject(below);
}

TEST_F(Object3DTest, RunningOutOfMemoryLeavesNothingBehind) {
    for (INT32 grants = 0; grants < 5; ++grants) {
        SCOPED_TRACE(grants);
        vzcore::SetHeapGrantLimit(grants);
        Object3D *o = Create3DObject(1, 0, 0, 0, 10, 10, 10, 0, 0, 540);
        // The limit is lifted before anything is checked, because the test framework needs memory
        // as well. Null for 0 to 4 grants also means that creating a box takes at least five
        // allocations.
        vzcore::SetHeapGrantLimit(-1);
        EXPECT_EQ(o, nullptr);
    }
}

TEST_F(Object3DTest, RisersStayBetweenTheFloorAndTheTop) {
    FlatView();
    // The room for risers is the cube height less the wall: 5424 - 724 = 4700, the top expected in
    // the first case.
    graph->view3D.cubeSize[1] = 5424;
    graph->view3D.wallThickness[1] = 724;
    Build3DFixedMatrix(graph, graph->view3D.transformMatrix, graph->view3D.fixedMatrix);
    // The expected bottom and top are relative to the origin. With the origin at -500 a bottom of
    // 500 is world 0, the floor, and the top of 1000 is world 500.
    struct Case {
        INT16 id;
        INT32 originY, height, bottom, top;
    };
    const Case cases[] = {
        {540, 0, 10000, 0, 4700},     // cut at the cube's top
        {540, -500, 1000, 500, 1000}, // raised to the floor
        {540, 200, 3000, 0, 3000},    // inside: untouched
        {521, 0, 10000, 0, 10000},    // not a riser: untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.originY * 100000 + c.height);
        Object3D *o = Create3DObject(1, 100, c.originY, 0, 1000, c.height, 1000, 0, 0, c.id);
        ASSERT_NE(o, nullptr);
        Transform3DObject(graph, o);
        EXPECT_EQ(o->Transformed, 1);
        EXPECT_EQ(o->Vertices[0].y, c.bottom);
        EXPECT_EQ(o->Vertices[2].y, c.top);
        for (INT16 v = 0; v < o->NumVertices; ++v) {
            // The origin is added back by hand, after clamping, to get the world point that the
            // object's own transform must agree with.
            Point3D32 w{o->Vertices[v].x + 100, o->Vertices[v].y + c.originY, o->Vertices[v].z};
            Transform3DPoint(graph, &w);
            EXPECT_EQ(o->ViewVertices[v].x, w.x);
            EXPECT_EQ(o->ViewVertices[v].y, w.y);
        }
        // Once only.
        o->ViewVertices[0].x = 7;
        // The 7 is a marker. A second transform would overwrite it, so its survival shows that the
        // Transformed flag stops the work from being repeated.
        Transform3DObject(graph, o);
        EXPECT_EQ(o->ViewVertices[0].x, 7);
        Free3DObject(o);
    }
}

TEST_F(Object3DTest, OutlinesFollowTheDrawnFaces) {
    PresetView(0);
    // The drawn list has one entry per face, 1 for drawn and -1 for left out. An outline is known
    // only for certain combinations; the rest return status 9.
    struct Case {
        INT16 type;
        std::vector<INT32> drawn;
        std::vector<INT16> vertices;  // empty: no outline
    };
    const Case cases[] = {
        {1, {1, -1, 1, -1, 1, -1}, {0, 3, 7, 6, 5}},
        {1, {1, 1, 1, -1, -1, -1}, {4, 7, 6, 2, 1}},
        {1, {-1, 1, 1, 1, -1, -1}, {5, 6, 2, 3, 0}},
        {1, {-1, -1, 1, 1, 1, -1}, {1, 2, 3, 7, 4}},
        {1, {1, -1, -1, -1, 1, 1}, {}},
        {3, {1, -1, -1, 1, 1, 1, -1}, {0, 5, 9, 8, 3}},
        {4, {1, 1, -1, 1, 1}, {0, 3, 2}},
        {4, {1, -1, -1, -1, 1}, {0, 4, 2}},
        {6, std::vector<INT32>(14, 1), {}},
        {5, std::vector<INT32>(10, 1), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Object3D *o = Create3DObject(c.type, 0, 0, 0, 1000, 2000, 1000, 0, 0, 540);
        ASSERT_NE(o, nullptr);
        Point2D points[8] = {};
        // Starts at a value no outline can have, so a call that succeeds without setting the count
        // is caught.
        INT16 count = -1;
        const INT16 status = Get3DObjectOutline(graph, o, c.drawn.data(), &count, points);
        if (c.vertices.empty()) {
            EXPECT_EQ(status, 9);
        } else {
            ASSERT_EQ(status, 0);
            ASSERT_EQ(count, static_cast<INT16>(c.vertices.size()));
            // Compares point by point, so the order around the outline matters, not just the set
            // of corners.
            for (INT16 i = 0; i < count; ++i) {
                const Point3D32 &v = o->ViewVertices[c.vertices[i]];
                Point2D p{};
                Project3DPoint(graph, v.x, v.y, v.z, &p);
                EXPECT_EQ(points[i].x, p.x);
                EXPECT_EQ(points[i].y, p.y);
            }
        }
        Free3DObject(o);
    }
}

TEST_F(Object3DTest, ValueLabelSitsAboveTheHighestCorner) {
    PresetView(0);
    Object3D *o = Create3DObject(1, 1000, 0, 2000, 800, 3000, 800, 0, 0, 540);
    ASSERT_NE(o, nullptr);
    Rect32 r{};
    EXPECT_EQ(Get3DValueLabelRect(nullptr, graph, o, &r), 0);
    // Starts below the projected corners, so the first one replaces it. On equal heights the
    // earlier corner is kept.
    Point2D top{0, -32768};
    for (INT16 v = 0; v < o->NumVertices; ++v) {
        Point2D p{};
        Project3DPoint(graph, o->ViewVertices[v].x, o->ViewVertices[v].y, o->ViewVertices[v].z, &p);
        if (p.y > top.y) top = p;
    }
    // The box starts 100 above the corner, is 1000 high and 2500 wide, and is centred by putting
    // its left edge 1250 before the corner.
    EXPECT_EQ(r.bottom, top.y + 100);
    EXPECT_EQ(r.top - r.bottom, 1000);
    EXPECT_EQ(r.right - r.left, 2500);
    EXPECT_EQ(r.left + 1250, top.x);
    Free3DObject(o);
    for (const char *type : {"3D.Bars", "3D.Cube", "3D.CutCorner", "3D.Diamond", "3D.Octagon", "3D.Pyramid",
                             "3D.Square", "3D.Surface", "3D.Scatter", "3D.Honeycomb", "Bars"}) {
        SetGraphType(graph, GetGraphTypeIndexFromName(type), type);
        const std::set<std::string> labelled = {"3D.Bars",   "3D.Cube",    "3D.CutCorner", "3D.Diamond",
                                                "3D.Octagon", "3D.Pyramid", "3D.Square"};
        // Seven of the names carry value labels. Surface, scatter and honeycomb charts do not, and
        // neither does the flat "Bars", although it shares its ending with a labelled type.
        EXPECT_EQ(Has3DValueLabels(graph), labelled.count(type) ? 1 : 0) << type;
    }
}

TEST_F(Object3DTest, PointsTurnAboutTheirCentre) {
    struct Case {
        Point2D point, centre;
        double sine, cosine;
        Point2D expected;
    };
    const Case cases[] = {
        {{110, 50}, {100, 50}, 1, 0, {100, 40}},      // a quarter turn, clockwise with y up
        {{110, 50}, {100, 50}, 0, -1, {90, 50}},      // half a turn
        {{3, 0}, {0, 0}, 0.5, 0.8660254, {2, -1}},     // 2.598, -1.5 truncated toward zero
        {{-3, 0}, {0, 0}, 0.5, 0.8660254, {-2, 1}},
    };
    for (const Case &c : cases) {
        Point2D p = c.point;
        // The new offset is x * cosine + y * sine and y * cosine - x * sine. With sine 1 the
        // offset (10, 0) becomes (0, -10), so (110, 50) about (100, 50) lands on (100, 40).
        RotatePoint(&p, &c.centre, c.sine, c.cosine);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
    Point2D four[4] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    const Point2D centre{0, 0};
    // Takes no count: it turns exactly four points, in place.
    RotatePoly(four, &centre, 1, 0);
    const Point2D turned[4] = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(four[i].x, turned[i].x);
        EXPECT_EQ(four[i].y, turned[i].y);
    }
}

// ---- Grid lines ------------------------------------------------------------

TEST_F(Object3DTest, DivisionsCrossAFaceAsLines) {
    FlatView();
    XAxis(1000, 3, {0, 250, 500, 750, 1000});
    // Switches the grid on for faces of this object id; the "grid off" case in the next test
    // clears the same entry.
    graph->attr.words3D[279 - 256][0] = 1;
    // Not a riser (540), which the cube would cut to its height.
    Object3D *o = Create3DObject(15, 0, 0, 0, 1000, 400, 0, 0, 0, 527);
    ASSERT_NE(o, nullptr);
    Transform3DObject(graph, o);
    ASSERT_EQ(Build3DFaceGridLines(graph, o, 0), 0);
    const EdgeLine3D *l = o->Faces[0].EdgeLines;
    ASSERT_NE(l, nullptr);
    // Positions are thousandths of the axis, so with a length of 1000 they can be read directly as
    // x. The division at 1000 falls on the face's right edge and gives no line, while the one at 0
    // does.
    std::vector<INT16> xs;
    // The list carries no count; an entry whose x1 is EdgeListEnd closes it.
    for (; l->x1 != EdgeListEnd; ++l) {
        EXPECT_EQ(l->x1, l->x2);
        // The direction in which a line is stored is left open, so the ends are compared by size.
        EXPECT_EQ(std::min(l->y1, l->y2), 0);
        EXPECT_EQ(std::max(l->y1, l->y2), 400);
        EXPECT_EQ(l->objectId, 549);
        xs.push_back(l->x1);
    }
    // Sorted from the far end; the face's left edge lies on the first division.
    EXPECT_EQ(xs, (std::vector<INT16>{750, 500, 250, 0}));
    Free3DObject(o);
}

TEST_F(Object3DTest, GridLineStatuses) {
    FlatView();
    // Each of these cases must leave the face without a line list, for different reasons. The
    // fourth declares one division but supplies nine positions, and is the only one to return an
    // error status, 768.
    struct Case {
        const char *name;
        INT16 type, objectId;
        INT32 a;
        INT16 divisions;
        std::vector<INT16> at;
        bool gridOn;
        INT16 status;
        bool lines;
    };
    const Case cases[] = {
        {"grid off", 15, 527, 1000, 3, {0, 250, 500, 750, 1000}, false, 0, false},
        // A face lying in the plane of a division makes no line along itself.
        {"face on a division", 11, 527, 0, 3, {0, 250, 500, 750, 1000}, true, 0, false},
        {"between two divisions", 15, 527, 150, 3, {0, 250, 500, 750, 1000}, true, 0, false},
        {"too many crossings", 15, 527, 1000, 1, {0, 125, 250, 375, 500, 625, 750, 875, 1000}, true, 768, false},
        // The floor has no grid of its own along y, and the x grid is 277's.
        {"floor without its setting", 15, 521, 1000, 3, {0, 250, 500, 750, 1000}, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XAxis(1000, c.divisions, c.at);
        graph->attr.words3D[279 - 256][0] = c.gridOn ? 1 : 0;
        // The 150 wide face starts at 300 and ends at 450, so it lies strictly between the
        // divisions at 250 and 500. The other faces start at 0.
        Object3D *o = Create3DObject(c.type, c.a == 150 ? 300 : 0, 0, 0, c.a, 400, 0, 0, 0,
                                     c.objectId);
        ASSERT_NE(o, nullptr);
        Transform3DObject(graph, o);
        EXPECT_EQ(Build3DFaceGridLines(graph, o, 0), c.status);
        EXPECT_EQ(o->Faces[0].EdgeLines != nullptr, c.lines);
        Free3DObject(o);
    }
    // The floor's own setting turns its x grid on, with the cube's line ids.
    XAxis(1000, 3, {0, 250, 500, 750, 1000});
    // The floor ignores the entry used above, which the last case had switched on without getting
    // any lines. This one is what it follows.
    graph->attr.perAxis3D[0][0] = 1;
    Object3D *floor = Create3DObject(14, 0, -100, 0, 1000, 100, 500, -1, -1, 521);
    ASSERT_NE(floor, nullptr);
    Transform3DObject(graph, floor);
    ASSERT_EQ(Build3DFaceGridLines(graph, floor, 0), 0);
    ASSERT_NE(floor->Faces[0].EdgeLines, nullptr);
    // Lines on the floor carry 524, where the face in the previous test got 549.
    EXPECT_EQ(floor->Faces[0].EdgeLines[0].objectId, 524);
    EXPECT_EQ(floor->Faces[0].EdgeLines[0].y1, 0);  // the floor's top, world y 0
    Free3DObject(floor);
}
