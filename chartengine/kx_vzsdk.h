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
 * while the file lives. GetRamFileName's text belongs to the calling thread
 * and stays until that thread's next call. AllocRamFile, FreeRamFile,
 * GetRamFileName and XlateRamFileName (and so opening a stream by a RAM-file
 * name) may run on several threads at once; any one RAM file, and any stream,
 * is used by one thread at a time. */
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

/* ---- Chart files: TIFF container and record primitives ----------------- */

/* One TIFF directory entry, 12 bytes as in the file: the values themselves
 * when they fit in 4 bytes (shorts already in host order), else the file
 * offset of the values. */
#pragma pack(push, 1)
typedef struct TiffDirEntry {
    UINT16 tag;
    UINT16 type;           /* 1 byte, 2 ASCII, 3 short, 4 long, 5 double */
    UINT32 count;
    BYTE value[4];
} TiffDirEntry;
#pragma pack(pop)

typedef struct TiffInputInfo TiffInputInfo;
typedef struct TiffOutputInfo TiffOutputInfo;

KXAPI TiffInputInfo *Tiff_AllocInputInfo(IOStream *stream);
KXAPI void Tiff_FreeInputInfo(TiffInputInfo *info);
KXAPI INT16 Tiff_ReadHeader(TiffInputInfo *info);
KXAPI INT16 Tiff_ReadDirEntry(TiffInputInfo *info, TiffDirEntry *entry);
KXAPI TiffDirEntry *Tiff_FindEntry(TiffInputInfo *info, INT16 tag);
KXAPI INT16 Tiff_ReadScalarTag(TiffInputInfo *info, INT16 tag, INT32 *value);
/* With *buffer NULL the block is allocated (_AllocPtr) and handed over. */
KXAPI INT16 Tiff_ReadArrayTag(TiffInputInfo *info, INT16 tag, void **buffer, UINT32 *size);
KXAPI INT16 Tiff_ReadData(TiffInputInfo *info, INT16 type, UINT16 count, void *buffer);
KXAPI INT16 Tiff_ReadHugeData(TiffInputInfo *info, INT16 type, UINT32 count, void *buffer);
KXAPI INT16 Tiff_GetTypeSize(INT16 type);
KXAPI INT16 Tiff_GetByteOrder(void);
KXAPI void Tiff_SwapBytes(void *destination, const void *source, UINT16 byteCount);
KXAPI void Tiff_SwapWords(void *destination, const void *source, UINT16 byteCount);
KXAPI void Tiff_SwapDoubles(void *destination, const void *source, UINT16 byteCount);
KXAPI TiffOutputInfo *Tiff_AllocOutputInfo(IOStream *stream);
KXAPI void Tiff_FreeOutputInfo(TiffOutputInfo *info);
KXAPI INT16 Tiff_WriteData(TiffOutputInfo *info, const void *data, INT32 byteCount, INT32 *offset);
KXAPI INT16 Tiff_WriteEntry(TiffOutputInfo *info, INT16 tag, INT16 type, INT32 count, const void *values);
KXAPI INT16 Tiff_WriteImageData(TiffOutputInfo *info, const void *image, INT16 a, INT16 b);
KXAPI INT16 Tiff_WriteDir(TiffOutputInfo *info);

/* Descriptions, cut to the buffer and terminated inside it. */
KXAPI INT16 FVZF_ReadDescription(TiffInputInfo *info, char *text, INT16 size);
KXAPI INT16 FVZF_ReadMasterName(TiffInputInfo *info, char *text, INT16 size);
KXAPI INT16 ThumbWIN_LoadDescription(const char *path, char *text, INT16 size);
KXAPI INT16 ThumbWIN_SetFileDescriptionIntoGraph(Graph *graph, const char *text);
KXAPI INT16 ThumbWIN_GetFileDescriptionFromGraph(Graph *graph, char *text);

/* The reader's and writer's state of a chart file. */
typedef struct TIFFGraphStream {
    char signature[10];
    INT16 number1;
    INT16 number2;
    INT16 byteOrder;
    INT16 bSwap;
    INT16 version;
    INT16 bRecordTerm;
    INT32 flags;
    IOStream *stream;
} TIFFGraphStream;

KXAPI INT16 Read_ASCII(TIFFGraphStream *state, INT16 n, void *buffer);
KXAPI INT16 Read_INT16(TIFFGraphStream *state, INT16 n, INT16 *buffer);
KXAPI INT16 Read_INT16Swap(TIFFGraphStream *state, INT16 n, INT16 *buffer);
KXAPI INT16 Read_INT32(TIFFGraphStream *state, INT16 n, INT32 *buffer);
KXAPI INT16 Read_INT32Swap(TIFFGraphStream *state, INT16 n, INT32 *buffer);
KXAPI INT16 Read_REAL64(TIFFGraphStream *state, INT16 n, REAL *buffer);
KXAPI INT16 Read_REAL64Swap(TIFFGraphStream *state, INT16 n, REAL *buffer);
KXAPI INT16 Read_RecordTerm(TIFFGraphStream *state, INT16 *ok);
KXAPI INT16 Read_TIFF(TIFFGraphStream *state, INT16 *tag, INT16 *byteCount, INT16 *ok);
KXAPI INT16 Write_ASCII(TIFFGraphStream *state, INT16 n, const void *data);
KXAPI INT16 Write_INT16(TIFFGraphStream *state, INT16 n, const INT16 *data);
KXAPI INT16 Write_INT32(TIFFGraphStream *state, INT16 n, const INT32 *data);
KXAPI INT16 Write_REAL64(TIFFGraphStream *state, INT16 n, const REAL *data);
KXAPI INT16 Write_RecordTerm(TIFFGraphStream *state);
KXAPI INT16 Write_TIFF(TIFFGraphStream *state, INT16 tag, INT16 byteCount);

/* Whole chart files. Load flags 223 (a template) and 95 leave the data
 * sheet and the data settings 3004-3021 alone; 512 and 256 read only the
 * description (and thumbnail); 255 and 511 also move the loaded data into
 * the standard sheet layout. Statuses: 0 loaded, 5 a record too short or
 * malformed, 8 no graph or memory, 28 not a known kind, 1111 an older chart
 * file or a TIFF file (not read); Load_TIFFGraph answers IOopen's -1 for a
 * path it cannot open. Saving writes the data sheet unless the flags are
 * 223; a failed save to a disk path leaves the old file as it was.
 *
 * What a host sets for a chart file to round trip:
 * - A load ends with PostInitLook, which renews settings a new graph has
 *   otherwise (the fifth word of each 3D text record becomes 20, a new graph
 *   has 0). Call PostInitLook once on a graph that was not loaded before its
 *   first save: its file, loaded into a new graph (or cloned) and saved
 *   again with the same flags, version and term flag, gives the same bytes.
 * - The data sheet a file carries is the graph's cell store. Values, labels
 *   and titles the host gives only through callbacks (nTransferCount 0) are
 *   not in the graph and not in the file. Install the GraphDataInfo with
 *   nTransferCount above 0 to have them copied in, and so saved under flags
 *   other than 223.
 * - A graph reads its cell store only with nTransferCount above 0: in the
 *   graph that loads such a file, install a GraphDataInfo with
 *   nTransferCount above 0 before Load_TIFFGraph (flags 255 or 511) for the
 *   loaded sheet to be drawn. The loaded page is the graph's data sheet
 *   (GetGraphTitle, GetGraphRowColData ...) in either mode. */
KXAPI INT16 Load_TIFFGraph(Graph *graph, INT32 flags, const char *path);
KXAPI INT16 Load_TIFFGraphPath(IOStream *stream, Graph *graph, INT32 flags);
KXAPI Graph *Clone_TIFFGraph(Graph *graph);
KXAPI INT16 Save_TIFFGraph(Graph *graph, INT32 flags, INT16 version, INT16 recordTerm, const char *path);
KXAPI INT16 Save_TIFFGraphPath(IOStream *stream, Graph *graph, INT32 flags, INT16 version,
                               INT16 recordTerm);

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
/* Kept for hosts that renew the 3D texts after a load: this engine holds
 * them in fixed records of the look and builds their label sets in each
 * drawing, so there is nothing to renew. 0. */
KXAPI INT16 PostInitText3D3(Graph *graph);
KXAPI INT16 PostInitText3DL(Graph *graph);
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
/* Chooses the chart by family 0..7 and entry; 1 when done, 0 refused.
 * A 3D chart (family 0) of a new graph draws nothing a host can see until
 * the host sets, first: a view, 3D code 336 (a preset, 1..16) or 337 (a
 * whole View3D): a new graph's view has no cube size and no eye distance,
 * so the picture projects onto one point; and a background colour, code
 * 464 on object 1: a new graph's background is not painted and keeps the
 * image's first colour, which the risers then share. The floor and wall
 * faces (objects 521-523, 528-530, 537-539, code 464) and auto-fit (3D code
 * 256) are optional. The exports answer 0 whatever was drawn; a host that
 * needs to know runs DryRunTheGraph and reads the detection nodes. */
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
typedef struct TCText TCText;
/* 1 when the index names one of the graph's text-chart texts. */
KXAPI INT16 IsTCTextInRange(Graph *graph, INT16 index);
/* The text a box names, or NULL; valid until the text table changes. */
KXAPI TCText *GetTCTextOfBox(Graph *graph, const TCBox *box);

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

/* ---- Three-dimensional view ------------------------------------------- */

/* The view exchanged with hosts and the preset table: 136 bytes, packed.
 * Matrix rows 0-2 are the linear part (a point maps to x M00 + y M10 +
 * z M20 + M30 ...), row 3 the translation. Compared byte by byte, so
 * build it from a zeroed record. */
#pragma pack(push, 1)
typedef struct View3D {
    REAL TransformMatrix[12];  /* offset 0 */
    INT32 EyePoint[3];         /* 96; z negative, -65535 a parallel view */
    INT32 CubeSize[3];         /* 108; outer size, walls included */
    INT32 WallThickness[3];    /* 120; left wall, floor, back wall */
    INT16 XPan;                /* 132 */
    INT16 YPan;                /* 134 */
} View3D;
#pragma pack(pop)

/* Three INT32 coordinates of a model or view point. */
typedef struct Point3D32 {
    INT32 x;
    INT32 y;
    INT32 z;
} Point3D32;

KXAPI void SaveMatrix(Graph *graph, View3D *view);
KXAPI void RestoreMatrix(Graph *graph, const View3D *view);
/* Presets 0..15; any other number leaves the record unchanged. */
KXAPI void GetViewAngle3D(View3D *view, INT16 preset);
KXAPI INT16 MatchViewAngles(const View3D *view);
KXAPI INT16 MatchXPan(INT16 xPan);
/* Operations 0..35 on the graph's view; 0 when the result would overflow
 * the projection and the change was undone. */
KXAPI INT16 Customize3DView(Graph *graph, INT16 operation, INT16 amount);
KXAPI void ResizeCube(Graph *graph, INT16 axis, INT32 delta);
KXAPI void ResizeWall(Graph *graph, INT16 axis, INT32 delta);
KXAPI void ScaleEyeDistance(Graph *graph, REAL factor);
KXAPI REAL SinDegrees(REAL degrees);
KXAPI REAL CosDegrees(REAL degrees);
KXAPI void RotateMatrixX(REAL *matrix, REAL degrees);
KXAPI void RotateMatrixY(REAL *matrix, REAL degrees);
KXAPI void RotateMatrixZ(REAL *matrix, REAL degrees);
KXAPI void RotateViewAboutAxis(Graph *graph, const Point3D32 *through, const Point3D32 *direction,
                               REAL degrees);
KXAPI void ResetViewRotation(Graph *graph);
KXAPI void InitWireframe(Graph *graph);
KXAPI INT16 DrawWireframe(DrawEnvironment *env, Graph *graph, INT16 keep);
KXAPI INT16 CheckWireframe(Graph *graph);
KXAPI void ClearWireframe(Graph *graph);
KXAPI INT16 GetWireFrameBounds(Graph *graph, Rect32 *bounds);

/* ---- Three-dimensional transform and projection ------------------------ */
/* The 16.15 matrix of a drawing from the view's matrix and the auto-fit
 * scales: three rows of three, then the translation. */
KXAPI void Build3DFixedMatrix(Graph *graph, const REAL *matrix, INT32 *fixedMatrix);
/* Model to view space in place: the fixed matrix, or the REAL one (Exact). */
KXAPI void Transform3DPoint(Graph *graph, Point3D32 *point);
KXAPI void Transform3DPointExact(Graph *graph, Point3D32 *point);
/* 1 when the point transforms and projects within 32 bits (the point is
 * then replaced by its transform), else 0. */
KXAPI INT16 Check3DPointRange(Graph *graph, Point3D32 *point);
KXAPI void Project3DPoint(Graph *graph, INT32 x, INT32 y, INT32 z, Point2D *out);
KXAPI void AddPoint3D(Point3D32 *out, const Point3D32 *a, const Point3D32 *b);
KXAPI void SubPoint3D(Point3D32 *out, const Point3D32 *a, const Point3D32 *b);
KXAPI REAL Length3D(REAL x, REAL y, REAL z);
KXAPI INT32 Get3DDepthDivisor(Graph *graph);
KXAPI INT16 PerformUndo(Graph *graph, INT16 what);
KXAPI INT16 IsScatterGraph(Graph *graph);
KXAPI INT16 IsStacked3DGraph(Graph *graph);
/* 1 a part of the cube, 2 a data object, else 0. */
KXAPI INT16 Categorize3DObject(INT16 objectId);
KXAPI INT16 RestoreVisualizeGraph(Graph *graph);
KXAPI INT16 Is3DFitMeasuring(Graph *graph);
KXAPI void Widen3DFitBounds(Graph *graph, INT32 x, INT32 y);

/* ---- Three-dimensional objects ----------------------------------------- */
/* One grid or edge line across a face: virtual coordinates and object id.
 * A list of them ends with an entry whose x1 is EdgeListEnd. */
#define EdgeListEnd (-10015)
typedef struct EdgeLine3D {
    INT16 x1;
    INT16 y1;
    INT16 x2;
    INT16 y2;
    INT16 objectId;
} EdgeLine3D;

typedef struct Face3D {
    INT16 FirstIndex;        /* into Indices */
    INT16 IndexCount;
    EdgeLine3D *EdgeLines;   /* null until the face is drawn */
} Face3D;

/* A solid of one of 25 shape types, from Create3DObject to the end of
 * Draw3DObject (or Free3DObject). */
typedef struct Object3D {
    INT16 Type;
    INT16 ObjectId;
    INT16 Series;            /* contiguous; -1 for parts of the cube */
    INT16 Group;
    INT32 Height;
    INT32 OriginX;
    INT32 OriginY;
    INT32 OriginZ;
    INT16 NumFaces;
    INT16 NumVertices;
    INT16 NumIndices;
    INT16 *Indices;
    Point3D32 *Vertices;     /* relative to the origin */
    Point3D32 *ViewVertices; /* once Transformed is 1 */
    INT16 Transformed;
    Face3D *Faces;
    INT16 Negative;          /* an extent given was negative */
    INT16 TwoSided;
    INT16 ColorIndex;
} Object3D;

KXAPI Object3D *Create3DObject(INT16 type, INT32 originX, INT32 originY, INT32 originZ, INT32 a, INT32 b,
                               INT32 c, INT16 series, INT16 group, INT16 objectId);
KXAPI INT16 Free3DObject(Object3D *object);
struct DataAccess;
/* Draws the faces that turn towards the viewer, their grid lines, the glow
 * outline and the value label, then frees the object (also on failure);
 * the status of the last primitive drawn. The cube's parts pass -1.0. */
KXAPI INT16 Draw3DObject(DrawEnvironment *env, Graph *graph, struct DataAccess *access, Object3D *object, REAL value);
/* The 3D chart in the graph's view: 0, 8 out of memory, or the first
 * failing step's status (792 for a 3D scatter chart, whose riser shape has
 * no builder). */
KXAPI INT16 Draw3DGraph(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 body, INT16 titles);
KXAPI void Transform3DObject(Graph *graph, Object3D *object);

/* ---- Three-dimensional risers ------------------------------------------ */
/* Every cell's riser objects, farther cells first: 0, 8 when the cell list
 * cannot be allocated, 792 for a riser shape without a builder (3D.Scatter),
 * or the first nonzero builder status. */
KXAPI INT16 Draw3DRisers(DrawEnvironment *env, Graph *graph, struct DataAccess *access);
/* A cell's value as the risers use it (log10 on a logarithmic axis, the
 * suppression percentage, clamped to the axis unless the out-of-range kind
 * is 0): 0, 10 for a cell outside the data or a value left out, or the data
 * access status. */
KXAPI INT16 Get3DRiserValue(Graph *graph, struct DataAccess *access, REAL *value, INT16 series, INT16 group);
/* The builders of one cell: 0 (also when the cell's value is not
 * available), 8 when an object cannot be made (795 for the wall cell), or
 * the status of the drawing. `type` is the object type, `line` 1 for the
 * line variant, `model` 1 for the model variant. */
KXAPI INT16 Build3DBoxRiser(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series, INT16 group,
                            INT16 type);
