// The driver instance: provider tables filled at construction, COM started
// and ended per instance, the error object and the provider error text.
#include <gtest/gtest.h>

#include <cstring>

#include "DriverTestEnv.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplStrings.h"

using driver_test::ScratchDir;
using namespace vqole;

namespace {

// Registers providers for one test and removes them by parse name in the destructor, so they do
// not leak into later tests, even when an ASSERT leaves the test early. Add must run before the
// driver is created, because the provider tables are filled at construction.
class ProviderList {
 public:
  void Add(const std::string &name, const std::u16string &parse, WORD type) {
    RegisterProvider({name, parse, name + " provider", type, nullptr});
    parseNames_.push_back(parse);
  }
  ~ProviderList() {
    for (const auto &p : parseNames_) UnregisterProvider(p);
  }

 private:
  std::vector<std::u16string> parseNames_;
};

// The handle is cast to the driver class so that tests can read its fields. The caller must end it
// with zrdsplFinal.
CZRDSPLDriver *NewDriver() { return static_cast<CZRDSPLDriver *>(zrdsplInitial("instance")); }

}  // namespace

// Four sources are registered, but the relational one is skipped, so three remain, without a gap
// and in order: MDRMSAP moves up to index 1. The 80-character name is cut to 63 plus its NUL.
TEST(DriverInstance, ProviderTablesHoldTheMultidimensionalSources) {
  ScratchDir dir;
  ProviderList providers;
  providers.Add("MSOLAP", u"VQ.LocalCube.1", DBSOURCETYPE_DATASOURCE_MDP);
  providers.Add("RELATIONAL", u"VQ.Relational.1", DBSOURCETYPE_DATASOURCE);
  providers.Add("MDRMSAP", u"VQ.SapBw.1", DBSOURCETYPE_DATASOURCE_MDP);
  providers.Add(std::string(80, 'L'), u"VQ.Long.1", DBSOURCETYPE_DATASOURCE_MDP);
  CZRDSPLDriver *d = NewDriver();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_strName, "Generic");
  EXPECT_EQ(d->m_error.GetNumber(), 0);
  ASSERT_EQ(d->m_nProviders, 3);
  EXPECT_STREQ(d->m_rgszProviderName[0].data(), "MSOLAP");
  EXPECT_EQ(std::u16string(d->m_rgwszParseName[0].data()), u"VQ.LocalCube.1");
  EXPECT_STREQ(d->m_rgszProviderName[1].data(), "MDRMSAP");
  EXPECT_EQ(std::strlen(d->m_rgszProviderName[2].data()), 63u);  // cut to its buffer
  EXPECT_TRUE(d->m_pIParse);
  EXPECT_EQ(zrdsplFinal(d), 0);
}

TEST(DriverInstance, AtMostThirtyTwoProviders) {
  ScratchDir dir;
  ProviderList providers;
  for (int i = 0; i < 40; ++i)
    providers.Add("P" + std::to_string(i), u"VQ.P." + AnsiToWide(std::to_string(i).c_str()), DBSOURCETYPE_DATASOURCE_MDP);
  CZRDSPLDriver *d = NewDriver();
  // One chunk of 32 sources is read; the enumerator's own row is the first.
  EXPECT_EQ(d->m_nProviders, MAX_NUM_PROVIDERS - 1);
  // The 32 rows read are the enumerator's own and P0 to P30, so the last filled index is 30.
  EXPECT_STREQ(d->m_rgszProviderName[30].data(), "P30");
  zrdsplFinal(d);
}

// On one thread the first CoInitialize returns S_OK and later ones S_FALSE, but each needs its own
// CoUninitialize. A false m_bComInitialized therefore does not excuse an instance from ending COM.
TEST(DriverInstance, EachInstanceStartsAndEndsComOnItsThread) {
  ScratchDir dir;
  CZRDSPLDriver *a = NewDriver();
  CZRDSPLDriver *b = NewDriver();
  EXPECT_TRUE(a->m_bComInitialized);
  EXPECT_FALSE(b->m_bComInitialized);  // COM was already started on this thread
  zrdsplFinal(b);
  zrdsplFinal(a);
  // S_OK comes back only when the thread's count had dropped to zero; a missed CoUninitialize
  // would give S_FALSE.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);  // every start was ended
  CoUninitialize();
}

// The count is set by hand, with no real connection behind it. Status 3 here does not mean the
// instance survived, so d must not be dereferenced after the first call.
TEST(DriverInstance, FinalWithOpenConnectionsFailsButEndsTheInstance) {
  ScratchDir dir;
  CZRDSPLDriver *d = NewDriver();
  d->m_nOpenConnections = 1;
  EXPECT_EQ(zrdsplFinal(d), 3);
  EXPECT_EQ(zrdsplFinal(d), 3);  // the handle names no instance any more
}

