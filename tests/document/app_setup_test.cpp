// The application set-up: message tables, authentication binding, client
// start, fill patterns, palette, program directory and template path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "MainApp.h"
#include "MessageTables.h"
#include "ReportConverter.h"
#include "TrellisBinding.h"
#include "ZRServerAPI.h"
#include "cube/TestRegistry.h"
#include "progdir.h"
#include "zrds32_test.h"

namespace {

namespace fs = std::filesystem;

// Points VQ_HOME at another directory for as long as the guard lives and puts the earlier state
// back in the destructor. The tests read the directory through InitConversion, so they call it
// again inside the scope, and once more after it when they need the usual paths.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string &dir) {
    // The value is copied into a string at once, because the pointer from getenv may no longer be
    // valid after the setenv below.
    if (const char *old = std::getenv("VQ_HOME")) m_old = old, m_had = true;
    setenv("VQ_HOME", dir.c_str(), 1);
  }
  ~ScopedHome() {
    if (m_had)
      setenv("VQ_HOME", m_old.c_str(), 1);
    else
      unsetenv("VQ_HOME");
  }

 private:
  std::string m_old;
  // Tells an unset variable from one set to an empty string. Without it the destructor would leave
  // an empty VQ_HOME behind where none existed.
  bool m_had = false;
};

class AppSetUp : public testing::Test {
 protected:
  // The tests compare call counts exactly and arm failures, so each starts from a reset client.
  // The application object is shared, which is why every test runs InitConversion itself.
  void SetUp() override { zrdsTestReset(); }
};

TEST_F(AppSetUp, SelectsEnglishAndFillsTheFieldNames) {
  // Starting from another language shows that InitConversion selects EN itself and does not merely
  // keep what was set.
  SelectMessageLanguage("FR");
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  EXPECT_STREQ(GetMessageLanguage(), "EN");
  const CStringArray &fields = GetMainApp().GetTextFieldNames();
  ASSERT_EQ(fields.GetSize(), 20);
  EXPECT_STREQ(fields[0], "# PAGES");
  EXPECT_STREQ(fields[3], "PAGE #");
  EXPECT_STREQ(fields[15], "DIMENSION");
  EXPECT_STREQ(fields[19], "DIMENSION LINE");
  EXPECT_NE(GetMainApp().GetLocaleFormatter(), nullptr);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetVersionInfo"), 1u);
  EXPECT_EQ(zrdsTestCallCount("zrdsInitialEx"), 1u);
}

TEST_F(AppSetUp, PatternBitmapsHoldTheirRowsAndOutOfRangeIndexesGivePatternOne) {
  CMainApp &app = GetMainApp();
  ASSERT_EQ(app.InitConversion(), 1);
  // One byte per pattern row, so the number of bytes is also the expected bitmap height: pattern 3
  // is 8 by 2, pattern 6 is 8 by 4.
  struct Case {
    int index;
    std::vector<BYTE> rows;
  } const cases[] = {
      {1, {0xFF}}, {2, {0x00}}, {3, {0x22, 0x88}}, {6, {0xBB, 0xFF, 0xEE, 0xFF}},
      {11, {0x99, 0x33, 0x66, 0xCC}}, {15, {0xBB, 0xDD, 0xEE, 0x77}}, {19, {0xEE}},
  };
  for (const Case &c : cases) {
    BITMAP bm{};
    ASSERT_TRUE(app.GetPatternBitmap(c.index)->GetBitmap(&bm)) << c.index;
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, int(c.rows.size())) << c.index;
    // Eight one-bit pixels fill one byte, but bitmap rows are padded to a 16-bit boundary. Row r
    // therefore starts at byte 2 * r: row 2 of pattern 6 is bits[4], 0xEE, and bits[5] is padding.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    const BYTE *bits = static_cast<const BYTE *>(bm.bmBits);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(bits[2 * r], c.rows[r]) << c.index << " row " << r;
      EXPECT_EQ(bits[2 * r + 1], 0) << c.index << " row " << r;
    }
    LOGBRUSH lb{};
    ASSERT_NE(app.GetPatternBrush(c.index), nullptr) << c.index;
    app.GetPatternBrush(c.index)->GetLogBrush(&lb);
    EXPECT_EQ(lb.lbStyle, BS_PATTERN);
  }
  // The fallback differs by accessor: an index outside 1 to 19 yields the bitmap of pattern 1 but
  // a null brush, so callers of GetPatternBrush have to test the result.
  for (int index : {0, 20, -5}) {
    EXPECT_EQ(app.GetPatternBitmap(index), app.GetPatternBitmap(1)) << index;
    EXPECT_EQ(app.GetPrintPatternBitmap(index), app.GetPrintPatternBitmap(1)) << index;
    EXPECT_EQ(app.GetPatternBrush(index), nullptr) << index;
  }
  EXPECT_FALSE(app.GetPrintPatternBitmap(4)->IsCreated()) << "printing bitmaps stay empty";
}

