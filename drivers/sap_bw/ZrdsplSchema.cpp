// The schema-rowset reader of the cube model: every column bound as text,
// rows read in chunks into records of the schema's type, and the name
// helpers the entry points use.
#include "ZrdsplSchema.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplSettings.h"

using namespace vqole;

namespace {

// Upper limit, in bytes, of the text bound for a column. A longer value is cut by the provider and
// arrives with the truncated status, which m_GetStruct accepts like a complete one.
constexpr DBLENGTH kMostText = 5000;
// This offset and the next are counted from the start of a column's block in the row buffer.
// zrdsplLayoutColumns writes them into the bindings and m_GetStruct reads with them, so both sides
// must keep using the same constants.
constexpr size_t kStatusAt = 4;
constexpr size_t kTextAt = 10;

// ---- column tables: how each known column fills a record

using FillFn = void (*)(CZRDSPLRecord &, const char *);  // null value: no value

// F is a pointer to a member of T, so each table entry gets its own filler without a hand-written
// function. The cast is unchecked: it holds because zrdsplNewRecord and RulesOf choose the record
// class and the table from the same type code. A null value overwrites the field with an empty
// string.
template <class T, auto F>
void Text(CZRDSPLRecord &r, const char *v) {
  static_cast<T &>(r).*F = v ? v : "";
}
// Works like Text for numeric fields: the column arrives as text, so it is parsed here, and a null
// value stores 0.
template <class T, auto F>
void Number(CZRDSPLRecord &r, const char *v) {
  static_cast<T &>(r).*F = v ? zrdsplIniNumber(v) : 0;
}

// Adds bits to the status instead of assigning it, so bits already set stay. Type 3 adds 0x2 and
// type 4 adds 0x100; a null value counts as type 0 and, like the remaining types, adds nothing.
void MemberType(CZRDSPLRecord &r, const char *v) {
  LONG type = v ? zrdsplIniNumber(v) : 0;
  auto &m = static_cast<CZRDSPLObject &>(r);
  if (type == 3) m.m_rec.status |= 0x2;  // a measure
  if (type == 4) m.m_rec.status |= 0x100;  // a formula
}
void ChildrenCardinality(CZRDSPLRecord &r, const char *v) {
  static_cast<CZRDSPLObject &>(r).m_rec.childCount = static_cast<WORD>(v ? zrdsplIniNumber(v) : 0);
}

// The name is what a column is matched by when the provider supplies one; the number is compared
// with the column's ordinal only when it does not. An entry without a filler still counts as a
// match, and its value is then skipped.
struct ColumnRule {
  const char *name;
  DBORDINAL number;
  FillFn fill;  // null: the column is ignored
};

using Cu = CZRDSPLCube;
using Di = CZRDSPLDimension;
using Me = CZRDSPLMeasure;
using Hi = CZRDSPLHierarchy;
using Le = CZRDSPLLevel;
using Ob = CZRDSPLObject;
using Ca = CZRDSPLCatalog;

const ColumnRule kCubes[] = {
    {"CATALOG_NAME", 1, Text<Cu, &Cu::CATALOG_NAME>}, {"SCHEMA_NAME", 2, Text<Cu, &Cu::SCHEMA_NAME>},
    {"CUBE_NAME", 3, Text<Cu, &Cu::CUBE_NAME>},       {"CUBE_TYPE", 4, Text<Cu, &Cu::CUBE_TYPE>},
    {"CUBE_GUID", 5, nullptr},                        {"CREATED_ON", 6, Text<Cu, &Cu::CREATED_ON>},
    {"LAST_SCHEMA_UPDATE", 7, Text<Cu, &Cu::LAST_SCHEMA_UPDATE>}, {"SCHEMA_UPDATED_BY", 8, nullptr},
    {"LAST_DATA_UPDATE", 9, Text<Cu, &Cu::LAST_DATA_UPDATE>},     {"DATA_UPDATED_BY", 10, nullptr},
    {"DESCRIPTION", 11, nullptr}};
const ColumnRule kDimensions[] = {
    {"CATALOG_NAME", 1, Text<Di, &Di::CATALOG_NAME>}, {"SCHEMA_NAME", 2, nullptr},
    {"CUBE_NAME", 3, Text<Di, &Di::CUBE_NAME>},       {"DIMENSION_NAME", 4, Text<Di, &Di::DIMENSION_NAME>},
    {"DIMENSION_UNIQUE_NAME", 5, Text<Di, &Di::DIMENSION_UNIQUE_NAME>}, {"DIMENSION_GUID", 6, nullptr},
    {"DIMENSION_CAPTION", 7, Text<Di, &Di::DIMENSION_CAPTION>},
    {"DIMENSION_ORDINAL", 8, Number<Di, &Di::DIMENSION_ORDINAL>},
    {"DIMENSION_TYPE", 9, Number<Di, &Di::DIMENSION_TYPE>},
    {"DIMENSION_CARDINALITY", 10, Number<Di, &Di::DIMENSION_CARDINALITY>},
    {"DEFAULT_HIERARCHY", 11, Text<Di, &Di::DEFAULT_HIERARCHY>}, {"DESCRIPTION", 12, nullptr},
    {"IS_VIRTUAL", 13, Number<Di, &Di::IS_VIRTUAL>}};
const ColumnRule kMeasures[] = {
    {"CATALOG_NAME", 1, Text<Me, &Me::CATALOG_NAME>}, {"SCHEMA_NAME", 2, nullptr},
    {"CUBE_NAME", 3, Text<Me, &Me::CUBE_NAME>},       {"MEASURE_NAME", 4, Text<Me, &Me::MEASURE_NAME>},
    {"MEASURE_UNIQUE_NAME", 5, Text<Me, &Me::MEASURE_UNIQUE_NAME>},
    {"MEASURE_CAPTION", 6, Text<Me, &Me::MEASURE_CAPTION>}, {"MEASURE_GUID", 7, nullptr},
    {"MEASURE_AGGREGATOR", 8, Number<Me, &Me::MEASURE_AGGREGATOR>},
    {"DATA_TYPE", 9, Number<Me, &Me::DATA_TYPE>},
    {"NUMERIC_PRECISION", 10, Number<Me, &Me::NUMERIC_PRECISION>},
    {"NUMERIC_SCALE", 11, Number<Me, &Me::NUMERIC_SCALE>}, {"MEASURE_UNITS", 12, Text<Me, &Me::MEASURE_UNITS>},
    {"DESCRIPTION", 13, nullptr}, {"EXPRESSION", 14, Text<Me, &Me::EXPRESSION>}};
const ColumnRule kHierarchies[] = {
    {"CATALOG_NAME", 1, Text<Hi, &Hi::CATALOG_NAME>}, {"SCHEMA_NAME", 2, nullptr},
    {"CUBE_NAME", 3, Text<Hi, &Hi::CUBE_NAME>},
    {"DIMENSION_UNIQUE_NAME", 4, Text<Hi, &Hi::DIMENSION_UNIQUE_NAME>},
    {"HIERARCHY_NAME", 5, Text<Hi, &Hi::HIERARCHY_NAME>},
    {"HIERARCHY_UNIQUE_NAME", 6, Text<Hi, &Hi::HIERARCHY_UNIQUE_NAME>}, {"HIERARCHY_GUID", 7, nullptr},
    {"HIERARCHY_CAPTION", 8, Text<Hi, &Hi::HIERARCHY_CAPTION>},
    {"DIMENSION_TYPE", 9, Number<Hi, &Hi::DIMENSION_TYPE>},
    {"HIERARCHY_CARDINALITY", 10, Number<Hi, &Hi::HIERARCHY_CARDINALITY>},
    {"DEFAULT_MEMBER", 11, Text<Hi, &Hi::DEFAULT_MEMBER>}, {"ALL_MEMBER", 12, Text<Hi, &Hi::ALL_MEMBER>},
    {"DESCRIPTION", 13, nullptr}};
const ColumnRule kLevels[] = {
    {"CATALOG_NAME", 1, Text<Le, &Le::CATALOG_NAME>}, {"SCHEMA_NAME", 2, nullptr},
    {"CUBE_NAME", 3, Text<Le, &Le::CUBE_NAME>},
    {"DIMENSION_UNIQUE_NAME", 4, Text<Le, &Le::DIMENSION_UNIQUE_NAME>},
    {"HIERARCHY_UNIQUE_NAME", 5, Text<Le, &Le::HIERARCHY_UNIQUE_NAME>},
    {"LEVEL_NAME", 6, Text<Le, &Le::LEVEL_NAME>}, {"LEVEL_UNIQUE_NAME", 7, Text<Le, &Le::LEVEL_UNIQUE_NAME>},
    {"LEVEL_GUID", 8, nullptr}, {"LEVEL_CAPTION", 9, Text<Le, &Le::LEVEL_CAPTION>},
    {"LEVEL_NUMBER", 10, Number<Le, &Le::LEVEL_NUMBER>},
    {"LEVEL_CARDINALITY", 11, Number<Le, &Le::LEVEL_CARDINALITY>},
    {"LEVEL_TYPE", 12, Number<Le, &Le::LEVEL_TYPE>}, {"DESCRIPTION", 13, nullptr}};
// Member type and children cardinality need their own fillers because their values go into the
// nested m_rec, which a single pointer to a member of the object cannot reach.
const ColumnRule kMembers[] = {
    {"CATALOG_NAME", 1, nullptr}, {"SCHEMA_NAME", 2, nullptr}, {"CUBE_NAME", 3, nullptr},
    {"DIMENSION_UNIQUE_NAME", 4, nullptr},
    {"HIERARCHY_UNIQUE_NAME", 5, Text<Ob, &Ob::m_strHierarchyUniqueName>},
    {"LEVEL_UNIQUE_NAME", 6, nullptr}, {"LEVEL_NUMBER", 7, Number<Ob, &Ob::m_nLevelNumber>},
    {"MEMBER_ORDINAL", 8, nullptr}, {"MEMBER_NAME", 9, nullptr},
    {"MEMBER_UNIQUE_NAME", 10, Text<Ob, &Ob::m_strUniqueName>}, {"MEMBER_TYPE", 11, MemberType},
    {"MEMBER_GUID", 12, nullptr}, {"MEMBER_CAPTION", 13, Text<Ob, &Ob::m_strCaption>},
    {"CHILDREN_CARDINALITY", 14, ChildrenCardinality}, {"PARENT_LEVEL", 15, nullptr},
    {"PARENT_UNIQUE_NAME", 16, nullptr}, {"PARENT_COUNT", 17, nullptr}, {"DESCRIPTION", 18, nullptr},
    {"EXPRESSION", 19, nullptr}};
const ColumnRule kCatalogs[] = {{"CATALOG_NAME", 0, Text<Ca, &Ca::CATALOG_NAME>}, {"DESCRIPTION", 1, nullptr}};

struct RuleTable {
  const ColumnRule *rules;
  size_t count;
};
// Takes the length from the array type, so a row added to a column table is picked up without a
// count to maintain.
template <size_t N>
constexpr RuleTable Table(const ColumnRule (&r)[N]) {
  return {r, N};
}

RuleTable RulesOf(WORD type) {
  switch (type) {
    case ZRDSPL_TYPE_CUBE: return Table(kCubes);
    case ZRDSPL_TYPE_DIMENSION: return Table(kDimensions);
    case ZRDSPL_TYPE_MEASURE: return Table(kMeasures);
    case ZRDSPL_TYPE_HIERARCHY: return Table(kHierarchies);
    case ZRDSPL_TYPE_LEVEL: return Table(kLevels);
    case ZRDSPL_TYPE_MEMBER: return Table(kMembers);
    case ZRDSPL_TYPE_CATALOG: return Table(kCatalogs);
    // An empty table makes the search loops in m_GetStruct run zero times, so each column of such
    // a type is ignored.
    default: return {nullptr, 0};
  }
}


constexpr char kModule[] = "zrdsplmi";

// Takes the rowset's column information and creates an accessor over every
// column as text, dropping trailing columns while the provider refuses it.
HRESULT m_GetColumnBindings(IRowset *rowset, ZRDSPL_BOUND_COLUMNS &b) {
  ComPtr<IColumnsInfo> columnsInfo;
  HRESULT hr = rowset->QueryInterface(IID_IColumnsInfo, columnsInfo.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplpr", 35, "pIUnknown->QueryInterface( IID_IColumnsInfo, (void **) &pIColumnsInfo)");
    zrdsplLogHResult(hr, "*E* CreateAccessor call failed in m_GetColumnBindings");
    return hr;
  }
  hr = columnsInfo->GetColumnInfo(&b.columns, &b.info, &b.names);
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplpr", 37, "pIColumnsInfo->GetColumnInfo( &cCol, &pInfo,&pStringsBuffer )");
    zrdsplLogHResult(hr, "*E* CreateAccessor call failed in m_GetColumnBindings");
    return hr;
  }
  // Yields one binding per column in the order of the column information, so entry i of both
  // arrays describes the same column. The reading loop depends on that.
  b.rowSize = zrdsplLayoutColumns(b.info, b.columns, b.bindings);
  ComPtr<IAccessor> acc;
  hr = rowset->QueryInterface(IID_IAccessor, acc.PutVoid());
  if (FAILED(hr)) return hr;
  // Starts with all bindings and retries with one fewer. With 13 columns, if 13 and 12 are refused
  // and 11 accepted, bound becomes 11 and the fields of the last two columns keep the values the
  // record was constructed with. The row size stays that of the full layout, so the offsets do not
  // change.
  for (DBCOUNTITEM n = b.bindings.size(); n >= 1; --n) {
    hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, n, b.bindings.data(), b.rowSize, &b.accessor, nullptr);
    if (SUCCEEDED(hr)) {
      b.bound = n;
      break;
    }
    zrdsplLogHResult(hr, "*E* CreateAccessor call failed in m_GetColumnBindings");
  }
  // Success here does not promise an accessor. The caller has to test bound before it reads rows
  // or releases the accessor.
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------- layout

