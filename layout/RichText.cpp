/*
 * Reads rich text from XML into paragraphs of styled runs, writes it back as markup, and lays it
 * out line by line on a device context. CZRTextCtrl gives the Text child of its element to
 * CRichText, which accepts several forms and stores each outer Span as one run with a style of its
 * own. Fields stay in the run text between marker bytes, so writing can turn them back into Var
 * elements and drawing can expand them. Reading appends paragraphs, so the control makes a new
 * CRichText for each read.
 */
#include "RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "MainApp.h"
#include "Multibyte.h"
#include "Picture.h"
#include "XMLDocument.h"
#include "ZRFont.h"

namespace {

constexpr char kMarker = kTextFieldMarker;
const char kBlankEntity[] = "&#032;";
const char kTabEntity[] = "&#009;";
constexpr int kDefaultHeight = 100;  // tenths of a point
constexpr LONG kBold = 700;
constexpr LONG kNormal = 400;
constexpr UINT kBaseline = 24;
constexpr UINT kTabbedOptions = 0x1004;

std::string TrimBlanks(const std::string &s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::vector<std::string> Words(const std::string &s) {
  std::vector<std::string> words;
  for (size_t i = 0; i < s.size();) {
    if (!IsWordChar(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && IsWordChar(s[j])) ++j;
    words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. An empty search text would never end the loop.
void Replace(std::string &s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

std::string Escape(const std::string &s) {
  CXMLString out;
  XMLEscape(s.data(), int(s.size()), out);
  return std::string(out.GetString(), size_t(out.GetLength()));
}

// A run's text as markup: escaped, with leading and trailing blanks and
// tabs as entities (the reader trims them otherwise).
std::string RunText(const std::string &s) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  // In a text of blanks only, first reaches the end and last stays there too, so all of it becomes
  // leading entities and the other two parts are empty.
  size_t first = 0;
  while (first < s.size() && isBlank(s[first])) ++first;
  size_t last = s.size();
  while (last > first && isBlank(s[last - 1])) --last;
  const auto entities = [](const std::string &blanks) {
    std::string out;
    for (char c : blanks) out += c == ' ' ? kBlankEntity : kTabEntity;
    return out;
  };
  return entities(s.substr(0, first)) + Escape(s.substr(first, last - first)) + entities(s.substr(last));
}

std::string DecodeRunText(const char *text) {
  std::string s = text ? text : "";
  Replace(s, kBlankEntity, " ");
  Replace(s, kTabEntity, "\t");
  return s;
}

std::string Stored(const CXMLElement *p) { return std::string(p->GetStoredText().GetString(), size_t(p->GetStoredText().GetLength())); }

}  // namespace

// ---- styles --------------------------------------------------------------------------

CSpanStyle::CSpanStyle() {
  std::memset(&m_logFont, 0, sizeof m_logFont);
  std::strcpy(m_logFont.lfFaceName, "Arial");
  m_logFont.lfHeight = kDefaultHeight;
  // Bold is the default, so Format names a weight only below 700 and a style text without one
  // reads back as bold.
  m_logFont.lfWeight = kBold;
}

// Each pass takes one property: the name up to the colon, the value up to the semicolon or the
// end. "font: 12pt Arial; color: rgb(10,20,30)" gives height 120, face Arial and colour 0x1E140A.
// A property without a colon also stops the reading, and null counts as empty.
void CSpanStyle::Parse(const char *pszStyle) {
  const std::string text(pszStyle ? pszStyle : "");
  size_t at = 0;
  while (at < text.size()) {
    const size_t colon = text.find(':', at);
    const std::string name = TrimBlanks(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    if (name.empty() || colon == std::string::npos) break;
    const size_t semicolon = text.find(';', colon + 1);
    const std::string value =
        TrimBlanks(text.substr(colon + 1, semicolon == std::string::npos ? std::string::npos : semicolon - colon - 1));
    at = semicolon == std::string::npos ? text.size() : semicolon + 1;
    if (name == "font") {
      // The first run of letters and digits is the size, with "pt" cut off, and what follows it is
      // the face name; a size that is no number gives 0.
      size_t i = 0;
      while (i < value.size() && !IsWordChar(value[i])) ++i;
      size_t j = i;
      while (j < value.size() && IsWordChar(value[j])) ++j;
      std::string size = value.substr(i, j - i);
      if (size.size() >= 2 && size.compare(size.size() - 2, 2, "pt") == 0) size.resize(size.size() - 2);
      const long points = std::strtol(size.c_str(), nullptr, 10);
      // Clamped before the change to tenths, so the product stays within a million and fits the
      // 32-bit height.
      m_logFont.lfHeight = LONG(std::clamp<long>(points, -100000, 100000) * 10);
      const std::string face = TrimBlanks(value.substr(j));
      std::strncpy(m_logFont.lfFaceName, face.c_str(), sizeof m_logFont.lfFaceName - 1);
      m_logFont.lfFaceName[sizeof m_logFont.lfFaceName - 1] = '\0';
    } else if (name == "font-weight") {
      m_logFont.lfWeight = value == "normal" ? kNormal : kBold;
    } else if (name == "font-style") {
      for (const std::string &word : Words(value)) {
        if (word == "italic") m_logFont.lfItalic = 1;
        if (word == "strikeout") m_logFont.lfStrikeOut = 1;
      }
    } else if (name == "color") {
      // After a failed search npos + 1 wraps to 0 and the next search starts over, so a found c2
      // proves nothing by itself and all four positions are tested.
      const size_t open = value.find('('), c1 = value.find(',', open), c2 = value.find(',', c1 + 1),
                   close = value.find(')', c2 + 1);
      if (open != std::string::npos && c1 != std::string::npos && c2 != std::string::npos && close != std::string::npos) {
        // Takes the number between two delimiters and keeps its low byte, so 300 becomes 44.
        const auto part = [&](size_t from, size_t to) {
          return COLORREF(std::strtol(value.substr(from + 1, to - from - 1).c_str(), nullptr, 10) & 0xFF);
        };
        m_color = part(open, c1) | part(c1, c2) << 8 | part(c2, close) << 16;
      }
    } else if (name == "text-decoration") {
      if (value == "underline") m_logFont.lfUnderline = 1;
    } else {
      break;
    }
  }
}

CString CSpanStyle::Format(const LOGFONTA &logFont, COLORREF color) {
  char buffer[128];
  const LONG height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
  std::string out = "font: ";
  std::snprintf(buffer, sizeof buffer, "%dpt %.*s", int(height), int(sizeof logFont.lfFaceName), logFont.lfFaceName);
  out += buffer;
  // The weight is reduced to two steps: 600 is written as normal and reads back as 400, while 800
  // is written without a weight and reads back as 700.
  if (logFont.lfWeight < kBold) out += "; font-weight: normal";
  if (logFont.lfItalic || logFont.lfStrikeOut) {
    // Both words go under one property, as in "font-style: italic: strikeout"; Parse cuts the name
    // at the first colon and picks the words out of the rest.
    out += "; font-style";
    if (logFont.lfItalic) out += ": italic";
    if (logFont.lfStrikeOut) out += ": strikeout";
  }
  if (logFont.lfUnderline) out += "; text-decoration: underline";
  std::snprintf(buffer, sizeof buffer, "; color: rgb(%d,%d,%d)", int(color & 0xFF), int(color >> 8 & 0xFF),
                int(color >> 16 & 0xFF));
  out += buffer;
  return CString(out.c_str());
}

CRichStyle::CRichStyle(const CSpanStyle &style)
    : m_nPoints(style.m_logFont.lfHeight / 10), m_logFont(style.m_logFont), m_color(style.m_color) {
  m_font.CreatePointFontIndirect(&style.m_logFont);
}

// ---- reading -------------------------------------------------------------------------

int CRichText::AddStyle(const CSpanStyle &style) {
  // Styles are held by pointer, so a font selected into a device context keeps its address when
  // the vector grows.
  m_styles.push_back(std::make_unique<CRichStyle>(style));
  return int(m_styles.size()) - 1;
}

CRichStyle *CRichText::StyleOf(const CRichRun &run) const {
  return run.m_nStyle >= 0 && size_t(run.m_nStyle) < m_styles.size() ? m_styles[size_t(run.m_nStyle)].get() : nullptr;
}

std::unique_ptr<CRichRun> CRichText::NewRun(CRichParagraph *pParagraph, const CSpanStyle &style, const std::string &text) {
  auto run = std::make_unique<CRichRun>();
  run->m_pParagraph = pParagraph;
  run->m_nStyle = AddStyle(style);
  run->m_color = style.m_color;
  run->m_color2 = style.m_color2;
  run->m_strText = CString(text.data(), int(text.size()));
  return run;
}

void CRichText::ReadParagraph(CXMLElement *pP) {
  auto paragraph = std::make_unique<CRichParagraph>();
  paragraph->m_pText = this;
  const char *align = pP->GetAttribute("Align", "");
  paragraph->m_nAlign = std::strcmp(align, "Center") == 0 ? RICH_ALIGN_CENTER
                        : std::strcmp(align, "Right") == 0 ? RICH_ALIGN_RIGHT
                                                            : RICH_ALIGN_LEFT;
  for (CXMLElement *pSpan = pP->FindChild("Span"); pSpan; pSpan = pSpan->FindNextSibling("Span")) {
    CSpanStyle style;
    if (const CXMLAttribute *pStyle = pSpan->FindAttribute("Style")) style.Parse(pStyle->GetValueText());
    // The span's own text comes first, then its nested Span and Var elements in document order;
    // other children are ignored. Everything lands in one run with the outer span's style, so a
    // Style on a nested Span has no effect.
    std::string text = DecodeRunText(Stored(pSpan).c_str());
    for (CXMLElement *c = pSpan->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->GetType() != XML_NODE_ELEMENT) continue;
      const std::string part = Stored(c);
      if (std::strcmp(c->GetName().GetString(), "Span") == 0) {
        text += DecodeRunText(part.c_str());
      } else if (std::strcmp(c->GetName().GetString(), "Var") == 0) {
        // A name that already starts with the marker is taken as it is, since a second pair would
        // upset the pairing WriteXml relies on.
        if (!part.empty() && part[0] == kMarker)
          text += part;
        else
          text += kMarker + part + kMarker;
      }
    }
    paragraph->m_runs.push_back(NewRun(paragraph.get(), style, text));
  }
  m_paragraphs.push_back(std::move(paragraph));
}

void CRichText::ReadParagraphs(CXMLElement *pFirst) {
  for (CXMLElement *p = pFirst; p; p = p->GetNextSibling())
    if (p->GetType() == XML_NODE_ELEMENT && std::strcmp(p->GetName().GetString(), "P") == 0) ReadParagraph(p);
}

void CRichText::ReadMarkup(const char *pszMarkup) {
  CXMLDocument doc;
  CXMLTextSource source;
  if (!source.SetText((std::string("<?xml?>") + (pszMarkup ? pszMarkup : "")).c_str())) return;
  // A text that cannot be parsed leaves the document empty.
  if (!doc.Parse(source) || doc.HasError() || !doc.GetRoot()) return;
  // The P elements are looked for below the root and then among the siblings after it; either
  // pointer may be null. Run texts are copied, so the local document can go.
  ReadParagraphs(doc.GetRoot()->GetFirstChild());
  ReadParagraphs(doc.GetRoot()->GetNextSibling());
}

void CRichText::ReadXml(CXMLElement *pText) {
  if (!pText) return;
  // The encoded attribute takes precedence over the element's text, and no other form is tried
  // even if its markup does not parse.
  if (const CXMLAttribute *pSpec = pText->FindAttribute(kEncodedBlockAttribute)) {
    CXMLString markup;
    pSpec->GetBinaryValue(markup);
    // The decoded bytes end at their first NUL, as a text does.
    ReadMarkup(markup.GetString());
    return;
  }
  if (std::strcmp(pText->GetName().GetString(), "Text") != 0) {
    ReadParagraphs(pText->GetFirstChild());
    return;
  }
  std::string text = Stored(pText);
  // Markup stored as text is recognised by its Span, which WriteXml puts around each run.
  if (text.find("<Span") != std::string::npos) {
    ReadMarkup(text.c_str());
    return;
  }
  // Plain text becomes one left-aligned paragraph with a single run in the default style, Arial 10
  // point bold; its Var tags turn into markers.
  Replace(text, "<Var>", std::string(1, kMarker));
  Replace(text, "</Var>", std::string(1, kMarker));
  auto paragraph = std::make_unique<CRichParagraph>();
  paragraph->m_pText = this;
  paragraph->m_runs.push_back(NewRun(paragraph.get(), CSpanStyle(), text));
  m_paragraphs.push_back(std::move(paragraph));
}

// ---- writing -------------------------------------------------------------------------

void CRichText::WriteXml(CXMLElement *pParent) const {
  if (!pParent) return;
  std::string markup;
  bool anyRun = false;
  for (const auto &paragraph : m_paragraphs) {
    markup += "<P";
    if (paragraph->m_nAlign == RICH_ALIGN_RIGHT) markup += " Align=\"Right\"";
    if (paragraph->m_nAlign == RICH_ALIGN_CENTER) markup += " Align=\"Center\"";
    markup += ">";
    for (const auto &run : paragraph->m_runs) {
      const CRichStyle *pStyle = StyleOf(*run);
      // A copy, because the height is changed next and the style must keep its tenths: 100 there
      // is written as 10pt.
      LOGFONTA logFont = pStyle ? pStyle->m_logFont : CSpanStyle().m_logFont;
      logFont.lfHeight /= 10;  // the style text names points
      markup += "<Span Style=\"" + Escape(std::string(CSpanStyle::Format(logFont, run->m_color))) + "\">";
      const std::string text(static_cast<const char *>(run->m_strText), size_t(run->m_strText.GetLength()));
      if (text.find(kMarker) == std::string::npos) {
        markup += RunText(text);
      } else {
        // Text and fields alternate; a marker without its pair stays text.
        size_t at = 0;
        // In "Page ", marker, "n", marker, "!" the markers are at 5 and 7: a Span with "Page" and
        // a blank entity is written, then the Var n, and at moves to 8. The next pass finds no
        // pair, writes "!" and stops.
        for (;;) {
          const size_t open = text.find(kMarker, at);
          const size_t close = open == std::string::npos ? open : text.find(kMarker, open + 1);
          const std::string before = text.substr(at, close == std::string::npos ? std::string::npos : open - at);
          if (!before.empty()) markup += "<Span>" + RunText(before) + "</Span>";
          if (close == std::string::npos) break;
          markup += "<Var>" + Escape(text.substr(open + 1, close - open - 1)) + "</Var>";
          at = close + 1;
        }
      }
      markup += "</Span>";
      anyRun = true;
    }
    markup += "</P>";
  }
  // Without a run the markup would read back as plain text.
  if (!anyRun) return;
  if (CXMLElement *pText = pParent->AddChild("Text")) pText->SetText(markup.c_str(), TRUE);
}

// ---- layout and drawing ----------------------------------------------------------------

CString CRichText::ExpandRun(const CRichRun &run, int nPage) const {
  if (!m_bExpandFields || !m_pDoc) return run.m_strText;
  CString out;
  GetMainApp().ExpandTextFields(run.m_strText, &out, m_pDoc, nPage);
  return out;
}

// Works in two passes per line: the first collects the pieces that fit and the line's height and
// ascent, the second draws them once the width needed for alignment is known. next and offset
// carry the start of the following line. A paragraph without runs uses no height.
int CRichText::DrawParagraph(CDC *pDC, const CRichParagraph &paragraph, const CRect &rect, int y, int nPage) {
  ZRFont own;
  ZRFont *pMeasure = CMultibyteSupport::GetSharedFont() ? CMultibyteSupport::GetSharedFont() : &own;
  // With baseline alignment the y passed to the output is the baseline, so runs of different font
  // sizes line up at y + ascent.
  pDC->SetTextAlign(kBaseline);
  bool hasTab = false;
  for (const auto &run : paragraph.m_runs) hasTab = hasTab || run->m_strText.Find('\t') >= 0;
  // Each run's text is expanded once for measuring (no page number) and,
  // when first drawn, once with the page number: a run broken over several
  // lines is not expanded again for each.
  std::vector<CString> measured;
  measured.reserve(paragraph.m_runs.size());
  for (const auto &run : paragraph.m_runs) measured.push_back(ExpandRun(*run, -1));
  std::vector<std::optional<CString>> drawn(paragraph.m_runs.size());
  const auto drawnText = [&](size_t r) -> const CString & {
    if (nPage < 0) return measured[r];
    if (!drawn[r]) drawn[r] = ExpandRun(*paragraph.m_runs[r], nPage);
    return *drawn[r];
  };
  struct Piece {
    size_t run;
    int from, to, width;
  };
  const int top = y;
  size_t next = 0;
  int offset = 0;
  while (next < paragraph.m_runs.size()) {
    std::vector<Piece> line;
    int left = rect.Width(), lineWidth = 0, lineHeight = 0, ascent = 0;
    size_t r = next;
    int k = offset;
    for (; r < paragraph.m_runs.size(); ++r, k = 0) {
      const CRichRun &run = *paragraph.m_runs[r];
      const CString &text = measured[r];
      // The font must be selected before the metrics and extents are taken. A run without a style
      // uses the font selected last.
      if (CRichStyle *pStyle = StyleOf(run)) pDC->SelectObject(&pStyle->m_font);
      TEXTMETRICA metrics{};
      pDC->GetTextMetrics(&metrics);
      lineHeight = std::max<int>(lineHeight, metrics.tmHeight);
      ascent = std::max<int>(ascent, metrics.tmAscent);
      const int length = text.GetLength();
      int end = pMeasure->FitText(pDC, left, text, k, 0);
      if (end < length) {
        // Takes at least one character, or a rectangle narrower than a character would repeat the
        // same position forever.
        end = std::max(end, k + 1);
        const int width = pDC->GetTextExtent(static_cast<const char *>(text) + k, end - k).cx;
        line.push_back({r, k, end, width});
        lineWidth += width;
        next = r;
        offset = end;
        break;
      }
      const int width = pDC->GetTextExtent(static_cast<const char *>(text) + k, length - k).cx;
      line.push_back({r, k, length, width});
      left -= width;
      lineWidth += width;
    }
    if (r >= paragraph.m_runs.size()) next = r;
    int x = rect.left;
    // With left 100, width 400 and a line of 150, right alignment starts at 350 and centring at
    // 225.
    if (paragraph.m_nAlign == RICH_ALIGN_RIGHT) x = rect.right - lineWidth;
    if (paragraph.m_nAlign == RICH_ALIGN_CENTER) x = rect.left + rect.Width() / 2 - lineWidth / 2;
    if (hasTab && paragraph.m_nAlign != RICH_ALIGN_LEFT) x = 0;
    for (const Piece &piece : line) {
      const CRichRun &run = *paragraph.m_runs[piece.run];
      const CString &text = drawnText(piece.run);
      // The positions come from the text measured without a page number; the expanded text may be
      // shorter, so both ends are held within its length.
      const int from = std::min(piece.from, text.GetLength());
      const int to = std::min(piece.to, text.GetLength());
      pDC->SetTextColor(run.m_color);
      if (CRichStyle *pStyle = StyleOf(run)) pDC->SelectObject(&pStyle->m_font);
      if (to > from && pDC->TabbedTextOut(x, y + ascent, kTabbedOptions, &rect, static_cast<const char *>(text) + from,
                                          to - from, 0, nullptr) == -1)
        return -1;
      x += piece.width;
    }
    y += lineHeight;
    if (line.empty()) break;
  }
  return y - top;
}

// Paragraphs are stacked from the top of the rectangle. Its width breaks the lines, but its height
// is no limit, so the result can exceed it.
int CRichText::Draw(CDC *pDC, const CRect &rect, int nPage) {
  if (!pDC) return 0;
  int y = rect.top;
  for (const auto &paragraph : m_paragraphs) {
    const int height = DrawParagraph(pDC, *paragraph, rect, y, nPage);
    if (height < 0) return -1;
    y += height;
  }
  return y - rect.top;
}

// ---- the control -----------------------------------------------------------------------

CZRTextCtrl::~CZRTextCtrl() { Clear(); }

void CZRTextCtrl::Clear() {
  m_pictures.clear();
  m_pText.reset();
}

void CZRTextCtrl::ReadXml(CXMLElement *pElement) {
  if (!pElement) return;
  m_pText.reset();
  CXMLElement *pText = pElement->FindChild("Text");
  m_pText = std::make_unique<CRichText>(TRUE, m_pReportDoc);
  // Without a Text child the frame element itself is read, which CRichText takes as a holder of P
  // elements.
  m_pText->ReadXml(pText ? pText : pElement);
  m_pictures.clear();
  for (CXMLElement *p = pElement->FindChild("Picture"); p; p = p->FindNextSibling("Picture")) {
    auto picture = std::make_unique<CFrameObject>();
    picture->ReadXml(p);
    m_pictures.push_back(std::move(picture));
  }
}

void CZRTextCtrl::WriteXml(CXMLElement *pElement) const {
  if (!pElement) return;
  // What was read is written back, so a conversion keeps the text.
  if (m_pText) m_pText->WriteXml(pElement);
  for (const auto &picture : m_pictures) picture->WriteXml(pElement);
}

int CZRTextCtrl::Draw(CDC *pDC, const CRect &rect, COLORREF, const CRect &, int nPage) {
  if (!pDC) return 1;
  // Text drawing changes alignment, colour and font and selects fonts owned by the styles;
  // restoring takes them out of the device context again.
  const int saved = pDC->SaveDC();
  if (m_pText) {
    // The document may have been set after the text was read, so it is handed over again before
    // each drawing.
    m_pText->m_pDoc = m_pReportDoc;
    m_pText->Draw(pDC, rect, nPage);
  }
  pDC->RestoreDC(saved);
  for (const auto &picture : m_pictures) picture->Draw(pDC, -rect.left, -rect.top);
  return 1;
}
