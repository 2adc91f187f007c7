// The engine's shared records: the Graph with its looks, the instruments,
// the font master, the data look, storage and access records, the per-series
// look, detection nodes, annotation nodes and text-chart boxes. Every engine
// folder reads these; none is visible to hosts.
//
// Records that hold pointers or handles take their natural layout in the
// order given here; chart files and the clipboard read and write them field
// by field. Pointer-free records of a fixed size are packed and their size
// is asserted.
//
// Where the engine's own modules name one thing in two ways, the settled
// form is written beside the field or the record:
// - Nested categories: the three level tables of GraphDataInfo hold, per
//   level n at n - 1, the level sizes, the current positions and the counts
//   for exact scale labels. The nested-axis reads map onto the core's
//   accessors: AccGetMDDimSize(level) is AccGetMDLevelSizeAt, AccGetMDItemCount
//   is AccGetMDSpan, AccGetMDFirstItem is AccGetMDExactIndex (1 without a
//   position table), AccGetMDLastItem is AccGetMDExactCount (the span without
//   a count table), AccGetMDItemText is AccGetMDGroupLabel (1 when a text
//   came back). NestedCategoryInfo is 32 MDLevelEntry records (kx_vzsdk.h):
//   the level count in the first entry, the span in each entry's second word.
// - ColorInst keeps its 16-byte field order (kind, effects handle, colour
//   state, pattern or style, red, green, blue); a line's style is its colour
//   record's nPattern, not a field of LineInst. The ten bytes behind an
//   area's hatch colour are the drop shadow (offsets, colour); attribute codes
//   that exchange them as two 32-bit words and a word see the same bytes.
//   FontInst keeps its orientation at byte 36 and its ten-byte text effect
//   (the text shadow) at 42.
// - Riser effects (codes 338, 340, 341) travel in RiserEffectRequest below;
//   the glow, suppression and translucency records of the drawers are that
//   record.
// - Annotation nodes are the Anode record below; the chart file's annotation
//   record is written and read field by field from it.
// - The 3D view presets are sixteen (numbers 0..15).
// - Detection nodes: kind 7 is a rectangle hit-tested by its bounds; a
//   kind 18 node builds and owns its outline, and the point list the drawer
//   hands in is freed when the node is recorded.
// - GetItemAttr answers 1 when an engine class read the attribute, 0 when
//   none did, -1 on failure. StdcGetNext answers 1 for every value it read;
//   an unreadable value counts as 0. GetSums adds the values as they are and
//   stores a negative sum as 0. Get2DTextSizeVirtual(environment, font, text,
//   unused, unused, INT32 *width, INT32 *height) does not wrap.
// - GetGraphEngineClass takes the object id of the item it classifies.
// - The per-series emphasis value and the riser kind are one word of
//   SerDepLook (nRiserKind).
// - LL_AllocList's third argument is the list header's size; a caller that
//   passes an item size gets a header at least that large.
// - BindLevelFonts(graph) and BindPreCalcLines(graph, n) are the nested-level
//   font and precalculated-line steps of the per-series binding, callable on
//   their own.
// - Data access: AccSummaryItemAsInt 10 and 11 are the X-item and Z-item
//   flags of the binding. AccSetCurGroups does not report 1538. StdcInit
//   takes the end series exclusive (a count when the first series is 0).
//   GetSGCount's second argument is withHidden; callers that pass a
//   "layout" pass that flag. The drawers read summary item 10 as "the
//   points carry string items" and 11 as "the data carries error-bar
//   values", and series item 3 (the text-look word) as "this series has
//   error bars". Label numbers below format 60 go through StdFormat, from
//   60 on through the host's hook with a 256-byte buffer. Summary item 5 is the groups title in
//   cell-store mode; the pipeline draws it as the X1 axis title. A selected
//   series or group lies where its absolute index puts it, hidden ones
//   being skipped, in both directions.
#pragma once

#include <cstddef>
#include <cstring>

#include "kx_vzsdk.h"

// Elements of counted arrays sit behind the INT32 count, at 4 bytes from an
// 8-byte boundary: element types that hold pointers are laid out for that
// alignment.
#define VZ_IN_HANDLE __attribute__((packed, aligned(4)))

// ---- Instruments -------------------------------------------------------

struct ColorInst {
    INT16 nKind;         // 0 plain; 1 plain of another origin; else with effects
    MEMHDL hOrvane;      // special effects, or null
    INT16 nColorState;   // colour slot: -1 as allocated, -2 made by the ramp
    INT16 nPattern;      // 9999 hidden; 8888 given by components; else index or style
    UINT16 red;
    UINT16 green;
    UINT16 blue;
};

struct AreaInst {
    ColorInst color;
    INT16 nHatch;        // effect kind
    UINT16 hatchRed;     // second colour
    UINT16 hatchGreen;
    UINT16 hatchBlue;
    INT16 nShadowDX;     // drop shadow, virtual units
    INT16 nShadowDY;
    UINT16 shadowRed;
    UINT16 shadowGreen;
    UINT16 shadowBlue;
};

struct LineInst {
    ColorInst color;     // color.nPattern is the line style
    INT16 nWidth;        // virtual units
    INT16 nLineSetting;
    INT16 nExtra1;
    INT16 nExtra2;
};

struct FontInst {
    ColorInst color;     // color.nPattern is the text style
    INT16 nFontIndex;    // into the font master
    INT16 nTextSetting;
    INT16 nSize;         // virtual height; the absolute value is used
    INT16 nSizeLimit;    // negative: a cap for auto-fitted sizes
    INT16 nHJust;
    INT16 nVJust;
    INT16 nFontStyle;    // bits 1 bold, 2 italic
    INT16 nFitFlag1;
    INT16 nFitFlag2;
    INT16 bChanged;      // set when size or face changes
    INT16 nOrient;       // 0x02 stacked, 0x08 .. 0x80 directions; 0x01 kept as loaded
    INT16 nFaceStyle1;
    INT16 nFaceStyle2;
    INT16 nShadowDX;     // text shadow
    INT16 nShadowDY;
    UINT16 shadowRed;
    UINT16 shadowGreen;
    UINT16 shadowBlue;
};

inline INT16 LineStyle(const LineInst *line) { return line->color.nPattern; }

// ---- Font master -------------------------------------------------------

static_assert(sizeof(FontNameInfo) == 36);
static_assert(sizeof(GlobalFontInfo) == 8);

#pragma pack(push, 1)
struct OldFontNameInfo {
    BYTE bFlags;         // bit 0: slot in use
    BYTE bUnused;
    INT32 oName;         // offset of the name in the pool
};
#pragma pack(pop)
static_assert(sizeof(OldFontNameInfo) == 6);

struct FontMaster {
    INT16 fontInfoCount;
    FontNameInfo *fontInfoTbl;
    INT16 nPoolSize;
    INT16 nPoolFree;
    char *pNamePool;
    INT16 fontNameInfoCount;
    OldFontNameInfo *fontNameInfoTbl;
};

// ---- Per-series look ---------------------------------------------------

