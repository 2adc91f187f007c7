// A report's deployment options: which features a published copy keeps and
// the dimension filters by code, carried through the Deployment element.
#pragma once

#include <memory>
#include <vector>

#include "CString.h"
#include "Collections.h"
#include "XMLDocument.h"
#include "wintypes.h"

class CMainDoc;
class CXMLElement;

class CDeployment {
public:
  explicit CDeployment(CMainDoc *pDoc) : m_pDoc(pDoc) {}
  CDeployment(const CDeployment &) = delete;
  CDeployment &operator=(const CDeployment &) = delete;

  // Reads the Deployment element. The flags read as the layout elements
  // read booleans ("true" or "1", case ignored); a missing attribute leaves
  // its flag alone. A DimFilter without Code is skipped.
  void ReadXml(CXMLElement *pDeployment);
  // Adds Deployment to VorquayReport, or nothing when it would be empty.
  void WriteXml(CXMLElement *pReport);

  int32_t m_bDimFilter = 0;
  int32_t m_bCurrency = 0;
  int32_t m_bLongShortNames = 0;
  int32_t m_bSuppression = 0;
  int32_t m_bSwapRowColumn = 0;
  CStringList m_filterCodes{10};

private:
  [[maybe_unused]] CMainDoc *m_pDoc;
  // Children other than DimFilter (the print settings' page lists), kept
  // as read until their owner reads them.
  std::vector<std::unique_ptr<CXMLElement>> m_extra;
};
