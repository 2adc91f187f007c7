// Font selection of the raster device: the candidate files of a face
// against a font directory of our own, the substitution table, hostile face
// names, the raster fonts by size, and text drawn or handed to the host.
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "platform/win32/scoped_env.h"
#include "de_raster.h"
#include "raster_fixture.h"

using namespace rastertest;
namespace fs = std::filesystem;

namespace {

// The paths below are built from this one, so it has to stay first: constants of one file are
// initialised in the order they are written.
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";
const std::string kSans = kLiberation + "LiberationSans-Regular.ttf";
const std::string kSerif = kLiberation + "LiberationSerif-Regular.ttf";
const std::string kSerifBold = kLiberation + "LiberationSerif-Bold.ttf";

// Scratch files of this test process: ctest runs the tests of this file as
// separate processes side by side, so no two may share a name.
std::string Scratch(const std::string &name) {
    // An empty name gives the directory itself, which is how the fixtures create and remove the
    // whole of it.
    return ::testing::TempDir() + "vz_fonts_" + std::to_string(getpid()) + "/" + name;
}

// A font directory of copies of Debian fonts under Windows file names, the
// default font path pointing at it, and a registry whose substitution
// table leaves the names of the cases to the directory.
class FontFiles : public RasterTest {
protected:
    // create_directories also makes the parent directory, where the registry file goes, so it has
    // to run before the stream opens that file. The stream is a temporary and is closed at the end
    // of its statement, before any lookup can read the file.
    void SetUp() override {
        RasterTest::SetUp();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An entry with nothing after the sign removes that name from the substitution table. Left
        // in, a name such as arial.ttf would resolve to an installed font and the directory would
        // not be consulted.
        std::ofstream(registry_) << "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\Chart Engine\\Font Substitutes]\n"
                                    "arial.ttf=\ntimes.ttf=\ntimesbd.ttf=\ntimesb.ttf=\ntimes-bold.ttf=\n"
                                    "times new roman.ttf=\nmine.ttf=\n";
        GloSetDefaultFontPath(dir_.c_str());
        GloSetDefaultFontName("");
    }
    void TearDown() override {
        // Path and name are set without an environment argument, so they are not tied to the
        // fixture's env and have to be put back by hand.
        GloSetDefaultFontPath("");
        GloSetDefaultFontName("");
        fs::remove_all(Scratch(""));
        RasterTest::TearDown();
    }
    // copy_file throws when the target exists, so a name can be installed only once until the
    // directory is emptied.
    void Install(const std::string &source, const std::string &name) { fs::copy_file(source, dir_ + "/" + name); }
    // The path the lookup builds: the default path (with its backslash)
    // followed by the file name.
    std::string InDir(const std::string &name) const { return dir_ + "\\" + name; }
    // Gives the path the lookup settled on, or "(raster)" when no font file was taken. Falling
    // back to a raster font is not an error: the status must be 0 in either case.
    std::string Select(const char *face, INT16 style = 0) {
        FontInst f = Font(face, 1200, style);
        EXPECT_EQ(SDM_SetFont(env, &f, nullptr, nullptr), 0);
        return env->bTrueType ? env->ttFontPath : "(raster)";
    }

    // The order of these members matters: registryEnv_ takes its value from registry_. The
    // variable is set when the fixture is constructed, before SetUp writes the file it names.
    std::string dir_ = Scratch("fonts");
    std::string registry_ = Scratch("registry.ini");
    ScopedEnv registryEnv_{"VQ_REGISTRY", registry_.c_str()};
};

TEST_F(FontFiles, CandidatesOfTheLookup) {
    const struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;  // source, name
        const char *face;
        INT16 style;
        std::string expected;
    } cases[] = {
        {"alias", {{kSans, "arial.ttf"}}, "Arial", 0, "arial.ttf"},
        {"bold file", {{kSerif, "times.ttf"}, {kSerifBold, "timesbd.ttf"}}, "Times New Roman", 1, "timesbd.ttf"},
        {"-Bold naming", {{kSerif, "times.ttf"}, {kSerifBold, "times-Bold.ttf"}}, "Times New Roman", 1,
         "times-Bold.ttf"},
        {"plain file", {{kSerif, "times.ttf"}}, "Times New Roman", 1, "times.ttf"},
        {".ttf suffix", {{kSans, "Mine.ttf"}}, "Mine.ttf", 0, "Mine.ttf"},
    };
    for (const Case &c : cases) {
        // Files left from the case before would be candidates for this one: timesbd.ttf would hide
        // times-Bold.ttf.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto &[source, name] : c.files) Install(source, name);
        // The environment lets go of the face table before it is freed, so it never points at
        // freed memory. Setting master to null keeps a later pass from freeing it again.
        DESetFontMaster(env, nullptr);  // a fresh face table for each case
        if (master) vzcore::FreeFontMaster(master), master = nullptr;
        DrawBegin(env);                 // each drawing looks its fonts up afresh
        EXPECT_EQ(Select(c.face, c.style), InDir(c.expected)) << c.what;
    }
}

