/*
 * Forwards calls to the chart engine, noting each in the installed recorder before the engine
 * runs. Log appends an entry and hands back a pointer to it, LogBytes adds the value bytes, and a
 * null handle is then answered here instead of being passed on. Attribute setters and getters
 * share one template, Attribute, which also checks the caller's byte count against the engine's
 * size for the code. The allocation wrappers and the RAM file export first ask the recorder
 * whether this one is to fail. The recorder pointer is the only state shared; without one the
 * calls go through unlogged.
 */
#include "ChartEngine.h"

#include <algorithm>
#include <cstring>

namespace ChartEngine {

namespace {

// Not owned: SetRecorder only swaps the pointer, so whoever installs a recorder keeps it alive
// until another, or null, replaces it.
Recorder *g_pRecorder = nullptr;

// kNone is INT_MIN, outside the INT16 range, so a field left unset can't be mistaken for a real
// code or index, 0 and -1 included. Callers fill this by position as object, series, group, code,
// so the member order matters.
struct Fields {
  int object = kNone;
  int series = kNone;
  int group = kNone;
  int code = kNone;
};

// The pointer goes into the recorder's vector, so the next Log or a Clear can leave it dangling;
// use it only within the wrapper that asked. It is null without a recorder, which LogBytes
// accepts.
Call *Log(const char *pszFunction, const Fields &fields = {}, bool bSkipped = false) {
  if (!g_pRecorder)
    return nullptr;
  Call call;
  call.function = pszFunction;
  call.object = fields.object;
  call.series = fields.series;
  call.group = fields.group;
  call.code = fields.code;
  call.skipped = bSkipped;
  g_pRecorder->calls.push_back(std::move(call));
  return &g_pRecorder->calls.back();
}

// Copies the bytes, so the entry stays readable after the caller's buffer is gone. A null entry or
// value leaves nothing logged.
void LogBytes(Call *pCall, const void *pValue, size_t nSize) {
  if (pCall && pValue)
    pCall->value.assign(static_cast<const BYTE *>(pValue), static_cast<const BYTE *>(pValue) + nSize);
}

// Asking counts as one allocation, so a wrapper must ask exactly once. After FailAllocation(1) the
// first ask gives false, the second true, and later ones false again because the countdown has
// dropped to -1.
bool FailsNow() { return g_pRecorder && g_pRecorder->TakeAllocation(); }

// The bytes the engine moves for a code: its fixed size when it has one,
// else what the caller holds. 0 when the caller holds fewer than that.
size_t ValueSize(INT16 nCode, size_t nSize) {
  const INT16 nEngine = GetAttrSize(nCode);
  if (nEngine <= 0)
    return nSize;
  // With an engine size of 4, a caller holding 6 bytes moves 4, and one holding 2 moves 0, which
  // Attribute refuses.
  return nSize < size_t(nEngine) ? 0 : size_t(nEngine);
}

// A value the caller holds too few bytes of is never handed on: the engine
// would read or write past it.
template <class Engine>
INT16 Attribute(const char *pszFunction, Graph *pGraph, const Fields &fields, void *pValue, size_t nSize,
                bool bGetter, Engine engine) {
  const size_t nMoved = ValueSize(INT16(fields.code), nSize);
  // The engine call carries a pointer but no size, so this is the last point where a short buffer
  // can be caught. When the graph is missing too, kNoGraph is the answer rather than kBadValue.
  if (!pGraph || !nMoved) {
    Call *pCall = Log(pszFunction, fields, true);
    // A refused setter still logs what the caller offered; a refused getter has nothing to log
    // because its buffer was never filled.
    if (!bGetter)
      LogBytes(pCall, pValue, nSize);
    return pGraph ? kBadValue : kNoGraph;
  }
  Call *pCall = Log(pszFunction, fields);
  // Setter bytes are taken before the engine runs, to show what it was given; getter bytes are
  // taken afterwards, whatever status it returned.
  if (!bGetter)
    LogBytes(pCall, pValue, nMoved);
  const INT16 nResult = engine();
  if (bGetter)
    LogBytes(pCall, pValue, nMoved);
  return nResult;
}

}  // namespace

// Returns copies, so the result survives a later Clear or further calls.
std::vector<Call> Recorder::CallsOf(const std::string &function) const {
  std::vector<Call> out;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
               [&](const Call &c) { return c.function == function; });
  return out;
}

