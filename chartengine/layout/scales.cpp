// Scale labels: the texts of an axis and where along it each one sits.
// Numeric axes label their selected division points; ordinal axes their
// series or group names, thinned and wrapped on request.
#include <cmath>
#include <cstring>

#include "graph.h"
#include "vz_core.h"
#include "vz_scale.h"

namespace {

constexpr char kModule[] = "Scales";
// Every label buffer handed to FormatLabel or ReadName must hold this many bytes. FormatLabel
// writes to the last byte unconditionally.
constexpr INT32 kTextSize = 256;

// Callers rely on the memory coming back zeroed: flags start unset, text pointers start null, and
// a half-built set can be destroyed. A count of zero or less still yields one element, so null
// means the allocation failed.
template <typename T>
T *AllocArray(INT32 n) {
    return static_cast<T *>(_AllocPtrClear(static_cast<INT32>(sizeof(T)) * (n > 0 ? n : 1),
                                           kModule, __LINE__));
}

void FreeIf(void *p) {
    if (p) _FreePtr(p, kModule, __LINE__);
}

// ---- Selection of numeric labels ---------------------------------------

// Which of the division points (index 0 the axis start, divisions + 1 its
// end) carry a label; null when out of memory.
INT16 *SelectScaleLabels(NumAxis *axis, INT16 *count) {
    // Clamping to -1 keeps at least one point, so index 0 is valid in the flags whatever the axis
    // holds.
    const INT32 d = axis->nDivisions < -1 ? -1 : axis->nDivisions;
    *count = 0;
    // The labels and their closing slot must stay countable in an INT16.
    if (d > 32764) return nullptr;
    INT16 *flags = AllocArray<INT16>(d + 2);
    if (!flags) return nullptr;
    // The corrected skips are written back to the axis, so the caller's NumAxis changes here.
    if (axis->nSkip < 0) axis->nSkip = 0;
    if (axis->nLeadSkip < 0) axis->nLeadSkip = 0;
    if (axis->nTrailSkip < 0) axis->nTrailSkip = 0;
    // Skips that together exceed the last index are both dropped, rather than leaving the axis
    // without labels.
    if (axis->nLeadSkip + axis->nTrailSkip > d + 1) axis->nLeadSkip = axis->nTrailSkip = 0;
    const INT32 every = axis->nSkip + 1;
    const bool des = axis->bDescending != 0;
    // A descending axis is walked from its high index down, so the trailing skip sets the starting
    // point there and the leading skip does so otherwise.
    INT32 index = des ? d - axis->nTrailSkip + 1 : axis->nLeadSkip;
    // The points left after both skips, divided by the stride and rounded up. With 4 divisions,
    // nSkip 1 and no end skips there are 6 points and a stride of 2, so (1 + 4 + 2) / 2 = 3
    // labels: indexes 0, 2, 4 ascending or 5, 3, 1 descending.
    const INT32 n = (axis->nSkip + d - axis->nTrailSkip - axis->nLeadSkip + 2) / every;
    INT32 set = 0;
    for (INT32 k = 0; k < n; ++k, index += des ? -every : every) {
        if (index < 0 || index > d + 1) break;
        flags[index] = 1;
        ++set;
    }
    // Forced ends: the mode names the ends by value, and a descending axis
    // starts at its maximum, so both directions force the same indexes.
    const INT16 mode = axis->nEndLabelMode;
    // Mode 1 labels the start only, 2 the end only and 3 neither. With other values the ends stay
    // as the walk left them.
    if (mode >= 1 && mode <= 3) {
        const INT16 first = mode == 1 ? 1 : 0;
        const INT16 last = mode == 2 ? 1 : 0;
        // Adding the difference keeps the count exact whether or not the walk had already flagged
        // this end.
        set += first - flags[0];
        flags[0] = first;
        // With -1 divisions, start and end are the same index, and the end must not overwrite what
        // was just set for the start.
        if (d + 1 > 0) {
            set += last - flags[d + 1];
            flags[d + 1] = last;
        }
    }
    *count = static_cast<INT16>(set);
    return flags;
}

// ---- Texts ---------------------------------------------------------------

}  // namespace