TEST_F(FontFiles, DefaultFontNameAfterTheFace) {
    Install(kSans, "Fallback.ttf");
    // The default name goes through the same building of a path as a face does: the suffix is
    // added and the file is looked for in the default directory.
    GloSetDefaultFontName("Fallback");
    EXPECT_EQ(Select("Unknown Face"), InDir("Fallback.ttf"));
}

TEST_F(FontFiles, HostileFacesOpenNothing) {
    Install(kSans, "x.ttf");
    // Real fonts are put where the absolute face and "../x" lead, so a raster font there means
    // that the name was refused, not that a file was lacking.
    const std::string absolute = Scratch("vzabs.ttf");
    fs::copy_file(kSans, absolute, fs::copy_options::overwrite_existing);
    fs::copy_file(kSans, dir_ + "/../x.ttf", fs::copy_options::overwrite_existing);
    for (const std::string &face : {absolute, std::string("../x"), std::string("a;b"), std::string("sub\\x"),
                                    std::string("sub/x")}) {
        DESetFontMaster(env, nullptr);
        if (master) vzcore::FreeFontMaster(master), master = nullptr;
        // The length must not be what decides the case. The scratch name is short for this reason:
        // with /tmp/ as the directory and a process id of seven digits,
        // /tmp/vz_fonts_1234567/vzabs.ttf has 31 characters.
        ASSERT_LT(face.size(), 32u);
        EXPECT_EQ(Select(face.c_str()), "(raster)") << face;
    }
    fs::remove(absolute);
    fs::remove(dir_ + "/../x.ttf");
}

// A candidate longer than 255 characters is skipped, not cut to fit.
TEST_F(FontFiles, OverlongCandidatesAreSkipped) {
    Install(kSans, "arial.ttf");
    // Each "/." adds two characters and still names the same directory, so the font can be reached
    // by this path and only the length stands against it. The loop ends at 250 or 251 characters;
    // the backslash and arial.ttf add 10 more, which passes 255.
    std::string longPath = dir_;
    while (longPath.size() < 250) longPath += "/.";
    GloSetDefaultFontPath(longPath.c_str());
    EXPECT_EQ(Select("Arial"), "(raster)");
    GloSetDefaultFontPath(dir_.c_str());
    // The same face is found once the path is short again, so the earlier miss does not stick.
    EXPECT_EQ(Select("Arial"), InDir("arial.ttf"));
    // A default name that is too long by itself is passed over in the same way.
    GloSetDefaultFontName(std::string(300, 'a').c_str());
    EXPECT_EQ(Select("Nothing"), "(raster)");
}

// Without settings the Windows names of the sans, serif and monospaced faces
// resolve to the metric-compatible Debian fonts, with their styles.
class Substitutes : public RasterTest {
protected:
    // The variable names a file that does not exist, so the table built into the device applies.
    // Being a member, it is in place before SetUp runs.
    ScopedEnv registry_{"VQ_REGISTRY", "/nonexistent/registry.ini"};
};