#pragma pack(push, 1)
// A trend line's look: width, style and colour.
struct TrendLineLook {
    INT16 nWidth;
    INT16 nStyle;
    INT16 red, green, blue;  // 16-bit components
};
// The regression line's look keeps one byte per colour component (the high
// byte of the 16-bit component drawn).
struct RegressLineLook {
    INT16 nWidth;
    BYTE nStyle;
    BYTE red, green, blue;
};

// Chart files keep words 0-46 (records 6025 and 6026; words 25-28 travel in
// record 9006), so every setting a file must keep lies there, the series-line
// and curve flags as bits of word 17 and the showing flags beside fitFlags in
// word 18. Words 47-63 hold what no file keeps: the mean and
// standard-deviation line looks (47-56), settings of the 3D and riser codes
// (57-60) and the regression line look (61-63). Words 0-12 are copied into
// new records; 13-16 and the pie words 33-46 are fixed.
struct SerDepLook {
    INT16 riserLook[13];     // words 0-12, copied into new records; word 0 the chart type
    INT16 bHidden;           // 13
    INT16 bSecondAxis;       // 14
    INT16 nRiserKind;        // 15: 0 plain, else an emphasis kind (series item 2)
    INT16 bDataLabel;        // 16
    // 17: the series-line flags, then the nine curve flags.
    UINT16 bSeriesLine : 1;
    UINT16 bConnected : 1;
    UINT16 bConnectedBreak : 1;
    UINT16 bStep : 1;
    UINT16 bStepBreak : 1;
    UINT16 bStepVertFirst : 1;
    UINT16 bMeanLine : 1;
    UINT16 bStdDevLine : 1;
    UINT16 bLinearRegress : 1;
    UINT16 bNaturalLogRegress : 1;
    UINT16 bNPolyRegress : 1;
    UINT16 bExpRegress : 1;
    UINT16 bLogRegress : 1;
    UINT16 bBSpline : 1;
    UINT16 bMovAvg : 1;
    UINT16 nFlagSpare : 1;
    BYTE fitFlags;           // 18, low byte: bits 1, 2, 4, 8, 16, 32 the calculated fits
    BYTE bShowR : 1;         // 18, high byte
    BYTE bShowEquation : 1;
    BYTE nShowSpare : 6;
    INT16 nSeriesWord19;     // 19 (code 45)
    TrendLineLook natLogLineLook;  // 20-24
    Box16 labelBox;          // 25-28, record 9006: the curve label's box
    INT16 nPolyOrder;        // 29
    INT16 nLabelFormat;      // 30
    INT16 nSeriesWord31;     // 31 (code 139)
    INT16 nSeriesWord32;     // 32 (code 250)
    INT16 bSliceHidden;      // 33
    INT16 nSliceLabel;       // 34
    INT16 bSliceFeeler;      // 35
    INT16 nSliceSpare;       // 36
    INT32 nFeelerLength;     // 37-38
    INT32 nLabelPull;        // 39-40
    INT32 nFeelerStart;      // 41-42
    INT32 nSliceDetach;      // 43-44
    INT16 nSeriesWord45;     // 45 (code 32)
    INT16 nSeriesWord46;     // 46
    TrendLineLook meanLineLook;    // 47-51, not kept by files
    TrendLineLook stdDevLineLook;  // 52-56, not kept by files
    INT16 words3D[4];        // 57-60
    RegressLineLook regressLineLook;  // 61-63, not kept by files
};
#pragma pack(pop)
static_assert(sizeof(SerDepLook) == 128);
static_assert(offsetof(SerDepLook, fitFlags) == 36 && offsetof(SerDepLook, nSeriesWord19) == 38);
static_assert(offsetof(SerDepLook, labelBox) == 50 && offsetof(SerDepLook, nPolyOrder) == 58);
static_assert(offsetof(SerDepLook, bSliceHidden) == 66 && offsetof(SerDepLook, nSliceDetach) == 86);
static_assert(offsetof(SerDepLook, meanLineLook) == 94 && offsetof(SerDepLook, words3D) == 114);
static_assert(offsetof(SerDepLook, regressLineLook) == 122);

// Per-series text look of the graph look: 22 bytes of content.
struct VZ_IN_HANDLE SerTextLook {
    LineInst *pLine;
    FontInst *pFont;
    INT16 nFlag;             // 1
    INT16 nSettings[4];      // 12 each
    INT16 nSeriesItem3;      // read by AccSeriesItemAsInt selector 3
    INT16 nSpare;
};

// The precalculated trend lines of a series (66 bytes, packed: its REALs
// are read and written through memcpy). A regression that could not be
// fitted keeps coefficients 0 and r NaN, and draws no line.
#pragma pack(push, 1)
struct PreCalcLine {
    REAL stdDev;
    REAL mean;
    INT16 nCount;            // values in the mean
    REAL natLogA1, natLogA2, natLogR;
    REAL linearA1, linearA2, linearR;
};
#pragma pack(pop)
static_assert(sizeof(PreCalcLine) == 66);

// ---- Riser visual effects ----------------------------------------------

// One entry of the graph's 3D riser settings table.
struct VisualizeRec {
    INT16 series;
    INT16 bSeriesWide;
    INT16 group;
    INT16 bGroupWide;
    BYTE effectBits;         // 0x01 translucency, 0x02 suppression, 0x04 glow
    INT16 nTrans;
    INT16 nSuppress;
    INT16 nGlow;
    INT16 bEffects;
    MEMHDL hEffects;
    INT16 glowRed;
    INT16 glowGreen;
    INT16 glowBlue;
    INT16 nGlowState;        // the colour's state and pattern words, carried by chart files
    INT16 nGlowPattern;
};

// Request record of codes 338 (glow), 340 (suppression) and 341
// (translucency): offset 0 is the target type when setting and the effect
// kind bit when reading, whose target type is then at 10.
#pragma pack(push, 1)
struct RiserEffectRequest {
    INT16 nTargetOrKind;     // 0 one riser, 1 a series, 2 a group, 3 any covering entry
    INT16 series;
    INT16 group;
    INT16 nPercent;          // the effect's value
    INT16 bRemove;
    INT16 nReadTarget;
    UINT16 red;              // glow colour
    UINT16 green;
    UINT16 blue;
};
#pragma pack(pop)
static_assert(sizeof(RiserEffectRequest) == 18);

// ---- Counted arrays ----------------------------------------------------


// A pointer element of a counted array.
template <typename T>
struct VZ_IN_HANDLE HandlePtr {
    T *p;
    operator T *() const { return p; }
    HandlePtr &operator=(T *value) {
        p = value;
        return *this;
    }
};

// A handle whose block is an INT32 count followed by the elements, and the
// address of the first element (handle data + 4).
template <typename T>
struct VarArray {
    MEMHDL handle;
    T *items;
};

// Element count of a counted array, 0 when it has no handle.
template <typename T>
INT32 VarCount(const VarArray<T> &a) {
    return a.handle ? *reinterpret_cast<const INT32 *>(a.handle) : 0;
}

