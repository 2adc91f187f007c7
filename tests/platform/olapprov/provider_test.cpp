// The OLAP provider through its OLE DB interfaces: initialisation and logon,
// properties, schema rowsets with their restrictions, MDX statements with
// their failures, cell values and formats, and names that need escaping.
// The sample cube's rowsets and sums are checked against Python's sqlite3
// by crosscheck.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MdxQuery.h"
#include "MemoryRowset.h"
#include "OlapProvider.h"
#include "oledb.h"
#include "progdir.h"

using namespace vqole;

namespace {

std::string SampleCubes() { return vqwin::ProgramDirectory() + "/data/cubes"; }

// The caller owns the string; here it goes into a VARIANT, and VariantClear frees it.
BSTR Bstr(const std::string &s) {
  std::u16string w = AnsiToWide(s.c_str());
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Reading takes the record off the thread, so a second call for the same failure gives an empty
// text.
std::string ErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK) return "";
  BSTR d = nullptr;
  info->GetDescription(&d);
  std::string out = WideToAnsi(d, SysStringLen(d));
  SysFreeString(d);
  return out;
}

// An empty field means that Open does not set the property at all, so {"", "sales"} tests a
// missing server and not a server with an empty name.
struct Init {
  Init(std::string s = "localhost", std::string c = "", std::string l = "", std::string u = "", std::string p = "")
      : server(std::move(s)), catalog(std::move(c)), location(std::move(l)), user(std::move(u)), password(std::move(p)) {}
  std::string server, catalog, location, user, password;
};

