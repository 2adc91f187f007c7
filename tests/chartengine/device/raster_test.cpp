// The raster shape procedures read back pixel by pixel: fills, outlines,
// shadows, hatch tiles, line styles, brushes, the palette and the colour
// caches; and the detection nodes they record by port kind and object id.
#include <functional>
#include <vector>

#include "de_raster.h"
#include "raster_fixture.h"

using namespace rastertest;

namespace {

// Draws through the shape procedures with hand-made instruments and compares single pixels, ink
// extents or recorded nodes with values worked out beforehand. Coordinates passed to the
// procedures are virtual, with y up, while At reads device pixels, so virtual y 150 is looked for
// at device row 50. Tests that loop over shapes or styles wipe the image to index 0 between cases,
// so that no case can pass on the paint of an earlier one. Detection adds a reset of list and port
// kind; the last test needs no fixture and compares FillRect with libgd directly.
class Raster : public RasterTest {};

// Each shape with every pairing of a solid and a hollow area and outline:
// the inside shows the area (or the background), the edge the outline (or
// the area).
TEST_F(Raster, ShapesWithSolidAndHollowInstruments) {
    struct Shape {
        const char *name;
        std::function<INT16(DrawEnvironment *, AreaInst *, LineInst *)> draw;
        Point2D inside, edge;  // device pixels
    };
    const INT16 square[] = {50, 150, 150, 150, 150, 50, 50, 50};
    const Rect32 pie{50, 150, 150, 50};
    // Rim points at 0 and 90 degrees of the circle around (100, 100), so the slice is the upper
    // right quarter. Its test pixels, device (120, 80) and (100, 70), are virtual (120, 120)
    // inside and (100, 130) on the upright radius.
    const Point32 right{150, 100}, top{100, 150};
    const Shape shapes[] = {
        {"rect", [](DrawEnvironment *e, AreaInst *a, LineInst *l) { return DrawRect(e, a, l, 50, 150, 150, 50, 1, 0, 0, nullptr, 0); },
         {100, 100}, {50, 100}},
        {"rounded rect", [&](DrawEnvironment *e, AreaInst *a, LineInst *l) { return DrawRoundedRect(e, a, l, &pie, 9, 9, 1, 0, 0, nullptr, 0); },
         {100, 100}, {150, 100}},
        {"ellipse", [](DrawEnvironment *e, AreaInst *a, LineInst *l) { return DrawEllipse(e, a, l, 50, 150, 150, 50, 1, 0, 0, nullptr, 0); },
         {100, 100}, {100, 50}},
        {"polygon", [&](DrawEnvironment *e, AreaInst *a, LineInst *l) { return DrawPolygon(e, a, l, nullptr, 4, square, 1, 0, 0, nullptr, 0, 100); },
         {100, 100}, {150, 120}},
        {"slice", [&](DrawEnvironment *e, AreaInst *a, LineInst *l) { return DrawSlice(e, a, l, &pie, &right, &top, 100, 1, 0, 0, nullptr, 0); },
         {120, 80}, {100, 70}},
    };
    // With a hollow outline the edge pixel shows whatever the area left there: red for a solid
    // area, background for a hollow one.
    struct Pairing {
        bool areaSolid, lineSolid;
        Rgb inside, edge;
    } const pairings[] = {
        {true, true, kRed, kBlack}, {false, true, kWhite, kBlack}, {true, false, kRed, kRed}, {false, false, kWhite, kWhite}};
    for (const Shape &s : shapes) {
        for (const Pairing &p : pairings) {
            gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
            DrawBegin(env);
            AreaInst area = p.areaSolid ? Area(kRed) : HollowArea();
            LineInst line = p.lineSolid ? Line(kBlack) : HollowLine();
            EXPECT_EQ(s.draw(env, &area, &line), 0) << s.name;
            EXPECT_EQ(At(s.inside.x, s.inside.y), p.inside) << s.name << " area " << p.areaSolid << " line " << p.lineSolid;
            EXPECT_EQ(At(s.edge.x, s.edge.y), p.edge) << s.name << " area " << p.areaSolid << " line " << p.lineSolid;
            EXPECT_EQ(At(5, 5), kWhite) << s.name;
        }
    }
}

TEST_F(Raster, DropShadowIsShiftedRightAndDown) {
    AreaInst area = Area(kRed);
    area.nShadowDX = 6;
    area.nShadowDY = 6;
    // The other shadow channels stay zero, which makes the shadow pure blue. Shifted by 6 it
    // covers device 56..106 both ways, so (103, 103) lies in it but not in the rectangle, while
    // (103, 52) and (52, 103) miss it.
    area.shadowBlue = 0xFF00;
    DrawRect(env, &area, nullptr, 50, 150, 100, 100, 1, 0, 0, nullptr, 0);  // device 50..100 x 50..100
    EXPECT_EQ(At(75, 75), kRed);
    EXPECT_EQ(At(103, 103), kBlue);
    EXPECT_EQ(At(103, 52), kWhite);  // the shadow starts 6 pixels down
    EXPECT_EQ(At(103, 58), kBlue);
    EXPECT_EQ(At(52, 103), kWhite);
}

// Tile pixels (x, y) of an 8 x 8 hatch set to the area colour; the image's
// pixel (x, y) shows tile pixel (x mod 8, y mod 8).
TEST_F(Raster, EveryHatchTile) {
    // A # is a pixel of the area colour, a dot a gap. Hatch -3 repeats the rows of 3, since the
    // sign changes only what the gaps show.
    const struct {
        INT16 hatch;
        const char *rows[8];
    } tiles[] = {
        {1, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
        {2, {"########", "#...#...", "#...#...", "#...#...", "########", "#...#...", "#...#...", "#...#..."}},
        {3, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
        {4, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
        {5, {"#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#..."}},
        {6, {"########", "........", "........", "........", "########", "........", "........", "........"}},
        {-3, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
    };
    for (const auto &t : tiles) {
        gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
        AreaInst area = Area(kRed);
        area.nHatch = t.hatch;
        area.hatchGreen = 0xFF00;
        // 32 pixels each way hold four whole tiles. Pixel (19, 17) shows tile pixel (3, 1), which
        // for hatch 1 is a gap.
        DrawRect(env, &area, nullptr, 16, 184, 47, 153, 1, 0, 0, nullptr, 0);  // device 16..47 x 16..47
        const Rgb background = t.hatch > 0 ? kGreen : kWhite;  // below zero the tile is transparent
        for (int y = 16; y < 48; ++y)
            for (int x = 16; x < 48; ++x)
                ASSERT_EQ(At(x, y), t.rows[y % 8][x % 8] == '#' ? kRed : background)
                    << "hatch " << t.hatch << " at " << x << "," << y;
    }
}

// A one-pixel line shows its style pattern pixel by pixel.
TEST_F(Raster, EveryLineStylePattern) {
    const struct {
        INT16 style;
        const char *pattern;
    } styles[] = {{0, "#"}, {1, "#####..."}, {2, "##.."}, {3, "#####..##.."}, {4, "######..##..##.."}, {7, "######..##..##.."}};
    for (const auto &s : styles) {
        gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
        DrawBegin(env);
        LineInst line = Line(kBlack, 1, s.style);
        DrawLine(env, &line, 10, 100, 109, 100, 1, 0, 0, nullptr, 0);
        // The string is one period, starting at the first pixel of the line. In style 2, of period
        // 4, pixel 6 falls on index 2 and must be white.
        const std::string p = s.pattern;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(At(10 + i, 100), p[i % p.size()] == '#' ? kBlack : kWhite) << "style " << s.style << " pixel " << i;
    }
}

TEST_F(Raster, WideLinesAreBrushed) {
    LineInst solid = Line(kBlack, 3);
    DrawLine(env, &solid, 10, 150, 100, 150, 1, 0, 0, nullptr, 0);  // device y 50
    // gdBrushed is a special colour value, not a palette index: it makes libgd stamp the brush
    // image at each point of the line, here three pixels high, rows 49 to 51.
    EXPECT_EQ(env->gdLineColor, gdBrushed);
    for (int y : {49, 50, 51}) EXPECT_EQ(At(50, y), kBlack) << y;
    EXPECT_EQ(At(50, 53), kWhite);
    ASSERT_NE(env->gdBrush, nullptr);
    EXPECT_EQ(gdImageSX(env->gdBrush), 3);
    LineInst dashed = Line(kBlack, 3, 1);  // 5 on, 3 off: the brush leaves a gap of one
    DrawLine(env, &dashed, 10, 100, 100, 100, 1, 0, 0, nullptr, 0);  // device y 100
    EXPECT_EQ(env->gdLineColor, gdStyledBrushed);
    std::string seen;
    // Columns 10 to 17 are one period of 8. With the brush centred on each step that is on, the
    // one at 14 reaches 15 and the next at 18 reaches back to 17, which leaves 16 open. The test
    // asks only that both painted and open pixels occur, not where.
    for (int x = 10; x <= 17; ++x) seen += At(x, 100) == kBlack ? '#' : '.';
    EXPECT_NE(seen.find('.'), std::string::npos) << seen;
    EXPECT_NE(seen.find('#'), std::string::npos) << seen;
    // A brush never outgrows the image.
    LineInst huge = Line(kBlack, 5000);
    SetLineColors(env, &huge);
    EXPECT_LE(gdImageSX(env->gdBrush), kSize);
}

TEST_F(Raster, FullPaletteResolvesToTheClosestEntry) {
    // Index 0 is white from SetUp, so 255 more entries fill the palette to its limit of 256 and no
    // further colour can be added.
    for (int i = 1; i < 256; ++i) gdImageColorAllocate(image, i, 0, 0);  // white and 255 reds
    ASSERT_EQ(gdImageColorsTotal(image), 256);
    // Squared distances settle it: (1, 0, 0) is at 1 + 256 = 257, (2, 0, 0) at 4 + 256 = 260, and
    // white is far away.
    const INT32 c = SetGDColor(env, 0x0000, 0x1000, 0x0000);  // (0, 16, 0): nearest is (1, 0, 0)
    EXPECT_EQ(c, gdImageColorExact(image, 1, 0, 0));
    AreaInst area = Area(kBlue);
    DrawRect(env, &area, nullptr, 0, 200, 10, 190, 1, 0, 0, nullptr, 0);
    // Blue is not in the palette either; a refused allocation gives -1 in gd, so a value from 0 up
    // shows that an existing entry was taken.
    EXPECT_GE(env->gdAreaColor, 0);
    EXPECT_EQ(gdImageColorsTotal(image), 256);
}

// An all-zero area is solid black: neither the cleared cache nor a red one
// before it may pass for it.
TEST_F(Raster, BlackAreaAfterTheCacheWasClearedOrRed) {
    AreaInst black{};
    DrawRect(env, &black, nullptr, 10, 190, 40, 160, 1, 0, 0, nullptr, 0);
    EXPECT_EQ(At(25, 25), kBlack);
    AreaInst red = Area(kRed);
    DrawRect(env, &red, nullptr, 50, 190, 80, 160, 1, 0, 0, nullptr, 0);
    DrawRect(env, &black, nullptr, 90, 190, 120, 160, 1, 0, 0, nullptr, 0);
    EXPECT_EQ(At(65, 25), kRed);
    EXPECT_EQ(At(105, 25), kBlack);
}

// The width alone sets the radius: 120 / 2 = 60 around device row 80, so the circle spans rows 20
// to 140 although the box ends at 50 and 110. Rows 30 and 130 are thus inside the circle and
// outside the box.
TEST_F(Raster, EllipseIsACircleAsWideAsTheBox) {
    AreaInst area = Area(kRed);
    LineInst line = Line(kBlack);
    // 120 x 60, device 50..110 high; the circle's centre is device (100, 80).
    DrawEllipse(env, &area, &line, 40, 150, 160, 90, 1, 0, 0, nullptr, 0);
    const Ink ink = InkBox();
    EXPECT_NEAR(ink.right - ink.left, 120, 1);
    EXPECT_NEAR(ink.bottom - ink.top, 120, 1);
    EXPECT_EQ(At(100, 30), kRed);   // inside the circle, above the box
    EXPECT_EQ(At(100, 130), kRed);  // and below it
}

TEST_F(Raster, DashedOutlineEllipseFillsWithoutLeaking) {
    // The dashes leave openings in the outline, so a fill that spreads until it meets the outline
    // would run out through them; plain and hatched areas are both tried.
    for (INT16 hatch : {0, 1}) {
        gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
        DrawBegin(env);
        AreaInst area = Area(kRed);
        area.nHatch = hatch;
        LineInst dashed = Line(kBlack, 1, 1);
        DrawEllipse(env, &area, &dashed, 50, 150, 150, 50, 1, 0, 0, nullptr, 0);
        EXPECT_EQ(At(52, 52), kWhite) << hatch;  // corner of the box, outside the circle
        EXPECT_EQ(At(5, 100), kWhite) << hatch;
        // With hatch 1 the pixel (104, 104) falls on tile pixel (0, 0), since 104 is a multiple of
        // 8, and that one has the area colour.
        if (hatch == 0) EXPECT_EQ(At(100, 100), kRed);
        else EXPECT_EQ(At(104, 104), kRed);  // on the tile's diagonal
    }
}

// The cut face of a ring slice reads the ring's inner rectangle out of a
// packed slice record; the address checker stops a misaligned read there.
TEST_F(Raster, RingSliceFacePaintsItsFace) {
    AreaInst area = Area(kRed);
    LineInst line = Line(kBlack);
    const Rect32 pie{50, 150, 150, 50};
    const Point32 edge{150, 100};
    for (INT16 ring : {0, 50}) {
        gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
        DrawBegin(env);
        EXPECT_EQ(SDM_DrawSliceFace(env, &area, &line, &pie, &edge, 20, ring, 1, 0, 0, nullptr, 0), 0) << ring;
        const Ink ink = InkBox();
        // An untouched image gives right -1 and left 200, so this fails if no face was painted;
        // where the paint lies is not checked.
        EXPECT_GT(ink.right, ink.left) << ring;
    }
}

TEST_F(Raster, ArcRunsCounterclockwiseBetweenItsPoints) {
    LineInst line = Line(kBlack);
    const Rect32 box{50, 150, 150, 50};
    const Point32 right{150, 100}, top{100, 150};
    EXPECT_EQ(DrawArc(env, &line, &box, &right, &top, 1, 0, 0, nullptr, 0), 0);
    const Ink ink = InkBox();
    // The quarter spans device columns 100 to 150 and rows 50 to 100; one pixel is allowed for
    // rounding.
    EXPECT_GE(ink.left, 99);     // the upper right quarter only
    EXPECT_LE(ink.bottom, 101);
    EXPECT_EQ(At(135, 65), kBlack);  // 45 degrees on the circle
    // The same two points in the other order, drawn over the first arc; (65, 135) lies at 225
    // degrees, which only this arc reaches.
    DrawArc(env, &line, &box, &top, &right, 1, 0, 0, nullptr, 0);  // the other three quarters
    EXPECT_EQ(At(65, 135), kBlack);
}

// ---- Detection --------------------------------------------------------

struct Primitive {
    const char *name;
    INT16 kind;
    // Only the object id is left open, so the tests below can run one table with differing ids and
    // port kinds.
    std::function<INT16(DrawEnvironment *, INT16 objectId)> draw;
};

std::vector<Primitive> Primitives() {
    // Static because the lambdas in the returned table name these objects without capturing them
    // and are called after this function has returned.
    static AreaInst area = Area(kRed);
    static LineInst line = Line(kBlack);
    static FontInst font = [] {
        FontInst f{};
        f.color = Colour(kBlack);
        f.nSize = 1000;
        return f;
    }();
    // Initialised after font, which it copies; the turn is what makes the label's node a polygon
    // instead of a rectangle.
    static FontInst diagonal = [] {
        FontInst f = font;
        f.nOrient = 64;
        return f;
    }();
    static const INT16 pts[] = {10, 10, 60, 10, 60, 60};
    static const Rect32 pie{50, 150, 150, 50};
    static const Point32 a{150, 100}, b{50, 100}, bottomLeft{60, 60}, bottomRight{140, 60};
    static const Box16 box{20, 120, 120, 100};
    // The expected kind follows from the arguments as well as from the procedure: DrawEllipse
    // gives kDetEllipse with an area and kDetEllipseOutline without one.
    return {
        {"line", kDetLine, [](DrawEnvironment *e, INT16 id) { return DrawLine(e, &line, 10, 10, 90, 90, id, 0, 0, nullptr, 0); }},
        {"rect", kDetRect, [](DrawEnvironment *e, INT16 id) { return DrawRect(e, &area, &line, 10, 90, 90, 10, id, 0, 0, nullptr, 0); }},
        {"ellipse", kDetEllipse, [](DrawEnvironment *e, INT16 id) { return DrawEllipse(e, &area, &line, 10, 90, 90, 10, id, 0, 0, nullptr, 0); }},
        {"circle outline", kDetEllipseOutline, [](DrawEnvironment *e, INT16 id) { return DrawEllipse(e, nullptr, &line, 10, 90, 90, 10, id, 0, 0, nullptr, 0); }},
        {"polygon", kDetPolygon, [](DrawEnvironment *e, INT16 id) { return DrawPolygon(e, &area, &line, nullptr, 3, pts, id, 0, 0, nullptr, 0, 100); }},
        {"polyline", kDetEffectsPolygon, [](DrawEnvironment *e, INT16 id) { return DrawPolyline(e, nullptr, &line, nullptr, 3, pts, id, 0, 0, nullptr, 0); }},
        {"slice", kDetSlice, [](DrawEnvironment *e, INT16 id) { return DrawSlice(e, &area, &line, &pie, &a, &b, 100, id, 0, 0, nullptr, 0); }},
        {"crust", kDetCrust, [](DrawEnvironment *e, INT16 id) { return DrawSliceCrust(e, &area, &line, &pie, &bottomRight, &bottomLeft, 10, 0, id, 0, 0, nullptr, 0); }},
        {"arc", kDetArc, [](DrawEnvironment *e, INT16 id) { return DrawArc(e, &line, &pie, &a, &b, id, 0, 0, nullptr, 0); }},
        {"label", kDetRectangle, [](DrawEnvironment *e, INT16 id) { return SDM_DrawLabel(e, &font, &box, "Label", id, 0, 0, nullptr, 0); }},
        {"diagonal label", kDetPolygon, [](DrawEnvironment *e, INT16 id) { return SDM_DrawLabel(e, &diagonal, &box, "Label", id, 0, 0, nullptr, 0); }},
        {"paragraph", kDetRectangle, [](DrawEnvironment *e, INT16 id) { return DrawPara(e, &font, &area, &line, &box, "Para", id, 0, 0, nullptr, 0); }},
        {"turned label", kDetRectangle, [](DrawEnvironment *e, INT16 id) { return DrawRotLabel(e, &font, &box, "Turned", nullptr, nullptr, id, 0, 0, nullptr, 0); }},
    };
}

class Detection : public RasterTest {
protected:
    // Starts a case from an empty node list and a blank image, so that FirstNode finds the node of
    // the current shape. In these tests port kind 1 records nodes and kind 2 does not.
    void Reset(INT16 portKind) {
        FreeDetListHandle(&list);
        gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
        DESetPortInfo(env, image, portKind);
        DrawBegin(env);
    }
};

TEST_F(Detection, PaintingPortRecordsEachKind) {
    for (const Primitive &p : Primitives()) {
        Reset(1);
        ASSERT_EQ(p.draw(env, 260), 0) << p.name;
        const DetNode *n = FirstNode(list);
        ASSERT_NE(n, nullptr) << p.name;
        EXPECT_EQ(n->kind, p.kind) << p.name;
        EXPECT_EQ(n->objectId, 260) << p.name;
        if (std::string(p.name) != "turned label") {
            EXPECT_FALSE(Blank()) << p.name;
        }
    }
}

TEST_F(Detection, ExportPortRecordsNothing) {
    for (const Primitive &p : Primitives()) {
        Reset(2);
        ASSERT_EQ(p.draw(env, 260), 0) << p.name;
        EXPECT_EQ(list, nullptr) << p.name;
    }
}

// A negative id asks for the node alone: -260 stores a node with 260 and leaves the pixels as they
// were.
TEST_F(Detection, NegativeIdRecordsItsAbsoluteValueAndPaintsNothing) {
    for (const Primitive &p : Primitives()) {
        Reset(1);
        ASSERT_EQ(p.draw(env, -260), 0) << p.name;
        const DetNode *n = FirstNode(list);
        ASSERT_NE(n, nullptr) << p.name;
        EXPECT_EQ(n->objectId, 260) << p.name;
        EXPECT_TRUE(Blank()) << p.name;
    }
}

TEST_F(Detection, Id9999PaintsAndRecordsNothing) {
    for (const Primitive &p : Primitives()) {
        Reset(1);
        ASSERT_EQ(p.draw(env, 9999), 0) << p.name;
        EXPECT_EQ(list, nullptr) << p.name;
        if (std::string(p.name) != "turned label") {
            EXPECT_FALSE(Blank()) << p.name;
        }
    }
}

// Hollowness affects the pixels only: with no visible area or outline the rectangle still gets its
// node.
TEST_F(Detection, HollowRectRecordsAndPaintsNothing) {
    AreaInst area = HollowArea();
    LineInst line = HollowLine();
    EXPECT_EQ(DrawRect(env, &area, &line, 10, 90, 90, 10, 256, 0, 0, nullptr, 0), 0);
    ASSERT_NE(FirstNode(list), nullptr);
    EXPECT_TRUE(Blank());
}

TEST_F(Detection, MissingLineIsRefused) {
    // Both calls return 7 and stop before a node is recorded, which is why the list is still null
    // afterwards.
    EXPECT_EQ(DrawLine(env, nullptr, 0, 0, 9, 9, 1, 0, 0, nullptr, 0), 7);
    EXPECT_EQ(DrawPolyline(env, nullptr, nullptr, nullptr, 0, nullptr, 1, 0, 0, nullptr, 0), 7);
    EXPECT_EQ(list, nullptr);
}

// Brush and tile go with DrawEnd, and the port forgets them.
TEST_F(Detection, DrawEndReleasesBrushAndTileOnce) {
    AreaInst area = Area(kRed);
    area.nHatch = 2;
    LineInst wide = Line(kBlack, 4);
    DrawRect(env, &area, &wide, 10, 90, 90, 10, 1, 0, 0, nullptr, 0);
    ASSERT_NE(env->gdBrush, nullptr);
    ASSERT_NE(env->gdTile, nullptr);
    DrawEnd(env);
    // The image keeps its own pointers to brush and tile, which would dangle if DrawEnd freed the
    // two without clearing these.
    EXPECT_EQ(image->brush, nullptr);
    EXPECT_EQ(image->tile, nullptr);
    DrawEnd(env);
    DrawBegin(env);
    // The same instruments as before: if the environment still took them for selected, the image
    // would be left without a brush.
    DrawRect(env, &area, &wide, 10, 90, 90, 10, 1, 0, 0, nullptr, 0);  // selected afresh
    EXPECT_NE(image->brush, nullptr);
}

// The row fill leaves every pixel as libgd's own filled rectangle does:
// reversed and single-pixel corners, parts off the image, a clip
// rectangle, a tiled colour and a true-colour image.
TEST(FillRect, SamePixelsAsLibgd) {
    struct Case {
        int x1, y1, x2, y2;
        bool clip, tiled, trueColour;
    };
    // Images are 40 x 30. The rows cover a plain rectangle, swapped corners, one pixel, overhang
    // on all sides and on the right, a place wholly outside, the full image and a single column
    // under the clip, then tile and true colour.
    const Case cases[] = {{2, 3, 20, 9, false, false, false},    {20, 9, 2, 3, false, false, false},
                          {5, 5, 5, 5, false, false, false},     {-10, -4, 50, 70, false, false, false},
                          {30, 2, 45, 8, false, false, false},   {-9, -9, -1, -1, false, false, false},
                          {0, 0, 39, 29, true, false, false},    {12, 0, 12, 29, true, false, false},
                          {1, 1, 30, 20, false, true, false},    {1, 1, 30, 20, false, false, true}};
    for (const Case &c : cases) {
        gdImagePtr images[2];
        for (gdImagePtr &im : images) {
            im = c.trueColour ? gdImageCreateTrueColor(40, 30) : gdImageCreate(40, 30);
            gdImageColorAllocate(im, 255, 255, 255);
            gdImageColorAllocate(im, 200, 10, 10);
            if (c.clip) gdImageSetClip(im, 6, 4, 25, 17);
        }
        gdImagePtr tile = gdImageCreate(3, 3);
        gdImageColorAllocate(tile, 0, 0, 0);
        gdImageSetPixel(tile, 1, 1, gdImageColorAllocate(tile, 0, 0, 255));
        const int colour = c.tiled ? gdTiled : c.trueColour ? gdTrueColor(200, 10, 10) : 1;
        if (c.tiled)
            for (gdImagePtr im : images) gdImageSetTile(im, tile);
        gdImageFilledRectangle(images[0], c.x1, c.y1, c.x2, c.y2, colour);
        vzdevice::FillRect(images[1], c.x1, c.y1, c.x2, c.y2, colour);
        // Pixel values can be compared directly because both images were set up alike. The loops
        // cover the whole image, so a pixel painted outside the rectangle counts as well.
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                differing += gdImageGetPixel(images[0], x, y) != gdImageGetPixel(images[1], x, y);
        EXPECT_EQ(differing, 0) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        // The tile goes after the images that point to it; gdImageDestroy does not free a tile
        // with its image.
        for (gdImagePtr im : images) gdImageDestroy(im);
        gdImageDestroy(tile);
    }
}

}  // namespace
