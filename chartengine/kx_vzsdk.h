/* kx_vzsdk: the chart engine's exported C interface.
 *
 * Plain C, usable from C and C++ hosts. Counts, indexes and statuses are
 * 16-bit, sizes and offsets 32-bit, whatever the host's `long` is. */
#ifndef KX_VZSDK_H
#define KX_VZSDK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define KXAPI __attribute__((visibility("default")))
#else
#define KXAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef unsigned char BYTE;
typedef double REAL;

/* Four signed 32-bit coordinates. */
typedef struct Rect32 {
    INT32 left;
    INT32 top;
    INT32 right;
    INT32 bottom;
} Rect32;

/* Records owned by the engine; hosts hold them by pointer only. */
typedef struct Graph Graph;
typedef struct DrawEnvironment DrawEnvironment;
typedef struct RamFile RamFile;
typedef struct VTAB_Table VTAB_Table;

/* ---- Memory handles --------------------------------------------------- */

/* A handle is the address of its block's data; blocks never move. */
typedef struct VzMemBlock *MEMHDL;

KXAPI MEMHDL _AllocHandle(INT32 size, const char *module, INT32 line);
KXAPI MEMHDL _AllocHandleClear(INT32 size, const char *module, INT32 line);
KXAPI MEMHDL ReAllocHandle(MEMHDL *phHandle, INT32 size);
KXAPI MEMHDL ReAllocHandleClear(MEMHDL *phHandle, INT32 size);
KXAPI void *LockHandle(MEMHDL hHandle);
KXAPI void UnlockHandle(MEMHDL hHandle);
KXAPI void _FreeHandle(MEMHDL hHandle, const char *module, INT32 line);
KXAPI INT32 SizeOfHandle(MEMHDL hHandle);
KXAPI void *_AllocPtr(INT32 size, const char *module, INT32 line);
KXAPI void *_AllocPtrClear(INT32 size, const char *module, INT32 line);
KXAPI void _FreePtr(void *ptr, const char *module, INT32 line);
KXAPI INT32 SizeOfPtr(const void *ptr);
KXAPI INT16 Ptr2Handle(const void *src, MEMHDL *phHandle, INT32 count);
KXAPI INT16 Ptr2XHandle(const void *src, MEMHDL *phHandle, INT32 count);
KXAPI INT16 CloneHandle(MEMHDL *phHandle);
KXAPI INT16 ClonePtr(void **pPtr);
KXAPI INT16 SetvarHdlSize(MEMHDL *phHandle, void **pElements, INT16 elementSize,
                          INT16 elementCount);

/* ---- Errors and diagnostics ------------------------------------------- */

/* Called by xReportError with its six arguments unchanged. */
typedef void (*VzErrorCallback)(void *record, INT16 errorId, INT16 errorClass,
                                void *object, const char *module, INT32 line);

/* Stores id and class in the record (a Graph or a DrawEnvironment, or
 * NULL) and calls the installed callback. Returns 0. */
KXAPI INT16 xReportError(void *record, INT16 errorId, INT16 errorClass,
                         void *object, const char *module, INT32 line);
KXAPI INT16 SetErrorCallBack(VzErrorCallback callback);

/* Consistency checks: they format their message and return. */
KXAPI void _assert(INT16 condition, const char *text, const char *module,
                   INT32 line);
KXAPI void *_FailNIL(void *ptr, const char *text, const char *module,
                     INT32 line);
KXAPI void _FailOSErr(INT16 code, const char *text, const char *module,
                      INT32 line);
KXAPI void GeneralAlert(INT16 unused, const char *title, const char *text,
                        const char *where);
KXAPI void _ErrorMessage(const char *module, INT32 line, INT16 type,
                         const char *text);

/* ---- Lists, strings and tables ---------------------------------------- */

typedef struct LL_List LL_List;
/* Item init: nonzero keeps the new item. */
typedef INT16 (*LL_ItemInitProc)(LL_List *list, void *item);
typedef void (*LL_ItemFreeProc)(LL_List *list, void *item);

/* List header; callers may ask for a larger header and keep their own
 * data behind these fields. */
