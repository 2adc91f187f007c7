// Detection lists: one block per drawing layer whose nodes are chained by
// offsets, newest first. Lists are freed and rebuilt with every drawing, so
// the engine keeps a registry of the lists it made: a reference a host kept
// across a redraw, or one with a made-up offset, answers as empty instead of
// reading freed or foreign memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "graph.h"
#include "vz_core.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "Detectiv";
constexpr INT32 kHeaderBytes = static_cast<INT32>(sizeof(DetListHeader));
constexpr INT32 kNodeBytes = static_cast<INT32>(sizeof(DetNode));
constexpr INT32 kFirstListBytes = 4096;
constexpr INT32 kGrowStep = 2048;
constexpr INT32 kMaxNodeBytes = 65535;
using vzcodes::kOutOfMemory;
constexpr INT16 kEmptyReference = 1792;
using vzcodes::kAny;
using vzcodes::kNoDetect;

// ---- The registry of live lists -----------------------------------------

// Each list the engine made, with the generation it got when it was made or
// moved; a generation is never given twice.
struct Registry {
    std::mutex lock;
    std::unordered_map<const void *, UINT32> lists;
    UINT32 lastGeneration = 0;
};

Registry &Lists() {
    static Registry registry;
    return registry;
}

void Register(MEMHDL list) {
    Registry &r = Lists();
    std::lock_guard<std::mutex> guard(r.lock);
    r.lists[list] = ++r.lastGeneration;
}

void Forget(MEMHDL list) {
    Registry &r = Lists();
    std::lock_guard<std::mutex> guard(r.lock);
    r.lists.erase(list);
}

// 0 when the engine does not know the list.
UINT32 Generation(MEMHDL list) {
    if (!list) return 0;
    Registry &r = Lists();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.lists.find(list);
    return it == r.lists.end() ? 0 : it->second;
}

MEMHDL NewList() {
    MEMHDL h = _AllocHandleClear(kFirstListBytes, kModule, __LINE__);
    if (!h) return nullptr;
    const DetListHeader header{kFirstListBytes, kFirstListBytes - kHeaderBytes, kHeaderBytes, 0};
    std::memcpy(h, &header, sizeof header);
    Register(h);
    return h;
}

// A list with room for `bytes` more, made or grown by whole steps; the
// address of its block, null when memory runs out or the header is damaged.
BYTE *ListWithRoom(MEMHDL *phList, INT32 bytes) {
    if (!*phList && !(*phList = NewList())) return nullptr;
    DetListHeader header;
    std::memcpy(&header, *phList, sizeof header);
    if (header.oEnd < kHeaderBytes || header.oEnd > SizeOfHandle(*phList)) return nullptr;
    if (header.nFreeBytes < bytes) {
        const INT32 steps = (bytes - header.nFreeBytes + kGrowStep - 1) / kGrowStep;
        const MEMHDL old = *phList;
        if (!ReAllocHandleClear(phList, header.nByteSize + steps * kGrowStep)) return nullptr;
        Forget(old);
        Register(*phList);
        header.nByteSize += steps * kGrowStep;
        header.nFreeBytes += steps * kGrowStep;
        std::memcpy(*phList, &header, sizeof header);
    }
    if (header.oEnd + bytes > SizeOfHandle(*phList)) return nullptr;
    return reinterpret_cast<BYTE *>(*phList);
}

// ---- Walking a chain ------------------------------------------------------

// The used part of a list. A walk stays inside it and, as every link runs
// from a newer node to an older one, only ever moves to a lower offset: a
// damaged chain ends the walk.
struct Chain {
    BYTE *base = nullptr;
    INT32 limit = 0;
    INT32 first = 0;
};

Chain ChainOf(MEMHDL list) {
    Chain c;
    if (!list) return c;
    const INT32 size = SizeOfHandle(list);
    if (size < kHeaderBytes) return c;
    DetListHeader header;
    std::memcpy(&header, list, sizeof header);
    c.base = reinterpret_cast<BYTE *>(list);
    c.limit = std::min(header.oEnd, size);
    c.first = header.oFirst;
    return c;
}

