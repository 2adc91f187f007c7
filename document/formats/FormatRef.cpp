#include "FormatRef.h"

#include "XMLDocument.h"

void CFormatRef::WriteFormatAttribute(CXMLElement *pElement, DWORD formatId) {
  if (pElement) pElement->SetAttribute("Format", unsigned(formatId - kFormatIdBit));
}
