// Chart-file value and keyed records: one layout per record, read into and
// written from the graph's fields. Value records and the attribute codes
// reach the same fields through the attribute module's field table; keyed
// records find (or, when reading, make) the slot their keys name.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "anode.h"
#include "attr.h"
#include "chartfile.h"
#include "vz_sfx.h"

namespace vzfile {
namespace {

constexpr char kModule[] = "loadstruct";

// A run of values inside the record's target.
enum SegKind : BYTE { kI16, kI32, kR64, kText, kBytes, kByte16 };
// Describes one run of equal values: how the file codes it, how many there are, and where it lies
// in the target. A record is a list of these in file order, and the one list serves reading,
// writing and size checks, so a change to it changes all three.
struct Seg {
    SegKind kind;
    INT16 count;
    INT32 offset;            // bytes from the target's start
};

// Counts bytes as the file holds them. That equals the size in memory except for kByte16, where a
// value takes two bytes in the file and one in the target.
INT32 SegBytes(const Seg &s) {
    switch (s.kind) {
        case kI16:
        case kByte16: return 2 * s.count;
        case kI32: return 4 * s.count;
        case kR64: return 8 * s.count;
        default: return s.count;
    }
}

// The result leaves out the key words, so callers add 4 bytes for index and owner, or 6 when an
// effect number follows them.
INT32 LayoutBytes(std::span<const Seg> segs) {
    INT32 n = 0;
    for (const Seg &s : segs) n += SegBytes(s);
    return n;
}

// Values go through a buffer: targets may lie at any byte offset.
INT16 ReadSeg(TIFFGraphStream *st, BYTE *base, const Seg &s) {
    BYTE *p = base + s.offset;
    alignas(8) BYTE buffer[2048];
    // Guards the stack buffer. The longest run in the tables, the 768 words of record 1003, needs
    // 1536 of its 2048 bytes; a new layout with a run above 2048 bytes would need a larger buffer.
    if (s.count < 0 || SegBytes(s) > INT32(sizeof buffer)) return kShortRead;
    INT16 status = 0;
    switch (s.kind) {
        case kI16: status = Read_INT16(st, s.count, reinterpret_cast<INT16 *>(buffer)); break;
        case kByte16: {
            status = Read_INT16(st, s.count, reinterpret_cast<INT16 *>(buffer));
            // Keeps the first byte of each INT16, which is the low byte on a little-endian
            // machine, and so undoes the widening in WriteSeg. The loop tests status, so a failed
            // read leaves the target as it was.
            for (INT16 i = 0; status == 0 && i < s.count; ++i) p[i] = buffer[2 * i];
            return status;
        }
        case kI32: status = Read_INT32(st, s.count, reinterpret_cast<INT32 *>(buffer)); break;
        case kR64: status = Read_REAL64(st, s.count, reinterpret_cast<REAL *>(buffer)); break;
        case kText:
        case kBytes: status = Read_ASCII(st, s.count, buffer); break;
    }
    // Nothing has reached the target up to here, so a failed read leaves the field with its
    // earlier value.
    if (status) return status;
    std::memcpy(p, buffer, static_cast<size_t>(SegBytes(s)));
    // A fixed-width text ends inside its field.
    if (s.kind == kText && !std::memchr(p, 0, static_cast<size_t>(s.count))) p[s.count - 1] = 0;
    return 0;
}

// Counterpart of ReadSeg: the values are gathered in an aligned buffer, with kByte16 bytes widened
// to INT16, and then handed to the stream as one typed run.
INT16 WriteSeg(TIFFGraphStream *st, const BYTE *base, const Seg &s) {
    const BYTE *p = base + s.offset;
    alignas(8) BYTE buffer[2048];
    if (s.kind == kByte16) {
        for (INT16 i = 0; i < s.count; ++i) {
            const INT16 v = p[i];
            std::memcpy(buffer + 2 * i, &v, 2);
        }
        return Write_INT16(st, s.count, reinterpret_cast<INT16 *>(buffer));
    }
    std::memcpy(buffer, p, static_cast<size_t>(SegBytes(s)));
    switch (s.kind) {
        case kI16: return Write_INT16(st, s.count, reinterpret_cast<INT16 *>(buffer));
        case kI32: return Write_INT32(st, s.count, reinterpret_cast<INT32 *>(buffer));
        case kR64: return Write_REAL64(st, s.count, reinterpret_cast<REAL *>(buffer));
        default: return Write_ASCII(st, s.count, buffer);
    }
}

// Stops at the first run that fails. The runs before it have already been stored, so a non-zero
// status can leave the target partly updated.
INT16 ReadSegs(TIFFGraphStream *st, BYTE *base, std::span<const Seg> segs) {
    INT16 status = 0;
    for (const Seg &s : segs)
        if ((status = ReadSeg(st, base, s)) != 0) break;
    return status;
}

INT16 WriteSegs(TIFFGraphStream *st, const BYTE *base, std::span<const Seg> segs) {
    INT16 status = 0;
    for (const Seg &s : segs)
        if ((status = WriteSeg(st, base, s)) != 0) break;
    return status;
}

// Offset of a field from the start of Graph. It also takes nested names such as file.g1012, which
// lets one table reach into the graph's inner structures.
#define G(field) static_cast<INT32>(offsetof(Graph, field))

// ---- Value records -----------------------------------------------------

struct ValueRecord {
    INT16 tag;
    SegKind kind;
    INT16 count;
    INT32 offset;            // in Graph; -1: the attribute field table's
    bool readOnly;
};

// Cannot clash with a real offset, since those are 0 or more.
constexpr INT32 kAttr = -1;

// Rows may stand in any order, because BuildValueTable sorts its copy. Kind and count fix the
// exact byte count that ReadValueRecord accepts, so the three words of 2101 take 6 bytes and no
// other size.
const ValueRecord kValueRows[] = {
    {1000, kI16, 1, G(nErrorID), false},
    {1001, kI16, 1, G(nErrorClass), false},
    {1003, kI16, 768, G(colorTable), false},
    {1005, kI16, 1, G(file.g1005), true},
    {1011, kR64, 1, G(file.r1011), false},
    {1012, kI16, 1, G(file.g1012), false},
    {1013, kI16, 1, G(file.g1013), false},
    {1015, kI16, 1, G(file.g1015), false},
    {1038, kI16, 1, G(file.g1038), false},
    {1045, kR64, 1, G(docWidth), false},
    {1046, kR64, 1, G(docHeight), false},
    {1047, kI16, 1, G(file.g1047), false},
    {1048, kI16, 1, G(file.g1048), false},
    {1049, kI32, 1, G(file.n1049), false},
    {1051, kI16, 1, kAttr, false},
    {1052, kI16, 1, G(file.g1052), false},
    {1056, kI16, 1, kAttr, false},
    {1057, kI16, 1, G(file.g1057), false},
    {1060, kI16, 1, G(file.g1060), false},
    {2000, kI16, 1, G(LObj.nEngineClass), false},
    {2001, kI16, 1, G(LObj.nTypeIndex), false},
    {2002, kText, 16, G(LObj.szTypeName), false},
    {2003, kI16, 1, G(opt2D.nRiserLayout), false},
    {2004, kI16, 1, G(file.l2004), false},
    {2005, kI16, 1, G(file.l2005), false},
    {2006, kI16, 1, G(file.l2006), false},
    {2010, kI16, 1, G(file.l2010), false},
    {2030, kI16, 1, kAttr, false},
    {2034, kI16, 1, kAttr, false},
    {2035, kI16, 1, kAttr, false},
    {2036, kI16, 1, kAttr, false},
    {2047, kI16, 1, kAttr, false},
    {2048, kI16, 1, kAttr, false},
    {2049, kI16, 1, kAttr, false},
    {2050, kI16, 1, kAttr, false},
    {2051, kI16, 1, kAttr, false},
    {2052, kI16, 1, kAttr, false},
    {2053, kI16, 1, kAttr, false},
    {2054, kI16, 1, G(LObj.lookFlags[7]), false},
    {2055, kI16, 1, G(attr.l2055), false},
    {2056, kI16, 3, kAttr, false},
    {2057, kI16, 1, G(opt2D.nOverlap), false},
    {2058, kI16, 1, kAttr, false},
    {2059, kI16, 1, G(attr.l2059), false},
    {2060, kI16, 1, kAttr, false},
    {2084, kI16, 1, G(file.l2084), false},
    {2085, kI16, 1, G(file.l2085), false},
    {2087, kI16, 1, kAttr, false},
    {2089, kI16, 1, kAttr, false},
    {2090, kI16, 1, kAttr, false},
    {2091, kI16, 1, kAttr, false},
    {2092, kI16, 1, kAttr, false},
    {2093, kI16, 1, G(attr.l2093), false},
    {2094, kI16, 1, kAttr, false},
    {2095, kI16, 1, kAttr, false},
    {2096, kI16, 1, G(file.l2096), false},
    {2101, kI16, 3, kAttr, false},
    {2102, kI16, 1, G(view3D.bWireframeValid), false},
    {2103, kI16, 9, G(file.l2103), false},
    {2104, kI16, 1, G(view3D.xPan), false},
    {2105, kI16, 1, G(view3D.yPan), false},
    {2106, kI16, 3, G(file.l2106), false},
    {2109, kI16, 1, G(view3D.bStandardView), false},
    {2111, kI16, 1, kAttr, false},
    {2112, kI32, 1, G(file.n2112), false},
    {2113, kI16, 1, kAttr, false},
    {2114, kI16, 1, kAttr, false},
    {2116, kI16, 1, kAttr, false},
    {2118, kI16, 1, kAttr, false},
    {2119, kI16, 1, kAttr, false},
    {2128, kI16, 1, G(file.l2128), false},
    {2129, kI16, 1, kAttr, false},
    {2130, kI16, 1, kAttr, false},
    {2131, kI16, 1, kAttr, false},
    {2136, kI16, 1, G(file.l2136), false},
    {2137, kI16, 1, kAttr, false},
    {2138, kI16, 1, kAttr, false},
    {3000, kI16, 1, G(DLObj.bRangeList), false},
    {3022, kI16, 1, kAttr, false},
    {3023, kI16, 1, kAttr, false},
    {3024, kI16, 1, kAttr, false},
    {3025, kI16, 1, kAttr, false},
    {3026, kI16, 1, G(file.d3026), false},
    {3031, kI16, 1, kAttr, false},
    {3036, kI16, 1, kAttr, false},
    {4000, kI16, 1, G(attr.a4000), false},
    {4001, kI16, 1, G(file.a4001), false},
    {4002, kI16, 1, G(file.a4002), false},
    {4028, kI16, 1, G(file.a4028), false},
    {4029, kI16, 1, G(file.a4029), false},
};

// Builds the table that FindValueRecord searches, in three steps: copy the fixed rows and add two
// runs of neighbouring words, fill in the offsets that the attribute field table supplies, then
// sort by tag.
std::vector<ValueRecord> BuildValueTable() {
    std::vector<ValueRecord> rows(std::begin(kValueRows), std::end(kValueRows));
    // 3004-3021: the data look's title ... group-label positions, in order.
    for (INT16 i = 0; i < 18; ++i) rows.push_back({static_cast<INT16>(3004 + i), kI16, 1, G(DLObj.title) + 2 * i, false});
    // Each tag steps one INT16 further: 4008 is i = 2 and lands 4 bytes after 4006.
    for (INT16 i = 0; i < 4; ++i) rows.push_back({static_cast<INT16>(4006 + i), kI16, 1, G(file.a4006) + 2 * i, false});
    for (ValueRecord &r : rows) {
        if (r.offset != kAttr) continue;
        // A kAttr row takes the offset of the field whose record number matches and whose value is
        // 1, so the file record and the attribute code share one storage place. A row without a
        // match keeps -1.
        for (const vzattr::AttrField &f : vzattr::FieldTable())
            if (f.record == r.tag && f.value == 1) {
                r.offset = f.offset;
                break;
            }
    }
    // The binary search in FindValueRecord depends on this order.
    std::sort(rows.begin(), rows.end(), [](const ValueRecord &a, const ValueRecord &b) { return a.tag < b.tag; });
    return rows;
}

// The table is built once, on the first call, and is not changed afterwards, so returned pointers
// stay valid. Null covers both a tag without a row and a row whose attribute offset was never
// filled in.
const ValueRecord *FindValueRecord(INT16 tag) {
    static const std::vector<ValueRecord> table = BuildValueTable();
    auto it = std::lower_bound(table.begin(), table.end(), tag, [](const ValueRecord &r, INT16 t) { return r.tag < t; });
    return it != table.end() && it->tag == tag && it->offset >= 0 ? &*it : nullptr;
}

Seg ValueSeg(const ValueRecord &r) { return {r.kind, r.count, r.offset}; }

// Writes the tag, the byte count and the value, with no key words between them. Record 1003, for
// example, is announced with 768 * 2 = 1536 bytes.
INT16 WriteValue(TIFFGraphStream *st, Graph *graph, INT16 tag) {
    const ValueRecord *r = FindValueRecord(tag);
    if (!r) return kBadValue;
    const Seg seg = ValueSeg(*r);
    INT16 status = Write_TIFF(st, tag, static_cast<INT16>(SegBytes(seg)));
    if (status == 0) status = WriteSeg(st, reinterpret_cast<BYTE *>(graph), seg);
    return status;
}

// Tags come out in rising order. Numbers without a row are passed over, so a range may span gaps:
// 1051 to 1060 yields at most five records.
INT16 WriteValues(TIFFGraphStream *st, Graph *graph, INT16 first, INT16 last) {
    INT16 status = 0;
    for (INT16 tag = first; tag <= last && status == 0; ++tag)
        if (FindValueRecord(tag)) status = WriteValue(st, graph, tag);
    return status;
}

// ---- Instrument slots --------------------------------------------------

template <typename T>
BYTE *Bytes(T *p) {
    return reinterpret_cast<BYTE *>(p);
}

template <typename T>
T *NewInst() {
    // The block is cleared, so fields of a new instrument whose records do not arrive read as
    // zero.
    return static_cast<T *>(_AllocPtrClear(static_cast<INT32>(sizeof(T)), kModule, __LINE__));
}

// An element of a growable array; grown when `create`. Null with a status
// when the index lies outside the format or memory runs out.
template <typename T>
T *ElementAt(VarArray<T> &a, INT16 index, bool create, INT16 *status) {
    if (index < 0) {
        *status = kShortRead;
        return nullptr;
    }
    // An existing element is returned whether or not create is set. A missing one without create
    // gives null and leaves the status alone, which lets the caller tell an absent element from an
    // error.
    if (index < VarCount(a)) return &a.items[index];
    if (!create) return nullptr;
    *status = GrowVarArray(&a.handle, static_cast<INT32>(sizeof(T)), index);
    if (*status) return nullptr;
    // Growth can move the block, so items is derived again from the handle before it is used.
    // Element pointers taken earlier must not be used after this for the same reason.
    VarRederive(a);
    return &a.items[index];
}

// Pointer-held instrument: the pointer's place (possibly unaligned inside a
// handle), made when reading.
template <typename T>
T *HeldAt(void *place, bool create, INT16 *status) {
    T *p;
    std::memcpy(&p, place, sizeof p);
    // Without create an empty place gives null with the status unchanged. With it the new block's
    // address is stored back, and from then on the block belongs to that place.
    if (!p && create) {
        p = NewInst<T>();
        if (!p) *status = kNoMemory;
        std::memcpy(place, &p, sizeof p);
    }
    return p;
}

template <typename T>
T *Held(T *&place, bool create, INT16 *status) {
    return HeldAt<T>(&place, create, status);
}

// Works in two steps: find or make the array's slot, then find or make the instrument its pointer
// names. Slots that growth skips over hold null, and the writers later pass over those.
template <typename T>
T *HeldAt(VarArray<HandlePtr<T>> &a, INT16 index, bool create, INT16 *status) {
    HandlePtr<T> *slot = ElementAt(a, index, create, status);
    return slot ? HeldAt<T>(slot, create, status) : nullptr;
}

// Look instruments are numbered 0 to 43; 44 is also the highest count that records 2006 and 2010
// may give.
constexpr INT16 kLookInsts = 44;

// Both bounds are included.
bool Between(INT16 v, INT16 lo, INT16 hi) { return v >= lo && v <= hi; }

// Owners 1041-1044 name annotation instruments, which come with the
// annotation records.
bool AnnotationOwner(INT16 owner) { return Between(owner, 1041, 1044); }

// ---- Annotation chain --------------------------------------------------

constexpr INT16 kMaxAnnotations = 32000;

// Annotation n of the chain. When the chain is shorter, reading appends one
// cleared block after the last, so annotations arrive in chain order.
Anode *FindChainBlock(Graph *graph, INT16 index, bool create, INT16 *status) {
    if (!Between(index, 0, kMaxAnnotations - 1)) {
        *status = kShortRead;
        return nullptr;
    }
    MEMHDL h = graph->hFirstAnode;
    // Follows hBehind index times. h ends as null when the chain is shorter, which leads to the
    // append below when reading and to kShortRead otherwise.
    for (INT16 i = 0; h && i < index; ++i) h = vzanno::Node(h)->hBehind;
    if (h) return vzanno::Node(h);
    if (!create) {
        *status = kShortRead;
        return nullptr;
    }
    h = _AllocHandleClear(static_cast<INT32>(sizeof(Anode)), kModule, __LINE__);
    if (!h) {
        *status = kNoMemory;
        return nullptr;
    }
    Anode *a = vzanno::Node(h);
    // The new block is linked both ways: back to the old last block, and forward from that block
    // or, in an empty chain, from hFirstAnode. hLastAnode moves at the end because the lines
    // before still need its old value.
    a->hInFront = graph->hLastAnode;
    if (graph->hLastAnode) vzanno::Node(graph->hLastAnode)->hBehind = h;
    else graph->hFirstAnode = h;
    graph->hLastAnode = h;
    return a;
}

// The text block of a text annotation; other types have no box instruments.
AnodeTextBlock *TextBlockOf(Graph *graph, INT16 index, bool create, INT16 *status) {
    // The type is set by the annotation's 6031 record, so box instruments can find their place
    // only after that record has been read.
    Anode *a = FindChainBlock(graph, index, create, status);
    if (!a) return nullptr;
    if (!vzanno::IsTextType(a->type)) {
        *status = kShortRead;
        return nullptr;
    }
    return &vzanno::TextOf(a);
}

// Owner 1042 is the annotation's own area and 1041 the box area of a text annotation. Owners 1043
// and 1044 end with kShortRead, the sign that this lookup does not know the owner.
AreaInst *AnnotationArea(INT16 owner, INT16 index, Graph *graph, bool create, INT16 *status) {
    if (owner == 1042) {
        Anode *a = FindChainBlock(graph, index, create, status);
        return a ? Held(a->pArea, create, status) : nullptr;
    }
    if (owner == 1041) {
        AnodeTextBlock *t = TextBlockOf(graph, index, create, status);
        return t ? Held(t->pBoxArea, create, status) : nullptr;
    }
    *status = kShortRead;
    return nullptr;
}

// The area, line and font lookups share one contract. A pointer means success. Null with status 0
// means the owner is known but the place is empty, which can happen only without create. Null with
// kShortRead means the owner or index is not known here. Another status is a failure such as lack
// of memory.
AreaInst *FindAreaInstSlot(INT16 owner, INT16 index, Graph *graph, bool create, INT16 *status) {
    *status = 0;
    if (AnnotationOwner(owner)) return AnnotationArea(owner, index, graph, create, status);
    switch (owner) {
        case 1017: return Held(graph->pDefaultArea, create, status);
        case 2007:
            if (!Between(index, 0, kLookInsts - 1)) break;
            // Index 0 stands for the shadow area, so the area kept in objAreas[0] travels under
            // index 43 instead. Index 5 simply means objAreas[5].
            if (index == 0) return Held(graph->pShadowArea, create, status);
            return Held(graph->objAreas[index == 43 ? 0 : index], create, status);
        case 2132: return HeldAt(graph->LObj.colors, index, create, status);
        case 3034: {
            HighLightEntry *e = ElementAt(graph->DLObj.vaHighLight, index, create, status);
            // The pointer lies inside an array element, which may be unaligned, so its place is
            // passed on as a byte address for HeldAt to copy from.
            return e ? HeldAt<AreaInst>(Bytes(e) + offsetof(HighLightEntry, pArea), create, status) : nullptr;
        }
        default: break;
    }
    if (*status == 0) *status = kShortRead;
    return nullptr;
}

// Follows the contract of FindAreaInstSlot. Owner 1041 here means the frame of a text box, while
// the same number in the area lookup means its fill; FindColour has to tell the two apart.
LineInst *FindLineInstSlot(INT16 owner, INT16 index, Graph *graph, bool create, INT16 *status) {
    *status = 0;
    if (owner == 1043) {
        Anode *a = FindChainBlock(graph, index, create, status);
        return a ? Held(a->pLine, create, status) : nullptr;
    }
    if (owner == 1041) {
        AnodeTextBlock *t = TextBlockOf(graph, index, create, status);
        return t ? Held(t->pBoxLine, create, status) : nullptr;
    }
    if (AnnotationOwner(owner)) {
        *status = kShortRead;
        return nullptr;
    }
    switch (owner) {
        case 1018: return Held(graph->pDefaultLine, create, status);
        case 2011:
            if (!Between(index, 0, kLookInsts - 1)) break;
            // Index 0 is the shadow line. The other indexes go straight to objLines, with no
            // redirected number as in the area lookup.
            return index == 0 ? Held(graph->pShadowLine, create, status) : Held(graph->objLines[index], create, status);
        case 2133: return HeldAt(graph->LObj.borders, index, create, status);
        case 2146: {
            SerTextLook *e = ElementAt(graph->LObj.serTextLooks, index, create, status);
            return e ? HeldAt<LineInst>(Bytes(e) + offsetof(SerTextLook, pLine), create, status) : nullptr;
        }
        default: break;
    }
    if (*status == 0) *status = kShortRead;
    return nullptr;
}

FontInst *FindFontInstSlot(INT16 owner, INT16 index, Graph *graph, bool create, INT16 *status) {
    *status = 0;
    // Owners 2015 to 2027 name thirteen fonts held inside the look itself, 2020 being fonts[5], so
    // index plays no part and nothing has to be allocated.
    if (Between(owner, 2015, 2027)) return &graph->LObj.fonts[owner - 2015];
    if (owner == 1044) {
        Anode *a = FindChainBlock(graph, index, create, status);
        return a ? Held(a->pFont, create, status) : nullptr;
    }
    if (AnnotationOwner(owner)) {
        *status = kShortRead;
        return nullptr;
    }
    switch (owner) {
        case 1019: return Held(graph->pDefaultFont, create, status);
        case 1050: return HeldAt(graph->LObj.seriesFonts, index, create, status);
        case 2107:
            if (!Between(index, 0, 7)) break;
            // These eight fonts are stored in place as well, so a valid index yields a font with
            // or without create.
            return &graph->attr.text3DFonts[index];
        case 2147: {
            SerTextLook *e = ElementAt(graph->LObj.serTextLooks, index, create, status);
            return e ? HeldAt<FontInst>(Bytes(e) + offsetof(SerTextLook, pFont), create, status) : nullptr;
        }
        default: break;
    }
    if (*status == 0) *status = kShortRead;
    return nullptr;
}

VisualizeRec *FindTableEntrySlot(INT16 owner, INT16 index, Graph *graph, bool create, INT16 *status) {
    *status = 0;
    // This lookup knows owner 2148 alone. It is the last one FindColour tries, so its kShortRead
    // becomes the answer for an owner that no lookup knows.
    if (owner != 2148 || index < 0) {
        *status = kShortRead;
        return nullptr;
    }
    // Without create the table is left as it is, and a missing table or an index past its end
    // gives null with status 0. With create GetTableEntry makes the table and the entries up to
    // index.
    if (!create) {
        return graph->pVisualize && index < VTAB_GetEntryCount(graph->pVisualize)
                   ? static_cast<VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, index))
                   : nullptr;
    }
    auto *e = static_cast<VisualizeRec *>(GetTableEntry(&graph->pVisualize, static_cast<INT32>(sizeof(VisualizeRec)), index));
    if (!e) *status = kNoMemory;
    return e;
}

