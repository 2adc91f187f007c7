/*
 * Answers a cross-tab query: one MDX statement is built from zero-terminated lists of category
 * ids, run, and its dataset read into one result per cell. zrdsplVQuery checks the arguments and
 * then takes a CZRDSPLVQuery through logging, generating and fetching, each step run after the one
 * before it succeeded. Lists of two or more ids become axes, while single ids can go to the WHERE
 * clause. The axis counters set by the constructor are used up while the text is written, so an
 * object generates its statement once. The dataset reader also serves the zero check.
 */
#include "ZrdsplVQuery.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "ZrdsplCells.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplFrame.h"
#include "ZrdsplLog.h"
#include "ZrdsplSchema.h"
#include "ZrdsplStrings.h"

using namespace vqole;

namespace {

constexpr char kModule[] = "zrdsplvq";
constexpr DWORD kStatusMeasure = 0x2, kStatusNoAll = 0x200;
// Categories of kind 3 are taken as members too.
constexpr WORD kKindMemberToo = 3;
// A GetCellData result accepted besides success.
constexpr HRESULT kCellDataAccepted = static_cast<HRESULT>(0x800A07FAu);

int DepthOf(const CZRDSPLDatabase *database) {
  return database && database->m_pDriver ? database->m_pDriver->Depth() : 0;
}

const CZRDSPLObject *ObjectOf(const CZRDSPLDatabase *database, DWORD id) {
  auto it = database->m_pMapCatId.find(id);
  return it == database->m_pMapCatId.end() ? nullptr : it->second.get();
}

const CZRDSPLDimension *DimensionOf(const CZRDSPLDatabase *database, DWORD id) {
  auto it = database->m_pMapDimId.find(id);
  return it == database->m_pMapDimId.end() ? nullptr : it->second.get();
}

}  // namespace

// Multiplies the lengths of the lists: 2, 1 and 3 ids make 6 cells. The test after each product
// stops the count before it can grow far past the limit, so 300 by 300 returns 65536 instead of
// 90000. Null axes give 1, the empty product.
size_t zrdsplQueryCellCount(const ZRDS_ID *const *axes) {
  size_t cells = 1;
  for (size_t l = 0; axes && axes[l]; ++l) {
    size_t n = 0;
    while (axes[l][n]) ++n;
    cells *= n;
    if (cells > ZRDSPL_MAX_QUERY_CELLS) return ZRDSPL_MAX_QUERY_CELLS + 1;
  }
  return cells;
}

// Converts an empty VARIANT like a provider's value, so the settings decide in one place what a
// missing cell reads as.
void zrdsplEmptyCell(const ZRDSPL_CELL_SETTINGS &settings, ZRDS_RESULT *result) {
  VARIANT empty;
  VariantInit(&empty);
  zrdsplConvertCellValue(&settings, &empty, 0, result);
}

// ---------------------------------------------------------------- the query object

CZRDSPLVQuery::CZRDSPLVQuery(CZRDSPLDatabase *database, const ZRDS_ID *const *axes)
    : m_pAxes(axes), m_pDatabase(database) {
  m_nCells = static_cast<WORD>(zrdsplQueryCellCount(axes));
  SHORT multi = 0;
  for (size_t l = 0; axes && axes[l]; ++l)
    if (axes[l][0] && axes[l][1]) ++multi;
  // A maximum of 0 sets no limit. With 5 lists of two or more ids and 3 supported axes, 2 cross
  // joins are opened and 3 axis numbers remain to be given out.
  SHORT supported = database ? static_cast<SHORT>(database->m_nMaxAxes) : 0;
  m_nCrossJoins = supported != 0 && multi > supported ? static_cast<SHORT>(multi - supported) : 0;
  m_nAxisNumber = static_cast<SHORT>(multi - m_nCrossJoins);
  // The openings go in front because the joins nest to the left: CROSSJOIN ( CROSSJOIN ( {A},
  // {B}), {C} ).
  for (SHORT i = 0; i < m_nCrossJoins; ++i) m_command += " CROSSJOIN ( ";
  m_nCrossJoinsOpened = m_nCrossJoins;
}

