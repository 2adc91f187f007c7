// The device context without a window system. It keeps what layout code
// sets and asks for (selected objects, colours, modes, origins, extents and
// saved states); every drawing operation does nothing and answers a fixed
// value. Measuring comes from the selected font's height and a resolution
// of 96 pixels per inch.
//
// The virtual operations keep the order the layout code relies on; the
// adaptor of the layout subsystem overrides some of them.
#pragma once

#include "Collections.h"
#include "DrawObjects.h"
#include "ObjectRoot.h"
#include "wintypes.h"

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int kPixelsPerInch = 96;

// The part of a device context's state that SaveDC keeps as plain words:
// the selected objects, colours, modes, extents and origins.
struct CDCSettings {
  CPen *pPen;
  CFont *pFont;
  CBrush *pBrush;
  CBitmap *pBitmap;
  CPalette *pPalette;
  COLORREF crText;
  COLORREF crBk;
  int32_t nBkMode;
  int32_t nMapMode;
  CSize windowExt;
  CSize viewportExt;
  CPoint windowOrg;
  CPoint viewportOrg;
};

// The device context's own copies of what was selected.
struct CDCObjects {
  CPen pen;
  CFont font;
  CBrush brush;
  CBitmap bitmap;
  CPalette palette;

  void CopyFrom(const CDCObjects &src);
};

// One state kept by SaveDC.
class CDCSavedState {
public:
  virtual ~CDCSavedState() = default;

  int32_t m_nNumber = 0;  // position in the list, from 1
  DWORD m_words[3] = {0, 0, 0};
  CDCObjects m_objects;
  CDCSettings m_settings{};
};

class CDC : public CObject {
public:
  CDC();
  ~CDC() override;
  CDC(const CDC &) = delete;
  CDC &operator=(const CDC &) = delete;

  // Does nothing; 1.
  BOOL CreateDC(const char *pszDriver, const char *pszDevice, const char *pszOutput, const void *pInitData);
  // 96 for LOGPIXELSX and LOGPIXELSY, 0 for every other index.
  int GetDeviceCaps(int nIndex) const;
  int SetBkMode(int nMode);
  CPoint SetWindowOrg(int x, int y);
  // Pens, brushes and bitmaps: null selects the stock object. The previous
  // selection when the given object was created (and copied), else null.
  CPen *SelectObject(CPen *pPen);
  CBrush *SelectObject(CBrush *pBrush);
  CBitmap *SelectObject(CBitmap *pBitmap);
  // Copies a created palette's data; the previous palette in every case.
  CPalette *SelectPalette(CPalette *pPalette, BOOL bForceBackground);

  virtual void SetAttribDC(DWORD hDC);
  virtual void ReleaseAttribDC();
  // The output-kind query.
  virtual BOOL IsOutputKind();
  // The new state's number.
  virtual int SaveDC();
  // Restores the state of that number (-1 the latest); 1 when one was.
  virtual BOOL RestoreDC(int nSavedDC);
  virtual CFont *SelectObject(CFont *pFont);
  virtual COLORREF SetBkColor(COLORREF color);
  virtual COLORREF SetTextColor(COLORREF color);
  virtual int SetMapMode(int nMapMode);
  virtual CPoint SetViewportOrg(int x, int y);
  virtual CPoint OffsetViewportOrg(int dx, int dy);
  virtual CSize SetViewportExt(int x, int y);
  virtual CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
  virtual CSize SetWindowExt(int x, int y);
  virtual void SelectClipRect(const CRect *pRect);
  virtual void SetBrushOrg(CPoint point);
  virtual CPoint MoveTo(int x, int y);
  virtual CPoint MoveTo(CPoint point);
  virtual BOOL LineTo(int x, int y);
  virtual BOOL Polyline(const CPoint *pPoints, int nCount);
  virtual void FillRect(const CRect *pRect, CBrush *pBrush);
  virtual BOOL Rectangle(const CRect *pRect);
  virtual int DrawText(const char *pszText, int nCount, CRect *pRect, UINT nFormat);
  virtual BOOL TextOut(int x, int y, const char *pszText, int nCount);
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, UINT nCount,
                          const int *pDx);
  virtual LONG TabbedTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, int nCount,
                             int nTabPositions, const int *pTabStops);
  virtual LONG GetTabbedTextExtent(CSize *pSize, const char *pszText, int nCount, int nStartX);
  virtual CSize GetTextExtent(const CString &text);
  virtual CSize GetTextExtent(const char *pszText, int nCount);
  virtual UINT SetTextAlign(UINT nFlags);
  // Zeroes the record and sets its height to |height| of the own font.
  virtual BOOL GetTextMetrics(TEXTMETRICA *pMetrics);
  virtual BOOL Ellipse(int x1, int y1, int x2, int y2);
  virtual BOOL Polygon(const CPoint *pPoints, int nCount);
  virtual int GetDeviceKind();
  virtual BOOL IsLayoutQuery();
  // The page-layout query: the device context lays out by pages.
  virtual BOOL IsPageLayout();
  // The printing query.
  virtual BOOL IsPrinting();
  virtual BOOL OutputText(CString text, int x, int y);
  virtual BOOL TakeBitmap(const void *pData, DWORD nSize, int nWidth, int nHeight);
  virtual BOOL IsChartOutput();
  virtual BOOL EndChartOutput(int a, int b, int c, int d);
  // A text line the chart engine hands over instead of drawing it itself;
  // a device that does not take chart text answers 0.
  virtual BOOL DrawChartText(const CRect & /*rect*/, int /*justification*/, const char * /*text*/,
                             const char * /*face*/, int /*size*/, COLORREF /*colour*/) {
    return 0;
  }
  // After a pie chart is drawn into the chart rectangle: moves the chart
  // texts the device keeps for that chart so the slice labels stay inside
  // it; a device that keeps no chart text has nothing to move.
  virtual void AdjustPieLabels(const CRect & /*chartRect*/) {}

  DWORD GetOutputHandle() const { return m_words[0]; }
  DWORD GetAttribHandle() const { return m_words[1]; }
  const CDCSettings &GetSettings() const { return m_settings; }
  const CDCObjects &GetOwnObjects() const { return m_objects; }
  int GetSavedCount() const { return m_savedStates.GetCount(); }

private:
  template <class T> T *SelectInto(T *pObject, T *&rSelected, T &own, T *pStock);

  DWORD m_words[3] = {0, 0, 0};
  CPtrList m_savedStates{10};
  CDCObjects m_objects;
  CDCSettings m_settings{};
};
