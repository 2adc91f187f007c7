// Per-face services of the 3D driver: instrument slots of the 3D object
// ids, which way a face turns, detection thinning and face shading.
#include <cmath>
#include <cstdlib>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_fixed.h"
#include "vz_codes.h"

namespace {

// Settles the look of one face of a 3D object: which area and line instruments it takes, how dark
// it is shaded and whether it turns to the eye. Object ids lead through a slot table to the
// graph's instrument arrays, while risers take their area from the colour mode. Get3DFaceFacing
// yields the signed measure that the colour choice reads in mode 3. Shade3DArea overwrites the
// area in place and hands out its former values, which Restore3DArea needs afterwards. The
// highlight lookup keeps a hint in the graph between calls.
constexpr char kModule[] = "C3d_face";
using vzcodes::kFirst3DObject, vzcodes::kLast3DObject;
constexpr INT16 kSlotTableEnd = 567;
constexpr INT32 kDetectableCells = 665;
using vzcodes::kNoDetect;
constexpr INT16 kFirstFaceSlot = 9;  // slots 9..17: the nine faces of the floor and walls

struct Slots {
    INT16 area, line;
};

// Area and line slots of the ids 512..567; -1 where an id has none.
Slots SlotOf(INT16 id) {
    switch (id) {
        case 514: return {18, 15};
        case 517: return {19, 15};
        case 519: return {30, 15};
        case 520: return {-1, 16};
        case 521: case 522: case 523: return {static_cast<INT16>(9 + id - 521), 29};
        case 524: return {-1, 22};
        case 525: return {-1, 5};
        case 526: return {-1, 24};
        case 527: return {-1, 17};
        case 528: case 529: case 530: return {static_cast<INT16>(12 + id - 528), 29};
        case 533: return {20, 15};
        case 536: return {21, 15};
        case 537: case 538: case 539: return {static_cast<INT16>(15 + id - 537), 29};
        case 549: case 550: case 551: return {-1, static_cast<INT16>(18 + id - 549)};
        case 554: case 557: case 560: case 563: return {static_cast<INT16>(24 + (id - 554) / 3), 15};
        case 564: return {-1, 34};
        case 565: case 566: case 567: return {-1, static_cast<INT16>(36 + id - 565)};
        default:
            if (id >= 540 && id <= 548) return {-1, 17};
            return {-1, -1};
    }
}

// The assert covers the whole range of 3D ids, but the returned test is narrower: an id past 567
// yields false, and the two getters then answer -1.
bool InSlotTable(INT16 id) {
    _assert(id >= kFirst3DObject && id <= kLast3DObject, "nObjID >= O3D_RANGE_BEGIN && nObjID <= O3D_RANGE_END", kModule,
            __LINE__);
    return id >= kFirst3DObject && id <= kSlotTableEnd;
}

// Percentages by shading class and face.
const INT16 kShadeBox[] = {75, 50, 100, 37, 50, 50};
// These rows follow the order in which c3d_obj.cpp adds the faces of each shape, one entry per
// face. Here the 100 at index 5 belongs to the top, corners 5 to 9, so a reordering of the faces
// there needs the same reordering here.
const INT16 kShadeCutCorner[] = {87, 50, 50, 62, 75, 100, 50};
const INT16 kShadePyramid[] = {100, 50, 37, 50, 75};
const INT16 kShadeOctagon[] = {87, 75, 62, 50, 37, 50, 62, 75, 100, 37};
const INT16 kShadeDiamond[] = {87, 62, 37, 62, 100, 37, 62, 75, 50, 37, 50, 62, 37, 37};

// A face number outside the row gives 100, which Shade3DArea treats as leaving the colour alone.
template <size_t N>
INT16 Pick(const INT16 (&row)[N], INT16 face) {
    return face >= 0 && static_cast<size_t>(face) < N ? row[face] : 100;
}

// The colour of a riser face by the colour-by mode; false for a mode
// without one.
bool RiserColour(Graph *graph, DataAccess *access, const Object3D *o, REAL facing, REAL value, INT16 *index) {
    const INT16 colours = graph->LObj.nColorCount;
    const Cube3D *cube = graph->view3D.pCube;
    const auto along = [&](int axis, INT32 origin) {
        const REAL length = cube ? cube->axisLength[axis] : 0;
        AssignToGroup(origin, 0, length, colours, index);
    };
    *index = 0;
    switch (graph->ColorMode3D()) {
        case 0: return true;
        case 1: *index = AccSeriesCon2Abs(access, o->Series); return true;
        case 2: *index = o->Group; return true;
        // In this mode Get3DFaceFacing returns magnitudes of at most 256, which matches the upper
        // end of the range.
        case 3: AssignToGroup(facing, 0, 256, colours, index); return true;
        case 4: {
            const ScaleSettings &s = graph->DLObj.scales[1];
            AssignToGroup(value, s.fRawMin, s.fRawMax, colours, index);
            return true;
        }
        case 5: along(0, o->OriginX); return true;
        case 6: along(1, o->OriginY); return true;
        case 7: along(2, o->OriginZ); return true;
        case 8: *index = o->ColorIndex; return true;
        // Get3DFaceLook turns this false into its result 2, so a new colour mode needs a case here
        // before risers get a look in it.
        default: return false;
    }
}

// The highlight of the object's riser: the hinted entry first, then a scan
// from the first entry.
AreaInst *HighlightArea(Graph *graph, const Object3D *o) {
    VarArray<HighLightEntry> &table = graph->DLObj.vaHighLight;
    const INT16 n = static_cast<INT16>(VarCount(table));
    const auto matches = [&](INT16 i) {
        const HighLightEntry &e = table.items[i];
        return e.nSeries == o->Series && e.nGroup == o->Group && e.nFontSize >= 0;
    };
    INT16 &hint = graph->highlightHint;
    if (hint >= 0 && hint < n && matches(hint)) {
        AreaInst *area = table.items[hint].pArea;
        // Stepping on lets lookups that run in table order match at the first test. The scan below
        // leaves the hint on the entry it found, not after it.
        ++hint;
        if (area) return area;
    }
    for (INT16 i = 0; i < n; ++i) {
        if (!matches(i)) continue;
        hint = i;
        return table.items[i].pArea;
    }
    return nullptr;
}

}  // namespace

