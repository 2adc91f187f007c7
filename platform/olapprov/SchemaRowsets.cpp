/*
 * Turns a cube model into the rows of a schema rowset and filters them by the caller's
 * restrictions. The order of calls is FindSchema for the schema of a GUID, ReadRestrictions for
 * that schema's arguments, then SchemaRows with both. SchemaRows picks the catalog, opens its
 * model, lets the builder of that schema make rows and keeps those that pass Matches. The parts
 * are tied together by position: the cells of a row follow the column list in MakeSchemas, and
 * restriction i of the caller belongs to name i of the schema's restriction list.
 */
#include "SchemaRowsets.h"

#include <algorithm>
#include <set>

#include "MemberProperties.h"

namespace olapprov {
namespace {

using vqole::CellValue;
using vqole::ColumnDescription;
using Row = std::vector<CellValue>;

ColumnDescription Text(const char *name) { return {name, vqole::DBTYPE_WSTR, vqole::kUnknownColumnSize}; }
// The size is 2 bytes for the three short types and 4 for anything else, so an 8-byte type would
// need a case of its own here.
ColumnDescription Number(const char *name, vqole::DBTYPE type) {
  return {name, type, type == vqole::DBTYPE_I2 || type == vqole::DBTYPE_UI2 || type == vqole::DBTYPE_BOOL ? 2u : 4u};
}
ColumnDescription Guid(const char *name) { return {name, vqole::DBTYPE_GUID, 16}; }
ColumnDescription Date(const char *name) { return {name, vqole::DBTYPE_DBTIMESTAMP, 16}; }

// Both lists of an entry are contracts. Inserting or moving a column means changing the matching
// row builder in the same way, since rows carry no names. Restrictions are tied to columns by name
// in Matches, so a misspelt restriction name finds no column and filters nothing.
std::vector<SchemaInfo> MakeSchemas() {
  using namespace vqole;
  std::vector<SchemaInfo> s;
  s.push_back({&DBSCHEMA_CATALOGS, {Text("CATALOG_NAME"), Text("DESCRIPTION")}, {"CATALOG_NAME"}});
  s.push_back({&MDSCHEMA_CUBES,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("CUBE_TYPE"), Guid("CUBE_GUID"),
                Date("CREATED_ON"), Date("LAST_SCHEMA_UPDATE"), Text("SCHEMA_UPDATED_BY"), Date("LAST_DATA_UPDATE"),
                Text("DATA_UPDATED_BY"), Text("DESCRIPTION")},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME"}});
  s.push_back({&MDSCHEMA_DIMENSIONS,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("DIMENSION_NAME"),
                Text("DIMENSION_UNIQUE_NAME"), Guid("DIMENSION_GUID"), Text("DIMENSION_CAPTION"),
                Number("DIMENSION_ORDINAL", DBTYPE_UI4), Number("DIMENSION_TYPE", DBTYPE_I2),
                Number("DIMENSION_CARDINALITY", DBTYPE_UI4), Text("DEFAULT_HIERARCHY"), Text("DESCRIPTION"),
                Number("IS_VIRTUAL", DBTYPE_BOOL)},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "DIMENSION_NAME", "DIMENSION_UNIQUE_NAME"}});
  s.push_back({&MDSCHEMA_HIERARCHIES,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("DIMENSION_UNIQUE_NAME"),
                Text("HIERARCHY_NAME"), Text("HIERARCHY_UNIQUE_NAME"), Guid("HIERARCHY_GUID"),
                Text("HIERARCHY_CAPTION"), Number("DIMENSION_TYPE", DBTYPE_I2),
                Number("HIERARCHY_CARDINALITY", DBTYPE_UI4), Text("DEFAULT_MEMBER"), Text("ALL_MEMBER"),
                Text("DESCRIPTION")},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "DIMENSION_UNIQUE_NAME", "HIERARCHY_NAME",
                "HIERARCHY_UNIQUE_NAME"}});
  s.push_back({&MDSCHEMA_LEVELS,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("DIMENSION_UNIQUE_NAME"),
                Text("HIERARCHY_UNIQUE_NAME"), Text("LEVEL_NAME"), Text("LEVEL_UNIQUE_NAME"), Guid("LEVEL_GUID"),
                Text("LEVEL_CAPTION"), Number("LEVEL_NUMBER", DBTYPE_UI4), Number("LEVEL_CARDINALITY", DBTYPE_UI4),
                Number("LEVEL_TYPE", DBTYPE_I4), Text("DESCRIPTION")},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "DIMENSION_UNIQUE_NAME", "HIERARCHY_UNIQUE_NAME",
                "LEVEL_NAME", "LEVEL_UNIQUE_NAME"}});
  s.push_back({&MDSCHEMA_MEASURES,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("MEASURE_NAME"),
                Text("MEASURE_UNIQUE_NAME"), Text("MEASURE_CAPTION"), Guid("MEASURE_GUID"),
                Number("MEASURE_AGGREGATOR", DBTYPE_I4), Number("DATA_TYPE", DBTYPE_UI2),
                Number("NUMERIC_PRECISION", DBTYPE_UI2), Number("NUMERIC_SCALE", DBTYPE_I2), Text("MEASURE_UNITS"),
                Text("DESCRIPTION"), Text("EXPRESSION")},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "MEASURE_NAME", "MEASURE_UNIQUE_NAME"}});
  // SchemaRows reads these restrictions by fixed index, counted from 0: HIERARCHY_UNIQUE_NAME is
  // 4, LEVEL_NUMBER 6, MEMBER_UNIQUE_NAME 8 and TREE_OP 11. Reordering the list breaks those reads
  // without a compile error.
  s.push_back({&MDSCHEMA_MEMBERS,
               {Text("CATALOG_NAME"), Text("SCHEMA_NAME"), Text("CUBE_NAME"), Text("DIMENSION_UNIQUE_NAME"),
                Text("HIERARCHY_UNIQUE_NAME"), Text("LEVEL_UNIQUE_NAME"), Number("LEVEL_NUMBER", DBTYPE_UI4),
                Number("MEMBER_ORDINAL", DBTYPE_UI4), Text("MEMBER_NAME"), Text("MEMBER_UNIQUE_NAME"),
                Number("MEMBER_TYPE", DBTYPE_I4), Guid("MEMBER_GUID"), Text("MEMBER_CAPTION"),
                Number("CHILDREN_CARDINALITY", DBTYPE_UI4), Number("PARENT_LEVEL", DBTYPE_UI4),
                Text("PARENT_UNIQUE_NAME"), Number("PARENT_COUNT", DBTYPE_UI4), Text("DESCRIPTION"),
                Text("EXPRESSION"), Text("MEMBER_KEY"), Text("SHORT_LABEL"), Text("DESCRIPTION_TEXT")},
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "DIMENSION_UNIQUE_NAME", "HIERARCHY_UNIQUE_NAME",
                "LEVEL_UNIQUE_NAME", "LEVEL_NUMBER", "MEMBER_NAME", "MEMBER_UNIQUE_NAME", "MEMBER_CAPTION",
                "MEMBER_TYPE", "TREE_OP"}});
  // The columns come from PropertyColumns, so the cells PropertyRows makes have to follow that
  // order rather than a list kept here.
  s.push_back({&MDSCHEMA_PROPERTIES, PropertyColumns(),
               {"CATALOG_NAME", "SCHEMA_NAME", "CUBE_NAME", "DIMENSION_UNIQUE_NAME", "HIERARCHY_UNIQUE_NAME",
                "LEVEL_UNIQUE_NAME", "MEMBER_UNIQUE_NAME", "PROPERTY_TYPE", "PROPERTY_NAME"}});
  return s;
}

