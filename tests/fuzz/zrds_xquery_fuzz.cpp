// libFuzzer target for cell requests and cell formats against the sample
// cube (built beside the program as data/cubes/sales.mdc). Input: a flags
// byte, then an optional context change (which entry, a 32-bit id), then the
// request. Every answer must be results or a clear CallError; a failed call
// leaves the results untouched; each program of a request that succeeds
// answers what it answers alone.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Queries.h"
#include "SampleCube.h"

namespace {

DWORD U32(const uint8_t *p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Where each program of a request ends, as the data manager counts them:
// after its 1.
std::vector<size_t> ProgramEnds(const uint8_t *p, size_t n) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < n;) {
    uint8_t op = p[i];
    i += 1 + (op == 28 || op == 37 ? 4 : op == 22 ? 14 : 0);
    if (op == 1) ends.push_back(i);
  }
  return ends;
}

// One program's answer inside a request and alone: the same record, but for
// the last digits of a double, as the cube file sums the facts in the order
// the request's tuples together read them.
bool SameAnswer(const ZRDS_RESULT &a, const ZRDS_RESULT &b) {
  if (std::memcmp(&a, &b, sizeof a) == 0) return true;
  if (a.status != b.status || a.flags != b.flags || a.valueType != b.valueType || a.scale != b.scale ||
      a.valueType != ZRDS_VALUE_DOUBLE)
    return false;
  const double x = a.value.doubleValue, y = b.value.doubleValue;
  return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  zrds::OpenCube &cube = SampleCube();
  const zrds::CubeMeta &meta = cube.source->Meta();
  uint8_t flags = data[0];
  ++data, --size;

  std::vector<DWORD> context;
  for (const ZRDS_DIMENSION &d : meta.dimensions)
    context.push_back((d.status & ZRDS_STATUS_MEASURE) ? meta.measures.front().id : d.rootCategoryId);
  if ((flags & 1) && size >= 5) {
    context[data[0] % context.size()] = U32(data + 1);
    data += 5, size -= 5;
  }
  context.push_back(0);
  cube.displayCurrency.clear();
  if (flags & 2) cube.displayCurrency[meta.measures.front().id] = meta.currencies.back().id;

  const std::vector<size_t> ends = ProgramEnds(data, size);
  DWORD count = static_cast<DWORD>(ends.size()) + ((flags & 4) ? 1 : 0);
  std::vector<ZRDS_RESULT> results(count + 1);
  std::memset(results.data(), 0xA5, results.size() * sizeof(ZRDS_RESULT));
  bool answered = false;
  try {
    zrds::RunCellQuery(cube, context.data(), size ? data : nullptr, static_cast<DWORD>(size), count, results.data());
    answered = true;
  } catch (const zrds::CallError &) {
    for (const ZRDS_RESULT &r : results)
      if (r.status != 0xA5) std::abort();
  }
  // Programs share what they name twice, never an answer: each, well formed
  // inside the request, is well formed alone and answers the same.
  for (size_t i = 0; answered && i < ends.size(); ++i) {
    const size_t first = i ? ends[i - 1] : 0;
    ZRDS_RESULT alone;
    try {
      zrds::RunCellQuery(cube, context.data(), data + first, static_cast<DWORD>(ends[i] - first), 1, &alone);
    } catch (const zrds::CallError &) {
      std::abort();
    }
    if (!SameAnswer(alone, results[i])) std::abort();
  }
  // The bytes as a 0-ended id list for the cell format.
  std::vector<DWORD> ids;
  for (size_t i = 0; i + 4 <= size && ids.size() < 16; i += 4) ids.push_back(U32(data + i));
  ids.push_back(0);
  DWORD format = 0;
  try {
    zrds::FindCellFormat(cube, context.data(), ids.data(), &format);
  } catch (const zrds::CallError &) {
  }
  return 0;
}