KXAPI INT16 Build3DStackedRiser(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                                INT16 group, INT16 type);
KXAPI INT16 Build3DFloatingRiser(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                                 INT16 group, INT16 type);
KXAPI INT16 Build3DColumnSegment(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                                 INT16 group, INT16 line);
KXAPI INT16 Build3DRowSegment(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                              INT16 group, INT16 line);
KXAPI INT16 Build3DColumnStep(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                              INT16 group);
KXAPI INT16 Build3DRowStep(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series, INT16 group);
KXAPI INT16 Build3DSurfaceCell(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series,
                               INT16 group, INT16 model);
KXAPI INT16 Build3DWallCell(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 series, INT16 group);
/* 0 with the outline's projected points (at most 8), or 9 when the shape
 * and its drawn faces have none. */
KXAPI INT16 Get3DObjectOutline(Graph *graph, Object3D *object, const INT32 *faceDrawn, INT16 *count,
                               Point2D *points);
KXAPI INT16 Get3DValueLabelRect(DrawEnvironment *env, Graph *graph, Object3D *object, Rect32 *rect);
KXAPI INT16 Has3DValueLabels(Graph *graph);
KXAPI void RotatePoint(Point2D *point, const Point2D *centre, REAL sine, REAL cosine);
KXAPI void RotatePoly(Point2D *points, const Point2D *centre, REAL sine, REAL cosine);
/* The grid lines of the scale divisions across one face: 0, 8 out of
 * memory, 768 too many crossings, 769 crossings that do not pair. */
KXAPI INT16 Build3DFaceGridLines(Graph *graph, Object3D *object, INT16 face);
/* Area and line slots of a 3D object id in the graph's instrument tables;
 * -1 for an id without one (and any id outside 512..567). */
KXAPI INT16 GetObjAreaAttr(INT16 objectId);
KXAPI INT16 GetObjLineAttr(INT16 objectId);
/* The 3D chart's texts. Label blocks 0-3 sit on the cube's edges (0 series,
 * 1 groups, 2 and 3 values left and right), 4-7 are the axis titles. The
 * labels of one pair of edges (pair 0: blocks 0 and 2, 1: blocks 1 and 3)
 * are drawn only while the 3D output mode is 0; 1 when a block stopped. */
KXAPI INT16 Draw3DAxisLabels(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 pair,
                             INT16 behind);
KXAPI INT16 Draw3DAxisTitles(DrawEnvironment *env, Graph *graph, struct DataAccess *access);
KXAPI INT16 Draw3DLabelBlock(DrawEnvironment *env, Graph *graph, struct DataAccess *access, INT16 block);
/* One label at a position in thousandths of its axis (-1: its cell by
 * index); the fit flag fits the size, the draw flag draws it. */
KXAPI INT16 Draw3DAxisLabel(DrawEnvironment *env, Graph *graph, INT16 block, const char *text, INT16 position,
                            INT16 index, INT16 objectId, INT16 fit, INT16 draw, struct DataAccess *access);
/* Room in virtual units, size out in device units; mode 0 fits by width,
 * 1 by height, 2 by the smaller. */
KXAPI INT16 Fit3DAxisLabel(DrawEnvironment *env, Graph *graph, INT16 block, const char *text, INT16 roomWidth,
                           INT16 roomHeight, INT16 *width, INT16 *height, INT16 mode, INT16 fit);
KXAPI INT16 Get3DLabelCell(Graph *graph, INT16 axis, INT16 index, INT16 position, INT16 *start, INT16 *length);
/* The labels of cube axis 0 (series), 1 (values) or 2 (groups), positions
 * in thousandths; null when out of memory or nothing to label. */
KXAPI struct ScaleLabelSet *Build3DScaleLabels(Graph *graph, struct DataAccess *access, INT16 axis);

/* ---- Draw environment (the part the core reads) ----------------------- */

KXAPI INT16 DEGetVirtRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 DEGetDestRect(DrawEnvironment *env, Rect32 *rect);
/* Store a rectangle and recompute the four virtual/device factors. */
KXAPI INT16 DESetVirtRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 DESetDestRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 FiniDraw(void);

/* ---- Numeric scales, axis positions and stacked sums ------------------- */

typedef struct NumAxis NumAxis;
typedef struct ScaleSettings ScaleSettings;
typedef struct AxisSpace AxisSpace;
typedef struct OrdSpacing OrdSpacing;
typedef struct DataAccess DataAccess;

/* Maps a value to a position 0..length along an axis running from start to
 * end (its drawing order); 0 inside, 1 before the start, 2 beyond the end. */
typedef INT16 (*NumAxisPosProc)(REAL value, REAL start, REAL end, REAL length, INT16 *position);

/* What a host hands DetermineScale: 42 bytes, no padding, little-endian on
 * every supported host. Offsets: 0 data minimum, 8 data maximum, 16 log
 * flag, 18 fixed-division flag, 20 division count, 22 scale mode (0 automatic,
 * 1 manual minimum and maximum, 2 manual minimum, 3 manual maximum); out:
 * 24 division count, 26 axis minimum, 34 axis maximum. */
#pragma pack(push, 1)
typedef struct ScaleRequest {
    REAL fDataMin;
    REAL fDataMax;
    INT16 bLog;
    INT16 bFixedDivs;
    INT16 nDivisions;
    INT16 nScaleMode;
    INT16 nResultDivisions;
    REAL fAxisMin;
    REAL fAxisMax;
} ScaleRequest;
#pragma pack(pop)

/* Computes the scale of the request without drawing; the status of the
 * computation (0; 7 no request; 16 an inverted or non-finite range, or one
 * whose scale a double cannot hold; 517 negative or 518 zero bound on a
 * logarithmic scale). The out fields are written whenever there is a
 * request; after a failure they hold its bounds and 0 divisions. */
KXAPI INT16 DetermineScale(ScaleRequest *request);
KXAPI INT16 CheckRange(REAL minimum, REAL maximum, INT16 bLog);
KXAPI void SetRawRange(NumAxis *axis, const ScaleSettings *settings);
KXAPI void SetRawRangeSplit(NumAxis *axis, const ScaleSettings *first, const ScaleSettings *second);
KXAPI INT16 InitNumAxis(NumAxis *axis, ScaleSettings *settings, INT16 unused, INT16 bSplit,
                        INT16 bExactTop);
KXAPI void SetAxisPosCallBack(NumAxis *axis, const ScaleSettings *settings);
KXAPI void SetAxisPosCBCyclic(NumAxis *axis, const ScaleSettings *settings);

KXAPI INT16 NumAxisPosAutoAsc(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosAutoDes(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManAsc(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManDes(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManOSAsc(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManOSDes(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManCSAsc(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosManCSDes(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosCyclicAsc(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumAxisPosCyclicDes(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumWhere(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 NumWhereBounds(REAL value, REAL start, REAL end, REAL length, INT16 *position);
KXAPI INT16 AssignToGroup(REAL value, REAL start, REAL end, INT16 bands, INT16 *band);
KXAPI void Polar2Cartesian(REAL *radius, REAL *angle);

KXAPI INT16 InitOrdAxis(NumAxis *axis, INT16 bOnTicks, INT16 categories, INT16 bDescending);
KXAPI INT16 GetBaseLoc(AxisSpace *space, INT16 *position);
KXAPI void SetOrdSpacing(Graph *graph, OrdSpacing *spacing, INT16 series, INT16 groups, INT16 length,
                         INT32 bMirrored);
KXAPI void SetAreaOrdSpacing(Graph *graph, OrdSpacing *spacing, INT16 series, INT16 groups,
                             INT16 unused, INT16 length, INT32 bMirrored);
KXAPI void SetMarkerOrdSpacing(Graph *graph, OrdSpacing *spacing, INT16 series, INT16 groups,
                               INT16 percent, INT16 length, INT32 bMirrored);
KXAPI INT32 NumWhereOrd(const OrdSpacing *spacing, INT16 series, INT16 group, INT16 *position);
KXAPI void NumWhereOrdBar(const OrdSpacing *spacing, INT16 series, INT16 group, INT16 bShift,
                          REAL *start, REAL *end);

/* Location functions of the series driver. Every one takes the flags word
 * (0x04: return the segment's own value, 0x80: a non-negative value is not
 * added); the plain ones ignore it. 1 when the value was read and placed. */
typedef INT16 (*VzLocProc)(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                           INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetAbsLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 item,
                      INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetAbsBothLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                          INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetStackFarLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                           INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetStackPerFarLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                              INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetStackBothLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                            INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI INT16 GetStackPerBothLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group,
                               INT16 item, INT16 *position, REAL *value, INT16 flags);
KXAPI void InitSums(DataAccess *access, AxisSpace **spaces);
KXAPI void LockSums(DataAccess *access, AxisSpace **spaces, MEMHDL *totals, MEMHDL *negTotals,
                    MEMHDL *sums, MEMHDL *negSums, MEMHDL *serQDR);
KXAPI void UnlockSums(DataAccess *access, MEMHDL *totals, MEMHDL *negTotals, MEMHDL *sums,
                      MEMHDL *negSums, MEMHDL *serQDR);

/* Standard number formats: code 1..46 (see the format table); the text
 * buffer holds at least 256 bytes and is always terminated. Returns 1. */
KXAPI INT16 StdFormat(REAL value, INT16 code, char *text);
KXAPI INT16 GetSFTableSize(void);
KXAPI INT16 GetSFTableEntry(INT16 index, char *text);

/* ---- Draw environment, drawing procedures and geometry ---------------- */

/* Four signed 16-bit coordinates left, top, right, bottom. */
typedef struct Box16 {
    INT16 left;
    INT16 top;
    INT16 right;
    INT16 bottom;
} Box16;

#pragma pack(push, 1)
/* One pie slice or ring segment: an ellipse sector. Centres are 16.16. */
typedef struct SliceInfo {
    Rect32 rect;
    INT32 centerX;
    INT32 centerY;
    INT16 radiusX;
    INT16 radiusY;
    INT16 startAngle;        /* whole degrees */
    INT16 endAngle;          /* above startAngle, at most 360 beyond it */
    INT16 ringPct;           /* 0..100 */
    Rect32 innerRect;
    INT32 innerCenterX;
    INT32 innerCenterY;
    INT16 innerRadiusX;
    INT16 innerRadiusY;
} SliceInfo;

/* The side band of a slice drawn with depth. */
typedef struct CrustInfo {
    Rect32 rect;
    INT32 centerX;
    INT32 centerY;
    INT16 radiusX;
    INT16 radiusY;
    INT16 startAngle;
    INT16 endAngle;
    INT16 depth;
    INT16 bOuter;            /* 0: the inner wall of a ring */
} CrustInfo;

/* An elliptic arc; angles in radians, end not below start. */
typedef struct WedgeInfo {
    Rect32 rect;
    Point32 startPoint;
    Point32 endPoint;
    REAL startAngle;
    REAL endAngle;
    INT16 nSpare;
    INT16 depth;
} WedgeInfo;
#pragma pack(pop)

/* A point list: a block holding its used byte size (20 + 8 x points), its
 * bounds (y up) and then the points; the handle is the block's address. */
typedef struct PolyHead {
    INT32 nByteSize;
    Rect32 bounds;
} PolyHead;
typedef PolyHead *PolyHandle;
/* The special-effects block a colour may own. */
typedef MEMHDL SFXHandle;

/* Palette preset of the image exporters: a count, then RGB triples. */
typedef struct ExportPalette {
    INT16 nColors;
    INT16 rgb[256][3];
} ExportPalette;

/* Environment life and settings. Port kinds 0..5; procedure modes 0 raster,
 * 1 detection only, 2 raster export. */
KXAPI DrawEnvironment *AllocDrawEnvPtr(void *port, INT16 portKind);
KXAPI INT16 FreeDrawEnvPtr(DrawEnvironment *env);
KXAPI INT16 DESetPortInfo(DrawEnvironment *env, void *port, INT16 portKind);
KXAPI INT16 DEGetPortInfo(DrawEnvironment *env, void **port, INT16 *portKind);
KXAPI INT16 DESetDrawProcs(DrawEnvironment *env, INT16 mode);
KXAPI INT16 DEGetDrawProcs(DrawEnvironment *env, INT16 *mode);
KXAPI INT16 DEGetFrameRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 DESetFrameRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 DEGetBackgroundRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 DESetBackgroundRect(DrawEnvironment *env, const Rect32 *rect);
KXAPI INT16 DESetDetList(DrawEnvironment *env, MEMHDL *phList);
KXAPI INT16 DESetFontMaster(DrawEnvironment *env, FontMaster *fontMaster);
KXAPI INT16 DESetMeasurements(DrawEnvironment *env, INT16 width, INT16 height);
KXAPI INT16 DEGetMeasurements(DrawEnvironment *env, INT16 *width, INT16 *height);
/* Pen mode 0 or 1 (any other value gives 10). Under 1 the raster procedures
 * draw lines and polylines as XOR: each pixel a line covers becomes its
 * colour XOR the line's colour (a white line inverts), so drawing the same
 * line again restores what was under it. DrawWireframe draws under mode 1
 * with a white pen and so erases its previous wireframe. */
KXAPI INT16 DESetPenMode(DrawEnvironment *env, INT16 mode);
KXAPI INT16 DEGetPenMode(DrawEnvironment *env, INT16 *mode);
KXAPI INT16 DrawBegin(DrawEnvironment *env);
KXAPI INT16 DrawEnd(DrawEnvironment *env);

/* Dispatchers: each ends with the detection tail objectId, series, group,
 * extra detection data and its length. Object id 9999 records no node; a
 * negative id records the node and paints nothing. */
KXAPI INT16 DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2, INT16 y2,
                     INT16 objectId, INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top,
                     INT16 right, INT16 bottom, INT16 objectId, INT16 series, INT16 group,
                     void *extra, INT16 extraLength);
KXAPI INT16 DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                            INT16 cornerWidth, INT16 cornerHeight, INT16 objectId, INT16 series,
                            INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top,
                        INT16 right, INT16 bottom, INT16 objectId, INT16 series, INT16 group,
                        void *extra, INT16 extraLength);
KXAPI INT16 DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                      const Point32 *first, const Point32 *second, INT16 ringPct, INT16 objectId,
                      INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                          const Point32 *edge, INT16 depth, INT16 ringPct, INT16 objectId,
                          INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                           const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct,
                           INT16 objectId, INT16 series, INT16 group, void *extra,
                           INT16 extraLength);
KXAPI INT16 DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                          const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct,
                          INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect, const Point32 *first,
                    const Point32 *second, INT16 objectId, INT16 series, INT16 group, void *extra,
                    INT16 extraLength);
/* `spare` follows the tail and is read by nothing (callers pass 100). */
KXAPI INT16 DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third,
                        INT16 count, const INT16 *points, INT16 objectId, INT16 series,
                        INT16 group, void *extra, INT16 extraLength, INT16 spare);
KXAPI INT16 DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third,
                         INT16 count, const INT16 *points, INT16 objectId, INT16 series,
                         INT16 group, void *extra, INT16 extraLength);
/* Measures the text and hands the box fitted to it on. */
KXAPI INT16 DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *text,
                      INT16 objectId, INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line,
                     const Box16 *box, const char *text, INT16 objectId, INT16 series, INT16 group,
                     void *extra, INT16 extraLength);
KXAPI INT16 DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor, const char *text,
                         void *spare, Box16 *box, INT16 objectId, INT16 series, INT16 group,
                         void *extra, INT16 extraLength);
KXAPI INT16 DrawCharacter(DrawEnvironment *env, INT16 x, INT16 y, INT16 character);
KXAPI INT16 DrawExtText(DrawEnvironment *env, INT16 x, INT16 y, INT16 options, const Rect32 *clip,
                        const char *text, INT16 count, const INT16 *spacing);
KXAPI INT16 SetFont(DrawEnvironment *env, FontInst *font, void *spare, Box16 *box);
KXAPI INT16 SetFontColors(DrawEnvironment *env, FontInst *font);
KXAPI INT16 SetAreaColors(DrawEnvironment *env, AreaInst *area);
KXAPI INT16 SetLineColors(DrawEnvironment *env, LineInst *line);
KXAPI INT16 GenericDrawFunction(DrawEnvironment *env, void *a, void *b, void *c, void *d, void *e);

/* Detection-only procedures (the table of mode 1). */
KXAPI INT16 NOP_DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2,
                         INT16 y2, INT16 objectId, INT16 series, INT16 group, void *extra,
                         INT16 extraLength);
KXAPI INT16 NOP_DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left,
                         INT16 top, INT16 right, INT16 bottom, INT16 objectId, INT16 series,
                         INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left,
                            INT16 top, INT16 right, INT16 bottom, INT16 objectId, INT16 series,
                            INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line,
                                const Rect32 *rect, INT16 cornerWidth, INT16 cornerHeight,
                                INT16 objectId, INT16 series, INT16 group, void *extra,
                                INT16 extraLength);
KXAPI INT16 NOP_DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                          const Point32 *first, const Point32 *second, INT16 ringPct,
                          INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 NOP_DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line,
                              const Rect32 *rect, const Point32 *edge, INT16 depth, INT16 ringPct,
                              INT16 objectId, INT16 series, INT16 group, void *extra,
                              INT16 extraLength);
