// Opening and closing connections: the OLE DB data source and session of a
// connection, the server entries and cube models an open makes, the
// connection report, and the cube list of a catalog.
#include <strings.h>

#include <cstring>
#include <new>

#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplImpersonate.h"
#include "ZrdsplOpen.h"
#include "ZrdsplOpenName.h"
#include "ZrdsplSchema.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "zrds/ZrdsSecrets.h"

using namespace vqole;

namespace {

// Opens a connection in layers: the open name is parsed, an optional Windows logon is made, a
// server entry is found or created, and a new cube model is hung under it. A connect object then
// turns the provider name into a data source, session and command, which the model uses for its
// queries. The driver holds the shared state: the entries, the last connection number, the
// counters and a cached current model. A connection is registered before its cube is checked,
// because the check finds the model by number, so a failed open has to undo that registration.
// Closing finds the model by number and removes it, and then its server entry, once nothing uses
// them.
constexpr char kModule[] = "zrdsplcn";
// Capacity of the fixed arrays in InitProperties. A connect adds at most ten properties, one short
// and nine texts, so a new kind of property must keep the total within this limit.
constexpr int kMaxInitProperties = 20;

// The length is passed explicitly, so the BSTR gets its size from the converted string and not
// from a terminator. The result is null when the allocation fails, which callers test, and the
// caller owns it otherwise.
BSTR NewBstr(const std::string &text) {
  std::u16string wide = AnsiToWide(text.c_str());
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The DBINIT properties of a connect; values are cleared, and secrets wiped
// first, whatever way the connect ends.
class InitProperties {
 public:
  // Wiping has to come before VariantClear, which frees the string. SysStringLen counts
  // characters, so it is multiplied by the size of OLECHAR to cover every byte: 8 characters are
  // 16 bytes.
  ~InitProperties() {
    for (int i = 0; i < m_count; ++i) {
      VARIANT &v = m_props[i].vValue;
      if (v.vt == VT_BSTR && v.bstrVal && m_secret[i]) std::memset(v.bstrVal, 0, SysStringLen(v.bstrVal) * sizeof(OLECHAR));
      VariantClear(&v);
    }
  }
  // Returns false, adding nothing, when the array is full. The string is allocated before Next
  // takes a slot, so a failed allocation throws without leaving a half-filled property in the set.
  bool AddText(DBPROPID id, const std::string &text, bool secret = false) {
    if (m_count >= kMaxInitProperties) return false;
    BSTR value = NewBstr(text);
    if (!value) throw std::bad_alloc();
    DBPROP &p = Next(id);
    p.vValue.vt = VT_BSTR;
    p.vValue.bstrVal = value;
    // Next has already raised m_count, so the slot just filled is m_count - 1. The flag tells the
    // destructor to overwrite this value before freeing it.
    m_secret[m_count - 1] = secret;
    return true;
  }
  void AddShort(DBPROPID id, SHORT value) {
    DBPROP &p = Next(id);
    p.vValue.vt = VT_I2;
    p.vValue.iVal = value;
  }
  // The returned set points into m_props and copies nothing, so it may be used only while this
  // object lives and goes stale in its count if more properties are added.
  DBPROPSET Set() { return DBPROPSET{m_props, static_cast<ULONG>(m_count), DBPROPSET_DBINIT}; }

 private:
  // Claims the next slot and resets it, with an empty variant that can be cleared whatever happens
  // next. Marking the property as required asks the provider to fail the call if it cannot set the
  // value, and not to ignore it quietly.
  DBPROP &Next(DBPROPID id) {
    DBPROP &p = m_props[m_count++];
    p = DBPROP{};
    p.dwPropertyID = id;
    p.dwOptions = DBPROPOPTIONS_REQUIRED;
    VariantInit(&p.vValue);
    return p;
  }
  DBPROP m_props[kMaxInitProperties]{};
  bool m_secret[kMaxInitProperties]{};
  int m_count = 0;
};

// Index of the provider in the driver's table (any letter case), or -1.
int FindProvider(const CZRDSPLDriver *driver, const std::string &name) {
  for (int i = 0; i < driver->m_nProviders; ++i)
    if (strcasecmp(driver->m_rgszProviderName[i].data(), name.c_str()) == 0) return i;
  return -1;
}

// Gives an empty string for a variant that holds no string, so a property the provider leaves
// empty or returns in another type reads as blank.
std::string VariantText(const VARIANT &v) {
  if (v.vt == VT_BSTR && v.bstrVal) return zrdsplWideToAnsi(v.bstrVal, static_cast<int>(SysStringLen(v.bstrVal)));
  return {};
}

}  // namespace

// ---------------------------------------------------------------- connect

CZRDSPLConnect::CZRDSPLConnect(CZRDSPLDriver *driver, ZRDS_HWND, const char *openName, const char *user,
                               const char *password)
    : m_pDriver(driver) {
  // The constructor reports failure through m_nStatus, with 0 meaning connected, and puts the
  // reason in the driver's error. Each step runs only while hr is still a success, so the first
  // failure falls through to the end and is kept. Init stands outside the try block, so an
  // allocation failure there leaves the constructor as an exception, which zrdsplOpenConnection
  // handles.
  CZRDSPLDepth depth(driver);
  int d = driver->Depth();
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, ">>> CZRDSPLConnect\n");
  ComPtr<IMoniker> moniker;
  HRESULT hr = Init(driver, openName);
  if (FAILED(hr)) zrdsplLogFailedCall(kModule, 917, "Init(context , cConnectData)");
  try {
    int provider = -1;
    if (SUCCEEDED(hr)) {
      // The index found here is also used for m_rgwszParseName below, so the two provider tables
      // must stay in the same order.
      provider = driver->m_pIParse ? FindProvider(driver, m_strProvider) : -1;
      if (provider < 0) {
        driver->m_error.SetError(driver->m_pIParse ? ZRDSPL_MSG_UNKNOWN_PROVIDER : ZRDSPL_MSG_INTERNAL);
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Unknown Provider, Please Select Valid Provider");
        hr = E_FAIL;
      }
    }
    if (SUCCEEDED(hr)) {
      zrdsplStartClock();
      ULONG eaten = 0;
      hr = driver->m_pIParse->ParseDisplayName(nullptr, driver->m_rgwszParseName[provider].data(), &eaten, moniker.Put());
      if (FAILED(hr))
        zrdsplLogFailedCall(kModule, 958,
                            "pDriver->m_pIParse->ParseDisplayName( NULL, pDriver->m_rgwszParseName[prov_idx], "
                            "&chEaten, &pIMoniker)");
    }
    // Binding the moniker creates the provider's data source object, still uninitialized. That is
    // the state in which the initialization properties below have to be set.
    if (SUCCEEDED(hr) && FAILED(hr = BindMoniker(moniker.Get(), 0, IID_IDBInitialize, m_pIDBInitialize.PutVoid())))
      zrdsplLogFailedCall(kModule, 964, "BindMoniker(pIMoniker, 0, IID_IDBInitialize, (LPVOID*)&m_pIDBInitialize)");
    if (SUCCEEDED(hr) &&
        FAILED(hr = m_pIDBInitialize->QueryInterface(IID_IDBProperties, m_pIDBProperties.PutVoid())))
      zrdsplLogFailedCall(kModule, 971,
                          "m_pIDBInitialize->QueryInterface(IID_IDBProperties, (void **) &m_pIDBProperties)");
    // Declared inside the try block, so the values are wiped and freed when the block ends, both
    // after a normal run and when bad_alloc is thrown.
    InitProperties props;
    if (SUCCEEDED(hr)) {
      char promptOn[32] = "";
      zrdsplGetIniValue(m_strDbmsName.c_str(), zrdsplLoadString(ZRDSPL_STR_PROMPT_ON), promptOn, sizeof promptOn);
      // Prompting is left at the provider's default only if both low option bits are clear and the
      // setting reads 1. With options 0x4 and the setting "1", 0x4 & 0x3 is 0 and no property is
      // added; with options 0x1, or with an empty setting, DBPROMPT_NOPROMPT is added.
      if ((driver->m_nOptions & 0x3) != 0 || zrdsplIniNumber(promptOn) != 1 || !promptOn[0]) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*I* Setting up a DBPROMPT_NOPROMPT option in SERVER mode");
        props.AddShort(DBPROP_INIT_PROMPT, DBPROMPT_NOPROMPT);
      }
      // Empty fields are left out of the set, so the provider applies its own default and is not
      // handed an empty string as a required value.
      if (!m_strLocation.empty()) props.AddText(DBPROP_INIT_LOCATION, m_strLocation);
      if (!m_strProviderString.empty()) {
        props.AddText(DBPROP_INIT_PROVIDERSTRING, m_strProviderString, true);
        zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\t*I* Connect using PROVIDER_STRING %s\n", m_strProviderString.c_str());
      }
      if (!m_strServer.empty()) props.AddText(DBPROP_INIT_DATASOURCE, m_strServer);
      if (!m_strCreateCube.empty()) props.AddText(DBPROP_INIT_CREATE_CUBE, m_strCreateCube, true);
      if (!m_strInsertInto.empty()) props.AddText(DBPROP_INIT_INSERT_INTO, m_strInsertInto, true);
      if (!m_strDsnSource.empty()) props.AddText(DBPROP_INIT_DSN_SOURCE, m_strDsnSource, true);
      if (!m_DtbName.empty()) props.AddText(DBPROP_INIT_CATALOG, m_DtbName);
      if (user && *user) props.AddText(DBPROP_AUTH_USERID, user);
      if (password && *password) props.AddText(DBPROP_AUTH_PASSWORD, password, true);
      // Taken after the last property is added, because the count is fixed at this moment. The
      // properties must reach the provider before m_Connect calls Initialize, which reads them.
      DBPROPSET set = props.Set();
      if (FAILED(hr = m_pIDBProperties->SetProperties(1, &set)))
        zrdsplLogFailedCall(kModule, 1197, "m_pIDBProperties->SetProperties( NUMELEM(rgPropertySet) , rgPropertySet)");
    }
    if (SUCCEEDED(hr)) {
      hr = m_Connect();
      if (hr == DB_SEC_E_AUTH_FAILED) {
        // The number says a logon is needed; the provider's records say why
        // (no user, or one it does not accept), which the host shows.
        zrdsplTakeErrorInfo(driver);
        // zrdsplOpenConnection tests for this number and then does not collect the provider's
        // error records a second time.
        driver->m_error.SetNumber(ZRDSPL_MSG_LOGON_FAILED);
      }
      // The catalog was already given as an initialization property; this sets it again as the
      // current catalog, which is a data source property and needs an initialized data source. A
      // catalog the provider refuses makes the whole connect fail.
      if (SUCCEEDED(hr) && !m_DtbName.empty() && FAILED(hr = m_SetCurrentCatalog(m_DtbName.c_str())))
        zrdsplLogFailedCall(kModule, 1219, "m_SetCurrentCatalog((LPCTSTR) m_DtbName)");
    }
  } catch (const std::bad_alloc &) {
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    hr = E_OUTOFMEMORY;
  }
  // Any success code counts as connected, so a result such as S_FALSE also becomes status 0. This
  // replaces the raw result that m_Connect stored in m_nStatus.
  if (SUCCEEDED(hr)) {
    m_nStatus = 0;
    zrdsplLogTiming(d, "\t*T* IDBInitialize(%s)", 1, m_DtbName.c_str());
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "%s\n", "");
  } else {
    m_nStatus = hr == 0 ? 1 : hr;
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* CZRDSPLConnect: Failed to connect to the specified server: HRESULT %x\n",
                  static_cast<unsigned>(hr));
  }
}