// The colour of any instrument slot: its kind word, effects handle and the
// five colour values (state, pattern, red, green, blue).
struct ColourView {
    INT16 *kind = nullptr;
    MEMHDL *effects = nullptr;
    INT16 *values[5] = {};
    // Set for table entries and null for instruments; KeepEntryEffects goes by it.
    VisualizeRec *entry = nullptr;
};

// The view holds addresses inside the instrument, so storing through it changes the graph
// directly, and it must not outlive the instrument.
ColourView ViewOf(ColorInst *c) {
    ColourView v;
    v.kind = &c->nKind;
    v.effects = &c->hOrvane;
    v.values[0] = &c->nColorState;
    v.values[1] = &c->nPattern;
    v.values[2] = reinterpret_cast<INT16 *>(&c->red);
    v.values[3] = reinterpret_cast<INT16 *>(&c->green);
    v.values[4] = reinterpret_cast<INT16 *>(&c->blue);
    return v;
}

// A table entry keeps its colour under other field names. Mapping them to the same places lets one
// reader and one writer serve both forms.
ColourView ViewOf(VisualizeRec *e) {
    ColourView v;
    v.kind = &e->bEffects;
    v.effects = &e->hEffects;
    v.values[0] = &e->nGlowState;
    v.values[1] = &e->nGlowPattern;
    v.values[2] = &e->glowRed;
    v.values[3] = &e->glowGreen;
    v.values[4] = &e->glowBlue;
    v.entry = e;
    return v;
}

