/*
 * Supplies the short, long and descriptive texts of an OLAP member, composed from a format and the
 * values of the member's properties. Initialising a text object binds it to one hierarchy: the
 * definition file is parsed into a shared cache entry per dialect, server, catalog and cube, and
 * defined levels are matched to the provider's. A text request then finds the slot for the level,
 * fills its MDX query with the member, runs it over OLE DB and composes the answer. Where a
 * description has no definition, the OLAP Services and SAP BW classes build one from schema
 * rowsets on request. Binding must come first, since an unbound object leaves the text unset.
 * Cache and settings live in one process-wide object until zrdsplClearPropertyTexts resets them.
 */
#include "ZrdsplPropertyText.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplLog.h"
#include "progdir.h"
#include "winpath.h"
#include "winprofile.h"
#include "zrdsut.h"

using namespace vqole;

namespace {

constexpr char kPropertyFile[] = "OLAP Properties.ini";
// Order matters here: the position of a prefix in the parsed list is its rank, and the SAP BW
// description builder prefers the lowest rank.
constexpr char kDefaultPrefixes[] = "1,4,5,2";
constexpr DBROWCOUNT kLevelRows = 10;     // LEVEL_INFO_INCREMENT
constexpr DBROWCOUNT kPropertyRows = 10;  // PROPERTY_DATA_INCREMENT
// How many restrictions are handed to GetRowset. Each count must reach the highest ordinal that is
// set, 5 in RestrictToHierarchy and 12 in the MEMBERS request, or the last restrictions would not
// be passed.
constexpr ULONG kHierarchyRestrictions = 5, kMemberRestrictions = 12;
// Index in the column info of a MEMBERS rowset from which columns are taken as member properties.
constexpr size_t kStandardMemberColumns = 20;
// Ordinals in the axis rowset of a property query: the caption has a fixed place, and the
// requested properties follow one another from 7 in the order of the query.
constexpr DBORDINAL kCaptionColumn = 3, kFirstPropertyColumn = 7;
constexpr DWORD kMemberPropertyType = 1;

// One bound column of a property row: its status and the provider's text.
struct PROPERTYDATA {
  DBSTATUS status;
  const char16_t *value;
};
// RunPropertyQuery lays the columns out as an array of this struct, so column i starts at byte i *
// 16, with its status at offset 0 and its pointer at offset 8 after padding. The check holds where
// pointers have eight bytes.
static_assert(sizeof(PROPERTYDATA) == 16);

// Value and status parts only: the provider keeps the text, a number has
// its fixed width.
DBBINDING ProviderText(DBORDINAL ordinal, DBBYTEOFFSET value, DBBYTEOFFSET status) {
  // DBTYPE_BYREF makes the provider store a pointer instead of copying characters, so no buffer
  // length has to be guessed. As the provider owns that memory, the text must be converted before
  // the row is released and must not be freed here.
  DBBINDING b = MakeBinding(ordinal, DBTYPE_WSTR | DBTYPE_BYREF, 0, value, 0, status);
  b.dwPart = DBPART_VALUE | DBPART_STATUS;
  b.dwMemOwner = DBMEMOWNER_PROVIDEROWNED;
  return b;
}

// Handles two widths: DBTYPE_I2 gets 2 bytes and any other type gets 4, so a wider type needs a
// change here before it can be bound.
DBBINDING Number(DBORDINAL ordinal, DBTYPE type, DBBYTEOFFSET value, DBBYTEOFFSET status) {
  DBBINDING b = MakeBinding(ordinal, type, type == DBTYPE_I2 ? 2 : 4, value, 0, status);
  b.dwPart = DBPART_VALUE | DBPART_STATUS;
  return b;
}

// A null column, a failed conversion and a null pointer all become an empty string, so callers
// test for emptiness and need not look at the status. The copy made here outlives the row.
std::string Text(DBSTATUS status, const char16_t *value) {
  return status == DBSTATUS_S_OK && value ? zrdsplWideToAnsi(value, -1) : std::string();
}

// A provider call that failed: the reader's error text, then the call.
void LogFailure(HRESULT hr, const char *message, const char *module, int line, const char *call) {
  zrdsplLogHResult(hr, message);
  zrdsplLogFailedCall(module, line, call);
}

// Reads a schema rowset chunk by chunk through one accessor, handing each
// row to `take`. The calls' failure lines are the reader's own.
struct ReaderCalls {
  // The call tables below fill this struct by position: message and module, six line numbers, then
  // six call texts. Both groups of six run in the order in which ReadSchema makes the calls, so a
  // new field must be added at the same place in each table.
  const char *message, *module;
  int queryLine, rowsetLine, accessorLine, createLine, nextLine, dataLine;
  const char *query, *rowset, *accessor, *create, *next, *data;
};

// Row must be a plain struct that matches the offsets in bindings, since GetData writes straight
// into it. There is no result code: a missing source ends the read silently, a failed call is
// logged and ends it, and rows handed to take before a failure stay with the caller.
template <class Row, class Take>
void ReadSchema(IDBCreateCommand *source, const GUID &schema, CZRDSPLRestrictions &r,
                const std::vector<DBBINDING> &bindings, DBROWCOUNT chunk, const ReaderCalls &calls,
                const std::function<void()> &timed, Take take) {
  if (!source) return;
  ComPtr<IDBSchemaRowset> schemas;
  HRESULT hr = source->QueryInterface(IID_IDBSchemaRowset, schemas.PutVoid());
  if (FAILED(hr)) return LogFailure(hr, calls.message, calls.module, calls.queryLine, calls.query);
  ComPtr<IRowset> rowset;
  zrdsplStartClock();
  hr = schemas->GetRowset(nullptr, schema, r.cRestrictions, r.pRgRestrictions.get(), IID_IRowset, 0, nullptr,
                          reinterpret_cast<IUnknown **>(rowset.Put()));
  if (FAILED(hr)) return LogFailure(hr, calls.message, calls.module, calls.rowsetLine, calls.rowset);
  // Called directly after GetRowset succeeds, so the time logged is that of the request alone and
  // not of fetching the rows.
  timed();
  ComPtr<IAccessor> accessor;
  hr = rowset->QueryInterface(IID_IAccessor, accessor.PutVoid());
  if (FAILED(hr)) return LogFailure(hr, calls.message, calls.module, calls.accessorLine, calls.accessor);
  HACCESSOR handle = 0;
  hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(bindings.size()), bindings.data(),
                                sizeof(Row), &handle, nullptr);
  if (FAILED(hr)) return LogFailure(hr, calls.message, calls.module, calls.createLine, calls.create);
  // Fetching goes on until a call yields no rows, not until a chunk comes back short. With a chunk
  // of 10 and 23 rows the calls obtain 10, 10, 3 and 0.
  for (bool more = true; more;) {
    DBCOUNTITEM obtained = 0;
    // A null pointer asks the provider to allocate the handle array, which is why it is freed with
    // CoTaskMemFree on each pass, including the pass that ends the loop.
    HROW *rows = nullptr;
    hr = rowset->GetNextRows(0, 0, chunk, &obtained, &rows);
    if (FAILED(hr)) {
      LogFailure(hr, calls.message, calls.module, calls.nextLine, calls.next);
      break;
    }
    more = obtained > 0;
    for (DBCOUNTITEM i = 0; i < obtained && more; ++i) {
      // Zeroed for each row, so no value or pointer of the row before can show through.
      Row row{};
      hr = rowset->GetData(rows[i], handle, &row);
      if (FAILED(hr)) {
        LogFailure(hr, calls.message, calls.module, calls.dataLine, calls.data);
        more = false;
        break;
      }
      // The row holds pointers into provider memory, so take must copy what it needs before
      // ReleaseRows below.
      take(row);
    }
    // Runs after a GetData failure too, because the inner loop merely clears more and breaks; the
    // handles of the whole chunk are given back either way.
    if (obtained) rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
    CoTaskMemFree(rows);
  }
  accessor->ReleaseAccessor(handle, nullptr);
}