TEST_F(AppSetUp, PaletteAnchorsAreAsGiven) {
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  CPalette &palette = GetMainApp().GetPalette();
  // With a null buffer and a count of zero the call returns the size of the palette.
  ASSERT_EQ(palette.GetPaletteEntries(0, 0, nullptr), 239u);
  PALETTEENTRY e[239];
  ASSERT_EQ(palette.GetPaletteEntries(0, 239, e), 239u);
  // Packs an entry as 0xRRGGBB, the reverse byte order of a COLORREF, so the anchors below read as
  // red, green, blue.
  auto rgb = [&](int i) { return DWORD(e[i].peRed) << 16 | DWORD(e[i].peGreen) << 8 | e[i].peBlue; };
  // Many anchors sit on both sides of a boundary between colour runs, such as 29 and 30 or 68 and
  // 69, so a run that is one entry too long or short shows up.
  const struct {
    int index;
    DWORD rgb;
  } anchors[] = {
      {0, 0xFFFFFF},  {1, 0x0000A0},  {16, 0x4040C0}, {17, 0xF6F6F6}, {29, 0x383838}, {30, 0xFF0000},
      {68, 0xFF006F}, {69, 0xFEFEFE}, {70, 0xC90000}, {108, 0xC90057}, {109, 0xFDFDFD}, {110, 0x7D0000},
      {148, 0x940040}, {149, 0xFCFCFC}, {150, 0x000060}, {165, 0x262673}, {166, 0xFFFF00}, {173, 0xFF0000},
      {174, 0xFF0000}, {175, 0xEE0000}, {189, 0x000000}, {190, 0x0000FF}, {237, 0x000000}, {238, 0x000000},
  };
  for (const auto &a : anchors) EXPECT_EQ(rgb(a.index), a.rgb) << a.index;
  // The full-intensity circle passes its secondary colours.
  int seen = 0;
  // The five colours differ, so an index adds at most one to the count. Cyan is sought as
  // 0x00FCFC, not as 0x00FFFF.
  for (int i = 30; i <= 68; ++i)
    for (DWORD c : {0xFFFF00u, 0x00FF00u, 0x00FCFCu, 0x0000FFu, 0xFF00FFu}) seen += rgb(i) == c;
  EXPECT_EQ(seen, 5);
  for (int i = 0; i < 239; ++i) EXPECT_EQ(e[i].peFlags, 0) << i;
  // Ramps fall step by step.
  for (int i = 18; i <= 29; ++i) EXPECT_LT(e[i].peRed, e[i - 1].peRed) << i;
  // Equal neighbours are allowed here, unlike in the grey ramp above, where each step must be
  // strictly darker.
  for (int i = 191; i <= 237; ++i) EXPECT_LE(e[i].peBlue, e[i - 1].peBlue) << i;
}

TEST_F(AppSetUp, WrongClientVersionStopsBeforeTheClientStart) {
  zrdsTestFailNext("zrdsGetVersionInfo", 3);
  EXPECT_EQ(GetMainApp().InitConversion(), 0);
  EXPECT_EQ(zrdsTestCallCount("zrdsInitialEx"), 0u);
}

