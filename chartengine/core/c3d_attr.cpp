// Three-dimensional attributes: the view, the 3D axis scales, the eight 3D
// text records and the riser effects (glow, translucency, suppression).
#include <cstring>

#include "attr.h"
#include "attr_seams.h"
#include "vz_codes.h"

using namespace vzattr;

namespace vzattr {
// GraphAttr3D hands codes 302, 303 and 304 to this pair, SetScale for a write and GetScale for a
// read, and returns their status as it comes.
INT16 SetScale(Graph *graph, INT16 code, const void *value);
INT16 GetScale(Graph *graph, INT16 code, void *value);
}  // namespace vzattr

namespace {

constexpr char kModule[] = "C3d_attr";
using vzcodes::kAny;
using vzcodes::kNoDetect;
// Success as the riser effect calls report it. WriteEffect turns it into kDone, which the
// attribute calls answer with.
constexpr INT16 kTrue = -1;
using vzcodes::kOutOfMemory;
using vzcodes::kMissingArgument;

// Bits of effectBits, so one table entry can carry several effects: 0x05 is glow together with
// translucency. A reading request passes the same bit in nTargetOrKind.
enum : BYTE { kTrans = 0x01, kSuppress = 0x02, kGlow = 0x04 };

// Words of the per-series record the 3D codes use.
constexpr int kWord281 = 57, kWord312 = 58, kWord290 = 60;

// One setting shared by every graph (code 339).
INT16 gProcessSetting = 0;

// The setting of a 3D text record each text code reaches; -1 for others.
int TextSetting(INT16 code) {
    switch (code) {
        case 259: return 0;
        case 267: return 1;
        case 268: return 2;
        case 269: return 3;
        case 270: return 4;
        case 271: return 5;
        case 272: return 6;
        case 284: return 7;
        case 333: return 8;
        default: return -1;
    }
}
// TextSetting leaves code 317 out, so ObjectAttr3D does not claim it and GraphAttr3D can apply it
// to all text records together.
constexpr int kAllTextSetting = 9;   // code 317

// Views the series record as a row of INT16 words, so word 57 starts at byte 114. The index is not
// checked here: callers must have a legal series before they call.
INT16 &SeriesWord(Graph *graph, INT16 series, int word) {
    return reinterpret_cast<INT16 *>(&graph->DLObj.serDepLook.items[series])[word];
}

// The 136-byte view record of codes 336 and 337: matrix, eye point, cube
// size and wall thickness, the two pans.
constexpr size_t kViewBytes = 136;

// The parts lie end to end: 96 + 12 + 12 + 12 + 2 + 2 = 136 bytes. UnpackView uses the same
// offsets, so a change to one needs the same change in the other.
void PackView(const View3DState &v, BYTE *b) {
    std::memcpy(b, v.transformMatrix, 96);
    std::memcpy(b + 96, v.eyePoint, 12);
    std::memcpy(b + 108, v.cubeSize, 12);
    std::memcpy(b + 120, v.wallThickness, 12);
    std::memcpy(b + 132, &v.xPan, 2);
    std::memcpy(b + 134, &v.yPan, 2);
}

void UnpackView(View3DState &v, const BYTE *b) {
    std::memcpy(v.transformMatrix, b, 96);
    std::memcpy(v.eyePoint, b + 96, 12);
    std::memcpy(v.cubeSize, b + 108, 12);
    std::memcpy(v.wallThickness, b + 120, 12);
    std::memcpy(&v.xPan, b + 132, 2);
    std::memcpy(&v.yPan, b + 134, 2);
}

// Presets are numbered from 1 here, from 0 by the view module.
INT16 SetPreset(Graph *graph, INT16 n) {
    // A number outside 1 to 16 is refused before the view is touched. Preset 16 reaches
    // GetViewAngle3D as 15.
    if (n < 1 || n > 16) return kBadValue;
    View3D view;
    static_assert(sizeof view == kViewBytes);
    // The current view goes in first, so that whatever GetViewAngle3D leaves alone comes back
    // unchanged.
    PackView(graph->view3D, reinterpret_cast<BYTE *>(&view));
    GetViewAngle3D(&view, static_cast<INT16>(n - 1));
    UnpackView(graph->view3D, reinterpret_cast<const BYTE *>(&view));
    AddUpdate(graph);
    return kDone;
}

// ---- Riser effects ----------------------------------------------------

const VisualizeRec kDefaultEffect = {0, 0, 0, 0, 0, 100, 100, 100, 0, nullptr, 0, 0, 0, 0, 0};

// Tells whether an entry answers a request of a target type: 0 one riser, 1 a series, 2 a group, 3
// any of these. A series-wide entry for series 2 answers type 1 with series 2 whatever the group,
// but not type 0, so a single riser can have an entry of its own beside it.
bool Covers(const VisualizeRec &e, INT16 series, INT16 group, INT16 type) {
    if (!e.bSeriesWide && !e.bGroupWide) return (type == 0 || type == 3) && e.series == series && e.group == group;
    if (e.bSeriesWide && (type == 1 || type == 3) && e.series == series) return true;
    return e.bGroupWide && (type == 2 || type == 3) && e.group == group;
}

// Entries are found by index: the table moves when it grows.
INT32 FindEffect(Graph *graph, INT16 series, INT16 group, INT16 type) {
    if (!graph->pVisualize) return -1;
    // The search runs from the end, so when several entries cover the request the one appended
    // last wins.
    for (INT32 i = VTAB_GetEntryCount(graph->pVisualize) - 1; i >= 0; --i) {
        const auto *e = static_cast<const VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, i));
        if (e && Covers(*e, series, group, type)) return i;
    }
    return -1;
}

