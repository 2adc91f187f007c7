// zrds_gencube SAMPLE.mdc TARGET.mdc [years products-per-type countries-per-region fact-density]
#include <cstdio>
#include <cstdlib>

#include "GenCube.h"

// Exits with 0 on success, 1 when the generation fails and 2 for bad arguments.
int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zrds_gencube SAMPLE.mdc TARGET.mdc [years products-per-type "
                         "countries-per-region fact-density]\n");
    return 2;
  }
  zrdsbench::CubeShape shape;
  int *fields[] = {&shape.years, &shape.productsPerType, &shape.countriesPerRegion, &shape.factDensity};
  // Optional arguments fill the fields in order, so argv[5] sets countriesPerRegion; missing ones
  // keep the defaults of CubeShape.
  for (int i = 3; i < argc && i < 7; ++i) {
    // For text with no leading number atoi gives 0, which the test below refuses.
    int v = std::atoi(argv[i]);
    if (v < 1) {
      std::fprintf(stderr, "zrds_gencube: %s is not a positive number\n", argv[i]);
      return 2;
    }
    *fields[i - 3] = v;
  }
  std::string error = zrdsbench::GenerateCube(argv[1], argv[2], shape);
  if (!error.empty()) {
    std::fprintf(stderr, "zrds_gencube: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
