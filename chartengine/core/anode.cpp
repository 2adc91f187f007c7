// Annotation nodes: the graph's list of free shapes in z-order (the head
// is the frontmost node), their creation from the graph's default
// annotation instruments, bounds, drawing, navigation and texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "anode.h"
#include "device/vz_fixed.h"
#include "vz_codes.h"
#include "vz_core.h"

using namespace vzanno;

namespace {

// Keeps a graph's annotations in a doubly linked list running from hFirstAnode at the front to
// hLastAnode at the back. A constructor gets a cleared node with a free id, gives it its own
// copies of the instruments, fills the block that belongs to its type, settles the bounds and
// links the node last, so a failure never leaves a half-made node in the list. Drawing walks from
// the back through hInFront, so nearer shapes paint over farther ones. Each node is drawn with its
// own handle as extra data, which DetNode2Anode turns back into the node. Freeing releases the
// contents, unlinks the node and then drops its memory.
constexpr char kModule[] = "Anode";
using vzcodes::kMissingArgument;
using vzcodes::kNoDetect;
using vzcodes::kAny;

// Coordinates computed in REAL are rounded half away from zero.
INT32 Round(REAL v) { return vzfixed::RoundHalfAway(v); }

// Collects a bounding box with y growing upwards, so top is the largest y and bottom the smallest.
// The start values are inverted extremes that the first point replaces; Rect() means nothing
// before at least one Add.
struct BoundsAcc {
    INT32 left = INT32_MAX, top = INT32_MIN, right = INT32_MIN, bottom = INT32_MAX;
    void Add(INT32 x, INT32 y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    Rect32 Rect() const { return {left, top, right, bottom}; }
};

// The annotation instruments new nodes are made from: the graph's own when
// it has them, else its default instruments.
AreaInst *CloneArea(Graph *graph) {
    // The instrument is cloned, not shared, because FreeAnodeContents frees what the node holds.
    const AreaInst *from = graph->pAnodeArea ? graph->pAnodeArea : graph->pDefaultArea;
    return AllocCloneAreaInst(from ? from : &vzcore::StaticDefaultArea());
}
LineInst *CloneLine(Graph *graph) {
    const LineInst *from = graph->pAnodeLine ? graph->pAnodeLine : graph->pDefaultLine;
    return vzcore::CloneLineInst(from ? from : &vzcore::StaticDefaultLine());
}
FontInst *CloneFont(Graph *graph) {
    const FontInst *from = graph->pAnodeFont ? graph->pAnodeFont : graph->pDefaultFont;
    return vzcore::CloneFontInst(from ? from : &vzcore::StaticDefaultFont());
}

// A new node of a type with fill (when asked) and line; null when memory
// runs out.
MEMHDL MakeNode(Graph *graph, INT16 type, bool withFill) {
    // Null can also mean that no id is free, see AllocBareAnode.
    MEMHDL h = AllocBareAnode(graph);
    if (!h) return nullptr;
    Anode *a = Node(h);
    // Must be set before any failure path, because FreeAnodeContents picks what to free by type.
    // The block behind it is still all zero, so no stray handle is found there.
    a->type = type;
    a->pArea = withFill ? CloneArea(graph) : nullptr;
    a->pLine = CloneLine(graph);
    if ((withFill && !a->pArea) || !a->pLine) {
        FreeAnodeContents(a);
        // The node is not in the list yet, so its handle is freed directly and not through
        // FreeAnode.
        _FreeHandle(h, kModule, __LINE__);
        return nullptr;
    }
    return h;
}

// For nodes that are not linked yet; a linked node must go through FreeAnode, or its neighbours
// would keep pointing at freed memory.
void Discard(MEMHDL h) {
    FreeAnodeContents(Node(h));
    _FreeHandle(h, kModule, __LINE__);
}

// Passes null through, so a constructor can return a failed allocation without a test of its own.
MEMHDL Frontmost(Graph *graph, MEMHDL h) {
    if (h) InsertAnode(graph, h);
    return h;
}

MEMHDL NewPolyNode(Graph *graph, PolyHandle poly, INT16 type, INT16 closed, bool withFill) {
    if (!poly) return nullptr;
    MEMHDL h = MakeNode(graph, type, withFill);
    if (!h) return nullptr;
    Anode *a = Node(h);
    // ClonePolyHandle works through the pointer it is given, so it gets a local variable and the
    // caller's handle stays the caller's.
    PolyHandle copy = poly;
    if (!ClonePolyHandle(&copy)) {
        // hPoly is still null at this point, so discarding the node cannot free the caller's
        // polygon.
        Discard(h);
        return nullptr;
    }
    PolyOf(a).bClosed = closed;
    PolyOf(a).hPoly = copy;
    CalcPolyAnodeBounds(a);
    return Frontmost(graph, h);
}

MEMHDL NewSweepNode(Graph *graph, const void *block, INT16 type) {
    if (!block) return nullptr;
    MEMHDL h = MakeNode(graph, type, true);
    if (!h) return nullptr;
    Anode *a = Node(h);
    // Slices and arcs share one block layout. The caller's block must hold at least
    // sizeof(AnodeSliceBlock) bytes.
    std::memcpy(&SliceOf(a), block, sizeof(AnodeSliceBlock));
    // The bounds are the block's whole rectangle and are not tightened to the part swept between
    // start and end.
    a->bounds = SliceOf(a).rect;
    return Frontmost(graph, h);
}

// A copy of a text handle's text, always terminated; null when out of
// memory or without a text.
MEMHDL CopyText(MEMHDL text) {
    if (!text) return nullptr;
    const INT32 size = SizeOfHandle(text);
    const char *bytes = static_cast<const char *>(LockHandle(text));
    // The search stops at the handle's size, so a text without a terminator is not read past its
    // end; the extra byte allocated below makes room for one.
    const INT32 n = static_cast<INT32>(strnlen(bytes, static_cast<size_t>(size)));
    MEMHDL h = _AllocHandle(n + 1, kModule, __LINE__);
    if (!h) return nullptr;
    std::memcpy(h, bytes, static_cast<size_t>(n));
    static_cast<char *>(LockHandle(h))[n] = '\0';
    return h;
}

// The detection tail of a node: series = id, group -3, the handle as the
// extra data (DetNode2Anode reads it back).
struct Tail {
    INT16 objectId;
    INT16 series;
    MEMHDL handle;
};

// Saturates where a plain cast would wrap: 40000 becomes 32767 instead of jumping to the negative
// side.
INT16 Clamp16(INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); }

// The polygon's points as INT16 pairs; empty when it has none.
std::vector<INT16> PolyPoints(PolyHandle poly) {
    std::vector<INT16> pts;
    const INT16 n = poly ? GetPolyPtrPointCount(poly) : 0;
    for (INT16 i = 0; i < n; ++i) {
        Point32 p;
        // The points lie right behind the PolyHead. Copying the bytes out avoids reading them
        // through a pointer of another type. The result alternates x and y, so n points give 2n
        // values.
        std::memcpy(&p, reinterpret_cast<const BYTE *>(poly) + sizeof(PolyHead) + i * sizeof(Point32), sizeof p);
        pts.push_back(Clamp16(p.x));
        pts.push_back(Clamp16(p.y));
    }
    return pts;
}

// Draws one node by its type and returns the status of the main drawing call. Types that draw
// nothing return 0, so a walk over the list goes on.
INT16 DrawNode(DrawEnvironment *env, Graph *graph, MEMHDL h) {
    Anode *a = Node(h);
    // A local copy, so that `ex` points at the handle's value. The length passed along is
    // sizeof(MEMHDL), which is what DetNode2Anode checks for. The address is valid only while this
    // function runs.
    MEMHDL handle = h;
    const INT16 id = ObjectIdOfType(a->type);
    const INT16 s = a->id;
    void *ex = &handle;
    const INT16 exLen = static_cast<INT16>(sizeof handle);
    const Rect32 &b = a->bounds;
    const INT16 l = Clamp16(b.left), t = Clamp16(b.top), r = Clamp16(b.right), bt = Clamp16(b.bottom);
    switch (a->type) {
        case kArrow: {
            const AnodeArrowBlock &w = ArrowOf(a);
            return DrawAnArrow(env, a->pArea, a->pLine, Clamp16(w.x1), Clamp16(w.y1), Clamp16(w.x2), Clamp16(w.y2),
                               w.rHeadLength, w.nHeadHalfWidth, w.nNotch, w.nShaftAtHead, w.nTailExtension,
                               w.nShaftAtTail, id, s, kAny, ex, exLen);
        }
        case kLine: {
            const AnodeLineBlock &w = LineOf(a);
            const INT16 x1 = Clamp16(w.x1), y1 = Clamp16(w.y1), x2 = Clamp16(w.x2), y2 = Clamp16(w.y2);
            const INT16 st = DrawLine(env, a->pLine, x1, y1, x2, y2, id, s, kAny, ex, exLen);
            // The heads are drawn with kNoDetect, so the line itself is what carries the object
            // id, and their status is dropped. The second head sits at (x2, y2); for the first one
            // the two ends are swapped so that it points the other way.
            if (w.bSecondHead) DrawArrowHead(env, a->pLine, x1, y1, x2, y2, w.nHeadSize, kNoDetect, s, kAny, ex, exLen);
            if (w.bFirstHead) DrawArrowHead(env, a->pLine, x2, y2, x1, y1, w.nHeadSize, kNoDetect, s, kAny, ex, exLen);
            return st;
        }
        case kEllipse:
            return DrawEllipse(env, a->pArea, a->pLine, l, t, r, bt, id, s, kAny, ex, exLen);
        case kOpenPolygon:
        case kPolyline:
        case kPolygon: {
            const auto pts = PolyPoints(PolyOf(a).hPoly);
            const auto n = static_cast<INT16>(pts.size() / 2);
            if (a->type == kPolygon) return DrawPolygon(env, a->pArea, a->pLine, nullptr, n, pts.data(), id, s, kAny, ex, exLen, 100);
            // The polyline shares this call with the open polygon but passes no area, which leaves
            // it unfilled.
            return DrawPolyline(env, a->type == kOpenPolygon ? a->pArea : nullptr, a->pLine, nullptr, n, pts.data(), id,
                                s, kAny, ex, exLen);
        }
        case kRect:
        case kRoundRect:
            // Receives the 32-bit bounds themselves and not the clamped copies. A plain rectangle
            // made by NewRectAnode has rounding 0, so one call serves both types.
            return DrawRoundedRect(env, a->pArea, a->pLine, &a->bounds, a->nRounding, a->nRounding, id, s, kAny,
                                   ex, exLen);
        case kSlice:
        case kArc: {
            const AnodeSliceBlock &w = SliceOf(a);
            if (a->type == kArc) return DrawArc(env, a->pLine, &w.rect, &w.start, &w.end, id, s, kAny, ex, exLen);
            return DrawSlice(env, a->pArea, a->pLine, &w.rect, &w.start, &w.end, 0, id, s, kAny, ex, exLen);
        }
        case kBalloon:
        case kText:
        case kTextBox:
        case kTextChart:
        case kDoubleBox:
        case kBox3D: {
            const AnodeTextBlock &w = TextOf(a);
            const char *text = TextOfHandle(w.hText);
            FontInst *f = a->pFont;
            // A node without a font is drawn with size and style 0, so no null pointer is read
            // here.
            const INT16 size = f ? f->nSize : 0, style = f ? f->nFontStyle : 0;
            const INT16 *m = w.margins;
            switch (a->type) {
                case kText: return DrawTxt(env, a->pArea, a->pLine, f, l, t, r, bt, size, style, text, id, s, kAny, ex, exLen);
                case kTextBox:
                    return DrawTBox(env, a->pArea, a->pLine, f, l, t, r, bt, size, style, text, m[0], m[1], m[2], m[3], id, s,
                                    kAny, ex, exLen);
                case kBalloon:
                    return DrawBalloon(env, a->pArea, a->pLine, f, l, t, r, bt, size, style, text, m[0], m[1], m[2], m[3],
                                       w.balloonPct[0], w.balloonPct[1], w.nTail, id, s, kAny, ex, exLen);
                case kDoubleBox:
                    return DrawDblTBox(env, a->pArea, a->pLine, f, w.pBoxArea, w.pBoxLine, l, t, r, bt, size, style, text,
                                       m[0], m[1], m[2], m[3], w.tcSettings[4], id, s, kAny, ex, exLen);
                case kBox3D:
                    return Draw3DTBox(env, a->pArea, a->pLine, f, w.pBoxArea, w.pBoxLine, l, t, r, bt, size, style, text,
                                      m[0], m[1], m[2], m[3], w.tcSettings[4], id, s, kAny, ex, exLen);
                // Only kTextChart is left among the outer cases. It uses just the first margin and
                // tcSettings 0 to 3; tcSettings[4] belongs to the double and 3D boxes.
                default:
                    return DrawTChart(env, graph, a->pArea, a->pLine, f, w.pBoxArea, w.pBoxLine, l,
                                      t, r, bt, size, style, text, m[0], w.tcSettings[0], w.tcSettings[1],
                                      w.tcSettings[2], w.tcSettings[3], id, s, kAny, ex, exLen);
            }
            return 0;
        }
        // These types are accepted silently, while the default branch records a diagnostic.
        case 4: case 8: case 20: case 21: case 22:
            return 0;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Encountered UNKNOWN node type (%d)", a->type);
            vzcore::RecordDiagnostic(text);
            return 0;
        }
    }
}

}  // namespace

