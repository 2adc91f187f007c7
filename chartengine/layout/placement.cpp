// Default placement of a chart's elements: the chart is drawn once with the
// no-paint procedures, the rectangles its labels took are gathered from the
// detection nodes, and the sides of the plot frame move until everything
// lies inside fixed limits.
#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "drawenv.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_layout.h"
#include "vz_scale.h"
#include "vz_codes.h"

namespace {

using vzlayout::FitFrameToLimits;
using vzlayout::FitSliceLabelFont;
using vzlayout::MeasureCategoryLabels;
using vzlayout::MeasureSliceLabels;
using vzlayout::Saturate16;
using vzlayout::SetIMShear;

// The y axis grows upwards, so a top is the larger number. These four are the starting limits of a
// placement; titles, foot note and legend narrow them step by step. The outer edge, kScreen, is
// used only for corrections that must hold whatever was asked for.
constexpr INT32 kLimitTop = 15500, kLimitBottom = -15500, kLimitLeft = -15800, kLimitRight = 15500;
constexpr INT32 kScreen = 16000;
constexpr INT32 kMeasureLimit = 32000;
using vzcodes::kObjSliceLabels;

// Each bit selects one step of PlaceDefaultElements, except two that change how steps work:
// kResetFirst gates ResetSizes, and kForce makes the Fit methods move a side even when it already
// lies inside its limit.
enum : INT16 {
    kSecondPass = 0x0001, kTitle = 0x0002, kSubTitle = 0x0004, kFootNote = 0x0008, kY1Title = 0x0010,
    kY2Title = 0x0020, kX1Title = 0x0040, kLegend = 0x0100, kValueRoom = 0x0200, kSecondValueRoom = 0x0400,
    kCategoryLabels = 0x0800, kResetFirst = 0x1000, kDataLabels = 0x2000, kForce = 0x4000,
};
// The value is above 32767, so it can't be an enumerator of the INT16 enum. It is read only in
// ResetSizes and so has no effect unless kResetFirst is set too.
constexpr UINT16 kResetDataLabelsMore = 0x8000;

// The objects whose labels reach beyond the plot frame.
constexpr INT16 kLabelObjects[] = {296, 302, 272, 278, 290, 260};

// Display modes 0 and 2 count as hidden: no room is made for the category labels then.
bool LabelsShown(const NumAxis &axis) { return axis.nDisplayMode != 0 && axis.nDisplayMode != 2; }

INT32 Width(const Box16 &b) { return INT32{b.right} - b.left; }
INT32 Height(const Box16 &b) { return INT32{b.top} - b.bottom; }

// The sums passed in are 32-bit and may leave the 16-bit range of a box, so each side goes through
// Saturate16 on its own.
Box16 MakeBox(INT32 left, INT32 top, INT32 right, INT32 bottom) {
    return {Saturate16(left), Saturate16(top), Saturate16(right), Saturate16(bottom)};
}

// Text size in virtual units with the font's current orientation, at most
// the measuring limit each way.
void Measure(DrawEnvironment *env, FontInst *font, const char *text, INT32 *w, INT32 *h) {
    // Both sizes start at zero and are clamped from 0 to 32000, so the halves and differences that
    // the callers build from them fit easily in 32 bits.
    INT32 width = 0, height = 0;
    Get2DTextSizeVirtual(env, font, text, 0, 0, &width, &height);
    *w = std::clamp<INT32>(width, 0, kMeasureLimit);
    *h = std::clamp<INT32>(height, 0, kMeasureLimit);
}

// The bounds of every node of one object, united; false when there is none.
bool ObjectBounds(Graph *graph, INT16 id, Rect32 *out) {
    DetNodeRef ref{};
    bool any = false;
    for (INT16 found = GetDetNode(graph, id, -3, -3, 0, &ref); found == 1;
         found = GetNextDetNode(graph, id, -3, -3, 0, &ref)) {
        // A node that can't be locked is skipped and the walk goes on.
        const DetNode *node = LockDetNodeRef(&ref);
        if (!node) continue;
        const Rect32 &r = node->bounds;
        // The first rectangle is copied, not united: whatever the caller left in *out, often
        // zeros, would otherwise become part of the result. Without a node, *out stays as it was.
        if (!any) {
            *out = r;
            any = true;
        } else {
            xSumOfRects(out, out, &r);
        }
    }
    return any;
}

// Holds the state that the steps of one placement share. bounds is the area the chart takes up
// with its labels, limits is the area still free for it, and the frame moves by the difference.
// The first five members are filled in this order by the braces in PlaceDefaultElements, so they
// must stay first and in order. access is null until the data is bound; steps that read texts or
// counts must come after that.
struct Placer {
    DrawEnvironment *env;
    Graph *graph;
    DataAccess *access;
    UINT16 flags;
    INT16 legendPosition;
    Rect32 bounds{};
    Rect32 limits{kLimitLeft, kLimitTop, kLimitRight, kLimitBottom};
    INT32 gap = 0;
    bool vertical = true;

