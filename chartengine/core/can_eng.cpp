// Annotation commands (create, draw, remove, restack) and the annotation
// attribute class, codes 352..415.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "anode.h"
#include "vz_core.h"
#include "vz_codes.h"

using namespace vzanno;

namespace {

constexpr char kModule[] = "Can_eng";
constexpr INT16 kErrNotCreated = 1280;
constexpr INT16 kErrNoClone = 1283;
constexpr INT16 kErrBadCall = 1284;
constexpr INT16 kErrUnknown = 1285;
using vzcodes::kOutOfMemory;
constexpr INT16 kUnknownCommand = vzcodes::kBadArgument;
using vzcodes::kBadArgument;
// SetAttrAna and GetAttrAna refuse codes outside this range. The item and node functions below
// them do not check it; there an unknown code ends in the default branch.
constexpr INT16 kFirstCode = 352, kLastCode = 415;

// Each entry holds the head length, then head half width, notch, shaft width at the head, tail
// extension and shaft width at the tail. Attribute 357 and MatchingPreset both rely on that order.
// Preset numbers start at 1, so number n is entry n - 1.
constexpr ArrowPreset kPresets[16] = {
    {500.0, {500, 0, 100, 0, 100}},      {1000.0, {500, -200, 100, 0, 100}},  {1000.0, {750, -200, 100, 0, 200}},
    {1100.0, {820, -300, 200, 0, 200}},  {1100.0, {820, -300, 200, 400, 400}}, {2000.0, {1000, 0, 225, 400, 500}},
    {1500.0, {1300, -500, 200, 0, 500}}, {1300.0, {1000, 0, 400, 0, 400}},    {1300.0, {1300, -350, 380, 0, 380}},
    {1300.0, {1300, 0, 500, 0, 500}},    {1300.0, {1300, -200, 500, 300, 550}}, {2500.0, {1750, -400, 450, 0, 450}},
    {2000.0, {2150, -200, 450, 300, 700}}, {1400.0, {1400, 0, 400, 300, 700}}, {1400.0, {2800, 0, 750, 0, 850}},
    {2850.0, {2800, -500, 750, 300, 900}},
};

// Attribute values arrive as untyped pointers, so they are copied bytewise; this works whatever
// the alignment or real type of the caller's buffer.
INT16 Word(const void *value) {
    INT16 w;
    std::memcpy(&w, value, sizeof w);
    return w;
}
void PutWord(void *value, INT16 w) { std::memcpy(value, &w, sizeof w); }
Rect32 RectValue(const void *value) {
    Rect32 r;
    std::memcpy(&r, value, sizeof r);
    return r;
}
void PutRect(void *value, const Rect32 &r) { std::memcpy(value, &r, sizeof r); }

// The restacking commands move a node one place or to an end.
void MoveForward(Graph *graph, MEMHDL h) {
    // The neighbour is read before UnlinkAnode takes the node out, because the relinking below is
    // done relative to it. With the order A, B, C from the front, moving C forward gives A, C, B.
    // The frontmost node has no neighbour here and stays put.
    MEMHDL front = Node(h)->hInFront;
    if (!front) return;
    UnlinkAnode(graph, h);
    // Relink just in front of the node that was in front of it.
    Anode *a = Node(h), *f = Node(front);
    a->hBehind = front;
    a->hInFront = f->hInFront;
    // Either the node further in front or the head of the list must now point to h. This has to
    // happen before f->hInFront is overwritten, since that field still names the old neighbour.
    if (f->hInFront) Node(f->hInFront)->hBehind = h;
    else graph->hFirstAnode = h;
    f->hInFront = h;
}

// Mirror image of MoveForward: the node changes places with the one behind it, and hLastAnode is
// updated when it becomes the rearmost.
void MoveBackward(Graph *graph, MEMHDL h) {
    MEMHDL back = Node(h)->hBehind;
    if (!back) return;
    UnlinkAnode(graph, h);
    Anode *a = Node(h), *b = Node(back);
    a->hInFront = back;
    a->hBehind = b->hBehind;
    if (b->hBehind) Node(b->hBehind)->hInFront = h;
    else graph->hLastAnode = h;
    b->hBehind = h;
}

// Items are handled one by one in selection order, and each move sees the result of the one
// before. With A, B, C from the front, moving B then C forward gives B, C, A, but C then B ends at
// A, B, C again. Items that resolve to no node are skipped.
void Restack(Graph *graph, SelList *list, INT16 command) {
    for (SelItem *item = list ? list->pFirstItem : nullptr; item; item = item->pNext) {
        MEMHDL h = ItemAnode(graph, item);
        if (!h) continue;
        switch (command) {
            case 6: MoveForward(graph, h); break;
            case 7: UnlinkAnode(graph, h); InsertAnode(graph, h); break;
            case 15: MoveBackward(graph, h); break;
            default: UnlinkAnode(graph, h); AppendAnode(graph, h); break;
        }
    }
}

// Turns the object id of the request into a call of the matching constructor. An unknown id gives
// nullptr, just like a failed allocation, so Command answers both with the same error.
MEMHDL Create(Graph *graph, const AnaParams &p) {
    const Rect32 *rect = p.second.pRect;
    switch (p.nObjectId) {
        case 1024: return NewArcAnode(graph, p.pBlock);
        case 1025: return NewArrowAnode(graph, p.x1, p.y1, p.x2, p.y2);
        case 1030: return NewEllipseAnode(graph, rect);
        case 1031: return NewOpenPolygonAnode(graph, static_cast<PolyHandle>(p.hData));
        case 1033: return NewLineAnode(graph, p.x1, p.y1, p.x2, p.y2);
        case 1034: return NewPolygonAnode(graph, static_cast<PolyHandle>(p.hData));
        case 1035: return NewPolylineAnode(graph, static_cast<PolyHandle>(p.hData));
        case 1036: return NewRectAnode(graph, rect, 0);
        case 1037: return NewRectAnode(graph, rect, 1300);
        case 1041:
        case 1042: {
            MEMHDL h = NewTextAnode(graph, rect, static_cast<MEMHDL>(p.hData));
            // Both text kinds come from one constructor, so the type is set afterwards from the
            // requested id.
            if (h) Node(h)->type = p.nObjectId == 1041 ? kText : kTextBox;
            return h;
        }
        case 1046: return NewSliceAnode(graph, p.pBlock);
        default: return nullptr;
    }
}

// A removed annotation leaves its item without a node or a detection node.
void Forget(SelItem *item) {
    item->handle = nullptr;
    item->ref = DetNodeRef{0, nullptr, 0};
}

// The detection node is freed through item->ref, so that must happen before Forget clears the
// reference. The item itself stays in its list, which lets a caller go on to pNext. An item that
// resolves to no node is left unchanged.
void RemoveOne(Graph *graph, SelItem *item) {
    MEMHDL h = ItemAnode(graph, item);
    if (!h) return;
    FreeDetNode(&item->ref);
    FreeAnode(graph, h);
    Forget(item);
}

// Central dispatch for the exported functions. What list points to depends on the command: a
// SelList for restacking and for 13, but a single SelItem for 14. The members of params are read,
// and for 8 also written, according to the command.
INT16 Command(Graph *graph, void *list, INT16 command, AnaParams *params) {
    switch (command) {
        case 6: case 7: case 15: case 16:
            Restack(graph, static_cast<SelList *>(list), command);
            return 0;
        case 8: {
            MEMHDL h = params ? Create(graph, *params) : nullptr;
            if (!h) {
                xReportError(graph, kErrNotCreated, 1, nullptr, kModule, __LINE__);
                return kOutOfMemory;
            }
            params->first.hNode = h;
            // nObjectId goes in as the kind of object to create and comes back as the id of the
            // new annotation. CreateAnode returns that second value.
            params->nObjectId = Node(h)->id;
            return 0;
        }
        case 9:
            return params ? DrawAnodeList(params->first.pEnv, graph) : 7;
        case 10:
            return params ? DrawAnode(params->first.pEnv, graph, params->second.hNode) : 7;
        case 13:
            // A negative nRemoveAll drops all annotations together with the detection list of
            // their layer, and the selection is not looked at. Otherwise only the selected ones
            // go.
            if (params && params->first.nRemoveAll < 0) {
                FreeAllAnodes(graph);
                FreeDetListHandle(&graph->layers[kLayerAnnotation].hDetList);
                return 0;
            }
            for (SelItem *item = list ? static_cast<SelList *>(list)->pFirstItem : nullptr; item; item = item->pNext)
                RemoveOne(graph, item);
            return 0;
        case 14:
            if (list) RemoveOne(graph, static_cast<SelItem *>(list));
            return 0;
        default:
            xReportError(graph, kErrUnknown, 1, nullptr, kModule, __LINE__);
            return kUnknownCommand;
    }
}

// ---- Attributes -------------------------------------------------------------

// A node scaled into a rectangle.
void ScaleInto(Anode *a, const Rect32 &target) {
    // The map is built from the old bounds, so it must exist before a branch below changes them.
    const RectMap map(a->bounds, target);
    // Lines and arrows are defined by their two ends. Mapping the ends and deriving the bounds
    // from them keeps the direction, which a rectangle alone would lose.
    if (IsLineType(a->type)) {
        AnodeLineBlock &l = LineOf(a);   // arrows keep their ends at the same place
        l.x1 = map.X(l.x1), l.y1 = map.Y(l.y1), l.x2 = map.X(l.x2), l.y2 = map.Y(l.y2);
        RecalcBounds(a);
        return;
    }
    // The points lie directly behind the PolyHead and are copied out and back one at a time. The
    // polygon's own bounds are mapped too, before the node's bounds are calculated. A node without
    // a polygon falls through and just takes the new rectangle.
    if (IsPolyType(a->type) && PolyOf(a).hPoly) {
        PolyHandle poly = PolyOf(a).hPoly;
        const INT16 n = GetPolyPtrPointCount(poly);
        BYTE *points = reinterpret_cast<BYTE *>(poly) + sizeof(PolyHead);
        for (INT16 i = 0; i < n; ++i) {
            Point32 p;
            std::memcpy(&p, points + i * sizeof p, sizeof p);
            p = {map.X(p.x), map.Y(p.y)};
            std::memcpy(points + i * sizeof p, &p, sizeof p);
        }
        poly->bounds = map.Rect(poly->bounds);
        CalcPolyAnodeBounds(a);
        return;
    }
    // Slices and arcs keep a rectangle of their own plus a start and an end point. All three must
    // follow the scaling, or the shape would no longer fit the bounds set below.
    if (a->type == kSlice || a->type == kArc) {
        AnodeSliceBlock &s = SliceOf(a);
        s.start = {map.X(s.start.x), map.Y(s.start.y)};
        s.end = {map.X(s.end.x), map.Y(s.end.y)};
        s.rect = map.to;
    }
    a->bounds = map.to;
}

// Puts the corners in order with left <= right and top >= bottom, as y grows upwards. For example
// left 300, top 100, right 100, bottom 500 becomes left 100, top 500, right 300, bottom 100.
Rect32 Normalised(const Rect32 &r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

// Finds the arrow field behind a code. Three fields answer to two codes each: 356 and 369, 359 and
// 370, 360 and 368. Other codes give nullptr, and callers dereference without a check, so
// IsArrowWordCode must accept exactly the codes listed here.
INT16 *ArrowWord(Anode *a, INT16 code) {
    AnodeArrowBlock &w = ArrowOf(a);
    switch (code) {
        case 355: return &w.nNotch;
        case 356: case 369: return &w.nShaftAtHead;
        case 358: return &w.nHeadHalfWidth;
        case 359: case 370: return &w.nTailExtension;
        case 360: case 368: return &w.nShaftAtTail;
        default: return nullptr;
    }
}

bool IsArrowWordCode(INT16 code) {
    return code == 355 || code == 356 || code == 358 || code == 359 || code == 360 || (code >= 368 && code <= 370);
}

// Callers pass only 362 to 365 and 367, so the default branch stands for 367.
INT16 TypeOfMakeCode(INT16 code) {
    switch (code) {
        case 362: return kBalloon;
        case 363: return kTextChart;
        case 364: return kTextBox;
        case 365: return kDoubleBox;
        default: return kBox3D;
    }
}

// Indexed by code - 375, so code 377 stands for a rounding of 800.
constexpr INT16 kRoundings[5] = {0, 400, 800, 1200, 1600};

// Finds the preset number whose six values all equal those of the arrow, or 0 when there is none.
// The head length is compared exactly, which works because attribute 357 copies it unchanged from
// the table. Changing one arrow value by hand therefore normally ends the match.
INT16 MatchingPreset(const AnodeArrowBlock &w) {
    for (INT16 n = 1; n <= 16; ++n) {
        const ArrowPreset &p = kPresets[n - 1];
        const INT16 v[5] = {w.nHeadHalfWidth, w.nNotch, w.nShaftAtHead, w.nTailExtension, w.nShaftAtTail};
        if (p.headLength == w.rHeadLength && std::equal(std::begin(v), std::end(v), p.values)) return n;
    }
    return 0;
}

}  // namespace

namespace vzanno {

// Takes numbers from 1 to 16 and gives nullptr for others, which SetAnodeAttr turns into
// kBadArgument.
const ArrowPreset *Preset(INT16 number) { return number >= 1 && number <= 16 ? &kPresets[number - 1] : nullptr; }

}  // namespace vzanno

extern "C" {

// The exported commands pass through here, so the graph is tested once and Command can rely on it.
INT16 FunctionAna(Graph *graph, void *list, INT16 command, AnaParams *params) {
    if (!graph) {
        xReportError(nullptr, kErrBadCall, 2, nullptr, kModule, __LINE__);
        return kErrBadCall;
    }
    return Command(graph, list, command, params);
}

INT16 BringForward(Graph *graph, SelList *list) { return FunctionAna(graph, list, 6, nullptr); }
INT16 Bring2Front(Graph *graph, SelList *list) { return FunctionAna(graph, list, 7, nullptr); }
INT16 SendBackward(Graph *graph, SelList *list) { return FunctionAna(graph, list, 15, nullptr); }
INT16 Send2Back(Graph *graph, SelList *list) { return FunctionAna(graph, list, 16, nullptr); }

INT16 Remove(Graph *graph, SelList *list, INT16 all) {
    SetUndoStatus(graph, 0);
    AnaParams p{};
    // Command tests for a value below zero, so any nonzero all, even a positive one, is turned
    // into -1.
    p.first.nRemoveAll = all ? -1 : 0;
    return FunctionAna(graph, list, 13, &p);
}

// Passes the item itself in the list argument, as command 14 expects. Unlike Remove, it does not
// set the undo status.
INT16 RemoveItem(Graph *graph, SelItem *item) {
    AnaParams p{};
    return FunctionAna(graph, item, 14, &p);
}

// Returns the id of the new annotation, or 0 on failure. Which arguments count depends on
// objectId: lines and arrows use the coordinates, arcs and slices the block, text and polygons
// their handles, and the rest rect.
INT16 CreateAnode(Graph *graph, INT16 objectId, Rect32 *rect, MEMHDL text, PolyHandle poly, void *block, INT32 x1,
                  INT32 y1, INT32 x2, INT32 y2) {
    SetUndoStatus(graph, 0);
    AnaParams p{};
    p.second.pRect = rect;
    p.nObjectId = objectId;
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    p.pBlock = block;
    // Text and polygon share the one hData field, and Create casts it back by object id. The ids
    // tested here must therefore match the casts there.
    if (objectId == 1041 || objectId == 1042) p.hData = text;
    else if (objectId == 1031 || objectId == 1034 || objectId == 1035) p.hData = poly;
    return FunctionAna(graph, nullptr, 8, &p) == 0 ? p.nObjectId : 0;
}

INT16 DrawAnAnode(DrawEnvironment *env, Graph *graph, INT16 id) {
    AnaParams p{};
    p.first.pEnv = env;
    p.second.hNode = FindById(graph, id);
    return FunctionAna(graph, nullptr, 10, &p);
}

INT16 DrawAllAnodes(DrawEnvironment *env, Graph *graph) {
    AnaParams p{};
    p.first.pEnv = env;
    return FunctionAna(graph, nullptr, 9, &p);
}

// Copies by packing the selected nodes into a temporary block and unpacking that into the same
// graph. The block belongs to this function and is freed whatever the unpacking returns. If
// nothing could be packed the result is 0.
INT16 Duplicate(DrawEnvironment *env, Graph *graph, SelList *list) {
    MEMHDL block = PackSelectedAnodes(graph, list);
    if (!block) return 0;
    const INT16 r = UnpackAndSelectAnodes(env, graph, list, block, 1);
    _FreeHandle(block, kModule, __LINE__);
    return r;
}

INT16 SetAttrAna(Graph *graph, SelList *list, INT16 code, void *value) {
    if (!graph || code < kFirstCode || code > kLastCode) {
        xReportError(graph, kErrBadCall, 2, nullptr, kModule, __LINE__);
        return 0;
    }
    // The result is that of the last item with a node. A selection without annotations counts as
    // success and gives 1.
    INT16 r = 1;
    for (SelItem *item = list ? list->pFirstItem : nullptr; item; item = item->pNext)
        if (ItemAnode(graph, item)) r = SetItemAttrAna(graph, item, code, value);
    return r;
}

INT16 SetItemAttrAna(Graph *graph, SelItem *item, INT16 code, void *value) {
    MEMHDL h = ItemAnode(graph, item);
    if (!h) return 0;
    const INT16 r = SetAnodeAttr(graph, h, code, value);
    // Items of this kind carry their own copy of the bounds and line ends, which would be stale
    // after the change. Other items find their node by id and are left alone.
    if (item->kind == kSelAnode) SyncItem(item, h);
    return r;
}

INT16 GetAttrAna(Graph *graph, SelList *list, INT16 code, void *value) {
    if (!graph || code < kFirstCode || code > kLastCode) {
        xReportError(graph, kErrBadCall, 2, nullptr, kModule, __LINE__);
        return 0;
    }
    // Only the first item that has a node is asked; the value says nothing about the rest of the
    // selection.
    for (SelItem *item = list ? list->pFirstItem : nullptr; item; item = item->pNext)
        if (ItemAnode(graph, item)) return GetItemAttrAna(graph, item, code, value);
    return 0;
}

INT16 GetItemAttrAna(Graph *graph, SelItem *item, INT16 code, void *value) {
    MEMHDL h = ItemAnode(graph, item);
    return h ? GetAnodeAttr(graph, h, code, value) : 0;
}

// The code decides what value points to: a word, a REAL, a rectangle, a handle or a type image. A
// known code that does not suit the node's type changes nothing and still returns 1, so mixed
// selections can be set in one go. 0 means a missing argument or an unknown code.
INT16 SetAnodeAttr(Graph *graph, MEMHDL node, INT16 code, void *value) {
    if (!node || !value) return 0;
    Anode *a = Node(node);
    const bool text = IsTextType(a->type), arrow = a->type == kArrow;
    switch (code) {
        case 352: {
            TakeTypeImage(a, static_cast<const BYTE *>(value));
            const BYTE *b = static_cast<const BYTE *>(value);
            // The image starts with the bounds as four little-endian 32-bit numbers: left, top,
            // right, bottom.
            a->bounds = {GetLE32(b), GetLE32(b + 4), GetLE32(b + 8), GetLE32(b + 12)};
            return 1;
        }
        case 353:
            if (a->type == kLine) {
                // Bit 0 is the head at the first end and bit 1 the head at the second, so 2 gives
                // a head at the second end only and 3 one at both.
                const INT16 v = Word(value);
                LineOf(a).bFirstHead = (v & 1) ? 1 : 0;
                LineOf(a).bSecondHead = (v & 2) ? 1 : 0;
            }
            return 1;
        case 354:
            if (arrow) {
                std::memcpy(&ArrowOf(a).rHeadLength, value, sizeof(REAL));
                CalcArrowAnodeBounds(a);
            }
            return 1;
        case 357: {
            if (!arrow) return 1;
            const INT16 n = Word(value);
            AnodeArrowBlock &w = ArrowOf(a);
            // 0 clears all the arrow's measures. Number 4 takes entry 3 of the table: head length
            // 1100, half width 820, notch -300, shaft 200 at both ends and no tail extension.
            // Number 17 returns before anything has changed.
            if (n == 0) {
                w.rHeadLength = 0;
                w.nHeadHalfWidth = w.nNotch = w.nShaftAtHead = w.nTailExtension = w.nShaftAtTail = 0;
            } else if (const ArrowPreset *p = Preset(n)) {
                w.rHeadLength = p->headLength;
                w.nHeadHalfWidth = p->values[0], w.nNotch = p->values[1], w.nShaftAtHead = p->values[2];
                w.nTailExtension = p->values[3], w.nShaftAtTail = p->values[4];
            } else {
                return kBadArgument;
            }
            CalcArrowAnodeBounds(a);
            return 1;
        }
        case 361:
            ScaleInto(a, RectValue(value));
            return 1;
        case 362: case 363: case 364: case 365: case 367:
            if (text) a->type = TypeOfMakeCode(code);
            return 1;
        case 366:
            if (a->type == kBalloon || a->type == kTextBox || a->type == kBox3D) a->type = kText;
            return 1;
        case 371:
            if (IsLineType(a->type)) {
                // The rectangle is only a carrier for two points: left and top are the first end,
                // right and bottom the second. It must not be put in order, since that could swap
                // the ends.
                const Rect32 e = RectValue(value);
                AnodeLineBlock &l = LineOf(a);   // arrows share the ends' place
                l.x1 = e.left, l.y1 = e.top, l.x2 = e.right, l.y2 = e.bottom;
                RecalcBounds(a);
            }
            return 1;
        case 374:
            a->nRounding = Word(value);
            return 1;
        case 375: case 376: case 377: case 378: case 379:
            a->nRounding = kRoundings[code - 375];
            return 1;
        // The text rectangle can be read but not set; the code is accepted without effect.
        case 380:
            return 1;
        case 381:
            if (text) std::fill(std::begin(TextOf(a).margins), std::end(TextOf(a).margins), Word(value));
            return 1;
        case 383: {
            if (a->type != kText && a->type != kTextBox) return 1;
            MEMHDL given;
            std::memcpy(&given, value, sizeof given);
            // The node gets its own copy, and the caller keeps the handle passed in. Copying comes
            // before freeing, so the old text survives a failed copy, and passing the node's
            // current handle works as well.
            MEMHDL copy = CopyTextHandle(given);
            if (!copy) {
                xReportError(graph, kErrNoClone, 1, nullptr, kModule, __LINE__);
                return 1;
            }
            if (TextOf(a).hText) _FreeHandle(TextOf(a).hText, kModule, __LINE__);
            TextOf(a).hText = copy;
            return 1;
        }
        case 384:
            if (text) TextOf(a).tcSettings[4] = Word(value);
            return 1;
        case 385: {
            const Rect32 r = RectValue(value);
            // Lines take the rectangle as their two ends and keep their direction. Other types
            // need ordered corners before they are scaled.
            if (IsLineType(a->type)) return SetAnodeAttr(graph, node, 371, value);
            ScaleInto(a, Normalised(r));
            return 1;
        }
        default:
            if (arrow && IsArrowWordCode(code)) {
                *ArrowWord(a, code) = Word(value);
                CalcArrowAnodeBounds(a);
                return 1;
            }
            // An arrow code on another type is no error; only codes unknown to the whole switch
            // are reported.
            if (IsArrowWordCode(code)) return 1;
            xReportError(graph, kErrUnknown, 1, nullptr, kModule, __LINE__);
            return 0;
    }
}

// Counterpart of SetAnodeAttr with the same value types. Most codes write 0 when they do not suit
// the type, but 354 on a node that is no arrow, and 357 without a matching preset, leave value
// untouched while returning 1. Callers should fill it beforehand.
INT16 GetAnodeAttr(Graph *, MEMHDL node, INT16 code, void *value) {
    if (!node || !value) return 0;
    Anode *a = Node(node);
    const bool text = IsTextType(a->type), arrow = a->type == kArrow;
    switch (code) {
        case 352: {
            BYTE *b = static_cast<BYTE *>(value);
            PutTypeImage(a, b);
            return 1;
        }
        case 353:
            PutWord(value, a->type == kLine ? static_cast<INT16>((LineOf(a).bFirstHead ? 1 : 0) |
                                                                 (LineOf(a).bSecondHead ? 2 : 0))
                                            : 0);
            return 1;
        case 354:
            if (arrow) std::memcpy(value, &ArrowOf(a).rHeadLength, sizeof(REAL));
            return 1;
        case 357:
            if (arrow)
                if (INT16 n = MatchingPreset(ArrowOf(a))) PutWord(value, n);
            return 1;
        case 361:
            PutRect(value, a->bounds);
            return 1;
        case 362: case 363: case 364: case 365: case 367:
            // Codes that set a type are read back as a yes or no, not as the type itself.
            PutWord(value, text && a->type == TypeOfMakeCode(code) ? 1 : 0);
            return 1;
        case 366:
            PutWord(value, a->type == kText ? 1 : 0);
            return 1;
        case 371:
        case 385:
            // Returns the ends in stored order, so left may exceed right. Writing the result back
            // with the same code leaves the line as it was.
            if (IsLineType(a->type)) {
                const AnodeLineBlock &l = LineOf(a);
                PutRect(value, {l.x1, l.y1, l.x2, l.y2});
            } else {
                PutRect(value, a->bounds);
            }
            return 1;
        case 374:
            PutWord(value, a->nRounding);
            return 1;
        case 375: case 376: case 377: case 378: case 379:
            PutWord(value, a->nRounding == kRoundings[code - 375] ? 1 : 0);
            return 1;
        case 380: {
            Rect32 r;
            GetAnodeTextRect(node, &r);
            PutRect(value, r);
            return 1;
        }
        case 381:
            PutWord(value, text ? TextOf(a).margins[0] : 0);
            return 1;
        case 383: {
            // This is the node's own handle, not a copy. It must not be freed by the caller and is
            // no longer valid once attribute 383 has replaced the text.
            MEMHDL h = text ? TextOf(a).hText : nullptr;
            std::memcpy(value, &h, sizeof h);
            return 1;
        }
        case 384:
            PutWord(value, text ? TextOf(a).tcSettings[4] : 0);
            return 1;
        default:
            if (IsArrowWordCode(code)) {
                PutWord(value, arrow ? *ArrowWord(a, code) : 0);
                return 1;
            }
            return 0;
    }
}

INT16 GetObjectMobilityAna(Graph *, INT16 objectId) {
    // An id out of range is only recorded; the result is 361 either way.
    if (objectId < kFirstAnnotation || objectId > kLastAnnotation) vzcore::RecordDiagnostic("OAN_RANGE_BEGIN <= id <= OAN_RANGE_END");
    return 361;
}

}  // extern "C"
