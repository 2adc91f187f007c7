/*
 * Finds which row and column tuples of a request hold no data and flags them. The request's tuples
 * are put in a canonical matrix and turned into an MDX statement; the tuples on its dataset's axes
 * go through the same routine into a second matrix, and a request tuple is looked up there.
 * Optionally the cells are read too, and result tuples without a nonzero number are wiped before
 * the comparison. Each step uses what the one before it left in CZRDSPLZeroCheck, so the order of
 * calls in zrdsplZeroCheck is fixed.
 */
#include "ZrdsplZeroCheck.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ZrdsplCells.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplFrame.h"
#include "ZrdsplLog.h"
#include "ZrdsplSchema.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "ZrdsplVQuery.h"

using namespace vqole;

namespace {

constexpr char kModule[] = "zrdsplzc";
constexpr size_t kMaxAxisDimensions = 256;
constexpr WORD kKindMemberToo = 3;
constexpr DBROWCOUNT kRowsAtOnce = 20;

bool IsMember(WORD kind) { return kind == ZRDSPL_KIND_MEMBER || kind == kKindMemberToo; }

const CZRDSPLObject *ObjectOf(const CZRDSPLDatabase *database, DWORD id) {
  auto it = database->m_pMapCatId.find(id);
  return it == database->m_pMapCatId.end() ? nullptr : it->second.get();
}

int DepthOf(const CZRDSPLDriver *driver) { return driver ? driver->Depth() : 0; }

// The tuples of one axis in canonical order; 0, 2 or 3 as the routine says.
WORD BuildAxis(WORD connection, ZRDS_HDRV driver, const ZRDS_ID *context, DWORD count, const ZRDS_ID *tuples,
               DWORD *width, std::vector<std::vector<DWORD>> &matrix) {
  // Looks the category up through zrdsplGetCategory; an id for which that does not succeed ends
  // the build with status 2.
  auto dimensionOf = [&](ZRDS_ID id, DWORD *dimension) {
    ZRDS_CATEGORY c{};
    if (zrdsplGetCategory(driver, connection, id, &c) != ZRDS_OK) return false;
    *dimension = c.dimensionId;
    return true;
  };
  std::vector<DWORD> dims;
  std::vector<std::vector<std::pair<DWORD, DWORD>>> members(count);  // {category, dimension}
  // The tuples stand one after the other, each ended by 0: with a count of 2, 11 21 0 12 0 is read
  // as {11, 21} and {12}. The inner loop stops at the 0 and the outer step passes it.
  const ZRDS_ID *p = tuples;
  for (DWORD t = 0; t < count; ++t, ++p) {
    for (; *p; ++p) {
      DWORD d = 0;
      if (!dimensionOf(*p, &d)) return 2;
      members[t].push_back({*p, d});
      if (std::find(dims.begin(), dims.end(), d) == dims.end()) {
        if (dims.size() == kMaxAxisDimensions) return 3;
        dims.push_back(d);
      }
    }
  }
  // Every dimension collected is sorted and kept, also when the tuples span
  // more of them than the longest tuple has.
  std::sort(dims.begin(), dims.end());
  std::vector<std::pair<DWORD, DWORD>> fill;  // context categories with their dimensions
  for (const ZRDS_ID *c = context; c && *c; ++c) {
    DWORD d = 0;
    if (!dimensionOf(*c, &d)) return 2;
    fill.push_back({*c, d});
  }
  // Each row starts as the sorted dimension ids, a dimension's id also standing for its root. Say
  // 11 and 12 are of dimension 1, 21 and 22 of dimension 2: tuples {11, 21} and {12} with 22 in
  // the context give rows {11, 21} and {12, 22}. Without a context category the second row is {12,
  // 2}.
  matrix.assign(count, dims);
  for (DWORD t = 0; t < count; ++t) {
    std::vector<DWORD> &row = matrix[t];
    // The position follows from the dimension and not from the order in the tuple, so the same
    // members give the same row in whatever order they were listed. dims holds each dimension
    // seen, so lower_bound finds the exact one.
    for (auto [category, d] : members[t]) row[std::lower_bound(dims.begin(), dims.end(), d) - dims.begin()] = category;
    for (size_t s = 0; s < row.size(); ++s) {
      // Still the root here, whether the tuple left the dimension out or named the root itself;
      // the first context category of that dimension replaces it.
      if (row[s] != dims[s]) continue;
      for (auto [category, d] : fill)
        if (d == dims[s]) {
          row[s] = category;
          break;
        }
    }
  }
  *width = static_cast<DWORD>(dims.size());
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- tuple matrices

WORD zrdsplBuildTupleMatrices(WORD connection, ZRDS_HDRV driver, const ZRDS_ID *context, DWORD rowCount,
                              const ZRDS_ID *rowTuples, DWORD columnCount, const ZRDS_ID *columnTuples,
                              ZRDSPL_TUPLE_MATRICES *matrices) {
  if (!matrices) return 3;
  // Starts from empty matrices, so an axis without a count or tuples keeps an empty one.
  zrdsplFreeTupleMatrices(matrices);
  WORD status = 0;
  try {
    if (rowCount && rowTuples) status = BuildAxis(connection, driver, context, rowCount, rowTuples, &matrices->rowWidth, matrices->rows);
    if (status == 0 && columnCount && columnTuples)
      status = BuildAxis(connection, driver, context, columnCount, columnTuples, &matrices->columnWidth, matrices->columns);
  } catch (const std::bad_alloc &) {
    status = 3;
  }
  // A failure on either axis clears both, so the caller is not left with half a result.
  if (status != 0) {
    zrdsplFreeTupleMatrices(matrices);
    return status;
  }
  matrices->rowCount = static_cast<DWORD>(matrices->rows.size());
  matrices->columnCount = static_cast<DWORD>(matrices->columns.size());
  return 0;
}

WORD zrdsplFreeTupleMatrices(ZRDSPL_TUPLE_MATRICES *matrices) {
  if (!matrices) return 3;
  *matrices = ZRDSPL_TUPLE_MATRICES{};
  return 0;
}

WORD zrdsplMarkSuppressed(DWORD type, const ZRDSPL_TUPLE_MATRICES *request, const ZRDSPL_TUPLE_MATRICES *result,
                          ZRDS_ZERO_RESULT *flags) {
  if (!request || !result || !flags) return 3;
  if (type != ZRDSPL_ZC_ROWS && type != ZRDSPL_ZC_COLUMNS && type != ZRDSPL_ZC_BOTH) return 3;
  struct Axis {
    DWORD bit;
    const std::vector<std::vector<DWORD>> &asked, &back;
    DWORD askedWidth, backWidth;
    unsigned char *out;
  };
  const Axis axes[] = {
      {ZRDSPL_ZC_ROWS, request->rows, result->rows, request->rowWidth, result->rowWidth, flags->rowFlags},
      {ZRDSPL_ZC_COLUMNS, request->columns, result->columns, request->columnWidth, result->columnWidth,
       flags->columnFlags}};
  for (const Axis &a : axes) {
    if (!(type & a.bit) || !a.out) continue;
    // The default before any match; 1 means suppressed. With one axis asked, an empty answer flags
    // all its tuples; with both asked, an axis whose answer is empty gets 0 throughout.
    bool mark = type != ZRDSPL_ZC_BOTH || !a.back.empty();
    for (size_t t = 0; t < a.asked.size(); ++t) a.out[t] = mark ? 1 : 0;
    if (a.asked.empty() || a.back.empty()) continue;
    // Rows of different widths could never be equal, so this is reported as a failure and not as
    // suppression.
    if (a.askedWidth != a.backWidth) return 3;
    // Asked {11}, {12}, {13} and answered {11}, {13} gives the flags 0 1 0. A result row that
    // ClearZeroTuples set to zeros matches no asked tuple, so that tuple stays flagged.
    for (size_t t = 0; t < a.asked.size(); ++t)
      if (std::find(a.back.begin(), a.back.end(), a.asked[t]) != a.back.end()) a.out[t] = 0;
  }
  return 0;
}

// ---------------------------------------------------------------- the check

CZRDSPLZeroCheck::CZRDSPLZeroCheck(WORD connection, ZRDS_HDRV handle, DWORD type)
    : m_nConnection(connection), m_hDriver(handle), m_pDriver(zrdsplDriverOf(handle)), m_nType(type) {
  // Without a model the status becomes 3. The caller must test GetStatus before going on, since
  // ExecuteMDX, for one, relies on the model being there.
  m_pDatabase = zrdsplModelOf(m_pDriver, connection);
  if (!m_pDatabase) {
    m_nRunStatus = 3;
    return;
  }
  m_settings = m_pDatabase->CellSettings();
}

CZRDSPLZeroCheck::~CZRDSPLZeroCheck() {
  zrdsplFreeTupleMatrices(&m_request);
  zrdsplFreeTupleMatrices(&m_result);
  m_pIMDDataset.Reset();
}

std::string CZRDSPLZeroCheck::GetIniSectionName() const {
  return m_pDatabase ? m_pDatabase->m_strDbmsName : std::string();
}

WORD CZRDSPLZeroCheck::Fail(const char *line) {
  zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS, "%s", line);
  m_nRunStatus = 3;
  return 3;
}

WORD CZRDSPLZeroCheck::BuildRequestMatrices(const ZRDS_ID *context, DWORD rowCount, const ZRDS_ID *rowTuples,
                                            DWORD columnCount, const ZRDS_ID *columnTuples) {
  // The pointer is kept, not the ids: BuildMDX and GetResults read it later, so the caller's
  // context must outlive the check.
  m_pContext = context;
  WORD status = zrdsplBuildTupleMatrices(m_nConnection, m_hDriver, context, rowCount, rowTuples, columnCount,
                                         columnTuples, &m_request);
  if (status != 0) m_nRunStatus = status;
  return status;
}

// Three outcomes: true with a name, false with failed unset when the tuple is to be left out, and
// false with failed set when the whole statement must be given up.
bool CZRDSPLZeroCheck::TupleName(DWORD id, std::string *name, bool *failed) {
  const CZRDSPLObject *c = ObjectOf(m_pDatabase, id);
  auto dim = c ? m_pDatabase->m_pMapDimId.find(DWORD{c->m_rec.dimensionId}) : m_pDatabase->m_pMapDimId.end();
  if (!c || dim == m_pDatabase->m_pMapDimId.end()) {
    zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS, "*E* Failure to find a category in CZRDSPLZeroCheck::BuildMDX.");
    *failed = true;
    return false;
  }
  const CZRDSPLDimension &d = *dim->second;
  if (IsMember(c->m_nKind)) {
    *name = c->m_strUniqueName;
    return true;
  }
  if (c->m_nKind == ZRDSPL_KIND_DIMENSION) {
    if (!d.m_bHasAllMember) return false;  // its default member may hold no cells of the tuple's kind
    *name = d.m_strRootMember;
    // The provider answers with this name, and FindCategoryByName needs it to get back to the
    // root's id when the database's name map lacks it.
    m_pRootNames[*name] = RootName{c->m_rec.id, c->m_rec.dimensionId};
    return true;
  }
  if (c->m_nKind == ZRDSPL_KIND_HIERARCHY) {
    auto h = d.m_pMapHierarchyId.find(id);
    if (h == d.m_pMapHierarchyId.end() || h->second->ALL_MEMBER.empty()) return false;
    *name = h->second->DEFAULT_MEMBER;
    // The name comes back in the axis rowset and must lead to the root again.
    m_pRootNames[*name] = RootName{c->m_rec.id, c->m_rec.dimensionId};
    return true;
  }
  // An empty name would change the statement: a level names no member.
  zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS, "*E* ZeroCheck: category #%u is a level and names no member",
                static_cast<unsigned>(id));
  m_pDriver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
  *failed = true;
  return false;
}