// Open has to succeed before Rowset, Execute or Mdx is called, since these go through session_,
// which is null until then.
class Provider : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZRDS_CUBE_PATH", (SampleCubes() + ":" + OLAPPROV_TEST_CUBES).c_str(), 1);
    CoInitialize(nullptr);
  }
  void TearDown() override {
    // The session goes before its data source, and both go before CoUninitialize and the count of
    // live objects, which has to be 0.
    session_.Reset();
    init_.Reset();
    SetErrorInfo(0, nullptr);
    CoUninitialize();
    unsetenv("ZRDS_CUBE_PATH");
    EXPECT_EQ(LiveObjectCount(), 0) << "every object of the provider is released";
  }

  HRESULT Open(const Init &in, const char *settings = "") {
    // A test may call Open several times, once per case; each call starts from a new data source
    // and drops the previous one.
    init_.Reset();
    session_.Reset();
    EXPECT_EQ(olapprov::CreateDataSource(settings, IID_IDBInitialize, init_.PutVoid()), S_OK);
    ComPtr<IDBProperties> props;
    init_->QueryInterface(IID_IDBProperties, props.PutVoid());
    std::vector<DBPROP> list;
    for (auto [id, value] : {std::pair{DBPROP_INIT_DATASOURCE, in.server}, {DBPROP_INIT_CATALOG, in.catalog},
                             {DBPROP_INIT_LOCATION, in.location}, {DBPROP_AUTH_USERID, in.user},
                             {DBPROP_AUTH_PASSWORD, in.password}}) {
      if (value.empty()) continue;
      DBPROP p{};
      p.dwPropertyID = id;
      p.vValue.vt = VT_BSTR;
      p.vValue.bstrVal = Bstr(value);
      list.push_back(p);
    }
    DBPROPSET set{list.data(), static_cast<ULONG>(list.size()), DBPROPSET_DBINIT};
    // The values have to be in place before Initialize, after which the DBINIT properties can no
    // longer be set.
    EXPECT_EQ(props->SetProperties(1, &set), S_OK);
    // SetProperties leaves the strings with the caller, so they are freed here, after the call.
    for (DBPROP &p : list) VariantClear(&p.vValue);
    HRESULT hr = init_->Initialize();
    // On failure session_ stays null and no further provider call is made, so the error record is
    // still there for ErrorText.
    if (SUCCEEDED(hr)) {
      ComPtr<IDBCreateSession> cs;
      init_->QueryInterface(IID_IDBCreateSession, cs.PutVoid());
      EXPECT_EQ(cs->CreateSession(nullptr, IID_IUnknown, session_.Put()), S_OK);
    }
    return hr;
  }

  // A schema rowset read as the driver reads it: every column as text.
  using Rows = std::vector<std::map<std::string, std::string>>;
  // Restrictions count by position, and an empty VARIANT leaves its position unrestricted. Rowset
  // clears the VARIANTs it gets, so callers can pass Text(...) directly but must not use the same
  // value again.
  HRESULT Rowset(const GUID &schema, std::vector<VARIANT> r, Rows &out) {
    out.clear();
    ComPtr<IDBSchemaRowset> sr;
    session_->QueryInterface(IID_IDBSchemaRowset, sr.PutVoid());
    ComPtr<IRowset> rows;
    HRESULT hr = sr->GetRowset(nullptr, schema, static_cast<ULONG>(r.size()), r.data(), IID_IRowset, 0, nullptr,
                               reinterpret_cast<IUnknown **>(rows.Put()));
    // Comes before the test of hr so that the strings are freed on failure too.
    for (VARIANT &v : r) VariantClear(&v);
    if (FAILED(hr)) return hr;
    ReadRows(rows.Get(), out);
    return S_OK;
  }
  // Every row of a rowset, each column as text ("<null>" for no value).
  static void ReadRows(IRowset *rows, Rows &out) {
    ComPtr<IColumnsInfo> ci;
    rows->QueryInterface(IID_IColumnsInfo, ci.PutVoid());
    DBORDINAL n = 0;
    DBCOLUMNINFO *cols = nullptr;
    OLECHAR *names = nullptr;
    ci->GetColumnInfo(&n, &cols, &names);
    // Each column gets 512 bytes: its length at +0, its status at +4 and its text from +10, at
    // most 502 bytes with the terminator. The second column thus has its length at 512, its status
    // at 516 and its text at 522.
    const size_t slot = 512;
    std::vector<DBBINDING> b;
    std::vector<std::string> colNames;
    for (DBORDINAL i = 0; i < n; ++i) {
      // Column ordinals start at 1, the slots at 0.
      b.push_back(MakeBinding(i + 1, DBTYPE_STR, slot - 10, i * slot + 10, i * slot, i * slot + 4));
      std::u16string w(cols[i].pwszName);
      colNames.push_back(WideToAnsi(w.data(), w.size()));
    }
    // The names point into the second block, so both are freed only after the loop has copied
    // them.
    CoTaskMemFree(cols);
    CoTaskMemFree(names);
    ComPtr<IAccessor> acc;
    rows->QueryInterface(IID_IAccessor, acc.PutVoid());
    HACCESSOR h = 0;
    EXPECT_EQ(acc->CreateAccessor(DBACCESSOR_ROWDATA, n, b.data(), n * slot, &h, nullptr), S_OK);
    std::vector<char> buf(n * slot);
    // Fetches up to 64 rows at a time until a fetch brings none: 70 rows take three rounds, with
    // 64, 6 and 0.
    for (;;) {
      DBCOUNTITEM got = 0;
      HROW *handles = nullptr;
      rows->GetNextRows(0, 0, 64, &got, &handles);
      for (DBCOUNTITEM i = 0; i < got; ++i) {
        // Wipes the previous row, so that a column without a value cannot show old bytes.
        std::fill(buf.begin(), buf.end(), 0);
        rows->GetData(handles[i], h, buf.data());
        std::map<std::string, std::string> row;
        for (DBORDINAL c = 0; c < n; ++c) {
          DBSTATUS st;
          std::memcpy(&st, &buf[c * slot + 4], 4);
          // A status other than DBSTATUS_S_OK reads as "<null>". That includes a text cut short
          // because it did not fit its slot.
          row[colNames[c]] = st == DBSTATUS_S_OK ? std::string(&buf[c * slot + 10]) : "<null>";
        }
        out.push_back(row);
      }
      rows->ReleaseRows(got, handles, nullptr, nullptr, nullptr);
      CoTaskMemFree(handles);
      if (!got) break;
    }
    acc->ReleaseAccessor(h, nullptr);
  }

  // An empty string gives VT_EMPTY, not an empty BSTR, so Text("") skips a restriction. The tests
  // use it to reach a later position, such as the ninth one for a member's unique name.
  static VARIANT Text(const std::string &s) {
    VARIANT v;
    VariantInit(&v);
    if (!s.empty()) {
      v.vt = VT_BSTR;
      v.bstrVal = Bstr(s);
    }
    return v;
  }
  static VARIANT Num(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }

  // The value keeps what it owns, for instance a BSTR, until Clear is called; the formatted text
  // is a plain copy.
  struct CellRow {
    VARIANT value;
    std::string formatted;
  };
  // Cells read as the driver reads them: every column a VARIANT in a 32-byte
  // slot at +10.
  HRESULT Execute(const std::string &statement, ComPtr<IMDDataset> &ds) {
    ComPtr<IDBCreateCommand> cc;
    session_->QueryInterface(IID_IDBCreateCommand, cc.PutVoid());
    ComPtr<ICommandText> cmd;
    EXPECT_EQ(cc->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown **>(cmd.Put())), S_OK);
    std::u16string w = AnsiToWide(statement.c_str());
    // Malformed and empty texts are accepted here as well. The statement is judged by Execute,
    // which is where the tests expect the failure.
    EXPECT_EQ(cmd->SetCommandText(MDGUID_MDX, w.c_str()), S_OK);
    return cmd->Execute(nullptr, IID_IMDDataset, nullptr, nullptr, reinterpret_cast<IUnknown **>(ds.Put()));
  }
  HRESULT Mdx(const std::string &statement, std::vector<CellRow> &out) {
    // This drops the entries without freeing their VARIANTs, so a vector that is used again has to
    // go through Clear first.
    out.clear();
    ComPtr<IMDDataset> ds;
    HRESULT hr = Execute(statement, ds);
    if (FAILED(hr)) return hr;
    DBCOUNTITEM axes = 0;
    MDAXISINFO *info = nullptr;
    EXPECT_EQ(ds->GetAxisInfo(&axes, &info), S_OK);
    EXPECT_EQ(info[axes - 1].iAxis, MDAXIS_SLICERS);
    // The last entry is the slicer axis and is left out of the product. Three measures by two
    // products give 6 cells, a statement without axes gives the empty product 1, and an empty set
    // gives 0.
    size_t cells = 1;
    for (DBCOUNTITEM a = 0; a + 1 < axes; ++a) cells *= info[a].cCoordinates;
    ds->FreeAxisInfo(axes, info);
    DBBINDING b[3];
    // Three columns in slots of 32 bytes, each with its length at +0, its status at +4 and its
    // VARIANT at +10. The loop below takes the value from the second slot and the formatted text
    // from the third.
    for (int i = 0; i < 3; ++i) b[i] = MakeBinding(i + 1, DBTYPE_VARIANT, 16, i * 32 + 10, i * 32, i * 32 + 4);
    ComPtr<IAccessor> acc;
    ds->QueryInterface(IID_IAccessor, acc.PutVoid());
    HACCESSOR h = 0;
    EXPECT_EQ(acc->CreateAccessor(DBACCESSOR_ROWDATA, 3, b, 96, &h, nullptr), S_OK);
    alignas(8) char row[96];
    // Cell ordinals run along axis 0 first, so with measures on columns and products on rows the
    // first product's measures come before those of the second.
    for (size_t c = 0; c < cells; ++c) {
      std::memset(row, 0, sizeof row);
      EXPECT_EQ(ds->GetCellData(h, c, c, row), S_OK);
      CellRow r;
      // Offset 42 is not aligned for a VARIANT, hence memcpy and not a cast. The bytes are moved
      // in effect: r.value now owns the contents, and row is wiped for the next cell without being
      // cleared.
      std::memcpy(&r.value, row + 32 + 10, sizeof(VARIANT));
      VARIANT f;
      std::memcpy(&f, row + 64 + 10, sizeof(VARIANT));
      if (f.vt == VT_BSTR) r.formatted = WideToAnsi(f.bstrVal, SysStringLen(f.bstrVal));
      VariantClear(&f);
      out.push_back(r);
    }
    // The first ordinal past the end must be refused. For an empty set that is already ordinal 0.
    EXPECT_EQ(ds->GetCellData(h, cells, cells, row), DB_E_BADSTARTPOSITION);
    acc->ReleaseAccessor(h, nullptr);
    return S_OK;
  }
  // Frees what the values own and leaves the vector's size as it is.
  static void Clear(std::vector<CellRow> &cells) {
    for (CellRow &c : cells) VariantClear(&c.value);
  }

  ComPtr<IDBInitialize> init_;
  ComPtr<IUnknown> session_;
};

