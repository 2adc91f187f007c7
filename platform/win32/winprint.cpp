/*
 * Holds one process-wide device mode behind a flag; a null mode clears just the flag, leaving the
 * old settings unread.
 */
#include "winprint.h"

namespace {

bool g_hasPrinter = false;
DeviceMode g_mode;

}  // namespace

bool GetDefaultPrinterDeviceMode(DeviceMode &out) {
  if (!g_hasPrinter) return false;
  out = g_mode;
  return true;
}

void SetDefaultPrinterDeviceMode(const DeviceMode *mode) {
  g_hasPrinter = mode != nullptr;
  if (mode) g_mode = *mode;
}