namespace vz3d {

INT16 RiserShape(Graph *graph, INT16 series, INT16 group) {
    const INT16 mode = graph->view3D.nRiserShapeMode;
    // Modes other than 1 and 2, and an index beyond the list, fall back to the shape of the graph
    // type.
    const INT16 index = mode == 1 ? series : mode == 2 ? group : -1;
    const VarArray<INT16> &shapes = graph->LObj.riserShapes;
    if (index >= 0 && index < VarCount(shapes)) return shapes.items[index];
    return GetGraphTypeIndex(graph);
}

// Returns 0 with the look filled in, or 2 when the object is neither a riser nor one of 521, 528
// and 537, or the colour mode is unknown. On 2 the area is null, but the line and the object's own
// id are already set. A result of 0 may still come with a null area or line.
INT16 Get3DFaceLook(Graph *graph, DataAccess *access, Object3D *o, REAL facing, INT16 *objectId, AreaInst **area,
                    LineInst **line, INT16 face, REAL value) {
    *area = nullptr;
    *objectId = o->ObjectId;
    const INT16 lineSlot = GetObjLineAttr(o->ObjectId);
    *line = lineSlot >= 0 && lineSlot < static_cast<INT16>(sizeof graph->objLines / sizeof graph->objLines[0])
                ? graph->objLines[lineSlot]
                : nullptr;
    INT16 colour = -1, areaSlot = -1;
    if (vz3d::IsRiserKin(o->ObjectId)) {
        if (!RiserColour(graph, access, o, facing, value, &colour)) return 2;
    } else if (o->ObjectId == 521 || o->ObjectId == 528 || o->ObjectId == 537) {
        // Each of these objects owns three consecutive ids, so the face is folded into 0..2: face
        // 4 of object 528 becomes 1, id 529, area slot 13. The folded number also goes into the
        // reported id.
        face = static_cast<INT16>(face % 3);
        areaSlot = graph->view3D.bSingleWallColor ? 28 : GetObjAreaAttr(static_cast<INT16>(o->ObjectId + face));
    } else {
        return 2;
    }
    // The order of the steps is the precedence: highlight, riser colour, the object's own area,
    // then the area set by attribute codes. Each later step runs only while nothing has been
    // chosen.
    AreaInst *chosen = HighlightArea(graph, o);
    if (!chosen && colour >= 0 && colour < VarCount(graph->LObj.colors)) chosen = graph->LObj.colors.items[colour];
    if (!chosen && areaSlot >= 1 && areaSlot < static_cast<INT16>(sizeof graph->objAreas / sizeof graph->objAreas[0]))
        chosen = graph->objAreas[areaSlot];
    if (!chosen && areaSlot >= kFirstFaceSlot && areaSlot < kFirstFaceSlot + 9) {
        // The faces' areas the attribute codes set: the standard view's
        // own set when it has one, else the plain set.
        AreaInst *const *set = graph->attr.areas3D;
        // Two sets of nine lie one after the other in areas3D. Slot 13 gives 4, so the standard
        // view tries entry 13 first and then entry 4. Slot 28, the single wall colour, never gets
        // here.
        const INT16 face3D = static_cast<INT16>(areaSlot - kFirstFaceSlot);
        chosen = graph->view3D.bStandardView && set[9 + face3D] ? set[9 + face3D] : set[face3D];
    }
    *area = chosen;
    *objectId = Is3DObjectDetectable(access, o) ? static_cast<INT16>(o->ObjectId + face) : kNoDetect;
    return 0;
}

INT16 Get3DEdgeLine(Graph *graph, DataAccess *access, Object3D *o, EdgeLine3D *entry, LineInst **line) {
    // The slot has to be read before the entry's id may be replaced by kNoDetect below, since the
    // id is the key to the line.
    const INT16 slot = GetObjLineAttr(entry->objectId);
    *line = slot >= 0 && slot < static_cast<INT16>(sizeof graph->objLines / sizeof graph->objLines[0])
                ? graph->objLines[slot]
                : nullptr;
    if (!Is3DObjectDetectable(access, o)) entry->objectId = kNoDetect;
    return 0;
}

INT16 Needs3DShade(Graph *graph, AreaInst *area, INT16 objectId, INT16 series, INT16 group) {
    if (!area) return 0;
    // A hidden pattern is not shaded, but its colour state is still set to 1 as a side effect of
    // asking.
    if (area->color.nPattern == vzcodes::kHiddenPattern) {
        area->color.nColorState = 1;
        return 0;
    }
    switch (Categorize3DObject(objectId)) {
        case 1: return graph->view3D.bSingleWallColor ? 1 : 0;
        case 2: return graph->view3D.bRiserShade && Get3DShadeClass(graph, series, group) != 13 ? 1 : 0;
        default: return 0;
    }
}

// The position in this table is the shape index that RiserShape returns, so rows must keep their
// places. Class 13 has no row of percentages, and Needs3DShade turns such risers down.
const Type3D kTypeTable3D[kTypes3D] = {
    {"3D.Bars", 1},     {"3D.ColArea", 1},   {"3D.ColLine", 1},  {"3D.ColStep", 1}, {"3D.Cube", 1},
    {"3D.CutCorner", 3}, {"3D.Diamond", 6},  {"3D.Honeycomb", 13}, {"3D.Model", 13}, {"3D.Octagon", 5},
    {"3D.Pyramid", 4},  {"3D.RowArea", 1},   {"3D.RowLine", 1},  {"3D.RowStep", 1}, {"3D.Scatter", 1},
    {"3D.Square", 13},  {"3D.Surface", 13}};

INT16 ShadePercent(INT16 shadeClass, INT16 face) {
    switch (shadeClass) {
        case 1: return Pick(kShadeBox, face);
        case 3: return Pick(kShadeCutCorner, face);
        case 4: return Pick(kShadePyramid, face);
        case 5: return Pick(kShadeOctagon, face);
        case 6: return Pick(kShadeDiamond, face);
        default: return 100;
    }
}

INT16 Get3DShadeClass(Graph *graph, INT16 series, INT16 group) {
    const INT16 shape = RiserShape(graph, series, group);
    return shape >= 0 && shape < kTypes3D ? kTypeTable3D[shape].shadeClass : 1;
}

// The sign tells the side and 0 means no usable face. The normal comes from the first three
// distinct corners, as repeated corners would give a zero vector. For an unrotated box the front
// corners (0,0,0), (a,0,0), (a,b,0) give (0,0,ab), pointing into the box, so an eye at negative z
// gets a positive result.
INT32 Get3DFaceFacing(Graph *graph, Object3D *o, INT16 face) {
    Transform3DObject(graph, o);
    if (face < 0 || face >= o->NumFaces) return 0;
    const Face3D &f = o->Faces[face];
    if (f.IndexCount < 3) return 0;
    const Point3D32 *v = o->ViewVertices;
    auto at = [&](INT16 i) -> const Point3D32 & { return v[o->Indices[f.FirstIndex + i]]; };
    auto same = [](const Point3D32 &a, const Point3D32 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const Point3D32 &p0 = at(0);
    INT16 ia = 1;
    while (ia < f.IndexCount && same(at(ia), p0)) ++ia;
    if (ia >= f.IndexCount) return 0;
    const Point3D32 &a = at(ia);
    INT16 ib = static_cast<INT16>(ia + 1);
    while (ib < f.IndexCount && (same(at(ib), p0) || same(at(ib), a))) ++ib;
    if (ib >= f.IndexCount) return 0;
    const Point3D32 &b = at(ib);
    const REAL u[3] = {REAL(p0.x) - a.x, REAL(p0.y) - a.y, REAL(p0.z) - a.z};
    const REAL w[3] = {REAL(p0.x) - b.x, REAL(p0.y) - b.y, REAL(p0.z) - b.z};
    const REAL n[3] = {w[2] * u[1] - w[1] * u[2], w[0] * u[2] - u[0] * w[2], u[0] * w[1] - w[0] * u[1]};
    INT32 m = 1;
    if (graph->ColorMode3D() == 3) {
        const REAL length = Length3D(n[0], n[1], n[2]);
        // Scales the depth part of the unit normal to 0..256: a normal of (0,3,4) has length 5 and
        // gives 4 * 256 / 5 = 204.
        m = length > 0 ? std::abs(vzfixed::TruncToInt32(n[2] * 256 / length)) : 0;
    }
    const INT32 *eye = graph->view3D.eyePoint;
    const REAL toward = (REAL(p0.x) - eye[0]) * n[0] + (REAL(p0.y) - eye[1]) * n[1] + (REAL(p0.z) - eye[2]) * n[2];
    if (toward < 0) m = -m;
    // Mirroring the shape along one axis reverses the winding of its corners, so the sign is
    // turned back.
    if (o->Negative) m = -m;
    return m;
}

INT16 Is3DObjectDetectable(DataAccess *access, const Object3D *o) {
    if (!access) return 1;
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    // 19 series by 35 groups make exactly 665 cells and stay detectable. With 20 by 40, series
    // 2..18 in groups 2..38 drop out and only the rim remains.
    if (INT32{series} * groups <= kDetectableCells) return 1;
    const bool inner = o->Series >= 2 && o->Series <= series - 2 && o->Group >= 2 && o->Group <= groups - 2;
    return inner ? 0 : 1;
}

// The area must not be null; Needs3DShade answers 0 for a null one. The values are saved before
// anything changes.
void Shade3DArea(Graph *graph, INT16 id, INT16 series, INT16 group, INT16 face, AreaInst *area, SavedShade &saved) {
    ColorInst &c = area->color;
    saved = {c.red, c.green, c.blue, c.nColorState, c.nPattern};
    const bool cubePart = Categorize3DObject(id) == 1;
    const INT16 shade = ShadePercent(cubePart ? 1 : Get3DShadeClass(graph, series, group), face);
    _assert(shade <= 100 && shade >= 0, "(nShade <= 100) && (nShade >= 0)", kModule, __LINE__);
    if (shade == 100) {
        c.nColorState = 1;
    } else {
        c.nColorState = -2;
        c.nPattern = 8888;
        // Dividing first keeps the product within 16 bits: 65535 at 75 percent is 655 * 75 =
        // 49125. Channels below 100 become 0.
        c.red = static_cast<UINT16>(shade * (c.red / 100));
        c.green = static_cast<UINT16>(shade * (c.green / 100));
        c.blue = static_cast<UINT16>(shade * (c.blue / 100));
    }
    // Parts of the cube also pass the shaded colour on to the area in their own slot, unless that
    // is the same area; risers stop here.
    if (!cubePart) return;
    const INT16 slot = GetObjAreaAttr(id);
    if (slot < 0 || slot >= static_cast<INT16>(sizeof graph->objAreas / sizeof graph->objAreas[0])) return;
    AreaInst *kept = graph->objAreas[slot];
    if (!kept || kept == area) return;
    kept->color.red = c.red;
    kept->color.green = c.green;
    kept->color.blue = c.blue;
    kept->color.nColorState = c.nColorState;
    kept->color.nPattern = c.nPattern;
}

void Restore3DArea(AreaInst *area, const SavedShade &saved, INT16 flag) {
    ColorInst &c = area->color;
    c.red = saved.red;
    c.green = saved.green;
    c.blue = saved.blue;
    c.nPattern = saved.pattern;
    // Only the -2 set by shading is taken back. A face at 100 percent carries state 1 and keeps
    // it.
    if (flag > 0 && c.nColorState == -2) c.nColorState = saved.colorState;
}

}  // namespace vz3d

extern "C" {

INT16 GetObjAreaAttr(INT16 objectId) { return InSlotTable(objectId) ? SlotOf(objectId).area : -1; }

INT16 GetObjLineAttr(INT16 objectId) { return InSlotTable(objectId) ? SlotOf(objectId).line : -1; }

}  // extern "C"
