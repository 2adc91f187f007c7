// The 3D view: presets, sines, view editing with its overflow check, and the
// wireframe preview.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../core/graph_fixture.h"
#include "../core/test_draw_env.h"
#include "drawenv.h"
#include "vz_3d.h"
#include "vz_layout.h"

namespace {

// One call of the line callback. penMode is not an argument of that call; it is read from the
// environment at that moment, so a test can tell the mode used during drawing from the one left
// behind afterwards.
struct DrawnLine {
    INT16 x1, y1, x2, y2, objectId, penMode;
};
// Global because RecordLine is installed as a plain function pointer and has no fixture to write
// to. SetUp empties it, and a test that draws twice must clear it in between or the counts and
// indices shift.
std::vector<DrawnLine> gLines;

INT16 RecordLine(DrawEnvironment *env, LineInst *, INT16 x1, INT16 y1, INT16 x2, INT16 y2, INT16 objectId, INT16,
                 INT16, void *, INT16) {
    gLines.push_back({x1, y1, x2, y2, objectId, env->nPenMode});
    return 0;
}

// Zeroing first gives every byte a known value before GetViewAngle3D runs, which matters because
// whole records are compared with memcmp. A number outside 0 to 15 would yield the all-zero
// record.
View3D Preset(INT16 p) {
    View3D v;
    std::memset(&v, 0, sizeof v);
    GetViewAngle3D(&v, p);
    return v;
}

// The 17 wireframe points as the view module documents them.
std::vector<Point3D32> WirePoints(const View3D &v) {
    // The space inside the walls. Preset 0 has cube 8000, 5424, 8000 and walls 500, 724, 600,
    // which gives X = 7500, Y = 4700, Z = 7400.
    const INT32 X = v.CubeSize[0] - v.WallThickness[0], Y = v.CubeSize[1] - v.WallThickness[1],
                Z = v.CubeSize[2] - v.WallThickness[2];
    const INT32 wx = v.WallThickness[0], wy = v.WallThickness[1], wz = v.WallThickness[2];
    // The order is a contract: the edge table in the drawing test indexes this list. Points 4 to 6
    // lie a tenth beyond the axis ends (8250 for X = 7500) and belong to no edge, yet they count
    // towards the bounds. Points 10 to 16 are outer wall corners, so -wx to X spans the full
    // CubeSize[0].
    return {{0, 0, Z},
            {X, 0, Z},
            {0, Y, Z},
            {0, 0, 0},
            {static_cast<INT32>(1.1 * X), 0, Z},
            {0, static_cast<INT32>(1.1 * Y), Z},
            {0, 0, static_cast<INT32>(-0.1 * Z)},
            {X, 0, 0},
            {X, Y, Z},
            {0, Y, 0},
            {-wx, -wy, wz + Z},
            {X, -wy, wz + Z},
            {X, -wy, 0},
            {-wx, -wy, 0},
            {-wx, Y, wz + Z},
            {X, Y, wz + Z},
            {-wx, Y, 0}};
}

// Model point to the page in double precision.
void ProjectExactly(const View3D &v, const Point3D32 &p, double &x, double &y) {
    // Moves the centre of the whole box to the origin: in preset 0, x from -500 to 7500 becomes
    // -4000 to 4000. z gets no wall term because its wall lies at the far end, so the points
    // already run from 0 to CubeSize[2]. The halving is integer division, done before the
    // conversion to double.
    const double c[3] = {double(p.x) + v.WallThickness[0] - v.CubeSize[0] / 2,
                         double(p.y) + v.WallThickness[1] - v.CubeSize[1] / 2, double(p.z) - v.CubeSize[2] / 2};
    const double *m = v.TransformMatrix;
    double t[3];
    // The point is a row vector: elements 0 to 8 hold one row per model axis and 9 to 11 the
    // translation. Each result is cut to a whole number before the perspective step.
    for (int i = 0; i < 3; ++i) t[i] = std::trunc(c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i] + m[9 + i]);
    const double e = v.EyePoint[2];
    // The eye lies at a negative z. Holding z at least 400 in front of it keeps the divisor e - z
    // at -400 or below, so it cannot reach zero. A point at z = 0 has scale 1; with the eye at
    // -60680, one at z = 60680 has scale one half.
    const double z = std::max(t[2], e + 400);
    x = (t[0] - v.EyePoint[0]) * e / (e - z) + v.XPan;
    y = (t[1] - v.EyePoint[1]) * e / (e - z) + v.YPan;
}

