// Line and area charts through the drawing pipeline: a detection hook
// records every polyline, polygon and marker a dry run draws, and the
// tests compute the points from the value axis the drawing laid out, the
// ordinal spacing and the plot frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "drawenv.h"
#include "vz_types2d.h"

namespace {

using acctest::HostSheet;
using acctest::Mode;

constexpr INT16 kArea = 256, kLine = 258, kMarker = 259, kBar = 286, kShadow = 287;
using charttest::kFrame;
// The two detection kinds whose shape is a polygon handle. For other kinds Record must not read
// the shape as one.
constexpr INT16 kPolyKinds[] = {6, 18};

using Pt = std::pair<INT32, INT32>;

// One call of the detection hook. The points stay empty for shapes that are not polygons or
// polylines, such as markers.
struct Drawn {
    INT16 kind, id, series, group;
    std::vector<Pt> points;
};

// The list that Record writes to, or null when nothing is to be recorded. It points into the
// running fixture.
std::vector<Drawn> *gDrawn = nullptr;

// Appends every call in drawing order, which lets the tests judge what lies above what by
// comparing positions in the list.
INT16 Record(DrawEnvironment *, INT16 kind, INT16 id, INT16 series, INT16 group, INT16, const void *, AreaInst *,
             LineInst *, FontInst *, const void *shape) {
    if (!gDrawn) return 1;
    Drawn d{kind, id, series, group, {}};
    if (std::find(std::begin(kPolyKinds), std::end(kPolyKinds), kind) != std::end(kPolyKinds) && shape) {
        // The shape points to a handle, not to the points. The handle is copied because
        // GetPolyPoint wants the address of one that can be changed.
        PolyHandle poly = *static_cast<const PolyHandle *>(shape);
        for (INT16 i = 0, n = GetPolyPointCount(poly); i < n; ++i) {
            INT16 x = 0, y = 0;
            GetPolyPoint(&poly, i, &x, &y);
            d.points.push_back({x, y});
        }
    }
    gDrawn->push_back(d);
    return 1;
}

INT32 ValuePos(const NumAxis &axis, REAL v, INT32 length) {
    // Scales a value to a distance along the frame: on an axis from 0 to 200 and a length of 1000,
    // value 50 lies at 250. The fraction is cut off, one reason why the comparisons allow a
    // difference of 1. The axis must not start and end at the same value.
    return static_cast<INT32>((v - axis.fDrawStart) / (axis.fDrawEnd - axis.fDrawStart) * length);
}

class LinesAreas : public charttest::ChartTest {
protected:
    std::vector<Drawn> drawn;

    void TearDown() override {
        // `drawn` dies with the fixture, so the global must not keep pointing at it.
        gDrawn = nullptr;
        ChartTest::TearDown();
    }
    // Gives series 0, 1, 2 and so on the listed styles. A failed ASSERT leaves only this helper,
    // and the test itself goes on.
    void Styles(std::initializer_list<INT16> styles) {
        ASSERT_TRUE(VarResize(graph->LObj.seriesStyles, static_cast<INT32>(styles.size())));
        INT16 s = 0;
        for (INT16 v : styles) graph->LObj.seriesStyles.items[s++] = v;
    }
    // Hides the fixture's own DryRun so that Record sees the drawing. The list is emptied first,
    // and hook and pointer are taken away afterwards, so only this one run is recorded.
    INT16 DryRun() {
        drawn.clear();
        gDrawn = &drawn;
        env->pfnDetHook = Record;
        const INT16 status = DryRunTheGraph(env, graph, 1, 1, 1);
        env->pfnDetHook = nullptr;
        gDrawn = nullptr;
        return status;
    }
    // Picks shapes by id in the order they were drawn. Series -3 stands for all series.
    std::vector<Drawn> Of(INT16 id, INT16 series = -3) const {
        std::vector<Drawn> out;
        for (const Drawn &d : drawn)
            if (d.id == id && (series == -3 || d.series == series)) out.push_back(d);
        return out;
    }
    // Returns the list's size when the id was never drawn. Such an id compares as later than
    // everything else, so an order check means something only beside a check that the shape
    // exists.
    size_t FirstIndex(INT16 id) const {
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i].id == id) return i;
        return drawn.size();
    }
    // The middle of group g's slot along the category axis of a chart with
    // `plain` series of the chart's own kind.
    INT32 Middle(INT16 plain, INT16 g, bool vertical = true) {
        OrdSpacing sp{};
        const INT32 length = vertical ? kFrame.right - kFrame.left : kFrame.top - kFrame.bottom;
        // Works out the spacing afresh with the same inputs as the chart: the number of series of
        // its own kind, the number of groups and the length of the category side.
        SetOrdSpacing(graph, &sp, plain, sheet.Columns(), static_cast<INT16>(length), vertical ? 0 : 1);
        INT16 m = 0;
        NumWhereOrd(&sp, -1, g, &m);
        return (vertical ? kFrame.left : kFrame.bottom) + m;
    }
    INT32 Along(REAL v, bool vertical = true) {
        // Uses the value axis as the drawing laid it out, so it gives useful results only after
        // DryRun.
        const INT32 length = vertical ? kFrame.top - kFrame.bottom : kFrame.right - kFrame.left;
        return (vertical ? kFrame.bottom : kFrame.left) + ValuePos(graph->LObj.axes[kAxisY1], v, length);
    }
};

