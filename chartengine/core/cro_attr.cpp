// Common attributes: the instrument codes that change the area, line or
// font of an object, the graph codes (series colours, colour ramp, preset
// type, title and frame rectangles), the object handler that finds an
// object's instruments by its id, and the walkers over every instrument.
#include <algorithm>
#include <cstring>

#include "attr.h"
#include "attr_seams.h"
#include "vz_codes.h"
#include "vz_core.h"

using namespace vzattr;

namespace {

using vzcodes::kAny;
constexpr INT16 kNoObject = -999;
using vzcodes::kHiddenPattern;
constexpr INT16 kByComponents = 8888;
constexpr INT16 kPieBarType = 39;

// Indexed by the value of code 478, 0 to 6. OrientValue is the inverse, so the two tables must
// change together: value 5, for example, is stored as 0x40 and read back as 5.
constexpr INT16 kOrientFlags[7] = {0, 0x02, 0x08, 0x10, 0x20, 0x40, 0x80};

// `value` holds three consecutive words: red, green, blue. The casts keep the bits, so a component
// of 65535 travels as the word -1 and comes back unchanged through GetRGB.
void PutRGB(ColorInst &c, const void *value) {
    c.red = static_cast<UINT16>(Word(value));
    c.green = static_cast<UINT16>(Word(value, 1));
    c.blue = static_cast<UINT16>(Word(value, 2));
}

void GetRGB(const ColorInst &c, void *value) {
    PutWord(value, static_cast<INT16>(c.red));
    PutWord(value, static_cast<INT16>(c.green), 1);
    PutWord(value, static_cast<INT16>(c.blue), 2);
}

bool IsDataLabel(INT16 id) { return id == 260 || id == 334 || id == 338 || id == 518; }
bool IsTitle(INT16 id) { return id == 3 || id == 4 || id == 5; }

// The highlight of a data label's (series, group), null when none.
HighLightEntry *LabelHighlight(Graph *graph, const InstTarget &t) {
    // Other objects never have a highlight here, so their font codes go straight to the font
    // instance. A label needs both series and group to match, and the first match wins.
    if (!IsDataLabel(t.objectId)) return nullptr;
    VarArray<HighLightEntry> &list = graph->DLObj.vaHighLight;
    for (INT32 i = 0, n = VarCount(list); i < n; ++i)
        if (list.items[i].nSeries == t.series && list.items[i].nGroup == t.group) return &list.items[i];
    return nullptr;
}

// Code 478's orientation flag read back as its value.
INT16 OrientValue(INT16 flags) {
    static const struct {
        INT16 bit, value;
    } order[] = {{0x02, 1}, {0x40, 5}, {0x08, 2}, {0x10, 3}, {0x20, 4}, {0x80, 6}};
    // The order decides when more than one flag is set: 0x40 is tested before 0x08, so 0x48 reads
    // as 5 and not 2. With none of the flags the value is 0.
    for (const auto &o : order)
        if (flags & o.bit) return o.value;
    return 0;
}

Box16 *AxisTitleBox(Graph *graph, INT16 objectId) {
    switch (objectId) {
        case 293: return &graph->LObj.rcX1Title;
        case 299: return &graph->LObj.rcY1Title;
        case 305: return &graph->LObj.rcY2Title;
        default: return nullptr;
    }
}

// The font description of code 476: the index of an equal face, or of one
// added now.
INT16 SetFace(Graph *graph, FontInst *font, const void *value) {
    FontNameInfo info;
    // The description is copied so that the name can be terminated before the font master looks it
    // up or adds it; the caller's buffer is left alone.
    std::memcpy(&info, value, sizeof info);
    info.szFaceName[sizeof info.szFaceName - 1] = '\0';
    INT16 index = GetIndexFromFontInfo(graph->pFontMaster, &info);
    // Styles are taken over only with a newly added face. When an equal face is found, the font's
    // own styles and its changed mark stay as they are.
    if (index < 0) {
        index = AddFontToFontMaster(graph->pFontMaster, &info);
        if (index < 0) return kFailed;
        font->nFaceStyle1 = info.bStyle1;
        font->nFaceStyle2 = info.bStyle2;
        font->bChanged = 1;
    }
    font->nFontIndex = index;
    return kDone;
}

INT16 GetFace(Graph *graph, INT16 index, void *value) {
    const FontNameInfo *info = GetFontInfoFromIndex(graph->pFontMaster, index);
    if (!info) return kNotMine;
    std::memcpy(value, info, sizeof *info);
    return kDone;
}

// Codes that are one plain word of the font, shared by the set and get paths so that both reach
// the same field. Null sends the caller on to its own switch.
INT16 *FontWord(FontInst *f, INT16 code) {
    switch (code) {
        case 471: return &f->nFaceStyle2;
        case 472: return &f->color.nPattern;
        case 477: return &f->nFaceStyle1;
        case 480: return &f->nTextSetting;
        case 483: return &f->nFontStyle;
        case 498: return &f->nFitFlag1;
        default: return nullptr;
    }
}

INT16 SetFontAttr(Graph *graph, const InstTarget &t, INT16 code, void *value) {
    FontInst *f = t.font;
    if (!f) return kNotMine;
    const INT16 v = Word(value);
    // A highlighted label keeps its own colour, face, size and style, so these four codes must be
    // caught before the shared font is touched. Other codes fall through to that font.
    if (HighLightEntry *h = LabelHighlight(graph, t)) {
        switch (code) {
            case 474: PutRGB(h->pArea->color, value); return kDone;
            case 476: {
                // SetFace writes to a copy so that the shared label font keeps its face; only the
                // resulting index goes to the highlight.
                FontInst copy = *f;
                const INT16 r = SetFace(graph, &copy, value);
                if (r == kDone) h->nFontIndex = copy.nFontIndex;
                return r;
            }
            // Sizes are negated on the highlight: 12 is stored as -12, and GetFontAttr negates it
            // again on reading.
            case 482: h->nFontSize = static_cast<INT16>(-v); return kDone;
            case 483: h->nFontStyle = v; return kDone;
            default: break;
        }
    }
    if (INT16 *w = FontWord(f, code)) {
        *w = v;
        return kDone;
    }
    switch (code) {
        case 470:
            // Value 3 is kept only for a text box reached through a selection; in the other cases
            // it is stored as 1.
            f->nHJust = v == 3 && (t.viaObject || !IsObjectATextBox(t.objectId)) ? 1 : v;
            return kDone;
        case 473:
            // Hiding overwrites the pattern, so showing again gives pattern 0 and not the one set
            // earlier through code 472.
            f->color.nPattern = v ? kHiddenPattern : 0;
            return kDone;
        case 474:
            PutRGB(f->color, value);
            return kDone;
        case 475:
            // The caller's ten bytes are laid over the fields from nShadowDX onwards, so the order
            // and size of those fields are part of the format of this code.
            std::memcpy(&f->nShadowDX, value, 10);
            return kDone;
        case 476:
            return SetFace(graph, f, value);
        case 478: {
            if (IsTitle(t.objectId) || t.objectId == 9 || t.objectId == 1041 || t.objectId == 1042) return kNotMine;
            if (v < 0 || v > 6) return kBadValue;
            // The box is handled while the font still holds its old orientation. CheckSwapBox gets
            // both the font and the new value, and nOrient is written only afterwards.
            if (Box16 *box = AxisTitleBox(graph, t.objectId)) CheckSwapBox(code, &v, f, box);
            f->nOrient = kOrientFlags[v];
            return kDone;
        }
        case 482:
            f->nSize = v;
            f->bChanged = 1;
            return kDone;
        default:
            return kNotMine;
    }
}

INT16 GetFontAttr(Graph *graph, const InstTarget &t, INT16 code, void *value) {
    FontInst *f = t.font;
    if (!f) return kNotMine;
    // Same order as in SetFontAttr: the highlight answers for its four codes, otherwise the shared
    // font does. Without this a value set on a highlighted label would read back as the shared
    // one.
    if (const HighLightEntry *h = LabelHighlight(graph, t)) {
        switch (code) {
            case 474: GetRGB(h->pArea->color, value); return kDone;
            case 476: return GetFace(graph, h->nFontIndex, value);
            case 482: PutWord(value, static_cast<INT16>(-h->nFontSize)); return kDone;
            case 483: PutWord(value, h->nFontStyle); return kDone;
            default: break;
        }
    }
    if (const INT16 *w = FontWord(f, code)) {
        PutWord(value, *w);
        return kDone;
    }
    switch (code) {
        case 470: PutWord(value, f->nHJust); return kDone;
        case 473: PutWord(value, f->color.nPattern == kHiddenPattern); return kDone;
        case 474: GetRGB(f->color, value); return kDone;
        case 475: std::memcpy(value, &f->nShadowDX, 10); return kDone;
        case 476: return GetFace(graph, f->nFontIndex, value);
        case 478:
            if (IsTitle(t.objectId) || t.objectId == 9 || t.objectId == 1041 || t.objectId == 1042) return kNotMine;
            PutWord(value, OrientValue(f->nOrient));
            return kDone;
        case 482: PutWord(value, f->nSize); return kDone;
        default: return kNotMine;
    }
}

INT16 AreaAttr(Graph *graph, const InstTarget &t, INT16 code, void *value, bool set) {
    AreaInst *a = t.area;
    // A line node's colour is its line's.
    if (code == 464 && t.line && (t.nodeKind == kDetLine || t.nodeKind == kDetEffectsPolygon)) {
        // Tested ahead of the area, so a node that also has an area still gives the line's colour,
        // and a node without one still answers.
        set ? PutRGB(t.line->color, value) : GetRGB(t.line->color, value);
        if (set) vzcore::ClearInstEffects(&t.line->color);
        return kDone;
    }
    if (!a) return kNotMine;
    const INT16 v = Word(value);
    switch (code) {
        case 461:
            if (set) {
                a->hatchRed = static_cast<UINT16>(v);
                a->hatchGreen = static_cast<UINT16>(Word(value, 1));
                a->hatchBlue = static_cast<UINT16>(Word(value, 2));
            } else {
                PutWord(value, static_cast<INT16>(a->hatchRed));
                PutWord(value, static_cast<INT16>(a->hatchGreen), 1);
                PutWord(value, static_cast<INT16>(a->hatchBlue), 2);
            }
            return kDone;
        case 462:
            if (!set) return PutWord(value, a->color.nPattern), kDone;
            vzcore::ClearInstEffects(&a->color);
            a->color.nPattern = v;
            return kDone;
        case 463:
            if (!set) return PutWord(value, a->color.nPattern == kHiddenPattern), kDone;
            vzcore::ClearInstEffects(&a->color);
            a->color.nPattern = v ? kHiddenPattern : 0;
            return kDone;
        case 464:
            if (!set) return GetRGB(a->color, value), kDone;
            vzcore::ClearInstEffects(&a->color);
            PutRGB(a->color, value);
            return kDone;
        case 465:
            set ? void(std::memcpy(&a->nShadowDX, value, 10)) : void(std::memcpy(value, &a->nShadowDX, 10));
            return kDone;
        case 466:
            if (!set) return PutWord(value, a->nHatch), kDone;
            vzcore::ClearInstEffects(&a->color);
            a->nHatch = v;
            return kDone;
        case 467: {
            // A set with no fill record fails, while a get without one answers 144 zero bytes. A
            // reader's buffer is therefore written in full either way and must have room for it.
            BYTE *fill = AreaFillOf(graph, a, set);
            if (set) {
                if (!fill) return kFailed;
                std::memcpy(fill, value, 144);
            } else if (fill) {
                std::memcpy(value, fill, 144);
            } else {
                std::memset(value, 0, 144);
            }
            return kDone;
        }
        default:
            return kNotMine;
    }
}

INT16 LineAttr(Graph *graph, const InstTarget &t, INT16 code, void *value, bool set) {
    LineInst *l = t.line;
    if (!l) return kNotMine;
    const INT16 v = Word(value);
    switch (code) {
        case 485:
            set ? void(l->color.nPattern = v) : PutWord(value, l->color.nPattern);
            return kDone;
        case 486:
            set ? void(l->color.nPattern = v ? kHiddenPattern : 0) : PutWord(value, l->color.nPattern == kHiddenPattern);
            return kDone;
        case 487:
            if (!set) return GetRGB(l->color, value), kDone;
            vzcore::ClearInstEffects(&l->color);
            PutRGB(l->color, value);
            return kDone;
        case 488:
            set ? void(l->nLineSetting = v) : PutWord(value, l->nLineSetting);
            return kDone;
        case 490:
            if (!set) return PutWord(value, l->nWidth), kDone;
            l->nWidth = v;
            AddUpdate(graph);
            return kDone;
        default:
            return kNotMine;
    }
}

// Asks area, line and font in turn; a nonzero result, error or success, ends the search, so
// kNotMine has to be zero. Codes 484 and 492 lie in the range but no instrument takes them, which
// leaves them to GraphAttr.
INT16 InstAttr(Graph *graph, const InstTarget &t, INT16 code, void *value, bool set) {
    if (code < 461 || code > 498) return kNotMine;
    if (INT16 r = AreaAttr(graph, t, code, value, set)) return r;
    if (INT16 r = LineAttr(graph, t, code, value, set)) return r;
    return set ? SetFontAttr(graph, t, code, value) : GetFontAttr(graph, t, code, value);
}

// ---- Graph codes -------------------------------------------------------

AreaInst *SeriesColour(Graph *graph, INT32 index) {
    VarArray<HandlePtr<AreaInst>> &c = graph->LObj.colors;
    return index >= 0 && index < VarCount(c) ? c.items[index].p : nullptr;
}

void ApplyRamp(Graph *graph) {
    // Word 1 of the field is the number of colours, words 2 to 4 are the start colour and words 5
    // to 7 the end colour. BindColors must succeed before the records are written.
    const INT16 n = graph->attr.l6019[1];
    if (n <= 0 || BindColors(graph, n) != 0) return;
    const INT16 *start = &graph->attr.l6019[2], *end = &graph->attr.l6019[5];
    for (INT16 i = 0; i < n; ++i) {
        AreaInst *a = SeriesColour(graph, i);
        if (!a) continue;
        // The divisor is n, not n - 1, so the last colour stops short of the end colour. With n =
        // 4, start 0 and end 40000 a component becomes 0, 10000, 20000, 30000.
        const REAL x = std::clamp(static_cast<REAL>(i) / n, 0.0, 1.0);
        UINT16 *rgb[3] = {&a->color.red, &a->color.green, &a->color.blue};
        for (int k = 0; k < 3; ++k) {
            const REAL s = static_cast<UINT16>(start[k]), e = static_cast<UINT16>(end[k]);
            *rgb[k] = static_cast<UINT16>(s + (e - s) * x);
        }
        vzcore::ClearInstEffects(&a->color);
        a->color.nColorState = -2;
        a->color.nPattern = kByComponents;
    }
}

// The depth offsets the frame rectangle is kept without.
void DepthOffsets(Graph *graph, INT16 &dx, INT16 &dy) {
    dx = dy = 0;
    if (GraphCanDoFake3D(graph) && graph->opt2D.bDepthLook) {
        dx = graph->opt2D.nShearDX;
        dy = graph->opt2D.nShearDY;
    }
}

// Sorts the corners first, so that left <= right and top >= bottom, then takes the depth offsets
// off the right and top edges. With offsets 200 and 100, right 9000 and top 8000 are stored as
// 8800 and 7900, and GetFrame adds the offsets back.
INT16 SetFrame(Graph *graph, const void *value) {
    Box16 b;
    std::memcpy(&b, value, sizeof b);
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.top < b.bottom) std::swap(b.top, b.bottom);
    INT16 dx, dy;
    DepthOffsets(graph, dx, dy);
    b.right = static_cast<INT16>(b.right - dx);
    b.top = static_cast<INT16>(b.top - dy);
    graph->LObj.rcFrame = b;
    return kDone;
}

