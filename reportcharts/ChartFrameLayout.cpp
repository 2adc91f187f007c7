// The frame and title layout the chart classes share: fitting a title's
// font to its box and moving boxes between the engine's virtual space and
// the device.
#include <algorithm>
#include <cstdlib>

#include "DeviceContext.h"
#include "DrawObjects.h"
#include "FormatAtoms.h"
#include "MainDoc.h"
#include "VZBase.h"
#include "core/vz_codes.h"
#include "winmath.h"

namespace {

using vzcodes::kAttrFrame;
constexpr INT16 kAttrTextHeight = 498;
using vzcodes::kAttrFontHeight;
using vzcodes::kAny;
// Half the side of the square chart area, centred on 0. GetChartAreaRect gives it a positive top,
// as virtual y grows upwards.
constexpr LONG kChartArea = 15633;

// Selects a font into a device context for as long as it lives.
class SelectedFont {
public:
  // Needs a non-null context and a font that outlives this object; MeasureText checks the context
  // first.
  SelectedFont(CDC *pDC, CFont *pFont) : m_pDC(pDC), m_pOld(pDC->SelectObject(pFont)) {}
  ~SelectedFont() { m_pDC->SelectObject(m_pOld); }
  SelectedFont(const SelectedFont &) = delete;
  SelectedFont &operator=(const SelectedFont &) = delete;

private:
  CDC *m_pDC;
  CFont *m_pOld;
};

int PixelsPerInch(CDC *pDC) { return pDC ? pDC->GetDeviceCaps(LOGPIXELSY) : FontAtomPixelsPerInch(); }

// The device pixels of a font's point size, negative as a font height is.
int PointSizePixels(CDC *pDC, const CFontAtom &font) {
  // A point size of 10 at 96 pixels per inch gives MulDiv(10, 96, 72) = 13, so -13.
  return -std::abs(MulDiv(font.GetPointSize(), PixelsPerInch(pDC), 72));
}

// Reads the font's data back and changes the height alone, so face, colour and line options are
// kept.
void StoreHeight(CFontAtom &font, int nHeight) {
  LOGFONTA logFont{};
  int nLineOptions = 0;
  COLORREF color = 0;
  font.GetFontData(&logFont, &color, &nLineOptions);
  logFont.lfHeight = nHeight;
  font.SetLogFont(logFont, color, nLineOptions);
}

}  // namespace

// Starts at the font's own point size and shrinks a pixel at a time until the text fits. Both font
// and nHeight are left at the height found, which is negative.
int CVZBase::FitFontHeight(CDC *pDC, const CString &text, CFontAtom &font, const CRect &box, int &nHeight) {
  nHeight = PointSizePixels(pDC, font);
  // Counts up towards zero: -13, -12 and so on. The loop stops at -1, which is taken without
  // measuring.
  while (nHeight < -1) {
    StoreHeight(font, nHeight);
    const CSize extent = MeasureText(pDC, text, font);
    if (extent.cx <= box.Width() && extent.cy <= std::abs(box.Height()))
      break;
    ++nHeight;
  }
  // Needed when the loop ran down to -1 or never ran, since neither case has stored that height.
  StoreHeight(font, nHeight);
  return 1;
}

CSize CVZBase::MeasureText(CDC *pDC, const CString &text, CFontAtom &font) {
  if (!pDC)
    return CSize(0, 0);
  font.CreateFont();
  SelectedFont selected(pDC, &font);
  return pDC->GetTextExtent(text);
}

namespace {

CRect ToDevice(DrawEnvironment *pEnv, const CRect &rect) {
  Rect32 device{rect.left, rect.top, rect.right, rect.bottom};
  ChartEngine::VirtualToDeviceRect(pEnv, device);
  return CRect(device.left, device.top, device.right, device.bottom);
}

}  // namespace

void CVZBase::GetFrameRects(CRect &frame, CRect &area) {
  frame = GetDeviceBox(kAttrFrame);
  area = ToDevice(m_pDrawEnv, GetChartAreaRect());
}

CRect CVZBase::GetDeviceBox(int nAttribute) {
  // Zeroed so that a refused read yields an empty box rather than stray values.
  INT16 box[4] = {0, 0, 0, 0};
  ChartEngine::GetAttrSL(m_pGraph, INT16(nAttribute), box);
  return ToDevice(m_pDrawEnv, ToRect(box));
}

CRect CVZBase::GetChartAreaRect() { return CRect(-kChartArea, kChartArea, kChartArea, -kChartArea); }

// An alignment other than 0, 1 or 2 leaves that direction of the rectangle unchanged.
void CVZBase::AlignBox(int nHAlign, int nVAlign, int nWidth, int nHeight, CRect &rect) {
  switch (nHAlign) {
  case 0:
    rect.right = rect.left + nWidth;
    break;
  case 1:
    // With left 0, right 100 and width 40 the new left is 30 and the right 70.
    rect.left = (rect.left + rect.right - nWidth) / 2;
    rect.right = rect.left + nWidth;
    break;
  case 2:
    rect.left = rect.right - nWidth;
    break;
  default:
    break;
  }
  // Device rectangles grow downwards: the bottom edge is the larger y.
  switch (nVAlign) {
  case 0:
    rect.top = rect.bottom - nHeight;
    break;
  case 1:
    rect.top = (rect.top + rect.bottom - nHeight) / 2;
    rect.bottom = rect.top + nHeight;
    break;
  case 2:
    rect.bottom = rect.top + nHeight;
    break;
  default:
    break;
  }
}

CRect CVZBase::ToRect(const INT16 *pBox) { return CRect(pBox[0], pBox[1], pBox[2], pBox[3]); }

void CVZBase::ToShortRect(const CRect &rect, INT16 *pBox) {
  pBox[0] = INT16(rect.left);
  pBox[1] = INT16(rect.top);
  pBox[2] = INT16(rect.right);
  pBox[3] = INT16(rect.bottom);
}

int CVZBase::TitleFontHeight(CDC *pDC, int nRecord) {
  if (!GetTitleRecord(nRecord))
    return 0;
  CFontAtom font;
  GetTitleFont(nRecord, font);
  // Made positive and held to 32767 before the cast to INT16, which would otherwise wrap.
  const int nPixels = std::min(-PointSizePixels(pDC, font), int(SHRT_MAX));
  return ChartEngine::ScaleHeightToEngine(m_pDrawEnv, INT16(nPixels));
}

int CVZBase::FitTextToObject(CDC *pDC, const CString &text, int nRecord, const CRect &box, int nObject,
                             BOOL bAlsoSize) {
  // The fit works on a copy, so the title record keeps its own size and only the engine's object
  // gets the reduced one.
  CFontAtom font;
  GetTitleFont(nRecord, font);
  int nHeight = 0;
  FitFontHeight(pDC, text, font, box, nHeight);
  const int nPixels = std::min(std::abs(nHeight), int(SHRT_MAX));
  const INT16 nVirtual = ChartEngine::ScaleHeightToEngine(m_pDrawEnv, INT16(nPixels));
  SetObjectFontHeight(nObject, nVirtual);
  if (bAlsoSize)
    ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), kAny, kAny, kAttrFontHeight, nVirtual);
  return nVirtual;
}

void CVZBase::SetObjectFontHeight(int nObject, int nHeight) {
  // This attribute takes the height negated, while kAttrFontHeight above gets it positive.
  ChartEngine::SetObjAttr(m_pGraph, INT16(nObject), kAny, kAny, kAttrTextHeight, INT16(-nHeight));
}
