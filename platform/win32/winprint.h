// The default printer's settings as the return-default print dialog gives
// them. This system has no printers: the answer is "no printer" unless a
// test supplies a device mode.
#pragma once

#include <cstdint>

// Field-mask bits of a device mode.
enum : uint32_t {
  DM_ORIENTATION = 0x1,
  DM_PAPERSIZE = 0x2,
  DM_PAPERLENGTH = 0x4,
  DM_PAPERWIDTH = 0x8,
  DM_DEFAULTSOURCE = 0x200,
};

// The fields of a device mode the converter reads; lengths in tenths of a
// millimetre.
struct DeviceMode {
  uint32_t fields = 0;
  int16_t orientation = 0;
  int16_t paperSize = 0;
  int16_t paperLength = 0;
  int16_t paperWidth = 0;
  int16_t defaultSource = 0;
};

// True with the default printer's device mode in out; false: no printer.
bool GetDefaultPrinterDeviceMode(DeviceMode &out);

// Test hook: a device mode to answer with (null: no printer again).
void SetDefaultPrinterDeviceMode(const DeviceMode *mode);