const ReaderCalls kLevelCalls = {
    "*ERR* Failed to obtain level information", "zrdsplli", 2831, 2865, 2940, 2952, 2967, 2986,
    "pIDBCreateCommand->QueryInterface( IID_IDBSchemaRowset, ( void ** )&pIDBSchemaRowset )",
    "pIDBSchemaRowset->GetRowset( NULL, MDSCHEMA_LEVELS, NUM_LEVEL_RESTRICTIONS, restrictions, IID_IRowset, 0, "
    "NULL, ( IUnknown ** )&pIRowset )",
    "pIRowset->QueryInterface( IID_IAccessor, ( void ** )&pIAccessor )",
    "pIAccessor->CreateAccessor( DBACCESSOR_ROWDATA, NUM_LEVEL_COLUMNS, columnBindingInfo, sizeof( LevelInfo ), "
    "&hAccessor, NULL )",
    "pIRowset->GetNextRows( NULL, 0, LEVEL_INFO_INCREMENT, &nRowsRetrieved, &pHRows )",
    "pIRowset->GetData( *pRow, hAccessor, &levelData )"};

const ReaderCalls kPropertyCalls = {
    "*ERR* Failed to obtain property information", "zrdspllb", 886, 923, 1016, 1028, 1046, 1073,
    "pIDBCreateCommand->QueryInterface( IID_IDBSchemaRowset, ( void ** )&pIDBSchemaRowset )",
    "pIDBSchemaRowset->GetRowset( NULL, MDSCHEMA_PROPERTIES, NUM_PROPERTY_RESTRICTIONS, restrictions, IID_IRowset, "
    "0, NULL, ( IUnknown ** )&pIRowset )",
    "pIRowset->QueryInterface( IID_IAccessor, ( void ** )&pIAccessor )",
    "pIAccessor->CreateAccessor( DBACCESSOR_ROWDATA, NUM_PROPERTY_COLUMNS, columnBindingInfo, sizeof( "
    "PROPERT_DATA ), &hAccessor, NULL )",
    "pIRowset->GetNextRows( NULL, 0, PROPERTY_DATA_INCREMENT, &nRowsRetrieved, &pHRows )",
    "pIRowset->GetData( *pRow, hAccessor, &propertyData )"};