WORD CZRDSPLZeroCheck::BuildMDX(bool empty, std::string *statement) {
  if (!m_pDatabase) {
    if (m_pDriver) m_pDriver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    return Fail("*E* Failure in CZRDSPLZeroCheck::BuildMDX.");
  }
  // Dimensions placed on an axis; the WHERE clause must not name them again.
  std::vector<DWORD> used;
  std::string mdx = "SELECT \n";
  int axisNumber = 0;
  bool failed = false;
  struct Axis {
    DWORD bit;
    const std::vector<std::vector<DWORD>> &tuples;
    DWORD width;
  };
  // Rows come first and so get AXIS(0) when both are checked; GetCrosstab relies on that cell
  // order.
  const Axis axes[] = {{ZRDSPL_ZC_ROWS, m_request.rows, m_request.rowWidth},
                       {ZRDSPL_ZC_COLUMNS, m_request.columns, m_request.columnWidth}};
  for (const Axis &a : axes) {
    // An axis outside the type gets no number, so a check of columns alone has them on AXIS(0).
    if (!(m_nType & a.bit)) continue;
    if (empty && !a.tuples.empty() && a.width) mdx += " NON EMPTY ";
    mdx += "{\n";
    for (size_t t = 0; t < a.tuples.size(); ++t) {
      std::string tuple = "(";
      bool kept = true;
      for (size_t s = 0; s < a.tuples[t].size(); ++s) {
        DWORD id = a.tuples[t][s];
        // The first tuple is enough, since BuildAxis gives each row of a matrix the same
        // dimensions.
        if (t == 0) {
          const CZRDSPLObject *c = ObjectOf(m_pDatabase, id);
          if (c && used.size() < m_pDatabase->m_nDimensions) used.push_back(DWORD{c->m_rec.dimensionId});
        }
        std::string name;
        if (!TupleName(id, &name, &failed)) {
          if (failed) return Fail("*E* Failure in CZRDSPLZeroCheck::BuildMDX.");
          kept = false;
        }
        tuple += (s ? "," : "") + name;
      }
      if (!kept) continue;
      mdx += tuple + ")";
      if (t + 1 < a.tuples.size()) mdx += ",";
      mdx += "\n";
    }
    // A left-out last tuple leaves a separator behind.
    if (mdx.size() >= 2 && mdx[mdx.size() - 2] == ',') mdx[mdx.size() - 2] = ' ';
    mdx += "} ON AXIS(" + std::to_string(axisNumber) + ")";
    if (axisNumber == 0 && m_nType == ZRDSPL_ZC_BOTH) mdx += ",";
    mdx += "\n";
    ++axisNumber;
  }
  mdx += " FROM ";
  zrdsplAppendBracketed(mdx, m_pDatabase->m_strCube.c_str());
  std::string where = " \nWHERE (\n";
  bool slicer = false;
  // Context members of dimensions that are on no axis restrict the cells; roots, hierarchies and
  // levels are skipped. With product and year on the axes and a context of one year and one
  // region, just the region goes to the WHERE clause.
  for (const ZRDS_ID *p = m_pContext; p && *p; ++p) {
    const CZRDSPLObject *c = ObjectOf(m_pDatabase, *p);
    if (!c || !IsMember(c->m_nKind)) continue;
    if (std::find(used.begin(), used.end(), DWORD{c->m_rec.dimensionId}) != used.end()) continue;
    where += c->m_strUniqueName + ",\n";
    slicer = true;
  }
  if (slicer) {
    where[where.size() - 2] = ' ';
    mdx += where + ")\n";
  }
  if (zrdsplLogIsOpen())
    zrdsplLogText("------------------------ ZERO SUPPRESS COMMAND---------------------------------\n\n%s\n"
                  "-------------------------------------------------------------------------------\n\n",
                  mdx.c_str());
  *statement = std::move(mdx);
  return 0;
}