// Gives back what SetFrame was handed only while the depth settings stay the same: the offsets are
// looked up afresh, so a change in shear moves the right and top edges returned.
INT16 GetFrame(Graph *graph, void *value) {
    Box16 b = graph->LObj.rcFrame;
    INT16 dx, dy;
    DepthOffsets(graph, dx, dy);
    b.right = static_cast<INT16>(b.right + dx);
    b.top = static_cast<INT16>(b.top + dy);
    std::memcpy(value, &b, sizeof b);
    return kDone;
}

// A word offset, not a byte offset, into a serDepLook record: the word of code 457 starts at byte
// 118.
constexpr int kWord457 = 59;

INT16 GraphAttr(Graph *graph, INT16 code, void *value, bool set) {
    switch (code) {
        // Word 0 of `value` is the index of the colour record and words 1 to 3 are the colour,
        // hence the step of two bytes. A get needs the index filled in by the caller.
        case 450: case 456: {
            AreaInst *a = SeriesColour(graph, Word(value));
            if (Word(value) < 0 || !a) return kBadValue;
            if (!set) {
                GetRGB(a->color, static_cast<BYTE *>(value) + 2);
                return kDone;
            }
            vzcore::ClearInstEffects(&a->color);
            PutRGB(a->color, static_cast<const BYTE *>(value) + 2);
            return kDone;
        }
        case 451:
            // A set takes its colours from the l6019 field and ignores `value`, so that field must
            // be filled first; a get is declined.
            if (set) ApplyRamp(graph);
            return set ? kDone : kNotMine;
        case 457: {
            const INT32 n = SeriesRecordCount(graph);
            INT16 index = Word(value);
            auto word = [&](INT32 i) -> INT16 & {
                return reinterpret_cast<INT16 *>(&graph->DLObj.serDepLook.items[i])[kWord457];
            };
            if (!set) {
                // A get with an index out of range answers for record 0. With no records at all
                // there is nothing to read, so the test on n must come before word() is used.
                if (index < 0 || index >= n) index = 0;
                if (n == 0) return kBadIndex;
                PutWord(value, word(index), 1);
                return kDone;
            }
            // An index outside the table, such as -1, writes word 1 of `value` to each record.
            // With no records this does nothing and still reports success.
            if (index >= 0 && index < n)
                word(index) = Word(value, 1);
            else
                for (INT32 i = 0; i < n; ++i) word(i) = Word(value, 1);
            return kDone;
        }
        case 484:
            if (set) return SetGraphPresetType(graph, Word(value), Word(value, 1)) == 1 ? kDone : kFailed;
            {
                INT16 family = 0, entry = 0;
                GetGraphPresetType(graph, &family, &entry);
                PutWord(value, family);
                PutWord(value, entry, 1);
            }
            return kDone;
        case 492:
            return set ? SetFrame(graph, value) : GetFrame(graph, value);
        default:
            break;
    }
    const AttrField *f = FindField(code);
    if (!f || f->engineClass != 0) return kNotMine;
    return set ? SetField(graph, code, value) : GetField(graph, code, value);
}