TEST(DriverInstance, ErrorNumbersTakeTheirTexts) {
  CZRDSPLError e;
  e.SetError(ZRDSPL_MSG_NO_PROVIDERS);
  // rfind with position 0 tests only whether the text starts this way.
  EXPECT_EQ(e.GetText().rfind("OLE DB for OLAP - ODBO provider initialization failed.\n", 0), 0u);
  e.SetNumber(146);  // a bare code keeps the text
  EXPECT_EQ(e.GetNumber(), 146);
  EXPECT_FALSE(e.GetText().empty());
  e.SetError(ZRDSPL_MSG_LOGON_RIGHT);
  // This number has no text, so SetError empties the old one, whereas SetNumber above left it in
  // place.
  EXPECT_EQ(e.GetText(), "");
}

TEST(DriverInstance, ProviderErrorRecordsBecomeTheErrorText) {
  ScratchDir dir;
  CZRDSPLDriver *d = NewDriver();
  d->m_error.SetError(ZRDSPL_MSG_INTERNAL);
  // Without an error object the call fails.
  EXPECT_EQ(zrdsplTakeErrorInfo(d), 3);  // no error object on the thread

  ComPtr<IErrorRecords> records;
  ASSERT_EQ(CreateErrorRecords(records.Put()), S_OK);
  records->AddErrorRecord(u"Local Cube Provider", u"The cube 'Sales' does not exist.", E_FAIL);
  records->AddErrorRecord(u"Other", u"Second record.", E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(records->QueryInterface(IID_IErrorInfo, info.PutVoid()), S_OK);
  SetErrorInfo(0, info.Get());
  EXPECT_EQ(zrdsplTakeErrorInfo(d), 0);
  EXPECT_EQ(d->m_error.GetNumber(), ZRDSPL_MSG_INTERNAL);
  // The first record's source becomes the heading; the second adds only its description, so
  // "Other" does not appear. The error number set earlier stays.
  EXPECT_EQ(d->m_error.GetText(), "\nLocal Cube Provider:\nThe cube 'Sales' does not exist.\nSecond record.\n");
  zrdsplFinal(d);
}

TEST(DriverInstance, EntryTableListsEveryOrdinalOnce) {
  size_t n = 0;
  const ZRDS_ENTRY_POINT *table = zrdsplEntryPoints(&n);
  ASSERT_EQ(n, 42u);
  // Strictly rising ordinals rule out duplicates. They have gaps, 42 rows between 2 and 96, so an
  // ordinal cannot serve as a table index.
  for (size_t i = 1; i < n; ++i) EXPECT_LT(table[i - 1].ordinal, table[i].ordinal);
  EXPECT_EQ(table[0].ordinal, 2);
  EXPECT_STREQ(table[0].operation, "Open");
  EXPECT_EQ(table[n - 1].ordinal, 96);
  EXPECT_STREQ(table[n - 1].operation, "GetCategoryHierarchyId");
}

TEST(DriverInstance, WideTextConversion) {
  const WCHAR text[] = u"Umsatz \u20AC";
  // Length -1 converts up to the NUL, while a positive length counts characters. The euro sign is
  // byte 0x80 in Windows code page 1252.
  EXPECT_EQ(zrdsplWideToAnsi(text, -1), "Umsatz \x80");
  EXPECT_EQ(zrdsplWideToAnsi(text, 3), "Ums");
  EXPECT_EQ(zrdsplAnsiToWide("Umsatz \x80"), std::u16string(text));
  DWORD ids[] = {30, 10, 20};
  std::qsort(ids, 3, sizeof(DWORD), zrdsplCompareDescending);
  EXPECT_EQ(ids[0], 30u);
  EXPECT_EQ(ids[2], 10u);
}

// The section name must match the "instance" that NewDriver passes. The first result is explained
// by its system text and the numbered provider records, the second by its bare number.
TEST(DriverInstance, HResultsAreExplainedWithTheProviderRecords) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - instance]\nLogfile=" + dir.File("bw.log") + "\n");
  CZRDSPLDriver *d = NewDriver();
  ComPtr<IErrorRecords> records;
  ASSERT_EQ(CreateErrorRecords(records.Put()), S_OK);
  records->AddErrorRecord(u"Local Cube Provider", u"Cube missing", E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(records->QueryInterface(IID_IErrorInfo, info.PutVoid()), S_OK);
  SetErrorInfo(0, info.Get());
  zrdsplLogHResult(E_FAIL, "*E* Failed to connect");
  zrdsplLogHResult(static_cast<HRESULT>(0x80040E37u), "*E* Other failure");
  std::string path = zrdsplLogFilePath();
  zrdsplFinal(d);
  std::string log = driver_test::ReadFile(path);
  EXPECT_NE(log.find("*E* Unspecified error\n*E* Failed to connect\n\tError Info:\n\n"
                     "\t[ 1] Local Cube Provider: Cube missing\n"),
            std::string::npos)
      << log;
  // The number is printed as signed decimal: 0x80040E37 is 2147749431 unsigned, less 2^32 gives
  // -2147217865. "*E*" appears twice because the log line has its own mark before the caller's
  // text.
  EXPECT_NE(log.find("*E* *E* Other failure HResult of -2147217865 returned"), std::string::npos) << log;
}
