// The OLE DB for OLAP layer: COM start, the root enumerator's sources rowset,
// display names bound to provider data sources, rowset accessors and error
// records.
#include <gtest/gtest.h>

#include <cstring>

#include "MemoryRowset.h"
#include "oledb.h"

using namespace vqole;

namespace {

// A data source that counts how often it is made.
int g_made = 0;
class FakeDataSource final : public IDBInitialize, private RefCounted {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IDBInitialize)) return E_NOINTERFACE;
    *object = static_cast<IDBInitialize *>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT Initialize() override { return S_OK; }
  HRESULT Uninitialize() override { return S_OK; }
};

HRESULT MakeFake(REFIID iid, void **object) {
  ++g_made;
  auto *ds = new FakeDataSource();
  HRESULT hr = ds->QueryInterface(iid, object);
  ds->Release();
  return hr;
}

class ComScope {
 public:
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

ComPtr<ISourcesRowset> RootEnumerator() {
  ComPtr<ISourcesRowset> e;
  EXPECT_EQ(CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_ISourcesRowset, e.PutVoid()),
            S_OK);
  return e;
}

struct NameRow {
  ULONG length;
  DBSTATUS status;
  char name[8];
  ULONG typeLength;
  DBSTATUS typeStatus;
  USHORT type;
};

}  // namespace

TEST(Com, EnumeratorNeedsComStarted) {
  ComPtr<ISourcesRowset> e;
  EXPECT_EQ(CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_ISourcesRowset, e.PutVoid()),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(RootEnumerator, SourcesRowsetListsItselfThenTheRegisteredProviders) {
  ComScope com;
  RegisterProvider({"MSOLAP", u"VQ.LocalCube.1", "local cubes", DBSOURCETYPE_DATASOURCE_MDP, MakeFake});
  RegisterProvider({"LONGNAME", u"VQ.Rel.1", "", DBSOURCETYPE_DATASOURCE, nullptr});
  {
    ComPtr<IRowset> rows;
    ASSERT_EQ(RootEnumerator()->GetSourcesRowset(nullptr, IID_IRowset, 0, nullptr,
                                                 reinterpret_cast<IUnknown **>(rows.Put())),
              S_OK);
    ComPtr<IAccessor> accessor;
    ASSERT_EQ(rows->QueryInterface(IID_IAccessor, accessor.PutVoid()), S_OK);
    DBBINDING b[] = {MakeBinding(SOURCES_NAME, DBTYPE_STR, 8, offsetof(NameRow, name), offsetof(NameRow, length),
                             offsetof(NameRow, status)),
                     MakeBinding(SOURCES_TYPE, DBTYPE_UI2, 2, offsetof(NameRow, type), offsetof(NameRow, typeLength),
                             offsetof(NameRow, typeStatus))};
    HACCESSOR h = 0;
    ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 2, b, sizeof(NameRow), &h, nullptr), S_OK);
    HROW *handles = nullptr;
    DBCOUNTITEM n = 0;
    EXPECT_EQ(rows->GetNextRows(0, 0, 10, &n, &handles), DB_S_ENDOFROWSET);
    ASSERT_EQ(n, 3u);
    NameRow r[3];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows->GetData(handles[i], h, &r[i]), S_OK);
    EXPECT_EQ(r[0].type, DBSOURCETYPE_ENUMERATOR);
    EXPECT_STREQ(r[1].name, "MSOLAP");
    EXPECT_EQ(r[1].status, DBSTATUS_S_OK);
    EXPECT_EQ(r[1].type, DBSOURCETYPE_DATASOURCE_MDP);
    EXPECT_STREQ(r[2].name, "LONGNAM");  // cut to the binding, length tells the whole
    EXPECT_EQ(r[2].status, DBSTATUS_S_TRUNCATED);
    EXPECT_EQ(r[2].length, 8u);
    EXPECT_EQ(rows->ReleaseRows(n, handles, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(rows->GetData(handles[0], h, &r[0]), DB_E_BADROWHANDLE);
    EXPECT_EQ(rows->ReleaseRows(1, handles, nullptr, nullptr, nullptr), DB_S_ERRORSOCCURRED);
    CoTaskMemFree(handles);
    EXPECT_EQ(accessor->ReleaseAccessor(h, nullptr), S_OK);
    EXPECT_EQ(accessor->ReleaseAccessor(h, nullptr), DB_E_BADACCESSORHANDLE);
  }
  UnregisterProvider(u"VQ.LocalCube.1");
  UnregisterProvider(u"VQ.Rel.1");
  EXPECT_EQ(LiveObjectCount(), 0);
}