struct LL_List {
    LL_ItemInitProc pfnInitItem;
    LL_ItemFreeProc pfnFreeItem;
    INT16 uHeaderSize;
    INT16 uItemCount;
    void *pFirstItem;
};

KXAPI LL_List *LL_AllocList(LL_ItemInitProc initItem, LL_ItemFreeProc freeItem,
                            INT16 headerSize);
KXAPI void *LL_AllocItem(LL_List *list, INT16 itemSize);
KXAPI LL_List *LL_FreeItem(LL_List *list, void *item);
KXAPI void LL_FreeList(LL_List *list);

/* Length-prefixed strings: a length byte, then up to 255 characters. */
KXAPI INT16 strncmpi(const char *a, const char *b, INT16 n);
KXAPI INT16 StrCmpI(const char *a, const char *b);
KXAPI unsigned char *pstrcpy(unsigned char *dst, const unsigned char *src);
KXAPI unsigned char *pstrcat(unsigned char *dst, const unsigned char *src);
KXAPI INT16 pstrcmp(const unsigned char *a, const unsigned char *b);
KXAPI INT16 pstrcmpi(const unsigned char *a, const unsigned char *b);
KXAPI unsigned char *c2pcpy(unsigned char *dst, const char *src);
KXAPI char *p2ccpy(char *dst, const unsigned char *src);
KXAPI char *AllocCloneStr(const char *text);
KXAPI void FreeCloneStr(char *text);

KXAPI VTAB_Table *xVTAB_AllocTable(INT32 entrySize, INT32 initialCapacity,
                                   INT32 growthStep, const char *module,
                                   INT32 line);
KXAPI INT16 VTAB_ReAllocTable(VTAB_Table **pTable, INT32 newCount);
KXAPI void *VTAB_AppendEntries(VTAB_Table **pTable, INT32 n);
KXAPI void *VTAB_GetEntryPtr(VTAB_Table *table, INT32 index);
KXAPI INT32 VTAB_GetEntryCount(VTAB_Table *table);
KXAPI INT32 VTAB_GetEntrySize(VTAB_Table *table);
KXAPI INT16 VTAB_DeleteEntry(VTAB_Table **pTable, INT32 index, INT32 n);
KXAPI void VTAB_FreeTable(VTAB_Table **pTable);

/* ---- RAM files and streams -------------------------------------------- */

/* A RAM file is named "**RAM**" followed by a number; the name is valid
 * while the file lives. */
KXAPI RamFile *AllocRamFile(INT32 size);
KXAPI void FreeRamFile(RamFile *file);
KXAPI const char *GetRamFileName(RamFile *file);
KXAPI RamFile *XlateRamFileName(const char *name);
KXAPI BYTE *GetRamFileBuffer(RamFile *file);
KXAPI void SetRamFileSize(RamFile *file, INT32 size);
KXAPI void RFrewind(RamFile *file);
KXAPI INT32 RFseek(RamFile *file, INT32 offset, INT16 origin);
KXAPI INT16 RFgetc(RamFile *file);
KXAPI INT16 RFwrite(RamFile *file, const void *data, INT32 n);

/* A stream on a disk file or a RAM file; all zero when opened. */
typedef struct IOStream {
    FILE *pFile;
    INT16 bRamFile;
    RamFile *pRamFile;
    void *pScratch;
    BYTE reserved[8];
} IOStream;

KXAPI INT16 IOopen(IOStream *stream, const char *name, void *reserved,
                   BYTE forWriting);
KXAPI void IOconnect(IOStream *stream, FILE *file);
KXAPI INT16 IOclose(IOStream *stream);
KXAPI INT16 IOgetc(IOStream *stream);
KXAPI char *IOgets(IOStream *stream, char *buffer, INT32 size);
KXAPI INT32 IOread(IOStream *stream, void *buffer, INT32 n);
KXAPI INT32 IOwrite(IOStream *stream, const void *data, INT32 n);
KXAPI INT32 IOseek(IOStream *stream, INT32 offset, INT16 origin);
KXAPI INT32 IOtell(IOStream *stream);
KXAPI INT16 IOdelete(const char *path);

/* ---- Host data binding ------------------------------------------------ */

