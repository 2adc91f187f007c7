// Local cube files through the ADO connection: the connection string's
// parsing, the statements the provider reads or refuses with a reason, the
// only folder it writes into, and the source's logon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryRowset.h"
#include "OlapProvider.h"
#include "oledb.h"
#include "progdir.h"

using namespace vqole;

namespace {

// Keywords come back in upper case and in the order given, blanks around keyword and value are
// dropped, and a trailing semicolon adds no pair. Inside a quoted value a doubled quote stands for
// one, which lets SOURCE_DSN carry a whole connection string. A=1;a=2 counts as a repeat because
// the case of a keyword does not matter.
TEST(ConnectionString, Parsing) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char *text;
    Pairs pairs;      // when well formed
    const char *why;  // a part of the reason, when not
  } const cases[] = {
      {"PROVIDER=MSOLAP;location = /a/b.cub ;", {{"PROVIDER", "MSOLAP"}, {"LOCATION", "/a/b.cub"}}, nullptr},
      {"A=\"x;y\";B=\"say \"\"hi\"\"\"", {{"A", "x;y"}, {"B", "say \"hi\""}}, nullptr},
      {"SOURCE_DSN=\"PROVIDER=P;DATA SOURCE=\"\"s;1\"\";\"",
       {{"SOURCE_DSN", "PROVIDER=P;DATA SOURCE=\"s;1\";"}}, nullptr},
      {"A=;B=", {{"A", ""}, {"B", ""}}, nullptr},
      {"", {}, nullptr},
      {"A=\"open", {}, "no closing quote"},
      {"A=\"x\" y;B=1", {}, "followed by more text"},
      {"A=x\"y", {}, "not quoted"},
      {"A=1;a=2", {}, "given twice"},
      {"PROVIDER", {}, "without '='"},
      {"=x", {}, "without a keyword"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Pairs pairs;
    std::string why;
    bool ok = ParseConnectionString(c.text, &pairs, &why);
    EXPECT_EQ(ok, c.why == nullptr) << why;
    if (ok) {
      EXPECT_EQ(pairs, c.pairs);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// GetErrorInfo hands over the thread's error record and clears it, so the text of a failure can be
// read once. The description is the caller's to free.
std::string ErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return "";
  BSTR d = nullptr;
  info->GetDescription(&d);
  std::string out = WideToAnsi(d, SysStringLen(d));
  SysFreeString(d);
  return out;
}

// The provider registered in process as LOCALPROV, its local cube folder in
// a scratch folder that is first on the search path.
std::string g_settings;
// The registered function has no parameter for settings, so they travel through g_settings. It is
// read for each data source created, which lets a test change the folder after registration.
HRESULT MakeLocalProvider(REFIID iid, void **object) {
  return olapprov::CreateDataSource(g_settings.c_str(), iid, object);
}

class LocalCube : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "localcube.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern has to be a modifiable string.
    dir_ = mkdtemp(pattern.data());
    local_ = dir_ + "/local";
    std::filesystem::create_directory(local_);
    g_settings = "localcubes=" + local_;
    setenv("ZRDS_CUBE_PATH", (local_ + ":" + vqwin::ProgramDirectory() + "/data/cubes:" + OLAPPROV_TEST_CUBES).c_str(),
           1);
    RegisterProvider({"LOCALPROV", u"LOCALPROV.1", "local cubes", DBSOURCETYPE_DATASOURCE_MDP, MakeLocalProvider});
    CoInitialize(nullptr);
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    CoUninitialize();
    UnregisterProvider(u"LOCALPROV.1");
    unsetenv("ZRDS_CUBE_PATH");
    // With an error_code remove_all reports failure there instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    EXPECT_EQ(LiveObjectCount(), 0) << "every object is released";
  }

  // Opens (and closes) an ADO connection; the error text of a failure.
  HRESULT Open(const std::string &text, std::string *why = nullptr) {
    ComPtr<_Connection> c;
    HRESULT hr = CoCreateInstance(CLSID_ADO_CONNECTION, nullptr, CLSCTX_INPROC_SERVER, IID__Connection, c.PutVoid());
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr)) return hr;
    std::u16string w = AnsiToWide(text.c_str());
    BSTR s = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    hr = c->Open(s, nullptr, nullptr, -1);
    SysFreeString(s);
    // The text is fetched straight after the failed call, before another call can replace the
    // record. On success it is emptied, so a reason from an earlier Open does not linger.
    if (why) *why = FAILED(hr) ? ErrorText() : "";
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(c->Close(), S_OK);
    }
    return hr;
  }

  // The connection string of an extraction from the escaped cube (one
  // dimension "Odd]Dim" of levels Place and Corner, the measure Count).
  static std::string Quote(const std::string &v) {
    // Doubles each quote inside the value and wraps the whole: say "hi" becomes "say ""hi""". A
    // source string that already holds a quoted password gets a second level this way, and parsing
    // the outer string takes one level off again.
    std::string out = "\"";
    for (char ch : v) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
  }
  std::string Extraction(const std::string &file, const std::string &create, const std::string &insert,
                         const std::string &dsn = "PROVIDER=LOCALPROV;DATA SOURCE=localhost;INITIAL CATALOG=escaped;") {
    return "PROVIDER=LOCALPROV;LOCATION=" + Quote(file) + ";CREATECUBE=" + Quote(create) + ";INSERTINTO=" +
           Quote(insert) + ";SOURCE_DSN=" + Quote(dsn);
  }

  std::string dir_, local_;
};

