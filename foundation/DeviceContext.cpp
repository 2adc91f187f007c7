/*
 * Keeps a drawing state that can be set, read back, saved and restored, while the output calls
 * just answer constants. A selection lives in two places: m_settings holds the caller's pointer
 * and m_objects a copy of the data behind it, and GetTextMetrics reads the copy. Setters swap the
 * new value into m_settings and return the old one. SaveDC and RestoreDC treat m_words, m_objects
 * and m_settings as one unit, kept on a stack of heap records that the context owns.
 */
#include "DeviceContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// Goes through each class's own CopyFrom because a bitmap owns its bits: a plain byte copy would
// leave two objects freeing the same block.
void CDCObjects::CopyFrom(const CDCObjects &src) {
  pen.CopyFrom(src.pen);
  font.CopyFrom(src.font);
  brush.CopyFrom(src.brush);
  bitmap.CopyFrom(src.bitmap);
  palette.CopyFrom(src.palette);
}

CDC::CDC() {
  m_settings.pPen = GetStockPen();
  m_settings.pFont = GetStockFont();
  m_settings.pBrush = GetStockBrush();
  m_settings.pBitmap = GetStockBitmap();
  m_settings.pPalette = GetStockPalette();
  m_settings.crText = 0;
  m_settings.crBk = 0xFFFFFF;
  m_settings.nBkMode = 2;
}

// The list holds bare pointers, so states that were saved but never restored have to be deleted
// here.
CDC::~CDC() {
  while (!m_savedStates.IsEmpty()) delete static_cast<CDCSavedState *>(m_savedStates.RemoveTail());
}

BOOL CDC::CreateDC(const char *, const char *, const char *, const void *) { return 1; }

int CDC::GetDeviceCaps(int nIndex) const {
  return nIndex == LOGPIXELSX || nIndex == LOGPIXELSY ? kPixelsPerInch : 0;
}

int CDC::SetBkMode(int nMode) { return std::exchange(m_settings.nBkMode, nMode); }

CPoint CDC::SetWindowOrg(int x, int y) { return std::exchange(m_settings.windowOrg, CPoint(x, y)); }

// The selected pointer moves even when null comes back, so null does not mean that the old
// selection is still in place. The own copy is deleted before the test; otherwise an object that
// was not created would leave its predecessor's data there. A caller that later hands the null
// back to SelectObject gets the stock object.
template <class T> T *CDC::SelectInto(T *pObject, T *&rSelected, T &own, T *pStock) {
  T *previous = rSelected;
  rSelected = pObject ? pObject : pStock;
  own.DeleteObject();
  if (!rSelected->IsCreated()) return nullptr;
  own.CopyFrom(*rSelected);
  return previous;
}

CPen *CDC::SelectObject(CPen *pPen) { return SelectInto(pPen, m_settings.pPen, m_objects.pen, GetStockPen()); }
CBrush *CDC::SelectObject(CBrush *pBrush) {
  return SelectInto(pBrush, m_settings.pBrush, m_objects.brush, GetStockBrush());
}
CBitmap *CDC::SelectObject(CBitmap *pBitmap) {
  return SelectInto(pBitmap, m_settings.pBitmap, m_objects.bitmap, GetStockBitmap());
}
CFont *CDC::SelectObject(CFont *pFont) { return SelectInto(pFont, m_settings.pFont, m_objects.font, GetStockFont()); }

// Does not use SelectInto: a palette that was not created still becomes the selected pointer, but
// the own copy keeps the entries it had.
CPalette *CDC::SelectPalette(CPalette *pPalette, BOOL) {
  CPalette *previous = m_settings.pPalette;
  m_settings.pPalette = pPalette ? pPalette : GetStockPalette();
  if (m_settings.pPalette->IsCreated()) m_objects.palette.CopyFrom(*m_settings.pPalette);
  return previous;
}

// The word changed here is the one GetAttribHandle returns. SaveDC keeps it with the other two, so
// RestoreDC also brings back the handle that was set at the time of the save.
void CDC::SetAttribDC(DWORD hDC) { m_words[1] = hDC; }
void CDC::ReleaseAttribDC() { m_words[1] = 0; }
BOOL CDC::IsOutputKind() { return 0; }

int CDC::SaveDC() {
  CDCSavedState *state = new CDCSavedState;
  // The number is the state's position once added: with two states on the list the new one is 3,
  // which is also the count returned below.
  state->m_nNumber = m_savedStates.GetCount() + 1;
  std::memcpy(state->m_words, m_words, sizeof m_words);
  state->m_objects.CopyFrom(m_objects);
  // Copies the selected pointers, not the objects, so those objects must still exist if they are
  // used after the restore.
  state->m_settings = m_settings;
  m_savedStates.AddTail(state);
  return m_savedStates.GetCount();
}