// ---- Targets -----------------------------------------------------------

bool IsRiserNode(Graph *graph, const DetNode &node) {
    const INT16 id = node.objectId;
    if (IsTitle(id) || id == 293 || id == 299 || id == 305) return false;
    if ((id >= 512 && id <= 767) || (id >= 1024 && id <= 1279)) return false;
    // A highlighted riser is left out, so a colour set on it goes to its own area and not to the
    // shared colour record.
    return IsVarArrayLookupLegal(graph, node.series) && !GetHighLight(graph, node.series, node.group);
}

bool IsSeriesLineNode(Graph *graph, INT16 id) {
    if (id == 7 || id == 258 || (id >= 282 && id <= 285)) return true;
    // These further objects follow the series colour only while nSeriesLineColor is nonzero;
    // otherwise their own line instrument answers.
    const bool extra = graph->opt2D.nSeriesLineColor != 0;
    return extra && (id == 257 || (id >= 263 && id <= 267) || id == 269 || id == 270 || id == 288);
}

// The series colour record index code 464 reaches on a riser.
INT32 RiserColourIndex(Graph *graph, INT16 objectId, INT16 series, INT16 group) {
    // In this chart type object 286 is coloured by group plus an offset: group 2 with nColorOffset
    // 3 uses record 5.
    if (graph->LObj.nTypeIndex == kPieBarType && objectId == 286) return group + graph->opt2D.nColorOffset;
    return graph->LObj.bColorBySeries ? series : group;
}

