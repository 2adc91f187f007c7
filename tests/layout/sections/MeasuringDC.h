// A device context for the section tests that measures text: every
// character is 6 units wide and a text is as high as the selected font's
// absolute logical height. The frames' own device context measures every
// text as (0, 0), which would leave the overflow, wrap and fit paths
// unreached. Whether it lays out by pages (as the frames' device context
// does) or prints is the test's choice. It also keeps what was drawn: the
// texts with their options and rectangles, the line segments with the
// pen's colour, and the filled rectangles.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vDC.h"

namespace sections_test {

class MeasuringDC : public CvDC {
public:
  static constexpr int kCharWidth = 6;
  // The colour recorded for a segment drawn with no pen (the stock pen).
  static constexpr COLORREF kStockPen = 0xFFFFFFFF;

  struct Text {
    std::string text;
    UINT nOptions;
    CRect rect;
  };
  struct Segment {
    CPoint from, to;
    COLORREF crPen;
    bool operator==(const Segment &o) const {
      return from.x == o.from.x && from.y == o.from.y && to.x == o.to.x && to.y == o.to.y && crPen == o.crPen;
    }
  };

  // The height a text measures with the selected font.
  int FontHeight() const { return std::abs(int(GetOwnObjects().font.GetLogFontRef().lfHeight)); }
  // Makes the font of that logical height and selects it.
  void SelectFontHeight(CFont &font, int height) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    font.CreateFontIndirect(&logFont);
    SelectObject(&font);
  }
  // The width of n characters.
  static int Width(int n) { return kCharWidth * n; }

  CSize GetTextExtent(const CString &text) override {
    return GetTextExtent(static_cast<const char *>(text), text.GetLength());
  }
  CSize GetTextExtent(const char *pszText, int nCount) override {
    if (!pszText || nCount <= 0) return CSize(0, FontHeight());
    return CSize(Width(int(strnlen(pszText, size_t(nCount)))), FontHeight());
  }
  BOOL IsPageLayout() override { return m_bPageLayout; }
  BOOL IsPrinting() override { return m_bPrinting; }

  BOOL ExtTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, UINT nCount,
                  const int *pDx) override {
    texts.push_back({std::string(pszText ? pszText : "", pszText ? nCount : 0), nOptions,
                     pRect ? *pRect : CRect(0, 0, 0, 0)});
    return CvDC::ExtTextOut(x, y, nOptions, pRect, pszText, nCount, pDx);
  }
  CPoint MoveTo(int x, int y) override {
    m_position = CPoint(x, y);
    return CvDC::MoveTo(x, y);
  }
  BOOL LineTo(int x, int y) override {
    LOGPEN pen{};
    const COLORREF color = GetSettings().pPen && GetSettings().pPen->GetLogPen(&pen) ? pen.lopnColor : kStockPen;
    segments.push_back({m_position, CPoint(x, y), color});
    m_position = CPoint(x, y);
    return CvDC::LineTo(x, y);
  }
  void FillRect(const CRect *pRect, CBrush *pBrush) override {
    if (pRect) fills.push_back(*pRect);
    CvDC::FillRect(pRect, pBrush);
  }
  void Forget() {
    texts.clear();
    segments.clear();
    fills.clear();
  }

  BOOL m_bPageLayout = 1;
  BOOL m_bPrinting = 0;
  std::vector<Text> texts;
  std::vector<Segment> segments;
  std::vector<CRect> fills;

private:
  CPoint m_position{0, 0};
};

}  // namespace sections_test