// The error_code overload keeps an unreadable or malformed path from throwing; it simply counts as
// no file.
bool IsFile(const std::string &path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The file search of the product: the name as it stands when it is a full
// path, else the program directory, the current directory and PATH.
std::string SearchFile(const std::string &given) {
  std::string name = vqwin::NormalizePath(given);
  if (name.empty()) return std::string();
  // A full path is tried as given and nowhere else; if it names no file, the directories are not
  // searched.
  if (name.front() == '/') return IsFile(name) ? name : std::string();
  std::vector<std::string> dirs{vqwin::ProgramDirectory()};
  std::error_code ec;
  dirs.push_back(std::filesystem::current_path(ec).string());
  if (const char *path = std::getenv("PATH")) {
    std::string all = path;
    // Splits PATH at colons and drops empty parts: "/a::/b" adds "/a" and "/b". The bound is <= so
    // that an empty rest after a final colon is still visited, and at then moves past the end and
    // stops the loop.
    for (size_t at = 0; at <= all.size();) {
      size_t colon = all.find(':', at);
      if (colon == std::string::npos) colon = all.size();
      if (colon > at) dirs.push_back(all.substr(at, colon - at));
      at = colon + 1;
    }
  }
  for (const std::string &dir : dirs) {
    if (dir.empty()) continue;
    std::string candidate = vqwin::JoinPath(dir, name);
    if (IsFile(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

// The function-local static is built on first use, so it does not depend on the order in which
// other static objects are initialised.
ZRDSPL_PROPERTY_SHARED &zrdsplSharedProperties() {
  static ZRDSPL_PROPERTY_SHARED shared;
  return shared;
}

// A configured file that cannot be found is not an error: the search falls back to the default
// file name. An empty result means that neither exists, and Bind then works with default settings
// and no definitions.
std::string zrdsplFindPropertyFile() {
  std::string ini = zrdsGetIniFileName();
  std::string given = zrdsplReadProfileText(ini, "Vorquay DataServer", "PropertyFile");
  if (!given.empty())
    if (std::string found = SearchFile(given); !found.empty()) return found;
  return SearchFile(kPropertyFile);
}

// ---------------------------------------------------------------- base

WORD CZRDSPLPropertyText::m_Initialize(const char *, const CZRDSPLDimension &, const CZRDSPLHierarchy &,
                                       CZRDSPLDriver *) {
  // Succeeds without binding anything, so the text requests of a plain base object find no
  // hierarchy and leave the text unset.
  return 0;
}

void CZRDSPLPropertyText::m_ClearShared() {
  ZRDSPL_PROPERTY_SHARED &shared = zrdsplSharedProperties();
  // With the flag down, the next m_ReadSettings goes back to the file. The values below cover the
  // time until then.
  shared.formatsRead = false;
  shared.enableDefault = 1;
  shared.defaultFormat = zrdsplParseDefaultFormat(nullptr);
}

// Bind and the description builders call this through the virtual table, so each dialect supplies
// its own query syntax; the base class has none.
void CZRDSPLPropertyText::m_BuildCommands(CZRDSPLPropertyCube &, const std::string &, const std::string &,
                                          const std::string &, CZRDSPLPropertyLevel &) {}

std::string CZRDSPLPropertyText::m_HierarchyKey(const std::string &, const std::string &) const {
  return std::string();
}

void CZRDSPLPropertyText::m_ReadSettings(const std::string &path) {
  ZRDSPL_PROPERTY_SHARED &shared = zrdsplSharedProperties();
  // The format settings are read once for the process and shared by the cubes bound later. A
  // different path passed afterwards has no effect until m_ClearShared lowers the flag.
  if (shared.formatsRead) return;
  // The defaults are set before the file is looked at, so they stand when there is no file or the
  // key is absent.
  shared.enableDefault = 1;
  shared.defaultFormat = zrdsplParseDefaultFormat(nullptr);
  if (!path.empty()) {
    shared.enableDefault =
        static_cast<INT>(GetPrivateProfileIntA("Property Formats", "Enable Default Properties", 1, path.c_str())) != 0;
    if (shared.enableDefault) {
      // The keys are listed first to tell an absent "Default Format" from an empty one: absent
      // keeps the format parsed from a null pointer, while present but empty parses an empty
      // string. The name is compared without regard to case.
      for (const std::string &key : zrdsplReadProfileKeys(path, "Property Formats"))
        if (strcasecmp(key.c_str(), "Default Format") == 0) {
          char buffer[1024] = {};
          GetPrivateProfileStringA("Property Formats", "Default Format", "", buffer, sizeof buffer, path.c_str());
          shared.defaultFormat = zrdsplParseDefaultFormat(buffer);
          break;
        }
    }
  }
  shared.formatsRead = true;
}

WORD CZRDSPLPropertyText::m_BuildDefaultDescription(const std::string &, LONG) { return 0; }

void CZRDSPLPropertyText::m_SetCommandSource(IDBCreateCommand *source) {
  // The reference is taken for this object, so the caller keeps its own. Taking it before the old
  // pointer is replaced also lets the same source be set twice without its count falling to zero
  // in between.
  if (source) source->AddRef();
  m_pCommandSource = ComPtr<IDBCreateCommand>::Adopt(source);
}

int CZRDSPLPropertyText::Depth() const { return m_pDriver ? m_pDriver->Depth() : 0; }
WORD CZRDSPLPropertyText::Connection() const { return m_pDriver ? m_pDriver->m_nCurrentConnection : 0; }

// Tells whether a format exists at this moment. It neither runs a query nor builds a default
// description, so the description slot can answer false before m_GetDescText and true after it.
bool CZRDSPLPropertyText::HasText(int slot, LONG levelNumber) const {
  if (!m_pHierarchy) return false;
  const CZRDSPLPropertyLevel *level = zrdsplFindLevelDefinition(*m_pHierarchy, levelNumber);
  return level && level->slots[slot].format.has_value();
}

// Connects this object to the cube entry and to one hierarchy of it, creating either when missing.
// Returns 0, or 83 when memory runs out. Objects bound to the same hierarchy of the same cube
// share its definition, so a default description built through one is seen by the others.
WORD CZRDSPLPropertyText::Bind(const ZRDSPL_DIALECT &dialect, const char *server, const CZRDSPLDimension &dim,
                               const CZRDSPLHierarchy &hier, CZRDSPLDriver *driver) {
  CZRDSPLDepth depth(driver);
  m_pDriver = driver;
  try {
    ZRDSPL_PROPERTY_SHARED &shared = zrdsplSharedProperties();
    if (!shared.cubes) shared.cubes = std::make_shared<ZRDSPL_PROPERTY_CUBES>();
    std::string server8 = server ? server : "";
    // Each dialect reads sections of its own, so the entries are kept apart
    // even for one server, catalog and cube.
    std::string key = std::string(dialect.name) + " - " + server8 + "." + dim.CATALOG_NAME + "." + dim.CUBE_NAME;
    // The reference points into the map, and a new key starts as null. The cube is filled
    // completely before it is moved in below, so an exception on the way leaves null behind and
    // the next binding reads the file again.
    std::shared_ptr<CZRDSPLPropertyCube> &entry = (*shared.cubes)[key];
    if (!entry) {
      auto cube = std::make_shared<CZRDSPLPropertyCube>();
      cube->server = server8;
      cube->catalog = dim.CATALOG_NAME;
      cube->cube = dim.CUBE_NAME;
      std::string path = zrdsplFindPropertyFile();
      // Must come before the three copies below, which take their values from the shared settings.
      // The cube keeps its own copies, so a later reset of the shared object does not change a
      // cube that is still in use.
      m_ReadSettings(path);
      cube->enableDefault = shared.enableDefault;
      cube->defaultFormat = shared.defaultFormat;
      cube->prefixes = shared.prefixes;
      if (!path.empty()) {
        for (int slot = 0; slot < ZRDSPL_SLOTS; ++slot) zrdsplReadDefinitions(dialect, path, slot, *cube);
        // Queries are built after the definitions of every slot have been read, because
        // m_BuildCommands is given the whole level and not a single slot.
        for (auto &[hkey, h] : cube->hierarchies)
          for (auto &[levelKey, level] : h->levels) m_BuildCommands(*cube, h->dimension, h->hierarchy, levelKey, level);
      }
      entry = std::move(cube);
    }
    // Shared ownership keeps the cube alive for this object even after m_ClearShared drops the
    // cache.
    m_pCube = entry;
    m_strCatalog = dim.CATALOG_NAME;
    m_strDimensionUniqueName = dim.DIMENSION_UNIQUE_NAME;
    m_strHierarchyUniqueName = hier.HIERARCHY_UNIQUE_NAME;

    // Built in the form "[Customers].[Region]". An entry for exactly this hierarchy wins;
    // otherwise one that the file gives for all hierarchies of the dimension is used, and failing
    // both an empty definition is made.
    std::string own = "[" + dim.DIMENSION_NAME + "].[" + hier.HIERARCHY_NAME + "]";
    auto found = m_pCube->hierarchies.find(own);
    if (found != m_pCube->hierarchies.end()) {
      m_pHierarchy = found->second;
    } else if (auto all = m_pCube->hierarchies.find("[" + dim.DIMENSION_NAME + "].[" + ZRDSPL_ALL_HIERARCHIES + "]");
               all != m_pCube->hierarchies.end()) {
      // Made again at every binding, bound but not kept in the cube entry.
      auto copy = std::make_shared<CZRDSPLPropertyHierarchy>();
      copy->dimension = all->second->dimension;
      copy->hierarchy = hier.HIERARCHY_NAME;
      // State 1 marks definitions not yet matched to the provider's levels. It makes the check at
      // the end of the binding match this copy against its own hierarchy.
      copy->state = 1;
      for (const auto &[levelKey, level] : all->second->levels) {
        CZRDSPLPropertyLevel &l = copy->levels[levelKey];
        l.slots = level.slots;
      }
      m_pHierarchy = std::move(copy);
    } else {
      auto made = std::make_shared<CZRDSPLPropertyHierarchy>();
      made->dimension = dim.DIMENSION_NAME;
      made->hierarchy = hier.HIERARCHY_NAME;
      // Kept in the cube entry, unlike the copy above, so a default description built later serves
      // further bindings of this hierarchy.
      m_pCube->hierarchies[own] = made;
      m_pHierarchy = std::move(made);
    }
    // Definitions without levels skip the LEVELS request here. For a hierarchy in state 0 the
    // description builders make it when they first need it.
    if (m_pHierarchy->state == 1 && !m_pHierarchy->levels.empty()) MatchBoundLevels();
    return 0;
  } catch (const std::bad_alloc &) {
    zrdsplLogLine(Depth(), ZRDSPL_LOG_ALWAYS, "\t*E* Memory allocation failure while binding member properties\n");
    return 83;
  }
}

// Limits a schema request to the bound hierarchy by catalog, cube, dimension and hierarchy;
// ordinal 2 is not set. A restriction that cannot be stored is raised as bad_alloc, which Bind
// turns into 83 and m_GetDescText into an unchanged text.
void CZRDSPLPropertyText::RestrictToHierarchy(CZRDSPLRestrictions &r) const {
  // LEVELS and PROPERTIES number these restrictions alike.
  if (!r.SetText(1, m_strCatalog) || !r.SetText(3, m_pCube->cube) || !r.SetText(4, m_strDimensionUniqueName) ||
      !r.SetText(5, m_strHierarchyUniqueName))
    throw std::bad_alloc();
  r.cRestrictions = kHierarchyRestrictions;
}

// Returns the levels in the provider's order. The list is empty when there is no source or the
// request failed, and shorter than the hierarchy when fetching broke off. A level whose number is
// not delivered gets 0.
std::vector<ZRDSPL_LEVEL_INFO> CZRDSPLPropertyText::ReadLevels() {
  struct LevelInfo {
    DBSTATUS nameStatus;
    const char16_t *name;
    DBSTATUS uniqueStatus;
    const char16_t *unique;
    DBSTATUS numberStatus;
    LONG number;
  };
  std::vector<ZRDSPL_LEVEL_INFO> levels;
  CZRDSPLRestrictions r;
  RestrictToHierarchy(r);
  std::vector<DBBINDING> bindings{
      ProviderText(6, offsetof(LevelInfo, name), offsetof(LevelInfo, nameStatus)),
      ProviderText(7, offsetof(LevelInfo, unique), offsetof(LevelInfo, uniqueStatus)),
      Number(10, DBTYPE_I4, offsetof(LevelInfo, number), offsetof(LevelInfo, numberStatus))};
  int d = Depth();
  auto timed = [&] {
    zrdsplLogTiming(d, "*T* c%d IDBSchemaRowset->GetRowset_LEVELS(%s.%s)", 3, static_cast<int>(Connection()),
                    m_strDimensionUniqueName.c_str(), m_strHierarchyUniqueName.c_str());
  };
  ReadSchema<LevelInfo>(m_GetCommandSource(), MDSCHEMA_LEVELS, r, bindings, kLevelRows, kLevelCalls, timed,
                        [&](const LevelInfo &row) {
                          levels.push_back({Text(row.nameStatus, row.name), Text(row.uniqueStatus, row.unique),
                                            row.numberStatus == DBSTATUS_S_OK ? row.number : 0});
                        });
  return levels;
}

// The state becomes 2 whatever ReadLevels returned, so an empty answer is not asked for again on
// this hierarchy object. The command source therefore has to be in place before the binding or the
// first description request that leads here.
void CZRDSPLPropertyText::MatchBoundLevels() {
  zrdsplMatchLevels(*m_pHierarchy, ReadLevels());
  m_pHierarchy->state = 2;
}

// Runs one MDX statement and reads the first tuple of its column axis, where the caption and the
// properties appear as columns. Returns true when a row was read, with exactly count entries in
// values in the order of the format. On false, values is untouched and the failed call, if any,
// has been logged.
bool CZRDSPLPropertyText::RunPropertyQuery(const std::string &statement, size_t count, SHORT captionPosition,
                                           const std::string &member, std::vector<std::string> *values) {
  static constexpr char kMessage[] = "*ERR* Failed to execute command to obtain property text";
  static constexpr char kModule[] = "zrdsplfi";
  IDBCreateCommand *source = m_GetCommandSource();
  if (!source || count == 0) return false;
  int d = Depth();
  int connection = Connection();
  ComPtr<ICommand> command;
  HRESULT hr = source->CreateCommand(nullptr, IID_ICommand, reinterpret_cast<IUnknown **>(command.Put()));
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 922, "pIDBCreateCommand->CreateCommand( NULL, IID_ICommand, ( IUnknown ** )&pICommand )");
    return false;
  }
  ComPtr<ICommandText> text;
  hr = command->QueryInterface(IID_ICommandText, text.PutVoid());
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 930, "pICommand->QueryInterface( IID_ICommandText, ( void ** )&pICommandText )");
    return false;
  }
  std::u16string wide = zrdsplAnsiToWide(statement.c_str());
  hr = text->SetCommandText(MDGUID_MDX, wide.c_str());
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 937, "pICommandText->SetCommandText( MDGUID_MDX, pCommandText )");
    return false;
  }
  ComPtr<IMDDataset> dataset;
  DBROWCOUNT affected = 0;
  // The clock is restarted before each timed call, so every timing line covers one call and not
  // the sum so far.
  zrdsplStartClock();
  hr = text->Execute(nullptr, IID_IMDDataset, nullptr, &affected, reinterpret_cast<IUnknown **>(dataset.Put()));
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 949,
               "pICommand->Execute( NULL, IID_IMDDataset, NULL, &nRows, ( IUnknown ** )&pIMDDataset )");
    return false;
  }
  zrdsplLogTiming(d, "*T* c%d ICommand->Execute_PROPERTY_VALUES(%s)", 2, connection, member.c_str());
  if (affected == 0 || !dataset) return false;
  ComPtr<IRowset> rowset;
  zrdsplStartClock();
  hr = dataset->GetAxisRowset(nullptr, MDAXIS_COLUMNS, IID_IRowset, 0, nullptr,
                              reinterpret_cast<IUnknown **>(rowset.Put()));
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 977,
               "pIMDDataset->GetAxisRowset( NULL, MDAXIS_COLUMNS, IID_IRowset, 0, NULL, ( IUnknown ** )&pIRowset )");
    return false;
  }
  zrdsplLogTiming(d, "*T* c%d IMDDataset->GetAxisRowset_PROPERTY_VALUES(%s)", 2, connection, member.c_str());
  ComPtr<IAccessor> accessor;
  hr = rowset->QueryInterface(IID_IAccessor, accessor.PutVoid());
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 1032, "pIRowset->QueryInterface( IID_IAccessor, ( void ** )&pIAccessor )");
    return false;
  }
  std::vector<DBBINDING> bindings;
  DBORDINAL next = kFirstPropertyColumn;
  for (size_t i = 0; i < count; ++i) {
    // The caption takes its place among the values but not a property ordinal. With count 4 and
    // captionPosition 1 the ordinals are 7, 3, 8 and 9; with captionPosition -1 they are 7, 8, 9
    // and 10.
    DBORDINAL ordinal = static_cast<SHORT>(i) == captionPosition ? kCaptionColumn : next++;
    bindings.push_back(ProviderText(ordinal, i * sizeof(PROPERTYDATA) + offsetof(PROPERTYDATA, value),
                                    i * sizeof(PROPERTYDATA) + offsetof(PROPERTYDATA, status)));
  }
  HACCESSOR handle = 0;
  hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(count), bindings.data(),
                                sizeof(PROPERTYDATA), &handle, nullptr);
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 1044,
               "pIAccessor->CreateAccessor( DBACCESSOR_ROWDATA, nColumns, bindingInfo, sizeof( PROPERTYDATA ), "
               "&hAccessor, NULL )");
    return false;
  }
  bool made = false;
  DBCOUNTITEM obtained = 0;
  HROW *rows = nullptr;
  zrdsplStartClock();
  // One row is enough, as the query is filled for a single member.
  hr = rowset->GetNextRows(0, 0, 1, &obtained, &rows);
  if (FAILED(hr)) {
    LogFailure(hr, kMessage, kModule, 1056, "pIRowset->GetNextRows( NULL, 0, 1, &nRowsRetrieved, &pHRows )");
  } else {
    zrdsplLogTiming(d, "*T* c%d IRowset->GetNextRows_PROPERTY_VALUES(%s)", 2, connection, member.c_str());
    if (obtained == 1) {
      std::vector<PROPERTYDATA> data(count);
      zrdsplStartClock();
      hr = rowset->GetData(rows[0], handle, data.data());
      if (FAILED(hr)) {
        LogFailure(hr, kMessage, kModule, 1080, "pIRowset->GetData( *pHRows, hAccessor, propertyData )");
      } else {
        zrdsplLogTiming(d, "*T* c%d IRowset->GetData_PROPERTY_VALUES(%s)", 2, connection, member.c_str());
        values->clear();
        for (const PROPERTYDATA &column : data) {
          std::string value = Text(column.status, column.value);
          // An empty or missing value becomes one blank, so it keeps its place and the values stay
          // in step with the format.
          values->push_back(value.empty() ? std::string(" ") : value);
        }
        made = true;
      }
    }
    // Follows the conversion above on purpose: the pointers in data belong to the provider and are
    // good only while the row is held.
    if (obtained) rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
  }
  CoTaskMemFree(rows);
  accessor->ReleaseAccessor(handle, nullptr);
  return made;
}