// Checks that a provider can be used at all, then splits the open name into the members that the
// constructor turns into properties. A null open name is refused before parsing.
HRESULT CZRDSPLConnect::Init(CZRDSPLDriver *driver, const char *openName) {
  m_nStatus = 0;
  if (driver->m_nProviders == 0 || !driver->m_pIParse) {
    driver->m_error.SetError(ZRDSPL_MSG_NO_PROVIDERS);
    zrdsplLogText("*E* no ODBO data access provider found in the system");
    return E_FAIL;
  }
  if (!openName) {
    driver->m_error.SetError(ZRDSPL_MSG_OPEN_NAME);
    zrdsplLogText("*E* Empty connection information in CZRDSPLConnect");
    return E_FAIL;
  }
  ZRDSPL_OPEN_NAME f;
  if (zrdsplParseConnectionBuf(openName, &f) != 0) {
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    zrdsplLogText("*E* Unable to allocate memory for buffer in CZRDSPLConnect.");
    return E_FAIL;
  }
  m_strDbmsName = f.dbmsName;
  m_strServer = f.server;
  m_strProvider = f.provider;
  m_DtbName = f.catalog;
  m_strCube = f.cube;
  m_strLocation = f.location;
  m_strProviderString = f.providerString;
  m_strCreateCube = f.createCube;
  m_strInsertInto = f.insertInto;
  m_strDsnSource = f.dsnSource;
  // The members hold their own copies by now, which the property set and the connection report
  // still need, so these parsed ones can be wiped.
  zrdsWipeString(f.providerString);
  zrdsWipeString(f.dsnSource);
  // Only records the number and lets the connect go on. A local cube may come without a cube name,
  // and zrdsplOpenConnection picks one after connecting.
  if (m_strServer.size() < 2 || m_strCube.size() < 2) driver->m_error.SetError(ZRDSPL_MSG_OPEN_NAME);
  return S_OK;
}