// A new counted array of `count` zeroed elements; false when out of memory
// (the array is then empty and has no handle).
template <typename T>
bool VarInit(VarArray<T> &a, INT16 count) {
    a = {};
    const INT32 bytes = 4 + static_cast<INT32>(sizeof(T)) * count;
    a.handle = _AllocHandleClear(bytes, "graph", __LINE__);
    if (!a.handle) return false;
    const INT32 n = count;
    std::memcpy(a.handle, &n, sizeof n);
    a.items = reinterpret_cast<T *>(reinterpret_cast<BYTE *>(a.handle) + 4);
    return true;
}

// Resizes an existing array, new elements zeroed; false when out of memory.
template <typename T>
bool VarResize(VarArray<T> &a, INT16 count) {
    if (!a.handle) return VarInit(a, count);
    void *items = nullptr;
    SetvarHdlSize(&a.handle, &items, static_cast<INT16>(sizeof(T)), count);
    if (VarCount(a) != count) return false;
    a.items = static_cast<T *>(items);
    return true;
}

// Points the element address back into the handle (after a chart file has
// filled the handles).
template <typename T>
void VarRederive(VarArray<T> &a) {
    a.items = a.handle ? reinterpret_cast<T *>(reinterpret_cast<BYTE *>(a.handle) + 4) : nullptr;
}

template <typename T>
void VarFree(VarArray<T> &a) {
    if (a.handle) _FreeHandle(a.handle, "graph", __LINE__);
    a = {};
}

// Frees an array of instruments with each instrument.
template <typename T>
void VarFreeAll(VarArray<HandlePtr<T>> &a, void (*release)(T *)) {
    for (INT32 i = 0, n = VarCount(a); i < n; ++i) release(a.items[i]);
    VarFree(a);
}

// Frees a handle field and clears it.
inline void FreeHandleField(MEMHDL &h) {
    if (h) _FreeHandle(h, "graph", __LINE__);
    h = nullptr;
}

// ---- Data look, storage and access -------------------------------------

struct CellPos {
    INT16 row;
    INT16 column;
};

struct RangeEntry {
    INT16 page;
    INT16 firstColumn;
    INT16 firstRow;
    INT16 lastColumn;
    INT16 lastRow;
};

// The scale settings of one axis, part of the data look. The fields between
// the raw maximum and the last four are not carried by chart files; the
// look's initialisation sets the REAL of them to 10000 and its two flags
// to 1, which no scale computation reads.
struct ScaleSettings {
    INT16 nScaleMode;        // 0 automatic, 1 manual, 2 manual minimum, 3 manual maximum
    REAL fManualMin;
    REAL fManualMax;
    INT16 bFixedDivs;
    INT16 nDivisions;
    INT16 bFixedMinor;
    INT16 nMinorCount;
    INT16 bLog;
    REAL fRawMin;            // the data limits of the bound data
    REAL fRawMax;
    REAL fInitScale;         // 10000.0
    INT16 initFlags[2];      // 1, 1
    INT16 nFormat;           // number-format code of the labels
    INT16 keptWords[2];
    INT16 nOutOfRange;       // 0 clip and report, 1 clip silently, 2 INT16 range
    INT16 bExcludeZero;
};

// One highlighted item: a riser or label of (series, group). Our area
// instances carry no identifier or font field, so the object id and the
// face of highlighted labels follow the area pointer in the entry.
struct VZ_IN_HANDLE HighLightEntry {
    INT16 nSeries;
    INT16 nGroup;
    INT16 nFontSize;         // a riser takes the colour only when not negative
    INT16 nFontStyle;        // 1 bold, 2 italic
    AreaInst *pArea;         // the highlight colour
    INT16 nObjectId;
    INT16 nFontIndex;
};

struct DataLook {
    INT16 bRangeList;
    VarArray<RangeEntry> rangeList;
    INT16 firstRow, firstColumn, lastRow, lastColumn;   // the data range
    CellPos title, subTitle, footNote, seriesTitle, groupsTitle, y1Title, y2Title;
    CellPos seriesLabelStart;                           // series header
    CellPos groupLabelStart;                            // groups header
    CellPos stacksHeader;
    INT16 bTransposed;
    INT16 bReverseSeries;
    INT16 bReverseGroups;
    ScaleSettings scales[4];                            // X, Y1, Y2, Z
    INT16 bItemsDownRows;                               // code 17
    VarArray<SerDepLook> serDepLook;
    VarArray<HighLightEntry> vaHighLight;                // the count, then the entries
    INT16 nFormatVariant;                               // 0..9; codes 16 and 266
    VarArray<INT16> hiddenGroups;
    void *pFormattedRanges;
    INT16 nDataFormatID;
};

struct DataStorage {
    INT16 nPages;
    INT16 nCapacity;
    INT16 *pPageNumbers;
};

struct DataAccess;
typedef INT16 (*Con2AbsProc)(DataAccess *access, INT16 index);

struct PagePos {
    INT16 page;
    INT16 row;
    INT16 column;
};

struct ItemOffset {
    INT16 row;
    INT16 column;
    INT16 spare;
};

struct DataAccess {
    INT16 nErrorID;          // xReportError stores here
    INT16 nErrorClass;
    INT16 nBindState;        // 1 once counts and mappings are bound
    INT16 firstDataRow, firstDataColumn;
    INT16 curEntry;
    INT16 curRow, curColumn;
    INT16 curSeries, curGroup;
    PagePos summary[9];
    INT16 rowsPerSeries, columnsPerGroup;
    INT16 entryCount;
    INT16 seriesCount, seriesCountAbs;
    PagePos seriesLabel;
    INT16 groupsCount;
    PagePos groupLabel;
    DataStorage *pStorage;   // followed in the graph by its GraphDataInfo
    SerDepLook *pSerDepLook;
    SerTextLook *pSerTextLook;
    INT16 *pHiddenGroups;
    INT16 itemsPerPoint;
    INT16 chartType;
    INT16 bTransposed, bReverseSeries, bReverseGroups, bDualAxis;
    ItemOffset itemOffsets[5];
    INT16 itemAvailable[5];
    INT16 markerSize;
    INT16 bXItem, bZItem;
    INT16 *pVisibleSeries;
    Con2AbsProc pfnSeriesCon2Abs;
    INT16 groupsCountAbs;
    INT16 *pVisibleGroups;
    Con2AbsProc pfnGroupCon2Abs;
    void *pFormattedRanges;
    INT16 curMDLevel;
    INT16 mdScratch[2];      // nested-category axis
};

// The storage and the host record it is followed by.
struct DataBinding {
    DataStorage storage;
    GraphDataInfo info;
};

// ---- Detection lists ---------------------------------------------------

#pragma pack(push, 1)
struct DetListHeader {
    INT32 nByteSize;
    INT32 nFreeBytes;
    INT32 oEnd;              // 16 when empty
    INT32 oFirst;            // 0: no node
};
#pragma pack(pop)
static_assert(sizeof(DetListHeader) == 16);

