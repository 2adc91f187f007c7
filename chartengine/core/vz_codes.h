// The chart engine's named codes, declared once: the engine, the report's
// charts and the tests take them from here instead of restating numbers.
// Internal: not part of the exported interface (kx_vzsdk.h).
#pragma once

#include "kx_vzsdk.h"

namespace vzcodes {

// Statuses (16-bit, 0 success); the same numbers serve as error ids.
inline constexpr INT16 kShortRead = 5;        // a chart file ended early
inline constexpr INT16 kMissingArgument = 7;  // a required argument is null
inline constexpr INT16 kOutOfMemory = 8;      // also "no graph"
inline constexpr INT16 kNotAvailable = 9;     // not for this chart type or object
inline constexpr INT16 kBadArgument = 10;     // a bad argument or range
inline constexpr INT16 kTooFewPoints = 14;    // too few points or groups
inline constexpr INT16 kNothingToDraw = 16;   // no series or groups; a minimum above its maximum
inline constexpr INT16 kBadIndex = 17;        // a series or group index outside the chart's
inline constexpr INT16 kFileFailed = 21;      // a file or RAM file did not open or write

// Results of the attribute handlers.
inline constexpr INT16 kNotMine = 0, kDone = 1, kFailed = -1;

// Object ids of the detection nodes.
inline constexpr INT16 kNoDetect = 9999;  // a node that hit detection skips

// Attribute codes.
inline constexpr INT16 kAttrLineColor = 487;

// Chart-type indexes: positions in the sorted table of type names.
inline constexpr INT16 kTypeArea = 17;
inline constexpr INT16 kTypeBars = 18;
inline constexpr INT16 kTypeBubble = 21;
inline constexpr INT16 kTypeGantt = 23;
inline constexpr INT16 kTypeHArea = 24;
inline constexpr INT16 kTypeHBars = 25;
inline constexpr INT16 kTypeHBubble = 28;
inline constexpr INT16 kTypeHHistogram = 30;
inline constexpr INT16 kTypeHLines = 31;
inline constexpr INT16 kTypeHScatter = 32;
inline constexpr INT16 kTypeHistogram = 34;
inline constexpr INT16 kTypeLines = 35;
inline constexpr INT16 kTypeMultPie = 36;
inline constexpr INT16 kTypeOHLClose = 37;
inline constexpr INT16 kTypePie = 38;
inline constexpr INT16 kTypePieBar = 39;
inline constexpr INT16 kTypePolar = 40;
inline constexpr INT16 kTypeRadar = 41;
inline constexpr INT16 kTypeScatter = 42;
inline constexpr INT16 kTypeTable = 44;
inline constexpr INT16 kTypeText = 45;
inline constexpr INT16 kTypeURadarArea = 46;
inline constexpr INT16 kTypeJapaneseStock = 47;

}  // namespace vzcodes