namespace vzanno {

// Tells whether a node's text block may be used. The calls that free, measure, read or replace a
// text test this before TextOf, so a new text type must be added here as well as in DrawNode.
bool IsTextType(INT16 type) {
    return type == kBalloon || type == kText || type == kTextBox || type == kTextChart || type == kDoubleBox ||
           type == kBox3D;
}

bool IsPolyType(INT16 type) { return type == kOpenPolygon || type == kPolygon || type == kPolyline; }

// Rests on ObjectIdOfType using 0 for unknown types alone.
bool IsKnownType(INT16 type) { return ObjectIdOfType(type) != 0; }

// Balloons and text boxes share 1042, so an object id cannot be turned back into a type; the
// handle in the detection data does that. The ids lie in 1024..1046, the range DetNode2Anode
// accepts, so a new id outside it would not be found there.
INT16 ObjectIdOfType(INT16 type) {
    switch (type) {
        case kArrow: return 1025;
        case kBalloon: return 1042;
        case kEllipse: return 1030;
        case kOpenPolygon: return 1031;
        case kLine: return 1033;
        case kPolygon: return 1034;
        case kRect: return 1036;
        case kText: return 1038;
        case kTextBox: return 1042;
        case kTextChart: return 1043;
        case kSlice: return 1046;
        case kDoubleBox: return 1028;
        case kBox3D: return 1044;
        case kArc: return 1024;
        case kPolyline: return 1035;
        case kRoundRect: return 1037;
        default: return 0;
    }
}

MEMHDL FindById(Graph *graph, INT16 id) {
    if (!graph) return nullptr;
    for (MEMHDL h = graph->hLastAnode; h; h = Node(h)->hInFront)
        if (Node(h)->id == id) return h;
    return nullptr;
}

INT16 NewAnodeID(Graph *graph) {
    // One pass marks the ids in use; ids repeat only through a corrupt list.
    static_assert(kMaxId < 32767);
    // Slot 0 stays unused so that an id can be its own index. Ids outside 1..kMaxId are skipped
    // below rather than written past the end.
    std::vector<char> used(kMaxId + 1, 0);
    for (MEMHDL h = graph->hLastAnode; h; h = Node(h)->hInFront) {
        const INT16 id = Node(h)->id;
        if (id >= 1 && id <= kMaxId) used[id] = 1;
    }
    // The lowest free id wins, so ids of freed nodes come back: with 1, 2 and 4 in use the answer
    // is 3. 0 means all are taken. The assertion above keeps this INT16 counter from overflowing
    // when it steps past kMaxId.
    for (INT16 id = 1; id <= kMaxId; ++id)
        if (!used[id]) return id;
    return 0;
}

INT16 GetAnodeType(MEMHDL node) { return node ? Node(node)->type : -1; }

void CalcLineAnodeBounds(Anode *a) {
    const AnodeLineBlock &w = LineOf(a);
    // Whole-number division, so a thickness of 5 adds 2 on each side. A line from (0, 0) to (100,
    // 50) with thickness 4 gets left -2, top 52, right 102, bottom -2.
    const INT32 half = w.nThickness / 2;
    a->bounds = {std::min(w.x1, w.x2) - half, std::max(w.y1, w.y2) + half, std::max(w.x1, w.x2) + half,
                 std::min(w.y1, w.y2) - half};
}

// The tip is (x2, y2) and the tail (x1, y1). For a tail at (1000, 0), a tip at (0, 0), head length
// and half width 500, both shaft widths 100 and no notch or tail extension, the head corners land
// at (500, -500) and (500, 500). The bounds are then left 0, top 500, right 1000, bottom -500.
void CalcArrowAnodeBounds(Anode *a) {
    const AnodeArrowBlock &w = ArrowOf(a);
    // Converted to REAL before subtracting, so coordinates far apart cannot overflow INT32. The
    // angle runs from the tip to the tail, which makes (dx, dy) a unit step away from the tip.
    const REAL ang = std::atan2(static_cast<REAL>(w.y1) - w.y2, static_cast<REAL>(w.x1) - w.x2);
    const REAL dx = std::cos(ang), dy = std::sin(ang);
    // nm and np are the two unit vectors at right angles to the shaft, one for each side of the
    // outline.
    const REAL nmx = std::cos(ang - M_PI / 2), nmy = std::sin(ang - M_PI / 2);
    const REAL npx = std::cos(ang + M_PI / 2), npy = std::sin(ang + M_PI / 2);
    BoundsAcc acc;
    acc.Add(w.x2, w.y2);
    auto add = [&](REAL x, REAL y) { acc.Add(Round(x), Round(y)); };
    const REAL bx = w.x2 + w.rHeadLength * dx, by = w.y2 + w.rHeadLength * dy;
    add(bx, by);
    add(bx + w.nHeadHalfWidth * nmx, by + w.nHeadHalfWidth * nmy);
    add(bx + w.nHeadHalfWidth * npx, by + w.nHeadHalfWidth * npy);
    const REAL nx = bx + w.nNotch * dx, ny = by + w.nNotch * dy;
    add(nx + w.nShaftAtHead * nmx, ny + w.nShaftAtHead * nmy);
    add(nx + w.nShaftAtHead * npx, ny + w.nShaftAtHead * npy);
    add(w.x1 + w.nShaftAtTail * nmx, w.y1 + w.nShaftAtTail * nmy);
    add(w.x1 + w.nShaftAtTail * npx, w.y1 + w.nShaftAtTail * npy);
    // Since (dx, dy) points away from the tip, a positive nTailExtension moves this point towards
    // the head, and a negative one beyond the tail.
    add(w.x1 - w.nTailExtension * dx, w.y1 - w.nTailExtension * dy);
    a->bounds = acc.Rect();
}

void CalcPolyAnodeBounds(Anode *a) {
    PolyHandle poly = PolyOf(a).hPoly;
    const INT16 n = poly ? GetPolyPtrPointCount(poly) : 0;
    // Without points the bounds stay as they are; going on would store the inverted start values
    // of BoundsAcc.
    if (n <= 0) return;
    BoundsAcc acc;
    for (INT16 i = 0; i < n; ++i) {
        Point32 p;
        std::memcpy(&p, reinterpret_cast<const BYTE *>(poly) + sizeof(PolyHead) + i * sizeof(Point32), sizeof p);
        acc.Add(p.x, p.y);
    }
    a->bounds = acc.Rect();
}

// For the other types the bounds are not derived from end points or polygon points, so they are
// left alone.
void RecalcBounds(Anode *a) {
    if (a->type == kArrow) CalcArrowAnodeBounds(a);
    else if (a->type == kLine) CalcLineAnodeBounds(a);
    else if (IsPolyType(a->type)) CalcPolyAnodeBounds(a);
}

INT16 GetAnodeTextRect(MEMHDL node, Rect32 *rect) {
    if (!node || !rect) return kMissingArgument;
    Anode *a = Node(node);
    const Rect32 b = a->bounds;
    // Starts as the full bounds, which is also the answer for kText and for types without a text
    // block.
    Rect32 r = b;
    if (IsTextType(a->type)) {
        const AnodeTextBlock &w = TextOf(a);
        const INT16 *m = w.margins;
        const INT32 gap = w.tcSettings[4];
        // Margins are ordered left, top, right, bottom, and top is the larger y, so the top margin
        // is subtracted and the bottom one added. Take left 0, top 1000, right 2000, bottom 0,
        // with margins 60 and gap 150. The double box loses the gap on all sides: 210, 790, 1790,
        // 210. The 3D box loses it at right and bottom only: 60, 940, 1790, 210.
        switch (a->type) {
            case kTextBox:
            case kTextChart:
                r = {b.left + m[0], b.top - m[1], b.right - m[2], b.bottom + m[3]};
                break;
            case kDoubleBox:
                r = {b.left + m[0] + gap, b.top - m[1] - gap, b.right - m[2] - gap, b.bottom + m[3] + gap};
                break;
            case kBox3D:
                r = {b.left + m[0], b.top - m[1], b.right - m[2] - gap, b.bottom + m[3] + gap};
                break;
            case kBalloon:
                // The text fills only a percentage of the box, measured from its top left corner.
                // For left 0, top 1000, right 2000, bottom 0, with 65 percent and margins 60, the
                // right edge is 1300 - 60 = 1240 and the bottom 1000 - 650 + 60 = 410.
                r = {b.left + m[0], b.top - m[1],
                     b.left + Round(w.balloonPct[0] * std::abs(static_cast<REAL>(b.right) - b.left) / 100.0) - m[2],
                     b.top - Round(w.balloonPct[1] * std::abs(static_cast<REAL>(b.top) - b.bottom) / 100.0) + m[3]};
                break;
            default:
                break;
        }
    }
    *rect = r;
    return 0;
}

MEMHDL AllocBareAnode(Graph *graph) {
    // Ids are checked against linked nodes only, so a node must be linked before the next one is
    // allocated, or both get the same id.
    const INT16 id = NewAnodeID(graph);
    if (!id) return nullptr;
    // The memory must come cleared: failure paths call FreeAnodeContents on partly filled nodes
    // and rely on unset handles being null.
    MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(Anode)), kModule, __LINE__);
    if (h) Node(h)->id = id;
    return h;
}