std::unique_ptr<CZRDSPLRecord> zrdsplNewRecord(WORD type) {
  switch (type) {
    case ZRDSPL_TYPE_CUBE: return std::make_unique<CZRDSPLCube>();
    case ZRDSPL_TYPE_DIMENSION: return std::make_unique<CZRDSPLDimension>();
    case ZRDSPL_TYPE_MEASURE: return std::make_unique<CZRDSPLMeasure>();
    case ZRDSPL_TYPE_HIERARCHY: return std::make_unique<CZRDSPLHierarchy>();
    case ZRDSPL_TYPE_LEVEL: return std::make_unique<CZRDSPLLevel>();
    // The kind is set here because no column rule for members fills it.
    case ZRDSPL_TYPE_MEMBER: {
      auto m = std::make_unique<CZRDSPLObject>();
      m->m_nKind = ZRDSPL_KIND_MEMBER;
      return m;
    }
    case ZRDSPL_TYPE_CATALOG: return std::make_unique<CZRDSPLCatalog>();
    default: return nullptr;
  }
}


// Gives the space a column needs once converted to text, not its native size: 32 for numbers, 64
// for dates and GUIDs. A string column declared as 8000 gets 5000, one declared as 40 gets 40.
DBLENGTH zrdsplColumnMaxLength(DBTYPE type, DBLENGTH size) {
  // Tested before the type, so even a numeric column whose size is unknown gets the full text
  // limit.
  if (size == kUnknownColumnSize) return kMostText;
  switch (type) {
    case DBTYPE_I2: case DBTYPE_I4: case DBTYPE_R4: case DBTYPE_R8: case DBTYPE_CY: case DBTYPE_ERROR:
    case DBTYPE_BOOL: case DBTYPE_DECIMAL: case DBTYPE_I1: case DBTYPE_UI1: case DBTYPE_UI2:
    case DBTYPE_UI4: case DBTYPE_I8: case DBTYPE_UI8: case DBTYPE_NUMERIC:
      return 32;
    case DBTYPE_DATE: case DBTYPE_GUID: case DBTYPE_DBDATE: case DBTYPE_DBTIMESTAMP:
      return 64;
    case DBTYPE_BSTR: case DBTYPE_STR: case DBTYPE_WSTR:
      return std::min(size, kMostText);
    case DBTYPE_BYTES:
      // The limit applies to the bytes before doubling: 100 bytes need 200 characters, and the
      // largest result is 10000.
      return 2 * std::min(size, kMostText);  // two hexadecimal characters a byte
    default:
      // Also empty and null columns, which the standard rowsets never have.
      return kMostText;
  }
}

