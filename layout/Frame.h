// The base of every rectangle a report places on its page: one rectangle
// per layout mode, a border pen, a fill pattern with two colours, four
// flags and the attributes and children every frame element shares.
// Drawing goes to a device context that only measures, so the operations
// fix the order of device-context calls and the geometry, not pixels.
#pragma once

#include "DeviceContext.h"
#include "DrawObjects.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CMainView;
class CXMLElement;

// What frames take from the application: its palette and the bitmaps of
// fill patterns 1..19 (screen or print). The application installs them;
// without them frames select no palette and fill patterns solid.
struct FrameAppServices {
  CPalette *(*pfnPalette)() = nullptr;
  CBitmap *(*pfnPatternBitmap)(int nIndex, BOOL bPrint) = nullptr;
};
void SetFrameAppServices(const FrameAppServices &services);
const FrameAppServices &GetFrameAppServices();

// Kind bits (callers test one).
enum : DWORD {
  FRAME_KIND_ANY = 0x001,
  FRAME_KIND_DATA = 0x002,
  FRAME_KIND_DATA2 = 0x004,
  FRAME_KIND_LEGEND = 0x010,
  FRAME_KIND_SECTION = 0x020,
  FRAME_KIND_GRAPH = 0x040,
  FRAME_KIND_LAYER = 0x080,
  FRAME_KIND_CROSSTAB = 0x100,
  FRAME_KIND_COMPOUND = 0x200,
  FRAME_KIND_TEXT = 0x400,
  FRAME_KIND_TITLE = 0x800,
};

class CFrame : public CCmdTarget {
public:
  static constexpr int kLayoutModes = 3;
  // Mode 3 names the view's current layout mode.
  static constexpr int kCurrentMode = 3;
  static constexpr int kMaxPatternIndex = 18;
  // The application has pattern bitmaps 1..19; drawing takes pattern 1 for
  // an index read from a report outside that range.
  static constexpr int kLastPatternBitmap = 19;

  CFrame();
  ~CFrame() override;
  CFrame(const CFrame &) = delete;
  CFrame &operator=(const CFrame &) = delete;

  virtual DWORD IsKind(DWORD mask) const { return mask & m_nKind; }
  virtual int SetView(CMainView *pView);
  virtual int OnAttach() { return 0; }
  virtual void BeginDraw(CDC *pDC, CRect rect);
  virtual void EndDraw(CDC *pDC, CRect rect);
  virtual void Draw(CDC *pDC, const CRect *pRect, int x, int y) { Paint(pDC, pRect, x, y); }
  virtual void Paint(CDC *, const CRect *, int, int) {}
  virtual int DrawFrame(CDC *pDC, CRect rect);
  CRect GetRect(int nMode) const {
    CRect out;
    GetRect(&out, nMode);
    return out;
  }
  virtual void GetRect(CRect *pOut, int nMode) const;
  virtual void SetRect(const CRect &rect, int nMode);
  virtual BOOL IsVisible() const { return m_bVisible; }
  virtual void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  // 0 (index kept) for an index above 18 taken as unsigned.
  virtual BOOL SetPatternIndex(int nIndex);
  virtual void SetBackgroundColor(COLORREF color) { m_crBackground = color; }
  virtual void SetForegroundColor(COLORREF color) { m_crForeground = color; }
  virtual void SetUseDefaultPattern(BOOL bUse) { m_bUseDefault = bUse; }
  virtual int GetPatternIndex() const { return m_nPatternIndex; }
  virtual COLORREF GetBackgroundColor() const { return m_crBackground; }
  virtual COLORREF GetForegroundColor() const { return m_crForeground; }
  virtual BOOL GetUseDefaultPattern() const { return m_bUseDefault; }
  virtual BOOL IsChartFrame() const { return 0; }
  virtual void ShowSummary(int, BOOL) {}
  virtual BOOL IsSummaryShown(int) const { return 1; }
  virtual void SetSummaryBreakdown(BOOL) {}
  virtual BOOL GetSummaryBreakdown() const { return 1; }
  virtual void DrawBorder(CDC *pDC, CRect rect);
  virtual void DrawBackground(CDC *pDC, CRect rect);
  virtual void GetDrawRect(CDC *pDC, CRect *pOut);
  virtual void OnRectChanged() {}
  // Adds the base attributes and children to the frame's own element.
  virtual void WriteXml(CXMLElement *pElement);
  // Answers ReadDisplayPattern's answer.
  virtual int ReadXml(CXMLElement *pElement, int nType);
  // 0 without a DisplayPattern child.
  virtual int ReadDisplayPattern(CXMLElement *pElement);
  virtual void WriteDisplayPattern(CXMLElement *pElement);

  CRect GetDrawRect(CDC *pDC) {
    CRect out(0, 0, 0, 0);
    GetDrawRect(pDC, &out);
    return out;
  }
  // Places one line of text in the rectangle and shrinks the rectangle to
  // it; 1.
  BOOL DrawTextInRect(CDC *pDC, CRect *pRect, const char *pszText, UINT nFlags, int nUnderline, const int *pDx);
  BOOL DrawTextInRect(CDC *pDC, CPoint topLeft, CRect *pRect, const char *pszText, UINT nFlags, int nUnderline,
                      const int *pDx);
  // The lines of an underline style along a text's box: 1 the top; 4 the
  // top and the bottom; 5 the top, the bottom and nGap below it; 3 the
  // bottom and nGap below it; other styles none.
  static void DrawUnderline(CDC *pDC, const CRect &box, int nStyle, int nGap);

  CMainView *GetView() const { return m_pView; }
  BOOL GetBorder() const { return m_bBorder; }
  void SetBorder(BOOL bBorder) { m_bBorder = bBorder ? 1 : 0; }
  BOOL GetDrawBackground() const { return m_bBackground; }
  void SetDrawBackground(BOOL b) { m_bBackground = b ? 1 : 0; }
  BOOL GetSelected() const { return m_bSelected; }
  void SetSelected(BOOL b) { m_bSelected = b ? 1 : 0; }
  CPen &GetBorderPen() { return m_pen; }
  DWORD GetKind() const { return m_nKind; }
  // Takes an object the frame deletes with itself.
  void SetOwnedObject(CObject *pObject);

protected:
  explicit CFrame(DWORD nKind) : CFrame() { m_nKind = nKind; }
  // The view's current layout mode for mode 3 (3 without a view).
  int ResolveMode(int nMode) const;
  // The coordinate set-up of drawing on a device that neither lays out by
  // pages nor prints.
  static void SetDeviceCoordinates(CDC *pDC, CRect &rect);

  CMainView *m_pView = nullptr;
  CObject *m_pOwned = nullptr;
  BOOL m_bVisible = 1;
  BOOL m_bSelected = 1;
  BOOL m_bBorder = 1;
  BOOL m_bBackground = 1;
  CPen m_pen{0, 1, 0};
  CRect m_rects[kLayoutModes];
  int32_t m_nPatternIndex = 0;
  COLORREF m_crForeground = 0x000000;
  COLORREF m_crBackground = 0xFFFFFF;
  BOOL m_bUseDefault = 1;
  CPalette *m_pSavedPalette = nullptr;
  DWORD m_nKind = FRAME_KIND_ANY;
};