/* One nested-category level as the host describes the current group: the
 * first entry's nLevelCount tells how many entries are in use; entry 0 is the
 * group's own (base) label, entry k the k-th enclosing level, whose nSpan
 * counts the consecutive groups it covers. 258 bytes, no padding. */
#pragma pack(push, 1)
typedef struct MDLevelEntry {
    INT16 nLevelCount;
    INT16 nSpan;
    char szText[254];
} MDLevelEntry;
#pragma pack(pop)

#define MD_MAX_LEVELS 32

/* What the nested-info callback fills for one group. */
typedef struct NestedCategoryInfo {
    MDLevelEntry entries[MD_MAX_LEVELS];
} NestedCategoryInfo;

/* Host callbacks. Texts are written into buffers of `size` (256) bytes.
 * Every callback answers nonzero when it gave what was asked. */
typedef INT16 (*GDI_ValueProc)(INT16 row, INT16 column, REAL *value, void *context);
typedef INT16 (*GDI_StringProc)(INT16 column, INT16 row, char *text, INT16 size, void *context);
typedef INT16 (*GDI_SummaryProc)(INT16 index, char *text, INT16 size, void *context);
typedef INT16 (*GDI_NumFormatProc)(REAL value, char *text, INT16 size, INT16 formatCode,
                                   INT16 objectId, INT16 series, INT16 group, void *context);
typedef INT16 (*GDI_PageProc)(INT16 page, INT16 page2, void *context);
typedef INT16 (*GDI_LimitsProc)(INT16 axis, REAL *minimum, REAL *maximum, void *context);
typedef INT16 (*GDI_NestedLabelProc)(const INT16 *positions, INT16 level, char *text, INT16 size,
                                     void *context);
typedef INT16 (*GDI_NestedInfoProc)(INT16 column, NestedCategoryInfo *info, void *context);
/* Draws one text line instead of the raster device. */
typedef INT16 (*GDI_TextHookProc)(const Rect32 *rect, INT16 justification, const char *text,
                                  const char *faceName, INT32 pointSize, INT32 colour);

/* The host's data binding of a graph, installed with SetGraphDataInfo. Rows
 * are series, columns are groups. The fields keep their documented order;
 * the record takes the natural layout of the host's pointers. */
typedef struct GraphDataInfo {
    GDI_ValueProc pfnValue;
    GDI_StringProc pfnString;
    GDI_SummaryProc pfnSummary;
    GDI_NumFormatProc pfnNumFormat;
    GDI_PageProc pfnPage;
    GDI_LimitsProc pfnLimits;
    void *pReserved;            /* set to 0 */
    INT16 nPages;
    INT16 nColumns;
    INT16 nRows;
    void *pContext;             /* handed to every callback */
    INT16 nTransferCount;       /* above 0: values are copied into the cell store */
    INT16 nNestedLevels;        /* 0: plain categories */
    INT16 *pLevelSizes;         /* INT16[32]: size of level n at n - 1 */
    INT16 *pLevelPositions;     /* INT16[32]: current position per level */
    INT16 *pLevelCounts;        /* INT16[32]: counts for exact scale labels */
    GDI_NestedLabelProc pfnNestedLabel;
    INT16 nNestedLevelFlag;     /* kept and saved with the nested levels */
    GDI_NestedInfoProc pfnNestedInfo;
    GDI_TextHookProc pfnTextHook;
} GraphDataInfo;

/* Installs a copy of the record (and copies of its level tables) in the
 * graph. Returns 1 when the value, string, summary, number-format and page
 * callbacks are all set, else 0; the record is installed either way. */
KXAPI INT16 SetGraphDataInfo(Graph *graph, const GraphDataInfo *info);
/* Copies the installed record out; its level tables are the graph's own
 * copies, valid until the next SetGraphDataInfo or FreeGraphPtr. */
KXAPI INT16 GetGraphDataInfo(Graph *graph, GraphDataInfo *info);

/* ---- Graph life, document size and types ------------------------------- */

#define MAXGRAPHTYPENAMES 49

