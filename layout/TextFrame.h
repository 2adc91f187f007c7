// A text frame of the report page: the document owns the header and the
// footer frame and two further ones. What stands here is the frame as the
// document places it (kind, border flag, one rectangle per layout mode);
// its rich text and the TextFrame element join it later, and until then
// the document carries those elements through as read.
#pragma once

#include "ObjectRoot.h"
#include "wintypes.h"

class CMainView;

class CTextFrame : public CObject {
public:
  static constexpr DWORD kKind = 0x401;
  static constexpr int kLayoutModes = 3;

  CTextFrame();
  ~CTextFrame() override = default;
  CTextFrame(const CTextFrame &) = delete;
  CTextFrame &operator=(const CTextFrame &) = delete;

  DWORD GetKind() const { return m_nKind; }
  // The mask's bits that the frame's kind holds (callers test one bit).
  DWORD IsKind(DWORD mask) const { return m_nKind & mask; }

  void SetBorder(BOOL bBorder) { m_bBorder = bBorder ? 1 : 0; }
  BOOL GetBorder() const { return m_bBorder; }
  // The rectangle of a layout mode 0..2; other modes are refused (0) and
  // read as an empty rectangle.
  BOOL SetRect(int nMode, const CRect &rect);
  CRect GetRect(int nMode) const;

  void SetView(CMainView *pView) { m_pView = pView; }
  CMainView *GetView() const { return m_pView; }

private:
  DWORD m_nKind = kKind;
  BOOL m_bBorder = 1;
  CRect m_rects[kLayoutModes];
  CMainView *m_pView = nullptr;
};
