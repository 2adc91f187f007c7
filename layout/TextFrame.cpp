/*
 * Keeps the content of a text frame as a rich-text control plus two carried lists, and moves it
 * between a TextFrame element and a device context. ReadText fills the control and the lists, and
 * WriteXml puts them back in the order attributes, text, children. WriteTypedElement wraps that
 * for a named type, and the title frame's WriteXml goes through it.
 */
#include "TextFrame.h"

#include <cstring>

#include "MainView.h"
#include "MemoryException.h"
#include "XMLDocument.h"

CTextFrame::~CTextFrame() = default;

void CTextFrame::ReadText(CXMLElement *pElement) {
  if (m_pView && m_pView->GetDocument()) m_text.SetDocument(m_pView->GetDocument());
  m_text.ReadXml(pElement);
  // Cleared before the null test, so reading a null element also drops what an earlier read
  // carried.
  m_carriedAttributes.clear();
  m_carriedChildren.clear();
  if (!pElement) return;
  for (const CXMLAttribute *a = pElement->GetFirstAttribute(); a; a = a->GetNext())
    if (std::strcmp(a->GetName(), "Type") != 0) m_carriedAttributes.emplace_back(a->GetName(), a->GetValueText());
  for (const CXMLElement *c = pElement->GetFirstChild(); c; c = c->GetNextSibling()) {
    const char *name = c->GetName().GetString();
    if (c->GetType() != XML_NODE_ELEMENT || std::strcmp(name, "Text") == 0 || std::strcmp(name, "Picture") == 0)
      continue;
    // The frame keeps copies of its own, so writing does not depend on the element read still
    // existing.
    auto copy = std::make_unique<CXMLElement>();
    if (!copy->CopyFrom(*c)) ThrowMemoryException();
    m_carriedChildren.push_back(std::move(copy));
  }
}

void CTextFrame::WriteXml(CXMLElement *pElement) {
  if (!pElement) return;
  for (const auto &[name, value] : m_carriedAttributes)
    if (!pElement->SetAttribute(name, value)) ThrowMemoryException();
  m_text.WriteXml(pElement);
  for (const auto &child : m_carriedChildren) {
    CXMLElement *pCopy = CXMLElement::CreateNode(pElement, XML_NODE_ELEMENT, nullptr);
    if (!pCopy || !pCopy->CopyFrom(*child)) ThrowMemoryException();
  }
}

void CTextFrame::WriteTypedElement(CXMLElement *pParent, const char *pszType) {
  if (!pParent) return;
  CXMLElement *pElement = pParent->AddChild("TextFrame");
  if (!pElement) ThrowMemoryException();
  // Not the override: a title frame's WriteXml adds its own element.
  CTextFrame::WriteXml(pElement);
  // Tested before Type is set, since the Type attribute alone would make an empty frame look
  // filled.
  if (pElement->GetAttributeCount() == 0 && !pElement->HasChildren())
    pParent->RemoveChild(pElement);
  else if (!pElement->SetAttribute("Type", pszType))
    ThrowMemoryException();
}

void CTextFrame::DrawText(CDC *pDC, const CRect &rect, int nPage) {
  if (!pDC) return;
  const int saved = pDC->SaveDC();
  const COLORREF background = GetUseDefaultPattern() && m_pView ? m_pView->GetDisplayPattern().crBackground
                                                                 : GetBackgroundColor();
  BeginDraw(pDC, rect);
  if (m_pView) m_text.SetDocument(m_pView->GetDocument());
  // A rectangle 0, 0, 100, 20 leaves 2, 2, 98, 18 for the text.
  CRect inner(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
  m_text.Draw(pDC, inner, background, rect, nPage);
  EndDraw(pDC, rect);
  pDC->RestoreDC(saved);
}

int CTitleFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!IsVisible()) return 0;
  // The view's frame list holds no layer frame yet.
  SetBorder((m_pView && m_pView->GetLayoutMode() != 0) || (pDC && pDC->IsOutputKind()));
  DrawText(pDC, rect, -1);
  return 1;
}

void CTitleFrame::WriteXml(CXMLElement *pParent) { WriteTypedElement(pParent, "title"); }
