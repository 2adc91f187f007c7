// Update regions, undo state, moving selected items and arranging a
// selection: every move records the old and the new area of the object in
// the graph's update list, which the host walks to invalidate its window.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "anode.h"
#include "vz_core.h"
#include "vz_codes.h"

namespace {

// Moves selected items and keeps, on the graph, a linked list of the areas those moves make stale.
// The arranging functions compute a target rectangle per item and pass it through Arrange and
// Arranger::Place to MoveSelectedItem, which records the old area, moves the object and records
// the new one. Groups go through MoveGroup, which calls MoveSelectedItem again for the members.
// Undo takes the same path, with originalBounds as the target. The list grows until
// Update_ClearList frees it.
constexpr char kModule[] = "Com_updt";
using vzcodes::kMissingArgument;
using vzcodes::kOutOfMemory;
using vzcodes::kBadArgument;
// Marks an item that MoveSelectedItem does not handle; callers here treat it as nothing to do, not
// as a failure.
constexpr INT16 kNotMoved = 1;
// Both ends are allowed: a coordinate of 16383 or -16383 passes InRange, 16384 does not.
constexpr INT32 kVirtualLimit = 16383;
constexpr INT16 kDeviceMargin = 3;

INT16 gUndoMode = 0;

bool InRange(const Rect32 &r) {
    for (INT32 v : {r.left, r.top, r.right, r.bottom})
        if (v < -kVirtualLimit || v > kVirtualLimit) return false;
    return true;
}

// Appends an area; false when memory runs out (reported on the graph).
bool Append(Graph *graph, INT16 objectId, INT16 series, INT16 group, const Rect32 &area, UpdateEntry **previous) {
    auto *entry = static_cast<UpdateEntry *>(_AllocPtrClear(static_cast<INT32>(sizeof(UpdateEntry)), kModule, __LINE__));
    if (!entry) {
        xReportError(graph, kOutOfMemory, 1, nullptr, kModule, __LINE__);
        return false;
    }
    *entry = {nullptr, objectId, series, group, area};
    UpdateEntry *last = nullptr;
    // Walks the address of each link, not the entries, so an empty list and the end of a long one
    // are handled by the same store. Entries stay in the order they were added, an old area before
    // its new one.
    auto **at = reinterpret_cast<UpdateEntry **>(&graph->hUpdateList);
    while (*at) {
        last = *at;
        at = &(*at)->pNext;
    }
    *at = entry;
    // Null here means the list was empty before this entry.
    if (previous) *previous = last;
    return true;
}

// The area to redraw for an object at a rectangle: grown by its line,
// then by three device units on every side.
Rect32 RedrawArea(DrawEnvironment *env, const SelItem *item, Rect32 r) {
    EncompassLineThickness(item, &r);
    // The line width is added in virtual units before this conversion and the margin in device
    // units after it, so the margin stays three device units at any scale. A device span of 10 to
    // 20 becomes 7 to 23.
    vdRect(env, &r);
    // The edges are sorted because the margin is subtracted from the low side and added to the
    // high side; a reversed rectangle would shrink instead.
    const INT32 l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const INT32 t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    Rect32 d{l - kDeviceMargin, t - kDeviceMargin, rt + kDeviceMargin, b + kDeviceMargin};
    dvRect(env, &d);
    return d;
}

// Declared ahead because MoveSelectedItem and MoveGroup call each other, which lets groups contain
// groups.
INT16 MoveGroup(DrawEnvironment *env, Graph *graph, SelItem *item, const Rect32 &to);

// The rectangle an arrangement works on: an annotation's rectangle
// attribute, else the item's bounds.
Rect32 ItemRect(Graph *graph, SelItem *item) {
    Rect32 r{};
    // Any result but 1 falls back to the bounds held in the selection item.
    if (item->kind == kSelAnode && item->handle && GetAnodeAttr(graph, item->handle, 385, &r) == 1) return r;
    SetBoundsFromSelItem(item, &r);
    return r;
}

// Carries the outcome over a whole arrangement. One item's failure does not stop the others, and a
// later failure replaces an earlier one. From the move itself only kOutOfMemory is kept, so an
// item that cannot be moved does not make the arrangement fail.
struct Arranger {
    DrawEnvironment *env;
    Graph *graph;
    INT16 result = 0;
    void Place(SelItem *item, const Rect32 &target) {
        // Checked before the move, so an item whose target leaves the range stays where it is and
        // has no area recorded.
        if (!InRange(target)) {
            result = kBadArgument;
            return;
        }
        if (MoveSelectedItem(env, graph, item, &target) == kOutOfMemory) result = kOutOfMemory;
    }
};

// Calls target(first rectangle, item rectangle) for each item and places the item at the result.
// With includeFirst false the first item is the fixed reference, and a list of one item succeeds
// without moving anything.
template <typename F>
INT16 Arrange(DrawEnvironment *env, Graph *graph, SelList *list, bool includeFirst, F target) {
    if (!env || !graph || !list || !list->pFirstItem) return kMissingArgument;
    Arranger a{env, graph};
    // Taken once before the loop, so the reference stays the same even when the first item is
    // itself moved.
    const Rect32 first = ItemRect(graph, list->pFirstItem);
    for (SelItem *item = includeFirst ? list->pFirstItem : list->pFirstItem->pNext; item; item = item->pNext)
        a.Place(item, target(first, ItemRect(graph, item)));
    return a.result;
}

Rect32 Shift(Rect32 r, INT32 dx, INT32 dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Every item shifted so that one edge lies on the first item's edge, or on
// the outermost one (the largest value when `largest`) of all items.
INT16 AlignEdge(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst, INT32 Rect32::*edge, bool largest) {
    // Tested here as well as in Arrange, because the first item is read before Arrange runs.
    if (!list || !list->pFirstItem) return kMissingArgument;
    // The reference edge is settled before any item moves. For tops of 100, 250 and 180 with
    // toFirst zero it becomes 250, and the items shift by 150, 0 and 70; with toFirst set it stays
    // 100.
    INT32 ref = ItemRect(graph, list->pFirstItem).*edge;
    if (!toFirst)
        for (SelItem *i = list->pFirstItem; i; i = i->pNext) {
            const INT32 v = ItemRect(graph, i).*edge;
            ref = largest ? std::max(ref, v) : std::min(ref, v);
        }
    // The member pointer also tells the axis: top and bottom shift vertically, left and right
    // horizontally. Both edges of the axis move together, so the size is kept.
    const bool vertical = edge == &Rect32::top || edge == &Rect32::bottom;
    return Arrange(env, graph, list, true, [&](const Rect32 &, Rect32 r) {
        const INT32 d = ref - r.*edge;
        return vertical ? Shift(r, 0, d) : Shift(r, d, 0);
    });
}

// A rectangle with another's left and right (`width`) or top and bottom.
Rect32 TakeSpan(Rect32 r, const Rect32 &from, bool width) {
    if (width) {
        r.left = from.left;
        r.right = from.right;
    } else {
        r.top = from.top;
        r.bottom = from.bottom;
    }
    return r;
}

// Centres a rectangle on a point, keeping its width and height as signed
// extents (so its orientation).
Rect32 CentreOn(Rect32 r, INT32 cx, INT32 cy, bool horizontal, bool vertical) {
    if (horizontal) {
        // A span of 10 to 30 centred on 100 becomes 90 to 110, and a reversed span of 30 to 10
        // becomes 110 to 90. The second edge is derived from the first, so an odd extent is not
        // changed by the halving.
        const INT32 w = r.right - r.left;
        r.left = cx - w / 2;
        r.right = r.left + w;
    }
    if (vertical) {
        const INT32 h = r.top - r.bottom;
        r.bottom = cy - h / 2;
        r.top = r.bottom + h;
    }
    return r;
}

// The joins' candidate moves of an item against the first item, in order:
// above, below (vertical), left, right (horizontal).
struct Candidates {
    // Each value is the shift that makes two facing edges touch. With the first item at top 100,
    // bottom 50 and the other at top 40, bottom 20, above is 80 and below is 10; shifting by 10
    // puts the other's top on 50.
    INT32 above, below, left, right;
    Candidates(const Rect32 &f, const Rect32 &r)
        : above(f.top - r.bottom), below(f.bottom - r.top), left(f.left - r.right), right(f.right - r.left) {}
};

// The smaller of two moves by magnitude, the first on a tie; moves above
// 32766 are ignored when asked. False when neither counts.
bool Smaller(INT32 a, INT32 b, bool limit, INT32 &out) {
    // 32766 is twice 16383, the greatest distance between two coordinates that pass InRange.
    const bool okA = !limit || std::abs(a) <= 32766, okB = !limit || std::abs(b) <= 32766;
    if (!okA && !okB) return false;
    // The conditional covers the whole expression: a is taken when b does not count, or when a
    // counts and is no larger. For -10 and 10 the result is -10. When neither counts, out is left
    // untouched.
    out = !okB || (okA && std::abs(a) <= std::abs(b)) ? a : b;
    return true;
}

}  // namespace

namespace vzcore {

void ClearUpdateList(Graph *graph) { Update_ClearList(graph); }

}  // namespace vzcore

extern "C" {

// ---- Update list ------------------------------------------------------------

UpdateEntry *Update_AddRect2List(Graph *graph, INT16 objectId, INT16 series, INT16 group, const Rect32 *rect) {
    if (!graph || !rect) return nullptr;
    UpdateEntry *previous = nullptr;
    // The result is the entry in front of the new one, so it is null for the first entry of a list
    // as well as on failure.
    return Append(graph, objectId, series, group, *rect, &previous) ? previous : nullptr;
}

UpdateEntry *Update_GetFirstItem(Graph *graph) {
    // The entries belong to the graph's list; pointers obtained here or from Update_GetNextItem
    // are valid until Update_ClearList.
    return graph ? reinterpret_cast<UpdateEntry *>(graph->hUpdateList) : nullptr;
}

UpdateEntry *Update_GetNextItem(const UpdateEntry *entry) { return entry ? entry->pNext : nullptr; }

INT16 Update_GetInvalRect(const UpdateEntry *entry, Rect32 *rect) {
    if (!entry || !rect) return kMissingArgument;
    *rect = entry->area;
    return 0;
}

INT16 Update_ClearList(Graph *graph) {
    if (!graph) return kMissingArgument;
    for (UpdateEntry *e = Update_GetFirstItem(graph); e;) {
        // Read before the entry is freed, since the link lies inside it.
        UpdateEntry *next = e->pNext;
        _FreePtr(e, kModule, __LINE__);
        e = next;
    }
    // Without this the next Append would walk freed entries.
    graph->hUpdateList = nullptr;
    return 0;
}

// ---- Undo -------------------------------------------------------------------

INT16 GetUndoStatus(Graph *graph) { return graph ? graph->nUndoStatus : 0; }

INT16 SetUndoStatus(Graph *graph, INT16 status) {
    if (graph) graph->nUndoStatus = status;
    return status;
}

INT16 SetUndoMode(INT16 mode) { return gUndoMode = mode; }

INT16 IsUndoListEmpty(Graph *graph) { return !graph || !graph->pUndoList ? 1 : 0; }

void PrependToLL(void *node, void **head) {
    if (!node || !head) return;
    // The node's first field must be its next link, because the old head is written over the first
    // pointer-sized bytes of the node.
    std::memcpy(node, head, sizeof(void *));
    *head = node;
}

// ---- Moving -----------------------------------------------------------------

INT16 EncompassLineThickness(const SelItem *item, Rect32 *rect) {
    const DetNode *node = item ? LockDetNodeRef(&item->ref) : nullptr;
    if (!node || !rect) return 0;
    const INT32 w = node->pLine ? node->pLine->nWidth : 0;
    // Each side grows outwards by the full line width, whichever way round the rectangle is: with
    // width 4, left 10 and right 50 become 6 and 54, and left 50 and right 10 become 54 and 6.
    // Growing outwards does not change the orientation, so testing it again on each line is sound.
    Rect32 &r = *rect;
    (r.left <= r.right ? r.left : r.right) -= w;
    (r.left <= r.right ? r.right : r.left) += w;
    (r.top >= r.bottom ? r.top : r.bottom) += w;
    (r.top >= r.bottom ? r.bottom : r.top) -= w;
    return 1;
}

INT16 SetBoundsFromSelItem(const SelItem *item, Rect32 *rect) {
    if (!item || !rect) return kMissingArgument;
    // The two ends are copied unsorted, so a line keeps its direction and left may be greater than
    // right.
    if (item->kind == kSelAnode && item->handle && vzanno::IsLineType(vzanno::GetAnodeType(item->handle)))
        *rect = {item->lineEnds[0], item->lineEnds[1], item->lineEnds[2], item->lineEnds[3]};
    else
        *rect = item->bounds;
    return 0;
}

INT16 MoveSelectedItem(DrawEnvironment *env, Graph *graph, SelItem *item, const Rect32 *rect) {
    if (!env || !graph || !item || !rect) return kMissingArgument;
    if (item->kind == kSelGroup) return MoveGroup(env, graph, item, *rect);
    if (item->kind != kSelGeode || !item->handle) return kNotMoved;
    if (!InRange(*rect)) return kBadArgument;
    Rect32 current{};
    // The place to return to on undo is read from the object itself, not from item->bounds.
    GetRectGeodeInfo(item->handle, &current);
    item->originalBounds = current;
    // Recorded before the object changes, so running out of memory here leaves it in place.
    if (!Append(graph, item->objectId, item->series, item->group, RedrawArea(env, item, current), nullptr))
        return kOutOfMemory;
    Rect32 to = *rect;
    // Works on a copy that the check may adjust; the same adjusted rectangle goes to the object,
    // to item->bounds and into the redraw area.
    vCheckRect(env, &to);
    SetRectGeodeInfo(item->handle, &to);
    item->bounds = to;
    // Top is the larger value: virtual coordinates grow upwards. Object id 2 redraws this whole
    // range instead of its own rectangle.
    const Rect32 whole{-kVirtualLimit, kVirtualLimit, kVirtualLimit, -kVirtualLimit};
    const Rect32 area = item->objectId == 2 ? whole : RedrawArea(env, item, to);
    return Append(graph, item->objectId, item->series, item->group, area, nullptr) ? 0 : kOutOfMemory;
}

// An item whose place is its original one has nothing to undo, so a second
// undo after one move changes nothing.
INT16 UndoSelListMove(DrawEnvironment *env, Graph *graph, SelList *list) {
    if (!env || !graph || !list) return kMissingArgument;
    INT16 result = 0;
    for (SelItem *item = list->pFirstItem; item; item = item->pNext) {
        if (std::memcmp(&item->bounds, &item->originalBounds, sizeof(Rect32)) == 0) continue;
        // A copy is required, because MoveSelectedItem overwrites originalBounds before it reads
        // the target.
        const Rect32 back = item->originalBounds;
        const INT16 r = MoveSelectedItem(env, graph, item, &back);
        // The move has just set originalBounds to the place being left; unless it is reset, the
        // next undo would move the item back there.
        if (r == 0) item->originalBounds = item->bounds;
        else if (r != kNotMoved) result = r;
    }
    return result;
}

// ---- Arranging --------------------------------------------------------------

INT16 AlignSelList_Top(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst) {
    // With upward coordinates the outermost top is the largest value; for bottom and left it is
    // the smallest.
    return AlignEdge(env, graph, list, toFirst, &Rect32::top, true);
}

INT16 AlignSelList_Bottom(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst) {
    return AlignEdge(env, graph, list, toFirst, &Rect32::bottom, false);
}

INT16 AlignSelList_Left(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst) {
    return AlignEdge(env, graph, list, toFirst, &Rect32::left, false);
}

INT16 AlignSelList_Right(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst) {
    return AlignEdge(env, graph, list, toFirst, &Rect32::right, true);
}

INT16 AlignSelList_Center(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal, INT16 vertical) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        return CentreOn(r, (f.left + f.right) / 2, (f.top + f.bottom) / 2, horizontal, vertical);
    });
}

