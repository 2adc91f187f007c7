// The nested-category axis: each group's own label next to the axis and,
// further out, one row per enclosing level, each label centred under the
// run of groups it spans. DoHalvornMDOrdAxis takes the levels from the
// host's description of every group; DoMDOrdAxis builds them level by level
// from the data's level tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "drawenv.h"
#include "graph.h"
#include "vz_axes.h"
#include "vz_scale.h"
#include "vz_codes.h"

namespace {

using vzlayout::Saturate16;

constexpr char kModule[] = "C2d_mdax";
constexpr INT16 kBaseRow = 364;
constexpr INT16 kFirstLevelRow = 363;
constexpr INT32 kVirtMin = -16383;
constexpr INT32 kVirtMax = 16383;
constexpr INT32 kVirtY1TitleEdge = -15383;
constexpr INT32 kLabelGap = 400;
constexpr INT32 kFarGapDown45 = 20;
constexpr INT16 kOrientDown45 = 128;
constexpr INT16 kMostOrdItems = 127;
constexpr INT16 kRotatedOrStacked = 0xfa;
constexpr INT16 kLevelFontBit = 0x2;
constexpr INT16 kBracketBit = 0x4;
using vzcodes::kNoDetect;
constexpr INT32 kTwoLineMostSize = 800;
// Nodes the level walk may visit: far beyond any range a level's item
// count (an INT16) allows, so only a wild table reaches it.
constexpr INT32 kMostWalkSteps = 1 << 22;

struct FreeSet {
    void operator()(ScaleLabelSet *set) const { DestroyScaleLabels(set); }
};
using SetPtr = std::unique_ptr<ScaleLabelSet, FreeSet>;

void TextSize(DrawEnvironment *env, FontInst *font, const char *text, INT32 *w, INT32 *h) {
    INT16 width = 32767, height = 32767;
    Get1LabelDimensions(env, text, font, &width, &height);
    *w = std::max<INT16>(width, 0);
    *h = std::max<INT16>(height, 0);
}

// ---- Labels of one nested level from the level tables ---------------------

// Whether two paths name the same item of `level` under the same enclosing
// items: runs of one level never merge across a change further out.
bool SameItem(const INT16 *a, const INT16 *b, INT16 level, INT16 levels) {
    for (INT16 m = level; m <= levels; ++m)
        if (a[m - 1] != b[m - 1]) return false;
    return true;
}

// Walks the index paths from the outermost level down to the chosen one,
// collecting one label per item of that level, up to the last-item path.
struct LevelWalk {
    DataAccess *access;
    ScaleLabelSet *set;
    INT16 level, levels, lines, capacity;
    const INT16 *first;      // first-item table, or null
    INT16 last[MD_MAX_LEVELS];
    INT16 path[MD_MAX_LEVELS] = {};
    INT16 labels = 0;
    INT32 steps = 0;
    bool failed = false;

    bool AtLast() const { return SameItem(path, last, level, levels); }

    bool Emit() {
        char text[VDM_TEXT_BYTES];
        AccGetMDItemText(access, path, text, 0);
        text[VDM_TEXT_BYTES - 1] = '\0';
        const INT32 slot = static_cast<INT32>(labels) * lines;
        const size_t n = std::strlen(text);
        char *copy = static_cast<char *>(_AllocPtr(static_cast<INT32>(n + 1), kModule, __LINE__));
        INT16 *copyPath =
            static_cast<INT16 *>(_AllocPtrClear(static_cast<INT32>(sizeof path), kModule, __LINE__));
        if (!copy || !copyPath) {
            if (copy) _FreePtr(copy, kModule, __LINE__);
            if (copyPath) _FreePtr(copyPath, kModule, __LINE__);
            failed = true;
            return true;
        }
        std::memcpy(copy, text, n + 1);
        std::memcpy(copyPath, path, sizeof path);
        set->ppTexts[slot] = copy;
        set->ppPaths[slot] = copyPath;
        ++labels;
        return AtLast() || labels >= capacity;
    }

