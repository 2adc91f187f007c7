// libFuzzer target for suppression-filter requests against the sample cube
// (built beside the program as data/cubes/sales.mdc). Input: a 12-byte head
// (lengths of the condition stream, global block, layer, row stream, row
// block, column stream, column block; the two entry counts; the two axes'
// condition bits; the entries' masks), then those parts in order, each cut
// to what is left. Blocks get their true length in their length word, as a
// caller's well-framed buffer would. Every answer must be a result block
// that keeps to the request, or a clear CallError and no block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Queries.h"
#include "SampleCube.h"

namespace {

struct Reader {
  const uint8_t *p;
  size_t n;
  std::vector<BYTE> Take(size_t want) {
    size_t k = want < n ? want : n;
    std::vector<BYTE> out(p, p + k);
    p += k, n -= k;
    return out;
  }
};

void Frame(std::vector<BYTE> &block) {
  if (block.size() < 4) return;
  DWORD n = static_cast<DWORD>(block.size());
  for (int i = 0; i < 4; ++i) block[i] = BYTE(n >> (24 - 8 * i));
}

struct Axis {
  std::vector<BYTE> stream, block;
  std::vector<ZRDS_FILTER_ENTRY> entries;
  ZRDS_FILTER_REQUEST head{};
  void Make(DWORD count, DWORD bits, DWORD mask) {
    for (DWORD i = 0; i < count; ++i) entries.push_back({i + 1, mask});
    head = {count, bits, static_cast<DWORD>(stream.size()), entries.data(), stream.data(),
            block.size() >= 4 ? block.data() : nullptr};
  }
};

void Check(const ZRDS_FILTER_RESULT *r, const Axis &rows, const Axis &columns) {
  if (r->rowCount != rows.head.entryCount || r->columnCount != columns.head.entryCount) std::abort();
  for (DWORD i = 0; i < r->rowCount; ++i)
    if (r->rows[i].mask & ~rows.head.conditionBits) std::abort();
  for (DWORD i = 0; i < r->columnCount; ++i)
    if (r->columns[i].mask & ~columns.head.conditionBits) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 12) return 0;
  zrds::OpenCube &cube = SampleCube();
  const zrds::CubeMeta &meta = cube.source->Meta();
  const uint8_t *head = data;
  Reader in{data + 12, size - 12};
  std::vector<BYTE> conditions = in.Take(head[0]), globals = in.Take(head[1]), layer = in.Take(head[2]);
  Axis rows, columns;
  rows.stream = in.Take(head[3]);
  rows.block = in.Take(head[4]);
  columns.stream = in.Take(head[5]);
  columns.block = in.Take(head[6]);
  Frame(globals);
  Frame(rows.block);
  Frame(columns.block);
  rows.Make(head[7] % 16, head[9] | DWORD(head[9]) << 24, head[11] & 0x0F);
  columns.Make(head[8] % 16, head[10], head[11] >> 4);

  std::vector<DWORD> context;
  for (const ZRDS_DIMENSION &d : meta.dimensions)
    context.push_back((d.status & ZRDS_STATUS_MEASURE) ? meta.measures.front().id : d.rootCategoryId);
  context.push_back(0);

  ZRDS_FILTER_RESULT *result = reinterpret_cast<ZRDS_FILTER_RESULT *>(1);
  const BYTE none = 0;
  try {
    zrds::RunFilterQuery(cube, static_cast<DWORD>(conditions.size()), conditions.empty() ? &none : conditions.data(),
                         globals.size() >= 4 ? globals.data() : nullptr, context.data(),
                         static_cast<DWORD>(layer.size()), layer.empty() ? nullptr : layer.data(), &rows.head,
                         &columns.head, &result);
  } catch (const zrds::CallError &) {
    if (result) std::abort();
    return 0;
  }
  if (!result) std::abort();
  Check(result, rows, columns);
  if (!cube.filterResults.erase(result)) std::abort();
  return 0;
}