WORD CZRDSPLZeroCheck::ExecuteMDX(const std::string &statement) {
  HRESULT hr = zrdsplExecCommand(m_pDatabase->m_pICommandText, statement, m_pIMDDataset.Put());
  // Success codes other than S_OK count as failures too, unlike the FAILED tests elsewhere.
  if (hr != S_OK) {
    zrdsplTakeErrorInfo(m_pDriver);
    m_nRunStatus = 3;
    return 3;
  }
  return 0;
}

// Looks in the database's name map first and then among the root names that TupleName noted, so
// BuildMDX must have run before.
bool CZRDSPLZeroCheck::FindCategoryByName(const std::string &name, DWORD *id) const {
  auto known = m_pDatabase->m_pMapUniqueName.find(name);
  if (known != m_pDatabase->m_pMapUniqueName.end()) {
    *id = known->second.id;
    return true;
  }
  auto root = m_pRootNames.find(name);
  if (root == m_pRootNames.end()) return false;
  *id = root->second.categoryId;
  return true;
}

// Replaces the ids from start onward by one id for each dimension of the axis, in the order given.
// With order {1, 2} and a single 21 of dimension 2 found, the tuple becomes {1, 21}, the root
// standing in for dimension 1.
bool CZRDSPLZeroCheck::CompleteTuple(const std::vector<DWORD> &order, std::vector<DWORD> &buffer, size_t start,
                                     size_t capacity) {
  // Equality is refused too, because the closing 0 needs the place after the tuple.
  if (start + order.size() >= capacity) {
    zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS, "*E* CZRDSPLZeroCheck::CompleteTuple - tuple buffer is too small");
    m_nRunStatus = 3;
    return false;
  }
  std::vector<DWORD> tuple = order;
  for (size_t i = start; i < buffer.size(); ++i) {
    const CZRDSPLObject *c = ObjectOf(m_pDatabase, buffer[i]);
    if (!c) {
      zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS,
                    "*E* Failed to find a category in CZRDSPLZeroCheck::CompleteTuple: %u\n",
                    static_cast<unsigned>(buffer[i]));
      m_nRunStatus = 2;
      return false;
    }
    auto slot = std::find(order.begin(), order.end(), DWORD{c->m_rec.dimensionId});
    // A member of a dimension the axis was not asked for: not a tuple of this check.
    if (slot == order.end()) {
      zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS,
                    "*E* CZRDSPLZeroCheck::CompleteTuple: #%u is of no dimension of the axis\n",
                    static_cast<unsigned>(buffer[i]));
      m_nRunStatus = 3;
      return false;
    }
    tuple[slot - order.begin()] = buffer[i];
  }
  buffer.resize(start);
  buffer.insert(buffer.end(), tuple.begin(), tuple.end());
  return true;
}