// Inside brackets ]] stands for one ], so this dimension is named Odd]Dim. The refusal cases edit
// this text through Replace, so a change in its wording or white space can leave them without a
// match.
const char kCreate[] = "CREATE CUBE [Odd] (\n\tDIMENSION [Odd]]Dim],\n\t\tLEVEL [All Odd]]Dim] TYPE ALL,\n"
                       "\t\tLEVEL [Place],\n\t\tLEVEL [Corner],\n\tMEASURE [Count] FUNCTION SUM FORMAT '#' \n)\n";
// The columns after INSERT INTO and those after SELECT pair up by position: Place, Corner, Count.
// The source side writes dimension and level as one bracketed name with a colon between them.
const char kInsert[] = "INSERT INTO [Odd](\n[Odd]]Dim].[Place],\n[Odd]]Dim].[Corner],\n[Measures].[Count] \n)\n"
                       " OPTIONS ATTEMPT_ANALYSIS \nSELECT \n\t[Odd].[Odd]]Dim:Place],\n\t[Odd].[Odd]]Dim:Corner],\n"
                       "\t[Odd].[Measures:Count] \n FROM [Odd]";

// Changes the first match and returns the text as it was when there is none; a case whose pattern
// no longer matches would then run with the valid statement.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(LocalCube, WritesAndOpensByLocation) {
  std::string file = local_ + "/odd.cub", why;
  // The first extraction keeps one place of the source, so both a filtered and a full one get
  // written.
  std::string where = Replace(kInsert, "FROM [Odd]", "FROM [Odd]\n WHERE [Odd]]Dim:Place] = 'Plain' ");
  ASSERT_EQ(Open(Extraction(file, kCreate, where), &why), S_OK) << why;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(Open("PROVIDER=LOCALPROV;LOCATION=" + file, &why), S_OK) << why;
  // Written again over the same file: replaced whole.
  EXPECT_EQ(Open(Extraction(file, kCreate, kInsert), &why), S_OK) << why;
  // One entry in the folder also means that no temporary file is left beside the cube.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_), {}), 1);
}