// Shared by the three text requests, which differ in the slot. The result is 0 in every case, so
// the caller has to look at text: it is set on success, left alone when there is no definition,
// query or row, and reset when memory runs out.
WORD CZRDSPLPropertyText::FetchText(int slot, LONG levelNumber, const std::string &member,
                                    const std::string &hierarchyName, std::optional<std::string> *text,
                                    CZRDSPLDriver *driver) {
  CZRDSPLDepth depth(driver);
  // A null driver keeps the one from an earlier call, which still supplies the log depth and the
  // connection number.
  if (driver) m_pDriver = driver;
  if (!m_pHierarchy || !text) return 0;
  try {
    CZRDSPLPropertyLevel *level = zrdsplFindLevelDefinition(*m_pHierarchy, levelNumber);
    if (!level || !level->slots[slot].format) return 0;
    const CZRDSPLPropertySlot &s = level->slots[slot];
    std::vector<std::string> values;
    if (!s.properties.empty()) {
      if (!s.query) return 0;
      std::optional<std::string> statement = zrdsplFillQuery(*s.query, member, hierarchyName);
      if (!statement) return 0;
      // With a caption, one place is held back for it before the properties are cut to the limit,
      // so count cannot exceed ZRDSPL_MAX_TEXT_VALUES.
      size_t most = ZRDSPL_MAX_TEXT_VALUES - (s.captionPosition >= 0 ? 1 : 0);
      size_t count = std::min(s.properties.size(), most) + (s.captionPosition >= 0 ? 1 : 0);
      if (!RunPropertyQuery(*statement, count, s.captionPosition, member, &values)) return 0;
    } else {
      // The caption is the only value such a text has: the unique name.
      values.push_back(member);
    }
    *text = zrdsplComposeText(*s.format, values);
  } catch (const std::bad_alloc &) {
    text->reset();
  }
  return 0;
}

