// libFuzzer target for the host's scale request. The first 42 bytes are the
// request record (little-endian, shorter inputs padded with zeros); one
// further byte, when there, sets the split and exact-top flags for the same
// scale computed as a drawer computes it, whose axis then places the data
// bounds. Every answer must be a failure status with the request's bounds
// and no divisions, or a finite, increasing scale with a non-negative
// division count. It must never crash, overrun or hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graph.h"

namespace {

constexpr size_t kRecordBytes = 42;

uint64_t Le(const uint8_t *p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i)
    v |= uint64_t{p[i]} << (8 * i);
  return v;
}

REAL Real(const uint8_t *p) {
  const uint64_t bits = Le(p, 8);
  REAL v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

INT16 Int16(const uint8_t *p) { return static_cast<INT16>(static_cast<uint16_t>(Le(p, 2))); }

bool Same(REAL a, REAL b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void Require(bool ok) {
  if (!ok)
    std::abort();
}

bool KnownStatus(INT16 s) { return s == 0 || s == 16 || s == 517 || s == 518; }

void CheckRequest(const uint8_t *b) {
  ScaleRequest r{};
  r.fDataMin = Real(b);
  r.fDataMax = Real(b + 8);
  r.bLog = Int16(b + 16);
  r.bFixedDivs = Int16(b + 18);
  r.nDivisions = Int16(b + 20);
  r.nScaleMode = Int16(b + 22);
  r.nResultDivisions = Int16(b + 24);
  r.fAxisMin = Real(b + 26);
  r.fAxisMax = Real(b + 34);
  const INT16 status = DetermineScale(&r);
  const REAL lo = r.fAxisMin, hi = r.fAxisMax;
  const INT16 divisions = r.nResultDivisions;
  Require(KnownStatus(status));
  if (status != 0) {
    Require(Same(lo, Real(b)) && Same(hi, Real(b + 8)) && divisions == 0);
    return;
  }
  Require(std::isfinite(lo) && std::isfinite(hi) && lo < hi && divisions >= 0);
}

void CheckAxis(const uint8_t *b, uint8_t flags) {
  ScaleSettings st{};
  st.fManualMin = st.fRawMin = Real(b);
  st.fManualMax = st.fRawMax = Real(b + 8);
  st.bLog = Int16(b + 16);
  st.bFixedDivs = Int16(b + 18);
  st.nDivisions = Int16(b + 20);
  st.nScaleMode = Int16(b + 22);
  st.bExcludeZero = flags & 4;
  st.nOutOfRange = (flags >> 3) & 3;
  NumAxis axis{};
  SetRawRange(&axis, &st);
  axis.bDescending = (flags >> 5) & 1;
  const INT16 status = InitNumAxis(&axis, &st, 0, flags & 1, (flags >> 1) & 1);
  Require(KnownStatus(status));
  if (status != 0)
    return;
  Require(std::isfinite(axis.fMin) && std::isfinite(axis.fMax) && axis.fMin < axis.fMax);
  Require(std::isfinite(axis.fStep) && axis.fStep > 0 && axis.nDivisions >= 0);
  Require(std::isfinite(axis.fFirstInterval) && std::isfinite(axis.fLastInterval));
  Require(axis.pfnPos != nullptr);
  for (REAL v : {st.fRawMin, st.fRawMax, axis.fMin, axis.fMax}) {
    INT16 position = 0;
    axis.pfnPos(v, axis.fDrawStart, axis.fDrawEnd, 16383, &position);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint8_t record[kRecordBytes] = {};
  std::memcpy(record, data, size < kRecordBytes ? size : kRecordBytes);
  CheckRequest(record);
  if (size > kRecordBytes)
    CheckAxis(record, data[kRecordBytes]);
  return 0;
}