// Builds the chain from data source to session to command. Each interface comes from the one
// before it, so the order is fixed and the first failure ends the chain. The schema rowset
// interface is asked of the session object, so schema queries and commands share one session.
HRESULT CZRDSPLConnect::m_Connect() {
  zrdsplStartClock();
  HRESULT hr = m_pIDBInitialize->Initialize();
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 1284, "m_pIDBInitialize->Initialize()");
  } else if (FAILED(hr = m_pIDBInitialize->QueryInterface(IID_IDBCreateSession, m_pIDBCreateSession.PutVoid()))) {
    zrdsplLogFailedCall(kModule, 1292,
                        "m_pIDBInitialize->QueryInterface(IID_IDBCreateSession, (void **) &m_pIDBCreateSession)");
  } else if (FAILED(hr = m_pIDBCreateSession->CreateSession(nullptr, IID_IDBCreateCommand,
                                                            reinterpret_cast<IUnknown **>(m_pIDBCreateCommand.Put())))) {
    zrdsplLogFailedCall(kModule, 1299,
                        "m_pIDBCreateSession->CreateSession(NULL, IID_IDBCreateCommand, (IUnknown **) "
                        "&m_pIDBCreateCommand)");
  } else if (FAILED(hr = m_pIDBCreateCommand->QueryInterface(IID_IDBSchemaRowset, m_pIDBSchemaRowset.PutVoid()))) {
    zrdsplLogFailedCall(kModule, 1307,
                        "m_pIDBCreateCommand->QueryInterface(IID_IDBSchemaRowset, (void **) &m_pIDBSchemaRowset)");
  } else if (FAILED(hr = m_pIDBCreateCommand->CreateCommand(nullptr, IID_ICommandText,
                                                            reinterpret_cast<IUnknown **>(m_pICommandText.Put())))) {
    zrdsplLogFailedCall(kModule, 1316,
                        "m_pIDBCreateCommand->CreateCommand(NULL, IID_ICommandText, (IUnknown **) &m_pICommandText)");
  }
  if (FAILED(hr)) zrdsplLogText("%s\n", "*E* m_Connect: Failed to connect to the specified server");
  m_nStatus = hr;
  return hr;
}