// The axis mode lives in vz3d::State and not in the graph, so it is reset both before and after
// each test; otherwise a test that switches to view mode would change what later edits do.
class View3DTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        vz3d::ResetState();
        gLines.clear();
    }
    void TearDown() override {
        vz3d::ResetState();
        GraphTest::TearDown();
    }
    void Use(INT16 preset) {
        const View3D v = Preset(preset);
        RestoreMatrix(graph, &v);
    }
    // Returns a separate copy, so a view saved before an edit can be compared with one saved after
    // it.
    View3D Saved() {
        View3D v;
        std::memset(&v, 0, sizeof v);
        SaveMatrix(graph, &v);
        return v;
    }
};

// Keeps the sine table as a test found it.
struct RotationTableScope {
    // Member initialisers run before the constructor body, so this records whether a table existed
    // before the body creates or frees it.
    bool had = vzlayout::RotationTable() != nullptr;
    // The void casts give both branches of the conditional the same type, whatever the two
    // functions return.
    explicit RotationTableScope(bool want) { want ? void(InitRotation()) : void(FreeRotation()); }
    ~RotationTableScope() { had ? void(InitRotation()) : void(FreeRotation()); }
};

}  // namespace

// ---- Presets -----------------------------------------------------------

TEST_F(View3DTest, PresetZeroAndThreeHoldTheirGivenValues) {
    const View3D p0 = Preset(0);
    const double m0[12] = {2.519063, -1.364235, -1.828197, 0.0328761, 2.745589, -2.003553,
                           2.279711, 1.467509,  2.048366,  -600,      -2100,    34675.36};
    // Exact comparison on purpose: these are stored constants, not computed values, so no
    // tolerance is due.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p0.TransformMatrix[i], m0[i]) << i;
    EXPECT_EQ(p0.CubeSize[0], 8000);
    EXPECT_EQ(p0.CubeSize[1], 5424);
    EXPECT_EQ(p0.WallThickness[1], 724);
    EXPECT_EQ(p0.WallThickness[2], 600);
    const View3D p3 = Preset(3);
    EXPECT_EQ(p3.TransformMatrix[9], -350.1);
    EXPECT_EQ(p3.TransformMatrix[11], 49160.0);
    EXPECT_EQ(p3.CubeSize[1], 13000);
    EXPECT_EQ(p3.WallThickness[0], 100);
}

TEST_F(View3DTest, EveryPresetMatchesItselfByBytesAndByPan) {
    const INT32 eyeZ[16] = {-60680, -60680, -60680, -23169, -60680, -39697, -60680, -55736,
                            -60680, -23169, -60680, -23169, -60680, -64473, -60680, -60680};
    for (INT16 p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        const View3D v = Preset(p);
        // Matching by number works because no two presets share a record or an x pan; a new preset
        // that repeated a pan would break the second check.
        EXPECT_EQ(MatchViewAngles(&v), p);
        EXPECT_EQ(MatchXPan(v.XPan), p);
        EXPECT_EQ(v.EyePoint[0], -250);
        EXPECT_EQ(v.EyePoint[1], -2490);
        EXPECT_EQ(v.EyePoint[2], eyeZ[p]);
        // Each preset passes its own overflow check.
        RestoreMatrix(graph, &v);
        EXPECT_EQ(CheckWireframe(graph), 1);
    }
    EXPECT_EQ(MatchXPan(688), 15);
    EXPECT_EQ(MatchXPan(0), -1);
    View3D changed = Preset(7);
    // Moves one element to the very next double, which shows that matching is exact and has no
    // tolerance.
    changed.TransformMatrix[4] = std::nextafter(changed.TransformMatrix[4], 10.0);
    EXPECT_EQ(MatchViewAngles(&changed), -1);
    EXPECT_EQ(MatchViewAngles(nullptr), -1);
}

TEST_F(View3DTest, NumbersOutsideThePresetsChangeNothing) {
    for (INT16 n : {INT16(16), INT16(-1), INT16(32767)}) {
        SCOPED_TRACE(n);
        View3D v;
        // A non-zero fill exposes a function that clears the record for a bad number as well as
        // one that copies something into it.
        std::memset(&v, 0x5a, sizeof v);
        const View3D before = v;
        GetViewAngle3D(&v, n);
        EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
    }
}