// The pointer leads into the table itself. Do not keep it across an append or a deletion, and pass
// only an index that FindEffect has just returned.
VisualizeRec *EffectAt(Graph *graph, INT32 index) {
    return static_cast<VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, index));
}

void DeleteEffect(Graph *graph, INT32 index) {
    // The entry's own effects data is released while the index still names it; once the entry is
    // deleted, later ones may take that index.
    FreeVisualizeInstSFX(EffectAt(graph, index));
    VTAB_DeleteEntry(&graph->pVisualize, index, 1);
}

// Writes only the value that belongs to the given bit, so the entry's other effects keep theirs.
// The colour is stored for a glow alone.
void PutEffect(VisualizeRec &e, BYTE bit, const RiserEffectRequest &r) {
    e.effectBits |= bit;
    if (bit == kTrans) e.nTrans = r.nPercent;
    if (bit == kSuppress) e.nSuppress = r.nPercent;
    if (bit == kGlow) {
        e.nGlow = r.nPercent;
        e.glowRed = static_cast<INT16>(r.red);
        e.glowGreen = static_cast<INT16>(r.green);
        e.glowBlue = static_cast<INT16>(r.blue);
    }
}

// Common body of the three setters: it changes the entry found for the target, or appends one. In
// a writing request nTargetOrKind is the target type, not an effect bit, and the bit comes from
// the caller.
INT16 SetEffect(Graph *graph, const RiserEffectRequest *request, BYTE bit) {
    if (!graph || !request) return kMissingArgument;
    const RiserEffectRequest r = *request;
    const INT16 type = r.nTargetOrKind;
    if (type < 0 || type > 3) return kBadValue;
    const INT32 found = FindEffect(graph, r.series, r.group, type);
    if (found >= 0) {
        VisualizeRec *e = EffectAt(graph, found);
        if (r.bRemove) {
            // Only this effect is taken off, and the entry goes when none is left. With 0x05,
            // removing the glow leaves 0x01 and the entry stays; removing the translucency too
            // gives 0 and deletes it.
            e->effectBits = static_cast<BYTE>(e->effectBits & ~bit);
            if (!e->effectBits) DeleteEffect(graph, found);
        } else {
            PutEffect(*e, bit, r);
        }
        return kTrue;
    }
    // Removing an effect that is not there counts as success, and no table is made for it.
    if (r.bRemove) return kTrue;
    if (!graph->pVisualize)
        graph->pVisualize = xVTAB_AllocTable(static_cast<INT32>(sizeof(VisualizeRec)), 0, 8, kModule, __LINE__);
    // The append takes the table's address because the table may move. The new entry is filled
    // through the returned pointer, not through one fetched earlier.
    auto *e = graph->pVisualize ? static_cast<VisualizeRec *>(VTAB_AppendEntries(&graph->pVisualize, 1)) : nullptr;
    if (!e) return kOutOfMemory;
    *e = kDefaultEffect;
    e->series = r.series;
    e->group = r.group;
    // Type 3 sets both flags, so the entry covers its whole series and its whole group; type 0
    // sets neither and covers one riser.
    e->bSeriesWide = type == 1 || type == 3;
    e->bGroupWide = type == 2 || type == 3;
    PutEffect(*e, bit, r);
    return kTrue;
}

