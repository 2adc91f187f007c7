// libFuzzer target for category queries against the sample cube (built beside
// the program as data/cubes/sales.mdc). Input: a byte choosing the class mask
// and four bytes of request code, then the request. Every answer must be a
// result block the cube keeps, or a clear CallError with nothing handed out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Queries.h"
#include "SampleCube.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  zrds::OpenCube &cube = SampleCube();
  cube.classMask = (data[0] & 1) ? DWORD{ZRDS_CLASS_ALL} : DWORD{0};
  DWORD code = DWORD(data[1]) | DWORD(data[2]) << 8 | DWORD(data[3]) << 16 | DWORD(data[4]) << 24;
  data += 5, size -= 5;
  void *result = reinterpret_cast<void *>(1);
  try {
    zrds::RunCategoryQuery(cube, 0, size ? data : nullptr, static_cast<DWORD>(size), code, 0, &result);
    auto it = cube.queryResults.find(result);
    if (it == cube.queryResults.end()) std::abort();
    const ZRDS_QUERY_RESULT &head = it->second->head;
    if (head.count && !head.ids) std::abort();
    cube.queryResults.erase(it);
  } catch (const zrds::CallError &) {
    if (result != nullptr || !cube.queryResults.empty()) std::abort();
  }
  return 0;
}