// Frees what the node owns but neither the node nor its links. The type decides which block is
// looked at, so it must match the block that was filled. Handles and pointers are set to null
// afterwards, so a second call finds nothing left to free.
void FreeAnodeContents(Anode *a) {
    if (IsPolyType(a->type) && PolyOf(a).hPoly) {
        FreePolyHandle(PolyOf(a).hPoly);
        PolyOf(a).hPoly = nullptr;
    }
    if (a->type == kRectList && RectListOf(a).hRects) {
        _FreeHandle(RectListOf(a).hRects, kModule, __LINE__);
        RectListOf(a).hRects = nullptr;
    }
    if (IsTextType(a->type)) {
        AnodeTextBlock &w = TextOf(a);
        if (w.hText) _FreeHandle(w.hText, kModule, __LINE__);
        FreeAreaInst(w.pBoxArea);
        FreeLineInst(w.pBoxLine);
        w.hText = nullptr;
        w.pBoxArea = nullptr;
        w.pBoxLine = nullptr;
    }
    FreeAreaInst(a->pArea);
    FreeLineInst(a->pLine);
    FreeFontInst(a->pFont);
    a->pArea = nullptr;
    a->pLine = nullptr;
    a->pFont = nullptr;
}

MEMHDL NewArrowAnode(Graph *graph, INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
    MEMHDL h = MakeNode(graph, kArrow, true);
    if (!h) return nullptr;
    Anode *a = Node(h);
    // The block must be complete before the bounds are computed, since they depend on the head and
    // shaft sizes as well as on the end points.
    ArrowOf(a) = {x1, y1, x2, y2, 500.0, 500, 0, 100, 0, 100};
    CalcArrowAnodeBounds(a);
    return Frontmost(graph, h);
}