CZRDSPLVQuery::~CZRDSPLVQuery() { m_pIMDDataset.Reset(); }

// Only logs: it returns S_OK also for an unknown category, since m_GenerateQuery looks each one up
// again and fails there.
HRESULT CZRDSPLVQuery::m_PrintQueryContext() {
  int d = DepthOf(m_pDatabase);
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, ">>> PrintQueryContext (VQuery Crosstab)\n");
  if (!m_pDatabase) {
    zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "\t*E* Unable to load the specified database\n");
    return S_OK;
  }
  for (size_t l = 0; m_pAxes && m_pAxes[l]; ++l) {
    for (size_t k = 0; m_pAxes[l][k]; ++k) {
      const CZRDSPLObject *c = ObjectOf(m_pDatabase, m_pAxes[l][k]);
      if (!c) {
        zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "\tCategory %u *NOT FOUND*\n", static_cast<unsigned>(m_pAxes[l][k]));
        return S_OK;
      }
      zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "\t#%u \"%-15s\" ", static_cast<unsigned>(c->m_rec.id),
                    c->m_strCaption.c_str());
    }
  }
  return S_OK;
}

// A dimension is named by its root member, a hierarchy by its default member and a member by its
// unique name. A missing dimension or hierarchy leaves the switch and is logged as not found.
bool CZRDSPLVQuery::MdxName(const CZRDSPLObject &c, std::string *name) const {
  int d = DepthOf(m_pDatabase);
  const CZRDSPLDimension *dim = DimensionOf(m_pDatabase, c.m_rec.dimensionId);
  switch (c.m_nKind) {
    case ZRDSPL_KIND_DIMENSION:
      if (!dim) break;
      *name = dim->m_strRootMember;
      return true;
    case ZRDSPL_KIND_MEMBER:
    case kKindMemberToo:
      *name = c.m_strUniqueName;
      return true;
    case ZRDSPL_KIND_HIERARCHY: {
      if (!dim) break;
      DWORD id = c.m_rec.id;  // the record is packed
      auto h = dim->m_pMapHierarchyId.find(id);
      if (h == dim->m_pMapHierarchyId.end()) break;
      *name = h->second->DEFAULT_MEMBER;
      return true;
    }
    default:
      // An empty name would change what the statement asks; a level has no
      // cell of its own.
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* VQuery: category #%u is a %s and names no cell\n",
                    static_cast<unsigned>(c.m_rec.id), c.m_nKind == ZRDSPL_KIND_LEVEL ? "level" : "category of no kind");
      return false;
  }
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "\tCategory %u is not found in the database cache\n",
                static_cast<unsigned>(c.m_rec.id));
  return false;
}

void CZRDSPLVQuery::TestIntersection(const ZRDS_ID *list, const CZRDSPLObject &first, std::vector<DWORD> &used) {
  DWORD dimension = first.m_rec.dimensionId;
  // A list holding just the dimension's root neither takes a slot nor raises the flag. With lists
  // {P1} and {P2} of dimension 7, the first stores 7 and the second finds it and sets
  // m_bNoIntersection.
  bool counts = first.m_rec.id != dimension || list[1] != 0;
  for (DWORD &slot : used) {
    if (slot == dimension) {
      if (counts) m_bNoIntersection = 1;
      return;
    }
    if (slot == 0) {
      if (counts) slot = dimension;
      return;
    }
  }
}

