// Writes the driver's cube-list stream for a tree given on the command line,
// so that a reader outside the driver can check its bytes:
//   list_stream_writer OUT [-] NODE...
// "-" first: a provider without catalogs, each NODE a cube name; otherwise
// each NODE is "catalog:cube,cube" ("catalog:" has no cube) or "!catalog"
// (its cubes could not be read).
#include <cstdio>
#include <string>

#include "ZrdsplCubeList.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: list_stream_writer OUT [-] NODE...\n");
    return 2;
  }
  CZRDSPLBrowseResult tree;
  int first = 2;
  tree.catalogs = !(argc > 2 && std::string(argv[2]) == "-");
  if (!tree.catalogs) {
    ++first;
    tree.list.emplace_back();
    tree.list.back().current = tree.list.back().read = true;
  }
  for (int i = first; i < argc; ++i) {
    std::string node = argv[i];
    if (!tree.catalogs) {
      tree.list.back().cubes.push_back(node);
      continue;
    }
    CZRDSPLCatalogCubes c;
    c.current = true;
    c.read = node[0] != '!';
    size_t colon = node.find(':');
    c.name = node.substr(c.read ? 0 : 1, colon == std::string::npos ? std::string::npos : colon - (c.read ? 0 : 1));
    if (colon != std::string::npos)
      for (size_t at = colon + 1; at < node.size();) {
        size_t comma = node.find(',', at);
        if (comma == std::string::npos) comma = node.size();
        c.cubes.push_back(node.substr(at, comma - at));
        at = comma + 1;
      }
    tree.list.push_back(c);
  }
  KSTSTREAM s = nullptr;
  if (kstCreateStream(&s, 10, 1) != KST_OK) return 1;
  zrdsplWriteCubeListStream(s, tree);
  kstCloseStream(s);
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  int status = kstGetBytes(s, &bytes, &length) == KST_OK ? 0 : 1;
  if (status == 0) {
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes, 1, length, out) != length) status = 1;
    if (out && std::fclose(out) != 0) status = 1;
  }
  kstDestroyStream(s);
  return status;
}
