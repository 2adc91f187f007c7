// Attribute dispatch: which handler answers a code for a graph, a selected
// item or an object named by its ids. The object's own handler first, then
// the handler of the code's engine class, last the common handler.
#include <cstring>

#include "attr.h"
#include "vz_core.h"

using namespace vzattr;

namespace {

// Routes attribute reads, writes and function calls to the handler that owns a code. A code picks
// a row of the class table, and the item routines then try the object handler, the row's handler
// and the common handler until one returns something other than 0. The list routines run this for
// the selected items, fold the results, and fall back to the whole graph when no item answered.
// Callers that have just ids get a temporary one-item list, so they follow the same path as a real
// selection.
constexpr char kModule[] = "Com_attr";

typedef INT16 (*ItemProc)(Graph *graph, SelItem *item, INT16 code, void *value);
typedef INT16 (*MobilityProc)(Graph *graph, INT16 objectId);
typedef INT16 (*BoundsProc)(Graph *graph, INT16 code, void *values);
typedef INT16 (*FunctionProc)(VZ_ANY_ARGS);

// The filled slots of one row of the engine class table (slots 2, 8, 9,
// 10 and 11; the others are empty in every row).
struct EngineClass {
    MobilityProc mobility;
    ItemProc getAttr;
    ItemProc setAttr;
    FunctionProc function;
    BoundsProc setBounds;
};

// Rows are indexed by the numbers that AttrCode2EngineClass and Object2EngineClass return, so
// their order must match both. A null slot is skipped: codes of the last two rows, 352 to 447, go
// from the object handler straight to the common one.
const EngineClass kClasses[6] = {
    {GetObjectMobilityCommon, GetAttrCommon, SetAttrCommon, nullptr, SetBoundsCommon},
    {GetObjectMobility2D, GetAttr2D, SetAttr2D, Function2D, SetBounds2D},
    {GetObjectMobility2D, GetAttrPie, SetAttrPie, FunctionPie, SetBounds2D},
    {GetObjectMobility3D, GetAttr3D, SetAttr3D, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// A code outside the known ranges gives -1 and so a null row, which callers must test before use.
const EngineClass *ClassOfCode(INT16 code) {
    const INT16 c = AttrCode2EngineClass(code);
    return c >= 0 && c < 6 ? &kClasses[c] : nullptr;
}

// Applied after the handler chain has ended: a 3 is nonzero, so it still stops the chain before it
// turns into kFailed.
INT16 Final(INT16 r) { return r == 3 ? kFailed : r; }

// Folds results: 1 when any was 1, else -1 when any was -1, else 0.
struct Fold {
    // Results other than kDone and kFailed set neither flag, so they count as unanswered when
    // Handled decides on the fallback.
    bool done = false, failed = false;
    void Add(INT16 r) {
        done |= r == kDone;
        failed |= r == kFailed;
    }
    bool Handled() const { return done || failed; }
    INT16 Result() const { return done ? kDone : failed ? kFailed : kNotMine; }
};

// The item a class handler is given: only one that holds a node.
SelItem *WithNode(SelItem *item) { return ItemNode(item) ? item : nullptr; }

INT16 SetGraphLevel(Graph *graph, INT16 code, void *value, Fold &fold) {
    for (INT16 kind : {0, 1}) {
        const INT16 r = SetItemAttr(graph, kind, nullptr, code, value);
        fold.Add(r);
        // The raw result ends the loop, so even a code that the fold does not count prevents a
        // second try.
        if (r) break;
    }
    return fold.Result();
}

INT16 GetGraphLevel(Graph *graph, INT16 code, void *value) {
    // Reads hand back the first nonzero result as it is, without folding it.
    for (INT16 kind : {0, 1, 2})
        if (INT16 r = GetItemAttr(graph, kind, nullptr, code, value)) return r;
    return kNotMine;
}

// A one-item list addressing the object: its node when the current drawing
// recorded one, else an item made here with no node.
SelList *ObjectList(Graph *graph, INT16 itemKind, INT16 objectId, INT16 series, INT16 group) {
    // The caller owns the returned list and must release it with Select_FreeList; null means that
    // an allocation failed.
    SelList *list = Select_AllocList();
    if (!list) return nullptr;
    DetNodeRef ref{};
    if (GetDetNode(graph, objectId, series, group, 0, &ref) && Select_AddItem(graph, list, &ref)) return list;
    // Cleared memory leaves the item without a node or successor. Class handlers then get a null
    // item through WithNode and address the whole chart, while the object and common handlers
    // still see the ids set below.
    auto *item = static_cast<SelItem *>(_AllocPtrClear(static_cast<INT32>(sizeof(SelItem)), kModule, __LINE__));
    if (!item) {
        Select_FreeList(list);
        return nullptr;
    }
    // A made item has no node of its own, so the two more specific kinds are recorded as plain
    // kSelNode.
    item->kind = itemKind == kSelAnode || itemKind == kSelGroup ? static_cast<INT16>(kSelNode) : itemKind;
    item->objectId = objectId;
    item->series = series;
    item->group = group;
    item->pList = list;
    list->pFirstItem = item;
    list->nItemCount = 1;
    return list;
}

}  // namespace

extern "C" {

INT16 AttrCode2EngineClass(INT16 code) {
    if (code >= 448 && code <= 512) return 0;
    // This range lies inside 1 to 255 and has to be tested first: code 200 gives 2, while 213
    // falls through to 1.
    if (code >= 191 && code <= 212) return 2;
    if (code >= 1 && code <= 255) return 1;
    if (code >= 256 && code <= 351) return 3;
    if (code >= 352 && code <= 415) return 4;
    if (code >= 416 && code <= 447) return 5;
    vzcore::RecordDiagnostic("ATTRIBUTE2ENGINE_BAD_OBJECT");
    return -1;
}

INT16 Object2EngineClass(INT16 objectId) {
    if (objectId >= 1 && objectId <= 255) return 0;
    // Tested before the wider 256 to 511 range that contains it: object 340 gives 2, object 346
    // gives 1.
    if (objectId >= 337 && objectId <= 345) return 2;
    if (objectId >= 256 && objectId <= 511) return 1;
    if (objectId >= 512 && objectId <= 767) return 3;
    if (objectId >= 1024 && objectId <= 1279) return 4;
    if (objectId >= 768 && objectId <= 1023) return 5;
    vzcore::RecordDiagnostic("OBJECT2ENGINE_BAD_OBJECT");
    return -1;
}

// The bytes each code's handlers read or write.
INT16 GetAttrSize(INT16 code) {
    // A size has to agree with what the handlers copy, or a buffer sized by it would be overrun.
    // The negative results are not lengths and need separate treatment by a caller.
    switch (code) {
        case 37: case 38: case 233: case 465: case 475:
            return 10;
        case 39: case 40: case 41:
            return 14;
        case 42:
            return static_cast<INT16>(sizeof(FitResult));
        case 45: case 96: case 115: case 140: case 156: case 193: case 194: case 195: case 203: case 204:
        case 207: case 208: case 238: case 246: case 262: case 263: case 264: case 265: case 277: case 278:
        case 279: case 280: case 281: case 312: case 457: case 484:
            // Among these are the {index, setting} records: two 16-bit words.
            return 4;
        case 46: case 47: case 52: case 53: case 54: case 55: case 56: case 112: case 248: case 269: case 272: case 199: case 200: case 282: case 283:
        case 285: case 286: case 287: case 288: case 289: case 354: case 418: case 421: case 429: case 436:
        case 450: case 456: case 491: case 492: case 493: case 494:
            return 8;
        case 92: case 93: case 94: case 302: case 303: case 304: case 338: case 340: case 341:
            // For the scale codes this is a 2-byte mode followed by two 8-byte bounds, packed
            // without padding: 2 + 8 + 8 = 18.
            return 18;
        case 294: case 452: case 453: case 461: case 464: case 474: case 487:
            return 6;
        case 337:
            return 136;
        case 361: case 371: case 385:
            return 16;
        case 467:
            return 144;
        case 476:
            return 36;
        case 352: case 353: case 362: case 363: case 364: case 365: case 366: case 367: case 375: case 376:
        case 377: case 378: case 379: case 380: case 383:
            return -2;
        case 432:
            return -1;
        default:
            return 2;
    }
}

INT16 SetItemAttr(Graph *graph, INT16, SelItem *item, INT16 code, void *value) {
    if (!graph || !value) return kNotMine;
    const EngineClass *cls = ClassOfCode(code);
    if (!cls) return kNotMine;
    // Without an item there are no ids to look up, so the object handler is passed over.
    INT16 r = item ? SetObjectAttr(graph, item->objectId, item->series, item->group, code, value) : 0;
    if (!r && cls->setAttr) r = cls->setAttr(graph, WithNode(item), code, value);
    // For codes 448 to 512 the row's handler is this same function; the second call differs in
    // passing the item even when it has no node.
    if (!r) r = SetAttrCommon(graph, item, code, value);
    return Final(r);
}

INT16 GetItemAttr(Graph *graph, INT16, SelItem *item, INT16 code, void *value) {
    if (!graph || !value) return kNotMine;
    const EngineClass *cls = ClassOfCode(code);
    if (!cls) return kNotMine;
    INT16 r = item ? GetObjectAttr(graph, item->objectId, item->series, item->group, code, value) : 0;
    if (!r && cls->getAttr) r = cls->getAttr(graph, WithNode(item), code, value);
    if (!r) r = GetAttrCommon(graph, item, code, value);
    return Final(r);
}

INT16 SetGraphAttrSL(Graph *graph, SelList *list, INT16 code, void *value) {
    Fold fold;
    // A null list means the graph itself and gets one attempt; an empty list skips the loop and
    // goes to the graph-level fallback.
    if (!list) {
        fold.Add(SetItemAttr(graph, 1, nullptr, code, value));
        return fold.Result();
    }
    // Every item is tried even after a failure. Results of 0, -1 and 1 fold to 1, so one success
    // hides the failures.
    for (SelItem *item = list->pFirstItem; item; item = item->pNext)
        fold.Add(SetItemAttr(graph, item->kind, item, code, value));
    return fold.Handled() ? fold.Result() : SetGraphLevel(graph, code, value, fold);
}

INT16 SetGraphAttrSI(Graph *graph, SelItem *item, INT16 code, void *value) {
    Fold fold;
    fold.Add(SetItemAttr(graph, item ? item->kind : 1, item, code, value));
    return fold.Handled() ? fold.Result() : SetGraphLevel(graph, code, value, fold);
}

INT16 GetGraphAttrSL(Graph *graph, SelList *list, INT16 code, void *value) {
    // A selection of several items is read through its first item alone.
    return GetGraphAttrSI(graph, list ? list->pFirstItem : nullptr, code, value);
}

INT16 GetGraphAttrSI(Graph *graph, SelItem *item, INT16 code, void *value) {
    // Any nonzero result, a failure included, ends the read; the graph level is asked just when
    // the item chain gave 0.
    if (INT16 r = GetItemAttr(graph, item ? item->kind : 1, item, code, value)) return r;
    return GetGraphLevel(graph, code, value);
}

INT16 SetGraphAttr(Graph *graph, INT16 itemKind, INT16 objectId, INT16 series, INT16 group, INT16 code,
                   void *value) {
    if (!graph) return kNotMine;
    SelList *list = ObjectList(graph, itemKind, objectId, series, group);
    if (!list) return kNotMine;
    // If the object does not answer the code, this call falls back to the graph, so the setting
    // may take effect chart-wide.
    const INT16 r = SetGraphAttrSL(graph, list, code, value);
    Select_FreeList(list);
    return r;
}

INT16 GetGraphAttr(Graph *graph, INT16 itemKind, INT16 objectId, INT16 series, INT16 group, INT16 code,
                   void *value) {
    if (!graph) return kNotMine;
    SelList *list = ObjectList(graph, itemKind, objectId, series, group);
    if (!list) return kNotMine;
    const INT16 r = GetGraphAttrSL(graph, list, code, value);
    // The result is already held in r and the value in the caller's buffer, so the temporary list
    // can go.
    Select_FreeList(list);
    return r;
}

// Slot 10 of the code's class on each item, then twice on the graph.
INT16 ExecGraphFuncSL(INT16 flags, Graph *graph, SelList *list, INT16 code, void *argument) {
    const EngineClass *cls = ClassOfCode(code);
    Fold fold;
    // Rows without a function slot, such as those of the common and 3D codes, end here.
    if (!cls || !cls->function) return kNotMine;
    if (list)
        for (SelItem *item = list->pFirstItem; item; item = item->pNext)
            fold.Add(cls->function(flags, graph, item, code, argument));
    if (!fold.Handled())
        for (int i = 0; i < 2; ++i) fold.Add(cls->function(flags, graph, nullptr, code, argument));
    return fold.Result();
}

INT16 ExecGraphFunc(INT16 flags, Graph *graph, void *, INT16 objectId, INT16 series, INT16 group, INT16 code,
                    void *argument) {
    // A null graph and a failed allocation both leave the list null and give the same kNotMine.
    SelList *list = graph ? ObjectList(graph, 1, objectId, series, group) : nullptr;
    if (!list) return kNotMine;
    const INT16 r = ExecGraphFuncSL(flags, graph, list, code, argument);
    Select_FreeList(list);
    return r;
}

}  // extern "C"

namespace vzattr {

// Slot 11 of a code's class; 0 when the slot is empty.
INT16 ClassSetBounds(Graph *graph, INT16 code, void *values) {
    const EngineClass *cls = ClassOfCode(code);
    // The 3D row has no bounds slot, so its codes give 0, the same answer SetBounds2D gives for a
    // code it does not take.
    return cls && cls->setBounds ? cls->setBounds(graph, code, values) : 0;
}

// Slot 2 of an object's class.
INT16 ClassMobility(Graph *graph, INT16 objectId) {
    const INT16 c = Object2EngineClass(objectId);
    // The row comes from the object id here, not from an attribute code: id 300 gives row 1,
    // though code 300 belongs to row 3.
    return c >= 0 && c < 6 && kClasses[c].mobility ? kClasses[c].mobility(graph, objectId) : 0;
}

}  // namespace vzattr
