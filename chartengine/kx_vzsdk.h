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

/* ---- Draw environment (the part the core reads) ----------------------- */

KXAPI INT16 DEGetVirtRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 DEGetDestRect(DrawEnvironment *env, Rect32 *rect);
KXAPI INT16 FiniDraw(void);

#ifdef __cplusplus
}
#endif

#endif /* KX_VZSDK_H */