enum DetNodeKind : INT16 {
    kDetEllipse = 2,
    kDetLine = 5,
    kDetPolygon = 6,
    kDetRect = 7,
    kDetRectangle = 9,
    kDetSlice = 12,
    kDetCrust = 13,
    kDetArc = 17,
    kDetEffectsPolygon = 18,
    kDetRotatedRect = 19,
    kDetEllipseOutline = 20,
    kDetBoundsPolygon = 22,
};

// Nodes lie at any byte offset of their list.
struct __attribute__((packed)) DetNode {
    INT32 oNext;
    INT16 kind;
    INT16 objectId;
    INT16 series;
    INT16 group;
    Rect32 bounds;
    AreaInst *pArea;
    LineInst *pLine;
    FontInst *pFont;
    union __attribute__((packed)) {
        BYTE raw[64];        // slice geometry (62 bytes) is the largest shape
        MEMHDL hPoly;        // kinds 5, 6 and 18: the node's point list
    } shape;
    INT16 extraLength;
    // extraLength bytes of the drawer's detection data follow.
};

// DetNodeRef is the public header's.

// Shape data the detection module adds to a node: kinds 5 and 18 own the
// outline polygon at the start of the shape; kinds 17 and 20 keep their hit
// tolerance (virtual units, x then y) behind the arc record.
constexpr int kDetToleranceOffset = 52;

// A rectangle geode: a movable object and where it lies.
struct GeodeRec {
    INT16 nType;             // 7
    DetNodeRef ref;
    Graph *pGraph;
    INT16 layer;
    INT16 nMobility;         // the attribute code that positions the object
    Rect32 bounds;
};

// ---- Selection lists ---------------------------------------------------

struct SelList {
    INT16 nItemCount;
    SelItem *pFirstItem;
    SelGroup *pFirstGroup;
    INT32 nValue;            // of a group's member list, set back on clearing
    INT32 nSavedValue;
};

// An entry of a list's group chain.
struct SelGroup {
    SelGroup *pNext;
    SelList list;
};

enum SelItemKind { kSelNode = 0, kSelAnode = 1, kSelGeode = 2, kSelGroup = 3 };

struct SelItem {
    SelItem *pNext;
    SelList *pList;
    SelList *pObject;        // kind 3: the grouped items
    INT16 layer;
    INT16 objectId;
    INT16 series;
    INT16 group;
    Rect32 bounds;           // virtual, y up
    Rect32 originalBounds;
    INT32 lineEnds[4];       // x1, y1, x2, y2
    INT16 nHandles;          // 0, 2, 4 or 8
    Rect32 handles[8];       // device
    INT16 kind;
    DetNodeRef ref;
    MEMHDL handle;           // kind 2 the geode (owned), kind 1 the annotation node
};

// An entry of the graph's update list: an area to redraw after a move.
struct UpdateEntry {
    UpdateEntry *pNext;
    INT16 objectId;
    INT16 series;
    INT16 group;
    Rect32 area;             // virtual
};

struct DetLayer {
    MEMHDL hDetList;
};

enum { kLayerAnnotation = 0, kLayerGraph = 1, kLayerBackground = 2, kLayerCount = 3 };

// ---- Annotation nodes --------------------------------------------------

// The type block by type, in natural layout. Its 52-byte image is packed
// in 32-bit field order: the line and arrow views keep their offsets (the
// arrow's REAL at 16); the polygon is its flag and a handle slot at 2; the
// text view is handle slot 0, margins 4, percentages 12, tail 16, box fill
// slot 18, box frame slot 22, text-chart settings 26; the rectangle list
// is handle slot 0; slices are thirteen INT32.
struct AnodeLineBlock {      // type 5
    INT32 x1, y1, x2, y2;
    INT16 nThickness;
    INT16 bFirstHead;
    INT16 bSecondHead;
    INT16 nHeadSize;
};
struct AnodeArrowBlock {     // type 0
    INT32 x1, y1, x2, y2;
    REAL rHeadLength;
    INT16 nHeadHalfWidth;
    INT16 nNotch;
    INT16 nShaftAtHead;
    INT16 nTailExtension;
    INT16 nShaftAtTail;
};
struct AnodePolyBlock {      // types 3, 6, 18
    INT16 bClosed;
    PolyHandle hPoly;        // owned by the node
};
struct AnodeTextBlock {      // types 1, 9, 10, 11, 15, 16
    MEMHDL hText;            // owned by the node, NUL-terminated
    INT16 margins[4];        // left, top, right, bottom
    INT16 balloonPct[2];     // width, height
    INT16 nTail;             // balloon tail; also the text-box id
    AreaInst *pBoxArea;      // owned by the node
    LineInst *pBoxLine;      // owned by the node
    INT16 tcSettings[5];     // text chart: spare, marker share, gap, marker shape; frame gap last
};
struct AnodeRectListBlock {  // type 8: kept as a chart file holds it, not drawn
    MEMHDL hRects;           // owned by the node: an INT16 value, then INT32 left,
                             // top, right, bottom per rectangle
};
struct AnodeSliceBlock {     // types 12, 17: the host's 52 bytes
    Rect32 rect;
    Point32 start;
    Point32 end;
    INT32 rest[5];
};
union AnodeTypeBlock {
    AnodeLineBlock line;
    AnodeArrowBlock arrow;
    AnodePolyBlock poly;
    AnodeTextBlock text;
    AnodeRectListBlock rects;
    AnodeSliceBlock slice;
};
static_assert(sizeof(AnodeSliceBlock) == 52);

// The node's image (clipboard, chart files) is 112 bytes, packed, in the
// 32-bit field order of this record: type, next (hBehind), previous
// (hInFront), value, bounds, three instrument slots, rounding, id, second
// rectangle, then the 52-byte type part; pointer and handle slots are 4
// bytes and written as 0. The instrument images are packed too: 34 (area),
// 24 (line) and 52 (font) bytes, the colour record being kind, 4-byte
// effects slot, state, pattern, red, green, blue (16 bytes), then the
// instrument's INT16 fields in order.
struct Anode {
    INT16 type;
    MEMHDL hBehind;
    MEMHDL hInFront;
    INT16 spare;
    Rect32 bounds;
    AreaInst *pArea;
    LineInst *pLine;
    FontInst *pFont;
    INT16 nRounding;
    INT16 id;                // 1..32766
    Rect32 bounds2;          // carried as given; 0 in new nodes
    AnodeTypeBlock typeBlock;
};


// ---- Text charts -------------------------------------------------------

enum { kTCTextBox = 12, kTCFirstGraphBox = 13, kTCLastGraphBox = 21 };

struct VZ_IN_HANDLE TCFrame {
    AreaInst *pArea;
    LineInst *pLine;
};

struct VZ_IN_HANDLE TCBox {
    AreaInst *pArea;
    LineInst *pLine;
    TCFrame frame;
    AreaInst *pExtraArea;
    MEMHDL hContent;
    void *pBlock1;
    void *pBlock2;
    INT16 nKind;             // 0-11 may show a text, 12 owns one, 13-21 graph boxes
    INT16 nTextIndex;        // -1: none
    INT16 nOwnIndex;         // text boxes: the box's own index
};