// Colour records look the owner up as a font, a line, an area, then a
// table entry, and take the first that knows it.
INT16 FindColour(INT16 owner, INT16 index, Graph *graph, bool create, ColourView *view) {
    INT16 status = 0;
    if (FontInst *f = FindFontInstSlot(owner, index, graph, create, &status)) {
        *view = ViewOf(&f->color);
        return 0;
    }
    // kShortRead is the sign that the font lookup does not know the owner, so the search goes on
    // to lines. Another failure, such as lack of memory, ends it here.
    if (status != kShortRead) return status ? status : kShortRead;
    // A text annotation's box fill comes before its frame: its colour goes
    // to the frame only once the frame's record has made it.
    if (LineInst *l = FindLineInstSlot(owner, index, graph, create && owner != 1041, &status)) {
        *view = ViewOf(&l->color);
        return 0;
    }
    // For 1041 a frame that is not yet made gives status 0; turning that into kShortRead sends the
    // search on to the box area. WriteAnnotation depends on this: the 9001 after the box's 9004
    // finds no frame and colours the fill, and the 9001 after 9003 finds the frame.
    if (owner == 1041 && status == 0) status = kShortRead;
    if (status != kShortRead) return status ? status : kShortRead;
    if (AreaInst *a = FindAreaInstSlot(owner, index, graph, create, &status)) {
        *view = ViewOf(&a->color);
        return 0;
    }
    if (status != kShortRead) return status ? status : kShortRead;
    if (VisualizeRec *e = FindTableEntrySlot(owner, index, graph, create, &status)) {
        *view = ViewOf(e);
        return 0;
    }
    return status ? status : kShortRead;
}

// The table entry's effects are freed only while its kind word is set.
void KeepEntryEffects(const ColourView &v) {
    // A 9001 record with kind word 0 can meet an entry that already holds effects; the word is
    // then raised to 1.
    if (v.entry && v.entry->hEffects && !v.entry->bEffects) v.entry->bEffects = 1;
}

// ---- Effects -----------------------------------------------------------

constexpr INT16 kMaxEffects = 6;
// Typed layouts count their offsets from here and not from the start of the entry; the thirteen
// common words are read and written apart from them.
constexpr INT32 kTypedStart = static_cast<INT32>(offsetof(SFXEntry, typedWords));

// The typed record of an effect type, and its layout from the start of the
// entry's typed part.
struct TypedRecord {
    // Record number of the typed part; 0 means that the type has none.
    INT16 tag;
    std::span<const Seg> segs;
};

const Seg kTyped1[] = {{kI16, 1, 0}};
const Seg kTyped3[] = {{kI16, 11, 0}};
// Four words, two 64-byte texts and a closing word make 8 + 64 + 64 + 2 = 138 bytes, so the record
// has 144 with its three key words.
const Seg kTyped4[] = {{kI16, 4, 0}, {kText, 64, 8}, {kText, 64, 72}, {kI16, 1, 136}};
const Seg kTyped11[] = {{kI16, 4, 0}};
// The single word goes 4 bytes into the typed part; the bytes before it are not in this record.
const Seg kTyped13[] = {{kI16, 1, 4}};

// Types 4 and 12 share record 10003, and several types share a layout. A type that is not listed,
// such as 7, gets tag 0, and WriteColour then writes just its common words.
TypedRecord TypedOf(INT16 type) {
    switch (type) {
        case 1: return {10005, kTyped1};
        case 2: return {10006, kTyped1};
        case 3: return {10002, kTyped3};
        case 4:
        case 12: return {10003, kTyped4};
        case 5: return {10008, kTyped1};
        case 6: return {10009, kTyped4};
        case 8: return {10010, kTyped1};
        case 11: return {10007, kTyped11};
        case 13: return {10004, kTyped13};
        default: return {0, {}};
    }
}

std::span<const Seg> TypedLayoutOfTag(INT16 tag) {
    // The reader has the tag and not the type, so the layout is found by trying the types in turn.
    // 12 is not in the list because 4 already yields 10003.
    for (INT16 type : {1, 2, 3, 4, 5, 6, 8, 11, 13}) {
        const TypedRecord r = TypedOf(type);
        if (r.tag == tag) return r.segs;
    }
    return {};
}

SFXBlock *Effects(MEMHDL handle) { return handle ? static_cast<SFXBlock *>(LockHandle(handle)) : nullptr; }

// ---- Instrument record layouts -----------------------------------------

const Seg kArea9004[] = {{kI16, 4, static_cast<INT32>(offsetof(AreaInst, nHatch))}};
const Seg kArea9002[] = {{kI16, 5, static_cast<INT32>(offsetof(AreaInst, nShadowDX))}};
const Seg kLine9003[] = {{kI16, 4, static_cast<INT32>(offsetof(LineInst, nWidth))}};
const Seg kFont9005[] = {{kI16, 13, static_cast<INT32>(offsetof(FontInst, nFontIndex))}};
// Must stay the same size as kArea9002: both travel under tag 9002, and the byte count is checked
// before the owner tells font from area.
const Seg kFont9002[] = {{kI16, 5, static_cast<INT32>(offsetof(FontInst, nShadowDX))}};

// The byte count includes the two key words, so five words of data are announced as 4 + 10 = 14.
// The index goes out before the owner, the order ReadKeys expects. Data may have at most 32763
// bytes, or the count no longer fits an INT16.
INT16 WriteHead(TIFFGraphStream *st, INT16 tag, INT32 dataBytes, INT16 index, INT16 owner) {
    const INT16 keys[2] = {index, owner};
    INT16 status = Write_TIFF(st, tag, static_cast<INT16>(4 + dataBytes));
    if (status == 0) status = Write_INT16(st, 2, keys);
    return status;
}

INT16 WriteKeyedSegs(TIFFGraphStream *st, INT16 tag, INT16 index, INT16 owner, const void *base, std::span<const Seg> segs) {
    INT16 status = WriteHead(st, tag, LayoutBytes(segs), index, owner);
    if (status == 0) status = WriteSegs(st, static_cast<const BYTE *>(base), segs);
    return status;
}

// Writes the 9001 colour record and, if there is an effects block, a 10000 header followed by up
// to six entries. An entry is a 10001 record with its common words, then the typed record of its
// type where there is one.
INT16 WriteColour(TIFFGraphStream *st, INT16 index, INT16 owner, const ColourView &v) {
    // Word 0 is the kind, and the loop places state, pattern, red, green and blue behind it, the
    // order in which ReadColourRecord stores them.
    INT16 words[6] = {*v.kind};
    for (int i = 0; i < 5; ++i) words[i + 1] = *v.values[i];
    INT16 status = WriteHead(st, 9001, 12, index, owner);
    if (status == 0) status = Write_INT16(st, 6, words);
    // Without an effects block the colour ends with its 9001 record, and reading it back makes no
    // block either.
    if (status || !*v.effects) return status;
    const SFXBlock *block = Effects(*v.effects);
    const INT16 header[2] = {block->nVersion, block->nCount};
    status = WriteHead(st, 10000, 4, index, owner);
    if (status == 0) status = Write_INT16(st, 2, header);
    // Keeps the loop inside the six entries that the reader also allows, whatever nCount holds.
    const INT16 n = std::clamp<INT16>(block->nCount, 0, kMaxEffects);
    for (INT16 i = 0; i < n && status == 0; ++i) {
        const SFXEntry &e = block->entries[i];
        const INT16 keys[3] = {index, owner, i};
        // Three key words and thirteen common words make 6 + 26 = 32 bytes, the size
        // ReadColourRecord insists on.
        status = Write_TIFF(st, 10001, 32);
        if (status == 0) status = Write_INT16(st, 3, keys);
        if (status == 0) status = Write_INT16(st, 13, e.common);
        // The first common word is the effect's type and picks the typed record.
        const TypedRecord typed = TypedOf(e.common[0]);
        if (status || !typed.tag) continue;
        status = Write_TIFF(st, typed.tag, static_cast<INT16>(6 + LayoutBytes(typed.segs)));
        if (status == 0) status = Write_INT16(st, 3, keys);
        if (status == 0) status = WriteSegs(st, reinterpret_cast<const BYTE *>(&e) + kTypedStart, typed.segs);
    }
    return status;
}

// A null instrument writes nothing and counts as success, so callers can pass optional ones
// without a test. WriteLine and WriteFont do the same.
INT16 WriteArea(TIFFGraphStream *st, INT16 owner, INT16 index, AreaInst *a) {
    if (!a) return 0;
    INT16 status = WriteKeyedSegs(st, 9004, index, owner, a, kArea9004);
    if (status == 0) status = WriteColour(st, index, owner, ViewOf(&a->color));
    if (status == 0) status = WriteKeyedSegs(st, 9002, index, owner, a, kArea9002);
    return status;
}

// The 9003 record has to come before the colour. For owner 1041 it is what makes the frame, and a
// 9001 that arrives earlier is taken for the box area.
INT16 WriteLine(TIFFGraphStream *st, INT16 owner, INT16 index, LineInst *l) {
    if (!l) return 0;
    INT16 status = WriteKeyedSegs(st, 9003, index, owner, l, kLine9003);
    if (status == 0) status = WriteColour(st, index, owner, ViewOf(&l->color));
    return status;
}

INT16 WriteFont(TIFFGraphStream *st, INT16 owner, INT16 index, FontInst *f) {
    if (!f) return 0;
    INT16 status = WriteKeyedSegs(st, 9005, index, owner, f, kFont9005);
    if (status == 0) status = WriteColour(st, index, owner, ViewOf(&f->color));
    if (status == 0) status = WriteKeyedSegs(st, 9002, index, owner, f, kFont9002);
    return status;
}

// ---- Structure records -------------------------------------------------

