// Text measurement for layout through a measuring draw environment: label
// sizes with their limits, stacking and turning, best fit, estimates, and a
// dry run measuring as the raster device does.
#include <gtest/gtest.h>

#include <string>

#include "drawenv.h"
#include "platform/win32/scoped_env.h"
#include "vz_core.h"

namespace {

// Virtual and device units equal; without a face the raster fonts measure
// (Tiny below size 850: 5 x 8 pixels a character).
class Measure : public ::testing::Test {
protected:
    DrawEnvironment *NewEnv(void *port, INT16 mode) {
        DrawEnvironment *e = AllocDrawEnvPtr(port, 1);
        const Rect32 virt{0, 1000, 1000, 0}, dest{0, 0, 1000, 1000};
        DESetVirtRect(e, &virt);
        DESetDestRect(e, &dest);
        DESetDrawProcs(e, mode);
        return e;
    }
    void SetUp() override { env = NewEnv(nullptr, 1); }
    void TearDown() override {
        FreeDrawEnvPtr(env);
        if (master) vzcore::FreeFontMaster(master);
    }
    FontInst Face(const char *face, INT16 size) {
        master = vzcore::AllocFontMaster();
        FontNameInfo info{};
        std::snprintf(info.szFaceName, sizeof info.szFaceName, "%s", face);
        FontInst f{};
        f.nFontIndex = AddFontToFontMaster(master, &info);
        f.nSize = size;
        DESetFontMaster(env, master);
        return f;
    }
    DrawEnvironment *env = nullptr;
    FontMaster *master = nullptr;
    FontInst tiny = [] {
        FontInst f{};
        f.nSize = 100;
        return f;
    }();
    ScopedEnv registry_{"VQ_REGISTRY", "/nonexistent/registry.ini"};  // the built-in font table
};

TEST_F(Measure, PresetSizesAreUpperLimits) {
    const std::string label(160, 'x');  // 800 pixels
    const struct {
        INT16 preset, width;
    } cases[] = {{500, 500}, {0, 800}, {-1, 800}, {1000, 800}};
    for (const auto &c : cases) {
        INT16 w = c.preset, h = 0;
        EXPECT_STREQ(Get1LabelDimensions(env, label.c_str(), &tiny, &w, &h), label.c_str());
        EXPECT_EQ(w, c.width) << c.preset;
        EXPECT_EQ(h, 8);
    }
}

TEST_F(Measure, WidestAndTallestOfAList) {
    const char *labels[] = {"ab", "abcd", "abc", nullptr};
    INT16 w = 0, h = 0;
    EXPECT_STREQ(GetLabelDimensions(env, labels, &tiny, &w, &h), "abcd");
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 8);
    FontInst stacked = tiny;
    stacked.nOrient = 0x02;  // the width of "W", its height once a character
    w = h = 0;
    GetLabelDimensions(env, labels, &stacked, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 32);
    for (INT16 turn : {0x08, 0x20}) {
        FontInst turned = tiny;
        turned.nOrient = turn;
        w = h = 0;
        GetLabelDimensions(env, labels, &turned, &w, &h);
        EXPECT_EQ(w, 8) << turn;
        EXPECT_EQ(h, 20) << turn;
    }
    INT32 w32 = 0, h32 = 0;
    const std::string huge(4000, 'x');  // 20000 pixels, measured within 16000
    Get2DTextSizeVirtual(env, &tiny, huge.c_str(), 0, 0, &w32, &h32);
    EXPECT_EQ(w32, 16000);
    EXPECT_EQ(h32, 8);
}

TEST_F(Measure, EstimatesMeasureNothing) {
    const char *labels[] = {"ab", "abcd", nullptr};
    FontInst f{};
    f.nSize = 300;
    INT16 w = 0, h = 0;
    EXPECT_EQ(FastDimEstimate(labels, &f, &w, &h), 0);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    f.nSize = -301;
    Fast1DimEstimate("abc", &f, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 301);
}

