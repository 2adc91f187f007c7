// The converter as a host sees it: only the library's exported names, with
// the strings it raises caught by their type across the library boundary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ReportConverter.h"
#include "progdir.h"
#include "zrds32_test.h"

namespace {

TEST(ConverterHost, ClientStartFailureReachesTheHostAsAResourceString) {
  zrdsTestReset();
  zrdsTestFailNext("zrdsInitialEx", 3);
  CReportConverter converter;
  char source[] = "in.zrx", destination[] = "out.zrx";
  WORD connection = 0;
  try {
    converter.ConvertReport(source, destination, CString("sales"), CString(""), connection, nullptr);
    // Reached only if the call returns normally; without it, a conversion that raised nothing
    // would pass the test.
    FAIL() << "no exception";
  } catch (const CResourceString &text) {
    EXPECT_STREQ(text, "Vorquay is unable to start the Vorquay Data Server. Vorquay is not installed or "
                       "configured correctly. Try reinstalling Vorquay.");
  }
  // Declared outside the try block so that it can be read after the throw: a failed start leaves
  // the caller's connection number at 0.
  EXPECT_EQ(connection, 0);
}

TEST(ConverterHost, MissingNamesAnswerBeforeTheDataServer) {
  zrdsTestReset();
  CReportConverter converter;
  // With neither name set the answer is 2, and with only the source set it is 3, so the source is
  // checked first.
  EXPECT_EQ(converter.ConvertReport(), 2u);
  char source[] = "in.zrx";
  converter.SetSourceFileName(source);
  EXPECT_EQ(converter.ConvertReport(), 3u);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetVersionInfo"), 0u);
  EXPECT_EQ(zrdsTestCallCount("zrdsInitialEx"), 0u);
  Credentials logon;
  logon.SetSlot(CRED_LOGON_USER, "ann");
  CString cube("sales");
  converter.SetCubeName(cube);
  converter.SetCredentials(&logon);
  CReportConverter copy(converter);
  EXPECT_STREQ(copy.GetCubeName(), "sales");
  // Compares addresses: the copy points at the same Credentials object, so logon has to outlive
  // the use of both converters.
  EXPECT_EQ(copy.GetCredentials(), &logon);
}

// Every cut of the reporter sample short of its closing tag is refused as
// a load error before anything is written: a report whose elements are not
// all closed lost what followed the cut.
TEST(ConverterHost, EveryCutOfASampleReportIsALoadError) {
  zrdsTestReset();
  namespace fs = std::filesystem;
  std::ifstream in(vqwin::ProgramDirectory() + "/data/reports/reporter.zrx", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  // An unreadable sample would give an empty string, leaving the loop below with no cuts to try.
  ASSERT_GT(report.size(), 1000u);
  const fs::path dir = fs::temp_directory_path() / ("vq-cuts-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string source = (dir / "cut.zrx").string(), destination = (dir / "out.zrx").string();
  const std::string expected = "Unable to Convert File. ZRX Load Error : The file " + source +
                               " is not a valid zrx report.";
  // Length up to the last byte that is not white space: if that byte is at index 999, whole is
  // 1000 and the cuts run from 0 to 999 bytes, the longest lacking just that byte.
  const size_t whole = report.find_last_not_of(" \t\r\n") + 1;
  CReportConverter converter;
  for (size_t cut = 0; cut < whole; ++cut) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the converter opens it.
    std::ofstream(source, std::ios::binary | std::ios::trunc) << report.substr(0, cut);
    WORD connection = 0;
    testing::internal::CaptureStderr();
    ULONG result = converter.ConvertReport(source.data(), destination.data(), CString("sales"), CString(""),
                                           connection, nullptr);
    // Capturing ends before the assertions, so one that leaves the test does not leave standard
    // error redirected.
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 6u) << "cut at " << cut;
    ASSERT_EQ(err.rfind(expected, 0), 0u) << "cut at " << cut << ": " << err;
    ASSERT_FALSE(fs::exists(destination)) << "cut at " << cut;
  }
  // The same converter, after all those refusals, must still convert the complete report.
  std::ofstream(source, std::ios::binary | std::ios::trunc) << report.substr(0, whole);
  WORD connection = 0;
  EXPECT_EQ(converter.ConvertReport(source.data(), destination.data(), CString("sales"), CString(""), connection,
                                    nullptr),
            0u)
      << "the report without its last line end is whole";
  EXPECT_TRUE(fs::exists(destination));
  fs::remove_all(dir);
}

}  // namespace
