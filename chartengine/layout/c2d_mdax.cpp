// The nested-category axis: each group's own label next to the axis and,
// further out, one row per enclosing level, each label centred under the
// run of groups it spans. The levels come from the host's description of
// every group.
#include <algorithm>
#include <cstring>
#include <memory>

#include "drawenv.h"
#include "graph.h"
#include "vz_axes.h"
#include "vz_scale.h"

namespace {

using vzlayout::Saturate16;

constexpr INT16 kBaseRow = 364;
constexpr INT32 kVirtMin = -16383;
constexpr INT32 kLabelGap = 400;
constexpr INT16 kMostOrdItems = 127;

INT16 DrawRowLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 &box, const char *text,
                   INT16 objectId, INT16 series, INT16 group) {
    if (VarCount(graph->DLObj.vaHighLight) > 0)
        return DrawHighLightedLabel(env, graph, font, &box, text, objectId, series, group, nullptr, 0);
    return DrawLabel(env, font, &box, text, objectId, series, group, nullptr, 0);
}

void TextSize(DrawEnvironment *env, FontInst *font, const char *text, INT32 *w, INT32 *h) {
    INT16 width = 32767, height = 32767;
    Get1LabelDimensions(env, text, font, &width, &height);
    *w = std::max<INT16>(width, 0);
    *h = std::max<INT16>(height, 0);
}

// A level's run: how many groups it has seen since its last label, where
// its first group's base label stood, and how many labels its row holds.
struct LevelRun {
    INT32 seen = 0;
    Box16 first{};
    INT16 drawn = 0;
};

struct NestedAxis {
    DrawEnvironment *env;
    Graph *graph;
    NumAxis *axis;
    FontInst font;
    bool vertical;       // the axis runs vertically (a horizontal chart)
    INT32 nearEdge, start, length, pitch, depth;
    LevelRun runs[MD_MAX_LEVELS];

    // The base label's box of a group centred at `at` along the axis.
    Box16 BaseBox(INT32 at, INT32 w, INT32 h) const {
        if (!vertical) {
            const INT32 width = std::min<INT32>(w, pitch * 95 / 100);
            const INT32 top = nearEdge - kLabelGap;
            return {Saturate16(at - width / 2), Saturate16(top), Saturate16(at - width / 2 + width),
                    Saturate16(top - std::min<INT32>(h, std::max<INT32>(depth - kLabelGap, 0)))};
        }
        const INT32 right = nearEdge - kLabelGap;
        const INT32 width = std::min<INT32>({w, (depth - kLabelGap) * 94 / 100, 2500});
        const INT32 height = std::min<INT32>(h, pitch * 74 / 100);
        return {Saturate16(right - std::max<INT32>(width, 0)), Saturate16(at + height / 2), Saturate16(right),
                Saturate16(at + height / 2 - height)};
    }

    // The label of level k over the run that ends with the group whose base
    // label is `last`; rows stack outwards from the row inside them.
    INT16 DrawLevel(INT16 k, const Box16 &inner, const Box16 &last, const char *text, INT16 series) {
        LevelRun &run = runs[k];
        INT32 w = 0, h = 0;
        TextSize(env, &font, text, &w, &h);
        Box16 box;
        if (!vertical) {
            const INT32 centre = (INT32{run.first.left} + last.right) / 2;
            const INT32 top = inner.bottom - 15 * k;
            box = {Saturate16(centre - w / 2), Saturate16(top), Saturate16(centre - w / 2 + w), Saturate16(top - h)};
        } else {
            const INT32 centre = (INT32{run.first.top} + last.bottom) / 2;
            const INT32 right = inner.left - (15 * k + 215);
            box = {Saturate16(right - w), Saturate16(centre + h / 2), Saturate16(right), Saturate16(centre + h / 2 - h)};
        }
        const INT16 status =
            DrawRowLabel(env, graph, &font, box, text, static_cast<INT16>(kBaseRow + k), series, run.drawn);
        ++run.drawn;
        rowBoxes[k] = box;
        return status;
    }

    Box16 rowBoxes[MD_MAX_LEVELS]{};
};

}  // namespace

extern "C" {

INT16 DoHalvornMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box,
                         INT16 depth, INT16 orientation, INT16 kind) {
    if (!env || !graph || !access || !axis || !box) return 7;
    if (axis->nDisplayMode == 0) return 0;
    const bool vertical = orientation == 1;
    const INT32 start = vertical ? box->bottom : box->left;
    const INT32 length = vertical ? INT32{box->top} - box->bottom : INT32{box->right} - box->left;
    const INT32 nearEdge = vertical ? box->left : box->bottom;
    const INT32 farEdge = vertical ? box->right : box->top;
    std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)> base(
        BuildHalvornMDOrdScaleLabelsExact(access, axis->bOnTicks, static_cast<REAL>(length), kind, 0, 0, 1, 0, 1, 0),
        DestroyScaleLabels);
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

    NestedAxis a{env, graph, axis, axis->pLabelFont ? *axis->pLabelFont : graph->LObj.fonts[kFont272], vertical,
                 nearEdge, start, length, std::max<INT32>(length / groups, 1), 0, {}, {}};
    a.depth = depth > 0 ? depth : nearEdge - kVirtMin;
    a.font.nHJust = 1;
    a.font.nVJust = vertical ? 1 : 2;
    const INT16 saved = axis->nLabelObjectId;
    for (INT16 g = 0; g < groups && g < base->nCount && status == 0; ++g) {
        if (AccSetCurGroups(access, g) != 0) continue;
        NestedCategoryInfo info;
        std::memset(&info, 0, sizeof info);
        // A group the host cannot describe has no labels.
        if (AccHalvornMDInfo(access, &info, 0) != 0) continue;
        const INT16 series = static_cast<INT16>(-4 - g);
        const INT32 position = base->pPositions ? base->pPositions[g] : (2 * g + 1) * length / (2 * groups);
        const INT32 at = vertical ? start + length - position : start + position;
        const char *text = info.entries[0].szText;
        INT32 w = 0, h = 0;
        TextSize(env, &a.font, text, &w, &h);
        const Box16 label = a.BaseBox(at, w, h);
        axis->nLabelObjectId = kBaseRow;
        status = DrawRowLabel(env, graph, &a.font, label, text, kBaseRow, series, g);
        const INT16 levels = std::clamp<INT16>(info.entries[0].nLevelCount, 0, MD_MAX_LEVELS);
        Box16 inner = label;
        for (INT16 k = 1; k < levels && status == 0; ++k) {
            LevelRun &run = a.runs[k];
            if (run.seen == 0) run.first = label;
            const INT32 span = std::max<INT16>(info.entries[k].nSpan, 1);
            if (++run.seen >= span) {
                run.seen = 0;
                axis->nLabelObjectId = static_cast<INT16>(kBaseRow + k);
                status = a.DrawLevel(k, inner, label, info.entries[k].szText, series);
            }
            // The next row hangs below the last label drawn in this one.
            if (a.runs[k].drawn > 0) inner = a.rowBoxes[k];
        }
    }
    axis->nLabelObjectId = saved;
    return status;
}

}  // extern "C"
