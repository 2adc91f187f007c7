// The OLE DB for OLAP layer: COM start, the root enumerator's sources rowset,
// display names bound to provider data sources, rowset accessors and error
// records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "MemoryRowset.h"
#include "oledb.h"
#include "scratch.h"
#include "variants.h"

using namespace vqole;

namespace {

// A data source that counts how often it is made.
int g_made = 0;
// The object starts with one reference that belongs to whoever made it, and deletes itself through
// RefCounted when the last one goes. It answers for IUnknown and IDBInitialize, so a request for
// IDBProperties is a ready case of an unsupported interface.
class FakeDataSource final : public IDBInitialize, private RefCounted {
 public:
  // The out pointer is cleared before the check, so a refused request leaves null behind and takes
  // no reference.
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

// The creator's own reference is dropped at the end in either case. If QueryInterface succeeded,
// the caller's reference keeps the object alive; if it refused, Release destroys it and no live
// object remains. The counter rises before the query, so it also counts objects whose interface
// was refused.
HRESULT MakeFake(REFIID iid, void **object) {
  ++g_made;
  auto *ds = new FakeDataSource();
  HRESULT hr = ds->QueryInterface(iid, object);
  ds->Release();
  return hr;
}

// COM started, and a registry of the test's own (empty unless written).
class ComScope {
 public:
  // path_ has its initializer below and is set before this body runs. The temporary stream closes
  // at the end of its statement, so the text is on disk before the variable names the file and COM
  // starts. With the default argument the file exists but is empty.
  explicit ComScope(const std::string &registry = "") {
    std::ofstream(path_) << registry;
    setenv("VQ_REGISTRY", path_.c_str(), 1);
    CoInitialize(nullptr);
  }
  // Tests declare this object first, so it is destroyed last, after the interface pointers
  // declared later have been released.
  ~ComScope() {
    CoUninitialize();
    unsetenv("VQ_REGISTRY");
    std::remove(path_.c_str());
  }

 private:
  std::string path_ = vqtest::ScratchPath("oledb_registry.ini");
};

// EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one.
ComPtr<ISourcesRowset> RootEnumerator() {
  ComPtr<ISourcesRowset> e;
  EXPECT_EQ(CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_ISourcesRowset, e.PutVoid()),
            S_OK);
  return e;
}

// The buffer one row is fetched into, with length, status and value for each of two columns. The
// bindings take their offsets from here, so fields may move but their sizes must agree with the
// bindings. The 8 bytes of name include the terminator, which leaves 7 for text.
struct NameRow {
  ULONG length;
  DBSTATUS status;
  char name[8];
  ULONG typeLength;
  DBSTATUS typeStatus;
  USHORT type;
};

}  // namespace

// Starts are counted: the second CoInitialize gives S_FALSE yet still needs its own
// CoUninitialize. The last S_OK shows that two stops brought the count back to zero, since a
// leftover start would have given S_FALSE again.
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

// The interface pointers live in an inner block so that they are gone before the live object count
// is compared with zero.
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
    // The name binding allows 8 bytes. "MSOLAP" needs 7 with its terminator and fits; "LONGNAME"
    // needs 9, so it arrives as 7 characters plus the terminator, while its length field still
    // says 8.
    DBBINDING b[] = {MakeBinding(SOURCES_NAME, DBTYPE_STR, 8, offsetof(NameRow, name), offsetof(NameRow, length),
                             offsetof(NameRow, status)),
                     MakeBinding(SOURCES_TYPE, DBTYPE_UI2, 2, offsetof(NameRow, type), offsetof(NameRow, typeLength),
                             offsetof(NameRow, typeStatus))};
    HACCESSOR h = 0;
    ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 2, b, sizeof(NameRow), &h, nullptr), S_OK);
    // A null array asks the rowset to allocate the handles, so this test must free them with
    // CoTaskMemFree.
    HROW *handles = nullptr;
    DBCOUNTITEM n = 0;
    // Ten rows are asked for and three exist. DB_S_ENDOFROWSET is a success code here, and the
    // three handles are valid.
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
    // The array still holds the old handle values after the release, but the rowset refuses them.
    // Releasing one a second time is reported rather than accepted quietly.
    EXPECT_EQ(rows->GetData(handles[0], h, &r[0]), DB_E_BADROWHANDLE);
    EXPECT_EQ(rows->ReleaseRows(1, handles, nullptr, nullptr, nullptr), DB_S_ERRORSOCCURRED);
    // This frees the array, not the rows, and must follow the checks above that still read
    // handles[0].
    CoTaskMemFree(handles);
    EXPECT_EQ(accessor->ReleaseAccessor(h, nullptr), S_OK);
    EXPECT_EQ(accessor->ReleaseAccessor(h, nullptr), DB_E_BADACCESSORHANDLE);
  }
  UnregisterProvider(u"VQ.LocalCube.1");
  UnregisterProvider(u"VQ.Rel.1");
  EXPECT_EQ(LiveObjectCount(), 0);
}

