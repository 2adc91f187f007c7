// Large cubes of the sample cube's shape: the same tables (taken from the
// sample cube file itself), the same dimensions, levels and measures, with
// as many years, products, countries and facts as asked.
#pragma once

#include <string>

namespace zrdsbench {

struct CubeShape {
  int years = 5;              // from 2020, with quarters and months
  int productsPerType = 200;  // nine types, three lines
  int countriesPerRegion = 20;
  int factDensity = 20;       // one fact row in about this many cells
};

// Writes `target` from the tables of `sample` (a built sales.mdc). Returns
// an empty text, or what went wrong.
std::string GenerateCube(const std::string &sample, const std::string &target, const CubeShape &shape);

// The cross-tab benches' cube: 108 products by 102 countries over two
// years, a fact in about one cell of four.
inline CubeShape CrossTabShape() {
  CubeShape shape;
  shape.years = 2;
  shape.productsPerType = 12;
  shape.countriesPerRegion = 34;
  shape.factDensity = 4;
  return shape;
}

// Writes `name`.mdc from the built sample cube into the folder bench-cubes
// beside the program and points ZRDS_CUBE_PATH at that folder. The cube
// file's path; what went wrong in `error` (empty when nothing did).
std::string GenerateBenchCube(const std::string &name, const CubeShape &shape, std::string &error);

}  // namespace zrdsbench