// A null catalog is treated as an empty name. Needs m_pIDBProperties and an initialized data
// source, so it is called after m_Connect has succeeded.
HRESULT CZRDSPLConnect::m_SetCurrentCatalog(const char *catalog) {
  BSTR value = NewBstr(catalog ? catalog : "");
  if (!value) {
    zrdsplLogText("*E* Memory allocation failure in m_SetCurrentCatalog\n");
    return E_FAIL;
  }
  DBPROP prop{};
  prop.dwPropertyID = DBPROP_CURRENTCATALOG;
  prop.dwOptions = DBPROPOPTIONS_REQUIRED;
  prop.vValue.vt = VT_BSTR;
  prop.vValue.bstrVal = value;
  DBPROPSET set{&prop, 1, DBPROPSET_DATASOURCE};
  HRESULT hr = m_pIDBProperties->SetProperties(1, &set);
  if (FAILED(hr)) zrdsplLogFailedCall(kModule, 1566, "m_pIDBProperties->SetProperties( 1, rgPropertySet)");
  // Frees the BSTR, which the variant has owned since it was stored there, whether or not the
  // provider took the value.
  VariantClear(&prop.vValue);
  return hr;
}

// Fills the model with descriptive facts about the provider and server. These are optional, so a
// failed query is logged and the result is still S_OK; fields that could not be read keep the
// values they had.
HRESULT CZRDSPLConnect::m_GetProviderInfo(CZRDSPLDatabase *model) {
  ULONG sets = 0;
  DBPROPSET *all = nullptr;
  // Zero sets and a null list ask the provider for every property it supports, so the loop picks
  // out the data source information set and the identifiers it knows.
  if (FAILED(m_pIDBProperties->GetProperties(0, nullptr, &sets, &all))) {
    zrdsplLogFailedCall(kModule, 1414, "m_pIDBProperties->GetProperties ( 0 , NULL , &cPropertySets , &prgPropertySets )");
  } else {
    for (ULONG s = 0; s < sets; ++s) {
      if (!(all[s].guidPropertySet == DBPROPSET_DATASOURCEINFO)) continue;
      for (ULONG i = 0; i < all[s].cProperties; ++i) {
        const DBPROP &p = all[s].rgProperties[i];
        switch (p.dwPropertyID) {
          case DBPROP_ACTIVESESSIONS: model->m_nMaxSessions = static_cast<DWORD>(p.vValue.lVal); break;
          case DBPROP_DBMSNAME: model->m_strDbmsServerName = VariantText(p.vValue); break;
          case DBPROP_DBMSVER: model->m_strDbmsVersion = VariantText(p.vValue); break;
          case DBPROP_PROVIDERFILENAME: model->m_strProviderFileName = VariantText(p.vValue); break;
          case DBPROP_PROVIDEROLEDBVER: model->m_strProviderOleDbVersion = VariantText(p.vValue); break;
          case DBPROP_PROVIDERVER: model->m_strProviderVersion = VariantText(p.vValue); break;
          case DBPROP_PROVIDERFRIENDLYNAME: model->m_strProviderFriendlyName = VariantText(p.vValue); break;
          case MDPROP_AXES: model->m_nMaxAxes = static_cast<WORD>(p.vValue.lVal); break;
          case DBPROP_PROVIDERVALUE229: model->m_nProviderValue229 = static_cast<WORD>(p.vValue.lVal); break;
          default: break;
        }
      }
    }
  }
  FreePropertySets(sets, all);
  ComPtr<IDBInfo> info;
  HRESULT hr = m_pIDBInitialize->QueryInterface(IID_IDBInfo, info.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 1479, "m_pIDBInitialize->QueryInterface(IID_IDBInfo, (void **)&pIDBInfo)");
    return S_OK;
  }
  const DBLITERAL quote = DBLITERAL_QUOTE;
  ULONG count = 0;
  DBLITERALINFO *literals = nullptr;
  OLECHAR *chars = nullptr;
  // Asks for one literal only, the quote character. The value is copied from the returned
  // structure before both buffers are freed, since its pointer leads into the character buffer.
  hr = info->GetLiteralInfo(1, &quote, &count, &literals, &chars);
  if (hr != S_OK) zrdsplLogHResult(hr, "*E* Failed to retrive the provider delimiters");
  // Only the first character is kept, so a literal of [ stores '['. If the provider does not
  // support the literal or gives no value, m_nQuoteChar is left alone.
  if (SUCCEEDED(hr) && count == 1 && literals[0].fSupported && literals[0].pwszLiteralValue)
    model->m_nQuoteChar = literals[0].pwszLiteralValue[0];
  CoTaskMemFree(literals);
  CoTaskMemFree(chars);
  return S_OK;
}