InstTarget ItemTarget(Graph *graph, SelItem *item, INT16 code) {
    const DetNode *node = ItemNode(item);
    if (!node)
        return {graph->pDefaultArea, graph->pDefaultLine, graph->pDefaultFont, kNoObject, kAny, kAny, 0,
                false};
    InstTarget t{node->pArea, node->pLine, node->pFont, node->objectId, node->series, node->group, node->kind, false};
    const bool lineNode = node->pLine && (node->kind == kDetLine || node->kind == kDetEffectsPolygon);
    // Codes 463 to 466 on a riser go to the colour record, so a set reaches whatever else is drawn
    // from that record. Codes 461, 462 and 467 stay on the node's own area, and so do the others
    // when the record is missing.
    if (code >= 463 && code <= 466 && !(code == 464 && lineNode) && IsRiserNode(graph, *node)) {
        const INT32 index = code == 464 ? RiserColourIndex(graph, node->objectId, node->series, node->group) : node->series;
        if (AreaInst *a = SeriesColour(graph, index)) {
            t.area = a;
            t.nodeKind = 0;
        }
    }
    return t;
}

// Series lines: codes 486 and 487 act on the series colour record.
INT16 SeriesLineColour(Graph *graph, INT16 series, INT16 code, void *value, bool set) {
    // Other codes get kNotMine, which lets CommonAttr go on to the node's own instruments;
    // ObjectAttr instead returns it as the final answer.
    AreaInst *a = SeriesColour(graph, series);
    if (!a || (code != 486 && code != 487)) return kNotMine;
    if (code == 487) {
        if (!set) return GetRGB(a->color, value), kDone;
        vzcore::ClearInstEffects(&a->color);
        PutRGB(a->color, value);
        return kDone;
    }
    set ? void(a->color.nPattern = Word(value) ? kHiddenPattern : 0) : PutWord(value, a->color.nPattern == kHiddenPattern);
    return kDone;
}

