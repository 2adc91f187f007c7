// Caller buffers and open names: entry points that take a buffer and its
// length never read or write past the length, and open names split into
// their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CallerBuffers.h"
#include "DriverTestEnv.h"
#include "ZrdsplEntry.h"
#include "ZrdsplOpenName.h"

using driver_test::ScratchDir;

TEST(EntryBuffers, ShortAndEmptyBuffersAreNeverOverrun) {
  ScratchDir dir;
  ZRDS_HDRV d = zrdsplInitial("buffers");
  ASSERT_NE(d, nullptr);
  using Call = driver_test::BufferCall;
  const Call explain = [&](char *b, uint16_t n) {
    zrdsplSetError(d, 0, 43);
    return zrdsplExplain(d, 0, b, n);
  };
  const Call dbInfo = [&](char *b, uint16_t n) { return zrdsplGetDBInfo(d, 0, "a", "b", "c", b, n, nullptr, 0); };
  const Call servers = [&](char *b, uint16_t n) { return zrdsplGetServerList(d, 0, 0, b, n); };
  const Call dlls = [&](char *b, uint16_t n) { return zrdsplGetDLLList(d, 0, b, n); };
  const Call text = [&](char *b, uint16_t n) { return zrdsplGetText(d, 1, 0, 0, b, n); };
  const Call dbmsList = [&](char *b, uint16_t n) { return zrdsplGetDBMSList(d, nullptr, "c", "MSOLAP", b, n); };
  driver_test::RunBufferCases({
      {"Explain", explain, 0, 0, 3, nullptr},
      {"Explain", explain, 1, 1, 0, ""},
      {"Explain", explain, 10, 10, 0, "OLE DB fo"},
      {"GetDBInfo", dbInfo, 0, 0, 3, nullptr},
      {"GetDBInfo", dbInfo, 5, 5, 3, nullptr},
      {"GetDBInfo", dbInfo, 6, 6, 0, "a;b;c"},
      {"GetServerList", servers, 0, 0, 3, nullptr},
      {"GetServerList", servers, 5, 5, 0, ""},
      {"GetServerList", servers, 10, 10, 0, "localhost"},
      {"GetDLLList", dlls, 0, 0, 0, nullptr},
      {"GetDLLList", dlls, 1, 1, 0, ""},
      // The text length counts characters, the NUL comes on top.
      {"GetText", text, 0, 1, 3, nullptr},
      {"GetDBMSList", dbmsList, 0, 0, 3, nullptr},
  });
  EXPECT_EQ(zrdsplFinal(d), 0);
}

TEST(OpenNames, SplitIntoFieldsAndKeywords) {
  struct Case {
    const char *name;
    WORD status;
    ZRDSPL_OPEN_NAME fields;
  } cases[] = {
      {"OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales", 0,
       {"OLE DB for OLAP", "localhost", "MSOLAP", "sales", "Sales", "", "", "", "", ""}},
      // Missing fields are empty; keywords match in any case; a later one wins.
      {"OLE DB for OLAP;srv", 0, {"OLE DB for OLAP", "srv", "", "", "", "", "", "", "", ""}},
      {"d;s;p;catalog=a;Cube=b;LOCATION=/x/s.cub;CATALOG=c", 0, {"d", "s", "p", "c", "b", "/x/s.cub", "", "", "", ""}},
      // The rest-of-name keywords take everything after them, ";" included,
      // and only when written in capitals somewhere in the name.
      {"d;s;p;PROVIDER_STRING=UID=a;PWD=b;CUBE=x", 0, {"d", "s", "p", "", "x", "", "UID=a;PWD=b;CUBE=x", "", "", ""}},
      {"d;s;p;provider_string=UID=a", 0, {"d", "s", "p", "", "", "", "", "", "", ""}},
      {"d;s;p;DSN_SOURCE=q;CREATE_CUBE=c1;INSERT_INTO=i", 0,
       {"d", "s", "p", "", "", "", "", "c1;INSERT_INTO=i", "i", "q;CREATE_CUBE=c1;INSERT_INTO=i"}},
      // Keywords are read from the fourth field on only.
      {"CUBE=a;CATALOG=b;CUBE=c", 0, {"CUBE=a", "CATALOG=b", "CUBE=c", "", "", "", "", "", "", ""}},
      {"", 3, {}},
  };
  for (const Case &c : cases) {
    ZRDSPL_OPEN_NAME f;
    f.cube = "stale";
    EXPECT_EQ(zrdsplParseConnectionBuf(c.name, &f), c.status) << c.name;
    const ZRDSPL_OPEN_NAME &e = c.fields;
    EXPECT_EQ(std::vector<std::string>({f.dbmsName, f.server, f.provider, f.catalog, f.cube, f.location,
                                        f.providerString, f.createCube, f.insertInto, f.dsnSource}),
              std::vector<std::string>({e.dbmsName, e.server, e.provider, e.catalog, e.cube, e.location,
                                        e.providerString, e.createCube, e.insertInto, e.dsnSource}))
        << c.name;
  }
  ZRDSPL_OPEN_NAME f;
  EXPECT_EQ(zrdsplParseConnectionBuf(nullptr, &f), 3);
  EXPECT_EQ(zrdsplParseConnectionBuf("a;b;c", nullptr), 3);
}