TEST_F(Substitutes, WindowsFacesResolveToInstalledFiles) {
    // Indexed by the style bits: 1 is bold, 2 is italic, 3 is both.
    const char *styles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
    const struct {
        const char *face;
        const char *family;
    } faces[] = {{"Arial", "LiberationSans"}, {"Times New Roman", "LiberationSerif"}, {"Courier New", "LiberationMono"}};
    for (const auto &f : faces) {
        for (INT16 style = 0; style < 4; ++style) {
            FontInst font = Font(f.face, 1200, style);
            SDM_SetFont(env, &font, nullptr, nullptr);
            ASSERT_EQ(env->bTrueType, 1) << f.face;
            EXPECT_EQ(std::string(env->ttFontFile), kLiberation + f.family + "-" + styles[style] + ".ttf")
                << f.face << " style " << style;
        }
    }
    // A serif face without a metric-compatible font of its own still gets a serif file.
    FontInst garamond = Font("Garamond", 1200);
    SDM_SetFont(env, &garamond, nullptr, nullptr);
    EXPECT_EQ(std::string(env->ttFontFile), "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
}

TEST_F(Substitutes, SettingOverridesAndRemovesEntries) {
    // Unlike FontFiles this fixture makes no scratch directory, and the stream below would not
    // create one.
    fs::create_directories(Scratch(""));
    const std::string registry = Scratch("subst_registry.ini");
    // Arial is pointed at a serif font so that the result cannot be mistaken for the built-in sans
    // entry. Both names under which Courier New could be found are emptied, since one left in
    // place could still answer.
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\Chart Engine\\Font Substitutes]\n"
                               "Arial.ttf=" << kSerif << "\ncourier new.ttf=\ncour.ttf=\nlucida.ttf=relative/file.ttf\n";
    ScopedEnv use("VQ_REGISTRY", registry.c_str());
    FontInst arial = Font("Arial", 1200);
    SDM_SetFont(env, &arial, nullptr, nullptr);
    EXPECT_EQ(std::string(env->ttFontFile), kSerif);
    for (const char *face : {"Courier New", "Lucida"}) {  // removed; a relative file never opens
        FontInst f = Font(face, 1200);
        SDM_SetFont(env, &f, nullptr, nullptr);
        // Only the removed entry is ruled out here; which font takes its place is left open. For
        // Lucida the outcome is fixed below as a raster font.
        EXPECT_STRNE(env->ttFontFile, "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf") << face;
        if (std::string(face) == "Lucida") {
            EXPECT_EQ(env->bTrueType, 0);
        }
    }
    fs::remove(registry);
}