// ---------------------------------------------------------------- cube list

WORD zrdsplGetCubesList(CZRDSPLDriver *driver, WORD connection, const char *catalog, std::string *list, WORD maximum,
                        WORD *count) {
  // Writes the cube names into one string with a tab after each name, the last included: two cubes
  // give "Sales\tBudget\t". Returns 0 on success and 3 on failure; a catalog that is null or empty
  // sets no catalog restriction.
  CZRDSPLDepth depth(driver);
  int d = driver->Depth();
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "---- zrdsplGetCubesList c%d\n", connection);
  list->clear();
  *count = 0;
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model) return 3;
  try {
    CZRDSPLRestrictions restrict;
    if (catalog && *catalog && !restrict.SetText(1, catalog)) throw std::bad_alloc();
    // The count is 3 with or without a catalog, so the restrictions that were not set are passed
    // along as they stand.
    restrict.cRestrictions = 3;
    CZRDSPLDatabase::RecordList cubes;
    if (model->m_GetMemberRowset(MDSCHEMA_CUBES, &restrict, maximum, count, &cubes) != S_OK) {
      zrdsplLogFailedCall("zrdsplg", 632,
                          "pDatabase->m_GetMemberRowset( MDSCHEMA_CUBES , &prestrict , max_no_cubes , no_cubes , "
                          "(void **) &pCube)");
      return 3;
    }
    zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\tCubes Under Catalog: %s\n", catalog ? catalog : "");
    for (const auto &record : cubes) {
      // The cast is unchecked and relies on MDSCHEMA_CUBES producing cube records, so the schema
      // requested above and this type must be changed together.
      const auto &cube = static_cast<const CZRDSPLCube &>(*record);
      *list += cube.CUBE_NAME + "\t";
      zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\t\t%s\n", cube.CUBE_NAME.c_str());
    }
  } catch (const std::bad_alloc &) {
    zrdsplLogText("%s\n", "*E* Memory allocation failure in zrdsplGetCubesList");
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    list->clear();
    return 3;
  }
  zrdsplLogText("\n");
  return 0;
}