// The chain of a list the engine knows; empty otherwise.
Chain LiveChain(MEMHDL list) { return Generation(list) ? ChainOf(list) : Chain{}; }

// The node at an offset when it lies wholly inside the used part.
DetNode *NodeIn(const Chain &c, INT32 offset) {
    if (!c.base || offset < kHeaderBytes || offset > c.limit - kNodeBytes) return nullptr;
    auto *node = reinterpret_cast<DetNode *>(c.base + offset);
    if (node->extraLength < 0 || node->extraLength > c.limit - offset - kNodeBytes) return nullptr;
    return node;
}

INT32 NextOffset(const DetNode &node, INT32 offset) {
    return node.oNext > 0 && node.oNext < offset ? node.oNext : 0;
}

// Visits the nodes from `start` on until `stop` answers true; the offset of
// that node, 0 when none.
template <typename Stop>
INT32 Walk(const Chain &c, INT32 start, Stop stop) {
    for (INT32 offset = start; offset;) {
        DetNode *node = NodeIn(c, offset);
        if (!node) return 0;
        if (stop(offset, *node)) return offset;
        offset = NextOffset(*node, offset);
    }
    return 0;
}

bool OnChain(const Chain &c, INT32 offset) {
    return offset && Walk(c, c.first, [&](INT32 o, const DetNode &) { return o <= offset; }) == offset;
}

// The offset after a node that is on the chain.
INT32 After(const Chain &c, INT32 offset) { return NextOffset(*NodeIn(c, offset), offset); }

DetNode *RefNode(const DetNodeRef *ref) {
    if (!ref || !ref->offset) return nullptr;
    const Chain c = LiveChain(ref->hList);
    return OnChain(c, ref->offset) ? NodeIn(c, ref->offset) : nullptr;
}

// The offset of a node address inside a chain, 0 when it names no node.
INT32 OffsetOf(const Chain &c, const DetNode *node) {
    if (!c.base || !node) return 0;
    const auto at = reinterpret_cast<std::uintptr_t>(node), base = reinterpret_cast<std::uintptr_t>(c.base);
    if (at < base || at - base >= static_cast<std::uintptr_t>(c.limit)) return 0;
    const auto offset = static_cast<INT32>(at - base);
    return OnChain(c, offset) ? offset : 0;
}

// ---- Shapes -----------------------------------------------------------------

Rect32 Ordered(Rect32 r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top < r.bottom) std::swap(r.top, r.bottom);
    return r;
}

bool InBounds(Rect32 b, const Point32 &p) {
    return b.left <= p.x && p.x <= b.right && b.bottom <= p.y && p.y <= b.top;
}

// A rectangle moved inwards by dx and dy on every side (outwards when
// negative), whichever way its corners run; false when nothing is left.
bool Inset(Rect32 &r, INT32 dx, INT32 dy) {
    const INT32 sx = r.left <= r.right ? 1 : -1, sy = r.top >= r.bottom ? 1 : -1;
    r.left += sx * dx;
    r.right -= sx * dx;
    r.top -= sy * dy;
    r.bottom += sy * dy;
    return (r.right - r.left) * sx > 0 && (r.top - r.bottom) * sy > 0;
}

struct Tolerance {
    INT32 x;
    INT32 y;
};

Tolerance ToleranceOf(const DetNode &node) {
    Tolerance t;
    std::memcpy(&t, node.shape.raw + kDetToleranceOffset, sizeof t);
    return t;
}

template <typename T>
T ShapeAs(const DetNode &node) {
    T value;
    std::memcpy(&value, node.shape.raw, sizeof value);
    return value;
}

PolyHandle PolyOf(const DetNode &node) { return reinterpret_cast<PolyHandle>(node.shape.hPoly); }

INT16 Clamp16(double v) { return static_cast<INT16>(std::lround(std::clamp(v, -32767.0, 32767.0))); }

