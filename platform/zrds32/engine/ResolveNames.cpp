// Name resolution: a client's saved dimension and category names found
// again in the open cube, one record per name in request order.
//
// The request is a parameter block of type 3: tag 1 and a dimension name for
// each dimension, in index order; tag 2, a dimension index and a category
// name for each category. Names are compared exactly with text kind 0 and
// are never patterns. An unknown name answers a zeroed record.
#include <cstring>

#include "Queries.h"
#include "ServerBlock.h"

namespace zrds {
namespace {

constexpr BYTE kNameBlockType = 3;
constexpr DWORD kNameBlockVersion = 1;
constexpr BYTE kTagDimension = 1, kTagCategory = 2;

struct NameRequest {
  std::vector<std::string> dimensions;
  std::vector<std::pair<DWORD, std::string>> categories;  // dimension index, name
};

NameRequest ReadNameBlock(BlockReader &r) {
  NameRequest req;
  while (!r.AtEnd()) {
    BYTE tag = r.Tag();
    if (tag == kTagDimension) {
      req.dimensions.push_back(r.String());
    } else if (tag == kTagCategory) {
      DWORD index = r.Unsigned();
      req.categories.emplace_back(index, r.String());
    } else {
      throw CallError{ZRDS_E_BAD_BLOCK, "unknown tag " + std::to_string(tag)};
    }
  }
  for (const auto &c : req.categories)
    if (c.first >= req.dimensions.size())
      throw CallError{ZRDS_E_BAD_BLOCK, "dimension index " + std::to_string(c.first) + " beyond the block"};
  return req;
}

ZRDS_DIMENSION FindDimensionRecord(CubeSource &source, const std::string &name) {
  ZRDS_DIMENSION rec{};
  if (name.empty()) return rec;
  std::optional<DWORD> id = source.FindDimension(name);
  if (!id) return rec;
  for (const ZRDS_DIMENSION &d : source.Meta().dimensions)
    if (d.id == *id) return d;
  return rec;
}

}  // namespace

WORD ResolveNameBlock(OpenCube &cube, const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions,
                      WORD nameCount, ZRDS_CATEGORY *categories) {
  if ((dimensionCount && !dimensions) || (nameCount && !categories))
    throw CallError{ZRDS_E_ARGUMENT, "no record buffer"};
  BlockReader reader(block, kNameBlockType, kNameBlockVersion);
  CaptureNameBlock(reader.Bytes(), reader.Length());
  NameRequest req = ReadNameBlock(reader);
  if (req.dimensions.size() != dimensionCount || req.categories.size() != nameCount)
    throw CallError{ZRDS_E_BAD_BLOCK, "counts differ from the names in the block"};

  // Every record is made before any is written, so a failure leaves the
  // caller's buffers as they were.
  CubeSource &source = *cube.source;
  auto read = source.BeginRead();  // one file lock for the whole request, not one per statement
  std::vector<ZRDS_DIMENSION> dims;
  dims.reserve(req.dimensions.size());
  for (const std::string &name : req.dimensions) dims.push_back(FindDimensionRecord(source, name));
  std::vector<ZRDS_CATEGORY> cats(req.categories.size(), ZRDS_CATEGORY{});
  for (size_t i = 0; i < req.categories.size(); ++i) {
    const auto &[index, name] = req.categories[i];
    DWORD dimensionId = dims[index].id;
    // Dimension 0 would search the whole cube: a name under an unknown
    // dimension stays unresolved.
    if (!dimensionId || name.empty()) continue;
    std::optional<DWORD> id = source.FindCategory(dimensionId, name);
    if (id && !source.Category(*id, 0, cats[i])) cats[i] = ZRDS_CATEGORY{};
  }
  if (!dims.empty()) std::memcpy(dimensions, dims.data(), dims.size() * sizeof(ZRDS_DIMENSION));
  if (!cats.empty()) std::memcpy(categories, cats.data(), cats.size() * sizeof(ZRDS_CATEGORY));
  return 0;
}

}  // namespace zrds