TEST_F(View3DTest, SaveAndRestoreCarryTheWholeView) {
    View3D v = Preset(11);
    // Makes the view differ from the stored preset, so the record itself must be carried and not
    // just the preset number.
    v.YPan = -7;
    RestoreMatrix(graph, &v);
    const View3D back = Saved();
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
}

// ---- Sines -------------------------------------------------------------

TEST_F(View3DTest, SinesFromTheTableAndComputedAgree) {
    struct Case {
        double degrees, sine, cosine;
    };
    const Case cases[] = {{-90, -1, 0}, {180, 0, -1}, {0, 0, 1}, {90, 1, 0}, {270, -1, 0}, {360, 0, 1},
                          {-360, 0, 1}, {450, 1, 0},  {-450, -1, 0}, {30, 0.5, std::sqrt(3.0) / 2}};
    for (bool table : {true, false}) {
        RotationTableScope scope(table);
        SCOPED_TRACE(table);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.degrees);
            // A small tolerance is needed even at right angles: computed in doubles, the cosine of
            // 90 degrees comes out near 6e-17, not 0.
            EXPECT_NEAR(SinDegrees(c.degrees), c.sine, 1e-15);
            EXPECT_NEAR(CosDegrees(c.degrees), c.cosine, 1e-15);
        }
        // 7 shares no factor with 360, so the 286 steps fall on 286 different whole degrees of the
        // circle, with several turns in both directions.
        for (double d = -1000; d <= 1000; d += 7) {
            EXPECT_NEAR(SinDegrees(d), std::sin(d * M_PI / 180), 1e-12) << d;
            EXPECT_NEAR(CosDegrees(d), std::cos(d * M_PI / 180), 1e-12) << d;
        }
    }
    // The table must exist from here on, since the next checks read entry 90 through the pointer.
    RotationTableScope scope(true);
    // Whole degrees read the table: entry 90 negated, exactly.
    EXPECT_EQ(SinDegrees(-90), -vzlayout::RotationTable()[90]);
    // The cosine of 180 is the sine of 270, which is entry 90 negated, so both checks rest on the
    // same entry.
    EXPECT_EQ(CosDegrees(180), -vzlayout::RotationTable()[90]);
    // A fractional angle is computed, and must agree to the last bit with this exact factor.
    EXPECT_EQ(SinDegrees(30.5), std::sin(30.5 * 0.017453292519943295));
}

TEST_F(View3DTest, MatrixRotationsTurnEveryRow) {
    RotationTableScope scope(true);
    double m[12];
    // Distinct values 1 to 12 make any swapped element visible. Row 0 is (1, 2, 3): about x it
    // becomes (1, -3, 2), about z (-2, 1, 3).
    for (int i = 0; i < 12; ++i) m[i] = i + 1;
    double x[12], y[12], z[12];
    std::memcpy(x, m, sizeof m);
    std::memcpy(y, m, sizeof m);
    std::memcpy(z, m, sizeof m);
    RotateMatrixX(x, 90);
    RotateMatrixY(y, 90);
    RotateMatrixZ(z, 90);
    // Four rows, so the translation in elements 9 to 11 turns as well. A caller that wants it kept
    // must save it or leave it out, as the view mode test does.
    for (int r = 0; r < 4; ++r) {
        // About x, (y, z) becomes (-z, y); about y, (x, z) becomes (-z, x); about z, (x, y) becomes (-y, x).
        EXPECT_DOUBLE_EQ(x[3 * r], m[3 * r]);
        EXPECT_DOUBLE_EQ(x[3 * r + 1], -m[3 * r + 2]);
        EXPECT_DOUBLE_EQ(x[3 * r + 2], m[3 * r + 1]);
        EXPECT_DOUBLE_EQ(y[3 * r], -m[3 * r + 2]);
        EXPECT_DOUBLE_EQ(y[3 * r + 2], m[3 * r]);
        EXPECT_DOUBLE_EQ(z[3 * r], -m[3 * r + 1]);
        EXPECT_DOUBLE_EQ(z[3 * r + 1], m[3 * r]);
        EXPECT_DOUBLE_EQ(z[3 * r + 2], m[3 * r + 2]);
    }
}

// ---- View editing --------------------------------------------------------