// Turns an axis rowset into zero-terminated tuples, the form BuildAxis reads. The axis argument is
// 0 for rows and otherwise means columns; it picks the request matrix and is not the MDX axis
// number.
WORD CZRDSPLZeroCheck::GetAxisElem(int axis, IRowset *rowset, size_t capacity, std::vector<DWORD> &buffer,
                                   DWORD *count) {
  *count = 0;
  int d = DepthOf(m_pDriver);
  const auto &first = axis == 0 ? m_request.rows : m_request.columns;
  std::vector<DWORD> order;
  // The first request row has the dimensions in canonical order; an empty request leaves the order
  // empty.
  for (DWORD id : first.empty() ? std::vector<DWORD>{} : first[0]) {
    const CZRDSPLObject *c = ObjectOf(m_pDatabase, id);
    if (!c) {
      zrdsplLogFailedCall(kModule, 989, "m_pDatabase->m_pMapCatId->Lookup(cat_id, (CZRDSPLObject*&)pCategory)");
      return 3;
    }
    order.push_back(DWORD{c->m_rec.dimensionId});
  }
  ComPtr<IColumnsInfo> info;
  HRESULT hr = rowset->QueryInterface(IID_IColumnsInfo, info.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 998, "pIRowset->QueryInterface(IID_IColumnsInfo, (void**)&pIColumnsInfo)");
    return 3;
  }
  ZRDSPL_BOUND_COLUMNS b;
  hr = info->GetColumnInfo(&b.columns, &b.info, &b.names);
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 999, "pIColumnsInfo->GetColumnInfo(&cCol, &pInfo, &pStringsBuffer)");
    return 3;
  }
  // The column names can carry a dimension in front, so the text is searched for and not compared;
  // an axis of several dimensions has several such columns.
  std::vector<bool> memberColumn(b.columns);
  for (DBORDINAL i = 0; i < b.columns; ++i)
    memberColumn[i] = b.info[i].pwszName &&
                      zrdsplWideToAnsi(b.info[i].pwszName, -1).find("MEMBER_UNIQUE_NAME") != std::string::npos;
  b.rowSize = zrdsplLayoutColumns(b.info, b.columns, b.bindings);
  ComPtr<IAccessor> acc;
  hr = rowset->QueryInterface(IID_IAccessor, acc.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 1050, "pIRowset->QueryInterface(IID_IAccessor, (void**)&pIAccessor)");
    return 3;
  }
  hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(b.bindings.size()), b.bindings.data(),
                           b.rowSize, &b.accessor, nullptr);
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 1051, "pIAccessor->CreateAccessor(DBACCESSOR_ROWDATA, cBind, rgBind, dwOffset, &hAccessor, NULL)");
    return 3;
  }
  std::vector<BYTE> row(b.rowSize + 1);
  WORD status = 0;
  while (status == 0) {
    DBCOUNTITEM obtained = 0;
    HROW *rows = nullptr;
    // Rows come in batches of up to 20 until a call brings none: 45 rows in full batches take four
    // calls, of 20, 20, 5 and 0. The provider allocates the handle array, which is freed here
    // after each batch.
    hr = rowset->GetNextRows(0, 0, kRowsAtOnce, &obtained, &rows);
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, 1067, "pIRowset->GetNextRows(NULL, 0, 20, &cRowsObtained, &rghRows)");
      status = 3;
      break;
    }
    if (obtained == 0) {
      CoTaskMemFree(rows);
      break;
    }
    *count += static_cast<DWORD>(obtained);
    for (DBCOUNTITEM r = 0; r < obtained && status == 0; ++r) {
      // Cleared so that no text of the row before remains behind a shorter one.
      std::fill(row.begin(), row.end(), BYTE{0});
      if (FAILED(rowset->GetData(rows[r], b.accessor, row.data()))) {
        zrdsplLogFailedCall(kModule, 1091, "pIRowset->GetData(rghRows[iRow], hAccessor, pData)");
        status = 3;
        break;
      }
      size_t start = buffer.size();
      for (DBORDINAL c = 0; c < b.columns && status == 0; ++c) {
        if (!memberColumn[c]) continue;
        const DBBINDING &bind = b.bindings[c];
        DBSTATUS st = 0;
        std::memcpy(&st, row.data() + bind.obStatus, sizeof st);
        // A name is taken only when its status is plain success, so truncated text is not matched
        // against the cache.
        std::string name = st == DBSTATUS_S_OK ? reinterpret_cast<const char *>(row.data() + bind.obValue) : "";
        if (zrdsplLogIsOpen()) zrdsplLogText("\t Tuple %.2d Member %s\n", static_cast<int>(r + 1), name.c_str());
        DWORD id = 0;
        if (!FindCategoryByName(name, &id)) {
          // A tuple the statement did not ask for.
          zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* ZeroCheck: the provider answers a member it was not asked for: %s\n",
                        name.c_str());
          status = 3;
        } else if (buffer.size() < capacity) {
          buffer.push_back(id);
        }
      }
      if (status == 0 && !CompleteTuple(order, buffer, start, capacity)) status = 3;
      if (zrdsplLogIsOpen()) zrdsplLogText("\t ---\tEnd Of Result Tuple ---\n\n");
      // The end mark BuildAxis expects; CompleteTuple has kept room for it.
      if (status == 0) buffer.push_back(0);
    }
    // Reached after a failed row too, so the batch's handles are given back before the loop ends.
    if (FAILED(rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr))) {
      zrdsplLogFailedCall(kModule, 1166, "pIRowset->ReleaseRows(cRowsObtained, rghRows, NULL, NULL, NULL)");
      status = 3;
    }
    CoTaskMemFree(rows);
  }
  acc->ReleaseAccessor(b.accessor, nullptr);
  if (status != 0) {
    zrdsplTakeErrorInfo(m_pDriver);
    zrdsplLogHResult(E_FAIL, "\t*E* GetAxisElem\n");
  }
  return status;
}

