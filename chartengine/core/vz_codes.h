// The chart engine's named codes, declared once: the engine and the report
// charts take them from here instead of restating numbers (the tests state
// the numbers they check themselves, see chartengine/README.md).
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

// Object ids of the drawn chart objects (those of their detection nodes).
inline constexpr INT16 kNoDetect = 9999;  // a node that hit detection skips
inline constexpr INT16 kObjBackground = 1, kObjFrame = 2, kObjFootNote = 3, kObjSubTitle = 4, kObjTitle = 5;
inline constexpr INT16 kObjLegend = 6;
inline constexpr INT16 kObjArea = 256;         // an area series
inline constexpr INT16 kObjDataLine = 258;     // a series' line
inline constexpr INT16 kObjMarkers = 259;      // a series' markers or points
inline constexpr INT16 kObjDataValues = 260;   // data labels
inline constexpr INT16 kObjDivider = 261;      // a divider line across the frame
inline constexpr INT16 kObjGroupLabels = 272;
inline constexpr INT16 kObjRisers = 286;
inline constexpr INT16 kObjShadow = 287;
inline constexpr INT16 kObjXLabels = 290;
inline constexpr INT16 kObjXAxisLine = 291;
inline constexpr INT16 kObjX1Title = 293;
inline constexpr INT16 kObjY1Labels = 296;
inline constexpr INT16 kObjY1Title = 299;
inline constexpr INT16 kObjY2Labels = 302;
inline constexpr INT16 kObjY2Title = 305;
inline constexpr INT16 kObjSliceLabels = 338;
inline constexpr INT16 kObjSlices = 341;
inline constexpr INT16 kObjNestedLabels = 364;
inline constexpr INT16 kObj3DRisers = 540;
inline constexpr INT16 kTextBoxItem = 779;     // a text box an annotation node stands for
// The object ids of the three-dimensional engine and of the annotations.
inline constexpr INT16 kFirst3DObject = 512, kLast3DObject = 767;
inline constexpr INT16 kFirstAnnotation = 1024, kLastAnnotation = 1279;

// The pattern word of a hidden instrument's colour (ColorInst::nPattern).
// With colour kind 0 the instrument is hollow: nothing of it is painted. A
// null instrument counts as hollow.
inline constexpr INT16 kHiddenPattern = 9999;
template <typename Colour> constexpr bool IsHollow(const Colour &c) {
    return c.nPattern == kHiddenPattern && c.nKind == 0;
}
template <typename Inst> constexpr bool Hollow(const Inst *inst) { return !inst || IsHollow(inst->color); }
template <typename Colour> constexpr void MakeHollow(Colour &c) {
    c.nPattern = kHiddenPattern;
    c.nKind = 0;
}

// Series and group selectors.
inline constexpr INT16 kAny = -3;            // an object's series or group: any (the graph-wide object)
inline constexpr INT16 kOwnSeries = -10;     // index in a per-series value: the selected item's series
inline constexpr INT16 kEverySeries = -11;   // index in a per-series value: every series

// Attribute codes.
inline constexpr INT16 kAttrDataValueAuto = 2;
inline constexpr INT16 kAttrGroupSpacing = 10;
inline constexpr INT16 kAttrBarSpacing = 11;
inline constexpr INT16 kAttr16 = 16;
inline constexpr INT16 kAttrXLabelAuto = 23;
inline constexpr INT16 kAttrGridY1 = 40;
inline constexpr INT16 kAttrHiddenRow = 45;
inline constexpr INT16 kAttrRowTitleBox = 54;
inline constexpr INT16 kAttrY1TitleBox = 55;
inline constexpr INT16 kAttrMarkerShape = 60;
inline constexpr INT16 kAttrMarkerSize = 61;
inline constexpr INT16 kAttrOrientation = 62;
inline constexpr INT16 kAttrDataValuePlaceA = 66;
inline constexpr INT16 kAttrDataValuePlaceB = 67;
inline constexpr INT16 kAttrShowDataValues = 113;
inline constexpr INT16 kAttrAxisMode = 120;
inline constexpr INT16 kAttrSingleSeries = 124;
inline constexpr INT16 kAttr125 = 125;
inline constexpr INT16 kAttr126 = 126;
inline constexpr INT16 kAttrShowPrimeAxis = 136;
inline constexpr INT16 kAttrHiddenColumn = 238;
inline constexpr INT16 kAttrView = 337;
inline constexpr INT16 kAttrSeriesColorsOn = 449;
inline constexpr INT16 kAttrSeriesColor = 450;
inline constexpr INT16 kAttrCommonLook = 460;
inline constexpr INT16 kAttrPlacement = 470;
inline constexpr INT16 kAttrFontColor = 474;
inline constexpr INT16 kAttrLabelMode = 478;
inline constexpr INT16 kAttrFontHeight = 482;
inline constexpr INT16 kAttrGraphType = 484;
inline constexpr INT16 kAttrLineHidden = 486;
inline constexpr INT16 kAttrLineColor = 487;
inline constexpr INT16 kAttrFrame = 492;
inline constexpr INT16 kAttrSubtitleBox = 493;
inline constexpr INT16 kAttrShowSubtitle = 496;

// Chart-type indexes: positions in the sorted table of type names.
inline constexpr INT16 kType3DScatter = 14;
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