// Without any font file the size picks a built-in raster font.
TEST_F(Substitutes, RasterFontsBySize) {
    // The sizes lie on both sides of each limit: 1700, 1400, 1100 and 850 are the smallest sizes
    // of Giant, Large, MediumBold and Small, and anything below is Tiny. A negative size counts by
    // its magnitude, so -1500 falls in the range of Large.
    const struct {
        INT16 size;
        gdFontPtr font;
    } cases[] = {{1700, gdFontGetGiant()},      {1699, gdFontGetLarge()}, {1400, gdFontGetLarge()},
                 {1399, gdFontGetMediumBold()}, {1100, gdFontGetMediumBold()}, {1099, gdFontGetSmall()},
                 {850, gdFontGetSmall()},       {849, gdFontGetTiny()},   {-1500, gdFontGetLarge()}};
    for (const auto &c : cases) {
        FontInst f{};
        f.nSize = c.size;
        SDM_SetFont(env, &f, nullptr, nullptr);
        EXPECT_EQ(env->bTrueType, 0);
        EXPECT_EQ(env->gdFont, c.font) << c.size;
    }
    // The Large font has cells of 8 x 16, so "abc" is 3 * 8 = 24 wide and "abcd" 32, both 16 high.
    FontInst large{};
    large.nSize = -1500;
    SetFont(env, &large, nullptr, nullptr);
    INT16 w = 0, h = 0;
    GetDestGIStringSize(env, "abc", &w, &h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(GetStringWidth(env, "abcd"), 32);
    EXPECT_EQ(GetStringHeight(env, "abcd"), 16);
    EXPECT_EQ(GetStringWidth(env, nullptr), 0);
    // The value -1 is one that no measurement yields, so it shows whether the call wrote to its
    // outputs.
    w = h = -1;
    GetDeviceStringDimensions(env, nullptr, &w, &h);
    EXPECT_EQ(w, -1);  // nothing written for no text
}

TEST_F(Substitutes, TrueTypeMeasuresInDevicePixels) {
    FontInst f = Font("Arial", 40);  // 40 device pixels high
    SDM_SetFont(env, &f, nullptr, nullptr);
    ASSERT_EQ(env->bTrueType, 1);
    EXPECT_EQ(env->ttPointSize, 40.0);
    INT16 w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    GetDestGIStringSize(env, "H", &w1, &h1);
    GetDestGIStringSize(env, "HHHH", &w2, &h2);
    EXPECT_GT(h1, 20);  // a capital is most of the em
    EXPECT_LE(h1, 40);
    // The measured box follows the ink, not the advance widths, so four letters are not exactly
    // four times as wide as one; the bounds leave one letter's width either way.
    EXPECT_GT(w2, 3 * w1);
    EXPECT_LT(w2, 5 * w1);
    INT16 vw = 0, vh = 0;
    GetVirtGIStringSize(env, "HHHH", &vw, &vh);
    EXPECT_EQ(vw, dvScaleWidth(env, w2));
    // libgd itself reads &amp; as a single character. If the text were passed on unescaped, both
    // strings would measure the same; drawn as five characters the second is well over three times
    // as wide.
    INT16 amp = 0, entity = 0;
    GetDestGIStringSize(env, "&", &amp, &h1);
    GetDestGIStringSize(env, "&amp;", &entity, &h1);
    EXPECT_GT(entity, 3 * amp);  // texts are drawn as they are, never read as markup
}

// Kept renderings place a text as libgd draws it into a mask over the part
// of the port its box covers, wherever it goes: every angle, near every
// edge and partly off the port, the first time and from the cache.
TEST_F(Substitutes, TextIsPaintedAsLibgdDrawsItAnywhere) {
    // The expected picture is built with libgd alone in two steps, measuring and then drawing into
    // a mask, and compared pixel by pixel with what DrawDeviceText leaves in the port.
    FontInst f = Font("Arial", 17);
    SDM_SetFont(env, &f, nullptr, nullptr);
    ASSERT_EQ(env->bTrueType, 1);
    const REAL kPi = 3.141592653589793;
    const std::string text = "Revenue Qj 1,234";
    const int ink = gdImageColorAllocate(image, 200, 0, 0);
    for (const REAL angle : {0.0, kPi / 2, kPi, 3 * kPi / 2, kPi / 4, -kPi / 4})
        for (const int x : {-30, 0, 3, 57, 180, 199, 240})
            for (const int y : {-20, 0, 9, 101, 190, 230})
                for (int round = 0; round < 2; ++round) {
                    gdImagePtr want = gdImageCreate(kSize, kSize);
                    gdImageColorAllocate(want, 255, 255, 255);
                    gdImageColorAllocate(want, 200, 0, 0);
                    gdFTStringExtra extra{};
                    extra.flags = gdFTEX_RESOLUTION;
                    // At 72 dots per inch one point is one pixel, so the point size is the height
                    // in pixels.
                    extra.hdpi = extra.vdpi = 72;
                    const auto draw = [&](gdImagePtr im, int colour, int atX, int atY, int *brect) {
                        return gdImageStringFTEx(im, brect, colour, env->ttFontFile, env->ttPointSize, angle, atX,
                                                 atY, const_cast<char *>(text.c_str()), &extra);
                    };
                    int brect[8];
                    // With no image libgd draws nothing and only fills in the corners of the box;
                    // a null result means success.
                    ASSERT_EQ(draw(nullptr, 0, x, y, brect), nullptr);
                    // The corners turn with the text, so the extent is the least and greatest of
                    // all four, not of two fixed ones. One pixel is added on each side and the
                    // result is clipped to the port: a least x of 57 starts the mask at 56, one of
                    // -30 at 0.
                    const int left = std::max(std::min({brect[0], brect[2], brect[4], brect[6]}) - 1, 0);
                    const int top = std::max(std::min({brect[1], brect[3], brect[5], brect[7]}) - 1, 0);
                    const int right = std::min(std::max({brect[0], brect[2], brect[4], brect[6]}) + 1, kSize - 1);
                    const int bottom = std::min(std::max({brect[1], brect[3], brect[5], brect[7]}) + 1, kSize - 1);
                    // A text wholly outside the port leaves an empty range; no mask can be made
                    // for it, and the expected picture stays blank.
                    if (left <= right && top <= bottom) {
                        gdImagePtr mask = gdImageCreate(right - left + 1, bottom - top + 1);
                        gdImageColorAllocate(mask, 0, 0, 0);
                        gdImageColorAllocate(mask, 255, 255, 255);
                        // A negative colour makes libgd draw without antialiasing in the colour of
                        // that magnitude, here index 1, so a mask pixel is either 0 or 1. The
                        // origin is moved by the mask's corner to keep the text in its place.
                        ASSERT_EQ(draw(mask, -1, x - left, y - top, brect), nullptr);
                        for (int j = 0; j < gdImageSY(mask); ++j)
                            for (int i = 0; i < gdImageSX(mask); ++i)
                                if (gdImageGetPixel(mask, i, j) == 1) gdImageSetPixel(want, left + i, top + j, ink);
                        gdImageDestroy(mask);
                    }
                    // The port's image is shared by all the positions, so the ink of the previous
                    // one has to be wiped first.
                    gdImageFilledRectangle(image, 0, 0, kSize - 1, kSize - 1, 0);
                    vzdevice::DrawDeviceText(env, x, y, angle, false, ink, text.c_str());
                    int differing = 0, inked = 0;
                    for (int j = 0; j < kSize; ++j)
                        for (int i = 0; i < kSize; ++i) {
                            differing += gdImageGetPixel(image, i, j) != gdImageGetPixel(want, i, j);
                            // Counted for the message alone: a failure with 0 inked pixels means
                            // that the text should not have shown at all.
                            inked += gdImageGetPixel(want, i, j) == ink;
                        }
                    gdImageDestroy(want);
                    EXPECT_EQ(differing, 0) << "angle " << angle << " at " << x << "," << y << " round " << round
                                            << " (" << inked << " inked)";
                }
}

// ---- Labels and paragraphs --------------------------------------------

struct HookCall {
    Rect32 rect;
    INT16 just;
    std::string text, face;
    INT32 size, colour;
};
// The hook is a plain function with no context argument, so what it records has to be global.
// SetUp of the Text fixture empties it for each test.
std::vector<HookCall> gHookCalls;

// The strings and the rectangle are copied, so the checks do not rely on how long the caller keeps
// them. The answer 1 tells the device that the host has taken the text, and nothing is painted.
INT16 Hook(const Rect32 *rect, INT16 just, const char *text, const char *face, INT32 size, INT32 colour) {
    gHookCalls.push_back({*rect, just, text, face, size, colour});
    return 1;
}

class Text : public Substitutes {
protected:
    // The base class has to come first, since env must exist before the graph can be attached to
    // it.
    void SetUp() override {
        Substitutes::SetUp();
        gHookCalls.clear();
        graph = AllocGraphPtr();
        env->pGraph = graph;
    }
    void TearDown() override {
        FreeGraphPtr(graph);
        Substitutes::TearDown();
    }
    void InstallHook() {
        GraphDataInfo info{};
        info.pfnTextHook = Hook;
        SetGraphDataInfo(graph, &info);
    }
    Graph *graph = nullptr;
};

TEST_F(Text, LabelIsPaintedInItsBox) {
    FontInst f = Font("Arial", 20);
    // The box is left, top, right, bottom with y growing upwards, while device rows count
    // downwards from 200: top 120 becomes row 80 and bottom 80 becomes row 120.
    const Box16 box{20, 120, 180, 80};  // device 20..180 x 80..120
    EXPECT_EQ(SDM_DrawLabel(env, &f, &box, "Label", 1, 0, 0, nullptr, 0), 0);
    const Ink ink = InkBox();
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 80);
    EXPECT_LE(ink.bottom, 120);
    EXPECT_LT(ink.right, 120);  // left justified
    // The background and the text colour. Antialiased edges would have added shades between them
    // to the palette.
    EXPECT_EQ(gdImageColorsTotal(image), 2);  // no blended colours
}