INT16 CenterOnPage(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal, INT16 vertical) {
    Rect32 page{};
    // A null environment is skipped here and then rejected by Arrange.
    if (env) DEGetVirtRect(env, &page);
    return Arrange(env, graph, list, true, [&](const Rect32 &, Rect32 r) {
        return CentreOn(r, (page.left + page.right) / 2, (page.top + page.bottom) / 2, horizontal, vertical);
    });
}

INT16 MakeSameSize(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameWidth, INT16 sameHeight) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        if (sameWidth) {
            // The item takes the first item's width but keeps its own centre and orientation. With
            // a width of 40, a span of 10 to 30 becomes 0 to 40, and a span of 30 to 10 becomes 40
            // to 0.
            const INT32 w = std::abs(f.right - f.left), sign = r.right >= r.left ? 1 : -1;
            const INT32 cx = (r.left + r.right) / 2;
            r.left = cx - sign * w / 2;
            r.right = r.left + sign * w;
        }
        if (sameHeight) {
            const INT32 h = std::abs(f.top - f.bottom), sign = r.top >= r.bottom ? 1 : -1;
            const INT32 cy = (r.top + r.bottom) / 2;
            r.bottom = cy - sign * h / 2;
            r.top = r.bottom + sign * h;
        }
        return r;
    });
}