// A series' data line (object 258) keeps its width on the line instance
// the line charts draw that series with (the one GetDataSerLine picks).
INT16 DataLineWidth(Graph *graph, INT16 series, void *value, bool set) {
    INT16 count = 0;
    GetSGCount(graph, 1, &count, nullptr);
    if (series < 0 || series >= count) return kNotMine;
    const INT32 index = graph->LObj.bBorderMode ? series + 1 : INT32{series} + count;
    if (set && VarCount(graph->LObj.borders) <= index && BindBorders(graph, static_cast<INT16>(index + 1)))
        return kFailed;
    if (index >= VarCount(graph->LObj.borders)) return kNotMine;
    InstTarget t{};
    t.line = graph->LObj.borders.items[index].p;
    return LineAttr(graph, t, 490, value, set);
}

// Order matters: series lines first, since their colour lives in the series record and not on the
// node; then the node's instruments; the graph codes last. The first nonzero answer, errors
// included, is returned.
INT16 CommonAttr(Graph *graph, SelItem *item, INT16 code, void *value, bool set) {
    if (!graph || !value) return kNotMine;
    if (const DetNode *node = ItemNode(item))
        if (IsSeriesLineNode(graph, node->objectId))
            if (INT16 r = SeriesLineColour(graph, node->series, code, value, set)) return r;
    const InstTarget t = ItemTarget(graph, item, code);
    if (INT16 r = InstAttr(graph, t, code, value, set)) return r;
    return GraphAttr(graph, code, value, set);
}

// ---- Objects by id -----------------------------------------------------

// Fixed instruments are made when first set; reading one that was never
// made changes nothing.
template <typename T>
T *Lazy(T *&slot, T *(*alloc)(), bool make) {
    if (!slot && make) slot = alloc();
    return slot;
}

