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

}  // namespace zrdsbench