// A polygon around a path, hx and hy from it on either side and beyond its
// ends, so that a thin line still has an area to hit.
PolyHandle OutlineOf(std::vector<Point32> path, double hx, double hy) {
    path.erase(std::unique(path.begin(), path.end(),
                           [](const Point32 &a, const Point32 &b) { return a.x == b.x && a.y == b.y; }),
               path.end());
    if (path.empty()) return nullptr;
    const size_t n = path.size();
    struct Vec {
        double x, y;
    };
    // Unit direction of each segment; a lone point gets a box around it.
    std::vector<Vec> dir(n > 1 ? n - 1 : 1, Vec{1, 0});
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = path[i + 1].x - path[i].x, dy = path[i + 1].y - path[i].y, len = std::hypot(dx, dy);
        dir[i] = {dx / len, dy / len};
    }
    std::vector<Vec> centre(n), side(n);
    for (size_t i = 0; i < n; ++i) {
        centre[i] = {static_cast<double>(path[i].x), static_cast<double>(path[i].y)};
        const Vec in = dir[i > 0 ? i - 1 : 0], out = dir[i + 1 < n ? i : dir.size() - 1];
        Vec normal{-(in.y + out.y), in.x + out.x};
        const double len = std::hypot(normal.x, normal.y);
        // The miter of a joint, limited where the path turns back on itself.
        const double miter = len < 1e-9 ? 1.0 : 1.0 / std::max(len / 2, 0.25);
        if (len < 1e-9) normal = {-in.y, in.x};
        else normal = {normal.x / len * miter, normal.y / len * miter};
        side[i] = {normal.x * hx, normal.y * hy};
    }
    centre.front().x -= dir.front().x * hx;
    centre.front().y -= dir.front().y * hy;
    centre.back().x += dir.back().x * hx;
    centre.back().y += dir.back().y * hy;
    if (n == 1) side[0] = {0, hy};
    PolyHandle poly = AllocPolyHandle(static_cast<INT16>(std::min<size_t>(2 * n, INT16_MAX)));
    for (size_t k = 0; poly && k < 2 * n; ++k) {
        const size_t i = k < n ? k : 2 * n - 1 - k;
        const double s = k < n ? 1 : -1;
        if (!AddPolyPoint(&poly, Clamp16(centre[i].x + s * side[i].x), Clamp16(centre[i].y + s * side[i].y),
                          k == 0)) {
            FreePolyHandle(poly);
            poly = nullptr;
        }
    }
    return poly;
}

std::vector<Point32> PointsOf(PolyHandle poly) {
    std::vector<Point32> points;
    if (!poly || poly->nByteSize < 20 || poly->nByteSize > SizeOfPtr(poly)) return points;
    points.resize(static_cast<size_t>((poly->nByteSize - 20) / 8));
    if (!points.empty())
        std::memcpy(points.data(), reinterpret_cast<const BYTE *>(poly) + sizeof(PolyHead),
                    points.size() * sizeof(Point32));
    return points;
}

// Whole-degree angles visited by a crust's arc that decide its extent.
Rect32 CrustBounds(const CrustInfo &c) {
    const double cx = (static_cast<double>(c.rect.left) + c.rect.right) / 2;
    const double cy = (static_cast<double>(c.rect.top) + c.rect.bottom) / 2;
    const double rx = std::abs(static_cast<double>(c.rect.right) - c.rect.left) / 2;
    const double ry = std::abs(static_cast<double>(c.rect.top) - c.rect.bottom) / 2;
    const double up = c.rect.top >= c.rect.bottom ? 1 : -1;
    std::vector<INT32> angles{c.startAngle, c.endAngle};
    for (INT32 a = 0; a <= 720; a += 90)
        if (a > c.startAngle && a < c.endAngle) angles.push_back(a);
    double left = 1e9, right = -1e9, top = -1e9, bottom = 1e9;
    for (INT32 a : angles) {
        const double x = cx + rx * FixedSin(static_cast<INT16>(90 - a)) / 65536.0;
        const double y = cy + up * ry * FixedSin(static_cast<INT16>(a)) / 65536.0;
        for (double yy : {y, y - up * c.depth}) {
            top = std::max(top, yy);
            bottom = std::min(bottom, yy);
        }
        left = std::min(left, x);
        right = std::max(right, x);
    }
    // One unit more on every side for the table's rounding.
    return {static_cast<INT32>(std::floor(left)) - 1, static_cast<INT32>(std::ceil(top)) + 1,
            static_cast<INT32>(std::ceil(right)) + 1, static_cast<INT32>(std::floor(bottom)) - 1};
}