KXAPI INT16 NOP_DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line,
                               const Rect32 *rect, const Point32 *first, const Point32 *second,
                               INT16 depth, INT16 ringPct, INT16 objectId, INT16 series,
                               INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line,
                              const Rect32 *rect, const Point32 *first, const Point32 *second,
                              INT16 depth, INT16 ringPct, INT16 objectId, INT16 series,
                              INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect,
                        const Point32 *first, const Point32 *second, INT16 objectId, INT16 series,
                        INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third,
                            INT16 count, const INT16 *points, INT16 objectId, INT16 series,
                            INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line,
                             FontInst *third, INT16 count, const INT16 *points, INT16 objectId,
                             INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *text,
                          INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 NOP_DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line,
                         const Box16 *box, const char *text, INT16 objectId, INT16 series,
                         INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 NOP_DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor,
                             const char *text, void *spare, Box16 *box, INT16 objectId,
                             INT16 series, INT16 group, void *extra, INT16 extraLength);

/* Operations of the device that do nothing and answer 0 (the last two 9). */
KXAPI INT16 NOP_DrawCharacter(DrawEnvironment *env, ...);
KXAPI INT16 NOP_DrawExtText(DrawEnvironment *env, ...);
KXAPI INT16 NOP_GenericFunction(DrawEnvironment *env, ...);
KXAPI INT16 NOP_SetAreaColors(DrawEnvironment *env, ...);
KXAPI INT16 NOP_SetFont(DrawEnvironment *env, ...);
KXAPI INT16 NOP_SetFontColors(DrawEnvironment *env, ...);
KXAPI INT16 NOP_SetLineColors(DrawEnvironment *env, ...);
KXAPI INT16 SDM_GenericFunction(DrawEnvironment *env, ...);
KXAPI INT16 DEClearDPMode(DrawEnvironment *env, ...);
KXAPI INT16 DESetDPMode(DrawEnvironment *env, ...);
KXAPI INT16 DEForceDetNodes(DrawEnvironment *env, ...);
KXAPI INT16 DESetUpdateRGN(DrawEnvironment *env, ...);
KXAPI INT16 CLIP_Push(DrawEnvironment *env, ...);
KXAPI INT16 CLIP_Pop(DrawEnvironment *env, ...);
KXAPI INT16 CLIP_DeleteRgn(DrawEnvironment *env, ...);
KXAPI INT16 DEGetPalette(DrawEnvironment *env, ...);
KXAPI INT16 DESetPalette(DrawEnvironment *env, ...);
KXAPI void FreeDefaultPalette(void *palette, ...);

/* Small services of the device. */
KXAPI void FitRectangleToText(const FontInst *font, Box16 *box, INT16 width, INT16 height);
KXAPI Box16 PerfectCircle(DrawEnvironment *env, const Box16 *box);
KXAPI INT16 GetRiserSurface(void *a, void *b, INT32 *surface);
KXAPI INT16 GetRiserBounds(void *a, void *b, Rect32 *rect);
KXAPI INT16 GetParaHeight(DrawEnvironment *env, FontInst *font, void *spare, const char *text);
KXAPI INT16 AbortStdDraw(void);
KXAPI Rect32 *CLIP_CreateRect(DrawEnvironment *env, Rect32 *rect);
KXAPI const ExportPalette *GetDefaultPalette(void);

/* Point lists and colour effects. */
KXAPI PolyHandle AllocPolyHandle(INT16 expectedPoints);
KXAPI INT16 AddPolyPoint(PolyHandle *handle, INT16 x, INT16 y, INT16 firstPoint);
KXAPI INT16 GetPolyPoint(PolyHandle *handle, INT16 index, INT16 *x, INT16 *y);
KXAPI INT16 GetPolyPointCount(PolyHandle handle);
KXAPI INT16 GetPolyPtrPointCount(PolyHandle handle);
KXAPI void GetPolyBounds(PolyHandle handle, Rect32 *rect);
KXAPI void GetPolyPtrBounds(PolyHandle handle, Rect32 *rect);
KXAPI void FreePolyHandle(PolyHandle handle);
KXAPI PolyHandle LockPolyHandle(PolyHandle handle);
KXAPI void UnlockPolyHandle(void *handle, ...);
KXAPI void ClosePolyHandle(void *handle, ...);
KXAPI void dump_PolyHandle(void *handle, ...);
KXAPI INT16 ClonePolyHandle(PolyHandle *handle);
KXAPI INT16 Points2Poly(void *a, ...);
KXAPI INT16 SaveUndoInfo(void *a, ...);
KXAPI INT16 env_CompactMem(void *a, ...);
KXAPI SFXHandle NewSFXHandle(void *unused);
KXAPI void IsolateSFXHandle(SFXHandle handle);
KXAPI void DisposeSFXHandle(SFXHandle handle);

/* More coordinate conversions (in place). */
KXAPI DrawEnvironment *vdPoly(DrawEnvironment *env, PolyHandle poly);
KXAPI DrawEnvironment *dvPoly(DrawEnvironment *env, PolyHandle poly);
KXAPI DrawEnvironment *vdWedge(DrawEnvironment *env, WedgeInfo *wedge);
KXAPI DrawEnvironment *dvWedge(DrawEnvironment *env, WedgeInfo *wedge);
KXAPI DrawEnvironment *vdCrust(DrawEnvironment *env, CrustInfo *crust);
KXAPI DrawEnvironment *dvCrust(DrawEnvironment *env, CrustInfo *crust);
KXAPI DrawEnvironment *vdSlice(DrawEnvironment *env, SliceInfo *slice);
KXAPI DrawEnvironment *dvSlice(DrawEnvironment *env, SliceInfo *slice);
KXAPI DrawEnvironment *vdLogSlice(DrawEnvironment *env, SliceInfo *slice);
KXAPI DrawEnvironment *vdLogCrust(DrawEnvironment *env, CrustInfo *crust);
KXAPI DrawEnvironment *vdScalePoint2D(DrawEnvironment *env, Point2D *point);
KXAPI DrawEnvironment *dvScalePoint2D(DrawEnvironment *env, Point2D *point);

/* Points, rectangles, angles and hit tests. */
KXAPI void XchgINT(INT32 *a, INT32 *b);
KXAPI void AddPoints(Point32 *result, const Point32 *a, const Point32 *b);
KXAPI void SubPoints(Point32 *result, const Point32 *a, const Point32 *b);
KXAPI void AbsPoint(Point32 *point);
KXAPI void ScalePoint(Point32 *point, const Point32 *numerator, const Point32 *denominator);
KXAPI void xPointToPoint2D(Point2D *result, const Point32 *source);
KXAPI void xPoint2DToPoint(Point32 *result, const Point2D *source);
KXAPI REAL xNormalizeDegrees(REAL angle);
KXAPI REAL xNormalizeRadians(REAL angle);
KXAPI REAL xPt2Degrees(const Point32 *point, const Rect32 *rect);
KXAPI REAL xPt2Radians(const Point32 *point, const Rect32 *rect);
KXAPI INT32 FixedSin(INT16 degrees);
KXAPI void xDefineRect(Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom);
KXAPI void xInsetBox(Box16 *box, INT16 dx, INT16 dy);
KXAPI Rect32 *xIntersectRect(Rect32 *rect, const Rect32 *clip);
KXAPI INT16 xCompareRects(const Rect32 *a, const Rect32 *b);
KXAPI void xSumOfRects(Rect32 *result, const Rect32 *a, const Rect32 *b);
KXAPI INT32 xWidthOfRect(const Rect32 *rect);
KXAPI INT32 xHeightOfRect(const Rect32 *rect);
KXAPI INT32 xWidthOfBox(const Box16 *box);
KXAPI INT32 xHeightOfBox(const Box16 *box);
KXAPI void xBoxToRect(Rect32 *result, const Box16 *box);
KXAPI void xRectToBox(Box16 *result, const Rect32 *rect);
KXAPI INT16 xPtInRect(const Point32 *point, const Rect32 *rect);
KXAPI INT16 xPtInEllipse(const Point32 *point, const Rect32 *rect);
KXAPI INT16 xPtInSlice(const Point32 *point, const SliceInfo *slice);
KXAPI INT16 xPtInWedge(const Point32 *point, const WedgeInfo *wedge);
KXAPI INT16 xPtInPoly(const Point32 *point, PolyHandle poly);

/* Slice and crust outlines. The Alloc functions take device records and
 * return point arrays the caller frees with _FreePtr. */
KXAPI INT16 CalcSliceInfo(SliceInfo *slice, const Rect32 *rect, const Point32 *first,
                          const Point32 *second, INT16 ringPct);
KXAPI INT16 CalcCrustInfo(CrustInfo *crust, INT16 bOuter, const Rect32 *rect, const Point32 *first,
                          const Point32 *second, INT16 ringPct, INT16 depth);
KXAPI Point32 *AllocSlicePoints(DrawEnvironment *env, const SliceInfo *slice, INT16 *count);
KXAPI Point32 *AllocSlicePointsWAngle(DrawEnvironment *env, const SliceInfo *slice, INT16 *count);
KXAPI Point32 *AllocSlicePointsWEllipse(DrawEnvironment *env, const SliceInfo *slice, INT16 *count);
KXAPI Point32 *AllocCrustPoints(DrawEnvironment *env, const CrustInfo *crust, INT16 *count);
KXAPI Point32 *AllocCrustPointsWAngle(DrawEnvironment *env, const CrustInfo *crust, INT16 *count);
KXAPI Point32 *AllocCrustPointsWEllipse(DrawEnvironment *env, const CrustInfo *crust, INT16 *count);
KXAPI INT16 FindPtFromAngle(INT16 angle, INT16 rx, INT16 ry, Point32 *out);
KXAPI INT16 FindYOnEllipse(INT16 rx, INT16 ry, REAL x, INT16 quadrant, REAL *y);
KXAPI INT16 FindQuadrantAngle(INT16 angle);
KXAPI INT16 FindQuadrantPoint(INT32 x, INT32 y);
KXAPI INT16 TransformSavePoint(INT32 dx, INT32 dy, INT16 cx, INT16 cy, Point32 *out);
KXAPI INT16 TransformSavePoint16(INT32 dx, INT32 dy, INT16 cx, INT16 cy, Point2D *out);
KXAPI INT16 PtOnRectangle(INT16 rx, INT16 ry, INT16 ax, INT16 ay, INT16 bx, INT16 by, INT16 px,
                          INT16 py);
KXAPI INT16 ArcWalkXAxis(INT16 rx, INT16 ry, INT16 startAngle, INT16 endAngle, INT16 cx, INT16 cy,
                         INT16 unused, Point32 *out);

/* ---- Virtual cell store ------------------------------------------------ */

/* Pages 1..512 of typed cells, shared by every chart of the library. Rows and
 * columns are 0-based; row 0 holds column data by convention. */
typedef struct DataStorage DataStorage;

/* One cell, 12 bytes: type (0 empty, 1 long, 2 real, 3 text, 5 column data,
 * 6 formula), number-format code (255: from the formatted ranges),
 * justification, then the value. Texts and formulas belong to the store. */
#pragma pack(push, 4)
typedef struct VdmCell {
    BYTE type;
    BYTE format;
    BYTE just;
    BYTE unused;
    union {
        INT32 lValue;
        REAL rValue;
        char *pText;
        MEMHDL FormulaH;
        INT16 nColData;
    } data;
} VdmCell;
#pragma pack(pop)

/* A number format for a rectangle of cells; the first node that holds a
 * cell gives its format. */
typedef struct FormattedRange {
    struct FormattedRange *pNext;
    INT16 nFormat;
    INT32 firstColumn;
    INT32 firstRow;
    INT32 lastColumn;
    INT32 lastRow;
} FormattedRange;

/* Text buffers handed to the cell-text calls hold this many bytes. */
#define VDM_TEXT_BYTES 256

typedef void (*VdmCellProc)(INT16 row, INT16 column, VdmCell *cell);

KXAPI INT16 InitVirtual(void);
KXAPI void CloseVirtual(void);
KXAPI INT16 NewPage(Graph *owner);
KXAPI void DisposePage(INT16 page);
KXAPI void CleanPage(INT16 page);
KXAPI INT16 AddPage2Storage(DataStorage *storage);
KXAPI void FreeStoragePages(DataStorage *storage);
KXAPI void InitStorage(DataStorage *storage);
KXAPI INT16 GetVMax(INT16 page, INT16 *rows, INT16 *columns);
KXAPI INT16 ScanVMax(INT16 page, INT16 *rows, INT16 *columns);
KXAPI INT16 FindChunkRange(INT16 page, INT16 *first, INT16 *last);

KXAPI INT32 GetCellRecord(INT16 page, INT16 row, INT16 column, VdmCell *cell);
KXAPI INT16 PutCell(INT16 page, INT16 row, INT16 column, const VdmCell *cell);
KXAPI void InitCell(INT16 page, INT16 row, INT16 column);
KXAPI void FreeCellStorage(VdmCell *cell);
KXAPI INT16 AssignLong(INT16 page, INT16 row, INT16 column, INT32 value, BYTE format, BYTE just);
KXAPI INT16 AssignReal(INT16 page, INT16 row, INT16 column, REAL value, BYTE format, BYTE just);
KXAPI INT16 AssignString(INT16 page, INT16 row, INT16 column, const char *text, BYTE format,
                         BYTE just);
KXAPI INT16 AssignFormula(INT16 page, INT16 row, INT16 column, const char *text);
KXAPI INT16 AssignColData(INT16 page, INT16 column, INT16 value);
KXAPI INT16 CopyCell(INT16 srcPage, INT16 srcRow, INT16 srcColumn, INT16 dstPage, INT16 dstRow,
                     INT16 dstColumn);
/* Valid until the next store operation. */
KXAPI void GetCellPtr(INT16 page, INT16 row, INT16 column, VdmCell **pointer);
KXAPI void GetCellJust(const VdmCell *cell, BYTE *just, INT16 *flag);
KXAPI void GetCellAsString(const VdmCell *cell, char *text);
KXAPI void GetCellAsFormattedString(const FormattedRange *ranges, INT16 page, INT16 row,
                                    INT16 column, char *text);
KXAPI void DoEachCell(INT16 page, INT16 firstRow, INT16 firstColumn, INT16 lastRow,
                      INT16 lastColumn, VdmCellProc proc);

KXAPI INT16 InsertRow(INT16 page, INT16 row);
KXAPI INT16 InsertCol(INT16 page, INT16 column);
KXAPI INT16 DelRow(INT16 page, INT16 row);
KXAPI INT16 DelCol(INT16 page, INT16 column);
KXAPI INT16 ExchangeRows(INT16 pageA, INT16 rowA, INT16 pageB, INT16 rowB);
KXAPI INT16 ExchangeColumns(INT16 pageA, INT16 columnA, INT16 pageB, INT16 columnB);

/* One routine that does nothing, under the names callers know it by; it
 * takes any arguments (the point-list and palette names of it are declared
 * with the device). */
#ifdef __cplusplus
#define VZ_ANY_ARGS ...
#else
#define VZ_ANY_ARGS
#endif
KXAPI void AddToLL(VZ_ANY_ARGS);
KXAPI void ClearUndo(VZ_ANY_ARGS);
KXAPI void DumpCell(VZ_ANY_ARGS);
KXAPI void DumpCellMatrix(VZ_ANY_ARGS);
KXAPI void DumpStdMemDiags(VZ_ANY_ARGS);
KXAPI void FreeLL(VZ_ANY_ARGS);
KXAPI void SetVisibilityMode(VZ_ANY_ARGS);
KXAPI void XorDetNode(VZ_ANY_ARGS);
KXAPI void _CheckHandleLockCount(VZ_ANY_ARGS);
KXAPI void _FailErrno(VZ_ANY_ARGS);
KXAPI void _FailMemError(VZ_ANY_ARGS);
KXAPI void _FailResError(VZ_ANY_ARGS);

/* ---- Detection nodes, geodes and selection lists ----------------------- */

/* Names a detection node: the graph's layer (0 annotations, 1 graph, 2
 * background), the list and the node's offset in it (0: empty). A reference
 * goes stale when its list is rebuilt; a stale reference answers as empty. */
typedef struct DetNodeRef {
    INT16 layer;
    MEMHDL hList;
    INT32 offset;
} DetNodeRef;

KXAPI MEMHDL AllocDetListHandle(void);
KXAPI void FreeDetListHandle(MEMHDL *list);
KXAPI void FreeAllDetNodes(Graph *graph);
/* 0, or 1792 for an empty reference. */
KXAPI INT16 FreeDetNode(const DetNodeRef *ref);

/* Hit searches over layers 0, 1, 2 (virtual point); 1 when found. */
KXAPI INT16 FindDetNode(Graph *graph, const Point32 *point, DetNodeRef *ref);
KXAPI INT16 FindNextDetNode(Graph *graph, const Point32 *point, DetNodeRef *ref, INT16 bContinue);
/* Searches by ids, -3 matching any value; the next one starts after *ref. */
KXAPI INT16 GetDetNode(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 unused,
                       DetNodeRef *ref);
KXAPI INT16 GetNextDetNode(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 unused,
                           DetNodeRef *ref);
/* Per-list searches: node offsets (0 none) and node addresses (NULL none). */
KXAPI INT32 MatchDetNode(MEMHDL list, INT16 objectId, INT16 series, INT16 group, INT16 unused);
KXAPI INT32 MatchNextDetNode(MEMHDL list, INT32 offset, INT16 objectId, INT16 series, INT16 group,
                             INT16 unused);