DBLENGTH zrdsplLayoutColumns(const DBCOLUMNINFO *columns, DBORDINAL count, std::vector<DBBINDING> &bindings) {
  bindings.clear();
  DBLENGTH start = 0;
  for (DBORDINAL i = 0; i < count; ++i) {
    DBLENGTH most = zrdsplColumnMaxLength(columns[i].wType, columns[i].ulColumnSize);
    bindings.push_back(MakeBinding(columns[i].iOrdinal, DBTYPE_STR, most, start + kTextAt, start, start + kStatusAt));
    // Rounds the next block up to a multiple of 8 so that its leading fields stay aligned. A first
    // column of 32 gives (0 + 32 + 10 + 7) = 49, rounded down to 48, which still lies past the 42
    // bytes used. The second block then has its status at 52 and its text at 58.
    start = (start + most + kTextAt + 7) & ~DBLENGTH{7};
  }
  return start;
}

// ---------------------------------------------------------------- reader

WORD CZRDSPLDatabase::LogConnection() const {
  // Log lines name one connection: the first key of the map, or 0 while no connection is
  // registered.
  return m_pConnectionNumbers.empty() ? 0 : m_pConnectionNumbers.begin()->first;
}

// The block pointer must already point at this column's part of the row, since the offsets are
// added to it directly. The index selects the binding, and the column must be the one that binding
// was made from.
HRESULT CZRDSPLDatabase::m_GetStruct(WORD type, const BYTE *block, const DBCOLUMNINFO *column,
                                     const DBBINDING *bindings, size_t index, CZRDSPLRecord *record) {
  DBSTATUS status = 0;
  std::memcpy(&status, block + kStatusAt, sizeof status);
  const char *value = nullptr;
  // For other statuses, such as a null column or a failed conversion, value stays null and the
  // filler stores its empty value. The buffer's text is not looked at then.
  if ((status == DBSTATUS_S_OK || status == DBSTATUS_S_TRUNCATED) && bindings[index].wType == DBTYPE_STR)
    value = reinterpret_cast<const char *>(block + kTextAt);
  if (type > ZRDSPL_TYPE_CATALOG) return E_FAIL;
  RuleTable table = RulesOf(type);
  try {
    const ColumnRule *rule = nullptr;
    // A named column is matched by name alone, ignoring case. If the name is not in the table the
    // column is skipped, even when its ordinal would match an entry, so a provider may add or
    // reorder columns.
    if (column->pwszName) {
      std::string name = zrdsplWideToAnsi(column->pwszName, -1);
      for (size_t i = 0; i < table.count && !rule; ++i)
        if (strcasecmp(table.rules[i].name, name.c_str()) == 0) rule = &table.rules[i];
    } else {
      for (size_t i = 0; i < table.count && !rule; ++i)
        if (table.rules[i].number == column->iOrdinal) rule = &table.rules[i];
    }
    // An unknown or ignored column is not an error, and the record is simply left as it was.
    if (rule && rule->fill) rule->fill(*record, value);
  } catch (const std::bad_alloc &) {
    zrdsplLogHResult(E_OUTOFMEMORY, "\n\t*E* Memory allocation failure in m_GetStruct\n");
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CZRDSPLDatabase::m_FetchObjList(IRowset *rowset, WORD type, WORD maximum, WORD *count, RecordList &list) {
  if (!rowset) return E_FAIL;
  CZRDSPLDepth depth(m_pDriver);
  ZRDSPL_BOUND_COLUMNS b;
  HRESULT hr = m_GetColumnBindings(rowset, b);
  const std::vector<DBBINDING> &bindings = b.bindings;
  DBCOUNTITEM bound = b.bound;
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 259,
                        "m_GetColumnBindings( pIRowset , &pColInfo , &pwszBuff , &cCol , rgBind , &cBind , "
                        "&hAccessor , &cbRowSize )");
  } else if (bound > 0) {
    std::vector<BYTE> row;
    try {
      // The extra byte keeps the buffer from being empty even if the row size were 0. An empty
      // buffer therefore means that the allocation failed, which is what the initial value of stop
      // tests.
      row.resize(b.rowSize + 1);
    } catch (const std::bad_alloc &) {
      zrdsplLogHResult(E_OUTOFMEMORY, "\n\t*E* Memory allocation failure in m_FetchObjList\n");
    }
    size_t handled = 0;
    // Setting stop ends both loops, but the code after the row loop still runs, so the handles of
    // the current chunk are released even when only some of its rows were read.
    bool stop = row.empty();
    while (!stop) {
      DBCOUNTITEM obtained = 0;
      HROW *rows = nullptr;
      // With rows passed as null the provider allocates the handle array itself, and CoTaskMemFree
      // must free it on the normal path and when no rows came.
      HRESULT got = rowset->GetNextRows(0, 0, NUMROWS_CHUNK, &obtained, &rows);
      if (FAILED(got)) {
        zrdsplLogFailedCall(kModule, 286, "pIRowset->GetNextRows( NULL, 0, NUMROWS_CHUNK, &cRowsObtained, &rghRows )");
        break;
      }
      if (obtained == 0) {
        CoTaskMemFree(rows);
        break;
      }
      for (DBCOUNTITEM r = 0; r < obtained && !stop; ++r) {
        // The buffer is reused for each row; clearing it keeps bytes of the previous row from
        // showing through where the provider writes less.
        std::fill(row.begin(), row.end(), BYTE{0});
        if (FAILED(rowset->GetData(rows[r], b.accessor, row.data()))) {
          zrdsplLogFailedCall(kModule, 308, "pIRowset->GetData(rghRows[iRow],hAccessor,pData )");
          stop = true;
          break;
        }
        std::unique_ptr<CZRDSPLRecord> record;
        try {
          record = zrdsplNewRecord(type);
        } catch (const std::bad_alloc &) {
        }
        // Covers both a type without a record class and a failed allocation, as the exception
        // above is swallowed and leaves the pointer null.
        if (!record) {
          stop = true;
          break;
        }
        bool filled = true;
        // Goes only as far as the accessor reaches; bindings beyond bound were dropped and their
        // blocks hold no data.
        for (DBCOUNTITEM i = 0; i < bound && filled; ++i) {
          if (FAILED(m_GetStruct(type, row.data() + bindings[i].obLength, &b.info[i], bindings.data(), i, record.get()))) {
            zrdsplLogFailedCall(kModule, 369,
                                "m_GetStruct( object_type , pColumn , pColInfo + iBind, rgBind , iBind , pMetaObj )");
            filled = false;
          }
        }
        if (!filled) {
          stop = true;
          break;
        }
        ++handled;
        // The limit is checked after the row was counted, so with a maximum of 5 the sixth row is
        // read, then discarded, and the list keeps 5. ZRDSPL_MAX_CHILD_RETRIEVE switches the limit
        // off.
        if (maximum != ZRDSPL_MAX_CHILD_RETRIEVE && handled > maximum) {
          stop = true;  // the record of this row is one too many
          break;
        }
        list.push_back(std::move(record));
      }
      // Rows go back before the next chunk is requested, since a provider that cannot hold rows
      // refuses GetNextRows while earlier ones are outstanding. This releases the rows only; the
      // array of handles is freed separately below.
      if (FAILED(rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr))) {
        zrdsplLogFailedCall(kModule, 392, "pIRowset->ReleaseRows(cRowsObtained, rghRows, NULL, NULL, NULL)");
        stop = true;
      }
      CoTaskMemFree(rows);
    }
  }
  *count = static_cast<WORD>(list.size());
  ComPtr<IAccessor> acc;
  HRESULT result = rowset->QueryInterface(IID_IAccessor, acc.PutVoid());
  // The accessor interface obtained above holds its own reference, so the rowset object survives
  // this reset and the accessor can still be released.
  if (rowset == m_pIRowset.Get()) m_pIRowset.Reset();
  if (SUCCEEDED(result) && bound > 0) {
    result = acc->ReleaseAccessor(b.accessor, nullptr);
    if (FAILED(result)) zrdsplLogHResult(result, "*E* Release Accessor failed");
  }
  // A binding failure takes precedence over the cleanup result. If only the cleanup failed, the
  // call still fails, and m_GetMemberRowset then discards the records read.
  return FAILED(hr) ? hr : result;
}

