// Face services of the 3D driver: instrument slots, facing, detection
// thinning and shading.
#include <gtest/gtest.h>

#include <cstring>

#include "../core/acc_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"

using namespace acctest;

namespace {

class Face3DTest : public AccTest {
protected:
    void SetUp() override {
        AccTest::SetUp();
        vz3d::ResetState();
    }
    void PresetView(INT16 p) { view3dtest::PresetView(graph, p); }
    // Model coordinates are view coordinates; the eye far along -z.
    void FlatView() { view3dtest::UnrotatedView(graph, 500, 500, -60000); }
};

}  // namespace

TEST_F(Face3DTest, SlotsOfTheObjectIds) {
    struct Case {
        INT16 id, area, line;
    };
    const Case cases[] = {{522, 10, 29}, {545, -1, 17}, {540, -1, 17}, {514, 18, 15}, {519, 30, 15},
                          {530, 14, 29}, {539, 17, 29}, {550, -1, 19}, {560, 26, 15}, {564, -1, 34},
                          {567, -1, 38}, {512, -1, -1}, {531, -1, -1}, {511, -1, -1}, {568, -1, -1},
                          {700, -1, -1}, {-5, -1, -1}, {32767, -1, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(GetObjAreaAttr(c.id), c.area) << c.id;
        EXPECT_EQ(GetObjLineAttr(c.id), c.line) << c.id;
    }
}

TEST_F(Face3DTest, ABoxInPresetZeroShowsFrontTopAndRight) {
    PresetView(0);
    Object3D *box = Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540);
    ASSERT_NE(box, nullptr);
    const bool seen[6] = {true, false, true, false, true, false};  // front, left, top, back, right, bottom
    for (INT16 f = 0; f < 6; ++f) EXPECT_EQ(vz3d::Get3DFaceFacing(graph, box, f) > 0, seen[f]) << f;
    Free3DObject(box);
    // The same box built with a negative depth turns every answer round.
    Object3D *negative = Create3DObject(1, 1000, 0, 2000, 1000, 2000, -1000, 0, 0, 540);
    ASSERT_NE(negative, nullptr);
    EXPECT_LT(vz3d::Get3DFaceFacing(graph, negative, 0) * vz3d::Get3DFaceFacing(graph, negative, 3), 0);
    Free3DObject(negative);
}

TEST_F(Face3DTest, HeadOnFacesGive256InColourModeThree) {
    FlatView();
    graph->ColorMode3D() = 3;
    // Not a riser: an empty cube would cut a riser to nothing.
    Object3D *box = Create3DObject(1, 0, 0, 0, 1000, 1000, 1000, 0, 0, 527);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(vz3d::Get3DFaceFacing(graph, box, 0), 256);   // front, towards the eye
    EXPECT_EQ(vz3d::Get3DFaceFacing(graph, box, 3), -256);  // back
    EXPECT_EQ(vz3d::Get3DFaceFacing(graph, box, 2), 0);     // top: edge on, no z in its normal
    graph->ColorMode3D() = 0;
    EXPECT_EQ(vz3d::Get3DFaceFacing(graph, box, 0), 1);
    Free3DObject(box);
    // A face without three distinct corners faces nowhere.
    Object3D *flat = Create3DObject(11, 0, 0, 0, 0, 0, 1000, 0, 0, 540);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(vz3d::Get3DFaceFacing(graph, flat, 0), 0);
    Free3DObject(flat);
}

TEST_F(Face3DTest, LargeChartsDetectOnlyTheirOuterRisers) {
    struct Case {
        INT16 series, groups, s, g, detectable;
    };
    const Case cases[] = {{30, 30, 2, 2, 0},  {30, 30, 28, 28, 0}, {30, 30, 1, 5, 1}, {30, 30, 5, 29, 1},
                          {30, 30, 29, 29, 1}, {25, 26, 10, 10, 1}, {26, 26, 10, 10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.series * 1000 + c.groups);
        sheet = HostSheet::Grid(c.series, c.groups);
        SetType("3D.Bars");
        Install(Mode::kHost);
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        Object3D *o = Create3DObject(1, 0, 0, 0, 10, 10, 10, c.s, c.g, 540);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(vz3d::Is3DObjectDetectable(bound.get(), o), c.detectable);
        Free3DObject(o);
    }
}

TEST_F(Face3DTest, ShadingDarkensByTheTableAndRestores) {
    EXPECT_EQ(vz3d::ShadePercent(1, 3), 37);
    EXPECT_EQ(vz3d::ShadePercent(6, 4), 100);
    EXPECT_EQ(vz3d::ShadePercent(13, 0), 100);
    SetType("3D.Bars");
    AreaInst area{};
    area.color = {0, nullptr, 5, 3, 65535, 1000, 99};
    vz3d::SavedShade saved{};
    vz3d::Shade3DArea(graph, 540, 0, 0, 3, &area, saved);  // a box's back: 37
    EXPECT_EQ(area.color.red, 24235);
    EXPECT_EQ(area.color.green, 370);
    EXPECT_EQ(area.color.blue, 0);
    EXPECT_EQ(area.color.nColorState, -2);
    EXPECT_EQ(area.color.nPattern, 8888);
    vz3d::Restore3DArea(&area, saved, 1);
    EXPECT_EQ(area.color.red, 65535);
    EXPECT_EQ(area.color.blue, 99);
    EXPECT_EQ(area.color.nColorState, 5);
    EXPECT_EQ(area.color.nPattern, 3);
    // A full-strength face only marks the colour; a diamond's shape class
    // applies to its risers, the box class to the cube.
    vz3d::Shade3DArea(graph, 540, 0, 0, 2, &area, saved);
    EXPECT_EQ(area.color.red, 65535);
    EXPECT_EQ(area.color.nColorState, 1);
    vz3d::Restore3DArea(&area, saved, 1);
    EXPECT_EQ(area.color.nColorState, 1);  // only a shaded state is put back
    SetType("3D.Diamond");
    EXPECT_EQ(vz3d::Get3DShadeClass(graph, 0, 0), 6);
    vz3d::Shade3DArea(graph, 522, -1, -1, 2, &area, saved);
    EXPECT_EQ(area.color.red, 65535);  // box face 2: 100
}
