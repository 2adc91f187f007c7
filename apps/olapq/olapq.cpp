// olapq: a schema rowset or an MDX statement's cells from an OLE DB for OLAP
// provider, reached through the OLE DB layer as the driver reaches it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "oledb.h"
#include "vqcli.h"

using namespace vqole;

namespace {

// The adjacent literals join into one string, so the VQ_CLI_ macros at the end must expand to
// string literals too. The defaults named here repeat those in Options and have to change with
// them.
const char kHelp[] =
    "usage: olapq [--provider NAME] [--server NAME] [--catalog NAME | --location FILE]\n"
    "             [--user NAME] rowset SCHEMA [RESTRICTION...]\n"
    "       olapq [options] mdx STATEMENT\n"
    "\n"
    "Prints a schema rowset, or an MDX statement's axes and cells, from an OLE DB\n"
    "for OLAP provider reached as the driver reaches it. Output: tab-separated\n"
    "lines, a header first; a null value is empty.\n"
    "\n"
    "  SCHEMA: CATALOGS, CUBES, DIMENSIONS, HIERARCHIES, LEVELS, MEASURES or MEMBERS.\n"
    "  Restrictions are given in the schema's order: \"\" restricts nothing, #N is a\n"
    "  number.\n"
    "  -P, --provider NAME   the provider (default MSOLAP; MDRMSAP is its SAP BW flavour)\n"
    "  -s, --server NAME     the data source (default localhost)\n"
    "  -c, --catalog NAME    the catalog: a cube on the cube search path\n"
    "  -l, --location FILE   a local cube file instead of a catalog\n"
    "  -u, --user NAME       the user; the password is read from OLAPQ_PASSWORD\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "\n"
    "Examples:\n"
    "  olapq --catalog sales rowset DIMENSIONS\n"
    "  olapq --catalog sales mdx 'SELECT {[Measures].[Revenue]} ON COLUMNS FROM [Sales]'\n"
    "\n"
    "Exit status: 0 printed, 1 the provider failed (its error on standard error),\n"
    "2 usage error.\n"
    "\n"
    "Environment:\n"
    "  OLAPQ_PASSWORD   the password of --user\n"
    VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;

// The cube file or catalog asked for: the file of messages.
const char *g_source = nullptr;

// Filled by main and read-only from then on. An empty catalog, location or user means not given,
// and SetInit leaves it out. For rowset, args holds the schema name and then its restrictions; for
// mdx it must hold exactly the statement.
struct Options {
  std::string provider = "MSOLAP", server = "localhost", catalog, location, user;
  std::string command;
  std::vector<std::string> args;
};

// The provider's failure with the text of its error record.
int Failure(const char *what, HRESULT hr) {
  std::string text;
  // GetErrorInfo takes the error object off the thread, so Failure has to run before another COM
  // call replaces it, and a second call would find no text. With no record, the message ends after
  // the HRESULT.
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    BSTR d = nullptr;
    if (SUCCEEDED(info->GetDescription(&d))) text = WideToAnsi(d, SysStringLen(d));
    SysFreeString(d);
  }
  return vq_cli_error(g_source, "%s failed (0x%08X)%s%s", what, static_cast<unsigned>(hr), text.empty() ? "" : ": ",
                      text.c_str());
}

// Turns one cell into output text: empty and null both give an empty string, and other types than
// those listed go through the OLE conversion to a string, with "?" when that fails.
std::string Text(const VARIANT &v) {
  char buf[64];
  switch (v.vt) {
    case VT_EMPTY: case VT_NULL: return {};
    case VT_I4: std::snprintf(buf, sizeof buf, "%d", v.lVal); return buf;
    // 17 significant digits are enough to read the same double back, at the price of output such
    // as 0.10000000000000001 for 0.1.
    case VT_R8: std::snprintf(buf, sizeof buf, "%.17g", v.dblVal); return buf;
    case VT_BSTR: return WideToAnsi(v.bstrVal, SysStringLen(v.bstrVal));
    default: {
      VARIANT s;
      VariantInit(&s);
      // The text is copied into out before VariantClear frees the converted string. s was
      // initialised first, so clearing it is also valid when the conversion failed.
      std::string out = SUCCEEDED(VariantChangeType(&s, &v, 0, VT_BSTR)) ? WideToAnsi(s.bstrVal, SysStringLen(s.bstrVal)) : "?";
      VariantClear(&s);
      return out;
    }
  }
}