// The line slot of each object with one fixed line. The 3D objects' lines
// sit where the 3D drawing reads them (GetObjLineAttr); 275 and 297 share
// theirs with 565 and 525.
int LineSlot(INT16 id) {
    // Objects 271 and 289 share slot 11, and 274 and 337 share slot 13, so a change to one is a
    // change to the other. A result of -1 means no fixed line.
    static const INT16 ids[][2] = {{261, 9},  {262, 10}, {271, 11}, {289, 11}, {273, 12}, {274, 13},
                                   {337, 13}, {291, 15}, {292, 16}, {294, 17}, {295, 18}, {298, 20},
                                   {300, 21}, {301, 22}, {303, 23}, {304, 24}, {306, 25}};
    if (id == 275) id = 565;
    if (id == 297) id = 525;
    if ((id >= 524 && id <= 526) || (id >= 549 && id <= 551) || (id >= 564 && id <= 567)) return GetObjLineAttr(id);
    for (const auto &e : ids)
        if (e[0] == id) return e[1];
    return -1;
}

FontInst *ObjectFont(Graph *graph, INT16 id, INT16 series) {
    GraphLook &l = graph->LObj;
    switch (id) {
        case 3: return &l.fonts[kFontFootNote];
        case 4: return &l.fonts[kFontSubTitle];
        case 5: return &l.fonts[kFontTitle];
        case 9: return &l.fonts[kFontLegend];
        case 402: return &graph->attr.legend.titleFont;
        case 260: case 334: case 338: case 518: return &l.fonts[kFontDataLabel];
        case 276: case 281: case 293: return &l.fonts[kFontX1Title];
        case 278: case 302: return &l.fonts[kFont278];
        case 296: case 340: return &l.fonts[kFont296];
        case 299: return &l.fonts[kFontY1Title];
        case 305: return &l.fonts[kFontY2Title];
        case 333: case 339: return &l.fonts[kFont333];
        case 359: return &l.fonts[kFont359];
        case 268:
            return series >= 0 && series < VarCount(l.seriesFonts) ? l.seriesFonts.items[series].p : nullptr;
        case 290:
            // Object 290 belongs to whichever axis carries it as its label object; the first such
            // axis gives the font, and the fixed font serves when there is none.
            for (NumAxis &a : l.axes)
                if (a.nLabelObjectId == 290) return a.pLabelFont;
            return &l.fonts[kFont272];
        default:
            break;
    }
    // With item fonts on, id 368 reads level font 3. With the switch off, ids 365 to 395 go on to
    // the one shared font below, as 364 does in either case.
    if (id >= 365 && id <= 395 && graph->attr.bItemFonts) {
        // A level without a font of its own has nothing to answer for it.
        const INT32 item = id - 365;
        return item < VarCount(graph->levelFonts) ? graph->levelFonts.items[item].p : nullptr;
    }
    if (id == 272 || id == 347 || (id >= 364 && id <= 395)) return &l.fonts[kFont272];
    if (Text3DIndexFromObject(id) >= 0) return &graph->attr.text3DFonts[Text3DIndexFromObject(id)];
    return nullptr;
}

bool IsRiserObject(INT16 id) {
    return id == 8 || id == 256 || id == 259 || id == 286 || (id >= 341 && id <= 344) || id == 350 || id == 396 ||
           id == 397 || id == 520;
}

constexpr unsigned kBar = 1, kPie = 2, k3D = 4;

// The instruments an object id reaches and the handlers asked after them.
unsigned RouteObject(Graph *graph, INT16 id, INT16 series, INT16 group, InstTarget &t, bool make) {
    auto FixedArea = [&](Graph *g, int slot) { return Lazy(g->objAreas[slot], AllocAreaInst, make); };
    auto FixedLine = [&](Graph *g, int slot) { return Lazy(g->objLines[slot], AllocLineInst, make); };
    t = {nullptr, nullptr, nullptr, id, series, group, 0, true};
    switch (id) {
        case 1: t.area = FixedArea(graph, 1); t.line = FixedLine(graph, 1); return 0;
        case 2: case 363: t.area = FixedArea(graph, 2); t.line = FixedLine(graph, 2); return 0;
        case 6: t.area = FixedArea(graph, 6); t.line = FixedLine(graph, 6); return 0;
        case 287: t.area = FixedArea(graph, 8); t.line = FixedLine(graph, 8); return 0;
        case 263: case 265: case 267:
            t.line = GetAugSerLine(graph, series);
            return kBar;
        case 264: case 266: case 269: case 288:
            t.line = GetAugSerLine(graph, series);
            return 0;
        default:
            break;
    }
    if (IsRiserObject(id)) {
        // An area needs both a series and a group, a border only a series. A negative number
        // leaves the instrument null, so its codes pass to the handlers asked next.
        if (series >= 0 && group >= 0) t.area = GetQDRColor(graph, series, group);
        t.line = series >= 0 ? GetQDRBorder(graph, series) : nullptr;
        return kBar | kPie | k3D;
    }
    if (id >= 398 && id <= 401) {
        t.line = &graph->trend.userLines[id - 398].line;
        return kBar;
    }
    const int slot = LineSlot(id);
    if (slot >= 0) {
        t.line = FixedLine(graph, slot);
        return 0;
    }
    if ((id >= 521 && id <= 523) || (id >= 528 && id <= 530) || (id >= 537 && id <= 539)) {
        // Three runs of three ids become faces 0 to 8: 529 is 529 - 528 + 3 = face 4. Engine class
        // 3 in the standard view uses a second set of nine, so there it is slot 13.
        const int face = id <= 523 ? id - 521 : id <= 530 ? id - 528 + 3 : id - 537 + 6;
        t.area = Lazy(graph->attr.areas3D[(graph->LObj.nEngineClass == 3 && graph->view3D.bStandardView ? 9 : 0) + face],
                      AllocAreaInst, make);
        t.line = FixedLine(graph, GetObjLineAttr(id));
        return 0;
    }
    if (id == 527 || (id >= 540 && id <= 548)) {
        if (series >= 0 && group >= 0) t.area = GetQDRColor(graph, series, group);
        t.line = FixedLine(graph, GetObjLineAttr(id));
        return k3D;
    }
    t.font = ObjectFont(graph, id, series);
    if (!t.font) return 0;
    const INT16 text3D = Text3DIndexFromObject(id);
    const bool withAttrs = text3D >= 0 && ((id >= 512 && id <= 513) || (id >= 531 && id <= 532) ||
                                           (id >= 552 && id <= 553) || (id >= 558 && id <= 559));
    return withAttrs ? k3D : 0;
}