// The previous recorder comes back so that a caller can put it in place again when done.
Recorder *SetRecorder(Recorder *pRecorder) {
  Recorder *pOld = g_pRecorder;
  g_pRecorder = pRecorder;
  return pOld;
}

Graph *AllocGraph() {
  // Decided before logging, so that the entry for a forced failure is marked skipped. The null
  // returned is what the other wrappers later answer with kNoGraph.
  const bool bFail = FailsNow();
  Log("AllocGraphPtr", {}, bFail);
  return bFail ? nullptr : AllocGraphPtr();
}

// Takes the pointer by reference and nulls it, so a second call frees nothing and is merely logged
// as skipped.
void FreeGraph(Graph *&pGraph) {
  Log("FreeGraphPtr", {}, !pGraph);
  if (pGraph)
    FreeGraphPtr(pGraph);
  pGraph = nullptr;
}

DrawEnvironment *AllocDrawEnv(void *pPort, INT16 nPortKind) {
  const bool bFail = FailsNow();
  Log("AllocDrawEnvPtr", {}, bFail);
  return bFail ? nullptr : AllocDrawEnvPtr(pPort, nPortKind);
}

void FreeDrawEnv(DrawEnvironment *&pEnv) {
  Log("FreeDrawEnvPtr", {}, !pEnv);
  if (pEnv)
    FreeDrawEnvPtr(pEnv);
  pEnv = nullptr;
}

SelList *AllocSelList() {
  const bool bFail = FailsNow();
  Log("Select_AllocList", {}, bFail);
  return bFail ? nullptr : Select_AllocList();
}

void FreeSelList(SelList *&pList) {
  Log("Select_FreeList", {}, !pList);
  if (pList)
    Select_FreeList(pList);
  pList = nullptr;
}

INT16 SetDataInfo(Graph *pGraph, const GraphDataInfo &info) {
  Call *pCall = Log("SetGraphDataInfo", {}, !pGraph);
  LogBytes(pCall, &info, sizeof info);
  return pGraph ? SetGraphDataInfo(pGraph, &info) : kNoGraph;
}

INT16 GetDataInfo(Graph *pGraph, GraphDataInfo &info) {
  Call *pCall = Log("GetGraphDataInfo", {}, !pGraph);
  // Without a graph the caller's info stays as it was, unlike GetSeriesGroupCount or GetDestRect,
  // which clear their outputs first.
  if (!pGraph)
    return kNoGraph;
  const INT16 nResult = GetGraphDataInfo(pGraph, &info);
  LogBytes(pCall, &info, sizeof info);
  return nResult;
}

INT16 GetSeriesGroupCount(Graph *pGraph, INT16 nWithHidden, INT16 &nSeries, INT16 &nGroups) {
  // Cleared first, so a caller that ignores the status and loops over the counts does nothing
  // without a graph.
  nSeries = nGroups = 0;
  Log("GetSGCount", {}, !pGraph);
  return pGraph ? GetSGCount(pGraph, nWithHidden, &nSeries, &nGroups) : kNoGraph;
}

INT16 MakeRisers(Graph *pGraph, INT16 nCount) {
  Call *pCall = Log("CreateRisers", {}, !pGraph);
  LogBytes(pCall, &nCount, sizeof nCount);
  return pGraph ? CreateRisers(pGraph, nCount) : kNoGraph;
}

INT16 LoadTemplateFile(Graph *pGraph, INT32 nFlags, const char *pszPath) {
  Call *pCall = Log("Load_TIFFGraph", {}, !pGraph);
  if (pszPath)
    LogBytes(pCall, pszPath, std::strlen(pszPath));
  return pGraph ? Load_TIFFGraph(pGraph, nFlags, pszPath) : kNoGraph;
}