#define NA(field) static_cast<INT32>(offsetof(NumAxis, field))
// Runs are listed in file order, which need not be the order in memory. Their sizes add up to 110
// bytes, so a 6000 record has to announce 114. A run such as the seven words from nDisplayMode
// relies on the fields behind that one staying adjacent.
const Seg k6000[] = {
    {kI16, 7, NA(nDisplayMode)},     {kR64, 3, NA(fStep)},         {kI16, 3, NA(nAxisLine)},
    {kR64, 2, NA(fMin)},             {kI16, 2, NA(nLabelObjectId)}, {kI16, 1, NA(bAutoFit)},
    {kR64, 2, NA(fDrawStart)},       {kI16, 1, NA(nDataLabelPlace)}, {kI16, 4, NA(nEndLabelMode)},
    {kText, 6, NA(szShortName)},     {kI16, 6, NA(bLabelsHidden)},
};
#undef NA
#define SS(field) static_cast<INT32>(offsetof(ScaleSettings, field))
// The six runs take 2 + 16 + 10 + 16 + 4 + 4 = 52 bytes, so the record is accepted at 56.
const Seg k6024[] = {{kI16, 1, SS(nScaleMode)}, {kR64, 2, SS(fManualMin)}, {kI16, 5, SS(bFixedDivs)},
                     {kR64, 2, SS(fRawMin)},    {kI16, 2, SS(keptWords)},  {kI16, 2, SS(nOutOfRange)}};
#undef SS

// Plain layouts for slots that are one run from their base; FindStructSlot pairs them with many
// different owners.
const Seg kI16x1[] = {{kI16, 1, 0}};
const Seg kI16x2[] = {{kI16, 2, 0}};
const Seg kI16x3[] = {{kI16, 3, 0}};
const Seg kI16x4[] = {{kI16, 4, 0}};
const Seg kI16x5[] = {{kI16, 5, 0}};
const Seg kI16x7[] = {{kI16, 7, 0}};
const Seg kI16x8[] = {{kI16, 8, 0}};
const Seg kI16x12[] = {{kI16, 12, 0}};
const Seg kI32x3[] = {{kI32, 3, 0}};
const Seg kR64x12[] = {{kR64, 12, 0}};
#define B69(field) static_cast<INT32>(offsetof(FileBlock2069, field))
const Seg k6003[] = {{kR64, 4, B69(reals)}, {kI16, 2, B69(words1)}, {kI32, 1, B69(value)}, {kI16, 6, B69(words2)}};
#undef B69
// The tenth word lies apart from the first nine in PieLook, so it has a run of its own.
const Seg k6004[] = {{kI16, 9, 0}, {kI16, 1, static_cast<INT32>(offsetof(PieLook, bPieRound))}};
// These offsets count from Graph, because the record spreads over opt2D and file; its slot base is
// therefore the graph itself. The same holds for k6030 and k9009.
const Seg k6007[] = {{kI16, 1, G(opt2D.bDepthLook)}, {kI16, 5, G(file.l2073)}, {kI32, 2, G(file.n2073)},
                     {kI16, 1, G(file.l2073Last)}};
const Seg k6015[] = {{kI16, 12, 0}, {kI16, 3, 24}};
#define B110(field) static_cast<INT32>(offsetof(FileBlock2110, field))
const Seg k6016[] = {{kI16, 5, B110(first)}, {kI16, 1, B110(sixth)}, {kI16, 1, B110(last)}};
#undef B110
// Leaves out bytes 50 to 57 of the element: 25 words fill 0 to 49 and five more fill 58 to 67. The
// gap belongs to the 9006 record, which FindStructSlot places at shift 50.
const Seg k6025[] = {{kI16, 25, 0}, {kI16, 5, 58}};
// Continues the same element at byte 68, where k6025 stops. The INT32 run starts at 74, which is
// not a multiple of 4, so it has to pass through the buffer in ReadSeg.
const Seg k6026[] = {{kI16, 3, 68}, {kI32, 5, 74}};
// Takes bytes 0 to 7 and 16 to 23 of block1035, then two 256-byte texts: 8 + 8 + 512 = 528 bytes
// of data.
const Seg k6030[] = {{kI16, 4, G(file.block1035)}, {kI16, 4, G(file.block1035) + 16},
                     {kText, 256, G(file.texts1035[0])}, {kText, 256, G(file.texts1035[1])}};
// Ten single words whose order is the file's and not the memory's, so the list must not be sorted
// by offset. All ten places lie inside the runs of k6025, so this record fills part of what a 6025
// fills.
const Seg k6044[] = {{kI16, 1, 0},  {kI16, 1, 64}, {kI16, 1, 20}, {kI16, 1, 38}, {kI16, 1, 12},
                     {kI16, 1, 66}, {kI16, 1, 14}, {kI16, 1, 18}, {kI16, 1, 36}, {kI16, 1, 58}};
// The two kBytes runs take one byte each in the file as well, so the data comes to 32 + 1 + 1 + 2
// = 36 bytes.
const Seg k9008[] = {{kText, 32, 0}, {kBytes, 1, 32}, {kBytes, 1, 33}, {kI16, 1, 34}};
// The words of legacyFont are split in the file: two stand before the face name and the third
// after it.
const Seg k9009[] = {{kI16, 2, G(file.legacyFont)}, {kText, 32, G(file.legacyFace)}, {kI16, 1, G(file.legacyFont) + 4}};
// The INT32 sits at byte 2 of the entry, so the two runs make 6 bytes without padding.
const Seg k9010[] = {{kI16, 1, 0}, {kI32, 1, 2}};
#define VR(field) static_cast<INT32>(offsetof(VisualizeRec, field))
// effectBits is one byte in memory and an INT16 in the file, so the data comes to 8 + 2 + 6 = 16
// bytes.
const Seg k9011[] = {{kI16, 4, VR(series)}, {kByte16, 1, VR(effectBits)}, {kI16, 3, VR(nTrans)}};
#undef VR

struct Slot {
    // The place where offset 0 of the layout falls, which may be inside an array element. For such
    // a slot it is good only until that array next grows.
    BYTE *base = nullptr;
    std::span<const Seg> segs;
};

BYTE *At(Graph *graph, INT32 offset) { return reinterpret_cast<BYTE *>(graph) + offset; }

// The slot a structure record names; reading makes missing elements.
// Status 5 for an owner or index the record does not know.
INT16 FindStructSlot(Graph *graph, INT16 tag, INT16 owner, INT16 index, bool create, Slot *slot) {
    // Turns tag, owner and index into an address and a layout, for reading and writing alike. The
    // tag picks the layout, the owner picks the place, and index matters only where that place has
    // several elements. The result is 0 with the slot filled, kNoReader for a tag without a case,
    // or another status with the slot left as it was.
    GraphLook &look = graph->LObj;
    DataLook &data = graph->DLObj;
    FileCarry &file = graph->file;
    INT16 status = 0;
    // Finds or makes element index of a growable array. shift moves the base inside the element,
    // for records that store a part of it. Without create a missing element becomes kShortRead,
    // which WriteStruct takes as nothing to write.
    auto element = [&](auto &array, std::span<const Seg> segs, INT32 shift = 0) -> INT16 {
        auto *e = ElementAt(array, index, create, &status);
        if (!e) return status ? status : kShortRead;
        *slot = {Bytes(e) + shift, segs};
        return 0;
    };
    auto single = [&](void *base, std::span<const Seg> segs) -> INT16 {
        *slot = {static_cast<BYTE *>(base), segs};
        return 0;
    };
    // Has meaning only for owners 2061 to 2066, where it runs from 0 to 5; the cases test the
    // owner before they use it.
    const INT16 axis = static_cast<INT16>(owner - 2061);
    switch (tag) {
        case 1039:
            if (owner == 2031) return single(file.b2031, kI16x5);
            if (owner == 2032) return single(file.b2032, kI16x5);
            if (Between(owner, 2061, 2066)) return single(&look.axes[axis].majorTick, kI16x5);
            if (owner == 2083) return single(file.b2083, kI16x5);
            // Records 1039 and 6021 with the same index address one serTextLooks entry, this one
            // from nFlag on and the other from nSeriesItem3 on.
            if (owner == 2139) return element(look.serTextLooks, kI16x5, offsetof(SerTextLook, nFlag));
            if (owner == 2141) return single(file.b2141, kI16x5);
            if (owner == 2142) return single(file.b2142, kI16x5);
            if (owner == 2143) return single(look.pie.pieMargins, kI16x5);
            if (owner == 2144) return single(look.pie.pieTitleFit, kI16x5);
            if (owner == 2145) return single(look.pie.pieWords, kI16x5);
            if (Between(owner, 4003, 4005)) return single(file.a4003[owner - 4003], kI16x5);
            if (Between(owner, 4030, 4032)) return single(file.a4030[owner - 4030], kI16x5);
            break;
        case 6000:
            if (Between(owner, 2061, 2066)) return single(&look.axes[axis], k6000);
            break;
        case 6001:
            if (owner == 2068) return single(&graph->bubble.nHorzDivisions, kI16x8);
            break;
        case 6002:
            if (owner == 2068) return single(&graph->bubble.nMinRadius, kI16x3);
            break;
        case 6003:
            if (owner == 2069) return single(&file.b2069, k6003);
            break;
        case 6004:
            if (owner == 2070) return single(&look.pie, k6004);
            break;
        case 6005:
            if (owner == 2071) return single(&graph->opt2D.nPicturePile, kI16x1);
            break;
        case 6006:
            if (owner == 2072) return single(file.l2072, kI16x2);
            break;
        case 6007:
            if (owner == 2073) return single(graph, k6007);
            break;
        case 6008:
            if (owner == 2074) return single(file.l2074, kI16x3);
            break;
        case 6009:
            if (owner == 2081) return single(file.l2081, kI16x12);
            break;
        case 6010:
            if (owner == 2082) return single(graph->attr.l6010, kI16x7);
            break;
        case 6011:
            if (Between(owner, 2061, 2066)) return single(&look.axes[axis].secondGrid, kI16x2);
            if (owner == 2086) return single(&graph->opt2D.bDividerLine, kI16x2);
            // An axis spreads its tick words over several owner ranges: axis 1 is 2062 for the
            // second grid, 2150 for the first words of the minor tick and 2156 for those from
            // nLine on.
            if (Between(owner, 2149, 2154)) return single(&look.axes[owner - 2149].minorTick, kI16x2);
            if (Between(owner, 2155, 2160)) return single(&look.axes[owner - 2155].minorTick.nLine, kI16x2);
            if (Between(owner, 2201, 2206)) return single(&look.axes[owner - 2201].keptTicks[0], kI16x2);
            if (Between(owner, 2207, 2212)) return single(&look.axes[owner - 2207].keptTicks[1], kI16x2);
            break;
        case 6012:
            if (owner == 2097) return single(graph->view3D.eyePoint, kI32x3);
            if (owner == 2099) return single(graph->view3D.cubeSize, kI32x3);
            if (owner == 2100) return single(graph->view3D.wallThickness, kI32x3);
            if (owner == 2110) return single(file.b2110.triple, kI32x3);
            break;
        case 6013:
            if (owner == 2098) return single(graph->view3D.transformMatrix, kR64x12);
            break;
        case 6015:
            if (owner == 2107 && Between(index, 0, 7)) return single(&look.text3D[index], k6015);
            break;
        case 6016:
            if (owner == 2110) return single(&file.b2110, k6016);
            break;
        case 6019:
            if (owner == 2127) return single(graph->attr.l6019, kI16x8);
            break;
        case 6021:
            if (owner == 2139) return element(look.serTextLooks, kI16x2, offsetof(SerTextLook, nSeriesItem3));
            break;
        case 6022:
            if (owner == 3001) return element(data.rangeList, kI16x5);
            break;
        case 6023:
            if (owner == 3003) return single(&data.firstRow, kI16x4);
            break;
        case 6024:
            if (Between(owner, 3027, 3030)) return single(&data.scales[owner - 3027], k6024);
            break;
        case 6025:
            if (owner == 3032) return element(data.serDepLook, k6025);
            break;
        case 6026:
            // Owner 3042 reaches the same elements as 3032, here and in record 9006.
            if (owner == 3032 || owner == 3042) return element(data.serDepLook, k6026);
            break;
        case 6027:
            if (owner == 3034) return element(data.vaHighLight, kI16x4);
            break;
        case 6028:
            if (owner == 3037) return element(data.hiddenGroups, kI16x1);
            break;
        case 6029:
            // A table of fixed size: an index outside it is refused and does not make it grow.
            if (owner == 1029 && Between(index, 0, kTable1029Entries - 1)) return single(file.table1029[index], kI16x3);
            break;
        case 6030:
            if (owner == 1035) return single(graph, k6030);
            break;
        case 6044:
            if (owner == 3042) return element(data.serDepLook, k6044);
            break;
        case 6045:
            if (Between(owner, 4012, 4027)) return single(file.a4012[owner - 4012], kI16x2);
            break;
        case 9006:
            if (owner == 1035) return single(file.block1035 + 4, kI16x4);
            if (owner == 2012) return single(&look.rcTitle, kI16x4);
            if (owner == 2013) return single(&look.rcSubTitle, kI16x4);
            if (owner == 2014) return single(&look.rcFootNote, kI16x4);
            if (owner == 2028) return single(&look.rcFrame, kI16x4);
            if (owner == 2033) return single(file.r2033, kI16x4);
            if (owner == 2038) return single(file.r2038, kI16x4);
            if (owner == 2039) return single(file.r2039, kI16x4);
            if (Between(owner, 2040, 2046)) return single(file.r2040[owner - 2040], kI16x4);
            if (owner == 2088) return single(graph->opt2D.shadowOffset, kI16x4);
            if (owner == 3032 || owner == 3042) return element(data.serDepLook, kI16x4, 50);
            break;
        case 9007:
            // The bands are pairs of words, so index 2 starts at washBand + 4.
            if (owner == 1002 && Between(index, 0, 2)) return single(graph->washBand + 2 * index, kI16x2);
            break;
        case 9008: {
            FontMaster *m = graph->pFontMaster;
            // Without a font master the name has no place to go and the record ends as kShortRead.
            // The name table inside it, by contrast, grows on demand when reading.
            if (owner != 1021 || !m || index < 0) break;
            if (index >= m->fontInfoCount) {
                if (!create) break;
                INT32 count = m->fontInfoCount;
                void *block = m->fontInfoTbl;
                status = GrowPtrBlock(&block, &count, static_cast<INT32>(sizeof(FontNameInfo)), index);
                if (status) return status;
                // GrowPtrBlock worked on local copies, since it wants an INT32 count and
                // fontInfoCount is narrower, so pointer and count must go back together. The cast
                // loses nothing because GrowPtrBlock allows at most 32767 elements.
                m->fontInfoTbl = static_cast<FontNameInfo *>(block);
                m->fontInfoCount = static_cast<INT16>(count);
            }
            return single(&m->fontInfoTbl[index], k9008);
        }
        case 9009:
            if (owner == 1020) return single(graph, k9009);
            break;
        case 9010:
            if (owner == 1020) return element(file.oldNames, k9010);
            break;
        case 9011: {
            VisualizeRec *e = FindTableEntrySlot(owner, index, graph, create, &status);
            // A null entry with status 0 can come up only when writing, and becomes kShortRead so
            // that WriteStruct leaves the record out.
            if (!e) return status ? status : kShortRead;
            return single(e, k9011);
        }
        default:
            return kNoReader;
    }
    return kShortRead;
}

