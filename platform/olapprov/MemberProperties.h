// Member properties: the PROPERTIES an MDX axis asks for, resolved against
// the cube and valued per member, and the member properties the SAP BW
// flavour lists in MDSCHEMA_PROPERTIES.
//
// Decisions of this view:
// - the properties are the member texts the MEMBERS rowset carries beyond
//   its standard columns: "SHORT_LABEL" (the short label) and
//   "DESCRIPTION_TEXT" (the description);
// - the SAP BW flavour names them as that provider does, with a prefix
//   after the opening bracket and a caption ending in a key word:
//   "[2SHORT_LABEL]" (the member's key, its name: "Short label (Key)"),
//   "[1SHORT_LABEL]" ("Short label (Text)") and "[1DESCRIPTION]"
//   ("Description (Text)"), for every level below the All level;
// - a property is written "[hierarchy].[level].[name]" (OLAP Services) or
//   "[dimension].[name]" (SAP BW; any level), the hierarchy part being a
//   hierarchy's or a dimension's name;
// - a member of another hierarchy or level than the property's, and an
//   empty text, give no value (a null column).
#pragma once

#include <string>
#include <vector>

#include "Mdx.h"
#include "MemoryRowset.h"
#include "OlapModel.h"

namespace olapprov {

struct AxisProperty {
  std::string column;  // the column name: the property as written, bracketed
  int dimension = -1;
  int hierarchy = -1;  // -1: any hierarchy of the dimension
  int level = -1;      // -1: any level
  enum Source { kShortLabel, kDescription, kName } source = kShortLabel;
};
// Per axis of the result, its properties in the order written.
using AxisProperties = std::vector<std::vector<AxisProperty>>;

// The properties of every axis of a statement, each naming a dimension of
// its axis (`axisDimensions`, per axis); ProviderError (DB_E_ERRORSINCOMMAND)
// for a property that names none.
AxisProperties ResolveAxisProperties(const MdxStatement &statement, const CubeModel &model, bool sapBw,
                                     const std::vector<std::vector<int>> &axisDimensions);

// A property's value for a member: a text, or none.
vqole::CellValue PropertyValue(const AxisProperty &property, const CubeModel &model, int member);

// The MDSCHEMA_PROPERTIES columns, and the rows of the SAP BW flavour.
std::vector<vqole::ColumnDescription> PropertyColumns();
void PropertyRows(const CubeModel &model, std::vector<std::vector<vqole::CellValue>> &rows);

}  // namespace olapprov