// Column names of a rowset or dataset.
std::vector<std::string> ColumnNames(IUnknown *object) {
  std::vector<std::string> names;
  ComPtr<IColumnsInfo> info;
  if (FAILED(object->QueryInterface(IID_IColumnsInfo, info.PutVoid()))) return names;
  DBORDINAL n = 0;
  DBCOLUMNINFO *cols = nullptr;
  OLECHAR *strings = nullptr;
  if (SUCCEEDED(info->GetColumnInfo(&n, &cols, &strings))) {
    for (DBORDINAL i = 0; i < n; ++i) {
      // The names point into the strings block, so they are copied before both blocks are freed
      // below. A column without a name still gets an empty entry, which keeps the positions in
      // names equal to the column positions.
      std::u16string w = cols[i].pwszName ? std::u16string(cols[i].pwszName) : std::u16string();
      names.push_back(WideToAnsi(w.data(), w.size()));
    }
  }
  CoTaskMemFree(cols);
  CoTaskMemFree(strings);
  return names;
}

// Every column bound as a VARIANT, one 32-byte slot each.
struct VariantRow {
  // Column i is bound as ordinal i + 1, since ordinal 0 is the bookmark column. Its slot starts at
  // i * 32, with the value at offset 8 and the two fields before it at 0 and 4: column 2 has
  // ordinal 3, its slot at 64 and its VARIANT at 72.
  explicit VariantRow(size_t columns) : data(columns * kSlot, 0) {
    for (size_t i = 0; i < columns; ++i)
      bindings.push_back(MakeBinding(static_cast<DBORDINAL>(i + 1), DBTYPE_VARIANT, sizeof(VARIANT), i * kSlot + 8,
                                     i * kSlot, i * kSlot + 4));
  }
  // The reference points into data, so data must keep its size once the row is built.
  VARIANT &Value(size_t i) { return *reinterpret_cast<VARIANT *>(data.data() + i * kSlot + 8); }
  // Frees what the VARIANTs own before zeroing the buffer; the other way round, their strings
  // would leak. Zero bytes read as VT_EMPTY, so a column the provider leaves unwritten prints as
  // empty, and clearing a fresh or already cleared row is harmless.
  void Clear() {
    for (size_t i = 0; i < bindings.size(); ++i) VariantClear(&Value(i));
    std::fill(data.begin(), data.end(), 0);
  }
  // Eight bytes go ahead of the value, which leaves 24 for the VARIANT, its size on 64-bit
  // targets. The multiple of 8 keeps each value's offset aligned for its pointers and doubles.
  static constexpr size_t kSlot = 32;
  std::vector<DBBINDING> bindings;
  alignas(8) std::vector<char> data;
};

// Prints the header, then reads the rows in batches through one accessor that binds each named
// column. Mdx uses it for axis rowsets as well.
int PrintRowset(IRowset *rows) {
  std::vector<std::string> names = ColumnNames(rows);
  for (size_t i = 0; i < names.size(); ++i) std::cout << (i ? "\t" : "") << names[i];
  std::cout << "\n";
  ComPtr<IAccessor> accessor;
  HRESULT hr = rows->QueryInterface(IID_IAccessor, accessor.PutVoid());
  if (FAILED(hr)) return Failure("IAccessor", hr);
  // Sized from the same names as the header, so a data line has as many fields as the header line.
  VariantRow row(names.size());
  HACCESSOR h = 0;
  hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(row.bindings.size()), row.bindings.data(),
                                static_cast<DBLENGTH>(row.data.size()), &h, nullptr);
  if (FAILED(hr)) return Failure("CreateAccessor", hr);
  for (;;) {
    DBCOUNTITEM got = 0;
    HROW *handles = nullptr;
    // Asks for up to 64 rows. Reaching the end is a success code and can come with a last partial
    // batch, so the loop stops on an empty batch instead: 100 rows arrive as 64, 36 and 0.
    hr = rows->GetNextRows(0, 0, 64, &got, &handles);
    if (FAILED(hr)) return Failure("GetNextRows", hr);
    for (DBCOUNTITEM r = 0; r < got; ++r) {
      // Releases the strings of the previous row before GetData writes over the same buffer.
      row.Clear();
      rows->GetData(handles[r], h, row.data.data());
      for (size_t i = 0; i < names.size(); ++i) std::cout << (i ? "\t" : "") << Text(row.Value(i));
      std::cout << "\n";
    }
    row.Clear();
    // The row handles are released first, and then the array that held them, which the provider
    // allocated because handles was passed in as null.
    rows->ReleaseRows(got, handles, nullptr, nullptr, nullptr);
    CoTaskMemFree(handles);
    if (got == 0) break;
  }
  accessor->ReleaseAccessor(h, nullptr);
  return 0;
}