KXAPI DetNode *ScanDetList(MEMHDL list, const Point32 *point);
KXAPI DetNode *ScanNextDetList(MEMHDL list, const Point32 *point, const DetNode *node);
KXAPI DetNode *MakeDetNodePtr(MEMHDL list, INT32 offset);
KXAPI INT32 MakeDetNodeOffset(MEMHDL list, const DetNode *node);
KXAPI DetNode *LockDetNodeRef(const DetNodeRef *ref);
KXAPI INT16 UnlockDetNodeRef(const DetNodeRef *ref);
/* 9999 (no object) without a node. */
KXAPI INT16 GetDetNodeObjectID(const DetNode *node);
KXAPI INT16 XorDetNodeRef(DrawEnvironment *env, const DetNodeRef *ref);

/* Mobility: the attribute code that holds an object's rectangle, 0 when it
 * cannot be moved. The per-class answers are the class table's slot 2. */
KXAPI INT16 GetObjectMobility(Graph *graph, INT16 objectId);
KXAPI INT16 GetObjectMobilityCommon(Graph *graph, INT16 objectId);
KXAPI INT16 GetObjectMobility2D(Graph *graph, INT16 objectId);
KXAPI INT16 GetObjectMobility3D(Graph *graph, INT16 objectId);
KXAPI INT16 IsDetNodeRefMoveable(Graph *graph, const DetNodeRef *ref);
/* A rectangle geode (type 7) of a movable node; NULL otherwise. */
KXAPI MEMHDL GetGeodeHdlFromDetNodeRef(Graph *graph, const DetNodeRef *ref);
KXAPI void FreeGeode(MEMHDL geode);
KXAPI INT16 GetGeodeType(MEMHDL geode);
KXAPI INT16 GetRectGeodeInfo(MEMHDL geode, Rect32 *rect);

/* One routine that does nothing and answers 0, under the names callers
 * know it by. */
KXAPI INT16 CheckEnterKey(VZ_ANY_ARGS);
KXAPI INT16 CheckEscKey(VZ_ANY_ARGS);
KXAPI INT16 CreatePictureAnode(VZ_ANY_ARGS);
KXAPI INT16 DoGIFExportUsingWin(VZ_ANY_ARGS);
KXAPI INT16 FVZF_ReadGraph(VZ_ANY_ARGS);
KXAPI INT16 FVZF_WriteGraph(VZ_ANY_ARGS);
KXAPI INT16 Function2D(VZ_ANY_ARGS);
KXAPI INT16 FunctionPie(VZ_ANY_ARGS);
KXAPI INT16 GetGraphRowColPageData(VZ_ANY_ARGS);
KXAPI INT16 Histogram(VZ_ANY_ARGS);
KXAPI INT16 ResetEditBins(VZ_ANY_ARGS);
KXAPI INT16 SizeToPicture(VZ_ANY_ARGS);
KXAPI INT16 ThumbWIN_GetThumbnailFromGraph(VZ_ANY_ARGS);
KXAPI INT16 ThumbWIN_LoadPICTData(VZ_ANY_ARGS);
KXAPI INT16 ThumbWIN_LoadThumbnail(VZ_ANY_ARGS);
KXAPI INT16 ThumbWIN_UpdateInGraph(VZ_ANY_ARGS);
KXAPI INT16 _SetGraphRowColPageData(VZ_ANY_ARGS);

/* Selection lists: the objects picked, as items in the order added. Item
 * kinds: 0 detection node, 1 annotation, 2 geode, 3 group. Handles are
 * rectangles in device coordinates. Missing list or environment: 7. */
typedef struct SelList SelList;
typedef struct SelItem SelItem;
typedef struct SelGroup SelGroup;

KXAPI SelList *Select_AllocList(void);
KXAPI INT16 Select_FreeList(SelList *list);
KXAPI INT16 Select_ClearList(SelList *list);
KXAPI SelList *Select_DuplicateList(const SelList *list);
KXAPI SelItem *Select_AddItem(Graph *graph, SelList *list, const DetNodeRef *ref);
/* 0, or 1794 when no item equals the one given. */
KXAPI INT16 Select_RemoveItem(SelList *list, const SelItem *item);
KXAPI INT16 Select_IsEqual(const SelItem *a, const SelItem *b);
KXAPI SelItem *Select_GetFirstItem(const SelList *list);
KXAPI SelItem *Select_GetNextItem(const SelItem *item);
KXAPI SelItem *Select_SearchList(const SelList *list, const DetNodeRef *ref);
KXAPI INT16 Select_SearchGroupList(const SelList *list, const DetNodeRef *ref);
KXAPI SelGroup *CheckGroupsForMatch(const SelList *list, const DetNodeRef *ref);
/* Re-resolves every item after a drawing; the number of items dropped. */
KXAPI INT16 Select_RebuildList(Graph *graph, SelList *list);
KXAPI INT16 Select_RebuildItem(Graph *graph, SelItem *item);
KXAPI INT16 Select_GetListInfo(const SelList *list, INT16 what);
KXAPI INT16 Select_IsObjectSelected(const SelList *list, INT16 objectId);
KXAPI INT16 Select_GetSelectedSeriesID(const SelList *list);
KXAPI INT16 IsMarkerSelected(const SelList *list);
KXAPI INT16 GetFirstDetNodeRef(const SelList *list, DetNodeRef *ref);
KXAPI INT16 Item2DetRef(const SelItem *item, DetNodeRef *ref);
/* Grouping is not available: 9. */
KXAPI INT16 Select_Group(VZ_ANY_ARGS);
KXAPI INT16 Select_UnGroup(VZ_ANY_ARGS);

KXAPI SelItem *SelectDetNode(Graph *graph, DrawEnvironment *env, SelList *list,
                             const DetNodeRef *ref, INT16 extend);
/* The number selected, -1 when the layer has no detection list. */
KXAPI INT16 SelectDetNodesInRect(Graph *graph, INT16 layer, SelList *list, const Rect32 *rect,
                                 DrawEnvironment *env, INT16 extend);
KXAPI INT16 Select_AddRelatedItems(Graph *graph, SelList *list, const DetNodeRef *ref, INT16 mode,
                                   INT16 addSelf, INT16 kindFilter);

KXAPI INT16 Select_CalcHandlesItem(DrawEnvironment *env, SelItem *item);
KXAPI INT16 Select_CalcHandlesList(DrawEnvironment *env, SelList *list);
KXAPI INT16 Select_DrawXorItem(DrawEnvironment *env, const SelItem *item);
KXAPI INT16 Select_DrawXorList(DrawEnvironment *env, const SelList *list);
/* 7 for no list or an empty one (the rectangle is then left as it was). */
KXAPI INT16 Select_GetListBounds(const SelList *list, Rect32 *rect);
KXAPI SelItem *Select_HandleHitTest(const SelList *list, const Point32 *point, INT16 *handleIndex,
                                    Rect32 *bounds);
/* Device points outlining an item's node; free with DestroySelItemOutline. */
KXAPI Point32 *CreateSelItemOutline(DrawEnvironment *env, const SelItem *item, INT16 *count);
KXAPI void DestroySelItemOutline(Point32 *points);

/* ---- Annotations, arrangement and update regions ----------------------
 * Annotation nodes are handles (MEMHDL) kept by the graph in z-order; ids
 * 1..32766; object ids 1024..1279. A text handle's block holds a
 * NUL-terminated text. */

/* The record of FunctionAna. Draw commands (9, 10) take the environment
 * and the node from the first two fields; command 13 removes every
 * annotation when the first field's nRemoveAll is negative. */
typedef struct AnaParams {
    union {
        MEMHDL hNode;            /* created node (out) */
        DrawEnvironment *pEnv;
        INT16 nRemoveAll;
    } first;
    union {
        Rect32 *pRect;
        MEMHDL hNode;
    } second;
    INT16 nObjectId;             /* in; the new annotation id on success */
    INT32 x1, y1, x2, y2;
    void *pBlock;                /* 52-byte slice or arc block */
    void *hData;                 /* PolyHandle or text MEMHDL */
} AnaParams;

KXAPI INT16 InsertAnode(Graph *graph, MEMHDL node);
KXAPI INT16 AppendAnode(Graph *graph, MEMHDL node);
KXAPI INT16 UnlinkAnode(Graph *graph, MEMHDL node);
KXAPI INT16 FreeAnode(Graph *graph, MEMHDL node);
KXAPI INT16 FreeAllAnodes(Graph *graph);
KXAPI INT16 DrawAnodeList(DrawEnvironment *env, Graph *graph);
KXAPI MEMHDL NextAnnotation(Graph *graph, MEMHDL node);
KXAPI INT16 AnodeToMessageNum(MEMHDL node);
KXAPI MEMHDL MessageNumToAnode(Graph *graph, INT16 n);
KXAPI MEMHDL DetNode2Anode(const DetNode *node);
KXAPI INT16 GetAnnotationText(Graph *graph, INT16 id, char *buffer, INT32 *size);
KXAPI INT16 SetAnnotationText(Graph *graph, DrawEnvironment *env, INT16 id, const char *text);
KXAPI MEMHDL NewTextAnode(Graph *graph, const Rect32 *rect, MEMHDL text);

KXAPI INT16 FunctionAna(Graph *graph, void *list, INT16 command, AnaParams *params);
KXAPI INT16 BringForward(Graph *graph, SelList *list);
KXAPI INT16 Bring2Front(Graph *graph, SelList *list);
KXAPI INT16 SendBackward(Graph *graph, SelList *list);
KXAPI INT16 Send2Back(Graph *graph, SelList *list);
KXAPI INT16 Remove(Graph *graph, SelList *list, INT16 all);
KXAPI INT16 RemoveItem(Graph *graph, SelItem *item);
/* The new annotation id, or 0. */
KXAPI INT16 CreateAnode(Graph *graph, INT16 objectId, Rect32 *rect, MEMHDL text, PolyHandle poly,
                        void *block, INT32 x1, INT32 y1, INT32 x2, INT32 y2);
KXAPI INT16 DrawAnAnode(DrawEnvironment *env, Graph *graph, INT16 id);
KXAPI INT16 DrawAllAnodes(DrawEnvironment *env, Graph *graph);
KXAPI INT16 Duplicate(DrawEnvironment *env, Graph *graph, SelList *list);