void ExpectNear(const Pt &got, const Pt &want, const std::string &what) {
    EXPECT_NEAR(got.first, want.first, 1) << what;
    EXPECT_NEAR(got.second, want.second, 1) << what;
}

TEST_F(LinesAreas, MissingPointsBreakTheLineIntoRunsWithMarkersAtEveryPlacedPoint) {
    for (const char *type : {"Lines", "HLines"}) {
        SCOPED_TRACE(type);
        const bool vertical = type[0] == 'L';
        Renew();
        HostSheet s = HostSheet::Grid(2, 5);
        // Each pair is a series and a group for which the host gives no value.
        s.refused.insert({0, 2});                   // series 0: runs 0-1 and 3-4
        s.refused.insert({1, 0});                   // series 1: one point between two gaps
        s.refused.insert({1, 2});
        s.refused.insert({1, 3});
        s.refused.insert({1, 4});
        Make(type, 0, s);
        ASSERT_EQ(DryRun(), 1);
        const std::vector<Drawn> lines = Of(kLine, 0);
        // The gap must split the series into two separate polylines, not be bridged by one.
        ASSERT_EQ(lines.size(), 2u);
        const INT16 runs[2][2] = {{0, 1}, {3, 4}};
        for (int r = 0; r < 2; ++r) {
            ASSERT_EQ(lines[r].points.size(), 2u);
            for (int k = 0; k < 2; ++k) {
                const INT16 g = runs[r][k];
                // Both series are lines, so the spacing is computed for two of the chart's own
                // kind.
                const INT32 across = Middle(2, g, vertical), along = Along(sheet.values[0][g], vertical);
                ExpectNear(lines[r].points[k], vertical ? Pt{across, along} : Pt{along, across},
                           "group " + std::to_string(g));
            }
        }
        // Five groups less the missing one. Markers do not depend on whether a point has a
        // neighbour.
        EXPECT_EQ(Of(kMarker, 0).size(), 4u);
        const std::vector<Drawn> single = Of(kLine, 1);
        ASSERT_EQ(single.size(), 1u);
        // A lone point between gaps is still recorded as a line, with a single point.
        EXPECT_EQ(single[0].points.size(), 1u);
        EXPECT_EQ(Of(kMarker, 1).size(), 1u);
        // The marker of the single point is centred on it.
        DetNodeRef ref{};
        ASSERT_EQ(GetDetNode(graph, kMarker, 1, 1, 0, &ref), 1);
        const Rect32 b = LockDetNodeRef(&ref)->bounds;
        ExpectNear({(b.left + b.right) / 2, (b.top + b.bottom) / 2}, single[0].points[0], "marker centre");
    }
}

TEST_F(LinesAreas, SeriesStylesChooseLineAndMarkers) {
    const struct {
        INT16 style;
        size_t lines, markers;
    } cases[] = {{0, 1, 3}, {1, 0, 3}, {2, 1, 0}, {3, 0, 0}, {-1, 0, 0}};
    // Style 0 draws line and markers, 1 only the markers, 2 only the line and 3 neither. A
    // negative style also draws nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        Renew();
        Make("Lines", 0, HostSheet::Grid(1, 3));
        Styles({c.style});
        ASSERT_EQ(DryRun(), 1);
        EXPECT_EQ(Of(kLine).size(), c.lines);
        EXPECT_EQ(Of(kMarker).size(), c.markers);
    }
}