// Looks up the schema by its exact, upper-case name, turns the remaining arguments into
// restrictions by position, and prints the resulting rowset.
int Rowset(IUnknown *session, const Options &o) {
  static const std::pair<const char *, const GUID *> kSchemas[] = {
      {"CATALOGS", &DBSCHEMA_CATALOGS},       {"CUBES", &MDSCHEMA_CUBES},   {"DIMENSIONS", &MDSCHEMA_DIMENSIONS},
      {"HIERARCHIES", &MDSCHEMA_HIERARCHIES}, {"LEVELS", &MDSCHEMA_LEVELS}, {"MEASURES", &MDSCHEMA_MEASURES},
      {"MEMBERS", &MDSCHEMA_MEMBERS}};
  const GUID *schema = nullptr;
  for (const auto &[name, guid] : kSchemas)
    if (!o.args.empty() && o.args[0] == name) schema = guid;
  // This test must stay ahead of the next line: a schema is found only when args has a first
  // element, and with empty args the size minus one would wrap round to a huge count.
  if (!schema) return vq_cli_usage_error("name a schema rowset (CATALOGS, CUBES, DIMENSIONS, ...)");
  std::vector<VARIANT> restrictions(o.args.size() - 1);
  for (size_t i = 1; i < o.args.size(); ++i) {
    VARIANT &v = restrictions[i - 1];
    VariantInit(&v);
    const std::string &a = o.args[i];
    // The VARIANT stays VT_EMPTY, which holds the position without restricting that column. So
    // CUBES "" "" Sales puts Sales in the third restriction.
    if (a.empty()) continue;
    // "#3" becomes the integer 3. Text after the digits is ignored, and "#" without digits gives
    // 0.
    if (a[0] == '#') {
      v.vt = VT_I4;
      v.lVal = static_cast<LONG>(std::strtol(a.c_str() + 1, nullptr, 10));
    } else {
      std::u16string w = AnsiToWide(a.c_str());
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
  }
  ComPtr<IDBSchemaRowset> schemas;
  HRESULT hr = session->QueryInterface(IID_IDBSchemaRowset, schemas.PutVoid());
  ComPtr<IRowset> rows;
  if (SUCCEEDED(hr))
    hr = schemas->GetRowset(nullptr, *schema, static_cast<ULONG>(restrictions.size()), restrictions.data(), IID_IRowset,
                            0, nullptr, reinterpret_cast<IUnknown **>(rows.Put()));
  // Done before the result is tested, so the strings allocated above are freed on failure as well
  // as on success.
  for (VARIANT &v : restrictions) VariantClear(&v);
  if (FAILED(hr)) return Failure("GetRowset", hr);
  return PrintRowset(rows.Get());
}

// Executes the statement into a dataset, prints the tuples of each axis and of the slicer, and
// then the cells in ordinal order.
int Mdx(IUnknown *session, const Options &o) {
  if (o.args.size() != 1) return vq_cli_usage_error("give one statement");
  ComPtr<IDBCreateCommand> create;
  HRESULT hr = session->QueryInterface(IID_IDBCreateCommand, create.PutVoid());
  ComPtr<ICommandText> command;
  if (SUCCEEDED(hr)) hr = create->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown **>(command.Put()));
  if (FAILED(hr)) return Failure("CreateCommand", hr);
  std::u16string text = AnsiToWide(o.args[0].c_str());
  hr = command->SetCommandText(MDGUID_MDX, text.c_str());
  ComPtr<IMDDataset> dataset;
  if (SUCCEEDED(hr)) hr = command->Execute(nullptr, IID_IMDDataset, nullptr, nullptr, reinterpret_cast<IUnknown **>(dataset.Put()));
  if (FAILED(hr)) return Failure("Execute", hr);

  DBCOUNTITEM axes = 0;
  MDAXISINFO *info = nullptr;
  hr = dataset->GetAxisInfo(&axes, &info);
  if (FAILED(hr)) return Failure("GetAxisInfo", hr);
  size_t cells = 1;
  // The last entry is taken as the slicer and left out of the product. Four columns by five rows
  // give three entries and 4 * 5 = 20 cells; an axis without tuples gives 0 cells, and just the
  // header is printed.
  for (DBCOUNTITEM a = 0; a + 1 < axes; ++a) cells *= info[a].cCoordinates;
  // The axes' tuples, by their captions.
  for (DBCOUNTITEM a = 0; a < axes; ++a) {
    ComPtr<IRowset> rows;
    // The slicer is asked for by its own constant, not by its index. With three entries, a = 0 and
    // 1 are passed as they are and a = 2 becomes MDAXIS_SLICERS.
    DBCOUNTITEM which = a + 1 < axes ? a : MDAXIS_SLICERS;
    // An axis whose rowset cannot be had is skipped with its heading, and the rest are still
    // printed.
    if (FAILED(dataset->GetAxisRowset(nullptr, which, IID_IRowset, 0, nullptr, reinterpret_cast<IUnknown **>(rows.Put()))))
      continue;
    std::cout << (which == MDAXIS_SLICERS ? std::string("# slicer") : "# axis " + std::to_string(a)) << "\n";
    PrintRowset(rows.Get());
  }
  dataset->FreeAxisInfo(axes, info);

  std::vector<std::string> names = ColumnNames(dataset.Get());
  std::cout << "# cells\n";
  for (size_t i = 0; i < names.size(); ++i) std::cout << (i ? "\t" : "") << names[i];
  std::cout << "\n";
  ComPtr<IAccessor> accessor;
  hr = dataset->QueryInterface(IID_IAccessor, accessor.PutVoid());
  VariantRow row(names.size());
  HACCESSOR h = 0;
  if (SUCCEEDED(hr))
    hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(row.bindings.size()), row.bindings.data(),
                                  static_cast<DBLENGTH>(row.data.size()), &h, nullptr);
  if (FAILED(hr)) return Failure("CreateAccessor", hr);
  for (size_t c = 0; c < cells; ++c) {
    row.Clear();
    // Start and end are the same ordinal, so each call fills the one-row buffer with one cell.
    // Axis 0 varies fastest: with four columns, cell 5 is the second column of the second row.
    hr = dataset->GetCellData(h, static_cast<DBORDINAL>(c), static_cast<DBORDINAL>(c), row.data.data());
    if (FAILED(hr)) return Failure("GetCellData", hr);
    for (size_t i = 0; i < names.size(); ++i) std::cout << (i ? "\t" : "") << Text(row.Value(i));
    std::cout << "\n";
  }
  row.Clear();
  accessor->ReleaseAccessor(h, nullptr);
  return 0;
}