TEST_F(Text, HookGetsTheFaceWithItsStyleAndNoPixelsAppear) {
    InstallHook();
    // Style 3 is bold and italic together, and the host gets both as words after the face name,
    // since the hook has no argument for the style.
    FontInst f = Font("Arial", 20, 3, kRed);
    f.nHJust = 1;
    const Box16 box{20, 120, 180, 80};
    EXPECT_EQ(SDM_DrawLabel(env, &f, &box, "Label", 1, 0, 0, nullptr, 0), 0);
    ASSERT_EQ(gHookCalls.size(), 1u);
    const HookCall &c = gHookCalls[0];
    EXPECT_EQ(c.face, "Arial Bold Italic");
    EXPECT_EQ(c.text, "Label");
    EXPECT_EQ(c.just, 1);
    EXPECT_EQ(c.size, 20);
    // The host receives a palette index of the image, not an RGB value.
    EXPECT_EQ(c.colour, gdImageColorExact(image, 255, 0, 0));
    EXPECT_EQ(c.rect.left, 20);
    EXPECT_GT(c.rect.right, c.rect.left);
    EXPECT_GT(c.rect.bottom, c.rect.top);
    EXPECT_TRUE(Blank());
}

TEST_F(Text, StackedLabelIsOneCharacterALine) {
    InstallHook();
    FontInst f = Font("Arial", 20);
    f.nOrient = 2;
    const Box16 box{20, 180, 60, 20};
    SDM_DrawLabel(env, &f, &box, "abc", 1, 0, 0, nullptr, 0);
    ASSERT_EQ(gHookCalls.size(), 1u);
    // A stacked label reaches the host as one text with line breaks, in a single call.
    EXPECT_EQ(gHookCalls[0].text, "a\nb\nc");
    gHookCalls.clear();
    FontInst raster{};  // Small raster font: 6 x 13 cells
    raster.color = Colour(kBlack);
    raster.nSize = 900;
    raster.nOrient = 2;
    // An empty info takes the hook away again, so that this label is painted and its ink can be
    // measured.
    GraphDataInfo none{};
    SetGraphDataInfo(graph, &none);
    DESetFontMaster(env, nullptr);  // no face: a raster font
    SDM_DrawLabel(env, &raster, &box, "abc", 1, 0, 0, nullptr, 0);
    const Ink ink = InkBox();
    EXPECT_GT(ink.bottom - ink.top, 2 * 13);  // three rows of characters
    EXPECT_LE(ink.right - ink.left, 6);       // one column
}

