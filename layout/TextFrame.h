// The text frames of a report page: the header and footer the document
// owns and the report title. Their content is a rich-text control read
// from and written to a TextFrame element; what such an element holds
// beyond the text and its pictures is carried through as read.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "CString.h"
#include "Frame.h"
#include "RichText.h"
#include "XMLDocument.h"

class CTextFrame : public CFrame {
public:
  static constexpr DWORD kKind = FRAME_KIND_ANY | FRAME_KIND_TEXT;

  CTextFrame() : CFrame(kKind) {}
  ~CTextFrame() override;

  // Reads the TextFrame element: the text control takes the view's
  // document (when attached) for its fields, then reads the element.
  void ReadText(CXMLElement *pElement);
  // The text control's children, then what was carried.
  void WriteXml(CXMLElement *pElement) override;
  // Adds a TextFrame element of the type holding what WriteXml writes; none
  // when that is nothing.
  void WriteTypedElement(CXMLElement *pParent, const char *pszType);
  // Draws the rich text into the rectangle less 2 on every side; a
  // negative page number is none.
  void DrawText(CDC *pDC, const CRect &rect, int nPage);

  CZRTextCtrl &GetTextCtrl() { return m_text; }

protected:
  CTextFrame(DWORD nKind) : CFrame(nKind) {}

private:
  CZRTextCtrl m_text;
  // Attributes (but Type) and children (but Text and Picture) of the element
  // read, written back as they were.
  std::vector<std::pair<CString, CString>> m_carriedAttributes;
  std::vector<std::unique_ptr<CXMLElement>> m_carriedChildren;
};

class CTitleFrame : public CTextFrame {
public:
  static constexpr DWORD kKind = CTextFrame::kKind | FRAME_KIND_TITLE;

  CTitleFrame() : CTextFrame(kKind) {}

  // Draws the text when visible; the border shows outside layout mode 0
  // and on output devices.
  int DrawFrame(CDC *pDC, CRect rect) override;
  // Adds a TextFrame element of Type "title"; none when the frame writes
  // nothing into it.
  void WriteXml(CXMLElement *pParent) override;
};
