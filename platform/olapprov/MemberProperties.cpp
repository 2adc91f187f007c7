/*
 * Resolves the member properties an MDX axis asks for and lists those of the SAP BW flavour for a
 * schema rowset. ResolveAxisProperties checks each written name against the cube once and stores
 * the outcome as an AxisProperty. PropertyValue then needs only that record and a member index to
 * give a text or no value. PropertyColumns and PropertyRows go together by position, and the rows
 * draw on the same name table that resolves SAP BW names.
 */
#include "MemberProperties.h"

#include <algorithm>
#include <stdexcept>

namespace olapprov {
namespace {

using vqole::CellValue;

// Ties a property name to the member text it reads. The caption is null in the OLAP Services
// table, which is possible because PropertyRows reads captions from the SAP BW table only.
struct Known {
  const char *name;
  AxisProperty::Source source;
  const char *caption;  // SAP BW flavour
};
constexpr Known kOlapServices[] = {{"SHORT_LABEL", AxisProperty::kShortLabel, nullptr},
                                   {"DESCRIPTION_TEXT", AxisProperty::kDescription, nullptr}};
constexpr Known kSapBw[] = {{"2SHORT_LABEL", AxisProperty::kName, "Short label (Key)"},
                            {"1SHORT_LABEL", AxisProperty::kShortLabel, "Short label (Text)"},
                            {"1DESCRIPTION", AxisProperty::kDescription, "Description (Text)"}};
// The value of the PROPERTY_TYPE column for a member property.
constexpr int kMemberProperty = 1;

[[noreturn]] void Refuse(const std::string &what) { throw ProviderError(vqole::DB_E_ERRORSINCOMMAND, what); }

std::string Written(const MdxName &n) {
  std::string out;
  for (const auto &p : n.parts) out += (out.empty() ? "" : ".") + Bracket(p.text);
  return out;
}

// Ignores case and returns the first match from the top level down, or -1.
int LevelNamed(const Hierarchy &h, const std::string &name) {
  for (const Level &l : h.levels)
    if (SameName(l.name, name)) return l.number;
  return -1;
}

}  // namespace

AxisProperties ResolveAxisProperties(const MdxStatement &statement, const CubeModel &model, bool sapBw,
                                     const std::vector<std::vector<int>> &axisDimensions) {
  // One entry per result axis, so an axis without properties keeps an empty list and the indexes
  // stay in step with axisDimensions.
  AxisProperties out(axisDimensions.size());
  for (const MdxAxis &axis : statement.axes) {
    if (axis.properties.empty()) continue;
    // The result's axes come in number order, each number once.
    size_t index = static_cast<size_t>(axis.number);
    // The cast turns a negative axis number into a huge one, so this test covers both ends.
    if (index >= out.size()) Refuse("the axis of the properties is not in the result");
    for (const MdxName &name : axis.properties) {
      const auto &parts = name.parts;
      if (parts.size() < 2 || parts.size() > 3) Refuse("the property " + Written(name) + " is not of the forms answered");
      for (const auto &p : parts)
        if (p.key) Refuse("the property " + Written(name) + " names a key");
      AxisProperty property;
      property.column = Written(name);
      // A dimension's name finds its roll-up hierarchy here, because that hierarchy bears the same
      // name.
      property.hierarchy = model.FindHierarchy(parts[0].text);
      if (property.hierarchy < 0) Refuse("the property " + Written(name) + " names no hierarchy or dimension");
      // The dimension is kept even where the hierarchy is widened to any below; the check against
      // the axis needs it.
      property.dimension = model.hierarchies[property.hierarchy].dimension;
      // Without a level, a dimension's name stands for every hierarchy of it.
      if (parts.size() == 2 && SameName(model.dimensions[property.dimension].name, parts[0].text))
        property.hierarchy = -1;
      // The hierarchy is still a valid index here, since only names of two parts have it reset to
      // -1. With three parts, a dimension's name therefore means its roll-up hierarchy alone.
      if (parts.size() == 3) {
        const Hierarchy &h = model.hierarchies[property.hierarchy];
        property.level = LevelNamed(h, parts[1].text);
        if (property.level < 0) Refuse("the property " + Written(name) + " names no level of " + h.uniqueName);
      }
      const std::string &which = parts.back().text;
      bool found = false;
      // The two tables differ in length and so in type; copying them into vectors gives the
      // conditional one common type.
      for (const Known &k : sapBw ? std::vector<Known>(std::begin(kSapBw), std::end(kSapBw))
                                  : std::vector<Known>(std::begin(kOlapServices), std::end(kOlapServices)))
        if (SameName(which, k.name)) {
          property.source = k.source;
          found = true;
        }
      if (!found) Refuse("the property " + Written(name) + " is not a member property");
      // Members of a dimension absent from the axis never appear in its tuples, so such a property
      // could have no value there and is refused.
      const std::vector<int> &dims = axisDimensions[index];
      if (std::find(dims.begin(), dims.end(), property.dimension) == dims.end())
        Refuse("the property " + Written(name) + " names a dimension that is not on its axis");
      out[index].push_back(std::move(property));
    }
  }
  return out;
}

// The tests for hierarchy and level treat -1 as a match for any. A property of one level thus
// gives no value for members above or below it, and the member index must be a valid one.
CellValue PropertyValue(const AxisProperty &property, const CubeModel &model, int member) {
  const Member &m = model.members[member];
  if (property.hierarchy >= 0 && m.hierarchy != property.hierarchy) return {};
  if (property.level >= 0 && m.level != property.level) return {};
  const std::string &text = property.source == AxisProperty::kShortLabel  ? m.shortLabel
                            : property.source == AxisProperty::kDescription ? m.description
                                                                            : m.name;
  if (text.empty()) return {};
  return text;
}

// The order of these columns is a contract with PropertyRows, which fills its values by position;
// a column added here needs a value at the same place there.
std::vector<vqole::ColumnDescription> PropertyColumns() {
  using namespace vqole;
  auto text = [](const char *n) { return ColumnDescription{n, DBTYPE_WSTR, kUnknownColumnSize}; };
  return {text("CATALOG_NAME"), text("SCHEMA_NAME"), text("CUBE_NAME"), text("DIMENSION_UNIQUE_NAME"),
          text("HIERARCHY_UNIQUE_NAME"), text("LEVEL_UNIQUE_NAME"), text("MEMBER_UNIQUE_NAME"),
          {"PROPERTY_TYPE", DBTYPE_I2, 2}, text("PROPERTY_NAME"), text("PROPERTY_CAPTION"),
          {"DATA_TYPE", DBTYPE_UI2, 2}, {"CHARACTER_MAXIMUM_LENGTH", DBTYPE_UI4, 4},
          {"CHARACTER_OCTET_LENGTH", DBTYPE_UI4, 4}, {"NUMERIC_PRECISION", DBTYPE_UI2, 2},
          {"NUMERIC_SCALE", DBTYPE_I2, 2}, text("DESCRIPTION")};
}

// Appends to rows and leaves what they already hold. A hierarchy with the levels (All), Year and
// Month gives six rows: three properties for each of the two lower levels. The measures dimension
// gives none.
void PropertyRows(const CubeModel &model, std::vector<std::vector<CellValue>> &rows) {
  for (const Hierarchy &h : model.hierarchies) {
    const Dimension &d = model.dimensions[h.dimension];
    if (d.type == kDimMeasure) continue;
    for (const Level &l : h.levels) {
      if (l.number == 0) continue;  // the All level has no member properties
      for (const Known &k : kSapBw)
        rows.push_back({model.catalog, {}, model.cube, d.uniqueName, h.uniqueName, l.uniqueName, {},
                        int64_t{kMemberProperty}, Bracket(k.name), std::string(k.caption),
                        int64_t{vqole::DBTYPE_WSTR}, {}, {}, {}, {}, {}});
    }
  }
}

}  // namespace olapprov
