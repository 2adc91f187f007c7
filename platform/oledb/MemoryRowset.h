// A rowset over rows held in memory, with accessors that convert each column
// to the type its binding asks for. The root enumerator lists its sources
// with it; providers can answer their schema rowsets the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "oledb.h"

namespace vqole {

// Helper for objects that count their own references.
class RefCounted {
 public:
  RefCounted();
  virtual ~RefCounted();
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl();

 private:
  std::atomic<ULONG> refs_{1};
};

// Number of COM objects of this layer alive in the process.
long LiveObjectCount();

// A column value held in memory: none (null), 8-bit text, UTF-16 text, an
// integer or a double.
using CellValue = std::variant<std::monostate, std::string, std::u16string, int64_t, double>;

// Writes a value into a caller's row as the binding asks (its parts at
// their offsets, the value converted to the binding's type); the status
// written, also returned. Shared by every rowset and dataset of the layer.
DBSTATUS WriteBoundValue(void *row, const DBBINDING &binding, const CellValue &value);
// Whether bindings of this type can be written.
bool BindableType(DBTYPE type);

// Column information of a list of (name, type, size) columns, allocated as
// IColumnsInfo hands it out.
struct ColumnDescription {
  std::string name;
  DBTYPE type;  // the column's own type, as a provider would report it
  DBLENGTH size = kUnknownColumnSize;
};
HRESULT DescribeColumns(const std::vector<ColumnDescription> &columns, DBORDINAL *count, DBCOLUMNINFO **info,
                        OLECHAR **strings);

class MemoryRowset final : public IRowset, public IAccessor, public IColumnsInfo, private RefCounted {
 public:
  using Value = CellValue;
  using Column = ColumnDescription;

  explicit MemoryRowset(std::vector<Column> columns);
  void AddRow(std::vector<Value> row);

  HRESULT QueryInterface(REFIID iid, void **object) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetNextRows(HCHAPTER chapter, DBROWOFFSET skip, DBROWCOUNT rows,
                      DBCOUNTITEM *obtained, HROW **handles) override;
  HRESULT GetData(HROW row, HACCESSOR accessor, void *data) override;
  HRESULT ReleaseRows(DBCOUNTITEM count, const HROW *rows, DBROWOPTIONS *options,
                      DBREFCOUNT *refCounts, DBROWSTATUS *status) override;
  HRESULT RestartPosition(HCHAPTER chapter) override;

  HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING *bindings,
                         DBLENGTH rowSize, HACCESSOR *accessor, DBBINDSTATUS *status) override;
  HRESULT ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) override;

  HRESULT GetColumnInfo(DBORDINAL *columns, DBCOLUMNINFO **info, OLECHAR **strings) override;

 private:
  ~MemoryRowset() override = default;
  bool ValidRow(HROW row) const;

  std::vector<Column> columns_;
  std::vector<std::vector<Value>> rows_;
  size_t next_ = 0;  // position of the next row GetNextRows hands out
  std::map<HROW, ULONG> heldRows_;
  std::map<HACCESSOR, std::vector<DBBINDING>> accessors_;
  HACCESSOR nextAccessor_ = 1;
};

}  // namespace vqole