struct VZ_IN_HANDLE TCText {
    MEMHDL hText;
    INT16 nBoxIndex;         // -1: shown by no box
    void *pFormatData;       // locked data of hFormat
    MEMHDL hFormat;
};

// ---- Graph look --------------------------------------------------------

// Box16 is the public header's.

// The thirteen fixed text fonts of the look.
enum LookFont {
    kFontTitle, kFontSubTitle, kFontFootNote,
    kFontX1Title, kFontY1Title, kFontY2Title,
    kFont333, kFont272, kFont278, kFontLegend, kFontDataLabel, kFont359, kFont296,
    kLookFontCount
};

// ---- Axes ----------------------------------------------------------------

// What is drawn at the ticks of an axis; nLine indexes the graph's table of
// line instances (an index outside it draws hollow).
struct AxisTick {
    INT16 bPresent;
    INT16 nKind;
    INT16 nLine;
    INT16 nObjectId;
    INT16 nExtra;
};

struct NumAxis {
    INT16 nDisplayMode;      // 0 hidden, 2 without labels, else with labels
    INT16 bOddScale;         // ends not on whole steps
    INT16 nDivisions;        // intervals - 1 (numeric), categories (ordinal)
    INT16 nOrdTickPlace;
    INT16 nMinorCount;
    INT16 nOrdMinorPlace;
    INT16 nGridEvery;
    REAL fStep;              // decades on a logarithmic axis
    REAL fFirstInterval;
    REAL fLastInterval;
    INT16 nAxisLine;
    INT16 nAxisSide;
    INT16 bDescending;
    AxisTick majorTick;
    AxisTick minorTick;
    AxisTick secondGrid;
    AxisTick keptTicks[2];
    REAL fMin;               // raw data minimum until the scale is computed
    REAL fMax;
    INT16 nLabelObjectId;    // 272, 290, 296, 302
    INT16 nObjectId;         // 271, 289, 295, 301
    FontInst *pLabelFont;
    INT16 bAutoFit;
    INT16 keptWords[4];
    INT16 bStagger;
    REAL fDrawStart;         // minimum, or maximum when descending
    REAL fDrawEnd;
    NumAxisPosProc pfnPos;
    INT16 nDataLabelPlace;   // 0..4
    AxisTick zeroLine;
    INT16 nEndLabelMode;     // 0 as selected, 1 first only, 2 last only, 3 neither
    INT16 nSkip;
    INT16 nLeadSkip;
    INT16 nTrailSkip;
    char szShortName[6];
    INT16 bLabelsHidden;
    INT16 bOrdinal;
    INT16 nLabelMode;        // ordinal: 0 plain, 1 exact, 2 stored skips, 3 fitted
    INT16 bOnTicks;
    INT16 bWrap;
    INT16 nLines;
};

// The six axis records of the look.
enum LookAxis { kAxisY1, kAxisY2, kAxisXValue, kAxisCategory, kAxisSpare1, kAxisSpare2, kLookAxisCount };

// Pie look block: 37 words, the look is the first 25.
struct PieLook {
    INT16 nPieTilt;
    INT16 nPieRotation;
    INT16 nPieDepth10;
    INT16 nPieColumns;
    INT16 nPieWord4;
    INT16 bPieClockwise;
    INT16 nPieRingHole;
    INT16 bPieGroupTitles;
    INT16 bPieGroupTotals;
    INT16 pieMargins[5];     // flag, bottom, top, left, right
    INT16 pieTitleFit[5];    // flag, bottom, top, left, right
    INT16 pieWords[5];
    INT16 bPieRound;
    INT16 spare[12];
};
static_assert(sizeof(PieLook) == 37 * sizeof(INT16));

struct Text3DBlock {
    INT16 settings[41];
};
// The settings the 3D text reads. Chart files keep the first twelve words
// (before the record's font in attr.text3DFonts) and the three after it;
// the attribute codes reach auto-size (259) and gap (267).
enum Text3DSetting : int {
    kText3DAutoSize = 0,   // nonzero: labels are fitted to their room
    kText3DGap = 1,        // distance from the edge, in steps of 20 virtual units
    kText3DShow = 11,      // nonzero: the record's texts are drawn
    kText3DUniform = 12,   // with auto-size: one fitted size for the whole record
    kText3DFitted = 13,    // the size the last fit produced
};

struct GraphLook {
    INT16 nEngineClass;      // look kind: 2 two-dimensional, 3 three-dimensional
    INT16 nTypeIndex;        // 0..48, -1 unknown
    char szTypeName[16];
    INT16 nSubType;
    INT16 bDualY;
    INT16 bDualY2;
    INT16 bBipolar;
    INT16 bSplit;
    INT16 bPieBar;
    INT16 nPresetSetting;    // cleared by every preset choice
    INT16 settings2D[7];     // codes 213-219
    INT16 lookFlags[8];      // codes 495-497 and their neighbours
    Box16 rcTitle;           // 494
    Box16 rcSubTitle;        // 493
    Box16 rcFootNote;        // 491
    Box16 rcFrame;           // 492
    Box16 rcBox52;           // 52
    Box16 rcX1Title;         // 54
    Box16 rcY1Title;         // 55
    Box16 rcY2Title;         // 56
    INT16 showTitle, showSubTitle, showFootNote;
    INT16 showX1Title, showY1Title, showY2Title;
    FontInst fonts[kLookFontCount];
    PieLook pie;
    INT16 nPieLabelFormat;
    INT16 nPieTotalFormat;
    REAL transform[4][3];
    INT16 n3DTextCount;
    Text3DBlock text3D[8];
    Rect32 virtFrame;
    INT16 nMarkerSize;       // (61) 0 automatic; every data binding starts from it
    BYTE optionByte;
    INT16 bColorBySeries;
    INT16 nColorCount;
    INT16 bOneShape;
    INT16 bBorderMode;
    INT32 scaleBoundaries[6][2];
    INT16 groupLinks[8][2];
    INT16 nGroupLinkCount;
    // The ten variable arrays.
    VarArray<HandlePtr<AreaInst>> colors;
    VarArray<HandlePtr<LineInst>> borders;
    VarArray<INT16> riserShapes;
    VarArray<INT32> markerSymbols;     // INT16 value, 4 bytes per entry
    VarArray<SerTextLook> serTextLooks;
    VarArray<HandlePtr<LineInst>> dataLines;
    VarArray<INT16> seriesStyles;
    VarArray<HandlePtr<FontInst>> seriesFonts;
    VarArray<INT16> groupSettings;     // per group: the word switched by preset changes
    VarArray<BYTE> textStore;          // texts of titles and labels
    // Y1, Y2, X value, category and two more; chart files carry them. The
    // label fonts point into `fonts` and are renewed after a load.
    NumAxis axes[kLookAxisCount];
    // The line instances the axes' tick, grid and axis-line indexes and the
    // divider-line index address.
    VarArray<HandlePtr<LineInst>> lineTable;
};

// One user line of the value axes (objects 398-401).
struct UserLine {
    LineInst line;
    REAL value;
    INT16 bEnabled;
    INT16 nAxis;             // 0 Y1, 1 Y2, 2 X, 3 Z; widens that axis' data limits when enabled
};