MEMHDL NewLineAnode(Graph *graph, INT32 x1, INT32 y1, INT32 x2, INT32 y2) {
    MEMHDL h = MakeNode(graph, kLine, true);
    if (!h) return nullptr;
    Anode *a = Node(h);
    // pLine cannot be null here, because MakeNode fails without one. Its width goes into the block
    // before the bounds are computed.
    LineOf(a) = {x1, y1, x2, y2, a->pLine->nWidth, 0, 0, 30};
    CalcLineAnodeBounds(a);
    return Frontmost(graph, h);
}

MEMHDL NewRectAnode(Graph *graph, const Rect32 *rect, INT16 rounding) {
    if (!rect) return nullptr;
    // Any rounding other than 0 makes a kRoundRect. The rectangle is stored as the bounds, which
    // is what DrawNode draws.
    MEMHDL h = MakeNode(graph, rounding ? kRoundRect : kRect, true);
    if (!h) return nullptr;
    Node(h)->nRounding = rounding;
    Node(h)->bounds = *rect;
    return Frontmost(graph, h);
}

MEMHDL NewEllipseAnode(Graph *graph, const Rect32 *rect) {
    if (!rect) return nullptr;
    MEMHDL h = MakeNode(graph, kEllipse, true);
    if (h) Node(h)->bounds = *rect;
    return Frontmost(graph, h);
}

