// The layer selector: a frame showing a caption and the name of the cross-
// tab's current layer, made by the view when the datagrid has layers.
#pragma once

#include "CString.h"
#include "DataScrollFrame.h"
#include "DrawObjects.h"
#include "wintypes.h"

// A text with the font, place and look it is drawn with. The record is
// ours: the frames use it without its form being given, so it holds the
// least the layer frame draws with.
class CTextInfo {
public:
  CTextInfo() = default;
  CTextInfo(const CTextInfo &) = delete;
  CTextInfo &operator=(const CTextInfo &) = delete;
  // Releases the text, then the font.
  ~CTextInfo();

  // Takes the text, a copy of the font, the position and the style word.
  void Set(const char *pszText, const CFont &font, CPoint position, int nStyle);
  // The text at its position with its font selected; the output's answer.
  BOOL Draw(CDC *pDC);
  // The style's lines, with the record's pen, along the record's rectangle,
  // or when that is empty along the text's extent at its position.
  void DrawDecoration(CDC *pDC);

  CString m_strText;
  CFont m_font;
  CPoint m_position{0, 0};
  CRect m_rect{0, 0, 0, 0};
  int m_nStyle = 0;
  CPen m_pen;
};

class CLayerFrame : public CDataScrollFrame {
public:
  static constexpr DWORD kKind = FRAME_KIND_ANY | FRAME_KIND_DATA | FRAME_KIND_DATA2 | FRAME_KIND_LAYER;
  // From the frame's sides to the caption (right) and the name (left).
  static constexpr int kTextInset = 20;
  static constexpr int kBoxMargin = 10;
  // The name's box ends this far before the frame's right edge.
  static constexpr int kNameBoxEnd = 100;
  // Between the caption's bottom line and the one below it.
  static constexpr int kDecorationGap = 4;

  CLayerFrame();
  ~CLayerFrame() override;

  // 0 while not shown, or when the text cannot be drawn; without a device
  // context the shown flag.
  int DrawFrame(CDC *pDC, CRect rect) override;
  // The base's background until the frame is printed; then the frame's box.
  void DrawBackground(CDC *pDC, CRect rect) override;
  // Leaves the count of live layer frames, then releases the base's.
  void ReleaseResources() override;

  static int GetLiveCount() { return s_nLiveCount; }
  // The style word of the layer name's text.
  static int GetTextStyle() { return s_nTextStyle; }

  // ---- fields, in the frame's order ----
  BOOL m_bShown = 1;
  int m_nCaptionX = 0;
  int m_nCaptionY = 0;
  CString m_strCaption;
  CBrush m_brush;
  CTextInfo m_nameInfo;
  CFont m_font;
  int m_nNameX = 0;
  int m_nNameY = 0;
  CRect m_boxRect{0, 0, 0, 0};
  int m_nStyle = 4;
  int m_nPrinting = 0;
  int m_nReserved = 0;
  CRect m_nameRect{0, 0, 0, 0};
  CRect m_captionRect{0, 0, 0, 0};

private:
  // The current layer's label; empty without one.
  CString GetLayerName() const;

  static int s_nLiveCount;
  static int s_nTextStyle;
};