// The request of a reading: kind bit at 0, target type at 10.
INT16 ReadEffect(Graph *graph, INT16 code, void *value) {
    RiserEffectRequest r;
    // The request is copied in and out by bytes, so the caller's buffer needs no particular
    // alignment.
    std::memcpy(&r, value, sizeof r);
    // In a reading, nTargetOrKind carries the effect bit and nReadTarget the target type. Whatever
    // kind the caller left there is replaced by the one the code stands for; 341 is the remaining
    // case, kTrans.
    r.nTargetOrKind = code == 338 ? kGlow : code == 340 ? kSuppress : kTrans;
    GetVisualizeRiser(graph, &r);
    std::memcpy(value, &r, sizeof r);
    return kDone;
}

INT16 WriteEffect(Graph *graph, INT16 code, void *value) {
    RiserEffectRequest r;
    std::memcpy(&r, value, sizeof r);
    const INT16 result = code == 338 ? SetGlowRiser(graph, &r) : code == 340 ? SetSuppressRiser(graph, &r)
                                                                             : SetTransRiser(graph, &r);
    // Only the success value is translated; an error status passes through to the caller.
    return result == kTrue ? kDone : result;
}


// ---- Object-dependent codes -------------------------------------------

INT16 TextAttr(Graph *graph, INT16 objectId, INT16 code, void *value, bool set) {
    const INT16 record = Text3DIndexFromObject(objectId);
    if (record < 0) return kNotMine;
    // ObjectAttr3D calls here only for codes TextSetting knows, so the index is never -1.
    INT16 &setting = graph->LObj.text3D[record].settings[TextSetting(code)];
    // These two codes exchange a REAL with the caller although the setting is kept as an INT16.
    const bool real = code == 269 || code == 272;
    if (!set) {
        if (real) {
            const REAL r = setting;
            std::memcpy(value, &r, sizeof r);
        } else {
            PutWord(value, setting);
        }
        return kDone;
    }
    if (real) {
        REAL r;
        std::memcpy(&r, value, sizeof r);
        // Written as a negated range test so that a NaN is refused as well. What passes fits an
        // INT16 and loses its fraction: 12.7 is stored as 12.
        if (!(r >= -32768.0 && r <= 32767.0)) return kBadValue;
        setting = static_cast<INT16>(r);
    } else {
        setting = Word(value);
    }
    AddUpdate(graph);
    return kDone;
}

// The caller's buffer holds the index in word 0 and the setting in word 1. ForIndex works out
// which records are meant from the index, the caller's own one and the record count.
INT16 SeriesRecordAttr(Graph *graph, INT16 own, int word, void *value, bool set) {
    INT16 index = Word(value);
    // Only a reading takes -11 as series 0; a write hands it to ForIndex as given.
    if (!set && index == -11) index = 0;
    return ForIndex(index, own, SeriesRecordCount(graph), [&](INT16 i) {
        if (set)
            SeriesWord(graph, i, word) = Word(value, 1);
        else
            PutWord(value, SeriesWord(graph, i, word), 1);
    });
}

// Handles the codes that depend on the selected object, for both directions. kNotMine tells
// GetAttr3D and SetAttr3D to go on to the codes of the whole graph.
INT16 ObjectAttr3D(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value, bool set) {
    if (!graph || !value) return kNotMine;
    if (TextSetting(code) >= 0) return TextAttr(graph, objectId, code, value, set);
    switch (code) {
        case 281:
            return SeriesRecordAttr(graph, series, kWord281, value, set);
        case 312:
            // With colour by series the record is picked by series, otherwise by group.
            return SeriesRecordAttr(graph, graph->LObj.bColorBySeries ? series : group, kWord312, value, set);
        case 290: {
            // Here the buffer holds the setting alone and the series comes from the selection, so
            // it must be checked before SeriesWord indexes with it.
            if (!IsVarArrayLookupLegal(graph, series)) return kNotMine;
            INT16 &w = SeriesWord(graph, series, kWord290);
            set ? void(w = Word(value)) : PutWord(value, w);
            return kDone;
        }
        case 332: {
            VarArray<SerTextLook> &r = graph->LObj.serTextLooks;
            // These looks are indexed by group. A group that was never filled in or lies past the
            // end is left to the graph codes.
            if (group < 0 || group >= VarCount(r)) return kNotMine;
            SerTextLook &look = r.items[group];
            if (set)
                look.nSettings[3] = Word(value);
            else
                PutWord(value, look.nSettings[3]);
            return kDone;
        }
        default:
            return kNotMine;
    }
}

