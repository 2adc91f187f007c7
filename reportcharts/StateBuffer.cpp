/*
 * Keeps one record per Push of what a draw may alter: values fetched from the engine and members
 * read off the chart. Pop takes the newest record and puts each value back where it belongs. The
 * two code arrays at the top drive the loops in both methods, so a code and its record field are
 * paired by position alone, in Push and in Pop alike.
 */
#include "StateBuffer.h"

#include "ChartEngine.h"
#include "MemoryException.h"
#include "VZBase.h"
#include "core/vz_codes.h"

namespace {

// The graph attributes the draw options switch.
constexpr INT16 kGraphCodes[] = {124, 125, 126, 496};
// Objects whose attribute 486 the draw options switch.
constexpr INT16 kOptionObjects[] = {295, 301};
using vzcodes::kAttrLineHidden;
using vzcodes::kAny;

}  // namespace

int CStateBuffer::Push(CVZBase *pChart) {
  if (!pChart)
    return 0;
  Graph *pGraph = pChart->GetGraph();
  CStateInfo info;
  info.nPosition = pChart->m_Scroll[0].nPosition;
  // Same order as kGraphCodes: index 3 reads attribute 496 into nAttr496. Pop lists the fields in
  // this order too.
  INT16 *graphValues[] = {&info.nAttr124, &info.nAttr125, &info.nAttr126, &info.nAttr496};
  for (int i = 0; i < 4; ++i)
    ChartEngine::GetAttrSL(pGraph, kGraphCodes[i], *graphValues[i]);
  void *pPort = nullptr;
  ChartEngine::GetPortInfo(pChart->GetDrawEnvironment(), pPort, info.nPortKind);
  INT16 *objectValues[] = {&info.nAttr486Of295, &info.nAttr486Of301};
  for (int i = 0; i < 2; ++i)
    ChartEngine::GetObjAttr(pGraph, kOptionObjects[i], kAny, kAny, kAttrLineHidden, *objectValues[i]);
  info.bMonochrome = pChart->m_bMonochrome;
  // These two come from the accessors, but Pop stores them into the members m_bShowSummaryRow and
  // m_bShowSummaryCol.
  info.bSummaryRowShown = pChart->IsSummaryRowShown();
  info.bSummaryColumnShown = pChart->IsSummaryColumnShown();
  info.bFollowDocRow = pChart->m_bFollowDocRow;
  info.bOption496 = pChart->m_bOption496;
  info.bFormatY1Labels = pChart->m_bFormatY1Labels;
  info.bFormatY2Labels = pChart->m_bFormatY2Labels;
  try {
    // Nothing is stacked when this fails, so a caller that got 0 must not call Pop: it would take
    // an outer draw's record.
    m_states.Add(info);
  } catch (const CMemoryException &) {
    return 0;
  }
  return 1;
}

int CStateBuffer::Pop(CVZBase *pChart) {
  if (!pChart || m_states.IsEmpty())
    return 0;
  const CStateInfo info = m_states[m_states.GetUpperBound()];
  Graph *pGraph = pChart->GetGraph();
  pChart->m_Scroll[0].nPosition = info.nPosition;
  const INT16 graphValues[] = {info.nAttr124, info.nAttr125, info.nAttr126, info.nAttr496};
  for (int i = 0; i < 4; ++i)
    ChartEngine::SetAttrSL(pGraph, kGraphCodes[i], graphValues[i]);
  const INT16 objectValues[] = {info.nAttr486Of295, info.nAttr486Of301};
  for (int i = 0; i < 2; ++i)
    ChartEngine::SetObjAttr(pGraph, kOptionObjects[i], kAny, kAny, kAttrLineHidden, objectValues[i]);
  pChart->m_bMonochrome = info.bMonochrome;
  pChart->m_bShowSummaryRow = SHORT(info.bSummaryRowShown);
  pChart->m_bShowSummaryCol = SHORT(info.bSummaryColumnShown);
  pChart->m_bFollowDocRow = info.bFollowDocRow;
  pChart->m_bOption496 = info.bOption496;
  pChart->m_bFormatY1Labels = info.bFormatY1Labels;
  pChart->m_bFormatY2Labels = info.bFormatY2Labels;
  void *pPort = nullptr;
  INT16 nKind = 0;
  // The record holds only the kind, so the port is asked for again; nKind is fetched along with it
  // and not used.
  ChartEngine::GetPortInfo(pChart->GetDrawEnvironment(), pPort, nKind);
  ChartEngine::SetPortInfo(pChart->GetDrawEnvironment(), pPort, info.nPortKind);
  m_states.RemoveAt(m_states.GetUpperBound());
  return 1;
}