TEST_F(LocalCube, Refusals) {
  // Valid target for the cases that are refused for another reason. The first case matches on
  // "PROVIDER=LOCALPROV;LOC" to hit the outer provider and not the one inside SOURCE_DSN, which is
  // followed by DATA SOURCE.
  const std::string file = local_ + "/odd.cub";
  // A place refused names the folder where local cubes may go.
  const std::string folder = "local cube folder, '" + std::filesystem::canonical(local_).string() + "'";
  struct Case {
    const char *what;
    std::string text;
    std::string why;
  } const cases[] = {
      {"unknown provider", Replace(Extraction(file, kCreate, kInsert), "PROVIDER=LOCALPROV;LOC", "PROVIDER=NOPE;LOC"),
       "NOPE is not registered"},
      {"unknown keyword", "PROVIDER=LOCALPROV;COLOUR=blue", "COLOUR is not known"},
      {"no provider", "LOCATION=" + file, "names no PROVIDER"},
      {"outside the folder", Extraction(dir_ + "/odd.cub", kCreate, kInsert), folder},
      {"climbing out", Extraction(local_ + "/../odd.cub", kCreate, kInsert), folder},
      {"a folder named as the file", Extraction(local_ + "/", kCreate, kInsert), folder},
      {"source elsewhere", Extraction(file, kCreate, kInsert, "DATA SOURCE=far;INITIAL CATALOG=escaped"),
       "not this machine"},
      {"source by path", Extraction(file, kCreate, kInsert, "DATA SOURCE=localhost;INITIAL CATALOG=/x/escaped"),
       "INITIAL CATALOG"},
      {"no INSERTINTO", "PROVIDER=LOCALPROV;LOCATION=" + file + ";CREATECUBE=" + Quote(kCreate), "INSERTINTO"},
      {"another cube", Extraction(file, Replace(kCreate, "CUBE [Odd]", "CUBE [Even]"), kInsert), "[Even]"},
      {"syntax", Extraction(file, Replace(kCreate, "LEVEL [Place]", "LEVEL Place"), kInsert), "'PLACE' where a [name]"},
      {"unclosed name", Extraction(file, "CREATE CUBE [Odd", kInsert), "unclosed ["},
      {"dimension left out",
       Extraction(file, "CREATE CUBE [Odd] (MEASURE [Count])", "INSERT INTO [Odd]([Measures].[Count]) SELECT [Odd].[x] FROM [Odd]"),
       "[Odd]Dim] of the source cube is not in the local cube"},
      {"level missing", Extraction(file, Replace(kCreate, "\t\tLEVEL [Corner],\n", ""), kInsert), "lowest level"},
      {"level unknown", Extraction(file, Replace(kCreate, "[Corner]", "[Kerb]"), kInsert), "no level [Kerb]"},
      {"function", Extraction(file, Replace(kCreate, "SUM", "VARIANCE"), kInsert), "FUNCTION VARIANCE"},
      {"no measure", Extraction(file, Replace(kCreate, ",\n\tMEASURE [Count] FUNCTION SUM FORMAT '#' ", ""), kInsert),
       "lists no measure"},
      {"columns", Extraction(file, kCreate, Replace(kInsert, "[Odd]]Dim].[Corner]", "[Odd]]Dim].[Place]")),
       "column 2"},
      {"caption not found",
       Extraction(file, kCreate, Replace(kInsert, "FROM [Odd]", "FROM [Odd] WHERE [Odd]]Dim:Place] = 'Nowhere'")),
       "caption 'Nowhere'"},
      {"condition below the first level",
       Extraction(file, kCreate, Replace(kInsert, "FROM [Odd]", "FROM [Odd] WHERE [Odd]]Dim:Corner] = 'Plain'")),
       "names no first level"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_TRUE(FAILED(Open(c.text, &why)));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // None of the refusals may leave a file behind, whole or partial, in the folder or in the one
  // above it that two cases aim at.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_), {}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/odd.cub"));
  // A local cube folder that is none is named too.
  g_settings = "localcubes=" + dir_ + "/nowhere";
  std::string why;
  EXPECT_TRUE(FAILED(Open(Extraction(file, kCreate, kInsert), &why)));
  // The folder is expected as the setting spells it; std::filesystem::canonical, used for the
  // cases above, throws for a path that does not exist.
  EXPECT_NE(why.find("local cube folder, '" + dir_ + "/nowhere' "), std::string::npos) << why;
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

TEST_F(LocalCube, SourceLogon) {
  const std::string file = local_ + "/guarded.cub";
  const std::string create = "CREATE CUBE [Guarded] (DIMENSION [Regions], LEVEL [Country], MEASURE [Units])";
  const std::string insert =
      "INSERT INTO [Guarded]([Regions].[Country], [Measures].[Units]) SELECT [Guarded].[a], [Guarded].[b] FROM "
      "[Guarded]";
  // Ends in PASSWORD= so that each call can append its own quoted value. It names no PROVIDER,
  // which a source may leave out: the second extraction succeeds without one.
  const std::string source = "DATA SOURCE=localhost;INITIAL CATALOG=guarded;USER ID=analyst;PASSWORD=";
  std::string why;
  // The password is one letter short. The failure has to arrive through ADO as
  // DB_SEC_E_AUTH_FAILED, not as a general error.
  EXPECT_EQ(Open(Extraction(file, create, insert, source + "\"open sesam\""), &why), DB_SEC_E_AUTH_FAILED);
  EXPECT_NE(why.find("not accepted"), std::string::npos) << why;
  // Looks for a fragment, so quoting the password in part would be caught as well.
  EXPECT_EQ(why.find("sesam"), std::string::npos) << why;
  // A refused logon leaves no cube file.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Open(Extraction(file, create, insert, source + "\"open sesame\""), &why), S_OK) << why;
  EXPECT_TRUE(std::filesystem::exists(file));
  // The local cube keeps its source's users: opened later, it asks for them.
  EXPECT_EQ(Open("PROVIDER=LOCALPROV;LOCATION=" + file, &why), DB_SEC_E_AUTH_FAILED);
  EXPECT_EQ(Open("PROVIDER=LOCALPROV;LOCATION=" + file + ";USER ID=analyst;PASSWORD=\"open sesame\"", &why), S_OK)
      << why;
}

}  // namespace
