// Three-dimensional objects: the shape table, construction, the one-time
// transform to view space, outlines, the value-label place and the two
// exported point rotations.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_codes.h"
#include "vz_fixed.h"

namespace {

// Builds 3D objects from a table of shapes and answers questions about their projected form.
// Creation allocates the arrays by shape type and fills in model vertices and faces relative to
// the object's origin. The first question that needs the view runs Transform3DObject, which fills
// the view vertices once; outline and label place then project those. The object owns its arrays
// and also the grid lines that c3d_grid.cpp hangs on its faces, so all of them go in Free3DObject.
constexpr char kModule[] = "C3d_obj";
constexpr INT16 kNullObject = 795;
constexpr INT16 kNoOutline = 9;
using vzcodes::kObj3DRisers;
constexpr INT16 kShapeTypes = 25;

using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

// Faces, vertices and indices of each shape type.
constexpr INT16 kShapes[kShapeTypes][3] = {
    {0, 0, 0},  {6, 8, 24}, {6, 8, 24}, {7, 10, 30}, {5, 5, 16}, {10, 16, 48}, {14, 12, 48},
    {1, 3, 3},  {1, 3, 3},  {1, 3, 3},  {1, 3, 3},   {1, 4, 4},  {1, 4, 4},    {1, 4, 4},
    {1, 4, 4},  {1, 4, 4},  {1, 4, 4},  {1, 4, 4},   {1, 4, 4},  {1, 4, 4},    {1, 4, 4},
    {2, 4, 8},  {2, 4, 8},  {2, 4, 8},  {2, 4, 8}};

using Faces = std::initializer_list<std::initializer_list<INT16>>;

// The order of the corners carries the side a face shows: by the cross product of its first edges
// the front, 0 1 2 3, has a normal pointing into the box, and Get3DFaceFacing relies on that. The
// position of a face in the list is its number in the shading rows and outline rows.
const Faces kBoxFaces = {{0, 1, 2, 3}, {0, 3, 7, 4}, {3, 2, 6, 7}, {4, 7, 6, 5}, {1, 5, 6, 2}, {0, 4, 5, 1}};
const Faces kCutCornerFaces = {{0, 1, 6, 5}, {0, 5, 9, 4}, {4, 9, 8, 3}, {2, 3, 8, 7},
                               {1, 2, 7, 6}, {5, 6, 7, 8, 9}, {0, 4, 3, 2, 1}};
const Faces kPyramidFaces = {{0, 1, 4}, {3, 0, 4}, {0, 3, 2, 1}, {3, 4, 2}, {1, 2, 4}};
const Faces kOctagonFaces = {{0, 1, 9, 8},  {1, 2, 10, 9},  {2, 3, 11, 10}, {3, 4, 12, 11},
                             {4, 5, 13, 12}, {5, 6, 14, 13}, {6, 7, 15, 14}, {7, 0, 8, 15},
                             {8, 9, 10, 11, 12, 13, 14, 15}, {0, 7, 6, 5, 4, 3, 2, 1}};
const Faces kDiamondFaces = {{0, 1, 2, 3}, {1, 4, 9, 5}, {8, 11, 10, 9}, {7, 3, 6, 11}, {2, 5, 10, 6},
                             {0, 7, 8, 4}, {1, 5, 2},    {3, 2, 6},      {0, 3, 7},      {0, 4, 1},
                             {9, 10, 5},   {6, 10, 11},  {7, 11, 8},     {4, 8, 9}};
const Faces kForward = {{0, 1, 2}};
const Faces kQuadForward = {{0, 1, 2, 3}};
const Faces kQuadBackward = {{0, 3, 2, 1}};
// The same four corners in both directions make two faces, so that one of them turns to the eye
// from either side.
const Faces kBothWays = {{0, 1, 2, 3}, {0, 3, 2, 1}};

// Writes into arrays sized from kShapes without checking bounds, so the counts there must match
// the lists added here. The pyramid's faces start at indices 0, 3, 6, 10 and 13 and use 16 in all,
// which is its table entry. NumFaces has to start at 0.
struct Builder {
    Object3D *o;
    INT16 used = 0;
    void Vertices(std::initializer_list<Point3D32> points) {
        INT16 i = 0;
        for (const Point3D32 &p : points) o->Vertices[i++] = p;
    }
    // Appends one face: its indices follow those already used.
    void AddFace(std::initializer_list<INT16> list) {
        Face3D &f = o->Faces[o->NumFaces];
        f.FirstIndex = used;
        f.IndexCount = static_cast<INT16>(list.size());
        f.EdgeLines = nullptr;
        for (INT16 v : list) o->Indices[used++] = v;
        ++o->NumFaces;
    }
    void AddFaces(const Faces &faces) {
        for (const auto &f : faces) AddFace(f);
    }
};

// The model vertices and faces of each type (a, b, c the extents).
void Shape(Builder &s, INT16 type, INT32 a, INT32 b, INT32 c) {
    const INT32 a2 = a / 2, b2 = b / 2, c2 = c / 2;
    const auto part = [](REAL f, INT32 v) { return TruncToInt32(f * v); };
    const Point3D32 box[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
    switch (type) {
        case 1: case 2:
            for (INT16 i = 0; i < 8; ++i) s.o->Vertices[i] = box[i];
            s.AddFaces(kBoxFaces);
            break;
        case 3: {
            // Cuts off the corner at full x and zero z: extents of 100 and 50 give a cut from (60,
            // 0) to (100, 20).
            const INT32 x6 = part(0.6, a), z4 = part(0.4, c);
            s.Vertices({{0, 0, 0}, {x6, 0, 0}, {a, 0, z4}, {a, 0, c}, {0, 0, c},
                        {0, b, 0}, {x6, b, 0}, {a, b, z4}, {a, b, c}, {0, b, c}});
            s.AddFaces(kCutCornerFaces);
            break;
        }
        case 4:
            s.Vertices({{0, 0, 0}, {a, 0, 0}, {a, 0, c}, {0, 0, c}, {a2, b, c2}});
            s.AddFaces(kPyramidFaces);
            break;
        case 5: {
            const REAL q = std::sqrt(2.0) / (2 * (std::sqrt(2.0) + 2));
            // The fractions come to about 0.293 and 0.707, which makes all eight sides equal when
            // both extents are. An extent of 1000 gives 292 and 707 after truncation.
            const REAL k = 0.5 - q, m = 0.5 + q;
            const INT32 ka = part(k, a), ma = part(m, a), kc = part(k, c), mc = part(m, c);
            const Point3D32 ring[8] = {{ka, 0, 0}, {ma, 0, 0}, {a, 0, kc}, {a, 0, mc},
                                       {ma, 0, c}, {ka, 0, c}, {0, 0, mc}, {0, 0, kc}};
            for (INT16 i = 0; i < 8; ++i) {
                s.o->Vertices[i] = ring[i];
                s.o->Vertices[i + 8] = {ring[i].x, b, ring[i].z};
            }
            s.AddFaces(kOctagonFaces);
            break;
        }
        case 6:
            // The twelve vertices are the middles of a box's twelve edges, which leaves six
            // four-cornered faces and eight triangles at the cut corners.
            s.Vertices({{a2, 0, 0}, {a, b2, 0}, {a2, b, 0}, {0, b2, 0}, {a, 0, c2}, {a, b, c2},
                        {0, b, c2}, {0, 0, c2}, {a2, 0, c}, {a, b2, c}, {a2, b, c}, {0, b2, c}});
            s.AddFaces(kDiamondFaces);
            break;
        // Types 7 to 10 are triangles at height b. Types 7 and 9 share one diagonal and together
        // cover the rectangle; 8 and 10 do the same along the other diagonal.
        case 7: s.Vertices({{0, b, c}, {0, b, 0}, {a, b, c}}); s.AddFaces(kForward); break;
        case 8: s.Vertices({{0, b, 0}, {a, b, 0}, {0, b, c}}); s.AddFaces(kForward); break;
        case 9: s.Vertices({{a, b, 0}, {a, b, c}, {0, b, 0}}); s.AddFaces(kForward); break;
        case 10: s.Vertices({{a, b, c}, {0, b, c}, {a, b, 0}}); s.AddFaces(kForward); break;
        case 11: case 12: case 23:
            s.Vertices({{a, 0, 0}, {a, 0, c}, {a, b, c}, {a, b, 0}});
            s.AddFaces(type == 11 ? kQuadForward : type == 12 ? kQuadBackward : kBothWays);
            break;
        case 13: case 22:
            s.Vertices({{0, 0, 0}, {a, 0, 0}, {a, 0, c}, {0, 0, c}});
            s.AddFaces(type == 13 ? kQuadForward : kBothWays);
            break;
        case 14:
            s.Vertices({{0, b, 0}, {a, b, 0}, {a, b, c}, {0, b, c}});
            s.AddFaces(kQuadBackward);
            break;
        case 15: case 16: case 21:
            s.Vertices({{0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}});
            s.AddFaces(type == 15 ? kQuadForward : type == 16 ? kQuadBackward : kBothWays);
            break;
        case 17: case 18:
            s.Vertices({{0, 0, 0}, {a, 0, c}, {a, b, c}, {0, b, 0}});
            s.AddFaces(type == 17 ? kQuadForward : kQuadBackward);
            break;
        case 19: case 20:
            s.Vertices({{0, 0, c}, {a, 0, 0}, {a, b, 0}, {0, b, c}});
            s.AddFaces(type == 19 ? kQuadForward : kQuadBackward);
            break;
        // A thin strip along the space diagonal: its second pair of corners lies one unit inside
        // the ends on each axis, so the face has four corners to work with rather than two.
        case 24:
            s.Vertices({{0, 0, 0},
                        {a, b, c},
                        {Wrap32(int64_t{a} - 1), Wrap32(int64_t{b} - 1), Wrap32(int64_t{c} - 1)},
                        {1, 1, 1}});
            s.AddFaces(kBothWays);
            break;
        default: break;
    }
}

void FreeArrays(Object3D *o) {
    if (o->Faces) {
        // While an object is still being created NumFaces is 0, so a failed allocation gets past
        // this loop without touching any face.
        for (INT16 i = 0; i < o->NumFaces; ++i)
            if (o->Faces[i].EdgeLines) _FreePtr(o->Faces[i].EdgeLines, kModule, __LINE__);
        _FreePtr(o->Faces, kModule, __LINE__);
    }
    if (o->Vertices) _FreePtr(o->Vertices, kModule, __LINE__);
    if (o->ViewVertices) _FreePtr(o->ViewVertices, kModule, __LINE__);
    if (o->Indices) _FreePtr(o->Indices, kModule, __LINE__);
}

// A riser stays between the floor and the top of the cube.
INT32 ClampRiserToCube(const Graph *graph, const Object3D *o, INT32 y) {
    // With origin 0, wall thickness 100 and cube size 2000, a y of 1950 is 50 over and becomes
    // 1900.
    const int64_t over = int64_t{o->OriginY} + graph->view3D.wallThickness[1] + y - graph->view3D.cubeSize[1];
    int64_t v = y;
    if (over > 0) v -= over;
    // Tested last, so the floor wins when both limits apply: origin 10 and y -30 give -10.
    if (int64_t{o->OriginY} + v < 0) v = -int64_t{o->OriginY};
    return Wrap32(v);
}

// Outline rows: the box faces front 0, left 1, top 2, back 3, right 4.
struct OutlineRow {
    // A row fits when all of its faces are drawn; its vertices then trace the outline in order,
    // without returning to the first.
    INT16 type;
    std::initializer_list<INT16> faces;
    std::initializer_list<INT16> vertices;
};
// The first fitting row is used. The pyramid's row with four faces must therefore stay ahead of
// the one that asks only for faces 0 and 4, which would otherwise match first.
const OutlineRow kOutlines[] = {
    {1, {0, 2, 4}, {0, 3, 7, 6, 5}},    {1, {0, 1, 2}, {4, 7, 6, 2, 1}},    {1, {1, 2, 3}, {5, 6, 2, 3, 0}},
    {1, {2, 3, 4}, {1, 2, 3, 7, 4}},    {3, {0, 3, 4, 5}, {0, 5, 9, 8, 3}}, {4, {0, 1, 3, 4}, {0, 3, 2}},
    {4, {0, 4}, {0, 4, 2}}};

}  // namespace

extern "C" {

// Returns null when memory runs out, after releasing whatever was obtained. A type outside the
// table still gives a valid object, but one without faces or vertices. The caller owns the result
// and releases it with Free3DObject.
Object3D *Create3DObject(INT16 type, INT32 originX, INT32 originY, INT32 originZ, INT32 a, INT32 b, INT32 c,
                         INT16 series, INT16 group, INT16 objectId) {
    auto *o = static_cast<Object3D *>(_AllocPtrClear(static_cast<INT32>(sizeof(Object3D)), kModule, __LINE__));
    if (!o) return nullptr;
    const bool known = type >= 0 && type < kShapeTypes;
    const INT16 faces = known ? kShapes[type][0] : 0, vertices = known ? kShapes[type][1] : 0,
                indices = known ? kShapes[type][2] : 0;
    // Zero-length arrays still get a block, so a null pointer always means
    // memory ran out.
    o->Faces = static_cast<Face3D *>(
        _AllocPtrClear(static_cast<INT32>(sizeof(Face3D)) * (faces ? faces : 1), kModule, __LINE__));
    o->Vertices = static_cast<Point3D32 *>(
        _AllocPtrClear(static_cast<INT32>(sizeof(Point3D32)) * (vertices ? vertices : 1), kModule, __LINE__));
    o->ViewVertices = static_cast<Point3D32 *>(
        _AllocPtrClear(static_cast<INT32>(sizeof(Point3D32)) * (vertices ? vertices : 1), kModule, __LINE__));
    o->Indices = static_cast<INT16 *>(
        _AllocPtrClear(static_cast<INT32>(sizeof(INT16)) * (indices ? indices : 1), kModule, __LINE__));
    if (!o->Faces || !o->Vertices || !o->ViewVertices || !o->Indices) {
        FreeArrays(o);
        _FreePtr(o, kModule, __LINE__);
        return nullptr;
    }
    o->Type = type;
    o->ObjectId = objectId;
    o->Series = series;
    o->Group = group;
    o->Height = b;
    o->OriginX = originX;
    o->OriginY = originY;
    o->OriginZ = originZ;
    // Get3DFaceFacing reads this mark to turn its sign around for mirrored shapes.
    o->Negative = (a < 0 || b < 0 || c < 0) ? 1 : 0;
    // The face count is missing here because Builder raises it with each face it adds.
    o->NumVertices = vertices;
    o->NumIndices = indices;
    Builder s{o};
    if (known) Shape(s, type, a, b, c);
    o->TwoSided = type == 13 ? 1 : 0;
    return o;
}

INT16 Free3DObject(Object3D *object) {
    if (!object) return kNullObject;
    FreeArrays(object);
    _FreePtr(object, kModule, __LINE__);
    return 0;
}

void Transform3DObject(Graph *graph, Object3D *o) {
    // The mark makes this run once per object, so a view changed afterwards does not reach the
    // view vertices. Origin and extents must be final before the first call.
    if (!graph || !o || o->Transformed) return;
    for (INT16 i = 0; i < o->NumVertices; ++i) {
        Point3D32 &m = o->Vertices[i];
        // The limit is written back into the model vertex, not just into the view copy, so code
        // that reads the model vertices later sees the clamped height.
        if (o->ObjectId == kObj3DRisers) m.y = ClampRiserToCube(graph, o, m.y);
        Point3D32 v{Wrap32(int64_t{m.x} + o->OriginX), Wrap32(int64_t{m.y} + o->OriginY),
                    Wrap32(int64_t{m.z} + o->OriginZ)};
        Transform3DPoint(graph, &v);
        o->ViewVertices[i] = v;
    }
    o->Transformed = 1;
}

// The drawn array needs an entry for each face, with values above 0 for those shown. Up to five
// points are written, so the caller must provide room for them. When no row fits, the count and
// the points stay untouched.
INT16 Get3DObjectOutline(Graph *graph, Object3D *o, const INT32 *drawn, INT16 *count, Point2D *points) {
    if (!graph || !o || !drawn || !count || !points) return kNoOutline;
    for (const OutlineRow &row : kOutlines) {
        if (row.type != o->Type) continue;
        bool all = true;
        // The test against NumFaces comes first so that drawn is not read past the object's faces.
        for (INT16 f : row.faces) all = all && f < o->NumFaces && drawn[f] > 0;
        if (!all) continue;
        Transform3DObject(graph, o);
        INT16 n = 0;
        for (INT16 v : row.vertices) {
            const Point3D32 &p = o->ViewVertices[v];
            Project3DPoint(graph, p.x, p.y, p.z, &points[n++]);
        }
        *count = n;
        return 0;
    }
    return kNoOutline;
}

// Places the label above the highest projected vertex, with y growing upwards. If that lies at
// (500, 2000), the box runs from -750 to 1750 across and from 2100 to 3100 in height.
INT16 Get3DValueLabelRect(DrawEnvironment *, Graph *graph, Object3D *o, Rect32 *rect) {
    if (!graph || !o || !rect) return 0;
    _assert(o->NumVertices > 0, "pObj->NumVertices > 0", kModule, __LINE__);
    if (o->NumVertices <= 0) return 0;
    Transform3DObject(graph, o);
    Point2D top{0, -32768};
    for (INT16 i = 0; i < o->NumVertices; ++i) {
        Point2D p{};
        Project3DPoint(graph, o->ViewVertices[i].x, o->ViewVertices[i].y, o->ViewVertices[i].z, &p);
        // The first vertex is always taken, whatever its height; on a tie the earlier vertex
        // stays.
        if (i == 0 || p.y > top.y) top = p;
    }
    *rect = {top.x - 1250, top.y + 1100, top.x + 1250, top.y + 100};
    return 0;
}

INT16 Has3DValueLabels(Graph *graph) {
    if (!graph) return 0;
    switch (GetGraphTypeIndex(graph)) {
        // These are positions in kTypeTable3D: bars, cube, cut corner, diamond, octagon, pyramid
        // and square. A change in that table's order has to be followed here.
        case 0: case 4: case 5: case 6: case 9: case 10: case 15: return 1;
        default: return 0;
    }
}

// Turns clockwise where y grows upwards: with sine 1 and cosine 0 about (0, 0), the point (10, 0)
// goes to (0, -10).
void RotatePoint(Point2D *point, const Point2D *centre, REAL sine, REAL cosine) {
    if (!point || !centre) return;
    // Both distances are taken before x is overwritten, as the new y also depends on the old x.
    const REAL dx = point->x - centre->x, dy = point->y - centre->y;
    point->x = vzfixed::Low16(TruncToInt32(centre->x + dx * cosine + dy * sine));
    point->y = vzfixed::Low16(TruncToInt32(centre->y + dy * cosine - dx * sine));
}

// Expects exactly four points; a null centre leaves them unchanged through the test in
// RotatePoint.
void RotatePoly(Point2D *points, const Point2D *centre, REAL sine, REAL cosine) {
    if (!points) return;
    for (int i = 0; i < 4; ++i) RotatePoint(&points[i], centre, sine, cosine);
}

}  // extern "C"