/* Codes 352..415. */
KXAPI INT16 SetAttrAna(Graph *graph, SelList *list, INT16 code, void *value);
KXAPI INT16 GetAttrAna(Graph *graph, SelList *list, INT16 code, void *value);
KXAPI INT16 SetItemAttrAna(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetItemAttrAna(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetAnodeAttr(Graph *graph, MEMHDL node, INT16 code, void *value);
KXAPI INT16 GetAnodeAttr(Graph *graph, MEMHDL node, INT16 code, void *value);
KXAPI INT16 GetObjectMobilityAna(Graph *graph, INT16 objectId);

KXAPI INT16 IsAnode(const DetNode *node);
KXAPI INT16 GetRectAnodeInfo(Graph *graph, INT16 id, Rect32 *rect);
KXAPI INT16 SetRectAnodeInfo(Graph *graph, SelList *list, Rect32 *rect);
KXAPI INT16 AnodeID2ZLayer(Graph *graph, INT16 id);
KXAPI INT16 ZLayer2AnodeID(Graph *graph, INT16 n);
KXAPI INT16 DetRef2AnodeID(const DetNodeRef *ref);
KXAPI INT16 AnodeID2DetRef(Graph *graph, INT16 id, DetNodeRef *ref);
KXAPI INT16 AnodeHdl2ID(MEMHDL node);
KXAPI MEMHDL ID2AnodeHdl(Graph *graph, INT16 id);
KXAPI SelItem *SelectAnode_AddItem(Graph *graph, SelList *list, INT16 id);
KXAPI INT16 SelectAnode_All(Graph *graph, SelList *list);
/* 1 for a line or arrow item (bounds, when given, receive the new bounds). */
KXAPI INT16 SetLineItemPoints(Graph *graph, SelItem *item, Rect32 *bounds);
KXAPI INT16 ChangeXanTextboxID(Graph *graph, INT16 oldId, INT16 newId);
KXAPI MEMHDL GetAnodeFromTextboxID(Graph *graph, INT16 id);
KXAPI INT16 NodeType2Union(INT16 type);

/* The clipboard block of the selected annotations, or NULL. */
KXAPI MEMHDL PackSelectedAnodes(Graph *graph, SelList *list);
/* 1 when the block made its annotations; 0 (nothing made) otherwise. */
KXAPI INT16 UnpackAndSelectAnodes(DrawEnvironment *env, Graph *graph, SelList *list, MEMHDL block,
                                  INT16 placement);

/* Update regions, undo state and arrangement of selected items. */
typedef struct UpdateEntry UpdateEntry;
KXAPI UpdateEntry *Update_AddRect2List(Graph *graph, INT16 objectId, INT16 series, INT16 group,
                                       const Rect32 *rect);
KXAPI UpdateEntry *Update_GetFirstItem(Graph *graph);
KXAPI UpdateEntry *Update_GetNextItem(const UpdateEntry *entry);
KXAPI INT16 Update_GetInvalRect(const UpdateEntry *entry, Rect32 *rect);
KXAPI INT16 Update_ClearList(Graph *graph);
KXAPI INT16 GetUndoStatus(Graph *graph);
KXAPI INT16 SetUndoStatus(Graph *graph, INT16 status);
KXAPI INT16 SetUndoMode(INT16 mode);
KXAPI INT16 IsUndoListEmpty(Graph *graph);
/* The node's first field is its next pointer. */
KXAPI void PrependToLL(void *node, void **head);
/* 0 moved, 8 out of memory, 10 target outside the virtual space, 1 not
 * movable (detection-node and annotation items). */
KXAPI INT16 MoveSelectedItem(DrawEnvironment *env, Graph *graph, SelItem *item, const Rect32 *rect);
KXAPI INT16 UndoSelListMove(DrawEnvironment *env, Graph *graph, SelList *list);
KXAPI INT16 EncompassLineThickness(const SelItem *item, Rect32 *rect);
KXAPI INT16 SetBoundsFromSelItem(const SelItem *item, Rect32 *rect);
KXAPI INT16 AlignSelList_Top(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst);
KXAPI INT16 AlignSelList_Bottom(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst);
KXAPI INT16 AlignSelList_Left(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst);
KXAPI INT16 AlignSelList_Right(DrawEnvironment *env, Graph *graph, SelList *list, INT16 toFirst);
KXAPI INT16 AlignSelList_Center(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal,
                                INT16 vertical);
KXAPI INT16 CenterOnPage(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal, INT16 vertical);
KXAPI INT16 MakeSameSize(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameWidth, INT16 sameHeight);
KXAPI INT16 JoinToFirst(DrawEnvironment *env, Graph *graph, SelList *list);
KXAPI INT16 JoinHoriz(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameHeight);
KXAPI INT16 JoinVert(DrawEnvironment *env, Graph *graph, SelList *list, INT16 sameWidth);
KXAPI INT16 AlignInsideEdges(DrawEnvironment *env, Graph *graph, SelList *list, INT16 horizontal,
                             INT16 vertical);

/* ---- Attributes ---------------------------------------------------------
 * A look setting is read and written by code through a value record whose
 * size GetAttrSize gives. Handlers answer 1 done, 0 not theirs, -1 failed,
 * or a status (10 bad value, 17 index out of range). Series and group -3
 * address every series and group; in per-series records -11 addresses
 * every item and -10 the addressed object's own.
 * Code 16 (also 266) is the data look's format variant, 0..9: which of a
 * data point's optional items the data hold (3: a stock chart's open and
 * close besides high and low); code 17 nonzero lays a point's items down
 * consecutive rows instead of across columns. Chart files carry them in
 * records 3036 and 3031.
 * Common code 449 is the 3D colour-by mode of the risers (0 one colour, 1
 * by series, 2 by group, 3 by facing, 4 by value, 5-7 by position along x,
 * y, z, 8 by data page); chart files carry it in their colour block. The
 * line codes of the 3D objects (the faces' shared edge line 521-539, the
 * edges 524-526, grid lines 549-551, 564-567, riser edges 527 and 540-548)
 * set the lines the 3D drawing draws them with. */

typedef struct RiserEffectRequest RiserEffectRequest;

/* Engine class of a code or an object id: 0 common, 1 two-dimensional,
 * 2 pie, 3 three-dimensional, 4 annotations, 5 text charts; -1 none. */
KXAPI INT16 AttrCode2EngineClass(INT16 code);
KXAPI INT16 Object2EngineClass(INT16 objectId);
/* Bytes of a code's value; -2 a counted text, -1 variable. */
KXAPI INT16 GetAttrSize(INT16 code);

KXAPI INT16 SetItemAttr(Graph *graph, INT16 itemKind, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetItemAttr(Graph *graph, INT16 itemKind, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetGraphAttrSL(Graph *graph, SelList *list, INT16 code, void *value);
KXAPI INT16 GetGraphAttrSL(Graph *graph, SelList *list, INT16 code, void *value);
KXAPI INT16 SetGraphAttrSI(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetGraphAttrSI(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetGraphAttr(Graph *graph, INT16 itemKind, INT16 objectId, INT16 series, INT16 group, INT16 code,
                         void *value);
KXAPI INT16 GetGraphAttr(Graph *graph, INT16 itemKind, INT16 objectId, INT16 series, INT16 group, INT16 code,
                         void *value);
KXAPI INT16 SetObjectAttr(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 code, void *value);
KXAPI INT16 GetObjectAttr(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 code, void *value);
KXAPI INT16 ExecGraphFunc(INT16 flags, Graph *graph, void *unused, INT16 objectId, INT16 series, INT16 group,
                          INT16 code, void *argument);
KXAPI INT16 ExecGraphFuncSL(INT16 flags, Graph *graph, SelList *list, INT16 code, void *argument);

/* The class handlers. */
KXAPI INT16 GetBarAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value);
KXAPI INT16 SetBarAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value);
KXAPI INT16 Get3DAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value);
KXAPI INT16 Set3DAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value);
/* The pie class (codes 191-212). The value holds INT16 words: graph-wide
 * codes use the first word (199 and 200 four words: left, top, right,
 * bottom); per-series codes (193-195, 203, 204, 207, 208) take the series
 * from the first word (-10 the current series given, -11 every series, set
 * only) and the value from the second; 209 (set only) copies the first
 * series' slice words to all. 1 handled, 17 no such series, 10 value
 * refused, 0 not a pie code. The spare argument is not used. */
KXAPI INT16 GetPieAttr(Graph *graph, INT16 currentSeries, INT16 spare, INT16 code, void *value);
KXAPI INT16 SetPieAttr(Graph *graph, INT16 currentSeries, INT16 spare, INT16 code, void *value);
KXAPI INT16 GetAttr2D(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetAttr2D(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetAttrPie(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetAttrPie(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetAttr3D(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetAttr3D(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 GetAttrCommon(Graph *graph, SelItem *item, INT16 code, void *value);
KXAPI INT16 SetAttrCommon(Graph *graph, SelItem *item, INT16 code, void *value);
/* Rectangles of movable objects (two 32-bit values); 1 when stored. */
KXAPI INT16 SetBounds2D(Graph *graph, INT16 code, void *values);
KXAPI INT16 SetBounds3D(Graph *graph, INT16 code, void *values);
KXAPI INT16 SetBoundsCommon(Graph *graph, INT16 code, void *values);
/* 1 when a series index addresses a per-series record. */
KXAPI INT16 IsVarArrayLookupLegal(Graph *graph, INT16 index);

/* 3D text record of an object (0-7), -1 for none. */
KXAPI INT16 Text3DIndexFromObject(INT16 objectId);
/* Riser effects: glow, suppression and translucency of risers, series or
 * groups (the request of codes 338, 340 and 341). */
KXAPI INT16 SetGlowRiser(Graph *graph, RiserEffectRequest *request);
KXAPI INT16 SetTransRiser(Graph *graph, RiserEffectRequest *request);
KXAPI INT16 SetSuppressRiser(Graph *graph, RiserEffectRequest *request);
KXAPI INT16 GetVisualizeRiser(Graph *graph, RiserEffectRequest *request);
KXAPI VisualizeRec *GetRiserVisualizeData(Graph *graph, INT16 series, INT16 group, INT16 type);
KXAPI INT16 KillRiserVisualizeData(Graph *graph, INT16 series, INT16 group, INT16 type);
KXAPI INT16 SpecifyRiser(const DetNode *node, RiserEffectRequest *request);
KXAPI INT16 SpecifySeries(const VisualizeRec *record, RiserEffectRequest *request);

/* Visits every instrument of a kind; stops at the first 0 the callback
 * answers and returns it (1 after a full walk). */
typedef INT16 (*VzWalkProc)(Graph *graph, void *instrument, void *argument, INT16 number);
KXAPI INT16 WalkFonts(Graph *graph, VzWalkProc callback, void *argument);
KXAPI INT16 WalkAreas(Graph *graph, VzWalkProc callback, void *argument);
KXAPI INT16 WalkLines(Graph *graph, VzWalkProc callback, void *argument);

/* Moves a rectangle geode's object to a new rectangle; 1 when moved. */
KXAPI INT16 SetRectGeodeInfo(MEMHDL geode, const Rect32 *rect);

/* 0 for a data-label placement 0-4, else 10. */
KXAPI INT16 CheckDTXTValue(INT16 value);
/* For code 478: exchanges an axis title box's width and height about its
 * first corner when the orientation value turns the font between
 * horizontal and vertical; 1 when swapped. */
KXAPI INT16 CheckSwapBox(INT16 code, const INT16 *value, const FontInst *font, Box16 *box);

/* ---- Data sheet ---------------------------------------------------------
 * A chart's own copy of its titles, labels and values on a page of the cell
 * store: titles in rows 1-5, group labels in row 35 from column 3, series
 * labels in column 2 from row 36, the value of series s and group g (both
 * 0-based) at row 36 + s, column 3 + g. Texts read back fill buffers of
 * VDM_TEXT_BYTES bytes. */

KXAPI INT16 InitSendData(Graph *graph);
KXAPI INT16 InitCB2VDM(Graph *graph);
KXAPI INT16 SetGraphStrings(Graph *graph);
KXAPI INT16 SetGraphLabels(Graph *graph);
KXAPI INT16 SetGraphData(Graph *graph);

KXAPI INT16 SetGraphTitle(Graph *graph, const char *text);
KXAPI INT16 SetGraphSubTitle(Graph *graph, const char *text);
KXAPI INT16 SetGraphFootNote(Graph *graph, const char *text);
KXAPI INT16 SetGraphSeriesTitle(Graph *graph, const char *text);
KXAPI INT16 SetGraphGroupsTitle(Graph *graph, const char *text);
KXAPI INT16 SetGraphY1AxisTitle(Graph *graph, const char *text);
KXAPI INT16 SetGraphY2AxisTitle(Graph *graph, const char *text);
KXAPI INT16 GetGraphTitle(Graph *graph, char *text);
KXAPI INT16 GetGraphSubTitle(Graph *graph, char *text);
KXAPI INT16 GetGraphFootNote(Graph *graph, char *text);
KXAPI INT16 GetGraphSeriesTitle(Graph *graph, char *text);
KXAPI INT16 GetGraphGroupsTitle(Graph *graph, char *text);
KXAPI INT16 GetGraphY1AxisTitle(Graph *graph, char *text);
KXAPI INT16 GetGraphY2AxisTitle(Graph *graph, char *text);

KXAPI INT16 SetGraphSeriesLabel(Graph *graph, INT16 series, const char *text);
KXAPI INT16 SetGraphGroupsLabel(Graph *graph, INT16 group, const char *text);
KXAPI INT16 GetGraphSeriesLabel(Graph *graph, INT16 series, char *text);
KXAPI INT16 GetGraphGroupsLabel(Graph *graph, INT16 group, char *text);
KXAPI INT16 SetGraphMDGroupsLabel(Graph *graph, INT16 level, const INT16 *positions,
                                  const char *text);
KXAPI INT16 GetGraphMDGroupsLabel(Graph *graph, INT16 level, const INT16 *positions, char *text);
KXAPI INT16 LocateVDMCellFromMDData(Graph *graph, INT16 level, const INT16 *positions, INT16 *row,
                                    INT16 *column);

KXAPI INT16 SetGraphRowColData(Graph *graph, INT16 series, INT16 group, REAL value);
/* A null value empties the cell. */
KXAPI INT16 _SetGraphRowColData(Graph *graph, INT16 series, INT16 group, const REAL *value);
KXAPI INT16 SetGraphRowColString(Graph *graph, INT16 series, INT16 group, const char *text);
KXAPI INT16 GetGraphRowColData(Graph *graph, INT16 series, INT16 group, REAL *value);
KXAPI INT16 GetGraphRowColString(Graph *graph, INT16 series, INT16 group, char *text);
/* 0 real, 1 text, 2 anything else. */
KXAPI INT16 GetCellType(Graph *graph, INT16 series, INT16 group);

KXAPI INT16 GetDataRange(Graph *graph, INT16 *firstRow, INT16 *firstColumn, INT16 *lastRow,
                         INT16 *lastColumn);
KXAPI INT16 SetDataRange(Graph *graph, INT16 *firstRow, INT16 *firstColumn, INT16 *lastRow,
                         INT16 *lastColumn);
KXAPI INT16 GoodDLObj(Graph *graph);
KXAPI INT16 CorrectDataLocation(Graph *graph);

/* ---- Raster device, text measurement, number-format settings ----------
 * The raster procedures of the drawing tables (modes 0 and 2) paint into the
 * environment's port, a libgd palette image (gdImagePtr); the colours are
 * indexes of that image. */

KXAPI INT32 SetGDColor(DrawEnvironment *env, UINT16 red, UINT16 green, UINT16 blue);
KXAPI INT16 SDM_SetAreaColors(DrawEnvironment *env, AreaInst *area);
KXAPI INT16 SDM_SetLineColors(DrawEnvironment *env, LineInst *line);
KXAPI INT16 SDM_SetFontColors(DrawEnvironment *env, FontInst *font);
KXAPI INT16 SDM_SetFont(DrawEnvironment *env, FontInst *font, void *spare, Box16 *box);
KXAPI INT16 SDM_DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2,
                         INT16 y2, INT16 objectId, INT16 series, INT16 group, void *extra,
                         INT16 extraLength);
KXAPI INT16 SDM_DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left,
                         INT16 top, INT16 right, INT16 bottom, INT16 objectId, INT16 series,
                         INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line,
                                const Rect32 *rect, INT16 cornerWidth, INT16 cornerHeight,
                                INT16 objectId, INT16 series, INT16 group, void *extra,
                                INT16 extraLength);
KXAPI INT16 SDM_DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left,
                            INT16 top, INT16 right, INT16 bottom, INT16 objectId, INT16 series,
                            INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                          const Point32 *first, const Point32 *second, INT16 ringPct,
                          INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 SDM_DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line,
                              const Rect32 *rect, const Point32 *edge, INT16 depth, INT16 ringPct,
                              INT16 objectId, INT16 series, INT16 group, void *extra,
                              INT16 extraLength);
KXAPI INT16 SDM_DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line,
                               const Rect32 *rect, const Point32 *first, const Point32 *second,
                               INT16 depth, INT16 ringPct, INT16 objectId, INT16 series,
                               INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line,
                              const Rect32 *rect, const Point32 *first, const Point32 *second,
                              INT16 depth, INT16 ringPct, INT16 objectId, INT16 series,
                              INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect,
                        const Point32 *first, const Point32 *second, INT16 objectId, INT16 series,
                        INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third,
                            INT16 count, const INT16 *points, INT16 objectId, INT16 series,
                            INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line,
                             FontInst *third, INT16 count, const INT16 *points, INT16 objectId,
                             INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawCharacter(DrawEnvironment *env, INT16 x, INT16 y, INT16 character);
KXAPI INT16 SDM_DrawExtText(DrawEnvironment *env, INT16 x, INT16 y, INT16 options,
                            const Rect32 *clip, const char *text, INT16 count,
                            const INT16 *spacing);
KXAPI INT16 SDM_DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *text,
                          INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 SDM_DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor,
                             const char *text, void *spare, Box16 *box, INT16 objectId,
                             INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line,
                         const Box16 *box, const char *text, INT16 objectId, INT16 series,
                         INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 SDM_DrawParaMetafile(DrawEnvironment *env, FontInst *font, AreaInst *area,
                                 LineInst *line, const Box16 *box, const char *text,
                                 INT16 objectId, INT16 series, INT16 group, void *extra,
                                 INT16 extraLength);
/* Wraps the text into a device rectangle, at most maxLines lines; the line
 * count is one more than maxLines when the text was cut. */
KXAPI INT16 DrawgdMultiLineLabel(DrawEnvironment *env, FontInst *font, const Rect32 *rect,
                                 const char *text, INT16 maxLines, INT16 *lineCount,
                                 INT32 colour);
/* Sizes of a one-line text in the current font (SDM_SetFont). */
KXAPI INT16 GetDestGIStringSize(DrawEnvironment *env, const char *text, INT16 *width,
                                INT16 *height);
KXAPI INT16 GetVirtGIStringSize(DrawEnvironment *env, const char *text, INT16 *width,
                                INT16 *height);
KXAPI INT16 GetStringWidth(DrawEnvironment *env, const char *text);
KXAPI INT16 GetStringHeight(DrawEnvironment *env, const char *text);
KXAPI INT16 GetDeviceStringDimensions(DrawEnvironment *env, const char *text, INT16 *width,
                                      INT16 *height);

/* Text measurement in virtual units. Label lists end with a null text;
 * widths and heights above 0 on entry are upper limits. The Get functions
 * return the widest label. */
KXAPI const char *GetLabelDimensions(DrawEnvironment *env, const char *const *labels,
                                     FontInst *font, INT16 *width, INT16 *height);
KXAPI const char *Get1LabelDimensions(DrawEnvironment *env, const char *text, FontInst *font,
                                      INT16 *width, INT16 *height);
KXAPI INT16 Get2DTextSizeVirtual(DrawEnvironment *env, FontInst *font, const char *text,
                                 INT16 unused1, INT16 unused2, INT32 *width, INT32 *height);
/* On entry width and height are the box; on return the widest label's size
 * at the size chosen, which the font keeps. */
KXAPI INT16 FindLabelBestFit(DrawEnvironment *env, const char *const *labels, FontInst *font,
                             INT16 *width, INT16 *height, INT16 minimumSize,
                             INT16 maximumSize);
KXAPI INT16 Find1LabelBestFit(DrawEnvironment *env, const char *text, FontInst *font,
                              INT16 *width, INT16 *height);
KXAPI INT16 FastDimEstimate(const char *const *labels, FontInst *font, INT16 *width,
                            INT16 *height);
KXAPI INT16 Fast1DimEstimate(const char *text, FontInst *font, INT16 *width, INT16 *height);
/* A new block (free with _FreePtr): each character on a line of its own. */
KXAPI char *MakeStackedText(const char *text);
KXAPI INT16 GetSpectrumIndex(INT32 value);

/* The international settings of the number formats (the user's profile
 * section "intl") and the standard format table built from them. */
KXAPI INT16 ReadInternationalFormats(void);
KXAPI INT16 InitInternationalStrings(void);
KXAPI void FreeInternationalFormatStrings(void);
KXAPI INT16 UpdatesInternationalFormats(void);
/* At most 91 characters; the bytes copied with the terminating zero. */
KXAPI INT16 SetUserDefineFmt(const char *text);
KXAPI INT16 GetUserDefineFmt(char *buffer);

/* ---- Data access ----------------------------------------------------------
 * A chart's data bound for one pass: how many series and groups it shows,
 * where each value lies (the host's rows and columns, or cell-store pages)
 * and which series and groups are hidden, reversed or transposed. Series
 * and groups are selected by visible index; reads answer 0 or a status.
 * The binding and look records are the engine's; hosts hold them by
 * pointer. Texts are read into buffers of VDM_TEXT_BYTES bytes. */
typedef struct GraphLook GraphLook;
typedef struct DataLook DataLook;

KXAPI INT16 AccBindPath(INT16 chartType, GraphLook *look, DataLook *dataLook, DataAccess *access,
                        DataStorage *storage);
KXAPI INT16 AccUnBindPath(GraphLook *look, DataLook *dataLook, DataAccess *access,
                          DataStorage *storage);
KXAPI INT16 AccSetCurNode(DataAccess *access, INT16 series, INT16 group);
KXAPI INT16 AccSetCurSeries(DataAccess *access, INT16 series);
KXAPI INT16 AccSetCurGroups(DataAccess *access, INT16 group);
KXAPI INT16 AccSetCurEntry(DataAccess *access, INT16 entry);
KXAPI INT16 AccEntryCount(DataAccess *access);
KXAPI INT16 AccAddEntry(DataAccess *access);
KXAPI INT16 AccSetCurPage(DataAccess *access, INT16 page);
KXAPI INT16 AccSeriesCount(DataAccess *access);
KXAPI INT16 AccSeriesCountAbs(DataAccess *access);
KXAPI INT16 AccGroupsCount(DataAccess *access);
/* Visible index to absolute index; -1 past the visible ones when some are
 * hidden. */
KXAPI INT16 AccSeriesCon2Abs(DataAccess *access, INT16 index);
KXAPI INT16 AccGroupsCon2Abs(DataAccess *access, INT16 index);
KXAPI INT16 Con2AbsNull(DataAccess *access, INT16 index);
KXAPI INT16 Con2AbsWithArray(DataAccess *access, INT16 index);
KXAPI INT16 GroupCon2AbsNull(DataAccess *access, INT16 index);
KXAPI INT16 GroupCon2AbsWithArray(DataAccess *access, INT16 index);
KXAPI INT16 AccQDItemAsAvailable(DataAccess *access, INT16 *flag, INT16 item);
/* 0 none, 1 X, 2 Y, 3 Z. */
KXAPI INT16 AccQDItemAsNumAxis(DataAccess *access, INT16 *axis, INT16 item);
KXAPI INT16 AccGraphInfoBits(INT16 chartType, INT32 *bits);
/* 9 dual axis in use, 10 an item on the X axis, 11 an item on the Z axis. */
KXAPI INT16 AccSummaryItemAsInt(DataAccess *access, INT16 *value, INT16 selector);
/* 1 on the second axis, 2 emphasis (riser kind), 3 the text look's word. */
KXAPI INT16 AccSeriesItemAsInt(DataAccess *access, INT16 *value, INT16 selector);
KXAPI INT16 AccGroupsItemAsInt(DataAccess *access, INT16 *value, INT16 selector);
KXAPI void AccInitStorage(DataStorage *storage);
KXAPI void AccFreeStorage(DataStorage *storage);
KXAPI INT16 AccInitDataLook(DataLook *dataLook);
KXAPI INT16 AccNewDataLook(DataLook *dataLook);
KXAPI void AccFreeDataLook(DataLook *dataLook);
KXAPI INT16 DemoteDataRange(DataLook *dataLook);
KXAPI INT16 GetNbDataPointFormat(Graph *graph);
KXAPI INT16 GetDataPointFormat(Graph *graph, INT16 item);
KXAPI INT16 AssignDualY(INT16 seriesCount, DataLook *dataLook);
KXAPI INT16 CheckDualYStatus(Graph *graph);

/* Counts, data status and labels without a caller-held binding. */
KXAPI INT16 GetSGCount(Graph *graph, INT16 withHidden, INT16 *series, INT16 *groups);
KXAPI INT16 IsSeriesLegal(Graph *graph, INT16 series);
KXAPI INT16 IsGroupLegal(Graph *graph, INT16 group);
KXAPI INT16 AccGraphDataStatus(Graph *graph);
KXAPI INT16 GetSeriesHeaderPos(Graph *graph, INT16 series, INT16 *row, INT16 *column);
KXAPI INT16 GetGroupHeaderPos(Graph *graph, INT16 group, INT16 *row, INT16 *column);
KXAPI INT16 GetSeriesHeaderString(Graph *graph, INT16 series, char *text);
KXAPI INT16 GetGroupHeaderString(Graph *graph, INT16 group, char *text);
KXAPI INT16 SGCheck(INT16 code, INT16 *isSeries, INT16 *isGroup);

/* A cursor over one group's values across series first..end-1, mapped
 * into a target range (linear) or as shares of the total (cumulative).
 * Value arrays are series-major over the binding's visible groups. */
typedef struct StdcCursor {
    DataAccess *pAccess;
    INT16 nGroup;
    INT16 bCumulative;
    INT16 nFirstSeries;
    INT16 nEndSeries;           /* exclusive */
    INT16 nNextSeries;
    REAL rLast;
    REAL rSum;
    REAL rMin;
    REAL rMax;
    REAL rTargetLow;
    REAL rTargetHigh;
    REAL rTotal;
    REAL rLinear;
    REAL rShare;
} StdcCursor;

KXAPI void StdcInit(DataAccess *access, StdcCursor *cursor, INT16 cumulative, INT16 group,
                    INT16 firstSeries, INT16 endSeries, REAL minHint, REAL maxHint,
                    REAL targetLow, REAL targetHigh, const REAL *values);
KXAPI void StdcRewind(StdcCursor *cursor);
KXAPI INT16 StdcGetNext(DataAccess *access, StdcCursor *cursor, REAL *out, const REAL *values);
KXAPI INT16 StdcGetNextInput(DataAccess *access, StdcCursor *cursor, REAL *out,
                             const REAL *values);
KXAPI INT16 StdcSkip(DataAccess *access, StdcCursor *cursor, INT16 n, const REAL *values);
KXAPI REAL StdcGetTotal(StdcCursor *cursor);
KXAPI REAL StdcGetLast(StdcCursor *cursor);
KXAPI REAL StdcMapLast(StdcCursor *cursor, INT16 byShare);
KXAPI REAL GetSums(DataAccess *access, INT16 groupCount, REAL *sums, const REAL *values);
KXAPI REAL GetSumSeries(DataAccess *access, INT16 firstGroup, INT16 lastGroup, INT16 series,
                        const REAL *values);
KXAPI void InsetBoxFraction(INT16 *left, INT16 *top, INT16 *right, INT16 *bottom, REAL fraction);

/* Values, labels and summary texts at the selected position. */
KXAPI INT16 AccQDItemAsReal(DataAccess *access, REAL *value, INT16 item);
KXAPI INT16 AccQDItemAsString(DataAccess *access, char *text, INT16 item);
KXAPI INT16 AccSetQDItemAsReal(DataAccess *access, REAL value, INT16 item);
KXAPI INT16 AccClearNode(DataAccess *access);
KXAPI INT16 AccSeriesItemAsString(DataAccess *access, char *text, INT16 unused);
KXAPI INT16 AccGroupsItemAsString(DataAccess *access, char *text, INT16 unused);
KXAPI INT16 AccSetSeriesItemAsString(DataAccess *access, const char *text);
KXAPI INT16 AccSetGroupsItemAsString(DataAccess *access, const char *text);
/* 0 title, 1 subtitle, 2 footnote, 3 series title, 4 and 5 groups title,
 * 6 Y1-axis title, 7 Y2-axis title, 8 series title. */
KXAPI INT16 AccSummaryItemAsString(DataAccess *access, char *text, INT16 index);
/* The justification reads answer a status and hand nothing back. */
KXAPI INT16 AccQDItemAsJust(DataAccess *access, INT16 *just, INT16 item);
KXAPI INT16 AccSeriesItemAsJust(DataAccess *access, INT16 *just);
KXAPI INT16 AccGroupsItemAsJust(DataAccess *access, INT16 *just);
KXAPI INT16 AccSummaryItemAsJust(DataAccess *access, INT16 *just, INT16 index);
KXAPI INT16 AccAddSeries(DataAccess *access);
KXAPI INT16 AccAddGroups(DataAccess *access);
KXAPI INT16 AccDeleteSeries(DataAccess *access);
KXAPI INT16 AccDeleteGroups(DataAccess *access);

/* Nested category levels, numbered from 1 (the base groups) outwards. */
KXAPI INT16 AccIsMDData(DataAccess *access);
KXAPI INT16 AccGetMDDimCount(DataAccess *access);
KXAPI INT16 AccSetMDLevel(DataAccess *access, INT16 level);
KXAPI INT16 AccGetMDLevel(DataAccess *access);
KXAPI INT16 AccGetMDLevelSize(DataAccess *access);
KXAPI INT16 AccGetMDLevelSizeAt(DataAccess *access, INT16 level);
KXAPI INT32 SumDims(DataAccess *access, INT16 upper, INT16 lower);
KXAPI INT16 AccGetMDSpan(DataAccess *access);
KXAPI INT16 AccGetMDExactIndex(DataAccess *access);
KXAPI INT16 AccGetMDExactCount(DataAccess *access);
KXAPI INT16 AccMDGroupsItemAsString(DataAccess *access, char *text);
KXAPI INT16 AccHalvornMDInfo(DataAccess *access, NestedCategoryInfo *info, INT16 unused);
KXAPI INT16 AccHalvornMDBaseGroupsItemAsString(DataAccess *access, char *text, INT16 unused);
KXAPI INT16 AccLocateVDMCellFromMDData(DataAccess *access, INT16 level, const INT16 *positions,
                                       INT16 *row, INT16 *column);
/* 1 when a text came back. */
KXAPI INT16 AccGetMDGroupLabel(DataAccess *access, const INT16 *positions, char *text);
/* The same reads under the names the nested-category axis uses. */
KXAPI INT16 AccGetMDDimSize(DataAccess *access, INT16 level);
KXAPI INT16 AccGetMDItemCount(DataAccess *access);
KXAPI INT16 AccGetMDFirstItem(DataAccess *access);
KXAPI INT16 AccGetMDLastItem(DataAccess *access);
KXAPI INT16 AccGetMDItemText(DataAccess *access, const INT16 *positions, char *text, INT16 unused);

/* Per-series look arrays sized to the data; 0, or 8 when out of memory. */
KXAPI INT16 BindColors(Graph *graph, INT16 n);
KXAPI INT16 BindBorders(Graph *graph, INT16 n);
KXAPI INT16 BindShapes(Graph *graph, INT16 n);
KXAPI INT16 BindMarkerSymbols(Graph *graph, INT16 n);
KXAPI INT16 BindSerDepLook(GraphLook *look, INT16 n);
KXAPI INT16 BindLevelFonts(Graph *graph);
KXAPI INT16 BindPreCalcLines(Graph *graph, INT16 n);
KXAPI INT16 TrimSerDepLook(GraphLook *look, INT16 n);
KXAPI INT16 TrimDLObjSerDepLook(DataLook *dataLook, INT16 n);
KXAPI INT16 TrimBorders(GraphLook *look, INT16 n);
KXAPI INT16 TrimMarkerSymbols(GraphLook *look, INT16 n);
KXAPI INT16 TrimRiserShapes(GraphLook *look, INT16 n);
KXAPI INT16 PerformBind(Graph *graph, DataAccess *access);
/* The drawing pipeline. The flags come in the order graph layer,
 * background, annotations; the layers are drawn background, graph,
 * annotations. The status of the last layer drawn, 1 after the annotation
 * layer. A dry run records detection nodes and paints nothing. */
KXAPI INT16 DrawTheGraph(DrawEnvironment *env, Graph *graph, INT16 drawGraphLayer, INT16 drawBackground,
                         INT16 drawAnnotations);
KXAPI INT16 DryRunTheGraph(DrawEnvironment *env, Graph *graph, INT16 drawGraphLayer,
                           INT16 drawBackground, INT16 drawAnnotations);
KXAPI INT16 DrawGraphLayer(DrawEnvironment *env, Graph *graph);
KXAPI INT16 DrawBackgroundLayer(DrawEnvironment *env, Graph *graph);
KXAPI INT16 DrawAnnotationLayer(DrawEnvironment *env, Graph *graph);
KXAPI INT16 IsGraphBackgroundVisible(Graph *graph);
/* Layer index modulo 3 (0 annotations, 1 graph, 2 background); the list it
 * held is handed back. A negative layer stores nothing and gives NULL. */
KXAPI MEMHDL SwapDetListHandle(Graph *graph, INT16 layer, MEMHDL list);
KXAPI INT16 Toggle4DFlag(void);

/* Image export: the graph drawn into a palette image of width x height and
 * written as a BMP (width rounded up to a multiple of 8) or a GIF. 0, 7 a
 * missing argument, 8 out of memory (also a RAM file that cannot grow), 10
 * a size out of range, 21 a stream that cannot be opened or written. A
 * failed path export leaves no file; a failed RAM-file export no RAM file.
 * ExportGIFtoMemory's block is freed with _FreePtr. */
KXAPI INT16 ExportBMP(Graph *graph, const char *path, INT16 width, INT16 height);
KXAPI INT16 ExportBMPtoRamFile(Graph *graph, RamFile **ramFile, INT32 *byteCount, INT16 width,
                               INT16 height, INT16 withFileHeader);
KXAPI INT16 DoBMPExportUsingGDDraw(IOStream *stream, Graph *graph, INT16 width, INT16 height,
                                   INT16 withFileHeader);
KXAPI INT16 ExportGIF(Graph *graph, const char *path, INT16 width, INT16 height, INT16 transparent,
                      INT16 interlaced, const ExportPalette *palette, INT16 useLZW);
KXAPI INT16 ExportGIFtoMemory(Graph *graph, void **block, INT32 *byteCount, INT16 width,
                              INT16 height, INT16 transparent, INT16 interlaced,
                              const ExportPalette *palette, INT16 useLZW);
KXAPI INT16 DoGIFExportUsingGDDraw(IOStream *stream, Graph *graph, INT16 width, INT16 height,
                                   INT16 transparent, INT16 interlaced, const ExportPalette *palette,
                                   INT16 useLZW);

/* Raw data limits of the bound data (Y1, Y2, X, Z through GetRawLimits:
 * axis 0 Y1, 1 Y2, 2 X, 3 Z) and the per-group sums of stacked and percent
 * charts, which DestroyLimits frees. */
KXAPI INT16 FindLimits(Graph *graph, DataAccess *access);
KXAPI INT16 RawLimitsValid(Graph *graph, DataAccess *access);
KXAPI INT16 GetRawLimits(Graph *graph, INT16 axis, REAL *minimum, REAL *maximum);
KXAPI INT16 DataLimAbsoluteY(Graph *graph, DataAccess *access);
KXAPI INT16 DataLimScat(Graph *graph, DataAccess *access);
KXAPI INT16 DataLimScat4D(Graph *graph, DataAccess *access);
KXAPI INT16 DataLimGantt(Graph *graph, DataAccess *access);
KXAPI INT16 DataLimStackedY(Graph *graph, DataAccess *access, INT16 computeLimits);
KXAPI INT16 DataLimPercentY(Graph *graph, DataAccess *access, INT16 computeLimits);
KXAPI INT16 DestroyLimits(Graph *graph, DataAccess *access);

/* Prepares the look arrays for n series and n groups. */
KXAPI INT16 CreateRisers(Graph *graph, INT16 n);
KXAPI INT16 TrimVARARRAYS(Graph *graph);
/* 1 when changing between the two chart types changes how data are read. */
KXAPI INT16 CheckGraphTrans(INT16 typeA, INT16 typeB);

/* ---- Two-dimensional axes, highlights, markers, series driver, bars ----- */

/* Percentage insets of a box; the leading flag asks SizeSymbolFont (and the
 * pie's title fitting) to fit their font. */
typedef struct BoxInsets {
    INT16 bFit;
    INT16 nBottom;
    INT16 nTop;
    INT16 nLeft;
    INT16 nRight;
} BoxInsets;

typedef struct ScaleLabelSet ScaleLabelSet;
typedef struct RiserPoint RiserPoint;
typedef struct RiserProcs RiserProcs;

/* Position callbacks of the series driver (1 when the point was read and
 * placed; outputs are written in every case). */
typedef INT16 (*VzPosProc)(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                           INT16 *y);
typedef INT16 (*VzValueProc)(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x,
                             REAL *y);
typedef INT16 (*DTXTPosProc)(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                             Box16 *box, char *text, INT16 options, INT16 barSlot);

KXAPI INT16 DoNumAxis(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis,
                      ScaleSettings *settings, const Box16 *box, INT16 depth, INT16 orientation);
KXAPI INT16 DoOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, const Box16 *box,
                      INT16 depth, INT16 orientation, INT16 kind);
/* The nested-category axis from the data's level tables: level n's labels
 * (object 363 + n) in a row further out than level n - 1's; the box is
 * left as it came. 8 when a level's labels cannot be built. */
KXAPI INT16 DoMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box,
                        INT16 depth, INT16 orientation, INT16 kind);
KXAPI INT16 DoOrdGridLines(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis,
                           const ScaleLabelSet *set, INT16 kind, INT16 orientation, INT16 lines, INT16 nearEdge,
                           INT16 farEdge, INT16 axisStart, INT16 axisEnd);
KXAPI INT16 DoAxisText(DrawEnvironment *env, Graph *graph, FontInst *font, NumAxis *axis, const Box16 *box,
                       INT16 depth, const ScaleLabelSet *set, INT16 orientation, INT16 lines, DataAccess *access,
                       INT16 bAbsGroups, INT16 level);
KXAPI void GetSkip(DrawEnvironment *env, NumAxis *axis, INT16 length, const ScaleLabelSet *set, INT16 orientation,
                   INT16 *lead, INT16 *trail, INT16 *skip, INT16 lines);
KXAPI const char *GetMinorLogStr(const NumAxis *axis);
KXAPI INT16 ImageFrameLine(DrawEnvironment *env, LineInst *line, INT16 c, INT16 a, INT16 b, INT16 bHorizontal,
                           INT16 objectId, INT16 seriesOffset, INT16 group);
/* Wraps a text into the rectangle's width, at most maxLines lines (a cut
 * text ends in "..."), lowers the rectangle's bottom to hold them and draws
 * it as a paragraph. */
KXAPI INT16 DrawMultiLineLabel(DrawEnvironment *env, FontInst *font, Box16 *rect, const char *text,
                               INT16 objectId, INT16 series, INT16 group, INT16 maxLines, INT16 *linesUsed);
/* The lines DrawMultiLineLabel would use, and the width: the text's own
 * when it fits on one line, else the given width. */
KXAPI INT16 CalcMultiLineLabelInfo(DrawEnvironment *env, FontInst *font, const char *text, INT16 width,
                                   INT16 maxLines, INT16 *lines, INT16 *widthUsed);
/* Rings and labelled spokes of a polar frame in the box (graph's polar
 * settings); an angle step of 0 draws no spokes. */
KXAPI INT16 DoPolarAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top,
                        INT16 right, INT16 bottom);
/* The axes of polar and radar charts, in the circle made square on the
 * device from the frame rectangle; angles counter-clockwise from 3 o'clock
 * past the graph's start angle. The radial axis: grid circles (parts bit 2;
 * objects 297/298, 303/304 for the second axis) and one straight value axis
 * per spoke-mask bit (parts bit 1; 4 up, 8 down, 1 left, 2 right). The
 * angular value axis: minor and major grid spokes and the labels around the
 * rim. The angular category axis: a spoke per category and the names 400
 * units beyond the rim. 8 when the labels cannot be built. */
KXAPI INT16 DoNumAxisRadial(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis,
                            ScaleSettings *settings, const Box16 *box, INT16 labelOffset, INT16 spokeMask,
                            INT16 second, INT16 parts);
KXAPI INT16 DoNumAxisAngular(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis,
                             ScaleSettings *settings, INT16 unused1, INT16 unused2);
KXAPI INT16 DoOrdAxisAngular(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, void *unused,
                             INT16 kind);
KXAPI ScaleLabelSet *BuildOrdGeneral(DrawEnvironment *env, NumAxis *axis, DataAccess *access, REAL length,
                                     INT16 kind, INT16 orientation);

/* ---- Depth look: oblique boxes of 2D charts ------------------------------
 * The back of every box is its front moved by the graph's depth offset
 * (dx, dy). A box has eight corners, the first four its front face; z is 0
 * for boxes that carry their depth in x and y. */
#pragma pack(push, 1)
typedef struct Point3 {
    INT16 x;
    INT16 y;
    INT16 z;
} Point3;
#pragma pack(pop)

/* One box of a back-to-front ordering: its corners (null when nothing is
 * drawn), the caller's index (series or bar number) and the extents of the
 * eight corners as GetExtents writes them. */
typedef struct BoxSortRecord {
    Point3 *pBox;
    INT16 nIndex;
    INT16 nMinX;
    INT16 nMaxX;
    INT16 nMaxY;
    INT16 nMinY;
} BoxSortRecord;

/* 1 when the face through the three corners (clockwise on the screen, y up)
 * is seen from its front; collinear corners count as seen, three equal
 * corners do not. The 3D form ignores z. */
KXAPI INT16 FaceVisible(const Point2D *p0, const Point2D *p1, const Point2D *p2);
KXAPI INT16 FaceVisible3D(const Point3 *p0, const Point3 *p1, const Point3 *p2);
/* Darkens a colour by p percent (state -2); p = 0 only sets the state to 1. */
KXAPI void DarkenColor(ColorInst *colour, INT16 percent);
/* Minimum x, maximum x, maximum y, minimum y of n points; a count of 0 or
 * less leaves 32767, -32768, -32768, 32767. */
KXAPI void GetExtents(const Point3 *points, INT16 n, INT16 *minX, INT16 *maxX, INT16 *maxY, INT16 *minY);
/* 1 when box b must be drawn before box a (b lies behind a where their
 * pictures overlap), under the graph's depth offset. */
KXAPI INT16 BarConflictIM(const Graph *graph, const BoxSortRecord *a, const BoxSortRecord *b);
/* Brings to position k the record that no later record lies in front of;
 * the caller draws record k and calls again with k + 1. A cycle of
 * conflicts ends after at most n x n exchanges. */
KXAPI void CheckOrder(const Graph *graph, BoxSortRecord *records, INT16 n, INT16 k);
/* Rotations about the x, y and z axes by whole degrees, in place. */
KXAPI void RotatePointArrayX(Point3 *points, INT16 n, INT16 degrees);
KXAPI void RotatePointArrayY(Point3 *points, INT16 n, INT16 degrees);
KXAPI void RotatePointArrayZ(Point3 *points, INT16 n, INT16 degrees);
/* Perspective about the centre (a, b): c is the eye's distance, c - d the
 * scale. A point whose depth puts it at the eye is left as it is. */
KXAPI void ProjectPointArray(Point3 *points, INT16 n, INT16 a, INT16 b, INT16 c, INT16 d);
/* Maps two points from one rectangle into another proportionally; a source
 * without width or height leaves them unchanged. */
KXAPI void ScaleRect(const Rect32 *from, const Rect32 *to, Point32 *points);

/* The frame of the depth look: five planes (0 back, 1 left, 2 right, 3 top,
 * 4 floor) with the grid lines and tick marks of each axis on them. */
typedef struct SideSegment {
    Point3 start;
    Point3 end;
} SideSegment;

typedef struct SideLineList {
    SideSegment *pMajors;
    INT32 nMajors;
    SideSegment *pMinors;
    INT32 nMinors;
    NumAxis *pAxis;          /* its tick records give lines and object ids */
} SideLineList;

typedef struct FramePlane {
    Point3 corners[4];
    INT16 nObjectId;
    SideLineList listA;      /* first value axis */
    SideLineList listB;      /* second value axis */
    SideLineList listC;      /* category axis */
} FramePlane;

/* The frame in place of the flat axes (spaces: the series driver's pair):
 * planes, lines, axis texts, zero lines and the divider. 8 when labels or
 * lines cannot be allocated, else the first drawing status. */
KXAPI INT16 ImageFrameCube(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces,
                           INT16 orientation);
KXAPI INT16 ImageFramePlane(Graph *graph, DrawEnvironment *env, const FramePlane *plane, INT16 k);
KXAPI INT16 ImageSideLines(Graph *graph, DrawEnvironment *env, const SideLineList *list, INT16 k);
/* The major or minor marks of one axis on plane `plane`: kind 0 the space's
 * value axis, 1 its category axis; direction 1 when the axis runs
 * vertically. 8 when the segments cannot be allocated. */
KXAPI INT16 AddMajors2Side(Graph *graph, DrawEnvironment *env, SideLineList *list, const ScaleLabelSet *labels,
                           INT16 plane, AxisSpace *space, INT16 kind, INT16 direction);
KXAPI INT16 AddMinors2Side(Graph *graph, DrawEnvironment *env, SideLineList *list, const ScaleLabelSet *labels,
                           INT16 plane, AxisSpace *space, INT16 kind, INT16 direction);
KXAPI INT16 ImageZeroLine(Graph *graph, DrawEnvironment *env, AxisSpace *space, INT16 orientation, NumAxis *axis);
KXAPI INT16 ImageDivLine(Graph *graph, DrawEnvironment *env, AxisSpace **spaces, INT16 orientation, void *unused);

/* Highlights (the list lives in the data look) and boxes in boxes. */
KXAPI AreaInst *AddHighLight(Graph *graph, INT16 series, INT16 group, INT16 objectId);
KXAPI void DeleteHighLight(Graph *graph, INT16 series, INT16 group, INT16 objectId);
KXAPI INT16 GetHighLight(Graph *graph, INT16 series, INT16 group);
KXAPI INT16 HighLightExists(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 unused, INT16 *index);
KXAPI INT16 DrawHighLightedLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 *box,
                                 const char *text, INT16 objectId, INT16 series, INT16 group, void *unused1,
                                 INT16 unused2);
KXAPI INT16 DrawHLPara(DrawEnvironment *env, Graph *graph, FontInst *font, AreaInst *area, LineInst *line,
                       const Box16 *rect, const char *text, INT16 objectId, INT16 series, INT16 group,
                       void *unused1, INT16 unused2);
KXAPI INT16 DrawHLMetaPara(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 *box,
                           const char *const *lines, INT16 objectId, INT16 firstLine, INT16 series, INT16 group,
                           void *unused1, INT16 unused2, INT16 lineCount);
KXAPI void *FixupIfLabelWasHilited(void *a, void *b, void *c, void *d, void *fifth);
KXAPI INT16 DoFontSizeLimit(INT16 *size, const FontInst *font);
KXAPI REAL GetDeviceAspect(DrawEnvironment *env);
KXAPI void ConstrainBox(Box16 *box, const BoxInsets *insets);
KXAPI void UnConstrainBox(Box16 *box, const BoxInsets *insets);
KXAPI void ConstrainBoxUniform(Box16 *box, const BoxInsets *insets, INT16 size);
KXAPI void ConstrainBoxSquare(Box16 *box, const BoxInsets *insets);
KXAPI void ConstrainBoxAspect(Box16 *box, const BoxInsets *insets, REAL ratio);
KXAPI void ConstrainSizes(INT16 *width, INT16 *height, const BoxInsets *insets, INT16 orientation);
KXAPI void UnConstrainSizes(INT16 *width, INT16 *height, const BoxInsets *insets, INT16 orientation);

/* Series styles and markers (shapes 0..29; others draw the thin plus).
 * GetQDRColor colours a riser, marker or stacked radar band by the series
 * while the colour-by-series switch (2D code 12) is nonzero and by the
 * group while it is 0, as a new graph has it: a host that sets series
 * colours (code 450) for scatter, line, radar or polar markers sets code 12
 * to 1 as well, else point g takes colour g. A highlight (code 44) gives
 * one point a look of its own. Series lines and the areas of a filled
 * radar always take the series' colour; a series line keeps its own dash
 * style (solid as allocated) and takes the colour and the hidden mark of
 * the series' fill. */
KXAPI AreaInst *GetQDRColor(Graph *graph, INT16 series, INT16 group);
KXAPI LineInst *GetQDRBorder(Graph *graph, INT16 series);
KXAPI LineInst *GetDataSerLine(Graph *graph, INT16 seriesCount, INT16 series);
KXAPI LineInst *GetAugSerLine(Graph *graph, INT16 series);
KXAPI INT16 GetQDRMarkerSize(DataAccess *access);
KXAPI INT16 GetQDRShape(Graph *graph, INT16 series);
KXAPI void OrderCorners(INT16 *left, INT16 *top, INT16 *right, INT16 *bottom);
KXAPI INT16 DrawMarker(DrawEnvironment *env, Graph *graph, INT16 shape, AreaInst *area, LineInst *line,
                       const Box16 *box, INT16 objectId, INT16 series, INT16 group, void *info, INT16 flags);
KXAPI INT16 DrawMarkerSquare(DrawEnvironment *env, Graph *graph, INT16 shape, AreaInst *area, LineInst *line,
                             const Box16 *box, INT16 objectId, INT16 series, INT16 group, void *info, INT16 flags);
KXAPI INT16 SizeSymbolFont(DrawEnvironment *env, Graph *graph, FontInst *font, const BoxInsets *insets, INT16 width,
                           INT16 height);

/* The shared series driver of bar, line and area charts. */
KXAPI INT16 DrawSeriesRisers(DrawEnvironment *env, Graph *graph, const AxisSpace *tmpl, DataAccess *access,
                             const RiserProcs *procs, INT16 orientation);
KXAPI INT16 DoStackedLinRLines(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value,
                               AxisSpace **spaces, INT16 orientation, Graph *graph);
KXAPI AxisSpace *BindSpaceToLoc(Graph *graph, AxisSpace *space);
KXAPI INT16 IsNegStacked(Graph *graph);
KXAPI INT16 UseAreaSpacing(DataAccess *access);
KXAPI INT16 SeriesHasRiserKind(DataAccess *access, INT16 kind);
KXAPI INT16 GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 GetStackQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                               INT16 *y);
KXAPI INT16 GetStackQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                               INT16 *y);
KXAPI INT16 GetQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);
KXAPI INT16 GetStackQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x,
                                 REAL *y);