TEST_F(LinesAreas, LinePointsAreClampedExceptForHorizontalBarLines) {
    // The procedures alone: a value position far beyond the 16-bit plot.
    INT16 buffer[8] = {};
    AxisSpace space{};
    space.pSerQDR = buffer;
    space.plotBox = kFrame;
    Graph *g = graph;
    RiserPoint point{};
    // Written coordinates are held between -16383 and 16383, as the first four rows show in both
    // directions and for either orientation.
    const struct {
        RiserSetupProc setup;
        RiserPointProc place;
        INT16 orientation;
        INT16 value;
        INT16 want;
    } cases[] = {
        {SetupLinePass, PlaceLinePointVert, 1, 30000, 16383},
        {SetupLinePass, PlaceLinePointVert, 1, -30000, -16383},
        {SetupLinePass, PlaceLinePointHorz, 0, 30000, 16383},
        {SetupBarLinePass, PlaceBarLinePointVert, 1, 30000, 16383},
        {SetupBarLinePass, PlaceBarLinePointHorz, 0, 20000, 8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Setup runs again for each case because the same point and buffer are used throughout.
        // The run length of 1 expected each time shows that no count carries over.
        ASSERT_EQ(c.setup(g, env, &point, &space, c.orientation, 1, 2), 0);
        point.bPlaced = 1;
        point.pos[0] = c.value;
        ASSERT_EQ(c.place(g, env, &point, &space, c.orientation, 0, 1), 0);
        // The point is written to the second x, y pair. The value is y on vertical charts, index
        // 3, and x on horizontal ones, index 2.
        EXPECT_EQ(buffer[2 + (c.orientation == 1 ? 1 : 0)], c.want);
        EXPECT_EQ(point.nRunLength, 1);
    }
}

TEST_F(LinesAreas, DropShadowLinesComeFirstMovedByTheOffset) {
    Make("Lines", 0, HostSheet::Grid(2, 3));
    graph->opt2D.bDropShadow = 1;
    // A positive first number moves the shadow right and a negative second one moves it down.
    graph->opt2D.shadowOffset[0] = 150;
    graph->opt2D.shadowOffset[1] = -250;
    ASSERT_EQ(DryRun(), 1);
    const std::vector<Drawn> shadows = Of(kShadow), lines = Of(kLine);
    ASSERT_EQ(shadows.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(FirstIndex(kShadow), FirstIndex(kLine));
    // Searching from the end finds the last shadow, and the distance is turned back into an index:
    // with 10 shapes and a distance of 6 it is 10 - 1 - 6 = 3. Even that one must come before the
    // first line, so no line is covered by a later shadow.
    EXPECT_LT(drawn.size() - 1 - (std::find_if(drawn.rbegin(), drawn.rend(),
                                                [](const Drawn &d) { return d.id == kShadow; }) -
                                   drawn.rbegin()),
              FirstIndex(kLine));
    for (size_t s = 0; s < 2; ++s)
        for (size_t k = 0; k < 3; ++k)
            ExpectNear(shadows[s].points[k], {lines[s].points[k].first + 150, lines[s].points[k].second - 250},
                       "point " + std::to_string(k));
    // Shadow markers and own markers: one each per point.
    EXPECT_EQ(Of(kMarker).size(), 12u);
}

TEST_F(LinesAreas, BarSeriesOfALineChartGetBarShadowsBeforeAllBars) {
    Make("Lines", 0, HostSheet::Grid(3, 3));
    Kinds({0, 1, 0});   // series 1 is drawn as bars
    graph->opt2D.bDropShadow = 1;
    graph->opt2D.shadowOffset[0] = 100;
    graph->opt2D.shadowOffset[1] = -100;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Of(kBar).size(), 3u);
    const std::vector<Drawn> shadows = Of(kShadow);
    // Three bar shadows and two shadow lines.
    EXPECT_EQ(std::count_if(shadows.begin(), shadows.end(), [](const Drawn &d) { return d.series == 1; }), 3);
    // There is no early exit from the loop, so it ends on the last bar shadow. Comparing that one
    // with the first bar proves that no bar is drawn before all the bar shadows are done.
    size_t lastBarShadow = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i].id == kShadow && drawn[i].series == 1) lastBarShadow = i;
    EXPECT_LT(lastBarShadow, FirstIndex(kBar));
    // Bars before lines.
    EXPECT_LT(FirstIndex(kBar), FirstIndex(kLine));
}

