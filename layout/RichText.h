// The rich text of a text frame: paragraphs of runs, each run with a
// character style and a colour, fields (a name between two 0x7F bytes)
// and pictures. Read from and written to the Text and Picture children of
// a TextFrame element; laid out line by line with the text-measuring font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CString.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "ObjectRoot.h"
#include "Picture.h"
#include "wintypes.h"

class CMainDoc;
class CRichParagraph;
class CRichText;
class CXMLElement;

// A run's style while it is read or written: a logical font (height in
// tenths of a point) and a colour, as the style text names them.
class CSpanStyle {
public:
  CSpanStyle();
  // Reads "name: value" properties separated by "; "; an empty or unknown
  // name ends the reading, what was read before stays.
  void Parse(const char *pszStyle);
  // The style text of a logical font whose height is in points.
  static CString Format(const LOGFONTA &logFont, COLORREF color);

  LOGFONTA m_logFont;
  COLORREF m_color = 0;
  COLORREF m_color2 = 0;
};

// A style of the document: its font and its size in points.
class CRichStyle {
public:
  explicit CRichStyle(const CSpanStyle &style);
  CFont m_font;
  int m_nPoints;
  // The logical font as read (height in tenths of a point), for writing.
  LOGFONTA m_logFont;
  COLORREF m_color;
};

class CRichRun {
public:
  CRichParagraph *m_pParagraph = nullptr;
  COLORREF m_color = 0;
  COLORREF m_color2 = 0;
  int m_nStyle = 0;
  CString m_strText;
};

// Alignment values of the device context's text alignment.
enum : int16_t { RICH_ALIGN_LEFT = 0, RICH_ALIGN_RIGHT = 2, RICH_ALIGN_CENTER = 6 };

class CRichParagraph {
public:
  std::vector<std::unique_ptr<CRichRun>> m_runs;
  int16_t m_nAlign = RICH_ALIGN_LEFT;
  CRichText *m_pText = nullptr;
};

class CRichText {
public:
  CRichText(BOOL bExpandFields, CMainDoc *pDoc) : m_bExpandFields(bExpandFields), m_pDoc(pDoc) {}

  // Reads a Text element (or a TextFrame element holding P children).
  void ReadXml(CXMLElement *pText);
  // Writes a Text child holding the paragraphs as markup; nothing when
  // there is no run to write.
  void WriteXml(CXMLElement *pParent) const;
  // Always a new style; its index.
  int AddStyle(const CSpanStyle &style);
  // Lays the paragraphs out into the rectangle and draws them; the height
  // used, or -1 when an output failed.
  int Draw(CDC *pDC, const CRect &rect, int nPage);
  // The run's text with its fields expanded (when the document asks for
  // it and a report document is known).
  CString ExpandRun(const CRichRun &run, int nPage) const;

  std::vector<std::unique_ptr<CRichParagraph>> m_paragraphs;
  std::vector<std::unique_ptr<CRichStyle>> m_styles;
  BOOL m_bExpandFields;
  CMainDoc *m_pDoc;

private:
  // The run's style, or null for an index that names none.
  CRichStyle *StyleOf(const CRichRun &run) const;
  // A run of the paragraph in the style (added to the styles) with the text.
  std::unique_ptr<CRichRun> NewRun(CRichParagraph *pParagraph, const CSpanStyle &style, const std::string &text);
  void ReadParagraphs(CXMLElement *pFirst);
  void ReadMarkup(const char *pszMarkup);
  void ReadParagraph(CXMLElement *pP);
  int DrawParagraph(CDC *pDC, const CRichParagraph &paragraph, const CRect &rect, int y, int nPage);
};

class CZRTextCtrl : public CCmdTarget {
public:
  CZRTextCtrl() = default;
  ~CZRTextCtrl() override;
  CZRTextCtrl(const CZRTextCtrl &) = delete;
  CZRTextCtrl &operator=(const CZRTextCtrl &) = delete;

  // Deletes the pictures and the document.
  virtual void Clear();
  // The TextFrame element: its Text child (or itself) and its Pictures.
  void ReadXml(CXMLElement *pElement);
  // The text the control read, then every picture.
  void WriteXml(CXMLElement *pElement) const;
  int Draw(CDC *pDC, const CRect &rect, COLORREF background, const CRect &client, int nPage);

  void SetDocument(CMainDoc *pDoc) { m_pReportDoc = pDoc; }
  CMainDoc *GetDocument() const { return m_pReportDoc; }
  CRichText *GetText() const { return m_pText.get(); }
  const std::vector<std::unique_ptr<CFrameObject>> &GetPictures() const { return m_pictures; }

private:
  std::unique_ptr<CRichText> m_pText;
  std::vector<std::unique_ptr<CFrameObject>> m_pictures;
  CMainDoc *m_pReportDoc = nullptr;
};
