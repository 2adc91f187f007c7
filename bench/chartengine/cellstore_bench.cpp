// The virtual cell store: one million cells put and read back, in the order
// of its chunks (four stay in memory) and row by row across a page wider
// than four chunks (every step changes chunk, so chunks swap all the time).
#include <benchmark/benchmark.h>

#include "kx_vzsdk.h"

namespace {

constexpr INT32 kCells = 1000000;

// A region of the page that fits the store's 512 chunks.
struct Region {
    INT16 rows;
    INT16 cols;
};

template <typename Visit>
void ChunkOrder(Region r, Visit visit) {
    INT32 done = 0;
    while (done < kCells)
        for (INT16 band = 0; band < r.rows && done < kCells; band += 16)
            for (INT16 block = 0; block < r.cols && done < kCells; block += 16)
                for (INT16 row = band; row < band + 16 && done < kCells; ++row)
                    for (INT16 col = block; col < block + 16 && done < kCells; ++col, ++done)
                        visit(row, col, done);
}

template <typename Visit>
void RowOrder(Region r, Visit visit) {
    INT32 done = 0;
    while (done < kCells)
        for (INT16 row = 0; row < r.rows && done < kCells; ++row)
            for (INT16 col = 0; col < r.cols && done < kCells; ++col, ++done) visit(row, col, done);
}

template <typename Walk>
void PutAndGet(benchmark::State &state, Region region, Walk walk) {
    for (auto _ : state) {
        CloseVirtual();
        InitVirtual();
        const INT16 page = NewPage(nullptr);
        walk(region, [&](INT16 row, INT16 col, INT32 i) {
            AssignReal(page, row, col, static_cast<REAL>(i), 0, 0);
        });
        double sum = 0;
        walk(region, [&](INT16 row, INT16 col, INT32) {
            VdmCell cell;
            GetCellRecord(page, row, col, &cell);
            sum += cell.data.rValue;
        });
        benchmark::DoNotOptimize(sum);
        DisposePage(page);
    }
    CloseVirtual();
    state.counters["cells"] = benchmark::Counter(static_cast<double>(kCells) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_CellStoreChunkOrder(benchmark::State &state) {
    PutAndGet(state, {256, 512}, [](Region r, auto visit) { ChunkOrder(r, visit); });
}

void BM_CellStoreRowOrder(benchmark::State &state) {
    PutAndGet(state, {352, 352}, [](Region r, auto visit) { RowOrder(r, visit); });
}

BENCHMARK(BM_CellStoreChunkOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellStoreRowOrder)->Unit(benchmark::kMillisecond);

}  // namespace
