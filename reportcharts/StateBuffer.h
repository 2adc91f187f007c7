// The engine state and draw-option members a draw changes, saved before the
// draw and written back after it, as a stack so nested draws unwind in order.
#pragma once

#include "Collections.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CVZBase;

class CStateBuffer : public CObject {
public:
  struct CStateInfo {
    int nPosition = 0;
    INT16 nAttr124 = 0;
    INT16 nAttr125 = 0;
    INT16 nAttr126 = 0;
    INT16 nAttr496 = 0;
    INT16 nPortKind = 0;
    INT16 nAttr486Of295 = 0;
    INT16 nAttr486Of301 = 0;
    INT16 bMonochrome = 0;
    int bSummaryRowShown = 0;
    int bSummaryColumnShown = 0;
    int bFollowDocRow = 0;
    int bOption496 = 0;
    int bFormatY1Labels = 0;
    int bFormatY2Labels = 0;
  };

  // Saves the chart's state: 1, or 0 for a null chart or when memory runs
  // out.
  int Push(CVZBase *pChart);
  // Writes the last saved state back and drops it: 1, or 0 for a null
  // chart or an empty buffer.
  int Pop(CVZBase *pChart);
  int GetDepth() const { return m_states.GetSize(); }

private:
  CArray<CStateInfo> m_states;
};