// Returns 0 when the model's cube is in the list for its catalog, ignoring letter case, and 3 when
// it is missing or the list cannot be read.
WORD zrdsplCheckCube(CZRDSPLDriver *driver, WORD connection) {
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model) return 3;
  std::string list;
  WORD count = 0;
  std::string cube = model->m_strCube;
  if (zrdsplGetCubesList(driver, connection, model->m_strCatalog.c_str(), &list, ZRDSPL_MAX_CHILD_RETRIEVE, &count) != 0)
    return 3;
  size_t start = 0;
  for (WORD i = 0; i < count; ++i) {
    // Each name runs from start up to the next tab. For "Sales\tBudget\t" the first tab is at 5,
    // giving "Sales"; start becomes 6, the next tab is at 12, and the second name is "Budget". A
    // missing tab ends the search even if count is higher.
    size_t tab = list.find('\t', start);
    if (tab == std::string::npos) break;
    if (strcasecmp(list.substr(start, tab - start).c_str(), cube.c_str()) == 0) return 0;
    start = tab + 1;
  }
  return 3;
}

// ---------------------------------------------------------------- open and close

namespace {

void LogConnectionReport(CZRDSPLDriver *driver, const CZRDSPLConnect &c, const CZRDSPLDatabase &m, WORD number) {
  // Leaves early so that none of the report's strings are built when the log does not want them.
  if (!zrdsplLogWants(ZRDSPL_LOG_STARTUP)) return;
  int d = driver->Depth();
  const std::string rule(31, '=');
  const std::string wide = std::string(88, '=');
  // Passes exactly one string to the log, so a format used with it must contain a single %s.
  auto line = [d](const char *format, const std::string &value) {
    zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, format, value.c_str());
  };
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\t*I* Connection Information c%d %s\n", number,
                c.m_strLocation.empty() ? "REMOTE CUBE" : "D-CUBE");
  line("%s\n", "\t" + rule);
  line("\tServer   Name: %s", c.m_strServer);
  line("\tProvider Name: %s", c.m_strProvider);
  line("\tDatabase Type: %s", c.m_strDbmsName);
  line("\tCatalog  Name: %s", c.m_DtbName);
  line("\tCube     Name: %s", c.m_strCube);
  if (c.m_strProvider != "MSOLAP") {
    line("\tProvider  Str: %s", c.m_strProviderString);
  } else {
    line("\tCreate\t Cube: %s", c.m_strCreateCube);
    line("\tInsert   Into: %s", c.m_strInsertInto);
    line("\tDSN    Source: %s", c.m_strDsnSource);
  }
  line("%s\n", "\t" + rule + "\n");
  line("%s\n", "\t" + wide);
  line("\tRemote OLAP Server Name                : %s", m.m_strDbmsServerName);
  line("\tRemote OLAP Server Version             : %s", m.m_strDbmsVersion);
  line("\tLocal OLE DB Provider Name             : %s", m.m_strProviderFriendlyName);
  line("\tLocal OLE DB Provider File Name        : %s", m.m_strProviderFileName);
  line("\tLocal OLE DB Provider Version          : %s", m.m_strProviderVersion);
  line("\tLocal OLE DB Provider Compliant Version: %s", m.m_strProviderOleDbVersion);
  // A session limit of 0 means that the provider sets no limit, so it is written as words and not
  // as a number.
  if (m.m_nMaxSessions != 0)
    zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\tMaximum Active Session Allowed         : %d", static_cast<int>(m.m_nMaxSessions));
  else
    line("\tMaximum Active Session Allowed         : %s", "No Limit");
  line("%s\n", "\t" + wide + "\n");
}

}  // namespace