    GraphLook &look() { return graph->LObj; }
    Box16 &frame() { return graph->LObj.rcFrame; }
    bool Has(UINT16 bit) const { return (flags & bit) != 0; }
    bool Force() const { return Has(kForce); }

    // A side of the bounds beyond its limit (or any side, forced) goes to
    // the limit, and the frame's side moves with it.
    void FitTop() {
        // The frame moves by the same distance as the bounds, which assumes that labels keep their
        // size. With bounds.top 16200, limits.top 14200 and frame top 12000, the frame goes to
        // 10000. Forced with bounds.top 13200, it grows to 13000 instead. The frame line must come
        // first, since it needs the old bounds.
        if (bounds.top > limits.top || Force()) {
            frame().top = Saturate16(frame().top - (bounds.top - limits.top));
            bounds.top = limits.top;
        }
    }
    void FitBottom() {
        // The signs are turned round here because the bottom is the smaller number: a positive
        // difference raises the frame.
        if (bounds.bottom < limits.bottom || Force()) {
            frame().bottom = Saturate16(frame().bottom + (limits.bottom - bounds.bottom));
            bounds.bottom = limits.bottom;
        }
    }
    void FitLeft() {
        if (bounds.left < limits.left || Force()) {
            frame().left = Saturate16(frame().left + (limits.left - bounds.left));
            bounds.left = limits.left;
        }
    }
    void FitRight() {
        if (bounds.right > limits.right || Force()) {
            frame().right = Saturate16(frame().right - (bounds.right - limits.right));
            bounds.right = limits.right;
        }
    }
    // The bounds' side goes to the given place whether or not it fits.
    void MoveLeftTo(INT32 x) {
        // Must run before the bounds change, as the distance is taken from the old side.
        frame().left = Saturate16(frame().left + (x - bounds.left));
        bounds.left = x;
    }
    void MoveRightTo(INT32 x) {
        frame().right = Saturate16(frame().right + (x - bounds.right));
        bounds.right = x;
    }
    void MoveBottomTo(INT32 y) {
        frame().bottom = Saturate16(frame().bottom + (y - bounds.bottom));
        bounds.bottom = y;
    }
    void MoveTopTo(INT32 y) {
        frame().top = Saturate16(frame().top + (y - bounds.top));
        bounds.top = y;
    }

    void Text(INT16 index, const char *fallback, char (&text)[VDM_TEXT_BYTES]) {
        // Ends the string before the call, so the test for an empty text is sound. A nonzero
        // result or an empty text both lead to the fallback.
        text[0] = '\0';
        if (AccSummaryItemAsString(access, text, index) != 0 || !text[0]) std::snprintf(text, sizeof text, "%s", fallback);
    }

    // Measures a summary text (or its stand-in) in its font.
    void MeasureSummary(INT16 index, const char *fallback, FontInst *font, INT32 *w, INT32 *h) {
        char text[VDM_TEXT_BYTES];
        Text(index, fallback, text);
        Measure(env, font, text, w, h);
    }