// Hands the connection settings to the provider as one DBINIT property set. It must run before
// Initialize, which reads them.
HRESULT SetInit(IDBProperties *props, const Options &o) {
  std::vector<std::pair<DBPROPID, std::string>> texts = {{DBPROP_INIT_DATASOURCE, o.server},
                                                          {DBPROP_INIT_CATALOG, o.catalog},
                                                          {DBPROP_INIT_LOCATION, o.location},
                                                          {DBPROP_AUTH_USERID, o.user}};
  const char *password = std::getenv("OLAPQ_PASSWORD");
  // A password is sent only together with a user; without --user the environment variable has no
  // effect.
  if (!o.user.empty() && password) texts.push_back({DBPROP_AUTH_PASSWORD, password});
  std::vector<DBPROP> list;
  for (const auto &[id, value] : texts) {
    // An unset option is left out rather than sent as an empty string, because each property in
    // the list is marked as required.
    if (value.empty()) continue;
    DBPROP p{};
    p.dwPropertyID = id;
    p.dwOptions = DBPROPOPTIONS_REQUIRED;
    std::u16string w = AnsiToWide(value.c_str());
    p.vValue.vt = VT_BSTR;
    p.vValue.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    list.push_back(p);
  }
  // The set points into list's storage, so it is built after the last push_back, which could have
  // moved the elements.
  DBPROPSET set{list.data(), static_cast<ULONG>(list.size()), DBPROPSET_DBINIT};
  HRESULT hr = props->SetProperties(1, &set);
  for (DBPROP &p : list) {
    // Overwrites the password string before VariantClear frees it. SysStringLen counts 16-bit
    // units, hence the factor of 2.
    if (p.dwPropertyID == DBPROP_AUTH_PASSWORD) std::memset(p.vValue.bstrVal, 0, SysStringLen(p.vValue.bstrVal) * 2);
    VariantClear(&p.vValue);
  }
  return hr;
}

