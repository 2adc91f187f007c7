// The annotation clipboard block: the selected annotations packed into one
// memory block (node, instrument and effects images and the polygon or
// text of each), and such a block unpacked into new annotations. The block
// is written and read field by field, little-endian; reading checks every
// count and size against the block before anything is made.
#include <algorithm>
#include <cstring>
#include <vector>

#include "anode.h"
#include "vz_core.h"

using namespace vzanno;

namespace {

constexpr char kModule[] = "Can_ccp";
constexpr INT32 kNodeImage = 112;
constexpr INT32 kAreaImage = 34;
constexpr INT32 kLineImage = 24;
[[maybe_unused]] constexpr INT32 kFontImage = 52;
constexpr INT32 kRecord = 234;
constexpr INT32 kTypePart = 60;          // offset of the type part in the node image
constexpr INT32 kPolyHead = 20;
constexpr INT16 kExtraNone = 0, kExtraPoly = 1, kExtraText = 2;
constexpr INT32 kPlacementStep = 20;     // device units
constexpr INT32 kAllocationStep = 8;

// ---- Instrument images ------------------------------------------------------

void PutColour(BYTE *p, const ColorInst &c) {
    PutLE16(p, c.nKind);
    PutLE32(p + 2, 0);
    PutLE16(p + 6, c.nColorState);
    PutLE16(p + 8, c.nPattern);
    PutLE16(p + 10, static_cast<INT16>(c.red));
    PutLE16(p + 12, static_cast<INT16>(c.green));
    PutLE16(p + 14, static_cast<INT16>(c.blue));
}

void TakeColour(ColorInst &c, const BYTE *p) {
    c.nKind = GetLE16(p);
    // No handle is taken from the block. RemakeEffects gives the colour a new one if its kind
    // needs it.
    c.hOrvane = nullptr;
    c.nColorState = GetLE16(p + 6);
    c.nPattern = GetLE16(p + 8);
    c.red = static_cast<UINT16>(GetLE16(p + 10));
    c.green = static_cast<UINT16>(GetLE16(p + 12));
    c.blue = static_cast<UINT16>(GetLE16(p + 14));
}

// The INT16 fields behind an instrument's colour record, in order.
template <typename T>
constexpr int WordsOf();
// The counts fix the image sizes: 16 + 2 * 9 = 34 for a fill, 16 + 2 * 4 = 24 for a line and 16 +
// 2 * 18 = 52 for a font. The assertions below fail if a last field moves away from its expected
// place.
template <> constexpr int WordsOf<AreaInst>() { return 9; }
template <> constexpr int WordsOf<LineInst>() { return 4; }
template <> constexpr int WordsOf<FontInst>() { return 18; }
static_assert(offsetof(AreaInst, shadowBlue) == sizeof(ColorInst) + 2 * 8);
static_assert(offsetof(LineInst, nExtra2) == sizeof(ColorInst) + 2 * 3);
static_assert(offsetof(FontInst, shadowBlue) == sizeof(ColorInst) + 2 * 17);

// A missing instrument writes nothing and so leaves zeros, because the block was allocated clear.
// In memory the words start after sizeof(ColorInst), in the image at 16, since the handle's size
// may differ.
template <typename T>
void PutInst(BYTE *p, const T *inst) {
    if (!inst) return;
    PutColour(p, inst->color);
    const auto *words = reinterpret_cast<const BYTE *>(inst) + sizeof(ColorInst);
    for (int i = 0; i < WordsOf<T>(); ++i) {
        INT16 w;
        std::memcpy(&w, words + 2 * i, sizeof w);
        PutLE16(p + 16 + 2 * i, w);
    }
}

// Mirror of PutInst. The colour's effects handle is null afterwards, so RemakeEffects has to
// follow.
template <typename T>
void TakeInst(T *inst, const BYTE *p) {
    TakeColour(inst->color, p);
    auto *words = reinterpret_cast<BYTE *>(inst) + sizeof(ColorInst);
    for (int i = 0; i < WordsOf<T>(); ++i) {
        const INT16 w = GetLE16(p + 16 + 2 * i);
        std::memcpy(words + 2 * i, &w, sizeof w);
    }
}

// Gives the first two bytes of the effects record, the only part of it the block carries, or 0
// when there is none.
INT16 EffectsWord(const ColorInst *c) {
    if (!c || !c->hOrvane) return 0;
    INT16 w;
    std::memcpy(&w, LockHandle(c->hOrvane), sizeof w);
    return w;
}

// A colour with effects gets a new effects record from its stored word;
// false when memory runs out.
bool RemakeEffects(ColorInst &c, INT16 word) {
    // Kinds below 2 need no effects record, so their stored word is ignored.
    if (c.nKind < 2) return true;
    c.hOrvane = NewSFXHandle(nullptr);
    if (!c.hOrvane) return false;
    std::memcpy(LockHandle(c.hOrvane), &word, sizeof word);
    return true;
}

// The instruments a node of a type has.
bool HasFill(INT16 type) { return type != kPolyline; }
bool HasFont(INT16 type) { return IsTextType(type); }

// The kind follows from the type alone. A node that has nothing to store is written as kExtraNone
// by the packer.
INT16 ExtraKindOf(INT16 type) { return IsPolyType(type) ? kExtraPoly : IsTextType(type) ? kExtraText : kExtraNone; }

// A REAL as its IEEE bits, low word first.
void PutReal(BYTE *p, REAL v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE32(p, static_cast<INT32>(bits & 0xFFFFFFFFu));
    PutLE32(p + 4, static_cast<INT32>(bits >> 32));
}

REAL GetReal(const BYTE *p) {
    // Both halves go through UINT32 first. Without that, a low half with its top bit set would be
    // sign-extended and fill the high half with ones.
    const uint64_t bits = static_cast<uint64_t>(static_cast<UINT32>(GetLE32(p))) |
                          (static_cast<uint64_t>(static_cast<UINT32>(GetLE32(p + 4))) << 32);
    REAL v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// ---- One record --------------------------------------------------------------

struct RecordPlan {
    const BYTE *record;
    INT16 type;
    INT16 extraKind;
    INT32 extraOffset;
    INT32 extraSize;
};

// Checks a record's extra against its type; false for anything the
// unpacker cannot take as it stands.
bool ExtraFits(INT16 type, INT16 kind, const BYTE *extra, INT32 size) {
    // A polygon type must bring its points, while a text type may come without text.
    if (kind == kExtraNone) return size == 0 && !IsPolyType(type);
    if (kind == kExtraText) return IsTextType(type);
    if (kind != kExtraPoly || !IsPolyType(type)) return false;
    // A polygon is a 20-byte head and 8 bytes a point: three points make 44. The size is tested
    // before the head is read, and the head must repeat the same size.
    if (size < kPolyHead || (size - kPolyHead) % 8 != 0 || (size - kPolyHead) / 8 > 32767) return false;
    return GetLE32(extra) == size;
}

// Coordinates no virtual space holds are refused, so that what is computed
// from them later stays within 32 bits.
constexpr INT32 kCoordinateLimit = 1 << 24;

// Tests count consecutive 32-bit values from p; both limits, -16777216 and 16777216, are still
// accepted.
bool SaneAt(const BYTE *p, int count) {
    for (int i = 0; i < count; ++i) {
        const INT32 v = GetLE32(p + 4 * i);
        if (v < -kCoordinateLimit || v > kCoordinateLimit) return false;
    }
    return true;
}

// Checks the coordinates of a record whose sizes already fit. ExtraFits must have passed first,
// since the polygon's extra is read here.
bool Plausible(const RecordPlan &plan, const BYTE *extra) {
    const BYTE *r = plan.record;
    // The two bounds rectangles, at 12 and 44.
    if (!SaneAt(r + 12, 4) || !SaneAt(r + 44, 4)) return false;
    const BYTE *part = r + kTypePart;
    switch (NodeType2Union(plan.type)) {
        case 0: {
            if (!SaneAt(part, 4)) return false;
            if (plan.type != kArrow) return true;
            const REAL head = GetReal(part + 16);
            // A NaN fails both comparisons and is refused with the values that are too large.
            return head > -kCoordinateLimit && head < kCoordinateLimit;
        }
        case 2: return SaneAt(part, 8);
        // Offset 4 skips the byte size, leaving the bounds and the points: for 44 bytes that is 10
        // values, 4 of bounds and 6 of points.
        case 1: return plan.extraKind != kExtraPoly || SaneAt(extra + 4, (plan.extraSize - 4) / 4);
        default: return true;
    }
}

// Builds one node from a checked record without putting it into the graph. It gives null when
// memory runs out, after releasing what was made. The id stored at 42 is not taken over.
MEMHDL MakeNode(Graph *graph, const RecordPlan &plan, const BYTE *block) {
    MEMHDL h = AllocBareAnode(graph);
    if (!h) return nullptr;
    Anode *a = Node(h);
    const BYTE *r = plan.record;
    // The type has to be set first: TakeTypeImage and the choice of instruments below go by it.
    a->type = plan.type;
    a->spare = GetLE16(r + 10);
    a->bounds = {GetLE32(r + 12), GetLE32(r + 16), GetLE32(r + 20), GetLE32(r + 24)};
    a->nRounding = GetLE16(r + 40);
    a->bounds2 = {GetLE32(r + 44), GetLE32(r + 48), GetLE32(r + 52), GetLE32(r + 56)};
    TakeTypeImage(a, r + kTypePart);
    bool ok = true;
    if (HasFill(a->type)) {
        a->pArea = AllocAreaInst();
        // The order inside the brackets matters: TakeInst sets the colour's kind and clears its
        // handle, then RemakeEffects reads the kind and may set a new handle.
        ok = a->pArea && (TakeInst(a->pArea, r + kNodeImage), RemakeEffects(a->pArea->color, GetLE16(r + 222)));
    }
    // Every type has a line instrument, so a failed allocation here fails the node.
    if (ok && (a->pLine = AllocLineInst())) {
        TakeInst(a->pLine, r + kNodeImage + kAreaImage);
        ok = RemakeEffects(a->pLine->color, GetLE16(r + 224));
    } else {
        ok = false;
    }
    if (ok && HasFont(a->type)) {
        a->pFont = AllocFontInst();
        ok = a->pFont && (TakeInst(a->pFont, r + kNodeImage + kAreaImage + kLineImage),
                          RemakeEffects(a->pFont->color, GetLE16(r + 226)));
    }
    const BYTE *extra = block + plan.extraOffset;
    if (ok && plan.extraKind == kExtraPoly) {
        // The stored size serves as the allocation size because ExtraFits has matched it with the
        // polygon's own size field.
        auto poly = static_cast<PolyHandle>(_AllocPtr(plan.extraSize, kModule, __LINE__));
        ok = poly != nullptr;
        if (ok) {
            poly->nByteSize = plan.extraSize;
            poly->bounds = {GetLE32(extra + 4), GetLE32(extra + 8), GetLE32(extra + 12), GetLE32(extra + 16)};
            auto *pts = reinterpret_cast<BYTE *>(poly) + sizeof(PolyHead);
            // Starts behind the head, whose fields were set above, and takes the points one 32-bit
            // coordinate at a time.
            for (INT32 i = kPolyHead; i < plan.extraSize; i += 4) {
                const INT32 v = GetLE32(extra + i);
                std::memcpy(pts + (i - kPolyHead), &v, sizeof v);
            }
            PolyOf(a).hPoly = poly;
        }
    }
    if (ok && IsTextType(a->type)) {
        AnodeTextBlock &w = TextOf(a);
        // The block holds no box fill or frame: the node gets its own from the
        // graph's defaults, as a new text node does.
        w.pBoxArea = AllocCloneAreaInst(graph->pAnodeArea ? graph->pAnodeArea : graph->pDefaultArea);
        w.pBoxLine = vzcore::CloneLineInst(graph->pAnodeLine ? graph->pAnodeLine : graph->pDefaultLine);
        ok = w.pBoxArea && w.pBoxLine;
        if (ok && plan.extraKind == kExtraText) {
            // The length is limited by the extra's size, so a text without a terminator in the
            // block is not read past its end. The extra byte in the allocation is for the
            // terminator.
            const auto n = static_cast<INT32>(strnlen(reinterpret_cast<const char *>(extra),
                                                      static_cast<size_t>(plan.extraSize)));
            w.hText = _AllocHandle(n + 1, kModule, __LINE__);
            ok = w.hText != nullptr;
            if (ok) {
                std::memcpy(w.hText, extra, static_cast<size_t>(n));
                static_cast<char *>(LockHandle(w.hText))[n] = '\0';
            }
        }
    }
    if (!ok) {
        // The contents go before the node that holds the pointers to them.
        FreeAnodeContents(a);
        _FreeHandle(h, kModule, __LINE__);
        return nullptr;
    }
    return h;
}

// Every record of a block checked against the block's size; empty when the
// block is malformed.
std::vector<RecordPlan> Plan(const BYTE *block, INT32 size) {
    if (size < 2) return {};
    const INT16 n = GetLE16(block);
    // The product is taken in 64 bits before it is compared. At least one record is required, so
    // an empty result can only mean a malformed block.
    if (n <= 0 || static_cast<int64_t>(n) * kRecord + 2 > size) return {};
    std::vector<RecordPlan> plans;
    // Extras follow all records, in record order, and no offset is stored: each starts where the
    // one before it ends. With two records the first extra is at 2 + 2 * 234 = 470.
    int64_t extraAt = 2 + static_cast<int64_t>(n) * kRecord;
    for (INT16 k = 0; k < n; ++k) {
        const BYTE *r = block + 2 + static_cast<int64_t>(k) * kRecord;
        RecordPlan p{r, GetLE16(r), GetLE16(r + 228), 0, GetLE32(r + 230)};
        // The extra must lie inside the block before the checks below may read it.
        if (!IsKnownType(p.type) || p.extraSize < 0 || extraAt + p.extraSize > size) return {};
        p.extraOffset = static_cast<INT32>(extraAt);
        if (!ExtraFits(p.type, p.extraKind, block + extraAt, p.extraSize) || !Plausible(p, block + extraAt)) return {};
        extraAt += p.extraSize;
        plans.push_back(p);
    }
    // A handle's size is known to its allocation step: the block may end
    // in fewer than 8 bytes the records do not use, never in more.
    if (size - extraAt >= kAllocationStep) return {};
    return plans;
}

}  // namespace

namespace vzanno {

void PutTypeImage(const Anode *a, BYTE *out) {
    // Clearing first gives bytes that a type does not use the value 0 in the block.
    std::memset(out, 0, kTypeImageBytes);
    // The accessors take a node that is not const; nothing is written through it here.
    auto *node = const_cast<Anode *>(a);
    switch (NodeType2Union(a->type)) {
        case 0: {
            const AnodeLineBlock &l = LineOf(node);
            // Relies on x1, y1, x2 and y2 being neighbouring INT32 fields in this order.
            for (int i = 0; i < 4; ++i) PutLE32(out + 4 * i, (&l.x1)[i]);
            if (a->type == kLine) {
                PutLE16(out + 16, l.nThickness);
                PutLE16(out + 18, l.bFirstHead);
                PutLE16(out + 20, l.bSecondHead);
                PutLE16(out + 22, l.nHeadSize);
            } else if (a->type == kArrow) {
                const AnodeArrowBlock &w = ArrowOf(node);
                PutReal(out + 16, w.rHeadLength);
                const INT16 v[5] = {w.nHeadHalfWidth, w.nNotch, w.nShaftAtHead, w.nTailExtension, w.nShaftAtTail};
                for (int i = 0; i < 5; ++i) PutLE16(out + 24 + 2 * i, v[i]);
            }
            break;
        }
        case 1:
            // Only the flag belongs here; the points travel as the record's extra.
            PutLE16(out, PolyOf(node).bClosed);
            break;
        case 2: {
            // The slice's 13 words take 52 bytes, exactly the room from 60 to 112, where the fill
            // image begins.
            INT32 words[13];
            std::memcpy(words, &SliceOf(node), sizeof words);
            for (int i = 0; i < 13; ++i) PutLE32(out + 4 * i, words[i]);
            break;
        }
        case 4: {
            const AnodeTextBlock &w = TextOf(node);
            for (int i = 0; i < 4; ++i) PutLE16(out + 4 + 2 * i, w.margins[i]);
            PutLE16(out + 12, w.balloonPct[0]);
            PutLE16(out + 14, w.balloonPct[1]);
            PutLE16(out + 16, w.nTail);
            for (int i = 0; i < 5; ++i) PutLE16(out + 26 + 2 * i, w.tcSettings[i]);
            break;
        }
        default:
            break;
    }
}

// Reads what PutTypeImage wrote, at the same offsets, so the two must change together. The node's
// type must already be set. Types without a case have nothing stored.
void TakeTypeImage(Anode *a, const BYTE *in) {
    switch (NodeType2Union(a->type)) {
        case 0: {
            AnodeLineBlock &l = LineOf(a);
            l.x1 = GetLE32(in), l.y1 = GetLE32(in + 4), l.x2 = GetLE32(in + 8), l.y2 = GetLE32(in + 12);
            if (a->type == kLine) {
                l.nThickness = GetLE16(in + 16), l.bFirstHead = GetLE16(in + 18);
                l.bSecondHead = GetLE16(in + 20), l.nHeadSize = GetLE16(in + 22);
            } else if (a->type == kArrow) {
                AnodeArrowBlock &w = ArrowOf(a);
                w.rHeadLength = GetReal(in + 16);
                w.nHeadHalfWidth = GetLE16(in + 24), w.nNotch = GetLE16(in + 26), w.nShaftAtHead = GetLE16(in + 28);
                w.nTailExtension = GetLE16(in + 30), w.nShaftAtTail = GetLE16(in + 32);
            }
            break;
        }
        case 1:
            PolyOf(a).bClosed = GetLE16(in);
            break;
        case 2: {
            INT32 words[13];
            for (int i = 0; i < 13; ++i) words[i] = GetLE32(in + 4 * i);
            std::memcpy(&SliceOf(a), words, sizeof words);
            break;
        }
        case 4: {
            AnodeTextBlock &w = TextOf(a);
            for (int i = 0; i < 4; ++i) w.margins[i] = GetLE16(in + 4 + 2 * i);
            w.balloonPct[0] = GetLE16(in + 12);
            w.balloonPct[1] = GetLE16(in + 14);
            w.nTail = GetLE16(in + 16);
            for (int i = 0; i < 5; ++i) w.tcSettings[i] = GetLE16(in + 26 + 2 * i);
            break;
        }
        default:
            break;
    }
}

}  // namespace vzanno

extern "C" {

// Packs the whole selection or nothing: a single item that is not an annotation of a known type
// gives null. The returned handle is new.
MEMHDL PackSelectedAnodes(Graph *graph, SelList *list) {
    if (!graph || !list || !list->pFirstItem) return nullptr;
    std::vector<MEMHDL> nodes;
    for (SelItem *item = list->pFirstItem; item; item = item->pNext) {
        MEMHDL h = ItemAnode(graph, item);
        // The count is stored as an INT16, which limits a block to 32767 records.
        if (!h || !IsKnownType(Node(h)->type) || nodes.size() >= 32767) return nullptr;
        nodes.push_back(h);
    }
    // This size is used both for the total and for writing, so the two agree. The text's size
    // includes its terminator.
    auto extraBytes = [](Anode *a) -> INT32 {
        if (IsPolyType(a->type)) return PolyOf(a).hPoly ? PolyOf(a).hPoly->nByteSize : 0;
        if (IsTextType(a->type)) return TextOf(a).hText ? static_cast<INT32>(std::strlen(TextOfHandle(TextOf(a).hText))) + 1 : 0;
        return 0;
    };
    int64_t total = 2 + static_cast<int64_t>(nodes.size()) * kRecord;
    for (MEMHDL h : nodes) total += extraBytes(Node(h));
    if (total > INT32_MAX - 16) return nullptr;
    // Clear memory matters: record bytes not written below, and the images of missing instruments,
    // must read as 0.
    MEMHDL block = _AllocHandleClear(static_cast<INT32>(total), kModule, __LINE__);
    if (!block) return nullptr;
    auto *b = static_cast<BYTE *>(LockHandle(block));
    PutLE16(b, static_cast<INT16>(nodes.size()));
    BYTE *extra = b + 2 + nodes.size() * kRecord;
    for (size_t k = 0; k < nodes.size(); ++k) {
        Anode *a = Node(nodes[k]);
        BYTE *r = b + 2 + k * kRecord;
        PutLE16(r, a->type);
        PutLE16(r + 10, a->spare);
        const INT32 rects[8] = {a->bounds.left, a->bounds.top, a->bounds.right, a->bounds.bottom,
                                a->bounds2.left, a->bounds2.top, a->bounds2.right, a->bounds2.bottom};
        // The first four values are bounds and go to 12, the last four are bounds2 and go to 44;
        // the rounding and the id lie between them.
        for (int i = 0; i < 4; ++i) PutLE32(r + 12 + 4 * i, rects[i]);
        PutLE16(r + 40, a->nRounding);
        PutLE16(r + 42, a->id);
        for (int i = 0; i < 4; ++i) PutLE32(r + 44 + 4 * i, rects[4 + i]);
        PutTypeImage(a, r + kTypePart);
        PutInst(r + kNodeImage, a->pArea);
        PutInst(r + kNodeImage + kAreaImage, a->pLine);
        PutInst(r + kNodeImage + kAreaImage + kLineImage, a->pFont);
        PutLE16(r + 222, EffectsWord(a->pArea ? &a->pArea->color : nullptr));
        PutLE16(r + 224, EffectsWord(a->pLine ? &a->pLine->color : nullptr));
        PutLE16(r + 226, EffectsWord(a->pFont ? &a->pFont->color : nullptr));
        const INT32 size = extraBytes(a);
        // A size of 0 must go with kExtraNone, the only kind for which the reader insists on no
        // extra.
        PutLE16(r + 228, size ? ExtraKindOf(a->type) : kExtraNone);
        PutLE32(r + 230, size);
        if (size && IsPolyType(a->type)) {
            const PolyHandle poly = PolyOf(a).hPoly;
            const auto *words = reinterpret_cast<const BYTE *>(poly);
            // The polygon is copied as 32-bit words from its size field on, so head and points
            // must lie together in memory.
            for (INT32 i = 0; i < size; i += 4) {
                INT32 v;
                std::memcpy(&v, words + i, sizeof v);
                PutLE32(extra + i, v);
            }
        } else if (size) {
            std::memcpy(extra, TextOfHandle(TextOf(a).hText), static_cast<size_t>(size));
        }
        extra += size;
    }
    return block;
}

INT16 UnpackAndSelectAnodes(DrawEnvironment *env, Graph *graph, SelList *list, MEMHDL block, INT16 placement) {
    // Answers 1 for success and 0 for a missing argument, a malformed block or lack of memory. The
    // block is only read and remains the caller's.
    if (!graph || !block) return 0;
    const auto *b = static_cast<const BYTE *>(LockHandle(block));
    const std::vector<RecordPlan> plans = Plan(b, SizeOfHandle(block));
    if (plans.empty()) return 0;
    // Every node is made before any joins the graph, so a failure leaves
    // the graph as it was.
    std::vector<MEMHDL> made;
    for (const RecordPlan &p : plans) {
        MEMHDL h = MakeNode(graph, p, b);
        if (!h) {
            for (MEMHDL m : made) FreeAnode(graph, m);
            return 0;
        }
        InsertAnode(graph, h);
        made.push_back(h);
    }
    // Without a list there is nothing to select or place, and the new nodes keep their stored
    // positions.
    if (!list) return 1;
    Select_ClearList(list);
    for (MEMHDL h : made)
        if (SelItem *item = SelectAnode_AddItem(graph, list, Node(h)->id); item && env) Select_CalcHandlesItem(env, item);
    // Moving needs the drawing environment, so without one any placement is ignored.
    if (!env || (placement != 1 && placement != 2)) return 1;
    INT32 dx = 0, dy = 0;
    // Placement 1 shifts by a fixed step, scaled from device units, so the copies do not cover
    // their originals.
    if (placement == 1) {
        dx = dvScaleWidth(env, kPlacementStep);
        dy = -dvScaleHeight(env, kPlacementStep);
    } else {
        // Placement 2 centres the selection in the destination rectangle. A selection from 100 to
        // 300 has its middle at 200; in a destination from 0 to 1000 the middle is 500, so dx is
        // 300.
        Rect32 sel{}, dest{};
        Select_GetListBounds(list, &sel);
        DEGetDestRect(env, &dest);
        dvRect(env, &dest);
        // The sum is formed in 64 bits, as two large coordinates could overflow 32.
        auto mid = [](INT32 a, INT32 b) { return static_cast<INT32>((static_cast<int64_t>(a) + b) / 2); };
        dx = mid(dest.left, dest.right) - mid(sel.left, sel.right);
        dy = mid(dest.top, dest.bottom) - mid(sel.top, sel.bottom);
    }
    for (SelItem *item = list->pFirstItem; item; item = item->pNext) {
        const Rect32 &b = item->bounds;
        // The same offset goes to all four sides and to each item, so sizes and the arrangement
        // among the items are kept.
        const Rect32 to{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
        MoveSelectedItem(env, graph, item, &to);
    }
    return 1;
}

}  // extern "C"
