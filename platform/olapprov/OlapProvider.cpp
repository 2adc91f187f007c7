// The provider's objects: data source, session, command and dataset.
#include "OlapProvider.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "LocalCube.h"
#include "MdxQuery.h"
#include "MemberProperties.h"
#include "MemoryRowset.h"
#include "OlapModel.h"
#include "SchemaRowsets.h"

namespace olapprov {

using namespace vqole;

namespace {

// This fixed text goes into each error record made through Fail. The "name" setting does not
// change it; that one only changes DBPROP_PROVIDERFRIENDLYNAME.
constexpr char16_t kErrorSource[] = u"Vorquay OLAP provider";
// This list has two uses. Write refuses an initialization property that is not in it, and
// GetProperties returns it when DBPROPSET_DBINIT is asked for with no ids.
constexpr DBPROPID kInitProperties[] = {DBPROP_AUTH_PASSWORD,       DBPROP_AUTH_USERID,      DBPROP_INIT_CATALOG,
                                        DBPROP_INIT_DATASOURCE,     DBPROP_INIT_LOCATION,    DBPROP_INIT_PROMPT,
                                        DBPROP_INIT_PROVIDERSTRING, DBPROP_INIT_CREATE_CUBE, DBPROP_INIT_INSERT_INTO,
                                        DBPROP_INIT_DSN_SOURCE};
// Each id here needs a case in Read. An id without one would be reported as
// DBPROPSTATUS_NOTSUPPORTED, and a request for the whole set would stop returning S_OK.
constexpr DBPROPID kInfoProperties[] = {DBPROP_ACTIVESESSIONS,   DBPROP_DBMSNAME,         DBPROP_DBMSVER,
                                        DBPROP_PROVIDERFILENAME, DBPROP_PROVIDEROLEDBVER, DBPROP_PROVIDERVER,
                                        DBPROP_PROVIDERVALUE229, DBPROP_PROVIDERFRIENDLYNAME, MDPROP_AXES};

// Leaves an error record saying why, and gives the code back.
HRESULT Fail(HRESULT hr, const std::string &why) { return ReportError(kErrorSource, hr, why); }

// Runs a provider operation: a ProviderError or an exhausted allocation
// becomes its code with an error record.
template <class F>
HRESULT Guarded(F &&f) {
  // The order of the handlers matters: ProviderError and std::bad_alloc both derive from
  // std::exception, so the general handler has to come last or their own codes would be lost as
  // E_FAIL. Callers reach this code through COM methods, which must return a code and not let an
  // exception out.
  try {
    return f();
  } catch (const ProviderError &e) {
    return Fail(e.Code(), e.what());
  } catch (const std::bad_alloc &) {
    return Fail(E_OUTOFMEMORY, "out of memory");
  } catch (const std::exception &e) {
    return Fail(E_FAIL, e.what());
  }
}

// Overwrites the characters before the string lets its buffer go. The volatile pointer keeps the
// compiler from dropping writes to memory that is not read again, and the loop must run before
// clear(), which sets the size it counts to zero.
void Wipe(std::u16string &secret) {
  volatile char16_t *p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
  secret.shrink_to_fit();
}

// The values hold when the settings text leaves a key out. DataSource keeps one copy and puts
// another into ProviderState at each Initialize.
struct Settings {
  LONG axes = 64;
  bool catalogs = true;
  std::string name = "Vorquay OLAP provider";
  bool sapBw = false;  // the SAP BW flavour: its member property names and MDSCHEMA_PROPERTIES
  std::string localCubes;  // the folder local cube files are written into
};

// Reads "key=value" items separated by semicolons. Keys match without regard to case, an item
// without "=" or with an unknown key is skipped, and blanks are not trimmed. The value starts
// after the first "=", so it may hold further ones, but it cannot hold a semicolon.
Settings ReadSettings(const char *text) {
  Settings s;
  std::string all = text ? text : "";
  size_t at = 0;
  // For "axes=8;catalogs=0", 17 characters long, the first item ends at 6 and the next starts at
  // 7. That one ends at 17, which sets the position to 18 and stops the loop. With "<=", an empty
  // text gives one empty item, which has no "=" and changes nothing.
  while (at <= all.size()) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(at, end - at);
    size_t eq = item.find('=');
    if (eq != std::string::npos) {
      std::string key = item.substr(0, eq), value = item.substr(eq + 1);
      // Text that is not a number counts as 0, and the result is held between 0 and 64: "axes=100"
      // gives 64, "axes=-3" gives 0.
      if (SameName(key, "axes")) s.axes = static_cast<LONG>(std::clamp(std::atol(value.c_str()), 0L, 64L));
      else if (SameName(key, "catalogs")) s.catalogs = value != "0";
      else if (SameName(key, "name") && !value.empty()) s.name = value;
      else if (SameName(key, "flavour")) s.sapBw = SameName(value, "sapbw");
      else if (SameName(key, "localcubes")) s.localCubes = value;
    }
    at = end + 1;
  }
  return s;
}

// What the data source's sessions share: the settings, the open catalogs
// and the current one.
struct ProviderState {
  // A copy taken at Initialize. Sessions and commands read the settings from here, not from the
  // data source.
  Settings settings;
  // Shared pointers let a dataset go on using its cube after this map is gone.
  std::map<std::string, std::shared_ptr<OpenCube>> open;  // by catalog, lower case
  // Holds the same lower-case keys as the open map. An entry lets Adopt take the catalog in
  // without credentials.
  std::set<std::string> loggedOn;  // catalogs whose users were checked
  // Spelled as the model spells it, not as the caller did. It is empty when Initialize was given
  // neither a location nor a catalog, and Execute then refuses to run.
  std::string current;
  // Counts the live Session objects: their constructor raises it, their destructor lowers it, and
  // Uninitialize refuses while it is above zero.
  int sessions = 0;

  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  static std::string Key(const std::string &catalog) {
    std::string k = catalog;
    for (char &c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
  }

  // A catalog by name (never a path), opened once. A cube with users is
  // reachable only when its logon was checked at initialisation.
  std::shared_ptr<OpenCube> Catalog(const std::string &name) {
    // A catalog that is already open is returned without another logon check, since Adopt made
    // that check before it entered the cube.
    if (auto it = open.find(Key(name)); it != open.end()) return it->second;
    // OpenCatalog also takes paths, so names with a separator are stopped here. Otherwise a
    // catalog name from a session could open a file by its path.
    if (name.find_first_of("/\\") != std::string::npos || name.empty())
      throw ProviderError(DB_E_NOTABLE, "a catalog is named by the base name of its cube file, not a path");
    // With null credentials, a cube that requires a user passes only if its key is already in
    // loggedOn.
    return Adopt(OpenCatalog(name), nullptr, nullptr);
  }

  // Takes an opened cube in, checking its logon with the credentials given
  // (null: none were given).
  std::shared_ptr<OpenCube> Adopt(OpenCube cube, const std::u16string *user, const std::u16string *password) {
    // The key comes from the opened model, not from the name asked for, so a cube opened by its
    // path is found later under its catalog name.
    std::string key = Key(cube.model->catalog);
    if (cube.source->RequiresUser()) {
      bool ok = false;
      // Credentials are tried only when both are given and the user name is not empty. In the
      // other cases only an earlier logon lets the cube in.
      if (user && password && !user->empty()) {
        std::string clear = WideToAnsi(password->data(), password->size());
        ok = AcceptsUser(*cube.source, WideToAnsi(user->data(), user->size()), clear);
        // The narrow copy of the password is overwritten as soon as it has been checked, through a
        // volatile pointer for the same reason as in Wipe.
        volatile char *p = clear.data();
        for (size_t i = 0; i < clear.size(); ++i) p[i] = 0;
      }
      // A catalog already in loggedOn gets through even when these credentials did not match or
      // were not given. Initialize relies on this for a local cube it has just written.
      if (!ok && !loggedOn.count(key))
        throw ProviderError(DB_SEC_E_AUTH_FAILED, "the catalog '" + cube.model->catalog +
                                                      "' accepts only its users: the user name or password is not accepted");
      loggedOn.insert(key);
    }
    // The cube is entered only after the logon check, because Catalog trusts whatever the map
    // holds. If the key was already there, the new cube replaces the old one, and holders of the
    // old one keep it through their own shared pointer.
    auto shared = std::make_shared<OpenCube>(std::move(cube));
    open[key] = shared;
    return shared;
  }
};

// Interfaces answered by QueryInterface, one table per object.
template <class Self>
HRESULT Answer(Self *self, REFIID iid, void **object, std::initializer_list<std::pair<const IID *, IUnknown *>> table) {
  // The result is set to null before the search, as COM expects of a QueryInterface that fails.
  if (!object) return E_POINTER;
  *object = nullptr;
  // The pointer is handed out as stored, so each table entry has to be cast to the base that its
  // id names. An object with several interface bases has a different address for each, and a wrong
  // cast would make the caller use the wrong virtual table.
  for (const auto &[id, itf] : table)
    if (iid == *id) {
      *object = itf;
      // The reference taken here belongs to the caller, who gives it back with Release.
      self->AddRef();
      return S_OK;
    }
  return E_NOINTERFACE;
}

// Each interface base declares its own AddRef and Release. One pair of overrides in the class
// serves them all, so the references to all its interfaces add up in a single count.
#define VQ_REFCOUNT                                 \
  ULONG AddRef() override { return AddRefImpl(); } \
  ULONG Release() override { return ReleaseImpl(); }

// ---------------------------------------------------------------- dataset

class Dataset final : public IMDDataset, public IAccessor, public IColumnsInfo, private RefCounted {
 public:
  // The dataset takes over the finished query result and shares the cube. It does not raise the
  // session count, so it can outlive Uninitialize, and the shared cube keeps the members and
  // measures its result points at in place.
  Dataset(std::shared_ptr<OpenCube> cube, QueryResult result, AxisProperties properties)
      : cube_(std::move(cube)), r_(std::move(result)), properties_(std::move(properties)) {}

