// Axis texts as the drawing procedures receive them: wrapped labels, the
// room the turned Y1 title takes, nested brackets, multi-line labels and the
// polar frame. A recording procedure table stands in for the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/drawing_fixture.h"
#include "vz_scale.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

struct Call {
    std::string kind;        // "label", "para", "polyline", "line", "ellipse"
    Box16 box;
    std::string text;
    INT16 objectId, series, group;
    std::vector<INT16> points;
};

std::vector<Call> *gCalls = nullptr;

void Record(Call c) {
    if (gCalls) gCalls->push_back(std::move(c));
}

INT16 RecLabel(DrawEnvironment *, FontInst *, const Box16 *box, const char *text, VZ_DET_TAIL) {
    Record({"label", *box, text ? text : "", objectId, series, group, {}});
    return 0;
}
INT16 RecPara(DrawEnvironment *, FontInst *, AreaInst *, LineInst *, const Box16 *box, const char *text,
              VZ_DET_TAIL) {
    Record({"para", *box, text ? text : "", objectId, series, group, {}});
    return 0;
}
INT16 RecPolyline(DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16 count, const INT16 *points,
                  VZ_DET_TAIL) {
    Record({"polyline", {}, "", objectId, series, group, std::vector<INT16>(points, points + 2 * count)});
    return 0;
}
INT16 RecLine(DrawEnvironment *, LineInst *, INT16 x1, INT16 y1, INT16 x2, INT16 y2, VZ_DET_TAIL) {
    Record({"line", {x1, y1, x2, y2}, "", objectId, series, group, {}});
    return 0;
}
INT16 RecEllipse(DrawEnvironment *, AreaInst *, LineInst *, INT16 l, INT16 t, INT16 r, INT16 b, VZ_DET_TAIL) {
    Record({"ellipse", {l, t, r, b}, "", objectId, series, group, {}});
    return 0;
}

class AxesText : public DrawnGraphTest {
protected:
    std::vector<Call> calls;

    // The number formats of the spoke labels come with the library.
    static void SetUpTestSuite() { InitVZGLIB(); }
    static void TearDownTestSuite() { FiniVZGLIB(); }

    void SetUp() override {
        DrawnGraphTest::SetUp();
        env->drawProcs.drawLabel = RecLabel;
        env->drawProcs.drawPara = RecPara;
        env->drawProcs.drawPolyline = RecPolyline;
        env->drawProcs.drawLine = RecLine;
        env->drawProcs.drawEllipse = RecEllipse;
        env->bMeasureText = 0;   // a text is 100 units a character at size 300
        font.nSize = 300;
        gCalls = &calls;
    }
    void TearDown() override {
        gCalls = nullptr;
        DrawnGraphTest::TearDown();
    }
    std::vector<Call> Of(const std::string &kind) const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // A label set of the given texts (null for an absent one) at the
    // given positions, with its closing entry.
    static ScaleLabelSet *Set(const std::vector<const char *> &texts, const std::vector<INT16> &positions) {
        ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(texts.size() + 1));
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i]) {
                set->ppTexts[i] = static_cast<char *>(_AllocPtr(static_cast<INT32>(std::strlen(texts[i]) + 1),
                                                                "test", __LINE__));
                std::strcpy(set->ppTexts[i], texts[i]);
            }
            set->pPositions[i] = positions[i];
        }
        return set;
    }
};

