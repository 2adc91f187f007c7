// A host as a careless program writes it: it opens the cube named on its
// command line through the data-server client, reads a category query and a
// cell, and returns from main with the cube still open and the client never
// ended. Its exit status tells what failed on the way (2 the start, 3 the
// open, 4 a call); the process must end as cleanly as after zrdsFinal.
#include <cstdio>

#include "kst32.h"
#include "zrdsquery.h"
#include "zrds32.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: forgetful_host CUBE\n");
    return 1;
  }
  DWORD client = zrdsInitialEx(0, nullptr);
  if (!client) return 2;
  KSTSTREAM request = nullptr, reply = nullptr;
  kstCreateStream(&request, 7, 1);
  kstWriteMark(request, 10);
  kstWriteString(request, argv[1]);
  kstCloseStream(request);
  WORD cube = zrdsOpenEx2(client, request, &reply);
  kstDestroyStream(request);
  if (reply) kstDestroyStream(reply);
  char text[512] = "";
  if (!cube) {
    zrdsExplain(0, text, sizeof text);
    std::fprintf(stderr, "forgetful_host: %s\n", text);
    return 3;
  }
  DWORD dimensions[64];
  WORD count = 0;
  if (zrdsGetDimensionList(cube, dimensions, 64, &count) != 0 || count == 0) return 4;
  ZRDS_DIMENSION first{};
  if (zrdsGetDimension(cube, dimensions[0], &first) != 0) return 4;
  // The first dimension's descendants, kept: the block goes with the cube.
  const DWORD root = first.rootCategoryId;
  const BYTE query[] = {101, BYTE(root), BYTE(root >> 8), BYTE(root >> 16), BYTE(root >> 24), 0, 0, 0, 0, 1};
  void *result = nullptr;
  if (zrdsQueryEx(cube, 0, query, sizeof query, ZRDS_QR_RECORDS, 0, &result) != 0) {
    zrdsExplain(cube, text, sizeof text);
    std::fprintf(stderr, "forgetful_host: %s\n", text);
    return 4;
  }
  std::printf("%u categories below the first root\n", static_cast<unsigned>(static_cast<ZRDS_QUERY_RESULT *>(result)->count));
  return 0;
}