// Counts the joins down: with 2 joins and lists A, B and C, A closes with "},", B with "}),"
// ending the inner join, and C with "}" and ")" ending the outer one. Once the joins are used up,
// the axis number is lowered before it is written, so 3 axes come out as AXIS(2), AXIS(1) and
// AXIS(0).
void CZRDSPLVQuery::CloseAxisSet(std::string &axis, bool &parenthesisOpen) {
  if (m_nCrossJoins != 0) {
    axis += m_nCrossJoins == m_nCrossJoinsOpened ? "},\n" : "}),\n";
    --m_nCrossJoins;
    return;
  }
  axis += "}\n";
  if (parenthesisOpen) {
    axis += ")\n";
    parenthesisOpen = false;
  }
  // The last list thus lands on AXIS(0), whose coordinate runs fastest in cell ordinals, so the
  // cells come in the order of the lists' cross product. With lists of 2 and 3 ids, ordinal 4 is
  // the second id of the first list with the second id of the other.
  --m_nAxisNumber;
  axis += " ON AXIS(" + std::to_string(m_nAxisNumber) + ")";
  ++m_nAxesWritten;
}

HRESULT CZRDSPLVQuery::m_GenerateQuery() {
  CZRDSPLDriver *driver = m_pDatabase ? m_pDatabase->m_pDriver : nullptr;
  if (!driver) {
    zrdsplLogLine(0, ZRDSPL_LOG_ALWAYS, "\n\t*E* Unable to load CZRDSPLDriver\n");
    return E_FAIL;
  }
  CZRDSPLDepth depth(driver);
  int d = driver->Depth();
  std::vector<DWORD> used;
  try {
    used.assign(m_pDatabase->m_nDimensions, 0);
  } catch (const std::bad_alloc &) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Memory exception in CZRDSPLVQuery.m_GenerateQuery\n");
    return E_OUTOFMEMORY;
  }
  auto notFound = [&](DWORD id) {
    zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "\tCategory %u is not found in the database cache\n",
                  static_cast<unsigned>(id));
    return E_FAIL;
  };
  bool sapBw = m_pDatabase->m_strProvider == "MDRMSAP";
  bool parenthesisOpen = m_nCrossJoins != 0;
  // The first pass writes the lists of two or more ids, the second the single ones. Two passes are
  // needed because a single id may take an axis only when no longer list has one.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t l = 0; m_pAxes[l]; ++l) {
      const ZRDS_ID *list = m_pAxes[l];
      const CZRDSPLObject *first = ObjectOf(m_pDatabase, list[0]);
      if (!first || !DimensionOf(m_pDatabase, first->m_rec.dimensionId)) return notFound(list[0]);
      bool multi = list[1] != 0;
      // Tested for the MDRMSAP provider alone, and no further once the flag is raised. The
      // statement is still finished, but m_FetchCellValue does not run it.
      if (pass == 0 && sapBw && !m_bNoIntersection) TestIntersection(list, *first, used);
      std::string axis;
      for (size_t k = 0; list[k]; ++k) {
        const CZRDSPLObject *c = ObjectOf(m_pDatabase, list[k]);
        if (!c) return notFound(list[k]);
        std::string name;
        if (!MdxName(*c, &name)) return E_FAIL;
        bool measure = (c->m_rec.status & kStatusMeasure) != 0;
        if ((pass == 0 && multi) || (pass == 1 && m_nAxesWritten == 0 && !measure)) {
          // Without longer lists the constructor left this at 0; 1 lets CloseAxisSet write
          // AXIS(0). Single members M, P and Q, with M a measure, put P on the axis and leave M
          // and Q for the WHERE clause.
          if (pass == 1 && k == 0) m_nAxisNumber = 1;
          if (k == 0) axis += m_nAxesWritten ? ",\n{\n" : "{\n";
          axis += name;
          if (list[k + 1]) axis += ",\n";
          else CloseAxisSet(axis, parenthesisOpen);
        } else if (pass == 1 && !multi && !(c->m_rec.status & kStatusNoAll) && c->m_nKind != ZRDSPL_KIND_DIMENSION) {
          // A dimension root is left out of the tuple: MDX takes a dimension that is not mentioned
          // at its default member.
          m_where += name + ",\n";
          ++m_nSlicers;
        }
      }
      m_command += axis;
    }
  }
  // Each entry ends in a comma and a line break, so a comma next to last is the surplus one. With
  // no entries that place holds "(" and stays.
  if (m_where.size() >= 2 && m_where[m_where.size() - 2] == ',') m_where[m_where.size() - 2] = ' ';
  m_where += ")\n";
  m_command += "\nFROM \n ";
  // The cube name is bracketed like every name the driver writes itself.
  zrdsplAppendBracketed(m_command, m_pDatabase->m_strCube.c_str());
  if (m_nSlicers) m_command += m_where;
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, ">>> GenerateQuery (Server Query):\n");
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "%s",
                "--------------------- MDX begin --------------------------------------------------");
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "%s", m_command.c_str());
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, "%s",
                "--------------------- MDX end ----------------------------------------------------");
  return S_OK;
}