HRESULT CZRDSPLDatabase::m_GetMemberRowset(const GUID &schema, CZRDSPLRestrictions *restrictions, WORD maximum,
                                           WORD *count, RecordList *records) {
  WORD type = zrdsplGetSchemaType(schema);
  if (!m_pDriver) return 3;
  CZRDSPLDepth depth(m_pDriver);
  zrdsplLogLine(m_pDriver->Depth(), ZRDSPL_LOG_SCHEMA, ">>> m_GetMemberRowset");
  records->clear();
  *count = 0;
  HRESULT hr = E_FAIL;
  // Property and other schemas have no record class, so they are not requested; hr keeps its
  // initial E_FAIL and the failure path below runs.
  if (m_pIDBSchemaRowset && type != ZRDSPL_TYPE_PROPERTY && type != ZRDSPL_TYPE_OTHER) {
    zrdsplStartClock();
    // Without restrictions the provider gets a count of 0 and a null array, which asks for the
    // whole schema rowset.
    hr = m_pIDBSchemaRowset->GetRowset(nullptr, schema, restrictions ? restrictions->cRestrictions : 0,
                                       restrictions ? restrictions->pRgRestrictions.get() : nullptr, IID_IRowset, 0,
                                       nullptr, reinterpret_cast<IUnknown **>(m_pIRowset.Put()));
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, 67,
                          "m_pIDBSchemaRowset->GetRowset( NULL , guidSchema , prestrict->cRestrictions , "
                          "prestrict->pRgRestrictions , IID_IRowset , 0 , NULL , (IUnknown **) &m_pIRowset)");
    } else {
      // Rows are collected in a local list and moved to the caller only on success, so a failure
      // part of the way leaves the caller's list empty.
      RecordList list;
      // A second reference for the duration of the fetch, because m_FetchObjList resets the member
      // when it is handed that same rowset.
      ComPtr<IRowset> rowset = m_pIRowset;
      hr = m_FetchObjList(rowset.Get(), type, maximum, count, list);
      m_pIRowset.Reset();
      if (FAILED(hr)) {
        zrdsplLogFailedCall(kModule, 77, "m_FetchObjList( m_pIRowset ,object_type ,object_max_num , object_num , &List)");
      } else {
        // Logged after the fetch, so the time covers reading the rows as well as the request.
        zrdsplLogTiming(m_pDriver->Depth(), "\t*T* c%d IDBSchemaRowset()", 1, LogConnection());
        *records = std::move(list);
        return S_OK;
      }
    }
  }
  m_pIRowset.Reset();
  zrdsplLogHResult(hr, "\n\t*E* Failure in m_GetMemberRowset\n");
  zrdsplLogText("*E* Failure in m_GetMemberRowset\n");
  return hr;
}

