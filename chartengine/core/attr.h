// The attribute module's shared pieces: the field table that maps codes to
// graph fields, the class handlers' helpers and the links to the modules
// that answer some codes themselves. Not visible to hosts.
#pragma once

#include <cstddef>
#include <span>

#include "graph.h"
#include "vz_codes.h"

namespace vzattr {

// Handler results.
using vzcodes::kNotMine, vzcodes::kDone, vzcodes::kFailed, vzcodes::kBadIndex;
constexpr INT16 kBadValue = vzcodes::kBadArgument;

// What a table row's field does with a value.
enum FieldRule : INT16 {
    kStore,        // stored and read back as given
    kWriteOnly,    // stored; reading answers 0
    kAtLeast1,     // stored only when at least 1
    kPercent,      // stored only when 0-100
    kNegate,       // the logical negation is stored; reading negates again
    kInt32,        // an INT16 value kept as a 32-bit field
    kFillWriteOnly,// every word of a field of `size` bytes takes the value; reading answers 0
};

// One attribute code and the graph field it reaches. `record` and `value`
// name the chart-file record that carries the field (value counted from
// 1), 0 where the field has no record of its own.
struct AttrField {
    INT16 code;
    INT16 engineClass;
    INT32 offset;            // in Graph
    INT16 size;              // bytes of the value
    FieldRule rule;
    INT16 record;
    INT16 value;
};

// Every code the table holds, in code order (the explicit rows first where
// a code has several).
std::span<const AttrField> FieldTable();
const AttrField *FindField(INT16 code);
// Stores or reads a code through its table row: 1 done, 10 refused, 0 when
// the table has no row for it.
INT16 SetField(Graph *graph, INT16 code, const void *value);
INT16 GetField(Graph *graph, INT16 code, void *value);

// Value records.
INT16 Word(const void *value, int index = 0);
void PutWord(void *value, INT16 word, int index = 0);

// Per-series and per-group indexes of value records: -11 every item, -10
// the item's own. Calls `each` for the items addressed; kBadIndex when the
// index (or the own item) lies outside 0..count-1.
template <typename F>
INT16 ForIndex(INT16 index, INT16 own, INT32 count, F each) {
    if (index == -11) {
        for (INT32 i = 0; i < count; ++i) each(static_cast<INT16>(i));
        return kDone;
    }
    if (index == -10) index = own;
    if (index < 0 || index >= count) return kBadIndex;
    each(index);
    return kDone;
}

// The instrument codes on given instruments (the object handler and the
// common class share them). objectId, series and group name the object.
struct InstTarget {
    AreaInst *area;
    LineInst *line;
    FontInst *font;
    INT16 objectId;
    INT16 series;
    INT16 group;
    INT16 nodeKind;          // 0 without a node
    bool viaObject;          // addressed by object id (470: 3 always becomes 1)
};
INT16 SetInstAttr(Graph *graph, const InstTarget &t, INT16 code, void *value);
INT16 GetInstAttr(Graph *graph, const InstTarget &t, INT16 code, void *value);

// The 144-byte fill kept with an area instrument; null without one.
BYTE *AreaFillOf(Graph *graph, const AreaInst *area, bool create);

// Slot 11 (SetBounds) of a code's class and slot 2 (mobility) of an
// object's class; 0 when the slot is empty.
INT16 ClassSetBounds(Graph *graph, INT16 code, void *values);
INT16 ClassMobility(Graph *graph, INT16 objectId);

// The item's node, null when it has none.
DetNode *ItemNode(const SelItem *item);

// The whole series range of the per-series records.
INT32 SeriesRecordCount(Graph *graph);

}  // namespace vzattr

namespace vzcore {
// Frees what the attribute settings own.
void FreeAttrLook(Graph *graph);
}  // namespace vzcore