std::string HostName() {
  // Zeroed, with one byte held back, so the name is terminated even if gethostname cuts it off.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// The case of machine and catalog names does not matter, as "LocalHost" and "SALES" show. A
// location alone is enough, without server or catalog, but it has to lead to a cube on the search
// path; if a catalog is given as well, the two have to agree.
TEST_F(Provider, InitializeNamesThisMachineACatalogOrALocalCubeAndChecksUsers) {
  const struct {
    const char *what;
    Init in;
    HRESULT hr;
    const char *error;
  } cases[] = {
      {"localhost", {"localhost", "sales"}, S_OK, ""},
      {"the host name", {HostName(), "SALES"}, S_OK, ""},
      {"no catalog yet", {"LocalHost"}, S_OK, ""},
      {"another machine", {"olap.example", "sales"}, E_FAIL, "is not this machine"},
      {"no server", {"", "sales"}, E_FAIL, "no server"},
      {"unknown catalog", {"localhost", "nosuch"}, DB_E_NOTABLE, "names no cube file"},
      {"a catalog is no path", {"localhost", "../cubes/sales"}, DB_E_NOTABLE, "not a path"},
      {"a local cube file", {"", "", SampleCubes() + "/sales.mdc"}, S_OK, ""},
      {"a local cube outside the search path", {"", "", "/etc/passwd"}, DB_E_NOTABLE, "names no cube file"},
      {"catalog and location disagree", {"", "escaped", SampleCubes() + "/sales.mdc"}, E_FAIL, "is not the one"},
      {"users: none given", {"localhost", "guarded"}, DB_SEC_E_AUTH_FAILED, "not accepted"},
      {"users: wrong password", {"localhost", "guarded", "", "analyst", "open sesam"}, DB_SEC_E_AUTH_FAILED,
       "not accepted"},
      {"users: unknown user", {"localhost", "guarded", "", "nobody", "open sesame"}, DB_SEC_E_AUTH_FAILED, ""},
      {"users: accepted", {"localhost", "guarded", "", "analyst", "open sesame"}, S_OK, ""},
  };
  for (const auto &c : cases) {
    // Clears the thread's record, so that a case which fails without setting one cannot pass on
    // the text of the case before.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Open(c.in), c.hr) << c.what;
    std::string error = ErrorText();
    if (c.hr == S_OK) continue;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    // The message must not repeat the password that was tried.
    if (!c.in.password.empty()) {
      EXPECT_EQ(error.find(c.in.password), std::string::npos) << c.what;
    }
  }
}

TEST_F(Provider, PropertiesAnswerTheProviderAndTheCatalogAndKeepNoPassword) {
  ASSERT_EQ(Open({"localhost", "guarded", "", "analyst", "open sesame"}, "axes=7;name=Test flavour"), S_OK);
  ComPtr<IDBProperties> props;
  init_->QueryInterface(IID_IDBProperties, props.PutVoid());
  ULONG n = 0;
  DBPROPSET *sets = nullptr;
  // Zero sets and a null pointer ask for all the properties.
  ASSERT_EQ(props->GetProperties(0, nullptr, &n, &sets), S_OK);
  // The pointers lead into sets, so got must not be used for values after FreePropertySets. The
  // first half of the key is 0 for DBINIT, 1 for DATASOURCE and 2 for the remaining sets.
  std::map<std::pair<int, DBPROPID>, VARIANT *> got;
  for (ULONG s = 0; s < n; ++s) {
    int set = sets[s].guidPropertySet == DBPROPSET_DBINIT ? 0 : sets[s].guidPropertySet == DBPROPSET_DATASOURCE ? 1 : 2;
    for (ULONG p = 0; p < sets[s].cProperties; ++p)
      if (sets[s].rgProperties[p].dwStatus == DBPROPSTATUS_OK)
        got[{set, sets[s].rgProperties[p].dwPropertyID}] = &sets[s].rgProperties[p].vValue;
  }
  auto text = [&](int set, DBPROPID id) {
    // Tests with count first, because operator[] would add an entry for a property that is absent.
    VARIANT *v = got.count({set, id}) ? got[{set, id}] : nullptr;
    return v && v->vt == VT_BSTR ? WideToAnsi(v->bstrVal, SysStringLen(v->bstrVal)) : std::string("<none>");
  };
  EXPECT_EQ(text(0, DBPROP_AUTH_USERID), "analyst");
  EXPECT_EQ(text(0, DBPROP_AUTH_PASSWORD), "<none>");
  EXPECT_EQ(text(1, DBPROP_CURRENTCATALOG), "guarded");
  EXPECT_EQ(text(2, DBPROP_PROVIDERFRIENDLYNAME), "Test flavour");
  for (DBPROPID id : {DBPROP_ACTIVESESSIONS, DBPROP_DBMSNAME, DBPROP_DBMSVER, DBPROP_PROVIDERFILENAME,
                      DBPROP_PROVIDEROLEDBVER, DBPROP_PROVIDERVER, DBPROP_PROVIDERVALUE229, MDPROP_AXES})
    EXPECT_TRUE((got.count({2, id}))) << id;
  // The value 7 comes from the settings given to Open, as does the friendly name.
  EXPECT_EQ((got[{2, MDPROP_AXES}]->lVal), 7);
  FreePropertySets(n, sets);
  // Asked for by id, the password is not there either.
  DBPROPID secret = DBPROP_AUTH_PASSWORD;
  DBPROPIDSET ids{&secret, 1, DBPROPSET_DBINIT};
  // The one property asked for fails, so the whole call does; the sets come back all the same and
  // have to be freed.
  ASSERT_EQ(props->GetProperties(1, &ids, &n, &sets), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(sets[0].rgProperties[0].dwStatus, DBPROPSTATUS_NOTSUPPORTED);
  EXPECT_EQ(sets[0].rgProperties[0].vValue.vt, VT_EMPTY);
  FreePropertySets(n, sets);

  // After initialisation the DBINIT properties are fixed; the current
  // catalog moves, but not to a cube whose users were not checked.
  VARIANT v = Text("escaped");
  DBPROP p{DBPROP_INIT_CATALOG, 0, 0, {}, v};
  DBPROPSET set{&p, 1, DBPROPSET_DBINIT};
  EXPECT_EQ(props->SetProperties(1, &set), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(p.dwStatus, DBPROPSTATUS_NOTSETTABLE);
  // The same structure and value are sent again, now as the current catalog in the DATASOURCE set,
  // which can still be changed.
  p.dwPropertyID = DBPROP_CURRENTCATALOG;
  set.guidPropertySet = DBPROPSET_DATASOURCE;
  EXPECT_EQ(props->SetProperties(1, &set), S_OK);
  Rows rows;
  // Without a catalog restriction the rowset follows the current catalog, so the cube of "escaped"
  // shows that the move took effect.
  ASSERT_EQ(Rowset(MDSCHEMA_CUBES, {}, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["CUBE_NAME"], "Odd");
  VariantClear(&p.vValue);

  // The quote literal.
  ComPtr<IDBInfo> info;
  init_->QueryInterface(IID_IDBInfo, info.PutVoid());
  DBLITERAL lit[] = {DBLITERAL_QUOTE, 3};
  ULONG count = 0;
  DBLITERALINFO *li = nullptr;
  OLECHAR *chars = nullptr;
  // One literal is answered and one is not, which gives the partial success DB_S_ERRORSOCCURRED.
  // Both entries come back in the order asked, and fSupported tells them apart.
  EXPECT_EQ(info->GetLiteralInfo(2, lit, &count, &li, &chars), DB_S_ERRORSOCCURRED);
  ASSERT_EQ(count, 2u);
  EXPECT_TRUE(li[0].fSupported);
  EXPECT_EQ(std::u16string(li[0].pwszLiteralValue), u"\"");
  EXPECT_FALSE(li[1].fSupported);
  CoTaskMemFree(li);
  CoTaskMemFree(chars);

  // A session open keeps the data source initialised.
  EXPECT_EQ(init_->Uninitialize(), DB_E_OBJECTOPEN);
  session_.Reset();
  EXPECT_EQ(init_->Uninitialize(), S_OK);
}

TEST_F(Provider, OtherCatalogsWithUsersStayClosed) {
  ASSERT_EQ(Open({"localhost", "sales"}), S_OK);
  Rows rows;
  // The session logged on to "sales" without a user, so naming a guarded catalog is refused;
  // "escaped" has no such check and opens.
  EXPECT_EQ(Rowset(MDSCHEMA_CUBES, {Text("guarded")}, rows), DB_SEC_E_AUTH_FAILED);
  ASSERT_EQ(Rowset(MDSCHEMA_CUBES, {Text("escaped")}, rows), S_OK);
  EXPECT_EQ(rows.size(), 1u);
  ASSERT_EQ(Rowset(DBSCHEMA_CATALOGS, {}, rows), S_OK);
  std::vector<std::string> names;
  for (auto &r : rows) names.push_back(r["CATALOG_NAME"]);
  // The guarded catalog is still listed: its name can be seen, its contents cannot. The names are
  // expected in sorted order.
  EXPECT_EQ(names, (std::vector<std::string>{"bare", "escaped", "guarded", "sales"}));
}

TEST_F(Provider, SchemaRequestsThatCannotBeAnsweredFailWithAnErrorRecord) {
  // The setting takes the catalogs rowset out of the answered schemas, which the fourth case and
  // the count of six below rely on.
  ASSERT_EQ(Open({"localhost", "sales"}, "catalogs=0"), S_OK);
  const struct {
    const char *what;
    const GUID *schema;
    std::vector<VARIANT> restrictions;
    const char *error;
  } cases[] = {
      {"more restrictions than the rowset has", &MDSCHEMA_CUBES, {Text(""), Text(""), Text(""), Text("x")}, "takes 3"},
      {"a tree operation without its member", &MDSCHEMA_MEMBERS,
       {Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Num(1)},
       "MEMBER_UNIQUE_NAME"},
      {"a tree operation not answered", &MDSCHEMA_MEMBERS,
       {Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text("[Regions].[France]"),
        Text(""), Text(""), Num(16)},
       "TREE_OP 16"},
      {"a schema left out by the registration", &DBSCHEMA_CATALOGS, {}, "does not answer"},
      {"member properties come later", &MDSCHEMA_PROPERTIES, {}, "does not answer"},
  };
  // Copying a VARIANT copies the pointer to its string, so Rowset frees the strings that the table
  // still points to. Each case can therefore run only once.
  for (auto c : cases) {
    Rows rows;
    EXPECT_EQ(Rowset(*c.schema, c.restrictions, rows), E_INVALIDARG) << c.what;
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.what;
  }
  ComPtr<IDBSchemaRowset> sr;
  session_->QueryInterface(IID_IDBSchemaRowset, sr.PutVoid());
  ULONG n = 0;
  GUID *guids = nullptr;
  ULONG *support = nullptr;
  ASSERT_EQ(sr->GetSchemas(&n, &guids, &support), S_OK);
  ASSERT_EQ(n, 6u);
  EXPECT_TRUE(guids[0] == MDSCHEMA_CUBES);
  // One bit per restriction, so twelve of them fill the low twelve bits.
  EXPECT_EQ(support[5], 0xFFFu);  // MEMBERS: all twelve restrictions
  CoTaskMemFree(guids);
  CoTaskMemFree(support);
}

TEST_F(Provider, StatementsThatCannotBeAnsweredFailExecuteSayingWhy) {
  // The limit of two axes is what makes the statement with axes 0, 1 and 2 fail.
  ASSERT_EQ(Open({"localhost", "sales"}, "axes=2"), S_OK);
  std::string places, channels;
  // 1001 times 1001 gives 1,002,001 tuples, just past the limit of 1,000,000. The lists repeat one
  // member, so the case also relies on repeats being counted.
  for (int i = 0; i < 1001; ++i) {
    places += std::string(i ? "," : "") + "[Regions].[France]";
    channels += std::string(i ? "," : "") + "[Channels].[Retail]";
  }
  const struct {
    std::string statement;
    const char *error;
  } cases[] = {
      {"", "no command text"},
      {"SELEKT {} ON 0 FROM [Sales]", "SELECT is expected"},
      {"SELECT {[Regions].[France] ON 0 FROM [Sales]", "',' or '}' is expected"},
      {"SELECT {[Regions].[France} ON 0 FROM Sales", "not closed"},
      {"SELECT {[Regions].[France]} ON 0 FROM [Sales] extra", "after the statement"},
      {"SELECT {[Regions].[France]} ON AXIS(x) FROM [Sales]", "axis number"},
      {"SELECT {[Regions].[France]} ON 0 FROM [Sales] WHERE", "a name is expected"},
      {"SELECT NON {[Regions].[France]} ON 0 FROM [Sales]", "EMPTY is expected"},
      {"SELECT {([Regions].[France], [Regions].[Spain])} ON 0 FROM [Sales]", "names dimension [Regions] twice"},
      {"SELECT {([Regions].[France]), ([Years].[2024])} ON 0 FROM [Sales]", "differ in their dimensions"},
      {"SELECT {([Regions].[France] ([Years].[2024])} ON 0 FROM [Sales]", "',' or ')' is expected"},
      {"SELECT {[Regions].[France]} DIMENSION PROPERTIES X ON 0 FROM [Sales]", "not of the forms answered"},
      {"SELECT {[Regions].[France]} DIMENSION ON 0 FROM [Sales]", "PROPERTIES is expected"},
      {"SELECT {[Regions].[France]} PROPERTIES [Regions].[Country].[COLOUR] ON 0 FROM [Sales]",
       "[Regions].[Country].[COLOUR] is not a member property"},
      {"SELECT {[Regions].[France]} PROPERTIES [Regions].[1SHORT_LABEL] ON 0 FROM [Sales]", "not a member property"},
      {"SELECT {[Regions].[France]} PROPERTIES [Regions].[Town].[SHORT_LABEL] ON 0 FROM [Sales]", "names no level"},
      {"SELECT {[Regions].[France]} PROPERTIES [Years].[SHORT_LABEL] ON 0 FROM [Sales]", "not on its axis"},
      {"SELECT {[Regions].[France]} PROPERTIES [Nowhere].[SHORT_LABEL] ON 0 FROM [Sales]", "no hierarchy or dimension"},
      {"SELECT {[Regions].[Atlantis]} ON 0 FROM [Sales]", "unknown member [Regions].[Atlantis]"},
      {"SELECT {[Nowhere].[France]} ON 0 FROM [Sales]", "no hierarchy [Nowhere]"},
      {"SELECT {[Regions].[France]} ON 1 FROM [Sales]", "leaves a gap"},
      {"SELECT {[Regions].[France]} ON 0, {[Years].[2024]} ON 0 FROM [Sales]", "given twice"},
      {"SELECT {[Regions].[France], [Years].[2024]} ON 0 FROM [Sales]", "mixes [Regions] and [Years]"},
      {"SELECT {[Regions].[France]} ON 0 FROM [Other]", "this catalog holds [Sales]"},
      {"SELECT {[Regions].[France]} ON 0 FROM [Sales] WHERE ([Regions].[Spain])", "used twice"},
      {"SELECT CROSSJOIN({[Regions].[France]}, {[Regions].[Spain]}) ON 0 FROM [Sales]", "CROSSJOIN of two sets"},
      {"SELECT {[Regions].[France]} ON 0, {[Years].[2024]} ON 1, {[Channels].[Retail]} ON 2 FROM [Sales]",
       "the provider answers 2"},
      {"SELECT {[Regions].[France]} ON 0 FROM [Sales] CELL PROPERTIES COLOUR", "unknown cell property COLOUR"},
      {"SELECT CROSSJOIN({" + places + "}, {" + channels + "}) ON 0 FROM [Sales]", "more than 1000000"},
  };
  for (const auto &c : cases) {
    std::vector<CellRow> cells;
    // An old record would let a statement that fails silently pass the text check.
    SetErrorInfo(0, nullptr);
    HRESULT hr = Mdx(c.statement, cells);
    // An empty command has an error code of its own; the other statements share
    // DB_E_ERRORSINCOMMAND and differ in their text. The excerpt keeps the very long CROSSJOIN
    // statement out of the output.
    EXPECT_EQ(hr, c.statement.empty() ? DB_E_NOCOMMAND : DB_E_ERRORSINCOMMAND) << c.statement.substr(0, 80);
    std::string error = ErrorText();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.statement.substr(0, 80) << ": " << error;
  }
}

TEST_F(Provider, AxisPropertiesFollowTheMembersColumns) {
  // A property asked for on a level has a value for that level's members alone:
  // [Country].[SHORT_LABEL] gives FR for France and nothing for Europe, which is a region. Asked
  // for on the hierarchy, as in the second case, it covers members of both levels. The column
  // takes its name from the statement, down to the small letters of short_label.
  struct Case {
    const char *settings, *statement;
    std::vector<std::string> columns;  // from the seventh
    std::vector<std::vector<std::string>> values;
  } cases[] = {
      {"", "SELECT {[Regions].[France], [Regions].[Europe]} PROPERTIES [Regions].[Country].[SHORT_LABEL], "
           "[Regions].[DESCRIPTION_TEXT] ON COLUMNS FROM [Sales]",
       {"[Regions].[Country].[SHORT_LABEL]", "[Regions].[DESCRIPTION_TEXT]"},
       {{"FR", "<null>"}, {"<null>", "<null>"}}},
      {"", "SELECT {[Products.Brands].[Ostra], [Products.Brands].[MB-300]} DIMENSION PROPERTIES "
           "[Products.Brands].[Brand].[short_label], [Products].[SHORT_LABEL] ON AXIS(0) FROM [Sales]",
       {"[Products.Brands].[Brand].[short_label]", "[Products].[SHORT_LABEL]"},
       {{"Ostra", "Ostra"}, {"<null>", "MB-300"}}},
      {"flavour=sapbw", "SELECT {[Regions].[France]} PROPERTIES [Regions].[2SHORT_LABEL], [Regions].[1SHORT_LABEL], "
                        "[Regions].[1DESCRIPTION] ON AXIS(0) FROM [Sales]",
       {"[Regions].[2SHORT_LABEL]", "[Regions].[1SHORT_LABEL]", "[Regions].[1DESCRIPTION]"},
       {{"France", "FR", "<null>"}}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Open({"localhost", "sales"}, c.settings), S_OK);
    ComPtr<IMDDataset> ds;
    ASSERT_EQ(Execute(c.statement, ds), S_OK) << c.statement << ": " << ErrorText();
    DBCOUNTITEM axes = 0;
    MDAXISINFO *info = nullptr;
    ASSERT_EQ(ds->GetAxisInfo(&axes, &info), S_OK);
    // The count per dimension is its five fixed columns plus the properties. It leaves out
    // TUPLE_ORDINAL, which belongs to no dimension, so the rowset checked below has one column
    // more.
    EXPECT_EQ(info[0].rgcColumns[0], 5 + c.columns.size());
    ds->FreeAxisInfo(axes, info);
    ComPtr<IRowset> rows;
    ASSERT_EQ(ds->GetAxisRowset(nullptr, MDAXIS_COLUMNS, IID_IRowset, 0, nullptr,
                                reinterpret_cast<IUnknown **>(rows.Put())),
              S_OK);
    // The column names in their order: the caption third, properties from the seventh.
    ComPtr<IColumnsInfo> ci;
    rows->QueryInterface(IID_IColumnsInfo, ci.PutVoid());
    DBORDINAL n = 0;
    DBCOLUMNINFO *cols = nullptr;
    OLECHAR *names = nullptr;
    ASSERT_EQ(ci->GetColumnInfo(&n, &cols, &names), S_OK);
    std::vector<std::string> columns;
    for (DBORDINAL i = 0; i < n; ++i) columns.push_back(WideToAnsi(cols[i].pwszName, std::u16string(cols[i].pwszName).size()));
    CoTaskMemFree(cols);
    CoTaskMemFree(names);
    // Has to be fatal: the range that starts at the seventh column would be invalid with fewer
    // than six.
    ASSERT_EQ(columns.size(), 6 + c.columns.size());
    EXPECT_NE(columns[2].find("[MEMBER_CAPTION]"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 6, columns.end()), c.columns) << c.statement;
    Rows got;
    ReadRows(rows.Get(), got);
    // Fatal as well, since the loops index c.values by the rows that were read.
    ASSERT_EQ(got.size(), c.values.size());
    for (size_t t = 0; t < got.size(); ++t)
      for (size_t p = 0; p < c.columns.size(); ++p) EXPECT_EQ(got[t][c.columns[p]], c.values[t][p]) << c.statement;
  }
}

TEST_F(Provider, TheSapBwFlavourListsPrefixedMemberProperties) {
  Rows rows;
  ASSERT_EQ(Open({"localhost", "sales"}), S_OK);
  // The default flavour refuses this rowset, so the second Open below has to choose the other one.
  EXPECT_EQ(Rowset(MDSCHEMA_PROPERTIES, {}, rows), E_INVALIDARG);
  ASSERT_EQ(Open({"localhost", "sales"}, "flavour=sapbw"), S_OK);
  // The restrictions are catalog, schema, cube, dimension and hierarchy, in that order; the schema
  // is left open.
  ASSERT_EQ(Rowset(MDSCHEMA_PROPERTIES, {Text("sales"), Text(""), Text("Sales"), Text("[Regions]"), Text("[Regions]")}, rows),
            S_OK);
  std::vector<std::string> got;
  for (auto &r : rows) {
    EXPECT_EQ(r["PROPERTY_TYPE"], "1");
    got.push_back(r["LEVEL_UNIQUE_NAME"] + " " + r["PROPERTY_NAME"] + " " + r["PROPERTY_CAPTION"]);
  }
  // Six rows, with the level changing slowest: key, text and description for the first level, then
  // the same for the second. The comparison covers the order too.
  std::vector<std::string> want;
  for (const char *level : {"[Regions].[Region]", "[Regions].[Country]"})
    for (const char *p : {"[2SHORT_LABEL] Short label (Key)", "[1SHORT_LABEL] Short label (Text)",
                          "[1DESCRIPTION] Description (Text)"})
      want.push_back(std::string(level) + " " + p);
  EXPECT_EQ(got, want);
  // A dimension's own hierarchy has no name; another is named after its head.
  ASSERT_EQ(Rowset(MDSCHEMA_HIERARCHIES, {Text(""), Text(""), Text("Sales"), Text("[Products]")}, rows), S_OK);
  // Fatal because both rows are indexed next.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["HIERARCHY_NAME"], "<null>");
  EXPECT_EQ(rows[1]["HIERARCHY_NAME"], "Brands");
}

TEST_F(Provider, CellValuesCarryTheirTypeTheirFormatAndTheirState) {
  ASSERT_EQ(Open({"localhost", "sales"}), S_OK);
  std::vector<CellRow> cells;
  // The slicer narrows all six cells to Brazil. Cells 0 to 2 are the measures of GL-300, cells 3
  // to 5 those of RB-100.
  ASSERT_EQ(Mdx("SELECT {[Measures].[Quantity], [Measures].[Revenue], [Measures].[Margin %]} ON COLUMNS,"
                " {[Products].[GL-300], [Products].[RB-100]} ON ROWS FROM [Sales] WHERE ([Regions].[Brazil])",
                cells),
            S_OK);
  ASSERT_EQ(cells.size(), 6u);
  // GL-300 sells for nothing: quantity 0 (an integer), revenue 0.0, and a
  // margin share that divides by zero.
  EXPECT_EQ(cells[0].value.vt, VT_I4);
  EXPECT_EQ(cells[0].value.lVal, 0);
  EXPECT_EQ(cells[1].value.vt, VT_R8);
  EXPECT_EQ(cells[1].formatted, "0.00");
  ASSERT_EQ(cells[2].value.vt, VT_BSTR);
  // A division by zero arrives as a text in the value itself; the cell is neither empty nor a
  // failed call.
  EXPECT_EQ(std::u16string(cells[2].value.bstrVal), u"#DIV/0!");
  EXPECT_EQ(cells[2].formatted, "#DIV/0!");
  EXPECT_EQ(cells[3].value.vt, VT_I4);
  // The amount itself is not pinned down here, just that this product did sell and that the sum is
  // an integer.
  EXPECT_GT(cells[3].value.lVal, 0);
  EXPECT_EQ(cells[5].value.vt, VT_R8);
  EXPECT_EQ(cells[5].formatted.back(), '%');
  Clear(cells);
  // Bound as a number, the error text cannot be given: its status says so.
  {
    ComPtr<IMDDataset> ds;
    ASSERT_EQ(Execute("SELECT {[Products].[GL-300]} ON 0 FROM [Sales] WHERE ([Measures].[Margin %])", ds), S_OK);
    // Client buffer for a single column. The binding takes its offsets from this structure, so the
    // fields can be moved without changing the numbers by hand.
    struct {
      ULONG length;
      DBSTATUS status;
      int32_t value;
    } row{};
    DBBINDING b = MakeBinding(2, DBTYPE_I4, 4, offsetof(decltype(row), value), offsetof(decltype(row), length),
                              offsetof(decltype(row), status));
    ComPtr<IAccessor> acc;
    ds->QueryInterface(IID_IAccessor, acc.PutVoid());
    HACCESSOR h = 0;
    ASSERT_EQ(acc->CreateAccessor(DBACCESSOR_ROWDATA, 1, &b, sizeof row, &h, nullptr), S_OK);
    // DB_S_ERRORSOCCURRED is a success code, so FAILED would not notice the missing value; the
    // column's status has to be looked at.
    EXPECT_EQ(ds->GetCellData(h, 0, 0, &row), DB_S_ERRORSOCCURRED);
    EXPECT_EQ(row.status, DBSTATUS_E_CANTCONVERTVALUE);
    acc->ReleaseAccessor(h, nullptr);
  }
  // No fact row at all is an empty cell, not 0.
  ASSERT_EQ(Mdx("SELECT {[Regions].[Brazil]} ON 0 FROM [Sales] WHERE ([Channels].[Online], [Measures].[Quantity])",
                cells),
            S_OK);
  ASSERT_EQ(cells.size(), 1u);
  // An empty cell differs from the zero quantity of GL-300 above: the first means no facts, the
  // second facts that add up to 0.
  EXPECT_EQ(cells[0].value.vt, VT_EMPTY);
  EXPECT_EQ(cells[0].formatted, "");
  Clear(cells);
  // No axes: one cell of the default members and the first measure.
  ASSERT_EQ(Mdx("SELECT FROM [Sales]", cells), S_OK);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].value.vt, VT_R8);
  Clear(cells);
  // An empty set: no cells.
  ASSERT_EQ(Mdx("SELECT {} ON 0 FROM [Sales]", cells), S_OK);
  // One axis without tuples makes the number of cells 0, although the statement itself succeeds.
  EXPECT_TRUE(cells.empty());
}

TEST_F(Provider, SetsOfTuplesAndNonEmptyAxesKeepTheOrderOfWhatHasCells) {
  ASSERT_EQ(Open({"localhost", "sales"}), S_OK);
  // Brazil sells nothing online; GL-300 sells for zeros, which are cells.
  const std::string tuples =
      "{([Regions].[Brazil], [Channels].[Online]), ([Regions].[France], [Channels].[Online]),"
      " ([Regions].[Brazil], [Channels].[Retail])}";
  // NON EMPTY drops a tuple when it has no cell at all against the other axes and the slicer; the
  // remaining tuples keep their order. Of the three tuples here Brazil online goes, and the two
  // left by two measures give 4 cells. In the fifth case the slicer empties the only tuple, which
  // leaves no axis rows and no cells.
  const struct {
    std::string statement;
    std::vector<std::string> axis0;  // unique names of each tuple, joined
    size_t cells;
  } cases[] = {
      {"SELECT " + tuples + " ON 0 FROM [Sales]",
       {"[Regions].[Brazil] [Channels].[Online]", "[Regions].[France] [Channels].[Online]",
        "[Regions].[Brazil] [Channels].[Retail]"},
       3},
      {"SELECT NON EMPTY " + tuples + " ON 0 FROM [Sales]",
       {"[Regions].[France] [Channels].[Online]", "[Regions].[Brazil] [Channels].[Retail]"},
       2},
      {"SELECT NON EMPTY " + tuples + " ON 0, {[Measures].[Quantity], [Measures].[Cost]} ON 1 FROM [Sales]",
       {"[Regions].[France] [Channels].[Online]", "[Regions].[Brazil] [Channels].[Retail]"},
       4},
      {"SELECT NON EMPTY {[Products].[GL-300], [Products].[GL-200]} ON 0 FROM [Sales]",
       {"[Products].[GL-300]", "[Products].[GL-200]"},
       2},
      {"SELECT NON EMPTY {[Regions].[Brazil]} ON 0 FROM [Sales] WHERE ([Channels].[Online])", {}, 0},
      {"SELECT NON EMPTY {([Regions].[Brazil])} ON 0, NON EMPTY {[Channels].[Online], [Channels].[Retail]} ON 1"
       " FROM [Sales]",
       {"[Regions].[Brazil]"},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    std::vector<CellRow> cells;
    ASSERT_EQ(Mdx(c.statement, cells), S_OK);
    EXPECT_EQ(cells.size(), c.cells);
    // A tuple that is kept could have some empty cells beside a filled one. The cases are chosen
    // so that none does, which allows this stricter check.
    bool nonEmpty = c.statement.find("NON EMPTY") != std::string::npos;
    for (const CellRow &cell : cells) EXPECT_TRUE(!nonEmpty || cell.value.vt != VT_EMPTY);
    Clear(cells);
    // The statement is run a second time, because Mdx returns the cells and keeps the dataset to
    // itself.
    ComPtr<IMDDataset> ds;
    ASSERT_EQ(Execute(c.statement, ds), S_OK);
    ComPtr<IRowset> axis;
    ASSERT_EQ(ds->GetAxisRowset(nullptr, 0, IID_IRowset, 0, nullptr, reinterpret_cast<IUnknown **>(axis.Put())), S_OK);
    Rows rows;
    ReadRows(axis.Get(), rows);
    std::vector<std::string> got;
    for (auto &row : rows) {
      // The map yields its columns in name order, so [Channels] comes before [Regions]. Each
      // further name is put in front, which gives "[Regions].[France] [Channels].[Online]" as the
      // table has it.
      std::string names;
      for (auto &[column, value] : row)
        if (column.find("MEMBER_UNIQUE_NAME") != std::string::npos) names = value + (names.empty() ? "" : " " + names);
      got.push_back(names);
    }
    // Columns come sorted by name here: Regions before Channels is undone.
    for (auto &g : got)
      if (g.rfind("[Channels]", 0) == 0) g = g.substr(g.find(' ') + 1) + " " + g.substr(0, g.find(' '));
    EXPECT_EQ(got, c.axis0);
  }
  // Each dimension of an axis tells its member, caption, level, level
  // number and, in the low word of DISPLAY_INFO, the member's children.
  ComPtr<IMDDataset> ds;
  ASSERT_EQ(Execute("SELECT {([Regions].[Europe], [Channels].[Online]), ([Regions].[Japan], [Channels].[All channels])}"
                    " ON 0 FROM [Sales]",
                    ds),
            S_OK);
  ComPtr<IRowset> axis;
  ASSERT_EQ(ds->GetAxisRowset(nullptr, 0, IID_IRowset, 0, nullptr, reinterpret_cast<IUnknown **>(axis.Put())), S_OK);
  Rows rows;
  ReadRows(axis.Get(), rows);
  ASSERT_EQ(rows.size(), 2u);
  // The whole row is compared, so an extra or missing column fails the test too: one ordinal and
  // five columns for each of two dimensions make 11. The caption "Online shop" differs from the
  // unique name, so a mix-up of the two would show.
  EXPECT_EQ(rows[0], (std::map<std::string, std::string>{{"TUPLE_ORDINAL", "0"},
                                                          {"[Regions].[MEMBER_UNIQUE_NAME]", "[Regions].[Europe]"},
                                                          {"[Regions].[MEMBER_CAPTION]", "Europe"},
                                                          {"[Regions].[LEVEL_UNIQUE_NAME]", "[Regions].[Region]"},
                                                          {"[Regions].[LEVEL_NUMBER]", "1"},
                                                          {"[Regions].[DISPLAY_INFO]", "5"},
                                                          {"[Channels].[MEMBER_UNIQUE_NAME]", "[Channels].[Online]"},
                                                          {"[Channels].[MEMBER_CAPTION]", "Online shop"},
                                                          {"[Channels].[LEVEL_UNIQUE_NAME]", "[Channels].[Channel]"},
                                                          {"[Channels].[LEVEL_NUMBER]", "1"},
                                                          {"[Channels].[DISPLAY_INFO]", "0"}}));
  EXPECT_EQ(rows[1]["[Regions].[LEVEL_NUMBER]"], "2");
  EXPECT_EQ(rows[1]["[Channels].[LEVEL_UNIQUE_NAME]"], "[Channels].[(All)]");
  // The all member counts its three channels as children, while the single channel in the first
  // row has none.
  EXPECT_EQ(rows[1]["[Channels].[DISPLAY_INFO]"], "3");
  DBCOUNTITEM n = 0;
  MDAXISINFO *info = nullptr;
  ASSERT_EQ(ds->GetAxisInfo(&n, &info), S_OK);
  EXPECT_EQ(info[0].rgcColumns[0], 5u);
  ds->FreeAxisInfo(n, info);
}

TEST_F(Provider, NamesWithQuotesBracketsAndSemicolonsAnswerThroughTheirEscapedForm) {
  ASSERT_EQ(Open({"localhost", "escaped"}), S_OK);
  Rows rows;
  // The restriction is given in escaped form, with ]] for the bracket inside the name, and the
  // unique names that come back use the same form.
  ASSERT_EQ(Rowset(MDSCHEMA_MEMBERS, {Text(""), Text(""), Text(""), Text("[Odd]]Dim]")}, rows), S_OK);
  std::vector<std::string> names;
  for (auto &r : rows) names.push_back(r["MEMBER_UNIQUE_NAME"]);
  EXPECT_EQ(names, (std::vector<std::string>{"[Odd]]Dim].[All places]", "[Odd]]Dim].[Bob's ]]Bar; Grill]",
                                             "[Odd]]Dim].[Say \"hi\"]", "[Odd]]Dim].[Plain]", "[Odd]]Dim].&[1004]"}));
  // The escaped unique name restricts and anchors tree operations.
  ASSERT_EQ(Rowset(MDSCHEMA_MEMBERS, {Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""),
                                      Text("[Odd]]Dim].[Bob's ]]Bar; Grill]"), Text(""), Text(""), Num(2)},
                   rows),
            S_OK);
  EXPECT_EQ(rows.size(), 3u);
  // MEMBER_NAME is the bare name, with a single ] and no outer brackets. The member that anchors
  // the request is itself among the rows, here as the first.
  EXPECT_EQ(rows[0]["MEMBER_NAME"], "Bob's ]Bar; Grill");

  std::vector<CellRow> cells;
  ASSERT_EQ(Mdx("SELECT {[Odd]]Dim].[Bob's ]]Bar; Grill], [Odd]]Dim].[Say \"hi\"], [Odd]]Dim].[Plain].[Plain],"
                " [Odd]]Dim].&[1004], [Odd]]Dim].[Plain]} ON 0 FROM [Odd] WHERE ([Measures].[Count])",
                cells),
            S_OK);
  std::vector<LONG> values;
  // A cell of another type becomes -1, so it shows up in the comparison and lVal is not read from
  // a VARIANT that holds something else.
  for (auto &c : cells) values.push_back(c.value.vt == VT_I4 ? c.value.lVal : -1);
  // Members come back in the order asked, whether they are named directly, through a parent or by
  // a key after &.
  EXPECT_EQ(values, (std::vector<LONG>{7, 5, 7, 7, 7}));
  Clear(cells);
  // A name that is not escaped ends at the first "]".
  EXPECT_EQ(Mdx("SELECT {[Odd]Dim].[Plain]} ON 0 FROM [Odd]", cells), DB_E_ERRORSINCOMMAND);
}

// Rounding comes before grouping and before the sign: 999.5 becomes 1,000 with its comma, and
// -0.004 becomes 0.00 without a minus. A percent sign multiplies by 100, so 0.40016 is 40.016 and
// prints as 40.0%. Other characters around the digits are copied as they stand, and an empty
// format gives the plain number.
TEST(Formats, ValuesInTheMeasuresFormatTexts) {
  const struct {
    double value;
    const char *format, *text;
  } cases[] = {
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {0.40016, "0.0%", "40.0%"},
      {-0.004, "0.00", "0.00"},
      {8196, "#,##0", "8,196"},
      {999.5, "#,##0", "1,000"},
      {12.5, "$#,##0.0 net", "$12.5 net"},
      {2.5, "", "2.5"},
  };
  for (const auto &c : cases) EXPECT_EQ(olapprov::FormatValue(c.value, c.format), c.text) << c.value << " " << c.format;
}

}  // namespace
