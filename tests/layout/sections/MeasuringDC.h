// A device context for the section tests that measures text: every
// character is 6 units wide and a text is as high as the selected font's
// absolute logical height. The frames' own device context measures every
// text as (0, 0), which would leave the overflow, wrap and fit paths
// unreached. Whether it lays out by pages or prints is the test's choice.
#pragma once

#include <cstdlib>
#include <cstring>

#include "vDC.h"

namespace sections_test {

class MeasuringDC : public CvDC {
public:
  static constexpr int kCharWidth = 6;

  // The height a text measures with the selected font.
  int FontHeight() const { return std::abs(int(GetOwnObjects().font.GetLogFontRef().lfHeight)); }
  // The width of n characters.
  static int Width(int n) { return kCharWidth * n; }

  CSize GetTextExtent(const CString &text) override { return GetTextExtent(static_cast<const char *>(text), text.GetLength()); }
  CSize GetTextExtent(const char *pszText, int nCount) override {
    if (!pszText || nCount <= 0) return CSize(0, FontHeight());
    return CSize(Width(int(strnlen(pszText, size_t(nCount)))), FontHeight());
  }
  BOOL IsPageLayout() override { return m_bPageLayout; }
  BOOL IsPrinting() override { return m_bPrinting; }

  BOOL m_bPageLayout = 0;
  BOOL m_bPrinting = 0;
};

}  // namespace sections_test