INT16 ObjectAttr(Graph *graph, INT16 id, INT16 series, INT16 group, INT16 code, void *value, bool set) {
    if (!graph || !value) return kNotMine;
    graph->highlightHint = 0;
    // Must precede the next test: SeriesLineColour knows only codes 486 and 487 and would decline
    // the width.
    if (id == 258 && code == 490) return DataLineWidth(graph, series, value, set);
    if ((id == 7 || id == 258))
        return SeriesLineColour(graph, series, code, value, set);
    InstTarget t;
    const unsigned further = RouteObject(graph, id, series, group, t, set);
    const bool riser3D = id == 527 || (id >= 540 && id <= 548);
    // The colour of a 3D riser is left to the 3D handler; InstAttr would otherwise answer 464 from
    // the area and end the search.
    if (!(riser3D && code == 464))
        if (INT16 r = InstAttr(graph, t, code, value, set)) return r;
    if (further & kBar)
        if (INT16 r = (set ? SetBarAttr : GetBarAttr)(graph, series, group, id, code, value)) return r;
    if (further & kPie)
        if (INT16 r = (set ? Seams().setPieAttr : Seams().getPieAttr)(graph, series, group, code, value)) return r;
    if (further & k3D)
        if (INT16 r = (set ? Set3DAttr : Get3DAttr)(graph, series, group, id, code, value)) return r;
    // GraphAttr is not asked on this path; the graph codes are reached through CommonAttr.
    return kNotMine;
}

// ---- Walkers -----------------------------------------------------------

struct Walk {
    Graph *graph;
    VzWalkProc callback;
    void *argument;
    INT16 number = 0;
    // A zero from the callback stops the walk. From then on Visit returns at once, so walkers can
    // go on calling it without testing the result.
    INT16 result = 1;
    bool Visit(void *instrument) {
        // A null instrument is skipped without using up a number, so the numbers passed to the
        // callback have no gaps and shift when an empty slot gets filled.
        if (!instrument || !result) return result != 0;
        result = callback(graph, instrument, argument, number++);
        return result != 0;
    }
    template <typename T>
    void VisitAll(VarArray<HandlePtr<T>> &a) {
        // The count is read once at the start, so the callback must not shrink the table that is
        // being walked.
        for (INT32 i = 0, n = VarCount(a); i < n && result; ++i) Visit(a.items[i].p);
    }
};

template <typename F>
void ForAnnotations(Graph *graph, F each) {
    // The limit ends the loop even if the chain runs back into itself.
    INT32 steps = 0;
    for (MEMHDL h = graph->hFirstAnode; h && steps < 32767; ++steps) {
        auto *anode = static_cast<Anode *>(LockHandle(h));
        // The link is read after the call, so whatever `each` does must leave this annotation in
        // place. After a stopped walk the chain is still followed, but Visit does nothing.
        each(*anode);
        h = anode->hBehind;
    }
}

}  // namespace

namespace vzattr {

// For callers that build their own target; `graph` and `value` must not be null, as the null tests
// sit in CommonAttr and ObjectAttr.
INT16 SetInstAttr(Graph *graph, const InstTarget &t, INT16 code, void *value) {
    return InstAttr(graph, t, code, value, true);
}

INT16 GetInstAttr(Graph *graph, const InstTarget &t, INT16 code, void *value) {
    return InstAttr(graph, t, code, value, false);
}

}  // namespace vzattr