TEST(RootEnumerator, DisplayNamesBindToTheirProvider) {
  ComScope com;
  RegisterProvider({"MSOLAP", u"VQ.LocalCube.1", "", DBSOURCETYPE_DATASOURCE_MDP, MakeFake});
  RegisterProvider({"NOFACTORY", u"VQ.None.1", "", DBSOURCETYPE_DATASOURCE_MDP, nullptr});
  {
    ComPtr<IParseDisplayName> parse;
    ASSERT_EQ(RootEnumerator()->QueryInterface(IID_IParseDisplayName, parse.PutVoid()), S_OK);
    ULONG eaten = 0;
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(parse->ParseDisplayName(nullptr, u"VQ.Unknown", &eaten, moniker.Put()), MK_E_SYNTAX);
    ASSERT_EQ(parse->ParseDisplayName(nullptr, u"VQ.LocalCube.1", &eaten, moniker.Put()), S_OK);
    EXPECT_EQ(eaten, 14u);
    int before = g_made;
    ComPtr<IDBInitialize> ds;
    EXPECT_EQ(BindMoniker(moniker.Get(), 0, IID_IDBInitialize, ds.PutVoid()), S_OK);
    EXPECT_EQ(g_made, before + 1);
    EXPECT_EQ(ds->Initialize(), S_OK);
    ComPtr<IDBProperties> props;
    EXPECT_EQ(BindMoniker(moniker.Get(), 0, IID_IDBProperties, props.PutVoid()), E_NOINTERFACE);
    ASSERT_EQ(parse->ParseDisplayName(nullptr, u"VQ.None.1", &eaten, moniker.Put()), S_OK);
    EXPECT_EQ(BindMoniker(moniker.Get(), 0, IID_IDBInitialize, ds.PutVoid()), REGDB_E_CLASSNOTREG);
  }
  UnregisterProvider(u"VQ.LocalCube.1");
  UnregisterProvider(u"VQ.None.1");
  EXPECT_EQ(LiveObjectCount(), 0);
}

TEST(MemoryRowset, ColumnsConvertToTheBoundType) {
  auto *rs = new MemoryRowset({{"NAME", DBTYPE_WSTR}, {"COUNT", DBTYPE_I4}, {"NOTE", DBTYPE_STR}});
  auto holder = ComPtr<IRowset>::Adopt(rs);
  rs->AddRow({std::u16string(u"Caf\u00e9"), int64_t{42}, std::monostate{}});
  rs->AddRow({std::string("x"), std::string("not a number"), std::string("n")});
  struct Row {
    ULONG len0;
    DBSTATUS st0;
    char text[16];
    ULONG len1;
    DBSTATUS st1;
    char count[16];
    ULONG len2;
    DBSTATUS st2;
    int32_t note;
  } row{};
  DBBINDING b[] = {MakeBinding(1, DBTYPE_STR, 16, offsetof(Row, text), offsetof(Row, len0), offsetof(Row, st0)),
                   MakeBinding(2, DBTYPE_STR, 16, offsetof(Row, count), offsetof(Row, len1), offsetof(Row, st1)),
                   MakeBinding(3, DBTYPE_I4, 4, offsetof(Row, note), offsetof(Row, len2), offsetof(Row, st2))};
  HACCESSOR h = 0;
  ASSERT_EQ(rs->CreateAccessor(DBACCESSOR_ROWDATA, 3, b, sizeof row, &h, nullptr), S_OK);
  HROW handles[2];
  HROW *p = handles;
  DBCOUNTITEM n = 0;
  ASSERT_EQ(rs->GetNextRows(0, 0, 2, &n, &p), S_OK);
  ASSERT_EQ(rs->GetData(handles[0], h, &row), S_OK);
  EXPECT_STREQ(row.text, "Caf\xe9");  // code page 1252
  EXPECT_STREQ(row.count, "42");
  EXPECT_EQ(row.st2, DBSTATUS_S_ISNULL);
  EXPECT_EQ(rs->GetData(handles[1], h, &row), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(row.st2, DBSTATUS_E_CANTCONVERTVALUE);
  DBBINDING bad = MakeBinding(9, DBTYPE_STR, 4, 0, 4, 8);
  DBBINDSTATUS status = 0;
  EXPECT_EQ(rs->CreateAccessor(DBACCESSOR_ROWDATA, 1, &bad, 16, &h, &status), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(status, DBBINDSTATUS_BADORDINAL);
  rs->ReleaseRows(n, handles, nullptr, nullptr, nullptr);
}

TEST(ErrorRecords, TheThreadsErrorObjectIsHandedOverOnce) {
  ComPtr<IErrorRecords> records;
  ASSERT_EQ(CreateErrorRecords(records.Put()), S_OK);
  records->AddErrorRecord(u"Provider", u"Cube not found", E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(records->QueryInterface(IID_IErrorInfo, info.PutVoid()), S_OK);
  SetErrorInfo(0, info.Get());
  ComPtr<IErrorInfo> taken;
  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(taken->GetDescription(&text), S_OK);
  EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"Cube not found");
  SysFreeString(text);
  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_FALSE);
  EXPECT_FALSE(taken);
}

TEST(Strings, BstrsAndCodePageText) {
  BSTR b = SysAllocString(u"abc");
  EXPECT_EQ(SysStringLen(b), 3u);
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(AnsiToWide("\x80 \x9f \xff"), u"\u20AC \u0178 \u00FF");
  std::u16string w = u"\u20AC\u4E2D";
  EXPECT_EQ(WideToAnsi(w.data(), w.size()), "\x80?");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"x");
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}