// Handles the codes that concern the whole graph. Those not in the switch are looked up in the
// field table.
INT16 GraphAttr3D(Graph *graph, INT16 code, void *value, bool set) {
    if (!graph || !value) return kNotMine;
    AttrLook &a = graph->attr;
    switch (code) {
        case 302: case 303: case 304:
            return set ? SetScale(graph, code, value) : GetScale(graph, code, value);
        case 317:
            if (!set) {
                // A write gives all records the same value, so the first can answer for them.
                PutWord(value, graph->LObj.text3D[0].settings[kAllTextSetting]);
                return kDone;
            }
            for (Text3DBlock &t : graph->LObj.text3D) t.settings[kAllTextSetting] = Word(value);
            AddUpdate(graph);
            return kDone;
        case 336:
            if (set) return SetPreset(graph, Word(value));
            // MatchXPan gives the preset number from the view's xPan, counted from 0; adding 1
            // returns to the numbering callers use.
            PutWord(value, static_cast<INT16>(MatchXPan(graph->view3D.xPan) + 1));
            return kDone;
        case 337:
            if (set) {
                UnpackView(graph->view3D, static_cast<const BYTE *>(value));
                AddUpdate(graph);
            } else {
                PackView(graph->view3D, static_cast<BYTE *>(value));
            }
            return kDone;
        case 338: case 340: case 341:
            return set ? WriteEffect(graph, code, value) : ReadEffect(graph, code, value);
        case 339:
            set ? void(gProcessSetting = Word(value)) : PutWord(value, gProcessSetting);
            return kDone;
        case 263: {
            // A reading copies both words. A write always stores the first but the second only
            // when the first is not zero, so writing 0 and 5 leaves the old second word in place.
            INT16 *w = a.words3D[263 - 256];
            if (!set) {
                std::memcpy(value, w, 4);
                return kDone;
            }
            w[0] = Word(value);
            if (w[0]) w[1] = Word(value, 1);
            return kDone;
        }
        case 277: case 278: case 280: {
            // Word 0 names the axis, 0 to 2, and word 1 carries the setting. The axis is checked
            // in a reading too, because it comes from the caller's buffer.
            const INT16 axis = Word(value);
            if (axis < 0 || axis > 2) return kBadIndex;
            INT16 &w = a.perAxis3D[code == 277 ? 0 : code == 278 ? 1 : 2][axis];
            set ? void(w = Word(value, 1)) : PutWord(value, w, 1);
            return kDone;
        }
        default:
            break;
    }
    const AttrField *f = FindField(code);
    // Only fields of class 3 belong to this module; others are reported as not its own.
    if (!f || f->engineClass != 3) return kNotMine;
    return set ? SetField(graph, code, value) : GetField(graph, code, value);
}

// The three ids are written only when the item has a node. Callers preset them and ignore the
// result, so without a node the presets stand.
bool ItemIds(SelItem *item, INT16 &series, INT16 &group, INT16 &objectId) {
    const DetNode *node = ItemNode(item);
    if (!node) return false;
    series = node->series;
    group = node->group;
    objectId = node->objectId;
    return true;
}

}  // namespace

extern "C" {

// Each range covers three consecutive ids: 531, 532 and 533 all give record 2. An id between the
// ranges, such as 520, gives -1.
INT16 Text3DIndexFromObject(INT16 objectId) {
    struct Range {
        INT16 first;
        INT16 record;
    };
    static const Range kRanges[] = {{512, 1}, {515, 5}, {531, 2}, {534, 6}, {552, 0}, {555, 4}, {558, 3}, {561, 7}};
    for (const Range &r : kRanges)
        if (objectId >= r.first && objectId <= r.first + 2) return r.record;
    return -1;
}

INT16 Get3DAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value) {
    // Code 474 reads the colour as three UINT16 values: red, green, blue. The colour of the series
    // is used only with colour by series; otherwise entry 0 answers.
    if (code == 474 && graph && value && (objectId == 8 || objectId == 520)) {
        const INT16 index = graph->LObj.bColorBySeries && series >= 0 ? series : 0;
        const VarArray<HandlePtr<AreaInst>> &colors = graph->LObj.colors;
        if (index >= VarCount(colors) || !colors.items[index]) return kNotMine;
        const ColorInst &c = colors.items[index].p->color;
        const UINT16 rgb[3] = {c.red, c.green, c.blue};
        std::memcpy(value, rgb, sizeof rgb);
        return kDone;
    }
    return ObjectAttr3D(graph, series, group, objectId, code, value, false);
}

