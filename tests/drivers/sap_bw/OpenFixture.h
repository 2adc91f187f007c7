// A driver instance over the OLAP provider registered in process as MSOLAP
// and (in its SAP BW flavour) MDRMSAP, with the sample and test cubes on the search path and a trace
// log in a scratch folder that is also the program directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DriverTestEnv.h"
#include "OlapProvider.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplLog.h"
#include "winlogon.h"

namespace driver_test {

using namespace vqole;

inline const char kSales[] = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales";

// The identity the calling thread had when a data source was made last.
inline std::string &IdentityAtCreate() {
  static std::string identity;
  return identity;
}
// Data sources made through the MSOLAP registration: one per connection tried.
inline int &DataSourcesMade() {
  static int made = 0;
  return made;
}
inline HRESULT MakeProvider(REFIID iid, void **object) {
  IdentityAtCreate() = vqwin::ThreadIdentity();
  ++DataSourcesMade();
  return olapprov::CreateDataSource("", iid, object);
}
inline HRESULT MakeSapProvider(REFIID iid, void **object) {
  IdentityAtCreate() = vqwin::ThreadIdentity();
  return olapprov::CreateDataSource("flavour=sapbw", iid, object);
}

// A driver instance over the provider registered as MSOLAP and MDRMSAP, the
// cubes on the search path, and a trace log in the scratch folder.
class OpenClose : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZRDS_CUBE_PATH", (std::string(SAMPLE_CUBES) + ":" + TEST_CUBES).c_str(), 1);
    RegisterProvider({"MSOLAP", u"MSOLAP.2", "cubes", DBSOURCETYPE_DATASOURCE_MDP, MakeProvider});
    RegisterProvider({"MDRMSAP", u"MDRMSAP.1", "cubes", DBSOURCETYPE_DATASOURCE_MDP, MakeSapProvider});
    dir_.WriteIni("[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") + "\nLogtiming=1\n");
    handle_ = zrdsplInitial("oc");
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    if (handle_) zrdsplFinal(handle_);
    UnregisterProvider(u"MSOLAP.2");
    UnregisterProvider(u"MDRMSAP.1");
    unsetenv("ZRDS_CUBE_PATH");
  }
  CZRDSPLDriver *Driver() { return static_cast<CZRDSPLDriver *>(handle_); }
  WORD Open(const std::string &name, const char *user = nullptr, const char *password = nullptr) {
    return zrdsplOpen(handle_, nullptr, 0, name.c_str(), user, password, nullptr, nullptr, 0, 0, 0);
  }
  WORD Error() { return zrdsplGetError(handle_, 0); }
  std::string Log() {
    std::string path = zrdsplLogFilePath();
    return path.empty() ? std::string() : driver_test::ReadFile(path);
  }
  CZRDSPLDatabase *Model(WORD connection) { return zrdsplFindConnection(Driver(), connection); }

  ScratchDir dir_;
  ZRDS_HDRV handle_ = nullptr;
};

}  // namespace driver_test
