// The DrawEnvironment record: one output device, its mapping between the
// virtual space and the destination rectangle, its port and the table of
// drawing procedures the exported dispatchers call.
#pragma once

#include <gd.h>

#include <cstddef>

#include "graph.h"
#include "kx_vzsdk.h"

// ---- Drawing procedures ------------------------------------------------
// Every primitive ends with the detection tail: object id, series, group,
// extra detection data and its byte length.
#define VZ_DET_TAIL INT16 objectId, INT16 series, INT16 group, void *extra, INT16 extraLength

typedef INT16 (*DrawLineProc)(DrawEnvironment *, LineInst *, INT16, INT16, INT16, INT16, VZ_DET_TAIL);
typedef INT16 (*DrawRectProc)(DrawEnvironment *, AreaInst *, LineInst *, INT16, INT16, INT16, INT16,
                              VZ_DET_TAIL);
typedef INT16 (*DrawRoundedRectProc)(DrawEnvironment *, AreaInst *, LineInst *, const Rect32 *, INT16,
                                     INT16, VZ_DET_TAIL);
typedef INT16 (*DrawSliceProc)(DrawEnvironment *, AreaInst *, LineInst *, const Rect32 *, const Point32 *,
                               const Point32 *, INT16, VZ_DET_TAIL);
typedef INT16 (*DrawSliceFaceProc)(DrawEnvironment *, AreaInst *, LineInst *, const Rect32 *,
                                   const Point32 *, INT16, INT16, VZ_DET_TAIL);
typedef INT16 (*DrawSliceCrustProc)(DrawEnvironment *, AreaInst *, LineInst *, const Rect32 *,
                                    const Point32 *, const Point32 *, INT16, INT16, VZ_DET_TAIL);
typedef INT16 (*DrawArcProc)(DrawEnvironment *, LineInst *, const Rect32 *, const Point32 *,
                             const Point32 *, VZ_DET_TAIL);
typedef INT16 (*DrawPolyProc)(DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16,
                              const INT16 *, VZ_DET_TAIL);
typedef INT16 (*DrawLabelProc)(DrawEnvironment *, FontInst *, const Box16 *, const char *, VZ_DET_TAIL);
typedef INT16 (*DrawParaProc)(DrawEnvironment *, FontInst *, AreaInst *, LineInst *, const Box16 *,
                              const char *, VZ_DET_TAIL);
typedef INT16 (*DrawRotLabelProc)(DrawEnvironment *, FontInst *, const Box16 *, const char *, void *,
                                  Box16 *, VZ_DET_TAIL);
typedef INT16 (*DrawCharacterProc)(DrawEnvironment *, INT16, INT16, INT16);
typedef INT16 (*DrawExtTextProc)(DrawEnvironment *, INT16, INT16, INT16, const Rect32 *, const char *,
                                 INT16, const INT16 *);
typedef INT16 (*SetFontProc)(DrawEnvironment *, FontInst *, void *, Box16 *);
typedef INT16 (*SetFontColorsProc)(DrawEnvironment *, FontInst *);
typedef INT16 (*SetAreaColorsProc)(DrawEnvironment *, AreaInst *);
typedef INT16 (*SetLineColorsProc)(DrawEnvironment *, LineInst *);
typedef INT16 (*GenericDrawProc)(DrawEnvironment *, void *, void *, void *, void *, void *);

// The 22 slots, in slot order.
struct DrawProcs {
    DrawLineProc drawLine;                 // 0
    DrawRectProc drawRect;                 // 1
    DrawRoundedRectProc drawRoundedRect;   // 2
    DrawRectProc drawEllipse;              // 3
    DrawSliceProc drawSlice;               // 4
    DrawSliceFaceProc drawSliceFace;       // 5
    DrawSliceCrustProc drawSliceCrust;     // 6
    DrawSliceCrustProc drawSliceRing;      // 7
    DrawArcProc drawArc;                   // 8
    DrawPolyProc drawPolygon;              // 9
    DrawPolyProc drawPolyline;             // 10
    DrawLabelProc drawLabel;               // 11
    void *slot12;                          // never filled
    DrawParaProc drawPara;                 // 13
    DrawRotLabelProc drawRotLabel;         // 14
    DrawCharacterProc drawCharacter;       // 15
    DrawExtTextProc drawExtText;           // 16
    SetFontColorsProc setFontColors;       // 17
    SetAreaColorsProc setAreaColors;       // 18
    SetLineColorsProc setLineColors;       // 19
    SetFontProc setFont;                   // 20
    GenericDrawProc genericDrawFunction;   // 21
};
static_assert(sizeof(DrawProcs) == 22 * sizeof(void *));