  HRESULT QueryInterface(REFIID iid, void **object) override {
    return Answer(this, iid, object,
                  {{&IID_IUnknown, static_cast<IMDDataset *>(this)}, {&IID_IMDDataset, static_cast<IMDDataset *>(this)},
                   {&IID_IAccessor, static_cast<IAccessor *>(this)}, {&IID_IColumnsInfo, static_cast<IColumnsInfo *>(this)}});
  }
  VQ_REFCOUNT

  HRESULT GetColumnInfo(DBORDINAL *columns, DBCOLUMNINFO **info, OLECHAR **strings) override {
    return DescribeColumns(Columns(), columns, info, strings);
  }

  // An accessor is a stored set of bindings that GetCellData applies to each cell. Only the exact
  // flag DBACCESSOR_ROWDATA is taken; combinations with other flags are refused.
  HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING *bindings, DBLENGTH rowSize,
                         HACCESSOR *accessor, DBBINDSTATUS *status) override {
    if (!accessor) return E_INVALIDARG;
    *accessor = 0;
    if (flags != DBACCESSOR_ROWDATA || (count && !bindings)) return E_INVALIDARG;
    bool bad = false;
    // All bindings are checked before the call fails, so the status array is complete even when
    // the first one is bad.
    for (DBCOUNTITEM i = 0; i < count; ++i) {
      DBBINDSTATUS s = DBBINDSTATUS_OK;
      // Ordinals count the cell properties of the statement from 1. With two properties, 1 and 2
      // pass while 0 and 3 get DBBINDSTATUS_BADORDINAL. GetCellData relies on this check when it
      // indexes with iOrdinal - 1.
      if (bindings[i].iOrdinal == 0 || bindings[i].iOrdinal > r_.properties.size()) s = DBBINDSTATUS_BADORDINAL;
      else if (!BindableType(bindings[i].wType)) s = DBBINDSTATUS_UNSUPPORTEDCONVERSION;
      if (status) status[i] = s;
      bad = bad || s != DBBINDSTATUS_OK;
    }
    if (bad) return DB_E_ERRORSOCCURRED;
    // Handles start at 1, so the 0 that a failed call leaves in the output does not name an
    // accessor.
    HACCESSOR h = next_++;
    accessors_[h] = {std::vector<DBBINDING>(bindings, bindings + count), rowSize};
    *accessor = h;
    return S_OK;
  }
  // Accessors are not counted: the first release erases the entry, which is why the remaining
  // count is given as 0.
  HRESULT ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) override {
    if (accessors_.erase(accessor) == 0) return DB_E_BADACCESSORHANDLE;
    if (refCount) *refCount = 0;
    return S_OK;
  }

  // Frees what GetAxisInfo built, and also serves GetAxisInfo itself when it runs out of memory
  // halfway. Null pointers inside an entry are fine, as CoTaskMemFree ignores them.
  HRESULT FreeAxisInfo(DBCOUNTITEM axes, MDAXISINFO *info) override {
    if (!info) return S_OK;
    for (DBCOUNTITEM a = 0; a < axes; ++a) {
      CoTaskMemFree(info[a].rgcColumns);
      if (info[a].rgpwszDimensionNames)
        for (DBCOUNTITEM d = 0; d < info[a].cDimensions; ++d) CoTaskMemFree(info[a].rgpwszDimensionNames[d]);
      CoTaskMemFree(info[a].rgpwszDimensionNames);
    }
    CoTaskMemFree(info);
    return S_OK;
  }