WORD CZRDSPLPropertyText::m_GetShortText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                                         std::optional<std::string> *text, CZRDSPLDriver *driver) {
  return FetchText(ZRDSPL_SLOT_SHORT, levelNumber, member, hierarchyName, text, driver);
}

WORD CZRDSPLPropertyText::m_GetLongText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                                        std::optional<std::string> *text, CZRDSPLDriver *driver) {
  return FetchText(ZRDSPL_SLOT_LONG, levelNumber, member, hierarchyName, text, driver);
}

WORD CZRDSPLPropertyText::m_GetDescText(LONG levelNumber, const std::string &member, const std::string &hierarchyName,
                                        std::optional<std::string> *text, CZRDSPLDriver *driver) {
  if (driver) m_pDriver = driver;
  // A default is attempted when the level is unknown, or when it has neither a description format
  // nor the mark of an earlier build. Its outcome is not checked: FetchText looks the level up
  // again and finds the new slot if there is one.
  if (m_pHierarchy && m_pCube && m_pCube->enableDefault) {
    try {
      const CZRDSPLPropertyLevel *level = zrdsplFindLevelDefinition(*m_pHierarchy, levelNumber);
      if (!level || (!level->slots[ZRDSPL_SLOT_DESC].format && !level->defaultBuilt))
        m_BuildDefaultDescription(member, levelNumber);
    } catch (const std::bad_alloc &) {
      return 0;
    }
  }
  return FetchText(ZRDSPL_SLOT_DESC, levelNumber, member, hierarchyName, text, driver);
}

