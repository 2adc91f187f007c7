#include "VZ2dBase.h"

#include <algorithm>

int CVZ2dBase::PlaceAxisTitle(CDC *, int, const CRect &, INT16 *pOut, BOOL) {
  if (pOut)
    std::fill(pOut, pOut + 4, INT16(0));
  return 0;
}