  HRESULT GetAxisInfo(DBCOUNTITEM *axes, MDAXISINFO **info) override {
    if (!axes || !info) return E_INVALIDARG;
    *axes = 0;
    *info = nullptr;
    // One entry more than the statement has axes: the last describes the slicer. A statement with
    // two axes gives three entries, and the third has MDAXIS_SLICERS as its iAxis.
    size_t n = r_.axes.size() + 1;
    auto *out = static_cast<MDAXISINFO *>(CoTaskMemAlloc(n * sizeof(MDAXISINFO)));
    if (!out) return E_OUTOFMEMORY;
    // The zeros let FreeAxisInfo run on an entry whose arrays were not both allocated.
    std::memset(out, 0, n * sizeof(MDAXISINFO));
    for (size_t a = 0; a < n; ++a) {
      const QueryAxis &axis = a < r_.axes.size() ? r_.axes[a] : r_.slicer;
      MDAXISINFO &i = out[a];
      i.cbSize = sizeof(MDAXISINFO);
      i.iAxis = a < r_.axes.size() ? static_cast<DBCOUNTITEM>(a) : MDAXIS_SLICERS;
      i.cDimensions = static_cast<DBCOUNTITEM>(axis.dimensions.size());
      // The slicer is reported with one coordinate whatever its tuple list holds.
      i.cCoordinates = a < r_.axes.size() ? static_cast<DBCOUNTITEM>(axis.tuples.size()) : 1;
      // Room for at least one element is requested, because a zero-size allocation may give null,
      // which the test below would take for lack of memory.
      size_t dims = std::max<size_t>(axis.dimensions.size(), 1);
      i.rgcColumns = static_cast<DBORDINAL *>(CoTaskMemAlloc(dims * sizeof(DBORDINAL)));
      i.rgpwszDimensionNames = static_cast<LPOLESTR *>(CoTaskMemAlloc(dims * sizeof(LPOLESTR)));
      if (!i.rgcColumns || !i.rgpwszDimensionNames) {
        // The array of names may exist but is not filled yet. With the count at 0, FreeAxisInfo
        // frees the array without following its uninitialized pointers. The count a + 1 passed
        // below includes this entry.
        i.cDimensions = 0;
        FreeAxisInfo(static_cast<DBCOUNTITEM>(a + 1), out);
        return E_OUTOFMEMORY;
      }
      for (size_t d = 0; d < axis.dimensions.size(); ++d) {
        // The count leaves out TUPLE_ORDINAL, which belongs to the whole axis. A dimension with
        // two properties asked of it has 5 + 2 = 7 columns.
        i.rgcColumns[d] = static_cast<DBORDINAL>(kMemberColumns + PropertiesOf(a, axis.dimensions[d]).size());
        std::u16string name = AnsiToWide(Model().dimensions[axis.dimensions[d]].uniqueName.c_str());
        auto *w = static_cast<OLECHAR *>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
        if (w) std::memcpy(w, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
        i.rgpwszDimensionNames[d] = w;
      }
    }
    *axes = static_cast<DBCOUNTITEM>(n);
    *info = out;
    return S_OK;
  }

  // TUPLE_ORDINAL, then per dimension of the axis its member's columns and
  // the properties asked of that dimension.
  HRESULT GetAxisRowset(IUnknown *outer, DBCOUNTITEM axis, REFIID iid, ULONG, DBPROPSET *, IUnknown **rowset) override {
    if (!rowset) return E_INVALIDARG;
    *rowset = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // MDAXIS_SLICERS is not an index into the axes, so it is tested before the range check.
    if (axis != MDAXIS_SLICERS && axis >= r_.axes.size()) return Fail(E_INVALIDARG, "no such axis");
    return Guarded([&] {
      const QueryAxis &a = axis == MDAXIS_SLICERS ? r_.slicer : r_.axes[axis];
      // The columns are laid out here once and the rows below must follow the same order: the
      // tuple's number from 0, then one group for each dimension in the axis's order.
      std::vector<ColumnDescription> cols{{"TUPLE_ORDINAL", DBTYPE_UI4, 4}};
      for (int d : a.dimensions) AxisColumns(d, PropertiesOf(axis, d), cols);
      auto *rs = new MemoryRowset(cols);
      // The holder owns the reference the new rowset starts with. It frees the rowset when AddRow
      // throws or the interface is not supported; on success the caller keeps the reference
      // QueryInterface added.
      auto holder = ComPtr<IRowset>::Adopt(rs);
      for (size_t t = 0; t < a.tuples.size(); ++t) {
        std::vector<CellValue> row{int64_t(t)};
        for (size_t d = 0; d < a.tuples[t].size(); ++d)
          AxisValues(a.tuples[t][d], PropertiesOf(axis, a.dimensions[d]), row);
        rs->AddRow(std::move(row));
      }
      return rs->QueryInterface(iid, reinterpret_cast<void **>(rowset));
    });
  }

  // Fills the caller's buffer with the cells first to last, both included and counted from 0, one
  // row of the accessor's rowSize for each. With a row size of 24, cells 5 to 7 land at offsets 0,
  // 24 and 48.
  HRESULT GetCellData(HACCESSOR accessor, DBORDINAL first, DBORDINAL last, void *data) override {
    auto acc = accessors_.find(accessor);
    if (acc == accessors_.end()) return DB_E_BADACCESSORHANDLE;
    if (!data) return E_INVALIDARG;
    if (first > last || last >= r_.cells.size())
      return Fail(DB_E_BADSTARTPOSITION, "cells " + std::to_string(first) + " to " + std::to_string(last) +
                                             " are not cells of the dataset, which has " +
                                             std::to_string(r_.cells.size()));
    auto *row = static_cast<char *>(data);
    // In the loop the write stands to the left of "||" on purpose. The other way round, the first
    // value that cannot be converted would stop the writing of all later ones.
    bool failed = false;
    for (DBORDINAL c = first; c <= last; ++c, row += acc->second.rowSize)
      for (const DBBINDING &b : acc->second.bindings)
        failed = WriteBoundValue(row, b, Value(c, r_.properties[b.iOrdinal - 1])) == DBSTATUS_E_CANTCONVERTVALUE || failed;
    // A value its binding cannot take is marked in its status part.
    return failed ? DB_S_ERRORSOCCURRED : S_OK;
  }

 private:
  // The destructor is private, so the object cannot be deleted or put on the stack from outside;
  // it ends through its reference count.
  ~Dataset() override = default;
  const CubeModel &Model() const { return *cube_->model; }

  // Columns of each member of a tuple before its properties.
  static constexpr size_t kMemberColumns = 5;
  // The properties an axis asks of one of its dimensions.
  std::vector<const AxisProperty *> PropertiesOf(DBCOUNTITEM axis, int dimension) const {
    // The pointers lead into properties_, which does not change after construction, so they stay
    // good as long as the dataset does. An axis number past the end of properties_, as
    // MDAXIS_SLICERS is, gives an empty list.
    std::vector<const AxisProperty *> out;
    if (axis < properties_.size())
      for (const AxisProperty &p : properties_[axis])
        if (p.dimension == dimension) out.push_back(&p);
    return out;
  }
  void AxisColumns(int dimension, const std::vector<const AxisProperty *> &properties,
                   std::vector<ColumnDescription> &cols) const {
    const std::string &dim = Model().dimensions[dimension].uniqueName;
    // These five columns, AxisValues and kMemberColumns have to agree in number and order. A
    // column added in one place only would shift the values of each later column of the row.
    cols.push_back({dim + ".[MEMBER_UNIQUE_NAME]", DBTYPE_WSTR, kUnknownColumnSize});
    cols.push_back({dim + ".[MEMBER_CAPTION]", DBTYPE_WSTR, kUnknownColumnSize});
    cols.push_back({dim + ".[LEVEL_UNIQUE_NAME]", DBTYPE_WSTR, kUnknownColumnSize});
    cols.push_back({dim + ".[LEVEL_NUMBER]", DBTYPE_UI4, 4});
    cols.push_back({dim + ".[DISPLAY_INFO]", DBTYPE_UI4, 4});
    for (const AxisProperty *p : properties) cols.push_back({p->column, DBTYPE_WSTR, kUnknownColumnSize});
  }
  // Appends one member's values in the order AxisColumns declares. The child count is capped at
  // 65535, so a member with 70000 children does not spill into the upper half of DISPLAY_INFO.
  void AxisValues(int member, const std::vector<const AxisProperty *> &properties, std::vector<CellValue> &row) const {
    const Member &m = Model().members[member];
    const Hierarchy &h = Model().hierarchies[m.hierarchy];
    row.push_back(m.uniqueName);
    row.push_back(m.caption);
    // A level number outside the hierarchy's list gives an empty level name instead of an access
    // past the end of the vector.
    row.push_back(m.level >= 0 && static_cast<size_t>(m.level) < h.levels.size() ? h.levels[m.level].uniqueName
                                                                                 : std::string());
    row.push_back(int64_t{m.level});
    // The low word counts the member's children.
    row.push_back(static_cast<int64_t>(std::min<size_t>(m.children.size(), 0xFFFF)));
    for (const AxisProperty *p : properties) row.push_back(PropertyValue(*p, Model(), member));
  }

  // The columns follow the order of the statement's cell properties, the same order the accessor
  // ordinals count in.
  std::vector<ColumnDescription> Columns() const {
    std::vector<ColumnDescription> out;
    for (CellProperty p : r_.properties) {
      switch (p) {
        case CellProperty::kOrdinal: out.push_back({"CELL_ORDINAL", DBTYPE_UI4, 4}); break;
        case CellProperty::kValue: out.push_back({"VALUE", DBTYPE_VARIANT, 16}); break;
        case CellProperty::kFormattedValue: out.push_back({"FORMATTED_VALUE", DBTYPE_WSTR, kUnknownColumnSize}); break;
        case CellProperty::kFormatString: out.push_back({"FORMAT_STRING", DBTYPE_WSTR, kUnknownColumnSize}); break;
      }
    }
    return out;
  }

  // The caller must have checked the ordinal, as GetCellData does. An empty CellValue stands for a
  // missing value.
  CellValue Value(DBORDINAL ordinal, CellProperty p) const {
    const Cell &cell = r_.cells[ordinal];
    // A negative measure index means the cell has none. Its value is then formatted with an empty
    // format, and its FORMAT_STRING is empty.
    const Measure *m = cell.measure >= 0 ? &Model().measures[cell.measure] : nullptr;
    switch (p) {
      case CellProperty::kOrdinal: return int64_t{ordinal};
      case CellProperty::kValue:
        if (cell.status == ZRDS_CELL_NOT_AVAILABLE) return {};
        // Any other status than a value puts its error text into VALUE as a string, so the type of
        // this column can differ from cell to cell.
        if (cell.status != ZRDS_CELL_VALUE) return std::string(CellErrorText(cell.status));
        // A cell marked as integer is handed out as a whole number, which drops any fraction the
        // stored double has.
        if (cell.integer) return static_cast<int64_t>(cell.value);
        return cell.value;
      case CellProperty::kFormattedValue:
        if (cell.status == ZRDS_CELL_NOT_AVAILABLE) return {};
        if (cell.status != ZRDS_CELL_VALUE) return std::string(CellErrorText(cell.status));
        return FormatValue(cell.value, m ? m->format : std::string());
      case CellProperty::kFormatString:
        if (!m || m->format.empty()) return {};
        return m->format;
    }
    return {};
  }

  struct Accessor {
    std::vector<DBBINDING> bindings;
    DBLENGTH rowSize = 0;
  };
  std::shared_ptr<OpenCube> cube_;
  QueryResult r_;
  AxisProperties properties_;
  std::map<HACCESSOR, Accessor> accessors_;
  HACCESSOR next_ = 1;
};

// ---------------------------------------------------------------- command

class Command final : public ICommandText, private RefCounted {
 public:
  // The command holds a reference to its session. The session therefore stays counted, and
  // Uninitialize keeps refusing for as long as a command lives.
  Command(std::shared_ptr<ProviderState> state, IUnknown *session) : state_(std::move(state)), session_(session) {
    session_->AddRef();
  }
  HRESULT QueryInterface(REFIID iid, void **object) override {
    return Answer(this, iid, object,
                  {{&IID_IUnknown, this}, {&IID_ICommand, this}, {&IID_ICommandText, this}});
  }
  VQ_REFCOUNT