INT16 Set3DAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value) {
    return ObjectAttr3D(graph, series, group, objectId, code, value, true);
}

INT16 GetAttr3D(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series = kAny, group = kAny, objectId = kNoDetect;
    ItemIds(item, series, group, objectId);
    // A result other than 0 ends the search, be it success or an error. Only 0 lets the graph
    // codes have a try.
    if (INT16 r = Get3DAttr(graph, series, group, objectId, code, value)) return r;
    return GraphAttr3D(graph, code, value, false);
}

INT16 SetAttr3D(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series = kAny, group = kAny, objectId = kNoDetect;
    ItemIds(item, series, group, objectId);
    if (INT16 r = Set3DAttr(graph, series, group, objectId, code, value)) return r;
    return GraphAttr3D(graph, code, value, true);
}

// Accepts code 52 and codes 285 to 289 only, and answers 1 or 0 instead of a status, so an error
// from SetField also becomes 0.
INT16 SetBounds3D(Graph *graph, INT16 code, void *values) {
    if (!graph || !values || (code != 52 && (code < 285 || code > 289))) return 0;
    return SetField(graph, code, values) == kDone ? 1 : 0;
}

VisualizeRec *GetRiserVisualizeData(Graph *graph, INT16 series, INT16 group, INT16 type) {
    const INT32 i = graph ? FindEffect(graph, series, group, type) : -1;
    return i < 0 ? nullptr : EffectAt(graph, i);
}

// Drops the whole entry with all its effects, unlike a request with bRemove, which takes off one.
// Only the last covering entry goes; an earlier one may then take effect.
INT16 KillRiserVisualizeData(Graph *graph, INT16 series, INT16 group, INT16 type) {
    const INT32 i = graph ? FindEffect(graph, series, group, type) : -1;
    if (i < 0) return 0;
    DeleteEffect(graph, i);
    return 1;
}

INT16 SetGlowRiser(Graph *graph, RiserEffectRequest *request) { return SetEffect(graph, request, kGlow); }
INT16 SetTransRiser(Graph *graph, RiserEffectRequest *request) { return SetEffect(graph, request, kTrans); }
INT16 SetSuppressRiser(Graph *graph, RiserEffectRequest *request) { return SetEffect(graph, request, kSuppress); }

// The value of the requested effect of a riser, 100 when none covers it.
INT16 GetVisualizeRiser(Graph *graph, RiserEffectRequest *request) {
    if (!graph || !request) return kMissingArgument;
    const BYTE bit = static_cast<BYTE>(request->nTargetOrKind);
    const INT32 i = FindEffect(graph, request->series, request->group, request->nReadTarget);
    const VisualizeRec *e = i < 0 ? nullptr : EffectAt(graph, i);
    // Only the last covering entry is asked. If it lacks the effect the answer is 100, even when
    // an earlier entry has it, and the colour fields stay as the caller left them.
    if (!e || !(e->effectBits & bit)) {
        request->nPercent = 100;
        return kTrue;
    }
    request->nPercent = bit == kGlow ? e->nGlow : bit == kSuppress ? e->nSuppress : e->nTrans;
    request->red = static_cast<UINT16>(e->glowRed);
    request->green = static_cast<UINT16>(e->glowGreen);
    request->blue = static_cast<UINT16>(e->glowBlue);
    return kTrue;
}

// The cleared request has target type 0, so it stands for this one riser. Success is 0 here, not
// kTrue.
INT16 SpecifyRiser(const DetNode *node, RiserEffectRequest *request) {
    if (!node || !request) return kMissingArgument;
    *request = {};
    request->series = node->series;
    request->group = node->group;
    return 0;
}

INT16 SpecifySeries(const VisualizeRec *record, RiserEffectRequest *request) {
    if (!record || !request) return kMissingArgument;
    *request = {};
    // Target type 1 makes SetEffect match on the series alone, so the group may stay 0. The caller
    // picks the effect to remove by the setter it calls.
    request->nTargetOrKind = 1;
    request->series = record->series;
    request->bRemove = 1;
    return 0;
}

}  // extern "C"