KXAPI Graph *AllocGraphPtr(void);
KXAPI void FreeGraphPtr(Graph *graph);
KXAPI Graph *InitLook(Graph *graph, INT16 withDataLook);
KXAPI INT16 PostInitLook(Graph *graph);
KXAPI INT16 SetGraphDocSize(Graph *graph, REAL width, REAL height);
KXAPI INT16 GetGraphDocSize(Graph *graph, REAL *width, REAL *height);
KXAPI INT16 SetGraphDocPos(Graph *graph, REAL x, REAL y);
KXAPI INT16 GetGraphDocPos(Graph *graph, REAL *x, REAL *y);

KXAPI INT16 GetGraphTypeIndexFromName(const char *name);
KXAPI const char *GetGraphTypeNameFromIndex(INT16 index);
KXAPI INT16 GetGraphType(Graph *graph, INT16 *index, char *name);
KXAPI INT16 SetGraphType(Graph *graph, INT16 index, const char *name);
KXAPI INT16 GetGraphTypeIndex(Graph *graph);
KXAPI const char *GetGraphTypeName(Graph *graph);
KXAPI INT16 GetGraphSubType(Graph *graph);
KXAPI INT16 IsDualYAxes(Graph *graph);
KXAPI INT16 IsBipolar(Graph *graph);
KXAPI INT16 GetDataFormatID(Graph *graph);
KXAPI INT16 GetGraphPage(Graph *graph);
KXAPI INT16 *GetGraphWashBandTbl(Graph *graph);
KXAPI INT16 GetScaleBoundaries(Graph *graph, INT32 *a, INT32 *b, INT32 *c, INT32 *d,
                               INT32 *e, INT32 *f);
KXAPI INT16 GetGraphOrientation(Graph *graph);
KXAPI INT16 IsGraphATextChart(Graph *graph);
KXAPI INT16 IsObjectATextBox(INT16 objectId);
KXAPI INT16 GetGraphEngineClass(Graph *graph, INT16 insideChart, INT16 objectId);
KXAPI INT16 Is2DLineGraph(INT16 index);
KXAPI INT16 Is2DScatterGraph(INT16 index);
KXAPI INT16 Is2DBubbleGraph(INT16 index);
KXAPI INT16 Is2DAreaGraph(INT16 index);
KXAPI INT16 Is2DBarGraph(INT16 index);
KXAPI INT16 Is2DHistogram(INT16 index);
KXAPI INT16 Is2DPie(INT16 index);
KXAPI INT16 GraphCanDoFake3D(Graph *graph);
/* Chooses the chart by family 0..7 and entry; 1 when done, 0 refused. */
KXAPI INT16 SetGraphPresetType(Graph *graph, INT16 family, INT16 entry);
KXAPI INT16 GetGraphPresetType(Graph *graph, INT16 *family, INT16 *entry);

KXAPI INT16 GetRiserDetNodeLimit(Graph *graph);
KXAPI INT16 SetRiserDetNodeLimit(Graph *graph, INT16 limit);

/* ---- Drawing instruments and fonts ------------------------------------- */

typedef struct AreaInst AreaInst;
typedef struct LineInst LineInst;
typedef struct FontInst FontInst;
typedef struct ColorInst ColorInst;
typedef struct FontMaster FontMaster;

/* One face of a font master: 36 bytes, no padding. */
#pragma pack(push, 1)
typedef struct FontNameInfo {
    char szFaceName[32];
    BYTE bStyle1;
    BYTE bStyle2;
    INT16 bNew;            /* set to 1 when the record is added */
} FontNameInfo;
#pragma pack(pop)

/* Red, green and blue, 0..65535 each. */
typedef struct RGBColor16 {
    UINT16 red;
    UINT16 green;
    UINT16 blue;
} RGBColor16;

KXAPI AreaInst *AllocAreaInst(void);
KXAPI AreaInst *AllocCloneAreaInst(const AreaInst *source);
KXAPI LineInst *AllocLineInst(void);
KXAPI FontInst *AllocFontInst(void);
KXAPI void FreeAreaInst(AreaInst *area);
KXAPI void FreeLineInst(LineInst *line);
KXAPI void FreeFontInst(FontInst *font);
KXAPI void FreeColorInstSFX(ColorInst *colour);
KXAPI void GetDNColor(RGBColor16 *out, const ColorInst *colour);
KXAPI INT16 SetDNColor(ColorInst *colour, const RGBColor16 *rgb);

