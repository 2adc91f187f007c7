// The converter as a host sees it: only the library's exported names, with
// the strings it raises caught by their type across the library boundary.
#include <gtest/gtest.h>

#include "ReportConverter.h"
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
    FAIL() << "no exception";
  } catch (const CResourceString &text) {
    EXPECT_STREQ(text, "Vorquay is unable to start the Vorquay Data Server. Vorquay is not installed or "
                       "configured correctly. Try reinstalling Vorquay.");
  }
  EXPECT_EQ(connection, 0);
}

TEST(ConverterHost, MissingNamesAnswerBeforeTheDataServer) {
  zrdsTestReset();
  CReportConverter converter;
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
  EXPECT_EQ(copy.GetCredentials(), &logon);
}

}  // namespace