namespace vzlayout {

// The storage pointer is reinterpreted as the DataBinding around it, so this holds only for an
// access whose storage sits at the very start of a DataBinding.
const GraphDataInfo *InfoOf(const DataAccess *access) {
    if (!access || !access->pStorage) return nullptr;
    return &reinterpret_cast<const DataBinding *>(access->pStorage)->info;
}

// Formats one label into its 256 bytes: the engine's formats below 60, the
// host's hook from 60 on (the engine's General format without a hook).
void FormatLabel(const GraphDataInfo *info, REAL value, INT16 code, INT16 objectId, INT16 first, INT16 second,
                 char *text) {
    text[0] = '\0';
    // A host code needs both the info and its hook. If either is absent, the same code goes on to
    // StdFormat.
    if (code >= 60 && info && info->pfnNumFormat) {
        info->pfnNumFormat(value, text, kTextSize, code, objectId, first, second, info->pContext);
    } else {
        StdFormat(value, code, text);
    }
    // Ends the string even if the hook filled the whole buffer.
    text[kTextSize - 1] = '\0';
}

}  // namespace vzlayout

namespace {

using vzlayout::FormatLabel;
using vzlayout::InfoOf;

// Picks a format code from the size of the axis range. Layout 3 overrides the range altogether.
INT16 AutoFormat(const Graph *graph, REAL range) {
    if (graph && graph->opt2D.nRiserLayout == 3) return 11;
    // The fraction is dropped before comparing, so a range of 10000.9 still counts as 10000 and
    // gets code 1, while 10001 gets 23. The sign is ignored because descending axes have a
    // negative range.
    const REAL r = std::trunc(std::fabs(range));
    if (r >= 1e9) return 17;
    if (r >= 1e7) return 35;
    if (r <= 10000) return 1;
    return 23;
}

// Numeric sets keep all their texts in one block, with ppTexts pointing into it. A non-null
// pTextBlock is also what tells DestroyScaleLabels not to free the texts one by one.
ScaleLabelSet *CreateNumSet(INT16 labels, INT32 textSlots, INT32 ticks) {
    ScaleLabelSet *set = CreateScaleLabels(labels);
    if (!set) return nullptr;
    set->pTextBlock = AllocArray<char>(textSlots * kTextSize);
    set->pTicks = AllocArray<INT16>(ticks);
    if (!set->pTextBlock || !set->pTicks) {
        DestroyScaleLabels(set);
        return nullptr;
    }
    return set;
}

// Writes text and position for one slot of a numeric set. `slot` is the next free slot, advanced
// by BuildNumeric and not by Put.
struct NumLabeler {
    ScaleLabelSet *set;
    const GraphDataInfo *info;
    const NumAxis *axis;
    INT16 code;
    bool log;
    INT16 slot;