// create is false here, so writing does not add elements to the graph. The index defaults to -1
// for records whose owner alone names the slot.
INT16 WriteStruct(TIFFGraphStream *st, Graph *graph, INT16 tag, INT16 owner, INT16 index = -1) {
    Slot slot;
    const INT16 status = FindStructSlot(graph, tag, owner, index, false, &slot);
    if (status) return status == kShortRead ? 0 : status;   // nothing to write for a missing element
    return WriteKeyedSegs(st, tag, index, owner, slot.base, slot.segs);
}

// Values that stand for "not set" in older files.
void FixUp(INT16 tag, const Slot &slot) {
    // Runs after the record has been stored and corrects the graph's copy: 999 in nLines of a 6000
    // record ends up as 1, and 999 in nGridEvery as 0.
    auto fix = [&](INT32 offset, INT16 to) {
        INT16 v;
        std::memcpy(&v, slot.base + offset, 2);
        if (v == 999) std::memcpy(slot.base + offset, &to, 2);
    };
    if (tag == 6000) {
        for (INT32 field : {offsetof(NumAxis, nOrdTickPlace), offsetof(NumAxis, nOrdMinorPlace),
                            offsetof(NumAxis, nGridEvery), offsetof(NumAxis, bWrap)})
            fix(field, 0);
        fix(offsetof(NumAxis, nLines), 1);
    } else if (tag == 6024) {
        fix(offsetof(ScaleSettings, nScaleMode), 0);
    } else if (tag == 6025) {
        // Byte 12 is the seventh word of the first run in k6025.
        fix(12, 0);
    }
}


// ---- Annotation records ------------------------------------------------

// Rectangles travel as INT16 top, left, bottom, right; points as y, x.
void RectToWords(const Rect32 &r, INT16 *w) {
    // Words {10, 20, 30, 40} stand for top 10, left 20, bottom 30 and right 40. The casts keep a
    // coordinate's value only if it lies within the INT16 range.
    w[0] = static_cast<INT16>(r.top);
    w[1] = static_cast<INT16>(r.left);
    w[2] = static_cast<INT16>(r.bottom);
    w[3] = static_cast<INT16>(r.right);
}

// Rect32 is filled as left, top, right, bottom, so the two words of each pair change places.
Rect32 WordsToRect(const INT16 *w) { return Rect32{w[1], w[0], w[3], w[2]}; }

// Line and arrow annotations keep their two end points in the record's
// rectangle words: the first point as left/top, the second as right/bottom.
template <class Segment>
void EndsFromWords(Segment &seg, const INT16 *w) {
    // Words {5, 7, 50, 70} give the ends (7, 5) and (70, 50). The corners are not put in order, so
    // a line that runs from right to left keeps its direction.
    const Rect32 r = WordsToRect(w);
    seg.x1 = r.left;
    seg.y1 = r.top;
    seg.x2 = r.right;
    seg.y2 = r.bottom;
}

template <class Segment>
void EndsToWords(const Segment &seg, INT16 *w) {
    RectToWords(Rect32{seg.x1, seg.y1, seg.x2, seg.y2}, w);
}

// The type-specific record of a type; 0 for none.
INT16 TypeRecordOf(INT16 type) {
    // Used when writing, to pick the record that holds typeBlock. The reader goes the other way:
    // it has the tag and checks that the annotation's type fits.
    switch (type) {
        case 0: return 6039;
        case 3: case 6: case 18: return 6033;
        case 4: return 6040;
        case 5: return 6032;
        case 8: return 6036;
        case 12: return 6034;
        default: return vzanno::IsTextType(type) ? 6038 : 0;
    }
}

// 6035 after its keys: the size value, bounds and n points; n from the
// byte count, never from the stored size value.
INT16 ReadPointList(TIFFGraphStream *st, Anode *a, INT16 byteCount) {
    // The 14 bytes are the 4 of the keys and the 10 of the head, and a point takes 4, so a count
    // of 26 means three points and a count of 25 is refused.
    if (byteCount < 14 || (byteCount - 14) % 4) return kShortRead;
    INT16 head[5];
    INT16 status = Read_INT16(st, 5, head);
    if (status) return status;
    const INT16 n = static_cast<INT16>((byteCount - 14) / 4);
    AnodePolyBlock &p = vzanno::PolyOf(a);
    // Size value 0 without points: the annotation has no list (a real list,
    // even an empty one, counts its 20-byte head).
    if (n == 0 && head[0] == 0) {
        if (p.hPoly) FreePolyHandle(p.hPoly);
        p.hPoly = nullptr;
        return 0;
    }
    // The new list is built apart and takes the old one's place only when all its points are in,
    // so a failed read keeps the annotation's earlier list and frees the new one.
    PolyHandle poly = AllocPolyHandle(n);
    if (!poly) return kNoMemory;
    for (INT16 i = 0; i < n && status == 0; ++i) {
        INT16 yx[2];
        status = Read_INT16(st, 2, yx);
        // Points arrive as y, x and are added as x, y. The call gets the address of poly and may
        // replace it, so no copy of the handle should be kept across it.
        if (status == 0 && !AddPolyPoint(&poly, yx[1], yx[0], i == 0)) status = kNoMemory;
    }
    if (status) {
        FreePolyHandle(poly);
        return status;
    }
    // The bounds come from the file and not from the points, and are set once the last point has
    // been added.
    poly->bounds = WordsToRect(head + 1);
    if (p.hPoly) FreePolyHandle(p.hPoly);
    p.hPoly = poly;
    return 0;
}

// A rectangle list: its INT16 value, then INT32 left, top, right, bottom
// per rectangle, unaligned after the value.
constexpr INT32 kRectListHead = 2, kRectListItem = 16;

// The number of rectangles is worked out from the block's size, as it is not stored: 34 bytes are
// the 2-byte value and two rectangles.
INT32 RectListCount(MEMHDL h) { return h ? (SizeOfHandle(h) - kRectListHead) / kRectListItem : 0; }

// 6036 after its keys: the value and k rectangles; k from the byte count.
INT16 ReadRectList(TIFFGraphStream *st, Anode *a, INT16 byteCount) {
    // Keys and value take 6 bytes and a rectangle takes 8 in the file, so a count of 22 holds two.
    // In memory a rectangle grows to 16 bytes.
    if (a->type != vzanno::kRectList || byteCount < 6 || (byteCount - 6) % 8) return kShortRead;
    const INT32 k = (byteCount - 6) / 8;
    MEMHDL h = _AllocHandleClear(kRectListHead + k * kRectListItem, kModule, __LINE__);
    if (!h) return kNoMemory;
    auto *bytes = static_cast<BYTE *>(LockHandle(h));
    INT16 value = 0;
    INT16 status = Read_INT16(st, 1, &value);
    std::memcpy(bytes, &value, sizeof value);
    for (INT32 i = 0; i < k && status == 0; ++i) {
        INT16 w[4];
        if ((status = Read_INT16(st, 4, w))) break;
        const Rect32 r = WordsToRect(w);
        const INT32 v[4] = {r.left, r.top, r.right, r.bottom};
        std::memcpy(bytes + kRectListHead + i * kRectListItem, v, sizeof v);
    }
    if (status) {
        _FreeHandle(h, kModule, __LINE__);
        return status;
    }
    // Ownership passes to the annotation at this point, after its old list is freed; until then
    // the error path above releases the new block.
    MEMHDL &own = vzanno::RectListOf(a).hRects;
    if (own) _FreeHandle(own, kModule, __LINE__);
    own = h;
    return 0;
}

INT16 WriteRectList(TIFFGraphStream *st, INT16 n, MEMHDL h) {
    if (!h) return 0;
    // Caps the list at 4095 rectangles, which makes a record of 6 + 32760 = 32766 bytes. One more
    // would not fit the INT16 byte count.
    const INT32 k = std::min<INT32>(RectListCount(h), (32767 - 6) / 8);
    const auto *bytes = static_cast<const BYTE *>(LockHandle(h));
    INT16 value;
    std::memcpy(&value, bytes, sizeof value);
    INT16 status = WriteHead(st, 6036, static_cast<INT16>(2 + 8 * k), n, 1014);
    if (status == 0) status = Write_INT16(st, 1, &value);
    for (INT32 i = 0; i < k && status == 0; ++i) {
        INT32 v[4];
        std::memcpy(v, bytes + kRectListHead + i * kRectListItem, sizeof v);
        INT16 w[4];
        RectToWords(Rect32{v[0], v[1], v[2], v[3]}, w);
        status = Write_INT16(st, 4, w);
    }
    return status;
}

INT16 ReadAnnotationText(TIFFGraphStream *st, Anode *a, INT16 byteCount) {
    if (!vzanno::IsTextType(a->type)) return kShortRead;
    const INT32 n = byteCount - 4;
    // The extra byte of the cleared block ends the text with a zero, which the file need not hold.
    // A byte count of 4 gives an empty text.
    MEMHDL text = _AllocHandleClear(n + 1, kModule, __LINE__);
    if (!text) return kNoMemory;
    const INT16 status = Read_ASCII(st, static_cast<INT16>(n), LockHandle(text));
    if (status) {
        _FreeHandle(text, kModule, __LINE__);
        return status;
    }
    AnodeTextBlock &t = vzanno::TextOf(a);
    if (t.hText) _FreeHandle(t.hText, kModule, __LINE__);
    t.hText = text;
    return 0;
}

