/*
 * Checks the process-wide settings and the counted start and end of the library. Settings outlive
 * the test that makes them, so the defaults are read in a separate process, and the test of the
 * numeric setters puts back the sizes it changed. The library tests start and finish with no sine
 * table, which the first start creates and the matching last end removes.
 */
#include <cstdio>
#include <string>

#include <unistd.h>

#include "core_fixture.h"
#include "graph.h"
#include "vz_layout.h"

namespace {

// The settings are the process's, and no setter takes the font name back to
// none: the defaults are read in a process of their own, started afresh,
// whatever the tests before this one set.
TEST(GlobalSettings, DefaultsBeforeAnySetter) {
    // The style is a global GoogleTest flag, so it is saved here and put back at the end.
    // "threadsafe" runs the test binary again for the child, while the "fast" style may just fork
    // and inherit settings already changed.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its result through the exit code, 0 for a match. It prints the values it
    // found on a mismatch, and flushes before _exit because _exit does not flush stdio buffers.
    EXPECT_EXIT(
        {
            const bool defaults = GloGetMinAutofitSize() == 800 && GloGetMaxAutofitSize() == 2500 &&
                                  GloGetEnableDetective() == 1 && GloGetEscCheckFlag() == 1 &&
                                  GloGetRedrawFlag() == 0 && std::string(GloGetDefaultFontName()).empty() &&
                                  GloGetGraphFrameRect()->right == 0;
            if (!defaults)
                std::fprintf(stderr,
                             "autofit %d..%d, detective %d, esc check %d, redraw %d, font \"%s\", frame right %d\n",
                             GloGetMinAutofitSize(), GloGetMaxAutofitSize(), int(GloGetEnableDetective()),
                             int(GloGetEscCheckFlag()), GloGetRedrawFlag(), GloGetDefaultFontName(),
                             int(GloGetGraphFrameRect()->right));
            std::fflush(nullptr);
            _exit(defaults ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GlobalSettings, FontNameGetsTheSuffixCaseSensitively) {
    // A name is left alone when it ends in exactly ".ttf". "ARIAL.TTF" fails by case and "ttf" by
    // the missing dot, so both get the suffix; an empty name turns into the bare suffix.
    const std::pair<std::string, std::string> cases[] = {
        {"Arial", "Arial.ttf"},         {"Arial.ttf", "Arial.ttf"},
        {"ARIAL.TTF", "ARIAL.TTF.ttf"}, {"ttf", "ttf.ttf"},
        {"", ".ttf"},                   {".ttf", ".ttf"},
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(GloSetDefaultFontName(in.c_str()), 0);
        EXPECT_EQ(GloGetDefaultFontName(), out) << in;
    }
}

// A name at the 255-character limit, or beyond it, is cut to 255 before the
// suffix goes on, and the suffix still fits.
TEST(GlobalSettings, LongFontNameIsCutThenSuffixed) {
    const std::string name(300, 'n');
    GloSetDefaultFontName(name.c_str());
    EXPECT_EQ(GloGetDefaultFontName(), std::string(255, 'n') + ".ttf");
    // 251 + 4 = 255 characters just fit, so the cut removes nothing and the suffix is still
    // recognised. The 300-character name above ends up as 255 + 4 = 259 characters.
    const std::string exact = std::string(251, 'm') + ".ttf";
    GloSetDefaultFontName(exact.c_str());
    EXPECT_EQ(GloGetDefaultFontName(), exact);
    GloSetDefaultFontPath(std::string(400, 'p').c_str());
    EXPECT_EQ(GloGetDefaultFontPath(), std::string(255, 'p') + "\\");
}

TEST(GlobalSettings, FontPathGetsAFinalBackslash) {
    // Just a backslash counts as the final separator: a path ending in a slash gets one as well.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Fonts", "C:\\Fonts\\"}, {"C:\\Fonts\\", "C:\\Fonts\\"},
        {"/usr/share/fonts/", "/usr/share/fonts/\\"}, {"", "\\"},
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(GloSetDefaultFontPath(in.c_str()), 0);
        EXPECT_EQ(GloGetDefaultFontPath(), out) << in;
    }
}

TEST(GlobalSettings, SettersReturnTheirArgument) {
    EXPECT_EQ(GloSetMinAutofitSize(600), 600);
    EXPECT_EQ(GloGetMinAutofitSize(), 600);
    EXPECT_EQ(GloSetMaxAutofitSize(3000), 3000);
    EXPECT_EQ(GloSetRecordAnode(7), 7);
    EXPECT_EQ(GloGetRecordAnode(), 7);
    const Rect32 r{1, 2, 3, 4};
    GloSetGraphBackgroundRect(&r);
    EXPECT_EQ(GloGetGraphBackgroundRect()->bottom, 4);
    // One call counts one node and adds its argument to the storage: two nodes, 120 + 80 = 200.
    // The totals come out so only if they were 0 before.
    vzcore::CountDetNode(120);
    vzcore::CountDetNode(80);
    EXPECT_EQ(GloGetDetNodeCount(), 2);
    EXPECT_EQ(GloGetDetNodeStorage(), 200);
    GloResetDetNodeStats();
    EXPECT_EQ(GloGetDetNodeCount(), 0);
    EXPECT_EQ(GloGetDetNodeStorage(), 0);
    // Puts back the sizes that the defaults test expects, as these values would otherwise stay for
    // later tests.
    GloSetMinAutofitSize(800);
    GloSetMaxAutofitSize(2500);
    GloSetRecordAnode(0);
}

// Only the outermost pair starts and ends; an extra end does not unbalance
// the count.
TEST(LibrarySetUp, ReferenceCounted) {
    EXPECT_EQ(vzlayout::RotationTable(), nullptr);
    EXPECT_EQ(InitVZGLIB(), 0);
    EXPECT_EQ(InitVZGLIB(), 0);
    ASSERT_NE(vzlayout::RotationTable(), nullptr);
    // Two starts make the count 2; the first end takes it to 1, so the table must survive until
    // the second.
    EXPECT_EQ(FiniVZGLIB(), 0);
    ASSERT_NE(vzlayout::RotationTable(), nullptr);
    // The table is indexed in whole degrees and holds sines: sin 30 = 0.5, sin 90 = 1.
    EXPECT_DOUBLE_EQ(vzlayout::RotationTable()[30], 0.5);
    EXPECT_DOUBLE_EQ(vzlayout::RotationTable()[90], 1.0);
    EXPECT_EQ(vzlayout::RotationTable()[0], 0.0);
    EXPECT_EQ(FiniVZGLIB(), 0);
    EXPECT_EQ(vzlayout::RotationTable(), nullptr);
    // An end with nothing started returns 0 and must not take the count below zero; if it did, the
    // next start would not count as the first and might build no table.
    EXPECT_EQ(FiniVZGLIB(), 0);
    EXPECT_EQ(InitVZGLIB(), 0);
    EXPECT_NE(vzlayout::RotationTable(), nullptr);
    EXPECT_EQ(FiniVZGLIB(), 0);
    EXPECT_EQ(vzlayout::RotationTable(), nullptr);
}

TEST(LibrarySetUp, SineTableOutOfMemory) {
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(InitRotation(), 8);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(vzlayout::RotationTable(), nullptr);
    // Freeing is accepted although the failed start left no table.
    EXPECT_EQ(FreeRotation(), 0);
}

}  // namespace