WORD CZRDSPLZeroCheck::GetResults() {
  int d = DepthOf(m_pDriver);
  auto failed = [&](int line, const char *call) {
    zrdsplLogFailedCall(kModule, line, call);
    zrdsplTakeErrorInfo(m_pDriver);
    m_pDriver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Internal failure in CZRDSPLZeroCheck::GetResults\n");
    m_nRunStatus = 3;
    return WORD{3};
  };
  try {
    DBCOUNTITEM count = 0;
    MDAXISINFO *info = nullptr;
    if (FAILED(m_pIMDDataset->GetAxisInfo(&count, &info)))
      return failed(776, "m_pIMDDataset->GetAxisInfo( &cAxis, &rgAxisInfo )");
    m_pIMDDataset->FreeAxisInfo(count, info);
    std::vector<DWORD> tuples[2];
    DWORD found[2] = {0, 0};
    // axis counts the MDX axes in the dataset, kind the two request axes. For a check of columns
    // alone, kind 1 reads axis 0.
    DBCOUNTITEM axis = 0;
    for (int kind = 0; kind < 2; ++kind) {
      if (!(m_nType & (kind == 0 ? ZRDSPL_ZC_ROWS : ZRDSPL_ZC_COLUMNS))) continue;
      ComPtr<IRowset> rowset;
      if (FAILED(m_pIMDDataset->GetAxisRowset(nullptr, axis, IID_IRowset, 0, nullptr,
                                              reinterpret_cast<IUnknown **>(rowset.Put()))))
        return failed(806, "m_pIMDDataset->GetAxisRowset( NULL , iAxis , IID_IRowset , 0 , NULL , (IUnknown**) &pIRowset )");
      if (zrdsplLogIsOpen()) zrdsplLogText(kind == 0 ? "\t ROWS SUPPRESSED" : "\t COLUMNS SUPPRESSED");
      size_t asked = kind == 0 ? m_request.rowCount : m_request.columnCount;
      size_t width = kind == 0 ? m_request.rowWidth : m_request.columnWidth;
      // Each tuple takes width + 1 places. For 3 tuples of width 2 the capacity is 13 and the 3
      // asked need 9; a provider that answers many more tuples than asked is stopped in
      // CompleteTuple.
      size_t capacity = 2 * asked * width + 1;
      if (GetAxisElem(kind, rowset.Get(), capacity, tuples[kind], &found[kind]) != 0)
        return failed(kind == 0 ? 819 : 829,
                      kind == 0 ? "GetAxisElem( ROW , pIRowset, rowCounts, rowDefs, &row_no)"
                                : "GetAxisElem( COL , pIRowset, columnCounts, columnDefs, &col_no)");
      ++axis;
    }
    // The same routine and the same context as for the request, so that a root is replaced by the
    // same context category in both matrices and equal tuples compare equal.
    WORD status = zrdsplBuildTupleMatrices(m_nConnection, m_hDriver, m_pContext, found[0], tuples[0].data(), found[1],
                                           tuples[1].data(), &m_result);
    if (status != 0) {
      m_nRunStatus = status;
      return status;
    }
    return 0;
  } catch (const std::bad_alloc &) {
    m_pDriver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Memory Allocation failure in CZRDSPLZeroCheck::GetResults\n");
    m_nRunStatus = 3;
    return 3;
  }
}