INT16 ReadAnnotationRecord(TIFFGraphStream *st, Graph *graph, INT16 tag, INT16 index, INT16 owner, INT16 byteCount) {
    if (owner != 1014) return kShortRead;
    INT16 status = 0;
    // Finds the annotation or appends it to the chain, so the first record of a new annotation is
    // expected once those before it exist.
    Anode *a = FindChainBlock(graph, index, true, &status);
    if (!a) return status;
    static constexpr struct { INT16 tag, count; } kFixed[] = {
        {6031, 28}, {6032, 20}, {6033, 6}, {6034, 40}, {6038, 28}, {6039, 30}, {6040, 6}};
    // The counts include the 4 bytes of keys, so 28 stands for twelve words. 6036 and 6037 vary in
    // length and take it from the byte count in their own readers.
    for (const auto &f : kFixed)
        if (f.tag == tag && f.count != byteCount) return kShortRead;
    INT16 w[16];
    AnodeTypeBlock &b = a->typeBlock;
    switch (tag) {
        case 6031: {
            if ((status = Read_INT16(st, 12, w))) return status;
            // The file's annotation replaces what the block held.
            vzanno::FreeAnodeContents(a);
            // The type-specific block is emptied once its contents are released, so that no old
            // handle or pointer is read under the new type.
            std::memset(&b, 0, sizeof b);
            a->type = w[0];
            a->spare = w[1];
            a->bounds = WordsToRect(w + 2);
            a->nRounding = w[6];
            a->id = w[7];
            a->bounds2 = WordsToRect(w + 8);
            return 0;
        }
        case 6032:
            // The type from the 6031 record decides which record may fill typeBlock. A record made
            // for another type would be laid over the wrong fields, so it is refused; the other
            // type-specific records make the same kind of check.
            if (a->type != 5) return kShortRead;
            if ((status = Read_INT16(st, 8, w))) return status;
            EndsFromWords(b.line, w);
            b.line.nThickness = w[4];
            b.line.bFirstHead = w[5];
            b.line.bSecondHead = w[6];
            b.line.nHeadSize = w[7];
            return 0;
        case 6039:
            if (a->type != 0) return kShortRead;
            if ((status = Read_INT16(st, 4, w))) return status;
            EndsFromWords(b.arrow, w);
            // The stream holds words, a real and words again, 8 + 8 + 10 bytes, which together
            // with the keys gives the 30 in kFixed.
            if ((status = Read_REAL64(st, 1, &b.arrow.rHeadLength))) return status;
            if ((status = Read_INT16(st, 5, w))) return status;
            b.arrow.nHeadHalfWidth = w[0];
            b.arrow.nNotch = w[1];
            b.arrow.nShaftAtHead = w[2];
            b.arrow.nTailExtension = w[3];
            b.arrow.nShaftAtTail = w[4];
            return 0;
        case 6034: {
            if (a->type != 12) return kShortRead;
            if ((status = Read_INT16(st, 8, w))) return status;
            REAL reals[2];
            INT16 tail[2];
            // All 36 bytes are in locals before the slice is touched, so a failed read changes
            // nothing in it. Words 4 to 7 are its two points, y before x.
            if ((status = Read_REAL64(st, 2, reals)) || (status = Read_INT16(st, 2, tail))) return status;
            b.slice.rect = WordsToRect(w);
            b.slice.start = {w[5], w[4]};
            b.slice.end = {w[7], w[6]};
            std::memcpy(b.slice.rest, reals, sizeof reals);
            std::memcpy(&b.slice.rest[4], tail, sizeof tail);
            return 0;
        }
        case 6040: {
            if (a->type != 4) return kShortRead;
            // The word goes to the very start of typeBlock, and WriteAnnotation takes it from
            // there.
            return Read_INT16(st, 1, reinterpret_cast<INT16 *>(&b));
        }
        case 6038: {
            if (!vzanno::IsTextType(a->type)) return kShortRead;
            if ((status = Read_INT16(st, 12, w))) return status;
            AnodeTextBlock &t = b.text;
            // The twelve words split into four for margins, two for balloonPct, one for nTail and
            // five for tcSettings; WriteAnnotation puts them together in the same order.
            std::memcpy(t.margins, w, 8);
            std::memcpy(t.balloonPct, w + 4, 4);
            t.nTail = w[6];
            std::memcpy(t.tcSettings, w + 7, 10);
            return 0;
        }
        case 6037: return ReadAnnotationText(st, a, byteCount);
        case 6036: return ReadRectList(st, a, byteCount);
        case 6033: {
            if (!vzanno::IsPolyType(a->type)) return kShortRead;
            if ((status = Read_INT16(st, 1, &b.poly.bClosed))) return status;
            // The point list follows at once; any other record is read as
            // usual and the annotation keeps no list.
            const INT32 mark = IOtell(st->stream);
            INT16 next = 0, count = 0, ok = 1;
            // The end of the stream is treated like a different record: the position goes back to
            // the mark, and the loop in ReadGraphRecords meets the same place again.
            if (Read_TIFF(st, &next, &count, &ok) != 0 || !ok || next != 6035) {
                IOseek(st->stream, mark, 0);
                return 0;
            }
            // This header is read here and not in ReadGraphRecords, so the checks made there on
            // size and keys are repeated. The list has to name the annotation just read.
            if (count < 4) return kShortRead;
            INT16 keys[2];
            if ((status = Read_INT16(st, 2, keys))) return status;
            if (keys[1] != 1014 || keys[0] != index) return kShortRead;
            return ReadPointList(st, a, count);
        }
        default: return kShortRead;
    }
}

// The 6031 record goes first, because reading it sets the type and empties typeBlock. The
// instruments follow under owners of their own, then the record that fits the type. n is the place
// in the chain and serves as the index in each of them.
INT16 WriteAnnotation(TIFFGraphStream *st, INT16 n, Anode *a) {
    INT16 w[16];
    w[0] = a->type;
    w[1] = a->spare;
    RectToWords(a->bounds, w + 2);
    w[6] = a->nRounding;
    w[7] = a->id;
    RectToWords(a->bounds2, w + 8);
    INT16 status = WriteHead(st, 6031, 24, n, 1014);
    if (status == 0) status = Write_INT16(st, 12, w);
    if (status == 0) status = WriteArea(st, 1042, n, a->pArea);
    if (status == 0) status = WriteFont(st, 1044, n, a->pFont);
    if (status == 0) status = WriteLine(st, 1043, n, a->pLine);
    if (status) return status;
    const AnodeTypeBlock &b = a->typeBlock;
    switch (TypeRecordOf(a->type)) {
        case 6039: {
            EndsToWords(b.arrow, w);
            // These are the five words that follow the real in the 6039 reader, in the same order.
            const INT16 tail[5] = {b.arrow.nHeadHalfWidth, b.arrow.nNotch, b.arrow.nShaftAtHead,
                                   b.arrow.nTailExtension, b.arrow.nShaftAtTail};
            if ((status = WriteHead(st, 6039, 26, n, 1014)) || (status = Write_INT16(st, 4, w))) return status;
            if ((status = Write_REAL64(st, 1, &b.arrow.rHeadLength))) return status;
            return Write_INT16(st, 5, tail);
        }
        case 6032: {
            EndsToWords(b.line, w);
            w[4] = b.line.nThickness;
            w[5] = b.line.bFirstHead;
            w[6] = b.line.bSecondHead;
            w[7] = b.line.nHeadSize;
            if ((status = WriteHead(st, 6032, 16, n, 1014))) return status;
            return Write_INT16(st, 8, w);
        }
        case 6034: {
            RectToWords(b.slice.rect, w);
            w[4] = static_cast<INT16>(b.slice.start.y);
            w[5] = static_cast<INT16>(b.slice.start.x);
            w[6] = static_cast<INT16>(b.slice.end.y);
            w[7] = static_cast<INT16>(b.slice.end.x);
            REAL reals[2];
            INT16 tail[2];
            std::memcpy(reals, b.slice.rest, sizeof reals);
            std::memcpy(tail, &b.slice.rest[4], sizeof tail);
            if ((status = WriteHead(st, 6034, 36, n, 1014)) || (status = Write_INT16(st, 8, w))) return status;
            if ((status = Write_REAL64(st, 2, reals))) return status;
            return Write_INT16(st, 2, tail);
        }
        case 6036: return WriteRectList(st, n, b.rects.hRects);
        case 6040: {
            INT16 v;
            std::memcpy(&v, &b, sizeof v);
            if ((status = WriteHead(st, 6040, 2, n, 1014))) return status;
            return Write_INT16(st, 1, &v);
        }
        case 6033: {
            // Always followed by its point list, empty when the annotation
            // has none, so that the reader never takes another record.
            if ((status = WriteHead(st, 6033, 2, n, 1014)) || (status = Write_INT16(st, 1, &b.poly.bClosed))) return status;
            PolyHandle poly = b.poly.hPoly;
            // At most 8188 points fit, as 14 + 4 * 8188 = 32766 bytes including the keys; a longer
            // list is cut there.
            const INT16 points = poly ? std::min<INT16>(GetPolyPtrPointCount(poly), (32767 - 14) / 4) : 0;
            // Without a list the size value stays 0 and no points follow, the pair by which
            // ReadPointList recognises an annotation that has none.
            INT16 head[5] = {static_cast<INT16>(poly ? std::min<INT32>(poly->nByteSize, 32767) : 0)};
            if (poly) RectToWords(poly->bounds, head + 1);
            if ((status = WriteHead(st, 6035, 10 + 4 * points, n, 1014)) || (status = Write_INT16(st, 5, head))) return status;
            for (INT16 i = 0; i < points && status == 0; ++i) {
                INT16 x = 0, y = 0;
                GetPolyPoint(&poly, i, &x, &y);
                const INT16 yx[2] = {y, x};
                status = Write_INT16(st, 2, yx);
            }
            return status;
        }
        case 6038: {
            // Every text type keeps its text and box instruments.
            const AnodeTextBlock &t = b.text;
            std::memcpy(w, t.margins, 8);
            std::memcpy(w + 4, t.balloonPct, 4);
            w[6] = t.nTail;
            std::memcpy(w + 7, t.tcSettings, 10);
            if ((status = WriteHead(st, 6038, 24, n, 1014)) || (status = Write_INT16(st, 12, w))) return status;
            if (t.hText) {
                const char *text = static_cast<const char *>(LockHandle(t.hText));
                // The text stops at its first zero or at 32763 bytes, since the 4 key bytes must
                // also fit the INT16 count. The zero itself is not written.
                const INT16 len = static_cast<INT16>(strnlen(text, 32763));
                if ((status = WriteHead(st, 6037, len, n, 1014)) || (status = Write_ASCII(st, len, text))) return status;
            }
            // The fill must go before the frame: FindColour tells the two 9001 records of owner
            // 1041 apart by whether the frame exists yet.
            if ((status = WriteArea(st, 1041, n, t.pBoxArea))) return status;
            return WriteLine(st, 1041, n, t.pBoxLine);
        }
        default: return 0;
    }
}

INT16 WriteAnnotations(TIFFGraphStream *st, Graph *graph) {
    if (!graph->hFirstAnode || !graph->hLastAnode) return 0;
    INT16 status = 0, n = 0;
    // The index is just the position in the chain, counted from 0 at hFirstAnode. The limit is the
    // reader's own, so no index is written that FindChainBlock would refuse.
    for (MEMHDL h = graph->hFirstAnode; h && n < kMaxAnnotations && status == 0; h = vzanno::Node(h)->hBehind, ++n)
        status = WriteAnnotation(st, n, vzanno::Node(h));
    return status;
}

// ---- Reading -----------------------------------------------------------

INT16 ReadKeys(TIFFGraphStream *st, INT16 *index, INT16 *owner) {
    INT16 keys[2];
    const INT16 status = Read_INT16(st, 2, keys);
    *index = keys[0];
    *owner = keys[1];
    return status;
}