    // True when the walk is over.
    bool Walk(INT16 m, bool firstDescent) {
        const INT16 size = AccGetMDDimSize(access, m);
        const INT16 start = firstDescent && first ? std::max<INT16>(first[m - 1], 1) : INT16{1};
        for (INT16 i = start; i <= size && i > 0; ++i) {
            if (++steps > kMostWalkSteps) return true;
            path[m - 1] = i;
            if (m == level ? Emit() : Walk(static_cast<INT16>(m - 1), firstDescent && i == start)) return true;
        }
        return false;
    }
};

// Positions of a level's labels: evenly spread, or each at the middle of the
// run of finer labels that lie under it.
void SpreadPositions(ScaleLabelSet *set, INT16 labels, INT16 lines, bool onTicks, REAL length) {
    REAL pitch = 0, offset = 0;
    if (onTicks) {
        pitch = labels >= 2 ? length / (labels - 1) : 0;
    } else {
        pitch = length / labels;
        offset = pitch / 2;
    }
    for (INT32 j = 0; j < labels; ++j)
        for (INT16 l = 0; l < lines; ++l) set->pPositions[j * lines + l] = vzlayout::RoundPos(offset + j * pitch);
    set->pPositions[static_cast<INT32>(labels) * lines] = vzlayout::RoundPos(offset + labels * pitch);
}

bool PositionsFromFiner(ScaleLabelSet *set, const ScaleLabelSet *finer, INT16 labels, INT16 lines, INT16 level,
                        INT16 levels) {
    set->pHalfWidths =
        static_cast<INT16 *>(_AllocPtrClear(static_cast<INT32>(sizeof(INT16)) * set->nCount, kModule, __LINE__));
    if (!set->pHalfWidths) return false;
    const INT32 finerLabels = std::max<INT32>(finer->nCount - 1, 0);
    INT32 j = 0, k = 0;
    INT16 middle = 0;
    while (k < finerLabels && j < labels) {
        if (!finer->ppPaths || !finer->ppPaths[k]) {
            ++k;
            continue;
        }
        const INT16 *path = finer->ppPaths[k];
        const INT16 firstPos = finer->pPositions[k];
        INT16 lastPos = firstPos;
        for (++k; k < finerLabels; ++k) {
            if (!finer->ppPaths[k]) continue;
            if (!SameItem(finer->ppPaths[k], path, level, levels)) break;
            lastPos = finer->pPositions[k];
        }
        middle = static_cast<INT16>((INT32{firstPos} + lastPos) / 2);
        for (INT16 l = 0; l < lines; ++l) {
            set->pPositions[j * lines + l] = middle;
            set->pHalfWidths[j * lines + l] = static_cast<INT16>(lastPos - middle);
        }
        ++j;
    }
    // Labels without finer labels under them sit where the last run did.
    for (; j < labels; ++j)
        for (INT16 l = 0; l < lines; ++l) set->pPositions[j * lines + l] = middle;
    set->pPositions[static_cast<INT32>(labels) * lines] = finer->nCount > 0 ? finer->pPositions[finer->nCount - 1] : 0;
    return true;
}

// ---- The axis from the host's description of each group -------------------

// A level's run: how many groups it has seen since its last label, where
// its first group's base label stood, and how many labels its row holds.
struct LevelRun {
    INT32 seen = 0;
    Box16 first{};
    INT16 drawn = 0;
};

// Where a row lies across the axis, fixed by its first label: horizontal
// rows by their top and height, vertical rows by their right edge and the
// widest label drawn in them.
struct Row {
    bool placed = false;
    INT32 edge = 0, extent = 0;
    FontInst font{};
};

struct NestedAxis {
    DrawEnvironment *env;
    Graph *graph;
    NumAxis *axis;
    FontInst font;
    bool vertical, stagger, twoLine, autoFit;
    INT32 nearEdge, farEdge;
    REAL pitch;
    INT32 labelW, labelH;
    INT32 baseBottom = kVirtMax;   // horizontal: lowest base label bottom
    LevelRun runs[MD_MAX_LEVELS];
    Row rows[MD_MAX_LEVELS];

    // The base label's box of group g centred at `at` along the axis.
    Box16 BaseBox(INT32 at, INT16 g) const {
        if (!vertical) {
            const INT32 width = twoLine ? static_cast<INT32>(pitch * 0.95) : labelW;
            const INT32 top = nearEdge - kLabelGap - (stagger && (g & 1) ? labelH : 0);
            return {Saturate16(at - width / 2), Saturate16(top), Saturate16(at - width / 2 + width),
                    Saturate16(top - labelH)};
        }
        const INT32 right = nearEdge - kLabelGap;
        return {Saturate16(right - labelW), Saturate16(at + labelH / 2), Saturate16(right),
                Saturate16(at + labelH / 2 - labelH)};
    }