// Binds the provider named as the driver does: by its parse name from the
// enumerator's sources rowset.
int Run(const Options &o) {
  ComPtr<ISourcesRowset> sources;
  HRESULT hr = CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_ISourcesRowset, sources.PutVoid());
  if (FAILED(hr)) return Failure("the enumerator", hr);
  std::u16string parse;
  // The name must match exactly, including case. Should several registrations share it, the last
  // one is used.
  for (const ProviderRegistration &p : RegistryProviders())
    if (p.name == o.provider) parse = p.parseName;
  if (parse.empty()) return vq_cli_error(nullptr, "no provider %s is registered", o.provider.c_str());
  ComPtr<IParseDisplayName> parser;
  hr = sources->QueryInterface(IID_IParseDisplayName, parser.PutVoid());
  ULONG eaten = 0;
  ComPtr<IMoniker> moniker;
  // From here each step runs only if the one before succeeded, so the first failing HRESULT
  // reaches the single message below.
  if (SUCCEEDED(hr)) hr = parser->ParseDisplayName(nullptr, parse.c_str(), &eaten, moniker.Put());
  ComPtr<IDBInitialize> init;
  if (SUCCEEDED(hr)) hr = BindMoniker(moniker.Get(), 0, IID_IDBInitialize, init.PutVoid());
  if (FAILED(hr)) return Failure("binding the provider", hr);
  ComPtr<IDBProperties> props;
  hr = init->QueryInterface(IID_IDBProperties, props.PutVoid());
  if (SUCCEEDED(hr)) hr = SetInit(props.Get(), o);
  if (FAILED(hr)) return Failure("SetProperties", hr);
  hr = init->Initialize();
  if (FAILED(hr)) return Failure("Initialize", hr);
  ComPtr<IDBCreateSession> sessions;
  ComPtr<IUnknown> session;
  hr = init->QueryInterface(IID_IDBCreateSession, sessions.PutVoid());
  if (SUCCEEDED(hr)) hr = sessions->CreateSession(nullptr, IID_IUnknown, session.Put());
  if (FAILED(hr)) return Failure("CreateSession", hr);
  // main has already refused other commands, so whatever is not rowset is mdx.
  int rc = o.command == "rowset" ? Rowset(session.Get(), o) : Mdx(session.Get(), o);
  // The session goes before Uninitialize, which refuses to run while a session is still open.
  session.Reset();
  init->Uninitialize();
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("olapq");
  static const struct option kLong[] = {{"provider", required_argument, nullptr, 'P'},
                                        {"server", required_argument, nullptr, 's'},
                                        {"catalog", required_argument, nullptr, 'c'},
                                        {"location", required_argument, nullptr, 'l'},
                                        {"user", required_argument, nullptr, 'u'},
                                        VQ_CLI_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  Options o;
  int c;
  // The leading "+" ends option parsing at the first plain word, so arguments after the command
  // stay untouched even if they begin with "-".
  while ((c = vq_cli_getopt(argc, argv, "+P:s:c:l:u:h", kLong)) != -1) {
    switch (c) {
      case 'P': o.provider = optarg; break;
      case 's': o.server = optarg; break;
      case 'c': o.catalog = optarg; break;
      case 'l': o.location = optarg; break;
      case 'u': o.user = optarg; break;
      default: return vq_cli_common_option(c, argv, kHelp);
    }
  }
  int i = optind;
  if (i >= argc) return vq_cli_usage_error("name a command: rowset or mdx");
  if (std::strcmp(argv[i], "rowset") != 0 && std::strcmp(argv[i], "mdx") != 0)
    return vq_cli_usage_error("unknown command '%s' (rowset or mdx)", argv[i]);
  o.command = argv[i++];
  for (; i < argc; ++i) o.args.push_back(argv[i]);
  // The location wins when both are given. The pointer refers to a string inside o, which is not
  // changed after this and outlives Run.
  g_source = !o.location.empty() ? o.location.c_str() : !o.catalog.empty() ? o.catalog.c_str() : nullptr;
  CoInitialize(nullptr);
  // The interface pointers are locals of Run and the functions it calls, so they are released
  // before CoUninitialize.
  int rc = Run(o);
  CoUninitialize();
  return rc;
}