// ---------------------------------------------------------------- OLAP Services

WORD CZRDSPLOlapServicesText::m_Initialize(const char *server, const CZRDSPLDimension &dimension,
                                           const CZRDSPLHierarchy &hierarchy, CZRDSPLDriver *driver) {
  return Bind(ZRDSPL_DIALECT_OLAP_SERVICES, server, dimension, hierarchy, driver);
}

void CZRDSPLOlapServicesText::m_ClearShared() {
  // The base call lowers formatsRead, so that dropping the cubes makes the next binding read both
  // the settings and the definitions afresh.
  CZRDSPLPropertyText::m_ClearShared();
  zrdsplSharedProperties().cubes.reset();
}

void CZRDSPLOlapServicesText::m_BuildCommands(CZRDSPLPropertyCube &cube, const std::string &dimension,
                                              const std::string &hierarchy, const std::string &levelKey,
                                              CZRDSPLPropertyLevel &level) {
  zrdsplBuildCommands(ZRDSPL_DIALECT_OLAP_SERVICES, cube.cube, dimension, hierarchy, levelKey, level, true);
}

std::string CZRDSPLOlapServicesText::m_HierarchyKey(const std::string &dimension, const std::string &hierarchy) const {
  return zrdsplHierarchyKey(ZRDSPL_DIALECT_OLAP_SERVICES, dimension, hierarchy);
}

// Derives the description from the columns the provider adds to the MEMBERS row of this member.
// The names found become the properties, the format and the query of the level's description slot,
// which then serves other members of that level too.
WORD CZRDSPLOlapServicesText::m_BuildDefaultDescription(const std::string &member, LONG levelNumber) {
  // Levels have to be matched first, because the lookup by level number further down depends on
  // it.
  if (m_pHierarchy->state == 0) MatchBoundLevels();
  // The member's own MEMBERS row: only its columns are read, those after the
  // standard ones naming its properties.
  std::vector<std::string> names;
  CZRDSPLRestrictions r;
  if (!r.SetText(1, m_strCatalog) || !r.SetText(3, m_pCube->cube) || !r.SetText(9, member) ||
      !r.SetNumber(12, VT_I4, 8))
    throw std::bad_alloc();
  r.cRestrictions = kMemberRestrictions;
  static constexpr char kMessage[] = "*ERR* Failed to obtain member properties";
  int d = Depth();
  // The lambda lets each failed call leave the schema reading early, with the interfaces released,
  // while the method goes on to the check of names.
  [&] {
    IDBCreateCommand *source = m_GetCommandSource();
    if (!source) return;
    ComPtr<IDBSchemaRowset> schemas;
    HRESULT hr = source->QueryInterface(IID_IDBSchemaRowset, schemas.PutVoid());
    if (FAILED(hr))
      return LogFailure(hr, kMessage, "zrdspllo", 697,
                        "m_pIDBCreateCommand->QueryInterface( IID_IDBSchemaRowset, ( void ** )&pIDBSchemaRowset )");
    ComPtr<IRowset> rowset;
    zrdsplStartClock();
    hr = schemas->GetRowset(nullptr, MDSCHEMA_MEMBERS, r.cRestrictions, r.pRgRestrictions.get(), IID_IRowset, 0,
                            nullptr, reinterpret_cast<IUnknown **>(rowset.Put()));
    if (FAILED(hr))
      return LogFailure(hr, kMessage, "zrdspllo", 747,
                        "pIDBSchemaRowset->GetRowset( NULL, MDSCHEMA_MEMBERS, NUM_MEMBER_PROPERTY_RESTRICT, "
                        "restrictions, IID_IRowset, 0, NULL, ( IUnknown ** )&pIRowset )");
    zrdsplLogTiming(d, "*T* c%d IDBSchemaRowset->GetRowset_MEMBERS(%s)", 2, static_cast<int>(Connection()),
                    member.c_str());
    ComPtr<IColumnsInfo> columns;
    hr = rowset->QueryInterface(IID_IColumnsInfo, columns.PutVoid());
    if (FAILED(hr))
      return LogFailure(hr, kMessage, "zrdspllo", 765,
                        "pIRowset->QueryInterface( IID_IColumnsInfo, ( void ** )&pIColumnsInfo )");
    DBORDINAL count = 0;
    DBCOLUMNINFO *info = nullptr;
    OLECHAR *strings = nullptr;
    zrdsplStartClock();
    hr = columns->GetColumnInfo(&count, &info, &strings);
    if (FAILED(hr))
      return LogFailure(hr, kMessage, "zrdspllo", 775, "pIColumnsInfo->GetColumnInfo( &nColumns, &pColumnInfo, &pMemory )");
    zrdsplLogTiming(d, "*T* c%d IColumnsInfo->GetColumnInfo_MEMBERS(%s)", 2, static_cast<int>(Connection()),
                    member.c_str());
    // Works on the description of the columns alone, so no row is fetched. Unnamed columns and
    // MEMBER_KEY are left out; with 23 columns, indexes 20 to 22 are looked at.
    for (DBORDINAL i = kStandardMemberColumns; i < count; ++i) {
      std::string name = info[i].pwszName ? zrdsplWideToAnsi(info[i].pwszName, -1) : std::string();
      if (!name.empty() && name != "MEMBER_KEY") names.push_back(name);
    }
    CoTaskMemFree(info);
    CoTaskMemFree(strings);
  }();
  if (names.empty()) return 0;  // the next description request tries again
  CZRDSPLPropertyLevel *level = zrdsplFindLevelDefinition(*m_pHierarchy, levelNumber);
  if (!level) return 0;
  CZRDSPLPropertySlot &desc = level->slots[ZRDSPL_SLOT_DESC];
  desc.properties = names;
  // No caption among the values: the description consists of properties alone, bound one after
  // another from the first property ordinal.
  desc.captionPosition = -1;
  desc.format = zrdsplDefaultDescription(m_pCube->defaultFormat, names);
  std::string levelKey;
  // The lookup gives a pointer into the map without its key, so the key is recovered by comparing
  // addresses; m_BuildCommands needs it.
  for (const auto &[key, l] : m_pHierarchy->levels)
    if (&l == level) levelKey = key;
  m_BuildCommands(*m_pCube, m_pHierarchy->dimension, m_pHierarchy->hierarchy, levelKey, *level);
  // Set only after the slot is complete, so an attempt that ended early is made again at the next
  // request.
  level->defaultBuilt = 1;
  return 0;
}