INT16 ReadInstrument(TIFFGraphStream *st, Graph *graph, INT16 tag, INT16 index, INT16 owner) {
    INT16 status = 0;
    BYTE *base = nullptr;
    std::span<const Seg> segs;
    switch (tag) {
        case 9002: {
            // Fonts and areas both have a 9002 record. The font lookup goes first, and the area
            // lookup runs only if the owner is unknown to it; lack of memory does not lead on to
            // the area.
            FontInst *f = FindFontInstSlot(owner, index, graph, true, &status);
            if (f) {
                base = Bytes(f);
                segs = kFont9002;
            } else if (status == kShortRead) {
                AreaInst *a = FindAreaInstSlot(owner, index, graph, true, &status);
                base = Bytes(a);
                segs = kArea9002;
            }
            break;
        }
        case 9003: base = Bytes(FindLineInstSlot(owner, index, graph, true, &status)); segs = kLine9003; break;
        case 9004: base = Bytes(FindAreaInstSlot(owner, index, graph, true, &status)); segs = kArea9004; break;
        default: base = Bytes(FindFontInstSlot(owner, index, graph, true, &status)); segs = kFont9005; break;
    }
    // A null instrument gives a null base, so this one test covers the failures of all the lookups
    // above.
    if (!base) return status ? status : kShortRead;
    return ReadSegs(st, base, segs);
}

INT16 ReadColourRecord(TIFFGraphStream *st, Graph *graph, INT16 tag, INT16 index, INT16 owner, INT16 byteCount) {
    ColourView v;
    // The instrument is looked up before anything is read, and made if need be, so a colour record
    // may arrive ahead of its instrument's other records. The frame of a text box is the
    // exception.
    INT16 status = FindColour(owner, index, graph, true, &v);
    if (status) return status;
    if (tag == 9001) {
        INT16 words[6];
        status = Read_INT16(st, 6, words);
        if (status) return status;
        *v.kind = words[0];
        for (int i = 0; i < 5; ++i) *v.values[i] = words[i + 1];
        // Has to run after the kind word is stored, since the file may just have set it to 0.
        KeepEntryEffects(v);
        return 0;
    }
    // Records from 10000 up need the effects block, and the first of them to arrive makes it, so
    // an entry does not depend on the header having come before.
    if (!GetSFXHandleOf(v.effects)) return kNoMemory;
    KeepEntryEffects(v);
    SFXBlock *block = Effects(*v.effects);
    if (tag == 10000) {
        INT16 header[2];
        status = Read_INT16(st, 2, header);
        if (status) return status;
        // Checked before it is stored, so that a file cannot make nCount name more than six
        // entries.
        if (header[1] < 0 || header[1] > kMaxEffects) return kShortRead;
        block->nVersion = header[0];
        block->nCount = header[1];
        return 0;
    }
    // The third key word is the entry's number, 0 to 5. With the two keys read earlier it accounts
    // for the 6 bytes that are added to the layout's size below.
    INT16 number = 0;
    status = Read_INT16(st, 1, &number);
    if (status) return status;
    if (!Between(number, 0, kMaxEffects - 1)) return kShortRead;
    SFXEntry &entry = block->entries[number];
    if (tag == 10001) return byteCount == 32 ? Read_INT16(st, 13, entry.common) : kShortRead;
    const std::span<const Seg> typed = TypedLayoutOfTag(tag);
    // The tag picks the layout, and the size must match it exactly: 10007 has four words, so its
    // record has 6 + 8 = 14 bytes.
    if (byteCount != 6 + LayoutBytes(typed)) return kShortRead;
    return ReadSegs(st, reinterpret_cast<BYTE *>(&entry) + kTypedStart, typed);
}

// 6020: the growable INT16 array made at least n long and filled from its start.
INT16 ReadShortArray(TIFFGraphStream *st, Graph *graph, INT16 owner, INT16 byteCount) {
    if (owner != 2134 && owner != 2135) return kShortRead;
    // An odd number of data bytes cannot be whole INT16 values; 24 bytes are the keys and ten
    // values.
    if ((byteCount - 4) % 2) return kShortRead;
    VarArray<INT16> &a = owner == 2134 ? graph->LObj.riserShapes : graph->LObj.seriesStyles;
    const INT16 n = static_cast<INT16>((byteCount - 4) / 2);
    // An array that is already longer keeps its length and its values past n. With no block yet,
    // even a record without values makes one, with a count of 0.
    if (n > VarCount(a) || !a.handle) {
        const INT16 status = SetVarArrayCount(&a.handle, 2, std::max<INT32>(n, VarCount(a)));
        if (status) return status;
        VarRederive(a);
    }
    // Straight into the array: it can be longer than a segment's buffer.
    return n > 0 ? Read_INT16(st, n, a.items) : 0;
}

// 6037 of owner 1035: the graph's text of n bytes.
INT16 ReadText1035(TIFFGraphStream *st, Graph *graph, INT16 byteCount) {
    VarArray<BYTE> text;
    if (!VarInit(text, static_cast<INT16>(byteCount - 4))) return kNoMemory;
    const INT16 status = Read_ASCII(st, static_cast<INT16>(byteCount - 4), text.items);
    if (status) {
        VarFree(text);
        return status;
    }
    // The old text is freed only after the new one has been read. The plain assignment then hands
    // the new array to the graph, so the local must not be freed any more.
    VarFree(graph->file.text1035);
    graph->file.text1035 = text;
    return 0;
}

INT16 ReadValueRecord(TIFFGraphStream *st, Graph *graph, const ValueRecord &r, INT16 byteCount) {
    const Seg seg = ValueSeg(r);
    // Value records have no keys, so the count is the bare size of the value, and any other size
    // is refused before a byte is read.
    if (byteCount != SegBytes(seg)) return kShortRead;
    if (r.tag == 2001 || r.tag == 2006 || r.tag == 2010) {
        // Checked before the field takes it.
        INT16 v = 0;
        const INT16 status = Read_INT16(st, 1, &v);
        if (status) return status;
        // 2001 may run from -1 to 48. For 2006 and 2010 the highest value is the number of look
        // instruments, so 44 is allowed and 45 is not. The old value stays when the check fails.
        if (r.tag == 2001 ? !Between(v, -1, 48) : !Between(v, 0, kLookInsts)) return kShortRead;
        std::memcpy(At(graph, r.offset), &v, 2);
        return 0;
    }
    return ReadSeg(st, reinterpret_cast<BYTE *>(graph), seg);
}

}  // namespace

// Reads the data of one record whose header has just been taken. Value records go by tag alone.
// The others begin with an index and an owner, which are read here and passed on, so the readers
// they go to start just behind the keys. kNoReader tells ReadGraphRecords to pass the record over.
INT16 ReadGraphRecord(TIFFGraphStream *st, Graph *graph, INT16 tag, INT16 byteCount) {
    if (byteCount < 0) return kShortRead;
    if (const ValueRecord *r = FindValueRecord(tag)) return ReadValueRecord(st, graph, *r, byteCount);
    const bool instrument = Between(tag, 9001, 9005) || Between(tag, 10000, 10010);
    // 6035 is left out because the 6033 reader takes it together with its own record; one met by
    // itself ends as kNoReader and is passed over.
    const bool annotation = Between(tag, 6031, 6040) && tag != 6035;
    const bool structure = tag == 1039 || Between(tag, 6000, 6030) || Between(tag, 6044, 6045) ||
                           Between(tag, 9006, 9011) || annotation;
    if (!instrument && !structure) return kNoReader;
    // The records handled from here on start with two key words, so fewer than 4 bytes cannot hold
    // one. The readers rely on this when they subtract 4 from the count.
    if (byteCount < 4) return kShortRead;
    INT16 index = 0, owner = 0;
    INT16 status = ReadKeys(st, &index, &owner);
    if (status) return status;
    if (instrument) {
        if (tag == 9001 || tag >= 10000) {
            if (tag == 9001 && byteCount != 16) return kShortRead;
            if (tag == 10000 && byteCount != 8) return kShortRead;
            if (tag > 10000 && byteCount < 6) return kShortRead;
            return ReadColourRecord(st, graph, tag, index, owner, byteCount);
        }
        // Keys plus thirteen, five or four words: 4 + 26 = 30, 4 + 10 = 14 and 4 + 8 = 12.
        const INT16 expected = tag == 9005 ? 30 : tag == 9002 ? 14 : 12;
        if (byteCount != expected) return kShortRead;
        return ReadInstrument(st, graph, tag, index, owner);
    }
    if (tag == 6020) return ReadShortArray(st, graph, owner, byteCount);
    // Tag 6037 serves more than one owner: 1035 is the graph's own text, and an annotation's text
    // comes under 1014 through the annotation reader.
    if (tag == 6037 && owner == 1035) return ReadText1035(st, graph, byteCount);
    // Here kNoReader is returned after the keys have been read, so the caller has to seek from the
    // start of the record's data and not from the current position.
    if (tag == 6037 && owner == 11001) return kNoReader;
    if (annotation) return ReadAnnotationRecord(st, graph, tag, index, owner, byteCount);
    Slot slot;
    status = FindStructSlot(graph, tag, owner, index, true, &slot);
    // kNoReader means a tag inside the structure ranges that has no case, such as 6014. It is
    // reported as a bad record and not passed over.
    if (status) return status == kNoReader ? kShortRead : status;
    if (byteCount != 4 + LayoutBytes(slot.segs)) return kShortRead;
    status = ReadSegs(st, slot.base, slot.segs);
    if (status == 0) FixUp(tag, slot);
    return status;
}

// Runs until no further header can be read, which counts as the normal end and returns 0. Another
// failure stops the loop, and what earlier records stored stays in the graph.
INT16 ReadGraphRecords(TIFFGraphStream *st, Graph *graph) {
    for (;;) {
        INT16 tag = 0, count = 0, ok = 1;
        if (Read_TIFF(st, &tag, &count, &ok) != 0 || !ok) return 0;
        // A negative count would move the reader backwards, to the same
        // record for ever.
        if (count < 0) return kShortRead;
        const INT32 start = IOtell(st->stream);
        // After a record that was read, nothing repositions the stream, so a reader has to consume
        // exactly its byte count; the size checks in the readers keep it so.
        const INT16 status = ReadGraphRecord(st, graph, tag, count);
        if (status == kNoReader) {
            // Passed over whole, whatever its reader read of it.
            if (IOseek(st->stream, start + count, 0) != start + count) return kShortRead;
            continue;
        }
        if (status) return status;
    }
}

// ---- Writing -----------------------------------------------------------