KXAPI INT16 RADAR_GetStackQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x,
                                   REAL *y);
KXAPI INT16 GetERRBPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1,
                           INT16 *x2, INT16 *y2);
KXAPI INT16 GetERRBPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1,
                           INT16 *x2, INT16 *y2);
KXAPI INT16 GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                           Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                           Box16 *box, char *text, INT16 options, INT16 barSlot);

/* Series lines and user lines (objects 258 data line, 259 marker, 287
 * marker shadow, 282 connected, 283 connected with breaks, 284 step, 285
 * step with breaks, 398-401 user lines; 9999 with the graph's no-data-detect
 * flag). Statuses: 0, 8 when a point buffer cannot be had, or the first
 * status of a drawing procedure. Orientation 1 is vertical. */
KXAPI INT16 DoSeriesLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzPosProc position,
                          AxisSpace **pAxes, INT16 orientation);
KXAPI INT16 DoPreSeriesLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzPosProc position,
                             AxisSpace **pAxes, INT16 orientation);
KXAPI INT16 DoDataLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                       VzPosProc position, AxisSpace *space, INT16 orientation, INT16 markers);
KXAPI INT16 DoDataMarker(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                         VzPosProc position, AxisSpace *space, INT16 orientation, INT16 markers);
KXAPI INT16 Connected(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      VzPosProc position, AxisSpace *space, INT16 orientation, INT16 slot);
KXAPI INT16 ConnectedBreak(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                           VzPosProc position, AxisSpace *space, INT16 orientation, INT16 slot);
KXAPI INT16 Step(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                 VzPosProc position, AxisSpace *space, INT16 orientation);
KXAPI INT16 StepBreak(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      VzPosProc position, AxisSpace *space, INT16 orientation);
KXAPI INT16 DoUserLines(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **pAxes,
                        INT16 orientation);