TEST_F(LinesAreas, OneGroupAreaChartsAnswer14) {
    for (const char *type : {"Area", "HArea"}) {
        Renew();
        Make(type, 0, HostSheet::Grid(2, 1));
        // An area needs two groups to have any width. With one the chart answers 14 and draws no
        // polygon.
        EXPECT_EQ(DryRun(), 14) << type;
        EXPECT_TRUE(Of(kArea).empty()) << type;
    }
}

TEST_F(LinesAreas, AnUnstackedAreaIsOnePolygonFromTheBaseToTheValues) {
    for (const char *type : {"Area", "HArea"}) {
        SCOPED_TRACE(type);
        const bool vertical = type[0] == 'A';
        Renew();
        HostSheet s = HostSheet::Grid(1, 2);
        // Make gets a copy, so the values can still be read from `s` below.
        Make(type, 0, s);
        ASSERT_EQ(DryRun(), 1);
        const std::vector<Drawn> areas = Of(kArea);
        ASSERT_EQ(areas.size(), 1u);
        ASSERT_EQ(areas[0].points.size(), 4u);
        // A pure area chart puts the first and last group on the frame's
        // edges (horizontal charts run their categories downwards).
        const INT32 first = vertical ? kFrame.left : kFrame.top, last = vertical ? kFrame.right : kFrame.bottom;
        // An unstacked area stands on the start of the drawn axis, which need not be the value 0.
        const INT32 base = Along(graph->LObj.axes[kAxisY1].fDrawStart, vertical);
        const INT32 v0 = Along(s.values[0][0], vertical), v1 = Along(s.values[0][1], vertical);
        // The polygon goes along the values from the first group to the last and returns along the
        // base. Two groups therefore give 4 points.
        const Pt want[4] = {{first, v0}, {last, v1}, {last, base}, {first, base}};
        for (int k = 0; k < 4; ++k) {
            // The expected points are written for a vertical chart. On a horizontal one the two
            // coordinates change places.
            const Pt w = vertical ? want[k] : Pt{want[k].second, want[k].first};
            ExpectNear(areas[0].points[k], w, "point " + std::to_string(k));
        }
    }
}

TEST_F(LinesAreas, StackedAreasShareTheirEdges) {
    HostSheet s = HostSheet::Grid(3, 3);
    Make("Area", 1, s);
    ASSERT_EQ(DryRun(), 1);
    const std::vector<Drawn> areas = Of(kArea);
    ASSERT_EQ(areas.size(), 3u);
    for (INT16 k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(areas[k].points.size(), 6u);
        for (INT16 g = 0; g < 3; ++g) {
            // The sum of the series underneath, which is where this one's lower edge must run. It
            // is 0 for series 0, whose edge is the start of the axis instead.
            REAL below = 0;
            for (INT16 j = 0; j < k; ++j) below += s.values[j][g];
            const INT32 low = k == 0 ? Along(graph->LObj.axes[kAxisY1].fDrawStart) : Along(below);
            const INT32 high = Along(below + s.values[k][g]);
            // Every series' polygon runs from its lower to its upper edge,
            // whichever half of the buffer holds which.
            std::vector<INT32> ys = {areas[k].points[g].second, areas[k].points[5 - g].second};
            // Points g and 5 - g lie at the same group, for example 0 and 5, one on each edge.
            // Which edge comes first differs from series to series, so the pair is sorted before
            // it is compared.
            std::sort(ys.begin(), ys.end());
            EXPECT_NEAR(ys[0], low, 1) << "group " << g;
            EXPECT_NEAR(ys[1], high, 1) << "group " << g;
        }
    }
    // Series 1 was written on the lower edge, backwards.
    EXPECT_NEAR(areas[1].points[5].second, Along(s.values[0][0] + s.values[1][0]), 1);
    // Series 2 starts with its upper edge, so its first point is the sum of all three values. In
    // series 1 the upper edge comes second, and group 0 is its last point, 5.
    EXPECT_NEAR(areas[2].points[0].second, Along(s.values[0][0] + s.values[1][0] + s.values[2][0]), 1);
}