// An optional text: empty is no value.
CellValue Opt(const std::string &text) { return text.empty() ? CellValue{} : CellValue{text}; }
// Number cells are stored as int64_t whatever width their column declares, because Matches looks
// for that one type when it compares a number.
CellValue N(int64_t v) { return CellValue{v}; }

// A model holds one cube, so this adds exactly one row. The GUID, the dates and the names of the
// updaters are left without a value.
void CubeRows(const CubeModel &m, std::vector<Row> &out) {
  out.push_back({m.catalog, {}, m.cube, std::string("CUBE"), {}, {}, {}, {}, {}, {}, Opt(m.description)});
}

// The ordinal is the index in the model, counted from 0. The first hierarchy of a dimension is
// reported as its default, so each dimension must have at least one.
void DimensionRows(const CubeModel &m, std::vector<Row> &out) {
  for (size_t i = 0; i < m.dimensions.size(); ++i) {
    const Dimension &d = m.dimensions[i];
    out.push_back({m.catalog, {}, m.cube, d.name, d.uniqueName, {}, d.caption, N(static_cast<int64_t>(i)),
                   N(d.type), N(d.cardinality), m.hierarchies[d.hierarchies.front()].uniqueName, Opt(d.description),
                   N(0)});
  }
}

// A negative index means there is no such member; the empty result then becomes a cell without a
// value through Opt.
std::string MemberName(const CubeModel &m, int member) { return member < 0 ? std::string() : m.members[member].uniqueName; }