// Two-dimensional options the drawers read (attribute codes in brackets).
struct TwoDOptions {
    INT16 nRiserLayout;      // 0 plain, 1 stacked, 2 side by side, 3 percent; pies 5-7
    INT16 bRiserBase;        // (73) risers start at the axis minimum
    INT16 nGap;              // (11)
    INT16 nOverlap;          // (10)
    INT16 nSeriesLineColor;  // (13)
    INT16 bExchangedRoles;
    INT16 nColorOffset;
    INT16 bDividerLine;      // (114)
    INT16 nDividerLine;
    INT16 nPicturePile;      // (150)
    INT16 bDepthLook;        // (21)
    INT16 nDepthAngle;       // (18)
    INT16 nDepthPercent;     // (20)
    INT16 nShearDX;
    INT16 nShearDY;
    INT16 bDropShadow;       // (123)
    INT16 shadowOffset[4];   // left, top, right, bottom
    INT16 nErrorBarTick;
    INT16 nOptions;          // (113) data-label bits
    INT16 nDataLabelFormat;
    INT16 nAutoFit;          // (2)
    INT16 nLabelFloor;
};

// The fit of a trend line: kind, count and a graph-owned block of count
// REALs (null while count is 0).
struct FitResult {
    INT16 nKind;
    INT16 nCount;
    REAL *pValues;
};

// Series lines, trend curves and precalculated lines.
struct TrendState {
    INT16 nCurvePoints;
    INT16 nMovAvgPeriod;
    INT16 bMovAvgMeanX;
    UserLine userLines[4];
    FitResult fitResult;     // (42) graph-owned values, freed with the graph
    INT16 bPreCalc;          // also the Y1 interval preCalcMin..preCalcMax of the data limits
    INT16 nScrollPosition;
    REAL preCalcMin;
    REAL preCalcMax;
};

// The three-dimensional view as the view module keeps it.
struct View3DState {
    INT16 n3DType;           // 0..16
    INT32 eyePoint[3];
    REAL transformMatrix[12];
    INT32 cubeSize[3];
    INT32 wallThickness[3];
    INT16 xPan;
    INT16 yPan;
    INT16 bWireframeValid;
    INT16 bAutoFit;          // (256)
    INT16 bStandardView;
    INT16 nOutputMode;       // (334)
    // The 16.15 matrix of the drawing in progress and the projection factor
    // kept for parallel views (the 3D transform module's).
    INT32 fixedMatrix[12];
    INT32 nProjFactor;
    // The cube and auto-fit records of the 3D driver, kept between drawings
    // and freed with the graph; null until the first 3D drawing.
    struct Cube3D *pCube;
    struct AutoFit3D *pAutoFit;
    // Look of the 3D driver that no attribute code reaches yet.
    INT16 nRiserShapeMode;   // 0 the chart type, 1 the series' shape, 2 the group's
    INT16 riserPercent[3];   // riser sizes along x, y, z, percent of a cell; 0 automatic
    INT16 walls[3];          // left wall, floor, back wall; 0 hides the part (1 at allocation)
    INT16 bSingleWallColor;
    INT16 bRiserShade;
};

// Bubble settings of the graph: the radii the size axis maps onto (virtual
// units) and the dividing lines across the frame, drawn with the frame's
// line. Chart files keep them as the 2068 block: record 6002 the first three
// words, 6001 the eight after them (the last four carried unchanged).
struct BubbleLook {
    INT16 nMinRadius;        // 240 at allocation; code 61 on Bubble: a fifth of the maximum
    INT16 nMaxRadius;        // 1200 at allocation; code 61 on Bubble
    INT16 bDividingLines;
    INT16 nHorzDivisions;    // code 240; lines at division boundaries; 2: one line at the percentage
    INT16 nVertDivisions;    // code 241
    INT16 nHorzPercent;      // code 242
    INT16 nVertPercent;      // code 243
    INT16 carried[4];
};
static_assert(sizeof(BubbleLook) == 11 * sizeof(INT16), "the 2068 block is eleven words");

// Stock settings (virtual units and flags; no attribute code or chart-file
// record reaches them yet): the high-low bar and candle body width, the
// open and close ticks, and the value items the data labels show and the
// series lines and trend curves follow (0 high, 1 low, 2 open, 3 close).
struct StockLook {
    INT16 nBarWidth;         // 300 at allocation
    INT16 nTickThickness;    // 120
    INT16 nTickLength;       // 360
    INT16 bShowOpen;         // 1
    INT16 bShowClose;        // 1
    INT16 nLabelledItem;     // 3
    INT16 nFollowedItem;     // 3
};

// Gantt settings: the item the data labels show (1, the duration) and the
// one trend curves follow (0, the start).
struct GanttLook {
    INT16 nLabelledItem;
    INT16 nFollowedItem;
};

// Polar settings of the graph: the rings and spokes of DoPolarAxis. The
// grid instruments belong to the graph; null draws hollow.
struct PolarLook {
    INT16 nRingCount;
    INT16 nAngleStep;        // degrees between spokes; 0 draws none
    INT16 nAngleFormat;      // number format of the spoke labels
    AreaInst *pGridArea;
    LineInst *pGridLine;
    // The radial axes of polar and radar charts: straight value axes per
    // bit (4 up, 8 down, 1 left, 2 right) of the first and second axis, and
    // the radial steps logarithmic minor spokes leave out at the centre.
    // The start angle is the chart file's (file.l2081[11], degrees).
    INT16 spokeMasks[2];
    INT16 nInnerGapSteps;
};

// The auxiliary record PostInitLook makes when missing.
struct AuxLook {
    Rect32 frame;
    INT16 counters[4];
    INT16 indexes[3];        // -1
    INT16 flag;              // 1
    REAL ratio;              // 0.666
};

// ---- Attribute settings ------------------------------------------------
// Look settings that attribute codes reach and that no other record of the
// graph holds. A field named after a chart-file record holds what that
// record carries; the attribute module's field table says which codes reach
// which field, and chart files read the same table.
//
// Settled between the attribute codes and their users:
// - GetObjectAttr and SetObjectAttr reset highlightHint.
// - Reading code 42 hands over trend.fitResult (its size is the record's);
//   setting 42 stores nothing.
// - Code 467's 144-byte fill record is kept with the area instrument it
//   addresses (AreaFill below) and read back unchanged.
// - Code 265 is a stored 3D setting; GetItemAttr answers 1 when found.
// - Codes 92, 93, 94 are the X, first and second value axes; 302, 303,
//   304 the same three axes of 3D charts, which share the scale records and
//   (X and first value axis) the order flags.
// - Codes 338, 340 and 341 travel in RiserEffectRequest.
// - Font code 483 is the style word (nFontStyle), 498 the fit word
//   (nFitFlag1), 480 nTextSetting, 477 nFaceStyle1, 471 nFaceStyle2.
// - The axis order flags (22-24, 304) are kept apart from the drawn
//   direction of the axes.