// ---------------------------------------------------------------- SAP BW

WORD CZRDSPLSapBwText::m_Initialize(const char *server, const CZRDSPLDimension &dimension,
                                    const CZRDSPLHierarchy &hierarchy, CZRDSPLDriver *driver) {
  return Bind(ZRDSPL_DIALECT_SAP_BW, server, dimension, hierarchy, driver);
}

void CZRDSPLSapBwText::m_ClearShared() {
  // Leaves formatsRead and the default format alone; zrdsplClearPropertyTexts resets those through
  // the base object.
  ZRDSPL_PROPERTY_SHARED &shared = zrdsplSharedProperties();
  shared.prefixes.clear();
  shared.cubes.reset();
}

void CZRDSPLSapBwText::m_BuildCommands(CZRDSPLPropertyCube &cube, const std::string &dimension,
                                       const std::string &hierarchy, const std::string &levelKey,
                                       CZRDSPLPropertyLevel &level) {
  // The last argument follows m_bBracket, which m_BuildDefaultDescription sets to 0 around its own
  // call.
  zrdsplBuildCommands(ZRDSPL_DIALECT_SAP_BW, cube.cube, dimension, hierarchy, levelKey, level, m_bBracket != 0);
}

std::string CZRDSPLSapBwText::m_HierarchyKey(const std::string &dimension, const std::string &hierarchy) const {
  return zrdsplHierarchyKey(ZRDSPL_DIALECT_SAP_BW, dimension, hierarchy);
}

void CZRDSPLSapBwText::m_ReadSettings(const std::string &path) {
  // The base part returns at once when the formats have been read, but the prefixes below are read
  // again for each new cube entry.
  CZRDSPLPropertyText::m_ReadSettings(path);
  std::string prefixes = kDefaultPrefixes;
  if (!path.empty()) {
    char buffer[256] = {};
    // The default list applies when the section or key is absent. A key that is present but empty
    // gives an empty string to the parser.
    GetPrivateProfileStringA("SAP BW", "Property Prefixes", kDefaultPrefixes, buffer, sizeof buffer, path.c_str());
    prefixes = buffer;
  }
  zrdsplSharedProperties().prefixes = zrdsplParsePrefixes(prefixes);
}

