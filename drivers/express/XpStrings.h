// The driver's string resources: messages 901 to 936, the fixed texts the
// driver needs (941 to 997) and the pattern error texts (1001 to 1019).
#pragma once

#include "wintypes.h"

namespace xp {

enum : UINT {
  kStrProductName = 941,
  kStrLegalCopyright = 942,
  kStrPcxwinClass = 943,
  kStrPcxwinTitle = 944,
  kStrPersonalExpressTitle = 945,
  kStrSnapiRegistryKey = 946,
  kStrTaskName = 949,
  kStrLocal = 955,
  kStrPersonalExpress = 956,
  kStrPcExpress = 957,
  kStrDbmsName = 958,
  kStrDbmsObjectName = 959,
  kStrMeasureDimension = 960,
  kStrMeasuresLabel = 961,
  kStrBy = 962,
  kStrTime = 963,
  kStrSnResultBase = 972,    // results 0 to 8 are strings 972 to 980
  kStrSnResultUnknown = 971,
  kStrSnOutcomeBase = 990,   // outcomes 0 to 5 are strings 990 to 995
  kStrSnOutcomeInvalid = 996,
  kStrSnOutcomeUnknown = 997,
  kStrPatternBase = 1000,    // pattern error code n is string 1000 + n
  kStrPatternUnknown = 1019,
};

// A fixed table of texts by id, sorted by id.
struct XpIdText {
  UINT id;
  const char *text;
};

constexpr bool XpSortedById(const XpIdText *begin, const XpIdText *end) {
  for (const XpIdText *p = begin; p + 1 < end; ++p)
    if (p[0].id >= p[1].id) return false;
  return true;
}

// The text of an id in a sorted table, or null.
const char *XpFindIdText(const XpIdText *begin, const XpIdText *end, UINT id);

// The text of a string resource, or null when the module has none.
const char *XpStringText(UINT id);

// Copies a string resource into a buffer of `size` bytes, cut and
// terminated; answers the characters copied, 0 when the string is absent.
int XpLoadString(UINT id, char *buffer, int size);

}  // namespace xp