KXAPI INT16 ImageUserLine(Graph *graph, DrawEnvironment *env, AxisSpace *space, INT16 orientation, NumAxis *axis,
                          REAL value, LineInst *line, INT16 objectId);
/* y = slope * x + intercept over the x axis in the graph's curve-point
 * count of samples (a count of 1 samples both ends). */
KXAPI INT16 PlotLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                     AxisSpace *space, INT16 orientation, REAL slope, REAL intercept, LineInst *line,
                     INT16 objectId);
KXAPI INT16 DrawCurveLine(DrawEnvironment *env, LineInst *line, INT16 count, Point2D *points, INT16 objectId,
                          INT16 series);
KXAPI INT16 DoLinRLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzValueProc value,
                        AxisSpace **pAxes, INT16 orientation);

/* Least squares and splines. Vectors and matrices are addressed from index
 * 1: x[1..ndata], a[1..ma], u[1..ndata][1..ma], v[1..ma][1..ma], w[1..ma].
 * Statuses: 0, 8 out of memory, 14 fewer points than parameters, 15 no
 * convergence, 16 two spline knots with the same x. */
typedef void (*FitBasisProc)(REAL x, REAL *afunc, INT16 ma);
KXAPI INT16 svdfit(REAL *x, REAL *y, REAL *sig, INT16 ndata, REAL *a, INT16 ma, REAL **u, REAL **v, REAL *w,
                   REAL *chisq, FitBasisProc funcs);
/* End slopes above 0.99e30 make natural ends. */
KXAPI INT16 spline(REAL *x, REAL *y, INT16 n, REAL yp1, REAL ypn, REAL *y2);
KXAPI INT16 splint(REAL *xa, REAL *ya, REAL *y2a, INT16 n, REAL x, REAL *y);

/* Trend curves (objects 263 exponential, 264 linear and the calculated
 * fits, 265 power, 266 natural log and B-spline, 267 polynomial, 268 curve
 * label, 269 mean, 270 moving average, 288 standard deviation, 257
 * smoothing curve). The Calc functions fit only and leave the result in
 * the graph's fit result (attribute 42): kind 1, count ma + 1, the
 * coefficients in basis order then r; a Calc that made no fit (fewer than
 * two points) leaves count 0 and no block. */
#define VZ_CURVE_ARGS                                                                                          \
    Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries, VzValueProc value, \
        AxisSpace *space, INT16 orientation
KXAPI INT16 MeanLine(VZ_CURVE_ARGS);
KXAPI INT16 StandardDeviation(VZ_CURVE_ARGS);
KXAPI INT16 MovAvg(VZ_CURVE_ARGS, INT16 period);
KXAPI INT16 BSpline(VZ_CURVE_ARGS, INT16 slot, LineInst *line, INT16 objectId);
KXAPI INT16 LinearRegress(VZ_CURVE_ARGS);
KXAPI INT16 QuadraticRegress(VZ_CURVE_ARGS);
KXAPI INT16 ModifiedHyperbolic(VZ_CURVE_ARGS);
KXAPI INT16 Rational(VZ_CURVE_ARGS);
KXAPI INT16 LogQuadraticRegress(VZ_CURVE_ARGS);
KXAPI INT16 Hyperbolic(VZ_CURVE_ARGS);
KXAPI INT16 ModifiedExponential(VZ_CURVE_ARGS);
KXAPI INT16 CalcLinRLine(VZ_CURVE_ARGS);
KXAPI INT16 CalcQuadraticLine(VZ_CURVE_ARGS);
KXAPI INT16 CalcModifiedHyperbolic(VZ_CURVE_ARGS);
KXAPI INT16 CalcRational(VZ_CURVE_ARGS);
KXAPI INT16 CalcLogQuadraticLine(VZ_CURVE_ARGS);
KXAPI INT16 CalcHyperbolic(VZ_CURVE_ARGS);
KXAPI INT16 CalcModifiedExponential(VZ_CURVE_ARGS);
KXAPI INT16 DoLinRNaturalLog(VZ_CURVE_ARGS);
KXAPI INT16 DoLinRNPoly(VZ_CURVE_ARGS);
KXAPI INT16 DoLinRExp(VZ_CURVE_ARGS);
KXAPI INT16 DoLinRLog(VZ_CURVE_ARGS);
/* A smoothing curve through the positions of a series, n points per
 * segment (16 when below 2 or above 16). */
KXAPI INT16 Curve(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                  VzPosProc position, AxisSpace *space, INT16 orientation, INT16 pointsPerSegment, INT16 slot);

/* Precalculated trend lines of scrolled charts: the mean,
 * standard-deviation, linear and natural-log lines of the whole data,
 * drawn while the graph's precalculation flag is set; the two regressions
 * follow the scroll position. The lines live in the graph's per-series
 * PreCalcLine records (BindPreCalcLines is the precalculated-line step of
 * the per-series binding and grows them; PreCalcCurves grows them too), and
 * preCalcMin/preCalcMax widen the first value axis's data limits in
 * FindLimits. A regression that could not be fitted for lack of points keeps
 * coefficients 0 with r NaN and draws no line. */