  HRESULT Cancel() override { return S_OK; }
  HRESULT GetDBSession(REFIID iid, IUnknown **session) override {
    if (!session) return E_INVALIDARG;
    return session_->QueryInterface(iid, reinterpret_cast<void **>(session));
  }
  // The text is a copy the caller frees with CoTaskMemFree. The dialect is reported as MDX even
  // when the text was set with DBGUID_DEFAULT.
  HRESULT GetCommandText(GUID *dialect, LPOLESTR *text) override {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    if (!hasText_) return Fail(DB_E_NOCOMMAND, "no command text was set");
    auto *w = static_cast<OLECHAR *>(CoTaskMemAlloc((text_.size() + 1) * sizeof(OLECHAR)));
    if (!w) return E_OUTOFMEMORY;
    std::memcpy(w, text_.c_str(), (text_.size() + 1) * sizeof(OLECHAR));
    *text = w;
    if (dialect) *dialect = MDGUID_MDX;
    return S_OK;
  }
  HRESULT SetCommandText(REFGUID dialect, LPCOLESTR text) override {
    if (!(dialect == MDGUID_MDX || dialect == DBGUID_DEFAULT))
      return Fail(static_cast<HRESULT>(0x80040E16u), "the provider's commands are in the MDX dialect");
    // A null text clears the command. An empty text counts as set, so GetCommandText returns it,
    // but Execute refuses it like a missing one.
    hasText_ = text != nullptr;
    text_ = text ? std::u16string(text) : std::u16string();
    return S_OK;
  }