    // The same label beyond the far edge.
    Box16 FarBox(const Box16 &near) const {
        const INT32 gap = font.nOrient == kOrientDown45 ? kFarGapDown45 : kLabelGap;
        if (!vertical) {
            const INT32 height = near.top - near.bottom;
            return {near.left, Saturate16(farEdge + gap + height), near.right, Saturate16(farEdge + gap)};
        }
        return {Saturate16(farEdge + gap), near.top, Saturate16(farEdge + gap + labelW), near.bottom};
    }

    INT16 DrawBase(Box16 *box, const char *text, INT16 series, INT16 g) {
        if (twoLine) return DrawMultiLineLabel(env, &font, box, text, kBaseRow, series, g, 2, nullptr);
        return vzlayout::DrawAxisLabel(env, graph, &font, *box, text, kBaseRow, series, g);
    }

    // The font of level k's row: its level font when the graph asks for
    // those, grown by the autofit from the base labels' size.
    FontInst RowFont(INT16 k) const {
        FontInst f = font;
        const auto &fonts = graph->levelFonts;
        if ((graph->opt2D.nOptions & kLevelFontBit) && k - 1 < VarCount(fonts) && fonts.items[k - 1].p) {
            f = *fonts.items[k - 1].p;
            f.nHJust = font.nHJust;
            f.nVJust = font.nVJust;
        }
        if (autoFit)
            f.nSize = Saturate16(static_cast<INT32>(std::abs(static_cast<INT32>(font.nSize)) * (vertical ? 1.1 : 1.15)));
        return f;
    }

    // Fixes row k (and any row inside it not yet fixed) across the axis.
    Row &PlaceRow(INT16 k) {
        Row &row = rows[k];
        if (row.placed) return row;
        row.placed = true;
        row.font = RowFont(k);
        if (vertical) {
            const INT32 innerLeft = k == 1 ? nearEdge - kLabelGap - labelW
                                           : PlaceRow(static_cast<INT16>(k - 1)).edge - rows[k - 1].extent;
            row.edge = innerLeft - (15 * k + 215);
            return row;
        }
        INT32 innerBottom;
        if (k > 1) {
            const Row &inner = PlaceRow(static_cast<INT16>(k - 1));
            innerBottom = inner.edge - inner.extent;
        } else if (stagger) {
            innerBottom = static_cast<INT32>(nearEdge - kLabelGap - labelH - 1.2 * labelH);
        } else {
            innerBottom = std::min<INT32>(baseBottom, nearEdge - kLabelGap - labelH);
        }
        row.edge = innerBottom - 15 * k;
        // The row is as high as its font, or as its text where the face
        // draws taller than the size: rows further out must not overlap it.
        INT32 w = 0, h = 0;
        TextSize(env, &row.font, "Xg", &w, &h);
        row.extent = std::max(std::abs(static_cast<INT32>(row.font.nSize)), h);
        return row;
    }

    // Two three-point brackets beside a row label, from the row inside it
    // out to the span's ends, where there is room.
    INT16 Brackets(INT16 k, const Box16 &box, INT32 from, INT32 to) {
        LineInst *line = vzlayout::AxisTableLine(graph, axis->majorTick.nLine);
        INT16 status = 0;
        if (!vertical) {
            const INT16 inner = Saturate16(rows[k].edge + 15 * k);
            const INT16 mid = Saturate16((INT32{box.top} + box.bottom) / 2);
            if (box.left - from > 60) {
                const INT16 p[6] = {Saturate16(from), inner, Saturate16(from), mid, Saturate16(box.left - 30), mid};
                status = DrawPolyline(env, nullptr, line, nullptr, 3, p, kNoDetect, -3, -3, nullptr, 0);
            }
            if (status == 0 && to - box.right > 60) {
                const INT16 p[6] = {Saturate16(box.right + 30), mid, Saturate16(to), mid, Saturate16(to), inner};
                status = DrawPolyline(env, nullptr, line, nullptr, 3, p, kNoDetect, -3, -3, nullptr, 0);
            }
            return status;
        }
        const INT16 inner = Saturate16(rows[k].edge + 15 * k + 215);
        const INT16 mid = Saturate16((INT32{box.left} + box.right) / 2);
        if (from - box.top > 50) {
            const INT16 p[6] = {inner, Saturate16(from), mid, Saturate16(from), mid, Saturate16(box.top + 25)};
            status = DrawPolyline(env, nullptr, line, nullptr, 3, p, kNoDetect, -3, -3, nullptr, 0);
        }
        if (status == 0 && box.bottom - to > 50) {
            const INT16 p[6] = {mid, Saturate16(box.bottom - 25), mid, Saturate16(to), inner, Saturate16(to)};
            status = DrawPolyline(env, nullptr, line, nullptr, 3, p, kNoDetect, -3, -3, nullptr, 0);
        }
        return status;
    }