// Returns 0 when the provider lists the schema, and 3 when it does not, when the query fails, or
// when there is no driver or schema interface.
WORD CZRDSPLDatabase::m_GetSchemaDefs(const GUID &schema) {
  if (!m_pDriver) return 3;
  if (!m_pIDBSchemaRowset) {
    zrdsplLogText("*E* Failure in m_GetSchemaDefs\n");
    return 3;
  }
  ULONG n = 0;
  // Both arrays start as null so that the two frees at the end are harmless when the call fails
  // before allocating anything.
  GUID *guids = nullptr;
  ULONG *support = nullptr;
  zrdsplStartClock();
  HRESULT hr = m_pIDBSchemaRowset->GetSchemas(&n, &guids, &support);
  WORD result = 3;
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 778, "m_pIDBSchemaRowset->GetSchemas(&cSchemas,&rgGuid,&rgRestrictionSupport)");
  } else {
    zrdsplLogTiming(m_pDriver->Depth(), "\t*T* c%d IDBSchemaRowset(GetSchemas)", 1, LogConnection());
    for (ULONG i = 0; i < n && result != 0; ++i)
      if (guids[i] == schema) result = 0;
    if (result != 0) zrdsplLogText("*E* Schema is not supported by the OLE DB provider\n");
  }
  if (result != 0) zrdsplLogText("*E* Failure in m_GetSchemaDefs\n");
  CoTaskMemFree(guids);
  CoTaskMemFree(support);
  return result;
}

// Kind 5 and "[Time]" become "5[Time]". The kind must be a single digit for m_SplitKindPrefix to
// recover it, as that takes off one character only.
void CZRDSPLDatabase::m_AddKindPrefix(WORD kind, std::string &name) { name = std::to_string(kind) + name; }

void CZRDSPLDatabase::m_SplitKindPrefix(WORD *kind, std::string &name) {
  // An empty name leaves the kind unwritten, so the caller must have given it a value beforehand.
  if (name.empty()) return;
  // A leading bracket means that the name carries no prefix: the kind is 0 and the name stays
  // whole.
  if (name[0] == '[') {
    *kind = 0;
    return;
  }
  *kind = (name[0] >= '0' && name[0] <= '9') ? static_cast<WORD>(name[0] - '0') : 0;
  // Removes the prefix character just read, so "5[Time]" gives kind 5 and "[Time]".
  name.erase(0, 1);
}