    void ResetSizes();
    void Title();
    void SubTitle();
    void FootNote();
    void Legend();
    void CenterLegend();
    void ValueRoom();
    void SecondValueRoom();
    void CategoryLabels();
    void DataLabels();
    void SecondPass();
    void PieLayout();
    void KeepFrameHeight();
    void AxisTitles();
    void PullBackOntoScreen();
};

bool LegendShown(const Graph *graph) { return (graph->attr.legend.flags & 1) != 0; }

// Runs before the first dry run, so the bounds are gathered with the reset sizes. Only fonts whose
// bit is set change, and a step left out of the flags keeps its size.
void Placer::ResetSizes() {
    GraphLook &l = look();
    const struct {
        UINT16 bit;
        FontInst *font;
    } fonts[] = {{kTitle, &l.fonts[kFontTitle]},       {kSubTitle, &l.fonts[kFontSubTitle]},
                 {kFootNote, &l.fonts[kFontFootNote]}, {kY1Title, &l.fonts[kFontY1Title]},
                 {kY2Title, &l.fonts[kFontY2Title]},   {kX1Title, &l.fonts[kFontX1Title]},
                 {kLegend, &l.fonts[kFontLegend]}};
    for (const auto &f : fonts)
        if (Has(f.bit)) f.font->nSize = 1000;
    // Automatic fitting goes off only for the category and X value axes; the two value axes keep
    // their setting. An axis may have no label font of its own.
    auto axisFont = [&](INT16 axis, bool autoFitOff) {
        NumAxis &a = l.axes[axis];
        if (a.pLabelFont) a.pLabelFont->nSize = 1000;
        if (autoFitOff) a.bAutoFit = 0;
    };
    if (Has(kValueRoom)) axisFont(kAxisY1, false);
    if (Has(kSecondValueRoom)) axisFont(kAxisY2, false);
    if (Has(kCategoryLabels)) {
        axisFont(kAxisCategory, true);
        axisFont(kAxisXValue, true);
    }
    // Either bit resets the size and fitting of the data labels, but only the higher one also
    // clears their format.
    if (Has(kDataLabels) || Has(kResetDataLabelsMore)) {
        l.fonts[kFontDataLabel].nSize = 1000;
        graph->opt2D.nAutoFit = 0;
        if (Has(kResetDataLabelsMore)) graph->opt2D.nDataLabelFormat = 0;
    }
}

// Lays the title against the top limit and lowers limits.top to 400 under it. A text 900 high
// gives a box from 15500 to 14600 and a limit of 14200. std::min keeps a limit that is already
// lower.
void Placer::Title() {
    FontInst *font = &look().fonts[kFontTitle];
    INT32 w = 0, h = 0;
    MeasureSummary(0, "", font, &w, &h);
    look().showTitle = 1;
    font->nHJust = 1;
    look().rcTitle = MakeBox(-15500, 15500, 15500, 15500 - h);
    limits.top = std::min<INT32>(limits.top, look().rcTitle.bottom - 400);
    FitTop();
}

void Placer::SubTitle() {
    FontInst *font = &look().fonts[kFontSubTitle];
    INT32 w = 0, h = 0;
    MeasureSummary(1, "", font, &w, &h);
    font->nHJust = 1;
    // With the title bit set, the top hangs on rcTitle, so Title must have run first: a title
    // bottom of 14600 gives 14200. Without it, a text 600 high starts at 14500 and ends at 13900.
    const INT32 top = Has(kTitle) ? INT32{look().rcTitle.bottom} - 400 : 15100 - h;
    look().rcSubTitle = MakeBox(-15500, top, 15500, top - h);
    // The box is set even for a hidden subtitle, but only a shown one takes room from the plot.
    if (look().showSubTitle) limits.top = std::min<INT32>(limits.top, look().rcSubTitle.bottom - 400);
    FitTop();
}

void Placer::FootNote() {
    FontInst *font = &look().fonts[kFontFootNote];
    INT32 w = 0, h = 0;
    MeasureSummary(2, "", font, &w, &h);
    font->nHJust = 2;
    // The box stands on the lower limit and grows upwards: a text 500 high reaches from -15500 to
    // -15000, and a shown note then raises limits.bottom to -14600.
    look().rcFootNote = MakeBox(-15500, h - 15500, 15500, -15500);
    if (look().showFootNote) limits.bottom = std::max<INT32>(limits.bottom, look().rcFootNote.top + 400);
    FitBottom();
}

void Placer::Legend() {
    // Must come before the tests below, which read the legend's flag and box.
    PlaceDefaultLegend(env, graph, access, legendPosition);
    if (!LegendShown(graph)) return;
    const Box16 &box = graph->attr.legend.box;
    // Position 0 takes room at the right, 1 at the left and 2 at the bottom; other positions leave
    // the limits alone. With a gap of 400 and a legend whose left is 12000, the right limit
    // becomes 11350.
    switch (legendPosition) {
        case 0:
            limits.right = std::min<INT32>(limits.right, box.left - gap - 250);
            FitRight();
            break;
        case 1:
            limits.left = std::max<INT32>(limits.left, box.right + gap);
            FitLeft();
            break;
        case 2:
            limits.bottom = std::max<INT32>(limits.bottom, box.top + 600);
            FitBottom();
            break;
        default: break;
    }
}

// The legend is centred along the frame once the frame is settled.
void Placer::CenterLegend() {
    // Runs last, since any later move of the frame would put the legend off centre. Only the
    // coordinate along the frame changes. For a frame from 12000 down to -13000 and a legend 4000
    // high, the middle is -500 and the box goes from 1500 to -2500.
    if (!Has(kLegend) || !LegendShown(graph)) return;
    Box16 &box = graph->attr.legend.box;
    const Box16 f = frame();
    if (legendPosition == 0 || legendPosition == 1) {
        const INT32 h = std::min<INT32>(Height(box), kScreen);
        const INT32 top = (INT32{f.top} + f.bottom) / 2 + h / 2;
        box.top = Saturate16(top);
        box.bottom = Saturate16(top - h);
    } else if (legendPosition == 2) {
        const INT32 w = Width(box);
        const INT32 left = (INT32{f.left} + f.right) / 2 - w / 2;
        box.left = Saturate16(left);
        box.right = Saturate16(left + w);
    }
}

// Makes the labels of the first value axis end exactly at the limit, at the left of a vertical
// chart and at the bottom of a horizontal one. Unlike a Fit method it also widens the frame:
// bounds.left -14000 with frame left -12500 and limit -15800 gives a frame left of -14300.
void Placer::ValueRoom() {
    if (vertical) {
        INT32 target = limits.left;
        if (Has(kLegend) && legendPosition == 1 && LegendShown(graph))
            target = std::max<INT32>(target, graph->attr.legend.box.right + gap);
        MoveLeftTo(target);
    } else {
        MoveBottomTo(limits.bottom);
    }
}

// The counterpart of ValueRoom on the opposite side: right for a vertical chart, top for a
// horizontal one.
void Placer::SecondValueRoom() {
    if (vertical) {
        INT32 target = limits.right;
        if (Has(kLegend) && legendPosition == 0 && LegendShown(graph))
            target = std::min<INT32>(target, graph->attr.legend.box.left - gap);
        MoveRightTo(target);
    } else {
        MoveTopTo(limits.top);
    }
}

// Clears staggering and skipping, then sets them again from the measured labels and the room per
// group. That room comes from the current frame, so the legend and value axis steps must have
// moved its sides before.
void Placer::CategoryLabels() {
    NumAxis &axis = look().axes[kAxisCategory];
    axis.bStagger = 0;
    axis.nLabelMode = 0;
    axis.nSkip = 0;
    const INT16 type = look().nTypeIndex;
    // At least one group, as the count is a divisor below.
    const INT32 groups = std::max<INT32>(AccGroupsCount(access), 1);
    INT32 widest = 0, tallest = 0;
    const bool scatter = Is2DScatterGraph(type) || Is2DBubbleGraph(type);
    if (vertical) {
        if (scatter) return;
        MeasureCategoryLabels(env, graph, access, &widest, &tallest);
        // Kept at 1 or more because the skip below divides by it. A frame 24000 wide with 12
        // groups gives slots of 2000.
        const INT32 slot = std::max<INT32>(Width(frame()) / groups, 1);
        // Labels more than 5% wider than their slot are staggered: for slots of 2000, from 2101
        // on. MeasureCategoryLabels reports at least 1000, so slots of 952 or less lead to
        // staggering however short the names are.
        if (widest * 100 > slot * 105) axis.bStagger = 1;
        // Staggered labels have about two slots each; beyond 2.2 slots some are left out as well.
        // For slots of 2000, a width of 13000 gives a skip of 13000 / 4000 = 3, and the skip is at
        // least 2.
        if (widest * 10 > slot * 22) {
            axis.nLabelMode = 2;
            axis.nSkip = Saturate16(std::max<INT32>(widest / (2 * slot), 2));
        }
        if (LabelsShown(axis)) {
            limits.bottom = std::min<INT32>(limits.bottom, kLimitBottom);
            MoveBottomTo(limits.bottom);
            if (axis.nAxisSide == 1 || axis.nAxisSide == 2) MoveTopTo(limits.top);
        }
        return;
    }
    // The turn must be reset before measuring, as the sizes follow the font's orientation.
    if (axis.pLabelFont) axis.pLabelFont->nOrient = 0;
    MeasureCategoryLabels(env, graph, access, &widest, &tallest);
    // Scatter and bubble charts take the height of one sample line instead of the tallest name;
    // the width still comes from the names.
    if (scatter && axis.pLabelFont) {
        INT32 w = 0;
        Measure(env, axis.pLabelFont, "Wy", &w, &tallest);
    }
    const INT32 slot = std::max<INT32>(Height(frame()) / groups, 1);
    // Stacked labels are limited by height. In a frame 24000 high with 30 groups a slot is 800 and
    // the threshold 1066, so labels 1200 high are thinned with the least skip, 2. Up to 12 groups
    // nothing is left out.
    if (tallest > 4 * slot / 3 && groups > 12) {
        axis.nLabelMode = 2;
        axis.nSkip = Saturate16(std::max<INT32>(tallest / slot, 2));
    }
    if (LabelsShown(axis)) {
        // Here the side is set from the limit and the label width, not shifted with the bounds:
        // limit -15800 and labels 3000 wide give -11800. bounds keeps its old sides until
        // SecondPass measures again, if that bit is set.
        if (axis.nAxisSide == 0 || axis.nAxisSide == 2) frame().left = Saturate16(limits.left + widest + 1000);
        if (axis.nAxisSide == 1 || axis.nAxisSide == 2) frame().right = Saturate16(limits.right - widest - 1000);
    }
}

void Placer::DataLabels() {
    for (INT16 a : {kAxisY1, kAxisY2, kAxisXValue, kAxisCategory}) look().axes[a].nDataLabelPlace = 0;
    graph->opt2D.nAutoFit = 0;
    const INT16 type = look().nTypeIndex;
    const INT16 layout = graph->opt2D.nRiserLayout;
    const bool stackedOrPercent = layout == 1 || layout == 3;
    // Among vertical charts only kTypeBars counts as stacked bars; among horizontal ones, every
    // type that Is2DBarGraph accepts. These keep place 0 for their labels, while all others get
    // place 4 on both value axes.
    const bool stackedBars = stackedOrPercent && (vertical ? type == vzcodes::kTypeBars : Is2DBarGraph(type) != 0);
    if (!stackedBars) {
        look().axes[kAxisY1].nDataLabelPlace = 4;
        look().axes[kAxisY2].nDataLabelPlace = 4;
    }
    INT16 &options = graph->opt2D.nOptions;
    bool clear;
    // Decides whether bit 0x20 is cleared; it is never set here. Horizontal layout 1 clears it,
    // layout 3 and horizontal layout 2 leave it, and in the remaining cases bit 0x1 decides.
    if (!vertical && layout == 1)
        clear = true;
    else if (layout == 3 || (!vertical && layout == 2))
        clear = false;
    else
        clear = (options & 0x1) != 0;
    if (clear) options = static_cast<INT16>(options & ~0x20);
}

// The earlier moves are estimates, since a new frame, staggering or label place changes what is
// drawn. The chart is therefore drawn and measured once more, and what still sticks out is pulled
// in. kForce plays no part here, so a side within its limit stays. AxisTitles then works with
// these fresh bounds.
void Placer::SecondPass() {
    DryRunTheGraph(env, graph, 1, 1, 1);
    if (env->nPortKind != kPortKindNoCurPort) env->curPort = env->port;
    GetSuperFrameBounds(graph, env, &bounds);
    FitFrameToLimits(&bounds, &limits, &frame());
}

void Placer::PieLayout() {
    INT32 room = 0, tallest = 0;
    MeasureSliceLabels(env, graph, access, &room, &tallest);
    // The cap comes before the font is fitted, so the frame sides below leave the same room that
    // the font was fitted to.
    room = std::min<INT32>(room, 5461);
    FitSliceLabelFont(env, graph, access, Saturate16(room));
    if (!Has(kLegend)) return;
    // Legend has already placed this box when its bit is set, so the frame can be built from it.
    const Box16 legend = graph->attr.legend.box;
    Box16 &f = frame();
    if (!LegendShown(graph)) {
        f = MakeBox(-15800, 14000, 15500, -15500);
        return;
    }
    switch (legendPosition) {
        // Room for slice labels is left on both sides. With room 3000, gap 400 and a legend left
        // of 12000, the frame reaches from -13000 to 8600.
        case 0: f = MakeBox(room - kScreen, 12800, legend.left - room - gap, -14300); break;
        case 1: f = MakeBox(gap + legend.right, 12800, 15500, -14300); break;
        case 2:
            f.bottom = Saturate16(legend.top + 600);
            f.top = 14000;
            break;
        default: break;
    }
}

void Placer::KeepFrameHeight() {
    Box16 &f = frame();
    // Keeps the frame at least 1500 high by lowering its bottom, which also mends a frame whose
    // top fell below its bottom. A top under -14500 would push the bottom past the screen edge, so
    // it stops at -16000 and the frame may then be lower than 1500.
    if (INT32{f.top} - f.bottom < 1500) f.bottom = f.top < -14500 ? -16000 : Saturate16(f.top - 1500);
}

// Places each axis title outside the bounds, after making room for it if it is shown. A vertical
// chart has Y1 at the left, Y2 at the right and X1 at the bottom; a horizontal one has Y1 at the
// bottom, Y2 at the top and X1 at the left. The boxes are set for hidden titles too.
void Placer::AxisTitles() {
    GraphLook &l = look();
    // A copy, so all titles are centred on the frame as it was on entry, even when a Fit call
    // moves a side in between.
    const Box16 f = frame();
    const INT32 fw = Width(f), fh = Height(f);
    const INT32 centreX = (INT32{f.left} + f.right) / 2, centreY = (INT32{f.top} + f.bottom) / 2;
    const bool split = l.bSplit != 0;
    INT32 w = 0, h = 0;
    // A title left of the bounds, turned, centred on the frame's height.
    auto leftOfBounds = [&](Box16 &rect, INT16 shown, INT32 top) {
        // The helper reads w and h by reference, so the title must be measured before the call.
        // With w 600, gap 400 and limit -15800, the limit becomes -14800; bounds that end there
        // put the box between -16000 and -15400, just inside the screen.
        if (shown) {
            limits.left += gap + w;
            FitLeft();
        }
        rect = MakeBox(bounds.left - w - gap - 200, top, bounds.left - gap - 200, top - h);
    };
    // A title under the bounds, centred at x.
    auto underBounds = [&](Box16 &rect, INT32 left) {
        rect = MakeBox(left, bounds.bottom - 400, left + w, bounds.bottom - h - 400);
    };
    if (Has(kY1Title)) {
        FontInst *font = &l.fonts[kFontY1Title];
        if (vertical) {
            // The orientation is set before measuring: for turned text, w is then the narrow side,
            // which is the room taken from the limit.
            font->nOrient = 8;
            MeasureSummary(6, "Y1 Title", font, &w, &h);
            // On a split chart each value axis has half the frame. The Y1 title is centred a
            // quarter of the height below the top, the Y2 title three quarters below it.
            leftOfBounds(l.rcY1Title, l.showY1Title, split ? f.top + h / 2 - fh / 4 : centreY + h / 2);
        } else {
            font->nOrient = 0;
            MeasureSummary(6, "Y1 Title", font, &w, &h);
            if (l.showY1Title) {
                limits.bottom += h;
                FitBottom();
            }
            // On its side, a split chart has Y1 in the right half and Y2 in the left, so the
            // centres lie a quarter of the width from those edges.
            underBounds(l.rcY1Title, split ? f.right - fw / 4 - w / 2 : centreX - w / 2);
        }
    }
    if (Has(kY2Title)) {
        FontInst *font = &l.fonts[kFontY2Title];
        if (vertical) {
            font->nOrient = 32;
            MeasureSummary(7, "Y2 Title", font, &w, &h);
            if (l.showY2Title) {
                limits.right -= w;
                FitRight();
            }
            const INT32 top = split ? f.top + h / 2 - 3 * fh / 4 : centreY + h / 2;
            l.rcY2Title = MakeBox(bounds.right + gap + 100, top, bounds.right + gap + 100 + w, top - h);
        } else {
            font->nOrient = 0;
            MeasureSummary(7, "Y2 Title", font, &w, &h);
            if (l.showY2Title) {
                limits.top -= h;
                FitTop();
            }
            const INT32 left = split ? f.left + fw / 4 - w / 2 : centreX - w / 2;
            l.rcY2Title = MakeBox(left, bounds.top + h + 400, left + w, bounds.top + 400);
        }
    }
    if (Has(kX1Title)) {
        FontInst *font = &l.fonts[kFontX1Title];
        if (vertical) {
            font->nOrient = 0;
            MeasureSummary(5, "X1 Title", font, &w, &h);
            if (l.showX1Title) {
                limits.bottom += h + 400;
                FitBottom();
            }
            underBounds(l.rcX1Title, centreX - w / 2);
        } else {
            font->nOrient = 8;
            SetFont(env, font, nullptr, nullptr);
            MeasureSummary(5, "X1 Title", font, &w, &h);
            leftOfBounds(l.rcX1Title, l.showX1Title, centreY + h / 2);
        }
    }
}

// A last guard for sides that no selected step brought in, measured against the screen edge and
// not the narrowed limits. bounds.right 16700 with a frame right of 15000 gives 14300.
void Placer::PullBackOntoScreen() {
    Box16 &f = frame();
    if (bounds.left < -kScreen) f.left = Saturate16(f.left + (-kScreen - bounds.left));
    if (bounds.right > kScreen) f.right = Saturate16(f.right - (bounds.right - kScreen));
    if (bounds.top > kScreen) f.top = Saturate16(f.top - (bounds.top - kScreen));
    if (bounds.bottom < -kScreen) f.bottom = Saturate16(f.bottom + (-kScreen - bounds.bottom));
}

// The fonts whose justification follows their turn while measuring.
struct JustifiedFonts {
    // A null entry marks an axis without its own label font; its saved value is never set and must
    // not be read.
    FontInst *fonts[4];
    INT16 saved[4];
    explicit JustifiedFonts(Graph *graph) {
        GraphLook &l = graph->LObj;
        FontInst *category = l.axes[kAxisCategory].pLabelFont, *value = l.axes[kAxisY1].pLabelFont;
        FontInst *list[4] = {&l.fonts[kFontDataLabel], category, value, &l.fonts[kFontLegend]};
        for (int i = 0; i < 4; ++i) {
            fonts[i] = list[i];
            if (!fonts[i]) continue;
            saved[i] = fonts[i]->nHJust;
            const INT16 o = fonts[i]->nOrient;
            if (o == 8 || o == 64) fonts[i]->nHJust = 2;
            if (o == 32 || o == 128) fonts[i]->nHJust = 0;
        }
    }
    ~JustifiedFonts() {
        for (int i = 0; i < 4; ++i)
            if (fonts[i]) fonts[i]->nHJust = saved[i];
    }
    // A copy would hold the same fonts and put the old justification back as soon as either object
    // ended.
    JustifiedFonts(const JustifiedFonts &) = delete;
    JustifiedFonts &operator=(const JustifiedFonts &) = delete;
};

// The scratch environment of a placement: a palette image of the chart's
// size (640 x 480 when the caller gives none), freed on every return.
struct Scratch {
    gdImagePtr image = nullptr;
    DrawEnvironment *env = nullptr;
    Scratch(INT16 width, INT16 height) {
        INT32 w = width, h = height;
        // One bad measure replaces both, so the default keeps its proportions.
        if (w < 1 || h < 1) {
            w = 640;
            h = 480;
        }
        // Rounds the width up to a multiple of 8: 641 becomes 648, and 640 stays.
        w = (w + 7) & ~7;
        image = gdImageCreate(w, h);
        if (!image) return;
        env = AllocDrawEnvPtr(nullptr, 0);
        if (!env) return;
        // Right and bottom are the last pixels, hence the minus one.
        const Rect32 dest{0, 0, w - 1, h - 1};
        DESetDestRect(env, &dest);
        DESetPortInfo(env, image, kPortKindExport);
        DrawBegin(env);
    }
    ~Scratch() {
        // The constructor may stop halfway, so each part is freed only if it exists. The
        // environment draws into the image and must be ended and freed before it.
        if (env) {
            DrawEnd(env);
            FreeDrawEnvPtr(env);
        }
        if (image) gdImageDestroy(image);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

}  // namespace

namespace vzlayout {

// Turns depth angle and percentage into the offset of the back face. 45 degrees at 50% give a
// length of about 512 and offsets of about 362 each way. Without the depth look both are zero, so
// old offsets don't linger.
INT16 SetIMShear(Graph *graph, void *) {
    TwoDOptions &o = graph->opt2D;
    if (!o.bDepthLook) {
        o.nShearDX = o.nShearDY = 0;
        return 0;
    }
    const REAL theta = o.nDepthAngle * 0.002777777777777778 * 6.283185307179586;
    const REAL a = o.nDepthPercent * 0.01 * 1023.9375;
    // Chart files bring any angle and percentage: the offsets take the
    // layout's one conversion, defined for every value.
    o.nShearDX = vzlayout::TruncPos(std::cos(theta) * a);
    o.nShearDY = vzlayout::TruncPos(std::sin(theta) * a);
    return 0;
}

// Pulls each side that passes its limit back, moving the frame by the same distance, and never
// pushes one outwards. Both bounds and frame are updated; the result is 1 if anything moved, and 0
// also for a null argument.
INT16 FitFrameToLimits(Rect32 *bounds, const Rect32 *limits, Box16 *frame) {
    if (!bounds || !limits || !frame) return 0;
    bool moved = false;
    if (bounds->top > limits->top) {
        frame->top = Saturate16(frame->top - (bounds->top - limits->top));
        bounds->top = limits->top;
        moved = true;
    }
    if (bounds->bottom < limits->bottom) {
        frame->bottom = Saturate16(frame->bottom + (limits->bottom - bounds->bottom));
        bounds->bottom = limits->bottom;
        moved = true;
    }
    if (bounds->left < limits->left) {
        frame->left = Saturate16(frame->left + (limits->left - bounds->left));
        bounds->left = limits->left;
        moved = true;
    }
    if (bounds->right > limits->right) {
        frame->right = Saturate16(frame->right - (bounds->right - limits->right));
        bounds->right = limits->right;
        moved = true;
    }
    return moved ? 1 : 0;
}

INT16 MeasureCategoryLabels(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 *width, INT32 *height) {
    if (!width || !height) return 7;
    *width = 1000;
    *height = 300;
    // The least sizes are already stored here, so a caller that ignores the result still has
    // usable numbers. The same holds when no label set can be built.
    if (!env || !graph || !access) return 7;
    NumAxis &axis = graph->LObj.axes[kAxisCategory];
    FontInst *font = axis.pLabelFont ? axis.pLabelFont : &graph->LObj.fonts[kFont272];
    std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)> names(
        BuildOrdScaleLabelsExact(access, 0, 100.0, 0, 0, 0, 0, 0, 1), DestroyScaleLabels);
    if (!names) return 0;
    // Only the width is capped, so one very long name can't claim the whole chart; the height is
    // taken as measured.
    const INT32 limit = axis.bWrap == 2 ? 10000 : 15000;
    for (INT16 i = 0; i < names->nCount; ++i) {
        if (!names->ppTexts[i]) continue;
        INT32 w = 0, h = 0;
        Get2DTextSizeVirtual(env, font, names->ppTexts[i], 0, 0, &w, &h);
        *width = std::max(*width, std::min(w, limit));
        *height = std::max(*height, h);
    }
    return 0;
}

// Finds the widest and tallest slice label, one per series, with the same least sizes as the
// category labels. Empty labels are skipped and widths are capped at 15000.
INT16 MeasureSliceLabels(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 *width, INT32 *height) {
    if (!width || !height) return 7;
    *width = 1000;
    *height = 300;
    if (!env || !graph || !access) return 7;
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    const INT16 n = AccSeriesCount(access);
    char text[512];
    for (INT16 s = 0; s < n; ++s) {
        GetFeelerLabel(graph, access, s, 0, text);
        if (!text[0]) continue;
        INT32 w = 0, h = 0;
        Get2DTextSizeVirtual(env, font, text, 0, 0, &w, &h);
        *width = std::max(*width, std::min<INT32>(w, 15000));
        *height = std::max(*height, h);
    }
    return 0;
}

// Looks for the widest label in the current font and fits the font to that one alone, in a box of
// the given width and 2500 high.
INT16 FitSliceLabelFont(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 width) {
    if (!env || !graph || !access) return 7;
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    const INT16 n = AccSeriesCount(access);
    char text[512], widest[512] = "";
    // Starts below zero so that a text measured as 0 wide still counts. If it stays negative there
    // is no text, and the font is left as it is.
    INT32 best = -1;
    for (INT16 s = 0; s < n; ++s) {
        GetFeelerLabel(graph, access, s, 0, text);
        INT32 w = 0, h = 0;
        Get2DTextSizeVirtual(env, font, text, 0, 0, &w, &h);
        if (text[0] && w > best) {
            best = w;
            std::memcpy(widest, text, sizeof widest);
        }
    }
    if (best < 0) return 0;
    INT16 w = width, h = 2500;
    return Find1LabelBestFit(env, widest, font, &w, &h);
}

}  // namespace vzlayout

using namespace vzlayout;

extern "C" {

// Starts with the plot frame and adds the label rectangles and the depth offset. The labels come
// from the detection nodes, so the chart must have been drawn, at least dry, with its present
// frame and fonts. *out is filled even when the result is 0, which means that no label was found.
INT16 GetSuperFrameBounds(Graph *graph, DrawEnvironment *env, Rect32 *out) {
    if (!graph || !out) return 0;
    const Box16 &f = graph->LObj.rcFrame;
    Rect32 r{f.left, f.top, f.right, f.bottom};
    bool found = false;
    auto add = [&](INT16 id) {
        Rect32 b{};
        if (!ObjectBounds(graph, id, &b)) return;
        xSumOfRects(&r, &r, &b);
        found = true;
    };
    for (INT16 id : kLabelObjects) add(id);
    if (Is2DPie(graph->LObj.nTypeIndex)) add(kObjSliceLabels);
    if (graph->opt2D.bDepthLook && GraphCanDoFake3D(graph)) {
        // Offsets that are already set are kept; only a pair of zeros is computed here. std::max
        // lets positive offsets widen the right and top, while negative ones change nothing.
        if (graph->opt2D.nShearDX == 0 && graph->opt2D.nShearDY == 0) SetIMShear(graph, env);
        r.right = std::max<INT32>(r.right, INT32{f.right} + graph->opt2D.nShearDX);
        r.top = std::max<INT32>(r.top, INT32{f.top} + graph->opt2D.nShearDY);
    }
    *out = r;
    return found ? 1 : 0;
}

INT16 AdjustToKeepChartOnScreen(DrawEnvironment *env, Graph *graph) {
    if (!env || !graph) return 0;
    // Lives until the return, so the justification is changed for both the dry run and the
    // measuring, and then put back.
    JustifiedFonts justified(graph);
    DryRunTheGraph(env, graph, 1, 1, 1);
    if (env->nPortKind != kPortKindNoCurPort) env->curPort = env->port;
    Rect32 bounds{};
    GetSuperFrameBounds(graph, env, &bounds);
    // A chart that passes the lower edge is raised 1000 more than needed: a bottom of -16300
    // counts as -17300 and lifts the frame by 1300.
    if (bounds.bottom < -kScreen) bounds.bottom -= 1000;
    const Rect32 limits{-kScreen, kScreen, kScreen, -kScreen};
    return FitFrameToLimits(&bounds, &limits, &graph->LObj.rcFrame);
}

// Draws the chart dry to get its bounds, then lets the selected steps claim room from the outside
// in: titles and notes, legend, axis labels, axis titles. Each step relies on limits and bounds
// left by the earlier ones, so their order matters. The results are written into the graph.
INT16 PlaceDefaultElements(DrawEnvironment *env, Graph *graph, INT16 flags, INT16 legendPosition) {
    if (!env || !graph) return 7;
    // The cast keeps bit 0x8000, which makes the INT16 argument negative, as a plain flag.
    Placer p{env, graph, nullptr, static_cast<UINT16>(flags), legendPosition};
    if (p.Has(kResetFirst)) p.ResetSizes();
    DryRunTheGraph(env, graph, 1, 1, 1);
    if (env->nPortKind != kPortKindNoCurPort) env->curPort = env->port;
    GetSuperFrameBounds(graph, env, &p.bounds);
    vzlayout::BoundAccess binding(graph);
    // Status 13 is let through like success. Without a series or group the function ends before
    // any element is placed, though ResetSizes may have changed the fonts by then.
    if (binding.status != 0 && binding.status != 13) return binding.status;
    if (AccSeriesCount(&binding.access) < 1 || AccGroupsCount(&binding.access) < 1) return binding.status;
    p.access = &binding.access;
    p.gap = static_cast<INT32>(GetDeviceAspect(env) * 400);
    p.vertical = GetGraphOrientation(graph) != 0;
    const bool pie = Is2DPie(graph->LObj.nTypeIndex) != 0;
    if (p.Has(kTitle)) p.Title();
    if (p.Has(kSubTitle)) p.SubTitle();
    if (p.Has(kFootNote)) p.FootNote();
    if (p.Has(kLegend)) p.Legend();
    // A pie gets its frame from the slice labels and the legend, so the axis steps and the second
    // pass are left out.
    if (pie) {
        p.PieLayout();
    } else {
        if (p.Has(kValueRoom)) p.ValueRoom();
        if (p.Has(kSecondValueRoom)) p.SecondValueRoom();
        if (p.Has(kCategoryLabels)) p.CategoryLabels();
        if (p.Has(kDataLabels)) p.DataLabels();
        if (p.Has(kSecondPass)) p.SecondPass();
    }
    // Comes before AxisTitles, which takes its centres from the frame.
    p.KeepFrameHeight();
    p.AxisTitles();
    if (!pie) p.PullBackOntoScreen();
    p.CenterLegend();
    return 0;
}

// Runs a placement for callers without a drawing environment. The scratch image serves only for
// measuring and is dropped on return; what stays is the layout stored in the graph. Returns 7
// without a graph and 8 when the image or environment can't be made.
INT16 KX_PlaceDefaultElements(Graph *graph, INT16 flags, INT16 legendPosition, INT16 width, INT16 height) {
    if (!graph) return 7;
    Scratch scratch(width, height);
    if (!scratch.image || !scratch.env) return 8;
    return PlaceDefaultElements(scratch.env, graph, flags, legendPosition);
}

}  // extern "C"