// Called with a node's arguments before it is recorded; 0 refuses the node.
typedef INT16 (*DetHookProc)(DrawEnvironment *env, INT16 kind, INT16 objectId, INT16 series,
                             INT16 group, INT16 extraLength, const void *extra, AreaInst *area,
                             LineInst *line, FontInst *font, const void *shape);

enum { kPortKindPainting = 1, kPortKindExport = 2, kPortKindNoCurPort = 3, kPortKindLast = 5 };
enum { kProcsRaster = 0, kProcsDetection = 1, kProcsRasterExport = 2 };

struct DrawEnvironment {
    INT16 nErrorID;     // same place as in Graph, so xReportError takes either
    INT16 nErrorClass;
    INT16 nPortKind;
    Rect32 virtRect;
    Rect32 destRect;
    INT16 measurements[2];    // width, height: divisors of the pv and vp scalings
    MEMHDL *phDetList;        // where drawing records detection nodes
    FontMaster *pFontMaster;  // the font master of the graph being drawn
    // 16.16 factors between the two rectangles; 0 until a rectangle is set.
    INT32 fxVirtToDestX;
    INT32 fxVirtToDestY;
    INT32 fxDestToVirtX;
    INT32 fxDestToVirtY;
    INT16 nDrawProcsMode;
    DrawProcs drawProcs;
    DetHookProc pfnDetHook;
    INT16 nPenMode;          // 1: the raster procedures XOR lines with their colour
    Rect32 frameRect;
    Rect32 backgroundRect;
    Graph *pGraph;
    INT32 gdAreaColor;
    INT32 gdLineColor;
    INT32 gdFontColor;
    gdFontPtr gdFont;
    gdImagePtr gdBrush;       // square brush of wide lines
    gdImagePtr gdTile;        // 8 x 8 tile of hatched areas
    char ttFontPath[256];
    REAL ttPointSize;
    REAL ttAngle;
    INT16 bTrueType;
    void *curPort;
    void *port;               // a gdImagePtr for the raster procedures
    AreaInst lastArea;
    LineInst lastLine;
    INT16 globalFont[3];      // kept for the host, compared by best-fit measuring
    INT16 bMeasureText;
    // Whether lastArea and lastLine hold a selection: an all-zero instrument
    // (solid black) must not pass for the cleared cache.
    INT16 bLastAreaSet;
    INT16 bLastLineSet;
    // The installed file that ttFontPath resolved to (absolute), and the
    // request the current font was chosen for, so that selecting the same
    // font again skips the file lookup.
    char ttFontFile[1024];
    INT16 bFontChosen;
    char chosenFace[33];
    INT16 bChosenHasFace;
    INT16 chosenStyle;
    INT16 chosenSize;
    REAL chosenPointSize;
    REAL chosenAngle;
    char chosenDefaultName[264];
    char chosenDefaultPath[264];
};

static_assert(offsetof(DrawEnvironment, nErrorID) == 0 &&
              offsetof(DrawEnvironment, nErrorClass) == 2);

namespace vzdevice {

// Records a detection node in the list *env->phDetList; see de_detect.cpp.
// `shape` holds the kind's shape record (`shapeBytes` long); for the point
// list kinds 6, 18 and 22 it is the address of the PolyHandle. When the
// answer is 0 the node has taken over (kind 6) or freed (kind 18) that
// list; on 8 the caller still owns it.
INT16 InsertDetNode(DrawEnvironment *env, INT16 kind, INT16 objectId, INT16 series, INT16 group,
                    INT16 extraLength, const void *extra, AreaInst *area, LineInst *line,
                    FontInst *third, const void *shape, INT32 shapeBytes);

// The raster procedures of modes 0 and 2, from the raster device module.
const DrawProcs &RasterDrawProcs();
// The detection-only procedures of mode 1.
const DrawProcs &DetectionDrawProcs();

// Fonts of the raster device: the font cache of the TrueType rasteriser is
// set up at library start and shut down at its end.
void StartFonts();
void EndFonts();

}  // namespace vzdevice