    void Put(INT16 slotIndex, REAL value, INT16 position) {
        char *text = set->pTextBlock + static_cast<INT32>(slotIndex) * kTextSize;
        // On a log axis the values are exponents, so 2 is printed as 100. Only the text is
        // converted; the position passed in was computed from the exponent, which keeps decades
        // evenly spaced.
        FormatLabel(info, log ? std::pow(10.0, value) : value, code, axis->nLabelObjectId, slotIndex, -3,
                    text);
        set->ppTexts[slotIndex] = text;
        set->pPositions[slotIndex] = position;
    }
};

// The numeric builders' shared walk: interior point i (1..divisions) is at
// value(i); the ends at the drawing-order start and end.
template <typename ValueAt>
ScaleLabelSet *BuildNumeric(const GraphDataInfo *info, NumAxis *axis, REAL length, INT16 bLog,
                            INT16 code, INT32 textSlots, ValueAt valueAt) {
    INT16 count = 0;
    INT16 *flags = SelectScaleLabels(axis, &count);
    if (!flags) return nullptr;
    const INT32 d = axis->nDivisions < -1 ? -1 : axis->nDivisions;
    // One slot more than the labels is allocated as the closing slot, and it stays zeroed. No
    // selected label means no set, so callers get null then as well as on a failed allocation.
    ScaleLabelSet *set = count > 0 ? CreateNumSet(static_cast<INT16>(count + 1),
                                                  textSlots > count + 1 ? textSlots : count + 1, d + 2)
                                   : nullptr;
    if (!set) {
        FreeIf(flags);
        return nullptr;
    }
    // Start and range follow the drawing order, so on a descending axis the range is negative and
    // (v - start) / range still runs from 0 to 1. A value of 25 on an axis from 0 to 100 with
    // length 1000 gives 250. A zero range puts interior points at 0.
    const REAL start = axis->fDrawStart;
    const REAL range = axis->fDrawEnd - start;
    const auto where = [&](REAL v) {
        return vzlayout::TruncPos(range != 0 ? (v - start) / range * length : 0);
    };
    // Slot 0 is reserved when the start is labelled, so interior labels begin at 1 and the set
    // ends up in drawing order: start, interior points, end.
    NumLabeler out{set, info, axis, code, bLog != 0, static_cast<INT16>(flags[0] ? 1 : 0)};
    for (INT32 i = 1; i <= d; ++i) {
        if (!flags[i]) continue;
        out.Put(out.slot++, valueAt(i), where(valueAt(i)));
    }
    if (flags[0]) out.Put(0, start, 0);
    if (d + 1 > 0 && flags[d + 1]) out.Put(out.slot++, axis->fDrawEnd, vzlayout::TruncPos(length));
    FreeIf(flags);
    return set;
}

// ---- Ordinal names -------------------------------------------------------

INT16 ItemCount(DataAccess *access, INT16 kind) {
    return kind == 1 ? AccSeriesCount(access) : AccGroupsCount(access);
}

// The name of series or group i into 256 bytes; false when not available.
bool ReadName(DataAccess *access, INT16 kind, INT16 i, char *name) {
    name[0] = '\0';
    if (kind == 1) {
        // Reading a name moves the accessor's current series, or current group below, and does not
        // restore it.
        if (AccSetCurSeries(access, i) != 0) return false;
        return AccSeriesItemAsString(access, name, 0) == 0;
    }
    if (AccSetCurGroups(access, i) != 0) return false;
    return AccGroupsItemAsString(access, name, 0) == 0;
}

// Each copy is an allocation of its own, owned by the set that stores it and freed by
// DestroyScaleLabels.
char *CloneRange(const char *text, size_t n) {
    char *copy = static_cast<char *>(_AllocPtr(static_cast<INT32>(n + 1), kModule, __LINE__));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Where a wrapped line ends within `rest`.
size_t WrapCut(const char *rest, size_t width, bool shortName) {
    const size_t len = std::strlen(rest);
    if (shortName) {
        // A short name breaks at the last space at or before the width. "North Sea Oil" at width 7
        // is cut after "North", leaving "Sea Oil", which is exactly 7 long.
        for (size_t i = (width < len ? width : len); i > 0; --i)
            if (rest[i] == ' ') return i;
        if (rest[0] == ' ') return 0;
    }
    // A long name breaks at the first space at or after the width, so lines may run over it but
    // words stay whole. At width 6, "North Sea Oil" gives "North Sea" and then "Oil".
    const char *next = std::strchr(rest + (width < len ? width : len), ' ');
    return next ? static_cast<size_t>(next - rest) : len;
}

// Cuts a name into up to `lines` texts at slots first..; false when out of
// memory.
bool WrapName(ScaleLabelSet *set, INT32 first, const char *name, INT16 lines, size_t width) {
    // A name counts as short when it has fewer characters than all its lines hold together; this
    // decides which way WrapCut looks for a space.
    const bool shortName = std::strlen(name) < width * lines;
    const char *rest = name;
    for (INT16 line = 0; line < lines && *rest; ++line) {
        // The last line takes everything that remains, so no word is lost. If the name runs out
        // earlier, the remaining slots stay null.
        const size_t cut = (line == lines - 1) ? std::strlen(rest) : WrapCut(rest, width, shortName);
        if (!(set->ppTexts[first + line] = CloneRange(rest, cut))) return false;
        rest += cut;
        while (*rest == ' ') ++rest;
    }
    return true;
}

// On the ticks, n items span n - 1 gaps from 0 to the full length; otherwise each sits in the
// middle of one of n equal bands. For n = 5 and length 1000 that is pitch 250 from 0, or pitch 200
// from 100. Off the ticks n must not be zero.
void Pitch(INT16 n, bool onTicks, REAL length, REAL *pitch, REAL *first) {
    if (onTicks) {
        *pitch = n >= 2 ? length / (n - 1) : 0;
        *first = 0;
    } else {
        *pitch = length / n;
        *first = *pitch / 2;
    }
}

struct ExactPlan {
    INT16 n, lead, trail, every, lines, count;
};

// Turns the caller's thinning options into values the fill functions can loop on: skips not
// negative, stride and lines at least 1.
ExactPlan PlanExact(INT16 n, INT16 lead, INT16 trail, INT16 every, INT16 lines) {
    ExactPlan p{n, lead < 0 ? INT16(0) : lead, trail < 0 ? INT16(0) : trail,
                every < 1 ? INT16(1) : every, lines < 1 ? INT16(1) : lines, 0};
    if (p.lead + p.trail > n) p.lead = p.trail = 0;
    // The lead is an offset within one stride, so one that reaches the stride is dropped. This
    // also keeps the sum below from going negative.
    if (p.every <= p.lead) p.lead = 0;
    // (n - lead) / every, rounded up. For n = 10, lead 1 and every 3 it is (3 - 1 - 1 + 10) / 3 =
    // 3, the items 1, 4 and 7. It can be 0 when the lead equals n.
    p.count = static_cast<INT16>((p.every - p.lead - 1 + n) / p.every);
    return p;
}

size_t LineWidth(DataAccess *access, INT16 kind, const ExactPlan &p) {
    if (p.lines < 2) return 255;
    size_t longest = 0;
    char name[kTextSize];
    for (INT32 j = p.lead; j < p.n - p.trail; j += p.every) {
        if (ReadName(access, kind, static_cast<INT16>(j), name) && std::strlen(name) > longest)
            longest = std::strlen(name);
    }
    // The longest name divided by the lines, rounded up: 13 characters on 2 lines give 7. The
    // floor of 1 covers the case where no name could be read.
    const size_t width = (longest + p.lines - 1) / p.lines;
    return width < 1 ? 1 : width;
}

bool FillExactTexts(ScaleLabelSet *set, DataAccess *access, INT16 kind, const ExactPlan &p,
                    INT16 wrap) {
    const size_t width = LineWidth(access, kind, p);
    char name[kTextSize];
    INT32 item = 0;
    for (INT32 j = p.lead; j < p.n && item < p.count; j += p.every, ++item) {
        // An unreadable name leaves its slots null but still uses up its item, so later texts stay
        // in step with their positions.
        if (!ReadName(access, kind, static_cast<INT16>(j), name)) continue;
        const INT32 slot = item * p.lines;
        if (p.lines < 2) {
            if (!(set->ppTexts[slot] = CloneRange(name, std::strlen(name)))) return false;
        } else if (wrap == 1 && !WrapName(set, slot, name, p.lines, width)) {
            return false;
        }
    }
    return true;
}

// The pitch is taken over all n items, not just the labelled ones, so thinned labels stay at their
// own item. All lines of one label share a position.
void FillExactPositions(ScaleLabelSet *set, const ExactPlan &p, bool onTicks, REAL length) {
    REAL pitch = 0, offset = 0;
    Pitch(p.n, onTicks, length, &pitch, &offset);
    const INT32 total = static_cast<INT32>(p.count) * p.lines + 1;
    INT32 written = 0;
    INT32 j = p.lead;
    for (; j < p.n - p.trail && written + p.lines <= total; j += p.every) {
        for (INT16 line = 0; line < p.lines; ++line)
            set->pPositions[written++] = vzlayout::RoundPos(j * pitch + offset);
    }
    // The closing slot gets the position one stride after the last label. With 10 items off the
    // ticks, length 1000, lead 1 and every 3, the labels sit at 150, 450 and 750 and the closing
    // slot at 1050.
    if (written < total) set->pPositions[written] = vzlayout::RoundPos(j * pitch + offset);
}

}  // namespace

extern "C" {

// The count includes the closing slot. The text block, ticks and half widths are not allocated
// here and stay null.
ScaleLabelSet *CreateScaleLabels(INT16 count) {
    ScaleLabelSet *set = AllocArray<ScaleLabelSet>(1);
    if (!set) return nullptr;
    set->nCount = count;
    set->ppTexts = AllocArray<char *>(count);
    set->pPositions = AllocArray<INT16>(count);
    set->ppPaths = AllocArray<INT16 *>(count);
    if (!set->ppTexts || !set->pPositions || !set->ppPaths) {
        DestroyScaleLabels(set);
        return nullptr;
    }
    return set;
}

// Accepts null and partly built sets, which the builders' failure paths depend on. nCount bounds
// what is freed, so it must cover every slot that owns a text or a path.
void DestroyScaleLabels(ScaleLabelSet *set) {
    if (!set) return;
    for (INT32 i = 0; i < set->nCount; ++i) {
        // Texts inside a shared block are not allocations of their own and go with the block.
        if (!set->pTextBlock && set->ppTexts) FreeIf(set->ppTexts[i]);
        if (set->ppPaths) FreeIf(set->ppPaths[i]);
    }
    FreeIf(set->pTextBlock);
    FreeIf(set->ppTexts);
    FreeIf(set->pPositions);
    FreeIf(set->pTicks);
    FreeIf(set->ppPaths);
    FreeIf(set->pHalfWidths);
    FreeIf(set);
}

ScaleLabelSet *BuildNumScaleLabels(Graph *graph, DataAccess *, NumAxis *axis, REAL length,
                                   INT16 bLog, INT16 format) {
    const REAL start = axis->fDrawStart;
    const REAL range = axis->fDrawEnd - start;
    // fStep is taken as positive, so it is negated to move from the maximum down.
    const REAL step = axis->bDescending ? -axis->fStep : axis->fStep;
    const INT16 code = format == 1 ? AutoFormat(graph, range) : format;
    ScaleLabelSet *set =
        BuildNumeric(graph ? GraphInfo(graph) : nullptr, axis, length, bLog, code, 0,
                     [&](INT32 i) { return start + i * step; });
    if (!set) return nullptr;
    // Ticks cover every division point, labelled or not. From 0 to 100 with step 25, 3 divisions
    // and length 1000 they are 0, 250, 500, 750 and 1000; descending, step and range are both
    // negative and the result is the same.
    for (INT32 k = 0; k < axis->nDivisions + 2; ++k)
        set->pTicks[k] = vzlayout::TruncPos(range != 0 ? length * step * k / range : 0);
    return set;
}

ScaleLabelSet *BuildOddNumScaleLabels(DataAccess *access, NumAxis *axis, REAL length, INT16 bLog,
                                      INT16 format) {
    const bool des = axis->bDescending != 0;
    const REAL start = axis->fDrawStart;
    const REAL range = axis->fDrawEnd - start;
    // The partial interval that counts is the one next to the drawing start, which is the last one
    // on a descending axis. Zero means there is none, and a full step is used. With start 3, first
    // interval 2 and step 5 the points are 5, 10, 15.
    const REAL partial = des ? axis->fLastInterval : axis->fFirstInterval;
    const REAL firstStep = partial != 0 ? partial : axis->fStep;
    const REAL step = des ? -axis->fStep : axis->fStep;
    const REAL first = start + (des ? -firstStep : firstStep);
    const auto valueAt = [&](INT32 i) { return first + (i - 1) * step; };
    ScaleLabelSet *set =
        BuildNumeric(InfoOf(access), axis, length, bLog, format, axis->nDivisions + 2, valueAt);
    if (!set) return nullptr;
    const INT32 d = axis->nDivisions;
    set->pTicks[0] = 0;
    for (INT32 i = 1; i <= d; ++i)
        set->pTicks[i] = vzlayout::TruncPos(range != 0 ? (valueAt(i) - start) / range * length : 0);
    // The end tick is set from the length directly, since the last interval need not be a full
    // step.
    if (d + 1 > 0) set->pTicks[d + 1] = vzlayout::TruncPos(length);
    return set;
}

ScaleLabelSet *BuildOrdScaleLabels(DataAccess *access, INT16 bOnTicks, REAL length, INT16 kind) {
    const INT16 n = ItemCount(access, kind);
    if (n < 1) return nullptr;
    ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(n + 1));
    if (!set) return nullptr;
    char name[kTextSize];
    INT16 k = 0;
    for (INT16 i = 0; i < n; ++i) {
        // Unreadable names are passed over without leaving a gap: k counts the names kept, and the
        // pitch below divides the axis among those alone.
        if (!ReadName(access, kind, i, name)) continue;
        if (!(set->ppTexts[k++] = CloneRange(name, std::strlen(name)))) {
            DestroyScaleLabels(set);
            return nullptr;
        }
    }
    // With no names only the closing slot remains. Returning here also keeps Pitch from dividing
    // by zero.
    if (k == 0) {
        set->nCount = 1;
        return set;
    }
    REAL pitch = 0, first = 0;
    Pitch(k, bOnTicks != 0, length, &pitch, &first);
    for (INT16 i = 0; i < n; ++i) set->pPositions[i] = vzlayout::TruncPos(first + i * pitch);
    // Lowering the count is safe for freeing because texts were stored only in slots below k.
    set->nCount = static_cast<INT16>(k + 1);
    return set;
}

ScaleLabelSet *BuildOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length,
                                        INT16 kind, INT16 leadSkip, INT16 trailSkip, INT16 every,
                                        INT16 bWrap, INT16 lines) {
    const INT16 n = ItemCount(access, kind);
    if (n < 1) return nullptr;
    const ExactPlan p = PlanExact(n, leadSkip, trailSkip, every, lines);
    // Computed in 32 bits because labels times lines can exceed an INT16: 5000 labels on 7 lines
    // need 35001 slots, and the request is refused.
    const INT32 total = static_cast<INT32>(p.count) * p.lines + 1;
    if (p.count < 1 || total > 32767) return nullptr;
    ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(total));
    if (!set) return nullptr;
    if (!FillExactTexts(set, access, kind, p, bWrap)) {
        DestroyScaleLabels(set);
        return nullptr;
    }
    FillExactPositions(set, p, bOnTicks != 0, length);
    return set;
}

