// The one road from the report charts into the chart engine. Every engine
// call a chart makes goes through here, so a call with a handle that a
// failed allocation left null is skipped (answered with the engine's
// no-graph status) instead of reaching the engine, and a test can watch the
// calls on their way.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "core/vz_codes.h"
#include "kx_vzsdk.h"

namespace ChartEngine {

// What a call with a null graph, environment or list is answered.
constexpr INT16 kNoGraph = vzcodes::kOutOfMemory;
// An attribute value smaller than the engine reads for its code.
constexpr INT16 kBadValue = vzcodes::kBadArgument;
// A field a call does not have.
constexpr int kNone = INT_MIN;

// One call as it went to the engine (or was skipped).
struct Call {
  std::string function;
  int object = kNone;
  int series = kNone;
  int group = kNone;
  int code = kNone;
  // The value bytes the engine read (setters) or wrote (getters).
  std::vector<BYTE> value;
  bool skipped = false;
};

// A test's view of the calls: logs each one, still forwards it to the
// engine, and can make an allocation fail.
class Recorder {
public:
  // The allocation nSkip allocations from now fails (0: the next one).
  void FailAllocation(int nSkip = 0) { m_nFailIn = nSkip; }
  // The calls of one function, in order.
  std::vector<Call> CallsOf(const std::string &function) const;
  void Clear() { calls.clear(); }

  // Counts an allocation down; true for the one that is to fail.
  bool TakeAllocation() { return m_nFailIn >= 0 && m_nFailIn-- == 0; }

  std::vector<Call> calls;

private:
  int m_nFailIn = -1;
};

// The engine's value-axis scale record and the attributes that take it:
// the manual flag, then the larger bound first.
#pragma pack(push, 1)
struct ScaleRecord {
  INT16 nManual;
  double dMax;
  double dMin;
};
#pragma pack(pop)
static_assert(sizeof(ScaleRecord) == 18);
constexpr INT16 kAttrScaleX = 92;
constexpr INT16 kAttrScale = 93;
constexpr INT16 kAttrScale2 = 94;
constexpr INT16 kAttrScale3d = 303;

// Installs a recorder (null: none); the previous one.
Recorder *SetRecorder(Recorder *pRecorder);

Graph *AllocGraph();
void FreeGraph(Graph *&pGraph);
DrawEnvironment *AllocDrawEnv(void *pPort, INT16 nPortKind);
void FreeDrawEnv(DrawEnvironment *&pEnv);
SelList *AllocSelList();
void FreeSelList(SelList *&pList);

INT16 SetDataInfo(Graph *pGraph, const GraphDataInfo &info);
INT16 GetDataInfo(Graph *pGraph, GraphDataInfo &info);
// The series and group counts; 0 and 0 without a graph.
INT16 GetSeriesGroupCount(Graph *pGraph, INT16 nWithHidden, INT16 &nSeries, INT16 &nGroups);
INT16 MakeRisers(Graph *pGraph, INT16 nCount);
INT16 LoadTemplateFile(Graph *pGraph, INT32 nFlags, const char *pszPath);

// Graph-wide attributes (null selection). A value smaller than the engine
// reads for the code is refused with kBadValue.
INT16 SetAttrSL(Graph *pGraph, INT16 nCode, const void *pValue, size_t nSize);
INT16 GetAttrSL(Graph *pGraph, INT16 nCode, void *pValue, size_t nSize);
INT16 SetAttrSI(Graph *pGraph, INT16 nCode, const void *pValue, size_t nSize);
INT16 SetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, const void *pValue,
                 size_t nSize);
INT16 GetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, void *pValue,
                 size_t nSize);
// An attribute of an object on a layer (the statistic lines' form).
INT16 SetLayerAttr(Graph *pGraph, INT16 nLayer, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode,
                   const void *pValue, size_t nSize);

// A number in the width the engine takes for the code (2 or 4 bytes).
INT16 SetNumberSL(Graph *pGraph, INT16 nCode, INT32 nValue);
INT16 SetNumberSI(Graph *pGraph, INT16 nCode, INT32 nValue);

template <class T> INT16 SetAttrSL(Graph *pGraph, INT16 nCode, const T &value) {
  return SetAttrSL(pGraph, nCode, &value, sizeof value);
}
template <class T> INT16 GetAttrSL(Graph *pGraph, INT16 nCode, T &value) {
  return GetAttrSL(pGraph, nCode, &value, sizeof value);
}
template <class T> INT16 SetAttrSI(Graph *pGraph, INT16 nCode, const T &value) {
  return SetAttrSI(pGraph, nCode, &value, sizeof value);
}
template <class T>
INT16 SetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, const T &value) {
  return SetObjAttr(pGraph, nObject, nSeries, nGroup, nCode, &value, sizeof value);
}
template <class T>
INT16 GetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, T &value) {
  return GetObjAttr(pGraph, nObject, nSeries, nGroup, nCode, &value, sizeof value);
}

INT16 SetPortInfo(DrawEnvironment *pEnv, void *pPort, INT16 nKind);
// Kind 0 and a null port without an environment.
INT16 GetPortInfo(DrawEnvironment *pEnv, void *&pPort, INT16 &nKind);
INT16 SetDestRect(DrawEnvironment *pEnv, const Rect32 &rect);
INT16 GetDestRect(DrawEnvironment *pEnv, Rect32 &rect);
// A device height in the engine's units (unchanged without an environment).
INT16 ScaleHeightToEngine(DrawEnvironment *pEnv, INT16 nHeight);
INT16 FindDetNode(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, DetNodeRef &ref);
INT16 ComputeScale(ScaleRequest &request);
INT16 SetScrollPos(Graph *pGraph, INT16 nPosition);
INT16 PreCalc(Graph *pGraph, INT16 nRows, INT16 nCols);
INT16 StopPreCalc(Graph *pGraph);

// The drawing: begin and end on the environment, the default face and font
// folder, the export into a RAM file (counted as an allocation, so a test
// can make it fail), its bytes and its release.
INT16 BeginDraw(DrawEnvironment *pEnv);
INT16 EndDraw(DrawEnvironment *pEnv);
INT16 SetDefaultFontName(const char *pszName);
INT16 SetDefaultFontPath(const char *pszPath);
INT16 ExportToRamFile(Graph *pGraph, RamFile *&pFile, INT32 &nSize, INT16 nWidth, INT16 nHeight,
                      INT16 nWithFileHeader);
const BYTE *RamFileBytes(RamFile *pFile);
void FreeRam(RamFile *&pFile);
INT16 RebuildSelection(Graph *pGraph, SelList *pList);
INT16 CalcSelectionHandles(DrawEnvironment *pEnv, SelList *pList);

// A count held to what the engine's 16-bit counts can carry.
INT16 HoldCount(int nCount);

// Between device and virtual units on the environment (unchanged without
// one; ScaleHeightToEngine is the device-to-virtual height), the rectangle
// forms in place.
INT16 ScaleWidthToEngine(DrawEnvironment *pEnv, INT16 nWidth);
INT16 VirtualToDeviceHeight(DrawEnvironment *pEnv, INT16 nHeight);
void VirtualToDeviceRect(DrawEnvironment *pEnv, Rect32 &rect);
void DeviceToVirtualRect(DrawEnvironment *pEnv, Rect32 &rect);
// The engine places (and sizes) the elements the flags name.
INT16 PlaceDefaultElements(Graph *pGraph, INT16 nFlags, INT16 nLegend, INT16 nWidth, INT16 nHeight);
INT16 SetRiserDetNodeLimit(Graph *pGraph, INT16 nLimit);

}  // namespace ChartEngine
