// The schema rowsets of the provider: CATALOGS, CUBES, DIMENSIONS,
// HIERARCHIES, LEVELS, MEASURES, MEMBERS and PROPERTIES, in their standard column order,
// honouring every restriction of each (MEMBERS with its tree operations).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MemoryRowset.h"
#include "OlapModel.h"

namespace olapprov {

struct SchemaInfo {
  const vqole::GUID *guid;
  std::vector<vqole::ColumnDescription> columns;
  std::vector<const char *> restrictions;  // in order; the column each restricts
};

// The schemas answered, in the order GetSchemas lists them.
const std::vector<SchemaInfo> &Schemas();
const SchemaInfo *FindSchema(const vqole::GUID &guid);

// Tree operations of the MEMBERS rowset.
enum : LONG { kTreeChildren = 1, kTreeSiblings = 2, kTreeParent = 4, kTreeSelf = 8 };

// A restriction as given: none, a text, or a number.
struct Restriction {
  enum Kind { kNone, kText, kNumber } kind = kNone;
  std::string text;
  LONG number = 0;
};

// Reads the caller's restrictions: up to the schema's count, each VT_EMPTY,
// a text (VT_BSTR) or a number; ProviderError (E_INVALIDARG) otherwise.
std::vector<Restriction> ReadRestrictions(const SchemaInfo &schema, ULONG count, const vqole::VARIANT *values);

// The rows of the schema for the catalogs the restrictions allow. `cube`
// opens a catalog by name (its own errors thrown); `current` is the
// catalog used when none is restricted (empty: none).
using CatalogOpener = std::function<const CubeModel &(const std::string &catalog)>;
std::vector<std::vector<vqole::CellValue>> SchemaRows(const SchemaInfo &schema, const std::vector<Restriction> &r,
                                                      const CatalogOpener &open, const std::string &current);

}  // namespace olapprov