    // The label of level k over the run that ends with the group whose base
    // label is `last`.
    INT16 DrawLevel(INT16 k, const Box16 &last, const char *text, INT16 series) {
        LevelRun &run = runs[k];
        Row &row = PlaceRow(k);
        INT32 w = 0, h = 0;
        TextSize(env, &row.font, text, &w, &h);
        Box16 box;
        INT32 from, to;
        if (!vertical) {
            from = run.first.left;
            to = last.right;
            const INT32 centre = (from + to) / 2;
            box = {Saturate16(centre - w / 2), Saturate16(row.edge), Saturate16(centre - w / 2 + w),
                   Saturate16(row.edge - row.extent)};
        } else {
            from = run.first.top;
            to = last.bottom;
            const INT32 centre = (from + to) / 2;
            box = {Saturate16(row.edge - w), Saturate16(centre + h / 2), Saturate16(row.edge),
                   Saturate16(centre + h / 2 - h)};
            row.extent = std::max(row.extent, w);
        }
        axis->nLabelObjectId = static_cast<INT16>(kBaseRow + k);
        INT16 status = vzlayout::DrawAxisLabel(env, graph, &row.font, box, text, static_cast<INT16>(kBaseRow + k),
                                               series, run.drawn);
        ++run.drawn;
        if (status == 0 && (graph->opt2D.nOptions & kBracketBit)) status = Brackets(k, box, from, to);
        return status;
    }

    // The outermost coordinate the rows reached below a horizontal axis.
    INT32 LowestEdge() const {
        INT32 low = baseBottom;
        for (const Row &row : rows)
            if (row.placed) low = std::min(low, row.edge - row.extent);
        return low;
    }
};

}  // namespace

extern "C" {

ScaleLabelSet *BuildMDOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length, INT16, INT16, INT16,
                                          INT16, INT16, INT16 lines, ScaleLabelSet *finer) {
    SetPtr finerOwned(finer);
    if (!access) return nullptr;
    const INT16 level = AccGetMDLevel(access);
    const INT16 levels = AccGetMDDimCount(access);
    if (level < 1 || level > levels) return nullptr;
    if (AccGetMDItemCount(access) == 0) return nullptr;
    const INT32 first = AccGetMDFirstItem(access), last = AccGetMDLastItem(access);
    if (last < first) return nullptr;
    lines = std::max<INT16>(lines, 1);
    const INT32 capacity = last - first + 1;
    if (capacity * lines + 1 > 32767) return nullptr;
    SetPtr set(CreateScaleLabels(static_cast<INT16>(capacity * lines + 1)));
    if (!set) return nullptr;

    const GraphDataInfo *info = vzlayout::InfoOf(access);
    LevelWalk walk{access, set.get(), level, levels, lines, static_cast<INT16>(capacity),
                   info ? info->pLevelPositions : nullptr, {}};
    for (INT16 m = level; m <= levels; ++m)
        walk.last[m - 1] = info && info->pLevelCounts ? info->pLevelCounts[m - 1] : AccGetMDDimSize(access, m);
    walk.Walk(levels, true);
    if (walk.failed || walk.labels == 0) return nullptr;
    set->nCount = static_cast<INT16>(walk.labels * lines + 1);
    if (finerOwned) {
        if (!PositionsFromFiner(set.get(), finerOwned.get(), walk.labels, lines, level, levels)) return nullptr;
    } else {
        SpreadPositions(set.get(), walk.labels, lines, bOnTicks != 0, length);
    }
    return set.release();
}