HRESULT CZRDSPLZeroCheck::GetCrosstab(size_t cells, DWORD rows, DWORD columns, std::vector<std::vector<BYTE>> &zero) {
  static constexpr ZRDSPL_CELL_READ_LINES kLines{kModule, 1332, 1381, 1448, 1449};
  // Cells arrive with AXIS(0) running fastest, so the row index advances first: with 2 rows and 2
  // columns, cells 0 to 3 belong to (0,0), (1,0), (0,1) and (1,1) as row and column. With columns
  // alone, rows is 1 and each cell moves on to the next column.
  DWORD row = 0, column = 0;
  HRESULT hr = zrdsplReadCellValues(m_pIMDDataset.Get(), m_settings, cells, kLines, DepthOf(m_pDriver),
                                    [&](size_t, const ZRDS_RESULT &r) {
                                      // Only an integer or double value other than 0 counts as
                                      // data; a cell of another status or value type is marked
                                      // like a zero.
                                      bool nonzero = r.status == ZRDS_CELL_VALUE &&
                                                     ((r.valueType == ZRDS_VALUE_INT32 && r.value.intValue != 0) ||
                                                      (r.valueType == ZRDS_VALUE_DOUBLE && r.value.doubleValue != 0.0));
                                      if (column < columns && row < rows && !nonzero) zero[row][column] = 1;
                                      if (++row == rows) {
                                        row = 0;
                                        ++column;
                                      }
                                    });
  if (FAILED(hr)) {
    zrdsplTakeErrorInfo(m_pDriver);
    zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS, "*E* Failure in CZRDSPLZeroCheck::GetCrosstab.");
  }
  return hr;
}