INT16 Write_TIFFGraphLookRecords(TIFFGraphStream *st, Graph *graph) {
    // The steps below are guarded by status, so the first failure skips the rest and is what the
    // caller gets.
    GraphLook &look = graph->LObj;
    const FileCarry &file = graph->file;
    INT16 status = WriteValues(st, graph, 2000, 2005);
    // The counts cover every instrument present.
    auto highest = [](auto present) {
        // Gives the highest present index plus one: instruments 0 and 3 give 4. Gaps below do not
        // lower the count.
        INT16 n = 0;
        for (INT16 i = 0; i < kLookInsts; ++i)
            if (present(i)) n = static_cast<INT16>(i + 1);
        return n;
    };
    // A count carried from the file that is larger than the highest instrument present is kept,
    // but a smaller one gives way. Since the number is worked out here, 2006 is written directly
    // and not through WriteValue; 2010 is treated the same way.
    const INT16 fills = std::max(file.l2006, highest([&](INT16 i) {
        INT16 s;
        return FindAreaInstSlot(2007, i, graph, false, &s) != nullptr;
    }));
    const INT16 lines = std::max(file.l2010, highest([&](INT16 i) {
        INT16 s;
        return FindLineInstSlot(2011, i, graph, false, &s) != nullptr;
    }));
    if (status == 0) status = Write_TIFF(st, 2006, 2);
    if (status == 0) status = Write_INT16(st, 1, &fills);
    for (INT16 i = 0; i < fills && status == 0; ++i) {
        INT16 s;
        // An empty slot gives null, for which WriteArea writes nothing, so the file can hold fewer
        // areas than the count says.
        status = WriteArea(st, 2007, i, FindAreaInstSlot(2007, i, graph, false, &s));
    }
    if (status == 0) status = Write_TIFF(st, 2010, 2);
    if (status == 0) status = Write_INT16(st, 1, &lines);
    for (INT16 i = 0; i < lines && status == 0; ++i) {
        INT16 s;
        status = WriteLine(st, 2011, i, FindLineInstSlot(2011, i, graph, false, &s));
    }
    for (INT16 owner : {2012, 2013, 2014})
        if (status == 0) status = WriteStruct(st, graph, 9006, owner);
    // The owner already names the font, so the index is written as -1, and FindFontInstSlot does
    // not look at it.
    for (INT16 owner = 2015; owner <= 2027 && status == 0; ++owner)
        status = WriteFont(st, owner, -1, &look.fonts[owner - 2015]);
    if (status == 0) status = WriteStruct(st, graph, 9006, 2028);
    if (status == 0) status = WriteValue(st, graph, 2030);
    if (status == 0) status = WriteStruct(st, graph, 1039, 2031);
    if (status == 0) status = WriteStruct(st, graph, 1039, 2032);
    if (status == 0) status = WriteStruct(st, graph, 9006, 2033);
    if (status == 0) status = WriteValues(st, graph, 2034, 2036);
    for (INT16 owner = 2040; owner <= 2046 && status == 0; ++owner) status = WriteStruct(st, graph, 9006, owner);
    if (status == 0) status = WriteValues(st, graph, 2047, 2060);
    // An axis has three records here: its fields, its major tick and its second grid words. The
    // minor tick words follow in the loop over 2149 to 2160.
    for (INT16 k = 0; k < kLookAxisCount && status == 0; ++k) {
        const INT16 owner = static_cast<INT16>(2061 + k);
        status = WriteStruct(st, graph, 6000, owner);
        if (status == 0) status = WriteStruct(st, graph, 1039, owner);
        if (status == 0) status = WriteStruct(st, graph, 6011, owner);
    }
    for (INT16 owner = 2149; owner <= 2160 && status == 0; ++owner) status = WriteStruct(st, graph, 6011, owner);
    // Pairs of tag and owner in the order they are written. A known tag with an owner it does not
    // take is silently left out, because WriteStruct turns kShortRead into 0, so check a new pair
    // by reading it back.
    const INT16 blocks[][2] = {{6001, 2068}, {6002, 2068}, {6003, 2069}, {6004, 2070}, {1039, 2143},
                               {1039, 2144}, {1039, 2145}, {6005, 2071}, {6006, 2072}, {6007, 2073},
                               {6008, 2074}, {6009, 2081}, {6010, 2082}, {1039, 2083}};
    for (const auto &b : blocks)
        if (status == 0) status = WriteStruct(st, graph, b[0], b[1]);
    if (status == 0) status = WriteValues(st, graph, 2084, 2085);
    if (status == 0) status = WriteStruct(st, graph, 6011, 2086);
    if (status == 0) status = WriteValue(st, graph, 2087);
    if (status == 0) status = WriteStruct(st, graph, 9006, 2088);
    if (status == 0) status = WriteValues(st, graph, 2089, 2096);
    const INT16 view[][2] = {{6012, 2097}, {6013, 2098}, {6012, 2099}, {6012, 2100}};
    for (const auto &b : view)
        if (status == 0) status = WriteStruct(st, graph, b[0], b[1]);
    if (status == 0) status = WriteValues(st, graph, 2101, 2106);
    // Both kinds of record share owner 2107 and the index: 6015 carries text3D[i], and the font
    // records carry the entry of text3DFonts with the same number.
    for (INT16 i = 0; i < 8 && status == 0; ++i) {
        status = WriteStruct(st, graph, 6015, 2107, i);
        if (status == 0) status = WriteFont(st, 2107, i, &graph->attr.text3DFonts[i]);
    }
    if (status == 0) status = WriteValue(st, graph, 2109);
    // One block makes two records under owner 2110: 6016 holds its words and 6012 its three INT32
    // values.
    if (status == 0) status = WriteStruct(st, graph, 6016, 2110);
    if (status == 0) status = WriteStruct(st, graph, 6012, 2110);
    if (status == 0) status = WriteValues(st, graph, 2111, 2119);
    if (status == 0) status = WriteStruct(st, graph, 6019, 2127);
    if (status == 0) status = WriteValues(st, graph, 2128, 2131);
    // The index written is the slot's place in the array. Null slots are left out, and the others
    // keep their numbers when the file is read.
    for (INT32 i = 0, n = VarCount(look.colors); i < n && status == 0; ++i)
        status = WriteArea(st, 2132, static_cast<INT16>(i), look.colors.items[i]);
    for (INT32 i = 0, n = VarCount(look.borders); i < n && status == 0; ++i)
        status = WriteLine(st, 2133, static_cast<INT16>(i), look.borders.items[i]);
    for (INT16 owner : {2134, 2135}) {
        VarArray<INT16> &a = owner == 2134 ? look.riserShapes : look.seriesStyles;
        const INT16 n = static_cast<INT16>(std::min<INT32>(VarCount(a), 16382));
        if (status == 0) status = WriteHead(st, 6020, 2 * n, -1, owner);
        if (status == 0 && n > 0) status = Write_INT16(st, n, a.items);
    }
    if (status == 0) status = WriteValues(st, graph, 2136, 2138);
    // An entry's words and instruments share one index. The line and font may be null and are then
    // left out, while the 6021 and 1039 words are written for each entry.
    for (INT32 i = 0, n = VarCount(look.serTextLooks); i < n && status == 0; ++i) {
        const INT16 e = static_cast<INT16>(i);
        status = WriteStruct(st, graph, 6021, 2139, e);
        if (status == 0) status = WriteLine(st, 2146, e, look.serTextLooks.items[i].pLine);
        if (status == 0) status = WriteFont(st, 2147, e, look.serTextLooks.items[i].pFont);
        if (status == 0) status = WriteStruct(st, graph, 1039, 2139, e);
    }
    return status;
}

INT16 Write_TIFFDataLookRecords(TIFFGraphStream *st, Graph *graph) {
    DataLook &data = graph->DLObj;
    INT16 status = WriteValue(st, graph, 3000);
    if (status == 0) status = WriteStruct(st, graph, 6023, 3003);
    for (INT32 i = 0, n = VarCount(data.rangeList); i < n && status == 0; ++i)
        status = WriteStruct(st, graph, 6022, 3001, static_cast<INT16>(i));
    // The range takes in 3004 to 3021, the rows that BuildValueTable adds, as well as 3022 to
    // 3026; 3031 and 3036 are written singly.
    if (status == 0) status = WriteValues(st, graph, 3004, 3026);
    if (status == 0) status = WriteValue(st, graph, 3036);
    for (INT16 owner = 3027; owner <= 3030 && status == 0; ++owner) status = WriteStruct(st, graph, 6024, owner);
    if (status == 0) status = WriteValue(st, graph, 3031);
    for (INT32 i = 0, n = VarCount(data.serDepLook); i < n && status == 0; ++i) {
        const INT16 e = static_cast<INT16>(i);
        // Three records make up one element: bytes 0 to 49 and 58 to 67, then 50 to 57, then 68 to
        // 93.
        status = WriteStruct(st, graph, 6025, 3032, e);
        if (status == 0) status = WriteStruct(st, graph, 9006, 3032, e);
        if (status == 0) status = WriteStruct(st, graph, 6026, 3032, e);
    }
    for (INT32 i = 0, n = VarCount(data.vaHighLight); i < n && status == 0; ++i) {
        const INT16 e = static_cast<INT16>(i);
        status = WriteStruct(st, graph, 6027, 3034, e);
        // The entry's words and its area go under the same owner and index and are told apart by
        // their tags.
        if (status == 0) status = WriteArea(st, 3034, e, data.vaHighLight.items[i].pArea);
    }
    for (INT32 i = 0, n = VarCount(data.hiddenGroups); i < n && status == 0; ++i)
        status = WriteStruct(st, graph, 6028, 3037, static_cast<INT16>(i));
    return status;
}

// Writes the records of the graph as a whole, among them the annotations, the default instruments
// and the font names. Record 1005 has a row in the value table, so it can be read, but it is not
// written here.
INT16 Write_TIFFGraphRecords(TIFFGraphStream *st, Graph *graph) {
    INT16 status = WriteValues(st, graph, 1000, 1001);
    for (INT16 i = 0; i < 3 && status == 0; ++i) status = WriteStruct(st, graph, 9007, 1002, i);
    if (status == 0) status = WriteValue(st, graph, 1003);
    if (status == 0) status = WriteValues(st, graph, 1011, 1013);
    if (status == 0) status = WriteAnnotations(st, graph);
    if (status == 0) status = WriteValue(st, graph, 1015);
    // There is one default instrument of each kind, so the index is -1; the lookups for 1017, 1018
    // and 1019 do not use it.
    if (status == 0) status = WriteArea(st, 1017, -1, graph->pDefaultArea);
    if (status == 0) status = WriteLine(st, 1018, -1, graph->pDefaultLine);
    if (status == 0) status = WriteFont(st, 1019, -1, graph->pDefaultFont);
    // Without a font master there are no names to write, and the loop does not run.
    const INT16 fonts = graph->pFontMaster ? graph->pFontMaster->fontInfoCount : 0;
    for (INT16 i = 0; i < fonts && status == 0; ++i) status = WriteStruct(st, graph, 9008, 1021, i);
    if (status == 0) status = WriteStruct(st, graph, 6030, 1035);
    if (status == 0) status = WriteStruct(st, graph, 9006, 1035);
    if (status == 0 && graph->file.text1035.handle) {
        // 32763 bytes and the 4 key bytes make 32767, the largest count a header can hold. An
        // empty text still gets its record as long as it has a handle.
        const INT16 n = static_cast<INT16>(std::min<INT32>(VarCount(graph->file.text1035), 32763));
        status = WriteHead(st, 6037, n, -1, 1035);
        if (status == 0) status = Write_ASCII(st, n, graph->file.text1035.items);
    }
    if (status == 0) status = WriteValue(st, graph, 1038);
    if (status == 0) status = WriteValues(st, graph, 1045, 1048);
    const INT32 entries = graph->pVisualize ? VTAB_GetEntryCount(graph->pVisualize) : 0;
    for (INT32 i = 0; i < entries && status == 0; ++i) {
        const INT16 e = static_cast<INT16>(i);
        // The 9011 record comes first and, when read, makes the entry. The colour record then
        // reaches the same entry through owner 2148, which the font, line and area lookups do not
        // know.
        status = WriteStruct(st, graph, 9011, 2148, e);
        if (status == 0)
            status = WriteColour(st, e, 2148, ViewOf(static_cast<VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, i))));
    }
    if (status == 0) status = WriteValue(st, graph, 1049);
    for (INT32 i = 0, n = VarCount(graph->LObj.seriesFonts); i < n && status == 0; ++i)
        status = WriteFont(st, 1050, static_cast<INT16>(i), graph->LObj.seriesFonts.items[i]);
    if (status == 0) status = WriteValues(st, graph, 1051, 1060);
    return status;
}

// Everything written here lies in fixed places in the graph, with no growable arrays and no
// optional instruments, so the set of records does not depend on the chart.
INT16 Write_TIFFAuxLookRecords(TIFFGraphStream *st, Graph *graph) {
    INT16 status = WriteValues(st, graph, 4000, 4002);
    for (INT16 owner = 4003; owner <= 4005 && status == 0; ++owner) status = WriteStruct(st, graph, 1039, owner);
    if (status == 0) status = WriteValues(st, graph, 4006, 4009);
    // Sixteen pairs of words, one record each: owner 4015 carries a4012[3].
    for (INT16 owner = 4012; owner <= 4027 && status == 0; ++owner) status = WriteStruct(st, graph, 6045, owner);
    if (status == 0) status = WriteValues(st, graph, 4028, 4029);
    for (INT16 owner = 4030; owner <= 4032 && status == 0; ++owner) status = WriteStruct(st, graph, 1039, owner);
    return status;
}

#undef G

}  // namespace vzfile
