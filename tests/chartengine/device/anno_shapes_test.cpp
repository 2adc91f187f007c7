// Annotation shapes drawn in detection mode: the arrow's outline, the text
// bands of the double and 3D boxes, the T chart's entries and markers, and
// the balloon's outline.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawenv.h"
#include "vz_core.h"

namespace {

// Draws into a detection list and reads the recorded nodes back by object id. A test that draws
// several times frees the list in between; otherwise WithId would also find the nodes of the
// earlier drawing.
class AnnoShapes : public ::testing::Test {
protected:
    void SetUp() override {
        env = AllocDrawEnvPtr(nullptr, 0);
        const Rect32 dest{0, 0, 639, 479};
        DESetDestRect(env, &dest);
        DESetDrawProcs(env, 1);
        // The environment gets the address of the member, so a test can free the list and draw
        // again without setting it anew.
        DESetDetList(env, &list);
        font.nSize = 200;
    }
    void TearDown() override {
        FreeDetListHandle(&list);
        FreeDrawEnvPtr(env);
        GloResetDetNodeStats();
    }
    // Nodes in the order drawn.
    std::vector<const DetNode *> Nodes() const {
        std::vector<const DetNode *> out;
        // The -3 values match every node. The walk meets the latest node first, and inserting at
        // the front turns that into drawing order. The pointers reach into the list and are no
        // longer valid once it is freed.
        for (INT32 o = list ? MatchDetNode(list, -3, -3, -3, 0) : 0; o;) {
            const DetNode *n = MakeDetNodePtr(list, o);
            out.insert(out.begin(), n);
            o = n->oNext ? MatchNextDetNode(list, n->oNext, -3, -3, -3, 0) : 0;
        }
        return out;
    }
    std::vector<const DetNode *> WithId(INT16 id) const {
        std::vector<const DetNode *> out;
        for (const DetNode *n : Nodes())
            if (n->objectId == id) out.push_back(n);
        return out;
    }
    // Flattens the polygon to x, y, x, y. The points lie directly behind the PolyHead and are
    // copied out with memcpy, which asks for no alignment.
    static std::vector<INT32> Points(const DetNode *n) {
        std::vector<INT32> out;
        const auto poly = reinterpret_cast<PolyHandle>(n->shape.hPoly);
        for (INT16 i = 0; i < GetPolyPtrPointCount(poly); ++i) {
            Point32 p;
            std::memcpy(&p, reinterpret_cast<const BYTE *>(poly) + sizeof(PolyHead) + i * sizeof p, sizeof p);
            out.push_back(p.x);
            out.push_back(p.y);
        }
        return out;
    }
    // Gives left, top, right, bottom; y grows upwards, so the top is the larger number.
    static std::vector<INT32> Box(const DetNode *n) {
        return {n->bounds.left, n->bounds.top, n->bounds.right, n->bounds.bottom};
    }

    DrawEnvironment *env = nullptr;
    MEMHDL list = nullptr;
    AreaInst area{};
    LineInst line{};
    FontInst font{};
};

TEST_F(AnnoShapes, ArrowOutlineFromTailToTip) {
    // The outline starts and ends at the tip (1000, 0). The head is 200 long, so its base lies at
    // 800 and reaches 100 to either side; the shaft reaches 40. With no notch the middle tail
    // point stays at (0, 0).
    ASSERT_EQ(DrawAnArrow(env, &area, &line, 0, 0, 1000, 0, 200.0, 100, 0, 40, 0, 40, 1025, 4, -3, nullptr, 0), 0);
    const auto nodes = WithId(1025);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->series, 4);
    EXPECT_EQ(Points(nodes[0]), (std::vector<INT32>{1000, 0, 800, 100, 800, 40, 0, 40, 0, 0, 0, -40, 800, -40,
                                                   800, -100, 1000, 0}));
    // A notch cuts into the tail; a neck moves the shaft's corners back.
    FreeDetListHandle(&list);
    // The head's base is at 1000 - 300 = 700, the neck of 100 brings the shaft's corners to 600,
    // and the notch of 60 puts the middle tail point at (0, 60).
    DrawAnArrow(env, &area, &line, 0, 0, 0, 1000, 300.0, 100, 100, 50, 60, 50, 1025, 4, -3, nullptr, 0);
    EXPECT_EQ(Points(WithId(1025)[0]), (std::vector<INT32>{0, 1000, -100, 700, -50, 600, -50, 0, 0, 60, 50, 0, 50,
                                                          600, 100, 700, 0, 1000}));
}

TEST_F(AnnoShapes, ArrowHeadRecordsNothing) {
    line.nWidth = 3;
    // The call succeeds, yet an open arrow head leaves no node behind, even with a line of width
    // 3.
    EXPECT_EQ(DrawArrowHead(env, &line, 0, 0, 100, 0, 30, 1033, 1, -3, nullptr, 0), 0);
    EXPECT_TRUE(Nodes().empty());
}