  HRESULT Execute(IUnknown *outer, REFIID iid, DBPARAMS *, DBROWCOUNT *rowsAffected, IUnknown **result) override {
    if (result) *result = nullptr;
    // A query has no count of affected rows, which OLE DB expresses as -1.
    if (rowsAffected) *rowsAffected = -1;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!hasText_ || text_.empty()) return Fail(DB_E_NOCOMMAND, "no command text was set");
    return Guarded([&]() -> HRESULT {
      std::string text = WideToAnsi(text_.data(), text_.size());
      MdxStatement st;
      // The syntax error is turned into a ProviderError here because Guarded takes a specific code
      // only from that type.
      try {
        st = ParseMdx(text);
      } catch (const MdxSyntaxError &e) {
        throw ProviderError(DB_E_ERRORSINCOMMAND, std::string("syntax error: ") + e.what());
      }
      if (state_->current.empty())
        throw ProviderError(DB_E_ERRORSINCOMMAND, "no catalog is current: name one with CATALOG");
      // This shared pointer keeps the cube open while the statement runs, and the dataset takes a
      // share of it.
      std::shared_ptr<OpenCube> cube = state_->Catalog(state_->current);
      QueryResult r = RunMdx(st, *cube->model, *cube->source, state_->settings.axes);
      // The dimensions of each axis are copied out before the result is moved into the dataset.
      // The slicer is left out.
      std::vector<std::vector<int>> dimensions;
      for (const QueryAxis &axis : r.axes) dimensions.push_back(axis.dimensions);
      AxisProperties properties = ResolveAxisProperties(st, *cube->model, state_->settings.sapBw, dimensions);
      // A caller that wants no result still has the statement parsed and run, so its errors are
      // reported.
      if (!result) return S_OK;
      // The new object starts with one reference. QueryInterface adds the caller's and Release
      // drops the first, so a refused interface id destroys the dataset and nothing leaks.
      // Sessions, commands and the data source are made in the same way.
      auto *ds = new Dataset(cube, std::move(r), std::move(properties));
      HRESULT hr = ds->QueryInterface(iid, reinterpret_cast<void **>(result));
      ds->Release();
      return hr;
    });
  }

 private:
  ~Command() override { session_->Release(); }
  std::shared_ptr<ProviderState> state_;
  IUnknown *session_;
  std::u16string text_;
  bool hasText_ = false;
};

// ---------------------------------------------------------------- session

class Session final : public IDBSchemaRowset, public IDBCreateCommand, private RefCounted {
 public:
  // The count is raised here and lowered in the destructor, so the session counts until its last
  // reference is gone, including those its commands hold.
  explicit Session(std::shared_ptr<ProviderState> state) : state_(std::move(state)) { ++state_->sessions; }
  HRESULT QueryInterface(REFIID iid, void **object) override {
    return Answer(this, iid, object,
                  {{&IID_IUnknown, static_cast<IDBSchemaRowset *>(this)},
                   {&IID_IDBSchemaRowset, static_cast<IDBSchemaRowset *>(this)},
                   {&IID_IDBCreateCommand, static_cast<IDBCreateCommand *>(this)}});
  }
  VQ_REFCOUNT

  HRESULT CreateCommand(IUnknown *outer, REFIID iid, IUnknown **command) override {
    if (!command) return E_INVALIDARG;
    *command = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The cast picks one of the session's two IUnknown bases; a plain conversion would be
    // ambiguous.
    auto *c = new (std::nothrow) Command(state_, static_cast<IDBSchemaRowset *>(this));
    if (!c) return E_OUTOFMEMORY;
    HRESULT hr = c->QueryInterface(iid, reinterpret_cast<void **>(command));
    c->Release();
    return hr;
  }

  HRESULT GetRowset(IUnknown *outer, REFGUID schema, ULONG restrictions, const VARIANT *rgRestrictions, REFIID iid,
                    ULONG, DBPROPSET *, IUnknown **rowset) override {
    if (!rowset) return E_INVALIDARG;
    *rowset = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Going through Listed keeps this method and GetSchemas in step: a schema that the settings
    // hide is neither listed nor answered.
    const SchemaInfo *info = Listed(schema);
    if (!info) return Fail(E_INVALIDARG, "the provider does not answer that schema rowset");
    return Guarded([&] {
      std::vector<Restriction> r = ReadRestrictions(*info, restrictions, rgRestrictions);
      // The reference outlives the temporary shared pointer because the open map in the state
      // keeps the cube.
      auto open = [&](const std::string &catalog) -> const CubeModel & { return *state_->Catalog(catalog)->model; };
      auto rows = SchemaRows(*info, r, open, state_->current);
      auto *rs = new MemoryRowset(info->columns);
      auto holder = ComPtr<IRowset>::Adopt(rs);
      for (auto &row : rows) rs->AddRow(std::move(row));
      return rs->QueryInterface(iid, reinterpret_cast<void **>(rowset));
    });
  }

  HRESULT GetSchemas(ULONG *count, GUID **schemas, ULONG **restrictionSupport) override {
    if (!count || !schemas || !restrictionSupport) return E_INVALIDARG;
    std::vector<const SchemaInfo *> listed;
    for (const SchemaInfo &s : Schemas())
      if (Listed(*s.guid)) listed.push_back(&s);
    *schemas = static_cast<GUID *>(CoTaskMemAlloc(listed.size() * sizeof(GUID)));
    *restrictionSupport = static_cast<ULONG *>(CoTaskMemAlloc(listed.size() * sizeof(ULONG)));
    if (!*schemas || !*restrictionSupport) {
      CoTaskMemFree(*schemas);
      CoTaskMemFree(*restrictionSupport);
      *schemas = nullptr;
      *restrictionSupport = nullptr;
      *count = 0;
      return E_OUTOFMEMORY;
    }
    // Each restriction of a schema gets one bit from the lowest up, all of them set: with three
    // restrictions the mask is (1 << 3) - 1 = 7.
    for (size_t i = 0; i < listed.size(); ++i) {
      (*schemas)[i] = *listed[i]->guid;
      (*restrictionSupport)[i] = (ULONG{1} << listed[i]->restrictions.size()) - 1;
    }
    *count = static_cast<ULONG>(listed.size());
    return S_OK;
  }