void CZRDSPLZeroCheck::ClearZeroTuples(DWORD rows, DWORD columns, const std::vector<std::vector<BYTE>> &zero) {
  if (zrdsplLogIsOpen()) {
    zrdsplLogText("----------   ZERO SUPPRESSED CROSSTAB MATRIX   ------------\n");
    for (DWORD r = 0; r < rows; ++r) {
      zrdsplLogText("%.4d: ", static_cast<int>(r));
      for (DWORD c = 0; c < columns; ++c) zrdsplLogText("%d ", zero[r][c]);
      zrdsplLogText("\n");
    }
    zrdsplLogText("-----------------------  END  ------------------------------\n");
  }
  // A row is wiped in place, not removed, so the other indexes stay valid. With zero marks {1, 1}
  // and {0, 1}, row 0 and column 1 are wiped; column 0 keeps its tuple because of row 1.
  if (m_nType & ZRDSPL_ZC_ROWS)
    for (DWORD r = 0; r < rows && r < m_result.rows.size(); ++r)
      if (std::all_of(zero[r].begin(), zero[r].end(), [](BYTE f) { return f == 1; }))
        std::fill(m_result.rows[r].begin(), m_result.rows[r].end(), DWORD{0});
  // Judged from the zero marks, not from the wiped rows, so the order of the two tests does not
  // matter.
  if (m_nType & ZRDSPL_ZC_COLUMNS)
    for (DWORD c = 0; c < columns && c < m_result.columns.size(); ++c) {
      bool all = true;
      for (DWORD r = 0; r < rows; ++r) all = all && zero[r][c] == 1;
      if (all) std::fill(m_result.columns[c].begin(), m_result.columns[c].end(), DWORD{0});
    }
}

WORD CZRDSPLZeroCheck::SuppressRealZeroes() {
  // A check of one axis is treated as a table of one row or one column: 3 row tuples make 3 by 1
  // cells.
  DWORD rows = m_nType == ZRDSPL_ZC_COLUMNS ? 1 : m_result.rowCount;
  DWORD columns = m_nType == ZRDSPL_ZC_ROWS ? 1 : m_result.columnCount;
  size_t cells = 0;
  if (FAILED(zrdsplDatasetCellCount(m_pIMDDataset.Get(), &cells))) {
    zrdsplLogFailedCall(kModule, 1524, "m_pIMDDataset->GetAxisInfo( &cAxis, &rgAxisInfo )");
    zrdsplTakeErrorInfo(m_pDriver);
    return Fail("*E* Failure in CZRDSPLZeroCheck::SuppressRealZeroes.");
  }
  // Cells the flags have no place for are not read.
  if (cells != static_cast<size_t>(rows) * columns) return Fail("*E* Failure in CZRDSPLZeroCheck::SuppressRealZeroes.");
  try {
    std::vector<std::vector<BYTE>> zero(rows, std::vector<BYTE>(columns, 0));
    if (FAILED(GetCrosstab(cells, rows, columns, zero))) {
      zrdsplLogFailedCall(kModule, 1562, "GetCrosstab(cell_no ,rows_no , cols_no , pb_res_buf)");
      return Fail("*E* Failure in CZRDSPLZeroCheck::SuppressRealZeroes.");
    }
    ClearZeroTuples(rows, columns, zero);
  } catch (const std::bad_alloc &) {
    zrdsplLogLine(DepthOf(m_pDriver), ZRDSPL_LOG_ALWAYS,
                  "*E* Memory allocation failure in CZRDSPLZeroCheck::SuppressRealZeroes.");
    return Fail("*E* Failure in CZRDSPLZeroCheck::SuppressRealZeroes.");
  }
  return 0;
}