TEST_F(Text, MissingFontIsAnInternalFailure) {
    const Box16 box{20, 120, 180, 80};
    // Clears older messages, so that the one found below must come from this call.
    vzcore::ResetDiagnostics();
    EXPECT_EQ(SDM_DrawLabel(env, nullptr, &box, "x", 1, 0, 0, nullptr, 0), 7);
    EXPECT_NE(std::string(vzcore::LastDiagnostic()).find("pFont"), std::string::npos);
    EXPECT_EQ(SDM_DrawRotLabel(env, nullptr, &box, "x", nullptr, nullptr, 1, 0, 0, nullptr, 0), 7);
    EXPECT_TRUE(Blank());
    // Failed calls must not leave an entry in the list either.
    EXPECT_EQ(list, nullptr);
}

TEST_F(Text, ParagraphIsCutAfterFourLines) {
    InstallHook();
    FontInst f = Font("Arial", 20);
    const Box16 box{10, 190, 70, 10};  // 60 pixels wide: about one word a line
    // The text needs more lines than are allowed. What does not fit on the fourth is dropped, so
    // the last word, "day", must reach no call.
    SDM_DrawPara(env, &f, nullptr, nullptr, &box, "one two six ten red sky big old new day", 1, 0, 0, nullptr, 0);
    ASSERT_EQ(gHookCalls.size(), 4u);
    for (size_t i = 1; i < gHookCalls.size(); ++i) EXPECT_GT(gHookCalls[i].rect.top, gHookCalls[i - 1].rect.top);
    std::string shown;
    for (const HookCall &c : gHookCalls) shown += c.text;
    EXPECT_EQ(shown.find("day"), std::string::npos);
    // Searching backwards from position 0 matches only at the start, so this asks whether the text
    // begins with "one ".
    EXPECT_EQ(shown.rfind("one ", 0), 0u);  // the first line breaks after a blank
}

