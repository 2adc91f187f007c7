// The input record the chart fuzzers build their graphs from, and the host
// callbacks they share: values and names are read from the input's bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graph.h"

namespace chartfuzz {

struct Input {
  const uint8_t *data;
  size_t size;
  INT16 series, groups;
  size_t valuesAt;     // where the values start, eight little-endian bytes each
  size_t nameLength;   // the longest name the input gives
};

inline INT16 Word(const uint8_t *p) { return static_cast<INT16>(p[0] | p[1] << 8); }

inline INT16 Value(INT16 row, INT16 column, REAL *value, void *context) {
  const auto *in = static_cast<const Input *>(context);
  if (row < 0 || column < 0 || row >= in->series || column >= in->groups) return 0;
  const size_t at = in->valuesAt + 8 * (static_cast<size_t>(row) * in->groups + column);
  if (at + 8 > in->size) return 0;
  std::memcpy(value, in->data + at, sizeof *value);
  return 1;
}

// Names and texts: a run of input bytes as long as the host's buffer allows.
inline INT16 Name(INT16, INT16 row, char *text, INT16 size, void *context) {
  const auto *in = static_cast<const Input *>(context);
  if (size < 1) return 0;
  const size_t n = std::min<size_t>({in->size, static_cast<size_t>(size - 1), in->nameLength});
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(in->data[(i + static_cast<size_t>(row + 3)) % in->size] | 1);
  text[n] = '\0';
  return 1;
}

inline INT16 Summary(INT16, char *text, INT16 size, void *context) { return Name(0, 0, text, size, context); }

// The data description of one page of the input's series and groups over
// its values; names are left to the harness.
inline GraphDataInfo DataInfo(Input *in) {
  GraphDataInfo info{};
  info.pfnValue = Value;
  info.pContext = in;
  info.nPages = 1;
  info.nRows = in->series;
  info.nColumns = in->groups;
  return info;
}

}  // namespace chartfuzz