// Parsing and binding fail separately: an unknown name is refused by the parser, while a
// registered name without a factory parses and fails when its moniker is bound.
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
    // "VQ.LocalCube.1" is 3 + 9 + 2 = 14 characters, so the whole name was consumed.
    EXPECT_EQ(eaten, 14u);
    // The counter is shared by all tests that use MakeFake, so the check compares against its
    // value here instead of a fixed number.
    int before = g_made;
    ComPtr<IDBInitialize> ds;
    EXPECT_EQ(BindMoniker(moniker.Get(), 0, IID_IDBInitialize, ds.PutVoid()), S_OK);
    EXPECT_EQ(g_made, before + 1);
    EXPECT_EQ(ds->Initialize(), S_OK);
    ComPtr<IDBProperties> props;
    // The factory does run for this request; the data source's own refusal comes back through the
    // moniker.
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
  // Adopt takes over the reference that new gave, so there is no extra one to release. The raw
  // pointer stays usable for AddRow while holder lives.
  auto holder = ComPtr<IRowset>::Adopt(rs);
  // monostate stands for a null value. In the second row the text "n" goes to a column that is
  // bound as an integer below, which forces a conversion failure.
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
  // Column ordinals start at 1. The bound types differ from the column types on purpose: wide text
  // and an integer are read as narrow text, and narrow text as an integer.
  DBBINDING b[] = {MakeBinding(1, DBTYPE_STR, 16, offsetof(Row, text), offsetof(Row, len0), offsetof(Row, st0)),
                   MakeBinding(2, DBTYPE_STR, 16, offsetof(Row, count), offsetof(Row, len1), offsetof(Row, st1)),
                   MakeBinding(3, DBTYPE_I4, 4, offsetof(Row, note), offsetof(Row, len2), offsetof(Row, st2))};
  HACCESSOR h = 0;
  ASSERT_EQ(rs->CreateAccessor(DBACCESSOR_ROWDATA, 3, b, sizeof row, &h, nullptr), S_OK);
  HROW handles[2];
  // A non-null pointer makes the rowset fill the caller's array, so nothing is freed with
  // CoTaskMemFree here, unlike the tests that pass null.
  HROW *p = handles;
  DBCOUNTITEM n = 0;
  ASSERT_EQ(rs->GetNextRows(0, 0, 2, &n, &p), S_OK);
  ASSERT_EQ(rs->GetData(handles[0], h, &row), S_OK);
  EXPECT_STREQ(row.text, "Caf\xe9");  // code page 1252
  EXPECT_STREQ(row.count, "42");
  // A null value is no error: GetData returned S_OK, and the status field is what tells null from
  // a value.
  EXPECT_EQ(row.st2, DBSTATUS_S_ISNULL);
  // One column that cannot be converted changes the result of the whole call, and the column's
  // status says which one it was.
  EXPECT_EQ(rs->GetData(handles[1], h, &row), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(row.st2, DBSTATUS_E_CANTCONVERTVALUE);
  // Ordinal 9 does not exist in a rowset of three columns. The mistake is found when the accessor
  // is created, before any row is read, and the status array names the binding at fault.
  DBBINDING bad = MakeBinding(9, DBTYPE_STR, 4, 0, 4, 8);
  DBBINDSTATUS status = 0;
  EXPECT_EQ(rs->CreateAccessor(DBACCESSOR_ROWDATA, 1, &bad, 16, &h, &status), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(status, DBBINDSTATUS_BADORDINAL);
  rs->ReleaseRows(n, handles, nullptr, nullptr, nullptr);
}

// Reading the error object also removes it from the thread, so the second read gives S_FALSE and
// leaves the pointer empty.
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
  // The length comes from the BSTR itself, not from a search for the terminator. The caller owns
  // the string and frees it afterwards.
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
  // Bytes 0x80 to 0x9F are where code page 1252 differs from Latin-1: 0x80 becomes U+20AC and 0x9F
  // becomes U+0178, while 0xFF keeps its value.
  EXPECT_EQ(AnsiToWide("\x80 \x9f \xff"), u"\u20AC \u0178 \u00FF");
  std::u16string w = u"\u20AC\u4E2D";
  // U+20AC has a byte in the code page; U+4E2D has none and becomes a question mark.
  EXPECT_EQ(WideToAnsi(w.data(), w.size()), "\x80?");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"x");
  // Clearing frees the string too, so there is no SysFreeString for it.
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Registry, ProvidersOfTheRegistryComeFirstAndBindThroughTheirLibrary) {
  // Four keys cover a loadable library, a path that leaves the directory, a file that does not
  // exist and a missing Library value. The Settings value contains an equals sign itself and must
  // come through whole, as "axes=3".
  ComScope com(
      "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\OLE DB Providers\\MSOLAP]\n"
      "ParseName=MSOLAP.2\nLibrary=olapprov.dll\nSettings=axes=3\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\OLE DB Providers\\Escaping]\n"
      "ParseName=ESC.1\nLibrary=../bin/libolapprov.so\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\OLE DB Providers\\Absent]\n"
      "ParseName=ABSENT.1\nLibrary=nosuchlibrary.dll\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\OLE DB Providers\\NoLibrary]\n"
      "ParseName=NOLIB.1\n");
  RegisterProvider({"INPROC", u"VQ.InProc.1", "", DBSOURCETYPE_DATASOURCE_MDP, MakeFake});
  std::vector<ProviderRegistration> listed = RegistryProviders();
  ASSERT_EQ(listed.size(), 3u);  // the key without a library is left out
  EXPECT_EQ(listed[0].name, "MSOLAP");
  EXPECT_EQ(listed[0].type, DBSOURCETYPE_DATASOURCE_MDP);
  EXPECT_EQ(listed[0].settings, "axes=3");
  {
    ComPtr<IParseDisplayName> parse;
    ASSERT_EQ(CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_IParseDisplayName,
                               parse.PutVoid()),
              S_OK);
    // The two error codes tell the stages apart: MK_E_SYNTAX means the name was not known to the
    // parser, REGDB_E_CLASSNOTREG that it was known but no data source could be made. The moniker
    // is released on return; the bound object lives on in out.
    auto bind = [&](const char16_t *name, ComPtr<IDBProperties> &out) {
      ULONG eaten = 0;
      ComPtr<IMoniker> moniker;
      HRESULT hr = parse->ParseDisplayName(nullptr, name, &eaten, moniker.Put());
      return FAILED(hr) ? hr : BindMoniker(moniker.Get(), 0, IID_IDBProperties, out.PutVoid());
    };
    ComPtr<IDBProperties> props;
    ASSERT_EQ(bind(u"MSOLAP.2", props), S_OK);  // libolapprov.so beside the test
    // The registration's settings reach the library's data source.
    ComPtr<IDBInitialize> init;
    ASSERT_EQ(props->QueryInterface(IID_IDBInitialize, init.PutVoid()), S_OK);
    VARIANT server;
    server.vt = VT_BSTR;
    server.bstrVal = SysAllocString(u"localhost");
    // The property holds a bitwise copy of the VARIANT, so both point to the same string. It is
    // freed once, through server, and not before SetProperties has read it.
    DBPROP p{DBPROP_INIT_DATASOURCE, DBPROPOPTIONS_REQUIRED, 0, {}, server};
    DBPROPSET set{&p, 1, DBPROPSET_DBINIT};
    ASSERT_EQ(props->SetProperties(1, &set), S_OK);
    VariantClear(&server);
    ASSERT_EQ(init->Initialize(), S_OK);
    DBPROPID axes = MDPROP_AXES;
    DBPROPIDSET ids{&axes, 1, DBPROPSET_DATASOURCEINFO};
    ULONG n = 0;
    DBPROPSET *got = nullptr;
    ASSERT_EQ(props->GetProperties(1, &ids, &n, &got), S_OK);
    EXPECT_EQ(got[0].rgProperties[0].vValue.lVal, 3);
    FreePropertySets(n, got);
    // The library's error records reach this side's error object.
    ASSERT_EQ(init->Initialize(), DB_E_ALREADYINITIALIZED);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, info.Put()), S_OK);
    EXPECT_EQ(init->Uninitialize(), S_OK);

    // Only a plain file name of the program directory is loaded.
    EXPECT_EQ(bind(u"ESC.1", props), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(bind(u"ABSENT.1", props), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(bind(u"NOLIB.1", props), MK_E_SYNTAX);
    ComPtr<IDBInitialize> fake;
    // The bind helper asks for IDBProperties, which FakeDataSource refuses, so this name is parsed
    // and bound by hand.
    ULONG eaten = 0;
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(parse->ParseDisplayName(nullptr, u"VQ.InProc.1", &eaten, moniker.Put()), S_OK);
    EXPECT_EQ(BindMoniker(moniker.Get(), 0, IID_IDBInitialize, fake.PutVoid()), S_OK);
  }
  UnregisterProvider(u"VQ.InProc.1");
}