TEST_F(View3DTest, ResetRotationKeepsTheTranslation) {
    Use(5);
    const View3D before = Saved();
    EXPECT_EQ(Customize3DView(graph, 35, 0), 1);
    const View3D after = Saved();
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(after.TransformMatrix[i], identity[i]) << i;
    for (int i = 9; i < 12; ++i) EXPECT_EQ(after.TransformMatrix[i], before.TransformMatrix[i]) << i;
}

// Operation 31 moves the eye away for positive amounts and 34 brings it nearer; a negative amount
// reverses either. The distance is held between -23169 and -65535.
TEST_F(View3DTest, EyeDistanceStopsAtItsLimitsAndTheDepthFollows) {
    struct Case {
        INT16 op, amount;
        INT32 eye;
    };
    const Case cases[] = {{31, 100, -65535}, {31, -20, -23169}, {34, -20, -65535}, {34, 100, -23169},
                          {31, 2, -65534}};  // trunc(-60680 x 1.08)
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op * 1000 + c.amount);
        Use(0);
        const double tz = Saved().TransformMatrix[11];
        EXPECT_EQ(Customize3DView(graph, c.op, c.amount), 1);
        const View3D after = Saved();
        EXPECT_EQ(after.EyePoint[2], c.eye);
        // The depth scales by the same ratio as the eye, so e / (e - z) is unchanged at the cube's
        // centre and its size on the page stays put. At -65535 the depth 34675.36 becomes about
        // 37449.7. The tolerance, about 3.5 here, absorbs the truncation of the eye.
        EXPECT_NEAR(after.TransformMatrix[11], tz * c.eye / -60680.0, std::fabs(tz) * 1e-4);
    }
}

// Cube edits move 16 units per step and wall edits 8. A wall edit changes the cube by the same
// amount, so the space inside stays the same: 74 steps take 592 from both, leaving wall 8 and cube
// 7408. An edit past a limit is refused whole, not clamped.
TEST_F(View3DTest, CubeAndWallsKeepTheirLimits) {
    struct Case {
        INT16 op, amount;
        INT32 cube[3], wall[3];
    };
    // Preset 0: cube 8000, 5424, 8000; walls 500, 724, 600.
    const Case cases[] = {
        {12, 469, {8000, 5424, 8000}, {500, 724, 600}},   // 8000 - 7504 is not above the wall
        {12, 468, {512, 5424, 8000}, {500, 724, 600}},
        {16, 100, {8000, 7024, 8000}, {500, 724, 600}},
        {17, 1548, {8000, 5424, 8000}, {500, 724, 600}},  // 32768 is not below 32767
        {20, 75, {8000, 5424, 8000}, {500, 724, 600}},    // wall 0 refused
        {20, 74, {8000, 5424, 7408}, {500, 724, 8}},
        {21, 449, {11592, 5424, 8000}, {4092, 724, 600}},
        {21, 450, {8000, 5424, 8000}, {500, 724, 600}},   // 4100 is not below 4095
    };
    for (const Case &c : cases) {
        // The factor leaves four digits for the amount, which goes up to 1548 here.
        SCOPED_TRACE(c.op * 10000 + c.amount);
        Use(0);
        // The result is not checked because the table mixes accepted and refused edits; the sizes
        // tell them apart.
        Customize3DView(graph, c.op, c.amount);
        const View3D v = Saved();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(v.CubeSize[i], c.cube[i]) << i;
            EXPECT_EQ(v.WallThickness[i], c.wall[i]) << i;
        }
    }
}

TEST_F(View3DTest, PansAndTranslationsFollowTheAxisMode) {
    Use(0);
    const View3D start = Saved();
    EXPECT_EQ(Customize3DView(graph, 24, 3), 1);
    EXPECT_EQ(Customize3DView(graph, 28, 2), 1);
    // Pans move 8 units per step: 3 steps give 24, and 2 steps give 16.
    EXPECT_EQ(Saved().XPan, start.XPan - 24);
    EXPECT_EQ(Saved().YPan, start.YPan + 16);
    // Model mode (the default): along the model's y axis, row 1 of the matrix.
    EXPECT_EQ(Customize3DView(graph, 10, 5), 1);
    // 5 steps of 16 units make the 80. Element 9 goes from -600 to about -597.37, as 80 x
    // 0.0328761 is added. The pans above leave the matrix alone, so start still serves as the
    // reference.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Saved().TransformMatrix[9 + i], start.TransformMatrix[9 + i] + 80 * start.TransformMatrix[3 + i],
                    1e-9);
    // View mode: straight along the view's z axis.
    RestoreMatrix(graph, &start);
    // Operation 29 switches to view mode and 26 back to model mode. The 4 steps that follow move
    // 128, which is 32 per step.
    EXPECT_EQ(Customize3DView(graph, 29, 0), 1);
    EXPECT_EQ(Customize3DView(graph, 8, 4), 1);
    EXPECT_EQ(Saved().TransformMatrix[9], start.TransformMatrix[9]);
    EXPECT_EQ(Saved().TransformMatrix[11], start.TransformMatrix[11] - 128);
    EXPECT_EQ(vz3d::State().modelAxisMode, 0);
    EXPECT_EQ(Customize3DView(graph, 26, 0), 1);
    EXPECT_EQ(vz3d::State().modelAxisMode, 1);
}

