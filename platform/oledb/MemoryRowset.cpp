/*
 * Serves a table kept in memory through the OLE DB rowset interfaces. AddRow fills it, GetNextRows
 * hands out counted row handles and moves a cursor, CreateAccessor stores a checked copy of the
 * caller's bindings, and GetData joins a row handle with an accessor to write one row into the
 * caller's buffer. Each bound column goes through WriteBoundValue, which uses PutValue to convert
 * the stored variant to the bound type. The cursor, held rows and accessors are plain members
 * without a lock, so callers must not use one rowset from two threads at once.
 */
#include "MemoryRowset.h"

#include <charconv>
#include <cstdio>
#include <climits>
#include <cstring>

namespace vqole {

namespace {

template <class T>
void Put(void *row, DBBYTEOFFSET offset, T value) {
  // Copied bytewise because the offset comes from the caller's binding and need not be aligned for
  // T.
  std::memcpy(static_cast<char *>(row) + offset, &value, sizeof value);
}

std::string AsText(const MemoryRowset::Value &v) {
  if (auto *s = std::get_if<std::string>(&v)) return *s;
  if (auto *w = std::get_if<std::u16string>(&v)) return WideToAnsi(w->data(), w->size());
  if (auto *i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto *d = std::get_if<double>(&v)) {
    char buf[32];
    // Fifteen significant digits let a decimal such as 0.1 print as "0.1" and not with its binary
    // rounding error. The longest result, with sign, point and exponent, fits the 32 bytes.
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return {};
}

// A number from a column value; false when it is text that is no number.
bool AsNumber(const MemoryRowset::Value &v, double &out) {
  if (auto *i = std::get_if<int64_t>(&v)) { out = static_cast<double>(*i); return true; }
  if (auto *d = std::get_if<double>(&v)) { out = *d; return true; }
  std::string s = AsText(v);
  // The whole text has to be consumed: "12.5" is a number, while "12a", " 12" and an empty text
  // are not. from_chars also ignores the locale, so the decimal mark is always a point.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Writes a text value into a value part of maxBytes bytes (terminator
// included); returns the status and the full length in bytes.
template <class Char>
DBSTATUS PutText(void *row, const DBBINDING &b, const std::basic_string<Char> &text, DBLENGTH &length) {
  // The length is that of the full text without terminator, even when less is written. For "hello"
  // as DBTYPE_STR with cbMaxLen 4, room is 4 and n is 3: the row gets "hel" and a NUL, length is 5
  // and the status is DBSTATUS_S_TRUNCATED.
  length = static_cast<DBLENGTH>(text.size() * sizeof(Char));
  size_t room = b.cbMaxLen / sizeof(Char);
  // Without room for even the terminator nothing is written, and room - 1 below would wrap around.
  if (room == 0) return DBSTATUS_S_TRUNCATED;
  size_t n = std::min(text.size(), room - 1);
  auto *dst = reinterpret_cast<Char *>(static_cast<char *>(row) + b.obValue);
  std::memcpy(dst, text.data(), n * sizeof(Char));
  Char nul = 0;
  std::memcpy(dst + n, &nul, sizeof nul);
  return n < text.size() ? DBSTATUS_S_TRUNCATED : DBSTATUS_S_OK;
}

// Builds the VARIANT locally and copies it into the row bit by bit, so a BSTR in it then belongs
// to the caller, who must clear it. Whatever the row held at that offset is overwritten without
// being cleared. A null value is written as an empty VARIANT with status DBSTATUS_S_ISNULL.
DBSTATUS PutVariant(void *row, const DBBINDING &b, const MemoryRowset::Value &v, DBLENGTH &length) {
  VARIANT out;
  VariantInit(&out);
  if (auto *i = std::get_if<int64_t>(&v)) {
    // Integers that fit become VT_I4 and only larger ones VT_I8: 7 goes out as VT_I4, 3000000000
    // as VT_I8.
    if (*i >= INT32_MIN && *i <= INT32_MAX) {
      out.vt = VT_I4;
      out.lVal = static_cast<LONG>(*i);
    } else {
      out.vt = VT_I8;
      out.llVal = *i;
    }
  } else if (auto *d = std::get_if<double>(&v)) {
    out.vt = VT_R8;
    out.dblVal = *d;
  } else if (!std::holds_alternative<std::monostate>(v)) {
    std::u16string w = std::holds_alternative<std::u16string>(v) ? std::get<std::u16string>(v)
                                                                  : AnsiToWide(AsText(v).c_str());
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    if (!out.bstrVal) return DBSTATUS_E_CANTCONVERTVALUE;
  }
  std::memcpy(static_cast<char *>(row) + b.obValue, &out, sizeof out);
  length = sizeof(VARIANT);
  return std::holds_alternative<std::monostate>(v) ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
}

// The variant and by-reference types come before the null test because they write something for a
// null too, an empty VARIANT or a null pointer. For the other types a null leaves the value part
// of the row as it was, and only the status tells.
DBSTATUS PutValue(void *row, const DBBINDING &b, const MemoryRowset::Value &v, DBLENGTH &length) {
  length = 0;
  if (b.wType == DBTYPE_VARIANT) return PutVariant(row, b, v, length);
  if (b.wType == (DBTYPE_WSTR | DBTYPE_BYREF)) {
    // Only a wide text the rowset holds can be pointed at.
    const char16_t *at = nullptr;
    if (auto *w = std::get_if<std::u16string>(&v)) at = w->c_str();
    else if (!std::holds_alternative<std::monostate>(v)) return DBSTATUS_E_CANTCONVERTVALUE;
    // The row gets a pointer into the stored value and no copy, so the caller must not free it,
    // and it is good only while that value lives unchanged.
    Put(row, b.obValue, at);
    length = at ? static_cast<DBLENGTH>(std::get<std::u16string>(v).size() * sizeof(char16_t)) : 0;
    return at ? DBSTATUS_S_OK : DBSTATUS_S_ISNULL;
  }
  if (std::holds_alternative<std::monostate>(v)) return DBSTATUS_S_ISNULL;
  switch (b.wType) {
    case DBTYPE_STR: return PutText(row, b, AsText(v), length);
    case DBTYPE_WSTR: {
      std::u16string w = std::holds_alternative<std::u16string>(v) ? std::get<std::u16string>(v)
                                                                    : AnsiToWide(AsText(v).c_str());
      return PutText(row, b, w, length);
    }
    default: break;
  }
  double d;
  if (!AsNumber(v, d)) return DBSTATUS_E_CANTCONVERTVALUE;
  switch (b.wType) {
    case DBTYPE_I2: length = 2; Put(row, b.obValue, static_cast<int16_t>(d)); break;
    case DBTYPE_UI2: length = 2; Put(row, b.obValue, static_cast<uint16_t>(d)); break;
    // A VARIANT_BOOL is true as -1, with all bits set, so any number but 0 is written as -1.
    case DBTYPE_BOOL: length = 2; Put(row, b.obValue, static_cast<int16_t>(d != 0 ? -1 : 0)); break;
    case DBTYPE_I4: length = 4; Put(row, b.obValue, static_cast<int32_t>(d)); break;
    case DBTYPE_UI4: length = 4; Put(row, b.obValue, static_cast<uint32_t>(d)); break;
    case DBTYPE_I8: length = 8; Put(row, b.obValue, static_cast<int64_t>(d)); break;
    case DBTYPE_R8: length = 8; Put(row, b.obValue, d); break;
    default: return DBSTATUS_E_CANTCONVERTVALUE;
  }
  return DBSTATUS_S_OK;
}

}  // namespace

// CreateAccessor refuses bindings by this list, so it has to agree with the types PutValue
// handles. A type added to one must be added to the other.
bool BindableType(DBTYPE t) {
  switch (t) {
    case DBTYPE_STR: case DBTYPE_WSTR: case DBTYPE_I2: case DBTYPE_UI2: case DBTYPE_BOOL:
    case DBTYPE_I4: case DBTYPE_UI4: case DBTYPE_I8: case DBTYPE_R8: case DBTYPE_VARIANT:
    case DBTYPE_WSTR | DBTYPE_BYREF:
      return true;
    default:
      return false;
  }
}

DBSTATUS WriteBoundValue(void *data, const DBBINDING &b, const CellValue &value) {
  DBLENGTH length = 0;
  DBSTATUS status = DBSTATUS_S_OK;
  // Without a value part nothing is converted, and the status only tells whether the value is
  // null. The status part is written last, so it also reports a failed conversion.
  if (b.dwPart & DBPART_VALUE) status = PutValue(data, b, value, length);
  else if (std::holds_alternative<std::monostate>(value)) status = DBSTATUS_S_ISNULL;
  if (b.dwPart & DBPART_LENGTH) Put(data, b.obLength, length);
  if (b.dwPart & DBPART_STATUS) Put(data, b.obStatus, status);
  return status;
}

// Allocates two blocks, the column records and one buffer with all the names, and the caller frees
// each with CoTaskMemFree. The pwszName pointers lead into the second block, so it must outlive
// their use. The outputs are filled in only once both allocations have succeeded.
HRESULT DescribeColumns(const std::vector<ColumnDescription> &columns, DBORDINAL *count, DBCOLUMNINFO **info,
                        OLECHAR **strings) {
  if (!count || !info || !strings) return E_INVALIDARG;
  *count = 0;
  *info = nullptr;
  *strings = nullptr;
  size_t chars = 0;
  std::vector<std::u16string> names;
  for (const auto &c : columns) {
    names.push_back(AnsiToWide(c.name.c_str()));
    // One more for each terminator: the names "ID" and "NAME" take 3 + 5 = 8 characters.
    chars += names.back().size() + 1;
  }
  auto *out = static_cast<DBCOLUMNINFO *>(CoTaskMemAlloc(columns.size() * sizeof(DBCOLUMNINFO)));
  auto *text = static_cast<OLECHAR *>(CoTaskMemAlloc(chars * sizeof(OLECHAR)));
  if (!out || !text) {
    CoTaskMemFree(out);
    CoTaskMemFree(text);
    return E_OUTOFMEMORY;
  }
  OLECHAR *at = text;
  for (size_t i = 0; i < columns.size(); ++i) {
    DBCOLUMNINFO &c = out[i];
    std::memset(&c, 0, sizeof c);
    std::memcpy(at, names[i].c_str(), (names[i].size() + 1) * sizeof(OLECHAR));
    c.pwszName = at;
    at += names[i].size() + 1;
    // Ordinals start at 1, and bindings refer to columns by the same numbers.
    c.iOrdinal = static_cast<DBORDINAL>(i + 1);
    c.wType = columns[i].type;
    c.ulColumnSize = columns[i].size;
    c.dwFlags = DBCOLUMNFLAGS_ISNULLABLE;
  }
  *count = static_cast<DBORDINAL>(columns.size());
  *info = out;
  *strings = text;
  return S_OK;
}

MemoryRowset::MemoryRowset(std::vector<Column> columns) : columns_(std::move(columns)) {}

void MemoryRowset::AddRow(std::vector<Value> row) {
  // A short row is filled up with nulls and a long one is cut. GetData relies on this when it
  // indexes a row by ordinal without a check of its own.
  row.resize(columns_.size());
  rows_.push_back(std::move(row));
}

HRESULT MemoryRowset::QueryInterface(REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IRowset) *object = static_cast<IRowset *>(this);
  else if (iid == IID_IAccessor) *object = static_cast<IAccessor *>(this);
  else if (iid == IID_IColumnsInfo) *object = static_cast<IColumnsInfo *>(this);
  else return E_NOINTERFACE;
  AddRefImpl();
  return S_OK;
}

// Skips, then hands out up to the requested number of rows. With five rows, next_ at 3 and four
// asked for, n is 2: the caller gets handles 4 and 5 and DB_S_ENDOFROWSET. If *handles is null the
// array is allocated here and the caller frees it; otherwise it must have room for the number
// asked for.
HRESULT MemoryRowset::GetNextRows(HCHAPTER, DBROWOFFSET skip, DBROWCOUNT rows,
                                  DBCOUNTITEM *obtained, HROW **handles) {
  if (!obtained || !handles) return E_INVALIDARG;
  *obtained = 0;
  if (skip < 0 || rows < 0) return E_INVALIDARG;
  next_ = std::min(rows_.size(), next_ + static_cast<size_t>(skip));
  size_t n = std::min(rows_.size() - next_, static_cast<size_t>(rows));
  if (n == 0) return DB_S_ENDOFROWSET;
  HROW *out = *handles;
  if (!out) {
    out = static_cast<HROW *>(CoTaskMemAlloc(n * sizeof(HROW)));
    if (!out) return E_OUTOFMEMORY;
    *handles = out;
  }
  for (size_t i = 0; i < n; ++i) {
    // A handle is the row's index plus one, so 0 is never a handle. A row fetched again after
    // RestartPosition gets the same handle with a higher count, and needs as many releases.
    HROW h = static_cast<HROW>(next_ + i + 1);
    out[i] = h;
    ++heldRows_[h];
  }
  next_ += n;
  *obtained = static_cast<DBCOUNTITEM>(n);
  return n < static_cast<size_t>(rows) ? DB_S_ENDOFROWSET : S_OK;
}

bool MemoryRowset::ValidRow(HROW row) const { return heldRows_.count(row) != 0; }

HRESULT MemoryRowset::GetData(HROW row, HACCESSOR accessor, void *data) {
  if (!ValidRow(row)) return DB_E_BADROWHANDLE;
  auto acc = accessors_.find(accessor);
  if (acc == accessors_.end()) return DB_E_BADACCESSORHANDLE;
  if (!data) return E_INVALIDARG;
  // The index is within rows_ because only GetNextRows puts handles into heldRows_ and rows are
  // never removed.
  auto &values = rows_[row - 1];
  // A provider-owned wide text points into the row: its value is held wide
  // from then on, which every other binding reads alike.
  for (const DBBINDING &b : acc->second)
    if (b.wType == (DBTYPE_WSTR | DBTYPE_BYREF))
      if (auto *s = std::get_if<std::string>(&values[b.iOrdinal - 1])) values[b.iOrdinal - 1] = AnsiToWide(s->c_str());
  bool failed = false;
  // The call stands to the left of ||, so the remaining columns are still written after one has
  // failed.
  for (const DBBINDING &b : acc->second)
    failed = WriteBoundValue(data, b, values[b.iOrdinal - 1]) == DBSTATUS_E_CANTCONVERTVALUE || failed;
  return failed ? DB_E_ERRORSOCCURRED : S_OK;
}

HRESULT MemoryRowset::ReleaseRows(DBCOUNTITEM count, const HROW *rows, DBROWOPTIONS *,
                                  DBREFCOUNT *refCounts, DBROWSTATUS *status) {
  if (count && !rows) return E_INVALIDARG;
  bool bad = false;
  // An unknown handle is reported and the loop goes on. A handle listed twice loses two counts,
  // and at zero it is erased, after which GetData refuses it.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    auto it = heldRows_.find(rows[i]);
    bool known = it != heldRows_.end();
    DBREFCOUNT left = known ? --it->second : 0;
    if (known && left == 0) heldRows_.erase(it);
    if (refCounts) refCounts[i] = left;
    if (status) status[i] = known ? 0 : 1;  // 1: not a row handle of this rowset
    bad = bad || !known;
  }
  return bad ? DB_S_ERRORSOCCURRED : S_OK;
}

HRESULT MemoryRowset::RestartPosition(HCHAPTER) {
  next_ = 0;
  return S_OK;
}

HRESULT MemoryRowset::CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count,
                                     const DBBINDING *bindings, DBLENGTH, HACCESSOR *accessor,
                                     DBBINDSTATUS *status) {
  if (!accessor) return E_INVALIDARG;
  *accessor = 0;
  if (flags != DBACCESSOR_ROWDATA || (count && !bindings)) return E_INVALIDARG;
  bool bad = false;
  // Goes through the whole array even after a bad binding, so that each one gets its status. A
  // single bad binding still means that no accessor is created.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    DBBINDSTATUS s = DBBINDSTATUS_OK;
    if (bindings[i].iOrdinal == 0 || bindings[i].iOrdinal > columns_.size()) s = DBBINDSTATUS_BADORDINAL;
    else if (!BindableType(bindings[i].wType)) s = DBBINDSTATUS_UNSUPPORTEDCONVERSION;
    if (status) status[i] = s;
    bad = bad || s != DBBINDSTATUS_OK;
  }
  if (bad) return DB_E_ERRORSOCCURRED;
  HACCESSOR h = nextAccessor_++;
  // The bindings are copied, so the caller may reuse its array after this call.
  accessors_[h] = std::vector<DBBINDING>(bindings, bindings + count);
  *accessor = h;
  return S_OK;
}

HRESULT MemoryRowset::ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) {
  // Accessors carry no count: the first release removes the handle, and later use of it gives
  // DB_E_BADACCESSORHANDLE.
  if (accessors_.erase(accessor) == 0) return DB_E_BADACCESSORHANDLE;
  if (refCount) *refCount = 0;
  return S_OK;
}

}  // namespace vqole

namespace vqole {

HRESULT MemoryRowset::GetColumnInfo(DBORDINAL *columns, DBCOLUMNINFO **info, OLECHAR **strings) {
  return DescribeColumns(columns_, columns, info, strings);
}

}  // namespace vqole