// The side band between the crust's edge of the ellipse and that edge moved
// down by the depth, on the half of the ellipse its angles lie on.
bool InCrust(const CrustInfo &c, const Point32 &p) {
    const double cx = (static_cast<double>(c.rect.left) + c.rect.right) / 2;
    const double cy = (static_cast<double>(c.rect.top) + c.rect.bottom) / 2;
    const double rx = std::abs(static_cast<double>(c.rect.right) - c.rect.left) / 2;
    const double ry = std::abs(static_cast<double>(c.rect.top) - c.rect.bottom) / 2;
    if (rx <= 0 || ry <= 0) return false;
    const double u = (p.x - cx) / rx;
    if (std::abs(u) > 1) return false;
    const double e = ry * std::sqrt(1 - u * u), up = c.rect.top >= c.rect.bottom ? 1 : -1;
    for (double edge : {cy + up * e, cy - up * e}) {
        const Point32 onEdge{p.x, static_cast<INT32>(std::lround(edge))};
        const Rect32 rect = c.rect;
        INT32 d = static_cast<INT32>(std::floor(xPt2Degrees(&onEdge, &rect) + 0.5));
        if (d < c.startAngle) d += 360;
        if (d < c.startAngle || d > c.endAngle) continue;
        const double lower = edge - up * c.depth;
        if (p.y >= std::min(edge, lower) && p.y <= std::max(edge, lower)) return true;
    }
    return false;
}

bool Hit(const DetNode &node, const Point32 &p) {
    if (!InBounds(node.bounds, p)) return false;
    switch (node.kind) {
        case kDetEllipse: {
            const Rect32 r = ShapeAs<Rect32>(node);
            return xPtInEllipse(&p, &r);
        }
        case kDetLine:
        case kDetPolygon:
        case kDetEffectsPolygon:
            return PolyOf(node) && xPtInPoly(&p, PolyOf(node));
        case kDetSlice: {
            const SliceInfo s = ShapeAs<SliceInfo>(node);
            return xPtInSlice(&p, &s);
        }
        case kDetCrust:
            return InCrust(ShapeAs<CrustInfo>(node), p);
        case kDetArc: {
            const WedgeInfo w = ShapeAs<WedgeInfo>(node);
            if (!xPtInWedge(&p, &w)) return false;
            const Tolerance t = ToleranceOf(node);
            WedgeInfo inner = w;
            Rect32 rect = w.rect;
            if (!Inset(rect, t.x, t.y)) return true;
            inner.rect = rect;
            return !xPtInWedge(&p, &inner);
        }
        case kDetEllipseOutline: {
            const Tolerance t = ToleranceOf(node);
            Rect32 outer = ShapeAs<Rect32>(node), inner = outer;
            Inset(outer, -t.x, -t.y);
            if (!xPtInEllipse(&p, &outer)) return false;
            return !Inset(inner, t.x, t.y) || !xPtInEllipse(&p, &inner);
        }
        default:
            return true;
    }
}

bool Matches(const DetNode &node, INT16 objectId, INT16 series, INT16 group) {
    return (objectId == kAny || node.objectId == objectId) && (series == kAny || node.series == series) &&
           (group == kAny || node.group == group);
}

// ---- Searches over a graph's layers ---------------------------------------

void Clear(DetNodeRef *ref) { *ref = DetNodeRef{0, nullptr, 0}; }

// Searches the layers from `layer` on, that layer from the node after
// `after` (from its head when 0); fills the reference of the first node
// `accept` takes.
template <typename Accept>
bool SearchLayers(Graph *graph, INT16 layer, INT32 after, Accept accept, DetNodeRef *ref) {
    for (INT16 l = layer; l < kLayerCount; ++l, after = 0) {
        const MEMHDL list = graph->layers[l].hDetList;
        const Chain c = LiveChain(list);
        const INT32 start = after && OnChain(c, after) ? After(c, after) : c.first;
        const INT32 found = Walk(c, start, [&](INT32, const DetNode &n) { return accept(n); });
        if (found) {
            *ref = DetNodeRef{l, list, found};
            return true;
        }
    }
    Clear(ref);
    return false;
}