HRESULT CZRDSPLVQuery::m_FetchCellValue(ZRDS_RESULT *results) {
  CZRDSPLDriver *driver = m_pDatabase ? m_pDatabase->m_pDriver : nullptr;
  if (!driver) {
    zrdsplLogLine(0, ZRDSPL_LOG_ALWAYS, "\n\t*E* Unable to load CZRDSPLDriver\n");
    return 3;
  }
  CZRDSPLDepth depth(driver);
  int d = driver->Depth();
  zrdsplLogLine(d, ZRDSPL_LOG_QUERIES, ">>> FetchCellValue:\n");
  ZRDSPL_CELL_SETTINGS settings = m_pDatabase->CellSettings();
  // No statement is run: the members cannot meet, so each cell is filled as empty and the query
  // succeeds.
  if (m_bNoIntersection) {
    for (WORD i = 0; i < m_nCells; ++i) zrdsplEmptyCell(settings, &results[i]);
    zrdsplLogLine(d, ZRDSPL_LOG_QUERIES,
                  "*W* MDX query is invalid there are no intersection between requested members.");
    return S_OK;
  }
  zrdsplStartClock();
  HRESULT hr = zrdsplExecCommand(m_pDatabase->m_pICommandText, m_command, m_pIMDDataset.Put());
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 704, "zrdsplExecCommand(m_pDatabase->m_pICommandText , &m_command , &m_pIMDDataset)");
  } else {
    hr = FetchCellValue(m_pDatabase, m_pIMDDataset.Get(), results, m_nCells);
    m_pIMDDataset.Reset();
    if (FAILED(hr)) zrdsplLogFailedCall(kModule, 710, "FetchCellValue( m_pDatabase , m_pIMDDataset , pResult)");
  }
  zrdsplLogTiming(d, "\t*T* c%d IMDDataset()", 1, m_pDatabase->LogConnection());
  if (FAILED(hr)) zrdsplLogHResult(hr, "\n*E* m_FetchCellValue failure\n");
  return hr;
}

// ---------------------------------------------------------------- reading a dataset

HRESULT zrdsplDatasetCellCount(IMDDataset *dataset, size_t *cells) {
  *cells = 0;
  DBCOUNTITEM axes = 0;
  MDAXISINFO *info = nullptr;
  HRESULT hr = dataset->GetAxisInfo(&axes, &info);
  if (FAILED(hr)) return hr;
  size_t n = 1;
  // The last axis reported is the slicer and is not counted: axes of 4 and 3 coordinates plus the
  // slicer give 12. Writing a + 1 < axes also copes with 0 axes, where axes - 1 would wrap round.
  for (DBCOUNTITEM a = 0; a + 1 < axes; ++a) {
    DBCOUNTITEM c = info[a].cCoordinates;
    // The division tests the product before it is formed: for 300 by 300, 300 exceeds 65536 / 300
    // = 218, so the count becomes 65536, one past the limit.
    n = c != 0 && n > (ZRDSPL_MAX_QUERY_CELLS + 1) / c ? ZRDSPL_MAX_QUERY_CELLS + 1 : n * c;
  }
  *cells = n;
  dataset->FreeAxisInfo(axes, info);
  return S_OK;
}

