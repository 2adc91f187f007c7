// The annotation modules' shared pieces: node access by type, the internal
// creators, ids and geometry. Not visible to hosts.
#pragma once

#include "graph.h"
#include "vz_codes.h"

namespace vzanno {

using vzcodes::kFirstAnnotation, vzcodes::kLastAnnotation;
using vzcodes::kTextBoxItem;
constexpr INT16 kMaxId = 32766;

enum AnodeType : INT16 {
    kArrow = 0, kBalloon = 1, kEllipse = 2, kOpenPolygon = 3, kLine = 5, kPolygon = 6, kRect = 7, kRectList = 8,
    kText = 9, kTextBox = 10, kTextChart = 11, kSlice = 12, kDoubleBox = 15, kBox3D = 16, kArc = 17,
    kPolyline = 18, kRoundRect = 23,
};

inline Anode *Node(MEMHDL h) { return static_cast<Anode *>(LockHandle(h)); }

inline AnodeLineBlock &LineOf(Anode *a) { return a->typeBlock.line; }
inline AnodeArrowBlock &ArrowOf(Anode *a) { return a->typeBlock.arrow; }
inline AnodePolyBlock &PolyOf(Anode *a) { return a->typeBlock.poly; }
inline AnodeTextBlock &TextOf(Anode *a) { return a->typeBlock.text; }
inline AnodeSliceBlock &SliceOf(Anode *a) { return a->typeBlock.slice; }
inline AnodeRectListBlock &RectListOf(Anode *a) { return a->typeBlock.rects; }

bool IsTextType(INT16 type);
bool IsPolyType(INT16 type);
inline bool IsLineType(INT16 type) { return type == kArrow || type == kLine; }
// The types a node can be made as (and so packed and unpacked).
bool IsKnownType(INT16 type);
// The object id of a node type, 0 for types without one.
INT16 ObjectIdOfType(INT16 type);

// The smallest free id, 0 when all are taken.
INT16 NewAnodeID(Graph *graph);
INT16 GetAnodeType(MEMHDL node);
void CalcLineAnodeBounds(Anode *a);
void CalcArrowAnodeBounds(Anode *a);
void CalcPolyAnodeBounds(Anode *a);
INT16 GetAnodeTextRect(MEMHDL node, Rect32 *rect);
// Recomputes the bounds of lines, arrows and polygons from their points.
void RecalcBounds(Anode *a);

// Internal creators: the node made frontmost, or null (nothing kept).
MEMHDL NewArrowAnode(Graph *graph, INT32 x1, INT32 y1, INT32 x2, INT32 y2);
MEMHDL NewLineAnode(Graph *graph, INT32 x1, INT32 y1, INT32 x2, INT32 y2);
MEMHDL NewRectAnode(Graph *graph, const Rect32 *rect, INT16 rounding);
MEMHDL NewEllipseAnode(Graph *graph, const Rect32 *rect);
MEMHDL NewSliceAnode(Graph *graph, const void *block);
MEMHDL NewArcAnode(Graph *graph, const void *block);
MEMHDL NewPolygonAnode(Graph *graph, PolyHandle poly);
MEMHDL NewOpenPolygonAnode(Graph *graph, PolyHandle poly);
MEMHDL NewPolylineAnode(Graph *graph, PolyHandle poly);

// A cleared node with a fresh id and no instruments, not linked; null when
// memory runs out or no id is free.
MEMHDL AllocBareAnode(Graph *graph);
// Frees what a node owns (polygon, rectangle list, text, instruments, box fill
// and frame) and clears those fields.
void FreeAnodeContents(Anode *a);

// The node with this id, from the back; null when none.
MEMHDL FindById(Graph *graph, INT16 id);

// Points of one rectangle mapped into another (a zero extent counts as one
// unit), products taken wide, halves away from zero, kept in 32 bits.
struct RectMap {
    Rect32 from, to;
    RectMap(const Rect32 &a, const Rect32 &b);
    INT32 X(INT32 x) const;
    INT32 Y(INT32 y) const;
    Rect32 Rect(const Rect32 &r) const { return {X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
};

// Arrow shape presets 1..16.
struct ArrowPreset {
    REAL headLength;
    INT16 values[5];
};
const ArrowPreset *Preset(INT16 number);

// A text handle's text, "" without one.
const char *TextOfHandle(MEMHDL h);
// A terminated copy of a text handle's bytes (up to its first NUL); null
// without a text or memory.
MEMHDL CopyTextHandle(MEMHDL text);

// Draws one node (command 10); a status.
INT16 DrawAnode(DrawEnvironment *env, Graph *graph, MEMHDL node);

// The annotation a selection item stands for: the node of an annotation
// item, the node an annotation detection item names by its series (the
// annotation id), the node of a 779 item's text-box id (its series); null
// for any other item.
MEMHDL ItemAnode(Graph *graph, const SelItem *item);
// An annotation item takes the node's bounds and, for lines and arrows,
// its two ends and two handles.
void SyncItem(SelItem *item, MEMHDL node);

// The 52-byte type part of the node image (32-bit field order, little
// endian, 0 in every pointer and handle slot), and back: only the values
// are taken, never a pointer or handle.
constexpr int kTypeImageBytes = 52;
void PutTypeImage(const Anode *a, BYTE *out);
void TakeTypeImage(Anode *a, const BYTE *in);

// Little-endian fields of the images.
inline void PutLE16(BYTE *p, INT16 v) {
    p[0] = static_cast<BYTE>(v & 0xFF);
    p[1] = static_cast<BYTE>((static_cast<UINT16>(v) >> 8) & 0xFF);
}
inline void PutLE32(BYTE *p, INT32 v) {
    const auto u = static_cast<UINT32>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>((u >> (8 * i)) & 0xFF);
}
inline INT16 GetLE16(const BYTE *p) { return static_cast<INT16>(static_cast<UINT16>(p[0] | (p[1] << 8))); }
inline INT32 GetLE32(const BYTE *p) {
    return static_cast<INT32>(static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
                              (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24));
}

}  // namespace vzanno