TEST_F(LinesAreas, AMissingValuePullsTheAreaToTheFrameEdge) {
    for (const char *type : {"Area", "HArea"}) {
        SCOPED_TRACE(type);
        const bool vertical = type[0] == 'A';
        Renew();
        HostSheet s = HostSheet::Grid(1, 3);
        s.refused.insert({0, 1});
        Make(type, 0, s);
        ASSERT_EQ(DryRun(), 1);
        const std::vector<Drawn> areas = Of(kArea);
        ASSERT_EQ(areas.size(), 1u);
        // The missing group keeps its place in the polygon: three groups still give 6 points. This
        // differs from a line, which is broken at a gap.
        ASSERT_EQ(areas[0].points.size(), 6u);
        const Pt p = areas[0].points[1];
        // Compared exactly, because the point is put on the frame's edge itself and does not come
        // from scaling a value.
        EXPECT_EQ(vertical ? p.second : p.first, vertical ? kFrame.bottom : kFrame.left);
    }
}

TEST_F(LinesAreas, MixedAreaChartsPutVerticesAtSlotMiddlesAndDrawAreasBarsLines) {
    Make("Area", 0, HostSheet::Grid(3, 3));
    Kinds({0, 1, 2});   // an area, a line, bars
    ASSERT_EQ(DryRun(), 1);
    const std::vector<Drawn> areas = Of(kArea);
    ASSERT_EQ(areas.size(), 1u);
    // Only one series has the chart's own kind, so the spacing is computed for 1. Beside bars the
    // area's vertices no longer reach the frame's edges.
    for (INT16 g = 0; g < 3; ++g) EXPECT_NEAR(areas[0].points[g].first, Middle(1, g), 1) << g;
    EXPECT_EQ(Of(kBar).size(), 3u);
    EXPECT_EQ(Of(kLine).size(), 1u);
    EXPECT_LT(FirstIndex(kArea), FirstIndex(kBar));
    EXPECT_LT(FirstIndex(kBar), FirstIndex(kLine));
}

TEST_F(LinesAreas, OddGroupCountsAndEveryLayoutDrawWithinTheBuffers) {
    // Three groups: the polygon of six points lies in a buffer made for four.
    for (const char *type : {"Area", "HArea", "Lines", "HLines"})
        for (INT16 layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(layout));
            Renew();
            HostSheet s = HostSheet::Grid(3, 3);
            // A negative value and a refused one in the same grid take each type and layout
            // through both special cases.
            s.values[1][1] = -50;
            s.refused.insert({2, 2});
            Make(type, layout, s);
            EXPECT_EQ(DryRun(), 1);
            // "Lines" has its L first and "HLines" second, while neither area type has an L in
            // those places.
            EXPECT_FALSE(Of(type[0] == 'L' || type[1] == 'L' ? kLine : kArea).empty());
        }
}

TEST_F(LinesAreas, TheDepthLookDrawsEverySeries) {
    for (const char *type : {"Area", "Lines"}) {
        Renew();
        Make(type, 0, HostSheet::Grid(2, 3));
        graph->opt2D.bDepthLook = 1;
        EXPECT_EQ(DryRun(), 1) << type;
        // Asks for at least one shape, since the depth look may need more than one for a series.
        for (INT16 s = 0; s < 2; ++s) EXPECT_GE(Count(type[0] == 'A' ? kArea : kLine, s), 1) << type << s;
    }
}

}  // namespace

namespace {

// Uses the plain fixture, so DryRun is the base class's and Node finds what it recorded.
class AreaColours : public charttest::ChartTest {};

// An area fills with its series' colour whether the chart colours by
// series or by group (group colours do not apply to a whole series).
TEST_F(AreaColours, EachAreaTakesItsSeriesColour) {
    for (INT16 bySeries : {1, 0}) {
        SCOPED_TRACE(bySeries);
        Renew();
        Make("Area", 0, acctest::HostSheet::Grid(3, 4));
        graph->LObj.bColorBySeries = bySeries;
        // Four colours cover the four groups as well as the three series, so there are enough in
        // both modes.
        ASSERT_EQ(BindColors(graph, 4), 0);
        ASSERT_EQ(DryRun(), 1);
        for (INT16 s = 0; s < 3; ++s) {
            const DetNode *area = Node(256, s, -3);
            ASSERT_NE(area, nullptr) << s;
            // Compares addresses, not colour values: the node must refer to the series' own entry
            // in the colour list, and an equal colour elsewhere would not do.
            EXPECT_EQ(area->pArea, static_cast<AreaInst *>(graph->LObj.colors.items[s])) << s;
        }
    }
}

}  // namespace