// Labels each stack with the text of its header cell. The cell's row and column are looked up once
// and apply to every page, and page i belongs to stack i.
ScaleLabelSet *BuildOrdScaleLabelsExactFromStacks(Graph *graph, DataAccess *, INT16, REAL, INT16) {
    const INT16 n = graph->nStackCount;
    if (n < 1) return nullptr;
    ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(n + 1));
    if (!set) return nullptr;
    INT16 row = 0, column = 0;
    DLGetStacksHeaderPos(graph, &row, &column);
    const DataStorage &storage = graph->data.storage;
    char text[VDM_TEXT_BYTES];
    for (INT16 i = 0; i < n; ++i) {
        // A stack without a page of its own has an empty label.
        text[0] = '\0';
        if (storage.pPageNumbers && i < storage.nPages) {
            VdmCell cell{};
            GetCellRecord(storage.pPageNumbers[i], row, column, &cell);
            GetCellAsString(&cell, text);
        }
        if (!(set->ppTexts[i] = CloneRange(text, std::strlen(text)))) {
            DestroyScaleLabels(set);
            return nullptr;
        }
    }
    return set;
}

ScaleLabelSet *BuildHalvornMDOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length,
                                                 INT16 kind, INT16, INT16, INT16, INT16, INT16,
                                                 INT16) {
    const INT16 n = ItemCount(access, kind);
    if (n < 1) return nullptr;
    ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(n + 1));
    if (!set) return nullptr;
    char name[kTextSize];
    for (INT16 i = 0; i < n; ++i) {
        // A name that cannot be read leaves a null text at its own index, so the other labels keep
        // their places.
        if (AccSetCurGroups(access, i) != 0 || AccHalvornMDBaseGroupsItemAsString(access, name, 0) != 0)
            continue;
        if (!(set->ppTexts[i] = CloneRange(name, std::strlen(name)))) {
            DestroyScaleLabels(set);
            return nullptr;
        }
    }
    // Off the ticks each slot is one virtual unit wider than its share.
    const REAL pitch = bOnTicks ? (n > 1 ? length / n : 0) : length / n + 1;
    // With 4 items and length 1000, the ticks case gives 0, 250, 500, 750, as the pitch divides by
    // n and not n - 1. Off the ticks the pitch is 251, so positions start at 125.5 and go on to
    // 376.5 before truncation.
    const REAL first = bOnTicks ? 0 : pitch / 2;
    for (INT16 i = 0; i < n; ++i) set->pPositions[i] = vzlayout::TruncPos(first + i * pitch);
    return set;
}

}  // extern "C"