INT16 JoinToFirst(DrawEnvironment *env, Graph *graph, SelList *list) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        const Candidates c(f, r);
        const INT32 moves[4] = {c.above, c.below, c.left, c.right};
        // Indexes 0 and 1 are vertical moves, 2 and 3 horizontal. The strict comparison keeps the
        // earlier one on a tie. After a vertical join the item takes the first item's left and
        // right, after a horizontal one its top and bottom.
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (std::abs(moves[k]) < std::abs(moves[best])) best = k;
        return best < 2 ? TakeSpan(Shift(r, 0, moves[best]), f, true) : TakeSpan(Shift(r, moves[best], 0), f, false);
    });
}

INT16 JoinHoriz(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameHeight) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        const Candidates c(f, r);
        INT32 dx = 0;
        // When neither move counts the item keeps its rectangle, including its height.
        if (!Smaller(c.left, c.right, true, dx)) return r;
        r = Shift(r, dx, 0);
        return sameHeight ? TakeSpan(r, f, false) : r;
    });
}

INT16 JoinVert(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameWidth) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        const Candidates c(f, r);
        INT32 dy = 0;
        // Without the limit one of the two moves is sure to count, so the result needs no test.
        Smaller(c.above, c.below, false, dy);
        r = Shift(r, 0, dy);
        return sameWidth ? TakeSpan(r, f, true) : r;
    });
}