// Builds one description, for the leaf level, out of the PROPERTIES rowset of the whole hierarchy.
// Several properties can share a base name and differ in the prefix; the one with the best ranked
// prefix is used. Neither the member nor the requested level number plays a part.
WORD CZRDSPLSapBwText::m_BuildDefaultDescription(const std::string &, LONG) {
  if (m_pHierarchy->state == 0) MatchBoundLevels();
  struct PROPERT_DATA {
    DBSTATUS levelStatus;
    const char16_t *level;
    DBSTATUS nameStatus;
    const char16_t *name;
    DBSTATUS captionStatus;
    const char16_t *caption;
    DBSTATUS typeStatus;
    SHORT type;
  };
  // The rank is the index of the property's prefix in the list, so a smaller number is better.
  struct Found {
    std::string name, caption;
    size_t rank;
  };
  // Per level, per base name, the property of the best prefix; levels and
  // base names in the order first seen.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, Found>>>> byLevel;
  CZRDSPLRestrictions r;
  RestrictToHierarchy(r);
  std::vector<DBBINDING> bindings{
      ProviderText(6, offsetof(PROPERT_DATA, level), offsetof(PROPERT_DATA, levelStatus)),
      ProviderText(9, offsetof(PROPERT_DATA, name), offsetof(PROPERT_DATA, nameStatus)),
      ProviderText(10, offsetof(PROPERT_DATA, caption), offsetof(PROPERT_DATA, captionStatus)),
      Number(8, DBTYPE_I2, offsetof(PROPERT_DATA, type), offsetof(PROPERT_DATA, typeStatus))};
  int d = Depth();
  auto timed = [&] {
    zrdsplLogTiming(d, "*T* c%d IDBSchemaRowset->GetRowset_PROPERTIES(%s)", 2, static_cast<int>(Connection()),
                    m_strHierarchyUniqueName.c_str());
  };
  const std::vector<std::string> &prefixes = m_pCube->prefixes;
  ReadSchema<PROPERT_DATA>(m_GetCommandSource(), MDSCHEMA_PROPERTIES, r, bindings, kPropertyRows, kPropertyCalls, timed,
                           [&](const PROPERT_DATA &row) {
                             // Rows of another property type, or without a readable type, are
                             // passed over before any text is converted.
                             if (row.typeStatus != DBSTATUS_S_OK || row.type != kMemberPropertyType) return;
                             std::string name = Text(row.nameStatus, row.name);
                             if (name.empty()) return;
                             size_t rank = 0;
                             // Comparison starts at index 1 to step over the opening bracket. With
                             // the prefixes 1, 4, 5, 2 in that order, "[20CITY]" gets rank 3 and
                             // "[10CITY]" rank 0; a name that fits no prefix is dropped.
                             while (rank < prefixes.size() && name.compare(1, prefixes[rank].size(), prefixes[rank]) != 0)
                               ++rank;
                             if (rank == prefixes.size()) return;
                             // What follows the prefix identifies the property, closing bracket
                             // included: "[20CITY]" and "[10CITY]" both give "0CITY]" and so
                             // compete for one entry.
                             std::string base = name.substr(1 + prefixes[rank].size());
                             std::string caption = Text(row.captionStatus, row.caption);
                             size_t open = caption.find('(');
                             // Cuts the caption before the bracketed addition and takes the
                             // character in front of it away too: in "City (Key)" the bracket is
                             // at 5, so 4 characters remain, "City". A caption that starts with
                             // the bracket becomes empty.
                             if (open != std::string::npos) caption.resize(open == 0 ? 0 : open - 1);
                             std::string levelName = Text(row.levelStatus, row.level);
                             auto level = std::find_if(byLevel.begin(), byLevel.end(),
                                                       [&](const auto &l) { return l.first == levelName; });
                             if (level == byLevel.end()) level = byLevel.insert(byLevel.end(), {levelName, {}});
                             auto kept = std::find_if(level->second.begin(), level->second.end(),
                                                      [&](const auto &p) { return p.first == base; });
                             // The first property seen for a base name fixes its place in the
                             // list. A later one with a smaller rank takes over that place, so the
                             // order does not depend on which prefix wins.
                             if (kept == level->second.end()) level->second.push_back({base, {name, caption, rank}});
                             else if (rank < kept->second.rank) {
                               kept->second.name = name;
                               kept->second.rank = rank;
                             }
                           });
  // Marked ahead of the early returns below, so for these levels the rowset is not requested
  // again, even if it brought nothing.
  for (auto &[key, level] : m_pHierarchy->levels) level.defaultBuilt = 1;
  if (byLevel.empty()) return 0;
  // The leaf level: the last of the provider's levels (a definition file
  // naming fewer levels than the hierarchy has must not hide it).
  size_t defined = m_pHierarchy->providerLevels.empty() ? m_pHierarchy->levels.size()
                                                        : m_pHierarchy->providerLevels.size();
  // Level numbers count from 0, so three provider levels make number 2 the leaf. The number of
  // defined levels stands in when the provider's list is empty, and with no levels at all there is
  // no leaf.
  CZRDSPLPropertyLevel *leaf = defined ? zrdsplFindLevelDefinition(*m_pHierarchy, static_cast<LONG>(defined) - 1) : nullptr;
  // A description that the definition file gives for the leaf takes precedence and is not
  // overwritten.
  if (!leaf || leaf->slots[ZRDSPL_SLOT_DESC].format) return 0;
  // The leaf level's own properties when the provider lists them, else the
  // first level's.
  const auto *chosen = &byLevel.front().second;
  // The link goes through the unique name, as the property rows carry that and not the level
  // number.
  for (const ZRDSPL_LEVEL_INFO &info : m_pHierarchy->providerLevels)
    if (info.number == static_cast<LONG>(defined) - 1)
      for (const auto &l : byLevel)
        if (l.first == info.uniqueName) chosen = &l.second;
  std::vector<std::string> names, captions;
  for (const auto &[base, found] : *chosen) {
    // Names and captions are filled in step, because the format is made from the captions while
    // the query asks for the names; entry i of both must mean the same property.
    names.push_back(found.name);
    captions.push_back(found.caption);
  }
  CZRDSPLPropertySlot &desc = leaf->slots[ZRDSPL_SLOT_DESC];
  desc.captionPosition = -1;
  desc.format = zrdsplDefaultDescription(m_pCube->defaultFormat, captions);
  desc.properties = names;
  std::string levelKey;
  for (const auto &[key, l] : m_pHierarchy->levels)
    if (&l == leaf) levelKey = key;
  // The names from the provider carry their brackets already.
  m_bBracket = 0;
  m_BuildCommands(*m_pCube, m_pHierarchy->dimension, m_pHierarchy->hierarchy, levelKey, *leaf);
  m_bBracket = 1;
  return 0;
}

// ---------------------------------------------------------------- creation

CZRDSPLPropertyText *zrdsplCreatePropertyText(const std::string &provider) {
  if (provider == "MSOLAP") return new (std::nothrow) CZRDSPLOlapServicesText();
  if (provider == "MDRMSAP") return new (std::nothrow) CZRDSPLSapBwText();
  return new (std::nothrow) CZRDSPLPropertyText();
}

void zrdsplClearPropertyTexts() {
  // The objects exist just to reach the three versions of m_ClearShared; none of them is bound.
  // The state they reset is shared, so text objects already in use keep their cube while the next
  // binding starts from the file.
  CZRDSPLPropertyTextRef base(new (std::nothrow) CZRDSPLPropertyText());
  CZRDSPLPropertyTextRef olap(new (std::nothrow) CZRDSPLOlapServicesText());
  CZRDSPLPropertyTextRef sap(new (std::nothrow) CZRDSPLSapBwText());
  for (const CZRDSPLPropertyTextRef *ref : {&base, &olap, &sap})
    if (ref->Get()) ref->Get()->m_ClearShared();
}