TEST(Variants, ChangeTypeConvertsWithinRangeAndRefusesTheRest) {
  auto make = [](VARTYPE vt, auto set) { return vqtest::MakeVariant(vt, set); };
  // Each case gives an input, a target type and the expected result. Keeping the expected value as
  // a double lets one comparison serve all target types.
  struct Case {
    const char *what;
    VARIANT in;
    VARTYPE to;
    HRESULT hr;
    double expect;  // as a double, for the successful ones
  };
  // The digits 12345 with a scale of 2 give 123.45, and 0x80 is the sign byte for a negative
  // number.
  DECIMAL dec{0, 2, 0x80, 0, 12345};  // -123.45
  VARIANT decimal;
  SetVariantDecimal(&decimal, dec);
  // Currency is an integer scaled by 10000, so 123456 means 12.3456. The half in 2.5 goes up to 3,
  // not to the even neighbour. 40000 is above the 32767 that VT_I2 can hold, and -1 has no
  // unsigned form.
  const Case cases[] = {
      {"currency to double", make(VT_CY, [](VARIANT &v) { v.cyVal.int64 = 123456; }), VT_R8, S_OK, 12.3456},
      {"decimal to double", decimal, VT_R8, S_OK, -123.45},
      {"unsigned 64 to double", make(VT_UI8, [](VARIANT &v) { v.ullVal = 1ull << 40; }), VT_R8, S_OK, 1099511627776.0},
      {"signed byte to double", make(VT_I1, [](VARIANT &v) { v.cVal = -5; }), VT_R8, S_OK, -5},
      {"float to double", make(VT_R4, [](VARIANT &v) { v.fltVal = 0.5f; }), VT_R8, S_OK, 0.5},
      {"double rounds to int", make(VT_R8, [](VARIANT &v) { v.dblVal = 2.5; }), VT_I4, S_OK, 3},
      {"too large for I2", make(VT_I4, [](VARIANT &v) { v.lVal = 40000; }), VT_I2, DISP_E_OVERFLOW, 0},
      {"negative to UI4", make(VT_I4, [](VARIANT &v) { v.lVal = -1; }), VT_UI4, DISP_E_OVERFLOW, 0},
      {"error is no number", make(VT_ERROR, [](VARIANT &v) { v.scode = E_FAIL; }), VT_R8, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case &c : cases) {
    VARIANT in = c.in, out;
    VariantInit(&out);
    // The destination starts with a known type, so a refused conversion that touched it would
    // show. The success cases check that the type was replaced.
    out.vt = VT_I2;
    out.iVal = 77;
    EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.hr) << c.what;
    if (c.hr != S_OK) {
      EXPECT_EQ(out.vt, VT_I2) << c.what << ": a refused conversion leaves the destination";
      continue;
    }
    EXPECT_EQ(out.vt, c.to) << c.what;
    VARIANT d;
    VariantInit(&d);
    // The result is converted once more, to double, to compare it with the table.
    ASSERT_EQ(VariantChangeType(&d, &out, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(d.dblVal, c.expect) << c.what;
  }
  // Texts both ways, and in place.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"12.5x");
  // The trailing letter makes the text no number. As the refused call leaves v alone, its string
  // is still there and is freed by hand before the next one is stored; the leading space in that
  // one is accepted.
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_R8), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(v.vt, VT_BSTR);
  SysFreeString(v.bstrVal);
  v.bstrVal = SysAllocString(u" 12.5");
  // Source and destination are the same VARIANT, so the input must be read before the result
  // overwrites it.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
  EXPECT_EQ(v.dblVal, 12.5);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"12.5");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // The copy has a string of its own, which is why both variants are cleared.
  EXPECT_NE(copy.bstrVal, v.bstrVal);
  VariantClear(&copy);
  VariantClear(&v);
}