TEST_F(Measure, BestFitOfNothingTakesNoRoom) {
    INT16 w = 400, h = 100;
    EXPECT_EQ(Find1LabelBestFit(env, "", &tiny, &w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    const char *none[] = {nullptr};
    w = 400, h = 100;
    FindLabelBestFit(env, none, &tiny, &w, &h, 0, 1000);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(Measure, BestFitTakesTheLargestSizeThatFits) {
    FontInst f = Face("Arial", 10);
    INT16 w = 400, h = 100;  // start: min(100, 400 / 5 * 5 / 2) = 100, fits at once
    Find1LabelBestFit(env, "Hello", &f, &w, &h);
    EXPECT_EQ(f.nSize, 100);
    EXPECT_LE(w, 400);
    EXPECT_LE(h, 100);
    w = 400, h = 100;
    const char *labels[] = {"Hello", nullptr};
    FindLabelBestFit(env, labels, &f, &w, &h, 0, 50);  // the largest size allowed
    EXPECT_EQ(f.nSize, 50);
    w = 100, h = 100;  // start 50 in steps of 6: shrinks until the text fits
    Find1LabelBestFit(env, "Hello", &f, &w, &h);
    EXPECT_LT(f.nSize, 50);
    EXPECT_LE(w, 100);
    INT16 wider = 0, taller = 0;
    FontInst bigger = f;
    bigger.nSize = static_cast<INT16>(f.nSize + 6);
    Get1LabelDimensions(env, "Hello", &bigger, &wider, &taller);
    EXPECT_GT(wider, 100);
}

// A text that never fits stops at the last step above 3 device units.
TEST_F(Measure, BestFitStopsAboveThreeDeviceUnits) {
    FontInst f = Face("Arial", 10);
    INT16 w = 1, h = 20;  // start 4, step 1: 3 ends the search
    Find1LabelBestFit(env, "Hello", &f, &w, &h);
    EXPECT_EQ(f.nSize, 4);
    INT16 w4 = 0, h4 = 0;
    Get1LabelDimensions(env, "Hello", &f, &w4, &h4);
    EXPECT_EQ(w, w4);
    EXPECT_EQ(h, h4);
}

// Slot 20 of the dry-run table is the raster font selection.
TEST_F(Measure, DryRunAndRasterRunMeasureALabelAlike) {
    FontInst f = Face("Times New Roman", 24);
    f.nFontStyle = 1;
    gdImagePtr image = gdImageCreate(50, 50);
    DrawEnvironment *raster = NewEnv(image, 0);
    DESetFontMaster(raster, master);
    INT16 dryW = 0, dryH = 0, rasterW = 0, rasterH = 0;
    Get1LabelDimensions(env, "Quarterly sales", &f, &dryW, &dryH);
    Get1LabelDimensions(raster, "Quarterly sales", &f, &rasterW, &rasterH);
    EXPECT_EQ(env->bTrueType, 1);
    EXPECT_STREQ(env->ttFontPath, raster->ttFontPath);
    EXPECT_GT(dryW, 100);
    EXPECT_EQ(dryW, rasterW);
    EXPECT_EQ(dryH, rasterH);
    FreeDrawEnvPtr(raster);
    gdImageDestroy(image);
}

TEST(StackedText, OneCharacterALine) {
    const struct {
        const char *in, *out;
    } cases[] = {{"abc", "a\nb\nc"}, {"a", "a"}, {"", ""}};
    for (const auto &c : cases) {
        char *s = MakeStackedText(c.in);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.out);
        _FreePtr(s, "test", __LINE__);
    }
    EXPECT_EQ(MakeStackedText(nullptr), nullptr);
}

TEST(SpectrumIndex, HighSixteenBits) {
    EXPECT_EQ(GetSpectrumIndex(0x12345678), 0x1234);
    EXPECT_EQ(GetSpectrumIndex(-65536), -1);
    EXPECT_EQ(GetSpectrumIndex(0xFFFF), 0);
}

}  // namespace