HRESULT zrdsplReadCellValues(IMDDataset *dataset, const ZRDSPL_CELL_SETTINGS &settings, size_t cells,
                             const ZRDSPL_CELL_READ_LINES &lines, int depth,
                             const std::function<void(size_t, const ZRDS_RESULT &)> &take) {
  if (!dataset) return E_FAIL;
  size_t available = 0;
  HRESULT hr = zrdsplDatasetCellCount(dataset, &available);
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplq", 58, "pIMDDataset->GetAxisInfo( &cAxis, &rgAxisInfo )");
    return hr;
  }
  if (available != cells) {
    // Writing the dataset's cells would run past the caller's array, or
    // leave some of it unwritten.
    zrdsplLogLine(depth, ZRDSPL_LOG_ALWAYS, "\t*E* The dataset holds %zu cells where %zu were asked for\n", available,
                  cells);
    return E_FAIL;
  }
  ZRDSPL_BOUND_COLUMNS b;
  hr = GetColumnBindingsDataset(dataset, b);
  if (FAILED(hr)) {
    zrdsplLogFailedCall(lines.module, lines.bindings,
                        "GetColumnBindingsDataset( pIMDDataset, &pColInfo, &pwszBuff, &cCol, rgBind, &cBind, "
                        "&hAccessor, &cbRowSize)");
    return hr;
  }
  std::vector<BYTE> row(b.rowSize + 1);
  std::vector<VARIANT> values(b.bound);
  size_t read = 0;
  for (; read < cells; ++read) {
    std::fill(row.begin(), row.end(), BYTE{0});
    // Start and end are the same ordinal, so one call brings one cell, and a failure leaves the
    // earlier cells already handed to take.
    HRESULT got = dataset->GetCellData(b.accessor, read, read, row.data());
    if (FAILED(got) && got != kCellDataAccepted) {
      hr = got;
      break;
    }
    // All are initialised because the column loop may stop early and VariantClear below still
    // visits each one.
    for (VARIANT &v : values) VariantInit(&v);
    ZRDS_RESULT result{};
    // Stays as the result when no VALUE column is bound.
    zrdsplEmptyCell(settings, &result);
    bool value = false, formatted = false;
    for (DBCOUNTITEM i = 0; i < b.bound && !(value && formatted); ++i) {
      BYTE *slot = row.data() + b.bindings[i].obLength;
      // An unsuitable column leaves its value empty: the cell reads as empty.
      if (zrdsplGetCellValue(slot, b.bindings.data(), i, &values[i]) != 0)
        zrdsplLogFailedCall(lines.module, lines.cellValue, "zrdsplGetCellValue(pColumn, rgBind, iBind, &vdata[iBind])");
      zrdsplClearCellSlot(slot);
      std::string name = b.info[i].pwszName ? zrdsplWideToAnsi(b.info[i].pwszName, -1) : std::string();
      if (strcasecmp(name.c_str(), "VALUE") == 0) {
        zrdsplConvertCellValue(&settings, values.data(), i, &result);
        value = true;
      } else if (strcasecmp(name.c_str(), "FORMATTED_VALUE") == 0) {
        if (values[i].vt == VT_BSTR && zrdsplLogWants(ZRDSPL_LOG_QUERIES))
          zrdsplLogLine(depth, ZRDSPL_LOG_QUERIES, "#%.3d %s\n", static_cast<int>(read),
                        zrdsplWideToAnsi(values[i].bstrVal, static_cast<int>(SysStringLen(values[i].bstrVal))).c_str());
        formatted = true;
      }
    }
    for (VARIANT &v : values) VariantClear(&v);
    take(read, result);
  }
  zrdsplLogLine(depth, ZRDSPL_LOG_QUERIES, "(%d cells retrieved)\n", static_cast<int>(read));
  ComPtr<IAccessor> acc;
  HRESULT released = dataset->QueryInterface(IID_IAccessor, acc.PutVoid());
  if (FAILED(released))
    zrdsplLogFailedCall(lines.module, lines.queryAccessor,
                        "pIMDDataset->QueryInterface( IID_IAccessor, (void **) &pIAccessor )");
  else if (FAILED(released = acc->ReleaseAccessor(b.accessor, nullptr)))
    zrdsplLogFailedCall(lines.module, lines.releaseAccessor, "pIAccessor->ReleaseAccessor( hAccessor, NULL )");
  // A read error comes first; otherwise a failed release is reported even though the cells were
  // delivered.
  return FAILED(hr) ? hr : released;
}