TEST(MemoryRowset, VariantBindingsAndColumnInformation) {
  // The third value is the column size. "T" gives none and is reported with kUnknownColumnSize
  // below.
  auto *rs = new MemoryRowset({{"N", DBTYPE_I4, 4}, {"BIG", DBTYPE_I8, 8}, {"X", DBTYPE_R8, 8}, {"T", DBTYPE_WSTR}});
  auto holder = ComPtr<IRowset>::Adopt(rs);
  rs->AddRow({int64_t{7}, int64_t{1} << 40, 2.5, std::string("caf\xe9")});
  rs->AddRow({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
  // The driver's dataset layout: a 32-byte slot per column, the VARIANT at +10
  // (not aligned).
  alignas(8) char row[4 * 32];
  DBBINDING b[4];
  // For i = 1 the length is at 32, the status at 36 and the value at 42.
  for (int i = 0; i < 4; ++i) b[i] = MakeBinding(i + 1, DBTYPE_VARIANT, 16, i * 32 + 10, i * 32, i * 32 + 4);
  HACCESSOR h = 0;
  ASSERT_EQ(rs->CreateAccessor(DBACCESSOR_ROWDATA, 4, b, sizeof row, &h, nullptr), S_OK);
  HROW *handles = nullptr;
  DBCOUNTITEM n = 0;
  rs->GetNextRows(0, 0, 2, &n, &handles);
  ASSERT_EQ(n, 2u);
  // The VARIANT is copied out because its address is not aligned for direct access. The copy
  // shares any string with the row buffer, so that string must be cleared through one of them,
  // once.
  auto at = [&](int i) {
    VARIANT v;
    std::memcpy(&v, row + i * 32 + 10, sizeof v);
    return v;
  };
  std::memset(row, 0, sizeof row);
  ASSERT_EQ(rs->GetData(handles[0], h, row), S_OK);
  EXPECT_EQ(at(0).vt, VT_I4);
  EXPECT_EQ(at(0).lVal, 7);
  EXPECT_EQ(at(1).vt, VT_I8);
  EXPECT_EQ(at(2).vt, VT_R8);
  VARIANT t = at(3);
  ASSERT_EQ(t.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(t.bstrVal), u"caf\u00e9");
  // This frees the string the row buffer also points to; the memset that follows wipes the stale
  // pointer before the next fetch.
  VariantClear(&t);
  std::memset(row, 0, sizeof row);
  ASSERT_EQ(rs->GetData(handles[1], h, row), S_OK);
  DBSTATUS status;
  std::memcpy(&status, row + 4, sizeof status);
  // A null shows twice, in the status field and as a VT_EMPTY value.
  EXPECT_EQ(status, DBSTATUS_S_ISNULL);
  EXPECT_EQ(at(0).vt, VT_EMPTY);
  rs->ReleaseRows(n, handles, nullptr, nullptr, nullptr);
  CoTaskMemFree(handles);

  ComPtr<IColumnsInfo> info;
  ASSERT_EQ(rs->QueryInterface(IID_IColumnsInfo, info.PutVoid()), S_OK);
  DBORDINAL count = 0;
  DBCOLUMNINFO *cols = nullptr;
  OLECHAR *names = nullptr;
  ASSERT_EQ(info->GetColumnInfo(&count, &cols, &names), S_OK);
  ASSERT_EQ(count, 4u);
  // The array counts from 0 and ordinals from 1, so the second column is cols[1] with ordinal 2.
  // The name pointers lead into the separate names buffer, so both blocks are freed after the last
  // check.
  EXPECT_EQ(std::u16string(cols[1].pwszName), u"BIG");
  EXPECT_EQ(cols[1].iOrdinal, 2u);
  EXPECT_EQ(cols[3].ulColumnSize, kUnknownColumnSize);
  CoTaskMemFree(cols);
  CoTaskMemFree(names);
}