MEMHDL NewSliceAnode(Graph *graph, const void *block) { return NewSweepNode(graph, block, kSlice); }
MEMHDL NewArcAnode(Graph *graph, const void *block) { return NewSweepNode(graph, block, kArc); }
// Of the three polygon kinds only this one is marked closed; the polyline is the one made without
// a fill.
MEMHDL NewPolygonAnode(Graph *graph, PolyHandle poly) { return NewPolyNode(graph, poly, kPolygon, 1, true); }
MEMHDL NewOpenPolygonAnode(Graph *graph, PolyHandle poly) { return NewPolyNode(graph, poly, kOpenPolygon, 0, true); }
MEMHDL NewPolylineAnode(Graph *graph, PolyHandle poly) { return NewPolyNode(graph, poly, kPolyline, 0, false); }

// The pointer leads into the handle's own memory, so it must not be used after the handle is
// freed. A null handle reads as an empty text.
const char *TextOfHandle(MEMHDL h) { return h ? static_cast<const char *>(LockHandle(h)) : ""; }

MEMHDL CopyTextHandle(MEMHDL text) { return CopyText(text); }

INT16 DrawAnode(DrawEnvironment *env, Graph *graph, MEMHDL node) {
    if (!env || !graph || !node) return kMissingArgument;
    // Hands back the raw status of the node, where DrawAnodeList passes on 8 and 11 only.
    return DrawNode(env, graph, node);
}

