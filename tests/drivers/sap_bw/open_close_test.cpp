// Opening and closing connections through the entry points, against the
// OLAP provider over the sample cube and the test cubes: connection numbers,
// the open name's keywords, failures with their error numbers, the
// connection report and what reaches the trace log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "OpenFixture.h"
#include "PlantedSecrets.h"

using driver_test::kSales;
using driver_test::OpenClose;
using namespace vqole;

namespace {

TEST_F(OpenClose, TwoOpensOfOneCubeAreIndependent) {
  WORD a = Open(kSales);
  ASSERT_EQ(a, 1) << Error();
  WORD b = Open(kSales);
  ASSERT_EQ(b, 2);
  ASSERT_NE(Model(a), Model(b));
  EXPECT_EQ(Driver()->m_nOpenConnections, 2);
  EXPECT_EQ(Driver()->m_nServerEntries, 1);  // one server, two cube models
  EXPECT_EQ(zrdsplClose(handle_, a), 0);
  CZRDSPLDatabase *left = Model(b);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->m_strCube, "Sales");
  EXPECT_TRUE(left->m_pIDBSchemaRowset);  // the session of the other open lives on
  EXPECT_EQ(zrdsplCheckCube(Driver(), b), 0);
  // A third open gets a fresh number and a model key no live model holds.
  WORD c = Open(kSales);
  EXPECT_EQ(c, 3);
  EXPECT_NE(Model(c)->m_nKey, Model(b)->m_nKey);
  EXPECT_EQ(zrdsplClose(handle_, b), 0);
  EXPECT_EQ(zrdsplClose(handle_, c), 0);
  EXPECT_EQ(Driver()->m_nServerEntries, 0);
  // Closing again: status 3 and message 92, nothing else changes.
  EXPECT_EQ(zrdsplClose(handle_, c), 3);
  EXPECT_EQ(Error(), 92);
}

TEST_F(OpenClose, FailedOpensGiveTheirNumberBack) {
  struct Case {
    std::string name;
    WORD error;
  };
  const Case cases[] = {
      {"OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Nothing", 86},  // not a cube of the catalog
      {"OLE DB for OLAP;localhost;MSOLAP", 86},                             // 135 on the way, then no cube ""
      {"OLE DB for OLAP;localhost;NOSUCH;CATALOG=sales;CUBE=Sales", 1025},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(c.name), 0);
    EXPECT_EQ(Error(), c.error);
    EXPECT_TRUE(Driver()->m_pServerEntries.empty());
    EXPECT_EQ(Driver()->m_pCurrentDatabase, nullptr);
  }
  EXPECT_EQ(Open(kSales), 1);
  EXPECT_NE(Log().find("*E* Cube is not found on specified server"), std::string::npos);
}

TEST_F(OpenClose, ThreeFieldsSetMessage135BeforeFailing) {
  // The short cube name is noted on the way; the open then fails on the cube.
  CZRDSPLConnect c(Driver(), nullptr, "OLE DB for OLAP;localhost;MSOLAP", nullptr, nullptr);
  EXPECT_EQ(c.m_nStatus, 0);
  EXPECT_EQ(Driver()->m_error.GetNumber(), 135);
}

TEST_F(OpenClose, OpenNameKeywords) {
  struct Case {
    std::string name;
    WORD expected;  // the connection number, 0 for failure
    std::string cube, catalog;
  };
  const std::string location = std::string("LOCATION=") + SAMPLE_CUBES + "/sales.mdc";
  const Case cases[] = {
      {"OLE DB for OLAP;localhost;MSOLAP;" + location, 1, "Sales", ""},   // the file's cube
      {"OLE DB for OLAP;localhost;msolap;catalog=sales;cube=Sales", 2, "Sales", "sales"},
      {"OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=sales", 3, "sales", "sales"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WORD n = Open(c.name);
    ASSERT_EQ(n, c.expected) << Error();
    CZRDSPLDatabase *m = Model(n);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_strCube, c.cube);
    EXPECT_EQ(m->m_strCatalog, c.catalog);
  }
  EXPECT_EQ(Model(1)->m_nLocalCube, 1u);
  EXPECT_EQ(Model(2)->m_nLocalCube, 0u);
  EXPECT_GT(Model(1)->m_nMaxAxes, 0);  // provider information was taken
  // A lower-case provider_string= is ignored; in capitals it takes the rest.
  const auto &connects = Model(2)->m_pConnections;
  ASSERT_EQ(connects.size(), 1u);
  WORD d = Open(std::string(kSales) + ";provider_string=x;y");
  ASSERT_NE(d, 0);
  EXPECT_EQ(Model(d)->m_pConnections.begin()->second->m_strProviderString, "");
  WORD e = Open(std::string(kSales) + ";PROVIDER_STRING=a=1;b=2");
  ASSERT_NE(e, 0);
  EXPECT_EQ(Model(e)->m_pConnections.begin()->second->m_strProviderString, "a=1;b=2");
}

TEST_F(OpenClose, CubeWithUsersNeedsItsLogon) {
  const std::string guarded = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=guarded;CUBE=Guarded";
  EXPECT_EQ(Open(guarded), 0);
  EXPECT_EQ(Error(), 146);
  EXPECT_EQ(Open(guarded, "analyst", "wrong"), 0);
  EXPECT_EQ(Error(), 146);
  EXPECT_EQ(Open(guarded, "analyst", "open sesame"), 1);
}

TEST_F(OpenClose, ConnectionReport) {
  ASSERT_EQ(Open(kSales), 1);
  std::string log = Log();
  const std::string rule = "\t" + std::string(88, '=') + "\n";
  for (const std::string line :
       {"\t*I* Connection Information c1 REMOTE CUBE\n", "\tServer   Name: localhost", "\tProvider Name: MSOLAP",
        "\tDatabase Type: OLE DB for OLAP", "\tCatalog  Name: sales", "\tCube     Name: Sales",
        "\tCreate\t Cube: ", "\tDSN    Source: ", "\tMaximum Active Session Allowed         : ",
        "\tLocal OLE DB Provider Name             : Vorquay", "\n\t*I* Opening a connection to cube Sales\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_NE(log.find(rule), std::string::npos);
  EXPECT_EQ(log.find("Provider  Str:"), std::string::npos);  // only for other providers
}

TEST_F(OpenClose, NoSecretReachesTheLog) {
  const std::string s = driver_test::kPlantedSecret;
  const std::string name = "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=guarded;CUBE=Guarded;DSN_SOURCE=PWD=" + s +
                           ";PROVIDER_STRING=User=a;Password=" + s;
  EXPECT_EQ(Open(name, "analyst", s.c_str()), 0);
  EXPECT_EQ(Open(name, "analyst", "open sesame"), 1);
  ASSERT_EQ(zrdsplClose(handle_, 1), 0);
  ASSERT_EQ(zrdsplFinal(handle_), 0);
  handle_ = nullptr;
  for (const std::string &file : dir_.FilesStartingWith("")) {
    SCOPED_TRACE(file);
    EXPECT_EQ(driver_test::ReadFile(dir_.File(file)).find(s), std::string::npos);
  }
}

}  // namespace