INT16 AlignInsideEdges(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal, INT16 vertical) {
    return Arrange(env, graph, list, false, [&](const Rect32 &f, Rect32 r) {
        // Uses the same candidate moves as the joins, but can apply both axes in one shift and
        // leaves the size alone. An axis that is not asked for keeps a shift of 0.
        const Candidates c(f, r);
        INT32 dx = 0, dy = 0;
        if (horizontal) Smaller(c.left, c.right, false, dx);
        if (vertical) Smaller(c.above, c.below, false, dy);
        return Shift(r, dx, dy);
    });
}

}  // extern "C"

namespace {

// A group moves as a whole: its areas are recorded, then each member is
// moved to its rectangle scaled from the group's old rectangle to the new.
INT16 MoveGroup(DrawEnvironment *env, Graph *graph, SelItem *item, const Rect32 &to) {
    if (!InRange(to)) return kBadArgument;
    const Rect32 from = item->bounds;
    // Set before item->bounds changes, so UndoSelListMove can bring the group back by the same
    // scaling in reverse.
    item->originalBounds = from;
    if (!Append(graph, item->objectId, item->series, item->group, RedrawArea(env, item, from), nullptr) ||
        !Append(graph, item->objectId, item->series, item->group, RedrawArea(env, item, to), nullptr))
        return kOutOfMemory;
    item->bounds = to;
    const vzanno::RectMap scale(from, to);
    INT16 result = 0;
    // Members record their own areas in addition to the two of the group. A failed member does not
    // stop the rest, the last failure is returned, and kNotMoved is ignored.
    for (SelItem *member = item->pObject ? item->pObject->pFirstItem : nullptr; member; member = member->pNext) {
        const Rect32 target = scale.Rect(member->bounds);
        const INT16 r = MoveSelectedItem(env, graph, member, &target);
        if (r == kOutOfMemory || r == kBadArgument) result = r;
    }
    return result;
}

}  // namespace