typedef struct DetNode DetNode;
typedef struct VisualizeRec VisualizeRec;
/* The font description and justification of a detection node's font. */
KXAPI void GetDNFont(FontNameInfo *out, Graph *graph, const DetNode *node);
KXAPI void GetDNJustify(INT16 *out, void *unused, const DetNode *node);
/* Frees the effects of a 3D riser visual-effects record whose flag is set. */
KXAPI void FreeVisualizeInstSFX(VisualizeRec *record);

KXAPI INT16 AddFontToFontMaster(FontMaster *master, const FontNameInfo *info);
KXAPI INT16 GetIndexFromFontInfo(FontMaster *master, const FontNameInfo *info);
KXAPI INT16 GetIndexFromFontName(FontMaster *master, const char *name);
KXAPI FontNameInfo *GetFontInfoFromIndex(FontMaster *master, INT16 index);
KXAPI FontNameInfo *GetFontNameFromIndex(FontMaster *master, INT16 index);
KXAPI INT16 GetFontMasterCount(FontMaster *master);
KXAPI INT16 GetOldIndexFromFontName(FontMaster *master, const char *name);
KXAPI INT32 AddOldFontName(FontMaster *master, const char *name);

/* {record size 8, three values}: the draw environment's global font settings. */
typedef struct GlobalFontInfo {
    INT16 nSize;
    INT16 values[3];
} GlobalFontInfo;
KXAPI INT16 DEGetGlobalFontInfo(DrawEnvironment *env, GlobalFontInfo *record);
KXAPI INT16 DESetGlobalFontInfo(DrawEnvironment *env, const GlobalFontInfo *record);

/* ---- Data-look positions and text-chart boxes -------------------------- */

KXAPI void DLGetTitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetTitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetSubTitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetSubTitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetFootNotePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetFootNotePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetSeriesTitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetSeriesTitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetGroupsTitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetGroupsTitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetY1TitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetY1TitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetY2TitlePos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetY2TitlePos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetSeriesHeaderPos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetSeriesHeaderPos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetGroupsHeaderPos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetGroupsHeaderPos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetStacksHeaderPos(Graph *graph, INT16 *row, INT16 *column);
KXAPI void DLSetStacksHeaderPos(Graph *graph, INT16 row, INT16 column);
KXAPI void DLGetDataRange(Graph *graph, INT16 *firstColumn, INT16 *firstRow, INT16 *lastColumn,
                          INT16 *lastRow);
KXAPI void DLSetDataRange(Graph *graph, INT16 firstColumn, INT16 firstRow, INT16 lastColumn,
                          INT16 lastRow);

typedef struct TCBox TCBox;
KXAPI INT16 IsBoxInRange(Graph *graph, INT16 index);
/* 1 for the graph boxes of a text chart (kinds 13-21). */
KXAPI INT16 IsGraphBox(const TCBox *box);
KXAPI INT16 DeleteTCBox(Graph *graph, INT16 index);
KXAPI INT16 DeleteTCText(Graph *graph, INT16 index);

/* ---- Library set-up and global settings -------------------------------- */

KXAPI INT16 InitVZGLIB(void);
KXAPI INT16 FiniVZGLIB(void);
KXAPI INT16 InitDraw(void);
KXAPI INT16 GloSetDefaultFontName(const char *name);
KXAPI const char *GloGetDefaultFontName(void);
KXAPI INT16 GloSetDefaultFontPath(const char *path);
KXAPI const char *GloGetDefaultFontPath(void);
KXAPI INT16 GloGetMinAutofitSize(void);
KXAPI INT16 GloSetMinAutofitSize(INT16 size);
KXAPI INT16 GloGetMaxAutofitSize(void);
KXAPI INT16 GloSetMaxAutofitSize(INT16 size);
KXAPI INT32 GloGetDetNodeCount(void);
KXAPI INT32 GloGetDetNodeStorage(void);
KXAPI void GloResetDetNodeStats(void);
KXAPI INT32 GloGetEnableDetective(void);
KXAPI INT32 GloSetEnableDetective(INT32 flag);
KXAPI INT32 GloGetEscCheckFlag(void);
KXAPI INT32 GloSetEscCheckFlag(INT32 flag);
KXAPI INT16 GloGetRedrawFlag(void);
KXAPI INT16 GloSetRedrawFlag(INT16 flag);
KXAPI INT32 GloGetSelectiveRedraw(void);
KXAPI INT32 GloSetSelectiveRedraw(INT32 value);
KXAPI INT32 GloGetHasATM(void);
KXAPI INT32 GloSetHasATM(INT32 value);
KXAPI INT32 GloGetRecordAnode(void);
KXAPI INT32 GloSetRecordAnode(INT32 value);
KXAPI Rect32 *GloGetGraphFrameRect(void);
KXAPI void GloSetGraphFrameRect(const Rect32 *rect);
KXAPI Rect32 *GloGetGraphBackgroundRect(void);
KXAPI void GloSetGraphBackgroundRect(const Rect32 *rect);