INT16 SetAttrSL(Graph *pGraph, INT16 nCode, const void *pValue, size_t nSize) {
  // Attribute has one void pointer for both directions, so the const is dropped here; with bGetter
  // false the template only reads through it.
  void *p = const_cast<void *>(pValue);
  Fields fields;
  fields.code = nCode;
  return Attribute("SetGraphAttrSL", pGraph, fields, p, nSize, false,
                   [&] { return SetGraphAttrSL(pGraph, nullptr, nCode, p); });
}

INT16 GetAttrSL(Graph *pGraph, INT16 nCode, void *pValue, size_t nSize) {
  Fields fields;
  fields.code = nCode;
  return Attribute("GetGraphAttrSL", pGraph, fields, pValue, nSize, true,
                   [&] { return GetGraphAttrSL(pGraph, nullptr, nCode, pValue); });
}

INT16 SetAttrSI(Graph *pGraph, INT16 nCode, const void *pValue, size_t nSize) {
  void *p = const_cast<void *>(pValue);
  Fields fields;
  fields.code = nCode;
  return Attribute("SetGraphAttrSI", pGraph, fields, p, nSize, false,
                   [&] { return SetGraphAttrSI(pGraph, nullptr, nCode, p); });
}

INT16 SetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, const void *pValue,
                 size_t nSize) {
  void *p = const_cast<void *>(pValue);
  return Attribute("SetObjectAttr", pGraph, {nObject, nSeries, nGroup, nCode}, p, nSize, false,
                   [&] { return SetObjectAttr(pGraph, nObject, nSeries, nGroup, nCode, p); });
}

INT16 GetObjAttr(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode, void *pValue,
                 size_t nSize) {
  return Attribute("GetObjectAttr", pGraph, {nObject, nSeries, nGroup, nCode}, pValue, nSize, true,
                   [&] { return GetObjectAttr(pGraph, nObject, nSeries, nGroup, nCode, pValue); });
}

// The layer goes to the engine but not into Fields, so a recorded entry doesn't tell two layers
// apart.
INT16 SetLayerAttr(Graph *pGraph, INT16 nLayer, INT16 nObject, INT16 nSeries, INT16 nGroup, INT16 nCode,
                   const void *pValue, size_t nSize) {
  void *p = const_cast<void *>(pValue);
  return Attribute("SetGraphAttr", pGraph, {nObject, nSeries, nGroup, nCode}, p, nSize, false,
                   [&] { return SetGraphAttr(pGraph, nLayer, nObject, nSeries, nGroup, nCode, p); });
}

namespace {

// A code of size 2 gets only the low 16 bits, so its value must fit an INT16; other codes are
// offered four bytes. Attribute still refuses the number if the code's fixed size is larger than
// that.
template <class Setter> INT16 SetNumber(INT16 nCode, INT32 nValue, Setter setter) {
  if (GetAttrSize(nCode) == 2) {
    const INT16 nShort = INT16(nValue);
    return setter(&nShort, sizeof nShort);
  }
  return setter(&nValue, sizeof nValue);
}

}  // namespace

INT16 SetNumberSL(Graph *pGraph, INT16 nCode, INT32 nValue) {
  return SetNumber(nCode, nValue, [&](const void *p, size_t n) { return SetAttrSL(pGraph, nCode, p, n); });
}

INT16 SetNumberSI(Graph *pGraph, INT16 nCode, INT32 nValue) {
  return SetNumber(nCode, nValue, [&](const void *p, size_t n) { return SetAttrSI(pGraph, nCode, p, n); });
}

INT16 SetPortInfo(DrawEnvironment *pEnv, void *pPort, INT16 nKind) {
  Call *pCall = Log("DESetPortInfo", {}, !pEnv);
  LogBytes(pCall, &nKind, sizeof nKind);
  return pEnv ? DESetPortInfo(pEnv, pPort, nKind) : kNoGraph;
}

INT16 GetPortInfo(DrawEnvironment *pEnv, void *&pPort, INT16 &nKind) {
  // Both outputs are cleared before the null check. Only the kind is logged, not the port.
  pPort = nullptr;
  nKind = 0;
  Call *pCall = Log("DEGetPortInfo", {}, !pEnv);
  if (!pEnv)
    return kNoGraph;
  const INT16 nResult = DEGetPortInfo(pEnv, &pPort, &nKind);
  LogBytes(pCall, &nKind, sizeof nKind);
  return nResult;
}