 private:
  ~Session() override { --state_->sessions; }
  const SchemaInfo *Listed(const GUID &schema) const {
    // The catalogs schema can be switched off with "catalogs=0", while the properties schema
    // exists only in the "sapbw" flavour.
    if (schema == DBSCHEMA_CATALOGS && !state_->settings.catalogs) return nullptr;
    if (schema == MDSCHEMA_PROPERTIES && !state_->settings.sapBw) return nullptr;
    return FindSchema(schema);
  }
  std::shared_ptr<ProviderState> state_;
};

// ---------------------------------------------------------------- data source

class DataSource final : public IDBInitialize, public IDBProperties, public IDBCreateSession, public IDBInfo,
                         private RefCounted {
 public:
  explicit DataSource(Settings settings) { settings_ = std::move(settings); }

  HRESULT QueryInterface(REFIID iid, void **object) override {
    return Answer(this, iid, object,
                  {{&IID_IUnknown, static_cast<IDBInitialize *>(this)},
                   {&IID_IDBInitialize, static_cast<IDBInitialize *>(this)},
                   {&IID_IDBProperties, static_cast<IDBProperties *>(this)},
                   {&IID_IDBCreateSession, static_cast<IDBCreateSession *>(this)},
                   {&IID_IDBInfo, static_cast<IDBInfo *>(this)}});
  }
  VQ_REFCOUNT

  HRESULT Initialize() override {
    // The new state is built aside and stored in state_ as the last step. When anything before
    // that fails, the data source stays uninitialized and Initialize can be called again.
    if (state_) return Fail(DB_E_ALREADYINITIALIZED, "the data source is initialized already");
    HRESULT hr = Guarded([&] {
      std::string server = Text(DBPROP_INIT_DATASOURCE), catalog = Text(DBPROP_INIT_CATALOG),
                  location = Text(DBPROP_INIT_LOCATION);
      // The server name matters only when no location is given. With a location, the cube file is
      // opened by its path and the server is not looked at.
      if (location.empty() && !IsThisMachine(server))
        throw ProviderError(E_FAIL, server.empty() ? std::string("no server is named")
                                                   : "the server '" + server +
                                                         "' is not this machine: the provider reads local cube files");
      bool sourceLogon = false;
      if (Has(DBPROP_INIT_CREATE_CUBE)) {
        if (!Has(DBPROP_INIT_INSERT_INTO) || !Has(DBPROP_INIT_DSN_SOURCE))
          throw ProviderError(E_INVALIDARG, "a local cube needs INSERTINTO and SOURCE_DSN with CREATECUBE");
        // The request takes its own copy of the source DSN, so the stored one can be wiped before
        // the cube is written. Another run with CREATECUBE needs SOURCE_DSN to be set again.
        LocalCubeRequest request{location, settings_.localCubes, Text(DBPROP_INIT_CREATE_CUBE),
                                 Text(DBPROP_INIT_INSERT_INTO), Text(DBPROP_INIT_DSN_SOURCE)};
        Wipe(init_[DBPROP_INIT_DSN_SOURCE]);  // it may hold the source's password
        init_.erase(DBPROP_INIT_DSN_SOURCE);
        sourceLogon = WriteLocalCube(request);
      }
      auto state = std::make_shared<ProviderState>();
      state->settings = settings_;
      // Both stay null when the property was not set, which Adopt reads as no credentials. They
      // point into init_, so the password may be wiped only after Adopt has returned.
      const std::u16string *user = Has(DBPROP_AUTH_USERID) ? &init_[DBPROP_AUTH_USERID] : nullptr;
      const std::u16string *password = Has(DBPROP_AUTH_PASSWORD) ? &init_[DBPROP_AUTH_PASSWORD] : nullptr;
      if (!location.empty()) {
        // The location decides which cube is opened. A catalog given with it only has to match
        // that cube's name.
        OpenCube opened = OpenCatalog(location);
        // This must come before Adopt, which looks in loggedOn when the credentials do not open
        // the cube.
        if (sourceLogon) state->loggedOn.insert(ProviderState::Key(opened.model->catalog));
        auto cube = state->Adopt(std::move(opened), user, password);
        if (!catalog.empty() && !SameName(catalog, cube->model->catalog))
          throw ProviderError(E_FAIL, "the catalog '" + catalog + "' is not the one of the local cube file '" +
                                          cube->model->catalog + "'");
        state->current = cube->model->catalog;
      } else if (!catalog.empty()) {
        // OpenCatalog would accept a path here, but paths are to come in through the location
        // property only.
        if (catalog.find_first_of("/\\") != std::string::npos)
          throw ProviderError(DB_E_NOTABLE, "a catalog is named by the base name of its cube file, not a path");
        state->current = state->Adopt(OpenCatalog(catalog), user, password)->model->catalog;
      }
      state_ = state;
      return S_OK;
    });
    // The password has served its one use.
    if (auto it = init_.find(DBPROP_AUTH_PASSWORD); it != init_.end()) {
      // This runs after a failed attempt as well, so a second Initialize needs the password to be
      // set again.
      Wipe(it->second);
      init_.erase(it);
    }
    return hr;
  }

  HRESULT Uninitialize() override {
    // Open commands block this too, since each holds its session. Datasets do not; they keep their
    // own share of the cube.
    if (state_ && state_->sessions > 0) return DB_E_OBJECTOPEN;
    // The properties in init_ stay for another Initialize, except the password and the source DSN,
    // which were removed when they were used.
    state_.reset();
    return S_OK;
  }

  HRESULT CreateSession(IUnknown *outer, REFIID iid, IUnknown **session) override {
    if (!session) return E_INVALIDARG;
    *session = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!state_) return Fail(E_UNEXPECTED, "the data source is not initialized");
    auto *s = new (std::nothrow) Session(state_);
    if (!s) return E_OUTOFMEMORY;
    HRESULT hr = s->QueryInterface(iid, reinterpret_cast<void **>(session));
    s->Release();
    return hr;
  }

  HRESULT GetProperties(ULONG idSets, const DBPROPIDSET *rgIdSets, ULONG *setsOut, DBPROPSET **rgSetsOut) override {
    if (!setsOut || !rgSetsOut || (idSets && !rgIdSets)) return E_INVALIDARG;
    *setsOut = 0;
    *rgSetsOut = nullptr;
    std::vector<std::pair<GUID, std::vector<DBPROPID>>> wanted;
    if (idSets == 0) {
      // Every property that has a value (the password never leaves).
      std::vector<DBPROPID> init{DBPROP_INIT_PROMPT};
      // Only properties that have a value are listed, so that a request for everything does not
      // fail on unset ones.
      for (const auto &[id, text] : init_)
        if (id != DBPROP_AUTH_PASSWORD) init.push_back(id);
      wanted.push_back({DBPROPSET_DBINIT, init});
      if (state_) {
        wanted.push_back({DBPROPSET_DATASOURCE, {DBPROP_CURRENTCATALOG}});
        wanted.push_back({DBPROPSET_DATASOURCEINFO, {std::begin(kInfoProperties), std::end(kInfoProperties)}});
      }
    } else {
      for (ULONG i = 0; i < idSets; ++i) {
        const DBPROPIDSET &s = rgIdSets[i];
        if (s.cPropertyIDs && !s.rgPropertyIDs) return E_INVALIDARG;
        std::vector<DBPROPID> ids(s.rgPropertyIDs, s.rgPropertyIDs + s.cPropertyIDs);
        // A set named without ids stands for all its properties. For DBPROPSET_DBINIT that
        // includes unset ones and the password, which come back as not supported, so the call
        // returns DB_S_ERRORSOCCURRED if any other could be read. An unknown set keeps an empty
        // list and counts as neither good nor bad.
        if (ids.empty()) {
          if (s.guidPropertySet == DBPROPSET_DBINIT) ids.assign(std::begin(kInitProperties), std::end(kInitProperties));
          else if (s.guidPropertySet == DBPROPSET_DATASOURCE) ids = {DBPROP_CURRENTCATALOG};
          else if (s.guidPropertySet == DBPROPSET_DATASOURCEINFO)
            ids.assign(std::begin(kInfoProperties), std::end(kInfoProperties));
        }
        wanted.push_back({s.guidPropertySet, ids});
      }
    }
    auto *sets = static_cast<DBPROPSET *>(CoTaskMemAlloc(wanted.size() * sizeof(DBPROPSET)));
    if (!sets) return E_OUTOFMEMORY;
    bool anyGood = false, anyBad = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      sets[i].guidPropertySet = wanted[i].first;
      sets[i].cProperties = static_cast<ULONG>(wanted[i].second.size());
      sets[i].rgProperties = static_cast<DBPROP *>(CoTaskMemAlloc(std::max<size_t>(1, sets[i].cProperties) * sizeof(DBPROP)));
      if (!sets[i].rgProperties) {
        // The count goes to 0 because there is no property array to walk; i + 1 makes the cleanup
        // cover this set as well.
        sets[i].cProperties = 0;
        FreePropertySets(static_cast<ULONG>(i + 1), sets);
        return E_OUTOFMEMORY;
      }
      for (ULONG p = 0; p < sets[i].cProperties; ++p) {
        DBPROP &prop = sets[i].rgProperties[p];
        std::memset(&prop, 0, sizeof prop);
        prop.dwPropertyID = wanted[i].second[p];
        VariantInit(&prop.vValue);
        // VariantInit has to come before this, since Read leaves the variant untouched when it
        // refuses a property.
        prop.dwStatus = Read(wanted[i].first, prop.dwPropertyID, prop.vValue) ? DBPROPSTATUS_OK : DBPROPSTATUS_NOTSUPPORTED;
        (prop.dwStatus == DBPROPSTATUS_OK ? anyGood : anyBad) = true;
      }
    }
    *setsOut = static_cast<ULONG>(wanted.size());
    *rgSetsOut = sets;
    // The sets are handed out even when no property could be read. The caller finds the reason in
    // each dwStatus and has to free the arrays in every case.
    if (!anyBad) return S_OK;
    return anyGood ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
  }

  HRESULT SetProperties(ULONG sets, DBPROPSET *rgSets) override {
    if (sets && !rgSets) return E_INVALIDARG;
    bool anyGood = false, anyBad = false;
    std::string why;
    // Each property is applied on its own. Those accepted before or after a refused one stay set,
    // and dwStatus tells the caller which ones they are.
    for (ULONG i = 0; i < sets; ++i) {
      DBPROPSET &s = rgSets[i];
      if (s.cProperties && !s.rgProperties) return E_INVALIDARG;
      for (ULONG p = 0; p < s.cProperties; ++p) {
        DBPROP &prop = s.rgProperties[p];
        prop.dwStatus = Write(s.guidPropertySet, prop, why);
        (prop.dwStatus == DBPROPSTATUS_OK ? anyGood : anyBad) = true;
      }
    }
    if (!anyBad) return S_OK;
    // This call only leaves the error record; the code is returned below. When several properties
    // are refused, the record gives the last reason that was written.
    Fail(anyGood ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED, why.empty() ? "a property was refused" : why);
    return anyGood ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
  }

  HRESULT GetKeywords(LPOLESTR *keywords) override {
    if (!keywords) return E_INVALIDARG;
    *keywords = nullptr;
    return S_OK;
  }

  HRESULT GetLiteralInfo(ULONG literals, const DBLITERAL *rgLiterals, ULONG *infoCount, DBLITERALINFO **infos,
                         OLECHAR **charBuffer) override {
    if (!infoCount || !infos || !charBuffer || (literals && !rgLiterals)) return E_INVALIDARG;
    *infoCount = 0;
    *infos = nullptr;
    *charBuffer = nullptr;
    // Asking for no literal in particular means all that are supported, which here is the quote
    // alone.
    std::vector<DBLITERAL> asked = literals ? std::vector<DBLITERAL>(rgLiterals, rgLiterals + literals)
                                            : std::vector<DBLITERAL>{DBLITERAL_QUOTE};
    auto *out = static_cast<DBLITERALINFO *>(CoTaskMemAlloc(asked.size() * sizeof(DBLITERALINFO)));
    // Room for the quote character and its terminator. All supported entries point into this one
    // buffer, which the caller frees once and not for each entry.
    auto *chars = static_cast<OLECHAR *>(CoTaskMemAlloc(2 * sizeof(OLECHAR)));
    if (!out || !chars) {
      CoTaskMemFree(out);
      CoTaskMemFree(chars);
      return E_OUTOFMEMORY;
    }
    chars[0] = u'"';
    chars[1] = 0;
    bool anyGood = false, anyBad = false;
    for (size_t i = 0; i < asked.size(); ++i) {
      DBLITERALINFO &l = out[i];
      std::memset(&l, 0, sizeof l);
      l.lt = asked[i];
      l.fSupported = asked[i] == DBLITERAL_QUOTE;
      if (l.fSupported) {
        l.pwszLiteralValue = chars;
        l.cchMaxLen = 1;
      }
      (l.fSupported ? anyGood : anyBad) = true;
    }
    *infoCount = static_cast<ULONG>(asked.size());
    *infos = out;
    *charBuffer = chars;
    if (!anyBad) return S_OK;
    return anyGood ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
  }

 private:
  // Wipes every text, not just the password, since the source DSN or another property may still be
  // stored when Initialize was not reached.
  ~DataSource() override {
    for (auto &[id, text] : init_) Wipe(text);
  }

  bool Has(DBPROPID id) const { return init_.count(id) != 0; }
  // An unset property and one set to an empty text both give an empty string; use Has where the
  // difference matters.
  std::string Text(DBPROPID id) const {
    auto it = init_.find(id);
    return it == init_.end() ? std::string() : WideToAnsi(it->second.data(), it->second.size());
  }

  // The string belongs to the variant, and whoever clears that frees it. If it cannot be
  // allocated, the variant is left empty, so it does not claim a string it lacks.
  static void PutText(VARIANT &v, const std::string &text) {
    std::u16string w = AnsiToWide(text.c_str());
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    if (!v.bstrVal) v.vt = VT_EMPTY;
  }

  bool Read(const GUID &set, DBPROPID id, VARIANT &v) const {
    if (set == DBPROPSET_DBINIT) {
      if (id == DBPROP_AUTH_PASSWORD) return false;  // never handed back
      if (id == DBPROP_INIT_PROMPT) {
        v.vt = VT_I2;
        v.iVal = prompt_;
        return true;
      }
      // An unset property is reported as not supported; there is no default value to return.
      if (!Has(id)) return false;
      PutText(v, Text(id));
      return true;
    }
    if (set == DBPROPSET_DATASOURCE && id == DBPROP_CURRENTCATALOG && state_) {
      PutText(v, state_->current);
      return true;
    }
    // Provider information is answered only after Initialize, just as GetProperties lists this set
    // by default only then.
    if (set != DBPROPSET_DATASOURCEINFO || !state_) return false;
    switch (id) {
      case DBPROP_ACTIVESESSIONS: v.vt = VT_I4; v.lVal = 0; return true;
      case DBPROP_DBMSNAME: PutText(v, "Vorquay OLAP"); return true;
      case DBPROP_DBMSVER: PutText(v, "01.00.0000"); return true;
      case DBPROP_PROVIDERFILENAME: PutText(v, "libolapprov.so"); return true;
      case DBPROP_PROVIDEROLEDBVER: PutText(v, "02.10"); return true;
      case DBPROP_PROVIDERVER: PutText(v, "01.00.0000"); return true;
      case DBPROP_PROVIDERVALUE229: v.vt = VT_I2; v.iVal = 0; return true;
      case DBPROP_PROVIDERFRIENDLYNAME: PutText(v, settings_.name); return true;
      // This is the same limit Execute passes to RunMdx.
      case MDPROP_AXES: v.vt = VT_I4; v.lVal = settings_.axes; return true;
      default: return false;
    }
  }

  // Sets one property and returns its status. The current catalog can be set only after
  // Initialize, and all other properties only before it. A reason is written to why for most
  // refusals; SetProperties has a general text for the rest.
  DBPROPSTATUS Write(const GUID &set, const DBPROP &prop, std::string &why) {
    if (set == DBPROPSET_DATASOURCE && prop.dwPropertyID == DBPROP_CURRENTCATALOG) {
      if (!state_) {
        why = "the current catalog is set after initialization";
        return DBPROPSTATUS_NOTSETTABLE;
      }
      if (prop.vValue.vt != VT_BSTR) return DBPROPSTATUS_BADVALUE;
      std::string name = WideToAnsi(prop.vValue.bstrVal, SysStringLen(prop.vValue.bstrVal));
      // If the catalog cannot be opened or its logon is missing, Catalog throws before the
      // assignment and the old current catalog stays. Going through Catalog also means a path is
      // not accepted here.
      HRESULT hr = Guarded([&] {
        state_->current = state_->Catalog(name)->model->catalog;
        return S_OK;
      });
      if (FAILED(hr)) {
        why = "the catalog '" + name + "' cannot be made current";
        return DBPROPSTATUS_BADVALUE;
      }
      return DBPROPSTATUS_OK;
    }
    if (!(set == DBPROPSET_DBINIT) ||
        std::find(std::begin(kInitProperties), std::end(kInitProperties), prop.dwPropertyID) == std::end(kInitProperties)) {
      why = "property " + std::to_string(prop.dwPropertyID) + " is not one of the provider's";
      return DBPROPSTATUS_NOTSUPPORTED;
    }
    if (state_) {
      why = "initialization properties are set before Initialize";
      return DBPROPSTATUS_NOTSETTABLE;
    }
    if (prop.dwPropertyID == DBPROP_INIT_PROMPT) {
      // The conversion accepts a prompt given in another numeric type, such as VT_I4. A VT_I2
      // result owns no memory, so it needs no clearing.
      VARIANT n;
      VariantInit(&n);
      if (FAILED(VariantChangeType(&n, &prop.vValue, 0, VT_I2))) return DBPROPSTATUS_BADVALUE;
      prompt_ = n.iVal;
      return DBPROPSTATUS_OK;
    }
    // An empty variant unsets the property, so Has turns false, unlike after setting an empty
    // text.
    if (prop.vValue.vt == VT_EMPTY) {
      if (auto it = init_.find(prop.dwPropertyID); it != init_.end()) {
        Wipe(it->second);
        init_.erase(it);
      }
      return DBPROPSTATUS_OK;
    }
    if (prop.vValue.vt != VT_BSTR) {
      why = "property " + std::to_string(prop.dwPropertyID) + " is a text";
      return DBPROPSTATUS_BADVALUE;
    }
    std::u16string &slot = init_[prop.dwPropertyID];
    // The old text is wiped first: assigning a longer one could move the string to a new buffer
    // and free the old one with its characters still in it.
    Wipe(slot);
    // The length comes from the BSTR itself, so a null character inside the text does not cut it
    // short.
    slot.assign(prop.vValue.bstrVal, SysStringLen(prop.vValue.bstrVal));
    return DBPROPSTATUS_OK;
  }

  Settings settings_;
  // Whether an id is present carries meaning, so reading with operator[] would mark a property as
  // set. Check with Has first, as Initialize does.
  std::map<DBPROPID, std::u16string> init_;
  SHORT prompt_ = DBPROMPT_NOPROMPT;
  // Null means the data source is not initialized. Sessions and commands share the object, so it
  // lasts until the last of them is gone.
  std::shared_ptr<ProviderState> state_;
};

}  // namespace

// The settings text may be null, in which case the defaults of Settings apply.
HRESULT CreateDataSource(const char *settings, REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto *ds = new (std::nothrow) DataSource(ReadSettings(settings));
  if (!ds) return E_OUTOFMEMORY;
  HRESULT hr = ds->QueryInterface(iid, object);
  ds->Release();
  return hr;
}

}  // namespace olapprov

// The exported C entry point of the library. It checks iid because CreateDataSource takes it as a
// reference, and it leaves the check of object to that function.
extern "C" __attribute__((visibility("default"))) HRESULT VqOleCreateDataSource(const vqole::ProviderHost *host,
                                                                                 const char *settings,
                                                                                 const vqole::IID *iid, void **object) {
  if (!iid) return vqole::E_INVALIDARG;
  // The host is handed over before any provider object is created.
  vqole::UseProviderHost(host);
  return olapprov::CreateDataSource(settings, *iid, object);
}