// Pops from the newest end until the number matches, and deletes what it passes. With states 1, 2
// and 3 saved, RestoreDC(2) drops 3, applies 2 and leaves 1, so the next SaveDC hands out 2 again.
// A number that is not on the list empties it and returns 0, with the current state unchanged.
BOOL CDC::RestoreDC(int nSavedDC) {
  while (!m_savedStates.IsEmpty()) {
    CDCSavedState *state = static_cast<CDCSavedState *>(m_savedStates.RemoveTail());
    bool match = nSavedDC == -1 || state->m_nNumber == nSavedDC;
    if (match) {
      std::memcpy(m_words, state->m_words, sizeof m_words);
      m_objects.CopyFrom(state->m_objects);
      m_settings = state->m_settings;
    }
    delete state;
    if (match) return 1;
  }
  return 0;
}

COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_settings.crBk, color); }

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_settings.crText, color); }

int CDC::SetMapMode(int nMapMode) { return std::exchange(m_settings.nMapMode, nMapMode); }

CPoint CDC::SetViewportOrg(int x, int y) { return std::exchange(m_settings.viewportOrg, CPoint(x, y)); }

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  CPoint previous = m_settings.viewportOrg;
  m_settings.viewportOrg.Offset(dx, dy);
  return previous;
}

CSize CDC::SetViewportExt(int x, int y) { return std::exchange(m_settings.viewportExt, CSize(x, y)); }

// Multiplies before dividing, in 64 bits, so the fraction is not lost early: 300 scaled by 2/3
// gives 200, where 2/3 alone would be 0. The quotient is cut toward zero, so 100 scaled by 1/3
// gives 33.
CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
  CSize previous = m_settings.viewportExt;
  // A zero denominator leaves that extent as it is rather than fault.
  if (xDenom) m_settings.viewportExt.cx = LONG(int64_t(previous.cx) * xNum / xDenom);
  if (yDenom) m_settings.viewportExt.cy = LONG(int64_t(previous.cy) * yNum / yDenom);
  return previous;
}

CSize CDC::SetWindowExt(int x, int y) { return std::exchange(m_settings.windowExt, CSize(x, y)); }

void CDC::SelectClipRect(const CRect *) {}
void CDC::SetBrushOrg(CPoint) {}
CPoint CDC::MoveTo(int, int) { return CPoint(0, 0); }
CPoint CDC::MoveTo(CPoint) { return CPoint(0, 0); }
BOOL CDC::LineTo(int, int) { return 0; }
BOOL CDC::Polyline(const CPoint *, int) { return 0; }
void CDC::FillRect(const CRect *, CBrush *) {}
BOOL CDC::Rectangle(const CRect *) { return 0; }
int CDC::DrawText(const char *, int, CRect *, UINT) { return 0; }
BOOL CDC::TextOut(int, int, const char *, int) { return 0; }
BOOL CDC::ExtTextOut(int, int, UINT, const CRect *, const char *, UINT, const int *) { return 0; }
LONG CDC::TabbedTextOut(int, int, UINT, const CRect *, const char *, int, int, const int *) { return 0; }
LONG CDC::GetTabbedTextExtent(CSize *, const char *, int, int) { return 0; }
CSize CDC::GetTextExtent(const CString &) { return CSize(0, 0); }
CSize CDC::GetTextExtent(const char *, int) { return CSize(0, 0); }
UINT CDC::SetTextAlign(UINT) { return 0; }

BOOL CDC::GetTextMetrics(TEXTMETRICA *pMetrics) {
  if (!pMetrics) return 0;
  *pMetrics = TEXTMETRICA{};
  // The magnitude of the most negative height does not fit: it saturates.
  int64_t height = m_objects.font.GetLogFontRef().lfHeight;
  // A height of -16 gives 16. Negating in 64 bits lets -2147483648 become 2147483648 first, which
  // is then cut to 2147483647.
  pMetrics->tmHeight = LONG(std::min<int64_t>(height < 0 ? -height : height, INT32_MAX));
  return 1;
}

BOOL CDC::Ellipse(int, int, int, int) { return 0; }
BOOL CDC::Polygon(const CPoint *, int) { return 0; }
int CDC::GetDeviceKind() { return 0; }
BOOL CDC::IsLayoutQuery() { return 1; }
BOOL CDC::IsPageLayout() { return 1; }
BOOL CDC::IsPrinting() { return 0; }
BOOL CDC::OutputText(CString, int, int) { return 1; }
BOOL CDC::TakeBitmap(const void *, DWORD, int, int) { return 0; }
BOOL CDC::IsChartOutput() { return 0; }
BOOL CDC::EndChartOutput(int, int, int, int) { return 0; }
