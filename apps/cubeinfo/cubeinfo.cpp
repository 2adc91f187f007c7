// cubeinfo [CUBE]: opens a cube through the data-server client the way a
// report session does (start the client, send the open request, read the
// open information) and prints its dimensions, levels, measures and the
// children of every root. CUBE defaults to the sample cube "sales".
#include <cstdio>
#include <string>
#include <vector>

#include "zrds32.h"

namespace {

// The start-up parameter block: type 6, version 1, no items.
const BYTE kStartBlock[] = {0, 0, 0, 9, 200, 6, 210, 1, 201};

std::string Text(WORD cube, DWORD id, WORD kind) {
  WORD length = 0;
  if (zrdsGetTextLength(cube, id, kind, &length) != 0) return {};
  std::vector<char> buf(size_t{length} + 1);
  if (zrdsGetText(cube, id, kind, buf.data(), length) != 0) return {};
  return std::string(buf.data());
}

int Failed(WORD cube, const char *what) {
  char text[512];
  zrdsExplain(cube, text, sizeof text);
  std::fprintf(stderr, "cubeinfo: %s failed (error %u): %s\n", what, zrdsGetError(cube), text);
  return 1;
}

std::vector<DWORD> Children(WORD cube, DWORD id, BYTE rollup) {
  WORD count = 0;
  if (zrdsGetChildren(cube, id, nullptr, 0, rollup, &count) != 0 || count == 0) return {};
  std::vector<DWORD> ids(count);
  if (zrdsGetChildren(cube, id, ids.data(), count, rollup, &count) != 0) return {};
  ids.resize(count);
  return ids;
}

void PrintDimension(WORD cube, const ZRDS_DIMENSION &d, const ZRDS_OPEN_RESULT &r, WORD levelCount) {
  std::printf("  %-10s id %-4u %u categories, root \"%s\"%s\n", Text(cube, d.id, ZRDS_TEXT_NAME).c_str(), d.id,
              d.categoryCount, Text(cube, d.rootCategoryId, ZRDS_TEXT_NAME).c_str(),
              (d.status & ZRDS_STATUS_TIME) ? " (time)" : (d.status & ZRDS_STATUS_MEASURE) ? " (measures)" : "");
  std::string levels;
  for (WORD i = 0; i < levelCount; ++i)
    if (r.levels[i].dimensionId == d.id) levels += (levels.empty() ? "" : ", ") + Text(cube, r.levels[i].id, 0);
  std::printf("    levels:   %s\n", levels.c_str());
  for (BYTE rollup : {BYTE{1}, BYTE{0}}) {
    std::vector<DWORD> kids = Children(cube, d.rootCategoryId, rollup);
    if (kids.empty()) continue;
    std::string names;
    for (DWORD k : kids) names += (names.empty() ? "" : ", ") + Text(cube, k, ZRDS_TEXT_NAME);
    std::printf("    %s %s\n", rollup ? "children:" : "other:   ", names.c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  const char *name = argc > 1 ? argv[1] : "sales";
  ZRDS_VERSION version{};
  if (zrdsGetVersionInfo(&version) != 0 || version.major != ZRDS_CLIENT_LEVEL) return Failed(0, "version check");
  DWORD client = zrdsInitialEx(0, kStartBlock);
  if (!client || zrdsSetOptions(client, 2) != 0) return Failed(0, "client start");

  KSTSTREAM request = nullptr, reply = nullptr;
  kstCreateStream(&request, 7, 1);
  kstWriteMark(request, 10);
  kstWriteString(request, name);
  kstCloseStream(request);
  WORD cube = zrdsOpenEx2(client, request, &reply);
  kstDestroyStream(request);
  if (reply) kstDestroyStream(reply);
  if (!cube) return Failed(0, "open");

  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT result{};
  if (zrdsGetOpenInfo(cube, 0, &info, &result) != 0) return Failed(cube, "open information");
  const ZRDS_DATABASE_HEADER &h = info.header;
  std::printf("Cube \"%s\" (%s)\n  %s\n", info.cubeTitle, info.databaseName, Text(cube, 1, ZRDS_TEXT_DESCRIPTION).c_str());
  std::printf("%u dimensions, %u levels, %u measures, %u categories, %u currencies\n", h.dimensionCount,
              h.levelCount, h.measureCount, h.categoryCount, result.currencyCount);
  std::printf("Dimensions:\n");
  for (WORD i = 0; i < h.dimensionCount; ++i) PrintDimension(cube, result.dimensions[i], result, h.levelCount);
  std::printf("Measures:\n");
  for (WORD i = 0; i < h.measureCount; ++i) {
    const ZRDS_MEASURE &m = result.measures[i];
    std::printf("  %-10s format %s%s\n", Text(cube, m.id, ZRDS_TEXT_NAME).c_str(),
                Text(cube, m.id, ZRDS_TEXT_FORMAT).c_str(), (m.status & ZRDS_STATUS_CALCULATED) ? " calculated" : "");
  }
  std::printf("Currencies:");
  for (WORD i = 0; i < result.currencyCount; ++i) std::printf(" %s", result.currencies[i].code);
  std::printf("\n");
  zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &result);
  zrdsClose(cube);
  zrdsFinal(client);
  return 0;
}