// Where the last FindNextDetNode stopped; a position in a list that has
// since been freed, moved or rebuilt no longer matches.
struct SearchPosition {
    Graph *graph;
    MEMHDL list;
    UINT32 generation;
    INT32 offset;
    INT16 layer;
};
SearchPosition gPosition{};

void FreeNodePointList(DetNode &node) {
    if (vzcore::DetKindTakesPointList(node.kind) || node.kind == kDetLine) {
        FreePolyHandle(PolyOf(node));
        node.shape.hPoly = nullptr;
    }
}

}  // namespace

// ---- Recording ---------------------------------------------------------------

namespace vzcore {

bool DetKindTakesPointList(INT16 kind) { return kind == kDetPolygon || kind == kDetEffectsPolygon; }

INT16 RecordDetNode(MEMHDL *phList, const DetNodeSpec &s) {
    const PolyHandle given = DetKindTakesPointList(s.kind) ? *static_cast<const PolyHandle *>(s.shape) : nullptr;
    if (s.kind == 8) {
        _assert(0, "NOT_IMPLEMENTED_YET", kModule, __LINE__);
        return 0;
    }
    const INT32 extraBytes = s.extra && s.extraLength > 0 ? s.extraLength : 0;
    const INT32 n = kNodeBytes + extraBytes;
    const INT32 reserved = n + n % 8;
    if (reserved > kMaxNodeBytes) {
        _assert(0, "byteCount < uMaxByteCount", kModule, __LINE__);
        FreePolyHandle(given);
        return 0;
    }
    DetNode node{};
    node.kind = s.kind;
    node.objectId = s.objectId;
    node.series = s.series;
    node.group = s.group;
    node.pArea = s.area;
    node.pLine = s.line;
    node.pFont = s.font;
    node.extraLength = static_cast<INT16>(extraBytes);
    const INT32 width = s.line ? std::abs(static_cast<INT32>(s.line->nWidth)) : 0;
    PolyHandle owned = nullptr;
    Rect32 bounds{};
    switch (s.kind) {
        case kDetLine:
        case kDetEffectsPolygon: {
            std::vector<Point32> path;
            INT32 w = width;
            if (s.kind == kDetLine) {
                Point32 ends[2]{};
                std::memcpy(ends, s.shape, std::min<size_t>(sizeof ends, static_cast<size_t>(std::max(s.shapeBytes, 0))));
                path.assign(ends, ends + 2);
                if (s.shapeBytes >= static_cast<INT32>(sizeof ends + sizeof(INT16))) {
                    INT16 w16;
                    std::memcpy(&w16, static_cast<const BYTE *>(s.shape) + sizeof ends, sizeof w16);
                    w = std::abs(static_cast<INT32>(w16));
                }
            } else {
                path = PointsOf(given);
            }
            owned = OutlineOf(path, std::max(w, s.tolX) / 2.0, std::max(w, s.tolY) / 2.0);
            if (!owned && !path.empty()) return kOutOfMemory;
            break;
        }
        case kDetPolygon:
            owned = given;
            break;
        case kDetBoundsPolygon:
            if (const PolyHandle poly = *static_cast<const PolyHandle *>(s.shape)) GetPolyPtrBounds(poly, &bounds);
            break;
        default:
            std::memcpy(node.shape.raw, s.shape,
                        static_cast<size_t>(std::clamp<INT32>(s.shapeBytes, 0, sizeof node.shape.raw)));
            if (s.shapeBytes >= static_cast<INT32>(sizeof(Rect32))) bounds = ShapeAs<Rect32>(node);
            break;
    }
    if (owned) {
        node.shape.hPoly = reinterpret_cast<MEMHDL>(owned);
        GetPolyPtrBounds(owned, &bounds);
    }
    bounds = Ordered(bounds);
    if (s.kind == kDetCrust) bounds = CrustBounds(ShapeAs<CrustInfo>(node));
    if (s.kind == kDetArc || s.kind == kDetEllipseOutline) {
        // The arc's band is the line and two pixels wide; an ellipse's
        // outline takes two pixels or the line's width each way.
        const Tolerance t = s.kind == kDetArc ? Tolerance{width + s.tolX, width + s.tolY}
                                                : Tolerance{std::max(width, s.tolX), std::max(width, s.tolY)};
        std::memcpy(node.shape.raw + kDetToleranceOffset, &t, sizeof t);
        const Tolerance grow = s.kind == kDetArc ? Tolerance{s.tolX, s.tolY} : t;
        Inset(bounds, -grow.x, -grow.y);
    }
    node.bounds = bounds;
    BYTE *base = ListWithRoom(phList, reserved);
    if (!base) {
        if (owned != given) FreePolyHandle(owned);
        return kOutOfMemory;
    }
    DetListHeader header;
    std::memcpy(&header, base, sizeof header);
    node.oNext = header.oFirst;
    std::memcpy(base + header.oEnd, &node, sizeof node);
    if (extraBytes) std::memcpy(base + header.oEnd + sizeof node, s.extra, static_cast<size_t>(extraBytes));
    header.oFirst = header.oEnd;
    header.oEnd += reserved;
    header.nFreeBytes -= reserved;
    std::memcpy(base, &header, sizeof header);
    if (s.kind == kDetEffectsPolygon) FreePolyHandle(given);
    CountDetNode(reserved + (owned ? owned->nByteSize : 0));
    return 0;
}

}  // namespace vzcore