// The 144-byte fill of an area instrument (code 467).
struct VZ_IN_HANDLE AreaFill {
    AreaInst *pArea;
    BYTE record[144];
};

// The colour legend (objects 6-9 and 402). Its font is the look's legend
// font and its frame the instruments of object 6; entries are series when
// the look colours by series, else groups.
struct LegendLook {
    BYTE flags;              // bit 0: shown
    Box16 box;               // legendBox, kept within -16000..16000
    INT16 nKind;             // legendKind 0..4: where marker and text sit in a cell
    INT16 nColumns, nRows;   // the stored grid, 0 free
    INT16 bLayoutValid;      // the stored grid is reused
    INT16 nPosition;         // 0 right, 1 bottom, 2 left
    INT16 bTitle;            // the series title above the entries
    FontInst titleFont;      // object 402
    INT16 nMode;             // above 2 in a Pie chart: one column, unwrapped
    INT16 nSizeCap;
};

struct AttrLook {
    INT16 g1051;             // 499
    INT16 g1056;             // 252
    INT16 l2030;             // 116, 328
    INT16 l2034, l2035;      // 454, 455
    INT16 l2055;             // the ninth word of the run lookFlags begins
    INT16 l2056[3];          // 294: riser sizes X, Y, Z
    INT16 l2059;             // half of code 10
    INT16 l2060;             // 292
    INT16 l2089;             // 500
    INT16 l2093, l2095;      // -, 95
    INT16 l2101[3];          // 329, 327, 330
    INT16 l2111, l2116, l2118, l2119;  // 276, 293, 260, 261
    INT16 l2129;             // 138
    INT16 l2137, l2138;      // 148; 149 and 335
    INT16 l6010[7];          // 220, 223, 224, 226, 225, 221, 222
    INT16 l6019[8];          // 449 (the 3D colour-by mode), 448, 452 (three), 453 (three)
    INT16 d3023, d3024;      // 459, 458
    INT16 a4000[5];          // 233: data-range selection (mode first)
    INT16 axisOrder[4];      // 22, 23, 24 and 304
    INT16 axisGroup[2][5];   // 37, 38
    INT16 axisGroupShown[2][5];
    INT16 axisRecord[3][7];  // 39, 40, 41
    INT16 axisRecordShown[2][7];
    INT16 words228[3];
    INT16 related1[6];       // 1: five related settings and the word of a sixth group
    INT16 bItemFonts;        // objects 365-395 take the nested-level fonts
    INT32 n245;
    INT16 perAxis3D[3][3];   // 277, 278, 280 by axis
    INT16 words2D[253];      // every other one-setting code 2-252, by code
    INT16 words3D[96][4];    // every other 3D code 256-351, by code - 256
    INT16 wordsCommon[64];   // every other common code 448-511, by code - 448
    VarArray<AreaFill> fills;
    FontInst text3DFonts[8]; // the fonts of the eight 3D text records
    AreaInst *areas3D[18];   // the nine 3D faces, and the second set
    LegendLook legend;
};

// ---- Chart-file values -------------------------------------------------
// What chart-file records carry and no other field of the graph holds: kept
// as read, so that a load followed by a save gives the same bytes. Named
// after the record or owner code that carries them. Settled homes of the
// records elsewhere in the graph:
// - Look fills 2007: index 0 pShadowArea, 1..42 objAreas[index], 43
//   objAreas[0] (the slot no object id uses). Look lines 2011: index 0
//   pShadowLine, 1..43 objLines[index].
// - 1050 LObj.seriesFonts, 2132 LObj.colors, 2133 LObj.borders, 2134
//   LObj.riserShapes, 2135 LObj.seriesStyles, 2139 LObj.serTextLooks (1039:
//   nFlag and nSettings, 6021: the last two words), 2148 pVisualize (9001:
//   bEffects, nGlowState, nGlowPattern, the glow colour).
// - Axis records 2061-2066: 1039 majorTick; 6011 pairs: 2061+k secondGrid,
//   2149+k minorTick words 0-1, 2155+k minorTick words 2-3, 2201+k and
//   2207+k (read only) the first two words of keptTicks[0] and [1].
// - 2086 opt2D.bDividerLine and nDividerLine; 2088 opt2D.shadowOffset; 2107
//   LObj.text3D with attr.text3DFonts; 3003 DLObj firstRow..lastColumn;
//   3004-3021 DLObj.title..groupLabelStart; 3034 DLObj.vaHighLight.
constexpr int kTable1029Entries = 32;

struct FileBlock2069 {
    REAL reals[4];
    INT16 words1[2];
    INT32 value;
    INT16 words2[6];
};

struct FileBlock2110 {
    INT16 first[5];
    INT16 sixth;             // after two words no record carries
    INT32 triple[3];
    INT16 last;
};

struct FileCarry {
    REAL r1011;
    INT16 g1005, g1012, g1013, g1015, g1038, g1047, g1048, g1052, g1057, g1060;
    INT32 n1049;
    INT16 table1029[kTable1029Entries][5];   // the first three words of an entry are carried
    INT16 legacyFont[3];                     // 9009: two words, the 32-byte face, one word
    char legacyFace[32];
    VarArray<OldFontNameInfo> oldNames;      // 9010
    INT16 block1035[12];                     // 6030 words 0-3 and 8-11, 9006 words 4-7
    char texts1035[2][256];
    VarArray<BYTE> text1035;                 // 6037
    // The description's thumbnail (11002-11005), read only.
    INT16 thumbWidth, thumbHeight;
    INT16 thumbColors[256][3];
    VarArray<BYTE> thumbPixels;
    INT16 l2004, l2005, l2006, l2010;
    INT16 b2031[5], b2032[5], b2083[5], b2141[5], b2142[5];
    INT16 r2033[4], r2038[4], r2039[4], r2040[7][4];
    FileBlock2069 b2069;
    INT16 l2072[2];
    INT16 l2073[5];                          // after the depth-look word
    INT32 n2073[2];
    INT16 l2073Last;
    INT16 l2074[3];
    INT16 l2081[12];                         // the last: polar start angle, degrees
    INT16 l2084, l2085, l2096, l2128, l2136;
    INT16 l2103[9];
    INT16 l2106[3];
    FileBlock2110 b2110;
    INT32 n2112;
    INT16 d3026;
    INT16 a4001, a4002, a4006[4], a4028, a4029;
    INT16 a4003[3][5], a4030[3][5];
    INT16 a4012[16][2];
};

// ---- Graph -------------------------------------------------------------

struct Graph {
    INT16 nErrorID;
    INT16 nErrorClass;
    INT16 washBand[6];       // 255, 55, 113, 0, 44, 119

    GraphLook LObj;
    DataLook DLObj;
    AuxLook *pAuxLook;

    DataBinding data;        // storage, then the host's GraphDataInfo
    INT16 *ownLevelTables[3];// the graph's copies of the three level tables
    INT16 nCurPage;
    INT16 nDataSheetPage;    // the chart's own data sheet in the cell store, 0: none

    FontMaster *pFontMaster;

