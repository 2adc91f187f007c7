// A reporter report over the sample cube, built from category names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Datagrid/loaded_report.h"
#include "ReportAxes.h"

namespace report_test {

using Names = std::vector<std::pair<std::string, std::string>>;  // dimension, category

// A reporter report of plain categories: the row axis nests its groups (the
// first outermost), columns and layers have one group each (an empty list:
// no axis). `formats` gives members a Format attribute, `hidden` hides them.
inline std::string GridReport(const std::vector<Names> &rowGroups, const Names &columns, const Names &layers = {},
                       const std::map<std::string, int> &formats = {}, const std::set<std::string> &hidden = {}) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  std::string pool = "<DataPool>";
  for (int i = 0; i < 5; ++i) pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  std::string axes;
  auto group = [&](const Names &names) {
    axes += "<NestGroup>";
    for (auto &[dimension, name] : names) {
      int index = 0;
      while (dimension != kDimensions[index]) ++index;
      std::string id = std::to_string(CategoryId(dimension, name));
      pool += "<ZRDSID CatId=\"" + id + "\" DimIdx=\"" + std::to_string(index) + "\" Code=\"" + name + "\"/>";
      axes += "<Category RefId=\"" + id + "\"";
      if (formats.count(name)) axes += " Format=\"" + std::to_string(formats.at(name)) + "\"";
      if (hidden.count(name)) axes += " Hidden=\"1\"";
      axes += "/>";
    }
    axes += "</NestGroup>";
  };
  auto axis = [&](const char *identifier, const std::vector<Names> &groups) {
    if (groups.empty() || groups[0].empty()) return;
    axes += std::string("<ReportAxis Identifier=\"") + identifier + "\">";
    for (const Names &g : groups) group(g);
    axes += "</ReportAxis>";
  };
  axis("row", rowGroups);
  axis("col", {columns});
  axis("layer", {layers});
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</DataPool></ZRDSConnection>" + report_test::InLayout(axes) + "</VorquayReport></Document>";
}

// Rows Bikes, Parts, Road, Mountain (one group); one column, Revenue.
struct ProductRows : LoadedReport {
  ProductRows()
      : LoadedReport(GridReport(
            {{{"Products", "Bikes"}, {"Products", "Parts"}, {"Products", "Road"}, {"Products", "Mountain"}}},
            {{"Measures", "Revenue"}})) {
    EXPECT_EQ(failure, "");
  }
  CAxisMember *Row(int i) { return Grid().GetAxes()->GetMemberAtLevel(0, i, 0, 0); }
};

}  // namespace report_test