WORD CZRDSPLZeroCheck::MarkSuppressed(ZRDS_ZERO_RESULT *flags) {
  // Cleared over the whole request first, because zrdsplMarkSuppressed skips an axis outside the
  // type and would leave its flags unset.
  if (flags->rowFlags) std::fill_n(flags->rowFlags, m_request.rowCount, 0);
  if (flags->columnFlags) std::fill_n(flags->columnFlags, m_request.columnCount, 0);
  return zrdsplMarkSuppressed(m_nType, &m_request, &m_result, flags);
}

// ---------------------------------------------------------------- the entry point

ZRDS_STATUS zrdsplZeroCheck(uint16_t connection, ZRDS_HDRV handle, const uint32_t *options, uint32_t axes, uint32_t,
                            const ZRDS_ID *context, uint32_t *rowCount, const ZRDS_ID *rowTuples, uint32_t *columnCount,
                            const ZRDS_ID *columnTuples, struct ZRDS_ZERO_RESULT *result) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_ZERO_CHECK);
  if (!frame.Enter(ZRDSPL_LOG_ZEROCHECK, "==== zrdsplZeroCheck\n")) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  int d = driver->Depth();
  // Error 0 leaves the error number as an earlier step set it.
  auto fail = [&](WORD error) {
    if (error) driver->m_error.SetError(error);
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Failure in zrdsplZeroCheck.");
    return ZRDS_STATUS{ZRDS_FAILED};
  };
  try {
    // A count without its tuples, or tuples without a count, is an empty axis.
    DWORD rows = rowCount && rowTuples ? *rowCount : 0, columns = columnCount && columnTuples ? *columnCount : 0;
    CZRDSPLZeroCheck check(connection, handle, axes);
    if (check.GetStatus() != 0) return fail(0);
    char value[32] = {};
    std::string section = check.GetIniSectionName();
    // The section is chosen by the DBMS name of the connection's database; an absent setting reads
    // as 0 and leaves the check enabled.
    zrdsplGetIniValue(section.c_str(), zrdsplLoadString(ZRDSPL_STR_DISABLE_ZERO_CHECK), value, sizeof value);
    if (zrdsplIniNumber(value) == 1) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* ZeroCheck is disabled from the Halvorn.INI file.");
      return fail(ZRDSPL_MSG_INTERNAL);
    }
    char maxValue[32] = {};
    zrdsplGetIniValue(section.c_str(), zrdsplLoadString(ZRDSPL_STR_DISABLE_MAX_ZERO_SUPPRESS), maxValue,
                      sizeof maxValue);
    if (driver->m_nCurrentConnection != connection) zrdsplFindConnection(driver, connection);
    // Both entries are read whenever options is given, so the array needs at least four entries.
    bool empty = options && options[1] != 0, zero = options && options[3] != 0;
    if (!empty && !zero) return fail(ZRDSPL_MSG_INTERNAL);
    if (!result || (axes != ZRDSPL_ZC_ROWS && axes != ZRDSPL_ZC_COLUMNS && axes != ZRDSPL_ZC_BOTH)) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* ZeroCheck: no result record, or axes %u are not 1, 2 or 3",
                    static_cast<unsigned>(axes));
      return fail(ZRDSPL_MSG_INTERNAL);
    }
    if (check.BuildRequestMatrices(context, rows, rowTuples, columns, columnTuples) != 0) return fail(0);
    // An axis without tuples cannot be a set of the statement: only the
    // axes that have tuples are checked.
    DWORD type = axes & ((check.m_request.rowCount ? ZRDSPL_ZC_ROWS : 0) |
                         (check.m_request.columnCount ? ZRDSPL_ZC_COLUMNS : 0));
    if (type == 0) return ZRDS_OK;
    // Narrowed before BuildMDX, which writes an axis for each bit set.
    check.SetType(type);
    std::string statement;
    if (check.BuildMDX(empty, &statement) != 0 || check.ExecuteMDX(statement) != 0 || check.GetResults() != 0)
      return fail(0);
    // This second stage runs when options[3] asks for it and the setting reads as 0; any other
    // number turns it off.
    if (zero && zrdsplIniNumber(maxValue) == 0 && check.SuppressRealZeroes() != 0) return fail(0);
    if (check.MarkSuppressed(result) != 0) return fail(0);
    return ZRDS_OK;
  } catch (const std::bad_alloc &) {
    return fail(ZRDSPL_MSG_OUT_OF_MEMORY);
  }
}