// Returns the new connection number, or 0 on failure with the reason in the driver's error. The
// driver is changed step by step, and newEntry and counted record how far the open got so the
// failure part knows what to take back.
WORD zrdsplOpenConnection(CZRDSPLDriver *driver, ZRDS_HWND window, const char *openName, const char *user,
                          const char *password) {
  int d = driver->Depth();
  ZRDSPL_OPEN_NAME name;
  // Wipes the parsed provider string and DSN source on every return, including the early ones.
  struct Wiper {
    ZRDSPL_OPEN_NAME &n;
    ~Wiper() {
      zrdsWipeString(n.providerString);
      zrdsWipeString(n.dsnSource);
    }
  } wiper{name};
  if (zrdsplParseConnectionBuf(openName, &name) != 0) {
    driver->m_error.SetText("*E* Unrecognized connection string format.");
    return 0;
  }
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "==== zrdsplOpen(%s)\n", name.catalog.c_str());

  // Declared first, so the impersonation ends on every way out of the open.
  std::unique_ptr<CZRDSPLImpersonate> logon;
  if (!zrdsplWindowsLogon(driver, name.dbmsName.c_str(), name.provider.c_str(), user, password, logon)) {
    zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\t*I* (1) status %d\n", driver->m_error.GetNumber());
    return 0;
  }

  CZRDSPLServerEntry *entry = nullptr;
  bool newEntry = false, counted = false;
  CZRDSPLDatabase *model = nullptr;
  WORD number = 0;
  try {
    // An open to a server already in the table shares its entry. The comparison is exact, so the
    // same server written in another letter case gets an entry of its own.
    for (auto &[id, e] : driver->m_pServerEntries)
      if (e->m_strServerName == name.server) entry = e.get();
    if (!entry) {
      auto fresh = std::make_unique<CZRDSPLServerEntry>();
      fresh->m_strDbmsName = driver->m_strName;
      fresh->m_strServerName = fresh->m_strServerNameCreated = name.server;
      fresh->m_nEntryId = driver->m_nNextEntryId++;
      entry = fresh.get();
      driver->m_pServerEntries[entry->m_nEntryId] = std::move(fresh);
      newEntry = true;
    }
    // Every open makes a new model, even for a cube that is already open. It is placed under the
    // entry before connecting, so a failed connect has to remove it again below.
    auto fresh = std::make_unique<CZRDSPLDatabase>(driver);
    model = fresh.get();
    model->m_strProvider = name.provider;
    model->m_strServer = name.server;
    model->m_strCatalog = name.catalog;
    model->m_strCube = name.cube;
    model->m_nKey = entry->m_nNextModelKey++;
    entry->m_pCubeModels[model->m_nKey] = std::move(fresh);

    std::unique_ptr<CZRDSPLConnect> connect;
    try {
      connect = std::make_unique<CZRDSPLConnect>(driver, window, openName, user, password);
    } catch (const std::bad_alloc &) {
      // Passed on to the outer handler, which reports it as out of memory; other exceptions become
      // a general connection problem and leave connect null.
      throw;
    } catch (...) {
      driver->m_error.SetError(ZRDSPL_MSG_CONNECTION_PROBLEM);
    }
    if (connect && connect->m_nStatus == 0) {
      zrdsplStartClock();
      connect->m_GetProviderInfo(model);
      zrdsplLogTiming(d, "\t*T* IDBInfo()", 0);
      // Must equal the number handed out further down, where m_nLastConnection is raised by one.
      connect->m_nConnection = driver->m_nLastConnection + 1;
      // The model runs its queries through these interfaces, so they have to be in place before
      // the cube check below.
      model->m_pIDBCreateCommand = connect->m_pIDBCreateCommand.Get();
      model->m_pIDBSchemaRowset = connect->m_pIDBSchemaRowset.Get();
      model->m_pICommandText = connect->m_pICommandText.Get();
      model->m_strServer = connect->m_strServer;
      model->m_strCatalog = connect->m_DtbName;
      model->m_strCube = connect->m_strCube;
      model->m_strDbmsName = connect->m_strDbmsName;
      model->m_strProvider = connect->m_strProvider;
      entry->m_strServerName = connect->m_strServer;
      LogConnectionReport(driver, *connect, *model, connect->m_nConnection);
      // The key is the counter before it is raised, one below the connection number: with
      // m_nLastConnection at 4, the object is stored under 4 and the connection becomes number 5.
      // The move leaves connect null, so everything read from it has to come earlier.
      model->m_pConnections[driver->m_nLastConnection] = std::move(connect);

      model->m_nUseCount += 1;
      number = ++driver->m_nLastConnection;
      driver->m_nOpenConnections += 1;
      driver->m_nCurrentConnection = number;
      driver->m_pCurrentDatabase = model;
      // zrdsplGetCubesList and zrdsplCheckCube look the model up by connection number, so the
      // number is registered before either is called.
      model->m_pConnectionNumbers[number] = ZRDSPL_CONNECTION_NUMBER{number, model->m_nUseCount};
      entry->m_nCubeModels += 1;
      if (newEntry) driver->m_nServerEntries += 1;
      // From here on a failure has counters to reverse; before this point only the model and
      // perhaps the entry need removing.
      counted = true;

      model->m_nLocalCube = name.location.empty() ? 0 : 1;
      bool found = true;
      // A local cube opened without a name takes the first one in the catalog. One cube is
      // requested, so a list of "Sales\t" gives "Sales" by cutting at the tab. In other cases the
      // given name must exist on the server.
      if (model->m_nLocalCube && model->m_strCube.empty()) {
        std::string list;
        WORD cubes = 0;
        if (zrdsplGetCubesList(driver, number, model->m_strCatalog.c_str(), &list, 1, &cubes) != 0 || cubes == 0) {
          zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Cube is not found on the specified server");
          found = false;
        } else {
          model->m_strCube = list.substr(0, list.find('\t'));
        }
      } else if (zrdsplCheckCube(driver, number) != 0) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Cube is not found on specified server");
        found = false;
      }
      if (found) {
        zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\n\t*I* Opening a connection to cube %s\n",
                      model->m_pConnections.rbegin()->second->m_strCube.c_str());
        return number;
      }
      driver->m_error.SetError(ZRDSPL_MSG_CUBE_NOT_FOUND);
    }
  } catch (const std::bad_alloc &) {
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
  }

  // Failure: undo the counting, so the next open gets this number back, and
  // take out what this open made.
  if (counted) {
    driver->m_nOpenConnections -= 1;
    driver->m_nLastConnection -= 1;
    model->m_nUseCount -= 1;
    model->m_pConnectionNumbers.erase(number);
    entry->m_nCubeModels -= 1;
    if (newEntry) driver->m_nServerEntries -= 1;
  }
  if (model && model->m_nUseCount == 0) {
    // The cached pointer is cleared before the model is erased, or the driver would keep the
    // address of a destroyed object.
    if (driver->m_pCurrentDatabase == model) {
      driver->m_pCurrentDatabase = nullptr;
      driver->m_nCurrentConnection = 0;
    }
    // The entry owns the model, so this destroys it along with the connect object stored in it.
    entry->m_pCubeModels.erase(model->m_nKey);
  }
  // Only an entry made by this open is removed; one that was there before stays.
  if (newEntry && entry && entry->m_pCubeModels.empty()) driver->m_pServerEntries.erase(entry->m_nEntryId);
  WORD error = driver->m_error.GetNumber();
  // A refused logon has had its provider records collected already, and a missing cube is the
  // driver's own finding, so neither needs them fetched here.
  if (error != ZRDSPL_MSG_LOGON_FAILED && error != ZRDSPL_MSG_CUBE_NOT_FOUND) zrdsplTakeErrorInfo(driver);
  if (driver->m_error.GetNumber() == 0) {
    // A failed open always leaves a number, or the host could explain nothing;
    // the provider's text, when it gave one, stays.
    std::string text = driver->m_error.GetText();
    driver->m_error.SetError(ZRDSPL_MSG_CONNECTION_PROBLEM);
    if (!text.empty()) driver->m_error.SetText(text);
  }
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "\t*I* (1) status %d\n", driver->m_error.GetNumber());
  return 0;
}