INT16 DoMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box, INT16 depth,
                  INT16 orientation, INT16 kind) {
    if (!env || !graph || !access || !axis || !box) return 7;
    if (axis->nDisplayMode == 0) return 0;
    const bool vertical = orientation == 1;
    const INT16 start = vertical ? box->bottom : box->left;
    const INT32 length = vertical ? INT32{box->top} - box->bottom : INT32{box->right} - box->left;
    const Box16 saved = *box;
    const INT16 savedId = axis->nLabelObjectId;
    const INT16 levels = AccGetMDDimCount(access);
    FontInst *base = axis->pLabelFont ? axis->pLabelFont : &graph->LObj.fonts[kFont272];
    const auto levelFont = [&](INT16 level) {
        const auto &fonts = graph->levelFonts;
        if ((graph->opt2D.nOptions & kLevelFontBit) && level > 1 && level - 2 < VarCount(fonts) &&
            fonts.items[level - 2].p)
            return static_cast<FontInst *>(fonts.items[level - 2].p);
        return base;
    };
    SetPtr set;
    INT16 status = 0;
    for (INT16 level = 1; level <= levels && status == 0; ++level) {
        AccSetMDLevel(access, level);
        set.reset(BuildMDOrdScaleLabelsExact(access, axis->bOnTicks, static_cast<REAL>(length), 0, 0, 0, 0, 0, 1,
                                             set.release()));
        if (!set) {
            status = 8;
            break;
        }
        axis->nLabelObjectId = static_cast<INT16>(kFirstLevelRow + level);
        // A vertical axis runs downwards from its top; the next level reads
        // the positions as built.
        const auto mirror = [&] {
            if (vertical)
                for (INT16 k = 0; k < set->nCount; ++k)
                    set->pPositions[k] = Saturate16(length - set->pPositions[k]);
        };
        if (axis->nDisplayMode != 2) {
            mirror();
            status = DoAxisText(env, graph, levelFont(level), axis, box, depth, set.get(), orientation, 1, access, 1,
                                level);
            if (status == 0 && level == 1 && !graph->opt2D.bDepthLook && set->nCount - 1 >= 1 &&
                set->nCount - 1 <= kMostOrdItems) {
                const Box16 &b = saved;
                status = DoOrdGridLines(env, graph, access, axis, set.get(), kind, orientation, 1,
                                        vertical ? b.left : b.bottom, vertical ? b.right : b.top, start,
                                        Saturate16(start + length));
            }
            mirror();
        }
        // The next level's row lies beyond this one.
        const INT32 step = 8 * level + 142 + std::abs(static_cast<INT32>(levelFont(level + 1)->nSize));
        if (vertical)
            box->left = Saturate16(box->left - step);
        else
            box->bottom = Saturate16(box->bottom - step);
    }
    set.reset();
    *box = saved;
    axis->nLabelObjectId = savedId;
    if (status == 0 && !graph->opt2D.bDepthLook) status = vzlayout::DrawOrdAxisLines(env, graph, axis, *box, orientation);
    return status;
}