TEST_F(AppSetUp, FailedClientStartRaisesMessage8000PastTheConverter) {
  zrdsTestFailNext("zrdsInitialEx", 3);
  try {
    GetMainApp().InitConversion();
    FAIL() << "no exception";
  } catch (const CResourceString &text) {
    EXPECT_STREQ(text, "Vorquay is unable to start the Vorquay Data Server. Vorquay is not installed or "
                       "configured correctly. Try reinstalling Vorquay.");
  }
  // The first failure was used up by the call above, so it is armed again for the converter.
  zrdsTestFailNext("zrdsInitialEx", 3);
  char source[] = "in.zrx", dest[] = "out.zrx";
  WORD connection = 0;
  CReportConverter converter;
  EXPECT_THROW(converter.ConvertReport(source, dest, CString(), CString(), connection, nullptr), CString);
  // The exception unwinds through ConvertReport, and the in-progress state must be cleared on that
  // path too.
  EXPECT_FALSE(IsConversionInProgress());
}

TEST_F(AppSetUp, AuthenticationBindingFollowsTheLibraryFound) {
  const std::string variants = vqwin::ProgramDirectory() + "/trellis-variants/";
  // The process id keeps test runs that share the temporary directory apart.
  fs::path empty = fs::temp_directory_path() / ("vq-app-home-" + std::to_string(getpid()));
  fs::create_directories(empty);
  struct Case {
    const char *what;
    std::string registry;
    bool useEmptyHome;
    bool bound, configured, initialised;
  } const cases[] = {
      {"complete library", "path=" + variants + "full\n", false, true, true, true},
      {"library missing", "path=" + empty.string() + "\n", true, false, false, false},
      {"check fails", "path=" + variants + "failing-check\n", false, true, false, false},
  };
  for (const Case &c : cases) {
    TestRegistry registry(c.registry);
    std::unique_ptr<ScopedHome> home;
    // For the missing library both the registry path and VQ_HOME lead to the empty directory, so
    // neither can supply one.
    if (c.useEmptyHome) home = std::make_unique<ScopedHome>(empty.string());
    testing::internal::CaptureStdout();
    GetMainApp().InitConversion();
    testing::internal::GetCapturedStdout();
    // The binding object exists even when no library was found. Its state is told by the three
    // flags, not by a null pointer: a failing check leaves it bound but neither configured nor
    // initialised.
    ASSERT_NE(g_pTrellisAPI, nullptr) << c.what;
    EXPECT_EQ(g_pTrellisAPI->IsBound() != 0, c.bound) << c.what;
    EXPECT_EQ(g_pTrellisAPI->IsConfigured() != 0, c.configured) << c.what;
    EXPECT_EQ(g_pTrellisAPI->IsInitialised() != 0, c.initialised) << c.what;
  }
  fs::remove_all(empty);
}

TEST_F(AppSetUp, ProgramDirectoryKeepsItsSeparatorAndNamesTheTemplate) {
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  EXPECT_EQ(std::string(GetProgramDirectory()), vqwin::ProgramDirectory() + "/");
  // The path has 325 characters, more than the 260 of MAX_PATH, and must come back whole. The
  // directory is never created, so set-up has to form the paths without it.
  std::string longDir = "/tmp/" + std::string(320, 'd');
  {
    ScopedHome home(longDir);
    GetMainApp().InitConversion();
    EXPECT_EQ(std::string(GetProgramDirectory()), longDir + "/");
    EXPECT_EQ(std::string(GetChartTemplatePath()), longDir + "/viru15.vzt");
  }
  // Restoring VQ_HOME does not by itself show in the stored paths, so set-up runs again before the
  // template path is compared.
  GetMainApp().InitConversion();
  EXPECT_EQ(std::string(GetChartTemplatePath()), vqwin::ProgramDirectory() + "/viru15.vzt");
}

TEST_F(AppSetUp, RepeatedSetUpsReplaceTheirObjects) {
  // LeakSanitizer checks that every earlier set-up's objects were released.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(GetMainApp().InitConversion(), 1);
  // The earlier pointers are not compared with the new ones, since the allocator may hand out the
  // same address again, and they must not be dereferenced after the next set-up.
  CTrellisAPI *binding = g_pTrellisAPI;
  CBitmap *bitmap = GetMainApp().GetPatternBitmap(1);
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  EXPECT_NE(g_pTrellisAPI, nullptr);
  EXPECT_TRUE(GetMainApp().GetPatternBitmap(1)->IsCreated());
  (void)binding;
  (void)bitmap;
}

}  // namespace
