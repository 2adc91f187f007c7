// The frame every entry point runs in, shared by the entry-point files.
#pragma once

#include "zrds/ZrdsDriver.h"
#include "ZrdsplDriver.h"

// The driver instance a handle names, or null for a handle that names none.
CZRDSPLDriver *zrdsplDriverOf(ZRDS_HDRV handle);

// The call timer of the entry point's statistics row (none for row 0),
// counted when it ends, and the raised call depth.
class CZRDSPLEntryFrame {
 public:
  CZRDSPLEntryFrame(ZRDS_HDRV handle, int row)
      : driver(zrdsplDriverOf(handle)), m_timer(driver, row), m_depth(driver) {}

  // Writes the entry point's trace line at the raised depth; false (and no
  // line) for a handle that names no driver instance.
  bool Enter(WORD cls, const char *format, ...) __attribute__((format(printf, 3, 4)));

  CZRDSPLDriver *const driver;

 private:
  CZRDSPLCallTimer m_timer;
  CZRDSPLDepth m_depth;
};