TEST_F(AnnoShapes, BoxesBandTheirTextAroundTheMiddle) {
    struct Case {
        INT16 height;
        INT32 bandTop, bandBottom;
    };
    // Both bands lie midway in the box: 750 and 250 around 500, 200 and 100 around 150.
    for (const Case c : {Case{1000, 750, 250}, Case{300, 200, 100}}) {
        FreeDetListHandle(&list);
        // One call records three nodes: a box under the id passed in, a second box under the next
        // id, and the text under 1038.
        DrawDblTBox(env, &area, &line, &font, &area, &line, 0, c.height, 2000, 0, 0, 0, "x", 0, 0, 0, 0, 0, 1028, 2, -3,
                    nullptr, 0);
        ASSERT_EQ(WithId(1029).size(), 1u);
        ASSERT_EQ(WithId(1028).size(), 1u);
        const auto text = WithId(1038);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(Box(text[0]), (std::vector<INT32>{0, c.bandTop, 2000, c.bandBottom})) << c.height;
    }
    // The 3D box: side, front and text; the front gives up the depth.
    FreeDetListHandle(&list);
    // The depth of 100 takes the front back to a right edge of 1900 and a bottom of 100. The text
    // keeps 10 from the front's sides and lies around its middle, (1000 + 100) / 2 = 550.
    EXPECT_EQ(Draw3DTBox(env, &area, &line, &font, &area, &line, 0, 1000, 2000, 0, 0, 0, "x", 10, 10, 10, 10, 100,
                         1044, 2, -3, nullptr, 0),
              0);
    EXPECT_EQ(Points(WithId(1045)[0]),
              (std::vector<INT32>{1900, 1000, 2000, 900, 2000, 0, 100, 0, 0, 100, 0, 1000, 1900, 1000}));
    EXPECT_EQ(Box(WithId(1044)[0]), (std::vector<INT32>{0, 1000, 1900, 100}));
    EXPECT_EQ(Box(WithId(1038)[0]), (std::vector<INT32>{10, 800, 1890, 300}));
}

TEST_F(AnnoShapes, TextBoxAndBalloonInsetTheirText) {
    // The insets run left, top, right, bottom: 0 + 10, 1000 - 20, 2000 - 30 and 0 + 40.
    DrawTBox(env, &area, &line, &font, 0, 1000, 2000, 0, 0, 0, "x", 10, 20, 30, 40, 1042, 1, -3, nullptr, 0);
    EXPECT_EQ(Box(WithId(1042)[0]), (std::vector<INT32>{0, 1000, 2000, 0}));
    EXPECT_EQ(Box(WithId(1038)[0]), (std::vector<INT32>{10, 980, 1970, 40}));
    FreeDetListHandle(&list);
    // The body takes 50 % of the width and 25 % of the height, so it ends at x = 1000 and y = 750.
    // The pointer leaves it 100 from that corner on both edges, at (1000, 850) and (900, 750), and
    // ends at (2000, 0). The text insets count from the body: right 1000 - 30 = 970, bottom 750 +
    // 40 = 790.
    DrawBalloon(env, &area, &line, &font, 0, 1000, 2000, 0, 0, 0, "x", 10, 20, 30, 40, 50, 25, 100, 1042, 1, -3,
                nullptr, 0);
    EXPECT_EQ(Points(WithId(1042)[0]),
              (std::vector<INT32>{0, 1000, 1000, 1000, 1000, 850, 2000, 0, 900, 750, 0, 750, 0, 1000}));
    EXPECT_EQ(Box(WithId(1027)[0]), (std::vector<INT32>{10, 980, 970, 790}));
    FreeDetListHandle(&list);
    EXPECT_EQ(DrawTxt(env, &area, &line, &font, 0, 100, 200, 0, 0, 0, "x", 1038, 1, -3, nullptr, 0), 0);
    EXPECT_EQ(Box(WithId(1038)[0]), (std::vector<INT32>{0, 100, 200, 0}));
}

// Each '/'-separated entry gets a marker and a text one paragraph height
// apart; the caller's text, even a literal one, is left as it was.
TEST_F(AnnoShapes, TChartDrawsOneEntryPerSegment) {
    // A device fine enough for a paragraph (500 device units) to fit.
    const Rect32 dest{0, 0, 16383, 16383};
    DESetDestRect(env, &dest);
    char text[] = "North/South";
    ASSERT_EQ(DrawTChart(env, nullptr, &area, &line, &font, &area, &line, 0, 5000, 4000, 0, 0, 0, text, 100, 0, -462,
                         50, 1, 1043, 3, -3, nullptr, 0),
              0);
    EXPECT_STREQ(text, "North/South");
    const auto markers = WithId(1039), texts = WithId(1040);
    ASSERT_EQ(markers.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    // The step between rows is taken from the environment's own scaling, so rounding to device
    // units cannot upset the comparison.
    const INT32 v = dvScaleHeight(env, 500);
    // Share -462 + 512 = 50 %: markers half the font size, set 50 down.
    EXPECT_EQ(Box(markers[0]), (std::vector<INT32>{100, 4850, 200, 4750}));
    // The inset of 100 puts the first row at 5000 - 100 = 4900 and the right edge at 4000 - 100 =
    // 3900. The text starts 50 past the marker's right edge at 200.
    EXPECT_EQ(Box(texts[0]), (std::vector<INT32>{250, 4900, 3900, 4900 - v}));
    EXPECT_EQ(Box(texts[1]), (std::vector<INT32>{250, 4900 - v, 3900, 4900 - 2 * v}));
    EXPECT_EQ(markers[1]->bounds.top, 4850 - v);

    FreeDetListHandle(&list);
    // At 100 % the marker has the full font size of 200, from 100 to 300, and starts level with
    // its row at 4900.
    EXPECT_EQ(DrawTChart(env, nullptr, &area, &line, &font, &area, &line, 0, 5000, 4000, 0, 0, 0, "One", 100, 0, 0,
                         50, 1, 1043, 3, -3, nullptr, 0),
              0);
    // A share of 0 + 512 is limited to 100 %.
    EXPECT_EQ(Box(WithId(1039)[0]), (std::vector<INT32>{100, 4900, 300, 4700}));
    // A text without a '/' is a single entry.
    EXPECT_EQ(WithId(1040).size(), 1u);
}

}  // namespace