extern "C" {

// ---- Lists --------------------------------------------------------------------

MEMHDL AllocDetListHandle(void) { return NewList(); }

void FreeDetListHandle(MEMHDL *list) {
    if (!list || !*list) return;
    Forget(*list);
    const Chain c = ChainOf(*list);
    Walk(c, c.first, [](INT32, DetNode &node) {
        FreeNodePointList(node);
        return false;
    });
    _FreeHandle(*list, kModule, __LINE__);
    *list = nullptr;
}

void FreeAllDetNodes(Graph *graph) {
    if (!graph) return;
    for (DetLayer &layer : graph->layers) FreeDetListHandle(&layer.hDetList);
}

// The node's bytes stay in the list; its point list goes at once.
INT16 FreeDetNode(const DetNodeRef *ref) {
    DetNode *node = RefNode(ref);
    if (!node) return kEmptyReference;
    const Chain c = ChainOf(ref->hList);
    const INT32 next = NextOffset(*node, ref->offset);
    if (c.first == ref->offset) {
        DetListHeader header;
        std::memcpy(&header, c.base, sizeof header);
        header.oFirst = next;
        std::memcpy(c.base, &header, sizeof header);
    } else {
        const INT32 before = Walk(c, c.first, [&](INT32, const DetNode &n) { return n.oNext == ref->offset; });
        NodeIn(c, before)->oNext = next;
    }
    FreeNodePointList(*node);
    return 0;
}

// ---- Searches -------------------------------------------------------------------

INT16 FindNextDetNode(Graph *graph, const Point32 *point, DetNodeRef *ref, INT16 bContinue) {
    if (!graph || !point || !ref) return 0;
    INT16 layer = 0;
    INT32 after = 0;
    const SearchPosition &at = gPosition;
    if (bContinue && at.graph == graph && at.layer >= 0 && at.layer < kLayerCount &&
        graph->layers[at.layer].hDetList == at.list && Generation(at.list) == at.generation &&
        OnChain(ChainOf(at.list), at.offset)) {
        layer = at.layer;
        after = at.offset;
    }
    const Point32 p = *point;
    if (!SearchLayers(graph, layer, after, [&](const DetNode &n) { return Hit(n, p); }, ref)) {
        gPosition = {};
        return 0;
    }
    gPosition = {graph, ref->hList, Generation(ref->hList), ref->offset, ref->layer};
    return 1;
}

INT16 FindDetNode(Graph *graph, const Point32 *point, DetNodeRef *ref) {
    return FindNextDetNode(graph, point, ref, 0);
}

INT16 GetDetNode(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16, DetNodeRef *ref) {
    if (!graph || !ref) return 0;
    return SearchLayers(graph, 0, 0, [&](const DetNode &n) { return Matches(n, objectId, series, group); }, ref);
}

// Continues after the node the reference names; from the start when it
// names none of the graph's nodes.
INT16 GetNextDetNode(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16, DetNodeRef *ref) {
    if (!graph || !ref) return 0;
    const bool inGraph = RefNode(ref) && ref->layer >= 0 && ref->layer < kLayerCount &&
                         graph->layers[ref->layer].hDetList == ref->hList;
    return SearchLayers(graph, inGraph ? ref->layer : 0, inGraph ? ref->offset : 0,
                        [&](const DetNode &n) { return Matches(n, objectId, series, group); }, ref);
}

INT32 MatchDetNode(MEMHDL list, INT16 objectId, INT16 series, INT16 group, INT16) {
    const Chain c = LiveChain(list);
    return Walk(c, c.first, [&](INT32, const DetNode &n) { return Matches(n, objectId, series, group); });
}

INT32 MatchNextDetNode(MEMHDL list, INT32 offset, INT16 objectId, INT16 series, INT16 group, INT16) {
    const Chain c = LiveChain(list);
    if (!OnChain(c, offset)) return 0;
    return Walk(c, offset, [&](INT32, const DetNode &n) { return Matches(n, objectId, series, group); });
}

DetNode *ScanDetList(MEMHDL list, const Point32 *point) {
    if (!point) return nullptr;
    const Chain c = LiveChain(list);
    const Point32 p = *point;
    return NodeIn(c, Walk(c, c.first, [&](INT32, const DetNode &n) { return Hit(n, p); }));
}

DetNode *ScanNextDetList(MEMHDL list, const Point32 *point, const DetNode *node) {
    if (!node) return ScanDetList(list, point);
    if (!point) return nullptr;
    const Chain c = LiveChain(list);
    const INT32 offset = OffsetOf(c, node);
    if (!offset) return nullptr;
    const Point32 p = *point;
    return NodeIn(c, Walk(c, After(c, offset), [&](INT32, const DetNode &n) { return Hit(n, p); }));
}

// ---- References ---------------------------------------------------------------

DetNode *MakeDetNodePtr(MEMHDL list, INT32 offset) {
    const Chain c = LiveChain(list);
    return OnChain(c, offset) ? NodeIn(c, offset) : nullptr;
}

INT32 MakeDetNodeOffset(MEMHDL list, const DetNode *node) { return OffsetOf(LiveChain(list), node); }

DetNode *LockDetNodeRef(const DetNodeRef *ref) { return RefNode(ref); }

INT16 UnlockDetNodeRef(const DetNodeRef *ref) { return RefNode(ref) ? 0 : kEmptyReference; }

INT16 GetDetNodeObjectID(const DetNode *node) { return node ? node->objectId : kNoDetect; }

// Nothing is drawn in XOR mode by this engine.
INT16 XorDetNodeRef(DrawEnvironment *, const DetNodeRef *ref) { return RefNode(ref) ? 0 : kEmptyReference; }

// ---- Operations that do nothing ----------------------------------------------

INT16 VzEmptyOperation(...) { return 0; }

#define VZ_EMPTY(name) INT16 name(...) __attribute__((alias("VzEmptyOperation")))
VZ_EMPTY(CheckEnterKey);
VZ_EMPTY(CheckEscKey);
VZ_EMPTY(CreatePictureAnode);
VZ_EMPTY(DoGIFExportUsingWin);
VZ_EMPTY(FVZF_ReadGraph);
VZ_EMPTY(FVZF_WriteGraph);
VZ_EMPTY(Function2D);
VZ_EMPTY(FunctionPie);
VZ_EMPTY(GetGraphRowColPageData);
VZ_EMPTY(Histogram);
VZ_EMPTY(ResetEditBins);
VZ_EMPTY(SizeToPicture);
VZ_EMPTY(ThumbWIN_GetThumbnailFromGraph);
VZ_EMPTY(ThumbWIN_LoadPICTData);
VZ_EMPTY(ThumbWIN_LoadThumbnail);
VZ_EMPTY(ThumbWIN_UpdateInGraph);
VZ_EMPTY(_SetGraphRowColPageData);
#undef VZ_EMPTY

}  // extern "C"