TEST_F(View3DTest, ViewModeRotationsTurnAboutTheOriginsViewPosition) {
    RotationTableScope scope(true);
    struct Case {
        INT16 op;
        void (*rotate)(REAL *, REAL);
        double sign;
    };
    const Case cases[] = {{0, RotateMatrixX, -1}, {3, RotateMatrixX, 1}, {1, RotateMatrixY, 1},
                          {4, RotateMatrixY, -1}, {2, RotateMatrixZ, -1}, {5, RotateMatrixZ, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        Use(0);
        vz3d::State().modelAxisMode = 0;
        View3D expected = Saved();
        // The translation row stays zero so that RotateMatrix, which turns that row too, has
        // nothing to move; the edit is expected to leave the real translation where it was.
        double linear[12] = {};
        std::memcpy(linear, expected.TransformMatrix, 9 * sizeof(double));
        // An amount of 20 turns by 10 degrees, half a degree per step. Operations three apart
        // share an axis and have opposite signs.
        c.rotate(linear, c.sign * 10);
        // Stops the test on a refusal, since an unchanged matrix would only produce a string of
        // misleading mismatches.
        ASSERT_EQ(Customize3DView(graph, c.op, 20), 1);
        const View3D after = Saved();
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(after.TransformMatrix[i], linear[i], 1e-12) << i;
        for (int i = 9; i < 12; ++i) EXPECT_NEAR(after.TransformMatrix[i], expected.TransformMatrix[i], 1e-9) << i;
    }
}

// Relies on the model mode that ResetState leaves as the default.
TEST_F(View3DTest, ModelModeRotationsKeepTheirAxisAndUndoEachOther) {
    RotationTableScope scope(true);
    const INT16 pairs[3][2] = {{0, 3}, {1, 4}, {2, 5}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Use(0);
        const View3D start = Saved();
        ASSERT_EQ(Customize3DView(graph, pairs[axis][0], 30), 1);
        const View3D turned = Saved();
        // The model axis maps to the same view direction, and rows stay as long.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(turned.TransformMatrix[3 * axis + i], start.TransformMatrix[3 * axis + i], 1e-9);
        // The length of a row is the scale of that model axis, about 3.4 for row 0 of preset 0. A
        // pure rotation must keep it.
        for (int r = 0; r < 3; ++r) {
            const double *a = &start.TransformMatrix[3 * r], *b = &turned.TransformMatrix[3 * r];
            EXPECT_NEAR(Length3D(a[0], a[1], a[2]), Length3D(b[0], b[1], b[2]), 1e-9);
        }
        // The checks above would also pass if the edit did nothing, so another row must have
        // moved. The remainder wraps the row number: for axis 2 it compares row 0.
        EXPECT_GT(std::fabs(turned.TransformMatrix[3 * ((axis + 1) % 3)] - start.TransformMatrix[3 * ((axis + 1) % 3)]) +
                      std::fabs(turned.TransformMatrix[3 * ((axis + 1) % 3) + 2] -
                                start.TransformMatrix[3 * ((axis + 1) % 3) + 2]),
                  0.1);
        ASSERT_EQ(Customize3DView(graph, pairs[axis][1], 30), 1);
        // Looser than the checks above because the rounding of two edits adds up.
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(Saved().TransformMatrix[i], start.TransformMatrix[i], 1e-6) << i;
    }
}

TEST_F(View3DTest, AnOverflowingEditIsUndoneButPansAndEyeStay) {
    Use(0);
    const View3D start = Saved();
    EXPECT_EQ(Customize3DView(graph, 30, 32767), 0);
    View3D after = Saved();
    EXPECT_EQ(std::memcmp(after.TransformMatrix, start.TransformMatrix, sizeof start.TransformMatrix), 0);
    // A matrix that overflows already refuses every edit, and a pan stays.
    graph->view3D.transformMatrix[0] = 1e12;
    // The return value 0 reports the overflow, yet the pan of 8 has been applied; a caller must
    // not read 0 as "nothing changed".
    EXPECT_EQ(Customize3DView(graph, 27, 1), 0);
    EXPECT_EQ(Customize3DView(graph, 15, 1), 0);
    after = Saved();
    EXPECT_EQ(after.XPan, start.XPan + 8);
    EXPECT_EQ(after.CubeSize[0], start.CubeSize[0]);
    // Undoing goes back to the values before the edit, even if those overflow themselves, and not
    // to some valid view.
    EXPECT_EQ(after.TransformMatrix[0], 1e12);
}

// Views a chart file can hold: nothing may crash, hang or leave the range.
TEST_F(View3DTest, BadViewsAreRefusedWithoutHarm) {
    struct Case {
        const char *name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*spoil)(View3DState &);
    };
    const Case cases[] = {
        {"cube 0", [](View3DState &v) { std::memset(v.cubeSize, 0, sizeof v.cubeSize); }},
        {"cube huge", [](View3DState &v) { v.cubeSize[0] = v.cubeSize[1] = v.cubeSize[2] = INT32_MAX; }},
        {"walls thicker", [](View3DState &v) { v.wallThickness[0] = v.wallThickness[2] = 900000; }},
        {"walls negative", [](View3DState &v) { v.wallThickness[1] = INT32_MIN; }},
        {"eye 0", [](View3DState &v) { v.eyePoint[2] = 0; }},
        {"eye positive", [](View3DState &v) { v.eyePoint[2] = 5000; }},
        {"eye far", [](View3DState &v) { v.eyePoint[2] = INT32_MIN; }},
        {"matrix NaN", [](View3DState &v) { v.transformMatrix[4] = std::numeric_limits<double>::quiet_NaN(); }},
        {"matrix huge", [](View3DState &v) { v.transformMatrix[0] = 1e300; }},
        {"translation inf", [](View3DState &v) { v.transformMatrix[11] = std::numeric_limits<double>::infinity(); }},
    };
    DrawEnvironment *env = NewTestDrawEnv();
    ASSERT_NE(env, nullptr);
    env->drawProcs.drawLine = RecordLine;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (INT16 op = 0; op <= 36; ++op) {
            // The extremes matter: negating -32768 does not fit an INT16, and 32767 steps of 16
            // units go far beyond the size limits.
            for (INT16 amount : {INT16(1), INT16(-125), INT16(32767), INT16(-32768)}) {
                // Every edit starts from a good preset with one field spoilt, so damage from
                // earlier edits cannot pile up and hide the cause.
                Use(0);
                c.spoil(graph->view3D);
                View3DState spoilt = graph->view3D;
                if (Customize3DView(graph, op, amount) == 0) {
                    // Compared by bytes because a NaN is not equal to itself; with == an untouched
                    // matrix would count as changed.
                    EXPECT_EQ(std::memcmp(graph->view3D.cubeSize, spoilt.cubeSize, sizeof spoilt.cubeSize), 0);
                    EXPECT_EQ(std::memcmp(graph->view3D.transformMatrix, spoilt.transformMatrix,
                                          sizeof spoilt.transformMatrix), 0);
                }
            }
        }
        // The view here is the one left by the last edit of the loop, still carrying the spoilt
        // field or what the edit made of it.
        Rect32 r{};
        EXPECT_EQ(GetWireFrameBounds(graph, &r), 1);
        EXPECT_EQ(DrawWireframe(env, graph, 0), 0);
        for (const DrawnLine &l : gLines) {
            // abs works on int after promotion, so -32768 gives 32768 and fails as it should.
            EXPECT_LE(std::abs(l.x1), 32000);
            EXPECT_LE(std::abs(l.y2), 32000);
        }
        gLines.clear();
    }
    FreeDrawEnvPtr(env);
}