// The hierarchy name is what follows the dimension's name and one separator character. With a
// dimension "Time" (4 characters) and a hierarchy "Time Fiscal", substr(5) gives "Fiscal". A
// hierarchy named just "Time" is not longer than its dimension, so its name cell has no value and
// a HIERARCHY_NAME restriction leaves it out.
void HierarchyRows(const CubeModel &m, std::vector<Row> &out) {
  for (const Hierarchy &h : m.hierarchies) {
    const Dimension &d = m.dimensions[h.dimension];
    // A dimension's own hierarchy has no name of its own; another is named
    // after its head.
    std::string name = h.name.size() > d.name.size() ? h.name.substr(d.name.size() + 1) : std::string();
    out.push_back({m.catalog, {}, m.cube, d.uniqueName, Opt(name), h.uniqueName, {}, h.caption, N(d.type),
                   N(static_cast<int64_t>(h.members.size())), Opt(MemberName(m, h.defaultMember)),
                   Opt(MemberName(m, h.allMember)), {}});
  }
}

void LevelRows(const CubeModel &m, std::vector<Row> &out) {
  for (const Hierarchy &h : m.hierarchies)
    for (const Level &l : h.levels)
      out.push_back({m.catalog, {}, m.cube, m.dimensions[h.dimension].uniqueName, h.uniqueName, l.name, l.uniqueName,
                     {}, l.caption, N(l.number), N(l.cardinality), N(l.type), {}});
}

void MeasureRows(const CubeModel &m, std::vector<Row> &out) {
  // Typed as numbers of the cube's decimals: a consumer takes the places to
  // show from the scale of a numeric type, and from no other type's.
  for (const Measure &ms : m.measures) {
    // An integer measure reports precision 10 and scale 0 whatever its decimals say; another with
    // 2 decimals reports 15 and 2.
    bool integer = ms.integer;
    out.push_back({m.catalog, {}, m.cube, ms.name, ms.uniqueName, ms.caption, {}, N(ms.aggregator),
                   N(vqole::DBTYPE_NUMERIC), N(integer ? 10 : 15), N(integer ? 0 : ms.decimals), {},
                   Opt(ms.description), Opt(ms.expression)});
  }
}

// A top member has a negative parent index: its parent level and parent name get no value and its
// parent count is 0. The member's level serves both as the reported number and as the index into
// its hierarchy's levels, so the two must stay the same.
Row MemberRow(const CubeModel &m, int index) {
  const Member &mb = m.members[index];
  const Hierarchy &h = m.hierarchies[mb.hierarchy];
  const Member *parent = mb.parent >= 0 ? &m.members[mb.parent] : nullptr;
  return {m.catalog, {}, m.cube, m.dimensions[h.dimension].uniqueName, h.uniqueName,
          h.levels[mb.level].uniqueName, N(mb.level), N(mb.ordinal), mb.name, mb.uniqueName, N(mb.type), {},
          mb.caption, N(static_cast<int64_t>(mb.children.size())), parent ? N(parent->level) : CellValue{},
          parent ? CellValue{parent->uniqueName} : CellValue{}, N(parent ? 1 : 0), {}, Opt(mb.expression), mb.name,
          Opt(mb.shortLabel), Opt(mb.description)};
}