extern "C" {

INT16 GetAttrCommon(Graph *graph, SelItem *item, INT16 code, void *value) {
    return CommonAttr(graph, item, code, value, false);
}

INT16 SetAttrCommon(Graph *graph, SelItem *item, INT16 code, void *value) {
    return CommonAttr(graph, item, code, value, true);
}

INT16 SetObjectAttr(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 code, void *value) {
    return ObjectAttr(graph, objectId, series, group, code, value, true);
}

INT16 GetObjectAttr(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 code, void *value) {
    return ObjectAttr(graph, objectId, series, group, code, value, false);
}

INT16 SetBoundsCommon(Graph *graph, INT16 code, void *values) {
    if (!graph || !values || code != 492) return 0;
    std::memcpy(&graph->LObj.rcFrame, values, sizeof(Box16));
    return 1;
}

// The legend font, the per-series fonts, the nested-level fonts, the
// annotations' fonts, the 3D text fonts, the other fixed text fonts of the
// look, the default font.
INT16 WalkFonts(Graph *graph, VzWalkProc callback, void *argument) {
    if (!graph || !callback) return 0;
    Walk w{graph, callback, argument};
    GraphLook &l = graph->LObj;
    // The legend font comes first and gets number 0, so the loop over the fixed fonts below leaves
    // it out to avoid a second visit.
    w.Visit(&l.fonts[kFontLegend]);
    w.VisitAll(l.seriesFonts);
    for (INT32 i = 0, n = VarCount(l.serTextLooks); i < n && w.result; ++i) w.Visit(l.serTextLooks.items[i].pFont);
    w.VisitAll(graph->levelFonts);
    w.Visit(graph->pAnodeFont);
    ForAnnotations(graph, [&](Anode &a) { w.Visit(a.pFont); });
    for (FontInst &f : graph->attr.text3DFonts) w.Visit(&f);
    for (int i = 0; i < kLookFontCount; ++i)
        if (i != kFontLegend) w.Visit(&l.fonts[i]);
    w.Visit(graph->pDefaultFont);
    return w.result;
}

// The fixed objects' areas, the series and group colours, the highlights,
// the annotations' areas, the 3D faces, the default area, the text-chart
// boxes' areas.
INT16 WalkAreas(Graph *graph, VzWalkProc callback, void *argument) {
    if (!graph || !callback) return 0;
    Walk w{graph, callback, argument};
    for (AreaInst *a : graph->objAreas) w.Visit(a);
    w.Visit(graph->pShadowArea);
    w.VisitAll(graph->LObj.colors);
    w.VisitAll(graph->seriesAreas);
    w.VisitAll(graph->groupAreas);
    for (INT32 i = 0, n = VarCount(graph->DLObj.vaHighLight); i < n && w.result; ++i)
        w.Visit(graph->DLObj.vaHighLight.items[i].pArea);
    w.Visit(graph->pAnodeArea);
    ForAnnotations(graph, [&](Anode &a) { w.Visit(a.pArea); });
    for (AreaInst *a : graph->attr.areas3D) w.Visit(a);
    w.Visit(graph->pDefaultArea);
    for (INT32 i = 0, n = VarCount(graph->tcBoxes); i < n && w.result; ++i) {
        // One box can give three areas; the ones it lacks are null and take no number.
        TCBox &b = graph->tcBoxes.items[i];
        w.Visit(b.pArea);
        w.Visit(b.frame.pArea);
        w.Visit(b.pExtraArea);
    }
    return w.result;
}

// The fixed objects' lines (the 3D ones among them), borders and series
// lines, the axes' line table, the reference lines, the annotations' lines,
// the default line, the text-chart boxes' lines.
INT16 WalkLines(Graph *graph, VzWalkProc callback, void *argument) {
    if (!graph || !callback) return 0;
    Walk w{graph, callback, argument};
    GraphLook &l = graph->LObj;
    for (LineInst *line : graph->objLines) w.Visit(line);
    w.Visit(graph->pShadowLine);
    w.VisitAll(l.borders);
    w.VisitAll(l.dataLines);
    w.VisitAll(graph->seriesLines);
    for (INT32 i = 0, n = VarCount(l.serTextLooks); i < n && w.result; ++i) w.Visit(l.serTextLooks.items[i].pLine);
    w.VisitAll(l.lineTable);
    // These lines are held by value, so none is null: unless the walk has stopped, the callback
    // sees them whether they are in use or not.
    for (UserLine &u : graph->trend.userLines) w.Visit(&u.line);
    w.Visit(graph->pAnodeLine);
    ForAnnotations(graph, [&](Anode &a) { w.Visit(a.pLine); });
    w.Visit(graph->pDefaultLine);
    for (INT32 i = 0, n = VarCount(graph->tcBoxes); i < n && w.result; ++i) {
        TCBox &b = graph->tcBoxes.items[i];
        w.Visit(b.pLine);
        w.Visit(b.frame.pLine);
    }
    return w.result;
}

}  // extern "C"