INT16 SetDestRect(DrawEnvironment *pEnv, const Rect32 &rect) {
  Call *pCall = Log("DESetDestRect", {}, !pEnv);
  LogBytes(pCall, &rect, sizeof rect);
  return pEnv ? DESetDestRect(pEnv, &rect) : kNoGraph;
}

INT16 GetDestRect(DrawEnvironment *pEnv, Rect32 &rect) {
  rect = Rect32{0, 0, 0, 0};
  Call *pCall = Log("DEGetDestRect", {}, !pEnv);
  if (!pEnv)
    return kNoGraph;
  const INT16 nResult = DEGetDestRect(pEnv, &rect);
  LogBytes(pCall, &rect, sizeof rect);
  return nResult;
}

INT16 ScaleHeightToEngine(DrawEnvironment *pEnv, INT16 nHeight) {
  Log("dvScaleHeight", {}, !pEnv);
  // Without an environment there is no device to scale from.
  return pEnv ? dvScaleHeight(pEnv, nHeight) : nHeight;
}

// Without a graph the answer is 0, not kNoGraph, and ref is left cleared.
INT16 FindDetNode(Graph *pGraph, INT16 nObject, INT16 nSeries, INT16 nGroup, DetNodeRef &ref) {
  ref = DetNodeRef{0, nullptr, 0};
  Log("GetDetNode", {nObject, nSeries, nGroup, kNone}, !pGraph);
  return pGraph ? GetDetNode(pGraph, nObject, nSeries, nGroup, 0, &ref) : 0;
}

// There is no handle to be null, so this call is never skipped. The request is logged before the
// engine sees it, so the entry holds the input.
INT16 ComputeScale(ScaleRequest &request) {
  Call *pCall = Log("DetermineScale");
  LogBytes(pCall, &request, sizeof request);
  return DetermineScale(&request);
}

INT16 SetScrollPos(Graph *pGraph, INT16 nPosition) {
  Call *pCall = Log("SetScrollPosition", {}, !pGraph);
  LogBytes(pCall, &nPosition, sizeof nPosition);
  return pGraph ? SetScrollPosition(pGraph, nPosition) : kNoGraph;
}

INT16 PreCalc(Graph *pGraph, INT16 nRows, INT16 nCols) {
  Call *pCall = Log("PreCalcCurves", {}, !pGraph);
  const INT16 counts[2] = {nRows, nCols};
  LogBytes(pCall, counts, sizeof counts);
  return pGraph ? PreCalcCurves(pGraph, nRows, nCols) : kNoGraph;
}

INT16 StopPreCalc(Graph *pGraph) {
  Log("StopPreCalc", {}, !pGraph);
  // The leading :: is needed: inside this namespace the plain name finds this wrapper, which would
  // call itself without end.
  return pGraph ? ::StopPreCalc(pGraph) : kNoGraph;
}

INT16 BeginDraw(DrawEnvironment *pEnv) {
  Log("DrawBegin", {}, !pEnv);
  return pEnv ? DrawBegin(pEnv) : kNoGraph;
}

INT16 EndDraw(DrawEnvironment *pEnv) {
  Log("DrawEnd", {}, !pEnv);
  return pEnv ? DrawEnd(pEnv) : kNoGraph;
}

INT16 SetDefaultFontName(const char *pszName) {
  Call *pCall = Log("GloSetDefaultFontName");
  if (pszName)
    LogBytes(pCall, pszName, std::strlen(pszName));
  return GloSetDefaultFontName(pszName);
}

INT16 SetDefaultFontPath(const char *pszPath) {
  Call *pCall = Log("GloSetDefaultFontPath");
  if (pszPath)
    LogBytes(pCall, pszPath, std::strlen(pszPath));
  return GloSetDefaultFontPath(pszPath);
}

