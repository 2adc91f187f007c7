// The three-dimensional bar chart: rows along the depth, columns along the
// categories.
#pragma once

#include "VZBase.h"

class CVZ3dBar : public CVZBase {
public:
  using CVZBase::CVZBase;

  int GetChartType() const override { return CHART_3DBAR; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  int QueryChartFlag() const override { return 1; }
  // The base's attributes, the background group, PrimaryAxis with three
  // grids, TitleInfo, the summary row, the view (always), the risers, the
  // custom view (always) and the translucency map when in use.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;

private:
  void TransferLook(CXMLElement *pElement, bool bWrite);
  void TransferView(CXMLElement *pElement, bool bWrite);
  void WriteTransMap(CXMLElement *pElement);
  void ReadTransMap(CXMLElement *pElement);
};
