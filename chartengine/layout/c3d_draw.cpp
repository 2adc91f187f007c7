// Drawing one 3D object: which faces turn towards the viewer, their fill
// and shading, the grid lines across them, the glow outline and the value
// label. The object is the drawer's from the call on and always freed.
#include <algorithm>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_scale.h"

namespace {

// Turns one Object3D into filled polygons, edge lines, an optional glow outline and a value label.
// Draw3DObject transforms the object and lets ChooseFaces mark the faces in an array, then finds
// the look of each marked face, projects it and fills it. Edge lines and glow read the same array
// afterwards, and the label comes last so that it lies on top. While the 3D fit is being measured,
// faces are still projected but nothing is painted. Instrument colours, line width and the graph's
// output mode are changed only for a while and put back.
constexpr char kModule[] = "C3d_draw";
constexpr INT16 kGlowCode = 338, kVisualizeCode = 341;
// Size of the array of chosen faces. Every loop over faces stops at the smaller of this and
// NumFaces, so later faces are not drawn.
constexpr INT16 kMaxFaces = 16;
// Sizes the point buffer in Draw3DObject, two INT16 per corner; a face with more corners is left
// out.
constexpr INT16 kMaxCorners = 64;
constexpr INT16 kValueLabelId = 518;
constexpr INT16 kTexturedSwitchDefault = 0;

// The effect percentage of the object's riser; 100 (no effect) unless an
// engine class read the setting.
INT16 EffectPercent(Graph *graph, const Object3D *o, INT16 code) {
    RiserEffectRequest r{};
    r.series = o->Series;
    r.group = o->Group;
    r.nReadTarget = 3;
    return GetItemAttr(graph, 1, nullptr, code, &r) == 1 ? r.nPercent : 100;
}

// Which faces are drawn: positive values.
void ChooseFaces(Graph *graph, Object3D *o, INT32 *drawn) {
    const bool facingMode = graph->ColorMode3D() == 3;
    const INT16 n = std::min(o->NumFaces, kMaxFaces);
    // A lone two-sided face can be seen from either side, so it needs no facing test.
    if (o->NumFaces == 1 && !facingMode && o->TwoSided) {
        drawn[0] = 1;
        return;
    }
    // The shortcut relies on the box's face order: 0, 2 and 4 are front, top and right, the faces
    // SetStandardView tests. Negative boxes and colour mode 3 go through the facing test instead.
    if (o->Type == 1 && !o->Negative && graph->view3D.bStandardView && !facingMode) {
        // Front, top and right of the standard view, whatever the test says.
        const INT32 pattern[6] = {1, -1, 1, -1, 1, -1};
        std::copy(pattern, pattern + 6, drawn);
        return;
    }
    for (INT16 f = 0; f < n; ++f) {
        const INT32 m = vz3d::Get3DFaceFacing(graph, o, f);
        // The absolute value lets the back of a two-sided face count as drawn, -1 becoming 1,
        // while a result of 0 stays undrawn.
        drawn[f] = o->TwoSided ? std::abs(m) : m;
    }
}

// Goes through the index list into the given vertex set. A vertex index out of range falls back to
// vertex 0, but FirstIndex + i is not checked here: the caller must have done so.
const Point3D32 &Corner(const Object3D *o, const Face3D &face, INT16 i, const Point3D32 *set) {
    const INT16 index = o->Indices[face.FirstIndex + i];
    return set[index >= 0 && index < o->NumVertices ? index : 0];
}

bool Same(const Point3D32 &a, const Point3D32 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Compares each corner with those before it, after the view transform. Corners A, B, B, A count as
// 2, a face without area.
INT16 DistinctCorners(const Object3D *o, const Face3D &face) {
    INT16 distinct = 0;
    for (INT16 i = 0; i < face.IndexCount; ++i) {
        bool seen = false;
        for (INT16 j = 0; j < i && !seen; ++j)
            seen = Same(Corner(o, face, i, o->ViewVertices), Corner(o, face, j, o->ViewVertices));
        if (!seen) ++distinct;
    }
    return distinct;
}

// Corner 3 goes to points[6] and points[7], so the buffer needs twice IndexCount entries.
void ProjectFace(Graph *graph, const Object3D *o, const Face3D &face, INT16 *points) {
    for (INT16 i = 0; i < face.IndexCount; ++i) {
        const Point3D32 &v = Corner(o, face, i, o->ViewVertices);
        Point2D p{};
        Project3DPoint(graph, v.x, v.y, v.z, &p);
        points[2 * i] = p.x;
        points[2 * i + 1] = p.y;
    }
}

// kSkipped passes over one face and goes on to the next; kEndObject stops the face loop, though
// edge lines, glow and label still follow.
enum class Textured { kProjected, kSkipped, kEndObject };

// A textured face is not filled: once a face with depth in every direction
// is met the rest of the object is only projected (output mode 3). The
// extents are measured in every mode but 3, not only in mode 2.
Textured TexturedFace(Graph *graph, const Object3D *o, const Face3D &face, INT16 *points) {
    // A reference, so setting it changes the graph: later textured faces of the object skip the
    // measuring until Draw3DObject restores the mode.
    INT16 &mode = graph->view3D.nOutputMode;
    if (mode != 3) {
        INT32 low[3], high[3];
        for (INT16 i = 0; i < face.IndexCount; ++i) {
            const Point3D32 &m = Corner(o, face, i, o->Vertices);
            const INT32 c[3] = {m.x, m.y, m.z};
            for (int a = 0; a < 3; ++a) {
                low[a] = i == 0 ? c[a] : std::min(low[a], c[a]);
                high[a] = i == 0 ? c[a] : std::max(high[a], c[a]);
            }
        }
        bool flat[3];
        // The count is tested first because a face without corners leaves low and high unset.
        for (int a = 0; a < 3; ++a) flat[a] = face.IndexCount == 0 || low[a] == high[a];
        if (!flat[0] && !flat[1] && !flat[2]) {
            mode = 3;
        } else {
            // True when at least two directions are flat. Corners with x from 0 to 100 but a
            // single y and z end the object; a rectangle flat in z alone is just skipped.
            const bool ends = ((flat[0] || flat[1]) && flat[2]) || (flat[0] && flat[1]);
            return ends ? Textured::kEndObject : Textured::kSkipped;
        }
    }
    ProjectFace(graph, o, face, points);
    return Textured::kProjected;
}

INT16 FillFace(DrawEnvironment *env, Graph *graph, DataAccess *access, const Object3D *o, INT16 face,
               INT16 objectId, AreaInst *area, LineInst *line, INT16 count, const INT16 *points, INT16 visualize) {
    const bool riser = vz3d::IsRiserKin(o->ObjectId);
    // Only a riser's series and group are converted, and only for DrawPolygon; the shading calls
    // take the object's own numbers.
    const INT16 series = riser ? AccSeriesCon2Abs(access, o->Series) : o->Series;
    const INT16 group = riser ? AccGroupsCon2Abs(access, o->Group) : o->Group;
    vz3d::SavedShade saved{};
    const bool shade = area && vz3d::Needs3DShade(graph, area, o->ObjectId, o->Series, o->Group);
    // Shading works on the area instrument itself, so it is undone straight after the polygon,
    // whatever status that returned; otherwise the next face using the area would start from the
    // shaded colour.
    if (shade) vz3d::Shade3DArea(graph, o->ObjectId, o->Series, o->Group, face, area, saved);
    const INT16 status = DrawPolygon(env, area, line, nullptr, count, points, objectId, series, group, nullptr, 0,
                                     riser ? visualize : 100);
    if (shade) vz3d::Restore3DArea(area, saved, 1);
    return status;
}

// The counter lives in shared state, so numbering runs on from object to object. After 30001 it
// restarts at 1000, which keeps it within INT16.
INT16 NextEdgeNumber() {
    INT16 &counter = vz3d::State().edgeLineCounter;
    counter = counter > 30000 ? 1000 : static_cast<INT16>(counter + 1);
    return counter;
}

INT16 DrawEdgeLines(DrawEnvironment *env, Graph *graph, DataAccess *access, Object3D *o, const INT32 *drawn,
                    INT16 status) {
    const bool measuring = Is3DFitMeasuring(graph) != 0;
    for (INT16 f = 0; f < std::min(o->NumFaces, kMaxFaces); ++f) {
        Face3D &face = o->Faces[f];
        if (drawn[f] <= 0 || !face.EdgeLines) continue;
        // The list carries no count: an entry whose x1 is EdgeListEnd closes it. An earlier
        // failure or a measuring pass holds back the drawing, but not the release below.
        for (INT16 i = 0; !measuring && status == 0 && face.EdgeLines[i].x1 != EdgeListEnd; ++i) {
            EdgeLine3D &e = face.EdgeLines[i];
            const INT16 number = NextEdgeNumber();
            LineInst *line = nullptr;
            vz3d::Get3DEdgeLine(graph, access, o, &e, &line);
            // An edge whose object has no line instrument is not drawn; it
            // does not stop the rest of the chart.
            if (line) status = DrawLine(env, line, e.x1, e.y1, e.x2, e.y2, e.objectId, number, i, nullptr, 0);
        }
        _FreePtr(face.EdgeLines, kModule, __LINE__);
        // Cleared so that Free3DObject does not meet a pointer already released.
        face.EdgeLines = nullptr;
    }
    return status;
}

// The outline in a light glow colour, drawn with the last face's line.
INT16 DrawGlow(DrawEnvironment *env, Graph *graph, Object3D *o, const INT32 *drawn, LineInst *line, INT16 status) {
    Point2D *points = vz3d::State().glowOutline;
    INT16 count = 0;
    // The outline is worked out before the measuring test, so that call is made in a measuring
    // pass too.
    if (!line || Get3DObjectOutline(graph, o, drawn, &count, points) != 0 || Is3DFitMeasuring(graph)) return status;
    ColorInst &c = line->color;
    // Colour and width are borrowed from an instrument other drawing uses. Any further field
    // changed here has to be put back below as well.
    const ColorInst kept = c;
    const INT16 width = line->nWidth;
    c.nColorState = -1;
    c.red = 65000;
    c.green = 65535;
    c.blue = 65535;
    line->nWidth = 8;
    // The cast relies on Point2D being an x and a y of INT16 with no padding.
    const INT16 drawnStatus = DrawPolyline(env, nullptr, line, nullptr, count, reinterpret_cast<const INT16 *>(points),
                                           0, o->Series, o->Group, nullptr, 0);
    c.nColorState = kept.nColorState;
    c.red = kept.red;
    c.green = kept.green;
    c.blue = kept.blue;
    line->nWidth = width;
    return drawnStatus;
}

INT16 DrawValueLabel(DrawEnvironment *env, Graph *graph, DataAccess *access, Object3D *o, REAL value,
                     INT16 highlights, INT16 status) {
    if (!graph->opt2D.nOptions || !Has3DValueLabels(graph) || Categorize3DObject(o->ObjectId) != 2 ||
        Is3DFitMeasuring(graph))
        return status;
    char text[256];
    const GraphDataInfo *info = vzlayout::InfoOf(access);
    // The data's own info is preferred; the graph's is the fallback when the access has none.
    vzlayout::FormatLabel(info ? info : GraphInfo(graph), value, graph->opt2D.nDataLabelFormat, kValueLabelId,
                          o->Series, o->Group, text);
    Rect32 r{};
    Get3DValueLabelRect(env, graph, o, &r);
    // The rectangle is 32 bits wide per edge, the box 16. A plain cast would turn 40000 into
    // -25536, so each edge goes through Saturate16.
    const Box16 box{vzlayout::Saturate16(r.left), vzlayout::Saturate16(r.top), vzlayout::Saturate16(r.right),
                    vzlayout::Saturate16(r.bottom)};
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    // One highlight entry anywhere in the graph is enough to take the first call; it is not
    // matched to this riser.
    return highlights > 0
               ? DrawHighLightedLabel(env, graph, font, &box, text, kValueLabelId, o->Series, o->Group, nullptr, 0)
               : DrawLabel(env, font, &box, text, kValueLabelId, o->Series, o->Group, nullptr, 0);
}

}  // namespace

extern "C" {

INT16 Draw3DObject(DrawEnvironment *env, Graph *graph, DataAccess *access, Object3D *o, REAL value) {
    if (!o) return 0;
    if (!env || !graph) {
        Free3DObject(o);
        return 0;
    }
    const INT16 glow = EffectPercent(graph, o, kGlowCode);
    _assert(glow >= 0 && glow <= 100, "(glowRec.nPercent >= 0) && (glowRec.nPercent <= 100)", kModule, __LINE__);
    const INT16 highlights = static_cast<INT16>(VarCount(graph->DLObj.vaHighLight));
    // Has to come before the face loop, whose corner comparison and projection read ViewVertices.
    Transform3DObject(graph, o);
    // Starts at zero, so a face that ChooseFaces leaves unset counts as not drawn.
    INT32 drawn[kMaxFaces] = {};
    ChooseFaces(graph, o, drawn);
    const INT16 visualize = EffectPercent(graph, o, kVisualizeCode);
    _assert(visualize >= 0 && visualize <= 100,
            "(visualizeParameterBlock.nPercent >= 0) && (visualizeParameterBlock.nPercent <= 100)", kModule,
            __LINE__);
    const INT16 savedMode = graph->view3D.nOutputMode;
    const bool textures = graph->attr.l2116 != kTexturedSwitchDefault;
    const bool keepDegenerate = graph->attr.l2056[0] && graph->attr.l2056[1] && graph->attr.l2056[2];
    INT16 status = 0;
    LineInst *lastLine = nullptr;
    bool ended = false;
    for (INT16 f = 0; f < std::min(o->NumFaces, kMaxFaces) && status == 0 && !ended; ++f) {
        if (drawn[f] <= 0) continue;
        const Face3D &face = o->Faces[f];
        Build3DFaceGridLines(graph, o, f);
        INT16 id = 0;
        AreaInst *area = nullptr;
        LineInst *line = nullptr;
        const INT16 look = vz3d::Get3DFaceLook(graph, access, o, drawn[f], &id, &area, &line, f, value);
        // Kept before the face is tested further, so the glow may use the line of a face that was
        // then skipped.
        lastLine = line;
        if (look != 0) {
            // A face without a look is not filled with something made up.
            status = look;
            break;
        }
        // Corner and the points buffer depend on this check. A face starting at index 20 with 4
        // corners just fits a list of 24.
        if (face.IndexCount < 1 || face.IndexCount > kMaxCorners || face.FirstIndex < 0 ||
            face.FirstIndex + face.IndexCount > o->NumIndices)
            continue;
        INT16 points[2 * kMaxCorners];
        if (area && area->color.nKind != 0 && textures) {
            if (TexturedFace(graph, o, face, points) == Textured::kEndObject) ended = true;
            continue;
        }
        // Fewer than three distinct corners enclose no area; such a face is projected and filled
        // only when all three switches are set.
        if (!keepDegenerate && DistinctCorners(o, face) < 3) continue;
        ProjectFace(graph, o, face, points);
        // The projection above stays outside this test, because a measuring pass needs the corners
        // projected and leaves out just the fill.
        if (!Is3DFitMeasuring(graph))
            status = FillFace(env, graph, access, o, f, id, area, line, face.IndexCount, points, visualize);
    }
    // Called even after a failed face, since it also releases the edge lists.
    status = DrawEdgeLines(env, graph, access, o, drawn, status);
    // Only 0 turns the glow on; 100, which EffectPercent gives without a setting, and the values
    // between draw none.
    if (glow == 0) status = DrawGlow(env, graph, o, drawn, lastLine, status);
    status = DrawValueLabel(env, graph, access, o, value, highlights, status);
    graph->view3D.nOutputMode = savedMode;
    Free3DObject(o);
    return status;
}

}  // extern "C"
