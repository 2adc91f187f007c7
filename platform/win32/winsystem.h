// The system metrics and colours the report layout asks the desktop for.
// There is no desktop here: they answer the values of a standard display,
// fixed, so layouts come out the same on every machine.
#pragma once

#include "wintypes.h"

enum : int {
  SM_CXVSCROLL = 2,
  SM_CYCAPTION = 4,
  SM_CYBORDER = 6,
};

enum : int {
  COLOR_ACTIVECAPTION = 2,
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
};

// 0 for an index without a value here.
inline int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXVSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYBORDER: return 1;
    default: return 0;
  }
}

// Black for an index without a value here.
inline COLORREF GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_ACTIVECAPTION: return 0x800000;
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_CAPTIONTEXT: return 0xFFFFFF;
    default: return 0x000000;
  }
}