// The members a tree operation relates to the anchor, in hierarchy order.
std::vector<int> TreeMembers(const CubeModel &m, int anchor, LONG op) {
  // The operations are bits that may be combined, and their results can overlap. The set keeps
  // each member once: with siblings and self (2 + 8 = 10) the anchor is picked twice but returned
  // once.
  std::set<int> picked;
  const Member &a = m.members[anchor];
  if (op & kTreeChildren) picked.insert(a.children.begin(), a.children.end());
  if (op & kTreeSelf) picked.insert(anchor);
  if ((op & kTreeParent) && a.parent >= 0) picked.insert(a.parent);
  // The parent's children include the anchor, so siblings alone also returns the anchor itself.
  if (op & kTreeSiblings) {
    if (a.parent >= 0) {
      const auto &s = m.members[a.parent].children;
      picked.insert(s.begin(), s.end());
    } else {
      picked.insert(anchor);  // a top member is its own only sibling
    }
  }
  std::vector<int> out(picked.begin(), picked.end());
  // The set is ordered by index in the model, which need not be hierarchy order, so the result is
  // sorted again by ordinal.
  std::sort(out.begin(), out.end(), [&](int x, int y) { return m.members[x].ordinal < m.members[y].ordinal; });
  return out;
}

// Restrictions without a column of their own (TREE_OP) are not matched here.
bool Matches(const SchemaInfo &schema, const Row &row, const std::vector<Restriction> &r) {
  // All given restrictions must hold. Entry i of r is read against name i of the schema, so r must
  // not be longer than the schema's restriction list.
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].kind == Restriction::kNone) continue;
    size_t col = 0;
    while (col < schema.columns.size() && schema.columns[col].name != schema.restrictions[i]) ++col;
    if (col == schema.columns.size()) continue;
    const CellValue &v = row[col];
    // The kind of the restriction must fit the cell: a text "1" does not match a level number 1. A
    // cell without a value fails both kinds, so a text given for SCHEMA_NAME drops the rows built
    // here, which leave that cell empty.
    if (r[i].kind == Restriction::kText) {
      const std::string *s = std::get_if<std::string>(&v);
      if (!s || !SameName(*s, r[i].text)) return false;
    } else {
      const int64_t *n = std::get_if<int64_t>(&v);
      if (!n || *n != r[i].number) return false;
    }
  }
  return true;
}

}  // namespace

// The list is built on the first call and then lives as long as the program, so the pointers
// FindSchema hands out stay valid.
const std::vector<SchemaInfo> &Schemas() {
  static const std::vector<SchemaInfo> schemas = MakeSchemas();
  return schemas;
}

// GUIDs are compared by value here, so the caller may pass its own copy; an unknown one gives
// null.
const SchemaInfo *FindSchema(const vqole::GUID &guid) {
  for (const SchemaInfo &s : Schemas())
    if (*s.guid == guid) return &s;
  return nullptr;
}

// The result has one entry for each restriction of the schema, however few were given. With 3
// values for MEMBERS it has 12 entries, the last 9 of kind kNone, which lets SchemaRows index
// r[11] without checking the size.
std::vector<Restriction> ReadRestrictions(const SchemaInfo &schema, ULONG count, const vqole::VARIANT *values) {
  using namespace vqole;
  if (count > schema.restrictions.size())
    throw ProviderError(E_INVALIDARG, "the schema rowset takes " + std::to_string(schema.restrictions.size()) +
                                          " restrictions, " + std::to_string(count) + " were given");
  if (count && !values) throw ProviderError(E_INVALIDARG, "restrictions are counted but not given");
  std::vector<Restriction> out(schema.restrictions.size());
  for (ULONG i = 0; i < count; ++i) {
    const VARIANT &v = values[i];
    // An empty variant leaves its entry at kNone but still takes up its position.
    if (v.vt == VT_EMPTY) continue;
    // A BSTR becomes a text restriction even when it has no characters, unlike VT_EMPTY, which
    // restricts nothing.
    if (v.vt == VT_BSTR) {
      out[i].kind = Restriction::kText;
      out[i].text = WideToAnsi(v.bstrVal, SysStringLen(v.bstrVal));
      continue;
    }
    // Whatever VariantChangeType can turn into VT_I4 counts as a number. The target has to be
    // initialised first, and a VT_I4 result owns nothing that would need clearing.
    VARIANT n;
    VariantInit(&n);
    if (FAILED(VariantChangeType(&n, &v, 0, VT_I4)))
      throw ProviderError(E_INVALIDARG, std::string("restriction ") + schema.restrictions[i] +
                                            " is neither a text nor a number");
    out[i].kind = Restriction::kNumber;
    out[i].number = n.lVal;
  }
  return out;
}

