// The device context the frames draw and measure through. It keeps the
// class library's selection, colour and saved-state handling, answers every
// output and measuring call with the library's fixed values (every text
// measures 0 x 0, every output fails) and expands tabs itself. Nothing
// reaches a screen, printer or file.
#pragma once

#include "DeviceContext.h"

class CvDC : public CDC {
public:
  // Tab stops are every 75 units.
  static constexpr int kTabStep = 75;
  // The tab stop after a position.
  static int NextTabStop(int position) { return position / kTabStep * kTabStep + kTabStep; }

  CvDC() = default;
  ~CvDC() override = default;

  // Takes an exported bitmap and keeps nothing of it; 1.
  BOOL TakeBitmap(const void *pData, DWORD nSize, int nWidth, int nHeight) override;
  BOOL IsLayoutQuery() override { return 1; }
  BOOL IsChartOutput() override { return 0; }
  BOOL EndChartOutput(int, int, int, int) override { return 0; }
  // Outputs the pieces between tabs through the clipped text output. x for
  // an empty text; -1 when an output fails (always, for a text with
  // characters, on this device context); else the end position.
  LONG TabbedTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, int nCount,
                     int nTabPositions, const int *pTabStops) override;
  // Fills the end position and the last piece's height; answers the end
  // position. nCount -1 takes the whole text.
  LONG GetTabbedTextExtent(CSize *pSize, const char *pszText, int nCount, int nStartX) override;
};