    // Default instruments and their neighbours, kept and saved with files.
    AreaInst *pDefaultArea;
    LineInst *pDefaultLine;
    FontInst *pDefaultFont;
    REAL rDefaultRatio;      // 1.5
    INT16 nDefaultFlag;      // 1
    INT16 nDefaultFlag2;     // 0

    // Drawing options and state of the layout, chart-type and device
    // modules; the axis records join with the axis modules.
    TwoDOptions opt2D;
    TrendState trend;
    View3DState view3D;
    PolarLook polar;
    StockLook stock;
    GanttLook gantt;
    BubbleLook bubble;
    // Colour choices of the drawing pipeline (and ColorMode3D below).
    INT16 bOneSeriesByGroup; // one visible series of vertical bars or 3D: colour by group
    AreaInst *pShadowArea;
    LineInst *pShadowLine;
    char *pFileDescription;  // owned by the graph
    INT16 colorTable[256][3];
    INT16 nEntryCount;       // data pages
    INT16 nStackCount;

    // Per-object settings (cleared at allocation), indexed by object slot;
    // slot 1 is the background, slot 2 the plot frame (their object ids).
    AreaInst *objAreas[43];
    LineInst *objLines[44];
    MEMHDL hTextState;       // text-drawing state
    MEMHDL hObjectBlocks;    // per-object blocks
    VarArray<HandlePtr<AreaInst>> seriesAreas;
    VarArray<HandlePtr<LineInst>> seriesLines;
    VarArray<HandlePtr<AreaInst>> groupAreas;
    VarArray<HandlePtr<FontInst>> levelFonts;   // one per nested level above the first
    VarArray<PreCalcLine> preCalcLines;

    // Group sums of each split axis (0, and 1 with a second value axis): one
    // REAL per group, left by the data limits for the stacked and percent
    // drawers and freed by DestroyLimits at the end of the pass.
    MEMHDL hGroupSumKeeping;
    MEMHDL ahGroupSums[2];
    MEMHDL ahGroupNegSums[2];
    MEMHDL ahGroupTotals[2];
    MEMHDL ahGroupNegTotals[2];
    // Riser positions of each axis space (group count x 10 bytes), made by
    // a chart-type drawer for its run.
    MEMHDL ahSerQDR[2];

    // Text charts.
    VarArray<TCBox> tcBoxes;
    INT16 nTCBoxes;
    VarArray<TCText> tcTexts;
    INT16 nTCTexts;

    // Detection.
    DetLayer layers[kLayerCount];
    INT16 nRiserDetNodeLimit;          // 512 at allocation
    INT16 bRiserNoDetect;
    INT16 bNoDataDetect;
    INT16 highlightHint;

    // Annotations.
    LL_List *annotationLists[2];
    MEMHDL hFirstAnode;
    MEMHDL hLastAnode;
    AreaInst *pAnodeArea;
    LineInst *pAnodeLine;
    FontInst *pAnodeFont;

    // 3D riser settings and a further array made with them.
    VTAB_Table *pVisualize;
    VarArray<BYTE> extraArray;

    REAL docWidth, docHeight;          // 10160 x 7620
    REAL docX, docY;

    INT16 nUpdate;                     // -1: redraw everything
    MEMHDL hUpdateList;                // update regions: the first UpdateEntry
    INT16 nUndoStatus;
    void *pUndoList;                   // head of the undo list

    // Look settings reached by attribute codes only (attribute module).
    AttrLook attr;
    // Values only chart files carry.
    FileCarry file;

    // The 3D colour-by mode (0 one colour for all risers, 1 by series, 2 by
    // group ... 8): the colour word of code 449 and of the chart file's
    // colour block.
    INT16 &ColorMode3D() { return attr.l6019[0]; }
};

// Frees what the chart-file values and the 3D text fonts own.
inline void FreeFileCarry(Graph *graph) {
    VarFree(graph->file.oldNames);
    VarFree(graph->file.text1035);
    VarFree(graph->file.thumbPixels);
    for (FontInst &f : graph->attr.text3DFonts) FreeColorInstSFX(&f.color);
}

static_assert(offsetof(Graph, nErrorID) == 0 && offsetof(Graph, nErrorClass) == 2);
static_assert(offsetof(Graph, washBand) == 4);

inline GraphDataInfo *GraphInfo(Graph *graph) { return &graph->data.info; }

// ---- Axes, scales and positions ----------------------------------------
// Kept by the layout modules; the graph's axis records and the drawers use
// them. Pointers make them natural-layout records.

// A tick, grid or zero line of an axis: present flag, tick kind, index into
// the graph's line table, detection object id and one further word.
struct OrdSpacing {
    INT16 nAreaKind;         // 1: categories on slot edges
    REAL fHalfGap;
    REAL fRiserWidth;
    REAL fGap;
    REAL fGroupPitch;
    REAL fSeriesPitch;
    INT16 nLength;
    INT32 bMirrored;
};

// Point mapping of polar and radar charts.
typedef INT16 (*AxesWhereProc)(AxisSpace *space, REAL first, REAL second, INT16 *x, INT16 *y);

struct AxisSpace {
    void *pSeriesBuffers;
    INT32 nRiserBase;        // 1: risers start at the axis minimum
    INT16 nRiserLayout;      // 0 plain, 1 stacked, 2 side by side, 3 percent
    Box16 plotBox;
    NumAxis *pValueAxis;
    ScaleSettings *pValueSettings;
    INT16 nValueLength;
    NumAxis *pCatAxis;
    ScaleSettings *pCatSettings;
    INT16 nCatLength;
    AxesWhereProc pfnAxesWhere;
    INT16 nStartAngle;       // 1024ths of a turn
    OrdSpacing ord;
    VzLocProc pfnLoc;
    VzLocProc pfnBothLoc;
    REAL *pfSums;
    REAL *pfNegSums;
    REAL *pfTotals;
    REAL *pfNegTotals;
    void *pSerQDR;
    INT16 nStartSum;
    INT16 nStartIndex;
    INT16 nSeriesCount;
    INT16 nGroupCount;
    INT16 nMovingEdge;
    INT16 nStep;
    INT16 nAltSum;
    INT16 nStepSum;
    INT16 nCollapseSum;
    INT16 xOrigin;
    INT16 yOrigin;
    INT16 nBarSubSlot;
    REAL fCellHeight;
    REAL fCellWidth;
    INT16 nVDataLabelPlace;
    INT16 nHDataLabelPlace;
    INT16 nLabelledItem;
    INT16 nFollowedItem;
    INT16 nTickThickness;
    INT16 nTickLength;
    INT16 nBarWidth;
};

// The labels of one axis, made by the scale-label builders and freed with
// DestroyScaleLabels.
struct ScaleLabelSet {
    char *pTextBlock;        // numeric labels: 256 bytes per label; else null
    INT16 nCount;
    char **ppTexts;
    INT16 *pPositions;       // virtual units from the axis start
    INT16 *pTicks;           // numeric axes: every division point, both ends
    INT16 **ppPaths;         // nested levels: the level-index path of a label
    INT16 *pHalfWidths;      // nested levels: half the width of a label's span
};