TEST_F(AxesText, MultiLineLabelsWrapToTheWidth) {
    const struct {
        const char *text;
        INT16 width, most, lines, used;
        const char *drawn;
    } cases[] = {
        {"Sales", 1000, 3, 1, 500, "Sales"},
        {"North East Region", 1000, 3, 2, 1000, "North East\nRegion"},
        {"Supercalifragilistic", 1000, 3, 2, 1000, "Supercalif\nragilistic"},
        // Cut to two lines: the last three visible characters become dots.
        {"one two three four five", 500, 2, 2, 500, "one\n..."},
        {"Short cut", 500, 1, 1, 500, "Sh..."},
        {"", 1000, 3, 1, 0, ""},
        {"Region", 1000, 0, 1, 600, "Region"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        INT16 lines = -1, used = -1;
        EXPECT_EQ(CalcMultiLineLabelInfo(env, &font, c.text, c.width, c.most, &lines, &used), c.lines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(used, c.used);
        calls.clear();
        Box16 rect = {0, 5000, c.width, 0};
        INT16 drawnLines = 0;
        EXPECT_EQ(DrawMultiLineLabel(env, &font, &rect, c.text, 260, 1, 2, c.most, &drawnLines), 0);
        EXPECT_EQ(drawnLines, c.lines);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, "para");
        EXPECT_EQ(calls[0].text, c.drawn);
        // Every added line lowers the bottom by 1.6 font sizes; a text on
        // one line keeps a bottom already low enough.
        EXPECT_EQ(calls[0].box.bottom, c.lines == 1 ? 0 : -480 * (c.lines - 1));
    }
    // A text that fits in a flat box gets room for its height and 30 more.
    Box16 flat = {0, 5000, 1000, 4900};
    EXPECT_EQ(DrawMultiLineLabel(env, &font, &flat, "Sales", 260, 1, 2, 3, nullptr), 0);
    EXPECT_EQ(flat.bottom, 5000 - 300 - 30);
}

TEST_F(AxesText, WrappedItemsDrawAsOneParagraphOrSlicesOnMetafiles) {
    NumAxis axis{};
    axis.nAxisSide = 0;
    axis.bWrap = 1;
    axis.nLabelObjectId = 272;
    const Box16 box = {-10000, 10000, 10000, -10000};
    for (INT16 port : {kPortKindExport, kPortKindNoCurPort}) {
        SCOPED_TRACE(port);
        calls.clear();
        env->nPortKind = port;
        ScaleLabelSet *set = Set({"North", "East Region", "West", nullptr}, {5000, 5000, 15000, 15000});
        EXPECT_EQ(DoAxisText(env, graph, &font, &axis, &box, 0, set, 0, 2, nullptr, 0, 0), 0);
        DestroyScaleLabels(set);
        // Two lines take 2 x 1.2 line heights below the axis and its gap.
        const INT16 top = -10000 - 400, bottom = top - 720;
        if (port == kPortKindExport) {
            const std::vector<Call> paras = Of("para");
            ASSERT_EQ(paras.size(), 2u);
            EXPECT_EQ(paras[0].text, "North\nEast Region");
            EXPECT_EQ(paras[1].text, "West");
            EXPECT_EQ(paras[0].objectId, 272);
            EXPECT_EQ(paras[0].series, -4);
            EXPECT_EQ(paras[1].series, -6);
            EXPECT_EQ(paras[0].box.top, top);
            EXPECT_EQ(paras[0].box.bottom, bottom);
            // Centred on the item: the widest line is 11 characters.
            EXPECT_EQ(paras[0].box.left, -10000 + 5000 - 550);
            EXPECT_EQ(paras[0].box.right, -10000 + 5000 + 550);
            EXPECT_TRUE(Of("label").empty());
        } else {
            const std::vector<Call> labels = Of("label");
            ASSERT_EQ(labels.size(), 3u);
            EXPECT_EQ(labels[0].text, "North");
            EXPECT_EQ(labels[1].text, "East Region");
            // Each line in its own slice of the box (the label is fitted
            // to its text inside it).
            for (int l = 0; l < 2; ++l) {
                const INT32 middle = (labels[l].box.top + labels[l].box.bottom) / 2;
                EXPECT_LE(middle, top - 360 * l) << l;
                EXPECT_GE(middle, top - 360 * (l + 1)) << l;
            }
            for (const Call &c : labels) EXPECT_EQ(c.objectId, 9999);
            EXPECT_TRUE(Of("para").empty());
        }
    }
}

TEST_F(AxesText, TurnedY1TitleBesideTheLabelsTakesItsRoom) {
    env->bMeasureText = 1;
    const std::string longText(60, 'W');
    const struct {
        INT16 show, orient;
        bool titleRoom;
    } cases[] = {{0, 8, false}, {2, 8, true}, {3, 32, true}, {2, 2, true}, {1, 8, false}, {2, 0, false}, {2, 16, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.show) + " " + std::to_string(c.orient));
        calls.clear();
        graph->LObj.showY1Title = c.show;
        graph->LObj.fonts[kFontY1Title].nOrient = c.orient;
        NumAxis axis{};
        axis.nLabelObjectId = 296;
        const Box16 box = {-10000, 10000, 10000, -10000};
        ScaleLabelSet *set = Set({longText.c_str(), "1"}, {0, 20000});
        // Left-justified, the label keeps the left edge it was placed at.
        FontInst left = *graph->pDefaultFont;
        left.nHJust = 0;
        left.nOrient = 0;
        EXPECT_EQ(DoAxisText(env, graph, &left, &axis, &box, 0, set, 1, 1, nullptr, 0, 0), 0);
        DestroyScaleLabels(set);
        const std::vector<Call> labels = Of("label");
        ASSERT_EQ(labels.size(), 2u);
        // The long label is as wide as the room: 94 percent of the depth
        // to the edge less the gap, ending 400 left of the axis.
        const INT32 edge = c.titleRoom ? -15383 : -16383;
        const INT32 room = static_cast<INT32>((-10000 - edge - 400) * 0.94);
        EXPECT_EQ(labels[0].box.left, -10000 - 400 - room);
    }
}