HRESULT FetchCellValue(CZRDSPLDatabase *database, IMDDataset *dataset, ZRDS_RESULT *results, size_t cells) {
  if (!database || !database->m_pDriver) return 3;
  if (!dataset) return E_FAIL;
  CZRDSPLDepth depth(database->m_pDriver);
  static constexpr ZRDSPL_CELL_READ_LINES kLines{"zrdsplq", 83, 135, 175, 176};
  // No exception leaves this block: lack of memory, for one, becomes E_FAIL and takes the caller's
  // normal failure path.
  try {
    return zrdsplReadCellValues(dataset, database->CellSettings(), cells, kLines, database->m_pDriver->Depth(),
                                [&](size_t i, const ZRDS_RESULT &r) { results[i] = r; });
  } catch (...) {
    return E_FAIL;
  }
}

// ---------------------------------------------------------------- the entry point

namespace {

void MarkFailed(ZRDS_RESULT *results, size_t cells) {
  for (size_t i = 0; i < cells; ++i) {
    results[i] = ZRDS_RESULT{};
    results[i].status = ZRDS_CELL_ERROR;
  }
}

}  // namespace

ZRDS_STATUS zrdsplVQuery(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *const *axes, struct ZRDS_RESULT *results) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_VQUERY);
  if (!frame.Enter(ZRDSPL_LOG_QUERIES, "==== zrdsplVQuery c%u\n", static_cast<unsigned>(connection))) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  int d = driver->Depth();
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  // Refusals up to the construction of the query return ZRDS_FAILED and write no results; later
  // ones mark the cells and return ZRDS_OK.
  if (!model || !axes || !results) return ZRDS_FAILED;
  size_t cells = zrdsplQueryCellCount(axes);
  if (cells > ZRDSPL_MAX_QUERY_CELLS) {
    // The 16-bit count could not even mark the cells of such a query.
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* VQuery: the query has more than %zu cells\n", ZRDSPL_MAX_QUERY_CELLS);
    driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    return ZRDS_FAILED;
  }
  try {
    CZRDSPLVQuery query(model, axes);
    // A maximum of 1 or 2 axes is refused; 0, which sets no limit, passes.
    if (model->m_nMaxAxes != 0 && model->m_nMaxAxes < 3) {
      MarkFailed(results, query.m_nCells);
      driver->m_error.SetError(ZRDSPL_MSG_AXES);
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* VQuery: number of supported MDX axes is less than 3\n");
      return ZRDS_OK;
    }
    HRESULT hr = query.m_PrintQueryContext();
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, 99, "Vquery.m_PrintQueryContext()");
    } else if (FAILED(hr = query.m_GenerateQuery())) {
      zrdsplLogFailedCall(kModule, 101, "Vquery.m_GenerateQuery()");
    } else if (FAILED(hr = query.m_FetchCellValue(results))) {
      zrdsplLogFailedCall(kModule, 103, "Vquery.m_FetchCellValue(result)");
    }
    if (FAILED(hr)) {
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      MarkFailed(results, query.m_nCells);
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* VQuery internal error\n");
    }
  } catch (const std::bad_alloc &) {
    driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    // The query object is gone here, so the count taken before the try block is used.
    MarkFailed(results, cells);
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* VQuery internal error\n");
  }
  // A query that failed after its arguments were accepted answers through
  // its cells and the error number.
  return ZRDS_OK;
}