/* ---- Geometry helpers and the 3D sine table --------------------------- */

typedef struct Point32 {
    INT32 x;
    INT32 y;
} Point32;

KXAPI void SetBounds(REAL *minimum, REAL *maximum, INT16 zero);
KXAPI void xInsetRect(Rect32 *rect, INT16 dx, INT16 dy);
KXAPI void xOffsetRect(Rect32 *rect, INT16 dx, INT16 dy);
KXAPI void xSetPt(Point32 *point, INT16 x, INT16 y);
typedef struct Point2D {
    INT16 x;
    INT16 y;
} Point2D;

/* Virtual (-16383..16383, y up) to device coordinates and back, in place. */
KXAPI DrawEnvironment *vdPoint(DrawEnvironment *env, Point32 *point);
KXAPI DrawEnvironment *dvPoint(DrawEnvironment *env, Point32 *point);
KXAPI DrawEnvironment *vdPoint2D(DrawEnvironment *env, Point2D *point);
KXAPI DrawEnvironment *dvPoint2D(DrawEnvironment *env, Point2D *point);
KXAPI DrawEnvironment *dvPoint16(DrawEnvironment *env, Point2D *point);
KXAPI DrawEnvironment *vdRect(DrawEnvironment *env, Rect32 *rect);
KXAPI DrawEnvironment *dvRect(DrawEnvironment *env, Rect32 *rect);
/* Lengths between the spaces; a length keeps its sign. */
KXAPI INT16 vdScaleWidth(DrawEnvironment *env, INT16 w);
KXAPI INT16 vdScaleHeight(DrawEnvironment *env, INT16 h);
KXAPI INT16 dvScaleWidth(DrawEnvironment *env, INT16 w);
KXAPI INT16 dvScaleHeight(DrawEnvironment *env, INT16 h);
KXAPI DrawEnvironment *vdScalePoint(DrawEnvironment *env, Point32 *point);
KXAPI DrawEnvironment *dvScalePoint(DrawEnvironment *env, Point32 *point);
KXAPI INT16 pvScaleWidth(DrawEnvironment *env, INT16 a);
KXAPI INT16 pvScaleHeight(DrawEnvironment *env, INT16 a);
KXAPI INT16 vpScaleWidth(DrawEnvironment *env, INT16 a);
KXAPI INT16 vpScaleHeight(DrawEnvironment *env, INT16 a);
/* Corner order made to match the virtual (v) or destination (d) rectangle. */
KXAPI Rect32 *vCheckRect(DrawEnvironment *env, Rect32 *rect);
KXAPI Rect32 *dCheckRect(DrawEnvironment *env, Rect32 *rect);
KXAPI Rect32 *vSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right,
                       INT16 bottom);
KXAPI Rect32 *dSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right,
                       INT16 bottom);

KXAPI INT16 InitRotation(void);
KXAPI INT16 FreeRotation(void);
KXAPI void AddUpdate(Graph *graph);
KXAPI void SetUpdate(Graph *graph);

/* ---- Draw environment (the part the core reads) ----------------------- */

KXAPI INT16 DEGetVirtRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 DEGetDestRect(DrawEnvironment *env, Rect32 *rect);
/* Store a rectangle and recompute the four virtual/device factors. */
KXAPI INT16 DESetVirtRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 DESetDestRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 FiniDraw(void);

#ifdef __cplusplus
}
#endif

#endif /* KX_VZSDK_H */