// Whole words a line, from the box's top down, each line a label.
TEST_F(Text, MetafileParagraphLaysWordsOutAsLabels) {
    InstallHook();
    FontInst f = Font("Arial", 20);
    const Box16 box{10, 190, 110, 120};  // 100 wide; device 10..80 high
    const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
                                            "iota", "kappa", "lambda", "mu"};
    // The blanks in front must not show up in the first line: the words are compared from "alpha"
    // on.
    std::string text = "  ";
    for (const std::string &w : words) text += w + " ";
    EXPECT_EQ(SDM_DrawParaMetafile(env, &f, nullptr, nullptr, &box, text.c_str(), 1, 0, 0, nullptr, 0), 0);
    ASSERT_GE(gHookCalls.size(), 2u);
    size_t next = 0;
    for (size_t i = 0; i < gHookCalls.size(); ++i) {
        const HookCall &c = gHookCalls[i];
        if (i > 0) {
            EXPECT_GT(c.rect.top, gHookCalls[i - 1].rect.top);
        }
        EXPECT_LT(c.rect.top, 80);  // no line starts below the box
        std::string line = c.text + " ";
        // Takes the line apart at its blanks. The blank added above gives the last word an end
        // too, after which the position equals the size and the loop stops. Two blanks in a row
        // would yield an empty word and fail, and next runs on across lines, so no word may be
        // lost or repeated.
        for (size_t at = 0; at < line.size(); at = line.find(' ', at) + 1) {
            ASSERT_LT(next, words.size());
            EXPECT_EQ(line.substr(at, line.find(' ', at) - at), words[next++]) << c.text;
        }
    }
    EXPECT_LT(next, words.size());  // the box holds only part of the text
}

TEST_F(Text, MultiLineLeavesTheCallersTextAndCountsItsLines) {
    FontInst f = Font("Arial", 20);
    SDM_SetFont(env, &f, nullptr, nullptr);
    const char *text = "first line\nsecond line\nthird line";  // a literal: never written to
    // This rectangle is in device pixels with top above bottom, unlike the Box16 of the labels.
    const Rect32 narrow{10, 10, 90, 190};
    INT16 lines = 0;
    EXPECT_EQ(DrawgdMultiLineLabel(env, &f, &narrow, text, 2, &lines, 0), 0);
    EXPECT_EQ(lines, 3);  // one more than the limit: the text was cut
    const Rect32 wide{0, 10, 200, 190};
    EXPECT_EQ(DrawgdMultiLineLabel(env, &f, &wide, "fits", 4, &lines, 0), 0);
    EXPECT_EQ(lines, 1);
}

TEST_F(Text, ShadowIsDrawnFirstOffsetInItsColour) {
    FontInst f = Font("Arial", 30);
    f.nShadowDX = 3;
    f.nShadowDY = 3;
    f.shadowRed = 0xFF00;
    const Box16 box{20, 150, 180, 50};
    SDM_DrawLabel(env, &f, &box, "I", 1, 0, 0, nullptr, 0);
    // gdImageColorExact gives -1 for a colour that is not in the palette, so the assertions make
    // sure that both were used before pixels are compared with them.
    const int red = gdImageColorExact(image, 255, 0, 0), black = gdImageColorExact(image, 0, 0, 0);
    ASSERT_GE(red, 0);
    ASSERT_GE(black, 0);
    int redRight = -1, blackRight = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int c = gdImageGetPixel(image, x, y);
            if (c == red) redRight = std::max(redRight, x);
            if (c == black) blackRight = std::max(blackRight, x);
        }
    // Both copies have the same shape, so their right edges differ by exactly nShadowDX.
    EXPECT_EQ(redRight, blackRight + 3);
}

}  // namespace