TEST_F(AxesText, NestedRowsHangBracketsFromTheRowAbove) {
    NumAxis axis{};
    axis.nLabelObjectId = 365;
    axis.majorTick = {1, 1, 0, 273, 0};
    const Box16 box = {-10000, 10000, 10000, -10000};
    const struct {
        INT16 options, level;
        const char *text;
        bool bracket;
    } cases[] = {
        {0x4, 2, "Q1", true},
        {0x4, 2, "A label of fifty characters, wider than its span..", false},
        {0x4, 1, "Q1", false},
        {0x0, 2, "Q1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        graph->opt2D.nOptions = c.options;
        DataAccess access{};
        access.mdScratch[0] = -10700;
        ScaleLabelSet *set = Set({c.text}, {6000});
        set->pHalfWidths = static_cast<INT16 *>(_AllocPtrClear(2 * sizeof(INT16), "test", __LINE__));
        set->pHalfWidths[0] = 2000;
        set->ppPaths[0] = static_cast<INT16 *>(_AllocPtrClear(32 * sizeof(INT16), "test", __LINE__));
        set->ppPaths[0][c.level - 1] = 3;
        EXPECT_EQ(DoAxisText(env, graph, &font, &axis, &box, 0, set, 0, 1, &access, 1, c.level), 0);
        DestroyScaleLabels(set);
        const std::vector<Call> labels = Of("label");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].group, 3);   // the path entry of the level
        const std::vector<Call> lines = Of("polyline");
        if (!c.bracket) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            const INT16 low = static_cast<INT16>(labels[0].box.bottom + 150);
            const std::vector<INT16> want = {-6000, -10700, -6000, low, -2000, low, -2000, -10700};
            EXPECT_EQ(lines[0].points, want);
            EXPECT_EQ(lines[0].objectId, 9999);
        }
        // The next row hangs from this row's bottom.
        EXPECT_EQ(access.mdScratch[0], labels[0].box.bottom);
    }
}

TEST_F(AxesText, PolarFrameRingsAndSpokes) {
    const struct {
        INT16 rings, step, ellipses, spokes;
    } cases[] = {{3, 45, 3, 4}, {0, 0, 0, 0}, {2, 0, 2, 0}, {0, -90, 0, 2}, {-5, 200, 0, 1}, {0, 1, 0, 180}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rings) + " rings, step " + std::to_string(c.step));
        calls.clear();
        graph->polar.nRingCount = c.rings;
        graph->polar.nAngleStep = c.step;
        EXPECT_EQ(DoPolarAxis(env, graph, nullptr, -10000, 10000, 10000, -10000), 0);
        EXPECT_EQ(Of("ellipse").size(), static_cast<size_t>(c.ellipses));
        EXPECT_EQ(Of("line").size(), static_cast<size_t>(c.spokes));
        EXPECT_EQ(Of("label").size(), static_cast<size_t>(2 * c.spokes));
    }
    // The worked frame: 17000 units inside the 1500 insets, centred at 0.
    calls.clear();
    graph->polar.nRingCount = 3;
    graph->polar.nAngleStep = 90;
    FontInst left = font;
    left.nHJust = 0;
    graph->LObj.axes[kAxisXValue].pLabelFont = &left;
    ASSERT_EQ(DoPolarAxis(env, graph, nullptr, -10000, 10000, 10000, -10000), 0);
    const std::vector<Call> rings = Of("ellipse");
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0].box.left, -8500);
    EXPECT_EQ(rings[0].box.top, 8500);
    EXPECT_EQ(rings[1].box.left, -10000 + 1500 + 17000 / 6);
    EXPECT_EQ(rings[2].box.bottom, -10000 + 1500 + 2 * 17000 / 6);
    for (const Call &r : rings) EXPECT_EQ(r.objectId, 346);
    const std::vector<Call> spokes = Of("line");
    ASSERT_EQ(spokes.size(), 2u);
    EXPECT_EQ(spokes[0].box.left, -8500);     // x1
    EXPECT_EQ(spokes[0].box.top, 0);          // y1
    EXPECT_EQ(spokes[0].box.right, 8500);
    EXPECT_EQ(spokes[1].box.top, -8500);      // the 90 degree spoke runs upwards
    EXPECT_EQ(spokes[1].box.bottom, 8500);
    EXPECT_EQ(spokes[0].objectId, 349);
    const std::vector<Call> labels = Of("label");
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].text, "0");
    EXPECT_EQ(labels[1].text, "180");
    EXPECT_EQ(labels[2].text, "90");
    EXPECT_EQ(labels[3].text, "270");
    // Beside the spoke's end, on the side away from the centre (left-
    // justified labels keep their left edge).
    EXPECT_EQ(labels[0].box.left, 8500 + 400);
    EXPECT_EQ(labels[1].box.left, -8500 - 1900);
    EXPECT_EQ(labels[0].box.bottom, 0);       // above the end on the upper half
    EXPECT_EQ(labels[0].objectId, 347);
}

}  // namespace