// ---- Wireframe -------------------------------------------------------------

TEST_F(View3DTest, BoundsBeforeAnyDrawingProjectTheWireframe) {
    for (INT16 p : {INT16(0), INT16(3), INT16(7), INT16(13)}) {
        SCOPED_TRACE(p);
        Use(p);
        // With the flag cleared, no earlier drawing counts and the bounds must be projected from
        // the view itself.
        graph->view3D.bWireframeValid = 0;
        const View3D v = Preset(p);
        // Page y grows upwards here, so top starts low and takes the maximum, while bottom takes
        // the minimum.
        double left = 1e9, right = -1e9, top = -1e9, bottom = 1e9;
        for (const Point3D32 &pt : WirePoints(v)) {
            double x, y;
            ProjectExactly(v, pt, x, y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
        Rect32 r{};
        ASSERT_EQ(GetWireFrameBounds(graph, &r), 1);
        // Two units of slack cover the difference between the whole-number result and the
        // reference in doubles.
        EXPECT_NEAR(r.left, left, 2);
        EXPECT_NEAR(r.right, right, 2);
        EXPECT_NEAR(r.top, top, 2);
        EXPECT_NEAR(r.bottom, bottom, 2);
        EXPECT_LT(r.left, r.right);
        EXPECT_GT(r.top, r.bottom);
    }
}

TEST_F(View3DTest, DrawingAfreshDrawsTheEdgesOnceAndAgainRedrawsTheOld) {
    DrawEnvironment *env = NewTestDrawEnv();
    ASSERT_NE(env, nullptr);
    env->drawProcs.drawLine = RecordLine;
    Use(0);
    ASSERT_EQ(DrawWireframe(env, graph, 0), 0);
    ASSERT_EQ(gLines.size(), 21u);
    // Order and direction both count, as line i is compared with edge i end by end. The first nine
    // edges form the inner box, the next nine the outer walls, and the last three join the two.
    const INT16 edges[21][2] = {{0, 1},   {0, 2},   {0, 3},   {7, 3},   {1, 7},   {1, 8},  {3, 9},
                                {9, 2},   {2, 8},   {10, 11}, {11, 12}, {12, 13}, {13, 10}, {10, 14},
                                {11, 15}, {13, 16}, {14, 15}, {16, 14}, {9, 16},  {15, 8}, {12, 7}};
    const std::vector<Point3D32> pts = WirePoints(Preset(0));
    for (size_t i = 0; i < gLines.size(); ++i) {
        SCOPED_TRACE(i);
        const DrawnLine &l = gLines[i];
        EXPECT_EQ(l.objectId, 9999);
        EXPECT_EQ(l.penMode, 1);
        double x1, y1, x2, y2;
        ProjectExactly(Preset(0), pts[edges[i][0]], x1, y1);
        ProjectExactly(Preset(0), pts[edges[i][1]], x2, y2);
        EXPECT_NEAR(l.x1, x1, 2);
        EXPECT_NEAR(l.y1, y1, 2);
        EXPECT_NEAR(l.x2, x2, 2);
        EXPECT_NEAR(l.y2, y2, 2);
    }
    // Starts at a value that is not expected, so a call that fails to fill it in is noticed. The
    // mode must be 0 again although every line was drawn with 1.
    INT16 mode = -1;
    DEGetPenMode(env, &mode);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(graph->view3D.bWireframeValid, 1);
    const std::vector<DrawnLine> first = gLines;
    gLines.clear();
    ASSERT_EQ(Customize3DView(graph, 27, 10), 1);
    ASSERT_EQ(DrawWireframe(env, graph, 1), 0);
    ASSERT_EQ(gLines.size(), 42u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(gLines[2 * i].x1, first[i].x1);
        EXPECT_EQ(gLines[2 * i].y2, first[i].y2);
        EXPECT_EQ(gLines[2 * i + 1].x1, first[i].x1 + 80);
        EXPECT_EQ(gLines[2 * i + 1].y1, first[i].y1);
    }
    // The bounds are those of the last drawing, pan included.
    Rect32 r{};
    GetWireFrameBounds(graph, &r);
    INT32 left = 32767;
    // Starts at 1 and steps by 2 to take in the new lines alone; the old ones would put the left
    // side 80 units too far left.
    for (size_t i = 1; i < 42; i += 2) left = std::min<INT32>(left, std::min(gLines[i].x1, gLines[i].x2));
    EXPECT_EQ(r.left, left);
    ClearWireframe(graph);
    EXPECT_EQ(graph->view3D.bWireframeValid, 0);
    FreeDrawEnvPtr(env);
}