KXAPI INT16 PreCalcCurves(Graph *graph, INT16 rows, INT16 columns);
KXAPI INT16 SetScrollPosition(Graph *graph, INT16 position);
KXAPI INT16 StopPreCalc(Graph *graph);
KXAPI INT16 PreCalcMeanLine(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, VzValueProc value,
                            INT16 acrossSeries);
KXAPI INT16 PreCalcStandardDeviation(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries,
                                     VzValueProc value, INT16 acrossSeries);
KXAPI INT16 PreCalcLinRNaturalLog(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries,
                                  AxisSpace *space, VzValueProc value, INT16 acrossSeries);
KXAPI INT16 PreCalcLinearRegress(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries,
                                 AxisSpace *space, VzValueProc value, INT16 acrossSeries);
KXAPI INT16 ShowPreCalcMeanLine(VZ_CURVE_ARGS);
KXAPI INT16 ShowPreCalcStandardDeviation(VZ_CURVE_ARGS);
KXAPI INT16 ShowPreCalcLinRNaturalLog(VZ_CURVE_ARGS);
KXAPI INT16 ShowPreCalcLinearRegress(VZ_CURVE_ARGS);
KXAPI INT16 GetQDRValuePreCalc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);

/* Scatter charts (42 Scatter: orientation 1, 32 HScatter: orientation 0)
 * and bubble charts (21 Bubble; 28 HBubble answers 9), with their position
 * callbacks; the BUBBLE_ and POLAR_ names of the shared ones are the same
 * functions. Data-label texts are cut at 255 characters. Bubble labels
 * show the size alone under location bit 0x10. */
KXAPI INT16 Scatter2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                      INT16 bottom, INT16 orientation);
KXAPI INT16 SCAT_GetQDRPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                               INT16 *y);
KXAPI INT16 SCAT_GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                               INT16 *y);
KXAPI INT16 SCAT_GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                               INT16 *y);
KXAPI INT16 SCAT_GetQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x,
                                 REAL *y);
KXAPI INT16 SCAT_GetDTXTPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                INT16 *x, INT16 *y, char *text);
KXAPI INT16 SCAT_GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 SCAT_GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 SCAT_GetERRBPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                                INT16 *low, INT16 *high);
KXAPI INT16 SCAT_GetERRBPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1,
                                INT16 *y1, INT16 *x2, INT16 *y2);
KXAPI INT16 SCAT_GetERRBPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1,
                                INT16 *y1, INT16 *x2, INT16 *y2);
KXAPI INT16 BUBBLE_GetQDRPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                                 INT16 *y);
KXAPI INT16 BUBBLE_GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                                 INT16 *y);
KXAPI INT16 BUBBLE_GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                                 INT16 *y);
KXAPI INT16 BUBBLE_GetQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x,
                                   REAL *y);
KXAPI INT16 POLAR_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);
KXAPI INT16 Bubble2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                     INT16 bottom, INT16 orientation);
KXAPI INT16 DoQuadrantLines(DrawEnvironment *env, Graph *graph);
KXAPI INT16 BUBBLE_GetDTXTPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                  INT16 *x, INT16 *y, char *text, INT16 options);
KXAPI INT16 BUBBLE_GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                  Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 BUBBLE_GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                                  Box16 *box, char *text, INT16 options, INT16 barSlot);

/* Radar charts (41 Radar: lines, filled 0; 46 URadarArea: filled 1; bands
 * between the stacked sums for a stacked layout) and polar charts (40
 * Polar: angle item 0, radius item 1), in the circle box the pipeline hands
 * them, with their series drawers and callbacks. A radial position runs
 * 0 (centre) to 32767 (rim), an angle 0 to 1024 past the graph's start
 * angle. The both-ends callback writes the value end into x[0], y[0] and
 * the base end into x[1], y[1]. The AxesWhere pair maps a computed (angle,
 * radius) on the axes' scales to a point: 1 when both were placed. The
 * series drawers answer 8 when a point buffer cannot be had. */
KXAPI INT16 Radar2D(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 filled);
KXAPI INT16 Polar2D(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box);
KXAPI INT16 DoPolarDataLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                            VzPosProc position, AxisSpace *space, INT16 orientation, INT16 style);
KXAPI INT16 DoRadarArea(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                        VzPosProc position, AxisSpace *space, INT16 orientation);
KXAPI INT16 DoRadarAreaBoth(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                            VzPosProc position, AxisSpace *space, INT16 orientation);
KXAPI INT16 RADAR_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 RADAR_GetQDRPosBoth(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x,
                                INT16 *y);
KXAPI INT16 RADAR_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);
KXAPI INT16 RADAR_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                             Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 RADAR_AxesWhere(AxisSpace *space, REAL angle, REAL radius, INT16 *x, INT16 *y);
KXAPI INT16 POLAR_AxesWhere(AxisSpace *space, REAL angle, REAL radius, INT16 *x, INT16 *y);
KXAPI INT16 POLAR_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 POLAR_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                             Box16 *box, char *text, INT16 options, INT16 barSlot);

/* Gantt charts (23): a bar per series and group from the start (item 0) to
 * start plus duration (item 1) along a horizontal value axis, the first
 * group at the top; boxes sheared by the depth look and drawn back to
 * front (object 286). 8 when the bar arrays cannot be allocated, 10 for
 * more bars than a 16-bit count holds. The position and value callbacks
 * follow the space's followed item and serve the stock charts too (their
 * second names); the label shows the duration. */
KXAPI INT16 Gantt2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                    INT16 bottom);
KXAPI INT16 DoGanttBars(DrawEnvironment *env, Graph *graph, DataAccess *access, AxisSpace *space);
KXAPI INT16 CompareGanttBars(const void *a, const void *b);
KXAPI INT16 GANTT_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                             Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 GANTT_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 GetQDRPosStoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y);
KXAPI INT16 GANTT_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);
KXAPI INT16 STOC_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y);

/* Stock charts: 37 OHLClose (high-low bars with open and close ticks) and
 * 47 VJapaneseStock (candlesticks, a rising body hollow), object 350. Items
 * 0 high, 1 low, 2 open, 3 close. CheckStockMktData answers 0, 1 for a low
 * above its high, 2 and 3 for an open or close outside low..high, or the
 * status of binding the data. */
KXAPI INT16 StockMkt(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                     INT16 bottom);
KXAPI INT16 JapaneseStockMkt(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top,
                             INT16 right, INT16 bottom);
KXAPI INT16 STOC_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                            Box16 *box, char *text, INT16 options, INT16 barSlot);
KXAPI INT16 CheckStockMktData(Graph *graph);

/* Bar charts (18 Bars: orientation 1, 25 HBars: orientation 0) and their
 * pass procedures. */
KXAPI INT16 Bars2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, INT16 orientation);
KXAPI INT16 SetupBarPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                         INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 PlaceBarPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                              INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceBarPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                              INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceNegBarPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                 INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceNegBarPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                 INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 DrawBarSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                          AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
KXAPI INT16 DrawPictureBarSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                                 AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
KXAPI INT16 DrawBarShadowSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                                AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
KXAPI void SetBarSlots(RiserPoint *point, AxisSpace *space, INT16 orientation, INT16 slot, INT16 groups);
/* Line charts (35 Lines: orientation 1, 31 HLines: orientation 0) and the
 * line pass procedures; 0x7fff marks a missing point in the buffer. */
KXAPI INT16 Lines2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                    INT16 bottom, INT16 orientation);
KXAPI INT16 SetupLinePass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                          INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetupLineShadowPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetupBarLinePass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                             INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetupBarLineShadowPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                   INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 PlaceLinePointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                               INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceLinePointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                               INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceBarLinePointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                  INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceBarLinePointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                  INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 DrawLineSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                           AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
/* Area charts (17 Area: orientation 1, 24 HArea: orientation 0; 14 for one
 * group) and the area pass procedures. */
KXAPI INT16 Area2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, INT16 orientation);
KXAPI INT16 SetupAreaPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                          INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetupAreaShadowPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetAreaPolygonBase(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                               INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 PlaceAreaPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                               INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceAreaPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                               INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceNegAreaPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                  INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceNegAreaPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                  INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 DrawAreaSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                           AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
KXAPI INT16 DrawAreaShadowSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                                 AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
/* The depth look of bar, line and area charts (graph option 21): the frame
 * cube, bar boxes (front 286, side at corner 0 396, other sides 397), area
 * depth faces and line ribbons; Area3D answers 14 for one group. Boxes and
 * polygons live in the per-series buffers of the axis space and are drawn
 * by the end procedures, back to front. */
KXAPI INT16 Bars3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, INT16 orientation);
KXAPI INT16 Lines3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                    INT16 bottom, INT16 orientation);
KXAPI INT16 Area3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, INT16 orientation);
KXAPI INT16 SetupBar3DPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                           INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 PlaceBar3DPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 slot, INT16 group);
KXAPI INT16 PlaceBar3DPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 slot, INT16 group);
KXAPI INT16 DrawBar3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                            AxisSpace *space, INT16 orientation, INT16 seriesCount, INT16 groups, INT16 count);
KXAPI INT16 SetupArea3DPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                            INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 SetArea3DPolygons(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                              INT16 orientation, INT16 absSeriesCount, INT16 groups);
KXAPI INT16 PlaceArea3DPointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                 INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 PlaceArea3DPointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                 INT16 orientation, INT16 series, INT16 group);
KXAPI INT16 DrawArea3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                             AxisSpace *space, INT16 orientation, INT16 seriesCount, INT16 groups, INT16 count);
KXAPI INT16 DrawLine3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                             AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
/* Data labels (object 260) and error bars (object 262). The placement code
 * of each axis (0..4) is copied into an axis space, mirrored on a
 * descending axis; the horizontal code is returned. */
typedef INT16 (*VzErrorBarProc)(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1,
                                INT16 *y1, INT16 *x2, INT16 *y2);
KXAPI INT16 BindDTXTPlace(NumAxis *vertical, NumAxis *horizontal, AxisSpace *space);
KXAPI INT16 DoDataLabels(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc position,
                         AxisSpace **spaces, INT16 stringItem);
KXAPI INT16 DoDataLabelsSpecial(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc position,
                                AxisSpace **spaces, INT16 unused, INT16 seriesCount);
KXAPI INT16 DoGroupDataLabels(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc position,
                              AxisSpace **spaces, INT16 unused);
KXAPI INT16 DoErrorBars(Graph *graph, DrawEnvironment *env, DataAccess *access, VzErrorBarProc position,
                        AxisSpace **spaces, INT16 orientation);

/* The colour legend (objects 6 frame, 7 sample line, 8 marker, 9 text, 402
 * title). Positions of PlaceDefaultLegend: 0 right edge, 1 left edge, 2
 * bottom. GetLegendLayoutInformation answers 1 when the box holds the grid,
 * 0 when it was grown, 8 (outputs untouched) when no legend can be built;
 * the origin is two INT32. */
typedef struct LegendClass LegendClass;
KXAPI INT16 DoColorLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 kind);

/* Pie charts: one pie of the first group, or a grid of every group's pie. */
KXAPI INT16 PieDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                    INT16 bottom);
KXAPI INT16 MPieDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                     INT16 bottom);
/* A pie whose detached (else first) slice is broken down into a
 * percent-stacked bar beside it; the bar's binding and fields are
 * restored on every return. */
KXAPI INT16 PieBarDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top,
                       INT16 right, INT16 bottom);
/* A special map in the frame (left, top, right, bottom): one cell per
 * value in the colour of its band, series as rows from the top, groups as
 * columns; the key in the legend rectangle. For hosts: the bound data
 * must have had its limits found (FindLimits). 16 without series or
 * groups. */
KXAPI INT16 SpecMap2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top,
                      INT16 right, INT16 bottom);
KXAPI INT16 GetDTXTPosSpec(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                           Box16 *box, char *text, INT16 options, INT16 barSlot);
/* A series' sample slice label (the value 1000) into 512 bytes; 0. */
KXAPI INT16 GetFeelerLabel(Graph *graph, DataAccess *access, INT16 series, INT16 group, char *text);
KXAPI INT16 PlaceDefaultLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 position);

/* Default placement of the titles, legend, axis titles and plot frame, by
 * measuring a dry run. Flags: 0x0001 second pass, 0x0002 title, 0x0004
 * subtitle, 0x0008 footnote, 0x0010/0x0020/0x0040 Y1/Y2/X1 titles, 0x0100
 * legend at the given position (0 right, 1 left, 2 bottom), 0x0200 room
 * for the value-axis labels, 0x0400 room for the second value axis (the
 * report charts name it "x-axis labels"), 0x0800 category labels, 0x1000
 * reset the sizes first, 0x2000 data labels, 0x4000 force, 0x8000 with
 * 0x1000 a fuller data-label reset. Answers 0, or the data binding's
 * status. KX_PlaceDefaultElements measures on a scratch image of the
 * given size (640 x 480 when either is below 1); 8 when it cannot be made. */
KXAPI INT16 PlaceDefaultElements(DrawEnvironment *env, Graph *graph, INT16 flags, INT16 legendPosition);
KXAPI INT16 KX_PlaceDefaultElements(Graph *graph, INT16 flags, INT16 legendPosition, INT16 width, INT16 height);
/* The plot frame united with the labels drawn around it; 1 when any label
 * was found. */
KXAPI INT16 GetSuperFrameBounds(Graph *graph, DrawEnvironment *env, Rect32 *bounds);
/* Pulls the frame back inside -16000..16000; 1 when it moved. */
KXAPI INT16 AdjustToKeepChartOnScreen(DrawEnvironment *env, Graph *graph);
KXAPI INT16 RecalcLegend(DrawEnvironment *env, Graph *graph);
KXAPI INT16 GetLegendLayoutInformation(DrawEnvironment *env, Graph *graph, Box16 *box, INT16 *cellWidth,
                                       INT16 *cellHeight, INT16 *xOffset, INT16 *yOffset, INT32 *origin);
KXAPI INT16 InitLegendClass(Graph *graph, DataAccess *access, LegendClass *legend, INT16 kind);
KXAPI void FreeLegendClass(Graph *graph, LegendClass *legend);

/* Annotation shapes (virtual coordinates, y up); each ends with the
 * detection tail. The two ignored arguments are the font size and style. */
KXAPI INT16 DrawAnArrow(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 tailX, INT16 tailY,
                        INT16 tipX, INT16 tipY, REAL headLength, INT16 headHalfWidth, INT16 neckLength,
                        INT16 neckHalfWidth, INT16 notch, INT16 tailHalfWidth, INT16 objectId, INT16 series,
                        INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawArrowHead(DrawEnvironment *env, LineInst *line, INT16 farX, INT16 farY, INT16 tipX, INT16 tipY,
                          INT16 length, INT16 objectId, INT16 series, INT16 group, void *extra,
                          INT16 extraLength);
KXAPI INT16 DrawTxt(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left, INT16 top,
                    INT16 right, INT16 bottom, INT16 size, INT16 style, const char *text, INT16 objectId,
                    INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left, INT16 top,
                     INT16 right, INT16 bottom, INT16 size, INT16 style, const char *text, INT16 insetLeft,
                     INT16 insetTop, INT16 insetRight, INT16 insetBottom, INT16 objectId, INT16 series,
                     INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawBalloon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left,
                        INT16 top, INT16 pointerX, INT16 pointerY, INT16 size, INT16 style, const char *text,
                        INT16 insetLeft, INT16 insetTop, INT16 insetRight, INT16 insetBottom,
                        INT16 widthPct, INT16 heightPct, INT16 pointerBase, INT16 objectId, INT16 series,
                        INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 DrawDblTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font,
                        AreaInst *outerArea, LineInst *outerLine, INT16 left, INT16 top, INT16 right,
                        INT16 bottom, INT16 size, INT16 style, const char *text, INT16 insetLeft,
                        INT16 insetTop, INT16 insetRight, INT16 insetBottom, INT16 gap, INT16 objectId,
                        INT16 series, INT16 group, void *extra, INT16 extraLength);
KXAPI INT16 Draw3DTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, AreaInst *sideArea,
                       LineInst *sideLine, INT16 left, INT16 top, INT16 right, INT16 bottom, INT16 size,
                       INT16 style, const char *text, INT16 insetLeft, INT16 insetTop, INT16 insetRight,
                       INT16 insetBottom, INT16 depth, INT16 objectId, INT16 series, INT16 group, void *extra,
                       INT16 extraLength);
/* The text's '/' separate the entries; the caller's text is not changed. */
KXAPI INT16 DrawTChart(DrawEnvironment *env, Graph *graph, AreaInst *area, LineInst *line, FontInst *font,
                       AreaInst *markerArea, LineInst *markerLine, INT16 left, INT16 top, INT16 right,
                       INT16 bottom, INT16 size, INT16 style, const char *text, INT16 inset, INT16 unused,
                       INT16 markerShare, INT16 gap, INT16 markerShape, INT16 objectId, INT16 series,
                       INT16 group, void *extra, INT16 extraLength);
/* Pads a rectangle by the effect offsets of a detection node's three
 * instruments; nothing for a null or stale reference. */
KXAPI void SFX_PadRect(Rect32 *rect, const DetNodeRef *ref);

#ifdef __cplusplus
}
#endif

#endif /* KX_VZSDK_H */
