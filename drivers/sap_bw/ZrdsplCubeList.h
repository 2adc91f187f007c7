// The catalogs and cubes a browse of a data source found, and their kst32
// list stream (internal to the driver; the data server reads the stream).
#pragma once

#include <string>
#include <vector>

#include "kst32.h"

struct CZRDSPLCatalogCubes {
  std::string name;
  bool current = false;  // the catalog could be made current
  bool read = false;     // its cubes could be read
  std::vector<std::string> cubes;
};

// `catalogs` false when the provider has none: then one entry (without a
// name) holds the cubes.
struct CZRDSPLBrowseResult {
  bool catalogs = false;
  std::vector<CZRDSPLCatalogCubes> list;
};

// Writes the nodes of the tree between the list's opening mark 3 and its
// closing mark 4 (both included): catalogs whose cubes could be read, each
// with flag 1 when it has a cube, its children between marks 3 and 4.
void zrdsplWriteCubeListStream(KSTSTREAM stream, const CZRDSPLBrowseResult &tree);