// Searches every entry and model for the one that holds the number. m_nLastConnection is not
// lowered, so numbering continues upwards: after opening 1, 2 and 3 and closing 2, the next open
// gets 4.
ZRDS_STATUS zrdsplCloseConnection(CZRDSPLDriver *driver, WORD connection) {
  int d = driver->Depth();
  zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "==== zrdsplClose c%d\n", connection);
  for (auto entryIt = driver->m_pServerEntries.begin(); entryIt != driver->m_pServerEntries.end(); ++entryIt) {
    CZRDSPLServerEntry &entry = *entryIt->second;
    for (auto modelIt = entry.m_pCubeModels.begin(); modelIt != entry.m_pCubeModels.end(); ++modelIt) {
      CZRDSPLDatabase *model = modelIt->second.get();
      if (!model->m_pConnectionNumbers.count(connection)) continue;
      // Tested before anything is changed, so this failure leaves the counters and the number's
      // registration untouched.
      if (model->m_pConnections.empty()) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Empty connect pointer in zrdsplClose for c%d\n", connection);
        driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
        return ZRDS_FAILED;
      }
      driver->m_nCurrentConnection = connection;
      driver->m_pCurrentDatabase = model;
      model->m_pConnectionNumbers.erase(connection);
      model->m_nUseCount -= 1;
      driver->m_nOpenConnections -= 1;
      if (model->m_nUseCount == 0) {
        // The cache must not keep a model that is gone.
        driver->m_pCurrentDatabase = nullptr;
        driver->m_nCurrentConnection = 0;
        try {
          // Destroys the model and what it owns, and makes modelIt invalid. The loops do not
          // continue after this, as the function returns below without advancing either iterator.
          entry.m_pCubeModels.erase(modelIt);
        } catch (...) {
          zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\n*E* Internal Error in Closing CZRDSPLDatabase for c%d", connection);
        }
        entry.m_nCubeModels -= 1;
      }
      // The entry goes with its last model. The reference named entry is dead after the erase, so
      // nothing may read it from there on.
      if (entry.m_nCubeModels == 0) {
        driver->m_pServerEntries.erase(entryIt);
        driver->m_nServerEntries -= 1;
      }
      return ZRDS_OK;
    }
  }
  // Reached when no model holds the number, for instance when a connection is closed a second
  // time.
  driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
  return ZRDS_FAILED;
}