INT16 DoHalvornMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box,
                         INT16 depth, INT16 orientation, INT16 kind) {
    if (!env || !graph || !access || !axis || !box) return 7;
    if (axis->nDisplayMode == 0) return 0;
    const bool vertical = orientation == 1;
    const INT32 start = vertical ? box->bottom : box->left;
    const INT32 length = vertical ? INT32{box->top} - box->bottom : INT32{box->right} - box->left;
    const INT32 nearEdge = vertical ? box->left : box->bottom;
    const INT32 farEdge = vertical ? box->right : box->top;
    SetPtr base(BuildHalvornMDOrdScaleLabelsExact(access, axis->bOnTicks, static_cast<REAL>(length), kind, 0, 0, 1,
                                                  axis->bWrap, 1, 0));
    const INT16 groups = AccGroupsCount(access);
    INT16 status = 0;
    if (!graph->opt2D.bDepthLook) {
        if (base && groups >= 1 && groups <= kMostOrdItems)
            status = DoOrdGridLines(env, graph, access, axis, base.get(), kind, static_cast<INT16>(vertical ? 1 : 0),
                                    1, Saturate16(nearEdge), Saturate16(farEdge), Saturate16(start),
                                    Saturate16(start + length));
        if (status == 0) status = vzlayout::DrawOrdAxisLines(env, graph, axis, *box, static_cast<INT16>(vertical ? 1 : 0));
    }
    if (status || !base || groups < 1 || axis->nDisplayMode == 2) return status;
    bool anyText = false;
    for (INT16 k = 0; k + 1 < base->nCount; ++k) anyText = anyText || base->ppTexts[k];
    if (!anyText) return 0;

    // The room the labels may take across the axis.
    const INT32 edge = vertical && vzlayout::Y1TitleTakesRoomBesideLabels(graph) ? kVirtY1TitleEdge : kVirtMin;
    INT32 d = depth ? depth : nearEdge - edge;
    const INT32 farRoom = kVirtMax - farEdge;
    if (axis->nAxisSide == 1 || (axis->nAxisSide == 2 && farRoom <= d)) d = farRoom;
    FontInst *axisFont = axis->pLabelFont ? axis->pLabelFont : &graph->LObj.fonts[kFont272];
    const bool rotated = axisFont->nOrient & kRotatedOrStacked;
    const bool stagger = axis->bStagger && !rotated;
    const bool wrap = axis->bWrap && axis->nLines > 1 && !rotated;
    REAL pitch = static_cast<REAL>(length) / groups;
    if (stagger) {
        pitch *= 2;
        d /= 2;
    }
    INT16 w, h;
    if (!vertical) {
        w = Saturate16(static_cast<INT32>(pitch * 0.95));
        h = Saturate16(d - kLabelGap);
    } else {
        w = Saturate16(std::min<INT32>(static_cast<INT32>((d - kLabelGap) * 0.94), 2500));
        h = Saturate16(static_cast<INT32>(pitch * 0.74));
    }
    vzlayout::FitOrMeasureAxisLabels(env, axis, axisFont, base.get(), &w, &h);

    NestedAxis a{env, graph, axis, *axisFont, vertical, stagger, false, axis->bAutoFit && env->bMeasureText,
                 nearEdge, farEdge, pitch, std::max<INT16>(w, 0), std::max<INT16>(h, 0), kVirtMax, {}, {}};
    a.twoLine = wrap && !stagger && std::abs(static_cast<INT32>(a.font.nSize)) <= kTwoLineMostSize;
    a.font.nHJust = 1;
    a.font.nVJust = vertical ? 1 : 2;
    const bool repeatFar = axis->nAxisSide == 1 || axis->nAxisSide == 2;
    const INT16 savedId = axis->nLabelObjectId;
    for (INT16 g = 0; g < groups && g + 1 < base->nCount && status == 0; ++g) {
        if (AccSetCurGroups(access, g) != 0) continue;
        NestedCategoryInfo info;
        std::memset(&info, 0, sizeof info);
        // A group the host cannot describe has no labels.
        if (AccHalvornMDInfo(access, &info, 0) != 0) continue;
        info.entries[0].szText[sizeof info.entries[0].szText - 1] = '\0';
        const INT16 series = static_cast<INT16>(-4 - g);
        const INT32 position = base->pPositions[g];
        const INT32 at = vertical ? start + length - position : start + position;
        const char *text = base->ppTexts[g] ? base->ppTexts[g] : info.entries[0].szText;
        Box16 label = a.BaseBox(at, g);
        axis->nLabelObjectId = kBaseRow;
        const Box16 shape = label;
        status = a.DrawBase(&label, text, series, g);
        if (!vertical) a.baseBottom = std::min<INT32>(a.baseBottom, label.bottom);
        if (status == 0 && repeatFar) {
            Box16 far = a.FarBox(shape);
            status = a.DrawBase(&far, text, series, g);
        }
        const INT16 levels = std::clamp<INT16>(info.entries[0].nLevelCount, 0, MD_MAX_LEVELS);
        for (INT16 k = 1; k < levels && status == 0; ++k) {
            info.entries[k].szText[sizeof info.entries[k].szText - 1] = '\0';
            LevelRun &run = a.runs[k];
            if (run.seen == 0) run.first = label;
            const INT32 span = std::max<INT16>(info.entries[k].nSpan, 1);
            if (++run.seen >= span) {
                run.seen = 0;
                status = a.DrawLevel(k, label, info.entries[k].szText, series);
            }
        }
    }
    axis->nLabelObjectId = savedId;
    // No label drawn (no group described): the box stays.
    if (!vertical && a.LowestEdge() != kVirtMax) box->bottom = Saturate16(a.LowestEdge());
    return status;
}

}  // extern "C"
