/*
 * Moves deployment options between the object and a report's Deployment element. Reading takes
 * four flags from attributes and filter codes from DimFilter children, and keeps copies of the
 * other child elements. Writing puts the flags, codes and copies back in that order, so elements
 * this class doesn't interpret survive a load and save.
 */
#include "Deployment.h"


#include <cstring>
#include <memory>

#include "MainDoc.h"
#include "MemoryException.h"
#include "XMLDocument.h"

namespace {

// The order must match the flag arrays in both ReadXml and WriteXml, which pair with it by index.
const char *const kFlagNames[4] = {"Currency", "LongShortNames", "Suppression", "SwapRowColumn"};

}  // namespace

void CDeployment::ReadXml(CXMLElement *pDeployment) {
  if (!pDeployment) return;
  int32_t *flags[4] = {&m_bCurrency, &m_bLongShortNames, &m_bSuppression, &m_bSwapRowColumn};
  for (int i = 0; i < 4; ++i)
    if (const CXMLAttribute *pAttr = pDeployment->FindAttribute(kFlagNames[i]))
      *flags[i] = XmlIsTrue(pAttr->GetValueText());
  // Filters and kept children are replaced on each read, while flags without an attribute keep
  // their value.
  m_filterCodes.RemoveAll();
  m_extra.clear();
  for (CXMLElement *p = pDeployment->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (p->GetType() != XML_NODE_ELEMENT) continue;
    if (std::strcmp(p->GetName().GetString(), "DimFilter") == 0) {
      m_bDimFilter = 1;
      if (const CXMLAttribute *pCode = p->FindAttribute("Code")) m_filterCodes.AddTail(pCode->GetValueText());
      continue;
    }
    // The print settings' page lists are not modelled yet: kept as read.
    auto copy = std::make_unique<CXMLElement>();
    // The copy is owned here, apart from the element being read.
    if (!copy->CopyFrom(*p)) ThrowMemoryException();
    m_extra.push_back(std::move(copy));
  }
}

void CDeployment::WriteXml(CXMLElement *pReport) {
  if (!pReport) return;
  CXMLElement *pDeployment = pReport->AddChild("Deployment");
  if (!pDeployment) ThrowMemoryException();
  const int32_t flags[4] = {m_bCurrency, m_bLongShortNames, m_bSuppression, m_bSwapRowColumn};
  for (int i = 0; i < 4; ++i)
    if (flags[i]) pDeployment->SetAttribute(kFlagNames[i], "true");
  for (POSITION pos = m_filterCodes.GetHeadPosition(); pos;) {
    const CString &code = m_filterCodes.GetNext(pos);
    CXMLElement *pFilter = pDeployment->AddChild("DimFilter");
    if (!pFilter || !pFilter->SetAttribute("Code", static_cast<const char *>(code))) ThrowMemoryException();
  }
  for (const auto &extra : m_extra) {
    CXMLElement *pCopy = CXMLElement::CreateNode(pDeployment, XML_NODE_ELEMENT, nullptr);
    if (!pCopy || !pCopy->CopyFrom(*extra)) ThrowMemoryException();
  }
  // The element is added first and removed again if nothing was put in it.
  if (pDeployment->GetAttributeCount() == 0 && !pDeployment->HasChildren()) {
    pReport->RemoveChild(pDeployment);
  }
}