// Expects r as ReadRestrictions returns it for the same schema, since entries are read by index
// without a size check.
std::vector<Row> SchemaRows(const SchemaInfo &schema, const std::vector<Restriction> &r, const CatalogOpener &open,
                            const std::string &current) {
  std::vector<Row> rows;
  // The schema is recognised by the address of its GUID, not its value, so it must be one of the
  // entries of Schemas(). Listing catalogs opens no cube.
  if (schema.guid == &vqole::DBSCHEMA_CATALOGS) {
    for (const std::string &c : ListCatalogs()) rows.push_back({c, {}});
  } else {
    std::string catalog = r[0].kind == Restriction::kText ? r[0].text : current;
    // A number cannot name a catalog, so it gives no rows rather than falling back to the current
    // catalog.
    if (r[0].kind == Restriction::kNumber) return {};
    // With neither a restricted nor a current catalog the rowset is empty; this is not an error.
    if (catalog.empty()) return {};
    const CubeModel &m = open(catalog);
    if (schema.guid == &vqole::MDSCHEMA_CUBES) CubeRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_DIMENSIONS) DimensionRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_HIERARCHIES) HierarchyRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_LEVELS) LevelRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_MEASURES) MeasureRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_PROPERTIES) PropertyRows(m, rows);
    else if (schema.guid == &vqole::MDSCHEMA_MEMBERS) {
      const Restriction &tree = r[11], &unique = r[8];
      if (tree.kind == Restriction::kText) throw ProviderError(vqole::E_INVALIDARG, "TREE_OP is a number");
      if (tree.kind == Restriction::kNumber) {
        // Accepts 1 to 15, the combinations of the four bits: 9 is children and self. 0 and 16 are
        // refused, as is a negative number, which has higher bits set.
        if (tree.number & ~(kTreeChildren | kTreeSiblings | kTreeParent | kTreeSelf) || !tree.number)
          throw ProviderError(vqole::E_INVALIDARG, "TREE_OP " + std::to_string(tree.number) +
                                                       " is not children (1), siblings (2), parent (4) or self (8)");
        if (unique.kind != Restriction::kText)
          throw ProviderError(vqole::E_INVALIDARG, "TREE_OP needs the member's MEMBER_UNIQUE_NAME");
        // A name may stand for several members. The rows of each anchor follow those of the one
        // before, so ordinal order holds within one anchor's rows.
        for (int anchor : m.MembersNamed(unique.text))
          for (int x : TreeMembers(m, anchor, tree.number)) rows.push_back(MemberRow(m, x));
        // The anchor's name chose the members; every other restriction
        // still applies to them.
        std::vector<Restriction> rest = r;
        // Without this reset, asking for the children of a member would drop them all, since their
        // unique names differ from the anchor's.
        rest[8] = Restriction{};
        std::vector<Row> kept;
        for (Row &row : rows)
          if (Matches(schema, row, rest)) kept.push_back(std::move(row));
        return kept;
      }
      // Rows are made of the members the hierarchy and level restrictions
      // leave; every restriction still applies to them below.
      const Restriction &hierarchy = r[4], &level = r[6];
      // This only saves building rows that would be dropped anyway. A hierarchy given as a number
      // or a level given as a text is not used to narrow here; the filter below then rejects the
      // rows.
      for (const Hierarchy &h : m.hierarchies) {
        if (hierarchy.kind == Restriction::kText && !SameName(h.uniqueName, hierarchy.text)) continue;
        for (int x : h.members)
          if (level.kind != Restriction::kNumber || m.members[x].level == level.number) rows.push_back(MemberRow(m, x));
      }
    }
  }
  // The common filter for everything but tree operations. It checks the catalog restriction too,
  // now against the name the opened model reports.
  std::vector<Row> kept;
  for (Row &row : rows)
    if (Matches(schema, row, r)) kept.push_back(std::move(row));
  return kept;
}

}  // namespace olapprov
