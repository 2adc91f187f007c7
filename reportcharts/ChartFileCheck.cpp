#include "ChartFileCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 256;
constexpr char kSignature[] = "TIFFGRA";
// The header's numbers are texts in 4-byte fields: byte order at 18, record
// terms at 26.
constexpr int kByteOrderField = 18;
constexpr int kRecordTermField = 26;
constexpr int kFieldSize = 4;
// The engine's own byte order; any other swaps the record heads.
constexpr long kEngineByteOrder = 2;
constexpr char kTerm[4] = {'M', 'R', 'E', 'T'};
constexpr char kSwappedTerm[4] = {'T', 'E', 'R', 'M'};

long HeaderNumber(const char *header, int at) {
  char text[kFieldSize + 1] = {};
  std::memcpy(text, header + at, kFieldSize);
  return std::strtol(text, nullptr, 10);
}

}  // namespace

BOOL IsWholeChartBytes(const BYTE *pData, size_t nSize) {
  if (!pData || nSize < kHeaderSize) return 0;
  const char *header = reinterpret_cast<const char *>(pData);
  if (std::memcmp(header, kSignature, sizeof kSignature - 1) != 0) return 0;
  const bool bSwap = HeaderNumber(header, kByteOrderField) != kEngineByteOrder;
  const bool bTerms = HeaderNumber(header, kRecordTermField) == 1;
  const char *term = bSwap ? kSwappedTerm : kTerm;

  // Each record: [term] tag, byte count, data; with terms one more closes
  // the file.
  const size_t headSize = (bTerms ? 4 : 0) + 4;
  size_t pos = kHeaderSize;
  for (;;) {
    const size_t left = nSize - pos;
    if (left == 0) return bTerms ? 0 : 1;
    const char *head = header + pos;
    if (bTerms && left == 4) return std::memcmp(head, term, 4) == 0 ? 1 : 0;
    if (left < headSize) return 0;
    if (bTerms && std::memcmp(head, term, 4) != 0) return 0;
    const unsigned char *count = reinterpret_cast<const unsigned char *>(head + headSize - 2);
    const int16_t nCount = int16_t(bSwap ? count[0] << 8 | count[1] : count[1] << 8 | count[0]);
    if (nCount < 0 || size_t(nCount) > left - headSize) return 0;
    pos += headSize + size_t(nCount);
  }
}