INT16 ExportToRamFile(Graph *pGraph, RamFile *&pFile, INT32 &nSize, INT16 nWidth, INT16 nHeight,
                      INT16 nWithFileHeader) {
  // Cleared up front, so both early returns leave a null file and size 0.
  pFile = nullptr;
  nSize = 0;
  // Counted even when the graph is null, so a skipped export still uses up one step of the
  // recorder's countdown. The null graph is then answered ahead of a planned failure.
  const bool bFail = FailsNow();
  Call *pCall = Log("ExportBMPtoRamFile", {}, !pGraph || bFail);
  const INT16 size[2] = {nWidth, nHeight};
  LogBytes(pCall, size, sizeof size);
  if (!pGraph)
    return kNoGraph;
  // What the engine answers when the RAM file cannot be had.
  if (bFail)
    return 8;
  return ExportBMPtoRamFile(pGraph, &pFile, &nSize, nWidth, nHeight, nWithFileHeader);
}

const BYTE *RamFileBytes(RamFile *pFile) {
  Log("GetRamFileBuffer", {}, !pFile);
  return pFile ? GetRamFileBuffer(pFile) : nullptr;
}

void FreeRam(RamFile *&pFile) {
  Log("FreeRamFile", {}, !pFile);
  if (pFile)
    FreeRamFile(pFile);
  pFile = nullptr;
}

INT16 RebuildSelection(Graph *pGraph, SelList *pList) {
  Log("Select_RebuildList", {}, !pGraph || !pList);
  return pGraph && pList ? Select_RebuildList(pGraph, pList) : kNoGraph;
}

INT16 CalcSelectionHandles(DrawEnvironment *pEnv, SelList *pList) {
  Log("Select_CalcHandlesList", {}, !pEnv || !pList);
  return pEnv && pList ? Select_CalcHandlesList(pEnv, pList) : kNoGraph;
}

// 40000 becomes 32767 and -5 becomes 0; a bare cast would turn 40000 into -25536.
INT16 HoldCount(int nCount) { return INT16(std::clamp(nCount, 0, 32767)); }

INT16 ScaleWidthToEngine(DrawEnvironment *pEnv, INT16 nWidth) {
  Log("dvScaleWidth", {}, !pEnv);
  return pEnv ? dvScaleWidth(pEnv, nWidth) : nWidth;
}

INT16 VirtualToDeviceHeight(DrawEnvironment *pEnv, INT16 nHeight) {
  Log("vdScaleHeight", {}, !pEnv);
  return pEnv ? vdScaleHeight(pEnv, nHeight) : nHeight;
}

void VirtualToDeviceRect(DrawEnvironment *pEnv, Rect32 &rect) {
  Call *pCall = Log("vdRect", {}, !pEnv);
  // The entry holds the rectangle as it was before conversion.
  LogBytes(pCall, &rect, sizeof rect);
  if (pEnv)
    vdRect(pEnv, &rect);
}

void DeviceToVirtualRect(DrawEnvironment *pEnv, Rect32 &rect) {
  Call *pCall = Log("dvRect", {}, !pEnv);
  LogBytes(pCall, &rect, sizeof rect);
  if (pEnv)
    dvRect(pEnv, &rect);
}

INT16 PlaceDefaultElements(Graph *pGraph, INT16 nFlags, INT16 nLegend, INT16 nWidth, INT16 nHeight) {
  Call *pCall = Log("KX_PlaceDefaultElements", {}, !pGraph);
  // Of the arguments only the flags are recorded; the legend, width and height go to the engine
  // unlogged.
  LogBytes(pCall, &nFlags, sizeof nFlags);
  return pGraph ? KX_PlaceDefaultElements(pGraph, nFlags, nLegend, nWidth, nHeight) : kNoGraph;
}

INT16 SetRiserDetNodeLimit(Graph *pGraph, INT16 nLimit) {
  Call *pCall = Log("SetRiserDetNodeLimit", {}, !pGraph);
  LogBytes(pCall, &nLimit, sizeof nLimit);
  // Qualified with :: so that the engine's function is called and not this wrapper again.
  return pGraph ? ::SetRiserDetNodeLimit(pGraph, nLimit) : kNoGraph;
}

}  // namespace ChartEngine