namespace {

// Gives a collapsed side a length of one, so that MapCoord never divides by zero.
Rect32 AtLeastOne(Rect32 r) {
    if (r.right == r.left) r.right = r.left - 1;
    if (r.bottom == r.top) r.bottom = r.top - 1;
    return r;
}

// Maps p from the range a0..a1 to b0..b1 in a straight line, and points outside the range are
// extended along it. a0 and a1 must differ, which RectMap ensures.
INT32 MapCoord(INT32 p, INT32 a0, INT32 a1, INT32 b0, INT32 b1) {
    // Differences of 32-bit values take 33 bits, their product 66.
    using Wide = __int128;
    const Wide num = (static_cast<Wide>(p) - a0) * (static_cast<Wide>(b1) - b0);
    const Wide den = static_cast<Wide>(a1) - a0;
    const Wide an = num < 0 ? -num : num, ad = den < 0 ? -den : den;
    // Adding half the divisor to magnitudes rounds halves away from zero on both sides. Mapping 5
    // from 0..10 to 0..25 gives num 125 and den 10, so (250 + 10) / 20 = 13; mapping -5 gives -13.
    // The sign is put back below, and the result is limited to INT32.
    const Wide q = (2 * an + ad) / (2 * ad);
    const Wide v = b0 + ((num < 0) != (den < 0) ? -q : q);
    return static_cast<INT32>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

RectMap::RectMap(const Rect32 &a, const Rect32 &b) : from(AtLeastOne(a)), to(AtLeastOne(b)) {}
INT32 RectMap::X(INT32 x) const { return MapCoord(x, from.left, from.right, to.left, to.right); }
// Top maps to top and bottom to bottom, so the map also holds when the two rectangles run in
// opposite vertical directions.
INT32 RectMap::Y(INT32 y) const { return MapCoord(y, from.top, from.bottom, to.top, to.bottom); }

}  // namespace vzanno

extern "C" {

// Puts the node at the front. It must not be in a list already, because its links are overwritten
// without telling its old neighbours.
INT16 InsertAnode(Graph *graph, MEMHDL node) {
    if (!graph || !node) return kMissingArgument;
    Anode *a = Node(node);
    a->hInFront = nullptr;
    a->hBehind = graph->hFirstAnode;
    // The old head has to learn its new neighbour before hFirstAnode is replaced. In an empty list
    // the node becomes the back end as well.
    if (graph->hFirstAnode) Node(graph->hFirstAnode)->hInFront = node;
    else graph->hLastAnode = node;
    graph->hFirstAnode = node;
    return 0;
}

// The mirror of InsertAnode: the node goes to the back and is therefore drawn first.
INT16 AppendAnode(Graph *graph, MEMHDL node) {
    if (!graph || !node) return kMissingArgument;
    Anode *a = Node(node);
    a->hBehind = nullptr;
    a->hInFront = graph->hLastAnode;
    if (graph->hLastAnode) Node(graph->hLastAnode)->hBehind = node;
    else graph->hFirstAnode = node;
    graph->hLastAnode = node;
    return 0;
}

INT16 UnlinkAnode(Graph *graph, MEMHDL node) {
    if (!graph || !node) return kMissingArgument;
    Anode *a = Node(node);
    // Each neighbour is joined to the one on the other side. An end pointer moves only when it
    // really names this node, so calling this for a node that was never linked leaves the list
    // unchanged.
    if (a->hBehind) Node(a->hBehind)->hInFront = a->hInFront;
    else if (graph->hLastAnode == node) graph->hLastAnode = a->hInFront;
    if (a->hInFront) Node(a->hInFront)->hBehind = a->hBehind;
    else if (graph->hFirstAnode == node) graph->hFirstAnode = a->hBehind;
    // Cleared so that the node can be inserted again or freed without stale links.
    a->hBehind = a->hInFront = nullptr;
    return 0;
}

INT16 FreeAnode(Graph *graph, MEMHDL node) {
    if (!graph || !node) return kMissingArgument;
    FreeAnodeContents(Node(node));
    // Must come before the handle is freed, because the links are read from the node itself.
    UnlinkAnode(graph, node);
    _FreeHandle(node, kModule, __LINE__);
    return 0;
}

// Each pass frees the head and UnlinkAnode moves hFirstAnode to the node behind it, so the loop
// ends with both end pointers null.
INT16 FreeAllAnodes(Graph *graph) {
    if (!graph) return kMissingArgument;
    while (graph->hFirstAnode) FreeAnode(graph, graph->hFirstAnode);
    return 0;
}

INT16 DrawAnodeList(DrawEnvironment *env, Graph *graph) {
    if (!env || !graph) return kMissingArgument;
    // Back to front. Only the statuses 8 and 11 end the walk; another status from one node does
    // not keep the rest from being drawn.
    for (MEMHDL h = graph->hLastAnode; h; h = Node(h)->hInFront)
        if (INT16 s = DrawNode(env, graph, h); s == 8 || s == 11) return s;
    return 0;
}

MEMHDL NextAnnotation(Graph *graph, MEMHDL node) {
    // Null asks for the start, so a caller begins with null, passes each result back in and stops
    // when null returns.
    if (!node) return graph ? graph->hLastAnode : nullptr;
    return Node(node)->hInFront;
}

INT16 AnodeToMessageNum(MEMHDL node) {
    INT16 n = 0;
    // Counts from the node to the back end, the node included: the rearmost node is 1 and null
    // gives 0. The limit keeps the INT16 counter from overflowing.
    for (MEMHDL h = node; h && n < 32767; h = Node(h)->hBehind) ++n;
    return n;
}

// The inverse of AnodeToMessageNum, with 1 for the rearmost node. A number beyond the list gives
// null.
MEMHDL MessageNumToAnode(Graph *graph, INT16 n) {
    if (!graph || n <= 0) return nullptr;
    MEMHDL h = graph->hLastAnode;
    for (INT16 i = 1; h && i < n; ++i) h = Node(h)->hInFront;
    return h;
}

MEMHDL DetNode2Anode(const DetNode *node) {
    // The id range and the exact length are tested before the bytes behind the record are read as
    // a handle; other detection records may carry something else there.
    if (!node || node->objectId < 1024 || node->objectId > 1046 || node->extraLength != sizeof(MEMHDL)) return nullptr;
    MEMHDL h;
    // Copied bytewise, since the data behind the record need not be aligned for a handle.
    std::memcpy(&h, reinterpret_cast<const BYTE *>(node) + sizeof(DetNode), sizeof h);
    return h;
}

// Works in two calls: with a null buffer it reports the bytes needed, terminator included, and
// with a buffer it fills at most *size bytes. "hello" reports 6, and a buffer of 4 receives "hel".
// A node that exists but has no text block reads as empty.
INT16 GetAnnotationText(Graph *graph, INT16 id, char *buffer, INT32 *size) {
    MEMHDL h = FindById(graph, id);
    if (!h || !size) return kMissingArgument;
    Anode *a = Node(h);
    const char *text = IsTextType(a->type) ? TextOfHandle(TextOf(a).hText) : "";
    const auto length = static_cast<INT32>(std::strlen(text));
    if (!buffer) {
        *size = length + 1;
        return 0;
    }
    // Without room for even a terminator nothing is written.
    if (*size <= 0) return 0;
    const INT32 n = std::min(length, *size - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return 0;
}

// The box grows or shrinks at the bottom by the change of the paragraph's
// height, measured on the device.
INT16 SetAnnotationText(Graph *graph, DrawEnvironment *env, INT16 id, const char *text) {
    MEMHDL h = FindById(graph, id);
    if (!h || !text) return kMissingArgument;
    Anode *a = Node(h);
    if (!IsTextType(a->type)) return kMissingArgument;
    MEMHDL copy = nullptr;
    // Copied before anything changes, so running out of memory leaves the old text and box in
    // place. It also means `text` may point into the node's present text, which is freed further
    // down.
    if (!Ptr2Handle(text, &copy, static_cast<INT32>(std::strlen(text)) + 1)) return 8;
    AnodeTextBlock &w = TextOf(a);
    // Without a device nothing can be measured, so the text is replaced and the box keeps its
    // size.
    if (env) {
        Rect32 box = a->bounds;
        vdRect(env, &box);
        // A node without a text counts as height 0, so its box grows by the full height of the new
        // paragraph.
        const INT16 before = w.hText ? GetParaHeight(env, a->pFont, &box, TextOfHandle(w.hText)) : 0;
        const INT16 after = GetParaHeight(env, a->pFont, &box, text);
        // The round trip through the device is not exact: an unchanged
        // height keeps the box as it is.
        if (after != before) {
            // The box is in device coordinates here, and dvRect takes it back afterwards. Heights
            // of 20 before and 35 after move the bottom edge by 15 device units; the other edges
            // are not adjusted.
            box.bottom += after - before;
            dvRect(env, &box);
            a->bounds = box;
        }
    }
    // Comes last because the old text was still needed for measuring.
    if (w.hText) _FreeHandle(w.hText, kModule, __LINE__);
    w.hText = copy;
    return 0;
}

MEMHDL NewTextAnode(Graph *graph, const Rect32 *rect, MEMHDL text) {
    if (!graph || !rect) return nullptr;
    MEMHDL h = MakeNode(graph, kText, true);
    if (!h) return nullptr;
    Anode *a = Node(h);
    a->bounds = *rect;
    AnodeTextBlock &w = TextOf(a);
    a->pFont = CloneFont(graph);
    // DrawNode does not use the box area and line for kText, but it does for kTextChart,
    // kDoubleBox and kBox3D.
    w.pBoxArea = CloneArea(graph);
    w.pBoxLine = CloneLine(graph);
    if (!a->pFont || !w.pBoxArea || !w.pBoxLine) {
        // The type is already kText, so Discard also frees whichever of the box instruments were
        // made.
        Discard(h);
        return nullptr;
    }
    w.hText = CopyText(text);
    // A text that cannot be copied does not fail the call: the node is still made, reads as empty
    // and leaves a diagnostic. A null text is accepted without one.
    if (text && !w.hText) vzcore::RecordDiagnostic("CloneHandle((MEMHDL *) &pNode->info.text.hText)");
    std::fill(std::begin(w.margins), std::end(w.margins), INT16{60});
    w.balloonPct[0] = w.balloonPct[1] = 65;
    w.nTail = 50;
    // The last value, 150, is the gap that GetAnodeTextRect takes off double and 3D boxes; the
    // first four go to DrawTChart.
    const INT16 settings[5] = {0, 24, 60, 1, 150};
    std::memcpy(w.tcSettings, settings, sizeof settings);
    return Frontmost(graph, h);
}

}  // extern "C"
